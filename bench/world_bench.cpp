// One tic of the world update on a 1,000-room map with 500, 2,000 and 8,000 sprites, three in four of them asleep
// and the rest loose debris, beside the walk of the same lists with the nearest-player search that no tic can do
// without.
#include "actordata.h"
#include "actorphysics.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "settings.h"
#include "tables.h"
#include "tilelabels.h"
#include "world.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

// Times the world update on a grid of square rooms against a bare walk of the sprite lists. The
// build step resets the global map, sprites, actors, settings and random seed, joins neighbouring
// rooms, and spreads sleepers and debris around a player in the middle. The update benchmark
// changes that state as it runs, so it rebuilds at intervals with the clock stopped; the reference
// only reads, so one build is enough.
constexpr int kColumns = 40, kRows = 25, kSide = 512; // 1,000 rooms
constexpr int kRebuildTics = 64;                      // the sleepers wake and the debris settles: start again

// Makes wall w of sector s and wall v of sector t two sides of one opening. Both walls are
// written, since each must name the other and the sector behind it.
void join(int w, int s, int v, int t)
{
    wallArray[w].backwall = (int16_t)v;
    wallArray[w].backsector = (int16_t)t;
    wallArray[v].backwall = (int16_t)w;
    wallArray[v].backsector = (int16_t)s;
}

int place(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t status)
{
    const int i = spriteInsert(sector, status);
    Sprite &s = spriteArray[i];
    s = Sprite{};
    s.x = x;
    s.y = y;
    s.z = z;
    s.picnum = (int16_t)tile;
    s.xsize = s.ysize = 32;
    s.clipdist = 32;
    s.sectnum = (int16_t)sector;
    s.statnum = status;
    s.owner = -1;
    s.extra = 30;
    // The actor record is separate from the sprite and is indexed by the same slot, so it is reset
    // along with it.
    g_actor[i] = ActorData{};
    g_actor[i].ceilingZ = -16384;
    g_actor[i].stayPutSector = -1;
    g_actor[i].hitDamage = -1;
    return i;
}

void build(int sprites)
{
    static bool once = false;
    // The lookup tables do not depend on the map, so rebuilds skip them.
    if (!once)
    {
        engineBuildTables();
        divideTableInit();
        once = true;
    }
    sectorArray = sectorStore;
    wallArray = wallStore;
    spriteArray = spriteStore;
    memset(spriteStore, 0, sizeof(spriteStore));
    memset(g_actor, 0, sizeof(g_actor));
    spriteListsInitDefault();
    GameFlags = 0x01;
    GameTiles_InitIdMap();
    GameTiles_SetDefaultFlags();
    g_settings = GameSettings{};
    g_settings.playerCount = 1;
    g_numPlayers = 1;
    g_myPlayer = 0;
    // A fixed seed starts every build from the same random sequence, which keeps runs comparable.
    g_randomSeed = 17;

    WorldBuilder b;
    for (int row = 0; row < kRows; row++)
        for (int col = 0; col < kColumns; col++)
            b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -16384, 0);
    for (int row = 0; row < kRows; row++)
        for (int col = 0; col < kColumns; col++)
        {
            // Each room owns four consecutive walls, so wall n of room s is s * 4 + n. Room 0
            // meets room 1 through walls 1 and 7, and room 40 below it through walls 2 and 160.
            const int s = row * kColumns + col;
            if (col + 1 < kColumns)
                join(s * 4 + 1, s, (s + 1) * 4 + 3, s + 1);
            if (row + 1 < kRows)
                join(s * 4 + 2, s, (s + kColumns) * 4 + 0, s + kColumns);
        }

    Player_Allocate(0);
    PlayerState &ps = *g_playerState[0];
    ps = PlayerState{};
    // Row 12, column 20: room 500, with the player at its middle, 10496, 6400.
    const int centre = (kRows / 2) * kColumns + kColumns / 2;
    const int32_t px = (kColumns / 2) * kSide + 256, py = (kRows / 2) * kSide + 256;
    const int me = place(centre, px, py, 0, APLAYER, 10);
    spriteArray[me].extra = 100;
    spriteArray[me].owner = (int16_t)me;
    ps.spriteIndex = (int16_t)me;
    ps.sector = (int16_t)centre;
    ps.cameraSprite = -1;
    ps.lastAttacker = -1;
    ps.decoySprite = -1;
    ps.position[0] = ps.previousPosition[0] = px;
    ps.position[1] = ps.previousPosition[1] = py;
    ps.position[2] = ps.previousPosition[2] = -PlayerHeight;

    const int32_t debris[] = {BLOODSPLAT1, MONEY, SHELL, JIBS2, SCRAP3, NEON1};
    // The player is one of the requested sprites, hence one fewer here.
    for (int k = 0; k < sprites - 1; k++)
    {
        // 7919 shares no factor with 1,000, so any 1,000 consecutive k visit every room once: 0,
        // 919, 838 and so on. The offsets below reach at most 384, which keeps each sprite inside
        // its 512-wide room.
        const int s = (k * 7919) % (kColumns * kRows);
        const int32_t x = (s % kColumns) * kSide + 64 + (k % 6) * 64;
        const int32_t y = (s / kColumns) * kSide + 64 + (k % 5) * 80;
        if (k % 4 != 3)
            place(s, x, y, 0, k % 2 ? LIZTROOP : TEDDYBEAR, 2);
        else
        {
            // Debris starts 4096 above the floor, moving. For k = 3 that is room 757, the first
            // tile of the table and angle 393.
            const int i = place(s, x, y, -4096, debris[(k / 4) % 6], 5);
            spriteArray[i].velx = 30;
            spriteArray[i].ang = (int16_t)((k * 131) & 2047);
        }
    }
}

void WorldOurs(benchmark::State &state)
{
    const int sprites = (int)state.range(0);
    build(sprites);
    int tic = 0;
    for (auto _ : state)
    {
        // The count rises before the test, so the first rebuild comes ahead of the 64th tic.
        if (++tic % kRebuildTics == 0)
        {
            state.PauseTiming();
            build(sprites);
            state.ResumeTiming();
        }
        g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
        G_MoveWorld();
    }
}
BENCHMARK(WorldOurs)->Name("worldupdate/ours")->Arg(500)->Arg(2000)->Arg(8000);

// Every list walked, and the nearest player of every sleeper found.
void WorldReference(benchmark::State &state)
{
    build((int)state.range(0));
    for (auto _ : state)
    {
        // The sum, handed to DoNotOptimize, keeps the compiler from dropping the walk; adding the
        // shade makes each step read the sprite itself.
        int32_t sum = 0;
        for (int list = 0; list < 16; list++)
            for (int i = spriteLists.statusHead[list]; i >= 0; i = spriteLists.statusNext[i])
            {
                int32_t d = 0;
                if (list == 2)
                    sum += Actor_NearestPlayer(i, &d) + d;
                sum += spriteArray[i].shade;
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WorldReference)->Name("worldupdate/reference")->Arg(500)->Arg(2000)->Arg(8000);

} // namespace

BENCHMARK_MAIN();
