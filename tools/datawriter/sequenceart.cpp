// The sample sets' full-screen pictures: the loading, title, publisher, bonus, ending and level-end screens with
// their animation pieces and the loading bar, in our own colour bands, numbered per kind.
#include "anmwriter.h"
#include "samplelabels.h"

#include <functional>
#include <map>
#include <set>

namespace datawriter
{

namespace
{
// A screen of diagonal bands of ramp r with a frame, different for each seed.
ArtTile screen(int r, int seed)
{
    return pictureTile(320, 200,
                       [=](int x, int y)
                       {
                           if (x < 4 || y < 4 || x >= 316 || y >= 196)
                               return (uint8_t)(r * 30 + 29);
                           return (uint8_t)(r * 30 + 4 + ((x + y + seed * 9) / 20) % 12);
                       });
}

// A small piece: a filled disc of ramp r on a see-through ground.
ArtTile piece(int w, int h, int r)
{
    return pictureTile(w, h,
                       [=](int x, int y)
                       {
                           const int dx = 2 * x - w, dy = 2 * y - h;
                           return dx * dx * h * h + dy * dy * w * w <= w * w * h * h ? (uint8_t)(r * 30 + 10 + y % 16)
                                                                                     : (uint8_t)255;
                       });
}
} // namespace

std::vector<ArtFile> sampleSequenceArt(GameKind kind, const std::vector<ArtFile> &taken)
{
    SampleTiles set(kind, taken);
    auto put = [&](int32_t tile, ArtTile t) { set.put(tile, std::move(t)); };
    auto at = [&](const char *label, int32_t offset = 0) { return set.at(label, offset); };

    put(at("LOADSCREEN"), screen(3, 0));
    put(929, pictureTile(130, 10, [](int x, int y) { return (uint8_t)(y == 0 || y == 9 ? 29 : 60 + x % 20); }));
    put(at("DBASTION"), screen(2, 1));
    put(at("BETASCREEN"), screen(5, 2));
    put(at("BRAXFERRO"), piece(200, 60, 1));
    put(at("THREEDEE"), piece(120, 40, 4));
    put(at("INGAMEBRAXTHREEDEE"), piece(200, 60, 6));
    put(at("TENSCREEN"), screen(7, 3));
    put(at("BONUSSCREEN"), screen(4, 4));
    for (int i = 1; i <= 4; i++)
        put(at("BONUSSCREEN", i), piece(80, 60, i));
    put(at("BONUSSCREEN", 5), screen(6, 5));
    put(at("VICTORY1"), screen(1, 6));
    for (int i = 1; i <= 8; i++)
        put(at("VICTORY1", i), piece(60, 60, i % 8));
    put(3292, screen(0, 7));
    put(3293, screen(2, 8));
    for (int i = 0; i < 6; i++)
        put(at("GTTILE403", i), screen(i % 8, 10 + i));
    for (int i = 0; i < 8; i++)
        put(at("GTTILE409", i), screen((i + 3) % 8, 20 + i));
    for (int i = 0; i < 13; i++)
        put(at("GTTILE8624", i), screen((i + 5) % 8, 30 + i));
    put(at("GTTILE8677"), screen(4, 50));
    put(at("GTTILE8677", 1), screen(5, 51));

    return set.files();
}

} // namespace datawriter
