// The capture device, synthetic sounds, WAV files and the measuring tools of the audio tests.
#include "capture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace
{

// The device; reset by captureInstall.
struct CaptureDevice
{
    // The table row that captureInstall displaced. It is copied only while no capture is
    // installed, so it never holds the capture row itself.
    SoundDriver saved = {};
    bool installed = false;
    CaptureSettings settings;
    CaptureCounters counters;
    // 0, 7 or 8: set by a refused init or begin, cleared by a successful init and by
    // captureInstall.
    int32_t lastError = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    PcmRingReader reader = {};
    std::mutex lock; // the device lock: held around every callback, and by the mixer lock
    std::vector<int16_t> samples;
    // A deque because push_back leaves references to the elements already in it valid, so the
    // voices can keep raw pointers into earlier sounds.
    std::deque<TestSound> playing; // copies of the sounds started, alive until the next install
};
CaptureDevice device;

int32_t captureGetError(void)
{
    return device.lastError;
}

const char *captureErrorText(int32_t code)
{
    // A negative code asks for the text of the last error instead of a given one.
    if (code < 0)
        code = device.lastError;
    switch (code)
    {
    case 7:
        return "Capture device: init refused.";
    case 8:
        return "Capture device: playback refused.";
    default:
        return "Capture device ok.";
    }
}

int32_t capturePcmInit(int32_t *rate, int32_t *channels, void *)
{
    // Counted before the refusal check, so a refused init shows up in the counters too;
    // captureBegin does the same.
    device.counters.inits++;
    if (device.settings.failInit)
    {
        device.lastError = 7;
        return -1;
    }
    // The obtained rate goes back through the pointer, which is how the caller learns that it
    // differs from the request.
    if (device.settings.obtainedRate >= 0)
        *rate = device.settings.obtainedRate;
    device.rate = *rate;
    // Any count but 2 is taken as mono, so after an init captureRead works with frames of 2 or 4
    // bytes.
    device.channels = *channels == 2 ? 2 : 1;
    device.lastError = 0;
    return 0;
}

void capturePcmShutdown(void)
{
    device.counters.shutdowns++;
    device.reader = {};
}

int32_t captureBegin(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service)
{
    device.counters.begins++;
    if (device.settings.failBegin)
    {
        device.lastError = 8;
        return -1;
    }
    pcmRingBegin(&device.reader, ring, divisionSize, divisionCount, service);
    return 0;
}

void captureStop(void)
{
    device.counters.stops++;
}

void captureLock(void)
{
    device.counters.locks++;
    // The mutex is not recursive: a thread that already holds it, such as one inside the
    // pcmRingRead call of captureRead, must not come here again.
    device.lock.lock();
}

void captureUnlock(void)
{
    device.counters.unlocks++;
    device.lock.unlock();
}

} // namespace

void captureInstall(const CaptureSettings &settings)
{
    // A second install without a remove keeps the first saved row. When two CaptureMixers are
    // nested, the inner destructor puts the original row back and the outer captureRemove finds
    // nothing left to do.
    if (!device.installed)
        device.saved = soundDrivers[SoundDriverSDL];
    device.installed = true;
    device.settings = settings;
    device.counters = {};
    device.lastError = 0;
    device.reader = {};
    device.samples.clear();
    // This frees the bytes that voices started by playTestSound point at, so no such voice may be
    // read from afterwards.
    device.playing.clear();
    SoundDriver row = {};
#if !THORNVEL_GL
    row.name = "capture";
#endif
    row.getError = captureGetError;
    row.errorText = captureErrorText;
    row.pcmInit = capturePcmInit;
    row.pcmShutdown = capturePcmShutdown;
    row.pcmBeginPlayback = captureBegin;
    row.pcmStopPlayback = captureStop;
    row.pcmLock = captureLock;
    row.pcmUnlock = captureUnlock;
    soundDrivers[SoundDriverSDL] = row;
}

