// Screen tiles: validation, the persistent ring, coordinate scaling, the two drawing paths, alpha and golden frames.
#include "render2dfixture.h"
#include "golden.h"
#include "hooks.h"
#include "mapfile.h"

#include <string>

using namespace render2dfixture;

namespace
{

constexpr int32_t kScreen = 8 | 16 | 64; // whole screen, top-left origin, opaque

struct ScreenTiles : Screen
{
    // Draws a tile now; orientation 8 | 16 puts its top-left corner at (x, y) without aspect correction.
    void tileAt(int16_t tile, int32_t x, int32_t y, int32_t orientation = kScreen, uint8_t alpha = 0, int16_t angle = 0,
                int32_t zoom = 65536)
    {
        rotatesprite(x << 16, y << 16, zoom, angle, tile, 0, 0, orientation, alpha, 0, 0, 0, world.width - 1,
                     world.height - 1);
    }
};

TEST_F(ScreenTiles, RejectedRequestsDrawAndStoreNothing)
{
    videoPageCount = 2;
    struct Case
    {
        const char *name;
        int32_t tile, zoom, cx1, cy1, cx2, cy2;
    } cases[] = {
        {"tile 30720", 30720, 65536, 0, 0, 319, 199},    {"tile -1", -1, 65536, 0, 0, 319, 199},
        {"zoom 16", TILE_SOLID, 16, 0, 0, 319, 199},     {"cx1 > cx2", TILE_SOLID, 65536, 10, 0, 9, 199},
        {"cy1 > cy2", TILE_SOLID, 65536, 0, 10, 319, 9},
    };
    for (const Case &c : cases)
    {
        clear();
        rotatesprite(0, 0, c.zoom, 0, (int16_t)c.tile, 0, 0, kScreen | 0x80, 0, 0, c.cx1, c.cy1, c.cx2, c.cy2);
        EXPECT_EQ(world.count(0), 320 * 200) << c.name << ": nothing drawn";
        EXPECT_EQ(persistentTail, 0) << c.name << ": nothing stored";
    }
}

// Zooms near the top of the range put the tile's corners far outside the screen; the clip still works exactly.
TEST_F(ScreenTiles, HugeZoomsCoverTheClipRectangle)
{
    struct Case
    {
        int32_t x, y, zoom;
        int16_t angle;
    } cases[] = {
        {160 << 16, 100 << 16, INT32_MAX, 0},
        {160 << 16, 100 << 16, INT32_MAX, 300},
        {160 << 16, 100 << 16, 0x16161616, 1024},
        {-(100 << 16), 300 << 16, INT32_MAX, 700},
    };
    for (const Case &c : cases)
    {
        clear();
        rotatesprite(c.x, c.y, c.zoom, c.angle, TILE_SOLID, 0, 0, 8 | 64, 0, 0, 10, 20, 300, 180);
        EXPECT_EQ(world.count(0), 320 * 200 - 291 * 161)
            << "zoom " << c.zoom << " angle " << c.angle << ": the clip rectangle, and only it, is covered";
    }
}

TEST_F(ScreenTiles, TopLeftOriginCopiesTheTileExactly)
{
    tileAt(TILE_ARROW, 10, 20);
    for (int32_t y = 0; y < 40; y++)
        for (int32_t x = 0; x < 40; x++)
        {
            int32_t u = x - 10, v = y - 20;
            uint8_t expected = (u >= 0 && u < 24 && v >= 0 && v < 32) ? world.tiles[8][(size_t)u * 32 + v] : 0;
            ASSERT_EQ(at(x, y), expected) << "pixel " << x << "," << y;
        }
}

TEST_F(ScreenTiles, FlipWithTopLeftOriginTurnsTheTileOverItsHeight)
{
    // The origin moves to the bottom-left corner: the tile lies above y.
    tileAt(TILE_ARROW, 10, 40, kScreen | 4);
    for (int32_t v = 0; v < 32; v++)
        for (int32_t u = 0; u < 24; u++)
            ASSERT_EQ(at(10 + u, 8 + v), world.tiles[8][(size_t)u * 32 + (31 - v)]) << "texel " << u << "," << v;
}

TEST_F(ScreenTiles, MaskedDrawingKeepsTransparentTexels)
{
    clear(7);
    tileAt(TILE_HOLE, 0, 0, 8 | 16);
    EXPECT_EQ(at(8, 8), 7) << "colour 255 is transparent without bit 64";
    EXPECT_EQ(at(0, 0), colour(2, 25));
    tileAt(TILE_HOLE, 0, 0, kScreen);
    EXPECT_EQ(at(8, 8), 255) << "bit 64 draws colour 255 like any other";
}

TEST_F(ScreenTiles, ClipRectangleRightEdgeColumnIsDrawn)
{
    rotatesprite(0, 0, 65536, 0, TILE_SOLID, 0, 0, kScreen, 0, 0, 0, 0, 9, 199);
    EXPECT_EQ(at(9, 5), SOLID) << "column cx2 is inside the clip";
    EXPECT_EQ(at(10, 5), 0) << "column cx2 + 1 is outside";
}

TEST_F(ScreenTiles, PathChoice)
{
    struct Case
    {
        const char *name;
        int16_t tile, angle;
        int32_t orientation;
        uint8_t alpha;
        int32_t path;
    } cases[] = {
        {"angle 0", TILE_SOLID, 0, kScreen, 0, 1},
        {"angle 1024", TILE_SOLID, 1024, kScreen, 0, 1},
        {"angle 2048 + 1024 wraps", TILE_SOLID, 3072, kScreen, 0, 1},
        {"angle 512", TILE_SOLID, 512, kScreen, 0, 2},
        {"angle 100", TILE_SOLID, 100, kScreen, 0, 2},
        {"taller than 256", TILE_TALL, 0, kScreen, 0, 2},
        {"translucent bit", TILE_SOLID, 0, kScreen | 1, 0, 2},
        {"alpha 84 opaque", TILE_SOLID, 0, kScreen, 84, 1},
        {"alpha 85 translucent", TILE_SOLID, 0, kScreen, 85, 2},
    };
    for (const Case &c : cases)
    {
        rotatesprite(100 << 16, 100 << 16, 65536, c.angle, c.tile, 0, 0, c.orientation & ~16, c.alpha, 0, 0, 0, 319,
                     199);
        EXPECT_EQ(rotatespriteLastPath, c.path) << c.name;
    }
}

TEST_F(ScreenTiles, AlphaBandsWithoutAlphaTables)
{
    const uint8_t background = colour(5, 10);
    const uint8_t *blend = blendTables[0];
    struct Case
    {
        uint8_t alpha;
        int expected; // -1: nothing drawn
    } cases[] = {
        {0, SOLID},
        {1, SOLID},
        {84, SOLID},
        {85, blend[background * 256 + SOLID]},
        {168, blend[background * 256 + SOLID]},
        {169, blend[SOLID * 256 + background]},
        {254, blend[SOLID * 256 + background]},
        {255, -1},
    };
    for (const Case &c : cases)
    {
        clear(background);
        tileAt(TILE_SOLID, 50, 50, kScreen, c.alpha);
        EXPECT_EQ(at(55, 55), c.expected < 0 ? background : c.expected) << "alpha " << (int)c.alpha;
    }
    ASSERT_NE(blend[background * 256 + SOLID], blend[SOLID * 256 + background]) << "the cases tell the order apart";
}

TEST_F(ScreenTiles, ShadeAndPaletteWithoutShadeTablesUsePaletteZero)
{
    rotatesprite(0, 0, 65536, 0, TILE_SOLID, 5, 9, kScreen, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(at(3, 3), shadeTables[0][5 * 256 + SOLID]);
    rotatesprite(0, 0, 65536, 0, TILE_SOLID, 100, 0, kScreen, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(at(3, 3), shadeTables[0][(SHADES - 1) * 256 + SOLID]) << "the shade is limited to the last table";
}

TEST_F(ScreenTiles, StaleSurfaceOrientationDoesNotSwapInTheRotatedCopy)
{
    renderTileSetRotation(TILE_SOLID, TILE_HOLE, -1);
    surfaceDraw.orientation = 0x1000; // what a wall set-up may leave behind
    tileAt(TILE_SOLID, 0, 0);
    EXPECT_EQ(at(8, 8), SOLID) << "the HUD tile is drawn as itself";
    renderTileSetRotation(TILE_SOLID, -1, -1);
}

TEST_F(ScreenTiles, NoWidescreenSettingReplacesAlignmentByStretch)
{
    world.setFrame(640, 400, 0);
    int32_t x[3];
    const int32_t orientations[3] = {2 | 8 | 0x200, 2 | 8 | 0x400, 2 | 8 | 0x200};
    for (int i = 0; i < 3; i++)
    {
        r_rotatespritenowidescreen = i == 2;
        clear();
        rotatesprite(0, 100 << 16, 65536, 0, TILE_SOLID, 0, 0, orientations[i] | 16 | 64, 0, 0, 0, 0, 639, 399);
        x[i] = -1;
        for (int32_t c = 0; c < 640 && x[i] < 0; c++)
            for (int32_t r = 0; r < 400; r++)
                if (at(c, r) == SOLID)
                {
                    x[i] = c;
                    break;
                }
    }
    r_rotatespritenowidescreen = 0;
    EXPECT_NE(x[0], x[1]) << "alignment and stretch place differently";
    EXPECT_EQ(x[2], x[1]) << "with the setting, the aligned tile is placed as stretched";
}

// ---- the ring ----

TEST_F(ScreenTiles, PersistentTilesByPageCountAndFrameState)
{
    tileAt(TILE_SOLID, 0, 0, kScreen | 0x80);
    EXPECT_EQ(at(1, 1), SOLID) << "8-bit mode: drawn once";
    EXPECT_EQ(persistentTail, 0) << "8-bit mode: nothing stored";

    videoPageCount = 2;
    clear();
    renderFrameClean = 0;
    tileAt(TILE_SOLID, 0, 0, kScreen | 0x80);
    EXPECT_EQ(at(1, 1), 0) << "during a 3D frame the tile is only queued";
    ASSERT_EQ(persistentTail, 1);
    EXPECT_EQ(persistentTiles[0].pagesLeft, 2);

    renderFrameClean = 1;
    tileAt(TILE_SOLID, 20, 0, kScreen | 0x80);
    EXPECT_EQ(at(21, 1), SOLID) << "on a 2D screen it is drawn at once";
    ASSERT_EQ(persistentTail, 2);
    EXPECT_EQ(persistentTiles[1].pagesLeft, 130);
}

TEST_F(ScreenTiles, RingKeepsOnlyTheLowOrientationByteAndTheId)
{
    videoPageCount = 2;
    rotatespriteUniqueId = 77;
    rotatesprite(1, 2, 65536, 3, TILE_SOLID, 4, 5, 0x2 | 0x80 | 0x200 | 0x400, 6, 7, 8, 9, 10, 11);
    ASSERT_EQ(persistentTail, 1);
    const PersistentTile &e = persistentTiles[0];
    EXPECT_EQ(e.orientation, 0x82);
    EXPECT_EQ(e.id, 77);
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.angle, 3);
    EXPECT_EQ(e.shade, 4);
    EXPECT_EQ(e.pal, 5);
    EXPECT_EQ(e.alpha, 6);
    EXPECT_EQ(e.blend, 7);
    EXPECT_EQ(e.cy2, 11);
    rotatespriteUniqueId = 0;
}

TEST_F(ScreenTiles, FullScreenCoveringTileEmptiesTheRingFirst)
{
    videoPageCount = 2;
    for (int i = 0; i < 5; i++)
        tileAt(TILE_SOLID, i * 20, 0, kScreen | 0x80);
    rotatesprite(160 << 16, 100 << 16, 65536, 0, TILE_SOLID, 0, 0, 0x40 | 0x80, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(persistentHead, 0);
    EXPECT_EQ(persistentTail, 1) << "exactly the new entry";
    // Bit 1 keeps the others.
    tileAt(TILE_SOLID, 0, 0, kScreen | 0x80);
    rotatesprite(160 << 16, 100 << 16, 65536, 0, TILE_SOLID, 0, 0, 0x40 | 0x80 | 1, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(persistentTail, 3);
}

TEST_F(ScreenTiles, CoveringTileDropsCoveredEntries)
{
    videoPageCount = 2;
    // Same place, smaller tile: dropped. Unrotated inside the new tile's rectangle: dropped. Elsewhere: kept.
    rotatesprite(50 << 16, 50 << 16, 65536, 0, TILE_HOLE, 0, 0, 16 | 0x80, 0, 0, 0, 0, 319, 199);
    rotatesprite(52 << 16, 52 << 16, 65536, 0, TILE_HOLE, 0, 0, 16 | 0x80, 0, 0, 10, 10, 300, 190);
    rotatesprite(150 << 16, 50 << 16, 65536, 0, TILE_HOLE, 0, 0, 16 | 0x80, 0, 0, 0, 0, 319, 199);
    rotatesprite(50 << 16, 50 << 16, 65536, 0, TILE_ARROW, 0, 0, 16 | 0x80 | 0x40, 0, 0, 0, 0, 319, 199);
    ASSERT_EQ(persistentTail, 4);
    EXPECT_EQ(persistentTiles[0].pagesLeft, 0) << "same place, covered";
    EXPECT_EQ(persistentTiles[1].pagesLeft, 0) << "inside the new tile's rectangle";
    EXPECT_NE(persistentTiles[2].pagesLeft, 0) << "elsewhere";
    EXPECT_NE(persistentTiles[3].pagesLeft, 0);
    EXPECT_EQ(renderPersistentTileCount(), 2);
}

TEST_F(ScreenTiles, CoveringTileThatIsNotQueuedStillDropsWhatItCovers)
{
    videoPageCount = 2;
    rotatesprite(50 << 16, 50 << 16, 65536, 0, TILE_HOLE, 0, 0, 16 | 0x80, 0, 0, 0, 0, 319, 199);
    rotatesprite(50 << 16, 50 << 16, 65536, 0, TILE_ARROW, 0, 0, 16 | 0x40, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(persistentTail, 1) << "the covering tile is not queued";
    EXPECT_EQ(persistentTiles[0].pagesLeft, 0) << "but the entry under it is dropped";
}

TEST_F(ScreenTiles, FullRingKeepsItsEntriesAndQueuesNoMore)
{
    videoPageCount = 2;
    renderFrameClean = 0;
    // Without 0x40, so that no entry covers another.
    for (int i = 0; i < 600; i++)
        rotatesprite(i << 16, 0, 65536, 0, TILE_SOLID, 0, 0, 8 | 16 | 0x80, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(renderPersistentTileCount(), 511) << "the ring does not wrap onto its head";
    EXPECT_EQ(persistentTiles[0].x, 0) << "the oldest entry is still there";
    EXPECT_EQ(persistentTiles[510].x, 510 << 16);
    // A dead entry at the head makes room again.
    persistentTiles[0].pagesLeft = 0;
    rotatesprite(7 << 16, 0, 65536, 0, TILE_SOLID, 0, 0, 8 | 16 | 0x80, 0, 0, 0, 0, 319, 199);
    EXPECT_EQ(renderPersistentTileCount(), 511);
    EXPECT_EQ(persistentTiles[511].x, 7 << 16);
}

// ---- coordinates ----

TEST_F(ScreenTiles, ScaleCoordinatesAspectPair)
{
    struct Case
    {
        int32_t width, height, orientation;
        bool fixedPair;
    } cases[] = {
        {320, 200, 0, true},    {1920, 1080, 0, true}, {320, 200, 0x400, false},
        {1024, 1280, 0, false}, {640, 480, 2, true},   {640, 480, 2 | 0x400, false},
    };
    for (const Case &c : cases)
    {
        world.setFrame(c.width, c.height, 0);
        int32_t x = 160 << 16, y = 100 << 16, zoom = 65536, a, b;
        rotatespriteScaleCoords(&x, &y, &zoom, c.orientation, c.width - 1, c.height - 1, &a, &b);
        if (c.fixedPair)
        {
            EXPECT_EQ(a, 78643) << c.width << "x" << c.height << " orientation " << c.orientation;
            EXPECT_EQ(b, 54613);
        }
        else
        {
            EXPECT_EQ(a, viewWindow.yxAspect) << c.width << "x" << c.height << " orientation " << c.orientation;
            EXPECT_EQ(b, viewWindow.xyAspect);
        }
        if (!(c.orientation & 2))
        {
            EXPECT_TRUE(x == 160 << 16 && y == 100 << 16 && zoom == 65536) << "without bit 2 nothing moves";
        }
    }
}

TEST_F(ScreenTiles, ScaleCoordinatesWholeScreenAndAlignment)
{
    world.setFrame(1920, 1080, 0);
    const int32_t W = 1920, H = 1080, w2 = H * 4 / 3;
    int32_t a, b;
    int32_t x = 160 << 16, y = 100 << 16, zoom = 65536;
    rotatespriteScaleCoords(&x, &y, &zoom, 2 | 8, W - 1, H - 1, &a, &b);
    int32_t s = w2 * 78643 / 320;
    EXPECT_EQ(x, (w2 << 15) + 32768 + ((W - w2) << 15)) << "centred in the 4:3 part";
    EXPECT_EQ(y, (H << 15) + 32768);
    EXPECT_EQ(zoom, (int32_t)(((int64_t)65536 * s) >> 16));

    int32_t xr = 160 << 16, yr = 100 << 16, zr = 65536;
    rotatespriteScaleCoords(&xr, &yr, &zr, 2 | 8 | 0x200, W - 1, H - 1, &a, &b);
#if THORNVEL_GL
    EXPECT_EQ(xr, (w2 << 15) + 32768 + ((W - w2) << 16)) << "moved by the whole border";
#else
    const int64_t shift = ((int64_t)120 << 16) * 1920 / 1080 - (160 << 16);
    ASSERT_EQ(shift, 3495253);
    EXPECT_EQ(xr, (int32_t)((w2 << 15) + 32768 + shift * w2 / 320 + ((W - w2) << 15))) << "moved right first";
#endif

    int32_t xf = 160 << 16, yf = 100 << 16, zf = 65536;
    rotatespriteScaleCoords(&xf, &yf, &zf, 2 | 8 | 0x300, W - 1, H - 1, &a, &b);
    int32_t h2 = W * 3 / 4;
    EXPECT_EQ(xf, (W << 15) + 32768) << "both bits fit the width";
    EXPECT_EQ(yf, (h2 << 15) + 32768 + ((H - h2) << 15));

    int32_t xh = 160 << 16, yh = 100 << 16, zh = 65536;
    rotatespriteScaleCoords(&xh, &yh, &zh, 2 | 8 | 0x40000000, W - 1, H - 1, &a, &b);
    EXPECT_EQ(xh, x + (W << 15)) << "half the screen to the right";
}

TEST_F(ScreenTiles, ScaleCoordinatesInsideTheClipRectangle)
{
    world.setFrame(640, 480, 0);
    int32_t x = 170 << 16, y = 110 << 16, zoom = 65536, a, b;
    rotatespriteScaleCoords(&x, &y, &zoom, 2, 100 + 299, 50 + 249, &a, &b);
    // 640 x 480 is exactly 4:3: W' = W.
    EXPECT_EQ(x, ((399 + 2) << 15) + (int32_t)((int64_t)(10 << 16) * viewWindow.width / 320));
    EXPECT_EQ(y, ((299 + 2) << 15) + (int32_t)(((int64_t)(10 << 16) * viewWindow.widthScale) >> 16));
    EXPECT_EQ(zoom, (int32_t)(((int64_t)65536 * viewWindow.widthScale) >> 16));
}

// ---- golden frames ----

// thornvel-gl places aligned tiles differently, so it has its own list.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/screentiles_golden_gl.inc"
#else
#include "golden/screentiles_golden.inc"
#endif
};

TEST_F(ScreenTiles, GoldenFramesOfRotatedScaledFlippedAndTranslucentTiles)
{
    golden::Run run(goldens, "screentiles_golden", "screentiles");
    const int16_t angles[3] = {0, 512, 1024};
    for (const golden::Size &gs : golden::sizes)
        for (int16_t angle : angles)
        {
            const int32_t size[2] = {gs.width, gs.height};
            world.setFrame(size[0], size[1], colour(7, 6));
            // On the virtual screen: full-size, doubled, flipped, translucent, reversed, masked, aligned.
            rotatesprite(60 << 16, 60 << 16, 65536, angle, TILE_ARROW, 0, 0, 2, 0, 0, 0, 0, size[0] - 1, size[1] - 1);
            rotatesprite(130 << 16, 60 << 16, 131072, angle, TILE_MARKS, 4, 0, 2 | 64, 0, 0, 0, 0, size[0] - 1,
                         size[1] - 1);
            rotatesprite(220 << 16, 60 << 16, 98304, angle, TILE_ARROW, 0, 0, 2 | 4, 0, 0, 0, 0, size[0] - 1,
                         size[1] - 1);
            rotatesprite(60 << 16, 150 << 16, 90000, angle, TILE_BRICK, 0, 0, 2 | 1, 0, 0, 0, 0, size[0] - 1,
                         size[1] - 1);
            rotatesprite(80 << 16, 160 << 16, 90000, angle, TILE_MARKS, 0, 0, 2 | 1 | 32, 0, 0, 0, 0, size[0] - 1,
                         size[1] - 1);
            rotatesprite(170 << 16, 150 << 16, 65536, angle, TILE_HOLE, 0, 0, 2, 0, 0, 0, 0, size[0] - 1, size[1] - 1);
            rotatesprite(300 << 16, 170 << 16, 65536, angle, TILE_PANEL, 0, 0, 2 | 8 | 0x200, 0, 0, 0, 0, size[0] - 1,
                         size[1] - 1);
            rotatesprite(20 << 16, 180 << 16, 65536, angle, TILE_TALL, 0, 0, 2 | 8 | 0x100, 0, 0, 0, 0, size[0] - 1,
                         size[1] - 1);
            run.frame(world, ("screentiles-" + std::to_string(angle)).c_str(), gs);
        }
    run.finish();
}

#if THORNVEL_GL
int32_t glTiles = 0, glTileId = 0, glTileOrientation = 0, glTexts = 0;

TEST_F(ScreenTiles, OpenGLModeHandsScreenTilesAndTextOver)
{
    glRenderer.glpoly_drawRotatedTile = [](int32_t, int32_t, int32_t, int16_t, int16_t, int8_t, uint8_t,
                                           int32_t orientation, uint8_t, uint8_t, int32_t, int32_t, int32_t, int32_t,
                                           int32_t id)
    {
        glTiles++;
        glTileId = id;
        glTileOrientation = orientation;
    };
    glRenderer.glpoly_drawFontText = [](int32_t, int32_t, int16_t, int16_t, const char *, uint8_t) -> int32_t
    {
        glTexts++;
        return 0;
    };
    renderMode = 3;
    rotatespriteUniqueId = 12;
    r_rotatespritenowidescreen = 1;
    tileAt(TILE_SOLID, 0, 0, kScreen | 0x200);
    renderPrintText(0, 0, 31, -1, "A", 0);
    renderMode = 0;
    r_rotatespritenowidescreen = 0;
    rotatespriteUniqueId = 0;
    glRenderer.glpoly_drawRotatedTile = nullptr;
    glRenderer.glpoly_drawFontText = nullptr;
    EXPECT_EQ(glTiles, 1);
    EXPECT_EQ(glTileId, 12) << "the screen-tile id goes with the tile";
    EXPECT_EQ(glTileOrientation, kScreen | 0x400) << "the no-widescreen setting applies first";
    EXPECT_EQ(glTexts, 1);
    EXPECT_EQ(world.count(0), 320 * 200) << "no software pixels";
}

TEST_F(ScreenTiles, OpenGLModeDrawsDeclinedTextInSoftware)
{
    // Outside the game's mode the GL drawer declines the text; it must then reach the frame.
    glTexts = 0;
    glRenderer.glpoly_drawFontText = [](int32_t, int32_t, int16_t, int16_t, const char *, uint8_t) -> int32_t
    {
        glTexts++;
        return -1;
    };
    renderMode = 3;
    renderPrintText(0, 0, 31, -1, "A", 0);
    renderMode = 0;
    glRenderer.glpoly_drawFontText = nullptr;
    EXPECT_EQ(glTexts, 1);
    EXPECT_GT(world.count(31), 0) << "the glyph drawn in software";
}
#endif

} // namespace
