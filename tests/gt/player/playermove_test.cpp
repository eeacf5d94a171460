// The per-tic movement rules: fixed inputs on rooms built by code, compared tic by tic in positions, velocities,
// horizon, health, flags and the draws each tic takes.
#include "world.h"
#include "playerworld.h"

#include "demo.h"
#include "sectors.h"

namespace
{

// Provides one room and one player for single-rule tests. A test sets the fields its rule reads,
// runs tic with a fixed input and compares the result with exact numbers; tic returns the random
// draws taken, which are part of what is checked. Tests that loop over cases call SetUp again
// before standIn, so that nothing is left from the previous case. Heights grow downward: a smaller
// z is higher.
struct PlayerMove : PlayerWorld
{
    int sector = -1;
    // A room 32768 high with the player standing on its floor (view 10240 above it).
    PlayerState &standIn(int32_t ceilingz = -32768, int16_t lotag = 0)
    {
        sector = room(ceilingz, 0, lotag);
        return addPlayer(0, sector, 0, 0, -10240);
    }
};

// The player's own sprite, whose picture ends below the view, is neither its floor nor in its way.
TEST_F(PlayerMove, StandingStillStaysPut)
{
    PlayerState &ps = standIn();
    for (int k = 0; k < 30; k++)
        EXPECT_EQ(tic(input(0)), 0);
    EXPECT_EQ(+ps.position[0], 0);
    EXPECT_EQ(+ps.position[2], -10240);
    EXPECT_EQ(+ps.velocity[2], 0);
    EXPECT_EQ(+ps.onGround, 1);
    EXPECT_EQ(+ps.levelTime, 30);
    EXPECT_EQ(spriteArray[ps.spriteIndex].z, -10240 + PlayerHeight) << "the sprite stands an eye height below";
}

TEST_F(PlayerMove, WalkingFrictionAndTheCutOff)
{
    struct Case
    {
        const char *what;
        uint32_t bits;
        int16_t forward;
        int16_t booster;
        int16_t lotag;
        int32_t velocity;
    };
    // A forward unit adds 256, and friction keeps about 0.81 of the sum: 10 gives 2560 and leaves
    // 2078, while 9 would leave 1870 and is cut to 0. An input of 20 would leave 4156 unbraked;
    // crouching brings that to 3516 and water to 3756.
    const Case cases[] = {
        {"too slow to survive the cut-off", 0, 9, 0, 0, 0},
        {"just fast enough", 0, 10, 0, 0, 2078},
        {"a started booster doubles the speed", 0, 10, 399, 0, 4156},
        {"a full booster is not started", 0, 10, 400, 0, 2078},
        {"crouching on the ground brakes", 2, 20, 0, 0, 3516},
        {"water brakes", 0, 20, 0, 2, 3756},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn(-32768, c.lotag);
        // Slot 0 holds the booster. A full 400 means it has not been used yet, so only an amount
        // below that speeds the player up.
        ps.inventoryAmount[0] = c.booster;
        tic(input(c.bits, c.forward));
        EXPECT_EQ(+ps.velocity[0], c.velocity) << c.what;
        EXPECT_EQ(+ps.velocity[1], 0) << c.what;
    }
}

TEST_F(PlayerMove, VelocityBuildsAndDecaysToZero)
{
    PlayerState &ps = standIn();
    // Three pushes, then friction alone: (2078 + 2560) times about 0.81 gives 3764. After 2227 the
    // next value would be near 1808, which falls under the cut-off and becomes 0.
    const int32_t expected[] = {2078, 3764, 5133, 4166, 3381, 2744, 2227, 0, 0};
    for (int k = 0; k < 9; k++)
    {
        tic(input(0, k < 3 ? 10 : 0));
        EXPECT_EQ(+ps.velocity[0], expected[k]) << "tic " << k;
    }
    // Set again while the player moved, then counted down by the two still tics.
    EXPECT_EQ(+ps.idleTimer, 775) << "walking counts as activity";
}

TEST_F(PlayerMove, WalkingMovesByVelocityOverSixteenThousand)
{
    PlayerState &ps = standIn();
    tic(input(0, 1000));
    EXPECT_EQ(+ps.velocity[0], 207812);
    // The shift drops the fraction: 207812 >> 14 is 12, and the next tic adds 168695 >> 14, which
    // is 10, for a position of 22. If the move came before the walk, the first tic would still
    // show 0.
    EXPECT_EQ(+ps.position[0], 207812 >> 14) << "the walk comes before the move";
    tic(input(0, 0));
    EXPECT_EQ(+ps.velocity[0], 168695);
    EXPECT_EQ(+ps.position[0], (207812 >> 14) + (168695 >> 14));
    EXPECT_EQ(spriteArray[ps.spriteIndex].x, +ps.position[0]);
    EXPECT_GT(spriteArray[ps.spriteIndex].velx, 0) << "the speed measure of the next tic";
}

TEST_F(PlayerMove, JumpNeedsMoreThan14336OfHeadroom)
{
    struct Case
    {
        int32_t ceilingz;
        int16_t jumpCounter;
    };
    // The limit itself is too low: 14336 of headroom refuses the jump, and one unit more starts it
    // with the counter at 181.
    for (const Case &c : {Case{-14336, 0}, Case{-14337, 181}})
    {
        SetUp();
        PlayerState &ps = standIn(c.ceilingz);
        tic(input(1));
        EXPECT_EQ(+ps.jumpCounter, c.jumpCounter) << "ceiling " << c.ceilingz;
        EXPECT_EQ(+ps.jumpToggle, c.jumpCounter ? 1 : 0);
    }
}

TEST_F(PlayerMove, JumpArcLengthAndNoRepeatWhileHeld)
{
    struct Case
    {
        int32_t game;
        int arcTics;
    };
    for (const Case &c : {Case{0x01, 8}, Case{0x40, 5}})
    {
        SetUp();
        selectGame(c.game);
        // The high ceiling lets the whole arc run without the headroom rule cutting in.
        PlayerState &ps = standIn(-65536);
        int arc = 0, starts = 0;
        for (int k = 0; k < 60; k++)
        {
            tic(input(1));
            // 181 is the counter's value in the tic that starts a jump, so counting it counts the
            // starts. Sixty tics are long enough for a repeated jump to show.
            if (ps.jumpCounter == 181)
                starts++;
            if (ps.jumpCounter > 0)
                arc++;
        }
        EXPECT_EQ(starts, 1) << "holding jump jumps once, game " << c.game;
        EXPECT_EQ(arc, c.arcTics) << "game " << c.game;
        EXPECT_EQ(+ps.onGround, 1);
        // One tic without the key clears the toggle, and only then does a new press count.
        tic(input(0));
        EXPECT_EQ(+ps.jumpToggle, 0);
        tic(input(1));
        EXPECT_EQ(+ps.jumpCounter, 181) << "released and pressed again, game " << c.game;
    }
}

TEST_F(PlayerMove, OnlyAWideEnemyPushesThePlayerOffItsHead)
{
    for (uint8_t width : {24, 25})
    {
        SetUp();
        PlayerState &ps = standIn();
        const int i = spriteInsert(sector, 1);
        Sprite &e = spriteArray[i];
        e.picnum = (int16_t)LIZTROOP;
        e.statnum = 1;
        e.sectnum = (int16_t)sector;
        // The enemy stands slightly to the east of the player, so a push away from it shows as a
        // negative x velocity.
        e.x = 10;
        e.z = 0;
        e.cstat = 1;
        e.clipdist = 32;
        e.xsize = width;
        e.ysize = 40;
        tileSizes[LIZTROOP].x = 32;
        // The height is picture height times y repeat times 4: 12 x 40 x 4 = 1920.
        tileSizes[LIZTROOP].y = 12; // its top 1920 above the floor, under the player
        tic(input(0));
        if (width > 24)
            EXPECT_LT(+ps.velocity[0], 0) << "x repeat " << (int)width << " pushes the player away";
        else
            EXPECT_EQ(+ps.velocity[0], 0) << "x repeat " << (int)width << " does not push";
    }
}

TEST_F(PlayerMove, CrouchLowersTheView)
{
    PlayerState &ps = standIn();
    tic(input(2));
    // Adding to z moves the view down toward the floor.
    EXPECT_EQ(+ps.position[2], -10240 + 2816);
    EXPECT_EQ(+ps.idleTimer, 776) << "set by the crouch, then counted down by the timers";
}

TEST_F(PlayerMove, FallDamageByFallCount)
{
    struct Case
    {
        int count;
        int draws;
        bool dies;
    };
    // The four counts sit on both sides of the two limits: damage begins at 10 and death at 63.
    // The fatal landing takes no draw.
    const Case cases[] = {{9, 0, false}, {10, 1, false}, {62, 1, false}, {63, 0, true}};
    for (const Case &c : cases)
    {
        SetUp();
        g_settings.godMode = 1; // no gibs: the draws counted are the landing's own
        PlayerState &ps = standIn(-65536);
        // The player is 3000 above standing height and falls at 3000, so it reaches the floor
        // within this tic.
        ps.position[2] = -13240;
        ps.velocity[2] = 3000;
        ps.onGround = 0;
        // The tic counts one more before it lands, so the field starts one below the count under
        // test.
        ps.fallCounter = (uint8_t)(c.count - 1);
        const uint32_t seed = g_randomSeed;
        EXPECT_EQ(tic(input(0)), c.draws) << "count " << c.count;
        EXPECT_EQ(+ps.fallCounter, c.count);
        int expected = 100;
        // The draw softens the blow by 0 to 3 points: a count of 10 leaves 90 to 93 health, and a
        // count of 62 leaves 38 to 41.
        if (c.dies)
            expected = 0;
        else if (c.count >= 10)
            expected = 100 + (int)((seedAfter(seed, 1) >> 16) & 3) - c.count;
        EXPECT_EQ(health(), expected) << "count " << c.count;
        if (c.count >= 10 && !c.dies)
        {
            EXPECT_EQ(+ps.flash[0], 16);
        }
    }
}

TEST_F(PlayerMove, HorizonSnapsOnlyOnLookAimOrCenterTics)
{
    struct Case
    {
        const char *what;
        int32_t horizon;
        uint8_t center;
        uint32_t bits;
        int32_t expected; // 16.16
    };
    // Aiming moves the horizon by 6, and running doubles that to 12. So 93 becomes 99, close
    // enough to snap to 100, while 99 becomes 105 and stays. The range is 100 plus or minus 199:
    // 295 + 12 stops at 299, and -95 - 12 at -99.
    const Case cases[] = {
        {"no key: 103 stays", 103 << 16, 0, 0, 103 << 16},
        {"returning to center snaps", 103 << 16, 9, 0, 100 << 16},
        {"aim up into the window snaps", 93 << 16, 0, 0x8, 100 << 16},
        {"105 is outside the window", 99 << 16, 0, 0x8, 105 << 16},
        {"look down, held: no centering", 150 << 16, 0, 0x4000, 138 << 16},
        {"running look up is clamped", 295 << 16, 0, 0x2020, 299 << 16},
        {"running aim down", 0, 0, 0x30, -(12 << 16)},
        {"clamped below", -(95 << 16), 0, 0x4020, -(99 << 16)},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn();
        ps.horizon = c.horizon;
        ps.centerViewCounter = c.center;
        tic(input(c.bits));
        EXPECT_EQ(+ps.horizon, c.expected) << c.what;
    }
}

TEST_F(PlayerMove, HorizonReturnsFromTheLevelStart)
{
    PlayerState &ps = standIn();
    ps.horizon = 140 << 16;
    ps.centerViewCounter = 9;
    // A returning view keeps two thirds of its value and adds 33: 140 becomes 126.33. From 107.10
    // the next step would be 104.40, which is inside the snapping window, so it jumps to 100 and
    // stays there.
    const double expected[] = {126.33, 117.22, 111.15, 107.10, 100.0, 100.0, 100.0, 100.0, 100.0};
    for (int k = 0; k < 9; k++)
    {
        tic(input(0));
        EXPECT_NEAR(ps.horizon / 65536.0, expected[k], 0.01) << "tic " << k;
    }
    EXPECT_EQ(+ps.horizon, 100 << 16);
    EXPECT_EQ(+ps.centerViewCounter, 0);
}

TEST_F(PlayerMove, LegacyDemoPlaybackWorksInWholeUnits)
{
    struct Case
    {
        const char *what;
        bool legacy;
        int16_t lotag;
        int32_t turning;
        int32_t offset;
        int32_t horizon;
        int32_t turnAfter;
        int32_t offsetAfter;
        int32_t horizonAfter;
    };
    // The turn is about 64.61 and rounds to 65; under water seven eighths of that is 56.875, cut
    // to 56. The offset loses an eighth and then 1: 20 becomes 16.5 with fractions, but 17 when
    // the eighth is cut to 2.
    const Case cases[] = {
        {"turn and decay in 16.16", false, 0, (64 << 16) + 40000, 20 << 16, 103 << 16, (64 << 16) + 40000,
         (20 << 16) - (20 << 13) - 65536, 103 << 16},
        {"whole units, and the view snaps without a key", true, 0, (64 << 16) + 40000, 20 << 16, 103 << 16, 65 << 16,
         17 << 16, 100 << 16},
        {"whole units under water", true, 2, (64 << 16) + 40000, -(20 << 16), 90 << 16, 56 << 16, -(17 << 16),
         90 << 16},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn(-65536, c.lotag);
        ps.position[2] = -30000;
        // Whole-unit arithmetic is tested with both settings on: playback mode and the legacy
        // format of the demo being played.
        g_settings.demoMode = c.legacy ? 2 : 0;
        g_demoLegacyFormat = c.legacy ? 1 : 0;
        ps.horizonOffset = c.offset;
        ps.horizon = c.horizon;
        tic(input(0, 0, 0, c.turning));
        EXPECT_EQ(+ps.turnVelocity, c.turnAfter) << c.what;
        EXPECT_EQ(+ps.horizonOffset, c.offsetAfter) << c.what;
        EXPECT_EQ(+ps.horizon, c.horizonAfter) << c.what;
    }
    // Both settings are globals, so they are put back for the tests that follow.
    g_settings.demoMode = 0;
    g_demoLegacyFormat = 0;
}

TEST_F(PlayerMove, SwimmingUpDownAndDrifting)
{
    struct Case
    {
        uint32_t bits;
        int32_t before;
        int32_t after;
    };
    // Swimming adds 348 in the chosen direction up to 1536, so -1400 stops at -1536. Without a key
    // the speed drifts 256 toward zero: -300 becomes -44. A fast sinker is slowed further: 3000
    // drops to 2744 and is then halved to 1372, while 2000 only drops to 1744.
    const Case cases[] = {{1, 0, -348},   {1, -1400, -1536}, {2, 0, 348},    {2, 1500, 1536},
                          {0, -300, -44}, {0, 3000, 1372},   {0, 2000, 1744}};
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn(-65536, 2);
        ps.position[2] = -30000;
        ps.velocity[2] = c.before;
        tic(input(c.bits));
        EXPECT_EQ(+ps.velocity[2], c.after) << "bits " << c.bits << " from " << c.before;
        // The new velocity is added to the height in the same tic, in full and without the shift
        // used for walking.
        EXPECT_EQ(+ps.position[2], -30000 + c.after);
        EXPECT_EQ(+ps.jumpCounter, 0);
    }
}

