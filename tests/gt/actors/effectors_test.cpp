// The effector pass and the rotating and sliding effectors: sectors turning about a pivot with what rides them,
// the rising bridge, swinging and sliding doors, stretching bridges, conveyors and rolling platforms.
#include "effectorworld.h"

#include "geometry.h"

#include <vector>

namespace
{

struct EffectorPass : EffectorWorld
{
};

// Types without a rule of their own (or of another game) change nothing and draw nothing.
TEST_F(EffectorPass, UnlistedTypesDoNothing)
{
    struct Case
    {
        int32_t game;
        int16_t lotag;
    } cases[] = {{0x01, 7},   {0x01, 23}, {0x01, 37},  {0x01, 38},   {0x01, 40},  {0x01, 44},
                 {0x01, 46},  {0x01, 88}, {0x01, 100}, {0x01, 129},  {0x01, 132}, {0x01, 150},
                 {0x01, 157}, {0x01, -1}, {0x01, 47},  {0x01, 48},   {0x01, 156}, {0x40, 47},
                 {0x40, 156}, {0x40, 28}, {0x80, 157}, {0x01, 1000}, {0x01, 200}, {0x01, 0x7FFF}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        buildRoomWithInner(3072, 5120);
        sectorArray[1].extra = 64;
        spriteListsInitDefault();
        const int e = effector(1, 4096, 4096, 0, c.lotag, 3);
        registerWalls(e);
        g_actor[e].scriptWord[0] = 1;
        g_actor[e].scriptWord[4] = 1;
        const uint64_t before = worldHash();
        const std::vector<std::pair<int32_t, int32_t>> walls = points(1);
        const Sector sector = sectorArray[1];
        run(3);
        EXPECT_EQ(worldHash(), before) << "game " << c.game << " lotag " << c.lotag;
        EXPECT_EQ(points(1), walls) << "lotag " << c.lotag;
        EXPECT_EQ(0, memcmp(&sector, &sectorArray[1], sizeof(Sector))) << "lotag " << c.lotag;
    }
}

// A sector turning about its pivot: walls, riders and the standing player turn by the sector's extra >> 3 each tic.
TEST_F(EffectorPass, RotatingSectorTurnsItsWallsAndRiders)
{
    buildRoomWithInner(3072, 5120);
    sectorArray[1].extra = 64; // 8 units a tic
    sectorArray[1].floorflags |= 64;
    const int pivot = effector(1, 4096, 4096, 0, 1, 5);
    spriteArray[pivot].owner = -1;
    g_actor[pivot].scriptWord[0] = 1;
    const int e = effector(1, 4096, 4096, 0, 0, 5);
    spriteArray[e].owner = (int16_t)pivot;
    registerWalls(e);
    const std::vector<std::pair<int32_t, int32_t>> start = points(1);
    const int riderOnIt = prop(1, 4600, 4096, 0);
    spriteArray[riderOnIt].ang = 100;
    const int shot = prop(1, 4096, 4600, 0, RPG, 4);
    PlayerState &ps = standingPlayer(0, 1, 4500, 4096);
    ps.angle = 2040 << 16;

    run(4);

    EXPECT_EQ(spriteArray[pivot].owner, pivot) << "the pivot owns itself after its first tic";
    EXPECT_EQ(spriteArray[e].ang, 32);
    EXPECT_EQ(g_actor[e].scriptWord[2], 32);
    for (size_t k = 0; k < start.size(); k++)
    {
        int32_t turned[2];
        geomRotatePoint(0, 0, start[k].first - 4096, start[k].second - 4096, 32, turned);
        EXPECT_EQ(points(1)[k], std::make_pair(4096 + turned[0], 4096 + turned[1])) << "wall " << k;
    }
    int32_t rider[2] = {4600, 4096}, player[2] = {4500, 4096};
    for (int t = 0; t < 4; t++)
    {
        geomRotatePoint(4096, 4096, rider[0], rider[1], 8, rider);
        geomRotatePoint(4096, 4096, player[0], player[1], 8, player);
    }
    EXPECT_EQ(spriteArray[riderOnIt].x, rider[0]);
    EXPECT_EQ(spriteArray[riderOnIt].y, rider[1]);
    EXPECT_EQ(spriteArray[riderOnIt].ang, 132);
    EXPECT_EQ(spriteArray[shot].x, 4096) << "projectiles are not carried";
    EXPECT_EQ(spriteArray[shot].y, 4600);
    EXPECT_EQ(ps.position[0], player[0]);
    EXPECT_EQ(ps.position[1], player[1]);
    EXPECT_EQ(ps.bobOrigin[0], player[0]) << "the bob position moves with the player";
    EXPECT_EQ(ps.angle, (2072 << 16) & 0x7FFFFFF) << "the q16 angle wraps within a turn";
}

// The pivot's word 0 says whether the sector turns: 0 still, 2 the effector ends; a pivot of lotag -1 ends it too.
TEST_F(EffectorPass, PivotStatesStopOrEndTheRotation)
{
    struct Case
    {
        int32_t pivotWord0;
        int16_t pivotLotag;
        int16_t owner; // -2: the pivot
        bool deleted;
        int16_t angle;
    } cases[] = {{0, 1, -2, false, 0},
                 {2, 1, -2, true, 0},
                 {1, -1, -2, true, 0},
                 {1, 1, -2, false, 16},
                 {1, 1, 20000, false, 0}};
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        sectorArray[1].extra = 64;
        const int pivot = effector(1, 4096, 4096, 0, c.pivotLotag, 5);
        g_actor[pivot].scriptWord[0] = c.pivotWord0;
        spriteArray[pivot].ang = 1500; // turns the other way
        const int e = effector(1, 4096, 4096, 0, 0, 5);
        spriteArray[e].owner = c.owner == -2 ? (int16_t)pivot : c.owner;
        registerWalls(e);
        run(2);
        EXPECT_EQ(isFree(e), c.deleted) << "pivot word 0 " << c.pivotWord0 << " lotag " << c.pivotLotag;
        if (!c.deleted)
        {
            EXPECT_EQ(spriteArray[e].ang, -c.angle) << "pivot word 0 " << c.pivotWord0;
        }
    }
}

