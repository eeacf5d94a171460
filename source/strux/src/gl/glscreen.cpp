// GL screen tiles: rotatesprite's tiles as one flat textured polygon each, or the tile's HUD model placed in front
// of the eye.
#include "glscreen.h"

#include "baselayer.h"
#include "frame.h"
#include "glfuncs.h"
#include "glmodel.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glsprites.h"
#include "glstate.h"
#include "gltexture.h"
#include "hooks.h"
#include "maprecords.h"
#include "rotatesprite.h"
#include "tables.h"
#include "tiles.h"

#include <cmath>
#include <cstring>

// Draws rotatesprite tiles over the frame. glpoly_drawRotatedTile either hands a tile with a HUD
// placement to glpoly_drawScreenTileModel, or computes four corners, derives texture planes from
// them, clips to the window and passes the polygon to the sink. Both paths temporarily overwrite
// glView and parts of glDrawState, which the scene pass also uses, and put the saved values back
// before returning. The two variables here remember at which model clock value the depth buffer
// was last cleared for screen models.
uint32_t glpoly_screenModelClearedAt = 0;
uint8_t glpoly_screenModelClearedOnce = 0;

namespace
{

void drawThroughPolygonDrawer(const float *xy, int32_t count, int32_t method)
{
    glpoly_drawPoly(xy, count, method);
}

template <typename F, typename... A> void call(F f, A... a)
{
    if (f)
        f(a...);
}

// The mask wraps any angle into one turn of 2048, negative ones included: -1 reads entry 2047.
// Adding 512 to the angle gives the cosine.
inline int32_t sine(int32_t a)
{
    return SineTable[a & 2047];
}

// The flat screen projection: pixel (x, y) at depth 1 lands on the same pixel.
void loadScreenProjection(void)
{
    float m[16] = {};
    m[0] = 1;
    // Input x and y share one scale, so y is stretched by the screen's aspect ratio. The load
    // replaces whichever matrix is current; callers select GL_PROJECTION first.
    m[5] = ydim > 0 ? (float)xdim / (float)ydim : 1.0f;
    m[10] = 1.0001f;
    m[11] = 1;
    m[14] = -0.0001f;
    call(gl.LoadMatrixf, m);
}

// Keeps the points with sign x (coordinate axis) >= sign x bound; the new count.
int32_t clipAxis(const float *in, int32_t n, float *out, int32_t axis, float bound, float sign)
{
    int32_t m = 0;
    // Walks the closed polygon edge by edge, so the last point pairs with the first. Input and
    // output must be different arrays, because point 0 is read again at the end. An empty input
    // gives 0.
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        const float d0 = sign * (in[i * 2 + axis] - bound), d1 = sign * (in[j * 2 + axis] - bound);
        if (d0 >= 0)
        {
            out[m * 2] = in[i * 2];
            out[m * 2 + 1] = in[i * 2 + 1];
            m++;
        }
        if ((d0 >= 0) != (d1 >= 0))
        {
            // Fraction along the edge where it meets the bound: from 0 to 10 with bound 4 the
            // distances are -4 and 6, so t is 0.4.
            const float t = d0 / (d0 - d1);
            out[m * 2] = in[i * 2] + t * (in[j * 2] - in[i * 2]);
            out[m * 2 + 1] = in[i * 2 + 1] + t * (in[j * 2 + 1] - in[i * 2 + 1]);
            // Written exactly, so rounding cannot leave the point slightly outside the bound.
            out[m * 2 + axis] = bound;
            m++;
        }
    }
    return m;
}

} // namespace

// The flat tile path sends its finished polygon through this pointer, so the receiver can be
// replaced; null drops the polygon.
void (*glpoly_screenTileSink)(const float *xy, int32_t count, int32_t method) = drawThroughPolygonDrawer;

