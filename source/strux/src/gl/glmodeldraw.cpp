// Drawing md3-form models for render sprites: the skin textures (chosen by palette, skin number and surface,
// through the texture cache where possible, tinted and uploaded), the interpolated frames, the sprite matrix, the
// far-to-near order of translucent triangles and the ring of shared vertex buffers.
#include "glmodel.h"

#include "baselayer.h"
#include "cache1d.h"
#include "drawrooms.h"
#include "frame.h"
#include "glfuncs.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "hooks.h"
#include "maprecords.h"
#include "osd.h"
#include "palette.h"
#include "picture.h"
#include "tables.h"
#include "texcache.h"
#include "tiles.h"
#include "util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <strings.h>
#include <vector>

namespace
{

// 268435456 bytes; a skin file longer than this is left unread and takes the failed-loading path.
constexpr int32_t kMaxSkinFile = 256 << 20;
// Sizes the two arrays of buffer names below, so model_growBuffers clamps r_vbocount to it before
// generating any.
constexpr int32_t kMaxBufferPairs = 256;

// The shared drawing state: lives from the first draw to model_resetAll or the GL textures' reset.
struct ModelDrawState
{
    float *scratch = nullptr; // 3 floats per vertex of the largest surface
    int32_t scratchVertices = 0;
    uint32_t elementBuffers[kMaxBufferPairs] = {}, vertexBuffers[kMaxBufferPairs] = {};
    int32_t bufferCount = 0;
    // Compared with modelMaxTriangles and modelMaxVertices before drawing: when a larger surface
    // has been loaded since, the pairs are too short and must be made again.
    int32_t bufferTriangles = 0, bufferVertices = 0; // the maxima the pairs were made for
    // The pair that the next surface writes; it runs from 0 to bufferCount - 1 and starts again at
    // 0 when the pairs are freed.
    int32_t nextBuffer = 0;
    uint8_t untinted = 0; // set for a draw of a model whose flags have bit 0
    // The last skin decoded during a level preload (untinted texels in upload byte order).
    char *preloadName = nullptr;
    std::vector<uint8_t> preloadTexels;
    int32_t preloadWidth = 0, preloadHeight = 0;
    // The working image of the skin being made, tinted and swapped in place, so the preload copy
    // has to be taken before those steps.
    std::vector<uint8_t> texels;
    // Squared eye distance of each vertex of the current surface, the input of the triangle sort.
    std::vector<float> eye;
    std::vector<uint32_t> order;
} ds;

// Calls a GL entry point when it was loaded and does nothing when the pointer is null, so optional
// functions need no test at each use.
template <typename F, typename... A> void call(F f, A... a)
{
    if (f)
        f(a...);
}

// Tests the entry points as well as the capability flag, since the buffer code calls these
// functions directly and not through call().
bool buffersUsable(void)
{
    return glinfo.vbo && gl.GenBuffers && gl.BindBuffer && gl.BufferData && gl.BufferSubData && gl.DeleteBuffers;
}

// Sets the matrix of the active texture unit, so the caller selects the unit first. The array is
// column-major: s becomes s * sx + tx and t becomes t * sy + ty. The matrix mode is left at
// GL_MODELVIEW.
void loadTextureMatrix(float sx, float sy, float tx, float ty)
{
    if (!gl.MatrixMode || !gl.LoadMatrixf)
        return;
    const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadMatrixf(m);
    gl.MatrixMode(GL_MODELVIEW);
}

// Finds a record without any fallback. The detail pass uses it to read the parameter of the record
// whose texture model_loadSkin has just bound.
ModelSkin *exactSkin(Md3Model *m, int32_t number, int32_t palette, int32_t surface)
{
    for (ModelSkin *s = m->skins; s; s = s->next)
        if (s->palette == palette && s->skinNumber == number && s->surface == surface)
            return s;
    return nullptr;
}

// The skin record for (number, palette, surface): the exact one, else the best ranked; maps only exactly.
ModelSkin *chooseSkin(Md3Model *m, int32_t number, int32_t palette, int32_t surface)
{
    // The rank starts at -1 and only a higher rank replaces the best, so a record that matches
    // nothing useful is not chosen and the earlier record wins a tie.
    ModelSkin *best = nullptr;
    int32_t bestRank = -1;
    for (ModelSkin *s = m->skins; s; s = s->next)
    {
        if (s->palette == palette && s->skinNumber == number && s->surface == surface)
            return s;
        const bool p0 = s->palette == 0, pp = s->palette == palette, n = s->skinNumber == number,
                   n0 = s->skinNumber == 0, sf = s->surface == surface;
        // Example for number 2, palette 5, surface 1: a record (2, 0, 1) ranks 5 and beats (0, 5,
        // 1) with 4, so the right skin number in palette 0 is preferred to the right palette with
        // skin 0. The last three ranks ignore the surface.
        const int32_t rank = p0 && n && sf    ? 5
                             : pp && n0 && sf ? 4
                             : p0 && n0 && sf ? 3
                             : p0 && n        ? 2
                             : pp && n0       ? 1
                             : p0 && n0       ? 0
                                              : -1;
        if (rank > bestRank)
        {
            best = s;
            bestRank = rank;
        }
    }
    // Palettes from 252 up are maps. A lesser match would put an unrelated picture on the map's
    // texture unit, so without an exact record there is none.
    return palette >= 252 ? nullptr : best;
}

// The tint effects to be worked into the texels themselves. An untinted draw has none, which must
// agree with effectSlot giving slot 0.
int32_t effectBits(int32_t palette)
{
    return ds.untinted ? 0 : hightileTints[palette & 255].flags & HICTINT_IN_MEMORY;
}

// Packs the tint flags into an index below MODEL_SKIN_SLOTS: bits 0 to 2 stay, bits 6 and 7 move
// down to 3 and 4, the rest are dropped. Flags 0x41 give 1 | 8 = 9, and the largest result is 31.
int32_t effectSlot(int32_t palette)
{
    if (ds.untinted)
        return 0;
    const uint16_t f = hightileTints[palette & 255].flags;
    return (f & 7) | ((f >> 3) & 0x18);
}

// A single-tile ART image: its texels through the base palette (colour 255 transparent), BGRA, in a texture of
// tw x th texels; false when the file is not one or lacks its pixels.
bool decodeArtSkin(const std::vector<uint8_t> &data, int32_t *w, int32_t *h)
{
    if (tileCheckSingleArt(data.data(), (int32_t)data.size()) != 0)
        return false;
    // Both sizes are little-endian 16-bit values. The cast makes those from 0x8000 up negative, so
    // the test below refuses them along with zero.
    const int32_t width = (int16_t)(data[16] | data[17] << 8), height = (int16_t)(data[18] | data[19] << 8);
    // The pixels start at byte 24.
    if (width <= 0 || height <= 0 || (int64_t)data.size() < (int64_t)width * height + 24)
        return false;
    *w = width;
    *h = height;
    return true;
}

// Writes w x h texels into rows of pitch bytes. The caller has to have checked the size through
// decodeArtSkin, since nothing is tested here. Without a base palette the colour index itself
// serves as a grey level.
void artTexels(const std::vector<uint8_t> &data, int32_t w, int32_t h, uint8_t *out, int32_t pitch)
{
    const uint8_t *pal = basePalettes[0];
    const uint8_t *pixels = data.data() + 24;
    for (int32_t x = 0; x < w; x++)
        for (int32_t y = 0; y < h; y++)
        {
            // ART pixels are stored column by column, while the texture is written row by row: in
            // a picture 10 high, pixel (2, 3) is at index 23.
            const uint8_t c = pixels[(size_t)x * h + y];
            uint8_t *t = out + (size_t)y * pitch + (size_t)x * 4;
            t[0] = pal ? pal[c * 3 + 2] : c;
            t[1] = pal ? pal[c * 3 + 1] : c;
            t[2] = pal ? pal[c * 3 + 0] : c;
            t[3] = c == 255 ? 0 : 255;
        }
}

// Texture coordinates are scaled once, for the first skin whose texture is larger than its picture.
void scaleTextureCoordinates(Md3Model *m, int32_t number, float sx, float sy)
{
    // The marker is the number plus one so that skin 0 also leaves it non-zero. Callers test it
    // for zero first, because the coordinates are changed in place and a second scaling would
    // multiply with the first.
    m->skinUvMarker = number + 1;
    for (int32_t i = 0; i < m->header.surfaceCount; i++)
    {
        Md3Surface &s = m->surfaces[i];
        for (int32_t v = 0; v < s.header.vertexCount; v++)
        {
            // Without non-power-of-two textures a 200 x 100 picture sits in a 256 x 128 texture.
            // Both factors are then 0.78125, and coordinate 1.0 lands on the picture's edge
            // instead of the empty padding.
            s.uv[v].s *= sx;
            s.uv[v].t *= sy;
        }
        // Buffers made before this skin hold the old coordinates.
        if (m->surfaceBuffers && m->surfaceBuffers[i] && buffersUsable())
        {
            gl.BindBuffer(GL_ARRAY_BUFFER, m->surfaceBuffers[i]);
            gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)s.header.vertexCount * 8, s.uv, GL_STATIC_DRAW);
            gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
}

// Makes the GL texture of one skin record for one effect slot and stores its name there. It tries
// the texture cache, then the picture kept by the preload, then the file itself. It returns 0 on
// failure, and the file handle is closed on each path once it has been opened.
uint32_t makeSkinTexture(Md3Model *m, ModelSkin *r, int32_t number, int32_t palette, int32_t slot)
{
    if (!gl.GenTextures || !gl.TexImage2D || !gl.TexParameteri)
        return 0;
    const uint64_t started = timerMilliseconds();
    const GroupHandle handle = groupFileOpen(r->fileName, 0);
    if (handle < 0)
    {
        osdWriteFormatted("Skin \"%s\" not found.\n", r->fileName);
        // An empty name makes model_loadSkin return early from now on, so a missing file is
        // searched for and reported once and not at each draw.
        r->fileName[0] = 0;
        return 0;
    }
    const int32_t length = groupFileLength(handle);
    const bool map = palette >= 252;
    const int32_t effects = effectBits(palette);
    char keyBuffer[TEXCACHE_KEY_SIZE];
    const char *key = texcache_makeKey(keyBuffer, r->fileName, length, palette * 256, (uint8_t)effects);
    TexcacheHeader head{};
    uint32_t name = 0;
    int32_t imageW = 0, imageH = 0, texW = 0, texH = 0;
    bool fromCache = false, hasAlpha = false;
    if (key && texcache_checkHeader(key, &head, 1))
    {
        int32_t doalloc = 1, xs = 0, ys = 0;
        if (texcache_loadskin(&head, &doalloc, &name, &xs, &ys) == 0)
        {
            fromCache = true;
            // The cache holds the down-sized picture, and quality is the number of halvings. A
            // stored width of 256 with quality 1 gives back 512. Values outside 1 to 15 count as
            // no halving, which also keeps the shift in range.
            const int32_t q = head.quality > 0 && head.quality < 16 ? head.quality : 0;
            imageW = xs << q;
            imageH = ys << q;
            texW = glinfo.npot ? imageW : glpoly_nextPowerOfTwo(imageW);
            texH = glinfo.npot ? imageH : glpoly_nextPowerOfTwo(imageH);
            if (!map)
                m->hasAlpha = (head.flags & CACHEAD_HASALPHA) != 0;
        }
        else if (name)
        {
            // The loader can fail after it has already made a texture. That one is deleted and the
            // name cleared before the skin is decoded from its file.
            glpoly_deleteTextures(1, &name);
            name = 0;
        }
    }
    if (!fromCache)
    {
        bool fromPreload = false;
        // During a preload the same file is often wanted for several palettes. The kept texels are
        // untinted, so they can be copied and tinted afresh without decoding again.
        if (ds.preloadName && !strcmp(ds.preloadName, r->fileName))
        {
            imageW = ds.preloadWidth;
            imageH = ds.preloadHeight;
            texW = glinfo.npot ? imageW : glpoly_nextPowerOfTwo(imageW);
            texH = glinfo.npot ? imageH : glpoly_nextPowerOfTwo(imageH);
            ds.texels = ds.preloadTexels;
            fromPreload = true;
        }
        else
        {
            // An unusable length leaves the vector empty, which makes read false and leads to the
            // failure message below.
            std::vector<uint8_t> data(length > 0 && length <= kMaxSkinFile ? (size_t)length : 0);
            const bool read = !data.empty() && kread(handle, data.data(), length) == length;
            bool art = false;
            if (read)
            {
                // A file whose size the image reader cannot tell is tried as an ART tile; if that
                // fails too, the sizes stay unusable and the skin is refused.
                imageGetDimensions(data.data(), length, &imageW, &imageH);
                if (imageW <= 0 || imageH <= 0)
                    art = decodeArtSkin(data, &imageW, &imageH);
            }
            // Sides the GL could never take, even down-sized, and textures past 2^31 bytes, are refused.
            bool decoded = read && glpoly_pictureFits(imageW, imageH);
            texW = glinfo.npot ? imageW : glpoly_nextPowerOfTwo(imageW);
            texH = glinfo.npot ? imageH : glpoly_nextPowerOfTwo(imageH);
            if (decoded)
            {
                // Cleared to zero so that the padding right of and below the picture is
                // transparent black when the texture is larger than the picture.
                ds.texels.assign((size_t)texW * texH * 4, 0);
                if (art)
                    artTexels(data, imageW, imageH, ds.texels.data(), texW * 4);
                else
                    decoded = imageDecode(data.data(), length, ds.texels.data(), texW * 4, imageW, imageH) == 0;
            }
            if (!decoded)
            {
                osdWriteFormatted("Failed loading skin file \"%s\".\n", r->fileName);
                groupFileClose(handle);
                return 0;
            }
            // One decoded picture is kept at most. The old one goes in any case, and a new one is
            // stored only while preloading, so ordinary play does not hold a second copy of a
            // skin.
            free(ds.preloadName);
            ds.preloadName = nullptr;
            ds.preloadTexels.clear();
            if (glpoly_preloading)
            {
                ds.preloadName = memoryStrdup(r->fileName);
                // Copied before the tint and the byte swap below; a later palette starts from
                // these texels and would otherwise be tinted twice.
                ds.preloadTexels = ds.texels;
                ds.preloadWidth = imageW;
                ds.preloadHeight = imageH;
            }
        }
        (void)fromPreload;
        const HightileTint &tint = hightileTints[palette & 255];
        // Stays true while each texel that is not opaque has alpha 0. Alphas of 0 and 255 keep it,
        // a single 128 clears it. The loops stop at the picture's edge, so the transparent padding
        // does not make an opaque skin count as one with alpha.
        bool oneBit = true;
        for (int32_t y = 0; y < imageH; y++)
        {
            uint8_t *t = ds.texels.data() + (size_t)y * texW * 4;
            for (int32_t x = 0; x < imageW; x++, t += 4)
            {
                if (effects)
                    hightile_tintTexel(&t[2], &t[1], &t[0], tint, (uint16_t)effects);
                if (t[3] != 255)
                {
                    hasAlpha = true;
                    oneBit = oneBit && t[3] == 0;
                }
            }
        }
        // The tint above expects blue first, so the swap to RGBA comes after it. It has to agree
        // with the format handed to the upload.
        if (!glinfo.bgra)
            for (size_t i = 0; i < ds.texels.size(); i += 4)
                std::swap(ds.texels[i], ds.texels[i + 2]);
        // Scales the coordinates only while the marker is 0, and only when padding was added.
        if (!m->skinUvMarker && (texW != imageW || texH != imageH))
            scaleTextureCoordinates(m, number, (float)imageW / (float)texW, (float)imageH / (float)texH);
        gl.GenTextures(1, &name);
        glpoly_bindTexture(GL_TEXTURE_2D, name);
        int32_t options = UPLOAD_DOWNSIZABLE;
        if (r->flags & HIGHTILE_NOCOMPRESS)
            options |= UPLOAD_NOCOMPRESS;
        if (r->flags & HIGHTILE_NODOWNSIZE)
            options |= UPLOAD_NODOWNSIZE;
        if (r->flags & HIGHTILE_ARTQUALITY)
            options |= UPLOAD_ARTQUALITY;
        if (hasAlpha)
            options |= UPLOAD_HASALPHA | (oneBit ? UPLOAD_ONEBITALPHA : 0);
        glpoly_uploadTexture(1, texW, texH, glinfo.bgra ? GL_BGRA : GL_RGBA, ds.texels.data(), imageW, imageH, options);
        // Map textures leave hasAlpha alone: it describes the colour skin and decides the alpha
        // test and the triangle sort in model_drawSprite.
        if (!map)
            m->hasAlpha = hasAlpha;
    }
    else if (!m->skinUvMarker && (texW != imageW || texH != imageH))
        scaleTextureCoordinates(m, number, (float)imageW / (float)texW, (float)imageH / (float)texH);
    glpoly_setupTextureParams(0, (r->flags & HIGHTILE_FORCEFILTER) ? 5 : -1);
    r->textures[slot] = name;

    bool stored = false;
    // A skin that came from the cache is not written back. With r_texcompr at 2 art-quality skins
    // are stored too; with other non-zero values they are left out.
    if (!fromCache && key && texcache_isActive() && glinfo.textureCompression && !(r->flags & HIGHTILE_NOCOMPRESS) &&
        (r_texcompr == 2 || (r_texcompr && !(r->flags & HIGHTILE_ARTQUALITY))))
    {
        // Skins flagged against down-sizing, or as art quality, are recorded at full size, so d is
        // 0 for them whatever r_downsize says.
        const bool whole = (r->flags & (HIGHTILE_NODOWNSIZE | HIGHTILE_ARTQUALITY)) != 0;
        const int32_t d = whole ? 0 : (r_downsize > 0 ? r_downsize : 0);
        TexcacheHeader store{};
        // With r_downsize 1 a 1024-wide picture is recorded as 512 with quality 1, which the
        // reading branch above turns back into 1024. The lower limit keeps very thin pictures from
        // being recorded with a side of 0.
        store.xsiz = std::max(imageW >> d, 1);
        store.ysiz = std::max(imageH >> d, 1);
        store.flags = (!glpoly_isPowerOfTwo(texW) || !glpoly_isPowerOfTwo(texH) ? CACHEAD_NONPOW2 : 0) |
                      (hasAlpha ? CACHEAD_HASALPHA : 0) | (whole ? CACHEAD_NODOWNSIZE : 0);
        store.quality = d;
        texcache_storeTexture(key, &store);
        stored = true;
    }
    groupFileClose(handle);
    if (!fromCache)
    {
        // Loads of 10 ms or longer are reported; cache hits are not.
        const int32_t took = (int32_t)(timerMilliseconds() - started);
        if (took > 9)
            osdWriteFormatted(stored ? "Load skin: p%d-e%d \"%s\"... cached... %d ms\n"
                                     : "Load skin: p%d-e%d \"%s\"... %d ms\n",
                              palette, effects, r->fileName, took);
    }
    return name;
}

// The GL buffers of a model's surfaces, each holding its texture coordinates.
void makeSurfaceBuffers(Md3Model *m)
{
    const int32_t n = m->header.surfaceCount;
    // At least one element is allocated, so the pointer is non-null even for a model without
    // surfaces and model_drawSprite does not come back here on each draw.
    m->surfaceBuffers = (uint32_t *)memoryCalloc((size_t)std::max(n, 1), sizeof(uint32_t));
    if (n <= 0)
        return;
    gl.GenBuffers(n, m->surfaceBuffers);
    for (int32_t i = 0; i < n; i++)
    {
        gl.BindBuffer(GL_ARRAY_BUFFER, m->surfaceBuffers[i]);
        // Eight bytes a vertex: the two floats of Md3TexCoord. If the coordinates change later,
        // scaleTextureCoordinates has to fill these buffers again.
        gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)m->surfaces[i].header.vertexCount * 8, m->surfaces[i].uv,
                      GL_STATIC_DRAW);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// A turn about a pivot, applied to vertices after they are scaled and before the model-view
// matrix, so the pivot must be in the same scaled units.
struct Rotation
{
    bool on = false;
    float pivot[3] = {};
    float pitchSin = 0, pitchCos = 1, rollSin = 0, rollCos = 1;

