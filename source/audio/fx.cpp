// The effect layer: device and mixer start-up, error texts, format recognition, raw samples and what the
// formats share.
#include "fx_priv.h"

#include "drivers.h"
#include "osd.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <climits>
#include <cstring>

namespace
{

// The effect layer; reset per process (the start-up count never resets).
struct FxState
{
    // Set only after MV_Startup has succeeded; Fx_Startup and Fx_Close use it to decide whether
    // there is a mixer to close.
    int32_t installed = 0;
    // Holds the last failure. No later success puts it back to FxOk.
    int32_t lastError = FxOk;
    // Counts start-up attempts, failed ones too. Its first value of 0 is what lets the music
    // settings be registered once only.
    int32_t startups = 0;
} fx;

#if !THORNVEL_GL
int musicCvarChanged(const OsdArgs *args)
{
    return Fx_MusicCvarHandler ? Fx_MusicCvarHandler(args) : osdCvarHandler(args);
}

// Fx_Startup registers these by index with different handlers, the first two with musicCvarChanged
// and the third with osdCvarHandler, so reordering the rows needs a change there too.
const CvarRecord musicCvars[] = {
    {"mus_emidicard", "force a specific EMIDI instrument set", &mus_emidicard, CVAR_INT, -1, 10},
    {"mus_al_stereo", "enable/disable OPL3 stereo mode", &mus_al_stereo, CVAR_BOOL, 0, 1},
    {"mus_al_additivemode", "enable/disable alternate additive AdLib timbre mode", &mus_al_additivemode, CVAR_BOOL, 0,
     1},
};
#endif

struct FormatRow
{
    SoundPlayRoutine play;
    SoundPlay3DRoutine play3D;
};

// By format code; raw samples are never recognised, so they have no row.
const FormatRow formatRows[VoiceFormatCount] = {
    {nullptr, nullptr},
    {nullptr, nullptr},
    {MV_StartVOC, MV_StartVOC3D},
    {MV_StartWAV, MV_StartWAV3D},
    {MV_PlayVorbis, MV_StartVorbis3D},
    {MV_PlayFLAC, MV_StartFLAC3D},
    {MV_StartXA, MV_StartXA3D},
    {MV_PlayXMP, MV_StartXMP3D},
};

bool bytesAre(const uint8_t *data, uint32_t length, uint32_t at, const char *text)
{
    const size_t n = strlen(text);
    // The sum is taken in 64 bits so it cannot wrap, and the length test comes first so memcmp
    // never reads past the data.
    return (uint64_t)at + n <= length && memcmp(data + at, text, n) == 0;
}

int32_t fxResult(int32_t handle)
{
    // Only values above 0 count as handles, so 0 and negative answers are both failures and reach
    // the caller as -2.
    if (handle > 0)
        return handle;
    fx.lastError = FxMixerError;
    return -2;
}

bool keyIs(const char *comment, size_t keyLength, const char *tag)
{
    // The lengths are compared first, so LOOP does not match LOOPSTART. The compare stops at the
    // key, because an equals sign and not a terminator follows it in the comment.
    return strlen(tag) == keyLength && strncasecmp(comment, tag, keyLength) == 0;
}

// A decimal number, optionally signed, after optional blanks; false when no digit follows. Saturates.
bool parseDecimal(const char *text, size_t length, int64_t *value)
{
    size_t i = 0;
    while (i < length && isspace((unsigned char)text[i]))
        i++;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A digit has to follow the sign directly, so a blank between the two is refused. Text after
    // the digits is ignored: 44100 followed by letters still gives 44100.
    if (i >= length || !isdigit((unsigned char)text[i]))
        return false;
    uint64_t v = 0;
    for (; i < length && isdigit((unsigned char)text[i]); i++)
    {
        v = v * 10 + (uint64_t)(text[i] - '0');
        if (v > (uint64_t)INT64_MAX)
            v = (uint64_t)INT64_MAX;
    }
    *value = negative ? -(int64_t)v : (int64_t)v;
    return true;
}

} // namespace

#if !THORNVEL_GL
int (*Fx_MusicCvarHandler)(const OsdArgs *args) = MIDI_CvarChanged;
#endif

// ---- the effect layer ------------------------------------------------------

int32_t Fx_Startup(int32_t voices, int32_t channels, int32_t mixRate, void *driverData)
{
    // A second start-up closes the running mixer first. A failing close is only recorded, and the
    // start goes on.
    if (fx.installed)
    {
        if (MV_CloseIfOpen() != 0)
            fx.lastError = FxMixerError;
        fx.installed = 0;
    }
#if !THORNVEL_GL
    else if (fx.startups == 0)
    {
        osdAddCvar(&musicCvars[0], musicCvarChanged);
        osdAddCvar(&musicCvars[1], musicCvarChanged);
        osdAddCvar(&musicCvars[2], osdCvarHandler);
    }
#endif
    fx.startups++;
    if (MV_Startup(SoundDriverSDL, mixRate, voices, channels, driverData) != 0)
    {
        fx.lastError = FxMixerError;
        return -1;
    }
    fx.installed = 1;
    return 0;
}

