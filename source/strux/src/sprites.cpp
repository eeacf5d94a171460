// The sprite drawer: rejection, animation, alpha, voxel choice, shading, and face sprites in masked columns.
#include "sprites.h"

#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "engine_priv.h"
#include "frame.h"
#include "hooks.h"
#include "maskedpass.h"
#include "palette.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "tiles.h"
#include "util.h"

#include <cstdlib>

#if THORNVEL_GL
// Draws one slot of renderSpriteOrder as a face sprite in vertical columns, or leaves it to
// another path. renderDrawSprite rejects, animates and applies alpha; drawFaceSprite then projects
// the sprite to a screen rectangle, fills the per-column arrays and lets clipByRecords narrow
// them. The stages pass their results through shared state such as surfaceDraw, columnTop and
// columnBottom, which must be filled before drawSpriteColumns runs. In render mode 3 the slot goes
// to this hook instead, and a null hook draws nothing.
void (*glpoly_renderSprite)(int32_t slot) = nullptr;
#endif

namespace
{

// Keeps the low 32 bits, so a product too large for the result wraps.
inline int32_t low32(__int128 v)
{
    return (int32_t)(uint32_t)(unsigned __int128)v;
}

// The sprite clip records over lx .. rx for a sprite at depth d; false when a record hides it entirely.
bool clipByRecords(const Sprite &s, int32_t d, int32_t lx, int32_t rx)
{
    int32_t mask = 0;
    for (int32_t r = renderSpriteClipCount - 1; r >= 0; r--)
    {
        const SpriteClipRecord &rec = renderSpriteClipList[r];
        int32_t kindValue = rec.kind == 1 ? 1 : rec.kind == 2 ? 2 : 0;
        if (kindValue & mask)
            continue;
        int32_t j = rec.segment;
        int32_t jx1 = wallSegments.x1[j], jx2 = wallSegments.x2[j];
        if (jx1 > rx || jx2 < lx)
            continue;
        int32_t d1 = wallSegments.depth1[j], d2 = wallSegments.depth2[j];
        if (d1 >= d && d2 >= d)
            continue;
        const Wall &w = wallArray[wallSegments.wall[j]];
        const Wall &w2 = wallArray[w.nextpoint];
        // Tells on which side of the wall's line the sprite lies. A segment with only one end
        // nearer than the sprite clips only when this is negative; with both ends nearer the sign
        // does not matter.
        int64_t cross = (int64_t)(w2.x - w.x) * (s.y - w.y) - (int64_t)(s.x - w.x) * (w2.y - w.y);
        if (!(cross < 0 || (d1 < d && d2 < d)))
            continue;
        int32_t a = jx1 > lx ? jx1 : lx, b = jx2 < rx ? jx2 : rx;
        bool covers = jx1 <= lx && jx2 >= rx;
        // Shifted so that screen x indexes it directly: with jx1 100 and start 40, values[100] is
        // entry 40.
        const int16_t *values = renderSpriteClipValues + rec.start - jx1;
        if (rec.kind == 1)
        {
            for (int32_t x = a; x <= b; x++)
                if (values[x] > columnTop[x])
                    columnTop[x] = values[x];
            if (covers)
                mask |= 1;
        }
        else if (rec.kind == 2)
        {
            for (int32_t x = a; x <= b; x++)
                if (values[x] < columnBottom[x])
                    columnBottom[x] = values[x];
            if (covers)
                mask |= 2;
        }
        else if (rec.kind == 0 && a <= b)
        {
            if (covers)
                return false;
            for (int32_t x = a; x <= b; x++)
                columnBottom[x] = 0;
        }
    }
    return true;
}

// The column drawing step of face and wall-aligned sprites.
void drawSpriteColumns(int32_t lx, int32_t rx, int32_t cstat)
{
    renderSpriteColumnsFlag = 1;
    int32_t clamp = (cstat & 0x8) ? 0 : 1;
    if (cstat & 0x2)
        renderMaskedWallColumnsTranslucent(lx, rx, clamp);
    else
        renderMaskedWallColumns(lx, rx, clamp);
    renderSpriteColumnsFlag = 0;
}

void drawFaceSprite(const Sprite &s, int32_t i, int32_t tile, int32_t cstat, int32_t xoff, int32_t yoff)
{
    const RenderView &v = renderView;
    const ViewWindow &vw = viewWindow;
    int32_t d = renderSpriteDepth[i].depth, xb = renderSpriteDepth[i].screenX;
    // Also keeps the divisor below positive.
    if (d <= 1024)
        return;
    int32_t tw = renderTileWidth(tile), th = renderTileHeight(tile);
    int32_t isiz = (int32_t)renderDivide((int64_t)vw.widthScale << 19, d);
    int32_t vx = low32(((__int128)((int64_t)s.xsize << 16) * vw.xyAspect) >> 16);
    int32_t sizX = low32(((__int128)tw * vx * isiz) >> 30);
    int32_t sizY = low32(((__int128)s.ysize * th * isiz) >> 14);
    // Sprites too small to show end here: a tile 64 high needs a sizY of at least 130, about half
    // a pixel. Passing also means sizX is above 0, which the division for the texture step relies
    // on.
    if ((tw >> 11) >= sizX || th >= (sizY >> 1))
        return;
    int32_t x1 = xb - (sizX >> 1);
    // With an odd width the halves are uneven, so the left edge moves right by half a texel.
    if (tw & 1)
        x1 += low32(((__int128)isiz * vx) >> 31);
    int32_t shiftX = low32(((__int128)xoff * vx * isiz) >> 30);
    x1 = (cstat & 0x4) ? x1 + shiftX : x1 - shiftX;
    int32_t y1 = low32(((__int128)(s.z - v.z) * isiz) >> 16) - low32(((__int128)(yoff * s.ysize) * isiz) >> 14) +
                 (v.horizon << 8) - sizY;
    // Here s.z is the sprite's middle instead of its foot, so the top drops by half the height,
    // plus half a texel when the height is odd.
    if (cstat & 0x80)
    {
        y1 += sizY >> 1;
        if (th & 1)
            y1 += low32(((__int128)s.ysize * isiz) >> 15);
    }
    int32_t x2 = x1 + sizX - 1, y2 = y1 + sizY - 1;
    // Both edges in the same pixel row leave nothing to draw: 300 and 500 both become 511.
    if ((y1 | 255) >= (y2 | 255))
        return;
    int32_t lx = (x1 >> 8) + 1, rx = x2 >> 8;
    if (lx < 0)
        lx = 0;
    if (rx > vw.width - 1)
        rx = vw.width - 1;
    if (lx > rx)
        return;

    const Sector &sec = sectorArray[s.sectnum];
    int32_t top = 0, bottom;
    if (!(sec.ceilingflags & 3))
        top = low32(((__int128)(sec.ceilingz - v.z) * isiz) >> 24) + v.horizon - 1;
    if (sec.floorflags & 3)
        bottom = y2 >> 8;
    else
    {
        bottom = low32(((__int128)(sec.floorz - v.z) * isiz) >> 24) + v.horizon + 1;
        if (bottom > (y2 >> 8))
            bottom = y2 >> 8;
    }
    if (top < (y1 >> 8))
        top = y1 >> 8;
    if (top < -32768)
        top = -32768;
    if (bottom > 32767)
        bottom = 32767;
    if (bottom <= top)
        return;
    for (int32_t x = lx; x <= rx; x++)
    {
        // The bounds are indexed and measured in whole-screen coordinates, while the column arrays
        // count from the view's corner.
        int32_t up = columnBounds.startUpper[x + vw.x1] - vw.y1, low = columnBounds.startLower[x + vw.x1] - vw.y1;
        columnTop[x] = (int16_t)(up > top ? up : top);
        columnBottom[x] = (int16_t)(low < bottom ? low : bottom);
    }
    // Texels per pixel in 16.16: a 64-texel tile over a sizX of 16384, which is 64 pixels, gives
    // 65536.
    int32_t step = (int32_t)renderDivide((int64_t)tw << 24, sizX);
    int32_t start;
    if (!(cstat & 0x4))
        start = low32(((__int128)((lx << 8) - x1) * step) >> 8);
    else
    {
        // Mirrored, the texture runs backwards, so the start is measured from the right edge.
        step = -step;
        start = low32(((__int128)((lx << 8) - x2) * step) >> 8);
    }
    bufferLerpInts(columnTexU + lx, rx - lx + 1, start, step);
    // Has to follow the loop that sets top and bottom, since it only tightens them.
    if (!clipByRecords(s, d, lx, rx))
        return;
    bool open = false;
    for (int32_t x = lx; x <= rx && !open; x++)
        open = columnTop[x] < columnBottom[x];
    if (!open)
        return;
    int32_t topZ, bottomZ;
    renderSetupSpriteColumns(s.z, s.ysize, s.owner, sec.visibility, th, yoff, tile, cstat, &topZ, &bottomZ);
    int32_t scale = low32(((__int128)d * vw.screenScale) >> 19);
    float scaleFloat = (float)((double)d * vw.screenScale * 8 / ((double)s.ysize * th));
    if (cstat & 0x8)
        scaleFloat = -scaleFloat;
    for (int32_t x = lx; x <= rx; x++)
    {
        columnScale[x] = scale;
        columnScaleFloat[x] = scaleFloat;
    }
    drawSpriteColumns(lx, rx, cstat);
}

} // namespace

