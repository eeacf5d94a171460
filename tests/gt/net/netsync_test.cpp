// The sync checks on worlds built here: the status-list walk, the map check folded into the one byte sent, the
// comparison of the slots this machine holds with the master's and the texts it leaves; and client prediction,
// which replays only when it was wrong and changes nothing of the game.
#include "capture.h"
#include "gamestate.h"
#include "gametic.h"
#include "mainloop.h"
#include "maprecords.h"
#include "netinput.h"
#include "network.h"
#include "playerstate.h"
#include "settings.h"
#include "tables.h"
#include "render2dfixture.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

#if !THORNVEL_GL

// Folds only the low byte of each value into a CRC that starts at 0, so 0x1FF enters as 0xFF.
// Order counts: a test must list the values in the order the check under test reads them.
uint16_t crcOf(const std::vector<int32_t> &values)
{
    uint16_t crc = 0;
    for (int32_t v : values)
        crc = Net_Crc16Add(crc, (uint8_t)v);
    return crc;
}

// Two connected players in one square sector, with fixed random values so that expected CRCs can
// be worked out by hand. Tests change globals directly, so the setup and teardown are what keep
// them apart.
struct SyncWorld : ::testing::Test
{
    void SetUp() override
    {
        Net_MakeCrc16Table();
        spriteListsInitDefault();
        WorldBuilder b;
        b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
        {
            g_player[i].connected = i < 2;
            // The play order is a linked list ending in -1: slot 0 leads to slot 1 and the list
            // stops there. The remaining slots are not reachable from it, which a later test uses
            // with player 5.
            g_playerListNext[i] = i == 0 ? 1 : -1;
        }
        g_myPlayer = 0;
        g_settings.playerCount = 2;
        g_randomSeed = 0x12345678u;
        g_globalRandom = 0x1234;
        g_ticsEnabled = 1;
        Player_Allocate(0);
        Player_Allocate(1);
        Net_ResetTicState();
    }
    // These globals outlive the fixture, so the player count, the tic state and the play order go
    // back to a lone player.
    void TearDown() override
    {
        g_settings.playerCount = 1;
        g_netTic = NetTicState{};
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
            g_playerListNext[i] = -1;
    }
    // Fills just the four fields that the sprite checks fold in. The index is returned because the
    // sprite's place in its status list depends on how insertion orders it.
    int32_t sprite(int32_t status, int32_t x, int32_t y, int32_t z, int16_t ang)
    {
        const int32_t i = spriteInsert(0, status);
        Sprite &s = spriteArray[i];
        s.x = x;
        s.y = y;
        s.z = z;
        s.ang = ang;
        return i;
    }
};

TEST_F(SyncWorld, StatusListWalkStopsBeforeTheSpriteWhoseSuccessorIsSpriteZero)
{
    // Sprite 0 is the first one taken: a list whose head is followed by it contributes nothing.
    const int32_t zero = sprite(4, 1, 2, 3, 4);
    ASSERT_EQ(0, zero);
    const int32_t head = sprite(4, 5, 6, 7, 8);
    // The case rests on the newer sprite standing at the head with sprite 0 after it. If insertion
    // order changed, the zero expected below would no longer test the walk's stop condition.
    ASSERT_EQ(0, spriteLists.statusNext[head]);
    EXPECT_EQ(0, Net_CheckWeaponSync());

    // A list of its own: every sprite is taken, in list order.
    const int32_t a = sprite(10, 0x101, 0x202, 0x303, 0x404);
    const int32_t b2 = sprite(10, 0x111, 0x222, 0x333, 0x444);
    // The CRC depends on order, so the order is read from the list itself; the next assertion only
    // makes sure that these two sprites are the ones found.
    const int32_t first = spriteLists.statusHead[10], second = spriteLists.statusNext[first];
    ASSERT_TRUE((first == a && second == b2) || (first == b2 && second == a));
    auto fields = [](int32_t i)
    {
        const Sprite &s = spriteArray[i];
        return std::vector<int32_t>{s.x, s.y, s.z, s.ang};
    };
    std::vector<int32_t> values;
    g_playerState[0]->spriteIndex = (int16_t)a;
    spriteArray[a].extra = 0x1FF;
    g_playerState[1]->spriteIndex = -1; // no sprite: its extra counts as 0
    g_playerState[0]->horizon = 0x12345678;
    g_playerState[1]->bobCounter = 0xABCD;
    // Three values a player: horizon shifted right by 16, the sprite's extra, bobCounter. The
    // leading 0x1234 is player 0's horizon 0x12345678 after the shift, not g_globalRandom, which
    // happens to hold the same number.
    values = {0x1234, 0x1FF, g_playerState[0]->bobCounter, g_playerState[1]->horizon >> 16, 0, 0xABCD};
    for (int32_t i : {first, second})
        for (int32_t v : fields(i))
            values.push_back(v);
    EXPECT_EQ(crcOf(values), Net_CheckPlayerSync2());
}

