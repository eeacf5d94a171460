// The game's console commands and cvars.
#include "consolecmds.h"

#include "cheats.h"
#include "config.h"
#include "control.h"
#include "game.h"
#include "gamestate.h"
#include "levelentry.h"
#include "levels.h"
#include "mainloop.h"
#include "netconnect.h"
#include "settings.h"

#include "playerstate.h"
#include "tilelabels.h"
#include "rotatesprite.h"
#include "savegame.h"
#include "sounddevice.h"
#include "view.h"
#include "hud.h"
#include "demo.h"
#include "spawn.h"
#include "actordata.h"
#include "sectorquery.h"
#include "playerlogic.h"
#include "menus.h"
#include "funckeys.h"
#include "conscript.h"

#include "baselayer.h"
#include "cache1d.h"
#include "glrenderer.h"
#include "maprecords.h"
#include "palette.h"
#include "screenshot.h"
#include "util.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Connects the in-game console to the game: a table binds setting names to the variables behind
// them, and a set of handlers carries out typed commands. Game_RegisterConsoleCommands hands both
// to the console at start-up. Setting a flagged cvar first runs the console's own handler, then
// Game_OnCvarChange brings dependent state such as the palette, view window or frame period in
// line. Handlers return 0 when they are done with a command, even after a refusal, and 1 to have
// its help shown. Several leave a request in shared state (g_consoleCheatRequest,
// g_quickSaveRequest, the player's modeFlags) instead of acting themselves.
uint32_t cl_cheatmask = 0;
// Variables for the rows of GameCvarTable that have no field in g_settings. The values given here
// are the defaults that hold until the console sets them.
int32_t demorec_diffs = 1, demorec_force = 0, demorec_difftics = 60, demorec_diffcompress = 1;
int32_t demorec_synccompress = 1, demorec_seeds = 1, demoplay_diffs = 1, demoplay_showsync = 1;
int32_t hud_showmapname = 1, in_mousemode = 1, osdhightile = 1, snd_tryformats = 1;
// Both have a derived reciprocal below, so code that writes them without going through the console
// must update that too.
float osdscale = 1.0f, r_ambientlight = 1.0f;
// Kept in step by Game_OnCvarChange, and 1.0 matches the defaults above. An osdscale of 2 gives
// 0.5. An r_ambientlight of 0 has no reciprocal and is given 256 instead.
float g_osdScaleReciprocal = 1.0f, g_ambientLightReciprocal = 1.0f;

namespace
{
// A flag of this file's own, stored with the CVAR_ bits in the same field. It must stay clear of
// the bits those use, or registration would pick the wrong handler for a row.
constexpr uint32_t PLAYER_OPTION = 0x80;
// A row needs this flag (or PLAYER_OPTION) for Game_OnCvarChange to run. A new branch there has no
// effect while its row lacks both, because the value then goes through the plain console handler.
constexpr uint32_t CHANGE = CVAR_FUNCPTR;
// A reference, not a copy, so the addresses taken in the table point into g_settings itself.
GameSettings &S = g_settings;
} // namespace

// The cast to void * drops the variable's type, so the compiler cannot check it against the CVAR_
// type. The two must be matched by hand: a type wider than the variable would let a write run into
// its neighbour. The last two values are the row's lower and upper limit.
#define CV(name, help, cell, type, flags, lo, hi)                                                                      \
    {                                                                                                                  \
        name, help, (void *)(cell), (type) | (flags), lo, hi                                                           \
    }

