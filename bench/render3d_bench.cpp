// Frame time of the view pass with its masked pass: a sprite-heavy scene behind translucent grates, and a pair of
// stacked rooms drawn level by level; both along fixed camera paths, beside a memset of the frame.
#include "drawloops.h"
#include "drawrooms.h"
#include "util.h"
#include "engine.h"
#include "tiles.h"
#include "maskedpass.h"
#include "renderfixture.h"
#include "stackdraw.h"
#include "stacksector.h"
#include "voxelcube.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

constexpr int16_t TILE_GRATE = 14;  // 32 x 32, bars with see-through gaps
constexpr int16_t TILE_FIGURE = 15; // 32 x 64, a body in see-through surroundings
constexpr int16_t TILE_RUG = 16;    // 64 x 32

std::vector<uint8_t> cubeModel;

// An 8 x 8 x 8 voxel cube pivoted at its centre: one full slab per grid column, a colour per column.
void buildCubeModel()
{
    cubeModel = voxelCubeModel(8, [](int32_t x, int32_t y, int32_t z) { return colour(1 + (x + y) % 6, 12 + 2 * z); });
    voxelMipData[0][0] = cubeModel.data();
    voxelScale[0] = 65536;
}

// The world, its tiles and the renderer state both scenes start from.
RenderWorld &world()
{
    static RenderWorld *w = nullptr;
    if (!w)
    {
        w = new RenderWorld();
        resetViewState();
        renderStackCollectSprites = 1;
        alphaTableCount = 0;
        // No tile has a voxel; voxel 0 is the cube.
        for (int16_t &v : tileVoxelIndex)
            v = -1;
        buildCubeModel();
        w->tile(TILE_GRATE, 32, 32, [](int32_t x, int32_t) { return x % 8 < 3 ? colour(0, 26) : (uint8_t)255; });
        w->tile(TILE_FIGURE, 32, 64,
                [](int32_t x, int32_t y)
                {
                    int dx = x - 16;
                    bool head = y < 14 && dx * dx + (y - 7) * (y - 7) < 40;
                    bool body = y >= 14 && dx > -8 + (y > 40) * 3 && dx < 8 - (y > 40) * 3;
                    return head ? colour(4, 28) : body ? colour(1, 20 + y % 8) : (uint8_t)255;
                });
        w->tile(TILE_RUG, 64, 32,
                [](int32_t x, int32_t y) { return x < 16 && y < 16 ? colour(6, 28) : colour(4, 16 + (x + y) % 12); });
    }
    return *w;
}

int addSprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t cstat)
{
    int i = spriteInsert(sector, 0);
    Sprite &s = spriteArray[i];
    s.x = x;
    s.y = y;
    s.z = z;
    s.picnum = tile;
    s.cstat = cstat;
    s.xsize = 32;
    s.ysize = 32;
    s.owner = -1;
    spriteExtArray[i] = SpriteExt{};
    return i;
}

// ---- the sprite scene: three rooms in a row along x, split by translucent grates ----

constexpr int32_t ROOM_X[4] = {-6144, -2048, 2048, 6144};
constexpr int32_t ROOM_Y = 3072;
constexpr int32_t SPRITES = 500;

