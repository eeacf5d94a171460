// Level entry on maps built by the test: the level table, user maps, the set-up scan's tables, the players'
// spawn points and the small level helpers.
#include "shell_fixture.h"

#include <set>

#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "cheats.h"
#include "concompile.h"
#include "vehicles.h"
#include "actorphysics.h"
#include "levels.h"
#include "levelsetup.h"
#include "mainloop.h"
#include "mapwriter.h"
#include "music.h"
#include "playerstate.h"
#include "playerlogic.h"
#include "mixer.h"
#include "sectors.h"
#include "spritesound.h"

#include "../gameflags.h"
#include "actordata.h"
#include "gametiles.h"
#include "glrenderer.h"
#include "mapfile.h"
#include "maprecords.h"
#include "mirror.h"
#include "engine.h"
#include "network.h"
#include "palette.h"
#include "tables.h"
#include "tiles.h"
#include "view.h"
#include "hud.h"
#include "rotatesprite.h"

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

// Replaces the name and file of a table slot, where slot is episode * 64 + level. The old strings
// are freed, so a record may hold only heap strings or nullptr here; that is why the new ones are
// duplicated. Passing nullptr for both empties the slot. The music name is not touched.
void setLevel(int32_t slot, const char *name, const char *file)
{
    LevelRecord &l = g_levels[slot];
    free(l.name);
    free(l.fileName);
    l.name = name ? strdup(name) : nullptr;
    l.fileName = file ? strdup(file) : nullptr;
}

// Two rooms side by side; the start in room 0.
datawriter::MapImage twoRooms(void)
{
    // The last two numbers of addRoom are the ceiling and floor heights, and negative is up, so
    // the start at -1024 is above the floor at 0. linkWalls() runs after both rooms exist, because
    // it joins the edge they share at x = 4096.
    datawriter::MapImage m;
    m.addRoom(0, 0, 4096, 4096, -16384, 0);
    m.addRoom(4096, 0, 8192, 4096, -16384, 0);
    m.linkWalls();
    m.startX = 1024;
    m.startY = 1024;
    m.startZ = -1024;
    m.startAngle = 512;
    m.startSector = 0;
    return m;
}

// Fixture for tests that write a map to the work directory, name it in the level table and enter
// it through the game's own entry function. SetUp() gives one player on an empty level table;
// tests that change the player count, tiles or hooks put those back themselves.
class LevelEntry : public ShellTest
{
  protected:
    ConsoleLog log;
    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
        selectGame(GAMEFLAG_BRAX);
        // Empties the level table, so a slot that a test does not fill counts as undefined.
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        Player_Allocate(0);
        // The player record can be left over from an earlier test, so it is wiped. That also
        // clears the maximum health, which is why it is set again on the next line.
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->maxHealth = 100;
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_peakPlayerCount = 1;
        // -1 ends the chain of players. With all links at -1 the list consists of player 0 alone;
        // tests with more players link them by hand.
        for (int32_t &n : g_playerListNext)
            n = -1;
        g_gtFinalLevel = 0;
        g_settings.cameraSprite = -1;
        // Map names such as "/level.map" are found through this search path.
        searchPathAdd(tree.path("work").c_str(), 0);
    }
    void TearDown() override
    {
        // Frees the table's strings before the base class clears up, so the next test begins
        // without this one's levels.
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        g_numPlayers = 1;
        g_peakPlayerCount = 1;
        ShellTest::TearDown();
    }
    // Sets the flags first and then rebuilds the tile id map, which depends on the game. Tests
    // therefore call this before they build a map from tile names such as APLAYER or CYCLER.
    static void selectGame(int32_t flags)
    {
        GameFlags = formGameFlags(flags);
        GameTiles_InitIdMap();
    }
    void writeMap(const std::string &name, const datawriter::MapImage &m)
    {
        tree.write("work/" + name, datawriter::mapFileBytes(m));
    }
    // Sets the live and the menu values alike, since entering a level takes over the menu's
    // choices. Output logged earlier is dropped, so the next take() shows this entry alone.
    // Returns 0 when the level was entered and 1 when it was not.
    int32_t enter(int32_t episode, int32_t level)
    {
        g_settings.episode = g_settings.menuEpisode = episode;
        g_settings.level = g_settings.menuLevel = level;
        log.take();
        return Game_EnterLevel(PLAYERMODE_GAME);
    }
};

// A level of the table: the map, the scan's tables, player 0 on the start and the console line.
TEST_F(LevelEntry, ATableLevelIsLoadedScannedAndEntered)
{
    datawriter::MapImage m = twoRooms();
    m.sectors[1].lotag = 32767; // a secret room
    m.sectors[0].lotag = 20;    // a door whose ceiling is above its floor
    // The values given to this sprite come back in the cycler table below: lotag 7 as the phase,
    // shade -5 and the floor shade 12 as the two shades, hitag 3 as the tag. The sector's extra
    // becomes 256.
    int c = m.addSprite(1, 5000, 1000, 0, (int16_t)CYCLER);
    m.sprites[c].ang = 1536;
    m.sprites[c].lotag = 7;
    m.sprites[c].hitag = 3;
    m.sprites[c].shade = -5;
    m.sectors[1].floorshade = 12;
    writeMap("level.map", m);
    setLevel(0 * 64 + 2, "DOCKS", "/level.map");

    // The next lines set values that the entry must overwrite. Without them the checks could pass
    // on state that merely happened to be right.
    g_randomSeed = 99;
    g_settings.pause = 1;
    g_levelTextTime = 0;
    MV_SetEchoLevel(80);
    g_restorePalette = 0;
    ASSERT_EQ(0, enter(0, 2));
    EXPECT_EQ(0, MV_GetEchoLevel()) << "a level starts without echo";
    EXPECT_EQ(-1, g_restorePalette) << "the first frame sets the palette again";
    // Episode and level are counted from 0 inside and shown from 1, so slot 2 of episode 0 reads
    // E1L3. lastLevel also holds the number counted from 1, here 3.
    EXPECT_NE(std::string::npos, log.take().find("E1L3: DOCKS\n"));
    EXPECT_STREQ("DOCKS - Thornvel", g_windowTitle);
    EXPECT_EQ(17u, g_randomSeed);
    EXPECT_EQ(0, g_settings.pause);
    EXPECT_EQ(85, g_levelTextTime);
    EXPECT_EQ(3, g_settings.lastLevel);

    // The door's ceiling is above its floor, so the scan marks it with bit 0x8000. The cast is
    // needed because the tag is a signed 16-bit value: 20 | 0x8000 is stored as -32748.
    EXPECT_EQ((int16_t)(20 | 0x8000), sectorArray[0].lotag);
    EXPECT_EQ(1, g_playerState[0]->secretsTotal);
    ASSERT_EQ(1, g_cyclerCount);
    EXPECT_EQ(1, g_cyclers[0].sector);
    EXPECT_EQ(7, g_cyclers[0].phase);
    EXPECT_EQ(-5, g_cyclers[0].shadeA);
    EXPECT_EQ(12, g_cyclers[0].shadeB);
    EXPECT_EQ(3, g_cyclers[0].tag);
    EXPECT_EQ(1, g_cyclers[0].on);
    EXPECT_EQ(256, sectorArray[1].extra);

    // The map's start became the one spawn point, and player 0 stands on it.
    ASSERT_EQ(1, g_spawnPointCount);
    EXPECT_EQ(1024, g_spawnPoints[0].x);
    EXPECT_EQ(512, g_spawnPoints[0].angle);
    const PlayerState *ps = g_playerState[0];
    EXPECT_EQ(1024, ps->position[0]);
    EXPECT_EQ(1024, ps->previousPosition[1]);
    // The player's angle is kept with 16 fraction bits, so the map's 512 becomes 512 << 16.
    EXPECT_EQ(512 << 16, ps->angle);
    EXPECT_EQ(0, ps->sector);
    const Sprite &sp = spriteArray[ps->spriteIndex];
    EXPECT_EQ(APLAYER, sp.picnum);
    EXPECT_EQ(257, sp.cstat);
    EXPECT_EQ(64, sp.clipdist);
    EXPECT_EQ(42, sp.xsize);
    EXPECT_EQ(36, sp.ysize);
    EXPECT_EQ(100, sp.extra);
    EXPECT_EQ(PLAYERMODE_GAME, ps->modeFlags);
}

