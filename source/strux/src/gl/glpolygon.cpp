// The GL polygon drawer: texture choice, shading, blending and alpha test, vertices through the stream, and the
// band clipper.
#include "glpolygon.h"

#include "glfuncs.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "palette.h"
#include "tiles.h"

#include <algorithm>
#include <cmath>

// Turns a convex screen polygon into textured triangle fans. glpoly_drawPoly rejects what cannot
// be drawn and calls drawOnce, which divides the linear factors in glDrawState at each vertex,
// fetches the texture, sets the GL state and colour, streams the fans and puts shared GL state
// back. Extra passes are steered by flags in glDrawState: drawOnce calls itself for a fullbright
// twin, and glpoly_drawPoly repeats the polygon for the sky's depth. clipHalf serves both the band
// clipper and the cutting into tile-wide strips, and glpoly_lastPoly records the choices made.
GlDrawState glDrawState;
GlPolyReport glpoly_lastPoly = {};

namespace
{

// Keeps the points where a x + b y + c >= 0; -1 when the result would not fit.
int32_t clipHalf(const float *in, int32_t n, float *out, int32_t capacity, double a, double b, double c)
{
    // Walks the edges from point i to point j, keeping inside points and adding one where an edge
    // crosses the line. A corner exactly on the line next to an outside point comes out twice, so
    // callers must cope with repeated points.
    int32_t m = 0;
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        const double d0 = a * in[i * 2] + b * in[i * 2 + 1] + c;
        const double d1 = a * in[j * 2] + b * in[j * 2 + 1] + c;
        if (d0 >= 0)
        {
            if (m >= capacity)
                return -1;
            out[m * 2] = in[i * 2];
            out[m * 2 + 1] = in[i * 2 + 1];
            m++;
        }
        if ((d0 >= 0) != (d1 >= 0))
        {
            if (m >= capacity)
                return -1;
            // The signs differ here, so the divisor is not zero. With d0 = 3 and d1 = -1, t is
            // 0.75, three quarters of the way to point j.
            const double t = d0 / (d0 - d1);
            out[m * 2] = (float)(in[i * 2] + t * (in[j * 2] - in[i * 2]));
            out[m * 2 + 1] = (float)(in[i * 2 + 1] + t * (in[j * 2 + 1] - in[i * 2 + 1]));
            m++;
        }
    }
    return m;
}

bool isPowerOfTwo(int32_t v)
{
    // v & (v - 1) clears the lowest set bit, so only a single-bit number leaves 0.
    return v > 0 && (v & (v - 1)) == 0;
}