void spriteScene()
{
    WorldBuilder b;
    for (int r = 0; r < 3; r++)
        b.sector(WorldBuilder::box(ROOM_X[r], -ROOM_Y, ROOM_X[r + 1], ROOM_Y), -16384, 0);
    b.link();
    dressSector(0, TILE_BRICK, TILE_FLOOR);
    dressSector(1, TILE_PANEL, TILE_MARKS);
    dressSector(2, TILE_BRICK, TILE_FLOOR);
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].backsector >= 0)
        {
            wallArray[w].cstat = 0x10 | 0x80;
            wallArray[w].maskpicnum = TILE_GRATE;
        }
    finishWorld();

    // A grid per room, kept 300 units off the walls: three in five face sprites, one in five each wall- and
    // floor-aligned, four in ten translucent.
    const int columns = 8, rows = 21;
    for (int k = 0; k < SPRITES; k++)
    {
        int r = k / (columns * rows), c = k % columns, row = k / columns % rows;
        int32_t x = ROOM_X[r] + 300 + c * (ROOM_X[r + 1] - ROOM_X[r] - 600) / (columns - 1);
        int32_t y = -ROOM_Y + 300 + row * (2 * ROOM_Y - 600) / (rows - 1);
        int kind = k % 10;
        int i;
        if (kind == 0 || kind == 4)
        {
            i = addSprite(r, x, y, 0, TILE_FIGURE, (uint16_t)(0x10 | (kind == 4 ? 0x2 : 0)));
            spriteArray[i].ang = (int16_t)((k * 173) & 2047);
        }
        else if (kind == 1 || kind == 5)
        {
            i = addSprite(r, x, y, -16, TILE_RUG, (uint16_t)(0x20 | (kind == 5 ? 0x2 : 0)));
            spriteArray[i].ang = (int16_t)((k * 97) & 2047);
        }
        else
            i = addSprite(r, x, y, 0, TILE_FIGURE, (uint16_t)(kind == 2 || kind == 7 ? 0x2 : 0));
        spriteArray[i].shade = (int8_t)(k % 7);
    }
    // Ahead of the first half of the walk, between grid sprites.
    int v = addSprite(0, -3600, -970, -2048, 0, 0x30);
    spriteArray[v].ang = 300;
    spriteArray[v].xsize = spriteArray[v].ysize = 64;
}

// A walk from the first room through the first grate into the second, turning from side to side.
constexpr int PATH_STEPS = 32;
View spritePath(int step)
{
    View v = {};
    v.x = -5600 + step * 200;
    v.y = -1200 + step * 60;
    v.z = -6144;
    v.angle = ((1900 + step * 10) & 2047) << 16;
    v.horizon = 100 << 16;
    v.sector = (int16_t)(v.x < ROOM_X[1] ? 0 : v.x < ROOM_X[2] ? 1 : 2);
    return v;
}

void drawSpriteView(const View &v)
{
    drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
    renderMaskedPass();
}

// ---- the stacked scene: a room under a room, the lower ceiling and the upper floor in group 0 ----

constexpr int32_t STACK_HALF = 3072;

void stackedScene()
{
    WorldBuilder b;
    int lower = b.sector(WorldBuilder::box(-STACK_HALF, -STACK_HALF, STACK_HALF, STACK_HALF), -16384, 0);
    int upper = b.sector(WorldBuilder::box(-STACK_HALF, -STACK_HALF, STACK_HALF, STACK_HALF), -32768, -16384);
    dressSector(lower, TILE_BRICK, TILE_FLOOR);
    dressSector(upper, TILE_PANEL, TILE_MARKS);
    sectorArray[lower].ceilingflags |= SECTOR_STACKED;
    sectorArray[lower].ceilingxpan = 0;
    sectorArray[upper].floorflags |= SECTOR_STACKED;
    sectorArray[upper].floorxpan = 0;
    finishWorld(0);
    static const int32_t spots[4][2] = {{-1500, -1200}, {1400, -900}, {-800, 1500}, {1700, 1600}};
    for (int k = 0; k < 4; k++)
    {
        addSprite(lower, spots[k][0], spots[k][1], 0, TILE_FIGURE, k == 3 ? 0x2 : 0);
        addSprite(upper, -spots[k][1], spots[k][0], -16384, TILE_FIGURE, k == 2 ? 0x2 : 0);
    }
    int rug = addSprite(upper, 600, 600, -16384 - 16, TILE_RUG, 0x20);
    spriteArray[rug].xsize = spriteArray[rug].ysize = 28;
}

// Half the walk in the lower room looking up through its ceiling, half in the upper room looking down.
View stackedPath(int step)
{
    View v = {};
    int k = step % (PATH_STEPS / 2);
    v.x = -2000 + k * 250;
    v.y = -1500 + k * 180;
    v.angle = ((step * 64) & 2047) << 16;
    if (step < PATH_STEPS / 2)
    {
        v.z = -4096;
        v.horizon = 170 << 16;
        v.sector = 0;
    }
    else
    {
        v.z = -16384 - 10240;
        v.horizon = 30 << 16;
        v.sector = 1;
    }
    return v;
}

