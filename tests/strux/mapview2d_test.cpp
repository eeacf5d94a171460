// The two-dimensional map view: its primitives (patterned lines, blending, clipping, circles, markers, the clear),
// the side-view maths and depth order, sprite colours, and whole views of a map built in code.
#include "render2dfixture.h"
#include "golden.h"
#include "defs.h"
#include "hooks.h"
#include "mapview2d.h"
#include "palette.h"
#include "spriteshape.h"
#include "tables.h"
#include "worldbuilder.h"

#include <algorithm>
#include <string>

using namespace render2dfixture;

namespace
{

// Draws into a small 8-bit frame and reads single pixels, colour counts or checksums back to judge
// the map view. The base fixture resets the line pattern and the area height, which is enough for
// the primitives. A second fixture adds a two-sector map, three sprites and known reference
// colours, and its helper draws a whole view around the map origin. The renderer takes its
// settings from globals, so tests set them before drawing and the fixtures put shared ones back.
// The last test compares whole frames with stored checksums.
struct MapView2d : Screen
{
    void SetUp() override
    {
        Screen::SetUp();
        render2dLinePattern = 0xFFFFFFFFu;
        render2dAreaHeight = 0;
    }
    void TearDown() override
    {
        render2dLinePattern = 0xFFFFFFFFu;
        render2dAreaHeight = 0;
    }
    // Counts the pixels that differ from the background, so something drawn in the background
    // colour itself goes unnoticed. Tests therefore draw in a colour such as 9 on a frame of 0.
    int32_t written(uint8_t background = 0) const { return world.width * world.height - world.count(background); }
};

TEST_F(MapView2d, Lines)
{
    // Both ends of a line are drawn: x 10 to 29 gives 20 pixels, and the steep line has one pixel
    // in each of its 40 rows. The pattern 0x0F0F0F0F has 16 of its 32 bits set, hence 16 pixels
    // over x 0 to 31. The result is 0 only for the lines that miss the frame.
    struct Case
    {
        const char *name;
        int32_t x1, y1, x2, y2;
        uint32_t pattern;
        int32_t result, pixels;
    } cases[] = {
        {"equal ends draw one pixel", 10, 10, 10, 10, 0xFFFFFFFFu, 1, 1},
        {"horizontal", 10, 10, 29, 10, 0xFFFFFFFFu, 1, 20},
        {"steep", 10, 10, 14, 49, 0xFFFFFFFFu, 1, 40},
        {"four on, four off", 0, 5, 31, 5, 0x0F0F0F0Fu, 1, 16},
        {"clipped to the frame", -100, 20, 400, 20, 0xFFFFFFFFu, 1, 320},
        {"wholly left of the frame", -10, 0, -1, 50, 0xFFFFFFFFu, 0, 0},
        {"wholly below", 0, 200, 50, 250, 0xFFFFFFFFu, 0, 0},
    };
    for (const Case &c : cases)
    {
        clear();
        render2dLinePattern = c.pattern;
        EXPECT_EQ(render2dLine(c.x1, c.y1, c.x2, c.y2, 9), c.result) << c.name;
        EXPECT_EQ(written(), c.pixels) << c.name;
    }
    clear();
    // Bits are used from the lowest upwards: bits 0 to 3 light x 0 to 3, bits 4 to 7 leave a gap,
    // and bit 8 lights x 8.
    render2dLinePattern = 0x0F0F0F0Fu;
    render2dLine(0, 5, 31, 5, 9);
    EXPECT_EQ(at(0, 5), 9) << "the pattern starts with bit 0 at each line";
    EXPECT_EQ(at(4, 5), 0);
    EXPECT_EQ(at(8, 5), 9);
}

TEST_F(MapView2d, NegativeColourBlendsAndColourZeroDraws)
{
    clear(colour(4, 20));
    render2dLine(0, 0, 9, 0, -(int32_t)colour(1, 10));
    // The colour already in the frame selects the row of 256 entries and the line's colour the
    // entry within it; swapping the two would read a different blend.
    EXPECT_EQ(at(3, 0), blendTables[0][colour(4, 20) * 256 + colour(1, 10)]);
    // The background is not 0, so a 0 read back proves that the pixel was written and not treated
    // as transparent.
    render2dLine(0, 1, 9, 1, 0);
    EXPECT_EQ(at(3, 1), 0);
}

TEST_F(MapView2d, AreaHeightBoundsLinesAndTheClearKeepsTheStrip)
{
    // Leaves rows 0 to 173 for the map and 174 to 199 for the strip. An area height of 0 stands
    // for the full frame, which the last clear relies on.
    render2dAreaHeight = 200 - 26;
    clear(5);
    render2dLine(50, 0, 50, 199, 9);
    EXPECT_EQ(at(50, 173), 9);
    EXPECT_EQ(at(50, 174), 5) << "no drawing in the status strip";
    render2dClearArea();
    EXPECT_EQ(at(0, 173), 0);
    EXPECT_EQ(at(0, 174), 5) << "the clear keeps the status strip";
    render2dAreaHeight = 0;
    render2dClearArea();
    EXPECT_EQ(world.count(0), 320 * 200);
}

TEST_F(MapView2d, CirclesAndMarkers)
{
    // The fourth argument scales the height, with 16384 for a round circle. With 8192 a radius of
    // 20 reaches only 10 rows up and down.
    render2dCircle(100, 100, 10, 16384, 9);
    EXPECT_EQ(at(110, 100), 9);
    EXPECT_EQ(at(90, 100), 9);
    EXPECT_EQ(at(100, 110), 9);
    EXPECT_EQ(at(100, 90), 9);
    EXPECT_EQ(at(100, 100), 0);
    for (int32_t y = 0; y < 200; y++)
        for (int32_t x = 0; x < 320; x++)
            if (at(x, y) == 9)
            {
                // Squared distances from 81 to 121 allow a radius of 9 to 11, one pixel of
                // rounding either way. The mirrored x is 200 - x because the centre column is 100.
                int32_t dx = x - 100, dy = y - 100, d2 = dx * dx + dy * dy;
                ASSERT_TRUE(d2 >= 81 && d2 <= 121) << "circle pixel " << x << "," << y << " near radius 10";
                ASSERT_EQ(at(200 - x, y), 9) << "eight-way symmetric";
            }
    clear();
    render2dCircle(100, 100, 20, 8192, 9);
    EXPECT_EQ(at(100, 110) == 9 || at(100, 90) == 9, true) << "an ellipse of half the height";
    EXPECT_EQ(at(100, 120), 0);
    clear();
    render2dSpriteMarker(50, 50, 9);
    EXPECT_EQ(at(50, 50), 9) << "the X crosses the centre";
    EXPECT_EQ(at(48, 48), 9);
    EXPECT_EQ(at(52, 48), 9);
    EXPECT_EQ(at(54, 50), 9) << "the circle of radius 4";
    clear();
    // The circle reaches 28 pixels beyond the left and top edges, and the two single pixels lie
    // one column outside the frame on either side. The parts inside must still appear.
    render2dCircle(2, 2, 30, 16384, 9); // partly off the frame
    render2dPlotPixel(-1, 5, 9);
    render2dPlotPixel(320, 5, 9);
    EXPECT_GT(written(), 0);
}

TEST_F(MapView2d, PolylineIsSolidAndRestoresThePattern)
{
    // This pattern would light one pixel in 32, so solid segments show that the polyline sets its
    // own pattern for the duration.
    render2dLinePattern = 0x1;
    const int32_t xs[3] = {10, 30, 30}, ys[3] = {10, 10, 30};
    render2dPolyline(xs, ys, 3, 9);
    EXPECT_EQ(render2dLinePattern, 0x1u);
    EXPECT_EQ(at(20, 10), 9);
    EXPECT_EQ(at(30, 20), 9);
    // Each segment covers 21 pixels and they share the corner at (30, 10), so the second adds 20.
    // The total also shows that the last point is not joined back to the first.
    EXPECT_EQ(written(), 21 + 20);
}

// ---- the map view ----

enum : uint8_t
{
    // All values differ from each other and from 0 and 7, the colours of a cleared area and an
    // untouched frame, so one pixel tells which colour rule was applied.
    REF_BACK = 2 * 32 + 28, // reference colour entry 2: blocking differs across the wall
    REF_NOTILE = 3 * 32 + 12,
    REF_PLAIN = 4 * 32 + 28, // 4
    REF_BLOCK = 5 * 32 + 28, // 5
    REF_GREY = 0 * 32 + 16,  // 8
    REF_ONE = 6 * 32 + 30,   // 15
    REF_GRID = 1 * 32 + 8,   // 25
};

// A global because the hook takes no argument through which a fixture could be reached; SetUp sets
// it back to 0.
int keepAlives = 0;
void countKeepAlive(void)
{
    keepAlives++;
}

struct MapView : MapView2d
{
    // Filled in by SetUp. A value of -1 marks a sprite that was not created, which TearDown then
    // leaves alone.
    int room = -1, step = -1, face = -1, wallSprite = -1, floorSprite = -1;
    // Copies of palette tables that SetUp or a test overwrites. The second holds 256 entries of
    // four bytes each.
    uint8_t savedReference[256], savedPalette[1024];