    void apply(float *v) const
    {
        // The pivot is taken off, the vertex is rolled and then pitched, and the pivot is added
        // back. With pivot 0 and both angles a quarter turn, (1, 0, 0) rolls to (0, 1, 0) and
        // pitches to (0, 0, 1); the other order would end elsewhere.
        float a = v[0] - pivot[0], b = v[1] - pivot[1], c = v[2] - pivot[2];
        // Roll turns the side and up axes, pitch the up and forward axes.
        const float a1 = a * rollCos - b * rollSin, b1 = a * rollSin + b * rollCos;
        const float b2 = b1 * pitchCos - c * pitchSin, c2 = b1 * pitchSin + c * pitchCos;
        v[0] = a1 + pivot[0];
        v[1] = b2 + pivot[1];
        v[2] = c2 + pivot[2];
    }
};

} // namespace

// Binds the skin's texture on the active unit and returns its name, so the caller selects the unit
// first. The texture is made on first use and found in its effect slot afterwards; 0 means there
// is nothing to draw with.
uint32_t model_loadSkin(Md3Model *m, int32_t skinNumber, int32_t palette, int32_t surface)
{
    // The unsigned comparison refuses negative palettes as well as those above 255.
    if (!m || (uint32_t)palette > 255u || !m->skins)
        return 0;
    ModelSkin *r = chooseSkin(m, skinNumber, palette, surface);
    if (!r)
        return 0;
    const int32_t slot = effectSlot(palette);
    if (r->textures[slot])
    {
        glpoly_bindTexture(GL_TEXTURE_2D, r->textures[slot]);
        return r->textures[slot];
    }
    if (!r->fileName || !r->fileName[0])
        return 0;
    // Maps are often shared by many models, so a texture already made from the same file is taken
    // over instead of being loaded again. Several records can then hold one GL name, and deleting
    // that texture means clearing it from all of them.
    if (palette >= 252)
        for (int32_t i = 0; i < modelCount; i++)
        {
            ModelBase *b = modelList[i];
            if (!b || b->kind != MODEL_KIND_MD3)
                continue;
            for (ModelSkin *s = ((Md3Model *)b)->skins; s; s = s->next)
                if (s != r && s->textures[slot] && s->fileName && !strcasecmp(s->fileName, r->fileName))
                {
                    r->textures[slot] = s->textures[slot];
                    glpoly_bindTexture(GL_TEXTURE_2D, r->textures[slot]);
                    return r->textures[slot];
                }
        }
    return makeSkinTexture(m, r, skinNumber, palette, slot);
}

