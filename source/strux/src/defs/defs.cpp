// Definition scripts: the loader, includes and modules, the top-level keyword loop and the general keywords.
#include "defs.h"

#include "baselayer.h"
#include "cache1d.h"
#include "defs_priv.h"
#include "osd.h"
#include "palette.h"
#include "util.h"
#include "zip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Loads definition scripts by running every file through one keyword loop. defsLoadAll parses the
// main file and then the modules; defsParse matches a keyword, offers it to the tile, palette and
// texture handlers and leaves the rest to generalKeyword. An include enters the same loop again
// through defsIncludeFile while the including script waits at its cursor, and includeState lists
// the files open at that moment so that a cycle is refused. Bad input is reported with script name
// and line, and parsing goes on. "mapinfo" blocks append to mapHackEntries, which stays in load
// order until defsLoadAll sorts it at the end.
MapHackEntry *mapHackEntries = nullptr;
int32_t mapHackEntryCount = 0;
int32_t defsGlobalFlags = 0;
const char *(*defsDefaultNameHook)(void) = nullptr;

namespace
{

// Includes deeper than this are refused: only a cycle the name check cannot see gets there.
constexpr int32_t DEFS_MAX_INCLUDE_DEPTH = 64;

// The files being parsed, outermost first; reset by each defsLoadAll.
struct IncludeState
{
    // Owned copies; only the first depth slots are valid, since includePop frees a name without
    // clearing its slot.
    char *names[DEFS_MAX_INCLUDE_DEPTH];
    int32_t depth;
};
IncludeState includeState = {{}, 0};

// Several spellings may share one id, as "tile" and "texture" do, so the handlers cannot tell
// which word the script used.
const KeywordEntry topLevelKeywords[] = {
    {"include", DEFS_INCLUDE},
    {"#include", DEFS_INCLUDE},
    {"includedefault", DEFS_INCLUDEDEFAULT},
    {"#includedefault", DEFS_INCLUDEDEFAULT},
    {"define", DEFS_DEFINE},
    {"#define", DEFS_DEFINE},
    {"definetexture", DEFS_DEFINETEXTURE},
    {"defineskybox", DEFS_DEFINESKYBOX},
    {"definetint", DEFS_DEFINETINT},
    {"definemodel", DEFS_DEFINEMODEL},
    {"definemodelframe", DEFS_DEFINEMODELFRAME},
    {"definemodelanim", DEFS_DEFINEMODELANIM},
    {"definemodelskin", DEFS_DEFINEMODELSKIN},
    {"selectmodelskin", DEFS_SELECTMODELSKIN},
    {"definevoxel", DEFS_DEFINEVOXEL},
    {"definevoxeltiles", DEFS_DEFINEVOXELTILES},
    {"model", DEFS_MODEL},
    {"voxel", DEFS_VOXEL},
    {"skybox", DEFS_SKYBOX},
    {"highpalookup", DEFS_HIGHPALOOKUP},
    {"tint", DEFS_TINT},
    {"makepalookup", DEFS_MAKEPALOOKUP},
    {"texture", DEFS_TEXTURE},
    {"tile", DEFS_TEXTURE},
    {"music", DEFS_MUSIC},
    {"sound", DEFS_SOUND},
    {"animsounds", DEFS_ANIMSOUNDS},
    {"cutscene", DEFS_CUTSCENE},
    {"nofloorpalrange", DEFS_NOFLOORPALRANGE},
    {"texhitscanrange", DEFS_TEXHITSCANRANGE},
    {"nofullbrightrange", DEFS_NOFULLBRIGHTRANGE},
    {"undefmodel", DEFS_UNDEFMODEL},
    {"undefmodelrange", DEFS_UNDEFMODELRANGE},
    {"undefmodelof", DEFS_UNDEFMODELOF},
    {"undeftexture", DEFS_UNDEFTEXTURE},
    {"undeftexturerange", DEFS_UNDEFTEXTURERANGE},
    {"alphahack", DEFS_ALPHAHACK},
    {"alphahackrange", DEFS_ALPHAHACKRANGE},
    {"spritecol", DEFS_SPRITECOL},
    {"2dcol", DEFS_2DCOL},
    {"2dcolidxrange", DEFS_2DCOLIDXRANGE},
    {"fogpal", DEFS_FOGPAL},
    {"loadgrp", DEFS_LOADGRP},
    {"dummytile", DEFS_DUMMYTILE},
    {"dummytilerange", DEFS_DUMMYTILERANGE},
    {"setuptile", DEFS_SETUPTILE},
    {"setuptilerange", DEFS_SETUPTILERANGE},
    {"undefinetile", DEFS_UNDEFINETILE},
    {"undefinetilerange", DEFS_UNDEFINETILERANGE},
    {"animtilerange", DEFS_ANIMTILERANGE},
    {"cachesize", DEFS_CACHESIZE},
    {"dummytilefrompic", DEFS_IMPORTTILE},
    {"tilefromtexture", DEFS_TILEFROMTEXTURE},
    {"artfile", DEFS_ARTFILE},
    {"mapinfo", DEFS_MAPINFO},
    {"echo", DEFS_ECHO},
    {"globalflags", DEFS_GLOBALFLAGS},
    {"copytile", DEFS_COPYTILE},
    {"globalgameflags", DEFS_GLOBALGAMEFLAGS},
    {"multipsky", DEFS_MULTIPSKY},
    {"basepalette", DEFS_BASEPALETTE},
    {"palookup", DEFS_PALOOKUP},
    {"blendtable", DEFS_BLENDTABLE},
    {"numalphatables", DEFS_NUMALPHATABLES},
    {"undefbasepaletterange", DEFS_UNDEFBASEPALETTERANGE},
    {"undefpalookuprange", DEFS_UNDEFPALOOKUPRANGE},
    {"undefblendtablerange", DEFS_UNDEFBLENDTABLERANGE},
    {"shadefactor", DEFS_SHADEFACTOR},
    {"newgamechoices", DEFS_NEWGAMECHOICES},
    {"rffdefineid", DEFS_RFFDEFINEID},
};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(DEFS_ROWS(topLevelKeywords) == 70, "the top-level table has 70 rows");

const KeywordEntry mapInfoKeywords[] = {
    {"mapfile", DEFS_MAPFILE},
    {"maptitle", DEFS_MAPTITLE},
    {"mapmd4", DEFS_MAPMD4},
    {"mhkfile", DEFS_MHKFILE},
};

const KeywordEntry soundKeywords[] = {
    {"id", DEFS_ID},
    {"file", DEFS_FILE},
};

// Names compare case-blind with '\' as '/' and without leading "./": the same file spelt another way.
bool sameFileName(const char *a, const char *b)
{
    // Strips repeated prefixes as well, so "././a.def" becomes "a.def"; a leading "../" is kept
    // because its second character is no slash.
    auto skip = [](const char *s)
    {
        while (s[0] == '.' && (s[1] == '/' || s[1] == '\\'))
            s += 2;
        return s;
    };
    a = skip(a);
    b = skip(b);
    for (;; a++, b++)
    {
        // Both sides are normalised one character at a time, so ".\Defs\A.def" and "defs/a.def"
        // match without a copy being made. Only ASCII letters are folded.
        char x = *a == '\\' ? '/' : *a, y = *b == '\\' ? '/' : *b;
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
        // The characters are equal here, so a zero means that both names ended together; a name
        // that is merely a prefix of the other already failed the test above.
        if (!x)
            return true;
    }
}

// Pushes the name; 0 when it is already being parsed or the nesting is too deep (message printed).
int includePush(const char *name, ScriptFile *including, const char *position)
{
    const char *where = including ? defsScriptName(including) : "(module)";
    int32_t line = including ? defsLineOf(including, position) : 0;
    // Only files still open are compared. If A includes B and B includes A, the stack holds A and
    // B and the second A is refused; including B twice in a row from A is fine, because B was
    // popped in between.
    for (int32_t i = 0; i < includeState.depth; i++)
        if (sameFileName(includeState.names[i], name))
        {
            sysWriteFormatted("Error: Recursive include of %s on line %s:%d\n", name, where, line);
            return 0;
        }
    if (includeState.depth >= DEFS_MAX_INCLUDE_DEPTH)
    {
        sysWriteFormatted("Error: Includes nested deeper than %d at %s on line %s:%d\n", DEFS_MAX_INCLUDE_DEPTH, name,
                          where, line);
        return 0;
    }
    // The stack keeps its own copy, which includePop frees, so each successful push needs exactly
    // one pop.
    includeState.names[includeState.depth++] = memoryStrdup(name);
    return 1;
}

void includePop(void)
{
    if (includeState.depth > 0)
        free(includeState.names[--includeState.depth]);
}

// Gives 0 to 15, or -1 for any other character, the terminating zero included; callers must test
// for the negative value before using the digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One block can name several digests, and each becomes a record of its own with the same title and
// map-hack file. A block without a valid "mapmd4" leaves no record.
void parseMapInfo(ScriptFile *sf)
{
    char *blockEnd;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    // Records from this index on belong to this block. The index stays right because records are
    // only appended while scripts load, and sorting waits until the end.
    int32_t first = mapHackEntryCount;
    char *mhkFile = nullptr, *title = nullptr;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, mapInfoKeywords, DEFS_ROWS(mapInfoKeywords));
        const char *position = sf->tokenStart;
        char *text;
        switch (id)
        {
        // The map's file name is read only to move past it; records are identified by digest.
        case DEFS_MAPFILE:
            scriptReadString(sf, &text);
            break;
        case DEFS_MAPTITLE:
            if (!scriptReadString(sf, &text))
                title = text;
            break;
        case DEFS_MHKFILE:
            // A refused path leaves mhkFile as it was, so the block's digests are still recorded,
            // with a null file if no other was given.
            if (!scriptReadString(sf, &text) && defsCheckPath(text, sf, position))
                mhkFile = text;
            break;
        case DEFS_MAPMD4:
        {
            if (scriptReadString(sf, &text))
                break;
            // Only a whole digest is kept: a short one would be read past its end, a partial one matches no map.
            uint8_t digest[16];
            // Tested before the digits are read, since the loop touches characters 0 to 31.
            // Characters after the 32nd are ignored.
            bool valid = strlen(text) >= 32;
            for (int32_t i = 0; i < 16 && valid; i++)
            {
                // Two digits make one byte, high half first: "1f" gives 1 and 15, so 1 << 4 | 15 =
                // 31. A bad digit ends the loop through valid, and the half-filled digest is
                // dropped below.
                int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
                valid = hi >= 0 && lo >= 0;
                digest[i] = (uint8_t)(hi << 4 | lo);
            }
            if (!valid)
            {
                sysWriteFormatted("Error: mapinfo: Invalid 'mapmd4' digest \"%s\" on line %s:%d\n", text,
                                  defsScriptName(sf), defsLineOf(sf, position));
                break;
            }
            // Growing the array may move it, so pointers or references to records must not be kept
            // across another "mapmd4".
            mapHackEntries =
                (MapHackEntry *)memoryRealloc(mapHackEntries, sizeof(MapHackEntry) * (size_t)(mapHackEntryCount + 1));
            MapHackEntry &e = mapHackEntries[mapHackEntryCount++];
            // The strings wait until the block has been read, because "maptitle" and "mhkfile" may
            // come after the digest.
            e.mhkFile = nullptr;
            e.title = nullptr;
            memcpy(e.md4, digest, 16);
            break;
        }
        default:
            break;
        }
    }
    // Each record gets separate copies, even when several share one title, because
    // defsFreeMapHackEntries frees the strings record by record.
    for (int32_t i = first; i < mapHackEntryCount; i++)
    {
        mapHackEntries[i].mhkFile = mhkFile ? memoryStrdup(mhkFile) : nullptr;
        mapHackEntries[i].title = title ? memoryStrdup(title) : nullptr;
    }
}

