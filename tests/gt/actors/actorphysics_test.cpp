// Gravity on actors: the step by sector kind, the fall caps, landing.
#include "actorworld.h"

#include "actorphysics.h"

#include <gtest/gtest.h>

namespace
{

using GravityTest = ActorWorld;

// Each case puts one sprite into sector 0, whose floor is at z 0, runs a single gravity step and
// checks height and speed. Height grows downwards, so a sprite in the air has a negative z and a
// falling one a positive velz.
TEST_F(GravityTest, StepCapAndLanding)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        int16_t lotag;
        uint16_t floorflags;
        // The tile numbers are held by pointer and read inside the loop, after selectGame has run
        // for the case. A null floorTile gives the sector floor tile 0.
        const int32_t *floorTile;
        const int32_t *tile;
        int32_t z;
        int16_t zvel;
        int32_t zAfter;
        int16_t zvelAfter;
    };
    // The dry step is 176: speed 100 becomes 276 and the sprite drops by that new speed. Under
    // water the step is 29. The fast water case ends at 3173, above 3123 + 29 = 3152, because a
    // speed of 3123 is first set to 3144 and then gets its step. The dry cap works the other way
    // round: the result never exceeds 6144, even from 7000. Flags 0xC0 cut the biker's step to a
    // quarter, 44, and that of BIKERBV2 to an eighth, 22.
    const Case cases[] = {
        {"dry, falling", 0x01, 0, 0, nullptr, &BLOOD, -8000, 100, -8000 + 276, 276},
        {"dry, at the cap", 0x01, 0, 0, nullptr, &BLOOD, -16000, 6144, -16000 + 6144, 6144},
        {"dry, over the cap", 0x01, 0, 0, nullptr, &BLOOD, -16000, 7000, -16000 + 6144, 6144},
        {"under water", 0x01, 2, 0, nullptr, &BLOOD, -16000, 3123, -16000 + 3144 + 29, 3144 + 29},
        {"under water, slow", 0x01, 2, 0, nullptr, &BLOOD, -16000, 100, -16000 + 129, 129},
        {"space floor", 0x01, 0, 1, &MOONSKY1, &BLOOD, -8000, 100, -7900, 100},
        {"lands", 0x01, 0, 0, nullptr, &BLOOD, -300, 500, -256, 0},
        {"rests", 0x01, 0, 0, nullptr, &BLOOD, 100, 0, -256, 0},
        {"HT biker", 0xC0, 0, 0, nullptr, &BIKERB, -8000, 0, -8000 + 44, 44},
        {"HT biker two", 0xC0, 0, 0, nullptr, &BIKERBV2, -8000, 0, -8000 + 22, 22},
        {"GT biker", 0x40, 0, 0, nullptr, &BIKERB, -8000, 0, -8000 + 176, 176},
    };
    for (const Case &c : cases)
    {
        // The fixture has already been set up once for the test; running it again for each case
        // keeps sprites and sector fields of the previous case out of this one.
        SetUp();
        selectGame(c.gameFlags);
        sectorArray[0].lotag = c.lotag;
        sectorArray[0].floorflags = c.floorflags;
        sectorArray[0].floorpicnum = c.floorTile ? (int16_t)*c.floorTile : 0;
        sectorArray[0].ceilingpicnum = 0;
        int i = mapSprite(0, 1000, 1000, c.z, *c.tile, 5);
        spriteArray[i].velz = c.zvel;
        Actor_ApplyGravity(i);
        // A landing sprite stops 256 above the floor with no speed left: -300 + 500 would be 200,
        // below the floor, so it ends at -256. One that starts below the floor, at 100, is lifted
        // to the same height.
        EXPECT_EQ(c.zAfter, spriteArray[i].z) << c.name;
        EXPECT_EQ(c.zvelAfter, spriteArray[i].velz) << c.name;
        EXPECT_EQ(0, g_actor[i].floorZ) << c.name << ": a loose sprite takes the sector's floor";
    }
}