// The loading screen shows once while the map loads, drawn as for a view that fills the screen.
TEST_F(LevelEntry, TheLoadingScreenShowsWhileTheMapLoads)
{
    writeMap("level.map", twoRooms());
    setLevel(0 * 64 + 2, "DOCKS", "/level.map");
    // Static, because the drawing hook is a plain function pointer and the lambda assigned to it
    // cannot capture local variables. It is cleared on the next line since it would keep its
    // content between runs.
    static std::vector<std::pair<int16_t, int32_t>> drawn; // tile and r_size at the draw
    drawn.clear();
    Screen_DrawTile = [](int32_t, int32_t, int32_t, int16_t, int16_t tile, int8_t, uint8_t, int32_t, uint8_t, uint8_t,
                         int32_t, int32_t, int32_t, int32_t) {
        drawn.push_back({tile, g_settings.r_size});
    };
    // A view size other than 0 is needed here, or the temporary change to 0 during the draw could
    // not be seen.
    g_settings.r_size = 8;
    g_settings.demoMode = 0;
    const int32_t entered = enter(0, 2);
    // The real drawing function is put back before the first ASSERT, which leaves the test at once
    // when it fails and would otherwise leave the hook in place for later tests.
    Screen_DrawTile = rotatesprite;
    ASSERT_EQ(0, entered);
    int32_t screens = 0;
    for (const auto &[tile, size] : drawn)
        if (tile == LOADSCREEN)
        {
            screens++;
            EXPECT_EQ(0, size) << "r_size is 0 while the loading screen draws";
        }
    EXPECT_EQ(1, screens);
    EXPECT_EQ(8, g_settings.r_size) << "and put back after";
}

