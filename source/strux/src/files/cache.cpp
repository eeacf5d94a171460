// The memory cache: one area of reloadable data (tiles, sounds...), evicted by lock cost when space runs short.
#include "cache.h"

#include "osd.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Hands out pieces of one memory area to owners who can reload their data, and takes back the
// cheapest pieces when a request needs room. The area is a table of blocks in address order
// without gaps, so a block's address is not stored but follows from the sizes before it. A request
// is rounded up, matched to the neighbouring blocks that cost least to evict, and turned into one
// block plus a free remainder. Lock bytes stay with the owners and are read afresh at each search.
// cacheInit must come before the first request; the cost table and ageing position are shared
// between caches.
MemoryCache engineCache = {};

namespace
{

// Built once by the first cacheInit; the ageing position restarts with every cacheInit.
struct CacheState
{
    bool tablesBuilt = false;
    // Indexed by lock value; entry 0 stays 0, and values from 200 up must be filtered out before
    // indexing.
    uint32_t cost[200] = {};
    int32_t agePosition = 0;
    uint8_t freeLock = 0; // the lock byte of every free block: always 0
} cs;

// A block without a lock byte counts as free, the same as one whose byte is 0.
uint8_t lockValue(const CacheBlock &b)
{
    return b.lock ? *b.lock : 0;
}

// Keeps the low 32 bits of the pointer so that the argument fits the %08x it is printed with.
uint32_t handleBits(void **handle)
{
    return (uint32_t)(uintptr_t)*handle;
}

[[noreturn]] void cacheFatal(MemoryCache *cache, const char *message, int32_t line)
{
#if THORNVEL_GL
    (void)line;
    // The blocks tile the area, so with an intact table this sum equals the printed cache size.
    int32_t sum = 0;
    for (int32_t i = 0; i < cache->count; i++)
    {
        const CacheBlock &b = cache->blocks[i];
        if (b.handle)
            sysWriteFormatted("ptr: 0x%lx, ", (unsigned long)(uintptr_t)*b.handle);
        else
            sysWriteString("ptr: NULL, ");
        sysWriteFormatted("leng: %d, ", b.size);
        if (b.lock)
            sysWriteFormatted("lock: %d\n", *b.lock);
        else
            sysWriteString("lock: NULL\n");
        sum += b.size;
    }
    sysWriteFormatted("Cachesize = %d\n", cache->total);
    sysWriteFormatted("Cacnum = %d\n", cache->count);
    sysWriteFormatted("Cache length sum = %d\n", sum);
    sysWriteFormatted("ERROR: %s\n", message);
#else
    cachePrintReport(cache);
    sysWriteFormatted("fatal_exit(%s) at %s:%d in %s()\n", message, "source/strux/src/cache1d", line, "allocateBlock");
    sysShowMessage("Fatal Error", "%s", message);
#endif
    exit(1);
}

// The cheapest run of blocks that can hold n bytes, scanned from the last block down; false when every
// run holds a block locked at 200 or above.
bool findCheapestRun(const MemoryCache *cache, int32_t n, int32_t *startBlock, int32_t *startOffset)
{
    uint64_t best = UINT64_MAX;
    bool found = false;
    // Starts at the end of the area and drops by each block's size, so it is the start of block i
    // without a stored address.
    int64_t offset = cache->total;
    for (int32_t i = cache->count - 1; i >= 0; i--)
    {
        offset -= cache->blocks[i].size;
        // Too close to the end of the area for n bytes; blocks further down may still have the
        // room.
        if (offset + n > cache->total)
            continue;
        uint64_t cost = 0;
        int64_t covered = 0;
        bool possible = true;
        for (int32_t j = i; j < cache->count && covered < n; j++)
        {
            const CacheBlock &b = cache->blocks[j];
            uint8_t v = lockValue(b);
            if (v >= CACHE_LOCK_FIXED)
            {
                possible = false;
                break;
            }
            if (v)
            {
                // The 65536 is a fixed charge per block, so evicting many small blocks costs more
                // than one large one. A 65536-byte block locked at 199 costs (131072 * 268435456)
                // >> 32 = 8192, the same block locked at 1 costs 41.
                cost += ((uint64_t)((int64_t)b.size + 65536) * cs.cost[v]) >> 32;
                // A run that already costs as much as the best one cannot win, so the rest of it
                // need not be added up.
                if (cost >= best)
                {
                    possible = false;
                    break;
                }
            }
            covered += b.size;
        }
        if (!possible || covered < n)
            continue;
        // Among equal costs the first found, the highest start, stays.
        best = cost;
        *startBlock = i;
        *startOffset = (int32_t)offset;
        found = true;
        // Nothing beats a run made up of free blocks, so the search ends here.
        if (cost == 0)
            break;
    }
    return found;
}

// Turns the run from start into one block of n bytes and gives what is left over to a free block.
// Sizes must still add up to the total afterwards, because addresses are derived from them.
void placeRun(MemoryCache *cache, int32_t start, int32_t offset, void **handle, int32_t n, uint8_t *lock)
{
    int64_t covered = 0;
    int32_t end = start;
    while (covered < n)
    {
        CacheBlock &b = cache->blocks[end++];
        // Evicted owners find their pointer cleared and reload.
        if (lockValue(b) && b.handle)
            *b.handle = nullptr;
        covered += b.size;
    }
    int32_t merged = end - start;
    cache->blocks[start] = {lock, handle, n};
    // Closes the gap left by the merged entries; with a run of one block nothing moves and the
    // count stays.
    memmove(&cache->blocks[start + 1], &cache->blocks[end], sizeof(CacheBlock) * (size_t)(cache->count - end));
    cache->count -= merged - 1;
    int32_t rest = (int32_t)(covered - n);
    if (rest > 0)
    {
        // Growing the next block downwards avoids a new table entry. Its lock becomes the shared
        // free byte, so its former owner's byte no longer affects it.
        if (start + 1 < cache->count && lockValue(cache->blocks[start + 1]) == 0)
        {
            // The block behind is free (or given up by its owner): it takes the remainder.
            CacheBlock &next = cache->blocks[start + 1];
            next = {&cs.freeLock, nullptr, next.size + rest};
        }
        else
        {
            // Has to come first: it raises the count used below and may replace the table, which
            // would leave earlier references to entries dangling.
            cacheGrowBlockTable(cache);
            memmove(&cache->blocks[start + 2], &cache->blocks[start + 1],
                    sizeof(CacheBlock) * (size_t)(cache->count - 1 - (start + 1)));
            cache->blocks[start + 1] = {&cs.freeLock, nullptr, rest};
        }
    }
    *handle = cache->base + offset;
}

} // namespace

