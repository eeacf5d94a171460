// What menu entries do when they are activated, stepped or given a new option, the answers of the yes/no
// prompts, the confirmed input forms and the start of a new game from the menus.
#include "menus.h"

#include "baselayer.h"
#include "changecount.h"
#include "cheats.h"
#include "config.h"
#include "consolecmds.h"
#include "control.h"
#include "demo.h"
#include "divide.h"
#include "frame.h"
#include "game.h"
#include "gamestate.h"
#include "gametiles.h"
#include "glrenderer.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"
#include "levelsetup.h"
#include "mixer.h"
#include "music.h"
#include "netcontrol.h"
#include "network.h"
#include "palette.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sequences.h"
#include "sounddevice.h"
#include "sounds.h"
#include "soundvoices.h"
#include "tilelabels.h"
#include "tiles.h"
#include "view.h"
#include "weapondisplay.h"
#include "world.h"
#if THORNVEL_GL
#include "texcache.h"
#endif

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Snapshot of the obsolete save count, taken when the clean-up entry is activated and before
// screen 751 opens. That screen's panel reads it to choose between the question and the notice,
// and the purge itself does not update it.
int16_t g_menuObsoleteSaves = 0;

using namespace menutree;

namespace
{
// The sliders' ranges divide through the precomputed dividers: the table up to 16383, one cached record above.
DividerCache64 sliderDivider;

// The range must be above zero. Menu_StepIntSlider, the caller, returns before this point for an
// empty or reversed range.
int64_t divideByRange(int64_t value, int32_t range)
{
    return divideCached64With(&sliderDivider, value, range);
}

// The cheat slots the rows of the cheat list request (row 0 is "Enter Cheat Code").
constexpr int32_t cheatRowSlots[21] = {7, 0, 1, 21, 8, 22, 23, 12, 4, 17, 6, 20, 2, 10, 13, 9, 11, 16, 19, 3, 24};
// (button, double click) of the mouse-button rows of screen 210.
constexpr int32_t mouseButtonRows[12][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1},
                                            {4, 0}, {5, 0}, {3, 0}, {3, 1}, {6, 0}, {6, 1}};

// The character an unshifted key of the US layout types: what a cheat-prefix key stands for in typed text.
char unshiftedCharacter(uint8_t code)
{
    // Each row is a run of consecutive scan codes, so a character's place in the string is its
    // code minus the row's first code. For example, 0x12 lies in the row starting at 0x10, and
    // 0x12 - 0x10 = 2 gives 'e'.
    static const char *const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const uint8_t firsts[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int32_t r = 0; r < 4; r++)
        if (code >= firsts[r] && code < firsts[r] + strlen(rows[r]))
            return rows[r][code - firsts[r]];
    // Backslash and space lie outside the four runs: 0x2B falls between the third row, which ends
    // at 0x29, and the fourth, which begins at 0x2C.
    if (code == 0x2B)
        return '\\';
    if (code == 0x39)
        return ' ';
    // Zero can never equal a typed prefix character, because the typed text ends at its first zero
    // byte. A prefix key without a character therefore makes every typed cheat fail to match.
    return 0;
}