// "music" and "sound": the game's pass uses them; here their two words are read and dropped.
void skipSoundBlock(ScriptFile *sf)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, soundKeywords, DEFS_ROWS(soundKeywords));
        if (id == DEFS_ID || id == DEFS_FILE)
            scriptReadString(sf, &text);
    }
}

// Takes the ids that the other three handlers declined. Arguments of keywords with no effect here
// must still be read, or the main loop would take them for keywords.
void generalKeyword(int32_t id, ScriptFile *sf, const char *position)
{
    char *text, *name, *blockEnd;
    int32_t value;
    switch (id)
    {
    case DEFS_INCLUDE:
        if (!scriptReadString(sf, &text) && defsCheckPath(text, sf, position))
            defsIncludeFile(text, sf, position);
        break;
    case DEFS_INCLUDEDEFAULT:
        // With no hook set the keyword does nothing, and a null name from the hook is ignored by
        // defsIncludeFile.
        if (defsDefaultNameHook)
            defsIncludeFile(defsDefaultNameHook(), sf, position);
        break;
    case DEFS_DEFINE:
        // The || chain reads name then value in script order and stops at the first failure, so a
        // symbol is defined only when both were read.
        if (scriptReadString(sf, &name) || scriptReadSymbol(sf, &value))
            break;
        scriptDefineSymbol(name, value);
        break;
    case DEFS_ECHO:
        if (!scriptReadString(sf, &text))
            sysWriteFormatted("%s\n", text);
        break;
    case DEFS_GLOBALFLAGS:
        if (!scriptReadInt32(sf, &value))
            defsGlobalFlags = value;
        break;
    case DEFS_SHADEFACTOR:
        if (!scriptReadInt32(sf, &value))
        {
            // The integer and the float hold the same number and must be changed together.
            paletteVisibleShades = value;
            paletteVisibleShadesFloat = (float)value;
        }
        break;
    case DEFS_MAPINFO:
        parseMapInfo(sf);
        break;
    case DEFS_LOADGRP:
        scriptReadString(sf, &text);
        break;
    case DEFS_CACHESIZE:
    case DEFS_GLOBALGAMEFLAGS:
        scriptReadInt32(sf, &value);
        break;
    case DEFS_MUSIC:
    case DEFS_SOUND:
        skipSoundBlock(sf);
        break;
    case DEFS_ANIMSOUNDS:
    case DEFS_CUTSCENE:
        // These blocks have a name before the brace, unlike "newgamechoices", so the string must
        // be read first for the block to be found.
        if (scriptReadString(sf, &text) || scriptExpectBlock(sf, &blockEnd))
            break;
        defsSkipBlock(sf, blockEnd);
        break;
    case DEFS_NEWGAMECHOICES:
        if (!scriptExpectBlock(sf, &blockEnd))
            defsSkipBlock(sf, blockEnd);
        break;
    case DEFS_RFFDEFINEID:
        // The arguments are two strings, a number and a third string; all are dropped, and a
        // failed read skips the remaining ones.
        if (scriptReadString(sf, &text) || scriptReadString(sf, &text) || scriptReadInt32(sf, &value))
            break;
        scriptReadString(sf, &text);
        break;
    default:
        break;
    }
}

} // namespace