// The level the settings name must exist in the table and its map must load.
TEST_F(LevelEntry, UndefinedLevelsAndMissingMapsReturnToTheMenu)
{
    // The slot is defined but its file does not exist, which is a different failure from an
    // undefined slot and has its own message.
    setLevel(0, "GONE", "/missing.map");
    struct Case
    {
        int32_t episode, level;
        // Messages count from 1, so episode 0, level 5 is reported as E1L6. Values outside the
        // table are reported in the same way, even episode -1 as E0; they must be refused before
        // they are used as an index.
        const char *message;
    } cases[] = {
        {0, 5, "^21Map E1L6 not defined!\n"},
        {9, 0, "^21Map E10L1 not defined!\n"},  // beyond the table
        {0, 70, "^21Map E1L71 not defined!\n"}, // beyond a volume
        {-1, 0, "^21Map E0L1 not defined!\n"},
        {0, 0, "^10^S0Map \"/missing.map\" not found or invalid map version!\n"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(1, enter(c.episode, c.level)) << c.message;
        EXPECT_NE(std::string::npos, log.take().find(c.message)) << c.message;
    }
}

// A user map the table names plays as that level; another one plays as "User Map".
TEST_F(LevelEntry, UserMapsPlayAsTheirTableLevelOrAsUserMap)
{
    writeMap("level.map", twoRooms());
    writeMap("other.map", twoRooms());
    setLevel(1 * 64 + 4, "HARBOUR", "/level.map");

    // The name matches slot 1 * 64 + 4 without regard to case, so the entry becomes E2L5, although
    // episode 0, level 7 was asked for. The boot name is then cleared, because the level now
    // counts as a normal one of the table.
    snprintf(g_bootMapName, sizeof(g_bootMapName), "/LEVEL.MAP");
    ASSERT_EQ(0, enter(0, 7));
    EXPECT_NE(std::string::npos, log.take().find("E2L5: HARBOUR\n"));
    EXPECT_EQ(1, g_settings.episode);
    EXPECT_EQ(4, g_settings.menuLevel);
    EXPECT_EQ(0, g_bootMapName[0]);

    // No slot names this map. Slot 7, where it is played, is undefined, yet the entry succeeds
    // because the map comes from the boot name.
    snprintf(g_bootMapName, sizeof(g_bootMapName), "/other.map");
    ASSERT_EQ(0, enter(0, 7));
    EXPECT_NE(std::string::npos, log.take().find("^23User Map: /other.map\n"));
    EXPECT_STREQ("/other.map - Thornvel", g_windowTitle);
    EXPECT_STREQ("/other.map", g_savedBootMapName);
}

// Entering a level makes its music current; a user map takes the song beside it; GT moves to its next CD track.
TEST_F(LevelEntry, LevelMusicBecomesCurrentAndUserMapsFindTheirSong)
{
    writeMap("level.map", twoRooms());
    writeMap("other.map", twoRooms());
    // The song has the map's name with another extension and lies beside it, which is how the user
    // map finds it.
    tree.write("work/other.ogg", "a song");
    setLevel(2, "DOCKS", "/level.map");
    // setLevel() leaves the music name alone, so the old one is freed here and a heap copy stored
    // in its place.
    free(g_levels[2].musicFileName);
    g_levels[2].musicFileName = strdup("/docks.mid");
    // Music off: the slots are recorded and nothing is opened.
    g_settings.mus_enabled = 0;
    g_musicSlot = -1;
    ASSERT_EQ(0, enter(0, 2));
    EXPECT_EQ(2, g_musicSlot);
    EXPECT_EQ(0, g_settings.musicEpisode);
    EXPECT_EQ(2, g_settings.musicLevel);

    snprintf(g_bootMapName, sizeof(g_bootMapName), "/other.map");
    ASSERT_EQ(0, enter(0, 7));
    // The song found for the user map is written into the slot it is played in, level 7 of episode
    // 0, and that slot also becomes the current music.
    ASSERT_NE(nullptr, g_levels[7].musicFileName);
    EXPECT_STREQ("/other.ogg", g_levels[7].musicFileName);
    EXPECT_EQ(7, g_musicSlot);
    // Cleared so that the entry below goes by the level table again and not by the user map.
    g_bootMapName[0] = 0;

    selectGame(0x40);
    g_cdMusicTrack = -1;
    ASSERT_EQ(0, enter(0, 2));
    EXPECT_EQ(2, g_cdMusicTrack) << "GT's first level entry plays CD track 2";
    // These names would survive TearDown(), which clears only the level's name and file, so the
    // test frees them itself.
    for (int32_t slot : {2, 7})
    {
        free(g_levels[slot].musicFileName);
        g_levels[slot].musicFileName = nullptr;
    }
}

// The precache plays the loading music and marks the fonts and the common effects with the tiles after them.
TEST_F(LevelEntry, PrecacheMarksTheFontsAndCommonEffects)
{
    writeMap("level.map", twoRooms());
    setLevel(2, "DOCKS", "/level.map");
    g_settings.mus_enabled = 0;
    ASSERT_EQ(0, enter(0, 2));
    // Entering the level has already marked tiles. The bits are wiped so that what is checked
    // below comes from this one call.
    memset(g_precacheBits, 0, sizeof(g_precacheBits));
    free(g_levels[MUSIC_SLOT_LOADING].musicFileName);
    g_levels[MUSIC_SLOT_LOADING].musicFileName = strdup("/loading.mid");
    Game_PrecacheTiles();
    free(g_levels[MUSIC_SLOT_LOADING].musicFileName);
    g_levels[MUSIC_SLOT_LOADING].musicFileName = nullptr;
    EXPECT_EQ(MUSIC_SLOT_LOADING, g_musicSlot);
    // Tile t is bit t & 7 of byte t >> 3 in the sprites' set of marks, index 1. Tile 30, for
    // example, is bit 6 of byte 3.
    auto sprite = [](int32_t t) { return (g_precacheBits[1][t >> 3] >> (t & 7)) & 1; };
    for (int32_t t : {SCRAP1, SCRAP1 + 29, MINIFONT, MINIFONT + 63, FOOTPRINTS + 3, BOTTOMSTATUSBAR, STARTALPHANUM})
        EXPECT_TRUE(sprite(t)) << t;
    // The scrap pieces are marked as a run of 30 tiles, so SCRAP1 + 29 is the last one marked and
    // SCRAP1 + 30 must stay clear.
    EXPECT_FALSE(sprite(SCRAP1 + 30));
    EXPECT_FALSE(sprite(0)) << "labels a game lacks mark nothing";
}

// Five start sprites in a two-player game: two visible players, three hidden spawn points.
TEST_F(LevelEntry, SpawnPointsBeyondThePlayersStayHidden)
{
    datawriter::MapImage m = twoRooms();
    // Four sprites and the map's own start make the five spawn points.
    for (int k = 0; k < 4; k++)
    {
        int s = m.addSprite(k % 2, 600 + k * 1000, 2000, 0, (int16_t)APLAYER, 10);
        m.sprites[s].ang = (int16_t)(k * 100);
    }
    writeMap("level.map", m);
    setLevel(0, "FIVE", "/level.map");
    Player_Allocate(1);
    memset(g_playerState[1], 0, sizeof(PlayerState));
    // Player 1 is hung behind player 0 in the list; the entry finds the players through these
    // links as well as through the counts.
    g_playerListNext[0] = 1;
    g_numPlayers = 2;
    g_peakPlayerCount = 2;
    // Start sprites are spawn points of network games only (single player keeps the map's start alone).
    g_settings.playerCount = 2;
    ASSERT_EQ(0, enter(0, 0));
    ASSERT_EQ(5, g_spawnPointCount);
    int visible = 0, hidden = 0;
    // Walks the sprites of status list 10. A cstat of 257 adds one to visible and 0x8000 adds one
    // to hidden; for a sprite with another value the right side is 0 and nothing is counted.
    for (int32_t i = spriteLists.statusHead[10]; i >= 0; i = spriteLists.statusNext[i])
        (spriteArray[i].cstat == 257 ? visible : hidden) +=
            spriteArray[i].cstat == 257 || spriteArray[i].cstat == 0x8000;
    EXPECT_EQ(2, visible);
    EXPECT_EQ(3, hidden);
    // Each player stands on its own spawn point.
    for (int32_t p = 0; p < 2; p++)
    {
        const PlayerState *ps = g_playerState[p];
        EXPECT_EQ(spriteArray[ps->spriteIndex].x, ps->position[0]) << p;
        // A player's sprite carries the player's number in vely, which ties the sprite to its
        // record in both directions.
        EXPECT_EQ(p, spriteArray[ps->spriteIndex].vely) << p;
    }
    EXPECT_NE(g_playerState[0]->spriteIndex, g_playerState[1]->spriteIndex);
    // SetUp() resets the list but not settings.playerCount, so it is put back to 1 here for later
    // tests.
    g_playerListNext[0] = -1;
    g_settings.playerCount = 1;
}

// A three-player network game on three starts, nobody having set the players' peak: each player takes its own
// start and sprite, alive with the script's start-up maximum health, which records made before the script was
// compiled (1) and after it (2) take at once.
TEST_F(LevelEntry, EveryListedPlayerGetsItsOwnStartAliveWithTheStartupHealth)
{
    datawriter::MapImage m = twoRooms();
    // Two start sprites and the map's own start give three places for three players, so none is
    // left over and none may be shared.
    for (int k = 0; k < 2; k++)
        m.addSprite(k % 2, 600 + k * 1000, 2000, 0, (int16_t)APLAYER, 10);
    writeMap("level.map", m);
    setLevel(0, "THREE", "/level.map");
    Player_Allocate(1);
    memset(g_playerState[1], 0, sizeof(PlayerState));
    // The start-up values are global, so they are remembered here and applied again at the end of
    // the test. The third value is the maximum health; the other two are passed through unchanged.
    const int32_t shared = g_startupSharedSetting, impact = g_impactDamage, health = g_maxPlayerHealth;
    const int32_t values[3] = {shared, impact, 120};
    Con_ApplyGameStartup(values, 3);
    EXPECT_EQ(120, g_playerState[1]->maxHealth) << "a record made before the script";
    // The record is removed so that Player_Allocate() has to make a new one after the script's
    // values were applied. An old record would only repeat the case checked for player 1.
    free(g_playerState[2]); // a record of an earlier test
    g_playerState[2] = nullptr;
    Player_Allocate(2);
    EXPECT_EQ(120, g_playerState[2]->maxHealth) << "a record made after the script";
    g_playerListNext[0] = 1;
    g_playerListNext[1] = 2;
    g_numPlayers = g_settings.playerCount = 3;
    ASSERT_EQ(0, enter(0, 0));
    // SetUp() left the peak at 1, so the 3 must come from the entry itself.
    EXPECT_EQ(3, g_peakPlayerCount);
    // A set drops duplicates, so its size is 3 only if no two players share a sprite.
    std::set<int32_t> sprites;
    for (int32_t p = 0; p < 3; p++)
    {
        const PlayerState *ps = g_playerState[p];
        const Sprite &sp = spriteArray[ps->spriteIndex];
        sprites.insert(ps->spriteIndex);
        EXPECT_EQ(p, sp.vely) << p;
        EXPECT_EQ(sp.x, ps->position[0]) << p;
        EXPECT_EQ(257, sp.cstat) << p;
        EXPECT_EQ(120, ps->maxHealth) << p;
        EXPECT_EQ(120, sp.extra) << p;
    }
    EXPECT_EQ(3u, sprites.size());
    const int32_t restore[3] = {shared, impact, health};
    Con_ApplyGameStartup(restore, 3);
    g_playerListNext[0] = g_playerListNext[1] = -1;
    g_settings.playerCount = 1;
}

// The map's limits end the program with their messages.
TEST_F(LevelEntry, TableOverflowsEndTheProgram)
{
    // Each limit is tested from both sides: the largest number that fits and one more. The map's
    // own start takes one of the 16 spawn points, so 15 sprites still fit and 16 do not.
    struct Case
    {
        const char *name;
        std::function<void(datawriter::MapImage &)> fill;
        bool overflows;
        // The expected text is a regular expression, so parentheses and dots are escaped.
        const char *message;
    } cases[] = {
        {"1024 cyclers",
         [](datawriter::MapImage &m)
         {
             for (int k = 0; k < 1024; k++)
                 m.addSprite(1, 5000 + k, 1000, 0, (int16_t)CYCLER);
         },
         false, ""},
        {"1025 cyclers",
         [](datawriter::MapImage &m)
         {
             for (int k = 0; k < 1025; k++)
                 m.addSprite(1, 5000 + k, 1000, 0, (int16_t)CYCLER);
         },
         true, "Too many cycling sectors \\(1024 max\\)\\."},
        {"15 starts",
         [](datawriter::MapImage &m)
         {
             for (int k = 0; k < 15; k++)
                 m.addSprite(1, 5000 + k, 1000, 0, (int16_t)APLAYER, 10);
         },
         false, ""},
        {"16 starts and the map's start",
         [](datawriter::MapImage &m)
         {
             for (int k = 0; k < 16; k++)
                 m.addSprite(1, 5000 + k, 1000, 0, (int16_t)APLAYER, 10);
         },
         true, "Too many player sprites \\(max 16\\.\\)"},
    };
    for (const Case &c : cases)
    {
        datawriter::MapImage m = twoRooms();
        c.fill(m);
        writeMap("level.map", m);
        setLevel(0, "FULL", "/level.map");
        // Start sprites are spawn points of network games only.
        g_settings.playerCount = 2;
        // The overflow ends the process, so it runs in a child process that must exit with code 1.
        // The match reads stderr, so the console is echoed there and stdout is redirected to it.
        // If the entry returned normally, exit(0) would make the check fail.
        if (c.overflows)
            EXPECT_EXIT(
                {
                    osdSetEchoSink([](const char *s) { fputs(s, stderr); });
                    dup2(STDERR_FILENO, STDOUT_FILENO);
                    enter(0, 0);
                    exit(0);
                },
                ::testing::ExitedWithCode(1), c.message)
                << c.name;
        else
            EXPECT_EQ(0, enter(0, 0)) << c.name;
        g_settings.playerCount = 1;
    }
}

// A one-sided wall with the mirror tile is no mirror; a two-sided one turns its back sector into the mirror.
// A negative switch tag numbers its bit as unsigned.
TEST_F(LevelEntry, MirrorsNeedASectorBehindAndSwitchTagsAreUnsigned)
{
    datawriter::MapImage m = twoRooms();
    // Picks one wall of room 0 at the corner (0, 0) that has no sector behind it. It gets the
    // mirror tile and the same cstat as the real mirror below, so the missing back sector is the
    // one difference that matters.
    for (datawriter::MapWallRecord &w : m.walls)
        if (w.backsector < 0 && w.x == 0 && w.y == 0)
        {
            w.maskpicnum = (int16_t)MIRROR;
            w.cstat = 0x20;
        }
    int mirror = -1;
    // Takes the first wall that has room 1 behind it, which is room 0's side of the shared edge.
    // The mirror entry must then name this wall and sector 1.
    for (size_t w = 0; w < m.walls.size(); w++)
        if (m.walls[w].backsector == 1 && mirror < 0)
            mirror = (int)w;
    ASSERT_GE(mirror, 0);
    m.walls[mirror].maskpicnum = (int16_t)MIRROR;
    m.walls[mirror].cstat = 0x20;
    int sw = m.addSprite(0, 1500, 1500, 0, (int16_t)LIGHTSWITCH);
    m.sprites[sw].lotag = -2; // bit 65534
    writeMap("level.map", m);
    setLevel(0, "GLASS", "/level.map");
    ASSERT_EQ(0, enter(0, 0));
    ASSERT_EQ(1, g_mirrorCount);
    EXPECT_EQ(mirror, g_mirrors[0].wall);
    EXPECT_EQ(1, g_mirrors[0].sector);
    EXPECT_EQ(MIRROR, sectorArray[1].ceilingpicnum);
    EXPECT_EQ(MIRROR, wallArray[sectorArray[1].firstwall].picnum);
    // Read as unsigned, -2 is 65534. That is byte 8191, bit 6, hence 0x40. Used as a signed
    // number, the tag would give an index before the start of the table.
    EXPECT_EQ(0x40, g_switchTagBits[65534 >> 3]);
}

// GT markers: jail doors pair with the sectors of their hitag, mine carts take their marker, partner and sound,
// ambient sounds are numbered into the emitters, lightning, torches, shade marks and locks fill their tables.
TEST_F(LevelEntry, GtMarkersFillTheSectorEffectTables)
{
    selectGame(0x40); // GT
    datawriter::MapImage m;
    // Five rooms in a row, each 4096 wide, so a sector's number also gives its x range. Each room
    // has its own part: emitter, jail control, door, mine cart, lightning and torch.
    for (int r = 0; r < 5; r++)
        m.addRoom(r * 4096, 0, r * 4096 + 4096, 4096, -16384, 0);
    m.linkWalls();
    m.startX = 1024;
    m.startY = 1024;
    m.startSector = 0;
    m.sectors[1].lotag = 41; // the jail door's control room
    m.sectors[1].hitag = 5;
    m.sectors[2].lotag = 30; // a door that moves in y - step
    m.sectors[2].hitag = 5;
    m.sectors[3].lotag = 42; // a mine cart
    m.sectors[3].hitag = 20;
    m.sectors[4].floorshade = 9;
    m.sectors[4].ceilingpicnum = (int16_t)GTTILE2577;
    // Places a marker inside the given sector and sets its tags. The returned index is also the
    // sprite's index after loading, which the emitter check below relies on.
    auto put = [&](int sector, int16_t tile, int16_t lotag, int16_t hitag)
    {
        const int i = m.addSprite(sector, sector * 4096 + 2000, 2000, 0, tile);
        m.sprites[i].lotag = lotag;
        m.sprites[i].hitag = hitag;
        return i;
    };
    // For the jail door the lotag counts in steps of 16, so 3 gives a distance of 48, and the
    // hitag is the speed. The marker lies in the control room; the door it moves is sector 2,
    // found through the shared hitag 5. The tile placed next supplies the sound, 77.
    put(1, (int16_t)GTTILE11, 3, 30);
    put(1, (int16_t)GTTILE38, 77, 0);
    // The cart's marker follows the same scheme: lotag 2 gives the distance 32 and hitag 9 the
    // speed. The direction, 20, comes from the hitag of the cart's own sector.
    put(3, (int16_t)GTTILE64, 2, 9);
    put(3, (int16_t)GTTILE66, 88, 0);
    put(2, (int16_t)GTTILE65, 3, 0); // names sector 3: the cart's inner sector is 2
    const int sfx = put(0, (int16_t)SOUNDFX, 41, 9000);
    put(4, (int16_t)GTTILE35, 0, 0);
    put(4, (int16_t)GTTILE18, 2, 0);
    put(2, (int16_t)GTTILE68, 0, 0);
    put(3, (int16_t)GTTILE34, 4, 0);
    put(0, (int16_t)NUKEBUTTON, 0, 0);
    writeMap("level.map", m);
    setLevel(0, "JAIL", "/level.map");
    g_ambientSoundNumbers[0] = g_ambientSoundDistances[0] = 0;
    // The two visibility values differ, so the checks can tell whether the entry kept the engine's
    // 1234 or took the player's 512.
    engineVisibility = 1234;
    g_playerState[0]->visibility = 512;
    ASSERT_EQ(0, enter(0, 0));
    EXPECT_EQ(1234, engineVisibility); // a thunder level keeps its lighting for the lightning

    ASSERT_EQ(1, g_jailDoorCount);
    EXPECT_EQ(2, g_jailDoors.sector[0]);
    EXPECT_EQ(48, g_jailDoors.distance[0]);
    EXPECT_EQ(30, g_jailDoors.speed[0]);
    EXPECT_EQ(5, g_jailDoors.tag[0]);
    EXPECT_EQ(30, g_jailDoors.direction[0]);
    EXPECT_EQ(0, g_jailDoors.state[0]);
    EXPECT_EQ(77, g_jailDoors.sound[0]);
    ASSERT_EQ(1, g_minecartCount);
    EXPECT_EQ(3, g_minecarts.sector[0]);
    EXPECT_EQ(32, g_minecarts.distance[0]);
    EXPECT_EQ(32, g_minecarts.remaining[0]);
    EXPECT_EQ(9, g_minecarts.speed[0]);
    EXPECT_EQ(20, g_minecarts.direction[0]);
    EXPECT_EQ(1, g_minecarts.state[0]);
    EXPECT_EQ(88, g_minecarts.sound[0]);
    EXPECT_EQ(2, g_minecarts.innerSector[0]);

    ASSERT_EQ(1, g_ambientEffectCount);
    // The emitter's sound number and distance move into the tables under index 0. The sprite
    // itself stays in the level with its tags cleared, so 41 and 9000 are no longer found on it.
    EXPECT_EQ(41, g_ambientSoundNumbers[0]);
    EXPECT_EQ(9000, g_ambientSoundDistances[0]);
    EXPECT_EQ(SOUNDFX, spriteArray[sfx].picnum);
    EXPECT_EQ(0, spriteArray[sfx].ang);
    EXPECT_EQ(0, spriteArray[sfx].lotag);
    EXPECT_EQ(0, spriteArray[sfx].hitag);
    ASSERT_EQ(1, g_lightningCount);
    EXPECT_EQ(4, g_lightnings.sector[0]);
    EXPECT_EQ(9, g_lightnings.shade[0]);
    ASSERT_EQ(1, g_torchCount);
    EXPECT_EQ(4, g_torches.sector[0]);
    EXPECT_EQ(2, g_torches.type[0]);
    EXPECT_EQ(1, g_sectorShadeMark[2]);
    EXPECT_EQ(0, g_sectorShadeMark[3]);
    EXPECT_EQ(4, g_sectorLocks[3]);
    EXPECT_EQ(1, g_levelThunder);
    EXPECT_EQ(1, g_levelNukeButton);

    // Every marker but the emitter and the button is gone.
    for (int16_t tile : {GTTILE11, GTTILE38, GTTILE64, GTTILE65, GTTILE66, GTTILE35, GTTILE18, GTTILE68, GTTILE34})
        for (int i = 0; i < MAX_SPRITES; i++)
        {
            // A deleted sprite can still show its old tile number, so only sprites with a valid
            // status count as present.
            if (spriteArray[i].statnum < MAX_STATUS)
            {
                EXPECT_NE(tile, spriteArray[i].picnum) << "sprite " << i;
            }
        }

    // The next level starts its tables afresh.
    datawriter::MapImage plain = twoRooms();
    writeMap("plain.map", plain);
    setLevel(1, "PLAIN", "/plain.map");
    ASSERT_EQ(0, enter(0, 1));
    // Without a lightning marker the level takes the player's visibility, 512.
    EXPECT_EQ(512, engineVisibility);
    EXPECT_EQ(0, g_jailDoorCount + g_minecartCount + g_ambientEffectCount + g_lightningCount + g_torchCount);
    // Adding the values up checks them together: the sum is 0 when each table entry and flag from
    // the level before has been reset.
    EXPECT_EQ(0, g_sectorShadeMark[2] + g_sectorLocks[3] + g_levelThunder + g_levelNukeButton);
}

// HT: the GTTILE19 links with the offsets of their partners, palettes 100 and 101, the sky records, and the
// third level of the first episode starting with the sling blade.
TEST_F(LevelEntry, SequelLinksPalettesSkiesAndTheSlingBladeLevel)
{
    selectGame(0xC0); // HT
    datawriter::MapImage m;
    for (int r = 0; r < 3; r++)
        m.addRoom(r * 4096, 0, r * 4096 + 4096, 4096, -16384, 0);
    m.linkWalls();
    m.startX = 1024;
    m.startY = 1024;
    m.startSector = 0;
    m.sectors[1].ceilingpicnum = 3000;
    m.sectors[2].ceilingpicnum = 3001;
    auto put = [&](int sector, int32_t x, int16_t tile, int16_t lotag, int16_t hitag)
    {
        const int i = m.addSprite(sector, x, 2000, 0, tile);
        m.sprites[i].lotag = lotag;
        m.sprites[i].hitag = hitag;
        return i;
    };
    // The three sprites share lotag 6, which makes them one group. Hitag 0 is the place the link
    // starts from, 1 and 2 are its first and second partners.
    put(0, 1000, (int16_t)GTTILE19, 6, 0);
    put(1, 5100, (int16_t)GTTILE19, 6, 1);
    put(2, 9300, (int16_t)GTTILE19, 6, 2);
    const int hidden = put(0, 1500, (int16_t)RPGSPRITE, 0, 0);
    const int marked = put(0, 1600, 3500, 0, 0); // a plain picture: its set-up keeps its status
    m.sprites[hidden].palnum = 100;
    m.sprites[marked].palnum = 101;
    writeMap("level.map", m);
    setLevel(2, "LINKS", "/level.map");
    // Sky tiles of two widths. The 512 wide one needs two tiles side by side, so its lognumtiles
    // is 1; the 1024 wide one needs one tile, so it is 0. The sizes must be set before the entry,
    // which makes the sky records.
    tileSizes[3000] = {512, 128};
    tileSizes[3001] = {1024, 128};
    PlayerState *p0 = g_playerState[0];
    // The player gets pistol ammunition and many weapons first, so the checks can see that this
    // level takes them away.
    p0->ammo[PISTOL_WEAPON] = 40;
    p0->ownedWeapons = 0xff;
    ASSERT_EQ(0, enter(0, 2));

    ASSERT_EQ(1, g_view.geometryCount);
    EXPECT_EQ(0, g_view.geometry[0].sector);
    EXPECT_EQ(1, g_view.geometry[0].viewSector[0]);
    EXPECT_EQ(2, g_view.geometry[0].viewSector[1]);
    // An offset is the start's position minus the partner's: 1000 - 5100 is -4100 and 1000 - 9300
    // is -8300. In y the three lie on one line, so the offset is 0.
    EXPECT_EQ(1000 - 5100, g_view.geometry[0].offsetX[0]);
    EXPECT_EQ(1000 - 9300, g_view.geometry[0].offsetX[1]);
    EXPECT_EQ(0, g_view.geometry[0].offsetY[1]);
    // The palette numbers 100 and 101 act as marks and are cleared once handled. 101 also leaves
    // hitag 1 and status 118 on the sprite.
    EXPECT_EQ(0, spriteArray[hidden].palnum);
    EXPECT_EQ(0, spriteArray[marked].palnum);
    EXPECT_EQ(1, spriteArray[marked].hitag);
    EXPECT_EQ(118, spriteArray[marked].statnum);
    for (int i = 0; i < MAX_SPRITES; i++)
    {
        if (spriteArray[i].statnum < MAX_STATUS)
        {
            EXPECT_NE(GTTILE19, spriteArray[i].picnum);
        }
    }

    const ParallaxSky *two = renderGetParallaxSky(3000);
    EXPECT_EQ(0x8000, two->horizfrac);
    EXPECT_EQ(1, two->lognumtiles);
    const ParallaxSky *one = renderGetParallaxSky(3001);
    EXPECT_EQ(0x8000, one->horizfrac);
    EXPECT_EQ(0, one->lognumtiles);

    EXPECT_EQ(SLINGBLADE_WEAPON, p0->currentWeapon);
    EXPECT_EQ(1, p0->ammo[SLINGBLADE_WEAPON]);
    EXPECT_EQ(0, p0->ammo[PISTOL_WEAPON]);
    // The owned weapons are compared as a whole, so the knee and the sling blade must be the only
    // bits left.
    EXPECT_EQ((1u << KNEE_WEAPON) | (1u << SLINGBLADE_WEAPON), p0->ownedWeapons);
    tileSizes[3000] = tileSizes[3001] = {0, 0};
}

// Each entry starts the level's counts afresh: nothing of the level before (its queued sprites, kills, secrets,
// quake, camera screen, HT's rabbits) reaches the new one, and the menu's options become the live ones.
TEST_F(LevelEntry, EachEntryStartsTheLevelsCountsAfresh)
{
    writeMap("level.map", twoRooms());
    for (int32_t slot : {0 * 64 + 2, 0 * 64 + 3, 1 * 64 + 2})
        setLevel(slot, "ROOMS", "/level.map");
    // The last column is the expected number of rabbits. In HT it depends on episode and level. In
    // the first game the entry does not touch the count, so the 77 set below remains.
    struct Case
    {
        int32_t flags, episode, level, rabbits;
    } cases[] = {{0xC0, 0, 2, 15}, {0xC0, 0, 3, 5}, {0xC0, 1, 2, 10}, {GAMEFLAG_BRAX, 0, 2, 77}};
    for (const Case &c : cases)
    {
        selectGame(c.flags);
        PlayerState *p0 = g_playerState[0];
        // Here and in the following lines the state is filled with values that a level in progress
        // could leave behind. Each must be gone after the entry, except those that only HT resets.
        p0->secretsTotal = p0->secretsFound = 3;
        p0->enemiesTotal = p0->enemiesKilled = 9;
        p0->swaying = 1;
        for (int16_t &q : DeletionRing.sprites)
            q = 5;
        g_earthquakeTime = 40;
        g_cameraScreenSprite = 12;
        g_rabbitCount = 77;
        g_fakeBubbaCount = 3;
        g_banjoSound = 272;
        g_settings.menuFriendlyFire = 1;
        g_settings.menuNoExits = 1;
        ASSERT_EQ(0, enter(c.episode, c.level));
        for (int16_t q : DeletionRing.sprites)
            ASSERT_EQ(-1, q) << "a queued index of the level before would shrink a sprite of this one";
        EXPECT_EQ(0, p0->secretsFound);
        EXPECT_EQ(0, p0->secretsTotal);
        EXPECT_EQ(0, p0->enemiesKilled);
        EXPECT_EQ(0, p0->enemiesTotal);
        EXPECT_EQ(0, g_earthquakeTime);
        EXPECT_EQ(-1, g_cameraScreenSprite);
        // The live options are not set in this test, so the 1 can only have come from the menu's
        // options.
        EXPECT_EQ(1, g_settings.friendlyFire);
        EXPECT_EQ(1, g_settings.noExits);
        EXPECT_EQ(c.rabbits, g_rabbitCount) << "episode " << c.episode << " level " << c.level;
        const bool ht = c.flags == 0xC0;
        // These counters belong to HT. With the first game's flags the entry leaves them as they
        // were, which is why the expected value depends on the game.
        EXPECT_EQ(ht ? 0 : 3, g_fakeBubbaCount);
        EXPECT_EQ(ht ? 0 : 272, g_banjoSound);
        EXPECT_EQ(ht ? 0 : 1, p0->swaying);
    }
    g_settings.menuFriendlyFire = g_settings.menuNoExits = 0;
    g_rabbitCount = g_fakeBubbaCount = g_banjoSound = 0;
}

// The cheats that act on the level: every door opens, the player gibs, mounts a vehicle, sees the drug view or
// the swaying walls, and hens appear.
TEST_F(LevelEntry, CheatsThatActOnTheLevel)
{
    datawriter::MapImage m = twoRooms();
    m.sectors[1].lotag = 0x4000 | 20; // a door whose bit 0x4000 the cheat clears
    // Floor and ceiling at the same height mean a closed door, so opening it has to start an
    // animation of this ceiling.
    m.sectors[1].ceilingz = 0;        // closed
    writeMap("level.map", m);
    setLevel(2, "ROOMS", "/level.map");
    // Sends a cheat by its slot through the console's request and then runs the typing handler,
    // which carries it out. This skips the typing of the letters.
    auto request = [](int32_t slot)
    {
        g_consoleCheatRequest = slot;
        Cheat_HandleTyping();
    };

    ASSERT_EQ(0, enter(0, 2));
    PlayerState *p0 = g_playerState[0];
    ASSERT_TRUE(sectorArray[1].lotag & 0x4000);
    request(6);
    // The top bit is masked out, because the opening door may change it. What counts is that
    // 0x4000 is gone and the door type 20 is still there.
    EXPECT_EQ(20, sectorArray[1].lotag & 0x7FFF) << "bit 0x4000 cleared";
    EXPECT_GE(Sector_FindAnimation(&sectorArray[1].ceilingz), 0) << "the door opens";
    request(4);
    EXPECT_EQ(1, p0->thirdPerson);
    EXPECT_EQ(0, g_cameraDistance);
    request(26);
    EXPECT_EQ(0, spriteArray[p0->spriteIndex].extra) << "gibbed";

    selectGame(0xC0);
    // The cheat table depends on the game, so it is set up again after each change of the flags.
    // Slots 25, 36, 30, 34 and 38 are requested only after this.
    Cheat_SetupTable();
    ASSERT_EQ(0, enter(0, 2));
    // Different limits for the two vehicles show that mounting fills the ammunition of the right
    // one.
    p0->maxAmmo[MOTORCYCLE_WEAPON] = 120;
    p0->maxAmmo[BOAT_WEAPON] = 90;
    request(25);
    EXPECT_EQ(1, p0->onMotorcycle);
    EXPECT_EQ(120, p0->ammo[MOTORCYCLE_WEAPON]);
    request(4);
    EXPECT_EQ(0, p0->thirdPerson) << "no third-person view while riding";
    // Leaves the motorcycle first, so that the boat is tested on a player who is on foot.
    Player_ExitMotorcycle(p0);
    request(36);
    EXPECT_EQ(1, p0->onBoat);
    EXPECT_EQ(90, p0->ammo[BOAT_WEAPON]);
    Player_ExitBoat(p0);
    // The drug view and the swaying walls are switches: the first request turns them on and the
    // second one off again.
    request(30);
    EXPECT_EQ(5, p0->drugMode);
    request(30);
    EXPECT_EQ(0, p0->drugMode);
    request(34);
    EXPECT_EQ(1, p0->swaying);
    request(34);
    EXPECT_EQ(0, p0->swaying);
    // Hens are counted before and after, so the check holds for the 7 new ones whatever the map
    // already contains.
    int32_t before = 0;
    for (int i = 0; i < MAX_SPRITES; i++)
        before += spriteArray[i].statnum < MAX_STATUS && spriteArray[i].picnum == HEN;
    request(38);
    int32_t hens = 0;
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum < MAX_STATUS && spriteArray[i].picnum == HEN)
        {
            hens++;
            EXPECT_EQ(1, spriteArray[i].palnum);
        }
    EXPECT_EQ(before + 7, hens);
    selectGame(GAMEFLAG_BRAX);
    Cheat_SetupTable();
}

