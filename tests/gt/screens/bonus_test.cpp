// The bonus screens: the time formatters, the statistics timeline with its keys, sounds and clock jumps, the
// cosmetic pick of the closing speech, the multiplayer totals and the sequel's picture mode and end picture.
#include "sequencefixture.h"

#include "anmwriter.h"
#include "gamestate.h"
#include "network.h"
#include "view.h"

namespace
{
// Runs whole bonus screens on the test clock and checks what they drew, played and left behind.
// SetUp gives the first level a finished run with known times and counts. A test then queues keys
// or picks the pump at which the level ends, and calls a screen function, which returns once the
// screen is over; both must be set before that call. Afterwards clockAtPump tells how the clock
// jumped, lastFrame and tilesDrawn what was shown, and soundLog what was played.
struct Bonus : seqtest::Sequence
{
    char name[16] = "E1L1";
    void SetUp() override
    {
        Sequence::SetUp();
        g_sequence.screenFade = 0; // the timeline starts at clock 0 with no fade pumps before it
        framePerPump = true;
        g_levels[0].name = name;
        // Times count 30 ticks to the second and 1800 to the minute: 3600 is 02:00, 5400 is 03:00,
        // 4000 is 02:13.33 and 3725 is 02:04.16. The run of 3725 beats the best time of 4000,
        // which brings up the new record text.
        g_levels[0].parTime = 3600;
        g_levels[0].designerTime = 5400;
        g_settings.bestTime = 4000;
        player().levelTime = 3725;
        player().enemiesKilled = 7;
        player().enemiesTotal = 10;
        player().secretsFound = 1;
        player().secretsTotal = 3;
        player().modeFlags = PLAYERMODE_EOL;
        g_numPlayers = 1;
    }
    // The index of the first pump whose clock is the value, -1 when none.
    int64_t pumpAtClock(int32_t t) const
    {
        // The clock can return to a value it had before, as when the screen cycles, so the first
        // match counts.
        for (size_t i = 0; i < clockAtPump.size(); i++)
            if (clockAtPump[i] == t)
                return (int64_t)i;
        return -1;
    }
    // Reads back the letters of one text row between two pixel columns, so that a label, its value
    // and a remark can be checked apart. Draw calls hold positions in 1/65536 pixel, hence the
    // shifts. INT32_MAX stands for no right limit and goes through unshifted, because shifting it
    // would overflow.
    std::string gameRow(int32_t y, int32_t minX, int32_t maxX = INT32_MAX) const
    {
        return textOf(lastFrame, STARTALPHANUM, y << 16, minX << 16, maxX == INT32_MAX ? maxX : maxX << 16);
    }
};
} // namespace

TEST_F(Bonus, TimeFormatters)
{
    // The digit count is the width of the minutes: 180000 ticks are 100 minutes, so that row needs
    // three digits and its par time is padded to 002:00 as well. lastLevel counts from 1, and 0
    // and 65 have no level to read. Leftover ticks become hundredths at 33 for ten ticks, rounded
    // down: 29 give 95 and 5 give 16.
    struct Case
    {
        int32_t game;
        int32_t levelTime, lastLevel;
        const char *userMap;
        int32_t digits;
        const char *player, *par, *designer;
    } cases[] = {
        {0x01, 3725, 1, "", 2, "02:04.16", "02:00", "03:00"},
        {0x40, 3725, 1, "", 2, "02 : 04 . 16", "02 : 00", "03 : 00"},
        {0x01, 180000, 1, "", 3, "100:00.00", "002:00", "003:00"},
        {0x01, 0, 0, "", 2, "00:00.00", "<invalid>", "<invalid>"},
        {0x01, 29, 65, "", 2, "00:00.95", "<invalid>", "<invalid>"},
        {0x01, 3725, 8, "my.map", 2, "02:04.16", "00:00", "00:00"},
    };
    g_levels[7].parTime = 1800 * 1000; // a user map's slot: never counted
    for (const Case &c : cases)
    {
        useGame(c.game);
        player().levelTime = c.levelTime;
        g_settings.lastLevel = (int16_t)c.lastLevel;
        snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", c.userMap);
        // 1000 minutes would need four digits, so the counts of 2 and 3 show that this slot does
        // not widen the times of another level. In the user map row it is the last level itself,
        // and its zero reads 00:00.
        g_levels[7].parTime = c.userMap[0] ? 0 : 1800 * 1000;
        g_settings.bestTime = -1;
        EXPECT_EQ(c.digits, Screen_TimeDigitCount()) << c.levelTime;
        EXPECT_STREQ(c.player, Screen_FormatPlayerTime()) << c.levelTime;
        EXPECT_STREQ(c.par, Screen_FormatParTime()) << c.levelTime;
        EXPECT_STREQ(c.designer, Screen_FormatDesignerTime()) << c.levelTime;
    }
    useGame(0x01);
    g_settings.lastLevel = 1;
    player().levelTime = 30;
    g_settings.bestTime = 1800 * 1234;
    EXPECT_EQ(4, Screen_TimeDigitCount()) << "a best time above 0 widens";
    EXPECT_STREQ("1234:00.00", Screen_FormatBestTime());
    g_settings.bestTime = -5;
    EXPECT_EQ(2, Screen_TimeDigitCount()) << "no best time";
    // INT32_MIN has no positive counterpart in 32 bits. The length is checked here, not the text.
    EXPECT_LT(strlen(Screen_FormatMinSecHundredths(INT32_MIN)), 32u);
}

