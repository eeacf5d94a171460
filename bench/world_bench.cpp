// The world model's hot paths: loading a 4096-sector map, point-in-sector searches and slope heights.
#include "cache1d.h"
#include "divide.h"
#include "mapfile.h"
#include "mapwriter.h"
#include "sectorquery.h"
#include "tables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kSide = 64; // 64 x 64 rooms of 256 units: 4096 sectors, 16384 walls

// A 4096-sector grid map on disk, found through the search path; made once per process.
struct GridMap
{
    std::string directory, name = "grid4096.map";
    datawriter::Bytes bytes;
    GridMap()
    {
        engineBuildTables();
        divideTableInit();
        datawriter::MapImage m;
        m.version = 8;
        for (int row = 0; row < kSide; row++)
            for (int col = 0; col < kSide; col++)
            {
                int s = m.addRoom(col * 256, row * 256, col * 256 + 256, row * 256 + 256, -8192, 0);
                if ((row + col) % 3 == 0)
                {
                    m.sectors[s].floorflags = 0x2;
                    m.sectors[s].floorslope = (int16_t)(32 * (col % 7) - 96);
                }
                m.addSprite(s, col * 256 + 128, row * 256 + 128, 0, 1);
            }
        for (int row = 0; row < kSide; row++)
            for (int col = 0; col < kSide; col++)
            {
                int s = row * kSide + col, w = m.sectors[s].firstwall;
                if (col + 1 < kSide)
                {
                    int t = s + 1, v = m.sectors[t].firstwall;
                    m.walls[w + 1].backwall = (int16_t)(v + 3);
                    m.walls[w + 1].backsector = (int16_t)t;
                    m.walls[v + 3].backwall = (int16_t)(w + 1);
                    m.walls[v + 3].backsector = (int16_t)s;
                }
                if (row + 1 < kSide)
                {
                    int t = s + kSide, v = m.sectors[t].firstwall;
                    m.walls[w + 2].backwall = (int16_t)v;
                    m.walls[w + 2].backsector = (int16_t)t;
                    m.walls[v].backwall = (int16_t)(w + 2);
                    m.walls[v].backsector = (int16_t)s;
                }
            }
        bytes = datawriter::mapFileBytes(m);
        char templ[] = "/tmp/thornvel-bench-XXXXXX";
        directory = mkdtemp(templ);
        datawriter::writeFile(directory + "/" + name, bytes);
        searchPathAdd(directory.c_str(), 0);
        WorldPosition start;
        int16_t angle, sector;
        if (mapLoadFile(name.c_str(), MAP_LOAD_NO_EXTRAS, &start, &angle, &sector) != 0)
            abort();
    }
    ~GridMap()
    {
        unlink((directory + "/" + name).c_str());
        rmdir(directory.c_str());
    }
};

GridMap &grid()
{
    static GridMap g;
    return g;
}

void MapLoadOurs(benchmark::State &state)
{
    GridMap &g = grid();
    WorldPosition start;
    int16_t angle, sector;
    for (auto _ : state)
        benchmark::DoNotOptimize(mapLoadFile(g.name.c_str(), MAP_LOAD_NO_EXTRAS, &start, &angle, &sector));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)g.bytes.size());
}
BENCHMARK(MapLoadOurs)->Name("mapload4096/ours");

// The floor: reading the same file's bytes into memory and copying the records.
void MapLoadReference(benchmark::State &state)
{
    GridMap &g = grid();
    std::vector<uint8_t> buffer(g.bytes.size()), records(g.bytes.size());
    std::string path = g.directory + "/" + g.name;
    for (auto _ : state)
    {
        FILE *f = fopen(path.c_str(), "rb");
        size_t n = fread(buffer.data(), 1, buffer.size(), f);
        fclose(f);
        memcpy(records.data(), buffer.data(), n);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)g.bytes.size());
}
BENCHMARK(MapLoadReference)->Name("mapload4096/reference");

std::vector<std::pair<int32_t, int32_t>> points()
{
    std::mt19937 rng(9);
    std::vector<std::pair<int32_t, int32_t>> p(1024);
    for (auto &q : p)
        q = {(int32_t)(rng() % (kSide * 256)), (int32_t)(rng() % (kSide * 256))};
    return p;
}

// A moving sprite's search: from the sector it was in, one room away.
void FindSectorOurs(benchmark::State &state)
{
    grid();
    auto p = points();
    size_t i = 0;
    for (auto _ : state)
    {
        auto [x, y] = p[i++ & 1023];
        int16_t s = (int16_t)((y / 256) * kSide + x / 256);
        if (x >= 256)
            s--;
        sectorFindForPoint(x, y, &s);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(FindSectorOurs)->Name("findsector_near/ours");

// The same question by a plain floating-point crossing test over the two candidate sectors.
void FindSectorReference(benchmark::State &state)
{
    grid();
    auto p = points();
    size_t i = 0;
    auto inside = [](int s, double px, double py)
    {
        bool in = false;
        const Sector &sec = sectorArray[s];
        for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            const Wall &a = wallArray[w], &b = wallArray[a.nextpoint];
            if ((a.y < py) != (b.y < py) && a.x + (py - a.y) * (b.x - a.x) / (double)(b.y - a.y) < px)
                in = !in;
        }
        return in;
    };
    for (auto _ : state)
    {
        auto [x, y] = p[i++ & 1023];
        int s = (y / 256) * kSide + x / 256;
        int found = x >= 256 && inside(s - 1, x, y) ? s - 1 : inside(s, x, y) ? s : -1;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(FindSectorReference)->Name("findsector_near/reference");

// With no start sector: the full scan from the last sector.
void FindSectorFullScan(benchmark::State &state)
{
    grid();
    auto p = points();
    size_t i = 0;
    for (auto _ : state)
    {
        auto [x, y] = p[i++ & 1023];
        int16_t s = -1;
        sectorFindForPoint(x, y, &s);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(FindSectorFullScan)->Name("findsector_scan/ours");

void SlopeHeightOurs(benchmark::State &state)
{
    grid();
    auto p = points();
    size_t i = 0;
    for (auto _ : state)
    {
        auto [x, y] = p[i++ & 1023];
        const Sector *s = &sectorArray[(y / 256) * kSide + x / 256];
        int32_t c, f;
        sectorCeilingFloorZAt(s, x, y, &c, &f);
        benchmark::DoNotOptimize(c + f);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(SlopeHeightOurs)->Name("slopeheight/ours");

// The plane height in double precision with a library square root.
void SlopeHeightReference(benchmark::State &state)
{
    grid();
    auto p = points();
    size_t i = 0;
    for (auto _ : state)
    {
        auto [x, y] = p[i++ & 1023];
        const Sector &s = sectorArray[(y / 256) * kSide + x / 256];
        const Wall &w = wallArray[s.firstwall], &e = wallArray[w.nextpoint];
        double dx = e.x - w.x, dy = e.y - w.y;
        double d = (dx * (y - w.y) - dy * (x - w.x)) / std::sqrt(dx * dx + dy * dy);
        double f = s.floorflags & 2 ? s.floorz + s.floorslope * d / 256.0 : s.floorz;
        double c = s.ceilingflags & 2 ? s.ceilingz + s.ceilingslope * d / 256.0 : s.ceilingz;
        benchmark::DoNotOptimize(c + f);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(SlopeHeightReference)->Name("slopeheight/reference");

} // namespace

BENCHMARK_MAIN();
