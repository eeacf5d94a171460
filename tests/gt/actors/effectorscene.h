// A level of moving sectors built by code: a row of rooms, each with a sector cut out of it that an effector of a
// chosen type moves, lights or times, set up as the level's set-up leaves it, and a player standing in the first.
// The determinism and missed-write tests and the effector benchmark run it; it needs no test framework.
#pragma once

#include "actordata.h"
#include "actorphysics.h"
#include "changecount.h"
#include "conscript.h"
#include "divide.h"
#include "effectors.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "interp.h"
#include "levelsetup.h"
#include "playerstate.h"
#include "spawn.h"
#include "stacksector.h"
#include "tables.h"
#include "tilelabels.h"
#include "worldbuilder.h"

#include <cstring>
#include <vector>

// Builds a small world directly in the engine's global arrays and advances it tic by tic, so that
// its state can be compared as one number. setUp resets the shared state, lays out the rooms, then
// has place put an effector, its partners and a prop in each one; sprite makes each of these. tic
// then moves the effectors, and hash sums up the result. Since the state is global, only one scene
// can be live at a time, and setUp must come before tic or hash. Calling setUp again starts afresh
// from the same seed.
struct EffectorScene
{
    // Room k spans x from 4096k to 4096k + 4096, with a square hole 1024 wide in its middle: room
    // 0's runs from 1536 to 2560 on both axes, centred on 2048, which is kInner * 2.
    static constexpr int32_t kRoom = 4096, kInner = 1024;
    // The effector sprites in room order, so effectors[k] is the one in room k. Partners such as
    // the pivot of type 0 are not in it.
    std::vector<int> effectors;

    // Every type with a rule, in the order the rooms take them.
    static std::vector<int16_t> everyType(void)
    {
        // Type 1 is left out because place makes it as the pivot of type 0.
        return {0,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  19,  20, 21,
                22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 49, 50, 128, 130, 131};
    }

    // The engine tables, the first game's tile tables, the rooms in a row along x and their effectors.
    void setUp(int rooms, const std::vector<int16_t> &types)
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        engineHooks = {};
        memset(spriteStore, 0, sizeof(spriteStore));
        memset(g_actor, 0, sizeof(g_actor));
        spriteListsInitDefault();
        Interp_Clear();
        GameFlags = 0x01;
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        g_settings = GameSettings{};
        g_settings.configHandle = 2;
        g_settings.configLoaded = 1;
        g_settings.playerCount = 1;
        g_myPlayer = 0;
        g_viewPlayer = 0;
        g_netServerHost = nullptr;
        for (int p = 0; p < MAX_PLAYERS; p++)
            g_playerListNext[p] = -1;
        // A fixed seed makes two set-ups with the same arguments run alike; tic draws from it and
        // hash includes it.
        g_randomSeed = 17;
        g_globalRandom = 0;
        g_earthquakeTime = 0;
        // place appends to this table and stores indexes into it, so a second set-up has to start
        // again from zero.
        g_movingSectorPoints.count = 0;
        memset(g_spawnPoints, 0, sizeof(g_spawnPoints));
        effectors.clear();

        WorldBuilder b;
        for (int k = 0; k < rooms; k++)
        {
            // Sector 2k is the room and sector 2k + 1 the square cut out of it; the rest of the
            // code relies on this numbering.
            const int32_t x0 = k * kRoom, x1 = x0 + kInner + kInner / 2, x2 = x1 + kInner;
            const int32_t y1 = kInner + kInner / 2, y2 = y1 + kInner;
            b.sector(WorldBuilder::box(x0, 0, x0 + kRoom, kRoom), -16384, 0);
            // The hole must be added before the next sector, so that its walls follow the room's
            // four outer ones; firstwall + 4 below depends on that.
            b.loop(2 * k, {{x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}});
            b.sector(WorldBuilder::box(x1, y1, x2, y2), -16384, 0);
            // Joined by hand: the hole's walls and the cut-out sector's run the other way between the same points.
            const int room = sectorArray[2 * k].firstwall + 4, inner = sectorArray[2 * k + 1].firstwall;
            const int pairs[4][2] = {
                {room + 0, inner + 2}, {room + 1, inner + 1}, {room + 2, inner + 0}, {room + 3, inner + 3}};
            for (const auto &p : pairs)
            {
                // Each pair is linked in both directions. Hole wall 0 runs from (x1, y2) to (x2,
                // y2) and inner wall 2 runs back, so each becomes the other's backwall.
                wallArray[p[0]].backwall = (int16_t)p[1];
                wallArray[p[0]].backsector = (int16_t)(2 * k + 1);
                wallArray[p[1]].backwall = (int16_t)p[0];
                wallArray[p[1]].backsector = (int16_t)(2 * k);
            }
        }
#if THORNVEL_GL
        changeCountersClear();
#endif
        // Types repeat when there are more rooms than types: with the 39 of everyType, room 39
        // gets type 0 again. The list must not be empty.
        for (int k = 0; k < rooms; k++)
            place(k, types[(size_t)k % types.size()]);

