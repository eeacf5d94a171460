// Voxel models: the ".vox", KVX and KV6 readers, the solid cells and visible voxels, the faces merged into
// rectangles and placed in one texture atlas, the per-palette textures, and the drawing of a voxel sprite.
#include "voxmodel.h"

#include "baselayer.h"
#include "cache1d.h"
#include "defs.h"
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
#include "tables.h"
#include "tiles.h"
#include "util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

// Turns the bytes of a voxel file into a textured quad mesh and draws it as a sprite. One of three
// readers fills a VoxelWork with solid bits and coloured voxels. makeMesh then walks that grid
// twice through scanFaces, first to count rectangle sizes and lay out the atlas, then to write
// texels and quads, so the grid must not change between the two walks. GL textures come later,
// made per palette at the first draw and kept in the model until voxmodel_deleteTextures.
// voxmodel_install hooks loading and drawing into the engine.
template <typename F, typename... A> void call(F f, A... a)
{
    // A GL entry point that was not loaded is null; the call is then skipped.
    if (f)
        f(a...);
}

// Builds the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: 78 56 34 12 gives 0x12345678. Widening before the shift keeps the top byte out of a
// signed int's sign bit.
uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t le16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// Copies the bits through memcpy, since reading them through a cast pointer would break the
// language's aliasing rules.
float leFloat(const uint8_t *p)
{
    const uint32_t u = le32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// The work state of one load: made at its start, released at its end.
struct VoxelWork
{
    int32_t xs = 0, ys = 0, zs = 0;
    std::vector<uint32_t> solid; // one bit per cell: x x (ys x zs) + y x zs + z
    // The visible voxels: cell, colour, next, chained from the hash heads.
    std::vector<int32_t> cells, colours, nexts;
    // The newest voxel of each hash chain, -1 for an empty chain; nexts leads on to the older
    // ones.
    std::vector<int32_t> heads;
    uint32_t mask = 0;
    const char *name = "";

    // z runs fastest, then y, then x, so neighbouring cells are 1, zs and ys * zs apart. In a 4 x
    // 5 x 6 grid, cell (1, 2, 3) is (1 * 5 + 2) * 6 + 3 = 45.
    int64_t cell(int32_t x, int32_t y, int32_t z) const { return ((int64_t)x * ys + y) * zs + z; }
    void setSolid(int64_t c) { solid[(size_t)(c >> 5)] |= 1u << (c & 31); }
    bool isSolid(int64_t c) const { return (solid[(size_t)(c >> 5)] >> (c & 31)) & 1; }
    // Outside the grid counts as empty, which gives the cells on the grid's edge their outer faces
    // in scanFaces. isSolid has no range check of its own.
    bool solidAt(int32_t x, int32_t y, int32_t z) const
    {
        return x >= 0 && y >= 0 && z >= 0 && x < xs && y < ys && z < zs && isSolid(cell(x, y, z));
    }
    // Has to run before setSolid and record, with sides of at least 1 and a hashMask that is a
    // power of two minus 1.
    void start(int32_t x, int32_t y, int32_t z, uint32_t hashMask)
    {
        xs = x, ys = y, zs = z;
        // One word holds 32 cells, rounded up: a 4 x 4 x 4 grid ends at cell 63, and (63 >> 5) + 1
        // gives 2 words.
        solid.assign((size_t)((cell(xs - 1, ys - 1, zs - 1) >> 5) + 1), 0);
        mask = hashMask;
        heads.assign((size_t)mask + 1, -1);
        cells.reserve(4096);
        colours.reserve(4096);
        nexts.reserve(4096);
    }
    // The product wraps in unsigned arithmetic and the mask keeps its low bits, so the result is a
    // valid index into heads.
    uint32_t slot(int32_t c) const { return ((uint32_t)c * 214013u) & mask; }
    // Puts the voxel at the front of its chain, so colourOf finds the later colour when a cell is
    // recorded twice. Cell numbers are kept as int32_t, so the limit on cells must stay within
    // that range.
    void record(int64_t c, int32_t colour)
    {
        // The list doubles from 4096 as std::vector grows.
        const uint32_t h = slot((int32_t)c);
        cells.push_back((int32_t)c);
        colours.push_back(colour);
        nexts.push_back(heads[h]);
        heads[h] = (int32_t)cells.size() - 1;
    }
    // The colour recorded for the cell; mid grey when none was.
    int32_t colourOf(int64_t c) const
    {
        for (int32_t i = heads[slot((int32_t)c)]; i >= 0; i = nexts[(size_t)i])
            if (cells[(size_t)i] == (int32_t)c)
                return colours[(size_t)i];
        // Reached for cells that the KVX and KV6 readers filled as solid without a colour, when
        // one of their faces is exposed.
        return 0x808080;
    }
};

// The smallest power of two that is at least 4096 and not below n, minus 1.
uint32_t hashMaskFor(int64_t n)
{
    // For n = 5000 the loop stops at 8192 and the mask is 8191. The power of two is what lets slot
    // use a plain AND.
    int64_t p = 4096;
    while (p < n)
        p <<= 1;
    return (uint32_t)(p - 1);
}

// The result is false in every case, so a reader can report and fail in one return statement.
bool refuse(const char *name, const char *why)
{
    osdWriteFormatted("Voxel model \"%s\": %s\n", name, why);
    return false;
}

bool sizesFit(const char *name, int64_t x, int64_t y, int64_t z)
{
    // The sides are unsigned in the file and cast to int32_t by the readers, so a value from
    // 0x80000000 up arrives negative and fails the lower bound.
    if (x < 1 || y < 1 || z < 1 || x > VOXMODEL_MAX_SIDE || y > VOXMODEL_MAX_SIDE || z > VOXMODEL_MAX_SIDE)
        return refuse(name, "a side is outside 1..32767");
    // Multiplied in 64 bits and only after the sides are bounded, so the product cannot overflow.
    if (x * y * z > VOXMODEL_MAX_CELLS)
        return refuse(name, "too many cells");
    return true;
}

// Palette entries as texels: the low 6 bits of each component times 4, the index in the top byte; 255 is -1.
void paletteTexels(const uint8_t *palette, int32_t *out)
{
    // Entry 5 with components 63, 0, 32 becomes 0x05FC0080. voxmodel_makeTexture reads the index
    // back from the top byte to apply a shade table, so the byte is not an alpha value.
    for (int32_t i = 0; i < 255; i++)
        out[i] = (int32_t)((uint32_t)i << 24 | (uint32_t)(palette[i * 3] & 63) << 18 |
                           (uint32_t)(palette[i * 3 + 1] & 63) << 10 | (uint32_t)(palette[i * 3 + 2] & 63) << 2);
    out[255] = -1;
}

// The layout is three 32-bit sides, one colour byte per cell and a 768-byte palette at the very
// end. The colour bytes are in the same order as VoxelWork's cell numbers, so a cell number
// indexes them directly. Colour 255 marks an empty cell.
bool readVox(VoxelWork &w, const uint8_t *d, int64_t n, float *pivot)
{
    if (n < 12 + 768)
        return refuse(w.name, "the file is too short");
    const int32_t x = (int32_t)le32(d), y = (int32_t)le32(d + 4), z = (int32_t)le32(d + 8);
    if (!sizesFit(w.name, x, y, z))
        return false;
    // The size is computed in 64 bits; bytes between the colours and the palette are tolerated,
    // since the palette is taken from the end.
    if (n < 12 + (int64_t)x * y * z + 768)
        return refuse(w.name, "the colours and palette pass the end of the file");
    int32_t palette[256];
    paletteTexels(d + n - 768, palette);
    // The number of visible voxels is not known yet, so the table gets a fixed 8192 chains; a
    // bigger model only makes the chains longer.
    w.start(x, y, z, 8191);
    const uint8_t *colours = d + 12;
    for (int64_t c = 0; c < (int64_t)x * y * z; c++)
        if (colours[c] != 255)
            w.setSolid(c);
    // A second pass, because the test below looks at neighbours on both sides and needs all solid
    // bits in place.
    for (int32_t i = 0; i < x; i++)
        for (int32_t j = 0; j < y; j++)
            for (int32_t k = 0; k < z; k++)
            {
                const int64_t c = w.cell(i, j, k);
                if (!w.isSolid(c))
                    continue;
                const bool border = i == 0 || j == 0 || k == 0 || i == x - 1 || j == y - 1 || k == z - 1;
                // A cell with six solid neighbours can show no face and needs no colour. The
                // offsets y * z, z and 1 step along x, y and z; they stay inside the grid only
                // because border cells are ruled out first.
                if (!border && w.isSolid(c - (int64_t)y * z) && w.isSolid(c + (int64_t)y * z) && w.isSolid(c - z) &&
                    w.isSolid(c + z) && w.isSolid(c - 1) && w.isSolid(c + 1))
                    continue;
                w.record(c, palette[colours[c]]);
            }
    // The format carries no pivot here, so the middle of the grid is used: a side of 9 gives 4.5.
    for (int32_t a = 0; a < 3; a++)
        pivot[a] = (float)(a == 0 ? x : a == 1 ? y : z) * 0.5f;
    return true;
}

// Reads only the first level of detail. Its 28 header bytes are followed by x + 1 32-bit values,
// which are skipped, then y + 1 16-bit offsets for each x, then the slabs. The palette is the last
// 768 bytes of the file.
bool readKvx(VoxelWork &w, const uint8_t *d, int64_t n, float *pivot)
{
    if (n < 28 + 768)
        return refuse(w.name, "the file is too short");
    const int64_t count = le32(d);
    const int32_t x = (int32_t)le32(d + 4), y = (int32_t)le32(d + 8), z = (int32_t)le32(d + 12);
    if (!sizesFit(w.name, x, y, z))
        return false;
    // The first level's bytes must lie before the palette.
    if (count < 24 || 4 + count > n - 768)
        return refuse(w.name, "the first level passes the end of the file");
    // For x = 2 and y = 3 the column offsets start at 28 + 4 * 3 = 40 and the slabs at 40 + 2 * 2
    // * 4 = 56.
    const int64_t columnOffsets = 28 + 4 * ((int64_t)x + 1);
    const int64_t slabStart = columnOffsets + 2 * (int64_t)x * (y + 1), levelEnd = 4 + count;
    if (slabStart > levelEnd)
        return refuse(w.name, "the first level's tables pass its bytes");
    int32_t palette[256];
    paletteTexels(d + n - 768, palette);
    // Half the level's bytes serves as an estimate of the voxel count; a poor estimate affects the
    // chain lengths, not the result.
    w.start(x, y, z, hashMaskFor(count / 2));
    // Columns are read back to back from here. Only the differences between neighbouring offsets
    // are used, as column lengths, so the offsets' own base does not matter.
    int64_t at = slabStart;
    for (int32_t i = 0; i < x; i++)
    {
        const uint8_t *offsets = d + columnOffsets + 2 * (int64_t)i * (y + 1);
        for (int32_t j = 0; j < y; j++)
        {
            const int32_t from = le16(offsets + 2 * j), to = le16(offsets + 2 * (j + 1));
            // This keeps every read of the slab loop below inside the first level, as p stops at
            // the column's end.
            if (to < from || at + (to - from) > levelEnd)
                return refuse(w.name, "a column offset does not rise within the first level");
            const uint8_t *p = d + at, *end = d + at + (to - from);
            at += to - from;
            // The first cell below the last slab, 0 at the top of the column.
            int32_t previousEnd = 0;
            while (p < end)
            {
                if (end - p < 3)
                    return refuse(w.name, "a slab passes the end of its column");
                const int32_t top = p[0], length = p[1], flags = p[2];
                // Checked before the colours are read; the three header bytes are already known to
                // be there.
                if (end - p - 3 < length)
                    return refuse(w.name, "a slab's colours pass the end of its column");
                if (top + length > z)
                    return refuse(w.name, "a slab passes the column's height");
                // With bit 0x10 clear, the gap above this slab is inside the model. If the last
                // slab ended before cell 5 and this one starts at 9, cells 5 to 8 become solid
                // without a colour. Left empty, they would make scanFaces produce inner faces.
                if (!(flags & 0x10))
                    for (int32_t k = previousEnd; k < top; k++)
                        w.setSolid(w.cell(i, j, k));
                for (int32_t k = 0; k < length; k++)
                {
                    const int64_t c = w.cell(i, j, top + k);
                    w.setSolid(c);
                    w.record(c, palette[p[3 + k]]);
                }
                previousEnd = top + length;
                p += 3 + length;
            }
        }
    }
    // The pivot is fixed point with 8 fraction bits: 2176 becomes 8.5.
    pivot[0] = (float)le32(d + 16) / 256.0f;
    pivot[1] = (float)le32(d + 20) / 256.0f;
    pivot[2] = (float)le32(d + 24) / 256.0f;
    return true;
}

// A 32-byte header is followed by 8 bytes per voxel, x 32-bit values that are skipped, and one
// 16-bit length per column. The voxels have no column number, so the lengths alone tell which
// column each belongs to. Colours are stored directly, not as palette indices.
bool readKv6(VoxelWork &w, const uint8_t *d, int64_t n, float *pivot)
{
    if (n < 32 || memcmp(d, "Kvxl", 4))
        return refuse(w.name, "no KV6 header");
    const int32_t x = (int32_t)le32(d + 4), y = (int32_t)le32(d + 8), z = (int32_t)le32(d + 12);
    if (!sizesFit(w.name, x, y, z))
        return false;
    const int64_t voxels = le32(d + 28);
    // For 10 voxels and x = 2 the column lengths start at 32 + 80 + 8 = 120.
    const int64_t lengths = 32 + 8 * voxels + 4 * (int64_t)x;
    if (voxels > (int64_t)x * y * z || lengths + 2 * (int64_t)x * y > n)
        return refuse(w.name, "the voxels and column lengths pass the end of the file");
    int64_t sum = 0;
    for (int64_t c = 0; c < (int64_t)x * y; c++)
        sum += le16(d + lengths + 2 * c);
    // The column loop advances v by the lengths only, so an equal sum is what keeps it within the
    // voxel records.
    if (sum != voxels)
        return refuse(w.name, "the column lengths do not add up to the voxel count");
    w.start(x, y, z, hashMaskFor(voxels));
    const uint8_t *v = d + 32;
    for (int32_t i = 0; i < x; i++)
        for (int32_t j = 0; j < y; j++)
        {
            const int32_t length = le16(d + lengths + 2 * ((int64_t)i * y + j));
            int32_t below = 0; // the first cell the next fill may take
            for (int32_t k = 0; k < length; k++, v += 8)
            {
                const int32_t cz = le16(v + 4), flags = v[6];
                // Without this test a height beyond the grid would land in the next column's
                // cells, or past the end of the solid bits.
                if (cz >= z)
                    return refuse(w.name, "a voxel lies below the grid");
                // Same rule as in the KVX reader, per voxel: with below at 3 and cz at 7, cells 3
                // to 6 are filled.
                if (!(flags & 0x10))
                    for (int32_t f = below; f < cz; f++)
                        w.setSolid(w.cell(i, j, f));
                const int64_t c = w.cell(i, j, cz);
                w.setSolid(c);
                // The fourth byte is dropped, so the texel's top byte is 0; voxmodel_makeTexture
                // must not take it for a palette index, which is why paletteBased is 0 for this
                // format.
                w.record(c, (int32_t)(le32(v) & 0xFFFFFF));
                below = cz + 1;
            }
        }
    // These are floats in grid units already, unlike the KVX pivot.
    pivot[0] = leFloat(d + 16);
    pivot[1] = leFloat(d + 20);
    pivot[2] = leFloat(d + 24);
    return true;
}

// ---- the mesh ----

// A merged rectangle of faces: its direction, slice and cell ranges on the two other axes (b outer, c inner).
struct FaceRect
{
    // Both ends of a range are inclusive, so c0 = 2 and c1 = 5 cover four cells.
    int32_t dir, slice, b0, b1, c0, c1;
    int32_t along() const { return c1 - c0 + 1; }
    int32_t across() const { return b1 - b0 + 1; }
    int32_t longer() const { return std::max(along(), across()); }
    int32_t shorter() const { return std::min(along(), across()); }
};

// The axes of a direction: a the normal, b and c the slice's rows and columns.
void axesOf(int32_t dir, int32_t *a, int32_t *b, int32_t *c)
{
    *a = dir / 2;
    *b = *a == 0 ? 1 : 0;
    *c = *a == 2 ? 1 : 2;
}

// Reports every merged rectangle, direction by direction, slice by slice.
template <typename Report> void scanFaces(const VoxelWork &w, Report report)
{
    // For one grid the reports come in the same order and with the same sizes each time, which
    // makeMesh relies on. Only exact matches between rows are merged, so the result covers each
    // face once but is not the smallest set of rectangles.
    const int32_t size[3] = {w.xs, w.ys, w.zs};
    struct Open
    {
        int32_t c0, c1, b0;
    };
    std::vector<Open> open, next;
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t dir = 0; dir < VOXMODEL_DIRECTIONS; dir++)
    {
        // Directions come in pairs, 0 and 1 for x, 2 and 3 for y, 4 and 5 for z; the odd one faces
        // towards larger coordinates.
        int32_t A, B, C;
        axesOf(dir, &A, &B, &C);
        const int32_t step = (dir & 1) ? 1 : -1;
        for (int32_t s = 0; s < size[A]; s++)
        {
            open.clear();
            // One row past the end is visited with no runs, so the rectangles still open at the
            // last row are reported too.
            for (int32_t b = 0; b <= size[B]; b++)
            {
                runs.clear();
                if (b < size[B])
                {
                    int32_t p[3];
                    p[A] = s;
                    p[B] = b;
                    int32_t runStart = -1;
                    // The extra step past the last cell has no face and closes a run that reaches
                    // the edge.
                    for (int32_t c = 0; c <= size[C]; c++)
                    {
                        bool face = false;
                        if (c < size[C])
                        {
                            p[C] = c;
                            if (w.isSolid(w.cell(p[0], p[1], p[2])))
                            {
                                int32_t q[3] = {p[0], p[1], p[2]};
                                q[A] += step;
                                // A face exists where a solid cell borders an empty one.
                                face = !w.solidAt(q[0], q[1], q[2]);
                            }
                        }
                        if (face && runStart < 0)
                            runStart = c;
                        else if (!face && runStart >= 0)
                        {
                            runs.push_back({runStart, c - 1});
                            runStart = -1;
                        }
                    }
                }
                // Runs equal to an open rectangle's extend it; the others start one; unmatched ones finish.
                next.clear();
                // Both lists are sorted by their first cell, so one forward walk pairs them. If
                // rows 0 and 1 have the run 2..5 and row 2 has 2..4, then row 2 reports rows 0..1
                // with 2..5 and opens 2..4 at row 2.
                size_t o = 0;
                for (const auto &r : runs)
                {
                    // An open rectangle that starts before this run can match no later run either,
                    // so it is finished at the previous row.
                    while (o < open.size() && open[o].c0 < r.first)
                    {
                        report(FaceRect{dir, s, open[o].b0, b - 1, open[o].c0, open[o].c1});
                        o++;
                    }
                    if (o < open.size() && open[o].c0 == r.first && open[o].c1 == r.second)
                    {
                        next.push_back(open[o]);
                        o++;
                    }
                    else
                        next.push_back({r.first, r.second, b});
                }
                for (; o < open.size(); o++)
                    report(FaceRect{dir, s, open[o].b0, b - 1, open[o].c0, open[o].c1});
                open.swap(next);
            }
        }
    }
}

