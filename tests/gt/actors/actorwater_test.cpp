// Players between water and air: diving, surfacing and finishing the change, with their sounds, heights and
// draws, in the first game and in GT.
#include "physicsworld.h"

#include "sounds.h"
#include "spritesound.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The sounds started on sprites, recorded: the test binary's own form replaces the sound layer's.
static std::vector<std::pair<int32_t, int32_t>> g_playedSounds;
// Pairs keep the sound first and the sprite second, in call order, so a test can check what was
// played and on whom. The result is -1 whatever the arguments.
int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite)
{
    g_playedSounds.push_back({sound, sprite});
    return -1;
}

namespace
{

// Each test puts a player near height 0, calls one of the Actor_Player functions and compares the
// player's record, the recorded sounds and the generator's seed. Heights grow downward, so a
// negative view height lies above the water.
struct WaterTest : PhysicsWorld
{
    // Sector 0 is the water's surface (lotag 1, floor 0), sector 1 the water under it (lotag 2, ceiling 0).
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        // The list and the error code are globals that outlive a test, so both are reset here;
        // starting from 0, a later 2 shows that voices were to be stopped.
        g_playedSounds.clear();
        g_soundErrorCode = 0;
        buildStackedPair(1, 2);
        sectorArray[1].floorz = 30000;
    }
};

// Neighbouring rows sit on both sides of a limit: in the first game -4095 dives and -4096 does
// not, in GT -1535 dives and -1536 does not, and a sinking speed of 2049 is enough where 2048 is
// not.
TEST_F(WaterTest, Dive)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        int32_t z; // the player's view height; the surface's floor is 0
        uint8_t onGround;
        // 0x2 is the crouch key; 0x1, in the slow and upright row, must not count as one.
        uint32_t inputBits;
        int32_t zvel;
        uint8_t onMotorcycle, onBoat;
        int16_t health;
        bool dives;
        // Kept apart from dives, because a dead player of the first game goes under silently while
        // a dead one in GT is still heard.
        bool sound;
    };
    const Case cases[] = {
        {"first game, crouching", 0x01, -4095, 1, 0x2, 0, 0, 0, 100, true, true},
        {"first game, sinking fast", 0x01, -100, 1, 0, 2049, 0, 0, 100, true, true},
        {"first game, too high", 0x01, -4096, 1, 0x2, 0, 0, 0, 100, false, false},
        {"first game, in the air", 0x01, -100, 0, 0x2, 0, 0, 0, 100, false, false},
        {"first game, slow and upright", 0x01, -100, 1, 0x1, 2048, 0, 0, 100, false, false},
        {"first game, dead: silent", 0x01, -100, 1, 0x2, 0, 0, 0, 0, true, false},
        {"GT, deep enough", 0x40, -1535, 0, 0, 0, 0, 0, 100, true, true},
        {"GT, too high", 0x40, -1536, 1, 0x2, 5000, 0, 0, 100, false, false},
        {"GT, dead: still heard", 0x40, -1000, 0, 0, 0, 0, 0, 0, true, true},
        {"HT, on the motorcycle anywhere", 0xC0, -9000, 0, 0, 0, 1, 0, 100, true, true},
        {"HT, never from the boat", 0xC0, -1000, 0, 0, 0, 0, 1, 100, false, false},
    };
    for (const Case &c : cases)
    {
        // gtest runs SetUp once per test, not per row, so the row rebuilds the world itself.
        // selectGame has to follow, since the shared set-up selects game 0x01.
        SetUp();
        selectGame(c.gameFlags);
        // The sprite stands PlayerHeight below the view: for a row with z -100 it is put at -100 +
        // PlayerHeight, which leaves the view height at -100.
        int s = addPlayer(0, 0, 2000, 2000, c.z + PlayerHeight, c.health);
        PlayerState &ps = *g_playerState[0];
        ps.onGround = c.onGround;
        ps.velocity[2] = c.zvel;
        ps.onMotorcycle = c.onMotorcycle;
        ps.onBoat = c.onBoat;
        g_player[0].input->bits = c.inputBits;
        // Taken after the player is added, so that only draws made by the dive are counted.
        uint32_t seed = g_randomSeed;

        EXPECT_EQ(c.dives ? 1 : 0, Actor_PlayerDive(s, 0, &ps, 0, 1)) << c.name;
        // 0xC0 contains the 0x40 bit, so the HT rows follow the GT expectations.
        const bool first = !(c.gameFlags & 0x40);
        // A refused dive must leave no trace: same height, no draw, no sound, no voices stopped.
        if (!c.dives)
        {
            EXPECT_EQ(c.z, ps.position[2]) << c.name;
            EXPECT_EQ(seed, g_randomSeed) << c.name;
            EXPECT_TRUE(g_playedSounds.empty()) << c.name;
            EXPECT_EQ(0, g_soundErrorCode) << c.name;
            continue;
        }
        // The dive puts the view 1792 below the water's ceiling at 0, whatever height it began at.
        // The previous position must jump along, or the two would still span the surface.
        EXPECT_EQ(1792, ps.position[2]) << c.name;
        EXPECT_EQ(1792, ps.previousPosition[2]) << c.name;
        EXPECT_EQ(2, g_soundErrorCode) << c.name << ": the viewed player's voices stop, with no mixer to stop them";
        if (c.sound)
        {
            // ASSERT rather than EXPECT, because the next lines index the first entry.
            ASSERT_EQ(1u, g_playedSounds.size()) << c.name;
            EXPECT_EQ(BRAX_UNDERWATER, g_playedSounds[0].first) << c.name;
            EXPECT_EQ(s, g_playedSounds[0].second) << c.name;
        }
        else
            EXPECT_TRUE(g_playedSounds.empty()) << c.name;
        if (first)
        {
            // Two draws: bit 13 of each turns a drift of 4096 into -4096, for x and then for y.
            uint32_t one = seedAfter(seed, 1) >> 16, two = seedAfter(seed, 2) >> 16;
            EXPECT_EQ(one & 8192 ? -4096 : 4096, ps.velocity[0]) << c.name;
            EXPECT_EQ(two & 8192 ? -4096 : 4096, ps.velocity[1]) << c.name;
            EXPECT_EQ(seedAfter(seed, 2), g_randomSeed) << c.name;
        }
        else
            EXPECT_EQ(seed, g_randomSeed) << c.name;
        EXPECT_EQ(c.onMotorcycle, ps.vehicleInputLock) << c.name;
    }
}

