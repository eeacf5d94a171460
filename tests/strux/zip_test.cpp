// Zip archives made by the zip tool and by Python's zipfile, read back through the archive reader and
// the group-file system; damaged archives are refused without reading out of bounds.
#include "zip.h"

#include "cache1d.h"
#include "capture.h"
#include "files_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sys/stat.h>

using datawriter::Bytes;
using datawriter::bytesOf;

namespace
{

// Sources of the fixtures: incompressible, text-like, long runs, empty, and more than the 32 KiB window.
std::map<std::string, Bytes> sourceFiles()
{
    // The fixed seed repeats the same draws on each run. The fixtures share one generator, so an
    // extra draw in an earlier one changes the contents of those after it.
    std::mt19937 rng(1234);
    std::map<std::string, Bytes> files;
    Bytes noise(70000);
    for (auto &b : noise)
        b = (uint8_t)rng();
    files["noise.bin"] = noise;
    std::string text;
    const char *words[] = {"sector ", "wall ", "sprite ", "tile ", "palette ", "\n", "lotag ", "hitag "};
    // The loop stops at the first length of 300000 or more. The longest word has 8 characters, so
    // the text ends at 300007 at most; tests take the length from the map and not from this limit.
    while (text.size() < 300000)
        text += words[rng() % 8];
    files["words.txt"] = bytesOf(text);
    Bytes runs;
    // Each step adds 1 to 300 copies of one value from 0 to 3. Neighbouring steps may draw the
    // same value, so a run can grow longer than 300.
    while (runs.size() < 100000)
        runs.insert(runs.end(), 1 + rng() % 300, (uint8_t)(rng() % 4));
    files["runs.dat"] = runs;
    files["empty.txt"] = {};
    files["tiny.txt"] = bytesOf("x");
    return files;
}

// Success is the empty string, so that a caller comparing with "" gets the whole failing command
// in the test's message.
std::string run(const std::string &command)
{
    int r = system(command.c_str());
    return r == 0 ? "" : "command failed: " + command;
}

class ZipTest : public FilesTest
{
  protected:
    std::map<std::string, Bytes> sources = sourceFiles();
    // The map iterates in name order, which puts empty.txt first; the bzip2 test relies on that.
    // Each name brings its own leading space, so the result can be appended straight to a command.
    // The names go to the shell unquoted and must hold no spaces or shell characters.
    std::string fileNames()
    {
        std::string all;
        for (auto &[name, data] : sources)
            all += " " + name;
        return all;
    }
    void SetUp() override
    {
        // This override replaces the base SetUp, so the base part has to be called by hand before
        // the scratch directory is used.
        FilesTest::SetUp();
        // The folder must exist before the sources are written into it. A fatal failure here keeps
        // the test body from running.
        ASSERT_EQ(0, mkdir(scratch.file("src").c_str(), 0755));
        for (auto &[name, data] : sources)
            scratch.write("src/" + name, data);
    }
    // Builds an archive in the scratch directory with the zip tool (-0, -9) or the Python helper.
    void makeZip(const std::string &out, const std::string &kind)
    {
        // Changing into src makes zip store bare names such as words.txt, without a folder in
        // front. The output path comes from scratch.file and not from that folder.
        std::string cmd;
        if (kind == "-0" || kind == "-9")
            cmd =
                "cd '" + scratch.file("src") + "' && zip -q -X " + kind + " '" + scratch.file(out) + "'" + fileNames();
        else
            cmd = "/usr/bin/python3 '" THORNVEL_SOURCE_DIR "/tests/strux/zip_fixtures.py' " + kind + " '" +
                  scratch.file(out) + "' '" + scratch.file("src") + "'" + fileNames();
        // A fatal assertion leaves only this helper. The calling test goes on and then fails at
        // its own check of the archive.
        ASSERT_EQ("", run(cmd));
    }
    // Every entry through the group-file system: whole, in 1000-byte pieces and from random offsets.
    void expectEntriesReadBack(const char *label)
    {
        std::mt19937 rng(99);
        for (auto &[name, data] : sources)
        {
            GroupHandle h = groupFileOpen(name.c_str(), 2);
            ASSERT_GE(h, 0) << label << ": " << name;
            EXPECT_EQ(1, groupHandleIsArchive(h));
            EXPECT_EQ((int32_t)data.size(), groupFileLength(h)) << label << ": " << name;
            // One byte more than the entry is asked for, so a read that ran past the entry's end
            // would return a count that is too large.
            std::string whole(data.size() + 1, '\0');
            EXPECT_EQ((int32_t)data.size(), kread(h, whole.data(), (int32_t)whole.size())) << label << ": " << name;
            EXPECT_EQ(std::string(data.begin(), data.end()), whole.substr(0, data.size())) << label << ": " << name;
            klseek(h, 0, 0);
            EXPECT_EQ(std::string(data.begin(), data.end()), readAll(h, 1000)) << label << ": " << name;
            // The empty entry skips the random reads, since the modulo by its size would divide by
            // zero.
            for (int i = 0; i < 12 && !data.empty(); i++)
            {
                int32_t at = (int32_t)(rng() % data.size());
                int32_t n = 1 + (int32_t)(rng() % 5000);
                // A read that crosses the end is cut short. For tiny.txt, with 1 byte, the offset
                // is 0 and any request from 1 to 5000 must return 1.
                int32_t expect = std::min<int32_t>(n, (int32_t)data.size() - at);
                std::string piece((size_t)n, '\0');
                ASSERT_EQ(at, klseek(h, at, 0));
                ASSERT_EQ(expect, kread(h, piece.data(), n)) << label << ": " << name << " at " << at;
                EXPECT_EQ(0, memcmp(piece.data(), data.data() + at, (size_t)expect))
                    << label << ": " << name << " at " << at;
            }
            groupFileClose(h);
        }
    }
};

TEST_F(ZipTest, ZipToolArchivesReadBackIdentical)
{
    for (const char *level : {"-0", "-9"})
    {
        // Both rounds use the same file name. The zip tool updates an existing archive, so the
        // second round replaces the entries of the first.
        makeZip("data.zip", level);
        EXPECT_EQ(GROUP_ADDED_ARCHIVE, groupFileAdd("data.zip")) << level;
        expectEntriesReadBack(level);
        // The list of archives outlives a round. Without this the second level could be answered
        // from the archive added for the first.
        archiveFreeAll();
    }
}

TEST_F(ZipTest, ArchiveCommentIsListedByWalkingLocalHeaders)
{
    makeZip("comment.zip", "comment");
    // The archive is added directly here and not by groupFileAdd, yet its entries are then read
    // through the group-file system, so both share one list of archives.
    EXPECT_EQ(0, archiveAdd(scratch.file("comment.zip").c_str()));
    expectEntriesReadBack("comment");
}

TEST_F(ZipTest, Bzip2EntryIsRefusedWithAMessage)
{
    makeZip("bz.zip", "bzip2");
    // Adding succeeds because the method matters only when an entry is opened; the refusal is
    // expected below.
    EXPECT_EQ(0, archiveAdd(scratch.file("bz.zip").c_str()));
    ConsoleCapture capture;
    // The first name (empty.txt) is the bzip2 entry.
    EXPECT_EQ(-1, groupFileOpen("empty.txt", 2));
    EXPECT_NE(std::string::npos, capture.take().find("uses compression method 12, which cannot be read"));
    // One unreadable entry must not spoil its neighbours in the same archive.
    GroupHandle h = groupFileOpen("words.txt", 2);
    ASSERT_GE(h, 0);
    EXPECT_EQ(std::string(sources["words.txt"].begin(), sources["words.txt"].end()), readAll(h));
    groupFileClose(h);
}

TEST_F(ZipTest, ArchivesComeBeforeGroupsAndAfterDisk)
{
    makeZip("data.zip", "-9");
    scratch.write("g.grp", datawriter::groupFileBytes({{"TINY.TXT", bytesOf("from the group")}}));
    // The group is added before the archive, yet the archive's entry wins below. The order of the
    // calls therefore does not decide the precedence between the two kinds.
    ASSERT_EQ(0, groupFileAdd("g.grp"));
    ASSERT_EQ(GROUP_ADDED_ARCHIVE, groupFileAdd("data.zip"));
    EXPECT_EQ("x", readFile("TINY.TXT", 0));
    EXPECT_EQ("x", readFile("/tiny.txt", 2));
    EXPECT_EQ("from the group", readFile("tiny.txt", 1)) << "mode 1 reads only the first group";
    // The file is written after the earlier reads, so the same name and mode that gave "x" now
    // give the disk's text.
    scratch.write("tiny.txt", "from the disk");
    EXPECT_EQ("from the disk", readFile("tiny.txt", 0));
}

TEST_F(ZipTest, PipedNamesFindOnlyArchiveEntries)
{
    makeZip("data.zip", "-9");
    ASSERT_EQ(0, archiveAdd(scratch.file("data.zip").c_str()));
    scratch.write("loose.txt", "loose");
    EXPECT_NE(nullptr, archiveOpen("|WORDS.TXT")) << "capitals find the lower-case entry";
    EXPECT_EQ((int32_t)sources["words.txt"].size(), archiveLength());
    // The file exists on disk, but the pipe limits the search to archives. The same path without
    // the pipe opens in the next step.
    EXPECT_EQ(nullptr, archiveOpen(("|" + scratch.file("loose.txt")).c_str()));
    EXPECT_NE(nullptr, archiveOpen(scratch.file("loose.txt").c_str()));
    EXPECT_EQ(5, archiveLength());
    archiveClose();
    // With nothing open, a seek fails with -1 while a read returns 0 bytes, even for a null
    // buffer.
    EXPECT_EQ(-1, archiveSeek(0, 0));
    EXPECT_EQ(0, archiveRead(nullptr, 10));
}

TEST_F(ZipTest, SeeksClampAndBackwardSeeksReinflate)
{
    makeZip("data.zip", "-9");
    ASSERT_EQ(0, archiveAdd(scratch.file("data.zip").c_str()));
    const Bytes &words = sources["words.txt"];
    ASSERT_NE(nullptr, archiveOpenEntry("words.txt"));
    // Origin 2 counts from the end, so this asks for 10 bytes beyond it.
    EXPECT_EQ((int32_t)words.size(), archiveSeek(10, 2)) << "past the end clamps to the length";
    char c;
    EXPECT_EQ(0, archiveRead(&c, 1));
    // Origin 0 counts from the start; a negative target clamps to 0 and is not reported as an
    // error.
    EXPECT_EQ(0, archiveSeek(-5, 0));
    std::string buf(1000, '\0');
    ASSERT_EQ(200000, archiveSeek(200000, 0));
    ASSERT_EQ(1000, archiveRead(buf.data(), 1000));
    EXPECT_EQ(0, memcmp(buf.data(), words.data() + 200000, 1000));
    // More than the window behind: inflated again from the start.
    ASSERT_EQ(100, archiveSeek(100, 0));
    ASSERT_EQ(1000, archiveRead(buf.data(), 1000));
    EXPECT_EQ(0, memcmp(buf.data(), words.data() + 100, 1000));
    EXPECT_EQ(1100, archiveTell());
    archiveClose();
}

TEST_F(ZipTest, InterleavedArchiveHandlesTakeTurns)
{
    makeZip("data.zip", "-9");
    ASSERT_EQ(GROUP_ADDED_ARCHIVE, groupFileAdd("data.zip"));
    // Both entries stay open at once and are read in turn, so each handle has to keep its own
    // position.
    GroupHandle a = groupFileOpen("words.txt", 0), b = groupFileOpen("noise.bin", 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    std::string ra, rb, buf(777, '\0');
    for (;;)
    {
        int32_t na = kread(a, buf.data(), 777);
        // An error count of -1 would turn into a huge size_t and break the append, so it is raised
        // to 0.
        ra.append(buf.data(), (size_t)std::max(na, 0));
        int32_t nb = kread(b, buf.data(), 777);
        rb.append(buf.data(), (size_t)std::max(nb, 0));
        // The entries end at different times. The 70000 noise bytes take 90 full reads of 777 and
        // one of 70, after which that handle keeps returning 0 while the longer text goes on.
        if (na <= 0 && nb <= 0)
            break;
    }
    EXPECT_EQ(std::string(sources["words.txt"].begin(), sources["words.txt"].end()), ra);
    EXPECT_EQ(std::string(sources["noise.bin"].begin(), sources["noise.bin"].end()), rb);
    EXPECT_EQ((int32_t)ra.size(), groupFileTell(a));
    groupFileClose(a);
    // Closing one handle must leave the other usable.
    EXPECT_EQ((int32_t)sources["noise.bin"].size(), groupFileLength(b));
    groupFileClose(b);
}

TEST_F(ZipTest, GroupFilesAreArchivesToo)
{
    scratch.write("g.grp", datawriter::groupFileBytes({{"A.TXT", bytesOf("alpha")}, {"B.TXT", bytesOf("beta")}}));
    ASSERT_EQ(0, archiveAdd(scratch.file("g.grp").c_str()));
    ASSERT_NE(nullptr, archiveOpenEntry("b.txt"));
    char buf[8] = {};
    // Eight bytes are asked for and the entry has four. The zeroed buffer supplies the terminator
    // for the string comparison.
    EXPECT_EQ(4, archiveRead(buf, 8));
    EXPECT_STREQ("beta", buf);
    archiveClose();
    // A damaged group lists nothing.
    Bytes bad = datawriter::groupFileBytes({{"C.TXT", bytesOf("gamma")}});
    // The signature takes 12 bytes and the count 4, so the first entry starts at 16 and its size
    // follows the 12-byte name, at 28. The size changes from 5 to 200 while only 5 data bytes
    // follow.
    bad[16 + 12] = 200;
    scratch.write("bad.grp", bad);
    EXPECT_EQ(-1, archiveAdd(scratch.file("bad.grp").c_str()));
    EXPECT_EQ(0, archiveHasEntry("C.TXT"));
}

TEST_F(ZipTest, UnopenablePathsBecomeSearchDirectories)
{
    ASSERT_EQ(0, mkdir(scratch.file("extra").c_str(), 0755));
    scratch.write("extra/inside.txt", "inside");
    // The result is -1 although the call has an effect: the folder is searched from now on. A
    // caller cannot take -1 to mean that nothing changed.
    EXPECT_EQ(-1, archiveAdd(scratch.file("extra").c_str()));
    ASSERT_NE(nullptr, archiveOpenEntry("inside.txt"));
    EXPECT_EQ(6, archiveLength());
    archiveClose();
    EXPECT_EQ(nullptr, archiveOpenEntry("|inside.txt")) << "a piped name stays an archive name";
}

TEST_F(ZipTest, FindListsDiskThenArchiveEntries)
{
    makeZip("data.zip", "-0");
    ASSERT_EQ(0, archiveAdd(scratch.file("data.zip").c_str()));
    // These are made after the archive, so they exist only on disk. Neither the folder nor the dot
    // file may appear in the expected list.
    ASSERT_EQ(0, mkdir(scratch.file("src/sub").c_str(), 0755));
    scratch.write("src/.hidden.txt", "");
    archiveFindBegin((scratch.file("src") + "/*.txt").c_str());
    std::vector<std::string> disk, archive;
    char out[ARCHIVE_FIND_OUT_SIZE];
    while (archiveFindNext(out))
    {
        if (out[0] == '|')
            archive.push_back(out);
        else
        {
            EXPECT_TRUE(archive.empty()) << "disk names come first";
            disk.push_back(out);
        }
    }
    // The order within the disk names is not part of the contract, so both sides are compared
    // sorted.
    std::sort(disk.begin(), disk.end());
    std::vector<std::string> expectDisk = {scratch.file("src/empty.txt"), scratch.file("src/tiny.txt"),
                                           scratch.file("src/words.txt")};
    EXPECT_EQ(expectDisk, disk);
    EXPECT_TRUE(archive.empty()) << "archive names are matched whole against the whole pattern";

    archiveFindBegin("*.TXT");
    archive.clear();
    // Disk matches for this pattern are passed over; only the piped names are checked.
    while (archiveFindNext(out))
        if (out[0] == '|')
            archive.push_back(out);
    std::sort(archive.begin(), archive.end());
    std::vector<std::string> expectArchive = {"|empty.txt", "|tiny.txt", "|words.txt"};
    EXPECT_EQ(expectArchive, archive);

    // The list reports its source in a field, so the name comes without the pipe. The caller frees
    // the list.
    FileListEntry *list = fileListMatching("", "*.bin", FILELIST_FILES);
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ("noise.bin", list->name);
    EXPECT_EQ(FILELIST_SOURCE_ARCHIVE, list->source);
    fileListFreeEntries(list);
}

// The last case marks the matcher's limit. Trying every split would let the star take "abc" and
// then match "abd", but the expected result is 0. The first case shows that letter case is
// ignored, and "abc" against "ab" that the whole text must be used up.
TEST(ArchiveWildcard, MatchesWithoutBacktracking)
{
    struct Case
    {
        const char *text, *pattern;
        int expect;
    } cases[] = {
        {"E1L1.MAP", "*.map", 1},
        {"axxb", "a*b", 1},
        {"axbxc", "a*b", 0},
        {"", "?", 0},
        {"", "", 1},
        {"", "*", 1},
        {"abc", "a?c", 1},
        {"abc", "*", 1},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"abab", "*b", 1},
        {"a.b.c", "*.c", 1},
        {"tiles000.art", "TILES*.ART", 1},
        {"x.grp", "*.zip", 0},
        {"abcabd", "*abd", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expect, archiveWildcardMatch(c.text, c.pattern)) << c.text << " against " << c.pattern;
}

// Hand-made archives with lengths and offsets that point outside the file.
Bytes localHeader(const std::string &name, const Bytes &data, uint16_t method, uint32_t compressed, uint32_t size)
{
    Bytes b;
    // Written low byte first, this gives the bytes P, K, 3, 4.
    datawriter::putLE32(b, 0x04034B50);
    datawriter::putLE16(b, 20);
    // Zero flags mean that the sizes stand in this header and not in a descriptor after the data.
    datawriter::putLE16(b, 0);
    datawriter::putLE16(b, method);
    datawriter::putLE32(b, 0);
    // The CRC stays 0 whatever the data is. The well-formed case still reads back, so a reader
    // that began to check CRCs would need real values here.
    datawriter::putLE32(b, 0);
    // Both sizes come from the caller and not from the data, so that a case can claim more than
    // the file holds.
    datawriter::putLE32(b, compressed);
    datawriter::putLE32(b, size);
    datawriter::putLE16(b, (uint16_t)name.size());
    datawriter::putLE16(b, 0);
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes centralHeader(const std::string &name, uint32_t localOffset, uint16_t nameLength)
{
    Bytes b;
    datawriter::putLE32(b, 0x02014B50);
    // These bytes cover the versions, flags, method, time, CRC and both sizes. They stay zero even
    // in the well-formed case, so the reader has to get the method and sizes from the local
    // header.
    b.insert(b.end(), 24, 0);
    // The length is a separate argument, so it can disagree with the name written below, as with
    // 60000 for "a.txt".
    datawriter::putLE16(b, nameLength);
    datawriter::putLE16(b, 0);
    datawriter::putLE16(b, 0);
    b.insert(b.end(), 8, 0);
    datawriter::putLE32(b, localOffset);
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

Bytes endRecord(uint16_t count, uint32_t cdOffset)
{
    Bytes b;
    datawriter::putLE32(b, 0x06054B50);
    // Two disk numbers and the count of entries on this disk; only the total count that follows is
    // set.
    b.insert(b.end(), 6, 0);
    datawriter::putLE16(b, count);
    datawriter::putLE32(b, 0);
    datawriter::putLE32(b, cdOffset);
    datawriter::putLE16(b, 0);
    return b;
}

Bytes zipOf(const Bytes &local, const Bytes &central, uint16_t count, int64_t cdOffset = -1)
{
    Bytes z = local;
    z.insert(z.end(), central.begin(), central.end());
    // A negative offset means the true one, right after the local part. For the stored a.txt that
    // is 30 header bytes, 5 of name and 5 of data, so 40.
    Bytes end = endRecord(count, (uint32_t)(cdOffset < 0 ? local.size() : cdOffset));
    z.insert(z.end(), end.begin(), end.end());
    return z;
}

TEST_F(FilesTest, DamagedZipsAreRefusedSafely)
{
    Bytes data = bytesOf("hello");
    Bytes good = localHeader("a.txt", data, 0, 5, 5);
    // Listing and opening are judged apart. An archive may be added with 0 and still refuse its
    // entry, because the entry's sizes and offset are checked when it is opened.
    struct Case
    {
        const char *what;
        Bytes bytes;
        int32_t added; // archiveAdd's result
        bool opens;    // whether a.txt then opens
    } cases[] = {
        {"well formed", zipOf(good, centralHeader("a.txt", 0, 5), 1), 0, true},
        {"stored size past the end", zipOf(localHeader("a.txt", data, 0, 5, 500), centralHeader("a.txt", 0, 5), 1), 0,
         false},
        {"compressed size past the end",
         zipOf(localHeader("a.txt", data, 8, 0x7FFFFFF0, 5), centralHeader("a.txt", 0, 5), 1), 0, false},
        {"local offset past the end", zipOf(good, centralHeader("a.txt", 999999, 5), 1), 0, false},
        // An end record pointing outside the file is not trusted: the local headers are walked instead.
        {"central directory offset past the end", zipOf(good, centralHeader("a.txt", 0, 5), 1, 0x7FFFFFFF), 0, true},
        {"name longer than the file", zipOf(good, centralHeader("a.txt", 0, 60000), 1), 0, false},
        {"count larger than the headers", zipOf(good, centralHeader("a.txt", 0, 5), 500), 0, true},
        {"no end record, local sizes past the end",
         [&]
         {
             // With no central directory the headers have to be walked, and the claimed 0xFFFFFF
             // bytes run past a file of 40.
             Bytes z = localHeader("a.txt", data, 0, 0xFFFFFF, 5);
             return z;
         }(),
         -1, false},
        {"no end record, unknown signature",
         [&]
         {
             // The first entry is intact, but the four bytes after it start no known record, so
             // the whole file is refused.
             Bytes z = good;
             datawriter::putLE32(z, 0x12345678);
             return z;
         }(),
         -1, false},
        {"only a signature", bytesOf("PK\x03\x04"), -1, false},
    };
    for (const Case &c : cases)
    {
        // Each case reuses the names t.zip and a.txt, so an archive left from the case before
        // could answer for this one.
        archiveFreeAll();
        scratch.write("t.zip", c.bytes);
        ConsoleCapture capture;
        EXPECT_EQ(c.added, archiveAdd(scratch.file("t.zip").c_str())) << c.what;
        FILE *f = archiveOpenEntry("a.txt");
        EXPECT_EQ(c.opens, f != nullptr) << c.what;
        if (f)
        {
            char buf[16] = {};
            EXPECT_EQ(5, archiveRead(buf, 16)) << c.what;
            EXPECT_STREQ("hello", buf) << c.what;
        }
        // This also runs when the entry did not open, so closing with nothing open has to be
        // harmless.
        archiveClose();
    }
    // Through groupFileAdd a zip that cannot be listed is a failure.
    scratch.write("bad.zip", bytesOf("PK\x03\x04"));
    EXPECT_EQ(-1, groupFileAdd("bad.zip"));
}

TEST_F(FilesTest, CorruptDeflateDataReadsAsAnError)
{
    // A stored block whose length and complement disagree, behind a deflate header.
    Bytes body = {0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'};
    // The sizes in the header are true, 10 bytes packed and 5 unpacked, so adding and opening
    // succeed and the fault shows only while inflating. A length of 5 would need the complement FA
    // FF, and the body has 00 00.
    Bytes z = zipOf(localHeader("a.txt", body, 8, (uint32_t)body.size(), 5), centralHeader("a.txt", 0, 5), 1);
    scratch.write("c.zip", z);
    ASSERT_EQ(0, archiveAdd(scratch.file("c.zip").c_str()));
    ASSERT_NE(nullptr, archiveOpenEntry("a.txt"));
    char buf[8];
    // Broken data gives -1, which keeps it apart from the 0 of a normal end.
    EXPECT_EQ(-1, archiveRead(buf, 5));
    archiveClose();
}

} // namespace
