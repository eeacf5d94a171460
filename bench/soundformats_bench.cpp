// Decode time of one second of audio for Vorbis, FLAC, module and CD-XA voices, each beside its library (or,
// for CD-XA, a plain floating-point decoder) used directly. "realtime_%" is the share of the second's play
// time the decoding takes.
#include "cache.h"
#include "drivers.h"
#include "fx.h"
#include "sounddata.h"

#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace datawriter;

namespace
{

// Decodes sounds held in memory, one second of audio per iteration, so that disk reads stay out of
// the timing. Sounds makes the four images on first use, running the oggenc and flac programs for
// two of them. The functions ending in Ours go through oursFor, which starts the mixer and pulls
// blocks from a single voice by hand; those ending in Reference decode the same images without the
// mixer. Both sides pass their start time to realtimeCounter. When an encoder fails, ok stays
// false and oursFor skips all four formats, while the module and CD-XA references do not test it.
constexpr uint32_t kRate = 44100;

// The sounds, made once: two seconds of a stereo chord as Vorbis and FLAC, the sample module, CD-XA.
struct Sounds
{
    bool ok = false;
    Bytes vorbis, flac, module, xa;
    Sounds()
    {
        char dir[] = "/tmp/thornvel-bench-XXXXXX";
        if (!mkdtemp(dir))
            return;
        // The overtone is the third harmonic, made with the same rate, length and channels, so the
        // two sample arrays match index for index. The levels 0.4 and 0.2 add up to 0.6, which
        // leaves headroom in the 16-bit sum.
        PcmSound chord = toneSound(440.0, kRate, 2 * kRate, 0.4, 16, 2);
        const PcmSound overtone = toneSound(1320.0, kRate, 2 * kRate, 0.2, 16, 2);
        for (size_t i = 0; i < chord.samples.size(); i++)
            chord.samples[i] = (int16_t)(chord.samples[i] + overtone.samples[i]);
        const std::string d = dir, wav = d + "/chord.wav";
        // The chain stops at the first step that fails. The fixed serial keeps oggenc from
        // choosing a random stream number, so the Ogg file does not vary by it.
        ok = writeFile(wav, wavFileBytes(chord)) &&
             runProgram({"oggenc", "--quiet", "--serial", "1", "-o", d + "/chord.ogg", wav}) &&
             runProgram({"flac", "--silent", "--force", "-o", d + "/chord.flac", wav});
        vorbis = read(d + "/chord.ogg");
        flac = read(d + "/chord.flac");
        module = modFileBytes(sampleModSong());
        xa = xaFileBytes(xaSampleSound(37800, 2));
        runProgram({"rm", "-rf", d});
        // read returns an empty image for a file it cannot open, so a missing output is caught
        // here too.
        ok = ok && !vorbis.empty() && !flac.empty();
    }
    static Bytes read(const std::string &path)
    {
        Bytes out;
        if (FILE *f = fopen(path.c_str(), "rb"))
        {
            uint8_t b[65536];
            size_t n;
            while ((n = fread(b, 1, sizeof(b), f)) > 0)
                out.insert(out.end(), b, b + n);
            fclose(f);
        }
        return out;
    }
};

const Sounds &sounds(void)
{
    static const Sounds s;
    return s;
}

// Takes the place of the mixer's print function and drops its messages.
int quiet(const char *, ...)
{
    return 0;
}

// Must be called right after the timed loop, since the clock runs until here. 200 iterations in
// 0.5 s give 100 * 0.5 / 200 = 0.25 %.
void realtimeCounter(benchmark::State &state, std::chrono::steady_clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        state.counters["realtime_%"] = 100.0 * seconds / (double)state.iterations();
}

// One second of the voice's blocks, pulled as the division service pulls them; the voice loops.
void oursFor(benchmark::State &state, SoundPlayRoutine play, const Bytes &image)
{
    // Static, because the engine cache goes on using this memory after the function returns; the
    // test of base keeps later benchmarks from setting it up again.
    static std::vector<uint8_t> cacheArea(8 << 20);
    if (!engineCache.base)
        cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
    if (!sounds().ok)
    {
        state.SkipWithError("needs flac and oggenc");
        return;
    }
    MV_SetPrintHook(quiet);
    if (MV_Startup(SoundDriverNull, 48000, 4, 2, nullptr) != 0)
    {
        state.SkipWithError("mixer start-up failed");
        return;
    }
    const int32_t h = play(image.data(), (uint32_t)image.size(), 0, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
    Voice *v = MV_GetVoice(h);
    if (!v)
    {
        state.SkipWithError("the sound did not start");
        MV_Close();
        return;
    }
    // The first block is fetched before the clock starts, so the voice's start-up is not timed.
    v->getBlock(v);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        uint64_t frames = 0;
        // The second is counted at the voice's own rate, not the mixer's 48000, and each iteration
        // goes on where the last one stopped.
        while (frames < v->samplingRate)
        {
            // Marks the current block as used up, so that getBlock moves on to the next.
            // blockLength is 16.16 fixed point: a block of 512 frames holds 512 << 16 and adds
            // 512, and at 44100 Hz the loop would take 87 of them.
            v->position = v->blockLength;
            if (!v->getBlock(v))
                break;
            frames += v->blockLength >> 16;
        }
        benchmark::DoNotOptimize(v->block);
    }
    realtimeCounter(state, start);
    MV_Close();
}

void vorbisOurs(benchmark::State &state)
{
    oursFor(state, MV_PlayVorbis, sounds().vorbis);
}

void flacOurs(benchmark::State &state)
{
    oursFor(state, MV_PlayFLAC, sounds().flac);
}

void moduleOurs(benchmark::State &state)
{
    oursFor(state, MV_PlayXMP, sounds().module);
}

void xaOurs(benchmark::State &state)
{
    oursFor(state, MV_StartXA, sounds().xa);
}

// libvorbisfile reading a second of 16-bit samples in 4096-byte calls, from memory as a plain stream.
struct MemoryReader
{
    const Bytes *image;
    size_t position;
};

// Follows fread: the result counts whole items, and 0 means the end. position never passes the
// image size, so the subtraction cannot wrap; size must not be 0.
size_t memoryRead(void *destination, size_t size, size_t count, void *source)
{
    MemoryReader *r = (MemoryReader *)source;
    const size_t n = std::min(size * count, r->image->size() - r->position);
    memcpy(destination, r->image->data() + r->position, n);
    r->position += n;
    return n / size;
}

void vorbisReference(benchmark::State &state)
{
    if (!sounds().ok)
    {
        state.SkipWithError("needs the Vorbis sound");
        return;
    }
    // Without seek and tell functions libvorbisfile treats the source as unseekable, which is why
    // the loop below reopens it to start over.
    const ov_callbacks callbacks = {memoryRead, nullptr, nullptr, nullptr};
    MemoryReader reader{&sounds().vorbis, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) < 0)
    {
        state.SkipWithError("the Vorbis sound did not open");
        return;
    }
    char buffer[4096];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        int stream;
        long bytes = 0;
        // 44100 frames of two channels and two bytes are 176400 bytes. The sound lasts two
        // seconds, so it is reopened about every second iteration.
        while (bytes < (long)kRate * 4)
        {
            const long n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &stream);
            if (n > 0)
            {
                bytes += n;
                continue;
            }
            // The end: from the start again, as the looping voice does.
            ov_clear(&vf);
            // Has to come before the open call, which reads the headers at once.
            reader.position = 0;
            ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks);
        }
        benchmark::DoNotOptimize(buffer);
    }
    realtimeCounter(state, start);
    ov_clear(&vf);
}