// Null when the player number is out of range or the slot holds no state, so callers must test the
// result before using it.
PlayerState *viewed(void)
{
    if (g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return nullptr;
    return g_playerState[g_myPlayer];
}

bool inGame(void)
{
    const PlayerState *ps = viewed();
    return ps && (ps->modeFlags & PLAYERMODE_GAME);
}

// Falls back to palette 0 without a player, which lets the colour settings work outside a game.
int32_t viewPalette(void)
{
    const PlayerState *ps = viewed();
    return ps ? ps->viewPalette : 0;
}

void playMoveSound(void)
{
    Menu_PlaySound(Menu_MoveSound());
}

// The music restart marker is set only when the mixer call returns non-zero; a plain success
// leaves it alone.
void stopAllVoices(void)
{
    if (MV_StopAllVoices() != 0)
        g_musicRestart = 2;
}

// The pending play options that a new game from the menus clears; one player.
void clearPendingPlayOptions(int32_t respawnMonsters)
{
    g_settings.menuRespawnMonsters = respawnMonsters;
    // The setting in force and the pending one are cleared together. Otherwise a "None" chosen for
    // monsters on the network set-up screen would carry over into this game.
    g_settings.monstersOff = g_settings.menuMonstersOff = 0;
    g_settings.menuRespawnItems = g_settings.menuRespawnInventory = 0;
    g_settings.playerCount = 1;
}

// Takes episode, level and skill from the pending menu settings, so callers must store all three
// first. A non-zero result from entering the level leads back to the menu.
void beginAndEnter(void)
{
    Game_BeginNewGame(g_settings.menuEpisode, g_settings.menuLevel, g_settings.menuSkill);
    if (Game_EnterLevel(PLAYERMODE_GAME))
        Game_EndToMenu();
}

// A row outside the table gets the fallback sound of the last return, so the index never reads
// past the five GT entries.
int32_t skillSound(int32_t i)
{
    if (Game_IsGt())
    {
        static const int32_t gt[5] = {427, 428, 196, 195, 197};
        return i >= 0 && i < 5 ? gt[i] : 341;
    }
    switch (i)
    {
    case 0:
        return JIBBED_ACTOR6;
    case 1:
        return BONUS_SPEECH1;
    case 2:
        return BRAX_GETWEAPON2;
    case 3:
        return JIBBED_ACTOR5;
    default:
        return PISTOL_BODYHIT;
    }
}

// Row i of the skill screen becomes skill i in HT and i + 1 elsewhere: row 2 stores 2 or 3. The
// skill has to be stored before beginAndEnter, which reads it from the settings.
void startFromSkill(int32_t i)
{
    g_settings.menuSkill = Game_IsHt() ? i : i + 1;
    g_sequence.skillVoice = S_PlayGlobalSound(skillSound(i));
    // Only row 3, the fourth skill, asks for respawning monsters; the other rows clear that
    // option.
    clearPendingPlayOptions(i == 3 ? 1 : 0);
    beginAndEnter();
}

// An axis outside the array falls back to axis 0, so callers can index the joystick settings with
// the result directly.
int32_t selectedAxis(void)
{
    const int32_t a = joystickAxes.current;
    return a >= 0 && a < JOYSTICK_AXES ? a : 0;
}

// Points the axis screen's entries at the settings of axis a and names the screen after it.
void bindAxisScreen(int32_t a)
{
    // Static because the screen keeps a pointer to this buffer after the function has returned.
    // The next call overwrites it with the new axis's name.
    static char title[40];
    const char *name = inputControllerElementName(0, a);
    if (name)
        snprintf(title, sizeof(title), "%s", name);
    else
        snprintf(title, sizeof(title), "Axis %d", a);
    joystickAxis.title = title;
    ((MenuChoice *)axisAnalogItem.object)->value = &g_settings.joystickAnalogAxes[a];
    ((MenuIntSlider *)axisScaleItem.object)->value = &g_settings.joystickAnalogScale[a];
    ((MenuIntSlider *)axisDeadItem.object)->value = &g_settings.joystickAnalogDead[a];
    ((MenuIntSlider *)axisSaturationItem.object)->value = &g_settings.joystickAnalogSaturate[a];
    ((MenuChoice *)axisMinusItem.object)->value = &g_settings.joystickDigitalAxes[a][0];
    ((MenuChoice *)axisPlusItem.object)->value = &g_settings.joystickDigitalAxes[a][1];
}

void restorePaletteForDepth(int32_t depth)
{
    Player_RestorePalette(depth > 8 ? 1 : 0);
}

// Tries the pending mode and, if that fails, goes back to the mode that was running; if even that
// fails, the game exits. Either way the settings are then refreshed from the video layer.
void applyVideoMode(void)
{
    const int32_t r = g_menuPending.resolution;
    if (r < 0 || r >= g_menuResolutionCount)
        return;
    const MenuResolution &row = g_menuResolutions[r];
    // Read before the switch, because these values are the only record of the mode to return to if
    // the new one cannot be set.
    const int32_t oldFullscreen = videoFullscreen, oldWidth = videoWidth, oldHeight = videoHeight, oldDepth = videoBpp;
    const int32_t oldVsync = videoVsync;
    // Bit 0 of the row's flags allows fullscreen. A row without it is opened windowed, whatever
    // the pending choice says.
    const int32_t fullscreen = (row.flags & 1) ? g_menuPending.fullscreen : 0;
#if THORNVEL_GL
    // The renderer choice stands for the depth flag: OpenGL needs the row's depth.
    const bool deep = g_menuPending.depthFlag || g_menuPending.renderer == 3;
#else
    const bool deep = g_menuPending.depthFlag != 0;
#endif
    // A row of depth 32 is thus opened at 32 bits when a deep mode is wanted and at 8 bits when it
    // is not.
    const int32_t depth = deep ? row.depth : 8;
    const int32_t upscale = g_settings.r_upscalefactor;
    if (videoEnter3DMode(fullscreen, row.width, row.height, depth, upscale) < 0)
    {
        if (videoEnter3DMode(oldFullscreen, oldWidth, oldHeight, oldDepth, upscale) < 0)
            Game_Exit("Failed restoring old video mode.");
        restorePaletteForDepth(oldDepth);
        videoVsync = videoChangeVsync(oldVsync);
    }
    else
        restorePaletteForDepth(depth);
    g_restorePalette = -1;
    Screen_UpdateViewWindow();
    videoVsync = videoChangeVsync(g_menuPending.vsync);
    // Copied from the video layer's own variables and not from the chosen row. After a fallback
    // the settings then describe the mode that is really running.
    g_settings.fullscreen = (uint8_t)videoFullscreen;
    g_settings.screenWidth = videoWidth;
    g_settings.screenHeight = videoHeight;
    g_settings.screenBpp = videoBpp;
#if THORNVEL_GL
    if (glRenderer.videoSyncRenderModeToBpp)
        glRenderer.videoSyncRenderModeToBpp();
#endif
}

// The sound devices again with the pending rate, voices and MIDI driver, in this order.
void restartSound(void)
{
    g_settings.snd_mixrate = g_menuPending.mixRate;
    g_settings.snd_numvoices = g_menuPending.voices;
    g_settings.mus_device = g_menuPending.midiDriver;
    // Both devices are shut down before either is started, and the new rate, voice count and
    // driver are already in the settings by then.
    S_SoundShutdown();
    S_StopMusicDevice();
    S_MusicStartup();
    S_InitSoundDevice();
    stopAllVoices();
    // With music switched off the devices still restart, but no tune is resumed.
    if (g_settings.mus_enabled)
        S_ResumeContextMusic();
}

// Puts back the neutral values. Palette index 0 goes with gamma 1.0, since Menu_FloatSliderChanged
// computes (1.0 - 1.0) * 10 = 0 for it.
void resetColourCorrection(void)
{
    vid_gamma = 1.0f;
    vid_contrast = 1.0f;
    vid_brightness = 0.0f;
    g_settings.brightness = 0;
    r_ambientlight = 1.0f;
    // Has to change together with the ambient light: it is the reciprocal that
    // Menu_StepFloatSlider keeps for the visibility slider.
    g_menuVisibilityReciprocal = 1.0f;
    paletteSetCurrent(0, viewPalette(), 0);
}

// The host fills the options, sends them and only then starts. Another player can only ask for a
// vote, and only while no vote is running (initiator -1), and then waits on screen 603.
void launchNetworkGame(void)
{
    if (g_netServerHost)
    {
        Net_FillGameOptions(&g_netHeldOptions);
        Net_SendGameSetup(true, -1);
        Net_ApplyOptionsAndStart();
    }
    else if (g_voteInitiator == -1)
    {
        Net_RequestMapVote();
        Menu_Change(603);
    }
}

bool wallValid(int32_t w)
{
    return w >= 0 && w < wallCount;
}

// The parental lock's pictures: the pin-ups become a blank screen or a broken one.
void hidePictures(void)
{
    // Bounded by the array size as well as the count, so a count that is too large cannot run past
    // the array.
    for (int32_t i = 0; i < g_animatedWallCount && i < MAX_ANIMATED_WALLS; i++)
    {
        const int32_t w = g_animatedWalls[i].wall;
        if (!wallValid(w))
            continue;
        Wall &wall = wallArray[w];
        // The comparison is on ids from TileIdMap, not on raw tile numbers. A picture number
        // outside the table gives 0 instead of reading beyond it.
        const int32_t id = wall.picnum >= 0 && wall.picnum < MAX_TILES ? TileIdMap[wall.picnum] : 0;
        if (id == TILEID_FEMPIC1)
            wallTrackedSet(wall.picnum, BLANKSCREEN);
        else if (id == TILEID_FEMPIC2 || id == TILEID_FEMPIC3)
            wallTrackedSet(wall.picnum, SCREENBREAK6);
    }
}

// The pictures back from each wall's extra, which the level set-up keeps; only an extra that names a tile.
void restorePictures(void)
{
    for (int32_t i = 0; i < g_animatedWallCount && i < MAX_ANIMATED_WALLS; i++)
    {
        const int32_t w = g_animatedWalls[i].wall;
        if (!wallValid(w))
            continue;
        Wall &wall = wallArray[w];
        // A wall showing one of the three tiles from W_SCREENBREAK on keeps it, even when its
        // extra names another picture.
        if (wall.picnum == W_SCREENBREAK || wall.picnum == W_SCREENBREAK + 1 || wall.picnum == W_SCREENBREAK + 2)
            continue;
        if (wall.extra >= 0 && wall.extra < MAX_TILES)
            wallTrackedSet(wall.picnum, wall.extra);
    }
}

// The cheat-mask bit of the row that offers the slot; -1 for a slot no row offers.
int32_t cheatBit(int32_t slot)
{
    // Slot 18 has no row of its own and shares bit 1 with slot 0, which stands at index 1 of the
    // row table. For the others the index is the bit: slot 8 stands at index 4, so it gives bit 4.
    if (slot == 18)
        return 1;
    for (int32_t i = 0; i < 21; i++)
        if (cheatRowSlots[i] == slot)
            return i;
    return -1;
}

// The slot whose word the typed rest matches ('#' stands for one digit, the lengths equal); -1 when none.
int32_t matchCheatSlot(const char *rest)
{
    const size_t n = strlen(rest);
    for (int32_t s = 0; s < CHEAT_SLOTS; s++)
    {
        const char *word = g_cheatStrings[s];
        // The length is bounded because a word may fill its array without a terminator. An empty
        // word is skipped, and when two words would match, the lower slot wins.
        const size_t length = strnlen(word, CHEAT_LENGTH);
        if (length != n || length == 0)
            continue;
        size_t i = 0;
        for (; i < n; i++)
            if (word[i] != rest[i] && !(word[i] == '#' && rest[i] >= '0' && rest[i] <= '9'))
                break;
        if (i == n)
            return s;
    }
    return -1;
}

// Lower-cases the text, checks the two prefix characters and looks the rest up among the cheat
// words. Text that matches nothing only plays the move sound; in both cases the cheat list on
// screen 800 comes back.
void cheatCodeEntered(const char *text)
{
    // Room for two prefix characters, a word of CHEAT_LENGTH and the terminator. Longer input is
    // cut to fit.
    char typed[CHEAT_LENGTH + 3] = "";
    const size_t n = strnlen(text, sizeof(typed) - 1);
    for (size_t i = 0; i < n; i++)
        typed[i] = (char)tolower((unsigned char)text[i]);
    typed[n] = 0;
    int32_t slot = -1;
    // At least one character must follow the prefix, so the two prefix keys alone never reach the
    // word search.
    if (n > 2 && typed[0] == unshiftedCharacter(g_cheatKeys[0]) && typed[1] == unshiftedCharacter(g_cheatKeys[1]))
        slot = matchCheatSlot(typed + 2);
    if (slot < 0)
        playMoveSound();
    else
    {
        if (slot == 2 || slot == 10)
        {
            // Word and typed rest have equal lengths here, so the first '#' marks where the typed
            // digits begin. For a word such as "abc##" it is at 3, and the digits start at
            // typed[5], behind the two prefix characters.
            const char *hash = (const char *)memchr(g_cheatStrings[slot], '#', CHEAT_LENGTH);
            const char *digits = typed + 2 + (hash ? hash - g_cheatStrings[slot] : 0);
            if (slot == 2)
                Menu_WarpFromText(digits);
            else
                Menu_SkillFromText(digits);
        }
        else if (g_numPlayers == 1)
            Menu_RequestCheat(slot);
        Menu_PlaySound(BRAX_GET);
        const int32_t bit = cheatBit(slot);
        if (bit >= 0)
            cl_cheatmask |= 1u << bit;
    }
    // Bits 16 to 18 belong to slots 11, 16 and 19. Once all three have been entered the whole mask
    // is filled; the test follows the update above so that the last of the three counts at once.
    if ((cl_cheatmask & 0x70000u) == 0x70000u)
    {
        Menu_PlaySound(BRAX_GETWEAPON6);
        cl_cheatmask = UINT32_MAX;
    }
    Menu_Change(800);
}

// Text that is not empty becomes the new password while none is set or the lock is off. Otherwise
// it is compared with the stored one, and a match brings the pictures back and lifts the lock. A
// wrong password changes nothing; every outcome returns to screen 200.
void passwordEntered(const char *text)
{
    if (text[0] && (!Config_ParentalPasswordIsSet() || !g_settings.parentalLock))
        Config_SetParentalPassword(text);
    else if (Config_ParentalPasswordMatches(text))
    {
        restorePictures();
        g_settings.parentalLock = 0;
    }
    Menu_PlaySound(Menu_SelectSound());
    Menu_Change(200);
}
} // namespace

