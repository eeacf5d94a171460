// The main loop: the outer loop that begins games, the frame loop with its tic batches and frame fraction, the
// level end, and the engine clock's tick handler with the special keys.
#pragma once

#include "baselayer.h"

#include <cstdint>

// Game time: the last tic started here, the clock the tics advance, the sky's clock.
extern TickClock g_lastTicClock;
extern TickClock g_lockClock;
extern TickClock g_skyClock;

extern uint8_t g_ticsEnabled;
extern uint8_t g_frameDrawnSinceTics;
extern uint8_t g_savePending;
extern uint8_t g_drawingSavePicture;
// The save entry a pending save goes into, and the entry used last.
extern int32_t g_saveRequestEntry;
extern int32_t g_lastSaveEntry;
// Milliseconds of the last tic batch, its running average (-1 before the first) and of the last batch and frame.
extern double g_gameUpdateTime;
extern float g_gameUpdateAvgTime;
extern double g_gameUpdateAndDrawTime;

// Adds one tic (4 ticks) to a clock: the whole ticks grow by 4, the fraction keeps its upper 16 bits.
void Game_ClockAddTic(TickClock *clock);
// The frame's interpolation fraction, 0 to 65536 (65536: the state of the last tic).
int32_t Game_InterpolationFraction(void);
// The fraction of a clock that has run d 16.16 ticks past the last tic, for a display of refreshRate Hz (a rate
// of 0 or less counts as 60): it steps once per display frame.
int32_t Game_FractionOfDelta(int64_t delta, int32_t refreshRate);
// 1 when tics may run: a network game, or the local player in neither a menu nor a demo.
int32_t Game_TicsAllowed(void);
// 1 when the frame loop starts a tic batch now.
int32_t Game_TicBatchDue(void);
// Runs the tics that are due (the batch of the frame loop).
void Game_RunTicBatch(void);
// One pass of the frame loop; 1 when the outer loop is to start again.
int32_t Game_FrameLoopPass(void);
// The outer loop; never returns (the program ends through Game_Exit).
[[noreturn]] void Game_MainLoop(void);

// The engine clock's tick handler: finished sounds, then the special keys.
void Game_OnTimerTick(void);
void Game_HandleSpecialKeys(void);