int32_t Fx_Close(void)
{
    if (fx.installed)
    {
        MV_CloseIfOpen();
        fx.installed = 0;
    }
    return 0;
}

int32_t Fx_Installed(void)
{
    return fx.installed;
}

int32_t Fx_GetError(void)
{
    return fx.lastError;
}

const char *Fx_DescribeError(int32_t code)
{
    // Both codes ask for the stored error; -2 is what fxResult returns, so a failed play result
    // can be passed in as it is.
    if (code == FxErrorText || code == -2)
        code = fx.lastError;
    switch (code)
    {
    case FxOk:
        return "Fx ok.";
    case FxMixerError:
        return MV_DescribeError(MixerErrorText);
    default:
        return "Unknown Fx error code.";
    }
}

int32_t Fx_IsTrackerModule(const uint8_t *data, uint32_t length)
{
    if (bytesAre(data, length, 0, "IMPM"))
        return 1;
    if (length >= 1084)
    {
        const uint8_t *m = data + 1080;
        if (memcmp(m, "M.K.", 4) == 0)
            return 1;
        if (isdigit(m[0]) && memcmp(m + 1, "CHN", 3) == 0)
            return 1;
        if (isdigit(m[0]) && isdigit(m[1]) && m[2] == 'C' && m[3] == 'H')
        {
            // Two digits form the count: 28CH gives 2 times 10 plus 8 and is accepted, while 00CH
            // and 33CH fall outside 1 to 32 and go on to the later tests.
            const int channels = (m[0] - '0') * 10 + (m[1] - '0');
            if (channels >= 1 && channels <= 32)
                return 1;
        }
    }
    if (length >= 48 && memcmp(data + 44, "SCRM", 4) == 0 && data[29] == 16)
        return 1;
    if (bytesAre(data, length, 0, "Extended Module: "))
        return 1;
    if (length >= 4 && memcmp(data, "MTM", 3) == 0 && data[3] == 16)
        return 1;
    return 0;
}

int32_t Fx_SniffFormat(const uint8_t *data, uint32_t length)
{
    // Twelve bytes cover the furthest fixed test here, the four bytes at offset 8 in a RIFF file;
    // Fx_IsTrackerModule checks its own lengths.
    if (!data || length < 12)
        return SOUND_FORMAT_UNKNOWN;
    if (memcmp(data, "Crea", 4) == 0)
        return VoiceFormatVOC;
    if (memcmp(data, "RIFF", 4) == 0)
    {
        // Other RIFF forms are not tried as modules.
        if (memcmp(data + 8, "WAVE", 4) == 0)
            return VoiceFormatWAV;
        if (memcmp(data + 8, "CDXA", 4) == 0)
            return VoiceFormatXA;
        return SOUND_FORMAT_UNKNOWN;
    }
    if (memcmp(data, "OggS", 4) == 0)
        return VoiceFormatVorbis;
    if (memcmp(data, "fLaC", 4) == 0)
        return VoiceFormatFLAC;
    if (Fx_IsTrackerModule(data, length))
        return VoiceFormatModule;
    return SOUND_FORMAT_UNKNOWN;
}

SoundPlayRoutine Fx_PlayRoutine(int32_t format)
{
    return format >= 0 && format < VoiceFormatCount ? formatRows[format].play : nullptr;
}

SoundPlay3DRoutine Fx_Play3DRoutine(int32_t format)
{
    return format >= 0 && format < VoiceFormatCount ? formatRows[format].play3D : nullptr;
}

int32_t Fx_PlaySample(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                      int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                      int32_t callbackValue)
{
    const SoundPlayRoutine play = Fx_PlayRoutine(Fx_SniffFormat(data, length));
    if (!play)
        return fxResult(0);
    return fxResult(
        play(data, length, loopStart, loopEnd, cents, volume, left, right, priority, voiceVolume, callbackValue));
}

int32_t Fx_PlaySample3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                        int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    const SoundPlay3DRoutine play = Fx_Play3DRoutine(Fx_SniffFormat(data, length));
    if (!play)
        return fxResult(0);
    return fxResult(play(data, length, loopMode, cents, angle, distance, priority, voiceVolume, callbackValue));
}

int32_t Fx_PlayRawLooped(const uint8_t *data, uint32_t length, const uint8_t *loopStart, const uint8_t *loopEnd,
                         uint32_t rate, int32_t cents, int32_t volume, int32_t left, int32_t right, int32_t priority,
                         VoiceVolume voiceVolume, int32_t callbackValue)
{
    return fxResult(MV_StartRaw(data, length, rate, loopStart, loopEnd, cents, volume, left, right, priority,
                                voiceVolume, callbackValue));
}

