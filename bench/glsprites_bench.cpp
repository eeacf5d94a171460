// thornvel-gl's sprite and 2D drawing under llvmpipe (in an X server: tests/platform/xvfb-test): a frame of 2,000
// face, wall or floor sprites in a room (the masked pass after the scene), a HUD of 200 screen tiles, and the
// 8-bit frame of 1920 x 1080 uploaded and shown through the palette program. Each frame ends with glFinish.
#include "sdl12layer.h"

#include "drawrooms.h"
#include "engine.h"
#include "glframe8.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glsprites.h"
#include "glstate.h"
#include "glwindow.h"
#include "maskedpass.h"
#include "renderfixture.h"
#include "rotatesprite.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

using namespace renderfixture;

RenderWorld *world = nullptr;

bool start(void)
{
    static bool started = false, ok = false;
    if (started)
        return ok;
    started = true;
    if (glwindow::scratchFolder("glsprites-bench").empty())
        return false;
    world = glwindow::paletteWorld();
    r_nofog = 1;
    r_texfilter = 0;
    ok = glwindow::enterMode(640, 480) == 0 && renderMode == 3;
    resetViewState();
    world->setFrame(640, 480);
    paletteSetCurrent(0, 0, 0);
    return ok;
}

// A room of 8192 square with 2,000 sprites of one kind on a grid in front of the eye.
void spriteRoom(int32_t kind)
{
    WorldBuilder b;
    const int s = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
    dressSector(s);
    finishWorld();
    glpoly_resetSpriteCache();
    const uint16_t cstat[3] = {0, 0x10, 0x20};
    for (int32_t i = 0; i < 2000; i++)
    {
        const int n = spriteInsert(0, 0);
        Sprite &sp = spriteArray[n];
        sp.x = -2000 + (i % 50) * 120;
        sp.y = -2400 + (i / 50) * 120;
        sp.z = kind == 2 ? 0 : -1000 - (i % 7) * 1500;
        sp.cstat = cstat[kind];
        sp.picnum = TILE_MARKS;
        sp.xsize = sp.ysize = 16;
        sp.ang = (int16_t)((i * 77) & 2047);
        sp.owner = (int16_t)n;
    }
}

void BM_Sprites(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no GL");
        return;
    }
    spriteRoom((int32_t)state.range(0));
    for (auto _ : state)
    {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawrooms(-3500, 0, -6000, 0, 100 << 16, 0);
        renderMaskedPass();
        gl.Finish();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_HudTiles(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no GL");
        return;
    }
    videoModeMarker = 200;
    for (auto _ : state)
    {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int32_t i = 0; i < 200; i++)
            rotatespriteRender(((i % 20) * 32) << 16, ((i / 20) * 48) << 16, 65536, (int16_t)(i * 10), TILE_MARKS, 0, 0,
                               0x18 | (i & 1), 0, 0, 0, 0, 639, 479);
        gl.Finish();
    }
    state.SetItemsProcessed(state.iterations() * 200);
}

// Last: the frame program replaces the renderer's programs.
void BM_Present8(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no GL");
        return;
    }
    frameShaderInit(1920, 1080);
    uint8_t *frame = frameShaderBuffer();
    for (int32_t i = 0; i < 1920 * 1080; i++)
        frame[i] = (uint8_t)(i * 7);
    for (auto _ : state)
    {
        frameShaderPresent();
        gl.Finish();
    }
    frameShaderDestroy();
    state.SetBytesProcessed(state.iterations() * 1920 * 1080);
}

} // namespace

BENCHMARK(BM_Sprites)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
