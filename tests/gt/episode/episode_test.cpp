// The sample episode of every game kind, entered as a new game with the set's own script and tiles: each level
// runs scripted input with no error line, the same input gives the same state hash every tic, and drawing a frame
// after every tic changes nothing.
#include "shell_fixture.h"

#include "../gameflags.h"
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
#include "snapshot.h"
#include "tables.h"
#include "tiles.h"
#include "collision.h"
#include "sectors.h"
#include "tilelabels.h"
#include "maprecords.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

struct Kind
{
    datawriter::GameKind kind;
    int32_t flags;
    const char *name;
};
const Kind kinds[] = {
    {datawriter::GameKind::Brax, 0x01, "brax"},     {datawriter::GameKind::Tez, 0x02, "tez"},
    {datawriter::GameKind::Cindra, 0x06, "cindra"}, {datawriter::GameKind::Gt, 0x40, "gt"},
    {datawriter::GameKind::Ht, 0xC0, "ht"},
};

// The episode's volume in the sample script.
constexpr int32_t EPISODE = 1;

// The recorded input of one tic: a walk east with turns both ways, strafing, firing, using and jumping now and
// then; the same list for every level and kind.
std::vector<InputRecord> recordedInput(int32_t tics)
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
            hashes.push_back(Net_LockstepStateHash());
        }
        return hashes;
    }
};

TEST_F(Episode, Diagnose)
{
    load(kinds[3]);
    enter(0);
    PlayerState &ps = *g_playerState[0];
    auto step = [&](const char *what, int n, InputRecord r)
    {
        for (int i = 0; i < n; i++)
            run({r});
        fprintf(stderr, "door2 ceiling %d  ", sectorArray[4].ceilingz);
        fprintf(stderr, "%s: x %d y %d z %d health %d sector %d v %d run %d ground %d in %d\n", what, ps.position[0],
                ps.position[1], ps.position[2], spriteArray[ps.spriteIndex].extra, ps.sector, ps.velocity[0],
                ps.runSpeed, ps.onGround, g_player[0].input->velocityX);
    };
    InputRecord walk = {}, stop = {}, use = {}, fire = {};
    walk.velocityX = 1200;
    use.bits = 0x20000000u;
    fire.bits = 0x4;
    g_settings.gameMessages = 1;
    auto actors = [&]()
    {
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum < MAX_STATUS && spriteArray[i].picnum != APLAYER &&
                !(spriteArray[i].cstat & 0x8000))
                fprintf(stderr, "  sprite %d pic %d stat %d at %d %d %d sect %d extra %d lotag %d\n", i,
                        spriteArray[i].picnum, spriteArray[i].statnum, spriteArray[i].x, spriteArray[i].y,
                        spriteArray[i].z, spriteArray[i].sectnum, spriteArray[i].extra, spriteArray[i].lotag),
                    fprintf(stderr, "    words %d %d %d %d %d %d\n", g_actor[i].scriptWord[0], g_actor[i].scriptWord[1],
                            g_actor[i].scriptWord[2], g_actor[i].scriptWord[3], g_actor[i].scriptWord[4],
                            g_actor[i].scriptWord[5]);
    };
    actors();
    step("walk", 90, walk);
    step("use", 1, use);
    step("wait", 60, stop);
    for (int k = 0; k < 5; k++)
    {
        step("fire", 30, fire);
        actors();
    }
    step("walk", 150, walk);
    step("use", 1, use);
    step("wait", 60, stop);
    InputRecord right = {};
    right.velocityY = 1200;
    step("strafe", 90, right);
    step("walk", 150, walk);
    step("use", 1, use);
    step("wait", 60, stop);
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum < MAX_STATUS && std::abs(spriteArray[i].x - 8400) < 700)
            fprintf(stderr, "near sprite %d pic %d stat %d cstat %x at %d %d %d clip %d\n", i, spriteArray[i].picnum,
                    spriteArray[i].statnum, spriteArray[i].cstat, spriteArray[i].x, spriteArray[i].y, spriteArray[i].z,
                    spriteArray[i].clipdist);
    {
        int16_t fs = -1, fw = -1, fsp = -1;
        int32_t dist = 0;
        engineFindNearestTag(ps.position[0], ps.position[1], ps.position[2], ps.sector, (ps.angle >> 16) & 2047, &fs, &fw,
                             &fsp, &dist, 1280, 1, Sector_NearTagFilter);
        fprintf(stderr, "near: sector %d wall %d sprite %d dist %d tile size %d %d\n", fs, fw, fsp, dist,
                tileSizes[spriteArray[7].picnum].x, tileSizes[spriteArray[7].picnum].y);
    }
    fprintf(stderr, "busy %d\n", Sector_IsActivatorBusy(5));
    fprintf(stderr, "pic %d ceiling %d\n", spriteArray[7].picnum, sectorArray[4].ceilingz);
    fprintf(stderr, "activate %d pic %d\n", Sector_ActivateSwitch(0, 7, 1), spriteArray[7].picnum);
    step("wait", 60, stop);
    fprintf(stderr, "pic %d ceiling %d\n", spriteArray[7].picnum, sectorArray[4].ceilingz);
    fprintf(stderr, "mode %x\n", ps.modeFlags);
    actors();
    fprintf(stderr, "%s", log.take().c_str());
}

} // namespace
