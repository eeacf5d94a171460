// What the sound formats share: byte readers, block pieces, in-memory streams and the loop tags.
#pragma once

#include "fx.h"
#include "util.h"

#include <cstddef>
#include <cstdint>

inline uint32_t readLE24(const uint8_t *p)
{
    return (uint32_t)readLE16(p) | (uint32_t)p[2] << 16;
}

// The mixer reads positions in 16.16 within a block: no block may hold more than this many frames.
constexpr uint32_t VOICE_BLOCK_FRAMES = 32768;

// Sampling rate, rate scale and look-ahead span for a rate found while playing, with the voice's pitch scale.
void voiceSetRate(Voice *voice, uint32_t rate);
// Makes frames (in voice->block) the voice's source, handing out the first piece of at most 32768 frames.
void voiceSetBlock(Voice *voice, const uint8_t *block, uint32_t frames);
// The next piece of the current source after the one just played; 0 when none is left.
int32_t voiceNextPiece(Voice *voice);
// Prepares a voice taken for a decoded format: no block, no rate until its first block, not paused.
void voiceClearPlayback(Voice *voice);

// Vorbis, FLAC and module voices keep sample frame numbers in the loop fields; 0 as the end: none.
inline uint64_t voiceLoopStartFrame(const Voice *voice)
{
    return (uint64_t)(uintptr_t)voice->loopStart;
}
inline uint64_t voiceLoopEndFrame(const Voice *voice)
{
    return (uint64_t)(uintptr_t)voice->loopEnd;
}
inline void voiceSetLoopFrames(Voice *voice, uint64_t start, uint64_t end)
{
    voice->loopStart = (const uint8_t *)(uintptr_t)start;
    voice->loopEnd = (const uint8_t *)(uintptr_t)end;
}
// The loop flag of these formats lives in the loop size field.
inline bool voiceLoops(const Voice *voice)
{
    return voice->loopSize != 0;
}

// ---- in-memory streams -----------------------------------------------------

struct MemoryStream
{
    const uint8_t *data;
    uint64_t length;
    uint64_t position;
};
// fread-like: whole items while they last, a cut last item counted; nothing at the end or for no items.
size_t memoryStreamRead(MemoryStream *stream, void *destination, size_t size, size_t count);
// fseek-like, kept within 0..length; whence 0 from the start, 1 from the position, 2 from the end. The new
// position.
uint64_t memoryStreamSeek(MemoryStream *stream, int64_t offset, int whence);

// ---- loop tags -------------------------------------------------------------

// Collects the first comment of each kind (LOOP_START / LOOPSTART / LOOP, LOOP_END / LOOPEND, LOOP_LENGTH /
// LOOPLENGTH), keys matched whole and ignoring case.
struct LoopTags
{
    const char *start = nullptr, *end = nullptr, *length = nullptr; // values; null: no such comment
    size_t startLength = 0, endLength = 0, lengthLength = 0;
};
void loopTagsAdd(LoopTags *tags, const char *comment, size_t length);
// Applies them to a voice whose loop flag holds the caller's request: a start of 0 or more switches looping
// on; an end at or before the start is ignored.
void loopTagsApply(const LoopTags *tags, Voice *voice);

// Formats a message and hands it to the mixer's print hook.
void fxPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- angle and distance ----------------------------------------------------

// The format's play routine with the volume and levels of a sound at the angle and distance.
int32_t playAtAngle(SoundPlayRoutine play, const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents,
                    int32_t angle, int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
