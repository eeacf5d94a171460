// thornvel-gl's PCM driver on SDL_mixer: the mixer's divisions replace the silent sample of one channel.
#include "sdlmixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>

namespace
{

// Driver state; reset by MixerDriverShutdown (the reader by every begin).
struct MixerDriverState
{
    int32_t initialised = 0;
    int32_t startMode = -1;
    int32_t lastError = MixerDriverOk;
    SDL_mutex *mutex = nullptr;
    int32_t lockDepth = 0;
    Mix_Chunk *silence = nullptr;
    uint8_t *silenceBuffer = nullptr;
    int32_t playing = 0;
    PcmRingReader reader = {};
};
MixerDriverState drv;

void effect(int, void *stream, int length, void *)
{
    // Without a ring or a service the stream stays silent; the reader is read under the mutex that begin
    // playback sets it under.
    SDL_mutexP(drv.mutex);
    if (length > 0)
        pcmRingRead(&drv.reader, (uint8_t *)stream, length);
    SDL_mutexV(drv.mutex);
}

void quitStarted(void)
{
    if (drv.startMode == 1)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else if (drv.startMode == 0)
    {
        // Video may have started since: then only the audio this driver brought up goes.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) & ~SDL_INIT_AUDIO)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else
            SDL_Quit();
    }
    drv.startMode = -1;
}

} // namespace

int32_t MixerDriverGetError(void)
{
    return drv.lastError;
}

const char *MixerDriverErrorText(int32_t code)
{
    switch (code)
    {
    case MixerDriverOk:
        return "SDL Audio ok.";
    case MixerDriverUninitialised:
        return "SDL Audio uninitialised.";
    case MixerDriverInitError:
        return "SDL Audio: error in Init or InitSubSystem.";
    case MixerDriverOpenError:
        return "SDL Audio: error in OpenAudio.";
    default:
        return "Unknown SDL Audio error code.";
    }
}

int32_t MixerDriverBufferFrames(int32_t mixRate)
{
    if (mixRate <= 15999)
        return 512;
    if (mixRate <= 31999)
        return 1024;
    return 2048;
}

int32_t MixerDriverStartMode(void)
{
    return drv.startMode;
}

int32_t MixerDriverInit(int32_t *mixRate, int32_t *channels, void *)
{
    if (drv.initialised)
        MixerDriverShutdown();

    drv.startMode = -1;
    if (!SDL_WasInit(SDL_INIT_EVERYTHING))
    {
        if (SDL_Init(SDL_INIT_AUDIO) < 0)
        {
            drv.lastError = MixerDriverInitError;
            return -1;
        }
        drv.startMode = 0;
    }
    else if (!SDL_WasInit(SDL_INIT_AUDIO))
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        {
            drv.lastError = MixerDriverInitError;
            return -1;
        }
        drv.startMode = 1;
    }

    const int32_t frames = MixerDriverBufferFrames(*mixRate);
    if (Mix_OpenAudio(*mixRate, AUDIO_S16LSB, *channels, frames) < 0)
    {
        quitStarted();
        drv.lastError = MixerDriverOpenError;
        return -1;
    }

    int rate = 0, count = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &count))
    {
        // The mixer writes only signed 16-bit little-endian mono or stereo.
        if (format != AUDIO_S16LSB || (count != 1 && count != 2))
        {
            Mix_CloseAudio();
            quitStarted();
            drv.lastError = MixerDriverOpenError;
            return -1;
        }
        *mixRate = rate;
        *channels = count;
    }

    drv.mutex = SDL_CreateMutex();
    drv.lockDepth = 0;
    Mix_RegisterEffect(MIXER_DRIVER_CHANNEL, effect, nullptr, nullptr);
    drv.silenceBuffer = (uint8_t *)calloc(1, (size_t)frames);
    drv.silence = Mix_QuickLoad_RAW(drv.silenceBuffer, (Uint32)frames);
    Mix_PlayChannelTimed(MIXER_DRIVER_CHANNEL, drv.silence, -1, -1);
    drv.initialised = 1;
    return 0;
}

void MixerDriverShutdown(void)
{
    Mix_HaltChannel(-1);
    if (drv.silence)
        Mix_FreeChunk(drv.silence);
    drv.silence = nullptr;
    free(drv.silenceBuffer);
    drv.silenceBuffer = nullptr;
    Mix_CloseAudio();
    if (drv.mutex)
        SDL_DestroyMutex(drv.mutex);
    drv.mutex = nullptr;
    drv.lockDepth = 0;
    quitStarted();
    drv.reader = {};
    drv.playing = 0;
    drv.initialised = 0;
}

void MixerDriverClose(void)
{
    if (drv.initialised)
        MixerDriverShutdown();
}

int32_t MixerDriverBegin(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service)
{
    if (!drv.initialised)
    {
        drv.lastError = MixerDriverUninitialised;
        return -1;
    }
    // An empty ring would spin the effect forever on the audio thread.
    if (!ring || divisionSize <= 0 || divisionCount <= 0)
        return -1;
    if (drv.playing)
    {
        Mix_Pause(-1);
        drv.playing = 0;
    }
    // The channels are paused: the effect leaves the stream alone while the reader is set.
    SDL_mutexP(drv.mutex);
    pcmRingBegin(&drv.reader, ring, divisionSize, divisionCount, service);
    SDL_mutexV(drv.mutex);
    Mix_Resume(-1);
    drv.playing = 1;
    return 0;
}

void MixerDriverStop(void)
{
    if (!drv.initialised || !drv.playing)
        return;
    Mix_Pause(-1);
    drv.playing = 0;
}

void MixerDriverLock(void)
{
    if (drv.lockDepth++ == 0 && drv.mutex)
        SDL_mutexP(drv.mutex);
}

void MixerDriverUnlock(void)
{
    if (drv.lockDepth-- == 1 && drv.mutex)
        SDL_mutexV(drv.mutex);
}
