// The tiles a part of a sample set adds, gathered by number and written as ART files of adjacent tiles.
#include "samplelabels.h"

namespace datawriter
{

ArtTile pictureTile(int w, int h, const std::function<uint8_t(int x, int y)> &texel)
{
    ArtTile t;
    t.width = (int16_t)w;
    t.height = (int16_t)h;
    // With x outermost, texel (x, y) lands at index x * h + y: in a tile 10 high, (2, 3) is 23.
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            t.pixels.push_back(texel(x, y));
    return t;
}

SampleTiles::SampleTiles(GameKind k, const std::vector<ArtFile> &taken) : kind(k)
{
    for (const ArtFile &a : taken)
        for (size_t t = 0; t < a.tiles.size(); t++)
            used.insert(a.first + (int32_t)t);
}

int32_t SampleTiles::at(const char *label, int32_t offset) const
{
    const int32_t base = labelTile(kind, label);
    // Both 0 (no tile in this kind) and -1 (unknown label) become -1, which put() drops; adding
    // the offset first could yield a valid but wrong number.
    return base > 0 ? base + offset : -1;
}

void SampleTiles::put(int32_t tile, ArtTile t)
{
    if (tile > 0 && tile < 30720 && !used.count(tile))
        tiles.emplace(tile, std::move(t));
}

std::vector<ArtFile> SampleTiles::files()
{
    std::vector<ArtFile> out;
    for (auto &[tile, t] : tiles)
    {
        // The map iterates in ascending order, so 10, 11, 13 gives one file at 10 with two tiles
        // and another at 13.
        if (out.empty() || out.back().first + (int32_t)out.back().tiles.size() != tile)
        {
            out.emplace_back();
            out.back().first = tile;
        }
        out.back().tiles.push_back(std::move(t));
    }
    // The pictures have been moved out, so a second call returns nothing.
    tiles.clear();
    return out;
}

} // namespace datawriter
