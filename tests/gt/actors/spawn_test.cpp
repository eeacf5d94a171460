// The spawn entry: creation at a spawner, readying of map sprites, wall and floor sprites, the tile
// normalisation, HT's early case and the default set-up of scripted actors and enemies.
#include "actorworld.h"

#include "changecount.h"
#include "mapfile.h"
#include "samplelabels.h"
#include "spawn.h"

#include <gtest/gtest.h>

namespace
{

using SpawnTest = ActorWorld;

TEST_F(SpawnTest, SpawnedSpriteStandsAtItsSpawner)
{
    int j = mapSprite(1, 6000, 1000, 1536, DRONE);
    spriteArray[j].ang = 700;
    int i = Spawn_Sprite(j, TEDDYBEAR);
    ASSERT_GE(i, 0);
    const Sprite &s = spriteArray[i];
    EXPECT_EQ(6000, s.x);
    EXPECT_EQ(1000, s.y);
    EXPECT_EQ(1536, s.z);
    EXPECT_EQ(1, s.sectnum);
    EXPECT_EQ(TEDDYBEAR, s.picnum);
    EXPECT_EQ(j, s.owner);
    EXPECT_EQ(DRONE, g_actor[i].hitTile);
    // No case and no actor code: the sprite stays as created, status 0, size 0, angle 0.
    EXPECT_EQ(0, s.statnum);
    EXPECT_EQ(0, s.xsize);
    EXPECT_EQ(0, s.ang);
}

TEST_F(SpawnTest, ScriptedPropFromTheSpawnerAndFromTheMap)
{
    giveActor(TEDDYBEAR, 10, 40, 0, 0);
    int j = mapSprite(0, 100, 100, 0, DRONE);
    spriteArray[j].ang = 300;
    int i = Spawn_Sprite(j, TEDDYBEAR);
    EXPECT_EQ(1, spriteArray[i].xsize) << "a size of 0 becomes 1";
    EXPECT_EQ(1, spriteArray[i].ysize);
    EXPECT_EQ(40, spriteArray[i].clipdist);
    EXPECT_EQ(i, spriteArray[i].owner);
    EXPECT_EQ(1, spriteArray[i].statnum);
    EXPECT_EQ(300, spriteArray[i].ang) << "a spawned sprite takes the spawner's angle";
    EXPECT_EQ(10, spriteArray[i].extra);

    int m = mapSprite(0, 200, 200, 0, TEDDYBEAR, 0);
    spriteArray[m].ang = 1000;
    spriteArray[m].cstat = 1;
    spriteArray[m].hitag = 0;
    g_actor[m].flags = 0x1234; // readying clears what was there
    EXPECT_EQ(m, Spawn_Sprite(-1, m));
    const Sprite &s = spriteArray[m];
    EXPECT_EQ(0x101, s.cstat) << "blocking adds hitscan";
    EXPECT_EQ(m, s.owner);
    EXPECT_EQ(1000, s.ang);
    EXPECT_EQ(1, s.statnum);
    EXPECT_EQ(32, s.xsize);
    const ActorData &a = g_actor[m];
    EXPECT_EQ(0, a.flags);
    EXPECT_EQ(m, a.hitOwner);
    EXPECT_EQ(TEDDYBEAR, a.hitTile);
    EXPECT_EQ(0, a.floorZ);
    EXPECT_EQ(-16384, a.ceilingZ);
    EXPECT_EQ(-1, a.hitDamage);
    EXPECT_EQ(-1, a.stayPutSector);
    EXPECT_EQ(40, a.scriptWord[4]);
}

TEST_F(SpawnTest, MapMoveFlagsFillAnEmptyHitagOnly)
{
    giveActor(TEDDYBEAR, 5, 0, 0, 0x201);
    int a = mapSprite(0, 0, 0, 0, TEDDYBEAR);
    int b = mapSprite(0, 0, 0, 0, TEDDYBEAR);
    spriteArray[b].hitag = 7;
    Spawn_Sprite(-1, a);
    Spawn_Sprite(-1, b);
    EXPECT_EQ(0x201, spriteArray[a].hitag);
    EXPECT_EQ(7, spriteArray[b].hitag);
}

TEST_F(SpawnTest, TileWithoutCaseOrScriptIsReturnedUntouched)
{
    int m = mapSprite(1, 5000, 1000, 2048, TEDDYBEAR, 9);
    spriteArray[m].xsize = 0;
    EXPECT_EQ(m, Spawn_Sprite(-1, m));
    EXPECT_EQ(9, spriteArray[m].statnum) << "the status the map gave it";
    EXPECT_EQ(0, spriteArray[m].xsize);
    EXPECT_EQ(-1, g_actor[m].hitDamage) << "readying still clears the ActorData";
}

TEST_F(SpawnTest, EffectorOfType50KeepsItsStoredOwner)
{
    int m = mapSprite(0, 0, 0, 0, SECTOREFFECTOR);
    spriteArray[m].lotag = 50;
    spriteArray[m].owner = 321;
    Spawn_Sprite(-1, m);
    EXPECT_EQ(321, g_actor[m].hitTile);
    EXPECT_EQ(m, spriteArray[m].owner);
}

// Wall and floor sprites of the map, by shade, switch colour, game type and hitag.
TEST_F(SpawnTest, WallAndFloorSpritesOfTheMap)
{
    struct Case
    {
        const int32_t *tile;
        uint16_t cstat;
        int8_t shade;
        uint8_t pal;
        int16_t hitag;
        int playerCount;
        int gameType;
        // expected
        uint16_t cstatAfter;
        uint8_t palAfter;
        uint8_t sizeAfter;
        int16_t statusAfter;
    };
    const Case cases[] = {
        {&TEDDYBEAR, 0x10, 127, 0, 5, 1, 0, 0x10, 0, 32, 0},   // shade 127: nothing changes
        {&DIPSWITCH, 0x10, 0, 0, 0, 1, 0, 0x111, 0, 32, 0},    // a plain switch blocks
        {&DIPSWITCH, 0x10, 0, 3, 0, 1, 0, 0x8000, 3, 0, 0},    // a coloured switch alone is hidden
        {&DIPSWITCH, 0x10, 0, 3, 0, 2, 0, 0x111, 0, 32, 0},    // it stays in a game type with flag 0x10
        {&DIPSWITCH, 0x10, 0, 3, 0, 2, 1, 0x8000, 3, 0, 0},    // and goes in one without
        {&ACCESSSWITCH, 0x10, 0, 3, 0, 1, 0, 0x111, 3, 32, 0}, // access switches keep their colour
        {&TEDDYBEAR, 0x20, 0, 0, 4, 1, 0, 0x121, 0, 32, 12},   // a hitag makes a faller
        {&DIPSWITCH, 0x20, 0, 0, 4, 1, 0, 0x121, 0, 32, 12},   // a floor switch is no wall switch
        {&TEDDYBEAR, 0x11, 0, 0, 0, 1, 0, 0x111, 0, 32, 0},    // otherwise the common steps go on
        {&CRACK2, 0x10, 127, 0, 0, 1, 0, 0x11, 0, 32, 6},      // cracks are no such sprites: their own case
    };
    g_impactDamage = 77;
    for (const Case &c : cases)
    {
        g_settings.playerCount = c.playerCount;
        g_settings.gameType = c.gameType;
        int m = mapSprite(0, 100, 100, 0, *c.tile);
        Sprite &s = spriteArray[m];
        s.cstat = c.cstat;
        s.shade = c.shade;
        s.palnum = c.pal;
        s.hitag = c.hitag;
        s.lotag = 9;
        Spawn_Sprite(-1, m);
        SCOPED_TRACE(testing::Message() << "tile " << *c.tile << " cstat " << c.cstat << " pal " << (int)c.pal
                                        << " players " << c.playerCount << " type " << c.gameType);
        EXPECT_EQ(c.cstatAfter, s.cstat);
        EXPECT_EQ(c.palAfter, s.palnum);
        EXPECT_EQ(c.sizeAfter, s.xsize);
        EXPECT_EQ(c.statusAfter, s.statnum);
        if (c.statusAfter == 12)
        {
            EXPECT_EQ(77, s.extra);
        }
        if (c.cstatAfter == 0x8000)
        {
            EXPECT_EQ(0, s.lotag + s.hitag);
        }
    }
}

TEST_F(SpawnTest, WallSpriteExceptionsOutsideGtOnly)
{
    // Outside GT a wall-aligned SPEAKER is no such sprite: its hitag does not make it a faller.
    int m = mapSprite(0, 0, 0, 0, SPEAKER);
    spriteArray[m].cstat = 0x10;
    spriteArray[m].hitag = 3;
    Spawn_Sprite(-1, m);
    EXPECT_EQ(0, spriteArray[m].statnum);
    selectGame(0x40);
    int g = mapSprite(0, 0, 0, 0, SPEAKER);
    spriteArray[g].cstat = 0x10;
    spriteArray[g].hitag = 3;
    Spawn_Sprite(-1, g);
    EXPECT_EQ(12, spriteArray[g].statnum);
}

TEST_F(SpawnTest, FramesOfCamerasAndBoltsBecomeTheirFirstTile)
{
    struct Case
    {
        int32_t flags;
        const int32_t *tile;
        int offset;
        int expectOffset;
    };
    const Case cases[] = {
        {0x01, &CAMERA1, 4, 0},   {0x01, &CAMERA1, 5, 5},   {0x01, &BOLT1, 3, 0}, {0x01, &BOLT1, 4, 4},
        {0x01, &SIDEBOLT1, 3, 0}, {0x40, &SIDEBOLT1, 1, 1}, {0x40, &BOLT1, 2, 0},
    };
    for (const Case &c : cases)
    {
        selectGame(c.flags);
        int m = mapSprite(0, 0, 0, 0, *c.tile + c.offset, 0);
        Spawn_Sprite(-1, m);
        EXPECT_EQ(*c.tile + c.expectOffset, spriteArray[m].picnum) << "flags " << c.flags << " + " << c.offset;
    }
}

TEST_F(SpawnTest, HtTakesTheTileAfterThePigFramesFirst)
{
    selectGame(0xC0);
    giveActor(PIG + 11, 50);
    int m = mapSprite(0, 0, 0, 0, PIG + 11, 3);
    spriteArray[m].cstat = 0x101;
    spriteArray[m].extra = 9;
    Spawn_Sprite(-1, m);
    EXPECT_EQ(121, spriteArray[m].statnum);
    EXPECT_EQ(16, spriteArray[m].xsize);
    EXPECT_EQ(16, spriteArray[m].ysize);
    EXPECT_EQ(0, spriteArray[m].clipdist);
    EXPECT_EQ(0, spriteArray[m].extra);
    EXPECT_EQ(0, spriteArray[m].cstat);
    // GT without the sequel has no such case: the actor code's default set-up applies.
    selectGame(0x40);
    giveActor(PIG + 11, 50);
    int g = mapSprite(0, 0, 0, 0, PIG + 11, 3);
    Spawn_Sprite(-1, g);
    EXPECT_EQ(1, spriteArray[g].statnum);
}

// Enemies of the default set-up: gravity, stay-put, the level's count, the spawner's palette and status.
TEST_F(SpawnTest, ScriptedEnemiesFromTheMapAndSpawned)
{
    giveActor(SNAKEP, 40, 0, 0, 0);
    g_tile[SNAKEP].flags |= 0x8020; // the compiler's stay-put enemy type
    int m = mapSprite(1, 6000, 2000, -4000, SNAKEP, 0);
    Spawn_Sprite(-1, m);
    const Sprite &s = spriteArray[m];
    EXPECT_EQ(2, s.statnum) << "map enemies sleep";
    EXPECT_EQ(80, s.clipdist);
    EXPECT_EQ(1, g_actor[m].stayPutSector);
    EXPECT_EQ(1, g_playerState[0]->enemiesTotal);
    EXPECT_EQ(-4000 + 176, s.z) << "one tic of gravity";
    EXPECT_EQ(176, s.velz);

    int r = mapSprite(0, 1000, 1000, 0, RESPAWN);
    spriteArray[r].palnum = 21;
    spriteArray[r].ang = 1500;
    int e = Spawn_Sprite(r, SNAKEP);
    EXPECT_EQ(1, spriteArray[e].statnum) << "spawned enemies are awake";
    EXPECT_EQ(21, spriteArray[e].palnum);
    EXPECT_EQ(21, g_actor[e].savedPal);
    EXPECT_EQ(1500, spriteArray[e].ang);
    EXPECT_EQ(-256, spriteArray[e].z) << "landed on the floor";
    EXPECT_EQ(2, g_playerState[0]->enemiesTotal);
}

TEST_F(SpawnTest, GtCountsOnlyCountedEnemies)
{
    selectGame(0x40);
    giveActor(SNAKEP, 40);
    g_tile[SNAKEP].flags |= 0x20;
    Spawn_Sprite(-1, mapSprite(0, 100, 100, 0, SNAKEP));
    EXPECT_EQ(0, g_playerState[0]->enemiesTotal);
    g_tile[SNAKEP].flags |= 0x10000000;
    Spawn_Sprite(-1, mapSprite(0, 100, 100, 0, SNAKEP));
    EXPECT_EQ(1, g_playerState[0]->enemiesTotal);
}

TEST_F(SpawnTest, RemovedFromPlayBySkillAndMonstersOff)
{
    giveActor(SNAKEP, 40);
    g_tile[SNAKEP].flags |= 0x20;
    g_settings.skill = 1;
    int hard = mapSprite(0, 100, 100, 0, SNAKEP);
    spriteArray[hard].lotag = 2;
    Spawn_Sprite(-1, hard);
    EXPECT_EQ(5, spriteArray[hard].statnum);
    EXPECT_EQ(0, spriteArray[hard].xsize);
    EXPECT_EQ(0, g_playerState[0]->enemiesTotal);
    // Only a map sprite is measured against the skill: a spawned one never is.
    g_settings.skill = -1;
    int j = mapSprite(0, 100, 100, 0, BLOOD);
    int spawned = Spawn_Sprite(j, SNAKEP);
    EXPECT_EQ(1, spriteArray[spawned].statnum);
    g_settings.skill = 2;
    g_settings.monstersOff = 1;
    int off = mapSprite(0, 100, 100, 0, SNAKEP);
    Spawn_Sprite(-1, off);
    EXPECT_EQ(5, spriteArray[off].statnum);
    EXPECT_EQ(0, spriteArray[off].ysize);
    // Monsters off leaves the other actors.
    giveActor(TEDDYBEAR, 10);
    int prop = mapSprite(0, 100, 100, 0, TEDDYBEAR);
    Spawn_Sprite(-1, prop);
    EXPECT_EQ(1, spriteArray[prop].statnum);
}

TEST_F(SpawnTest, SameSetUpTwiceGivesTheSameWorld)
{
    uint64_t hashes[2];
    for (uint64_t &h : hashes)
    {
        SetUp();
        giveActor(SNAKEP, 40);
        g_tile[SNAKEP].flags |= 0x8020;
        giveActor(TEDDYBEAR, 10);
        for (int k = 0; k < 20; k++)
            mapSprite(k % 2, 500 + k * 300, 1000 + k * 100, -2000, k % 3 ? SNAKEP : TEDDYBEAR);
        for (int k = 0; k < 20; k++)
            Spawn_Sprite(-1, k);
        for (int k = 0; k < 5; k++)
            Spawn_Sprite(k, SNAKEP);
        h = worldHash();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

} // namespace

namespace
{

// The sample map of every game kind, readied as a level entry readies it: the hard-skill drone removed, the
// snake (a stay-put user enemy) asleep and kept to its room, the teddy bear (a user actor) awake.
TEST_F(SpawnTest, SampleMapOfEveryKindComesAlive)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        SetUp();
        selectGame(kind.gameFlags);
        datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleActorMap(kind.kind));
        WorldPosition start;
        int16_t angle, sector;
        ASSERT_EQ(0, mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "actors.map", MAP_LOAD_NO_EXTRAS, &start,
                                       &angle, &sector))
            << kind.name;
        // The script's actors as the compiler records them.
        giveActor(APLAYER, 100);
        giveActor(DRONE, 30);
        giveActor(TEDDYBEAR, 10);
        giveActor(SNAKEP, 40);
        g_tile[SNAKEP].flags |= 0x8020;
        int count = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
            {
                Spawn_Sprite(-1, i);
                count++;
            }
        EXPECT_EQ(8, count) << kind.name;
        int removed = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
        {
            const Sprite &s = spriteArray[i];
            if (s.statnum == SPRITE_FREE)
                continue;
            if (s.picnum == DRONE)
                removed += s.statnum == 5 && s.xsize == 0;
            if (s.picnum == SNAKEP)
            {
                EXPECT_EQ(2, s.statnum) << kind.name;
                EXPECT_EQ(s.sectnum, g_actor[i].stayPutSector) << kind.name;
            }
            if (s.picnum == TEDDYBEAR)
            {
                EXPECT_EQ(1, s.statnum) << kind.name;
            }
        }
        EXPECT_EQ(1, removed) << kind.name;
        // The two kept drones count; GT counts only enemies whose flags say so: the drones' built-in flags do,
        // the snake's do not.
        EXPECT_EQ(kind.gameFlags & 0x40 ? 2 : 3, g_playerState[0]->enemiesTotal) << kind.name;
    }
}