TEST_F(Bonus, TimelineKeysSoundsAndTheClosingSpeech)
{
    const struct
    {
        int32_t game;
        std::vector<int32_t> blockSounds;
        int32_t cock;
        int32_t background;
    } cases[] = {
        {0x01, {PIPEBOMB_EXPLODE, FLY_BY, PIPEBOMB_EXPLODE, PIPEBOMB_EXPLODE}, SHOTGUN_COCK, -1},
        {0x40, {404, 422, 404}, 425, -2},
    };
    for (const auto &c : cases)
    {
        useGame(c.game);
        player().modeFlags = PLAYERMODE_EOL;
        clockAtPump.clear();
        soundLog.clear();
        inputs.clear();
        nextInput = 0;
        keyAt(100); // before 121: left pending, then taken
        keyAt(800);
        keyAt(1000000100); // during the animation: nothing
        const int32_t speeches[4] = {BONUS_SPEECH1, BONUS_SPEECH2, BONUS_SPEECH3, BONUS_SPEECH4};
        Screen_SeedCosmeticRandom(1234);
        // Draws once to learn which speech this seed gives, then seeds again so that the screen
        // makes the same draw.
        const int32_t speech = speeches[Screen_CosmeticRandom() & 3];
        Screen_SeedCosmeticRandom(1234);
        const uint32_t seed = g_randomSeed;
        g_sequence.gtSecondBonus = 1;
        g_sequence.gtSmeltingPlant = 1;

        Screen_ShowBonusScreen(1 - 1);

        // A pump records the clock it found: the frame after it runs at that clock + 1.
        const int64_t at121 = pumpAtClock(120);
        ASSERT_GE(at121, 0);
        EXPECT_EQ(780, clockAtPump[(size_t)at121 + 1]) << "the first key after tick 120 jumps to 780";
        const int64_t at800 = pumpAtClock(799);
        ASSERT_GE(at800, 0);
        EXPECT_EQ(1000000000, clockAtPump[(size_t)at800 + 1]) << "the second key jumps to the closing animation";
        EXPECT_EQ(1000000319, clockAtPump.back()) << "the frame 320 ticks into the animation ends the screen";
        std::vector<std::string> expected;
        for (int32_t s : c.blockSounds)
            expected.push_back("play " + std::to_string(s));
        expected.push_back("play " + std::to_string(c.cock));
        expected.push_back("play " + std::to_string(speech));
        EXPECT_EQ(expected, plays()) << "every block's sound in the frame at 780, then the speech";
        EXPECT_EQ(seed, g_randomSeed) << "the speech draws from the cosmetic generator only";
        EXPECT_EQ(0, g_sequence.gtSecondBonus);
        EXPECT_EQ(0, g_sequence.gtSmeltingPlant);
        const int32_t base = c.game == 0x01 ? BONUSSCREEN : GTTILE409 + 7;
        EXPECT_FALSE(hudtest::callsOf(base).empty() && lastFrame.empty());
        bool drewBase = false;
        for (const auto &call : lastFrame)
            drewBase |= call.tile == base && call.orientation == 202;
        EXPECT_TRUE(drewBase) << "the background of game " << c.game;
        // tilesDrawn covers the whole run, since a piece may be gone by the last frame. It is
        // cleared below to keep the two games apart.
        for (int32_t piece = 1; piece <= 4; piece++)
            EXPECT_EQ(c.game == 0x01, tilesDrawn.count(base + piece) == 1) << "GT draws no animation piece " << piece;
        tilesDrawn.clear();
    }
}

