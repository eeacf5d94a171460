// Cheat codes: the running game's table and the typing that enters them.
#include "cheats.h"

#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levels.h"
#include "settings.h"

#include "actordata.h"
#include "conscript.h"
#include "music.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "screentext.h"
#include "sectors.h"
#include "soundvoices.h"
#include "spawn.h"
#include "tilelabels.h"
#include "vehicles.h"
#include "view.h"

#include "baselayer.h"
#include "changecount.h"
#include "mapfile.h"
#include "maprecords.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Watches for a two-key prefix, then matches typed characters against a per-game word table and
// turns a full match into a slot number whose effect changes the player, the settings or the map.
// Until Cheat_SetupTable runs, the table holds the first game's words. Cheat_HandleTyping serves a
// pending request first and otherwise moves the player's cheatPhase from 0 (idle) through -1
// (first prefix key seen) to 1 (typing). Both routes end in warp, changeSkill or runEffect. The
// slot number ties it together: word tables, requests and the switch in runEffect must agree on
// it.
int32_t g_consoleCheatRequest = -1;
// Slot 2 reads both values as zero-based episode and level, slot 10 reads the first as a
// zero-based skill; the other slots ignore them.
int32_t g_consoleCheatArgs[2] = {0, 0};
int32_t g_monsterToggle = 0;
uint8_t g_enemyResize = 0;
int32_t g_debugDisplay = 0;
// Kept terminated after each character, so it holds at most CHEAT_LENGTH - 1 = 19 typed
// characters.
char g_cheatBuffer[CHEAT_LENGTH] = "";
int32_t g_cheatLength = 0;