void model_freeSharedBuffers(void)
{
    if (ds.bufferCount && gl.DeleteBuffers)
    {
        gl.DeleteBuffers(ds.bufferCount, ds.elementBuffers);
        gl.DeleteBuffers(ds.bufferCount, ds.vertexBuffers);
    }
    // Names and counts are cleared together, so model_growBuffers sees no pairs and generates them
    // from index 0.
    memset(ds.elementBuffers, 0, sizeof ds.elementBuffers);
    memset(ds.vertexBuffers, 0, sizeof ds.vertexBuffers);
    ds.bufferCount = ds.bufferTriangles = ds.bufferVertices = ds.nextBuffer = 0;
}

void model_freeDrawScratch(void)
{
    free(ds.scratch);
    ds.scratch = nullptr;
    // With the size at 0, the next model_drawSprite allocates the array again before writing to
    // it.
    ds.scratchVertices = 0;
    free(ds.preloadName);
    ds.preloadName = nullptr;
    ds.preloadTexels.clear();
}

// Brings the ring up to r_vbocount pairs, each large enough for the largest loaded surface.
// Lowering r_vbocount does not shrink it: pairs go only through model_freeSharedBuffers.
void model_growBuffers(void)
{
    if (!buffersUsable())
        return;
    const int32_t want = std::clamp(r_vbocount, 1, kMaxBufferPairs);
    // Pairs made for smaller maxima would be written past their end: all are made again.
    if (ds.bufferCount && (modelMaxTriangles > ds.bufferTriangles || modelMaxVertices > ds.bufferVertices))
        model_freeSharedBuffers();
    if (want <= ds.bufferCount)
        return;
    // Existing pairs are kept and the new ones appended: going from 4 to 8 generates indices 4 to
    // 7.
    const int32_t first = ds.bufferCount;
    gl.GenBuffers(want - first, ds.elementBuffers + first);
    gl.GenBuffers(want - first, ds.vertexBuffers + first);
    for (int32_t i = first; i < want; i++)
    {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ds.elementBuffers[i]);
        // Six bytes a triangle for three 16-bit indices, and below twelve bytes a vertex for three
        // floats. The null data only reserves the space, which each draw then fills with
        // BufferSubData.
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)std::max(modelMaxTriangles, 1) * 6, nullptr,
                      GL_DYNAMIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, ds.vertexBuffers[i]);
        gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)std::max(modelMaxVertices, 1) * 12, nullptr, GL_DYNAMIC_DRAW);
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    ds.bufferCount = want;
    ds.bufferTriangles = modelMaxTriangles;
    ds.bufferVertices = modelMaxVertices;
}

