// The line map: outlines of the seen sectors, markers of their blocking sprites and the players' top views.
#include "overlays.h"

#include "baselayer.h"
#include "frame.h"
#include "gamestate.h"
#include "hud.h"
#include "mapfile.h"
#include "maprecords.h"
#include "palette.h"
#include "render2d.h"
#include "settings.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#if THORNVEL_GL
#include "glrenderer.h"
#include "hooks.h"
#endif

// Draws the map in layers through one shared transform. Screen_DrawOverheadMap builds a
// MapTransform from the view's position, angle and zoom, then hands it to the passes for edges
// towards unseen sectors, sprites, solid walls and players. The first three turn world points into
// offsets from the screen centre and send their lines through this replaceable pointer. Players
// are drawn last as scaled tiles, after the screen aspect is applied again. The sector passes
// consult the automap bits and skip sectors not yet seen.
MapLineDrawer Screen_DrawMapLine = renderLineShaded;

namespace
{

// The product is formed in 64 bits, and the shift rounds down, also below zero: -1 times 1 gives
// -1, not 0.
inline int32_t mulscale16(int32_t a, int32_t b)
{
    return (int32_t)(((int64_t)a * b) >> 16);
}

// A full turn is 2048 steps and the mask wraps negative angles too: -512 reads entry 1536. Adding
// 512 gives the cosine.
inline int32_t sine(int32_t a)
{
    return SineTable[a & 2047];
}

// One bit per sector, eight to a byte: sector 13 is bit 5 of byte 1.
bool seen(int32_t s)
{
    return s >= 0 && s < MAX_SECTORS && (automapSectorSeen[s >> 3] & (1 << (s & 7)));
}

bool validTile(int32_t t)
{
    return t >= 0 && t < MAX_TILES;
}

// 0 for a picture outside the tiles, which drawSolidWalls takes as nothing to draw.
int32_t tileWidth(int32_t t)
{
    return validTile(t) ? tileSizes[t].x : 0;
}

int32_t tileHeight(int32_t t)
{
    return validTile(t) ? tileSizes[t].y : 0;
}

// The map's transform of one frame: the centre, the turned and zoomed axes and the aspect.
struct MapTransform
{
    int32_t x, y;
    // The axes in 16.16, sine times zoom; xv2 and yv2 are the same two with the aspect q applied,
    // for screen y.
    int32_t xv, yv, xv2, yv2;
    int32_t q;
    int32_t cx, cy; // the screen centre in 1/4096 pixel

    // Gives an offset from the screen centre in 1/4096 pixel; line() adds the centre. With xv and
    // xv2 at 65536 and yv and yv2 at 0, a point 4096 units to the right of the map centre lands
    // one pixel right. The differences are 64 bits wide because their products with the axes can
    // exceed 32.
    void point(int32_t px, int32_t py, int32_t *sx, int32_t *sy) const
    {
        const int64_t ox = (int64_t)px - x, oy = (int64_t)py - y;
        *sx = (int32_t)((ox * xv - oy * yv) >> 16);
        *sy = (int32_t)((oy * xv2 + ox * yv2) >> 16);
    }
    void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) const
    {
        Screen_DrawMapLine(x1 + cx, y1 + cy, x2 + cx, y2 + cy, colour);
    }
    void worldLine(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t colour) const
    {
        int32_t x1, y1, x2, y2;
        point(ax, ay, &x1, &y1);
        point(bx, by, &x2, &y2);
        line(x1, y1, x2, y2, colour);
    }
};

bool validWall(int32_t w)
{
    return w >= 0 && w < wallCount;
}

