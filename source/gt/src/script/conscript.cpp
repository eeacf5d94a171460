// The compiled CON program and the per-tile records that point actor tiles at their code.
#include "conscript.h"

#include "conpriv.h"
#include "convm.h"

#include "osd.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Storage behind the compiled CON program: the script words with their pointer bitmap, the keyword
// table, the label tables, the quote buffers and the per-tile records. Compiling code appends at
// g_scriptPtr and marks address words in g_scriptBitmap; Con_ResizeScript replaces both arrays
// when they have to grow. Because an address is a word index rather than a pointer, a move of the
// script needs no patching. The label tables are reached through pointers that
// Con_UseScratchLabelTables sets back to static arrays.
GameTileInfo g_tile[GAME_TILE_COUNT] = {};

// The order of rows matters where two texts share an id, since Con_KeywordName keeps the first one
// it meets. A new keyword also needs CON_KEYWORD_ROWS raised: a surplus row does not compile,
// while a missing one leaves a last row with null text and id 0.
const ConKeyword g_keywordTable[CON_KEYWORD_ROWS] = {
    {"action", CON_ACTION},
    {"actor", CON_ACTOR},
    {"addammo", CON_ADDAMMO},
    {"addinventory", CON_ADDINVENTORY},
    {"addkills", CON_ADDKILLS},
    {"addphealth", CON_ADDPHEALTH},
    {"addstrength", CON_ADDSTRENGTH},
    {"addweapon", CON_ADDWEAPON},
    {"ai", CON_AI},
    {"betaname", CON_BETANAME},
    {"break", CON_BREAK},
    {"cactor", CON_CACTOR},
    {"clipdist", CON_CLIPDIST},
    {"count", CON_COUNT},
    {"cstat", CON_CSTAT},
    {"cstator", CON_CSTATOR},
    {"debris", CON_DEBRIS},
    {"debug", CON_DEBUG},
    {"define", CON_DEFINE},
    {"definelevelname", CON_DEFINELEVELNAME},
    {"definequote", CON_DEFINEQUOTE},
    {"defineskillname", CON_DEFINESKILLNAME},
    {"definesound", CON_DEFINESOUND},
    {"definevolumename", CON_DEFINEVOLUMENAME},
    {"destroyit", CON_DESTROYIT},
    {"else", CON_ELSE},
    {"enda", CON_ENDA},
    {"endofgame", CON_ENDOFGAME},
    {"ends", CON_ENDS},
    {"fakebubba", CON_FAKEBUBBA},
    {"fall", CON_FALL},
    {"feathers", CON_FEATHERS},
    {"gamestartup", CON_GAMESTARTUP},
    {"getlastpal", CON_GETLASTPAL},
    {"globalsound", CON_GLOBALSOUND},
    {"guts", CON_GUTS},
    {"haskbanjo", CON_HASKBANJO},
    {"hitradius", CON_HITRADIUS},
    {"ifaction", CON_IFACTION},
    {"ifactioncount", CON_IFACTIONCOUNT},
    {"ifactor", CON_IFACTOR},
    {"ifactorhealthg", CON_IFACTORHEALTHG},
    {"ifactorhealthl", CON_IFACTORHEALTHL},
    {"ifactornotstayput", CON_IFACTORNOTSTAYPUT},
    {"ifai", CON_IFAI},
    {"ifangdiffl", CON_IFANGDIFFL},
    {"ifawayfromwall", CON_IFAWAYFROMWALL},
    {"ifbulletnear", CON_IFBULLETNEAR},
    {"ifcansee", CON_IFCANSEE},
    {"ifcanseetarget", CON_IFCANSEETARGET},
    {"ifcanshoottarget", CON_IFCANSHOOTTARGET},
    {"ifceilingdistl", CON_IFCEILINGDISTL},
    {"ifcoop", CON_IFCOOP},
    {"ifcount", CON_IFCOUNT},
    {"ifdead", CON_IFDEAD},
    {"iffloordistl", CON_IFFLOORDISTL},
    {"ifgapzl", CON_IFGAPZL},
    {"ifgotweaponce", CON_IFGOTWEAPONCE},
    {"ifhitspace", CON_IFHITSPACE},
    {"ifhittruck", CON_IFHITTRUCK},
    {"ifhitweapon", CON_IFHITWEAPON},
    {"ifinouterspace", CON_IFINOUTERSPACE},
    {"ifinspace", CON_IFINSPACE},
    {"ifinwater", CON_IFINWATER},
    {"ifmotofast", CON_IFMOTOFAST},
    {"ifmove", CON_IFMOVE},
    {"ifmultiplayer", CON_IFMULTIPLAYER},
    {"ifnocover", CON_IFNOCOVER},
    {"ifnosounds", CON_IFNOSOUNDS},
    {"ifnotmoving", CON_IFNOTMOVING},
    {"ifonboat", CON_IFONBOAT},
    {"ifonmoto", CON_IFONMOTO},
    {"ifonmud", CON_IFONMUD},
    {"ifonwater", CON_IFONWATER},
    {"ifoutside", CON_IFOUTSIDE},
    {"ifp", CON_IFP},
    {"ifpdistg", CON_IFPDISTG},
    {"ifpdistl", CON_IFPDISTL},
    {"ifpdrunk", CON_IFPDRUNK},
    {"ifphealthl", CON_IFPHEALTHL},
    {"ifpinventory", CON_IFPINVENTORY},
    {"ifrespawn", CON_IFRESPAWN},
    {"ifrnd", CON_IFRND},
    {"ifsizedown", CON_IFSIZEDOWN},
    {"ifsounddist", CON_IFSOUNDDIST},
    {"ifsoundid", CON_IFSOUNDID},
    {"ifspawnedby", CON_IFSPAWNEDBY},
    {"ifspritepal", CON_IFSPRITEPAL},
    {"ifsquished", CON_IFSQUISHED},
    {"ifstrength", CON_IFSTRENGTH},
    {"iftipcow", CON_IFTIPCOW},
    {"ifwasweapon", CON_IFWASWEAPON},
    {"ifwind", CON_IFWIND},
    {"include", CON_INCLUDE},
    {"isdrunk", CON_ISDRUNK},
    {"iseat", CON_ISEAT},
    {"killit", CON_KILLIT},
    {"lotsofglass", CON_LOTSOFGLASS},
    {"mail", CON_FEATHERS},
    {"mamaend", CON_MAMAEND},
    {"mamaquake", CON_MAMAQUAKE},
    {"mamaspawn", CON_MAMASPAWN},
    {"mamatrigger", CON_MAMATRIGGER},
    {"mikesnd", CON_MIKESND},
    {"money", CON_MONEY},
    {"motoloopsnd", CON_MOTOLOOPSND},
    {"move", CON_MOVE},
    {"music", CON_MUSIC},
    {"newpic", CON_NEWPIC},
    {"nullop", CON_NULLOP},
    {"operate", CON_OPERATE},
    {"palfrom", CON_PALFROM},
    {"paper", CON_PAPER},
    {"pkick", CON_PKICK},
    {"pstomp", CON_PSTOMP},
    {"quote", CON_QUOTE},
    {"resetactioncount", CON_RESETACTIONCOUNT},
    {"resetcount", CON_RESETCOUNT},
    {"resetplayer", CON_RESETPLAYER},
    {"respawnhitag", CON_RESPAWNHITAG},
    {"rndmove", CON_RNDMOVE},
    {"shoot", CON_SHOOT},
    {"sizeat", CON_SIZEAT},
    {"sizeto", CON_SIZETO},
    {"slapplayer", CON_SLAPPLAYER},
    {"sleeptime", CON_SLEEPTIME},
    {"smackbubba", CON_SMACKBUBBA},
    {"smacksprite", CON_SMACKSPRITE},
    {"sound", CON_SOUND},
    {"soundonce", CON_SOUNDONCE},
    {"soundtag", CON_SOUNDTAG},
    {"soundtagonce", CON_SOUNDTAGONCE},
    {"spawn", CON_SPAWN},
    {"spritepal", CON_SPRITEPAL},
    {"state", CON_STATE},
    {"stopsound", CON_STOPSOUND},
    {"strafeleft", CON_STRAFELEFT},
    {"straferight", CON_STRAFERIGHT},
    {"strength", CON_STRENGTH},
    {"tearitup", CON_TEARITUP},
    {"tip", CON_TIP},
    {"tollivane", CON_TOLLIVANE},
    {"tossweapon", CON_TOSSWEAPON},
    {"useractor", CON_USERACTOR},
    {"wackplayer", CON_WACKPLAYER},
    {"{", CON_LEFTBRACE},
    {"}", CON_RIGHTBRACE},
};

