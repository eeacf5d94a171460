/*
 * Checks the utility functions with GoogleTest: checksums, MD4, path and string helpers, buffer
 * fills and ramps, page memory, directory listing and the out-of-memory exit. Expected values come
 * from fixed tables, from zlib's crc32 on the same bytes, or from a second route to the same
 * result, such as a split or piecewise run. The path, token and ramp tests work in place on local
 * arrays, so each input is a writable copy. Two tests touch process-wide state: the clip map list
 * is filled and then freed in one test, and the failure handler is set only inside death-test
 * children.
 */
#include "util.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Crc : ::testing::Test
{
    // GoogleTest runs this before each Crc test, so the tables are built whichever test is run
    // alone or first.
    void SetUp() override { crc32MakeTables(); }
};

TEST_F(Crc, KnownValueAndContinuation)
{
    // The third argument is the checksum so far, 0 for a fresh start. A returned value can be
    // passed straight back in, so "ab" followed by "c" must equal "abc" in one call, and zero
    // bytes leave 0 as it is.
    EXPECT_EQ(crc32OfBuffer("abc", 3, 0), 0x352441C2u);
    uint32_t ab = crc32OfBuffer("ab", 2, 0);
    EXPECT_EQ(crc32OfBuffer("c", 1, ab), 0x352441C2u);
    EXPECT_EQ(crc32OfBuffer("", 0, 0), 0u);
}

TEST_F(Crc, EqualsZlibForAnyBufferAndSplit)
{
    // The fixed seed makes each run draw the same bytes, lengths and cuts, so a failure repeats.
    std::mt19937 rng(1234);
    std::vector<uint8_t> data(5000);
    for (auto &b : data)
        b = (uint8_t)rng();
    for (int trial = 0; trial < 200; trial++)
    {
        size_t len = rng() % data.size();
        // With 5000 bytes, a length of 4999 leaves offsets 0 and 1, so the range never runs past
        // the end. Odd offsets also cover unaligned starts.
        size_t off = rng() % (data.size() - len + 1);
        const uint8_t *p = data.data() + off;
        uint32_t want = (uint32_t)crc32(0, p, (uInt)len);
        ASSERT_EQ(crc32OfBuffer(p, len, 0), want) << "length " << len << " offset " << off;
        // The cut may fall on 0 or on len itself, so either half can be empty and the chained
        // result must still match.
        size_t cut = len ? rng() % (len + 1) : 0;
        uint32_t part = crc32OfBuffer(p, cut, 0);
        ASSERT_EQ(crc32OfBuffer(p + cut, len - cut, part), want) << "split at " << cut << " of " << len;
    }
}

// Long buffers take the side-by-side streams: every length around the cut-over and the part rounding, any start.
TEST_F(Crc, LongBuffersEqualZlib)
{
    std::mt19937 rng(99);
    std::vector<uint8_t> data(300000);
    for (auto &b : data)
        b = (uint8_t)rng();
    // The random lengths added below reach at most 1024 + 199999 = 201023, and the largest fixed
    // one is 299990, so all fit in the 300000 bytes and leave room for a varying offset.
    std::vector<size_t> lengths = {1023, 1024, 1025, 1535, 1536, 2047, 4096, 4099, 65536, 65600, 299990};
    for (int trial = 0; trial < 40; trial++)
        lengths.push_back(1024 + rng() % 200000);
    for (size_t len : lengths)
    {
        size_t off = rng() % (data.size() - len + 1);
        const uint8_t *p = data.data() + off;
        // A random starting value checks that a long buffer can also continue an earlier checksum,
        // not just start from 0.
        uint32_t seed = (uint32_t)rng();
        uint32_t want = (uint32_t)crc32(seed, p, (uInt)len);
        ASSERT_EQ(crc32OfBuffer(p, len, seed), want) << "length " << len << " offset " << off;
    }
    std::vector<uint8_t> zeros(100000, 0);
    EXPECT_EQ(crc32OfBuffer(zeros.data(), zeros.size(), 0), (uint32_t)crc32(0, zeros.data(), (uInt)zeros.size()));
}

