// Screen tiles on the column path and on the walk path, and a full-screen textured overhead map.
#include "mapfile.h"
#include "mapwriter.h"
#include "render2d.h"
#include "renderfixture.h"
#include "rotatesprite.h"
#include "stacksector.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

using namespace renderfixture;

// Gives both kinds of benchmark one shared world. The frame is set to 640x480 on the first call
// only, and the fixed sizes and pitches below depend on that.
RenderWorld &world()
{
    static RenderWorld w;
    static bool once = false;
    if (!once)
    {
        w.setFrame(640, 480, 0);
        once = true;
    }
    return w;
}

// A 64 x 64 tile copied column by column into the frame: the same pixels a screen tile writes at zoom 1.
void copyTile(uint8_t *frame, int32_t pitch, const uint8_t *tile, int32_t x, int32_t y)
{
    // The tile is stored column by column and the frame row by row, so neighbouring tile bytes
    // land one pitch apart. Nothing is clipped; the caller has to keep the whole tile inside the
    // frame.
    for (int32_t c = 0; c < 64; c++)
        for (int32_t r = 0; r < 64; r++)
            frame[(size_t)(y + r) * pitch + x + c] = tile[c * 64 + r];
}

void screenTiles(benchmark::State &state, int16_t angle, bool ours)
{
    RenderWorld &w = world();
    int64_t tiles = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < 40; i++)
        {
            // Eight tiles across and five down. The last one starts at 530, 360 and ends before
            // 594, 424, so the unclipped copy stays inside the frame. Spacings of 70 and 80 keep
            // upright 64-pixel tiles apart.
            int32_t x = 40 + (i % 8) * 70, y = 40 + (i / 8) * 80;
            // Position and zoom carry 16 fraction bits, so 65536 is zoom 1. The last four
            // arguments are the inclusive clip rectangle, here the whole frame. The reference
            // branch ignores the angle and always copies upright.
            if (ours)
                rotatesprite(x << 16, y << 16, 65536, angle, TILE_MARKS, 0, 0, 8 | 16, 0, 0, 0, 0, 639, 479);
            else
                copyTile(w.frame, 640, w.tiles[5].data(), x, y);
        }
        tiles += 40;
        benchmark::ClobberMemory();
    }
    // kIsRate divides the total by the elapsed time when the result is reported.
    state.counters["tiles_per_second"] = benchmark::Counter((double)tiles, benchmark::Counter::kIsRate);
}

void loadGrid(void)
{
    datawriter::MapImage m = datawriter::sampleMapVersion8();
    sectorCount = (int16_t)m.sectors.size();
    wallCount = (int16_t)m.walls.size();
    for (size_t i = 0; i < m.sectors.size(); i++)
    {
        Sector &s = sectorArray[i];
        // Only the wall range and floor tile are filled in; clearing first keeps anything from an
        // earlier map out of the other fields.
        s = Sector{};
        s.firstwall = m.sectors[i].firstwall;
        s.wallcount = m.sectors[i].wallcount;
        // Alternating tiles make neighbouring sectors use different textures.
        s.floorpicnum = (i & 1) ? TILE_FLOOR : TILE_BRICK;
    }
    for (size_t i = 0; i < m.walls.size(); i++)
    {
        Wall &wl = wallArray[i];
        wl = Wall{};
        wl.x = m.walls[i].x;
        wl.y = m.walls[i].y;
        wl.nextpoint = m.walls[i].nextpoint;
        wl.backwall = m.walls[i].backwall;
        wl.backsector = m.walls[i].backsector;
    }
    spriteListsInit();
    stackRebuildGroups(1);
    // Sets every bit, so each sector counts as seen.
    memset(automapSectorSeen, 0xFF, sizeof automapSectorSeen);
}

void overheadMap(benchmark::State &state, bool ours)
{
    RenderWorld &w = world();
    // Loaded again on each call, before the timing starts, because the sector and wall arrays are
    // global.
    loadGrid();
    for (auto _ : state)
    {
        if (ours)
            renderOverheadMapTextured(6000, 5000, 2048, 300);
        else
            memset(w.frame, 7, (size_t)640 * 480);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The angle picks the path: 0 for the column cases, 100 for the walk cases. The final flag
    // chooses between the renderer and the plain copy.
    benchmark::RegisterBenchmark("screentile_columns/ours", [](benchmark::State &s) { screenTiles(s, 0, true); });
    benchmark::RegisterBenchmark("screentile_columns/reference", [](benchmark::State &s) { screenTiles(s, 0, false); });
    benchmark::RegisterBenchmark("screentile_walks/ours", [](benchmark::State &s) { screenTiles(s, 100, true); });
    benchmark::RegisterBenchmark("screentile_walks/reference", [](benchmark::State &s) { screenTiles(s, 100, false); });
    benchmark::RegisterBenchmark("overhead_map_640x480/ours", [](benchmark::State &s) { overheadMap(s, true); });
    benchmark::RegisterBenchmark("overhead_map_640x480/reference", [](benchmark::State &s) { overheadMap(s, false); });
    // Reads the benchmark options from the command line, so it has to run before the benchmarks
    // do.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