// Con_ResizeScript may move this block, so code that reads further source text must hold word
// indices, not pointers into it.
int32_t *g_script = nullptr;
int32_t g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
int32_t g_scriptPtr = 0;
// The bit of word i is bit i & 7 of byte i >> 3, so word 13 is bit 5 of byte 1.
uint8_t *g_scriptBitmap = nullptr;

namespace
{
// Label storage for a compilation; the tables point here until the start-up moves them.
char scratchLabelNames[MAXLABELS][LABEL_NAME_SIZE];
int32_t scratchLabelTypes[MAXLABELS];
int32_t scratchLabelValues[MAXLABELS];
} // namespace

char (*g_labelName)[LABEL_NAME_SIZE] = scratchLabelNames;
int32_t *g_labelType = scratchLabelTypes;
int32_t *g_labelValue = scratchLabelValues;
// Also the row where the name of the next label is placed before that label is entered.
int32_t g_labelCnt = 0;

// Old names and values stay in the arrays, because a count of 0 already makes the rows unused.
// Tables the pointers referred to before are not freed here, and the label hash in g_con is not
// touched.
void Con_UseScratchLabelTables(void)
{
    g_labelName = scratchLabelNames;
    g_labelType = scratchLabelTypes;
    g_labelValue = scratchLabelValues;
    g_labelCnt = 0;
}

