// The sample formats the mixer reads directly or through our own decoder: Creative VOC, RIFF WAVE and CD-XA.
#include "fx_priv.h"

#include "util.h"

#include <cstdlib>
#include <cstring>

namespace
{

// ---- VOC -------------------------------------------------------------------

enum : uint8_t
{
    VocEnd = 0,
    VocSound = 1,
    VocContinuation = 2,
    VocRepeatStart = 6,
    VocRepeatEnd = 7,
    VocExtended = 8,
    VocNewSound = 9,
};

// Makes the samples the voice's block; false when they hold no whole frame (the block is passed over).
bool vocPlay(Voice *voice, const uint8_t *first, uint64_t bytes, const uint8_t *next, uint32_t rate, int bits,
             int channels)
{
    if (rate == 0 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2))
        return false;
    const uint64_t samples = bytes / (uint64_t)(bits / 8) / (uint64_t)channels;
    if (samples == 0)
        return false;
    voice->nextBlock = next;
    voice->bits = (uint8_t)bits;
    voice->channels = (uint8_t)channels;
    voiceSetRate(voice, rate);
    // A VOC block holds at most 2^24 bytes.
    voiceSetBlock(voice, first, (uint32_t)samples);
    MV_SelectMixRoutine(voice);
    return true;
}

// ---- CD-XA -----------------------------------------------------------------

constexpr uint32_t XA_SECTOR_BYTES = 2352;
constexpr uint32_t XA_FIRST_SECTOR = 20; // read position of the first sector
constexpr uint8_t XA_AUDIO_SUBMODE = 0x64;
// A piece shorter than this cannot hold the submode and coding bytes (46, 47): it is no sector. The 24 bytes
// a RIFF file (sectors from byte 44) leaves after its last sector are such a piece.
constexpr uint32_t XA_SECTOR_HEADER_REACH = 48;
constexpr int XA_GROUPS = 18;
constexpr int XA_SAMPLES = XA_GROUPS * 224;

// One per CD-XA voice; lives as long as the voice.
struct XaDecoder
{
    const uint8_t *data;
    uint32_t length;
    uint32_t position;  // bytes
    int32_t history[4]; // mono: newest, older; stereo: left newest, left older, right newest, right older
    int16_t output[XA_SAMPLES];
    uint8_t sector[XA_SECTOR_BYTES];
    Voice *voice;
};

// 16.16: 0, 60/64, 115/64, 98/64 and 0, 0, -52/64, -55/64.
const int32_t xaK0[4] = {0, 61440, 117760, 100352};
const int32_t xaK1[4] = {0, 0, -53248, -56320};

// The product floored by 16 bits, kept to 32 bits. Taken in 64 bits before the shift: the history holds twice
// the sample, and cut to 32 bits first every sample louder than about 9100 would wrap.
inline int32_t xaScaled(int32_t h, int32_t k)
{
    return (int32_t)(uint32_t)(uint64_t)(((int64_t)h * k) >> 16);
}

// One 28-sample unit into every step-th sample of out; the history keeps twice the sample scale, unsaturated.
void xaDecodeUnit(const uint8_t *group, int unit, int32_t *history, int16_t *out, int step)
{
    const uint8_t parameter = group[4 + unit];
    const int f = (parameter >> 4) & 3;
    int s = 12 - (parameter & 15);
    if (s < 0)
        s = 0;
    int32_t h1 = history[0], h2 = history[1];
    for (int i = 0; i < 28; i++)
    {
        const uint8_t byte = group[16 + 4 * i + (unit >> 1)];
        const int32_t nibble = (((unit & 1) ? byte >> 4 : byte & 15) ^ 8) - 8;
        const int32_t x = (int32_t)((uint32_t)(nibble * (1 << s) * 2) + (uint32_t)xaScaled(h1, xaK0[f]) +
                                    (uint32_t)xaScaled(h2, xaK1[f]));
        const int32_t v = x / 2;
        out[i * step] = (int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        h2 = h1;
        h1 = x;
    }
    history[0] = h1;
    history[1] = h2;
}

void xaDecodeSector(XaDecoder *x, bool stereo)
{
    for (int g = 0; g < XA_GROUPS; g++)
    {
        const uint8_t *group = x->sector + 48 + g * 128;
        for (int u = 0; u < 8; u++)
        {
            if (stereo)
                xaDecodeUnit(group, u, &x->history[2 * (u & 1)], &x->output[(g * 112 + (u >> 1) * 28) * 2 + (u & 1)],
                             2);
            else
                xaDecodeUnit(group, u, x->history, &x->output[g * 224 + u * 28], 1);
        }
    }
}

bool installedOrError(void)
{
    if (MV_Installed())
        return true;
    MV_SetErrorCode(MixerNotInstalled);
    return false;
}

int32_t invalidFile(void)
{
    MV_SetErrorCode(MixerInvalidFile);
    return -1;
}

} // namespace