// One distinct rectangle size; its count positions lie together in the list from placeRectangles,
// starting at first.
struct SizeGroup
{
    int32_t longer, shorter, count;
    int32_t first; // index of its first position
    int32_t taken; // positions handed out in the second run
};

// Binary search for the group of exactly this size. The size must be one seen in the first walk;
// for another the index may be a different group or one past the end.
int32_t groupIndex(const std::vector<SizeGroup> &groups, int32_t longer, int32_t shorter)
{
    // Groups are sorted by decreasing longer side, then decreasing shorter side.
    const auto it = std::lower_bound(groups.begin(), groups.end(), std::make_pair(longer, shorter),
                                     [](const SizeGroup &g, const std::pair<int32_t, int32_t> &k)
                                     { return g.longer != k.first ? g.longer > k.first : g.shorter > k.second; });
    return (int32_t)(it - groups.begin());
}

int32_t atlasSide(int32_t largest)
{
    // Leaves room for the one-texel border on both sides: 30 needs 32 and gets 32, while 31 needs
    // 33 and gets 64.
    if (largest + 1 < 32)
        return 32;
    int32_t p = 1;
    while (p <= largest + 1)
        p <<= 1;
    return p;
}

// On a tie the width grows, so 64 x 32 goes to 64 x 64 and then to 128 x 64.
void doubleSmaller(int32_t *w, int32_t *h)
{
    if (*h < *w)
        *h <<= 1;
    else
        *w <<= 1;
}

