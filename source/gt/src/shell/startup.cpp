// app_main: the program's start-up in its fixed order (log, console, command line, configuration, engine, game
// data, scripts, tiles, definitions, console scripts, video mode, sound, menus), then the main loop.
#include "startup.h"

#include "cheats.h"
#include "cmdline.h"
#include "config.h"
#include "consolecmds.h"
#include "control.h"
#include "funckeys.h"
#include "game.h"
#include "gamedef.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levels.h"
#include "mainloop.h"
#include "settings.h"
#include "ticinput.h"

#include "anim.h"
#include "concompile.h"
#include "conscript.h"
#include "gametiles.h"
#include "menus.h"
#include "netconnect.h"
#include "netcontrol.h"
#include "network.h"
#include "playerstate.h"
#include "rts.h"
#include "demo.h"
#include "savegame.h"
#include "sounddevice.h"
#include "view.h"

#include "mixer.h"

#include "baselayer.h"
#include "cache1d.h"
#include "collision.h"
#include "defs.h"
#include "engine.h"
#include "maprecords.h"
#include "osd.h"
#include "palette.h"
#include "tiles.h"
#include "util.h"

#include "consoledraw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

// Brings the program up step by step, each step relying on globals that earlier ones filled. The
// command line and the configuration fill g_settings, the chosen game data names the script and
// definition files, and the compiled scripts come before the engine tables, tiles and palettes.
// Player slots are allocated before the scripts are compiled and are used again for names, teams
// and the first palette. Controls and console commands must exist before the console scripts run,
// and the video mode is set after them. Failures in the engine, the art or the controls end the
// program, while clip map and server failures are only reported.
bool argumentGiven(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; i++)
        if (!strcasecmp(argv[i], option))
            return true;
    return false;
}

// A tile number outside the table gives width 0 instead of reading past tileSizes.
int32_t fontTileWidth(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].x : 0;
}

int32_t fontTileHeight(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}

// Looked up at each call, because the hook is installed long before the palettes are prepared.
uint8_t consoleBackground(void)
{
    return paletteReferenceColors[16];
}

void installConsoleHooks(void)
{
    consoleDrawSeam.tileWidth = fontTileWidth;
    consoleDrawSeam.tileHeight = fontTileHeight;
    consoleDrawSeam.backgroundColour = consoleBackground;
    consoleDrawSeam.updateViewWindow = nullptr;
    osdSetRenderHooks(Console_DrawChar, Console_DrawString, Console_DrawCursor, Console_ColumnsForWidth,
                      Console_RowsForHeight, Console_ClearRows, Game_ClockCallback, Console_OnShow);
}

// Grp_CheckUseCwd has to run first, since g_useCwd picks the folder.
void openLogFile(void)
{
    if (g_useCwd)
    {
        osdOpenLogFile("thornvel.log");
        return;
    }
    char path[256];
    char *home = sysHomeDirectory();
    // snprintf returns the length the whole path needs, so a result of 256 or more means it was
    // cut short. Then, as when there is no home directory, the log goes into the current
    // directory.
    if (home && snprintf(path, sizeof(path), "%s/Library/Logs/thornvel.log", home) < (int)sizeof(path))
        osdOpenLogFile(path);
    else
        osdOpenLogFile("thornvel.log");
    // The home string is owned here; free accepts the null of a failed lookup.
    free(home);
}

// Follows the links from player 0 until -1. Three linked players, 0 to 1 to 2 to -1, give 3. The
// bound on n ends the walk even if the links form a ring.
int32_t connectedCount(void)
{
    int32_t n = 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS && n < MAX_PLAYERS; p = g_playerListNext[p])
        n++;
    return n;
}

