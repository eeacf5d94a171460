// The main loop: the outer loop that begins games, the frame loop with its tic batches and frame fraction, the
// level end, and the engine clock's tick handler with the special keys.
#include "mainloop.h"

#include "cheats.h"
#include "config.h"
#include "control.h"
#include "funckeys.h"
#include "game.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levelentry.h"

#include "demo.h"
#include "hud.h"
#include "menus.h"
#include "netcontrol.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "savegame.h"
#include "screentext.h"
#include "sounddevice.h"
#include "view.h"

#include "mixer.h"

#include "changecount.h"
#include "mapfile.h"
#include "osd.h"
#include "rotatesprite.h"
#include "screenshot.h"
#include "tiles.h"

#include <cstring>

TickClock g_lastTicClock = {};
TickClock g_lockClock = {};
TickClock g_skyClock = {};
uint8_t g_ticsEnabled = 0;
uint8_t g_frameDrawnSinceTics = 1;
uint8_t g_savePending = 0;
uint8_t g_drawingSavePicture = 0;
int32_t g_saveRequestEntry = 0;
int32_t g_lastSaveEntry = -1;
double g_gameUpdateTime = 0;
float g_gameUpdateAvgTime = -1.0f;
double g_gameUpdateAndDrawTime = 0;

namespace
{

// Key scan codes the loops test.
enum : int32_t
{
    KEY_ESCAPE = 0x01,
    KEY_ENTER = 0x1C,
    KEY_LCTRL = 0x1D,
    KEY_LALT = 0x38,
    KEY_F12 = 0x58,
    KEY_PAUSE = 0x59,
    KEY_RALT = 0xB8,
    KEY_END = 0xCF,
    KEY_DELETE = 0xD3,
};

// Set once the logo sequence has been shown; it is not repeated (per process).
int32_t introShown = 0;

PlayerState *localPlayer(void)
{
    return g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
}

uint8_t localMode(void)
{
    const PlayerState *ps = localPlayer();
    return ps ? ps->modeFlags : 0;
}

int32_t connectedPlayers(void)
{
    int32_t n = 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS && n < MAX_PLAYERS; p = g_playerListNext[p])
        n++;
    return n;
}

bool networked(void)
{
    return g_netClientConnected || g_netServerHost != nullptr;
}

// A single-player game stands still while a menu or a help screen is up (a demo still plays).
bool singlePlayerHeld(void)
{
    return (g_settings.helpScreen || (localMode() & PLAYERMODE_MENU)) && g_settings.demoMode != 2 && !g_netServerHost &&
           g_settings.playerCount <= 1;
}

// Every connected player's input for the next tic has arrived.
bool allInputsArrived(void)
{
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        if (g_player[p].inputFifoEnd == g_inputReadPos)
            return false;
    return true;
}

int32_t enterNewGame(void)
{
    Game_BeginNewGame(g_settings.menuEpisode, g_settings.menuLevel, g_settings.skill);
    if (Game_EnterLevel(PLAYERMODE_GAME))
    {
        Game_EndToMenu();
        return 1;
    }
    return 0;
}

// Copies the local options into the local player, with the team colour in a team game. In a network game the
// options came with the server's start, as every machine holds them: a local copy here would change one
// machine's game alone (a client may already be in the level when this runs).
void applyLocalOptions(void)
{
    g_settings.showWeapons = g_settings.showOpponentWeapons;
    PlayerState *ps = localPlayer();
    PlayerSlot &slot = g_player[g_myPlayer];
    if (!ps || g_numPlayers > 1)
        return;
    ps->aimMode = (uint8_t)g_settings.in_aimmode;
    ps->autoAim = (uint8_t)g_settings.cl_autoaim;
    ps->weaponSwitchMode = (uint8_t)g_settings.cl_weaponswitch;
    slot.team = g_settings.team;
    if (Game_LiveTypeFlags() & 0x10000)
    {
        slot.colour = Game_TeamColour(slot.team);
        ps->colorPalette = (uint8_t)slot.colour;
    }
    else if (g_settings.color)
    {
        slot.colour = g_settings.color;
        ps->colorPalette = (uint8_t)g_settings.color;
    }
    else
        ps->colorPalette = (uint8_t)slot.colour;
}