TEST_F(PlayerMove, TurningUnderWaterIsSevenEighths)
{
    for (int16_t lotag : {0, 2})
    {
        SetUp();
        PlayerState &ps = standIn(-65536, lotag);
        ps.position[2] = -30000;
        tic(input(0, 0, 0, 64 << 16));
        EXPECT_EQ(+ps.turnVelocity, (lotag == 2 ? 56 : 64) << 16);
        EXPECT_EQ(+ps.angle, +ps.turnVelocity);
        // A full turn backward takes the sum below zero before wrapping, on land as well as at
        // seven eighths under water.
        tic(input(0, 0, 0, -(2048 << 16)));
        EXPECT_GE(+ps.angle, 0) << "the angle wraps into one turn";
        EXPECT_LT(+ps.angle, 2048 << 16);
    }
}

TEST_F(PlayerMove, QuickTurnTakesEightTics)
{
    PlayerState &ps = standIn();
    ps.turnAroundCount = -1024;
    // Each tic turns by 128, and eight of them use up the 1024 units of a half turn.
    for (int k = 0; k < 8; k++)
    {
        EXPECT_LT(+ps.turnAroundCount, 0) << "tic " << k;
        tic(input(0));
    }
    EXPECT_EQ(+ps.turnAroundCount, 0);
    EXPECT_EQ(+ps.angle, 1024 << 16);
    // One more tic shows that the turn has ended and does not run past the half circle.
    tic(input(0));
    EXPECT_EQ(+ps.angle, 1024 << 16);
}

