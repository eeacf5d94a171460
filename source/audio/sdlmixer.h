// thornvel-gl's PCM driver on SDL_mixer (row 1 of the driver table): an effect on one channel that plays an
// endless silent sample hands the mixer's divisions over in ring order.
#pragma once

#include "drivers.h"

#include <cstdint>

// The error codes are those of thornvel's SDL2 driver, with the same texts.
enum
{
    MixerDriverOk = 0,
    MixerDriverUninitialised = 1,
    MixerDriverInitError = 2,
    MixerDriverOpenError = 3,
};

// The SDL_mixer channel that carries the divisions.
constexpr int MIXER_DRIVER_CHANNEL = 2;

int32_t MixerDriverGetError(void);
// The text of a code from the driver's own table.
const char *MixerDriverErrorText(int32_t code);
// Opens SDL_mixer's audio as signed 16-bit little-endian; rate and channels become the obtained ones.
// 0, or -1 with error 2 (SDL start) or 3 (open, or an output the mixer cannot write).
int32_t MixerDriverInit(int32_t *mixRate, int32_t *channels, void *driverData);
void MixerDriverClose(void);
void MixerDriverShutdown(void);
// Mixes the first division on the calling thread, then resumes the channels. -1 before init (error 1) and
// for an empty ring.
int32_t MixerDriverBegin(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service);
void MixerDriverStop(void);
// Game thread only; nested calls take the mutex once.
void MixerDriverLock(void);
void MixerDriverUnlock(void);

// The device buffer in sample frames for a mix rate.
int32_t MixerDriverBufferFrames(int32_t mixRate);
// How SDL was started by the last init: -1 not by this driver, 0 SDL itself, 1 the audio subsystem only.
int32_t MixerDriverStartMode(void);