// The level end of the frame loop; 1 when the outer loop starts again.
int32_t levelEnd(void)
{
    PlayerState *ps = localPlayer();
    Screen_SetPlayerPalette(ps, 0, 0);
    Player_UpdateViewPalette(ps);
    if (ps && (ps->modeFlags & PLAYERMODE_EOL))
    {
        G_CloseDemoWrite();
        g_ticsEnabled = 0;
        if (ps->levelTime > 0 && (ps->levelTime < g_settings.bestTime || g_settings.bestTime < 0) &&
            g_settings.bonusScreen == 1)
            Config_WriteMapTime(mapMd4, ps->levelTime);
        if (g_settings.bonusScreen == 1)
        {
            const int32_t size = g_settings.r_size;
            g_settings.r_size = 0;
            Screen_UpdateViewWindow();
            g_settings.r_size = size;
            if (Game_IsHt() && (g_peakPlayerCount <= 1 || connectedPlayers() == 1))
                Screen_ShowHtBonusScreen(0);
            else
                Screen_ShowBonusScreen(0);
        }
        tileResetMapArt();
        if (g_settings.endOfGame)
        {
            g_settings.endOfGame = 0;
            if (Game_IsNetworkGame())
                g_settings.level = g_settings.menuLevel = 0;
            else
            {
                ps->modeFlags = 0;
                Menu_ShowForPlayer(g_myPlayer);
                Menu_Change(0);
                return 1;
            }
        }
    }
    g_settings.bonusScreen = 1;
    g_ticsEnabled = 0;
    if (ps && connectedPlayers() > 1)
        ps->modeFlags = PLAYERMODE_GAME;
    if (Game_EnterLevel(localMode()))
    {
        Game_EndToMenu();
        return 1;
    }
    Net_WaitForPlayers();
    return 0;
}

} // namespace

void Game_ClockAddTic(TickClock *clock)
{
    const uint64_t v = (uint64_t)clock->fixed;
    const uint32_t whole = (uint32_t)(v >> 32) + 4;
    const uint32_t fraction = (uint32_t)v & 0xFFFF0000u;
    clock->fixed = (int64_t)(((uint64_t)whole << 32) | fraction);
    clock->ticks = (int32_t)whole;
}

int32_t Game_FractionOfDelta(int64_t delta, int32_t refreshRate)
{
    // The rate may come from the configuration (MaxRefreshFreq): a divisor of 0 or less means none was known.
    const int64_t f = refreshRate > 0 ? refreshRate : 60;
    const int64_t frames = delta * f / (120 * 65536);
    const int64_t fraction = frames * 65536 * 30 / f;
    return (int32_t)(fraction < 0 ? 0 : fraction > 65536 ? 65536 : fraction);
}

int32_t Game_InterpolationFraction(void)
{
    if (g_settings.pause)
        return 65536;
    if (singlePlayerHeld())
        return 65536;
    return Game_FractionOfDelta((totalclock.fixed - g_lastTicClock.fixed) >> 16, videoRefreshRate);
}

int32_t Game_TicsAllowed(void)
{
    return networked() || !(localMode() & (PLAYERMODE_MENU | PLAYERMODE_DEMO));
}

int32_t Game_TicBatchDue(void)
{
    return Game_TicsAllowed() && totalclock.ticks >= g_lastTicClock.ticks + 4 && g_frameDrawnSinceTics;
}