TEST_F(SyncWorld, OneByteATicCarriesEveryCheckAndAWallsLowByte)
{
    g_netSync.checksPerTic = 1;
    Net_StoreSyncValues();
    // The first index is the tic and the second the check, so [0][0] is check 0 of the first
    // stored tic.
    const uint8_t before = g_player[0].syncFifo[0][0];
    EXPECT_EQ(1, g_player[0].syncHead);
    // Check 5 keeps its own slot on this machine even though just one check a tic is asked for.
    EXPECT_EQ((uint8_t)Net_CheckMapSync(), g_player[0].syncFifo[0][5]);
    // A step of 1 is certain to change the low byte of the coordinate, the part of a wall that
    // must show in the check.
    wallArray[2].x += 1;
    Net_StoreSyncValues();
    EXPECT_NE(before, g_player[0].syncFifo[1][0]) << "the map check is folded into check 0";
    EXPECT_NE(g_player[0].syncFifo[0][5], g_player[0].syncFifo[1][5]);
    EXPECT_EQ(g_player[0].syncFifo[0][1], g_player[0].syncFifo[1][1]);
    wallArray[2].x -= 1;
    Net_StoreSyncValues();
    // With the wall back in place the byte repeats, so storing values does not itself disturb what
    // check 0 reads.
    EXPECT_EQ(before, g_player[0].syncFifo[2][0]);

    // The random check: the seed's and the tic value's two low bytes, then checks 1 to 5.
    const std::vector<int32_t> values = {0x78,
                                         0x56,
                                         0x34,
                                         0x12,
                                         Net_CheckPlayerSync(),
                                         Net_CheckPlayerSync2(),
                                         Net_CheckWeaponSync(),
                                         Net_CheckActorSync(),
                                         Net_CheckMapSync()};
    // Checks 1 to 5 enter by their low bytes through crcOf, so nine bytes are folded in all,
    // starting with 0x78, 0x56 from the seed 0x12345678.
    EXPECT_EQ(crcOf(values), Net_CheckRandomSync());
}

TEST_F(SyncWorld, SinglePlayerStoresNoSyncValues)
{
    g_settings.playerCount = 1;
    Net_StoreSyncValues();
    EXPECT_EQ(0, g_player[0].syncHead);
}

// One row of the comparison test: which role this machine plays, what the clients hold for tic 0,
// and whether check 0 must be flagged.
struct CompareCase
{
    const char *what;
    bool master;
    uint8_t client1, client2; // the sync byte each client sends; the master's is 0x5A
    bool outOfSync;
};

