// ART tiles: headers of both program forms, lazy loading from loose files, group files and zips, per-map art,
// blank, copied and rotated tiles, animation records and size classes.
#include "cache.h"
#include "cache1d.h"
#include "capture.h"
#include "imagedata.h"
#include "imagetest.h"
#include "tiles.h"
#include "util.h"
#include "zip.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace datawriter;

namespace
{

constexpr int32_t SMALL_CACHE = 4 << 20;

// Forgets what earlier tests left in the tile store (loadpics runs once per process in the program).
void resetTiles()
{
    tileResetMapArt();
    // Walks the whole store, because the tests put tiles at scattered numbers such as 50, 100, 200
    // and 300.
    for (int32_t t = 0; t < TILE_COUNT; t++)
        tileRemove(t);
}

// Loads the ART files of the working directory into a fresh tile store.
void loadTiles(int32_t cacheSize = SMALL_CACHE)
{
    resetTiles();
    // Lives until the function returns and so swallows what loadpics prints. Tests that examine
    // the messages call loadpics themselves.
    ConsoleCapture quiet;
    loadpics("tiles%03i.art", cacheSize);
}

// The tile's texels, loaded first when it has none (loading re-reads the source, so only then).
Bytes pixelsOf(int32_t tile)
{
    // A tile that cannot be loaded gives an empty result, so a comparison fails in the test
    // instead of reading through a null pointer.
    if (!tilePixels[tile] && !tileEnsureLoaded(tile))
        return {};
    // One byte per texel, stored column by column: texel (x, y) is at x * height + y.
    return Bytes(tilePixels[tile], tilePixels[tile] + tileSizes[tile].x * tileSizes[tile].y);
}

// Gives tile first 64 x 64 = 4096 texels and tile first + 1 100 x 3 = 300 texels. Equal seeds give
// equal texels, which lets tests compare files that start at different numbers.
ArtFile twoTiles(int32_t first, int seed)
{
    ArtFile a;
    a.first = first;
    a.tiles.push_back(patternTile(64, 64, seed));
    a.tiles.push_back(patternTile(100, 3, seed + 1));
    a.tiles[1].anim = 0x0C1234C3;
    return a;
}

struct GroupReset
{
    // Cleaning up in a destructor also covers a failed ASSERT, which returns from the test early;
    // the group files would otherwise stay registered for later tests.
    ~GroupReset()
    {
        groupFilesShutdown();
        archiveFreeAll();
    }
};

TEST(Tiles, LoosePlainAndSignedFilesLoadTheSameTiles)
{
    ScratchDirectory dir;
    ArtFile plain = twoTiles(10, 3);
    // Uses the same seed as the plain file, so tiles 20 and 21 must match the texels of 10 and 11
    // and only the signature differs.
    ArtFile signedArt = twoTiles(20, 3);
    signedArt.signature = true;
    writeFile("tiles000.art", artFileBytes(plain));
    writeFile("tiles001.art", artFileBytes(signedArt));
    crc32MakeTables();
    // Resets by hand instead of calling loadTiles, which would discard the messages examined
    // below.
    resetTiles();
    ConsoleCapture console;
    loadpics("tiles%03i.art", SMALL_CACHE);
    std::string said = console.take();
    EXPECT_EQ(tileSizes[10].x, 64);
    EXPECT_EQ(tileSizes[11].y, 3);
    EXPECT_EQ(pixelsOf(10), plain.tiles[0].pixels);
    EXPECT_EQ(pixelsOf(11), plain.tiles[1].pixels);
    EXPECT_EQ(tileLocks[10], 199) << "a tile just loaded";
    // Holds the number from the file name, here 0 for tiles000.art.
    EXPECT_EQ(tileArtFile[11], 0);
#if THORNVEL_GL
    EXPECT_NE(said.find("loadpics: Invalid art file version in tiles001.art\n"), std::string::npos)
        << "thornvel-gl refuses the signature: " << said;
    EXPECT_EQ(tileSizes[20].x, 0);
#else
    EXPECT_EQ(said.find("loadpics:"), std::string::npos) << said;
    EXPECT_EQ(tileSizes[20].x, 64);
    EXPECT_EQ(pixelsOf(20), plain.tiles[0].pixels);
    EXPECT_EQ(pixelsOf(21), plain.tiles[1].pixels);
    // Tile 21 is 100 x 3, hence 300 bytes. A number outside the store or a tile without texels
    // gives 0 instead.
    EXPECT_EQ(tileComputeCrc(21), crc32OfBuffer(plain.tiles[1].pixels.data(), 300, 0));
    EXPECT_EQ(tileComputeCrc(30720), 0u);
    EXPECT_EQ(tileComputeCrc(5), 0u) << "an empty tile";
#endif
    // Reading tiles out of file order seeks; in order it reads on.
    EXPECT_EQ(pixelsOf(11), plain.tiles[1].pixels);
    tileReleaseArtCache();
}

TEST(Tiles, HeaderChecks)
{
    struct Case
    {
        const char *what;
        int32_t version, first, last;
        // The text that must appear in the output; an empty one marks a header that has to be
        // accepted.
        const char *message;
    } cases[] = {
        {"last 30704", 1, 0, 30704, "loadpics: Invalid localtilestart or localtileend in tiles000.art\n"},
        {"negative first", 1, -1, 3, "loadpics: Invalid localtilestart or localtileend in tiles000.art\n"},
        {"last before first", 1, 5, 4, "loadpics: localtileend < localtilestart in tiles000.art\n"},
        {"version 2", 2, 0, 1, "loadpics: Invalid art file version in tiles000.art\n"},
        {"last 30703", 1, 30703, 30703, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory, so the tiles000.art of the case before cannot be
        // picked up.
        ScratchDirectory dir;
        ArtFile a;
        a.version = c.version;
        a.first = c.first;
        a.last = c.last;
        // Writes at most two tiles however wide the claimed range is, and none when last is below
        // first. The numbers in the header are what the case tests.
        for (int32_t t = c.first; t <= c.last && a.tiles.size() < 2; t++)
            a.tiles.push_back(patternTile(4, 4, t));
        Bytes file = artFileBytes(a);
        file.resize(file.size() + 64, 0);
        writeFile("tiles000.art", file);
        ConsoleCapture console;
        loadpics("tiles%03i.art", SMALL_CACHE);
        std::string said = console.take();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // The search above succeeds for an empty message whatever was printed, so silence has to
        // be checked separately.
        if (!*c.message)
        {
            EXPECT_EQ(said.find("loadpics:"), std::string::npos) << said;
        }
    }
#if !THORNVEL_GL
    ScratchDirectory dir;
    // Eight bytes in front of an otherwise well-formed file make the loader refuse it, and tile 0
    // stays empty.
    Bytes bad = bytesOf("STRUXXXX");
    Bytes body = artFileBytes(twoTiles(0, 1));
    bad.insert(bad.end(), body.begin(), body.end());
    writeFile("tiles000.art", bad);
    ConsoleCapture console;
    loadpics("tiles%03i.art", SMALL_CACHE);
    EXPECT_NE(console.take().find("loadpics: Invalid art file, tiles000.art\n"), std::string::npos);
    EXPECT_EQ(tileSizes[0].x, 0);
#endif
    // The header is four little-endian 32-bit fields: version at 0, first tile at 8 and last tile
    // at 12 are used here. With first 7 and last 3 the range is reversed.
    uint8_t header[16] = {};
    writeLE32(header, 1);
    writeLE32(header + 8, 7);
    writeLE32(header + 12, 3);
    int32_t first, last, count;
    ConsoleCapture memoryCheck;
    EXPECT_EQ(tileCheckArtHeader(header, &first, &last, &count), 1);
    // When the header is checked from memory the message carries no file name.
    EXPECT_EQ(memoryCheck.take(), "loadpics: localtileend < localtilestart\n");
    tileReleaseArtCache();
}

TEST(Tiles, DamagedFilesGiveErrorsNotCrashes)
{
    ScratchDirectory dir;
    // Arrays cut short: the file is refused.
    Bytes cut = artFileBytes(twoTiles(0, 1));
    // Two tiles need 2 * (2 + 2 + 4) = 16 bytes of size and animation arrays after the 16-byte
    // header, and only 10 are left.
    cut.resize(16 + 10);
    writeFile("tiles000.art", cut);
    // Pixels cut short: the tile loads, the missing texels are zero.
    Bytes shortPixels = artFileBytes(twoTiles(2, 1));
    // The last tile, number 3, has 300 texels at the end of the file. It keeps the first 100, so
    // texel 299 must read as zero.
    shortPixels.resize(shortPixels.size() - 200);
    writeFile("tiles001.art", shortPixels);
    // Negative sizes: empty tiles.
    ArtFile negative = twoTiles(4, 1);
    negative.tiles[0].width = -5;
    writeFile("tiles002.art", artFileBytes(negative));
    ConsoleCapture console;
    loadpics("tiles%03i.art", SMALL_CACHE);
    EXPECT_NE(console.take().find("loadpics: Invalid art file, tiles000.art\n"), std::string::npos);
    Bytes p = pixelsOf(3);
    ASSERT_EQ(p.size(), 300u);
    EXPECT_EQ(p[299], 0);
    // A negative width turns into size 0, and loading such a tile reports 0 just as a number
    // outside the store does.
    EXPECT_EQ(tileSizes[4].x, 0);
    EXPECT_EQ(tileEnsureLoaded(4), 0);
    EXPECT_EQ(tileEnsureLoaded(30720), 0);
    EXPECT_EQ(tileEnsureLoaded(-1), 0);
    // A tile larger than the whole cache stays without pixels instead of ending the program.
    ArtFile huge;
    huge.first = 9;
    // 4096 x 2048 texels are 8 MiB, against the 1 MiB cache set below.
    huge.tiles.push_back(patternTile(4096, 2048, 1));
    writeFile("tiles003.art", artFileBytes(huge));
    loadTiles(1 << 20);
    EXPECT_EQ(tileEnsureLoaded(9), 0);
    uint8_t single[26] = {};
    writeLE32(single, 1);
    // One byte short of the smallest accepted size gives -1.
    EXPECT_EQ(tileCheckSingleArt(single, 25), -1);
    EXPECT_EQ(tileCheckSingleArt(single, 26), 0);
    // The last tile becomes 1 while the first at offset 8 is still 0, so the header announces two
    // tiles where one is allowed.
    writeLE32(single + 12, 1);
    EXPECT_EQ(tileCheckSingleArt(single, 26), -3);
    // The range is still wrong at this point, so getting -2 shows that the version is checked
    // before the range.
    writeLE32(single, 2);
    EXPECT_EQ(tileCheckSingleArt(single, 26), -2);
    tileReleaseArtCache();
}

TEST(Tiles, ArtInsideAGroupFileAndAZip)
{
    ScratchDirectory dir;
    // Declared after the directory and therefore destroyed before it, so the group files are
    // closed while their files still exist.
    GroupReset reset;
    ArtFile a = twoTiles(0, 5);
    ArtFile b = twoTiles(2, 9);
    // The entry name is in capitals while loadpics asks for tiles000.art, so the lookup must
    // ignore case.
    writeFile("art.grp", groupFileBytes({{"TILES000.ART", artFileBytes(a)}}));
    writeFile("tiles001.art", artFileBytes(b));
    // The zip is made by an external Python, and a failed run stops the test here rather than in a
    // confusing later check.
    ASSERT_EQ(system("/usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('art.zip', 'w', "
                     "zipfile.ZIP_DEFLATED); z.write('tiles001.art', 'tiles001.art'); z.close()\""),
              0);
    // With the loose copy gone, the zip is the only source left for tiles 2 and 3.
    remove("tiles001.art");
    ASSERT_GE(groupFileAdd("art.grp"), 0);
    ASSERT_EQ(groupFileAdd("art.zip"), 8);
    // The tiles are loaded after both archives are registered, because loadpics looks for its
    // files during this call.
    loadTiles();
    EXPECT_EQ(tileArtFile[0], 0) << "a group entry is read lazily";
    EXPECT_EQ(pixelsOf(0), a.tiles[0].pixels);
    EXPECT_EQ(pixelsOf(1), a.tiles[1].pixels);
    EXPECT_EQ(tileArtFile[2], TILE_ART_COMPRESSED) << "an archive entry is kept compressed";
    // The compressed copy is checked before pixelsOf asks for the texels, so it must come from
    // loadpics itself.
    EXPECT_NE(tileCompressed[3].data, nullptr);
    EXPECT_EQ(pixelsOf(2), b.tiles[0].pixels);
    EXPECT_EQ(pixelsOf(3), b.tiles[1].pixels);
    tileReleaseArtCache();
}

TEST(Tiles, PerMapArtComesAndGoes)
{
    ScratchDirectory dir;
    ArtFile startup = twoTiles(0, 5);
    writeFile("tiles000.art", artFileBytes(startup));
    ArtFile map;
    // This file covers tiles 1 and 2, and the second one covers tile 5. Tile 1 therefore replaces
    // a start-up tile, while 2 and 5 were empty before.
    map.first = 1;
    map.tiles.push_back(patternTile(8, 16, 77));
    map.tiles.push_back(patternTile(32, 8, 88));
    writeFile("e1l1_00.art", artFileBytes(map));
    ArtFile map2;
    map2.first = 5;
    map2.tiles.push_back(patternTile(4, 4, 99));
    writeFile("e1l1_01.art", artFileBytes(map2));
    loadTiles();
    // Brings the start-up texels of tile 1 into memory. The map load must then drop them, or
    // pixelsOf would return the old ones below.
    EXPECT_EQ(pixelsOf(1), startup.tiles[1].pixels);
    ConsoleCapture mapLoad;
    tileLoadMapArt("e1l1.map");
    EXPECT_EQ(mapLoad.take(), "");
    EXPECT_EQ(tileSizes[1].x, 8);
    // Per-map files are numbered from 200 upward: e1l1_00.art is 200 and e1l1_01.art is 201.
    EXPECT_EQ(tileArtFile[1], 200);
    EXPECT_EQ(tileArtFile[5], 201);
    // Width 8 is 2^3 in the low four bits and height 16 is 2^4 in the high four, which gives 0x43.
    EXPECT_EQ(tileSizeClass[1], 0x43);
    EXPECT_EQ(pixelsOf(1), map.tiles[0].pixels);
    EXPECT_EQ(pixelsOf(2), map.tiles[1].pixels);
    EXPECT_EQ(pixelsOf(5), map2.tiles[0].pixels);
    EXPECT_STREQ(tileArtFileName(201), "e1l1_01.art");
    // Names by number: three places in the start-up name, two in the per-map name; none past them.
    const struct
    {
        int32_t number;
        const char *name; // null: no name
    } names[] = {
        {0, "tiles000.art"},  {7, "tiles007.art"}, {199, "tiles199.art"}, {200, "e1l1_00.art"}, {219, "e1l1_19.art"},
        {299, "e1l1_99.art"}, {300, nullptr},      {999, nullptr},        {1000, nullptr},      {-1, nullptr},
    };
    for (const auto &n : names)
    {
        const char *got = tileArtFileName(n.number);
        if (n.name)
        {
            EXPECT_STREQ(got, n.name) << n.number;
        }
        else
        {
            EXPECT_EQ(got, nullptr) << n.number << " has no name";
        }
    }
    // A map without per-map art brings the start-up tiles back.
    tileLoadMapArt("e1l2.map");
    // Tile 1 is 100 x 3 again, while tiles 2 and 5, which only the per-map files supplied, are
    // empty again.
    EXPECT_EQ(tileSizes[1].x, 100);
    EXPECT_EQ(tileSizes[2].x, 0);
    EXPECT_EQ(tileSizes[5].x, 0);
    EXPECT_EQ(tileSizeClass[1], 0x16);
    EXPECT_EQ(pixelsOf(1), startup.tiles[1].pixels);
    EXPECT_EQ(pixelsOf(0), startup.tiles[0].pixels);

    // Per-map art over a dummy tile is refused and the start-up tiles stay.
    tileMakeDummy(2);
    ConsoleCapture console;
    tileLoadMapArt("e1l1.map");
    EXPECT_EQ(console.take(), "loadpics: per-map ART file \"e1l1_00.art\": tile 2 has dummytile or is locked\n");
    EXPECT_EQ(tileSizes[1].x, 100);
    EXPECT_EQ(pixelsOf(1), startup.tiles[1].pixels);
    tileReleaseArtCache();
}

TEST(Tiles, AnimationWordsAndFrameOffsets)
{
    // Read from the low end, 0x0C1234C3 holds 3 frames in six bits, the type in the next two, x
    // offset 0x34, y offset 0x12, speed 12 in four bits and extra 0 in the top four.
    tileUnpackAnim(7, 0x0C1234C3);
    EXPECT_EQ(tileAnims[7].frames, 3);
    EXPECT_EQ((uint8_t)tileAnims[7].xOffset, 0x34);
    EXPECT_EQ((uint8_t)tileAnims[7].yOffset, 0x12);
    EXPECT_EQ(tileAnims[7].speedType & 0xC0, TILE_ANIM_BACKWARD);
    EXPECT_EQ(tileAnims[7].speedType & 15, 12);
    EXPECT_EQ(tileAnims[7].extra, 0);
    tileUnpackAnim(7, 0xF0000000);
    EXPECT_EQ(tileAnims[7].extra, 15);

    struct Case
    {
        uint32_t word;
        // The offsets expected at clocks 0 to 5. With frames = 3 a forward run repeats after 4
        // steps and an oscillating one after 6. Speed 1 in bits 24 and up halves the pace, giving
        // 0, 0, 1, 1, 2, 2. Without a type, or with 0 frames, the offset stays 0.
        int32_t expected[6];
    } cases[] = {
        {3 | TILE_ANIM_FORWARD, {0, 1, 2, 3, 0, 1}},      {3 | TILE_ANIM_OSCILLATING, {0, 1, 2, 3, 2, 1}},
        {3 | TILE_ANIM_BACKWARD, {0, -1, -2, -3, 0, -1}}, {3, {0, 0, 0, 0, 0, 0}},
        {TILE_ANIM_FORWARD, {0, 0, 0, 0, 0, 0}},          {3 | TILE_ANIM_FORWARD | 1u << 24, {0, 0, 1, 1, 2, 2}},
    };
    for (const Case &c : cases)
    {
        tileUnpackAnim(7, c.word);
        for (int32_t clock = 0; clock < 6; clock++)
        {
            tileAnimClock = clock;
            EXPECT_EQ(tileAnimFrameOffset(7, 0x4000), c.expected[clock]) << "word " << c.word << " clock " << clock;
        }
    }
    // The clock is global, so it goes back to 0 for the tests that follow.
    tileAnimClock = 0;
}

TEST(Tiles, SizeClasses)
{
    struct Case
    {
        int16_t x, y;
        // Each half is the base-2 logarithm rounded down, width low and height high, and at least
        // 1. For 100 x 3 this gives 6 and 1, so 0x16; for 0 x 0 it gives 0x11.
        uint8_t expected;
    } cases[] = {{64, 64, 0x66}, {100, 3, 0x16}, {0, 0, 0x11}, {4, 5, 0x22}, {32767, 16384, 0xEE}, {3, 8, 0x31}};
    for (const Case &c : cases)
    {
        tileSetSize(9, c.x, c.y);
        EXPECT_EQ(tileSizeClass[9], c.expected) << c.x << " x " << c.y;
    }
    tileSetSize(9, 0, 0);
}

// Counts the locked cache blocks whose handle is this tile's pixel pointer. The handle is compared
// first, so the lock is read just for blocks of this tile. A block left behind by a reallocation
// shows up as a second one.
int32_t blocksOwnedBy(int32_t tile)
{
    int32_t n = 0;
    for (int32_t i = 0; i < engineCache.count; i++)
        if (engineCache.blocks[i].handle == (void **)&tilePixels[tile] && *engineCache.blocks[i].lock)
            n++;
    return n;
}

TEST(Tiles, BlankTwiceKeepsOneBlock)
{
    ScratchDirectory dir;
    loadTiles();
    ASSERT_NE(tileAllocateBlank(100, 64, 64), nullptr);
    EXPECT_EQ(tileLocks[100], 255);
    EXPECT_EQ(tileSizeClass[100], 0x66);
    // 128 x 32 has as many texels as 64 x 64, so the new block is the same size as the one it
    // replaces.
    ASSERT_NE(tileAllocateBlank(100, 128, 32), nullptr);
    EXPECT_EQ(blocksOwnedBy(100), 1) << "the first blank block must be given back, not stay locked";
    // A zero dimension or a tile number outside the store gives null.
    EXPECT_EQ(tileAllocateBlank(100, 0, 5), nullptr);
    EXPECT_EQ(tileAllocateBlank(30720, 5, 5), nullptr);
    tileReleaseArtCache();
}

TEST(Tiles, SquareRotationMirrorsEverySize)
{
    ScratchDirectory dir;
    loadTiles();
    // The sizes lie on both sides of 4 and include odd ones and powers of two.
    for (int32_t n : {3, 4, 5, 6, 7, 9, 16})
    {
        SCOPED_TRACE(n);
        uint8_t *p = tileAllocateBlank(200, n, n);
        ASSERT_NE(p, nullptr);
        // At the largest size, 16 x 16, the values 0..255 are all distinct, so any misplaced texel
        // is noticed.
        for (int32_t i = 0; i < n * n; i++)
            p[i] = (uint8_t)i;
        tileRotateSquare(200);
        for (int32_t x = 0; x < n; x++)
            for (int32_t y = 0; y < n; y++)
            {
                // Above size 3 rows and columns change places: for n = 4, p[1] starts as 1 and
                // ends as 4. Size 3 keeps its texels.
                uint8_t expected = n <= 3 ? (uint8_t)(x * n + y) : (uint8_t)(y * n + x);
                ASSERT_EQ(p[x * n + y], expected) << "texel " << x << ", " << y;
            }
    }
    uint8_t *p = tileAllocateBlank(201, 8, 4);
    for (int32_t i = 0; i < 32; i++)
        p[i] = (uint8_t)i;
    tileRotateSquare(201);
    for (int32_t i = 0; i < 32; i++)
        ASSERT_EQ(p[i], i) << "a tile that is not square is left alone";
    tileReleaseArtCache();
}

TEST(Tiles, CopyRegionWrapsAndKeepsTransparentTexels)
{
    ScratchDirectory dir;
    loadTiles();
    uint8_t *src = tileAllocateBlank(300, 3, 2);
    const uint8_t texels[6] = {1, 2, 3, 4, 255, 6}; // columns (1,2) (3,4) (255,6)
    memcpy(src, texels, 6);
    uint8_t *dst = tileAllocateBlank(301, 8, 3);
    // The background value 9 does not occur in the source, so a texel still holding it was not
    // written.
    memset(dst, 9, 24);
    // Copies a 7 x 2 region starting at source column 1, row 0 to column 0, row 1 of the
    // destination. The source is only 3 columns wide, so the region wraps around it.
    tileCopyRegion(300, 1, 0, 7, 2, 301, 0, 1);
    // Destination columns 0..6 take source columns 1, 2, 0, 1, 2, 0, 1; rows 1..2 take source rows 0..1.
    const int srcColumn[7] = {1, 2, 0, 1, 2, 0, 1};
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 3; y++)
        {
            uint8_t expected = 9;
            if (x < 7 && y >= 1)
            {
                // Value 255 is transparent. Destination column 1 takes source column 2, so its row
                // 1 keeps the 9 and its row 2 receives 6.
                uint8_t c = texels[srcColumn[x] * 2 + (y - 1)];
                expected = c == 255 ? 9 : c;
            }
            EXPECT_EQ(dst[x * 3 + y], expected) << "texel " << x << ", " << y;
        }
    tileCopyRegion(300, 0, 0, 100, 100, 302, 0, 0); // empty destination: nothing happens
    tileReleaseArtCache();
}

TEST(Tiles, LoadingASecondTileKeepsTheFirst)
{
    ScratchDirectory dir;
    ArtFile a;
    for (int seed : {1, 2, 3})
        a.tiles.push_back(patternTile(64, 64, seed)); // one page each
    writeFile("tiles000.art", artFileBytes(a));
    int32_t page = memoryPageSize();
    if (page != 4096)
        GTEST_SKIP() << "the cache layout of this test assumes 4 KiB pages";

    // Room for two tiles: tile 0 (block 0) and the source tile 1 (block 1, the cheaper candidate on a tie).
    loadTiles(2 * 4096);
    // Tiles 0 and 1 fill the cache completely, so loading tile 2 has to push one of them out.
    ASSERT_EQ(tileEnsureLoaded(0), 1);
    ASSERT_EQ(tileEnsureLoaded(1), 1);
    // Tile 2 has art of its own and is loaded as the destination first. The source must not be the
    // tile that makes room, or the copy would read from a freed block.
    tileCopyRegion(1, 0, 0, 64, 64, 2, 0, 0);
    EXPECT_EQ(pixelsOf(2), a.tiles[1].pixels) << "the destination received the whole source";
    EXPECT_NE(tilePixels[1], nullptr) << "the source stayed loaded while the destination loaded";
    EXPECT_EQ(tilePixels[0], nullptr) << "the other tile made room";

    // A rotated copy: its own fresh block must survive the loading of its source.
    loadTiles(2 * 4096);
    // Tile 2 also has art in the file, but with a rotation source set it must be built from tile
    // 1.
    tileRotations[2].source = 1;
    tileSetSize(2, 64, 64);
    ASSERT_EQ(tileEnsureLoaded(0), 1);
    // Needs two blocks at once, one for the result and one for tile 1, so tile 0 has to go.
    ASSERT_EQ(tileEnsureLoaded(2), 1);
    Bytes rotated = pixelsOf(2);
    ASSERT_EQ(rotated.size(), 4096u);
    const Bytes &s = a.tiles[1].pixels;
    // Source texel (x, y) lands in column y, row 63 - x, a quarter turn.
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 64; y++)
            ASSERT_EQ(rotated[y * 64 + (63 - x)], s[x * 64 + y]);
    // The rotation table is global, and -1 removes the entry so that later tests load tile 2
    // normally.
    tileRotations[2].source = -1;
    tileReleaseArtCache();
}

