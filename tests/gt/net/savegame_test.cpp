// Savegames of a running world: the header and file layout byte by byte, header checks, save and load, refused
// and damaged saves, failed writes, the save list with its numbering and pruning, and the preview picture.
#include "savegame.h"

#include "capture.h"
#include "concompile.h"
#include "gametic.h"
#include "conscript.h"
#include "files_fixture.h"
#include "interp.h"
#include "levelsetup.h"
#include "levelstate.h"
#include "sectors.h"
#include "sectors.h"
#include "mainloop.h"
#include "network.h"
#include "snapshot.h"
#include "tiles.h"
#include "view.h"
#include "worldloop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Returns the whole file, or an empty vector if it cannot be opened; the size checks and
// comparisons of the callers then fail.
Bytes readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shortened copy written over a longer save leaves no tail of the old file
// behind.
void writeBytes(const std::string &path, const Bytes &b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)b.data(), (std::streamsize)b.size());
}

// stat follows links, so this asks about the target of a link, not about the link itself.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Builds an entry with all other fields zero. Text too long for a field is cut by snprintf and
// still terminated.
SaveEntry named(const char *file, const char *title)
{
    SaveEntry e = {};
    snprintf(e.fileName, sizeof(e.fileName), "%s", file);
    snprintf(e.name, sizeof(e.name), "%s", title);
    return e;
}

// What the game state is, hashed without the snapshot tables: the world, the actors, the players and the
// generator, so that a state the tables miss shows as a difference. The quote on show is left out: saving shows
// "Game Saved" after the tables are written, and a refused load shows why.
uint32_t worldHash(void)
{
    // Works on a copy, so that clearing the quote for the hash does not take it off the screen of
    // the running game.
    PlayerState player = *g_playerState[0];
    player.quoteId = 0;
    player.quoteTimer = 0;
    // Each call continues from the previous checksum, so the order of the blocks is part of the
    // result. Sectors and walls are hashed up to their counts, while sprites and actors are hashed
    // over their whole arrays, unused slots included.
    uint32_t crc = crc32OfBuffer(sectorArray, sizeof(Sector) * (size_t)sectorCount, 0);
    crc = crc32OfBuffer(wallArray, sizeof(Wall) * (size_t)wallCount, crc);
    crc = crc32OfBuffer(spriteArray, sizeof(Sprite) * MAX_SPRITES, crc);
    crc = crc32OfBuffer(g_actor, sizeof(g_actor), crc);
    crc = crc32OfBuffer(&spriteLists, sizeof(spriteLists), crc);
    crc = crc32OfBuffer(&player, sizeof(PlayerState), crc);
    crc = crc32OfBuffer(&g_randomSeed, sizeof(g_randomSeed), crc);
    return crc32OfBuffer(&DeletionRing, sizeof(DeletionRing), crc);
}

// Runs each test in a world of 60 tics' worth of set-up state kept in globals, with a scratch
// directory as the working directory, so that save names without a path land there. SetUp gives
// the header values that the layout tests look for, and TearDown undoes what would leak into the
// next test.
struct Savegame : ::testing::Test
{
    WorldLoop loop;
    ScratchDirectory dir;
    char oldCwd[1024] = "";
    ConsoleCapture console;

    void SetUp() override
    {
        loop.setUp(60);
        g_settings.playerCount = 1;
        g_settings.gameMessages = 1;
        g_settings.cl_autosavedeletion = 0;
        g_settings.cl_maxautosaves = 3;
        g_settings.cameraSprite = -1;
        g_numPlayers = 1;
        g_playerListNext[0] = -1;
        g_myPlayer = g_viewPlayer = 0;
        // The player is tied to a sprite of the loop's world and to sector 0, so that the indices
        // in the player state are in range when a load checks them.
        PlayerState *ps = g_playerState[0];
        ps->spriteIndex = (int16_t)loop.blasts[0];
        ps->sector = 0;
        ps->modeFlags = PLAYERMODE_GAME;
        // These counts are globals that an earlier test may have changed; they size rows of the
        // tables, so they are set here to give each test the same starting point.
        g_spriteQueueSize = 64;
        g_spawnPointCount = 0;
        g_animations.count = 0;
        g_view.geometryCount = g_cloudySkyCount = g_jailDoorCount = g_minecartCount = 0;
        g_lightningCount = g_torchCount = g_ambientEffectCount = 0;
        // A value whose four bytes all differ, so that a wrong byte order in the header would
        // show. The header tests find it at byte 20.
        g_scriptTextCrc = 0x12345678;
        g_scriptVersion = 13;
        g_settings.episode = 0;
        g_settings.level = 3;
        g_settings.skill = 2;
        snprintf(g_levelState.mapFileName, sizeof(g_levelState.mapFileName), "maps/level.map");
        g_bootMapName[0] = 0;
        // The quotes the save code shows: 122 for messages about saving and multiplayer, 114 for a
        // refused save and 124 for a wrong player count. Their known text makes a changed message
        // visible.
        for (int q : {114, 122, 124})
        {
            Con_EnsureQuoteBuffer(q);
            snprintf(g_quotes[q], MAXQUOTELEN, "quote %d", q);
        }
        // The old directory is remembered before the change, since TearDown needs it to get back.
        ASSERT_NE(nullptr, getcwd(oldCwd, sizeof(oldCwd)));
        ASSERT_EQ(0, chdir(dir.path.c_str()));
        snprintf(modDirectory, sizeof(modDirectory), "/");
        g_saveList.nextAutoNumber = 0;
        // Without a picture in this tile a save stores 0 as its picture offset, and the tables
        // start at byte 332. The tests that want a picture set the tile themselves.
        tilePixels[SAVE_SCREENSHOT_TILE] = nullptr;
        // Drops what the set-up printed, so that a test reads only its own output.
        console.take();
    }
    void TearDown() override
    {
        // Leaves the scratch directory while it still exists: the members, and with them the
        // directory object, are destroyed only after TearDown.
        EXPECT_EQ(0, chdir(oldCwd));
        free(g_saveList.entries);
        free(g_saveList.menu);
        // Resetting the list after the two frees keeps the next test from using or freeing the
        // same pointers again.
        g_saveList = SaveList{};
        loop.tearDown();
        g_script = nullptr;
    }
    std::string file(const char *name) const { return dir.file(name); }
    int16_t shownQuote() const { return g_playerState[0]->quoteId; }
    // Plays the tics from "from" up to but not including from + tics, so run(40, 0) followed by
    // run(5, 40) plays 0 to 44 without a gap or a repeat.
    void run(int tics, int from)
    {
        for (int t = from; t < from + tics; t++)
            loop.tic(t);
    }
};

