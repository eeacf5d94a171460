// The game's console commands and cvars.
#pragma once

#include "osd.h"

// Registers the game's commands and cvars with the console; once, at start-up.
void Game_RegisterConsoleCommands(void);
// Applies a changed cvar at once.
void Game_OnCvarChange(const OsdArgs *args);
// The handlers of cvars with a change action, and of the player options.
int Game_CvarChangeHandler(const OsdArgs *args);
int Game_PlayerOptionCvarHandler(const OsdArgs *args);
// quit and exit: close the console and ask for the end of the program.
int GameCmd_Quit(const OsdArgs *args);

// The game's cvar table, in registration order.
extern CvarRecord GameCvarTable[];
extern const int32_t GameCvarCount;
// The cvar cells that belong to no other part of the game.
extern uint32_t cl_cheatmask;
extern int32_t demorec_diffs, demorec_force, demorec_difftics, demorec_diffcompress, demorec_synccompress;
extern int32_t demorec_seeds, demoplay_diffs, demoplay_showsync, hud_showmapname, in_mousemode, osdhightile;
extern int32_t snd_tryformats;
extern float osdscale, r_ambientlight;
// Values the change handler derives from the cvars.
extern float g_osdScaleReciprocal, g_ambientLightReciprocal;
