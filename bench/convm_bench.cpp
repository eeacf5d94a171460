// The tic time of scripted actors: 500, 2,000 and 8,000 enemies with a typical script (wait, see the player, hunt
// it, make a sound now and then) on a 1,000-room map, each tic every actor's action frame, script and move step.
#include "actordata.h"
#include "actorphysics.h"
#include "concompile.h"
#include "conpriv.h"
#include "conscript.h"
#include "convm.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "osd.h"
#include "playerstate.h"
#include "tables.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Times one tic of script runs for different numbers of actors on the same map. buildWorld
// compiles the script only once, but rebuilds the map, the player and the actors on every call, so
// each run starts from the same state. The timed loop then walks status list 1, finds each actor's
// nearest player and passes player and distance to ConVM_RunActor. Actors are not put back between
// tics, so the world develops as the run goes on.
constexpr int kColumns = 40, kRows = 25, kSide = 512; // 1,000 rooms
// Must equal the tile number in the useractor line of the script, or the placed actors would have
// no script.
constexpr int kTile = 3000;

// An actor with no ai yet takes AWAIT. Within 6000 of the player it turns to ASEEK once it can see
// him, and keeps its present ai while it cannot; the else belongs to the distance test, so only
// being farther off sends it back to AWAIT. The counter block resets itself, so the random sound
// is tried about once in 60 tics.
const char *const kScript = R"(
action AWALK 0 4 5 1 12
move MRUN 120 0
move MSTILL 0 0
ai ASEEK AWALK MRUN 513
ai AWAIT AWALK MSTILL 1
useractor 1 3000 30 AWALK
  ifai 0
    ai AWAIT
  ifpdistl 6000
  {
    ifcansee
      ai ASEEK
  }
  else
    ai AWAIT
  ifcount 60
  {
    resetcount
    ifrnd 64
      soundonce 5
  }
  ifhitweapon
  {
    ifdead
      killit
  }
enda
)";

void join(int w, int s, int v, int t)
{
    wallArray[w].backwall = (int16_t)v;
    wallArray[w].backsector = (int16_t)t;
    wallArray[v].backwall = (int16_t)w;
    wallArray[v].backsector = (int16_t)s;
}

int place(int sector, int32_t x, int32_t y, int32_t tile, int16_t status)
{
    int i = spriteInsert(sector, status);
    Sprite &s = spriteArray[i];
    // Wipes the sector and status numbers too, so they are written again below to agree with the
    // lists the sprite is on.
    s = Sprite{};
    s.x = x;
    s.y = y;
    s.z = 0;
    s.picnum = (int16_t)tile;
    s.xsize = s.ysize = 32;
    s.clipdist = 32;
    s.sectnum = (int16_t)sector;
    s.statnum = status;
    s.owner = -1;
    s.extra = 30;
    g_actor[i] = ActorData{};
    // The previous position starts equal to the present one, so the actor does not seem to have
    // moved before its first tic.
    g_actor[i].prevX = x;
    g_actor[i].prevY = y;
    g_actor[i].ceilingZ = -16384;
    g_actor[i].floorZ = 0;
    g_actor[i].stayPutSector = -1;
    g_actor[i].hitDamage = -1;
    return i;
}

// The map, the script and the player, once; the actors for each run.
void buildWorld(int actors)
{
    static bool ready = false;
    if (!ready)
    {
        engineBuildTables();
        divideTableInit();
        crc32MakeTables();
        GameFlags = 0x01;
        // Drops console text, so that messages do not mix with the results.
        osdSetEchoSink([](const char *) {});
        Con_CompileFromText("BENCH.CON", kScript, (int32_t)strlen(kScript));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        ready = true;
    }
    sectorArray = sectorStore;
    wallArray = wallStore;
    spriteArray = spriteStore;
    // Clears out the actors of the previous run; without this and the list reset, a run of 500
    // could still carry sprites from a larger one.
    memset(spriteStore, 0, sizeof(spriteStore));
    spriteListsInitDefault();
    WorldBuilder b;
    for (int row = 0; row < kRows; row++)
        for (int col = 0; col < kColumns; col++)
            b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -16384, 0);
    for (int row = 0; row < kRows; row++)
        for (int col = 0; col < kColumns; col++)
        {
            int s = row * kColumns + col;
            if (col + 1 < kColumns)
                join(s * 4 + 1, s, (s + 1) * 4 + 3, s + 1);
            if (row + 1 < kRows)
                join(s * 4 + 2, s, (s + kColumns) * 4 + 0, s + kColumns);
        }

    g_myPlayer = 0;
    g_numPlayers = 1;
    // Reset for each run, so every run draws from the same start of the random sequence.
    g_randomSeed = 17;
    Player_Allocate(0);
    PlayerState &ps = *g_playerState[0];
    ps = PlayerState{};
    const int centre = (kRows / 2) * kColumns + kColumns / 2;
    const int32_t cx = (kColumns / 2) * kSide + 256, cy = (kRows / 2) * kSide + 256;
    // Status 10 keeps the player's own sprite off list 1, which the timed loop walks.
    ps.spriteIndex = (int16_t)place(centre, cx, cy, APLAYER, 10);
    ps.decoySprite = ps.cameraSprite = ps.squishTarget = -1;
    ps.position[0] = ps.previousPosition[0] = cx;
    ps.position[1] = ps.previousPosition[1] = cy;
    // The floor is at 0 and z grows downwards, so the view point sits PlayerHeight above it.
    ps.position[2] = ps.previousPosition[2] = -PlayerHeight;
    spriteArray[ps.spriteIndex].extra = 100;

    for (int k = 0; k < actors; k++)
    {
        int s = (k * 7919) % (kColumns * kRows);
        int col = s % kColumns, row = s / kColumns;
        // Offsets reach 432 across and 448 down, inside the 512-unit room. With 8,000 actors a
        // room holds eight, and since 1,000 leaves remainders of 6 and 4 by 7 and 6, no two of
        // them share a spot.
        place(s, col * kSide + 48 + (k % 7) * 64, row * kSide + 48 + (k % 6) * 80, kTile, 1);
    }
}

void RunActorsTic(benchmark::State &state)
{
    const int actors = (int)state.range(0);
    buildWorld(actors);
    for (auto _ : state)
    {
        for (int i = spriteLists.statusHead[1], next; i >= 0; i = next)
        {
            // Taken first, because killit or another command may unlink the actor while its script
            // runs.
            next = spriteLists.statusNext[i];
            int32_t d = 0;
            const int32_t p = Actor_NearestPlayer(i, &d);
            ConVM_RunActor(i, p, d);
        }
        benchmark::DoNotOptimize(g_randomSeed);
    }
    state.SetItemsProcessed(state.iterations() * actors);
}

} // namespace

BENCHMARK(RunActorsTic)->Name("ConVM_RunActor/tic")->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