    void SetUp() override
    {
        MapView2d::SetUp();
        // The map view draws with this marker and does nothing with a plain 200, the value
        // TearDown leaves behind.
        videoModeMarker = (320 << 16) | 200;
        memcpy(savedReference, paletteReferenceColors, sizeof savedReference);
        memcpy(savedPalette, paletteCurrent, sizeof savedPalette);
        // Zeroed first, so a rule that picks an entry not listed below gives 0 instead of a colour
        // left by another suite.
        memset(paletteReferenceColors, 0, sizeof paletteReferenceColors);
        paletteReferenceColors[2] = REF_BACK;
        paletteReferenceColors[3] = REF_NOTILE;
        paletteReferenceColors[4] = REF_PLAIN;
        paletteReferenceColors[5] = REF_BLOCK;
        paletteReferenceColors[8] = REF_GREY;
        paletteReferenceColors[15] = REF_ONE;
        paletteReferenceColors[25] = REF_GRID;
        // Sprite colours are stored here once they are worked out. A leftover entry would be used
        // as it stands and make results depend on the order of the tests.
        memset(render2dTileColours, 0, sizeof render2dTileColours);
        memset(tileSpriteColors, 0, sizeof tileSpriteColors);
        memset(render2dGreyWallBits, 0, sizeof render2dGreyWallBits);
        memset(render2dHiddenSectorBits, 0, sizeof render2dHiddenSectorBits);
        memset(render2dHighlightBits, 0, sizeof render2dHighlightBits);
        render2dGreyWallCount = render2dHighlightCount = 0;
        render2dSideView = 0;
        render2dSideAngle = 200;
        render2dSideElevation = 256;
        render2dEditorFlag = 0;
        render2dShowCstat = render2dShowWallDirections = 0;
        render2dCentreX = 160;
        render2dCentreY = 100;
        keepAlives = 0;
        netKeepAliveHook = countKeepAlive;
        // Must come before the insertions below, so that they take indices from a freshly linked
        // free list.
        spriteListsInit();
        WorldBuilder b;
        // A room and a raised step to its east; the shared wall blocks on the room's side only.
        room = b.sector({{-2048, -2048}, {2048, -2048}, {2048, -1024}, {2048, 1024}, {2048, 2048}, {-2048, 2048}},
                        -8192, 8192);
        // The room's east side is split at y -1024 and 1024 so that its middle wall has the same
        // ends as the step's west wall. z grows downwards, so the step's floor at 4096 is higher
        // than the room's at 8192.
        step = b.sector(WorldBuilder::box(2048, -1024, 4096, 1024), -8192, 4096);
        b.link();
        // Needs the links made just before. Only the room's side of the shared wall has the step
        // behind it; the step's side has the room behind it and keeps its blocking bit clear.
        for (int w = 0; w < wallCount; w++)
            if (wallArray[w].backsector == step)
                wallArray[w].cstat |= 1;
        face = addSprite(room, -1024, 1024, 8192, 0);
        wallSprite = addSprite(room, 1024, -1024, 8192, 0x10);
        floorSprite = addSprite(step, 3072, 0, 4096, 0x20);
    }
    void TearDown() override
    {
        // Other suites share the sprite records and palette state.
        for (int i : {face, wallSprite, floorSprite})
            if (i >= 0)
                memset(&spriteArray[i], 0, sizeof(Sprite));
        // Follows the clearing of the records, which also zeroed their sector and status numbers.
        // Relinking puts the free values back; in the opposite order, sprites on the free list
        // would claim status 0.
        spriteListsInit();
        memcpy(paletteReferenceColors, savedReference, sizeof savedReference);
        memcpy(paletteCurrent, savedPalette, sizeof savedPalette);
        netKeepAliveHook = nullptr;
        render2dSideView = 0;
        videoModeMarker = 200;
        MapView2d::TearDown();
    }
    // Links the sprite into its sector's list with status 0, then sets the fields the map view
    // reads. The angle 512 is a quarter turn, as a full turn is 2048.
    int addSprite(int sector, int32_t x, int32_t y, int32_t z, uint16_t cstat)
    {
        int i = spriteInsert(sector, 0);
        Sprite &s = spriteArray[i];
        s.x = x;
        s.y = y;
        s.z = z;
        s.cstat = cstat;
        s.picnum = TILE_SOLID;
        s.xsize = s.ysize = 64;
        s.ang = 512;
        s.sectnum = (int16_t)sector;
        return i;
    }
    // Fills the frame with 7 first. A 7 found afterwards was never touched, while a 0 comes from
    // the map view's own clear. The order of the arguments differs from render2dMapView, which
    // takes the angle before the zoom.
    void view(int32_t zoom, int16_t grid = 0, int16_t angle = 0)
    {
        WorldPosition p{0, 0, 0};
        clear(7);
        render2dMapView(&p, (int16_t)room, angle, zoom, grid);
    }
};

TEST_F(MapView, SideViewMaths)
{
    // Reference values from the sine table: elevation 256 is 45 degrees.
    const int32_t s45 = SineTable[256];
    struct Case
    {
        const char *name;
        int32_t side, angle, elevation;
        int32_t dx, dy, zoom;
        int32_t x, y;
    } cases[] = {
        {"top view scales by zoom / 16384", 0, 200, 256, 1000, -2000, 8192, 500, -1000},
        {"side view at the full elevation and angle 0 is the top view", 1, 0, 512, 1000, -2000, 8192, 500, -1000},
        {"a quarter turn moves x onto y", 1, 512, 512, 1000, 0, 16384, 0, 1000},
        {"a 45-degree tilt shortens y", 1, 0, 256, 0, 16384, 16384, 0, s45},
        {"negative offsets truncate towards minus infinity", 0, 0, 0, -1, -1, 8192, -1, -1},
    };
    for (const Case &c : cases)
    {
        render2dSideView = c.side;
        render2dSideAngle = (int16_t)c.angle;
        render2dSideElevation = c.elevation;
        render2dSideSetup();
        int32_t x = 0, y = 0;
        render2dScreenPoint(&x, &y, c.dx, c.dy, c.zoom);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
    render2dSideView = 1;
    render2dSideAngle = 0;
    render2dSideElevation = 256;
    render2dSideSetup();
    EXPECT_EQ(render2dSinE, s45);
    EXPECT_EQ(render2dCosE, s45);
    EXPECT_EQ(render2dDepthQx, 0);
    // With a sine of 11585 the shifted value is -363, because the shift rounds down; the z factor
    // on the next line is 11585 >> 5, or 362.
    EXPECT_EQ(render2dDepthQy, (-512 * s45) >> 14) << "depth grows towards -y at side angle 0";
    EXPECT_EQ(render2dDepthQz, s45 >> 5);
    // With a cosine of 11585 this is 2896. The product needs 64 bits: 65536 * 16384 is already 2
    // to the power of 30 before the cosine is applied.
    EXPECT_EQ(render2dSideHeight(1 << 16, 16384), (int32_t)(((int64_t)(1 << 16) * 16384 * s45) >> 32));
    EXPECT_EQ(render2dSideHeight(0, 16384), 0);
    EXPECT_EQ(render2dSideScaleY(16384), s45);
    // Preset to -1 so that the 0 expected in hx has to be written by the call. Height is counted
    // in units 16 times finer than x and y, which is why 16 * 16384 comes out as 16384.
    int32_t hx = -1, hy = -1;
    EXPECT_EQ(render2dSideHeightPoint(&hx, &hy, 16 * 16384), 0);
    EXPECT_EQ(hx, 0);
    EXPECT_EQ(hy, 16384) << "at 45 degrees cos / sin is 1";
    render2dSideView = 0;
    EXPECT_EQ(render2dSideScaleY(16384), 16384) << "top view leaves y";
    render2dSideElevation = 0;
    // The sine, cosine and depth factors are derived values. Changing the angle or elevation has
    // no effect on these helpers until the setup runs again.
    render2dSideSetup();
    EXPECT_EQ(render2dSideHeightPoint(&hx, &hy, 100), 1) << "no height point without tilt";
    render2dSideElevation = 512;
    render2dSideSetup();
    EXPECT_EQ(render2dSideHeight(123456, 65536), 0) << "looking straight down shows no height";
}

TEST_F(MapView, DepthKeysOrderFarItemsFirst)
{
    render2dSideAngle = 0;
    render2dSideElevation = 256;
    render2dSideSetup();
    // Further along -y is further away: a larger key, drawn later... the order is by ascending key.
    int32_t near = render2dSideDepthKey(SIDE_SPRITE_ITEM + face, 0);      // y 1024
    int32_t far = render2dSideDepthKey(SIDE_SPRITE_ITEM + wallSprite, 0); // y -1024
    EXPECT_LT(near, far);
    int16_t a = (int16_t)(SIDE_SPRITE_ITEM + face), b = (int16_t)(SIDE_SPRITE_ITEM + wallSprite);
    // The comparison reads the keys from this table by item number, so they have to be stored
    // before it is called.
    render2dDepthKeys[a] = near;
    render2dDepthKeys[b] = far;
    EXPECT_EQ(render2dSideCompare(&a, &b), -1);
    EXPECT_EQ(render2dSideCompare(&b, &a), 1);
    EXPECT_EQ(render2dSideCompare(&a, &a), 0);
    // A wall's key is taken at its midpoint on the given sector's floor: a higher floor is a larger key here.
    int32_t low = render2dSideDepthKey(0, room), high = render2dSideDepthKey(0, step);
    // Both keys belong to the same wall, so the parts from x and y cancel out and only the floors
    // remain: 4096 >> 4 less 8192 >> 4, which is -256 times the z factor.
    EXPECT_EQ(high - low, ((4096 >> 4) - (8192 >> 4)) * render2dDepthQz);

    render2dSideView = 1;
    view(1024);
    // Ten walls, six of the room and four of the step, and three sprites make 13 items. Equal keys
    // are allowed in the order check below.
    ASSERT_EQ(render2dSortCount, wallCount + 3) << "every wall and sprite once";
    for (int32_t k = 1; k < render2dSortCount; k++)
        EXPECT_LE(render2dDepthKeys[render2dSortList[k - 1]], render2dDepthKeys[render2dSortList[k]]) << k;
}

TEST_F(MapView, SpriteColourFromTheTile)
{
    // A tile mostly of colour(2, 10) whose neighbours in palette order get redder up to the end of the hue band.
    world.tile(TILE_HOLE, 8, 8, [](int32_t x, int32_t) { return x < 6 ? colour(2, 10) : colour(3, 5); });
    memset(paletteCurrent, 0, sizeof paletteCurrent);
    // Only five neighbouring entries have a red value, and it rises with the index. The entry
    // after them is 0, so the search for a brighter neighbour stops at colour(2, 14).
    for (int c = 0; c < 256; c++)
        paletteCurrent[c * 4] = (uint8_t)(c >= colour(2, 10) && c <= colour(2, 14) ? c : 0);
    spriteArray[face].picnum = TILE_HOLE;
    spriteArray[face].palnum = 0;
    int32_t expect = shadeTables[0][colour(2, 14) - 4];
    EXPECT_EQ(render2dSpriteColour(face), expect) << "steps up while the red grows, stored less 4";
    EXPECT_EQ(render2dTileColours[TILE_HOLE], colour(2, 14) - 4);
    // A value the search could not produce shows that the second call reads the table instead of
    // scanning the tile again.
    render2dTileColours[TILE_HOLE] = 77;
    EXPECT_EQ(render2dSpriteColour(face), shadeTables[0][77]) << "the stored colour is used afterwards";
    spriteArray[face].picnum = 30000; // no pixels anywhere
    EXPECT_EQ(render2dSpriteColour(face), REF_NOTILE);
    spriteArray[face].picnum = -5;
    EXPECT_EQ(render2dSpriteColour(face), REF_NOTILE) << "a tile number out of range is not read";
}

TEST_F(MapView, WallAndSpriteColours)
{
    // Room walls: east of the room (x 2048) facing the step blocks, the step's side does not.
    struct Case
    {
        const char *name;
        int32_t x, y;
        uint8_t colour;
    } cases[] = {
        {"one-sided wall", 160 - 64, 100, REF_ONE},
        {"blocking differs across the wall", 160 + 64, 100, REF_BACK},
        {"the step's far wall", 160 + 128, 100, REF_ONE},
        {"blocking marked sprite X", 160 + 32, 100 - 32, REF_BLOCK},
    };
    spriteArray[wallSprite].cstat |= 1;
    view(512);
    for (const Case &c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.name;
    EXPECT_EQ(at(5, 5), 0) << "the area is cleared";
    EXPECT_EQ(keepAlives, 3);

    render2dGreyWallCount = 1;
    stackGroupCount = 1;
    // Finds the wall by its starting corner, so the test does not depend on wall numbers. The set
    // has one bit per wall: wall 5, for example, is bit 5 of byte 0, the value 0x20.
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].x == -2048 && wallArray[w].y == 2048) // the room's west wall
            render2dGreyWallBits[w >> 3] |= (uint8_t)(1 << (w & 7));
    view(512);
    // No fixture resets the stack count, so it goes back to 0 right after the view that needs it.
    stackGroupCount = 0;
    EXPECT_EQ(at(160 - 64, 100), REF_GREY) << "a grey one-sided wall";
}

TEST_F(MapView, WhatIsSkipped)
{
    view(255);
    EXPECT_EQ(at(160 - 32, 100 + 32), 0) << "no sprite at zoom 255 without highlights";
    render2dHighlightBits[face >> 3] |= (uint8_t)(1 << (face & 7));
    render2dHighlightCount = 1;
    view(255);
    // The shifts round down, so -1024 gives -16 and 1024 gives 15: the sprite's centre is at pixel
    // (144, 115).
    int32_t fx = 160 + ((-1024 * 255) >> 14), fy = 100 + ((1024 * 255) >> 14);
    EXPECT_NE(at(fx, fy), 0) << "a highlighted sprite is drawn at zoom 255";
    render2dHighlightCount = 0;
    memset(render2dHighlightBits, 0, sizeof render2dHighlightBits);

    // Bit 0 belongs to the room, the first sector built. Hiding it removes the sprites inside,
    // while the floor sprite belongs to the step and stays.
    render2dHiddenSectorBits[0] |= 1; // the room
    view(512);
    EXPECT_EQ(at(160 - 32, 100 + 32), 0) << "a sprite of a hidden sector";
    EXPECT_EQ(at(160 + 96, 100), render2dSpriteColour(floorSprite)) << "the step's floor sprite is drawn";
    render2dHiddenSectorBits[0] = 0;

    clear(7);
    videoModeMarker = 200;
    WorldPosition p{0, 0, 0};
    keepAlives = 0;
    render2dMapView(&p, (int16_t)room, 0, 512, 3);
    // Expects the full count of 7, since even the initial clear to 0 must not happen in this mode.
    EXPECT_EQ(world.count(7), 320 * 200) << "nothing in the 3D game mode";
    EXPECT_EQ(keepAlives, 0);
    render2dMapView(nullptr, 0, 0, 512, 3);
    EXPECT_EQ(world.count(7), 320 * 200) << "no position, nothing drawn";
}

TEST_F(MapView, GridSpacingAndSideHeight)
{
    struct Case
    {
        const char *name;
        int32_t zoom;
        int16_t level;
        int32_t spacingPixels;
    } cases[] = {
        {"level 3 at zoom 512", 512, 3, 8},
        {"level 1 at zoom 1024", 1024, 1, 64},
        {"level 4 at zoom 2048", 2048, 4, 16},
    };
    for (const Case &c : cases)
    {
        clear();
        render2dGrid(0, 0, 0, -1, c.zoom, c.level);
        for (int32_t k = -3; k <= 3; k++)
        {
            // Leaves out rows that would fall on or beyond the frame's edge, such as 100 + 2 * 64.
            if (abs(k * c.spacingPixels) >= 100)
                continue;
            // Row 3 and column 3 lie 97 and 157 pixels from the centre, which is no multiple of
            // any spacing used here. A grid colour there can only come from the line being tested.
            EXPECT_EQ(at(160 + k * c.spacingPixels, 3), REF_GRID) << c.name << " column " << k;
            EXPECT_EQ(at(3, 100 + k * c.spacingPixels), REF_GRID) << c.name << " row " << k;
        }
        EXPECT_EQ(at(160 + c.spacingPixels / 2, 3), 0) << c.name;
    }
    clear();
    // Level 0 is suppressed by this wrapper only; render2dGrid itself draws at level 0.
    render2dGridIfLevel(0, 0, 0, -1, 512, 0);
    EXPECT_EQ(world.count(0), 320 * 200) << "no grid at level 0";

    // Side view at angle 0: the grid sits (floor - z) lower, and a flat tilt lowers the level to 2.
    render2dSideView = 1;
    render2dSideAngle = 0;
    render2dSideElevation = 512;
    render2dSideSetup();
    render2dSideElevation = 256;
    render2dSideSetup();
    clear();
    // The camera is at z 0 and the floor at 8192. With a cosine of 11585 the shift is 8192 * 4096
    // * 11585 >> 32, or 90 rows, so the line is expected in row 190.
    int32_t rows = render2dSideHeight(8192 - 0, 4096);
    render2dGrid(0, 0, 0, (int16_t)room, 4096, 2);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(at(3, 100 + rows), REF_GRID) << "the grid lies at the floor height";
    // At a shallow tilt level 6 is drawn as level 4, the first whose step is a row deep; straight down it is not.
    struct Tilt
    {
        const char *name;
        int32_t elevation;
        bool same;
    } tilts[] = {{"shallow tilt lowers the level", 100, true}, {"straight down keeps it", 512, false}};
    // At zoom 512 the levels 6, 5 and 4 have steps of 1, 2 and 4 pixels. Elevation 100 has a sine
    // of about 0.3, giving 0.3, 0.6 and 1.2 rows, so level 4 is the first to reach a full row. At
    // elevation 512 the sine is 1 and level 6 already does.
    for (const Tilt &t : tilts)
    {
        render2dSideElevation = t.elevation;
        render2dSideSetup();
        clear();
        render2dGrid(0, 0, 0, -1, 512, 6);
        uint32_t six = world.checksum();
        clear();
        render2dGrid(0, 0, 0, -1, 512, 4);
        EXPECT_EQ(world.checksum() == six, t.same) << t.name;
        // Two empty frames would also have equal checksums, so the grid must be seen to exist.
        EXPECT_GT(world.count(REF_GRID), 0) << t.name;
    }
}

TEST_F(MapView, DisplaySwitchColoursAndThickWalls)
{
    struct Case
    {
        const char *name;
        int32_t showCstat;
        uint16_t cstat;
        uint8_t override;
        uint8_t colour;
    } cases[] = {
        {"per-tile override for a non-blocking sprite", 0, 0, 200, 200},
        {"blocking without an override", 0, 0x1, 0, REF_BLOCK},
        {"cstat 0x8000 under the switch", 1, 0x8000, 200, REF_GREY},
        {"cstat 0x100 under the switch", 1, 0x100, 200, REF_BLOCK},
        {"cstat 0x2000 alone under the switch", 1, 0x2000, 200, 9},
        {"cstat 0x4000 under the switch", 1, 0x6000, 200, 10},
    };
    // Entries 9 and 10 hold their own index, so the expected colours in the table above can be
    // read directly as entry numbers.
    paletteReferenceColors[9] = 9;
    paletteReferenceColors[10] = 10;
    const int32_t fx = 160 + ((-1024 * 512) >> 14), fy = 100 + ((1024 * 512) >> 14);
    for (const Case &c : cases)
    {
        render2dShowCstat = c.showCstat;
        spriteArray[face].cstat = c.cstat;
        // The override table has one slot for non-blocking and one for blocking sprites, chosen by
        // the lowest cstat bit. The slot is cleared after the view so that the next case starts
        // without an override.
        tileSpriteColors[TILE_SOLID][c.cstat & 1] = c.override;
        view(512);
        EXPECT_EQ(at(fx, fy), c.colour) << c.name;
        tileSpriteColors[TILE_SOLID][c.cstat & 1] = 0;
    }
    render2dShowCstat = 0;
    // Changes the record but not the sector list the sprite is linked into. Fixture cleanup zeroes
    // the record and relinks all lists, so the mismatch does not outlive the test.
    spriteArray[face].sectnum = -1;
    view(512);
    EXPECT_EQ(at(fx, fy), REF_PLAIN) << "a sprite in a negative sector";

    // The room's north wall with the hitscan bit is three rows thick; under the switch the blocking bit does it.
    int north = -1;
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].x == -2048 && wallArray[w].y == -2048)
            north = w;
    ASSERT_GE(north, 0);
    // The wall at y -2048 is 64 pixels above the centre at zoom 512, in row 36; a thick wall also
    // fills rows 35 and 37.
    const int32_t ny = 100 - 64;
    struct Thick
    {
        const char *name;
        int32_t showCstat;
        uint16_t cstat;
        bool thick;
    } thick[] = {{"plain", 0, 0, false}, {"hitscan", 0, 0x40, true}, {"blocking under the switch", 1, 0x1, true}};
    for (const Thick &t : thick)
    {
        render2dShowCstat = t.showCstat;
        wallArray[north].cstat = t.cstat;
        view(512);
        EXPECT_EQ(at(150, ny), REF_ONE) << t.name;
        EXPECT_EQ(at(150, ny - 1) == REF_ONE && at(150, ny + 1) == REF_ONE, t.thick) << t.name;
    }
    render2dShowCstat = 0;
    wallArray[north].cstat = 0;

    // The facing tick of the north wall points into the room (towards +y).
    world.setFrame(640, 480, 0);
    // The larger frame is needed because at this zoom the north wall lies 192 rows above the
    // centre, outside a frame of 200 rows centred on 100.
    render2dCentreX = 320;
    render2dCentreY = 240;
    render2dShowWallDirections = 1;
    view(1536);
    render2dShowWallDirections = 0;
    // The wall is in row 240 - 192 = 48. The length is 16384 * 1536 >> 11 = 12288, divided by 2560
    // and cut to 4, so the tick starts at the wall's midpoint in column 320 and ends in row 52.
    int32_t tickY = 240 + ((-2048 * 1536) >> 14), tickLength = ((16384 * 1536) >> 11) / 2560;
    ASSERT_EQ(tickLength, 4);
    EXPECT_EQ(at(320, tickY + tickLength), REF_ONE) << "the tick's end";
    EXPECT_NE(at(320, tickY + tickLength + 1), REF_ONE);
    EXPECT_NE(at(320, tickY - 1), REF_ONE) << "not outside the room";
}