void cacheInit(MemoryCache *cache, void *address, int32_t size)
{
    if (!cs.tablesBuilt)
    {
        // The divisor shrinks as the lock rises, so cost climbs steeply near the top: 2684354 at
        // 100, 134217728 at 198 and 268435456 at 199.
        for (int v = 1; v < 200; v++)
            cs.cost[v] = 0x10000000u / (uint32_t)(200 - v);
        cs.tablesBuilt = true;
#if !THORNVEL_GL
        osdAddCommand("cacheinfo", "cacheinfo: displays cache statistics", cacheInfoCommand);
#endif
    }
    uintptr_t a = (uintptr_t)address;
    cache->base = (uint8_t *)((a + 15) & ~(uintptr_t)15);
    cache->total = (int32_t)(((int64_t)size - (int64_t)(a & 15)) & ~(int64_t)15);
    if (cache->total < 0)
        cache->total = 0;
    // One entry per 0x6000 bytes, but at least 8192, which covers areas up to 192 MiB; 256 MiB
    // gives 10922.
    int32_t capacity = cache->total / 0x6000;
    cache->capacity = capacity > 8192 ? capacity : 8192;
    // Lets the cache be set up again, and relies on the pointer being null or a table from an
    // earlier call.
    free(cache->blocks);
    cache->blocks = (CacheBlock *)memoryCalloc((size_t)cache->capacity, sizeof(CacheBlock));
    cache->blocks[0] = {&cs.freeLock, nullptr, cache->total};
    cache->count = 1;
    cs.agePosition = 0;
    sysWriteFormatted("Initialized %.1fM cache\n", (double)size / 1048576.0);
}

void allocateBlock(void **handle, int32_t size, uint8_t *lock)
{
    allocateBlock(&engineCache, handle, size, lock);
}

