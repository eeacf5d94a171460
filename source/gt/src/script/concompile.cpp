// Compiling the game's CON program: the main file, its includes and the command line's modules, the verdict,
// and the script shrunk to its used size.
#include "concompile.h"

#include "conpriv.h"
#include "convm.h"

#include "game.h"
#include "grpinfo.h"
#include "sounds.h"

#include "baselayer.h"
#include "cache1d.h"
#include "osd.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Takes CON text from a file or from memory to the code array g_script, trimmed to its used size.
// Con_CompileProgram and Con_CompileFromText both reset the tables, make an owned NUL-terminated
// text and hand it to compileText, which parses it, then the queued modules, and checks the error
// count before and after the shrink. Con_IncludeFile re-enters the parser for another file and
// puts the outer position back afterwards. The parser's state sits in g_con; failures leave
// through fail, which keeps the message and releases the hash tables and the queue.
uint32_t g_scriptTextCrc = 0;
int32_t g_totalLines = 0;
int32_t g_scriptVersion = 14;
int32_t g_scriptDebug = 0;
int32_t g_loadFromGroupOnly = 0;

namespace
{

// The module queue (filled before a compilation, emptied by it) and the last failure's message.
struct EntryState
{
    // An owned array of owned name copies; null while the queue is empty, so the first
    // memoryRealloc acts as an allocation.
    char **modules = nullptr;
    int32_t moduleCount = 0;
    char failure[1024] = "";
};
EntryState entry;

// The whole file, NUL-terminated; null (and the handle closed) when it cannot be read completely.
char *readText(GroupHandle handle, int32_t *length)
{
    const int32_t size = groupFileLength(handle);
    if (size < 0)
    {
        groupFileClose(handle);
        return nullptr;
    }
    char *text = (char *)memoryAlloc((size_t)size + 1);
    const int32_t got = kread(handle, text, size);
    groupFileClose(handle);
    // A short read counts as failure; *length is then left unwritten and the caller gets null.
    if (got != size)
    {
        free(text);
        return nullptr;
    }
    text[size] = 0;
    *length = size;
    return text;
}

// Runs at the end of failed and successful compilations alike; the next one sets the tables up
// again through Con_ResetLabelTables.
void releaseTables(void)
{
    hash_release(&g_con.labels);
    hash_release(&g_con.keywords);
    S_FreeSoundLabelHash();
}

void clearModules(void)
{
    for (int32_t i = 0; i < entry.moduleCount; i++)
        free(entry.modules[i]);
    free(entry.modules);
    entry.modules = nullptr;
    entry.moduleCount = 0;
}

void startCompilation(void)
{
    memset(g_tile, 0, sizeof(g_tile));
    // Starting near the largest double lets the first measured time become the minimum.
    for (ActorTimeStats &t : g_actorTimes)
        t.min = 1e308;
    Con_ResetLabelTables();
}

const char *versionSuffix(void)
{
    switch (g_scriptVersion)
    {
    case 9:
        return ", v0.99 compatibility mode";
    case 10:
        return ", v1.0 compatibility mode";
    case 11:
        return ", v1.1 compatibility mode";
    case 13:
        return ", v1.3D compatibility mode";
    default:
        return "";
    }
}

// Returns the given code so that a caller can leave in one statement; the message is cut to the
// 1024-byte buffer.
int32_t fail(const char *message, int32_t code)
{
    Con_CopyBounded(entry.failure, (int32_t)sizeof(entry.failure), message);
    releaseTables();
    clearModules();
    return code;
}

// Steps 6 to 15 of a compilation whose main text is read; owns and frees the text.
int32_t compileText(const char *mainFile, char *text, uint64_t startTime)
{
    free(g_script);
    free(g_scriptBitmap);
    g_script = (int32_t *)memoryCalloc((size_t)g_scriptSize, sizeof(int32_t));
    // One bit per script word, rounded up, plus a spare byte: 1000 words take 1007 / 8 + 1 = 126
    // bytes.
    g_scriptBitmap = (uint8_t *)memoryCalloc((size_t)(g_scriptSize + 7) / 8 + 1, 1);
    Con_UseScratchLabelTables();
    // Code starts at word 3, so no actor sits at position 0, the value g_con.currentActor uses for
    // none.
    g_scriptPtr = 3;

    // The two hash tables were filled before this call; copying them out and back keeps them
    // through the reset of g_con.
    HashTable labels = g_con.labels, keywords = g_con.keywords;
    g_con = ConCompiler();
    g_con.labels = labels;
    g_con.keywords = keywords;
    Con_CopyBounded(g_con.fileName, CON_FILE_NAME_SIZE, mainFile);
    g_con.cursor = text;
    g_totalLines = 0;

    Con_ParseCommands(1);

    // Modules are compiled as includes after the main text, so their errors count towards the same
    // verdict.
    for (int32_t i = 0; i < entry.moduleCount; i++)
        Con_IncludeFile(entry.modules[i]);
    clearModules();

    if (g_con.errorCount > CON_MAX_ERRORS)
        sysWriteString("fatal error: too many errors: Aborted\n");
    free(text);
    // The parser's cursor must not go on pointing into the text just freed.
    g_con.cursor = "";

    if (g_con.warningCount || g_con.errorCount)
        sysWriteFormatted("Found %d warning(s), %d error(s).\n", g_con.warningCount, g_con.errorCount);
    if (g_con.errorCount)
        return fail("Error compiling CON files.", -2);

    // Includes and modules have added their lines already; this adds the main file's.
    g_totalLines += g_con.line;
    const int32_t errorsBefore = g_con.errorCount;
    Con_ResizeScript(g_scriptPtr + 8);
    if (g_con.errorCount != errorsBefore)
    {
        // The shrink found an address outside the code: the compilation fails all the same.
        sysWriteFormatted("Found %d warning(s), %d error(s).\n", g_con.warningCount, g_con.errorCount);
        return fail("Error compiling CON files.", -2);
    }
    sysWriteFormatted("Script compiled in %dms, %ld bytes%s\n", (int32_t)(timerMilliseconds() - startTime),
                      (long)g_scriptPtr * 4, versionSuffix());

    releaseTables();
    if (g_scriptDebug)
        Con_ReportCounts();
    Con_SetDefaultQuotes();
    return 0;
}

} // namespace