// ---- links ----

void Menu_ActivateLink(MenuItem *item)
{
    // The cast to MenuLinkTarget further down relies on this type test.
    if (!item || item->type != MENUITEM_LINK || !item->object)
        return;
    // The screen's own work comes first because the entry actions below may change the current
    // menu. It also has to precede the link's screen change: the axis entries, for instance, must
    // be bound before their screen shows.
    switch (g_currentMenu)
    {
    case 100:
        if (item != &userMapLink)
        {
            // The list holds the named episodes in order; the choice set keeps each one's volume number.
            const int32_t i = episodes.current;
            // The list row is not the volume number: with values 0, 2, 5 the second row selects
            // episode 2. The last entry of the set is not looked up.
            g_settings.menuEpisode = i >= 0 && i < episodeChoices.count - 1 ? episodeChoices.values[i] : i;
            g_settings.menuLevel = 0;
            // Without skills there is nothing to pick on a skill screen, so the game starts
            // straight away.
            if (g_skillCount <= 0)
                Menu_StartNewGame();
        }
        break;
    case 110:
        startFromSkill(skills.current);
        break;
    case 208:
        bindAxisScreen(selectedAxis());
        break;
    case 800:
    {
        const int32_t c = cheats.current;
        // List row c uses table entry c - 1, so row 1 requests slot 7. Rows 13 and 14 are slots 2
        // and 10, which need typed digits and get them through the forms 802 and 803.
        if (c >= 1 && c <= 21 && c != 13 && c != 14 && g_numPlayers == 1)
            Menu_RequestCheat(cheatRowSlots[c - 1]);
        break;
    }
    default:
        break;
    }

    if (item == &videoApply)
        applyVideoMode();
    else if (item == &advancedApply)
        restartSound();
    else if (item == &cleanUp)
    {
        // Counted before the change of screen, because the panel of 751 words its message by this
        // number.
        g_menuObsoleteSaves = (int16_t)G_NumObsoleteSaves();
        Menu_Change(751);
    }
    else if (item == &colorReset)
        resetColourCorrection();
    else if (item == &resetKeys)
        Config_SetDefaultKeys(g_defaultKeys, 0);
    else if (item == &resetClassic)
        Config_SetDefaultKeys(g_classicKeys, 0);
    else if (item == &launchGame)
        launchNetworkGame();

    // The screen change comes last, after the entry's action has run; a link without a target
    // performs the action only.
    const MenuLinkTarget *link = (const MenuLinkTarget *)item->object;
    if (link->target != MENU_NO_TARGET)
        Menu_AnimateChange(link->target, link->transition);
}

