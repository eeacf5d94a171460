// The sample sets' held-weapon pictures: every piece the weapon display draws, each tile a size of its own so
// that a drawn frame shows which piece went where, numbered per kind.
#include "samplelabels.h"

#include <cstdlib>
#include <map>
#include <set>

namespace datawriter
{

namespace
{

// A label's run of pieces: the offsets from the label's tile, and the ramp of its colour.
struct WeaponPieces
{
    const char *label;
    int first, last;
    int ramp;
};

const WeaponPieces weaponPieces[] = {
    {"FIRSTGUN", 0, 8, 0},
    {"FIRSTGUNRELOAD", 0, 2, 0},
    {"SHOTGUN", 0, 8, 7},
    {"SHOTGUN", 20, 21, 7},
    {"SHOTGUNSHELLS", 0, 0, 1},
    {"CHAINGUN", 0, 6, 0},
    {"RPGGUN", 0, 7, 2},
    {"RPGGUN2", 0, 7, 4},
    {"HANDTHROW", 0, 5, 7},
    {"SHRINKER", -2, 6, 3},
    {"DEVISTATOR", 0, 1, 1},
    {"HANDHOLDINGLASER", 0, 4, 7},
    {"HANDHOLDINGACCESS", 0, 0, 7},
    {"FREEZE", 0, 5, 5},
    {"HANDREMOTE", 0, 2, 7},
    {"KNEE", 0, 7, 7},
    {"SLINGBLADE", 0, 7, 0},
    {"FIST", 0, 0, 7},
    {"CRACKKNUCKLES", 0, 3, 7},
    {"TIP", 0, 1, 7},
    {"LOOGIE", 0, 0, 2},
    {"SCUBAMASK", 0, 4, 5},
    {"MOTOHIT", 0, 4, 0},
    {"BOATHIT", 0, 8, 4},
    {"POWDERH", 0, 0, 1},
    {"BOWLINGBALLH", 0, 0, 6},
    {"GTTILE1752", 0, 0, 4},
    {"GROWSPRITEICON", 0, 0, 3},
};

uint8_t shadeOf(int r, int s)
{
    return (uint8_t)(r * 30 + (s < 0 ? 0 : s > 29 ? 29 : s));
}

// A framed block, lighter at the top, with a dark band across and its top-left corner cut away, so that a
// flipped or mirrored piece shows which way it was drawn.
ArtTile weaponPicture(int w, int h, int r)
{
    ArtTile t;
    t.width = (int16_t)w;
    t.height = (int16_t)h;
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
        {
            uint8_t c;
            if (x + y < h / 3)
                c = 255;
            else if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                c = shadeOf(r, 27);
            else if (std::abs(2 * y - h) < h / 6)
                c = shadeOf(r, 6);
            else
                c = shadeOf(r, 24 - 14 * y / h);
            t.pixels.push_back(c);
        }
    return t;
}

} // namespace

std::vector<ArtFile> sampleWeaponArt(GameKind kind, const std::vector<ArtFile> &taken)
{
    SampleTiles set(kind, taken);
    // Each piece in the table's order gets the next size: widths step by 5, every twentieth piece a row taller.
    int n = 0;
    for (const WeaponPieces &p : weaponPieces)
    {
        const int32_t base = labelTile(kind, p.label);
        for (int k = p.first; k <= p.last; k++, n++)
        {
            set.put(base > 0 ? base + k : -1, weaponPicture(24 + 5 * (n % 20), 18 + 7 * (n / 20), p.ramp));
        }
    }
    return set.files();
}

} // namespace datawriter