TEST_F(PlayerMove, JetpackLiftsOffWithoutDraws)
{
    PlayerState &ps = standIn(-65536);
    ps.jetpackOn = 1;
    EXPECT_EQ(tic(input(0)), 0);
    EXPECT_EQ(+ps.jetpackOn, 2);
    EXPECT_EQ(+ps.position[2], -10240 - 256);
    EXPECT_EQ(+ps.onGround, 0);
    tic(input(1));
    // The second tic climbs 384 by the jetpack itself and 2048 more for the held jump key.
    EXPECT_EQ(+ps.position[2], -10240 - 256 - 384 - 2048);
}

TEST_F(PlayerMove, DamageTakesArmorAndMetersInWholeNumbers)
{
    struct Case
    {
        const char *what;
        int32_t game;
        int16_t armor;
        int16_t booster;
        int16_t drink;
        int16_t eat;
        int draws;
    };
    // The meters work from 32 to 64 inclusive, so the 64 in the last row tests the upper edge.
    const Case cases[] = {
        {"no armor", 0x01, 0, 0, 0, 0, 0},
        {"armor takes a share", 0x01, 50, 0, 0, 0, 1},
        {"armor runs out", 0x01, 1, 0, 0, 0, 1},
        {"GT booster", 0x40, 0, 200, 0, 0, 1},
        // The food meter's burp takes its draw after the damage.
        {"GT drink", 0x40, 0, 0, 40, 0, 0},
        {"GT both meters", 0x40, 0, 0, 40, 40, 1},
        {"GT food", 0x40, 0, 0, 0, 64, 1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.game);
        PlayerState &ps = standIn();
        ps.inventoryAmount[1] = c.armor;
        ps.inventoryAmount[0] = c.booster;
        ps.drinkAmount = c.drink;
        ps.eatAmount = c.eat;
        spriteArray[ps.spriteIndex].extra = 90; // ten lost since the last tic
        const uint32_t seed = g_randomSeed;
        EXPECT_EQ(tic(input(0)), c.draws) << c.what;
        const int32_t r = (int32_t)(seedAfter(seed, 1) >> 16);
        int32_t d = -10, armor = c.armor;
        // The armor's share is 20 to 49 percent. At 20 percent a loss of 10 splits into 8 for
        // health and 2 for armor. With only 1 point of armor the missing point goes back to
        // health: the loss is 9 and the armor ends at 0.
        if (c.game == 0x01 && c.armor > 0)
        {
            const int32_t k = ((r % 30) + 20) * d / 100;
            d -= k;
            armor += k;
            if (armor < 0)
            {
                d += armor;
                armor = 0;
            }
        }
        if (c.game == 0x40)
        {
            // The booster takes the same share of the damage as armor would, but none of it is
            // charged to the armor.
            if (c.booster)
                d -= ((r % 30) + 20) * d / 100;
            const bool drunk = c.drink >= 32 && c.drink <= 64, fed = c.eat >= 32 && c.eat <= 64;
            d = drunk && fed ? d / 4 : drunk || fed ? d * 3 / 4 : d;
        }
        EXPECT_EQ(health(), 100 + d) << c.what;
        // The reduced result is also the base for the next tic, so the same wound is not counted
        // again.
        EXPECT_EQ(+ps.lastHealth, 100 + d) << c.what;
        EXPECT_EQ(+ps.inventoryAmount[1], armor) << c.what;
    }
    // The GT meters truncate toward zero: -10 x 0.75 is -7, -10 x 0.25 is -2.
    EXPECT_EQ(-10 * 3 / 4, -7);
}

