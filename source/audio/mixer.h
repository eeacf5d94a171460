// The multi-voice mixer: voices pitched, panned and summed with saturation into a ring of 256-frame divisions.
#pragma once

#include <cstdint>

struct Voice;

// Fetches the next block of a voice's samples: 1 when a block is ready, 0 when the voice has no more data.
typedef int32_t (*VoiceBlockRoutine)(Voice *voice);
// Mixes count frames of the voice into the shared destination; returns the new position.
typedef uint32_t (*VoiceMixRoutine)(Voice *voice, int32_t count);
// A callback-fed voice's source: stores the next block and its length in samples (0: the voice ends).
typedef void (*VoiceFeeder)(const uint8_t **block, uint32_t *samples);
// Called with a voice's callback value when it ends or is stopped; short, and never calls the mixer.
typedef void (*MixerFinishedCallback)(int32_t callbackValue);
// printf-like output of the mixer's and the drivers' messages.
typedef int (*MixerPrintHook)(const char *format, ...);
// Fills the music area with one division of interleaved signed 16-bit stereo frames.
typedef void (*MixerMusicRenderer)(void);

// The voice volume multiplier: 16.16 fixed point in thornvel, a float in thornvel-gl.
#if THORNVEL_GL
typedef float VoiceVolume;
constexpr VoiceVolume VOICE_VOLUME_UNITY = 1.0f;
#else
typedef int32_t VoiceVolume;
constexpr VoiceVolume VOICE_VOLUME_UNITY = 65536;
#endif

constexpr int32_t MIXER_MAX_VOICES = 128;
// A voice of this priority ignores the master volume and survives MV_StopAllVoices (the digital music).
constexpr int32_t MIXER_MUSIC_PRIORITY = INT32_MAX;
constexpr int32_t MIXER_DIVISION_FRAMES = 256;

enum
{
    VoiceFormatRaw = 1,
    VoiceFormatVOC = 2,
    VoiceFormatWAV = 3,
    VoiceFormatVorbis = 4,
    VoiceFormatFLAC = 5,
    VoiceFormatXA = 6,
    VoiceFormatModule = 7,
    VoiceFormatCount = 8,
};

enum
{
    MixerErrorText = -1,
    MixerOk = 0,
    MixerNotInstalled = 1,
    MixerDriverError = 2,
    MixerNoVoices = 3,
    MixerNoMemory = 4,
    MixerVoiceNotFound = 5,
    MixerInvalidFile = 6,
};

// One playing sample. A play routine takes a voice (MV_TakeVoice), sets every field it uses (the record keeps
// the values of its last sound), then starts it (MV_StartVoice).
struct Voice
{
    Voice *next, *prev; // the free list or the playing list
    VoiceBlockRoutine getBlock;
    VoiceMixRoutine mix;
    const uint8_t *block; // samples of the current block
#if THORNVEL_GL
    // Rows of the volume tables for the two output channels.
    const int16_t *leftTable, *rightTable;
#else
    int32_t leftGain, leftTarget; // 16.16; the current gain ramps toward the target
    int32_t rightGain, rightTarget;
#endif
    // Raw, VOC and WAV: the whole sample data; callback-fed: the VoiceFeeder; decoded formats: their state.
    void *source;
    const uint8_t *nextBlock;
    const uint8_t *loopStart; // null: no loop
    const uint8_t *loopEnd;
    uint8_t format;    // VoiceFormat*
    uint8_t bits;      // 8 (unsigned) or 16 (signed)
    uint8_t channels;  // 1 or 2, interleaved
    uint8_t stateLock; // cache lock byte of a decoder state kept in the memory cache
    VoiceVolume volume;
    int32_t loopCount;
    uint32_t loopSize;         // samples
    uint32_t blockSamplesLeft; // of the current source, not yet handed out as blocks
    uint32_t dataSize;         // bytes of the whole sample data
    uint32_t pitchScale;       // 16.16
    uint32_t lookAheadSpan;    // rate scale x 255: the advance over one division less one frame
    uint32_t blockLength;      // samples x 65536
    uint32_t samplingRate;     // 0 until a decoded format's first block is known
    uint32_t rateScale;        // 16.16 advance per output frame
    uint32_t position;         // 16.16 within the current block
    int32_t paused;
    int32_t handle; // 1..voice count while playing, 0 when free
    int32_t priority;
    int32_t callbackValue;
};

// What a decoded format does when its voice ends, is sought or is asked for its position; the decoder
// fills its row before its first voice starts. Empty rows and entries do nothing.
struct VoiceFormatRoutines
{
    void (*release)(Voice *voice);
    void (*seek)(Voice *voice, uint32_t position);
    void (*tell)(Voice *voice, uint32_t *position);
};
extern VoiceFormatRoutines voiceFormatRoutines[VoiceFormatCount];

// ---- life of the mixer -----------------------------------------------------

