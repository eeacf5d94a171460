// The in-game function keys: menus and the game clock, votes, demo seeks, taunts, quick save and load, the
// music quote, the overhead map and the toggles.
#include "control_fixture.h"

#include "conscript.h"
#include "demo.h"
#include "funckeys.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levels.h"
#include "mainloop.h"
#include "maprecords.h"
#include "menus.h"
#include "network.h"
#include "playerstate.h"
#include "savegame.h"
#include "sounddevice.h"
#include "sounds.h"
#include "ticinput.h"
#include "view.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// What the function keys asked of the other subsystems.
struct Calls
{
    std::vector<std::string> quotes;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int32_t> votes, sounds, musicTried, taunts, viewSteps;
    int32_t soundsPaused = -1, announced = 0, seeks = 0, saves = 0, loads = 0, pictures = 0;
    int32_t viewStepResult = 0, tauntResult = 0, loadResult = 0;
    int32_t musicPlaysAt = -1;
    SaveEntry saved = {};
};
Calls calls;

const FunctionKeyHooks recordingHooks = {
    [](int32_t yes) { calls.votes.push_back(yes); },
    [](int32_t step)
    {
        calls.viewSteps.push_back(step);
        return calls.viewStepResult;
    },
    [](int32_t sound) { calls.sounds.push_back(sound); },
    [](int32_t paused) { calls.soundsPaused = paused; },
    [](int32_t slot)
    {
        calls.musicTried.push_back(slot);
        return slot == calls.musicPlaysAt ? 0 : 1;
    },
    []() { calls.announced++; },
    [](const char *text) { calls.quotes.push_back(text); },
    []() {},
    [](int32_t lump, int32_t)
    {
        calls.taunts.push_back(lump);
        return calls.tauntResult;
    },
    [](const uint8_t *data, int32_t size, int32_t channel)
    {
        EXPECT_EQ(channel, 3);
        calls.packets.emplace_back(data, data + size);
    },
    [](int32_t) {},
    []() {},
    []() { calls.seeks++; },
    []()
    {
        EXPECT_EQ(g_drawingSavePicture, 1);
        calls.pictures++;
    },
    [](SaveEntry *e)
    {
        calls.saves++;
        calls.saved = *e;
        return 0;
    },
    [](const SaveEntry *)
    {
        calls.loads++;
        return calls.loadResult;
    },
};

enum : uint8_t
{
    F1 = 0x3B,
    F2 = 0x3C,
    F3 = 0x3D,
    F4 = 0x3E,
    F5 = 0x3F,
    F7 = 0x41,
    F8 = 0x42,
    F10 = 0x44,
    F11 = 0x57,
    LSHIFT = 0x2A,
    RSHIFT = 0x36,
    LALT = 0x38,
    RALT = 0xB8,
    KPAD4 = 0x4B,
    KPAD6 = 0x4D,
};

class FunctionKeysTest : public BoundControlTest
{
  protected:
    PlayerState *ps = nullptr;
    int32_t savedFlags = 0;
    void SetUp() override
    {
        BoundControlTest::SetUp();
        calls = Calls{};
        g_functionKeyHooks = recordingHooks;
        savedFlags = GameFlags;
        GameFlags = GAMEFLAG_BRAX;
        g_myPlayer = g_viewPlayer = 0;
        Player_Allocate(0);
        ps = g_player[0].ps;
        *ps = PlayerState{};
        ps->modeFlags = PLAYERMODE_GAME;
        ps->cameraSprite = -1;
        ps->spriteIndex = 0;
        ps->mapZoom = 768;
        spriteArray[0].extra = 100;
        g_player[0].vote = 0;
        g_voteInitiator = -1;
        g_settings.playerCount = 1;
        g_settings.demoMode = 0;
        g_settings.skill = 1;
        g_settings.mapMode = g_settings.lastMapMode = g_settings.mapFollow = 0;
        g_settings.cl_autovote = 0;
        g_settings.mus_enabled = 1;
        g_settings.crosshair = 1;
        g_settings.cl_autorun = 0;
        g_settings.gameMessages = 1;
        g_settings.hud_scale = 96;
        memset(g_settings.tauntMacros, 0, sizeof(g_settings.tauntMacros));
        g_currentMenu = -1;
        g_ticsEnabled = 1;
        g_lastTicClock = TickClock{5000, (int64_t)5000 << 32};
        totalclock = TickClock{5003, (int64_t)5003 << 32};
        g_demoPlayback = DemoPlayback{};
        g_lastUserSave = g_quickLoadEntry = SaveEntry{};
        g_quickSaveRequest = 0;
        g_musicSlot = -1;
        pass(); // the pass clock starts here
    }
    void TearDown() override
    {
        g_functionKeyHooks = FunctionKeyHooks{};
        GameFlags = savedFlags;
        g_settings.playerCount = 1;
        g_settings.demoMode = 0;
        g_settings.mapMode = 0;
        BoundControlTest::TearDown();
    }
    // One pass of the frame loop: the bound keys and a read, then the function keys.
    void pass()
    {
        read();
        Game_HandleFunctionKeys();
    }
    void press(int32_t function)
    {
        hold(function);
        pass();
        hold(function, false);
        pass();
    }
};