TEST_F(PlayerMove, HurtingFloorDrawsOnceOrTwice)
{
    // Seeds whose next step lands above and below the rail's threshold.
    uint32_t above = 1, below = 1;
    // These loops repeat the generator's step in wrapping 32-bit arithmetic. The first stops at
    // 136, the first seed whose product passes the threshold; the second keeps 1, which already
    // lies below it.
    while (above * 27584621u + 1u <= 0xDEFFFFFFu)
        above++;
    while (below * 27584621u + 1u > 0xDEFFFFFFu)
        below++;
    struct Case
    {
        uint32_t seed;
        int16_t boots;
        int draws;
        int16_t bootsAfter;
    };
    // A step above the threshold hurts by 1 to 4 points, chosen by a second draw. With boots in
    // slot 10 that draw is not taken; the boots lose 2 instead and health stays at 100.
    const Case cases[] = {{below, 0, 1, 0}, {above, 0, 2, 0}, {above, 10, 1, 8}};
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn();
        sectorArray[sector].floorpicnum = (int16_t)HURTRAIL;
        ps.inventoryAmount[10] = c.boots;
        // The seed goes in last, after the set-up, so the tic's first draw is the step computed
        // above.
        g_randomSeed = c.seed;
        EXPECT_EQ(tic(input(0)), c.draws) << "seed " << c.seed;
        EXPECT_EQ(+ps.inventoryAmount[10], c.bootsAfter);
        int expected = 100;
        if (c.draws == 2)
            expected = 100 - (int)(((seedAfter(c.seed, 2) >> 16) & 3) + 1);
        EXPECT_EQ(health(), expected);
    }
}

