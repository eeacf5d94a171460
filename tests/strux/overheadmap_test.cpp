// The textured overhead map of maps built in code: golden frames, what is skipped, the sprite order, bounds.
#include "render2dfixture.h"
#include "golden.h"
#include "drawrooms.h"
#include "mapfile.h"
#include "engine.h"
#include "stacksector.h"
#include "worldbuilder.h"

#if THORNVEL_GL
#include "drawloops.h"
#include "hooks.h"
#endif

#include <string>
#include <vector>

using namespace render2dfixture;

extern void (*nullPlatformLockHook)(void);

namespace
{

void markSeen(int s)
{
    automapSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7));
}

int floorSprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t cstat = 0x20)
{
    int i = spriteInsert(sector, 0);
    Sprite &s = spriteArray[i];
    s.x = x;
    s.y = y;
    s.z = z;
    s.cstat = cstat;
    s.picnum = tile;
    s.xsize = s.ysize = 64;
    s.sectnum = (int16_t)sector;
    return i;
}

// Floor sprites are drawn 6 shades darker than their sector's floor.
uint8_t spriteShade(uint8_t c)
{
    return shadeTables[0][6 * 256 + c];
}

struct OverheadMap : Screen
{
    int room = -1, aligned = -1, far = -1;

    void SetUp() override
    {
        Screen::SetUp();
        memset(automapSectorSeen, 0, sizeof automapSectorSeen);
        spriteListsInit();
        WorldBuilder b;
        // A room with a pillar hole and a collinear point, an aligned neighbour, and a room far off to the east.
        room = b.sector({{-2048, -2048}, {0, -2048}, {2048, -2048}, {2048, 2048}, {-2048, 2048}});
        b.loop(room, {{-512, -512}, {-512, 512}, {512, 512}, {512, -512}});
        aligned = b.sector({{2048, -2048}, {4096, -1024}, {4096, 1024}, {2048, 2048}});
        far = b.sector(WorldBuilder::box(100000, -1024, 102048, 1024));
        b.link();
        sectorArray[room].floorpicnum = TILE_FLOOR;
        sectorArray[aligned].floorpicnum = TILE_STEP;
        sectorArray[aligned].floorflags = 0x40;
        sectorArray[aligned].floorshade = 4;
        sectorArray[far].floorpicnum = TILE_BRICK;
        stackRebuildGroups(1);
        for (int s = 0; s < sectorCount; s++)
            markSeen(s);
    }

    void draw(int32_t zoom = 256, int16_t angle = 0, int32_t x = 0, int32_t y = 0)
    {
        clear();
        renderOverheadMapTextured(x, y, zoom, angle);
    }
};

// The checksums of the 8-bit frames (CRC-32), one list for both forms; PNGs of the same frames are in
// tests/strux/golden/.
const golden::Entry goldens[] = {
#include "golden/overheadmap_golden.inc"
};

TEST_F(OverheadMap, GoldenFrames)
{
    // Tiles whose sizes are powers of two: at a polygon edge the span loops can step one texel past a narrower tile.
    floorSprite(room, -1200, 1200, 0, TILE_MARKS);
    floorSprite(room, 1200, -1200, -256, TILE_HOLE, 0x20 | 0x2);
    // Power-of-two heights: the span loops read 2^ybits rows per column.
    floorSprite(aligned, 3000, 0, 0, TILE_STEP, 0x20 | 0x4);
    golden::Run run(goldens, "overheadmap_golden", "overheadmap", golden::Lists::Shared);
    struct View
    {
        const char *name;
        int32_t zoom;
        int16_t angle;
    } views[] = {{"overhead-plain", 256, 0}, {"overhead-turned", 400, 300}, {"overhead-close", 1024, 1536}};
    const golden::Size sizes[] = {{320, 200}, {640, 480}};
    for (const golden::Size &size : sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, 0);
            draw(v.zoom, v.angle, 500, 200);
            EXPECT_GT(world.width * world.height - world.count(0), world.width * world.height / 200)
                << v.name << ": the floors are drawn";
            run.frame(world, v.name, size);
        }
    run.finish();
}

TEST_F(OverheadMap, SeenBitsFrameStateAndProjectionAfterwards)
{
    renderFrameClean = 1;
    renderSetProjection(70000, 80000);
    r_usenewaspect = 1;
    draw();
    EXPECT_EQ(renderFrameClean, 0);
    EXPECT_TRUE(renderSectorSeen[0] & (1 << room));
    EXPECT_TRUE(renderSectorSeen[0] & (1 << aligned));
    EXPECT_FALSE(renderSectorSeen[0] & (1 << far)) << "off the window: not recorded";
    EXPECT_EQ(viewWindow.projectionRange, 70000) << "restored with r_usenewaspect";
    EXPECT_EQ(viewWindow.yxAspect, 80000);
    r_usenewaspect = 0;
    draw();
    EXPECT_EQ(viewWindow.projectionRange, 65536) << "the old rules' fixed aspect";
    EXPECT_EQ(viewWindow.yxAspect, (int32_t)((int64_t)200 * 320 * 65536 / (320 * 200)));
}

