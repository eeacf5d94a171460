// ANM animations ("LPF "): large pages of delta records, written from records whose run codes the caller picks.
#pragma once

#include "datawriter.h"

namespace datawriter
{

// Run-length codes of one record, appended in order.
struct AnmRuns
{
    Bytes bytes;
    AnmRuns &fill(uint8_t count, uint8_t value);      // code 0
    AnmRuns &copy(const Bytes &data);                 // codes 1..127 (data of 1 to 127 bytes)
    AnmRuns &skip(uint8_t count);                     // codes 129..255 (count 1 to 127)
    AnmRuns &longSkip(uint16_t count);                // 128, w 1..0x7FFF
    AnmRuns &longFill(uint16_t count, uint8_t value); // 128, w with 0xC000
    AnmRuns &longCopy(const Bytes &data);             // 128, w with 0x8000 (up to 0x3FFF bytes)
    AnmRuns &end(void);                               // 128, w 0
};

struct AnmRecord
{
    Bytes extra; // written after the header when not empty, padded to an even count
    AnmRuns runs;
};

struct AnmImage
{
    uint8_t palette[256][3] = {}; // red, green, blue
    std::vector<std::vector<AnmRecord>> pages;
    int32_t recordCount = -1; // the header's count; -1: the records of all pages
};

Bytes anmFileBytes(const AnmImage &image);

// The sample logo: two large pages, extra data and every run code; its frames are 320 x 200.
AnmImage sampleLogoAnm(void);
// The image a decoder shows after records 0 to n - 1 of the sample logo (65536 bytes).
Bytes sampleLogoFrame(int32_t n);

} // namespace datawriter
