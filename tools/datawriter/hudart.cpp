// The sample sets' HUD: the glyphs of the text styles and digit sets, drawn from the engine's built-in font
// tables (made from DejaVu Sans Mono by tools/fontgen.py), and our own status-bar pictures, numbered per kind.
#include "samplelabels.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

// The engine's built-in fonts: rows of 8 bits per character; the 4 x 6 font's 3 x 5 glyphs in bits 5 to 3.
extern const uint8_t fontTable8x8[2048];
extern const uint8_t fontTable4x6[2048];

namespace datawriter
{

namespace
{

// Sample palette index of a ramp's shade: ramps of 30 (grey, red, green, blue, yellow, cyan, magenta, orange).
uint8_t ramp(int r, int s)
{
    return (uint8_t)(r * 30 + (s < 0 ? 0 : s > 29 ? 29 : s));
}

// A glyph of the 8 x 8 font, scaled by s, cut to its first cols columns and rows rows.
ArtTile bigGlyph(int c, int s, int cols, int rows, uint8_t colour)
{
    return pictureTile(cols * s, rows * s,
                       [=](int x, int y)
                       {
                           const int gx = x / s, gy = y / s;
                           if (!(fontTable8x8[c * 8 + gy] & (0x80 >> gx)))
                               return (uint8_t)255;
                           // The lower half of each glyph a shade darker.
                           return y >= rows * s / 2 ? (uint8_t)(colour - 4) : colour;
                       });
}

// A 3 x 5 glyph of the small font, scaled by s.
ArtTile smallGlyph(int c, int s, uint8_t colour)
{
    return pictureTile(3 * s, 5 * s,
                       [=](int x, int y)
                       { return (fontTable4x6[c * 8 + y / s] & (0x20 >> (x / s))) ? colour : (uint8_t)255; });
}

// A framed panel: border of one shade, face of another, optional rounded (cut) corners.
ArtTile panel(int w, int h, int r, int face, int border, bool cutCorners)
{
    return pictureTile(w, h,
                       [=](int x, int y)
                       {
                           const bool edgeX = x == 0 || x == w - 1, edgeY = y == 0 || y == h - 1;
                           if (cutCorners && edgeX && edgeY)
                               return (uint8_t)255;
                           if (edgeX || edgeY)
                               return ramp(r, border);
                           return ramp(r, face - ((x + y) % 7 == 0 ? 2 : 0));
                       });
}

// A round badge with a bar across it: the icons and pickups.
ArtTile badge(int w, int h, int r)
{
    return pictureTile(w, h,
                       [=](int x, int y)
                       {
                           const int dx = 2 * x - (w - 1), dy = 2 * y - (h - 1);
                           const int rx = w, ry = h;
                           const int64_t d = (int64_t)dx * dx * ry * ry + (int64_t)dy * dy * rx * rx;
                           const int64_t limit = (int64_t)rx * rx * ry * ry;
                           if (d > limit)
                               return (uint8_t)255;
                           if (d > limit * 3 / 4)
                               return ramp(r, 28);
                           return std::abs(dy) < h / 4 ? ramp(0, 29) : ramp(r, 16 + (x + y) % 4);
                       });
}

// The status bar: a grey face with boxes where the figures go.
ArtTile statusBar(int s)
{
    const int w = 320 * s, h = 34 * s;
    return pictureTile(w, h,
                       [=](int x, int y)
                       {
                           const int lx = x / s, ly = y / s;
                           if (ly == 0 || ly == 33)
                               return ramp(0, 22);
                           const int boxes[5][2] = {{8, 56}, {58, 86}, {92, 124}, {130, 182}, {200, 240}};
                           for (const auto &b : boxes)
                               if (lx >= b[0] && lx < b[1] && ly >= 5 && ly < 29)
                                   return (lx == b[0] || lx == b[1] - 1 || ly == 5 || ly == 28) ? ramp(0, 18)
                                                                                                : ramp(3, 3);
                           return ramp(0, 8 + ((lx / 4 + ly / 4) & 1));
                       });
}

ArtTile weaponBar(void)
{
    return pictureTile(640, 40,
                       [](int x, int y)
                       {
                           const int lx = x / 2;
                           if (y == 0 || y == 39)
                               return ramp(7, 20);
                           if (lx % 32 == 18)
                               return ramp(7, 14);
                           return ramp(7, 4 + (y / 8) % 2);
                       });
}

ArtTile crosshair(void)
{
    return pictureTile(
        15, 15, [](int x, int y) { return (x == 7 || y == 7) && !(x == 7 && y == 7) ? ramp(0, 29) : (uint8_t)255; });
}

ArtTile arrow(int s)
{
    return pictureTile(8 * s, 8 * s,
                       [=](int x, int y)
                       {
                           const int lx = x / s, ly = y / s;
                           return std::abs(lx - 4) <= (7 - ly) / 2 ? ramp(4, 29) : (uint8_t)255;
                       });
}

// The gauge needle points up from the tile's centre.
ArtTile needle(void)
{
    return pictureTile(32, 32,
                       [](int x, int y)
                       {
                           if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 5)
                               return ramp(0, 29);
                           return (x == 15 || x == 16) && y >= 3 && y < 16 ? ramp(1, 28) : (uint8_t)255;
                       });
}

} // namespace

