// Fuzz target: an md3 or md2 model file (the input) read by thornvel-gl's model loader, then its frames, bounds
// and surfaces walked and the model freed. fuzz_md2 puts the md2 ident in front of every input so that the
// fuzzer works on the md2 reader; fuzz_md3 takes the input as it is.
#include "fuzzsupport.h"
#include "glmodel.h"
#include "osd.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
#ifdef FUZZ_MD2
    static const uint8_t ident[4] = {'I', 'D', 'P', '2'};
    file.insert(file.begin(), ident, ident + 4);
#endif
    Md3Model *m = model_readMemory(file.data(), (int64_t)file.size(), "dir/model");
    if (!m)
        return 0;
    // Every index the drawer follows must lie inside what the loader allocated.
    volatile int32_t sum = 0;
    for (int32_t i = 0; i < m->header.surfaceCount; i++)
    {
        const Md3Surface &s = m->surfaces[i];
        for (int32_t t = 0; t < s.header.triangleCount; t++)
            for (int32_t k = 0; k < 3; k++)
            {
                const int32_t v = s.triangles[t].v[k];
                if (v < 0 || v >= s.header.vertexCount)
                    abort();
                sum += s.uv[v].s > 0;
                sum += s.vertices[(size_t)(m->frameCount - 1) * s.header.vertexCount + v].x;
            }
    }
    // A frame's name (16 bytes, perhaps without a NUL) as the .def words would give it.
    for (int32_t f = 0; f < m->frameCount; f++)
    {
        char name[sizeof m->frames[f].name + 1] = {};
        memcpy(name, m->frames[f].name, sizeof m->frames[f].name);
        sum += model_frameIndex(m, name) <= f ? 0 : 1;
    }
    const int32_t id = model_register(&m->base);
    (void)id;
    model_resetAll();
    return 0;
}
