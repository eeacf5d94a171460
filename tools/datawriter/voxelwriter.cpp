// Voxel files written byte by byte: ".vox", KVX (one level) and KV6, the sample shapes and damaged files.
#include "voxelwriter.h"

#include <cstring>

namespace datawriter
{

namespace
{

// Turns small grids of palette indices, or columns given by hand, into the bytes of three voxel
// formats, returned in memory. Shapes start from emptyVoxelShape and are filled cell by cell.
// voxFileBytes copies a grid straight out, while kvxFileBytes and kv6FileBytes first regroup it
// into x-major columns and pass these to kvxColumnsBytes and kv6ColumnsBytes, which own the
// layouts. brokenVoxelFiles patches finished cube files at fixed offsets, so a change to a
// writer's layout must be carried over there.
void putFloat(Bytes &out, float f)
{
    uint32_t u;
    // Copies the bit pattern instead of converting the value: 0.5f goes out as 0x3F000000.
    memcpy(&u, &f, 4);
    putLE32(out, u);
}

// A palette of soft colours, 6 bits a component; the index picks its hue.
Bytes samplePalette(void)
{
    Bytes p(768);
    for (int32_t i = 0; i < 256; i++)
    {
        // The mask keeps each component within 0..63; entry 10 becomes (6, 22, 10).
        p[(size_t)i * 3] = (uint8_t)((i * 7) & 63);
        p[(size_t)i * 3 + 1] = (uint8_t)((i * 13 + 20) & 63);
        p[(size_t)i * 3 + 2] = (uint8_t)((i * 29 + 40) & 63);
    }
    // The shapes' three colours: red, green and blue.
    const uint8_t named[3][3] = {{60, 8, 8}, {8, 60, 8}, {8, 8, 60}};
    // Has to follow the loop, as it overwrites entries 16 to 18, the indices that the sample
    // shapes use.
    for (int32_t c = 0; c < 3; c++)
        memcpy(&p[(size_t)(16 + c) * 3], named[c], 3);
    return p;
}

} // namespace

VoxelShape emptyVoxelShape(int32_t x, int32_t y, int32_t z)
{
    VoxelShape s;
    s.x = x, s.y = y, s.z = z;
    // 255 marks an empty cell, so palette entry 255 can't colour a solid one. The cast comes first
    // so that the whole product is computed in size_t.
    s.colours.assign((size_t)x * y * z, 255);
    s.palette = samplePalette();
    return s;
}

// The three sizes take bytes 0 to 11, then come the cells with z running fastest, then the
// palette. The 3 x 3 x 3 cube gives 12 + 27 + 768 = 807 bytes.
Bytes voxFileBytes(const VoxelShape &shape)
{
    Bytes out;
    putLE32(out, (uint32_t)shape.x);
    putLE32(out, (uint32_t)shape.y);
    putLE32(out, (uint32_t)shape.z);
    out.insert(out.end(), shape.colours.begin(), shape.colours.end());
    out.insert(out.end(), shape.palette.begin(), shape.palette.end());
    return out;
}

// Needs x * y columns, empty ones included, because column (i, j) is looked up at i * y + j. The
// slabs are serialised first, since both offset tables precede them and depend on their sizes.
Bytes kvxColumnsBytes(int32_t x, int32_t y, int32_t z, const uint32_t pivot[3],
                      const std::vector<std::vector<KvxSlab>> &columns, const Bytes &palette)
{
    // The slab bytes of every column, then the offsets the header keeps of them.
    std::vector<Bytes> data;
    for (const std::vector<KvxSlab> &column : columns)
    {
        Bytes c;
        for (const KvxSlab &s : column)
        {
            c.push_back(s.top);
            // The count is a single byte, so one slab can carry at most 255 colours.
            c.push_back((uint8_t)s.colours.size());
            c.push_back(s.flags);
            c.insert(c.end(), s.colours.begin(), s.colours.end());
        }
        data.push_back(c);
    }
    // Offsets count from the end of the 24-byte header.
    const uint32_t tables = 4 * (uint32_t)(x + 1) + 2 * (uint32_t)x * (uint32_t)(y + 1);
    Bytes level;
    for (int32_t v : {x, y, z})
        putLE32(level, (uint32_t)v);
    for (int32_t a = 0; a < 3; a++)
        putLE32(level, pivot[a]);
    uint32_t at = tables;
    // Writes x + 1 entries, the last being the end of the slab data. In the cube each column takes
    // 3 + 3 = 6 bytes and the tables 40, so the entries are 40, 58, 76 and 94.
    for (int32_t i = 0; i <= x; i++)
    {
        putLE32(level, at);
        if (i < x)
            for (int32_t j = 0; j < y; j++)
                at += (uint32_t)data[(size_t)i * y + j].size();
    }
    for (int32_t i = 0; i < x; i++)
    {
        // Restarts for each x, as these offsets are relative to that x's entry in the first table:
        // 0, 6, 12, 18 for the cube. They are stored in 16 bits, so the columns of one x must stay
        // below 65536 bytes together.
        uint32_t offset = 0;
        for (int32_t j = 0; j <= y; j++)
        {
            putLE16(level, (uint16_t)offset);
            if (j < y)
                offset += (uint32_t)data[(size_t)i * y + j].size();
        }
    }
    for (const Bytes &c : data)
        level.insert(level.end(), c.begin(), c.end());
    Bytes out;
    // The length covers header, tables and slabs, but neither itself nor the palette: 24 + 40 + 54
    // = 118 for the cube.
    putLE32(out, (uint32_t)level.size());
    out.insert(out.end(), level.begin(), level.end());
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

Bytes kvxFileBytes(const VoxelShape &shape)
{
    std::vector<std::vector<KvxSlab>> columns;
    for (int32_t i = 0; i < shape.x; i++)
        for (int32_t j = 0; j < shape.y; j++)
        {
            std::vector<KvxSlab> column;
            for (int32_t k = 0; k < shape.z; k++)
            {
                if (shape.get(i, j, k) == 255)
                    continue;
                // A slab opens at the first solid cell of a run, so the column has a slab by the
                // time back() is called. With only cells 0 and 4 solid, two slabs of one colour
                // result.
                if (k == 0 || shape.get(i, j, k - 1) == 255)
                    column.push_back({(uint8_t)k, 0x3F, {}});
                column.back().colours.push_back(shape.get(i, j, k));
            }
            // Pushed even when empty, to keep the i * y + j order intact.
            columns.push_back(column);
        }
    // Half the size in 1/256 voxel: a width of 3 gives 384, or 1.5 voxels.
    const uint32_t pivot[3] = {(uint32_t)shape.x * 128, (uint32_t)shape.y * 128, (uint32_t)shape.z * 128};
    return kvxColumnsBytes(shape.x, shape.y, shape.z, pivot, columns, shape.palette);
}

Bytes kv6ColumnsBytes(int32_t x, int32_t y, int32_t z, const float pivot[3],
                      const std::vector<std::vector<Kv6Voxel>> &columns)
{
    Bytes out = bytesOf("Kvxl");
    for (int32_t v : {x, y, z})
        putLE32(out, (uint32_t)v);
    for (int32_t a = 0; a < 3; a++)
        putFloat(out, pivot[a]);
    // Summed beforehand because the total stands in front of the voxels, at byte 28.
    uint32_t count = 0;
    for (const auto &c : columns)
        count += (uint32_t)c.size();
    putLE32(out, count);
    for (const auto &c : columns)
        for (const Kv6Voxel &v : c)
        {
            putLE32(out, v.colour);
            putLE16(out, v.z);
            out.push_back(v.flags);
            // Pads the record to 8 bytes: 4 of colour, 2 of z, 1 of flags and this one.
            out.push_back(0);
        }
    // Unlike the KVX tables, these hold voxel counts, not byte offsets: 9 for each x of the cube.
    for (int32_t i = 0; i < x; i++)
    {
        uint32_t n = 0;
        for (int32_t j = 0; j < y; j++)
            n += (uint32_t)columns[(size_t)i * y + j].size();
        putLE32(out, n);
    }
    for (const auto &c : columns)
        putLE16(out, (uint16_t)c.size());
    return out;
}

Bytes kv6FileBytes(const VoxelShape &shape)
{
    std::vector<std::vector<Kv6Voxel>> columns;
    for (int32_t i = 0; i < shape.x; i++)
        for (int32_t j = 0; j < shape.y; j++)
        {
            std::vector<Kv6Voxel> column;
            for (int32_t k = 0; k < shape.z; k++)
                if (const uint8_t c = shape.get(i, j, k); c != 255)
                {
                    const uint8_t *p = &shape.palette[(size_t)c * 3];
                    // Each shift also multiplies the 6-bit component by 4, so red (60, 8, 8)
                    // becomes 0x80F02020.
                    const uint32_t colour = 0x80000000u | (uint32_t)(p[0] & 63) << 18 | (uint32_t)(p[1] & 63) << 10 |
                                            (uint32_t)(p[2] & 63) << 2;
                    column.push_back({(uint16_t)k, colour, 0x3F});
                }
            columns.push_back(column);
        }
    // Whole voxels here, not the 1/256 units of KVX.
    const float pivot[3] = {(float)shape.x * 0.5f, (float)shape.y * 0.5f, (float)shape.z * 0.5f};
    return kv6ColumnsBytes(shape.x, shape.y, shape.z, pivot, columns);
}

VoxelShape sampleSingleVoxel(void)
{
    VoxelShape s = emptyVoxelShape(1, 1, 1);
    s.at(0, 0, 0) = 16;
    return s;
}

VoxelShape sampleVoxelCube(void)
{
    VoxelShape s = emptyVoxelShape(3, 3, 3);
    // The index sum makes neighbours along each axis differ in colour.
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            for (int32_t k = 0; k < 3; k++)
                s.at(i, j, k) = (uint8_t)(16 + (i + j + k) % 3);
    return s;
}

VoxelShape sampleHollowBox(void)
{
    VoxelShape s = emptyVoxelShape(5, 5, 5);
    // Only the outer layer is set, 125 - 27 = 98 cells: red at k = 0, green at k = 4, blue
    // between.
    for (int32_t i = 0; i < 5; i++)
        for (int32_t j = 0; j < 5; j++)
            for (int32_t k = 0; k < 5; k++)
                if (i == 0 || j == 0 || k == 0 || i == 4 || j == 4 || k == 4)
                    s.at(i, j, k) = (uint8_t)(16 + (k == 0 ? 0 : k == 4 ? 1 : 2));
    return s;
}

VoxelShape sampleVoxelL(void)
{
    // An upright post of red on a foot of green running along +y, a blue cap on its low-x half.
    VoxelShape s = emptyVoxelShape(2, 6, 8);
    for (int32_t i = 0; i < 2; i++)
    {
        for (int32_t k = 0; k < 8; k++)
            for (int32_t j = 0; j < 2; j++)
                s.at(i, j, k) = (uint8_t)(k == 0 && i == 0 ? 18 : 16);
        // Starts at j = 2, since the post already fills 0 and 1.
        for (int32_t j = 2; j < 6; j++)
            for (int32_t k = 6; k < 8; k++)
                s.at(i, j, k) = 17;
    }
    return s;
}

Bytes sampleFilledBoxKvx(void)
{
    const VoxelShape box = sampleHollowBox();
    std::vector<std::vector<KvxSlab>> columns;
    for (int32_t i = 0; i < 5; i++)
        for (int32_t j = 0; j < 5; j++)
        {
            // The 16 wall columns are solid and need one slab; the 9 inner ones get a slab at each
            // end.
            const bool wall = i == 0 || j == 0 || i == 4 || j == 4;
            if (wall)
            {
                KvxSlab all{0, 0x3F, {}};
                for (int32_t k = 0; k < 5; k++)
                    all.colours.push_back(box.get(i, j, k));
                columns.push_back({all});
            }
            else
                columns.push_back({{0, 0x3F, {box.get(i, j, 0)}}, {4, 0x2F, {box.get(i, j, 4)}}});
        }
    const uint32_t pivot[3] = {640, 640, 640};
    return kvxColumnsBytes(5, 5, 5, pivot, columns, box.palette);
}

Bytes sampleFilledColumnKv6(void)
{
    const float pivot[3] = {1, 0.5f, 2.5f};
    return kv6ColumnsBytes(2, 1, 5, pivot, {{{3, 0x80FF0000u, 0x2F}}, {{1, 0x8000FF00u, 0x3F}}});
}

std::vector<NamedFile> sampleVoxelFiles(void)
{
    std::vector<NamedFile> files;
    const std::pair<const char *, VoxelShape> shapes[] = {{"voxel1", sampleSingleVoxel()},
                                                          {"voxcube", sampleVoxelCube()},
                                                          {"voxbox", sampleHollowBox()},
                                                          {"voxell", sampleVoxelL()}};
    for (const auto &[name, shape] : shapes)
    {
        files.push_back({std::string(name) + ".vox", voxFileBytes(shape)});
        files.push_back({std::string(name) + ".kvx", kvxFileBytes(shape)});
        files.push_back({std::string(name) + ".kv6", kv6FileBytes(shape)});
    }
    files.push_back({"voxfill.kvx", sampleFilledBoxKvx()});
    files.push_back({"voxcolumn.kv6", sampleFilledColumnKv6()});
    return files;
}

// The file name must match the one sampleVoxelFiles builds from "voxell".
std::string sampleVoxelDef(int32_t tile)
{
    return "// The sample's voxel: the coloured L stands for the tile.\n"
           "voxel \"voxell.kvx\" { tile " +
           std::to_string(tile) + " }\n";
}

std::vector<NamedFile> brokenVoxelFiles(void)
{
    std::vector<NamedFile> files;
    const VoxelShape cube = sampleVoxelCube();
    // Takes the bytes by value, so the good files stay unchanged and calls can be nested.
    auto set32 = [](Bytes b, size_t at, uint32_t v)
    {
        for (int32_t i = 0; i < 4; i++)
            b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    const Bytes vox = voxFileBytes(cube), kvx = kvxFileBytes(cube), kv6 = kv6FileBytes(cube);
    files.push_back({"short.vox", Bytes(vox.begin(), vox.end() - 1)});
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits.
    files.push_back({"huge.vox", set32(set32(vox, 0, 65536), 4, 65536)});
    files.push_back({"zero.vox", set32(vox, 8, 0)});
    files.push_back({"negative.vox", set32(vox, 4, 0xFFFFFFFFu)});
    // The whole file's size, 890, exceeds the 886 bytes that follow the length field.
    files.push_back({"toolong.kvx", set32(kvx, 0, (uint32_t)kvx.size())});
    files.push_back({"wide.kvx", set32(kvx, 4, 40000)});
    // With x = 3000 the tables alone would need 12004 + 24000 bytes.
    files.push_back({"many.kvx", set32(kvx, 4, 3000)});
    // 32767 * 32767 still fits a signed 32-bit integer, but times the height of 3 it doesn't.
    files.push_back({"cells.vox", set32(set32(vox, 0, 32767), 4, 32767)});
    {
        // A slab reaching past the column's height.
        Bytes b = kvx;
        const size_t slabs = 4 + 24 + 4 * 4 + 2 * 3 * 4;
        // Three colours from cell 2 would cover cells 2 to 4 of a column 3 high.
        b[slabs] = 2;
        files.push_back({"deepslab.kvx", b});
    }
    {
        // A column offset falling back.
        Bytes b = kvx;
        const size_t offsets = 4 + 24 + 4 * 4;
        // Sets the second column offset to 32767, while the next one is still 12.
        b[offsets + 2] = 0xFF;
        b[offsets + 3] = 0x7F;
        files.push_back({"offsets.kvx", b});
    }
    {
        // A slab whose colour count passes its column.
        Bytes b = kvx;
        const size_t slabs = 4 + 24 + 4 * 4 + 2 * 3 * 4;
        b[slabs + 1] = 9;
        files.push_back({"colours.kvx", b});
    }
    files.push_back({"magic.kv6", [&]
                     {
                         Bytes b = kv6;
                         b[0] = 'X';
                         return b;
                     }()});
    // Claims 28 voxels where 27 are stored.
    files.push_back({"count.kv6", set32(kv6, 28, 28)});
    {
        // A voxel below the grid.
        Bytes b = kv6;
        // The low byte of the first voxel's z, behind its 4 colour bytes; the last valid cell is
        // 2.
        b[32 + 4] = 3;
        files.push_back({"deep.kv6", b});
    }
    files.push_back({"cut.kv6", Bytes(kv6.begin(), kv6.end() - 2)});
    return files;
}

} // namespace datawriter