// Opens the PCM driver of the table row and starts mixing: voice count 1..128, channels 2 (else mono).
// 0, or -1 with the last error set (2 when the driver failed or left no usable rate).
int32_t MV_Startup(int32_t driver, int32_t mixRate, int32_t voiceCount, int32_t channels, void *driverData);
// Stops every voice (its callback runs), the driver and the device.
void MV_Close(void);
// MV_Close when installed; 0.
int32_t MV_CloseIfOpen(void);
// The division service: the PCM driver calls it once per played division, holding the device lock.
void MV_MixNextDivision(void);
const char *MV_DescribeError(int32_t code);
// The last error code; the play routines of the formats set it when they fail.
int32_t MV_GetErrorCode(void);
void MV_SetErrorCode(int32_t code);
// 0; a null routine keeps the current hook.
int32_t MV_SetPrintHook(MixerPrintHook hook);
MixerPrintHook MV_GetPrintHook(void);
void MV_SetFinishedCallback(MixerFinishedCallback callback);
int32_t MV_Installed(void);
int32_t MV_GetMixRate(void);
int32_t MV_GetOutputChannels(void);
int32_t MV_GetVoiceCount(void);

// The mixer lock nests: only the outermost take and release reach the driver's lock. Game thread only.
void MV_Lock(void);
void MV_Unlock(void);

void MV_SetMasterVolume(int32_t volume);
int32_t MV_GetMasterVolume(void);
void MV_SetSwapStereo(int32_t flag);
int32_t MV_GetSwapStereo(void);
// 0..255; 0 and 1 switch the echo off.
void MV_SetEchoLevel(int32_t level);
int32_t MV_GetEchoLevel(void);
// Frames, clamped to 256..MV_GetMaxEchoDelay().
void MV_SetEchoDelay(int32_t frames);
int32_t MV_GetEchoDelay(void);
int32_t MV_GetMaxEchoDelay(void);

#if !THORNVEL_GL
void MV_AttachMusicRenderer(MixerMusicRenderer renderer);
void MV_DetachMusicRenderer(void);
// The area the music renderer fills, and its size in bytes (one division).
int16_t *MV_GetMusicArea(void);
int32_t MV_GetMusicAreaSize(void);
#endif

// The pan table entry for an angle (1/128 turn) and a distance level 0..127.
void MV_GetPan(int32_t angle, int32_t level, uint8_t *left, uint8_t *right);
// Volume and levels of a sound at an angle (1/128 turn) and a distance; a negative distance is behind.
void MV_Pan3D(int32_t angle, int32_t distance, int32_t *volume, int32_t *left, int32_t *right);

// ---- voices ----------------------------------------------------------------

// The playing voice of a handle, or null (out of range: a message, and the last error is kept).
Voice *MV_GetVoice(int32_t handle);
// As MV_GetVoice, but returns with the mixer lock held when it finds the voice.
Voice *MV_AcquireVoice(int32_t handle);
// A free voice, stealing the newest voice of the lowest priority not above this one; null when none. The
// voice is on no list until MV_StartVoice.
Voice *MV_TakeVoice(int32_t priority);
void MV_StartVoice(Voice *voice);
// The voice record's place in the voice block, 0..voice count - 1.
int32_t MV_VoiceIndex(const Voice *voice);
// A taken voice that never started (its sound was refused) goes back to the tail of the free list; no callback.
void MV_ReturnVoice(Voice *voice);
// No lock: for voices not yet playing, and decoders inside the service.
void MV_SetVoiceRateScale(Voice *voice, uint32_t rate, int32_t cents);
Voice *MV_SetVoiceGains(Voice *voice, int32_t volume, int32_t left, int32_t right, VoiceVolume voiceVolume);
void MV_SelectMixRoutine(Voice *voice);
uint32_t MV_CentsToScale(int32_t cents);
// Get-block routine of raw and WAV voices: the data in blocks of at most 32768 samples, then the loop.
int32_t MV_FeedRawChunk(Voice *voice);
// Get-block routine of callback-fed voices.
int32_t MV_FeedCallbackChunk(Voice *voice);
// An 8-bit mono voice fed by the routine; its handle, or -1.
int32_t MV_PlayFromCallback(VoiceFeeder feeder, uint32_t rate, int32_t cents, int32_t volume, int32_t left,
                            int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
// The finished callback, the format's release, handle 0.
void MV_FinishVoice(Voice *voice);
// MV_FinishVoice, then back to the tail of the free list.
void MV_RetireVoice(Voice *voice);
// Stops all but the music-priority voices; 0, or -1 when not installed.
int32_t MV_StopAllVoices(void);
int32_t MV_CanPlayAtPriority(int32_t priority);
int32_t MV_CountPlayingVoices(void);
int32_t MV_IsVoiceActive(int32_t handle);

// By handle: 0, or -1 (last error 5) when no playing voice has it.
int32_t MV_StopVoiceByHandle(int32_t handle);
int32_t MV_SetVoicePan(int32_t handle, int32_t volume, int32_t left, int32_t right);
int32_t MV_PlaceVoice3D(int32_t handle, int32_t angle, int32_t distance);
int32_t MV_SetVoicePaused(int32_t handle, int32_t paused);
int32_t MV_StopLooping(int32_t handle);
int32_t MV_SetVoiceRate(int32_t handle, uint32_t rate);
int32_t MV_SetVoicePitchOffset(int32_t handle, int32_t cents);
int32_t MV_GetVoiceRate(int32_t handle, uint32_t *rate);
int32_t MV_SeekVoice(int32_t handle, uint32_t position);
int32_t MV_TellVoice(int32_t handle, uint32_t *position);
