// Clip maps: loading shape files written by the test, their errors and warnings, and collision with placed shapes.
#include "collision_fixture.h"

#include "capture.h"
#include "imagetest.h"
#include "mapfile.h"
#include "util.h"

#include <cstdio>
#include <string>

namespace
{

// Saves small worlds as shape files, loads them, and checks that sprites of the shaped tiles
// collide as those shapes. A test builds a shape with a marker sprite in it, save writes and lists
// the file, and clipMapLoad ties the shape to the marker's picnum. Only then is the level built,
// because loading leaves the world empty. Moves, vertical bounds and rays through that level
// report the sprite, as 0xC000 plus its index or in the hit record, and not the shape's own
// sectors or walls. Other tests check the status codes, console texts and counts of loads that
// fail or warn.
struct ClipMap : CollisionTest
{
    // Each test writes its clip-map files into a directory of its own, its working directory meanwhile.
    ScratchDirectory scratch;
    std::vector<std::string> files;
    void TearDown() override
    {
        // The list is global, so names left in it would be loaded again by the next test. The
        // files go while the scratch directory still exists, as members are destroyed after
        // TearDown.
        nameListFree(&clipMapList);
        for (const std::string &f : files)
            remove(f.c_str());
        CollisionTest::TearDown();
    }

    // Writes the world built so far as a clip-map file and lists it.
    std::string save(const char *name)
    {
        // The group-file system finds files relative to the working directory (the scratch directory).
        std::string path = std::string("collision_") + name + ".map";
        WorldPosition start = {0, 0, 0};
        EXPECT_EQ(mapSave(path.c_str(), &start, 0, 0), 0);
        files.push_back(path);
        clipMapListAdd(path.c_str());
        return path;
    }

    // The default angle of 512 points along the y axis, which keeps the loader from warning about
    // X-flipping. An angle of 0 brings that warning.
    static int marker(int sector, int32_t x, int32_t y, int16_t picnum, int16_t ang = 512, uint16_t cstat = 0)
    {
        int i = addSprite(sector, x, y, 0, cstat, picnum, 0, ang);
        return i;
    }

    // A big outer sector around one inner sector given by its box: a block standing 2048 above the floor.
    void blockShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t picnum, const char *name)
    {
        // Starts from an empty builder and empty sprite lists, so nothing of an earlier world ends
        // up in the saved file.
        b = WorldBuilder();
        spriteListsInitDefault();
        int outer = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -8192, 0);
        b.loop(outer, hole(x1, y1, x2, y2));
        int inner = b.sector(WorldBuilder::box(x1, y1, x2, y2), -8192, -2048);
        // No slab above: the block's ceiling is open.
        sectorArray[inner].ceilingflags |= 1;
        b.link();
        // The marker's position is the origin of the shape. With the marker in the middle, the
        // block is centred on whatever sprite carries it.
        marker(inner, (x1 + x2) / 2, (y1 + y2) / 2, picnum);
        save(name);
    }

    // The level: one room and a blocking sprite of the shaped tile in its middle.
    int level(int16_t picnum, uint16_t cstat = 1)
    {
        b = WorldBuilder();
        spriteListsInitDefault();
        int room = b.sector(WorldBuilder::box(0, 0, 8192, 8192), -16384, 0);
        // The angle equals the marker's default, so the shape appears in the level unturned.
        return addSprite(room, 4096, 4096, 0, cstat, picnum, 0, 512);
    }
};

TEST_F(ClipMap, NothingListedReturnsMinusOneSilently)
{
    ConsoleCapture console;
    EXPECT_EQ(clipMapLoad(), -1);
    EXPECT_EQ(console.take(), "");
}

