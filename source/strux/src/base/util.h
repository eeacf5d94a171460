// The engine's lowest layer: the out-of-memory path, checksums, strings, paths, directories, memory and buffers.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- errors -----------------------------------------------------------------

// The last engine error message (engineSetError, the palette check); null when none.
extern const char *engineErrorText;

// ---- allocation failure --------------------------------------------------

typedef void (*OutOfMemoryCallback)(int32_t line, const char *file, const char *function);
extern OutOfMemoryCallback memoryOutOfMemoryCallback;

// Calls the registered callback with line 0 and "???", then exits with code 1; never returns.
[[noreturn]] void memoryAllocFailed(void);
void memorySetAllocFailedHandler(OutOfMemoryCallback callback);

// Allocation that never returns null: a failure goes to memoryAllocFailed.
void *memoryAlloc(size_t size);
void *memoryCalloc(size_t count, size_t size);
void *memoryRealloc(void *block, size_t size);
char *memoryStrdup(const char *text);
// Page-aligned allocation, released with free().
void *memoryAllocAligned(size_t size);

// ---- checksums -----------------------------------------------------------

// Builds the four slice-by-4 tables; must run before the first crc32OfBuffer.
void crc32MakeTables(void);
// Standard CRC-32 of length bytes, continued from crc (0 to start).
uint32_t crc32OfBuffer(const void *data, size_t length, uint32_t crc);

struct Md4Context
{
    uint32_t state[4];
    uint32_t count[2]; // message length in bits, low word first
    uint8_t buffer[64];
};

void md4Init(Md4Context *context);
void md4Update(Md4Context *context, const void *data, size_t length);
// Writes the 16-byte digest and zeroes the context.
void md4Finish(uint8_t digest[16], Md4Context *context);
void md4Digest(const void *data, size_t length, uint8_t digest[16]);

// ---- strings and lists ---------------------------------------------------

char *stringToUpper(char *text);
char *stringToLower(char *text);
// Token splitter with a caller-held cursor; a null text continues at the cursor.
char *stringSplitNext(char *text, const char *delimiters, char **cursor, int cut);
// Writes name + suffix unless the name already ends with the suffix (case-blind); 1 when truncated.
int fileNameAddSuffix(char *buffer, size_t size, const char *name, const char *suffix);
// 1 when text equals one of the texts ignoring case.
int stringListContains(int count, const char *const *texts, const char *text);

struct NameList
{
    char **names;
    int32_t count;
    int32_t capacity;
};
extern NameList clipMapList;    // "-clipmap [file.map]"
extern NameList defsModuleList; // "-mh [file.def]"
void clipMapListAdd(const char *name);
void defsModuleListAdd(const char *name);
void nameListFree(NameList *list);

// ---- paths and directories -----------------------------------------------

// Normalises the path in place (see the component rules); returns 0, -1 for more than 64 components.
int pathNormalize(char *path, int dirOnly);
// Prefixes a relative path (buffer of at least 256 bytes) with the working directory; -1 when it cannot be read.
int pathMakeAbsolute(char *path);

struct DirEntryInfo
{
    const char *name;
    int32_t nameLength;
    uint32_t mode;
    uint32_t size; // low 32 bits
    int64_t mtime; // seconds
};

struct DirListing;
DirListing *dirOpen(const char *path);
// The next entry (valid until the next call) or null at the end.
DirEntryInfo *dirReadEntry(DirListing *listing);
int dirClose(DirListing *listing);

// ---- memory --------------------------------------------------------------

// The system page size, 16384 when the answer is larger (or an error).
int32_t memoryPageSize(void);
// A private anonymous read-write mapping; null when refused.
void *memoryMapAnonymous(void *hint, size_t size);
int memoryUnmap(void *address, size_t size);

// ---- buffers (counts in elements; source before destination) ------------

void bufferCopyBytes(const void *source, void *destination, int32_t count);
void bufferCopyWords(const void *source, void *destination, int32_t count);
// destination[i] = source[-i]: the source read backwards from the given byte.
void bufferCopyReverse(const void *source, void *destination, int32_t count);
void bufferFillWords(void *destination, int32_t count, int32_t value);
// Byte i gets byte (i mod 4) of the value, little-endian; returns length mod 4.
int32_t bufferFillPattern32(void *destination, int32_t length, int32_t value);
void bufferSwapWords(void *a, void *b, int32_t count);
// Element i = (start + i * step) >> 16 for 16.16 start and step.
void bufferLerpShorts(int16_t *destination, int32_t count, int32_t start, int32_t step);
void bufferLerpInts(int32_t *destination, int32_t count, int32_t start, int32_t step);

// ---- little-endian access to file and network records --------------------

static inline uint16_t readLE16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}
static inline uint32_t readLE32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static inline void writeLE16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
static inline void writeLE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}
