// Taunt banks: the default names, loading with its messages, crafted banks refused or trimmed, the taunt
// numbers and gates, the cool-down, the lumps' lock bytes through the finished-voice ring, and taunts heard.
#include "music_fixture.h"

#include "cache.h"

#include <cstring>
#include <unistd.h>

using namespace musictest;

namespace
{

// With 11 lumps the entries run from 0 to 10, so taunts 1 to 10 can be played and taunt 11 is the
// first number past the end.
constexpr int32_t BANK_LUMPS = 11;

double tauntPitch(int32_t n)
{
    return datawriter::sampleTauntPitch(n);
}

// Entry n a tone of its own pitch, long enough for any capture below.
std::vector<RtsLumpImage> toneLumps(int32_t count = BANK_LUMPS)
{
    return datawriter::sampleTauntLumps(count);
}

class Rts : public MusicWorld
{
  protected:
    // An ASSERT that fails here leaves only this helper, not the test that called it. The load
    // message is taken off the console so that a later comparison sees only what its own step
    // printed.
    void loadToneBank(void)
    {
        write("TEST.RTS", rtsBankBytes(toneLumps()));
        Rts_LoadBank("TEST.RTS");
        ASSERT_EQ(1, Rts_IsLoaded());
        console.take();
    }
    // A taunt's voice ends and the ring is drained, as the tick handler drains it.
    static void finishAll(void)
    {
        // Stopping the voices puts their ends in the ring, and the lock bytes fall only when
        // S_Cleanup takes them out, so both calls are needed in this order.
        ASSERT_EQ(0, MV_StopAllVoices());
        S_Cleanup();
    }
    // A played taunt sets the counter and further ones are refused until it is back at 0. No game
    // tic runs by itself in these tests, so a test that plays twice must clear it by hand.
    static void clearCoolDown(void) { g_rtsPlayingTime = 0; }
};

TEST_F(Rts, DefaultNamesFollowTheGameAndTheFilesThere)
{
#if !THORNVEL_GL
    // Each row gives the game flags, the files created beforehand and the expected name. A set's
    // own name is also the answer when no file exists; with 0x02 and only CINDRA.RTS there, the
    // choice falls back to CINDRA.RTS.
    struct Case
    {
        int32_t flags;
        std::vector<const char *> files;
        const char *name;
    } cases[] = {
        {0x01, {}, "BRAX.RTS"},
        {0x41, {}, "BRAX.RTS"}, // 0x01 is tested first
        {0x06, {}, "CINDRA.RTS"},
        {0x06, {"TEZ.RTS"}, "TEZ.RTS"},
        {0x06, {"TEZ.RTS", "CINDRA.RTS"}, "CINDRA.RTS"},
        {0x02, {}, "TEZ.RTS"},
        {0x02, {"CINDRA.RTS"}, "CINDRA.RTS"},
        {0x02, {"TEZ.RTS", "CINDRA.RTS"}, "TEZ.RTS"},
        {0x40, {}, "GULCHER.RTS"},
        {0xC0, {"TEZ.RTS"}, "GULCHER.RTS"},
        {0x10, {}, "BRAX.RTS"},
    };
    for (const Case &c : cases)
    {
        for (const char *f : c.files)
            write(f, "x");
        GameFlags = c.flags;
        EXPECT_STREQ(c.name, Rts_DefaultFileName()) << "flags " << c.flags << " with " << c.files.size() << " files";
        // The files have to go before the next row, since their mere presence changes the chosen
        // name.
        for (const char *f : c.files)
            remove(f);
    }
#else
    GameFlags = formGameFlags(0x40);
    EXPECT_STREQ("GULCHER.RTS", Rts_DefaultFileName());
    GameFlags = formGameFlags(0x01);
    EXPECT_STREQ("BRAX.RTS", Rts_DefaultFileName());
    GameFlags = 0;
    EXPECT_STREQ("BRAX.RTS", Rts_DefaultFileName());
#endif
}

TEST_F(Rts, LoadMessagesAndRefusedBanks)
{
    // The header holds the id in bytes 0 to 3, the lump count at 4 and the directory's offset at
    // 8. Each bad bank below changes one of these fields in an otherwise good copy.
    datawriter::Bytes good = rtsBankBytes(toneLumps(3));
    datawriter::Bytes wrongId = good;
    memcpy(wrongId.data(), "PWAD", 4);
    datawriter::Bytes hugeCount = good;
    // At 16 bytes an entry this count asks for more bytes than 32 bits can hold, so a size check
    // done in 32 bits could wrap and let it pass.
    writeLE32(hugeCount.data() + 4, 0x7FFFFFFF);
    datawriter::Bytes negativeCount = good;
    writeLE32(negativeCount.data() + 4, 0xFFFFFFFF);
    datawriter::Bytes directoryPastEnd = good;
    // Three entries need 48 bytes, but from this offset only 16 are left in the file.
    writeLE32(directoryPastEnd.data() + 8, (uint32_t)good.size() - 16);
    datawriter::Bytes negativeDirectory = good;
    writeLE32(negativeDirectory.data() + 8, 0x80000000u);
    datawriter::Bytes empty = rtsBankBytes({});

    // The loaded line is printed as soon as the file opens, before its contents are checked, so a
    // refused bank prints it first and its complaint after it.
    const std::string loaded = "RTS file \"B.RTS\" loaded\n";
    const std::string bad = "RTS file \"B.RTS\" too short or doesn't have IWAD id\n";
    const std::string outside = "RTS file \"B.RTS\" has its directory outside the file\n";
    struct Case
    {
        const char *what;
        datawriter::Bytes bytes;
        bool present;
        std::string printed;
        int32_t count;
    } cases[] = {
        {"a good bank", good, true, loaded, 3},
        {"no file", {}, false, "", 0},
        {"eleven bytes", datawriter::Bytes(good.begin(), good.begin() + 11), true, loaded + bad, 0},
        {"another id", wrongId, true, loaded + bad, 0},
        {"a count past the file", hugeCount, true, loaded + outside, 0},
        {"a negative count", negativeCount, true, loaded + outside, 0},
        {"the directory runs past the end", directoryPastEnd, true, loaded + outside, 0},
        {"a negative directory offset", negativeDirectory, true, loaded + outside, 0},
        {"no lumps", empty, true, loaded, 0},
    };
    for (const Case &c : cases)
    {
        remove("B.RTS");
        if (c.present)
            write("B.RTS", c.bytes);
        // Every row loads the same name over the bank before it. The missing file follows the good
        // bank, so its count of 0 also shows that a failed load drops the old lumps.
        Rts_LoadBank("B.RTS");
        EXPECT_EQ(c.printed, console.take()) << c.what;
        EXPECT_EQ(c.count, Rts_LumpCount()) << c.what;
        EXPECT_EQ(c.count > 0, Rts_IsLoaded() != 0) << c.what;
        // Taunt 1 is entry 1, not entry 0, so a bank needs at least two lumps before it can play.
        EXPECT_EQ(c.count > 1 ? 1 : 0, Rts_PlayLump(1, 1)) << c.what;
        clearCoolDown();
    }
}

TEST_F(Rts, NamesAndLumpsOutsideTheFile)
{
    std::vector<RtsLumpImage> lumps = toneLumps(5);
    lumps[1].name = "EIGHTCHR";
    lumps[2].name = "LONGERNAME";
    lumps[3].name = "AB";
    datawriter::Bytes bank = rtsBankBytes(lumps);
    // A directory entry is 16 bytes: the data's position at 0, its size at 4 and the name in the
    // last eight. Entry 2's size field is therefore at directory + 2 * 16 + 4.
    const uint32_t directory = readLE32(bank.data() + 8);
    // Entry 2's data run past the end, entry 3 starts before the file, entry 4's size is negative.
    writeLE32(bank.data() + directory + 2 * 16 + 4, (uint32_t)bank.size());
    // Read as a signed number this position is -16.
    writeLE32(bank.data() + directory + 3 * 16, 0xFFFFFFF0u);
    writeLE32(bank.data() + directory + 4 * 16 + 4, 0xFFFFFFFFu);
    write("N.RTS", bank);
    Rts_LoadBank("N.RTS");
    ASSERT_EQ(5, Rts_LumpCount());
    EXPECT_STREQ("EIGHTCHR", Rts_Lump(1)->name) << "eight characters without a NUL in the file";
    EXPECT_STREQ("LONGERNA", Rts_Lump(2)->name);
    EXPECT_STREQ("AB", Rts_Lump(3)->name);
    EXPECT_EQ(nullptr, Rts_Lump(5));
    EXPECT_EQ(nullptr, Rts_Lump(-1));

    // Rts_LumpSize and Rts_FetchLump count from the first taunt, so 0 means entry 1, while
    // Rts_Lump, Rts_LumpLock and Rts_PlayLump take the entry number itself.
    EXPECT_EQ((int32_t)lumps[1].data.size(), Rts_LumpSize(0));
    for (int32_t taunt : {2, 3, 4})
    {
        EXPECT_EQ(0, Rts_LumpSize(taunt - 1)) << "taunt " << taunt << " lies outside the file";
        EXPECT_EQ(nullptr, Rts_FetchLump(taunt - 1));
        EXPECT_EQ(0, Rts_PlayLump(taunt, 1));
    }
    EXPECT_EQ(1, Rts_PlayLump(1, 1)) << "the lumps inside still play";
}

TEST_F(Rts, TauntNumbersAndGates)
{
    loadToneBank();
    // In the speech setting bit 1 lets the player's own taunts through and bit 4 the received
    // ones, so 5 allows both. The local column says whose taunt it is.
    struct Case
    {
        const char *what;
        int32_t taunt, local, speech, parental, sound;
        int32_t played;
    } cases[] = {
        {"taunt 1", 1, 1, 5, 0, 1, 1},
        {"taunt 10", 10, 1, 5, 0, 1, 1},
        {"taunt 11 is past an 11-lump bank", 11, 1, 5, 0, 1, 0},
        {"a received 200", 200, 0, 5, 0, 1, 0},
        {"entry 0 is no taunt", 0, 0, 5, 0, 1, 0},
        {"negative", -1, 1, 5, 0, 1, 0},
        {"speech 1: own taunt", 3, 1, 1, 0, 1, 1},
        {"speech 1: received taunt", 3, 0, 1, 0, 1, 0},
        {"speech 4: own taunt", 3, 1, 4, 0, 1, 0},
        {"speech 4: received taunt", 3, 0, 4, 0, 1, 1},
        {"parental lock", 3, 1, 5, 1, 1, 0},
        {"sound off", 3, 1, 5, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        clearCoolDown();
        g_settings.snd_speech = c.speech;
        g_settings.parentalLock = c.parental;
        g_settings.snd_enabled = c.sound;
        EXPECT_EQ(c.played, Rts_PlayLump(c.taunt, c.local)) << c.what;
        // A refused taunt must leave the counter at 0, or it would hold back the next one that is
        // allowed.
        EXPECT_EQ(c.played ? RTS_COOL_DOWN : 0, g_rtsPlayingTime) << c.what;
        finishAll();
    }
    EXPECT_EQ(0, Rts_LumpSize(10)) << "entry 11 does not exist";
    EXPECT_EQ(0, Rts_LumpSize(-2));
}

TEST_F(Rts, CoolDownOfSevenTics)
{
    loadToneBank();
    // After 6 tics the counter still stands at 1 and the second taunt is refused; after 7 it has
    // reached 0 and the taunt plays.
    for (int32_t apart : {5, 6, 7, 8})
    {
        clearCoolDown();
        ASSERT_EQ(1, Rts_PlayLump(1, 1));
        // The game tic counts the cool-down down once per tic.
        for (int32_t t = 0; t < apart; t++)
            if (g_rtsPlayingTime > 0)
                g_rtsPlayingTime--;
        EXPECT_EQ(apart >= 7 ? 1 : 0, Rts_PlayLump(2, 1)) << "taunts " << apart << " tics apart";
        finishAll();
    }
}

TEST_F(Rts, LockBytesRiseAndFallBackTo199)
{
    loadToneBank();
    // The pointer stays on the lump's own byte, so the later checks see each change without asking
    // again. The byte is 0 until the lump is first read, 199 when it may be evicted, and 200 or
    // more while voices use it.
    uint8_t *lock = Rts_LumpLock(4);
    ASSERT_NE(nullptr, lock);
    EXPECT_EQ(0, *lock) << "not read yet";
    ASSERT_EQ(1, Rts_PlayLump(4, 1));
    EXPECT_EQ(200, *lock);
    clearCoolDown();
    ASSERT_EQ(1, Rts_PlayLump(4, 1));
    EXPECT_EQ(201, *lock);
    finishAll();
    EXPECT_EQ(199, *lock) << "two voices ended: 201, 200, and no lower than 199";

    clearCoolDown();
    ASSERT_EQ(1, Rts_PlayLump(4, 1));
    EXPECT_EQ(200, *lock) << "an evictable lump in memory is raised to 200 again";
    finishAll();
    EXPECT_EQ(199, *lock);

    // Starting from 199, the first fetch gives 200 and the 55th gives 254; the other 25 leave it
    // there.
    for (int32_t i = 0; i < 80; i++)
        ASSERT_NE(nullptr, Rts_FetchLump(3));
    EXPECT_EQ(254, *lock) << "the lock stops short of wrapping to 0";
    EXPECT_EQ(nullptr, Rts_LumpLock(11));
    EXPECT_EQ(nullptr, Rts_LumpLock(-1));
}

TEST_F(Rts, AFailedPlayGivesItsLockBackButCounts)
{
    std::vector<RtsLumpImage> lumps = toneLumps(3);
    // The lump is read without trouble but cannot be started as a sound, so the play fails after
    // the fetch has already raised the lock to 200.
    lumps[2].data = datawriter::bytesOf("no sound format knows these bytes");
    write("F.RTS", rtsBankBytes(lumps));
    Rts_LoadBank("F.RTS");
    ASSERT_EQ(3, Rts_LumpCount());
    EXPECT_EQ(1, Rts_PlayLump(2, 1)) << "the taunt counts as played";
    EXPECT_EQ(RTS_COOL_DOWN, g_rtsPlayingTime);
    EXPECT_EQ(199, *Rts_LumpLock(2)) << "no voice will report its end";
    EXPECT_EQ(0u, S_RingWriteCount() - S_RingReadCount());
}

TEST_F(Rts, ALumpCutFromTheFileAfterLoadingIsRefused)
{
    write("CUT.RTS", rtsBankBytes(toneLumps(4)));
    Rts_LoadBank("CUT.RTS");
    ASSERT_EQ(4, Rts_LumpCount());
    console.take();
    // The directory said entry 3 was there; the file now ends inside entry 2.
    const RtsLump *two = Rts_Lump(2);
    // The directory is read at load time and the data only when a taunt is played, so shortening
    // the file now goes unnoticed until then.
    ASSERT_EQ(0, truncate(path("CUT.RTS").c_str(), (off_t)(two->position + two->size / 2)));
    EXPECT_EQ(0, Rts_PlayLump(3, 1));
    EXPECT_EQ("RTS lump 3 of \"CUT.RTS\" could not be read\n", console.take());
    EXPECT_EQ(199, *Rts_LumpLock(3)) << "the block it was read into is evictable again";
    EXPECT_EQ(0, Rts_LumpSize(2)) << "and the lump never plays again";
    // No cool-down is cleared before this play, so it also shows that the failed read did not
    // start one.
    EXPECT_EQ(1, Rts_PlayLump(1, 1)) << "a lump still in the file plays";
}

TEST_F(Rts, ManyLumpsEachHaveTheirOwnLock)
{
    write("M.RTS", rtsBankBytes(toneLumps(40)));
    Rts_LoadBank("M.RTS");
    ASSERT_EQ(40, Rts_LumpCount());
    // Lump 33 lies beyond the ten taunts of the usual bank, and lock 10 staying at 0 shows that
    // high numbers do not share a byte with low ones.
    ASSERT_EQ(1, Rts_PlayLump(33, 0));
    EXPECT_EQ(200, *Rts_LumpLock(33));
    EXPECT_EQ(0, *Rts_LumpLock(10));
    finishAll();
    EXPECT_EQ(199, *Rts_LumpLock(33));
}

TEST_F(Rts, TauntIsHeardAtItsPitch)
{
    loadToneBank();
    ASSERT_EQ(1, Rts_PlayLump(3, 1));
    EXPECT_NEAR(tauntPitch(3), heardFrequency(), 3) << "taunt 3 plays entry 3";
}

TEST_F(Rts, ReplacedBankLeavesTheCacheSound)
{
    loadToneBank();
    ASSERT_EQ(1, Rts_PlayLump(2, 1));
    finishAll();
    write("OTHER.RTS", rtsBankBytes(toneLumps(4)));
    // Taunt 2 of the first bank is already in the cache here. The new bank has to read its own
    // entry 2 and play it at the right pitch.
    Rts_LoadBank("OTHER.RTS");
    ASSERT_EQ(4, Rts_LumpCount());
    clearCoolDown();
    ASSERT_EQ(1, Rts_PlayLump(2, 1));
    EXPECT_NEAR(tauntPitch(2), heardFrequency(), 3);
}

} // namespace
