// The memory cache: placement, eviction by lock cost, ageing, the report and the fatal ends.
#include "cache.h"

#include "capture.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// A cache of a few pages over memory that the test owns.
class CacheTest : public ::testing::Test
{
  protected:
    int32_t page = memoryPageSize();
#if THORNVEL_GL
    // The grain the cache rounds requests to in this build. Sizes below are written in units, so
    // the same block counts and offsets hold in both builds.
    int32_t unit = 16;
#else
    int32_t unit = memoryPageSize();
#endif
    uint8_t *memory = nullptr;
    // Frees the area of an earlier call first; free(nullptr) covers the first one. The size stays
    // a multiple of 16, as aligned_alloc requires, and the capture swallows the line that
    // cacheInit prints.
    void init(int32_t units)
    {
        free(memory);
        memory = (uint8_t *)aligned_alloc(16, (size_t)units * unit);
        ConsoleCapture capture;
        cacheInit(&engineCache, memory, units * unit);
    }
    // The block table and the area are separate allocations, and both are freed here. Zeroing the
    // global afterwards keeps the next test from seeing a dangling table, and a test that never
    // called init just frees null pointers.
    void TearDown() override
    {
        free(engineCache.blocks);
        engineCache = {};
        free(memory);
    }
    // The cache is given the addresses of both members and keeps reading the lock through its
    // pointer. A test can therefore change a block's lock later by writing to the owner, which
    // must stay in place while its block is in use.
    struct Owner
    {
        void *handle = nullptr;
        uint8_t lock = 0;
    };
    // The lock is stored before the call because the cache looks at it during the allocation; one
    // build ends the program on a lock of 0.
    void place(Owner &o, int32_t size, uint8_t lock)
    {
        o.lock = lock;
        allocateBlock(&o.handle, size, &o.lock);
    }
    // Only meaningful while the handle is set: an evicted owner holds null.
    int32_t offsetOf(const Owner &o)
    {
        return (int32_t)((uint8_t *)o.handle - engineCache.base);
    }
};

TEST_F(CacheTest, InitAnnouncesTheSizeAndSpansOneFreeBlock)
{
    uint8_t *m = (uint8_t *)aligned_alloc(16, 1 << 21);
    ConsoleCapture capture;
    // The area is 16-aligned, so adding 3 forces the base up by another 13 bytes.
    cacheInit(&engineCache, m + 3, 1 << 21);
    EXPECT_EQ("Initialized 2.0M cache\n", capture.take());
    EXPECT_EQ(m + 16, engineCache.base) << "the base is rounded up to 16";
    // 2097152 - 3 = 2097149, cut down to a multiple of 16, is 2097136. Counted from m + 16, that
    // ends exactly at the end of the allocation.
    EXPECT_EQ(((1 << 21) - 3) & ~15, engineCache.total);
    EXPECT_EQ(8192, engineCache.capacity);
    EXPECT_EQ(1, engineCache.count);
    EXPECT_EQ(engineCache.total, engineCache.blocks[0].size);
    // This table belongs to the test's own area, so both go here; the cleared global leaves
    // TearDown nothing to free twice.
    free(engineCache.blocks);
    engineCache = {};
    free(m);
}

TEST_F(CacheTest, RequestsRoundUpAndFillTheArea)
{
    init(4);
    Owner a, b;
    place(a, 1, 199);
    EXPECT_EQ(engineCache.base, a.handle);
    EXPECT_EQ(unit, engineCache.blocks[0].size) << "1 byte takes one whole unit";
    EXPECT_EQ(2, engineCache.count);
    // The free rest is the last block, the first candidate that costs nothing.
    place(b, 3 * unit, 199);
    EXPECT_EQ(engineCache.base + unit, b.handle);
    EXPECT_EQ(2, engineCache.count) << "an exact fit leaves no free block";
    EXPECT_NE(nullptr, a.handle);
}