void captureRemove(void)
{
    // Without this check a remove with no install before it would overwrite the table row with the
    // empty saved one.
    if (device.installed)
        soundDrivers[SoundDriverSDL] = device.saved;
    device.installed = false;
}

void captureRead(int32_t frames, int32_t chunkBytes)
{
    const int32_t frameBytes = device.channels * 2;
    if (frameBytes <= 0 || chunkBytes <= 0)
        return;
    // Counted in 64 bits so that a large frame count cannot overflow. For example, 1000 stereo
    // frames are 4000 bytes, read as one chunk of 2048 and a last one of 1952.
    int64_t left = (int64_t)frames * frameBytes;
    std::vector<uint8_t> stream((size_t)chunkBytes);
    while (left > 0)
    {
        const int32_t n = left < chunkBytes ? (int32_t)left : chunkBytes;
        // A marker, not silence: bytes that the ring read leaves unwritten turn up in the capture
        // as samples of 0x5555 (21845), where zeros would pass for quiet sound.
        memset(stream.data(), 0x55, (size_t)n);
        {
            std::lock_guard<std::mutex> hold(device.lock);
            pcmRingRead(&device.reader, stream.data(), n);
        }
        const size_t old = device.samples.size();
        device.samples.resize(old + (size_t)n / 2);
        // Only whole samples are kept. An odd chunk would lose its last byte, so chunkBytes has to
        // be even.
        memcpy(device.samples.data() + old, stream.data(), (size_t)n / 2 * 2);
        left -= n;
    }
}

const std::vector<int16_t> &captureSamples(void)
{
    // This is the live vector: later reads append to it and a clear or an install empties it, so a
    // test that needs an earlier state has to copy it.
    return device.samples;
}

void captureClearSamples(void)
{
    device.samples.clear();
}

int32_t captureChannels(void)
{
    return device.channels;
}

int32_t captureRate(void)
{
    return device.rate;
}

const CaptureCounters &captureCounters(void)
{
    return device.counters;
}

CaptureMixer::CaptureMixer(int32_t rate, int32_t voices, int32_t channels, const CaptureSettings &settings)
{
    // The row has to be in the table before MV_Startup is asked for that driver.
    captureInstall(settings);
    result = MV_Startup(SoundDriverSDL, rate, voices, channels, nullptr);
}

CaptureMixer::~CaptureMixer()
{
    // The mixer closes while the capture row is still in the table. The callback and the master
    // volume are then reset so that one test's values do not reach the next.
    MV_CloseIfOpen();
    MV_SetFinishedCallback(nullptr);
    MV_SetMasterVolume(255);
    captureRemove();
}

// ---- synthetic sounds --------------------------------------------------------

namespace
{

// Appends one sample in file order. An 8-bit value must already be in unsigned form; a 16-bit one
// goes low byte first, so -2 is stored as FE FF.
void putSample(std::vector<uint8_t> &bytes, int32_t bits, int32_t value)
{
    if (bits == 8)
        bytes.push_back((uint8_t)value);
    else
    {
        const uint16_t u = (uint16_t)(int16_t)value;
        bytes.push_back((uint8_t)(u & 0xff));
        bytes.push_back((uint8_t)(u >> 8));
    }
}

} // namespace

TestSound sineSound(double hz, uint32_t rate, uint32_t frames, double amplitude, int32_t bits, int32_t channels)
{
    TestSound s;
    s.bits = bits;
    s.channels = channels;
    s.rate = rate;
    for (uint32_t i = 0; i < frames; i++)
    {
        // The phase comes from the frame index rather than a running sum, so rounding errors do
        // not build up over a long sound.
        const double v = amplitude * sin(2.0 * M_PI * hz * (double)i / (double)rate);
        const int32_t q = (int32_t)lround(v);
        for (int32_t c = 0; c < channels; c++)
            putSample(s.bytes, bits, bits == 8 ? q + 128 : q);
    }
    return s;
}