void Game_RunTicBatch(void)
{
    const long double t0 = timerMillisecondsPrecise();
    g_frameDrawnSinceTics = 0;
    while (g_ticsEnabled)
    {
        Net_GatherTicInput();
        Game_ClockAddTic(&g_lastTicClock);
        const int32_t s = totalclock.ticks;
        if (!singlePlayerHeld() && (localMode() & PLAYERMODE_GAME))
        {
            const int32_t players = connectedPlayers();
            if (players > 1)
                while (g_player[g_myPlayer].inputFifoEnd > g_predictionPos)
                    Net_PredictOneTic();
            Net_PollNetwork();
            if (players <= 1)
                g_inputJitter = 0;
            while (g_player[g_myPlayer].inputFifoEnd - g_inputReadPos > g_inputJitter && allInputsArrived())
                if (Game_RunTic())
                    break;
            S_UpdatePositionalVoices();
        }
        // A batch that falls behind the clock stops so that a frame is drawn.
        if (totalclock.ticks - s >= 4)
            break;
        if (!networked() && (localMode() & (PLAYERMODE_MENU | PLAYERMODE_DEMO)))
            break;
        if (totalclock.ticks < g_lastTicClock.ticks + 4)
            break;
    }
    g_gameUpdateTime = (double)(timerMillisecondsPrecise() - t0);
    if (g_gameUpdateAvgTime < 0)
        g_gameUpdateAvgTime = (float)g_gameUpdateTime;
    g_gameUpdateAvgTime = (float)((g_gameUpdateTime + g_gameUpdateAvgTime * 99) / 100);
}

int32_t Game_FrameLoopPass(void)
{
    sysProcessEvents();
    // Closing the window asks the menu, as Escape does: a game is not ended unasked.
    if (sysQuitRequested)
    {
        sysQuitRequested = 0;
        keyStatus[KEY_ESCAPE] = 1;
    }
    Net_PollNetwork();
    Net_LockstepFrame();
    controlInGame = (localMode() & (PLAYERMODE_DEMO | PLAYERMODE_GAME)) ? 1 : 0;
    Game_HandleFunctionKeys();
    osdRunQueuedCommands();
    const long double t0 = timerMillisecondsPrecise();
    bool ticsRan = false;
    if (Game_TicBatchDue())
    {
        Game_RunTicBatch();
        ticsRan = true;
    }
    Cheat_HandleTyping();
    if (localMode() & (PLAYERMODE_EOL | PLAYERMODE_RESTART))
        return levelEnd();

#if THORNVEL_GL
    // The limiter shows the frame drawn after its answer at its own next call.
    const bool drawFrame = timerFrameLimiter() != 0 || g_savePending;
#else
    const bool drawFrame = !(timerMaxFps != 0 && !timerFrameLimiter() && !g_savePending);
#endif
    if (drawFrame)
    {
#if THORNVEL_GL && THORNVEL_CHECK_WRITES
        // Before the interpolated values go in: every change since the last frame must have been counted.
        changeSweep(nullptr);
#endif
        Screen_DrawPlayerView(g_viewPlayer);
        Screen_DrawFrameOverlays(g_viewFraction);
#if !THORNVEL_GL
        renderPresentFrame();
#endif
        if (ticsRan)
            g_gameUpdateAndDrawTime = (double)(timerMillisecondsPrecise() - t0);
        g_frameDrawnSinceTics = 1;
        Net_LockstepFrameDrawn();

        if (g_savePending)
        {
            inputResetCharQueue();
            renderPresentFrame();
            g_drawingSavePicture = 1;
            Screen_DrawPlayerView(g_myPlayer);
            g_drawingSavePicture = 0;
            // Only a save that was written is reported and remembered. It is the player's own save, never an
            // automatic one: the pruning of automatic saves must not delete it.
            if (G_SaveUnlessMultiplayer(g_saveRequestEntry, 0) == 0)
            {
                g_lastSaveEntry = g_saveRequestEntry;
                osdWriteFormatted("Saved: %s\n", G_SaveEntryName(g_saveRequestEntry));
            }
            g_savePending = 0;
        }
    }
    return (localMode() & PLAYERMODE_DEMO) ? 1 : 0;
}

