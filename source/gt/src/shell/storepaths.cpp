// Store-client library folders: the install folders of the store client's libraries become search paths.
#include "baselayer.h"
#include "cache1d.h"
#include "grpinfo.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds folders that may hold game data and registers them through searchPathAdd.
// Grp_AddStorePaths starts from the application and support directories; for each support
// directory, walkLibraryFile loads the client's library list, and every root parsed from it
// returns through addLibraryRoot to Grp_AddStoreInstallFolders. The KeyValues functions share one
// convention: a cursor moves through a writable text towards an exclusive end. Tokens are pointers
// into that text, terminated in place, so they live only as long as the buffer.
const char *const grpStoreAddonFolders[3] = {"Tidewater", "Lunar Siege", "Ashfall"};
const char grpStoreOtherPortFolder[] = "Ferroport";

namespace
{

// Blocks nested deeper than this are skipped to the end of the text.
constexpr int32_t KEYVALUES_MAX_DEPTH = 64;

// A zero byte counts as white space too, so it ends an unquoted token.
bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0;
}

// Declared ahead because blocks contain elements and an element may be a block, so the two
// functions call each other.
void skipElement(char **cursor, char *end, int32_t depth);

// Expects the cursor on "{" and leaves it behind the matching "}", or at the end when the block is
// not closed.
void skipBlock(char **cursor, char *end, int32_t depth)
{
    char *p = *cursor + 1;
    // Bounds the recursion. Moving the cursor to the end also finishes the enclosing blocks, since
    // their loops stop there.
    if (depth >= KEYVALUES_MAX_DEPTH)
    {
        *cursor = end;
        return;
    }
    for (;;)
    {
        KeyValues_SkipWhitespace(&p, end);
        if (p >= end)
            break;
        if (*p == '}')
        {
            p++;
            break;
        }
        skipElement(&p, end, depth + 1);
    }
    *cursor = p;
}

void skipElement(char **cursor, char *end, int32_t depth)
{
    KeyValues_SkipWhitespace(cursor, end);
    char *p = *cursor;
    if (p >= end)
        return;
    if (*p == '"')
    {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        for (p++; p < end && *p != '"'; p++)
            if (*p == '\\' && p + 1 < end)
                p++;
        if (p < end)
            p++;
    }
    else if (*p == '{')
        skipBlock(&p, end, depth);
    else
        while (p < end && !space(*p))
            p++;
    *cursor = p;
    KeyValues_SkipWhitespace(cursor, end);
}

// The buffer must hold 256 bytes; longer paths are cut. Formats with a single "%s" simply leave b
// unused.
char *composePath(char *buffer, const char *format, const char *a, const char *b = "")
{
    snprintf(buffer, 256, format, a, b);
    return buffer;
}

void addLibraryRoot(const char *root)
{
    Grp_AddStoreInstallFolders(root);
}

void walkLibraryFile(const char *supportDirectory)
{
    char path[256];
    composePath(path, "%s/Steam/steamapps/libraryfolders.vdf", supportDirectory);
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return;
    struct stat st;
    // Only a non-empty file below 64 MiB is loaded.
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1 << 26))
    {
        size_t size = (size_t)st.st_size;
        // The extra byte holds a zero at the end pointer. KeyValues_ReadToken needs it: a token
        // that runs to the end is terminated there.
        char *text = (char *)memoryAlloc(size + 1);
        size_t got = 0;
        // A read may deliver less than asked, so it repeats until the size is reached. An
        // interrupted call is retried; an error or early end of file keeps what has arrived.
        while (got < size)
        {
            ssize_t n = read(fd, text + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        text[got] = 0;
        KeyValues_ForEachLibraryFolder(text, text + got, addLibraryRoot);
        // Only now, because the roots given to the callback point into this text.
        free(text);
    }
    close(fd);
}

} // namespace

void KeyValues_SkipWhitespace(char **cursor, char *end)
{
    char *p = *cursor;
    while (p < end)
    {
        // White space and "//" comments may alternate, hence one loop for both.
        if (space(*p))
            p++;
        else if (*p == '/' && p + 1 < end && p[1] == '/')
        {
            while (p < end && *p != '\n')
                p++;
        }
        else
            break;
    }
    *cursor = p;
}

char *KeyValues_ReadToken(char **cursor, char *end)
{
    // Leading white space is not skipped here: it yields an empty token and the cursor stays, so
    // callers skip it first.
    char *p = *cursor;
    if (p >= end || space(*p))
    {
        static char empty[1];
        empty[0] = 0;
        return empty;
    }
    if (*p == '"')
    {
        char *token = ++p;
        char *out = p;
        // Escapes are resolved in place by dropping the backslash: a\"b becomes a"b. The write
        // position cannot overtake the read position.
        while (p < end && *p != '"')
        {
            if (*p == '\\' && p + 1 < end)
                p++;
            *out++ = *p++;
        }
        if (p < end)
            p++;
        *out = 0;
        *cursor = p;
        return token;
    }
    char *token = p;
    while (p < end && !space(*p))
        p++;
    // The delimiter is overwritten by the terminator and stepped over.
    if (p < end)
        *p++ = 0;
    *cursor = p;
    return token;
}

