// The GL textures of tiles in palettes: one record per texture variant in a hash of 8192 buckets, made from the
// 8-bit ART tile or from the tile's replacement image, uploaded with a CPU mip chain and kept compressed in the
// texture cache where that helps.
#include "gltexture.h"

#include "baselayer.h"
#include "cache1d.h"
#include "glfuncs.h"
#include "glmodel.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "osd.h"
#include "palette.h"
#include "picture.h"
#include "sheetpack.h"
#include "tables.h"
#include "texcache.h"
#include "tiles.h"
#include "util.h"

#include <xxhash.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_set>
#include <vector>

// Finds or builds the GL texture for a tile, palette, shade and draw method, and keeps each as a
// record in hash chains. A fetch picks a replacement image or the ART pixels, walks the tile's
// chain and returns a match; a stale match is refilled in place and a miss makes a new record.
// Both makers try the texture cache first, then build texels in shared scratch buffers and upload
// them to the bound texture. Invalidation only sets flags, so the work waits for the next fetch.
// The scratch state and the mode globals are unlocked, so calls must not overlap.
TextureCacheEntry *textureBuckets[GLTEXTURE_BUCKETS] = {};
// A hidden argument of the replacement fetch: 0 asks for the plain picture, 1 and up for that
// skybox face. While it is nonzero, a replacement fetch that fails returns null rather than the
// ART tile.
int32_t glpoly_skyboxFace = 0;
// While nonzero, fetches never fall back to ART, and a picture decoded from a file is handed to
// the scratch state instead of being freed after upload.
int32_t glpoly_preloading = 0;
// Nonzero makes the general fetch use shade 0, so one record serves every shade.
int32_t glpoly_noTileShade = 0;
// Read when the true-colour texels are made, not when a record is looked up: nonzero then means no
// fullbright twin is made.
int32_t glpoly_surfaceNoFullbright = 0;

namespace
{

// The preload's last decoded picture lives until a normal fetch decodes; the scratch buffers for the run.
struct TextureState
{
    // Name and pixels are set together and freed together. The name is compared without regard to
    // case, so another palette using the same file can skip the read and decode.
    char *preloadName = nullptr;
    uint8_t *preloadPixels = nullptr; // untinted BGRA, as decoded
    int32_t preloadWidth = 0, preloadHeight = 0;
    // The full-size work image and two buffers for mip levels. Their contents last only until the
    // next texture is built, so nothing may keep a pointer into them.
    std::vector<uint8_t> texels, levels[2];
    // Holds -1 when no load is running; otherwise a nested texture build must not start a load of
    // its own.
    int32_t loadingTile = -1; // a tile whose pixels are being loaded for a texture
} ts;

// 256 MiB, or 268435456 bytes; a longer replacement file is refused before its buffer is
// allocated.
constexpr int32_t kMaxFileBytes = 256 << 20;

bool isPowerOfTwo(int32_t v)
{
    return glpoly_isPowerOfTwo(v);
}

int32_t nextPowerOfTwo(int32_t v)
{
    return glpoly_nextPowerOfTwo(v);
}

// Counts the shifts until 1 is left: 64 gives 6, 100 also gives 6, and 1, 0 or a negative value
// gives 0.
int32_t floorLog2(int32_t v)
{
    int32_t l = 0;
    while (v > 1)
    {
        v >>= 1;
        l++;
    }
    return l;
}

bool fullbrightIndex(int32_t n)
{
    // The table is a bit set with eight palette indices to a byte. Index 245 is byte 30 (245 >>
    // 3), bit 5 (245 & 7).
    return (paletteFullbright[(n & 255) >> 3] >> (n & 7)) & 1;
}

const uint8_t *basePalette(void)
{
    // A palette number with no loaded base palette falls back to base palette 0, which may itself
    // be null, so callers check the result.
    const int32_t p = paletteNumber & 255;
    return basePalettes[p] ? basePalettes[p] : basePalettes[0];
}

void brighten(uint8_t *r, uint8_t *g, uint8_t *b)
{
    // With hardware gamma the display applies the brightness, and doing it here too would apply it
    // twice. Without it, brightness is baked into the texels, so existing textures keep the old
    // value until they are remade.
    if (videoHardwareGamma)
        return;
    const uint8_t *row = BrightnessTable[paletteBrightness & 15];
    *r = row[*r];
    *g = row[*g];
    *b = row[*b];
}

TextureCacheEntry *newRecord(void)
{
    // Zeroed memory matters: a GL name of 0 means no texture yet, and the null twin and
    // replacement pointers mean none.
    return (TextureCacheEntry *)memoryCalloc(1, sizeof(TextureCacheEntry));
}

void pushRecord(TextureCacheEntry *r, int32_t tile)
{
    // The mask works as a modulo because the bucket count, 8192, is a power of two. Tiles 5 and
    // 8197 would share a bucket, which is why every chain walk for one tile also compares the
    // record's tile number. New records go in front and are found first.
    TextureCacheEntry *&head = textureBuckets[tile & (GLTEXTURE_BUCKETS - 1)];
    r->next = head;
    head = r;
}

bool isSheetTexture(uint32_t name)
{
    // A sheet is one texture shared by many tiles. Callers ask this before they reallocate or
    // delete a record's texture, since doing that to a sheet would destroy the other tiles on it.
    for (int32_t a = 0; a < glSheets.count; a++)
        if (glSheets.textures[a] == name)
            return true;
    return false;
}

void markStale(TextureCacheEntry *r)
{
    // Only flags change here. The texture keeps its old contents and its name until a fetch finds
    // the record and refills it.
    r->flags |= PTH_INVALIDATED;
    if (r->fullbright)
        r->fullbright->flags |= PTH_INVALIDATED;
}

// The texture cache's key of an ART tile: the hash of every pixel, not only the first four, so that a per-map tile
// of the same size and start does not bring back another picture.
char *artKey(char *out, int32_t tile, int32_t paletteKey, int32_t tintPalette, int32_t shade, int32_t method)
{
    const int32_t w = tileSizes[tile].x, h = tileSizes[tile].y;
    const int64_t count = (int64_t)w * h;
    // Stays zero where the tile has fewer than four pixels or none loaded, so the key is still
    // well defined.
    uint8_t first[4] = {};
    if (tilePixels[tile])
        memcpy(first, tilePixels[tile], (size_t)(count < 4 ? count : 4));
    const uint32_t all = tilePixels[tile] ? XXH32(tilePixels[tile], (size_t)count, 0) : 0;
    char name[32];
    snprintf(name, sizeof name, "%08x%08x",
             (uint32_t)first[0] | (uint32_t)first[1] << 8 | (uint32_t)first[2] << 16 | (uint32_t)first[3] << 24, all);
    const int32_t folded = (method & ~DAMETH_MASKPROPS) | ((method & DAMETH_MASKPROPS) ? DAMETH_MASK : 0);
    // The pixel count fills the low 24 bits and the palette key the top byte: a 64 by 64 tile in
    // palette 2 gives 0x02001000. No tint, passed as -1, is stored as 255. Anything that changes
    // the finished texels must be part of this key, or the cache returns the wrong picture.
    return texcache_makeKey(out, name, (int32_t)((uint32_t)count & 0xFFFFFF) | paletteKey << 24,
                            tile * 256 + (shade << 24) + (folded & 0xFF), (uint8_t)tintPalette);
}

int32_t foldedMethod(int32_t method)
{
    // Every method with a masking bit becomes plain DAMETH_MASK, because the different masked
    // draws use the same texels and can share one cache entry.
    return (method & ~DAMETH_MASKPROPS) | ((method & DAMETH_MASKPROPS) ? DAMETH_MASK : 0);
}

void makeArtTrueColour(int32_t tile, int32_t paletteKey, int32_t tintPalette, int32_t shade, int32_t method,
                       TextureCacheEntry *record, int32_t isNew, bool fullbrightPass);

} // namespace