// ---- shared helpers -----------------------------------------------------------

const char *defsScriptName(const ScriptFile *sf)
{
    // Accepts a null script or one without a name, so error messages can print the result
    // directly.
    return sf && sf->fileName ? sf->fileName : "(null)";
}

int32_t defsLineOf(const ScriptFile *sf, const char *position)
{
    // Without a position the line of the read cursor is used, which may lie beyond the token that
    // caused the message.
    return sf ? scriptLineAt(sf, position ? position : sf->cursor) : 0;
}

void defsSkipBlock(ScriptFile *sf, char *blockEnd)
{
    // blockEnd is the block's closing brace, so the cursor goes one past it; the limit keeps it
    // inside the text when the block ends with the script.
    sf->cursor = blockEnd < sf->end ? blockEnd + 1 : sf->end;
}

int defsPathAllowed(const char *name)
{
    if (!name || name[0] == '/' || name[0] == '\\')
        return 0;
    // A drive letter is as absolute as a leading slash.
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':')
        return 0;
    for (const char *p = name; *p;)
    {
        const char *q = p;
        while (*q && *q != '/' && *q != '\\')
            q++;
        // Only a whole part equal to ".." is refused: "a/../b" fails at its second part, while
        // "..b" has three characters and passes.
        if (q - p == 2 && p[0] == '.' && p[1] == '.')
            return 0;
        // Steps over the separator, or stays on the terminating zero, which ends the loop.
        p = *q ? q + 1 : q;
    }
    return 1;
}