TEST_F(FunctionKeysTest, FKeysOpenMenusAndStopTheClock)
{
    const struct
    {
        uint8_t key;
        int32_t menu;
        bool viewLocal;
    } keys[] = {{F1, 400, true},  {F2, 350, true},   {F3, 300, false},
                {F4, 701, false}, {F10, 502, false}, {F11, 232, false}};
    for (bool network : {false, true})
        for (const auto &k : keys)
        {
            g_settings.playerCount = network ? 2 : 1;
            g_currentMenu = -1;
            ps->modeFlags = PLAYERMODE_GAME;
            g_ticsEnabled = 1;
            totalclock.ticks = 5003;
            g_viewPlayer = 3;
            keyStatus[k.key] = 1;
            Game_HandleFunctionKeys();
            EXPECT_EQ(g_currentMenu, k.menu) << "key " << (int)k.key;
            EXPECT_TRUE(ps->modeFlags & PLAYERMODE_MENU);
            EXPECT_EQ(keyStatus[k.key], 0) << "the key is taken";
            EXPECT_EQ(g_ticsEnabled, network ? 1 : 0) << "key " << (int)k.key << " network " << network;
            EXPECT_EQ(totalclock.ticks, network ? 5003 : 5000);
            EXPECT_EQ(g_viewPlayer, k.viewLocal ? 0 : 3);
        }
    EXPECT_EQ(calls.soundsPaused, 1) << "the help pauses the sounds";
}

TEST_F(FunctionKeysTest, BoundFKeyIsNoMenuAndNoVote)
{
    g_voteInitiator = 1;
    Control_AssignKeyCommand(F2, "test_fire", 0, "F2");
    keyStatus[F2] = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(g_currentMenu, -1);
    EXPECT_TRUE(calls.votes.empty());
    EXPECT_EQ(keyStatus[F2], 1) << "left to its binding";
    Control_RemoveKeyCommand(F2);

    const struct
    {
        uint8_t key;
        int32_t autovote, initiator;
        std::vector<int32_t> votes;
    } cases[] = {{F1, 0, 1, {-1}}, {F2, 0, 1, {0}}, {0, 2, 1, {1}}, {F2, 1, 1, {0}}, {F1, 0, 0, {}}, {0, 0, 1, {}}};
    for (const auto &c : cases)
    {
        calls = Calls{};
        g_currentMenu = -1;
        ps->modeFlags = PLAYERMODE_GAME;
        g_player[0].vote = 0;
        g_voteInitiator = c.initiator;
        g_settings.cl_autovote = c.autovote;
        if (c.key)
            keyStatus[c.key] = 1;
        Game_HandleFunctionKeys();
        EXPECT_EQ(calls.votes, c.votes) << "key " << (int)c.key << " autovote " << c.autovote;
        if (!c.votes.empty())
        {
            EXPECT_EQ(calls.quotes, std::vector<std::string>{"Vote Cast"});
            EXPECT_EQ(g_currentMenu, -1) << "the vote takes the key";
        }
        keyStatus[F1] = keyStatus[F2] = 0;
    }
}