TEST_F(SyncWorld, ComparisonMarksADifferenceFromTheMastersBytes)
{
    const CompareCase cases[] = {
        {"master, every client equal", true, 0x5A, 0x5A, false},
        {"master, the second client differs", true, 0x5A, 0x5B, true},
        {"client 1, itself equal to the master", false, 0x5A, 0x00, false},
        {"client 1, itself differing", false, 0x5B, 0x5A, true},
    };
    // Only the address matters: a non-null g_netServerHost is what makes this machine the master,
    // and nothing here reads through it.
    static char handle;
    for (const CompareCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int32_t i = 0; i < 3; i++)
        {
            g_player[i].connected = 1;
            g_playerListNext[i] = i + 1 < 3 ? i + 1 : -1;
        }
        g_settings.playerCount = 3;
        g_netServerHost = c.master ? reinterpret_cast<_ENetHost *>(&handle) : nullptr;
        g_myPlayer = c.master ? 0 : 1;
        // Clears the queues and the latched failure of the row before, so that each row starts at
        // tic 0.
        Net_ResetTicState();
        // Tic 0 of each machine's own values, then the bytes from the others.
        PlayerSlot &local = g_player[g_myPlayer];
        local.syncFifo[0][0] = c.master ? 0x5A : c.client1;
        local.syncHead = 1;
        // The calls below pass a length of 2 and a start offset of 1, so one sync byte is read and
        // the third is left alone.
        const uint8_t master[3] = {0, 0x5A, 0x5A};
        const uint8_t one[3] = {1, c.client1, c.client1};
        const uint8_t two[3] = {2, c.client2, c.client2};
        if (c.master)
        {
            Net_ReadSyncBytes(one, 2, 1, 1);
            // The master may compare a tic only once it holds that tic from both clients; client
            // 1's byte alone must not move the position.
            EXPECT_EQ(0, g_netSync.comparePosition) << "client 2's tic 0 is not in yet";
            Net_ReadSyncBytes(two, 2, 1, 2);
        }
        else
            Net_ReadSyncBytes(master, 2, 1, 0);
        // A client gets here with the master's byte alone. Its client2 value is never delivered,
        // so the 0x00 in the third row has no effect and client 1's own byte decides.
        EXPECT_EQ(1, g_netSync.comparePosition);
        EXPECT_EQ(c.outOfSync, g_netSync.outOfSync[0] != 0);
        g_moveThingsCount = 77;
        Net_ShowOutOfSync();
        EXPECT_STREQ(c.outOfSync ? "Out Of Sync (Net_CheckRandomSync) - Please restart game" : "",
                     g_netSync.failText[0]);
        // The failure keeps the value g_moveThingsCount had when it was first reported; without a
        // failure it stays 0.
        EXPECT_EQ(c.outOfSync ? 77 : 0, g_netSync.failTic);
        for (int32_t i = 1; i < SYNC_CHECK_SLOTS; i++)
            EXPECT_EQ(0, g_netSync.failText[i][0]);
    }
    g_netServerHost = nullptr;
    Net_ResetTicState();
    EXPECT_EQ(0, g_netSync.outOfSync[0]);
    EXPECT_EQ(0, g_netSync.failText[0][0]);
}

TEST_F(SyncWorld, SyncBytesAreTakenOnlyWhileTheGateIsOpenFromPlayersInTheOrder)
{
    const uint8_t bytes[3] = {1, 7, 8};
    g_ticsEnabled = 0;
    Net_ReadSyncBytes(bytes, 3, 1, 1);
    EXPECT_EQ(0, g_player[1].syncHead);
    g_ticsEnabled = 1;
    // Slot 5 is not in the play order 0, 1, so its bytes are dropped although the gate is open.
    Net_ReadSyncBytes(bytes, 3, 1, 5);
    EXPECT_EQ(0, g_player[5].syncHead);
    Net_ReadSyncBytes(bytes, 3, 1, 1);
    // Reading from offset 1 to length 3 takes 7 as tic 0 and 8 as tic 1, which leaves the head at
    // 2.
    EXPECT_EQ(2, g_player[1].syncHead);
    EXPECT_EQ(8, g_player[1].syncFifo[1][0]);
}

// ---- prediction ----