void Game_MainLoop(void)
{
    g_netStartupDone = 1;
    for (;;)
    {
        memset(&totalclock, 0, sizeof(totalclock));
        memset(&g_lastTicClock, 0, sizeof(g_lastTicClock));
        memset(&g_lockClock, 0, sizeof(g_lockClock));
        if (PlayerState *ps = localPlayer())
            ps->quoteTimer = 0;
        memset(g_userQuoteTime, 0, sizeof(g_userQuoteTime));

        Menu_Change(0);
        Hud_InitCrosshairBaseColor();
        Hud_SetCrosshairColor(g_crosshairColor.r, g_crosshairColor.g, g_crosshairColor.b);

        if (g_settings.startGame == 1)
            enterNewGame();
        if (g_settings.startGame)
            Screen_UpdateViewWindow();
        else
        {
            if (Game_IsNetworkGame() && g_bootMapName[0])
            {
                g_settings.menuLevel = 7;
                g_settings.menuEpisode = 0;
                g_settings.menuRespawnMonsters = g_settings.skill == 4;
                for (int32_t p = 0; p >= 0; p = g_playerListNext[p])
                {
                    Player_ResetWeapons(p);
                    Player_ResetInventory(p);
                }
                enterNewGame();
                Net_WaitForPlayers();
            }
            // A network client may already be in the server's game (its start arrived while the program was
            // still starting): the intro would stop its tics and leave every machine waiting for it.
            else if (!introShown && !(localMode() & PLAYERMODE_GAME))
                Screen_PlayIntroSequence();
            if (G_PlaybackDemo())
            {
                if (MV_StopAllVoices() != 0)
                    g_soundError = 2;
                introShown = 1;
                continue;
            }
            Screen_UpdateViewWindow();
        }

        applyLocalOptions();
        g_settings.startGame = 0;
        keyStatus[KEY_PAUSE] = 0;
        while (!Game_FrameLoopPass())
        {
        }
    }
}

void Game_OnTimerTick(void)
{
    S_Cleanup();
    Game_HandleSpecialKeys();
}

void Game_HandleSpecialKeys(void)
{
    // The control library reads the controllers in menus by itself once it polls them; it does not yet.
    if ((keyStatus[KEY_LALT] || keyStatus[KEY_RALT]) && keyStatus[KEY_ENTER])
    {
        const int32_t fs = g_settings.fullscreen;
        if (videoEnter3DMode(!fs, g_settings.screenWidth, g_settings.screenHeight, g_settings.screenBpp,
                             g_settings.r_upscalefactor) == 0)
            g_settings.fullscreen = (uint8_t)!fs;
        else
        {
            osdWriteString("^10^S0Failed setting fullscreen video mode.\n");
            if (videoEnter3DMode(fs, g_settings.screenWidth, g_settings.screenHeight, g_settings.screenBpp,
                                 g_settings.r_upscalefactor) != 0)
                Game_Exit("Failed to recover from failure to set fullscreen video mode.\n");
        }
        keyStatus[KEY_ENTER] = 0;
        g_restorePalette = 1;
        Screen_UpdateViewWindow();
    }
    if (keyStatus[KEY_F12] && !keyBindings[KEY_F12].command)
    {
        keyStatus[KEY_F12] = 0;
        imageSaveScreenshotTga("brax0000.tga", 0);
        Text_ShowQuote(103, localPlayer());
    }
    if (!(localMode() & PLAYERMODE_GAME))
        osdRunQueuedCommands();
    if (!g_quickExit && keyStatus[KEY_LCTRL] && keyStatus[KEY_LALT] && (keyStatus[KEY_DELETE] || keyStatus[KEY_END]))
    {
        g_quickExit = 1;
        Game_Exit("Quick Exit.");
    }
}
