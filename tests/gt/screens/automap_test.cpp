// The line map over a row of three rooms: which walls and sprite markers are drawn, where, and the players'
// pictures with their zoom limits.
#include "overlayfixture.h"

#if THORNVEL_GL
#include "glrenderer.h"
#include "hooks.h"
#endif

namespace
{

using overlaytest::LineCall;
using overlaytest::lines;

constexpr int32_t CX = 320 << 11, CY = 200 << 11; // the screen centre in 1/4096 pixel
constexpr int32_t ZOOM = 256;                     // at angle 0: a world point (ox, oy) lands at (oy, -ox) x 64

struct OverheadMap : overlaytest::OverlayWorld
{
    int32_t grey = 0, magenta = 0, brown = 0;

    void SetUp() override
    {
        OverlayWorld::SetUp();
        paletteReferenceColors[5] = 50;
        paletteReferenceColors[6] = 60;
        paletteReferenceColors[7] = 70;
        grey = 70;
        magenta = 50;
        brown = 60;
    }

    void draw(int32_t x = 0, int32_t y = 0, int16_t angle = 0)
    {
        hudtest::calls().clear();
        lines().clear();
        Screen_DrawOverheadMap(x, y, ZOOM, angle);
    }

    size_t linesOf(int32_t colour) const
    {
        size_t n = 0;
        for (const LineCall &l : lines())
            n += l.colour == colour;
        return n;
    }
};

TEST_F(OverheadMap, NoSeenSectorDrawsOnlyTheViewedPlayer)
{
    draw();
    EXPECT_TRUE(lines().empty());
    ASSERT_EQ(hudtest::calls().size(), 1u);
    const hudtest::TileCall &c = hudtest::calls()[0];
    EXPECT_EQ(std::vector<int32_t>({c.tile, c.x, c.y, c.angle, c.zoom}),
              std::vector<int32_t>({APLAYERTOP, 320 << 15, 200 << 15, 0, 22000}));
}

TEST_F(OverheadMap, WallsToUnseenSectorsAndOneSidedWalls)
{
    enum Change
    {
        NONE,
        LOWER_FLOOR,
        CSTAT_10,
        BACK_CSTAT_20,
        SEE_NEIGHBOUR,
        EMPTY_PICTURE
    };
    struct Case
    {
        Change change;
        size_t lines;
    } cases[] = {
        {NONE, 2},          // the room's two one-sided walls; its open sides lead to rooms of the same heights
        {LOWER_FLOOR, 3},   // the side to the lower room too
        {CSTAT_10, 3},      // a masked side
        {BACK_CSTAT_20, 3}, // the far side's flag counts as well
        {SEE_NEIGHBOUR, 5}, // both rooms seen: the side between is never drawn, the neighbour's three walls are
        {EMPTY_PICTURE, 0}, // one-sided walls of a 0 x 0 picture
    };
    for (const Case &c : cases)
    {
        rooms();
        see(1);
        const int32_t w = wallBetween(1, 2);
        switch (c.change)
        {
        case LOWER_FLOOR:
            sectorArray[2].floorz = 4096;
            break;
        case CSTAT_10:
            wallArray[w].cstat = 0x10;
            break;
        case BACK_CSTAT_20:
            wallArray[wallArray[w].backwall].cstat = 0x20;
            break;
        case SEE_NEIGHBOUR:
            sectorArray[2].floorz = 4096;
            see(2);
            break;
        case EMPTY_PICTURE:
            for (int32_t i = 0; i < wallCount; i++)
                wallArray[i].picnum = 40;
            tileSizes[40] = {0, 0};
            break;
        default:
            break;
        }
        draw();
        EXPECT_EQ(linesOf(grey), c.lines) << "change " << c.change;
        EXPECT_EQ(lines().size(), c.lines);
    }
    // Where the lower room's side lands: x 2048 ahead of the player, y from 2048 to -2048 (from the room's loop).
    rooms();
    see(1);
    sectorArray[2].floorz = 4096;
    draw();
    const int32_t w = wallBetween(1, 2);
    const Wall &a = wallArray[w], &b = wallArray[a.nextpoint];
    ASSERT_EQ(a.x, 2048);
    EXPECT_NE(std::find(lines().begin(), lines().end(),
                        LineCall{CX + a.y * 64, CY - a.x * 64, CX + b.y * 64, CY - b.x * 64, grey}),
              lines().end());
}

TEST_F(OverheadMap, SpriteMarkersByKind)
{
    giveTile(LASERLINE, 16, 4, 1);
    giveTile(600, 32, 16, 1);
    struct Case
    {
        uint16_t cstat;
        int16_t picture;
        uint8_t xsize;
        size_t lines;
        int32_t colour;
    } cases[] = {
        {0x0001, 600, 32, 3, 0},                // a blocking face sprite: an arrow in colour 5
        {0x0100, 600, 32, 3, 1},                // hitscan only: colour 6
        {0x0103, 600, 32, 3, 0},                // both bits and more: still an arrow
        {257, 600, 32, 0, 0},                   // exactly 257 has no marker
        {0x0000, 600, 32, 0, 0},                // neither bit
        {0x8001, 600, 32, 0, 0},                // invisible
        {0x0001, 600, 0, 0, 0},                 // no width
        {0x0011, 600, 32, 0, 0},                // a wall sprite other than the laser line
        {0x0011, (int16_t)LASERLINE, 32, 1, 0}, // the laser line: one line along it
        {0x0021, 600, 32, 4, 0},                // a floor sprite's outline
        {0x0021, -3, 32, 0, 0},                 // a picture outside the tiles has no size to outline
        {0x0021, 30720, 32, 0, 0},              //
        {0x0031, 600, 32, 0, 0},                // the fourth kind draws nothing
    };
    for (const Case &c : cases)
    {
        rooms();
        see(1);
        const int s = addSprite(c.picture, 1000, 0, 0, 1, 1);
        spriteArray[s].cstat = c.cstat;
        spriteArray[s].xsize = c.xsize;
        draw();
        EXPECT_EQ(lines().size(), 2 + c.lines) << "cstat " << c.cstat << " picture " << c.picture;
        if (c.lines)
        {
            EXPECT_EQ(linesOf(c.colour ? brown : magenta), c.lines) << "cstat " << c.cstat;
        }
    }
}

TEST_F(OverheadMap, ArrowPointsAlongTheSpriteAndTheViewedSpriteHasNone)
{
    see(1);
    const int s = addSprite(600, 1000, 0, 0, 1, 1);
    spriteArray[s].cstat = 1;
    spriteArray[player].cstat = 1;
    draw();
    // Facing the way the map faces: the tip 8192 above the sprite, the tail and the barbs below it.
    const int32_t x1 = CX, y1 = CY - 64000, tipY = y1 - 8192;
    const std::vector<LineCall> arrow = {
        {x1, y1 + 8192, x1, tipY, magenta}, {x1 + 8192, y1, x1, tipY, magenta}, {x1 - 8192, y1, x1, tipY, magenta}};
    std::vector<LineCall> drawn;
    for (const LineCall &l : lines())
        if (l.colour == magenta)
            drawn.push_back(l);
    EXPECT_EQ(drawn, arrow);
}

TEST_F(OverheadMap, OtherPlayersOnlyInGameTypesThatShowThem)
{
    Player_Allocate(1);
    *g_playerState[1] = PlayerState{};
    const int other = addSprite((int16_t)APLAYER, 1000, 0, 0, 10, 1);
    spriteArray[other].ang = 512;
    g_playerState[1]->spriteIndex = (int16_t)other;
    g_playerListNext[0] = 1;
    g_numPlayers = 2;
    struct Case
    {
        int32_t gameType;
        uint8_t follow;
        std::vector<int32_t> ys; // the pictures drawn, by y
    } cases[] = {
        {0, 0, {200 << 15}},                             // BraxMatch: no other players on the map
        {1, 0, {200 << 15, (200 << 15) - (64000 << 4)}}, // cooperative: the other player 1000 ahead
        {1, 1, {(200 << 15) - (64000 << 4)}},            // following the map: not the viewed player
    };
    for (const Case &c : cases)
    {
        g_settings.gameType = c.gameType;
        g_settings.mapFollow = c.follow;
        draw();
        std::vector<int32_t> ys;
        for (const hudtest::TileCall &t : hudtest::callsOf(APLAYERTOP))
            ys.push_back(t.y);
        EXPECT_EQ(ys, c.ys) << "game type " << c.gameType << " follow " << (int)c.follow;
    }
    EXPECT_EQ(hudtest::callsOf(APLAYERTOP).back().angle, 512);
    g_numPlayers = 1;
    g_settings.mapFollow = 0;
}

TEST_F(OverheadMap, PlayerPictureZoomStaysWithinLimits)
{
    struct Case
    {
        int32_t height; // floor below the eye, in height units
        int32_t zoom;
    } cases[] = {{0, 22000}, {40 << 8, 22000}, {100 << 8, 33792}, {-(100 << 8), 33792}, {600 << 8, 131072}};
    for (const Case &c : cases)
    {
        ps().floorZ = ps().position[2] + c.height;
        draw();
        ASSERT_EQ(hudtest::calls().size(), 1u);
        EXPECT_EQ(hudtest::calls()[0].zoom, c.zoom) << "height " << c.height;
    }
    // Walking on the ground steps through the four pictures with the clock.
    spriteArray[player].velx = 17;
    ps().onGround = 1;
    totalclock.ticks = 2 << 4;
    draw();
    EXPECT_EQ(hudtest::calls()[0].tile, APLAYERTOP + 2);
}

TEST_F(OverheadMap, FrameOverlaysDrawTheMapInBothModes)
{
    sectorArray[2].floorz = 4096;
    g_settings.mapMode = 1;
    frame();
    EXPECT_TRUE(seen(1));
    EXPECT_EQ(linesOf(grey), 8u) << "the one-sided walls of sector 1 and its two open neighbours";
    EXPECT_EQ(hudtest::callsOf(APLAYERTOP).size(), 1u);
    g_settings.crosshair = 1;
    g_settings.mapMode = 2;
    frame();
    EXPECT_EQ(linesOf(grey), 8u);
    EXPECT_TRUE(hudtest::callsOf(CROSSHAIR).empty());
}

} // namespace

#if THORNVEL_GL
namespace
{

std::vector<int> &fogCalls()
{
    static std::vector<int> c;
    return c;
}

TEST_F(OverheadMap, OpenGlModeDrawsTheLinesWithoutFog)
{
    const auto saved = glpoly_setFogUniformHook;
    const int32_t savedMode = renderMode;
    glpoly_setFogUniformHook = [](uint8_t flag) { fogCalls().push_back(flag); };
    for (const auto &[mode, calls] : {std::pair{0, std::vector<int>{}}, std::pair{3, std::vector<int>{0, 1}}})
    {
        fogCalls().clear();
        renderMode = mode;
        see(1);
        draw();
        EXPECT_EQ(fogCalls(), calls) << "render mode " << mode;
    }
    glpoly_setFogUniformHook = saved;
    renderMode = savedMode;
}

} // namespace
#endif
