// One tic of the sector-animation list: 1024 entries (the floors of 256 lifts, 16 of them carrying a player, and
// 768 wall coordinates), beside the bare step of 1024 values toward their goals.
#include "worldbuilder.h"

#include "actordata.h"
#include "gamestate.h"
#include "interp.h"
#include "network.h"
#include "playerstate.h"
#include "sectors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace
{

// Builds one row of 256 square lift sectors in a static Scene and fills the animation list up to
// MAX_SECTOR_ANIMATIONS. SectorAnimationsOurs steps that list and then sets finished lifts going
// again, with the refill inside the timing. The scene is built once, so a later run carries on
// from the heights the earlier one left. SectorAnimationsReference uses none of it and steps two
// plain arrays.
constexpr int kLifts = 256;
constexpr int kPlayers = 16;

// The lifts move up and down between two heights for ever: a finished entry is set again.
struct Scene
{
    Scene()
    {
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        WorldBuilder b;
        for (int k = 0; k < kLifts; k++)
            b.sector(WorldBuilder::box(k * 1024, 0, k * 1024 + 1024, 1024), -65536, 0);
        // Player p stands on lift p * 4, so the 16 players ride lifts 0, 4, 8 and so on up to 60;
        // the player list links them in order and ends with -1.
        for (int p = 0; p < kPlayers; p++)
        {
            Player_Allocate(p);
            PlayerState &ps = *g_playerState[p];
            ps = PlayerState{};
            g_player[p].connected = 1;
            const int i = spriteInsert(p * 4, 10);
            spriteArray[i].statnum = 10;
            spriteArray[i].sectnum = (int16_t)(p * 4);
            spriteArray[i].owner = (int16_t)i;
            ps.spriteIndex = (int16_t)i;
            ps.sector = (int16_t)(p * 4);
            ps.position[2] = -8192;
            g_playerListNext[p] = p + 1 < kPlayers ? p + 1 : -1;
        }
        Interp_Clear();
        Sector_ClearAnimations();
        for (int k = 0; k < kLifts; k++)
            Sector_SetAnimation(k, {ANIM_FLOOR_Z, (int16_t)k}, -4096, 1);
        // Each box has four walls, so wall w belongs to sector w / 4. The goal lies 1 << 20 units
        // off, so these entries last far longer than the lifts' 4096.
        for (int w = 0; g_animations.count < MAX_SECTOR_ANIMATIONS; w++)
            Sector_SetAnimation(w / 4, {(int16_t)(w % 2 ? ANIM_WALL_Y : ANIM_WALL_X), (int16_t)w},
                                (w % 2 ? wallArray[w].y : wallArray[w].x) + (1 << 20), 1);
    }
    void refill()
    {
        // A floor at 0 is sent to -4096, one at another height to 0. A full list ends the loop at
        // its first test.
        for (int k = 0; g_animations.count < MAX_SECTOR_ANIMATIONS && k < kLifts; k++)
            Sector_SetAnimation(k, {ANIM_FLOOR_Z, (int16_t)k}, sectorArray[k].floorz == 0 ? -4096 : 0, 1);
    }
};

Scene &scene(void)
{
    static Scene s;
    return s;
}

void SectorAnimationsOurs(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
    {
        Sector_RunAnimations();
        s.refill();
    }
}
BENCHMARK(SectorAnimationsOurs)->Name("sectoranims/ours");

void SectorAnimationsReference(benchmark::State &state)
{
    static int32_t values[MAX_SECTOR_ANIMATIONS], goals[MAX_SECTOR_ANIMATIONS];
    for (int k = 0; k < MAX_SECTOR_ANIMATIONS; k++)
        goals[k] = k & 1 ? 1 << 20 : -(1 << 20);
    for (auto _ : state)
    {
        for (int k = 0; k < MAX_SECTOR_ANIMATIONS; k++)
            values[k] = goals[k] > 0 ? std::min(goals[k], values[k] + 4) : std::max(goals[k], values[k] - 4);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(SectorAnimationsReference)->Name("sectoranims/reference");

} // namespace
BENCHMARK_MAIN();