void noSprites(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void drawStackedView(const View &v)
{
    renderStackPrepare();
    int32_t mirror = drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
    renderStackDrawLevels(noSprites, v.sector, mirror, 65536);
    renderMaskedPass();
}

// ---- the frame loop ----

struct Scene
{
    const char *name;
    void (*build)(void);
    View (*path)(int step);
    void (*draw)(const View &v);
};

const Scene scenes[] = {
    {"sprites", spriteScene, spritePath, drawSpriteView},
    {"stacked", stackedScene, stackedPath, drawStackedView},
};

std::string describe(const View &v)
{
    return "x " + std::to_string(v.x) + " y " + std::to_string(v.y) + " z " + std::to_string(v.z) + " angle " +
           std::to_string(v.angle >> 16) + " horizon " + std::to_string(v.horizon >> 16) + " sector " +
           std::to_string(v.sector);
}

// Every view of the path leaves no pixel at the fill value and the scene has what it is meant to time; empty when
// so. A broken scene must not report fast numbers.
std::string checkScene(const Scene &scene, RenderWorld &w)
{
    if (scene.draw == drawStackedView && stackGroupCount <= 0)
        return "the stacked scene has no stacked-sector group";
    int32_t sprites = 0, maskedWalls = 0;
    for (int step = 0; step < PATH_STEPS; step++)
    {
        View v = scene.path(step);
        memset(w.frame, 255, (size_t)w.width * w.height);
        if (scene.draw == drawSpriteView)
        {
            drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
            sprites = renderSpriteCount > sprites ? renderSpriteCount : sprites;
            maskedWalls = renderMaskedWallCount > maskedWalls ? renderMaskedWallCount : maskedWalls;
            renderMaskedPass();
        }
        else
            scene.draw(v);
        int32_t left = w.count(255);
        if (left)
            return std::to_string(left) + " pixels left unwritten at step " + std::to_string(step) + " (" +
                   describe(v) + ")";
    }
    if (scene.draw == drawSpriteView && (sprites < 100 || maskedWalls == 0))
        return "the sprite scene offered " + std::to_string(sprites) + " sprites and " + std::to_string(maskedWalls) +
               " masked walls at most";
    return "";
}

void frame(benchmark::State &state, const Scene &scene, int32_t width, int32_t height, bool ours)
{
    RenderWorld &w = world();
    w.setFrame(width, height);
    scene.build();
    if (ours)
    {
        std::string fault = checkScene(scene, w);
        if (!fault.empty())
        {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    double overdraw = 0, crcValue = 0;
    if (ours)
    {
        // Pixels drawn per frame pixel over the whole path, counted by the inner loops, and a checksum of its
        // frames (a faster loop must not change them).
        drawPixelsCovered = 0;
        uint32_t crc = 0;
        for (int step = 0; step < PATH_STEPS; step++)
            scene.draw(scene.path(step));
        crc = crc32OfBuffer(w.frame, (size_t)width * height, crc);
        overdraw = (double)drawPixelsCovered / ((double)PATH_STEPS * width * height);
        crcValue = crc;
    }
    int step = 0;
    for (auto _ : state)
    {
        if (ours)
            scene.draw(scene.path(step));
        else
            memset(w.frame, step, (size_t)width * height);
        step = (step + 1) % PATH_STEPS;
        benchmark::DoNotOptimize(w.frame[0]);
        benchmark::ClobberMemory();
    }
    // Seconds per pixel, printed with its SI prefix (n: nanoseconds).
    state.counters["per_pixel"] = benchmark::Counter(
        (double)width * height, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (ours)
    {
        state.counters["overdraw"] = overdraw;
        state.counters["checksum"] = crcValue;
    }
}

} // namespace

int main(int argc, char **argv)
{
    static const int32_t sizes[3][2] = {{320, 200}, {640, 480}, {1920, 1080}};
    for (const Scene &scene : scenes)
        for (const auto &size : sizes)
        {
            std::string name = std::string(scene.name) + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            int32_t w = size[0], h = size[1];
            const Scene *s = &scene;
            benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                         [s, w, h](benchmark::State &state) { frame(state, *s, w, h, true); });
            benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                         [s, w, h](benchmark::State &state) { frame(state, *s, w, h, false); });
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
