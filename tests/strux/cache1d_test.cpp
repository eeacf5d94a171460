// Group files, SSI archives, search paths, handles and file lists.
#include "cache1d.h"

#include "capture.h"
#include "files_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using datawriter::Bytes;
using datawriter::bytesOf;
using datawriter::groupFileBytes;
using datawriter::NamedFile;

namespace
{

// Gives bytes that tell their own position: start, start + 1 and so on, wrapping after 255. A read
// from the wrong offset then fails the comparison, unless it is off by a multiple of 256.
Bytes counting(size_t n, uint8_t start = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(start + i);
    return b;
}

TEST_F(FilesTest, NewestGroupAndLastEntryOfANameWin)
{
    scratch.write("first.grp", groupFileBytes({{"SHARED.TXT", bytesOf("first group")},
                                               {"ONLY1.TXT", bytesOf("only in the first")}}));
    scratch.write("second.grp", groupFileBytes({{"shared.txt", bytesOf("second group, early")},
                                                {"SHARED.TXT", bytesOf("second group, late")}}));
    // The return value is the group's index in order of adding. Lookup runs the other way, from
    // the newest group to the oldest and from the last entry of a group to the first.
    ASSERT_EQ(0, groupFileAdd("first.grp"));
    ASSERT_EQ(1, groupFileAdd("second.grp"));
    EXPECT_EQ("second group, late", readFile("SHARED.TXT"));
    EXPECT_EQ("only in the first", readFile("only1.txt"));
    // Mode 1 reads only the first group added.
    EXPECT_EQ("first group", readFile("SHARED.TXT", 1));
    GroupHandle h = groupFileOpen("shared.txt", 0);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(groupNameOfHandle(h), "second.grp");
    EXPECT_EQ(0, groupHandleIsArchive(h));
    groupFileClose(h);
}

TEST_F(FilesTest, NamesCompareWholeUpToTwelveCharacters)
{
    // TWELVECHARS1 has exactly 12 characters and fills the name field, which leaves no room for a
    // terminating zero. The compare must stop at the field's end, yet must not accept a longer
    // name that merely starts with these 12.
    scratch.write("names.grp", groupFileBytes({{"TWELVECHARS1", bytesOf("twelve")},
                                               {"SHORT", bytesOf("short")},
                                               {"SUB/FILE.TXT", bytesOf("with a slash")}}));
    ASSERT_EQ(0, groupFileAdd("names.grp"));
    struct Case
    {
        const char *name;
        const char *expect;
    } cases[] = {
        {"TWELVECHARS1", "twelve"}, // fills the whole name field
        {"twelvechars1", "twelve"},
        {"TWELVECHARS12", "<not found>"}, // 13 characters never match
        {"TWELVECHARS", "<not found>"},
        {"/short", "short"}, // leading slashes are ignored for groups
        {"//SHORT", "short"},
        {"SHORTER", "<not found>"},
        {"sub\\file.txt", "with a slash"}, // backslash folds to slash once a group is added
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expect, readFile(c.name)) << "opening " << c.name;
}

TEST_F(FilesTest, DiskIsSearchedBeforeGroupsInModeZeroOnly)
{
    scratch.write("tiles.grp", groupFileBytes({{"TILES000.ART", bytesOf("from the group")}}));
    ASSERT_EQ(0, groupFileAdd("tiles.grp"));
    scratch.write("TILES000.ART", "from the disk");
    // The upper-case variant on the search path is found before any group file.
    EXPECT_EQ("from the disk", readFile("tiles000.art", 0));
    EXPECT_EQ("from the group", readFile("tiles000.art", 1));
    EXPECT_EQ("from the group", readFile("tiles000.art", 2));
    EXPECT_EQ("<not found>", readFile("missing.art", 0));
    EXPECT_EQ(-1, groupFileOpen(nullptr, 0));
    EXPECT_EQ(1, fileCanOpen("TILES000.ART", 2));
    EXPECT_EQ(0, fileCanOpen("missing.art", 0));
}

TEST_F(FilesTest, EntryReadsClipAndSeeksFollowTheEntry)
{
    // The entry sits between two others, so a wrong base offset or a missing clip would return
    // bytes of a neighbour. Its own bytes run from 1 to 100.
    Bytes before(50, 'B'), entry = counting(100, 1), after(50, 'A');
    scratch.write("clip.grp", groupFileBytes({{"BEFORE", before}, {"ENTRY", entry}, {"AFTER", after}}));
    ASSERT_EQ(0, groupFileAdd("clip.grp"));
    GroupHandle h = groupFileOpen("ENTRY", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(100, groupFileLength(h));
    uint8_t buf[200];
    EXPECT_EQ(30, klseek(h, 30, 0));
    EXPECT_EQ(70, kread(h, buf, 100)) << "a read stops at the end of the entry";
    EXPECT_EQ(0, memcmp(buf, entry.data() + 30, 70));
    EXPECT_EQ(0, kread(h, buf, 100)) << "nothing is left";
    // Whence 2 counts from the entry's end and not from the end of the group file: 100 - 4 = 96.
    EXPECT_EQ(96, klseek(h, -4, 2));
    EXPECT_EQ(96, groupFileTell(h));
    EXPECT_EQ(150, klseek(h, 50, 2)) << "seeks past the end are allowed; reads there give nothing";
    EXPECT_EQ(0, kread(h, buf, 10));
    EXPECT_EQ(10, klseek(h, 10, 0));
    // Whence 1 counts from the current position, 10 + 10 = 20. The calls that follow are refused
    // or ignored, so 20 must still hold when groupFileTell is checked below.
    EXPECT_EQ(20, klseek(h, 10, 1));
    EXPECT_EQ(20, klseek(h, 5, 7)) << "an unknown whence leaves the position";
    // A position before the entry is refused and never reads the entry before it.
    EXPECT_EQ(-1, klseek(h, -10, 0));
    // 100 - 200 gives -100, a position before the entry, so a negative result is refused for
    // whence 2 as well as for whence 0.
    EXPECT_EQ(-1, klseek(h, -200, 2));
    EXPECT_EQ(20, groupFileTell(h));
    ASSERT_EQ(4, kread(h, buf, 4));
    EXPECT_EQ(0, memcmp(buf, entry.data() + 20, 4));
    groupFileClose(h);
    // The handle number is still in range here, so it is the closed state of the slot that has to
    // be noticed.
    EXPECT_EQ(0, kread(h, buf, 4)) << "a closed handle reads nothing";
    EXPECT_EQ(-1, klseek(h, 0, 0));
    // -1 and 64 lie just outside the handle range of 0 to 63. The test passes if both calls return
    // without doing harm.
    groupFileClose(-1);
    groupFileClose(64);
}

TEST_F(FilesTest, InterleavedHandlesKeepTheirPositions)
{
    Bytes a = counting(5000, 0), b = counting(7000, 100);
    scratch.write("two.grp", groupFileBytes({{"A.DAT", a}, {"B.DAT", b}}));
    ASSERT_EQ(0, groupFileAdd("two.grp"));
    GroupHandle ha = groupFileOpen("A.DAT", 0), hb = groupFileOpen("B.DAT", 0);
    ASSERT_GE(ha, 0);
    ASSERT_GE(hb, 0);
    EXPECT_EQ(GROUP_MAX_HANDLES - 1, ha) << "the highest free slot is taken first";
    Bytes ra, rb;
    uint8_t buf[333];
    // 30 rounds of 333 bytes ask for 9990, more than either entry holds, so both are read to their
    // end and the last rounds get 0. Entry A ends with a short read of 5 bytes after 15 full ones,
    // and entry B with 7 after 21.
    for (int i = 0; i < 30; i++)
    {
        // Both entries live in one group file. Taking turns shows that a handle keeps its own
        // position and does not go on from where the other one stopped.
        int32_t n = kread(ha, buf, sizeof(buf));
        ra.insert(ra.end(), buf, buf + n);
        n = kread(hb, buf, sizeof(buf));
        rb.insert(rb.end(), buf, buf + n);
    }
    EXPECT_EQ(a, ra);
    EXPECT_EQ(b, rb);
    groupFileClose(ha);
    groupFileClose(hb);
}

TEST_F(FilesTest, NestedGroupIsReadThroughItsParent)
{
    Bytes innerData = counting(3000, 9);
    Bytes inner = groupFileBytes({{"DEEP.DAT", innerData}, {"SHARED.TXT", bytesOf("inner")}});
    // The 77 bytes of padding give the inner group an odd start, so a forgotten offset shows. The
    // outer directory takes 16 + 3 * 16 = 64 bytes, which puts INNER.GRP at 141. DEEP.DAT follows
    // after the inner directory of 48 bytes, at 189 in the disk file.
    scratch.write(
        "outer.grp",
        groupFileBytes({{"PAD.DAT", Bytes(77, 'p')}, {"INNER.GRP", inner}, {"SHARED.TXT", bytesOf("outer")}}));
    ASSERT_EQ(0, groupFileAdd("outer.grp"));
    ASSERT_EQ(1, groupFileAdd("INNER.GRP")) << "not on disk: opened as an entry of the outer group";
    EXPECT_EQ(2, groupFileCount());
    EXPECT_EQ("inner", readFile("SHARED.TXT")) << "the nested group is the newer one";
    GroupHandle deep = groupFileOpen("DEEP.DAT", 0), pad = groupFileOpen("PAD.DAT", 0);
    ASSERT_GE(deep, 0);
    ASSERT_GE(pad, 0);
    EXPECT_STREQ("INNER.GRP", groupNameOfHandle(deep));
    uint8_t buf[1000];
    ASSERT_EQ(1000, kread(deep, buf, 1000));
    ASSERT_EQ(77, kread(pad, buf + 0, 200)) << "a read in between moves the shared descriptor";
    // The read of PAD.DAT left the descriptor somewhere else. The next read of DEEP.DAT is right
    // only if the offsets of both groups are added up again; it takes the last 1000 of the 3000
    // bytes.
    EXPECT_EQ(2000, klseek(deep, 2000, 0));
    ASSERT_EQ(1000, kread(deep, buf, 1000));
    EXPECT_EQ(0, memcmp(buf, innerData.data() + 2000, 1000));
    groupFileClose(deep);
    groupFileClose(pad);
}

TEST_F(FilesTest, NinthGroupIsRefused)
{
    // Fills the group table. The same entry name in every group shows later which one answers.
    for (int i = 0; i < GROUP_MAX_FILES; i++)
    {
        std::string name = "g" + std::to_string(i) + ".grp";
        scratch.write(name, groupFileBytes({{"N.TXT", bytesOf(std::to_string(i))}}));
        ASSERT_EQ(i, groupFileAdd(name.c_str()));
    }
    scratch.write("g8.grp", groupFileBytes({}));
    EXPECT_EQ(-1, groupFileAdd("g8.grp"));
    EXPECT_EQ(-1, groupFileAdd(nullptr));
    // The refused ninth group must not disturb the others: the newest of the eight still answers.
    EXPECT_EQ("7", readFile("N.TXT"));
    groupFilesShutdown();
    EXPECT_EQ(0, groupFileCount());
    EXPECT_EQ("<not found>", readFile("N.TXT"));
}

TEST_F(FilesTest, ShutdownFreesHandlesIntoGroups)
{
    scratch.write("a.grp", groupFileBytes({{"X", bytesOf("x")}}));
    ASSERT_EQ(0, groupFileAdd("a.grp"));
    GroupHandle h = groupFileOpen("X", 0);
    ASSERT_GE(h, 0);
    // Shutdown also closes handles that were opened from a group. The old number then behaves like
    // a closed handle: reads give 0, the length is -1 and the name is null.
    groupFilesShutdown();
    uint8_t c;
    EXPECT_EQ(0, kread(h, &c, 1));
    EXPECT_EQ(-1, groupFileLength(h));
    EXPECT_EQ(nullptr, groupNameOfHandle(h));
}

TEST_F(FilesTest, RenamedEntryIsFoundByItsNewName)
{
    scratch.write("r.grp", groupFileBytes({{"OLD.TXT", bytesOf("data")}}));
    ASSERT_EQ(0, groupFileAdd("r.grp"));
    // The new name has 13 characters and is cut to the 12 that the field holds, so it is found
    // without the final X.
    groupRenameEntry(0, 0, "RENAMEDNAME1X");
    EXPECT_EQ("<not found>", readFile("OLD.TXT"));
    EXPECT_EQ("data", readFile("RENAMEDNAME1"));
    // Neither an entry 5 nor a group 3 exists. The calls have no result to check, so the test
    // passes if they return.
    groupRenameEntry(0, 5, "IGNORED");
    groupRenameEntry(3, 0, "IGNORED");
}

// Group files whose counts, sizes or offsets do not fit the file are refused with a message.
TEST_F(FilesTest, DamagedGroupFilesAreRefused)
{
    // Takes the bytes by value, so the good file stays as it was for the next case. The number is
    // written in little-endian order, as the directory stores it.
    auto patch32 = [](Bytes b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    // The layout behind the offsets below: a 16-byte header with the count at 12, then 16 bytes an
    // entry with the size at 12, then the data. This file has 16 + 32 + 30 = 78 bytes. Data of TWO
    // start at 58, so a size of 21 would end at 79, one byte too far.
    Bytes good = groupFileBytes({{"ONE", Bytes(10, '1')}, {"TWO", Bytes(20, '2')}});
    struct Case
    {
        const char *what;
        Bytes bytes;
        const char *message;
    } cases[] = {
        {"count larger than the file", patch32(good, 12, 1000), "does not fit"},
        {"negative count", patch32(good, 12, 0x80000000u), "does not fit"},
        {"entry size past the end", patch32(good, 16 + 16 + 12, 21), "runs past its end"},
        {"negative entry size", patch32(good, 16 + 12, 0xFFFFFFF0u), "runs past its end"},
        {"huge entry size", patch32(good, 16 + 12, 0x7FFFFFFFu), "runs past its end"},
        {"cut short", Bytes(good.begin(), good.end() - 1), "runs past its end"},
        {"directory cut short", Bytes(good.begin(), good.begin() + 40), "does not fit"},
    };
    int i = 0;
    for (const Case &c : cases)
    {
        std::string name = "bad" + std::to_string(i++) + ".grp";
        scratch.write(name, c.bytes);
        ConsoleCapture capture;
        EXPECT_EQ(-1, groupFileAdd(name.c_str())) << c.what;
        EXPECT_NE(std::string::npos, capture.take().find(c.message)) << c.what;
        // A refused file must not use up a slot. That is also why good.grp still gets index 0
        // after seven failures.
        EXPECT_EQ(0, groupFileCount()) << c.what;
    }
    scratch.write("good.grp", good);
    EXPECT_EQ(0, groupFileAdd("good.grp")) << "the undamaged form is accepted";
    EXPECT_EQ(std::string(20, '2'), readFile("TWO"));
}

TEST_F(FilesTest, GroupFileCutAfterAddingReadsShort)
{
    Bytes data = counting(1000);
    scratch.write("cut.grp", groupFileBytes({{"DATA", data}}));
    ASSERT_EQ(0, groupFileAdd("cut.grp"));
    // Keeps the header, the one directory entry and 400 of the 1000 data bytes. The group was
    // added before the cut, so the size of 1000 is already known and the open still succeeds.
    ASSERT_EQ(0, truncate(scratch.file("cut.grp").c_str(), 16 * 2 + 400));
    GroupHandle h = groupFileOpen("DATA", 0);
    ASSERT_GE(h, 0);
    std::string got = readAll(h, 300);
    EXPECT_EQ(400u, got.size()) << "only the bytes still on disk";
    EXPECT_EQ(0, memcmp(got.data(), data.data(), got.size()));
    EXPECT_EQ(0, klseek(h, 0, 0));
    // The result is the count really read, not the entry's length of 1000.
    EXPECT_EQ(400, fileReadAllToSharedBuffer(h));
    EXPECT_EQ(0, sharedFileBuffer[400]) << "the data end where the read ended";
    groupFileClose(h);
}

Bytes ssi(int version, const std::string &title, const std::vector<NamedFile> &entries)
{
    datawriter::SsiHeader header;
    header.version = version;
    header.title = title;
    header.version2Field = "v2";
    header.description[0] = "first line";
    // 70 characters fill a description completely; the table of bad headers below shows that a
    // length of 71 is refused. description[1] is not set here.
    header.description[2] = std::string(70, 'x');
    return datawriter::ssiFileBytes(header, entries);
}

TEST_F(FilesTest, SsiArchivesAreReadAndBadHeadersRefused)
{
    std::vector<NamedFile> entries = {
        {"E1L1.MAP", Bytes(33, 'm')}, {"LONGERTHAN12.TXT", bytesOf("cut name")}, {"LAST.TXT", bytesOf("last")}};
    for (int version : {1, 2})
    {
        Bytes b = ssi(version, "Add-on", entries);
        // Version 2 has 13 header bytes more, a length byte and 12 characters. An entry record
        // takes 121 bytes and the data are 33 + 8 + 4 = 45, so the files have 662 and 675 bytes.
        EXPECT_EQ((size_t)(version == 1 ? 254 : 267) + 121 * 3 + 33 + 8 + 4, b.size());
        scratch.write("addon.ssi", b);
        ASSERT_EQ(0, groupFileAdd("addon.ssi")) << "version " << version;
        EXPECT_EQ(std::string(33, 'm'), readFile("E1L1.MAP"));
        EXPECT_EQ("cut name", readFile("LONGERTHAN12"));
        EXPECT_EQ("last", readFile("LAST.TXT"));
        // Empties the group table, so that the second version gets index 0 again and its names
        // cannot be answered by the first archive.
        groupFilesShutdown();
    }
    Bytes good = ssi(1, "Title", entries);
    // Copies the good archive and changes a single byte, so a case fails for one reason.
    auto with = [&](size_t at, uint8_t v)
    {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    Bytes v2 = ssi(2, "Title", entries);
    v2[41 + 1 + 5] = 'z'; // after the version-2 field's text
    // Text fields are a length byte followed by a fixed area that must be zero after the text. The
    // title starts at 8 with 32 bytes of text, and the descriptions of version 1 start at 41 with
    // 70 each. Entry records start at 254, with the size 13 bytes into a record, so the last case
    // changes the third entry's size from 4 to 200.
    struct Case
    {
        const char *what;
        Bytes bytes;
    } cases[] = {
        {"version 3", with(0, 3)},
        {"title length 32", with(8, 32)},
        {"a byte after the title", with(8 + 1 + 6, 'z')},
        {"a byte after the version-2 field", v2},
        {"description length 71", with(41, 71)},
        {"a byte after a description", with(41 + 1 + 20, 'z')},
        {"count past the end", with(4, 200)},
        {"entry size past the end", with(254 + 121 * 2 + 13, 200)},
    };
    for (const Case &c : cases)
    {
        scratch.write("bad.ssi", c.bytes);
        ConsoleCapture capture;
        EXPECT_EQ(-1, groupFileAdd("bad.ssi")) << c.what;
        EXPECT_EQ(0, groupFileCount()) << c.what;
    }
}

TEST_F(FilesTest, UnknownContentIsNoGroup)
{
    scratch.write("text.grp", "just some text that is long enough to be looked at as an archive header....");
    EXPECT_EQ(-1, groupFileAdd("text.grp"));
    // Three bytes are shorter than either kind of header, so this checks that a short header read
    // is refused.
    scratch.write("tiny.grp", "Str");
    EXPECT_EQ(-1, groupFileAdd("tiny.grp"));
    EXPECT_EQ(-1, groupFileAdd("absent.grp"));
}

TEST_F(FilesTest, SixtyFifthOpenFailsTheProgram)
{
    scratch.write("one.txt", "1");
    // The statement runs in a child process, so its open handles and the new sink do not reach the
    // other tests. The sink sends console text to stderr because that is where the death test
    // looks for the message. If the 65th open returned, exit(0) would fail the check for code 1.
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *t) { fputs(t, stderr); });
            for (int i = 0; i < 65; i++)
                groupFileOpen("one.txt", 0);
            exit(0);
        },
        ::testing::ExitedWithCode(1), "TOO MANY FILES OPEN IN FILE GROUPING SYSTEM!");
}

