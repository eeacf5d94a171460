// The in-game function keys: votes, view size, the overhead map, toggles, demo control, taunts and the F-keys
// that open menus, save and load.
#include "funckeys.h"

#include "control.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levels.h"
#include "mainloop.h"
#include "menuinput.h"
#include "settings.h"
#include "ticinput.h"

#include "conscript.h"
#include "demo.h"
#include "menus.h"
#include "network.h"
#include "savegame.h"
#include "screentext.h"
#include "sounddevice.h"
#include "sounds.h"
#include "view.h"

#include "baselayer.h"
#include "maprecords.h"
#include "mixer.h"

#include <cstdio>
#include <cstring>

// Turns held keys and game functions into actions outside the tic input: votes, view size, view
// and map toggles, demo recording and seeking, taunts, menus, quick save and quick load.
// Game_HandleFunctionKeys runs one pass in a fixed order, and a step that acts clears its key or
// function so later steps and the next pass do not act on it again. A held Shift, Alt or Windows
// key sends the F-keys to the taunts, otherwise they open menus. Work belonging to other modules
// goes through these hooks, each tested for null before its call.
FunctionKeyHooks g_functionKeyHooks = {};

namespace
{

// Scan codes, used as indexes into keyStatus and keyBindings. The taunts compute F1 to F10 as
// SC_F1 + 0 to 9 (0x3B + 9 = 0x44, SC_F10), so that run must stay consecutive.
enum : uint8_t
{
    SC_ESCAPE = 0x01,
    SC_TAB = 0x0F,
    SC_LSHIFT = 0x2A,
    SC_RSHIFT = 0x36,
    SC_LALT = 0x38,
    SC_RALT = 0xB8,
    SC_SPACE = 0x39,
    SC_F1 = 0x3B,
    SC_F2 = 0x3C,
    SC_F3 = 0x3D,
    SC_F4 = 0x3E,
    SC_F5 = 0x3F,
    SC_F7 = 0x41,
    SC_F8 = 0x42,
    SC_F10 = 0x44,
    SC_F11 = 0x57,
    SC_SCROLL_LOCK = 0x46,
    SC_KPAD4 = 0x4B,
    SC_KPAD6 = 0x4D,
    SC_LWIN = 0xDB,
    SC_RWIN = 0xDC,
};

constexpr int32_t GT_THUD_SOUND = 341;
constexpr int32_t LEVEL_MUSIC_SLOTS = MAXVOLUMES * MAXLEVELS;
// Longer stalls than this zoom the map no further; the step's product then stays far inside 32 bits.
constexpr int32_t MAP_ZOOM_MAX_TICKS = 120;
// A chat packet carries at most this much of a taunt text.
constexpr int32_t CHAT_TEXT_MAX = 39;

// The clock at the last pass (per process).
struct FunctionKeyState
{
    // Starting at 0 makes the first pass see the whole clock as elapsed time; the limit of
    // MAP_ZOOM_MAX_TICKS absorbs that.
    int32_t lastPassClock = 0;
} fk;

inline bool key(uint8_t code)
{
    return keyStatus[code] != 0;
}

// An F-key counts only while no console command is bound to it.
inline bool fkey(uint8_t code)
{
    return keyStatus[code] && !keyBindings[code].command;
}

// Reads the mask left by the last device read, so the answer is only as fresh as that read.
inline bool function(int32_t f)
{
    return Control_FunctionDown(f) != 0;
}

// Takes the function when it is down.
bool takeFunction(int32_t f)
{
    if (!function(f))
        return false;
    Control_ClearFunction(f);
    return true;
}

// Takes the F-key when it counts.
bool takeFkey(uint8_t code)
{
    if (!fkey(code))
        return false;
    keyStatus[code] = 0;
    return true;
}

inline bool shiftHeld(void)
{
    return key(SC_LSHIFT) || key(SC_RSHIFT);
}
inline bool altHeld(void)
{
    return key(SC_LALT) || key(SC_RALT);
}
inline bool windowsHeld(void)
{
    return key(SC_LWIN) || key(SC_RWIN);
}

inline bool ht(void)
{
    return (GameFlags & GAMEBIT_HT) != 0;
}
inline bool gtNotHt(void)
{
    return (GameFlags & GAMEBIT_GT) && !ht();
}
inline bool demoPlayback(void)
{
    return g_settings.demoMode == 2;
}

PlayerState *player(int32_t p)
{
    return (p >= 0 && p < MAX_PLAYERS) ? g_playerState[p] : nullptr;
}

// A player without a valid sprite counts as not dead, so callers may pass null.
bool playerDead(const PlayerState *ps)
{
    if (!ps || ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES || !spriteArray)
        return false;
    return spriteArray[ps->spriteIndex].extra <= 0;
}

bool onVehicle(const PlayerState *ps)
{
    return ps && (ps->onMotorcycle || ps->onBoat);
}

void quote(int32_t number, PlayerState *ps)
{
    if (ps)
        Text_ShowQuote(number, ps);
}

void openMenu(int32_t menu)
{
    Menu_ShowForPlayer(g_myPlayer);
    Menu_Change(menu);
}

// An F-key menu in single player without demo playback stops the game clock where the last tic left it.
void stopClockForMenu(bool viewLocal)
{
    // Network games and demo playback keep their clock running. Setting totalclock back to the
    // last tic's time means the time since that tic is not owed when play resumes. The view
    // returns to the local player in every mode when viewLocal is set.
    if (!Game_IsNetworkGame() && !demoPlayback())
    {
        g_ticsEnabled = 0;
        totalclock = g_lastTicClock;
    }
    if (viewLocal)
        g_viewPlayer = g_myPlayer;
}

void send(const uint8_t *data, int32_t size)
{
    if (g_functionKeyHooks.sendPacket)
        g_functionKeyHooks.sendPacket(data, size, 3);
}

// With Shift held the HUD scale moves and is kept within 36 to 100 (98 + 4 gives 100). Otherwise
// the hook steps the view size, and the thud plays only when it reports a nonzero result.
void stepView(int32_t hudStep, int32_t sizeStep)
{
    if (shiftHeld())
    {
        const int32_t scale = g_settings.hud_scale + hudStep;
        g_settings.hud_scale = scale < 36 ? 36 : scale > 100 ? 100 : scale;
        Screen_UpdateViewWindow();
        return;
    }
    if (g_functionKeyHooks.stepViewSize && g_functionKeyHooks.stepViewSize(sizeStep) &&
        g_functionKeyHooks.playGlobalSound)
        g_functionKeyHooks.playGlobalSound((GameFlags & GAMEBIT_GT) ? GT_THUD_SOUND : THUD);
}

// Sets the goal tic for playback. The step is 15 units of 30 tics, doubled by Alt, then multiplied
// by 4 for right Shift or 2 for left Shift; right Shift wins when both are down. Unmodified that
// is 450 tics; Alt with right Shift gives 15 * 2 * 4 = 120 units, or 3600 tics. A paused demo
// moves by a single tic whatever the modifiers.
void seekDemo(bool forward)
{
    int32_t step = 15;
    if (altHeld())
        step *= 2;
    if (key(SC_RSHIFT))
        step *= 4;
    else if (key(SC_LSHIFT))
        step *= 2;
    DemoPlayback &d = g_demoPlayback;
    if (forward)
    {
        const int64_t goal = d.paused ? (int64_t)d.currentTic + 1 : (int64_t)d.currentTic + 30 * step;
        d.rewind = 0;
        // A goal past the last tic is dropped rather than cut to the end: the goal is cleared and
        // the sound is not muted.
        if (goal > d.totalTics)
        {
            d.goalTic = 0;
            return;
        }
        d.goalTic = (int32_t)goal;
    }
    else
    {
        const int64_t goal = d.paused ? (int64_t)d.currentTic - 1 : (int64_t)d.currentTic - 30 * step;
        // Going back stops at tic 1, since 0 is the value that stands for a cleared goal above.
        d.goalTic = goal < 1 ? 1 : (int32_t)goal;
        d.rewind = 1;
    }
    if (g_functionKeyHooks.demoMuteForSeek)
        g_functionKeyHooks.demoMuteForSeek();
}

// Each key is cleared as it is handled, so one press gives one action. Modifiers are left alone
// because seekDemo reads them for its step.
void demoControls(void)
{
    DemoPlayback &d = g_demoPlayback;
    if (key(SC_SPACE))
    {
        keyStatus[SC_SPACE] = 0;
        // Pausing also cancels a rewind under way and silences the voices; resuming does not touch
        // them here.
        d.paused ^= 1;
        d.rewind = 0;
        if (d.paused && MV_StopAllVoices() != 0)
            g_soundErrorCode = 2;
    }
    if (key(SC_TAB))
    {
        keyStatus[SC_TAB] = 0;
        d.showStatistics ^= 1;
    }
    if (key(SC_KPAD6))
    {
        keyStatus[SC_KPAD6] = 0;
        seekDemo(true);
    }
    if (key(SC_KPAD4))
    {
        keyStatus[SC_KPAD4] = 0;
        seekDemo(false);
    }
}

// Tries each level slot once and stops at the first whose music starts (hook result 0). The last
// try, i equal to LEVEL_MUSIC_SLOTS, is the current slot itself. The announcement is made even
// when nothing started.
void nextMusic(void)
{
    const int32_t start = g_musicSlot;
    for (int32_t i = 1; i <= LEVEL_MUSIC_SLOTS; i++)
    {
        // From the slot after the current one through all level slots, wrapping.
        int32_t slot = (start + i) % LEVEL_MUSIC_SLOTS;
        if (slot < 0)
            slot += LEVEL_MUSIC_SLOTS;
        if (g_functionKeyHooks.startLevelMusic && g_functionKeyHooks.startLevelMusic(slot) == 0)
            break;
    }
    if (g_functionKeyHooks.announceMusic)
        g_functionKeyHooks.announceMusic();
}

// Step 11; true when the pass ends here.
bool taunts(PlayerState *local)
{
    int32_t n = 0;
    // The lowest F-key held wins; n is its number from 1 to 10, and keys bound to a console
    // command are passed over.
    for (int32_t i = 0; i < 10 && !n; i++)
        if (fkey((uint8_t)(SC_F1 + i)))
            n = i + 1;
    if (!n)
        return false;
    keyStatus[SC_F1 + n - 1] = 0;
    if (shiftHeld())
    {
        // Quote 26 is the music line that a plain F5 shows. Only while it is still on screen does
        // Shift-F5 change the music; otherwise it sends the fifth taunt text.
        if (n == 5 && local && local->quoteId == 26 && local->quoteTimer > 0)
        {
            nextMusic();
            return true;
        }
        const char *text = g_settings.tauntMacros[n - 1];
        if (g_functionKeyHooks.pushUserQuote)
            g_functionKeyHooks.pushUserQuote(text);
        if (Game_IsNetworkGame())
        {
            // Receivers take the sender from the connection, not from the last byte.
            uint8_t packet[2 + CHAT_TEXT_MAX + 1];
            // The text travels without a terminator, followed by the player number. "hi" gives 15,
            // 255, 'h', 'i', player: 5 bytes. The longest text of 39 gives 42, exactly the
            // buffer's size.
            const size_t length = strnlen(text, CHAT_TEXT_MAX);
            packet[0] = 15;
            packet[1] = 255;
            memcpy(packet + 2, text, length);
            packet[2 + length] = (uint8_t)g_myPlayer;
            send(packet, (int32_t)(length + 3));
        }
        if (g_functionKeyHooks.requestStatusBarRedraw)
            g_functionKeyHooks.requestStatusBarRedraw();
        return true;
    }
    // Reached with Alt or Windows but no Shift. If the taunt does not play, the F-key is already
    // used up, yet the pass goes on to the later steps.
    if (g_functionKeyHooks.playTaunt && g_functionKeyHooks.playTaunt(n, 1) == 1)
    {
        if (Game_IsNetworkGame())
        {
            const uint8_t packet[3] = {13, (uint8_t)n, (uint8_t)g_myPlayer};
            send(packet, 3);
        }
        return true;
    }
    return false;
}

// Saving and loading are refused in HT at skill 4 and in GT (not HT) at skill 5.
bool quickSaveAllowed(const PlayerState *local)
{
    if (!local || !(local->modeFlags & PLAYERMODE_GAME))
        return false;
    if (ht() && g_settings.skill == 4)
        return false;
    return !(gtNotHt() && g_settings.skill == 5);
}

inline bool usable(const SaveEntry &e)
{
    return e.fileName[0] != 0;
}

// F2; true when the pass ends here.
bool openSaveMenu(PlayerState *local)
{
    if (playerDead(local))
    {
        quote(118, local);
        return true;
    }
    openMenu(MENU_SAVE);
    stopClockForMenu(true);
    return false;
}

void openLoadMenu(void)
{
    openMenu(MENU_LOAD);
    stopClockForMenu(false);
}

// Refreshes an automatically filled name with the current level's name, keeping the marker in the last byte.
void refreshAutomaticName(SaveEntry *e)
{
    if ((uint8_t)e->name[SAVE_NAME_SIZE - 1] != 127)
        return;
    const int32_t slot = g_settings.episode * MAXLEVELS + g_settings.level;
    const char *name = (slot >= 0 && slot < LEVEL_SLOTS && g_levels[slot].name) ? g_levels[slot].name : "";
    memset(e->name, 0, SAVE_NAME_SIZE);
    // The text ends at byte 30 at the latest: byte 31 holds the marker.
    snprintf(e->name, SAVE_NAME_SIZE - 1, "%s", name);
    e->name[SAVE_NAME_SIZE - 1] = (char)127;
}

// Step 12; true when the pass ends here.
bool plainKeys(PlayerState *local)
{
    if (Game_IsNetworkGame() && takeFunction(GAMEFUNC_SEND_MESSAGE))
    {
        inputResetCharQueue();
        if (local)
            local->modeFlags |= PLAYERMODE_TYPE;
        if (g_functionKeyHooks.clearTypingBuffer)
            g_functionKeyHooks.clearTypingBuffer();
    }
    if (takeFkey(SC_F1))
    {
        if (g_functionKeyHooks.setSoundsPaused)
            g_functionKeyHooks.setSoundsPaused(1);
        openMenu(MENU_HELP);
        stopClockForMenu(true);
    }
    const bool savesAllowed = !gtNotHt() || g_settings.skill != 5;
    if (!demoPlayback() && savesAllowed && takeFkey(SC_F2) && openSaveMenu(local))
        return true;
    if (savesAllowed && takeFkey(SC_F3))
        openLoadMenu();
    if (takeFkey(SC_F4))
    {
        openMenu(MENU_SOUND);
        stopClockForMenu(false);
    }
    if (g_settings.mus_enabled && takeFkey(SC_F5))
    {
        const char *music = (g_musicSlot >= 0 && g_musicSlot < LEVEL_SLOTS && g_levels[g_musicSlot].musicFileName)
                                ? g_levels[g_musicSlot].musicFileName
                                : "";
        // The buffer must exist before the text is written into quote 26.
        Con_EnsureQuoteBuffer(26);
        // A music file name may be far longer than the quote's buffer: the text is cut there.
        snprintf(g_quotes[26], MAXQUOTELEN, "%s.  Use SHIFT-F5 to change.", music);
        quote(26, local);
    }
    // A menu can ask for the same action through g_quickSaveRequest: 1 saves, 2 loads. While
    // saving is refused, the request stays pending.
    if ((function(GAMEFUNC_QUICK_SAVE) || g_quickSaveRequest == 1) && quickSaveAllowed(local))
    {
        Control_ClearFunction(GAMEFUNC_QUICK_SAVE);
        g_quickSaveRequest = 0;
        // With no earlier user save there is no entry to overwrite, so the save menu opens to
        // choose one.
        if (!usable(g_lastUserSave))
        {
            if (openSaveMenu(local))
                return true;
        }
        else
        {
            inputResetCharQueue();
            if (playerDead(local))
            {
                quote(118, local);
                return true;
            }
            g_drawingSavePicture = 1;
            if (g_functionKeyHooks.drawSavePicture)
                g_functionKeyHooks.drawSavePicture();
            g_drawingSavePicture = 0;
            refreshAutomaticName(&g_lastUserSave);
            // Quick load takes its entry from here, so it returns to this save.
            g_quickLoadEntry = g_lastUserSave;
            if (g_functionKeyHooks.saveGame)
                g_functionKeyHooks.saveGame(&g_quickLoadEntry);
        }
    }
#if THORNVEL_GL
    // thornvel-gl has no Third_Person_View function: F7 toggles the view.
    const bool thirdPerson = (!ht() || !onVehicle(local)) && takeFkey(SC_F7);
#else
    const bool thirdPerson = (!ht() || !onVehicle(local)) && takeFunction(GAMEFUNC_THIRD_PERSON_VIEW);
#endif
    if (thirdPerson && local)
    {
        local->thirdPerson ^= 1;
        // The camera distance and its clock restart together, so the new view does not begin from
        // the old one's distance.
        g_cameraDistance = 0;
        g_cameraClock = totalclock.ticks;
        quote(local->thirdPerson ? 110 : 109, local);
    }
    if (takeFkey(SC_F8))
    {
        const int32_t on = g_settings.gameMessages ? 0 : 1;
        // Messages are on while the quote is requested, so switching them off can still be
        // announced; the new value is stored afterwards.
        g_settings.gameMessages = 1;
        quote(on ? 23 : 24, local);
        g_settings.gameMessages = on;
    }
    if ((function(GAMEFUNC_QUICK_LOAD) || g_quickSaveRequest == 2) && quickSaveAllowed(local))
    {
        Control_ClearFunction(GAMEFUNC_QUICK_LOAD);
        g_quickSaveRequest = 0;
        if (!usable(g_quickLoadEntry))
            openLoadMenu();
        else
        {
            inputResetCharQueue();
            // Keys held before the load must not act in the loaded game.
            memset(keyStatus, 0, sizeof(keyStatus));
            if (g_functionKeyHooks.setSoundsPaused)
                g_functionKeyHooks.setSoundsPaused(1);
            // A failed load empties the entry, so the next quick load opens the load menu instead
            // of trying it again.
            if (!g_functionKeyHooks.loadGame || g_functionKeyHooks.loadGame(&g_quickLoadEntry) != 0)
                g_quickLoadEntry = SaveEntry{};
        }
    }
    if (takeFkey(SC_F10))
    {
        openMenu(MENU_QUIT);
        stopClockForMenu(false);
    }
    if (takeFkey(SC_F11))
    {
        openMenu(MENU_COLOR_CORRECTION);
        stopClockForMenu(false);
    }
    return false;
}

// The step grows with the zoom and the time passed, but never counts the zoom below 256, so a
// small map still moves. At zoom 512, 4 ticks give 4 * 512 / 64 = 32; at 100 they give 4 * 256 /
// 64 = 16. The functions are read without being taken, so zooming continues while held, and both
// together cancel out.
void zoomMap(PlayerState *local, int32_t ticks)
{
    if (!local || !g_settings.mapMode)
        return;
    const int32_t zoom = local->mapZoom;
    const int32_t step = ticks * (zoom > 256 ? zoom : 256) / 64;
    int32_t z = zoom;
    if (function(GAMEFUNC_ENLARGE_SCREEN))
        z += step;
    if (function(GAMEFUNC_SHRINK_SCREEN))
        z -= step;
    local->mapZoom = (uint16_t)(z < MAP_ZOOM_MIN ? MAP_ZOOM_MIN : z > MAP_ZOOM_MAX ? MAP_ZOOM_MAX : z);
}

} // namespace

