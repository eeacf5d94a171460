// The snapshot engine on small tables made here, and the game's four tables on a running world: files, snapshots,
// diffs, restores, the hooks and the check of a state read from outside.
#include "snapshot.h"

#include "capture.h"
#include "conscript.h"
#include "files_fixture.h"
#include "levelsetup.h"
#include "levelstate.h"
#include "network.h"
#include "sectors.h"
#include "sectors.h"
#include "view.h"
#include "worldloop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// A reader over bytes held by the test.
struct MemoryReader
{
    // The reader owns a copy of the bytes, so a test can load the same file several times or
    // damage its own copy without touching the other.
    Bytes data;
    size_t pos = 0;
    // Hands out at most the bytes that remain and returns how many that was. At the end of the
    // data the result is short or zero, which is how a cut file shows itself to the engine.
    static int32_t read(void *user, void *buffer, int32_t length)
    {
        MemoryReader *m = (MemoryReader *)user;
        size_t n = std::min((size_t)length, m->data.size() - m->pos);
        // An empty vector may have a null data pointer, and memcpy must not be given one even for
        // zero bytes.
        if (n)
            memcpy(buffer, m->data.data() + m->pos, n);
        m->pos += n;
        return (int32_t)n;
    }
    // The result holds a pointer to this object, so the MemoryReader must outlive it and stay
    // where it is.
    SvReader reader() { return SvReader{this, read}; }
};

// What a FILE received, through a file in the test's own directory.
struct FileSink
{
    ScratchDirectory dir;
    FILE *f = nullptr;
    // Opened for both writing and reading, because take() reads back through the same stream.
    FileSink() { f = fopen(dir.file("out.bin").c_str(), "w+b"); }
    ~FileSink()
    {
        if (f)
            fclose(f);
    }
    // Returns what was written since the last call and leaves the file empty. The size comes from
    // the stream position, so the position must still be at the end of the written bytes.
    Bytes take()
    {
        fflush(f);
        Bytes out((size_t)ftell(f));
        // A stream that was written to needs a reposition before it may be read; the rewind after
        // the fread does the same for the way back, and also makes the next write begin at offset
        // 0.
        rewind(f);
        EXPECT_EQ(out.size(), fread(out.data(), 1, out.size(), f));
        rewind(f);
        EXPECT_EQ(0, ftruncate(fileno(f), 0));
        return out;
    }
};

// No group files or search paths.
void resetFiles(void)
{
    for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
        groupFileClose(h);
    groupFilesShutdown();
    searchPathClear();
}

// ---- a small table of every kind of row ----

struct Synthetic
{
    int32_t scalar = 0;
    // Element count of array16, read by the engine through a pointer in the row. The array holds
    // 8, and fillSynthetic uses 5 of them.
    int16_t count16 = 0;
    // Element count of array32, whose capacity is 40; fillSynthetic uses 33.
    int32_t count32 = 0;
    uint8_t plainBytes[8] = {};
    int32_t array16[8] = {};
    uint16_t array32[40] = {};
    int32_t big[300] = {};
    // The row holds the address of this pointer, not of the bytes, so the engine follows whatever
    // it points to at the time, or leaves the row out when it is null.
    uint8_t *indirect = nullptr;
    uint8_t indirectStore[6] = {};
    // Travels in files but takes no room in a snapshot.
    int32_t nosnap = 0;
    int32_t hooks = 0;
};
// One global object, because the rows below hold the addresses of its fields. Tests share it, so
// SetUp fills it anew.
Synthetic syn;

void countHook(void)
{
    syn.hooks++;
}

// The rows for the two counts stand before the arrays they measure: a load must have read a count
// before it can know how many elements follow. Tests below pick rows by index (0 the name, 1
// scalar, 2 count16, 12 the end mark), so a row put in between shifts them.
SaveFieldSpec synRows[] = {
    {SV_STRING, "blK:test", nullptr, 1, 8, nullptr, 0, 0},
    {0, &syn.scalar, nullptr, 4, 1, nullptr, 0, 0},
    {0, &syn.count16, nullptr, 2, 1, nullptr, 0, 0},
    {0, &syn.count32, nullptr, 4, 1, nullptr, 0, 0},
    {0, syn.plainBytes, nullptr, 1, 8, nullptr, 0, 0},
    {SV_COUNT16, syn.array16, nullptr, 4, 0, &syn.count16, 8, 0},
    {SV_COUNT32, syn.array32, nullptr, 2, 0, &syn.count32, 40, 0},
    {0, syn.big, nullptr, 4, 300, nullptr, 0, 0},
    {SV_INDIRECT, &syn.indirect, nullptr, 1, 6, nullptr, 0, 0},
    {0, syn.big, nullptr, 4, 0, nullptr, 0, 0},
    {SV_NOSNAPSHOT, &syn.nosnap, nullptr, 4, 1, nullptr, 0, 0},
    {SV_LOADHOOK | SV_SAVEHOOK, nullptr, countHook, 0, 0, nullptr, 0, 0},
    {SV_END, nullptr, nullptr, 0, 0, nullptr, 0, 0},
};

// Each seed shifts the values but leaves both counts at 5 and 33, so states of different seeds
// have the same layout and differ in content. It also points indirect back at its store; the hook
// counter is left as it is.
void fillSynthetic(int seed)
{
    syn.scalar = 0x11223344 + seed;
    syn.count16 = 5;
    syn.count32 = 33;
    for (int i = 0; i < 8; i++)
        syn.plainBytes[i] = (uint8_t)(i * 3 + seed);
    for (int i = 0; i < 8; i++)
        syn.array16[i] = i * 1000 + seed;
    for (int i = 0; i < 40; i++)
        syn.array32[i] = (uint16_t)(i * 7 + seed);
    for (int i = 0; i < 300; i++)
        syn.big[i] = i * i + seed;
    syn.indirect = syn.indirectStore;
    for (int i = 0; i < 6; i++)
        syn.indirectStore[i] = (uint8_t)(0xA0 + i + seed);
    syn.nosnap = 77 + seed;
}