// Draws the borders between a seen sector and an unseen one. Walls without a neighbour are left to
// drawSolidWalls.
void drawUnseenEdges(const MapTransform &m, int32_t colour)
{
    for (int32_t i = sectorCount - 1; i >= 0; i--)
    {
        if (!seen(i))
            continue;
        const Sector &sec = sectorArray[i];
        for (int32_t k = 0; k < sec.wallcount; k++)
        {
            const int32_t w = sec.firstwall + k;
            if (!validWall(w))
                break;
            const Wall &wall = wallArray[w];
            const int32_t nw = wall.backwall;
            if (nw < 0)
                continue;
            const int32_t ns = wall.backsector;
            if (ns < 0 || ns >= sectorCount)
                continue;
            const Sector &next = sectorArray[ns];
            const uint16_t otherCstat = validWall(nw) ? wallArray[nw].cstat : 0;
            // A join with equal floors and ceilings shows no edge, unless either side of the wall
            // has one of the 0x30 bits.
            if (next.ceilingz == sec.ceilingz && next.floorz == sec.floorz && !((wall.cstat | otherCstat) & 0x30))
                continue;
            if (seen(ns) || !validWall(wall.nextpoint))
                continue;
            const Wall &to = wallArray[wall.nextpoint];
            m.worldLine(wall.x, wall.y, to.x, to.y, colour);
        }
    }
}

// Three lines meet at the tip: one from the tail and one from each side. The side points are the
// direction turned by a quarter, which swaps x and y, so the turned vector is first kept without
// aspect (x2, y2) and only the parts used vertically are scaled (x3, y3).
void drawArrow(const MapTransform &m, const Sprite &s, int32_t colour)
{
    int32_t x1, y1;
    m.point(s.x, s.y, &x1, &y1);
    const int64_t dx = sine(s.ang + 512) >> 7, dy = sine(s.ang) >> 7;
    const int32_t x2 = (int32_t)((dx * m.xv - dy * m.yv) >> 16);
    const int32_t y2 = (int32_t)((dy * m.xv + dx * m.yv) >> 16);
    const int32_t x3 = mulscale16(x2, m.q), y3 = mulscale16(y2, m.q);
    const int32_t tipX = x1 + x2, tipY = y1 + y3;
    m.line(x1 - x2, y1 - y3, tipX, tipY, colour);
    m.line(x1 - y2, y1 + x3, tipX, tipY, colour);
    m.line(x1 + y2, y1 - x3, tipX, tipY, colour);
}

// The line runs across the sprite's facing, as wide as its picture. The caller must have checked
// the tile, since tileAnims is read without a range test.
void drawLaserLine(const MapTransform &m, const Sprite &s, int32_t colour)
{
    const int32_t tile = s.picnum;
    int32_t xo = tileAnims[tile].xOffset + s.xoffset;
    if (s.cstat & 0x4)
        xo = -xo;
    const int32_t dax = sine(s.ang) * s.xsize, day = sine(s.ang + 1536) * s.xsize;
    const int32_t l = tileWidth(tile);
    // Pixels from the line's start to the sprite's position: a 32 wide picture without offset
    // starts 16 before it and ends 16 after.
    const int32_t k = (l >> 1) + xo;
    const int32_t ax = s.x - mulscale16(dax, k), ay = s.y - mulscale16(day, k);
    m.worldLine(ax, ay, ax + mulscale16(dax, l), ay + mulscale16(day, l), colour);
}

// Finds one corner from the picture's centre offset, then steps along the width and height for the
// other three. At angle 0, with c at 16384, a 64 by 64 picture of size 64 gives dax 2048, so py[0]
// is y - 512 and py[1] is y + 512. The tile must be valid here too.
void drawFloorOutline(const MapTransform &m, const Sprite &s, int32_t colour)
{
    const int32_t tile = s.picnum;
    int32_t xo = tileAnims[tile].xOffset + s.xoffset, yo = tileAnims[tile].yOffset + s.yoffset;
    if (s.cstat & 0x4)
        xo = -xo;
    if (s.cstat & 0x8)
        yo = -yo;
    const int32_t c = sine(s.ang + 512), sn = sine(s.ang);
    const int32_t dax = ((tileWidth(tile) >> 1) + xo) * s.xsize, day = ((tileHeight(tile) >> 1) + yo) * s.ysize;
    int32_t px[4], py[4];
    px[0] = s.x + (int32_t)(((int64_t)sn * dax + (int64_t)c * day) >> 16);
    py[0] = s.y + (int32_t)(((int64_t)sn * day - (int64_t)c * dax) >> 16);
    int32_t l = tileWidth(tile) * s.xsize;
    px[1] = px[0] - mulscale16(sn, l);
    py[1] = py[0] + mulscale16(c, l);
    l = tileHeight(tile) * s.ysize;
    px[2] = px[1] - mulscale16(c, l);
    py[2] = py[1] - mulscale16(sn, l);
    px[3] = px[0] - mulscale16(c, l);
    py[3] = py[0] - mulscale16(sn, l);
    // The mask joins the last corner to the first.
    for (int32_t i = 0; i < 4; i++)
        m.worldLine(px[i], py[i], px[(i + 1) & 3], py[(i + 1) & 3], colour);
}

