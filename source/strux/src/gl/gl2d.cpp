// GL 2D drawing: the built-in fonts from one texture, coloured lines and the overhead map's textured polygons, all
// in a full-screen orthographic projection.
#include "gl2d.h"

#include "baselayer.h"
#include "drawloops.h"
#include "frame.h"
#include "glfog.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "palette.h"
#include "render2d.h"
#include "tiles.h"
#include "util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Text, lines, rectangles and map polygons are drawn in immediate mode, with coordinates in screen
// pixels and y running down. Each routine loads the full-screen projection and sets the state it
// needs, then puts back some of it, such as the palette and fog uniforms, but not all. Text comes
// from one font texture built on first use. The polygon fill takes its input from shared map,
// surface and span state, drops collinear points, and then draws either one triangle fan or a set
// of trapezoids made by an even-odd sweep.
uint32_t glpoly_fontTexture = 0;
// Cleared at the start of each polygon fill. path is 0 when nothing was drawn, 1 for the fan and 2
// for the sweep.
GlFillReport glpoly_lastFill = {};

namespace
{

// A GL function whose pointer is null is skipped, so the drawing code needs no checks of its own.
template <typename F, typename... A> void call(F f, A... a)
{
    if (f)
        f(a...);
}

// The lowest byte of the packed colour is red: 0x102030 gives 48, 32, 16. The index wraps at 256.
void paletteColour(int32_t index, uint8_t *rgb)
{
    const uint32_t c = paletteGetRgb(index & 255);
    rgb[0] = (uint8_t)c;
    rgb[1] = (uint8_t)(c >> 8);
    rgb[2] = (uint8_t)(c >> 16);
}

void setColour(int32_t index)
{
    uint8_t c[3];
    paletteColour(index, c);
    call(gl.Color4ub, c[0], c[1], c[2], (GLubyte)255);
}

// The bottom is given as ydim and the top as 0, which makes y grow downwards. The projection stays
// the selected matrix on return.
void fullScreenOrtho(void)
{
    call(gl.Viewport, 0, 0, xdim, ydim);
    call(gl.MatrixMode, GL_PROJECTION);
    call(gl.LoadIdentity);
    call(gl.Ortho, 0.0, (double)xdim, (double)ydim, 0.0, -1.0, 1.0);
    glScenePass.rect[1] = -1;
}

// ---- the polygon fill's scratch, kept between calls ----

struct Edge
{
    // x and y are the upper end, dxdy is the change of x per pixel down, and yEnd is the lower
    // end. Horizontal edges are not stored, so yEnd is greater than y.
    float x, y, dxdy, yEnd;
};

struct FillScratch
{
    int32_t *next = nullptr;
    // Indices of the vertices still linked after collinear points were dropped, in ascending
    // order.
    int32_t *order = nullptr;
    Edge *edges = nullptr;
    float *xs = nullptr, *ys = nullptr; // the float pixels, read once from the caller's arrays
    int32_t capacity = 0;
} scratch;

// Makes room for at least n + 16 of each item and never shrinks: n = 20 allocates 36, which lasts
// until n = 21. The arrays may move, so pointers to them must be taken afterwards.
void growScratch(int32_t n)
{
    if (n + 15 < scratch.capacity)
        return;
    const int32_t c = n + 16;
    scratch.next = (int32_t *)memoryRealloc(scratch.next, sizeof(int32_t) * c);
    scratch.order = (int32_t *)memoryRealloc(scratch.order, sizeof(int32_t) * c);
    scratch.edges = (Edge *)memoryRealloc(scratch.edges, sizeof(Edge) * c);
    scratch.xs = (float *)memoryRealloc(scratch.xs, sizeof(float) * c);
    scratch.ys = (float *)memoryRealloc(scratch.ys, sizeof(float) * c);
    scratch.capacity = c;
}

// Affine map from pixels to texture coordinates: u = xu * x + yu * y + ou, and v likewise with xv,
// yv and ov.
struct TexMap
{
    double xu, xv, yu, yv, ou, ov;
};

// The texture coordinate goes first because glVertex takes whatever coordinate is current at that
// moment.
void vertex(const TexMap &m, float x, float y)
{
    call(gl.TexCoord2f, (float)(m.xu * x + m.yu * y + m.ou), (float)(m.xv * x + m.yv * y + m.ov));
    call(gl.Vertex2f, x, y);
}

// The top side runs from xa to xb at y0 and the bottom side from xc to xd at y1. A side whose ends
// coincide gives one vertex, which turns the shape into a triangle.
void emitTrapezoid(const TexMap &m, float xa, float xb, float y0, float xc, float xd, float y1, float lo, float hi)
{
    if (y0 == y1)
        return;
    // Rounding in the edge interpolation could push a corner slightly outside, so all four are
    // held within the polygon's own x range.
    xa = std::clamp(xa, lo, hi);
    xb = std::clamp(xb, lo, hi);
    xc = std::clamp(xc, lo, hi);
    xd = std::clamp(xd, lo, hi);
    call(gl.Begin, GL_TRIANGLE_FAN);
    if (xa != xb)
        vertex(m, xa, y0);
    vertex(m, xb, y0);
    vertex(m, xd, y1);
    if (xc != xd)
        vertex(m, xc, y1);
    call(gl.End);
    glpoly_lastFill.trapezoids++;
}

float xAt(const Edge &e, float y)
{
    return e.x + (y - e.y) * e.dxdy;
}

// Even-odd sweep of the loops through next[] over the vertices listed in order[0..count).
void sweep(const TexMap &m, const float *xs, const float *ys, const int32_t *next, int32_t count)
{
    float lo = xs[scratch.order[0]], hi = lo;
    int32_t edges = 0;
    for (int32_t k = 0; k < count; k++)
    {
        const int32_t i = scratch.order[k], j = next[i];
        lo = std::min(lo, xs[i]);
        hi = std::max(hi, xs[i]);
        // A horizontal edge adds no crossing to the sweep, and its slope would divide by zero.
        if (ys[i] == ys[j])
            continue;
        // a becomes the upper end and b the lower, whichever way the loop runs. An edge from (0,
        // 0) to (10, 20) gets a slope of 0.5.
        const int32_t a = ys[i] < ys[j] ? i : j, b = a == i ? j : i;
        scratch.edges[edges++] = {xs[a], ys[a], (xs[b] - xs[a]) / (ys[b] - ys[a]), ys[b]};
    }
    if (edges < 2)
        return;
    // Shell sort by the top of the edge, gaps halving from half the count.
    Edge *e = scratch.edges;
    // The sweep takes edges in with a single forward index, so they must be ordered by their tops.
    for (int32_t gap = edges / 2; gap > 0; gap /= 2)
        for (int32_t i = gap; i < edges; i++)
            for (int32_t j = i - gap; j >= 0 && e[j].y > e[j + gap].y; j -= gap)
                std::swap(e[j], e[j + gap]);
    // The levels: every edge top and bottom.
    std::vector<float> levels;
    levels.reserve((size_t)edges * 2);
    for (int32_t i = 0; i < edges; i++)
    {
        levels.push_back(e[i].y);
        levels.push_back(e[i].yEnd);
    }
    // With all tops and bottoms sorted and made unique, no edge starts or ends between two
    // neighbouring levels, so the set of active edges is fixed within each band.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::vector<int32_t> active;
    int32_t nextEdge = 0;
    for (size_t l = 0; l + 1 < levels.size(); l++)
    {
        const float y0 = levels[l], y1 = levels[l + 1];
        // Edges that end at the top of this band are dropped before new ones enter, so two edges
        // meeting at a vertex are not both counted there.
        active.erase(std::remove_if(active.begin(), active.end(), [&](int32_t i) { return e[i].yEnd <= y0; }),
                     active.end());
        while (nextEdge < edges && e[nextEdge].y <= y0)
        {
            if (e[nextEdge].yEnd > y0)
                active.push_back(nextEdge);
            nextEdge++;
        }
        // Order is taken at the middle of the band, because edges that share a vertex have equal x
        // at its top or bottom.
        const float mid = (y0 + y1) * 0.5f;
        std::sort(active.begin(), active.end(), [&](int32_t a, int32_t b) { return xAt(e[a], mid) < xAt(e[b], mid); });
        // Even-odd rule: crossings at 10, 20, 30 and 40 fill 10 to 20 and 30 to 40, and the gap
        // between remains a hole.
        for (size_t k = 0; k + 1 < active.size(); k += 2)
        {
            const Edge &a = e[active[k]], &b = e[active[k + 1]];
            emitTrapezoid(m, xAt(a, y0), xAt(b, y0), y0, xAt(a, y1), xAt(b, y1), y1, lo, hi);
        }
    }
}

} // namespace