TEST_F(FilesTest, SearchPathsFindCaseVariantsAndStayInside)
{
    ScratchDirectory other;
    ASSERT_EQ(0, mkdir(other.file("sub").c_str(), 0755));
    other.write("sub/lower.txt", "lower");
    ConsoleCapture capture;
    // The trailing backslash becomes a slash, as the message shows. The 4 is a flag by which
    // searchPathRemoveByFlags finds this path again below.
    ASSERT_EQ(0, searchPathAdd((other.path + "\\").c_str(), 4));
    EXPECT_EQ("Using " + other.path + "/ for game data\n", capture.take());
    // The two refusals differ: -2 for a path that does not exist, -1 for one that exists but is
    // not a directory.
    EXPECT_EQ(-2, searchPathAdd(other.file("nothing").c_str(), 0));
    EXPECT_EQ(-1, searchPathAdd(other.file("sub/lower.txt").c_str(), 0));
    EXPECT_EQ("lower", readFile("SUB/LOWER.TXT"));
    EXPECT_EQ("lower", readFile("sub/lower.txt"));
    char *path = nullptr;
    // The path found is handed over to the caller, who releases it with free().
    ASSERT_EQ(0, fileLocateOnDisk("Sub/Lower.Txt", &path));
    EXPECT_EQ(other.file("sub/lower.txt"), path);
    free(path);
    // ".." never climbs out of a search path.
    scratch.write("secret.txt", "secret");
    // Resolved plainly, this goes from the second directory up to its parent and down into the
    // first one, where the file does exist. A refusal is therefore not just a missing file. It
    // relies on both scratch directories having the same parent.
    std::string escape = "sub/../../" + scratch.path.substr(scratch.path.rfind('/') + 1) + "/secret.txt";
    EXPECT_EQ(-1, fileLocateOnDisk(escape.c_str(), &path));
    // path still held the freed pointer from the earlier call, so a failed lookup has to clear it.
    EXPECT_EQ(nullptr, path);
    // Exactly as passed while the path-search mode is on.
    pathSearchMode = 1;
    EXPECT_EQ("lower", readFile(other.file("sub/lower.txt").c_str()));
    // The mode is global; while it is on, names are not looked up along the search paths as the
    // next checks need.
    pathSearchMode = 0;
    // Removes the path added with flag 4 and keeps the scratch directory, which is then the first
    // one that searchPathNext gives for an empty string.
    searchPathRemoveByFlags(4);
    EXPECT_EQ("<not found>", readFile("sub/lower.txt"));
    EXPECT_STREQ((scratch.path + "/").c_str(), searchPathNext(""));
    EXPECT_EQ(nullptr, searchPathNext(nullptr));
    EXPECT_EQ(0, searchPathRemove(scratch.path.c_str()));
    EXPECT_EQ(-1, searchPathRemove(scratch.path.c_str()));
}

