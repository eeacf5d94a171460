// Game data discovery: search paths, the known data sets, identification by size and CRC-32, selection.
#include "grpinfo.h"

#include "baselayer.h"
#include "cache1d.h"
#include "gamedef.h"
#include "glrenderer.h"
#include "osd.h"
#include "scriptfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Finds data files on the search path, identifies them by size and CRC-32 against a list of known
// data sets, and opens the chosen one after the sets it depends on. Grp_CheckUseCwd,
// Grp_SetupUserProfile, Grp_IdentifyGameData and Grp_SelectGameData build on each other and must
// run in that order: working directory, search paths, found groups, then the opened group and
// GameFlags. The known sets come from the built-in table and from .grpinfo scripts, and found
// groups point into that list, so Grp_FreeLists drops both together. The name getters fall back to
// defaults derived from GameFlags when no name was set.
int32_t GameFlags = GAMEFLAG_BRAX;

// Owned list of known data sets, newest first because addInfo prepends.
GrpInfo *g_grpInfoList = nullptr;
// Owned list of files on disk that matched a known set; each entry's type points into
// g_grpInfoList and is not owned.
FoundGroup *g_foundGroups = nullptr;
// Points into g_foundGroups and owns nothing; removeFound and Grp_FreeLists clear it when its
// entry goes.
FoundGroup *g_selectedGroup = nullptr;
char *g_gameDataName = nullptr;
// This name and the CON, DEF and RTS names below are owned buffers; null means not chosen yet,
// which lets a data set or a default supply the name.
char *g_mainGroupName = nullptr;
char *g_conFileName = nullptr;
char *g_defFileName = nullptr;
char *g_rtsFileName = nullptr;
// Group files wanted in addition to the main one; Grp_SelectGameData opens them last and then
// empties the list.
NameList g_extraGroups = {};
// Consumed and emptied by Grp_SetupUserProfile, so directories added after that call are not
// picked up by it.
NameList g_extraDirectories = {};
NameList g_extraConModules = {};
// Nonzero keeps the process in its start directory instead of moving it to the user's profile
// directory.
int32_t g_useCwd = 0;
// Start directory with a trailing slash, so that a relative name can be appended directly.
char g_workingDirectory[256] = "";
// Handle of the last extra group that opened, -1 while none has.
int32_t g_lastExtraGroupHandle = -1;
// Values 1 to 3 pick an add-on; any other value leaves the normal selection alone.
int32_t g_addonChoice = 0;
int32_t g_noAutoLoad = 0;
// 96 MiB, that is 100,663,296 bytes.
int32_t g_tileCacheSize = 96 * 1024 * 1024;

// Our data sets are not the games' own: the names are neutral and no size is ever that of a file, so no row
// matches; the CRCs are ours. The first row is the first game's standard main file, the one that add-ons and
// .grpinfo blocks without a dependency depend on.
namespace
{
constexpr uint32_t CRC_BRAX_FULL = 0x1B7E0C21;
constexpr uint32_t CRC_BRAX_EARLY = 0x2C5A13F2;
constexpr uint32_t CRC_BRAX_FIRST = 0x3D491A83;
constexpr uint32_t CRC_BRAX_SHAREWARE = 0x4E382154;
constexpr uint32_t CRC_BRAX_CONSOLE = 0x5F272825;
constexpr uint32_t CRC_BRAX_TOUR = 0x60162FF6;
constexpr uint32_t CRC_ADDON_ONE = 0x71053687;
constexpr uint32_t CRC_ADDON_TWO = 0x82F43D58;
constexpr uint32_t CRC_ADDON_THREE = 0x93E34429;
constexpr uint32_t CRC_ADDON_ONE_PACKED = 0xA4D24BFA;
constexpr uint32_t CRC_ADDON_TWO_PACKED = 0xB5C152CB;
constexpr uint32_t CRC_ADDON_MAPS = 0xC6B0599C;
constexpr uint32_t CRC_TEZ = 0xD79F606D;
constexpr uint32_t CRC_CINDRA = 0xE88E673E;
constexpr uint32_t CRC_GT = 0xF97D6E0F;
constexpr uint32_t CRC_HT = 0x0A6C74E0;
constexpr uint32_t CRC_GT_DEMO = 0x1B5B7BB1;
constexpr uint32_t CRC_HT_DEMO = 0x2C4A8282;

// The second data file that the packaged add-ons bring beside their main file.
struct AddonSecondFile
{
    // Compared with the CRC of the data set being opened, not with a checksum of the second file
    // itself.
    uint32_t crc;
    const char *name;
};
const AddonSecondFile addonSecondFiles[] = {
    {CRC_ADDON_ONE_PACKED, "ADDON1X.GRP"},
    {CRC_ADDON_TWO_PACKED, "ADDON2X.GRP"},
};
// The add-ons that "-addon" 1 to 3 choose.
const uint32_t addonChoiceCrcs[3] = {CRC_ADDON_ONE, CRC_ADDON_TWO, CRC_ADDON_THREE};
} // namespace

