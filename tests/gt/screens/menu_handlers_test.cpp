// The menu entries' actions: new games from the skill and episode screens, the axis screen, choices with side
// effects, the parental lock and its password, cheat codes, warp and skill texts, the video and sound apply,
// sliders and their side effects, and the prompt answers.
#include "menufixture.h"

#include "cheats.h"
#include "config.h"
#include "consolecmds.h"
#include "control.h"
#include "game.h"
#include "gametiles.h"
#include "levelsetup.h"
#include "network.h"
#include "playerlogic.h"
#include "sequences.h"
#include "sounds.h"
#include "world.h"

#include <regex>

using namespace menutest;
using namespace menutree;

// The video tests point this at ModeCalls::enter to record mode changes and make them fail on
// demand; a return of 0 accepts the mode. TearDown sets it to null again so that no later test
// goes through it.
extern int (*nullPlatformEnter3DModeHook)(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp,
                                          int32_t upscale);

namespace
{
enum : uint8_t
{
    K_ENTER = 28,
};

// The sounds the menus asked for, in order: an undefined sound names itself in a warning.
std::vector<int32_t> soundsIn(const std::string &printed)
{
    std::vector<int32_t> sounds;
    // The pattern is compiled once, as this runs for every case of the loops below. The iterators
    // refer to it and to the printed text, so both must outlive the loop.
    static const std::regex warning("invalid sound #(-?[0-9]+)");
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), warning); it != std::sregex_iterator(); ++it)
        sounds.push_back(std::stoi((*it)[1]));
    return sounds;
}

struct Handlers : Menus
{
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the menu state exists for as long as
        // the settings below are touched.
        Menus::SetUp();
        Cheat_SetupTable();
        cl_cheatmask = 0;
        // A request of -1 means that no cheat is waiting; slot 0 is a real cheat, so 0 could not
        // say that.
        g_consoleCheatRequest = -1;
        g_consoleCheatArgs[0] = g_consoleCheatArgs[1] = 0;
        g_settings.parentalLock = 0;
        Config_SetParentalPassword("");
        // What the set-up printed is thrown away, so that the first take in a test returns only
        // that test's own output.
        console.take();
    }

    void TearDown() override
    {
        nullPlatformEnter3DModeHook = nullptr;
        g_consoleCheatRequest = -1;
        Config_SetParentalPassword("");
        g_settings.parentalLock = 0;
        // The parental lock tests fill both arrays. With the counts at 0, nothing walks the old
        // walls in a later test.
        g_animatedWallCount = 0;
        wallCount = 0;
        Menus::TearDown();
    }

    // The pending new game goes to an episode without levels, so the level entry refuses at once.
    void noLevels()
    {
        // Episodes and levels count from 0 here, so 5 and 0 show up in the console as E6L1.
        g_settings.menuEpisode = 5;
        g_settings.menuLevel = 0;
    }

    // Applies the option of a choice entry by its index, as a key press does.
    int32_t choose(MenuItem &item, int32_t index) { return Menu_ApplyChoice(&item, (MenuChoice *)item.object, index); }
};

TEST_F(Handlers, SkillsStartTheirGameWithTheirSoundSkillAndRespawn)
{
    const struct
    {
        // For kinds 0x01 and 0x40 the skill is the row plus 1, for 0xC0 it is the row itself. In
        // all three kinds only row 3 turns on the respawning of monsters.
        int32_t kind, index, skill, respawn, sound;
    } cases[] = {
        {0x01, 0, 1, 0, JIBBED_ACTOR6},
        {0x01, 1, 2, 0, BONUS_SPEECH1},
        {0x01, 2, 3, 0, BRAX_GETWEAPON2},
        {0x01, 3, 4, 1, JIBBED_ACTOR5},
        {0x01, 4, 5, 0, PISTOL_BODYHIT},
        {0x40, 0, 1, 0, 427},
        {0x40, 2, 3, 0, 196},
        {0x40, 3, 4, 1, 195},
        {0x40, 4, 5, 0, 197},
        {0x40, 5, 6, 0, 341},
        {0xC0, 0, 0, 0, 427},
        {0xC0, 3, 3, 1, 195},
    };
    for (const auto &c : cases)
    {
        useGame(c.kind);
        reset();
        ps().modeFlags = PLAYERMODE_MENU;
        Menu_Change(110);
        noLevels();
        // Each setting starts at the opposite of what is expected, so a handler that leaves one
        // alone fails the test.
        g_settings.menuRespawnMonsters = 1 - c.respawn;
        g_settings.menuMonstersOff = g_settings.monstersOff = 1;
        g_settings.menuRespawnItems = g_settings.menuRespawnInventory = 1;
        g_settings.playerCount = 3;
        skills.current = c.index;
        console.take();
        // The same item is activated in every case: the handler goes by the list's current row and
        // not by the item it is given.
        Menu_ActivateLink(skills.items[0]);
        const std::string printed = console.take();
        const std::vector<int32_t> sounds = soundsIn(printed);
        ASSERT_FALSE(sounds.empty()) << c.kind << " " << c.index;
        // Only the first sound belongs to the skill; others may follow once the level entry has
        // refused.
        EXPECT_EQ(sounds[0], c.sound) << c.kind << " " << c.index;
        EXPECT_EQ(g_settings.menuSkill, c.skill) << c.kind << " " << c.index;
        EXPECT_EQ(g_settings.skill, c.skill) << "the new game takes the pending skill";
        EXPECT_EQ(g_settings.menuRespawnMonsters, c.respawn) << c.index;
        EXPECT_EQ(g_settings.menuMonstersOff, 0);
        EXPECT_EQ(g_settings.menuRespawnItems, 0);
        EXPECT_EQ(g_settings.menuRespawnInventory, 0);
        EXPECT_EQ(g_settings.playerCount, 1);
        EXPECT_NE(printed.find("Map E6L1 not defined!"), std::string::npos) << "the level entry ran and refused";
        EXPECT_EQ(g_currentMenu, 0) << "a refused level start ends at the main menu";
    }
}