std::string md4Hex(const std::string &s)
{
    uint8_t d[16];
    md4Digest(s.data(), s.size(), d);
    // 32 hex digits and the terminator: the last sprintf writes at offset 30 and puts its zero at
    // out[32].
    char out[33];
    for (int i = 0; i < 16; i++)
        sprintf(out + i * 2, "%02x", d[i]);
    return out;
}

TEST(Md4, Rfc1320Vectors)
{
    const struct
    {
        const char *in, *digest;
    } cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (auto &c : cases)
        EXPECT_EQ(md4Hex(c.in), c.digest) << "MD4 of \"" << c.in << "\"";
}

TEST(Md4, PiecewiseUpdateMatchesOneCallAndClearsContext)
{
    std::string s(1000, 0);
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (char)(i * 7);
    uint8_t one[16], parts[16];
    md4Digest(s.data(), s.size(), one);
    Md4Context c;
    md4Init(&c);
    // Steps of 37 do not line up with MD4's 64-byte blocks, so the context must carry partial
    // blocks between calls: the second piece covers bytes 37 to 73 and crosses 64. The 28th and
    // last piece is a single byte, as 27 x 37 = 999.
    for (size_t i = 0; i < s.size(); i += 37)
        md4Update(&c, s.data() + i, std::min<size_t>(37, s.size() - i));
    md4Finish(parts, &c);
    EXPECT_EQ(0, memcmp(one, parts, 16));
    // Cleared with memset because memcmp below compares the whole object, including any padding.
    Md4Context zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&c, &zero, sizeof(c))) << "md4Finish must zero the context";
}

TEST(PathNormalize, ComponentRules)
{
    // With dirOnly set, a last component without a slash after it is dropped, so "/a/b/c" gives
    // "/a/b/" while "a/b/" stays. A ".." with nothing left to remove vanishes, and a trailing
    // slash survives even when the components cancel out, as in "x/../".
    const struct
    {
        const char *in;
        int dirOnly;
        const char *out;
    } cases[] = {
        {"a/./b/../c", 0, "a/c"}, {"/x/y/", 0, "/x/y/"},  {"../..", 0, ""},    {"/", 0, "/"},
        {"/..", 0, "/"},          {"a//b", 0, "a/b"},     {"/a/b", 0, "/a/b"}, {"dir/file.map", 1, "dir/"},
        {"file.map", 1, "/"},     {"/a/b/c", 1, "/a/b/"}, {"a/b/", 1, "a/b/"}, {"x/../", 0, "/"},
    };
    for (auto &c : cases)
    {
        char buf[256];
        strcpy(buf, c.in);
        EXPECT_EQ(0, pathNormalize(buf, c.dirOnly));
        EXPECT_STREQ(buf, c.out) << "pathNormalize(\"" << c.in << "\", " << c.dirOnly << ")";
    }
}

TEST(PathNormalize, RefusesMoreThan64Components)
{
    std::string p;
    // 65 directories and the final "f" make 66 components, two past the limit.
    for (int i = 0; i < 65; i++)
        p += "d/";
    p += "f";
    std::string copy = p;
    EXPECT_EQ(-1, pathNormalize(p.data(), 0));
    EXPECT_EQ(p, copy) << "a refused path stays as it was";
}

TEST(PathMakeAbsolute, PrefixesWorkingDirectory)
{
    char cwd[256];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    char buf[256] = "sub/file.map";
    ASSERT_EQ(0, pathMakeAbsolute(buf));
    // The file name is expected to go: only the directory part is kept behind the working
    // directory.
    std::string want = std::string(cwd) + "/sub/";
    char norm[256];
    strcpy(norm, want.c_str());
    // If the working directory is "/", the joined text starts with "//", which normalizing reduces
    // to one slash as it does for the result.
    pathNormalize(norm, 0);
    EXPECT_STREQ(buf, norm);
}

