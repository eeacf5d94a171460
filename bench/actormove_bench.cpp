// The actor mover's tic on a 1,000-room map with 2,000 awake actors, a tenth of them with built-in behaviour
// (cameras, ooze, billiard balls, pipe bombs), beside the script runs of the same actors without the mover.
#include "actordata.h"
#include "actormove.h"
#include "actorphysics.h"
#include "conscript.h"
#include "concompile.h"
#include "convm.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

// Builds a grid of joined rooms once, fills it with actors, and times two passes over the same
// actor list. One pass is a whole G_MoveActors call, the other only finds the nearest player and
// runs the script of each LIZTROOP actor. Both benchmarks call level() before their timed loop, so
// the build is not measured. They work on the engine's global arrays, and nothing is put back
// between iterations or between benchmarks.
constexpr int kColumns = 40, kRows = 25, kSide = 512; // 1,000 rooms
constexpr int kActors = 2000;

struct Level
{
    // g_script is pointed at this array, so the Level must outlive every script run; the static in
    // level() sees to that.
    int32_t script[32] = {};
    Level()
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        // The lists must be set up before the first spriteInsert below, which takes its sprites
        // from them.
        spriteListsInitDefault();
        GameFlags = 0x01;
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        for (TileSize &t : tileSizes)
            t = {16, 16};
        g_settings = GameSettings{};
        g_settings.playerCount = 1;
        g_myPlayer = 0;
        g_gravity = 176;
        g_randomSeed = 17;
        // The player record has to exist before g_playerState[0] is dereferenced.
        Player_Allocate(0);
        *g_playerState[0] = PlayerState{};
        PlayerState &ps = *g_playerState[0];
        ps.spriteIndex = -1;
        ps.cameraSprite = -1;
        ps.position[0] = ps.previousPosition[0] = kSide / 2;
        ps.position[1] = ps.previousPosition[1] = kSide / 2;

        // The scripted kind: a header and a script that ends at once.
        g_script = script;
        g_scriptSize = 32;
        // actorCode is 8, so the header takes words 8 to 11 and word 12 is the first command.
        script[8] = 30;
        script[12] = CON_ENDA;
        g_tile[LIZTROOP].actorCode = 8;

        WorldBuilder b;
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
                b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -16384, 0);
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
            {
                // Rooms are added row by row with four walls each, so room s owns walls s * 4 to s
                // * 4 + 3. For row 1, column 2, s is 42: its wall 169 meets wall 175 of room 43,
                // and its wall 170 meets wall 328 of room 82.
                int s = row * kColumns + col;
                if (col + 1 < kColumns)
                    join(s * 4 + 1, s, (s + 1) * 4 + 3, s + 1);
                if (row + 1 < kRows)
                    join(s * 4 + 2, s, (s + kColumns) * 4 + 0, s + kColumns);
            }
        const int32_t wired[4] = {CAMERA1, OOZ, QUEBALL, HEAVYHBOMB};
        for (int k = 0; k < kActors; k++)
        {
            // 7919 shares no factor with 1,000, so each run of 1,000 values of k visits every room
            // once and 2,000 actors make two per room. For k = 1 the room is 919: column 39, row
            // 22.
            int s = (k * 7919) % (kColumns * kRows);
            int col = s % kColumns, row = s / kColumns;
            // Every tenth actor takes the next of the four wired tiles, which gives 50 of each and
            // 1,800 scripted ones.
            const int32_t tile = k % 10 == 0 ? wired[(k / 10) % 4] : LIZTROOP;
            int i = actor(s, col * kSide + 64 + (k % 6) * 64, row * kSide + 64 + (k % 5) * 80, tile);
            spriteArray[i].extra = 30;
            spriteArray[i].hitag = tile == CAMERA1 ? 64 : 0;
            spriteArray[i].owner = (int16_t)i;
        }
    }
    static void join(int w, int s, int v, int t)
    {
        wallArray[w].backwall = (int16_t)v;
        wallArray[w].backsector = (int16_t)t;
        wallArray[v].backwall = (int16_t)w;
        wallArray[v].backsector = (int16_t)s;
    }
    static int actor(int sector, int32_t x, int32_t y, int32_t tile)
    {
        int i = spriteInsert(sector, 1);
        Sprite &s = spriteArray[i];
        // This also clears sectnum and statnum, so both are set again below to match the lists the
        // sprite was inserted in.
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = -256;
        s.picnum = (int16_t)tile;
        s.xsize = s.ysize = 32;
        s.clipdist = 32;
        s.sectnum = (int16_t)sector;
        s.statnum = 1;
        g_actor[i] = ActorData{};
        g_actor[i].ceilingZ = -16384;
        g_actor[i].floorZ = 0;
        g_actor[i].stayPutSector = -1;
        g_actor[i].hitDamage = -1;
        g_actor[i].hitTile = -1;
        return i;
    }
};

const Level &level(void)
{
    // Built on the first call, so either benchmark can run alone under a filter.
    static Level l;
    return l;
}

void MoveActorsOurs(benchmark::State &state)
{
    level();
    for (auto _ : state)
        G_MoveActors();
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(MoveActorsOurs)->Name("moveactors/ours/2000");

// The work no mover can skip: each scripted actor's nearest player and script run.
void MoveActorsReference(benchmark::State &state)
{
    level();
    for (auto _ : state)
        for (int i = spriteLists.statusHead[1], next; i >= 0; i = next)
        {
            // Read before the script runs, since a script may delete the actor or move it to
            // another list, and its link would then lead elsewhere.
            next = spriteLists.statusNext[i];
            if (spriteArray[i].picnum != LIZTROOP)
                continue;
            int32_t d = 0;
            const int32_t p = Actor_NearestPlayer(i, &d);
            ConVM_RunActor(i, p, d);
        }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(MoveActorsReference)->Name("moveactors/reference/2000");

} // namespace

BENCHMARK_MAIN();