// Votes and view size come before the check for menus and typing, so they work with a menu open;
// everything after it does not.
void Game_HandleFunctionKeys(void)
{
    int32_t ticks = totalclock.ticks - fk.lastPassClock;
    fk.lastPassClock = totalclock.ticks;
    // The clock can run backwards, as when a menu sets it to the last tic's time; that counts as
    // no time. The pass clock is stored before any early return, so time spent in menus does not
    // build up.
    ticks = ticks < 0 ? 0 : ticks > MAP_ZOOM_MAX_TICKS ? MAP_ZOOM_MAX_TICKS : ticks;
    PlayerState *local = player(g_myPlayer);
    PlayerState *viewed = player(g_viewPlayer);

    if (demoPlayback())
    {
        // Keeps the button bits current while no tic reads them.
        ControlInfo scratch;
        Control_ReadInput(&scratch);
    }

    // Votes.
    if (g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && !g_player[g_myPlayer].vote && g_voteInitiator >= 0 &&
        g_voteInitiator != g_myPlayer)
    {
        // Both keys are read before either is cleared, and clearing them keeps the same press from
        // opening the help or save menu further down.
        const bool f1 = fkey(SC_F1), f2 = fkey(SC_F2);
        if (f1 || f2 || g_settings.cl_autovote)
        {
            if (g_functionKeyHooks.pushUserQuote)
                g_functionKeyHooks.pushUserQuote("Vote Cast");
            const int32_t yes = (f1 || g_settings.cl_autovote) ? g_settings.cl_autovote - 1 : 0;
            if (g_functionKeyHooks.castMapVote)
                g_functionKeyHooks.castMapVote(yes);
            if (f1)
                keyStatus[SC_F1] = 0;
            if (f2)
                keyStatus[SC_F2] = 0;
        }
    }

    // View size and HUD scale.
    if (!altHeld() && !g_settings.mapMode && !(local && (local->modeFlags & PLAYERMODE_TYPE)))
    {
        if (takeFunction(GAMEFUNC_ENLARGE_SCREEN))
            stepView(4, -4);
        if (takeFunction(GAMEFUNC_SHRINK_SCREEN))
            stepView(-4, 4);
    }

    if (local && (local->cheatPhase == 1 || (local->modeFlags & (PLAYERMODE_MENU | PLAYERMODE_TYPE))))
        return;

    if (((Game_LiveTypeFlags() & 0x80) || demoPlayback()) && takeFunction(GAMEFUNC_SEE_COOP_VIEW))
    {
        // A negative link ends the player list, and the view then wraps to player 0. The viewed
        // player is looked up again because the steps below use it.
        const int32_t next = (g_viewPlayer >= 0 && g_viewPlayer < MAX_PLAYERS) ? g_playerListNext[g_viewPlayer] : -1;
        g_viewPlayer = next < 0 ? 0 : next;
        viewed = player(g_viewPlayer);
        if (g_functionKeyHooks.requestPaletteRefresh)
            g_functionKeyHooks.requestPaletteRefresh(-1);
    }
    if (Game_IsNetworkGame() && takeFunction(GAMEFUNC_SHOW_OPPONENTS_WEAPON))
    {
        g_settings.showWeapons ^= 1;
        g_settings.showOpponentWeapons = g_settings.showWeapons;
        quote(g_settings.showWeapons ? 81 : 82, viewed);
    }
    if (takeFunction(GAMEFUNC_TOGGLE_CROSSHAIR))
    {
        g_settings.crosshair = !g_settings.crosshair;
        quote(g_settings.crosshair ? 20 : 21, viewed);
    }
    if (g_settings.mapMode && takeFunction(GAMEFUNC_MAP_FOLLOW_MODE))
    {
        g_settings.mapFollow ^= 1;
        if (g_settings.mapFollow && viewed)
        {
            g_settings.followX = viewed->previousPosition[0];
            g_settings.followY = viewed->previousPosition[1];
            // Rounds a 16.16 angle to the nearest whole unit: 1.5, or 0x18000, plus 0x8000 is
            // 0x20000, which gives 2. The 64-bit sum cannot overflow.
            g_settings.followAngle = (int32_t)(((int64_t)viewed->previousAngle + 0x8000) >> 16);
        }
        quote(g_settings.mapFollow ? 84 : 83, local);
    }

    // Demo recording. The key is taken so that a held key does not start and stop on alternate passes.
    if (key(SC_SCROLL_LOCK))
    {
        // Starting needs Shift, stopping does not; during playback the key does nothing here.
        if (g_settings.demoMode == 0 && shiftHeld())
        {
            keyStatus[SC_SCROLL_LOCK] = 0;
            G_BeginDemoWrite();
        }
        else if (g_settings.demoMode == 1)
        {
            keyStatus[SC_SCROLL_LOCK] = 0;
            G_CloseDemoWrite();
        }
    }
    if (demoPlayback())
        demoControls();

    if (shiftHeld() || altHeld() || windowsHeld())
    {
        if (taunts(local))
            return;
    }
    else
    {
        if (plainKeys(local))
            return;
        zoomMap(local, ticks);
    }

    // Escape closes the map only when no camera sprite is in use. The mode is remembered so that
    // the map function can bring it back.
    if (key(SC_ESCAPE) && g_settings.mapMode && local && local->cameraSprite < 0)
    {
        MenuInput_ClearEscapeKey();
        g_settings.lastMapMode = g_settings.mapMode;
        g_settings.mapMode = 0;
        g_settings.mapFollow = 0;
        Screen_UpdateViewWindow();
    }
    if ((!ht() || !onVehicle(local)) && takeFunction(GAMEFUNC_AUTORUN))
    {
        g_settings.cl_autorun = !g_settings.cl_autorun;
        quote(g_settings.cl_autorun ? 86 : 85, local);
    }
    if (takeFunction(GAMEFUNC_MAP))
    {
        // After Escape from mode 2, lastMapMode is 2 and mapMode 0, so the next press restores 2
        // and forgets the memory. Otherwise presses cycle 0, 1, 2, 0, with both values kept equal
        // so that this branch is not taken.
        if (g_settings.lastMapMode && g_settings.lastMapMode != g_settings.mapMode)
        {
            g_settings.mapMode = g_settings.lastMapMode;
            g_settings.lastMapMode = 0;
        }
        else
        {
            g_settings.mapMode = (uint8_t)((g_settings.mapMode + 1) % 3);
            g_settings.lastMapMode = g_settings.mapMode;
        }
        if (g_functionKeyHooks.requestPaletteRefresh)
            g_functionKeyHooks.requestPaletteRefresh(1);
        Screen_UpdateViewWindow();
    }
}
