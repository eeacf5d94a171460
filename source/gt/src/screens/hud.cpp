// HUD primitives, the status-bar digits and the small element drawers of the status bar and reduced HUDs.
#include "hud.h"

#include "divide.h"
#include "frame.h"
#include "glrenderer.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "network.h"
#include "osd.h"
#include "palette.h"
#include "rotatesprite.h"
#include "screentext.h"
#include "tilelabels.h"
#include "tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Places HUD parts on a 320x200 layout in 16.16 fixed point, shrinks them by the hud_scale
// percentage and draws them. The placement functions turn layout units into positions, which the
// drawers hand to Screen_DrawTile, mostly through drawFull; the frag bar's text and the digital
// numbers go through the text functions instead. The crosshair functions overwrite the tile's
// pixels in place, so the tile's own colour has to be read before the first recolouring. They
// share the two colour globals and the key of the colour applied last.
ScreenTileDrawer Screen_DrawTile = rotatesprite;

CrosshairColor g_crosshairColor = {-1, -1, -1};
CrosshairColor g_crosshairDefaultColor = {-1, -1, -1};
int32_t g_crosshairLastKey = -1;

namespace
{

constexpr int32_t W = 320 << 16;
constexpr int32_t H = 200 << 16;

bool isGt(void)
{
    return (GameFlags & GAMEBIT_GT) != 0;
}

// Takes hud_scale percent of a 16.16 value: at 50, 320 units become 160. The product is 64-bit
// because at 100 a value just above 327 units would already overflow 32 bits.
int32_t scaled(int32_t v)
{
    return (int32_t)divideCached64Hud((int64_t)v * g_settings.hud_scale, 100);
}

int32_t tileW(int32_t tile)
{
    // Tile numbers outside the table measure 0 instead of reading past tileSizes.
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].x : 0;
}

int32_t tileH(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}

void drawFull(int32_t x, int32_t y, int32_t zoom, int32_t tile, int32_t shade, int32_t pal, int32_t orientation)
{
    Screen_DrawTile(x, y, zoom, 0, (int16_t)tile, (int8_t)shade, (uint8_t)pal, orientation, 0, 0, 0, 0, xdim - 1,
                    ydim - 1);
}

// The HUD zoom of the digit drawers: hud_scale percent of base.
int32_t hudZoom(int32_t base)
{
    return (int32_t)divideCached64Hud((int64_t)g_settings.hud_scale * base, 100);
}

// A layout rectangle as screen clip edges, as the status-bar repair converts it.
void layoutClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t aspect, int32_t clip[4])
{
    const int32_t scale = g_settings.hud_scale;
    // Worked example for 1920x1080 with aspect set and hud_scale 100: wr is 1440 and ox 240, so
    // layout x 0 to 320 gives columns 240 to 1679. At hud_scale 50, ox becomes 600 and oy 540,
    // which keeps the area centred and on the bottom edge. The right and bottom clip edges are
    // inclusive, hence the - 1.
    const int32_t wr = aspect ? (int32_t)(4 * (int64_t)ydim / 3) : xdim;
    const int32_t ox = (xdim - (int32_t)((int64_t)wr * scale / 100)) >> 1;
    const int32_t oy = ydim - (int32_t)((int64_t)ydim * scale / 100);
    auto edge = [scale](int32_t v, int32_t reference, int32_t layout)
    { return (int32_t)(((int64_t)v * reference / layout) * scale / 100); };
    clip[0] = ox + edge(x1, wr, 320);
    clip[1] = oy + edge(y1, ydim, 200);
    clip[2] = ox + edge(x2, wr, 320) - 1;
    clip[3] = oy + edge(y2, ydim, 200) - 1;
}

// The connected players from player 0, in list order.
int32_t connectedPlayers(int32_t out[MAX_PLAYERS])
{
    // Player 0 is listed unconditionally, so n is at least 1. A link outside the player range ends
    // the walk, and the bound on n keeps a circular list from writing past out.
    int32_t n = 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS && n < MAX_PLAYERS; p = g_playerListNext[p])
        out[n++] = p;
    return n;
}

int32_t largestConnected(void)
{
    // Scans the whole list, so the result does not depend on the order in which players are
    // linked.
    int32_t list[MAX_PLAYERS];
    const int32_t n = connectedPlayers(list);
    int32_t m = 0;
    for (int32_t i = 0; i < n; i++)
        if (list[i] > m)
            m = list[i];
    return m;
}

