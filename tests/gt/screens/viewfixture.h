// The view tests' set-up: a room built by code in the engine's frame with the test tiles, the tile tables of a
// game kind, the player standing in the room, a small script for actor frames, the render list filled by hand,
// and a hash of the game state that drawing must leave alone.
#pragma once

#include "../gameflags.h"
#include "actordata.h"
#include "baselayer.h"
#include "cache.h"
#include "conscript.h"
#include "engine.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "hud.h"
#include "interp.h"
#include "levelsetup.h"
#include "mainloop.h"
#include "mirror.h"
#include "network.h"
#include "playerstate.h"
#include "renderfixture.h"
#include "rotatesprite.h"
#include "settings.h"
#include "tilelabels.h"
#include "view.h"
#include "spawn.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

extern void (*nullPlatformLockHook)(void);

namespace viewtest
{

// The frame lock as thornvel's layer does it: the mirror buffer while a mirror is drawn, else the frame.
struct LockedFrames
{
    static uint8_t *&frame()
    {
        static uint8_t *f = nullptr;
        return f;
    }
    static void lock(void)
    {
        if (!frameTarget.drawingToTile)
            frameTarget.pixels = renderMirrorActive && videoMirrorBuffer ? videoMirrorBuffer : frame();
    }
    std::vector<uint8_t> mirror;
    // Hands out world's frame from now on, with a mirror buffer of its size.
    void use(const renderfixture::RenderWorld &world)
    {
        mirror.assign((size_t)world.width * world.height, 0);
        videoMirrorBuffer = mirror.data();
        frame() = world.frame;
        nullPlatformLockHook = lock;
    }
    ~LockedFrames()
    {
        nullPlatformLockHook = nullptr;
        videoMirrorBuffer = nullptr;
    }
};

constexpr int32_t SCRIPT_WORDS = 4096;

struct ViewWorld : ::testing::Test
{
    renderfixture::RenderWorld world;
    std::deque<std::vector<uint8_t>> pixels;
    std::vector<int32_t> givenTiles; // tiles pointing at pixels above, forgotten when the test ends
    int32_t scriptUsed = 8;
    int32_t player = -1; // the player's sprite

    static int32_t *script()
    {
        static int32_t words[SCRIPT_WORDS];
        return words;
    }

    // The view's own tiles come from a memory cache of the test's; other tests see no cache at all.
    static void startCache()
    {
        static std::vector<uint8_t> memory((16 << 20) + 16);
        uint8_t *p = memory.data();
        p += (16 - ((uintptr_t)p & 15)) & 15;
        cacheInit(&engineCache, p, 16 << 20);
    }
    static void stopCache()
    {
        for (int32_t tile = 30713; tile < MAX_TILES; tile++)
        {
            tilePixels[tile] = nullptr;
            tileLocks[tile] = 0;
            tileSetSize(tile, 0, 0);
        }
        engineCache.base = nullptr;
        engineCache.total = 0;
        engineCache.count = 0;
    }

    void SetUp() override
    {
        startCache();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        engineHooks = {};
        memset(spriteStore, 0, sizeof(spriteStore));
        memset(g_actor, 0, sizeof(g_actor));
        memset(tileDrawnBits, 0, sizeof(tileDrawnBits));
        // Tiles that other tests sized without pixels would be read from ART files the view tests do not have.
        for (int32_t t = 0; t < MAX_TILES; t++)
            if (!tilePixels[t] && (tileSizes[t].x || tileSizes[t].y))
                tileSetSize(t, 0, 0);
        // No tile is bound to a voxel model (engineStart's reset).
        for (int16_t &v : tileVoxelIndex)
            v = -1;
        world.setFrame(320, 200, 0);
        renderfixture::resetViewState();
        r_usenewaspect = 0;
        renderSpriteCount = 0;
        selectGame(0x01);

        WorldBuilder b;
        b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
        b.link();
        renderfixture::dressSector(0, renderfixture::TILE_BRICK, renderfixture::TILE_FLOOR);
        renderfixture::finishWorld();

        memset(script(), 0, sizeof(int32_t) * SCRIPT_WORDS);
        g_script = script();
        g_scriptSize = SCRIPT_WORDS;
        scriptUsed = 8;

        g_settings = GameSettings{};
        g_settings.fov = 90;
        g_settings.cl_viewbob = 1;
        g_settings.r_camrefreshdelay = 120;
        g_settings.r_shadows = 1;
        g_settings.cameraSprite = -1;
        g_settings.hud_scale = 100;
        g_settings.r_size = 4;
        g_settings.showWeapons = 1;
        g_myPlayer = g_viewPlayer = 0;
        g_numPlayers = 1;
        g_netServerHost = nullptr;
        for (int32_t &n : g_playerListNext)
            n = -1;
        videoModeMarker = 200;
        videoRefreshRate = 60;
        totalclock = {};
        g_lastTicClock = {};
        g_drawingSavePicture = 0;
        g_earthquakeTime = 0;
        g_redrawBorder = 0;
        g_mirrorCount = 0;
        g_view = ViewState{};
        g_viewSettings = ViewSettings{};
        g_cameraDistance = 0;
        g_cameraClock = 0;
        g_randomSeed = 1234;
        memset(g_sectorShadeMark, 0, sizeof(g_sectorShadeMark));
        memset(g_sectorViewFlags, 0, sizeof(g_sectorViewFlags));
        Interp_Clear();
        Screen_SeedCosmeticRandom(7);
        // The crosshair's colours are known: the window's set-up then reads no tile from an ART file.
        g_crosshairDefaultColor = {255, 255, 255};
        g_crosshairColor = {-1, -1, -1};
        g_crosshairLastKey = -1 - 256 - 65536; // the key of that colour: already applied

        giveTile(APLAYER, 32, 64, renderfixture::colour(4, 28));
        Player_Allocate(0);
        *g_playerState[0] = PlayerState{};
        player = addSprite((int16_t)APLAYER, 0, 0, 0, 10);
        spriteArray[player].owner = (int16_t)player;
        spriteArray[player].extra = 100;
        PlayerState &p = ps();
        p.position[2] = p.previousPosition[2] = -PlayerHeight;
        p.horizon = p.previousHorizon = 100 << 16;
        p.sector = 0;
        p.spriteIndex = (int16_t)player;
        p.cameraSprite = -1;
        p.craneSprite = -1;
        p.ceilingZ = -16384;
        p.floorZ = 0;
        p.visibility = 512;
        p.modeFlags = PLAYERMODE_GAME;
        p.currentWeapon = 1;
        // The view reads no input: the slot's record goes.
        free(g_player[0].input);
        g_player[0].input = nullptr;
    }

