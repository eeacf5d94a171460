// The sample sets' pictures of the frame overlays: help and story screens, camera static, the players' top views
// on the map, the laser line and the cloudy sky, numbered per kind.
#include "samplelabels.h"

#include <functional>
#include <map>
#include <set>

extern const uint8_t fontTable8x8[2048];

namespace datawriter
{

namespace
{

// Sample palette index of a ramp's shade: ramps of 30 (grey, red, green, blue, yellow, cyan, magenta, orange).
uint8_t ramp(int r, int s)
{
    return (uint8_t)(r * 30 + (s < 0 ? 0 : s > 29 ? 29 : s));
}

// A full-screen page: a framed face in the ramp with a title in the 8 x 8 font, three times its size.
ArtTile page(int hue, const char *title)
{
    const int n = (int)std::char_traits<char>::length(title);
    const int left = (320 - n * 24) / 2, top = 40;
    return pictureTile(320, 200,
                       [=](int x, int y)
                       {
                           if (x < 4 || y < 4 || x >= 316 || y >= 196)
                               return ramp(hue, 26);
                           const int gx = (x - left) / 3, gy = (y - top) / 3;
                           if (x >= left && gx < n * 8 && y >= top && gy < 8)
                           {
                               const unsigned char c = (unsigned char)title[gx / 8];
                               if (fontTable8x8[c * 8 + gy] & (0x80 >> (gx % 8)))
                                   return ramp(0, 29);
                           }
                           // Ruled lines below the title, as a page of text would have.
                           if (y > 80 && y < 180 && x > 24 && x < 296 && y % 12 == 0)
                               return ramp(hue, 18);
                           return ramp(hue, 6 + y / 40);
                       });
}

// Camera static: grey noise from a fixed sequence.
ArtTile noise(void)
{
    uint32_t seed = 12345;
    std::vector<uint8_t> values(64 * 64);
    for (uint8_t &v : values)
    {
        seed = seed * 1103515245u + 12345u;
        v = ramp(0, (int)((seed >> 16) % 30));
    }
    return pictureTile(64, 64, [&](int x, int y) { return values[(size_t)y * 64 + x]; });
}

// A player seen from above, facing up: a body, a head and the feet of walking frame f (0 to 3).
ArtTile topView(int f)
{
    const int stride = (f == 1) ? 3 : (f == 3) ? -3 : 0;
    return pictureTile(32, 32,
                       [=](int x, int y)
                       {
                           const int dx = x - 16, dy = y - 16;
                           if (dx * dx + (dy - 2) * (dy - 2) <= 36)
                               return ramp(4, 24); // head
                           if (dx * dx / 4 + dy * dy / 1 <= 100 && dy > -4 && dy < 6)
                               return ramp(2, 18); // shoulders
                           if (y < 9 && x >= 14 && x <= 17)
                               return ramp(1, 26); // the way it faces
                           if ((x >= 9 && x <= 12 && y >= 22 + stride && y <= 27 + stride) ||
                               (x >= 19 && x <= 22 && y >= 22 - stride && y <= 27 - stride))
                               return ramp(7, 20); // feet
                           return (uint8_t)255;
                       });
}

} // namespace

std::vector<ArtFile> sampleOverlayArt(GameKind kind, const std::vector<ArtFile> &taken)
{
    SampleTiles set(kind, taken);
    auto put = [&](int32_t tile, ArtTile t) { set.put(tile, std::move(t)); };
    auto at = [&](const char *label, int32_t offset = 0) { return set.at(label, offset); };

    put(at("TEXTSTORY"), page(3, "STORY"));
    put(at("F1HELP"), page(2, "HELP"));
    if (kind == GameKind::Ht)
        put(at("GTTILE1636"), page(7, "HELP 3"));
    put(at("STATIC"), noise());
    for (int f = 0; f < 4; f++)
        put(at("APLAYERTOP", f), topView(f));
    put(at("LASERLINE"), pictureTile(32, 4, [](int, int y) { return ramp(1, y == 1 || y == 2 ? 29 : 20); }));
    put(at("CLOUDYSKIES"), pictureTile(64, 64, [](int x, int y) { return ramp(3, 10 + ((x * 3 + y * 5) / 7) % 12); }));

    return set.files();
}

} // namespace datawriter