// The rise-and-turn bridge (sector lotag 30): the turn counter, the turn direction and the floor's 512 a tic.
TEST_F(EffectorPass, RisingBridgeTurnsWhileItsFloorMoves)
{
    struct Case
    {
        int16_t extra;
        uint8_t clipdist;
        int16_t counter;
        int32_t floor;
        int16_t counterAfter;
        int16_t angleAfter;
        int32_t floorAfter;
    } cases[] = {
        {1, 0, 0, 2048, 8, -4, 1024},                                   // rising: the floor comes up to z
        {1, 1, 0, 300, 8, 4, 0},                                        // within 512 it lands on z
        {1, 0, 256, -2048, 256, 0, -1024},                              // turned fully: only the floor moves
        {3, 0, 8, 0, 0, 4, 1024},                                       // back down to word 3
        {3, 1, 0, 0, 0, 0, 1024},          {2, 0, 8, 2048, 8, 0, 2048}, // any other extra: only the walls are redrawn
    };
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, c.floor);
        sectorArray[1].extra = 64; // 8 >> 2 = 2 units a tic
        sectorArray[1].lotag = 30;
        const int pivot = effector(1, 4096, 4096, 0, 1, 5);
        const int e = effector(1, 4096, 4096, 0, 0, 5);
        spriteArray[e].owner = (int16_t)pivot;
        spriteArray[e].extra = c.extra;
        spriteArray[e].clipdist = c.clipdist;
        g_actor[e].savedPal = c.counter;
        g_actor[e].scriptWord[3] = 1024;
        registerWalls(e);
        run(2);
        EXPECT_EQ(g_actor[e].savedPal, c.counterAfter) << "extra " << c.extra << " counter " << c.counter;
        EXPECT_EQ(spriteArray[e].ang, c.angleAfter) << "extra " << c.extra << " counter " << c.counter;
        EXPECT_EQ(sectorArray[1].floorz, c.floorAfter) << "extra " << c.extra << " counter " << c.counter;
    }
}

struct SwingDoor : EffectorWorld
{
    int e = -1;
    // The door is sector 1 (3072..4096 square) hinged just inside its corner, at (3080, 3080), where the effector
    // stays in the door's sector; 16 units of swing a tic.
    void SetUp() override
    {
        EffectorWorld::SetUp();
        buildRoomWithInner(3072, 4096);
        sectorArray[1].extra = 64;
        e = effector(1, 3080, 3080, 0, 11);
        g_actor[e].scriptWord[3] = 2;
        registerWalls(e);
        g_actor[e].scriptWord[4] = 1; // set going
    }
    // A point just inside the door's south wall (from its third point to its fourth), wherever the door is now.
    static std::pair<int32_t, int32_t> insideSouthWall(void)
    {
        const std::vector<std::pair<int32_t, int32_t>> p = points(1);
        int32_t cx = 0, cy = 0;
        for (const auto &q : p)
        {
            cx += q.first / 4;
            cy += q.second / 4;
        }
        const int32_t mx = (p[2].first + p[3].first) / 2, my = (p[2].second + p[3].second) / 2;
        return {mx + (cx - mx) / 40, my + (cy - my) / 40};
    }
};

