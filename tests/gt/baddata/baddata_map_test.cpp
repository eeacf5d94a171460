// Damaged copies of the GT sample level entered by the level entry: a map whose counts, records or indices do not
// hold is refused with its message and the entry fails (the game goes back to its menu); a sprite that breaks the
// rules is removed or moved, and the level is entered with a sound state.
#include "shell_fixture.h"

#include "../gameflags.h"
#include "actordata.h"
#include "cache.h"
#include "cache1d.h"
#include "gametic.h"
#include "conscript.h"
#include "concompile.h"
#include "gamestate.h"
#include "gametiles.h"
#include "levelentry.h"
#include "levels.h"
#include "maprecords.h"
#include "mapwriter.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "snapshot.h"
#include "tables.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace
{

using datawriter::Bytes;

// The offsets of a version 7 file's blocks: header, sectors (40 bytes), walls (32), sprites (44).
struct Layout
{
    size_t sectors, walls, sprites, end;
};

uint16_t le16(const Bytes &b, size_t at)
{
    return (uint16_t)(b[at] | b[at + 1] << 8);
}

void setLE16(Bytes &b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

Layout layoutOf(const Bytes &m)
{
    Layout l;
    l.sectors = 22;
    l.walls = l.sectors + 40 * (size_t)le16(m, 20) + 2;
    l.sprites = l.walls + 32 * (size_t)le16(m, l.walls - 2) + 2;
    l.end = l.sprites + 44 * (size_t)le16(m, l.sprites - 2);
    return l;
}

Bytes cut(const Bytes &b, size_t length)
{
    return Bytes(b.begin(), b.begin() + (ptrdiff_t)std::min(length, b.size()));
}

// A 16-bit field put at an offset the layout gives.
std::function<Bytes(const Bytes &)> field(std::function<size_t(const Layout &)> at, uint16_t value)
{
    return [at, value](const Bytes &m)
    {
        Bytes d = m;
        setLE16(d, at(layoutOf(m)), value);
        return d;
    };
}

struct MapCase
{
    const char *name;
    std::function<Bytes(const Bytes &)> damage;
    bool entered; // false: the entry fails
    const char *message;
};

void PrintTo(const MapCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const kRefused = "Map \"/level.map\" not found or invalid map version!";

const MapCase kCases[] = {
    {"Empty", [](const Bytes &) { return Bytes(); }, false, kRefused},
    {"CutInsideTheHeader", [](const Bytes &m) { return cut(m, 10); }, false,
     "Map error: \"/level.map\" is damaged: the header and sector count end early; not loaded."},
    {"CutInsideTheWalls", [](const Bytes &m) { return cut(m, layoutOf(m).walls + 32 * 3); }, false,
     "Map error: \"/level.map\" is damaged: the walls end early; not loaded."},
    {"CutInsideTheSprites", [](const Bytes &m) { return cut(m, layoutOf(m).end - 20); }, false,
     "Map error: \"/level.map\" is damaged: the sprites end early; not loaded."},
    {"UnknownVersion", field([](const Layout &) { return (size_t)0; }, 99), false, kRefused},
    {"SectorCountTooLarge", field([](const Layout &) { return (size_t)20; }, 60000), false, kRefused},
    {"WallCountTooLarge", field([](const Layout &l) { return l.walls - 2; }, 60000), false, kRefused},
    {"SpriteCountTooLarge", field([](const Layout &l) { return l.sprites - 2; }, 60000), false, kRefused},
    {"SectorWallsOutsideTheFile", field([](const Layout &l) { return l.sectors; }, 30000), false,
     "Map error: \"/level.map\" is damaged: sector 0 has walls 30000.."},
    {"NextPointOutsideTheWalls", field([](const Layout &l) { return l.walls + 8; }, 30000), false,
     "Map error: \"/level.map\" is damaged: wall 0 has next point 30000 of "},
    {"BackWallOutsideTheWalls", field([](const Layout &l) { return l.walls + 10; }, 30000), false,
     "Map error: \"/level.map\" is damaged: wall 0 has back wall 30000 of "},
    {"BackSectorOutsideTheSectors", field([](const Layout &l) { return l.walls + 12; }, 30000), false,
     "Map error: \"/level.map\" is damaged: wall 0 has back sector 30000 of "},
    // A sprite's own fields: the map loads, the sprite is removed or put where it stands.
    {"SpriteStatusOutsideTheLists", field([](const Layout &l) { return l.sprites + 26; }, 30000), true,
     "Map error: sprite #0 (512,512) with illegal statnum (30000) REMOVED."},
    {"SpritePictureOutsideTheTiles", field([](const Layout &l) { return l.sprites + 14; }, 40000), true,
     "Map error: sprite #0 (512,512) with illegal picnum (-25536) REMOVED."},
    {"SpriteSectorOutsideTheSectors", field([](const Layout &l) { return l.sprites + 24; }, 30000), true,
     "Map error: sprite #0 (512,512) with illegal sector (30000) changed to sector 0."},
    {"StartSectorOutsideTheSectors", field([](const Layout &) { return (size_t)18; }, 30000), true, "E1L1: SAMPLE"},
};

void setLevel(int32_t slot, const char *name, const char *file)
{
    LevelRecord &l = g_levels[slot];
    free(l.name);
    free(l.fileName);
    l.name = name ? strdup(name) : nullptr;
    l.fileName = file ? strdup(file) : nullptr;
}

// The GT sample level as level 1 of episode 1, entered from the work folder.
class MapEntry : public ShellTest
{
  protected:
    ConsoleLog log;
    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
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
        searchPathAdd(tree.path("work").c_str(), 0);
        GameFlags = formGameFlags(0x40);
        GameTiles_InitIdMap();
        setLevel(0, "SAMPLE", "/level.map");
        g_settings.episode = g_settings.menuEpisode = 0;
        g_settings.level = g_settings.menuLevel = 0;
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        sv_freebuffers();
        ShellTest::TearDown();
    }
};

class BadDataMap : public MapEntry, public ::testing::WithParamInterface<MapCase>
{
};

TEST_P(BadDataMap, IsRefusedOrEnteredSound)
{
    const MapCase &c = GetParam();
    const Bytes sample = datawriter::mapFileBytes(datawriter::sampleLevelMap(datawriter::GameKind::Gt));
    // The world a refused map must leave as it was.
    tree.write("work/level.map", sample);
    ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    const int32_t sectors = sectorCount, walls = wallCount;
    const uint32_t before = sv_statehash();
    log.take();

    tree.write("work/level.map", c.damage(sample));
    const int32_t r = Game_EnterLevel(PLAYERMODE_GAME);
    const std::string text = log.take();
    EXPECT_NE(std::string::npos, text.find(c.message)) << "expected \"" << c.message << "\" in:\n" << text;
    if (!c.entered)
    {
        EXPECT_EQ(1, r) << text;
        EXPECT_EQ(sectors, sectorCount);
        EXPECT_EQ(walls, wallCount);
        EXPECT_EQ(before, sv_statehash()) << "a refused map changes nothing";
    }
    else
    {
        EXPECT_EQ(0, r) << text;
        EXPECT_EQ(0, sv_validatestate()) << "the entered level is sound";
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, BadDataMap, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MapCase> &info) { return std::string(info.param.name); });

} // namespace

namespace
{

// The level played with the set's own script: its group on the search path and GAME.CON compiled.
class ScriptedLevel : public MapEntry
{
  protected:
    void SetUp() override
    {
        MapEntry::SetUp();
        // The level's precache loads its tiles into the memory cache, as in the program.
        static std::vector<uint8_t> cacheArea(32 << 20);
        cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
        tree.write("work/gt.grp", datawriter::groupFileBytes(datawriter::sampleSetFiles(datawriter::GameKind::Gt)));
        ASSERT_LE(0, groupFileAdd("gt.grp"));
        Con_CompileScripts("GAME.CON");
        ASSERT_NE(nullptr, g_script) << log.take();
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        LevelRecord &l = g_levels[0];
        free(l.fileName);
        l.fileName = strdup("/level.map");
    }
    void TearDown() override
    {
        free(g_script);
        g_script = nullptr;
        MapEntry::TearDown();
    }
};

// A wall sprite with a hitag hangs as a faller whatever its tile: a drone's keeps its angle where a scripted
// actor keeps its action, and the state stays sound through the tics (a savegame of it loads).
TEST_F(ScriptedLevel, AFallerOfAScriptedTileIsASoundState)
{
    datawriter::MapImage m = datawriter::sampleLevelMap(datawriter::GameKind::Gt);
    const int f = m.addSprite(0, 1536, 1536, -8192, (int16_t)datawriter::labelTile(datawriter::GameKind::Gt, "DRONE"));
    m.sprites[f].cstat = 0x10; // on a wall
    m.sprites[f].hitag = 7;
    m.sprites[f].ang = 1024;
    tree.write("work/level.map", datawriter::mapFileBytes(m));
    ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    ASSERT_EQ(12, spriteArray[f].statnum) << "hangs as a faller";
    for (int32_t t = 0; t < 4; t++)
        Game_RunTic();
    EXPECT_EQ(1024, g_actor[f].scriptWord[1]) << "the faller's angle";
    EXPECT_EQ(0, sv_validatestate()) << log.take();
}

} // namespace

namespace
{

// Sprites the map puts at the ends of the coordinate ranges play without overflowing (the sanitizer build checks):
// things at the ends of the z range, and an earthquake effector standing far from the walls of its sector.
TEST_F(ScriptedLevel, SpritesAtTheEndsOfTheRangesPlay)
{
    datawriter::MapImage m = datawriter::sampleLevelMap(datawriter::GameKind::Gt);
    const int far = m.addRoom(2000000000, 0, 2000004096, 4096, -16384, 0);
    const int e = m.addSprite(far, -2000000000, 2048, 0,
                              (int16_t)datawriter::labelTile(datawriter::GameKind::Gt, "SECTOREFFECTOR"));
    m.sprites[e].lotag = 2;
    for (const int32_t z : {INT32_MIN + 255, INT32_MAX - 255})
        for (const char *label : {"DRONE", "SNAKEP", "TEDDYBEAR", "FREEZESPRITE"})
            m.addSprite(0, 1536, 1536, z, (int16_t)datawriter::labelTile(datawriter::GameKind::Gt, label));
    tree.write("work/level.map", datawriter::mapFileBytes(m));
    ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    for (int32_t t = 0; t < 30; t++)
        Game_RunTic();
    EXPECT_EQ(0, sv_validatestate()) << log.take();
}

} // namespace