int32_t Fx_PlayRawOnce(const uint8_t *data, uint32_t length, uint32_t rate, int32_t cents, int32_t volume, int32_t left,
                       int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    return fxResult(MV_StartRaw(data, length, rate, nullptr, nullptr, cents, volume, left, right, priority, voiceVolume,
                                callbackValue));
}

int32_t Fx_PlayFromCallback(VoiceFeeder feeder, uint32_t rate, int32_t cents, int32_t volume, int32_t left,
                            int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    return fxResult(
        MV_PlayFromCallback(feeder, rate, cents, volume, left, right, priority, voiceVolume, callbackValue));
}

// ---- raw samples -----------------------------------------------------------

int32_t MV_StartRaw(const uint8_t *data, uint32_t length, uint32_t rate, const uint8_t *loopStart,
                    const uint8_t *loopEnd, int32_t cents, int32_t volume, int32_t left, int32_t right,
                    int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return -1;
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        MV_SetErrorCode(MixerNoVoices);
        return -1;
    }
    voice->format = VoiceFormatRaw;
    voice->bits = 8;
    voice->channels = 1;
    // The bytes are not copied, so they have to stay in place while the voice plays.
    voice->source = (void *)data;
    voice->nextBlock = data;
    voice->dataSize = length;
    voice->blockSamplesLeft = length;
    voice->getBlock = MV_FeedRawChunk;
    voice->loopStart = loopStart;
    voice->loopEnd = loopEnd;
    // loopEnd names the last byte of the loop, hence the 1: a loop from byte 100 to byte 199 has
    // size 100. Without a loopStart the size is 0, whatever loopEnd holds.
    voice->loopSize = loopStart ? (uint32_t)(loopEnd - loopStart + 1) : 0;
    voice->paused = 0;
    voice->loopCount = 0;
    voice->position = 0;
    voice->blockLength = 0;
    voice->block = nullptr;
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    MV_SetVoiceRateScale(voice, rate, cents);
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    // Read before the start, so the voice is not touched once it has been handed to the mixer.
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

// ---- shared by the formats -------------------------------------------------

void voiceSetRate(Voice *voice, uint32_t rate)
{
    // rateScale is the step per output frame in 16.16 fixed point, the unit blockLength uses. With
    // a pitchScale of 65536, a rate of 22050 and a mix rate of 44100, it is 32768, half a frame. A
    // mix rate of 0 gives 0 and avoids the division.
    const int32_t mixRate = MV_GetMixRate();
    voice->samplingRate = rate;
    // The product wraps at 32 bits, as the mixer's own rate scale does.
    voice->rateScale = mixRate > 0 ? (rate * voice->pitchScale) / (uint32_t)mixRate : 0;
    voice->lookAheadSpan = voice->rateScale * 255;
}

void voiceSetBlock(Voice *voice, const uint8_t *block, uint32_t frames)
{
    // Only the first piece goes into blockLength, which holds a frame count shifted left by 16 and
    // so has room for no more than 65535 frames. The rest waits in blockSamplesLeft for
    // voiceNextPiece; if the limit were 1000, 2500 frames would play as 1000, 1000 and 500.
    const uint32_t n = frames < VOICE_BLOCK_FRAMES ? frames : VOICE_BLOCK_FRAMES;
    voice->block = block;
    voice->position = 0;
    voice->blockSamplesLeft = frames - n;
    voice->blockLength = n << 16;
}

int32_t voiceNextPiece(Voice *voice)
{
    if (!voice->blockSamplesLeft)
        return 0;
    // Subtracting keeps the fraction by which the position overshot: at 1000.5 with a piece of
    // 1000 the next one starts at 0.5. Setting 0 would lose that half frame.
    voice->position -= voice->blockLength;
    // Uses the old blockLength, so it must come before the new one is set. A piece of 1000 frames
    // of 16-bit stereo moves the pointer 4000 bytes.
    voice->block += (size_t)(voice->channels * voice->bits / 8) * (voice->blockLength >> 16);
    const uint32_t n = voice->blockSamplesLeft < VOICE_BLOCK_FRAMES ? voice->blockSamplesLeft : VOICE_BLOCK_FRAMES;
    voice->blockSamplesLeft -= n;
    voice->blockLength = n << 16;
    return 1;
}

// Clears the playing state but leaves source, pitchScale and the loop frames alone, so a format
// can set the pitch before calling this, as MV_PlayFLAC does.
void voiceClearPlayback(Voice *voice)
{
    voice->block = nullptr;
    voice->blockLength = 0;
    voice->blockSamplesLeft = 0;
    voice->position = 0;
    voice->samplingRate = 0;
    voice->rateScale = 0;
    voice->lookAheadSpan = 0;
    voice->paused = 0;
    voice->loopCount = 0;
}