TEST_F(SwingDoor, SwingsUntilAQuarterTurnAndRoundsItsAngle)
{
    const std::vector<std::pair<int32_t, int32_t>> start = points(1);
    run(31);
    EXPECT_EQ(g_actor[e].scriptWord[2], 496);
    EXPECT_EQ(g_actor[e].scriptWord[4], 497);
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[4], 0) << "the swing stops at 512";
    EXPECT_EQ(g_actor[e].scriptWord[2], 512) << "rounded down to a multiple of 256";
    for (size_t k = 0; k < start.size(); k++)
    {
        int32_t turned[2];
        geomRotatePoint(0, 0, start[k].first - 3080, start[k].second - 3080, 512, turned);
        EXPECT_EQ(points(1)[k], std::make_pair(3080 + turned[0], 3080 + turned[1])) << "wall " << k;
    }
    run(5);
    EXPECT_EQ(g_actor[e].scriptWord[2], 512) << "a stopped door stays";
}

TEST_F(SwingDoor, APlayerInTheWaySendsItBackAndItWaits)
{
    run(4);
    const auto at = insideSouthWall();
    const int blocker = mapSprite(1, at.first, at.second, 0, APLAYER, 10);
    spriteArray[blocker].owner = (int16_t)blocker;
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[2], 48) << "one step back";
    EXPECT_EQ(g_actor[e].scriptWord[4], 49);
    EXPECT_EQ(g_actor[e].scriptWord[5], 8);
    spriteDelete(blocker);
    run(8);
    EXPECT_EQ(g_actor[e].scriptWord[2], 48) << "it waits 8 tics";
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[2], 64);
}

TEST_F(SwingDoor, ALiveEnemyInTheWayHoldsIt)
{
    run(2);
    const auto at = insideSouthWall();
    const int enemy = prop(1, at.first, at.second, 0, LIZTROOP, 1);
    spriteArray[enemy].extra = 10;
    const std::vector<std::pair<int32_t, int32_t>> walls = points(1);
    run(3);
    EXPECT_EQ(g_actor[e].scriptWord[2], 32);
    EXPECT_EQ(g_actor[e].scriptWord[5], 0) << "no pause: it only waits";
    EXPECT_EQ(points(1), walls);
    spriteArray[enemy].extra = 0; // dead: no longer in the way
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[2], 48);
}

// A sliding door moves 16 along its angle for each step of word 3 up to yvel >> 3, then stops.
TEST_F(EffectorPass, SlidingDoorOpensAndClosesByWord3)
{
    struct Case
    {
        int16_t yvel;
        int32_t direction;
        int32_t steps;
        int tics;
        int32_t stepsAfter;
        int32_t moved;
        int32_t directionAfter;
    } cases[] = {
        {64, 1, 0, 8, 8, 128, 1}, // 8 steps open
        {64, 1, 0, 9, 8, 128, 0}, // and the ninth tic stops it
        {7, 1, 0, 1, 0, 0, 0},    // yvel below 8 stops on the first tic
        {64, 2, 3, 3, 0, -48, 2}, // closing
        {64, 2, 3, 4, 0, -48, 0},
    };
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 4096);
        const int e = effector(1, 3080, 3080, 0, 15);
        spriteArray[e].vely = c.yvel;
        spriteArray[e].ang = c.direction == 1 ? 0 : 1024;
        g_actor[e].scriptWord[3] = c.steps;
        g_actor[e].scriptWord[4] = c.direction;
        registerWalls(e);
        run(c.tics);
        EXPECT_EQ(g_actor[e].scriptWord[3], c.stepsAfter) << "yvel " << c.yvel << " tics " << c.tics;
        EXPECT_EQ(g_actor[e].scriptWord[4], c.directionAfter) << "yvel " << c.yvel << " tics " << c.tics;
        EXPECT_EQ(spriteArray[e].x, 3080 + c.moved) << "yvel " << c.yvel << " tics " << c.tics;
        EXPECT_EQ(points(1)[0].first, 3072 + c.moved) << "the walls go with it";
    }
}

