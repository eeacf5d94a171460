// Allocation failure, strings, paths, directories, memory mapping and buffer routines.
#include "util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Wraps C library and POSIX calls behind one failure policy: an allocation that fails ends the
// process through memoryAllocFailed, so the string, list, path and directory helpers built on
// these wrappers use the results unchecked. Shared state is limited to the error text, the failure
// callback, two name lists and the cached page size. Lists and directory listings own copies of
// the text they are given and are released through nameListFree and dirClose. The buffer routines
// allocate nothing and trust the caller's counts.
const char *engineErrorText = nullptr;
OutOfMemoryCallback memoryOutOfMemoryCallback = nullptr;
NameList clipMapList = {nullptr, 0, 0};
NameList defsModuleList = {nullptr, 0, 0};

void memoryAllocFailed(void)
{
    // With no callback registered the exit is silent. A callback that returns does not save the
    // process, and exit still runs the atexit handlers with memory short.
    if (memoryOutOfMemoryCallback)
        memoryOutOfMemoryCallback(0, "???", "???");
    exit(1);
}

void memorySetAllocFailedHandler(OutOfMemoryCallback callback)
{
    // There is a single slot: a new callback replaces the old one, and null goes back to the
    // silent exit.
    memoryOutOfMemoryCallback = callback;
}

void *memoryAlloc(size_t size)
{
    // malloc(0) may return null without having failed, so a zero size asks for one byte and null
    // keeps a single meaning.
    void *p = malloc(size ? size : 1);
    if (!p)
        memoryAllocFailed();
    return p;
}

void *memoryCalloc(size_t count, size_t size)
{
    // Both factors are raised to 1 for the same reason as in memoryAlloc.
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p)
        memoryAllocFailed();
    return p;
}

void *memoryRealloc(void *block, size_t size)
{
    // realloc with size 0 may free the block; asking for one byte keeps a valid block in the
    // caller's hands.
    void *p = realloc(block, size ? size : 1);
    if (!p)
        memoryAllocFailed();
    return p;
}

char *memoryStrdup(const char *text)
{
    char *p = strdup(text);
    if (!p)
        memoryAllocFailed();
    return p;
}

void *memoryAllocAligned(size_t size)
{
    size_t page = (size_t)memoryPageSize();
    void *p = nullptr;
    // posix_memalign reports failure by its return value and needs a power of two as alignment,
    // which a page size is.
    if (posix_memalign(&p, page, size ? size : 1) != 0 || !p)
        memoryAllocFailed();
    return p;
}

// ---- strings -------------------------------------------------------------

