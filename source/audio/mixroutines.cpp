// The mixer's eight inner loops, one per source width, source channels and output channels.
#include "mixer_priv.h"

#include <cmath>
#include <cstring>

// Adds one voice at a time into 16-bit output samples that already hold the voices mixed before
// it, so the order of calls only matters where a sum saturates. A routine takes its source, step
// and gains from the voice and its destination and master gain from the shared mixTarget, which
// must be set up first. It moves the destination past the frames it wrote and returns the new
// position without storing it in the voice. One build scales with fixed-point gains that ramp, the
// other looks samples up in volume tables. Both instantiate a single template for the eight format
// combinations.
MixTarget mixTarget;

namespace
{

// The wide parameter lets a sum be clamped before it is narrowed: 30000 + 10000 gives 32767, where
// a plain cast would wrap to -25536.
inline int16_t saturate16(int64_t value)
{
    if (value > 32767)
        return 32767;
    if (value < -32768)
        return -32768;
    return (int16_t)value;
}

// Sample data of any block may start at an odd address (a VOC block, a WAV header of odd size).
inline int32_t load16(const uint8_t *p)
{
    int16_t v;
    // Copying the bytes needs no alignment, which reading through an int16_t pointer would.
    memcpy(&v, p, sizeof(v));
    return v;
}

#if !THORNVEL_GL

// The source frame at index i: left and right (the same for a mono source; their mix for mono output).
template <int kBits, int kSourceChannels, bool kMonoOutput>
inline void sourceFrame(const uint8_t *block, uint32_t i, int32_t &left, int32_t &right)
{
    if constexpr (kBits == 8)
    {
        // Unsigned 8-bit data is silent at 128, so it is centred and widened to the 16-bit range:
        // 0 becomes -32768 and 255 becomes 32512. For mono output the factor 128 averages as it
        // widens: bytes 255 and 129 give (127 + 1) x 128 = 16384.
        const uint8_t *p = block + (size_t)i * kSourceChannels;
        if constexpr (kSourceChannels == 1)
            left = right = ((int32_t)p[0] - 128) * 256;
        else if constexpr (kMonoOutput)
            left = right = (((int32_t)p[0] - 128) + ((int32_t)p[1] - 128)) * 128;
        else
        {
            left = ((int32_t)p[0] - 128) * 256;
            right = ((int32_t)p[1] - 128) * 256;
        }
    }
    else
    {
        // The index counts frames, not samples, so a stereo frame spans four bytes. The mono mix
        // sums in 32 bits and cannot overflow before it is halved.
        const uint8_t *p = block + (size_t)i * kSourceChannels * 2;
        if constexpr (kSourceChannels == 1)
            left = right = load16(p);
        else if constexpr (kMonoOutput)
            left = right = (load16(p) + load16(p + 2)) >> 1;
        else
        {
            left = load16(p);
            right = load16(p + 2);
        }
    }
}

// Per frame: the sample at the integer part of the position (no interpolation), times the current gain of
// each channel used, added with saturation; then each used gain closes on its target by the ramp factor.
template <int kBits, int kSourceChannels, bool kMonoOutput> uint32_t mixVoice(Voice *voice, int32_t count)
{
    // Both factors are 16.16, so the product needs 64 bits: unity times unity is 2^32 before the
    // shift brings it back to 65536.
    const int32_t effective = (int32_t)(((int64_t)voice->volume * mixTarget.masterGain) >> 16);
    const uint32_t rate = voice->rateScale;
    const uint32_t start = voice->position;
    const uint8_t *block = voice->block;
    const int64_t ramp = mixTarget.rampFactor;
    const int32_t rightOffset = mixTarget.rightOffset;
    int16_t *dest = mixTarget.dest;
    int32_t leftGain = voice->leftGain;
    int32_t rightGain = voice->rightGain;
    const int32_t leftTarget = voice->leftTarget;
    const int32_t rightTarget = voice->rightTarget;
    uint32_t position = start;

    // Mono output never moves the right gain, so a right gain still off its target must not force
    // the slower loop.
    if (leftGain == leftTarget && (kMonoOutput || rightGain == rightTarget))
    {
        // Gains at their targets do not move: the ramp step would be 0 every frame.
        const int64_t gl = ((int64_t)leftGain * effective) >> 16;
        const int64_t gr = ((int64_t)rightGain * effective) >> 16;
        for (int32_t n = 0; n < count; n++)
        {
            int32_t left, right;
            // Nothing here checks the end of the block: the caller must pass a count that keeps
            // each index inside it. From position 0 with a rate of 98304 (1.5), the samples read
            // are 0, 1, 3, 4.
            sourceFrame<kBits, kSourceChannels, kMonoOutput>(block, position >> 16, left, right);
            position += rate;
            dest[0] = saturate16((int64_t)dest[0] + ((gl * left) >> 16));
            if constexpr (!kMonoOutput)
            {
                dest[rightOffset] = saturate16((int64_t)dest[rightOffset] + ((gr * right) >> 16));
                dest += 2;
            }
            else
                dest += 1;
        }
    }
    else
    {
        for (int32_t n = 0; n < count; n++)
        {
            int32_t left, right;
            sourceFrame<kBits, kSourceChannels, kMonoOutput>(block, position >> 16, left, right);
            position += rate;
            // The gain is applied before it moves, so the first frame continues at the level where
            // the previous call stopped.
            const int64_t gl = ((int64_t)leftGain * effective) >> 16;
            dest[0] = saturate16((int64_t)dest[0] + ((gl * left) >> 16));
            // The step is a share of the remaining distance, so the gain moves fast at first and
            // then slows. With a ramp of 16384 (a quarter), a gain going from 0 to 65536 passes
            // 16384, then 28672. A ramp of 65536 reaches the target after one frame.
            leftGain += (int32_t)(((int64_t)(leftTarget - leftGain) * ramp) >> 16);
            if constexpr (!kMonoOutput)
            {
                const int64_t gr = ((int64_t)rightGain * effective) >> 16;
                dest[rightOffset] = saturate16((int64_t)dest[rightOffset] + ((gr * right) >> 16));
                rightGain += (int32_t)(((int64_t)(rightTarget - rightGain) * ramp) >> 16);
                dest += 2;
            }
            else
                dest += 1;
        }
    }

    // Saved so that the next call resumes the ramp instead of starting it again; with mono output
    // the right gain goes back unchanged.
    voice->leftGain = leftGain;
    voice->rightGain = rightGain;
    mixTarget.dest = dest;
    // Equals the position the loop reached, since unsigned multiplication and repeated addition
    // wrap alike.
    return start + (uint32_t)count * rate;
}

#else

// One channel's contribution of the voice-scaled sample v through a volume table.
template <int kBits> inline int32_t tableSample(const int16_t *table, int32_t v, float masterGain)
{
    if constexpr (kBits == 8)
        return (int32_t)lrintf(table[(v + 128) & 255] * masterGain);
    else
    {
        // The 16-bit sample as an unsigned offset, split into its two bytes.
        const uint32_t u = (uint32_t)(v - 32768) & 0xffff;
        // The high byte gives the coarse value and the low byte's entry, divided by 256, the fine
        // part; 128 cancels the low entry's offset at full level. With level 127 and master gain
        // 1, v = 1000 gives u = 33768, bytes 131 and 232: 768 + 104 + 128 = 1000.
        return (int32_t)lrintf(table[u >> 8] * masterGain) + ((int32_t)lrintf(table[u & 255] * masterGain) >> 8) + 128;
    }
}

// 8-bit samples are only centred, not widened, because the table entries already carry the 16-bit
// scale.
template <int kBits> inline int32_t sourceSample(const uint8_t *p)
{
    if constexpr (kBits == 8)
        return (int32_t)p[0] - 128;
    else
        return load16(p);
}

// thornvel-gl: no ramp; each channel reads its volume table, scaled by the float master gain.
template <int kBits, int kSourceChannels, bool kMonoOutput> uint32_t mixVoice(Voice *voice, int32_t count)
{
    const float voiceVolume = voice->volume;
    const float masterGain = mixTarget.masterGain;
    const uint32_t rate = voice->rateScale;
    const uint32_t start = voice->position;
    const uint8_t *block = voice->block;
    const int16_t *leftTable = voice->leftTable;
    const int16_t *rightTable = voice->rightTable;
    const int32_t rightOffset = mixTarget.rightOffset;
    constexpr int32_t kSampleBytes = kBits / 8;
    // A mono source leaves out a channel whose table is silent (its 16-bit formula would add 128 there).
    const bool mixLeft = kMonoOutput || kSourceChannels == 2 || leftTable != volumeTables[0];
    // Needs no mono-output case, as it is read only in the stereo-output branch. Silence is
    // recognised by the row's address, not by its contents.
    const bool mixRight = kSourceChannels == 2 || rightTable != volumeTables[0];
    int16_t *dest = mixTarget.dest;
    uint32_t position = start;

    for (int32_t n = 0; n < count; n++)
    {
        const uint32_t i = position >> 16;
        position += rate;
        const uint8_t *p = block + (size_t)i * kSourceChannels * kSampleBytes;
        // The voice volume scales the sample before the lookup, and the result is rounded because
        // it becomes a table index. An 8-bit sample of 100 at volume 0.5 becomes 50 and reads
        // entry 178.
        const int32_t left = (int32_t)lrintf((float)sourceSample<kBits>(p) * voiceVolume);
        if constexpr (kMonoOutput)
        {
            int32_t out;
            if constexpr (kSourceChannels == 2)
            {
                const int32_t right = (int32_t)lrintf((float)sourceSample<kBits>(p + kSampleBytes) * voiceVolume);
                // Both source channels go through the left table, the only one used for mono
                // output; they are summed in 32 bits and then halved.
                out = (tableSample<kBits>(leftTable, left, masterGain) +
                       tableSample<kBits>(leftTable, right, masterGain)) >>
                      1;
            }
            else
                out = tableSample<kBits>(leftTable, left, masterGain);
            dest[0] = saturate16((int64_t)dest[0] + out);
            dest += 1;
        }
        else
        {
            int32_t right = left;
            if constexpr (kSourceChannels == 2)
                right = (int32_t)lrintf((float)sourceSample<kBits>(p + kSampleBytes) * voiceVolume);
            if (mixLeft)
                dest[0] = saturate16((int64_t)dest[0] + tableSample<kBits>(leftTable, left, masterGain));
            if (mixRight)
                dest[rightOffset] =
                    saturate16((int64_t)dest[rightOffset] + tableSample<kBits>(rightTable, right, masterGain));
            dest += 2;
        }
    }

    mixTarget.dest = dest;
    return start + (uint32_t)count * rate;
}

#endif

} // namespace