int32_t atlasLimit(void)
{
    // Stays 0 when GL is not loaded or reports nothing; the fixed cap then applies alone.
    GLint glMax = 0;
    if (gl.GetIntegerv)
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    return glMax > 0 ? std::min<int32_t>(glMax, VOXMODEL_MAX_ATLAS) : VOXMODEL_MAX_ATLAS;
}

// Places every padded rectangle; false when the atlas would pass the limit.
bool placeRectangles(const std::vector<SizeGroup> &groups, int32_t *width, int32_t *height, int32_t limit,
                     std::vector<std::pair<int32_t, int32_t>> &positions)
{
    std::vector<uint8_t> used;
    for (;;)
    {
        // Tested again after every doubling, which is what ends the outer loop when the rectangles
        // do not fit.
        if (*width > limit || *height > limit)
            return false;
        const int32_t W = *width, H = *height;
        // Each try at a new size starts from nothing, because positions must match the groups'
        // order from index 0.
        used.assign((size_t)W * H, 0);
        positions.clear();
        auto freeArea = [&](int32_t x, int32_t y, int32_t w, int32_t h)
        {
            for (int32_t j = 0; j < h; j++)
            {
                const uint8_t *row = &used[(size_t)(y + j) * W + x];
                if (memchr(row, 1, (size_t)w))
                    return false;
            }
            return true;
        };
        bool failed = false;
        for (const SizeGroup &g : groups)
        {
            // The longer side lies along x, matching how the caller sized the width for the
            // longest and the height for the widest rectangle. Both remainders below are therefore
            // at least 0.
            const int32_t pw = g.longer + 2, ph = g.shorter + 2;
            for (int32_t k = 0; k < g.count && !failed; k++)
            {
                bool placed = false;
                // Random tries, as many as the atlas has texels. Failure means no free spot was
                // hit, not that none exists; the atlas then grows.
                for (int64_t attempt = 0; attempt < (int64_t)W * H; attempt++)
                {
                    // Scales 15 random bits to 0..W - pw: with W = 64 and pw = 10 there are 55
                    // columns, and 32767 * 55 >> 15 is 54.
                    int32_t x = (int32_t)(((int64_t)(rand() & 32767) * (W - pw + 1)) >> 15);
                    int32_t y = (int32_t)(((int64_t)(rand() & 32767) * (H - ph + 1)) >> 15);
                    if (!freeArea(x, y, pw, ph))
                        continue;
                    // Slides the rectangle up and then left until it touches something, which
                    // keeps the free space in larger pieces. Only the one new row or column needs
                    // testing at each step.
                    while (y > 0 && freeArea(x, y - 1, pw, 1))
                        y--;
                    while (x > 0 && freeArea(x - 1, y, 1, ph))
                        x--;
                    for (int32_t j = 0; j < ph; j++)
                        memset(&used[(size_t)(y + j) * W + x], 1, (size_t)pw);
                    positions.push_back({x, y});
                    placed = true;
                    break;
                }
                failed = !placed;
            }
            if (failed)
                break;
        }
        if (!failed)
            return true;
        doubleSmaller(width, height);
    }
}