void drawSprites(const MapTransform &m, int32_t viewedSprite)
{
    for (int32_t i = sectorCount - 1; i >= 0; i--)
    {
        if (!seen(i))
            continue;
        for (int32_t j = spriteLists.sectorHead[i]; j >= 0 && j < MAX_SPRITES; j = spriteLists.sectorNext[j])
        {
            const Sprite &s = spriteArray[j];
            // 257 is compared as a whole value: a sprite with bits 0x1 and 0x100 and no others is
            // left out, but the same bits with 0x10 or 0x20 go on.
            if (j == viewedSprite || (s.cstat & 0x8000) || s.cstat == 257 || s.xsize == 0)
                continue;
            const int32_t colour = paletteReferenceColors[(s.cstat & 0x1) ? 5 : 6];
            if (!(s.cstat & 0x101))
                continue;
            // These two bits choose the marker; both set together draw nothing.
            switch (s.cstat & 0x30)
            {
            case 0:
                drawArrow(m, s, colour);
                break;
            case 0x10:
                // Sizes of pictures outside the tiles are not read: such a sprite has no line.
                if (s.picnum == LASERLINE && validTile(s.picnum))
                    drawLaserLine(m, s, colour);
                break;
            case 0x20:
                if (validTile(s.picnum))
                    drawFloorOutline(m, s, colour);
                break;
            default:
                break;
            }
        }
    }
}

// Neighbouring walls share a corner, so the end of the last drawn wall is kept with its wall
// number in k. When wall 5 follows wall 4, it starts from the point already computed; after a gap
// the start is transformed anew.
void drawSolidWalls(const MapTransform &m, int32_t colour)
{
    for (int32_t i = sectorCount - 1; i >= 0; i--)
    {
        if (!seen(i))
            continue;
        const Sector &sec = sectorArray[i];
        int32_t k = -1;
        int32_t lastX = 0, lastY = 0;
        for (int32_t n = 0; n < sec.wallcount; n++)
        {
            const int32_t w = sec.firstwall + n;
            if (!validWall(w))
                break;
            const Wall &wall = wallArray[w];
            if (wall.backwall >= 0 || !tileWidth(wall.picnum) || !tileHeight(wall.picnum) || !validWall(wall.nextpoint))
                continue;
            int32_t x1, y1;
            if (w == k)
                x1 = lastX, y1 = lastY;
            else
                m.point(wall.x, wall.y, &x1, &y1);
            k = wall.nextpoint;
            m.point(wallArray[k].x, wallArray[k].y, &lastX, &lastY);
            m.line(x1, y1, lastX, lastY, colour);
        }
    }
}

