// Demos: the file to play first and profiling runs, recording, playback with its seeking, and the games' old
// ".dmo" demos.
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
// 1 while a profiling run plays (the count is positive).
int32_t Demo_ProfilingActive(void);

// Non-zero while the demo being played is in the legacy (.dmo) format.
extern uint8_t g_demoLegacyFormat;
// The open playback file while a demo plays, else -1.
extern int32_t g_demoPlaybackHandle;
// Plays the idle demos; 1 when a demo played to its last tic while the local menu was closed, else 0.
int32_t G_PlaybackDemo(void);
// Starts and ends a demo recording; the tic's record goes in between.
void G_BeginDemoWrite(void);
void G_CloseDemoWrite(void);
void Demo_RecordTic(void);
// Writes the pending records as one "sYnC" block.
void Demo_FlushInputBlock(void);

// Demo playback control: pause, rewind, the statistics display and the tic counts a seek moves between.
struct DemoPlayback
{
    uint8_t paused;
    uint8_t rewind;
    uint8_t showStatistics;
    int32_t currentTic;
    int32_t goalTic; // 0 when no seek runs
    int32_t totalTics;
    uint8_t outOfSync; // the recorded seed of the last tic differed from the game's
};
extern DemoPlayback g_demoPlayback;

// The most records one input block holds.
constexpr int32_t DEMO_BLOCK_RECORDS = 2520;
// What Demo_PlayTic returns when the recording ends ("EnD!").
constexpr int32_t DEMO_TIC_END = 100;
// The demo number the playback cycle opens next (1 to 999).
extern int32_t g_demoNextNumber;

// Opens demo number n (1 with a file chosen by Demo_SelectFile: that file) and loads its start; 1 opened, 0 not.
int32_t Demo_OpenForPlayback(int32_t number);
// Enters the level of an opened old demo and keeps the state it starts from, for seeking back; 0, or -1.
int32_t Demo_EnterLegacyLevel(void);
// Reads a "sYnC" block after its tag; 0, or base (short), base + 1 (records damaged), base + 2 (bad count).
int32_t Demo_LoadInputBlock(int32_t base);
// Plays one tic: 0, DEMO_TIC_END, or the code (1 to 12, -1 a failed restore) that ends the demo.
int32_t Demo_PlayTic(void);
// When the seek goal lies behind the current tic, goes back to the last diff point before it or to the start;
// 0, or -1 when the restore failed.
int32_t Demo_SeekBack(void);
// Copies the snapshot (the start snapshot when asked) into the live state; the result of sv_updatestate.
int32_t Demo_ApplyStateDiff(bool fromStart);
// The local player's menu shown or hidden, its in-game bit cleared and its demo bit set.
void Demo_SetPlaybackFlags(bool menuOpen);
// The tic's step where the recorder takes its record: during playback a pending diff state is put in here.
void Demo_RestoreAtRecordStep(void);
// The playback's elapsed time "mm:ss" and remaining time "-mm:ss" (with "   ^15PAUSED" while paused).
void Demo_TimerTexts(char elapsed[16], char remaining[32]);
// Closes the playback file and frees the snapshot buffers.
void Demo_ClosePlayback(void);
void Demo_MuteForSeek(void);
// Fills the function keys' seek entry; at start-up.
void Demo_InstallHooks(void);
void Demo_ReportProfile(void);
