// The game's per-frame panning update with 4096 defined sounds and 128 of them playing from 128 moving sprites,
// on a silent device that never pulls (the mixer's own cost is mixer_bench's). Goal: under 0.1 ms a frame.
#include "drivers.h"
#include "fx.h"
#include "gamestate.h"
#include "maprecords.h"
#include "mixer.h"
#include "playerstate.h"
#include "sounddata.h"
#include "sounddevice.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spritesound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace
{

constexpr int32_t kPlaying = 128;

int32_t silentError(void)
{
    return 0;
}
const char *silentText(int32_t)
{
    return "Silent device ok.";
}
int32_t silentInit(int32_t *, int32_t *channels, void *)
{
    *channels = 2;
    return 0;
}
void silentShutdown(void) {}
int32_t silentBegin(uint8_t *, int32_t, int32_t, PcmServiceRoutine)
{
    return 0;
}
void silentNothing(void) {}

datawriter::Bytes &toneFile(void)
{
    static datawriter::Bytes bytes = datawriter::wavFileBytes(datawriter::toneSound(1000, 48000, 48000, 0.5, 16, 1));
    return bytes;
}

char fileNames[MAXSOUNDS][16];

// Sprite i on a circle of radius 4096 around the origin, turned by step sixteenths of a degree.
void placeSprite(int32_t i, int32_t step)
{
    double a = (i * 2048.0 / kPlaying + step) * 2 * M_PI / 2048;
    Sprite &s = spriteArray[i];
    s = {};
    s.x = (int32_t)std::lround(4096 * std::cos(a));
    s.y = (int32_t)std::lround(4096 * std::sin(a));
    s.picnum = 100;
    s.sectnum = 0;
}

// Starts the layer on the silent device with every sound defined and one voice of every 32nd playing.
bool startScene(void)
{
    SoundDriver row = {};
#if !THORNVEL_GL
    row.name = "silent";
#endif
    row.getError = silentError;
    row.errorText = silentText;
    row.pcmInit = silentInit;
    row.pcmShutdown = silentShutdown;
    row.pcmBeginPlayback = silentBegin;
    row.pcmStopPlayback = silentNothing;
    row.pcmLock = silentNothing;
    row.pcmUnlock = silentNothing;
    soundDrivers[SoundDriverSDL] = row;
    g_settings.snd_enabled = 1;
    g_settings.snd_numvoices = MIXER_MAX_VOICES;
    g_settings.snd_numchannels = 2;
    g_settings.snd_mixrate = 48000;
    g_settings.snd_fxvolume = 255;
    g_settings.playerCount = 1;
    g_numPlayers = 1;
    Player_Allocate(0);
    g_myPlayer = g_viewPlayer = 0;
    PlayerState *ps = g_playerState[0];
    ps->modeFlags = PLAYERMODE_GAME;
    ps->sector = 0;
    sectorCount = 1;
    sectorArray[0] = {};
    g_soundListener = {0, 0, 0, 0, 0, -1};
    for (int32_t n = 0; n < MAXSOUNDS; n++)
    {
        SoundRecord &s = g_sounds[n];
        s = {};
        snprintf(fileNames[n], sizeof(fileNames[n]), "s%d.wav", n);
        s.fileName = fileNames[n];
        s.data = toneFile().data();
        s.size = (int32_t)toneFile().size();
        s.volumeScale = VOICE_VOLUME_UNITY;
        s.flags = SOUND_LOOP | SOUND_ONCE;
        s.priority = 1;
    }
    g_highestSoundIdx = MAXSOUNDS - 1;
    S_MakeDynamicSoundRemap();
    S_InitSoundDevice();
    if (!Fx_Installed())
        return false;
    for (int32_t i = 0; i < kPlaying; i++)
    {
        placeSprite(i, 0);
        if (S_PlaySpriteSound(i * (MAXSOUNDS / kPlaying), i) <= 0)
            return false;
    }
    return true;
}

void BM_SoundUpdate(benchmark::State &state)
{
    if (!startScene())
    {
        state.SkipWithError("the 128 voices did not start");
        return;
    }
    int32_t step = 0;
    for (auto _ : state)
    {
        step++;
        for (int32_t i = 0; i < kPlaying; i++)
            placeSprite(i, step);
        S_UpdatePositionalVoices();
    }
    int32_t updated = 0;
    for (int32_t i = 0; i < kPlaying; i++)
        updated += g_sounds[i * (MAXSOUNDS / kPlaying)].slots[0].updateCount > 0;
    if (updated != kPlaying)
        state.SkipWithError("not every voice was updated");
    S_SoundShutdown();
    S_Cleanup();
}
BENCHMARK(BM_SoundUpdate)->Name("soundupdate/ours/128")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