// Awake and sleeping actors measure the floor around them: a sprite standing on a crate lands on it.
TEST_F(GravityTest, ActorsMeasureTheFloorAroundThem)
{
    int crate = mapSprite(0, 1000, 1000, 0, BLOOD, 0);
    spriteArray[crate].cstat = 0x21; // a blocking floor sprite
    spriteArray[crate].z = -2048;
    int i = mapSprite(0, 1000, 1000, -2400, TEDDYBEAR, 1);
    spriteArray[i].clipdist = 32;
    Actor_ApplyGravity(i);
    EXPECT_EQ(-2048, g_actor[i].floorZ);
    // One step from -2400 reaches -2224, which is past the resting height of -2304 over the crate,
    // so the sprite is set down there. Measured against the sector's floor at 0 it would still be
    // falling at -2224.
    EXPECT_EQ(-2048 - 256, spriteArray[i].z);
}

} // namespace

// ---- distances, angles, the nearest player, rigid sector moves and the deletion ring ----

#include "physicsworld.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

// The estimates written the long way: sorted magnitudes in 64 bits.
int64_t slowDistance3D(int64_t dx, int64_t dy, int64_t dz)
{
    // Shifting a negative number rounds it down, so a height difference of -17 counts as 2 while
    // 17 counts as 1. The order of shift and magnitude therefore changes the result.
    int64_t v[3] = {std::llabs(dx), std::llabs(dy), std::llabs((int64_t)((int32_t)dz >> 4))};
    std::sort(v, v + 3);
    int64_t largest = v[2], rest = v[0] + v[1];
    // Each division truncates by itself, so the terms must not be merged. For (-300, 400, 16000)
    // the height becomes 1000 and is the largest: 1000 - 62 + 175 + 87 = 1200.
    return largest - largest / 16 + rest / 4 + rest / 8;
}
int64_t slowDistance2D(int64_t dx, int64_t dy)
{
    int64_t a = std::llabs(dx), b = std::llabs(dy);
    // A difference along one axis is returned exactly. Without this exit 700 would come out as 700
    // - 21 - 5 = 674.
    if (a == 0 || b == 0)
        return a + b;
    int64_t large = std::max(a, b), small = std::min(a, b);
    int64_t t = small + small / 2;
    // For 300 and 400, t is 450 and the sum is 400 - 12 - 3 + 112 + 7 = 504, close to the true
    // 500.
    return large - large / 32 - large / 128 + t / 4 + t / 64;
}

TEST(ApproxDistance, KnownValues)
{
    struct Case
    {
        int32_t dx, dy, dz, distance3D, distance2D;
    };
    const Case cases[] = {
        {1000, 0, 0, 938, 1000},       {0, -700, 0, 657, 700}, {1000, 1000, 0, 1313, 1360}, {-3, 4, 0, 4, 5},
        {-300, 400, 16000, 1200, 504}, {0, 0, 17, 1, 0},       {0, 0, -17, 2, 0}, // the height is shifted before it is
                                                                                  // made positive
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.distance3D, Actor_ApproxDistance3D(c.dx, c.dy, c.dz)) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(c.distance2D, Actor_ApproxDistance2D(c.dx, c.dy)) << c.dx << " " << c.dy;
    }
    // The magnitude 2147483648 does not fit a signed 32-bit integer, but the result does: a
    // sixteenth of it, 134217728, is taken off.
    EXPECT_EQ(2013265920, Actor_ApproxDistance3D(INT32_MIN, 0, 0)) << "the largest difference is measured in full";
}

TEST(ApproxDistance, MatchTheSlowFormulasAndStayNearTheTrueLength)
{
    const int32_t values[] = {0, 1, -1, 15, -16, 17, 255, -4096, 4097, 12345, -65535, 131072, 1 << 20, -(1 << 24)};
    for (int32_t x : values)
        for (int32_t y : values)
            for (int32_t z : values)
            {
                EXPECT_EQ(slowDistance3D(x, y, z), Actor_ApproxDistance3D(x, y, z)) << x << " " << y << " " << z;
                // The height is shifted here as well, so that all three differences are in the
                // same unit before they are squared.
                double exact = std::sqrt((double)x * x + (double)y * y + (double)(z >> 4) * (z >> 4));
                EXPECT_LE(Actor_ApproxDistance3D(x, y, z), exact * 1.25 + 2);
                // A difference along a single axis reads as about 15/16 of its length, 0.9375,
                // which the factor 0.85 allows. The constant 2 absorbs the truncation that
                // dominates for lengths of a few units.
                EXPECT_GE(Actor_ApproxDistance3D(x, y, z), exact * 0.85 - 2);
            }
    for (int32_t x : values)
        for (int32_t y : values)
        {
            EXPECT_EQ(slowDistance2D(x, y), Actor_ApproxDistance2D(x, y)) << x << " " << y;
            double exact = std::sqrt((double)x * x + (double)y * y);
            EXPECT_LE(Actor_ApproxDistance2D(x, y), exact * 1.05 + 1);
            EXPECT_GE(Actor_ApproxDistance2D(x, y), exact * 0.95 - 1);
        }
}

