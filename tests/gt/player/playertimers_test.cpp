// The per-tic countdowns of a living player: items running out, air, the key card, the toilet, the knuckles, GT's
// drink and food meters and the sequel's wind and delayed tile change.
#include "lifeworld.h"

#include "baselayer.h"

#include <algorithm>

namespace
{

// The fixture runs one player's per-tic countdowns in a small built world and checks what they
// leave behind. A test sets the counters just short of an event, then calls `timers()` for that
// one step or `tic(input(...))` for the whole player tic. It compares the player's fields, the
// sound log and, where chance matters, the number of draws taken from `g_randomSeed`. Tests that
// loop over a case table call `SetUp()` again for each case, so no case inherits counters from the
// one before.
struct PlayerTimers : LifeWorld
{
    int hall = -1;

    void SetUp() override
    {
        LifeWorld::SetUp();
        // The base set-up must come first, as the room is added to the world it prepares. Most
        // tests place their player in this dry room; the air tests build their own.
        hall = room(-32768, 0);
        // The knuckle sounds depend on whether the clock has passed 1024, so each test starts from
        // zero.
        totalclock.ticks = 0;
    }

    void TearDown() override
    {
        // The clock is a global, so a value set by a knuckle case would otherwise reach later
        // tests.
        totalclock.ticks = 0;
        LifeWorld::TearDown();
    }

    // Runs the timers once; the draws they took.
    static int timers(int p = 0)
    {
        // The seed is kept from before the call because draws are counted as steps between two
        // seeds. The return value of `Player_UpdateTimers` is dropped here; tests that need it
        // call the function directly.
        const uint32_t seed = g_randomSeed;
        Player_UpdateTimers(p);
        return drawsBetween(seed, g_randomSeed);
    }

    // A seed whose next draw gives a value that satisfies the test.
    template <typename Test> static uint32_t seedWhere(Test test)
    {
        // The predicate sees the generator state after one step, not the seed returned, and
        // callers look at its upper 16 bits. The search has no bound, so the predicate must be one
        // that some seed can meet.
        for (uint32_t s = 1;; s++)
            if (test(s * 27584621u + 1u))
                return s;
    }

    static std::string at(const char *verb, int sound, int sprite)
    {
        // This gives the format of the sound log, such as "play 434 @3". Other tests rely on it
        // too: they skip the five characters of "play " and let `std::stoi` stop at the space.
        return std::string(verb) + " " + std::to_string(sound) + " @" + std::to_string(sprite);
    }
};

TEST_F(PlayerTimers, TheBoosterRunsOutWithItsSounds)
{
    struct Case
    {
        const char *what;
        int32_t game;
        int16_t amount;
        int viewed;
        int16_t left;
        int sound; // -1 none
    };
    // In the first game the heartbeat falls where the new amount is a multiple of eight, so 9 to 8
    // and 1 to 0 both sound. In GT, 16 has none of the bits in 0xE and sounds, while 18 has bit 2
    // set and stays quiet.
    const Case cases[] = {
        {"a full booster has not started", 0x01, 400, 0, 400, -1},
        {"started: it counts down", 0x01, 399, 0, 398, -1},
        {"a heartbeat every eight tics", 0x01, 9, 0, 8, BRAX_HARTBEAT},
        {"the last tic", 0x01, 1, 0, 0, BRAX_HARTBEAT},
        {"only the viewed player hears it", 0x01, 9, 1, 8, -1},
        {"GT pills on clear bits 0xE", 0x40, 17, 0, 16, BRAX_TAKEPILLS},
        {"GT quiet otherwise", 0x40, 19, 0, 18, -1},
        {"GT's last tic", 0x40, 1, 0, 0, BRAX_TAKEPILLS},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.game);
        PlayerState &ps = player(0, hall);
        // Player 0 is the one being timed, so a view of player 1 must silence the sound without
        // stopping the countdown.
        g_viewPlayer = c.viewed;
        ps.inventoryAmount[0] = c.amount;
        ps.inventoryItem = 1;
        // Both meters start above zero so that their reset on GT's last tic shows. Twenty food is
        // also too little for a burp draw, which could add a sound.
        ps.drinkAmount = ps.eatAmount = 20;
        ps.drinkTimer = ps.eatTimer = 500;
        timers();
        // The unary plus hands the macro a promoted copy instead of a reference to the field, and
        // makes byte-sized fields print as numbers on failure.
        EXPECT_EQ(+ps.inventoryAmount[0], c.left) << c.what;
        const std::vector<std::string> expected =
            c.sound < 0 ? std::vector<std::string>{} : std::vector<std::string>{at("play", c.sound, +ps.spriteIndex)};
        EXPECT_EQ(takeSounds(), expected) << c.what;
        if (c.left == 0)
        {
            EXPECT_EQ(+ps.inventoryItem, 0) << c.what << ": the inventory choice is refreshed";
            if (c.game == 0x40)
            {
                // The sum covers both meters at once, and 1647 is the gauge angle that belongs to
                // an amount of zero.
                EXPECT_EQ(+ps.drinkAmount + ps.eatAmount, 0) << c.what;
                EXPECT_EQ(+ps.drinkGaugeAngle, 1647) << c.what;
                EXPECT_EQ(+ps.eatGaugeAngle, 1647) << c.what;
            }
        }
    }
}

