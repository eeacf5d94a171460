// Fuzz target: compiled words made from the input (commands of the script state, the sprite and the player, every
// kind of branch, block and state call, with operands and targets from the input) run as an actor's code for a
// few tics without a crash, a hang or an access outside the script; a word without a command deletes the actor.
#include "fuzzsupport.h"
#include "actordata.h"
#include "conscript.h"
#include "convm.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "osd.h"
#include "playerstate.h"
#include "settings.h"
#include "tables.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The commands the words are drawn from; spawning commands (tossweapon drops a pickup) stay out (the spawners end
// the program when every sprite is in use, which is their own rule).
const int32_t kIds[] = {
    CON_ELSE,
    CON_LEFTBRACE,
    CON_RIGHTBRACE,
    CON_STATE,
    CON_ENDS,
    CON_ENDA,
    CON_BREAK,
    CON_KILLIT,
    CON_NULLOP,
    CON_IFCOUNT,
    CON_IFRND,
    CON_IFPDISTL,
    CON_IFPDISTG,
    CON_IFAI,
    CON_IFACTION,
    CON_IFMOVE,
    CON_IFACTIONCOUNT,
    CON_IFSTRENGTH,
    CON_IFSIZEDOWN,
    CON_IFP,
    CON_IFPINVENTORY,
    CON_IFSOUNDID,
    CON_IFSOUNDDIST,
    CON_IFCANSEE,
    CON_IFNOTMOVING,
    CON_IFAWAYFROMWALL,
    CON_IFCANSHOOTTARGET,
    CON_COUNT,
    CON_RESETCOUNT,
    CON_ACTION,
    CON_AI,
    CON_MOVE,
    CON_STRENGTH,
    CON_SIZEAT,
    CON_SIZETO,
    CON_CSTAT,
    CON_SPRITEPAL,
    CON_GETLASTPAL,
    CON_SLEEPTIME,
    CON_ADDINVENTORY,
    CON_ADDAMMO,
    CON_ADDWEAPON,
    CON_ADDKILLS,
    CON_ADDPHEALTH,
    CON_QUOTE,
    CON_SOUND,
    CON_SOUNDONCE,
    CON_MIKESND,
    CON_SOUNDTAG,
    CON_PALFROM,
    CON_RNDMOVE,
    CON_SMACKSPRITE,
    CON_SLAPPLAYER,
    CON_FALL,
    CON_STRAFELEFT,
    CON_CACTOR,
    CON_CLIPDIST,
    CON_RESETACTIONCOUNT,
};
constexpr int32_t kTile = 3000;

// An operand word may be run as an opcode when a target lands on it: it never names a spawning command.
int32_t operand(int32_t v)
{
    static const int32_t spawning[] = {CON_SPAWN, CON_DEBRIS,   CON_GUTS,      CON_LOTSOFGLASS, CON_MONEY,
                                       CON_PAPER, CON_FEATHERS, CON_MAMASPAWN, CON_FAKEBUBBA,   CON_TOSSWEAPON};
    for (int32_t id : spawning)
        if ((v & 0xFFF) == id)
            return v ^ 0x800;
    return v;
}

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    engineBuildTables();
    divideTableInit();
    osdSetEchoSink(fuzzQuiet);
    if (!freopen("/dev/null", "w", stdout))
        abort();
}

void buildWorld()
{
    sectorArray = sectorStore;
    wallArray = wallStore;
    spriteArray = spriteStore;
    memset(spriteStore, 0, sizeof(spriteStore));
    spriteListsInitDefault();
    // One square room.
    const int32_t corners[4][2] = {{0, 0}, {8192, 0}, {8192, 8192}, {0, 8192}};
    for (int k = 0; k < 4; k++)
    {
        Wall &w = wallArray[k];
        w = Wall{};
        w.x = corners[k][0];
        w.y = corners[k][1];
        w.nextpoint = (int16_t)((k + 1) & 3);
        w.backwall = w.backsector = -1;
    }
    Sector &s = sectorArray[0];
    s = Sector{};
    s.wallcount = 4;
    s.ceilingz = -32768;
    s.floorz = 0;
    sectorCount = 1;
    wallCount = 4;
}

int place(int32_t x, int32_t y, int32_t tile, int16_t status)
{
    const int i = spriteInsert(0, status);
    Sprite &s = spriteArray[i];
    s = Sprite{};
    s.x = x;
    s.y = y;
    s.picnum = (int16_t)tile;
    s.xsize = s.ysize = 32;
    s.sectnum = 0;
    s.statnum = status;
    s.owner = -1;
    s.extra = 50;
    g_actor[i] = ActorData{};
    g_actor[i].ceilingZ = -32768;
    g_actor[i].stayPutSector = -1;
    g_actor[i].hitDamage = -1;
    return i;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpOnce();
    if (size > 4096)
        return 0;
    // The words: each chunk is an opcode from the list and up to three operands, small ones mostly, so that
    // targets and state calls land inside the code as often as outside it.
    std::vector<int32_t> words = {0, 0, 0, 30, 0, 0, 0};
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size)
    {
        const uint8_t b = byte();
        words.push_back(Con_OpcodeWord(1 + (b >> 6), kIds[b % (sizeof(kIds) / sizeof(kIds[0]))]));
        const int operands = byte() % 4;
        for (int k = 0; k < operands; k++)
        {
            const uint8_t kind = byte();
            if (kind & 0x80)
            {
                const uint32_t b0 = byte(), b1 = byte(), b2 = byte(), b3 = byte();
                words.push_back(operand((int32_t)(b0 | b1 << 8 | b2 << 16 | b3 << 24)));
            }
            else
                words.push_back(operand(kind));
        }
    }
    words.push_back(Con_OpcodeWord(9, CON_ENDA));

    static std::vector<int32_t> script;
    script = words;
    g_script = script.data();
    g_scriptSize = (int32_t)script.size();
    g_scriptPtr = g_scriptSize;
    memset(g_tile, 0, sizeof(g_tile));
    // A word without a command deletes the actor quietly in GT demo playback, instead of ending the program.
    GameFlags = GAMEBIT_GT;
    GameTiles_InitIdMap();
    g_tile[kTile].actorCode = 3;
    g_tile[kTile].flags = 0x20;
    g_settings = GameSettings{};
    g_settings.demoMode = 2;
    g_numPlayers = 1;
    g_myPlayer = 0;
    g_randomSeed = 17;

    buildWorld();
    Player_Allocate(0);
    PlayerState &ps = *g_playerState[0];
    ps = PlayerState{};
    ps.spriteIndex = (int16_t)place(1024, 4096, APLAYER, 10);
    ps.decoySprite = ps.cameraSprite = ps.squishTarget = -1;
    ps.maxHealth = 100;
    ps.position[0] = ps.previousPosition[0] = 1024;
    ps.position[1] = ps.previousPosition[1] = 4096;
    ps.position[2] = ps.previousPosition[2] = -8192;
    const int actor = place(5120, 4096, kTile, 1);
    for (int tic = 0; tic < 4 && spriteArray[actor].statnum != SPRITE_FREE; tic++)
        ConVM_RunActor(actor, 0, 4096);
    g_script = nullptr;
    g_scriptSize = 0;
    return 0;
}
