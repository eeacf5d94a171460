// ART tile files from their layout, and the sample tile set.
#include "imagedata.h"

namespace datawriter
{

// Lays out tile sets as ART bytes and writes two sample files. Widths, heights, animation words
// and pixels each form a separate block, so the four loops must walk the tiles in the same order.
Bytes artFileBytes(const ArtFile &art)
{
    Bytes out;
    if (art.signature)
    {
        Bytes sig = bytesOf("STRUXART");
        out.insert(out.end(), sig.begin(), sig.end());
    }
    // A negative last means derive it: first 6 with two tiles gives 7.
    int32_t last = art.last >= 0 ? art.last : art.first + (int32_t)art.tiles.size() - 1;
    putLE32(out, (uint32_t)art.version);
    putLE32(out, (uint32_t)art.tiles.size());
    putLE32(out, (uint32_t)art.first);
    putLE32(out, (uint32_t)last);
    for (const ArtTile &t : art.tiles)
        putLE16(out, (uint16_t)t.width);
    for (const ArtTile &t : art.tiles)
        putLE16(out, (uint16_t)t.height);
    for (const ArtTile &t : art.tiles)
        putLE32(out, t.anim);
    for (const ArtTile &t : art.tiles)
        out.insert(out.end(), t.pixels.begin(), t.pixels.end());
    return out;
}

ArtTile patternTile(int16_t width, int16_t height, int seed)
{
    ArtTile t;
    t.width = width;
    t.height = height;
    // Pixels are stored column by column, so x is the outer loop.
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
        {
            uint8_t v = (uint8_t)(seed + x * 7 + y * 3);
            // 255 marks a transparent texel, so the pattern uses 254 instead and stays solid.
            t.pixels.push_back(v == 255 ? 254 : v);
        }
    return t;
}

bool writeSampleTiles(const std::string &directory)
{
    // tiles000.art: tiles 0..5 (a wall, a floor, an animated sprite of 4 frames, a thin strip, an empty tile);
    // tiles001.art: tiles 6..7. No signature: thornvel-gl refuses it.
    ArtFile first;
    first.tiles.push_back(patternTile(64, 64, 16));
    first.tiles.push_back(patternTile(32, 32, 40));
    ArtTile sprite = patternTile(16, 24, 80);
    for (size_t i = 0; i < sprite.pixels.size(); i += 5)
        sprite.pixels[i] = 255; // transparent texels
    // The parts combine to 0x0200FC43; the cast to uint8_t keeps the sign bits of -4 out of the
    // higher fields.
    sprite.anim = 3 | 0x40 | (uint32_t)(uint8_t)-4 << 8 | 2u << 24;
    first.tiles.push_back(sprite);
    first.tiles.push_back(patternTile(100, 3, 120));
    first.tiles.push_back(ArtTile());
    first.tiles.push_back(patternTile(8, 8, 200));
    ArtFile second;
    // Continues the numbering after tiles 0 to 5 of the first file.
    second.first = 6;
    second.tiles.push_back(patternTile(128, 64, 7));
    second.tiles.push_back(patternTile(4, 4, 9));
    return writeFile(directory + "/tiles000.art", artFileBytes(first)) &&
           writeFile(directory + "/tiles001.art", artFileBytes(second));
}

} // namespace datawriter