std::vector<ArtFile> sampleHudArt(GameKind kind, const std::vector<ArtFile> &taken)
{
    const bool gt = isGtKind(kind);
    const int s = gt ? 2 : 1;
    // The first picture of a number wins: where two labels share a tile, the earlier one is drawn.
    SampleTiles set(kind, taken);
    auto put = [&](int32_t tile, ArtTile t) { set.put(tile, std::move(t)); };
    // A label's tile (plus an offset); -1 when the kind has no such tile, so that nothing is drawn for it.
    auto at = [&](const char *label, int32_t offset = 0) { return set.at(label, offset); };

    // The big font: capitals, lower case, digits and the signs of its mapping.
    const int32_t big = at("BIGALPHANUM");
    const uint8_t bigColour = ramp(4, 28);
    for (int c = 'A'; c <= 'Z'; c++)
        put(big + c - 'A', bigGlyph(c, 2 * s, 7, 8, bigColour));
    for (int c = 'a'; c <= 'z'; c++)
        put(big + 26 + c - 'a', bigGlyph(c, 2 * s, 7, 8, bigColour));
    for (int d = 0; d < 10; d++)
        put(big - 10 + d, bigGlyph('0' + d, 2 * s, 7, 8, bigColour));
    put(big - 11, bigGlyph('-', 2 * s, 7, 8, bigColour));
    put(big + 68, bigGlyph('/', 2 * s, 7, 8, bigColour));
    put(big + 69, bigGlyph('%', 2 * s, 7, 8, bigColour));
    const struct
    {
        const char *label;
        char c;
    } signs[] = {{"BIGPERIOD", '.'}, {"BIGCOMMA", ','}, {"BIGX", '!'},     {"BIGQ", '?'},
                 {"BIGSEMI", ';'},   {"BIGCOLIN", ':'}, {"BIGAPPOS", '\''}};
    for (const auto &sign : signs)
        put(at(sign.label), bigGlyph(sign.c, 2 * s, 7, 8, bigColour));

    // The digital numbers and the small digits with their two separators.
    const int32_t digital = at("DIGITALNUM");
    for (int d = 0; d < 10; d++)
        put(digital + d, bigGlyph('0' + d, 2 * s, 7, 8, ramp(1, 29)));
    const int32_t small = at("THREEBYFIVE");
    for (int d = 0; d < 10; d++)
        put(small + d, smallGlyph('0' + d, s, ramp(2, 29)));
    put(small + 10, smallGlyph(':', s, ramp(2, 29)));
    put(small + 11, smallGlyph('/', s, ramp(2, 29)));

    // The mini font from '!' to 'z' (lower case at +64 to +89) and the game font's character 127.
    const int32_t mini = at("MINIFONT");
    for (int c = '!'; c <= 'z'; c++)
        put(mini + c - '!', smallGlyph(c, s, ramp(0, 29)));
    put(at("STARTALPHANUM", 127 - '!'), pictureTile(8, 7, [](int, int) { return ramp(0, 20); }));

    // The status bar, its weapon bar and icons, the frag bar and the boxes of the reduced HUDs.
    put(at("BOTTOMSTATUSBAR"), statusBar(s));
    put(at("FRAGBAR"),
        pictureTile(320 * s, 8 * s, [](int x, int y) { return ramp(6, y == 0 ? 20 : 6 + (x / 16) % 2); }));
    if (gt)
    {
        put(at("WEAPONBAR"), weaponBar());
        for (int i = 0; i <= 10; i++)
            put(at("AMMO_ICON", i), badge(24, 16, 1 + i % 7));
        put(at("GUTMETER"), needle());
        const char *lights[4] = {"GUTMETER_LIGHT1", "GUTMETER_LIGHT2", "GUTMETER_LIGHT3", "GUTMETER_LIGHT4"};
        const int hues[4] = {2, 4, 7, 1};
        for (int i = 0; i < 4; i++)
            put(at(lights[i]), badge(10, 10, hues[i]));
    }
    put(at("CROSSHAIR"), crosshair());
    put(at("ARROW"), arrow(s));
    for (const char *box : {"HEALTHBOX", "AMMOBOX", "INVENTORYBOX"})
        put(at(box), panel(30 * s, 24 * s, 0, 10, 26, true));
    put(at("KILLSICON"), badge(8 * s, 8 * s, 1));
    put(at("ACCESS_ICON"), panel(6 * s, 6 * s, 0, 26, 29, false));
    put(at("ACCESSCARD"), panel(16, 12, 0, 24, 29, true));
    const char *icons[7] = {"FIRSTAID_ICON", "STEROIDS_ICON", "HOLOBRAX_ICON", "JETPACK_ICON",
                            "HEAT_ICON",     "AIRTANK_ICON",  "BOOT_ICON"};
    for (int i = 0; i < 7; i++)
        put(at(icons[i]), badge(22 * s, 20 * s, 1 + i));
    // The alternate HUD's pictures: item and ammunition sprites where the actors have none.
    const char *sprites[] = {
        "COLA",     "SHIELD",    "JETPACK",     "AMMO",           "SHOTGUNAMMO",       "BATTERYAMMO",
        "RPGAMMO",  "HBOMBAMMO", "CRYSTALAMMO", "DEVISTATORAMMO", "TRIPBOMBSPRITE",    "GROWAMMO",
        "GTTILE43", "MOTOAMMO",  "BOATAMMO",    "GROWSPRITEICON", "BOWLINGBALLSPRITE", "RPG2SPRITE"};
    int hue = 1;
    for (const char *label : sprites)
        put(at(label), badge(24, 24, hue++ % 8));
    put(at("FREEZEAMMO", 1), badge(24, 24, 5));
    put(at("SPINNINGNUKEICON", 1), badge(48, 48, 4));

    return set.files();
}

} // namespace datawriter