TEST_F(FilesTest, StreamAndDescriptorOpens)
{
    scratch.write("edit.txt", "abc");
    // Append mode shows that the existing file on the search path is opened: a new file would hold
    // just "def".
    FILE *f = fileFopenFromSearchPath("edit.txt", "a+");
    ASSERT_NE(nullptr, f);
    fputs("def", f);
    fclose(f);
    EXPECT_EQ("abcdef", readFile("edit.txt"));
    EXPECT_EQ(nullptr, fileFopenFromSearchPath("missing.txt", "r"));
    int fd = fileOpenFromSearchPath("edit.txt", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    close(fd);
}

TEST_F(FilesTest, ModDirectoryIsTriedFirst)
{
    ASSERT_EQ(0, mkdir(scratch.file("mymod").c_str(), 0755));
    scratch.write("mymod/game.con", "mod");
    scratch.write("game.con", "base");
    scratch.write("other.con", "base other");
    snprintf(modDirectory, sizeof(modDirectory), "mymod");
    GroupHandle h = groupFileOpenModDirFirst("game.con", 0);
    EXPECT_EQ("mod", readAll(h));
    groupFileClose(h);
    // The mod directory has no other.con, so the open falls back to the normal search.
    h = groupFileOpenModDirFirst("other.con", 0);
    EXPECT_EQ("base other", readAll(h));
    groupFileClose(h);
}

TEST_F(FilesTest, WholeFilesLoadIntoTheSharedBuffer)
{
    scratch.write("empty.txt", "");
    scratch.write("some.txt", "some text");
    EXPECT_EQ(9, fileLoadToSharedBuffer("some.txt"));
    EXPECT_STREQ("some text", (const char *)sharedFileBuffer);
    // An empty file still gives a buffer with a terminating zero. The result 0 also stands for a
    // missing file, so it cannot tell the two apart.
    EXPECT_EQ(0, fileLoadToSharedBuffer("empty.txt"));
    ASSERT_NE(nullptr, sharedFileBuffer);
    EXPECT_EQ(0, sharedFileBuffer[0]);
    EXPECT_EQ(0, fileLoadToSharedBuffer("missing.txt"));
}

// Turns a chain into name and source pairs that can be compared in one step, and checks on the way
// that the back links match the forward ones.
std::vector<std::pair<std::string, int32_t>> names(FileListEntry *chain)
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (FileListEntry *e = chain; e; e = e->next)
    {
        out.push_back({e->name, e->source});
        if (e->next)
        {
            EXPECT_EQ(e, e->next->prev);
        }
    }
    return out;
}