char *g_quotes[MAXQUOTES] = {};
int32_t g_numObituaries = 0;
int32_t g_numSelfObituaries = 0;

ActorTimeStats g_actorTimes[GAME_TILE_COUNT] = {};

const char *Con_KeywordName(int32_t id)
{
    // The first row of each id in table order, found once: 102 names "feathers", not "mail".
    static const char *const *names = []
    {
        // Static because the lambda hands out its address. Ids without a row, 20 and 39, stay null
        // and are caught by the lookup below.
        static const char *byId[CON_MAX_KEYWORD_ID + 1] = {};
        for (const ConKeyword &k : g_keywordTable)
            if (!byId[k.id])
                byId[k.id] = k.text;
        return byId;
    }();
    // The unsigned comparison rejects negative ids too: -1 becomes 4294967295. It has to come
    // first, so that names is not indexed out of range.
    if ((uint32_t)id > (uint32_t)CON_MAX_KEYWORD_ID || !names[id])
        return "<invalid keyword>";
    return names[id];
}

// Works in two passes over the bits, one to size the buffer and one to fill it. Kinds without a
// known bit give an empty but still allocated text.
char *Con_LabelTypeName(int32_t kinds)
{
    // Entry i names the bit 1 << i, so the order must follow the LABEL_ constants.
    static const char *const names[6] = {"define", "state", "actor", "action", "ai", "move"};
    // One byte for the NUL, then 4 per name for " or ". The first name has no separator, so this
    // is slightly generous: kinds 3 reserves 1 + 10 + 9 = 20 bytes for "define or state", which
    // needs 16.
    size_t length = 1;
    for (int i = 0; i < 6; i++)
        if (kinds & (1 << i))
            length += strlen(names[i]) + 4;
    char *text = (char *)memoryAlloc(length);
    text[0] = 0;
    for (int i = 0; i < 6; i++)
    {
        if (!(kinds & (1 << i)))
            continue;
        if (text[0])
            strcat(text, " or ");
        strcat(text, names[i]);
    }
    return text;
}

