// Our own sound files, written from their layouts: WAV, VOC, CD-XA (with our ADPCM encoder), modules.
#include "sounddata.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// Builds sample sound files as byte vectors in memory and writes them out as a set. toneSound
// makes a PcmSound, pcmBytes turns it into stored samples, and the WAV, VOC and CD-XA builders
// wrap those in headers. The CD-XA path goes through an ADPCM encoder that runs the decoder's
// arithmetic on its own output, so one history per channel must pass through all units in order.
// writeSampleSounds writes the directly built files first, because flac and oggenc then read some
// of the WAVs from disk.
extern char **environ;

namespace datawriter
{

namespace
{

void putBytes(Bytes &out, const Bytes &data)
{
    out.insert(out.end(), data.begin(), data.end());
}

// strlen leaves the closing NUL out, so a tag takes exactly its visible characters.
void putText(Bytes &out, const char *text)
{
    out.insert(out.end(), text, text + strlen(text));
}

void putLE24(Bytes &out, uint32_t value)
{
    for (int i = 0; i < 3; i++)
        out.push_back((uint8_t)(value >> (8 * i)));
}

// High byte first: module headers store their 16-bit words big-endian, unlike the RIFF and VOC
// fields here.
void putBE16(Bytes &out, uint16_t value)
{
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

} // namespace

// ---- PCM -------------------------------------------------------------------

PcmSound toneSound(double hz, uint32_t rate, uint32_t frames, double level, int bits, int channels)
{
    PcmSound s;
    s.rate = rate;
    s.bits = bits;
    s.channels = channels;
    // 8-bit tones peak at 127, so adding 128 in pcmBytes cannot overflow the byte.
    const double full = bits == 8 ? 127.0 : 32767.0;
    for (uint32_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
        {
            const double f = hz * (1.0 + 0.5 * c);
            // The phase is worked out afresh from the frame number, so no rounding error builds up
            // over a long tone. The level has to stay within 1, or the rounded value no longer
            // fits 16 bits.
            s.samples.push_back((int16_t)lround(level * full * sin(2.0 * M_PI * f * (double)i / (double)rate)));
        }
    return s;
}

Bytes pcmBytes(const PcmSound &sound)
{
    Bytes out;
    for (int16_t v : sound.samples)
    {
        // Unsigned 8-bit puts silence at 128: -128 becomes 0, 0 becomes 128 and 127 becomes 255.
        if (sound.bits == 8)
            out.push_back((uint8_t)(v + 128));
        else
            putLE16(out, (uint16_t)v);
    }
    return out;
}

Bytes wavFileBytes(const PcmSound &sound, const Bytes &extraChunk)
{
    const Bytes data = pcmBytes(sound);
    const uint16_t blockAlign = (uint16_t)(sound.channels * sound.bits / 8);
    Bytes out;
    putText(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header. The 36 is "WAVE" (4), the fmt chunk with its
    // header (24) and the data chunk's header (8).
    putLE32(out, (uint32_t)(36 + extraChunk.size() + data.size()));
    putText(out, "WAVEfmt ");
    putLE32(out, 16);
    putLE16(out, 1);
    putLE16(out, (uint16_t)sound.channels);
    putLE32(out, sound.rate);
    // Bytes per second: 44100 Hz in 16-bit mono has a block of 2 bytes and gives 88200.
    putLE32(out, sound.rate * blockAlign);
    putLE16(out, blockAlign);
    putLE16(out, (uint16_t)sound.bits);
    putBytes(out, extraChunk);
    putText(out, "data");
    putLE32(out, (uint32_t)data.size());
    putBytes(out, data);
    return out;
}

// ---- Creative VOC ----------------------------------------------------------

Bytes vocFileBytes(const std::vector<VocBlock> &blocks, bool terminator)
{
    Bytes out;
    putText(out, "Creative Voice File");
    out.push_back(0x1A);
    putLE16(out, 26);
    putLE16(out, 0x010A);
    // The header's check word is the complement of the version plus 0x1234. For version 0x010A it
    // comes to 0x1129.
    putLE16(out, (uint16_t)(~0x010A + 0x1234));
    for (const VocBlock &b : blocks)
    {
        out.push_back(b.type);
        // The length counts the block's parameter bytes too: a type 1 block with 5000 samples
        // stores 5002. It has 24 bits, so the data must stay below 16 MiB.
        putLE24(out, (uint32_t)b.data.size());
        putBytes(out, b.data);
    }
    // A terminator is the type byte alone, with no length after it.
    if (terminator)
        out.push_back(0);
    return out;
}

VocBlock vocSoundBlock(uint8_t timeConstant, uint8_t codec, const Bytes &samples)
{
    VocBlock b{1, {timeConstant, codec}};
    putBytes(b.data, samples);
    return b;
}

uint8_t vocTimeConstant(uint32_t rate)
{
    // 10000 Hz gives 256 - 100 = 156, the constant the samples below use. The division drops the
    // remainder, so 22050 Hz gives 256 - 45 = 211, which stands for about 22222 Hz. The rate must
    // lie between 3892 and 1000000 for the result to fit the byte, and zero would divide by zero.
    return (uint8_t)(256 - 1000000 / rate);
}

VocBlock vocContinuationBlock(const Bytes &samples)
{
    return VocBlock{2, samples};
}

VocBlock vocSilenceBlock(uint16_t frames, uint8_t timeConstant)
{
    VocBlock b{3, {}};
    // The field holds the length less one, so 500 frames are stored as 499. The count must be at
    // least 1, as 0 would wrap to 65535.
    putLE16(b.data, (uint16_t)(frames - 1));
    b.data.push_back(timeConstant);
    return b;
}

VocBlock vocRepeatStartBlock(uint16_t count)
{
    VocBlock b{6, {}};
    putLE16(b.data, count);
    return b;
}

VocBlock vocRepeatEndBlock(void)
{
    return VocBlock{7, {}};
}

VocBlock vocExtendedBlock(uint16_t timeConstant, uint8_t codec, uint8_t stereoMode)
{
    VocBlock b{8, {}};
    putLE16(b.data, timeConstant);
    b.data.push_back(codec);
    b.data.push_back(stereoMode);
    return b;
}

VocBlock vocNewSoundBlock(uint32_t rate, uint8_t bits, uint8_t channels, uint16_t codec, const Bytes &samples)
{
    VocBlock b{9, {}};
    putLE32(b.data, rate);
    b.data.push_back(bits);
    b.data.push_back(channels);
    putLE16(b.data, codec);
    // Four reserved bytes bring the parameters to 4 + 1 + 1 + 2 + 4 = 12, where the samples start.
    putLE32(b.data, 0);
    putBytes(b.data, samples);
    return b;
}

// ---- CD-XA -----------------------------------------------------------------

namespace
{

// The filter pairs in 16.16 and the decoder's arithmetic, which the encoder runs to track its history.
const int32_t xaK0[4] = {0, 61440, 117760, 100352};
// Divided by 65536, the pairs are the usual 64ths: 0/0, 60/0, 115/-52 and 98/-55.
const int32_t xaK1[4] = {0, 0, -53248, -56320};

// Weighs the last two decoded values by filter f. The products need 64 bits, and the sum is made
// unsigned so that it wraps instead of overflowing a signed integer. With h1 = 2000 and filter 1,
// the result is 2000 x 61440 / 65536 = 1875.
int32_t xaPredict(int32_t h1, int32_t h2, int f)
{
    const int32_t a = (int32_t)(uint32_t)(uint64_t)(((int64_t)h1 * xaK0[f]) >> 16);
    const int32_t b = (int32_t)(uint32_t)(uint64_t)(((int64_t)h2 * xaK1[f]) >> 16);
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

// The history runs at twice the sample scale, so the output is half of it, cut to 16 bits. The cut
// value never goes back into the history.
int32_t xaOutput(int32_t x)
{
    const int32_t v = x / 2;
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

// The last decoded value (h1) and the one before it (h2), at double scale and uncut. Both start at
// zero and carry on across units, groups and sectors.
struct XaHistory
{
    int32_t h1 = 0, h2 = 0;
};

// Codes 28 samples: the parameter byte (filter << 4 | range) and the nibbles; the filter and range that
// decode closest to the input win.
uint8_t xaEncodeUnit(const int32_t *in, XaHistory &history, uint8_t nibbles[28])
{
    // Squared errors cannot be negative, so -1 marks that nothing has been tried yet and the first
    // trial is always taken.
    double best = -1;
    uint8_t bestParameter = 0;
    XaHistory bestHistory = history;
    for (int f = 0; f < 4; f++)
        for (int range = 0; range <= 12; range++)
        {
            // The range is a right shift in the decoder, so a larger range means finer steps:
            // range 0 steps by 8192 at double scale, range 12 by 2.
            const int s = 12 - range;
            // Each of the 52 trials starts from the history as it was on entry, so a losing trial
            // leaves no trace.
            XaHistory h = history;
            uint8_t trial[28];
            double error = 0;
            for (int i = 0; i < 28; i++)
            {
                const int32_t predicted = xaPredict(h.h1, h.h2, f);
                const int64_t residual = 2 * (int64_t)in[i] - predicted;
                const int64_t step = (int64_t)2 << s;
                // Rounds to the nearest step. For an input of 1000, a prediction of 1875 and range
                // 8, the residual is 125 and the step 32, so n is 4. That decodes to 4 x 32 + 1875
                // = 2003, an output of 1001 and an error of 1.
                int64_t n = (int64_t)floor((double)residual / (double)step + 0.5);
                // A nibble holds -8 to 7. A range too fine for the residual saturates here, and
                // the larger error lets a coarser one win.
                n = n < -8 ? -8 : (n > 7 ? 7 : n);
                const int32_t x = (int32_t)((uint32_t)((int32_t)n * (1 << s) * 2) + (uint32_t)predicted);
                const double d = (double)xaOutput(x) - in[i];
                error += d * d;
                trial[i] = (uint8_t)(n & 15);
                // h2 must take the old value before h1 is overwritten. The decoded value is kept,
                // not the input, so that the prediction matches what a decoder will have.
                h.h2 = h.h1;
                h.h1 = x;
            }
            // Only a smaller error replaces the best, so ties go to the lower filter, then the
            // lower range. Silence on a zero history therefore codes as parameter 0.
            if (best < 0 || error < best)
            {
                best = error;
                bestParameter = (uint8_t)(f << 4 | range);
                bestHistory = h;
                memcpy(nibbles, trial, 28);
            }
        }
    // Only the winner's history goes on to the channel's next unit.
    history = bestHistory;
    return bestParameter;
}

// Packs two decimal digits into one byte, so 59 becomes 0x59; the value must be 0 to 99.
Bytes bcd(int value)
{
    return Bytes{(uint8_t)((value / 10) << 4 | (value % 10))};
}

} // namespace

PcmSound xaSampleSound(uint32_t rate, int channels)
{
    PcmSound s = toneSound(630.0, rate, rate / 2, 0.6, 16, channels);
    // The count is multiplied by the channels so that the interleaving stays on whole frames.
    s.samples.insert(s.samples.begin(), (size_t)(400 * channels), 0);
    const PcmSound burst = toneSound(0.095 * rate, rate, rate / 20, 0.3, 16, channels);
    s.samples.insert(s.samples.end(), burst.samples.begin(), burst.samples.end());
    // And 0.02 s of a quiet random walk, which the first-order filter predicts best.
    uint32_t seed = 12345;
    int32_t walk = 0;
    for (uint32_t i = 0; i < rate / 50; i++)
    {
        // A generator with a fixed seed gives the same samples on each run.
        seed = seed * 1103515245u + 12345u;
        // The step is -256 to 255. The 15/16 pull towards zero on the next line keeps the walk
        // within 3840 either way, so it fits 16 bits.
        walk += (int32_t)((seed >> 16) & 511) - 256;
        walk = walk * 15 / 16;
        for (int c = 0; c < channels; c++)
            s.samples.push_back((int16_t)walk);
    }
    return s;
}

uint32_t xaFramesPerSector(int channels)
{
    // 18 groups of 8 units of 28 samples make 4032, which stereo shares between two channels.
    return channels == 2 ? 2016 : 4032;
}

Bytes xaFileBytes(const PcmSound &sound, const XaOptions &options, uint32_t filterCounts[4])
{
    // A sound that is not stereo is coded as mono from its first channel.
    const int channels = sound.channels == 2 ? 2 : 1;
    const uint32_t perSector = xaFramesPerSector(channels);
    const uint32_t frames = sound.frames();
    // Rounds up to whole sectors: 21946 mono frames take 6 sectors of 4032. An empty sound takes
    // none.
    const uint32_t sectors = (frames + perSector - 1) / perSector;
    // Bit 0 marks stereo and bit 2 the 18900 Hz rate; the zero bits for sample width mean 4-bit.
    const uint8_t coding = (uint8_t)((channels == 2 ? 1 : 0) | (sound.rate == 18900 ? 4 : 0));
    XaHistory history[2];
    if (filterCounts)
        memset(filterCounts, 0, 4 * sizeof(uint32_t));

    Bytes body;
    uint32_t sectorNumber = 0;
    // Appends the 24 bytes before a sector's payload: 12 of sync, 3 of address, the mode, and the
    // 4-byte subheader twice. It also advances the sector number, so it must run once per sector,
    // in file order.
    auto sectorHeader = [&](uint8_t submode, uint8_t codingByte)
    {
        body.push_back(0);
        body.insert(body.end(), 10, 0xFF);
        body.push_back(0);
        // Disc addresses start two seconds in, at 75 sectors a second, so the first sector reads
        // 00:02:00.
        const int address = 150 + (int)sectorNumber++;
        putBytes(body, bcd(address / 4500));
        putBytes(body, bcd(address / 75 % 60));
        putBytes(body, bcd(address % 75));
        body.push_back(2);
        for (int copy = 0; copy < 2; copy++)
        {
            body.push_back(1); // file
            body.push_back(0); // channel
            body.push_back(submode);
            body.push_back(codingByte);
        }
    };
    if (options.leadingDataSector)
    {
        sectorHeader(0x08, 0);
        body.insert(body.end(), 2352 - 24, 0x64); // audio-looking bytes that are not audio
    }
    for (uint32_t sector = 0; sector < sectors; sector++)
    {
        // Submode 0x64 sets the audio, form 2 and real-time bits; the leading sector's 0x08 is the
        // data bit.
        sectorHeader(0x64, coding);
        for (int g = 0; g < 18; g++)
        {
            // Must start as zeros, because the nibbles are ORed in two to a byte.
            uint8_t group[128] = {};
            for (int u = 0; u < 8; u++)
            {
                int32_t in[28];
                const int channel = channels == 2 ? (u & 1) : 0;
                for (int i = 0; i < 28; i++)
                {
                    // Mono: the units follow each other; stereo: unit pairs share 28 frames.
                    const uint32_t frame = channels == 2 ? sector * perSector + (uint32_t)g * 112 + (u >> 1) * 28 + i
                                                         : sector * perSector + (uint32_t)g * 224 + u * 28 + i;
                    // Frames past the end read as silence, which fills up the last sector.
                    in[i] = frame < frames ? sound.samples[(size_t)frame * sound.channels + channel] : 0;
                }
                uint8_t nibbles[28];
                const uint8_t parameter = xaEncodeUnit(in, history[channel], nibbles);
                if (filterCounts)
                    filterCounts[parameter >> 4]++;
                group[4 + u] = parameter;
                // After 16 parameter bytes come 28 rows of 4 bytes, one row per sample index.
                // Units 2k and 2k + 1 share byte k, the odd one in the high nibble: sample 2 of
                // unit 5 is the high half of byte 16 + 8 + 2 = 26.
                for (int i = 0; i < 28; i++)
                    group[16 + 4 * i + (u >> 1)] |= (uint8_t)(u & 1 ? nibbles[i] << 4 : nibbles[i]);
            }
            memcpy(group, group + 4, 4);      // units 0-3 again
            memcpy(group + 12, group + 8, 4); // units 4-7 again
            body.insert(body.end(), group, group + 128);
        }
        // 24 header bytes, 18 x 128 of groups and these 24 make the 2352 of a raw sector.
        body.insert(body.end(), 24, 0);
    }

    Bytes out;
    putText(out, "RIFF");
    putLE32(out, (uint32_t)(36 + body.size()));
    putText(out, "CDXAfmt ");
    putLE32(out, 16);
    // The 16 bytes of the fmt chunk: 6 zeros, "XA", a 1 and 7 more zeros.
    out.insert(out.end(), 6, 0);
    putText(out, "XA");
    out.push_back(1);
    out.insert(out.end(), 7, 0);
    putText(out, "data");
    putLE32(out, (uint32_t)body.size());
    putBytes(out, body);
    return out;
}

// ---- tracker modules -------------------------------------------------------

Bytes modFileBytes(const ModSong &song)
{
    Bytes out;
    Bytes title(20, 0);
    memcpy(title.data(), song.title.data(), song.title.size() < 20 ? song.title.size() : 20);
    putBytes(out, title);
    // Lengths are in 16-bit words, so the sample needs an even number of bytes; 32 bytes are
    // stored as 16.
    const uint16_t words = (uint16_t)(song.sample.size() / 2);
    // All 31 sample headers must be present, 30 bytes each, even though only the first has a
    // sample. They put "M.K." at 20 + 930 + 2 + 128 = 1080, where players look for it.
    for (int s = 0; s < 31; s++)
    {
        Bytes name(22, 0);
        if (s == 0)
            memcpy(name.data(), "sine", 4);
        putBytes(out, name);
        putBE16(out, s == 0 ? words : 0);
        out.push_back(0);                              // finetune
        out.push_back(s == 0 ? song.volume : 0);       // volume
        putBE16(out, 0);                               // repeat start
        putBE16(out, s == 0 && song.loop ? words : 1); // repeat length (1: none)
    }
    out.push_back(1);   // orders
    out.push_back(127); // restart
    out.insert(out.end(), 128, 0);
    putText(out, "M.K.");
    Bytes pattern(64 * 4 * 4, 0);
    for (const ModNote &n : song.notes)
    {
        // The row must be 0 to 63 and the channel 0 to 3, as nothing checks them here. A later
        // note for the same cell replaces the earlier one.
        uint8_t *cell = &pattern[(size_t)(n.row * 4 + n.channel) * 4];
        // The sample number is split over two bytes. Period 428 (0x1AC), sample 1 and effect F
        // with 3 give 01 AC 1F 03.
        cell[0] = (uint8_t)((n.sample & 0xF0) | (n.period >> 8 & 0x0F));
        cell[1] = (uint8_t)n.period;
        cell[2] = (uint8_t)((n.sample & 0x0F) << 4 | (n.effect & 0x0F));
        cell[3] = n.param;
    }
    putBytes(out, pattern);
    for (int8_t v : song.sample)
        out.push_back((uint8_t)v);
    return out;
}

ModSong sampleModSong(void)
{
    ModSong song;
    song.title = "thornvel sample";
    // Exactly one sine period, so looping the whole sample joins without a step.
    for (int i = 0; i < 32; i++)
        song.sample.push_back((int8_t)lround(100.0 * sin(2.0 * M_PI * i / 32.0)));
    song.notes = {
        {0, 0, 428, 1, 0xF, 3}, // C-2, speed 3
        {0, 1, 214, 1, 0x0, 0}, // C-3
        {15, 0, 0, 0, 0xD, 0},  // pattern break: the song ends after row 15
    };
    return song;
}

Bytes moduleSignatureBytes(const std::string &kind)
{
    // An unknown kind comes back as 96 zero bytes, with no error.
    Bytes out(96, 0);
    if (kind == "IT")
        memcpy(out.data(), "IMPM", 4);
    else if (kind == "S3M")
    {
        out[29] = 16;
        memcpy(out.data() + 44, "SCRM", 4);
    }
    else if (kind == "XM")
        memcpy(out.data(), "Extended Module: ", 17);
    else if (kind == "MTM")
    {
        memcpy(out.data(), "MTM", 3);
        out[3] = 16;
    }
    return out;
}

// ---- the sample set --------------------------------------------------------

bool runProgram(const std::vector<std::string> &arguments)
{
    // The pointers lead into the caller's strings, so they hold only while the arguments live. The
    // list must not be empty, as argv[0] names the program.
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A program killed by a signal counts as failed, like one with a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeSampleSounds(const std::string &directory)
{
    const std::string d = directory + "/";
    bool ok = true;
    // The write comes before "&& ok", so one failure does not keep the later files from being
    // written, yet ok stays false.
    auto put = [&](const std::string &name, const Bytes &data) { ok = writeFile(d + name, data) && ok; };

    put("tone8m.wav", wavFileBytes(toneSound(441.0, 22050, 11025, 0.8, 8, 1)));
    put("tone8s.wav", wavFileBytes(toneSound(441.0, 11025, 5512, 0.8, 8, 2)));
    put("tone16m.wav", wavFileBytes(toneSound(1000.0, 44100, 22050, 0.5, 16, 1)));
    put("tone16s.wav", wavFileBytes(toneSound(750.0, 48000, 24000, 0.5, 16, 2)));

    put("voc1.voc", vocFileBytes({vocSoundBlock(156, 0, pcmBytes(toneSound(1000.0, 10000, 5000, 0.8, 8, 1)))}));
    // 16000 Hz stereo: 256000000 / ((65536 - 57536) x 2).
    put("voc81.voc", vocFileBytes({vocExtendedBlock(57536, 0, 1),
                                   vocSoundBlock(0, 0, pcmBytes(toneSound(500.0, 16000, 8000, 0.8, 8, 2)))}));
    put("voc9.voc",
        vocFileBytes({vocNewSoundBlock(22050, 16, 1, 4, pcmBytes(toneSound(1000.0, 22050, 11025, 0.5, 16, 1)))}));
    const Bytes burst = pcmBytes(toneSound(1000.0, 10000, 1000, 0.8, 8, 1));
    put("vocrep.voc", vocFileBytes({vocSoundBlock(156, 0, burst), vocRepeatStartBlock(2), vocSoundBlock(156, 0, burst),
                                    vocRepeatEndBlock(), vocSilenceBlock(500, 156)}));

    // Four files, xam37800.xa to xas18900.xa; only the stereo ones begin with the sector that is
    // not audio.
    for (int channels : {1, 2})
        for (uint32_t rate : {37800u, 18900u})
        {
            char name[32];
            snprintf(name, sizeof(name), "xa%c%u.xa", channels == 2 ? 's' : 'm', rate);
            put(name, xaFileBytes(xaSampleSound(rate, channels), {.leadingDataSector = channels == 2}));
        }

    put("sample.mod", modFileBytes(sampleModSong()));
    for (const char *kind : {"IT", "S3M", "XM", "MTM"})
    {
        std::string name = std::string("sig.") + kind;
        for (char &c : name)
            c = (char)tolower((unsigned char)c);
        put(name, moduleSignatureBytes(kind));
    }
    // The encoders read the WAVs written above, so they run only when every write succeeded.
    if (!ok)
        return false;

    const std::string start = "LOOP_START=" + std::to_string(SAMPLE_LOOP_START);
    const std::string end = "LOOP_END=" + std::to_string(SAMPLE_LOOP_END);
    const std::string length = "LOOPLENGTH=" + std::to_string(SAMPLE_LOOP_LENGTH);
    const std::string startAlias = "LOOPSTART=" + std::to_string(SAMPLE_LOOP_START);
    // The two loop16s files mark the loop by start and end, the two loop16m files by start and
    // length, with LOOPSTART as the other spelling in the FLAC. The chain stops at the first
    // failure. Fixed serial numbers replace the random ones oggenc would pick.
    const bool encoded = runProgram({"flac", "--silent", "--force", "-T", start, "-T", end, "-o", d + "loop16s.flac",
                                     d + "tone16s.wav"}) &&
                         runProgram({"flac", "--silent", "--force", "-T", startAlias, "-T", length, "-o",
                                     d + "loop16m.flac", d + "tone16m.wav"}) &&
                         runProgram({"flac", "--silent", "--force", "-o", d + "tone8m.flac", d + "tone8m.wav"}) &&
                         runProgram({"oggenc", "--quiet", "--serial", "1", "-c", start, "-c", end, "-o",
                                     d + "loop16s.ogg", d + "tone16s.wav"}) &&
                         runProgram({"oggenc", "--quiet", "--serial", "2", "-c", start, "-c", length, "-o",
                                     d + "loop16m.ogg", d + "tone16m.wav"});
    if (!encoded)
        fprintf(stderr, "thornvel-mkdata: flac and oggenc (tools/install-deps) encode the FLAC and Ogg samples\n");
    return encoded;
}

} // namespace datawriter