struct Prediction : SyncWorld
{
    // The live state of player 1, the local player here. Prediction works on g_netPrediction and
    // must leave this one alone.
    PlayerState *ps = nullptr;
    void SetUp() override
    {
        SyncWorld::SetUp();
        engineBuildTables(); // the move's square roots
        g_myPlayer = 1;
        ps = g_playerState[1];
        ps->spriteIndex = (int16_t)sprite(10, 0, 0, 0, 0);
        spriteArray[ps->spriteIndex].extra = 100;
        spriteArray[ps->spriteIndex].cstat = 0x0101;
        ps->position[0] = 100;
        ps->position[1] = 200;
        ps->position[2] = -4096;
        ps->sector = 0;
        ps->angle = 512 << 16;
        ps->horizon = 100 << 16;
        ps->runSpeed = 53200;
        ps->stepHeight = 4096;
        g_inputReadPos = 0;
        g_predictionPos = 0;
        memset(g_inputFifo, 0, sizeof(g_inputFifo));
        // Has to come last: the copy starts from whatever the player holds now, and a field set
        // afterwards would look like a wrong prediction.
        Net_CopyPlayerToPrediction();
    }
};

TEST_F(Prediction, PredictedTicsMoveOnlyTheCopy)
{
    for (int32_t t = 0; t < 4; t++)
    {
        g_inputFifo[t][1].velocityX = 2000;
        g_inputFifo[t][1].turning = 8 << 16;
    }
    g_player[1].inputFifoEnd = 4;
    const PlayerState saved = *ps;
    const uint32_t seed = g_randomSeed;
    while (g_predictionPos < g_player[1].inputFifoEnd)
        Net_PredictOneTic();
    EXPECT_EQ(4, g_predictionPos);
    // Angles carry 16 fraction bits. Four tics turning by 8 add 32 to the starting 512.
    EXPECT_EQ((512 + 32) << 16, g_netPrediction.angle);
    EXPECT_GT(g_netPrediction.position[0], 100) << "the copy walked";
    // The history is indexed by tic and holds the position after it, so entry 3 matches the copy
    // once tics 0 to 3 have run.
    EXPECT_EQ(g_netPrediction.position[0], g_netPrediction.historyPosition[3][0]);
    EXPECT_EQ(0, memcmp(&saved, ps, sizeof(saved))) << "the player's own state is untouched";
    // The seed feeds the random check, so a prediction that drew from it would put this machine
    // out of sync with the others.
    EXPECT_EQ(seed, g_randomSeed);
    EXPECT_EQ(0x0101, spriteArray[ps->spriteIndex].cstat);
}

TEST_F(Prediction, ReplayOnlyWhenTheConfirmedStateDiffers)
{
    g_player[1].inputFifoEnd = 5;
    while (g_predictionPos < 5)
        Net_PredictOneTic();
    // The game ran tic 0 and came out where the prediction said: nothing is replayed.
    g_inputReadPos = 1;
    // One tic is confirmed, so the player's state is held against what was predicted for tic 0.
    // With empty inputs and no edits the two agree.
    Net_ReplayPrediction();
    EXPECT_EQ(5, g_predictionPos);
    // It came out elsewhere: the copy starts again from the player at tic 1 and runs to the received count.
    ps->position[0] = 999;
    g_predictionPos = 5;
    Net_ReplayPrediction();
    EXPECT_EQ(5, g_predictionPos);
    // The inputs are all zero, so a replay from x = 999 stays there. The old history held 100, and
    // 999 can only come from starting over at the confirmed position.
    EXPECT_EQ(999, g_netPrediction.historyPosition[1][0]) << "tic 1 replayed from the confirmed position";
    EXPECT_EQ(999, g_netPrediction.position[0]);
}

TEST_F(Prediction, DeadPlayerIsOnlyPushedOutAndLooksLevel)
{
    spriteArray[ps->spriteIndex].extra = 0;
    g_netPrediction.horizon = 150 << 16;
    g_inputFifo[0][1].turning = 8 << 16;
    g_player[1].inputFifoEnd = 1;
    Net_PredictOneTic();
    EXPECT_EQ(100 << 16, g_netPrediction.horizon);
    // The turn of 8 in the input is ignored; a living player would have ended at 520.
    EXPECT_EQ(512 << 16, g_netPrediction.angle);
}

TEST_F(Prediction, SinglePlayerNeverReplays)
{
    g_settings.playerCount = 1;
    ps->position[0] = 5;
    g_inputReadPos = 1;
    g_player[1].inputFifoEnd = 3;
    // The player has been moved away from the prediction and three inputs are waiting, which would
    // call for a replay in a game of several players.
    Net_ReplayPrediction();
    EXPECT_EQ(0, g_predictionPos);
}