// The first game lists at most 256 cloudy-sky ceilings and warns of the rest.
TEST_F(LevelEntry, CloudySkiesBeyondTheListOnlyWarn)
{
    datawriter::MapImage m;
    // 258 separate rooms in a grid 16 wide, two more than the list holds. That is where the 2 in
    // the warning comes from. The rooms need not be joined, since only their ceilings matter here.
    for (int r = 0; r < 258; r++)
    {
        const int s =
            m.addRoom((r % 16) * 2048, (r / 16) * 2048, (r % 16) * 2048 + 2048, (r / 16) * 2048 + 2048, -16384, 0);
        m.sectors[s].ceilingflags = 1;
        m.sectors[s].ceilingpicnum = (int16_t)CLOUDYSKIES;
    }
    m.startX = m.startY = 1024;
    m.startSector = 0;
    writeMap("level.map", m);
    setLevel(0, "CLOUDS", "/level.map");
    ASSERT_EQ(0, enter(0, 0));
    EXPECT_NE(std::string::npos, log.take().find("Map warning: have 2 unhandled CLOUDYSKIES ceilings."));
    EXPECT_EQ(256, g_cloudySkyCount);
    // Sectors are entered in ascending order, so entry 255 is sector 255 and the two left out are
    // 256 and 257.
    EXPECT_EQ(255, g_cloudySkySectors[255]);
    EXPECT_EQ(0, g_playerState[0]->parallaxSector);
}

