// Game data discovery: search paths, the known data sets, identification by size and CRC-32, selection.
#pragma once

#include "util.h"

#include <cstdint>

// GameFlags values of the data sets, as .grpinfo files name them.
enum : int32_t
{
    GAMEFLAG_BRAX = 0x01,
    GAMEFLAG_ADDON = 0x11,
#if THORNVEL_GL
    // thornvel-gl knows no Tez or Cindra kinds; GT and HT sit lower.
    GAMEFLAG_GT = 0x02,
    GAMEFLAG_GTHT = 0x06, // the sequel, set with GAMEFLAG_GT
#else
    GAMEFLAG_TEZ = 0x02,
    GAMEFLAG_CINDRA = 0x06, // set with GAMEFLAG_TEZ
    GAMEFLAG_GT = 0x40,
    GAMEFLAG_GTHT = 0xC0, // the sequel, set with GAMEFLAG_GT
#endif
};

// The single bits that the per-game branches test.
enum : int32_t
{
    GAMEBIT_BRAX = 0x01,
    GAMEBIT_ADDON = 0x10,
#if THORNVEL_GL
    GAMEBIT_GT = 0x02,
    GAMEBIT_HT = 0x04,
#else
    GAMEBIT_TEZ = 0x02,
    GAMEBIT_CINDRA = 0x04,
    GAMEBIT_GT = 0x40,
    GAMEBIT_HT = 0x80,
#endif
};

// The game-kind bit word of the selected data set (1, the first game, until a data set is chosen).
extern int32_t GameFlags;
// The game-kind tests every per-game branch makes (HT always counts as GT too).
static inline bool Game_IsGt(void)
{
    return (GameFlags & GAMEBIT_GT) != 0;
}
static inline bool Game_IsHt(void)
{
    return (GameFlags & GAMEBIT_HT) != 0;
}

struct GrpInfo;
typedef int32_t (*GrpPostProcess)(int32_t groupHandle);

// A known data set.
struct GrpInfo
{
    char *name;          // display name (owned)
    uint32_t crc;        // CRC-32 of the whole main file
    int32_t size;        // size of the main file in bytes
    int32_t flags;       // GameFlags of the data set
    uint32_t dependency; // CRC-32 of the data set that must be loaded first, 0 for none
    char *scriptName;    // 256-byte buffers or null
    char *defName;
    char *rtsName;
    GrpPostProcess postProcess;
    GrpInfo *next;
};

// A group file that matched a known data set.
struct FoundGroup
{
    char *fileName; // owned
    GrpInfo *type;
    FoundGroup *next;
};

// One row of the built-in table of known data sets.
struct GrpBuiltinRow
{
    const char *name;
    uint32_t crc;
    int32_t size;
    int32_t flags;
    uint32_t dependency;
    const char *scriptName;
    GrpPostProcess postProcess;
};
constexpr int32_t GRP_BUILTIN_ROWS = 18;
extern const GrpBuiltinRow grpBuiltinTable[GRP_BUILTIN_ROWS];
// The 16 CRC symbols that .grpinfo files may use for the known main files.
struct GrpCrcSymbol
{
    const char *name;
    uint32_t crc;
};
constexpr int32_t GRP_CRC_SYMBOLS = 16;
extern const GrpCrcSymbol grpCrcSymbols[GRP_CRC_SYMBOLS];

extern GrpInfo *g_grpInfoList;      // newest first
extern FoundGroup *g_foundGroups;   // newest first
extern FoundGroup *g_selectedGroup; // none until identification
extern char *g_gameDataName;        // the name of the data set in use (owned) or null
extern char *g_mainGroupName;       // 256-byte buffer or null
extern char *g_conFileName;         // 256-byte buffers or null: chosen on the command line or by the data set
extern char *g_defFileName;
extern char *g_rtsFileName;
extern NameList g_extraGroups;       // "-g" and group file arguments
extern NameList g_extraDirectories;  // "-j"
extern NameList g_extraConModules;   // "-mx"
extern int32_t g_useCwd;             // "-usecwd"
extern char g_workingDirectory[256]; // with a final "/"
extern int32_t g_lastExtraGroupHandle;
extern int32_t g_addonChoice;   // "-addon" 1 to 3, else 0
extern int32_t g_noAutoLoad;    // "-noautoload", "noautoload" of a .def file
extern int32_t g_tileCacheSize; // bytes handed to loadpics

