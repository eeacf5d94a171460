// A world update loop over a grid of rooms built by code: movers, gravity, dodging, blasts, damage, debris,
// spawning, deletion, a dragged sector and interpolation, tic after tic. The missed-write check of thornvel-gl
// and the benchmark of the tracked writes run it; it needs no test framework.
#pragma once

#include "actordata.h"
#include "actorphysics.h"
#include "actorscript.h"
#include "changecount.h"
#include "conscript.h"
#include "damage.h"
#include "debris.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "interp.h"
#include "playerstate.h"
#include "sectorquery.h"
#include "spawn.h"
#include "stacksector.h"
#include "tables.h"
#include "tilelabels.h"
#include "worldbuilder.h"

#include <cstring>
#include <vector>

// Call setUp once, then tic with t counting up from 0, then tearDown. The phase of each periodic
// event comes from t alone, so a skipped or repeated t shifts blasts, deletions and the rotation.
struct WorldLoop
{
    static constexpr int kColumns = 10, kRows = 10, kSide = 1024;
    static constexpr int32_t kScriptWords = 64;
    // g_script points into this array between setUp and tearDown, so the object must stay in place
    // and alive that long.
    int32_t script[kScriptWords] = {};
    int effector = -1;
    std::vector<int> blasts;

    // The grid (floors stepping down eastwards), the tile tables of the first game, two scripted actor kinds and
    // count actors readied as the map's sprites.
    void setUp(int count)
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        engineHooks = {};
        // Stores are cleared before the status and sector lists are built over them, and before
        // any sprite is inserted.
        memset(spriteStore, 0, sizeof(spriteStore));
        memset(g_actor, 0, sizeof(g_actor));
        spriteListsInitDefault();
        stackRebuildGroups(1);
        Interp_Clear();
        GameFlags = 0x01;
        // Wiping the table also wipes actorCode, so this has to come before the script offsets are
        // stored below.
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        g_settings = GameSettings{};
        g_settings.configHandle = 2;
        g_settings.configLoaded = 1;
        g_settings.playerCount = 2;
        g_myPlayer = 0;
        g_gravity = 176;
        g_randomSeed = 17;
        Player_Allocate(0);
        *g_playerState[0] = PlayerState{};

        WorldBuilder b;
        // Rows form the outer loop, so a room's sector number is row * kColumns + col. The
        // placement code and the fixed numbers 55 and 56 rely on this order.
        for (int row = 0; row < kRows; row++)
            for (int col = 0; col < kColumns; col++)
                b.sector(WorldBuilder::box(col * kSide, row * kSide, (col + 1) * kSide, (row + 1) * kSide), -16384,
                         col * 128);
        b.link();
#if THORNVEL_GL
        changeCountersClear();
#endif

        // Two scripted kinds: a prop (strength 10) and an enemy (strength 40, move flags 0x201).
        g_script = script;
        g_scriptSize = kScriptWords;
        const int32_t headers[2][5] = {{TEDDYBEAR, 10, 0, 0, 0}, {LIZTROOP, 40, 0, 0, 0x201}};
        for (int k = 0; k < 2; k++)
        {
            // The blocks start at words 8 and 12, four words each, so neither kind gets offset 0,
            // the value the cleared table holds.
            const int32_t at = 8 + 4 * k;
            for (int w = 0; w < 4; w++)
                script[at + w] = headers[k][1 + w];
            g_tile[headers[k][0]].actorCode = (uint32_t)at;
        }

        for (int k = 0; k < count; k++)
        {
            // 37 shares no factor with 100, so 100 consecutive actors land in 100 different rooms;
            // k = 3 gives 111 % 100 = 11, row 1, column 1. The offsets below reach at most 788 and
            // 728, inside the 1024 wide room.
            const int s = (k * 37) % (kColumns * kRows);
            const int32_t x = (s % kColumns) * kSide + 128 + (k % 7) * 110;
            const int32_t y = (s / kColumns) * kSide + 128 + (k % 5) * 150;
            const int i = mapSprite(s, x, y, -256, k % 4 ? LIZTROOP : TEDDYBEAR);
            Spawn_Sprite(-1, i);
            spriteArray[i].velx = (int16_t)(100 + (k % 9) * 30);
            spriteArray[i].ang = (int16_t)((k * 131) & 2047);
        }
        // Blast sources sit in rooms 0, 23, 46 and 69 on status list 4, which tic does not walk,
        // so they stay put.
        for (int k = 0; k < 4; k++)
            blasts.push_back(
                mapSprite(k * 23, (k * 23 % kColumns) * kSide + 500, (k * 23 / kColumns) * kSide + 500, -256, RPG, 4));

