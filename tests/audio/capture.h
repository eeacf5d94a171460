// Test support for everything above the mixer: a capture device in row 1 of the driver table that keeps the
// mixer's service and hands the ring out as the SDL2 device callback does, synthetic sounds, a WAV writer and
// the measuring tools (numpy, sox).
#pragma once

#include "drivers.h"
#include "mixer.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- the capture device ------------------------------------------------------

struct CaptureCounters
{
    int32_t inits = 0, shutdowns = 0, begins = 0, stops = 0, locks = 0, unlocks = 0;
};

struct CaptureSettings
{
    int32_t obtainedRate = -1; // the rate the device reports back; -1 keeps the requested one
    int32_t failInit = 0;      // PCM init answers -1 with error 7
    int32_t failBegin = 0;     // begin playback answers -1 with error 8
};

// Takes row 1 of the table (the original is put back by captureRemove); the samples start empty.
void captureInstall(const CaptureSettings &settings = {});
void captureRemove(void);
// Pulls frames of the device's stream, chunkBytes per device callback (the last one may be shorter). The
// device lock is held around each callback, as SDL holds it.
void captureRead(int32_t frames, int32_t chunkBytes = 2048);
// Every sample pulled since the install (interleaved when stereo).
const std::vector<int16_t> &captureSamples(void);
void captureClearSamples(void);
int32_t captureChannels(void);
int32_t captureRate(void);
const CaptureCounters &captureCounters(void);

// The mixer on the capture device for one test; closes it and puts the row back.
struct CaptureMixer
{
    int32_t result = -1;
    explicit CaptureMixer(int32_t rate = 48000, int32_t voices = 32, int32_t channels = 2,
                          const CaptureSettings &settings = {});
    ~CaptureMixer();
    CaptureMixer(const CaptureMixer &) = delete;
    CaptureMixer &operator=(const CaptureMixer &) = delete;
};

// ---- synthetic sounds --------------------------------------------------------

struct TestSound
{
    std::vector<uint8_t> bytes; // samples as a file would hold them: 8-bit unsigned, 16-bit signed LE
    int32_t bits = 16;
    int32_t channels = 1;
    uint32_t rate = 48000;
    uint32_t frames(void) const { return (uint32_t)(bytes.size() / (size_t)(channels * bits / 8)); }
};

// A sine of the amplitude (full scale 32767 for 16 bits, 127 for 8 bits) in every channel.
TestSound sineSound(double hz, uint32_t rate, uint32_t frames, double amplitude, int32_t bits = 16,
                    int32_t channels = 1);
// Every sample the same; for stereo the left and right values.
TestSound constantSound(int32_t left, int32_t right, uint32_t frames, int32_t bits = 16, int32_t channels = 1,
                        uint32_t rate = 48000);

struct PlayArgs
{
    int32_t cents = 0;
    int32_t volume = 255;
    int32_t left = 255;
    int32_t right = 255;
    int32_t priority = 1;
    VoiceVolume voiceVolume = VOICE_VOLUME_UNITY;
    int32_t callbackValue = 0;
    bool loop = false;
};

// Starts a copy of the sound as a raw voice the way a format's play routine does; its handle, or -1.
int32_t playTestSound(const TestSound &sound, const PlayArgs &args = {});

// ---- files and tools ---------------------------------------------------------

// A fresh temporary directory, removed with its files by the destructor.
struct TempDir
{
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string &name) const { return path + "/" + name; }
};

bool writeWav(const std::string &path, const int16_t *samples, size_t frames, int32_t channels, uint32_t rate);
// Runs a shell command; its standard output and error, and its exit status.
std::string runTool(const std::string &command, int *status = nullptr);
// 1 when /usr/bin/python3 has numpy and sox is installed.
bool haveMeasuringTools(void);

struct ToneMeasure
{
    double frequency = 0; // of the strongest spectral peak, Hz
    double rms = 0;       // of the samples
    double acRms = 0;     // without the mean
    double mean = 0;
    int32_t peak = 0; // largest magnitude
    int32_t minimum = 0, maximum = 0;
};
// numpy's measurements of each channel of a WAV file (tests/audio/measure.py).
std::vector<ToneMeasure> measureWav(const std::string &path);
// The same for several files in one run of the tool, in their order.
std::vector<std::vector<ToneMeasure>> measureWavs(const std::vector<std::string> &paths);
// sox's RMS level in dB of one channel (1-based), and the strongest bin of its 4096-point spectra.
double soxRmsDb(const std::string &path, int32_t channel);
double soxPeakFrequency(const std::string &path, int32_t channel);
