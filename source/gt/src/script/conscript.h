// The compiled CON program and the per-tile records that point actor tiles at their code.
#pragma once

#include <cstdint>

// Per-tile record: where the tile's actor code starts and its tile flag bits. Code addresses are word
// indices into the compiled script (0 = none), so the record keeps its 16-byte layout on a 64-bit host.
struct GameTileInfo
{
    uint32_t actorCode;  // word index of the actor header, 0 when the tile has no actor code
    uint32_t secondCode; // never set; relocated with the first
    int32_t flags;       // tile flag bits; enemy when flags & 0x8000020
    int32_t spare;
};
static_assert(sizeof(GameTileInfo) == 16);

constexpr int32_t GAME_TILE_COUNT = 30720;

// One record per tile; cleared by every compilation, then filled by the compiler and the tile set-up.
extern GameTileInfo g_tile[GAME_TILE_COUNT];

// ---- keywords --------------------------------------------------------------------------------------------------

// Keyword ids: the low 12 bits of an opcode word. 20 and 39 are unused; "feathers" and "mail" share 102.
enum ConKeywordId : int32_t
{
    CON_ELSE = 0,
    CON_FALL = 1,
    CON_RESETACTIONCOUNT = 2,
    CON_PSTOMP = 3,
    CON_ENDA = 4,
    CON_RESETPLAYER = 5,
    CON_RESETCOUNT = 6,
    CON_ACTION = 7,
    CON_WACKPLAYER = 8,
    CON_OPERATE = 9,
    CON_RESPAWNHITAG = 10,
    CON_TIP = 11,
    CON_BREAK = 12,
    CON_GETLASTPAL = 13,
    CON_PKICK = 14,
    CON_MIKESND = 15,
    CON_TOSSWEAPON = 16,
    CON_STATE = 17,
    CON_ENDS = 18,
    CON_DESTROYIT = 19,
    CON_TOLLIVANE = 21,
    CON_KILLIT = 22,
    CON_STRAFELEFT = 23,
    CON_AI = 24,
    CON_STRAFERIGHT = 25,
    CON_SLAPPLAYER = 26,
    CON_TEARITUP = 27,
    CON_SMACKBUBBA = 28,
    CON_LEFTBRACE = 29,
    CON_RIGHTBRACE = 30,
    CON_SOUNDTAGONCE = 31,
    CON_MOVE = 32,
    CON_SOUNDTAG = 33,
    CON_SMACKSPRITE = 34,
    CON_FAKEBUBBA = 35,
    CON_MAMATRIGGER = 36,
    CON_MAMASPAWN = 37,
    CON_MAMAQUAKE = 38,
    CON_MAMAEND = 40,
    CON_HASKBANJO = 41,
    CON_MOTOLOOPSND = 42,
    CON_RNDMOVE = 43,
    CON_STRENGTH = 44,
    CON_SHOOT = 45,
    CON_SOUND = 46,
    CON_ADDPHEALTH = 47,
    CON_SPAWN = 48,
    CON_COUNT = 49,
    CON_DEBUG = 50,
    CON_ENDOFGAME = 51,
    CON_SPRITEPAL = 52,
    CON_CACTOR = 53,
    CON_QUOTE = 54,
    CON_MONEY = 55,
    CON_SOUNDONCE = 56,
    CON_ADDKILLS = 57,
    CON_STOPSOUND = 58,
    CON_GLOBALSOUND = 59,
    CON_LOTSOFGLASS = 60,
    CON_ADDSTRENGTH = 61,
    CON_CSTATOR = 62,
    CON_PAPER = 63,
    CON_SLEEPTIME = 64,
    CON_CLIPDIST = 65,
    CON_ISDRUNK = 66,
    CON_ISEAT = 67,
    CON_NEWPIC = 68,
    CON_CSTAT = 69,
    CON_ADDAMMO = 70,
    CON_ADDWEAPON = 71,
    CON_SIZETO = 72,
    CON_DEBRIS = 73,
    CON_ADDINVENTORY = 74,
    CON_GUTS = 75,
    CON_SIZEAT = 76,
    CON_HITRADIUS = 77,
    CON_PALFROM = 78,
    CON_IFRND = 79,
    CON_IFPDISTL = 80,
    CON_IFPDISTG = 81,
    CON_IFWASWEAPON = 82,
    CON_IFACTIONCOUNT = 83,
    CON_IFCOUNT = 84,
    CON_IFACTOR = 85,
    CON_IFSTRENGTH = 86,
    CON_IFSPAWNEDBY = 87,
    CON_IFGAPZL = 88,
    CON_IFFLOORDISTL = 89,
    CON_IFCEILINGDISTL = 90,
    CON_IFPHEALTHL = 91,
    CON_IFSPRITEPAL = 92,
    CON_IFGOTWEAPONCE = 93,
    CON_IFANGDIFFL = 94,
    CON_IFACTORHEALTHG = 95,
    CON_IFACTORHEALTHL = 96,
    CON_IFSOUNDID = 97,
    CON_IFSOUNDDIST = 98,
    CON_IFAI = 99,
    CON_IFACTION = 100,
    CON_IFMOVE = 101,
    CON_FEATHERS = 102, // also "mail"
    CON_IFP = 103,
    CON_IFPINVENTORY = 104,
    CON_IFCANSEE = 105,
    CON_NULLOP = 106,
    CON_IFHITWEAPON = 107,
    CON_IFDEAD = 108,
    CON_IFSQUISHED = 109,
    CON_IFONWATER = 110,
    CON_IFINWATER = 111,
    CON_IFCANSHOOTTARGET = 112,
    CON_IFACTORNOTSTAYPUT = 113,
    CON_IFHITSPACE = 114,
    CON_IFOUTSIDE = 115,
    CON_IFMULTIPLAYER = 116,
    CON_IFINSPACE = 117,
    CON_IFBULLETNEAR = 118,
    CON_IFRESPAWN = 119,
    CON_IFINOUTERSPACE = 120,
    CON_IFNOTMOVING = 121,
    CON_IFAWAYFROMWALL = 122,
    CON_IFCANSEETARGET = 123,
    CON_IFNOSOUNDS = 124,
    CON_IFNOCOVER = 125,
    CON_IFHITTRUCK = 126,
    CON_IFTIPCOW = 127,
    CON_IFONMUD = 128,
    CON_IFCOOP = 129,
    CON_IFMOTOFAST = 130,
    CON_IFWIND = 131,
    CON_IFONMOTO = 132,
    CON_IFONBOAT = 133,
    CON_IFSIZEDOWN = 134,
    CON_ACTOR = 135,
    CON_USERACTOR = 136,
    CON_DEFINE = 137,
    CON_DEFINELEVELNAME = 138,
    CON_DEFINEQUOTE = 139,
    CON_DEFINESOUND = 140,
    CON_DEFINEVOLUMENAME = 141,
    CON_DEFINESKILLNAME = 142,
    CON_MUSIC = 143,
    CON_INCLUDE = 144,
    CON_GAMESTARTUP = 145,
    CON_BETANAME = 146,
    CON_IFPDRUNK = 147,
};