int defsCheckPath(const char *name, ScriptFile *sf, const char *position)
{
    if (defsPathAllowed(name))
        return 1;
    sysWriteFormatted("Error: file name \"%s\" refused (absolute or \"..\") on line %s:%d\n", name, defsScriptName(sf),
                      defsLineOf(sf, position));
    return 0;
}

int defsFileMissing(const char *name)
{
    // The search mode is global, so it is changed for this one lookup and put back before anything
    // else opens a file.
    int32_t savedMode = pathSearchMode;
    pathSearchMode = 1;
    char *found = nullptr;
    int32_t onDisk = fileLocateOnDisk(name, &found);
    pathSearchMode = savedMode;
    // Only the lookup's result matters here; found is still null when no path was returned, and
    // freeing null does nothing.
    free(found);
    if (onDisk == 0)
        return 0;
    // The game data: entries of the group files count as present.
    if (fileCanOpen(name, 0))
        return 0;
    // The last resort is a search by pattern, where a single hit is enough to count the file as
    // present.
    char pattern[ARCHIVE_FIND_OUT_SIZE];
    snprintf(pattern, sizeof pattern, "%s", name);
    char out[ARCHIVE_FIND_OUT_SIZE];
    archiveFindBegin(pattern);
    if (archiveFindNext(out))
        return 0;
    sysWriteFormatted("Error: file \"%s\" does not exist\n", name);
    return 1;
}

