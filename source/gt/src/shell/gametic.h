// One game tic: inputs, counters, the random draw, every player's step, the world and the sector effects.
#pragma once

#include <cstdint>

// Advances the whole game by one tic; always 0.
int32_t Game_RunTic(void);

// Countdowns the tic decrements.
extern int32_t g_rtsPlayingTime;
extern int32_t g_userQuoteTime[6];
extern int32_t g_noticeTime;
extern int32_t g_earthquakeTime;
// Counters the tic increments.
extern int32_t g_moveThingsCount;
extern int32_t g_everyOtherTime;
// Redraw requests of the status bar and the view border.
extern uint8_t g_redrawStatusBar;
extern uint8_t g_redrawBorder;
// The level name's display time.
extern int32_t g_levelTextTime;

// The player number a player sprite's yvel carries: 0 for any value outside 0 to 15.
int32_t Game_PlayerOfSprite(int32_t yvel);
// The team colour of a team game: palette 3, 10, 11 or 12 for teams 0 to 3, 0 for any other team.
int32_t Game_TeamColour(int32_t team);
// A 16.16 value rounded to a whole number, halves away from zero.
int32_t Game_RoundFixed(int32_t value);