// ---- the out-of-sync texts on the screen ----

struct OutOfSyncText : render2dfixture::Screen
{
    void SetUp() override
    {
        Screen::SetUp();
        // Fills the screen with a colour that the texts do not use, so that an untouched pixel can
        // be told from a drawn background.
        clear(200);
        g_settings.playerCount = 2;
        g_netSync = NetSyncState{};
        g_moveThingsCount = 77;
    }
    void TearDown() override
    {
        g_settings.playerCount = 1;
        g_netSync = NetSyncState{};
        Screen::TearDown();
    }
    // Every cell of the text at (x, y): the glyph's bits in the colour, the rest in the background.
    void expectText(const std::string &text, int32_t x, int32_t y, int colour, int background)
    {
        // Characters that would cross the right edge at 320 are left out. From x = 4 the last one
        // compared is number 38, which ends at 316, so long texts are checked only in their first
        // 39 characters.
        for (size_t i = 0; i < text.size() && x + 8 * (int32_t)i + 8 <= 320; i++)
            for (int32_t r = 0; r < 8; r++)
                for (int32_t c = 0; c < 8; c++)
                {
                    // A glyph is eight bytes, one a row, with the highest bit leftmost: 'A' (65)
                    // starts at byte 520, and column 0 tests bit 7.
                    const bool set = fontTable8x8[(uint8_t)text[i] * 8 + r] & (1 << (7 - c));
                    ASSERT_EQ(at(x + 8 * (int32_t)i + c, y + r), set ? colour : background)
                        << text << " at " << x << "," << y << ": glyph " << i << " row " << r << " col " << c;
                }
    }
};

TEST_F(OutOfSyncText, OneCheckATicShowsTheOneTextAt4By100)
{
    g_netSync.outOfSync[0] = 1;
    Net_ShowOutOfSync();
    expectText("Out Of Sync (Net_CheckRandomSync) - Please restart game", 4, 100, 31, 0);
    EXPECT_EQ(77, g_netSync.failTic);
    EXPECT_EQ(200, at(4, 92)) << "nothing else is drawn";
    // A later failure of another check adds no text: the first failure is latched.
    g_netSync.outOfSync[1] = 1;
    Net_ShowOutOfSync();
    EXPECT_EQ(0, g_netSync.failText[1][0]);
}

TEST_F(OutOfSyncText, SeveralChecksATicNameEachAndTheFirstFailure)
{
    g_netSync.checksPerTic = 6;
    g_netSync.outOfSync[1] = 1;
    g_netSync.outOfSync[5] = 1;
    Net_ShowOutOfSync();
    // The rows step by 8 from y = 100 for check 0, so check 1 is at 108 and check 5 at 140. This
    // layout draws on background 1, where the single text uses 0.
    expectText("Out Of Sync - Net_CheckPlayerSync", 4, 108, 31, 1);
    expectText("Out Of Sync - Net_CheckMapSync", 4, 140, 31, 1);
    // The first-failure lines follow the check number too, 44 + 8 * 1 = 52 here and 44 + 8 * 5 =
    // 84 for check 5.
    expectText("FIRST Out Of Sync (Net_CheckPlayerSync) - Please restart game", 4, 52, 31, 1);
    expectText("moveCount 77", 4, 60, 31, 1);
    expectText("FIRST Out Of Sync (Net_CheckMapSync) - Please restart game", 4, 84, 31, 1);
}

TEST_F(OutOfSyncText, SinglePlayerShowsNothing)
{
    g_settings.playerCount = 1;
    g_netSync.outOfSync[0] = 1;
    Net_ShowOutOfSync();
    EXPECT_EQ(0, g_netSync.failText[0][0]);
    // The raised flag must leave no text and no pixel: the spot where the single text would begin
    // still has the fill colour.
    EXPECT_EQ(200, at(4, 100));
}

#endif

} // namespace