// Combines the sprite's own turn with the view's angle, pitch and roll. Translation t is in the
// order y, x, z of the map, matching the columns that it is multiplied with at the end.
void model_spriteMatrix(const Sprite *sprite, const float *t, float k, float *m)
{
    const GlViewState &g = glView;
    const SpriteExt *x = model_spriteExt(sprite->owner);
    const int32_t a = sprite->ang + x->angleOffset;
    // The table has 2048 steps to the circle and 16384 stands for 1.0. The masks wrap the angle,
    // negative ones included. At angle 0 sa is 0 and ca is 1.
    const float sa = (float)SineTable[(a + 1024) & 2047] / 16384.0f;
    const float ca = (float)SineTable[(a + 512) & 2047] / 16384.0f;
    // Widened to 64 bits first, since the difference of two distant 32-bit coordinates could
    // overflow.
    const float dx = k * (float)((int64_t)sprite->x - renderView.x) / 1024.0f;
    const float dy = k * (float)((int64_t)sprite->y - renderView.y) / 1024.0f;
    // K and L undo the turn that columns 0 and 8 give the horizontal translation. For t = (dy, dx,
    // 0) the terms in m[12] reduce to A2 * dx + A4 * dy, free of sa and ca, so the model turns
    // about its own position and not about the viewer.
    const float K = dx * (1 - sa) + dy * ca, L = dy * (1 - sa) - dx * ca;
    const float A1 = g.pitchSin * g.cosAngleRange;
    const float A2 = A1 * g.rollSin - g.rollCos * g.sinAngle;
    const float A3 = g.pitchSin * g.sinAngleRange;
    const float A4 = g.rollCos * g.cosAngle + g.rollSin * A3;
    const float A5 = g.rollSin * g.sinAngle + g.rollCos * A1;
    const float A6 = A3 * g.rollCos - g.rollSin * g.cosAngle;
    m[0] = sa * A2 + ca * A4;
    m[1] = sa * A5 + ca * A6;
    m[2] = g.pitchCos * (sa * g.cosAngleRange + ca * g.sinAngleRange);
    m[4] = g.pitchCos * g.rollSin;
    m[5] = g.pitchCos * g.rollCos;
    m[6] = -g.pitchSin;
    m[8] = sa * A4 - ca * A2;
    m[9] = sa * A6 - ca * A5;
    m[10] = g.pitchCos * (sa * g.sinAngleRange - ca * g.cosAngleRange);
    const float tx = t[0], ty = t[1], tz = t[2];
    m[12] = m[4] * tz + m[8] * tx + m[0] * ty + (A2 * K + A4 * L);
    m[13] = m[5] * tz + m[9] * tx + m[1] * ty + (A5 * K + A6 * L);
    m[14] = m[6] * tz + m[10] * tx + m[2] * ty + g.pitchCos * (g.cosAngleRange * K + g.sinAngleRange * L);
}