TEST_F(Handlers, EpisodesSetThePendingVolumeUnlessTheUserMapIsChosen)
{
    Menu_Change(100);
    episodes.current = 1;
    // A level left over from an earlier choice must not survive the new episode, so it starts at 5
    // and has to become 0.
    g_settings.menuLevel = 5;
    Menu_ActivateLink(episodes.items[1]);
    EXPECT_EQ(g_settings.menuEpisode, 1);
    EXPECT_EQ(g_settings.menuLevel, 0);
    EXPECT_EQ(g_currentMenu, 110);

    reset();
    Menu_Change(100);
    g_settings.menuEpisode = 1;
    // The user map is the last row of the list, after the episodes. The pending episode is set to
    // 1 beforehand to show that this row does not replace it.
    episodes.current = episodes.count - 1;
    Menu_ActivateLink(&userMapLink);
    EXPECT_EQ(g_settings.menuEpisode, 1) << "the user map keeps the episode until a map is chosen";
    EXPECT_EQ(g_currentMenu, 101);
}

TEST_F(Handlers, WithoutSkillsAnEpisodeStartsTheGameAtOnce)
{
    // The menus are built again after the count changes, because the link from an episode to the
    // skill screen depends on it.
    g_skillCount = 0;
    Menu_SetupAtStartup();
    reset();
    Menu_Change(100);
    episodes.current = 0;
    console.take();
    Menu_ActivateLink(episodes.items[0]);
    // Episode 0 has levels 1-1 to 1-3 whose maps do not exist: the entry gets as far as loading the map.
    EXPECT_EQ(g_settings.menuSkill, 1) << "the skill list's selection plus 1";
    EXPECT_EQ(soundsIn(console.take()).front(), PISTOL_BODYHIT) << "the select sound";
    // Here too the failed start comes back to the main menu.
    EXPECT_EQ(g_currentMenu, 0);
    // Only the count is put back, for the tests that follow.
    g_skillCount = 4;
}

TEST_F(Handlers, TheAxisScreenBindsTheChosenAxis)
{
    // The axes must be known and the joystick turned on before the menus are built, so that the
    // list has a row for axis 3.
    joystick.axisCount = 4;
    g_settings.in_joystick = 1;
    Menu_SetupAtStartup();
    reset();
    Menu_Change(208);
    joystickAxes.current = 3;
    Menu_ActivateLink(joystickAxes.items[3]);
    ASSERT_EQ(g_currentMenu, 213);
    EXPECT_STREQ(joystickAxis.title, "Axis 3") << "the platform names no axis here";
    MenuChoice *minus = (MenuChoice *)axisMinusItem.object;
    MenuChoice *plus = (MenuChoice *)axisPlusItem.object;
    // One screen serves all axes: choosing a row turns its entries' value pointers to that axis.
    // The first of each pair is the negative direction, the second the positive one.
    EXPECT_EQ(minus->value, &g_settings.joystickDigitalAxes[3][0]);
    EXPECT_EQ(((MenuIntSlider *)axisDeadItem.object)->value, &g_settings.joystickAnalogDead[3]);
    // The search looks for a stored value, here function 0, between two indexes that both count,
    // hence count - 1. The result is an index into the list, and a negative one means that the
    // value is not there.
    const int32_t fire = Menu_FindChoiceIndex(minus, 0, 0, (uint16_t)(minus->set->count - 1));
    const int32_t jump = Menu_FindChoiceIndex(plus, 1, 0, (uint16_t)(plus->set->count - 1));
    ASSERT_GE(fire, 0);
    ASSERT_GE(jump, 0);
    choose(axisMinusItem, fire);
    choose(axisPlusItem, jump);
    // A choice has to reach two places: the control layer, which acts on it at once, and the
    // setting, which keeps it.
    EXPECT_EQ(controlJoystickAxes[3].negative, 0);
    EXPECT_EQ(controlJoystickAxes[3].positive, 1);
    EXPECT_EQ(g_settings.joystickDigitalAxes[3][0], 0);
    EXPECT_EQ(g_settings.joystickDigitalAxes[3][1], 1);

    // The dead zone goes to the input layer with the saturation entry's value, and the other way round.
    g_settings.joystickAnalogSaturate[3] = 9000;
    // The input layer takes both numbers in one go. The slider that moved gives the new value, and
    // the other comes from its setting.
    Menu_IntSliderChanged(&axisDeadItem, 500);
    EXPECT_EQ(joystick.deadZone[3], 500);
    EXPECT_EQ(joystick.saturation[3], 9000);
    // The setting now differs from the 500 handed over before, which shows that the dead zone is
    // read from the setting and not from the input layer.
    g_settings.joystickAnalogDead[3] = 700;
    Menu_IntSliderChanged(&axisSaturationItem, 8000);
    EXPECT_EQ(joystick.deadZone[3], 700);
    EXPECT_EQ(joystick.saturation[3], 8000);
    // Without this the next test would still find four axes.
    joystick.axisCount = 0;
    g_settings.in_joystick = 0;
}