TEST_F(WaterTest, OnlyTheViewedPlayerGoesQuiet)
{
    int s = addPlayer(1, 0, 2000, 2000, PlayerHeight);
    PlayerState &ps = *g_playerState[1];
    ps.onGround = 1;
    g_player[1].input->bits = 0x2;
    g_viewPlayer = 0;
    EXPECT_EQ(1, Actor_PlayerDive(s, 1, &ps, 0, 1));
    EXPECT_EQ(0, g_soundErrorCode);
    g_player[0].input->bits = 0x2;
    g_player[1].input->bits = 0;
    // The first dive moved the player under water, so it is put back where a crouching player
    // would dive; the missing key of player 1 is then what refuses it.
    ps.position[2] = -100;
    ps.onGround = 1;
    EXPECT_EQ(0, Actor_PlayerDive(s, 1, &ps, 0, 1)) << "another player's crouch key does not count";
}

// The limit of the first game lies between 1535, which surfaces, and 1536, which does not.
TEST_F(WaterTest, Surface)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        int32_t z; // the water's ceiling is 0
        int16_t health;
        // The two differ for a dead player in GT: the call returns 1, yet height, sounds and
        // voices stay as they were.
        bool surfaces, moved;
    };
    const Case cases[] = {
        {"first game, at the surface", 0x01, 1535, 100, true, true},
        {"first game, too deep", 0x01, 1536, 100, false, false},
        {"first game, dead", 0x01, 1000, 0, true, true},
        {"GT, at the surface", 0x40, 1000, 100, true, true},
        {"GT, dead: stays down", 0x40, 1000, 0, true, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        int s = addPlayer(0, 1, 2000, 2000, c.z + PlayerHeight, c.health);
        PlayerState &ps = *g_playerState[0];
        // A value other than 0 shows that the first game clears the counter and GT keeps it.
        ps.jumpCounter = 300;
        uint32_t seed = g_randomSeed;
        EXPECT_EQ(c.surfaces ? 1 : 0, Actor_PlayerSurface(s, 0, &ps, 1, 0)) << c.name;
        EXPECT_EQ(seed, g_randomSeed) << c.name;
        if (!c.moved)
        {
            EXPECT_EQ(c.z, ps.position[2]) << c.name;
            EXPECT_TRUE(g_playedSounds.empty()) << c.name;
            EXPECT_EQ(0, g_soundErrorCode) << c.name;
            continue;
        }
        EXPECT_EQ(-1792, ps.position[2]) << c.name;
        EXPECT_EQ(-1792, ps.previousPosition[2]) << c.name;
        ASSERT_EQ(1u, g_playedSounds.size()) << c.name;
        EXPECT_EQ(BRAX_GASP, g_playedSounds[0].first) << c.name;
        EXPECT_EQ(2, g_soundErrorCode) << c.name;
        const bool first = !(c.gameFlags & 0x40);
        EXPECT_EQ(first ? 1 : 0, ps.jumpToggle) << c.name;
        EXPECT_EQ(first ? 0 : 300, ps.jumpCounter) << c.name;
    }
}