TEST_F(PlayerMove, FootprintsAndWadingDrawOnlyWhereTheRulesSay)
{
    PlayerState &ps = standIn();
    // The count goes down on either floor; only the print and its draw depend on the floor's 0x200
    // flag.
    ps.footprintCount = 3;
    EXPECT_EQ(tic(input(0)), 0) << "an unmarked floor prints nothing";
    EXPECT_EQ(+ps.footprintCount, 2);
    sectorArray[sector].floorflags |= 0x200;
    EXPECT_EQ(tic(input(0)), 1) << "a marked floor prints one of the four at random";
    EXPECT_EQ(+ps.footprintCount, 1);
}

TEST_F(PlayerMove, EarthquakeCountsDownPerPlayerToo)
{
    standIn();
    g_earthquakeTime = 10;
    tic(input(0));
    EXPECT_EQ(g_earthquakeTime, 9) << "each player's tic counts the quake down besides the game tic";
}

TEST_F(PlayerMove, OutsideTheMapKillsAndTakesSectorZero)
{
    g_settings.godMode = 1;
    PlayerState &ps = standIn();
    // No sector holds the player, so besides dying it must be given a valid index before anything
    // reads its sector.
    ps.sector = -1;
    tic(input(0));
    EXPECT_EQ(+ps.sector, 0);
    EXPECT_EQ(health(), 0);
}