// Overwrites the slot without looking at it, so it suits only a slot that holds no buffer;
// Con_EnsureQuoteBuffer makes that check. The slot must be below MAXQUOTES.
int32_t Con_NewQuoteBuffer(int32_t slot)
{
    g_quotes[slot] = (char *)memoryCalloc(1, MAXQUOTELEN);
    return 1;
}

int32_t Con_EnsureQuoteBuffer(int32_t slot)
{
    if (g_quotes[slot])
        return 0;
    return Con_NewQuoteBuffer(slot);
}

int32_t Con_PrintHex32(uint32_t value)
{
    sysWriteFormatted("%08x", value);
    return 8;
}

int32_t Con_PrintHexBetween(const char *before, uint32_t value, const char *after)
{
    sysWriteString(before);
    Con_PrintHex32(value);
    sysWriteString(after);
    // Computed rather than taken from the printer: "(" and ")" around 255 print "(000000ff)",
    // which is 1 + 8 + 1 = 10.
    return (int32_t)(strlen(before) + 8 + strlen(after));
}

int32_t Con_ResizeScript(int32_t newSize)
{
    const int32_t oldSize = g_scriptSize;
    // Kept as an integer because the old pointer may no longer be used after the reallocation; it
    // serves only for the comparison and message at the end.
    const uintptr_t oldBase = (uintptr_t)g_script;

    // Addresses are word indices, so they survive the move as they are; the pass still proves that every
    // marked word points into the script.
    for (int32_t i = oldSize - 1; i >= 0; i--)
    {
        if (!g_scriptBitmap[i >> 3])
        {
            // Moves to the lowest bit of this byte, and the loop's own decrement then enters the
            // byte below: 29 becomes 24, then 23.
            i &= ~7; // the whole byte is clear
            continue;
        }
        if (!(g_scriptBitmap[i >> 3] & (1 << (i & 7))))
            continue;
        // Unsigned, so a negative index fails as well as one past the end. Index 0, meaning no
        // address, passes.
        if ((uint32_t)g_script[i] >= (uint32_t)oldSize)
        {
            g_con.errorCount++;
            sysWriteFormatted("Internal compiler error at %d (0x%08x)\n", i, (uint32_t)i);
            ConVM_PrintScriptContext(i, 16);
        }
    }

    g_script = (int32_t *)memoryRealloc(g_script, (size_t)newSize * sizeof(int32_t));
    if (newSize > oldSize)
        memset(g_script + oldSize, 0, (size_t)(newSize - oldSize) * sizeof(int32_t));

    // The size is rounded up to whole bytes, plus one spare: 20 words take 3 + 1 bytes. Zeroed
    // memory leaves added words unmarked, and the copy below takes the smaller of both sizes so
    // that it stays inside both bitmaps.
    uint8_t *bitmap = (uint8_t *)memoryCalloc((size_t)(newSize + 7) / 8 + 1, 1);
    memcpy(bitmap, g_scriptBitmap, (size_t)((newSize < oldSize ? newSize : oldSize) + 7) / 8);
    free(g_scriptBitmap);
    g_scriptBitmap = bitmap;

    // On a 64-bit host the message shows only the low 32 bits of each address.
    if ((uintptr_t)g_script != oldBase)
        sysWriteFormatted("Relocating compiled code from to 0x%08x to 0x%08x\n", (uint32_t)oldBase,
                          (uint32_t)(uintptr_t)g_script);
    g_scriptSize = newSize;
    return 0;
}
