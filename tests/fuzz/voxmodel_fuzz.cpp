// Fuzz target: a voxel file (the input) read by thornvel-gl's voxel model loader as ".vox" (fuzz_voxmodel_vox),
// KVX (fuzz_voxmodel_kvx) or KV6 (fuzz_voxmodel_kv6), then every quad checked against the grid and the atlas and
// the model freed.
#include "fuzzsupport.h"
#include "osd.h"
#include "voxmodel.h"

#include <cstdlib>

#ifndef FUZZ_VOXEL_NAME
#define FUZZ_VOXEL_NAME "model.vox"
#endif

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The atlas placement draws from the system generator: the same input places the same way.
    srand(1);
    VoxelModel *m = voxmodel_readMemory(data, (int64_t)size, FUZZ_VOXEL_NAME);
    if (!m)
        return 0;
    const int32_t w = m->textureWidth, h = m->textureHeight;
    if (w <= 0 || h <= 0 || (w & (w - 1)) || (h & (h - 1)) || w > VOXMODEL_MAX_ATLAS || h > VOXMODEL_MAX_ATLAS)
        abort();
    volatile uint32_t sum = 0;
    for (int32_t q = 0; q < m->quadCount; q++)
        for (const VoxelVertex &v : m->quads[q].v)
        {
            if (v.x < 0 || v.y < 0 || v.z < 0 || v.x > m->xSize || v.y > m->ySize || v.z > m->zSize)
                abort();
            if (v.u < 1 || v.v < 1 || v.u >= w || v.v >= h)
                abort();
            sum ^= (uint32_t)m->texels[(size_t)(v.v - 1) * w + (v.u - 1)];
        }
    voxmodel_free(m);
    return 0;
}