TEST_F(Handlers, ChoicesTakeEffectAtOnce)
{
    Menu_Change(205);
    choose(filterItem, 1);
    EXPECT_EQ(controlMouseSmoothing, 1) << "Filter input: on";
    choose(filterItem, 0);
    EXPECT_EQ(controlMouseSmoothing, 0);

    reset();
    Menu_Change(700);
    // 6 is binary 110, so turning speech on must give 7 and turning it off 6 again, with the two
    // upper bits kept.
    g_settings.snd_speech = 6;
    choose(talk, 1);
    EXPECT_EQ(g_settings.snd_speech, 7) << "only bit 0 changes";
    choose(talk, 0);
    EXPECT_EQ(g_settings.snd_speech, 6);
    choose(musicOn, 0);
    EXPECT_EQ(g_settings.mus_enabled, 0);

    reset();
    Menu_Change(20011);
    // None is the last option of the monster list. It switches monsters off, and picking any skill
    // has to switch them on again.
    const int32_t none = monsterChoices.count - 1;
    choose(netMonsters, none);
    EXPECT_EQ(g_settings.menuMonstersOff, 1) << "the None option";
    g_settings.menuSkill = 1;
    choose(netMonsters, 2);
    EXPECT_EQ(g_settings.menuMonstersOff, 0);
    EXPECT_EQ(g_settings.menuSkill, 2);
    g_settings.menuEpisode = 0;
    choose(netEpisode, 1);
    EXPECT_EQ(g_settings.menuEpisode, 1);

    // The mouse buttons: the row's button and double-click flag take the function.
    reset();
    Menu_Change(210);
    // The row has to be current as well as passed in, since the button is found through the list.
    // Row 3 ends up as the double click of controlMouseButtons[1].
    mouseButtons.current = 3; // double button 2
    MenuChoice *button = (MenuChoice *)mouseButtons.items[3]->object;
    const int32_t crouch = Menu_FindChoiceIndex(button, 4, 0, (uint16_t)(button->set->count - 1));
    ASSERT_GE(crouch, 0);
    Menu_ApplyChoice(mouseButtons.items[3], button, crouch);
    EXPECT_EQ(controlMouseButtons[1].twice, 4);
}

TEST_F(Handlers, FrameLimitsGiveTheFramePeriod)
{
    Menu_Change(203);
    MenuChoice *fps = (MenuChoice *)videoFps.object;
    // The frame period is measured in ticks of this counter: a limit of v frames lasts frequency /
    // v ticks, and 0 stands for no limit and gives a period of 0.
    const double frequency = (double)timerCounterFrequency();
    for (int32_t i = 0; i < fps->set->count; i++)
    {
        const int32_t v = fps->set->values[i];
        // The offset is cleared for each option, because it is added to the limit before the
        // division.
        g_settings.r_maxfpsoffset = 0;
        choose(videoFps, i);
        EXPECT_EQ(timerMaxFps, v);
        if (v == 0)
            EXPECT_EQ(timerFramePeriod, 0.0);
        else
            EXPECT_NEAR(timerFramePeriod, frequency / v, 1.0) << v;
    }
#if !THORNVEL_GL
    g_settings.r_maxfpsoffset = 2;
    // With an offset of 2, the limit of 60 gives the period of 62 frames a second.
    choose(videoFps, 1); // 60 fps
    EXPECT_DOUBLE_EQ(timerFramePeriod, frequency / 62) << "the offset is added";
    g_settings.r_maxfpsoffset = 0;
#endif
    // The limit is lifted again so that later tests are not slowed down by it.
    timerFramePeriod = 0;
    timerMaxFps = 0;
}