TEST_F(Bonus, StatisticsOfTheFirstGameLayout)
{
    // No key is queued, so the timeline runs by itself; by pump 700 the rows are up and the last
    // frame holds them.
    endLevelAtPump = 700;
    Screen_ShowBonusScreen(0);
    EXPECT_EQ("YourTime:", gameRow(68, 0, 150));
    EXPECT_EQ("02:04.16", gameRow(68, 151, 216));
    EXPECT_EQ("Newrecord!", gameRow(68, 217));
    EXPECT_EQ("ParTime:", gameRow(78, 0, 150));
    EXPECT_EQ("02:00", gameRow(78, 151));
    EXPECT_EQ("3DBastion'Time:", gameRow(88, 0, 150));
    EXPECT_EQ("03:00", gameRow(88, 151));
    EXPECT_EQ("PrevBestTime:", gameRow(98, 0, 150));
    EXPECT_EQ("02:13.33", gameRow(98, 151));
    EXPECT_EQ("EnemiesKilled:", gameRow(113, 0, 149));
    EXPECT_EQ("7", gameRow(113, 150));
    EXPECT_EQ("3", gameRow(123, 150));
    EXPECT_EQ("1", gameRow(138, 150));
    EXPECT_EQ("2", gameRow(148, 150));
}

TEST_F(Bonus, CheatedTimesAndHardSkills)
{
    player().levelTime = 0;
    g_settings.skill = 4;
    g_levels[0].parTime = 0; // no par: the rows close up
    g_levels[0].designerTime = 0;
    endLevelAtPump = 700;
    Screen_ShowBonusScreen(0);
    EXPECT_EQ("Cheated!", gameRow(68, 151));
    // The text check above has already found letters in this range, so the loop cannot pass by
    // finding none.
    for (const auto &c : lastFrame)
        if (c.y == 68 << 16 && c.x >= 151 << 16)
        {
            EXPECT_EQ(2, c.pal) << "Cheated! in palette 2";
        }
    // Without the par and designer rows everything below moves up by 20 pixels: the best time from
    // 98 to 78, the enemies from 113 to 93, the secrets from 138 to 118. The label differs from
    // the first layout because this run sets no new record.
    EXPECT_EQ("YourBestTime:", gameRow(78, 0, 150)) << "the best row follows at once";
    EXPECT_EQ("EnemiesKilled:", gameRow(93, 0, 149));
    EXPECT_EQ("N/A", gameRow(103, 150));
    EXPECT_EQ("SecretsFound:", gameRow(118, 0, 149));
}

TEST_F(Bonus, WithoutKeysTheScreenCycles)
{
    // More pumps than the 10241 ticks it takes to reach the wrap, so the clock goes back once
    // before the screen ends.
    endLevelAtPump = 12000;
    Screen_ShowBonusScreen(0);
    const int64_t at = pumpAtClock(10240);
    ASSERT_GE(at, 0);
    EXPECT_EQ(1024, clockAtPump[(size_t)at + 1]) << "from 10241 the clock returns to 1024";
    EXPECT_EQ(-1, pumpAtClock(10241));
    EXPECT_EQ("02:04.16", gameRow(68, 151, 216)) << "all lines stay shown";
}