// ---- choices ----

int32_t Menu_ActivateChoice(MenuItem *item, MenuChoice *choice)
{
    MenuChoiceSet *set = choice->set;
    if (set->count <= 0)
        return 0;
    if (set->features & MENU_CHOICE_CYCLES)
    {
        // Steps to the following option and wraps: with three options 0, 1, 2 leads back to 0. A
        // negative index, meaning no option, also starts at 0.
        const int32_t next = choice->index + 1 < set->count && choice->index >= 0 ? choice->index + 1 : 0;
        Menu_ApplyChoice(item, choice, next);
        return 0;
    }
    // The list opens with its cursor on the option in force. The index is held within the set,
    // with a negative one taken as 0, and the list is scrolled until that row shows.
    set->current = choice->index > 0 ? choice->index : 0;
    if (set->current >= set->count)
        set->current = set->count - 1;
    Menu_ScrollChoiceList(set);
    return 0;
}

// Works in three stages: effects that are handed the new value, then storing it, then effects that
// read it from the settings. It returns -1 with the option unchanged when the index is invalid or
// the parental password must be typed first.
int32_t Menu_ApplyChoice(MenuItem *item, MenuChoice *choice, int32_t index)
{
    const MenuChoiceSet *set = choice->set;
    if (index < 0 || index >= set->count)
        return -1;
    // A set without a value table uses the option's index as its value.
    const int32_t v = set->values ? set->values[index] : index;

    if (item == &recordDemo)
    {
        if (inGame())
            G_CloseDemoWrite();
    }
    else if (item == &soundOn)
    {
        if (v == 0)
            stopAllVoices();
    }
    else if (item == &musicOn)
    {
        g_settings.mus_enabled = v;
        if (v == 0)
            S_SetMusicPaused(1);
        else
        {
            S_ResumeContextMusic();
            S_SetMusicPaused(0);
        }
    }
    else if (item == &talk)
        g_settings.snd_speech = (g_settings.snd_speech & ~1) | (v & 1);
    else if (item == &filterItem)
        controlMouseSmoothing = v != 0 ? 1 : 0;
    else if (item == &axisAnalogItem)
        Control_AssignAnalogAxis(selectedAxis(), v, 2);
    else if (item == &netEpisode)
    {
        // A value at or past the volume count names no episode and leaves the pending one alone.
        if (v < g_volumeCount)
            g_settings.menuEpisode = v;
    }
    else if (item == &netMonsters)
    {
        // The set lists the skills and then "None".
        const int32_t skills = monsterChoices.count - 1;
        // With five entries, four are skills: value 4 switches monsters off and keeps the pending
        // skill, while value 2 keeps monsters and stores skill 2.
        g_settings.menuMonstersOff = v == skills ? 1 : 0;
        if (v < skills)
            g_settings.menuSkill = v;
    }
    else if (item == &parentalItem)
    {
        // Switching the lock on hides the pictures at once and opens the password form. This
        // branch does not return early, so the new option is still stored below.
        if (v != 0)
        {
            hidePictures();
            Config_SetParentalPassword("");
            Menu_Change(10001);
        }
        else if (Config_ParentalPasswordIsSet())
        {
            // The password form decides; the lock stays on until the right password is typed.
            Menu_Change(10001);
            return -1;
        }
        else
            g_settings.parentalLock = 0;
    }
    else if (item == &videoFps)
    {
#if THORNVEL_GL
        // Period of one frame in counter ticks, where 0 stands for no limit. The integer division
        // drops the remainder: 1,000,000 ticks per second at 60 frames give 16666.
        timerFramePeriod = v != 0 ? (double)(timerCounterFrequency() / (uint64_t)v) : 0.0;
#else
        // The offset is added to the chosen rate before dividing, so the sum is what must be
        // tested for zero. With 60, an offset of 2 and 1,000,000 ticks per second the period is
        // about 16129.
        const int32_t n = v + g_settings.r_maxfpsoffset;
        timerFramePeriod = n != 0 ? (double)timerCounterFrequency() / n : 0.0;
#endif
    }

    switch (g_currentMenu)
    {
    case 210:
    {
        // The selected row gives the button and the double-click flag: row 3 is button 1 with the
        // flag set.
        const int32_t r = mouseButtons.current;
        if (r >= 0 && r < 12)
        {
            Control_AssignButton(v, mouseButtonRows[r][0], mouseButtonRows[r][1], 1);
            Control_RemoveMouseCommand(mouseButtonRows[r][0]);
        }
        break;
    }
    case 207:
    {
        // Two rows per button, so row 5 is button 2 with the flag 1.
        const int32_t r = joystickButtons.current;
        if (r >= 0)
            Control_AssignButton(v, r / 2, r & 1, 2);
        break;
    }
    case 213:
        if (item == &axisMinusItem)
            Control_BindAxisDirection(selectedAxis(), v, 0, 2);
        else if (item == &axisPlusItem)
            Control_BindAxisDirection(selectedAxis(), v, 1, 2);
        break;
    default:
        break;
    }

    // Stored only after every early return, so a refused change keeps both the old index and the
    // old value.
    choice->index = index;
    if (choice->value)
        *choice->value = v;

    // These calls are not passed the new value, so they have to follow the store above.
    if (item == &autoAimItem || item == &colourItem || item == &teamItem)
        Player_ApplyLocalOptions();
    else if (item == &upscaling)
    {
        // Only while the game's mode is set (not in the 2D map view).
        if (videoModeMarker == 200)
            videoEnter3DMode(videoFullscreen, videoWidth, videoHeight, videoBpp, g_settings.r_upscalefactor);
    }
#if THORNVEL_GL
    else if (item == &glItems[1])
    {
        // The cache is discarded and reopened first, then loaded textures are reset, and only then
        // is the same mode entered again and its palette restored.
        texcache_discardAndReopen();
        if (glRenderer.glpoly_resetTextures)
            glRenderer.glpoly_resetTextures();
        videoEnter3DMode(videoFullscreen, videoWidth, videoHeight, videoBpp, g_settings.r_upscalefactor);
        restorePaletteForDepth(videoBpp);
    }
#endif
    return 0;
}