TEST_F(OverheadMap, SkippedFloorsAndTheirSprites)
{
    // The room's centre is at the frame's centre; a floor sprite of TILE_SOLID sits at (-1200, 1200).
    floorSprite(room, -1200, 1200, 0, TILE_SOLID);
    auto spriteVisible = [&] { return world.count(spriteShade(SOLID)) > 0; };
    draw();
    ASSERT_TRUE(spriteVisible());
    EXPECT_EQ(at(160, 100), 0) << "the pillar hole is empty";
    EXPECT_NE(at(136, 100), 0) << "the floor around it is drawn";

    sectorArray[room].floorflags = 1; // parallaxed
    draw();
    EXPECT_TRUE(spriteVisible()) << "a parallaxed floor still gathers its sprites";
    EXPECT_EQ(at(136, 100), 0) << "but is not drawn itself";
    sectorArray[room].floorflags = 0;

    stackSetSectorGroup(room, 1, 0);
    draw();
    EXPECT_FALSE(spriteVisible()) << "a stacked floor skips the sector with its sprites";
    sectorArray[room].floorflags = 0x80;
    draw();
    EXPECT_TRUE(spriteVisible()) << "unless 0x80 or 0x100 is set";
    stackSetSectorGroup(room, 1, -1);
    sectorArray[room].floorflags = 0;

    automapSectorSeen[0] &= (uint8_t) ~(1 << room);
    draw();
    EXPECT_FALSE(spriteVisible()) << "an unseen sector draws nothing";
}

TEST_F(OverheadMap, FloorSpriteKinds)
{
    struct Case
    {
        uint16_t cstat;
        bool drawn;
    } cases[] = {{0x20, true},         {0x20 | 0x40, true}, {0x20 | 0x08, true},
                 {0x20 | 0x48, false}, {0x10, false},       {0x20 | 0x8000, (bool)THORNVEL_GL}};
    for (const Case &c : cases)
    {
        spriteListsInit();
        floorSprite(room, -1200, 1200, 0, TILE_SOLID, c.cstat);
        draw();
        EXPECT_EQ(world.count(spriteShade(SOLID)) > 0, c.drawn) << "cstat " << std::hex << c.cstat;
    }
}

TEST_F(OverheadMap, EqualDepthsKeepTheirOrderAndTheFirstGatheredIsOnTop)
{
    int a = floorSprite(room, -1200, 1200, 0, TILE_SOLID);
    floorSprite(room, -1200, 1200, 0, TILE_HOLE);
    // The sector's list is walked from its head: the sprite found first is drawn last, on top.
    bool solidFirst = spriteLists.sectorHead[room] == a;
    draw();
    EXPECT_GT(world.count(spriteShade(SOLID)), 0);
    if (solidFirst)
    {
        EXPECT_EQ(world.count(spriteShade(colour(2, 25))), 0) << "the solid sprite covers the other";
    }
    else
    {
        EXPECT_GT(world.count(spriteShade(colour(2, 25))), 0) << "the holed sprite lies on top";
    }

    spriteListsInit();
    floorSprite(room, -1200, 1200, 0, TILE_SOLID);
    floorSprite(room, -1200, 1200, -100, TILE_HOLE); // higher: drawn after the lower one
    draw();
    EXPECT_GT(world.count(spriteShade(colour(2, 25))), 0);
}

TEST_F(OverheadMap, GatherListStopsAtItsCapacity)
{
    for (int i = 0; i < RENDER_SPRITE_LIST_SIZE + 40; i++)
        floorSprite(room, -1200 + (i % 50) * 8, 1200, i, TILE_SOLID);
    draw();
    EXPECT_GT(world.count(spriteShade(SOLID)), 0) << "the sprites that fit are drawn";
}

// A platform layer hands out the frame only while it is locked: the map takes the lock before it looks.
uint8_t *lockedFrame = nullptr;
TEST_F(OverheadMap, TheFrameIsTakenAtTheLock)
{
    clear();
    lockedFrame = world.frame;
    nullPlatformLockHook = [] { frameTarget.pixels = lockedFrame; };
    frameTarget.pixels = nullptr;
    renderOverheadMapTextured(0, 0, 256, 0);
    nullPlatformLockHook = nullptr;
    frameTarget.pixels = world.frame;
    EXPECT_GT(world.width * world.height - world.count(0), world.width * world.height / 200) << "the floors are drawn";
}

#if THORNVEL_GL
// The GL modes hand out no 8-bit frame at the lock: the map fills its polygons through the renderer all the same,
// each floor and floor sprite with its own tile; the 8-bit modes without a frame draw nothing.
std::vector<int16_t> filledTiles;
TEST_F(OverheadMap, GlModesFillEveryFloorAndFloorSpriteWithoutAFrame)
{
    floorSprite(room, -1200, 1200, 0, TILE_MARKS);
    glRenderer.glpoly_fillTexturedPolygon = [](int32_t) { filledTiles.push_back(surfaceDraw.tile); };
    const struct
    {
        int32_t mode, marker;
        std::vector<int16_t> tiles;
    } cases[] = {{3, 200, {TILE_FLOOR, TILE_STEP, TILE_MARKS}}, {0, 200, {}}, {3, 0, {}}};
    for (const auto &c : cases)
    {
        filledTiles.clear();
        renderMode = c.mode;
        videoModeMarker = c.marker;
        frameTarget.pixels = nullptr;
        renderOverheadMapTextured(0, 0, 256, 0);
        EXPECT_EQ(filledTiles, c.tiles) << "mode " << c.mode << ", marker " << c.marker;
    }
    renderMode = 0;
    videoModeMarker = 200;
    frameTarget.pixels = world.frame;
    glRenderer.glpoly_fillTexturedPolygon = nullptr;
}
#endif

TEST_F(OverheadMap, ZoomZeroDrawsNothing)
{
    draw(0);
    EXPECT_EQ(world.count(0), 320 * 200);
}

} // namespace
