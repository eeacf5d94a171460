// One tic of the projectile pass with 1,000 rockets and shrinker blasts in flight across a 1,000-sector map, beside
// the floor refresh and clipped move of each shot alone. The shots go back to their starts every other tic, outside
// the timing, so that none reaches a wall.
#include "actordata.h"
#include "actorphysics.h"
#include "divide.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "projectiles.h"
#include "sectorquery.h"
#include "tables.h"
#include "tilelabels.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

constexpr int kColumns = 40, kRows = 25, kSide = 512; // 1,000 rooms
constexpr int kShots = 1000;

struct Start
{
    // Index into spriteArray, fixed when the shot is inserted. It stays valid only while the shot
    // lives, which is why ProjectilesOurs counts the shots after its run.
    int sprite;
    int16_t sector;
    WorldPosition at;
};

// Builds the global map and the shots once, and remembers where each shot started so that reset
// can put it back.
struct Sky
{
    std::vector<Start> starts;
    Sky()
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        memset(g_actor, 0, sizeof(g_actor));
        spriteListsInitDefault();
        GameFlags = 0x01;
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        WorldBuilder b;
        // Row-by-row order makes room s equal to row * 40 + col with four walls from s * 4 on,
        // which the joins below count on.
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
                b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -16384, 0);
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
            {
                const int s = row * kColumns + col;
                if (col + 1 < kColumns)
                    join(s * 4 + 1, s, (s + 1) * 4 + 3, s + 1);
                if (row + 1 < kRows)
                    join(s * 4 + 2, s, (s + kColumns) * 4 + 0, s + kColumns);
            }
        for (int k = 0; k < kShots; k++)
        {
            // Inside the outer ring of rooms, flying every way.
            const int col = 1 + (k * 7) % (kColumns - 2), row = 1 + (k * 13) % (kRows - 2);
            const int sector = row * kColumns + col;
            // Room centre, halfway between the ceiling at -16384 and the floor at 0.
            const WorldPosition at = {col * kSide + 256, row * kSide + 256, -8192};
            const int i = spriteInsert(sector, 4);
            Sprite &s = spriteArray[i];
            s = Sprite{};
            s.picnum = (int16_t)(k % 2 ? RPG : SHRINKSPARK);
            s.xsize = s.ysize = 8; // rockets too small to smoke
            s.sectnum = (int16_t)sector;
            s.statnum = 4;
            s.owner = -1;
            s.vely = -1;
            s.extra = 40;
            // 389 is odd, so the 1,000 shots all get different angles out of 2048.
            s.ang = (int16_t)((k * 389) & 2047);
            s.velx = 600;
            s.velz = (int16_t)((k % 5) * 40 - 80);
            starts.push_back({i, (int16_t)sector, at});
        }
        // The loop above leaves the sprites at the origin; this moves them to their starts.
        reset();
    }
    static void join(int w, int s, int v, int t)
    {
        wallArray[w].backwall = (int16_t)v;
        wallArray[w].backsector = (int16_t)t;
        wallArray[v].backwall = (int16_t)w;
        wallArray[v].backsector = (int16_t)s;
    }
    // Restores position, damage and flags but not angle or velocity, so the shots are expected to
    // keep those in flight. It is const because it changes only the global arrays.
    void reset(void) const
    {
        for (const Start &st : starts)
        {
            spriteSetPosition((int16_t)st.sprite, &st.at);
            g_actor[st.sprite].hitDamage = -1;
            g_actor[st.sprite].flags = 0;
        }
    }
};

const Sky &sky(void)
{
    static Sky s;
    return s;
}

void ProjectilesOurs(benchmark::State &state)
{
    const Sky &s = sky();
    int64_t k = 0;
    for (auto _ : state)
    {
        // k starts at 0 in each call, so the first tic always follows a reset, whatever an earlier
        // benchmark left behind. After that the shots fly two tics from each start.
        if (k++ % 2 == 0)
        {
            state.PauseTiming();
            s.reset();
            state.ResumeTiming();
        }
        World_MoveProjectiles();
    }
    // Walks status list 4 once the timing is over. A shot that has left the list would make the
    // tics cheaper, so a different count turns the run into an error instead of a time.
    int alive = 0;
    for (int i = spriteLists.statusHead[4]; i >= 0; i = spriteLists.statusNext[i])
        alive++;
    if (alive != kShots)
        state.SkipWithError("a shot left the flight");
    state.SetItemsProcessed(state.iterations() * kShots);
}
BENCHMARK(ProjectilesOurs)->Name("projectiles/ours/1000");

void ProjectilesReference(benchmark::State &state)
{
    const Sky &s = sky();
    int64_t k = 0;
    for (auto _ : state)
    {
        if (k++ % 2 == 0)
        {
            state.PauseTiming();
            s.reset();
            state.ResumeTiming();
        }
        for (const Start &st : s.starts)
        {
            const Sprite &p = spriteArray[st.sprite];
            Actor_UpdateZLimits(st.sprite);
            // A full turn is 2048 steps, so adding 512, a quarter turn, reads the cosine from the
            // sine table. The mask wraps the index: angle 1800 reads entry 264. The shift by 14
            // removes the table's scale.
            const WorldPosition change = {(p.velx * SineTable[(p.ang + 512) & 2047]) >> 14,
                                          (p.velx * SineTable[p.ang & 2047]) >> 14, p.velz};
            benchmark::DoNotOptimize(Actor_MoveClipped(st.sprite, &change, CLIPTYPE_RAY));
        }
    }
    state.SetItemsProcessed(state.iterations() * kShots);
}
BENCHMARK(ProjectilesReference)->Name("projectiles/reference/1000");

} // namespace

BENCHMARK_MAIN();