// Inventory item number -> the inventoryAmount entry it shows.
const int32_t itemEntry[8] = {-1, 9, 0, 3, 4, 7, 2, 10};

} // namespace

// ---- placement ----

int32_t Hud_ScaleX16(int32_t x)
{
    // With r_size 4 the layout hangs on the left edge; otherwise the shrunk layout is centred. At
    // hud_scale 50, x 0 gives 0 in the first case and 80 in the second.
    if (g_settings.r_size == 4)
        return scaled(x);
    return ((W - scaled(W)) >> 1) + scaled(x);
}

int32_t Hud_ScaleXRight16(int32_t x)
{
    // With r_size 4, x is the distance from the right edge: 20 at hud_scale 50 gives 310. In other
    // sizes it counts from the left as in Hud_ScaleX16.
    if (g_settings.r_size == 4)
        return W - scaled(x);
    return ((W - scaled(W)) >> 1) + scaled(x);
}

int32_t Hud_ScaleY16(int32_t y)
{
    // Anchored at the bottom: y 200 stays at 200 for any scale, while y 0 moves to 100 at
    // hud_scale 50.
    return H - scaled(H) + scaled(y);
}

int32_t Hud_ScaleX(int32_t x)
{
    return Hud_ScaleX16(x << 16);
}

int32_t Hud_ScaleXRight(int32_t x)
{
    return Hud_ScaleXRight16(x << 16);
}

int32_t Hud_ScaleY(int32_t y)
{
    // Unlike Hud_ScaleY16, r_size 4 drops the bottom anchor here: y 200 at hud_scale 50 gives 100,
    // not 200.
    if (g_settings.r_size == 4)
        return scaled(y << 16);
    return H - scaled(H) + scaled(y << 16);
}

int64_t Hud_Divide64(int64_t numerator, int64_t divisor)
{
    // The cached division takes a 32-bit divisor, so a wider one must use the plain division or
    // the cast would cut it.
    if (divisor >= INT32_MIN && divisor <= INT32_MAX)
        return divideCached64Hud(numerator, (int32_t)divisor);
    return numerator / divisor;
}

void Hud_RedrawStatusBarArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t aspect)
{
    const int32_t tile = BOTTOMSTATUSBAR;
    const bool gt = isGt();
    const int32_t zoom = scaled(gt ? 32768 : 65536);
    // Centres the bar on 160 by stepping back half its drawn width. GT draws the tile at half
    // size, so its half width is a quarter of the tile: 640 pixels there and 320 in the other game
    // both start at 0.
    const int32_t x = Hud_ScaleX16((160 << 16) - (tileW(tile) << (gt ? 14 : 15)));
    const int32_t y = Hud_ScaleY(200 - (gt ? tileH(tile) >> 1 : tileH(tile)));
    int32_t clip[4];
    layoutClip(x1, y1, x2, y2, aspect, clip);
    // The whole tile is placed as usual and the clip edges limit the repaint to the requested
    // rectangle.
    Screen_DrawTile(x, y, zoom, 0, (int16_t)tile, 4, 0, 0x5a, 0, 0, clip[0], clip[1], clip[2], clip[3]);
}

int32_t Hud_GetFragBarHeight(void)
{
    // The bar takes no room at r_size 0 or below, with status-bar flag 0x10, with a single player
    // and no server host, or when the live game type lacks flag 0x4.
    if (g_settings.r_size <= 0 || (g_settings.statusBarFlags & 0x10))
        return 0;
    if (!g_netServerHost && g_numPlayers <= 1)
        return 0;
    if (!(Game_LiveTypeFlags() & 0x4))
        return 0;
    return 8 * ((largestConnected() + 3) >> 2);
}

void Hud_DrawFragBar(void)
{
    // Rows follow the highest player number, not the player count, because each player has a fixed
    // cell: player 5 alone beside player 0 still needs two rows.
    const int32_t rows = (largestConnected() >> 2) + 1;
    for (int32_t r = 0; r < rows; r++)
        drawFull(0, (8 * r) << 16, isGt() ? 32800 : 65600, FRAGBAR, 0, 0, 0x5a);
    int32_t list[MAX_PLAYERS];
    const int32_t n = connectedPlayers(list);
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t p = list[i];
        const PlayerState *ps = g_playerState[p];
        if (!ps)
            continue;
        // Four cells to a row, 73 units apart: player 5 is in column 1 of row 1, so the name
        // starts at x 94, y 10.
        const int32_t c = p & 3, y = 2 + 8 * (p >> 2);
        // The zeroed buffer is one byte longer than the stored name, so a name that fills its
        // field still ends in a terminator.
        char name[sizeof(g_player[p].name) + 1] = {};
        memcpy(name, g_player[p].name, sizeof(g_player[p].name));
        minitext(21 + 73 * c, y, name, 0, ps->colorPalette, 0x1a);
        char number[16];
        snprintf(number, sizeof(number), "%d", ps->frags - ps->selfFrags);
        minitext(67 + 73 * c, y, number, 0, ps->colorPalette, 0x1a);
    }
}