// Gives each fully transparent texel the average colour of its visible direct neighbours but
// leaves its alpha at 0. Without this, linear filtering would mix the hidden colour into the edges
// of cut-out pictures. Working in place is sound: a filled texel still has alpha 0, so it is never
// a source and colour spreads by one texel only.
void glpoly_fixTransparency(uint8_t *texels, int32_t w, int32_t h, int32_t pictureWidth, int32_t pictureHeight,
                            int32_t clamped)
{
    // For a clamped picture the padding beyond its own size is neither filled nor read. Otherwise
    // the padding is treated as part of the image.
    const int32_t xe = clamped && pictureWidth < w ? pictureWidth : w;
    const int32_t ye = clamped && pictureHeight < h ? pictureHeight : h;
    for (int32_t y = 0; y < ye; y++)
        for (int32_t x = 0; x < xe; x++)
        {
            uint8_t *t = texels + ((size_t)y * w + x) * 4;
            if (t[3] != 0)
                continue;
            int32_t n = 0, s[3] = {};
            const int32_t near[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &q : near)
            {
                if (q[0] < 0 || q[1] < 0 || q[0] >= xe || q[1] >= ye)
                    continue;
                const uint8_t *o = texels + ((size_t)q[1] * w + q[0]) * 4;
                if (o[3] == 0)
                    continue;
                n++;
                for (int32_t c = 0; c < 3; c++)
                    s[c] += o[c];
            }
            if (n == 0)
                continue;
            // The sum is divided with rounding. For three neighbours, 85/256 stands in for one
            // third: a sum of 300 gives (25500 + 128) / 256 = 100.
            for (int32_t c = 0; c < 3; c++)
                t[c] = (uint8_t)(n == 1   ? s[c]
                                 : n == 2 ? (s[c] + 1) / 2
                                 : n == 3 ? (s[c] * 85 + 128) / 256
                                          : (s[c] + 2) / 4);
        }
}

// Makes the next mip level from 2 by 2 blocks, averaging only texels whose alpha is not 0. Alpha
// is averaged over those texels too, so a block with one opaque texel stays at alpha 255 and thin
// cut-out shapes do not fade away in small levels. The destination must not overlap the source.
void glpoly_halveLevel(const uint8_t *source, int32_t w, int32_t h, uint8_t *destination)
{
    // Sides round down but never below 1: a width of 5 gives 2, and the fifth column is not read.
    const int32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    for (int32_t y = 0; y < nh; y++)
        for (int32_t x = 0; x < nw; x++)
        {
            int32_t n = 0, s[4] = {};
            for (int32_t dy = 0; dy < 2; dy++)
                for (int32_t dx = 0; dx < 2; dx++)
                {
                    const int32_t sx = x * 2 + dx, sy = y * 2 + dy;
                    // Happens when a side is already 1: a 1 by 8 level has no second column, so
                    // each block averages two texels.
                    if (sx >= w || sy >= h)
                        continue;
                    const uint8_t *t = source + ((size_t)sy * w + sx) * 4;
                    if (t[3] == 0)
                        continue;
                    n++;
                    for (int32_t c = 0; c < 4; c++)
                        s[c] += t[c];
                }
            uint8_t *d = destination + ((size_t)y * nw + x) * 4;
            for (int32_t c = 0; c < 4; c++)
                d[c] = (uint8_t)(n == 0   ? 0
                                 : n == 1 ? s[c]
                                 : n == 2 ? (s[c] + 1) / 2
                                 : n == 3 ? (s[c] * 85 + 128) / 256
                                          : (s[c] + 2) / 4);
        }
}

// Fills the currently bound texture, so the caller binds first. It halves the image on the CPU
// down to 1 by 1, uploads the levels from the chosen starting one, and writes clamped values back
// into the size settings.
void glpoly_uploadTexture(int32_t isNew, int32_t width, int32_t height, int32_t format, uint8_t *pixels,
                          int32_t pictureWidth, int32_t pictureHeight, int32_t options)
{
    GLint internal = GL_RGBA8;
    // Level 2 compresses everything that allows it, while level 1 leaves out pictures marked as
    // ART quality. The replacement maker repeats these tests before storing to the cache, so the
    // two must stay in step.
    if (!(options & UPLOAD_NOCOMPRESS) && glinfo.textureCompression &&
        (r_texcompr == 2 || (r_texcompr == 1 && !(options & UPLOAD_ARTQUALITY))))
        internal = GL_COMPRESSED_RGBA;
    if (r_texturemaxsize <= 0)
    {
        GLint side = 0;
        if (gl.GetIntegerv)
            gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        // The setting is an exponent, not a size: a driver limit of 16384 is stored as 14. With no
        // answer from the driver it becomes 6, a side of 64.
        r_texturemaxsize = side > 0 ? floorLog2(side) : 6;
    }
    const int32_t exponent = r_texturemaxsize > 30 ? 30 : r_texturemaxsize;
    const int32_t maxSide = 1 << exponent;
    r_texturemiplevel = r_texturemiplevel < 0 ? 0 : r_texturemiplevel > exponent - 1 ? exponent - 1 : r_texturemiplevel;
    int32_t skip = r_texturemiplevel;
    // The user's down-sizing touches only pictures that allow it, and it replaces the general mip
    // skip when larger rather than adding to it.
    if ((options & UPLOAD_DOWNSIZABLE) && !(options & (UPLOAD_NODOWNSIZE | UPLOAD_ARTQUALITY)) && skip < r_downsize)
        skip = r_downsize;
    // Never skip past the last level.
    const int32_t levelsTotal = floorLog2(width > height ? width : height) + 1;
    // Raises the skip until both sides fit: 8192 by 64 with a limit of 4096 starts at level 1,
    // 4096 by 32.
    while (skip < levelsTotal - 1 && ((width >> skip) > maxSide || (height >> skip) > maxSide))
        skip++;
    if (skip > levelsTotal - 1)
        skip = levelsTotal - 1;
    const int32_t filter = r_texfilter < 0 ? 0 : r_texfilter > 5 ? 5 : r_texfilter;
    const bool mipless = glFilterModes[filter].min == GL_NEAREST || glFilterModes[filter].min == GL_LINEAR;
    // A filter without mips needs one level only, but with the texture cache on the whole chain is
    // still uploaded.
    const bool oneLevel = r_texcache == 0 && mipless;
    const GLenum type = GL_UNSIGNED_INT_8_8_8_8_REV;

    if (!isNew && gl.GetTexLevelParameteriv)
    {
        // Contents are replaced in place only when the sizes stay; a tile that changed size is allocated again.
        GLint oldWidth = 0, oldHeight = 0;
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &oldWidth);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &oldHeight);
        // GL level 0 holds the CPU level numbered by the skip, so the old size is compared with
        // the shifted size. Replacing contents in a texture of another size would be a GL error or
        // leave old texels behind.
        if (oldWidth != ((width >> skip) > 0 ? width >> skip : 1) ||
            oldHeight != ((height >> skip) > 0 ? height >> skip : 1))
            isNew = 1;
    }
    const uint8_t *level = pixels;
    int32_t w = width, h = height, pw = pictureWidth, ph = pictureHeight;
    int32_t uploaded = 0, buffer = 0;
    for (int32_t i = 0;; i++)
    {
        // Levels before the skip are still computed, since each level is made from the one above,
        // but they are not sent to the GL.
        if (i >= skip)
        {
            if (isNew)
                gl.TexImage2D(GL_TEXTURE_2D, uploaded, internal, w, h, 0, (GLenum)format, type, level);
            else
                gl.TexSubImage2D(GL_TEXTURE_2D, uploaded, 0, 0, w, h, (GLenum)format, type, level);
            uploaded++;
            if (oneLevel)
                break;
        }
        if (w <= 1 && h <= 1)
            break;
        const int32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        // The two buffers alternate because the level being read is in the other one. With a
        // single buffer, the resize and the writes would destroy the source while it is being
        // halved.
        std::vector<uint8_t> &next = ts.levels[buffer];
        buffer ^= 1;
        next.resize((size_t)nw * nh * 4);
        glpoly_halveLevel(level, w, h, next.data());
        pw = pw > 1 ? pw / 2 : 1;
        ph = ph > 1 ? ph / 2 : 1;
        // Halving leaves fully transparent blocks black, so each new level needs its own colour
        // fill.
        if (!(options & UPLOAD_NOTRANSFIX))
            glpoly_fixTransparency(next.data(), nw, nh, pw, ph, 0);
        level = next.data();
        w = nw;
        h = nh;
    }
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Tells the GL where the chain ends. A texture whose chain stops early would otherwise be
    // incomplete under a mip filter.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded > 0 ? uploaded - 1 : 0);
}