TEST_F(Handlers, GammaGivesTheBrightnessIndexClampedTo15)
{
    const struct
    {
        float gamma;
        // The indexes fit (gamma - 1) * 10, cut to a whole number and held to 0 to 15. 1.75 gives
        // 7.5 and so 7; 3.0 gives 20 and so 15; 0.3 would be negative and becomes 0.
        int32_t index;
    } cases[] = {{1.0f, 0}, {0.3f, 0}, {1.75f, 7}, {2.55f, 15}, {3.0f, 15}, {4.0f, 15}};
    for (const auto &c : cases)
    {
        vid_gamma = c.gamma;
        Menu_FloatSliderChanged(&gammaItem);
        // The setting holds four times the index, so a gamma of 1.75 is stored as 28 and the
        // highest value is 60.
        EXPECT_EQ(g_settings.brightness, c.index * 4) << c.gamma;
    }
    vid_gamma = 1.0f;
    g_settings.brightness = 0;
}

TEST_F(Handlers, ColourResetPutsTheDefaultsBack)
{
    vid_gamma = 2.0f;
    vid_contrast = 1.5f;
    vid_brightness = 0.3f;
    g_settings.brightness = 40;
    // The light and its reciprocal belong together, 2.0 with 0.5, and the reset must bring back
    // both.
    r_ambientlight = 2.0f;
    g_menuVisibilityReciprocal = 0.5f;
    Menu_Change(232);
    Menu_ActivateLink(&colorReset);
    EXPECT_EQ(vid_gamma, 1.0f);
    EXPECT_EQ(vid_contrast, 1.0f);
    EXPECT_EQ(vid_brightness, 0.0f);
    EXPECT_EQ(g_settings.brightness, 0);
    EXPECT_EQ(r_ambientlight, 1.0f);
    EXPECT_EQ(g_menuVisibilityReciprocal, 1.0f);
}

TEST_F(Handlers, IntSlidersChangeWhatTheyStandFor)
{
    g_settings.hud_scale = 50;
    // The second argument is the new value, which the handler still has to hold to the range: 30
    // becomes 36 and 120 becomes 100.
    Menu_IntSliderChanged(&hudScale, 30);
    EXPECT_EQ(g_settings.hud_scale, 36) << "clamped to 36..100";
    Menu_IntSliderChanged(&hudScale, 120);
    EXPECT_EQ(g_settings.hud_scale, 100);
    Menu_IntSliderChanged(&xScaleItem, 40000);
    Menu_IntSliderChanged(&yScaleItem, 50000);
    EXPECT_EQ(controlMouseAxisScale[0], 40000);
    EXPECT_EQ(controlMouseAxisScale[1], 50000);
    // 65536 is 1.0 in 16.16 fixed point, which leaves the mouse movement unscaled.
    controlMouseAxisScale[0] = controlMouseAxisScale[1] = 65536;
}

// ---- the parental lock ----

struct ParentalLock : Handlers
{
    void SetUp() override
    {
        Handlers::SetUp();
        wallArray = wallStore;
        Wall *walls = wallArray;
        wallCount = 5;
        memset(walls, 0, sizeof(Wall) * 5);
        // Walls 0 to 2 show the pictures, the level set-up keeping each one's tile in extra; wall 3 a broken
        // screen; wall 4 a picture whose extra names no tile.
        const int16_t pictures[5] = {(int16_t)FEMPIC1, (int16_t)FEMPIC2, (int16_t)FEMPIC3, (int16_t)W_SCREENBREAK,
                                     (int16_t)FEMPIC1};
        const int16_t extras[5] = {(int16_t)FEMPIC1, (int16_t)FEMPIC2, (int16_t)FEMPIC3, (int16_t)FEMPIC1, 30720};
        for (int32_t i = 0; i < 5; i++)
        {
            walls[i].picnum = pictures[i];
            walls[i].extra = extras[i];
            // The lock recognises a picture by its id and not by its tile number, so each tile
            // used here needs an entry in the map. FEMPIC1 occurs twice and simply gets the same
            // id again.
            TileIdMap[pictures[i]] = (int16_t)(pictures[i] == W_SCREENBREAK ? TILEID_W_SCREENBREAK
                                               : pictures[i] == FEMPIC1     ? TILEID_FEMPIC1
                                               : pictures[i] == FEMPIC2     ? TILEID_FEMPIC2
                                                                            : TILEID_FEMPIC3);
            g_animatedWalls[i] = {(int16_t)i, 0};
        }
        // An entry whose wall is outside the map is skipped.
        g_animatedWalls[5] = {(int16_t)5, 0};
        g_animatedWallCount = 6;
        Menu_Change(200);
    }