int defsTileNumberError(const char *keyword, ScriptFile *sf, const char *position)
{
    sysWriteFormatted("Error: %s: Invalid tile number on line %s:%d\n", keyword, defsScriptName(sf),
                      defsLineOf(sf, position));
    return 1;
}

int defsCheckTileRange(const char *keyword, int32_t *first, int32_t *last, ScriptFile *sf, const char *position)
{
    // The caller's own variables are swapped, so 10..5 comes back as 5..10 with a warning and
    // result 0. Callers can then loop from first to last.
    if (*last < *first)
    {
        int32_t t = *first;
        *first = *last;
        *last = t;
        sysWriteFormatted("Warning: %s: backwards tile range on line %s:%d\n", keyword, defsScriptName(sf),
                          defsLineOf(sf, position));
    }
    // Runs after the swap, so a backwards range with a bad end prints both the warning and the
    // error.
    if (*first < 0 || *first > DEFS_LAST_TILE || *last < 0 || *last > DEFS_LAST_TILE)
    {
        sysWriteFormatted("Error: %s: Invalid tile range on line %s:%d\n", keyword, defsScriptName(sf),
                          defsLineOf(sf, position));
        return 1;
    }
    return 0;
}

int mhkCompareMd4(const void *a, const void *b)
{
    // The order covers the 16 digest bytes alone, so records with equal digests compare as equal
    // and qsort may leave them in either order.
    return memcmp(((const MapHackEntry *)a)->md4, ((const MapHackEntry *)b)->md4, 16);
}