// A nonzero result makes renderDrawSprite skip the sprite. Alpha 0 is opaque and 1 fully
// transparent, and a sprite that already has the 0x2 bit keeps its own settings.
int32_t renderSpriteAlphaCstat(uint16_t *cstat, uint8_t *blend, float alpha)
{
    if ((*cstat & 0x2) || !(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 1;
    if (renderAlphaTableCount() > 0)
    {
        int32_t flags = *cstat, b = *blend;
        int32_t r = renderAlphaToBlend(&flags, &b, 0x2, alpha, 0x200);
        *cstat = (uint16_t)flags;
        *blend = (uint8_t)b;
        return r;
    }
    // Without alpha tables there are only two steps: 0.5 sets 0x2 and clears 0x200, 0.7 sets both,
    // and below one third the sprite stays as it is.
    if (alpha >= 0.33333334f)
    {
        *cstat |= 0x2;
        if (alpha >= 0.6666667f)
            *cstat |= 0x200;
        else
            *cstat &= (uint16_t)~0x200;
    }
    return 0;
}

void renderSetupSpriteColumns(int32_t z, uint8_t ysize, int16_t owner, uint8_t sectorVisibility, int32_t tileHeight,
                              int32_t yoffset, int32_t tile, int32_t cstat, int32_t *topZ, int32_t *bottomZ)
{
    int32_t bottom = z - ((ysize * yoffset) << 2);
    // One texel is ysize * 4 in z. With z 0, ysize 64, height 33 and no offset, centring gives
    // bottom 4352 and top -4096: 17 texels below z and 16 above.
    if (cstat & 0x80)
    {
        bottom += tileHeight * ysize * 2;
        if (tileHeight & 1)
            bottom += ysize * 2;
    }
    int32_t top = bottom - tileHeight * ysize * 4;
    surfaceDraw.orientation = 0;
    if (tile < 0 || tile >= MAX_TILES)
        tile = 0;
    surfaceDraw.tile = (int16_t)tile;
    uint8_t pan = owner >= 0 && owner < MAX_SPRITES ? spriteExtArray[owner].xPanning : 0;
    // The negated panning wraps at 256 and is scaled to the tile width: 64 on a tile 128 wide
    // gives 96.
    surfaceDraw.xPanning = (((-(int32_t)pan) & 255) * renderTileWidth(tile)) >> 8;
    surfaceDraw.yPanning = 0;
    surfaceDraw.visibility = renderView.visibility;
    if (sectorVisibility)
        surfaceDraw.visibility = (renderView.visibility * ((sectorVisibility + 16) & 255)) >> 4;
    int32_t n = renderTileSizeClass(tile) >> 4;
    int32_t ys = ysize ? ysize : 1;
    // Power-of-two heights below 512 use a shift; other heights go through columnHeight with shift
    // 0. Both scales come to 4194304 / (ysize * height), so 64 by 64 gives 1024.
    if (tileHeight == (1 << n) && tileHeight < 512)
    {
        surfaceDraw.shift = (int16_t)(32 - n);
        surfaceDraw.yScale = (int32_t)renderDivide((int64_t)512 << (13 - n), ys);
    }
    else
    {
        drawLoop.columnHeight = (uint32_t)tileHeight;
        int32_t area = ys * tileHeight;
        surfaceDraw.yScale = area > 0 ? (1 << 22) / area : 0;
        surfaceDraw.shift = 0;
    }
    surfaceDraw.zStart = ((int64_t)renderView.z - top) * surfaceDraw.yScale * 256;
    if (cstat & 0x8)
    {
        // The sign turns before zStart is computed again, since a flipped sprite is measured from
        // its bottom with the negative scale.
        surfaceDraw.yScale = -surfaceDraw.yScale;
        surfaceDraw.zStart = ((int64_t)renderView.z - bottom) * surfaceDraw.yScale * 256;
    }
    *topZ = top;
    *bottomZ = bottom;
}

void renderDrawSprite(int32_t i)
{
    Sprite *copy = renderSpriteOrder ? renderSpriteOrder[i] : nullptr;
    if (!copy)
        return;
#if THORNVEL_GL
    if (renderMode == 3)
    {
        if (glpoly_renderSprite)
            glpoly_renderSprite(i);
        return;
    }
    if (renderMode != 0)
        return;
#endif
    Sprite &s = *copy;
    if (s.sectnum < 0 || s.sectnum >= MAX_SECTORS || s.owner < 0 || (uint16_t)s.picnum >= MAX_TILES)
        return;
    int32_t tile = s.picnum;
    int32_t cstat = s.cstat;
    // With both 0x30 bits set picnum is taken as a voxel number, so it must not be animated.
    if ((cstat & 0x30) != 0x30 && renderTileAnimType(tile))
    {
        int32_t animated = tile + tileAnimFrameOffset(tile, s.owner + 32768);
        if (animated >= 0 && animated < MAX_TILES)
            tile = animated;
        s.picnum = (int16_t)tile;
    }
    const SpriteExt &ext = spriteExtArray[s.owner < MAX_SPRITES ? s.owner : 0];
    uint16_t newCstat = s.cstat;
    uint8_t blend = s.blend;
    if (renderSpriteAlphaCstat(&newCstat, &blend, ext.alpha))
        return;
    s.cstat = newCstat;
    cstat = newCstat;
    int32_t voxel = -1;
    if ((cstat & 0x30) == 0x30)
        voxel = tile;
    else if ((cstat & 0x30) != 0x20 && r_voxels && tileVoxelIndex[tile] != -1 && !(ext.flags & 0x01))
    {
        voxel = tileVoxelIndex[tile];
        // Changes the local only: the switch then passes the face path by, while the stored cstat
        // keeps its alignment bits.
        cstat |= 0x30;
    }
    // A voxel needs no tile size. A flat sprite that passes has a positive width and height, which
    // drawFaceSprite expects.
    if (voxel < 0 && (renderTileWidth(tile) <= 0 || renderTileHeight(tile) <= 0))
        return;
    if (s.xsize == 0 || s.ysize == 0)
        return;
    surfaceDraw.pal = renderShadeTable(s.palnum) ? s.palnum : 0;
    surfaceDraw.shade = s.shade;
    if (cstat & 0x2)
        paletteSelectBlendTable(blend, cstat & 0x200);
    int32_t xoff = tileAnims[tile].xOffset + s.xoffset;
    int32_t yoff = tileAnims[tile].yOffset + s.yoffset;
    switch (cstat & 0x30)
    {
    case 0:
        if (!renderTileLoad(tile))
            return;
        drawFaceSprite(s, i, tile, cstat, xoff, yoff);
        break;
    default:
        // Wall-aligned, floor-aligned and voxel sprites are drawn by their own paths.
        break;
    }
}