TEST_F(PlayerTimers, WithoutScubaTheAirLasts390TicsThenHurtsOnePointIn8)
{
    const int pool = room(-32768, 0, 2);
    PlayerState &ps = player(0, pool);
    ps.airLeft = 390;
    for (int k = 0; k < 390; k++)
        tic(input(0));
    EXPECT_EQ(+ps.airLeft, 0);
    EXPECT_EQ(health(), 100);
    for (int k = 0; k < 8; k++)
        tic(input(0));
    EXPECT_EQ(health(), 100) << "eight tics of 32/256 of a point, the last not yet taken";
    // The fractions reach a full point on the eighth airless tic, but the point comes off one tic
    // later. Over the 17 airless tics of this test, health therefore drops on the 9th and the
    // 17th.
    tic(input(0));
    EXPECT_EQ(health(), 99);
    for (int k = 0; k < 8; k++)
        tic(input(0));
    EXPECT_EQ(health(), 98);
}

TEST_F(PlayerTimers, ScubaTurnsOnUnderWaterAndRunsOut)
{
    const int pool = room(-32768, 0, 2);
    PlayerState &ps = player(0, pool);
    // Two units need three calls: the first only switches the scuba on, the second leaves 1, and
    // the third leaves 0 and switches it off in that same call.
    ps.inventoryAmount[2] = 2;
    timers();
    EXPECT_EQ(+ps.scubaOn, 1);
    EXPECT_EQ(+ps.inventoryItem, 6);
    EXPECT_EQ(+ps.quoteId, 76);
    EXPECT_EQ(+ps.inventoryAmount[2], 2) << "turning it on uses nothing";
    timers();
    EXPECT_EQ(+ps.inventoryAmount[2], 1);
    timers();
    EXPECT_EQ(+ps.inventoryAmount[2], 0);
    EXPECT_EQ(+ps.scubaOn, 0);
    EXPECT_EQ(+ps.airLeft, 390) << "the air waits while the tank lasts";
}