namespace
{
// Typing accepts letters and digits alone, so the angle bracket keeps this word from ever
// matching. The slot itself still works through g_consoleCheatRequest.
#define RESERVED "<RESERVED>"
// The position in the list is the slot number, so an entry may be replaced but not inserted or
// removed. The shape must stay that of g_cheatStrings, which is filled from it by one memcpy.
const char firstGameWords[CHEAT_SLOTS][CHEAT_LENGTH] = {
    "quandelur", "plenk",   "plover###", "brisel",   "glon",   "vusk",   "framby", "dorvill", "grept",  "mulp",
    "tramo#",    "fiok",    "zandt",     "plaviken", RESERVED, RESERVED, "wemb",   "trulick", "pabe",   "jurko",
    "varn",      "glimbet", "harpsodle", "brop",     "falce",  RESERVED, RESERVED, RESERVED,  RESERVED, RESERVED,
    RESERVED,    RESERVED,  RESERVED,    RESERVED,   RESERVED, RESERVED, RESERVED, RESERVED,  RESERVED, RESERVED,
};
constexpr uint8_t firstGameKeys[2] = {0x30, 0x19}; // b, p

// One replacement for the word table; slots without an entry keep the word they had.
struct SlotWord
{
    int32_t slot;
    const char *word;
};
// The order of entries does not matter, as each names its slot. Slot 19 is listed to take the
// first game's word out of reach.
const SlotWord gtWords[] = {{0, "hornbeam"}, {1, "oak"},       {2, "ridges###"},  {3, "cedar"},
                            {7, "maple"},    {11, "sycamore"}, {12, "blueberry"}, {13, "hazelnut"},
                            {16, "willow"},  {18, "aspen"},    {21, "pine"},      {19, RESERVED}};
constexpr uint8_t gtKeys[2] = {0x13, 0x13}; // r, r
// Laid over the table after gtWords, so Ht ends up with the first game's words, the Gt
// replacements and these.
const SlotWord htWords[] = {{25, "rivers"}, {26, "stones"},  {27, "frog"},       {28, "reed"},   {29, "marsh"},
                            {30, "heron"},  {31, "cattail"}, {32, "waterlilys"}, {33, "beaver"}, {34, "moss"},
                            {35, "fern"},   {36, "otters"},  {37, "trout"},      {38, "eel"},    {39, "elk"}};
#if !THORNVEL_GL
// The reserved entries at the end withdraw first-game words that would otherwise remain typeable.
// Slot 10 has no digit place here, which Cheat_HandleTyping allows for when it picks the skill.
const SlotWord tezWords[] = {{0, "comets"},  {1, "nebula"},  {2, "orbits###"}, {3, "quasars"},     {4, "lunar"},
                             {9, "solar"},   {10, "photon"}, {12, "zenith"},   {16, "novas"},      {17, "asteroid"},
                             {18, "star"},   {20, "venus"},  {21, "eclipses"}, {22, "supernovae"}, {24, "galaxy"},
                             {26, "moon"},   {5, RESERVED},  {7, RESERVED},    {8, RESERVED},      {11, RESERVED},
                             {13, RESERVED}, {19, RESERVED}, {23, RESERVED}};
constexpr uint8_t tezKeys[2] = {0x14, 0x12}; // t, e
#endif

// The slot is not range checked, so entries must stay below CHEAT_SLOTS. A word longer than 19
// characters would be cut.
void putWords(const SlotWord *words, size_t count)
{
    for (size_t i = 0; i < count; i++)
        snprintf(g_cheatStrings[words[i].slot], CHEAT_LENGTH, "%s", words[i].word);
}

PlayerState *localState(void)
{
    return g_playerState[g_myPlayer];
}

// Demo modes 1 and 2 and games with more than one player block the prefix and the carrying out of
// requests.
bool singlePlayerWithoutDemo(void)
{
    return g_numPlayers <= 1 && g_settings.demoMode != 1 && g_settings.demoMode != 2;
}

// Emptying the queue drops characters left over from the entry, so they are not read later as the
// start of another one.
void endEntry(PlayerState *ps)
{
    ps->cheatPhase = 0;
    inputResetCharQueue();
}

// Sprite of the player, null while it has none.
Sprite *playerSprite(PlayerState *ps)
{
    return ps->spriteIndex >= 0 && ps->spriteIndex < MAX_SPRITES ? &spriteArray[ps->spriteIndex] : nullptr;
}

// With own set, the weapons are also granted; otherwise the ammunition alone is raised to each
// weapon's maximum.
void fillAmmo(PlayerState *ps, bool own)
{
    for (int32_t w = PISTOL_WEAPON; w <= 16; w++)
    {
        if (own)
            ps->ownedWeapons |= 1u << w;
        ps->ammo[w] = ps->maxAmmo[w];
    }
    // Comes after the loop so that the count of 1 stands whatever the loop stored.
    if (Game_IsHt())
        ps->ammo[SLINGBLADE_WEAPON] = 1;
}

// The amounts are assigned, not added, so repeating the cheat never stacks them. Slot 7 of the
// inventory is left alone in Gt.
void giveInventory(PlayerState *ps, bool keys)
{
    ps->inventoryAmount[0] = 400;
    if (!Game_IsGt())
    {
        ps->inventoryAmount[7] = 1200;
        ps->inventoryAmount[10] = 200;
        ps->inventoryAmount[1] = 100;
        ps->inventoryAmount[2] = 6400;
        ps->inventoryAmount[3] = 2400;
        ps->inventoryAmount[4] = 1600;
    }
    else
    {
        ps->inventoryAmount[10] = 2000;
        ps->inventoryAmount[1] = 100;
        ps->inventoryAmount[2] = 6400;
        ps->inventoryAmount[3] = 2400;
        ps->inventoryAmount[4] = 600;
    }
    // A negative maximum leaves the current amount as it is.
    if (ps->maxHealth >= 0)
        ps->inventoryAmount[9] = (int16_t)ps->maxHealth;
    if (keys)
    {
        ps->keyBits = 7;
        if (Game_IsGt())
            memset(ps->gtKeys, 1, sizeof(ps->gtKeys));
    }
}

// The quote's buffer is allocated on first use and then kept for later texts. If the allocation
// fails, the text is dropped quietly; longer texts are cut to MAXQUOTELEN - 1 characters.
void setQuote122(const char *text)
{
    if (!g_quotes[122])
        g_quotes[122] = (char *)calloc(1, MAXQUOTELEN);
    if (g_quotes[122])
        snprintf(g_quotes[122], MAXQUOTELEN, "%s", text);
}

// The warp to an episode and level (indices); the menu's numbers take them as they are, the live ones only
// for a level that exists.
void warp(PlayerState *ps, int32_t episode, int32_t level)
{
    g_settings.menuEpisode = episode;
    g_settings.menuLevel = level;
    if (Game_IsGt())
        g_gtFinalLevel = 0;
    // The bounds are tested before the lookup because the index is episode * MAXLEVELS + level: a
    // level past the end would otherwise land in the next episode's row.
    if (episode >= 0 && episode < g_volumeCount && level >= 0 && level < MAXLEVELS &&
        g_levels[episode * MAXLEVELS + level].fileName)
    {
        g_settings.episode = episode;
        g_settings.level = level;
        ps->modeFlags |= PLAYERMODE_RESTART;
    }
}

// The skill change accepts only the skills the menus offer.
void changeSkill(PlayerState *ps, int32_t skill)
{
    // Falls back to four skills while no count is set, so 0 to 3 are then accepted. Unlike the
    // warp, a refused value changes nothing, not even the menu's number.
    const int32_t skills = g_skillCount > 0 ? g_skillCount : 4;
    if (skill < 0 || skill >= skills)
        return;
    g_settings.menuSkill = skill;
    if (Game_IsGt())
        g_gtFinalLevel = 0;
    g_settings.skill = skill;
    ps->modeFlags |= PLAYERMODE_RESTART;
}

// Flips the setting first and then acts on the new value. In both directions the health goes to
// its maximum and the pending damage and deadCounter are cleared. Without a sprite, the setting,
// the quote and the player's own fields still change.
void toggleGod(PlayerState *ps)
{
    g_settings.godMode = !g_settings.godMode;
    Sprite *sp = playerSprite(ps);
    if (g_settings.godMode)
    {
        if (Game_IsHt())
            S_PlayGlobalSound(218);
        g_redrawStatusBar = 1;
        g_redrawBorder = 1;
        if (sp)
        {
            spriteTrackedSet(sp->cstat, (uint16_t)257);
            spriteTrackedSet(sp->lotag, (int16_t)0);
            spriteTrackedSet(sp->hitag, (int16_t)0);
            spriteTrackedSet(sp->palnum, (uint8_t)ps->colorPalette);
            // Clears the actor's script state along with the sprite's tags, so the script does not
            // carry on from where it was.
            for (int32_t k = 0; k < 6; k++)
                g_actor[ps->spriteIndex].scriptWord[k] = 0;
        }
        Text_ShowQuote(17, ps);
    }
    else
    {
        ps->lastHealth = (int16_t)ps->maxHealth;
        Text_ShowQuote(18, ps);
    }
    if (sp)
    {
        spriteTrackedSet(sp->extra, (int16_t)ps->maxHealth);
        g_actor[ps->spriteIndex].hitDamage = 0;
    }
    ps->deadCounter = 0;
}

// Opens every door and lift of the map (a lotag of exactly 0x4000 keeps its bit) and switches the force fields.
void operateAllSectors(PlayerState *ps)
{
    for (int32_t s = sectorCount - 1; s >= 0; s--)
    {
        const uint16_t lotag = (uint16_t)sectorArray[s].lotag;
        // The top bit is masked off for the range test alone; the lotag written back below keeps
        // it.
        const uint16_t type = lotag & 0x7FFF;
        if (type < 3 || type > 0x7FFE)
            continue;
        // The bit is cleared before the sector is operated, so 0x4014 becomes 0x0014. Clearing it
        // from exactly 0x4000 would leave 0 and lose the type altogether.
        if (lotag != 0x4000)
            sectorTrackedSet(sectorArray[s].lotag, (int16_t)(lotag & ~0x4000));
        Sector_Operate(s, ps->spriteIndex);
    }
    Sector_ToggleForceFields(ps->spriteIndex, -1);
    Text_ShowQuote(100, ps);
}

// Seven hens at the player, each four times its size (the repeats wrap as bytes).
void spawnHens(PlayerState *ps)
{
    if (!playerSprite(ps))
        return;
    for (int32_t k = 0; k < 7; k++)
    {
        const int32_t i = Spawn_Sprite(ps->spriteIndex, HEN);
        // A failed spawn ends the loop, leaving the hens made so far.
        if (i < 0)
            break;
        Sprite &hen = spriteArray[i];
        spriteTrackedSet(hen.palnum, (uint8_t)1);
        // The cast keeps the low byte: 40 becomes 160, while 64 would give 256 and wrap to 0.
        spriteTrackedSet(hen.xsize, (uint8_t)(hen.xsize * 4));
        spriteTrackedSet(hen.ysize, (uint8_t)(hen.ysize * 4));
    }
}

// Runs the effect of a slot other than the warp and the skill change.
void runEffect(PlayerState *ps, int32_t slot)
{
    switch (slot)
    {
    case 0:
    case 18:
        toggleGod(ps);
        break;
    case 1:
        fillAmmo(ps, true);
        giveInventory(ps, true);
        ps->inventoryItem = 1;
        Text_ShowQuote(5, ps);
        break;
    case 3:
        // Steps through 0 and 1; the frame rate display in slot 9 does the same through 0 to 3, so
        // 3 + 1 exceeds 3 and returns to 0.
        g_settings.cl_showcoords = g_settings.cl_showcoords + 1 > 1 ? 0 : g_settings.cl_showcoords + 1;
        break;
    case 4:
        // On a motorcycle or boat in Ht the view stays as it is, though the entry still ends
        // normally.
        if (!(Game_IsHt() && (ps->onMotorcycle || ps->onBoat)))
        {
            ps->thirdPerson = !ps->thirdPerson;
            // Restarts the camera from the player at the current tick, so it does not use a
            // distance or time left from an earlier switch.
            g_cameraDistance = 0;
            g_cameraClock = totalclock.ticks;
        }
        break;
    case 6:
        operateAllSectors(ps);
        break;
    // Returns without emptying the character queue; only the phase and this one key are reset.
    case 7:
        g_settings.moneySpray = !g_settings.moneySpray;
        keyStatus[0x31] = 0;
        ps->cheatPhase = 0;
        return;
    case 8:
        giveInventory(ps, true);
        Text_ShowQuote(5, ps);
        break;
    case 9:
        g_settings.r_showfps = g_settings.r_showfps + 1 > 3 ? 0 : g_settings.r_showfps + 1;
        break;
    case 11:
        Text_ShowQuote(105, ps);
        keyStatus[0x23] = 0;
        break;
    case 12:
        ps->inventoryAmount[0] = 399;
        if (!Game_IsGt())
            ps->inventoryAmount[7] = 1200;
        Text_ShowQuote(37, ps);
        break;
    case 13:
    {
        static const char *const states[3] = {"On", "Off", "On (2)"};
        // Advanced before the text is chosen: from 0 the first use gives 1 and "Off", the next 2
        // and "On (2)", the third 0 and "On".
        g_monsterToggle = (g_monsterToggle + 1) % 3;
        char text[MAXQUOTELEN];
        snprintf(text, sizeof(text), "Monsters: %s", states[g_monsterToggle]);
        setQuote122(text);
        Text_ShowQuote(122, ps);
        break;
    }
    // No word table gives slots 14 and 15 a typeable word, so they are reached through
    // g_consoleCheatRequest.
    case 14:
        if (Game_IsGt())
        {
            Text_ShowQuote(51, ps);
            break;
        }
        g_settings.endOfGame = 1;
        ps->levelTime = 0;
        ps->modeFlags |= PLAYERMODE_EOL;
        inputResetCharQueue();
        return;
    case 15:
        if (Game_IsGt())
        {
            Text_ShowQuote(52, ps);
            break;
        }
        ps->levelTime = 0;
        // Assigns instead of adding the flag, so every other mode flag is dropped; slot 14 keeps
        // them.
        ps->modeFlags = PLAYERMODE_EOL;
        break;
    case 16:
#if !THORNVEL_GL
        if (GameFlags & GAMEBIT_TEZ)
        {
            setQuote122("Made in Thornvel by its own crew");
            Text_ShowQuote(122, ps);
            break;
        }
#endif
        Text_ShowQuote(99, ps);
        break;
    case 17:
        g_settings.fullMap = !g_settings.fullMap;
        // Fills whole bytes, so 0xFF marks every sector's bit. Switching off clears them all,
        // including sectors the player had really visited.
        memset(automapSectorSeen, g_settings.fullMap ? 0xFF : 0, sizeof(automapSectorSeen));
        Text_ShowQuote(g_settings.fullMap ? 111 : 1, ps);
        break;
    case 19:
        Text_ShowQuote(79, ps);
        ps->cheatPhase = 0;
        keyStatus[0x31] = 0;
        return;
    case 20:
        g_settings.noClip = !g_settings.noClip;
        Text_ShowQuote(g_settings.noClip ? 113 : 112, ps);
        break;
    case 21:
        fillAmmo(ps, true);
        Text_ShowQuote(119, ps);
        break;
    case 22:
        giveInventory(ps, false);
        Text_ShowQuote(120, ps);
        break;
    case 23:
        ps->keyBits = 7;
        if (Game_IsGt())
            memset(ps->gtKeys, 1, sizeof(ps->gtKeys));
        inputResetCharQueue();
        Text_ShowQuote(121, ps);
        break;
    case 24:
        g_debugDisplay = !g_debugDisplay;
        Actor_ListAllSprites();
        Text_PushUserQuote("Gamevars dumped to log");
        Text_PushUserQuote("Map dumped to debug.map");
        break;
    case 25:
        Player_EnterMotorcycle(ps, -1);
        ps->ammo[MOTORCYCLE_WEAPON] = ps->maxAmmo[MOTORCYCLE_WEAPON];
        Text_ShowQuote(126, ps);
        break;
    case 26:
        Player_Gib(ps);
        Text_ShowQuote(127, ps);
        break;
    case 27:
        g_enemyResize = 2;
        break;
    case 28:
        S_MaybePlayCdTrack(10);
        break;
    // Assigns the weapon mask, so every weapon but KNEE_WEAPON is lost, and leaves one point of
    // health. Setting cheatState makes Ht refuse further typed cheats, and requests apart from the
    // exempt slots, as slot 31 does too.
    case 29:
    {
        g_settings.godMode = 0;
        ps->ownedWeapons = 1u << KNEE_WEAPON;
        ps->currentWeapon = (int8_t)KNEE_WEAPON;
        ps->cheatState = 1;
        if (Sprite *sp = playerSprite(ps))
            spriteTrackedSet(sp->extra, (int16_t)1);
        Text_ShowQuote(128, ps);
        break;
    }
    case 30:
        ps->drugMode = ps->drugMode == 0 ? 5 : 0;
        ps->drugTimer = totalclock.ticks;
        break;
    case 31:
        ps->cheatState = 1;
        Text_ShowQuote(130, ps);
        break;
    case 32:
        if (ps->drinkAmount == 0)
        {
            ps->drinkAmount = 90;
            Text_ShowQuote(131, ps);
        }
        else
        {
            ps->drinkAmount = 0;
            Text_ShowQuote(132, ps);
        }
        break;
    case 33:
        // Gives a flat 66 rounds instead of each weapon's maximum, which is why fillAmmo is not
        // used.
        for (int32_t w = PISTOL_WEAPON; w <= 16; w++)
        {
            ps->ownedWeapons |= 1u << w;
            ps->ammo[w] = 66;
        }
        ps->ammo[SLINGBLADE_WEAPON] = 1;
        giveInventory(ps, true);
        memset(ps->gtKeys, 1, sizeof(ps->gtKeys));
        Text_ShowQuote(5, ps);
        break;
    case 34:
        ps->swaying = ps->swaying == 0 ? 1 : 0;
        Text_ShowQuote(ps->swaying ? 137 : 129, ps);
        break;
    case 36:
    case 37:
        Player_EnterBoat(ps, -1);
        ps->ammo[BOAT_WEAPON] = ps->maxAmmo[BOAT_WEAPON];
        Text_ShowQuote(136, ps);
        break;
    case 38:
        spawnHens(ps);
        Text_ShowQuote(139, ps);
        break;
    case 39:
        g_enemyResize = 3;
        break;
    default: // 5 and 35 do nothing
        break;
    }
    endEntry(ps);
}

// Starts the typing after the prefix.
void startTyping(PlayerState *ps)
{
    if (g_settings.skill == 4)
    {
        Text_ShowQuote(22, ps);
        ps->cheatPhase = 0;
    }
    else
    {
        ps->cheatPhase = 1;
        g_cheatLength = 0;
        g_cheatBuffer[0] = 0;
    }
    inputResetCharQueue();
}

// Applies to requests; the typing route makes its own checks, partly in startTyping.
bool restricted(const PlayerState *ps)
{
    return g_settings.skill == 4 || (Game_IsGt() && g_settings.skill > 3) || (Game_IsHt() && ps->cheatState);
}

// The slot the buffer names in full, -2 while the buffer is still a proper prefix of the first slot it agrees
// with, -1 when none agrees.
int32_t matchSlot(bool digitTyped)
{
    for (int32_t s = 0; s < CHEAT_SLOTS; s++)
    {
        const char *word = g_cheatStrings[s];
        int32_t i = 0;
        for (; word[i] && i < g_cheatLength; i++)
            if (!(word[i] == g_cheatBuffer[i] || (digitTyped && word[i] == '#')))
                break;
        // Tested before the prefix case, because both hold when word and buffer end together and
        // the full match must win. The i > 0 test keeps an empty word from matching.
        if (!word[i] && i > 0)
            return s;
        if (i == g_cheatLength)
            return -2;
    }
    return -1;
}
} // namespace

