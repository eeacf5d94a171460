// Cheat codes: the tables of each game kind, the typing of the prefix and the words, the warp and skill change,
// and the requests the console makes.
#include "cheats.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"
#include "settings.h"

#include "../gameflags.h"
#include "playerstate.h"
#include "tilelabels.h"

#include "baselayer.h"
#include "keystate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Drives Cheat_HandleTyping from its two sides, typed keys and the console's request variable, and
// reads the outcome from g_settings and player 0's state. The typed route goes through type(),
// which presses the prefix keys and then queues characters; the console route sets
// g_consoleCheatRequest and calls the handler once. Both depend on the table that Cheat_SetupTable
// builds for the current GameFlags, so flags come first and the table second. The globals are
// shared by all the tests, so SetUp rebuilds them, and tests that walk a case table call it again
// before each row.
class Cheats : public ::testing::Test
{
  protected:
    // Must outlive every use of g_levels[2].fileName, which points straight at this array;
    // TearDown clears that pointer before the fixture goes away.
    char mapName[16] = "/e1l3.map";
    void SetUp() override
    {
        GameFlags = GAMEFLAG_BRAX;
        Cheat_SetupTable();
        g_settings = GameSettings{};
        // Skill 1 lies below 4, the skill that refuses typing, and differs from the 2 that
        // "tramo3" should give, so a change is visible.
        g_settings.skill = g_settings.menuSkill = 1;
        g_myPlayer = 0;
        g_numPlayers = 1;
        // Comes before the memset, which writes through g_playerState[0].
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->modeFlags = PLAYERMODE_GAME;
        g_playerState[0]->spriteIndex = -1;
        // These two counts are the limits the cases run into: "plover203" asks for a second volume
        // and "tramo9" for a ninth skill.
        g_volumeCount = 1;
        g_skillCount = 4;
        // Clearing all the names first leaves index 2 as the one level with a map, which is what
        // separates "plover103" from "plover105".
        for (LevelRecord &l : g_levels)
            l.fileName = nullptr;
        g_levels[2].fileName = mapName;
        g_consoleCheatRequest = -1;
        memset(keyStatus, 0, sizeof(keyStatus));
        // Drops characters that an earlier case queued and the handler did not take, so they
        // cannot join the next word.
        inputResetCharQueue();
    }
    void TearDown() override
    {
        g_levels[2].fileName = nullptr;
        GameFlags = GAMEFLAG_BRAX;
        Cheat_SetupTable();
        memset(keyStatus, 0, sizeof(keyStatus));
    }
    PlayerState &ps() { return *g_playerState[0]; }
    // Both prefix keys, then each character on a frame of its own.
    void type(const std::string &text)
    {
        keyStatus[g_cheatKeys[0]] = 1;
        Cheat_HandleTyping();
        // The first key is up again before the second goes down, so the handler has to carry the
        // first press over from one call to the next.
        keyStatus[g_cheatKeys[0]] = 0;
        keyStatus[g_cheatKeys[1]] = 1;
        Cheat_HandleTyping();
        keyStatus[g_cheatKeys[1]] = 0;
        for (char c : text)
        {
            inputCharQueuePut((uint8_t)c);
            Cheat_HandleTyping();
        }
    }
};