void KeyValues_SkipElement(char **cursor, char *end)
{
    skipElement(cursor, end, 0);
}

char *KeyValues_FindKey(char **cursor, char *end, const char *key)
{
    // With a key, pairs are passed over until the exact, case-sensitive name appears or the text
    // ends; a null key accepts the next token. The cursor then stands on the value.
    char *token = KeyValues_ReadToken(cursor, end);
    if (key)
        while (strcmp(token, key) && *cursor < end)
        {
            KeyValues_SkipElement(cursor, end);
            token = KeyValues_ReadToken(cursor, end);
        }
    KeyValues_SkipWhitespace(cursor, end);
    return *cursor;
}

void KeyValues_ForEachLibraryFolder(char *text, char *end, void (*callback)(const char *root))
{
    char *p = text;
    KeyValues_SkipWhitespace(&p, end);
    if (p >= end || *p == '}')
        return;
    KeyValues_FindKey(&p, end, "LibraryFolders");
    // A "LibraryFolders" key whose value is not a block is passed over and the search goes on.
    while (p < end && *p != '{')
    {
        KeyValues_SkipElement(&p, end);
        KeyValues_FindKey(&p, end, "LibraryFolders");
    }
    if (p >= end)
        return;
    p++;
    for (;;)
    {
        KeyValues_SkipWhitespace(&p, end);
        if (p >= end || *p == '}')
            return;
        KeyValues_FindKey(&p, end, nullptr);
        // Entries with a block as value are skipped. In { "1" "/a" "2" { } "3" "/b" } the callback
        // receives "/a" and "/b".
        while (p < end && *p == '{')
        {
            KeyValues_SkipElement(&p, end);
            // The block's "}" ends the walk, not a key of that name.
            if (p >= end || *p == '}')
                return;
            KeyValues_FindKey(&p, end, nullptr);
        }
        KeyValues_SkipWhitespace(&p, end);
        if (p >= end)
            return;
        char *value = KeyValues_ReadToken(&p, end);
        // An empty value ends the walk.
        if (!*value)
            return;
        callback(value);
    }
}

void Grp_AddStoreInstallFolders(const char *root)
{
    char path[256];
    // The root is the folder that contains "steamapps", be it the client's own folder or a
    // library.
    searchPathAdd(composePath(path, "%s/steamapps/common/Brax Ferro 3D/gameroot", root), 0);
    for (const char *addon : grpStoreAddonFolders)
        searchPathAdd(composePath(path, "%s/steamapps/common/Brax Ferro 3D/gameroot/addons/%s", root, addon), 1);
    searchPathAdd(composePath(path,
                              "%s/steamapps/common/Brax Ferro 3D/Brax Ferro 3D.app/drive_c/Program Files/Brax Ferro 3D",
                              root),
                  1);
#if !THORNVEL_GL
    searchPathAdd(
        composePath(path, "%s/steamapps/common/Tez/Tez.app/Contents/Resources/Tez.boxer/C.harddisk/TEZ", root), 2);
#endif
}

void Grp_AddStorePaths(void)
{
    // These four strings belong to this function and are freed at its end; an entry may be null.
    char *applications[2] = {sysApplicationsDirectory(0), sysApplicationsDirectory(1)};
    char *support[2] = {sysApplicationSupportDirectory(0), sysApplicationSupportDirectory(1)};
    char path[256];
    for (int32_t d = 0; d < 2; d++)
    {
        if (support[d])
        {
            // The callee composes into its own buffer, so the root held in this one stays intact
            // meanwhile.
            Grp_AddStoreInstallFolders(composePath(path, "%s/Steam", support[d]));
            walkLibraryFile(support[d]);
        }
        if (applications[d])
            searchPathAdd(composePath(path, "%s/Brax Ferro 3D.app/Contents/Resources/Brax Ferro 3D.boxer/C.harddisk",
                                      applications[d]),
                          1);
    }
    // A second loop, so that these folders are registered after the store folders of both
    // directories.
    for (int32_t d = 0; d < 2; d++)
        if (support[d])
        {
            searchPathAdd(composePath(path, "%s/%s", support[d], grpStoreOtherPortFolder), 0);
            searchPathAdd(composePath(path, "%s/Quillon", support[d]), 0);
        }
    for (int32_t d = 0; d < 2; d++)
    {
        free(applications[d]);
        free(support[d]);
    }
}