// The request equals the single free block, so the table keeps one entry instead of gaining a
// remainder of size 0.
TEST_F(CacheTest, WholeAreaOnAnEmptyCacheLeavesNoFreeBlock)
{
    init(8);
    Owner a;
    place(a, 8 * unit, 1);
    EXPECT_EQ(engineCache.base, a.handle);
    EXPECT_EQ(1, engineCache.count);
}

TEST_F(CacheTest, EvictionPicksTheCheapestRunAndClearsItsOwners)
{
    init(4);
    Owner low, high, fixed, fresh;
    // The three placements fill the area with high at unit 0, low at unit 1 and fixed at units 2
    // and 3, so the fourth request has to evict.
    place(high, unit, 199);
    place(low, unit, 199);
    place(fixed, 2 * unit, 200);
    // Lowered only after placement: all the evictable blocks went in at 199, and the cache sees
    // the 10 through the stored lock address.
    low.lock = 10;
    place(fresh, unit, 199);
    EXPECT_EQ(nullptr, low.handle) << "the cheaper owner is evicted and told to reload";
    EXPECT_NE(nullptr, high.handle);
    // The new block takes over low's place, one unit from the base.
    EXPECT_EQ(unit, offsetOf(fresh));
    EXPECT_EQ(engineCache.base + 2 * unit, fixed.handle) << "a lock of 200 is never evicted";
}

TEST_F(CacheTest, EqualCostsTakeTheHigherStart)
{
    // Three blocks of one unit and lock 50 fill the area, so each single-block run costs the same
    // and only the position decides.
    init(3);
    Owner a, b, c, d;
    place(a, unit, 50);
    place(b, unit, 50);
    place(c, unit, 50);
    place(d, unit, 199);
    EXPECT_EQ(nullptr, c.handle) << "c starts at the highest block";
    EXPECT_EQ(2 * unit, offsetOf(d));
    EXPECT_NE(nullptr, a.handle);
    EXPECT_NE(nullptr, b.handle);
}

TEST_F(CacheTest, ReleasedBlocksAreReusedWithoutTouchingTheirOwner)
{
    init(4);
    Owner a, b;
    place(a, 4 * unit, 199);
    // A lock of 0 is what marks the block free; no release call is made.
    a.lock = 0;
    place(b, unit, 199);
    EXPECT_EQ(engineCache.base, b.handle);
    // The handle still holds the base address, which now belongs to b. An owner that sets its lock
    // to 0 must therefore drop the pointer itself.
    EXPECT_NE(nullptr, a.handle) << "a free block's owner keeps its pointer";
    EXPECT_EQ(2, engineCache.count);
}

TEST_F(CacheTest, RemainderMergesIntoAFollowingFreeBlock)
{
    init(4);
    Owner p, q;
    place(p, 3 * unit, 199); // p at 0, the free unit behind it is too small for what follows
    p.lock = 0;
    // The last block has one unit, too little for two, so the search has to go back to p's block.
    // Of its three units q takes two, and the one left over joins the free unit behind it: 1 + 1 =
    // 2.
    place(q, 2 * unit, 199);
    EXPECT_EQ(engineCache.base, q.handle);
    EXPECT_EQ(2, engineCache.count) << "the remainder went into the free block behind, no new entry";
    EXPECT_EQ(2 * unit, engineCache.blocks[1].size);
    // A free block's lock pointer still has to be readable; it points at a byte holding 0.
    EXPECT_EQ(0, *engineCache.blocks[1].lock);
}

TEST_F(CacheTest, AgeingLowersEvictableLocksWithinItsBudget)
{
    init(40);
    Owner o[40];
    const uint8_t locks[] = {1, 2, 199, 200, 254, 255, 100, 5};
    for (int i = 0; i < 8; i++)
        place(o[i], unit, locks[i]);
    EXPECT_EQ(9, engineCache.count); // eight blocks and the free rest behind them
    // Budget: min(8192 >> 4, count - 1) = 8 steps per pass.
    for (int pass = 0; pass < 300; pass++)
        cacheAgeLocks(&engineCache);
    // 300 passes of 8 steps are 2400 steps over 9 blocks, at least 266 visits each. The highest
    // evictable lock, 199, needs 198 of them to reach 1. Stopping at 1 matters because 0 would
    // turn a block in use into a free one.
    EXPECT_EQ(1, o[0].lock) << "never below 1";
    EXPECT_EQ(1, o[1].lock);
    EXPECT_EQ(1, o[2].lock);
    EXPECT_EQ(200, o[3].lock) << "200 and above stay";
    EXPECT_EQ(254, o[4].lock);
    EXPECT_EQ(255, o[5].lock);
    EXPECT_EQ(1, o[6].lock);
}

