// The md3 reader and the md2 conversion into the md3 form, from a file image in memory. Every count, size and
// offset of the file is checked against its length before it sizes or indexes anything.
#include "glmodel.h"

#include "util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// A converted md2 model holds at most this many frame vertices (8 bytes each): 256 MiB.
constexpr int64_t kMaxMd2FrameVertices = (int64_t)1 << 25;

// Subtracts instead of adding offset and size, so large values from a file cannot overflow the
// sum. With length 100, offset 90 takes size 10 but not 11; an empty range at offset 100 still
// passes.
bool inside(int64_t length, int64_t offset, int64_t size)
{
    return offset >= 0 && size >= 0 && offset <= length && size <= length - offset;
}

// A zero count still asks for one element, so a model without surfaces or triangles goes through
// the same allocation path as any other.
void *allocateZeroed(int64_t count, int64_t size)
{
    return memoryCalloc((size_t)std::max<int64_t>(count, 1), (size_t)size);
}

// (value x 64) as an int16 position; a value outside the type is clamped to it.
int16_t positionUnits(float value)
{
    const float u = value * 64.0f;
    // NaN has to go first: clamp would pass it through, and converting it to an integer is
    // undefined.
    if (std::isnan(u))
        return 0;
    // The cast drops the fraction. 1.5 gives 96; 600 would give 38400 and is held at 32767.
    return (int16_t)std::clamp(u, -32768.0f, 32767.0f);
}

// The zeroed memory matters to discard, which relies on null pointers and a zero surface count for
// whatever has not been filled in yet.
Md3Model *newModel(void)
{
    Md3Model *m = (Md3Model *)memoryCalloc(1, sizeof(Md3Model));
    m->base.kind = MODEL_KIND_MD3;
    m->base.baseScale = 0.01f;
    return m;
}

// Frees what a refused model holds so far (no GL names exist yet).
void discard(Md3Model *m)
{
    // header.surfaceCount must equal the number of surfaces whose block is laid out, not the
    // number the file announces, because it bounds this loop. The scratch arrays are not freed
    // here, since they are allocated only after a reader has succeeded.
    if (m->surfaces)
        for (int32_t i = 0; i < m->header.surfaceCount; i++)
            free(m->surfaces[i].block);
    for (ModelSkin *s = m->skins; s;)
    {
        // The link is read before its node is freed.
        ModelSkin *next = s->next;
        free(s->fileName);
        free(s);
        s = next;
    }
    free(m->surfaces);
    free(m->frames);
    free(m->tags);
    free(m->md2Transforms);
    free(m);
}

// One set of arrays serves all surfaces, so it is sized for the largest one and not for the sum.
// Surfaces of 100 and 40 triangles give 100 order entries, 300 indices and 100 depth keys. The
// surface headers must be final before this runs.
void allocateScratch(Md3Model *m)
{
    int32_t most = 0;
    for (int32_t i = 0; i < m->header.surfaceCount; i++)
        most = std::max(most, m->surfaces[i].header.triangleCount);
    m->triangleOrder = (uint32_t *)allocateZeroed(most, sizeof(uint32_t));
    m->indices = (uint16_t *)allocateZeroed((int64_t)most * 3, sizeof(uint16_t));
    m->depthKeys = (float *)allocateZeroed(most, sizeof(float));
}

// The four arrays of a surface in one block.
void layOut(Md3Surface &s, int32_t frames)
{
    // The counts in s.header must be set and checked before the call, as they alone decide the
    // sizes. Two triangles, one shader, four vertices and three frames take 24 + 68 + 32 + 96 =
    // 220 bytes, with shaders at 24, uv at 92 and vertices at 124.
    const Md3SurfaceHeader &h = s.header;
    const int64_t tri = (int64_t)h.triangleCount * 12, sha = (int64_t)h.shaderCount * 68,
                  uv = (int64_t)h.vertexCount * 8, vert = (int64_t)h.vertexCount * frames * 8;
    // This is the only pointer of the surface to free; the four below point into it. Vertices are
    // stored frame after frame, so frame f starts at f * vertexCount.
    s.block = (uint8_t *)allocateZeroed(tri + sha + uv + vert, 1);
    s.triangles = (Md3Triangle *)s.block;
    s.shaders = (Md3Shader *)(s.block + tri);
    s.uv = (Md3TexCoord *)(s.block + tri + sha);
    s.vertices = (Md3Vertex *)(s.block + tri + sha + uv);
}

