// Ogg Vorbis voices: libvorbisfile decodes the image in 256-byte blocks while the voice plays, with loop tags.
#include "fx_priv.h"

#include "util.h"
#if !THORNVEL_GL
#include "cache.h"
#endif

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisfile.h>

namespace
{

constexpr int32_t VORBIS_BLOCK_BYTES = 256;

struct VorbisDecoder
{
    MemoryStream stream;
    OggVorbis_File file;
    uint8_t block[VORBIS_BLOCK_BYTES];
    int32_t lastStream; // the logical stream whose format the voice took; -1 after opening
    // Samples of the next logical stream read into the block after the last one's: they start the next block.
    int32_t pending, pendingAt, pendingStream;
};

#if !THORNVEL_GL
// Each voice record's Vorbis state lives in the memory cache, owned by this table rather than by the voice
// record: the cache clears its owner's pointer when it reclaims the state, and the voice's source pointer
// serves other formats meanwhile; the voice block itself is freed when the mixer closes. Per process.
struct VorbisSlot
{
    void *state;
    uint8_t lock; // 255 while the voice plays, 199 after it ends, 1 after a refused stream
};
struct VorbisSlots
{
    VorbisSlot slot[MIXER_MAX_VOICES] = {};
} vorbis;

// False when the cache no longer holds the block (it was set up again since).
bool cacheHolds(void **owner)
{
    for (int32_t i = 0; i < engineCache.count; i++)
        if (engineCache.blocks[i].handle == owner)
            return true;
    return false;
}

void setLock(Voice *voice, VorbisSlot &slot, uint8_t lock)
{
    slot.lock = lock;
    voice->stateLock = lock;
}
#endif

size_t vorbisRead(void *destination, size_t size, size_t count, void *source)
{
    return memoryStreamRead(&((VorbisDecoder *)source)->stream, destination, size, count);
}

int vorbisSeek(void *source, ogg_int64_t offset, int whence)
{
    const uint64_t position = memoryStreamSeek(&((VorbisDecoder *)source)->stream, offset, whence);
    return position > INT_MAX ? INT_MAX : (int)position;
}

int vorbisClose(void *)
{
    return 0;
}

long vorbisTell(void *source)
{
    return (long)((VorbisDecoder *)source)->stream.position;
}

const ov_callbacks vorbisCallbacks = {vorbisRead, vorbisSeek, vorbisClose, vorbisTell};

bool usableInfo(const vorbis_info *info)
{
    return info && (info->channels == 1 || info->channels == 2);
}

int32_t refuse(int32_t error)
{
    MV_SetErrorCode(error);
    return -1;
}

} // namespace

int32_t MV_PlayVorbis(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t, int32_t cents, int32_t volume,
                      int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return refuse(MixerNotInstalled);
#if THORNVEL_GL
    // A state per voice, and the voice only once the stream is known to play.
    VorbisDecoder *v = (VorbisDecoder *)memoryCalloc(1, sizeof(VorbisDecoder));
    v->stream = {data, length, 0};
    v->lastStream = -1;
    v->pending = 0;
    const int opened = ov_open_callbacks(v, &v->file, nullptr, 0, vorbisCallbacks);
    if (opened < 0)
    {
        fxPrint("MV_PlayVorbis: err %d\n", opened);
        free(v);
        return refuse(MixerInvalidFile);
    }
    const vorbis_info *info = ov_info(&v->file, 0);
    if (!usableInfo(info))
    {
        ov_clear(&v->file);
        free(v);
        return refuse(MixerInvalidFile);
    }
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        ov_clear(&v->file);
        free(v);
        return refuse(MixerNoVoices);
    }
#else
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
        return refuse(MixerNoVoices);
    VorbisSlot &slot = vorbis.slot[MV_VoiceIndex(voice)];
    setLock(voice, slot, CACHE_LOCK_PERMANENT);
    if (slot.state && !cacheHolds(&slot.state))
        slot.state = nullptr;
    if (!slot.state)
        allocateBlock(&slot.state, (int32_t)sizeof(VorbisDecoder), &slot.lock);
    VorbisDecoder *v = (VorbisDecoder *)slot.state;
    v->stream = {data, length, 0};
    v->lastStream = -1;
    v->pending = 0;
    const int opened = ov_open_callbacks(v, &v->file, nullptr, 0, vorbisCallbacks);
    if (opened < 0)
    {
        fxPrint("MV_PlayVorbis: err %d\n", opened);
        setLock(voice, slot, 1);
        MV_ReturnVoice(voice);
        return refuse(MixerInvalidFile);
    }
    const vorbis_info *info = ov_info(&v->file, 0);
    if (!usableInfo(info))
    {
        ov_clear(&v->file);
        setLock(voice, slot, 1);
        MV_ReturnVoice(voice);
        return refuse(MixerInvalidFile);
    }
#endif
    // libvorbisfile leaves a chained stream at the end of its first link after opening it.
    if (ov_streams(&v->file) > 1 && ov_pcm_tell(&v->file) != 0)
        ov_pcm_seek(&v->file, 0);
    voice->format = VoiceFormatVorbis;
    voice->bits = 16;
    voice->channels = (uint8_t)info->channels;
    voice->source = v;
    voice->getBlock = MV_GetNextVorbisBlock;
    voice->nextBlock = v->block;
    voice->block = nullptr;
    voice->position = 0;
    voice->loopCount = 0;
    voice->blockSamplesLeft = 0;
    voice->blockLength = 0;
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    voiceSetLoopFrames(voice, 0, 0);
    voice->loopSize = loopStart >= 0 ? 1 : 0;

    LoopTags tags;
    if (const vorbis_comment *comments = ov_comment(&v->file, 0))
        for (int i = 0; i < comments->comments; i++)
            if (comments->user_comments[i] && comments->comment_lengths[i] > 0)
                loopTagsAdd(&tags, comments->user_comments[i], (size_t)comments->comment_lengths[i]);
    loopTagsApply(&tags, voice);

    voice->paused = 0;
    MV_SetVoiceRateScale(voice, (uint32_t)info->rate, cents);
    MV_SelectMixRoutine(voice);
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