#if THORNVEL_GL
int16_t volumeTables[128][256];

// Must run before any table is used for mixing, as the rows are all zero until then. Level 127
// spans -32768 to 32512, so each entry fits 16 bits; level 64 with b = 255 gives 64 x 32512 / 127
// = 16384.
void mixerBuildVolumeTables(void)
{
    for (int32_t level = 0; level < 128; level++)
        for (int32_t b = 0; b < 256; b++)
            volumeTables[level][b] = (int16_t)((level * (256 * b - 32768)) / 127);
}

const int16_t *mixerVolumeTable(int32_t volume)
{
    // Two neighbouring volumes share a row: 200 and 201 both use level 100, and volume 1 is as
    // silent as 0. The checks below keep volumes outside 0..255 within the table.
    int32_t level = volume >> 1;
    if (volume > 255)
        level = 127;
    if (volume <= 0)
        level = 0;
    return volumeTables[level];
}

int16_t mixerEchoSample(const int16_t *table, int16_t sample)
{
    // The arithmetic shift keeps the sign, so the high half is -128..127 and needs 128 added to
    // index the row. With level 127, a sample of -2 reads entries 127 and 254: -256 + 126 + 128 =
    // -2.
    return (int16_t)(table[(sample >> 8) + 128] + (table[sample & 255] >> 8) + 128);
}
#endif

