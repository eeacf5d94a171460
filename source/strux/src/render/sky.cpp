// Parallax skies: texture column by view angle, rows by screen row, left to the next sector across sky portals.
#include "sky.h"

#include "drawloops.h"
#include "drawrooms.h"
#include "frame.h"
#include "maprecords.h"
#include "mirror.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Draws parallax skies as wall columns whose texture column follows the view angle instead of a
// position on a wall. renderDrawSky walks the segments of a bunch, fills skyColumnU and
// skyColumnScale for the columns that show this sector's sky, and passes unbroken stretches to
// drawRun, which cuts them by panel tile. Tile, scale and start row travel in the shared
// surfaceDraw, so they must be set before drawRun is called.
int32_t *skyColumnU = nullptr;
int32_t *skyColumnScale = nullptr;

namespace
{

int32_t skyColumnCapacity = 0;

// The arrays only grow, and growing discards the old columns, so this has to run before a sky's
// columns are filled.
void ensureSkyColumns(int32_t width)
{
    if (width <= skyColumnCapacity)
        return;
    free(skyColumnU);
    free(skyColumnScale);
    skyColumnU = (int32_t *)memoryCalloc((size_t)width, sizeof(int32_t));
    skyColumnScale = (int32_t *)memoryCalloc((size_t)width, sizeof(int32_t));
    skyColumnCapacity = width;
}

// The record of the sky tile, searched from the last down to record 1; record 0 otherwise.
const ParallaxSky &skyRecord(int32_t tile)
{
    static ParallaxSky fresh = {0, 0, 0, {}, 65536};
    if (parallaxSkyCount <= 0 || !parallaxSkies)
        return fresh;
    // If two records share a key, the higher index wins. Record 0 is the default and its key is
    // not compared.
    for (int32_t i = parallaxSkyCount - 1; i >= 1; i--)
        if (parallaxSkyKeys[i] == tile)
            return parallaxSkies[i];
    return parallaxSkies[0];
}

struct SkyRun
{
    int32_t tile, xClass;
    const ParallaxSky *record;
    const int16_t *top, *bottom;
};

// Columns a .. b, cut wherever the panel tile changes.
void drawRun(const SkyRun &run, int32_t a, int32_t b)
{
    int32_t limit = (frameTarget.width < viewWindow.width ? frameTarget.width : viewWindow.width) - 1;
    if (b > limit)
        b = limit;
    if (a < 0)
        a = 0;
    if (a > b)
        return;
    // The bits above the tile's own column bits pick one of 16 panels: with xClass 7, texture
    // column 300 lies in panel 2 (300 >> 7). An offset leading past the last tile falls back to
    // the base tile.
    auto panelTile = [&](int32_t x)
    {
        int32_t p = (skyColumnU[x] >> run.xClass) & 15;
        int32_t t = run.tile + run.record->tileOffsets[p];
        return t < MAX_TILES ? t : run.tile;
    };
    int32_t start = a;
    int32_t current = panelTile(a);
    if (current == panelTile(b))
    {
        surfaceDraw.tile = (int16_t)current;
        renderDrawWallColumns(a, b, run.top, run.bottom, skyColumnScale, skyColumnU);
    }
    else
    {
        // Running one column past b, with -1 as the tile there, flushes the last stretch. With a =
        // 0, b = 9 and a change at 5 this draws 0 .. 4, then 5 .. 9.
        for (int32_t x = a + 1; x <= b + 1; x++)
        {
            int32_t t = x <= b ? panelTile(x) : -1;
            if (t == current)
                continue;
            surfaceDraw.tile = (int16_t)current;
            renderDrawWallColumns(start, x - 1, run.top, run.bottom, skyColumnScale, skyColumnU);
            start = x;
            current = t;
        }
    }
    surfaceDraw.tile = (int16_t)run.tile;
}

} // namespace

