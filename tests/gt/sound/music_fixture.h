// The music and taunt tests' set-up: a scratch folder searched for game files, the memory cache, the effects
// device on the capture row, the music driver (the FM chip in thornvel, SDL_mixer on its dummy device in
// thornvel-gl), the console's lines collected, and sounds and songs made by code.
#pragma once

#include "../gameflags.h"
#include "cache1d.h"
#include "capture.h"
#include "consolecmds.h"
#include "datawriter.h"
#include "fx.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levels.h"
#include "midiwriter.h"
#include "mixer.h"
#include "music.h"
#include "osd.h"
#include "playerstate.h"
#include "rts.h"
#include "settings.h"
#include "sounddata.h"
#include "sounddevice.h"
#include "sounds.h"
#include "soundtest.h"
#include "soundvoices.h"
#include "util.h"

#if THORNVEL_GL
#include "sdlmusic.h"
#include <SDL.h>
#include <SDL_mixer.h>
#else
#include "midi.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace musictest
{

constexpr int32_t RATE = 48000;

// Frames a change needs before the capture hears it: the mixer's ring still holds earlier divisions.
constexpr int32_t SETTLE = 8192;

// A sine of the frequency at half scale, mono 16-bit at the mixer's rate.
inline datawriter::Bytes toneWav(double hz, double seconds = 1.0, double level = 0.5)
{
    return datawriter::wavFileBytes(datawriter::toneSound(hz, RATE, (uint32_t)(seconds * RATE), level, 16, 1));
}

// A format 0 song that holds one note for long: the FM chip sounds from its first division.
inline datawriter::Bytes longNoteSong(void)
{
    datawriter::MidiTrackWriter t;
    t.tempo(0, 500000).program(0, 0, 0).control(0, 0, 7, 127).noteOn(0, 0, 60, 127).noteOff(480 * 64, 0, 60).end();
    return datawriter::midiFileBytes(0, 480, {t});
}

using datawriter::rtsBankBytes;
using datawriter::RtsLumpImage;

// Collects what the console prints while it lives.
struct ConsoleLines
{
    static std::string &text()
    {
        static std::string t;
        return t;
    }
    static void sink(const char *s) { text() += s; }
    ConsoleLines()
    {
        text().clear();
        osdSetEchoSink(sink);
    }
    ~ConsoleLines() { osdSetEchoSink(nullptr); }
    std::string take()
    {
        std::string t = text();
        text().clear();
        return t;
    }
};

class MusicWorld : public ::testing::Test
{
  protected:
    std::string root;
    ConsoleLines console;
    PlayerState *ps = nullptr;

    void SetUp() override
    {
        char templ[] = "/tmp/thornvel-music-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        root = templ;
        resetFiles();
        ASSERT_EQ(0, searchPathAdd(root.c_str(), 0));
        soundTestCache();
        captureInstall();
        g_settings.snd_enabled = 1;
        g_settings.snd_numvoices = 32;
        g_settings.snd_numchannels = 2;
        g_settings.snd_mixrate = RATE;
        g_settings.snd_fxvolume = 255;
        g_settings.snd_speech = 1 | 4;
        g_settings.snd_reversestereo = 0;
        g_settings.parentalLock = 0;
        g_settings.mus_enabled = 1;
        g_settings.mus_device = -2;
        g_settings.mus_volume = 255;
        g_settings.demoMode = 0;
        g_settings.musicEpisode = g_settings.musicLevel = 0;
        snd_tryformats = 1;
        g_rtsPlayingTime = 0;
        GameFlags = formGameFlags(0x01);
        g_cdMusicTrack = 0;
        g_musicSlot = -1;
        Player_Allocate(0);
        g_myPlayer = g_viewPlayer = 0;
        ps = g_playerState[0];
        ps->modeFlags = PLAYERMODE_GAME;
        for (SoundRecord &s : g_sounds)
            s = {};
        g_highestSoundIdx = -1;
        g_soundErrorCode = 0;
#if THORNVEL_GL
        // SDL_mixer needs open audio for its music; nothing is heard from SDL's own device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO));
        ASSERT_EQ(0, Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024)) << Mix_GetError();
#endif
        S_MusicStartup();
        S_InitSoundDevice();
        ASSERT_TRUE(Fx_Installed());
        console.take();
    }

    void TearDown() override
    {
        S_HaltMusic();
        Rts_LoadBank(nullptr);
        S_SoundShutdown();
        S_Cleanup();
        captureRemove();
#if THORNVEL_GL
        MUSIC_Close();
        Mix_CloseAudio();
        SDL_Quit();
#endif
        for (LevelRecord &l : g_levels)
        {
            free(l.musicFileName);
            l.musicFileName = nullptr;
        }
        resetFiles();
        auto remove = [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); };
        if (nftw(root.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS) != 0)
            ADD_FAILURE() << "could not remove " << root;
    }

    static void resetFiles()
    {
        for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
            groupFileClose(h);
        groupFilesShutdown();
        searchPathClear();
        snprintf(modDirectory, sizeof(modDirectory), "/");
    }

    std::string path(const std::string &name) const
    {
        return root + "/" + name;
    }
    void write(const std::string &name, const datawriter::Bytes &data) const
    {
        for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
            mkdir(path(name.substr(0, at)).c_str(), 0755);
        ASSERT_TRUE(datawriter::writeFile(path(name), data)) << "writing " << name;
    }
    void write(const std::string &name, const std::string &text) const
    {
        write(name, datawriter::bytesOf(text));
    }
    void remove(const std::string &name) const
    {
        ::remove(path(name).c_str());
    }

    static void setMusic(int32_t slot, const char *name)
    {
        free(g_levels[slot].musicFileName);
        g_levels[slot].musicFileName = name ? memoryStrdup(name) : nullptr;
    }

    // A MIDI song advances on the music driver.
    static bool midiPlaying(void)
    {
#if THORNVEL_GL
        return Mix_PlayingMusic() && !Mix_PausedMusic();
#else
        return MIDI_IsRunning() != 0;
#endif
    }
    static bool digitalPlaying(void)
    {
        return g_musicVoiceActive && MV_IsVoiceActive(g_musicVoice);
    }

    // RMS of the left channel over frames captured from now on, after the mixer's ring has settled.
    static double heardRms(int32_t frames = 4096)
    {
        captureRead(SETTLE);
        const size_t from = captureSamples().size();
        captureRead(frames);
        const std::vector<int16_t> &s = captureSamples();
        double sum = 0;
        size_t n = 0;
        for (size_t i = from; i < s.size(); i += 2, n++)
            sum += (double)s[i] * s[i];
        return n ? std::sqrt(sum / (double)n) : 0;
    }

    // The left channel's frequency over frames captured from now on, by interpolated rising zero crossings.
    static double heardFrequency(int32_t frames = 8192)
    {
        captureRead(SETTLE);
        const size_t from = captureSamples().size();
        captureRead(frames);
        const std::vector<int16_t> &s = captureSamples();
        double first = -1, last = -1;
        int32_t crossings = 0;
        for (size_t i = from + 2; i < s.size(); i += 2)
        {
            const int32_t a = s[i - 2], b = s[i];
            if (a < 0 && b >= 0)
            {
                const double t = (double)((i - from) / 2) - 1 + (double)-a / (double)(b - a);
                if (first < 0)
                    first = t;
                else
                    crossings++;
                last = t;
            }
        }
        return crossings ? crossings * RATE / (last - first) : 0;
    }
};

} // namespace musictest