TEST_F(PlayerTimers, ItemsRunOutOutsideGt)
{
    PlayerState &ps = player(0, hall);
    const int me = ps.spriteIndex;
    // The amounts are staggered: the jetpack has 1 left and ends on the first call, while the
    // night vision and the decoy have 2 and end on the second. Each sound list then belongs to
    // known items, and its order is checked as well.
    ps.nightVisionOn = 1;
    ps.inventoryAmount[7] = 2;
    ps.jetpackOn = 11;
    ps.inventoryAmount[4] = 1;
    ps.decoySprite = 5;
    ps.inventoryAmount[3] = 2;
    timers();
    EXPECT_EQ(+ps.nightVisionOn, 1);
    EXPECT_EQ(+ps.jetpackOn, 0);
    EXPECT_EQ(+ps.decoySprite, 5);
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{at("play", BRAX_JETPACK_OFF, me), at("stop", BRAX_JETPACK_IDLE, me),
                                        at("stop", BRAX_JETPACK_ON, me)}));
    timers();
    EXPECT_EQ(+ps.nightVisionOn, 0);
    EXPECT_EQ(+ps.decoySprite, -1) << "the decoy goes once its amount was 1";
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{at("play", NITEVISION_ONOFF, me), at("play", TELEPORTER, me)}));
}

TEST_F(PlayerTimers, TheQuickKickCountsDownAndLingers)
{
    PlayerState &ps = player(0, hall, 3900, 0); // facing the wall at x = 4096
    ps.quickKickTimer = 10;
    const uint8_t expectedTimer[] = {9, 8, 7};
    // While the kick runs, this value is the new timer plus two: 9 gives 11, 8 gives 10, 7 gives
    // 9.
    const uint8_t expectedLast[] = {11, 10, 9};
    const std::string kick = at("play", KICK_HIT, +ps.spriteIndex);
    for (int k = 0; k < 3; k++)
    {
        timers();
        EXPECT_EQ(+ps.quickKickTimer, expectedTimer[k]) << "tic " << k;
        EXPECT_EQ(+ps.lastQuickKick, expectedLast[k]) << "tic " << k;
        const std::vector<std::string> sounds = takeSounds();
        // Counting only the kick sound lets other sounds occur in the same tic without failing the
        // check.
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kick), k == 1 ? 1 : 0)
            << "tic " << k << ": the foot meets the wall on the step from 9 to 8";
    }
    // With the timer at zero the lingering value goes down by itself, from 9 to 8.
    ps.quickKickTimer = 0;
    timers();
    EXPECT_EQ(+ps.lastQuickKick, 8);
    // Palette 1 marks the player as frozen. It holds the kick timer at 5, but the lingering value
    // still drops from 8 to 7.
    spriteArray[ps.spriteIndex].palnum = 1;
    ps.quickKickTimer = 5;
    timers();
    EXPECT_EQ(+ps.quickKickTimer, 5) << "a frozen player does not kick";
    EXPECT_EQ(+ps.lastQuickKick, 7);
}

TEST_F(PlayerTimers, TheKeyCardTakesTheKeyOfTheSwitchPalette)
{
    struct Case
    {
        const char *what;
        bool sprite;
        uint8_t pal;
        uint16_t left;
    };
    // Each key is one bit of 0x7: palette 0 clears bit 0 and leaves 0x6, 21 clears bit 1 and
    // leaves 0x5, 23 clears bit 2 and leaves 0x3. Another palette takes nothing, though the
    // countdown runs the same course.
    const Case cases[] = {
        {"a blue switch sprite", true, 0, 0x6},
        {"a red switch sprite", true, 21, 0x5},
        {"a yellow wall switch", false, 23, 0x3},
        {"a wall of another palette", false, 5, 0x7},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = player(0, hall);
        ps.keyBits = 0x7;
        ps.accessCounter = 1;
        if (c.sprite)
        {
            const int i = spriteInsert(hall, 0);
            spriteArray[i].palnum = c.pal;
            ps.accessSprite = (int16_t)i;
        }
        else
        {
            wallArray[2].palnum = c.pal;
            ps.accessWall = 2;
        }
        // From 1, ten calls reach 11 with the keys untouched, so the next call is exactly the one
        // that takes the key.
        for (int k = 0; k < 10; k++)
            timers();
        EXPECT_EQ(+ps.accessCounter, 11) << c.what;
        EXPECT_EQ(+ps.keyBits, 0x7) << c.what;
        timers();
        EXPECT_EQ(+ps.keyBits, c.left) << c.what << ": taken on reaching 12";
        EXPECT_EQ(+ps.accessSprite, -1) << c.what;
        for (int k = 0; k < 8; k++)
            timers();
        EXPECT_EQ(+ps.accessCounter, 20) << c.what;
        // A non-zero frame is set just before the last step so that its reset shows. That step
        // would reach 21, and instead returns the counter to 0 and starts raising the weapon.
        ps.weaponFrame = 3;
        timers();
        EXPECT_EQ(+ps.accessCounter, 0) << c.what;
        EXPECT_EQ(+ps.weaponRaise, 10) << c.what;
        EXPECT_EQ(+ps.weaponFrame, 0) << c.what;
    }
}