void Hud_DrawFragBarUnlessHidden(void)
{
    if (!(g_settings.statusBarFlags & 0x10))
        Hud_DrawFragBar();
}

// ---- crosshair colour ----

void Hud_FindCrosshairBaseColor(void)
{
    const int32_t tile = CROSSHAIR;
    // On failure both colours stay as they are, so a later Hud_InitCrosshairBaseColor tries again
    // while the default is still unset.
    if (tile < 0 || tile >= TILE_COUNT || !tileEnsureLoaded(tile) || !basePalettes[0])
        return;
    const uint8_t *pixels = tilePixels[tile];
    const int32_t count = tileSizes[tile].x * tileSizes[tile].y;
    int32_t best = 0, bestSum = -1;
    for (int32_t i = 0; i < count; i++)
    {
        const uint8_t c = pixels[i];
        // Index 255 is left out of the search, just as the recolouring leaves such pixels alone.
        if (c == 255)
            continue;
        const uint8_t *rgb = basePalettes[0] + c * 3;
        const int32_t sum = rgb[0] + rgb[1] + rgb[2];
        // Equal brightness goes to the lower palette index, so pixel order does not matter. If
        // each pixel is 255, best stays 0 and palette entry 0 becomes the base colour.
        if (sum > bestSum || (sum == bestSum && c < best))
        {
            bestSum = sum;
            best = c;
        }
    }
    const uint8_t *rgb = basePalettes[0] + best * 3;
    g_crosshairColor = g_crosshairDefaultColor = {rgb[0], rgb[1], rgb[2]};
}

void Hud_InitCrosshairBaseColor(void)
{
    if (g_crosshairDefaultColor.r < 0)
        Hud_FindCrosshairBaseColor();
}

void Hud_SetCrosshairColor(int32_t r, int32_t g, int32_t b)
{
    // Packs the colour into one number. Components from 0 to 255 give a key of 0 or more, so a
    // last key of -1 cannot match and forces the work.
    const int32_t key = r + (g << 8) + (b << 16);
    if (key == g_crosshairLastKey)
        return;
    const int32_t tile = CROSSHAIR;
    if (tile < 0 || tile >= TILE_COUNT || !tileEnsureLoaded(tile))
        return;
    // Must come before the pixel loop below, which would otherwise leave the new colour as the
    // brightest one to be found.
    Hud_InitCrosshairBaseColor();
    // Stored after the tile has loaded, so a failed load does not count as applied and the next
    // call tries again.
    g_crosshairLastKey = key;
    g_crosshairColor = {r & 255, g & 255, b & 255};
    const int32_t index = paletteFindNearest(r & 255, g & 255, b & 255, 255);
    uint8_t *pixels = tilePixels[tile];
    const int32_t count = tileSizes[tile].x * tileSizes[tile].y;
    // Opaque pixels all take the nearest palette entry, and 255 is kept so the crosshair retains
    // its shape.
    if (index >= 0)
        for (int32_t i = 0; i < count; i++)
            if (pixels[i] != 255)
                pixels[i] = (uint8_t)index;
    paletteCreateShadeTable(251, nullptr, g_crosshairColor.r, g_crosshairColor.g, g_crosshairColor.b, 1);
#if THORNVEL_GL
    // The GL renderer colours the crosshair's replacement and ART texture through palette 251's tint.
    if (glRenderer.hightile_setTint)
        glRenderer.hightile_setTint(251, g_crosshairColor.r, g_crosshairColor.g, g_crosshairColor.b, 0, 0, 0, 0x0009);
    if (glRenderer.tileInvalidateTextures)
        glRenderer.tileInvalidateTextures(tile, -1, 0x11);
#endif
}

// ---- status-bar digits ----

bool Hud_AltHudShadows(void)
{
#if THORNVEL_GL
    return renderMode > 2 && g_settings.hud_shadows != 0;
#else
    return false;
#endif
}