void compileScripts(void)
{
    // The search mode is global, so the old value is put back at the end for the file lookups that
    // follow.
    const int32_t savedMode = pathSearchMode;
    pathSearchMode = 1;
    if (g_conFileName)
        pathNormalize(g_conFileName, 0);
    // Extra modules must be registered before Con_CompileScripts runs; their name list is of no
    // use afterwards and is freed.
    for (int32_t i = 0; i < g_extraConModules.count; i++)
        Con_AddModule(g_extraConModules.names[i]);
    nameListFree(&g_extraConModules);
    Con_CompileScripts(Grp_ConName());

    if (g_labelCnt > MAXLABELS)
        Game_Exit("Error: too many labels defined!");
    // The compiler's scratch tables are sized for the most labels a script may define; the game keeps copies
    // of just the labels it has.
    const size_t n = g_labelCnt > 0 ? (size_t)g_labelCnt : 1;
    // Without labels n is 1, so the allocator is never asked for zero bytes, while the copies
    // below use the real count and copy nothing.
    auto names = (char(*)[LABEL_NAME_SIZE])memoryAlloc(n * LABEL_NAME_SIZE);
    auto values = (int32_t *)memoryAlloc(n * sizeof(int32_t));
    auto types = (int32_t *)memoryAlloc(n * sizeof(int32_t));
    memcpy(names, g_labelName, (size_t)g_labelCnt * LABEL_NAME_SIZE);
    memcpy(values, g_labelValue, (size_t)g_labelCnt * sizeof(int32_t));
    memcpy(types, g_labelType, (size_t)g_labelCnt * sizeof(int32_t));
    // The pointers are switched only after all three copies, which still read the compiler's
    // tables through them.
    g_labelName = names;
    g_labelValue = values;
    g_labelType = types;
    g_labelTablesOwned = 1;
    pathSearchMode = savedMode;
}

void gameStartup(void)
{
    engineCompatMode = 3;
    if (engineStart() != 0)
        Game_StartupFailure();
    GameTiles_InitIdMap();
    S_MakeDynamicSoundRemap();
    Game_SetDefaultSkies(CLOUDYOCEAN, MOONSKY1, BIGORBIT1, LA);
    Net_SendPlayerOptions();
    GameTiles_SetDefaultFlags();
}

void loadTiles(void)
{
    Net_PollNetwork();
    if (connectedCount() > 1)
        osdWriteString("Multiplayer initialized.\n");
    // The pattern takes a file number padded to three digits, such as tiles000.art and
    // tiles001.art.
    if (loadpics("tiles%03i.art", g_tileCacheSize) != 0)
        Game_Exit("Failed loading art.");
    if (LOADSCREEN >= 0 && LOADSCREEN < TILE_COUNT)
        tileAnims[LOADSCREEN].speedType |= 0x10;
    paletteLoadLookupFile();
}

// Fills the slots from g_numPlayers up to the configured count, at most MAX_PLAYERS. With one
// player present and a count of 4, slots 1 to 3 become PLAYER 2 to PLAYER 4.
void nameExtraPlayers(void)
{
    g_player[0].connected = 1;
    if (g_playerState[g_myPlayer])
        g_playerState[g_myPlayer]->viewPalette = 0;
    for (int32_t i = g_numPlayers; i < g_settings.playerCount && i < MAX_PLAYERS; i++)
    {
        PlayerSlot &slot = g_player[i];
        snprintf(slot.name, sizeof(slot.name), "PLAYER %d", i + 1);
        // Teams alternate beginning with 1: with g_numPlayers at 1, slots 1, 2 and 3 get teams 1,
        // 0 and 1.
        slot.team = (i - g_numPlayers) & 1 ? 0 : 1;
        if (PlayerState *ps = g_playerState[i])
        {
            ps->team = (uint8_t)slot.team;
            ps->weaponSwitchMode = 3;
            ps->autoAim = 0;
        }
    }
}

void loadDefinitions(void)
{
    Anim_LoadDefaultDefs();
    // Taken after the default animations, so the time printed covers defsLoadAll alone.
    const uint64_t start = timerMilliseconds();
    if (defsLoadAll(Grp_DefName()) == 0)
        osdWriteFormatted("Definitions file \"%s\" loaded in %d ms.\n", Grp_DefName(),
                          (int32_t)(timerMilliseconds() - start));
    Game_LoadDefFile(Grp_DefName(), 0);
    // Freed only after both passes over the definitions file, the engine's and the game's.
    nameListFree(&defsModuleList);
}

void preparePalettes(void)
{
    if (paletteVerifyLoaded() != 0)
        Game_StartupFailure();
    // A palette holds 3 bytes per colour, so colour 255 is at bytes 765 to 767. It is made black
    // in the first three base palettes unless flag 4 is set; a palette that is not loaded is
    // skipped.
    if (!(g_globalGameFlags & 4))
        for (int32_t i = 0; i < 3; i++)
            if (basePalettes[i])
                memset(basePalettes[i] + 255 * 3, 0, 3);
    paletteFixTransparentIndex();
    paletteDedupShadeTables();
}

