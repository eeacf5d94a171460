// A switch firing a tag that 500 activators hear while the sector-animation list is full (1024 entries in other
// sectors, so the busy test walks all of it for every activator); one pass of 1024 light cyclers and one of 512
// animated walls (screens and force fields).
#include "worldbuilder.h"

#include "actordata.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "interp.h"
#include "levelsetup.h"
#include "network.h"
#include "playerstate.h"
#include "sectors.h"
#include "tables.h"
#include "tilelabels.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

constexpr int kRooms = 1024;
constexpr int kActivators = 500;

// A row of 1024 rooms; the first 500 are doors with an activator of tag 7, the player stands in room 1023.
struct Scene
{
    int switchSprite = -1;

    Scene()
    {
        engineBuildTables();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        memset(g_actor, 0, sizeof(g_actor));
        GameFlags = 0x01;
        GameTiles_InitIdMap();
        WorldBuilder b;
        for (int k = 0; k < kRooms; k++)
        {
            const int s = b.sector(WorldBuilder::box(k * 1024, 0, k * 1024 + 1024, 1024), -16384, 0);
            sectorArray[s].lotag = k < kActivators ? 20 : 0;
            sectorArray[s].extra = 64;
        }
        b.link();
        for (int k = 0; k < kActivators; k++)
            add(k, 8, ACTIVATOR, 7);
        switchSprite = add(kRooms - 1, 0, LIGHTSWITCH, 7);
        Player_Allocate(0);
        PlayerState &ps = *g_playerState[0];
        ps = PlayerState{};
        g_player[0].connected = 1;
        ps.spriteIndex = (int16_t)add(kRooms - 1, 10, APLAYER, 0);
        g_numPlayers = 1;
        Interp_Clear();
        fillAnimations();
    }
    int add(int sector, int status, int32_t tile, int16_t lotag)
    {
        const int i = spriteInsert(sector, status);
        Sprite &s = spriteArray[i];
        s = Sprite{};
        s.x = sector * 1024 + 512;
        s.y = 512;
        s.picnum = (int16_t)tile;
        s.sectnum = (int16_t)sector;
        s.statnum = (int16_t)status;
        s.lotag = lotag;
        return i;
    }
    // 1024 animations of wall coordinates in the rooms without activators.
    static void fillAnimations(void)
    {
        Sector_ClearAnimations();
        for (int w = 4 * kActivators; g_animations.count < MAX_SECTOR_ANIMATIONS; w++)
            Sector_SetAnimation(w / 4, {(int16_t)(w % 2 ? ANIM_WALL_Y : ANIM_WALL_X), (int16_t)w},
                                (w % 2 ? wallArray[w].y : wallArray[w].x) + (1 << 20), 1);
    }
};

void BM_SwitchFires500Activators(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state)
    {
        spriteArray[scene.switchSprite].picnum = (int16_t)LIGHTSWITCH;
        benchmark::DoNotOptimize(Sector_ActivateSwitch(0, scene.switchSprite, 1));
        state.PauseTiming();
        Scene::fillAnimations();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitchFires500Activators);

void BM_Cyclers1024AndAnimatedWalls512(benchmark::State &state)
{
    Scene scene;
    g_cyclerCount = 0;
    for (int k = 0; k < MAX_CYCLERS; k++)
        g_cyclers[g_cyclerCount++] = CyclerRecord{(int16_t)k, (int16_t)(k * 7), 0, 24, 0, 1};
    g_animatedWallCount = 0;
    for (int k = 0; k < MAX_ANIMATED_WALLS; k++)
    {
        const int w = 4 * k + 1;
        Wall &wall = wallArray[w];
        if (k % 2)
        {
            wall.picnum = (int16_t)SCREENBREAK1;
            g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)w, -1};
        }
        else
        {
            wall.cstat = 0x10;
            wall.maskpicnum = (int16_t)W_FORCEFIELD;
            g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)w, 0};
        }
    }
    for (auto _ : state)
    {
        Sector_UpdateCyclers();
        Sector_AnimateWalls();
    }
}
BENCHMARK(BM_Cyclers1024AndAnimatedWalls512);

} // namespace

BENCHMARK_MAIN();
