// The sample level of every game kind, entered as the game enters it: its state through the snapshot tables
// byte for byte, an unchanged state's diff, and a savegame of it loaded back.
#include "shell_fixture.h"

#include "../gameflags.h"
#include "../samplekinds.h"
#include "gamestate.h"
#include "gametiles.h"
#include "levelentry.h"
#include "levels.h"
#include "levelsetup.h"
#include "levelstate.h"
#include "concompile.h"
#include "conscript.h"
#include "mapwriter.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "savegame.h"
#include "snapshot.h"
#include "tables.h"

#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Replaces the strings of one level slot. The slot owns heap copies made by strdup, so the caller
// keeps its own strings; a null argument leaves that field null, which makes the same call serve
// for clearing. The old strings are freed before the new ones are copied, so a slot's own name
// must not be passed back in.
void setLevel(int32_t slot, const char *name, const char *file)
{
    LevelRecord &l = g_levels[slot];
    free(l.name);
    free(l.fileName);
    l.name = name ? strdup(name) : nullptr;
    l.fileName = file ? strdup(file) : nullptr;
}

using Kind = SampleKind;
constexpr const SampleKind (&kinds)[5] = sampleKinds;

class SampleLevel : public ShellTest
{
  protected:
    ConsoleLog log;
    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
        // Starts with all slots empty, so that the only level a test can enter is the one enter
        // puts in slot 0.
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->maxHealth = 100;
        g_myPlayer = 0;
        g_numPlayers = 1;
        for (int32_t &n : g_playerListNext)
            n = -1;
        g_settings.cameraSprite = -1;
        // The group file calls find "tables.bin" and "/level.map" through this search path, which
        // is why the tests write both into "work".
        searchPathAdd(tree.path("work").c_str(), 0);
    }
    void TearDown() override
    {
        // The slots hold strdup copies that nothing else here frees, and the snapshot buffers
        // outlive a test unless they are released too.
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        sv_freebuffers();
        ShellTest::TearDown();
    }
    // Enters the kind's sample level as level 1 of episode 1.
    void enter(const Kind &k)
    {
        GameFlags = formGameFlags(k.flags);
        GameTiles_InitIdMap();
        // The map is built for this kind and written under the same name each time, so entering
        // the next kind replaces the file of the one before.
        tree.write("work/level.map", datawriter::mapFileBytes(datawriter::sampleLevelMap(k.kind)));
        setLevel(0, "SAMPLE", "/level.map");
        g_settings.episode = g_settings.menuEpisode = 0;
        g_settings.level = g_settings.menuLevel = 0;
        // A failed ASSERT returns from enter alone, not from the test that called it.
        ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << k.name << ": " << log.take();
        svplainmax = 8;
        // The size depends on the map just loaded, so it is summed again over all tables after
        // each entry. Left alone, it would still describe the previous kind.
        svsnapsiz = 0;
        for (const SaveFieldSpec *t : svTables)
            svsnapsiz += sv_blocksize(t);
    }
    // Writes the tables to a file without filling a snapshot (the second argument is null) and
    // returns the file's bytes. The file stays in place as the input of readTables.
    Bytes tables()
    {
        const std::string path = tree.path("work/tables.bin");
        FILE *f = fopen(path.c_str(), "wb");
        sv_writeplayerblocks(f, nullptr);
        fclose(f);
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Loads the state from the file that tables wrote last. The result is the loader's own code, 0
    // for success, or -100 when the file could not be opened.
    int32_t readTables()
    {
        GroupHandle h = groupFileOpen("tables.bin", 0);
        const int32_t r = h < 0 ? -100 : doloadplayer2(h, nullptr);
        groupFileClose(h);
        return r;
    }
};

TEST_F(SampleLevel, EveryKindRoundTripsByteForByte)
{
    for (const Kind &k : kinds)
    {
        enter(k);
        ASSERT_EQ(0, sv_validatestate()) << k.name << ": the entered level is sound";
        const uint32_t hash = sv_statehash();
        const Bytes first = tables();
        // The fixed rows, then the map's own: walls and sectors with their stacked-sector words, the level
        // tables of the set-up scan and the deletion ring.
        EXPECT_EQ(5220992 + 36 * wallCount + 44 * sectorCount + 12 * g_cyclerCount + 4 * g_animatedWallCount +
                      2 * g_spriteQueueSize,
                  svsnapsiz)
            << k.name;
        // Spoils two saved values, so that a load that did nothing could not pass: the hash
        // matches again only if the sprite's x and the seed both come back from the file.
        spriteArray[0].x += 100;
        g_randomSeed ^= 0x5555;
        ASSERT_EQ(0, readTables()) << k.name << ": " << log.take();
        EXPECT_EQ(hash, sv_statehash()) << k.name;
        EXPECT_EQ(first, tables()) << k.name << ": write, read, write";

        sv_allocbuffers(false);
        // Fills the snapshot from the current state first, so the diff that follows has no changed
        // value to record. Making it twice shows that a diff leaves the state and the snapshot as
        // they were.
        sv_writeplayerblocks(nullptr, svsnapshot);
        const int32_t once = sv_makediff();
        EXPECT_EQ(once, sv_makediff()) << k.name << ": an unchanged state's diff is names, bitmaps, terminators";
        EXPECT_LT(once, 400) << k.name;
    }
}

TEST_F(SampleLevel, ASaveOfTheSampleLevelLoadsBack)
{
    g_settings.gameMessages = 1;
    // Saving writes its message into quote 122, so the buffer has to exist before the first save.
    Con_EnsureQuoteBuffer(122);
    for (const Kind &k : kinds)
    {
        enter(k);
        // Saving shows "Game Saved" after the tables are written: the quote on show and its text are not saved.
        g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
        const uint32_t saved = sv_statehash();
        SaveEntry e = {};
        snprintf(e.fileName, sizeof(e.fileName), "%s.qsv", k.name);
        snprintf(e.name, sizeof(e.name), "Sample %s", k.name);
        ASSERT_EQ(0, G_SavePlayer(&e, 0)) << k.name;
        // Moves a sprite after the save, so that the equal hash below can only come from the load.
        spriteArray[3].z -= 64;
        ASSERT_EQ(0, G_LoadUnlessMultiplayer(&e)) << k.name << ": " << log.take();
        g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
        EXPECT_EQ(saved, sv_statehash()) << k.name;
        EXPECT_STREQ("/level.map", g_levelState.mapFileName) << k.name;
    }
}

} // namespace