// Rows are registered in this order, and their addresses are given to the console, so the table
// has to stay in static storage. wchoice is passed without & because it is already an array. The
// THORNVEL_GL switches change which rows exist and, for cl_showcoords, the upper limit (2 with it,
// 1 without).
CvarRecord GameCvarTable[] = {
    CV("crosshair", "enable/disable crosshair", &S.crosshair, CVAR_BOOL, 0, 0, 1),
    CV("cl_autoaim", "enable/disable weapon autoaim", &S.cl_autoaim, CVAR_INT, PLAYER_OPTION, 0, 3),
    CV("cl_automsg", "enable/disable automatically sending messages to all players", &S.cl_automsg, CVAR_BOOL, 0, 0, 1),
    CV("cl_autorun", "enable/disable autorun", &S.cl_autorun, CVAR_BOOL, 0, 0, 1),
    CV("cl_autosave", "enable/disable autosaves", &S.cl_autosave, CVAR_BOOL, 0, 0, 1),
    CV("cl_autosavedeletion", "enable/disable automatic deletion of autosaves", &S.cl_autosavedeletion, CVAR_BOOL, 0, 0,
       1),
    CV("cl_maxautosaves", "number of autosaves to keep before deleting the oldest", &S.cl_maxautosaves, CVAR_INT, 0, 1,
       100),
    CV("cl_autovote", "enable/disable automatic voting", &S.cl_autovote, CVAR_INT, 0, 0, 2),
    CV("cl_cheatmask", "configure what cheats show in the cheats menu", &cl_cheatmask, CVAR_UINT, 0, 0, (int32_t)~0u),
    CV("cl_obituaries", "enable/disable multiplayer death messages", &S.cl_obituaries, CVAR_BOOL, 0, 0, 1),
    CV("cl_democams", "enable/disable demo playback cameras", &S.cl_democams, CVAR_BOOL, 0, 0, 1),
    CV("cl_idplayers", "enable/disable name display when aiming at opponents", &S.cl_idplayers, CVAR_BOOL, 0, 0, 1),
    CV("cl_runmode", "enable/disable modernized run key operation", &S.cl_runmode, CVAR_BOOL, 0, 0, 1),
#if THORNVEL_GL
    CV("cl_showcoords", "show your position in the game world", &S.cl_showcoords, CVAR_INT, 0, 0, 2),
#else
    CV("cl_showcoords", "show your position in the game world", &S.cl_showcoords, CVAR_INT, 0, 0, 1),
#endif
    CV("cl_viewbob", "enable/disable player head bobbing", &S.cl_viewbob, CVAR_BOOL, 0, 0, 1),
    CV("cl_weaponsway", "enable/disable player weapon swaying", &S.cl_weaponsway, CVAR_BOOL, 0, 0, 1),
    CV("cl_weaponswitch", "enable/disable auto weapon switching", &S.cl_weaponswitch, CVAR_INT, PLAYER_OPTION, 0, 7),
    CV("color", "changes player palette", &S.color, CVAR_INT, PLAYER_OPTION, 0, 255),
    CV("crosshairscale", "changes the size of the crosshair", &S.crosshairscale, CVAR_INT, 0, 10, 100),
    CV("demorec_diffs", "enable/disable diff recording in demos", &demorec_diffs, CVAR_BOOL, 0, 0, 1),
    CV("demorec_force", "enable/disable forced demo recording", &demorec_force, CVAR_BOOL, CVAR_NOSAVE, 0, 1),
    CV("demorec_difftics", "sets game tic interval after which a diff is recorded", &demorec_difftics, CVAR_INT, 0, 2,
       1800),
    CV("demorec_diffcompress", "Compression method for diffs. (0: none, 1: ZQLZW)", &demorec_diffcompress, CVAR_INT, 0,
       0, 1),
    CV("demorec_synccompress", "Compression method for input. (0: none, 1: ZQLZW)", &demorec_synccompress, CVAR_INT, 0,
       0, 1),
    CV("demorec_seeds", "enable/disable recording of random seed for later sync checking", &demorec_seeds, CVAR_BOOL, 0,
       0, 1),
    CV("demoplay_diffs", "enable/disable application of diffs in demo playback", &demoplay_diffs, CVAR_BOOL, 0, 0, 1),
    CV("demoplay_showsync", "enable/disable display of sync status", &demoplay_showsync, CVAR_BOOL, 0, 0, 1),
#if !THORNVEL_GL
    CV("fov", "change the field of view", &S.fov, CVAR_INT, CHANGE, 75, 120),
#endif
    CV("hud_althud", "enable/disable alternate mini-hud", &S.hud_althud, CVAR_BOOL, 0, 0, 1),
    CV("hud_custom", "change the custom hud", &S.hud_custom, CVAR_INT, 0, 0, 0),
    CV("hud_position", "aligns the status bar to the bottom/top", &S.hud_position, CVAR_BOOL, 0, 0, 1),
    CV("hud_bgstretch", "enable/disable background image stretching in wide resolutions", &S.hud_bgstretch, CVAR_BOOL,
       0, 0, 1),
    CV("hud_messagetime", "length of time to display multiplayer chat messages", &S.hud_messagetime, CVAR_INT, 0, 0,
       3600),
    CV("hud_numbertile", "first tile in alt hud number set", &S.hud_numbertile, CVAR_INT, 0, 0, 30694),
    CV("hud_numberpal", "pal for alt hud numbers", &S.hud_numberpal, CVAR_INT, 0, 0, 255),
    CV("hud_shadows", "enable/disable althud shadows", &S.hud_shadows, CVAR_BOOL, 0, 0, 1),
    CV("hud_flashing", "enable/disable althud flashing", &S.hud_flashing, CVAR_BOOL, 0, 0, 1),
    CV("hud_glowingquotes", "enable/disable \"glowing\" quote text", &S.hud_glowingquotes, CVAR_BOOL, 0, 0, 1),
    CV("hud_scale", "changes the hud scale", &S.hud_scale, CVAR_INT, CHANGE, 36, 100),
    CV("hud_showmapname", "enable/disable map name display on load", &hud_showmapname, CVAR_BOOL, 0, 0, 1),
    CV("hud_stats", "enable/disable level statistics display", &S.hud_stats, CVAR_BOOL, 0, 0, 1),
    CV("hud_textscale", "sets multiplayer chat message size", &S.hud_textscale, CVAR_INT, 0, 100, 400),
    CV("hud_weaponscale", "changes the weapon scale", &S.hud_weaponscale, CVAR_INT, 0, 10, 100),
    CV("hud_statusbarmode", "change overlay mode of status bar", &S.hud_statusbarmode, CVAR_BOOL, CHANGE, 0, 1),
    CV("in_joystick", "enables input from the joystick if it is present", &S.in_joystick, CVAR_BOOL, CHANGE, 0, 1),
    CV("in_mouse", "enables input from the mouse if it is present", &S.in_mouse, CVAR_BOOL, CHANGE, 0, 1),
    CV("in_aimmode", "0:toggle, 1:hold to aim", &S.in_aimmode, CVAR_BOOL, 0, 0, 1),
    CV("in_mousebias",
       "emulates the original mouse code's weighting of input towards whichever axis is moving the most at any given "
       "time",
       &S.in_mousebias, CVAR_INT, 0, 0, 32),
    CV("in_mousedeadzone", "amount of mouse movement to filter out", &S.in_mousedeadzone, CVAR_INT, 0, 0, 512),
    CV("in_mouseflip", "invert vertical mouse movement", &S.in_mouseflip, CVAR_BOOL, 0, 0, 1),
    CV("in_mousemode", "toggles vertical mouse view", &in_mousemode, CVAR_BOOL, 0, 0, 1),
    CV("in_mousesmoothing", "enable/disable mouse input smoothing", &S.in_mousesmoothing, CVAR_BOOL, 0, 0, 1),
    CV("mus_enabled", "enables/disables music", &S.mus_enabled, CVAR_BOOL, 0, 0, 1),
#if !THORNVEL_GL
    CV("mus_device", "music device", &S.mus_device, CVAR_INT, 0, 0, 5),
#endif
    CV("mus_volume", "controls music volume", &S.mus_volume, CVAR_INT, 0, 0, 255),
    CV("osdhightile", "enable/disable hires art replacements for console text", &osdhightile, CVAR_BOOL, 0, 0, 1),
    CV("osdscale", "adjust console text size", &osdscale, CVAR_FLOAT, CHANGE, 1, 4),
    CV("r_camrefreshdelay", "minimum delay between security camera sprite updates, 120 = 1 second",
       &S.r_camrefreshdelay, CVAR_INT, 0, 1, 240),
    CV("r_drawweapon", "enable/disable weapon drawing", &S.r_drawweapon, CVAR_INT, 0, 0, 2),
    CV("r_showfps", "show the frame rate counter", &S.r_showfps, CVAR_INT, 0, 0, 3),
#if !THORNVEL_GL
    CV("r_showfpsperiod", "time in seconds before averaging min and max stats for r_showfps 2+", &S.r_showfpsperiod,
       CVAR_INT, 0, 0, 5),
#endif
    CV("r_shadows", "enable/disable sprite and model shadows", &S.r_shadows, CVAR_BOOL, 0, 0, 1),
    CV("r_size", "change size of viewable area", &S.r_size, CVAR_INT, CHANGE, 0, 64),
    CV("r_rotatespritenowidescreen", "pass bit 1024 to all CON rotatesprite calls", &r_rotatespritenowidescreen,
       CVAR_BOOL, CHANGE, 0, 1),
    CV("r_upscalefactor",
       "increase performance by rendering at upscalefactor less than the screen resolution and upscale to the full "
       "resolution in the software renderer",
       &S.r_upscalefactor, CVAR_INT, CHANGE, 1, 16),
    CV("r_precache", "enable/disable the pre-level caching routine", &S.r_precache, CVAR_BOOL, 0, 0, 1),
    CV("r_ambientlight", "sets the global map light level", &r_ambientlight, CVAR_FLOAT, CHANGE, 0, 10),
    CV("r_maxfps", "limit the frame rate", &timerMaxFps, CVAR_INT, CHANGE, 0, 1000),
#if !THORNVEL_GL
    CV("r_maxfpsoffset", "menu-controlled offset for r_maxfps", &S.r_maxfpsoffset, CVAR_INT, CHANGE, -10, 10),
#endif
    CV("sensitivity", "changes the mouse sensitivity", &sensitivity, CVAR_FLOAT, CHANGE, 0, 25),
    CV("skill", "changes the game skill setting", &S.skill, CVAR_INT, CVAR_NOSAVE | CHANGE, 0, 5),
    CV("snd_ambience", "enables/disables ambient sounds", &S.snd_ambience, CVAR_BOOL, 0, 0, 1),
    CV("snd_enabled", "enables/disables sound effects", &S.snd_enabled, CVAR_BOOL, 0, 0, 1),
    CV("snd_fxvolume", "controls volume for sound effects", &S.snd_fxvolume, CVAR_INT, 0, 0, 255),
    CV("snd_mixrate", "sound mixing rate", &S.snd_mixrate, CVAR_INT, 0, 0, 48000),
    CV("snd_numchannels", "the number of sound channels", &S.snd_numchannels, CVAR_INT, 0, 0, 2),
    CV("snd_numvoices", "the number of concurrent sounds", &S.snd_numvoices, CVAR_INT, 0, 1, 128),
    CV("snd_reversestereo", "reverses the stereo channels", &S.snd_reversestereo, CVAR_BOOL, 0, 0, 1),
    CV("snd_speech", "enables/disables player speech", &S.snd_speech, CVAR_INT, 0, 0, 5),
#if !THORNVEL_GL
    CV("snd_tryformats",
       "enables/disables automatic discovery of replacement sounds and music in .flac and .ogg formats",
       &snd_tryformats, CVAR_BOOL, 0, 0, 1),
#endif
    CV("team", "change team in multiplayer", &S.team, CVAR_INT, PLAYER_OPTION, 0, 3),
    CV("vid_gamma", "adjusts gamma component of gamma ramp", &vid_gamma, CVAR_FLOAT, CHANGE, 0, 10),
    CV("vid_contrast", "adjusts contrast component of gamma ramp", &vid_contrast, CVAR_FLOAT, CHANGE, 0, 10),
    CV("vid_brightness", "adjusts brightness component of gamma ramp", &vid_brightness, CVAR_FLOAT, CHANGE, 0, 10),
    CV("wchoice", "sets weapon autoselection order", S.wchoice, CVAR_STRING, CHANGE, 0, 17),
};
#undef CV
// Taken from the array itself, so the registration loop follows whichever rows the build contains.
const int32_t GameCvarCount = (int32_t)(sizeof(GameCvarTable) / sizeof(GameCvarTable[0]));
#if THORNVEL_GL
// Catches a row lost or added by accident. A deliberate change to a row shared by both builds has
// to be counted here and in the other branch.
static_assert(sizeof(GameCvarTable) / sizeof(GameCvarTable[0]) == 80);
#else
// The five rows more than the other build are fov, mus_device, r_showfpsperiod, r_maxfpsoffset and
// snd_tryformats.
static_assert(sizeof(GameCvarTable) / sizeof(GameCvarTable[0]) == 85);
#endif