int32_t glpoly_screenTileCorners(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t orientation,
                                 int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2, float *corners)
{
    const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
    int32_t ox = 0, oy = 0;
    // Without bit 0x10 the position names the tile's middle plus its own offset; with it, the
    // tile's top left corner, so both offsets stay 0.
    if (!(orientation & 0x10))
    {
        ox = (tw >> 1) + tileAnims[tile].xOffset;
        oy = (th >> 1) + tileAnims[tile].yOffset;
    }
    if (orientation & 4)
        oy = th - oy;
    int32_t yxa = 65536, xya = 65536;
    rotatespriteScaleCoords(&x, &y, &zoom, orientation, cx1 + cx2, cy1 + cy2, &yxa, &xya);
    // The divisor is 65536 * 16384, so a zoom of 65536 at angle 0 gives c = 1 and s = 0, one
    // screen pixel per texel before the aspect is applied.
    const double s = (double)zoom * sine(angle) / 1073741824.0, c = (double)zoom * sine(angle + 512) / 1073741824.0;
    double sx = s * xya / 65536.0, cx = c * xya / 65536.0;
    // For this pair of bits the horizontal aspect correction is left out.
    if ((orientation & 0x0A) == 0x08)
    {
        sx = s;
        cx = c;
    }
    // Only the first corner is floored; the others are measured from it before rounding, so the
    // tile's size does not depend on the fraction of its position. With c 1, s 0, a 64 by 64 tile
    // centred at (160, 100) and no offsets, the corners start at (128, 68) and the opposite one is
    // (192, 132).
    const double p0x = std::floor(x / 65536.0 - cx * ox + sx * oy), p0y = std::floor(y / 65536.0 - s * ox - c * oy);
    const double p1x = p0x + cx * tw, p1y = p0y + s * tw;
    const double p3x = p0x - sx * th, p3y = p0y + c * th;
    const double p2x = p1x + p3x - p0x, p2y = p1y + p3y - p0y;
    // std::round rounds halves away from zero.
    const float out[8] = {(float)p0x,
                          (float)p0y,
                          (float)std::round(p1x),
                          (float)std::round(p1y),
                          (float)std::round(p2x),
                          (float)std::round(p2y),
                          (float)std::round(p3x),
                          (float)std::round(p3y)};
    std::memcpy(corners, out, sizeof out);
    return 4;
}

void glpoly_drawRotatedTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                            int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                            int32_t cy2, int32_t id)
{
    if (tile < 0 || tile >= GLPOLY_MAX_TILE)
        return;
    const int32_t flipped = (orientation >> 2) & 1;
    // A tile with a placement for this flip state takes the model path for good: if that path
    // returns early, the flat tile is not drawn in its place.
    if (r_models && modelsInitialised && modelTileBindings[tile].hud[flipped])
    {
        glpoly_drawScreenTileModel(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, id);
        return;
    }
    call(gl.Viewport, 0, 0, xdim, ydim);
    // The viewport has just changed, so the remembered window is spoiled to make the next scene
    // pass set its viewport and projection again.
    glScenePass.rect[0] = -1;
    call(gl.MatrixMode, GL_PROJECTION);
    call(gl.PushMatrix);

    GlDrawState &d = glDrawState;
    const int16_t savedTile = d.tile;
    const int32_t savedShade = d.shade, savedPalette = d.palette;
    // The whole view is saved, then replaced by an upright, level one centred on the full screen,
    // and restored at the end.
    const GlViewState savedView = glView;
    d.visibility = 0;
    d.tile = tile;
    d.shade = shade;
    d.palette = pal;
    GlViewState &g = glView;
    g.halfWidth = (float)xdim / 2;
    g.invHalfWidth1024 = g.mirrorXScale = g.halfWidth > 0 ? 1.0f / (g.halfWidth * 1024.0f) : 0.0f;
    g.horizon = (float)ydim / 2;
    g.pitchCos = 1;
    g.pitchSin = 0;
    g.rollCos = 1;
    g.rollSin = 0;

    loadScreenProjection();
    call(gl.MatrixMode, GL_MODELVIEW);
    call(gl.PushMatrix);
    call(gl.LoadIdentity);
    call(gl.Disable, GL_DEPTH_TEST);
    call(gl.Disable, GL_ALPHA_TEST);
    call(gl.Enable, GL_TEXTURE_2D);

    // Bit 0x40 wins over the blend bits, and 0x20 matters only together with bit 1: 0x21 gives 7,
    // while 0x20 alone gives 5.
    const int32_t method = (orientation & 0x40) ? 4 : (orientation & 1) ? ((orientation & 0x20) ? 7 : 6) : 5;
    glpoly_setBlendFunc(orientation & 1, blend, (orientation & 0x20) != 0);
    // The factor is about 1/255, so an alpha of 255 becomes 1.
    d.alpha = 0.0039215689f * alpha;
    d.blend = blend;

    const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
    float p[8];
    glpoly_screenTileCorners(x, y, zoom, angle, tile, orientation, cx1, cy1, cx2, cy2, p);
    // The affine mapping from P0, P1 and P3.
    const double e1x = p[2] - p[0], e1y = p[3] - p[1], e3x = p[6] - p[0], e3y = p[7] - p[1];
    // Zero when the tile has collapsed to a line or point, as with zoom 0. Then n stays 0 and
    // nothing is drawn, but the state is still restored below.
    const double det = e1x * e3y - e3x * e1y;
    float xy[2 * GLPOLY_POLY_POINTS], tmp[2 * GLPOLY_POLY_POINTS];
    int32_t n = 0;
    if (det != 0 && tw > 0 && th > 0)
    {
        // alpha = ((x - P0x) e3y - (y - P0y) e3x) / det, beta = ((y - P0y) e1x - (x - P0x) e1y) / det.
        const double U = tw - 0.0001, V = th - 0.0001;
        const double ax = e3y / det, ay = -e3x / det, bx = -e1y / det, by = e1x / det;
        // Depth is the constant 1 across the tile. The u plane is 0 along the edge from P0 to P3
        // and just under the tile's width along the opposite one, so sampling stays inside the
        // last texel.
        d.depth[0] = d.depth[1] = 0;
        d.depth[2] = 1;
        d.u[0] = U * ax;
        d.u[1] = U * ay;
        d.u[2] = -U * (ax * p[0] + ay * p[1]);
        double v0 = V * bx, v1 = V * by, v2 = -V * (bx * p[0] + by * p[1]);
        // Flips vertically by replacing v with V - v: the edge that read 0 now reads V.
        if (orientation & 4)
        {
            v0 = -v0;
            v1 = -v1;
            v2 = V - v2;
        }
        d.v[0] = v0;
        d.v[1] = v1;
        d.v[2] = v2;
        // The four cuts alternate between the two buffers and end in xy. The window's right and
        // bottom limits are inclusive pixels, hence the + 1. Four corners can grow to eight points
        // at most.
        n = clipAxis(p, 4, tmp, 0, (float)cx1, 1);
        n = clipAxis(tmp, n, xy, 0, (float)cx2 + 1, -1);
        n = clipAxis(xy, n, tmp, 1, (float)cy1, 1);
        n = clipAxis(tmp, n, xy, 1, (float)cy2 + 1, -1);
    }
    if (n >= 3)
    {
        glpoly_setFogUniform(0);
        d.strips = 0;
        d.clamp = 0;
        d.repeatU = d.repeatV = 0;
        if (glpoly_screenTileSink)
            glpoly_screenTileSink(xy, n, method);
        if (!r_nofog)
            glpoly_setFogUniform(1);
    }

    // Modelview was the last mode selected here, so its matrix is popped before switching back to
    // the projection stack.
    call(gl.PopMatrix);
    call(gl.MatrixMode, GL_PROJECTION);
    call(gl.PopMatrix);
    d.tile = savedTile;
    d.shade = savedShade;
    d.palette = savedPalette;
    glView = savedView;
}