void model_drawTriangles(const Md3Surface *surface, uint16_t *indexOut, int32_t unitMask, const uint32_t *sortOrder)
{
    const int32_t n = surface->header.triangleCount;
    if (indexOut)
    {
        for (int32_t j = 0; j < n; j++)
        {
            // Without a sort order the last stored triangle comes first: with 3 triangles the
            // order is 2, 1, 0.
            const Md3Triangle &t = surface->triangles[sortOrder ? sortOrder[j] : n - 1 - j];
            for (int32_t k = 0; k < 3; k++)
                indexOut[j * 3 + k] = (uint16_t)t.v[k];
        }
        return;
    }
    if (!gl.Begin || !gl.End || !gl.Vertex3f)
        return;
    gl.Begin(GL_TRIANGLES);
    for (int32_t j = 0; j < n; j++)
    {
        const Md3Triangle &t = surface->triangles[sortOrder ? sortOrder[j] : n - 1 - j];
        for (int32_t k = 0; k < 3; k++)
        {
            const int32_t v = t.v[k];
            // A unitMask of 9 sends the coordinate to units 0 and 3. It has to come before the
            // vertex, because glVertex takes the coordinates current at that moment.
            for (int32_t u = 0; u < 5; u++)
                if ((unitMask >> u) & 1)
                    call(gl.MultiTexCoord2f, (GLenum)(GL_TEXTURE0 + u), surface->uv[v].s, surface->uv[v].t);
            // Positions come from the shared scratch array and not from the surface, so
            // model_drawSprite must have filled it for this same surface just before.
            const float *p = ds.scratch + (size_t)v * 3;
            gl.Vertex3f(p[0], p[1], p[2]);
        }
    }
    gl.End();
}