char *stringToUpper(char *text)
{
    if (!text)
        return nullptr;
    // The cast matters: toupper is undefined for negative values, which bytes above 127 would
    // become where char is signed.
    for (char *p = text; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return text;
}

char *stringToLower(char *text)
{
    if (!text)
        return nullptr;
    for (char *p = text; *p; p++)
        *p = (char)tolower((unsigned char)*p);
    return text;
}

char *stringSplitNext(char *text, const char *delimiters, char **cursor, int cut)
{
    // The cursor is read only when text is null, so it needs no initial value before the first
    // call.
    char *p = text ? text : *cursor;
    if (!p)
        return nullptr;
    // Runs of delimiters are skipped as one, so an empty token is never returned: "a//b" split at
    // "/" gives "a" and then "b".
    p += strspn(p, delimiters);
    if (!*p)
    {
        *cursor = nullptr;
        return nullptr;
    }
    // With cut the delimiter becomes the token's terminator; without it the text stays unchanged
    // and the returned token runs on to the end of the whole string. A token that ends the text
    // leaves a null cursor, which makes the next call return null.
    char *end = p + strcspn(p, delimiters);
    if (!*end)
        *cursor = nullptr;
    else if (cut)
    {
        *end = 0;
        *cursor = end + 1;
    }
    else
        *cursor = end;
    return p;
}

int fileNameAddSuffix(char *buffer, size_t size, const char *name, const char *suffix)
{
    size_t nl = strlen(name), sl = strlen(suffix);
    int n;
    // The length check keeps the pointer from starting before the name. For "E1.MAP" and ".map", 6
    // >= 4 and the tail at offset 2 matches, so the name is copied unchanged.
    if (nl >= sl && !strcasecmp(name + nl - sl, suffix))
        n = snprintf(buffer, size, "%s", name);
    else
        n = snprintf(buffer, size, "%s%s", name, suffix);
    // snprintf returns the length it wanted to write, so a result equal to size already means that
    // the last character was lost.
    return n < 0 || (size_t)n >= size;
}

int stringListContains(int count, const char *const *texts, const char *text)
{
    if (!text)
        return 0;
    for (int i = 0; i < count; i++)
        if (texts[i] && !strcasecmp(texts[i], text))
            return 1;
    return 0;
}

static void nameListAdd(NameList *list, const char *name)
{
    // The array grows by one slot at a time, which suits short lists; realloc of the initial null
    // acts as malloc.
    if (list->count >= list->capacity)
    {
        list->capacity = list->count + 1;
        list->names = (char **)memoryRealloc(list->names, sizeof(char *) * list->capacity);
    }
    list->names[list->count++] = memoryStrdup(name);
}

void clipMapListAdd(const char *name)
{
    nameListAdd(&clipMapList, name);
}
void defsModuleListAdd(const char *name)
{
    nameListAdd(&defsModuleList, name);
}

void nameListFree(NameList *list)
{
    // The names are the list's own copies. Resetting the list afterwards lets it be filled again,
    // or freed twice without harm.
    for (int i = 0; i < list->count; i++)
        free(list->names[i]);
    free(list->names);
    *list = {nullptr, 0, 0};
}

// ---- paths ---------------------------------------------------------------

int pathNormalize(char *path, int dirOnly)
{
    constexpr int kMaxComponents = 64;
    size_t len = strlen(path);
    bool leading = len > 0 && path[0] == '/';
    bool trailing = len > 0 && path[len - 1] == '/';

    // The components point into a copy because the result is written over path while they are
    // still being read.
    char *copy = memoryStrdup(path);
    const char *parts[kMaxComponents];
    int count = 0;
    char *cursor = nullptr;
    for (char *tok = stringSplitNext(copy, "/", &cursor, 1); tok; tok = stringSplitNext(nullptr, "/", &cursor, 1))
    {
        if (!strcmp(tok, "."))
            continue;
        if (!strcmp(tok, ".."))
        {
            // A ".." with nothing left to remove is dropped, so "/../a" becomes "/a".
            if (count > 0)
                count--;
            continue;
        }
        // More components than the walk holds: refuse and leave the path as it was.
        if (count == kMaxComponents)
        {
            free(copy);
            return -1;
        }
        parts[count++] = tok;
    }

    bool addTrailing = false;
    if (trailing)
        addTrailing = true;
    else if (dirOnly)
    {
        // Without a trailing slash the last component counts as a file name and is removed:
        // "/a/b.map" becomes "/a/", and "/b.map" becomes "/".
        if (count <= 1)
            count = 0;
        else
            count--;
        addTrailing = true;
    }

    char *out = path;
    if (count == 0)
    {
        if (trailing || dirOnly || leading)
            *out++ = '/';
        *out = 0;
        free(copy);
        return 0;
    }
    if (leading)
        *out++ = '/';
    // For a non-empty path the result fits in place: separators only collapse, and a slash added
    // for dirOnly takes the room of the component dropped above.
    for (int i = 0; i < count; i++)
    {
        size_t pl = strlen(parts[i]);
        memmove(out, parts[i], pl);
        out += pl;
        if (i + 1 < count || addTrailing)
            *out++ = '/';
    }
    *out = 0;
    free(copy);
    return 0;
}

int pathMakeAbsolute(char *path)
{
    constexpr size_t kMax = 256;
    if (path[0] != '/')
    {
        char cwd[kMax];
        if (!getcwd(cwd, sizeof(cwd)))
            return -1;
        char joined[kMax * 2];
        size_t cl = strlen(cwd);
        // The working directory ends in a slash only at the root, where a second one is left out.
        snprintf(joined, sizeof(joined), "%s%s%s", cwd, (cl && cwd[cl - 1] == '/') ? "" : "/", path);
        joined[kMax - 1] = 0;
        memcpy(path, joined, strlen(joined) + 1);
    }
    // dirOnly is set, so the file name goes too: "maps/e1.map" under "/games" comes back as
    // "/games/maps/".
    return pathNormalize(path, 1);
}

struct DirListing
{
    DIR *dir;
    int32_t count; // entries read, -1 once the end is reached
    char *path;
    DirEntryInfo info;
    char fullName[4096];
};

DirListing *dirOpen(const char *path)
{
    DIR *d = opendir(path);
    if (!d)
        return nullptr;
    // The zeroed block starts count at 0, which dirReadEntry tells apart from the end mark -1.
    DirListing *l = (DirListing *)memoryCalloc(1, sizeof(DirListing));
    l->dir = d;
    l->path = memoryStrdup(path);
    return l;
}

DirEntryInfo *dirReadEntry(DirListing *listing)
{
    if (!listing || listing->count < 0)
        return nullptr;
    struct dirent *e = readdir(listing->dir);
    if (!e)
    {
        listing->count = -1;
        return nullptr;
    }
    listing->count++;
    DirEntryInfo &info = listing->info;
    // The name lies in storage of the directory stream, so the next read may overwrite it and
    // dirClose ends its life.
    info.name = e->d_name;
    info.nameLength = (int32_t)strlen(e->d_name);
    snprintf(listing->fullName, sizeof(listing->fullName), "%s/%s", listing->path, e->d_name);
    struct stat st;
    // stat follows symbolic links, so the values are the target's. An entry that cannot be
    // examined, such as a dangling link, is still returned, with zeros.
    if (stat(listing->fullName, &st) == 0)
    {
        info.mode = st.st_mode;
        info.size = (uint32_t)st.st_size;
        info.mtime = st.st_mtime;
    }
    else
    {
        info.mode = 0;
        info.size = 0;
        info.mtime = 0;
    }
    return &info;
}

int dirClose(DirListing *listing)
{
    if (!listing)
        return 0;
    closedir(listing->dir);
    free(listing->path);
    free(listing);
    return 0;
}

// ---- memory --------------------------------------------------------------

static int32_t pageSizeCached = 0;

int32_t memoryPageSize(void)
{
    // Zero means not asked yet; the system is asked once and the answer kept.
    if (!pageSizeCached)
    {
        long s = sysconf(_SC_PAGESIZE);
        pageSizeCached = (s <= 0 || s > 16383) ? 16384 : (int32_t)s;
    }
    return pageSizeCached;
}

void *memoryMapAnonymous(void *hint, size_t size)
{
    // The hint is only a wish, since MAP_FIXED is not given. mmap signals failure by MAP_FAILED,
    // not null, hence the translation.
    void *p = mmap(hint, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

int memoryUnmap(void *address, size_t size)
{
    munmap(address, size);
    return 1;
}

// ---- buffers -------------------------------------------------------------

void bufferCopyBytes(const void *source, void *destination, int32_t count)
{
    // A negative count would turn into a huge size_t. memmove allows the ranges to overlap.
    if (count > 0)
        memmove(destination, source, (size_t)count);
}

void bufferCopyWords(const void *source, void *destination, int32_t count)
{
    if (count > 0)
        memmove(destination, source, (size_t)count * 4);
}

void bufferCopyReverse(const void *source, void *destination, int32_t count)
{
    const uint8_t *s = (const uint8_t *)source;
    uint8_t *d = (uint8_t *)destination;
    // The source must have count - 1 readable bytes before it: pointed at the 3 of 1 2 3, with
    // count 3, it yields 3 2 1.
    for (int32_t i = 0; i < count; i++)
        d[i] = *(s - i);
}

void bufferFillWords(void *destination, int32_t count, int32_t value)
{
    uint8_t *d = (uint8_t *)destination;
    for (int32_t i = 0; i < count; i++)
        memcpy(d + (size_t)i * 4, &value, 4);
}

int32_t bufferFillPattern32(void *destination, int32_t length, int32_t value)
{
    if (length <= 0)
        return 0;
    uint8_t *d = (uint8_t *)destination;
    uint32_t v = (uint32_t)value;
    // The pattern starts at the destination whatever its alignment: 0x44332211 over 6 bytes gives
    // 11 22 33 44 11 22, and 2 is returned.
    for (int32_t i = 0; i < length; i++)
        d[i] = (uint8_t)(v >> ((i & 3) * 8));
    return length & 3;
}

void bufferSwapWords(void *a, void *b, int32_t count)
{
    uint8_t *pa = (uint8_t *)a, *pb = (uint8_t *)b;
    for (int32_t i = 0; i < count; i++)
    {
        // Copying through memcpy allows unaligned addresses; the two ranges must not overlap.
        uint32_t t;
        memcpy(&t, pa + (size_t)i * 4, 4);
        memcpy(pa + (size_t)i * 4, pb + (size_t)i * 4, 4);
        memcpy(pb + (size_t)i * 4, &t, 4);
    }
}

void bufferLerpShorts(int16_t *destination, int32_t count, int32_t start, int32_t step)
{
    // 32-bit wrap as on the original machine, made explicit to stay defined.
    uint32_t v = (uint32_t)start;
    // Start 0x18000 (1.5) with step 0x8000 (0.5) gives 1, 2, 2, 3. The shift is made on the signed
    // value, so negative values round down.
    for (int32_t i = 0; i < count; i++, v += (uint32_t)step)
        destination[i] = (int16_t)((int32_t)v >> 16);
}

void bufferLerpInts(int32_t *destination, int32_t count, int32_t start, int32_t step)
{
    uint32_t v = (uint32_t)start;
    for (int32_t i = 0; i < count; i++, v += (uint32_t)step)
        destination[i] = (int32_t)v >> 16;
}