TEST_F(MapView, SideViewSkipsGreyWallsWithoutStacksAndKeepsAlive)
{
    render2dSideView = 1;
    render2dSideAngle = 0;
    render2dSideElevation = 512; // straight down: the side view draws like the top view
    // Marks all walls grey through both the count and the bits. The two views then differ only in
    // the stack count, which decides between leaving grey walls out and drawing them in their own
    // colour.
    render2dGreyWallCount = wallCount;
    memset(render2dGreyWallBits, 0xFF, sizeof render2dGreyWallBits);
    view(512);
    EXPECT_EQ(keepAlives, 3);
    EXPECT_EQ(at(160 - 64, 100), 0) << "every wall grey and no stacked sectors: none is drawn";
    EXPECT_EQ(at(160 + 64, 100), 0);
    stackGroupCount = 1;
    view(512);
    stackGroupCount = 0;
    EXPECT_EQ(at(160 - 64, 100), REF_GREY) << "with stacked sectors grey walls are drawn grey";
    EXPECT_EQ(at(160 + 64, 100), REF_GREY);
}

TEST_F(MapView, BadArgumentsAreSkipped)
{
    clear();
    // Uses the values just outside each range: -1 and the count itself, for walls and for sprites.
    // The frame is examined once at the end, so any of these calls that drew something would fail
    // the test.
    render2dWall(-1, 0, 0, 0, 512, 0);
    render2dWall(wallCount, 0, 0, 0, 512, 0);
    render2dSprite(-1, 0, 0, 0, 512);
    render2dSprite(MAX_SPRITES, 0, 0, 0, 512);
    render2dCircle(100, 100, -5, 16384, 9);
    // Makes wall 0 end at a point that does not exist, so the wall has to be dropped before its
    // second end is read.
    wallArray[0].nextpoint = (int16_t)wallCount; // a broken loop
    render2dWall(0, 0, 0, 0, 512, 0);
    EXPECT_EQ(world.count(0), 320 * 200) << "nothing drawn";

    // Grid levels outside 0..11 draw as the nearest of them (no negative or over-wide shift, no zero spacing).
    struct Case
    {
        // With a spacing of 2048 >> level map units, level 11 is the last usable one: it gives 1,
        // and level 12 would give 0.
        int16_t level, same;
    } cases[] = {{-3, 0}, {40, 11}};
    for (const Case &c : cases)
    {
        clear();
        render2dGrid(0, 0, 0, -1, 512, c.level);
        uint32_t odd = world.checksum();
        clear();
        render2dGrid(0, 0, 0, -1, 512, c.same);
        EXPECT_EQ(world.checksum(), odd) << "level " << c.level;
        EXPECT_GT(world.count(REF_GRID), 0) << "level " << c.level;
    }
}

