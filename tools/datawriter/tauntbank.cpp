// Taunt banks written from their layout, and the sample bank of tones.
#include "sounddata.h"

#include <algorithm>
#include <cstring>

namespace datawriter
{

// Lays out a taunt bank in one pass: lump data goes in behind 12 blank bytes, the directory
// follows, and the header is filled in last, once the directory's offset is known. The sample
// lumps it is meant for are WAV tones, each at its own pitch.
Bytes rtsBankBytes(const std::vector<RtsLumpImage> &lumps)
{
    Bytes out(12, 0);
    std::vector<std::pair<uint32_t, uint32_t>> places;
    for (const RtsLumpImage &l : lumps)
    {
        places.push_back({(uint32_t)out.size(), (uint32_t)l.data.size()});
        out.insert(out.end(), l.data.begin(), l.data.end());
    }
    const uint32_t directory = (uint32_t)out.size();
    for (size_t i = 0; i < lumps.size(); i++)
    {
        putLE32(out, places[i].first);
        putLE32(out, places[i].second);
        // A name of 8 characters or more fills the field and has no NUL after it.
        uint8_t name[8] = {};
        memcpy(name, lumps[i].name.data(), std::min<size_t>(8, lumps[i].name.size()));
        out.insert(out.end(), name, name + 8);
    }
    memcpy(out.data(), "IWAD", 4);
    Bytes counts;
    putLE32(counts, (uint32_t)lumps.size());
    putLE32(counts, directory);
    std::copy(counts.begin(), counts.end(), out.begin() + 4);
    return out;
}

double sampleTauntPitch(int n)
{
    return 300.0 + 100.0 * n;
}

// Entry 10 is TAUNT10 at 1300 Hz.
std::vector<RtsLumpImage> sampleTauntLumps(int count)
{
    std::vector<RtsLumpImage> lumps;
    for (int n = 0; n < count; n++)
        lumps.push_back(
            {"TAUNT" + std::to_string(n), wavFileBytes(toneSound(sampleTauntPitch(n), 48000, 48000, 0.5, 16, 1))});
    return lumps;
}

} // namespace datawriter
