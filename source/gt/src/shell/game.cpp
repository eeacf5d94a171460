// The game shell's exit path: the orderly end of the program, the full shutdown, the quit request, the return
// to the menu and the window title.
#include "game.h"

#include "config.h"
#include "control.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"

#include "anim.h"
#include "gametiles.h"
#include "conscript.h"
#include "demo.h"
#include "menus.h"
#include "network.h"
#include "playerstate.h"
#include "savegame.h"
#include "sounddevice.h"
#include "sounds.h"
#include "view.h"

#include "baselayer.h"
#include "cache1d.h"
#include "engine.h"
#include "osd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

const char g_versionText[] = "r(?)";

int32_t g_quickExit = 0;
int32_t g_quitState = 0;
int32_t g_quitDeadline = 0;
int32_t g_saveSettingsKnown = 0;
int32_t g_labelTablesOwned = 0;

namespace
{

// The exit path's own state (per process).
struct ExitState
{
    int32_t exiting = 0;     // Game_Exit has been entered
    int32_t fatalSignal = 0; // a fatal signal started the end
} ex;

bool isNormalMessage(const char *text)
{
    return !*text || !strcmp(text, " ");
}

int32_t connectedPlayers(void)
{
    int32_t n = 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS && n < MAX_PLAYERS; p = g_playerListNext[p])
        n++;
    return n;
}

PlayerState *localPlayer(void)
{
    return g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
}

void freeText(char **text)
{
    free(*text);
    *text = nullptr;
}

} // namespace

void Game_Exit(const char *message)
{
    const char *text = message ? message : "";
    // A second entry (a failing device during the shutdown, a fault in the quit path) must not run the
    // shutdown again: it would recurse into the same failure.
    const bool again = ex.exiting != 0;
    ex.exiting = 1;
    PlayerState *ps = localPlayer();
    if (*text && ps)
        ps->viewPalette = 0;
    if (!again)
    {
        if (g_settings.demoMode == 1)
            G_CloseDemoWrite();
        else if (g_settings.demoMode == 2 && g_demoPlaybackHandle >= 0)
        {
            groupFileClose(g_demoPlaybackHandle);
            g_demoPlaybackHandle = -1;
        }
        if (!g_quickExit && g_peakPlayerCount > 1 && ps && (ps->modeFlags & PLAYERMODE_GAME) &&
            (Game_LiveTypeFlags() & 0x8) && text[0] == ' ')
        {
            Screen_ShowBonusScreen(1);
            videoEnter3DMode(g_settings.fullscreen, g_settings.screenWidth, g_settings.screenHeight,
                             g_settings.screenBpp, g_settings.r_upscalefactor);
        }
    }
    if (*text)
        osdWriteFormatted("%s\n", text);
    if (!again && videoModeMarker == 200)
        Game_Shutdown();
    else if (!again)
        Anim_FreeDefs(); // the definitions' list is freed by static destruction, which would lose them
    if (!isNormalMessage(text))
    {
        char title[64];
        snprintf(title, sizeof(title), "Thornvel %s", g_versionText);
        // The message is data, never a format.
        sysShowMessage(title, "%s", text);
    }
    fflush(nullptr);
    const bool normal = (isNormalMessage(text) || g_quickExit) && !ex.fatalSignal;
    exit(normal ? 0 : 1);
}

void Game_OnOutOfMemory(int32_t line, const char *file, const char *function)
{
    static char buffer[128];
    snprintf(buffer, sizeof(buffer), "Out of memory in %s:%d (%s)\n", file, line, function);
    Game_Exit(buffer);
}

void Game_Shutdown(void)
{
    Config_Save(0);
    S_SoundShutdown();
    S_StopMusicDevice();
    Control_Close();
    inputKeyCallback = nullptr;
    Game_SetFogMode(0);
    engineShutdown();
    Game_FreeMemory();
    Grp_FreeLists();
    osdShutdown();
    groupFilesShutdown();
    fflush(nullptr);
}

void Game_FreeMemory(void)
{
    // The rescan deletes surplus autosaves by the autosave settings, which the settings script sets: before it
    // has run the rescan would judge by the defaults.
    if (g_saveSettingsKnown)
        G_RefreshSaveList();
    for (int32_t i = LEVEL_SLOTS - 1; i >= 0; i--)
    {
        LevelRecord &l = g_levels[i];
        freeText(&l.name);
        freeText(&l.fileName);
        freeText(&l.musicFileName);
        free(l.savedState);
        l.savedState = nullptr;
    }
    for (int32_t i = MAXQUOTES - 1; i >= 0; i--)
        freeText(&g_quotes[i]);
    for (int32_t i = MAX_PLAYERS - 1; i >= 0; i--)
    {
        free(g_playerState[i]);
        g_playerState[i] = nullptr;
        free(g_player[i].input);
        g_player[i].input = nullptr;
        g_player[i].ps = nullptr;
    }
    for (int32_t i = MAXSOUNDS - 1; i >= 0; i--)
        freeText(&g_sounds[i].fileName);
    if (g_labelTablesOwned)
    {
        free(g_labelName);
        free(g_labelValue);
        free(g_labelType);
        Con_UseScratchLabelTables();
        g_labelTablesOwned = 0;
    }
    free(g_script);
    g_script = nullptr;
    free(g_scriptBitmap);
    g_scriptBitmap = nullptr;
    Config_FreeGameFunctionHash();
    Anim_FreeDefs();
    Grp_FreeCommandLineNames();
}

void Game_RequestQuit(void)
{
    if (connectedPlayers() <= 1)
        Game_Exit(" ");
    if (g_quitState == 0)
    {
        g_quitState = 1;
        g_quitDeadline = totalclock.ticks + 120;
    }
    else if (g_quitState == 1 && totalclock.ticks > g_quitDeadline)
        g_disconnectRequest = 1;
}

void Game_StopDemoAndQuit(void)
{
    if (g_settings.demoMode == 1)
        G_CloseDemoWrite();
    Game_RequestQuit();
}

void Game_OnFatalSignal(void)
{
    if (ex.fatalSignal)
        _exit(1);
    ex.fatalSignal = 1;
    Game_StopDemoAndQuit();
}

void Game_EndToMenu(void)
{
    g_bootMapName[0] = 0;
    if (g_settings.demoMode == 1)
        G_CloseDemoWrite();
    g_settings.startGame = 0;
    if (PlayerState *ps = localPlayer())
        ps->modeFlags = 0;
    Menu_ShowForPlayer(g_myPlayer);
    Menu_Change(0);
    inputResetCharQueue();
    Game_UpdateWindowTitle();
}

void Game_ResendPlayerInfo(void)
{
    Net_SendPlayerOptions();
    GameTiles_SetDefaultFlags();
}

void Game_UpdateWindowTitle(void)
{
    char title[256];
    if (g_gameDataName)
        snprintf(title, sizeof(title), "%s - Thornvel", g_gameDataName);
    else
        snprintf(title, sizeof(title), "Thornvel");
    videoSetWindowTitle(title);
}