// ---- sliders ----

void Menu_StepIntSlider(MenuItem *item, MenuIntSlider *slider, int32_t direction)
{
    const int32_t v = *slider->value;
    const int32_t min = slider->min;
    const int32_t range = slider->max - slider->min;
    const int32_t s = slider->steps - 1;
    // A slider without a range or with fewer than two steps keeps its value.
    if (range <= 0 || s <= 0)
        return;
    // Adding half the range rounds to the nearest step. With 0 to 255 in 16 steps, 100 gives (100
    // * 15 + 127) / 255 = 6, whose value is 102. The 64-bit product keeps wide ranges from
    // overflowing.
    int32_t i = (int32_t)divideByRange((int64_t)(v - min) * s + range / 2, range);
    const int32_t stepValue = min + (int32_t)((int64_t)range * i / s);
    int32_t value = v;
    // Direction 16 steps down and 64 steps up. A value between two steps first snaps to the
    // neighbouring step: from 100 in the example above, down gives 85 and up gives 102.
    if (direction == 16)
    {
        if (v <= stepValue)
            i--;
        value = i < 0 ? min : min + (int32_t)((int64_t)range * i / s);
    }
    else if (direction == 64)
    {
        if (v >= stepValue)
            i++;
        if (i > s)
            i = s;
        value = min + (int32_t)((int64_t)range * i / s);
    }
    // The handler runs while the slider still holds the old value, because the status bar entry
    // needs the difference between old and new. Only a result of 0 lets the new value be stored.
    if (Menu_IntSliderChanged(item, value) == 0)
        *slider->value = value;
}