// The mesh and atlas of the loaded cells into the model; false when the atlas cannot be made.
bool makeMesh(const VoxelWork &w, VoxelModel *m)
{
    // First run: the rectangle sizes.
    std::vector<SizeGroup> groups;
    int32_t maxLonger = 0, maxShorter = 0;
    int64_t paddedSum = 0, total = 0;
    {
        std::vector<int64_t> keys;
        scanFaces(w,
                  [&](const FaceRect &r)
                  {
                      // Longer side in the high half, shorter in the low, so one descending
                      // integer sort gives the order groupIndex searches by. It also puts the
                      // largest rectangles into the atlas while it is emptiest.
                      keys.push_back((int64_t)r.longer() << 32 | (uint32_t)r.shorter());
                      maxLonger = std::max(maxLonger, r.longer());
                      maxShorter = std::max(maxShorter, r.shorter());
                      paddedSum += (int64_t)(r.longer() + 2) * (r.shorter() + 2);
                  });
        std::sort(keys.begin(), keys.end(), std::greater<int64_t>());
        for (size_t i = 0; i < keys.size(); i++)
        {
            const int32_t l = (int32_t)(keys[i] >> 32), s = (int32_t)(keys[i] & 0xFFFFFFFF);
            // Equal keys are adjacent after the sort, so a change of size starts a new group at
            // index i.
            if (groups.empty() || groups.back().longer != l || groups.back().shorter != s)
                groups.push_back({l, s, 0, (int32_t)i, 0});
            groups.back().count++;
        }
        total = (int64_t)keys.size();
    }
    int32_t width = atlasSide(maxLonger), height = atlasSide(maxShorter);
    const int32_t limit = atlasLimit();
    // Asks for an area of at least 9/8 of the padded rectangles before trying to place them. A sum
    // of 1000 needs 1125 texels, so 32 x 32 grows to 64 x 32.
    while (width <= limit && height <= limit && (int64_t)width * height * 8 < 9 * paddedSum)
        doubleSmaller(&width, &height);
    std::vector<std::pair<int32_t, int32_t>> positions;
    if (!placeRectangles(groups, &width, &height, limit, positions))
        return refuse(w.name, "its texture atlas would pass the largest texture");

    // Second run: texels and quads.
    m->textureWidth = width;
    m->textureHeight = height;
    m->texels = (int32_t *)memoryCalloc((size_t)width * height, sizeof(int32_t));
    // Room for one quad even without any faces: voxmodel_drawSprite takes a null quads pointer to
    // mean there is nothing to draw.
    m->quads = (VoxelQuad *)memoryAlloc(sizeof(VoxelQuad) * (size_t)std::max<int64_t>(total, 1));
    m->quadCount = 0;
    // A direction without quads keeps -1.
    for (int32_t &f : m->firstQuad)
        f = -1;
    scanFaces(w,
              [&](const FaceRect &r)
              {
                  // The scan order differs from the sorted order, so each rectangle takes the next
                  // unused position of its size group; positions of equal size are
                  // interchangeable.
                  SizeGroup &g = groups[(size_t)groupIndex(groups, r.longer(), r.shorter())];
                  const int32_t px = positions[(size_t)g.first + (size_t)g.taken].first,
                                py = positions[(size_t)g.first + (size_t)g.taken].second;
                  g.taken++;
                  int32_t A, B, C;
                  axesOf(r.dir, &A, &B, &C);
                  // i runs along the longer side (the c axis on a tie), j along the shorter.
                  const bool alongC = r.along() >= r.across();
                  const int32_t L = r.longer(), S = r.shorter();
                  int32_t *tex = m->texels;
                  for (int32_t j = 0; j < S; j++)
                      for (int32_t i = 0; i < L; i++)
                      {
                          int32_t p[3];
                          p[A] = r.slice;
                          p[B] = r.b0 + (alongC ? j : i);
                          p[C] = r.c0 + (alongC ? i : j);
                          // The + 1 skips the border, so texel (0, 0) of the rectangle lies at (px
                          // + 1, py + 1).
                          tex[(size_t)(py + 1 + j) * width + px + 1 + i] = w.colourOf(w.cell(p[0], p[1], p[2]));
                      }
                  // The border repeats the edge texels.
                  for (int32_t j = 0; j < S; j++)
                  {
                      int32_t *row = &tex[(size_t)(py + 1 + j) * width + px];
                      row[0] = row[1];
                      row[L + 1] = row[L];
                  }
                  // Copies whole rows including their side borders, which fills the corners as
                  // well; the side texels must be set first.
                  memcpy(&tex[(size_t)py * width + px], &tex[(size_t)(py + 1) * width + px],
                         sizeof(int32_t) * (size_t)(L + 2));
                  memcpy(&tex[(size_t)(py + S + 1) * width + px], &tex[(size_t)(py + S) * width + px],
                         sizeof(int32_t) * (size_t)(L + 2));
                  // Corners in grid coordinates: the face's plane, then the rectangle's corners on b and c.
                  const int32_t plane = r.slice + (r.dir & 1);
                  // Takes cell edges from 0 to L and 0 to S, so the texture coordinates run along
                  // the outer edges of the rectangle's own texels and leave the border out.
                  auto corner = [&](int32_t i, int32_t j)
                  {
                      int32_t p[3];
                      p[A] = plane;
                      p[B] = r.b0 + (alongC ? j : i);
                      p[C] = r.c0 + (alongC ? i : j);
                      return VoxelVertex{(int16_t)p[0], (int16_t)p[1], (int16_t)p[2], (int16_t)(px + 1 + i),
                                         (int16_t)(py + 1 + j)};
                  };
                  // Wound counter-clockwise seen from outside the solid.
                  VoxelQuad q;
                  // For direction 1 with i along z, flip and rightHanded are both false, so the
                  // corners go along y first and then z; y cross z is +x, the outward side.
                  // Swapping the axes, the side or the handedness reverses the order once each.
                  const bool flip = ((r.dir & 1) != 0) != alongC;
                  const bool rightHanded = (A == 1); // b x c points along -a for the y axis
                  if (flip != rightHanded)
                  {
                      q.v[0] = corner(0, 0);
                      q.v[1] = corner(L, 0);
                      q.v[2] = corner(L, S);
                  }
                  else
                  {
                      q.v[0] = corner(0, 0);
                      q.v[1] = corner(0, S);
                      q.v[2] = corner(L, S);
                  }
                  // The fourth corner closes the parallelogram: (0, 0), (L, 0), (L, S) give (0,
                  // S), for position and texture coordinates alike.
                  VoxelVertex &v3 = q.v[3];
                  v3.x = (int16_t)(q.v[0].x + q.v[2].x - q.v[1].x);
                  v3.y = (int16_t)(q.v[0].y + q.v[2].y - q.v[1].y);
                  v3.z = (int16_t)(q.v[0].z + q.v[2].z - q.v[1].z);
                  v3.u = (int16_t)(q.v[0].u + q.v[2].u - q.v[1].u);
                  v3.v = (int16_t)(q.v[0].v + q.v[2].v - q.v[1].v);
                  // scanFaces finishes one direction before the next, so a direction's quads are
                  // contiguous and their first index is enough.
                  if (m->firstQuad[r.dir] < 0)
                      m->firstQuad[r.dir] = m->quadCount;
                  m->quads[m->quadCount++] = q;
              });
    // The closing entry is the end of the last direction's quads.
    m->firstQuad[VOXMODEL_DIRECTIONS] = m->quadCount;
    return true;
}

