// Gravity on actors: the step by sector kind, the fall caps, landing.
#include "actorworld.h"

#include "actorphysics.h"

#include <gtest/gtest.h>

namespace
{

using GravityTest = ActorWorld;

TEST_F(GravityTest, StepCapAndLanding)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        int16_t lotag;
        uint16_t floorflags;
        const int32_t *floorTile;
        const int32_t *tile;
        int32_t z;
        int16_t zvel;
        int32_t zAfter;
        int16_t zvelAfter;
    };
    const Case cases[] = {
        {"dry, falling", 0x01, 0, 0, nullptr, &BLOOD, -8000, 100, -8000 + 276, 276},
        {"dry, at the cap", 0x01, 0, 0, nullptr, &BLOOD, -16000, 6144, -16000 + 6144, 6144},
        {"dry, over the cap", 0x01, 0, 0, nullptr, &BLOOD, -16000, 7000, -16000 + 6144, 6144},
        {"under water", 0x01, 2, 0, nullptr, &BLOOD, -16000, 3123, -16000 + 3144 + 29, 3144 + 29},
        {"under water, slow", 0x01, 2, 0, nullptr, &BLOOD, -16000, 100, -16000 + 129, 129},
        {"space floor", 0x01, 0, 1, &MOONSKY1, &BLOOD, -8000, 100, -7900, 100},
        {"lands", 0x01, 0, 0, nullptr, &BLOOD, -300, 500, -256, 0},
        {"rests", 0x01, 0, 0, nullptr, &BLOOD, 100, 0, -256, 0},
        {"HT biker", 0xC0, 0, 0, nullptr, &BIKERB, -8000, 0, -8000 + 44, 44},
        {"HT biker two", 0xC0, 0, 0, nullptr, &BIKERBV2, -8000, 0, -8000 + 22, 22},
        {"GT biker", 0x40, 0, 0, nullptr, &BIKERB, -8000, 0, -8000 + 176, 176},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        sectorArray[0].lotag = c.lotag;
        sectorArray[0].floorflags = c.floorflags;
        sectorArray[0].floorpicnum = c.floorTile ? (int16_t)*c.floorTile : 0;
        sectorArray[0].ceilingpicnum = 0;
        int i = mapSprite(0, 1000, 1000, c.z, *c.tile, 5);
        spriteArray[i].velz = c.zvel;
        Actor_ApplyGravity(i);
        EXPECT_EQ(c.zAfter, spriteArray[i].z) << c.name;
        EXPECT_EQ(c.zvelAfter, spriteArray[i].velz) << c.name;
        EXPECT_EQ(0, g_actor[i].floorZ) << c.name << ": a loose sprite takes the sector's floor";
    }
}

// Awake and sleeping actors measure the floor around them: a sprite standing on a crate lands on it.
TEST_F(GravityTest, ActorsMeasureTheFloorAroundThem)
{
    int crate = mapSprite(0, 1000, 1000, 0, BLOOD, 0);
    spriteArray[crate].cstat = 0x21; // a blocking floor sprite
    spriteArray[crate].z = -2048;
    int i = mapSprite(0, 1000, 1000, -2400, TEDDYBEAR, 1);
    spriteArray[i].clipdist = 32;
    Actor_ApplyGravity(i);
    EXPECT_EQ(-2048, g_actor[i].floorZ);
    EXPECT_EQ(-2048 - 256, spriteArray[i].z);
}

} // namespace