    void confirmPassword(const char *text)
    {
        // A failed ASSERT leaves only this helper and not the test that called it, so the checks
        // after the call still run.
        ASSERT_EQ(g_currentMenu, 10001);
        type(text);
        type("\r");
        // The text and the Enter are both queued by now, and one frame handles them together.
        frame();
    }
};

TEST_F(ParentalLock, OnHidesThePicturesAndAnEmptyPasswordTurnsItOffAgain)
{
    // A result of 0 means that the choice was accepted. The pictures go at once, before the
    // password form is answered.
    EXPECT_EQ(choose(parentalItem, 1), 0);
    EXPECT_EQ(g_settings.parentalLock, 1);
    // The first picture becomes a blank screen, the other two a broken one.
    EXPECT_EQ(wallArray[0].picnum, BLANKSCREEN);
    EXPECT_EQ(wallArray[1].picnum, SCREENBREAK6);
    EXPECT_EQ(wallArray[2].picnum, SCREENBREAK6);
    // Wall 3 carries FEMPIC1 in extra but is already broken. The tile it shows decides, so it is
    // left alone both now and when the lock goes off.
    EXPECT_EQ(wallArray[3].picnum, W_SCREENBREAK);
    EXPECT_FALSE(Config_ParentalPasswordIsSet());
    confirmPassword("");
    EXPECT_EQ(g_currentMenu, 200);
    EXPECT_EQ(g_settings.parentalLock, 0);
    // The tiles come back from extra, the only place that still knows them after picnum has been
    // overwritten.
    EXPECT_EQ(wallArray[0].picnum, FEMPIC1);
    EXPECT_EQ(wallArray[1].picnum, FEMPIC2);
    EXPECT_EQ(wallArray[2].picnum, FEMPIC3);
    EXPECT_EQ(wallArray[3].picnum, W_SCREENBREAK) << "a broken screen stays broken";
    // Wall 4 was hidden like wall 0, but its extra of 30720 cannot be used as a tile, so it keeps
    // the blank screen.
    EXPECT_EQ(wallArray[4].picnum, BLANKSCREEN) << "an extra outside the tiles is never a tile";
}

TEST_F(ParentalLock, APasswordKeepsTheLockUntilItIsTyped)
{
    choose(parentalItem, 1);
    confirmPassword("secret");
    EXPECT_EQ(g_settings.parentalLock, 1);
    EXPECT_TRUE(Config_ParentalPasswordIsSet());
    EXPECT_EQ(strstr(g_settings.parentalPassword, "secret"), nullptr) << "kept as a salted hash only";

    // The refusal opens the password form instead, and the setting changes only once that form is
    // answered correctly.
    EXPECT_EQ(choose(parentalItem, 0), -1) << "the choice refuses while a password is set";
    EXPECT_EQ(g_settings.parentalLock, 1);
    confirmPassword("wrong");
    EXPECT_EQ(g_settings.parentalLock, 1);
    // A wrong answer must not bring back the pictures either.
    EXPECT_EQ(wallArray[0].picnum, BLANKSCREEN);

    choose(parentalItem, 0);
    confirmPassword("secret");
    EXPECT_EQ(g_settings.parentalLock, 0);
    EXPECT_EQ(wallArray[0].picnum, FEMPIC1);

    // Off without a password is simply off.
    Config_SetParentalPassword("");
    // The setting is written directly, which gives a lock that is on with no password behind it,
    // something the menu itself does not leave. No form opens then, and screen 200 stays.
    g_settings.parentalLock = 1;
    EXPECT_EQ(choose(parentalItem, 0), 0);
    EXPECT_EQ(g_settings.parentalLock, 0);
    EXPECT_EQ(g_currentMenu, 200);
}

// ---- cheats ----

struct CheatCase
{
    const char *typed;
    int32_t request, first, second; // the cheat request after it (-1: none)
    int32_t sound;
};