TEST_F(PlayerTimers, ADeadPlayersKeyCardFinishesAtOnce)
{
    // The last argument is the health, here zero. One call then takes the counter from 3 straight
    // to 12, the value at which a living player loses the key, and palette 21 clears bit 1.
    PlayerState &ps = player(0, hall, 0, 0, 0);
    ps.keyBits = 0x7;
    ps.accessCounter = 3;
    ps.accessWall = 1;
    wallArray[1].palnum = 21;
    timers();
    EXPECT_EQ(+ps.accessCounter, 12);
    EXPECT_EQ(+ps.keyBits, 0x5);
}

TEST_F(PlayerTimers, TheToiletTimeline)
{
    struct Case
    {
        const char *what;
        int32_t game;
        int32_t parentalLock;
        std::vector<std::pair<int, int>> sounds; // (n, sound) in the order they play
    };
    const Case cases[] = {
        {"GT", 0x40, 0, {{5662, 434}, {5567, 434}, {5472, 433}, {5072, 435}, {5014, 434}, {4919, 433}}},
        {"GT with the parental lock", 0x40, 1, {}},
        {"first game", 0x01, 0, {{5694, FLUSH_TOILET}, {5694, BRAX_PISSRELIEF}}},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.game);
        g_settings.parentalLock = c.parentalLock;
        PlayerState &ps = player(0, hall);
        ps.gestureCooldown = 5720;
        ps.weaponHolstered = 1;
        ps.drinkAmount = 70;
        // The run takes 5720 calls, so timers this long cannot expire, and the only drink lost is
        // what the toilet drains.
        ps.drinkTimer = ps.eatTimer = 100000;
        std::vector<std::pair<int, int>> heard;
        int raisedAt = -1;
        while (ps.gestureCooldown > 0)
        {
            timers();
            // Sounds are filed under the counter's value after the call. The first game's 5694 is
            // thus the 26th call, as 5720 - 26 = 5694.
            for (const std::string &s : takeSounds())
                heard.push_back({ps.gestureCooldown, std::stoi(s.substr(5))});
            if (raisedAt < 0 && ps.weaponHolstered == 0)
                raisedAt = ps.gestureCooldown;
        }
        EXPECT_EQ(heard, c.sounds) << c.what;
        EXPECT_EQ(raisedAt, 5668) << c.what << ": the weapon comes back";
        // GT: drink above 66 drains at each multiple of 26 (5694, 5668, 5642, 5616).
        EXPECT_EQ(+ps.drinkAmount, c.game == 0x40 ? 66 : 70) << c.what;
    }
}