TEST_F(ClipMap, ShapedSpriteBlocksMovementCarriesMoversAndStopsRays)
{
    defineTile(100);
    blockShape(-256, -256, 256, 256, 100, "block");
    ConsoleCapture console;
    ASSERT_EQ(clipMapLoad(), 0);
    // The whole text is compared, so a stray warning would fail the test too.
    EXPECT_EQ(console.take(), "Loading clip map: " + files[0] + "\nLoaded clip map.\n");
    EXPECT_EQ(clipShapeCount, 1);
    EXPECT_EQ(clipMapTileShape[100], 0);
    EXPECT_EQ(sectorCount, 0) << "the level is empty again";

    int sprite = level(100);
    // A z of -1024 is between the block's top at -2048 and the floor at 0, so the mover runs into
    // its side.
    WorldPosition p = {2048, 4096, -1024};
    int16_t s = 0;
    EXPECT_EQ(clipSlideMove(&p, &s, 4000 << 14, 0, 128, 256, 256, CLIP_WALLS_SPRITES), 0xC000 + sprite);
    // The block's west face is at 4096 - 256 = 3840, and walldist 128 puts the limit at 3712. The
    // mover may stop at most 7 units short of that.
    EXPECT_LT(p.x, 4096 - 256 - 128);
    EXPECT_GT(p.x, 4096 - 256 - 128 - 8);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(sectorArray, sectorStore) << "the level's records are current again";

    // Above the block its top is the floor.
    int32_t cz, ch, fz, fh;
    WorldPosition top = {4096, 4096, -4096};
    clipVerticalBounds(&top, 0, &cz, &ch, &fz, &fh, 128, CLIP_WALLS_SPRITES);
    EXPECT_EQ(fz, -2048);
    EXPECT_EQ(fh, 0xC000 + sprite);
    EXPECT_EQ(cz, -16384);

    // A mover high enough passes over it.
    p = {2048, 4096, -4096};
    s = 0;
    // Even with the 256 kept free below, the mover reaches down to -3840 only, well above the top
    // at -2048. It therefore gets the full 4000 units, from 2048 to 6048.
    EXPECT_EQ(clipSlideMove(&p, &s, 4000 << 14, 0, 128, 256, 256, CLIP_WALLS_SPRITES), 0);
    EXPECT_EQ(p.x, 6048);

    HitInfo hit;
    WorldPosition eye = {2048, 4096, -1024};
    clipTraceRay(&eye, 0, 16384, 0, 0, &hit, CLIP_WALLS_SPRITES);
    EXPECT_EQ(hit.sprite, sprite);
    EXPECT_EQ(hit.sector, 0);
    EXPECT_EQ(hit.x, 4096 - 256);
    eye.z = -4096;
    clipTraceRay(&eye, 0, 16384, 0, 0, &hit, CLIP_WALLS_SPRITES);
    EXPECT_EQ(hit.wall, 1) << "over the block the ray reaches the far wall";
}

TEST_F(ClipMap, XFlippedSpriteMeetsTheMirroredShape)
{
    defineTile(100);
    // The block lies east of its marker.
    b = WorldBuilder();
    spriteListsInitDefault();
    int outer = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -8192, 0);
    b.loop(outer, hole(256, -256, 768, 256));
    int inner = b.sector(WorldBuilder::box(256, -256, 768, 256), -8192, -2048);
    b.link();
    // The marker is given the inner sector although its position is outside that box. The sector
    // says which block is meant, the position where it is measured from, so the block starts 256
    // east of its sprite.
    marker(inner, 0, 0, 100);
    save("east");
    ASSERT_EQ(clipMapLoad(), 0);

    struct Case
    {
        uint16_t cstat;
        int32_t hitx;
    } cases[] = {{1, 4096 + 256}, {1 | 4, 4096 - 768}};
    // Unflipped, the block spans 4352 to 4864 and the eastward ray meets 4352. Bit 4 mirrors it to
    // 3328 to 3840, so the ray meets its far edge first, at 4096 - 768.
    for (const Case &c : cases)
    {
        int sprite = level(100, c.cstat);
        HitInfo hit;
        WorldPosition eye = {1024, 4096, -1024};
        clipTraceRay(&eye, 0, 16384, 0, 0, &hit, CLIP_WALLS_SPRITES);
        EXPECT_EQ(hit.sprite, sprite) << "cstat " << c.cstat;
        EXPECT_EQ(hit.x, c.hitx) << "cstat " << c.cstat;
    }
}

TEST_F(ClipMap, SectorOfAnotherMarkerStopsLoadingWithStatus4)
{
    b = WorldBuilder();
    spriteListsInitDefault();
    int outer = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -8192, 0);
    // The hole's outline has the points where the two inner sectors meet.
    b.loop(outer, {{-512, -256}, {-512, 256}, {0, 256}, {512, 256}, {512, -256}, {0, -256}});
    int west = b.sector(WorldBuilder::box(-512, -256, 0, 256), -8192, -2048);
    int east = b.sector(WorldBuilder::box(0, -256, 512, 256), -8192, -1024);
    b.link();
    marker(west, -256, 0, 100);
    marker(east, 256, 0, 101);
    std::string path = save("touching");
    ConsoleCapture console;
    // The inner sectors share the wall at x 0, so collecting for the first marker takes sector 2
    // along with sector 1. The second marker then finds its own sector already claimed.
    EXPECT_EQ(clipMapLoad(), 4);
    std::string text = console.take();
    EXPECT_NE(text.find("clip map \"" + path +
                        "\": error: encountered sector 2 belonging to index 0 while collecting sectors for sprite 1 "
                        "(index 1).\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(clipShapeCount, 0) << "the clip map is freed";
    EXPECT_EQ(clipMapTileShape[100], -1);
}

TEST_F(ClipMap, ChainingIntoAClaimedSectorIsStatus2)
{
    b = WorldBuilder();
    spriteListsInitDefault();
    int outer = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -8192, 0);
    b.loop(outer, hole(-256, -256, 256, 256));
    int inner = b.sector(WorldBuilder::box(-256, -256, 256, 256), -8192, -2048);
    b.link();
    marker(inner, -100, 0, 100);
    // The same picnum asks for chaining, but the first marker has already claimed this sector.
    marker(inner, 100, 0, 100);
    std::string path = save("chain");
    ConsoleCapture console;
    EXPECT_EQ(clipMapLoad(), 2);
    EXPECT_NE(console.take().find("clip map \"" + path +
                                  "\": error: tried to chain picnum 100 (sprite 1) in sector 1 which already belongs "
                                  "to picnum 100.\n"),
              std::string::npos);
}

