// Set-up of the script VM tests: two rooms built by code, a CON script compiled from text, the local player, the
// actors the script runs on, and recorders in place of the player, sector, weapon, screen and sound services.
#pragma once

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
#include "../gameflags.h"
#include "maprecords.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "spritesound.h"
#include "tables.h"
#include "tiles.h"
#include "worldbuilder.h"

#include "capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// What the script asked of the other subsystems, one line per call.
struct ServiceLog
{
    // The list is a function-local static, created on first use and shared by the recorders, with
    // the calls in the order they were made. It outlives a test, so SetUp has to clear it.
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> c;
        return c;
    }
    // The format may name fewer than two numbers, as snprintf ignores surplus arguments: "palette"
    // with 0 logs just "palette". A line is cut at 95 characters.
    static void add(const char *format, int a, int b = 0)
    {
        char line[96];
        snprintf(line, sizeof(line), format, a, b);
        calls().push_back(line);
    }
    // Sounds the recorder treats as playing on a sprite: {sprite, sound}.
    static std::vector<std::pair<int, int>> &playing()
    {
        // The recorders read this list but do not write it: play logs a sound without marking it
        // as playing. A test that wants isPlaying or hasSound to answer 1 must push the pair
        // itself, sprite first.
        static std::vector<std::pair<int, int>> p;
        return p;
    }
    static int32_t targetDistance; // what the shot trace reports
    static int32_t targetHit;
    static int32_t frontDistance;

    static int32_t play(int32_t sound, int32_t sprite)
    {
        add("sound %d on %d", sound, sprite);
        return 1;
    }
    static void stop(int32_t sound, int32_t sprite) { add("stop %d on %d", sound, sprite); }
    static int32_t isPlaying(int32_t sprite, int32_t sound)
    {
        for (auto &p : playing())
            if (p.first == sprite && p.second == sound)
                return 1;
        return 0;
    }
    static int32_t hasSound(int32_t sprite)
    {
        for (auto &p : playing())
            if (p.first == sprite)
                return 1;
        return 0;
    }
    static void quote(int32_t q, PlayerState *) { add("quote %d", q); }
    static void menu(int32_t player) { add("menu %d", player); }
    static void shoot(int32_t sprite, int32_t tile) { add("shoot %d from %d", tile, sprite); }
    static int32_t target(int32_t sprite, int32_t *hit)
    {
        // The angle is read at the moment of the call, so the log shows a turn the caller made
        // just for the trace.
        add("trace from %d angle %d", sprite, spriteArray[sprite].ang);
        *hit = targetHit;
        return targetDistance;
    }
    static int32_t front(int32_t) { return frontDistance; }
    static void ammo(PlayerState *ps, int32_t weapon, int32_t n)
    {
        // Logged first, then really carried out, so script conditions that read the player's ammo
        // see the change.
        add("ammo %d +%d", weapon, n);
        Player_AddAmmo(ps, weapon, n);
    }
    static void weapon(PlayerState *ps, int32_t w)
    {
        add("weapon %d", w);
        Player_AddWeapon(ps, w);
    }
    static void toss(int32_t player) { add("toss %d", player); }
    static void respawn(int32_t player) { add("respawn %d", player); }
    static void palette(PlayerState *) { add("palette", 0); }
    static void camera(PlayerState *ps)
    {
        add("leave camera", 0);
        // The view is released here as well as logged, because code that runs afterwards may test
        // cameraSprite, where -1 means no camera.
        ps->cameraSprite = -1;
    }
    static void operate(int32_t sector, int32_t sprite) { add("operate %d by %d", sector, sprite); }
    static int32_t operable(int32_t lotag) { return lotag == 1 || lotag == 20; }
    static void activators(int32_t lotag, int32_t player) { add("activators %d for %d", lotag, player); }
    static void respawns(int32_t tag) { add("respawns %d", tag); }

    // Filled by position, so the order must follow the fields of ConVMServices. The compiler won't
    // catch a swap of entries with the same signature, such as stop and shoot, or play and
    // isPlaying.
    static constexpr ConVMServices table = {play,   stop,    isPlaying, hasSound,   quote,   menu,    shoot,
                                            target, front,   ammo,      weapon,     toss,    respawn, palette,
                                            camera, operate, operable,  activators, respawns};
};
// Defined inline so that several test files can include this header without duplicate definitions.
// SetUp assigns the same three defaults again, so change them in both places.
inline int32_t ServiceLog::targetDistance = 0x40000000;
inline int32_t ServiceLog::targetHit = -1;
inline int32_t ServiceLog::frontDistance = 4096;