TEST_F(PlayerMove, DeadPlayerLooksLevelAndStops)
{
    PlayerState &ps = standIn();
    spriteArray[ps.spriteIndex].extra = 0;
    // The last known health is lowered too, so the death does not look like a fresh loss of 100
    // points in this tic.
    ps.lastHealth = 0;
    ps.horizon = 150 << 16;
    tic(input(0x2000, 100));
    EXPECT_EQ(+ps.horizon, 100 << 16);
    EXPECT_EQ(+ps.velocity[0], 0) << "a dead player does not walk";
    EXPECT_EQ(+ps.previousPosition[2], +ps.position[2]);
}

TEST_F(PlayerMove, TrainSectorHitagIsCheckedBeforeUse)
{
    struct Case
    {
        const char *what;
        int16_t hitag;
        bool train;
        bool dies;
    };
    // The sector's hitag is used as a sprite index to find the train. The first three values name
    // no usable sprite and must leave the player alive.
    const Case cases[] = {{"past the sprites", 20000, false, false},
                          {"negative", -5, false, false},
                          {"a free sprite", 4000, false, false},
                          {"a moving train", -1, true, true}};
    for (const Case &c : cases)
    {
        SetUp();
        g_settings.godMode = 1;
        PlayerState &ps = standIn();
        sectorArray[sector].lotag = 31;
        sectorArray[sector].hitag = c.hitag;
        // A blocking floor sprite under the player: the sector type becomes 0.
        const int bridge = spriteInsert(sector, 0);
        spriteArray[bridge].picnum = 100;
        spriteArray[bridge].cstat = 0x21;
        spriteArray[bridge].xsize = spriteArray[bridge].ysize = 64;
        spriteArray[bridge].sectnum = (int16_t)sector;
        spriteArray[bridge].z = -16;
        tileSizes[100].x = tileSizes[100].y = 64;
        // The real index is known only after the insert and replaces the -1 of the table. The
        // velocity makes this a moving train, which is what kills.
        if (c.train)
        {
            const int i = spriteInsert(sector, 3);
            spriteArray[i].statnum = 3;
            spriteArray[i].sectnum = (int16_t)sector;
            spriteArray[i].velx = 40;
            sectorArray[sector].hitag = (int16_t)i;
        }
        tic(input(0));
        EXPECT_EQ(+ps.onSpriteBridge, 1);
        EXPECT_EQ(health() == 0, c.dies) << c.what;
    }
}