void Hud_DrawSmallNumber(int32_t x, int32_t y, int32_t value, int32_t orientation)
{
    char text[8];
    // The low byte is what is shown, which limits the text to three digits: 300 prints as 44.
    snprintf(text, sizeof(text), "%d", value & 255);
    const int32_t n = (int32_t)strlen(text);
    // The sign of x carries the shadow request alone; the position comes from its magnitude.
    const int32_t X = abs(x);
    // With bit 0x200 positions are distances from the right edge, so each following digit needs a
    // smaller one and dir is -1.
    const bool right = (orientation & 0x200) != 0;
    const int32_t zoom = hudZoom(isGt() ? 32768 : 65536);
    auto place = [right](int32_t px) { return right ? Hud_ScaleXRight(px) : Hud_ScaleX(px); };
    const int32_t dir = right ? -1 : 1;
    // thornvel-gl: a negative x asks for the alternate HUD's shadow under each digit, one unit to the right.
    const bool glShadow = x < 0 && Hud_AltHudShadows();
    auto digit = [&](int32_t px, int32_t py, int32_t tile)
    {
        if (glShadow)
            drawFull(place(px + (right ? -1 : 1)), Hud_ScaleY(py + 1), zoom, tile, 127, 4, orientation | 0x21);
        drawFull(place(px), Hud_ScaleY(py), zoom, tile, 0, 0, orientation);
    };
    if (n == 1)
    {
        // A lone digit stands 4 units after x, in the units place of longer numbers, and gets a
        // palette 4 copy beneath it whether or not glShadow is set.
        const int32_t tile = THREEBYFIVE + text[0] - '0';
        drawFull(place(right ? X - 3 : X + 5), Hud_ScaleY(y + 1), zoom, tile, 0, 4, orientation);
        digit(X + dir * 4, y, tile);
        return;
    }
    // Three digits start one step early so that the last digit stays in the same place: offsets
    // -4, 0, 4 against 0, 4 for two digits.
    const int32_t start = n == 3 ? X - dir * 4 : X;
    for (int32_t i = 0; i < n; i++)
        digit(start + dir * 4 * i, n == 3 && i == 0 && isGt() ? y - 1 : y, THREEBYFIVE + text[i] - '0');
}

void Hud_DrawAmmoLine(int32_t weaponDigit, int32_t y, int32_t current, int32_t maximum, int32_t shade)
{
    const int32_t zoom = hudZoom(65536);
    const int32_t yy = Hud_ScaleY(y);
    // The tile is one past the given digit, so weaponDigit 0 shows a 1.
    drawFull(Hud_ScaleX(89), yy, zoom, THREEBYFIVE + (uint8_t)weaponDigit + 1, (int8_t)(shade - 10), 7, 10);
    drawFull(Hud_ScaleX(92), yy, zoom, THREEBYFIVE + 10, shade, 0, 10);
    drawFull(Hud_ScaleX(109), yy, zoom, THREEBYFIVE + 11, shade, 0, 10);
    char text[16];
    snprintf(text, sizeof(text), "%d", current);
    int32_t n = (int32_t)strlen(text);
    // Right-aligned on 104: a current of 50 puts 5 at 100 and 0 at 104. The value must not be
    // negative, since a minus sign would select the tile three below THREEBYFIVE.
    for (int32_t i = 0; i < n; i++)
        drawFull(Hud_ScaleX(104 - 4 * (n - 1 - i)), yy, zoom, THREEBYFIVE + text[i] - '0', shade, 0, 10);
    snprintf(text, sizeof(text), "%d", maximum);
    n = (int32_t)strlen(text);
    // A single digit goes to 121, the third place of a longer number: 200 fills 113, 117 and 121.
    const int32_t start = n == 1 ? 121 : 113;
    for (int32_t i = 0; i < n; i++)
        drawFull(Hud_ScaleX(start + 4 * i), yy, zoom, THREEBYFIVE + text[i] - '0', shade, 0, 10);
}

void Hud_DrawDigitalNumber(int32_t x, int32_t y, int32_t value, int32_t orientation)
{
    Text_DrawNumber(DIGITALNUM, Hud_ScaleX16(x << 16), Hud_ScaleY16(y << 16), value, -16, 0, orientation | 0x800, 0, 0,
                    xdim - 1, ydim - 1, hudZoom(isGt() ? 32768 : 65536));
}