TEST_F(ClipMap, MarkerNeitherNorthNorSouthIsAWarning)
{
    b = WorldBuilder();
    spriteListsInitDefault();
    int outer = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -8192, 0);
    b.loop(outer, hole(-256, -256, 256, 256));
    int inner = b.sector(WorldBuilder::box(-256, -256, 256, 256), -8192, -2048);
    b.link();
    marker(inner, 0, 0, 100, 0);
    std::string path = save("east-facing");
    ConsoleCapture console;
    EXPECT_EQ(clipMapLoad(), 0);
    EXPECT_NE(console.take().find("clip map \"" + path +
                                  "\": warning: sprite 0 pointing neither northward nor southward. X-flipping will be "
                                  "wrong.\n"),
              std::string::npos);
    EXPECT_EQ(clipShapeCount, 1);
}

TEST_F(ClipMap, The257thMarkerIsIgnoredWithAWarning)
{
    b = WorldBuilder();
    spriteListsInitDefault();
    int outer = b.sector(WorldBuilder::box(-8192, -8192, 8192, 8192), -8192, 0);
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int i = 0; i < 257; i++)
    {
        // Twenty cells to a row, 600 apart and 256 wide, leave gaps of 344. The blocks never
        // touch, so none is collected into another's shape. The last cell, 256, is at 1600, -800,
        // still inside the outer box.
        int32_t x = -8000 + (i % 20) * 600, y = -8000 + (i / 20) * 600;
        b.loop(outer, hole(x, y, x + 256, y + 256));
        cells.push_back({x, y});
    }
    std::vector<int> inner;
    for (auto &c : cells)
        inner.push_back(b.sector(WorldBuilder::box(c.first, c.second, c.first + 256, c.second + 256), -8192, -2048));
    b.link();
    // Each marker has a picnum of its own, so each asks for a new shape. Number 255 takes the last
    // index, and tile 456 stays without one.
    for (int i = 0; i < 257; i++)
        marker(inner[i], cells[i].first + 128, cells[i].second + 128, (int16_t)(200 + i));
    save("many");
    ConsoleCapture console;
    EXPECT_EQ(clipMapLoad(), 0);
    EXPECT_NE(console.take().find("warning: reached max clip map number 256, not processing any more\n"),
              std::string::npos);
    EXPECT_EQ(clipShapeCount, 256);
    EXPECT_EQ(clipMapTileShape[200 + 255], 255);
    EXPECT_EQ(clipMapTileShape[200 + 256], -1);
}

#if THORNVEL_GL
// The counters are at namespace scope because the hook lambdas capture nothing and could not reach
// locals.
int sectorBumps = 0, wallBumps = 0;
TEST_F(ClipMap, PlacementCountsTheChangedRecords)
{
    defineTile(100);
    blockShape(-256, -256, 256, 256, 100, "counted");
    ASSERT_EQ(clipMapLoad(), 0);
    level(100);
    sectorBumps = wallBumps = 0;
    clipMapChangeHooks.sectorChanged = [](int32_t) { sectorBumps++; };
    clipMapChangeHooks.wallChanged = [](int32_t) { wallBumps++; };
    WorldPosition p = {2048, 4096, -1024};
    int16_t s = 0;
    clipSlideMove(&p, &s, 4000 << 14, 0, 128, 256, 256, CLIP_WALLS_SPRITES);
    // Unhooked before the checks, so that later tests do not go on counting.
    clipMapChangeHooks = {};
    EXPECT_EQ(sectorBumps, 2) << "the block and its outer sector";
    EXPECT_EQ(wallBumps, 12) << "four walls of the block, four of the outline and four of the hole";
}
#endif

TEST_F(ClipMap, DamagedFileIsSkipped)
{
    std::string path = "collision_damaged.map";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint8_t bytes[] = {7, 0, 0, 0, 1, 2, 3};
    fwrite(bytes, 1, sizeof(bytes), f);
    fclose(f);
    // This file does not come from save, so it has to be recorded for removal and listed here.
    files.push_back(path);
    clipMapListAdd(path.c_str());
    EXPECT_EQ(clipMapLoad(), -1) << "nothing loaded";
    EXPECT_EQ(clipShapeCount, 0);
}

} // namespace