// ---- VOC -------------------------------------------------------------------

int32_t MV_StartVOC(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t, int32_t cents, int32_t volume,
                    int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return -1;
    // The signature and the offset of the first block.
    if (!data || length < 22 || memcmp(data, "Creative Voice File", 19) != 0)
        return invalidFile();
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        MV_SetErrorCode(MixerNoVoices);
        return -1;
    }
    voice->format = VoiceFormatVOC;
    voice->bits = 8;
    voice->channels = 1;
    voice->source = (void *)data;
    voice->dataSize = length;
    voice->getBlock = MV_FeedVOCBlock;
    voice->nextBlock = data + readLE16(data + 20);
    voice->pitchScale = MV_CentsToScale(cents);
    voiceClearPlayback(voice);
    voice->loopStart = loopStart >= 0 ? voice->nextBlock : nullptr;
    voice->loopEnd = nullptr;
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

int32_t MV_FeedVOCBlock(Voice *voice)
{
    if (voiceNextPiece(voice))
        return 1;
    voice->paused = 0;
    if (!voice->nextBlock)
        return 0;

    const uint8_t *base = (const uint8_t *)voice->source;
    const uint64_t size = voice->dataSize;
    const uint8_t *block = voice->nextBlock;
    uint32_t timeConstant = 0, codec = 0, stereoMode = 0;
    uint8_t previous = 0;
    // Jumps back to a loop start in this walk: a second one means a whole pass from there found nothing to
    // play, which would otherwise repeat for ever here on the audio thread.
    int jumps = 0;
    auto jumpTo = [&](const uint8_t *target) -> bool
    {
        if (++jumps > 1)
            return false;
        block = target;
        return true;
    };

    for (;;)
    {
        const uint64_t at = (uint64_t)(block - base);
        const bool atEnd = at >= size || base[at] == VocEnd || at + 4 > size;
        bool endOfData = atEnd;
        const uint8_t *next = block;
        const uint8_t *first = nullptr;
        uint64_t dataBytes = 0;
        uint8_t type = VocEnd;
        if (!atEnd)
        {
            type = base[at];
            const uint64_t end = at + 4 + readLE24(base + at + 1);
            // Blocks are cut to the bytes present.
            next = base + (end < size ? end : size);
            first = block + 4;
            dataBytes = (uint64_t)(next - first);
        }

        if (!endOfData)
        {
            // The fixed fields that lead each kind of block must lie inside the image; the samples of a sound
            // block must begin before its end.
            const uint64_t leading = type == VocSound         ? 2
                                     : type == VocRepeatStart ? 2
                                     : type == VocExtended    ? 4
                                     : type == VocNewSound    ? 12
                                                              : 0;
            const bool sound = type == VocSound || type == VocNewSound;
            if (sound ? at + 4 + leading >= size : at + 4 + leading > size)
                endOfData = true;
        }

        if (endOfData)
        {
            // The walk stopped at a terminator or the end of the data: loop when a loop start lies before.
            if (voice->loopStart && voice->loopStart < block && jumpTo(voice->loopStart))
            {
                voice->nextBlock = block;
                voice->position = 0;
                voice->blockSamplesLeft = 0;
                timeConstant = codec = stereoMode = 0;
                previous = 0;
                continue;
            }
            return 0;
        }

        if (type > VocNewSound)
            return 0;
        switch (type)
        {
        case VocSound:
        {
            voice->bits = 8;
            voice->channels = (uint8_t)(stereoMode + 1);
            if (previous != VocExtended)
            {
                timeConstant = (uint32_t)first[0] << 8;
                codec = first[1];
            }
            const uint64_t samples = dataBytes > 2 ? dataBytes - 2 : 0;
            if (codec == 0 && stereoMode <= 1)
            {
                const uint32_t channels = stereoMode + 1;
                const uint32_t rate = 256000000u / ((65536 - timeConstant) * channels);
                if (vocPlay(voice, first + 2, samples, next, rate, 8, (int)channels))
                    return 1;
            }
            else
                stereoMode = 0;
            block = next;
            break;
        }
        case VocContinuation:
            if (vocPlay(voice, first, dataBytes, next, voice->samplingRate, voice->bits, voice->channels))
                return 1;
            block = next;
            break;
        case VocRepeatStart:
            voice->loopCount = (int32_t)readLE16(first);
            voice->loopStart = next;
            block = next;
            break;
        case VocRepeatEnd:
            if (previous == VocRepeatStart)
            {
                // An empty repeat: nothing to play, and nothing left to return to.
                voice->loopCount = 0;
                voice->loopStart = nullptr;
                block = next;
            }
            else if (voice->loopCount > 0 && voice->loopStart)
            {
                const uint8_t *target = voice->loopStart;
                if (voice->loopCount < 65535 && --voice->loopCount == 0)
                    voice->loopStart = nullptr;
                if (!jumpTo(target))
                    return 0;
            }
            else
                block = next;
            break;
        case VocExtended:
            voice->bits = 8;
            voice->channels = 1;
            timeConstant = readLE16(first);
            codec = first[2];
            stereoMode = first[3];
            block = next;
            break;
        case VocNewSound:
        {
            const uint32_t rate = readLE32(first);
            const int bits = first[4];
            const int channels = first[5];
            codec = readLE16(first + 6);
            voice->bits = (uint8_t)bits;
            voice->channels = (uint8_t)channels;
            const bool playable =
                (channels == 1 || channels == 2) && ((bits == 8 && codec == 0) || (bits == 16 && codec == 4));
            // A rate of 0 would never advance and hold its voice for ever.
            if (playable && vocPlay(voice, first + 12, dataBytes > 12 ? dataBytes - 12 : 0, next, rate, bits, channels))
                return 1;
            block = next;
            break;
        }
        default: // 3, 4, 5: silence, marker, text
            block = next;
            break;
        }
        previous = type;
    }
}

