// The game's settings record: persistent settings, the cells of game console variables and the state of the
// new game the menus or the command line prepare.
#pragma once

#include <cstdint>

constexpr int32_t GAMEFUNC_COUNT = 62;
constexpr int32_t MOUSE_BUTTONS = 10;
constexpr int32_t MOUSE_AXES = 2;
constexpr int32_t JOYSTICK_BUTTONS = 36; // 32 buttons, then 4 hat directions
constexpr int32_t JOYSTICK_AXES = 9;
constexpr int32_t TAUNT_MACROS = 10;
constexpr int32_t TAUNT_MACRO_SIZE = 40;

struct GameSettings
{
    // ---- the configuration file ----
    int32_t configHandle; // ConfigScript of the configuration file, -1 when none is open
    int32_t configLoaded; // 1 once Config_Load has run
    int32_t executions;   // run counter
    int32_t configVersion;
    int32_t forceSetup;
    int32_t noAutoLoad;
    int32_t screenWidth, screenHeight, screenBpp;
    uint8_t fullscreen;
    int32_t parentalLock;
    // Salted hash of the parental-lock password (crypt(3) form), empty when none is set.
    char parentalPassword[128];
    char rtsName[128];
    char tauntMacros[TAUNT_MACROS][TAUNT_MACRO_SIZE];
    int32_t mouseButtons[MOUSE_BUTTONS][2]; // single and double click functions, -1 none
    int32_t mouseAnalogAxes[MOUSE_AXES];
    int32_t mouseDigitalAxes[MOUSE_AXES][2];
    int32_t mouseAnalogScale[MOUSE_AXES];
    int32_t joystickButtons[JOYSTICK_BUTTONS][2];
    int32_t joystickAnalogAxes[JOYSTICK_AXES];
    int32_t joystickDigitalAxes[JOYSTICK_AXES][2];
    int32_t joystickAnalogScale[JOYSTICK_AXES];
    int32_t joystickAnalogDead[JOYSTICK_AXES];
    int32_t joystickAnalogSaturate[JOYSTICK_AXES];
    uint8_t keyPairs[GAMEFUNC_COUNT][2]; // scan codes, 0xFF none

    // ---- the new game being prepared (menu values) and the running game (live values) ----
    int32_t skill, menuSkill;
    int32_t episode, menuEpisode;
    int32_t level, menuLevel;
    int32_t gameType, menuGameType;
    int32_t respawnMonsters, menuRespawnMonsters;
    int32_t respawnItems, menuRespawnItems;
    int32_t respawnInventory, menuRespawnInventory;
    int32_t monstersOff, menuMonstersOff;
    int32_t markers, menuMarkers;
    int32_t demoMode, menuDemoMode;
    int32_t playerCount; // configured player count, 1 in single player
    int32_t playerAi;    // the other players are driven by the game
    uint8_t startGame;   // a game is to be started by the outer loop
    uint8_t endOfGame;
    uint8_t startGameSpare;      // cleared with the two bytes before it
    int32_t brightness;          // four times the palette brightness 0 to 15
    int16_t pause;               // the game is paused
    int16_t cameraSprite;        // the sprite the view follows, -1 none
    int16_t lastLevel;           // the index plus 1 of the level played last, -1 for none
    int16_t nextLevel;           // the level the game asked to go to next, 0 for none
    uint8_t helpScreen;          // a full-screen help picture is shown
    uint8_t bonusScreen;         // the next level end shows the bonus screen
    int32_t bestTime;            // the stored best time of the current map in tics, negative when none
    uint8_t showOpponentWeapons; // the configured setting and the live one the view draws with
    uint8_t showWeapons;
    uint8_t godMode;      // the god-mode cheat: players take no damage
    uint8_t moneySpray;   // the use key throws money
    uint8_t fullMap;      // the overhead map shows every sector
    uint8_t noClip;       // the player walks through walls
    int32_t friendlyFire; // players of one side may hurt each other