TEST_F(FilesTest, ListsMergeDiskArchivesAndGroupsSorted)
{
    // E1L1.MAP appears in two spellings and E1L2.MAP also exists on disk, so one listing covers
    // both kinds of duplicate.
    scratch.write("maps.grp", groupFileBytes({{"E1L2.MAP", Bytes(4, 0)},
                                              {"e1l1.map", Bytes(4, 0)},
                                              {"E1L1.MAP", Bytes(4, 0)},
                                              {"NOTES.TXT", Bytes(4, 0)}}));
    ASSERT_EQ(0, groupFileAdd("maps.grp"));
    scratch.write("e1l2.map", "on disk");
    ASSERT_EQ(0, mkdir(scratch.file("user").c_str(), 0755));
    scratch.write("user/mine.map", "mine");
    scratch.write("user/skip.txt", "");
    FileListEntry *maps = fileListMatching("", "*.map", FILELIST_FILES);
    auto got = names(maps);
    // Group entries are listed from the last to the first: the later spelling of a name is kept.
    std::vector<std::pair<std::string, int32_t>> expect = {{"E1L1.MAP", FILELIST_SOURCE_GROUP}, {"e1l2.map", 2}};
    EXPECT_EQ(expect, got) << "sorted ignoring case, each name once, the disk file taking precedence";
    fileListFreeEntries(maps);

    FileListEntry *sub = fileListMatching("/user/", "*.map", FILELIST_FILES);
    // The 2 is the source number of a file found through the search path here. A directory listed
    // exactly as passed gets FILELIST_SOURCE_DISK instead.
    expect = {{"mine.map", 2}};
    EXPECT_EQ(expect, names(sub)) << "a directory lists no group entries";
    fileListFreeEntries(sub);

    FileList list = {};
    fileListScan(&list, "user", "*", 0, 0);
    EXPECT_EQ(1, list.directoryCount);
    ASSERT_NE(nullptr, list.directories);
    EXPECT_STREQ("..", list.directories->name);
    // With the pattern "*" the scan counts skip.txt too, and the parent entry is kept in the
    // separate directory list.
    EXPECT_EQ(2, list.fileCount);
    fileListClear(&list);
    EXPECT_EQ(nullptr, list.files);

    pathSearchMode = 1;
    FileListEntry *exact = fileListMatching(scratch.file("user").c_str(), "*.map", FILELIST_FILES);
    expect = {{"mine.map", FILELIST_SOURCE_DISK}};
    EXPECT_EQ(expect, names(exact)) << "only the directory as passed, no groups";
    fileListFreeEntries(exact);
    pathSearchMode = 0;

    FileListEntry *pathsOnly = fileListMatching("", "e1l2.map", FILELIST_FILES | FILELIST_SEARCH_PATHS_ONLY);
    expect = {{"e1l2.map", 2}};
    EXPECT_EQ(expect, names(pathsOnly));
    fileListFreeEntries(pathsOnly);

    FileListEntry *containersOnly = fileListMatching("", "*.map", FILELIST_FILES | FILELIST_CONTAINERS_ONLY);
    // Without the disk, the group's own E1L2.MAP comes back: the first listing had hidden it
    // behind the disk file.
    expect = {{"E1L1.MAP", FILELIST_SOURCE_GROUP}, {"E1L2.MAP", FILELIST_SOURCE_GROUP}};
    EXPECT_EQ(expect, names(containersOnly));
    fileListFreeEntries(containersOnly);
}

