// GL skies: the parallax strip of panel tiles around the viewer and the six-face skybox, beyond one wall's floor or
// ceiling edge, into the span list.
#include "glwalls.h"

#include "drawrooms.h"
#include "frame.h"
#include "glfog.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "maprecords.h"
#include "mirror.h"
#include "tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int16_t glpoly_skyBitsOverride = -1;
int32_t glpoly_skyYOffset = 0;

namespace
{

struct Vec
{
    double d, u, v;
};

void store(const Vec &x, const Vec &y, const Vec &o)
{
    GlDrawState &s = glDrawState;
    s.depth[0] = x.d, s.depth[1] = y.d, s.depth[2] = o.d;
    s.u[0] = x.u, s.u[1] = y.u, s.u[2] = o.u;
    s.v[0] = x.v, s.v[1] = y.v, s.v[2] = o.v;
}

// The record of the sky tile, searched from the last down to record 1; record 0 otherwise.
const ParallaxSky &skyRecord(int32_t tile)
{
    static const ParallaxSky fresh = {65536, 0, 0, {}, 65536};
    if (parallaxSkyCount <= 0 || !parallaxSkies || !parallaxSkyKeys)
        return fresh;
    for (int32_t i = parallaxSkyCount - 1; i >= 1; i--)
        if (parallaxSkyKeys[i] == tile)
            return parallaxSkies[i];
    return parallaxSkies[0];
}

// One sky edge: a floor's (drawn in the floor direction) or a ceiling's.
struct Edge
{
    bool floor;
    float x0, x1, y0, y1;
    float at(float x) const { return x1 != x0 ? y0 + (x - x0) * (y1 - y0) / (x1 - x0) : y0; }
};

void boundary(bool floor, float xa, float ya, float xb, float yb)
{
    if (!(xb > xa))
        return;
    glDrawState.strips = 0;
    if (floor)
        glpoly_drawBoundary(xa, ya, xb, yb, 0, -1, 0, -1);
    else
        glpoly_drawBoundary(xb, yb, xa, ya, 0, -1, 0, -1);
}

// Between xa and xb: the lower (floor) or upper (ceiling) of the edge and the line from (xa, la) to (xb, lb),
// in up to two pieces split where they cross.
void boundaryBeyond(const Edge &e, float xa, float xb, float la, float lb)
{
    if (!(xb > xa))
        return;
    const float ea = e.at(xa), eb = e.at(xb);
    // For a floor the edge wins where it lies lower; for a ceiling where it lies higher.
    const float da = e.floor ? ea - la : la - ea, db = e.floor ? eb - lb : lb - eb;
    if (da >= 0 && db >= 0)
        boundary(e.floor, xa, ea, xb, eb);
    else if (da <= 0 && db <= 0)
        boundary(e.floor, xa, la, xb, lb);
    else
    {
        const float t = da / (da - db);
        const float xc = xa + t * (xb - xa), yc = la + t * (lb - la);
        if (da > 0)
        {
            boundary(e.floor, xa, ea, xc, yc);
            boundary(e.floor, xc, yc, xb, lb);
        }
        else
        {
            boundary(e.floor, xa, la, xc, yc);
            boundary(e.floor, xc, yc, xb, eb);
        }
    }
}

bool validTile(int32_t t)
{
    return t >= 0 && t < TILE_COUNT;
}

void drawParallax(const Edge &e, int32_t tile, const ParallaxSky &rec, int32_t L, const Sector &sec)
{
    const GlViewState &g = glView;
    const ViewWindow &vw = viewWindow;
    const int32_t n = 1 << L;
    const uint8_t sizeClass = tileSizeClass[tile];
    const int32_t tileH = tileSizes[tile].y;
    const double dd = 1e-7 * (double)(float)vw.width;
    const double W = (double)(1 << (sizeClass & 15)) * n;
    // A record without a y scale takes the unit scale rather than divide by zero.
    const double yscale = rec.yscale ? rec.yscale : 65536;
    const double vScale = (double)vw.screenScale * (double)(float)vw.projectionRange / (65536.0 * yscale);
    const double vv = vScale * dd;
    const int32_t h = rec.yoffset + glpoly_skyYOffset + (tileH >> 1);
    const double vo = dd * h - g.horizon * vv;
    const int32_t hexp = sizeClass >> 4;
    const double p = tileH != (1 << hexp) ? (double)(1 << (hexp + 1)) : (double)(1 << hexp);
    const double horizon = g.horizon;

    // Beyond the strip: the tile's last row below it (floor), its first row above it (ceiling).
    const double k = g.xyAspect * (1.0 / 262144);
    glDrawState.tile = (int16_t)tile;
    if (vv != 0 && std::isfinite(vv))
    {
        Vec X = {0, 0, 0}, Y, O;
        float line;
        if (e.floor)
        {
            Y = {k, 0, k * (tileH - 1)};
            O = {-horizon * k, 0, -horizon * k * (tileH - 1)};
            line = (float)((tileH * dd - vo) / vv);
        }
        else
        {
            Y = {-k, 0, 0};
            O = {horizon * k, 0, 0};
            line = (float)(-vo / vv);
        }
        store(X, Y, O);
        boundaryBeyond(e, e.x0, e.x1, line, line);
    }

    // The strip.
    // The x scale times the aspect passes 2^31 in windows narrower than 640: formed in 64 bits, not wrapped.
    const uint64_t P = (uint64_t)((int64_t)vw.screenScale * vw.yxAspect) * (uint64_t)(uint32_t)vw.projectionRange;
    Vec X = {0, (double)P * W * dd * 2.7755576e-18, 0}, Y = {0, 0, vv}, O = {dd, 0, vo};
    const int32_t ypan = e.floor ? sec.floorypan : sec.ceilingypan;
    const int32_t xpanByte = e.floor ? sec.floorxpan : sec.ceilingxpan;
    if (r_parallaxskypanning)
        O.v += ypan * dd * p / 256.0;
    const double xpan = r_parallaxskypanning ? xpanByte : 0;

    const double range = vw.projectionRange;
    const double H = g.halfWidth;
    if (tile < 0 || range <= 0 || H <= 0)
        return;
    const int32_t s = 11 - L;
    const double angle0 = (double)renderView.angleFine / 65536.0;
    // Only the edge's part in the view: a wall reaching behind the viewer starts its edge far off the screen, and
    // panels counted from there would end before the screen begins.
    const double left = std::max<double>(e.x0, 0), right = std::min<double>(e.x1, 2 * H);
    if (!(right > left))
        return;
    double x = left;
    double a = (x - H) * range / (256.0 * H) + angle0;
    int64_t panel = (int64_t)std::trunc(a) >> s;
    double E = (double)((panel + 1) * ((int64_t)1 << s));
    // A panel narrower than a pixel, or a view range taking in many turns, ends the loop: at most n + 2 panels.
    for (int32_t steps = 0; steps < n + 2; steps++)
    {
        const int32_t ptile = tile + (int8_t)rec.tileOffsets[(panel & (n - 1)) & 15];
        const double xe = x + (E - a) * 256.0 * H / range;
        const bool last = !(xe <= right);
        const float xend = (float)(last ? right : xe);
        if (validTile(ptile))
        {
            const double au = tileSizes[ptile].x == (1 << (tileSizeClass[ptile] & 15)) ? a - (E - (1 << s)) : a;
            O.u = (xpan + au * W / 2048.0) * dd - X.u * x;
            store(X, Y, O);
            glDrawState.tile = (int16_t)ptile;
            boundary(e.floor, (float)x, e.at((float)x), xend, e.at(xend));
        }
        else
            glWallCounts.skyPanelsSkipped++;
        if (last || !(xe > x))
            break;
        x = xe;
        a = E;
        E += (double)((int64_t)1 << s);
        panel++;
    }
}

struct Side
{
    double sx0, sx1, r0, r1, t0, t1; // the near-clipped ends
};

// The skybox seen beyond one edge: four sides, each with the horizontal face beyond it, then the other face.
void drawSkybox(const Edge &e, int32_t tile)
{
    const GlViewState &g = glView;
    const RenderView &view = renderView;
    const double H = g.halfWidth, horizon = g.horizon, G = g.xyAspect;
    const double c = view.cosAngle * (1.0 / 2147483648.0), s = view.sinAngle * (1.0 / 2147483648.0);
    const double k = G * (1.0 / 4194304), A = -(double)viewWindow.projectionRange / 65536.0;
    glDrawState.tile = (int16_t)tile;
    glDrawState.clamp = 1;
    glDrawState.strips = 0;
    auto face6 = [&]()
    {
        Vec X = {0, s * A, -c * A}, Y = {k, 32 * k, 32 * k};
        Vec O = {-horizon * k, 0, 0};
        O.u = 32 * O.d + (c - s * A) * H;
        O.v = 32 * O.d + (c * A + s) * H;
        store(X, Y, O);
        glpoly_skyboxFace = 6;
    };
    auto face5 = [&]()
    {
        Vec X = {0, s * A, c * A}, Y = {-k, -32 * k, -32 * k};
        Vec O = {horizon * k, 0, 0};
        O.u = 32 * O.d + (c - s * A) * H;
        O.v = 32 * O.d - (c * A + s) * H;
        store(X, Y, O);
        glpoly_skyboxFace = 5;
    };
    static const double cx[4] = {-512, 512, 512, -512}, cy[4] = {-512, -512, 512, 512};
    for (int32_t i = 0; i < 4; i++)
    {
        const int32_t j = (i + 1) & 3;
        double rx0 = cy[i] * g.cosAngle - cx[i] * g.sinAngle, d0 = cx[i] * g.cosAngleRange + cy[i] * g.sinAngleRange;
        double rx1 = cy[j] * g.cosAngle - cx[j] * g.sinAngle, d1 = cx[j] * g.cosAngleRange + cy[j] * g.sinAngleRange;
        if (d0 < 1 && d1 < 1)
            continue;
        Side sd = {0, 0, 0, 0, 0, 1};
        if (d0 < 1)
        {
            sd.t0 = (1 - d0) / (d1 - d0);
            rx0 += sd.t0 * (rx1 - rx0);
            d0 = 1;
        }
        else if (d1 < 1)
        {
            sd.t1 = (1 - d0) / (d1 - d0);
            rx1 = rx0 + sd.t1 * (rx1 - rx0);
            d1 = 1;
        }
        sd.sx0 = H + rx0 * H / d0;
        sd.sx1 = H + rx1 * H / d1;
        if (!(sd.sx0 < sd.sx1) || sd.sx1 <= e.x0 || sd.sx0 >= e.x1)
            continue;
        sd.r0 = g.yxScale / d0;
        sd.r1 = g.yxScale / d1;
        const double xa = std::max<double>(sd.sx0, e.x0), xb = std::min<double>(sd.sx1, e.x1);
        auto lerpR = [&](double x) { return sd.r0 + (x - sd.sx0) * (sd.r1 - sd.r0) / (sd.sx1 - sd.sx0); };
        const double ra = lerpR(xa), rb = lerpR(xb);
        const float topA = (float)(horizon - 8192 * ra), topB = (float)(horizon - 8192 * rb);
        const float botA = (float)(horizon + 8192 * ra), botB = (float)(horizon + 8192 * rb);

        // The horizontal face beyond the side first.
        if (e.floor)
        {
            face6();
            boundaryBeyond(e, (float)xa, (float)xb, botA, botB);
        }
        else
        {
            face5();
            boundaryBeyond(e, (float)xa, (float)xb, topA, topB);
        }

        // The side: d and u linear in screen x, v from 0 at the top edge to 64 at the bottom edge.
        Vec X, Y, O;
        const double span = sd.sx0 - sd.sx1;
        X.d = (sd.r0 - sd.r1) * G / 512 / span;
        Y.d = 0;
        O.d = sd.r0 * G / 512 - X.d * sd.sx0;
        X.u = (sd.t0 * sd.r0 - sd.t1 * sd.r1) * G * 0.125 / span;
        Y.u = 0;
        O.u = G * sd.t0 * sd.r0 * 0.125 - X.u * sd.sx0;
        X.v = 32 * X.d;
        Y.v = G / 131072;
        O.v = 32 * O.d - horizon * G / 131072;
        store(X, Y, O);
        glpoly_skyboxFace = i + 1;
        if (e.floor)
            boundaryBeyond(e, (float)xa, (float)xb, topA, topB);
        else
            boundaryBeyond(e, (float)xa, (float)xb, botA, botB);
    }
    if (e.floor)
        face5();
    else
        face6();
    boundary(e.floor, e.x0, e.y0, e.x1, e.y1);
    glDrawState.clamp = 0;
    glpoly_skyboxFace = 0;
}

} // namespace

