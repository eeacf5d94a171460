// Level entry: preparing the level the settings name for its first tic, and the small level helpers.
#include "levelentry.h"
#if THORNVEL_GL
#include "netreplicate.h"
#endif

#include "levelstate.h"

#include "config.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levels.h"
#include "levelsetup.h"
#include "mainloop.h"
#include "menus.h"
#include "music.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectors.h"

#include "actordata.h"
#include "actorphysics.h"
#include "gametiles.h"
#include "interp.h"
#include "spawn.h"
#include "demo.h"
#include "mixer.h"
#include "soundvoices.h"
#include "netcontrol.h"
#include "network.h"
#include "sequences.h"
#include "view.h"

#include "baselayer.h"
#include "engine.h"
#include "frame.h"
#include "mapfile.h"
#include "maphack.h"
#include "mirror.h"
#include "osd.h"
#include "palette.h"
#include "rotatesprite.h"
#include "tiles.h"
#include "util.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

int32_t g_fogMode = 0;
int32_t g_levelSkyIndex = 0;
int32_t g_gtFinalLevel = 0;
char g_windowTitle[256] = "";
char g_savedBootMapName[256] = "";
uint8_t *g_switchTagBits = nullptr;

namespace
{
constexpr int32_t SWITCH_TAG_BYTES = 65536 / 8;

// A table slot only for volume 0..7 and level 0..63: the settings may hold anything a menu or a script put there.
LevelRecord *levelRecordAt(int32_t episode, int32_t level)
{
    if (episode < 0 || episode > 7 || level < 0 || level >= MAXLEVELS)
        return nullptr;
    return &g_levels[episode * MAXLEVELS + level];
}

// A fresh 256-byte empty text for a missing name slot.
char *emptyName(void)
{
    return (char *)memoryCalloc(1, 256);
}

char *copyText(const char *text)
{
    const size_t n = strlen(text) + 1;
    char *copy = (char *)memoryAlloc(n);
    memcpy(copy, text, n);
    return copy;
}

bool isUserMap(void)
{
    return g_bootMapName[0] != 0;
}

void forEachConnected(void (*fn)(int32_t player))
{
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        fn(p);
}

// The values a player keeps over the copy of player 0's record at entry.
struct KeptPlayerValues
{
    int32_t aimMode, autoAim, weaponSwitch;
    bool withWeapons;
    int16_t ammo[17];
    uint32_t ownedWeapons;
    int16_t inventory[11];
    int8_t currentWeapon;
};
} // namespace

int32_t Game_FindLevelByMapName(const char *file)
{
    for (int32_t i = 0; i < MAXVOLUMES * MAXLEVELS; i++)
        if (g_levels[i].fileName && !strcasecmp(file, g_levels[i].fileName))
            return i;
    return MAXVOLUMES * MAXLEVELS;
}

void Game_ResetClocks(int32_t keepMoveCount)
{
    memset(&g_lockClock, 0, sizeof(g_lockClock));
    memset(&g_lastTicClock, 0, sizeof(g_lastTicClock));
    memset(&g_skyClock, 0, sizeof(g_skyClock));
    memset(&totalclock, 0, sizeof(totalclock));
    g_ticsEnabled = 1;
    g_levelTextTime = 85;
    if (!keepMoveCount)
        g_moveThingsCount = 0;
    if (g_settings.cameraSprite >= 0 && g_settings.cameraSprite < MAX_SPRITES)
        g_actor[g_settings.cameraSprite].scriptWord[0] = 0;
}

void Game_ClearLevelState(void)
{
    g_inputReadPos = 0;
    g_predictionPos = 0;
    memset(&g_localInput, 0, sizeof(g_localInput));
    memset(g_inputFifo, 0, sizeof(g_inputFifo));
    for (PlayerSlot &slot : g_player)
    {
        if (slot.input)
            memset(slot.input, 0, sizeof(*slot.input));
        slot.inputFifoEnd = 0;
    }
    Net_ResetTicState();
}