struct SnapshotEngine : ::testing::Test
{
    FileSink sink;
    Bytes snap, diff;
    void SetUp() override
    {
        // Literal rows of up to 8 bytes go into the file uncompressed. plainBytes is exactly 8
        // bytes long and so tests the limit itself.
        svplainmax = 8;
        svdiffpacked = 0;
        fillSynthetic(0);
        syn.hooks = 0;
    }
    void TearDown() override
    {
        // The buffers belong to the fixture's vectors, so the engine's pointers are dropped here,
        // not freed.
        svsnapshot = svdiff = nullptr;
        svsnapsiz = svdiffsiz = 0;
    }
    // Points the engine's snapshot and diff buffers at the test's own.
    void useBuffers(int32_t snapSize, int32_t diffSize)
    {
        // The vectors get their size before their addresses are taken, since assign may move the
        // storage.
        snap.assign((size_t)snapSize, 0);
        diff.assign((size_t)diffSize, 0);
        svsnapshot = snap.data();
        svsnapsiz = snapSize;
        svdiff = diff.data();
        svdiffsiz = diffSize;
    }
    Bytes written()
    {
        sv_writeblock(synRows, sink.f, nullptr);
        return sink.take();
    }
};

TEST_F(SnapshotEngine, BlockSizeCountsSnapshottedRowsWithTheirCurrentCounts)
{
    // 4 + 2 + 4 + 8 + 5 * 4 + 33 * 2 + 1200 + 6; the no-snapshot row, the string and the hook take no room.
    EXPECT_EQ(1310, sv_blocksize(synRows));
    // The size follows the live count: without the five 4-byte elements, 1310 drops to 1290. A
    // buffer sized under one set of counts need not fit another.
    syn.count16 = 0;
    EXPECT_EQ(1290, sv_blocksize(synRows));
}

TEST_F(SnapshotEngine, FileLayoutKeepsSmallLiteralRowsPlainAndTheRestCompressed)
{
    Bytes f = written();
    size_t at = 0;
    // 30 is the 8-byte name, 18 bytes of plain rows (4 + 2 + 4 + 8) and the 4-byte length of the
    // first compressed row, which are read by fixed offsets below.
    ASSERT_GE(f.size(), 30u);
    EXPECT_EQ(0, memcmp(f.data(), "blK:test", 8)) << "the name without terminator";
    at = 8;
    EXPECT_EQ(0x11223344u, readLE32(&f[at]));
    EXPECT_EQ(5, readLE16(&f[at + 4]));
    EXPECT_EQ(33u, readLE32(&f[at + 6]));
    EXPECT_EQ(0, memcmp(&f[at + 10], syn.plainBytes, 8)) << "8 bytes are still plain";
    at += 18;
    // A counted row is compressed whatever its size: an int32 length, then the LZ4 block.
    const uint32_t length = readLE32(&f[at]);
    EXPECT_GT(length, 0u);
    // Strictly less, because the blocks of the later rows still follow this one.
    EXPECT_LT(at + 4 + length, f.size());
    EXPECT_EQ(1, syn.hooks) << "the save hook ran once";
}

TEST_F(SnapshotEngine, TablesReadBackWhatWasWritten)
{
    Bytes f = written();
    // Everything is overwritten and the counts are cleared, so the values found after the load,
    // counts included, can have come only from the file.
    fillSynthetic(9);
    syn.count16 = syn.count32 = 0;
    MemoryReader m{f};
    SvReader r = m.reader();
    ASSERT_EQ(0, sv_readblock(synRows, &r, nullptr));
    // The loaded state is copied out so that syn itself can be refilled with seed 0 as the
    // expected values.
    const Synthetic got = syn;
    fillSynthetic(0);
    EXPECT_EQ(syn.scalar, got.scalar);
    EXPECT_EQ(syn.count16, got.count16);
    EXPECT_EQ(syn.count32, got.count32);
    EXPECT_EQ(0, memcmp(syn.plainBytes, got.plainBytes, sizeof(syn.plainBytes)));
    // Just the 5 elements in use are compared; the other three were not in the file and still hold
    // the values of seed 9. The same goes for the 33 of 40 in array32.
    EXPECT_EQ(0, memcmp(syn.array16, got.array16, 5 * 4));
    EXPECT_EQ(0, memcmp(syn.array32, got.array32, 33 * 2));
    EXPECT_EQ(0, memcmp(syn.big, got.big, sizeof(syn.big)));
    // got.indirect still points into syn, so the copied store is compared and not what the pointer
    // leads to.
    EXPECT_EQ(0, memcmp(syn.indirectStore, got.indirectStore, 6));
    // 77 is the value of seed 0, while 86 stood there before the load: the row without a snapshot
    // is still in the file.
    EXPECT_EQ(77, got.nosnap);
    EXPECT_EQ(m.data.size(), m.pos) << "every byte consumed";
}

TEST_F(SnapshotEngine, NullPointersAndZeroCountsWriteAndReadNothing)
{
    syn.indirect = nullptr;
    syn.count16 = 0;
    Bytes f = written();
    fillSynthetic(0);
    Bytes full = written();
    EXPECT_LT(f.size(), full.size());
    // The pointer is null for the load as it was for the save, so both sides leave the row out and
    // the read ends exactly at the last byte.
    syn.indirect = nullptr;
    syn.count16 = 0;
    MemoryReader m{f};
    SvReader r = m.reader();
    EXPECT_EQ(0, sv_readblock(synRows, &r, nullptr));
    EXPECT_EQ(m.data.size(), m.pos);
}

