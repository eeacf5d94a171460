// The script VM: its state, the dispatch loop with blocks, branches and state calls, the run-time errors and the
// diagnostic dump of compiled words.
#include "convm.h"

#include "convmpriv.h"

#include "conscript.h"
#include "game.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "menus.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "screentext.h"
#include "sectors.h"
#include "settings.h"
#include "spritesound.h"
#include "weapons.h"

#include "osd.h"

// Starts with no actor: sprite -1 and null records, which make ConVM_PrintScriptContext return
// early and ConVM_PlayerSprite hand out its scratch sprite. ConVM_RunActor overwrites the whole
// struct for each actor.
ConVMState g_vm = {-1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
int32_t g_insPtr = 0;
int32_t g_errorLineNum = 0;
int32_t g_tw = 0;

void ConVM_PrintScriptContext(int32_t address, int32_t count)
{
    if (!g_script || (!g_vm.spriteRecord && !g_vm.playerRecord))
        return;
    if (address)
    {
        sysWriteString("\n");
        // Half of count goes to each side: address 1000 with count 64 lists 968 to 1032.
        int32_t first = address - count / 2, last = address + count / 2;
        if (first < 0)
            first = 0;
        if (last > g_scriptSize - 1)
            last = g_scriptSize - 1;
        for (int32_t i = first; i <= last; i++)
        {
            sysWriteFormatted("%5d: %3d: ", i, i - address);
            const int32_t w = g_script[i];
            if ((uint32_t)w >= 4096 && (w & 0xFFF) <= CON_MAX_KEYWORD_ID)
                sysWriteFormatted("%5d %s\n", w >> 12, Con_KeywordName(w & 0xFFF));
            else
                sysWriteFormatted("%d\n", w);
        }
        sysWriteString("\n");
    }
    // The actor and the last command are only printed when the dump is centred on the live
    // instruction pointer.
    if (address == g_insPtr)
    {
        if (g_vm.spriteRecord)
            sysWriteFormatted("current actor: %d (%d)\n", g_vm.sprite, g_vm.spriteRecord->picnum);
        sysWriteFormatted("g_errorLineNum: %d, g_tw: %d\n", g_errorLineNum, g_tw);
    }
}

// ---- services --------------------------------------------------------------------------------------------------

const ConVMServices g_conDefaultServices = {
    S_PlaySpriteSound,
    S_StopSpriteSound,
    S_IsPlayingOnSprite,
    S_SpriteHasSound,
    Text_ShowQuote,
    Menu_ShowForPlayer,
    Weapon_ShootService,
    Weapon_SpriteTargetDistance,
    Weapon_SpriteFrontDistance,
    Player_AddAmmo,
    Player_AddWeapon,
    Player_TossWeapon,
    Player_Respawn,
    Player_UpdateViewPalette,
    Player_LeaveCameraView,
    Sector_OperateWithActivators,
    Sector_IsOperableTag,
    Sector_OperateActivators,
    Sector_TriggerRespawns,
};
// A copy, so replacing an entry here leaves the defaults intact. The table above is filled by
// position and several entries share a signature, so its order must follow the members of
// ConVMServices: two swapped names would still compile.
ConVMServices g_conServices = g_conDefaultServices;

namespace
{

// The bounds of one run of actor code; reset when the outermost level starts.
struct VmRun
{
    // Rises and falls with each ConVM_Run; 0 on entry marks the outermost call, which refills the
    // budget.
    int32_t level = 0;    // ConVM_Run levels now open
    int32_t budget = 0;   // commands left for this run
    bool stopped = false; // a bound was met: the message is printed once per run
} vr;

// Handed out by reference when there is no real record. They are cleared on each such request, so
// what a command writes into them does not reach the next one.
Sprite scratchSprite = {};
Sector scratchSector = {};

const char *const FATAL_VM_MESSAGE =
    "An error has occurred in the game's script virtual machine.\n\n"
    "If you are an end user, please send the log file and a list of the mods you use to the maintainers of this "
    "program.\n"
    "If you are a developer, please attach your scripts and the steps to reproduce this error.\n\n"
    "Thank you!";

// Ends the running actor's tic: a bound of the run was met.
void stopRun(const char *why)
{
    if (!vr.stopped)
    {
        vr.stopped = true;
        osdWriteFormatted("^10Line %d, %s: %s; actor %d (%d) stopped for this tic\n", g_errorLineNum,
                          Con_KeywordName(g_tw), why, g_vm.sprite, g_vm.spriteRecord ? g_vm.spriteRecord->picnum : -1);
    }
    // Every open level tests the flags after its command, so setting this bit unwinds all of them,
    // not just the current one.
    g_vm.flags |= 4;
}

void invalidOpcode(void)
{
    // In this mode a bad opcode costs only the actor, which flag 2 marks for deletion; otherwise
    // the surrounding words are dumped and the game exits.
    if (Game_IsGt() && g_settings.demoMode == 2)
    {
        g_vm.flags |= 2;
        return;
    }
    ConVM_PrintScriptContext(g_insPtr, 64);
    Game_Exit(FATAL_VM_MESSAGE);
}

// A state call: the state runs as a level of its own; execution resumes two words after the call.
void callState(void)
{
    // Kept because reading the operand and running the state both move the pointer.
    const int32_t call = g_insPtr;
    const int32_t target = ConVM_Operand();
    if (target < 3 || target >= ConVM_CodeEnd())
    {
        // A call that names no code returns at once.
        g_insPtr = call + 2;
        return;
    }
    g_insPtr = target;
    // Depth 1 lets the state run on to its own return keyword; depth 0 would stop after its first
    // command.
    ConVM_Run(1);
    // A call at 500 resumes at 502, past the opcode and its target, wherever the state stopped.
    g_insPtr = call + 2;
}

} // namespace

// ---- shared pieces ---------------------------------------------------------------------------------------------

int32_t ConVM_CodeEnd(void)
{
    if (!g_script)
        return 0;
    // The compiler's write position bounds the code when it is plausible, otherwise the whole
    // buffer does. Indexes below 3 are no code, here and in the checks of the loop.
    return g_scriptPtr > 3 && g_scriptPtr <= g_scriptSize ? g_scriptPtr : g_scriptSize;
}

// Steps first, then reads: from an opcode at 200 the first call returns word 201 and the second
// 202. The pointer stays on the last operand, and it moves even when the read is out of range and
// gives 0.
int32_t ConVM_Operand(void)
{
    g_insPtr++;
    if (g_insPtr < 3 || g_insPtr >= ConVM_CodeEnd())
        return 0;
    return g_script[g_insPtr];
}

// The word after the pointer is the jump target and the body follows it: from 100, the target is
// at 101 and the body starts at 102.
void ConVM_Branch(bool truth)
{
    const int32_t end = ConVM_CodeEnd();
    g_insPtr++;
    if (g_insPtr >= end)
        return;
    const int32_t target = g_script[g_insPtr];
    if (truth)
    {
        // Depth 0 runs one command or one braced block. An else behind it is then met by the
        // calling level, whose CON_ELSE case jumps over the else body.
        g_insPtr++;
        ConVM_Run(0);
        return;
    }
    // A target outside the code (0 for none) ends the code here: its word would loop as an else onto itself.
    if (target < 3 || target >= end)
    {
        g_insPtr = 0;
        return;
    }
    g_insPtr = target;
    // An else takes two words, opcode and target, so its body starts at target + 2. For any other
    // word the pointer just stays there and the calling level goes on from it.
    if ((g_script[target] & 0xFFF) == CON_ELSE)
    {
        g_insPtr = target + 2;
        ConVM_Run(0);
    }
}

// Only reports: the caller drops the action and the script continues.
void ConVM_RangeError(const char *what, int32_t value)
{
    osdWriteFormatted("Line %d, %s: invalid %s %d\n", g_errorLineNum, Con_KeywordName(g_tw), what, value);
}

Sprite &ConVM_PlayerSprite(void)
{
    const int32_t i = g_vm.playerRecord ? vmPlayer().spriteIndex : -1;
    if (i >= 0 && i < MAX_SPRITES)
        return spriteArray[i];
    scratchSprite = Sprite{};
    // The first number past the sector table, so the scratch sprite counts as being in no sector.
    scratchSprite.sectnum = MAX_SECTORS;
    return scratchSprite;
}

bool ConVM_ValidSector(int32_t sector)
{
    return sector >= 0 && sector < sectorCount;
}

Sector &ConVM_Sector(void)
{
    const int32_t sector = vmSprite().sectnum;
    if (ConVM_ValidSector(sector))
        return sectorArray[sector];
    scratchSector = Sector{};
    return scratchSector;
}

int32_t ConVM_TileFlags(int32_t tile)
{
    return tile >= 0 && tile < GAME_TILE_COUNT ? g_tile[tile].flags : 0;
}

bool ConVM_IsEnemyTile(int32_t tile)
{
    return (ConVM_TileFlags(tile) & TILEFLAG_ENEMY_MASK) != 0;
}

int32_t ConVM_EffectiveFlags(int32_t sprite)
{
    // The actor's own bits flip those of its tile: 0x200 set in both gives 0, set in one of them
    // gives 0x200.
    return ConVM_TileFlags(spriteArray[sprite].picnum) ^ g_actor[sprite].flags;
}

int16_t ConVM_TileId(int32_t tile)
{
    return GameTiles_IdOf(tile);
}

bool ConVM_ValidTile(int32_t tile)
{
    return tile >= 0 && tile < GAME_TILE_COUNT;
}

// ---- the dispatch loop -----------------------------------------------------------------------------------------

void ConVM_Run(int32_t depth)
{
    // Tested before the level is counted, so this return needs no matching decrement.
    if (vr.level >= CONVM_MAX_DEPTH)
    {
        stopRun("states and branches nested too deep");
        return;
    }
    if (vr.level == 0)
    {
        vr.budget = CONVM_COMMAND_BUDGET;
        vr.stopped = false;
    }
    vr.level++;
    const int32_t end = ConVM_CodeEnd();
    while (true)
    {
        // Code that runs off its end, or a pointer that left the code, simply ends.
        if (g_insPtr < 3 || g_insPtr >= end)
        {
            // Pointer 0 fails the same test in the enclosing levels, so they end as well.
            g_insPtr = 0;
            break;
        }
        // The budget is shared by all nested levels, and braces and elses count too. After 32768
        // commands the next one stops the actor, which ends scripts that jump in circles.
        if (--vr.budget < 0)
        {
            stopRun("too many commands in one tic");
            break;
        }
        const int32_t word = g_script[g_insPtr];
        g_errorLineNum = word >> 12;
        g_tw = word & 0xFFF;
        const int32_t id = g_tw;
        bool done = false;
        switch (id)
        {
        // A block entered at depth 0 raises it to 1, and its closing brace brings it back to 0,
        // which ends this level below.
        case CON_LEFTBRACE:
            g_insPtr++;
            depth++;
            break;
        case CON_RIGHTBRACE:
            g_insPtr++;
            depth--;
            break;
        case CON_ELSE:
        {
            // Reached by running into it, an else means the true branch was taken, so control
            // jumps to the word behind the else body.
            const int32_t target = g_insPtr + 1 < end ? g_script[g_insPtr + 1] : 0;
            g_insPtr = target >= 3 && target < end ? target : 0;
            break;
        }
        case CON_STATE:
            callState();
            break;
        case CON_ENDA:
        case CON_BREAK:
        case CON_ENDS:
            // The pointer stays on the return word. Levels opened by a branch leave it there, so
            // the level around them reads it again and ends too, until callState moves the pointer
            // behind its call.
            done = true;
            break;
        case CON_KILLIT:
            g_insPtr++;
            g_vm.flags |= 2;
            done = true;
            break;
        default:
            // Conditions are tried first; an id that neither function accepts is a bad opcode.
            if (id > CON_MAX_KEYWORD_ID || (!ConVM_Condition(id) && !ConVM_Command(id)))
            {
                invalidOpcode();
                done = true;
            }
            break;
        }
        // Flag 8 is outside the mask, so a script that sets it runs on and the deletion waits for
        // the move step.
        if (done || depth <= 0 || (g_vm.flags & 7))
            break;
    }
    vr.level--;
}