constexpr int32_t CON_KEYWORD_ROWS = 147;
constexpr int32_t CON_MAX_KEYWORD_ID = 147;
// The line value of the words of `{`, `}` and `nullop`, so that the compiler can recognise them later.
constexpr int32_t CON_FIXED_LINE = 31337;

struct ConKeyword
{
    const char *text;
    int32_t id;
};
// Sorted by text.
extern const ConKeyword g_keywordTable[CON_KEYWORD_ROWS];

// The opcode word of a keyword on a line.
constexpr int32_t Con_OpcodeWord(int32_t line, int32_t id)
{
    return (int32_t)((uint32_t)line * 4096u + (uint32_t)id);
}
// The keyword text of an id, found in table order (102 gives "feathers"); "<invalid keyword>" for no row.
const char *Con_KeywordName(int32_t id);

// ---- the compiled script ---------------------------------------------------------------------------------------

// The words; 0, 1 and 2 stay zero, the first compiled word is word 3. Addresses inside are word indices
// (0 = none), marked in the pointer bitmap; everything else is a plain number or an opcode.
extern int32_t *g_script;
// Capacity in words: 1,048,576 for the first compilation, afterwards whatever the last resize left.
extern int32_t g_scriptSize;
// Emit position: the index of the next word to be written.
extern int32_t g_scriptPtr;
// One bit per word, least significant first; set when the word holds an address.
extern uint8_t *g_scriptBitmap;