TEST(Strings, SplitNextWithAndWithoutCut)
{
    char text[] = "  one, two,,three ";
    char *cursor = nullptr;
    std::vector<std::string> tokens;
    // The text is passed once, then nullptr continues from the cursor. Cutting ends each token
    // inside the array itself, and a run of separators such as ",," yields no empty token.
    for (char *t = stringSplitNext(text, " ,", &cursor, 1); t; t = stringSplitNext(nullptr, " ,", &cursor, 1))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(cursor, nullptr);

    char keep[] = "a b c";
    cursor = nullptr;
    std::vector<std::string> rest;
    for (char *t = stringSplitNext(keep, " ", &cursor, 0); t; t = stringSplitNext(nullptr, " ", &cursor, 0))
        rest.push_back(t);
    EXPECT_EQ(rest, (std::vector<std::string>{"a b c", "b c", "c"})) << "without cut each token runs to the end";
    EXPECT_STREQ(keep, "a b c");
    EXPECT_EQ(stringSplitNext(nullptr, " ", &cursor, 0), nullptr);
}

TEST(Strings, SuffixCaseAndLists)
{
    char buf[32];
    EXPECT_EQ(0, fileNameAddSuffix(buf, sizeof(buf), "E1L1.MAP", ".map"));
    EXPECT_STREQ(buf, "E1L1.MAP");
    EXPECT_EQ(0, fileNameAddSuffix(buf, sizeof(buf), "E1L1", ".map"));
    EXPECT_STREQ(buf, "E1L1.map");
    // "E1L1.map" needs 9 bytes. With 6, five characters and the terminator fit, and the return
    // value 1 reports the cut.
    char small[6];
    EXPECT_EQ(1, fileNameAddSuffix(small, sizeof(small), "E1L1", ".map"));
    EXPECT_STREQ(small, "E1L1.");

    char up[] = "MiXeD1";
    EXPECT_STREQ(stringToUpper(up), "MIXED1");
    EXPECT_STREQ(stringToLower(up), "mixed1");
    EXPECT_EQ(stringToLower(nullptr), nullptr);

    const char *names[] = {"alpha", "Beta"};
    EXPECT_EQ(1, stringListContains(2, names, "BETA"));
    EXPECT_EQ(0, stringListContains(2, names, "gamma"));
    EXPECT_EQ(0, stringListContains(2, names, nullptr));

    // The list is global, so the count of 2 holds only if it was empty before. Freeing it at the
    // end lets the test repeat in one process.
    clipMapListAdd("a.map");
    clipMapListAdd("b.map");
    ASSERT_EQ(clipMapList.count, 2);
    EXPECT_STREQ(clipMapList.names[1], "b.map");
    nameListFree(&clipMapList);
    EXPECT_EQ(clipMapList.count, 0);
}

TEST(Buffers, FillCopyAndRamps)
{
    uint8_t b[8] = {};
    // The length is in bytes and the pattern goes in low byte first: six bytes take one whole
    // pattern and then 0x11, 0x22. The last two bytes must stay 0, and a zero or negative length
    // returns 0.
    EXPECT_EQ(2, bufferFillPattern32(b, 6, 0x44332211));
    const uint8_t want[8] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0, 0};
    EXPECT_EQ(0, memcmp(b, want, 8));
    EXPECT_EQ(0, bufferFillPattern32(b, 0, 1));
    EXPECT_EQ(0, bufferFillPattern32(b, -3, 1));

    const uint8_t src[5] = {1, 2, 3, 4, 5};
    uint8_t rev[5];
    // The source pointer names the last byte, and reading runs backwards from there.
    bufferCopyReverse(src + 4, rev, 5);
    const uint8_t wantRev[5] = {5, 4, 3, 2, 1};
    EXPECT_EQ(0, memcmp(rev, wantRev, 5));

    int32_t words[3];
    bufferFillWords(words, 3, -7);
    EXPECT_EQ(words[2], -7);
    int32_t other[3] = {1, 2, 3};
    bufferSwapWords(words, other, 3);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(other[0], -7);

    int16_t s[4];
    // Start and step are 16.16 fixed point. From -0.5 in steps of 1.0, the first value shifts down
    // to -1 rather than 0, and the fourth is 2.5, stored as 2.
    bufferLerpShorts(s, 4, -0x8000, 0x10000);
    EXPECT_EQ(s[0], -1) << "the shift is arithmetic";
    EXPECT_EQ(s[3], 2);
    int32_t r[3];
    // Starting at 1.0 with a step of 1.5 gives 1.0, 2.5 and 4.0, so the fraction is carried along
    // although each stored value drops it.
    bufferLerpInts(r, 3, 0x10000, 0x18000);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 2);
    EXPECT_EQ(r[2], 4);
}

