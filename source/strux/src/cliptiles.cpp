// What collision reads of tiles and sprite shapes, with stand-ins used until the tile store provides them.
#include "collision_priv.h"

#include "tables.h"

// Turns a sprite's tile size, scale, offsets and angle into the heights, segments and corners that
// collision tests against. The shape functions fetch their sizes through clipTileFacts, where a
// tile number out of range yields an all-zero record. Positions go in and out through the same
// pointers: x1 and y1 must hold the sprite's position on entry. SineTable must be built first.
clip::ClipTileFacts clipTileStandIn[MAX_TILES];

namespace
{
const clip::ClipTileFacts noTile = {};
}

// The stand-ins below are weak: the tile store's and the sector queries' own definitions replace them.

__attribute__((weak)) const clip::ClipTileFacts *clipTileFacts(int32_t tile)
{
    if (tile < 0 || tile >= MAX_TILES)
        return &noTile;
    return &clipTileStandIn[tile];
}

__attribute__((weak)) int tileEnsureLoaded(int tile)
{
    // Nothing is loaded here; a tile counts as loaded when its record has pixels.
    return clipTileFacts(tile)->pixels != nullptr;
}

__attribute__((weak)) int tileAnimFrameOffset(int tile, int owner)
{
    (void)tile;
    (void)owner;
    return 0;
}

__attribute__((weak)) int spriteBottomOffset(const Sprite *spr, int *height, int withOffset)
{
    const clip::ClipTileFacts *t = clipTileFacts(spr->picnum);
    // A tile 64 high with ysize 64 is 64 * 64 * 4 = 16384 tall; bit 0x80 then puts 8192 of it
    // below the sprite's z.
    int h = t->ysize * spr->ysize * 4;
    if (height)
        *height = h;
    int result = spr->cstat & 0x80 ? h >> 1 : 0;
    if (withOffset)
        result -= spr->ysize * t->yoffset * 4;
    return result;
}

__attribute__((weak)) void spriteWallSegment(const Sprite *spr, int *x1, int *x2, int *y1, int *y2)
{
    const clip::ClipTileFacts *t = clipTileFacts(spr->picnum);
    int32_t w = t->xsize;
    int32_t off = t->xoffset + spr->xoffset;
    if (spr->cstat & 0x4)
        off = -off;
    // k is the origin's distance from the first end in tile pixels. With width 64, no offset,
    // xsize 64 and angle 0, y1 moves by +512 and y2 ends 1024 below that, at -512. The second end
    // is computed from the first one already moved.
    int64_t k = off + (w >> 1);
    int64_t a = (int64_t)spr->xsize * SineTable[spr->ang & 2047];
    int64_t b = (int64_t)spr->xsize * SineTable[(spr->ang - 512) & 2047];
    *x1 = (int)(*x1 - ((a * k) >> 16));
    *x2 = (int)(*x1 + ((a * w) >> 16));
    *y1 = (int)(*y1 - ((b * k) >> 16));
    *y2 = (int)(*y1 + ((b * w) >> 16));
}

__attribute__((weak)) void spriteFloorCorners(const Sprite *spr, int px, int py, int *x1, int *x2, int *x3, int *x4,
                                              int *y1, int *y2, int *y3, int *y4)
{
    const clip::ClipTileFacts *t = clipTileFacts(spr->picnum);
    int32_t w = t->xsize, h = t->ysize;
    int32_t ox = t->xoffset + spr->xoffset;
    if (spr->cstat & 0x4)
        ox = -ox;
    int32_t oy = t->yoffset + spr->yoffset;
    if (spr->cstat & 0x8)
        oy = -oy;
    // The mover's position is subtracted in corner 1 only; the others derive from it and so become
    // relative too.
    int64_t s = SineTable[spr->ang & 2047], c = SineTable[(spr->ang + 512) & 2047];
    int64_t cx = (int64_t)((w >> 1) + ox) * spr->xsize, cy = (int64_t)((h >> 1) + oy) * spr->ysize;
    int64_t rw = (int64_t)w * spr->xsize, rh = (int64_t)h * spr->ysize;
    *x1 = (int)(*x1 + ((c * cy + s * cx) >> 16) - px);
    *y1 = (int)(*y1 + ((s * cy - c * cx) >> 16) - py);
    *x2 = (int)(*x1 - ((s * rw) >> 16));
    *y2 = (int)(*y1 + ((c * rw) >> 16));
    // The minus is a negation under the cast, not a subtraction. Corners 3 and 4 are corners 2 and
    // 1 moved by this edge, so 1 to 4 run round the outline.
    int32_t ox2 = (int32_t) - ((c * rh) >> 16), oy2 = (int32_t) - ((s * rh) >> 16);
    *x3 = *x2 + ox2;
    *x4 = *x1 + ox2;
    *y3 = *y2 + oy2;
    *y4 = *y1 + oy2;
}
