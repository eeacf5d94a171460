// The game's sound devices: effects and music start-up and shut-down, the per-frame and per-tick upkeep.
#include "sounddevice.h"

#include "drivers.h"
#include "game.h"
#include "mixer.h"
#include "osd.h"
#include "settings.h"

#include <cstdio>

int32_t g_soundError = 0;
int32_t g_cdMusicTrack = 0;
int32_t g_musicSlot = -1;

// The built-in sound labels already hold the numbers of every game kind.
void S_MakeDynamicSoundRemap(void) {}

void S_InitSoundDevice(void)
{
    if (!g_settings.snd_enabled)
        return;
    if (MV_Startup(SoundDriverSDL, g_settings.snd_mixrate, g_settings.snd_numvoices, g_settings.snd_numchannels,
                   nullptr) != 0)
    {
        osdWriteFormatted("S_InitSoundDevice(): failed initializing sound: %s\n", MV_DescribeError(MixerErrorText));
        return;
    }
    MV_SetMasterVolume(g_settings.snd_fxvolume);
}

void S_SoundShutdown(void)
{
    S_StopMusicDevice();
    if (MV_CloseIfOpen() != 0)
    {
        char message[160];
        snprintf(message, sizeof(message), "S_SoundShutdown(): error: %s", MV_DescribeError(MixerErrorText));
        Game_Exit(message);
    }
}

// Music plays through the MIDI layer once it exists; until then there is no music device to start.
void S_MusicStartup(void) {}

void S_StopMusicDevice(void) {}

void S_Cleanup(void) {}

void S_UpdatePositionalVoices(void) {}