TEST(FileListInsert, KeepsTheLowerSource)
{
    FileListEntry *chain = nullptr;
    EXPECT_EQ(0, fileListInsert(&chain, "b", 1, 5));
    // "A" sorts before "b", so the insert has to change the head of the chain, which is why it
    // takes the address of the pointer.
    EXPECT_EQ(0, fileListInsert(&chain, "A", 1, 5));
    EXPECT_EQ(0, fileListInsert(&chain, "c", 1, 5));
    EXPECT_EQ(1, fileListInsert(&chain, "B", 2, 9)) << "a higher source keeps the entry";
    EXPECT_EQ(0, fileListInsert(&chain, "B", 2, 3)) << "a lower source replaces type and source";
    ASSERT_NE(nullptr, chain);
    EXPECT_STREQ("A", chain->name);
    // The replacement took over type and source but kept the first spelling, "b" and not "B".
    EXPECT_STREQ("b", chain->next->name);
    EXPECT_EQ(2, chain->next->type);
    EXPECT_EQ(3, chain->next->source);
    EXPECT_STREQ("c", chain->next->next->name);
    // Returns null, so a caller can assign the result to its chain pointer and keep no dangling
    // one.
    EXPECT_EQ(nullptr, fileListFreeEntries(chain));
}

} // namespace