void allocateBlock(MemoryCache *cache, void **handle, int32_t size, uint8_t *lock)
{
#if THORNVEL_GL
    if (!*lock)
        cacheFatal(cache, "ALLOCACHE CALLED WITH LOCK OF 0!", 0);
    int64_t unit = 16;
#else
    int64_t unit = memoryPageSize();
#endif
    // A request of nothing still takes one unit, so that no empty block enters the table.
    int64_t want = size < 1 ? 1 : size;
    // Rounds up to whole units: with a unit of 16, 1 becomes 16 and 17 becomes 32. The sum is
    // 64-bit so that a size near the int32 limit cannot overflow before the check below.
    int64_t n = (want + unit - 1) / unit * unit;
    if (n > cache->total)
    {
#if THORNVEL_GL
        sysWriteFormatted("Cachesize: %d\n", cache->total);
        sysWriteFormatted("*Newhandle: 0x%lx, Newbytes: %d, *Newlock: %d\n", (unsigned long)(uintptr_t)handle,
                          (int32_t)n, *lock);
#else
        sysWriteFormatted("Cache size: %d\n", cache->total);
        sysWriteFormatted("*Newhandle: 0x%08x, Newbytes: %d, *Newlock: %d\n", (uint32_t)(uintptr_t)handle, (int32_t)n,
                          *lock);
#endif
        cacheFatal(cache, "BUFFER TOO BIG TO FIT IN CACHE!", 184);
    }
    int32_t attempts = cache->count;
    for (int32_t attempt = 0; attempt < attempts; attempt++)
    {
        int32_t start, offset;
        if (findCheapestRun(cache, (int32_t)n, &start, &offset))
        {
            placeRun(cache, start, offset, handle, (int32_t)n, lock);
            return;
        }
#if THORNVEL_GL
        break;
#else
        osdWriteFormatted("WARNING: request for %d byte block exhausted cache!\nAttempting to make it fit...\n",
                          (int32_t)n);
        cacheAgeLocks(cache);
#endif
    }
    cacheFatal(cache, "CACHE SPACE ALL LOCKED UP!", 202);
}

int32_t cacheAgeLocks(MemoryCache *cache)
{
    if (cache->count <= 0)
        return cs.agePosition = 0;
    int32_t p = cs.agePosition;
    // Merged runs may have shortened the table since the last call, so the saved position is
    // pulled back inside it.
    if (p >= cache->count)
        p = cache->count - 1;
    // A table of 8192 entries gives 512 steps per call. The limit of count - 1 also means that a
    // single block is never aged.
    int32_t budget = cache->capacity >> 4;
    if (budget > cache->count - 1)
        budget = cache->count - 1;
    // Bounded by the table too, so that blocks locked at 255 cannot hold the walk.
    for (int32_t visited = 0; budget > 0 && visited < cache->count; visited++)
    {
        uint8_t *lock = cache->blocks[p].lock;
        // A lock stops at 1, so ageing makes a block cheaper to evict but never marks it free.
        if (lock && *lock >= 2 && *lock <= CACHE_LOCK_LOADED)
        {
            (*lock)--;
            budget--;
        }
        else if (!lock || *lock != CACHE_LOCK_PERMANENT)
            budget--;
        // Walks from high to low and wraps to the last block, so successive calls work through the
        // table in turn.
        p = p == 0 ? cache->count - 1 : p - 1;
    }
    cs.agePosition = p;
    return p;
}

void cachePrintReport(MemoryCache *cache)
{
    int32_t used = 0;
    for (int32_t i = 0; i + 1 < cache->count; i++)
    {
        const CacheBlock &b = cache->blocks[i];
        sysWriteFormatted("#%d- ", i);
        if (b.handle)
            sysWriteFormatted("PTR: 0x%08x, ", handleBits(b.handle));
        else
            sysWriteString("PTR: NULL, ");
        sysWriteFormatted("SIZ: %d, ", b.size);
        if (b.lock)
            sysWriteFormatted("LCK: %d\n", *b.lock);
        else
            sysWriteString("LCK: NULL\n");
        if (lockValue(b))
            used += b.size;
    }
    sysWriteLabeledInt("Cache used: ", used, "\n");
    sysWriteLabeledInt("Remaining:  ", cache->total - used, "\n");
    sysWriteLabeledInt("Total size: ", cache->total, "\n");
    sysWriteLabeledInt("Num blocks: ", cache->count, "\n");
}

// Reports on engineCache even when other caches have been set up.
int cacheInfoCommand(const OsdArgs *)
{
    cachePrintReport(&engineCache);
    return 0;
}

void cacheGrowBlockTable(MemoryCache *cache)
{
    // The count is raised before the test, so at least one spare entry remains after each call.
    cache->count++;
    if (cache->count >= cache->capacity)
    {
        int32_t grown = cache->capacity + 1024;
        CacheBlock *table = (CacheBlock *)memoryCalloc((size_t)grown, sizeof(CacheBlock));
        // Copies the old capacity, not the count, which already includes an entry that has not
        // been filled in.
        memcpy(table, cache->blocks, sizeof(CacheBlock) * (size_t)cache->capacity);
        free(cache->blocks);
        cache->blocks = table;
        cache->capacity = grown;
    }
}

int32_t cacheReportLine(const char *label, int32_t value)
{
    return sysWriteFormatted("%s%d\n", label, value);
}

int32_t sysWriteLabeledInt(const char *label, int32_t value, const char *suffix)
{
    return sysWriteFormatted("%s%d%s", label, value, suffix);
}