TEST_F(Bonus, MultiplayerTotalsAndTheirEnd)
{
    g_numPlayers = 2;
    g_settings.playerCount = 2;
    g_settings.gameType = 0;
    Player_Allocate(1);
    memset(g_playerState[1], 0, sizeof(PlayerState));
    snprintf(g_player[0].name, sizeof(g_player[0].name), "ANN");
    memset(g_player[1].name, 'B', sizeof(g_player[1].name)); // no terminator
    // Own frags come from selfFrags and count against the total: the first row reads player 1,
    // ANN, 1 own, 3 on the second player and 3 - 1 = 2. Deaths add up a column: 2 + 1 = 3 for the
    // first player and 3 + 0 = 3 for the second.
    g_playerState[0]->selfFrags = 1;
    g_playerState[1]->selfFrags = 0;
    memset(g_player[0].frags, 0, sizeof(g_player[0].frags));
    memset(g_player[1].frags, 0, sizeof(g_player[1].frags));
    g_player[0].frags[1] = 3;
    g_player[1].frags[0] = 2;
    keyAt(50);
    Screen_ShowBonusScreen(0);
    EXPECT_EQ("1ANN132", textOf(lastFrame, MINIFONT, 90 << 16)) << "own frags subtracted from the row";
    const std::string second = textOf(lastFrame, MINIFONT, 97 << 16);
    EXPECT_EQ(32, std::count(second.begin(), second.end(), 'B')) << "a name without its end is cut at 32";
    EXPECT_EQ("2", textOf(lastFrame, MINIFONT, 97 << 16, 285 << 16));
    EXPECT_EQ("Deaths33", textOf(lastFrame, MINIFONT, 152 << 16));
    EXPECT_TRUE(hudtest::callsOf(BONUSSCREEN).empty()) << "a game of several players ends after the totals";
    EXPECT_LT(clockAtPump.back(), 60) << "a key ends the totals";
    // These globals outlive the test; the name without an end and the second player must not reach
    // the next one.
    g_player[1].name[0] = 0;
    g_numPlayers = 1;
    g_settings.playerCount = 1;
}

TEST_F(Bonus, SequelPictureModeAndTransition)
{
    useGame(0xC0);
    g_settings.level = 2;
    writeFile("lvl2.anm", datawriter::anmFileBytes(datawriter::sampleLogoAnm()));
    keyAt(200);
    keyAt(900);
    Screen_ShowHtBonusScreen(0);
    EXPECT_EQ(5u, frames.size()) << "lvl2.anm plays after the closing animation's first phase";
    EXPECT_TRUE(tilesDrawn.count(GTTILE8624 + 1)) << "the level-end picture of level 2";
    EXPECT_EQ(1, std::count(soundLog.begin(), soundLog.end(), "play 425"));
    EXPECT_NE(std::find(soundLog.begin(), soundLog.end(), "halt music"), soundLog.end());
}

TEST_F(Bonus, SequelEndPictureUntilItsSoundEnds)
{
    useGame(0xC0);
    g_settings.episode = 1;
    g_settings.endOfGame = 1;
    g_sequence.htEpisodeSwitch = 1;
    framePerPump = false;
    endLevelAtPump = 50;
    // 64 ticks are four turns of 16, enough for both pictures to show before the sound runs out.
    soundLength = 64;
    Screen_ShowHtBonusScreen(0);
    EXPECT_TRUE(tilesDrawn.count(GTTILE8677));
    EXPECT_TRUE(tilesDrawn.count(GTTILE8677 + 1)) << "the pictures alternate every 16 ticks";
    EXPECT_FALSE(tilesDrawn.count(GTTILE8624 + 6)) << "volume 1 at its end uses the bonus background";
    EXPECT_TRUE(tilesDrawn.count(GTTILE409 + 0));
    EXPECT_EQ(0, std::count(soundLog.begin(), soundLog.end(), "stop 35")) << "the sound ended by itself";
    EXPECT_EQ(1, g_settings.episode);
    EXPECT_EQ(0, g_settings.level);
    EXPECT_EQ(0, g_settings.endOfGame);
    EXPECT_EQ(0, g_sequence.htEpisodeSwitch);

    // A key during the end picture stops the sound at once.
    g_settings.endOfGame = 1;
    player().modeFlags = PLAYERMODE_EOL;
    // The pump count carries on from the first screen, so the new end is set relative to it.
    endLevelAtPump = pumps + 50;
    keyAt(0); // taken by nothing before the end picture: the timeline leaves keys before tick 121
    nextInput = inputs.size() - 1;
    soundLength = 100000;
    Screen_ShowHtBonusScreen(0);
    EXPECT_EQ(1, std::count(soundLog.begin(), soundLog.end(), "stop 35"));
}