// defsLoadAll does not empty the list, so loading again without this call adds to the old records.
// Pointer and count are reset together, which makes a second call harmless.
void defsFreeMapHackEntries(void)
{
    for (int32_t i = 0; i < mapHackEntryCount; i++)
    {
        free(mapHackEntries[i].mhkFile);
        free(mapHackEntries[i].title);
    }
    free(mapHackEntries);
    mapHackEntries = nullptr;
    mapHackEntryCount = 0;
}

// ---- loader and loop ------------------------------------------------------------

int defsParse(ScriptFile *sf)
{
    for (;;)
    {
        // Events are handled before each keyword so that a quit request can end a long load.
        // Inside an include, the outer loops make the same test and end in turn.
        sysProcessEvents();
        if (sysQuitRequested)
            return 0;
        int32_t id = scriptMatchKeyword(sf, topLevelKeywords, DEFS_ROWS(topLevelKeywords));
        if (id == -2)
            return 0;
        // Saved before any handler runs, because reading arguments moves tokenStart and errors
        // should point at the keyword.
        const char *position = sf->tokenStart;
        // -2 above means the end of the script, while -1 is an unknown word, which costs one
        // message and does not stop the file.
        if (id == -1)
        {
            sysWriteFormatted("Error on line %s:%d.\n", defsScriptName(sf), defsLineOf(sf, position));
            continue;
        }
        // The first handler that returns nonzero has claimed the keyword, and the later ones are
        // not asked.
        if (defsTileKeyword(id, sf, position) || defsPaletteKeyword(id, sf, position) ||
            defsTextureKeyword(id, sf, position))
            continue;
        generalKeyword(id, sf, position);
    }
}

void defsIncludeFile(const char *name, ScriptFile *including, const char *position)
{
    if (!name)
        return;
    // The push comes before opening, so a cycle is refused without opening the file again. From
    // here on every way out must call includePop.
    if (!includePush(name, including, position))
        return;
    ScriptFile *sf = scriptOpenFile(name);
    if (!sf)
    {
        if (including)
            sysWriteFormatted("Warning: Failed including %s on line %s:%d\n", name, defsScriptName(including),
                              defsLineOf(including, position));
        else
            sysWriteFormatted("Warning: Failed including %s as module\n", name);
        includePop();
        return;
    }
    if (!including)
        sysWriteFormatted("Loading module \"%s\"\n", name);
    defsParse(sf);
    scriptClose(sf);
    includePop();
}

int defsLoadAll(const char *mainFile)
{
    // Frees names still on the stack, which would otherwise make their files look like recursive
    // includes.
    while (includeState.depth > 0)
        includePop();
    ScriptFile *main = mainFile ? scriptOpenFile(mainFile) : nullptr;
    if (main)
    {
        sysWriteFormatted("Loading \"%s\"\n", mainFile);
        // Puts the main file on the stack so that a script it includes cannot include it again.
        includePush(mainFile, nullptr, nullptr);
        defsParse(main);
        includePop();
    }
    // Modules load even when the main file is missing, and after it, so their definitions are
    // applied last.
    for (int32_t i = 0; i < defsModuleList.count; i++)
        defsIncludeFile(defsModuleList.names[i], nullptr, nullptr);
    if (main)
        scriptClose(main);
    // Symbols are cleared only now, so a module can use what the main file or an earlier module
    // defined.
    scriptClearSymbols();
    defsFreeScratch();
    // Lookups by bisection with mhkCompareMd4 need this order, so it must follow the last append.
    // The count test keeps a null array away from qsort.
    if (mapHackEntryCount > 0)
        qsort(mapHackEntries, (size_t)mapHackEntryCount, sizeof(MapHackEntry), mhkCompareMd4);
    // Reports only the missing main file; the modules have been loaded and the records sorted all
    // the same.
    if (!main)
        return -1;
    sysWriteFormatted("\n");
    return 0;
}
