// The game's sound devices: effects and music start-up and shut-down, the per-frame and per-tick upkeep.
#include "sounddevice.h"

#include "fx.h"
#include "game.h"
#include "mixer.h"
#include "music.h"
#include "osd.h"
#include "settings.h"
#include "sounds.h"
#include "soundvoices.h"

#include <algorithm>
#include <iterator>

#include <cstdio>

// Start-up opens the effects device from the settings, empties every slot and play counter, loads
// the sounds and only then hooks the mixer's end-of-voice callback to the ring in the voice code.
// Shut-down stops the music before it closes the effects device. The console command runs both in
// turn, so start-up must also cope with sounds that are already loaded and slots that were in use.
int32_t g_soundError = 0;
int32_t g_musicRestart = 0;

// Inverts the label table: a label with default 14 whose variable now holds 300 gives entry 300
// the value 14. If two labels hold the same number, the later row wins; the unsigned comparison
// also skips negative numbers.
void S_MakeDynamicSoundRemap(void)
{
    std::fill(std::begin(g_dynamicSoundMap), std::end(g_dynamicSoundMap), (int16_t)0);
    for (int32_t i = 0; g_soundLabels[i].name; i++)
    {
        int32_t current = *g_soundLabels[i].variable;
        if ((uint32_t)current < (uint32_t)MAXSOUNDS)
            g_dynamicSoundMap[current] = g_soundLabels[i].number;
    }
}

void S_InitSoundDevice(void)
{
    osdWriteFormatted("Initializing sound... ");
    if (Fx_Startup(g_settings.snd_numvoices, g_settings.snd_numchannels, g_settings.snd_mixrate, nullptr) != FxOk)
    {
        osdWriteFormatted("failed! %s\n", Fx_DescribeError(FxErrorText));
        return;
    }
    osdWriteFormatted("%d voices, %d channels, %d-bit %d Hz\n", g_settings.snd_numvoices, g_settings.snd_numchannels,
                      16, g_settings.snd_mixrate);
    // Ends reported by the last shutdown would free slots of the voices started from now on.
    S_DiscardFinishedVoices();
    for (int32_t i = 0; i <= g_highestSoundIdx && i < MAXSOUNDS; i++)
    {
        g_sounds[i].voiceCount = 0;
        for (VoiceSlot &slot : g_sounds[i].slots)
            slot = {-1, 0, 65535, 0};
        // 199 lies just below the locked range of 200 and up; S_CacheSoundData sets 200 for a
        // sound it loads.
        g_soundLocks[i] = 199;
    }
    S_LoadAllSounds();
    MV_SetMasterVolume(g_settings.snd_fxvolume);
    S_ApplyMusicVolume(g_settings.mus_volume);
    MV_SetSwapStereo(g_settings.snd_reversestereo);
    MV_SetFinishedCallback(S_VoiceFinished);
    MV_SetPrintHook(osdWriteFormatted);
}

int32_t S_SoundShutdown(void)
{
    if (g_musicVoice >= 0)
        S_StopMusicDevice();
    if (Fx_Close() != FxOk)
    {
        char message[160];
        snprintf(message, sizeof(message), "S_SoundShutdown(): error: %s", Fx_DescribeError(FxErrorText));
        Game_Exit(message);
    }
    return 0;
}

namespace
{

int commandRestartSound(const OsdArgs *args)
{
    (void)args;
    S_SoundShutdown();
    S_StopMusicDevice();
    S_MusicStartup();
    S_InitSoundDevice();
    if (MV_StopAllVoices() != 0)
        g_soundErrorCode = FxMixerError;
    // The shut-down above stopped the music, so it has to be picked up again here.
    if (g_settings.mus_enabled)
        S_ResumeContextMusic();
    return 0;
}

} // namespace

void S_RegisterConsoleCommands(void)
{
    osdAddCommand("restartsound", "restartsound: reinitializes the sound device", commandRestartSound);
}
