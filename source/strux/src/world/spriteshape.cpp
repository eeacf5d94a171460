// Sprite shapes from the tile sizes and picture offsets; the renderer and the collision code use them.
#include "spriteshape.h"

#include "tables.h"
#include "tiles.h"

namespace
{

// A sprite whose tile number is out of range has an empty picture.
struct Picture
{
    int32_t width, height, xOffset, yOffset;
};

// The cast turns a negative tile number into one of 32768 or more, so a single comparison rejects
// it along with numbers that are too high.
Picture pictureOf(const Sprite *s)
{
    if ((uint16_t)s->picnum >= (uint16_t)TILE_COUNT)
        return {0, 0, 0, 0};
    return {tileSizes[s->picnum].x, tileSizes[s->picnum].y, tileAnims[s->picnum].xOffset, tileAnims[s->picnum].yOffset};
}

} // namespace

// Corner 1 is found first and the others are built from it, so px and py are subtracted once.
// Corners 1 to 2 run along the picture's width and 2 to 3 along its height, which puts the four in
// order around the rectangle.
void spriteFloorCorners(const Sprite *sprite, int32_t px, int32_t py, int32_t *x1, int32_t *x2, int32_t *x3,
                        int32_t *x4, int32_t *y1, int32_t *y2, int32_t *y3, int32_t *y4)
{
    Picture p = pictureOf(sprite);
    int32_t ox = p.xOffset + sprite->xoffset, oy = p.yOffset + sprite->yoffset;
    // Mirroring moves the offset to the other side, while the half width stays as it is.
    if (sprite->cstat & 0x4)
        ox = -ox;
    if (sprite->cstat & 0x8)
        oy = -oy;
    // The mask wraps any angle, negative ones too, into 0..2047; adding 512, a quarter turn, gives
    // the cosine.
    int64_t s = SineTable[sprite->ang & 2047], c = SineTable[(sprite->ang + 512) & 2047];
    int64_t cx = (int64_t)((p.width >> 1) + ox) * sprite->xsize, cy = (int64_t)((p.height >> 1) + oy) * sprite->ysize;
    int64_t rw = (int64_t)p.width * sprite->xsize, rh = (int64_t)p.height * sprite->ysize;
    *x1 = (int32_t)(*x1 + ((c * cy + s * cx) >> 16) - px);
    *y1 = (int32_t)(*y1 + ((s * cy - c * cx) >> 16) - py);
    *x2 = (int32_t)(*x1 - ((s * rw) >> 16));
    *y2 = (int32_t)(*y1 + ((c * rw) >> 16));
    int32_t ox2 = (int32_t) - ((c * rh) >> 16), oy2 = (int32_t) - ((s * rh) >> 16);
    *x3 = *x2 + ox2;
    *x4 = *x1 + ox2;
    *y3 = *y2 + oy2;
    *y4 = *y1 + oy2;
}

void spriteWallSegment(const Sprite *sprite, int32_t *x1, int32_t *x2, int32_t *y1, int32_t *y2)
{
    Picture p = pictureOf(sprite);
    int32_t ox = p.xOffset + sprite->xoffset;
    if (sprite->cstat & 0x4)
        ox = -ox;
    // Distance in texels from the base position to end 1: a tile 64 wide with offset 4 gives 36,
    // or 28 when mirrored. End 2 is then measured from the moved end 1, so *x1 and *y1 must be
    // updated first.
    int64_t t = ox + (p.width >> 1);
    int64_t a = (int64_t)sprite->xsize * SineTable[sprite->ang & 2047];
    int64_t b = (int64_t)sprite->xsize * SineTable[(sprite->ang - 512) & 2047];
    *x1 = (int32_t)(*x1 - ((a * t) >> 16));
    *x2 = (int32_t)(*x1 + ((a * p.width) >> 16));
    *y1 = (int32_t)(*y1 - ((b * t) >> 16));
    *y2 = (int32_t)(*y1 + ((b * p.width) >> 16));
}

// A tile 64 high with ysize 64 gives a height of 16384 and, when centred, an offset of 8192. Only
// the tile's y offset is subtracted, not the sprite's own yoffset.
int32_t spriteBottomOffset(const Sprite *sprite, int32_t *height, int32_t withOffset)
{
    Picture p = pictureOf(sprite);
    int32_t h = p.height * sprite->ysize * 4;
    if (height)
        *height = h;
    int32_t result = sprite->cstat & 0x80 ? h >> 1 : 0;
    if (withOffset)
        result -= sprite->ysize * p.yOffset * 4;
    return result;
}