constexpr int32_t CON_INITIAL_SCRIPT_SIZE = 1048576;
// Inline records, in words.
constexpr int32_t CON_ACTOR_HEADER_WORDS = 4; // strength, action, move, move flags
constexpr int32_t CON_ACTION_WORDS = 6;       // start frame, frames, views, step, delay, a stored sixth value
constexpr int32_t CON_AI_WORDS = 3;           // action, move, move flags
constexpr int32_t CON_MOVE_WORDS = 2;         // horizontal and vertical velocity

// Resizes the script to exactly that many words (added words cleared), keeping every address; a marked word
// outside the script is counted as a compiler error and reported. Returns 0.
int32_t Con_ResizeScript(int32_t newSize);

// ---- labels ----------------------------------------------------------------------------------------------------

constexpr int32_t MAXLABELS = 11264;
constexpr int32_t LABEL_NAME_SIZE = 64; // a name of at most 63 characters and its NUL

// Label kinds (bits).
enum : int32_t
{
    LABEL_DEFINE = 1,
    LABEL_STATE = 2,
    LABEL_ACTOR = 4,
    LABEL_ACTION = 8,
    LABEL_AI = 16,
    LABEL_MOVE = 32,
};

// Parallel tables by label number: 64-byte names, kind bits, values (numbers, or word indices of code labels).
// During a compilation they point into scratch storage for MAXLABELS labels; the start-up may move them after.
extern char (*g_labelName)[LABEL_NAME_SIZE];
extern int32_t *g_labelType;
extern int32_t *g_labelValue;
extern int32_t g_labelCnt;

// Points the tables at the scratch storage again, empty; every compilation starts so.
void Con_UseScratchLabelTables(void);
// A newly allocated text naming every set kind bit, joined by " or "; the caller frees it.
char *Con_LabelTypeName(int32_t kinds);

// ---- quotes ----------------------------------------------------------------------------------------------------

constexpr int32_t MAXQUOTES = 16384;
constexpr int32_t MAXQUOTELEN = 128; // a text of at most 127 characters and its NUL
// Null, or a 128-byte buffer.
extern char *g_quotes[MAXQUOTES];
extern int32_t g_numObituaries;
extern int32_t g_numSelfObituaries;

// Gives the slot a new cleared buffer; returns 1.
int32_t Con_NewQuoteBuffer(int32_t slot);
// 0 when the slot has a buffer already, else gives it one and returns 1.
int32_t Con_EnsureQuoteBuffer(int32_t slot);

// ---- per-tile timing of the actor code -------------------------------------------------------------------------

struct ActorTimeStats
{
    double total;
    double min; // 1e308 until the tile's code has run
    double max;
    int32_t count;
};
extern ActorTimeStats g_actorTimes[GAME_TILE_COUNT];

// ---- hexadecimal printers --------------------------------------------------------------------------------------

// Prints the value as 8 lower-case hexadecimal digits; returns 8.
int32_t Con_PrintHex32(uint32_t value);
// Prints before, the value as 8 hexadecimal digits, and after; returns the number of characters printed.
int32_t Con_PrintHexBetween(const char *before, uint32_t value, const char *after);