void Con_ResetLabelTables(void)
{
    hash_setup(&g_con.labels);
    hash_setup(&g_con.keywords);
    for (const ConKeyword &k : g_keywordTable)
        hash_add(&g_con.keywords, k.text, k.id, 0);
    S_FillSoundLabelHash();
}

void Con_AddModule(const char *fileName)
{
    entry.modules = (char **)memoryRealloc(entry.modules, sizeof(char *) * (size_t)(entry.moduleCount + 1));
    entry.modules[entry.moduleCount++] = memoryStrdup(fileName);
}

const char *Con_FailureMessage(void)
{
    return entry.failure;
}

int32_t Con_CompileProgram(const char *mainFile)
{
    startCompilation();
    const GroupHandle handle = groupFileOpenModDirFirst(mainFile, g_loadFromGroupOnly);
    if (handle < 0)
    {
        char message[1024];
        // With group files present and the mode not group-only, just the CON file is named;
        // otherwise the game data as a whole is reported absent.
        if (g_loadFromGroupOnly != 1 && groupFileCount() > 0)
            snprintf(message, sizeof(message), "CON file `%s' missing.", mainFile);
        else
            snprintf(message, sizeof(message),
                     "Required game data was not found.  A valid copy of \"%s\" or other compatible data is needed "
                     "to run Quillon.\n\nYou must copy \"%s\" to your game directory before continuing!",
                     Grp_MainGroupName(), Grp_MainGroupName());
        return fail(message, -1);
    }
    const int32_t size = groupFileLength(handle);
    sysWriteFormatted("Compiling: %s (%d bytes)\n", mainFile, size);
    const uint64_t startTime = timerMilliseconds();
    int32_t length = 0;
    char *text = readText(handle, &length);
    if (!text)
    {
        char message[512];
        snprintf(message, sizeof(message), "CON file `%s' could not be read.", mainFile);
        return fail(message, -1);
    }
    // Starts the checksum from 0; Con_IncludeFile continues it with the text of each include.
    g_scriptTextCrc = crc32OfBuffer(text, (size_t)length, 0);
    return compileText(mainFile, text, startTime);
}

void Con_CompileScripts(const char *mainFile)
{
    if (Con_CompileProgram(mainFile) < 0)
        Game_Exit(Con_FailureMessage());
}

// The source is copied by its length, so it needs no terminating NUL and stays the caller's.
int32_t Con_CompileFromText(const char *name, const char *source, int32_t length)
{
    startCompilation();
    sysWriteFormatted("Compiling: %s (%d bytes)\n", name, length);
    char *text = (char *)memoryAlloc((size_t)length + 1);
    memcpy(text, source, (size_t)length);
    text[length] = 0;
    g_scriptTextCrc = crc32OfBuffer(text, (size_t)length, 0);
    return compileText(name, text, timerMilliseconds());
}

void Con_IncludeFile(const char *fileName)
{
    // Bounds the recursion, for instance when a file includes itself.
    if (g_con.includeDepth >= CON_MAX_INCLUDE_DEPTH)
    {
        Con_Error("includes nested deeper than %d levels at `%s'.\n", CON_MAX_INCLUDE_DEPTH, fileName);
        return;
    }
    const GroupHandle handle = groupFileOpenModDirFirst(fileName, g_loadFromGroupOnly);
    if (handle < 0)
    {
        Con_Error("could not find file `%s'.\n", fileName);
        return;
    }
    int32_t length = 0;
    char *text = readText(handle, &length);
    if (!text)
    {
        Con_Error("could not read file `%s'.\n", fileName);
        return;
    }
    sysWriteFormatted("Including: %s (%d bytes)\n", fileName, length);
    g_scriptTextCrc = crc32OfBuffer(text, (size_t)length, g_scriptTextCrc);

    // A quoted name resumes after its closing quote.
    const char *resume = g_con.cursor;
    if (*resume == '"')
        resume++;
    // The outer position is kept in this call's own variables, so includes can nest. Setting
    // ifElseCount to 0 keeps an else in the include from pairing with an if before it.
    char outerName[CON_FILE_NAME_SIZE];
    memcpy(outerName, g_con.fileName, sizeof(outerName));
    const int32_t outerLine = g_con.line;
    const int32_t outerIfElse = g_con.ifElseCount;
    Con_CopyBounded(g_con.fileName, CON_FILE_NAME_SIZE, fileName);
    g_con.line = 1;
    g_con.ifElseCount = 0;
    g_con.includeDepth++;

    g_con.cursor = text;
    Con_SkipWhitespaceAndComments();
    Con_ParseCommands(1);

    g_con.includeDepth--;
    memcpy(g_con.fileName, outerName, sizeof(outerName));
    g_totalLines += g_con.line;
    g_con.line = outerLine;
    g_con.ifElseCount = outerIfElse;
    g_con.cursor = resume;
    free(text);
}