namespace
{
// The result can be null when no state exists for the local player, so callers test it or first
// rely on localInGame.
PlayerState *localPlayer(void)
{
    return g_playerState[g_myPlayer];
}

// A true result also proves that localPlayer() is not null, which the commands use before they
// write to the player.
bool localInGame(void)
{
    const PlayerState *ps = localPlayer();
    return ps && (ps->modeFlags & PLAYERMODE_GAME);
}

// Tests the number of players actually taking part, g_numPlayers, not the playerCount setting that
// cmdRestartMap looks at.
bool singlePlayerInGame(void)
{
    return g_numPlayers == 1 && localInGame();
}

// Turns the limit in frames per second into the length of one frame, in ticks of the timer's
// counter.
void applyFrameLimit(void)
{
    // 0 means no limit and must escape the clamp. Other values are forced into 30..1000 and
    // written back, so a request for 10 reads as 30 afterwards.
    if (timerMaxFps)
        timerMaxFps = timerMaxFps < 30 ? 30 : timerMaxFps > 1000 ? 1000 : timerMaxFps;
    // The offset is added after the clamp and is not written back: a limit of 60 with an offset of
    // -2 paces at 58 while timerMaxFps stays 60.
    const int32_t fps = timerMaxFps + g_settings.r_maxfpsoffset;
    // A sum of 0 would divide by zero, so it gives a period of 0.0. With a counter of 1000000
    // ticks per second and 50 fps, the period is 20000.
    timerFramePeriod = fps == 0 ? 0.0 : (double)timerCounterFrequency() / (double)fps;
}

// The weapon order of wchoice; only digits are weapon numbers, so the order takes the text up to its first other
// character.
void applyWeaponChoice(const OsdArgs *args)
{
    // A value was given only when there is exactly one argument. Otherwise the order, the text and
    // the pending flag stay as they are.
    if (args->count != 1)
        return;
    // An order already placed in g_localWeaponOrder takes precedence over the text: wchoice is
    // rewritten from it, so both say the same.
    if (g_weaponOrderGiven)
    {
        // Each entry must be 0..9 for this to give one digit per weapon.
        for (int32_t i = 0; i < 10; i++)
            g_settings.wchoice[i] = (char)('0' + g_localWeaponOrder[i]);
        // Ten digits take positions 0..9, so the terminator goes at 10.
        g_settings.wchoice[10] = 0;
    }
    else if (g_settings.wchoice[0])
    {
        // n carries over from the reading loop to the filling loop, so between them they write
        // each of the ten places once.
        int32_t n = 0;
        for (; n < 10 && g_settings.wchoice[n] >= '0' && g_settings.wchoice[n] <= '9'; n++)
            g_localWeaponOrder[n] = g_settings.wchoice[n] - '0';
        // Places without a digit get 2, except the last, which gets 1. The text "3457" becomes 3 4
        // 5 7 2 2 2 2 2 1. Ten digits leave nothing to fill.
        for (; n < 10; n++)
            g_localWeaponOrder[n] = n == 9 ? 1 : 2;
    }
    // The flag covers one change. Once it is cleared, the next value typed for wchoice is read as
    // text again.
    g_weaponOrderGiven = 0;
}

// Shared by the cheat commands. It does not run the cheat but leaves its slot number for the game
// to pick up. A refusal prints its own message and still returns 0, so the help does not follow
// it.
int requestCheat(int32_t slot, const char *refusal)
{
    if (!singlePlayerInGame())
    {
        osdWriteString(refusal);
        return 0;
    }
    // There is one cell for the request, so a second cheat command given before the first is
    // picked up replaces it.
    g_consoleCheatRequest = slot;
    return 0;
}

int cmdGod(const OsdArgs *)
{
    // Slot 0 is a real cheat, which is why an idle request is -1 and not 0.
    return requestCheat(0, "god: Not in a single-player game.\n");
}

int cmdNoClip(const OsdArgs *)
{
    // The slot number must agree with the cheat numbering used where the request is carried out.
    return requestCheat(20, "noclip: Not in a single-player game.\n");
}

// The number typed is passed on as the slot itself, in the same numbering that god (0) and noclip
// (20) use.
int cmdActivateCheat(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    return requestCheat(atoi(args->args[0]), "activatecheat: Not in a single-player game.\n");
}

// A whole decimal number with nothing after it.
bool readWhole(const char *text, int32_t *value)
{
    char *end = nullptr;
    const long v = strtol(text, &end, 10);
    // Refuses text without digits, text with something after them and values outside the range,
    // leaving *value untouched. "12" gives 12, while "12a" and "" fail. The lower limit is
    // -2147483647, so -2147483648 is refused too.
    if (end == text || *end || v < -2147483647L || v > 2147483647L)
        return false;
    *value = (int32_t)v;
    return true;
}

// Volume and level are typed counting from 1 and used counting from 0. A running game is asked to
// change level through the cheat request; from outside a game, a new one is started here.
int cmdChangeLevel(const OsdArgs *args)
{
    int32_t volume = 0, level = 0;
    // The count is tested first, so the arguments are read only when both exist.
    if (args->count != 2 || !readWhole(args->args[0], &volume) || !readWhole(args->args[1], &level) || volume < 1 ||
        level < 1)
        return 1;
    // Has to come before the level check, which uses the volume to index g_levels.
    if (volume > g_volumeCount)
    {
        osdWriteFormatted("changelevel: invalid volume number (range 1-%d)\n", g_volumeCount);
        return 0;
    }
    // The table holds MAXLEVELS entries per volume, so volume 2 level 3 is entry MAXLEVELS + 2. A
    // level above MAXLEVELS would land in the next volume's entries. An entry without a file name
    // is not a level.
    if (level > MAXLEVELS || !g_levels[(volume - 1) * MAXLEVELS + level - 1].fileName)
    {
        osdWriteString("changelevel: invalid level number\n");
        return 1;
    }
    if (g_numPlayers > 1)
        return 0;
    if (localInGame())
    {
        // The two arguments belong to request 2 and hold the zero-based volume and level.
        g_consoleCheatRequest = 2;
        g_consoleCheatArgs[0] = volume - 1;
        g_consoleCheatArgs[1] = level - 1;
        return 0;
    }
    // Drops a request still waiting, so that it does not take effect in the game about to start.
    g_consoleCheatRequest = -1;
    g_settings.menuEpisode = volume - 1;
    g_settings.menuLevel = level - 1;
    // The active setting and the menu's copy are reset together, so the menu shows what the new
    // game uses.
    g_settings.monstersOff = g_settings.menuMonstersOff = 0;
    g_settings.menuRespawnItems = g_settings.menuRespawnInventory = 0;
    g_settings.playerCount = 1;
    // The new game is set up before the level is entered. A nonzero result from entering means
    // there is no level to play, and control goes back to the menu.
    Game_BeginNewGame(volume - 1, level - 1, g_settings.skill);
    if (Game_EnterLevel(PLAYERMODE_GAME))
        Game_EndToMenu();
    return 0;
}

// map name: plays the user map; the listing of maps is not offered yet, so a pattern or no name gives the help.
int cmdMap(const OsdArgs *args)
{
    if (args->count != 1 || strchr(args->args[0], '*'))
        return 1;
    char name[256];
    // The dot is searched for after the last slash, so one in a folder name does not count:
    // "my.maps/arena" still becomes "my.maps/arena.map".
    const char *base = strrchr(args->args[0], '/');
    const bool hasExtension = strchr(base ? base + 1 : args->args[0], '.') != nullptr;
    // snprintf returns the length the whole text needs, so a result of at least the buffer size
    // means the name was cut. It is refused, since a shortened name could be another file.
    if (snprintf(name, sizeof(name), "%s%s", args->args[0], hasExtension ? "" : ".map") >= (int)sizeof(name))
        return 1;
    // Opened just to learn whether the file exists, and closed again below. The level code loads
    // the map later by name.
    const GroupHandle h = groupFileOpenModDirFirst(name, 0);
    if (h < 0)
    {
        osdWriteFormatted("^10^S0map: file \"%s\" not found.\n", name);
        return 0;
    }
    groupFileClose(h);
    // The name is stored with a leading slash. It has to be in place before the level is entered
    // or restarted, because the level numbers used below do not name the file.
    if (snprintf(g_bootMapName, sizeof(g_bootMapName), "/%s", name) >= (int)sizeof(g_bootMapName))
        return 1;
    if (g_numPlayers > 1)
        return 0;
    g_consoleCheatRequest = -1;
    // Episode 0, level 7 (both counted from 0) stand for the user map. They must match the numbers
    // passed to Game_BeginNewGame.
    g_settings.menuEpisode = 0;
    g_settings.menuLevel = 7;
    g_settings.monstersOff = g_settings.menuMonstersOff = 0;
    g_settings.menuRespawnItems = g_settings.menuRespawnInventory = 0;
    g_settings.playerCount = 1;
    Game_BeginNewGame(0, 7, g_settings.skill);
    // A running game is only marked for restart, which replaces the mode flags as a whole and
    // leaves the level change to the main loop. With no game running, the level is entered at
    // once.
    if (localInGame())
        localPlayer()->modeFlags = PLAYERMODE_RESTART;
    else if (Game_EnterLevel(PLAYERMODE_GAME))
        Game_EndToMenu();
    return 0;
}

// Health, ammo and armor are written straight into the player's state. The other items go through
// the cheat request: 1 for all, 21 weapons, 22 inventory, 23 keys.
int cmdGive(const OsdArgs *args)
{
    PlayerState *ps = localPlayer();
    // The order matters: singlePlayerInGame proves that ps is not null before deadCounter is read.
    if (!singlePlayerInGame() || ps->deadCounter)
    {
        osdWriteString("give: Cannot give while dead or not in a single-player game.\n");
        return 0;
    }
    if (args->count != 1)
        return 1;
    const char *what = args->args[0];
    if (!strcasecmp(what, "all"))
        g_consoleCheatRequest = 1;
    else if (!strcasecmp(what, "health"))
    {
        // Gives twice the maximum, so a maxHealth of 100 sets 200. The sprite index is checked
        // because it is used directly as an array index.
        if (ps->spriteIndex >= 0 && ps->spriteIndex < MAX_SPRITES)
            spriteArray[ps->spriteIndex].extra = (int16_t)(ps->maxHealth * 2);
    }
    else if (!strcasecmp(what, "weapons"))
        g_consoleCheatRequest = 21;
    else if (!strcasecmp(what, "ammo"))
        for (int32_t w = 15; w >= PISTOL_WEAPON; w--)
            ps->ammo[w] = ps->maxAmmo[w];
    else if (!strcasecmp(what, "armor"))
        ps->inventoryAmount[3] = 100;
    else if (!strcasecmp(what, "keys"))
        g_consoleCheatRequest = 23;
    else if (!strcasecmp(what, "inventory"))
        g_consoleCheatRequest = 22;
    else
        return 1;
    return 0;
}

int cmdRestartMap(const OsdArgs *)
{
    // With more than one player configured, or outside a game, the command does nothing and prints
    // nothing.
    if (localInGame() && g_settings.playerCount == 1)
        localPlayer()->modeFlags = PLAYERMODE_RESTART;
    return 0;
}

// Leaves 1 in g_quickSaveRequest. cmdQuickLoad leaves 2 in the same cell, so of two commands given
// before it is read, the later one counts.
int cmdQuickSave(const OsdArgs *)
{
    if (!localInGame())
        osdWriteString("quicksave: not in a game.\n");
    else
        g_quickSaveRequest = 1;
    return 0;
}

int cmdQuickLoad(const OsdArgs *)
{
    if (!localInGame())
        osdWriteString("quickload: not in a game.\n");
    else
        g_quickSaveRequest = 2;
    return 0;
}

// One handler serves every gamefunc_ command and finds out from the command's own name which
// button is meant.
int cmdGameFunction(const OsdArgs *args)
{
    // 9 is the length of "gamefunc_", so the lookup gets just the function name.
    const int32_t f = Config_FindGameFunction(args->name + 9);
    // Counts as a press of the button. The range check also keeps a failed lookup away from the
    // array.
    if (f >= 0 && f < CONTROL_FUNCTIONS)
        controlAccumulators[f] = 1;
    return 0;
}

// The position in this list is the button number used by the control code, so the order must not
// change. The wheel directions sit at 4 and 5, between mouse4 and mouse5.
const char *const MouseButtonNames[CONTROL_MOUSE_BUTTONS] = {"mouse1",   "mouse2", "mouse3", "mouse4", "mwheelup",
                                                             "mwheeldn", "mouse5", "mouse6", "mouse7", "mouse8"};

// The binding slot of a key or mouse-button name (keys first), -1 when neither.
int32_t findBindSlot(const char *name)
{
    for (const KeyNameRow &row : KeyNameTable)
        if (!strcasecmp(row.name, name))
            return row.code;
    // Mouse buttons follow the 256 key codes: "mwheelup" is button 4 and gives slot 260. Callers
    // subtract 256 to get the button back.
    for (int32_t i = 0; i < CONTROL_MOUSE_BUTTONS; i++)
        if (!strcasecmp(MouseButtonNames[i], name))
            return 256 + i;
    return -1;
}

// Both name and command must be set, which the callers check first.
void printBinding(const KeyBinding &b)
{
    osdWriteFormatted("%-9s %s\"%s\"\n", b.keyName, b.repeat ? "" : "norepeat ", b.command);
}

// Each gamefunc_ name in the text (ended by ';' or the text's end) gets the key as its first key.
void bindFunctionKeys(const char *text, int32_t key)
{
    static const char prefix[] = "gamefunc_";
    for (const char *p = strstr(text, prefix); p; p = strstr(p, prefix))
    {
        // sizeof counts the terminator as well, hence the -1.
        p += sizeof(prefix) - 1;
        const size_t len = strcspn(p, ";");
        char name[64];
        // A name of 64 characters or more would not fit with its terminator and is passed over.
        if (len < sizeof(name))
        {
            memcpy(name, p, len);
            name[len] = 0;
            const int32_t f = Config_FindGameFunction(name);
            if (f >= 0 && f < GAMEFUNC_COUNT)
            {
                // The old first key moves to second place before it is overwritten, and the old
                // second key is dropped. Keys {17, 200} bound to 30 become {30, 17}.
                g_settings.keyPairs[f][1] = g_settings.keyPairs[f][0];
                g_settings.keyPairs[f][0] = (uint8_t)key;
                // The console keeps its own toggle key, so function 52 has to pass the change on.
                if (f == 52)
                    Config_SetConsoleToggleKey(key);
            }
        }
        // Continues at the ';' or at the end of the text, where the next search finds nothing and
        // the loop ends.
        p += len;
    }
}

// With no argument it lists the bindings, with a key alone it shows that one, and with more it
// assigns the rest of the line to the key. An unknown key gives the help.
int cmdBind(const OsdArgs *args)
{
    if (args->count == 0)
    {
        osdWriteString("Current key bindings:\n");
        bool any = false;
        for (const KeyBinding &b : keyBindings)
            if (b.keyName && b.command)
            {
                printBinding(b);
                any = true;
            }
        if (!any)
            osdWriteString("No binds found.\n");
        return 0;
    }
    // Tested before the key lookup, because "showkeys" is not a key name and would be refused
    // there.
    if (args->count == 1 && !strcasecmp(args->args[0], "showkeys"))
    {
        for (const KeyNameRow &row : KeyNameTable)
            osdWriteFormatted("%s\n", row.name);
        for (const char *name : MouseButtonNames)
            osdWriteFormatted("%s\n", name);
        return 0;
    }
    const int32_t slot = findBindSlot(args->args[0]);
    if (slot < 0)
        return 1;
    if (args->count == 1)
    {
        const KeyBinding &b = keyBindings[slot];
        if (b.command && b.keyName)
            printBinding(b);
        else
            osdWriteFormatted("%s is unbound\n",
                              slot < 256 ? Control_KeyNameByCode(slot) : MouseButtonNames[slot - 256]);
        return 0;
    }
    // The word sits between key and command, so in "bind F5 norepeat quicksave" the command starts
    // at argument 2 instead of 1.
    const bool norepeat = !strcasecmp(args->args[1], "norepeat");
    const int32_t first = norepeat ? 2 : 1;
    std::string text;
    // The console has already split the line, so the words are joined again with one space between
    // them.
    for (int32_t i = first; i < args->count; i++)
    {
        if (i > first)
            text += ' ';
        text += args->args[i];
    }
    // Mouse buttons get the command alone. The key pairs hold key codes, so bindFunctionKeys runs
    // just for keys.
    if (slot >= 256)
        Control_AssignMouseCommand(slot - 256, text.c_str(), norepeat ? 0 : 1, MouseButtonNames[slot - 256]);
    else
    {
        Control_AssignKeyCommand(slot, text.c_str(), norepeat ? 0 : 1, Control_KeyNameByCode(slot));
        bindFunctionKeys(text.c_str(), slot);
    }
    // The line is echoed when typed by hand but not when a script runs it, which would fill the
    // console with its bindings.
    if (!osdIsExecutingScript())
        osdWriteFormatted("%s\n", args->raw);
    return 0;
}

int cmdUnbind(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    // Searches the tables itself instead of calling findBindSlot, so the message can use the
    // table's spelling of the key.
    for (const KeyNameRow &row : KeyNameTable)
        if (!strcasecmp(row.name, args->args[0]))
        {
            Control_RemoveKeyCommand(row.code);
            osdWriteFormatted("unbound key %s\n", row.name);
            return 0;
        }
    for (int32_t i = 0; i < CONTROL_MOUSE_BUTTONS; i++)
        if (!strcmp(MouseButtonNames[i], args->args[0]))
        {
            Control_RemoveMouseCommand(i);
            osdWriteFormatted("unbound %s\n", MouseButtonNames[i]);
            return 0;
        }
    return 1;
}

int cmdUnbindAll(const OsdArgs *)
{
    for (int32_t k = 0; k < 256; k++)
        Control_RemoveKeyCommand(k);
    for (int32_t b = 0; b < CONTROL_MOUSE_BUTTONS; b++)
        Control_RemoveMouseCommand(b);
    // Removing the commands would still leave the game functions with their keys, so both keys of
    // each function are overwritten with 0xFF as well.
    memset(g_settings.keyPairs, 0xFF, sizeof(g_settings.keyPairs));
    if (!osdIsExecutingScript())
        osdWriteString("unbound all controls\n");
    return 0;
}

// Unreadable numbers show the colour and the help like a wrong count.
int cmdCrosshairColor(const OsdArgs *args)
{
    int32_t rgb[3] = {};
    // The count is settled first, and the loop stops at the first unreadable number, so no missing
    // argument is read.
    bool ok = args->count == 3;
    for (int32_t i = 0; ok && i < 3; i++)
        ok = readWhole(args->args[i], &rgb[i]);
    if (!ok)
    {
        osdWriteFormatted("crosshaircolor: r:%d g:%d b:%d\n", g_crosshairColor.r, g_crosshairColor.g,
                          g_crosshairColor.b);
        return 1;
    }
    // Keeps the low eight bits, so values outside 0..255 wrap instead of stopping at the limit:
    // 256 becomes 0 and -1 becomes 255.
    Hud_SetCrosshairColor(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
    if (!osdIsExecutingScript())
        osdWriteFormatted("%s\n", args->raw);
    return 0;
}

int cmdAddPath(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    searchPathAdd(args->args[0], 0);
    return 0;
}

int cmdInitGroupFile(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    groupFileAdd(args->args[0]);
    return 0;
}

int cmdScreenshot(const OsdArgs *args)
{
    // PNG is the default: no argument, or an argument other than "tga" in either case, ends up
    // there.
    if (args->count == 1 && !strcasecmp(args->args[0], "tga"))
        imageSaveScreenshotTga("brax0000.png", 0);
    else
        imageSaveScreenshotPng("brax0000.png", 0);
    return 0;
}

// Prints one row for each tile whose actor code has run, named by its label where one exists.
int cmdPrintTimes(const OsdArgs *)
{
    bool header = false;
    for (int32_t tile = 0; tile < GAME_TILE_COUNT; tile++)
    {
        const ActorTimeStats &t = g_actorTimes[tile];
        // Also keeps the mean below from dividing by zero.
        if (!t.count)
            continue;
        // Printed with the first row, so nothing appears when no actor has been timed.
        if (!header)
        {
            osdWriteString("\nactor times: tile, total calls, total time [ms], {min,mean,max} time/call [us]\n");
            header = true;
        }
        char name[LABEL_NAME_SIZE];
        // The number serves as the name unless a label is found.
        snprintf(name, sizeof(name), "%d", tile);
        // Other constants can have the same value as a tile, so the label must also be marked as
        // an actor. The first match wins.
        for (int32_t i = 0; i < g_labelCnt; i++)
            if (g_labelValue[i] == tile && (g_labelType[i] & LABEL_ACTOR) && g_labelName[i][0])
            {
                snprintf(name, sizeof(name), "%.*s", LABEL_NAME_SIZE - 1, g_labelName[i]);
                break;
            }
        // Times are held in milliseconds, and the per-call figures are multiplied by 1000 for
        // microseconds. A total of 6 ms over 3 calls prints a mean of 2000.
        osdWriteFormatted("%17s, %8d, %9.3f, %9.3f, %9.3f, %9.3f,\n", name, t.count, t.total, t.min * 1000.0,
                          t.total * 1000.0 / t.count, t.max * 1000.0);
    }
    return 0;
}

int cmdCmenu(const OsdArgs *args)
{
    int32_t id = 0;
    if (args->count != 1 || !readWhole(args->args[0], &id))
        return 1;
    if (g_numPlayers > 1)
    {
        osdWriteString("Command not allowed in multiplayer\n");
        return 0;
    }
    // The menu has to be open before it can be switched to the page asked for. One already open is
    // not opened again.
    if (!(localPlayer()->modeFlags & PLAYERMODE_MENU))
        Menu_ShowForPlayer(g_myPlayer);
    Menu_Change(id);
    return 0;
}

// E<episode>L<level>, letters in either case, the numbers decimal with nothing after them.
int cmdMusic(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    const char *text = args->args[0];
    // The digit test comes before strtol because that would also accept a sign or spaces. Empty
    // text fails on its first character, so the second is not read.
    if (toupper((unsigned char)text[0]) != 'E' || !isdigit((unsigned char)text[1]))
        return 1;
    char *end = nullptr;
    // Reading stops at the first character that is not a digit, which must be the L.
    const long episode = strtol(text + 1, &end, 10);
    if (toupper((unsigned char)*end) != 'L' || !isdigit((unsigned char)end[1]))
        return 1;
    char *tail = nullptr;
    const long level = strtol(end + 1, &tail, 10);
    if (*tail)
        return 1;
    // Checked while the values are still long, so the slot below cannot overflow on a huge number.
    if (episode < 1 || episode > 7 || level < 1 || level > MAXLEVELS)
    {
        osdWriteFormatted("%s is not a valid episode/level number pair\n", text);
        return 0;
    }
    // The same layout as the level table, counting from 0: E1L1 is slot 0 and E2L3 is MAXLEVELS +
    // 2.
    const int32_t slot = (int32_t)((episode - 1) * MAXLEVELS + level - 1);
    // The hook may be unset, which counts as having no music. A nonzero result means the slot
    // could not be started.
    if (!g_functionKeyHooks.startLevelMusic || g_functionKeyHooks.startLevelMusic(slot) != 0)
    {
        osdWriteFormatted("No music defined for %s\n", text);
        return 0;
    }
    // Announced only after the music has started, and optional in the same way.
    if (g_functionKeyHooks.announceMusic)
        g_functionKeyHooks.announceMusic();
    return 0;
}

// Applied to the depth that will be used, whether it was typed or taken over from the settings.
bool validDepth(int32_t bpp)
{
    return bpp == 8 || bpp == 16 || bpp == 32;
}

// After a mode set: the palette again on the next frame, and the view window for the new size.
void afterModeSet(void)
{
    g_restorePalette = 1;
    Screen_UpdateViewWindow();
}

// One number is the depth, two are width and height, a third adds the depth and a fourth full
// screen. "vidmode 32" keeps the size, and "vidmode 1280 720" keeps the depth.
int cmdVidMode(const OsdArgs *args)
{
    if (args->count < 1 || args->count > 4)
        return 1;
    int32_t v[4] = {};
    for (int32_t i = 0; i < args->count; i++)
        if (!readWhole(args->args[i], &v[i]))
            return 1;
    // Starts from the current settings, so values that were not given stay as they are.
    int32_t width = g_settings.screenWidth, height = g_settings.screenHeight, bpp = g_settings.screenBpp;
    int32_t fullscreen = g_settings.fullscreen;
    if (args->count == 1)
        bpp = v[0];
    else
    {
        width = v[0];
        height = v[1];
        if (args->count >= 3)
            bpp = v[2];
        if (args->count == 4)
            fullscreen = v[3] != 0;
    }
    if (!validDepth(bpp))
        return 1;
    // The settings are changed only after the mode is up. Until then they describe the last
    // working mode, which the other branch needs to go back to.
    if (videoEnter3DMode(fullscreen, width, height, bpp, videoUpscale) == 0)
    {
        g_settings.screenWidth = width;
        g_settings.screenHeight = height;
        g_settings.screenBpp = bpp;
        g_settings.fullscreen = (uint8_t)fullscreen;
    }
    else
    {
        sysWriteString("vidmode: Mode change failed!\n");
        // With neither the new nor the previous mode available there is no screen to continue on,
        // so the game ends.
        if (videoEnter3DMode(g_settings.fullscreen, g_settings.screenWidth, g_settings.screenHeight,
                             g_settings.screenBpp, videoUpscale) != 0)
            Game_Exit("vidmode: Reset failed!\n");
    }
    afterModeSet();
    return 0;
}

int cmdRestartVid(const OsdArgs *)
{
    // The mode asked for is the one already stored. The old one is invalidated first so that it is
    // really set again.
    videoInvalidateMode();
    if (videoEnter3DMode(g_settings.fullscreen, g_settings.screenWidth, g_settings.screenHeight, g_settings.screenBpp,
                         g_settings.r_upscalefactor) != 0)
        Game_Exit("restartvid: Reset failed...\n");
    afterModeSet();
    return 0;
}

// The tile of a spawn request: a decimal number, else a label (exact name first, then without case); false when
// neither names one.
bool spawnTile(const char *text, int32_t *tile)
{
    // A leading digit settles that it is a number, so "12abc" fails instead of being looked up as
    // a label.
    if (isdigit((unsigned char)text[0]))
        return readWhole(text, tile);
    // A full pass for the exact spelling comes first, so of two labels that differ only in case
    // the one typed is found.
    for (int32_t i = 0; i < g_labelCnt; i++)
        if (!strcmp(g_labelName[i], text))
            return *tile = g_labelValue[i], true;
    for (int32_t i = 0; i < g_labelCnt; i++)
        if (!strcasecmp(g_labelName[i], text))
            return *tile = g_labelValue[i], true;
    return false;
}

// Creates the sprite at the player, then applies the optional properties in order: palette, cstat,
// angle, position.
int cmdSpawn(const OsdArgs *args)
{
    if (g_numPlayers > 1 || !localInGame())
    {
        osdWriteString("spawn: Can't spawn sprites in multiplayer games or demos\n");
        return 0;
    }
    const int32_t n = args->count;
    // The position needs its three coordinates together, so 5 and 6 arguments are refused.
    if (n != 1 && n != 2 && n != 3 && n != 4 && n != 7)
        return 1;
    // Indexed like the arguments, so v[1] is the palette and v[4]..v[6] the position. v[0] stays 0
    // because the tile is read separately.
    int32_t v[7] = {};
    // The numbers are read before anything is created, so a mistyped one leaves no half-finished
    // sprite behind.
    for (int32_t i = 1; i < n; i++)
        if (!readWhole(args->args[i], &v[i]))
            return 1;
    int32_t tile = 0;
    if (!spawnTile(args->args[0], &tile))
    {
        // A badly written number gives the help, while an unknown label gets its own message.
        if (isdigit((unsigned char)args->args[0][0]))
            return 1;
        osdWriteString("spawn: Invalid tile label given\n");
        return 0;
    }
    // Needed for labels as well as numbers, since a label can stand for a value that is no tile.
    if (tile < 0 || tile > 30703)
    {
        osdWriteString("spawn: Invalid tile number\n");
        return 0;
    }
    const PlayerState *ps = localPlayer();
    // The player's sprite is the parent the new one is spawned from, so a valid one is required.
    if (ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES)
        return 0;
    const int s = Spawn_Sprite(ps->spriteIndex, tile);
    if (s < 0)
        return 0;
    if (n >= 2)
        spriteArray[s].palnum = (uint8_t)v[1];
    if (n >= 3)
        spriteArray[s].cstat = (uint16_t)v[2];
    // Wraps the angle into 0..2047: 2048 becomes 0 and -512 becomes 1536.
    if (n >= 4)
        spriteArray[s].ang = (int16_t)(v[3] & 2047);
    if (n == 7)
    {
        const WorldPosition pos = {v[4], v[5], v[6]};
        // A negative result means the position lies in no sector. The sprite exists by then and
        // has to be deleted again.
        if (spriteSetPosition((int16_t)s, &pos) < 0)
        {
            osdWriteString("spawn: Sprite can't be spawned into null space\n");
            A_DeleteSprite(s);
        }
    }
    return 0;
}

int cmdDemo(const OsdArgs *args)
{
    if (g_numPlayers > 1)
    {
        osdWriteString("Command not allowed in multiplayer\n");
        return 0;
    }
    if (localInGame())
    {
        osdWriteString("demo: Must not be in a game.\n");
        return 0;
    }
    // Stays -1 when no second argument is given.
    int32_t count = -1;
    if (args->count < 1 || args->count > 2 || (args->count == 2 && !readWhole(args->args[1], &count)))
        return 1;
    Demo_SelectFile(args->args[0]);
    // 0 asks for no profiling. A given count is limited to -1..8 and moved up by one, so -5 gives
    // 0, 3 gives 4 and 20 gives 9.
    Demo_RequestProfiling(args->count == 2 ? (count < -1 ? -1 : count > 8 ? 8 : count) + 1 : 0, 0);
    return 0;
}
} // namespace

// Brings other state in line with a cvar the console has just accepted, so it reads the new value
// from its variable. Names without a branch need nothing more.
void Game_OnCvarChange(const OsdArgs *args)
{
    const char *name = args->name;
    if (!strcasecmp(name, "r_upscalefactor"))
    {
        // With another value in videoModeMarker the factor is just kept, and cmdRestartVid uses it
        // when it sets the mode.
        if (videoModeMarker == 200)
            videoEnter3DMode(videoFullscreen, g_settings.screenWidth, g_settings.screenHeight, g_settings.screenBpp,
                             g_settings.r_upscalefactor);
    }
    else if (!strcasecmp(name, "r_size"))
    {
        // Sizes 0..7 switch the overlay mode on and 8 or more switch it off, replacing an earlier
        // hud_statusbarmode. It is set before the view window is worked out again.
        g_settings.hud_statusbarmode = g_settings.r_size <= 7 ? 1 : 0;
        Screen_UpdateViewWindow();
    }
    else if (!strcasecmp(name, "r_maxfps") || !strcasecmp(name, "r_maxfpsoffset"))
        applyFrameLimit();
    else if (!strcasecmp(name, "r_ambientlight"))
        g_ambientLightReciprocal = r_ambientlight == 0.0f ? 256.0f : 1.0f / r_ambientlight;
    else if (!strcasecmp(name, "osdscale"))
        g_osdScaleReciprocal = 1.0f / osdscale;
    else if (!strcasecmp(name, "in_mouse"))
        controlMouseEnabled = g_settings.in_mouse ? controlMouseEnabled : 0;
    else if (!strcasecmp(name, "in_joystick"))
        controlJoystickEnabled = g_settings.in_joystick ? controlJoystickEnabled : 0;
    else if (!strcasecmp(name, "vid_gamma"))
    {
        // Gamma counts in tenths above 1.0, cut to a whole level of 0..15. A gamma of 1.5 gives
        // level 5 and a stored brightness of 20; 1.0 and below give level 0.
        double level = (vid_gamma - 1.0) * 10.0;
        level = level < 0 ? 0 : level > 15 ? 15 : std::trunc(level);
        g_settings.brightness = (int32_t)level * 4;
        // Gamma can be set before the player exists, and palette 0 is used then.
        const PlayerState *ps = localPlayer();
        paletteSetCurrent((int32_t)level, ps ? ps->viewPalette : 0, 0);
    }
    else if (!strcasecmp(name, "vid_brightness") || !strcasecmp(name, "vid_contrast"))
    {
        const PlayerState *ps = localPlayer();
        // The level is the stored brightness divided by 4, so 20 gives back 5. Setting the palette
        // again makes the new brightness or contrast take effect.
        paletteSetCurrent((uint8_t)(g_settings.brightness / 4), ps ? ps->viewPalette : 0, 0);
    }
    else if (!strcasecmp(name, "hud_scale") || !strcasecmp(name, "hud_statusbarmode") ||
             !strcasecmp(name, "r_rotatespritenowidescreen"))
        Screen_UpdateViewWindow();
    else if (!strcasecmp(name, "wchoice"))
        applyWeaponChoice(args);
}

// The console's handler runs first because Game_OnCvarChange works from the stored value. A
// nonzero result is passed back with nothing applied.
int Game_CvarChangeHandler(const OsdArgs *args)
{
    const int r = osdCvarHandler(args);
    if (r == 0)
        Game_OnCvarChange(args);
    return r;
}

// Serves the rows marked PLAYER_OPTION with the same two steps as Game_CvarChangeHandler.
int Game_PlayerOptionCvarHandler(const OsdArgs *args)
{
    const int r = osdCvarHandler(args);
    if (r == 0)
        Game_OnCvarChange(args);
    return r;
}

// Meant to run once at start-up. The console gets pointers to table rows and name buffers that
// live as long as the program.
void Game_RegisterConsoleCommands(void)
{
    // 0 would already ask for god mode, so the idle value must be set explicitly.
    g_consoleCheatRequest = -1;
    for (int32_t i = 0; i < GameCvarCount; i++)
    {
        const CvarRecord &r = GameCvarTable[i];
        // PLAYER_OPTION is tested first, so it decides the handler even for a row that also has
        // CVAR_FUNCPTR.
        osdAddCvar(&r, (r.flags & PLAYER_OPTION)  ? Game_PlayerOptionCvarHandler
                       : (r.flags & CVAR_FUNCPTR) ? Game_CvarChangeHandler
                                                  : osdCvarHandler);
    }
    osdAddCommand("changelevel", "changelevel <volume> <level>: warps to the given level", cmdChangeLevel);
    osdAddCommand("map", "map <mapfile>: loads the given user map", cmdMap);
    osdAddCommand("demo", "demo <demofile or demonum>: starts the given demo", cmdDemo);
    osdAddCommand("addpath", "addpath <path>: adds path to game filesystem", cmdAddPath);
    osdAddCommand("bind",
                  "bind <key> <string>: associates a keypress with a string of console input. Type \"bind showkeys\" "
                  "for a list of keys and \"listsymbols\" for a list of valid console commands.",
                  cmdBind);
    osdAddCommand("cmenu", "cmenu <#>: jumps to menu", cmdCmenu);
    osdAddCommand("crosshaircolor", "crosshaircolor: changes the crosshair color", cmdCrosshairColor);
    // The console keeps the names and help texts it is given: they live here for the whole run.
    static char functionCommandNames[62][48], functionCommandHelp[62][64];
    // Gives each named game function a console command, which is also what bind texts with
    // gamefunc_ refer to.
    for (int32_t f = 0; f < 62; f++)
    {
        // A slot without a name has no function behind it and gets no command.
        if (!GameFunctionNames[f][0])
            continue;
        char text[48];
        // At most 9 + 31 characters and a terminator, 41 in total, so the 48 bytes suffice.
        snprintf(text, sizeof(text), "gamefunc_%.31s", GameFunctionNames[f]);
        char *name = functionCommandNames[f];
        // Runs up to and including the terminator, so the lower-case copy is a complete string.
        for (size_t k = 0; k <= strlen(text); k++)
            name[k] = (char)tolower((unsigned char)text[k]);
        // The help keeps the original spelling. With its 13 added characters it needs at most 54
        // of the 64 bytes.
        snprintf(functionCommandHelp[f], sizeof(functionCommandHelp[f]), "%s: game button", text);
        osdAddCommand(name, functionCommandHelp[f], cmdGameFunction);
    }
    osdAddCommand("give", "give <all|health|weapons|ammo|armor|keys|inventory>: gives requested item", cmdGive);
    osdAddCommand("god", "god: toggles god mode", cmdGod);
    osdAddCommand("activatecheat", "activatecheat <id>: activates a cheat code", cmdActivateCheat);
    osdAddCommand("initgroupfile", "initgroupfile <path>: adds a grp file into the game filesystem", cmdInitGroupFile);
    osdAddCommand("music", "music E<ep>L<lev>: change music", cmdMusic);
    osdAddCommand("noclip", "noclip: toggles clipping mode", cmdNoClip);
    osdAddCommand("printtimes", "printtimes: prints VM timing statistics", cmdPrintTimes);
    osdAddCommand("quicksave", "quicksave: performs a quick save", cmdQuickSave);
    osdAddCommand("quickload", "quickload: performs a quick load", cmdQuickLoad);
    // quit and exit share one handler.
    osdAddCommand("quit", "quit: exits the game immediately", GameCmd_Quit);
    osdAddCommand("exit", "exit: exits the game immediately", GameCmd_Quit);
    osdAddCommand("restartmap", "restartmap: restarts the current map", cmdRestartMap);
    osdAddCommand("restartvid", "restartvid: reinitializes the video mode", cmdRestartVid);
    osdAddCommand("screenshot", "screenshot [format]: takes a screenshot.", cmdScreenshot);
    osdAddCommand("spawn", "spawn <picnum> [palnum] [cstat] [ang] [x y z]: spawns a sprite with the given properties",
                  cmdSpawn);
    osdAddCommand("unbind", "unbind <key>: unbinds a key", cmdUnbind);
    osdAddCommand("unbindall", "unbindall: unbinds all keys", cmdUnbindAll);
    osdAddCommand("vidmode", "vidmode <xdim> <ydim> <bpp> <fullscreen>: change the video mode", cmdVidMode);
#if THORNVEL_GL
    // setrendermode changes the colour depth through the same command.
    videoModeCommandHook = cmdVidMode;
#endif
    // The network and sound code register their own commands, so those are not listed here.
    Net_RegisterConsoleCommands();
    S_RegisterConsoleCommands();
}

int GameCmd_Quit(const OsdArgs *args)
{
    (void)args;
    // The console is closed before the quit is requested. The handler then returns normally, and
    // the request is acted on elsewhere.
    osdShowConsole(0);
    Game_RequestQuit();
    return 0;
}
