// Map files: the sample maps of all versions round trip byte for byte, limits, repairs, damaged files, write errors.
#include "mapfile.h"

#include "capture.h"
#include "divide.h"
#include "files_fixture.h"
#include "imagedata.h"
#include "mapwriter.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

using datawriter::MapImage;

namespace
{

// Checks the map reader and writer by building map files in memory, writing them to a scratch
// directory and comparing the engine's global state after mapLoad and mapSave. A test shapes a
// MapImage, often one from rooms(), put() turns it into a file and returns its path, and load()
// opens that file by name. load() fills the fixture's start, angle and sector, which the tests
// that save hand on to mapSave. The level itself lives in global arrays and counters, so the
// checks read those directly.
std::string readBytes(const std::string &path)
{
    // Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons need. A
    // file that cannot be opened reads as an empty string.
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string hex(const uint8_t *d, int n)
{
    std::string s;
    // Room for two digits and the terminator of one byte. The format keeps leading zeros and lower
    // case, so 16 digest bytes give 32 characters that compare directly with the output of rhash.
    char b[3];
    for (int i = 0; i < n; i++)
    {
        snprintf(b, sizeof(b), "%02x", d[i]);
        s += b;
    }
    return s;
}

struct MapFile : FilesTest
{
    // Outputs of load(), and the start that the saving tests pass back to mapSave. A test that
    // expects a refused load to change nothing can compare them with a copy taken before.
    WorldPosition start{};
    int16_t angle = 0, sector = 0;

    // Runs once before the first test of the suite, not before each one, so the tables are built a
    // single time and shared by all the tests.
    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the scratch directory exists for as
        // long as the test's own state does.
        FilesTest::SetUp();
        engineHooks = {};
        stackRebuildGroups(1);
    }
    void TearDown() override
    {
        // engineHooks is global: a hook left installed by LoadAndSaveHooks would answer the loads
        // or saves of later tests instead of the real reader and writer.
        engineHooks = {};
        stackRebuildGroups(1);
        FilesTest::TearDown();
    }
    // Writes the image as a map file and returns its full path, which load() shortens again and
    // the file checks use directly.
    std::string put(const std::string &name, const MapImage &m)
    {
        scratch.write(name, datawriter::mapFileBytes(m));
        return scratch.file(name);
    }
    // Takes raw bytes, for files that are cut short or patched after they were built.
    std::string put(const std::string &name, const datawriter::Bytes &b)
    {
        scratch.write(name, b);
        return scratch.file(name);
    }
    // Maps are opened by name through the search path, which holds the scratch directory.
    int load(const std::string &path, uint8_t flags = MAP_LOAD_NO_EXTRAS)
    {
        // A path from put() loses the scratch directory and its slash, leaving for example a.map;
        // a name without that prefix, such as x.map, passes through unchanged. Searching backwards
        // from position 0 makes rfind test only the start of the string.
        std::string name = path.rfind(scratch.path + "/", 0) == 0 ? path.substr(scratch.path.size() + 1) : path;
        return mapLoad(name.c_str(), flags, &start, &angle, &sector);
    }
};

// A map of n rooms in a row, each with the given walls, sprites in the first room.
MapImage rooms(int version, int n, int sprites = 0)
{
    MapImage m;
    m.version = version;
    // Room i covers x from 64i to 64i + 64 and y from 0 to 64. Each brings four walls, so 3 rooms
    // have 12 walls and 4096 rooms have 16384.
    for (int i = 0; i < n; i++)
        m.addRoom(i * 64, 0, i * 64 + 64, 64, -1024, 0);
    for (int i = 0; i < sprites; i++)
        m.addSprite(0, 32, 32, 0, 1);
    // The middle of room 0, so a search for the start's sector ends at 0 whatever number the file
    // gives.
    m.startX = 32;
    m.startY = 32;
    return m;
}

TEST_F(MapFile, SampleMapsRoundTripByteForByte)
{
    struct Case
    {
        const char *name;
        MapImage map;
        int sectors;
    } cases[] = {
        {"sample7.map", datawriter::sampleMapVersion7(), 4},
        {"sample8.map", datawriter::sampleMapVersion8(), 34 * 34},
        {"sample9.map", datawriter::sampleMapVersion9(), 6},
    };
    // Each sample is loaded, its counts and digest are checked, and then it is saved under another
    // name and compared with the file it came from. The ASSERTs stop the test at the first failed
    // load, since the later checks would read another level.
    for (Case &c : cases)
    {
        std::string path = put(c.name, c.map);
        ConsoleCapture cap;
        ASSERT_EQ(load(path), 0) << c.name;
        EXPECT_EQ(cap.take(), "") << c.name << ": a sound map loads without messages";
        EXPECT_EQ(mapVersion, c.map.version);
        EXPECT_EQ(sectorCount, c.sectors);
        EXPECT_EQ(wallCount, (int)c.map.walls.size());
        EXPECT_EQ(spriteCount, (int)c.map.sprites.size());
        EXPECT_EQ(sector, c.map.startSector);
        EXPECT_EQ(angle, c.map.startAngle);

        // The digest is the MD4 of the whole file, as an independent tool computes it.
        std::string command = "rhash --md4 --simple '" + path + "'";
        // The test needs rhash on the command path. When it is missing, popen still succeeds
        // because the shell starts, and the empty output then fails the fgets check.
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[256] = "";
        ASSERT_NE(fgets(line, sizeof(line), p), nullptr) << "rhash output";
        pclose(p);
        // An MD4 digest is 16 bytes, so its text is the first 32 characters; cutting there drops
        // the newline that fgets keeps.
        EXPECT_EQ(std::string(line).substr(0, 32), hex(mapMd4, 16)) << c.name;

        std::string again = scratch.file(std::string("again-") + c.name);
        ASSERT_EQ(mapSave(again.c_str(), &start, angle, sector), 0);
        EXPECT_EQ(mapVersion, c.map.version) << c.name << ": the writer picks the lowest version that holds it";
        // Compared inside EXPECT_TRUE, so a mismatch reports only the name and not two whole
        // binary files.
        EXPECT_TRUE(readBytes(again) == readBytes(path)) << c.name << ": save after load gives the same bytes";
        struct stat st;
        ASSERT_EQ(stat(again.c_str(), &st), 0);
        // The mask drops the file type bits. What remains is read and write for the owner and
        // nothing for anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(MapFile, StackedSectorsOfAVersion9Map)
{
    MapImage m = datawriter::sampleMapVersion9();
    // Groups 3 and 7 in the file become 0 and 1.
    int lower = (int)m.sectors.size() - 2, upper = lower + 1;
    // A group number is stored in the xpan of both surfaces that meet: the ceiling of the lower
    // sector and the floor of the upper one.
    m.sectors[lower].ceilingxpan = 3;
    m.sectors[upper].floorxpan = 3;
    int a = m.addRoom(20000, 0, 21000, 1000, -4096, 0);
    int b = m.addRoom(20000, 0, 21000, 1000, -8192, -4096);
    // Bit 0x400 marks the surface as stacked. The two rooms cover the same area and meet at z
    // -4096, which is the ceiling of a and the floor of b.
    m.sectors[a].ceilingflags |= 0x400;
    m.sectors[a].ceilingxpan = 7;
    m.sectors[b].floorflags |= 0x400;
    m.sectors[b].floorxpan = 7;
    int lw = m.sectors[lower].firstwall;
    ASSERT_EQ(load(put("stack.map", m)), 0);
    EXPECT_EQ(stackGroupCount, 2);
    EXPECT_EQ(stackGetSectorGroup(lower, 0), 0);
    EXPECT_EQ(stackGetSectorGroup(a, 0), 1);
    // The lower sector's first wall is linked to the first wall of the sector above it.
    EXPECT_EQ(stackGetNextWall(lw, 0), m.sectors[upper].firstwall);
    // In the file the link sits in the wall's lotag. Loading moves it out, so the live tag reads 0
    // while stackGetNextWall still knows the link.
    EXPECT_EQ(wallArray[lw].lotag, 0);
    EXPECT_EQ(stackFindSectorAcross(9000, 1000, lower, 0), upper);

    // Saving writes the links back into copies and leaves the live records alone.
    std::string again = scratch.file("again.map");
    ASSERT_EQ(mapSave(again.c_str(), &start, angle, sector), 0);
    EXPECT_EQ(wallArray[lw].lotag, 0);
    // Loading the saved file shows that the links and groups reached the disk, although the live
    // lotag stayed 0.
    ASSERT_EQ(load(again), 0);
    EXPECT_EQ(stackGetNextWall(lw, 0), m.sectors[upper].firstwall);
    EXPECT_EQ(stackGetSectorGroup(a, 0), 1);

    // The same records in a version-8 file have no groups.
    m.version = 8;
    // Only the version differs from the first load, so the group bits and numbers are still in the
    // records. The lookups answer -1 for no group and no link.
    ASSERT_EQ(load(put("stack8.map", m)), 0);
    EXPECT_EQ(stackGroupCount, 0);
    EXPECT_EQ(stackGetSectorGroup(lower, 0), -1);
    EXPECT_EQ(stackGetNextWall(lw, 0), -1);
}

TEST_F(MapFile, VersionChoiceOfTheWriter)
{
    // The file read is version 8, so the 7 after saving comes from the writer's choice and not
    // from the loaded version.
    ASSERT_EQ(load(put("small.map", rooms(8, 3))), 0);
    ASSERT_EQ(mapSave(scratch.file("out.map").c_str(), &start, angle, sector), 0);
    EXPECT_EQ(mapVersion, 7) << "a small map is written as version 7";
    // One sector more than the 1024 that version 7 takes, with only 4100 walls, so the sector
    // count alone forces version 8.
    ASSERT_EQ(load(put("big.map", rooms(8, 1025))), 0);
    ASSERT_EQ(mapSave(scratch.file("out.map").c_str(), &start, angle, sector), 0);
    EXPECT_EQ(mapVersion, 8);
    ASSERT_EQ(load(put("many.map", rooms(8, 1, 4097))), 0);
    ASSERT_EQ(mapSave(scratch.file("out.map").c_str(), &start, angle, sector), 0);
    EXPECT_EQ(mapVersion, 8) << "4097 sprites";
}

TEST_F(MapFile, CountLimits)
{
    struct Case
    {
        const char *what;
        MapImage map;
        int result;
    } cases[] = {
        {"v7 with 1024 sectors", rooms(7, 1024), 0},
        {"v7 with 1025 sectors", rooms(7, 1025), MAP_ERROR_LIMITS},
        {"v7 with 4096 sprites", rooms(7, 1, 4096), 0},
        {"v7 with 4097 sprites", rooms(7, 1, 4097), MAP_ERROR_LIMITS},
        {"v8 with 4096 sectors, 16384 walls, 16384 sprites", rooms(8, 4096, 16384), 0},
        {"v9 with 4097 sectors", rooms(9, 4097), MAP_ERROR_LIMITS},
    };
    for (Case &c : cases)
    {
        ConsoleCapture cap;
        EXPECT_EQ(load(put("limits.map", c.map)), c.result) << c.what;
        if (c.result == 0)
        {
            // The counts are compared only after an accepted load, because a refused one leaves
            // the counts of the level before it.
            EXPECT_EQ(sectorCount, (int)c.map.sectors.size()) << c.what;
            EXPECT_EQ(spriteCount, (int)c.map.sprites.size()) << c.what;
        }
    }
    // 2 x 8193 walls in a version-7 file; a negative count is over every limit.
    MapImage walls = rooms(7, 2);
    // The two rooms have 8 walls and the loop adds 8185 copies, which makes 8193. The sectors' own
    // counts add up to the same number, 8189 + 4.
    walls.sectors[0].wallcount = 8193 - 4;
    for (int i = 0; i < 8193 - 8; i++)
        walls.walls.push_back(walls.walls[4]);
    EXPECT_EQ(load(put("walls.map", walls)), MAP_ERROR_LIMITS);
    datawriter::Bytes b = datawriter::mapFileBytes(rooms(8, 1));
    // The header and the sector count take 22 bytes, so these are the last two and hold the sector
    // count. With both at ff, a signed 16-bit count reads as -1.
    b[20] = 0xff;
    b[21] = 0xff;
    EXPECT_EQ(load(put("negative.map", b)), MAP_ERROR_LIMITS);
}

TEST_F(MapFile, UnreadableFilesAndVersions)
{
    EXPECT_EQ(load(scratch.file("missing.map")), MAP_ERROR_OPEN);
    EXPECT_EQ(mapVersion, 7);
    // Versions just below and above the supported 7, 8 and 9, and a negative one.
    for (int version : {5, 6, 10, -7})
    {
        MapImage m = rooms(7, 1);
        m.version = version;
        EXPECT_EQ(load(put("v.map", m)), MAP_ERROR_VERSION) << "version " << version;
    }
    // Three bytes cannot fill the four-byte version field, so the file fails as an unknown version
    // and not as a damaged map.
    EXPECT_EQ(load(put("short.map", datawriter::Bytes{7, 0, 0})), MAP_ERROR_VERSION);
}

TEST_F(MapFile, StartAngleIsMasked)
{
    MapImage m = rooms(7, 2);
    m.startAngle = 2049;
    m.startSector = 1; // the start lies in room 0: the search corrects it
    ASSERT_EQ(load(put("angle.map", m)), 0);
    // A full turn is 2048 units, so 2049 wraps to 1.
    EXPECT_EQ(angle, 1);
    EXPECT_EQ(sector, 0);
    EXPECT_EQ(start.x, 32);
}

TEST_F(MapFile, SpriteRepairs)
{
    MapImage m = rooms(7, 4);
    m.addSprite(0, 10, 10, 0, 1);       // 0: fine
    m.addSprite(0, 11, 11, 0, 1, 1024); // 1: free in the file
    m.addSprite(0, 12, 12, 0, 1);       // 2: both alignment bits
    // 0x31 is both alignment bits, 0x30, plus bit 0x01. The repair clears the pair and keeps the
    // rest, hence 0x01 below.
    m.sprites[2].cstat = 0x31;
    m.addSprite(99, 3 * 64 + 5, 7, 0, 1); // 3: bad sector, lies in room 3
    m.addSprite(-5, 9000, 9000, 0, 1);    // 4: bad sector, outside every room
    m.addSprite(0, 14, 14, 0, 30720);     // 5: bad tile
    m.addSprite(0, 15, 15, 0, 1, -1);     // 6: bad status
    m.addSprite(2, 150, 20, 0, 1, 5);     // 7: fine
    ConsoleCapture cap;
    // A repaired map still loads. The positive result is the number of removed sprites, so a
    // caller must not take every nonzero value for a failure.
    int result = load(put("repairs.map", m));
    EXPECT_EQ(result, 4) << "the sprites the file marked free after the repairs: 1, 4, 5 and 6";
    std::string e = osdErrorPrefix();
    EXPECT_EQ(cap.take(), e + "Map error: sprite #6 (15,15) with illegal statnum (-1) REMOVED.\n" + e +
                              "Map error: sprite #5 (14,14) with illegal picnum (30720) REMOVED.\n" + e +
                              "Map error: sprite #4 (9000,9000) with illegal sector (-5) REMOVED.\n" + e +
                              "Map error: sprite #3 (197,7) with illegal sector (99) changed to sector 3.\n" + e +
                              "Map error: sprite #1 (11,11) with illegal statnum (1024) REMOVED.\n")
        << "validated from the last sprite to the first, each with the console's error prefix";
    // Eight sprites less the four removed. The count is no bound for the indices: sprite 7 is
    // still in use.
    EXPECT_EQ(spriteCount, 4);
    EXPECT_EQ(spriteArray[2].cstat, 0x01);
    EXPECT_EQ(spriteArray[3].sectnum, 3);
    // Sprite 3 lies at x 197, inside room 3, which covers 192 to 256. Its new sector is also the
    // list it is linked into.
    EXPECT_EQ(spriteLists.sectorHead[3], 3);
    EXPECT_EQ(spriteArray[7].statnum, 5) << "sprites after a removed one keep their indices";
    EXPECT_EQ(spriteArray[7].sectnum, 2);
    EXPECT_EQ(spriteArray[1].statnum, SPRITE_FREE);
    EXPECT_EQ(spriteArray[1].x, 0) << "the removed record is cleared";
    // Freed in index order, so the free list starts with the highest of them.
    EXPECT_EQ(spriteInsert(0, 0), 6);
    EXPECT_EQ(spriteInsert(0, 0), 5);
    EXPECT_EQ(spriteInsert(0, 0), 4);
    EXPECT_EQ(spriteInsert(0, 0), 1);
    // With the four freed slots used up, the next one is 8, the first index after the file's eight
    // sprites.
    EXPECT_EQ(spriteInsert(0, 0), 8);
}

TEST_F(MapFile, TheMapsConsoleScriptRuns)
{
    // Static because the command is a lambda without captures and cannot reach a local. It is
    // cleared first in case the test runs more than once in a process.
    static std::vector<std::string> marks;
    marks.clear();
    osdAddCommand("maptest_mark", "records its argument",
                  [](const OsdArgs *a)
                  {
                      marks.push_back(a->count ? a->args[0] : "");
                      return 0;
                  });
    scratch.write("e1l1.cfg", "maptest_mark dotted\n");
    scratch.write("plain.cfg", "maptest_mark plain\n");
    put("e1l1.map", rooms(7, 1));
    put("plain", rooms(7, 1));
    // Flags 0 lets the extras run, unlike the default of load(), which switches them off.
    ASSERT_EQ(load("e1l1.map", 0), 0);
    ASSERT_EQ(load("plain", 0), 0);
    ASSERT_EQ(load("e1l1.map", MAP_LOAD_NO_EXTRAS), 0);
    EXPECT_EQ(marks, (std::vector<std::string>{"dotted", "plain"}))
        << "e1l1.map runs e1l1.cfg, a name without a dot gets .cfg, flag 8 runs nothing";
    ASSERT_EQ(load(put("alone.map", rooms(7, 1)), 0), 0) << "a map without a script loads";
}

TEST_F(MapFile, PerMapArtComesAndGoesWithTheMap)
{
    datawriter::ArtFile art;
    art.first = 3000;
    art.tiles.push_back(datawriter::patternTile(16, 8, 1));
    scratch.write("arty_00.art", datawriter::artFileBytes(art));
    put("arty.map", rooms(7, 1));
    put("plain.map", rooms(7, 1));
    // Starts the tile at 0 by 0, so a size seen after the load can only come from the art file.
    tileSizes[3000] = {0, 0};
    ASSERT_EQ(load("arty.map", 0), 0);
    EXPECT_EQ(tileSizes[3000].x, 16) << "arty.map brings arty_00.art";
    EXPECT_EQ(tileSizes[3000].y, 8);
    ASSERT_EQ(load("plain.map", 0), 0);
    EXPECT_EQ(tileSizes[3000].x, 0) << "the next map undoes it";
    // The same map again, now without extras: the art file still lies beside it, so the flag alone
    // keeps the tile empty.
    ASSERT_EQ(load("arty.map", MAP_LOAD_NO_EXTRAS), 0);
    EXPECT_EQ(tileSizes[3000].x, 0) << "flag 8 loads no tiles";
}

TEST_F(MapFile, LoadingClearsTheSpriteExtensionsAndMarks)
{
    // Dirty values in four separate pieces of state, so each check below shows that the load
    // itself cleared them.
    spriteExtArray[5].alpha = 0.5f;
    wallBlend[9] = 3;
    automapSectorSeen[0] = 0xff;
    rotatespriteUniqueId = 17;
    ASSERT_EQ(load(put("a.map", rooms(7, 2))), 0);
    EXPECT_EQ(spriteExtArray[5].alpha, 0.0f);
    EXPECT_EQ(wallBlend[9], 0);
    EXPECT_EQ(automapSectorSeen[0], 0);
    EXPECT_EQ(rotatespriteUniqueId, 0);
    spriteExtArray[5].alpha = 0.5f;
    clipMapLoading = 1;
    ASSERT_EQ(load(put("a.map", rooms(7, 2))), 0);
    // The flag is global; left at 1, it would make later loads keep the old sprite extensions.
    clipMapLoading = 0;
    EXPECT_EQ(spriteExtArray[5].alpha, 0.5f) << "a clip map keeps the level's extensions";
}

// A damaged map is refused with a message and the loaded level stays exactly as it was.
TEST_F(MapFile, DamagedMapsLeaveTheLevelAlone)
{
    MapImage good = datawriter::sampleMapVersion9();
    ASSERT_EQ(load(put("good.map", good)), 0);
    // Kept for the end of the test, where the level is saved again and must give these same bytes.
    std::string goodBytes = readBytes(scratch.file("good.map"));
    uint8_t md4[16];
    memcpy(md4, mapMd4, 16);
    int links = stackGetNextWall(good.sectors[good.sectors.size() - 2].firstwall, 0);

    datawriter::Bytes full = datawriter::mapFileBytes(rooms(8, 3, 2));
    // Offsets of the first wall and first sprite: 22 + 3 * 40 + 2 = 144 and 144 + 12 * 32 + 2 =
    // 530. The 2 in each is the count in front of the records, and the cut cases count on from
    // here.
    size_t wallStart = 22 + 3 * 40 + 2, spriteStart = wallStart + 12 * 32 + 2;
    struct Case
    {
        const char *what;
        // Empty for the cut cases, which shorten the bytes of a sound map. The others change one
        // sound image each and are written whole, so their cut is not used.
        std::function<void(MapImage &)> damage;
        size_t cut; // keep only this many bytes (0: all)
        const char *message;
    } cases[] = {
        {"header cut", nullptr, 21, "the header and sector count end early"},
        {"sectors cut", nullptr, 22 + 80, "the sectors end early"},
        {"walls cut", nullptr, wallStart + 32 * 5, "the walls end early"},
        {"sprites cut", nullptr, spriteStart + 44 + 10, "the sprites end early"},
        {"next point", [](MapImage &m) { m.walls[5].nextpoint = 12; }, 0, "wall 5 has next point 12 of 12"},
        {"negative next point", [](MapImage &m) { m.walls[0].nextpoint = -1; }, 0, "wall 0 has next point -1"},
        {"back wall", [](MapImage &m) { m.walls[1].backwall = 400; }, 0, "wall 1 has back wall 400 of 12"},
        {"back sector", [](MapImage &m) { m.walls[1].backsector = 3; }, 0, "wall 1 has back sector 3 of 3"},
        {"wall range", [](MapImage &m) { m.sectors[2].wallcount = 5; }, 0, "sector 2 has walls 8..12 of 12"},
        {"no walls", [](MapImage &m) { m.sectors[1].wallcount = 0; }, 0, "sector 1 has walls"},
        {"first wall", [](MapImage &m) { m.sectors[0].firstwall = -2; }, 0, "sector 0 has walls -2..1"},
        {"stacked link",
         [](MapImage &m)
         {
             m.version = 9;
             m.sectors[0].ceilingflags |= 0x400;
             m.walls[2].cstat |= 0x400;
             // Valid walls are 0 to 11, so 12 is the first number outside. Version 9 and both
             // 0x400 bits are needed for the tag to be read as a link at all.
             m.walls[2].lotag = 12;
         },
         0, "wall 2 has a stacked-sector link outside the walls"},
    };
    for (Case &c : cases)
    {
        datawriter::Bytes bytes;
        if (c.damage)
        {
            MapImage m = rooms(8, 3, 2);
            c.damage(m);
            bytes = datawriter::mapFileBytes(m);
        }
        else
            bytes.assign(full.begin(), full.begin() + (long)c.cut);
        ConsoleCapture cap;
        // load() passes the fixture's own start to the reader, so a copy is needed to see whether
        // the refused map wrote to it.
        WorldPosition keep = start;
        EXPECT_EQ(load(put("bad.map", bytes)), MAP_ERROR_DAMAGED) << c.what;
        std::string text = cap.take();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find("not loaded"), std::string::npos) << c.what;
        // From here on the checks compare with the good map: counts, version, digest, a stack link
        // and the start must survive every refused file.
        EXPECT_EQ(sectorCount, (int)good.sectors.size()) << c.what;
        EXPECT_EQ(wallCount, (int)good.walls.size()) << c.what;
        EXPECT_EQ(spriteCount, (int)good.sprites.size()) << c.what;
        EXPECT_EQ(mapVersion, 9) << c.what;
        EXPECT_EQ(memcmp(md4, mapMd4, 16), 0) << c.what;
        EXPECT_EQ(stackGetNextWall(good.sectors[good.sectors.size() - 2].firstwall, 0), links) << c.what;
        EXPECT_EQ(start.x, keep.x) << c.what;
    }
    // The level is still whole: it saves as it was loaded.
    ASSERT_EQ(mapSave(scratch.file("still.map").c_str(), &start, angle, sector), 0);
    EXPECT_TRUE(readBytes(scratch.file("still.map")) == goodBytes);
    // A count over its limit also leaves the level alone.
    EXPECT_EQ(load(put("over.map", rooms(7, 1025))), MAP_ERROR_LIMITS);
    EXPECT_EQ(sectorCount, (int)good.sectors.size());
}

TEST_F(MapFile, WriteErrorsAreReported)
{
    ASSERT_EQ(load(put("a.map", rooms(7, 2, 3))), 0);
    ConsoleCapture cap;
    EXPECT_EQ(mapSave(scratch.file("no/such/dir.map").c_str(), &start, angle, sector), MAP_ERROR_OPEN);
    // Only the beginning of the message is searched for, because the system's own error text
    // follows it.
    EXPECT_NE(cap.take().find("Couldn't open \"" + scratch.file("no/such/dir.map") + "\" for writing: "),
              std::string::npos);
    // On Linux this device opens normally and fails when data is written, so the error comes after
    // the open but has the same result code.
    EXPECT_EQ(mapSave("/dev/full", &start, angle, sector), MAP_ERROR_OPEN) << "a full disk fails the save";
    // The earlier take() emptied the capture, so the whole text can be compared.
    EXPECT_EQ(cap.take(), "Couldn't write \"/dev/full\": No space left on device\n");
}

TEST_F(MapFile, WriterRepairsIllegalSpriteNumbers)
{
    ASSERT_EQ(load(put("a.map", rooms(7, 2, 2))), 0);
    // Spoils the live record after the load, since the reader would already have repaired these
    // numbers in a file.
    spriteArray[1].statnum = 2000;
    spriteArray[1].sectnum = -3;
    ConsoleCapture cap;
    ASSERT_EQ(mapSave(scratch.file("out.map").c_str(), &start, angle, sector), 0);
    EXPECT_EQ(cap.take(), "Map error: sprite #1(32,32) with an illegal statnum(2000)\n"
                          "Map error: sprite #1(32,32) with an illegal sectnum(-3)\n");
    // The repair is made in the live sprite as well as in the file, unlike the stack links, which
    // are written into copies only.
    EXPECT_EQ(spriteArray[1].statnum, 0);
    EXPECT_EQ(spriteArray[1].sectnum, 0);
}

TEST_F(MapFile, LoadAndSaveHooks)
{
    // Static so that the hooks, lambdas without captures, can append to it. The text shows which
    // hooks ran, in what order and with what arguments.
    static std::string seen;
    seen.clear();
#if !THORNVEL_GL
    engineHooks.hookLoadMap = [](const char *name, uint8_t flags, WorldPosition *, int16_t *, int16_t *)
    {
        seen += std::string("load ") + name + " " + std::to_string(flags) + ";";
        return 42;
    };
    // No x.map is written, so the 42 can only be the hook's own result. The flags reach it
    // unchanged.
    EXPECT_EQ(load("x.map", 9), 42);
#endif
    engineHooks.hookSaveMap = [](const char *name, const WorldPosition *, int16_t angle, int16_t sector)
    {
        seen += std::string("save ") + name + " " + std::to_string(angle) + " " + std::to_string(sector) + ";";
        return -7;
    };
    // The hook replaces the writer, and its result is passed back as it is, even a negative one
    // that is no map error.
    EXPECT_EQ(mapSave("y.map", &start, 3, 4), -7);
#if THORNVEL_GL
    EXPECT_EQ(seen, "save y.map 3 4;");
    // With no load hook in this build, a missing file reaches the reader and gives its ordinary
    // open error.
    EXPECT_EQ(load(scratch.file("none.map")), MAP_ERROR_OPEN) << "thornvel-gl calls the reader directly";
#else
    EXPECT_EQ(seen, "load x.map 9;save y.map 3 4;");
#endif
    EXPECT_EQ(access("y.map", F_OK), -1) << "the hook wrote nothing";
}

} // namespace