TEST(AngleDelta, ShortestTurn)
{
    struct Case
    {
        int32_t a, b, delta;
    };
    // At exactly half a turn the sign depends on where the angles lie: 0 to 1024 gives 1024, but 1
    // to 1025 gives -1024. The table fits folding angles above 1024 down by 2048 before
    // subtracting, so 1025 counts as -1023. Inputs outside 0 to 2047 wrap first, as -1 and 4095
    // do.
    const Case edges[] = {
        {0, 2047, -1}, {2047, 0, 1},   {0, 1024, 1024},    {1024, 0, -1024},  {1025, 1, 1024},   {1, 1025, -1024},
        {-1, 4095, 0}, {100, 2148, 0}, {512, 1536, -1024}, {1536, 512, 1024}, {300, 1323, 1023}, {1323, 300, -1023},
    };
    for (const Case &c : edges)
        EXPECT_EQ(c.delta, Actor_AngleDelta(c.a, c.b)) << c.a << " to " << c.b;
    // Every pair: the turn that leads from a to b, shorter than half a turn except at exactly half a turn.
    for (int32_t a = 0; a < 2048; a += 7)
        for (int32_t b = 0; b < 2048; b++)
        {
            int32_t d = Actor_AngleDelta(a, b);
            ASSERT_EQ(0, ((a + d - b) % 2048 + 2048) % 2048) << a << " to " << b;
            // The remainder of a negative number is negative in C++, so a full turn is added and
            // the remainder taken again: from 1323 to 300 the difference -1023 becomes 1025.
            int32_t around = ((b - a) % 2048 + 2048) % 2048;
            if (around == 1024)
                ASSERT_EQ(1024, std::abs(d));
            else
                ASSERT_LT(std::abs(d), 1024) << a << " to " << b;
        }
}

using PhysicsTest = PhysicsWorld;

TEST_F(PhysicsTest, SpriteDistancesAndTheCompatibilityStep)
{
    int a = mapSprite(0, 1000, 1000, -300, BLOOD);
    int b = mapSprite(0, 3000, 2500, -1000, BLOOD);
    EXPECT_EQ(Actor_ApproxDistance3D(-2000, -1500, 700), Actor_SpriteDistance3D(a, b));
    // Swapping the sprites is not neutral in 3D: a height difference of 700 shifts to 43 and -700
    // to -44, which gives 2452 one way and 2454 the other.
    EXPECT_EQ(Actor_ApproxDistance3D(2000, 1500, -700), Actor_SpriteDistance3D(b, a));
    EXPECT_EQ(Actor_ApproxDistance2D(-2000, -1500), Actor_SpriteDistance2D(a, b)) << "mode 0 adds nothing";
    engineCompatMode = 3;
    EXPECT_EQ(Actor_ApproxDistance2D(-2000, -1500) + 1, Actor_SpriteDistance2D(a, b)) << "the game's mode 3 adds 1";
}

TEST_F(PhysicsTest, BounceOffWalls)
{
    struct Case
    {
        int32_t wall;
        int16_t angle, after;
    };
    // Room 0's walls: 0 runs along +x, 1 along +y, 2 along -x, 3 along -y.
    const Case cases[] = {
        {0, 512, 1536}, {0, 100, 1948}, {1, 0, 1024}, {1, 300, 724}, {2, 512, 1536}, {3, 1024, 0}, {0, -512, 512},
    };
    for (const Case &c : cases)
    {
        // The call overwrites the angle it is given and also returns it, so it works on a copy and
        // both results are checked.
        int16_t angle = c.angle;
        EXPECT_EQ(c.after, Actor_BounceAngle(&angle, c.wall)) << "wall " << c.wall << " angle " << c.angle;
        EXPECT_EQ(c.after, angle);
    }
}