void startControls(void)
{
    // The same rate of 120 is given to timerStartup, so the controls and the engine clock count
    // alike.
    if (Control_Init(1, Game_ClockCallback, 120) != 0)
    {
        fprintf(stderr, "There was an error initializing the CONTROL system.\n");
        engineShutdown();
        fflush(nullptr);
        exit(5);
    }
    // Functions 52 to 55 are left out, so 58 of the 62 are reset.
    for (int32_t f = 0; f < GAMEFUNC_COUNT; f++)
        if (f < 52 || f > 55)
            Control_ResetFunction(f, 0);
    g_buildLocalInput = Control_ComposeLocalInput;
    g_functionKeyHooks.stepViewSize = Screen_StepViewSizeKey;
    Config_ReadMouseSettings();
    Config_ReadJoystickSettings();
    // A device is enabled only when the setting asks for it and the input layer has found one.
    controlJoystickEnabled = g_settings.in_joystick && (inputDevices & INPUT_JOYSTICK) ? 1 : 0;
    controlMouseEnabled = g_settings.in_mouse && (inputDevices & INPUT_MOUSE) ? 1 : 0;
    controlMouseSmoothing = g_settings.in_mousesmoothing ? 1 : 0;
    // The settings hold 9 axes. A device with 12 gets values for axes 0 to 8 only, which keeps the
    // index inside the settings arrays.
    const int32_t axes = joystick.axisCount < JOYSTICK_AXES ? joystick.axisCount : JOYSTICK_AXES;
    for (int32_t i = 0; i < axes; i++)
    {
        joystick.deadZone[i] = (uint16_t)g_settings.joystickAnalogDead[i];
        joystick.saturation[i] = (uint16_t)g_settings.joystickAnalogSaturate[i];
    }
}

void runConsoleScripts(void)
{
    char name[320];
    Config_SettingsScriptName(name, sizeof(name));
    osdRunScriptFile(name);
    // Runs second, so a value set in both scripts ends up as autoexec.cfg has it.
    osdRunScriptFile("autoexec.cfg");
    // Set only once both scripts have run.
    g_saveSettingsKnown = 1;
}

} // namespace