TEST_F(PlayerTimers, IdleStartsTheKnucklesWhichTheFireKeyCuts)
{
    PlayerState &ps = player(0, hall);
    // The first call only brings the idle timer to 1 and returns 0. The second runs it out,
    // reloads it with 777, starts the knuckles and advances them at once, hence the counter of 2.
    ps.idleTimer = 2;
    EXPECT_EQ(Player_UpdateTimers(0), 0);
    EXPECT_EQ(Player_UpdateTimers(0), 1) << "idle for 777 tics: the knuckles crack";
    EXPECT_EQ(+ps.idleTimer, 777);
    EXPECT_EQ(+ps.knuckleCounter, 2);
    int run = 1;
    // A return of 1 means the knuckles took up the tic. The counter is 2 after the first such
    // call, so the 21st is the one that brings it to 22.
    while (Player_UpdateTimers(0))
        run++;
    EXPECT_EQ(run, 21) << "the animation plays from 1 to 22";
    EXPECT_EQ(+ps.knuckleCounter, 0);

    ps.knuckleCounter = 5;
    g_player[0].input->bits = 0x4;
    EXPECT_EQ(Player_UpdateTimers(0), 1) << "the cut tic still ends the player's tic";
    EXPECT_EQ(+ps.knuckleCounter, 0);
    EXPECT_EQ(Player_UpdateTimers(0), 0);
}

TEST_F(PlayerTimers, WhileTheKnucklesPlayTheWeaponDoesNotFire)
{
    PlayerState &ps = player(0, hall);
    ps.knuckleCounter = 1;
    ps.weaponRaise = 5;
    // The fire key cuts the animation in this tic, yet the tic still ends early and `weaponRaise`
    // stays at 5. Only the next tic lowers it to 4.
    tic(input(0x4));
    EXPECT_EQ(+ps.weaponRaise, 5) << "the tic ended before the weapon rules";
    tic(input(0));
    EXPECT_EQ(+ps.weaponRaise, 4);
}

TEST_F(PlayerTimers, TheKnuckleCrackSounds)
{
    struct Case
    {
        const char *what;
        int32_t game;
        int episode, level;
        bool endFlag, played;
        int32_t clock;
        std::vector<int> sounds; // 0 stands for either crack
    };
    // Until `g_gtKnuckleSoundPlayed` is set, GT and HT choose a sound by episode, level and end
    // flag, whatever the clock. After that GT plays one of the two cracks, and only once the clock
    // is past 1024. The first game has the same clock rule for the crack but plays
    // `BRAX_CRACK_FIRST` either way.
    const Case cases[] = {
        {"GT first level", 0x40, 0, 0, false, false, 0, {391}},
        {"HT first level", 0xC0, 0, 0, false, false, 0, {63}},
        {"GT episode 0 level 3", 0x40, 0, 3, false, false, 5000, {80}},
        {"GT episode 1 level 6", 0x40, 1, 6, false, false, 0, {283}},
        {"GT episode 2", 0x40, 2, 1, false, false, 0, {391}},
        {"GT level 7", 0x40, 0, 7, false, false, 0, {391}},
        {"GT end of game", 0x40, 1, 2, true, false, 0, {391}},
        {"GT later, early clock", 0x40, 0, 0, false, true, 1024, {}},
        {"GT later", 0x40, 0, 0, false, true, 1025, {0}},
        {"first game, early clock", 0x01, 0, 0, false, false, 1024, {BRAX_CRACK_FIRST}},
        {"first game", 0x01, 0, 0, false, false, 1025, {0, BRAX_CRACK_FIRST}},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.game);
        PlayerState &ps = player(0, hall);
        g_settings.episode = c.episode;
        g_settings.level = c.level;
        g_gtEndFlag = c.endFlag;
        g_gtKnuckleSoundPlayed = c.played;
        totalclock.ticks = c.clock;
        // The sounds belong to the step from 9 to 10, so one call is enough.
        ps.knuckleCounter = 9;
        ps.drinkTimer = ps.eatTimer = 1000;
        const uint32_t seed = g_randomSeed;
        Player_UpdateTimers(0);
        std::vector<int> heard;
        for (const std::string &s : takeSounds())
        {
            const int sound = std::stoi(s.substr(5));
            // Either crack may be chosen, so both are folded into 0 to keep the comparison stable.
            heard.push_back(sound == BRAX_CRACK || sound == BRAX_CRACK2 ? 0 : sound);
        }
        EXPECT_EQ(heard, c.sounds) << c.what;
        if (c.game & 0x40)
        {
            EXPECT_EQ(g_gtKnuckleSoundPlayed, 1) << c.what;
        }
        // HT is left out because its wind takes a draw on each calm tic, which moves the seed
        // whatever the knuckles do.
        if (!(c.game & 0x80))
        {
            EXPECT_EQ(g_randomSeed, seed) << c.what << ": the crack is chosen off the gameplay generator";
        }
    }
}