TEST_F(FunctionKeysTest, DemoSeeks)
{
    g_settings.demoMode = 2;
    const struct
    {
        std::vector<uint8_t> held;
        uint8_t key;
        uint8_t paused;
        int32_t current, goal;
        uint8_t rewind;
        bool seeks;
    } cases[] = {
        {{}, KPAD6, 0, 100, 550, 0, true},        {{LALT, LSHIFT}, KPAD6, 0, 100, 1900, 0, true},
        {{RSHIFT}, KPAD6, 0, 100, 1900, 0, true}, {{RALT, RSHIFT}, KPAD6, 0, 100, 3700, 0, true},
        {{}, KPAD6, 1, 100, 101, 0, true},        {{}, KPAD6, 0, 9700, 0, 0, false},
        {{}, KPAD4, 0, 100, 1, 1, true},          {{}, KPAD4, 0, 1000, 550, 1, true},
        {{}, KPAD4, 1, 100, 99, 1, true},
    };
    for (const auto &c : cases)
    {
        memset(keyStatus, 0, sizeof(keyStatus));
        g_demoPlayback = DemoPlayback{c.paused, 1, 0, c.current, 0, 10000, 0};
        calls.seeks = 0;
        for (uint8_t k : c.held)
            keyStatus[k] = 1;
        keyStatus[c.key] = 1;
        Game_HandleFunctionKeys();
        EXPECT_EQ(g_demoPlayback.goalTic, c.goal) << "from " << c.current << " with " << c.held.size() << " held";
        EXPECT_EQ(g_demoPlayback.rewind, c.rewind);
        EXPECT_EQ(calls.seeks, c.seeks ? 1 : 0);
        EXPECT_EQ(keyStatus[c.key], 0);
    }
    memset(keyStatus, 0, sizeof(keyStatus));
    g_demoPlayback = DemoPlayback{0, 1, 0, 10, 0, 100, 0};
    g_soundErrorCode = 0;
    keyStatus[0x39] = 1;
    keyStatus[0x0F] = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(g_demoPlayback.paused, 1);
    EXPECT_EQ(g_demoPlayback.rewind, 0);
    EXPECT_EQ(g_demoPlayback.showStatistics, 1);
    EXPECT_EQ(g_soundErrorCode, 2) << "stopping the voices of an absent mixer fails";
}

TEST_F(FunctionKeysTest, TauntsAndTheMusicQuote)
{
    g_settings.playerCount = 2;
    snprintf(g_settings.tauntMacros[4], TAUNT_MACRO_SIZE, "Hello");
    memset(g_settings.tauntMacros[6], 'x', TAUNT_MACRO_SIZE); // no terminating zero
    g_myPlayer = 0;

    // Shift+F5 while the music quote is not showing sends taunt 5.
    keyStatus[LSHIFT] = 1;
    keyStatus[F5] = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(calls.quotes, std::vector<std::string>{"Hello"});
    ASSERT_EQ(calls.packets.size(), 1u);
    EXPECT_EQ(calls.packets[0], (std::vector<uint8_t>{15, 255, 'H', 'e', 'l', 'l', 'o', 0}));
    EXPECT_EQ(keyStatus[F5], 0);
    EXPECT_TRUE(calls.musicTried.empty());

    keyStatus[F7] = 1;
    Game_HandleFunctionKeys();
    ASSERT_EQ(calls.packets.size(), 2u);
    EXPECT_EQ(calls.packets[1].size(), 2u + 39u + 1u) << "at most 39 characters of a taunt";

    // With the music quote showing, Shift+F5 tries the next level music slots.
    ps->quoteId = 26;
    ps->quoteTimer = 50;
    g_musicSlot = 446;
    calls.musicPlaysAt = 2;
    keyStatus[F5] = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(calls.musicTried, (std::vector<int32_t>{447, 0, 1, 2}));
    EXPECT_EQ(calls.announced, 1);
    EXPECT_EQ(calls.packets.size(), 2u);

    // Alt+F3 plays taunt 3 and tells the others.
    keyStatus[LSHIFT] = 0;
    keyStatus[LALT] = 1;
    keyStatus[F3] = 1;
    calls.tauntResult = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(calls.taunts, std::vector<int32_t>{3});
    ASSERT_EQ(calls.packets.size(), 3u);
    EXPECT_EQ(calls.packets[2], (std::vector<uint8_t>{13, 3, 0}));
    EXPECT_EQ(g_currentMenu, -1) << "no load menu while Alt is held";
}

