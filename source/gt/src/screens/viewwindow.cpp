// The view window: stepping the screen size through the HUD layouts, computing the window, and the backdrop
// and border around a reduced view.
#include "view.h"

#include "baselayer.h"
#include "frame.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "hud.h"
#include "rotatesprite.h"
#include "settings.h"
#include "tilelabels.h"
#include "tiles.h"

// Turns the stored screen size into a view rectangle and paints what lies around it. A step moves
// g_settings.r_size and the HUD mode settings one layout along, then asks for the window again.
// The computation clamps the size, works out pixel edges and hands them to the renderer; the
// border drawing later reads viewWindow and tiles the margins outside it. Bits of statusBarFlags
// rule out layouts along the way.
ViewSettings g_viewSettings;

namespace
{

// True only when every bit of the mask is set. For 0x24, flags 0x20 gives false: one of the two
// forms is still allowed.
bool flagsBoth(int32_t flags, int32_t bits)
{
    return (flags & bits) == bits;
}

// The d > 0 steps past the mini HUD: the full status bar unless both its forms are forbidden, else shrink.
void shrinkToStatusBar(int32_t &s, int32_t flags, int32_t d)
{
    if (!flagsBoth(flags, 0x24))
        s = 8;
    else if (!(flags & 0x08))
        s += d;
}

// The d < 0 steps down to the mini HUD or no HUD.
void enlargeToMiniHud(int32_t &s, int32_t flags)
{
    // Flags 0x42 rule out both mini HUD forms, so the size drops to 0; flags 0x43 leave it
    // unchanged.
    if (!flagsBoth(flags, 0x42))
        s = 4;
    else if (!(flags & 0x01))
        s = 0;
}

int32_t backgroundTile(void)
{
    return Game_IsHt() ? GTTILE7629 : BIGHOLE;
}

void drawBackdropTile(int32_t x, int32_t y, int32_t zoom, int16_t tile, int8_t shade, int32_t cx1, int32_t cy1,
                      int32_t cx2, int32_t cy2)
{
    Screen_DrawTile(x << 16, y << 16, zoom, 0, tile, shade, 0, 88, 0, 0, cx1, cy1, cx2, cy2);
}

void setRedrawFlags(void)
{
    g_redrawStatusBar = 1;
    g_redrawBorder = 1;
}

} // namespace

// A positive delta shrinks the view, a negative one enlarges it, and 0 changes no setting but
// still updates the window. With no flags set, hud_althud 1, no custom HUDs and hud_statusbarmode
// 1, steps of 1 from size 0 give size 4, hud_althud 0, size 8, hud_statusbarmode 0, then 12 with
// GT or 9 without.
void Screen_StepViewSize(int32_t delta)
{
    GameSettings &g = g_settings;
    const int32_t flags = g.statusBarFlags;
    int32_t s = g.r_size;
    const int32_t d = delta;
    if (d > 0)
    {
        if (s <= 3)
        {
            if (!flagsBoth(flags, 0x42))
                s = 4;
            else
                shrinkToStatusBar(s, flags, d);
        }
        else if (s == 4)
        {
            // At size 4 a step first uses up the HUD variants: hud_althud goes to 0, then
            // hud_custom counts up to customHudCount. Flag 0x02 skips both and goes on to the
            // status bar.
            if (g.hud_althud == 1 && !(flags & 0x02))
                g.hud_althud = 0;
            else if (g.hud_althud != 1 && g.hud_custom < g_viewSettings.customHudCount && !(flags & 0x02))
                g.hud_custom++;
            else
                shrinkToStatusBar(s, flags, d);
        }
        else if (s <= 7)
            shrinkToStatusBar(s, flags, d);
        else if (s == 8)
        {
            if (g.hud_statusbarmode == 1 && !(flags & 0x04))
                g.hud_statusbarmode = 0;
            else if (Game_IsGt())
                s = 12;
            else if (!(flags & 0x08))
                s += d;
        }
        else if (s <= 63 && !(flags & 0x08))
            s += d;
    }
    else if (d < 0)
    {
        const int32_t limit = Game_IsGt() ? 16 : 12;
        if (s > limit)
            s += d;
        else if (Game_IsGt() && s >= 13)
        {
            if (!flagsBoth(flags, 0x24))
                s = 12;
            else
                enlargeToMiniHud(s, flags);
        }
        else if (s >= 9)
        {
            if (!flagsBoth(flags, 0x24))
                s = 8;
            else
                enlargeToMiniHud(s, flags);
        }
        else if (s == 8)
        {
            if (g.hud_statusbarmode == 0 && !(flags & 0x20))
                g.hud_statusbarmode = 1;
            else
                enlargeToMiniHud(s, flags);
        }
        else if (s == 4)
        {
            if (g.hud_custom > 0)
                g.hud_custom--;
            else if (g.hud_althud == 0 && !(flags & 0x40))
                g.hud_althud = 1;
            else if (!(flags & 0x01))
                s = 0;
        }
        else if (s > 4)
            enlargeToMiniHud(s, flags);
        else if (s >= 1 && !(flags & 0x01))
            s = 0;
    }
    // d may carry the size past its range (63 + 4 = 67); Screen_ComputeViewWindow clamps it when
    // it runs.
    g.r_size = s;
    Screen_UpdateViewWindow();
}