// Columns are name, CRC, size, flags, CRC of the set it depends on (0 for none), CON name and
// post-process. A size of -1 cannot match, since the search compares only files larger than 0
// bytes.
const GrpBuiltinRow grpBuiltinTable[GRP_BUILTIN_ROWS] = {
    {"First game, full version", CRC_BRAX_FULL, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"First game, early full version", CRC_BRAX_EARLY, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"First game, first full version", CRC_BRAX_FIRST, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"First game, shareware", CRC_BRAX_SHAREWARE, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"First game, console edition", CRC_BRAX_CONSOLE, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"First game, tour edition", CRC_BRAX_TOUR, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"First add-on", CRC_ADDON_ONE, -1, GAMEFLAG_ADDON, CRC_BRAX_FULL, nullptr, nullptr},
    {"Second add-on", CRC_ADDON_TWO, -1, GAMEFLAG_ADDON, CRC_BRAX_FULL, nullptr, nullptr},
    {"Third add-on", CRC_ADDON_THREE, -1, GAMEFLAG_ADDON, CRC_BRAX_FULL, nullptr, nullptr},
    {"First add-on, packaged", CRC_ADDON_ONE_PACKED, -1, GAMEFLAG_ADDON, CRC_BRAX_FULL, nullptr, Grp_AddonPostProcess},
    {"Second add-on, packaged", CRC_ADDON_TWO_PACKED, -1, GAMEFLAG_ADDON, CRC_BRAX_FULL, nullptr, Grp_AddonPostProcess},
    {"Map pack add-on", CRC_ADDON_MAPS, -1, GAMEFLAG_ADDON, CRC_BRAX_TOUR, nullptr, nullptr},
#if THORNVEL_GL
    // thornvel-gl knows no Tez or Cindra kinds: their rows are first-game rows that never match.
    {"Tez", CRC_TEZ, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
    {"Cindra", CRC_CINDRA, -1, GAMEFLAG_BRAX, 0, nullptr, nullptr},
#else
    {"Tez", CRC_TEZ, -1, GAMEFLAG_TEZ, 0, "TEZ.CON", nullptr},
    {"Cindra", CRC_CINDRA, -1, GAMEFLAG_CINDRA, 0, "CINDRA.CON", nullptr},
#endif
    {"Gulcher Tumult", CRC_GT, -1, GAMEFLAG_GT, 0, nullptr, nullptr},
    {"Gulcher Tumult sequel", CRC_HT, -1, GAMEFLAG_GTHT, 0, nullptr, nullptr},
    {"Gulcher Tumult demo", CRC_GT_DEMO, -1, GAMEFLAG_GT, 0, nullptr, nullptr},
    {"Gulcher Tumult sequel demo", CRC_HT_DEMO, -1, GAMEFLAG_GTHT, 0, nullptr, nullptr},
};

// Names that a .grpinfo script can use in place of a CRC number. The two demo sets have no symbol
// here.
const GrpCrcSymbol grpCrcSymbols[GRP_CRC_SYMBOLS] = {
    {"BRAX_FULL_CRC", CRC_BRAX_FULL},
    {"BRAX_EARLY_CRC", CRC_BRAX_EARLY},
    {"BRAX_FIRST_CRC", CRC_BRAX_FIRST},
    {"BRAX_SHAREWARE_CRC", CRC_BRAX_SHAREWARE},
    {"BRAX_CONSOLE_CRC", CRC_BRAX_CONSOLE},
    {"BRAX_TOUR_CRC", CRC_BRAX_TOUR},
    {"ADDON_ONE_CRC", CRC_ADDON_ONE},
    {"ADDON_TWO_CRC", CRC_ADDON_TWO},
    {"ADDON_THREE_CRC", CRC_ADDON_THREE},
    {"ADDON_ONE_PACKED_CRC", CRC_ADDON_ONE_PACKED},
    {"ADDON_TWO_PACKED_CRC", CRC_ADDON_TWO_PACKED},
    {"ADDON_MAPS_CRC", CRC_ADDON_MAPS},
    {"TEZ_CRC", CRC_TEZ},
    {"CINDRA_CRC", CRC_CINDRA},
    {"GT_CRC", CRC_GT},
    {"HT_CRC", CRC_HT},
};

namespace
{

// One remembered checksum. It holds good only while the file's name, size and modification time
// all stay the same.
struct CacheEntry
{
    int32_t size;
    // The modification time cut to 32 bits; the search cuts the value from stat in the same way,
    // so the two still compare equal.
    int32_t mtime;
    // The CRC's bits as a signed number, because the cache is written with %d and read back with
    // the signed integer reader.
    int32_t crc;
    char name[256];
};

// Discovery bookkeeping (per process): the data set being opened, for its post-process; the checksum read
// buffer, kept until the lists are freed.
struct GrpState
{
    const GrpInfo *opening = nullptr;
    uint8_t *readBuffer = nullptr;
} gs;

// Returns a new zeroed buffer of exactly 256 bytes that the caller frees. Text beyond 255
// characters is cut, and null becomes an empty string.
char *copy256(const char *text)
{
    char *b = (char *)memoryCalloc(256, 1);
    snprintf(b, 256, "%s", text ? text : "");
    return b;
}

// Frees the record and its strings but does not unlink it, so the caller must have read next
// beforehand.
void freeInfo(GrpInfo *g)
{
    free(g->name);
    free(g->scriptName);
    free(g->defName);
    free(g->rtsName);
    free(g);
}

GrpInfo *addInfo(void)
{
    GrpInfo *g = (GrpInfo *)memoryCalloc(1, sizeof(GrpInfo));
    g->next = g_grpInfoList;
    g_grpInfoList = g;
    return g;
}

// Creates the directory and its missing parents with mode 0700.
int makeDirectories(const char *path)
{
    char p[PATH_MAX];
    snprintf(p, sizeof(p), "%s", path);
    // Cuts the path at each slash in turn, starting after the first character so that a leading
    // slash is not taken for an empty name. For "/a/b/c" it makes "/a", then "/a/b", and the last
    // mkdir makes the full path.
    for (char *s = p + 1; *s; s++)
    {
        if (*s != '/')
            continue;
        *s = 0;
        // A parent that already exists is the normal case and not an error.
        if (mkdir(p, 0700) != 0 && errno != EEXIST)
            return -1;
        *s = '/';
    }
    return mkdir(p, 0700) == 0 || errno == EEXIST ? 0 : -1;
}

// The .grpinfo keywords.
enum : int32_t
{
    GI_GRPINFO,
    GI_NAME,
    GI_SCRIPTNAME,
    GI_DEFNAME,
    GI_RTSNAME,
    GI_CRC,
    GI_SIZE,
    GI_DEPENDENCY,
    GI_FLAGS,
};
// One table serves both scans: the outer one looks for "grpinfo", the one inside a block for the
// other words.
const KeywordEntry grpinfoKeywords[] = {
    {"grpinfo", GI_GRPINFO},
    {"name", GI_NAME},
    {"scriptname", GI_SCRIPTNAME},
    {"defname", GI_DEFNAME},
    {"rtsname", GI_RTSNAME},
    {"crc", GI_CRC},
    {"size", GI_SIZE},
    {"dependency", GI_DEPENDENCY},
    {"flags", GI_FLAGS},
};

} // namespace

// Must run before each .grpinfo file is parsed, because the search clears all symbols after each
// file.
void Grp_DefineGrpinfoSymbols(void)
{
    scriptDefineSymbol("GAMEFLAG_BRAX", GAMEFLAG_BRAX);
    scriptDefineSymbol("GAMEFLAG_ADDON", GAMEFLAG_ADDON);
#if !THORNVEL_GL
    scriptDefineSymbol("GAMEFLAG_TEZ", GAMEFLAG_TEZ);
    scriptDefineSymbol("GAMEFLAG_CINDRA", GAMEFLAG_CINDRA);
#endif
    scriptDefineSymbol("GAMEFLAG_GT", GAMEFLAG_GT);
    scriptDefineSymbol("GAMEFLAG_GTHT", GAMEFLAG_GTHT);
    // The cast keeps the bits: 0x82F43D58 becomes a negative number here, and Grp_ParseGrpinfo
    // casts it back to the same unsigned CRC.
    for (const GrpCrcSymbol &s : grpCrcSymbols)
        scriptDefineSymbol(s.name, (int32_t)s.crc);
}

namespace
{

// A name that a data file gives: kept only when it stays inside the search places.
void takeDataFileName(char **field, const char *name, const char *file)
{
    // A refused name leaves the field as it was, and the rest of the block still counts.
    if (!Grp_PathAllowed(name))
    {
        osdWriteFormatted("Warning: file name \"%s\" in %s refused (absolute or \"..\").\n", name, file);
        return;
    }
    Grp_SetName256(field, name);
}

} // namespace

// Reads blocks until the script ends and adds one record for each complete block. The record is
// made only after the whole block has been read, so a broken block leaves nothing half-filled in
// the list.
void Grp_ParseGrpinfo(ScriptFile *sf, const char *fileName)
{
    for (;;)
    {
        int32_t token =
            scriptMatchKeyword(sf, grpinfoKeywords, (int32_t)(sizeof(grpinfoKeywords) / sizeof(grpinfoKeywords[0])));
        if (token == -2)
            break;
        // Anything outside a block is skipped, word by word.
        if (token != GI_GRPINFO)
            continue;
        char *blockEnd;
        if (scriptExpectBlock(sf, &blockEnd))
            break;
        char *name = nullptr, *scriptName = nullptr, *defName = nullptr, *rtsName = nullptr;
        int32_t crc = 0, size = 0, flags = GAMEFLAG_BRAX;
        // A block that names no dependency needs the first table row's data set and is dropped by
        // the search when that is not found. To stand alone it must give a dependency of 0 or its
        // own CRC.
        int32_t dependency = (int32_t)grpBuiltinTable[0].crc;
        bool broken = false;
        // Fields may come in any order and may be left out; a repeated one replaces the earlier
        // value.
        while (sf->cursor < blockEnd && !broken)
        {
            int32_t t = scriptMatchKeyword(sf, grpinfoKeywords,
                                           (int32_t)(sizeof(grpinfoKeywords) / sizeof(grpinfoKeywords[0])));
            char *text;
            switch (t)
            {
            case GI_NAME:
                broken = scriptReadString(sf, &text) != 0;
                if (!broken)
                    name = text;
                break;
            case GI_SCRIPTNAME:
                broken = scriptReadString(sf, &text) != 0;
                if (!broken)
                    scriptName = text;
                break;
            case GI_DEFNAME:
                broken = scriptReadString(sf, &text) != 0;
                if (!broken)
                    defName = text;
                break;
            case GI_RTSNAME:
                broken = scriptReadString(sf, &text) != 0;
                if (!broken)
                    rtsName = text;
                break;
            case GI_CRC:
                broken = scriptReadSymbol(sf, &crc) != 0;
                break;
            case GI_SIZE:
                broken = scriptReadSymbol(sf, &size) != 0;
                break;
            case GI_DEPENDENCY:
                broken = scriptReadSymbol(sf, &dependency) != 0;
                break;
            case GI_FLAGS:
                broken = scriptReadSymbol(sf, &flags) != 0;
                break;
            // The script ended inside the block.
            case -2:
                broken = true;
                break;
            default:
                break;
            }
        }
        // A block that does not parse ends the file: the blocks before it count.
        if (broken)
            break;
        // Continues just after the closing brace, but never beyond the end of the text.
        sf->cursor = blockEnd < sf->end ? blockEnd + 1 : sf->end;
        GrpInfo *g = addInfo();
        // The name is never left null, because Grp_SelectGameData duplicates it without a check.
        g->name = memoryStrdup(name ? name : "");
        g->crc = (uint32_t)crc;
        g->size = size;
        // Only the low eight bits are kept: 0x120 would become 0x20.
        g->flags = flags & 0xFF;
        g->dependency = (uint32_t)dependency;
        if (scriptName)
            takeDataFileName(&g->scriptName, scriptName, fileName);
        if (defName)
            takeDataFileName(&g->defName, defName, fileName);
        if (rtsName)
            takeDataFileName(&g->rtsName, rtsName, fileName);
    }
}

namespace
{

void parseGrpinfoFile(const char *fileName)
{
    ScriptFile *sf = scriptOpenFile(fileName);
    if (!sf)
        return;
    Grp_ParseGrpinfo(sf, fileName);
    scriptClose(sf);
}

// Fills the list from the cache file. A missing file gives an empty list, and the first malformed
// entry ends the reading while those before it stay usable; the cost is just more checksumming.
void readCache(std::vector<CacheEntry> &cache)
{
    ScriptFile *sf = scriptOpenFile("grpfiles.cache");
    if (!sf)
        return;
    while (!scriptAtEnd(sf))
    {
        char *name;
        CacheEntry e{};
        if (scriptReadString(sf, &name) || scriptReadInt32(sf, &e.size) || scriptReadInt32(sf, &e.mtime) ||
            scriptReadInt32(sf, &e.crc))
            break;
        // Names that do not fit the entry's 256 bytes are skipped; the file is checksummed again.
        if (strlen(name) >= sizeof(e.name))
            continue;
        snprintf(e.name, sizeof(e.name), "%s", name);
        cache.push_back(e);
    }
    scriptClose(sf);
}

// Replaces the whole cache with this search's entries, so files that are gone drop out. The path
// is relative, so the file lands in the current directory, which is the profile directory once
// Grp_SetupUserProfile has moved there. A cache that cannot be opened for writing is silently
// skipped.
void writeCache(const std::vector<CacheEntry> &entries)
{
    FILE *f = fopen("grpfiles.cache", "wt");
    if (!f)
        return;
    // Most recently found first.
    for (size_t i = entries.size(); i-- > 0;)
    {
        const CacheEntry &e = entries[i];
        // The cache quotes names without escapes: a name with a quote is not cached.
        if (strchr(e.name, '"'))
            continue;
        fprintf(f, "\"%s\" %d %d %d\n", e.name, e.size, e.mtime, e.crc);
    }
    fclose(f);
}

// Unlinks and frees the entry. The caller must not follow victim->next afterwards and has to start
// its walk again.
void removeFound(FoundGroup *victim)
{
    // Walks the links rather than the entries, so the head of the list needs no special case.
    for (FoundGroup **link = &g_foundGroups; *link; link = &(*link)->next)
        if (*link == victim)
        {
            *link = victim->next;
            if (g_selectedGroup == victim)
                g_selectedGroup = nullptr;
            free(victim->fileName);
            free(victim);
            return;
        }
}

// Opens a found group after the data sets it depends on; the handle of its main file, or -1.
int32_t openWithDependencies(FoundGroup *fg, std::vector<FoundGroup *> &visited)
{
    // The list holds the groups already entered on this chain. Two sets that depend on each other
    // both survive the search's pruning, so without this check the recursion would not end.
    for (FoundGroup *v : visited)
        if (v == fg)
            return -1;
    visited.push_back(fg);
    const GrpInfo *type = fg->type;
    // A set that names itself as its dependency counts as having none.
    if (type->dependency && type->dependency != type->crc)
    {
        FoundGroup *dep = Grp_FindByCrc(type->dependency);
        // A dependency that is missing or already on the way (a cycle) opens nothing more.
        if (!dep || openWithDependencies(dep, visited) < 0)
            return -1;
    }
    // Reached only when the base has opened, so the base's handle comes before this one.
    int32_t handle = Grp_UseMainDataFile(fg->fileName);
    if (handle >= 0 && type->postProcess)
    {
        // The callback receives just the handle, so the data set being opened is passed through gs
        // for the length of the call.
        gs.opening = type;
        type->postProcess(handle);
        gs.opening = nullptr;
    }
    return handle;
}

// Stores its own copy of the name. The array starts at 8 slots and doubles when full: 8, 16, 32.
void nameListAdd(NameList *list, const char *name)
{
    if (list->count == list->capacity)
    {
        list->capacity = list->capacity ? list->capacity * 2 : 8;
        list->names = (char **)memoryRealloc(list->names, sizeof(char *) * (size_t)list->capacity);
    }
    list->names[list->count++] = memoryStrdup(name);
}

// Adds the shared autoload folder first, then the one named after the main file; null leaves out
// the second.
void addAutoload(const char *mainFile)
{
    Grp_AddGroupsByPattern("autoload");
    if (mainFile)
        Grp_AddAutoloadFolder(mainFile);
}

} // namespace

// Replaces an owned name; pointers to the old buffer, such as those the getters returned, are
// invalid afterwards.
void Grp_SetName256(char **buffer, const char *text)
{
    // Copied before the old buffer is freed, so text may point into that same buffer.
    char *b = copy256(text);
    free(*buffer);
    *buffer = b;
}

// Returns 1 for a relative name without a ".." component, else 0; null is refused. Both slash
// kinds separate components, whatever the platform.
int32_t Grp_PathAllowed(const char *name)
{
    if (!name || name[0] == '/' || name[0] == '\\')
        return 0;
    // Refuses drive prefixes such as "C:".
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':')
        return 0;
    for (const char *p = name; *p;)
    {
        const char *q = p;
        while (*q && *q != '/' && *q != '\\')
            q++;
        // Only a component that is exactly ".." counts: "maps/../x.con" is refused,
        // "maps..old/x.con" passes.
        if (q - p == 2 && p[0] == '.' && p[1] == '.')
            return 0;
        p = *q ? q + 1 : q;
    }
    return 1;
}