bool glpoly_isPowerOfTwo(int32_t v)
{
    // Subtracting 1 flips the lowest set bit and those below it, so the AND is 0 only when a
    // single bit was set: 64 & 63 is 0, 96 & 95 is 64.
    return v > 0 && (v & (v - 1)) == 0;
}

int32_t glpoly_nextPowerOfTwo(int32_t v)
{
    // 100 gives 128, 128 stays 128, and 0 or less gives 1. The stop at 2^30 keeps the shift from
    // overflowing a signed 32-bit value.
    int32_t p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

bool glpoly_pictureFits(int32_t w, int32_t h)
{
    // Sides the GL could never take even after down-sizing, and textures past 2^31 bytes, are bad images.
    GLint glMax = 0;
    if (gl.GetIntegerv)
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    // Down-sizing lets a larger picture in: with a GL limit of 4096 and a down-size of 1, sides up
    // to 8192 pass. The byte count uses the padded sides and 64-bit arithmetic, so the product
    // cannot wrap before it is compared.
    const int64_t sideLimit = (int64_t)(glMax > 0 ? glMax : 64) << (r_downsize > 0 ? r_downsize : 0);
    const int64_t tw = glinfo.npot ? w : glpoly_nextPowerOfTwo(w), th = glinfo.npot ? h : glpoly_nextPowerOfTwo(h);
    return w > 0 && h > 0 && w <= sideLimit && h <= sideLimit && tw * th * 4 <= IMAGE_MAX_BYTES;
}

// Sets filter, anisotropy and wrap on whatever texture is bound, so it must follow the bind. A
// filter outside 0 to 5, such as -1, means the user's setting. It also clamps the user's filter
// and anisotropy settings themselves.
void glpoly_setupTextureParams(int32_t method, int32_t filter)
{
    r_texfilter = r_texfilter < 0 ? 0 : r_texfilter > 5 ? 5 : r_texfilter;
    const int32_t f = filter < 0 || filter > 5 ? r_texfilter : filter;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilterModes[f].mag);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilterModes[f].min);
    if (glinfo.maxAnisotropy > 1.0f && gl.TexParameterf)
    {
        if ((float)r_anisotropy > glinfo.maxAnisotropy)
            r_anisotropy = (int32_t)glinfo.maxAnisotropy;
        // Below 1 is no valid anisotropy: 1 is what such a value means.
        gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, r_anisotropy < 1 ? 1.0f : (float)r_anisotropy);
    }
    // Drivers without clamp-to-edge get GL_CLAMP, which can blend the border colour into the edge
    // under linear filtering.
    const GLint wrap = (method & DAMETH_CLAMPED) ? (glinfo.clampToEdge ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GL_REPEAT;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Unlike the setup function, this binds the texture itself, leaves the wrap mode alone and does
// not write to the user settings.
void glpoly_setTextureFilter(uint32_t texture, int32_t filter)
{
    glpoly_bindTexture(GL_TEXTURE_2D, texture);
    const int32_t f = filter < 0 || filter > 5 ? (r_texfilter < 0 ? 0 : r_texfilter > 5 ? 5 : r_texfilter) : filter;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilterModes[f].mag);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilterModes[f].min);
    if (glinfo.maxAnisotropy > 1.0f && gl.TexParameterf)
        gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, r_anisotropy < 1 ? 1.0f : (float)r_anisotropy);
}

void glpoly_applyTextureFilters(void)
{
    // Here 0 or less means the driver's maximum, so that value is written back before any texture
    // is updated.
    if (glinfo.maxAnisotropy > 1.0f && (r_anisotropy <= 0 || (float)r_anisotropy > glinfo.maxAnisotropy))
        r_anisotropy = (int32_t)glinfo.maxAnisotropy;
    const int32_t was = r_texfilter;
    r_texfilter = r_texfilter < 0 ? 0 : r_texfilter > 5 ? 5 : r_texfilter;
    // Indexed textures are used only with filter 0. They hold palette indices, and blending two
    // neighbouring indices gives an unrelated colour.
    r_useindexedcolortextures = was <= 0 ? 1 : 0;
    // The settings above are corrected even when no GL functions are loaded; only the walk over
    // the textures is left out.
    if (!gl.BindTexture || !gl.TexParameteri)
        return;
    for (TextureCacheEntry *head : textureBuckets)
        for (TextureCacheEntry *r = head; r; r = r->next)
        {
            // Indexed textures must stay on nearest filtering, for the same reason that filter 0
            // is required to use them.
            if (r->flags & PTH_INDEXED)
                continue;
            const int32_t f = (r->flags & PTH_FORCEFILTER) ? 5 : -1;
            glpoly_setTextureFilter(r->glName, f);
            if (r_fullbrights && r->fullbright)
                glpoly_setTextureFilter(r->fullbright->glName, f);
        }
    model_applyTextureFilters();
}

void glpoly_refreshTextureFilters(void)
{
    if (renderMode != 0)
        glpoly_applyTextureFilters();
}

// Writes palette indices to the bound texture, either allocating all of it (x and y are then
// ignored) or filling a rectangle of a sheet. The rows are tightly packed and the unpack alignment
// is not set here, so it must already be 1 for tile heights that are not a multiple of 4.
void glpoly_uploadIndexedRect(int32_t allocate, int32_t x, int32_t y, int32_t rows, int32_t columns,
                              const uint8_t *pixels)
{
    // A tile column is a texture row: the texture is rows (the tile's height) wide and columns high.
    if (allocate)
    {
        // One level with nearest filtering, since neither mips nor blends of palette indices make
        // sense. The wrap mode is left to the caller.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (glinfo.maxAnisotropy > 1.0f && gl.TexParameterf)
            gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        gl.TexImage2D(GL_TEXTURE_2D, 0, glSheets.redInternal ? glSheets.redInternal : GL_R8, rows, columns, 0,
                      (GLenum)(glSheets.redFormat ? glSheets.redFormat : GL_RED), GL_UNSIGNED_BYTE, pixels);
    }
    else
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, rows, columns,
                         (GLenum)(glSheets.redFormat ? glSheets.redFormat : GL_RED), GL_UNSIGNED_BYTE, pixels);
}