struct VmWorld : ::testing::Test
{
    ConsoleCapture cap;
    int32_t result = 0;

    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
        crc32MakeTables();
    }

    // Room 0 from (0, 0) to (8192, 8192) and room 1 east of it to (16384, 8192), joined by an opening; floors at
    // 0 and 2048, ceilings at -32768.
    void SetUp() override
    {
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        engineHooks = {};
        // The wipe comes before the lists are built; after it, it would destroy what the list
        // set-up stores in the sprites.
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        WorldBuilder b;
        b.sector({{0, 0}, {8192, 0}, {8192, 8192}, {0, 8192}}, -32768, 0);
        // z grows downwards, so floor 2048 is a step down from room 0. The shared edge at x = 8192
        // runs from y 0 to 8192 in room 0 and back from 8192 to 0 here, and link can join the two
        // once both rooms exist.
        b.sector({{8192, 0}, {16384, 0}, {16384, 8192}, {8192, 8192}}, -32768, 2048);
        b.link();
        memset(g_actor, 0, sizeof(g_actor));
        memset(g_spriteSpecialHit, 0, sizeof(g_spriteSpecialHit));
        memset(tileSizes, 0, sizeof(tileSizes));
        memset(g_ambientSoundNumbers, 0, sizeof(g_ambientSoundNumbers));
        memset(g_ambientSoundDistances, 0, sizeof(g_ambientSoundDistances));
        g_settings = GameSettings{};
        g_settings.configHandle = 2;
        g_settings.configLoaded = 1;
        g_settings.skill = 2;
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_viewPlayer = 0;
        g_netServerHost = nullptr;
        // A fixed seed lets a test predict the generator with seedAfter(17, draws).
        g_randomSeed = 17;
        g_windTime = g_rabbitCount = g_fakeBubbaCount = g_banjoSound = 0;
        for (int p = 0; p < MAX_PLAYERS; p++)
        {
            // Records that exist from an earlier test are reset in place, and null ones are
            // skipped. Player 0 is allocated after the loop, so a test can rely on that one.
            g_playerListNext[p] = -1;
            if (g_playerState[p])
                *g_playerState[p] = PlayerState{};
            if (g_player[p].input)
                *g_player[p].input = InputRecord{};
        }
        Player_Allocate(0);
        g_conServices = ServiceLog::table;
        ServiceLog::calls().clear();
        ServiceLog::playing().clear();
        ServiceLog::targetDistance = 0x40000000;
        ServiceLog::targetHit = -1;
        ServiceLog::frontDistance = 4096;
        GameFlags = 0x01;
        g_gravity = 176;
        g_vm = ConVMState{-1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
        // Drops whatever the set-up printed, so a test's first take starts empty.
        cap.take();
    }
    void TearDown() override
    {
        g_conServices = g_conDefaultServices;
        GameFlags = 0x01;
        // compile may have built the map for another game, so it is rebuilt once the flags are
        // back.
        GameTiles_InitIdMap();
    }

    // Compiles the text for the game kind (thornvel's bits) and fills the tile tables; the console's output.
    std::string compile(const std::string &text, int32_t gameFlags = 0x01)
    {
        GameFlags = formGameFlags(gameFlags);
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        g_scriptDebug = 0;
        cap.take();
        // The status goes to result and the text to the caller, so a test should check that result
        // is 0 before it runs the script.
        result = Con_CompileFromText("GAME.CON", text.data(), (int32_t)text.size());
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        return cap.take();
    }

    // The player at the feet position, its view PlayerHeight above them.
    int addPlayer(int p, int sector, int32_t x, int32_t y, int32_t z, int16_t health = 100)
    {
        Player_Allocate(p);
        PlayerState &ps = *g_playerState[p];
        ps = PlayerState{};
        int i = place(sector, x, y, z, APLAYER, 10);
        // The sprite and the record point at each other: vely holds the player number, spriteIndex
        // the sprite.
        spriteArray[i].vely = (int16_t)p;
        spriteArray[i].extra = health;
        spriteArray[i].owner = (int16_t)i;
        ps.spriteIndex = (int16_t)i;
        ps.sector = (int16_t)sector;
        // 0 is a valid sprite index, so "none" has to be written as -1 in these fields.
        ps.cameraSprite = -1;
        ps.lastAttacker = -1;
        ps.decoySprite = -1;
        ps.squishTarget = -1;
        ps.maxHealth = 100;
        // Subtracting raises the view, as z grows downwards. Position and previous position start
        // equal, so the first tic sees no movement.
        int32_t view[3] = {x, y, z - PlayerHeight};
        for (int k = 0; k < 3; k++)
            ps.position[k] = ps.previousPosition[k] = view[k];
        return i;
    }

    // A sprite of the tile in the status list, 32 by 32, with its ActorData cleared and its floor and ceiling.
    static int place(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t statnum = 1)
    {
        int i = spriteInsert(sector, statnum);
        Sprite &s = spriteArray[i];
        // This also wipes the sector and status that spriteInsert was given. Both are written
        // again below and must match the arguments of the insert, or the record would disagree
        // with the lists it is linked in.
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = z;
        s.picnum = (int16_t)tile;
        s.xsize = s.ysize = 32;
        s.sectnum = (int16_t)sector;
        s.statnum = statnum;
        s.owner = -1;
        g_actor[i] = ActorData{};
        g_actor[i].prevX = x;
        g_actor[i].prevY = y;
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        g_actor[i].stayPutSector = -1;
        g_actor[i].hitDamage = -1;
        return i;
    }

    // One tic of the actor against player 0, at the distance the world update would give.
    static void tic(int i)
    {
        int32_t d = 0;
        const int32_t p = Actor_NearestPlayer(i, &d);
        ConVM_RunActor(i, p, d);
    }
    static void tics(int i, int n)
    {
        // The script may delete its own sprite, so the status is tested before each tic and the
        // remaining ones are skipped.
        for (int k = 0; k < n; k++)
            if (spriteArray[i].statnum != SPRITE_FREE)
                tic(i);
    }

    // The word index of the first opcode of the keyword at or after the position.
    static int32_t findOpcode(int32_t id, int32_t from = 3)
    {
        // An opcode word has the keyword id in its low 12 bits and a positive number above them,
        // which rules out small operands such as 5 and negative ones. Words flagged in the bitmap
        // are skipped too; word 21 has bit 5 of byte 2. Callers must check for -1 before using the
        // result as an index.
        for (int32_t k = from; k < g_scriptPtr; k++)
            if ((g_script[k] & 0xFFF) == id && (g_script[k] >> 12) > 0 && !(g_scriptBitmap[k >> 3] & (1 << (k & 7))))
                return k;
        return -1;
    }

    static std::vector<std::string> takeCalls()
    {
        // Copied before the clear, so a second take returns just the calls made since the first.
        std::vector<std::string> c = ServiceLog::calls();
        ServiceLog::calls().clear();
        return c;
    }

    // FNV-1a over every sprite in use (record and ActorData), the player record and the generator.
    static uint64_t worldHash(void)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void *p, size_t n)
        {
            for (size_t k = 0; k < n; k++)
                h = (h ^ ((const uint8_t *)p)[k]) * 1099511628211ull;
        };
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
            {
                // The slot number is mixed in, so the same record in another slot gives another
                // hash. Free slots are left out, and what a deleted sprite leaves behind has no
                // effect.
                mix(&i, sizeof(i));
                mix(&spriteArray[i], sizeof(Sprite));
                mix(&g_actor[i], sizeof(ActorData));
            }
        mix(g_playerState[0], sizeof(PlayerState));
        mix(&g_randomSeed, sizeof(g_randomSeed));
        return h;
    }

    static uint32_t seedAfter(uint32_t seed, int n)
    {
        // Repeats the generator's step in 32 bits, wrapping on overflow; n = 0 returns the seed
        // unchanged. From 17 one step gives 468938558, whose upper half is 7155. Bit 256 is set in
        // that, so the seek test expects 1000 + 128 - 256 = 872.
        for (int k = 0; k < n; k++)
            seed = seed * 27584621u + 1u;
        return seed;
    }
};