void glpoly_freeFontTexture(void)
{
    if (glpoly_fontTexture && gl.DeleteTextures)
        glpoly_deleteTextures(1, &glpoly_fontTexture);
    // Zero makes the next text call build the texture again.
    glpoly_fontTexture = 0;
}

// image must hold 256 * 128 * 4 bytes. Glyph pixels become opaque white, so the current colour
// tints them, and everything else stays fully transparent.
void glpoly_buildFontImage(uint8_t *image)
{
    std::memset(image, 0, 256 * 128 * 4);
    for (int32_t g = 0; g < 256; g++)
    {
        // Glyphs lie 32 to a row in cells of 8 by 8, the large font in the upper 64 rows and the
        // small one in the lower 64. Character 65 is at x 8, y 16 in the large font and at y 80 in
        // the small one.
        const int32_t gx = 8 * (g & 31), gy = 8 * (g >> 5);
        for (int32_t r = 0; r < 8; r++)
            for (int32_t c = 0; c < 8; c++)
                if (fontTable8x8[g * 8 + r] & (0x80 >> c))
                    std::memset(image + ((gy + r) * 256 + gx + c) * 4, 255, 4);
        // The small font's rows 0 to 5, bits 5 to 2 from the left: where the software font puts them.
        for (int32_t r = 0; r < 6; r++)
            for (int32_t c = 0; c < 4; c++)
                if (fontTable4x6[g * 8 + r] & (0x20 >> c))
                    std::memset(image + ((64 + gy + r) * 256 + gx + c) * 4, 255, 4);
    }
}