TEST_F(MapView, SpritesNearTheAreaEdge)
{
    // zoom 1024: the margin is 32 pixels; a sprite 30 pixels past the right edge still shows its circle's rim.
    struct Case
    {
        const char *name;
        int32_t screenX;
        bool drawn;
    } cases[] = {{"inside", 300, true}, {"within the margin", 320 + 3, true}, {"past the margin", 320 + 33, false}};
    for (const Case &c : cases)
    {
        clear();
        // Turns the wanted column into a map position. Column 323 becomes x 2608, and a circle of
        // radius 4 around it touches column 319, the last one in the frame.
        spriteArray[face].x = (c.screenX - 160) * 16; // 16 map units a pixel at zoom 1024
        spriteArray[face].y = 0;
        spriteArray[face].ang = 1024; // the direction line points back into the frame
        render2dSprite(face, 0, 0, 0, 1024);
        EXPECT_EQ(world.count(0) < 320 * 200, c.drawn) << c.name;
    }
    // A wide wall-aligned sprite past the margin is skipped although its outline would reach into the frame.
    Sprite &s = spriteArray[face];
    s.cstat = 0x10;
    s.xsize = 255;
    s.ang = 512;
    s.picnum = TILE_ARROW; // 24 wide: about 96 pixels at this size and zoom
    s.x = (320 + 34 - 160) * 16;
    // The sprite's position goes in through x1 and y1, and the two ends of the outline are read
    // back from the same variables.
    int32_t x1 = s.x, y1 = s.y, x2 = 0, y2 = 0;
    spriteWallSegment(&s, &x1, &x2, &y1, &y2);
    // Confirms the premise of the case. If the outline lay wholly outside, an empty frame would
    // say nothing about the skip by position.
    ASSERT_LT(std::min(x1, x2) / 16 + 160, 320) << "the outline reaches into the frame";
    clear();
    render2dSprite(face, 0, 0, 0, 1024);
    EXPECT_EQ(world.count(0), 320 * 200) << "skipped by its position";
    // Undoes the wall alignment, size and tile so that the sprite below is an ordinary facing one
    // again.
    s.cstat = 0;
    s.xsize = 64;
    s.picnum = TILE_SOLID;
    // A highlighted sprite in a hidden sector is drawn all the same.
    render2dHiddenSectorBits[0] |= 1;
    render2dHighlightBits[face >> 3] |= (uint8_t)(1 << (face & 7));
    render2dHighlightCount = 1;
    spriteArray[face].x = -1024;
    spriteArray[face].y = 1024;
    view(512);
    EXPECT_NE(at(160 - 32, 100 + 32), 0);
    EXPECT_EQ(at(160 + 32, 100 - 32), 0) << "the wall sprite of the hidden room is not";
}