TEST_F(Cheats, TypedWordsWarpChangeSkillOrStop)
{
    // The digits are typed from one and stored from zero. "plover103" gives menuEpisode 1 - 1 = 0
    // and menuLevel 3 - 1 = 2; g_levels[2] has a map, so level becomes 2 and a restart is
    // expected. "plover105" gives menuLevel 4, which has no map, so level stays 0. In state, 1
    // means the word is still being typed and 0 that the entry has ended.
    struct Case
    {
        const char *typed;
        int8_t state;
        int32_t menuEpisode, menuLevel, episode, level, skill;
        bool restart;
    } cases[] = {
        {"plover103", 0, 0, 2, 0, 2, 1, true},   // episode index 0, level index 2, which has a map
        {"plover105", 0, 0, 4, 0, 0, 1, false},  // no map file: only the menu's numbers
        {"plover003", 0, -1, 2, 0, 0, 1, false}, // episode digit 0
        {"plover100", 0, 0, -1, 0, 0, 1, false}, // level 00
        {"plover203", 0, 1, 2, 0, 0, 1, false},  // beyond the volume count
        {"ploverx", 0, 0, 0, 0, 0, 1, false},    // a letter on a digit place
        {"plove", 1, 0, 0, 0, 0, 1, false},      // still typing
        {"tramo3", 0, 0, 0, 0, 0, 2, true},      // skill index 2
        {"tramo9", 0, 0, 0, 0, 0, 1, false},     // no such skill in the menus
        {"tramo0", 0, 0, 0, 0, 0, 1, false},     // digit 0 gives no skill
        {"quan-", 0, 0, 0, 0, 0, 1, false},      // not a letter or digit
        {"qx", 0, 0, 0, 0, 0, 1, false},         // no word agrees
        {"PLOVER103", 0, 0, 2, 0, 2, 1, true},   // upper case is lowered
    };
    for (const Case &c : cases)
    {
        SetUp();
        type(c.typed);
        EXPECT_EQ(c.state, ps().cheatPhase) << c.typed;
        EXPECT_EQ(c.menuEpisode, g_settings.menuEpisode) << c.typed;
        EXPECT_EQ(c.menuLevel, g_settings.menuLevel) << c.typed;
        EXPECT_EQ(c.episode, g_settings.episode) << c.typed;
        EXPECT_EQ(c.level, g_settings.level) << c.typed;
        EXPECT_EQ(c.skill, g_settings.skill) << c.typed;
        EXPECT_EQ(c.restart, (ps().modeFlags & PLAYERMODE_RESTART) != 0) << c.typed;
    }
}

TEST_F(Cheats, EffectsOfTypedWords)
{
    type("brisel");
    EXPECT_EQ(1, g_settings.cl_showcoords);
    type("brisel");
    EXPECT_EQ(0, g_settings.cl_showcoords);
    // Each word steps the display through 1, 2 and 3, and the fourth brings it back to 0.
    for (int k = 1; k <= 4; k++)
    {
        type("mulp");
        EXPECT_EQ(k == 4 ? 0 : k, g_settings.r_showfps);
    }
    // SetUp zeroed the maximum, so it needs a value here; finding 48 in ammo then shows that the
    // fill goes up to this limit.
    ps().maxAmmo[PISTOL_WEAPON] = 48;
    type("plenk");
    EXPECT_EQ(48, ps().ammo[PISTOL_WEAPON]);
    EXPECT_TRUE(ps().ownedWeapons & (1u << PISTOL_WEAPON));
    EXPECT_EQ(7, ps().keyBits);
    type("quandelur");
    EXPECT_EQ(1, g_settings.godMode);
    type("pabe"); // the second god-mode word
    EXPECT_EQ(0, g_settings.godMode);
    type("varn");
    EXPECT_EQ(1, g_settings.noClip);
    EXPECT_EQ(0, ps().cheatPhase);
}

// While the typed text is a proper prefix of the lower slot's word, the typing waits, even when a higher
// slot's word is complete.
TEST_F(Cheats, TheLowerSlotDecides)
{
    // The effect belongs to the slot and not to the word: slot 3 switches the coordinates and slot
    // 9 the frame rate display, so the two settings tell which slot ran.
    snprintf(g_cheatStrings[3], CHEAT_LENGTH, "abcdef");
    snprintf(g_cheatStrings[9], CHEAT_LENGTH, "abc");
    type("abc");
    EXPECT_EQ(1, ps().cheatPhase);
    EXPECT_EQ(0, g_settings.r_showfps);
    // Queued directly, because type() would press the prefix keys again in the middle of the word.
    for (char c : std::string("def"))
    {
        inputCharQueuePut((uint8_t)c);
        Cheat_HandleTyping();
    }
    EXPECT_EQ(1, g_settings.cl_showcoords);
    EXPECT_EQ(0, g_settings.r_showfps);
}

TEST_F(Cheats, PrefixKeys)
{
    // Equal keys (GT): one press arms, a second one starts the typing.
    GameFlags = formGameFlags(0x40);
    Cheat_SetupTable();
    ASSERT_EQ(g_cheatKeys[0], g_cheatKeys[1]);
    keyStatus[g_cheatKeys[0]] = 1;
    Cheat_HandleTyping();
    EXPECT_EQ(-1, ps().cheatPhase);
    // With equal keys, a press left standing would count as the second one on the next call.
    EXPECT_EQ(0, keyStatus[g_cheatKeys[0]]) << "the first press is taken";
    keyStatus[g_cheatKeys[0]] = 1;
    Cheat_HandleTyping();
    EXPECT_EQ(1, ps().cheatPhase);

    // Skill 4 refuses the typing; multiplayer ignores the prefix.
    SetUp();
    g_settings.skill = 4;
    type("brisel");
    EXPECT_EQ(0, ps().cheatPhase);
    EXPECT_EQ(0, g_settings.cl_showcoords);
    SetUp();
    g_numPlayers = 2;
    type("brisel");
    EXPECT_EQ(0, ps().cheatPhase);
    EXPECT_EQ(0, g_settings.cl_showcoords);
    // TearDown leaves g_numPlayers alone, so it is put back here.
    g_numPlayers = 1;
}