// Runs on the copied triangles, so that later code can index the vertex and uv arrays without
// checking again.
bool trianglesValid(const Md3Surface &s)
{
    for (int32_t i = 0; i < s.header.triangleCount; i++)
        for (int32_t k = 0; k < 3; k++)
            if (s.triangles[i].v[k] < 0 || s.triangles[i].v[k] >= s.header.vertexCount)
                return false;
    return true;
}

Md3Model *readMd3(const uint8_t *data, int64_t length)
{
    if (length < (int64_t)sizeof(Md3Header))
        return nullptr;
    Md3Header h;
    // Copied out rather than read through a cast pointer, as the file image need not be aligned
    // for the struct.
    memcpy(&h, data, sizeof h);
    if (memcmp(h.ident, "IDP3", 4) || h.version != 15)
        return nullptr;
    // Every count is checked against the bytes it needs; a model has at least one frame.
    if (h.frameCount < 1 || h.tagCount < 0 || h.surfaceCount < 0 ||
        !inside(length, h.frameOffset, (int64_t)h.frameCount * 56) ||
        (h.tagCount > 0 && !inside(length, h.tagOffset, (int64_t)h.tagCount * 112)) ||
        (int64_t)h.surfaceCount * 108 > length)
        return nullptr;
    Md3Model *m = newModel();
    m->header = h;
    m->header.surfaceCount = 0; // counts the surfaces read so far, for discard
    m->frameCount = h.frameCount;
    m->frames = (Md3Frame *)allocateZeroed(h.frameCount, sizeof(Md3Frame));
    memcpy(m->frames, data + h.frameOffset, (size_t)h.frameCount * 56);
    if (h.tagCount > 0)
    {
        m->tags = (Md3Tag *)allocateZeroed(h.tagCount, sizeof(Md3Tag));
        memcpy(m->tags, data + h.tagOffset, (size_t)h.tagCount * 112);
    }
    m->surfaces = (Md3Surface *)allocateZeroed(h.surfaceCount, sizeof(Md3Surface));
    // Surfaces have no offset table: each begins where the one before it ends, so the position can
    // only be found by walking them in order.
    int64_t position = h.surfaceOffset;
    for (int32_t i = 0; i < h.surfaceCount; i++)
    {
        Md3Surface &s = m->surfaces[i];
        if (!inside(length, position, (int64_t)sizeof(Md3SurfaceHeader)))
        {
            discard(m);
            return nullptr;
        }
        memcpy(&s.header, data + position, sizeof s.header);
        const Md3SurfaceHeader &sh = s.header;
        // A surface's arrays lie inside its own extent, which lies inside the file and ends after its header;
        // 16-bit indices reach 65536 vertices.
        const int64_t extent = sh.endOffset;
        // Offset and byte size of each array, with offsets counted from the start of the surface.
        // The vertex array holds one full set per frame, using the frame count of the model header
        // and not that of the surface.
        const int64_t parts[4][2] = {{sh.triangleOffset, (int64_t)sh.triangleCount * 12},
                                     {sh.shaderOffset, (int64_t)sh.shaderCount * 68},
                                     {sh.uvOffset, (int64_t)sh.vertexCount * 8},
                                     {sh.vertexOffset, (int64_t)sh.vertexCount * h.frameCount * 8}};
        // An extent of at least one header also makes each step move forward through the file. The
        // counts are tested before the loop below, which stops at the first array that does not
        // fit.
        bool valid = sh.vertexCount >= 0 && sh.vertexCount <= MODEL_MAX_SURFACE_VERTS && sh.triangleCount >= 0 &&
                     sh.shaderCount >= 0 && extent >= (int64_t)sizeof(Md3SurfaceHeader) &&
                     inside(length, position, extent);
        for (int32_t p = 0; p < 4 && valid; p++)
            valid = inside(extent, parts[p][0], parts[p][1]);
        if (!valid)
        {
            discard(m);
            return nullptr;
        }
        layOut(s, h.frameCount);
        // Raised only once the block exists. A refusal before this point frees the earlier
        // surfaces alone; a bad triangle index found below frees this one as well.
        m->header.surfaceCount = i + 1;
        memcpy(s.triangles, data + position + sh.triangleOffset, (size_t)parts[0][1]);
        memcpy(s.shaders, data + position + sh.shaderOffset, (size_t)parts[1][1]);
        memcpy(s.uv, data + position + sh.uvOffset, (size_t)parts[2][1]);
        memcpy(s.vertices, data + position + sh.vertexOffset, (size_t)parts[3][1]);
        if (!trianglesValid(s))
        {
            discard(m);
            return nullptr;
        }
        position += extent;
    }
    return m;
}

