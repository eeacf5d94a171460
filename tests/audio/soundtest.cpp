// Test support of the sound-format tests: the memory cache, recorded messages, encoded fixtures, captures.
#include "soundtest.h"

#include "cache.h"
#include "mixer_priv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

// What the tests record; reset by soundTestRecord.
struct Recorded
{
    std::string printed;
    std::vector<int32_t> finished;
} recorded;

int recordPrint(const char *format, ...)
{
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    // A message longer than 1023 characters is recorded cut short, while the returned count is
    // that of the full text, as with printf.
    const int n = vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    recorded.printed += buffer;
    return n;
}

void recordFinished(int32_t value)
{
    recorded.finished.push_back(value);
}

// The empty string stands for a failed write; the encoders test for it before they run a program.
std::string writeTemp(const std::string &directory, const std::string &name, const datawriter::Bytes &data)
{
    const std::string path = directory + "/" + name;
    return datawriter::writeFile(path, data) ? path : std::string();
}

// The output is read only after success. Output names are fixed within a directory, so a file left
// by an earlier call could otherwise pass for this call's result.
datawriter::Bytes encoded(bool ok, const std::string &path)
{
    return ok ? readFileBytes(path) : datawriter::Bytes();
}

} // namespace

void soundTestCache(void)
{
    // Static because the cache works inside this memory for the rest of the run. It is sized once,
    // before its address is handed over; a later resize could move it.
    static std::vector<uint8_t> area;
    // A cache that is already set up is kept, so each test may call this without losing blocks in
    // use.
    if (engineCache.base)
        return;
    area.resize(16 << 20);
    cacheInit(&engineCache, area.data(), (int32_t)area.size());
}

void soundTestRecord(void)
{
    // Cleared before the hooks are set, so a test sees only what follows its own call.
    recorded = {};
    MV_SetPrintHook(recordPrint);
    MV_SetFinishedCallback(recordFinished);
}

const std::string &soundTestPrinted(void)
{
    // A reference to the live text: later messages appear in it, and the next soundTestRecord
    // empties it.
    return recorded.printed;
}

const std::vector<int32_t> &soundTestFinished(void)
{
    return recorded.finished;
}

datawriter::Bytes readFileBytes(const std::string &path)
{
    datawriter::Bytes out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t buffer[65536];
    size_t n;
    // A read error ends the loop like the end of the file, and the bytes read so far are returned.
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

bool haveEncoders(void)
{
    return access("/usr/bin/flac", X_OK) == 0 && access("/usr/bin/oggenc", X_OK) == 0;
}

datawriter::Bytes encodeFlac(const std::string &directory, const datawriter::Bytes &wav,
                             const std::vector<std::string> &options)
{
    const std::string in = writeTemp(directory, "in.wav", wav), out = directory + "/out.flac";
    // The force option lets a second call in the same directory replace out.flac.
    std::vector<std::string> args = {"flac", "--silent", "--force"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", out, in});
    return encoded(!in.empty() && datawriter::runProgram(args), out);
}

datawriter::Bytes encodeVorbis(const std::string &directory, const datawriter::Bytes &wav,
                               const std::vector<std::string> &options)
{
    const std::string in = writeTemp(directory, "in.wav", wav), out = directory + "/out.ogg";
    // The fixed stream serial replaces oggenc's random one, so that equal input does not differ by
    // it from run to run.
    std::vector<std::string> args = {"oggenc", "--quiet", "--serial", "7"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", out, in});
    return encoded(!in.empty() && datawriter::runProgram(args), out);
}

datawriter::Bytes encodeFlacRaw(const std::string &directory, const datawriter::Bytes &samples, int channels, int bits,
                                uint32_t rate)
{
    const std::string in = writeTemp(directory, "in.raw", samples), out = directory + "/out.flac";
    // Raw samples have no header, so the byte order, sign, channels, width and rate must all be
    // given here.
    return encoded(!in.empty() &&
                       datawriter::runProgram({"flac", "--silent", "--force", "--force-raw-format", "--endian=little",
                                               "--sign=signed", "--channels=" + std::to_string(channels),
                                               "--bps=" + std::to_string(bits), "--sample-rate=" + std::to_string(rate),
                                               "-o", out, in}),
                   out);
}

datawriter::Bytes encodeVorbisRaw(const std::string &directory, const datawriter::Bytes &samples, int channels,
                                  uint32_t rate)
{
    const std::string in = writeTemp(directory, "in.raw", samples), out = directory + "/out.ogg";
    return encoded(!in.empty() &&
                       datawriter::runProgram({"oggenc", "--quiet", "--serial", "7", "-r", "-B", "16", "-C",
                                               std::to_string(channels), "-R", std::to_string(rate), "-o", out, in}),
                   out);
}

int64_t captureUntilEnded(int32_t handle, int64_t maxFrames)
{
    int64_t pulled = 0;
    // The voice is checked between divisions, so one that has already ended adds nothing here. The
    // limit applies to this loop alone: the total returned can exceed it by the closing six
    // divisions and by rounding up to a whole division.
    while (pulled < maxFrames && MV_IsVoiceActive(handle))
    {
        captureRead(MIXER_DIVISION_FRAMES);
        pulled += MIXER_DIVISION_FRAMES;
    }
    // The divisions mixed ahead of the device, and some silence after them.
    captureRead(6 * MIXER_DIVISION_FRAMES);
    return pulled + 6 * MIXER_DIVISION_FRAMES;
}

SoundingSpan soundingSpan(int32_t threshold)
{
    SoundingSpan span;
    const std::vector<int16_t> &s = captureSamples();
    const size_t channels = (size_t)captureChannels();
    for (size_t i = 0; i < s.size(); i++)
    {
        if (abs(s[i]) <= threshold)
            continue;
        // Dividing by the channels turns a sample index into a frame: in stereo, samples 1536 and
        // 1537 both belong to frame 768. One loud channel is enough to count the frame; if none is
        // loud, the span keeps its -1 and has length 0.
        const int64_t frame = (int64_t)(i / channels);
        if (span.first < 0)
            span.first = frame;
        span.last = frame;
    }
    return span;
}

std::vector<int16_t> capturedChannel(int32_t channel, size_t from, size_t frames)
{
    std::vector<int16_t> out;
    const std::vector<int16_t> &s = captureSamples();
    const size_t channels = (size_t)captureChannels();
    // Only whole frames inside the capture are taken, so the result is shorter than asked, or
    // empty, when the range runs past the end. The channel must be below the channel count; it is
    // not checked.
    for (size_t f = from; f < from + frames && (f + 1) * channels <= s.size(); f++)
        out.push_back(s[f * channels + (size_t)channel]);
    return out;
}

int32_t freeVoiceCount(void)
{
    int32_t n = 0;
    // The list is a ring whose head is no voice, so the walk starts after the head and stops on
    // returning to it. A null link, as in a list not yet set up, also ends it.
    for (Voice *v = mixer.freeList.next; v && v != &mixer.freeList; v = v->next)
        n++;
    return n;
}