// Sets the use-working-directory flag when any argument is "-usecwd"; stores the working directory.
void Grp_CheckUseCwd(int32_t argc, char const *const *argv);
// Search paths from the environment and the user profile; the working directory may change to the profile.
void Grp_SetupUserProfile(void);
// Searches, then selects the found group named like the main group file, else the newest found group.
void Grp_IdentifyGameData(void);
// Builds the known-data-set list and the found-group list; 0.
int32_t Grp_SearchGameData(void);
// Opens the chosen data set with what goes with it.
void Grp_SelectGameData(int32_t autoload);
// Drops search paths of games other than the chosen one.
void Grp_PruneByGame(void);
// The first found group of that CRC-32, or null.
FoundGroup *Grp_FindByCrc(uint32_t crc);
void Grp_FreeLists(void);
// Opens the file as a group; its handle or -1 (messages printed).
int32_t Grp_UseMainDataFile(const char *fileName);
// Every group, zip and pk3/pk4 file directly in the directory.
void Grp_AddGroupsByPattern(const char *directory);
void Grp_AddAutoloadFolder(const char *name);
int32_t Grp_AddonPostProcess(int32_t groupHandle);

const char *Grp_DefaultConName(void);
const char *Grp_ConName(void);
const char *Grp_DefaultDefName(void);
const char *Grp_BuiltinDefName(void);
const char *Grp_DefName(void);
const char *Grp_DefaultGroupName(void);
const char *Grp_BuiltinGroupName(void);
const char *Grp_MainGroupName(void);
void Grp_SetConFile(const char *name);
void Grp_AddConModule(const char *name);
void Grp_AddSearchPathArg(const char *directory);
void Grp_AddGroupArg(const char *name);
void Grp_FreeCommandLineNames(void);

// Reads the grpinfo blocks of a .grpinfo text into known data sets (the symbols defined first).
struct ScriptFile;
void Grp_DefineGrpinfoSymbols(void);
void Grp_ParseGrpinfo(ScriptFile *script, const char *fileName);

// Replaces a 256-byte name buffer (allocated when null) with at most 255 characters of the text.
void Grp_SetName256(char **buffer, const char *text);
// 1 when a name taken from a data file is relative and climbs no "..".
int32_t Grp_PathAllowed(const char *name);
// CRC-32 of a whole open file read in 8 MiB pieces; 0 on success, -1 on a read error.
int32_t Grp_ChecksumFile(int fd, uint32_t *crc);

// ---- store-client library folders -------------------------------------------------

// Adds the folders in which store clients install the games' data.
void Grp_AddStorePaths(void);
// The install folders of one library root.
void Grp_AddStoreInstallFolders(const char *root);
// The first game's three add-on folder names and the other port's folder.
extern const char *const grpStoreAddonFolders[3];
extern const char grpStoreOtherPortFolder[];

// The key/value reader of the store client's library-folder file; the text is changed in place.
void KeyValues_SkipWhitespace(char **cursor, char *end);
char *KeyValues_ReadToken(char **cursor, char *end);
void KeyValues_SkipElement(char **cursor, char *end);
char *KeyValues_FindKey(char **cursor, char *end, const char *key);
// Walks a library-folder text (NUL-terminated at end) and calls the callback with each further library root.
void KeyValues_ForEachLibraryFolder(char *text, char *end, void (*callback)(const char *root));