    // ---- cells of game console variables ----
    int32_t crosshair, cl_autoaim, cl_automsg, cl_autorun, cl_autosave, cl_autosavedeletion, cl_maxautosaves;
    int32_t cl_autovote, cl_obituaries, cl_democams, cl_idplayers, cl_runmode, cl_showcoords, cl_viewbob;
    int32_t cl_weaponsway, cl_weaponswitch, color, crosshairscale, fov;
    int32_t hud_althud, hud_custom, hud_position, hud_bgstretch, hud_messagetime, hud_scale, hud_stats;
    int32_t hud_textscale, hud_weaponscale, hud_statusbarmode;
    int32_t hud_numbertile, hud_numberpal, hud_shadows, hud_flashing, hud_glowingquotes;
    int32_t gameMessages;   // the "Game messages:" option: 0 shows no quotes
    int32_t statusBarFlags; // bit 0x10: no frag bar
    int8_t menuTitlePal;    // palette of the menu titles
    int32_t in_joystick, in_mouse, in_aimmode, in_mousebias, in_mousedeadzone, in_mouseflip, in_mousesmoothing;
    int32_t mus_enabled, mus_device, mus_volume;
    int32_t r_camrefreshdelay, r_drawweapon, r_showfps, r_showfpsperiod, r_shadows, r_size, r_upscalefactor;
    int32_t r_precache, r_maxfpsoffset;
    int32_t snd_ambience, snd_enabled, snd_fxvolume, snd_mixrate, snd_numchannels, snd_numvoices;
    int32_t snd_reversestereo, snd_speech;
    int32_t team;
    char wchoice[17];

    // ---- the overhead map and the messages ----
    uint8_t mapMode;          // 0 hidden, 1 and 2 the two map views
    uint8_t lastMapMode;      // the mode Escape hid, 0 none
    uint8_t mapFollow;        // the map follows the viewed player
    int32_t followX, followY; // the map's own position while it does not follow
    int32_t followAngle;
    int32_t followSpeed; // scroll speed and turn the input builder gives the map while it does not follow
    int32_t followTurn;

    // ---- the music that plays (slot >> 6 and slot & 63 of the current music slot) ----
    int32_t musicEpisode, musicLevel;
    // ---- the level ends ----
    int16_t secretLevel; // the secret level an end button leads to (1 to 64), 0 none
    int32_t noExits;     // multiplayer: the level-end button kills whoever presses it
    // ---- HT: the tremor ----
    uint8_t tremorRedraw;     // 1 when a tremor has shaken the players
    int32_t tremorPhase;      // counts 0 to 6 and round, one step per tremor
    int32_t tremorPhaseShown; // the phase the view draws
    // ---- the network game's options without a pair above ----
    int32_t menuFriendlyFire;
    int32_t menuNoExits; // the pending form of noExits
};

extern GameSettings g_settings;

// The float console variable of the mouse sensitivity.
extern float sensitivity;
// The local player's preferred weapon order; the player record takes it over once it exists.
extern int32_t g_localWeaponOrder[10];
// The default weapon order and its text.
extern const int32_t g_defaultWeaponOrder[10];
extern const char g_defaultWeaponChoice[];

// ---- what the command line sets for the start-up ----
extern char g_bootMapName[256];    // the user map as given
extern char g_configFileName[256]; // "thornvel.cfg" unless "-cfg"
extern char g_playerName[32];
extern char g_commandLinePlayerName[256];
extern char g_netPassword[32];
extern uint16_t g_netPort;
extern int32_t g_netServerMode; // 1 server (3 a dedicated server in thornvel-gl)
extern int32_t g_commandSkipSetup;
extern int32_t g_commandSetup;
extern int32_t g_noLogo;
extern int32_t g_noSound; // 2 when "-ns" turned sound off
extern int32_t g_noMusic;
extern int32_t g_conDebug;
extern int32_t g_localPlayers; // local multiplayer count
extern int32_t g_weaponOrderGiven;