void glpoly_drawSky(int32_t floor, int32_t sector, int32_t ns, float x0, float x1, float y0, float y1)
{
    if (sector < 0 || sector >= sectorCount || !(x1 > x0))
        return;
    const Sector &sec = sectorArray[sector];
    if (ns >= 0 && ns < sectorCount && ((floor ? sectorArray[ns].floorflags : sectorArray[ns].ceilingflags) & 1))
        return;
    int32_t tile = floor ? sec.floorpicnum : sec.ceilingpicnum;
    if (!validTile(tile))
        return;
    if (tileAnims[tile].speedType & 0xC0)
        tile += tileAnimFrameOffset(tile, 0);
    if (!validTile(tile))
        return;
    const int32_t shade = floor ? sec.floorshade : sec.ceilingshade;
    const int32_t pal = floor ? sec.floorpalnum : sec.ceilingpalnum;
    glDrawState.shade = shade;
    glDrawState.palette = pal;
    glDrawState.alpha = 0;
    glDrawState.blend = 0;
    glSpans.method = 0;
    if (!r_nofog)
        glpoly_applyFogFactor(tile, shade, sec.visibility, pal, 0.005f);

    const ParallaxSky &rec = skyRecord(tile);
    // More than 2^11 panels would shift by a negative amount: the count stays within 1..2048.
    const int32_t L =
        std::clamp<int32_t>(glpoly_skyBitsOverride != -1 ? glpoly_skyBitsOverride : rec.lognumtiles, 0, 11);
    const int32_t n = 1 << L;
    if (n > 1)
        for (int32_t i = 1; i < std::min<int32_t>(n, 16); i++)
            if (rec.tileOffsets[i] != rec.tileOffsets[0])
            {
                glDrawState.clamp = (uint8_t)(r_parallaxskyclamping != 0);
                break;
            }
    glDrawState.drawingSky = 1;
    const Edge e = {floor != 0, x0, x1, y0, y1};
    if (r_hightile && hightile_findSkybox(tile, pal, 0))
        drawSkybox(e, tile);
    else
        drawParallax(e, tile, rec, L, sec);
    glDrawState.clamp = 0;
    glDrawState.drawingSky = 0;
    glpoly_skyboxFace = 0;
    if (!r_nofog && glpoly_paletteProgramCurrent())
        glpoly_setFogUniform(1);
}