TEST_F(FunctionKeysTest, MusicQuoteIsCutToItsBuffer)
{
    static char longName[256];
    memset(longName, 'm', 255);
    longName[255] = 0;
    char shortName[] = "grabbag.mid";
    char *saved[2] = {g_levels[3].musicFileName, g_levels[4].musicFileName};
    g_levels[3].musicFileName = longName;
    g_levels[4].musicFileName = shortName;
    const struct
    {
        int32_t slot;
        std::string text;
    } cases[] = {{4, "grabbag.mid.  Use SHIFT-F5 to change."},
                 {-1, ".  Use SHIFT-F5 to change."},
                 {5, ".  Use SHIFT-F5 to change."},
                 {3, std::string(127, 'm')}};
    for (const auto &c : cases)
    {
        g_musicSlot = c.slot;
        keyStatus[F5] = 1;
        ps->quoteId = 0;
        Game_HandleFunctionKeys();
        ASSERT_NE(g_quotes[26], nullptr);
        EXPECT_EQ(std::string(g_quotes[26]), c.text) << "slot " << c.slot;
        EXPECT_EQ(ps->quoteId, 26);
    }
    g_settings.mus_enabled = 0;
    keyStatus[F5] = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(keyStatus[F5], 1) << "F5 does nothing without music";
    g_levels[3].musicFileName = saved[0];
    g_levels[4].musicFileName = saved[1];
}

TEST_F(FunctionKeysTest, QuickSaveAndLoad)
{
    char levelName[] = "A level name of forty characters exactly";
    char *savedName = g_levels[0].name;
    g_levels[0].name = levelName;
    g_settings.episode = g_settings.level = 0;
    const struct
    {
        bool hasSave, dead;
        int32_t menu, quote, saves;
    } cases[] = {
        {false, false, 350, 0, 0}, {false, true, -1, 118, 0}, {true, true, -1, 118, 0}, {true, false, -1, 0, 1}};
    for (const auto &c : cases)
    {
        calls = Calls{};
        g_currentMenu = -1;
        ps->modeFlags = PLAYERMODE_GAME;
        ps->quoteId = 0;
        spriteArray[0].extra = c.dead ? 0 : 100;
        g_lastUserSave = SaveEntry{};
        g_quickLoadEntry = SaveEntry{};
        if (c.hasSave)
        {
            snprintf(g_lastUserSave.fileName, sizeof(g_lastUserSave.fileName), "save0001.sav");
            snprintf(g_lastUserSave.name, SAVE_NAME_SIZE, "old");
            g_lastUserSave.name[SAVE_NAME_SIZE - 1] = (char)127;
        }
        press(GAMEFUNC_QUICK_SAVE);
        EXPECT_EQ(g_currentMenu, c.menu) << "save " << c.hasSave << " dead " << c.dead;
        EXPECT_EQ(ps->quoteId, c.quote) << "save " << c.hasSave << " dead " << c.dead;
        EXPECT_EQ(calls.saves, c.saves);
    }
    EXPECT_EQ(calls.pictures, 1);
    EXPECT_STREQ(calls.saved.fileName, "save0001.sav");
    EXPECT_EQ(std::string(calls.saved.name), std::string(levelName, 30)) << "30 characters, then the marker";
    EXPECT_EQ((uint8_t)calls.saved.name[31], 127);
    EXPECT_STREQ(g_quickLoadEntry.fileName, "save0001.sav") << "the save becomes the quick-load entry";

    // Refused at GT skill 5 and HT skill 4.
    const struct
    {
        int32_t flags, skill;
    } refused[] = {{GAMEFLAG_GT, 5}, {GAMEFLAG_GTHT, 4}};
    for (const auto &r : refused)
    {
        calls = Calls{};
        GameFlags = r.flags;
        g_settings.skill = r.skill;
        g_quickSaveRequest = 1;
        Game_HandleFunctionKeys();
        EXPECT_EQ(calls.saves, 0) << "flags " << r.flags;
        EXPECT_EQ(g_quickSaveRequest, 1) << "the request waits";
    }
    GameFlags = GAMEFLAG_BRAX;
    g_settings.skill = 1;
    g_quickSaveRequest = 0;

    // Quick load: the entry, a failing load forgets it, then the load menu.
    keyStatus[0x1E] = 1;
    calls.loadResult = -1;
    press(GAMEFUNC_QUICK_LOAD);
    EXPECT_EQ(calls.loads, 1);
    EXPECT_EQ(keyStatus[0x1E], 0) << "all keys are released";
    EXPECT_EQ(calls.soundsPaused, 1);
    EXPECT_EQ(g_quickLoadEntry.fileName[0], 0) << "a failed load forgets the entry";
    g_currentMenu = -1;
    ps->modeFlags = PLAYERMODE_GAME;
    g_quickSaveRequest = 2;
    Game_HandleFunctionKeys();
    EXPECT_EQ(g_currentMenu, 300);
    EXPECT_EQ(g_quickSaveRequest, 0);
    g_levels[0].name = savedName;
}