TEST_F(Handlers, CheatCodesMatchTheirSlotExactly)
{
    g_settings.episode = 0;
    // The level table holds plain char pointers, so the texts are writable arrays, static to
    // outlive any use of them. Index 7 is level 8 of the first episode.
    static char name[] = "Level 1-8", file[] = "e1l8.map";
    g_levels[7].name = name;
    g_levels[7].fileName = file;
    // The first game's prefix keys are b and p; "plover###" is the warp, "tramo#" the skill change.
    const CheatCase cases[] = {
        {"bpquandelur", 0, 0, 0, BRAX_GET},   {"BPQuandelur", 0, 0, 0, BRAX_GET},  {"bpplenk", 1, 0, 0, BRAX_GET},
        {"bpplover108", 2, 0, 7, BRAX_GET},   {"bpplover001", -1, 0, 0, BRAX_GET}, {"bptramo2", 10, 1, 0, BRAX_GET},
        {"bptramo9", -1, 0, 0, BRAX_GET},     {"bpplover1a1", -1, 0, 0, KICK_HIT}, {"bpplover12", -1, 0, 0, KICK_HIT},
        {"bpplenkx", -1, 0, 0, KICK_HIT},     {"xxquandelur", -1, 0, 0, KICK_HIT}, {"bp", -1, 0, 0, KICK_HIT},
        {"bpquandelurr", -1, 0, 0, KICK_HIT},
    };
    for (const CheatCase &c : cases)
    {
        reset();
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        g_consoleCheatRequest = -1;
        g_consoleCheatArgs[0] = g_consoleCheatArgs[1] = 0;
        Menu_Change(200);
        Menu_Change(800);
        Menu_Change(801);
        console.take();
        // The form's handler is called directly with the text, so the forms' limit on typed length
        // plays no part.
        Menu_InputFormDone(801, c.typed);
        EXPECT_EQ(g_currentMenu, 800) << c.typed;
        EXPECT_EQ(g_consoleCheatRequest, c.request) << c.typed;
        if (c.request >= 0)
        {
            EXPECT_EQ(g_consoleCheatArgs[0], c.first) << c.typed;
            EXPECT_EQ(g_consoleCheatArgs[1], c.second) << c.typed;
        }
        // The last sound is the one that counts, as the change of screen may add its own before
        // it.
        const std::vector<int32_t> sounds = soundsIn(console.take());
        ASSERT_FALSE(sounds.empty()) << c.typed;
        EXPECT_EQ(sounds.back(), c.sound) << c.typed;
    }
    g_levels[7].name = g_levels[7].fileName = nullptr;
}

TEST_F(Handlers, CheatsUnlockTheirRowsAndThreeUnlockEverything)
{
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    Menu_InputFormDone(801, "bpquandelur"); // slot 0: row 1
    EXPECT_EQ(cl_cheatmask, 1u << 1);
    Menu_InputFormDone(801, "bppabe"); // slot 18: no row, the bit of slot 0's
    EXPECT_EQ(cl_cheatmask, 1u << 1);
    Menu_InputFormDone(801, "bpdorvill"); // slot 7: row 0
    // The mask gathers one bit for each row: bit 1 from the first code and bit 0 from this one
    // give 3.
    EXPECT_EQ(cl_cheatmask, (1u << 1) | 1u);
    // Slots 11, 16 and 19 are the rows 16 to 18: with all three every row shows.
    Menu_InputFormDone(801, "bpfiok");
    Menu_InputFormDone(801, "bpwemb");
    // The sounds so far are dropped, since only the third of these codes may play the sound of the
    // full unlock.
    console.take();
    Menu_InputFormDone(801, "bpjurko");
    EXPECT_EQ(cl_cheatmask, UINT32_MAX);
    EXPECT_EQ(soundsIn(console.take()).back(), BRAX_GETWEAPON6);
}

TEST_F(Handlers, CheatRowsRequestTheirSlotsForOnePlayerInAGame)
{
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    // The table gives the cheat slot for each row of the screen, whose rows count from 1, hence
    // slots[row - 1]. The unlock bits count from 0, so bit 16 belongs to row 17, with slot 11.
    const int32_t slots[21] = {7, 0, 1, 21, 8, 22, 23, 12, 4, 17, 6, 20, 2, 10, 13, 9, 11, 16, 19, 3, 24};
    for (int32_t row = 1; row <= 21; row++)
    {
        reset();
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        g_consoleCheatRequest = -1;
        Menu_Change(200);
        Menu_Change(800);
        cheats.current = row;
        Menu_ActivateLink(cheats.items[row]);
        // Rows 13 and 14 stand for slots 2 and 10, the warp and the skill change. Both need a
        // number first, so activating the row requests nothing yet.
        const int32_t expected = row == 13 || row == 14 ? -1 : slots[row - 1];
        EXPECT_EQ(g_consoleCheatRequest, expected) << row;
    }
    reset();
    Menu_Change(800);
    cheats.current = 2;
    g_consoleCheatRequest = -1;
    g_numPlayers = 2;
    Menu_ActivateLink(cheats.items[2]);
    EXPECT_EQ(g_consoleCheatRequest, -1) << "never with two players";
    g_numPlayers = 1;
    ps().modeFlags = PLAYERMODE_MENU;
    // The request is made directly this time, which shows that the check for a game lies in
    // Menu_RequestCheat and not just in the rows.
    Menu_RequestCheat(5);
    EXPECT_EQ(g_consoleCheatRequest, -1) << "never outside a game";
}

