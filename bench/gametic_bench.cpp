// The game tic on a generated level of the GT sample set: a grid of 100 rooms with 16 players and 2,000 of the
// sample's enemies (drones and snakes, awake), their own GAME.CON compiled, each player walking and turning; the
// time of one Game_RunTic beside the 33.3 ms a tic may take. The state hash after the fixed run is kept as
// `checksum`: a faster tic must leave it as it was.
#include "samplelabels.h"

#include "cache.h"
#include "cache1d.h"
#include "concompile.h"
#include "conscript.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"
#include "maprecords.h"
#include "mapwriter.h"
#include "netinput.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "settings.h"
#include "actordata.h"
#include "tables.h"
#include "scratchfolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

constexpr int32_t kGrid = 10;   // rooms a side
constexpr int32_t kRoom = 4096; // a room's side
constexpr int32_t kPlayers = 16;
constexpr int32_t kEnemies = 2000; // 20 a room
constexpr int32_t kTics = 300;

void quiet(const char *) {}

datawriter::MapImage generatedLevel(void)
{
    using datawriter::GameKind;
    datawriter::MapImage m;
    m.version = 7;
    for (int32_t y = 0; y < kGrid; y++)
        for (int32_t x = 0; x < kGrid; x++)
            m.addRoom(x * kRoom, y * kRoom, (x + 1) * kRoom, (y + 1) * kRoom, -16384, 0);
    m.linkWalls();
    for (datawriter::MapSectorRecord &s : m.sectors)
        s.ceilingpicnum = s.floorpicnum = 1;
    for (datawriter::MapWallRecord &w : m.walls)
        w.picnum = 0;
    auto place = [&](int32_t sector, int32_t x, int32_t y, const char *label, int16_t angle)
    {
        const int s = m.addSprite(sector, x, y, 0, (int16_t)datawriter::labelTile(GameKind::Gt, label));
        m.sprites[s].ang = angle;
        m.sprites[s].cstat = 0x101;
    };
    // The players in every sixth room, a corner of their own; the level entry adds the map's start as the first.
    for (int32_t p = 0; p < kPlayers; p++)
    {
        const int32_t room = (p * 6 + 3) % (kGrid * kGrid);
        const int32_t x = (room % kGrid) * kRoom + 512, y = (room / kGrid) * kRoom + 512;
        if (p == 0)
        {
            m.startX = x;
            m.startY = y;
            m.startZ = -4096;
            m.startSector = (int16_t)room;
        }
        else
            place(room, x, y, "APLAYER", (int16_t)(p * 128));
    }
    // Twenty enemies a room in rows, drones and snakes by turns.
    for (int32_t e = 0; e < kEnemies; e++)
    {
        const int32_t room = e / 20, k = e % 20;
        const int32_t x = (room % kGrid) * kRoom + 1024 + (k % 5) * 512;
        const int32_t y = (room / kGrid) * kRoom + 1280 + (k / 5) * 640;
        place(room, x, y, k % 2 ? "SNAKEP" : "DRONE", (int16_t)((e * 97) & 2047));
    }
    return m;
}

InputRecord inputOf(int32_t p, int32_t t)
{
    InputRecord r = {};
    r.velocityX = (int16_t)(((t + p * 7) / 40) % 2 ? 900 : -600);
    r.velocityY = (int16_t)(((t + p * 3) % 90) < 30 ? 400 : 0);
    r.turning = (((t + p) / 25) % 3 - 1) * 4 * 65536;
    r.bits = (t + p) % 17 == 0 ? 0x4u : 0u;
    return r;
}

// The run's folder (the set's group and the level), removed when the benchmark ends.
ScratchFolder runFolder;

// The set's group and script, then the generated level entered with every player in it and every enemy awake.
bool enterLevel(void)
{
    static std::vector<uint8_t> cacheArea(32 << 20);
    static bool ready = false;
    if (!ready)
    {
        osdSetEchoSink(quiet);
        if (!runFolder.make("gametic-bench") || chdir(runFolder.dir.c_str()) != 0)
            return false;
        if (!datawriter::writeFile("gt.grp",
                                   datawriter::groupFileBytes(datawriter::sampleSetFiles(datawriter::GameKind::Gt))) ||
            !datawriter::writeFile("bench.map", datawriter::mapFileBytes(generatedLevel())))
            return false;
        engineBuildTables();
        cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
        searchPathAdd(runFolder.dir.c_str(), 0);
        if (groupFileAdd("gt.grp") < 0)
            return false;
        GameFlags = 0x40;
        Con_CompileScripts("GAME.CON");
        if (!g_script)
            return false;
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        LevelRecord &l = g_levels[0];
        free(l.fileName);
        l.fileName = strdup("/bench.map");
        ready = true;
    }
    for (int32_t p = 0; p < kPlayers; p++)
    {
        Player_Allocate(p);
        memset(g_playerState[p], 0, sizeof(PlayerState));
        g_playerState[p]->maxHealth = 100;
        g_playerState[p]->autoAim = 1;
        g_player[p].connected = 1;
        g_playerListNext[p] = p + 1 < kPlayers ? p + 1 : -1;
    }
    g_myPlayer = g_viewPlayer = 0;
    g_numPlayers = kPlayers;
    g_settings.cameraSprite = -1;
    g_settings.playerCount = kPlayers;
    g_settings.episode = g_settings.menuEpisode = 0;
    g_settings.level = g_settings.menuLevel = 0;
    g_settings.skill = g_settings.menuSkill = 1;
    g_settings.menuDemoMode = 0;
    if (Game_EnterLevel(PLAYERMODE_GAME) != 0)
        return false;
    const int16_t drone = (int16_t)datawriter::labelTile(datawriter::GameKind::Gt, "DRONE");
    const int16_t snake = (int16_t)datawriter::labelTile(datawriter::GameKind::Gt, "SNAKEP");
    for (int i = spriteLists.statusHead[2], next; i >= 0; i = next)
    {
        next = spriteLists.statusNext[i];
        if (spriteArray[i].picnum == drone || spriteArray[i].picnum == snake)
        {
            g_actor[i].sleepTimer = 0;
            spriteChangeStatus(i, 1);
        }
    }
    return true;
}

int32_t countStatus(int32_t status)
{
    int32_t n = 0;
    for (int i = spriteLists.statusHead[status]; i >= 0; i = spriteLists.statusNext[i])
        n++;
    return n;
}

void GameTic(benchmark::State &state)
{
    if (!enterLevel())
    {
        state.SkipWithError("the generated level was not entered");
        return;
    }
    const int32_t awake = countStatus(1);
    int32_t t = 0;
    for (auto _ : state)
    {
        for (int32_t p = 0; p < kPlayers; p++)
            g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][p] = inputOf(p, t);
        Game_RunTic();
        t++;
    }
    state.counters["awake_actors"] = awake;
    state.counters["players"] = g_numPlayers;
    state.counters["awake_at_end"] = countStatus(1);
    state.counters["checksum"] = (double)Net_LockstepStateHash();
    state.counters["budget_ms"] = 1000.0 / 30;
}
BENCHMARK(GameTic)->Name("gametic/16x2000")->Iterations(kTics)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
