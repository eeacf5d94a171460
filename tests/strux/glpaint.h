// The polygons thornvel-gl's passes hand to their drawer, kept with the drawing state's mappings and painted with
// the texels those name: the picture the GL view is checked against, headless against the software renderer's
// frame and under Xvfb against the frame read back. The test tiles keep a hue per region, so the checks compare
// hues, which fog and shade steps leave alone.
#pragma once

#include "glpolygon.h"
#include "tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace glpaint
{

constexpr uint8_t NONE = 254; // no polygon covers the pixel
constexpr uint8_t ANY = 253;  // matches whatever the other picture shows

struct Painted
{
    std::vector<float> xy;
    int16_t tile;
    double d[3], u[3], v[3];
    bool skyFill;             // a sky's one texel beyond its strip: the software sky repeats the tile there instead
    bool translucent = false; // mixes with what lies behind: any hue may show
    float minX, maxX, minY, maxY;
};

// The scene's polygons, and what is painted over them: masked walls and sprites.
inline std::vector<Painted> &scene()
{
    static std::vector<Painted> p;
    return p;
}
inline std::vector<Painted> &overlay()
{
    static std::vector<Painted> p;
    return p;
}

inline void clear(void)
{
    scene().clear();
    overlay().clear();
}

inline Painted snapshot(const float *xy, int32_t n)
{
    Painted p;
    p.xy.assign(xy, xy + n * 2);
    p.tile = glDrawState.tile;
    for (int i = 0; i < 3; i++)
        p.d[i] = glDrawState.depth[i], p.u[i] = glDrawState.u[i], p.v[i] = glDrawState.v[i];
    p.skyFill = glDrawState.drawingSky && p.u[0] == 0 && p.u[1] == 0 && p.u[2] == 0;
    p.minX = p.maxX = xy[0];
    p.minY = p.maxY = xy[1];
    for (int32_t i = 1; i < n; i++)
    {
        p.minX = std::min(p.minX, xy[i * 2]), p.maxX = std::max(p.maxX, xy[i * 2]);
        p.minY = std::min(p.minY, xy[i * 2 + 1]), p.maxY = std::max(p.maxY, xy[i * 2 + 1]);
    }
    return p;
}

// Sinks for glpoly_spanPolygonSink (method -1 draws depth only) and for the masked wall and sprite sinks.
inline void keepScene(const float *xy, int32_t n, int32_t method)
{
    if (method == -1)
        return;
    scene().push_back(snapshot(xy, n));
}
inline void keepOverlay(const float *xy, int32_t n, int32_t method)
{
    overlay().push_back(snapshot(xy, n));
    overlay().back().translucent = (method & 3) >= 2;
}

inline bool inside(const Painted &p, double x, double y)
{
    if (x < p.minX || x > p.maxX || y < p.minY || y > p.maxY)
        return false;
    const size_t n = p.xy.size() / 2;
    int sign = 0;
    for (size_t i = 0; i < n; i++)
    {
        const size_t j = (i + 1) % n;
        // A clipped polygon may repeat a point up to rounding: such an edge has no side.
        const double ex = p.xy[j * 2] - p.xy[i * 2], ey = p.xy[j * 2 + 1] - p.xy[i * 2 + 1];
        if (ex * ex + ey * ey < 1e-6)
            continue;
        const double c = ex * (y - p.xy[i * 2 + 1]) - ey * (x - p.xy[i * 2]);
        if (c == 0)
            continue;
        const int s = c > 0 ? 1 : -1;
        if (sign && s != sign)
            return false;
        sign = s;
    }
    return true;
}

// The texel of one polygon at a pixel centre: 255 transparent, ANY where the renderers differ by design.
inline uint8_t texelOf(const Painted &p, double px, double py)
{
    const double d = p.d[0] * px + p.d[1] * py + p.d[2];
    const int32_t t = p.tile;
    if (t < 0 || t >= TILE_COUNT || !tilePixels[t] || d <= 0 || p.skyFill)
        return ANY;
    const int32_t tw = tileSizes[t].x, th = tileSizes[t].y;
    // Rows repeat at the power of two above the tile's height, in both renderers.
    int32_t rows = 1;
    while (rows < th)
        rows <<= 1;
    const double u = (p.u[0] * px + p.u[1] * py + p.u[2]) / d;
    const double v = (p.v[0] * px + p.v[1] * py + p.v[2]) / d;
    int64_t iu = (int64_t)std::floor(u) % tw, iv = (int64_t)std::floor(v) % rows;
    iu += iu < 0 ? tw : 0;
    iv += iv < 0 ? rows : 0;
    // The rows between the tile and that power of two show what each renderer has there.
    return iv < th ? tilePixels[t][iu * th + iv] : ANY;
}

// The pixel centres of w x h inside the polygon, in rows.
template <class F> void eachPixel(const Painted &p, int32_t w, int32_t h, F f)
{
    for (int32_t y = std::max(0, (int32_t)p.minY); y < std::min(h, (int32_t)p.maxY + 1); y++)
        for (int32_t x = std::max(0, (int32_t)p.minX); x < std::min(w, (int32_t)p.maxX + 1); x++)
            if (inside(p, x + 0.5, y + 0.5))
                f(x, y);
}

// The texel at each pixel centre (rows top first): the first scene polygon over it, then the overlay's polygons
// in turn where their texel is not transparent. NONE where nothing covers it.
inline std::vector<uint8_t> paint(int32_t w, int32_t h)
{
    std::vector<uint8_t> out((size_t)w * h, NONE);
    std::vector<bool> covered(out.size());
    for (const Painted &p : scene())
        eachPixel(p, w, h,
                  [&](int32_t x, int32_t y)
                  {
                      const size_t i = (size_t)y * w + x;
                      if (!covered[i])
                          out[i] = texelOf(p, x + 0.5, y + 0.5), covered[i] = true;
                  });
    for (const Painted &p : overlay())
        eachPixel(p, w, h,
                  [&](int32_t x, int32_t y)
                  {
                      const uint8_t t = texelOf(p, x + 0.5, y + 0.5);
                      if (t != 255)
                          out[(size_t)y * w + x] = p.translucent ? ANY : t;
                  });
    return out;
}

// The hue of a read-back colour: that of the palette entry nearest to it.
inline int32_t hueOf(const uint8_t *palette, const uint8_t *rgb)
{
    int32_t best = 0, bestDistance = 1 << 30;
    for (int32_t c = 0; c < 255; c++)
    {
        const uint8_t *p = palette + c * 3;
        const int32_t dr = p[0] - rgb[0], dg = p[1] - rgb[1], db = p[2] - rgb[2];
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance)
            bestDistance = distance, best = c;
    }
    return best / 32;
}

// The share of a read-back frame's pixels (channels bytes each, red first) whose hue no painted pixel within one
// of it has. Pixels near black carry no hue: they are left out, and counted in dark when given.
inline double hueDifference(const uint8_t *pixels, int32_t channels, const std::vector<uint8_t> &painting, int32_t w,
                            int32_t h, const uint8_t *palette, size_t *dark = nullptr)
{
    size_t differ = 0, darkPixels = 0;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
        {
            const uint8_t *got = &pixels[((size_t)y * w + x) * channels];
            if (got[0] + got[1] + got[2] < 60)
            {
                darkPixels++;
                continue;
            }
            const int32_t hue = hueOf(palette, got);
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; dy++)
                for (int32_t dx = -1; dx <= 1 && !near; dx++)
                {
                    const int32_t xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    const uint8_t e = painting[(size_t)yy * w + xx];
                    near = e == ANY || (e != NONE && e / 32 == hue);
                }
            differ += near ? 0 : 1;
        }
    if (dark)
        *dark = darkPixels;
    return (double)differ / ((double)w * h);
}

} // namespace glpaint