TestSound constantSound(int32_t left, int32_t right, uint32_t frames, int32_t bits, int32_t channels, uint32_t rate)
{
    TestSound s;
    s.bits = bits;
    s.channels = channels;
    s.rate = rate;
    for (uint32_t i = 0; i < frames; i++)
    {
        // Values are stored as given, without the 128 offset that sineSound adds, so 8-bit silence
        // is 128 here and not 0.
        putSample(s.bytes, bits, left);
        if (channels == 2)
            putSample(s.bytes, bits, right);
    }
    return s;
}

int32_t playTestSound(const TestSound &original, const PlayArgs &args)
{
    if (!MV_Installed())
        return -1;
    // The voice is taken before the sound is copied, so a refused start leaves no copy behind.
    Voice *voice = MV_TakeVoice(args.priority);
    if (!voice)
        return -1;
    // The voice reads the samples while it plays: a copy lives until the next capture install.
    device.playing.push_back(original);
    const TestSound &sound = device.playing.back();
    const uint8_t *data = sound.bytes.data();
    voice->format = VoiceFormatRaw;
    voice->bits = (uint8_t)sound.bits;
    voice->channels = (uint8_t)sound.channels;
    voice->getBlock = MV_FeedRawChunk;
    voice->source = (void *)data;
    voice->nextBlock = data;
    voice->dataSize = (uint32_t)sound.bytes.size();
    voice->blockSamplesLeft = sound.frames();
    // The loop spans the whole sound, from its first byte over all its frames; a sound played once
    // gets a null start.
    voice->loopStart = args.loop ? data : nullptr;
    voice->loopEnd = nullptr;
    voice->loopSize = sound.frames();
    voice->loopCount = 0;
    voice->paused = 0;
    voice->position = 0;
    voice->block = nullptr;
    voice->blockLength = 0;
    voice->priority = args.priority;
    voice->callbackValue = args.callbackValue;
    MV_SetVoiceRateScale(voice, sound.rate, args.cents);
    MV_SetVoiceGains(voice, args.volume, args.left, args.right, args.voiceVolume);
    // Read before the start: once playing, the voice may end on the audio thread at any moment.
    const int32_t handle = voice->handle;
    // Starting comes last, when every field the audio thread may read has been filled in.
    MV_StartVoice(voice);
    return handle;
}

// ---- files and tools ---------------------------------------------------------

TempDir::TempDir()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/thornvel-audio-XXXXXX";
    const char *made = mkdtemp(pattern);
    path = made ? made : "";
}

TempDir::~TempDir()
{
    // The path is empty when mkdtemp failed, and then there is nothing to remove.
    if (!path.empty())
    {
        // With an error code, remove_all reports file system errors here instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

namespace
{

void put32(FILE *f, uint32_t v)
{
    // Split by shifts, so the file is little-endian on any host: 48000 (0xBB80) becomes 80 BB 00
    // 00.
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    fwrite(b, 1, 4, f);
}

void put16(FILE *f, uint16_t v)
{
    const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    fwrite(b, 1, 2, f);
}

} // namespace

bool writeWav(const std::string &path, const int16_t *samples, size_t frames, int32_t channels, uint32_t rate)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = (uint32_t)(frames * (size_t)channels * 2);
    fwrite("RIFF", 1, 4, f);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data header make 36. With 100 stereo frames, 400 data bytes give 436.
    put32(f, 36 + dataBytes);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, (uint16_t)channels);
    put32(f, rate);
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    put32(f, rate * (uint32_t)channels * 2);
    put16(f, (uint16_t)(channels * 2));
    put16(f, 16);
    fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (size_t i = 0; i < frames * (size_t)channels; i++)
        put16(f, (uint16_t)samples[i]);
    return fclose(f) == 0;
}

