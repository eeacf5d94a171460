// The auto-aim target search with 2,000 actors before the player, and an HT double-barrel volley (20 pellets,
// their sparks and smoke) on a map that holds 16,384 sprites.
#include "actordata.h"
#include "aim.h"
#include "concompile.h"
#include "conscript.h"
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
#include "weapons.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

// Times two weapon routines in a one-room map set up in code. The constructor points the engine's
// global arrays at their stores, clears sprites and tiles, then inserts the player, a grid of
// actors and enough filler to reach a wanted sprite count. Each benchmark builds its scene once,
// ahead of its timed loop. The scene lives in globals, so building another replaces it, and the
// volley has to remove what it spawned after each round.
struct Range
{
    int sector = -1;
    int player = -1;

    Range(int32_t flags, int actors, int fillTo)
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        GameFlags = flags;
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        tileSizes[APLAYER].x = 32;
        tileSizes[APLAYER].y = 32;
        tileSizes[LIZTROOP].y = 64;
        g_tile[LIZTROOP].flags |= 0x20;
        g_numPlayers = 1;
        WorldBuilder b;
        sector = b.sector(WorldBuilder::box(-65536, -65536, 65536, 65536), -65536, 0);
        Player_Allocate(0);
        PlayerState &ps = *g_playerState[0];
        ps = PlayerState{};
        g_player[0].connected = 1;
        player = spriteInsert(sector, 10);
        Sprite &s = spriteArray[player];
        // Resetting the whole sprite also resets its sector and status, so both are written again
        // below to agree with the lists spriteInsert put it on.
        s = Sprite{};
        s.picnum = (int16_t)APLAYER;
        s.z = -10240 + PlayerHeight;
        s.cstat = 257;
        s.xsize = 42;
        s.ysize = 36;
        s.sectnum = (int16_t)sector;
        s.statnum = 10;
        ps.spriteIndex = (int16_t)player;
        ps.sector = (int16_t)sector;
        ps.position[2] = -10240;
        ps.horizon = 100 << 16;
        ps.autoAim = 1;
        // Rows of 50 on the positive x side of the player: 2,000 actors make 40 rows, with x from
        // 2000 to 51000 and y from -25000 to 23750, inside the room.
        for (int k = 0; k < actors; k++)
            add(1, 2000 + (k % 50) * 1000, -25000 + (k / 50) * 1250, s.z, (int16_t)LIZTROOP);
        // The player and the actors count towards fillTo, so a fillTo of 0 adds nothing.
        for (int k = actors; spriteCount < fillTo; k++)
            add(5, -60000 + (k % 200) * 600, -60000 + (k / 200) * 600, 0, (int16_t)BULLETHOLE);
    }

    void add(int16_t status, int32_t x, int32_t y, int32_t z, int16_t pic)
    {
        const int i = spriteInsert(sector, status);
        Sprite &sp = spriteArray[i];
        sp = Sprite{};
        sp.x = x;
        sp.y = y;
        sp.z = z;
        sp.picnum = pic;
        sp.xsize = sp.ysize = 32;
        sp.cstat = status == 1 ? 257 : 0;
        sp.sectnum = (int16_t)sector;
        sp.statnum = status;
        sp.extra = 50;
    }
};

void BM_FindAimTarget2000Actors(benchmark::State &state)
{
    Range r(0x01, 2000, 0);
    const int32_t z = spriteArray[r.player].z;
    for (auto _ : state)
    {
        int32_t zvel = 0, angle = 0;
        benchmark::DoNotOptimize(Weapon_FindAimTarget(r.player, 0, SHOTSPARK1, 1280, 1, 0, 0, z, 256, &zvel, &angle));
    }
}
BENCHMARK(BM_FindAimTarget2000Actors);

void BM_HtDoubleBarrelVolley16384Sprites(benchmark::State &state)
{
    Range r(0xC0, 2000, 16384 - 64);
    g_playerState[0]->autoAim = 0;
    std::vector<char> used(MAX_SPRITES);
    // Remembers which slots the scene itself occupies, so that the cleanup can tell the volley's
    // sprites from them.
    for (int i = 0; i < MAX_SPRITES; i++)
        used[i] = spriteArray[i].statnum != SPRITE_FREE;
    for (auto _ : state)
    {
        for (int k = 0; k < 20; k++)
            Weapon_Shoot(r.player, SHOTGUN);
        // The cleanup runs off the clock and gives the volley its free slots back; without it the
        // 64 spare ones would run out.
        state.PauseTiming();
        for (int i = 0; i < MAX_SPRITES; i++)
            if (!used[i] && spriteArray[i].statnum != SPRITE_FREE)
                spriteDelete(i);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HtDoubleBarrelVolley16384Sprites);

} // namespace

BENCHMARK_MAIN();
