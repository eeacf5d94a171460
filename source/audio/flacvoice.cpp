// FLAC voices: libFLAC's stream decoder hands over one frame per block while the voice plays, with loop tags.
#include "fx_priv.h"

#include "util.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <cstdlib>
#include <cstring>

namespace
{

// Plays a FLAC image held in memory by decoding one frame at a time into the voice's block.
// MV_PlayFLAC opens libFLAC over the image, takes a voice, reads the format and loop tags, then
// starts it. After that MV_GetNextFLACBlock uses up the pieces of the last frame and then drives
// the decoder, whose flacWrite callback converts the next frame and sets the block. The callback
// reports back through frameWritten and seekPending, which are read after the libFLAC call
// returns. The image is not copied, so it has to outlive the voice.
struct FlacDecoder
{
    MemoryStream stream;
    FLAC__StreamDecoder *decoder;
    uint64_t sampleNumber; // the first sample of the last decoded frame
    uint8_t *buffer;       // the block: interleaved samples of the last frame
    size_t bufferSize;
    Voice *voice;
    bool frameWritten; // the write callback made a new block
    bool seekPending;  // the last frame was cut at the loop end: the next block starts at the loop start
};

FlacDecoder *decoderOf(void *client)
{
    return (FlacDecoder *)client;
}

FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder *, FLAC__byte buffer[], size_t *bytes, void *client)
{
    MemoryStream &s = decoderOf(client)->stream;
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    // The clamps in flacSeek and memoryStreamSeek keep position within length, so this cannot
    // wrap. With 10000 bytes and position 9000, a request for 8192 gives 1000, and the next call
    // gives 0 and ends the stream.
    const uint64_t left = s.length - s.position;
    const size_t n = (uint64_t)*bytes < left ? *bytes : (size_t)left;
    *bytes = n;
    if (n == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    memcpy(buffer, s.data + s.position, n);
    s.position += n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus flacSeek(const FLAC__StreamDecoder *, FLAC__uint64 offset, void *client)
{
    MemoryStream &s = decoderOf(client)->stream;
    s.position = offset < s.length ? offset : s.length;
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus flacTell(const FLAC__StreamDecoder *, FLAC__uint64 *offset, void *client)
{
    *offset = decoderOf(client)->stream.position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus flacLength(const FLAC__StreamDecoder *, FLAC__uint64 *length, void *client)
{
    *length = decoderOf(client)->stream.length;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool flacEof(const FLAC__StreamDecoder *, void *client)
{
    const MemoryStream &s = decoderOf(client)->stream;
    return s.position >= s.length;
}

void flacError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus status, void *)
{
    fxPrint("%s\n", FLAC__StreamDecoderErrorStatusString[status]);
}

// One frame becomes the voice's block: 8-bit samples unsigned as the mixer reads them, every other width
// 16-bit; cut at the loop end.
FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                         const FLAC__int32 *const channelData[], void *client)
{
    FlacDecoder *f = decoderOf(client);
    Voice *voice = f->voice;
    const uint32_t channels = frame->header.channels;
    const uint32_t width = frame->header.bits_per_sample;
    // The mixer has no routine for more channels, and a rate of 0 would never advance.
    if ((channels != 1 && channels != 2) || frame->header.sample_rate == 0)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const uint32_t bits = width == 8 ? 8 : 16;
    voice->channels = (uint8_t)channels;
    voice->bits = (uint8_t)bits;
    f->sampleNumber = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                          ? frame->header.number.sample_number
                          : (uint64_t)frame->header.number.frame_number;

    uint64_t count = frame->header.blocksize;
    const uint64_t loopEnd = voiceLoopEndFrame(voice);
    // The end frame itself is not played. A frame starting at 8192 with 4096 samples and a loop
    // end of 10000 is cut to 1808; one that ends exactly at 10000 stays whole but still asks for
    // the seek.
    if (loopEnd && f->sampleNumber + count >= loopEnd)
    {
        f->seekPending = true;
        count = loopEnd > f->sampleNumber ? loopEnd - f->sampleNumber : 0;
    }
    // Done for each frame, because a FLAC frame header carries its own rate, width and channel
    // count. The channels and bits set above have to be in place before the mix routine is chosen.
    voiceSetRate(voice, frame->header.sample_rate);
    MV_SelectMixRoutine(voice);

    const size_t need = (size_t)count * channels * (bits / 8);
    // The buffer only grows and is refilled whole, so the old contents need not be copied. The
    // voice's block may point into the freed buffer until voiceSetBlock below replaces it, so
    // nothing may read the block in between.
    if (need > f->bufferSize)
    {
        free(f->buffer);
        f->buffer = (uint8_t *)memoryAlloc(need);
        f->bufferSize = need;
    }
    uint8_t *out = f->buffer;
    for (uint64_t i = 0; i < count; i++)
        for (uint32_t c = 0; c < channels; c++)
        {
            int32_t s = channelData[c][i];
            if (bits == 8)
            {
                // The clamp keeps the shifted value within a byte: -128 becomes 0, 0 becomes 128
                // and 127 becomes 255.
                s = s > 127 ? 127 : (s < -128 ? -128 : s);
                *out++ = (uint8_t)(s + 128);
                continue;
            }
            // A 24-bit 1193046 shifts down by 8 to 4660, and a 12-bit 1000 is multiplied by 16 to
            // 16000. Multiplying avoids a left shift of a negative number, which C++ left
            // undefined before C++20.
            if (width > 16)
                s >>= width - 16;
            else if (width < 16)
                s *= 1 << (16 - width);
            s = s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
            *out++ = (uint8_t)s;
            *out++ = (uint8_t)((uint32_t)s >> 8);
        }
    voiceSetBlock(voice, f->buffer, (uint32_t)count);
    f->frameWritten = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// ---- metadata I/O over the same image -----------------------------------------

size_t ioRead(void *destination, size_t size, size_t count, FLAC__IOHandle handle)
{
    // The handle is the decoder's own MemoryStream, so reading metadata moves the position the
    // decoder reads from; readMetadata has to set it back.
    return memoryStreamRead((MemoryStream *)handle, destination, size, count);
}

size_t ioWrite(const void *, size_t, size_t, FLAC__IOHandle)
{
    return 0;
}

int ioSeek(FLAC__IOHandle handle, FLAC__int64 offset, int whence)
{
    memoryStreamSeek((MemoryStream *)handle, offset, whence);
    return 0;
}

FLAC__int64 ioTell(FLAC__IOHandle handle)
{
    return (FLAC__int64)((MemoryStream *)handle)->position;
}

int ioEof(FLAC__IOHandle handle)
{
    const MemoryStream *s = (const MemoryStream *)handle;
    return s->position >= s->length;
}

int ioClose(FLAC__IOHandle)
{
    return 0;
}

const FLAC__IOCallbacks ioCallbacks = {ioRead, ioWrite, ioSeek, ioTell, ioEof, ioClose};

// Frees the decoder, its block and the record, but not the caller's image. A voice whose block or
// source still points here has to be cleared by the caller.
void releaseDecoder(FlacDecoder *f)
{
    if (f->decoder)
    {
        FLAC__stream_decoder_finish(f->decoder);
        FLAC__stream_decoder_delete(f->decoder);
    }
    free(f->buffer);
    free(f);
}

int32_t refuse(int32_t error)
{
    MV_SetErrorCode(error);
    return -1;
}

// Reads STREAMINFO and applies the loop tags; false when the stream has other than 1 or 2 channels. A chain
// that cannot be read leaves the format to the first frame.
bool readMetadata(FlacDecoder *f, Voice *voice, uint32_t *rate)
{
    LoopTags tags; // points into the chain's comments
    FLAC__Metadata_Chain *chain = FLAC__metadata_chain_new();
    if (!chain)
    {
        fxPrint("Error allocating FLAC__Metadata_Chain!\n");
        return true;
    }
    bool usable = true;
    if (!FLAC__metadata_chain_read_with_callbacks(chain, &f->stream, ioCallbacks))
        fxPrint("%s\n", FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)]);
    else if (FLAC__Metadata_Iterator *it = FLAC__metadata_iterator_new())
    {
        FLAC__metadata_iterator_init(it, chain);
        do
        {
            const FLAC__StreamMetadata *block = FLAC__metadata_iterator_get_block(it);
            // In a do-while loop continue jumps to the condition, so the iterator still moves on.
            if (!block)
                continue;
            if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            {
                const FLAC__StreamMetadata_StreamInfo &info = block->data.stream_info;
                if (info.channels != 1 && info.channels != 2)
                {
                    usable = false;
                    break;
                }
                voice->channels = (uint8_t)info.channels;
                voice->bits = info.bits_per_sample == 8 ? 8 : 16;
                *rate = info.sample_rate;
            }
            else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
            {
                const FLAC__StreamMetadata_VorbisComment &vc = block->data.vorbis_comment;
                for (uint32_t i = 0; i < vc.num_comments; i++)
                    if (vc.comments[i].entry)
                        loopTagsAdd(&tags, (const char *)vc.comments[i].entry, vc.comments[i].length);
            }
        } while (FLAC__metadata_iterator_next(it));
        FLAC__metadata_iterator_delete(it);
    }
    else
        fxPrint("Error allocating FLAC__Metadata_Iterator!\n");
    if (usable)
        loopTagsApply(&tags, voice);
    FLAC__metadata_chain_delete(chain);
    // The decoder reads the image from its start.
    f->stream.position = 0;
    return usable;
}

// Seeks to the loop start; true when the frame there became the block.
bool seekToLoopStart(FlacDecoder *f, uint64_t loopStart, uint64_t loopEnd)
{
    // Cleared first because libFLAC calls flacWrite from inside the seek, with the frame cut so
    // that it begins at the target sample. A seek that succeeds without leaving a block answers
    // false, and the caller decodes on.
    f->frameWritten = false;
    if (!FLAC__stream_decoder_seek_absolute(f->decoder, loopStart))
    {
        fxPrint("MV_GetNextFLACBlock FLAC__stream_decoder_seek_absolute: LOOP_START %llu, LOOP_END %llu\n",
                (unsigned long long)loopStart, (unsigned long long)loopEnd);
        // After a failed seek libFLAC refuses to decode until it is flushed; the flush lets
        // MV_GetNextFLACBlock go on from where the input stands.
        if (FLAC__stream_decoder_get_state(f->decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush(f->decoder);
        return false;
    }
    return f->frameWritten;
}

} // namespace

int32_t MV_PlayFLAC(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t, int32_t cents, int32_t volume,
                    int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return refuse(MixerNotInstalled);
    FlacDecoder *f = (FlacDecoder *)memoryCalloc(1, sizeof(FlacDecoder));
    f->stream = {data, length, 0};
    f->decoder = FLAC__stream_decoder_new();
    if (!f->decoder)
        memoryAllocFailed();
    // This setting has to be made before the stream is initialised. The decoder can skip all
    // metadata because readMetadata reads it separately.
    FLAC__stream_decoder_set_metadata_ignore_all(f->decoder);
    if (FLAC__stream_decoder_init_stream(f->decoder, flacRead, flacSeek, flacTell, flacLength, flacEof, flacWrite,
                                         nullptr, flacError, f) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        fxPrint("MV_PlayFLAC: %s\n", FLAC__stream_decoder_get_resolved_state_string(f->decoder));
        releaseDecoder(f);
        return refuse(MixerInvalidFile);
    }
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        releaseDecoder(f);
        return refuse(MixerNoVoices);
    }
    // Needed before any decoding, since flacWrite follows this pointer without a check.
    f->voice = voice;
    voice->format = VoiceFormatFLAC;
    voice->bits = 16;
    voice->channels = 1;
    voice->source = f;
    voice->getBlock = MV_GetNextFLACBlock;
    voice->nextBlock = nullptr;
    voice->pitchScale = MV_CentsToScale(cents);
    voiceClearPlayback(voice);
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    // The loop is set up before readMetadata, because loopTagsApply starts from these values. Only
    // the sign of the loopStart argument counts: from 0 up the voice loops, and the frames come
    // from the tags.
    voiceSetLoopFrames(voice, 0, 0);
    voice->loopSize = loopStart >= 0 ? 1 : 0;

    // Stays 0 when there is no readable STREAMINFO. voiceSetRate then gives a rateScale of 0, and
    // the first decoded frame brings the real rate.
    uint32_t rate = 0;
    if (!readMetadata(f, voice, &rate))
    {
        releaseDecoder(f);
        // Cleared before the voice goes back, so that MV_ReleaseFLACVoice would find nothing to
        // free a second time.
        voice->source = nullptr;
        MV_ReturnVoice(voice);
        return refuse(MixerInvalidFile);
    }
    voiceSetRate(voice, rate);
    MV_SelectMixRoutine(voice);
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

int32_t MV_GetNextFLACBlock(Voice *voice)
{
    FlacDecoder *f = (FlacDecoder *)voice->source;
    if (!f)
        return 0;
    if (voiceNextPiece(voice))
        return 1;
    const uint64_t loopStart = voiceLoopStartFrame(voice);
    const uint64_t loopEnd = voiceLoopEndFrame(voice);
    // Seeks when the last frame was cut at the loop end or began at or past it, for instance after
    // a jump. A failed seek falls through and decodes on.
    if (loopEnd && (f->seekPending || f->sampleNumber >= loopEnd))
    {
        // Has to be cleared before the seek: flacWrite runs inside it and raises the flag again
        // when the frame at the loop start also reaches the loop end.
        f->seekPending = false;
        if (seekToLoopStart(f, loopStart, loopEnd))
            return 1;
    }

    // Metadata blocks and damaged stretches give no frame: decode on until one arrives or the stream ends.
    f->frameWritten = false;
    for (;;)
    {
        if (FLAC__stream_decoder_get_state(f->decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush(f->decoder);
        const FLAC__bool ok = FLAC__stream_decoder_process_single(f->decoder);
        if (f->frameWritten)
            return 1;
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(f->decoder);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            break;
        // These states do not clear by decoding on. An abort is also what flacWrite asks for on a
        // frame with a rate of 0, so such a frame ends the voice.
        if (!ok || state == FLAC__STREAM_DECODER_ABORTED || state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR)
            return 0;
    }

    // Reached at the end of the stream. A looping voice without a loop end, or with one beyond the
    // data, wraps here, and the seek itself fills the next block through flacWrite.
    if (!voiceLoops(voice))
        return 0;
    f->seekPending = false;
    f->frameWritten = false;
    if (!FLAC__stream_decoder_seek_absolute(f->decoder, loopStart))
    {
        // At the end of the stream a loop that cannot be reached ends the voice.
        fxPrint("MV_GetNextFLACBlock FLAC__stream_decoder_seek_absolute: LOOP_START %llu\n",
                (unsigned long long)loopStart);
        return 0;
    }
    return 1;
}

void MV_ReleaseFLACVoice(Voice *voice)
{
    if (voice->format != VoiceFormatFLAC)
        return;
    FlacDecoder *f = (FlacDecoder *)voice->source;
    voice->source = nullptr;
    if (f)
        releaseDecoder(f);
    // The block pointed into the buffer just freed, so both fields are cleared to keep it from
    // being mixed.
    voice->blockLength = 0;
    voice->block = nullptr;
}

void MV_SeekFLAC(Voice *voice, uint32_t position)
{
    FlacDecoder *f = (FlacDecoder *)voice->source;
    if (!f)
        return;
    // Forgets a pending jump from the block being left behind. flacWrite can raise the flag again
    // during the seek, so the order matters.
    f->seekPending = false;
    if (!FLAC__stream_decoder_seek_absolute(f->decoder, position) &&
        FLAC__stream_decoder_get_state(f->decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(f->decoder);
}

void MV_TellFLAC(Voice *voice, uint32_t *position)
{
    FlacDecoder *f = (FlacDecoder *)voice->source;
    FLAC__uint64 at;
    if (f && FLAC__stream_decoder_get_decode_position(f->decoder, &at))
        *position = (uint32_t)at;
}

int32_t MV_StartFLAC3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                       int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return refuse(MixerNotInstalled);
    return playAtAngle(MV_PlayFLAC, data, length, loopMode, cents, angle, distance, priority, voiceVolume,
                       callbackValue);
}

// The mixer's row for this format, filled before any voice can start.
[[maybe_unused]] static const bool routinesFilled =
    (voiceFormatRoutines[VoiceFormatFLAC] = {MV_ReleaseFLACVoice, MV_SeekFLAC, MV_TellFLAC}, true);
