// The view and the frame: the player's view with its overlays, the view window, the palette, the screens
// between levels and the new-game set-up.
#pragma once

#include "playerstate.h"

#include <cstdint>

// Draws the player's view; fraction 0 to 65536 of the tic since the last one (65536: the last tic's state).
void Screen_DrawPlayerView(int32_t player, int32_t fraction);
void Screen_DrawFrameOverlays(int32_t fraction);
// Recomputes the view window when the game's video mode is set.
void Screen_UpdateViewWindow(void);
// The over-the-shoulder camera's distance and the game clock when it was last reset.
extern int32_t g_cameraDistance, g_cameraClock;
void Screen_SetPlayerPalette(PlayerState *ps, int32_t palette, int32_t flags);
void Screen_PlayIntroSequence(void);
void Screen_ShowBonusScreen(int32_t flag);
void Screen_ShowHtBonusScreen(int32_t flag);
// Prepares a new game of the episode, level and skill; the caller enters the level.
void Game_BeginNewGame(int32_t episode, int32_t level, int32_t skill);
