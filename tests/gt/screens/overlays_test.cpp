// The frame overlays: tints and fade, the palette request, help pictures, seen sectors, camera frame, cloud
// drift, Escape and the menu, crosshair, statistics, coordinates, the vote prompt, and a game state left alone.
#include "cheats.h"
#include "consolecmds.h"
#if THORNVEL_GL
#include "glrenderer.h"
#include "hightile.h"
#endif
#include "overlayfixture.h"

#include <tuple>

namespace
{

using overlaytest::OverlayWorld;

// One tint to add: its colour and the tics it still lasts.
struct Tint
{
    uint8_t colour[3];
    int32_t duration;
};

// Each colour is weighted by its duration: 63 over 40 tics adds 2520. The accumulator also keeps
// the longest duration and the sum, so 40 and 20 tics give 40 and 60. Durations of zero or below
// add nothing.
TEST(TintAccumulator, SumsWeightedColoursOfAtMost63Tics)
{
    struct Case
    {
        std::vector<Tint> tints;
        TintAccumulator expected;
    } cases[] = {
        {{{{63, 0, 0}, 40}}, {2520, 0, 0, 40, 40}},
        {{{{63, 0, 0}, 40}, {{0, 63, 0}, 20}}, {2520, 1260, 0, 40, 60}},
        {{{{200, 10, 0}, 100}}, {63 * 63, 630, 0, 63, 63}}, // colour and duration both capped at 63
        {{{{63, 63, 63}, 0}, {{63, 63, 63}, -5}}, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        TintAccumulator t;
        for (const Tint &tint : c.tints)
            Screen_AddTintContribution(&t, tint.colour, tint.duration);
        EXPECT_EQ(std::tie(t.red, t.green, t.blue, t.longest, t.total),
                  std::tie(c.expected.red, c.expected.green, c.expected.blue, c.expected.longest, c.expected.total));
    }
}

// The fade colour is the weighted mean times four. Red alone gives 2520 / 40 * 4 = 252. With 20
// tics of green it is 2520 / 60 * 4 = 168 and 1260 / 60 * 4 = 84. The intensity follows the
// longest tint, 40 * 4 = 160, so the second tint leaves it unchanged.
TEST_F(OverlayWorld, FlashAndScreenDropFadeTheScreenUntilBothEnd)
{
    ps().flash[0] = 63;
    ps().flash[3] = 40;
    frame();
    EXPECT_EQ(std::vector<int>({paletteFadeColor[0], paletteFadeColor[1], paletteFadeColor[2], paletteFadeIntensity}),
              std::vector<int>({252, 0, 0, 160}));
    ps().screenDropTimer = 41; // the first game's green: 41 >> 1 = 20 tics
    frame();
    EXPECT_EQ(std::vector<int>({paletteFadeColor[0], paletteFadeColor[1], paletteFadeColor[2], paletteFadeIntensity}),
              std::vector<int>({168, 84, 0, 160}));
    EXPECT_EQ(g_overlayState.fadeActive, 1);
    kind(0x40); // GT has no screen-drop tint
    frame();
    EXPECT_EQ(paletteFadeColor[1], 0);
    // Ends the flash while screenDropTimer is still 41, so the fade ending shows that GT ignores
    // the timer.
    ps().flash[3] = 0;
    frame();
    EXPECT_EQ(paletteFadeIntensity, 0);
    EXPECT_EQ(g_overlayState.fadeActive, 0);
}

// Requests 1 and -1 are applied by the first frame. A 2 is applied by a frame exactly one tic
// after the remembered one. Repeated frames of tic 5 keep waiting, and a skipped tic starts the
// wait again: over 5, 7, 8 the 7 is remembered and 8 applies it, while 5, 7, 9 finds no such pair.
TEST_F(OverlayWorld, PaletteRequestOfTwoWaitsForTheFrameOneTicLater)
{
    struct Case
    {
        int32_t request;
        std::vector<int32_t> tics; // the game tic of each frame
        int32_t appliedAt;         // the frame that applies it, -1 none
    } cases[] = {
        {1, {5, 5}, 0}, {-1, {5}, 0}, {2, {5, 6}, 1}, {2, {5, 5, 5, 6}, 3}, {2, {5, 7, 9}, -1}, {2, {5, 7, 8}, 2},
    };
    for (const Case &c : cases)
    {
        // Forgets the tic remembered by the previous case; no case starts at tic 0, so -1 cannot
        // match by chance.
        g_overlayState.deferredTic = -1;
        g_restorePalette = c.request;
        int32_t applied = -1;
        for (size_t i = 0; i < c.tics.size() && applied < 0; i++)
        {
            g_moveThingsCount = c.tics[i];
            frame();
            // The request going back to zero is the sign that the frame has applied it.
            if (g_restorePalette == 0)
                applied = (int32_t)i;
        }
        EXPECT_EQ(applied, c.appliedAt) << "request " << c.request << " over " << c.tics.size() << " frames";
    }
}

TEST_F(OverlayWorld, HelpPictureEndsTheFrameUntilEscape)
{
    const int32_t pictures[][2] = {{1, TEXTSTORY}, {2, F1HELP}};
    for (const auto &[mode, tile] : pictures)
    {
        g_settings.helpScreen = (uint8_t)mode;
        // An active quote would add tiles if the frame went on past the picture.
        ps().quoteTimer = 50;
        ps().quoteId = 1;
        frame();
        ASSERT_EQ(hudtest::calls().size(), 1u) << "only the picture is drawn";
        const hudtest::TileCall &c = hudtest::calls()[0];
        // The picture is centred at (160, 100) in 16.16 coordinates at full zoom and clipped to
        // the 320 by 200 screen.
        EXPECT_EQ(std::vector<int32_t>({c.tile, c.x, c.y, c.zoom, c.orientation, c.cx2, c.cy2}),
                  std::vector<int32_t>({tile, 160 << 16, 100 << 16, 65536, 0x4a, 319, 199}));
    }
    // Mode 3 is HT's third picture; elsewhere it draws nothing and still ends the frame.
    g_settings.helpScreen = 3;
    frame();
    EXPECT_TRUE(hudtest::calls().empty());

    g_settings.helpScreen = 2;
    // Models a game stopped by the help page, with the clock four units past the last tic. Leaving
    // the page sets the clock back to 396, so the time spent reading is not made up by game tics.
    g_ticsEnabled = 0;
    totalclock.ticks = 400;
    g_lastTicClock.ticks = 396;
    keyStatus[1] = 1;
    frame();
    EXPECT_EQ(g_settings.helpScreen, 0);
    EXPECT_EQ(g_ticsEnabled, 1);
    EXPECT_EQ(totalclock.ticks, 396);
    EXPECT_EQ(keyStatus[1], 0);
    EXPECT_EQ(g_currentMenu, -1) << "the same press opens no menu";
}

// The player stands in sector 1 and only the way to sector 2 is changed. The neighbour stays
// unseen when a blocking bit is set on either side of the wall, when its lotag is 32767, or when
// its ceiling meets its floor. A gap of a single unit is enough to see it.
TEST_F(OverlayWorld, SeenSectorsAreTheOwnAndTheOpenNeighbours)
{
    enum Change
    {
        NONE,
        WALL_CSTAT,
        BACK_CSTAT,
        LOTAG,
        CLOSED
    };
    struct Case
    {
        Change change;
        int32_t value;
        bool neighbourSeen;
    } cases[] = {
        {NONE, 0, true},         {WALL_CSTAT, 0x1, false},  {WALL_CSTAT, 0x10, false}, {WALL_CSTAT, 0x40, false},
        {WALL_CSTAT, 0x2, true}, {BACK_CSTAT, 0x20, false}, {LOTAG, 32767, false},     {LOTAG, 32766, true},
        {CLOSED, 0, false},      {CLOSED, 1, true},
    };
    for (const Case &c : cases)
    {
        // Rebuilding the rooms undoes the previous case's change and clears the seen bits; the
        // wall is looked up after that.
        rooms();
        const int32_t w = wallBetween(1, 2);
        switch (c.change)
        {
        case WALL_CSTAT:
            wallArray[w].cstat = (uint16_t)c.value;
            break;
        case BACK_CSTAT:
            wallArray[wallArray[w].backwall].cstat = (uint16_t)c.value;
            break;
        case LOTAG:
            sectorArray[2].lotag = (int16_t)c.value;
            break;
        case CLOSED:
            sectorArray[2].ceilingz = sectorArray[2].floorz - c.value;
            break;
        default:
            break;
        }
        frame();
        EXPECT_TRUE(seen(1));
        // Sector 0 is never altered, so it shows that only the changed side was affected.
        EXPECT_TRUE(seen(0)) << "the other neighbour";
        EXPECT_EQ(seen(2), c.neighbourSeen) << "change " << c.change << " value " << c.value;
    }
    // Outside the map nothing is marked.
    rooms();
    ps().sector = -1;
    frame();
    EXPECT_FALSE(seen(0) || seen(1) || seen(2));
}

// A working camera shows corner marks and a light, a broken one fills the screen with static. The
// two clock values are chosen for blinking parts: at 0x10 the light is lit, at 0x0c the static
// gets 0x10 added to its orientation.
TEST_F(OverlayWorld, SecurityCameraFrameOrStatic)
{
    const int camera = addSprite(1, 0, 0, 0, 1, 1);
    ps().cameraSprite = (int16_t)camera;
    totalclock.ticks = 0x10;
    frame();
    std::vector<std::vector<int32_t>> drawn;
    // Keeps only the camera frame's tiles and reduces their positions to whole pixels, so other
    // overlays do not disturb the comparison.
    for (const hudtest::TileCall &c : hudtest::calls())
        if (c.tile == CAMCORNER || c.tile == CAMCORNER + 1 || c.tile == CAMLIGHT)
            drawn.push_back({c.tile - CAMCORNER, c.x >> 16, c.y >> 16, c.angle, c.orientation});
    EXPECT_EQ(drawn, (std::vector<std::vector<int32_t>>{{0, 24, 33, 0, 2},
                                                        {1, 294, 34, 0, 2},
                                                        {1, 22, 163, 512, 6},
                                                        {1, 300, 163, 512, 2},
                                                        {CAMLIGHT - CAMCORNER, 46, 32, 0, 2}}));
    g_actor[camera].scriptWord[0] = 1; // broken
    totalclock.ticks = 0x0c;
    frame();
    const std::vector<hudtest::TileCall> noise = hudtest::callsOf(STATIC);
    // Eight columns 64 pixels apart from -64 to 384, each with four rows down to 192, reach beyond
    // the 320 by 200 screen on both sides.
    ASSERT_EQ(noise.size(), 8u * 4u);
    EXPECT_EQ(noise.front().x, -64 << 16);
    EXPECT_EQ(noise.back().x, 384 << 16);
    EXPECT_EQ(noise.back().y, 192 << 16);
    EXPECT_EQ(noise.front().orientation, 2 + 0x10);
    EXPECT_TRUE(hudtest::callsOf(CAMCORNER).empty());
    // GT has no camera frame.
    kind(0x40);
    // The broken camera is still selected, so the missing static comes from the game kind alone.
    frame();
    EXPECT_TRUE(hudtest::callsOf(STATIC).empty());
}

// A drift holds back the next one for six clock units: after clock 1 nothing moves up to and
// including 7, and 8 moves again. The clock jumping back from 15 to 0 drifts at once instead of
// waiting for the old time to be reached, and the second 0 waits as usual.
TEST_F(OverlayWorld, CloudsDriftEverySixClockUnitsAlongTheHeading)
{
    sectorArray[0].ceilingflags = 1;
    g_cloudySkySectors[0] = 0;
    g_cloudySkyCount = 1;
    ps().angle = 0; // cos 1.0, sin 0: 32 per step in x
    struct Step
    {
        int32_t clock;
        int16_t cloudX;
    } steps[] = {{1, 32}, {4, 32}, {7, 32}, {8, 64}, {10, 64}, {15, 96}, {0, 128}, {0, 128}};
    for (const Step &s : steps)
    {
        totalclock.ticks = s.clock;
        frame();
        EXPECT_EQ(g_levelState.cloudX, s.cloudX) << "clock " << s.clock;
    }
    // The sector's panning is the cloud offset divided by 64, here 2.
    EXPECT_EQ(sectorArray[0].ceilingxpan, 128 >> 6);
    // A quarter turn sends the whole step of 32 into y. The offset ends at 0x3fc0, which divided
    // by 64 is 255, the largest value one byte of panning holds.
    ps().angle = 512 << 16;
    g_levelState.cloudY = 0x3fc0 - 32;
    totalclock.ticks = 100;
    frame();
    EXPECT_EQ(g_levelState.cloudY, 0x3fc0);
    EXPECT_EQ(sectorArray[0].ceilingypan, 0xff);
}

// With a game running Escape opens menu 50, without one menu 0. The map and text typing keep the
// key for themselves, so it is still pressed afterwards. From menu 50 the key closes the menu,
// while in submenu 202 the menu stays open.
TEST_F(OverlayWorld, EscapeOpensTheMenuOnlyWithoutMapAndClosesTheMainMenus)
{
    // escapeLeft -1: the open menu's own frame (drawn last) takes the key, so only the menu staying open shows
    // that the overlays left it alone.
    constexpr int32_t ANY = INT32_MIN;
    struct Case
    {
        uint8_t mapMode;
        uint8_t modeFlags;
        int32_t menu;
        int32_t menuAfter;
        int32_t escapeLeft;
        bool openAfter;
    } cases[] = {
        {0, PLAYERMODE_GAME, -1, 50, 0, true},
        {0, 0, -1, 0, 0, true},
        {1, PLAYERMODE_GAME, -1, -1, 1, false},
        {0, PLAYERMODE_GAME | PLAYERMODE_TYPE, -1, -1, 1, false},
        // Closing keeps the screen for the next opening.
        {0, PLAYERMODE_GAME | PLAYERMODE_MENU, 50, 50, 0, false},
        {0, PLAYERMODE_GAME | PLAYERMODE_MENU, 202, ANY, -1, true},
    };
    for (const Case &c : cases)
    {
        g_settings.mapMode = c.mapMode;
        ps().modeFlags = c.modeFlags;
        g_currentMenu = c.menu;
        g_ticsEnabled = 1;
        // Pressed anew for each case because a frame that handles the key also clears it.
        keyStatus[1] = 1;
        frame();
        const std::string what = "map " + std::to_string(c.mapMode) + " mode " + std::to_string(c.modeFlags) +
                                 " menu " + std::to_string(c.menu);
        if (c.menuAfter != ANY) {
            EXPECT_EQ(g_currentMenu, c.menuAfter) << what;
        }
        if (c.escapeLeft >= 0) {
            EXPECT_EQ(keyStatus[1] != 0, c.escapeLeft != 0) << what;
        }
        EXPECT_EQ((ps().modeFlags & PLAYERMODE_MENU) != 0, c.openAfter) << what;
        // Selects the cases that opened a menu from none; those also have to stop the game tics.
        if (c.menu == -1 && c.menuAfter != -1) {
            EXPECT_EQ(g_ticsEnabled, 0) << what << ": single player stops";
        }
    }
}

// Each unit of look angle shifts the crosshair half a pixel the other way: -10 puts it at 165, 6
// at 157. The scale changes only the zoom, 50 giving 32768, and GT draws at half the size for the
// same setting. Over the map there is no crosshair.
TEST_F(OverlayWorld, CrosshairFollowsTheLookAngleAndScale)
{
    g_settings.crosshair = 1;
    struct Case
    {
        int32_t game, scale, look;
        uint8_t mapMode;
        int32_t x, zoom;
        size_t count;
    } cases[] = {
        {0x01, 100, 0, 0, 160 << 16, 65536, 1},
        {0x01, 50, -10, 0, (160 << 16) + 10 * 32768, 32768, 1},
        {0x40, 100, 6, 0, (160 << 16) - 6 * 32768, 32768, 1},
        {0x01, 100, 0, 1, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        kind(c.game);
        g_settings.crosshairscale = c.scale;
        g_settings.mapMode = c.mapMode;
        ps().lookAngle = (int16_t)c.look;
        frame();
        const std::vector<hudtest::TileCall> cross = hudtest::callsOf(CROSSHAIR);
        ASSERT_EQ(cross.size(), c.count);
        // With no crosshair expected there is no first entry to compare.
        if (!c.count)
            continue;
        EXPECT_EQ(std::vector<int32_t>({cross[0].x, cross[0].y, cross[0].zoom, cross[0].pal, cross[0].orientation}),
                  std::vector<int32_t>({c.x, 100 << 16, c.zoom, 251, 3}));
    }
}

// The code ^15 colours a value, and it is left out once kills or secrets are complete. 1845 tics
// are 61 seconds and 15 tics, shown as 1:01.49. More kills than enemies raise the total, 12 of 10
// becoming 12/12. Skill 4 shows kills without a total, and several players show frags less
// selfFrags.
TEST(LevelStats, TextsOfTimeKillsAndSecrets)
{
    struct Case
    {
        int32_t levelTime, killed, total, found, secrets, players, skill;
        const char *time, *kills, *secretsText;
    } cases[] = {
        {1845, 5, 12, 0, 3, 1, 2, "T:^151:01.49", "K:^155/12", "S:^150/3"},
        {0, 12, 12, 3, 3, 1, 2, "T:^150:00.00", "K:12/12", "S:3/3"},
        {200 * 1800, 12, 10, 0, 0, 1, 2, "T:^15200:00.00", "K:12/12", "S:0/0"},
        {29, 7, 12, 1, 2, 1, 4, "T:^150:00.95", "K:^157", "S:^151/2"},
        {30, 2, 12, 1, 2, 3, 2, "T:^150:01.00", "K:^153", "S:^151/2"}, // frags 5 - 2 in a 3-player game
    };
    PlayerState ps{};
    for (const Case &c : cases)
    {
        ps.levelTime = c.levelTime;
        ps.enemiesKilled = (uint16_t)c.killed;
        ps.enemiesTotal = (uint16_t)c.total;
        ps.secretsFound = (uint8_t)c.found;
        ps.secretsTotal = (uint8_t)c.secrets;
        ps.frags = 5;
        ps.selfFrags = 2;
        g_numPlayers = c.players;
        g_settings.skill = c.skill;
        g_settings.gameType = 0;
        char t[64], k[64], s[64];
        Screen_FormatLevelStats(&ps, t, k, s, sizeof t);
        EXPECT_EQ(std::vector<std::string>({t, k, s}), std::vector<std::string>({c.time, c.kills, c.secretsText}));
    }
    // This test has no fixture to restore the player count.
    g_numPlayers = 1;
}

// The lines stack upwards from the top of the inventory box, a tile 20 high. The line height is 7
// * 200 / 400 = 3.5 pixels, written as 7 << 15 in 16.16, so the lines start at 167.5, 171 and
// 174.5.
TEST_F(OverlayWorld, StatisticsSitAboveTheMiniHud)
{
    g_settings.hud_stats = 1;
    g_settings.r_size = 4;
    tileSizes[INVENTORYBOX] = {16, 20};
    frame();
    // Lines at 198 - 20 - s x 3, 2, 1 with s = 7 x 200 / 400.
    std::vector<int32_t> tops;
    for (const hudtest::TileCall &c : hudtest::calls())
        if (c.x == 2 << 16 && (tops.empty() || tops.back() != c.y))
            tops.push_back(c.y);
    EXPECT_EQ(tops, (std::vector<int32_t>{(178 << 16) - 3 * (7 << 15), (178 << 16) - 2 * (7 << 15),
                                          (178 << 16) - (7 << 15)}));
    g_settings.mapMode = 2;
    frame();
    for (const hudtest::TileCall &c : hudtest::calls())
        EXPECT_NE(c.x, 2 << 16) << "no statistics over the full map";
}

// Gives each field a value that can be recognised in the text. Velocities are scaled down for
// display: 3 << 14 prints as 3 and a push of 64 as 2. Clock 308 is 77 tics of four units.
TEST_F(OverlayWorld, CoordinatesOfTheViewedPlayer)
{
    g_settings.cl_showcoords = 1;
    ps().position[0] = 100;
    ps().position[1] = -200;
    ps().position[2] = -8192;
    ps().angle = 512 << 16;
    ps().horizon = 100 << 16;
    ps().velocity[0] = 3 << 14;
    ps().pushVelocity[1] = 64;
    sectorArray[1].lotag = 9;
    sectorArray[1].extra = -1;
    g_moveThingsCount = 77;
    totalclock.ticks = 308;
    frame();
    std::vector<std::string> expected = {
        "XYZ= (100, -200, -8192)",     "A/H/HO= 512.00, 100.00, 0.00", "VEL= (3, 0, 0) + (0, 2, 0)",
        "OG= 0  SBRIDGE=0 SBS=0",      "SECT= 1 (LO=9 EX=-1)",         "THOLD= 0",
        "GAMETIC= 77, TOTALCLOCK=308",
    };
#if THORNVEL_GL
    for (const char *gl : {"rendmode = 0", "r_ambientlight = 1.000", "r_usetileshades = 1", "r_usenewshading = 4"})
        expected.push_back(gl);
#endif
    expected.push_back("VR=0.000  YX=0.000");
    expected.push_back("MOVEACTORS [ms]= 0.000e+00");
    expected.push_back("MOVEWORLD [ms]= 0.000e+00");
    std::vector<std::string> got = textsAt(250);
    // Stops on a different number of lines, since the loop below indexes both lists together.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
    {
        // The renderer's lines count towards the total but their text is not compared, because
        // their values come from renderer settings. rfind with position 0 tests whether the line
        // starts with the word.
        if (expected[i].rfind("r_", 0) != 0 && expected[i].rfind("rendmode", 0) != 0)
        {
            EXPECT_EQ(got[i], expected[i]);
        }
    }
    std::vector<int32_t> rows;
    for (const overlaytest::TextCall &t : overlaytest::texts())
        rows.push_back(t.y - 16);
    // Lines are 9 pixels apart; the step from 36 to 52 is 16 and sets the last two apart from the
    // position block.
    EXPECT_EQ(std::vector<int32_t>(rows.begin(), rows.begin() + 7), (std::vector<int32_t>{0, 9, 18, 27, 36, 52, 61}));
    ps().sector = -1;
    frame();
    // With no sector the line stops after the number, as there is no lotag or extra to read.
    EXPECT_EQ(textsAt(250)[4], "SECT= -1");
}

// The number of tiles drawn stands for the length of the prompt. Case 0 shows both names and the
// others spoil one index or the connection, so a dropped name appears as fewer glyphs.
TEST_F(OverlayWorld, VotePromptNamesOnlyAConnectedInitiatorAndAKnownLevel)
{
    static char levelName[] = "HOLLOW";
    // The level table holds 64 levels per volume, so volume 1, level 2 is entry 66. Level 64 of
    // volume 1 would run into the next volume's entries, which the sixth case covers.
    g_levels[1 * 64 + 2].name = levelName;
    struct Case
    {
        int32_t initiator, volume, level;
        bool connected;
    } cases[] = {{3, 1, 2, true}, {3, 1, 2, false}, {99, 1, 2, true}, {-7, 1, 2, true},
                 {3, 7, 0, true}, {3, 1, 64, true}, {3, -1, 2, true}};
    std::vector<size_t> glyphs;
    for (const Case &c : cases)
    {
        g_player[3].connected = c.connected;
        strcpy(g_player[3].name, "Zed");
        g_voteInitiator = c.initiator;
        g_voteVolume = c.volume;
        g_voteLevel = c.level;
        frame();
        glyphs.push_back(hudtest::calls().size());
    }
    // The table outlives this test, so the name is taken out before the checks.
    g_levels[1 * 64 + 2].name = nullptr;
    EXPECT_GT(glyphs[0], glyphs[1]) << "a connected initiator's name is drawn";
    EXPECT_EQ(glyphs[1], glyphs[2]);
    EXPECT_GT(glyphs[0], glyphs[4]) << "a volume past the table names no level";
    EXPECT_EQ(glyphs[4] + 1, glyphs[5]) << "level 65 is no level of volume 2: one digit more, no name";
    // Nothing once the local player has voted or when it called the vote itself.
    g_player[0].vote = 1;
    g_voteInitiator = 3;
    frame();
    const size_t voted = hudtest::calls().size();
    g_player[0].vote = 0;
    g_voteInitiator = 0;
    frame();
    // Having voted and having called the vote give the same count, and the next check shows it is
    // smaller than a prompt without the initiator's name.
    EXPECT_EQ(hudtest::calls().size(), voted);
    EXPECT_LT(voted, glyphs[1]);
}

// Runs many overlays at once for three game kinds and the three map modes, then compares the state
// hash and the random seed around each frame. Drawing depends on the frame rate, so a change made
// here would make the game differ from one machine to another.
TEST_F(OverlayWorld, DrawingLeavesTheGameStateAlone)
{
    for (int32_t game : {0x01, 0x40, 0x80})
    {
        kind(game);
        rooms();
        g_settings.cl_showcoords = 1;
        g_settings.hud_stats = 1;
        g_settings.crosshair = 1;
        g_settings.r_showfps = 3;
        g_debugDisplay = 1;
        ps().flash[3] = 10;
        for (uint8_t mode : {0, 1, 2})
        {
            g_settings.mapMode = mode;
            const uint32_t before = gameStateHash();
            const uint32_t seed = g_randomSeed;
            // Both clocks advance before the frame, so overlays driven by time have something to
            // do.
            totalclock.ticks += 4;
            nullPlatformMilliseconds += 16;
            // A fraction below 65536 draws between two tics, which brings interpolation into play.
            frame(30000);
            EXPECT_EQ(gameStateHash(), before) << "game " << game << " map mode " << (int)mode;
            EXPECT_EQ(g_randomSeed, seed);
        }
    }
    g_debugDisplay = 0;
}

TEST_F(OverlayWorld, PausedTextAndLevelNameAreDrawnWhileAsked)
{
    // The comma operator draws the frame first and then reads how many tiles it took; this is the
    // baseline for the counts below.
    const size_t plain = (frame(), hudtest::calls().size());
    g_settings.pause = 1;
    frame();
    EXPECT_EQ(hudtest::calls().size(), plain + strlen("GamePaused")) << "one glyph per letter";
    // Under the menu the text goes; what the menu draws over the frame is the menu's own.
    ps().modeFlags |= PLAYERMODE_MENU;
    g_settings.pause = 0;
    // The menu draws tiles of its own, so a second baseline without the pause is taken under it.
    const size_t underMenu = (frame(), hudtest::calls().size());
    g_settings.pause = 1;
    frame();
    EXPECT_EQ(hudtest::calls().size(), underMenu) << "not under the menu";
    g_settings.pause = 0;
    ps().modeFlags &= (uint8_t)~PLAYERMODE_MENU;

    static char name[] = "ABC";
    g_levels[0].name = name;
    g_settings.episode = g_settings.level = 0;
    hud_showmapname = 1;
    struct Case
    {
        int32_t countdown;
        int32_t orientation; // -1 not drawn
    } cases[] = {{1, -1}, {2, 59}, {3, 27}, {4, 27}, {5, 26}, {85, 26}};
    // The name is brighter the longer it has left, shade being 22 minus the countdown: 85 gives
    // -63 and 2 gives 20. The orientation changes at 4 and again at 2, and at 1 the name is gone.
    for (const Case &c : cases)
    {
        g_levelTextTime = c.countdown;
        frame();
        // Tiles beyond the baseline belong to the name, three for ABC.
        const size_t extra = hudtest::calls().size() - plain;
        EXPECT_EQ(extra, c.orientation < 0 ? 0u : 3u) << "countdown " << c.countdown;
        if (extra)
        {
            // The name's glyphs follow the baseline's tiles, so the first of them has the baseline
            // count as its index.
            const hudtest::TileCall &g = hudtest::calls()[plain];
            EXPECT_EQ(g.shade, 22 - c.countdown);
            EXPECT_EQ(g.orientation & 0xff, c.orientation & 0xff);
        }
    }
    g_levels[0].name = nullptr;
}

} // namespace

#if THORNVEL_GL
namespace
{

// The replacement for the renderer's function is a plain function pointer and cannot capture, so
// its calls are collected in this static list.
std::vector<std::vector<int32_t>> &tintCalls()
{
    static std::vector<std::vector<int32_t>> c;
    return c;
}

// In mode 0 no tint is sent. Otherwise the view palette chooses the colour: 1 and 2 have their
// own, and 7 gets plain white. The shade values 1, 2, 3 planted in the record have to come back
// unchanged in each call.
TEST_F(OverlayWorld, OpenGlModeTintsPalette255ByTheViewPaletteKeepingItsShade)
{
    // The function, the mode and the tint record are global, so all three are kept and put back at
    // the end.
    const auto savedTint = glRenderer.hightile_setTint;
    const int32_t savedMode = renderMode;
    const HightileTint savedRecord = hightileTints[255];
    glRenderer.hightile_setTint = [](int32_t p, int32_t r, int32_t g, int32_t b, int32_t sr, int32_t sg, int32_t sb,
                                     int32_t f) {
        tintCalls().push_back({p, r, g, b, sr, sg, sb, f});
    };
    hightileTints[255].shadeR = 1;
    hightileTints[255].shadeG = 2;
    hightileTints[255].shadeB = 3;
    struct Case
    {
        int32_t mode;
        uint8_t viewPalette;
        std::vector<std::vector<int32_t>> calls;
    } cases[] = {
        {0, 1, {}},
        {3, 1, {{255, 224, 192, 255, 1, 2, 3, 0}}},
        {3, 2, {{255, 208, 255, 192, 1, 2, 3, 0}}},
        {3, 7, {{255, 255, 255, 255, 1, 2, 3, 0}}},
    };
    for (const Case &c : cases)
    {
        // Emptied per case, so the list holds the calls of one frame.
        tintCalls().clear();
        renderMode = c.mode;
        ps().viewPalette = c.viewPalette;
        frame();
        EXPECT_EQ(tintCalls(), c.calls) << "mode " << c.mode << " palette " << (int)c.viewPalette;
    }
    glRenderer.hightile_setTint = savedTint;
    renderMode = savedMode;
    hightileTints[255] = savedRecord;
}

} // namespace
#endif

namespace
{

// Indices from the map, the player record and the level table that point outside their tables draw nothing.
TEST_F(OverlayWorld, IndicesOutsideTheirTablesDrawNothing)
{
    // A sector past the map and a wall leading to a sector number past it.
    ps().sector = 3;
    frame();
    // The map has sectors 0 to 2, so 3 is the first number past it.
    EXPECT_FALSE(seen(0) || seen(1) || seen(2));
    ps().sector = 1;
    wallArray[wallBetween(1, 2)].backsector = 5000;
    frame();
    // The bad number on one wall does not stop the walk over the others: sector 0 is still marked.
    EXPECT_TRUE(seen(1) && seen(0));
    EXPECT_FALSE(seen(2));

    // A camera sprite past the sprite table shows no camera frame.
    ps().cameraSprite = 20000;
    frame();
    EXPECT_TRUE(hudtest::callsOf(CAMCORNER).empty());
    EXPECT_TRUE(hudtest::callsOf(STATIC).empty());
    ps().cameraSprite = -1;

    // A level past the table has no name to show, on the view or on the full map.
    g_settings.episode = 0;
    g_settings.level = 70;
    hud_showmapname = 1;
    g_levelTextTime = 40;
    // The countdown of 40 would show a name if level 70 had one, so this count has to match the
    // frame below with the countdown at zero.
    const size_t plain = (frame(), hudtest::calls().size());
    g_levelTextTime = 0;
    frame();
    EXPECT_EQ(hudtest::calls().size(), plain);
    g_settings.episode = 9;
    g_settings.mapMode = 2;
    // Here the full map only has to be drawn with the bad episode number.
    frame();

    // Another player whose sprite index is past the sprite table is left off the map.
    Player_Allocate(1);
    *g_playerState[1] = PlayerState{};
    // Player 1 is linked into the list of players with an index below the table, and afterwards
    // one above it. A single APLAYERTOP tile, the local player's, is expected both times.
    g_playerState[1]->spriteIndex = -5;
    g_playerListNext[0] = 1;
    g_settings.gameType = 1;
    g_numPlayers = 2;
    frame();
    EXPECT_EQ(hudtest::callsOf(APLAYERTOP).size(), 1u);
    g_playerState[1]->spriteIndex = 30000;
    frame();
    EXPECT_EQ(hudtest::callsOf(APLAYERTOP).size(), 1u);
    g_numPlayers = 1;
}

} // namespace