// libFLAC decoding a second of frames from memory into a buffer.
struct FlacReader
{
    const Bytes *image;
    size_t position;
    uint64_t frames;
    std::vector<int32_t> out;
};

// On entry *bytes is the room in b, on return the number of bytes delivered. The end has to be
// reported by status, as no more data will come.
FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder *, FLAC__byte b[], size_t *bytes, void *c)
{
    FlacReader *r = (FlacReader *)c;
    const size_t n = std::min(*bytes, r->image->size() - r->position);
    memcpy(b, r->image->data() + r->position, n);
    r->position += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// libFLAC hands over one array per channel; they are interleaved here, so the right sample of
// frame 3 goes to out[7]. The sound must have two channels.
FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                         const FLAC__int32 *const data[], void *c)
{
    FlacReader *r = (FlacReader *)c;
    const uint32_t n = frame->header.blocksize;
    r->out.resize((size_t)n * 2);
    for (uint32_t i = 0; i < n; i++)
        for (uint32_t ch = 0; ch < 2; ch++)
            r->out[i * 2 + ch] = data[ch][i];
    r->frames += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to start without an error callback, so an empty one is given.
void flacError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {}

void flacReference(benchmark::State &state)
{
    if (!sounds().ok)
    {
        state.SkipWithError("needs the FLAC sound");
        return;
    }
    FlacReader reader{&sounds().flac, 0, 0, {}};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // A new decoder for each iteration: its set-up and the stream's metadata are part of the
        // time, and it is the first second that is decoded each time.
        FLAC__StreamDecoder *d = FLAC__stream_decoder_new();
        reader.position = 0;
        reader.frames = 0;
        FLAC__stream_decoder_init_stream(d, flacRead, nullptr, nullptr, nullptr, nullptr, flacWrite, nullptr, flacError,
                                         &reader);
        // One call handles a metadata block or an audio frame, so the first calls may add no
        // frames. The state is tested as well because the call also succeeds at the end of the
        // stream. With blocks of 4096 frames the loop stops at 45056.
        while (reader.frames < kRate && FLAC__stream_decoder_process_single(d) &&
               FLAC__stream_decoder_get_state(d) != FLAC__STREAM_DECODER_END_OF_STREAM)
        {
        }
        FLAC__stream_decoder_delete(d);
        benchmark::DoNotOptimize(reader.out.data());
    }
    realtimeCounter(state, start);
}

