// thornvel-gl's voxel models (in an X server: tests/platform/xvfb-test): a 128-cubed ball loaded and meshed into
// merged quads with its atlas (voxload/ours) against only listing its exposed faces one by one
// (voxload/reference), with the quads per model as a counter; the sample set's voxels converted as the GL mode
// entry converts the engine's (voxengine/ours); and 200 voxel sprites a frame from merged quads
// (voxsprites/ours) against the same models cut into one quad per voxel face (voxsprites/reference).
#include "sdl12layer.h"

#include "baselayer.h"
#include "cache1d.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "glwindow.h"
#include "hightile.h"
#include "hooks.h"
#include "maprecords.h"
#include "renderfixture.h"
#include "voxelwriter.h"
#include "voxmodel.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace renderfixture;

constexpr int32_t SPRITES = 200;
RenderWorld *world = nullptr;

// A ball of radius n / 2 - 2 in a grid of n cubed, coloured in bands.
datawriter::Bytes ballFile(int32_t n)
{
    datawriter::VoxelShape s = datawriter::emptyVoxelShape(n, n, n);
    const float c = (float)n / 2, r = c - 2;
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = 0; j < n; j++)
            for (int32_t k = 0; k < n; k++)
            {
                const float x = (float)i + 0.5f - c, y = (float)j + 0.5f - c, z = (float)k + 0.5f - c;
                if (x * x + y * y + z * z <= r * r)
                    s.at(i, j, k) = (uint8_t)(32 + (k / 8) % 3 * 32 + 20);
            }
    return datawriter::voxFileBytes(s);
}

bool start(void)
{
    static bool started = false, ok = false;
    if (started)
        return ok;
    started = true;
    const std::string folder = glwindow::scratchFolder("voxelbench");
    if (folder.empty())
        return false;
    world = glwindow::paletteWorld();
    r_projectionhack = 0;
    r_nofog = 1;
    ok = glwindow::enterMode(640, 480) == 0 && renderMode == 3;
    resetViewState();
    searchPathAdd(folder.c_str(), 0);
    hightile_resetAll();
    for (const datawriter::NamedFile &f : datawriter::sampleVoxelFiles())
        ok = ok && datawriter::writeFile(f.name, f.data);
    return ok;
}

void needGl(benchmark::State &state)
{
    if (!start())
        state.SkipWithError("no 32-bit GL mode (run under tests/platform/xvfb-test)");
}

void loadOurs(benchmark::State &state)
{
    const datawriter::Bytes b = ballFile((int32_t)state.range(0));
    int64_t quads = 0, texels = 0;
    for (auto _ : state)
    {
        srand(1);
        VoxelModel *m = voxmodel_readMemory(b.data(), (int64_t)b.size(), "ball.vox");
        if (!m)
        {
            state.SkipWithError("the ball was refused");
            return;
        }
        quads = m->quadCount;
        texels = (int64_t)m->textureWidth * m->textureHeight;
        voxmodel_free(m);
    }
    state.counters["quads"] = (double)quads;
    state.counters["atlas_texels"] = (double)texels;
}

