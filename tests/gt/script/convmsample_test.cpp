// The sample data's actor script (with its two sounds as plain numbers) on a map built by code: the drone sees the
// player, hunts it, takes a hit and dies; the player's own script runs every tic; the same tics give the same world.
#include "convm_fixture.h"

#include "datawriter.h"
#include "samplelabels.h"
#include "sounds.h"

#include <algorithm>

namespace
{

struct SampleRun : VmWorld
{
    int player = -1;
    int drone = -1;

    void build(void)
    {
        const std::string text = datawriter::defsConText(datawriter::GameKind::Brax) + "\ndefine DRON_RECOG " +
                                 std::to_string(DRON_RECOG) + "\ndefine SQUISHED " + std::to_string(SQUISHED) + "\n" +
                                 datawriter::sampleActorScript();
        const std::string out = compile(text);
        ASSERT_EQ(0, result) << out;
        player = addPlayer(0, 0, 1024, 4096, 0);
        drone = place(0, 4096, 4096, -8192, DRONE);
        spriteArray[drone].extra = 30;
        spriteArray[drone].ang = 0;
        g_actor[drone].floorZ = 0;
        g_actor[drone].ceilingZ = -32768;
        cap.take();
    }
    static int32_t label(const char *name)
    {
        for (int32_t k = 0; k < g_labelCnt; k++)
            if (!strcmp(g_labelName[k], name))
                return g_labelValue[k];
        return -1;
    }
    // One tic of the world as far as these two sprites go: the player's script, then the drone's.
    void worldTic(void)
    {
        ConVM_RunActor(player, 0, 0);
        if (spriteArray[drone].statnum != SPRITE_FREE)
            tic(drone);
    }
};

TEST_F(SampleRun, TheDroneHuntsThePlayerAndDiesOfAHit)
{
    build();
    worldTic();
    // Near and in sight: the drone takes up the hunt and its action; a seeking drone turns straight to where it
    // saw the player.
    EXPECT_EQ(label("AIDRONESEEK"), g_actor[drone].scriptWord[5]);
    EXPECT_EQ(label("ADRONEFLY"), g_actor[drone].scriptWord[4]);
    EXPECT_EQ(label("DRONEFAST"), g_actor[drone].scriptWord[1]);
    EXPECT_EQ(0x201, spriteArray[drone].hitag);
    EXPECT_EQ(1024, spriteArray[drone].ang);
    EXPECT_EQ(1024, g_actor[drone].lastSeenX);

    const int32_t startX = spriteArray[drone].x;
    for (int k = 0; k < 30; k++)
        worldTic();
    EXPECT_LT(spriteArray[drone].x, startX) << "the drone closes in";
    EXPECT_GT(Actor_AngleDelta(0, spriteArray[drone].ang), 512) << "and faces the player, to the west";
    // The player's counter runs to 16 and starts again.
    EXPECT_EQ(31 % 16, g_actor[player].scriptWord[0] % 16);
    EXPECT_EQ("", cap.take());

    // A hit stronger than its strength kills it on its next tic, with its quote and sound.
    takeCalls();
    g_actor[drone].hitTile = (int16_t)SHOTSPARK1;
    g_actor[drone].hitDamage = 40;
    g_actor[drone].hitOwner = (int16_t)player;
    worldTic();
    EXPECT_EQ(SPRITE_FREE, spriteArray[drone].statnum);
    const std::vector<std::string> calls = takeCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "quote " + std::to_string(120 | 16384)));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(),
                                     "sound " + std::to_string(SQUISHED) + " on " + std::to_string(drone)));
}

TEST_F(SampleRun, TheSameTicsGiveTheSameWorld)
{
    uint64_t hashes[2];
    uint32_t seeds[2];
    for (int run = 0; run < 2; run++)
    {
        SetUp();
        build();
        for (int k = 0; k < 120; k++)
            worldTic();
        hashes[run] = worldHash();
        seeds[run] = g_randomSeed;
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(seeds[0], seeds[1]);
    EXPECT_NE(17u, seeds[0]) << "the hunt draws from the generator";
}

} // namespace