TEST_F(PlayerMove, SquishTargetIsCheckedBeforeUse)
{
    g_settings.godMode = 1;
    sector = room(-32768, 0);
    PlayerState &victim = addPlayer(0, sector, 3000, 0, -10240);
    PlayerState &ps = addPlayer(1, sector, 0, 0, -10240);
    linkPlayersInOrder({0, 1});
    // A started knee attack with a target index is the state in which the target gets looked up; a
    // bad index must end both.
    ps.kneeCounter = 15;
    ps.squishTarget = 30000;
    tic(input(0), 1);
    EXPECT_EQ(+ps.squishTarget, -1) << "an index past the sprites is dropped";
    EXPECT_EQ(+ps.kneeCounter, 0);

    // A player sprite whose number field is out of range stands for player 0.
    const int i = spriteInsert(sector, 1);
    Sprite &s = spriteArray[i];
    s.picnum = (int16_t)APLAYER;
    s.statnum = 1;
    s.sectnum = (int16_t)sector;
    s.x = 200;
    s.z = 0;
    // For a player sprite vely holds the player's number. 40 is no player, so the victim becomes
    // player 0, whose death is credited to player 1.
    s.vely = 40;
    // The first half cleared the counter and the target, so both are set again.
    ps.kneeCounter = 15;
    ps.squishTarget = (int16_t)i;
    tic(input(0), 1);
    EXPECT_EQ(health(0), 0);
    EXPECT_EQ(victim.lastAttackerPlayer, 1);
}

TEST_F(PlayerMove, LevelExitCountdownEndsTheLevel)
{
    PlayerState &ps = standIn();
    g_settings.level = 63;
    // A countdown of 2 runs out within the single tic below.
    ps.exitCountdown = 2;
    ps.exitSound = 4000; // no such sound: nothing plays
    tic(input(0));
    EXPECT_EQ(g_settings.level, 0) << "after level 63 comes level 0";
    EXPECT_EQ(g_settings.menuLevel, 0);
    EXPECT_EQ(+ps.modeFlags, PLAYERMODE_EOL);
    EXPECT_EQ(+ps.levelTime, 1);
    EXPECT_EQ(+ps.idleTimer, 0) << "the tic ended before the rest of the rules";
}