// libxmp rendering a second at 48000 Hz frame by frame.
void moduleReference(benchmark::State &state)
{
    const Bytes &image = sounds().module;
    xmp_context x = xmp_create_context();
    if (xmp_load_module_from_memory(x, image.data(), (long)image.size()) != 0)
    {
        xmp_free_context(x);
        state.SkipWithError("the module did not load");
        return;
    }
    xmp_start_player(x, 48000, 0);
    // libxmp accepts this setting only once the player has been started.
    xmp_set_player(x, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    xmp_frame_info fi;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        int frames = 0;
        while (frames < 48000)
        {
            xmp_play_frame(x);
            xmp_get_frame_info(x, &fi);
            // buffer_size is in bytes, and format 0 gives 16-bit stereo, 4 bytes a frame. At a
            // tempo of 125 a tick lasts 20 ms: 3840 bytes or 960 frames, 50 ticks to the second.
            frames += fi.buffer_size / 4;
        }
        benchmark::DoNotOptimize(fi.buffer);
    }
    realtimeCounter(state, start);
    xmp_end_player(x);
    xmp_release_module(x);
    xmp_free_context(x);
}

// The textbook decoder in double precision: one second of the stereo sectors.
void xaReference(benchmark::State &state)
{
    const Bytes &image = sounds().xa;
    static const double k0[4] = {0.0, 60.0 / 64, 115.0 / 64, 98.0 / 64}, k1[4] = {0.0, 0.0, -52.0 / 64, -55.0 / 64};
    // Room for one sector: 18 groups of 8 units of 28 samples are 4032 samples, or 2016 stereo
    // frames.
    std::vector<int16_t> out(4032);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        double h[2][2] = {};
        uint32_t frames = 0;
        // The sectors follow a 44-byte file header. Nineteen audio sectors make the second, as 18
        // * 2016 = 36288 falls short of 37800.
        for (size_t at = 44; frames < 37800; at += 2352)
        {
            // When no whole sector is left, reading wraps to the first one; the filter history is
            // kept.
            if (at + 2352 > image.size())
                at = 44;
            const uint8_t *sector = image.data() + at;
            // Other sectors are passed over without counting frames; the step to the next sector
            // still happens.
            if (sector[18] != 0x64)
                continue;
            for (int g = 0; g < 18; g++)
            {
                const uint8_t *group = sector + 24 + g * 128;
                for (int u = 0; u < 8; u++)
                {
                    // For a parameter byte of 0x23 the filter is 2 and the shift 12 - 3 = 9.
                    // Ranges above 12 give a negative shift, which is taken as 0 below.
                    const int f = (group[4 + u] >> 4) & 3, shift = 12 - (group[4 + u] & 15);
                    // Even units are the left channel and odd ones the right, each with its own
                    // two previous samples.
                    double *hc = h[u & 1];
                    for (int i = 0; i < 28; i++)
                    {
                        const uint8_t b = group[16 + 4 * i + (u >> 1)];
                        // Two units share a byte, the even one in the low half. The xor and
                        // subtraction extend the sign: 15 becomes 7 - 8 = -1, and 7 becomes 15 - 8
                        // = 7.
                        const int nibble = (((u & 1) ? b >> 4 : b & 15) ^ 8) - 8;
                        const double s = std::ldexp(nibble, shift < 0 ? 0 : shift) + hc[0] * k0[f] + hc[1] * k1[f];
                        hc[1] = hc[0];
                        // The history keeps the unlimited value; only the stored sample is clamped
                        // to 16 bits.
                        hc[0] = s;
                        // Group 1, unit 3, sample 5 lands at (112 + 28 + 5) * 2 + 1 = 291; the
                        // last index is 4031.
                        out[(size_t)((g * 112 + (u >> 1) * 28 + i) * 2 + (u & 1))] =
                            (int16_t)std::fmax(-32768.0, std::fmin(32767.0, s));
                    }
                }
            }
            frames += 2016;
        }
        benchmark::DoNotOptimize(out.data());
    }
    realtimeCounter(state, start);
}

} // namespace

// One iteration is one second of sound, so the reported milliseconds divided by ten give about the
// same figure as realtime_%.
BENCHMARK(vorbisOurs)->Name("vorbis_second/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(vorbisReference)->Name("vorbis_second/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(flacOurs)->Name("flac_second/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(flacReference)->Name("flac_second/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(moduleOurs)->Name("module_second/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(moduleReference)->Name("module_second/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(xaOurs)->Name("xa_second/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(xaReference)->Name("xa_second/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