// A stretching bridge pushes its two edge walls, what lies on it and the standing player 8 a tic.
TEST_F(EffectorPass, StretchingBridgeMovesItsEdgeWallsAndRiders)
{
    buildRoomWithInner(3072, 4096);
    const int e = effector(1, 4000, 3584, 0, 20);
    spriteArray[e].vely = 256; // stops when word 3 >> 6 reaches 4
    g_actor[e].scriptWord[0] = 1;
    g_actor[e].scriptWord[1] = sectorArray[1].firstwall + 1; // the east edge: (4096, 3072) and (4096, 4096)
    g_actor[e].scriptWord[2] = sectorArray[1].firstwall + 2;
    g_actor[e].scriptWord[3] = 16;
    const int onIt = prop(1, 3500, 3500, 0);
    const int falling = prop(1, 3600, 3600, -2048);
    spriteArray[falling].velz = 100;
    PlayerState &ps = standingPlayer(0, 1, 3300, 3300);
    run(3);
    EXPECT_EQ(g_actor[e].scriptWord[3], 40);
    EXPECT_EQ(spriteArray[e].x, 4024);
    EXPECT_EQ(wallArray[sectorArray[1].firstwall + 1].x, 4120);
    EXPECT_EQ(wallArray[sectorArray[1].firstwall + 2].x, 4120);
    EXPECT_EQ(spriteArray[onIt].x, 3524);
    EXPECT_EQ(spriteArray[falling].x, 3600) << "a sprite with a z velocity is not carried";
    EXPECT_EQ(ps.position[0], 3324);
    EXPECT_EQ(ps.previousPosition[0], 3324);
    EXPECT_EQ(sectorArray[1].floorxpan, (uint8_t)-3);
    run(27);
    EXPECT_EQ(g_actor[e].scriptWord[3], 256);
    EXPECT_EQ(g_actor[e].scriptWord[0], 0) << "stretched fully";
    EXPECT_EQ(spriteArray[e].x, 4000 + 8 * 29) << "the last step is taken back";
    // Edge walls named by words outside the map move no wall and break nothing.
    g_actor[e].scriptWord[0] = 2;
    g_actor[e].scriptWord[1] = 30000;
    g_actor[e].scriptWord[2] = -5;
    run(1);
    EXPECT_EQ(spriteArray[onIt].x, 3524 + 8 * 26 - 8) << "word 0 of 2 pulls it back";
}

// What a conveyor does to each sprite on it, in the first game and in GT.
TEST_F(EffectorPass, ConveyorCarriesShrinksOrLeavesBySpriteKind)
{
    struct Case
    {
        int32_t game;
        const int32_t *tile;
        int16_t statnum;
        int32_t above; // height above the floor
        int16_t zvel;
        int32_t moved; // x change after one tic, or -1: shrunk away
    } cases[] = {
        {0x01, &TEDDYBEAR, 0, 0, 0, 16},   {0x40, &TEDDYBEAR, 0, 0, 0, 32},   {0x01, &TEDDYBEAR, 0, 4095, 0, 16},
        {0x01, &TEDDYBEAR, 0, 4096, 0, 0}, {0x01, &TEDDYBEAR, 0, 0, -1, 0},   {0x01, &LIZTROOP, 1, 0, 0, 16},
        {0x01, &RPG, 4, 0, 0, 0},          {0x01, &FOOTPRINTS, 5, 0, 0, -1},  {0x40, &FOOTPRINTS, 5, 0, 0, -1},
        {0x01, &BLOODSPLAT1, 5, 0, 0, -1}, {0x40, &BLOODSPLAT1, 5, 0, 0, 32}, {0x01, &BULLETHOLE, 5, 0, 0, -1},
        {0x40, &BULLETHOLE, 5, 0, 0, 0},   {0x01, &LASERLINE, 5, 0, 0, 0},    {0x40, &LASERLINE, 5, 0, 0, 32},
        {0x01, &TRIPBOMB, 6, 0, 0, 0},     {0x40, &TRIPBOMB, 6, 0, 0, 32},    {0x01, &CRANE, 0, 0, 0, 0},
        {0x01, &BOLT1, 6, 0, 0, 0},        {0x01, &SIDEBOLT1, 6, 0, 0, 0},    {0x01, &JIBS6, 5, 0, 0, 16},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        sectorArray[1].extra = 512;
        const int e = effector(1, 4096, 4096, 0, 24);
        spriteArray[e].vely = 1024; // X = 1024 * 16384 >> 18 = 64
        const int t = prop(1, 4000, 4000, -c.above, *c.tile, c.statnum);
        spriteArray[t].velz = c.zvel;
        run(1);
        const Sprite &s = spriteArray[t];
        if (c.moved < 0)
        {
            EXPECT_EQ(s.xsize, 0) << "game " << c.game << " tile " << *c.tile;
        }
        else
        {
            EXPECT_EQ(s.xsize, 32) << "game " << c.game << " tile " << *c.tile;
            EXPECT_EQ(s.x, 4000 + c.moved) << "game " << c.game << " tile " << *c.tile << " status " << c.statnum;
            if (c.moved > 0)
            {
                EXPECT_EQ(g_actor[t].prevX, 4000) << "the previous position is the one before the push";
            }
        }
    }
}