// Every exposed face of the grid listed, nothing merged or placed.
void loadReference(benchmark::State &state)
{
    const int32_t n = (int32_t)state.range(0);
    const datawriter::Bytes b = ballFile(n);
    int64_t faces = 0;
    for (auto _ : state)
    {
        const uint8_t *c = b.data() + 12;
        auto solid = [&](int32_t i, int32_t j, int32_t k)
        { return i >= 0 && j >= 0 && k >= 0 && i < n && j < n && k < n && c[((size_t)i * n + j) * n + k] != 255; };
        std::vector<int32_t> list;
        for (int32_t i = 0; i < n; i++)
            for (int32_t j = 0; j < n; j++)
                for (int32_t k = 0; k < n; k++)
                    if (solid(i, j, k))
                        for (int32_t d = 0; d < 6; d++)
                        {
                            int32_t p[3] = {i, j, k};
                            p[d / 2] += (d & 1) ? 1 : -1;
                            if (!solid(p[0], p[1], p[2]))
                                list.push_back(((i * n + j) * n + k) * 6 + d);
                        }
        faces = (int64_t)list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["quads"] = (double)faces;
}

void engineVoxels(benchmark::State &state)
{
    needGl(state);
    if (!start())
        return;
    const char *const names[] = {"voxel1.kvx", "voxcube.kvx", "voxbox.kvx", "voxell.kvx", "voxfill.kvx"};
    for (auto _ : state)
        for (const char *name : names)
            voxmodel_free(voxmodel_loadFile(name));
}

// The model cut into one quad per voxel face, with the same atlas.
VoxelModel *unmerged(const VoxelModel *m)
{
    VoxelModel *u = (VoxelModel *)calloc(1, sizeof(VoxelModel));
    *u = *m;
    std::vector<VoxelQuad> quads;
    for (int32_t q = 0; q < m->quadCount; q++)
    {
        const VoxelVertex *v = m->quads[q].v;
        const int32_t a = std::max({std::abs(v[1].x - v[0].x), std::abs(v[1].y - v[0].y), std::abs(v[1].z - v[0].z)});
        const int32_t b = std::max({std::abs(v[2].x - v[1].x), std::abs(v[2].y - v[1].y), std::abs(v[2].z - v[1].z)});
        auto at = [&](float s, float t)
        {
            VoxelVertex r;
            r.x = (int16_t)(v[0].x + (v[1].x - v[0].x) * s + (v[2].x - v[1].x) * t);
            r.y = (int16_t)(v[0].y + (v[1].y - v[0].y) * s + (v[2].y - v[1].y) * t);
            r.z = (int16_t)(v[0].z + (v[1].z - v[0].z) * s + (v[2].z - v[1].z) * t);
            r.u = (int16_t)(v[0].u + (v[1].u - v[0].u) * s + (v[2].u - v[1].u) * t);
            r.v = (int16_t)(v[0].v + (v[1].v - v[0].v) * s + (v[2].v - v[1].v) * t);
            return r;
        };
        for (int32_t i = 0; i < a; i++)
            for (int32_t j = 0; j < b; j++)
            {
                const float s0 = (float)i / a, s1 = (float)(i + 1) / a, t0 = (float)j / b, t1 = (float)(j + 1) / b;
                quads.push_back({{at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)}});
            }
    }
    u->quads = (VoxelQuad *)malloc(sizeof(VoxelQuad) * quads.size());
    memcpy(u->quads, quads.data(), sizeof(VoxelQuad) * quads.size());
    u->quadCount = (int32_t)quads.size();
    u->textures = (uint32_t *)calloc(VOXMODEL_PALETTES, sizeof(uint32_t));
    u->texels = (int32_t *)malloc(sizeof(int32_t) * (size_t)m->textureWidth * m->textureHeight);
    memcpy(u->texels, m->texels, sizeof(int32_t) * (size_t)m->textureWidth * m->textureHeight);
    return u;
}

void buildRoom()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-8192, -8192, 8192, 8192), -32768, 0);
    dressSector(s, TILE_MARKS);
    finishWorld();
}

// 200 voxel sprites of a 32-cubed ball in a 20 x 10 grid in front of the eye, drawn after the room.
void drawSprites(benchmark::State &state, bool merged)
{
    needGl(state);
    if (!start())
        return;
    const datawriter::Bytes b = ballFile(32);
    srand(1);
    VoxelModel *m = voxmodel_readMemory(b.data(), (int64_t)b.size(), "ball.vox");
    VoxelModel *drawn = merged ? m : unmerged(m);
    buildRoom();
    Sprite sprites[SPRITES] = {};
    for (int32_t i = 0; i < SPRITES; i++)
    {
        Sprite &s = sprites[i];
        s.x = 1024 + (i / 20) * 700;
        s.y = (i % 20 - 10) * 700;
        s.xsize = s.ysize = 32;
        s.cstat = 0x30;
        s.ang = (int16_t)(i * 97 & 2047);
        s.owner = (int16_t)i;
    }
    // One untimed frame: the texture is made and the driver compiles its programs on the first draw.
    drawrooms(-4096, 0, -12000, 0, 100 << 16, 0);
    for (Sprite &s : sprites)
        voxmodel_drawSprite(drawn, &s);
    gl.Finish();
    int64_t count = 0;
    for (auto _ : state)
    {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawrooms(-4096, 0, -12000, 0, 100 << 16, 0);
        for (Sprite &s : sprites)
            count += voxmodel_drawSprite(drawn, &s);
        gl.Finish();
    }
    if (count != SPRITES * (int64_t)state.iterations())
        state.SkipWithError("a voxel sprite was not drawn");
    state.counters["quads"] = (double)drawn->quadCount;
    voxmodel_deleteTextures(drawn);
    if (drawn != m)
        voxmodel_free(drawn);
    voxmodel_free(m);
}

} // namespace

BENCHMARK(loadOurs)->Name("voxload/ours")->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(loadReference)->Name("voxload/reference")->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(engineVoxels)->Name("voxengine/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawSprites, merged, true)->Name("voxsprites/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawSprites, unmerged, false)->Name("voxsprites/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