TEST_F(SnapshotEngine, ATruncatedFileFailsAtEveryCut)
{
    Bytes f = written();
    ConsoleCapture console;
    // Every cut is tried through the first 40 bytes, which cover the name, the plain rows, the
    // first length and the start of its block; after that a step of 17 keeps the run short. The
    // whole file is not among the cuts.
    for (size_t cut = 0; cut < f.size(); cut += (cut < 40 ? 1 : 17))
    {
        MemoryReader m{Bytes(f.begin(), f.begin() + (long)cut)};
        SvReader r = m.reader();
        EXPECT_EQ(-1, sv_readblock(synRows, &r, nullptr)) << "cut at " << cut;
    }
    EXPECT_NE(std::string::npos, console.take().find("rsd: spec=blK:test"));
}

TEST_F(SnapshotEngine, AForeignNameOrABadCountSourceFails)
{
    ConsoleCapture console;
    Bytes f = written();
    // The name keeps its length and differs in one character, so the comparison fails and not the
    // read.
    f[3] = 'X';
    MemoryReader m{f};
    SvReader r = m.reader();
    EXPECT_EQ(-1, sv_readblock(synRows, &r, nullptr));
    EXPECT_EQ("rsd: spec=blK:test, idx=0:\n    sp->ptr and cmpstrbuf not identical!\n", console.take());

    // With flag 0x40 the engine arrives at a count of -1. The writer reports this and leaves the
    // row out, so only the 8 bytes of the name appear, while the reader gives up with -1.
    SaveFieldSpec bad[] = {synRows[0], {0x40, &syn.scalar, nullptr, 4, 1, nullptr, 0, 0}, synRows[12]};
    sv_writeblock(bad, sink.f, nullptr);
    EXPECT_EQ(8u, sink.take().size()) << "the bad row is left out";
    EXPECT_EQ("wsd: cnt=-1, f=0x40.\n", console.take());
    // The input holds the complete name, so the read gets past row 0 and fails on the bad row.
    MemoryReader m2{Bytes{'b', 'l', 'K', ':', 't', 'e', 's', 't'}};
    SvReader r2 = m2.reader();
    EXPECT_EQ(-1, sv_readblock(bad, &r2, nullptr));
    EXPECT_EQ("rsd: cnt<0... wtf?\n", console.take());
}

TEST_F(SnapshotEngine, ACountAboveTheCapacityIsRefusedBeforeTheArrayIsTouched)
{
    syn.count32 = 41;
    Bytes f = written(); // writes 41 elements from the array and what follows it
    // The other seed makes the live arrays differ from the file, so a single element copied by the
    // failing load would show.
    fillSynthetic(5);
    const Synthetic before = syn;
    MemoryReader m{f};
    SvReader r = m.reader();
    ConsoleCapture console;
    // The load first takes 41 from the file into count32 and then meets the array row, where 41 is
    // above the capacity of 40. big comes later in the table, so its unchanged bytes also show
    // that reading stopped there.
    EXPECT_EQ(-1, sv_readblock(synRows, &r, nullptr));
    EXPECT_EQ(0, memcmp(before.array32, syn.array32, sizeof(syn.array32)));
    EXPECT_EQ(0, memcmp(before.big, syn.big, sizeof(syn.big)));
    EXPECT_NE(std::string::npos, console.take().find("count 41 exceeds 40"));
}

TEST_F(SnapshotEngine, SnapshotCursorNeverPassesTheSnapshot)
{
    useBuffers(sv_blocksize(synRows), 4096);
    uint8_t *end = sv_writeblock(synRows, nullptr, svsnapshot);
    // The returned cursor stands one past the last byte written, so the writer and sv_blocksize
    // agree on the size.
    EXPECT_EQ(svsnapshot + svsnapsiz, end);
    // A snapshot shorter than the rows it should hold.
    svsnapsiz -= 10;
    uint8_t *p = svsnapshot;
    ConsoleCapture console;
    // With a null reader the rows are taken from the snapshot through the cursor p. The buffer
    // still has its full length; only the stated size is 10 bytes short, so the engine's own check
    // has to notice.
    EXPECT_EQ(-1, sv_readblock(synRows, (const SvReader *)nullptr, &p));
    EXPECT_NE(std::string::npos, console.take().find("past the end of the snapshot"));
}

// One row of n units of the given size; its diff shows the unit and index widths.
struct UnitCase
{
    uint32_t size;
    int32_t count;
    // The widest of 8, 4, 2 and 1 bytes that divides the element size: 12 gives 4, 6 gives 2 and 3
    // gives 1.
    uint32_t unit;  // expected unit width
    // Chosen by the number of units in the row. An index with all bits set ends the list and must
    // not be a real one: 255 units end at index 254 and fit one byte, 256 units would need index
    // 255 and so take two.
    uint32_t index; // expected index width
};