// Picks the model bound to the sprite's tile, works out matrix, colour and blending once, then for
// each surface interpolates the vertices, binds the skins and draws. The scratch array and buffer
// ring are sized before anything is written to them.
int32_t model_drawSprite(Sprite *tspr)
{
    if (!tspr || !modelsInitialised)
        return 0;
    // 1. Shared buffers and scratch for the largest surface.
    const bool buffers = buffersUsable();
    if (buffers &&
        (r_vbocount > ds.bufferCount || modelMaxTriangles > ds.bufferTriangles || modelMaxVertices > ds.bufferVertices))
        model_growBuffers();
    if (modelMaxVertices > ds.scratchVertices)
    {
        ds.scratch = (float *)memoryRealloc(ds.scratch, (size_t)modelMaxVertices * 3 * sizeof(float));
        ds.scratchVertices = modelMaxVertices;
    }
    // 2. The model of the tile for the palette.
    const int32_t owner = tspr->owner;
    // The palette comes from the owning sprite's record where the owner is a valid index, else
    // from the display sprite, whose palette may differ.
    const int32_t palette = owner >= 0 && owner < MAX_SPRITES ? spriteArray[owner].palnum : tspr->palnum;
    const int32_t entry = model_paletteEntry(tspr->picnum, palette);
    if (entry < 0 || entry >= MODEL_BINDINGS)
        return 0;
    const ModelTileBinding &binding = modelTileBindings[entry];
    if (binding.modelId < 0 || binding.modelId >= modelCount || !modelList[binding.modelId])
        return 0;
    ModelBase *base = modelList[binding.modelId];
    if (base->kind == MODEL_KIND_VOXEL)
        return voxmodel_draw ? voxmodel_draw(base, tspr) : 0;
    if (base->kind != MODEL_KIND_MD3)
        return 0;
    Md3Model *m = (Md3Model *)base;
    // The picture number indexes tileSizes and tileAlphaHack below; the unsigned comparison also
    // refuses negative ones.
    if ((uint32_t)tspr->picnum >= (uint32_t)MODEL_TILES)
        return 0;

    // 3. Texture coordinates go to the GL once.
    const bool arrays = r_vertexarrays && gl.VertexPointer && gl.TexCoordPointer && gl.DrawElements;
    // Client arrays can be used without buffers. The count is tested as well because the ring
    // index is taken modulo bufferCount.
    const bool useBuffers = arrays && buffers && ds.bufferCount > 0;
    if (useBuffers && !m->surfaceBuffers)
        makeSurfaceBuffers(m);

    // 4. Animation.
    if (m->frameCount > 1)
        model_updateAnimation(m, tspr, palette);
    // std::clamp would let a NaN through, and it would spread to each vertex, so it becomes 0,
    // which shows the current frame alone.
    const float f = std::isnan(m->interpolation) ? 0.0f : std::clamp(m->interpolation, 0.0f, 1.0f);
    // The frame numbers index the vertex array directly, so they are held within the model's
    // frames.
    const int32_t current = std::clamp(m->currentFrame, 0, m->frameCount - 1);
    const int32_t next = std::clamp(m->nextFrame, 0, m->frameCount - 1);

    // 5. Scale factors (vertex units are 1/64).
    const uint16_t cstat = tspr->cstat;
    const bool floorAligned = (cstat & 0x30) == 0x20, xFlip = cstat & 4, yFlip = cstat & 8;
    // With ysize 64 and a tile 32 high, t is 2048: bit 0x80 then adds 4096 to z, a y flip takes
    // off 8192, and floor alignment adds 256 to y.
    const float t = (float)tspr->ysize * (float)tileSizes[tspr->picnum].y;
    const float M = m->base.scale * (float)tspr->xsize / 64.0f, O = m->base.scale * (float)tspr->ysize / 64.0f;
    float zOffset = m->base.baseScale * m->base.zAdd + m->base.yOffset;
    double sy = tspr->y, sz = tspr->z;
    if ((cstat & 0x80) && !floorAligned)
        sz += 2 * t;
    if (yFlip)
    {
        zOffset = -zOffset;
        sz -= 4 * t;
    }
    if (floorAligned)
        sy += t / 8;

    // 6. The model-view matrix.
    const float viewWidth = (float)viewWindow.width, range = (float)viewWindow.projectionRange;
    // A zero view width or range gives a factor of 0 and not a division by zero.
    const float k = viewWidth * range != 0 ? 33554432.0f / (viewWidth * range) : 0.0f;
    const float h = viewWidth * glView.xyAspect != 0 ? 32.0f / (viewWidth * glView.xyAspect) : 0.0f;
    float Ez = O * zOffset, Fz = 0;
    if (floorAligned)
    {
        // On a floor-aligned sprite the model's height offset acts along the map's y axis with the
        // opposite sign, so it moves from the vertical term to the horizontal one.
        Fz = -Ez;
        Ez = 0;
    }
    const float translation[3] = {-k * ((float)(sy - renderView.yFloat) * (-1.0f / 1024.0f) + Fz),
                                  k * (float)((int64_t)tspr->x - renderView.x) / 1024.0f,
                                  h * ((float)(sz - renderView.zFloat) * (-1.0f / 16384.0f) + Ez)};
    float mv[16] = {};
    model_spriteMatrix(tspr, translation, k, mv);
    if (floorAligned)
        for (int32_t c = 0; c < 4; c++)
        {
            // In each column rows 1 and 2 change places, with factors 16 and -1/16: a column
            // holding 2 and 3 there ends with 48 and -0.125. The copy is needed because row 1 is
            // overwritten first.
            const float row1 = mv[c * 4 + 1];
            mv[c * 4 + 1] = mv[c * 4 + 2] * 16.0f;
            mv[c * 4 + 2] = row1 * (-1.0f / 16.0f);
        }
    // Negating row 0 mirrors the picture left to right. That also reverses the winding of the
    // triangles, which the front-face choice below allows for.
    const bool mirrored = glView.mirrorXScale < 0;
    if (mirrored)
        for (int32_t c = 0; c < 4; c++)
            mv[c * 4] = -mv[c * 4];
    mv[3] = mv[7] = mv[11] = 0;
    mv[15] = 1;

    // 7. GL state.
    const bool shadowCopy = tspr->extra & 1;
    if (shadowCopy)
        call(gl.DepthFunc, GL_LEQUAL);
    // Each mirroring reverses the winding, so an odd number of them selects GL_CCW and an even
    // number GL_CW. With the wrong choice culling would remove the visible side.
    call(gl.FrontFace, (GLenum)((!mirrored ^ yFlip ^ xFlip) ? GL_CW : GL_CCW));
    call(gl.Enable, GL_CULL_FACE);
    call(gl.CullFace, GL_BACK);
    call(gl.Enable, GL_TEXTURE_2D);

    // 8. Colour.
    const int32_t shades = numshades > 0 ? numshades : 1;
    // Shades below zero count as full brightness. With 32 shades, shade 8 gives a light of 24 / 32
    // = 0.75, and 32 or more gives black.
    const float shade = std::max((float)glDrawState.shade * r_shadescale + (float)m->base.shadeOffset, 0.0f);
    const float light = ((float)shades - std::min((float)shades, shade)) / (float)shades;
    const HightileTint &tint = hightileTints[palette & 255];
    float colour[4] = {light, light, light, 1};
    if (!(tint.flags & HICTINT_COLOUR_BITS))
    {
        // Besides leaving the vertex colour alone, this makes effectBits and effectSlot return 0,
        // so the skins of this draw are loaded without effects into slot 0.
        if (m->base.flags & 1)
            ds.untinted = 1;
        else
        {
            colour[0] *= (float)tint.r / 255.0f;
            colour[1] *= (float)tint.g / 255.0f;
            colour[2] *= (float)tint.b / 255.0f;
        }
    }
    // Entry 255 tints models of any palette, on top of the palette's own tint; plain white would
    // change nothing and is skipped.
    const HightileTint &global = hightileTints[255];
    if (!(global.r == 255 && global.g == 255 && global.b == 255))
    {
        colour[0] *= (float)global.r / 255.0f;
        colour[1] *= (float)global.g / 255.0f;
        colour[2] *= (float)global.b / 255.0f;
    }

    // 9. Alpha and blending.
    const SpriteExt *ext = model_spriteExt(owner);
    const bool translucent = cstat & 2;
    // The blend table's alpha and the extension's transparency multiply: an opaque sprite with
    // ext->alpha 0.25 is drawn at 0.75.
    colour[3] =
        (translucent ? glpoly_blendTable[tspr->blend][(cstat & 0x200) ? 1 : 0].alpha : 1.0f) * (1.0f - ext->alpha);
    glpoly_setBlendFunc(translucent, tspr->blend, (cstat & 0x200) ? 1 : 0);
    // Kept in a local because loading a skin in the surface loop can change hasAlpha, while the
    // restore at the end has to match what is enabled here.
    const bool alphaTest = m->hasAlpha != 0;
    if (alphaTest)
    {
        call(gl.Enable, GL_BLEND);
        call(gl.Enable, GL_ALPHA_TEST);
        call(gl.AlphaFunc, GL_GREATER, (float)tileAlphaHack[tspr->picnum] / 255.0f);
    }
    else if (translucent || ext->alpha > 0 || colour[3] < 1)
        call(gl.Enable, GL_BLEND);
    else
        call(gl.Disable, GL_BLEND);
    call(gl.Color4f, colour[0], colour[1], colour[2], colour[3]);

    // 10. Pitch and roll about the extension's pivot.
    Rotation rotation;
    if (ext->pitch || ext->roll)
    {
        rotation.on = true;
        // The offsets get the same k and h factors as the translation, since the rotation works on
        // scaled vertices. Vertical map units are 16 times finer, hence 16384 against 1024.
        rotation.pivot[0] = k * (float)ext->xOffset / 1024.0f;
        rotation.pivot[1] = shadowCopy ? 0.0f : -h * (float)ext->zOffset / 16384.0f;
        rotation.pivot[2] = k * (float)ext->yOffset / 1024.0f;
        rotation.pitchSin = (float)SineTable[ext->pitch & 2047] / 16384.0f;
        rotation.pitchCos = (float)SineTable[(ext->pitch + 512) & 2047] / 16384.0f;
        rotation.rollSin = (float)SineTable[ext->roll & 2047] / 16384.0f;
        rotation.rollCos = (float)SineTable[(ext->roll + 512) & 2047] / 16384.0f;
    }

    // 11. The panning of the skin.
    const float panU = (float)ext->xPanning / 256.0f, panV = (float)ext->yPanning / 256.0f;

    glpoly_setUsePalette(0);
    glpoly_setTexturePosSize(0, 0, 1, 1);
    glpoly_setHalfTexelSize(0, 0);
    // The weights of the two frames, with base scale and vertex unit folded in. For an md3 at f =
    // 0.25 they are 0.75 and 0.25 of 0.01 / 64, so a coordinate of 64 in both frames gives 0.01.
    const float c = (1 - f) * m->base.baseScale / 64.0f, n = f * m->base.baseScale / 64.0f;
    float c0 = xFlip ? -c : c, n0 = xFlip ? -n : n, c1 = yFlip ? -c : c, n1 = yFlip ? -n : n;
    if (floorAligned)
    {
        // Two axes are negated together, which leaves the winding as it was, so the front-face
        // choice above needs no case for floor alignment.
        c0 = -c0, n0 = -n0, c1 = -c1, n1 = -n1;
    }
    const int32_t skinNumber = binding.skinNumber;
    for (int32_t i = 0; i < m->header.surfaceCount; i++)
    {
        const Md3Surface &s = m->surfaces[i];
        const int32_t V = s.header.vertexCount, T = s.header.triangleCount;
        if (V <= 0 || T <= 0)
            continue;
        // a. The interpolated vertices.
        const Md3Vertex *p = s.vertices + (size_t)current * V, *q = s.vertices + (size_t)next * V;
        for (int32_t v = 0; v < V; v++)
        {
            float *o = ds.scratch + (size_t)v * 3;
            // The axes change here: the model's y becomes GL x, its z becomes height and its x
            // becomes depth.
            o[0] = -k * M * (c0 * p[v].y + n0 * q[v].y);
            o[1] = h * O * (c1 * p[v].z + n1 * q[v].z);
            o[2] = -k * M * (c * p[v].x + n * q[v].x);
            if (rotation.on)
                rotation.apply(o);
        }
        // b. The model-view matrix.
        call(gl.MatrixMode, GL_MODELVIEW);
        call(gl.LoadMatrixf, mv);
        // c. The skin.
        glpoly_setActiveTexture(GL_TEXTURE0);
        // A surface without a usable skin is left out, and the other surfaces are still drawn.
        if (!model_loadSkin(m, skinNumber, palette, i))
            continue;
        loadTextureMatrix(1, 1, panU, panV);
        // d. Detail and glow maps.
        int32_t units = 1;
        if (!shadowCopy)
        {
            if (r_detailmapping)
            {
                glpoly_setActiveTexture(GL_TEXTURE3);
                if (model_loadSkin(m, skinNumber, 255, i))
                {
                    const ModelSkin *d = exactSkin(m, skinNumber, 255, i);
                    // The detail scale goes into unit 3's texture matrix: a parameter of 4 repeats
                    // the detail picture four times across the skin.
                    const float scale = d ? d->param : 1.0f;
                    glpoly_setDetailMapping(1);
                    glpoly_setActiveTexture(GL_TEXTURE3);
                    loadTextureMatrix(scale, scale, 0, 0);
                    units |= 1 << 3;
                }
                glpoly_setActiveTexture(GL_TEXTURE0);
            }
            if (r_glowmapping)
            {
                glpoly_setActiveTexture(GL_TEXTURE4);
                if (model_loadSkin(m, skinNumber, 254, i))
                {
                    glpoly_setGlowMapping(1);
                    units |= 1 << 4;
                }
                glpoly_setActiveTexture(GL_TEXTURE0);
            }
        }
        // e. The triangle order: far to near with alpha, else the stored triangles last first.
        const uint32_t *order = nullptr;
        if (m->hasAlpha)
        {
            ds.eye.resize((size_t)V);
            for (int32_t v = 0; v < V; v++)
            {
                const float *o = ds.scratch + (size_t)v * 3;
                float e[3];
                for (int32_t r = 0; r < 3; r++)
                    e[r] = mv[r] * o[0] + mv[4 + r] * o[1] + mv[8 + r] * o[2] + mv[12 + r];
                // Squared distances sort in the same order as distances, so no root is taken.
                ds.eye[(size_t)v] = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
            }
            for (int32_t j = 0; j < T; j++)
            {
                const Md3Triangle &tri = s.triangles[j];
                // A triangle's key is its nearest vertex: squared distances 4, 9 and 16 give 4.
                m->depthKeys[j] =
                    std::min({ds.eye[(size_t)tri.v[0]], ds.eye[(size_t)tri.v[1]], ds.eye[(size_t)tri.v[2]]});
                // The order starts afresh for each surface. As the sort is stable, triangles with
                // equal keys keep their stored order and do not swap from frame to frame.
                m->triangleOrder[j] = (uint32_t)j;
            }
            std::stable_sort(m->triangleOrder, m->triangleOrder + T,
                             [&](uint32_t a, uint32_t b) { return m->depthKeys[a] > m->depthKeys[b]; });
            order = m->triangleOrder;
        }
        // f. Triangles.
        if (arrays)
        {
            model_drawTriangles(&s, m->indices, units, order);
            const void *positions = ds.scratch, *indices = m->indices;
            if (useBuffers)
            {
                // Each surface takes the next pair in the ring, so a buffer that the GL may still
                // be reading for an earlier draw is not overwritten at once.
                const int32_t pair = ds.nextBuffer;
                ds.nextBuffer = (ds.nextBuffer + 1) % ds.bufferCount;
                gl.BindBuffer(GL_ARRAY_BUFFER, ds.vertexBuffers[pair]);
                gl.BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)V * 12, ds.scratch);
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ds.elementBuffers[pair]);
                gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)T * 6, m->indices);
                // With a buffer bound, these pointers are byte offsets into it, and null means its
                // start.
                positions = nullptr;
                indices = nullptr;
            }
            else
                call(gl.BindBuffer, GL_ARRAY_BUFFER, 0u);
            // glVertexPointer remembers the array buffer bound at this moment, so it has to run
            // before the texture coordinate buffer is bound below.
            gl.VertexPointer(3, GL_FLOAT, 0, positions);
            if (useBuffers)
                gl.BindBuffer(GL_ARRAY_BUFFER, m->surfaceBuffers[i]);
            for (int32_t u = 0; u < 5; u++)
                if ((units >> u) & 1)
                {
                    call(gl.ClientActiveTexture, (GLenum)(GL_TEXTURE0 + u));
                    // Unit 0's array is neither enabled here nor disabled after the draw: the code
                    // counts on it being on already.
                    if (u)
                        call(gl.EnableClientState, GL_TEXTURE_COORD_ARRAY);
                    gl.TexCoordPointer(2, GL_FLOAT, 0, useBuffers ? nullptr : (const void *)s.uv);
                }
            gl.DrawElements(GL_TRIANGLES, T * 3, GL_UNSIGNED_SHORT, indices);
            for (int32_t u = 1; u < 5; u++)
                if ((units >> u) & 1)
                {
                    call(gl.ClientActiveTexture, (GLenum)(GL_TEXTURE0 + u));
                    call(gl.DisableClientState, GL_TEXTURE_COORD_ARRAY);
                }
            call(gl.ClientActiveTexture, (GLenum)GL_TEXTURE0);
            // Left bound, the element buffer would make a later draw take its client index pointer
            // as an offset into this buffer.
            if (useBuffers)
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        else
            model_drawTriangles(&s, nullptr, units, order);
        // g. The extra units off again.
        if (units & (1 << 3))
        {
            // Mapping flag and texture matrix are put back after each surface, as the next surface
            // may have no detail or glow skin.
            glpoly_setDetailMapping(0);
            glpoly_setActiveTexture(GL_TEXTURE3);
            loadTextureMatrix(1, 1, 0, 0);
        }
        if (units & (1 << 4))
        {
            glpoly_setGlowMapping(0);
            glpoly_setActiveTexture(GL_TEXTURE4);
            loadTextureMatrix(1, 1, 0, 0);
        }
        glpoly_setActiveTexture(GL_TEXTURE0);
    }

    // 13. Restore.
    if (alphaTest)
        call(gl.Disable, GL_ALPHA_TEST);
    call(gl.Disable, GL_CULL_FACE);
    loadTextureMatrix(1, 1, 0, 0);
    call(gl.MatrixMode, GL_MODELVIEW);
    call(gl.LoadIdentity);
    glpoly_setUsePalette(1);
    if (arrays)
        glpoly_bindStreamBuffer();
    // Without this reset, the skins of the next sprite would also be loaded without their tint
    // effects.
    ds.untinted = 0;
    return 1;
}