#if THORNVEL_GL
// With the OpenGL renderer in use the precache also prepares each marked tile's textures: the palettes with shade
// tables from 0 on, then the detail and glow maps; sprites ask for masked textures.
TEST_F(LevelEntry, PrecacheAlsoPreparesTheRenderersTextures)
{
    // Static for the same reason as any hook written as a lambda without captures: it has no other
    // way to reach the list.
    static std::vector<std::array<int32_t, 3>> calls;
    calls.clear();
    datawriter::MapImage m = twoRooms();
    // Floors, ceilings and walls all use tile 3100, and the added sprite uses 3200. The calls can
    // then be sorted into surfaces and sprites by the tile number alone.
    for (datawriter::MapSectorRecord &sec : m.sectors)
        sec.floorpicnum = sec.ceilingpicnum = 3100;
    for (datawriter::MapWallRecord &w : m.walls)
        w.picnum = 3100;
    m.addSprite(1, 5000, 1000, 0, 3200);
    writeMap("level.map", m);
    setLevel(0, "TEXTURES", "/level.map");
    tileSizes[3200] = {16, 16};
    // Counts the palettes from 0 up to the first one without a shade table, at most 251. The
    // number depends on the loaded tables, so it is worked out here.
    int32_t palettes = 0;
    while (palettes <= 250 && shadeTables[palettes])
        palettes++;
    const int32_t savedMode = renderMode;
    auto *savedPreload = glRenderer.glpoly_preloadTile;
    renderMode = 3;
    glRenderer.glpoly_preloadTile = [](int32_t tile, int32_t palette, int32_t flags) {
        calls.push_back({tile, palette, flags});
    };
    // The result is kept and checked only after the renderer's mode, hook and tile size have been
    // put back, since a failed ASSERT would skip that.
    const int32_t result = enter(0, 0);
    renderMode = savedMode;
    glRenderer.glpoly_preloadTile = savedPreload;
    tileSizes[3200] = {0, 0};
    ASSERT_EQ(0, result);

    std::vector<std::array<int32_t, 3>> surface, sprite;
    for (const auto &c : calls)
    {
        if (c[0] == 3100)
            surface.push_back(c);
        else if (c[0] == 3200)
            sprite.push_back(c);
    }
    // Tile 3100 lies on many walls and in both rooms, yet it is prepared once: one call for each
    // palette and then 255 and 254. A repeated preparation would make the list longer.
    ASSERT_EQ((size_t)palettes + 2, surface.size());
    for (int32_t p = 0; p < palettes; p++)
        EXPECT_EQ((std::array<int32_t, 3>{3100, p, 0}), surface[p]);
    EXPECT_EQ((std::array<int32_t, 3>{3100, 255, 0}), surface[palettes]);
    EXPECT_EQ((std::array<int32_t, 3>{3100, 254, 0}), surface[palettes + 1]);
    ASSERT_EQ((size_t)palettes + 2, sprite.size());
    EXPECT_EQ(1, sprite[0][2]) << "sprites ask for masked textures";
}
#endif