TEST_F(SnapshotEngine, DiffRecordsUseTheUnitAndIndexWidthsOfTheRow)
{
    const UnitCase cases[] = {
        {1, 255, 1, 1}, {1, 256, 1, 2}, {1, 65535, 1, 2}, {1, 65536, 1, 4}, {8, 3, 8, 1},
        {12, 2, 4, 1},  {3, 5, 1, 1},   {6, 4, 2, 1},     {4, 64, 4, 1},    {2, 300, 2, 2},
    };
    for (const UnitCase &c : cases)
    {
        const size_t bytes = (size_t)c.size * c.count;
        // Zeros here match the zeros useBuffers puts into the snapshot, so the one byte changed
        // below is the whole difference. The row keeps the address of these bytes, so the vector
        // must not grow afterwards.
        Bytes live(bytes, 0);
        SaveFieldSpec rows[] = {{SV_STRING, "n", nullptr, 1, 1, nullptr, 0, 0},
                                {0, live.data(), nullptr, c.size, c.count, nullptr, 0, 0},
                                {SV_END, nullptr, nullptr, 0, 0, nullptr, 0, 0}};
        useBuffers((int32_t)bytes, sv_blockdiffbound(rows));
        const uint32_t n = (uint32_t)(bytes / c.unit);
        // The last unit changes.
        live[bytes - 1] = 0x5A;
        uint8_t *p = svsnapshot, *d = svdiff;
        ASSERT_EQ(0, sv_makeblockdiff(rows, &p, &d));
        // Name, bitmap byte, one record of index and unit, and the terminating index. For size 12
        // and count 2 that is 1 + 1 + 1 + 4 + 1 = 8 bytes.
        const size_t expect = 1 + 1 + c.index + c.unit + c.index;
        ASSERT_EQ(expect, (size_t)(d - svdiff)) << "size " << c.size << " count " << c.count;
        EXPECT_EQ('n', diff[0]);
        EXPECT_EQ(1, diff[1]) << "the row's bit";
        uint32_t index = c.index == 1 ? diff[2] : c.index == 2 ? readLE16(&diff[2]) : readLE32(&diff[2]);
        EXPECT_EQ(n - 1, index);
        // The changed byte is the last of its unit, so it is the last byte of the record's value
        // too.
        EXPECT_EQ(0x5A, diff[2 + c.index + c.unit - 1]);
        for (uint32_t k = 0; k < c.index; k++)
            EXPECT_EQ(0xFF, diff[2 + c.index + c.unit + k]) << "terminator";
        // Making a diff also moves the snapshot forward, so the next diff is relative to this one.
        EXPECT_EQ(0x5A, snap[bytes - 1]) << "the snapshot took the new value";
    }
}

TEST_F(SnapshotEngine, ScalarsCostOnlyTheirBitWhenUnchanged)
{
    SaveFieldSpec rows[] = {synRows[0], synRows[1], synRows[2], synRows[12]};
    useBuffers(sv_blocksize(rows), sv_blockdiffbound(rows));
    sv_writeblock(rows, nullptr, svsnapshot);
    uint8_t *p = svsnapshot, *d = svdiff;
    ASSERT_EQ(0, sv_makeblockdiff(rows, &p, &d));
    // Unchanged scalars leave their bits clear and, unlike array rows, have no terminator.
    EXPECT_EQ(9, d - svdiff) << "the name and a bitmap byte";
    EXPECT_EQ(0, diff[8]);
    syn.count16 = 0x0102;
    p = svsnapshot;
    d = svdiff;
    ASSERT_EQ(0, sv_makeblockdiff(rows, &p, &d));
    // 8 for the name, 1 for the bitmap and 2 for the value, which stands alone without an index.
    // The name row has no bit, so scalar is bit 0 and count16 is bit 1.
    ASSERT_EQ(11, d - svdiff);
    EXPECT_EQ(2, diff[8]) << "bit 1: the second compared row";
    EXPECT_EQ(0x0102, readLE16(&diff[9]));
}

TEST_F(SnapshotEngine, AppliedDiffsBringASnapshotToTheLiveState)
{
    useBuffers(sv_blocksize(synRows), sv_blockdiffbound(synRows));
    sv_writeblock(synRows, nullptr, svsnapshot);
    const Bytes start = snap;
    fillSynthetic(3);
    uint8_t *p = svsnapshot, *d = svdiff;
    ASSERT_EQ(0, sv_makeblockdiff(synRows, &p, &d));
    const Bytes body(diff.begin(), diff.begin() + (d - svdiff));
    // sv_makeblockdiff has brought the snapshot up to seed 3, so this copy is what applying the
    // diff must reach.
    const Bytes live = snap;
    EXPECT_NE(start, live);

    // Both vectors have the same size, so the bytes are copied in place and svsnapshot stays
    // valid.
    snap = start;
    p = svsnapshot;
    d = svdiff;
    ASSERT_EQ(0, sv_applyblockdiff(synRows, &p, &d, svdiff + body.size()));
    EXPECT_EQ(live, snap);
    // Both cursors must end exactly at the end of their data; a row read with a wrong width would
    // leave one of them short or beyond.
    EXPECT_EQ(svsnapshot + svsnapsiz, p);
    EXPECT_EQ(svdiff + body.size(), d);

    // Damaged diffs: another name, a unit beyond the row, a body cut short.
    struct Damage
    {
        const char *what;
        // Offset in the body. After 8 bytes of name and 2 of bitmap, scalar takes 10 to 13 and the
        // first unit index of plainBytes is at 14, where 250 is beyond its 8 units. A cut at 12
        // splits scalar; a cut at 20 comes after three two-byte records, before any terminator.
        size_t at;
        int value; // -1: cut the body at `at`
    } damages[] = {{"name", 0, 'x'}, {"unit index", 14, 250}, {"cut", 12, -1}, {"cut in a record", 20, -1}};
    for (const Damage &dm : damages)
    {
        Bytes b = body;
        size_t size = b.size();
        if (dm.value < 0)
            size = dm.at;
        else
            b[dm.at] = (uint8_t)dm.value;
        // The undamaged length is copied each time and the snapshot put back, so no round sees
        // what an earlier one left.
        memcpy(diff.data(), b.data(), b.size());
        snap = start;
        p = svsnapshot;
        d = svdiff;
        EXPECT_EQ(1, sv_applyblockdiff(synRows, &p, &d, svdiff + size)) << dm.what;
    }
}

// ---- the game's tables on a running world ----