// The tile's actor record onto a sprite: the hitag rule, and only real changes counted.
TEST_F(SpawnTest, TileActorDefaultsAndTheirCounts)
{
    giveActor(TEDDYBEAR, 10, 40, 60, 0x201);
    giveActor(DRONE, 25, 0, 0, 0);
    const struct
    {
        int32_t tile;
        int force;
        int16_t extraBefore, hitagBefore;
        int16_t extraAfter, hitagAfter;
        int32_t counted; // thornvel-gl: changes of the sprite's counter
    } cases[] = {
        {TEDDYBEAR, 0, 10, 0, 10, 0x201, 1}, // strength already there: only the hitag changes
        {TEDDYBEAR, 0, 3, 0, 10, 0x201, 2},  // both change
        {TEDDYBEAR, 0, 10, 7, 10, 7, 0},     // a hitag of its own is kept
        {TEDDYBEAR, 1, 10, 7, 10, 0x201, 1}, // unless forced
        {TEDDYBEAR, 0, 10, 0x201, 10, 0x201, 0},
        {DRONE, 0, 1, 5, 25, 5, 1},  // no move flags: the hitag stays
        {DRONE, 1, 25, 5, 25, 0, 1}, // forced: the hitag takes the (zero) flags
    };
    for (const auto &c : cases)
    {
        int m = mapSprite(0, 0, 0, 0, c.tile);
        spriteArray[m].extra = c.extraBefore;
        spriteArray[m].hitag = c.hitagBefore;
        g_actor[m].scriptWord[1] = g_actor[m].scriptWord[4] = -1;
#if THORNVEL_GL
        const int32_t before = spriteChangeCount[m];
#endif
        EXPECT_EQ(Spawn_ApplyTileActorDefaults(m, c.tile, c.force), 1);
        EXPECT_EQ(spriteArray[m].extra, c.extraAfter) << "tile " << c.tile << " force " << c.force;
        EXPECT_EQ(spriteArray[m].hitag, c.hitagAfter) << "tile " << c.tile << " force " << c.force;
        EXPECT_EQ(g_actor[m].scriptWord[4], c.tile == TEDDYBEAR ? 40 : 0) << "the action word";
        EXPECT_EQ(g_actor[m].scriptWord[1], c.tile == TEDDYBEAR ? 60 : 0) << "the move word";
#if THORNVEL_GL
        EXPECT_EQ(spriteChangeCount[m] - before, c.counted) << "tile " << c.tile << " force " << c.force;
#endif
    }
    int m = mapSprite(0, 0, 0, 0, BLOOD);
    spriteArray[m].extra = 4;
    EXPECT_EQ(Spawn_ApplyTileActorDefaults(m, BLOOD, 1), 0) << "no actor record";
    EXPECT_EQ(spriteArray[m].extra, 4);
}

} // namespace