std::string runTool(const std::string &command, int *status)
{
    std::string out;
    // Error output is merged in because sox prints its statistics there.
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
    {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        out.append(buffer, n);
    // pclose waits for the command and returns its wait status, not the bare exit code: on Linux
    // an exit code of 3 arrives as 768. Zero still means success.
    const int rc = pclose(p);
    if (status)
        *status = rc;
    return out;
}

bool haveMeasuringTools(void)
{
    // The cheap file checks come first, so Python is started only when both programs are there.
    return access("/usr/bin/python3", X_OK) == 0 && access("/usr/bin/sox", X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") == 0;
}

std::vector<std::vector<ToneMeasure>> measureWavs(const std::vector<std::string> &paths)
{
    // One entry per path from the start, so a file without measurements keeps an empty list and
    // the others keep their places.
    std::vector<std::vector<ToneMeasure>> result(paths.size());
    if (paths.empty())
        return result;
    std::string command = "/usr/bin/python3 " + std::string(THORNVEL_SOURCE_DIR) + "/tests/audio/measure.py";
    for (const std::string &p : paths)
        command += " " + p;
    std::istringstream lines(runTool(command));
    std::string word;
    size_t file = 0;
    // A "file" word selects the entry by its zero-based index and each "channel" line after it
    // adds to that entry: "file 1" sends the next channels to result[1]. Other words, error text
    // included, are skipped one by one.
    while (lines >> word)
    {
        if (word == "file")
        {
            lines >> file;
            continue;
        }
        if (word != "channel" || file >= result.size())
            continue;
        ToneMeasure m;
        int32_t index;
        // The channel index is read only to step over it; channels are stored in the order
        // printed.
        lines >> index >> m.frequency >> m.rms >> m.acRms >> m.mean >> m.peak >> m.minimum >> m.maximum;
        result[file].push_back(m);
    }
    return result;
}

std::vector<ToneMeasure> measureWav(const std::string &path)
{
    std::vector<ToneMeasure> result;
    const std::string script = std::string(THORNVEL_SOURCE_DIR) + "/tests/audio/measure.py";
    std::istringstream lines(runTool("/usr/bin/python3 " + script + " " + path));
    std::string word;
    while (lines >> word)
    {
        // With a single path the file index does not matter, so everything but the channel lines
        // is skipped.
        if (word != "channel")
            continue;
        ToneMeasure m;
        int32_t index;
        lines >> index >> m.frequency >> m.rms >> m.acRms >> m.mean >> m.peak >> m.minimum >> m.maximum;
        result.push_back(m);
    }
    return result;
}

namespace
{

double soxValue(const std::string &output, const std::string &label)
{
    const size_t at = output.find(label);
    // NAN fails every ordinary comparison, so a missing label cannot pass for a measured level.
    if (at == std::string::npos)
        return NAN;
    const size_t colon = at + label.size();
    // strtod skips the padding and stops after the first number, so only the first column behind
    // the label is read.
    return strtod(output.c_str() + colon, nullptr);
}

} // namespace

double soxRmsDb(const std::string &path, int32_t channel)
{
    // remix reduces the file to the one channel, which leaves a single column for soxValue to
    // read.
    const std::string out = runTool("/usr/bin/sox " + path + " -n remix " + std::to_string(channel) + " stats");
    return soxValue(out, "RMS lev dB");
}

double soxPeakFrequency(const std::string &path, int32_t channel)
{
    // stat -freq prints "frequency power" lines of 4096-point spectra.
    std::istringstream lines(runTool("/usr/bin/sox " + path + " -n remix " + std::to_string(channel) + " stat -freq"));
    std::string line;
    double best = -1, bestFrequency = NAN;
    while (std::getline(lines, line))
    {
        double f, power;
        // Lines that do not start with two numbers are passed over. The winner is the strongest
        // bin of any one spectrum, not of an average, and is only as fine as the bins: about 11.7
        // Hz apart at 48000 Hz. With no usable line the result stays NAN.
        if (sscanf(line.c_str(), "%lf %lf", &f, &power) == 2 && power > best)
        {
            best = power;
            bestFrequency = f;
        }
    }
    return bestFrequency;
}
