// The tic of 16 players walking, turning and jumping through a 1,000-room map with 2,000 sprites, beside the
// floor probe, sliding move and push-out that each player's tic cannot do without.
#include "actordata.h"
#include "collision.h"
#include "concompile.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

constexpr int kColumns = 40, kRows = 25, kSide = 1024; // 1,000 rooms
constexpr int kSprites = 2000;
constexpr int kPlayers = 16;

// Holds no data of its own: the constructor fills the engine's global arrays, so building a second
// one would overwrite the world of the first.
struct Map
{
    Map()
    {
        engineBuildTables();
        divideTableInit();
        // The engine reaches its map through these pointers, so they are set before anything is
        // built or inserted.
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        GameFlags = 0x01;
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        tileSizes[APLAYER].x = 64;
        tileSizes[APLAYER].y = 160;
        g_gravity = 176;
        g_numPlayers = kPlayers;
        WorldBuilder b;
        // Rooms are added row by row, so room s is row * 40 + col and owns walls s * 4 to s * 4 +
        // 3. The joins below and the sprite placement rely on this numbering.
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
                b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -32768, 0);
        // Opens each room to its right and lower neighbours; the left and upper sides are covered
        // when those neighbours had their turn. Room 41 joins its wall 165 to wall 171 of room 42,
        // and its wall 166 to wall 324 of room 81. Walls on the outer edge stay unjoined.
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
            {
                const int s = row * kColumns + col;
                if (col + 1 < kColumns)
                    join(s * 4 + 1, s, (s + 1) * 4 + 3, s + 1);
                if (row + 1 < kRows)
                    join(s * 4 + 2, s, (s + kColumns) * 4 + 0, s + kColumns);
            }
        // The players' own sprites make up the rest of the 2,000.
        for (int k = 0; k < kSprites - kPlayers; k++)
        {
            // 7919 shares no factor with 1,000, so the first 1,000 sprites land in 1,000 different
            // rooms: 0, 919, 838 and so on. The remaining 984 give most rooms a second one.
            const int s = (k * 7919) % (kColumns * kRows);
            const int i = spriteInsert(s, 1);
            Sprite &sp = spriteArray[i];
            // This also clears the sector and status numbers, so both are written again below with
            // the values given to spriteInsert.
            sp = Sprite{};
            // Offsets run from 64 to 704 on both axes, which keeps the sprite inside its 1024-unit
            // room.
            sp.x = (s % kColumns) * kSide + 64 + (k % 6) * 128;
            sp.y = (s / kColumns) * kSide + 64 + (k % 5) * 160;
            sp.picnum = (int16_t)LIZTROOP;
            sp.xsize = sp.ysize = 32;
            sp.clipdist = 32;
            sp.cstat = 257;
            sp.sectnum = (int16_t)s;
            sp.statnum = 1;
            sp.extra = 50;
        }
        for (int p = 0; p < kPlayers; p++)
        {
            // Steps of 61 put the 16 players in different rooms, from 0 to 915.
            const int s = (p * 61) % (kColumns * kRows);
            // Has to come before g_playerState[p] is dereferenced.
            Player_Allocate(p);
            PlayerState &ps = *g_playerState[p];
            ps = PlayerState{};
            const int i = spriteInsert(s, 10);
            Sprite &sp = spriteArray[i];
            sp = Sprite{};
            sp.x = (s % kColumns) * kSide + 512;
            sp.y = (s / kColumns) * kSide + 512;
            sp.z = -10240 + PlayerHeight;
            sp.picnum = (int16_t)APLAYER;
            sp.xsize = 42;
            sp.ysize = 36;
            sp.clipdist = 64;
            sp.cstat = 257;
            sp.sectnum = (int16_t)s;
            sp.statnum = 10;
            // Sprite and player refer to each other: vely carries the player number, and
            // spriteIndex below leads back to the sprite.
            sp.owner = (int16_t)i;
            sp.vely = (int16_t)p;
            sp.extra = 100;
            ps.spriteIndex = (int16_t)i;
            ps.sector = (int16_t)s;
            // Current, previous and bob positions start out equal, so the first tic sees no
            // movement left over from the zeroed state.
            ps.position[0] = ps.previousPosition[0] = ps.bobOrigin[0] = sp.x;
            ps.position[1] = ps.previousPosition[1] = ps.bobOrigin[1] = sp.y;
            ps.position[2] = ps.previousPosition[2] = -10240;
            ps.horizon = 100 << 16;
            ps.lastHealth = 100;
            ps.maxHealth = 100;
            ps.runSpeed = 53200;
            ps.stepHeight = 5120;
            ps.stepHeightLow = 1024;
            ps.onGround = 1;
            // Zero would name sprite 0, which is a real sprite here, so these need an explicit -1.
            ps.cameraSprite = ps.squishTarget = ps.craneSprite = ps.waterSurfaceSprite = -1;
            g_player[p].connected = 1;
            // Chains the players in order 0 to 15 and ends the list with -1.
            g_playerListNext[p] = p + 1 < kPlayers ? p + 1 : -1;
        }
    }
    // Links walls w and v in both directions; s is the sector that owns w, t the one that owns v.
    static void join(int w, int s, int v, int t)
    {
        wallArray[w].backwall = (int16_t)v;
        wallArray[w].backsector = (int16_t)t;
        wallArray[v].backwall = (int16_t)w;
        wallArray[v].backsector = (int16_t)s;
    }
};