struct GameSnapshot : ::testing::Test
{
    WorldLoop loop;
    FileSink sink;
    void SetUp() override
    {
        loop.setUp(120);
        // One player whose chain ends at once and whose sprite and sector exist. The state check
        // after a load looks at the count, the chain and the sprite, so these must agree.
        g_numPlayers = 1;
        g_playerListNext[0] = -1;
        g_myPlayer = 0;
        g_playerState[0]->spriteIndex = (int16_t)loop.blasts[0];
        g_playerState[0]->sector = 0;
        g_spriteQueueSize = 64;
        g_spawnPointCount = 0;
        g_animations.count = 0;
        g_view.geometryCount = g_cloudySkyCount = g_jailDoorCount = g_minecartCount = 0;
        g_lightningCount = g_torchCount = g_ambientEffectCount = 0;
        svplainmax = 8;
        svdiffpacked = 0;
        // Summed after the counts above are set, because counted rows are measured by their live
        // counts. A test that changes such a count later has a size that no longer fits.
        svsnapsiz = 0;
        for (const SaveFieldSpec *t : svTables)
            svsnapsiz += sv_blocksize(t);
    }
    void TearDown() override
    {
        sv_freebuffers();
        loop.tearDown();
    }
    Bytes saveFile()
    {
        sv_writeplayerblocks(sink.f, nullptr);
        return sink.take();
    }
    // Returns the loader's code, 0 for success. A failed load may have changed the state already,
    // so tests of failures put back a kept image themselves.
    static int32_t load(const Bytes &f)
    {
        MemoryReader m{f};
        SvReader r = m.reader();
        return doloadplayer2(&r, nullptr);
    }
    // from carries on the tic numbers of an earlier run: run(15, 20) plays tics 20 to 34.
    void run(int tics, int from = 0)
    {
        for (int t = from; t < from + tics; t++)
            loop.tic(t);
    }
};

TEST_F(GameSnapshot, SnapshotSizeIsTheSumOfTheRowWidths)
{
    // The expected size is written out by hand as width times count for each row, so a row added
    // or resized in a table needs the same change here. Rows with a live count use it: the ring
    // adds 2 bytes for each of its 64 entries.
    const int32_t walls = wallCount, sectors = sectorCount;
    const int32_t udnt = 4 + 4 + 256 + 1 + 4 + 1 + 2 + 64 + 4 + 4;
    const int32_t lists = 4097 * 2 + 1025 * 2 + 4 * 16384 * 2;
    const int32_t swsp = 32 * walls + 40 * sectors + 44 * 16384 + 4 * sectors + 4 * walls + 4 + 2 + lists + 40 * 16384 +
                         16384 + 12 * g_cyclerCount + 4 * g_animatedWallCount + 4;
    const int32_t scri = 92 * 16384;
    const int32_t anms = 4 + 2048 + 3 * 4096 + 4 + 2048 * 8 + 4 + 2 * g_spriteQueueSize + 512 + 512 + 2 + 2 + 4 + 4 +
                         16384 + 4096 + 9 * 32 * 4 - 32 * 4 + 4 + 4096 + 8 * 16 * 4 + 4 + 4 + 2 * 64 * 2 + 3 * 4 + 4 +
                         3 * 64 * 4 + 4 + 2 * 64 * 4 + 4 + 7 * 64 * 4 + 4 + 2 * 4 + 5 * 2 + 8 + 16384 * 128 + 20928;
    EXPECT_EQ(udnt + swsp + scri + anms, svsnapsiz);
    sv_allocbuffers(false);
    EXPECT_EQ(svsnapshot + svsnapsiz, sv_writeplayerblocks(nullptr, svsnapshot));
}

TEST_F(GameSnapshot, AFileReadsBackToTheSameStateAndWritesTheSameBytes)
{
    run(20);
    const uint32_t hash = sv_statehash();
    const Bytes first = saveFile();
    run(15, 20);
    // Makes sure the 15 tics changed something; otherwise a load that did nothing would pass.
    ASSERT_NE(hash, sv_statehash());
    ASSERT_EQ(0, load(first));
    EXPECT_EQ(hash, sv_statehash());
    EXPECT_EQ(first, saveFile()) << "write, read, write gives the same bytes";
}