int32_t MV_StartVOC3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                      int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return -1;
    return playAtAngle(MV_StartVOC, data, length, loopMode, cents, angle, distance, priority, voiceVolume,
                       callbackValue);
}

// ---- WAV -------------------------------------------------------------------

int32_t MV_StartWAV(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                    int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                    int32_t callbackValue)
{
    if (!MV_Installed())
        return -1;
    // The fixed header to byte 36, then the "data" chunk right after "fmt ".
    if (!data || length < 36 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0 ||
        memcmp(data + 12, "fmt ", 4) != 0)
        return invalidFile();
    const uint64_t chunk = 20 + (uint64_t)readLE32(data + 16);
    if (chunk + 8 > length || memcmp(data + chunk, "data", 4) != 0)
        return invalidFile();
    const uint32_t channels = readLE16(data + 22);
    const uint32_t bits = readLE16(data + 34);
    const uint32_t rate = readLE32(data + 24);
    const int32_t declared = (int32_t)readLE32(data + chunk + 4);
    // A rate of 0 would never advance and hold its voice for ever.
    if (readLE16(data + 20) != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
        declared < 0)
        return invalidFile();

    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        MV_SetErrorCode(MixerNoVoices);
        return -1;
    }
    // The samples are cut to the bytes the image holds.
    const uint64_t present = length - (chunk + 8);
    const uint64_t bytes = (uint64_t)declared < present ? (uint64_t)declared : present;
    const uint32_t samples = (uint32_t)(bytes / (bits / 8) / channels);
    const uint8_t *first = data + chunk + 8;

    voice->format = VoiceFormatWAV;
    voice->bits = (uint8_t)bits;
    voice->channels = (uint8_t)channels;
    voice->getBlock = MV_FeedRawChunk;
    voice->source = (void *)data;
    voice->dataSize = length;
    voice->nextBlock = first;
    voice->blockSamplesLeft = samples;
    voice->paused = 0;
    voice->loopCount = 0;
    voice->position = 0;
    voice->blockLength = 0;
    voice->block = nullptr;
    // An empty sound would loop on nothing for ever.
    voice->loopStart = loopStart >= 0 && samples > 0 ? first : nullptr;
    voice->loopEnd = nullptr;
    const int64_t loopSamples = loopEnd > 0 ? (int64_t)loopEnd - loopStart + 1 : (int64_t)samples;
    voice->loopSize = loopSamples >= 1 && loopSamples <= (int64_t)samples ? (uint32_t)loopSamples : samples;
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    MV_SetVoiceRateScale(voice, rate, cents);
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