TEST_F(Handlers, WarpAndSkillTexts)
{
    static char name[] = "Level 1-8", file[] = "e1l8.map", last[] = "e2l64.map";
    g_levels[7].name = name;
    g_levels[7].fileName = file;
    // The table has 64 levels for each episode, so this is the last level of the second one. It
    // gets a file but no name, and the warp to 264 must still be accepted.
    g_levels[64 + 63].fileName = last;
    const struct
    {
        int32_t form;
        const char *text;
        // The first digit is the episode, the other two the level. 104 is refused because that
        // level has no file, and 165 because an episode ends at 64; without that limit it would
        // run on into the second episode. Skills go from 1 to 4 and are passed on as 0 to 3.
        int32_t refused, request, first, second;
    } cases[] = {
        {802, "108", 0, 2, 0, 7}, {802, "101", 0, 2, 0, 0},  {802, "264", 0, 2, 1, 63}, {802, "001", 1, -1, 0, 0},
        {802, "1", 1, -1, 0, 0},  {802, "104", 1, -1, 0, 0}, {802, "165", 1, -1, 0, 0}, {802, "301", 1, -1, 0, 0},
        {802, "", 1, -1, 0, 0},   {803, "1", 0, 10, 0, 0},   {803, "4", 0, 10, 3, 0},   {803, "5", 1, -1, 0, 0},
        {803, "0", 1, -1, 0, 0},  {803, "", 1, -1, 0, 0},    {803, "a", 1, -1, 0, 0},
    };
    for (const auto &c : cases)
    {
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        g_consoleCheatRequest = -1;
        g_consoleCheatArgs[0] = g_consoleCheatArgs[1] = 0;
        // A result other than 0 means that the text was refused.
        const int32_t r = c.form == 802 ? Menu_WarpFromText(c.text) : Menu_SkillFromText(c.text);
        EXPECT_EQ(r != 0, c.refused != 0) << c.form << " " << c.text;
        EXPECT_EQ(g_consoleCheatRequest, c.request) << c.text;
        if (c.request >= 0)
        {
            EXPECT_EQ(g_consoleCheatArgs[0], c.first) << c.text;
            // The skill change has only one argument, so the second is checked for the warp alone.
            if (c.form == 802)
            {
                EXPECT_EQ(g_consoleCheatArgs[1], c.second) << c.text;
            }
        }
        // The form plays the move sound for a refused text and goes back to the cheats.
        reset();
        Menu_Change(200);
        Menu_Change(800);
        Menu_Change(c.form);
        console.take();
        Menu_InputFormDone(c.form, c.text);
        EXPECT_EQ(g_currentMenu, 800);
        const std::vector<int32_t> sounds = soundsIn(console.take());
        // This works in both directions: a refused text must end with KICK_HIT, and an accepted
        // one must not.
        EXPECT_EQ(!sounds.empty() && sounds.back() == KICK_HIT, c.refused != 0) << c.text;
    }
    // Two players or no game: nothing is asked and nothing refused.
    g_consoleCheatRequest = -1;
    g_numPlayers = 2;
    EXPECT_EQ(Menu_WarpFromText("108"), 0);
    // An empty text is refused in a game for one player, but here the check for players comes
    // first and the result is 0.
    EXPECT_EQ(Menu_SkillFromText(""), 0);
    g_numPlayers = 1;
    ps().modeFlags = PLAYERMODE_MENU;
    EXPECT_EQ(Menu_WarpFromText("108"), 0);
    EXPECT_EQ(g_consoleCheatRequest, -1);
    g_levels[7].name = g_levels[7].fileName = g_levels[64 + 63].fileName = nullptr;
}

// ---- video, sound and the network launch ----

struct ModeCalls
{
    static std::vector<std::vector<int32_t>> &sets()
    {
        static std::vector<std::vector<int32_t>> s;
        return s;
    }
    static int32_t &failures()
    {
        static int32_t n = 0;
        return n;
    }
    static int enter(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp, int32_t upscale)
    {
        // The call is noted before the failure is decided, so the list also shows the attempts
        // that were turned down.
        sets().push_back({fullscreen, width, height, bpp, upscale});
        if (failures() > 0)
        {
            failures()--;
            return -1;
        }
        // An accepted mode becomes the current one. The fallback depends on this, as it is where
        // the mode to return to comes from.
        videoFullscreen = fullscreen;
        videoWidth = width;
        videoHeight = height;
        videoBpp = bpp;
        return 0;
    }
};

