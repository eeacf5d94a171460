// thornvel-mkdemos <setdir> <kind>: records the sample demos of a kind's data set (written by thornvel-mkdata
// into <setdir>/<kind>/): qdemo001.qdm, a recording of the sample level from its level entry with the set's own
// GAME.CON (whose CRC the demo carries), and demo2.dmo, an old-format demo of the same inputs (format 108 for the
// GT sets, 117 otherwise) in the engine's LZW blocks. At the end of the recording it saves the game twice:
// "sample.qsv", the player's own save with a picture, and save0001.qsv, an automatic one without.
#include "samplelabels.h"

#include "concompile.h"
#include "consolecmds.h"
#include "demo.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "levelentry.h"
#include "network.h"
#include "playerstate.h"
#include "savegame.h"
#include "settings.h"
#include "tiles.h"

#include "blockstream.h"
#include "cache.h"
#include "cache1d.h"
#include "grpinfo.h"
#include "tables.h"
#include "util.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int32_t kTics = 600;

// The inputs of tic t: walking both ways, turning and looking as old records can carry them, firing now and then.
InputRecord inputOf(int32_t t)
{
    InputRecord r = {};
    r.velocityX = (int16_t)((t / 40) % 2 ? 1200 : -700);
    r.velocityY = (int16_t)((t % 90) < 30 ? 500 : 0);
    r.turning = ((t / 25) % 3 - 1) * 4 * 65536;
    r.horizon = (t % 50) < 10 ? 65536 : 0;
    r.bits = t % 17 == 0 ? 0x4u : 0u;
    return r;
}

int32_t append(void *user, const void *buffer, int32_t length)
{
    std::vector<uint8_t> &out = *(std::vector<uint8_t> *)user;
    out.insert(out.end(), (const uint8_t *)buffer, (const uint8_t *)buffer + length);
    return length;
}

// The saves' picture, 200 columns of 320 texels: bands of the palette's colour ramps, a column and a row apart.
std::vector<uint8_t> g_savePicture(SAVE_PICTURE_COLUMNS *SAVE_PICTURE_ROWS);

bool writeSaves(const std::string &dir)
{
    for (int32_t c = 0; c < SAVE_PICTURE_COLUMNS; c++)
        for (int32_t r = 0; r < SAVE_PICTURE_ROWS; r++)
            g_savePicture[(size_t)c * SAVE_PICTURE_ROWS + r] = (uint8_t)(16 * ((c / 25 + r / 40) % 14) + 8);
    unlink((dir + "/sample.qsv").c_str());
    unlink((dir + "/save0001.qsv").c_str());
    G_CollectSaveList();
    SaveEntry own = {};
    snprintf(own.fileName, sizeof(own.fileName), "sample.qsv");
    snprintf(own.name, sizeof(own.name), "Sample level");
    tilePixels[SAVE_SCREENSHOT_TILE] = g_savePicture.data();
    const int32_t first = G_SavePlayer(&own, 0);
    tilePixels[SAVE_SCREENSHOT_TILE] = nullptr;
    g_saveList.nextAutoNumber = 1;
    SaveEntry automatic = {};
    snprintf(automatic.name, sizeof(automatic.name), "Autosave");
    const int32_t second = G_SavePlayer(&automatic, 1);
    return first == 0 && second == 0 && !strcmp(automatic.fileName, "save0001.qsv");
}