// Same stepping as for integers, but the value is stored before the handler runs, since
// Menu_FloatSliderChanged is not passed it and reads the variables. From 1.3 on a slider of 0 to 2
// with 9 steps, down gives 1.25 and up 1.5.
void Menu_StepFloatSlider(MenuItem *item, MenuFloatSlider *slider, int32_t direction)
{
    const float v = *slider->value;
    const float min = slider->min;
    const float range = slider->max - slider->min;
    const int32_t s = slider->steps - 1;
    if (!(range > 0.0f) || s <= 0)
        return;
    int32_t i = (int32_t)std::nearbyint((v - min) * (float)s / range);
    const float stepValue = min + range * (float)i / (float)s;
    float value = v;
    if (direction == 16)
    {
        if (v <= stepValue)
            i--;
        value = i < 0 ? min : min + range * (float)i / (float)s;
    }
    else if (direction == 64)
    {
        if (v >= stepValue)
            i++;
        // Past the last step the exact maximum is taken, so rounding in the formula cannot miss
        // it.
        value = i > s ? slider->max : min + range * (float)i / (float)s;
    }
    *slider->value = value;
    // A value of zero has no reciprocal, so the previous one is kept.
    if (item == &visibility && value != 0.0f)
        g_menuVisibilityReciprocal = 1.0f / value;
    Menu_FloatSliderChanged(item);
}