// Compares the last four characters without regard to case, so "A.KVX" gives 2. The numbers pick
// the reader in voxmodel_readMemory, and 0 means not a voxel file.
int32_t extensionKind(const char *name)
{
    const size_t n = strlen(name);
    if (n < 4)
        return 0;
    const char *e = name + n - 4;
    if (!strcasecmp(e, ".vox"))
        return 1;
    if (!strcasecmp(e, ".kvx"))
        return 2;
    if (!strcasecmp(e, ".kv6"))
        return 3;
    return 0;
}

// Goes through the models of the .def scripts only. The models stay loaded, and drawing one makes
// its textures again.
void deleteEngineTextures(void)
{
    for (void *v : defsVoxelModels)
        if (v)
            voxmodel_deleteTextures((VoxelModel *)v);
}

// The cast and its counterpart in deleteEntry hold only while base is the first member of
// VoxelModel.
ModelBase *loadEntry(const char *fileName)
{
    return (ModelBase *)voxmodel_loadFile(fileName);
}

void deleteEntry(ModelBase *m)
{
    voxmodel_deleteTextures((VoxelModel *)m);
}

void *loadTableEntry(const char *fileName)
{
    return voxmodel_loadFile(fileName);
}

void freeTableEntry(void *m)
{
    voxmodel_free((VoxelModel *)m);
}