const Map &map(void)
{
    // Built on the first call and then shared. The world is not reset between benchmark calls, so
    // a later run starts from wherever the earlier tics left the players.
    static Map m;
    return m;
}

// Each player walks and turns, and jumps now and then.
void setInputs(uint32_t tic)
{
    for (int p = 0; p < kPlayers; p++)
    {
        InputRecord &in = *g_player[p].input;
        in = InputRecord{};
        // The x velocity changes sign every 64 tics and the y velocity every 96, since tic / 3
        // advances once in three tics. Adding p staggers the players, so they neither turn back
        // nor jump together: player 3 has its jump bit set at tic 42, player 0 at tic 45.
        in.velocityX = (int16_t)(((tic + p) & 64) ? 600 : -600);
        in.velocityY = (int16_t)(((tic / 3 + p) & 32) ? 300 : -300);
        in.turning = 16 << 16;
        in.bits = (tic + p) % 45 == 0 ? 1u : 0u;
    }
}

void PlayerTicOurs(benchmark::State &state)
{
    map();
    uint32_t tic = 0;
    for (auto _ : state)
    {
        setInputs(tic++);
        for (int p = 0; p < kPlayers; p++)
            Player_ProcessTic(p);
    }
}
BENCHMARK(PlayerTicOurs)->Name("playertic/ours");

void PlayerTicReference(benchmark::State &state)
{
    map();
    uint32_t tic = 0;
    for (auto _ : state)
    {
        setInputs(tic++);
        for (int p = 0; p < kPlayers; p++)
        {
            // The probes work on local copies of position and sector, so this benchmark never
            // moves a player: each tic starts from the same place and only the inputs differ.
            const PlayerState &ps = *g_playerState[p];
            WorldPosition pos = {ps.position[0], ps.position[1], ps.position[2]};
            int16_t sector = ps.sector;
            int32_t cz, ch, fz, fh;
            clipVerticalBounds(&pos, sector, &cz, &ch, &fz, &fh, 163, 0x10001);
            benchmark::DoNotOptimize(clipSlideMove(&pos, &sector, g_player[p].input->velocityX * 4096,
                                                   g_player[p].input->velocityY * 4096, 164, 1024, 5120, 0x10001));
            benchmark::DoNotOptimize(clipPushOut(&pos, &sector, 164, 1024, 1024, 0x10001, 1));
        }
    }
}
BENCHMARK(PlayerTicReference)->Name("playertic/reference");

} // namespace
BENCHMARK_MAIN();