// Applies a value that the caller has not stored yet, so *slider->value is still the old one here.
// Each path returns 0, which tells the caller to store it.
int32_t Menu_IntSliderChanged(MenuItem *item, int32_t newValue)
{
    const MenuIntSlider *slider =
        item && item->type == MENUITEM_INTSLIDER ? (const MenuIntSlider *)item->object : nullptr;
    if (!slider)
        return 0;
    // Passes on the change and not the position: moving from 3 to 5 steps the view size by 8.
    if (item == &statusBar)
        Screen_StepViewSize((newValue - *slider->value) * 4);
    else if (item == &hudScale)
    {
        // Written here, limited to 36 through 100, because the view window is recomputed before
        // the caller stores the value.
        g_settings.hud_scale = newValue < 36 ? 36 : newValue > 100 ? 100 : newValue;
        Screen_UpdateViewWindow();
    }
    else if (item == &soundVolume)
        MV_SetMasterVolume(newValue);
    else if (item == &musicVolume)
        S_ApplyMusicVolume(newValue);
    else if (item == &xScaleItem)
        controlMouseAxisScale[0] = newValue;
    else if (item == &yScaleItem)
        controlMouseAxisScale[1] = newValue;
    else if (item == &axisScaleItem)
        Control_SetAxisScale(selectedAxis(), newValue, 2);
    else if (item == &axisDeadItem)
    {
        // Both limits of the axis are written together. The one not being moved is read through
        // its own slider, which bindAxisScreen must have pointed at this same axis.
        const int32_t a = selectedAxis();
        joystick.deadZone[a] = (uint16_t)newValue;
        joystick.saturation[a] = (uint16_t) * ((const MenuIntSlider *)axisSaturationItem.object)->value;
    }
    else if (item == &axisSaturationItem)
    {
        const int32_t a = selectedAxis();
        joystick.deadZone[a] = (uint16_t) * ((const MenuIntSlider *)axisDeadItem.object)->value;
        joystick.saturation[a] = (uint16_t)newValue;
    }
    return 0;
}

int32_t Menu_FloatSliderChanged(MenuItem *item)
{
    if (item == &gammaItem)
    {
        const float x = (vid_gamma - 1.0f) * 10.0f;
        // Each tenth above 1.0 is one palette step, limited to 0 through 15: gamma 1.5 gives index
        // 5 and a stored brightness of 20. The contrast and brightness entries divide that by 4 to
        // get the index back.
        const int32_t index = x < 0.0f ? 0 : x > 15.0f ? 15 : (int32_t)x;
        g_settings.brightness = index * 4;
        paletteSetCurrent(index, viewPalette(), 0);
    }
    else if (item == &contrast || item == &brightness)
        paletteSetCurrent(g_settings.brightness / 4, viewPalette(), 0);
    return 0;
}

// Scrolls no further than needed to bring the current row fully into view; a row already visible
// leaves the list where it is.
void Menu_ScrollChoiceList(MenuChoiceSet *set)
{
    if (set->count <= 0 || set->current < 0)
        return;
    const MenuListLayout *layout = set->listLayout;
    const int32_t z = set->style->zoom;
    // Zoom is 16.16 fixed point, so the product is made in 64 bits before shifting back.
    const int32_t m = (int32_t)(((int64_t)z * set->itemLayout->margin) >> 16);
    const int32_t h = (int32_t)(((int64_t)z * set->style->lineHeight) >> 16);
    // A negative margin stands for the total height the rows are spread over: -160 with line
    // height 10 and 15 rows gives a pitch of 10. Otherwise the margin is simply the gap added to
    // each line.
    const int32_t p = m < 0 ? (-m - h) / set->count : m + h;
    const int32_t t = layout->y + p * set->current;
    const int32_t b = t + h;
    // With the list from 40 to 120, pitch 10 and line height 8, row 9 ends at 138, so the scroll
    // becomes 18.
    if (b - set->scroll > layout->bottom)
        set->scroll = b - layout->bottom;
    else if (t - set->scroll < layout->y)
        set->scroll = p * set->current;
}