TEST(LevelHelpers, FindByMapNameIgnoresCaseAndNeverReportsVolume7)
{
    for (LevelRecord &l : g_levels)
        l.fileName = nullptr;
    char a[] = "/a.map", b[] = "/b.map", hidden[] = "/c.map";
    // The slots are not in order on purpose. "/b.map" stands in slots 320 and 66, and the search
    // must return the lower one, 66.
    g_levels[3 * 64 + 9].fileName = a;
    g_levels[5 * 64 + 0].fileName = b;
    g_levels[1 * 64 + 2].fileName = b;
    g_levels[7 * 64 + 1].fileName = hidden;
    EXPECT_EQ(3 * 64 + 9, Game_FindLevelByMapName("/A.MAP"));
    EXPECT_EQ(1 * 64 + 2, Game_FindLevelByMapName("/b.map"));
    // 448 is 7 * 64, the first slot of volume 7, and doubles as the answer for "not found". A map
    // listed in slot 449 therefore gives the same result as one that is in no slot.
    EXPECT_EQ(448, Game_FindLevelByMapName("/c.map"));
    EXPECT_EQ(448, Game_FindLevelByMapName("/none.map"));
    // The names point to arrays on this function's stack, so they must be taken out before it
    // returns. setLevel() would otherwise try to free them.
    for (LevelRecord &l : g_levels)
        l.fileName = nullptr;
}