TEST_F(WaterTest, FinishTheChange)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        int lotag;
        // A transporter that is its own owner leaves transporterHold at 5; one owned by another
        // sprite sets it to -2.
        bool ownTransporter;
        int bubbles;
    };
    const Case cases[] = {
        {"first game, diving", 0x01, 1, false, 9},
        {"first game, surfacing", 0x01, 2, true, 0},
        {"GT, diving", 0x40, 1, false, 0},
    };
    for (const Case &c : cases)
        for (uint32_t seed : {17u, 5u, 777u})
        {
            SetUp();
            selectGame(c.gameFlags);
            // Set after SetUp, which puts the seed back to 17.
            g_randomSeed = seed;
            int s = addPlayer(0, 0, 2000, 2000, -256);
            PlayerState &ps = *g_playerState[0];
            // The player's position differs from its sprite's on each axis, so a copy from one to
            // the other shows. The first game makes that copy, GT does not.
            ps.position[0] = 2100;
            ps.position[1] = 2200;
            ps.position[2] = 6000;
            int t = mapSprite(0, 100, 100, 0, SECTOREFFECTOR, 9);
            spriteArray[t].owner = (int16_t)(c.ownTransporter ? t : s);
            ps.transporterHold = 5;

            Actor_PlayerFinishWaterMove(s, &ps, c.lotag, t, 1);
            EXPECT_EQ(2100, ps.previousPosition[0]) << c.name;
            EXPECT_EQ(2200, ps.previousPosition[1]) << c.name;
            EXPECT_EQ(c.ownTransporter ? 5 : -2, ps.transporterHold) << c.name;
            EXPECT_EQ(1, ps.sector) << c.name;
            EXPECT_EQ(1, spriteArray[s].sectnum) << c.name;
            if (c.gameFlags & 0x40)
                EXPECT_EQ(2000, spriteArray[s].x) << c.name << ": GT leaves the sprite where it was";
            else
            {
                EXPECT_EQ(2100, spriteArray[s].x) << c.name;
                EXPECT_EQ(2200, spriteArray[s].y) << c.name;
                EXPECT_EQ(6000 + PlayerHeight, spriteArray[s].z) << c.name;
            }

            // One draw for the splash (8 bits below 32), then one per bubble, whose height it raises.
            bool splash = ((seedAfter(seed, 1) >> 16) & 255) < 32;
            int splashes = 0;
            std::vector<int> bubbles;
            // The transporter may also be owned by the player's sprite, so ownership alone is not
            // enough and the tile decides what is counted.
            for (int j = 0; j < MAX_SPRITES; j++)
                if (spriteArray[j].statnum != SPRITE_FREE && spriteArray[j].owner == s && j != s)
                {
                    if (spriteArray[j].picnum == WATERSPLASH2)
                        splashes++;
                    else if (spriteArray[j].picnum == WATERBUBBLE)
                        bubbles.push_back(j);
                }
            EXPECT_EQ(splash ? 1 : 0, splashes) << c.name << " " << seed;
            ASSERT_EQ((size_t)c.bubbles, bubbles.size()) << c.name;
            // A splash draws its size when it is set up.
            const int splashDraws = splash ? 1 : 0;
            // With seed 17 the first draw is 7155, whose low 8 bits are 243, so no splash comes; a
            // first-game dive then makes 1 + 0 + 9 = 10 draws.
            EXPECT_EQ(seedAfter(seed, 1 + splashDraws + c.bubbles), g_randomSeed) << c.name;
            // The bubbles take the free indices in order, one after each draw; a bubble of the player's sprite
            // starts 4096 above it.
            for (int k = 0; k < c.bubbles; k++)
            {
                // The low 14 bits give 0 to 16383, so a bubble starts between 4096 above the
                // sprite and 12287 below it. Without a splash, bubble 0 uses draw 2.
                int32_t r = (int32_t)((seedAfter(seed, 2 + splashDraws + k) >> 16) & 16383);
                int bubble = bubbles[k];
                EXPECT_EQ(spriteArray[s].z - 4096 + r, spriteArray[bubble].z) << c.name << " bubble " << k;
            }
        }
}

} // namespace
