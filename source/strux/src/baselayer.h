// What the engine asks of the platform layer: start-up, events, video modes, frame locking, gamma, clock.
// thornvel's SDL2 layer and thornvel-gl's SDL 1.2 layer each define these; tests link a headless stand-in.
#pragma once

#include <cstdint>

// Platform start-up, called once by enginePreInit; 0 on success.
int initsystem(void);
// Processes pending events once (and the engine clock's tick handler per elapsed tick).
int sysProcessEvents(void);
// Set when the platform reports a quit event (window closed).
extern uint8_t sysQuitRequested;

// Video
void videoCollectModes(void);
extern int32_t videoModeCount;
void videoApplyVsyncSetting(void);
extern int32_t videoModeMarker;       // 200 while the game's 8-bit mode is set
extern int32_t videoPageCount;        // 1 in 8-bit modes, 2 when the mode has more bits per pixel
extern int32_t videoFullscreen;
extern uint8_t videoRowOffsetsStale;
// Begin and end drawing into the frame (nested).
void videoLockFrame(void);
void videoUnlockFrame(void);
// Presents the 8-bit frame.
void showframe(int32_t unused);
// Applies the configured gamma through the window's gamma ramp (nothing without video).
void videoApplyGamma(void);
// In 8-bit mode re-sends the faded palette to the window's screen buffer.
void videoReapplyPalette(void);
// 1 while the window's gamma ramp is in use: the palette then goes out raw.
extern int32_t videoHardwareGamma;

// Input and clock
extern uint8_t keyTranslation[256];
// The engine tick clock and the two values stored after it.
extern int32_t engineTickClock[3];