TEST_F(Handlers, VideoApplyEntersThePendingModeOrFallsBack)
{
    g_menuResolutions[0] = {640, 480, 3, 8};
    g_menuResolutions[1] = {1024, 768, 2, 8};
    g_menuResolutionCount = 2;
    nullPlatformEnter3DModeHook = ModeCalls::enter;
    videoWidth = 640;
    videoHeight = 480;
    videoBpp = 8;
    videoFullscreen = 0;
    g_settings.r_upscalefactor = 1;
    Menu_Change(203);
    // Opening the screen looks up the current mode, 640 by 480, among the rows, which is why the
    // video variables are set before it.
    ASSERT_EQ(g_menuPending.resolution, 0);
    g_menuPending.resolution = 1;
    g_menuPending.fullscreen = 1; // the row has no fullscreen mode: windowed
    ModeCalls::sets().clear();
    ModeCalls::failures() = 0;
    Menu_ActivateLink(&videoApply);
    ASSERT_EQ(ModeCalls::sets().size(), 1u);
    // Full screen was asked for, but the row's flags of 2 do not include it, so the first value
    // passed on is 0. The row with flags 3 gets its full screen further down.
    EXPECT_EQ(ModeCalls::sets()[0], (std::vector<int32_t>{0, 1024, 768, 8, 1}));
    EXPECT_EQ(g_settings.screenWidth, 1024);
    EXPECT_EQ(g_settings.screenHeight, 768);
    EXPECT_EQ(g_settings.fullscreen, 0);
    EXPECT_EQ(g_restorePalette, -1);

    // The new mode fails: the remembered one is entered again.
    Menu_Change(203);
    g_menuPending.resolution = 0;
    g_menuPending.fullscreen = 1;
    ModeCalls::sets().clear();
    // Exactly one call fails, so the second one, back to the old mode, goes through.
    ModeCalls::failures() = 1;
    Menu_ActivateLink(&videoApply);
    ASSERT_EQ(ModeCalls::sets().size(), 2u);
    EXPECT_EQ(ModeCalls::sets()[0], (std::vector<int32_t>{1, 640, 480, 8, 1}));
    EXPECT_EQ(ModeCalls::sets()[1], (std::vector<int32_t>{0, 1024, 768, 8, 1}));
    // The settings still name the mode that works and not the one that was refused.
    EXPECT_EQ(g_settings.screenWidth, 1024);
    g_menuResolutionCount = 0;
}

TEST_F(Handlers, VideoApplyEndsTheProgramWhenTheOldModeFailsToo)
{
    g_menuResolutions[0] = {640, 480, 3, 8};
    g_menuResolutionCount = 1;
    Menu_Change(203);
    g_menuPending.resolution = 0;
    // The exit happens in a child process, so the test itself goes on. No hook is set here, and
    // both the new mode and the old one fail in the null platform.
    EXPECT_EXIT(Menu_ActivateLink(&videoApply), ::testing::ExitedWithCode(1), "Failed restoring old video mode.");
    // The child's changes are lost with it, so the count is cleared here in the parent.
    g_menuResolutionCount = 0;
}

TEST_F(Handlers, LaunchAsAClientWithAVoteRunningDoesNothingElse)
{
    Menu_Change(20001);
    Menu_Change(20010);
    // A player number here means that this player's vote is running, and -1 that there is none.
    // The screen must stay as it is in the first case.
    g_voteInitiator = 2;
    Menu_ActivateLink(&launchGame);
    EXPECT_EQ(g_currentMenu, 20010);
    g_voteInitiator = -1;
    Menu_ActivateLink(&launchGame);
    EXPECT_EQ(g_currentMenu, 603) << "no vote yet: one is asked for and its notice shown";
}

TEST_F(Handlers, CleanUpCountsTheObsoleteSavesFirst)
{
    Menu_Change(750);
    // The 9 is a stale count that the real one has to replace before screen 751 opens.
    g_menuObsoleteSaves = 9;
    Menu_ActivateLink(&cleanUp);
    EXPECT_EQ(g_currentMenu, 751);
    EXPECT_EQ(g_menuObsoleteSaves, 0) << "this folder has no saves";
}

// ---- prompts ----

TEST_F(Handlers, PromptAnswers)
{
    // No to the quit question lifts the multiplayer quit deadline.
    g_quitDeadline = 500;
    Menu_Change(500);
    frameWithKey(0x31);
    EXPECT_EQ(g_quitDeadline, 0);

    // Yes to "End game" ends the game to the title loop.
    reset();
    // The game flag is set before the menu opens, so that there is a game for the prompt to end.
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    Menu_Change(0);
    Menu_Change(501);
    ASSERT_EQ(g_currentMenu, 501);
    frameWithKey(0x15);
    // The whole value is compared, so the menu and game bits must both be gone and only the demo
    // bit left.
    EXPECT_EQ(ps().modeFlags, PLAYERMODE_DEMO);
}

TEST_F(Handlers, QuitYesEndsTheSinglePlayerProgramWithZero)
{
    Menu_Change(500);
    // The answer is given directly and in a child process, because a Yes ends the program; 0 marks
    // a normal end, unlike the 1 of the failed video mode.
    EXPECT_EXIT(Menu_PromptAnswer(1), ::testing::ExitedWithCode(0), "");
}

} // namespace