int32_t drawEntry(void *m, Sprite *s)
{
    return voxmodel_drawSprite((VoxelModel *)m, s);
}

} // namespace

// The format is chosen by the name's extension, not by the contents. The model keeps no pointer to
// data or name, so the caller may release both afterwards. Null is returned for bad input or when
// the atlas would be too large.
VoxelModel *voxmodel_readMemory(const uint8_t *data, int64_t length, const char *name)
{
    const int32_t kind = name ? extensionKind(name) : 0;
    if (!kind || !data || length < 0)
        return nullptr;
    VoxelWork w;
    w.name = name;
    float pivot[3] = {};
    const bool read = kind == 1   ? readVox(w, data, length, pivot)
                      : kind == 2 ? readKvx(w, data, length, pivot)
                                  : readKv6(w, data, length, pivot);
    if (!read)
        return nullptr;
    VoxelModel *m = (VoxelModel *)memoryCalloc(1, sizeof(VoxelModel));
    if (!makeMesh(w, m))
    {
        // The pointers not yet set must be null here, so the record has to start out zeroed.
        voxmodel_free(m);
        return nullptr;
    }
    m->base.kind = MODEL_KIND_VOXEL;
    m->base.baseScale = 1.0f;
    m->base.scale = 1.0f;
    m->xSize = w.xs;
    m->ySize = w.ys;
    m->zSize = w.zs;
    memcpy(m->pivot, pivot, sizeof pivot);
    // .vox and KVX texels carry a palette index that can be remapped; KV6 texels carry plain
    // colours.
    m->paletteBased = kind != 3;
    // One GL name per palette, 0 until that palette is first drawn.
    m->textures = (uint32_t *)memoryCalloc(VOXMODEL_PALETTES, sizeof(uint32_t));
    return m;
}

// The extension is tested first, so other files are not even opened. A missing, empty or partly
// read file gives null without a message.
VoxelModel *voxmodel_loadFile(const char *fileName)
{
    if (!fileName || !extensionKind(fileName))
        return nullptr;
    const GroupHandle h = groupFileOpen(fileName, 0);
    if (h < 0)
        return nullptr;
    const int64_t length = groupFileLength(h);
    if (length <= 0 || length > VOXMODEL_MAX_FILE)
    {
        groupFileClose(h);
        if (length > VOXMODEL_MAX_FILE)
            refuse(fileName, "the file is too large");
        return nullptr;
    }
    std::vector<uint8_t> data((size_t)length);
    const bool read = kread(h, data.data(), (int32_t)length) == (int32_t)length;
    // Closed before the read is judged, so a short read does not leave the handle open.
    groupFileClose(h);
    return read ? voxmodel_readMemory(data.data(), length, fileName) : nullptr;
}

// Releases memory only. To delete the GL textures, voxmodel_deleteTextures has to run before this,
// as the names are lost with the array.
void voxmodel_free(VoxelModel *m)
{
    if (!m)
        return;
    free(m->texels);
    free(m->quads);
    free(m->textures);
    free(m);
}

void voxmodel_deleteTextures(VoxelModel *m)
{
    if (!m || !m->textures)
        return;
    for (int32_t p = 0; p < VOXMODEL_PALETTES; p++)
        if (m->textures[p])
        {
            if (gl.DeleteTextures)
                glpoly_deleteTextures(1, &m->textures[p]);
            // Cleared even when GL is not loaded, so a stale name is not bound later and the next
            // draw makes a new texture.
            m->textures[p] = 0;
        }
}

