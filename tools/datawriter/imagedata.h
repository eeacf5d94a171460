// Our own ART tile files, palette.dat and lookup.dat, written from their layouts: sample data and fixtures.
#pragma once

#include "datawriter.h"

namespace datawriter
{

// ---- ART files -----------------------------------------------------------

struct ArtTile
{
    int16_t width = 0, height = 0;
    uint32_t anim = 0;
    Bytes pixels; // column-major, width x height bytes
};

struct ArtFile
{
    bool signature = false; // the 8-byte "STRUXART" before the header
    int32_t version = 1;
    int32_t first = 0; // the tiles are numbered first, first + 1, ...
    int32_t last = -1; // -1: first + tiles - 1
    std::vector<ArtTile> tiles;
};
Bytes artFileBytes(const ArtFile &art);
// A tile of the given size whose texel (x, y) is seed + x * 7 + y * 3 (colour 255 skipped).
ArtTile patternTile(int16_t width, int16_t height, int seed);

// ---- palette.dat and lookup.dat ------------------------------------------

struct PaletteDat
{
    uint8_t colors[768] = {}; // components 0..63
    bool oldLayout = false;   // no shade count, 32 rows, the blend table's upper triangle only
    int16_t numshades = 32;
    Bytes shades; // numshades x 256
    Bytes blend;  // 65536 (the old layout writes only the part above the diagonal)
    std::vector<std::pair<uint8_t, Bytes>> extraBlends; // written after "MoreBlendTab" when not empty
    int logAlphaTables = -1;                            // written when 0 or more
};
Bytes paletteDatBytes(const PaletteDat &dat);

struct LookupDat
{
    std::vector<std::pair<uint8_t, Bytes>> lookups; // palette number, 256-byte remap
    std::vector<Bytes> palettes;                    // up to 5 x 768, components 0..63
};
Bytes lookupDatBytes(const LookupDat &dat);

// The sample colour model: a 256-colour palette (255 black), shades toward black and a half blend.
PaletteDat samplePaletteDat();
LookupDat sampleLookupDat();

bool writeSamplePalettes(const std::string &directory);
bool writeSampleTiles(const std::string &directory);

} // namespace datawriter
