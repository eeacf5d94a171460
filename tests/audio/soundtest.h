// Test support of the sound-format tests: the memory cache, recorded messages and callbacks, files encoded
// by flac and oggenc, and sounds played through the capture row and measured.
#pragma once

#include "capture.h"
#include "fx.h"
#include "sounddata.h"

#include <cstdint>
#include <string>
#include <vector>

// Sets the engine's memory cache up once (the Vorbis states live there).
void soundTestCache(void);

// The mixer's print hook records every message; callbacks record their values. Reset by soundTestRecord.
void soundTestRecord(void);
const std::string &soundTestPrinted(void);
const std::vector<int32_t> &soundTestFinished(void);

// Reads a whole file; empty when it cannot.
datawriter::Bytes readFileBytes(const std::string &path);
// flac and oggenc on a WAV image written into the directory; the encoded image, empty when the tool failed.
// Options go before the input file (tags: "-T" / "-c", "NAME=value").
datawriter::Bytes encodeFlac(const std::string &directory, const datawriter::Bytes &wav,
                             const std::vector<std::string> &options = {});
datawriter::Bytes encodeVorbis(const std::string &directory, const datawriter::Bytes &wav,
                               const std::vector<std::string> &options = {});
// The same from raw interleaved 16-bit little-endian samples (any channel count).
datawriter::Bytes encodeFlacRaw(const std::string &directory, const datawriter::Bytes &samples, int channels, int bits,
                                uint32_t rate);
datawriter::Bytes encodeVorbisRaw(const std::string &directory, const datawriter::Bytes &samples, int channels,
                                  uint32_t rate);
// True when flac and oggenc can be run.
bool haveEncoders(void);

// Pulls the capture in divisions until the voice has ended (and two more divisions have been played, so the
// last one is in the capture), at most maxFrames; the frames pulled.
int64_t captureUntilEnded(int32_t handle, int64_t maxFrames);
// The frames of the capture from the first to the last sample whose magnitude exceeds the threshold.
struct SoundingSpan
{
    int64_t first = -1, last = -1;
    int64_t frames(void) const { return first < 0 ? 0 : last - first + 1; }
};
SoundingSpan soundingSpan(int32_t threshold = 0);
// The captured frames of one channel from a frame on.
std::vector<int16_t> capturedChannel(int32_t channel, size_t from, size_t frames);
// The number of voices on the free list (all voices minus the playing ones).
int32_t freeVoiceCount(void);
