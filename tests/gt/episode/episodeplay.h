// The sample episode played in process, shared by the episode's tests: the game kinds, the recorded inputs, the
// state hash of a tic and the fixture that loads a kind's set and enters its levels.
#pragma once

#include "shell_fixture.h"

#include "../gameflags.h"
#include "../samplekinds.h"
#include "actordata.h"
#include "concompile.h"
#include "conscript.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "levelentry.h"
#include "levels.h"
#include "mapwriter.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "sectors.h"
#include "snapshot.h"
#include "tables.h"
#include "tiles.h"
#include "util.h"
#include "tilelabels.h"
#include "maprecords.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace episodeplay
{

using Kind = SampleKind;
constexpr const SampleKind (&kinds)[5] = sampleKinds;

// The action bits of the input record: fire and open.
constexpr uint32_t INPUT_FIRE = 0x4u;
constexpr uint32_t INPUT_OPEN = 0x20000000u;

// The episode's volume in the sample script.
constexpr int32_t EPISODE = 1;

// The recorded input of one tic: a walk east with turns both ways, strafing, firing, using and jumping now and
// then; the same list for every level and kind.
inline std::vector<InputRecord> recordedInput(int32_t tics)
{
    std::vector<InputRecord> in((size_t)tics);
    for (int32_t t = 0; t < tics; t++)
    {
        InputRecord &r = in[(size_t)t];
        r.velocityX = (int16_t)((t / 90) % 3 == 2 ? -600 : 1400);
        r.velocityY = (int16_t)((t % 120) < 20 ? 700 : (t % 120) > 100 ? -700 : 0);
        r.turning = ((t / 50) % 4 == 1 ? 3 : (t / 50) % 4 == 3 ? -3 : 0) * 65536;
        r.horizon = (t % 70) < 8 ? 65536 : (t % 70) > 62 ? -65536 : 0;
        r.bits = (t % 9 < 3 ? 0x4u : 0u) | (t % 37 == 0 ? 0x20000000u : 0u) | (t % 151 == 0 ? 0x1u : 0u);
    }
    return in;
}

// The lock-step hook's state hash (sectors, walls, sprites, ActorData, PlayerState and the random seed) over the
// sprites in use only, so that thousands of tics hash quickly; what drawing writes is left out as there.
inline uint32_t stateHash(void)
{
    uint32_t crc = 0;
    crc = crc32OfBuffer(&g_randomSeed, sizeof(g_randomSeed), crc);
    crc = crc32OfBuffer(&g_globalRandom, sizeof(g_globalRandom), crc);
    crc = crc32OfBuffer(sectorArray, sizeof(Sector) * (size_t)sectorCount, crc);
    crc = crc32OfBuffer(wallArray, sizeof(Wall) * (size_t)wallCount, crc);
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        if (spriteArray[i].statnum == MAX_STATUS)
            continue;
        crc = crc32OfBuffer(&i, sizeof(i), crc);
        crc = crc32OfBuffer(&spriteArray[i], sizeof(Sprite), crc);
        ActorData a = g_actor[i];
        a.playerResetWord = 0;
        crc = crc32OfBuffer(&a, sizeof(a), crc);
    }
    PlayerState ps = *g_playerState[0];
    ps.visibility = 0;
    return crc32OfBuffer(&ps, sizeof(ps), crc);
}

class Episode : public ShellTest
{
  protected:
    ConsoleLog log;

    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_myPlayer = g_viewPlayer = 0;
        g_numPlayers = 1;
        g_player[0].connected = 1;
        for (int32_t &n : g_playerListNext)
            n = -1;
        g_settings.cameraSprite = -1;
        g_settings.playerCount = 1;
        g_settings.demoMode = g_settings.menuDemoMode = 0;
        searchPathAdd(tree.path("work").c_str(), 0);
    }
    void TearDown() override
    {
        sv_freebuffers();
        free(g_script);
        g_script = nullptr;
        ShellTest::TearDown();
    }
    // The kind's whole set as loose files, its script compiled and its tiles read as the start-up does.
    void load(const Kind &k)
    {
        GameFlags = formGameFlags(k.flags);
        for (const datawriter::NamedFile &f : datawriter::sampleSetFiles(k.kind))
            tree.write("work/" + f.name, f.data);
        free(g_script);
        g_script = nullptr;
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        ASSERT_EQ(0, Con_CompileProgram("GAME.CON")) << k.name << ": " << log.take();
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        ASSERT_EQ(0, loadpics("tiles%03i.art", 8 << 20)) << k.name;
        g_playerState[0]->maxHealth = (int16_t)g_maxPlayerHealth;
    }
    // Level n of the episode entered as a new game at the second skill.
    void enter(int32_t level)
    {
        g_settings.episode = g_settings.menuEpisode = EPISODE;
        g_settings.level = g_settings.menuLevel = level;
        g_settings.skill = g_settings.menuSkill = 1;
        // A new game's weapons and inventory, as the menu's new game gives them.
        Player_ResetWeapons(0);
        Player_ResetInventory(0);
        ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    }
    // Runs the input as the game does, the state hash after each tic.
    std::vector<uint32_t> run(const std::vector<InputRecord> &input)
    {
        std::vector<uint32_t> hashes;
        for (const InputRecord &r : input)
        {
            g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = r;
            g_player[0].inputFifoEnd = g_inputReadPos + 1;
            Game_RunTic();
            hashes.push_back(stateHash());
        }
        return hashes;
    }
};

// The input a player gives the first level: walk to the door and open it, fire until the guard is down, walk to
// the switch and press it, along the wall to the second door and through it to the exit button.
inline std::vector<InputRecord> gatehousePlay(void)
{
    std::vector<InputRecord> in;
    auto add = [&](int32_t tics, int16_t x, int16_t y, uint32_t bits)
    {
        InputRecord r = {};
        r.velocityX = x;
        r.velocityY = y;
        r.bits = bits;
        in.insert(in.end(), (size_t)tics, r);
    };
    add(90, 1200, 0, 0);
    add(1, 0, 0, INPUT_OPEN);
    add(60, 0, 0, 0);
    add(150, 0, 0, INPUT_FIRE);
    add(150, 1200, 0, 0);
    add(1, 0, 0, INPUT_OPEN);
    add(60, 0, 0, 0);
    add(90, 0, 1200, 0);
    add(150, 1200, 0, 0);
    add(1, 0, 0, INPUT_OPEN);
    add(10, 0, 0, 0);
    return in;
}

} // namespace episodeplay