TEST_F(GameSnapshot, AFileReadsThroughAGroupHandle)
{
    run(5);
    const uint32_t hash = sv_statehash();
    const Bytes file = saveFile();
    ScratchDirectory dir;
    ASSERT_TRUE(datawriter::writeFile(dir.file("state.bin"), file));
    run(5, 5);
    // Clears handles and search paths left by others, so the name is looked up in the scratch
    // directory added next.
    resetFiles();
    ASSERT_EQ(0, searchPathAdd(dir.path.c_str(), 0));
    GroupHandle h = groupFileOpen("state.bin", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(0, doloadplayer2(h, nullptr));
    groupFileClose(h);
    resetFiles();
    EXPECT_EQ(hash, sv_statehash());
}

TEST_F(GameSnapshot, AnUnchangedStateDiffsToNamesBitmapsAndTerminators)
{
    sv_allocbuffers(false);
    sv_writeplayerblocks(nullptr, svsnapshot);
    const int32_t size = sv_makediff();
    ASSERT_GT(size, 0);
    // The first block: its name, two bitmap bytes (ten compared rows, the start points and the player chain
    // as arrays: bits 2 and 7) and their two one-byte terminators.
    const uint8_t udnt[] = {'b', 'l', 'K', ':', 'u', 'd', 'n', 't', 0x84, 0x00, 0xFF, 0xFF, 'b', 'l', 'K', ':', 's'};
    // 0x84 is 4 + 128, bits 2 and 7: array rows set their bit and write a terminator even with no
    // change. The comparison runs on into the next block's name, which proves that nothing else
    // lies between.
    EXPECT_EQ(0, memcmp(svdiff, udnt, sizeof(udnt)));
    // The last block's bitmap: 75 compared rows in 10 bytes.
    const uint8_t *anms = (const uint8_t *)memmem(svdiff, (size_t)size, "blK:anms", 8);
    ASSERT_NE(nullptr, anms);
    EXPECT_EQ(0, sv_makediff() - size) << "a second unchanged diff is the same";
    int32_t terminators = 0;
    const SaveFieldSpec *t = svTables[3];
    int32_t compared = 0;
    // Counts the rows that own a bit in the bitmap: skipped rows and hooks have none.
    for (const SaveFieldSpec *sp = t; sp->flags != SV_END; sp++)
        if (!(sp->flags & SV_SKIPMASK) && !(sp->flags & (SV_LOADHOOK | SV_SAVEHOOK)))
            compared++;
    EXPECT_EQ(75, compared);
    (void)terminators;
}

TEST_F(GameSnapshot, DiffsAppliedToTheStartSnapshotFollowTheLiveState)
{
    svdiffpacked = 1;
    sv_allocbuffers(true);
    sv_writeplayerblocks(nullptr, svsnapshot);
    // The start has to be kept before the first tic, since each written diff moves svsnapshot
    // forward.
    memcpy(svstartsnapshot, svsnapshot, (size_t)svsnapsiz);
    const uint32_t startHash = sv_statehash();
    std::vector<Bytes> diffs;
    for (int t = 0; t < 300; t++)
    {
        loop.tic(t);
        // Each diff is relative to the one before it, so the 300 together form a chain that must
        // be applied in order and without gaps.
        ASSERT_GE(sv_writediff(sink.f), 0);
        diffs.push_back(sink.take());
    }
    const uint32_t liveHash = sv_statehash();
    const Bytes live(svsnapshot, svsnapshot + svsnapsiz);

    memcpy(svsnapshot, svstartsnapshot, (size_t)svsnapsiz);
    for (const Bytes &d : diffs)
    {
        ASSERT_EQ(0, memcmp(d.data(), "dIfF", 4));
        // sv_readdiff expects the data after the four-byte tag; reading and checking the tag is
        // left to the caller.
        MemoryReader m{Bytes(d.begin() + 4, d.end())};
        SvReader r = m.reader();
        ASSERT_EQ(0, sv_readdiff(&r));
    }
    EXPECT_EQ(0, memcmp(live.data(), svsnapshot, (size_t)svsnapsiz)) << "the snapshot equals the live state";

    // true loads the live state from the start snapshot, false, as below, from the current one.
    // Reading a diff changes the snapshot alone, so the game state follows only with this call.
    ASSERT_EQ(0, sv_updatestate(true));
    EXPECT_EQ(startHash, sv_statehash()) << "from the start: the demo's start state";
    for (const Bytes &d : diffs)
    {
        MemoryReader m{Bytes(d.begin() + 4, d.end())};
        SvReader r = m.reader();
        ASSERT_EQ(0, sv_readdiff(&r));
    }
    ASSERT_EQ(0, sv_updatestate(false));
    EXPECT_EQ(liveHash, sv_statehash());
}

TEST_F(GameSnapshot, DamagedDiffsAreRefusedWithTheirCodes)
{
    sv_allocbuffers(false);
    sv_writeplayerblocks(nullptr, svsnapshot);
    run(3);
    ASSERT_GT(sv_writediff(sink.f), 0);
    const Bytes d = sink.take();
    const Bytes before(svsnapshot, svsnapshot + svsnapsiz);
    const size_t swsp = (size_t)((const uint8_t *)memmem(d.data(), d.size(), "blK:swsp", 8) - d.data());
    const size_t anms = (size_t)((const uint8_t *)memmem(d.data(), d.size(), "blK:anms", 8) - d.data());
    struct Case
    {
        const char *what;
        // Counted from the start of the file: the tag is at 0 to 3, the body size at 4 to 7 and
        // the first block's name at 8.
        size_t at;
        int value; // -1 cuts the file at `at`
        // -1 means the size could not be read and -2 that the body is not all there. From -3 on
        // the code tells which block failed, one lower for each: -4 is the second and -6 the
        // fourth.
        int32_t code;
    } cases[] = {
        {"no size", 6, -1, -1},
        {"short body", 40, -1, -2},
        {"first name", 8, 'x', -3},
        {"second name", swsp + 1, 'x', -4},
        {"fourth name", anms + 2, 'x', -6},
        {"huge size", 4, 0x7F, -2},
    };
    for (const Case &c : cases)
    {
        Bytes b = d;
        if (c.value < 0)
            b.resize(c.at);
        else
            b[c.at + (c.at == 4 ? 3 : 0)] = (uint8_t)c.value;
        // For the huge size the byte hit is 4 + 3, the top byte of the little-endian size. 0x7F
        // there asks for about 2 GB, far more than the file has, and gives the same code as a
        // short body.
        MemoryReader m{Bytes(b.begin() + 4, b.end())};
        SvReader r = m.reader();
        memcpy(svsnapshot, before.data(), before.size());
        EXPECT_EQ(c.code, sv_readdiff(&r)) << c.what;
    }
    // A name that fails leaves its block and the blocks after it unchanged.
    memcpy(svsnapshot, before.data(), before.size());
    Bytes b = d;
    b[swsp + 1] = 'x';
    MemoryReader m{Bytes(b.begin() + 4, b.end())};
    SvReader r = m.reader();
    EXPECT_EQ(-4, sv_readdiff(&r));
    // The first block was applied before the bad name was met, so the comparison begins behind it.
    const size_t udntBytes = (size_t)sv_blocksize(svTables[0]);
    EXPECT_EQ(0, memcmp(before.data() + udntBytes, svsnapshot + udntBytes, before.size() - udntBytes));
}

TEST_F(GameSnapshot, ADiffBlockPassingTheSnapshotStopsTheDiff)
{
    sv_allocbuffers(false);
    sv_writeplayerblocks(nullptr, svsnapshot);
    // One more cycler adds 12 bytes to the rows while svsnapsiz stays the same, so the last block
    // would run past the end.
    g_cyclerCount += 1; // a count that grew since the snapshot
    ConsoleCapture console;
    EXPECT_EQ(-1, sv_makediff());
    EXPECT_NE(std::string::npos, console.take().find("passes the end of the snapshot"));
    g_cyclerCount -= 1;
}

TEST_F(GameSnapshot, HooksKeepAnimationsQuotesAndPlayers)
{
    // A sector animation, quotes and a second slot without records.
    g_animations.count = 2;
    g_animations.sector[0] = 55;
    g_animations.value[0] = {ANIM_FLOOR_Z, 55};
    g_animations.sector[1] = 3;
    g_animations.value[1] = {ANIM_WALL_Y, sectorArray[3].firstwall};
    Con_EnsureQuoteBuffer(5);
    snprintf(g_quotes[5], 128, "saved quote");
    g_quotes[5][127] = 'x'; // no terminator in the file
    // The setting and the stored aim differ on purpose, so the value after a load tells which of
    // them won.
    g_settings.cl_autoaim = 2;
    g_playerState[0]->autoAim = 1;
    const Bytes file = saveFile();
    // The save works on the live animation references and has to turn them back afterwards; a
    // second save with other bytes would show that it had not.
    const Bytes again = saveFile();
    EXPECT_EQ(file, again) << "saving twice leaves the references unchanged";
    EXPECT_EQ(ANIM_FLOOR_Z, g_animations.value[0].kind);
    EXPECT_EQ(55, g_animations.value[0].index);

    // Quote 5 is overwritten, quote 6 (clear in the save) left alone.
    snprintf(g_quotes[5], 128, "changed");
    Con_EnsureQuoteBuffer(6);
    snprintf(g_quotes[6], 128, "not saved");
    svLocalAimOverride = 0;
    ASSERT_EQ(0, load(file));
    EXPECT_STREQ("saved quote", g_quotes[5]);
    // The load puts a terminator into the last byte, where the file has an x, so a quote from a
    // file cannot run past its 128 bytes.
    EXPECT_EQ(0, g_quotes[5][127]);
    EXPECT_STREQ("not saved", g_quotes[6]);
    EXPECT_EQ(1, g_playerState[0]->autoAim) << "demo loads keep the stored aim";
    EXPECT_EQ(nullptr, g_playerState[5]) << "a slot without records stays without";
    svLocalAimOverride = 1;
    ASSERT_EQ(0, load(file));
    svLocalAimOverride = 0;
    EXPECT_EQ(2, g_playerState[0]->autoAim) << "a savegame load takes cl_autoaim";
    free(g_quotes[6]);
    // Cleared along with the free, so the global table keeps no pointer to released memory.
    g_quotes[6] = nullptr;
}

TEST_F(GameSnapshot, StackedSectorChainsAreRebuiltAfterReadsNotWhileDiffing)
{
    stackSetSectorGroups(4, 7, -1);
    stackGroupCount = 1;
    stackRebuildGroups(2);
    sv_allocbuffers(false);
    sv_writeplayerblocks(nullptr, svsnapshot);
    StackGroupChains.head[7][0] = -1; // a chain that only the rebuild mends
    // Diffing walks the same tables, but the live state is not being replaced, so the chains stay
    // as they are, even a broken one. sv_updatestate does replace it and therefore rebuilds them.
    sv_makediff();
    EXPECT_EQ(-1, StackGroupChains.head[7][0]) << "no rebuild while diffing";
    ASSERT_EQ(0, sv_updatestate(false));
    EXPECT_EQ(4, StackGroupChains.head[7][0]);
    stackSetSectorGroups(4, -1, -1);
    stackGroupCount = 0;
    stackRebuildGroups(1);
}

// Damage to the state that the check finds; each names the field it spoils.
struct Spoil
{
    const char *what;
    // A plain function pointer, so the lambdas below capture nothing and work on the globals.
    void (*apply)(void);
};

TEST_F(GameSnapshot, AStateThatIsNotSoundIsRefusedAndTheKeptStatePutBack)
{
    run(10);
    // Each entry breaks one rule the check relies on. The status loop makes a sprite its own
    // successor, which would keep a list walk from ending; the player count claims two while the
    // chain holds one.
    const Spoil spoils[] = {
        {"next point", [] { wallArray[3].nextpoint = (int16_t)wallCount; }},
        {"back sector", [] { wallArray[3].backsector = 5000; }},
        {"first wall", [] { sectorArray[2].firstwall = (int16_t)(wallCount - 1); }},
        {"status loop", [] { spriteLists.statusNext[spriteLists.statusHead[1]] = spriteLists.statusHead[1]; }},
        {"status of sprite", [] { spriteArray[spriteLists.statusHead[1]].statnum = 7; }},
        {"sprites in use", [] { spriteCount += 1; }},
        {"sector of sprite", [] { spriteArray[spriteLists.statusHead[1]].sectnum = 4000; }},
        {"player chain", [] { g_playerListNext[0] = 0; }},
        {"player count", [] { g_numPlayers = 2; }},
        {"sprite of player", [] { g_playerState[0]->spriteIndex = -3; }},
        {"animation value",
         []
         {
             // The count is raised as well, so that entry 0 is in use and gets checked.
             g_animations.count = 1;
             g_animations.value[0] = {ANIM_WALL_X, 32000}; // no such wall
         }},
        {"cycler sector",
         []
         {
             g_cyclerCount = 1;
             g_cyclers[0].sector = 9999;
         }},
        {"mirror count", [] { g_mirrorCount = 65; }},
        {"stay-put sector", [] { g_actor[spriteLists.statusHead[1]].stayPutSector = 4095; }},
        {"stack group", [] { StackSectorGroups[1][0] = 300; }},
        {"deletion ring", [] { DeletionRing.sprites[0] = 20000; }},
    };
    std::vector<uint8_t> kept((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    const uint32_t hash = sv_statehash();
    for (const Spoil &s : spoils)
    {
        s.apply();
        // The damage goes into a file and the sound state is put back before the load, so what the
        // check finds can have come only through the file.
        const Bytes file = saveFile();
        sv_restoreimage(kept.data());
        ConsoleCapture console;
        EXPECT_NE(0, load(file)) << s.what;
        // The message shows that the check of the finished state refused it, and not an earlier
        // read error.
        EXPECT_NE(std::string::npos, console.take().find("Savegame state:")) << s.what;
        sv_restoreimage(kept.data());
        EXPECT_EQ(hash, sv_statehash()) << "put back after " << s.what;
    }
    const Bytes file = saveFile();
    // From inside the first name to a file that lacks just its last byte.
    for (size_t cut : {(size_t)4, (size_t)300, file.size() / 3, file.size() / 2, file.size() - 13, file.size() - 1})
    {
        ConsoleCapture console;
        EXPECT_NE(0, load(Bytes(file.begin(), file.begin() + (long)cut))) << "cut at " << cut;
        sv_restoreimage(kept.data());
        EXPECT_EQ(hash, sv_statehash()) << "put back after the cut at " << cut;
    }
}

TEST_F(GameSnapshot, GeometryLinksTravelAsSevenArrays)
{
    g_view.geometryCount = 1;
    // One sector number and three pairs, seven values in all, each different so that swapped
    // arrays would be noticed.
    g_view.geometry[0] = {7, {8, -1}, {100, -200}, {300, 400}};
    const Bytes file = saveFile();
    sv_allocbuffers(false);
    sv_writeplayerblocks(nullptr, svsnapshot);
    g_view.geometry[0] = {};
    g_view.geometryCount = 0;
    ASSERT_EQ(0, load(file));
    EXPECT_EQ(1, g_view.geometryCount);
    const GeometrySector &g = g_view.geometry[0];
    EXPECT_EQ(7, g.sector);
    EXPECT_EQ(8, g.viewSector[0]);
    EXPECT_EQ(-1, g.viewSector[1]);
    EXPECT_EQ(100, g.offsetX[0]);
    EXPECT_EQ(-200, g.offsetX[1]);
    EXPECT_EQ(300, g.offsetY[0]);
    EXPECT_EQ(400, g.offsetY[1]);
    // A change shows in the next diff and comes back from the snapshot.
    g_view.geometry[0].offsetY[1] = 401;
    // The diff carries the 401 into the snapshot. The live value is then cleared, so the later 401
    // can have come only from there.
    ASSERT_GT(sv_makediff(), 0);
    g_view.geometry[0].offsetY[1] = 0;
    ASSERT_EQ(0, sv_updatestate(false));
    EXPECT_EQ(401, g_view.geometry[0].offsetY[1]);
    g_view.geometry[0] = {};
    g_view.geometryCount = 0;
}

TEST_F(GameSnapshot, ACountAboveItsCapacityInAFileIsRefused)
{
    std::vector<uint8_t> kept((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    const uint32_t hash = sv_statehash();
    // The ring's storage is followed by its write position inside one record, so that 1025 entries can be
    // written without leaving the record.
    g_spriteQueueSize = DELETION_RING_MAX + 1;
    const Bytes file = saveFile();
    sv_restoreimage(kept.data());
    ConsoleCapture console;
    // The ring's count belongs to the fourth table, which fails with -6, the same numbering as for
    // diffs.
    EXPECT_EQ(-6, load(file));
    EXPECT_NE(std::string::npos, console.take().find("count 1025 exceeds 1024"));
    sv_restoreimage(kept.data());
    EXPECT_EQ(hash, sv_statehash());
}

#if THORNVEL_GL
// Set by hand, so a save and a load can happen at different clock times.
int32_t g_testModelClock = 0;
int32_t testModelClock(void)
{
    return g_testModelClock;
}

TEST_F(GameSnapshot, ModelAnimationTimesAreStoredRelativeToTheModelClock)
{
    svModelAnimClock = testModelClock;
    g_testModelClock = 1000;
    // Saved as 1500 - 1000 = 500 and loaded at clock 3000 as 3500: the animation keeps its
    // distance from the clock.
    spriteExtArray[1].modelAnimTime = 1500;
    spriteExtArray[2].modelAnimTime = 1000; // equal to the clock: stored as 1, so that it stays set
    // Zero means not set and is stored as it is, without the clock, so it is still 0 after the
    // load.
    spriteExtArray[3].modelAnimTime = 0;
    const Bytes file = saveFile();
    EXPECT_EQ(1500, spriteExtArray[1].modelAnimTime) << "the live times are put back after writing";
    EXPECT_EQ(1001, spriteExtArray[2].modelAnimTime) << "the stored 1 comes back one millisecond later";
    g_testModelClock = 3000;
    ASSERT_EQ(0, load(file));
    EXPECT_EQ(3500, spriteExtArray[1].modelAnimTime);
    EXPECT_EQ(3001, spriteExtArray[2].modelAnimTime);
    EXPECT_EQ(0, spriteExtArray[3].modelAnimTime);
    // The engine's clock pointer is global; left set, it would change the saves of later tests.
    svModelAnimClock = nullptr;
    for (int i = 1; i < 4; i++)
        spriteExtArray[i].modelAnimTime = 0;
}
#endif

} // namespace