// Returns only on a quit request, with 4. Otherwise it ends in Game_MainLoop, which never returns,
// so no return statement follows that call.
int app_main(int argc, char **argv)
{
    // A new game from the server waits until the main loop runs.
    g_netStartupDone = 0;
    // 1-4: the exit handler, the working-directory check, the log file, the console and the banner.
    atexit(Game_AtExit);
    // Must come before openLogFile, which reads g_useCwd.
    Grp_CheckUseCwd(argc, argv);
    openLogFile();
    installConsoleHooks();
    videoSetWindowTitle("Thornvel");
    sysWriteFormatted("Thornvel %s\n", g_versionText);
    Game_PrintCompileInfo();

    // 5-9: store folders, players, command line, user profile, game functions, configuration.
    if (!argumentGiven(argc, argv, "-usecwd"))
        Grp_AddStorePaths();
    // These defaults are set before the command line is parsed, so parsing has the last word on
    // them.
    g_skillCount = 4;
    g_settings.playerCount = 1;
    g_inputJitter = 1;
    g_inputAverageCount = 1;
    Net_MakeCrc16Table();
    Net_InstallControl();
    Net_InstallTicExchange();
    Net_InstallLockstepScript();
    // The loop over all slots further down calls this for slot 0 again, so Player_Allocate must
    // cope with a slot that already exists.
    Player_Allocate(0);
    Game_ParseCommandLine(argc, argv);
    // Must follow Game_ParseCommandLine, or the password would be gone before it is read.
    Net_BlankPasswordArgument(argc, argv);
    Grp_SetupUserProfile();
    Config_SetupGameFunctionHash();
    Config_Load();

    // 10-12: the engine, the game data.
    if (enginePreInit() != 0)
    {
        // An empty string replaces a missing error text, because passing null for %s is undefined.
        sysShowMessage("Strux Engine Initialization Error", "There was a problem initializing the Strux engine: %s",
                       engineErrorText ? engineErrorText : "");
        fprintf(stderr, "app_main: There was a problem initializing the Strux engine: %s\n",
                engineErrorText ? engineErrorText : "");
        exit(2);
    }
    if (strcmp(g_configFileName, "thornvel.cfg"))
        sysWriteFormatted("Using config file \"%s\".\n", g_configFileName);
    Grp_IdentifyGameData();
    // Either switch, the command line's or the configuration's, is enough to turn automatic
    // loading off.
    Grp_SelectGameData(!g_noAutoLoad && !g_settings.noAutoLoad);
    if (!g_useCwd)
        Grp_PruneByGame();
    paletteGameFlags = GameFlags;

    // 13-15: the GT console font, cheats, the window title.
    if (Game_IsGt())
    {
        consoleFont.drawFactor = 0.5f;
        consoleFont.layoutFactor = 2.0f;
        g_cdMusicTrack = -1;
    }
    Cheat_SetupTable();
    Game_UpdateWindowTitle();
    if (g_conDebug)
        sysWriteFormatted("CON debugging activated (level %d).\n", g_conDebug);

    // 16-18: the server, the player list, the timer.
    if (g_netServerMode)
    {
        // Null on failure; start-up then goes on, and later steps test the host and not the
        // requested mode.
        g_netServerHost = Net_CreateServerHost(g_netPort, MAX_PLAYERS, 4);
        sysWriteString(g_netServerHost ? "Multiplayer server initialized\n"
                                       : "An error occurred while trying to create an ENet server host.\n");
    }
    g_numPlayers = 1;
    // Kept in a local so that the game type step below sees the count as it is now, whatever the
    // steps between do to the setting.
    const int32_t configuredPlayers = g_settings.playerCount;
    // With -1 everywhere, player 0 alone forms the list.
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        g_playerListNext[i] = -1;
    if (g_localPlayers > 1)
    {
        const int32_t count = g_localPlayers < MAX_PLAYERS ? g_localPlayers : MAX_PLAYERS;
        // Links the local players in order: for a count of 3, entries 0, 1 and 2 become 1, 2 and
        // -1.
        for (int32_t i = 0; i < count; i++)
            g_playerListNext[i] = i + 1 < count ? i + 1 : -1;
        // Starts at 1 because nameExtraPlayers marks slot 0 as connected.
        for (int32_t i = 1; i < count; i++)
            g_player[i].connected = 1;
    }
    Net_PollNetwork();
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        Player_Allocate(i);
    // Installed ahead of the script tables and the tiles, so their allocations are already
    // covered.
    memorySetAllocFailedHandler(Game_OnOutOfMemory);
    sysFatalSignalHook = Game_OnFatalSignal;
    // The clock runs at 120 ticks a second; with 4 ticks to a tic that makes 30 tics a second.
    timerStartup(120);
    timerSetTickHandler(Game_OnTimerTick);
    crc32MakeTables();

    // 19-21: the scripts, then the engine tables and the game's tile tables.
    compileScripts();
    gameStartup();

    // 22-26: the multiplayer game type, sound switches, player name, boot map, ready counters.
    if (g_netServerHost || configuredPlayers > 1)
    {
        // The value indexes GameTypeTable just below, so it has to be brought into range first.
        g_settings.menuGameType = Game_ClampGameType(g_settings.menuGameType);
        sysWriteFormatted("%s\n", GameTypeTable[g_settings.menuGameType].name);
        if (GameTypeTable[g_settings.menuGameType].flags & 0x400)
            g_settings.menuRespawnItems = g_settings.menuRespawnInventory = 1;
    }
    if (g_noSound)
        g_settings.snd_enabled = 0;
    if (g_noMusic)
        g_settings.mus_enabled = 0;
    if (g_commandLinePlayerName[0])
        Game_TrimPlayerName(g_commandLinePlayerName, g_playerName, sizeof(g_playerName));
    if (g_bootMapName[0])
        Game_SetBootMap(g_bootMapName);
    for (PlayerSlot &slot : g_player)
        slot.readyCount = 0;

    // 27-30: the tiles, or the quit that arrived while the game data was chosen.
    if (sysQuitRequested)
        Game_Shutdown();
    else
    {
        loadTiles();
        g_viewPlayer = g_myPlayer;
        fflush(stdout);
        nameExtraPlayers();
    }
    // Reached after Game_Shutdown, and also when the quit came while the tiles were loading.
    // Either way the definitions and everything after them are skipped.
    if (sysQuitRequested)
        return 4;

    // 31-36: definitions, palettes, removed tiles, the start mode, the configuration, the taunt bank.
    loadDefinitions();
    preparePalettes();
    tileRemove(MIRROR);
    if (Game_IsGt())
        tileRemove(0);
    if (Game_IsHt())
        tileRemove(13);
    if (!Game_IsNetworkGame() && g_bootMapName[0])
    {
        // The user map is entered as level 7 of episode 0, and startGame makes the outer loop
        // begin it.
        g_settings.menuLevel = 7;
        g_settings.menuEpisode = 0;
        g_settings.startGame = 1;
    }
    if (Game_IsNetworkGame() && !g_settings.startGame)
    {
        g_settings.menuMonstersOff = 1;
        g_settings.skill = 0;
    }
    // Counted before the save, because the Config_Load that follows reads the file again.
    g_settings.executions++;
    Config_Save(CONFIG_SAVE_STARTUP_KEYS);
    Config_Load();
    // A bank named in g_rtsFileName wins. The configured name is read after Config_Load, which may
    // have changed it.
    Rts_LoadBank(g_rtsFileName ? g_rtsFileName : g_settings.rtsName);
    g_settings.lastLevel = -1;

    // 37-42: the console's appearance and commands, the controls, clip maps, the console scripts, default keys.
    sysWriteString("Initializing OSD...\n");
    char version[64];
    snprintf(version, sizeof(version), "Thornvel %s", g_versionText);
    osdSetVersionText(version, 10, 0);
    osdSetAppearance(0, 0, 0, 12, 2, 12, "^10^S0", "^21", GameFunctionNames[52][0] ? 0u : (uint32_t)OSD_PROTECTED);
    // The commands must be registered before runConsoleScripts, whose scripts may use them.
    Game_RegisterConsoleCommands();
    startControls();
    // A positive status is only logged and start-up continues without ending the program.
    const int32_t clipStatus = clipMapLoad();
    if (clipStatus > 0)
        sysWriteFormatted("There was an error loading the sprite clipping map (status %d).\n", clipStatus);
    nameListFree(&clipMapList);
    runConsoleScripts();
#if !THORNVEL_GL
    Config_SetDefaultKeys(g_defaultKeys, 1);
#endif
    videoApplyVsyncSetting();

    // 43-48: the video mode, the frame limiter, the palette, sound and music, the mini font, the menus.
    Game_SetVideoModeWithFallback();
    // A sum of 0 means no limit and also avoids dividing by zero. With 60 frames a second, no
    // offset and a counter of 1,200,000 a second, the period is 20,000 counts.
    const int32_t fps = timerMaxFps + g_settings.r_maxfpsoffset;
    timerFramePeriod = fps ? (double)timerCounterFrequency() / fps : 0;
    // The setting is four times the palette brightness, so the default 8 gives 2. The player state
    // is used unchecked, which relies on the Player_Allocate loop above.
    paletteSetCurrent(g_settings.brightness / 4, g_playerState[g_myPlayer]->viewPalette, 0);
    S_MusicStartup();
    S_InitSoundDevice();
    S_InstallFunctionKeyHooks();
    g_miniFontHasLowerCase = 1;
    // Offsets 64 to 89 are 26 tiles, one for each letter; a single one that fails to load clears
    // the flag and ends the search.
    for (int32_t i = 64; i <= 89; i++)
        if (!tileEnsureLoaded(MINIFONT + i))
        {
            g_miniFontHasLowerCase = 0;
            break;
        }
    Menu_SetupAtStartup();
    G_InstallSaveHooks();
    Demo_InstallHooks();
    G_RefreshSaveList();
    // A failure here is only recorded in g_soundError, and the main loop still starts.
    if (MV_StopAllVoices() != 0)
        g_soundError = 2;

    // 49: the main loop, which the program leaves only through Game_Exit.
    Game_MainLoop();
}