TEST_F(Savegame, TheFileHoldsTheHeaderTheOffsetAndTheTables)
{
    SaveEntry e = named("mine.qsv", "A long title of more than thirty-one");
    ASSERT_EQ(0, G_SavePlayer(&e, 1));
    const Bytes f = readBytes(file("mine.qsv"));
    // Guards the fixed offsets below, which reach up to byte 339, against a short or missing file.
    ASSERT_GT(f.size(), 400u);
    EXPECT_EQ(0, memcmp(f.data(), "QLNSAVEGAME", 11));
    EXPECT_EQ(1, f[11]);
    EXPECT_EQ(7, f[12]);
    // The low bits hold the pointer size 4 and bit 0x80 marks an automatic save, so 4 + 0x80 gives
    // 0x84. The save was made with 1 as its second argument.
    EXPECT_EQ(0x84, f[13]) << "pointer size 4 with the automatic bit";
    EXPECT_EQ(336, readLE16(&f[14]));
    EXPECT_EQ(0u, readLE32(&f[16]));
    EXPECT_EQ(0x12345678u, readLE32(&f[20]));
    const uint8_t rest[] = {8, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&f[24], rest, 8));
    EXPECT_EQ((uint32_t)svsnapsiz, readLE32(&f[32]));
    // The title field is 32 bytes, from 36 to 67. The first 31 characters of the longer title fit
    // and the last byte is the terminator.
    EXPECT_EQ(0, memcmp(&f[36], "A long title of more than thirt", 31));
    EXPECT_EQ(0, f[67]) << "byte 67 is always 0";
    // Player count 1, episode 0, level 3 and skill 2, as SetUp left them.
    const uint8_t game[] = {1, 0, 3, 2};
    EXPECT_EQ(0, memcmp(&f[68], game, 4));
    // The map name has the 256 bytes from 72 to 327, directly before the picture offset.
    EXPECT_STREQ("maps/level.map", (const char *)&f[72]);
    EXPECT_EQ(0u, readLE32(&f[328])) << "no picture";
    // With no picture the tables follow the four bytes of the offset at once: 328 + 4 = 332.
    EXPECT_EQ(0, memcmp(&f[332], "blK:udnt", 8));
    EXPECT_EQ(0, memcmp(&f[f.size() - 12], "savegame_end", 12));
    EXPECT_STREQ("Game Saved", g_quotes[122]);
}