        Player_Allocate(0);
        PlayerState &ps = *g_playerState[0];
        // Clears what an earlier run left in the player, which hash would otherwise pick up.
        ps = PlayerState{};
        const int i = sprite(1, kInner * 2, kInner * 2, 0, APLAYER, 10);
        spriteArray[i].owner = (int16_t)i;
        spriteArray[i].extra = 100;
        ps.spriteIndex = (int16_t)i;
        // Sector 1 is the cut-out square of room 0, so the player stands on the first effector's
        // sector.
        ps.sector = 1;
        ps.cameraSprite = -1;
        ps.onGround = 1;
        ps.position[0] = ps.previousPosition[0] = ps.bobOrigin[0] = kInner * 2;
        ps.position[1] = ps.previousPosition[1] = ps.bobOrigin[1] = kInner * 2;
        // Height grows downwards: the floor is at 0 and the ceiling at -16384, so a negative z
        // puts the player's view above the floor.
        ps.position[2] = ps.previousPosition[2] = -PlayerHeight;
    }

    // Clears only the interpolation list. Sectors, sprites and the player stay as they are until
    // the next setUp.
    void tearDown(void)
    {
        Interp_Clear();
    }

    static int sprite(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t statnum)
    {
        const int i = spriteInsert(sector, statnum);
        Sprite &s = spriteArray[i];
        // This wipes the whole sprite after spriteInsert has filed it under its sector and status,
        // so both numbers are written again below to agree with the lists.
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = z;
        s.picnum = (int16_t)tile;
        s.xsize = s.ysize = 32;
        s.clipdist = 32;
        s.sectnum = (int16_t)sector;
        s.statnum = statnum;
        s.owner = -1;
        g_actor[i] = ActorData{};
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        g_actor[i].hitDamage = -1;
        g_actor[i].stayPutSector = -1;
        return i;
    }

    // Room k's effector of the type, its partners and a prop on its sector.
    void place(int k, int16_t type)
    {
        const int room = 2 * k, inner = 2 * k + 1;
        Sector &sec = sectorArray[inner];
        const int32_t cx = k * kRoom + kInner * 2, cy = kInner * 2;
        sec.extra = 64;
        int32_t z = 0;
        // Halfway between floor and ceiling for these types; the others sit on the floor.
        if (type == 13 || type == 18 || type == 21 || type == 35 || type == 130 || type == 131)
            z = -8192;
        const int e = sprite(inner, cx, cy, z, SECTOREFFECTOR, 3);
        Sprite &s = spriteArray[e];
        ActorData &a = g_actor[e];
        s.cstat = 0x8000;
        s.xsize = s.ysize = 0;
        s.lotag = type;
        s.hitag = (int16_t)(k + 1);
        s.owner = (int16_t)e;
        s.vely = sec.extra;
        // The moving-sector registration of every type that redraws its walls.
        a.scriptWord[1] = g_movingSectorPoints.count;
        for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            g_movingSectorPoints.points[g_movingSectorPoints.count][0] = wallArray[w].x - cx;
            g_movingSectorPoints.points[g_movingSectorPoints.count][1] = wallArray[w].y - cy;
            g_movingSectorPoints.count++;
        }
        auto locator = [&](int32_t x, int16_t number)
        {
            // Locators go in the surrounding room, not the cut-out square, and share the
            // effector's hitag, k + 1.
            const int l = sprite(room, x, cy, 0, LOCATORS, 7);
            spriteArray[l].lotag = number;
            spriteArray[l].hitag = (int16_t)(k + 1);
        };
        switch (type)
        {
        case 0:
        {
            const int pivot = sprite(inner, cx, cy, 0, SECTOREFFECTOR, 3);
            spriteArray[pivot].lotag = 1;
            spriteArray[pivot].hitag = s.hitag;
            g_actor[pivot].scriptWord[0] = 1;
            // The effector finds its pivot through owner, replacing the link to itself set above.
            // Both stand at the same point, the centre the wall offsets were measured from.
            s.owner = (int16_t)pivot;
            sec.floorflags |= 64;
            break;
        }
        case 2:
            a.scriptWord[4] = 1;
            s.hitag = 4;
            break;
        case 3:
        case 13:
        case 16:
        case 20:
            // Type 20 keeps a wall index here, the second wall of its square, where the others
            // hold a plain 1.
            a.scriptWord[2] = type == 20 ? sec.firstwall + 1 : 1;
            a.scriptWord[4] = 1;
            a.scriptWord[0] = type == 13 ? -12000 : 1;
            a.scriptWord[3] = type == 16 ? sec.ceilingz : 1;
            if (type == 20)
            {
                a.scriptWord[1] = sec.firstwall + 1;
                a.scriptWord[3] = 16;
                s.vely = 2048;
            }
            break;
        case 5:
        case 6:
        case 14:
        case 30:
            // At 1024 either side of the centre, both locators clear the hole, which reaches only
            // 512 each way.
            locator(cx - kInner, 1);
            locator(cx + kInner, 0);
            s.owner = -1;
            a.scriptWord[0] = room;
            a.scriptWord[3] = 0;
            a.scriptWord[4] = type == 30 ? 1 : 0;
            a.scriptWord[9] = -1;
            s.extra = 1;
            break;
        case 8:
        case 9:
        case 12:
        case 18:
        case 21:
        case 31:
        case 32:
        case 36:
            a.scriptWord[0] = 1;
            a.scriptWord[1] = -4096;
            a.scriptWord[3] = 1;
            s.hitag = type == 18 ? 8 : s.hitag;
            break;
        case 11:
        case 15:
        case 26:
            // Type 26 keeps the centre's x and y in these two words; type 15 keeps only x, with 1
            // in the other.
            a.scriptWord[3] = type == 11 ? 2 : cx;
            a.scriptWord[4] = type == 26 ? cy : 1;
            s.velz = 128;
            break;
        case 22:
            a.scriptWord[0] = room;
            a.scriptWord[1] = 1;
            break;
        case 25:
            a.scriptWord[3] = -12000;
            a.scriptWord[4] = 1;
            break;
        case 28:
            a.scriptWord[0] = 0;
            break;
        case 35:
            a.scriptWord[4] = -16384;
            break;
        case 128:
            a.scriptWord[1] = 20;
            a.scriptWord[2] = sec.firstwall;
            break;
        // Types without a case, such as 4, 10 and 130, run with the common set-up alone.
        default:
            break;
        }
        // 200 units off centre on both axes is still inside the square, so the prop stands on the
        // effector's sector.
        const int p = sprite(inner, cx + 200, cy + 200, 0, TEDDYBEAR, 0);
        spriteArray[p].cstat = 16;
        effectors.push_back(e);
    }

    // One tic of the effectors' share of the world update.
    void tic(int t)
    {
        // Must come before the moves, so that the old values are those from the start of the tic.
        Interp_RefreshOldValues();
        g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
        if (g_earthquakeTime > 0)
            g_earthquakeTime--;
        // Zeroed every tic so that a push from the previous one does not carry over.
        if (g_playerState[0])
            g_playerState[0]->pushVelocity[0] = g_playerState[0]->pushVelocity[1] = 0;
        World_MoveEffectors();
        World_TiltWaveFloors();
        (void)t;
    }

    // FNV-1a over the sectors, walls, sprites in use with their ActorData, the player and the generator.
    static uint64_t hash(void)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void *p, size_t n)
        {
            for (size_t k = 0; k < n; k++)
                h = (h ^ ((const uint8_t *)p)[k]) * 1099511628211ull;
        };
        mix(sectorArray, sizeof(Sector) * (size_t)sectorCount);
        mix(wallArray, sizeof(Wall) * (size_t)wallCount);
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
            {
                // Mixing in the slot number makes the same sprite in another slot give another
                // hash.
                mix(&i, sizeof(i));
                mix(&spriteArray[i], sizeof(Sprite));
                mix(&g_actor[i], sizeof(ActorData));
            }
        if (g_playerState[0])
            mix(g_playerState[0], sizeof(PlayerState));
        mix(&g_randomSeed, sizeof(g_randomSeed));
        return h;
    }
};