int32_t Screen_StepViewSizeKey(int32_t delta)
{
    const GameSettings &g = g_settings;
    // g refers to the live settings, so the four values are copied before the step. A step with
    // nothing to change, such as enlarging at size 0, returns 0.
    const int32_t before[4] = {g.r_size, g.hud_statusbarmode, g.hud_althud, g.hud_custom};
    Screen_StepViewSize(delta);
    const int32_t after[4] = {g.r_size, g.hud_statusbarmode, g.hud_althud, g.hud_custom};
    for (int k = 0; k < 4; k++)
        if (before[k] != after[k])
            return 1;
    return 0;
}

void Screen_UpdateViewWindow(void)
{
    if (videoModeMarker != 200)
        return;
    Screen_ComputeViewWindow();
}

// Vertical edges are held in hundredths of a 200-row screen, 0 to 20000, until the end turns them
// into pixels. Take xdim 640, ydim 400, no GT, a 34-row status bar, hud_scale 100,
// hud_statusbarmode 0, no frag bar and r_size 24: ss is 16, x runs from 64 to 575, y1 is 1600 and
// y2 is 18400 - 3400 = 15000, so the rows are 32 to 299.
void Screen_ComputeViewWindow(void)
{
    GameSettings &g = g_settings;
    if (g.r_size < 1)
    {
        g.r_size = 0;
        renderClearPersistentTiles();
    }
    else if (g.r_size > 63)
        g.r_size = 64;

    const int64_t X = xdim, Y = ydim;
    const int64_t h = (BOTTOMSTATUSBAR >= 0 && BOTTOMSTATUSBAR < TILE_COUNT) ? tileSizes[BOTTOMSTATUSBAR].y : 0;
    const int64_t hh = Game_IsGt() ? h >> 1 : h;
    const int64_t k = g.hud_scale;
    const int64_t ss = g.r_size - 8 > 0 ? g.r_size - 8 : 0;

    int64_t x1 = X * ss / 160;
    int64_t x2 = X - x1;
    // A status bar as tall as the screen leaves no band to shrink into: the window keeps its full height.
    int64_t y1 = 200 - h != 0 ? ss * (20000 - hh * k) / (200 - h) : 0;
    int64_t y2 = 20000 - y1;
    // Up to size 12 GT keeps the full width and top. y2 was derived from y1 before y1 is zeroed
    // here, so with hud_statusbarmode 0 it keeps that value.
    if (Game_IsGt() && g.r_size <= 12)
    {
        x1 = 0;
        x2 = X;
        y1 = 0;
        if (g.hud_statusbarmode != 0)
            y2 = 20000;
    }
    y1 += 100 * (int64_t)Hud_GetFragBarHeight();
    if (g.r_size >= 8 && g.hud_statusbarmode == 0)
        y2 -= hh * k;
    y1 = y1 * Y / 20000;
    y2 = y2 * Y / 20000;
    // The right and bottom edges are passed as the last pixel inside, hence the - 1.
    renderSetViewWindow((int32_t)x1, (int32_t)y1, (int32_t)x2 - 1, (int32_t)y2 - 1);

    Hud_InitCrosshairBaseColor();
    Hud_SetCrosshairColor(g_crosshairColor.r, g_crosshairColor.g, g_crosshairColor.b);
    setRedrawFlags();
}