// Reads from the descriptor's current position to the end and leaves it open for the caller to
// close. On a read error it returns -1, and *crc then covers only the bytes read so far.
int32_t Grp_ChecksumFile(int fd, uint32_t *crc)
{
    // The data search runs before the start-up's own table set-up.
    static bool tablesMade = false;
    if (!tablesMade)
        crc32MakeTables(), tablesMade = true;
    constexpr size_t piece = 8 * 1024 * 1024;
    // One read buffer for all the files of a search.
    if (!gs.readBuffer)
        gs.readBuffer = (uint8_t *)memoryAlloc(piece);
    uint8_t *buffer = gs.readBuffer;
    uint32_t c = 0;
    int32_t result = 0;
    for (;;)
    {
        // A read may return fewer bytes than asked for; only 0 means the end of the file.
        ssize_t n = read(fd, buffer, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            result = -1;
            break;
        }
        if (n == 0)
            break;
        // The CRC so far seeds the next piece, so the result is that of the whole file in one run.
        c = crc32OfBuffer(buffer, (size_t)n, c);
    }
    *crc = c;
    return result;
}

// Has to run before Grp_SetupUserProfile, which reads both results and may change the current
// directory.
void Grp_CheckUseCwd(int32_t argc, char const *const *argv)
{
    for (int32_t i = 1; i < argc; i++)
        if (argv[i] && !strcasecmp(argv[i], "-usecwd"))
            g_useCwd = 1;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)))
    {
        size_t n = strlen(cwd);
        // Leaves room for the added slash and the terminator, so paths of up to 254 characters
        // fit. "/games" is stored as "/games/", while "/" stays as it is.
        if (n + 2 <= sizeof(g_workingDirectory))
            snprintf(g_workingDirectory, sizeof(g_workingDirectory), "%.254s%s", cwd,
                     n && cwd[n - 1] == '/' ? "" : "/");
    }
}

