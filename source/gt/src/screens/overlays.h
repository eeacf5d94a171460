// What is drawn over the 3D view each frame: tints, camera frame, map, HUD, crosshair, texts, frame times, menus.
#pragma once

#include "playerstate.h"

#include <cstddef>
#include <cstdint>

// The screen tints of one frame: colour sums weighted by duration, the longest and the total duration.
struct TintAccumulator
{
    int32_t red = 0, green = 0, blue = 0;
    int32_t longest = 0, total = 0;
};
// Adds a tint of duration (> 0; at most 63 counts); colour components are taken up to 63.
void Screen_AddTintContribution(TintAccumulator *tint, const uint8_t colour[3], int32_t duration);

// The overlays' own state; lives for the run.
struct OverlayState
{
    int32_t nextDriftTime = 0; // engine clock of the next cloud drift step (first game)
    int32_t deferredTic = -1;  // the game tic at which a palette request was last put off
    int32_t fadeActive = 0;    // a tint fade was set and is still to be cleared
};
extern OverlayState g_overlayState;

// Shown while set: the level's name over the view while its countdown runs; GT's special level's map title.
extern uint8_t g_showLevelName;
extern int32_t g_gtSpecialLevel;

// Draws text in the built-in font; renderPrintText unless a test records the calls.
typedef void (*ScreenTextPrinter)(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text,
                                  uint8_t smallFont);
extern ScreenTextPrinter Screen_PrintText;

// Marks the player's sector and the neighbours seen through its open walls in the overhead map's bitmap.
void Screen_MarkSeenSectors(const PlayerState *ps);

// The three statistics lines of the player (time, kills, secrets), each into a buffer of size bytes.
void Screen_FormatLevelStats(const PlayerState *ps, char *time, char *kills, char *secrets, size_t size);

// ---- frame times ----

// The round trip of the connection to the server of a network client: last and smoothed time and their
// variances in milliseconds.
struct ServerRoundTrip
{
    uint32_t last, smoothed, lastVariance, smoothedVariance;
};
// Fills the round trip and returns 1 while this machine is a client with a server peer; null until the
// network layer fills it.
extern int32_t (*Screen_ServerRoundTripHook)(ServerRoundTrip *out);

// The frame-time figures; they live for the run.
struct FrameTimeState
{
    double last = 0;        // ms of the last call
    double accumulated = 0; // ms in the current period
    int32_t frames = 0;     // frames counted in the period
    float rate = 0;         // frames per second of the last period
    float highest = 0, lowest = 0;
    int32_t periods = 0;
    double highestUpdate = 0, lowestUpdate = 0;
};
extern FrameTimeState g_frameTimes;
// Puts the figures back to their start (the lowest values at the largest finite number).
void Screen_ResetFrameTimes(void);
// Measures the time since the last frame and prints the figures r_showfps asks for.
void Screen_DrawFrameTimes(void);

// ---- the overhead map ----

// Draws one map line (end points in 1/4096 pixel, a colour index); renderLineShaded unless a test records.
typedef void (*MapLineDrawer)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
extern MapLineDrawer Screen_DrawMapLine;
// The line map of the seen sectors around (x, y), turned so that angle points up, and the players on it.
void Screen_DrawOverheadMap(int32_t x, int32_t y, int32_t zoom, int16_t angle);