TEST(Tiles, RotatedCopyAndCompressedCopies)
{
    ScratchDirectory dir;
    ArtFile a;
    a.tiles.push_back(patternTile(5, 3, 11));
    writeFile("tiles000.art", artFileBytes(a));
    loadTiles();
    tileRotations[1].source = 0;
    // The copy takes its size from the source with the sides swapped, so 5 x 3 becomes 3 x 5.
    tileRotatedCopy(1);
    EXPECT_EQ(tileSizes[1].x, 3);
    EXPECT_EQ(tileSizes[1].y, 5);
    Bytes r = pixelsOf(1);
    const Bytes &s = a.tiles[0].pixels;
    // Columns of the result are 5 texels long: source texel (0, 0) ends up at index 4, the bottom
    // of the first column.
    for (int x = 0; x < 5; x++)
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(r[y * 5 + (4 - x)], s[x * 3 + y]);
    tileRotations[1].source = -1;

    Bytes texels(40 * 10, 3);
    // One differing texel in an otherwise uniform tile makes a shifted or truncated result
    // visible.
    texels[7] = 8;
    // The size is set first, because it tells how many texels to read back: 40 x 10 matches the
    // 400 bytes stored.
    tileSetSize(50, 40, 10);
    tileStoreCompressed(50, 400, texels.data());
    EXPECT_EQ(tileArtFile[50], TILE_ART_COMPRESSED);
    EXPECT_EQ(pixelsOf(50), texels);
    tileMakeDummy(50);
    // Turning the tile into a dummy drops the compressed copy, so the old texels cannot come back
    // from it.
    EXPECT_EQ(tileCompressed[50].data, nullptr);
    tileRemove(50);
    EXPECT_EQ(tileSizes[50].x, 0);
    EXPECT_EQ(tileLocks[50], 1);
    tileReleaseArtCache();
}

} // namespace
