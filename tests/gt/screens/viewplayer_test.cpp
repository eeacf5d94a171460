// The player view: the frame's fraction, the camera between tics with its effects and clamps, camera sprites,
// the visibility steps, the third-person camera, the special passes and a frame that leaves the game alone.
#include "viewfixture.h"
#include "playerlogic.h"

#include "effectors.h"
#include "mirror.h"
#include "gametic.h"
#include "glrenderer.h"
#include "network.h"

#include <string>
#include <vector>

namespace
{

using viewtest::ViewWorld;

// The fixture gives the tests two levers: where the clock stands between two tics, and a frame
// drawn at that moment. The results are read from globals such as g_viewFraction and g_viewCamera,
// so a value set for one draw is still there for the next one in the same test.
struct PlayerView : ViewWorld
{
    // The clock d ticks after the last tic (whole ticks, as the 32.32 clock).
    static void ticksSinceTic(int32_t whole, int32_t half = 0)
    {
        // With the last tic at zero, the clock's own value is the time since that tic. Whole ticks
        // sit in the upper 32 bits and half a tick is bit 31, so 1.5 ticks become 0x180000000;
        // both clock fields have to be set together to agree.
        g_lastTicClock = {};
        totalclock.ticks = whole;
        totalclock.fixed = ((int64_t)whole << 32) + ((int64_t)half << 31);
    }