void glpoly_drawScreenTileModel(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade,
                                uint8_t pal, int32_t orientation, uint8_t alpha, uint8_t blend, int32_t id)
{
    // These early returns come before any shared state is touched, so they have nothing to
    // restore.
    if (!model_tileForPalette)
        return;
    const int32_t entry = model_tileForPalette(tile, pal);
    if (entry < 0 || entry >= MODEL_BINDINGS)
        return;
    const ModelTileBinding &e = modelTileBindings[entry];
    if (e.modelId == -1 || e.frame == -1)
        return;
    const HudModelPlacement *h = e.hud[(orientation >> 2) & 1];
    // Flag bit 1 hides the model; with the flat path already skipped, such a tile shows nothing.
    if (!h || (h->flags & 1))
        return;

    GlViewState &g = glView;
    const GlViewState savedView = g;
    GlDrawState &d = glDrawState;
    const int32_t savedShade = d.shade, savedPalette = d.palette;
    const int32_t savedRange = viewWindow.projectionRange;
    g.pitchCos = 1;
    g.pitchSin = 0;
    // Besides the tile's rotation these carry its zoom, so their squares need not sum to 1: a zoom
    // of 32768 at angle 0 gives 0.5 and 0.
    g.rollCos = (float)((double)zoom * sine(angle + 512) / 1073741824.0);
    g.rollSin = (float)((double)zoom * sine(angle) / 1073741824.0);
    d.shade = shade;
    d.palette = pal;
    g.xyAspect = 1;
    // Changed in the shared window only for this draw; the saved range goes back at the end.
    viewWindow.projectionRange = 65536;

    double X = h->xAdd, Y = h->yAdd, Z = h->zAdd;
    // With flag bit 2 the placement's own offsets stand alone and the tile's screen position is
    // ignored.
    if (!(h->flags & 2))
    {
        double px = x / 65536.0, py = y / 65536.0;
        if (orientation & 0x10)
        {
            const double a = -((tileSizes[tile].x >> 1) + tileAnims[tile].xOffset);
            const double b = (tileSizes[tile].y >> 1) + tileAnims[tile].yOffset;
            const double k = (orientation & 0x0A) == 0x08 ? 1.0 : viewWindow.xyAspect / 65536.0;
            px += k * g.rollSin * b + k * g.rollCos * a;
            py += g.rollSin * a - g.rollCos * b;
        }
        // Maps the position to -1..1 across the screen. With bit 2 it is in 320 by 200 units, so x
        // 160 gives 0 and x 320 gives 1; otherwise it is in real pixels.
        if (orientation & 2)
        {
            X += px / 160 - 1;
            Y += py / 100 - 1;
        }
        else
        {
            X += px / (xdim / 2.0) - 1;
            Y += py / (ydim / 2.0) - 1;
        }
    }
    if (orientation & 4)
    {
        X = -X;
        Y = -Y;
    }

    // The screen model's own extension records lie from 16384 on; any id lands in one of them.
    int32_t owner = MAX_SPRITES + id;
    if (owner < MAX_SPRITES || owner > GLPOLY_SPRITE_EXT_LAST)
        owner = id < 0 ? MAX_SPRITES : GLPOLY_SPRITE_EXT_LAST;
    Sprite s = {};
    const RenderView &v = renderView;
    // Turns the eye-relative offset into a world position by the view angle: X runs along the
    // sideways direction and Z along the view. With sinAngle 0, Z moves the sprite along world x
    // and X along world y. Adding the viewer's position keeps the model fixed to the screen as the
    // viewer moves.
    s.x = (int32_t)std::nearbyint(16384.0 * (Z * savedView.cosAngle - X * savedView.sinAngle)) + v.x;
    s.y = (int32_t)std::nearbyint(16384.0 * (X * savedView.cosAngle + Z * savedView.sinAngle)) + v.y;
    s.z = (int32_t)std::nearbyint(13107.2 * Y) + v.z;
    s.xsize = s.ysize = 32;
    s.picnum = tile;
    s.shade = shade;
    s.palnum = pal;
    s.blend = blend;
    s.ang = (int16_t)((v.angle + h->angleAdd) & 2047);
    s.owner = (int16_t)owner;
    // Translucent tiles also carry the bit the model drawer blends for.
    s.cstat = (uint16_t)(((orientation & 0x20) << 4) | ((orientation << 1) & 8) | (orientation & 1) |
                         ((orientation & 1) << 1));
    // Opacity goes into the extension record chosen by the same owner number the temporary sprite
    // carries.
    glpoly_spriteExtOf(owner).alpha = alpha / 255.0f;

    if ((orientation & 0x0A) == 0x02)
    {
        const ViewWindow &vw = viewWindow;
        call(gl.Viewport, vw.x1, ydim - vw.y2 - 1, vw.x2 - vw.x1 + 1, vw.y2 - vw.y1 + 1);
        double f = 1;
        // A field of view of 0 or near half a turn has no usable tangent.
        if (h->fov >= 1 && h->fov <= 1599)
            f = 1.0 / std::tan(h->fov * 2.56 * 2 * M_PI / 8192.0);
        // Takes the pitch from the saved view, since the live one was levelled above.
        const float r = r_projectionhack ? 1.0f + 0.55455816f * (1.0f - std::fabs(savedView.pitchCos)) : 1.0f;
        const float scene0 = (float)vw.height / r;
        float m[16] = {};
        // The same form as the scene's projection, with x and y both enlarged by f: x / w becomes
        // f * x / z.
        m[0] = (float)(f * scene0);
        m[2] = 1;
        m[5] = (float)(f * vw.width);
        m[6] = 1;
        m[10] = 1;
        m[11] = scene0;
        m[14] = -1;
        call(gl.MatrixMode, GL_PROJECTION);
        call(gl.LoadMatrixf, m);
    }
    else
    {
        call(gl.Viewport, 0, 0, xdim, ydim);
        glScenePass.rect[0] = -1;
        call(gl.MatrixMode, GL_PROJECTION);
        loadScreenProjection();
    }
    call(gl.MatrixMode, GL_MODELVIEW);
    call(gl.LoadIdentity);

    if (h->flags & 8)
        call(gl.Disable, GL_DEPTH_TEST);
    else
    {
        call(gl.Enable, GL_DEPTH_TEST);
        // Once a presented frame: the model clock moves once per frame.
        if (!glpoly_screenModelClearedOnce || glpoly_screenModelClearedAt != (uint32_t)modelAnimClock)
        {
            glpoly_screenModelClearedOnce = 1;
            glpoly_screenModelClearedAt = (uint32_t)modelAnimClock;
            call(gl.Clear, GL_DEPTH_BUFFER_BIT);
        }
    }

    glpoly_setFogUniform(0);
    // The sprite is a local value, so the pointer is good only for the length of this call.
    if (model_draw)
        model_draw(&s);
    if (!r_nofog)
        glpoly_setFogUniform(1);

    glView = savedView;
    d.shade = savedShade;
    d.palette = savedPalette;
    viewWindow.projectionRange = savedRange;
}