TEST_F(Savegame, APictureFollowsTheOffsetAndAnIndependentReaderParsesTheFile)
{
    std::vector<uint8_t> picture(64000);
    // A pattern that does not repeat from one byte to the next: it starts 0, 7, 14, 21, which is
    // the 00070e15 expected from the reader below.
    for (size_t i = 0; i < picture.size(); i++)
        picture[i] = (uint8_t)(i * 7);
    tilePixels[SAVE_SCREENSHOT_TILE] = picture.data();
    SaveEntry e = named("pic.qsv", "With picture");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    // Takes the tile away again once the save is made, because the pixels belong to a local
    // vector.
    tilePixels[SAVE_SCREENSHOT_TILE] = nullptr;
    const Bytes f = readBytes(file("pic.qsv"));
    const uint32_t length = readLE32(&f[332]);
    // The picture block is a four-byte length at 332 and then its data at 336. The offset at 328
    // points past both, so a reader can skip the picture without unpacking it.
    EXPECT_EQ(336 + length, readLE32(&f[328])) << "the tables start right after the picture block";
    EXPECT_EQ(0, memcmp(&f[336 + length], "blK:udnt", 8));
    EXPECT_STREQ("Game Saved", g_quotes[122]);
    EXPECT_EQ(122, shownQuote());

    // The format is read a second time by a separate script, so a mistake shared by the game's
    // writer and loader would still show. The quotes keep each path a single word for the shell.
    const std::string command = "/usr/bin/python3 " THORNVEL_SOURCE_DIR "/tests/gt/net/savereader.py '" +
                                file("pic.qsv") + "' > '" + file("reader.txt") + "'";
    ASSERT_EQ(0, system(command.c_str()));
    std::ifstream in(file("reader.txt"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char seed[16];
    snprintf(seed, sizeof(seed), "%u", g_randomSeed);
    const std::string expect[] = {
        "magic QLNSAVEGAME\n",
        "version 1 7 pointer 4 automatic 0\n",
        "byteversion 336 user 0 crc 12345678 plain 8\n",
        "title With picture\n",
        "game 1 0 3 2 maps/level.map\n",
        "picture 64000 00070e15",
        std::string("udnt players 1 starts 0 episode 0 level 3 skill 2 seed ") + seed + " chain ffffffff\n",
        "tables blK:udnt blK:swsp blK:scri blK:anms savegame_end\n",
        "end True\n",
    };
    // Checks only that each line is present, not the order of the lines, and prints the whole
    // output when one is missing.
    for (const std::string &line : expect)
        EXPECT_NE(std::string::npos, text.find(line)) << "expected \"" << line << "\" in\n" << text;
}

TEST_F(Savegame, HeaderChecksGiveTheirCodes)
{
    SaveEntry e = named("h.qsv", "Header");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    const Bytes good = readBytes(file("h.qsv"));
    // One way to spoil a good header and the code it must give. Negative codes stand for a file
    // that is too short, foreign, of another version or of another pointer size; 1 stands for a
    // differing byte version, user version or script checksum.
    struct Case
    {
        const char *what;
        void (*spoil)(Bytes &);
        int32_t code;
        // False runs the check with g_script null. The script checksum is then not compared, so
        // the same changed byte that gives 1 with a script gives 0 without one.
        bool withScript;
    } cases[] = {
        {"current", [](Bytes &) {}, 0, true},
        {"old magic", [](Bytes &b) { memcpy(b.data(), "QuillonSAVE", 11); }, 0, true},
        {"automatic bit", [](Bytes &b) { b[13] = 0x84; }, 0, true},
        {"short", [](Bytes &b) { b.resize(300); }, -1, true},
        {"foreign magic", [](Bytes &b) { b[0] = 'X'; }, -2, true},
        {"minor version", [](Bytes &b) { b[12] = 6; }, -3, true},
        {"byte version", [](Bytes &b) { b[14] = 0x51; }, 1, true},
        {"user version", [](Bytes &b) { b[16] = 1; }, 1, true},
        {"script crc", [](Bytes &b) { b[20] ^= 1; }, 1, true},
        {"script crc without a script", [](Bytes &b) { b[20] ^= 1; }, 0, false},
        {"pointer size", [](Bytes &b) { b[13] = 8; }, -4, true},
    };
    for (const Case &c : cases)
    {
        // Starts each case from the good bytes, so that the damage of one case does not carry into
        // the next.
        Bytes b = good;
        c.spoil(b);
        writeBytes(file("h.qsv"), b);
        // The script pointer is put back after the check, since the next case may need it and
        // g_script is shared with the running world.
        int32_t *script = g_script;
        if (!c.withScript)
            g_script = nullptr;
        GroupHandle h = groupFileOpen("h.qsv", 0);
        ASSERT_GE(h, 0);
        SaveHeader header;
        EXPECT_EQ(c.code, sv_checkheader(h, 0, &header)) << c.what;
        groupFileClose(h);
        g_script = script;
    }
    console.take();
    // The foreign magic is printed as text, its non-printing bytes escaped.
    Bytes b = good;
    // The literal is split after \x7f because a hex escape takes all hex digits that follow:
    // written together, C, D, E and F would become part of it. The two pieces make 2 + 2 + 7 = 11
    // bytes, the length of the magic.
    memcpy(b.data(),
           "AB\x01\x7f"
           "CDEFGHI",
           11);
    writeBytes(file("h.qsv"), b);
    GroupHandle h = groupFileOpen("h.qsv", 0);
    SaveHeader header;
    EXPECT_EQ(-2, sv_checkheader(h, 3, &header));
    groupFileClose(h);
    EXPECT_EQ("Savegame 3 header reads \"AB\\x01\\x7fCDEFGHI\", expected \"QLNSAVEGAME\".\n", console.take());
    EXPECT_EQ(0, header.magic[0]) << "the magic is cleared";
}

TEST_F(Savegame, ASavedGameLoadsBackAndPlaysOnIdentically)
{
    run(300, 0);
    SaveEntry e = named("play.qsv", "Halfway");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    // One hash for each tic of the uninterrupted game. The index is t - 300, so tic 300 is entry
    // 0.
    std::vector<uint32_t> straight;
    for (int t = 300; t < 600; t++)
    {
        loop.tic(t);
        straight.push_back(worldHash());
    }
    // Goes back to the state after 300 tics. Playing the same tics again must give the same hash
    // each time, which also catches state the tables leave out, as soon as it affects the world.
    ASSERT_EQ(0, G_LoadUnlessMultiplayer(&e));
    EXPECT_EQ(PLAYERMODE_GAME, g_playerState[0]->modeFlags);
    for (int t = 300; t < 600; t++)
    {
        loop.tic(t);
        // Stops at the first tic that differs: later hashes would differ as a consequence and say
        // nothing more.
        ASSERT_EQ(straight[(size_t)(t - 300)], worldHash()) << "tic " << t + 1 << " after the load";
    }
}

TEST_F(Savegame, SavingALoadedGameAgainGivesTheSameBytes)
{
    run(40, 0);
    // All three carry the title "A", because the title is stored in the file and would make the
    // bytes differ.
    SaveEntry a = named("a.qsv", "A"), b = named("b.qsv", "A"), c = named("c.qsv", "A");
    ASSERT_EQ(0, G_SavePlayer(&a, 0));
    ASSERT_EQ(0, G_RestoreSavedGame(&a));
    ASSERT_EQ(0, G_SavePlayer(&b, 0));
    ASSERT_EQ(0, G_RestoreSavedGame(&b));
    ASSERT_EQ(0, G_SavePlayer(&c, 0));
    // B and C are compared, both saves of a loaded game, so this shows that another load and save
    // changes nothing more. The comparison with the first file is made in
    // ASaveOfALoadedGameIsTheFileItCameFrom.
    const Bytes fb = readBytes(file("b.qsv")), fc = readBytes(file("c.qsv"));
    EXPECT_EQ(fb, fc) << "B and C are the same";
}

TEST_F(Savegame, ALoadChangesOnlyWhatTheRebuildSets)
{
    run(40, 0);
    // A value other than 0, so that the reset by the load can be seen. The counter is not part of
    // worldHash, so the hashes can still agree.
    g_moveThingsCount = 17;
    const uint32_t before = worldHash();
    SaveEntry a = named("a.qsv", "A");
    ASSERT_EQ(0, G_SavePlayer(&a, 0));
    // Moves the world on after the save, so that the load has something to undo.
    run(5, 40);
    ASSERT_EQ(0, G_RestoreSavedGame(&a));
    // The rebuilt fields: the move counter that "blK:swsp" keeps last, the clocks and the view.
    EXPECT_EQ(0, g_moveThingsCount);
    EXPECT_EQ(0, totalclock.ticks);
    EXPECT_EQ(g_myPlayer, g_viewPlayer);
    EXPECT_EQ(before, worldHash());
}

TEST_F(Savegame, DamagedSavesAreRefusedAndTheGameGoesOnUntouched)
{
    run(20, 0);
    SaveEntry e = named("d.qsv", "Damaged");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    const Bytes good = readBytes(file("d.qsv"));
    run(10, 20);
    // Taken ten tics after the save, so a refused load that had already copied part of the file
    // would change the hash.
    const uint32_t hash = worldHash();
    // The save left its message on show. The state hash covers the quote, so it is cleared here
    // and after each refused load to keep the two comparable.
    g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
    const uint32_t tables = sv_statehash();
    struct Case
    {
        const char *what;
        // Shortens the file to this many bytes and takes precedence over the fields below.
        size_t cut; // 0: not cut
        // Bytes 328 to 331 are the offset, low byte first. 0x80 in byte 331 makes it negative,
        // 0x7F in byte 330 makes it at least 0x7F0000, and 100 in byte 328 points back into the
        // header.
        size_t at;  // byte to set, with value
        // -1 marks the case of a map name without an end, where the whole field is filled instead
        // of one byte.
        int32_t value;
        // A file cut inside the header or with a foreign magic is refused without a message on
        // screen; 124 answers the wrong player count and 114 the other damage.
        int16_t quote; // the quote shown, 0 none
    } cases[] = {
        {"cut in the header", 200, 0, 0, 0},
        {"cut before the offset", 330, 0, 0, 114},
        {"cut in the first table", 360, 0, 0, 114},
        {"cut in the map", 2000, 0, 0, 114},
        {"cut in the actors", good.size() / 2, 0, 0, 114},
        {"cut before the end", good.size() - 5, 0, 0, 114},
        {"negative offset", 0, 331, 0x80, 114},
        {"offset past the end", 0, 330, 0x7F, 114},
        {"offset inside the header", 0, 328, 100, 114},
        {"map name with ..", 0, 72, '.', 114},
        {"map name without end", 0, 0, -1, 114},
        {"episode", 0, 69, 9, 114},
        {"other format version", 0, 12, 3, 114},
        {"player count", 0, 68, 2, 124},
        {"foreign magic", 0, 0, 'Z', 0},
    };
    for (const Case &c : cases)
    {
        Bytes b = good;
        if (c.cut)
            b.resize(c.cut);
        else if (c.value == -1)
            memset(&b[72], 'a', 256);
        else if (c.at == 72)
            memcpy(&b[72], "../../etc/level.map", 20);
        else
            b[c.at] = (uint8_t)c.value;
        writeBytes(file("d.qsv"), b);
        EXPECT_EQ(1, G_RestoreSavedGame(&e)) << c.what;
        EXPECT_EQ(c.quote, shownQuote()) << c.what;
        g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
        EXPECT_EQ(hash, worldHash()) << "the running game after " << c.what;
        EXPECT_EQ(tables, sv_statehash()) << "the saved state after " << c.what;
        // A refused load must leave the tics enabled, or the game would stand still after the
        // message.
        EXPECT_EQ(1, g_ticsEnabled) << c.what;
    }
}

// Where each row of the tables ends in a save without picture, and where the rows that other rows take their
// counts from start, found by writing the rows one at a time as the save writes them all.
struct RowPlaces
{
    // Offsets in the file, in rising order. The last one is the size of the whole save.
    std::vector<size_t> ends;
    std::vector<std::pair<size_t, uint32_t>> counts; // start and size of each count a later row reads
};

RowPlaces rowPlaces(void)
{
    // Writes each row as a table of its own to a temporary file and reads the file position before
    // and after it. Adding 332, the start of the tables in a save without a picture, turns the
    // position into an offset in the save.
    RowPlaces out;
    // Has to come first, so that the rows have the pointers and sizes with which a save would
    // write them.
    sv_preparetables();
    FILE *f = tmpfile();
    // The memory address, file offset and size of each row written so far, kept to find a count by
    // its address.
    std::vector<std::pair<const void *, std::pair<size_t, uint32_t>>> starts;
    for (int32_t t = 0; t < SV_TABLES; t++)
        for (const SaveFieldSpec *sp = svTables[t]; sp->flags != SV_END; sp++)
        {
            // A copy of the row followed by an end mark, which is where sv_writeblock stops.
            const SaveFieldSpec one[2] = {*sp, {SV_END, nullptr, nullptr, 0, 0, nullptr, 0, 0}};
            const size_t start = 332 + (size_t)ftell(f);
            sv_writeblock(one, f, nullptr);
            const size_t end = 332 + (size_t)ftell(f);
            // A row that writes nothing has no place of its own: its end would equal that of the
            // row before and give the same cut twice.
            if (end > start)
            {
                out.ends.push_back(end);
                starts.push_back({sp->ptr, {start, sp->size}});
            }
            // This row takes its length from a count in memory. The count is found by comparing
            // addresses with the rows already written, so it must come before the row that uses
            // it. A count used by several rows is listed once for each.
            if (sp->flags & (SV_COUNT16 | SV_COUNT32))
                for (const auto &s : starts)
                    if (s.first == sp->countPtr)
                        out.counts.push_back(s.second);
        }
    fclose(f);
    return out;
}

TEST_F(Savegame, ASaveCutAfterAnyRowOrWithAnyCountOneMoreIsRefused)
{
    run(20, 0);
    // The places of the state as the save writes it: "Game Saved" shows once the tables are written.
    const RowPlaces places = rowPlaces();
    SaveEntry e = named("r.qsv", "Rows");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    const Bytes good = readBytes(file("r.qsv"));
    ASSERT_GT(places.ends.size(), 20u);
    // Ties the computed places to the real file. If they did not add up to its size, the cuts and
    // counts below would hit the wrong bytes.
    ASSERT_EQ(good.size(), places.ends.back()) << "the rows written one by one make the whole file";
    ASSERT_FALSE(places.counts.empty());
    g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
    const uint32_t hash = worldHash(), tables = sv_statehash();
    // Writes the damaged bytes over the save and expects the load to fail with quote 114 and to
    // leave both hashes as they were. The quote is cleared before the table hash, which covers it.
    auto refused = [&](const Bytes &b, const std::string &what)
    {
        writeBytes(file("r.qsv"), b);
        EXPECT_EQ(1, G_RestoreSavedGame(&e)) << what;
        EXPECT_EQ(114, shownQuote()) << what;
        g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
        EXPECT_EQ(hash, worldHash()) << "the running game after " << what;
        EXPECT_EQ(tables, sv_statehash()) << "the saved state after " << what;
    };
    // Leaves out the last row, because a cut at its end is the complete file.
    for (size_t k = 0; k + 1 < places.ends.size(); k++)
        refused(Bytes(good.begin(), good.begin() + (long)places.ends[k]),
                "a cut after row " + std::to_string(k) + " at " + std::to_string(places.ends[k]));
    for (const auto &[at, size] : places.counts)
    {
        Bytes b = good;
        // The size of the count's row decides how it is read and written back. Going through the
        // whole number carries into the next byte: a 16-bit 0x00FF becomes 0x0100, not 0x0000.
        if (size == 2)
            writeLE16(&b[at], (uint16_t)(readLE16(&b[at]) + 1));
        else
            writeLE32(&b[at], readLE32(&b[at]) + 1);
        refused(b, "the count at " + std::to_string(at) + " one more");
    }
    // Shows that the refusals came from the damage and not from the file name, the entry or a
    // state left behind by the earlier attempts.
    writeBytes(file("r.qsv"), good);
    EXPECT_EQ(0, G_RestoreSavedGame(&e)) << "the file as written still loads";
}

// A save of a loaded game is the save it was loaded from: what the load rebuilds (clocks, the view, the
// interpolation list, the move counter) is not in the file.
TEST_F(Savegame, ASaveOfALoadedGameIsTheFileItCameFrom)
{
    run(40, 0);
    SaveEntry a = named("a.qsv", "A"), b = named("b.qsv", "A");
    ASSERT_EQ(0, G_SavePlayer(&a, 0));
    ASSERT_EQ(0, G_RestoreSavedGame(&a));
    ASSERT_EQ(0, G_SavePlayer(&b, 0));
    const Bytes fa = readBytes(file("a.qsv")), fb = readBytes(file("b.qsv"));
    ASSERT_EQ(fa.size(), fb.size());
    std::string differ;
    // Collects the offsets of the differing bytes instead of only comparing the files, so that a
    // failure tells which part of the layout to look at.
    for (size_t i = 0; i < fa.size(); i++)
        if (fa[i] != fb[i])
            differ += " " + std::to_string(i);
    EXPECT_EQ("", differ) << "bytes of A and B that differ";
}

TEST_F(Savegame, ASaveOfUnsoundStateIsRefusedWithoutEndingTheGame)
{
    SaveEntry e = named("u.qsv", "Unsound");
    const int16_t keep = wallArray[2].nextpoint;
    // Points a wall five past the wall count, outside the valid range 0 to wallCount - 1.
    wallArray[2].nextpoint = (int16_t)(wallCount + 5);
    // The save itself still succeeds; the bad index is found when the file is loaded.
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    // Repairs the running world before hashing it, so that the hash stands for a sound game that
    // the refused load must not touch.
    wallArray[2].nextpoint = keep;
    const uint32_t hash = worldHash();
    EXPECT_EQ(1, G_RestoreSavedGame(&e));
    EXPECT_EQ(114, shownQuote());
    EXPECT_EQ(hash, worldHash());
    EXPECT_NE(std::string::npos, console.take().find("next point of wall 2"));
}

TEST_F(Savegame, NetworkGamesAreNeitherSavedNorLoaded)
{
    SaveEntry e = named("n.qsv", "Net");
    // Saved while one player is set, so that the file is good and the refusal to load it below can
    // only come from the player count.
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    g_settings.playerCount = 2;
    SaveEntry other = named("n2.qsv", "Net");
    EXPECT_EQ(-1, G_SaveEntryUnlessMultiplayer(&other, 0));
    EXPECT_STREQ("Multiplayer Saving Not Yet Supported", g_quotes[122]);
    EXPECT_FALSE(exists(file("n2.qsv")));
    EXPECT_EQ(127, G_LoadUnlessMultiplayer(&e));
    EXPECT_STREQ("Multiplayer Loading Not Yet Supported", g_quotes[122]);
    g_settings.playerCount = 1;
}

TEST_F(Savegame, APathTooLongIsRefusedBeforeWriting)
{
    std::string name(255, 'x');
    SaveEntry e = {};
    // The entry is zeroed, so the 255 characters are followed by a terminator. The name alone is
    // what makes the path too long here.
    memcpy(e.fileName, name.data(), name.size());
    EXPECT_EQ(-1, G_SavePlayer(&e, 0));
    EXPECT_EQ("G_SavePlayer: file name \"" + name + "\" too long\n", console.take());
    // The early return must not leave the game with its tics stopped.
    EXPECT_EQ(1, g_ticsEnabled);
}

TEST_F(Savegame, AFailedWriteKeepsTheOldSaveAndSaysNothingSaved)
{
    SaveEntry e = named("keep.qsv", "Old");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    const Bytes old = readBytes(file("keep.qsv"));
    // Empties the stdio buffers before the fork, since the child gets a copy of them and could
    // print pending output a second time.
    fflush(nullptr);
    // The limit is set in a child process because it holds for the whole process, and a lowered
    // hard limit cannot be raised again without privilege. The parent's tests go on without it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The file size limit stops the write part way; the signal it raises is ignored.
        signal(SIGXFSZ, SIG_IGN);
        // 20000 bytes for both the soft and the hard limit, far less than a save needs, so the
        // write fails in the middle of the tables. With SIGXFSZ ignored the write returns an error
        // instead of ending the child.
        struct rlimit limit = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // A marker text: if the failed save showed its success message, quote 122 would no longer
        // read "before".
        snprintf(g_quotes[122], MAXQUOTELEN, "before");
        // Changes the state, so that a save that did get through would not have the bytes of the
        // old one.
        run(5, 0);
        const int32_t r = G_SavePlayer(&e, 0);
        // _exit leaves without running destructors or the test framework, so the scratch directory
        // is left for the parent to check and clean up. The exit status carries both results: 0
        // only if the save returned -1 and the quote is unchanged.
        _exit(r == -1 && !strcmp(g_quotes[122], "before") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the save reported failure and showed no \"Game Saved\"";
    EXPECT_EQ(old, readBytes(file("keep.qsv"))) << "the old save is intact";
    EXPECT_FALSE(exists(file("keep.qsv.part"))) << "no partial file is left";
}

// Writes a save of the given title, automatic or not, under the name.
void saveAs(const char *name, const char *title, uint8_t automatic)
{
    SaveEntry e = named(name, title);
    // An ASSERT needs a function that returns void, which is why the entry is not handed back to
    // the caller.
    ASSERT_EQ(0, G_SavePlayer(&e, automatic));
}

TEST_F(Savegame, TheSaveListOrdersNumbersAndPrunes)
{
    saveAs("save0003.qsv", "Three", 1);
    saveAs("save0010.qsv", "Ten", 1);
    saveAs("mine.qsv", "Mine", 0);
    saveAs("untitled.qsv", "", 0);
    // Flipping one bit makes the next save look as if it came from another script; flipping it
    // again after that save restores the checksum.
    g_scriptTextCrc ^= 1;
    saveAs("older.qsv", "Older", 0);
    g_scriptTextCrc ^= 1;
    // 100 bytes are fewer than a header, so the file is listed but marked unusable.
    writeBytes(file("broken.qsv"), Bytes(100, 7));
    G_CollectSaveList();
    ASSERT_EQ(6, g_saveList.count);
    const char *order[] = {"broken.qsv", "mine.qsv", "older.qsv", "save0003.qsv", "save0010.qsv", "untitled.qsv"};
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(order[i], g_saveList.entries[i].fileName);
    // The list is sorted by file name, so the indices used here follow from the order above: 0 is
    // "broken.qsv", 2 is "older.qsv" and 5 is "untitled.qsv".
    EXPECT_EQ(1, g_saveList.entries[0].unusable);
    EXPECT_EQ(1, g_saveList.entries[2].obsolete);
    EXPECT_EQ(0, g_saveList.entries[2].unusable);
    EXPECT_EQ(1, g_saveList.entries[5].unusable) << "an empty title";
    EXPECT_EQ(1, g_saveList.entries[3].automatic);
    // Six entries less the two unusable ones. An obsolete save stays on the menu.
    ASSERT_EQ(4, g_saveList.menuCount);
    const char *menu[] = {"save0010.qsv", "save0003.qsv", "older.qsv", "mine.qsv"};
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(menu[i], g_saveList.menu[i].fileName) << "the menu list is the usable entries reversed";
    EXPECT_STREQ("Ten", g_saveList.menu[0].name);
    // One more than the highest number among the automatic saves: 10 + 1, not the count of saves
    // and not the gap after 3.
    EXPECT_EQ(11, g_saveList.nextAutoNumber);

    // With an empty file name G_SavePlayer picks the next automatic name itself and writes it back
    // into the entry.
    SaveEntry fresh = {};
    ASSERT_EQ(0, G_SavePlayer(&fresh, 1));
    EXPECT_STREQ("save0011.qsv", fresh.fileName);
    EXPECT_EQ(12, g_saveList.nextAutoNumber);

    // The four are "broken.qsv", "older.qsv", "untitled.qsv" and the new "save0011.qsv", so this
    // count takes in unusable saves as well as obsolete ones.
    EXPECT_EQ(4, G_NumObsoleteSaves()) << "the new save has no title";
    G_PurgeObsoleteSaves();
    EXPECT_FALSE(exists(file("save0011.qsv")));
    EXPECT_FALSE(exists(file("broken.qsv")));
    EXPECT_FALSE(exists(file("older.qsv")));
    EXPECT_FALSE(exists(file("untitled.qsv")));
    EXPECT_TRUE(exists(file("mine.qsv")));
}

TEST_F(Savegame, ADemoStartCarriesItsSnapshotAndItsSizeIsChecked)
{
    run(5, 0);
    FILE *f = fopen(file("demo.qdm").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, sv_saveandmakesnapshot(f, nullptr, -1, 1, 1, 3, 0));
    fclose(f);
    // Copies the snapshot before the buffers are freed, since the comparison with the loaded one
    // comes after that.
    const Bytes start(svsnapshot, svsnapshot + svsnapsiz);
    sv_freebuffers();
    const Bytes good = readBytes(file("demo.qdm"));
    // Byte 24 is followed by the 1, 1 and 3 given to sv_saveandmakesnapshot; an ordinary save has
    // zeros there.
    const uint8_t demo[] = {8, 1, 1, 3, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&good[24], demo, 8));
    EXPECT_EQ(0, memcmp(&good[36], "Demo ", 5)) << "a dated title";
    EXPECT_EQ(0u, readLE32(&good[328]));
    struct Case
    {
        const char *what;
        // Replaces the snapshot size at byte 32. The loader compares this claim with what the
        // tables really fill: four bytes too few give code 5, four too many leave the end 4 bytes
        // short, reported as -4 with code 6.
        int32_t snapshotSize; // 0: as written
        uint8_t minor;
        int32_t code;
        // A piece of the expected console text. The empty string of the first case is found in any
        // output, so that case checks no message.
        const char *message;
    } cases[] = {
        {"as written", 0, 7, 0, ""},
        {"a smaller size", svsnapsiz - 4, 7, 5, "doloadplayer2() returned"},
        {"a larger size", svsnapsiz + 4, 7, 6, "p-(snapshot end)=-4!"},
        {"a huge size", 0x7FFFFFF0, 7, 6, "internal error"},
        {"another version", 0, 6, -3,
         "Incompatible file version. Expected 1.7.336.0.12345678, found 1.6.336.0.12345678"},
    };
    for (const Case &c : cases)
    {
        Bytes b = good;
        if (c.snapshotSize)
            writeLE32(&b[32], (uint32_t)c.snapshotSize);
        b[12] = c.minor;
        writeBytes(file("demo.qdm"), b);
        GroupHandle h = groupFileOpen("demo.qdm", 0);
        ASSERT_GE(h, 0);
        SaveHeader header;
        // Drops earlier output, so that the message searched for comes from this load.
        console.take();
        EXPECT_EQ(c.code, sv_loadsnapshot(h, -1, &header)) << c.what;
        groupFileClose(h);
        EXPECT_NE(std::string::npos, console.take().find(c.message)) << c.what;
        if (c.code == 0)
        {
            ASSERT_NE(nullptr, svstartsnapshot);
            EXPECT_EQ(0, memcmp(start.data(), svstartsnapshot, start.size())) << "the start snapshot as written";
        }
        else
            EXPECT_EQ(nullptr, svsnapshot) << c.what << ": the buffers are freed";
        // Frees the buffers of the case that succeeded as well, so that each case starts without
        // any.
        sv_freebuffers();
    }
}

TEST_F(Savegame, PurgingDeletesOnlyRegularFilesAndTitlesEndInTheirField)
{
    // A damaged save reached through a link: the listing shows it, the purge leaves link and target alone.
    const std::string outside = file("outside.bin");
    // Too short for a header, so the listing marks the entry unusable and the purge would take it
    // if it were a regular file.
    writeBytes(outside, Bytes(64, 1));
    ASSERT_EQ(0, symlink(outside.c_str(), file("link.qsv").c_str()));
    saveAs("full.qsv", "x", 0);
    Bytes b = readBytes(file("full.qsv"));
    // Overwrites bytes 36 to 67, including the terminator that a save always puts at 67. The
    // listing must still end the title, which leaves 31 of the 32 characters.
    memset(&b[36], 'T', 32); // a title without its terminator
    writeBytes(file("full.qsv"), b);
    G_CollectSaveList();
    ASSERT_EQ(2, g_saveList.count);
    EXPECT_STREQ("full.qsv", g_saveList.entries[0].fileName);
    EXPECT_EQ(std::string(31, 'T'), g_saveList.entries[0].name) << "at most 31 characters";
    EXPECT_EQ(1, g_saveList.entries[1].unusable);
    // The entry is listed but not counted as a file on disk, and this keeps the purge from
    // deleting it.
    EXPECT_EQ(0, g_saveList.entries[1].onDisk);
    G_PurgeObsoleteSaves();
    struct stat st;
    // lstat looks at the link itself; stat would follow it and only prove that the target is
    // there.
    EXPECT_EQ(0, lstat(file("link.qsv").c_str(), &st)) << "the link is not a regular file of the folder";
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(file("full.qsv")));
}

TEST_F(Savegame, PruningKeepsTheNewestAutomaticSaves)
{
    // Makes "save0001.qsv" to "save0005.qsv". With a limit of 3, the numbers 3, 4 and 5 stay and 1
    // and 2 are deleted.
    for (int i = 1; i <= 5; i++)
    {
        char name[16];
        snprintf(name, sizeof(name), "save%04d.qsv", i);
        saveAs(name, "Auto", 1);
    }
    saveAs("save0000.qsv", "", 1); // unusable: never pruned, only purged
    saveAs("mine.qsv", "Mine", 0);
    // Switched on only now, after SetUp turned it off, so that no save is pruned while the files
    // are being made.
    g_settings.cl_autosavedeletion = 1;
    g_settings.cl_maxautosaves = 3;
    G_RefreshSaveList();
    EXPECT_TRUE(exists(file("save0000.qsv")));
    EXPECT_FALSE(exists(file("save0001.qsv")));
    EXPECT_FALSE(exists(file("save0002.qsv")));
    for (const char *kept : {"save0003.qsv", "save0004.qsv", "save0005.qsv", "mine.qsv"})
        EXPECT_TRUE(exists(file(kept))) << kept;
    // Three automatic saves and "mine.qsv". The untitled "save0000.qsv" is still on disk but not
    // on the menu.
    EXPECT_EQ(4, g_saveList.menuCount);
}

TEST_F(Savegame, ThePreviewShowsThePictureOrNothing)
{
    std::vector<uint8_t> picture(64000, 9);
    // One byte that differs from the rest, so that a shifted picture would not compare equal.
    picture[5] = 200;
    tilePixels[SAVE_SCREENSHOT_TILE] = picture.data();
    saveAs("p.qsv", "Picture", 0);
    tilePixels[SAVE_SCREENSHOT_TILE] = nullptr;
    saveAs("q.qsv", "None", 0);
    // Filled with 1, a value that occurs neither in the picture nor in a cleared tile, so both
    // results below must have been written by the call.
    std::vector<uint8_t> preview(64000, 1);
    tilePixels[SAVE_PREVIEW_TILE] = preview.data();
    SaveHeader header;
    ASSERT_EQ(0, G_LoadSaveHeaderNew("p.qsv", &header));
    // The tile is 200 by 320, which makes the 64000 bytes of the picture.
    EXPECT_EQ(200, tileSizes[SAVE_PREVIEW_TILE].x);
    EXPECT_EQ(320, tileSizes[SAVE_PREVIEW_TILE].y);
    EXPECT_EQ(255, tileLocks[SAVE_PREVIEW_TILE]);
    EXPECT_EQ(picture, preview);
    EXPECT_STREQ("Picture", header.title);
    ASSERT_EQ(0, G_LoadSaveHeaderNew("q.qsv", &header));
    EXPECT_EQ(std::vector<uint8_t>(64000, 0), preview) << "no picture clears the tile";
    // A missing file gives -1, while a file whose header is good but whose picture cannot be read
    // gives 1 below.
    EXPECT_EQ(-1, G_LoadSaveHeaderNew("missing.qsv", &header));
    Bytes b = readBytes(file("p.qsv"));
    // Keeps the header, the offset and the start of the picture block, and cuts the picture's
    // data.
    b.resize(500);
    writeBytes(file("p.qsv"), b);
    console.take();
    EXPECT_EQ(1, G_LoadSaveHeaderNew("p.qsv", &header));
    EXPECT_EQ("G_LoadSaveHeaderNew(): failed reading screenshot in \"p.qsv\"\n", console.take());
    // The pixels belong to a local vector, so the tile must not keep pointing at them after the
    // test.
    tilePixels[SAVE_PREVIEW_TILE] = nullptr;
}

// Finds a value by its address, not by its content, since many heights are equal. Returns its
// place in the list or -1 if it is not registered.
int32_t interpIndex(const int32_t *value)
{
    for (int32_t k = 0; k < InterpList.count; k++)
        if (InterpList.values[k] == value)
            return k;
    return -1;
}

TEST_F(Savegame, TheInterpolationListIsRebuiltFromEffectorsAndAnimations)
{
    // By effector lotag: which heights of its sector are registered, or its walls.
    struct Case
    {
        int16_t lotag;
        int sector;
        bool ceiling, floor, walls;
    } cases[] = {
        {32, 10, true, false, false},  {17, 11, true, true, false}, {25, 12, true, true, false},
        {31, 13, false, true, false},  {5, 14, false, false, true}, {30, 15, false, false, true},
        {99, 48, false, false, false},
    };
    for (const Case &c : cases)
    {
        const int i = WorldLoop::mapSprite(c.sector, 100, 100, 0, SECTOREFFECTOR, 3);
        spriteArray[i].lotag = c.lotag;
    }
    // One running animation on sector 20, which none of the effectors above uses, so its ceiling
    // can only be registered through the animation.
    g_animations.count = 1;
    g_animations.sector[0] = 20;
    g_animations.value[0] = {ANIM_CEILING_Z, 20};
    Interp_RebuildAfterLoad();
    for (const Case &c : cases)
    {
        const Sector &sec = sectorArray[c.sector];
        EXPECT_EQ(c.ceiling, interpIndex(&sec.ceilingz) >= 0) << "lotag " << c.lotag;
        EXPECT_EQ(c.floor, interpIndex(&sec.floorz) >= 0) << "lotag " << c.lotag;
        // Looks up only the x of the sector's first wall, as a sample for all its walls.
        EXPECT_EQ(c.walls, interpIndex(&wallArray[sec.firstwall].x) >= 0) << "lotag " << c.lotag;
        if (c.ceiling && c.floor)
        {
            // A smaller index means registered earlier.
            EXPECT_LT(interpIndex(&sec.floorz), interpIndex(&sec.ceilingz)) << "the floor first";
        }
    }
    const int32_t anim = interpIndex(&sectorArray[20].ceilingz);
    EXPECT_EQ(InterpList.count - 1, anim) << "the animation values come last";
    // Each old value must equal the current one after the rebuild, or the first frames after a
    // load would blend from heights of the game before it.
    for (int32_t k = 0; k < InterpList.count; k++)
        EXPECT_EQ(*InterpList.values[k], InterpList.oldValues[k]);
    g_animations.count = 0;
}

// A save made without the parental lock, loaded with it on: its pin-ups are hidden as the level's set-up hides
// them, other animated walls keep their pictures.
TEST_F(Savegame, TheParentalLockHidesThePicturesOfASaveMadeWithoutIt)
{
    GameTiles_InitIdMap();
    const int16_t pictures[] = {FEMPIC1, FEMPIC2, FEMPIC3, W_TECHWALL1};
    // The expected picture for each entry above: the first becomes BLANKSCREEN, the next two
    // SCREENBREAK6, and the last is no pin-up and stays.
    const int16_t hidden[] = {BLANKSCREEN, SCREENBREAK6, SCREENBREAK6, W_TECHWALL1};
    g_animatedWallCount = 4;
    for (int16_t i = 0; i < 4; i++)
    {
        // Enters walls 0 to 3 in the list of animated walls, through which the load finds the
        // pictures to hide.
        g_animatedWalls[i] = {i, 0};
        wallArray[i].picnum = pictures[i];
    }
    g_settings.parentalLock = 0;
    SaveEntry e = named("lock.qsv", "Lock");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    // Turned on after the save, so the file holds the open pictures and only the load can have
    // hidden them.
    g_settings.parentalLock = 1;
    ASSERT_EQ(0, G_RestoreSavedGame(&e));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(hidden[i], wallArray[i].picnum) << "wall " << i;
    g_settings.parentalLock = 0;
    for (int16_t i = 0; i < 4; i++)
        wallArray[i].picnum = pictures[i];
    // Loads the same file again without the lock, which shows that hiding changed the running
    // world and not the save.
    ASSERT_EQ(0, G_RestoreSavedGame(&e));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pictures[i], wallArray[i].picnum) << "without the lock, wall " << i;
    g_animatedWallCount = 0;
}

TEST_F(Savegame, AmbientSoundsStartAgainAfterALoad)
{
    const int i = WorldLoop::mapSprite(5, 200, 200, 0, MUSICANDSFX, 11);
    // Saved as 1, so the 0 found after the load cannot come from the file: the load resets this
    // word after reading the tables.
    g_actor[i].scriptWord[0] = 1;
    g_settings.snd_enabled = 1;
    SaveEntry e = named("s.qsv", "Sound");
    ASSERT_EQ(0, G_SavePlayer(&e, 0));
    ASSERT_EQ(0, G_RestoreSavedGame(&e));
    EXPECT_EQ(0, g_actor[i].scriptWord[0]);
    EXPECT_EQ(1, g_actor[i].scriptWord[1]);
}

} // namespace