int32_t roundUpPowerOfTwo(int32_t v)
{
    // 5 gives 8; 0 and negative values give 1. The stop at 2^30 keeps the shift from overflowing.
    int32_t p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

void loadTextureMatrix(float xs, float ys)
{
    // Scales the texture coordinates of whichever texture unit is active, so callers select the
    // unit first. The matrix mode is left at modelview for the code that follows.
    if (!gl.MatrixMode || !gl.LoadMatrixf)
        return;
    const float m[16] = {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadMatrixf(m);
    gl.MatrixMode(GL_MODELVIEW);
}

void enable(GLenum what, bool on)
{
    // The entry points are loaded pointers and may be null, in which case the state is left alone.
    if (on ? gl.Enable : gl.Disable)
        (on ? gl.Enable : gl.Disable)(what);
}

// The translucent levels' alpha: the first level two thirds, the second one third.
float blendAlpha(int32_t method)
{
    const int32_t props = method & DAMETH_MASKPROPS;
    return props == DAMETH_TRANS1 ? 0.66f : props == DAMETH_TRANS2 ? 0.33f : 1.0f;
}

void setBlend(int32_t method)
{
    // The factors of the surface's blend mode at the method's translucency level.
    const int32_t props = method & DAMETH_MASKPROPS;
    glpoly_setBlendFunc(props >= DAMETH_TRANS1, glDrawState.blend, props == DAMETH_TRANS2);
}

// The stream takes at most 8 vertices a fan: a larger convex polygon goes as fans sharing its first vertex.
int32_t sendFans(const float *vertices, int32_t n)
{
    if (n <= GLPOLY_POLY_POINTS)
    {
        glpoly_drawStream(vertices, n);
        return 1;
    }
    float fan[GLPOLY_POLY_POINTS * 5];
    int32_t fans = 0;
    // Each fan repeats the last point of the one before, so no triangle is missing between them.
    // With 12 points the fans are 0, 1 to 7 and 0, 7 to 11: 6 and 4 triangles, the full 10.
    for (int32_t first = 1; first + 1 < n; first += GLPOLY_POLY_POINTS - 2)
    {
        const int32_t count = std::min<int32_t>(GLPOLY_POLY_POINTS - 1, n - first);
        std::copy(vertices, vertices + 5, fan);
        std::copy(vertices + first * 5, vertices + (first + count) * 5, fan + 5);
        glpoly_drawStream(fan, count + 1);
        fans++;
    }
    return fans;
}

// A vertex after the perspective division; u and v are still in texels, not yet divided by the
// texture size.
struct Eye
{
    float x, y, z, u, v;
};

int32_t drawOnce(const float *xy, int32_t count, int32_t method);

} // namespace

int32_t glpoly_facesViewer(const float *xy, int32_t n)
{
    if (n < 3)
        return 0;
    // A triangle needs only one cross product; the strict comparison rejects one without area.
    if (n == 3)
        return (xy[0] - xy[2]) * (xy[5] - xy[3]) < (xy[1] - xy[3]) * (xy[4] - xy[2]) ? 1 : 0;
    // The shoelace sum, twice the signed area and positive for clockwise points with y growing
    // downwards. The square (0,0), (1,0), (1,1), (0,1) gives 2.
    double sum = 0;
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t p = (i + n - 1) % n, q = (i + 1) % n;
        sum += (double)xy[i * 2 + 1] * ((double)xy[p * 2] - (double)xy[q * 2]);
    }
    return sum > 0 ? 1 : 0;
}

float glpoly_shadeBrightness(int32_t shade)
{
    const float f = (float)shade * r_shadescale;
    if (r_usenewshading == 4)
    {
        // No shade rows would divide by zero: one row.
        const float S = paletteVisibleShadesFloat > 0 ? paletteVisibleShadesFloat : 1.0f;
        return std::clamp(1.0f - f / S, 0.0f, 1.0f);
    }
    const int32_t N = numshades > 0 ? numshades : 1;
    // The cap of N - 1 keeps a last step of light unless the shade itself reaches N or the scale
    // is unbounded. With N = 32 and a scale of 2, shade 20 gives f = 40, is capped at 31 and
    // yields 1/32. Negative results of the scaling count as full brightness.
    const float m = (r_shadescale_unbounded || shade >= N) ? (float)N : (float)(N - 1);
    return ((float)N - std::min(m, std::max(f, 0.0f))) / (float)N;
}

void glpoly_clipToBand(float *xy, int32_t *count, int32_t capacity, float x0, float x1, float top0, float bottom0,
                       float top1, float bottom1)
{
    // A band whose top lies below its bottom at either end leaves the polygon as it was.
    if (top0 > bottom0 || top1 > bottom1)
        return;
    // The first cut goes into tmp because clipHalf cannot work in place; the second writes the
    // result back to xy.
    float tmp[GLPOLY_CLIP_CAPACITY * 2];
    const int32_t cap = std::min<int32_t>(capacity, GLPOLY_CLIP_CAPACITY);
    const double dx = (double)x1 - x0;
    // Below the top line: (y - top0) dx - (x - x0)(top1 - top0) >= 0 (for x0 < x1).
    const double ta = -((double)top1 - top0), tb = dx, tc = -(tb * top0 + ta * x0);
    // A return of -1 for a result that does not fit also falls under the test for fewer than 3
    // points and empties the polygon.
    int32_t m = clipHalf(xy, *count, tmp, cap, ta, tb, tc);
    if (m < 3)
    {
        *count = 0;
        return;
    }
    // Above the bottom line.
    const double ba = (double)bottom1 - bottom0, bb = -dx, bc = -(bb * bottom0 + ba * x0);
    m = clipHalf(tmp, m, xy, cap, ba, bb, bc);
    *count = m < 3 ? 0 : m;
}