size_t memoryStreamRead(MemoryStream *stream, void *destination, size_t size, size_t count)
{
    errno = 0;
    if (size == 0 || count == 0 || stream->position >= stream->length)
        return 0;
    const uint64_t left = stream->length - stream->position;
    // Dividing first finds a product too big for 64 bits; it is capped here and then cut to what
    // is left.
    const uint64_t wanted = count > UINT64_MAX / size ? UINT64_MAX : (uint64_t)size * count;
    const uint64_t n = wanted < left ? wanted : left;
    memcpy(destination, stream->data + stream->position, (size_t)n);
    stream->position += n;
    if (n == wanted)
        return count;
    // A partly filled last item is counted too: with 10 bytes left, a request for ten items of 4
    // copies 10 bytes and answers 3.
    return (size_t)(n / size + (n % size ? 1 : 0));
}

uint64_t memoryStreamSeek(MemoryStream *stream, int64_t offset, int whence)
{
    const int64_t length = (int64_t)stream->length;
    int64_t target;
    if (whence == 0)
        target = offset;
    else if (whence == 1)
        target = offset > length ? length : (int64_t)stream->position + offset;
    else
    {
        // From the end only backwards, by at most the whole image; anything else lands at the end.
        const int32_t back = (int32_t)offset;
        // In an image of 1000 bytes, -128 from the end gives 872, but -5000 gives 1000 and not 0.
        target = back < 0 && -(int64_t)back <= length ? length + back : length;
    }
    // The final clamp keeps position within 0 to length, which the readers rely on when they
    // subtract it from length.
    stream->position = (uint64_t)(target < 0 ? 0 : (target > length ? length : target));
    return stream->position;
}

void loopTagsAdd(LoopTags *tags, const char *comment, size_t length)
{
    const char *equals = (const char *)memchr(comment, '=', length);
    if (!equals)
        return;
    const size_t key = (size_t)(equals - comment);
    const char *value = equals + 1;
    // For LOOP_START=44100 the length is 16, the key 10 and the value 5.
    const size_t valueLength = length - key - 1;
    // The first tag of each kind wins. Even an empty value takes the slot, because its pointer is
    // not null; parseDecimal then refuses it.
    if (!tags->start &&
        (keyIs(comment, key, "LOOP_START") || keyIs(comment, key, "LOOPSTART") || keyIs(comment, key, "LOOP")))
    {
        tags->start = value;
        tags->startLength = valueLength;
    }
    else if (!tags->end && (keyIs(comment, key, "LOOP_END") || keyIs(comment, key, "LOOPEND")))
    {
        tags->end = value;
        tags->endLength = valueLength;
    }
    else if (!tags->length && (keyIs(comment, key, "LOOP_LENGTH") || keyIs(comment, key, "LOOPLENGTH")))
    {
        tags->length = value;
        tags->lengthLength = valueLength;
    }
}

void loopTagsApply(const LoopTags *tags, Voice *voice)
{
    int64_t v;
    uint64_t start = voiceLoopStartFrame(voice), end = 0;
    if (tags->start && parseDecimal(tags->start, tags->startLength, &v) && v >= 0)
    {
        start = (uint64_t)v;
        // The tag by itself marks the voice as looping, even when it was started with a loopSize
        // of 0.
        voice->loopSize = 1;
    }
    if (voiceLoops(voice))
    {
        if (tags->end && parseDecimal(tags->end, tags->endLength, &v) && v > 0)
            end = (uint64_t)v;
        // A valid end tag takes precedence over a length tag. Without one, start 1000 and length
        // 500 give an end of 1500.
        if (!end && tags->length && parseDecimal(tags->length, tags->lengthLength, &v) && v > 0)
            end = start + (uint64_t)v;
    }
    // An end at or before the start would take back more than a block holds.
    if (end <= start)
        end = 0;
    voiceSetLoopFrames(voice, start, end);
}

int32_t playAtAngle(SoundPlayRoutine play, const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents,
                    int32_t angle, int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    int32_t volume, left, right;
    MV_Pan3D(angle, distance, &volume, &left, &right);
    // loopMode takes the place of loopStart, with -1 as the loop end; in MV_PlayFLAC a negative
    // value there means no loop unless a tag asks for one.
    return play(data, length, loopMode, -1, cents, volume, left, right, priority, voiceVolume, callbackValue);
}

void fxPrint(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // The finished text, cut to 511 characters, is passed through its own format, so a percent
    // sign in it is not read as a conversion.
    MV_GetPrintHook()("%s", text);
}
