// Compressed block streams read through open game files: loose files and group entries.
#include "blockstream.h"

#include "files_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using datawriter::Bytes;

namespace
{

// Compresses through a temporary FILE because fileWriteCompressed writes to one, then reads the
// whole result back as bytes that can be cut or stored under a name.
Bytes lz4Block(const void *data, int32_t size, int32_t count)
{
    FILE *f = tmpfile();
    EXPECT_EQ(0, fileWriteCompressed(data, size, count, f));
    // The write leaves the position at the end of the stream, so ftell gives its length. It has to
    // be taken before rewind resets the position to 0.
    Bytes out((size_t)ftell(f));
    rewind(f);
    EXPECT_EQ(out.size(), fread(out.data(), 1, out.size(), f));
    fclose(f);
    return out;
}

// Collects the LZW stream in memory: the callback gets &out as its user pointer, appends each
// chunk and returns n to report that all of it was taken.
Bytes lzwStream(const void *data, int32_t size, int32_t count)
{
    Bytes out;
    auto write = [](void *u, const void *b, int32_t n) -> int32_t
    {
        Bytes *o = (Bytes *)u;
        o->insert(o->end(), (const uint8_t *)b, (const uint8_t *)b + n);
        return n;
    };
    EXPECT_EQ(0, lzwWriteStream(data, size, count, &out, write));
    return out;
}

TEST_F(FilesTest, BlocksReadThroughGroupEntriesAndLooseFiles)
{
    int32_t values[3000];
    for (int i = 0; i < 3000; i++)
        values[i] = i * i;
    Bytes lz4 = lz4Block(values, 4, 3000), lzw = lzwStream(values, 4, 3000);
    // Dropping the last byte makes the data run out before the stream is complete; the table below
    // expects -1 for both formats, not a short count.
    Bytes lz4Cut(lz4.begin(), lz4.end() - 1), lzwCut(lzw.begin(), lzw.end() - 1);
    scratch.write("blocks.grp",
                  datawriter::groupFileBytes(
                      {{"LZ4.BIN", lz4}, {"LZW.BIN", lzw}, {"LZ4CUT.BIN", lz4Cut}, {"LZWCUT.BIN", lzwCut}}));
    scratch.write("loose.lz4", lz4);
    ASSERT_EQ(0, groupFileAdd("blocks.grp"));
    struct Case
    {
        const char *name;
        bool lzw;
        int32_t expect;
    } cases[] = {
        {"LZ4.BIN", false, 3000},  {"loose.lz4", false, 3000}, {"LZW.BIN", true, 3000},
        {"LZ4CUT.BIN", false, -1}, {"LZWCUT.BIN", true, -1},
    };
    for (const Case &c : cases)
    {
        GroupHandle h = groupFileOpen(c.name, 0);
        ASSERT_GE(h, 0) << c.name;
        int32_t out[3000] = {};
        int32_t r = c.lzw ? fileReadLzw(out, 4, 3000, h) : fileReadCompressed(out, 4, 3000, h);
        EXPECT_EQ(c.expect, r) << c.name;
        if (r == 3000)
        {
            EXPECT_EQ(0, memcmp(out, values, sizeof(values))) << c.name;
        }
        groupFileClose(h);
    }
    // Fewer elements than the block holds: decompression fails and reports it.
    GroupHandle h = groupFileOpen("LZ4.BIN", 0);
    // Room for 400 bytes, against the 12000 that the 3000 stored values unpack to.
    int32_t few[100];
    EXPECT_LT(fileReadCompressed(few, 4, 100, h), 100);
    groupFileClose(h);
    EXPECT_EQ(-1, fileReadCompressed(few, 4, 100, -1)) << "a bad handle reads nothing";
}

} // namespace
