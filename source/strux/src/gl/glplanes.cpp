// GL floors and ceilings: the perspective mapping of flat, relatively aligned and sloped planes, their fog, and
// their edge along one wall into the span list; the plane heights and the walls' vertical mapping.
#include "glwalls.h"

#include "drawrooms.h"
#include "frame.h"
#include "glfog.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "hightile.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "tiles.h"

#include <cmath>
#include <cstring>

// Describes planes and walls as linear functions of the screen position: depth, u and v each get a
// factor for x, a factor for y and a constant, kept in glDrawState for the polygon drawer to
// divide. The plane path reads glPlane and the view, builds these factors, sets fog, then passes
// one edge to glpoly_drawBoundary with glSpans.method saying how to draw. The wall path only fills
// v, and takes the tile and the depth factors from glDrawState, so both must be set before it
// runs.
GlPlaneRecord glPlane;
GlWallCounts glWallCounts;

namespace
{

// A float coordinate as the integer the height functions take; far outside any map it saturates.
int32_t toCoordinate(float v)
{
    // The negated test also catches NaN, which becomes 0, while very low values and minus infinity
    // become INT32_MIN. The bounds are the floats next to the int32_t limits; casting beyond the
    // limits would be undefined.
    if (!(v > -2147483520.0f))
        return v == v ? INT32_MIN : 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    return (int32_t)v;
}

bool validSector(int32_t s)
{
    return s >= 0 && s < sectorCount;
}

// One coefficient, the factor of x, the factor of y or the constant, for depth, u and v together.
// store turns three of these into the per-quantity arrays of glDrawState.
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

// The three values solved so that a sx + b sy + c gives w[k] at the points (px[k], py[k]); false when singular.
bool solve3(const double *px, const double *py, const double *w, double det, double *out)
{
    // Cramer's rule, with det computed by the caller from the same points. For (0,0), (1,0), (0,1)
    // with w = 1, 3, 4, det is 1 and the result is 2 sx + 3 sy + 1.
    out[0] = (w[0] * (py[1] - py[2]) + w[1] * (py[2] - py[0]) + w[2] * (py[0] - py[1])) / det;
    out[1] = (w[0] * (px[2] - px[1]) + w[1] * (px[0] - px[2]) + w[2] * (px[1] - px[0])) / det;
    out[2] = (w[0] * (px[1] * py[2] - px[2] * py[1]) + w[1] * (px[2] * py[0] - px[0] * py[2]) +
              w[2] * (px[0] * py[1] - px[1] * py[0])) /
             det;
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

} // namespace

int32_t glpoly_sectorFloorZ(int32_t sector, float x, float y)
{
    if (!validSector(sector))
        return 0;
    return sectorFloorZAt(&sectorArray[sector], toCoordinate(x), toCoordinate(y));
}

int32_t glpoly_sectorCeilingZ(int32_t sector, float x, float y)
{
    if (!validSector(sector))
        return 0;
    return sectorCeilingZAt(&sectorArray[sector], toCoordinate(x), toCoordinate(y));
}

float glpoly_fastInvSqrt(float value)
{
    // A bit-level first estimate refined by one Newton step, so the result is close but not exact.
    // The value must be positive: 0 gives a large finite number, not infinity.
    uint32_t i;
    std::memcpy(&i, &value, sizeof i);
    i = 0x5f375a86u - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    return y * (1.5f - 0.5f * value * y * y);
}

void glpoly_setupWallTexGradients(int32_t refZ, int32_t yPan, int32_t yRepeat, float r0, float r1, float x0, float x1,
                                  int32_t panCorrect)
{
    GlDrawState &s = glDrawState;
    const int32_t tile = s.tile;
    const bool valid = tile >= 0 && tile < TILE_COUNT;
    const int32_t height = valid ? tileSizes[tile].y : 0;
    // The size class's high nibble gives a power of two, doubled when the tile is taller: 64 for a
    // height of 96 becomes 128.
    int32_t p = valid ? 1 << (tileSizeClass[tile] >> 4) : 1;
    if (p < height)
        p <<= 1;
    const double horizon = glView.horizon, ez = renderView.z;
    // The screen rows of refZ at the wall's two ends; v is made zero along the line between them.
    const double t0 = ((double)refZ - ez) * r0 + horizon;
    const double t1 = ((double)refZ - ez) * r1 + horizon;
    const double span = (double)x1 - x0;
    // Only the x factor and the constant of depth enter here. A wall without width or with r0 of 0
    // gets no vertical scale, which leaves the pan alone and avoids dividing by zero.
    double t = (span != 0 && r0 != 0) ? ((s.depth[0] * x0 + s.depth[2]) * yRepeat) / (span * r0 * 2048.0) : 0.0;
    int32_t pan = yPan & 255;
    if (glinfo.npot && r_npotwallmode == 1 && !r_hightile && height > 0)
    {
        t *= (double)height / p;
        p = height;
    }
    else if (!(glinfo.npot && r_npotwallmode == 2) && panCorrect)
    {
        // The rows a power-of-two texture adds below a shorter tile are skipped by a pan near the wrap.
        const int32_t g = (int32_t)std::lround(255.0 / p * (p - height));
        // With p = 128 and height = 96, g is 64, so a pan of 200 becomes 136 while 192 and below
        // stay as they are.
        if (pan > 256 - g)
            pan -= g;
    }
    // The pan counts 256ths of p: 136 with p = 128 is 68 texels.
    const double fy = (double)pan * p / 256.0;
    double xv = (t0 - t1) * t, yv = span * t;
    double ov = -xv * x0 - yv * t0;
    // Adding a multiple of depth to v shifts v / depth by that constant over the whole wall, which
    // is how a pan survives the perspective division.
    xv += fy * s.depth[0];
    yv += fy * s.depth[1];
    ov += fy * s.depth[2];
    s.v[0] = xv, s.v[1] = yv, s.v[2] = ov;
}

void glpoly_drawFlatPlane(float m0x, float m0y, float m1x, float m1y, float ryp0, float ryp1, float x0, float x1,
                          float y0, float y1, int32_t sectorAndSide)
{
    const GlViewState &g = glView;
    const RenderView &view = renderView;
    const GlPlaneRecord &pl = glPlane;
    // The low 12 bits hold the sector and the next bit marks a floor: 4101 is the floor of sector
    // 5.
    const int32_t sector = sectorAndSide & 4095;
    const bool floor = (sectorAndSide & 4096) != 0;
    if (!validSector(sector))
        return;
    // A local copy, because the alignment code below changes bits that later steps read.
    int32_t o = pl.stat;
    const double px = view.x, py = view.y, pz = view.z;
    const double vs = view.sinAngle, vc = view.cosAngle;
    double sA = px, sB = py, t = vs, c = vc;

    // Relative alignment follows the sector's first wall; one of zero length leaves the plane unaligned.
    if (o & 64)
    {
        const Sector &sec = sectorArray[sector];
        const int32_t w0 = sec.firstwall;
        const int32_t w1 = (w0 >= 0 && w0 < wallCount) ? wallArray[w0].nextpoint : -1;
        const float ex = w1 >= 0 && w1 < wallCount ? (float)wallArray[w1].x - (float)wallArray[w0].x : 0.0f;
        const float ey = w1 >= 0 && w1 < wallCount ? (float)wallArray[w1].y - (float)wallArray[w0].y : 0.0f;
        if (ex != 0 || ey != 0)
        {
            // E and F are the wall's unit direction. The eye position and the view direction are
            // both turned into the wall's frame, so the mapping below works as for an unaligned
            // plane.
            const float r = glpoly_fastInvSqrt(ex * ex + ey * ey);
            const double E = ex * r, F = ey * r;
            const double ax = px - wallArray[w0].x, ay = py - wallArray[w0].y;
            sA = E * ax + F * ay;
            sB = E * ay - F * ax;
            t = vs * E - vc * F;
            c = vc * E + vs * F;
            // Flips the axis across the wall. It is v at first, but ends up as u when bit 4 swaps
            // the axes, hence the choice of mirror bit.
            o ^= (o & 4) ? 16 : 32;
        }
        else
        {
            // With the bit cleared, the slope stretching further down is skipped too.
            o &= ~64;
            glWallCounts.flatFallbacks++;
        }
    }

    Vec X = {0, 0, 0}, Y = {g.xyAspect, 0, 0}, O = {0, 0, 0};
    // Depth is proportional to the distance from the horizon row, divided by the height
    // difference. A slope keeps the unit plane, and so does a plane at eye level, which would
    // divide by zero.
    if (!(o & 2) && pl.z != view.z)
        Y.d /= ((double)pl.z - pz);
    O.d = -(double)g.horizon * Y.d;

    if (o & 8)
    {
        // Bit 8 doubles the factors, so the tile repeats twice as often.
        sB *= -1.0 / 8, t *= 1.0 / 2097152, c *= 1.0 / 2097152, sA *= 1.0 / 8;
    }
    else
    {
        sB *= -1.0 / 16, t *= 1.0 / 4194304, c *= 1.0 / 4194304, sA *= 1.0 / 16;
    }
    const double R = viewWindow.projectionRange, H = g.halfWidth;
    X.u = R * t * (-1.0 / 65536);
    X.v = R * c * (-1.0 / 65536);
    Y.u = Y.d * sA;
    Y.v = Y.d * sB;
    O.u = H * (c - X.u) + sA * O.d;
    O.v = O.d * sB - H * (t + X.v);

    if (o & 4)
    {
        // The swap must precede the mirroring, since bits 16 and 32 refer to the axes after it.
        std::swap(X.u, X.v);
        std::swap(Y.u, Y.v);
        std::swap(O.u, O.v);
    }
    if (o & 16)
        X.u = -X.u, Y.u = -Y.u, O.u = -O.u;
    if (o & 32)
        X.v = -X.v, Y.v = -Y.v, O.v = -O.v;

    const int32_t pic = pl.picture;
    const uint8_t sizeClass = (pic >= 0 && pic < TILE_COUNT) ? tileSizeClass[pic] : 0;
    // A pan of 256 is one full power-of-two tile size: nibble 6 and pan 128 give 64 * 128 / 256 =
    // 32 texels. A picture out of range counts as size 1.
    double panU = (double)(1 << (sizeClass & 15)) * pl.xPan / 256.0;
    double panV = (double)(1 << (sizeClass >> 4)) * pl.yPan / 256.0;
    const double slope = pl.slope / 4096.0;
    if ((o & 64) && (o & 2))
    {
        // Shrinks the pan by the factor the slope stretch applies later, so the two cancel and the
        // pan keeps its length. A slope of 4096 gives about 0.707 here and 1.414 there.
        const double f = glpoly_fastInvSqrt((float)(slope * slope + 1));
        if (o & 4)
            panU *= f;
        else
            panV *= f;
    }
    // X needs no pan term because its depth factor is still 0 here.
    Y.u += Y.d * panU;
    O.u += O.d * panU;
    Y.v += Y.d * panV;
    O.v += O.d * panV;

    int32_t method = (o >> 7) & 3;
    if (o & 2)
    {
        // The mapping of the unit plane at three points of the slope, solved for the screen positions.
        const double qx = (double)m0x + ((double)m1y - m0y), qy = (double)m0y - ((double)m1x - m0x);
        const double height = pl.heightAt ? pl.heightAt(sector, (float)qx, (float)qy) : pl.z;
        const double r2 = 1.0 / ((qx - px) * g.cosAngleRange + (qy - py) * g.sinAngleRange);
        const double sx[3] = {x0, x1, H + r2 * H * ((qy - py) * g.cosAngle - (qx - px) * g.sinAngle)};
        const double sy[3] = {y0, y1, g.horizon + r2 * g.yxScale * (height - pz)};
        const double rr[3] = {ryp0, ryp1, r2 * g.yxScale};
        double wd[3], wu[3], wv[3];
        for (int32_t k = 0; k < 3; k++)
        {
            // A map point appears in the same column on the unit plane and on the slope; only its
            // row differs. Its depth, u and v are therefore read at the unit plane's row and tied
            // to the slope's row.
            const double ux = sx[k], uy = g.horizon + rr[k];
            wd[k] = X.d * ux + Y.d * uy + O.d;
            wu[k] = X.u * ux + Y.u * uy + O.u;
            wv[k] = X.v * ux + Y.v * uy + O.v;
        }
        // Twice the signed area of the screen triangle; 0 means the points are in line.
        const double det = sx[0] * (sy[1] - sy[2]) + sx[1] * (sy[2] - sy[0]) + sx[2] * (sy[0] - sy[1]);
        double a[3], b[3], e[3];
        // A degenerate slope (p2 at the eye, three points in a line) draws nothing but still closes its spans.
        if (std::isfinite(r2) && det != 0 && std::isfinite(det) && solve3(sx, sy, wd, det, a) &&
            solve3(sx, sy, wu, det, b) && solve3(sx, sy, wv, det, e))
        {
            X = {a[0], b[0], e[0]};
            Y = {a[1], b[1], e[1]};
            O = {a[2], b[2], e[2]};
            if (o & 64)
            {
                const double f = std::sqrt(slope * slope + 1);
                if (o & 4)
                    X.u *= f, Y.u *= f, O.u *= f;
                else
                    X.v *= f, Y.v *= f, O.v *= f;
            }
        }
        else
        {
            // The unit plane's factors stay in place, and method -1 makes the polygon drawer
            // return before using them.
            method = -1;
            glWallCounts.flatFallbacks++;
        }
    }
    store(X, Y, O);

    glSpans.method = method;
    // glDrawState outlives each call, so values left by an earlier surface are cleared.
    glDrawState.strips = 0;
    glDrawState.alpha = 0;
    glDrawState.blend = 0;

    if (!r_nofog)
    {
        const int32_t pal = pl.palette & 255;
        // The fog takes the plane's shade unless a flag turns it off, and a nonzero fog palette
        // replaces the plane's own.
        const int32_t shade = ((glpoly_globalFlags & 4) || (hightileTints[pal].flags & 0x200)) ? 0 : pl.shade;
        glpoly_applyFog(pic, shade, sectorArray[sector].visibility, pl.fogPalette ? pl.fogPalette : pl.palette);
    }

    const float viewX = (float)view.x, viewY = (float)view.y;
    if (floor)
    {
        // Seen from below, the floor closes its spans but shows nothing.
        if (pl.heightAt && pl.heightAt(sector, viewX, viewY) < view.z)
            glSpans.method = -1;
        glpoly_drawBoundary(x0, y0, x1, y1, 0, -1, 0, -1);
    }
    else
    {
        // Larger z lies lower, so a ceiling with a larger z than the eye is seen from above and
        // hidden in the same way.
        if (pl.heightAt && pl.heightAt(sector, viewX, viewY) > view.z)
            glSpans.method = -1;
        glpoly_drawBoundary(x1, y1, x0, y0, 0, -1, 0, -1);
    }
    // Puts the default back so a -1 set here does not hide what is drawn next.
    glSpans.method = 0;
}