// Does nothing in render modes up to 2. Above that it also turns off depth testing and blending,
// so a caller that wants blending must enable it afterwards.
void glpoly_enter2DProjection(void)
{
    if (renderMode <= 2)
        return;
    fullScreenOrtho();
    call(gl.Disable, GL_DEPTH_TEST);
    call(gl.Disable, GL_BLEND);
}

// Coordinates carry 12 fraction bits: 8192 is pixel 2.0.
void glpoly_drawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b)
{
    fullScreenOrtho();
    call(gl.Disable, GL_ALPHA_TEST);
    call(gl.Disable, GL_DEPTH_TEST);
    // Opaque as the software line: the blend function left by the drawing before would tint it.
    call(gl.Disable, GL_BLEND);
    glpoly_setColorOnlyUniform(1);
    call(gl.Begin, GL_LINES);
    call(gl.Color4ub, r, g, b, (GLubyte)255);
    call(gl.Vertex2f, x1 / 4096.0f, y1 / 4096.0f);
    call(gl.Vertex2f, x2 / 4096.0f, y2 / 4096.0f);
    call(gl.End);
    // The uniform is shared with later drawing, so it is cleared again or textured drawing would
    // come out in plain colour.
    glpoly_setColorOnlyUniform(0);
}

int32_t glpoly_drawFontText(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text,
                            uint8_t smallFont)
{
    return glpoly_drawFontTextResult(x, y, colour, background, text, smallFont);
}

// x2 and y2 are the far edges, so an empty or reversed rectangle draws nothing.
void glpoly_fillScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (renderMode < 3 || x2 <= x1 || y2 <= y1)
        return;
    glpoly_enter2DProjection();
    call(gl.Disable, GL_ALPHA_TEST);
    call(gl.Disable, GL_TEXTURE_2D);
    glpoly_setFogUniform(0);
    call(gl.PolygonMode, GL_FRONT_AND_BACK, GL_FILL);
    // Blending was turned off by glpoly_enter2DProjection, so an opaque rectangle needs nothing
    // more.
    if (a < 255)
    {
        call(gl.BlendFunc, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        call(gl.Enable, GL_BLEND);
    }
    glpoly_setColorOnlyUniform(1);
    call(gl.Color4ub, r, g, b, a);
    call(gl.Begin, GL_QUADS);
    call(gl.Vertex2f, (float)x1, (float)y1);
    call(gl.Vertex2f, (float)x1, (float)y2);
    call(gl.Vertex2f, (float)x2, (float)y2);
    call(gl.Vertex2f, (float)x2, (float)y1);
    call(gl.End);
    glpoly_setColorOnlyUniform(0);
    // Fog comes back only where the user setting allows it.
    if (!r_nofog)
        glpoly_setFogUniform(1);
}

