// The mixer's state and its mix routines, shared by the mixer's own files only.
#pragma once

#include "mixer.h"

#include <cstdint>

#if THORNVEL_GL
// One set of divisions, played by the driver itself.
constexpr int32_t MIXER_RING_BYTES = 4096;
#else
// Each half of the ring (mixing and echo history, then output) holds this many bytes.
constexpr int32_t MIXER_RING_BYTES = 8192;
constexpr int32_t MIXER_MUSIC_AREA_BYTES = 1026;
#endif
constexpr int32_t MIXER_MAX_DIVISIONS = 64;

// The mixer; reset: MV_Startup and MV_Close.
struct MixerState
{
    int32_t installed = 0;
    int32_t lastError = MixerNotInstalled;
    MixerPrintHook print = nullptr; // the console's formatted print until replaced

    int32_t masterVolume = 255;
#if THORNVEL_GL
    float masterGain = 1.0f;
#else
    int32_t masterGain = 65536;
    int32_t rampFactor = 65536; // 16.16 share of the distance a gain closes per frame
#endif

    int32_t mixRate = 0;
    int32_t outputChannels = 0;
    int32_t frameSize = 0;
    int32_t divisionSize = 0;
    int32_t divisionCount = 0; // N
    int32_t ringLength = 0;
    int32_t rightOffset = 0; // bytes
    int32_t voiceCount = 1;

    int32_t echoLevel = 0;  // 0..127
    int32_t echoVolume = 0; // 16.16
    int32_t echoDelay = 0;  // bytes
#if THORNVEL_GL
    const int16_t *echoTable = nullptr;
#endif

    int32_t swapStereo = 0;
    MixerFinishedCallback finished = nullptr;
#if !THORNVEL_GL
    MixerMusicRenderer musicRenderer = nullptr;
    int32_t musicOn = 0;
    int16_t *musicArea = nullptr;
#endif

    int32_t lockDepth = 0; // game thread only

    int32_t current = 0;
    uint8_t silent[MIXER_MAX_DIVISIONS] = {};

    Voice freeList = {}; // sentinel heads of circular lists
    Voice playingList = {};
    Voice *voices = nullptr;
    uint8_t *block = nullptr; // the one allocation: voices, divisions, music area
    int16_t *divisions[2 * MIXER_MAX_DIVISIONS] = {};
};
extern MixerState mixer;

// What the voice being mixed writes into and with; audio thread only (and the service's caller).
struct MixTarget
{
    int16_t *dest = nullptr; // advanced by each mix routine call
#if THORNVEL_GL
    float masterGain = 1.0f;
#else
    int32_t masterGain = 65536;
    int32_t rampFactor = 65536;
#endif
    int32_t rightOffset = 1; // samples from the left sample to the right one
};
extern MixTarget mixTarget;

uint32_t MV_Mix8MonoToStereo(Voice *voice, int32_t count);
uint32_t MV_Mix8MonoToMono(Voice *voice, int32_t count);
uint32_t MV_Mix16MonoToStereo(Voice *voice, int32_t count);
uint32_t MV_Mix16MonoToMono(Voice *voice, int32_t count);
uint32_t MV_Mix8StereoToStereo(Voice *voice, int32_t count);
uint32_t MV_Mix8StereoToMono(Voice *voice, int32_t count);
uint32_t MV_Mix16StereoToStereo(Voice *voice, int32_t count);
uint32_t MV_Mix16StereoToMono(Voice *voice, int32_t count);
// The eight mix routines by (output is mono) + 2 x (bits are 16) + 4 x (source is stereo).
extern const VoiceMixRoutine mixRoutines[8];

#if THORNVEL_GL
// 128 levels of 256 entries: [level][b] = level x (256 b - 32768) / 127.
extern int16_t volumeTables[128][256];
void mixerBuildVolumeTables(void);
// The table row of a volume 0..255.
const int16_t *mixerVolumeTable(int32_t volume);
// The echo of one delayed sample through a volume table, in two byte halves.
int16_t mixerEchoSample(const int16_t *table, int16_t sample);
#endif