// ---- element drawers ----

int32_t Hud_GetInventoryAmount(const PlayerState *ps)
{
    // The range check also keeps itemEntry[0], which is -1, from being used as an index.
    if (!ps || ps->inventoryItem < 1 || ps->inventoryItem > 7)
        return -1;
    const int32_t item = ps->inventoryItem;
    const int32_t v = ps->inventoryAmount[itemEntry[item]];
    const bool gt = isGt();
    switch (item)
    {
    case 1:
        return v;
    case 2:
        // Rounds up, so a last remainder still shows as 1: amounts 1 to 4 give 1, and 100 gives
        // 25.
        return (v + 3) >> 2;
    case 3:
        // The first game's figure reaches 1 at an amount of 9, since 9 + 15 is 24; an amount of
        // 2400 gives 100.
        return gt ? v / 400 : (v + 15) / 24;
    case 4:
        return gt ? v / 100 : (v + 15) >> 4;
    case 5:
        return v / 12;
    case 6:
        return (v + 63) >> 6;
    default:
        return gt ? (v / 10) >> 1 : v >> 1;
    }
}

int32_t Hud_ScaleAboveMinimum(int32_t length)
{
    // Grows from nothing at hud_scale 36 to the full 16.16 length at 100, and is negative below
    // 36. A length of 64 at hud_scale 68 gives 32 units.
    return (int32_t)(((int64_t)length << 16) * (g_settings.hud_scale - 36) / 64);
}

void Hud_DrawAmmoRow(int32_t label, int32_t x, int32_t y, int32_t ammo, int32_t maxAmmo, int8_t shade)
{
    const int32_t zoom = scaled(65536);
    const int32_t yy = Hud_ScaleY(y);
    drawFull(Hud_ScaleX(x - 7), yy, zoom, THREEBYFIVE + label + 1, (int8_t)(shade - 10), 7, 10);
    drawFull(Hud_ScaleX(x - 3), yy, zoom, THREEBYFIVE + 10, shade, 0, 10);
    drawFull(Hud_ScaleX(x + 9), yy, zoom, THREEBYFIVE + 11, shade, 0, 10);
    // Capped at 99 because each figure has two digit places. Negative amounts are not caught and
    // would select tiles below the digits.
    const int32_t a = ammo > 99 ? 99 : ammo, m = maxAmmo > 99 ? 99 : maxAmmo;
    if (a > 9)
    {
        drawFull(Hud_ScaleX(x), yy, zoom, THREEBYFIVE + a / 10, shade, 0, 10);
        drawFull(Hud_ScaleX(x + 4), yy, zoom, THREEBYFIVE + a % 10, shade, 0, 10);
    }
    else
        drawFull(Hud_ScaleX(x + 4), yy, zoom, THREEBYFIVE + a, shade, 0, 10);
    if (m > 9)
    {
        drawFull(Hud_ScaleX(x + 13), yy, zoom, THREEBYFIVE + m / 10, shade, 0, 10);
        drawFull(Hud_ScaleX(x + 17), yy, zoom, THREEBYFIVE + m % 10, shade, 0, 10);
    }
    else
        drawFull(Hud_ScaleX(x + 13), yy, zoom, THREEBYFIVE + m, shade, 0, 10);
}

void Hud_DrawAltHudNumber(int32_t x, int32_t negatedY, int32_t value, int8_t shade, int32_t orientation)
{
    const int32_t base = g_settings.hud_numbertile;
    // A user setting names the digit tiles: a digit outside the tile range is not drawn.
    const bool gt = isGt();
    const int32_t zoom = scaled(gt ? 32768 : 65536);
    // Callers pass the layout row negated, so -180 draws at y 180.
    const int32_t y = -negatedY;
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    const int32_t n = (int32_t)strlen(text);
    int32_t widths[16];
    int32_t total = 0;
    for (int32_t i = 0; i < n; i++)
    {
        widths[i] = gt ? tileW(base + text[i] - '0') >> 1 : tileW(base + text[i] - '0');
        total += widths[i] + 1;
    }
    // Centres the number on |x|, counting one unit of gap per digit. Three digits 10 wide total
    // 33, so for x 20 the left start is 4. From the right edge it starts at distance 37 and falls
    // by 11 a digit.
    const int32_t x0 = abs(x) - (total >> 1);
    int32_t pos = x >= 0 ? x0 : x0 + total;
    const bool shadow = Hud_AltHudShadows();
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t tile = base + text[i] - '0';
        if (tile >= 0 && tile < TILE_COUNT)
        {
            // The shadow one unit to the right: distances from the right edge shrink.
            if (shadow)
                drawFull(x >= 0 ? Hud_ScaleX(pos + 1) : Hud_ScaleXRight(pos - 1), Hud_ScaleY(y + 1), zoom, tile, 127, 4,
                         orientation | 0x21);
            drawFull(x >= 0 ? Hud_ScaleX(pos) : Hud_ScaleXRight(pos), Hud_ScaleY(y), zoom, tile, shade,
                     g_settings.hud_numberpal, orientation);
        }
        pos += x >= 0 ? widths[i] + 1 : -(widths[i] + 1);
    }
}