Md3Model *readMd2(const uint8_t *data, int64_t length, const char *name)
{
    if (length < (int64_t)sizeof(Md2Header))
        return nullptr;
    Md2Header h;
    memcpy(&h, data, sizeof h);
    if (memcmp(h.ident, "IDP2", 4) || h.version != 8)
        return nullptr;
    // The skin sizes divide; a frame must hold its vertices; the converted surface keeps to 16-bit indices.
    const int64_t tris = h.triangleCount, verts = (int64_t)tris * 3;
    if (h.skinWidth <= 0 || h.skinHeight <= 0 || h.frameCount < 1 || h.vertexCount < 0 || h.uvCount < 0 || tris < 0 ||
        h.glCommandCount < 0 || h.skinCount < 0 ||
        (int64_t)h.frameSize < (int64_t)sizeof(Md2FrameHead) + (int64_t)h.vertexCount * 4 ||
        !inside(length, h.frameOffset, (int64_t)h.frameCount * h.frameSize) ||
        !inside(length, h.glCommandOffset, (int64_t)h.glCommandCount * 4) ||
        !inside(length, h.triangleOffset, tris * 12) || !inside(length, h.uvOffset, (int64_t)h.uvCount * 4) ||
        (h.skinCount > 0 && !inside(length, h.skinOffset, (int64_t)h.skinCount * 64)) ||
        verts > MODEL_MAX_SURFACE_VERTS || verts * h.frameCount > kMaxMd2FrameVertices)
        return nullptr;
    std::vector<Md2Triangle> triangles((size_t)tris);
    if (tris)
        memcpy(triangles.data(), data + h.triangleOffset, (size_t)tris * 12);
    // The corner indices are checked before anything is allocated for the model, so a plain return
    // is enough here and the conversion loops below can index freely.
    for (const Md2Triangle &t : triangles)
        for (int32_t k = 0; k < 3; k++)
            if (t.v[k] >= h.vertexCount || t.uv[k] >= h.uvCount)
                return nullptr;

    Md3Model *m = newModel();
    memcpy(m->header.ident, "IDP3", 4);
    m->header.version = 15;
    m->header.frameCount = h.frameCount;
    m->frameCount = h.frameCount;
    m->frames = (Md3Frame *)allocateZeroed(h.frameCount, sizeof(Md3Frame));
    // Six floats per frame: three of scale, then three of translation.
    m->md2Transforms = (float *)allocateZeroed((int64_t)h.frameCount * 6, sizeof(float));
    m->surfaces = (Md3Surface *)allocateZeroed(1, sizeof(Md3Surface));
    m->header.surfaceCount = 1;
    Md3Surface &s = m->surfaces[0];
    Md3SurfaceHeader &sh = s.header;
    memcpy(sh.ident, "IDP3", 4);
    snprintf(sh.name, sizeof sh.name, "%s", "Dummy surface from MD2");
    sh.frameCount = h.frameCount;
    sh.vertexCount = (int32_t)verts;
    sh.triangleCount = (int32_t)tris;
    sh.triangleOffset = (int32_t)sizeof(Md3SurfaceHeader);
    // The shader count stays zero, so shaders and uv share an offset. With 2 triangles, uv begins
    // 24 bytes after the triangles and the vertices 48 bytes after uv.
    sh.shaderOffset = sh.uvOffset = sh.triangleOffset + (int32_t)tris * 12;
    sh.vertexOffset = sh.uvOffset + (int32_t)verts * 8;
    // Computed in 64 bits and held at INT32_MAX, as many frames can exceed the 32-bit field.
    sh.endOffset = (int32_t)std::min<int64_t>(sh.vertexOffset + verts * h.frameCount * 8, INT32_MAX);
    layOut(s, h.frameCount);

    const uint8_t *uv = data + h.uvOffset;
    for (int64_t i = 0; i < tris; i++)
        for (int32_t k = 0; k < 3; k++)
        {
            // Corners are numbered in sequence: triangle 2 uses vertices 6, 7 and 8.
            s.triangles[i].v[k] = (int32_t)(i * 3 + k);
            int16_t su, tv;
            memcpy(&su, uv + (size_t)triangles[i].uv[k] * 4, 2);
            memcpy(&tv, uv + (size_t)triangles[i].uv[k] * 4 + 2, 2);
            // Turns texel positions into fractions of the skin size: 64 on a skin 256 wide gives
            // 0.25.
            s.uv[i * 3 + k].s = (float)su / (float)h.skinWidth;
            s.uv[i * 3 + k].t = (float)tv / (float)h.skinHeight;
        }
    for (int32_t f = 0; f < h.frameCount; f++)
    {
        // Steps by the file's own frameSize, which may be larger than the head and vertices need.
        const uint8_t *frame = data + h.frameOffset + (int64_t)f * h.frameSize;
        Md2FrameHead head;
        memcpy(&head, frame, sizeof head);
        memcpy(m->frames[f].name, head.name, sizeof head.name);
        float *t = m->md2Transforms + (size_t)f * 6;
        memcpy(t, head.scale, 12);
        memcpy(t + 3, head.translate, 12);
        const uint8_t *packed = frame + sizeof head;
        Md3Vertex *out = s.vertices + (size_t)f * (size_t)verts;
        for (int64_t i = 0; i < tris; i++)
            for (int32_t k = 0; k < 3; k++)
            {
                const uint8_t *p = packed + (size_t)triangles[i].v[k] * 4;
                Md3Vertex &v = out[i * 3 + k];
                // Unpacks a byte with the frame's scale and translation, then converts to md3
                // units. Byte 100 with scale 0.5 and translation -20 is 30, stored as 1920.
                v.x = positionUnits((float)p[0] * head.scale[0] + head.translate[0]);
                v.y = positionUnits((float)p[1] * head.scale[1] + head.translate[1]);
                v.z = positionUnits((float)p[2] * head.scale[2] + head.translate[2]);
                v.normal = 0;
            }
    }
    if (h.skinCount > 0)
    {
        const char *skin = (const char *)data + h.skinOffset;
        // The name field may fill all 64 bytes without a terminator, so the search is bounded.
        // Only the first skin is taken, and an empty name leaves the model without one.
        const size_t skinLength = strnlen(skin, 64);
        if (skinLength)
        {
            // The model's directory: up to and including the last '/' or '\'.
            size_t dir = 0;
            // For "models/a/x.md2" dir becomes 9, so skin "s.pcx" yields "models/a/s.pcx". With no
            // name or no separator dir stays 0 and the skin name is used alone.
            for (size_t i = 0; name && name[i]; i++)
                if (name[i] == '/' || name[i] == '\\')
                    dir = i + 1;
            ModelSkin *r = (ModelSkin *)memoryCalloc(1, sizeof(ModelSkin));
            r->fileName = (char *)memoryAlloc(dir + skinLength + 1);
            if (dir)
                memcpy(r->fileName, name, dir);
            memcpy(r->fileName + dir, skin, skinLength);
            r->fileName[dir + skinLength] = 0;
            r->param = r->specularPower = r->specularFactor = 1.0f;
            m->skins = r;
        }
    }
    modelMaxVertices = std::max<int32_t>(modelMaxVertices, std::max<int32_t>(h.vertexCount, (int32_t)verts));
    return m;
}

