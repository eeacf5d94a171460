// Per-call costs of the actor helpers on a 1,000-sector map with 2,000 actors: the clipped move beside the engine's
// sliding move alone, an explosion beside the distance and sight tests it cannot do without, and the interpolation
// of 16,384 values beside a plain blend and copy.
#include "actordata.h"
#include "actorphysics.h"
#include "collision.h"
#include "damage.h"
#include "divide.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "interp.h"
#include "sectorquery.h"
#include "tables.h"
#include "tilelabels.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

// Builds one grid world and times three helpers, each beside a reference loop that does only the
// work the helper cannot avoid. The move and blast benchmarks share the Grid, whose constructor
// fills the engine's global arrays and records which sprites are the mover and the blast's source.
// The interpolation pair shares a separate Values object instead. Both objects are built on first
// use, before the timed loop, and live until the program ends.
constexpr int kColumns = 40, kRows = 25, kSide = 512; // 1,000 rooms
constexpr int kActors = 2000;

// The grid, its actors and the explosion's source, built once.
struct Grid
{
    int mover = -1, source = -1;
    std::vector<WorldPosition> steps; // the mover's changes, round and round
    Grid()
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        GameFlags = 0x01;
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();

        WorldBuilder b;
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
                b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -16384, 0);
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
            {
                // Walls are numbered four to a room in the order the rooms were added. Wall 1 of a
                // room meets wall 3 of the next column, and wall 2 meets wall 0 of the next row.
                // Each border is joined once, from its left or upper room, and the outer walls
                // stay without a neighbour.
                int s = row * kColumns + col;
                if (col + 1 < kColumns)
                    join(s * 4 + 1, s, (s + 1) * 4 + 3, s + 1);
                if (row + 1 < kRows)
                    join(s * 4 + 2, s, (s + kColumns) * 4 + 0, s + kColumns);
            }

        for (int k = 0; k < kActors; k++)
        {
            int s = (k * 7919) % (kColumns * kRows);
            int col = s % kColumns, row = s / kColumns;
            int i = actor(s, col * kSide + 64 + (k % 6) * 64, row * kSide + 64 + (k % 5) * 80, LIZTROOP, 1);
            spriteArray[i].extra = 50;
        }
        // 12 * 40 + 20 = 500, the room in the middle of the grid.
        int centre = (kRows / 2) * kColumns + kColumns / 2;
        mover = actor(centre, (kColumns / 2) * kSide + 256, (kRows / 2) * kSide + 256, LIZTROOP, 1);
        // The source goes on status list 4, apart from the 2,001 actors on list 1, so the
        // reference loop over list 1 does not test it against itself.
        source = actor(centre, (kColumns / 2) * kSide + 200, (kRows / 2) * kSide + 300, HEAVYHBOMB, 4);
        // Angles 0, 37, 74 and so on to 2035 give 56 steps, each about 600 units long and turned a
        // little from the last. The sine table is scaled by 16384, which the shift by 14 takes
        // out, and adding 512, a quarter turn, gives the cosine.
        for (int a = 0; a < 2048; a += 37)
            steps.push_back({(600 * SineTable[(a + 512) & 2047]) >> 14, (600 * SineTable[a & 2047]) >> 14, 0});
    }
    static void join(int w, int s, int v, int t)
    {
        wallArray[w].backwall = (int16_t)v;
        wallArray[w].backsector = (int16_t)t;
        wallArray[v].backwall = (int16_t)w;
        wallArray[v].backsector = (int16_t)s;
    }
    static int actor(int sector, int32_t x, int32_t y, int32_t tile, int16_t status)
    {
        int i = spriteInsert(sector, status);
        Sprite &s = spriteArray[i];
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = -256;
        s.picnum = (int16_t)tile;
        s.xsize = s.ysize = 32;
        s.clipdist = 32;
        s.sectnum = (int16_t)sector;
        s.statnum = status;
        s.owner = -1;
        g_actor[i] = ActorData{};
        g_actor[i].ceilingZ = -16384;
        g_actor[i].floorZ = 0;
        g_actor[i].stayPutSector = -1;
        g_actor[i].hitDamage = -1;
        return i;
    }
    // Puts the mover back at the centre of the map.
    void home(void) const
    {
        // The same point the constructor gave the mover. It goes through spriteSetPosition because
        // writing the coordinates alone would leave sectnum naming the room the mover had walked
        // to.
        WorldPosition pos = {(kColumns / 2) * kSide + 256, (kRows / 2) * kSide + 256, -256};
        spriteSetPosition((int16_t)mover, &pos);
    }
};

const Grid &grid(void)
{
    static Grid g;
    return g;
}

void MoveClippedOurs(benchmark::State &state)
{
    const Grid &g = grid();
    size_t k = 0;
    for (auto _ : state)
    {
        // True for k = 0 and after every 56 moves, so each round starts from the same place,
        // whatever ran before.
        if (k % g.steps.size() == 0)
            g.home();
        benchmark::DoNotOptimize(Actor_MoveClipped(g.mover, &g.steps[k % g.steps.size()], CLIPTYPE_ACTOR));
        k++;
    }
}
BENCHMARK(MoveClippedOurs)->Name("MoveClipped/ours");