char g_cheatStrings[CHEAT_SLOTS][CHEAT_LENGTH];
uint8_t g_cheatKeys[2] = {firstGameKeys[0], firstGameKeys[1]};

// The table holds the first game's words until the set-up.
static struct CheatTableInit
{
    CheatTableInit() { memcpy(g_cheatStrings, firstGameWords, sizeof(g_cheatStrings)); }
} cheatTableInit;

// Starts again from the first game's words and keys, so it can be called repeatedly and leaves
// nothing of an earlier game's replacements.
void Cheat_SetupTable(void)
{
    memcpy(g_cheatStrings, firstGameWords, sizeof(g_cheatStrings));
    memcpy(g_cheatKeys, firstGameKeys, sizeof(g_cheatKeys));
    if (Game_IsGt())
    {
        memcpy(g_cheatKeys, gtKeys, sizeof(g_cheatKeys));
        putWords(gtWords, sizeof(gtWords) / sizeof(gtWords[0]));
        if (Game_IsHt())
            putWords(htWords, sizeof(htWords) / sizeof(htWords[0]));
        return;
    }
#if !THORNVEL_GL
    if (GameFlags & GAMEBIT_TEZ)
    {
        memcpy(g_cheatKeys, tezKeys, sizeof(g_cheatKeys));
        putWords(tezWords, sizeof(tezWords) / sizeof(tezWords[0]));
    }
#endif
}