// These wrappers give each instantiation a name that other files can link to, since the template
// itself is local to this one.
uint32_t MV_Mix8MonoToStereo(Voice *voice, int32_t count)
{
    return mixVoice<8, 1, false>(voice, count);
}
uint32_t MV_Mix8MonoToMono(Voice *voice, int32_t count)
{
    return mixVoice<8, 1, true>(voice, count);
}
uint32_t MV_Mix16MonoToStereo(Voice *voice, int32_t count)
{
    return mixVoice<16, 1, false>(voice, count);
}
uint32_t MV_Mix16MonoToMono(Voice *voice, int32_t count)
{
    return mixVoice<16, 1, true>(voice, count);
}
uint32_t MV_Mix8StereoToStereo(Voice *voice, int32_t count)
{
    return mixVoice<8, 2, false>(voice, count);
}
uint32_t MV_Mix8StereoToMono(Voice *voice, int32_t count)
{
    return mixVoice<8, 2, true>(voice, count);
}
uint32_t MV_Mix16StereoToStereo(Voice *voice, int32_t count)
{
    return mixVoice<16, 2, false>(voice, count);
}
uint32_t MV_Mix16StereoToMono(Voice *voice, int32_t count)
{
    return mixVoice<16, 2, true>(voice, count);
}

// The order must match the index formula, or a voice would be read with the wrong sample width or
// channel count. An 8-bit stereo source with mono output gives 1 + 0 + 4 = 5, MV_Mix8StereoToMono.
const VoiceMixRoutine mixRoutines[8] = {
    MV_Mix8MonoToStereo,   MV_Mix8MonoToMono,   MV_Mix16MonoToStereo,   MV_Mix16MonoToMono,
    MV_Mix8StereoToStereo, MV_Mix8StereoToMono, MV_Mix16StereoToStereo, MV_Mix16StereoToMono,
};