TEST_F(PhysicsTest, NearestPlayerInSinglePlayerIsTheLocalOneAlive)
{
    int s = mapSprite(0, 1000, 1000, 0, BLOOD);
    addPlayer(0, 0, 3000, 500, 0, 0); // dead
    g_myPlayer = 0;
    int32_t d = -1;
    EXPECT_EQ(0, Actor_NearestPlayer(s, &d));
    const PlayerState &ps = *g_playerState[0];
    // The distance is the plain sum of the axis differences, not the estimate tested above. The
    // height difference is offset by 7168 and divided by 16.
    int32_t expected = 2000 + 500 + std::abs(ps.previousPosition[2] - 0 + 7168) / 16;
    EXPECT_EQ(expected, d) << "measured from the previous-tic position, whatever the health";
    EXPECT_EQ(0, Actor_NearestPlayer(s, nullptr));
}

TEST_F(PhysicsTest, NearestLivingPlayerInTheList)
{
    g_settings.playerCount = 4;
    int s = mapSprite(0, 2000, 2000, -1000, BLOOD);
    addPlayer(0, 0, 3900, 2000, 0, 0); // dead, and nearest
    addPlayer(1, 0, 2000, 400, 0);
    addPlayer(2, 0, 400, 2000, 0); // as far as player 1
    addPlayer(3, 0, 2100, 2100, 0);
    for (int p = 0; p < 4; p++)
    {
        PlayerState &ps = *g_playerState[p];
        // The current position is ignored: only the previous one counts.
        ps.position[0] = 2000;
        // By current position all the players now stand on the sprite, so measuring from it would
        // lose the differences the cases rely on: 1600 for players 1 and 2 and 200 for player 3.
        ps.position[1] = 2000;
    }

    struct Case
    {
        const char *name;
        std::vector<int> order;
        std::vector<int> dead;
        int expected;
    };
    const Case cases[] = {
        {"nearest alive", {0, 1, 2, 3}, {}, 3},
        {"tie: first in the list", {0, 1, 2}, {}, 1},
        {"tie: list order, not numbers", {0, 2, 1}, {}, 2},
        {"only the connected ones", {0, 1}, {}, 1},
        {"nobody alive", {0, 1, 2, 3}, {1, 2, 3}, 0},
    };
    for (const Case &c : cases)
    {
        linkPlayers(c.order);
        // Deaths from the previous case are undone here. Player 0 is left out and stays dead
        // throughout.
        for (int p = 1; p < 4; p++)
            spriteArray[g_playerState[p]->spriteIndex].extra = 100;
        for (int p : c.dead)
            spriteArray[g_playerState[p]->spriteIndex].extra = 0;
        int32_t d = -1;
        EXPECT_EQ(c.expected, Actor_NearestPlayer(s, &d)) << c.name;
        // Three deaths on top of player 0 leave nobody alive; the answer is then player 0 and the
        // distance the largest 32-bit value.
        if (c.dead.size() == 3)
            EXPECT_EQ(2147483647, d) << c.name;
        else
        {
            const PlayerState &ps = *g_playerState[c.expected];
            int32_t expected = std::abs(ps.previousPosition[0] - 2000) + std::abs(ps.previousPosition[1] - 2000) +
                               std::abs(ps.previousPosition[2] + 1000 + 7168) / 16;
            EXPECT_EQ(expected, d) << c.name;
        }
    }

    // A server host makes it a network game even for one configured player.
    g_settings.playerCount = 1;
    g_netServerHost = (_ENetHost *)&g_settings;
    linkPlayers({0, 1});
    spriteArray[g_playerState[1]->spriteIndex].extra = 100;
    // Player 0 is dead, so answering 1 shows that the list was searched for a living player.
    EXPECT_EQ(1, Actor_NearestPlayer(s, nullptr));
    g_netServerHost = nullptr;
}