// Adds the search places in order: bundled resources, start directory, directories from the
// command line, then the profile directory. The change of directory comes after the others, so
// relative names above it are still resolved from the start directory.
void Grp_SetupUserProfile(void)
{
    if (char *resources = sysBundleResourcesDirectory())
    {
        searchPathAdd(resources, 0);
        free(resources);
    }
    if (strcmp(g_workingDirectory, "/"))
        searchPathAdd(g_workingDirectory, 0);
    for (int32_t i = 0; i < g_extraDirectories.count; i++)
    {
        int32_t r = searchPathAdd(g_extraDirectories.names[i], 0);
        if (r)
            osdWriteFormatted("Failed adding %s for game data: %s\n", g_extraDirectories.names[i],
                              r == -1 ? "not a directory" : "no such directory");
    }
    nameListFree(&g_extraDirectories);

    struct stat st;
    // A file named user_profiles_disabled in the current directory turns the profile off, just as
    // g_useCwd does.
    if (!g_useCwd && stat("user_profiles_disabled", &st) != 0)
    {
        if (char *home = sysHomeDirectory())
        {
            char profile[PATH_MAX];
            snprintf(profile, sizeof(profile), "%s/.config/thornvel", home);
            free(home);
            int32_t r = searchPathAdd(profile, 0);
            // -2 means the directory does not exist, as on a first run: it is made and added
            // again. The process moves there only if one of the two attempts succeeded.
            if (r == -2 && makeDirectories(profile) == 0)
                r = searchPathAdd(profile, 0);
            if (r == 0 && chdir(profile) != 0)
                osdWriteFormatted("Failed changing to %s: %s\n", profile, strerror(errno));
        }
    }

    // The environment variable counts only when no main file has been named yet.
    if (!g_mainGroupName)
        if (const char *env = getenv("BRAX3DGRP"))
        {
            Grp_SetName256(&g_mainGroupName, env);
            osdWriteFormatted("Using \"%s\" as main GRP file\n", g_mainGroupName);
        }
}