    void TearDown() override
    {
        for (int32_t tile : givenTiles)
            if (tilePixels[tile] && tileLocks[tile] == 255)
            {
                tilePixels[tile] = nullptr;
                tileLocks[tile] = 0;
                tileSetSize(tile, 0, 0);
            }
        stopCache();
        g_script = nullptr;
        g_scriptSize = 0;
        videoModeMarker = 0;
        Screen_DrawTile = rotatesprite;
        selectGame(0x01);
    }

    PlayerState &ps() { return *g_playerState[0]; }

    // The tile tables of a game kind (thornvel's bits), with the built-in flags.
    static void selectGame(int32_t flags)
    {
        GameFlags = formGameFlags(flags);
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
    }

    // Gives the tile a size and a plain colour of the test's own.
    void giveTile(int32_t tile, int32_t w, int32_t h, uint8_t colour)
    {
        pixels.emplace_back((size_t)w * h, colour);
        setTestTile(tile, w, h, pixels.back().data());
        givenTiles.push_back(tile);
    }

    // A map sprite with ActorData at rest (previous position = position, floor and ceiling of its sector).
    int addSprite(int16_t picture, int32_t x, int32_t y, int32_t z, int16_t status, int16_t sector = 0)
    {
        const int i = spriteInsert(sector, status);
        Sprite &s = spriteArray[i];
        s.x = x;
        s.y = y;
        s.z = z;
        s.picnum = picture;
        s.xsize = s.ysize = 32;
        s.owner = -1;
        s.cstat = 0;
        ActorData &a = g_actor[i];
        a = ActorData{};
        a.prevX = x;
        a.prevY = y;
        a.prevZ = z;
        a.floorZ = sectorArray[sector].floorz;
        a.ceilingZ = sectorArray[sector].ceilingz;
        return i;
    }

    // An action of the script: start frame, frame count, views, step, delay, flags; returns its word index.
    int32_t addAction(int32_t start, int32_t frames, int32_t views, int32_t flags = 0)
    {
        const int32_t at = scriptUsed;
        int32_t *w = script();
        w[at] = start;
        w[at + 1] = frames;
        w[at + 2] = views;
        w[at + 3] = 1;
        w[at + 4] = 1;
        w[at + 5] = flags;
        scriptUsed += CON_ACTION_WORDS;
        return at;
    }

    // Gives the tile actor code: a header whose word 1 is the first action.
    void giveActorCode(int32_t tile, int32_t firstAction = 0)
    {
        const int32_t at = scriptUsed;
        script()[at] = 10;
        script()[at + 1] = firstAction;
        scriptUsed += CON_ACTOR_HEADER_WORDS;
        g_tile[tile].actorCode = (uint32_t)at;
    }

    // Puts a copy of the map sprite into the render list, as drawrooms does.
    Sprite &entry(int sprite)
    {
        Sprite &t = renderSpriteList[renderSpriteCount++];
        t = spriteArray[sprite];
        t.owner = (int16_t)sprite;
        return t;
    }

    // The game state that drawing must not change: the map, the sprite lists, ActorData without the drawn
    // picture, the players without their display fields (visibility, drug view) and the gameplay generator.
    static uint32_t gameStateHash()
    {
        uint32_t h = crc32OfBuffer(sectorArray, sizeof(Sector) * MAX_SECTORS, 0);
        h = crc32OfBuffer(wallArray, sizeof(Wall) * MAX_WALLS, h);
        h = crc32OfBuffer(spriteArray, sizeof(Sprite) * MAX_SPRITES, h);
        h = crc32OfBuffer(&spriteLists, sizeof(spriteLists), h);
        for (int32_t i = 0; i < MAX_SPRITES; i++)
        {
            ActorData a = g_actor[i];
            a.playerResetWord = 0;
            h = crc32OfBuffer(&a, sizeof(a), h);
        }
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
            if (g_playerState[p])
            {
                PlayerState s = *g_playerState[p];
                s.visibility = 0;
                s.drugStage = 0;
                s.drugRampStep = 0;
                s.drugPulseStep = 0;
                s.drugViewRange = 0;
                s.drugTimer = 0;
                s.drugMode = 0;
                h = crc32OfBuffer(&s, sizeof(s), h);
            }
        return crc32OfBuffer(&g_randomSeed, sizeof(g_randomSeed), h);
    }
};

} // namespace viewtest
