// Fuzz target: a map from bytes entered by the level entry of the GT sample set (its group and its own compiled
// GAME.CON) and played for 60 tics of the game with walking, turning, jumping and firing input; the entered state
// and the state every 15 tics must be sound. The running state is put back after every input.
#include "fuzzsupport.h"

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
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "settings.h"
#include "snapshot.h"
#include "tables.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr int32_t kTics = 60;

std::vector<uint8_t> kept;

// A map the game's rules end the program for (a subway without locators, too many sprites): the level entry or
// the tic is left and the next input starts from the kept state.
struct ProgramEnded
{
};

InputRecord inputOf(int32_t t)
{
    InputRecord r = {};
    r.velocityX = (int16_t)((t / 20) % 2 ? 1200 : -700);
    r.velocityY = (int16_t)((t % 30) < 10 ? 500 : 0);
    r.turning = ((t / 12) % 3 - 1) * 4 * 65536;
    r.bits = (t % 7 == 0 ? 0x4u : 0u) | (t % 23 == 0 ? 0x1u : 0u) | (t % 11 == 0 ? 0x20000000u : 0u);
    return r;
}

} // namespace

// Game_Exit (const char *) under its C++ name: the link wraps the game's calls of it.
extern "C" [[noreturn]] void __wrap__Z9Game_ExitPKc(const char *)
{
    throw ProgramEnded{};
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("gametic");
    const datawriter::Bytes group = datawriter::groupFileBytes(datawriter::sampleSetFiles(datawriter::GameKind::Gt));
    if (!fuzzWriteFile("gt.grp", group.data(), group.size()))
        abort();
    engineBuildTables();
    static std::vector<uint8_t> cacheArea(32 << 20);
    cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
    searchPathAdd(".", 0);
    if (groupFileAdd("gt.grp") < 0)
        abort();
    GameFlags = 0x40;
    Con_CompileScripts("GAME.CON");
    if (!g_script)
        abort();
    GameTiles_InitIdMap();
    GameTiles_SetDefaultFlags();
    Player_Allocate(0);
    memset(g_playerState[0], 0, sizeof(PlayerState));
    g_playerState[0]->maxHealth = 100;
    g_playerState[0]->autoAim = 1;
    g_myPlayer = g_viewPlayer = 0;
    g_numPlayers = 1;
    for (int32_t &n : g_playerListNext)
        n = -1;
    g_settings.cameraSprite = -1;
    g_settings.playerCount = 1;
    g_settings.episode = g_settings.menuEpisode = 0;
    g_settings.level = g_settings.menuLevel = 0;
    g_settings.skill = g_settings.menuSkill = 1;
    g_settings.menuDemoMode = 0;
    // The level the script names, then the fuzzed file in its place.
    if (Game_EnterLevel(PLAYERMODE_GAME) != 0)
        abort();
    LevelRecord &l = g_levels[0];
    free(l.fileName);
    l.fileName = strdup("/fuzz.map");
    svplainmax = 8;
    svsnapsiz = 0;
    for (const SaveFieldSpec *t : svTables)
        svsnapsiz += sv_blocksize(t);
    kept.resize((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzzWriteFile("fuzz.map", data, size))
        return 0;
    sv_restoreimage(kept.data());
    g_settings.episode = g_settings.menuEpisode = 0;
    g_settings.level = g_settings.menuLevel = 0;
    try
    {
        if (Game_EnterLevel(PLAYERMODE_GAME) == 0)
        {
            if (sv_validatestate() != 0)
                abort(); // an entered level must be sound
            for (int32_t t = 0; t < kTics; t++)
            {
                g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = inputOf(t);
                Game_RunTic();
                // The check walks every list: every 15th tic keeps the target quick.
                if (t % 15 == 14 && sv_validatestate() != 0)
                    abort(); // and so must the tics leave it
            }
        }
    }
    catch (const ProgramEnded &)
    {
    }
    return 0;
}