TEST_F(PlayerTimers, GtMeters)
{
    struct Case
    {
        const char *what;
        int16_t drink, eat;
        int32_t drinkTimer, eatTimer;
        int16_t drinkAfter, eatAfter, drinkGauge, eatGauge;
        int draws;
    };
    // Below the top, a gauge is its amount times 8 plus 1647, wrapped to 2048 steps: 40 gives
    // 1967. A drink of 100 or more gets the fixed angle 400, where the formula would give 399 for
    // 100. Food of 120 is clamped to 100, but its gauge still shows 120, which is 559.
    const Case cases[] = {
        {"empty meters", 0, 0, 500, 500, 0, 0, 1647, 1647, 0},
        {"the drink timer runs out", 10, 0, 1, 500, 9, 0, (9 * 8 + 1647) & 2047, 1647, 0},
        {"the food timer runs out", 0, 20, 500, 1, 0, 19, 1647, (19 * 8 + 1647) & 2047, 0},
        {"no food: the gauge rests", 40, 0, 500, 1, 40, 0, (40 * 8 + 1647) & 2047, 1647, 0},
        {"a full drink empties by nine and halves the food", 100, 20, 500, 500, 91, 10, 400, (10 * 8 + 1647) & 2047, 0},
        {"over the top is held at 100 first", 105, 0, 500, 500, 91, 0, 400, 1647, 0},
        {"the food gauge comes before the clamp", 0, 120, 500, 500, 0, 100, 1647, (120 * 8 + 1647) & 2047, 1},
        {"enough food to burp", 0, 31, 500, 500, 0, 31, 1647, (31 * 8 + 1647) & 2047, 1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(0x40);
        PlayerState &ps = player(0, hall);
        ps.drinkAmount = c.drink;
        ps.eatAmount = c.eat;
        ps.drinkTimer = c.drinkTimer;
        ps.eatTimer = c.eatTimer;
        // The food cases of 31 and 120 take a burp draw. A first draw this high fails it, so the
        // expected amounts are not disturbed and no second draw follows.
        g_randomSeed = seedWhere([](uint32_t s) { return (s >> 16) >= 1000; }); // no burp
        EXPECT_EQ(timers(), c.draws) << c.what;
        EXPECT_EQ(+ps.drinkAmount, c.drinkAfter) << c.what;
        EXPECT_EQ(+ps.eatAmount, c.eatAfter) << c.what;
        EXPECT_EQ(+ps.drinkGaugeAngle, c.drinkGauge) << c.what;
        EXPECT_EQ(+ps.eatGaugeAngle, c.eatGauge) << c.what;
        EXPECT_EQ(takeSounds().size(), c.drink >= 100 ? 1u : 0u) << c.what;
    }
}

TEST_F(PlayerTimers, AGtBurpMakesANoiseInOnePlayerGames)
{
    for (int players : {1, 2})
    {
        SetUp();
        selectGame(0x40);
        g_numPlayers = players;
        PlayerState &ps = player(0, hall, 300, 400);
        ps.eatAmount = 60;
        ps.drinkTimer = ps.eatTimer = 500;
        // A draw below 60, the amount of food held here, makes the burp happen. The second draw
        // then picks the sound by its low two bits.
        g_randomSeed = seedWhere([](uint32_t s) { return (s >> 16) < 60; });
        const uint32_t seed = g_randomSeed;
        EXPECT_EQ(timers(), 2);
        static const int burps[4] = {404, 422, 423, 424};
        EXPECT_EQ(takeSounds(), (std::vector<std::string>{at("play", burps[drawValue(seed, 2) & 3], +ps.spriteIndex)}));
        EXPECT_EQ(+ps.eatAmount, 56);
        // With two players the burp still sounds and costs four food, but it makes no noise for
        // others to notice and gives no push.
        EXPECT_EQ(+ps.noiseActive, players == 1 ? 1 : 0);
        EXPECT_EQ(+ps.noiseRadius, players == 1 ? 16384 : 0);
        EXPECT_EQ(+ps.noiseX, players == 1 ? 300 : 0);
        EXPECT_EQ(+ps.velocity[0], players == 1 ? 16 * 16384 : 0) << "the burp pushes the player along its view";
    }
}

TEST_F(PlayerTimers, HtWindStartsOnOneDrawInOneHundredTwentyEight)
{
    selectGame(0xC0);
    player(0, hall);
    g_randomSeed = 17;
    int calm = 0;
    // The fixed start seed makes the run repeatable, and the cap turns a wind that fails to start
    // into a failed assertion below instead of an endless loop.
    while (g_windTime == 0 && calm < 100000)
    {
        const uint32_t seed = g_randomSeed;
        const int draws = timers();
        if (g_windTime == 0)
        {
            EXPECT_EQ(draws, 1);
            EXPECT_NE((seedAfter(seed, 1) >> 16) & 127, 8u);
            calm++;
            continue;
        }
        EXPECT_EQ(draws, 3);
        EXPECT_EQ((seedAfter(seed, 1) >> 16) & 127, 8u);
        // The second draw sets the length, from 120 to 372 tics in steps of 4, and the third the
        // direction, from 0 to 2047. The starting tic does not count the wind down, so the full
        // length is still there.
        EXPECT_EQ(g_windTime, (int32_t)((seedAfter(seed, 2) >> 14) & 252) + 120);
        EXPECT_EQ(g_windDirection, (int32_t)((seedAfter(seed, 3) >> 16) & 2047));
    }
    ASSERT_GT(g_windTime, 0);
    const int32_t time = g_windTime;
    EXPECT_EQ(timers(), 0) << "a blowing wind counts down without draws";
    EXPECT_EQ(g_windTime, time - 1);
}

TEST_F(PlayerTimers, HtDelayedTileChangeAndDizziness)
{
    selectGame(0xC0);
    PlayerState &ps = player(0, hall);
    // A wind already blowing only counts down, which keeps a new one from starting during this
    // test.
    g_windTime = 1000;
    const int door = spriteInsert(hall, 0);
    spriteArray[door].picnum = 700;
    g_htDelayedTileSprite = door;
    g_htCountdown = 2;
    g_htTimerFlags = 1;
    ps.dizzyTimer = 2;
    ps.swaying = 1;
    timers();
    EXPECT_EQ(spriteArray[door].picnum, 700);
    EXPECT_EQ(g_htTimerFlags, 0);
    EXPECT_EQ(+ps.dizzyTimer, 1);
    EXPECT_EQ(+ps.swaying, 0);
    // The sway is set again because the first call cleared it. The call that takes the dizziness
    // from 1 to 0 must leave it alone.
    ps.swaying = 1;
    timers();
    EXPECT_EQ(spriteArray[door].picnum, 701);
    EXPECT_EQ(+ps.dizzyTimer, 0);
    EXPECT_EQ(+ps.swaying, 1) << "the last step leaves the sway";

    struct Case
    {
        const char *what;
        bool freed;
        int16_t picnum;
    };
    for (const Case &c : {Case{"a sprite gone since", true, 700}, Case{"the last tile", false, 30719}})
    {
        spriteArray[door].picnum = c.picnum;
        // The status is written in both cases, since the first one marks the sprite as free and
        // the second needs it in use again. Only then does the second case test the tile limit.
        spriteArray[door].statnum = c.freed ? SPRITE_FREE : 0;
        g_htCountdown = 1;
        timers();
        EXPECT_EQ(spriteArray[door].picnum, c.picnum) << c.what;
    }
}

} // namespace
