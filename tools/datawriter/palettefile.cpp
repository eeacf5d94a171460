// palette.dat and lookup.dat from their layouts, and the sample colour model.
#include "imagedata.h"

#include <cstring>

namespace datawriter
{

// Turns palette and lookup structures into the bytes of their files, and computes a sample palette
// whose tables all derive from its base colours. The two serialisers append to one buffer in a
// fixed field order, so moving a block changes the format. The sample shade and blend tables come
// from a nearest-colour search, so the 768 colour bytes must be filled before either is built. The
// lookup sample starts from the same palette, which keeps both written files in agreement.
Bytes paletteDatBytes(const PaletteDat &dat)
{
    Bytes out(dat.colors, dat.colors + 768);
    if (dat.oldLayout)
    {
        // The old layout has no shade count: it takes 32 tables of 256 bytes, so shades must hold
        // at least 8192 bytes. Of the blend table only the part right of the diagonal follows, 255
        // bytes for row 0 down to 1 for row 254, 32640 in all.
        out.insert(out.end(), dat.shades.begin(), dat.shades.begin() + 32 * 256);
        for (int r = 0; r < 255; r++)
            out.insert(out.end(), dat.blend.begin() + r * 256 + r + 1, dat.blend.begin() + r * 256 + 256);
        return out;
    }
    putLE16(out, (uint16_t)dat.numshades);
    out.insert(out.end(), dat.shades.begin(), dat.shades.end());
    out.insert(out.end(), dat.blend.begin(), dat.blend.end());
    if (!dat.extraBlends.empty())
    {
        Bytes tag = bytesOf("MoreBlendTab");
        out.insert(out.end(), tag.begin(), tag.end());
        // The count takes one byte, so at most 255 extra tables can be announced.
        out.push_back((uint8_t)dat.extraBlends.size());
        for (const auto &[index, table] : dat.extraBlends)
        {
            out.push_back(index);
            out.insert(out.end(), table.begin(), table.end());
        }
    }
    // A negative value leaves the byte out; zero still writes it.
    if (dat.logAlphaTables >= 0)
        out.push_back((uint8_t)dat.logAlphaTables);
    return out;
}

Bytes lookupDatBytes(const LookupDat &dat)
{
    Bytes out;
    out.push_back((uint8_t)dat.lookups.size());
    for (const auto &[pal, remap] : dat.lookups)
    {
        out.push_back(pal);
        out.insert(out.end(), remap.begin(), remap.end());
    }
    // No count precedes the palettes; they simply run to the end of the data.
    for (const Bytes &p : dat.palettes)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

namespace
{

// The nearest palette entry (0..254) by plain squared distance: the writer's own, independent of the engine.
uint8_t nearestOf(const uint8_t *colors, int r, int g, int b)
{
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 255; i++)
    {
        int dr = colors[i * 3] - r, dg = colors[i * 3 + 1] - g, db = colors[i * 3 + 2] - b;
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie, and stopping before 255 means the
        // transparent index is never returned.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return (uint8_t)best;
}

} // namespace

PaletteDat samplePaletteDat()
{
    PaletteDat dat;
    // 8 ramps of 30 shades (grey, red, green, blue, yellow, cyan, magenta, orange), then 15 bright colours
    // that shading leaves alone, and 255 black for the transparent index.
    static const int ramps[8][3] = {{63, 63, 63}, {63, 0, 0},  {0, 63, 0},  {0, 0, 63},
                                    {63, 63, 0},  {0, 63, 63}, {63, 0, 63}, {63, 32, 0}};
    // Multiplying before dividing keeps the steps: shade 0 of a 63 channel is 63 * 1 / 30 = 2,
    // shade 29 is the full 63.
    for (int r = 0; r < 8; r++)
        for (int s = 0; s < 30; s++)
            for (int c = 0; c < 3; c++)
                dat.colors[(r * 30 + s) * 3 + c] = (uint8_t)(ramps[r][c] * (s + 1) / 30);
    for (int i = 240; i < 255; i++)
    {
        dat.colors[i * 3] = (uint8_t)(63 - (i - 240));
        dat.colors[i * 3 + 1] = (uint8_t)(40 + (i - 240));
        dat.colors[i * 3 + 2] = (uint8_t)(20 + 2 * (i - 240));
    }
    dat.numshades = 32;
    dat.shades.resize(32 * 256);
    for (int s = 0; s < 32; s++)
        for (int k = 0; k < 256; k++)
        {
            uint8_t v = (uint8_t)k;
            if (k < 240)
            {
                // Shade 0 keeps full brightness and shade 31 keeps 1/32. White, index 29, at shade
                // 16 becomes 63 * 16 / 32 = 31, which is grey index 14.
                int f = 32 - s;
                v = nearestOf(dat.colors, dat.colors[k * 3] * f / 32, dat.colors[k * 3 + 1] * f / 32,
                              dat.colors[k * 3 + 2] * f / 32);
            }
            dat.shades[s * 256 + k] = v;
        }
    // Each entry is an even mix, so swapping a and b gives the same result. Full red 59 with full
    // blue 119 averages to (31, 0, 31), magenta index 194.
    dat.blend.resize(65536);
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++)
            dat.blend[a * 256 + b] = nearestOf(dat.colors, (dat.colors[a * 3] + dat.colors[b * 3]) / 2,
                                               (dat.colors[a * 3 + 1] + dat.colors[b * 3 + 1]) / 2,
                                               (dat.colors[a * 3 + 2] + dat.colors[b * 3 + 2]) / 2);
    return dat;
}

LookupDat sampleLookupDat()
{
    PaletteDat base = samplePaletteDat();
    LookupDat dat;
    // Lookup 1 turns every ramp into the red one; lookup 2 into the blue one.
    for (int target : {1, 3})
    {
        Bytes remap(256);
        // The remainder keeps the shade within the ramp: for target 1, index 100 becomes 30 + 10 =
        // 40.
        for (int k = 0; k < 256; k++)
            remap[k] = (uint8_t)(k < 240 ? target * 30 + k % 30 : k);
        dat.lookups.push_back({(uint8_t)(target == 1 ? 1 : 2), remap});
    }
    // The HUD's lookups: 4 the shadow (every colour nearly black), the others a ramp each.
    const int hudLookups[][2] = {{4, -1}, {6, 4}, {7, 2}, {8, 5}, {10, 6}, {12, 7}, {15, 0}, {21, 3}, {23, 1}};
    for (const auto &l : hudLookups)
    {
        Bytes remap(256);
        // Indices from 240 up are tested first, so even the shadow lookup leaves the transparent
        // 255 alone.
        for (int k = 0; k < 256; k++)
            remap[k] = (uint8_t)(k >= 240 ? k : l[1] < 0 ? 1 : l[1] * 30 + k % 30);
        dat.lookups.push_back({(uint8_t)l[0], remap});
    }
    // Five alternate palettes: the base palette tinted toward one colour each.
    static const int tints[5][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 0}, {32, 32, 32}};
    for (const auto &t : tints)
    {
        Bytes p(768);
        // i % 3 picks the tint's channel for each colour byte.
        for (int i = 0; i < 768; i++)
            p[i] = (uint8_t)((base.colors[i] + t[i % 3]) / 2);
        dat.palettes.push_back(p);
    }
    return dat;
}

bool writeSamplePalettes(const std::string &directory)
{
    return writeFile(directory + "/palette.dat", paletteDatBytes(samplePaletteDat())) &&
           writeFile(directory + "/lookup.dat", lookupDatBytes(sampleLookupDat()));
}

} // namespace datawriter