// ---- prompts and forms ----

void Menu_PromptAnswer(int32_t yes)
{
    // The screen being shown tells which question was answered; on other screens the answer has no
    // effect.
    switch (g_currentMenu)
    {
    case 500:
    case 502:
        if (yes)
            Game_RequestQuit();
        else
            g_quitDeadline = 0;
        break;
    case 501:
        if (yes)
        {
            // The flags are replaced as a whole, not added to, so those of the running game do not
            // linger.
            if (PlayerState *ps = viewed())
                ps->modeFlags = PLAYERMODE_DEMO;
            if (g_settings.demoMode == 1)
                G_CloseDemoWrite();
            tileResetMapArt();
        }
        break;
    case 603:
        if (!yes)
            Net_AbortMapVote(false);
        break;
    case 751:
        if (yes)
            G_PurgeObsoleteSaves();
        break;
    case 1000:
    case 1100:
    case 2000:
    case 2100:
    case 15000:
        Menu_SavePromptAnswer(yes);
        break;
    default:
        break;
    }
}

void Menu_InputFormDone(int32_t id, const char *text)
{
    // The form handlers read the first character without testing the pointer, so null becomes an
    // empty text.
    if (!text)
        text = "";
    switch (id)
    {
    case 801:
        cheatCodeEntered(text);
        break;
    case 802:
        // Non-zero means the text was rejected, which is marked by the move sound. The cheat list
        // returns in either case.
        if (Menu_WarpFromText(text))
            playMoveSound();
        Menu_Change(800);
        break;
    case 803:
        if (Menu_SkillFromText(text))
            playMoveSound();
        Menu_Change(800);
        break;
    case 10001:
        passwordEntered(text);
        break;
    default:
        break;
    }
}

// Expects an episode digit and a two-digit level, both counted from 1: "213" means episode 1,
// level 12 in the zero-based arguments. Returns 1 for text that names no level, and 0 both for a
// request made and when no single-player game is running.
int32_t Menu_WarpFromText(const char *text)
{
    if (g_numPlayers != 1 || !inGame())
        return 0;
    if (!text || strnlen(text, 3) < 3)
        return 1;
    const int32_t e = text[0] - '1';
    const int32_t l = (text[1] - '0') * 10 + (text[2] - '1');
    // Texts such as "011" and "100" give an episode or level of -1 and stop here, before the level
    // table is indexed.
    if (e < 0 || e >= g_volumeCount || e >= MAXVOLUMES || l < 0 || l >= MAXLEVELS)
        return 1;
    const LevelRecord &level = g_levels[e * MAXLEVELS + l];
    if (!level.fileName || !level.fileName[0])
        return 1;
    g_consoleCheatRequest = 2;
    g_consoleCheatArgs[0] = e;
    g_consoleCheatArgs[1] = l;
    return 0;
}

// "3" requests skill 2, counted from zero, and characters after the first are ignored. Outside a
// single-player game it returns 0 without a request; an unset skill count is taken as 4.
int32_t Menu_SkillFromText(const char *text)
{
    if (g_numPlayers != 1 || !inGame())
        return 0;
    if (!text || !text[0])
        return 1;
    // Only a digit from '1' up to the skill count names a skill.
    const int32_t skills = g_skillCount > 0 ? g_skillCount : 4;
    const int32_t skill = text[0] - '1';
    if (skill < 0 || skill >= skills)
        return 1;
    g_consoleCheatRequest = 10;
    g_consoleCheatArgs[0] = skill;
    return 0;
}

// Only leaves a request for other code to carry out. Outside a game it is dropped, and a new
// request replaces one still waiting.
void Menu_RequestCheat(int32_t cheat)
{
    if (inGame())
        g_consoleCheatRequest = cheat;
}

// Starts without the skill screen, as the episode screen does when no skills are defined. The
// skill comes from the skill list's cursor, and respawning monsters stay off.
void Menu_StartNewGame(void)
{
    g_settings.menuSkill = skills.current + 1;
    g_sequence.skillVoice = S_PlayGlobalSound(Menu_SelectSound());
    clearPendingPlayOptions(0);
    beginAndEnter();
}
