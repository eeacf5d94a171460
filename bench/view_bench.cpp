// The view at 1920x1080: the sprite pass over a full render list of 2,560 entries beside the copy that refills
// it (what the pass adds to the list's upkeep), and a whole player view of a room with 48 actors beside the
// renderer's own passes from the same camera (what the view's camera, passes and sprite rules add).
#include "renderfixture.h"
#include "worldbuilder.h"

#include "actordata.h"
#include "conscript.h"
#include "engine.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "maskedpass.h"
#include "playerstate.h"
#include "settings.h"
#include "tilelabels.h"
#include "view.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

constexpr int32_t SCRIPT_WORDS = 256;
constexpr int32_t ACTORS = 48;

struct Scene
{
    renderfixture::RenderWorld world;
    std::vector<std::vector<uint8_t>> pictures;
    int32_t script[SCRIPT_WORDS] = {};
    std::vector<Sprite> list;

    Scene()
    {
        for (int16_t &v : tileVoxelIndex)
            v = -1;
        world.setFrame(1920, 1080, 0);
        renderfixture::resetViewState();
        r_usenewaspect = 0;
        GameFlags = 0x01;
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        WorldBuilder b;
        b.sector(WorldBuilder::box(-8192, -8192, 8192, 8192), -16384, 0);
        b.link();
        renderfixture::dressSector(0);
        renderfixture::finishWorld();

        // Actors of five views with an action each, in rows in front of the camera.
        const int16_t enemy = 4400;
        pictures.reserve(8);
        for (int k = 0; k < 5; k++)
        {
            pictures.emplace_back(48 * 80, (uint8_t)(40 + 8 * k));
            setTestTile(enemy + k, 48, 80, pictures.back().data());
        }
        g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE;
        script[8] = 10;
        g_tile[enemy].actorCode = 8;
        const int32_t action = 12;
        script[action + 1] = 1;
        script[action + 2] = 5;
        g_script = script;
        g_scriptSize = SCRIPT_WORDS;
        for (int i = 0; i < ACTORS; i++)
        {
            const int s = spriteInsert(0, 1);
            Sprite &sp = spriteArray[s];
            sp.x = 1000 + (i % 8) * 700;
            sp.y = -3000 + (i / 8) * 1000;
            sp.z = 0;
            sp.picnum = enemy;
            sp.xsize = sp.ysize = 32;
            sp.ang = (int16_t)(i * 97 & 2047);
            sp.extra = 10;
            sp.owner = -1;
            g_actor[s] = ActorData{};
            g_actor[s].prevX = sp.x - 40;
            g_actor[s].prevY = sp.y;
            g_actor[s].prevZ = sp.z;
            g_actor[s].scriptWord[4] = action;
        }
        pictures.emplace_back(48 * 80, (uint8_t)100);
        setTestTile(APLAYER, 48, 80, pictures.back().data());

        g_settings.fov = 90;
        g_settings.cl_viewbob = 1;
        g_settings.r_shadows = 1;
        g_settings.cameraSprite = -1;
        g_settings.r_size = 4;
        g_myPlayer = g_viewPlayer = 0;
        g_numPlayers = 1;
        videoModeMarker = 200;
        Player_Allocate(0);
        PlayerState &p = *g_playerState[0];
        p = PlayerState{};
        const int self = spriteInsert(0, 10);
        spriteArray[self] = Sprite{};
        spriteArray[self].picnum = (int16_t)APLAYER;
        spriteArray[self].x = -2000;
        spriteArray[self].xsize = spriteArray[self].ysize = 32;
        spriteArray[self].owner = (int16_t)self;
        spriteArray[self].sectnum = 0;
        spriteArray[self].statnum = 10;
        p.spriteIndex = (int16_t)self;
        p.position[0] = p.previousPosition[0] = -2000;
        p.position[2] = p.previousPosition[2] = -8192;
        p.horizon = p.previousHorizon = 100 << 16;
        p.cameraSprite = p.craneSprite = -1;
        p.ceilingZ = -16384;
        p.visibility = 512;
        p.modeFlags = PLAYERMODE_GAME;
        g_actor[self].floorZ = 0;
        g_actor[self].ceilingZ = -16384;
        totalclock.ticks = 400;
        totalclock.fixed = (int64_t)400 << 32;

        // A full render list: the map's sprites again and again, as many views of a crowded level collect.
        for (int32_t i = 0; i < RENDER_SPRITE_LIST_SIZE; i++)
        {
            const int s = i % ACTORS;
            Sprite t = spriteArray[s];
            t.owner = (int16_t)s;
            list.push_back(t);
        }
    }

    void refill()
    {
        memcpy(renderSpriteList, list.data(), sizeof(Sprite) * list.size());
        renderSpriteCount = (int32_t)list.size() - 4;
    }
};

Scene &scene()
{
    static Scene s;
    return s;
}

void viewSpritesOurs(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
    {
        s.refill();
        Screen_PrepareViewSprites(-2000, 0, -8192, 0, 32768);
        benchmark::ClobberMemory();
    }
}

void viewSpritesReference(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
    {
        s.refill();
        benchmark::ClobberMemory();
    }
}

void playerViewOurs(benchmark::State &state)
{
    scene();
    for (auto _ : state)
    {
        Screen_DrawPlayerView(0);
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void playerViewReference(benchmark::State &state)
{
    scene();
    for (auto _ : state)
    {
        drawrooms(-2000, 0, -8192, 0, 100 << 16, 0);
        renderMaskedPass();
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(viewSpritesOurs)->Name("view_sprites/ours/2560");
BENCHMARK(viewSpritesReference)->Name("view_sprites/reference/2560");
BENCHMARK(playerViewOurs)->Name("player_view_1920x1080/ours");
BENCHMARK(playerViewReference)->Name("player_view_1920x1080/reference");

} // namespace
BENCHMARK_MAIN();