// The checksums of the 8-bit frames (CRC-32), one list for both forms; PNGs of the same frames are in
// tests/strux/golden/.
const golden::Entry goldens[] = {
#include "golden/mapview2d_golden.inc"
};

// Draws four frames, the top and the side view at two sizes. They contain the fixture's map,
// sprites and reference colours, so a change to any of those that shows in the picture changes the
// stored checksums too.
TEST_F(MapView, GoldenFrames)
{
    golden::Run run(goldens, "mapview2d_golden", "mapview2d", golden::Lists::Shared);
    struct View
    {
        const char *name;
        int32_t side, zoom;
        int16_t angle, grid;
    } views[] = {{"mapview-top", 0, 600, 300, 2}, {"mapview-side", 1, 600, 300, 2}};
    const golden::Size sizes[] = {{320, 200}, {640, 480}};
    for (const golden::Size &size : sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, 0);
            // Keeps 26 rows for the strip and centres the map in the rest: rows 0 to 173 with
            // centre 87 in the small frame, rows 0 to 453 with centre 227 in the large one.
            render2dAreaHeight = size.height - 26;
            render2dCentreX = size.width / 2;
            render2dCentreY = (size.height - 26) / 2;
            render2dSideView = v.side;
            view(v.zoom, v.grid, v.angle);
            // The count is exact, 8320 pixels in the small frame, so it fails both if the strip is
            // drawn on and if the map area keeps any of the initial fill.
            EXPECT_EQ(world.count(7), size.width * 26) << v.name << ": the status strip stays";
            run.frame(world, v.name, size);
        }
    run.finish();
}

} // namespace