// Replaces the bounds of every frame, whether read from md3 or left at zero by the md2 conversion.
// Results are in stored int16 units, 64 to one model unit. A frame without vertices gets zero
// bounds and radius.
void recomputeBounds(Md3Model *m)
{
    for (int32_t f = 0; f < m->frameCount; f++)
    {
        Md3Frame &fr = m->frames[f];
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        bool any = false;
        for (int32_t i = 0; i < m->header.surfaceCount; i++)
        {
            const Md3Surface &s = m->surfaces[i];
            const Md3Vertex *v = s.vertices + (size_t)f * (size_t)s.header.vertexCount;
            for (int32_t j = 0; j < s.header.vertexCount; j++)
            {
                const float p[3] = {(float)v[j].x, (float)v[j].y, (float)v[j].z};
                for (int32_t c = 0; c < 3; c++)
                {
                    // The first vertex sets the box outright; starting from the zeros would
                    // wrongly pull the origin into it.
                    lo[c] = any ? std::min(lo[c], p[c]) : p[c];
                    hi[c] = any ? std::max(hi[c], p[c]) : p[c];
                }
                any = true;
            }
        }
        float far = 0;
        for (int32_t c = 0; c < 3; c++)
        {
            fr.min[c] = lo[c];
            fr.max[c] = hi[c];
            fr.origin[c] = (lo[c] + hi[c]) * 0.5f;
        }
        // A second pass is needed because distances are measured from the box centre, known only
        // after all surfaces are seen. Squared distances are compared, leaving one square root per
        // frame.
        for (int32_t i = 0; i < m->header.surfaceCount; i++)
        {
            const Md3Surface &s = m->surfaces[i];
            const Md3Vertex *v = s.vertices + (size_t)f * (size_t)s.header.vertexCount;
            for (int32_t j = 0; j < s.header.vertexCount; j++)
            {
                const float d[3] = {(float)v[j].x - fr.origin[0], (float)v[j].y - fr.origin[1],
                                    (float)v[j].z - fr.origin[2]};
                far = std::max(far, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            }
        }
        fr.radius = std::sqrt(far);
    }
}

} // namespace

Md3Model *model_readMemory(const uint8_t *data, int64_t length, const char *name)
{
    // Four bytes are needed for the ident that picks the reader; each reader then checks the
    // length of its full header itself.
    if (!data || length < 4)
        return nullptr;
    Md3Model *m = !memcmp(data, "IDP3", 4)   ? readMd3(data, length)
                  : !memcmp(data, "IDP2", 4) ? readMd2(data, length, name)
                                             : nullptr;
    if (!m)
        return nullptr;
    for (int32_t i = 0; i < m->header.surfaceCount; i++)
    {
        // These maxima are shared across models and only grow here, so they cover the largest
        // surface loaded so far.
        modelMaxVertices = std::max(modelMaxVertices, m->surfaces[i].header.vertexCount);
        modelMaxTriangles = std::max(modelMaxTriangles, m->surfaces[i].header.triangleCount);
    }
    allocateScratch(m);
    // The caller's name replaces any name from the file, cut to fit the field with its terminator.
    // Without a name the field stays empty.
    memset(m->header.name, 0, sizeof m->header.name);
    if (name)
        snprintf(m->header.name, sizeof m->header.name, "%s", name);
    recomputeBounds(m);
    return m;
}
