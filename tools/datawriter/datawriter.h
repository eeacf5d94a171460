// Our own game data, written byte by byte from the file layouts: sample data sets and test fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datawriter
{

typedef std::vector<uint8_t> Bytes;

// One named file inside a container.
struct NamedFile
{
    std::string name;
    Bytes data;
};

// Little-endian helpers for every format.
void putLE16(Bytes &out, uint16_t value);
void putLE32(Bytes &out, uint32_t value);
Bytes bytesOf(const std::string &text);
// A PNG file of w x h texels given as red, green, blue, alpha; alpha false writes colour type 2 (RGB).
Bytes pngFileBytes(int32_t w, int32_t h, const std::vector<uint8_t> &rgba, bool alpha);
// Writes the bytes to a file; false when that fails.
bool writeFile(const std::string &path, const Bytes &data);

// ---- group files ----------------------------------------------------------

// "StruxArchive", the entry count, 16-byte entries (names cut to 12 bytes, NUL-padded) and the data
// back to back in directory order.
Bytes groupFileBytes(const std::vector<NamedFile> &entries);

// An SSI add-on archive of version 1 or 2 (texts cut to their areas, zero tails).
struct SsiHeader
{
    int32_t version = 1;
    std::string title;
    std::string version2Field; // version 2 only
    std::string description[3];
};
Bytes ssiFileBytes(const SsiHeader &header, const std::vector<NamedFile> &entries);

// ---- the sample data set --------------------------------------------------

// The game scripts of the sample (GAME.CON and its includes) and the sound and music files they name.
std::vector<NamedFile> sampleScriptFiles(void);
std::string sampleGameCon(void);
// A RIFF WAVE file of 8-bit mono PCM samples.
Bytes waveFileBytes(const Bytes &samples, uint32_t rate);

// Writes one format's share of the sample data set into the directory; false on failure.
typedef bool (*SampleWriter)(const std::string &directory);
bool writeSampleGroups(const std::string &directory);

// Every format's writer, in order; the command runs them all.
struct SampleFormat
{
    const char *name;
    SampleWriter write;
};
extern const SampleFormat sampleFormats[];
extern const int sampleFormatCount;

} // namespace datawriter
