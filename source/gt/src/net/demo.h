// Demo playback choices made before the game starts: which demo plays first and a profiling run.
#pragma once

#include <cstdint>

// The demo file to play first ("" for none).
extern char g_demoFileName[256];
// The profiling count (negated until playback starts) and whether the program ends after it.
extern int32_t g_demoProfileCount;
extern int32_t g_demoProfileExit;

// A number 0 to 999 gives "qdemo%03d.qdm"; a ".dmo" name stays; any other name gets ".qdm".
void Demo_SelectFile(const char *text);
void Demo_RequestProfiling(int32_t framesPerTic, int32_t exitAfter);

// Non-zero while the demo being played is in the legacy (.dmo) format.
extern uint8_t g_demoLegacyFormat;
// The open playback file while a demo plays, else -1.
extern int32_t g_demoPlaybackHandle;
// Plays the idle demos; non-zero when demos were played.
int32_t G_PlaybackDemo(void);
// Starts and ends a demo recording; the tic's record goes in between.
void G_BeginDemoWrite(void);
void G_CloseDemoWrite(void);
void Demo_RecordTic(void);

// Demo playback control: pause, rewind, the statistics display and the tic counts a seek moves between.
struct DemoPlayback
{
    uint8_t paused;
    uint8_t rewind;
    uint8_t showStatistics;
    int32_t currentTic;
    int32_t goalTic; // 0 when no seek runs
    int32_t totalTics;
};
extern DemoPlayback g_demoPlayback;