TEST_F(PlayerMove, RecordedInputReplaysToTheSameState)
{
    for (int32_t game : {0x01, 0x40, 0xC0})
    {
        uint64_t hashes[2] = {};
        // The same world and inputs run twice from a fresh set-up. State that survives SetUp, or a
        // result that depends on anything but the input, makes the two hashes differ.
        for (uint64_t &hash : hashes)
        {
            SetUp();
            selectGame(game);
            WorldBuilder b;
            const int a = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -40000, 0);
            // The second box shares the edge x = 4096 with the first; link joins them there, so
            // the walk can cross from the hurting floor to the slope.
            const int w = b.sector(WorldBuilder::box(4096, -4096, 12288, 4096), -40000, 2048);
            b.link();
            sector = a;
            sectorArray[w].floorflags |= 2;
            sectorArray[w].floorslope = 2048;
            sectorArray[a].floorpicnum = (int16_t)HURTRAIL;
            PlayerState &ps = addPlayer(0, a, 0, 0, -10240);
            ps.inventoryAmount[1] = 50;
            // The inputs come from a generator of their own, so they do not use up or depend on
            // the game's draws.
            uint32_t lcg = 12345;
            // The comma operator steps the state first and then returns 15 of its upper bits.
            auto next = [&lcg]() { return lcg = lcg * 1103515245u + 12345u, (lcg >> 16) & 0x7fff; };
            for (int k = 0; k < 600; k++)
            {
                const uint32_t bits = next() & (0x1 | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x2000 | 0x40000);
                // The ranges are -1024 to 1023 forward, -512 to 511 sideways and -32 to 31 units
                // of turn.
                const int16_t forward = (int16_t)((int32_t)(next() % 2048) - 1024);
                const int16_t side = (int16_t)((int32_t)(next() % 1024) - 512);
                const int32_t turn = ((int32_t)(next() % 64) - 32) << 16;
                tic(input(bits, forward, side, turn, 0));
            }
            hash = stateHash();
            // Two runs that never moved would match as well, so real movement is required.
            EXPECT_NE(+ps.position[0], 0) << "the player moved, game " << game;
        }
        EXPECT_EQ(hashes[0], hashes[1]) << "game " << game;
    }
}

TEST_F(PlayerMove, OpeningTagsAsTheMovementNeedsThem)
{
    struct Case
    {
        int32_t game;
        int32_t lotag;
        int32_t opening;
    };
    // The door type is compared without bit 0x8000, so 0x8000 | 16 still counts as opening, but
    // 0x100 | 14 does not. Type 22 depends on the game.
    const Case cases[] = {{0x01, 15, 1}, {0x01, 19, 1}, {0x01, 20, 0},          {0x01, 26, 1},
                          {0x01, 22, 1}, {0x40, 22, 0}, {0x40, 0x8000 | 16, 1}, {0x01, 0x100 | 14, 0}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        EXPECT_EQ(Sector_IsOpeningTag(c.lotag), c.opening) << "game " << c.game << " lotag " << c.lotag;
    }
}

} // namespace

// GT's sleeping-actor pass starts from the player the tic ran last: its number, in HT always 1; other games leave
// the value alone.
TEST_F(PlayerMove, GtTicsLeaveTheirPlayerForTheSleepingActors)
{
    const struct
    {
        int32_t game;
        int32_t expected;
    } cases[] = {{0x01, -7}, {0x40, 0}, {0xC0, 1}};
    for (const auto &c : cases)
    {
        selectGame(c.game);
        standIn();
        // -7 is no player number, so finding it afterwards shows that the tic did not write the
        // value.
        g_gtWorldUpdateValue = -7;
        tic(input(0));
        EXPECT_EQ(g_gtWorldUpdateValue, c.expected) << "game " << c.game;
    }
    // The value is global and is put back for later tests.
    g_gtWorldUpdateValue = 0;
}