TEST_F(EffectorPass, ConveyorPushesStandingPlayersAndPansItsFloor)
{
    struct Case
    {
        int32_t game;
        int16_t lotag;
        int32_t eyeAbove; // the eye's height above the true floor
        int32_t push;
        uint8_t pan;
    } cases[] = {
        {0x01, 24, 0, 512, 8},  {0x01, 34, 0, 512, 8}, {0x01, 24, -1, 512, 8}, // within PlayerHeight + 2303
        {0x80, 156, 0, 512, 0}, // the sequel's conveyor leaves the floor's panning
        {0x01, 156, 0, 0, 0},   // other games know no type 156
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        const int e = effector(1, 4096, 4096, 0, c.lotag);
        spriteArray[e].vely = 1024;
        PlayerState &ps = standingPlayer(0, 1, 4000, 4000);
        ps.position[2] = ps.floorZ - PlayerHeight - c.eyeAbove;
        run(1);
        EXPECT_EQ(ps.pushVelocity[0], c.push) << "game " << c.game << " lotag " << c.lotag;
        EXPECT_EQ(ps.pushVelocity[1], 0);
        EXPECT_EQ(sectorArray[1].floorxpan, c.pan) << "game " << c.game << " lotag " << c.lotag;
        // Too high above its floor, or in the air, the player gets no push.
        ps.pushVelocity[0] = 0;
        ps.position[2] = ps.floorZ - PlayerHeight - 2303;
        run(1);
        EXPECT_EQ(ps.pushVelocity[0], 0) << "game " << c.game << " lotag " << c.lotag;
        ps.position[2] = ps.floorZ - PlayerHeight;
        ps.onGround = 0;
        run(1);
        EXPECT_EQ(ps.pushVelocity[0], 0);
    }
    // Word 4 switches a conveyor off.
    selectGame(0x01);
    spriteListsInitDefault();
    buildRoomWithInner(3072, 5120);
    const int e = effector(1, 4096, 4096, 0, 24);
    spriteArray[e].vely = 1024;
    g_actor[e].scriptWord[4] = 1;
    const int t = prop(1, 4000, 4000, 0);
    run(3);
    EXPECT_EQ(spriteArray[t].x, 4000);
    EXPECT_EQ(sectorArray[1].floorxpan, 0);
}

// A rolling platform rolls 32 a tic and bobs its floor by zvel, coming back to its start every eighth tic.
TEST_F(EffectorPass, RollingPlatformBobsAndReturns)
{
    buildRoomWithInner(3072, 5120);
    const int e = effector(1, 4096, 4096, 0, 26);
    spriteArray[e].velz = 256;
    g_actor[e].scriptWord[3] = 4096;
    g_actor[e].scriptWord[4] = 4096;
    registerWalls(e);
    const int rider = prop(1, 4000, 4000, 0);
    PlayerState &ps = standingPlayer(0, 1, 4200, 4200);
    run(7);
    EXPECT_EQ(sectorArray[1].floorz, 7 * 256);
    EXPECT_EQ(spriteArray[e].x, 4096 + 7 * 32);
    EXPECT_EQ(spriteArray[rider].x, 4000 + 7 * 32);
    EXPECT_EQ(spriteArray[rider].z, 7 * 256);
    EXPECT_EQ(ps.pushVelocity[0], 7 * (32 << 5));
    run(1);
    EXPECT_EQ(sectorArray[1].floorz, 0) << "the eighth tic lifts the floor back";
    EXPECT_EQ(spriteArray[e].shade, 0);
    EXPECT_EQ(spriteArray[e].x, 4096 + 32) << "back at word 3, then one step";
}

} // namespace