int32_t glpoly_drawPoly(const float *xy, int32_t count, int32_t method)
{
    GlDrawState &s = glDrawState;
    // Cleared before the checks, so a rejected polygon leaves an empty report instead of the
    // previous one's.
    if (s.fullbrightPass == 0 && s.depthFillPass == 0)
        glpoly_lastPoly = GlPolyReport{};
    // Animation can leave any picture number: only real tiles are drawn.
    if (method == -1 || s.suppress || s.tile < 0 || s.tile >= GLPOLY_MAX_TILE)
        return 0;
    // The vertex buffers in drawOnce hold GLPOLY_CLIP_CAPACITY points, 2 * 8 + 4 = 20, so a larger
    // count must stop here.
    if (count < 3 || count > GLPOLY_CLIP_CAPACITY || !glpoly_facesViewer(xy, count))
        return 0;
    int32_t fans = drawOnce(xy, count, method);

    // The sky's depth fill: the same polygon again with the other gradients, nearly transparent.
    if (s.skyDepthFill && !s.depthFillPass)
    {
        // The main gradients are saved and put back, because callers may draw further polygons
        // with the same state.
        double d[3], u[3], v[3];
        std::copy(s.depth, s.depth + 3, d);
        std::copy(s.u, s.u + 3, u);
        std::copy(s.v, s.v + 3, v);
        std::copy(s.altDepth, s.altDepth + 3, s.depth);
        std::copy(s.altU, s.altU + 3, s.u);
        std::copy(s.altV, s.altV + 3, s.v);
        // The flag selects the faint alpha in drawOnce and must be cleared again afterwards.
        s.depthFillPass = 1;
        fans += drawOnce(xy, count, (method & ~DAMETH_MASKPROPS) | DAMETH_MASK);
        s.depthFillPass = 0;
        std::copy(d, d + 3, s.depth);
        std::copy(u, u + 3, s.u);
        std::copy(v, v + 3, s.v);
    }
    glpoly_lastPoly.fans = fans;
    return fans;
}