// Handles at most one request or one typed character per call. A request that is not carried out
// because of more players or a demo is dropped, and the call goes on to the typing.
void Cheat_HandleTyping(void)
{
    PlayerState *ps = localState();
    if (!ps)
    {
        // With no player to act on, the request is discarded, so it does not fire later.
        g_consoleCheatRequest = -1;
        return;
    }
    if (g_consoleCheatRequest != -1)
    {
        const int32_t n = g_consoleCheatRequest;
        // The exempt slots stay available when cheats are refused: coordinates, frame rate, the
        // two endings and the debug display.
        if (restricted(ps) && n != 3 && n != 9 && n != 14 && n != 15 && n != 24)
        {
            Text_ShowQuote(22, ps);
            g_consoleCheatRequest = -1;
            return;
        }
        // Cleared before the effect runs, so the request is carried out once.
        g_consoleCheatRequest = -1;
        if (singlePlayerWithoutDemo())
        {
            if (n == 2)
                warp(ps, g_consoleCheatArgs[0], g_consoleCheatArgs[1]);
            else if (n == 10)
                changeSkill(ps, g_consoleCheatArgs[0]);
            // A slot outside the table, above or below, only ends the entry.
            else if (n >= 0 && n < CHEAT_SLOTS)
            {
                runEffect(ps, n);
                return;
            }
            endEntry(ps);
            return;
        }
    }

    // Returns without touching the phase, so an entry interrupted by the menu or by message typing
    // can go on afterwards.
    if ((Game_IsGt() && g_settings.skill > 3) || (Game_IsHt() && ps->cheatState) ||
        (ps->modeFlags & (PLAYERMODE_MENU | PLAYERMODE_TYPE)))
        return;

    if (ps->cheatPhase != 1)
    {
        const uint8_t k0 = g_cheatKeys[0], k1 = g_cheatKeys[1];
        if (keyStatus[k0] && ps->cheatPhase >= 0 && singlePlayerWithoutDemo())
        {
            // With equal prefix keys, one press would satisfy both tests. Clearing the state makes
            // the test below fail, so a second press is needed; with different keys, both held in
            // the same frame start the typing at once.
            if (k0 == k1)
                keyStatus[k0] = 0;
            ps->cheatPhase = -1;
            if (keyStatus[k1])
                startTyping(ps);
            return;
        }
        // Phase -1 has no time limit here, and other keys pressed in between do not reset it.
        if (keyStatus[k1] && ps->cheatPhase == -1)
            startTyping(ps);
        return;
    }

    if (!inputCharPending())
        return;
    const int ch = tolower(inputNextChar());
    const bool digit = ch >= '0' && ch <= '9';
    // Anything but a letter or digit, such as a space, abandons the entry. Capitals were already
    // lowered above.
    if (!digit && !(ch >= 'a' && ch <= 'z'))
    {
        ps->cheatPhase = 0;
        return;
    }
    // Leaves room for the terminator: with 19 characters stored, the next one ends the entry
    // instead of being written.
    if (g_cheatLength >= CHEAT_LENGTH - 1)
    {
        ps->cheatPhase = 0;
        return;
    }
    g_cheatBuffer[g_cheatLength++] = (char)ch;
    g_cheatBuffer[g_cheatLength] = 0;

    const int32_t slot = matchSlot(digit);
    if (slot == -2)
        return;
    if (slot == -1)
    {
        ps->cheatPhase = 0;
        return;
    }
    const int32_t length = (int32_t)strlen(g_cheatStrings[slot]);
    if (slot == 2)
    {
        // The last three places are one episode digit and two level digits, counted from 1.
        // "ridges213" gives episode '2' - '1' = 1 and level 1 * 10 + 3 - 1 = 12. A typed 0 or 00
        // gives -1, which warp does not accept as a live level.
        const int32_t episode = g_cheatBuffer[length - 3] - '1';
        const int32_t level = (g_cheatBuffer[length - 2] - '0') * 10 + (g_cheatBuffer[length - 1] - '0') - 1;
        warp(ps, episode, level);
        endEntry(ps);
    }
    else if (slot == 10)
    {
        const char last = g_cheatBuffer[length - 1];
        // A word without a digit place (Tez) picks the hardest skill the menus offer.
        const int32_t skill = last >= '0' && last <= '9' ? last - '1' : (g_skillCount > 0 ? g_skillCount : 4) - 1;
        changeSkill(ps, skill);
        endEntry(ps);
    }
    else
        runEffect(ps, slot);
}