        // A sector that an effector drags around its centre.
        effector = mapSprite(55, 5 * kSide + 512, 5 * kSide + 512, 0, SECTOREFFECTOR, 3);
        g_movingSectorPoints.count = 0;
        // Corners relative to the effector at the room's centre: 5632 - 512 = 5120 is the west
        // edge of column 5.
        const int32_t offsets[4][2] = {{-512, -512}, {512, -512}, {512, 512}, {-512, 512}};
        for (int k = 0; k < 4; k++)
        {
            g_movingSectorPoints.points[k][0] = offsets[k][0];
            g_movingSectorPoints.points[k][1] = offsets[k][1];
        }
        g_actor[effector].scriptWord[1] = 0;
        Interp_SetSectorWalls(55, 1);
        Interp_Add(&sectorArray[55].floorz);
    }

    void tearDown(void)
    {
        Interp_Clear();
        g_script = nullptr;
        g_scriptSize = 0;
    }

    // A sprite as the map places it.
    static int mapSprite(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t statnum = 0)
    {
        int i = spriteInsert(sector, statnum);
        Sprite &s = spriteArray[i];
        // This wipes what spriteInsert stored in the sprite too, so sectnum and statnum are
        // written again below and must match the lists it was inserted in.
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
        g_actor[i].ceilingZ = -16384;
        g_actor[i].hitDamage = -1;
        g_actor[i].stayPutSector = -1;
        return i;
    }

    // One tic of the world.
    void tic(int t)
    {
        // Taken before anything moves, so the old values are those the previous tic ended with.
        Interp_RefreshOldValues();
        for (int list : {1, 2})
            for (int i = spriteLists.statusHead[list], next; i >= 0; i = next)
            {
                // The successor is read first because the calls below may take the sprite off this
                // list.
                next = spriteLists.statusNext[i];
                Actor_UpdateZLimits(i);
                Actor_DodgeProjectile(i);
                // A blocked actor turns by 512 of 2048 units, a quarter turn, and already moves
                // along the new heading in this tic.
                if (!Actor_CanMoveForward(i, CLIPTYPE_ACTOR))
                    spriteTrackedAddShort(&spriteArray[i].ang, 512);
                const Sprite &s = spriteArray[i];
                // The cosine is the sine a quarter turn further on, and the shift by 14 removes
                // the table's scale. The mask wraps the index: 1900 + 512 = 2412 becomes 364.
                const WorldPosition change = {(s.velx * SineTable[(s.ang + 512) & 2047]) >> 14,
                                              (s.velx * SineTable[s.ang & 2047]) >> 14, 0};
                Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
                Actor_ApplyGravity(i);
                g_actor[i].scriptWord[0]++;
            }
        // Tics 9, 19, 29 and 39 use the four sources in turn, and tic 49 starts again with the
        // first.
        if (t % 10 == 9)
            Actor_DamageInRadius(blasts[(size_t)(t / 10) % blasts.size()], 3000, 5, 10, 15, 20);
        // A separate pass after all movement and the blast, so damage left pending in this tic is
        // handled before it ends.
        for (int list : {1, 2})
            for (int i = spriteLists.statusHead[list], next; i >= 0; i = next)
            {
                next = spriteLists.statusNext[i];
                Actor_ApplyPendingDamage(i);
            }
        if (t % 15 == 7)
        {
            // The head is negative when list 1 is empty, and then nothing is spawned or deleted.
            const int victim = spriteLists.statusHead[1];
            if (victim >= 0)
            {
                Actor_SpillGuts(victim, JIBS1, 3);
                Spawn_Sprite(victim, BLOOD);
                Spawn_GlassShards(victim, sectorArray[spriteArray[victim].sectnum].firstwall, 2);
                // Queued last, since the spawns above still use the victim as their source.
                Actor_QueueForDeletion(victim);
            }
        }
        // 16 units a tic make a full turn in 128 tics. The angle is set before the walls are
        // dragged so that they follow this tic's value.
        spriteTrackedSet(spriteArray[effector].ang, (t * 16) & 2047);
        g_actor[effector].scriptWord[2] = 16;
        Actor_DragSectorWalls(effector);
        // Room 56 is the dragged room's eastern neighbour. The height asked for at its centre
        // climbs from 0 to 448 in steps of 64, then starts over.
        sectorAlignFloorSlope(56, 6 * kSide + 512, 5 * kSide + 512, (t % 8) * 64);
    }
};