TEST(LevelHelpers, AdvanceGoesToTheRequestOrTheNextLevel)
{
    struct Case
    {
        // A request from 1 to 63 is followed, also backwards as from 40 to 5. 0 means no request,
        // and 64 and -3 are out of range; in these cases the next level follows, with 63 wrapping
        // round to 0.
        int32_t level, request, expected;
    } cases[] = {{3, 0, 4}, {63, 0, 0}, {2, 5, 5}, {40, 5, 5}, {2, 64, 3}, {2, -3, 3}};
    for (const Case &c : cases)
    {
        g_settings.level = c.level;
        g_settings.nextLevel = (int16_t)c.request;
        Game_AdvanceLevel();
        EXPECT_EQ(c.expected, g_settings.level) << c.level << " " << c.request;
        EXPECT_EQ(c.expected, g_settings.menuLevel);
        // The request is used up, so the next advance goes on in order unless a new one is made.
        EXPECT_EQ(0, g_settings.nextLevel);
    }
}

TEST(LevelHelpers, FogModesSwapOnlyTheirTables)
{
    // Remembers some of the table pointers before the first change. A fog mode swaps pointers and
    // does not alter the tables, so comparing addresses is enough.
    ShadeTable *before[5] = {shadeTables[0], shadeTables[8], shadeTables[23], shadeTables[30], shadeTables[33]};
    Game_SetFogMode(3);
    EXPECT_EQ(3, g_fogMode);
    EXPECT_EQ(before[0], shadeTables[0]);
    // Mode 2 puts table 50 in place of table 0 and table 51 in place of table 30. Going back to
    // mode 0 must bring back the remembered pointers.
    Game_SetFogMode(2);
    EXPECT_EQ(shadeTables[50], shadeTables[0]);
    EXPECT_EQ(shadeTables[51], shadeTables[30]);
    EXPECT_EQ(before[1], shadeTables[8]); // table 54 is never made
    Game_SetFogMode(0);
    EXPECT_EQ(before[0], shadeTables[0]);
    EXPECT_EQ(before[4], shadeTables[33]);
    EXPECT_EQ(0, g_fogMode);
}