TEST_F(FunctionKeysTest, OverheadMapModesZoomAndEscape)
{
    const uint8_t modes[] = {1, 2, 0, 1};
    for (uint8_t m : modes)
    {
        press(GAMEFUNC_MAP);
        EXPECT_EQ(g_settings.mapMode, m);
    }
    // Escape hides the map and remembers it; Map brings it back.
    keyStatus[0x01] = 1;
    Game_HandleFunctionKeys();
    EXPECT_EQ(g_settings.mapMode, 0);
    EXPECT_EQ(keyStatus[0x01], 0);
    press(GAMEFUNC_MAP);
    EXPECT_EQ(g_settings.mapMode, 1) << "the remembered mode";
    press(GAMEFUNC_MAP);
    EXPECT_EQ(g_settings.mapMode, 2);

    // Following: the viewed player's previous place.
    ps->previousPosition[0] = 1234;
    ps->previousPosition[1] = -77;
    ps->previousAngle = 100 * 65536 + 0x8000;
    ps->quoteId = 0;
    press(GAMEFUNC_MAP_FOLLOW_MODE);
    EXPECT_EQ(g_settings.mapFollow, 1);
    EXPECT_EQ(g_settings.followX, 1234);
    EXPECT_EQ(g_settings.followY, -77);
    EXPECT_EQ(g_settings.followAngle, 101);
    EXPECT_EQ(ps->quoteId, 84);

    // Zoom: (ticks since the last pass x max(zoom, 256)) / 64, within 48 to 2048, and no view-size step.
    const struct
    {
        int32_t function, zoom, ticks, result;
    } zooms[] = {{GAMEFUNC_ENLARGE_SCREEN, 768, 8, 864}, {GAMEFUNC_ENLARGE_SCREEN, 100, 8, 132},
                 {GAMEFUNC_SHRINK_SCREEN, 768, 8, 672},  {GAMEFUNC_SHRINK_SCREEN, 100, 8, 68},
                 {GAMEFUNC_SHRINK_SCREEN, 100, 64, 48},  {GAMEFUNC_ENLARGE_SCREEN, 2000, 1000000000, 2048}};
    for (const auto &z : zooms)
    {
        ps->mapZoom = (uint16_t)z.zoom;
        hold(z.function);
        read();
        totalclock.ticks += z.ticks;
        Game_HandleFunctionKeys();
        EXPECT_EQ(ps->mapZoom, z.result) << "zoom " << z.zoom << " after " << z.ticks << " ticks";
        hold(z.function, false);
    }
    EXPECT_TRUE(calls.viewSteps.empty());
}

TEST_F(FunctionKeysTest, ViewSizeAndHudScale)
{
    calls.viewStepResult = 1;
    press(GAMEFUNC_SHRINK_SCREEN);
    press(GAMEFUNC_ENLARGE_SCREEN);
    EXPECT_EQ(calls.viewSteps, (std::vector<int32_t>{4, -4}));
    EXPECT_EQ(calls.sounds, (std::vector<int32_t>{THUD, THUD}));
    GameFlags = GAMEFLAG_GT;
    press(GAMEFUNC_ENLARGE_SCREEN);
    EXPECT_EQ(calls.sounds.back(), 341);
    keyStatus[RSHIFT] = 1;
    press(GAMEFUNC_ENLARGE_SCREEN);
    EXPECT_EQ(g_settings.hud_scale, 100);
    press(GAMEFUNC_ENLARGE_SCREEN);
    EXPECT_EQ(g_settings.hud_scale, 100) << "at most 100";
    g_settings.hud_scale = 38;
    press(GAMEFUNC_SHRINK_SCREEN);
    EXPECT_EQ(g_settings.hud_scale, 36) << "at least 36";
    keyStatus[RSHIFT] = 0;
    keyStatus[LALT] = 1;
    const size_t steps = calls.viewSteps.size();
    press(GAMEFUNC_SHRINK_SCREEN);
    EXPECT_EQ(calls.viewSteps.size(), steps) << "not with Alt held";
}