// Makes an RGBA texture for one palette and leaves it bound. Brightness may be baked into the
// texels, so a texture made outside the palette program keeps the brightness of that moment until
// it is deleted.
uint32_t voxmodel_makeTexture(const int32_t *texels, int32_t width, int32_t height, int32_t paletteBased,
                              int32_t palette)
{
    if (!gl.GenTextures || !gl.TexImage2D || !texels || width <= 0 || height <= 0)
        return 0;
    palette &= 255;
    // A palette without a table of its own uses palette 0's; if that is missing too, the colour
    // index is used unchanged.
    const ShadeTable *shades = shadeTables[palette] ? shadeTables[palette] : shadeTables[0];
    const uint8_t *base = basePalettes[0];
    // The shader brightens the frame itself when the palette program runs.
    const uint8_t *bright = BrightnessTable[glpoly_paletteProgramCurrent() ? 0 : paletteBrightness & 15];
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    for (size_t i = 0; i < (size_t)width * height; i++)
    {
        const uint32_t t = (uint32_t)texels[i];
        uint8_t r = (uint8_t)(t >> 16), g = (uint8_t)(t >> 8), b = (uint8_t)t;
        if (paletteBased && base)
        {
            // Only the first 256 entries of the table are used; darkening by shade comes later
            // through the vertex colour.
            const int32_t index = shades ? shades[t >> 24] : (int32_t)(t >> 24);
            r = base[index * 3];
            g = base[index * 3 + 1];
            b = base[index * 3 + 2];
        }
        rgba[i * 4] = bright[r];
        rgba[i * 4 + 1] = bright[g];
        rgba[i * 4 + 2] = bright[b];
        rgba[i * 4 + 3] = 255;
    }
    GLuint name = 0;
    gl.GenTextures(1, &name);
    glpoly_bindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded and GL's default minifying filter expects mipmaps, so the filter
    // has to be set for the texture to be complete.
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    call(gl.TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// Returns 1 when the sprite was handled and 0 when it was turned down before any GL state changed.
// The GL context must be current, since a missing texture is made here.
int32_t voxmodel_drawSprite(VoxelModel *m, Sprite *tspr)
{
    // 1. Nothing to draw, or a floor-aligned sprite.
    if (!m || !tspr || (tspr->cstat & 0x30) == 0x20 || !m->quads)
        return 0;
    const uint16_t cstat = tspr->cstat;
    const int32_t owner = tspr->owner;
    const bool xFlip = cstat & 4, yFlip = cstat & 8;

    // 2. Size factors.
    float horizontal = m->base.scale / 64.0f * (float)tspr->xsize * 0.8f;
    // For a wall-aligned owner 1.25 cancels the 0.8 above: xsize 64 at scale 1 gives 1.0 instead
    // of 0.8. The range test guards the array index.
    if (owner >= 0 && owner < MAX_SPRITES && (spriteArray[owner].cstat & 0x30) == 0x10)
        horizontal *= 1.25f;
    float vertical = m->base.baseScale * m->base.scale / 64.0f * (float)tspr->ysize;
    if (yFlip)
        vertical = -vertical;
    double sz = tspr->z;
    // Moves the origin by half the tile's height: ysize 64 and a tile 32 high add 4096 z units,
    // which is 16 voxels at a vertical factor of 1.
    if ((cstat & 0x80) && (uint32_t)tspr->picnum < (uint32_t)TILE_COUNT)
        sz += (double)tspr->ysize * tileSizes[tspr->picnum].y * 2;

    // 3. The model-view matrix: the sprite matrix, then the voxel grid's axes and pivot.
    const float viewWidth = (float)viewWindow.width, range = (float)viewWindow.projectionRange;
    // A zero view size or range gives a factor of 0 instead of a division by zero.
    const float k = viewWidth * range != 0 ? 33554432.0f / (viewWidth * range) : 0.0f;
    const float h = viewWidth * glView.xyAspect != 0 ? 32.0f / (viewWidth * glView.xyAspect) : 0.0f;
    const float translation[3] = {k * (float)(tspr->y - renderView.yFloat) / 1024.0f,
                                  k * (float)((int64_t)tspr->x - renderView.x) / 1024.0f,
                                  h * (float)(sz - renderView.zFloat) * (-1.0f / 16384.0f)};
    float mv[16] = {};
    model_spriteMatrix(tspr, translation, k, mv);
    const bool mirrored = glView.mirrorXScale < 0;
    // Matrices are stored by columns, so elements 0, 4, 8 and 12 form the row that yields x;
    // negating them mirrors the view sideways.
    if (mirrored)
        for (int32_t c = 0; c < 4; c++)
            mv[c * 4] = -mv[c * 4];
    mv[3] = mv[7] = mv[11] = 0;
    mv[15] = 1;
    // Grid x runs to the sprite's left, grid y forward along its angle, grid z down. A voxel is 20 world units a side
    // per unit of the horizontal factor (16 at repeat 64 through its 0.8, the software renderer's size) and 256 z
    // units per unit of the vertical.
    const float sx = -k * horizontal * 20.0f / 1024.0f * (xFlip ? -1.0f : 1.0f);
    const float sy = -k * horizontal * 20.0f / 1024.0f;
    const float sZ = -h * vertical * 256.0f / 16384.0f;
    float grid[16] = {};
    grid[0] = sx; // grid x -> model column 0
    grid[6] = sy; // grid y -> model column 2
    grid[9] = sZ; // grid z -> model column 1
    // These offsets put the pivot at the model's origin: a grid x equal to pivot[0] maps to sx *
    // pivot[0] - sx * pivot[0] = 0.
    grid[12] = -sx * m->pivot[0];
    grid[14] = -sy * m->pivot[1];
    // Upside down the model keeps its box, as the software renderer draws it: the pivot's height is mirrored too.
    const float zPivot = (float)m->zSize * 0.5f + m->pivot[2];
    grid[13] = -sZ * (yFlip ? (float)m->zSize - zPivot : zPivot);
    grid[15] = 1;
    // The product mv * grid: vertices go through the grid matrix first, then the sprite matrix.
    float full[16];
    for (int32_t c = 0; c < 4; c++)
        for (int32_t r = 0; r < 4; r++)
        {
            float v = 0;
            for (int32_t i = 0; i < 4; i++)
                v += mv[i * 4 + r] * grid[c * 4 + i];
            full[c * 4 + r] = v;
        }

    // 4. GL state.
    const bool shadowCopy = tspr->extra & 1;
    if (shadowCopy)
        call(gl.DepthFunc, GL_LESS);
    // The quads wind counter-clockwise in the grid, as the view shows them; each mirror (the view's and the
    // sprite's two flips) turns them over.
    const bool flipped = mirrored ^ xFlip ^ yFlip;
    call(gl.FrontFace, (GLenum)(flipped ? GL_CW : GL_CCW));
    call(gl.Enable, GL_CULL_FACE);
    call(gl.CullFace, GL_BACK);
    call(gl.Enable, GL_TEXTURE_2D);

    // 5. Colour and alpha.
    const int32_t palette = tspr->palnum;
    const int32_t shades = numshades > 0 ? numshades : 1;
    const float shade = std::max((float)glDrawState.shade * r_shadescale + (float)m->base.shadeOffset, 0.0f);
    // Falls in a straight line from 1 at shade 0 to 0 at the last shade: with 32 shades, shade 8
    // gives 0.75. Shades beyond the range stay at 0.
    const float light = ((float)shades - std::min((float)shades, shade)) / (float)shades;
    const HightileTint &tint = hightileTints[palette & 255];
    float colour[4] = {light * (float)tint.r / 255.0f, light * (float)tint.g / 255.0f, light * (float)tint.b / 255.0f,
                       1};
    const SpriteExt *ext = model_spriteExt(owner);
    const bool translucent = cstat & 2;
    // The two factors multiply, so a table alpha of 0.5 on a sprite with ext->alpha 0.5 gives
    // 0.25. Bit 0x200 selects the second entry of the blend row.
    colour[3] =
        (translucent ? glpoly_blendTable[tspr->blend][(cstat & 0x200) ? 1 : 0].alpha : 1.0f) * (1.0f - ext->alpha);
    glpoly_setBlendFunc(translucent, tspr->blend, (cstat & 0x200) ? 1 : 0);
    if (translucent || ext->alpha > 0 || colour[3] < 1)
        call(gl.Enable, GL_BLEND);
    else
        call(gl.Disable, GL_BLEND);

    // 6. The palette's texture.
    uint32_t &texture = m->textures[palette & 255];
    if (!texture)
        texture = voxmodel_makeTexture(m->texels, m->textureWidth, m->textureHeight, m->paletteBased, palette);
    glpoly_setActiveTexture(GL_TEXTURE0);
    glpoly_bindTexture(GL_TEXTURE_2D, texture);
    // The texels already went through the palette, so the shader must not look them up again; this
    // is set back to 1 at the end.
    glpoly_setUsePalette(0);
    glpoly_setTexturePosSize(0, 0, 1, 1);
    glpoly_setHalfTexelSize(0, 0);

    // 7. The quads; texture coordinates move 1/256 away from each quad's centre.
    call(gl.MatrixMode, GL_MODELVIEW);
    call(gl.LoadMatrixf, full);
    if (gl.Begin && gl.End && gl.Vertex3f && gl.MultiTexCoord2f)
    {
        const float ru = 1.0f / (float)m->textureWidth, rv = 1.0f / (float)m->textureHeight;
        // Quads are stored by direction, so this comes to 0 whether or not direction 0 has any.
        // The colour is thus set before the first vertex and holds for the rest.
        const int32_t colourAt = m->firstQuad[0] >= 0 ? m->firstQuad[0] : 0;
        gl.Begin(GL_QUADS);
        for (int32_t i = 0; i < m->quadCount; i++)
        {
            if (i == colourAt)
                call(gl.Color4f, colour[0], colour[1], colour[2], colour[3]);
            const VoxelQuad &q = m->quads[i];
            // Corners 0 and 2 are opposite ones, so their mean is the centre in either winding.
            const float cu = (float)(q.v[0].u + q.v[2].u) * 0.5f, cv = (float)(q.v[0].v + q.v[2].v) * 0.5f;
            for (const VoxelVertex &v : q.v)
            {
                float u = (float)v.u * ru, t = (float)v.v * rv;
                // The shift is a fraction of the whole atlas, not of a texel: with a width of 64
                // it is a quarter texel. It reaches into the border around the rectangle, which
                // repeats the edge colours.
                u += (float)v.u < cu ? -1.0f / 256.0f : (float)v.u > cu ? 1.0f / 256.0f : 0.0f;
                t += (float)v.v < cv ? -1.0f / 256.0f : (float)v.v > cv ? 1.0f / 256.0f : 0.0f;
                gl.MultiTexCoord2f(GL_TEXTURE0, u, t);
                gl.Vertex3f((float)v.x, (float)v.y, (float)v.z);
            }
        }
        gl.End();
    }

    // 8. Restore.
    call(gl.Disable, GL_CULL_FACE);
    if (shadowCopy)
        call(gl.DepthFunc, GL_LESS);
    // Leaves the model-view matrix at identity, so later drawing does not inherit this sprite's
    // transform.
    call(gl.LoadIdentity);
    glpoly_setUsePalette(1);
    return 1;
}

// Until this has run, the hooks set here do not lead to this code. It only stores function
// pointers and needs no GL context, and running it again changes nothing.
void voxmodel_install(void)
{
    voxmodelEntries.loadFile = loadEntry;
    voxmodelEntries.deleteTextures = deleteEntry;
    voxmodelEntries.deleteEngineTextures = deleteEngineTextures;
    glRenderer.voxmodel_loadFile = loadTableEntry;
    glRenderer.voxmodel_free = freeTableEntry;
    glRenderer.voxmodel_draw = drawEntry;
    voxmodel_draw = drawEntry;
}
