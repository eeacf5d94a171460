// The menus' own pictures in the sample sets: the frame of the savegame preview, the first game's colour
// reference, the standing player's remaining views for the player set-up, GT's 8-track player; and a folder
// tree of user maps for the map browser.
#include "samplelabels.h"

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

namespace datawriter
{

namespace
{
// A border strip of ramp r along the left edge of a 12-pixel-wide tile, lighter along its middle: drawn centred
// beside the preview picture, only the strip shows, the rest of the tile lies over the picture's edge.
ArtTile border(int length, int r)
{
    return pictureTile(12, length,
                       [=](int x, int y)
                       {
                           if (x > 3)
                               return (uint8_t)255;
                           const int edge = x == 0 || x == 3 ? 0 : 10;
                           return (uint8_t)(r * 30 + 6 + edge + (y / 8) % 2 * 3);
                       });
}

// A figure of ramp r seen from one of `views` directions: the head's stripe shows where it looks.
ArtTile standing(int view, int views, int r)
{
    return pictureTile(40, 64,
                       [=](int x, int y)
                       {
                           const int cx = x - 20;
                           const bool head = y < 16 && cx * cx + (y - 8) * (y - 8) < 49;
                           const bool body = y >= 16 && y < 44 && cx > -11 && cx < 11;
                           const bool legs = y >= 44 && (cx > -9 && cx < -2 ? true : cx > 2 && cx < 9);
                           if (!head && !body && !legs)
                               return (uint8_t)255;
                           // The stripe moves across the head and body as the figure turns.
                           const int stripe = -9 + (18 * view) / (views > 1 ? views - 1 : 1);
                           if ((head || body) && cx >= stripe - 1 && cx <= stripe + 1)
                               return (uint8_t)(r * 30 + 26);
                           return (uint8_t)(r * 30 + 8 + y / 8);
                       });
}

// A screen of rings of ramp r around its centre.
ArtTile rings(int r)
{
    return pictureTile(320, 200,
                       [=](int x, int y)
                       {
                           const int dx = x - 160, dy = y - 100;
                           const int d = (dx * dx + dy * dy) / 400;
                           return (uint8_t)(r * 30 + 4 + d % 20);
                       });
}

// A device front of ramp r with a window and two knobs.
ArtTile device(int w, int h, int r)
{
    return pictureTile(w, h,
                       [=](int x, int y)
                       {
                           if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)
                               return (uint8_t)(r * 30 + 2);
                           if (y > h / 4 && y < h / 2 && x > w / 6 && x < w - w / 6)
                               return (uint8_t)(r * 30 + 24);
                           const int k1 = (x - w / 4) * (x - w / 4) + (y - 3 * h / 4) * (y - 3 * h / 4);
                           const int k2 = (x - 3 * w / 4) * (x - 3 * w / 4) + (y - 3 * h / 4) * (y - 3 * h / 4);
                           if (k1 < 100 || k2 < 100)
                               return (uint8_t)(r * 30 + 28);
                           return (uint8_t)(r * 30 + 10 + (y / 6) % 3);
                       });
}

// A small mark of ramp r: a disc on a see-through ground.
ArtTile mark(int size, int r)
{
    return pictureTile(size, size,
                       [=](int x, int y)
                       {
                           const int d = 2 * x - size + 1, e = 2 * y - size + 1;
                           return d * d + e * e <= size * size ? (uint8_t)(r * 30 + 20) : (uint8_t)255;
                       });
}

bool folder(const std::string &path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}
} // namespace

std::vector<ArtFile> sampleMenuArt(GameKind kind, const std::vector<ArtFile> &taken)
{
    SampleTiles set(kind, taken);
    auto put = [&](int32_t tile, ArtTile t) { set.put(tile, std::move(t)); };
    auto at = [&](const char *label, int32_t offset = 0) { return set.at(label, offset); };
    const bool gt = isGtKind(kind);

    // The preview's frame: the long strips above and below, the short ones beside it.
    put(at("WINDOWBORDER1"), border(170, 5));
    put(at("WINDOWBORDER2"), border(108, 5));
    // The colour references of the first game's screens 231 and 232.
    if (!gt)
        put(3290, rings(2));
    // The player set-up's standing player: the views the actor frames leave free.
    const int32_t views = gt ? 8 : 4;
    const int32_t last = gt ? 3881 : 1441;
    for (int32_t v = 0; v < views; v++)
        put(last - 5 * v, standing(v, views, 3));
    // GT's 8-track player: its picture, a track mark and the front with the music off and on.
    if (gt)
    {
        put(at("CDPLAYER"), device(240, 160, 1));
        put(at("CDPLAYER", 1), mark(8, 6));
        put(at("CDPLAYER", 2), device(80, 30, 7));
        put(at("CDPLAYER", 3), device(80, 30, 4));
    }

    return set.files();
}

bool writeSampleUserMaps(const std::string &setDirectory, GameKind kind)
{
    const std::string d = setDirectory + "/usermaps/";
    const Bytes level = mapFileBytes(sampleLevelMap(kind));
    const Bytes actors = mapFileBytes(sampleActorMap(kind));
    return folder(d) && writeFile(d + "courtyard.map", level) && folder(d + "training") &&
           writeFile(d + "training/hall.map", actors) && writeFile(d + "training/yard.map", level) &&
           folder(d + "training/empty") && writeFile(d + "readme.txt", bytesOf("User maps for the map browser.\n"));
}

} // namespace datawriter
