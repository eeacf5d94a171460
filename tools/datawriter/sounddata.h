// Our own sound files, written from their layouts: WAV, VOC, CD-XA (with our ADPCM encoder), modules.
#pragma once

#include "datawriter.h"

namespace datawriter
{

// ---- PCM -----------------------------------------------------------------

// Interleaved samples in the signed range of the width (8-bit: -128..127, written unsigned).
struct PcmSound
{
    uint32_t rate = 22050;
    int bits = 16;
    int channels = 1;
    std::vector<int16_t> samples;
    uint32_t frames(void) const { return channels ? (uint32_t)(samples.size() / (size_t)channels) : 0; }
};

// A sine of level x full scale; channel c is at hz x (1 + c / 2), so the channels can be told apart.
PcmSound toneSound(double hz, uint32_t rate, uint32_t frames, double level, int bits, int channels);
// The samples as a file stores them: 8-bit unsigned, 16-bit signed little-endian.
Bytes pcmBytes(const PcmSound &sound);
// A RIFF WAVE PCM file; extraChunk (a whole chunk: name, size, data) goes between "fmt " and "data".
Bytes wavFileBytes(const PcmSound &sound, const Bytes &extraChunk = {});

// ---- Creative VOC --------------------------------------------------------

struct VocBlock
{
    uint8_t type = 0;
    Bytes data;
};
// The 26-byte header (first block at 26), the blocks, and a terminator block unless told otherwise.
Bytes vocFileBytes(const std::vector<VocBlock> &blocks, bool terminator = true);
// Type 1: time-constant byte, codec, 8-bit samples.
VocBlock vocSoundBlock(uint8_t timeConstant, uint8_t codec, const Bytes &samples);
// The time-constant byte of type 1 for a rate: 256 - 1000000 / rate.
uint8_t vocTimeConstant(uint32_t rate);
// Type 2: more samples of the sound before it.
VocBlock vocContinuationBlock(const Bytes &samples);
// Type 3: silence of a length, at a time constant.
VocBlock vocSilenceBlock(uint16_t frames, uint8_t timeConstant);
// Type 6 and type 7: repeat count (65535: for ever) and the end of the repeated blocks.
VocBlock vocRepeatStartBlock(uint16_t count);
VocBlock vocRepeatEndBlock(void);
// Type 8: 16-bit time constant 65536 - 256000000 / (rate x channels), codec, stereo mode; a type 1 follows.
VocBlock vocExtendedBlock(uint16_t timeConstant, uint8_t codec, uint8_t stereoMode);
// Type 9: rate, bits, channels, codec (0: 8-bit PCM, 4: 16-bit PCM), then the samples from byte 12.
VocBlock vocNewSoundBlock(uint32_t rate, uint8_t bits, uint8_t channels, uint16_t codec, const Bytes &samples);

// ---- CD-XA ---------------------------------------------------------------

struct XaOptions
{
    bool leadingDataSector = false; // one sector that is not audio before the sound
};
// A RIFF CDXA file of 2352-byte sectors holding our 4-bit ADPCM of the sound (16-bit, 1 or 2 channels, 37800
// or 18900 Hz); the last sector is padded with silence. Counts the sound units coded with each filter.
Bytes xaFileBytes(const PcmSound &sound, const XaOptions &options = {}, uint32_t filterCounts[4] = nullptr);
// The sample CD-XA sound: 400 frames of silence, half a second of 630 Hz (945 Hz on the right), then 0.05 s
// of a quieter tone at 0.095 x the rate and 0.02 s of a random walk; between them they call for all four
// filters.
PcmSound xaSampleSound(uint32_t rate, int channels);
// Samples per sector: 4032 mono, 2016 frames stereo.
uint32_t xaFramesPerSector(int channels);

// ---- tracker modules -----------------------------------------------------

struct ModNote
{
    int row = 0, channel = 0;
    uint16_t period = 0; // 0: no note
    uint8_t sample = 0;  // 1-based, 0: none
    uint8_t effect = 0, param = 0;
};
struct ModSong
{
    std::string title;
    std::vector<int8_t> sample; // the one instrument, looped whole when loop is set
    bool loop = true;
    uint8_t volume = 64;
    std::vector<ModNote> notes; // of pattern 0, the only pattern, played once
};
// A 4-channel "M.K." module.
Bytes modFileBytes(const ModSong &song);
// The sample song: a looped sine instrument, two notes, speed 3 and a pattern break after row 15 (48 ticks).
ModSong sampleModSong(void);
// Images that carry only a format's signature: "IT", "S3M", "XM" or "MTM".
Bytes moduleSignatureBytes(const std::string &kind);

// ---- taunt banks ---------------------------------------------------------

struct RtsLumpImage
{
    std::string name; // written into the entry's 8 bytes, cut there or NUL-padded
    Bytes data;
};
// "IWAD", the lump count and the directory offset; the lumps' data from byte 12, the 16-byte entries after them.
Bytes rtsBankBytes(const std::vector<RtsLumpImage> &lumps);
// The pitch of the sample bank's entry n: 300 + 100 n Hz.
double sampleTauntPitch(int n);
// Eleven lumps, entry n a second of its own pitch (16-bit mono WAV at 48000 Hz, half scale).
std::vector<RtsLumpImage> sampleTauntLumps(int count = 11);

// ---- the sample set ------------------------------------------------------

// The loop tags of the compressed sample sounds, in the files' frames.
constexpr uint32_t SAMPLE_LOOP_START = 1000;
constexpr uint32_t SAMPLE_LOOP_END = 2000;
constexpr uint32_t SAMPLE_LOOP_LENGTH = 500;

// Runs a program found on PATH with the arguments; true when it exits with 0. No shell is involved.
bool runProgram(const std::vector<std::string> &arguments);
// WAV, VOC, CD-XA and module files, and FLAC and Ogg Vorbis files encoded from the WAVs by flac and oggenc.
bool writeSampleSounds(const std::string &directory);

} // namespace datawriter