void renderDrawSky(int32_t floor, int32_t bunch)
{
    if (bunch < 0 || bunch >= renderBunchCount)
        return;
    int32_t first = wallBunches.first[bunch];
    const Sector &sec = sectorArray[wallSegments.sector[first]];
    RenderView &view = renderView;
    const ViewWindow &vw = viewWindow;
    ensureSkyColumns(vw.width > renderColumnCapacity ? vw.width : renderColumnCapacity);

    int32_t vis = view.skyVisibility;
    // A sector value of 0 keeps the view's visibility. Otherwise the factor is the sum, wrapped at
    // 256, over 16: 16 doubles it, 240 gives 0.
    if (sec.visibility)
        vis = (int32_t)(((int64_t)((sec.visibility + 16) & 255) * view.skyVisibility) >> 4);
    surfaceDraw.visibility = vis;
    surfaceDraw.pal = floor ? sec.floorpalnum : sec.ceilingpalnum;
    int32_t tile = floor ? sec.floorpicnum : sec.ceilingpicnum;
    if (tile >= MAX_TILES || tile < 0)
        tile = 0;
    if (renderTileAnimType(tile))
    {
        int32_t animated = tile + renderTileAnimOffset(tile, 0);
        if (animated >= 0 && animated < MAX_TILES)
            tile = animated;
    }
    surfaceDraw.tile = (int16_t)tile;
    surfaceDraw.shade = floor ? sec.floorshade : sec.ceilingshade;
    surfaceDraw.xPanning = floor ? sec.floorxpan : sec.ceilingxpan;
    surfaceDraw.yPanning = floor ? sec.floorypan : sec.ceilingypan;
    surfaceDraw.orientation = 0;
    renderTileMarkDrawn(tile);
    int32_t ysize = renderTileHeight(tile);
    if (ysize == 0)
        return;

    SkyRun run;
    run.tile = tile;
    run.record = &skyRecord(tile);
    run.top = floor ? floorBounds : columnBounds.upper;
    run.bottom = floor ? columnBounds.lower : ceilingBounds;
    uint8_t sizeClass = renderTileSizeClass(tile);
    run.xClass = sizeClass & 15;

    // A height that is not a power of two needs one more bit: 128 & 127 is 0, but 200 & 199 is
    // 192.
    int32_t h = (sizeClass >> 4) + ((ysize & (ysize - 1)) ? 1 : 0);
    int32_t shift = 32 - h;
    surfaceDraw.shift = (int16_t)shift;
    int32_t yscale = run.record->yscale ? run.record->yscale : 65536;
    // A tile too tall for the shift of the scale gets the smallest one instead of a negative shift.
    int64_t unit = shift >= 19 ? ((int64_t)8 << (shift - 19)) : ((int64_t)8 >> (19 - shift));
    // With h = 7 the shift is 25 and unit is 8 << 6 = 512, so a yscale of 65536 leaves yScale at
    // 512.
    surfaceDraw.yScale = (int32_t)renderDivide(unit << 16, yscale);
    surfaceDraw.zStart =
        (((int64_t)(ysize >> 1) + run.record->yoffset) << shift) + ((int64_t)surfaceDraw.yPanning << 24);
    // The horizon's distance from the window's middle is scaled for this sky only. At height 200,
    // horizon 140 and horizfrac 32768 it becomes 120. The early returns all come before this
    // change, so the restore at the end is always reached.
    int32_t savedHorizon = view.horizon;
    if (run.record->horizfrac != 65536)
        view.horizon =
            (int32_t)((((int64_t)view.horizon - (vw.height >> 1)) * run.record->horizfrac) >> 16) + (vw.height >> 1);

    // A full turn is 27 bits. Shifting by k keeps xClass bits for the column within a tile and
    // lognumtiles bits for the panel: 7 and 3 give k = 17 and columns 0 .. 1023.
    int32_t k = 27 - run.xClass - run.record->lognumtiles;
    if (k < 0)
        k = 0;
    int32_t n = (int32_t)(((int64_t)vw.projectionRange * vw.widthRecip) >> 16);
    int32_t columnScaleValue = (int32_t)(((int64_t)vw.screenScale * vw.projectionRange) >> 16);

    // First column of the open stretch, or -1 when none is open. Neighbouring segments share one
    // stretch until a segment with sky behind it closes it.
    int32_t px = -1;
    for (int32_t z = first; z >= 0; z = wallSegments.next[z])
    {
        const Wall &w = wallArray[wallSegments.wall[z]];
        bool backSky = false;
        if (w.backsector >= 0 && !(w.cstat & 0x20))
        {
            const Sector &back = sectorArray[w.backsector];
            backSky = ((floor ? back.floorflags : back.ceilingflags) & 1) != 0;
        }
        int32_t x1 = wallSegments.x1[z], x2 = wallSegments.x2[z];
        if (!backSky)
        {
            if (px == -1)
                px = x1;
            for (int32_t j = x1; j <= x2 && j < skyColumnCapacity; j++)
            {
                // The angle grows evenly per column from the window's middle, and the mask wraps
                // negative angles into the same turn.
                int64_t angle = (((int64_t)(j - vw.halfWidth) * n) >> 7) + view.angleFine;
                skyColumnU[j] = (int32_t)((uint32_t)(angle & ((1 << 27) - 1)) >> k);
                skyColumnScale[j] = columnScaleValue;
            }
        }
        else if (px >= 0)
        {
            drawRun(run, px, x1 - 1);
            px = -1;
        }
        if (wallSegments.next[z] < 0)
            break;
    }
    if (px >= 0)
        drawRun(run, px, wallSegments.x2[wallBunches.last[bunch]]);
    view.horizon = savedHorizon;
}
