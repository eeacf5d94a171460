// thornvel's PCM driver on SDL2's audio device (row 1 of the driver table).
#pragma once

#include "drivers.h"

#include <cstddef>
#include <cstdint>

enum
{
    SdlAudioOk = 0,
    SdlAudioUninitialised = 1,
    SdlAudioInitError = 2,
    SdlAudioOpenError = 3,
};

int32_t SdlAudio_GetError(void);
// The text of a code; -1 and -2 mean the last error.
const char *SdlAudio_ErrorText(int32_t code);
// Opens the default output device as signed 16-bit little-endian, 512 frames per device buffer; only the
// rate may differ from the request. 0 on success, -1 with the error set.
int32_t SdlAudio_PcmInit(int32_t *mixRate, int32_t *channels, void *driverData);
// Closes the device; quits SDL's audio subsystem only when this driver started it.
void SdlAudio_PcmShutdown(void);
// Mixes the first division on the calling thread, then unpauses the device. -1 before PcmInit.
int32_t SdlAudio_BeginPlayback(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service);
void SdlAudio_StopPlayback(void);
void SdlAudio_Lock(void);
void SdlAudio_Unlock(void);

// The part of a device name that is shown: the text inside its first parenthesis (to the end when it is not
// closed), else the whole name; a null name gives "". Writes at most size - 1 characters.
void SdlAudio_DeviceLabel(const char *name, char *out, size_t size);