void MoveClippedReference(benchmark::State &state)
{
    const Grid &g = grid();
    // Needed only once here: the loop moves the local copies, so the sprite stays at home and can
    // serve as the starting point for each round.
    g.home();
    const Sprite &s = spriteArray[g.mover];
    WorldPosition pos = {s.x, s.y, s.z};
    int16_t sector = s.sectnum;
    size_t k = 0;
    for (auto _ : state)
    {
        if (k % g.steps.size() == 0)
        {
            pos = {s.x, s.y, s.z};
            sector = s.sectnum;
        }
        const WorldPosition &c = g.steps[k % g.steps.size()];
        // The call advances pos and sector through the pointers, so each step starts where the
        // last one ended. A change of 600 becomes 4,915,200, well inside 32 bits.
        benchmark::DoNotOptimize(clipSlideMove(&pos, &sector, c.x * 8192, c.y * 8192, 192, 1024, 1024, CLIPTYPE_ACTOR));
        k++;
    }
}
BENCHMARK(MoveClippedReference)->Name("MoveClipped/reference");

constexpr int32_t kBlastRadius = 4096;

void DamageInRadiusOurs(benchmark::State &state)
{
    const Grid &g = grid();
    for (auto _ : state)
        Actor_DamageInRadius(g.source, kBlastRadius, 10, 20, 30, 40);
}
BENCHMARK(DamageInRadiusOurs)->Name("DamageInRadius/ours");

// The tests no explosion can skip: the distance to every actor and a sight line to each one in reach.
void DamageInRadiusReference(benchmark::State &state)
{
    const Grid &g = grid();
    const Sprite &s = spriteArray[g.source];
    for (auto _ : state)
    {
        int32_t seen = 0;
        for (int j = spriteLists.statusHead[1]; j >= 0; j = spriteLists.statusNext[j])
        {
            const Sprite &t = spriteArray[j];
            // The distance test comes first, so the costlier sight line is traced only for actors
            // in reach. Smaller z is higher, so the line runs between points raised above both
            // sprites.
            if (Actor_SpriteDistance3D(g.source, j) < kBlastRadius &&
                engineLineOfSight(t.x, t.y, t.z - 2048, t.sectnum, s.x, s.y, s.z - 3072, s.sectnum))
                seen++;
        }
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(DamageInRadiusReference)->Name("DamageInRadius/reference");

// 16,384 registered values with deltas of every size.
struct Values
{
    // Interp_Add is given the addresses of the elements of current, so that vector must keep its
    // full size from the start; a resize would leave the registered pointers dangling.
    std::vector<int32_t> current = std::vector<int32_t>(INTERP_MAX), old = std::vector<int32_t>(INTERP_MAX),
                         backup = std::vector<int32_t>(INTERP_MAX);
    Values()
    {
        Interp_Clear();
        for (int k = 0; k < INTERP_MAX; k++)
        {
            // Each value is registered at k * 97, which old keeps for the reference loop, and is
            // changed only afterwards. For k = 14 that is 1358 and then 1122, a delta of -236; the
            // deltas run from -300 to 468.
            current[k] = k * 97;
            Interp_Add(&current[k]);
            current[k] += (k % 13) * 64 - 300;
            old[k] = k * 97;
        }
    }
};

Values &values(void)
{
    static Values v;
    return v;
}

void InterpApplyRestoreOurs(benchmark::State &state)
{
    Values &v = values();
    int32_t fraction = 0;
    for (auto _ : state)
    {
        Interp_Apply(fraction);
        benchmark::DoNotOptimize(v.current.data());
        Interp_Restore();
        // Steps through 16-bit fractions and wraps: the sixteenth step reaches 65584, which the
        // mask turns into 48. As 4099 is odd, all 65,536 fractions come up before one repeats.
        fraction = (fraction + 4099) & 65535;
    }
    state.SetItemsProcessed(state.iterations() * INTERP_MAX);
}
BENCHMARK(InterpApplyRestoreOurs)->Name("InterpApplyRestore/ours");

void InterpApplyRestoreReference(benchmark::State &state)
{
    Values &v = values();
    int32_t fraction = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < INTERP_MAX; k++)
        {
            v.backup[k] = v.current[k];
            // The product is taken in 64 bits because a delta above 32,768 could overflow 32. For
            // k = 0 at fraction 32768, old is 0 and current is -300, so the blend is -150.
            v.current[k] = (int32_t)(v.old[k] + ((((int64_t)v.current[k] - v.old[k]) * fraction) >> 16));
        }
        benchmark::DoNotOptimize(v.current.data());
        // Undone in the reverse order of saving, which would let the earliest copy win if one
        // value were listed twice; here all are distinct.
        for (int k = INTERP_MAX - 1; k >= 0; k--)
            v.current[k] = v.backup[k];
        fraction = (fraction + 4099) & 65535;
    }
    state.SetItemsProcessed(state.iterations() * INTERP_MAX);
}
BENCHMARK(InterpApplyRestoreReference)->Name("InterpApplyRestore/reference");

} // namespace

BENCHMARK_MAIN();