TEST(LevelHelpers, ClocksResetWithTheMoveCountKeptWhenAsked)
{
    // The values are chosen to differ from those after a reset, so each check shows a change, or
    // for the move count that the argument 1 prevented it.
    g_moveThingsCount = 9;
    g_levelTextTime = 3;
    g_ticsEnabled = 0;
    Game_ResetClocks(1);
    EXPECT_EQ(9, g_moveThingsCount);
    EXPECT_EQ(85, g_levelTextTime);
    EXPECT_EQ(1, g_ticsEnabled);
    Game_ResetClocks(0);
    EXPECT_EQ(0, g_moveThingsCount);
}

TEST(LevelPrecache, MarksCountEachTileOnceWithItsFrames)
{
    memset(tileDrawnBits, 0, sizeof(tileDrawnBits));
    memset(g_precacheBits, 0, sizeof(g_precacheBits));
    g_precacheCount = 0;
    // The first value is the number of further frames. Tile 100 runs backward over 3 more, which
    // marks 97 to 100; tile 200 runs forward over 2 more, which marks 200 to 202. Tile 30719 is
    // the last one, so its 5 further frames do not exist.
    tileAnims[100] = TileAnim{3, 0, 0, TILE_ANIM_BACKWARD, 0};
    tileAnims[200] = TileAnim{2, 0, 0, TILE_ANIM_FORWARD, 0};
    tileAnims[30719] = TileAnim{5, 0, 0, TILE_ANIM_FORWARD, 0};
    Game_MarkTilePrecache(100, 0);
    Game_MarkTilePrecache(100, 0);
    Game_MarkTilePrecache(200, 1);
    Game_MarkTilePrecache(30719, 1); // frames past the last tile are not marked
    // Four tiles for 100, three for 200 and one for 30719 make 8. The second call for tile 100
    // adds nothing, because its tiles are already marked.
    EXPECT_EQ(4 + 3 + 1, g_precacheCount);
    for (int32_t t : {97, 98, 99, 100})
        EXPECT_TRUE(g_precacheBits[0][t >> 3] & (1 << (t & 7))) << t;
    EXPECT_FALSE(g_precacheBits[0][101 >> 3] & (1 << (101 & 7)));
    EXPECT_TRUE(g_precacheBits[1][202 >> 3] & (1 << (202 & 7)));
    // The second argument selects the set of marks. Tile 200 was marked as a sprite, in set 1, and
    // must not appear in set 0.
    EXPECT_FALSE(g_precacheBits[0][200 >> 3] & (1 << (200 & 7)));
    // The animations and the drawn bits are global, so they are cleared for the tests that follow.
    tileAnims[100] = tileAnims[200] = tileAnims[30719] = TileAnim{};
    memset(tileDrawnBits, 0, sizeof(tileDrawnBits));
}

} // namespace