int32_t MV_GetNextVorbisBlock(Voice *voice)
{
    VorbisDecoder *v = (VorbisDecoder *)voice->source;
    if (!v)
        return 0;
    const uint64_t loopStart = voiceLoopStartFrame(voice);
    const uint64_t loopEnd = voiceLoopEndFrame(voice);
    int32_t bytes = 0;
    int stream = v->lastStream; // of the samples in the block so far
    if (v->pending > 0)
    {
        memmove(v->block, v->block + v->pendingAt, (size_t)v->pending);
        bytes = v->pending;
        stream = v->pendingStream;
        v->pending = 0;
    }
    // Set by a loop seek at the end of the stream until something is read: a start at the very end would
    // otherwise read nothing and seek for ever.
    bool seekedAtEnd = false;
    while (bytes < VORBIS_BLOCK_BYTES)
    {
        int readStream = stream;
        long got = ov_read(&v->file, (char *)v->block + bytes, VORBIS_BLOCK_BYTES - bytes, 0, 2, 1, &readStream);
        if (got > 0)
        {
            seekedAtEnd = false;
            if (loopEnd)
            {
                const int64_t position = ov_pcm_tell(&v->file);
                if (position >= (int64_t)loopEnd)
                {
                    const vorbis_info *info = ov_info(&v->file, readStream);
                    const int64_t channels = info ? info->channels : voice->channels;
                    // Only what this read brought can be taken back (a seek may have gone past the end).
                    int64_t over = (position - (int64_t)loopEnd) * channels * 2;
                    if (over > got)
                        over = got;
                    got -= (long)over;
                    const int err = ov_pcm_seek(&v->file, (ogg_int64_t)loopStart);
                    if (err != 0)
                        fxPrint("MV_GetNextVorbisBlock ov_pcm_seek: LOOP_START %lld, LOOP_END %lld, err %d\n",
                                (long long)loopStart, (long long)loopEnd, err);
                }
            }
            if (got > 0 && bytes > 0 && readStream != stream)
            {
                // The next logical stream may have another format: its samples start the next block.
                v->pendingAt = bytes;
                v->pending = (int32_t)got;
                v->pendingStream = readStream;
                break;
            }
            if (got > 0)
                stream = readStream;
            bytes += (int32_t)got;
            continue;
        }
        if (got == OV_HOLE)
            continue;
        // Refused when the room left is less than a frame of the next logical stream (mono to stereo): that
        // stream starts the next block.
        if (got == OV_EINVAL && bytes > 0)
            break;
        if (got < 0)
        {
            fxPrint("MV_GetNextVorbisBlock ov_read: err %d\n", (int)got);
            return 0;
        }
        // The end of the stream.
        if (voiceLoops(voice) && !seekedAtEnd)
        {
            const int err = ov_pcm_seek(&v->file, (ogg_int64_t)loopStart);
            if (err == 0)
            {
                seekedAtEnd = true;
                continue;
            }
            fxPrint("MV_GetNextVorbisBlock ov_pcm_seek: LOOP_START %lld, err %d\n", (long long)loopStart, err);
        }
        if (bytes > 0)
            break;
        return 0;
    }

    if (stream != v->lastStream)
    {
        const vorbis_info *info = ov_info(&v->file, stream);
        if (!usableInfo(info))
            return 0;
        voice->channels = (uint8_t)info->channels;
        voiceSetRate(voice, (uint32_t)info->rate);
        v->lastStream = stream;
        MV_SelectMixRoutine(voice);
    }
    voice->block = v->block;
    voice->blockLength = (uint32_t)(bytes / (2 * voice->channels)) << 16;
    voice->position = 0;
    voice->blockSamplesLeft = 0;
    return 1;
}

void MV_ReleaseVorbisVoice(Voice *voice)
{
    if (voice->format != VoiceFormatVorbis || !voice->source)
        return;
    VorbisDecoder *v = (VorbisDecoder *)voice->source;
    voice->blockLength = 0;
    voice->block = nullptr;
    voice->source = nullptr;
    ov_clear(&v->file);
#if THORNVEL_GL
    free(v);
#else
    // The state stays with the voice record; the cache may take it back when it needs room.
    setLock(voice, vorbis.slot[MV_VoiceIndex(voice)], CACHE_LOCK_LOADED);
#endif
}

void MV_SeekVorbis(Voice *voice, uint32_t position)
{
    if (VorbisDecoder *v = (VorbisDecoder *)voice->source)
    {
        v->pending = 0;
        ov_pcm_seek(&v->file, (ogg_int64_t)position);
    }
}

void MV_TellVorbis(Voice *voice, uint32_t *position)
{
    if (VorbisDecoder *v = (VorbisDecoder *)voice->source)
        *position = (uint32_t)ov_pcm_tell(&v->file);
}

int32_t MV_StartVorbis3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                         int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return refuse(MixerNotInstalled);
    return playAtAngle(MV_PlayVorbis, data, length, loopMode, cents, angle, distance, priority, voiceVolume,
                       callbackValue);
}

// The mixer's row for this format, filled before any voice can start.
[[maybe_unused]] static const bool routinesFilled =
    (voiceFormatRoutines[VoiceFormatVorbis] = {MV_ReleaseVorbisVoice, MV_SeekVorbis, MV_TellVorbis}, true);