void Game_SetFogMode(int32_t mode)
{
    static bool remembered = false;
    static ShadeTable *saved[5];
    static const int32_t tables[5] = {0, 8, 23, 30, 33};
    if (!remembered)
    {
        remembered = true;
        for (int32_t i = 0; i < 5; i++)
            saved[i] = shadeTables[tables[i]];
        paletteCreateShadeTable(50, nullptr, 48, 48, 48, 0);
        paletteCreateShadeTable(51, nullptr, 48, 48, 48, 0);
    }
    if (mode == 0)
        for (int32_t i = 0; i < 5; i++)
            shadeTables[tables[i]] = saved[i];
    else if (mode == 2)
    {
        // A replacement table that was never made (54 never is) leaves its table as it is rather than none.
        static const int32_t fog[5] = {50, 54, 51, 51, 51};
        for (int32_t i = 0; i < 5; i++)
            if (shadeTables[fog[i]])
                shadeTables[tables[i]] = shadeTables[fog[i]];
    }
    g_fogMode = mode;
}

void Game_AdvanceLevel(void)
{
    forEachConnected(
        [](int32_t p)
        {
            if (g_playerState[p])
                g_playerState[p]->modeFlags = PLAYERMODE_EOL;
        });
    // The request names a level of the current volume; one outside the table goes on to the next level instead.
    int32_t next = g_settings.level + 1 > 63 ? 0 : g_settings.level + 1;
    if (g_settings.nextLevel != 0)
    {
        if (g_settings.nextLevel > 0 && g_settings.nextLevel < MAXLEVELS)
            next = g_settings.nextLevel;
        g_settings.nextLevel = 0;
    }
    g_settings.level = next;
    g_settings.menuLevel = next;
}

void Game_SelectLevelSky(void)
{
    g_levelSkyIndex = 0;
    for (int32_t s = sectorCount - 1; s >= 0; s--)
    {
        if (!(sectorArray[s].ceilingflags & 1))
            continue;
        for (int32_t k = parallaxSkyCount - 1; k >= 1; k--)
            if (parallaxSkyKeys[k] == sectorArray[s].ceilingpicnum)
            {
                g_levelSkyIndex = k;
                return;
            }
    }
}

void Game_ComposeGridTiles(void)
{
    static const int32_t dots[10][2] = {{60, 38}, {52, 30}, {68, 30}, {44, 22}, {60, 22},
                                        {76, 22}, {36, 14}, {52, 14}, {68, 14}, {84, 14}};
    for (int32_t t = LANEPICS + 2; t <= LANEPICS + 5; t++)
    {
        tileCopyRegion(LANEPICS + 1, 0, 0, 128, 64, t, 0, 0);
        for (const auto &d : dots)
            tileCopyRegion(LANEPICS, 0, 0, 8, 8, t, d[0], d[1]);
    }
}

namespace
{
void resetPlayerWeaponsToKnee(PlayerState *ps)
{
    for (int32_t w = PISTOL_WEAPON; w <= 16; w++)
        ps->ammo[w] = 0;
    ps->ownedWeapons = 1u << KNEE_WEAPON;
    ps->currentWeapon = (int8_t)KNEE_WEAPON;
}

// Steps 12: whether player 0's weapons and inventory survive the entry.
bool keepsWeapons(int32_t mode)
{
    const bool keepsInventory = (Game_LiveTypeFlags() & 0x8000) != 0;
    if (mode & PLAYERMODE_EOL)
        return keepsInventory || g_numPlayers == 1;
    return (g_numPlayers == 1 && g_netServerHost) || (g_numPlayers > 1 && keepsInventory);
}

void setWindowTitle(const char *levelName)
{
    if (g_gameDataName)
        snprintf(g_windowTitle, sizeof(g_windowTitle), "%s - %s - Thornvel", levelName, g_gameDataName);
    else
        snprintf(g_windowTitle, sizeof(g_windowTitle), "%s - Thornvel", levelName);
    videoSetWindowTitle(g_windowTitle);
}

bool startsOnHurtFloor(int32_t p)
{
    const PlayerState *ps = g_playerState[p];
    if (!ps || ps->sector < 0 || ps->sector >= sectorCount)
        return false;
    const int32_t tile = sectorArray[ps->sector].floorpicnum;
    return tile == FLOORSLIME || tile == HURTRAIL || tile == FLOORPLASMA;
}
} // namespace

