// thornvel's PCM driver on SDL2's audio device: the device callback hands the mixer's divisions over in ring order.
#include "sdlaudio.h"

#include "mixer.h"
#include "util.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace
{

// Driver state; reset by PcmShutdown (the reader by every BeginPlayback).
struct SdlAudioState
{
    int32_t initialised = 0;
    uint32_t startedSubsystems = 0; // SDL_INIT_AUDIO when this driver started the audio subsystem
    SDL_AudioDeviceID device = 0;
    int32_t playing = 0;
    int32_t lastError = SdlAudioOk;
    PcmRingReader reader = {};
};
SdlAudioState sdl;

void SDLCALL fillStream(void *, Uint8 *stream, int length)
{
    pcmRingRead(&sdl.reader, stream, length);
}

void closeDevice(void)
{
    if (sdl.device)
        SDL_CloseAudioDevice(sdl.device);
    sdl.device = 0;
    sdl.playing = 0;
}

void quitStartedSubsystem(void)
{
    if (sdl.startedSubsystems)
        SDL_QuitSubSystem(sdl.startedSubsystems);
    sdl.startedSubsystems = 0;
}

} // namespace

int32_t SdlAudio_GetError(void)
{
    return sdl.lastError;
}

const char *SdlAudio_ErrorText(int32_t code)
{
    if (code == -1 || code == -2)
        code = sdl.lastError;
    switch (code)
    {
    case SdlAudioOk:
        return "SDL Audio ok.";
    case SdlAudioUninitialised:
        return "SDL Audio uninitialised.";
    case SdlAudioInitError:
        return "SDL Audio: error in Init or InitSubSystem.";
    case SdlAudioOpenError:
        return "SDL Audio: error in OpenAudio.";
    default:
        return "Unknown SDL Audio error code.";
    }
}

void SdlAudio_DeviceLabel(const char *name, char *out, size_t size)
{
    if (!size)
        return;
    out[0] = 0;
    if (!name)
        return;
    const char *start = name;
    size_t length = strlen(name);
    if (const char *open = strchr(name, '('))
    {
        start = open + 1;
        const char *close = strchr(start, ')');
        length = close ? (size_t)(close - start) : strlen(start);
    }
    if (length > size - 1)
        length = size - 1;
    memcpy(out, start, length);
    out[length] = 0;
}

int32_t SdlAudio_PcmInit(int32_t *mixRate, int32_t *channels, void *)
{
    if (sdl.initialised)
        SdlAudio_PcmShutdown();

    if (!SDL_WasInit(SDL_INIT_AUDIO))
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        {
            sdl.lastError = SdlAudioInitError;
            return -1;
        }
        sdl.startedSubsystems = SDL_WasInit(SDL_INIT_AUDIO);
    }

    SDL_AudioSpec want = {}, have = {};
    want.freq = *mixRate;
    want.format = AUDIO_S16LSB;
    want.channels = (Uint8)*channels;
    want.samples = 512;
    want.callback = fillStream;
    want.userdata = nullptr;
    // Only the rate may change: the mixer writes signed 16-bit frames of the channel count it asked for.
    sdl.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!sdl.device)
    {
        // The subsystem this driver started is not left running after a failed init.
        quitStartedSubsystem();
        sdl.lastError = SdlAudioOpenError;
        return -1;
    }

    char *driver = memoryStrdup(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "");
    stringToUpper(driver);
    // Device 0 has no name when SDL lists no output device.
    const char *deviceName = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    size_t labelSize = (deviceName ? strlen(deviceName) : 0) + 1;
    char *label = (char *)memoryAlloc(labelSize);
    SdlAudio_DeviceLabel(deviceName, label, labelSize);
    MV_GetPrintHook()("SDL %s driver on %s\n", driver, label);
    free(label);
    free(driver);

    *mixRate = have.freq;
    *channels = have.channels;
    if (SDL_AUDIO_BITSIZE(have.format) == 8 || (have.channels != 1 && have.channels != 2))
    {
        closeDevice();
        quitStartedSubsystem();
        sdl.lastError = SdlAudioOpenError;
        return -1;
    }
    sdl.initialised = 1;
    return 0;
}

void SdlAudio_PcmShutdown(void)
{
    if (!sdl.initialised)
        return;
    // The device is closed here too: with the audio subsystem started elsewhere it would outlive every
    // restart of the sound system.
    closeDevice();
    quitStartedSubsystem();
    sdl.reader = {};
    sdl.initialised = 0;
}

int32_t SdlAudio_BeginPlayback(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service)
{
    if (!sdl.initialised)
    {
        sdl.lastError = SdlAudioUninitialised;
        return -1;
    }
    if (sdl.playing)
    {
        SDL_PauseAudioDevice(sdl.device, 1);
        sdl.playing = 0;
    }
    // The device is paused: no callback runs while the reader is set and the first division is mixed.
    pcmRingBegin(&sdl.reader, ring, divisionSize, divisionCount, service);
    SDL_PauseAudioDevice(sdl.device, 0);
    sdl.playing = 1;
    return 0;
}

void SdlAudio_StopPlayback(void)
{
    if (!sdl.initialised || !sdl.playing)
        return;
    SDL_PauseAudioDevice(sdl.device, 1);
    sdl.playing = 0;
}

void SdlAudio_Lock(void)
{
    if (sdl.device)
        SDL_LockAudioDevice(sdl.device);
}

void SdlAudio_Unlock(void)
{
    if (sdl.device)
        SDL_UnlockAudioDevice(sdl.device);
}
