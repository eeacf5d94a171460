// Our own voxel files: ".vox", KVX and KV6 written from a grid of palette colours or from columns given slab by
// slab; the sample shapes, the sample set's voxels and their .def text, and damaged files.
#pragma once

#include "datawriter.h"

#include <string>
#include <vector>

namespace datawriter
{

// A grid of palette indices, x outermost, then y, then z (255 empty); the palette has 6-bit components.
struct VoxelShape
{
    int32_t x = 0, y = 0, z = 0;
    Bytes colours;
    Bytes palette = Bytes(768, 0);
    uint8_t &at(int32_t i, int32_t j, int32_t k) { return colours[((size_t)i * y + j) * z + k]; }
    uint8_t get(int32_t i, int32_t j, int32_t k) const { return colours[((size_t)i * y + j) * z + k]; }
};
VoxelShape emptyVoxelShape(int32_t x, int32_t y, int32_t z);

// One KVX slab: top cell, face flags and its colours.
struct KvxSlab
{
    uint8_t top, flags;
    Bytes colours;
};
// One KV6 voxel: its cell in the column, colour (0xAARRGGBB) and face flags.
struct Kv6Voxel
{
    uint16_t z;
    uint32_t colour;
    uint8_t flags;
};

// ".vox": the sizes, the colours and the palette.
Bytes voxFileBytes(const VoxelShape &shape);
// KVX of one level: each column one slab per run of cells (face flags 0x3F, the 0x10 bit keeping gaps empty),
// the pivot in the grid's centre.
Bytes kvxFileBytes(const VoxelShape &shape);
// KVX from columns given slab by slab (x-major), pivot in 1/256 voxel.
Bytes kvxColumnsBytes(int32_t x, int32_t y, int32_t z, const uint32_t pivot[3],
                      const std::vector<std::vector<KvxSlab>> &columns, const Bytes &palette);
// KV6: every solid cell a voxel (flags 0x3F) coloured from the palette times 4, the pivot in the grid's centre.
Bytes kv6FileBytes(const VoxelShape &shape);
// KV6 from columns given voxel by voxel (x-major), with a float pivot.
Bytes kv6ColumnsBytes(int32_t x, int32_t y, int32_t z, const float pivot[3],
                      const std::vector<std::vector<Kv6Voxel>> &columns);

// The sample shapes: a single voxel, a solid 3 x 3 x 3 cube, a hollow 5 x 5 x 5 box, and an L of three colours.
VoxelShape sampleSingleVoxel(void);
VoxelShape sampleVoxelCube(void);
VoxelShape sampleHollowBox(void);
VoxelShape sampleVoxelL(void);
// The hollow box as KVX columns that hold only their top and bottom cells, the bottom slab lacking face flag
// 0x10 so that the gap between them is filled.
Bytes sampleFilledBoxKvx(void);
// Two KV6 columns side by side: the first's only voxel (z = 3) lacks face flag 0x10, so the column is solid from
// z = 0 down to it; the second's voxel (z = 1) has the flag.
Bytes sampleFilledColumnKv6(void);
// The sample set's voxel files (each shape in all three formats) and the .def text binding the L to the tile.
std::vector<NamedFile> sampleVoxelFiles(void);
std::string sampleVoxelDef(int32_t tile);
// Damaged files, each named for its fault.
std::vector<NamedFile> brokenVoxelFiles(void);

} // namespace datawriter