TEST_F(FunctionKeysTest, TogglesAndTheirQuotes)
{
    const struct
    {
        int32_t function;
        int32_t *setting;
        int16_t quoteOn, quoteOff;
    } toggles[] = {{GAMEFUNC_TOGGLE_CROSSHAIR, &g_settings.crosshair, 20, 21},
                   {GAMEFUNC_AUTORUN, &g_settings.cl_autorun, 86, 85}};
    for (const auto &t : toggles)
        for (int i = 0; i < 2; i++)
        {
            const int32_t before = *t.setting;
            press(t.function);
            EXPECT_EQ(*t.setting, !before) << Config_GameFunctionName(t.function);
            EXPECT_EQ(ps->quoteId, *t.setting ? t.quoteOn : t.quoteOff);
        }
    for (int i = 0; i < 2; i++)
    {
        keyStatus[F8] = 1;
        Game_HandleFunctionKeys();
        EXPECT_EQ(g_settings.gameMessages, i == 0 ? 0 : 1);
        EXPECT_EQ(ps->quoteId, i == 0 ? 24 : 23);
    }
    press(GAMEFUNC_SHOW_OPPONENTS_WEAPON);
    EXPECT_EQ(g_settings.showWeapons, 0) << "only in a network game";
    g_settings.playerCount = 2;
    press(GAMEFUNC_SHOW_OPPONENTS_WEAPON);
    EXPECT_EQ(g_settings.showWeapons, 1);
    EXPECT_EQ(g_settings.showOpponentWeapons, 1);
    EXPECT_EQ(ps->quoteId, 81);

    for (int i = 0; i < 2; i++)
    {
        totalclock.ticks += 10;
        g_cameraDistance = 99;
#if THORNVEL_GL
        keyStatus[F7] = 1;
        Game_HandleFunctionKeys();
        EXPECT_EQ(keyStatus[F7], 0);
#else
        press(GAMEFUNC_THIRD_PERSON_VIEW);
#endif
        EXPECT_EQ(ps->thirdPerson, i == 0 ? 1 : 0);
        EXPECT_EQ(ps->quoteId, i == 0 ? 110 : 109);
        EXPECT_EQ(g_cameraDistance, 0);
        EXPECT_EQ(g_cameraClock, totalclock.ticks);
    }

    // Typing or a menu stops the pass after the view size.
    ps->modeFlags |= PLAYERMODE_MENU;
    const int32_t crosshair = g_settings.crosshair;
    press(GAMEFUNC_TOGGLE_CROSSHAIR);
    EXPECT_EQ(g_settings.crosshair, crosshair);
}

// Scroll Lock starts recording with Shift and stops it; the key is taken so that holding it does not start and
// stop on alternate passes.
TEST_F(FunctionKeysTest, ScrollLockIsTakenWhenItActs)
{
    const struct
    {
        int32_t demoMode;
        bool shift, taken;
    } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {2, true, false}};
    // Shift with Scroll Lock starts a recording in the program's folder: here a folder of the test's own.
    char folder[] = "/tmp/thornvel-funckeys-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    char *before = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(folder));
    for (const auto &c : cases)
    {
        memset(keyStatus, 0, sizeof(keyStatus));
        g_settings.demoMode = c.demoMode;
        keyStatus[LSHIFT] = c.shift;
        keyStatus[0x46] = 1;
        Game_HandleFunctionKeys();
        EXPECT_EQ(keyStatus[0x46] == 0, c.taken) << "demo mode " << c.demoMode << " shift " << c.shift;
        G_CloseDemoWrite();
    }
    EXPECT_EQ(0, chdir(before));
    free(before);
    const std::string rest = std::string("rm -rf ") + folder;
    EXPECT_EQ(0, system(rest.c_str()));
}

} // namespace