// Returns the first match, or null. The list is newest first, so of two copies of the same data
// set the one found last is returned.
FoundGroup *Grp_FindByCrc(uint32_t crc)
{
    for (FoundGroup *fg = g_foundGroups; fg; fg = fg->next)
        if (fg->type->crc == crc)
            return fg;
    return nullptr;
}

// Fills the list of known sets, then the list of found files. Both lists only grow here, so
// Grp_FreeLists has to run before a second search or the entries would double.
int32_t Grp_SearchGameData(void)
{
    osdWriteString("Searching for game data...\n");
    for (const GrpBuiltinRow &row : grpBuiltinTable)
    {
        GrpInfo *g = addInfo();
        g->name = memoryStrdup(row.name);
        g->crc = row.crc;
        g->size = row.size;
        g->flags = row.flags;
        g->dependency = row.dependency;
        if (row.scriptName)
            Grp_SetName256(&g->scriptName, row.scriptName);
        g->postProcess = row.postProcess;
    }

    FileListEntry *infos = fileListMatching(nullptr, "*.grpinfo", FILELIST_FILES);
    for (FileListEntry *e = infos; e; e = e->next)
    {
        Grp_DefineGrpinfoSymbols();
        parseGrpinfoFile(e->name);
        scriptClearSymbols();
    }
    fileListFreeEntries(infos);

    // cache holds what earlier runs knew, fresh what this run saw, whether it was reused or newly
    // checksummed; only fresh is written back.
    std::vector<CacheEntry> cache, fresh;
    readCache(cache);
    int32_t candidates = 0;
    for (const char *pattern : {"*.grp", "*.ssi", "*.dat"})
    {
        FileListEntry *files = fileListMatching(nullptr, pattern, FILELIST_FILES);
        for (FileListEntry *e = files; e; e = e->next)
        {
            char *path = nullptr;
            struct stat st;
            if (fileLocateOnDisk(e->name, &path) != 0 || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
            {
                free(path);
                continue;
            }
            free(path);
            // A group file's size is a 32-bit field: larger files are no data set.
            if (st.st_size > INT32_MAX)
                continue;
            int32_t size = (int32_t)st.st_size, mtime = (int32_t)st.st_mtime;
            // Counts files whose checksum is known; an open or read failure below takes the file
            // out again.
            candidates++;
            uint32_t crc = 0;
            const CacheEntry *hit = nullptr;
            for (const CacheEntry &c : cache)
                if (!strcmp(c.name, e->name))
                {
                    hit = &c;
                    break;
                }
            // Skips reading the file when name, size and time all agree. If only the time differs,
            // the whole file is read again.
            if (hit && hit->size == size && hit->mtime == mtime)
                crc = (uint32_t)hit->crc;
            else
            {
                int fd = fileOpenFromSearchPath(e->name, O_RDONLY, 0);
                if (fd < 0)
                {
                    candidates--;
                    continue;
                }
                osdWriteFormatted(" Checksumming %s...", e->name);
                int32_t failed = Grp_ChecksumFile(fd, &crc);
                close(fd);
                osdWriteString(" Done\n");
                if (failed)
                {
                    candidates--;
                    continue;
                }
            }
            // An empty file is never a data set, whatever a block without crc and size says.
            if (size > 0)
                for (GrpInfo *g = g_grpInfoList; g; g = g->next)
                    if (g->crc == crc && g->size == size)
                    {
                        // Only the first matching set is used, so one file yields at most one
                        // found group.
                        FoundGroup *fg = (FoundGroup *)memoryCalloc(1, sizeof(FoundGroup));
                        fg->fileName = memoryStrdup(e->name);
                        fg->type = g;
                        fg->next = g_foundGroups;
                        g_foundGroups = fg;
                        break;
                    }
            // A longer name could not be stored whole, so that file is checksummed on each search.
            if (strlen(e->name) < sizeof(CacheEntry::name))
            {
                CacheEntry c{};
                snprintf(c.name, sizeof(c.name), "%s", e->name);
                c.size = size;
                c.mtime = mtime;
                c.crc = (int32_t)crc;
                fresh.push_back(c);
            }
        }
        fileListFreeEntries(files);
    }
    cache.clear();

    // Members whose base is missing go, until none is left whose base went with them.
    for (bool removed = true; removed;)
    {
        removed = false;
        for (FoundGroup *fg = g_foundGroups; fg; fg = fg->next)
        {
            uint32_t dep = fg->type->dependency;
            // Sets without a base, or naming themselves as base, are not subject to this check.
            if (dep && dep != fg->type->crc && !Grp_FindByCrc(dep))
            {
                removeFound(fg);
                removed = true;
                // fg has just been freed, so the walk restarts from the head. Restarting also
                // catches chains: if C needs B and B needs a missing A, B goes first and C in a
                // later round.
                break;
            }
        }
    }

    // With nothing to store, the old cache file is left untouched.
    if (!fresh.empty())
        writeCache(fresh);
    else if (!candidates)
        osdWriteString("Found no recognized game data!\n");
    return 0;
}

// Runs the search and preselects a group: the one whose file name equals the main group name
// regardless of case, else the head of the list, which is the file found last. The selection is
// null when nothing was found.
void Grp_IdentifyGameData(void)
{
    Grp_SearchGameData();
    const char *main = Grp_MainGroupName();
    g_selectedGroup = g_foundGroups;
    for (FoundGroup *fg = g_foundGroups; fg; fg = fg->next)
        if (!strcasecmp(fg->fileName, main))
        {
            g_selectedGroup = fg;
            break;
        }
}

// Opens the file as a group, reports the outcome and returns the handle, which is negative on
// failure.
int32_t Grp_UseMainDataFile(const char *fileName)
{
    int32_t h = groupFileAdd(fileName);
    if (h < 0)
        osdWriteFormatted("Warning: could not find main data file \"%s\"!\n", fileName);
    else
        osdWriteFormatted("Using \"%s\" as main game data file.\n", fileName);
    return h;
}

void Grp_AddGroupsByPattern(const char *directory)
{
    for (const char *pattern : {"*.grp", "*.zip", "*.ssi", "*.pk3", "*.pk4"})
    {
        FileList list = {};
        fileListScan(&list, directory, pattern, -1, 0);
        for (FileListEntry *e = list.files; e; e = e->next)
        {
            char name[256];
            snprintf(name, sizeof(name), "%s/%s", directory, e->name);
            osdWriteFormatted("Using group file \"%s\".\n", name);
            groupFileAdd(name);
        }
        fileListClear(&list);
    }
}

// The folder carries the full file name, suffix included: "BRAX3D.GRP" uses "autoload/BRAX3D.GRP".
void Grp_AddAutoloadFolder(const char *name)
{
    char folder[256];
    snprintf(folder, sizeof(folder), "autoload/%s", name);
    Grp_AddGroupsByPattern(folder);
}

// Gives entries 5 to 10 of the opened group the names the game looks for, so entry 5 becomes
// DEFS.CON and entry 10 DEMO3.DMO. It then opens the second file of the set in gs.opening and
// returns its handle, or -1 if that set has none.
int32_t Grp_AddonPostProcess(int32_t groupHandle)
{
    static const char *const names[6] = {"DEFS.CON", "GAME.CON", "USER.CON", "DEMO1.DMO", "DEMO2.DMO", "DEMO3.DMO"};
    for (int32_t i = 0; i < 6; i++)
        groupRenameEntry(groupHandle, 5 + i, names[i]);
    for (const AddonSecondFile &f : addonSecondFiles)
        if (gs.opening && gs.opening->crc == f.crc)
            return groupFileAdd(f.name);
    return -1;
}

// Opens the files in a fixed order: selected set with its bases, autoload folders, mod directory,
// extra groups. Command-line names must be set before this call, because the data set fills only
// the CON, DEF and RTS names that are still null.
void Grp_SelectGameData(int32_t autoload)
{
    // A modDirectory of "/" stands for no mod.
    if (strcmp(modDirectory, "/"))
    {
        char path[512];
        snprintf(path, sizeof(path), "%s%s", g_workingDirectory, modDirectory);
        int32_t r = searchPathAdd(path, 0);
        // A missing mod directory is created only where the working directory still is.
        char cwd[PATH_MAX], joined[PATH_MAX * 2];
        if (r == -2 && getcwd(cwd, sizeof(cwd)))
        {
            snprintf(joined, sizeof(joined), "%s/%s", cwd, modDirectory);
            if (!strcmp(joined, path) && mkdir(path, 0700) == 0)
                searchPathAdd(path, 0);
        }
    }

    // Overrides the preselected group, but only when that add-on was found; a choice of 2 reads
    // index 1.
    if (g_addonChoice >= 1 && g_addonChoice <= 3)
        if (FoundGroup *fg = Grp_FindByCrc(addonChoiceCrcs[g_addonChoice - 1]))
            g_selectedGroup = fg;

    int32_t handle = -1;
    if (g_selectedGroup)
    {
        std::vector<FoundGroup *> visited;
        handle = openWithDependencies(g_selectedGroup, visited);
    }
    // Nothing was selected, or the set or one of its bases did not open: the main file is tried by
    // name alone, and GameFlags and the game name stay as they were.
    if (handle < 0)
    {
        int32_t h = Grp_UseMainDataFile(Grp_MainGroupName());
        if (autoload)
            addAutoload(h >= 0 ? Grp_MainGroupName() : nullptr);
    }
    else
    {
        const GrpInfo *type = g_selectedGroup->type;
        Grp_SetName256(&g_mainGroupName, g_selectedGroup->fileName);
        // Set before the default definition name is worked out below, since that name depends on
        // these flags.
        GameFlags = type->flags;
        free(g_gameDataName);
        g_gameDataName = memoryStrdup(type->name);
        if (type->scriptName && !g_conFileName)
            Grp_SetName256(&g_conFileName, type->scriptName);
        if (type->defName && !g_defFileName)
            Grp_SetName256(&g_defFileName, type->defName);
        if (type->rtsName && !g_rtsFileName)
            Grp_SetName256(&g_rtsFileName, type->rtsName);
        if (autoload)
            addAutoload(g_selectedGroup->fileName);
    }

    if (strcmp(modDirectory, "/"))
        Grp_AddGroupsByPattern(modDirectory);
#if THORNVEL_GL
    if (strcmp(modDirectory, "/") && glRenderer.texcache_setModDirectory)
        glRenderer.texcache_setModDirectory(modDirectory);
#endif

    // The definitions name is taken from the first source that has one: a name set earlier, the
    // data set, this variable, then the default for the game flags.
    if (!g_defFileName)
        if (const char *env = getenv("BRAX3DDEF"))
        {
            Grp_SetName256(&g_defFileName, env);
            osdWriteFormatted("Using \"%s\" as definitions file\n", g_defFileName);
        }
    Game_LoadDefFile(Grp_DefName(), 1);

    // pathSearchMode is shared by the whole program, so it is changed just for the extra groups
    // and then put back.
    int32_t savedMode = pathSearchMode;
    pathSearchMode = 1;
    for (int32_t i = 0; i < g_extraGroups.count; i++)
    {
        const char *name = g_extraGroups.names[i];
        // A file that does not open is reported and skipped; the others are still tried.
        int32_t h = groupFileAdd(name);
        if (h < 0)
            osdWriteFormatted("Could not find file \"%s\".\n", name);
        else
        {
            g_lastExtraGroupHandle = h;
            osdWriteFormatted("Using file \"%s\" as game data.\n", name);
            if (autoload)
                Grp_AddAutoloadFolder(name);
        }
    }
    nameListFree(&g_extraGroups);
    pathSearchMode = savedMode;
}

// Drops search paths that belong to other games. It reads GameFlags, so it gives the right result
// only after Grp_SelectGameData has set them.
void Grp_PruneByGame(void)
{
    searchPathRemoveByFlags(1);
#if THORNVEL_GL
    // No Tez kind here.
    searchPathRemoveByFlags(2);
#else
    if (!(GameFlags & GAMEBIT_TEZ))
        searchPathRemoveByFlags(2);
#endif
    if (!(GameFlags & GAMEBIT_HT))
        searchPathRemoveByFlags(8);
    // True unless GT is set without HT. With both bits set, the paths flagged 4 go and those
    // flagged 8 stay.
    if ((GameFlags & (GAMEBIT_GT | GAMEBIT_HT)) != GAMEBIT_GT)
        searchPathRemoveByFlags(4);
}

// Frees the found groups, the known sets and the checksum buffer, and resets the pointers so that
// a new search can start. Pointers to any FoundGroup or GrpInfo are invalid afterwards.
void Grp_FreeLists(void)
{
    while (g_foundGroups)
    {
        FoundGroup *n = g_foundGroups->next;
        free(g_foundGroups->fileName);
        free(g_foundGroups);
        g_foundGroups = n;
    }
    g_selectedGroup = nullptr;
    while (g_grpInfoList)
    {
        GrpInfo *n = g_grpInfoList->next;
        freeInfo(g_grpInfoList);
        g_grpInfoList = n;
    }
    free(g_gameDataName);
    g_gameDataName = nullptr;
    free(gs.readBuffer);
    gs.readBuffer = nullptr;
}

// Picks the CON file by game. Cindra and Tez each fall back to the other's file and then to
// GAME.CON, depending on which can be opened, so the groups must be open before the answer means
// anything.
const char *Grp_DefaultConName(void)
{
#if !THORNVEL_GL
    if (GameFlags & GAMEBIT_CINDRA)
        return fileCanOpen("CINDRA.CON", 0) ? "CINDRA.CON" : fileCanOpen("TEZ.CON", 0) ? "TEZ.CON" : "GAME.CON";
    if (GameFlags & GAMEBIT_TEZ)
        return fileCanOpen("TEZ.CON", 0) ? "TEZ.CON" : fileCanOpen("CINDRA.CON", 0) ? "CINDRA.CON" : "GAME.CON";
#endif
    return "GAME.CON";
}

// A name set explicitly or by the data set wins over the default. The pointer stays valid only
// until the name is next changed or freed.
const char *Grp_ConName(void)
{
    return g_conFileName ? g_conFileName : Grp_DefaultConName();
}

const char *Grp_DefaultDefName(void)
{
    if (GameFlags & GAMEBIT_BRAX)
        return "brax3d.def";
    // Tested before GT, so flags carrying both bits give the sequel's file.
    if (GameFlags & GAMEBIT_HT)
        return "gtht.def";
    if (GameFlags & GAMEBIT_GT)
        return "gt.def";
    return "brax3d.def";
}

const char *Grp_BuiltinDefName(void)
{
    return Grp_DefaultDefName();
}

const char *Grp_DefName(void)
{
    return g_defFileName ? g_defFileName : Grp_DefaultDefName();
}

const char *Grp_DefaultGroupName(void)
{
    // GULCHER.GRP needs the GT bit without the BRAX bit; every other combination gives BRAX3D.GRP.
    if ((GameFlags & GAMEBIT_BRAX) || !(GameFlags & GAMEBIT_GT))
        return "BRAX3D.GRP";
    return "GULCHER.GRP";
}

const char *Grp_BuiltinGroupName(void)
{
    return Grp_DefaultGroupName();
}

// Changes its answer once Grp_SelectGameData has opened a set, because that stores the set's own
// file name here.
const char *Grp_MainGroupName(void)
{
    return g_mainGroupName ? g_mainGroupName : Grp_DefaultGroupName();
}

// Setting the name here keeps a data set's own CON name from being used.
void Grp_SetConFile(const char *name)
{
    Grp_SetName256(&g_conFileName, name);
    osdWriteFormatted("Using CON file \"%s\".\n", g_conFileName);
}

void Grp_AddConModule(const char *name)
{
    nameListAdd(&g_extraConModules, name);
}

void Grp_AddSearchPathArg(const char *directory)
{
    nameListAdd(&g_extraDirectories, directory);
}

// Queues a group file for Grp_SelectGameData. A dot anywhere in the name counts as a suffix:
// "extra" becomes "extra.grp", "extra.zip" is kept as given.
void Grp_AddGroupArg(const char *name)
{
    if (strchr(name, '.'))
    {
        nameListAdd(&g_extraGroups, name);
        return;
    }
    // Four characters for ".grp" and one for the terminator.
    size_t n = strlen(name) + 5;
    char *withSuffix = (char *)memoryAlloc(n);
    snprintf(withSuffix, n, "%s.grp", name);
    nameListAdd(&g_extraGroups, withSuffix);
    free(withSuffix);
}

// Afterwards the main group and CON getters return their defaults again, and pointers they
// returned earlier may be dangling, so call this only when those names are no longer in use.
void Grp_FreeCommandLineNames(void)
{
    free(g_mainGroupName);
    free(g_conFileName);
    free(g_rtsFileName);
    g_mainGroupName = g_conFileName = g_rtsFileName = nullptr;
}