TEST_F(CacheTest, AgeingWalksBackwardsAndWraps)
{
    init(8);
    Owner o[4];
    for (int i = 0; i < 4; i++)
        place(o[i], unit, 100);
    // Blocks 0..3 are o[0]..o[3], block 4 the free rest; budget min(512, 4) = 4, from position 0 backwards:
    // blocks 0, 4 (free, spends one unchanged), 3 and 2.
    EXPECT_EQ(1, cacheAgeLocks(&engineCache));
    EXPECT_EQ(99, o[0].lock);
    EXPECT_EQ(100, o[1].lock) << "block 1 is where the next pass starts";
    EXPECT_EQ(99, o[2].lock);
    EXPECT_EQ(99, o[3].lock);
    // The second pass goes on at block 1 and spends its four steps on blocks 1, 0, 4 and 3. It
    // returns 2, the block it has not reached, which is why o[2] stays at 99.
    EXPECT_EQ(2, cacheAgeLocks(&engineCache));
    EXPECT_EQ(99, o[1].lock);
    EXPECT_EQ(98, o[0].lock);
    EXPECT_EQ(98, o[3].lock);
    EXPECT_EQ(99, o[2].lock);
}

TEST_F(CacheTest, AgeingIsNotHeldByPermanentLocks)
{
    init(8);
    Owner o[8];
    for (int i = 0; i < 8; i++)
        place(o[i], unit, 255);
    // Eight blocks give a budget of min(512, 7) = 7. Had locked blocks spent it, the walk from 0
    // backwards would have stopped at 1; coming back to 0 shows a full round of eight.
    EXPECT_EQ(0, cacheAgeLocks(&engineCache)) << "one walk round the table, then it ends";
}

TEST_F(CacheTest, ReportListsAllButTheLastBlock)
{
    init(4);
    Owner a, b;
    place(a, unit, 199);
    place(b, unit, 7);
    ConsoleCapture capture;
    cachePrintReport(&engineCache);
    char expect[512];
    // Addresses are cut to 32 bits to match the eight hex digits of the report. Two units are used
    // and two remain; the free last block has no line of its own but counts among the three.
    snprintf(expect, sizeof(expect),
             "#0- PTR: 0x%08x, SIZ: %d, LCK: 199\n#1- PTR: 0x%08x, SIZ: %d, LCK: 7\nCache used: %d\n"
             "Remaining:  %d\nTotal size: %d\nNum blocks: 3\n",
             (uint32_t)(uintptr_t)a.handle, unit, (uint32_t)(uintptr_t)b.handle, unit, 2 * unit, 2 * unit, 4 * unit);
    EXPECT_EQ(expect, capture.take());
    // The result is the number of characters written: 6 for the label, 3 for the digits and 1 for
    // the line end.
    EXPECT_EQ(10, cacheReportLine("Lock: ", 199));
    // 4 for the label, 3 for the minus sign and digits, 1 for the suffix.
    EXPECT_EQ(8, sysWriteLabeledInt("n = ", -42, "\n"));
#if !THORNVEL_GL
    // Drops the two lines just printed, so the search below sees only the output of the command.
    capture.take();
    osdExecuteLine("cacheinfo");
    EXPECT_NE(std::string::npos, capture.take().find("Num blocks: 3\n"));
#endif
}

