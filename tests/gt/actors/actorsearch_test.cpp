// The searches of actors: dodging projectiles, a visible point near the target, the longest clear direction;
// each with the generator's seed after the call.
#include "physicsworld.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using SearchTest = PhysicsWorld;

TEST_F(SearchTest, DodgeProjectile)
{
    struct Case
    {
        const char *name;
        int32_t x, y;  // the projectile; the actor stands at (1000, 2000) facing +x
        int16_t angle; // the projectile's heading
        bool ownsItself;
        int16_t sector;
        bool dodges;
    };
    const Case cases[] = {
        {"head on", 2000, 2000, 1024, false, 0, true},
        {"at the edge of the lane", 2000, 2255, 1024, false, 0, true},
        {"out of the lane", 2000, 2256, 1024, false, 0, false},
        {"behind", 500, 2000, 0, false, 0, false},
        {"going away", 2000, 2000, 0, false, 0, false},
        {"crossing wide", 2000, 1000, 1024 - 128, false, 0, false},
        {"aimed from the side", 2000, 1000, 1024 - 256, false, 0, true},
        {"its own owner", 2000, 2000, 1024, true, 0, false},
        {"another sector", 5000, 2000, 1024, false, 1, false},
        {"heading unmasked", 2000, 2000, 1024 - 4096, false, 0, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        int actor = mapSprite(0, 1000, 2000, -256, LIZTROOP, 1);
        spriteArray[actor].ang = 2048; // facing +x, unmasked
        int p = mapSprite(c.sector, c.x, c.y, -256, RPG, 4);
        spriteArray[p].ang = c.angle;
        spriteArray[p].owner = (int16_t)(c.ownsItself ? p : actor);
        uint32_t seed = g_randomSeed;
        EXPECT_EQ(c.dodges ? 1 : 0, Actor_DodgeProjectile(actor)) << c.name;
        if (c.dodges)
        {
            uint32_t after = seedAfter(seed, 1);
            int expected = 2048 - 512 - ((after >> 16) & 1024 ? 1024 : 0);
            EXPECT_EQ(expected, spriteArray[actor].ang) << c.name << ": turned by a quarter or three, unwrapped";
        }
        else
            EXPECT_EQ(2048, spriteArray[actor].ang) << c.name;
        EXPECT_EQ(seedAfter(seed, c.dodges ? 1 : 0), g_randomSeed) << c.name;
    }
}

TEST_F(SearchTest, DodgeTakesTheFirstProjectileAndBothBitsOfTheDraw)
{
    int turnedFar = 0, turnedNear = 0;
    for (uint32_t seed = 1; seed <= 64; seed++)
    {
        SetUp();
        g_randomSeed = seed;
        int actor = mapSprite(0, 1000, 2000, -256, LIZTROOP, 1);
        int far = mapSprite(0, 3000, 2000, -256, RPG, 4);
        int nearer = mapSprite(0, 2000, 2000, -256, RPG, 4);
        spriteArray[far].ang = spriteArray[nearer].ang = 1024;
        spriteArray[far].owner = spriteArray[nearer].owner = (int16_t)actor;
        ASSERT_EQ(1, Actor_DodgeProjectile(actor));
        EXPECT_EQ(seedAfter(seed, 1), g_randomSeed) << "one draw, whichever projectile";
        (spriteArray[actor].ang == -1536 ? turnedFar : turnedNear)++;
        ASSERT_TRUE(spriteArray[actor].ang == -512 || spriteArray[actor].ang == -1536);
    }
    EXPECT_GT(turnedFar, 0);
    EXPECT_GT(turnedNear, 0);
}

// The steps of the search's loop from the generator alone: the number of directions it tries when none
// qualifies, and the draws it takes.
int failedSearchDraws(uint32_t seed, bool drawsStep)
{
    int draws = 0;
    int32_t step = 1024;
    if (drawsStep)
    {
        seed = ActorWorld::seedAfter(seed, 1);
        draws++;
        step = 2048 / (1 + ((seed >> 16) & 1));
    }
    for (int32_t j = 0; j <= 2047;)
    {
        seed = ActorWorld::seedAfter(seed, 2);
        draws += 2;
        j += step - (int32_t)((seed >> 16) & 511);
    }
    return draws;
}

TEST_F(SearchTest, SeekVisiblePointFindsAPointBeyondTheTarget)
{
    // The target in room 1 faces away from the actor in room 0: every ray ends beyond the target.
    for (uint32_t seed : {17u, 4242u, 99999u})
    {
        SetUp();
        g_randomSeed = seed;
        int actor = mapSprite(0, 500, 2000, -256, LIZTROOP, 1);
        int target = mapSprite(1, 7000, 2000, 2048 - 256, APLAYER, 10);
        spriteArray[target].ang = 0;
        int32_t out[2] = {-1, -1};
        EXPECT_EQ(1, Actor_SeekVisiblePoint(actor, target, out)) << seed;
        EXPECT_GT(out[0], 7000) << seed;
        EXPECT_LE(out[0], 8192) << seed;
        EXPECT_EQ(seedAfter(seed, 1), g_randomSeed) << "single player at skill 2: only the slope draw";
        EXPECT_EQ(2048 - 256, spriteArray[target].z) << "the target's height is put back";
    }
}

TEST_F(SearchTest, SeekVisiblePointDrawsPerDirection)
{
    struct Case
    {
        const char *name;
        int32_t skill, players;
        bool drawsStep;
    };
    const Case cases[] = {
        {"single player, skill 2", 2, 1, false},
        {"single player, skill 3", 3, 1, true},
        {"network game", 0, 2, true},
    };
    for (const Case &c : cases)
        for (uint32_t seed : {17u, 123456u})
        {
            SetUp();
            // The actor is shut in a room of its own: nothing the target's rays hit can be seen from it.
            WorldBuilder b;
            b.sector(WorldBuilder::box(0, 0, 4096, 4096), -16384, 0);
            b.sector(WorldBuilder::box(10000, 0, 12000, 2000), -16384, 0);
            g_settings.skill = c.skill;
            g_settings.playerCount = c.players;
            g_randomSeed = seed;
            int actor = mapSprite(1, 11000, 1000, -256, LIZTROOP, 1);
            int target = mapSprite(0, 2000, 2000, -256, APLAYER, 10);
            spriteArray[target].ang = 0;
            int32_t out[2] = {-1, -1};
            EXPECT_EQ(-1, Actor_SeekVisiblePoint(actor, target, out)) << c.name;
            EXPECT_EQ(-1, out[0]) << c.name;
            EXPECT_EQ(seedAfter(seed, failedSearchDraws(seed, c.drawsStep)), g_randomSeed) << c.name << " " << seed;
        }

    // Only when the counter is a multiple of 64: no search, no draw.
    SetUp();
    int actor = mapSprite(0, 500, 2000, -256, LIZTROOP, 1);
    int target = mapSprite(1, 7000, 2000, 0, APLAYER, 10);
    g_actor[actor].scriptWord[0] = 65;
    int32_t out[2];
    uint32_t seed = g_randomSeed;
    EXPECT_EQ(-1, Actor_SeekVisiblePoint(actor, target, out));
    EXPECT_EQ(seed, g_randomSeed);
}

TEST_F(SearchTest, LongestClearAngle)
{
    // From (1000, 2000) in room 0: +x runs through the opening to x 8192 (7192), +y 2096, -x 1000, -y 2000.
    struct Case
    {
        const char *name;
        int16_t angle;
        int32_t count;
        int32_t expected;
    };
    const Case cases[] = {
        {"four directions", 0, 4, 0},
        {"from a quarter turn: the last direction tried", 512, 4, 0},
        {"from a quarter turn, two directions", 512, 2, 512},
        {"one direction", 1024, 1, 1024},
        {"no count tries one direction", 1024, 0, 1024},
        {"a negative count too", 1024, -5, 1024},
        {"eight directions", 0, 8, 0},
        {"unmasked start", 512 + 2048, 2, 512},
    };
    for (const Case &c : cases)
    {
        SetUp();
        int i = mapSprite(0, 1000, 2000, -256, LIZTROOP, 1);
        spriteArray[i].ang = c.angle;
        uint32_t seed = g_randomSeed;
        EXPECT_EQ(c.expected, Actor_LongestClearAngle(i, c.count)) << c.name;
        EXPECT_EQ(seed, g_randomSeed) << c.name;
        EXPECT_EQ(-256, spriteArray[i].z) << c.name;
    }

    // One direction per angle unit at most: the line to room 1's far corner, a little above +x.
    SetUp();
    int all = mapSprite(0, 1000, 2000, -256, LIZTROOP, 1);
    int32_t corner = Actor_LongestClearAngle(all, 100000);
    EXPECT_GE(corner, 85);
    EXPECT_LE(corner, 95);

    // A busy actor turns round at once; a player always searches.
    SetUp();
    int i = mapSprite(0, 1000, 2000, -256, LIZTROOP, 1);
    spriteArray[i].ang = 1500;
    g_actor[i].scriptWord[0] = 3;
    EXPECT_EQ(2524, Actor_LongestClearAngle(i, 4));
    g_actor[i].scriptWord[0] = 66; // 66 & 63 is 2: it searches
    EXPECT_EQ(2012, Actor_LongestClearAngle(i, 4)) << "just below +x, through the opening";
    int p = mapSprite(0, 1000, 2000, -256, APLAYER, 10);
    g_actor[p].scriptWord[0] = 3;
    spriteArray[p].ang = 0;
    EXPECT_EQ(0, Actor_LongestClearAngle(p, 4));
}

} // namespace