int32_t Game_EnterLevel(int32_t mode)
{
    struct Entering
    {
        Entering() { g_netEnteringLevel = 1; }
        ~Entering() { g_netEnteringLevel = 0; }
    } entering;
    // 1: the live game options from the menu's.
    g_voteInitiator = g_voteVolume = g_voteLevel = -1;
    g_settings.respawnMonsters = g_settings.menuRespawnMonsters;
    g_settings.respawnItems = g_settings.menuRespawnItems;
    g_settings.respawnInventory = g_settings.menuRespawnInventory;
    g_settings.monstersOff = g_settings.menuMonstersOff;
    g_settings.gameType = g_settings.menuGameType;
    g_settings.markers = g_settings.menuMarkers;
    g_settings.friendlyFire = g_settings.menuFriendlyFire;
    g_settings.noExits = g_settings.menuNoExits;
    if (!(mode & PLAYERMODE_DEMO))
        g_settings.demoMode = g_settings.menuDemoMode == 2 ? 0 : g_settings.menuDemoMode;

    // 2: sounds resume, every voice stops, no echo.
    S_SetSoundsPaused(0);
    S_SilenceAllVoices();
    MV_SetEchoLevel(0);
    // The menus may have changed the configured mode since it was last set.
    if (videoModeMarker == 200)
        videoEnter3DMode(g_settings.fullscreen, g_settings.screenWidth, g_settings.screenHeight, g_settings.screenBpp,
                         g_settings.r_upscalefactor);

    // 3: a user map that the table names plays as that level.
    if (isUserMap() && g_settings.menuLevel == 7 && g_settings.menuEpisode == 0)
    {
        char name[sizeof(g_bootMapName)];
        memcpy(name, g_bootMapName, sizeof(name));
        name[sizeof(name) - 1] = 0;
        pathNormalize(name, 0);
        const int32_t found = Game_FindLevelByMapName(name);
        if (found != MAXVOLUMES * MAXLEVELS)
        {
            g_settings.menuEpisode = g_settings.episode = found / MAXLEVELS;
            g_settings.menuLevel = g_settings.level = found % MAXLEVELS;
            g_bootMapName[0] = 0;
        }
    }

    // 4: the level's record.
    const bool closing = Game_IsGt() && g_gtFinalLevel;
    LevelRecord *record = levelRecordAt(g_settings.episode, g_settings.level);
    if (!record || !record->name || !record->fileName)
    {
        if (record && (closing || isUserMap()))
        {
            if (!record->fileName)
                record->fileName = emptyName();
            if (!record->name)
                record->name = copyText(closing ? "CLOSE ENCOUNTERS" : "User Map");
        }
        else
        {
            osdWriteFormatted("^21Map E%dL%d not defined!\n", g_settings.episode + 1, g_settings.level + 1);
            return 1;
        }
    }

    // 5: the loading screen, drawn as if the view filled the screen.
    {
        const int32_t size = g_settings.r_size;
        g_settings.r_size = 0;
        Screen_DrawLoadingScreen("Loading map . . .", -1);
        g_settings.r_size = size;
        Screen_UpdateViewWindow();
    }

    // 6: the window title.
    setWindowTitle(isUserMap() && !closing ? g_bootMapName : record->name);

    // 7: the map and its hack file.
    Player_Allocate(0);
    PlayerState *p0 = g_playerState[0];
    const char *mapName = closing ? "endgame.map" : isUserMap() ? g_bootMapName : record->fileName;
    WorldPosition start = {};
    int16_t startAngle = 0, startSector = -1;
    if (mapLoad(mapName, 0, &start, &startAngle, &startSector) < 0)
    {
        osdWriteFormatted("^10^S0Map \"%s\" not found or invalid map version!\n", mapName);
        return 1;
    }
    p0->position[0] = start.x;
    p0->position[1] = start.y;
    p0->position[2] = start.z;
    p0->sector = startSector;
    snprintf(g_levelState.mapFileName, sizeof(g_levelState.mapFileName), "%s", mapName);
    {
        char hackName[256];
        mhkLoadForMap(hackName, sizeof(hackName), mapName);
    }
    if (closing || isUserMap())
    {
        char musicName[256];
        S_MusicForMapFile(musicName, mapName, g_settings.episode * MAXLEVELS + g_settings.level);
    }

    // 8: the second GT level starts with the knee only.
    if (Game_IsGt() && !Game_IsHt() && g_settings.episode == 1 && g_settings.level == 1)
        resetPlayerWeaponsToKnee(p0);

    // 9: the start angle and the bitmaps of the scan.
    p0->angle = (int32_t)startAngle << 16;
    memset(tileDrawnBits, 0, sizeof(tileDrawnBits));
    memset(g_precacheBits, 0, sizeof(g_precacheBits));
    if (!g_switchTagBits)
        g_switchTagBits = (uint8_t *)memoryCalloc(1, SWITCH_TAG_BYTES);
    else
        memset(g_switchTagBits, 0, SWITCH_TAG_BYTES);

    // 10: HT's fog and its per-level values: the rabbits the mother may still spawn, the fake bubba, the banjo.
    if (Game_IsHt())
    {
        Game_SetFogMode(0);
        g_rabbitCount = 15;
        if (g_settings.episode == 0 && g_settings.level == 3)
            g_rabbitCount = 5;
        else if (g_settings.episode == 1 && g_settings.level == 2)
            g_rabbitCount = 10;
        g_fakeBubbaCount = 0;
        g_banjoSound = 0;
        forEachConnected(
            [](int32_t p)
            {
                if (g_playerState[p])
                    g_playerState[p]->swaying = 0;
            });
    }

    // 11: the level's state.
    g_viewPlayer = g_myPlayer;
    g_randomSeed = 17;
    g_settings.pause = 0;
    g_settings.cameraSprite = -1;
    g_settings.endOfGame = 0;
    Interp_Clear();
    Sector_ClearAnimations();
    g_levelChangeChosen = 0;
    Sector_ResetLevelEffects();
    Spawn_ResetLevel();
    // The ring holds bare indices: one left from the level before would shrink away a sprite of this one.
    Actor_ClearDeletionRing();
    p0->parallaxSector = -1;
    p0->secretsTotal = p0->secretsFound = 0;
    p0->enemiesTotal = p0->enemiesKilled = 0;
    g_earthquakeTime = 0;
    g_cameraScreenSprite = -1;

    // 12: weapons and inventory.
    if (!keepsWeapons(mode))
    {
        Player_ResetWeapons(0);
        Player_ResetInventory(0);
    }
    else if (p0->currentWeapon == HANDREMOTE_WEAPON)
    {
        p0->ammo[HANDBOMB_WEAPON]++;
        p0->currentWeapon = (int8_t)HANDBOMB_WEAPON;
    }

    // 13: GT grid tiles and the alien spawner's limits.
    if (Game_IsGt())
    {
        Game_ComposeGridTiles();
        if (Game_IsNetworkGame())
        {
            g_gtSpawnLimit = 32;
            g_gtSpawnAllowance = 2;
        }
        else
        {
            g_gtSpawnLimit = 4 * g_settings.skill >= 29 ? 32 : 4 * g_settings.skill + 1;
            g_gtSpawnAllowance = g_settings.skill + 1;
        }
        g_gtSpawnCount = 0;
    }

    // 14-15: the scan, the palette and visibility of a level without thunder, and the sky.
    Game_ScanLevel();
    if (Game_IsGt() && !g_levelThunder)
    {
        paletteSetCurrent(g_settings.brightness / 4, 0, 0);
        engineVisibility = p0->visibility;
    }
    Game_SelectLevelSky();
    if (Game_IsHt())
    {
        Sector_SetupSkyRecords();
        if (g_settings.episode == 0 && g_settings.level == 2)
        {
            resetPlayerWeaponsToKnee(p0);
            p0->ownedWeapons |= 1u << SLINGBLADE_WEAPON;
            p0->ammo[SLINGBLADE_WEAPON] = 1;
            p0->currentWeapon = (int8_t)SLINGBLADE_WEAPON;
        }
    }

    // 16: the linked elevators aligned; the map's start is always a spawn point.
    Sector_AlignLinkedEffectors();
    if (p0->sector >= 0 && p0->sector < sectorCount)
        Spawn_NewSprite(p0->sector, p0->position[0], p0->position[1], p0->position[2], (int16_t)APLAYER, 0, 0, 0,
                        (int16_t)(p0->angle >> 16), 0, 0, 0, 10);

    // 17: every other connected player starts as player 0, keeping its own modes.
    const bool playback = g_settings.demoMode == 2;
    KeptPlayerValues kept[MAX_PLAYERS] = {};
    const bool keepWeapons = Game_IsNetworkGame() && (Game_LiveTypeFlags() & 0x8000) && g_settings.lastLevel >= 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
    {
        PlayerState *ps = g_playerState[p];
        if (playback || !ps)
            continue;
        KeptPlayerValues &k = kept[p];
        k.aimMode = ps->aimMode;
        k.autoAim = ps->autoAim;
        k.weaponSwitch = ps->weaponSwitchMode;
        k.withWeapons = keepWeapons;
        memcpy(k.ammo, ps->ammo, sizeof(k.ammo));
        k.ownedWeapons = ps->ownedWeapons;
        memcpy(k.inventory, ps->inventoryAmount, sizeof(k.inventory));
        k.currentWeapon = ps->currentWeapon;
    }
    Player_ResetForNewLevel(0);
    for (int32_t p = g_playerListNext[0]; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
    {
        Player_Allocate(p);
        memcpy(g_playerState[p], p0, sizeof(PlayerState));
    }
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
    {
        PlayerState *ps = g_playerState[p];
        if (playback || !ps)
            continue;
        const KeptPlayerValues &k = kept[p];
        ps->aimMode = (uint8_t)k.aimMode;
        ps->autoAim = (uint8_t)k.autoAim;
        ps->weaponSwitchMode = (uint8_t)k.weaponSwitch;
        if (k.withWeapons)
        {
            memcpy(ps->ammo, k.ammo, sizeof(k.ammo));
            ps->ownedWeapons = k.ownedWeapons;
            memcpy(ps->inventoryAmount, k.inventory, sizeof(k.inventory));
            ps->currentWeapon = k.currentWeapon;
        }
    }

    // 18-19: the players on their spawn points; the map's best time.
    Game_PlacePlayers(mode);
    g_settings.bestTime = Config_ReadMapTime(mapName, mapMd4);

    // 20: precache, the level's music (unless its file already plays), GT's next CD track.
    if (!playback)
    {
        Game_PrecacheTiles();
        const int32_t slot = g_settings.episode * MAXLEVELS + g_settings.level;
        if (!S_IsMusicFilePlaying(slot))
            S_LevelMusicOrSilence(slot);
    }
    if (Game_IsGt() && !(mode & PLAYERMODE_DEMO))
        S_PlayCdTrack(-1);

    // 21: the players' modes; demo recording starts once the level's state is complete (below).
    bool startRecording = false;
    if (mode & (PLAYERMODE_EOL | PLAYERMODE_GAME))
    {
        for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        {
            if (g_playerState[p])
                g_playerState[p]->modeFlags = PLAYERMODE_GAME;
            Menu_HideForPlayer(p);
        }
        startRecording = g_settings.demoMode == 1 && !(mode & PLAYERMODE_RESTART);
    }
    else if (mode & PLAYERMODE_RESTART)
    {
        if (g_playerState[g_myPlayer])
            g_playerState[g_myPlayer]->modeFlags = playback ? PLAYERMODE_DEMO : PLAYERMODE_GAME;
    }
    else if (g_settings.demoMode == 1)
        startRecording = true;

    // 22: a start on a hurting floor gives the knee only.
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        if (startsOnHurtFloor(p))
        {
            Player_ResetWeapons(p);
            Player_ResetInventory(p);
            PlayerState *ps = g_playerState[p];
            ps->ownedWeapons &= ~(1u << PISTOL_WEAPON);
            ps->ammo[PISTOL_WEAPON] = 0;
            ps->currentWeapon = (int8_t)KNEE_WEAPON;
        }

    // 23-25: the view, the clocks and the input state.
    if (g_playerState[g_myPlayer])
    {
        Screen_SetPlayerPalette(g_playerState[g_myPlayer], 0, 0);
        Player_UpdateViewPalette(g_playerState[g_myPlayer]);
    }
    renderClearPersistentTiles();
    g_everyOtherTime = 0;
    g_globalRandom = 0;
    g_settings.lastLevel = (int16_t)(g_settings.level + 1);
    Game_ClearLevelState();
    Net_CopyPlayerToPrediction();
    Interp_RefreshOldValues();
    Game_ResetClocks(0);
    memcpy(g_savedBootMapName, g_bootMapName, sizeof(g_savedBootMapName));
    // The demo's start snapshot is the state the first tic starts from.
    if (startRecording)
        G_BeginDemoWrite();

    // 26-27: the console line and the first view.
    if (isUserMap())
        osdWriteFormatted("^23User Map: %s\n", g_bootMapName);
    else
        osdWriteFormatted("^23E%dL%d: %s\n", g_settings.episode + 1, g_settings.level + 1, record->name);
    g_restorePalette = -1;
    if (videoModeMarker == 200)
        Screen_UpdateViewWindow();
    renderClearViewArea(0);
    Screen_DrawViewBorder();
    Screen_DrawPlayerView(g_myPlayer);
#if THORNVEL_GL
    // Every machine parks the same sprites of the same level, so sprite indexes agree.
    if (Net_IsNetworked())
        Net_ReserveNetworkSprites();
#endif
    Net_WaitForPlayers();
    return 0;
}
