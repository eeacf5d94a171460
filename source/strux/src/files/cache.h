// The memory cache: one area of reloadable data (tiles, sounds...), evicted by lock cost when space runs short.
#pragma once

#include <cstdint>

struct OsdArgs;

// Lock values: 0 free, 1..199 evictable (the higher the dearer; ageing lowers them), 200 and above never
// evicted, 255 also never aged.
constexpr uint8_t CACHE_LOCK_FREE = 0;
constexpr uint8_t CACHE_LOCK_LOADED = 199;
constexpr uint8_t CACHE_LOCK_FIXED = 200;
constexpr uint8_t CACHE_LOCK_PERMANENT = 255;

// One block: the owner's lock byte and pointer variable (which receives the block address), and the size.
struct CacheBlock
{
    uint8_t *lock;
    void **handle;
    int32_t size;
};

struct MemoryCache
{
    CacheBlock *blocks;
    uint8_t *base;    // 16-byte aligned
    int32_t total;    // bytes, a multiple of 16
    int32_t capacity; // table entries
    int32_t count;    // blocks in use; they tile the area in address order
};

// The engine's cache, which allocateBlock places into.
extern MemoryCache engineCache;

// Sets the cache up over size bytes at address (one free block); the first call also registers "cacheinfo".
void cacheInit(MemoryCache *cache, void *address, int32_t size);
// Places size bytes for the owner, evicting the cheapest run of blocks; stores the address into *handle.
// Never fails: a request that cannot be placed ends the program.
void allocateBlock(void **handle, int32_t size, uint8_t *lock);
// The same in a given cache.
void allocateBlock(MemoryCache *cache, void **handle, int32_t size, uint8_t *lock);
// Lowers a share of the lock values; returns the new ageing position. Once per presented frame.
int32_t cacheAgeLocks(MemoryCache *cache);
// Lists the blocks and the used, remaining and total sizes.
void cachePrintReport(MemoryCache *cache);
// The "cacheinfo" command: the report of the engine's cache; returns 0.
int cacheInfoCommand(const OsdArgs *args);
// One more block in use, growing the table by 1024 entries when it is full.
void cacheGrowBlockTable(MemoryCache *cache);
// Prints label, value and a newline; returns the characters written.
int32_t cacheReportLine(const char *label, int32_t value);
// Prints label, integer and suffix; returns the characters written.
int32_t sysWriteLabeledInt(const char *label, int32_t value, const char *suffix);