// There are three cases. With no game shown, a title picture or a tiled backdrop fills the screen
// and the redraw flags stay as they are; a view that fills the screen gets no border; a reduced
// view gets tiled margins with the border pieces on top.
void Screen_DrawViewBorder(void)
{
    renderClearPersistentTiles();
    const int32_t X = xdim, Y = ydim;
    const int32_t tile = backgroundTile();
    const PlayerState *local = (uint32_t)g_myPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
    const bool gameShown = (local && (local->modeFlags & PLAYERMODE_GAME)) || g_settings.demoMode == 2;

    if (!gameShown)
    {
        if (MENUSCREEN >= 0 && MENUSCREEN < TILE_COUNT && tileSizes[MENUSCREEN].x >= 320 &&
            tileSizes[MENUSCREEN].y == 200)
        {
            renderClearScreen(0);
            Screen_DrawTile(160 << 16, 100 << 16, 65536, 0, (int16_t)MENUSCREEN, 16, 0,
                            g_settings.hud_bgstretch ? 1098 : 74, 0, 0, 0, 0, X - 1, Y - 1);
            return;
        }
        renderClearScreen(0);
        if (tile < 0 || tile >= TILE_COUNT || Y == 0)
            return;
        const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
        // A tile without pixels would step by nothing.
        if (tw <= 0 || th <= 0)
            return;
        const int32_t zoom = Game_IsGt() ? 32768 : 65536;
        const int8_t shade = Game_IsGt() ? 18 : 8;
        for (int32_t y = 0; y < Y; y += th)
            for (int32_t x = 0; x < X; x += tw)
                drawBackdropTile(x, y, zoom, (int16_t)tile, shade, 0, 0, X - 1, Y - 1);
        return;
    }

    // The size check keeps the loops below from stepping by 0 and the % tw and % th from dividing
    // by 0.
    if (tile < 0 || tile >= TILE_COUNT || tileSizes[tile].x <= 0 || tileSizes[tile].y <= 0)
    {
        setRedrawFlags();
        return;
    }
    const int32_t x1 = viewWindow.x1, y1 = viewWindow.y1, x2 = viewWindow.x2, y2 = viewWindow.y2;
    if (x1 <= 1 && y1 <= 1 && x2 >= X - 1 && y2 >= Y - 1)
    {
        setRedrawFlags();
        return;
    }
    const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
    const int16_t t = (int16_t)tile;

    int32_t o = 0;
    const int32_t fragHeight = Hud_GetFragBarHeight();
    if (fragHeight != 0)
    {
        // Shifts the pattern so that a row of tiles starts at the frag bar's lower edge. With h 16
        // and th 128, o is 16 - 128 * 9 = -1136, and nine tiles further on comes row 16.
        const int32_t h = (int32_t)((int64_t)fragHeight * Y / 200);
        // A frag bar that rounds to no rows on a short screen shifts nothing.
        if (h != 0)
            o = h - th * (th / h + 1);
    }

    // The bands share no row: the top one is clipped at y1 - 2, the sides cover y1 - 1 to y2, the
    // bottom one starts at y2 + 1.
    if (y1 > 0)
        for (int32_t y = o; y < y1; y += th)
            for (int32_t x = 0; x < X; x += tw)
                drawBackdropTile(x, y, 65536, t, 8, 0, 0, X - 1, y1 - 2);
    if (x1 > 0 || x2 < X)
    {
        // Rounding down to a multiple of tw keeps the right band in step with the left one: x2 575
        // and tw 128 give 512.
        const int32_t rx = x2 - x2 % tw;
        for (int32_t y = o + y1 - y1 % th; y < y2; y += th)
            for (int32_t x = 0; x < x1 || rx + x < X; x += tw)
            {
                if (x1 > 0)
                    drawBackdropTile(x, y, 65536, t, 8, 0, y1 - 1, x1 - 2, y2);
                if (x2 < X)
                    drawBackdropTile(rx + x, y, 65536, t, 8, x2 + 1, y1 - 1, X - 1, y2);
            }
    }
    if (y2 < Y)
        for (int32_t y = o + y2 - y2 % th; y < Y; y += th)
            for (int32_t x = 0; x < X; x += tw)
                drawBackdropTile(x, y, 65536, t, 8, 0, y2 + 1, X - 1, Y - 1);

    const int32_t cx1 = x1 - 4, cy1 = y1 - 4, cx2 = x2 + 4, cy2 = y2 + 4;
    auto strip = [&](int32_t x, int32_t y, int16_t angle, int16_t picture)
    { Screen_DrawTile(x << 16, y << 16, 65536, angle, picture, 0, 0, 88, 0, 0, cx1, cy1, cx2, cy2); };
    const int16_t border = (int16_t)VIEWBORDER, corner = (int16_t)(VIEWBORDER + 1);
    // The piece count rounds up: rows 32 to 299 give 266 / 64 = 4, so five pieces, and the clip
    // rectangle cuts the surplus.
    if ((x1 > 0 || x2 < X) && y1 < y2)
        for (int32_t k = 0; k <= (y2 - y1 - 1) / 64; k++)
        {
            if (x1 > 0)
                strip(x1 - 4, y1 + 64 * k, 0, border);
            if (x2 < X)
                strip(x2 + 5, y1 + 64 * k + 64, 1024, border);
        }
    if ((y1 > 0 || y2 < Y) && x1 < x2)
        for (int32_t k = 0; k <= (x2 - 1 - x1) / 64; k++)
        {
            if (y1 > 0)
                strip(x1 + 64 * k + 64, y1 - 4, 512, border);
            if (y2 < Y)
                strip(x1 + 64 * k, y2 + 5, 1536, border);
        }
    // Corners come after the strips so that they cover the strip ends.
    if (x1 > 0 && y1 > 0)
        strip(x1 - 4, y1 - 4, 0, corner);
    if (x2 < X && y1 > 0)
        strip(x2 + 5, y1 - 4, 512, corner);
    if (x2 < X && y2 < Y)
        strip(x2 + 5, y2 + 5, 1024, corner);
    if (x1 > 0 && y2 < Y)
        strip(x1 - 4, y2 + 5, 1536, corner);
    setRedrawFlags();
}
