// The texture cache: the driver-compressed mip levels of textures in an append-only data file with a text index,
// so that a later run uploads them directly.
#pragma once

#include <cstdint>
#include <vector>

struct TextureCacheEntry;

// The 20-byte header of an entry in the data file (little-endian on disk).
struct TexcacheHeader
{
    char magic[4];
    int32_t xsiz, ysiz;
    int32_t flags;
    int32_t quality; // the down-size power applied
};
static_assert(sizeof(TexcacheHeader) == 20, "the entry header is 20 bytes");

// The 24-byte record in front of each mip level.
struct TexcachePicture
{
    int32_t size, format, xdim, ydim, border, depth;
};
static_assert(sizeof(TexcachePicture) == 24, "the level record is 24 bytes");

enum : int32_t
{
    CACHEAD_NONPOW2 = 0x01,
    CACHEAD_HASALPHA = 0x02,
    CACHEAD_COMPRESSED = 0x04,
    CACHEAD_NODOWNSIZE = 0x08,
    CACHEAD_HASFULLBRIGHT = 0x10,
    CACHEAD_NPOTWALL = 0x20,
};

enum : int32_t
{
    TEXCACHE_KEY_SIZE = 25,          // 24 hexadecimal digits and the NUL
    TEXCACHE_NAME_SIZE = 64,         // the data file's name
    TEXCACHE_MAX_LEVELS = 16,        // levels of one entry
    TEXCACHE_MAX_DATA = 0x7FFFFFFF,  // offsets are int32: the data file stops growing before 2 GiB
    TEXCACHE_MAX_MEMCACHE = 1 << 30, // a larger data file is read from disk, not held in memory
};

// The data file's name, "textures" unless a mod directory replaced it.
extern char texcacheFileName[TEXCACHE_NAME_SIZE];

// "<dir>/textures" as the data file's name; a name that does not fit turns the cache off.
void texcache_setModDirectory(const char *directory);
void texcache_openCache(void);
// -1 when the index file cannot be read, else 0.
int32_t texcache_readIndex(void);
void texcache_closeCache(void);
// Resets all GL textures, closes, deletes and recreates both files.
void texcache_discardAndReopen(void);
// Frees the in-memory entries (the textures' reset), then syncs the memcache.
void texcache_freeEntries(void);
int32_t texcache_isActive(void);
void texcache_loadMemcache(void);
void texcache_syncMemcache(void);
void texcache_checkGarbage(void);
// Writes the 24-digit key into out and returns it; null (no key, no caching) for a null or empty name or one of
// 256 characters or more.
char *texcache_makeKey(char *out, const char *name, int32_t value1, int32_t value2, uint8_t value3);
// 1 when the entry exists and may be used (header filled, the read position behind it), else 0.
int32_t texcache_checkHeader(const char *key, TexcacheHeader *head, int32_t isSkin);
// Appends the bound GL texture with all its levels under the key.
void texcache_storeTexture(const char *key, TexcacheHeader *head);
// Uploads the entry at the read position into the record's texture; 0 or -1.
int32_t texcache_loadtile(const TexcacheHeader *head, int32_t *doalloc, TextureCacheEntry *record);
int32_t texcache_loadskin(const TexcacheHeader *head, int32_t *doalloc, uint32_t *glName, int32_t *xsiz, int32_t *ysiz);
// Uploads all levels of the entry at the read position into the bound texture; a code of the text table.
int32_t gloadtile_cached(const TexcacheHeader *head, int32_t *glError);
const char *texcache_errorText(int32_t code);

// One level's compressed bytes as streams (alpha, colours, indices), each a 32-bit length and its bytes; LZ4
// where that is smaller when compress is set.
void dxtfilter(const TexcachePicture &picture, const uint8_t *data, int32_t compress, std::vector<uint8_t> &out);
// The inverse over source bytes; -1 when a stream is damaged (out holds picture.size bytes on success).
int32_t dedxtfilter(const TexcachePicture &picture, const uint8_t *source, int64_t sourceLength, int32_t compressed,
                    uint8_t *out, int64_t *used);
// The bytes of the expected compressed image of a level; 0 for an unknown format or size.
int64_t texcache_levelBytes(int32_t format, int32_t width, int32_t height);

// The in-memory index (tests): entry count and the offset and length of a key (-1 when absent).
int32_t texcache_entryCount(void);
int32_t texcache_lookup(const char *key, int32_t *offset, int32_t *length);