bool writeOldDemo(const std::string &path, bool gt)
{
    std::vector<uint8_t> b(542, 0);
    writeLE32(&b[0], (uint32_t)kTics);
    b[4] = gt ? 108 : 117;
    b[7] = 1;  // skill
    b[10] = 1; // one player
    snprintf((char *)&b[30], 32, "Sample");
    if (!gt)
        b.insert(b.end(), 4 + 128, 0);
    b.push_back(0); // aim mode
    std::vector<uint8_t> records;
    for (int32_t t = 0; t < kTics; t++)
    {
        const InputRecord r = inputOf(t);
        const uint8_t old[10] = {(uint8_t)(int8_t)(r.turning / (2 * 65536)),
                                 (uint8_t)(int8_t)(r.horizon / 65536 * 2),
                                 (uint8_t)r.velocityX,
                                 (uint8_t)((uint16_t)r.velocityX >> 8),
                                 (uint8_t)r.velocityY,
                                 (uint8_t)((uint16_t)r.velocityY >> 8),
                                 (uint8_t)r.bits,
                                 (uint8_t)(r.bits >> 8),
                                 (uint8_t)(r.bits >> 16),
                                 (uint8_t)(r.bits >> 24)};
        records.insert(records.end(), old, old + 10);
    }
    for (int32_t t = 0; t < kTics; t += 2520)
        lzwWriteStream(records.data() + (size_t)t * 10, 10, kTics - t < 2520 ? kTics - t : 2520, &b, append);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: thornvel-mkdemos <setdir> <kind>\n");
        return 2;
    }
    const datawriter::GameKindInfo *info = nullptr;
    for (int k = 0; k < datawriter::gameKindCount; k++)
        if (!strcmp(datawriter::gameKinds[k].name, argv[2]))
            info = &datawriter::gameKinds[k];
    if (!info)
    {
        fprintf(stderr, "thornvel-mkdemos: no game kind \"%s\"\n", argv[2]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/" + info->name;
    const std::string group = datawriter::sampleSetGroupName(info->kind);
    engineBuildTables();
    // The level's precache loads its tiles and sounds into the memory cache, as in the program.
    static std::vector<uint8_t> cacheArea(32 << 20);
    cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
    searchPathAdd(dir.c_str(), 0);
    if (groupFileAdd(group.c_str()) < 0)
    {
        fprintf(stderr, "thornvel-mkdemos: cannot open %s\n", group.c_str());
        return 1;
    }
#if THORNVEL_GL
    const int32_t flags = info->gameFlags & 0x80   ? 0x06 | (info->gameFlags & 0x11)
                          : info->gameFlags & 0x40 ? 0x02 | (info->gameFlags & 0x11)
                          : info->gameFlags & 0x06 ? 0x01
                                                   : info->gameFlags;
#else
    const int32_t flags = info->gameFlags;
#endif
    GameFlags = flags;
    Con_CompileScripts("GAME.CON");
    GameTiles_InitIdMap();
    GameTiles_SetDefaultFlags();

    Player_Allocate(0);
    memset(g_playerState[0], 0, sizeof(PlayerState));
    g_playerState[0]->maxHealth = 100;
    g_playerState[0]->autoAim = 1;
    snprintf(g_player[0].name, sizeof(g_player[0].name), "Sample");
    g_myPlayer = g_viewPlayer = 0;
    g_numPlayers = 1;
    for (int32_t &n : g_playerListNext)
        n = -1;
    g_settings.cameraSprite = -1;
    g_settings.playerCount = 1;
    g_settings.episode = g_settings.menuEpisode = 0;
    g_settings.level = g_settings.menuLevel = 0;
    g_settings.skill = g_settings.menuSkill = 1;
    snprintf(modDirectory, sizeof(modDirectory), "%s", dir.c_str());
    unlink((dir + "/qdemo001.qdm").c_str());
    g_settings.menuDemoMode = 1;
    if (Game_EnterLevel(PLAYERMODE_GAME) || g_settings.demoMode != 1)
    {
        fprintf(stderr, "thornvel-mkdemos: the sample level of %s did not start recording\n", info->name);
        return 1;
    }
    for (int32_t t = 0; t < kTics; t++)
    {
        g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = inputOf(t);
        Game_RunTic();
    }
    G_CloseDemoWrite();
    if (!writeSaves(dir))
    {
        fprintf(stderr, "thornvel-mkdemos: could not write the saves of %s\n", info->name);
        return 1;
    }
    if (access((dir + "/qdemo001.qdm").c_str(), F_OK) != 0 || !writeOldDemo(dir + "/demo2.dmo", Game_IsGt()))
    {
        fprintf(stderr, "thornvel-mkdemos: could not write the demos of %s\n", info->name);
        return 1;
    }
    return 0;
}