TEST_F(Cheats, RequestsFromTheConsole)
{
    struct Case
    {
        int32_t skill, players, slot;
        bool ran;
    } cases[] = {
        {1, 1, 3, true},  {4, 1, 3, true},  {4, 1, 20, false}, {4, 1, 9, true},
        {1, 2, 3, false}, {1, 1, 14, true}, {1, 1, 45, false}, {1, 1, -5, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        g_settings.skill = c.skill;
        g_numPlayers = c.players;
        // Pretends that a word is half typed, so that the check below can see a request outside
        // the table end the entry.
        ps().cheatPhase = 1;
        g_consoleCheatRequest = c.slot;
        Cheat_HandleTyping();
        // The request is used up even when it is refused, so it cannot fire on a later call.
        EXPECT_EQ(-1, g_consoleCheatRequest);
        const bool ran = g_settings.cl_showcoords == 1 || g_settings.noClip || g_settings.r_showfps ||
                         (ps().modeFlags & PLAYERMODE_EOL);
        EXPECT_EQ(c.ran, ran) << c.slot << " at skill " << c.skill;
        if (c.players == 1 && (c.slot < 0 || c.slot >= CHEAT_SLOTS))
        {
            EXPECT_EQ(0, ps().cheatPhase) << "ends the entry";
        }
        g_numPlayers = 1;
    }
    // The warp by request, as the console's changelevel makes it.
    SetUp();
    g_consoleCheatRequest = 2;
    // Requests carry indices from zero: 0 and 2 here ask for what typing "plover103" does.
    g_consoleCheatArgs[0] = 0;
    g_consoleCheatArgs[1] = 2;
    Cheat_HandleTyping();
    EXPECT_EQ(2, g_settings.level);
    EXPECT_TRUE(ps().modeFlags & PLAYERMODE_RESTART);
}

// Compares word lengths by slot instead of the words themselves; reserved slots must hold the
// placeholder text.
TEST_F(Cheats, EachKindsTable)
{
    struct Case
    {
        int32_t flags;
        std::vector<std::pair<int32_t, size_t>> lengths;
        std::vector<int32_t> reserved;
    } cases[] = {
        {0x40,
         {{0, 8}, {1, 3}, {2, 9}, {3, 5}, {7, 5}, {11, 8}, {12, 9}, {13, 8}, {16, 6}, {18, 5}, {21, 4}, {4, 4}},
         {19, 25}},
        {0xC0,
         {{25, 6},
          {26, 6},
          {27, 4},
          {28, 4},
          {29, 5},
          {30, 5},
          {31, 7},
          {32, 10},
          {33, 6},
          {34, 4},
          {35, 4},
          {36, 6},
          {37, 5},
          {38, 3},
          {39, 3}},
         {19}},
#if !THORNVEL_GL
        {0x02,
         {{0, 6},
          {1, 6},
          {2, 9},
          {3, 7},
          {4, 5},
          {9, 5},
          {10, 6},
          {12, 6},
          {16, 5},
          {17, 8},
          {18, 4},
          {20, 5},
          {21, 8},
          {22, 10},
          {24, 6},
          {26, 4},
          {6, 6}},
         {5, 7, 8, 11, 13, 19, 23}},
#endif
    };
    for (const Case &c : cases)
    {
        GameFlags = formGameFlags(c.flags);
        Cheat_SetupTable();
        for (auto [slot, length] : c.lengths)
            EXPECT_EQ(length, strlen(g_cheatStrings[slot])) << c.flags << " slot " << slot;
        // Slot 2 is the warp: six letters, then three places for one episode digit and two level
        // digits, nine characters in all.
        EXPECT_STREQ("###", g_cheatStrings[2] + 6) << c.flags;
        for (int32_t slot : c.reserved)
            EXPECT_STREQ("<RESERVED>", g_cheatStrings[slot]) << c.flags << " slot " << slot;
    }
}

} // namespace