// Returns 0 when the text was drawn or is null, and -1 when the video mode does not allow it or no
// texture could be made. A negative background draws no box behind the text.
int32_t glpoly_drawFontTextResult(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text,
                                  uint8_t smallFont)
{
    if (!text)
        return 0;
    int32_t ink = colour < 0 ? 0 : colour;
    // The cast turns negative values into large ones, so one test covers both ends: -1 becomes
    // 65535 and gives 0.
    const int32_t paper = (uint16_t)background > 255 ? 0 : background;
    if (renderMode < 3 || videoModeMarker != 200)
        return -1;
    // Built on first use and kept until glpoly_freeFontTexture.
    if (!glpoly_fontTexture)
    {
        uint32_t name = 0;
        call(gl.GenTextures, 1, &name);
        if (!name)
            return -1;
        glpoly_fontTexture = name;
        uint8_t *image = (uint8_t *)memoryAlloc(256 * 128 * 4);
        glpoly_buildFontImage(image);
        glpoly_bindTexture(GL_TEXTURE_2D, name);
        call(gl.TexImage2D, GL_TEXTURE_2D, 0, GL_RGBA, 256, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
        call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Only level 0 is uploaded, so the minifying filter must be one that uses no mipmaps;
        // nearest also keeps the glyph edges sharp.
        call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        free(image);
    }
    glpoly_bindTexture(GL_TEXTURE_2D, glpoly_fontTexture);
    glpoly_setTexturePosSize(0, 0, 1, 1);
    // The font texture holds real colours rather than palette indices, so the palette lookup is
    // off while the text is drawn and is switched on again at the end.
    glpoly_setUsePalette(0);
    glpoly_enter2DProjection();
    call(gl.Disable, GL_ALPHA_TEST);
    call(gl.DepthMask, (GLboolean)GL_FALSE);
    glpoly_setFogUniform(0);
    call(gl.PolygonMode, GL_FRONT_AND_BACK, GL_FILL);

    const int32_t h = smallFont ? 6 : 8, advance = smallFont ? 4 : 8;
    if (background >= 0)
    {
        const int32_t w = (int32_t)strlen(text) * advance;
        // A plain colour: the palette program would otherwise sample the font texture.
        call(gl.Disable, GL_TEXTURE_2D);
        glpoly_setColorOnlyUniform(1);
        setColour(paper);
        call(gl.Begin, GL_QUADS);
        call(gl.Vertex2f, (float)x, (float)y);
        call(gl.Vertex2f, (float)x, (float)(y + h));
        call(gl.Vertex2f, (float)(x + w), (float)(y + h));
        call(gl.Vertex2f, (float)(x + w), (float)y);
        call(gl.End);
        glpoly_setColorOnlyUniform(0);
    }
    call(gl.Enable, GL_TEXTURE_2D);
    call(gl.Enable, GL_BLEND);
    setColour(ink);
    call(gl.Begin, GL_QUADS);
    // Glyph size as a fraction of the 256 by 128 texture: 8/256 by 8/128 for the large font, 4/256
    // by 6/128 for the small one.
    const float tw = smallFont ? 1.0f / 64 : 1.0f / 32, th = smallFont ? 0.046875f : 1.0f / 16;
    for (const char *p = text; *p; p++)
    {
        // '^' with one to three digits is a colour change and takes no space: "^1234" selects
        // colour 123 and then draws "4". A '^' without a digit is drawn as a glyph.
        if (*p == '^' && p[1] >= '0' && p[1] <= '9')
        {
            int32_t value = 0, digits = 0;
            while (digits < 3 && p[1] >= '0' && p[1] <= '9')
            {
                value = value * 10 + (p[1] - '0');
                p++;
                digits++;
            }
            // While the ink is 0 the codes are consumed but have no effect, so text started in
            // colour 0 keeps that colour.
            if (ink != 0)
            {
                ink = value > 255 ? 0 : value;
                setColour(ink);
            }
            continue;
        }
        // Characters above 127 are glyphs 128..255, never a negative row.
        const int32_t c = (uint8_t)*p;
        // For character 65 this gives s = 1/32 and t = 2/16, or 10/16 in the small font, whose
        // half of the texture starts 8 cells down.
        const float s = (float)(c & 31) / 32, t = (float)((c >> 5) + 8 * smallFont) / 16;
        call(gl.TexCoord2f, s, t);
        call(gl.Vertex2f, (float)x, (float)y);
        call(gl.TexCoord2f, s, t + th);
        call(gl.Vertex2f, (float)x, (float)(y + h));
        call(gl.TexCoord2f, s + tw, t + th);
        call(gl.Vertex2f, (float)(x + advance), (float)(y + h));
        call(gl.TexCoord2f, s + tw, t);
        call(gl.Vertex2f, (float)(x + advance), (float)y);
        x += advance;
    }
    call(gl.End);
    call(gl.DepthMask, (GLboolean)GL_TRUE);
    if (!r_nofog)
        glpoly_setFogUniform(1);
    glpoly_setUsePalette(1);
    return 0;
}

// Works destructively on shared state: the row steps in polygonFill are rescaled and the points in
// mapPolygon are overwritten, so the caller has to set both up again before another call.
void glpoly_fillTexturedPolygon(int32_t n)
{
    glpoly_lastFill = GlFillReport{};
    MapPolygon &mp = mapPolygon;
    if (n < 0 || n > MAP_POLYGON_POINTS)
        return;
    PolygonFillState &pf = polygonFill;
    const int32_t xya = viewWindow.xyAspect;
    // A 16.16 multiplication through 64 bits: an aspect of 65536 leaves the step as it is, 32768
    // halves it.
    pf.rowStepU = (int32_t)(((int64_t)xya * pf.rowStepU) >> 16);
    pf.rowStepV = (int32_t)(((int64_t)xya * pf.rowStepV) >> 16);
    // Steps and origins are fractions of 2^32 per texture repeat, so a step of 67108864 moves 1/64
    // of the texture per pixel.
    const double k = 1.0 / 4294967296.0;
    TexMap m;
    m.xu = drawLoop.spanStepX * k;
    m.xv = drawLoop.spanStepY * k;
    m.yu = pf.rowStepU * k;
    m.yv = -pf.rowStepV * k;
    // Half the screen's worth of steps is taken off so that originU applies at the screen centre.
    // The next line does the same for v, with originV negated.
    m.ou = pf.originU * k - (m.yu * ydim + m.xu * xdim) / 2;
    m.ov = -(m.xv * xdim + m.yv * ydim) / 2 - pf.originV * k;
    glpoly_lastFill.map[0] = m.xu, glpoly_lastFill.map[1] = m.xv, glpoly_lastFill.map[2] = m.yu;
    glpoly_lastFill.map[3] = m.yv, glpoly_lastFill.map[4] = m.ou, glpoly_lastFill.map[5] = m.ov;

    // The caller's arrays become float pixels in place.
    for (int32_t i = 0; i < n; i++)
    {
        const float fx = mp.x[i] / 4096.0f, fy = mp.y[i] / 4096.0f;
        // The float's bit pattern is stored in the integer slot; from here on these arrays must be
        // read back with memcpy, as is done below.
        std::memcpy(&mp.x[i], &fx, sizeof fx);
        std::memcpy(&mp.y[i], &fy, sizeof fy);
    }
    if (n < 3)
        return;
    growScratch(n);
    float *fx = scratch.xs, *fy = scratch.ys;
    for (int32_t i = 0; i < n; i++)
    {
        std::memcpy(&fx[i], &mp.x[i], sizeof(float));
        std::memcpy(&fy[i], &mp.y[i], sizeof(float));
    }

    // Every time: the screen tiles and the view load projections of their own without saying so here.
    glpoly_enter2DProjection();
    call(gl.Enable, GL_ALPHA_TEST);
    call(gl.Enable, GL_TEXTURE_2D);

    const SurfaceDrawState &sd = surfaceDraw;
    // An out-of-range tile or palette falls back to 0, so the lookups below stay within their
    // tables.
    const int32_t tile = sd.tile >= 0 && sd.tile < TILE_COUNT ? sd.tile : 0;
    const int32_t pal = (uint32_t)sd.pal <= 255u ? sd.pal : 0;
    const int32_t shades = numshades > 0 ? numshades : 1;
    int32_t shade = sd.shade;
    if (r_usenewshading == 4)
        shade = std::clamp(shade, 0, shades - 1);
    else if (r_usetileshades == 1 && !(glpoly_globalFlags & 1))
        shade = std::clamp(shade + (sd.visibility >> 11), 0, shades - 1);
    const int32_t method = r_useindexedcolortextures ? DAMETH_INDEXED : 0;
    bool paletteOff = false;
    TextureCacheEntry *rec = glpoly_fetchTexture(tile, pal, shade, method);
    if (!rec)
        glpoly_uploadPaletteTexture(pal);
    else
    {
        glpoly_bindTileTexture(rec);
        // A texture that is not indexed already holds final colours, so the palette lookup is
        // turned off for this polygon and restored at the end.
        if (!(rec->flags & PTH_INDEXED))
        {
            glpoly_setUsePalette(0);
            paletteOff = true;
        }
    }

    float b = 1;
    const bool replaced = r_hightile && hightile_find(tile, (hightileTints[pal].flags & 0x100) ? 0 : pal, 0) != nullptr;
    // Brightness stays 1 when tile shades are in use, bit 0 of the global flags is clear and no
    // replacement texture exists.
    if (!(r_usetileshades && !(glpoly_globalFlags & 1) && !replaced))
    {
        const float S = (float)sd.shade * r_shadescale;
        if (r_usenewshading == 4)
            b = std::clamp(1 - S / (float)shades, 0.0f, 1.0f);
        else
        {
            // The lower limit keeps a polygon from going fully black unless its own shade reaches
            // the last step. With 32 shades and a scale of 2, shade 20 scales to 40, is held at 31
            // and gives 1/32; shade 40 is held at 32 and gives 0.
            const float L = (r_shadescale_unbounded || sd.shade >= shades) ? (float)shades : (float)(shades - 1);
            b = ((float)shades - std::clamp(S, 0.0f, L)) / (float)shades;
        }
    }
    glpoly_lastFill.brightness = b;
    // Bits 7 and 8 of the orientation: 0 and 1 draw opaque, 2 and 3 blend with the first or second
    // alpha of the table.
    const int32_t t = (sd.orientation >> 7) & 3;
    glpoly_setBlendFunc(t > 1, 0, t == 3);
    if (t < 2)
    {
        call(gl.Disable, GL_BLEND);
        call(gl.Color3f, b, b, b);
    }
    else
    {
        call(gl.Enable, GL_BLEND);
        call(gl.Color4f, b, b, b, glpoly_blendTable[0][t - 2].alpha);
    }

    int32_t *next = scratch.next;
    // A working copy, because unlinking points must not disturb the original links that the loop
    // test below still reads.
    std::memcpy(next, mp.next, sizeof(int32_t) * (size_t)n);
    bool loops = false;
    int32_t turnsA = 0, turnsB = 0;
    for (int32_t i = 0; i < n; i++)
    {
        if (next[i] < 0)
            continue;
        for (;;)
        {
            const int32_t j = next[i];
            if (j < 0 || j >= n)
                break;
            const int32_t kk = next[j];
            if (kk < 0 || kk >= n)
                break;
            // A link back to a lower index before the last vertex closes a loop early, so another
            // follows. Links 1, 2, 0, 4, 5, 3 are two triangles, and vertex 2 reveals it.
            if (i < n - 1 && mp.next[i] < i)
                loops = true;
            // P and Q are the two halves of the cross product of edges i-j and j-kk; which one is
            // larger tells the direction of the turn. Doubles keep close products apart.
            const double P = ((double)fx[kk] - fx[j]) * ((double)fy[j] - fy[i]);
            const double Q = ((double)fy[kk] - fy[j]) * ((double)fx[j] - fx[i]);
            if (P > Q)
                turnsA++;
            else if (P < Q)
                turnsB++;
            else if (j != i && kk != i)
            {
                // Collinear: the middle point goes, and i is looked at again.
                next[i] = kk;
                // Marks the point as removed: both the outer loop and the list of vertices skip
                // negative links.
                next[j] = -1;
                glpoly_lastFill.removed++;
                continue;
            }
            break;
        }
    }
    // No turn in either direction means that what is left has no area.
    if (turnsA == 0 && turnsB == 0)
        glpoly_lastFill.path = 0;
    else
    {
        int32_t count = 0;
        for (int32_t i = 0; i < n; i++)
            if (next[i] >= 0 && next[i] < n)
                scratch.order[count++] = i;
        // One loop that turns the same way throughout is taken as convex, and a single fan covers
        // it.
        if ((turnsA == 0 || turnsB == 0) && !loops)
        {
            glpoly_lastFill.path = 1;
            call(gl.Begin, GL_TRIANGLE_FAN);
            for (int32_t k2 = 0; k2 < count; k2++)
                vertex(m, fx[scratch.order[k2]], fy[scratch.order[k2]]);
            call(gl.End);
        }
        else if (count >= 3)
        {
            glpoly_lastFill.path = 2;
            // Concave outlines and several loops go through the sweep, where an inner loop cuts a
            // hole.
            sweep(m, fx, fy, next, count);
        }
    }
    if (paletteOff)
        glpoly_setUsePalette(1);
}