    void draw() { Screen_DrawPlayerView(0); }
};

TEST_F(PlayerView, FractionInWholeDisplayFrames)
{
    // A tic spans four clock ticks and 65536 stands for all of it, so 2 ticks give 32768. At 60 Hz
    // a display frame lasts 2 ticks: 1.5 ticks hold no whole frame and give 0, while 6 ticks hold
    // three, which would be 98304 and is cut to 65536. Cases that do not interpolate expect 65536,
    // the state of the current tic.
    const struct Case
    {
        const char *name;
        int32_t ticks, half, rate;
        int16_t pause, crane;
        uint8_t mode;
        int32_t demo;
        int32_t fraction;
    } cases[] = {
        {"60 Hz, 2 ticks", 2, 0, 60, 0, -1, PLAYERMODE_GAME, 0, 32768},
#if THORNVEL_GL
        {"1.5 ticks: a quarter tic per whole tick", 1, 1, 60, 0, -1, PLAYERMODE_GAME, 0, 16384},
#else
        {"60 Hz, 1.5 ticks: still the first frame", 1, 1, 60, 0, -1, PLAYERMODE_GAME, 0, 0},
#endif
        {"120 Hz, 1 tick", 1, 0, 120, 0, -1, PLAYERMODE_GAME, 0, 16384},
        {"60 Hz, 6 ticks: clamped", 6, 0, 60, 0, -1, PLAYERMODE_GAME, 0, 65536},
        {"unknown rate counts as 60", 2, 0, -1, 0, -1, PLAYERMODE_GAME, 0, 32768},
        {"a rate of 0 counts as 60", 2, 0, 0, 0, -1, PLAYERMODE_GAME, 0, 32768},
        {"paused", 2, 0, 60, 1, -1, PLAYERMODE_GAME, 0, 65536},
        {"on a crane", 2, 0, 60, 0, 3, PLAYERMODE_GAME, 0, 65536},
        {"single player in the menu", 2, 0, 60, 0, -1, PLAYERMODE_GAME | PLAYERMODE_MENU, 0, 65536},
        {"the menu over a demo", 2, 0, 60, 0, -1, PLAYERMODE_GAME | PLAYERMODE_MENU, 2, 32768},
    };
    for (const Case &c : cases)
    {
        ticksSinceTic(c.ticks, c.half);
        videoRefreshRate = c.rate;
        g_settings.pause = c.pause;
        g_settings.demoMode = c.demo;
        ps().craneSprite = c.crane;
        ps().modeFlags = c.mode;
        // No case expects -1, so a frame that fails to set the fraction cannot pass on the value
        // left by the case before it.
        g_viewFraction = -1;
        draw();
        EXPECT_EQ(c.fraction, g_viewFraction) << c.name;
    }
}

TEST_F(PlayerView, CameraBetweenTicsWithEffects)
{
    const struct Case
    {
        const char *name;
        int32_t earthquake;
        uint8_t pal;
        int32_t horizon;
        // dz and dangle are offsets from the undisturbed view, which has z at -PlayerHeight and
        // angle 500. The earthquake rows show its effect alternating with the time left: 3 shifts
        // z by -256 and leaves the angle, 4 shifts z by 256 and turns the view by 8. The horizon
        // is held within -99 to 299.
        int32_t dz, dangle, wantHorizon;
    } cases[] = {
        {"plain", 0, 0, 100, 0, 0, 100},          {"earthquake 3", 3, 0, 100, -256, 0, 100},
        {"earthquake 4", 4, 0, 100, 256, 8, 100}, {"palette 1", 0, 1, 100, -4608, 0, 100},
        {"steep look up", 0, 0, 300, 0, 0, 299},  {"steep look down", 0, 0, -120, 0, 0, -99},
    };
    for (const Case &c : cases)
    {
        ticksSinceTic(4);
        g_earthquakeTime = c.earthquake;
        ps().onGround = 1;
        spriteArray[player].palnum = c.pal;
        // Previous and current values are equal here and for the angle below, so blending between
        // tics adds nothing and a difference in the camera can only come from the effect or the
        // clamp under test.
        ps().horizon = ps().previousHorizon = c.horizon << 16;
        ps().angle = ps().previousAngle = 500 << 16;
        draw();
        EXPECT_EQ(-PlayerHeight + c.dz, g_viewCamera.z) << c.name;
        EXPECT_EQ((500 + c.dangle) << 16, g_viewCamera.angle) << c.name;
        EXPECT_EQ(c.wantHorizon << 16, g_viewCamera.horizon) << c.name;
    }
}

TEST_F(PlayerView, AngleTurnsTheShortWayAcrossZero)
{
    ticksSinceTic(1);
    videoRefreshRate = 60;
    // Half a tic: 2040 turning 16 units to 8 passes 2048, not back through 1024.
    ticksSinceTic(2);
    ps().previousAngle = 2040 << 16;
    ps().angle = 8 << 16;
    // The position blends in a straight line, so half a tic between 0 and 1000 puts the camera at
    // 500.
    ps().previousPosition[0] = 0;
    ps().position[0] = 1000;
    draw();
    EXPECT_EQ(32768, g_viewFraction);
    // The blended angle is 2040 + 8 and is not wrapped into 0 to 2047: the camera holds 2048
    // rather than 0, and code comparing it with other angles has to mask it first.
    EXPECT_EQ(2048 << 16, g_viewCamera.angle);
    EXPECT_EQ(500, g_viewCamera.x);
}

TEST_F(PlayerView, CameraSpriteView)
{
    // A pitch inside the range, such as 150, passes unchanged. One outside is replaced by a fixed
    // value beyond it and not moved to the nearest end: -5 turns into -100 and 250 into 300.
    const struct Case
    {
        int16_t yvel;
        int32_t horizon;
    } cases[] = {{-5, -100}, {250, 300}, {150, 150}};
    for (const Case &c : cases)
    {
        ticksSinceTic(2);
        const int camera = addSprite((int16_t)CAMERA1, 1000, 1000, -8000, 1);
        spriteArray[camera].vely = c.yvel;
        spriteArray[camera].ang = 200;
        // For a camera sprite savedPal supplies the angle of the previous tic. Blending from 100
        // to 200 at half a tic gives the 150 expected below.
        g_actor[camera].savedPal = 100;
        ps().cameraSprite = (int16_t)camera;
        draw();
        EXPECT_EQ(c.horizon << 16, g_viewCamera.horizon) << c.yvel;
        EXPECT_EQ(c.yvel, spriteArray[camera].vely) << "the clamp is the view's own";
        EXPECT_EQ(150 << 16, g_viewCamera.angle) << "half way from the previous angle";
        spriteDelete(camera);
    }
}

TEST_F(PlayerView, VisibilityStepsBackToTheLevels)
{
    // A step covers a quarter of the remaining way to the base: from 100 it is (512 - 100) / 4 =
    // 103, giving 203, and from there 309 / 4 = 77, giving 280. The ten ticks that have passed
    // still bring one step, not five.
    g_defaultVisibility = 512;
    ps().visibility = 100;
    ticksSinceTic(10);
    draw();
    EXPECT_EQ(203, +ps().visibility);
    EXPECT_EQ(100, engineVisibility) << "the frame drew with the visibility it started with";
    // The clock has not moved since the last frame, so drawing again must not step again;
    // otherwise the speed of the change would depend on the frame rate.
    draw();
    EXPECT_EQ(203, +ps().visibility) << "at most one step per two clock ticks";
    ticksSinceTic(12);
    draw();
    EXPECT_EQ(280, +ps().visibility);
    // From 510 a quarter of the remaining 2 rounds down to 0. Without the rule that such a step
    // lands on the base, the value would stay at 510 for good.
    ps().visibility = 510;
    ticksSinceTic(20);
    draw();
    EXPECT_EQ(512, +ps().visibility) << "a step below one unit lands on the base";
    // A negative visibility reaches the engine as 0.
    ps().visibility = -5;
    draw();
    EXPECT_EQ(0, engineVisibility);
}

TEST_F(PlayerView, ThirdPersonCamera)
{
    // In the open the camera backs off by the full distance and the distance grows by 1024 a tick.
    g_viewCamera = {};
    g_viewCamera.z = -8192;
    g_viewCamera.sector = 0;
    g_cameraDistance = 65536;
    // Equal clocks mean no time has passed, so the distance stays at 65536 for the first call and
    // the position can be checked on its own.
    totalclock.ticks = 0;
    g_cameraClock = 0;
    EXPECT_EQ(0, Screen_PlaceThirdPersonCamera(&ps(), 0, 100));
    EXPECT_EQ(-1024, g_viewCamera.x) << "behind the player, looking east";
    EXPECT_EQ(65536, g_cameraDistance);

    g_cameraDistance = 0;
    totalclock.ticks = 10;
    // The call moves g_viewCamera itself, so the start position has to be put back before each
    // further call or the offsets would add up.
    g_viewCamera.x = 0;
    Screen_PlaceThirdPersonCamera(&ps(), 0, 100);
    EXPECT_EQ(10240, g_cameraDistance);

    // 512 units from the west wall the camera stops short of it, at about half the distance.
    g_viewCamera.x = -3584;
    g_viewCamera.y = 0;
    g_cameraDistance = 65536;
    // Bringing the camera clock level with the total clock keeps the distance from growing in this
    // call, so a change in it comes from the wall alone. The full back-off is 1024 units and 512
    // are free, which caps the distance at half of 65536, or 32768; the camera has to end a little
    // short of that.
    g_cameraClock = totalclock.ticks;
    Screen_PlaceThirdPersonCamera(&ps(), 0, 100);
    EXPECT_GT(g_cameraDistance, 28000);
    EXPECT_LT(g_cameraDistance, 32768);
    EXPECT_GT(g_viewCamera.x, -4096);
    EXPECT_EQ(0, g_viewCamera.sector);
    EXPECT_EQ(0, spriteArray[player].cstat & 0x101);
}

TEST_F(PlayerView, InterpolatedValuesComeBack)
{
    int32_t &floor = sectorArray[0].floorz;
    Interp_Add(&floor);
    // The old value must be taken before the floor changes. Taken afterwards, old and new would be
    // equal, the frame would have nothing to blend, and the check below would hold without proving
    // anything.
    Interp_RefreshOldValues();
    floor = 1024;
    ticksSinceTic(2);
    draw();
    EXPECT_EQ(1024, floor);
    // A depth of zero shows that each time the blended values were put in, they were also taken
    // out again.
    EXPECT_EQ(0, InterpList.applyDepth);
    // The list holds a pointer into sectorArray; clearing it keeps later tests from blending this
    // floor.
    Interp_Clear();
}

TEST_F(PlayerView, HalfTurnFlipsTheWindowInPlace)
{
    ticksSinceTic(4);
    draw();
    // The next draw writes into the same frame buffer, so the upright picture has to be copied out
    // first.
    std::vector<uint8_t> plain(world.frame, world.frame + 320 * 200);
    ps().viewRoll = 1024;
    // Clearing the buffer keeps pixels left from the first frame from counting as matches in the
    // second.
    memset(world.frame, 0, 320 * 200);
    draw();
    int32_t same = 0;
    for (int32_t y = 0; y < 200; y++)
        for (int32_t x = 0; x < 320; x++)
            same += world.frame[y * 320 + x] == plain[(199 - y) * 320 + (319 - x)];
    // A half turn mirrors both axes, so the pixel at (0, 0) must equal the upright picture's pixel
    // at (319, 199), and so on for the whole window.
    EXPECT_EQ(320 * 200, same) << "the view turned by half a turn";
}

TEST_F(PlayerView, TiltedAndSnapshotViewsGoThroughTheirTiles)
{
    ticksSinceTic(4);
    // A roll of 100 is neither upright nor a half turn, so the view is first drawn into a tile.
    // The target depth of 0 shows that drawing was directed back to the screen afterwards.
    ps().viewRoll = 100;
    draw();
    EXPECT_NE(nullptr, tilePixels[TILE_TILTED_VIEW]);
    EXPECT_EQ(199, tileLocks[TILE_TILTED_VIEW]);
    EXPECT_EQ(0, renderTileTargetDepth());

    // With the roll back at 0, the snapshot is the only reason left for this frame to be drawn
    // into a tile.
    ps().viewRoll = 0;
    g_drawingSavePicture = 1;
    draw();
    EXPECT_EQ(0, g_drawingSavePicture) << "the snapshot request is taken";
    // This has to stop the test on failure, because the loop below reads through the pointer.
    ASSERT_NE(nullptr, tilePixels[TILE_SAVE_SNAPSHOT]);
    EXPECT_EQ(0, renderTileTargetDepth());
    int32_t drawnTexels = 0;
    for (int32_t i = 0; i < 320 * 200; i++)
        drawnTexels += tilePixels[TILE_SAVE_SNAPSHOT][i] != 0;
    EXPECT_GT(drawnTexels, 320 * 100) << "the view went into the snapshot tile";
}

#if THORNVEL_GL
// The OpenGL renderer rolls the view itself, by the tic's roll as the software view tilts it: every frame of a
// tic shows the same roll whatever its fraction and however many frames came before, an ended roll leaves the view
// upright, and the player's state keeps its own values.
TEST_F(PlayerView, TheGlViewShowsTheRollOfTheTic)
{
    // The roll given last, and the one in effect when the rooms are drawn.
    static int32_t given;
    // Both variables are static because the renderer's hooks are plain function pointers: a lambda
    // converts to one only without captures, and so can reach nothing local but statics. Statics
    // outlive the test, which is why they are set afresh here.
    static std::vector<int32_t> drawn;
    given = 12345;
    drawn.clear();
    glRenderer.renderSetViewRoll = [](int32_t angle) { given = angle; };
    glRenderer.glpoly_renderRooms = [](int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
    { drawn.push_back(given); };
    renderMode = 3;
    const struct Case
    {
        const char *name;
        int16_t roll;
        int32_t tilting;
        int32_t half; // the clock half a whole tick further
        int32_t shown;
    } cases[] = {
        {"a roll", 100, 1, 0, 100},
        {"the same tic, the next frame", 100, 1, 0, 100},
        {"the same tic, a later fraction", 100, 1, 1, 100},
        {"the roll the other way", 2040, 1, 0, 2040},
        {"a roll of one unit", 1, 1, 0, 1},
        {"the roll ended", 0, 1, 0, 0},
        {"tilting turned off", 100, 0, 0, 0},
        {"rolled again", 64, 1, 1, 64},
    };
    // No case rolls by 7, so a view that blended from the previous roll would show: a quarter of
    // the way from 7 to 100 is about 30, not 100.
    ps().previousViewRoll = 7;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ps().viewRoll = c.roll;
        g_viewSettings.screenTilting = c.tilting;
        ticksSinceTic(1, c.half);
        const uint32_t state = gameStateHash();
        drawn.clear();
        draw();
        // Comparing with a list of one value also checks that the rooms were drawn exactly once in
        // the frame.
        EXPECT_EQ(std::vector<int32_t>{c.shown}, drawn) << "the roll the rooms were drawn with";
        EXPECT_EQ(0, given) << "the frame leaves the renderer upright for what follows it";
        EXPECT_EQ(state, gameStateHash()) << "drawing wrote the player's state";
    }
    g_viewSettings.screenTilting = 1;
    // The renderer mode and its hooks are globals, so they are put back for the tests that follow.
    renderMode = 0;
    glRenderer.renderSetViewRoll = nullptr;
    glRenderer.glpoly_renderRooms = nullptr;
    EXPECT_EQ(7, ps().previousViewRoll);
}
#endif

TEST_F(PlayerView, AFrameLeavesTheGameAlone)
{
    // Enemies, a camera screen with its camera, a mirror seen last frame, third person and a tilt.
    const int16_t enemy = 4100;
    giveTile(enemy, 32, 32, renderfixture::colour(1, 30));
    g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE;
    for (int k = 0; k < 3; k++)
    {
        const int i = addSprite(enemy, 1500 + 300 * k, -400 + 400 * k, 0, 1);
        spriteArray[i].extra = 5;
        // A previous position 100 units away gives the frame something to blend, so a blended
        // position written back into the sprite would change the hash.
        g_actor[i].prevX = spriteArray[i].x - 100;
    }
    giveTile(VIEWSCREEN, 32, 32, 3);
    giveTile(CAMERA1, 8, 8, 3);
    const int camera = addSprite((int16_t)CAMERA1, -2000, 2000, -6000, 1);
    const int screen = addSprite((int16_t)VIEWSCREEN, 1000, 0, -6000, 6);
    spriteArray[screen].owner = (int16_t)camera;
    spriteArray[screen].cstat = 0x10;
    // The camera screen finds its camera through the owner set above, and this global names the
    // screen whose picture is to be rendered.
    g_cameraScreenSprite = (int16_t)screen;
    ps().position[0] = 300;
    ps().thirdPerson = 1;
    ps().viewRoll = 64;
    ps().visibility = 512;
    ticksSinceTic(2);
    const uint32_t before = gameStateHash();
    for (int frame = 0; frame < 3; frame++)
    {
        ticksSinceTic(200 + 2 * frame);
        draw();
    }
    EXPECT_EQ(before, gameStateHash());
    ASSERT_NE(nullptr, tilePixels[30713]) << "the camera screen was rendered";
    // The screen's tile is 32 by 32, and four times that is 128 in each direction.
    EXPECT_EQ(128, tileSizes[30713].x) << "even repeats: four times the screen's picture";
    EXPECT_EQ(128, tileSizes[30713].y);
}

TEST_F(PlayerView, GeometrySectorsPutEverythingBack)
{
    // GT: the camera's room is a geometry sector whose sprites are drawn again in a view sector far east.
    selectGame(0x40);
    WorldBuilder b;
    b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
    b.sector(WorldBuilder::box(12000, -4096, 20096, 4096), -16384, 0);
    b.link();
    renderfixture::dressSector(0);
    renderfixture::dressSector(1);
    sectorArray[0].lotag = 848;
    g_view.geometryCount = 1;
    g_view.geometry[0] = GeometrySector{0, {1, 1}, {-16000, -16000}, {0, 0}};
    const int16_t thing = 4300;
    giveTile(thing, 32, 32, renderfixture::colour(6, 30));
    for (int k = 0; k < 3; k++)
        addSprite(thing, 1000 + 500 * k, 200 * k, 0, 0, 0);
    // These two stand in the view sector from the start, so they must be kept apart from the
    // room's sprites when those are drawn there and sorted back.
    for (int k = 0; k < 2; k++)
        addSprite(thing, 14000 + 500 * k, 0, 0, 0, 1);
    ticksSinceTic(4);
    const uint32_t before = gameStateHash();
    draw();
    EXPECT_EQ(before, gameStateHash()) << "positions, sectors and the order of the sector lists come back";
    int32_t inRoom = 0;
    // The sector's sprites form a linked list that ends at a negative index. A sprite left behind
    // in the view sector would make the count less than 4, and one brought back by mistake would
    // make it more.
    for (int32_t i = spriteLists.sectorHead[0]; i >= 0; i = spriteLists.sectorNext[i])
        inRoom++;
    EXPECT_EQ(4, inRoom) << "the player and the three sprites";
}

// Two rooms side by side for the linked and portal rooms: the viewer's room and a second room east of it.
void buildTwoRooms()
{
    WorldBuilder b;
    b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
    // Ceiling and floor differ from the first room's -16384 and 0, so a plane that a frame moves
    // from one room's height to the other's and does not put back shows up in the state hash.
    b.sector(WorldBuilder::box(12000, -4096, 20096, 4096), -32768, 8192);
    b.link();
    renderfixture::dressSector(0);
    renderfixture::dressSector(1);
}

TEST_F(PlayerView, LinkedRoomPutsThePlanesBack)
{
    buildTwoRooms();
    g_sectorViewFlags[1] = 1;
    const int e = addSprite((int16_t)SECTOREFFECTOR, 0, 0, -16384, 3, 0);
    const int partner = addSprite((int16_t)SECTOREFFECTOR, 16000, 0, 8192, 3, 1);
    spriteArray[e].lotag = 40;
    // The two effectors name each other through vely, one in each room and 16000 units apart in x.
    spriteArray[e].vely = (int16_t)partner;
    spriteArray[partner].vely = (int16_t)e;
    for (int looking = 0; looking < 2; looking++)
    {
        // Looking up (the effector at the ceiling) and down (at the floor).
        spriteArray[e].z = looking ? 0 : -16384;
        g_view.linkedRoomEffector = e;
        ticksSinceTic(4);
        // The hash is taken after the effector's height is set, so it covers only what the draw
        // itself changes.
        const uint32_t before = gameStateHash();
        draw();
        EXPECT_EQ(before, gameStateHash()) << "looking " << (looking ? "down" : "up");
        EXPECT_EQ(0, tileSizes[562].x) << "the portal picture is never drawn";
        EXPECT_EQ(0, g_view.linkedRoomState);
    }
    // A partner that is no live sprite is no linked room.
    spriteArray[e].vely = -3;
    g_view.linkedRoomEffector = e;
    const uint32_t before = gameStateHash();
    draw();
    EXPECT_EQ(before, gameStateHash());
}

TEST_F(PlayerView, PortalRoomsPutThePlanesBack)
{
    selectGame(0x80 | 0x40);
    buildTwoRooms();
    const int portal = addSprite(200, 0, 0, 0, 15, 0);
    spriteArray[portal].lotag = 152;
    // The sprites of one portal belong together by the shared hitag 7, while their lotags, 150 to
    // 153, tell their parts in it.
    spriteArray[portal].hitag = 7;
    spriteArray[portal].ang = 512;
    const int s1 = addSprite(1, 0, 0, 0, 0, 0);
    spriteArray[s1].lotag = 150;
    spriteArray[s1].hitag = 7;
    const int s2 = addSprite(1, 16000, 0, 0, 0, 1);
    spriteArray[s2].lotag = 151;
    spriteArray[s2].hitag = 7;
    const int plane = addSprite(1, 16000, 100, 0, 0, 1);
    spriteArray[plane].lotag = 153;
    spriteArray[plane].hitag = 7;
    for (int round = 0; round < 2; round++)
    {
        // Marks tile 13 as seen: bit 5 of byte 1, since 13 = 8 + 5. It is set before each draw so
        // that both rounds start from the same mark.
        tileDrawnBits[13 >> 3] |= 1 << (13 & 7);
        ticksSinceTic(4 + round);
        const uint32_t before = gameStateHash();
        draw();
        EXPECT_EQ(before, gameStateHash()) << "round " << round;
        // This is the ceiling height buildTwoRooms gave the second room, checked by value as well
        // as through the hash.
        EXPECT_EQ(-32768, sectorArray[1].ceilingz);
        // The second round's partner is missing: sprite 0 stands in for it.
        spriteArray[s2].lotag = 0;
    }
}

// The game's state around tics: the map, the lists, ActorData, the players, the generator and the tic counters.
struct TicState
{
    std::vector<Sector> sectors = std::vector<Sector>(MAX_SECTORS);
    std::vector<Wall> walls = std::vector<Wall>(MAX_WALLS);
    std::vector<Sprite> sprites = std::vector<Sprite>(MAX_SPRITES);
    std::vector<ActorData> actors = std::vector<ActorData>(MAX_SPRITES);
    SpriteLists lists = {};
    PlayerState player = {};
    uint32_t seed = 0;
    // The arrays are copied byte for byte, so pointers within the records still point to where
    // they did and what they point to is not saved.
    void save()
    {
        memcpy(sectors.data(), sectorArray, sizeof(Sector) * MAX_SECTORS);
        memcpy(walls.data(), wallArray, sizeof(Wall) * MAX_WALLS);
        memcpy(sprites.data(), spriteArray, sizeof(Sprite) * MAX_SPRITES);
        memcpy(actors.data(), g_actor, sizeof(ActorData) * MAX_SPRITES);
        lists = spriteLists;
        player = *g_playerState[0];
        seed = g_randomSeed;
    }
    void restore() const
    {
        memcpy(sectorArray, sectors.data(), sizeof(Sector) * MAX_SECTORS);
        memcpy(wallArray, walls.data(), sizeof(Wall) * MAX_WALLS);
        memcpy(spriteArray, sprites.data(), sizeof(Sprite) * MAX_SPRITES);
        memcpy(g_actor, actors.data(), sizeof(ActorData) * MAX_SPRITES);
        spriteLists = lists;
        *g_playerState[0] = player;
        g_randomSeed = seed;
        // The counters and input positions from here on are not recorded by save but start again
        // from zero. With the read position and the end both at 0, the input queue is empty and
        // the test can fill it from its first slot.
        g_moveThingsCount = 0;
        g_everyOtherTime = 0;
        g_inputReadPos = 0;
        g_player[0].inputFifoEnd = 0;
    }
};

TEST_F(PlayerView, TicsEndAlikeDrawnOrNot)
{
    const int16_t enemy = 4100;
    giveTile(enemy, 32, 32, renderfixture::colour(1, 30));
    g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE | 0x1;
    giveActorCode(enemy);
    const int32_t action = addAction(0, 1, 5);
    for (int k = 0; k < 4; k++)
    {
        const int i = addSprite(enemy, 1500 + 300 * k, -400 + 300 * k, 0, 1);
        spriteArray[i].extra = 5;
        g_actor[i].scriptWord[4] = action;
    }
    ps().thirdPerson = 1;
    ps().visibility = 100;
    g_ticsEnabled = 1;
    g_settings.playerCount = 1;
    TicState start;
    // Saved once, after all of the setup, so the undrawn and the drawn run both begin from the
    // same state.
    start.save();
    const uint32_t begin = gameStateHash();
    uint32_t ends[2] = {};
    for (int drawn = 0; drawn < 2; drawn++)
    {
        start.restore();
        for (int tic = 0; tic < 8; tic++)
        {
            g_inputFifo[tic][0] = InputRecord{};
            g_inputFifo[tic][0].velocityX = 600;
            g_inputFifo[tic][0].turning = 3 << 16;
            // The end moves one past the record just written, so the tic that follows finds this
            // one new input; the record has to be complete before that.
            g_player[0].inputFifoEnd = tic + 1;
            Game_RunTic();
            if (drawn)
                for (int frame = 0; frame < 3; frame++)
                {
                    // The three frames fall at the start, the middle and the end of the four ticks
                    // of a tic.
                    ticksSinceTic(frame * 2);
                    draw();
                }
        }
        ends[drawn] = gameStateHash();
    }
    // If the tics did nothing, both runs would end alike anyway; this check gives the next one its
    // meaning.
    EXPECT_NE(begin, ends[0]) << "the tics ran";
    EXPECT_EQ(ends[0], ends[1]) << "drawing between the tics changed how they ended";
}

TEST_F(PlayerView, HtDrugViewWidensInSteps)
{
    selectGame(0xC0);
    ps().drugMode = 3;
    ps().drugStage = 0;
    ps().drugTimer = 0;
    // The timer starts at 0 and steps until it has caught up with the clock, so 10 ticks bring
    // five steps and a range of 65536 + 25000 = 90536.
    ticksSinceTic(10);
    draw();
    // Five steps of two clock ticks each: the viewing range widens by 5000 a step from 65536.
    EXPECT_EQ(5, (int32_t)ps().drugRampStep);
    EXPECT_EQ(10, (int32_t)ps().drugTimer);
    EXPECT_EQ(65536 + 5 * 5000, (int32_t)ps().drugViewRange);
    EXPECT_EQ(65536 + 5 * 5000, viewWindow.projectionRange);

    // Past three times the range the pulse begins; a paused game steps nothing.
    ps().drugRampStep = 27;
    ticksSinceTic(12);
    draw();
    EXPECT_EQ(2, +ps().drugStage);
    EXPECT_EQ(3 * 65536, +ps().drugViewRange);
    g_settings.pause = 1;
    // The clock runs on to 40 while the game is paused, yet the timer must stay at 12.
    ticksSinceTic(40);
    draw();
    EXPECT_EQ(12, +ps().drugTimer);
}

TEST_F(PlayerView, PausedCameraSitsAtTheCurrentTic)
{
    ps().previousPosition[0] = -400;
    ps().position[0] = 400;
    ps().previousAngle = 100 << 16;
    ps().angle = 300 << 16;
    g_settings.pause = 1;
    // Without the pause, one tick would bring the camera at most a quarter of the way, to -200 in
    // x and 150 in angle, so the values below show that the blend was skipped.
    ticksSinceTic(1);
    draw();
    EXPECT_EQ(65536, g_viewFraction);
    EXPECT_EQ(400, g_viewCamera.x);
    EXPECT_EQ(300 << 16, g_viewCamera.angle);
}

} // namespace