TEST_F(CacheTest, AnyCacheCanBeGiven)
{
    MemoryCache own = {};
    uint8_t *m = (uint8_t *)aligned_alloc(16, (size_t)4 * unit);
    {
        ConsoleCapture capture;
        cacheInit(&own, m, 4 * unit);
    }
    Owner a;
    a.lock = 199;
    // This overload names its cache, so the engine's own cache stays empty and TearDown has
    // nothing to free for this test.
    allocateBlock(&own, &a.handle, unit, &a.lock);
    EXPECT_EQ(own.base, a.handle);
    EXPECT_EQ(2, own.count);
    free(own.blocks);
    free(m);
}

TEST_F(CacheTest, TableGrowsBy1024WhenFull)
{
    MemoryCache c = {};
    uint8_t *m = (uint8_t *)aligned_alloc(16, 4096);
    {
        ConsoleCapture capture;
        cacheInit(&c, m, 4096);
    }
    // Pretends that 8191 entries are in use, so adding one brings the count to 8192 and fills the
    // table without making thousands of blocks.
    c.count = c.capacity - 1;
    cacheGrowBlockTable(&c);
    EXPECT_EQ(8192 + 1024, c.capacity);
    EXPECT_EQ(8192, c.count);
    // Index 9000 lies in the added part, entries 8192 to 9215.
    EXPECT_EQ(nullptr, c.blocks[9000].lock) << "new entries are zeroed";
    free(c.blocks);
    free(m);
}

TEST_F(CacheTest, TooBigRequestEndsTheProgram)
{
    init(4);
    Owner a;
    a.lock = 199;
    // The statement runs in a child process, so its exit and its changed sink do not reach the
    // other tests. The sink writes to stderr because that is the stream the pattern is matched
    // against.
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *t) { fputs(t, stderr); });
            allocateBlock(&a.handle, 5 * unit, &a.lock);
        },
        ::testing::ExitedWithCode(1),
#if THORNVEL_GL
        "Cachesize: [0-9]+\n\\*Newhandle: 0x[0-9a-f]+, Newbytes: [0-9]+, \\*Newlock: 199\n(.|\n)*"
        "ERROR: BUFFER TOO BIG TO FIT IN CACHE!"
#else
        "Cache size: [0-9]+\n\\*Newhandle: 0x[0-9a-f]{8}, Newbytes: [0-9]+, \\*Newlock: 199\n(.|\n)*"
        "fatal_exit\\(BUFFER TOO BIG TO FIT IN CACHE!\\) at source/strux/src/cache1d:184 in allocateBlock\\(\\)"
#endif
    );
}

TEST_F(CacheTest, AllLockedEndsAfterOneWarningPerBlock)
{
    init(3);
    Owner o[3];
    // Locks of 200 fill the whole area, so no run of blocks can be evicted, although the request
    // itself would fit the cache.
    for (auto &x : o)
        place(x, unit, 200);
    Owner extra;
    extra.lock = 199;
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *t) { fputs(t, stderr); });
            allocateBlock(&extra.handle, unit, &extra.lock);
        },
        ::testing::ExitedWithCode(1),
#if THORNVEL_GL
        "^ptr: (.|\n)*ERROR: CACHE SPACE ALL LOCKED UP!"
#else
        "(WARNING: request for [0-9]+ byte block exhausted cache!\nAttempting to make it fit...\n){3}#0- (.|\n)*"
        "fatal_exit\\(CACHE SPACE ALL LOCKED UP!\\) at source/strux/src/cache1d:202 in allocateBlock\\(\\)"
#endif
    );
}

#if THORNVEL_GL
TEST_F(CacheTest, LockOfZeroAtTheCallEndsTheProgram)
{
    init(3);
    // The lock keeps its default of 0, and 16 bytes fit easily into three units, so the lock alone
    // causes the exit.
    Owner a;
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *t) { fputs(t, stderr); });
            allocateBlock(&a.handle, 16, &a.lock);
        },
        ::testing::ExitedWithCode(1), "ERROR: ALLOCACHE CALLED WITH LOCK OF 0!");
}
#endif

} // namespace