TEST_F(PhysicsTest, DragSectorWallsTurnsTheStoredPoints)
{
    // Room 0 around an effector at its centre; the points are stored from entry 5 on.
    int e = mapSprite(0, 2048, 2048, 0, SECTOREFFECTOR, 3);
    const int32_t offsets[4][2] = {{-2048, -2048}, {2048, -2048}, {2048, 2048}, {-2048, 2048}};
    for (int k = 0; k < 4; k++)
    {
        g_movingSectorPoints.points[5 + k][0] = offsets[k][0];
        g_movingSectorPoints.points[5 + k][1] = offsets[k][1];
    }
    g_actor[e].scriptWord[1] = 5;
    g_actor[e].scriptWord[2] = 512 + 2048; // masked to a quarter turn
    spriteArray[e].velx = 100;
    spriteArray[e].ang = 512;
    // The effector moves first, 100 units along +y, and the walls are then placed around its new
    // position. Wall 0, stored as (-2048, -2048), turns to (2048, -2048) and lands at (4096, 100).
    Actor_DragSectorWalls(e);
    EXPECT_EQ(2048, spriteArray[e].x);
    EXPECT_EQ(2148, spriteArray[e].y);
    // A quarter turn maps (x, y) to (-y, x).
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(2048 - offsets[k][1], wallArray[k].x) << "wall " << k;
        EXPECT_EQ(2148 + offsets[k][0], wallArray[k].y) << "wall " << k;
    }

    // An entry outside the table, from a script word, moves nothing.
    int32_t before[4][2];
    for (int k = 0; k < 4; k++)
    {
        before[k][0] = wallArray[k].x;
        before[k][1] = wallArray[k].y;
    }
    spriteArray[e].velx = 0;
    // The first two walls still find entries inside the table and may move; walls 2 and 3 fall
    // past its end, so only those are compared.
    g_actor[e].scriptWord[1] = MOVING_SECTOR_POINTS - 2;
    Actor_DragSectorWalls(e);
    for (int k = 2; k < 4; k++)
    {
        EXPECT_EQ(before[k][0], wallArray[k].x) << "wall " << k;
        EXPECT_EQ(before[k][1], wallArray[k].y) << "wall " << k;
    }
    // Wall 0 is read again because the previous call had a valid entry for it.
    const int32_t firstX = wallArray[0].x, firstY = wallArray[0].y;
    // With the largest start entry, adding the offset of the second wall would already overflow a
    // 32-bit sum, so the range check has to cope with that too.
    g_actor[e].scriptWord[1] = INT32_MAX;
    Actor_DragSectorWalls(e);
    EXPECT_EQ(firstX, wallArray[0].x);
    EXPECT_EQ(firstY, wallArray[0].y);
}

TEST_F(PhysicsTest, DeletionRing)
{
    // Size 0: at once.
    g_spriteQueueSize = 0;
    int a = mapSprite(0, 100, 100, 0, BLOOD, 5);
    Actor_QueueForDeletion(a);
    EXPECT_EQ(SPRITE_FREE, spriteArray[a].statnum);

    // Size 2: the third sprite queued shrinks the first away; nothing is deleted.
    g_spriteQueueSize = 2;
    int s[3];
    for (int k = 0; k < 3; k++)
        s[k] = mapSprite(0, 100 + k, 100, 0, BLOOD, 5);
    for (int k = 0; k < 3; k++)
        Actor_QueueForDeletion(s[k]);
    EXPECT_EQ(0, spriteArray[s[0]].xsize);
    EXPECT_EQ(32, spriteArray[s[1]].xsize);
    EXPECT_EQ(32, spriteArray[s[2]].xsize);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(5, spriteArray[s[k]].statnum);
    // The third sprite wrapped round to slot 0 and replaced the first, which leaves slot 1,
    // holding s[1], as the next one to be overwritten.
    EXPECT_EQ(s[2], DeletionRing.sprites[0]);
    EXPECT_EQ(s[1], DeletionRing.sprites[1]);
    EXPECT_EQ(1, DeletionRing.writePosition);

    // The ring keeps indices: a sprite that took a queued index over is shrunk when the ring comes round.
    A_DeleteSprite(s[1]);
    int reused = mapSprite(0, 500, 500, 0, BLOOD, 1);
    // The rest of this step depends on the new sprite getting the freed index, hence the hard
    // stop.
    ASSERT_EQ(s[1], reused);
    int last = mapSprite(0, 600, 600, 0, BLOOD, 5);
    Actor_QueueForDeletion(last);
    EXPECT_EQ(0, spriteArray[reused].xsize);

    // Level entry empties the ring; a ring larger than the table counts as the table.
    Actor_ClearDeletionRing();
    for (int16_t q : DeletionRing.sprites)
        ASSERT_EQ(-1, q);
    g_spriteQueueSize = 5000;
    // Starting at the last slot shows the limit: a size of 5000 is treated as 1024, so the
    // position wraps to 0 after slot 1023 instead of going on to 1024.
    DeletionRing.writePosition = 1023;
    int big = mapSprite(0, 700, 700, 0, BLOOD, 5);
    Actor_QueueForDeletion(big);
    EXPECT_EQ(big, DeletionRing.sprites[1023]);
    EXPECT_EQ(0, DeletionRing.writePosition);
}

} // namespace