// The guard ends the walk after MAX_PLAYERS steps, even if the list of next players loops.
void drawPlayers(const MapTransform &m, int16_t angle, int32_t zoom)
{
    const int32_t flags = Game_LiveTypeFlags();
    int32_t guard = 0;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS && guard < MAX_PLAYERS; p = g_playerListNext[p], guard++)
    {
        const PlayerState *ps = g_playerState[p];
        if (!ps)
            continue;
        const int32_t si = ps->spriteIndex;
        if (si < 0 || si >= MAX_SPRITES)
            continue;
        const Sprite &s = spriteArray[si];
        int32_t ox = 0, oy = 0;
        int16_t a = 0;
        if (p == g_viewPlayer)
        {
            // Otherwise the viewed player keeps offset 0 and angle 0: the middle of the map,
            // pointing up.
            if (g_settings.mapFollow)
                continue;
        }
        else
        {
            // Other players appear only in game types with this flag.
            if (!(flags & 0x200))
                continue;
            const int32_t dx = s.x - m.x, dy = s.y - m.y;
            ox = mulscale16(dx, m.xv) - mulscale16(dy, m.yv);
            oy = mulscale16(dx, m.yv2) + mulscale16(dy, m.xv2);
            a = (int16_t)((s.ang - angle) & 2047);
        }
        int32_t tile = APLAYERTOP;
        // While walking on the ground the picture moves through four tiles, changing every 16
        // ticks.
        if (s.velx > 16 && ps->onGround)
            tile += (totalclock.ticks >> 4) & 3;
        if (tile < 0 || tile >= MAX_TILES)
            continue;
        const int32_t height = ps->floorZ - ps->position[2];
        // Players higher above the floor are drawn larger. A height of 8192 gives 32; with ysize
        // 42 and zoom 768 that is 74 * 768 = 56832 before the aspect. The result is then held
        // between 22000 and 131072.
        int64_t z = (int64_t)(((height < 0 ? -height : height) >> 8) + s.ysize) * zoom;
        z = (z * m.q) >> 16;
        const int32_t z32 = z > 131072 ? 131072 : z < 22000 ? 22000 : (int32_t)z;
        // The offsets are in 1/4096 pixel, so a shift by 4 makes them 16.16; xdim << 15 is half
        // the screen width in the same format.
        Screen_DrawTile((ox << 4) + (xdim << 15), (oy << 4) + (ydim << 15), z32, a, (int16_t)tile, s.shade,
                        (uint8_t)Player_GetSpritePal(ps), 0, 0, 0, viewWindow.x1, viewWindow.y1, viewWindow.x2,
                        viewWindow.y2);
    }
}

} // namespace

void Screen_DrawOverheadMap(int32_t x, int32_t y, int32_t zoom, int16_t angle)
{
    const int32_t h = (xdim * 5) / 8;
    // The ratio compares a 16:10 screen of this width with 320 x 200: 640 gives h = 400 and
    // exactly 65536. A width of 0 would divide by zero and takes 65536 directly.
    renderSetProjection(65536, xdim > 0 ? (int32_t)(((int64_t)(h * 320) << 16) / (xdim * 200)) : 65536);
    MapTransform m;
    m.x = x;
    m.y = y;
    // These axes put the view direction upwards. At angle 0 xv is 0 and yv is negative, so a point
    // ahead of the centre, at larger x, keeps screen x and gets a smaller y.
    m.xv = sine(-angle) * zoom;
    m.yv = sine(1536 - angle) * zoom;
    // Read after renderSetProjection, so that the map uses the aspect in force once that call is
    // done.
    m.q = viewWindow.yxAspect;
    m.xv2 = mulscale16(m.xv, m.q);
    m.yv2 = mulscale16(m.yv, m.q);
    m.cx = xdim << 11;
    m.cy = ydim << 11;

#if THORNVEL_GL
    // Decided once, so that the fog is turned on again below exactly when it was turned off here.
    const bool fogOff = renderMode > 2 && glpoly_setFogUniformHook;
    if (fogOff)
        glpoly_setFogUniformHook(0);
#endif
    const int32_t grey = paletteReferenceColors[7];
    drawUnseenEdges(m, grey);
    // Without a valid viewed player the sprite number is -1, which matches no sprite in the lists.
    const PlayerState *viewed = g_viewPlayer >= 0 && g_viewPlayer < MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
    drawSprites(m, viewed ? viewed->spriteIndex : -1);
    drawSolidWalls(m, grey);
#if THORNVEL_GL
    if (fogOff)
        glpoly_setFogUniformHook(1);
#endif
    // Has to follow the line passes, which rely on the map's projection. The transform keeps its
    // own copy of the aspect, so player positions still agree with the lines.
    renderApplyScreenAspect();
    drawPlayers(m, angle, zoom);
}