namespace
{

void makeArtIndexed(int32_t tile, int32_t method, TextureCacheEntry *record, int32_t isNew)
{
    const int32_t w = tileSizes[tile].x, h = tileSizes[tile].y;
    const uint8_t *pixels = w > 0 && h > 0 ? tilePixels[tile] : nullptr;
    SheetPlacement place{};
    // Tile t is packed under number t + 1, because number 0 is the entry used for a tile without
    // pixels. Sides are compared crosswise, as tile columns lie along texture rows. A tile that
    // has changed size since packing fails the test and gets its own texture.
    const bool placed = pixels ? glpoly_sheetLookup(tile + 1, &place) && place.width == h && place.height == w
                               : glpoly_sheetLookup(0, &place) != 0;
    if (placed && place.sheet >= 0 && place.sheet < glSheets.count && glSheets.textures[place.sheet])
    {
        record->glName = glSheets.textures[place.sheet];
        if (pixels)
        {
            // The pixels are written again on every make, which is how a stale tile's new contents
            // reach the sheet.
            glpoly_bindTexture(GL_TEXTURE_2D, record->glName);
            glpoly_uploadIndexedRect(0, place.x, place.y, h, w, pixels);
        }
    }
    else
    {
        static const uint8_t blank[4] = {255, 255, 255, 255};
        // A record that pointed at a sheet needs a name of its own here. Allocating under the old
        // name would replace the whole sheet with this single tile.
        if (isNew || !record->glName || isSheetTexture(record->glName))
            gl.GenTextures(1, &record->glName);
        glpoly_bindTexture(GL_TEXTURE_2D, record->glName);
        // A tile without pixels becomes a 2 by 2 texture of index 255, the index treated as
        // transparent elsewhere.
        glpoly_uploadIndexedRect(1, 0, 0, pixels ? h : 2, pixels ? w : 2, pixels ? pixels : blank);
        const GLint wrap = (method & DAMETH_CLAMPED) ? (glinfo.clampToEdge ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GL_REPEAT;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    record->tile = (int16_t)tile;
    // Assigning the flags whole also clears a stale mark. No shade is recorded, because the
    // texture holds raw indices and the lookup ignores palette and shade for it.
    record->flags = (uint16_t)(((method & DAMETH_CLAMPED) ? PTH_CLAMPED : 0) |
                               ((method & DAMETH_MASKPROPS) == 0 ? PTH_NOTRANSFIX : 0) | PTH_INDEXED | PTH_HASALPHA);
}

// Turns 8-bit pixels into BGRA through the shade table, base palette, brightness and tint, then
// uploads them. If the tile has fullbright colours, it calls itself once more to make a second
// texture with only those. Afterwards that second texture is the one left bound, so callers must
// bind what they draw.
void makeArtTrueColour(int32_t tile, int32_t paletteKey, int32_t tintPalette, int32_t shade, int32_t method,
                       TextureCacheEntry *record, int32_t isNew, bool fullbrightPass)
{
    const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
    const uint8_t *pixels = tw > 0 && th > 0 ? tilePixels[tile] : nullptr;
    const bool clamped = (method & DAMETH_CLAMPED) != 0;
    const bool opaque = (method & DAMETH_MASKPROPS) == 0;
    bool hasAlpha = false, hasFullbright = false, npotWall = false;
    int32_t doalloc = isNew ? 1 : 0;

    char keyBuffer[TEXCACHE_KEY_SIZE];
    // The fullbright pass stays out of the cache: its key would equal that of the ordinary masked
    // texture for the same tile, palette and shade, and one would be loaded as the other.
    const bool cacheUsable = tile < 30704 && r_texcompr == 2 && pixels && !fullbrightPass;
    const char *key = cacheUsable ? artKey(keyBuffer, tile, paletteKey, tintPalette, shade, method) : nullptr;
    TexcacheHeader head{};
    bool fromCache = false;
    if (key && texcache_checkHeader(key, &head, 0))
    {
        if (!isNew && !record->glName)
            doalloc = 1;
        if (texcache_loadtile(&head, &doalloc, record) == 0)
        {
            fromCache = true;
            // The pixels are not examined on this path, so what the scan would have found comes
            // from the stored header, including whether a fullbright twin is needed.
            hasAlpha = (head.flags & CACHEAD_HASALPHA) != 0;
            hasFullbright = (head.flags & CACHEAD_HASFULLBRIGHT) != 0;
            npotWall = (head.flags & CACHEAD_NPOTWALL) != 0;
        }
    }
    if (!fromCache)
    {
        int32_t xs = 1, ys = 1;
        if (pixels)
        {
            xs = glinfo.npot ? tw : nextPowerOfTwo(tw);
            ys = glinfo.npot ? th : nextPowerOfTwo(th);
        }
        if (pixels && !r_hightile && r_npotwallmode == 1 && (method & DAMETH_WALL) && th > 1 && !isPowerOfTwo(th) &&
            xs == tw)
        {
            // Extends a wall tile's height to the next power of two: for 96 the exponent is 6, so
            // the height becomes 128. It applies only if the width needed no padding, and the flag
            // lets the fetch tell this variant from the plain one.
            ys = 1 << (floorLog2(th) + 1);
            npotWall = true;
        }
        // Zeroing matters, as texels skipped below must come out as transparent black and not as
        // leftovers of the previous texture.
        ts.texels.assign((size_t)xs * ys * 4, 0);
        uint8_t *out = ts.texels.data();
        if (!pixels)
        {
            out[3] = 1; // black, alpha 1
            hasAlpha = true;
        }
        else
        {
            const ShadeTable *table = shadeTables[paletteKey & 255];
            if (!table)
                table = shadeTables[0];
            const int32_t rows = numshades > 0 ? numshades : 1;
            // Shades outside the table are pulled to its first or last row. With 32 rows, -3 reads
            // row 0 and 40 reads row 31.
            const int32_t row = shade < 0 ? 0 : shade >= rows ? rows - 1 : shade;
            const uint8_t *pal = basePalette();
            const bool tinted = tintPalette >= 0 && !fullbrightPass;
            const HightileTint tint = tinted ? hightileTints[tintPalette] : HightileTint{};
            // Bit 0 of the tile's extra flags, or the surface switch, stops the twin from being
            // made, but the main texels are the same either way.
            const bool fullbrightAllowed = !(tileAnims[tile].extra & 1) && !glpoly_surfaceNoFullbright;
            for (int32_t y = 0; y < ys; y++)
                for (int32_t x = 0; x < xs; x++)
                {
                    uint8_t *t = out + ((size_t)y * xs + x) * 4;
                    int32_t sx = x, sy = y;
                    if (x >= tw || y >= th)
                    {
                        // Padding of a clamped tile is transparent, while a repeating tile or an
                        // extended wall repeats its picture: with a width of 48 padded to 64,
                        // column 50 copies column 2.
                        if (clamped && !npotWall)
                        {
                            hasAlpha = true; // transparent black
                            continue;
                        }
                        sx = x % tw;
                        sy = y % th;
                    }
                    // ART pixels are stored by column, so the column number is multiplied by the
                    // height.
                    const int32_t index = pixels[(size_t)sx * th + sy];
                    uint8_t alpha = index == 255 ? 0 : 255;
                    const int32_t n = table ? table[row * 256 + index] : index;
                    if (!fullbrightPass)
                    {
                        // Tested after the shade table, because the shaded index decides the
                        // colour drawn. Index 255 is left out, as it is transparent.
                        if (fullbrightIndex(n) && fullbrightAllowed && index != 255)
                            hasFullbright = true;
                    }
                    else if (!fullbrightIndex(n))
                        alpha = 0;
                    uint8_t r = pal ? pal[n * 3] : 0, g = pal ? pal[n * 3 + 1] : 0, b = pal ? pal[n * 3 + 2] : 0;
                    brighten(&r, &g, &b);
                    if (tinted)
                        hightile_tintTexel(&r, &g, &b, tint, tint.flags);
                    if (alpha == 0)
                        hasAlpha = true;
                    t[0] = b;
                    t[1] = g;
                    t[2] = r;
                    t[3] = alpha;
                }
            if (!opaque)
                glpoly_fixTransparency(out, xs, ys, tw, th, clamped);
        }
        // A sheet's name must not be reused, as it would overwrite the tiles that share it. A
        // fresh name has no storage, so the upload is forced to allocate.
        if (isNew || !record->glName || isSheetTexture(record->glName))
        {
            gl.GenTextures(1, &record->glName);
            isNew = 1;
        }
        glpoly_bindTexture(GL_TEXTURE_2D, record->glName);
        int32_t options = opaque ? UPLOAD_NOTRANSFIX : 0;
        if (tile >= 30704)
            options |= UPLOAD_NOCOMPRESS | UPLOAD_NODOWNSIZE;
        else
            options |= UPLOAD_ARTQUALITY;
        if (hasAlpha)
            options |= UPLOAD_HASALPHA;
        glpoly_uploadTexture(isNew, xs, ys, GL_BGRA, out, pixels ? tw : 1, pixels ? th : 1, options);
        head.xsiz = xs;
        head.ysiz = ys;
    }
    glpoly_setupTextureParams(method, -1);
    record->tile = (int16_t)tile;
    // This is the shade table's palette, which can differ from the palette asked for; the ART
    // fetch overwrites it after the call.
    record->palette = (uint8_t)paletteKey;
    record->shade = (uint8_t)shade;
    record->tintFlags = 0;
    record->replacement = nullptr;
    record->flags = (uint16_t)((clamped ? PTH_CLAMPED : 0) | (hasAlpha ? PTH_HASALPHA : 0) |
                               (npotWall ? PTH_NPOTWALL : 0) | (opaque ? PTH_NOTRANSFIX : 0));
    // A texture that came from the cache is not written back. The rest repeats the conditions
    // under which the key was made and adds the user's cache switch.
    if (!fromCache && key && glinfo.textureCompression && r_texcache && r_texcompr == 2 && tile < 30704)
    {
        TexcacheHeader store{};
        store.xsiz = head.xsiz;
        store.ysiz = head.ysiz;
        store.flags = (npotWall ? CACHEAD_NPOTWALL : 0) | (hasAlpha ? CACHEAD_HASALPHA : 0) | CACHEAD_NODOWNSIZE |
                      (hasFullbright ? CACHEAD_HASFULLBRIGHT : 0) |
                      (!isPowerOfTwo(head.xsiz) || !isPowerOfTwo(head.ysiz) ? CACHEAD_NONPOW2 : 0);
        // The store call is given no texture name, so the record's texture has to be the bound
        // one.
        glpoly_bindTexture(GL_TEXTURE_2D, record->glName);
        texcache_storeTexture(key, &store);
    }
    if (hasFullbright && !fullbrightPass)
    {
        if (!record->fullbright)
            record->fullbright = newRecord();
        record->flags |= PTH_HASFULLBRIGHT;
        const int32_t twinNew = record->fullbright->glName == 0;
        // The recursion ends after one step because the fullbright pass never makes a twin.
        // Reusing the shared texel buffer is fine here, as the main texture is already uploaded.
        // The twin is untinted and uses the masked method, so its transparent texels get edge
        // colours.
        makeArtTrueColour(tile, paletteKey, -1, shade, (method & ~DAMETH_MASKPROPS) | DAMETH_MASK, record->fullbright,
                          twinNew, true);
    }
}

} // namespace

void glpoly_makeArtTexture(int32_t tile, int32_t paletteKey, int32_t tintPalette, int32_t shade, int32_t method,
                           TextureCacheEntry *record, int32_t isNew)
{
    if ((uint32_t)tile >= (uint32_t)TILE_COUNT || !gl.GenTextures || !gl.TexImage2D)
        return;
    if (!tilePixels[tile] && tileSizes[tile].x > 0 && tileSizes[tile].y > 0 && ts.loadingTile < 0)
    {
        // Loading a tile can lead back to this function. The marker stops the inner call from
        // starting another load.
        ts.loadingTile = tile;
        tileEnsureLoaded(tile);
        ts.loadingTile = -1;
    }
    // A tint changes finished colours, which an index texture cannot hold, so a tinted request is
    // always made in true colour.
    if ((method & DAMETH_INDEXED) && tintPalette < 0)
        makeArtIndexed(tile, method, record, isNew);
    else
        makeArtTrueColour(tile, paletteKey, tintPalette, shade, method & ~DAMETH_INDEXED, record, isNew, false);
}

// Returns the ART record for a tile and variant, making or refreshing it as needed. Null comes
// back only for a tile or palette out of range; a returned record can still have GL name 0 if the
// texture could not be made.
TextureCacheEntry *glpoly_fetchArtTexture(int32_t tile, int32_t palette, int32_t shade, int32_t method)
{
    if ((uint32_t)tile >= (uint32_t)TILE_COUNT || (uint32_t)palette > 255u)
        return nullptr;
    const HightileTint &tint = hightileTints[palette];
    int32_t tintPalette = -1;
    int32_t tablePalette = palette;
    if (tint.flags & (HICTINT_USEONART | HICTINT_ALWAYSUSEART))
    {
        tintPalette = palette;
        // The tint normally goes over the plain colours of table 0; only the palswap flag applies
        // it on top of the palette's own table.
        tablePalette = (tint.flags & HICTINT_APPLYOVERPALSWAP) ? palette : 0;
        method &= ~DAMETH_INDEXED;
    }
    const uint16_t clamp = (method & DAMETH_CLAMPED) ? PTH_CLAMPED : 0;
    const bool opaque = (method & DAMETH_MASKPROPS) == 0;
    const int32_t th = tileSizes[tile].y;
    const bool wantsExtension = (method & DAMETH_WALL) && r_npotwallmode == 1 && !r_hightile && renderMode != 4 &&
                                glinfo.npot && th > 1 && !isPowerOfTwo(th);
    TextureCacheEntry *found = nullptr;
    for (TextureCacheEntry *r = textureBuckets[tile & (GLTEXTURE_BUCKETS - 1)]; r; r = r->next)
    {
        if (r->tile != tile || (r->flags & PTH_CLAMPED) != clamp)
            continue;
        // One index texture serves all palettes and shades, so only tile and clamping have to
        // match.
        if (method & DAMETH_INDEXED)
        {
            if (r->flags & PTH_INDEXED)
            {
                found = r;
                break;
            }
            continue;
        }
        // A masked and an opaque variant differ in the colours of their transparent texels, so
        // they are kept as separate records.
        if (r->palette != palette || r->shade != (uint8_t)shade || (r->flags & (PTH_INDEXED | PTH_HIGHTILE)) ||
            ((r->flags & PTH_NOTRANSFIX) != 0) != opaque)
            continue;
        if ((method & DAMETH_WALL) && r_npotwallmode == 1 && !r_hightile && renderMode != 4 && glinfo.npot &&
            ((r->flags & PTH_NPOTWALL) != 0) != wantsExtension)
            continue;
        found = r;
        break;
    }
    if (found)
    {
        if (found->flags & PTH_INVALIDATED)
        {
            found->flags &= ~PTH_INVALIDATED;
            glpoly_makeArtTexture(tile, tablePalette, tintPalette, shade, method, found, 0);
            // The maker stored the table's palette. Without restoring the requested one, the next
            // lookup would miss this record and add another on every fetch.
            found->palette = (uint8_t)palette;
        }
        return found;
    }
    TextureCacheEntry *r = newRecord();
    pushRecord(r, tile);
    glpoly_makeArtTexture(tile, tablePalette, tintPalette, shade, method, r, 1);
    r->palette = (uint8_t)palette;
    return r;
}

// Loads a replacement picture into the record and returns 0 on success. With -2 the file is
// missing or unusable and the fetch removes the replacement; with -1 it keeps the replacement and
// may try again. The file is opened even when the cache has the texture, because its length is
// part of the key.
int32_t glpoly_makeReplacementTexture(int32_t tile, int32_t palette, int32_t face, HightileReplacement *replacement,
                                      int32_t method, TextureCacheEntry *record, int32_t isNew, int32_t tintFlags)
{
    if (!replacement || !gl.GenTextures || !gl.TexImage2D)
        return -1;
    // Faces count from 1 and the array from 0; face 0 is the plain picture.
    const char *file =
        face > 0 ? (replacement->skyboxFaces ? replacement->skyboxFaces[face - 1] : nullptr) : replacement->fileName;
    if (!file)
        return -2;
    const uint64_t started = timerMilliseconds();
    const GroupHandle handle = groupFileOpen(file, 0);
    if (handle < 0)
    {
        osdWriteFormatted("hightile: %s (pic %d) not found\n", file, tile);
        return -2;
    }
    const int32_t length = groupFileLength(handle);
    const int32_t folded = foldedMethod(method);
    char keyBuffer[TEXCACHE_KEY_SIZE];
    const char *key = texcache_makeKey(keyBuffer, file, length, palette * 256 + (folded & 0xFF),
                                       (uint8_t)(tintFlags & HICTINT_IN_MEMORY));
    TexcacheHeader head{};
    int32_t doalloc = isNew ? 1 : 0;
    bool fromCache = false;
    const bool clamped = (method & DAMETH_CLAMPED) != 0;
    const bool opaque = (method & DAMETH_MASKPROPS) == 0;
    bool hasAlpha = false, onebitAlpha = true, fromPreload = false;
    int32_t pictureWidth = 0, pictureHeight = 0;
    if (key && texcache_checkHeader(key, &head, 0))
    {
        if (!isNew && !record->glName)
            doalloc = 1;
        if (texcache_loadtile(&head, &doalloc, record) == 0)
        {
            fromCache = true;
            hasAlpha = (head.flags & CACHEAD_HASALPHA) != 0;
            // The header holds the size after down-sizing; the scales are those of the picture.
            const int32_t q =
                (head.flags & CACHEAD_NODOWNSIZE) || head.quality < 0 || head.quality > 5 ? 0 : head.quality;
            // Undoes the down-sizing: a stored width of 256 at quality 2 stands for a picture 1024
            // wide. A quality outside 0 to 5 counts as 0.
            pictureWidth = head.xsiz << q;
            pictureHeight = head.ysiz << q;
            isNew = 0;
        }
    }
    int32_t xs = 0, ys = 0;
    if (!fromCache)
    {
        uint8_t *picture = nullptr;
        if (ts.preloadName && !strcasecmp(ts.preloadName, file) && ts.preloadPixels)
        {
            // These pixels remain the property of the scratch state and must not be freed or
            // changed here.
            picture = ts.preloadPixels;
            pictureWidth = ts.preloadWidth;
            pictureHeight = ts.preloadHeight;
            fromPreload = true;
        }
        else
        {
            if (length <= 0 || length > kMaxFileBytes)
            {
                groupFileClose(handle);
                return -2;
            }
            std::vector<uint8_t> data((size_t)length);
            const int32_t got = kread(handle, data.data(), length);
            if (got != length)
            {
                groupFileClose(handle);
                return -2;
            }
            imageGetDimensions(data.data(), length, &pictureWidth, &pictureHeight);
            if (pictureWidth <= 0 || pictureHeight <= 0)
            {
                groupFileClose(handle);
                return -1;
            }
            if (!glpoly_pictureFits(pictureWidth, pictureHeight))
            {
                groupFileClose(handle);
                return -2;
            }
            // From here each exit must either free the picture or hand it to the preload state.
            picture = (uint8_t *)memoryAlloc((size_t)pictureWidth * pictureHeight * 4);
            memset(picture, 0, (size_t)pictureWidth * pictureHeight * 4);
            if (imageDecode(data.data(), length, picture, pictureWidth * 4, pictureWidth, pictureHeight) != 0)
            {
                free(picture);
                groupFileClose(handle);
                return -2;
            }
            if (glpoly_preloading)
            {
                // The scratch state takes over the picture and drops the one before it, so at most
                // one decoded picture is kept.
                free(ts.preloadPixels);
                free(ts.preloadName);
                ts.preloadPixels = picture;
                ts.preloadName = memoryStrdup(file);
                ts.preloadWidth = pictureWidth;
                ts.preloadHeight = pictureHeight;
            }
            else
            {
                free(ts.preloadPixels);
                free(ts.preloadName);
                ts.preloadPixels = nullptr;
                ts.preloadName = nullptr;
            }
        }
        xs = glinfo.npot ? pictureWidth : nextPowerOfTwo(pictureWidth);
        ys = glinfo.npot ? pictureHeight : nextPowerOfTwo(pictureHeight);
        // The work copy: the preload keeps its pixels untinted.
        ts.texels.assign((size_t)xs * ys * 4, 0);
        uint8_t *out = ts.texels.data();
        HightileTint tint = hightileTints[palette & 255];
        if (!glinfo.bgra)
        {
            const uint8_t red = tint.r;
            tint.r = tint.b;
            tint.b = red;
        }
        for (int32_t y = 0; y < pictureHeight; y++)
        {
            const uint8_t *s = picture + (size_t)y * pictureWidth * 4;
            uint8_t *d = out + (size_t)y * xs * 4;
            for (int32_t x = 0; x < pictureWidth; x++, s += 4, d += 4)
            {
                uint8_t b = s[0], g = s[1], r = s[2];
                const uint8_t a = s[3];
                brighten(&r, &g, &b);
                if (tintFlags & HICTINT_IN_MEMORY)
                    hightile_tintTexel(&r, &g, &b, tint, (uint16_t)tintFlags);
                if (a != 255)
                {
                    // Any alpha below 255 counts as transparency; a value strictly between 0 and
                    // 255 also rules out one-bit alpha.
                    hasAlpha = true;
                    if (a != 0)
                        onebitAlpha = false;
                }
                d[0] = b;
                d[1] = g;
                d[2] = r;
                d[3] = a;
            }
        }
        // Freed only when this call decoded it and did not hand it over. In the other two cases
        // the scratch state owns it.
        if (!fromPreload && !glpoly_preloading)
            free(picture);
        // Padding repeats the picture, even for a clamped plain picture. Only a clamped skybox
        // face keeps the zeroed, transparent padding.
        if (!clamped || face == 0)
        {
            for (int32_t y = 0; y < ys; y++)
                for (int32_t x = 0; x < xs; x++)
                    if (x >= pictureWidth || y >= pictureHeight)
                        memcpy(out + ((size_t)y * xs + x) * 4,
                               out + ((size_t)(y % pictureHeight) * xs + x % pictureWidth) * 4, 4);
        }
        if (!glinfo.bgra)
            for (size_t i = 0; i < ts.texels.size(); i += 4)
            {
                const uint8_t t = out[i];
                out[i] = out[i + 2];
                out[i + 2] = t;
            }
        const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
        const int32_t d = r_downsize > 0 ? r_downsize : 0;
        // A picture that would be no larger than the tile after down-sizing on either side is
        // treated like ART: with a down-size of 1, a 128 wide picture for a 64 wide tile
        // qualifies. The mark stays on the replacement, so later loads skip down-sizing too.
        if (tw >= (pictureWidth >> d) || th >= (pictureHeight >> d))
            replacement->flags |= HIGHTILE_ARTQUALITY;
        if (isNew || !record->glName)
        {
            gl.GenTextures(1, &record->glName);
            isNew = 1;
        }
        glpoly_bindTexture(GL_TEXTURE_2D, record->glName);
        if (!opaque)
            glpoly_fixTransparency(out, xs, ys, pictureWidth, pictureHeight, clamped);
        int32_t options = UPLOAD_DOWNSIZABLE | (opaque ? UPLOAD_NOTRANSFIX : 0);
        if (replacement->flags & HIGHTILE_NOCOMPRESS)
            options |= UPLOAD_NOCOMPRESS;
        if (replacement->flags & HIGHTILE_NODOWNSIZE)
            options |= UPLOAD_NODOWNSIZE;
        if (replacement->flags & HIGHTILE_ARTQUALITY)
            options |= UPLOAD_ARTQUALITY;
        if (hasAlpha)
            options |= UPLOAD_HASALPHA | (onebitAlpha ? UPLOAD_ONEBITALPHA : 0);
        glpoly_uploadTexture(isNew, xs, ys, glinfo.bgra ? GL_BGRA : GL_RGBA, out, pictureWidth, pictureHeight, options);
    }
    // Runs for cached textures as well, so the filter and wrap follow the current settings.
    glpoly_setupTextureParams(method, (replacement->flags & HIGHTILE_FORCEFILTER) ? 5 : -1);
    const int32_t tw = tileSizes[tile].x, th = tileSizes[tile].y;
    if (face > 0)
    {
        // Skybox faces are measured against a 64 unit side, so a 256 wide face has scale 4,
        // whatever the tile's size.
        record->xScale = (float)pictureWidth / 64.0f;
        record->yScale = (float)pictureHeight / 64.0f;
    }
    else
    {
        // Picture size over tile size: 256 on a tile 64 wide gives 4. An empty tile gets 1, which
        // avoids dividing by zero.
        record->xScale = tw > 0 ? (float)pictureWidth / (float)tw : 1.0f;
        record->yScale = th > 0 ? (float)pictureHeight / (float)th : 1.0f;
    }
    record->width = pictureWidth;
    record->height = pictureHeight;
    record->tile = (int16_t)tile;
    record->tintFlags = (int16_t)tintFlags;
    record->flags =
        (uint16_t)((clamped ? PTH_CLAMPED : 0) | PTH_HIGHTILE |
                   ((replacement->flags & HIGHTILE_FORCEFILTER) ? PTH_FORCEFILTER : 0) | (opaque ? PTH_NOTRANSFIX : 0) |
                   (face > 0 ? PTH_SKYBOX : 0) | (hasAlpha ? PTH_HASALPHA : 0));
    record->face = (uint8_t)face;
    record->replacement = replacement;
    bool stored = false;
    // Stores only what the upload would have compressed under the same settings, and never what
    // was just read from the cache.
    if (!fromCache && key && glinfo.textureCompression && r_texcache && !(replacement->flags & HIGHTILE_NOCOMPRESS) &&
        (r_texcompr == 2 || (r_texcompr == 1 && !(replacement->flags & HIGHTILE_ARTQUALITY))))
    {
        TexcacheHeader store{};
        const bool noDownsize = (replacement->flags & (HIGHTILE_NODOWNSIZE | HIGHTILE_ARTQUALITY)) != 0;
        store.xsiz = noDownsize ? pictureWidth : pictureWidth >> (r_downsize > 0 ? r_downsize : 0);
        store.ysiz = noDownsize ? pictureHeight : pictureHeight >> (r_downsize > 0 ? r_downsize : 0);
        store.xsiz = store.xsiz > 0 ? store.xsiz : 1;
        store.ysiz = store.ysiz > 0 ? store.ysiz : 1;
        store.flags = (!isPowerOfTwo(xs) || !isPowerOfTwo(ys) ? CACHEAD_NONPOW2 : 0) |
                      (hasAlpha ? CACHEAD_HASALPHA : 0) | (noDownsize ? CACHEAD_NODOWNSIZE : 0);
        // Records the shift used on the stored sizes, which a later load needs to recover the
        // picture's real size.
        store.quality = noDownsize ? 0 : r_downsize;
        texcache_storeTexture(key, &store);
        stored = true;
    }
    groupFileClose(handle);
    if (!fromCache)
    {
        const uint64_t took = timerMilliseconds() - started;
        if (took > 9)
            osdWriteFormatted(stored ? "Load tile %4d: p%d-m%d-e%d %s... cached... %d ms\n"
                                     : "Load tile %4d: p%d-m%d-e%d %s... %d ms\n",
                              tile, palette, method, tintFlags, fromPreload ? "" : file, (int32_t)took);
    }
    return 0;
}

namespace
{

// Palette key and whether the tint applies (fetch step 4).
void paletteKeyAndTint(int32_t palette, const HightileReplacement *replacement, int32_t *key, int32_t *tintFlags)
{
    const HightileTint &tint = hightileTints[palette];
    const bool effect = (tint.flags & HICTINT_IN_MEMORY) != 0;
    // With this flag the tint goes over any picture; without it, only over palette 0's. The key
    // becomes the palette itself when the tint alters texels. Otherwise it is the picture's
    // palette, so palette 7 borrowing palette 0's picture shares palette 0's record.
    if (tint.flags & HICTINT_APPLYOVERALTPAL)
    {
        *tintFlags = tint.flags;
        *key = effect || replacement->palette == palette ? palette : 0;
        return;
    }
    *tintFlags = replacement->palette == 0 ? tint.flags : 0;
    *key = effect ? palette : replacement->palette;
}

TextureCacheEntry *artOrNull(int32_t tile, int32_t palette, int32_t shade, int32_t method)
{
    // Skybox faces and preloads have no use for an ART substitute, and palettes above 251 have no
    // ART form here.
    if (glpoly_skyboxFace || glpoly_preloading || palette > 251)
        return nullptr;
    return glpoly_fetchArtTexture(tile, palette, shade, method);
}

void freeRecord(TextureCacheEntry *r)
{
    // Frees memory only. GL names must be deleted or collected before this, or they are lost. A
    // twin never has a twin, so one level is enough.
    if (r->fullbright)
        free(r->fullbright);
    free(r);
}

} // namespace

// The general entry: tries a replacement picture, then the ART tile. The result may be null, so
// callers must check. A file that proves unusable is removed from the replacement list, and ART is
// used from then on unless another picture is found.
TextureCacheEntry *glpoly_fetchTexture(int32_t tile, int32_t palette, int32_t shade, int32_t method)
{
    if ((uint32_t)tile >= (uint32_t)TILE_COUNT || (uint32_t)palette > 255u)
        return nullptr;
    // Shade matters only in render mode 3 with tile shades on. Otherwise 0 keeps one record per
    // tile rather than one per shade.
    if (!(r_usetileshades && !glpoly_noTileShade && renderMode == 3))
        shade = 0;
    if (!r_hightile)
        return palette > 251 || glpoly_preloading ? nullptr : glpoly_fetchArtTexture(tile, palette, shade, method);
    HightileReplacement *rep =
        glpoly_skyboxFace ? hightile_findSkybox(tile, palette, 0)
                          : hightile_find(tile, palette, (hightileTints[palette].flags & HICTINT_ALWAYSUSEART) != 0);
    if (glpoly_skyboxFace && !rep)
        return nullptr;
    // A record with only a skybox has no picture for a plain surface (the level's preload fetches the sky tile so):
    // palette 0's picture or the ART tile, and the skybox is kept rather than removed as a missing file.
    if (!glpoly_skyboxFace && rep && !rep->fileName)
    {
        const bool exact = (hightileTints[palette].flags & HICTINT_ALWAYSUSEART) != 0;
        // Palette 0's picture stands in only if this was another palette and the tint does not ask
        // for an exact match.
        rep = rep->palette != 0 && !exact ? hightile_find(tile, 0, 1) : nullptr;
        if (rep && !rep->fileName)
            rep = nullptr;
    }
    if (!rep)
        return palette > 251 || glpoly_preloading ? nullptr : glpoly_fetchArtTexture(tile, palette, shade, method);
    int32_t key = 0, tintFlags = 0;
    paletteKeyAndTint(palette, rep, &key, &tintFlags);
    const uint16_t clamp = (method & DAMETH_CLAMPED) ? PTH_CLAMPED : 0;
    const bool opaque = (method & DAMETH_MASKPROPS) == 0;
    for (TextureCacheEntry *r = textureBuckets[tile & (GLTEXTURE_BUCKETS - 1)]; r; r = r->next)
    {
        if (r->tile != tile || r->palette != key || !(r->flags & PTH_HIGHTILE) || (r->flags & PTH_CLAMPED) != clamp)
            continue;
        if (tintFlags && r->tintFlags != (int16_t)tintFlags)
            continue;
        // An opaque request refuses a texture whose transparent texels were recoloured, while a
        // masked request accepts either kind.
        if (opaque && !(r->flags & PTH_NOTRANSFIX))
            continue;
        if (glpoly_skyboxFace && r->face != glpoly_skyboxFace)
            continue;
        if (!(r->flags & PTH_INVALIDATED) && r->replacement)
            return r;
        r->flags &= ~PTH_INVALIDATED;
        // The pointer is null after its replacement was removed; the record then takes the one
        // found now and is refilled from it.
        if (!r->replacement)
            r->replacement = rep;
        const int32_t result =
            glpoly_makeReplacementTexture(tile, palette, glpoly_skyboxFace, rep, method, r, 0, tintFlags);
        if (result == 0)
        {
            r->palette = (uint8_t)key;
            return r;
        }
        if (result == -2)
            hightile_removeReplacement(tile, rep->palette);
        else
            r->flags |= PTH_INVALIDATED; // could not load this time: tried again at the next fetch
        return artOrNull(tile, palette, shade, method);
    }
    // For palette 255, the same file already loaded for any tile is shared: the new record copies
    // the GL name, so no second upload is made.
    if (palette == 255 && rep->fileName)
        for (TextureCacheEntry *head : textureBuckets)
            for (TextureCacheEntry *r = head; r; r = r->next)
                if ((r->flags & PTH_HIGHTILE) && r->replacement && r->replacement->fileName &&
                    !strcasecmp(r->replacement->fileName, rep->fileName) && !(r->flags & PTH_INVALIDATED))
                {
                    TextureCacheEntry *copy = newRecord();
                    *copy = *r;
                    // The original owns its twin. Keeping the pointer in the copy would free the
                    // twin twice.
                    copy->fullbright = nullptr;
                    copy->tile = (int16_t)tile;
                    copy->flags = (uint16_t)(clamp | PTH_HIGHTILE | (opaque ? PTH_NOTRANSFIX : 0) |
                                             (glpoly_skyboxFace ? PTH_SKYBOX : 0) | (r->flags & PTH_HASALPHA));
                    copy->replacement = rep;
                    copy->palette = (uint8_t)key;
                    pushRecord(copy, tile);
                    return copy;
                }
    TextureCacheEntry *r = newRecord();
    const int32_t result =
        glpoly_makeReplacementTexture(tile, palette, glpoly_skyboxFace, rep, method, r, 1, tintFlags);
    if (result == 0)
    {
        r->palette = (uint8_t)key;
        // Added to the chain only after success, so a failed load leaves no record to be found
        // later.
        pushRecord(r, tile);
        return r;
    }
    // A load can fail after a name was created, and this record is the only holder of it.
    if (r->glName)
        glpoly_deleteTextures(1, &r->glName);
    freeRecord(r);
    // The replacement's own palette: palette 0's fallback is removed, not a (tile, palette) that never had one.
    if (result == -2)
        hightile_removeReplacement(tile, rep->palette);
    return artOrNull(tile, palette, shade, method);
}

// Binds the record and sets the part of the texture that the tile covers: the full 0 to 1 range
// for a texture of its own, or its rectangle for a tile on a sheet.
void glpoly_bindTileTexture(const TextureCacheEntry *record)
{
    if (!record)
        return;
    float pos[4] = {0, 0, 1, 1};
    float half[2] = {0, 0};
    if ((record->flags & PTH_INDEXED) && !(record->flags & PTH_HIGHTILE) && glSheets.side > 0)
    {
        const int32_t t = record->tile;
        const int32_t w = tileSizes[t].x, h = tileSizes[t].y;
        const bool empty = w <= 0 || h <= 0 || !tilePixels[t];
        SheetPlacement p{};
        // The placement counts only if the record really uses that sheet. A tile that has changed
        // size since packing has its own texture and keeps the full range.
        if (glpoly_sheetLookup(empty ? 0 : t + 1, &p) && (empty || (p.width == h && p.height == w)) && p.sheet >= 0 &&
            p.sheet < glSheets.count && glSheets.textures[p.sheet] == record->glName)
        {
            const float s = (float)glSheets.side;
            // On a sheet of side 4096, a place at x 1024 with width 128 gives 0.25 and 0.03125.
            // The half texel, 0.5 / 4096, lets lookups stay clear of neighbouring tiles.
            pos[0] = (float)p.x / s;
            pos[1] = (float)p.y / s;
            pos[2] = (float)p.width / s;
            pos[3] = (float)p.height / s;
            half[0] = half[1] = 0.5f / s;
        }
    }
    glpoly_setTexturePosSize(pos[0], pos[1], pos[2], pos[3]);
    glpoly_setHalfTexelSize(half[0], half[1]);
    glpoly_bindTexture(GL_TEXTURE_2D, record->glName);
}

void glpoly_preloadTile(int32_t tile, int32_t palette, int32_t flags)
{
    if (renderMode < 3 || (uint32_t)tile >= (uint32_t)TILE_COUNT || (uint32_t)palette > 255u)
        return;
    // An ordinary palette without a shade table is not used by this game data, so nothing is
    // loaded for it.
    if (palette <= 251 && !shadeTables[palette])
        return;
    // The detail and glow maps are made only while they are drawn.
    if ((palette == 255 && !r_detailmapping) || (palette == 254 && !r_glowmapping))
        return;
    // Must be set back to 0 afterwards, or later fetches would refuse ART tiles and keep their
    // decoded pictures. The fetched record is ignored, as the fetch is made for its effect on the
    // chains.
    glpoly_preloading = 1;
    glpoly_fetchTexture(tile, palette, 0, (flags & 1) ? (DAMETH_MASK | DAMETH_CLAMPED) : 0);
    if (flags)
        model_preloadSkins(tile, palette);
    glpoly_preloading = 0;
}

void glpoly_markTileStale(int32_t tile, int32_t palette, int32_t mask)
{
    if ((uint32_t)tile >= (uint32_t)TILE_COUNT)
        return;
    for (TextureCacheEntry *r = textureBuckets[tile & (GLTEXTURE_BUCKETS - 1)]; r; r = r->next)
    {
        if (r->tile != tile || (palette >= 0 && r->palette != palette))
            continue;
        const bool clamped = (r->flags & PTH_CLAMPED) != 0;
        // Mask bit 0x01 selects repeating textures and 0x10 clamped ones, so 0x11 marks both. A
        // negative palette matches all palettes.
        if ((clamped && (mask & 0x10)) || (!clamped && (mask & 1)))
            markStale(r);
    }
}

void glpoly_markStaleByType(int32_t type)
{
    if (type < 0 || type > 3)
        return;
    for (TextureCacheEntry *head : textureBuckets)
        for (TextureCacheEntry *r = head; r; r = r->next)
        {
            // Type 0 marks everything, 1 all but replacements, 2 all but indexed textures, and 3
            // only true-colour ART.
            const bool hightile = (r->flags & PTH_HIGHTILE) != 0, indexed = (r->flags & PTH_INDEXED) != 0;
            if (type == 0 || (type == 1 && !hightile) || (type == 2 && !indexed) ||
                (type == 3 && !hightile && !indexed))
                markStale(r);
        }
}

// Empties every chain and drops the preload picture. With deleteNames 0 the GL names are simply
// forgotten, which fits a context that no longer exists.
void glpoly_freeTextureRecords(int32_t deleteNames)
{
    // Sheet textures belong to the sheets, and a detail map's copy shares its original's texture: each name once.
    std::unordered_set<uint32_t> names;
    for (TextureCacheEntry *&head : textureBuckets)
    {
        for (TextureCacheEntry *r = head; r;)
        {
            // Read before the record is freed, since the link is inside it.
            TextureCacheEntry *next = r->next;
            if (r->glName && !isSheetTexture(r->glName))
                names.insert(r->glName);
            // No sheet test is needed here: twins are made in true colour only and never point at
            // a sheet.
            if (r->fullbright && r->fullbright->glName)
                names.insert(r->fullbright->glName);
            freeRecord(r);
            r = next;
        }
        head = nullptr;
    }
    if (deleteNames && gl.DeleteTextures)
        for (uint32_t name : names)
            glpoly_deleteTextures(1, &name);
    free(ts.preloadPixels);
    free(ts.preloadName);
    ts.preloadPixels = nullptr;
    ts.preloadName = nullptr;
}

int32_t glpoly_textureRecordCount(void)
{
    int32_t n = 0;
    for (TextureCacheEntry *head : textureBuckets)
        for (TextureCacheEntry *r = head; r; r = r->next)
            n++;
    return n;
}

// A removed replacement leaves no record pointing at freed memory: its records go stale without it.
void glpoly_forgetReplacement(const HightileReplacement *replacement)
{
    for (TextureCacheEntry *head : textureBuckets)
        for (TextureCacheEntry *r = head; r; r = r->next)
            if (r->replacement == replacement)
            {
                // The stale mark and the null pointer work together: the next matching fetch
                // refills the record from whatever replacement it finds then.
                r->replacement = nullptr;
                markStale(r);
            }
    // The kept pixels go too, so a new replacement with the same file name is read from the file
    // again.
    if (ts.preloadName && replacement && replacement->fileName && !strcasecmp(ts.preloadName, replacement->fileName))
    {
        free(ts.preloadPixels);
        free(ts.preloadName);
        ts.preloadPixels = nullptr;
        ts.preloadName = nullptr;
    }
}
