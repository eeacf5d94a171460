// Sprite creation and deletion: the record and ActorData of a new sprite, the owner rules of the game kinds,
// the sound stop of deleted emitters, and the dump when no sprite is left.
#include "actorworld.h"
#include "capture.h"

#include "mapfile.h"
#include "spritesound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

// The sound layer's stop, recorded: the test binary's own form replaces the library's.
static std::vector<std::pair<int32_t, int32_t>> g_stoppedSounds;
void S_StopSpriteSound(int32_t sound, int32_t sprite)
{
    g_stoppedSounds.push_back({sound, sprite});
}

namespace
{

using ActorDataTest = ActorWorld;

TEST_F(ActorDataTest, NewSpriteRecordAndActorData)
{
    int owner = mapSprite(0, 100, 200, -300, BLOOD);
    g_actor[owner].floorZ = 1234;
    g_actor[owner].ceilingZ = -5678;
    spriteExtArray[owner + 1].flags = 7; // stale extension records of the index the next sprite takes
    spriteSmoothingArray[owner + 1].targetFrame = 9;
    g_actor[owner + 1].flags = 0x55;

    int i = Spawn_NewSprite(1, 5000, 1000, 2048, JIBS6, -8, 40, 30, 512, 100, -200, (int16_t)owner, 5);
    ASSERT_EQ(owner + 1, i);
    const Sprite &s = spriteArray[i];
    EXPECT_EQ(5000, s.x);
    EXPECT_EQ(1000, s.y);
    EXPECT_EQ(2048, s.z);
    EXPECT_EQ(0, s.cstat);
    EXPECT_EQ(JIBS6, s.picnum);
    EXPECT_EQ(-8, s.shade);
    EXPECT_EQ(0, s.palnum);
    EXPECT_EQ(0, s.clipdist);
    EXPECT_EQ(40, s.xsize);
    EXPECT_EQ(30, s.ysize);
    EXPECT_EQ(1, s.sectnum);
    EXPECT_EQ(5, s.statnum);
    EXPECT_EQ(512, s.ang);
    EXPECT_EQ(owner, s.owner);
    EXPECT_EQ(100, s.velx);
    EXPECT_EQ(0, s.vely);
    EXPECT_EQ(-200, s.velz);
    EXPECT_EQ(0, s.lotag);
    EXPECT_EQ(0, s.hitag);
    EXPECT_EQ(0, s.extra);

    const ActorData &a = g_actor[i];
    EXPECT_EQ(0, a.flags) << "ActorData starts cleared";
    EXPECT_EQ(5000, a.prevX);
    EXPECT_EQ(1000, a.prevY);
    EXPECT_EQ(2048, a.prevZ);
    EXPECT_EQ(BLOOD, a.hitTile);
    EXPECT_EQ(1234, a.floorZ);
    EXPECT_EQ(-5678, a.ceilingZ);
    EXPECT_EQ(-1, a.hitDamage);
    EXPECT_EQ(-1, a.stayPutSector);
    EXPECT_EQ(owner, a.hitOwner);
    EXPECT_EQ(0, spriteExtArray[i].flags);
    EXPECT_EQ(0, spriteSmoothingArray[i].targetFrame);
    EXPECT_EQ(i, spriteLists.statusHead[5]);
    EXPECT_EQ(i, spriteLists.sectorHead[1]);
}

TEST_F(ActorDataTest, ActorCodeGivesStrengthActionMoveAndMoveFlags)
{
    giveActor(DRONE, 30, 40, 50, 0x10201);
    int i = Spawn_NewSprite(0, 0, 0, 0, DRONE, 0, 0, 0, 0, 0, 0, -1, 1);
    EXPECT_EQ(30, spriteArray[i].extra);
    EXPECT_EQ(40, g_actor[i].scriptWord[4]);
    EXPECT_EQ(50, g_actor[i].scriptWord[1]);
    EXPECT_EQ(0x0201, spriteArray[i].hitag) << "the low 16 bits of the move flags";
    // A header that would run past the end of the script is no header.
    g_tile[TEDDYBEAR].actorCode = SCRIPT_WORDS - 2;
    int j = Spawn_NewSprite(0, 0, 0, 0, TEDDYBEAR, 0, 0, 0, 0, 0, 0, -1, 1);
    EXPECT_EQ(0, spriteArray[j].extra);
    EXPECT_EQ(0, spriteArray[j].hitag);
}

// Owner -1: the first game inserts the sprite without an owner; GT inserts nothing and says so with -1.
TEST_F(ActorDataTest, NegativeOwnerPerGameKind)
{
    int i = Spawn_NewSprite(0, 10, 20, 30, BLOOD, 0, 8, 8, 0, 0, 0, -1, 5);
    ASSERT_GE(i, 0);
    EXPECT_EQ(-1, g_actor[i].hitOwner);
    EXPECT_EQ(0, g_actor[i].hitTile);
    EXPECT_EQ(0, g_actor[i].floorZ);
    EXPECT_EQ(0, g_actor[i].ceilingZ);
    for (int32_t flags : {0x40, 0xC0})
    {
        selectGame(flags);
        int32_t before = spriteCount;
        EXPECT_EQ(-1, Spawn_NewSprite(0, 10, 20, 30, BLOOD, 0, 8, 8, 0, 0, 0, -1, 5));
        EXPECT_EQ(before, spriteCount);
    }
}

TEST_F(ActorDataTest, DeletingAPlayingSoundEmitterStopsItsSound)
{
    g_stoppedSounds.clear();
    int quiet = mapSprite(0, 0, 0, 0, MUSICANDSFX);
    spriteArray[quiet].lotag = 75;
    int playing = mapSprite(0, 0, 0, 0, MUSICANDSFX);
    spriteArray[playing].lotag = 91;
    g_actor[playing].scriptWord[0] = 1;
    int other = mapSprite(0, 0, 0, 0, BLOOD);
    g_actor[other].scriptWord[0] = 1;
    A_DeleteSprite(quiet);
    A_DeleteSprite(other);
    EXPECT_TRUE(g_stoppedSounds.empty());
    A_DeleteSprite(playing);
    ASSERT_EQ(1u, g_stoppedSounds.size());
    EXPECT_EQ(91, g_stoppedSounds[0].first);
    EXPECT_EQ(playing, g_stoppedSounds[0].second);
    EXPECT_EQ(SPRITE_FREE, spriteArray[playing].statnum);
    EXPECT_EQ(1, g_actor[playing].scriptWord[0]) << "ActorData keeps its contents until the index is reused";
}

// A temporary folder that the dump tests run in.
struct TempFolder
{
    std::string path;
    TempFolder()
    {
        char name[] = "/tmp/thornvel-actors-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempFolder() { system(("rm -rf " + path).c_str()); }
};

std::string fileText(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// Fills every free sprite; the next creation is the fatal one.
void fillAllSprites(void)
{
    while (spriteCount < MAX_SPRITES)
    {
        int i = spriteInsert(0, 7);
        spriteArray[i].picnum = (int16_t)BLOOD;
        spriteArray[i].statnum = 7;
    }
}

TEST_F(ActorDataTest, NoFreeSpriteDumpsListsSavesTheMapAndEnds)
{
    TempFolder tmp;
    g_playerState[0]->position[0] = 512;
    g_playerState[0]->position[1] = 640;
    g_playerState[0]->position[2] = -1024;
    g_playerState[0]->angle = (300 << 16) + 0x8000; // a half rounds away from zero
    g_playerState[0]->sector = 0;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the console prints to standard output
            if (chdir(tmp.path.c_str()) != 0)
                exit(99);
            int first = mapSprite(0, 1, 2, 3, BLOOD, 0);
            (void)first;
            fillAllSprites();
            Spawn_NewSprite(0, 7, 8, 9, JIBS6, 0, 0, 0, 0, 0, 0, 0, 5);
        },
        ::testing::ExitedWithCode(1),
        "Sprite 0 \\(1,2,3\\) \\(picnum: [0-9]+\\)\n\nSprite 16383 .*Failed spawning pic [0-9]+ spr from pic [0-9]+ "
        "spr 0 at x:7,y:8,z:9,sect:0\n.*Too many sprites spawned\\.");
    // The map of the moment is in the folder, with the player's start.
    std::string map = fileText(tmp.path + "/" + ACTOR_DUMP_MAP);
    ASSERT_GE(map.size(), 22u) << "the dump writes " << ACTOR_DUMP_MAP;
    int32_t x, y, z;
    int16_t ang, sect;
    memcpy(&x, map.data() + 4, 4);
    memcpy(&y, map.data() + 8, 4);
    memcpy(&z, map.data() + 12, 4);
    memcpy(&ang, map.data() + 16, 2);
    memcpy(&sect, map.data() + 18, 2);
    EXPECT_EQ(512, x);
    EXPECT_EQ(640, y);
    EXPECT_EQ(-1024, z);
    EXPECT_EQ(301, ang);
    EXPECT_EQ(0, sect);
    // Nothing else is left in the folder (the private folder the map was first written to is gone).
    std::vector<std::string> names;
    DIR *d = opendir(tmp.path.c_str());
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(std::vector<std::string>{ACTOR_DUMP_MAP}, names);
}

// The dump never writes over a file of its name, nor through a link of its name.
TEST_F(ActorDataTest, DumpMapNeverReplacesAnExistingNameOrFollowsALink)
{
    TempFolder tmp;
    std::string target = tmp.path + "/target.txt";
    FILE *f = fopen(target.c_str(), "wb");
    fputs("precious", f);
    fclose(f);
    ASSERT_EQ(0, symlink(target.c_str(), (tmp.path + "/" + ACTOR_DUMP_MAP).c_str()));
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the console prints to standard output
            if (chdir(tmp.path.c_str()) != 0)
                exit(99);
            fillAllSprites();
            Spawn_NewSprite(0, 0, 0, 0, JIBS6, 0, 0, 0, 0, 0, 0, 0, 5);
        },
        ::testing::ExitedWithCode(1), "Couldn't save \"spritedump.map\"");
    EXPECT_EQ("precious", fileText(target));
}

// The statuses are listed in ascending order, each list from its head.
TEST_F(ActorDataTest, DumpListsStatusZeroFirst)
{
    TempFolder tmp;
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(tmp.path.c_str()));
    int a = mapSprite(0, 1, 1, 1, BLOOD, 3);
    int b = mapSprite(0, 2, 2, 2, BLOOD, 0);
    int c = mapSprite(0, 3, 3, 3, BLOOD, 0);
    ConsoleCapture capture;
    Actor_ListAllSprites();
    std::string text = capture.take();
    ASSERT_EQ(0, chdir(cwd));
    char expect[256];
    snprintf(expect, sizeof(expect),
             "Sprite %d (3,3,3) (picnum: %d)\n\nSprite %d (2,2,2) (picnum: %d)\n\nSprite %d (1,1,1) (picnum: %d)\n\n",
             c, BLOOD, b, BLOOD, a, BLOOD);
    EXPECT_EQ(0u, text.find(expect)) << text;
}

} // namespace