int32_t MV_StartWAV3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                      int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return -1;
    return playAtAngle(MV_StartWAV, data, length, loopMode, cents, angle, distance, priority, voiceVolume,
                       callbackValue);
}

// ---- CD-XA -----------------------------------------------------------------

int32_t MV_StartXA(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t, int32_t cents, int32_t volume,
                   int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!installedOrError())
        return -1;
    // The sectors are read from byte 20 on.
    if (!data || length < XA_FIRST_SECTOR)
        return invalidFile();
    XaDecoder *x = (XaDecoder *)memoryCalloc(1, sizeof(XaDecoder));
    x->data = data;
    x->length = length;
    x->position = XA_FIRST_SECTOR;
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        free(x);
        MV_SetErrorCode(MixerNoVoices);
        return -1;
    }
    voice->format = VoiceFormatXA;
    voice->bits = 16;
    voice->channels = 1;
    voice->source = x;
    voice->getBlock = MV_FeedXABlock;
    voice->nextBlock = (const uint8_t *)x->output;
    voice->pitchScale = MV_CentsToScale(cents);
    voiceClearPlayback(voice);
    voice->loopStart = nullptr;
    voice->loopEnd = nullptr;
    voice->loopSize = loopStart >= 0 ? 1 : 0;
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    x->voice = voice;
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

int32_t MV_FeedXABlock(Voice *voice)
{
    XaDecoder *x = (XaDecoder *)voice->source;
    if (!x)
        return 0;
    for (;;)
    {
        if (x->length - x->position < XA_SECTOR_HEADER_REACH)
            return 0;
        const uint32_t n = x->length - x->position < XA_SECTOR_BYTES ? x->length - x->position : XA_SECTOR_BYTES;
        memcpy(x->sector, x->data + x->position, n);
        // A short last piece must not leave the previous sector's bytes behind it.
        memset(x->sector + n, 0, XA_SECTOR_BYTES - n);
        x->position += n;
        if (x->sector[46] == XA_AUDIO_SUBMODE)
            break;
    }
    const uint8_t coding = x->sector[47];
    // Channel codings 2 and 3 decode as mono.
    const bool stereo = (coding & 3) == 1;
    voice->channels = stereo ? 2 : 1;
    voiceSetRate(voice, ((coding >> 2) & 3) == 1 ? 18900 : 37800);
    MV_SelectMixRoutine(voice);
    xaDecodeSector(x, stereo);
    voice->block = (const uint8_t *)x->output;
    voice->blockLength = (uint32_t)(stereo ? XA_SAMPLES / 2 : XA_SAMPLES) << 16;
    voice->position = 0;
    voice->blockSamplesLeft = 0;
    if (x->length - x->position < XA_SECTOR_HEADER_REACH && voiceLoops(voice))
    {
        x->position = XA_FIRST_SECTOR;
        memset(x->history, 0, sizeof(x->history));
    }
    return 1;
}

void MV_ReleaseXAVoice(Voice *voice)
{
    if (voice->format != VoiceFormatXA)
        return;
    free(voice->source);
    voice->source = nullptr;
    voice->blockLength = 0;
    voice->block = nullptr;
}

void MV_SeekXA(Voice *voice, uint32_t position)
{
    XaDecoder *x = (XaDecoder *)voice->source;
    if (!x)
        return;
    if (position < XA_FIRST_SECTOR || position >= x->length)
    {
        position = XA_FIRST_SECTOR;
        memset(x->history, 0, sizeof(x->history));
    }
    x->position = position;
}

void MV_TellXA(Voice *voice, uint32_t *position)
{
    const XaDecoder *x = (const XaDecoder *)voice->source;
    if (x)
        *position = x->position;
}

int32_t MV_StartXA3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                     int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!installedOrError())
        return -1;
    return playAtAngle(MV_StartXA, data, length, loopMode, cents, angle, distance, priority, voiceVolume,
                       callbackValue);
}

// The mixer's row for this format, filled before any voice can start.
[[maybe_unused]] static const bool routinesFilled =
    (voiceFormatRoutines[VoiceFormatXA] = {MV_ReleaseXAVoice, MV_SeekXA, MV_TellXA}, true);