void Hud_RedrawWeaponBarArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t tile = WEAPONBAR;
    const int32_t x = Hud_ScaleX16((160 << 16) - (tileW(tile) << 14));
    // Both tiles count at half height: a status bar of 68 and a weapon bar of 40 give y 146,
    // directly on top of the status bar.
    const int32_t y = Hud_ScaleY(200 - tileH(BOTTOMSTATUSBAR) / 2 - tileH(tile) / 2);
    int32_t clip[4];
    layoutClip(x1, y1, x2, y2, 1, clip);
    Screen_DrawTile(x, y, scaled(32768), 0, (int16_t)tile, 4, 0, 0x5a, 0, 0, clip[0], clip[1], clip[2], clip[3]);
}

void Hud_DrawInventoryStrip(const PlayerState *ps)
{
    if (!ps)
        return;
    const bool gt = isGt();
    const int32_t icons[8] = {-1,           FIRSTAID_ICON, STEROIDS_ICON, HOLOBRAX_ICON,
                              JETPACK_ICON, HEAT_ICON,     AIRTANK_ICON,  BOOT_ICON};
    int32_t n = 0;
    for (int32_t k = 1; k <= 7; k++)
        if (ps->inventoryAmount[itemEntry[k]] > 0)
            n++;
    // Icons are 22 units apart, so starting 11 per icon left of 160 centres the strip: three icons
    // start at 127.
    int32_t x = (160 - 11 * n) << 16, y = (gt ? 180 : 172) << 16;
    const int32_t size = g_settings.r_size;
    if (size == 4 && g_settings.hud_althud == 1)
        y -= Hud_ScaleAboveMinimum(tileH(BIGALPHANUM) + 10);
    else if (size == 4 && g_settings.hud_althud == 0)
        x += Hud_ScaleAboveMinimum(g_numPlayers < 2 ? 65 : 56);
    if (size >= 8)
    {
        const int32_t h = tileH(BOTTOMSTATUSBAR);
        // S is the status bar's drawn height in 16.16. For GT with a tile height of 68 and
        // hud_scale 100 it is 34, and y is 200 - (34 + 17 + 6) = 143.
        const int32_t S = (int32_t)(((int64_t)h << (gt ? 15 : 16)) * g_settings.hud_scale / 100);
        y = gt ? (200 << 16) - (S + (h << 14) + (6 << 16)) : (200 << 16) - (S + (h << 15) + (12 << 16));
        if (g_settings.hud_statusbarmode == 0)
            y += S / 2;
    }
    const int32_t zoom = gt ? 32768 : 65536;
    for (int32_t k = 1; k <= 7; k++)
    {
        if (ps->inventoryAmount[itemEntry[k]] <= 0)
            continue;
        const int32_t icon = icons[k];
        int32_t ix = x, iy = y;
        // These nudges apply to ix and iy, leaving x on the 22-unit grid for the arrow and the
        // next icon.
        if (icon == BOOT_ICON)
            iy -= 1 << 16;
        else if (icon == STEROIDS_ICON)
            ix += 1 << 16;
        else if (icon == HOLOBRAX_ICON)
            ix += 2 << 16;
        Screen_DrawTile(ix, iy, zoom, 0, (int16_t)icon, 0, 0, 0x12, 0, 0, viewWindow.x1, viewWindow.y1, viewWindow.x2,
                        viewWindow.y2);
        if (k == ps->inventoryItem)
            Screen_DrawTile(x + (20 << 16), y + (19 << 16), zoom, 1024, (int16_t)ARROW, -32, 0, 0x12, 0, 0,
                            viewWindow.x1, viewWindow.y1, viewWindow.x2, viewWindow.y2);
        x += 22 << 16;
    }
}