namespace
{

int32_t drawOnce(const float *xy, int32_t count, int32_t method)
{
    GlDrawState &s = glDrawState;
    const int32_t tile = s.tile;
    int32_t pal = s.palette;
    // The unsigned cast turns negative numbers into large ones, so one comparison covers both
    // ends. A palette without a shade table falls back to 0.
    if ((uint32_t)pal > 255u || !shadeTables[pal])
        pal = 0;
    // Raises the lock to 199 but does not lower a higher one.
    if (tileLocks[tile] < 199)
        tileLocks[tile] = 199;
    // One bit per tile: tile 10 sets bit 2 of byte 1.
    tileDrawnBits[tile >> 3] |= (uint8_t)(1 << (tile & 7));
    if (!tilePixels[tile])
        tileEnsureLoaded(tile);
    // Read again after loading, since the tile may still have no pixels.
    const bool hasPixels = tilePixels[tile] != nullptr;
    int32_t tileW = tileSizes[tile].x, tileH = tileSizes[tile].y;
    if (!hasPixels)
    {
        // A tile without pixels is handled as a masked 1 by 1 texture, so the sizes used below
        // stay valid.
        method = (method & ~DAMETH_MASKPROPS) | DAMETH_MASK;
        tileW = tileH = 1;
    }

    // Eye positions and texture coordinates; a depth gradient at or below 0 has no eye position.
    Eye eye[GLPOLY_CLIP_CAPACITY];
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
    {
        const double x = xy[i * 2], y = xy[i * 2 + 1];
        const double d = s.depth[0] * x + s.depth[1] * y + s.depth[2];
        // The negated test also rejects NaN. One such vertex drops the whole polygon, as it cannot
        // be projected.
        if (!(d > 0) || !std::isfinite(d))
            return 0;
        const double r = 1.0 / d;
        Eye e;
        e.x = (float)((x - glView.halfWidth) * r * glView.mirrorXScale);
        // Subtracting y from the horizon turns the screen's downward y into GL's upward one.
        e.y = (float)((glView.horizon - y) * r * glView.invHalfWidth1024);
        e.z = (float)(r * (1.0 / 1024.0));
        e.u = (float)(r * (s.u[0] * x + s.u[1] * y + s.u[2]));
        e.v = (float)(r * (s.v[0] * x + s.v[1] * y + s.v[2]));
        // Clipping can leave repeated points. They are compared after rounding to float, the form
        // in which they are sent, and the last is checked against the first below.
        if (n > 0 && e.x == eye[n - 1].x && e.y == eye[n - 1].y && e.z == eye[n - 1].z)
            continue;
        eye[n++] = e;
    }
    if (n > 1 && eye[n - 1].x == eye[0].x && eye[n - 1].y == eye[0].y && eye[n - 1].z == eye[0].z)
        n--;
    if (n < 3)
        return 0;

    // These flags must be in the method before the fetch, which receives it along with the tile,
    // palette and key.
    if (s.clamp)
        method |= DAMETH_CLAMPED;
    if (renderMode == 3 && r_useindexedcolortextures)
        method |= DAMETH_INDEXED;

    // At least one shade keeps the clamp's upper bound from falling below its lower one.
    const int32_t shades = numshades > 0 ? numshades : 1;
    int32_t key = s.shade;
    // Adds one shade row for every full 2048 of visibility: 5000 adds 2.
    if (r_usenewshading != 4 && r_usetileshades == 1 && !s.noTileShade)
        key += s.visibility / 2048;
    key = std::clamp(key, 0, shades - 1);
    glpoly_lastPoly.shadeKey = key;
    glpoly_lastPoly.method = method;

    TextureCacheEntry *tex = glpoly_fetchTexture(tile, pal, key, method);
    if (!tex)
        return 0;
    // The first pass only notes that a twin exists and draws the normal texture. The second pass,
    // run at the end of this function, swaps the twin in here.
    if ((tex->flags & PTH_HASFULLBRIGHT) && tex->fullbright && r_fullbrights)
    {
        if (s.fullbrightPass == 0)
            s.fullbrightPass = 1;
        else if (s.fullbrightPass == 2)
            tex = tex->fullbright;
    }
    // Read after the swap, so the twin pass goes by the twin's own replacement and flags.
    const HightileReplacement *rep = tex->replacement;
    const bool indexed = (tex->flags & PTH_INDEXED) != 0;
    const bool skyboxFace = glpoly_skyboxFace != 0;

    if (renderMode == 3)
    {
        glpoly_bindTileTexture(tex);
        if (!indexed)
            glpoly_setUsePalette(0);
        if (gl.TexParameteri)
        {
            // The wrap mode belongs to the bound texture object, not to this draw, so it is set
            // back to clamping at the end.
            if (s.repeatU)
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            if (s.repeatV)
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        if (rep && !skyboxFace && (tex->xScale != 1.0f || tex->yScale != 1.0f))
            loadTextureMatrix(tex->xScale, tex->yScale);
        glpoly_setPalswap(pal, key);
    }

    // Detail and glow layers from the palette 255 and 254 replacements.
    bool detail = false, glow = false;
    if (r_detailmapping && r_hightile && !skyboxFace && hightile_find(tile, 255, 1))
    {
        // The fetch may answer with a texture of another palette, so the replacement's palette is
        // checked before the layer is switched on.
        TextureCacheEntry *d = glpoly_fetchTexture(tile, 255, 0, method & ~DAMETH_MASKPROPS);
        if (d && d->replacement && d->replacement->palette == 255)
        {
            detail = true;
            glpoly_setDetailMapping(1);
            glpoly_setActiveTexture(GL_TEXTURE3);
            glpoly_bindTexture(GL_TEXTURE_2D, d->glName);
            const float base = tex->replacement ? tex->xScale : 1.0f;
            // The detail scale multiplies the base texture's: 2 and 4 give 8. The matrix lands on
            // unit 3, selected above, and unit 0 is selected again for the code below.
            loadTextureMatrix(base * d->replacement->xScale, base * d->replacement->yScale);
            glpoly_setActiveTexture(GL_TEXTURE0);
        }
    }
    if (r_glowmapping && r_hightile && !skyboxFace && hightile_find(tile, 254, 1))
    {
        // Glow uses unit 4 in the same way but is fetched as masked and needs no matrix of its
        // own.
        TextureCacheEntry *g = glpoly_fetchTexture(tile, 254, 0, (method & ~DAMETH_MASKPROPS) | DAMETH_MASK);
        if (g && g->replacement && g->replacement->palette == 254)
        {
            glow = true;
            glpoly_setGlowMapping(1);
            glpoly_setActiveTexture(GL_TEXTURE4);
            glpoly_bindTexture(GL_TEXTURE_2D, g->glName);
            glpoly_setActiveTexture(GL_TEXTURE0);
        }
    }

    bool npot = false;
    if (glinfo.npot && r_npotwallmode == 2 && (method & DAMETH_WALL) && tileH > 0)
    {
        npot = true;
        if (!isPowerOfTwo(tileH))
        {
            // Finds the largest power of two not above the height: 96 gives 64, so the factor
            // passed is 64 / 96.
            int32_t p = 1;
            while (p * 2 <= tileH)
                p *= 2;
            glpoly_setNpotEmulation(1, (float)p / (float)tileH, 1.0f / (float)std::max(tileW, 1));
        }
        else
            glpoly_setNpotEmulation(0, 1.0f, 0.0f);
    }

    // The texture size in use.
    float texW, texH;
    float scaleX = 1, scaleY = 1;
    if (rep)
    {
        scaleX = tex->xScale;
        scaleY = tex->yScale;
        texW = (float)tex->width;
        texH = (float)tex->height;
    }
    else
    {
        texW = (float)tileW;
        texH = (float)tileH;
    }
    // Without support for other sizes the divisor is the rounded size: a 96-wide tile divides by
    // 128, so its last column ends at u = 0.75.
    if (!glinfo.npot)
    {
        texW = (float)roundUpPowerOfTwo((int32_t)texW);
        texH = (float)roundUpPowerOfTwo((int32_t)texH);
    }
    (void)scaleX;
    (void)scaleY;
    if (texW < 1)
        texW = 1;
    if (texH < 1)
        texH = 1;

    // Alpha test and blending.
    const int32_t props = method & DAMETH_MASKPROPS;
    glpoly_lastPoly.alphaTest = 0;
    if (hasPixels && (props || s.fullbrightPass == 2))
    {
        // A negative cut on a replacement counts as 0, which still discards fully transparent
        // texels.
        float cut = 0;
        if (rep)
            cut = std::max(rep->alphaCut, 0.0f);
        if (gl.AlphaFunc)
            gl.AlphaFunc(GL_GREATER, cut);
        glpoly_lastPoly.alphaTest = 1;
        glpoly_lastPoly.alphaCut = cut;
        setBlend(method);
        enable(GL_BLEND, true);
        enable(GL_ALPHA_TEST, true);
    }
    else if (hasPixels)
    {
        enable(GL_BLEND, false);
        enable(GL_ALPHA_TEST, false);
    }
    else
    {
        // The placeholder for missing pixels blends without an alpha test.
        enable(GL_BLEND, true);
        enable(GL_ALPHA_TEST, false);
    }

    // Brightness: the shader shades indexed textures and ART textures made with a shade key.
    const bool shaderShades = indexed || (!rep && r_usetileshades && !s.noTileShade);
    const float h = shaderShades ? 1.0f : glpoly_shadeBrightness(s.shade);
    glpoly_lastPoly.brightness = h;

    const HightileTint &tint = hightileTints[pal & 255];
    float colour[4];
    const uint8_t shadeColour[3] = {tint.shadeR, tint.shadeG, tint.shadeB};
    const uint8_t tintColour[3] = {tint.r, tint.g, tint.b};
    for (int32_t c = 0; c < 3; c++)
    {
        const float sc = (float)shadeColour[c] / 255.0f;
        // Fades towards the tint's shade colour instead of black. A component of 51 is 0.2, and
        // with h = 0.25 gives 0.2 + 0.8 * 0.25 = 0.4.
        colour[c] = sc + (1.0f - sc) * h;
    }
    bool useTint = false;
    // Colour bits in the tint rule out tinting through the vertex colour. Otherwise ART needs a
    // flag asking for it, while a replacement is also tinted when it was found under another
    // palette than the one wanted.
    if (tint.flags & HICTINT_COLOUR_BITS)
        useTint = false;
    else if (!rep)
        useTint = (tint.flags & (HICTINT_USEONART | HICTINT_ALWAYSUSEART)) != 0;
    else
        useTint = tex->palette != pal || (tex->tintFlags & HICTINT_IN_MEMORY) || (tint.flags & HICTINT_APPLYOVERALTPAL);
    if (useTint)
        for (int32_t c = 0; c < 3; c++)
            colour[c] *= (float)tintColour[c] / 255.0f;
    // Entry 255 acts on replacements on top of the palette's own tint; plain white would change
    // nothing and is skipped.
    const HightileTint &global = hightileTints[255];
    if (rep && !(global.r == 255 && global.g == 255 && global.b == 255))
    {
        colour[0] *= (float)global.r / 255.0f;
        colour[1] *= (float)global.g / 255.0f;
        colour[2] *= (float)global.b / 255.0f;
    }
    for (int32_t c = 0; c < 3; c++)
        colour[c] *= (float)s.modulate[c] / 255.0f;
    // The two transparencies multiply: the first level with s.alpha = 0.5 gives 0.66 * 0.5 = 0.33.
    colour[3] = s.depthFillPass ? 0.01f : blendAlpha(method) * (1.0f - s.alpha);
    for (int32_t c = 0; c < 4; c++)
        glpoly_lastPoly.colour[c] = colour[c];
    if (gl.Color4f)
        gl.Color4f(colour[0], colour[1], colour[2], colour[3]);

    // Vertices: whole, or one strip per repetition of the tile when the texture carries extra columns.
    int32_t fans = 0;
    float out[GLPOLY_CLIP_CAPACITY * 5];
    // Strip corners are new points made by clipping, so position and texture coordinates are
    // worked out afresh from the gradients. uShift takes off the whole repetitions and brings each
    // strip back to the tile's first column.
    auto sendFan = [&](const float *pts, int32_t m, double uShift, float halfTexel)
    {
        int32_t k = 0;
        for (int32_t i = 0; i < m && k < GLPOLY_CLIP_CAPACITY; i++)
        {
            const double x = pts[i * 2], y = pts[i * 2 + 1];
            const double d = s.depth[0] * x + s.depth[1] * y + s.depth[2];
            if (!(d > 0))
                return;
            const double r = 1.0 / d;
            out[k * 5 + 0] = (float)((x - glView.halfWidth) * r * glView.mirrorXScale);
            out[k * 5 + 1] = (float)((glView.horizon - y) * r * glView.invHalfWidth1024);
            out[k * 5 + 2] = (float)(r * (1.0 / 1024.0));
            out[k * 5 + 3] = (float)((r * (s.u[0] * x + s.u[1] * y + s.u[2]) - uShift + halfTexel) / texW);
            out[k * 5 + 4] = (float)((r * (s.v[0] * x + s.v[1] * y + s.v[2]) + halfTexel) / texH);
            k++;
        }
        if (k >= 3)
            fans += sendFans(out, k);
    };
    // Plain repetition would show the padding columns, for example 32 of them for a 96-wide tile
    // in a 128-wide texture, so such tiles are cut at each tile border.
    const bool strips = s.strips && !rep && (int32_t)texW != tileW && tileW > 0;
    if (!strips)
    {
        for (int32_t i = 0; i < n; i++)
        {
            out[i * 5 + 0] = eye[i].x;
            out[i * 5 + 1] = eye[i].y;
            out[i * 5 + 2] = eye[i].z;
            out[i * 5 + 3] = eye[i].u / texW;
            out[i * 5 + 4] = eye[i].v / texH;
        }
        fans += sendFans(out, n);
    }
    else
    {
        float umin = eye[0].u, umax = eye[0].u;
        for (int32_t i = 1; i < n; i++)
        {
            umin = std::min(umin, eye[i].u);
            umax = std::max(umax, eye[i].u);
        }
        const double w = tileW;
        // With a tile 96 wide and u from 50 to 250, first is 0 and last is 2, making three strips.
        // floor also numbers negative u correctly.
        const int64_t first = (int64_t)std::floor(umin / w), last = (int64_t)std::floor(umax / w);
        // A polygon spanning absurdly many repetitions is drawn as the strips a screen can show.
        for (int64_t k = first; k <= last && k - first < 1024; k++)
        {
            float a[GLPOLY_CLIP_CAPACITY * 2], b[GLPOLY_CLIP_CAPACITY * 2];
            // u >= k w: (ux - k w dx) x + (uy - k w dy) y + (uk - k w dk) >= 0.
            const double lo = (double)k * w, hi = (double)(k + 1) * w;
            // u is a quotient by a positive depth, so multiplying the depth out turns the tile
            // border into a straight screen line that clipHalf can cut along.
            int32_t m = clipHalf(xy, count, a, GLPOLY_CLIP_CAPACITY, s.u[0] - lo * s.depth[0], s.u[1] - lo * s.depth[1],
                                 s.u[2] - lo * s.depth[2]);
            if (m < 3)
                continue;
            // The upper border uses the same form with the signs reversed, keeping u <= hi.
            m = clipHalf(a, m, b, GLPOLY_CLIP_CAPACITY, hi * s.depth[0] - s.u[0], hi * s.depth[1] - s.u[1],
                         hi * s.depth[2] - s.u[2]);
            if (m < 3)
                continue;
            sendFan(b, m, lo, 0.0f);
        }
    }

    // Clean up.
    if (renderMode != 3)
        glpoly_setActiveTexture(GL_TEXTURE0);
    // The matrix must be reset on unit 3, where it was loaded, before unit 0 is selected again.
    if (detail)
    {
        glpoly_setDetailMapping(0);
        glpoly_setActiveTexture(GL_TEXTURE3);
        loadTextureMatrix(1, 1);
        glpoly_setActiveTexture(GL_TEXTURE0);
    }
    if (glow)
        glpoly_setGlowMapping(0);
    if (npot)
        glpoly_setNpotEmulation(0, 1.0f, 0.0f);
    if (rep)
        loadTextureMatrix(1, 1);
    // Puts ordinary alpha blending back after a surface's own blend mode.
    if (gl.BlendFunc)
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (renderMode == 3)
    {
        if (!indexed)
            glpoly_setUsePalette(1);
        if (gl.TexParameteri)
        {
            // GL_CLAMP stands in where clamping to the edge is not supported.
            const GLint clampMode = glinfo.clampToEdge ? GL_CLAMP_TO_EDGE : GL_CLAMP;
            if (s.repeatU)
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clampMode);
            if (s.repeatV)
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clampMode);
        }
    }

    // The fullbright twin: again, only where the depth equals the first pass, without fog.
    if (s.fullbrightPass == 1)
    {
        const int32_t shade = s.shade;
        // This shade clamps to key 0, the brightest row. The old value is put back below because
        // the caller owns it.
        s.shade = -128;
        // The value 2 selects the twin's texture and keeps the nested call from starting another
        // pass.
        s.fullbrightPass = 2;
        glpoly_setFogUniform(0);
        if (gl.DepthFunc)
            gl.DepthFunc(GL_EQUAL);
        fans += drawOnce(xy, count, method);
        if (gl.DepthFunc)
            gl.DepthFunc(GL_LEQUAL);
        // Fog comes back only if it is in use at all.
        if (!r_nofog)
            glpoly_setFogUniform(1);
        s.shade = shade;
        s.fullbrightPass = 0;
    }
    return fans;
}

} // namespace