TEST(Memory, PageSizeAndMapping)
{
    int32_t page = memoryPageSize();
    EXPECT_GT(page, 0);
    // A system with pages above 16384 bytes would fail here.
    EXPECT_LE(page, 16384);
    EXPECT_EQ(page, memoryPageSize());
    void *m = memoryMapAnonymous(nullptr, 65536);
    ASSERT_NE(m, nullptr);
    memset(m, 0xAB, 65536);
    EXPECT_EQ(1, memoryUnmap(m, 65536));
    void *a = memoryAllocAligned(100);
    EXPECT_EQ((uintptr_t)a % (uintptr_t)page, 0u);
    free(a);
}

TEST(Directories, ListsEntriesWithStatus)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and is copied
    // to dir only afterwards.
    char tmpl[] = "/tmp/thornvel-dir-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    FILE *f = fopen((dir + "/five.txt").c_str(), "wb");
    fwrite("12345", 1, 5, f);
    fclose(f);
    mkdir((dir + "/sub").c_str(), 0755);

    DirListing *l = dirOpen(dir.c_str());
    ASSERT_NE(l, nullptr);
    // Directory order is not fixed and other entries such as "." may appear, so the loop looks for
    // names and records what it saw.
    bool sawFile = false, sawDir = false;
    while (DirEntryInfo *e = dirReadEntry(l))
    {
        if (!strcmp(e->name, "five.txt"))
        {
            sawFile = true;
            EXPECT_EQ(e->size, 5u);
            EXPECT_EQ(e->nameLength, 8);
            EXPECT_TRUE(S_ISREG(e->mode));
            EXPECT_GT(e->mtime, 0);
        }
        if (!strcmp(e->name, "sub"))
        {
            sawDir = true;
            EXPECT_TRUE(S_ISDIR(e->mode));
        }
    }
    EXPECT_EQ(dirReadEntry(l), nullptr) << "the end stays the end";
    EXPECT_EQ(0, dirClose(l));
    EXPECT_TRUE(sawFile && sawDir);
    EXPECT_EQ(dirOpen((dir + "/missing").c_str()), nullptr);
    // rmdir removes only empty directories, so the contents go first.
    remove((dir + "/five.txt").c_str());
    rmdir((dir + "/sub").c_str());
    rmdir(dir.c_str());
}

// Out of memory: the callback gets line 0 and "???", and without one the process ends with 1.
void recordingCallback(int32_t line, const char *file, const char *function)
{
    // Written to stderr because the death test matches its pattern against that stream. Exit code
    // 3 tells this path from the plain exit with 1.
    fprintf(stderr, "callback %d %s %s\n", line, file, function);
    exit(3);
}

TEST(AllocFailure, CallsCallbackThenExits)
{
    // The statement runs in a child process, so neither the exit nor the installed handler reaches
    // the other tests. The question marks are escaped because the expected text is a regular
    // expression.
    EXPECT_EXIT(
        {
            memorySetAllocFailedHandler(recordingCallback);
            memoryAllocFailed();
        },
        ::testing::ExitedWithCode(3), "callback 0 \\?\\?\\? \\?\\?\\?");
    EXPECT_EXIT(
        {
            memorySetAllocFailedHandler(nullptr);
            memoryAllocFailed();
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
