// The interpolation list: registration with duplicates and a full list, removal, walls and sector walls, the
// blend of apply against a wide reference, nesting, restore and the per-tic refresh.
#include "interp.h"

#include "changecount.h"
#include "maprecords.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

struct InterpTest : ::testing::Test
{
    void SetUp() override
    {
        sectorArray = sectorStore;
        wallArray = wallStore;
        Interp_Clear();
        InterpList.applyDepth = 0;
        values.assign(INTERP_MAX + 8, 0);
    }
    void TearDown() override
    {
        Interp_Clear();
        InterpList.applyDepth = 0;
    }
    // Registers values[from .. to - 1].
    void fill(int32_t from, int32_t to)
    {
        for (int32_t k = from; k < to; k++)
            ASSERT_EQ(0, Interp_Add(&values[k]));
    }
    bool registered(const int32_t *value) const
    {
        for (int32_t k = 0; k < InterpList.count; k++)
            if (InterpList.values[k] == value)
                return true;
        return false;
    }
    std::vector<int32_t> values;
};

// old + floor((current - old) * fraction / 65536), with nothing lost on the way.
int32_t reference(int32_t old, int32_t current, int32_t fraction)
{
    __int128 product = (__int128)((int64_t)current - old) * fraction;
    __int128 offset = product >= 0 ? product / 65536 : -((-product + 65535) / 65536);
    return (int32_t)(uint32_t)(uint64_t)(old + offset);
}

TEST_F(InterpTest, AddRefusesDuplicatesAndAFullList)
{
    values[0] = 7;
    EXPECT_EQ(0, Interp_Add(&values[0]));
    EXPECT_EQ(0, Interp_Add(&values[0])) << "a value already registered";
    EXPECT_EQ(1, InterpList.count);
    EXPECT_EQ(7, InterpList.oldValues[0]);

    fill(1, INTERP_MAX);
    EXPECT_EQ(INTERP_MAX, InterpList.count);
    EXPECT_EQ(1, Interp_Add(&values[INTERP_MAX]));
    EXPECT_EQ(1, Interp_Add(&values[5])) << "a full list answers 1 before it looks";
    EXPECT_EQ(INTERP_MAX, InterpList.count);
    EXPECT_FALSE(registered(&values[INTERP_MAX]));
}

TEST_F(InterpTest, RemoveMovesTheLastEntryIn)
{
    fill(0, 5);
    for (int k = 0; k < 5; k++)
    {
        InterpList.oldValues[k] = 100 + k;
        InterpList.backupValues[k] = 200 + k;
    }
    Interp_Remove(&values[1]);
    ASSERT_EQ(4, InterpList.count);
    EXPECT_EQ(&values[4], InterpList.values[1]);
    EXPECT_EQ(104, InterpList.oldValues[1]);
    EXPECT_EQ(204, InterpList.backupValues[1]);
    EXPECT_EQ(&values[2], InterpList.values[2]);

    Interp_Remove(&values[1]);
    EXPECT_EQ(4, InterpList.count) << "an absent value changes nothing";
    Interp_Remove(&values[2]);
    Interp_Remove(&values[4]);
    Interp_Remove(&values[0]);
    Interp_Remove(&values[3]);
    EXPECT_EQ(0, InterpList.count);
}

struct InterpWalls : InterpTest
{
    // Two rooms side by side; room 0's east wall (1) is two-sided, its far side is wall 7 of room 1.
    void SetUp() override
    {
        InterpTest::SetUp();
        WorldBuilder b;
        b.sector({{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}});
        b.sector({{4096, 0}, {8192, 0}, {8192, 4096}, {4096, 4096}});
        b.link();
    }
};

TEST_F(InterpWalls, SetWallAtTheEndOfTheList)
{
    // One place left: x takes it and y is dropped.
    fill(0, INTERP_MAX - 1);
    EXPECT_EQ(1, Interp_SetWall(2, 1));
    EXPECT_TRUE(registered(&wallArray[2].x));
    EXPECT_FALSE(registered(&wallArray[2].y));
    EXPECT_EQ(1, Interp_SetWall(3, 1)) << "a full list";
    EXPECT_FALSE(registered(&wallArray[3].x));

    // x already there: y takes the last place.
    SetUp();
    fill(0, INTERP_MAX - 2);
    ASSERT_EQ(0, Interp_Add(&wallArray[2].x));
    EXPECT_EQ(0, Interp_SetWall(2, 1));
    EXPECT_TRUE(registered(&wallArray[2].y));
    EXPECT_EQ(INTERP_MAX, InterpList.count);

    // Removal takes both, whatever is registered.
    Interp_SetWall(2, 0);
    EXPECT_FALSE(registered(&wallArray[2].x));
    EXPECT_FALSE(registered(&wallArray[2].y));
    EXPECT_EQ(0, Interp_SetWall(-1, 1));
    EXPECT_EQ(0, Interp_SetWall(wallCount, 1));
}

TEST_F(InterpWalls, SectorWallsTakeTheFarSides)
{
    Interp_SetSectorWalls(0, 1);
    // Room 0's four walls, then for the east wall its far side (wall 7) and that wall's second point (wall 4).
    std::vector<const int32_t *> expected;
    for (int w : {0, 1, 7, 4, 2, 3})
    {
        expected.push_back(&wallArray[w].x);
        expected.push_back(&wallArray[w].y);
    }
    ASSERT_EQ((int32_t)expected.size(), InterpList.count);
    for (size_t k = 0; k < expected.size(); k++)
        EXPECT_EQ(expected[k], InterpList.values[k]) << k;
    Interp_SetSectorWalls(1, 1);
    EXPECT_EQ(16, InterpList.count) << "room 1's walls are all registered now";
    Interp_SetSectorWalls(0, 0);
    EXPECT_EQ(4, InterpList.count) << "room 1's walls 5 and 6 stay";
    EXPECT_TRUE(registered(&wallArray[5].x));
    EXPECT_TRUE(registered(&wallArray[6].y));

    // A full list drops the rest without a word.
    SetUp();
    fill(0, INTERP_MAX - 3);
    Interp_SetSectorWalls(0, 1);
    EXPECT_EQ(INTERP_MAX, InterpList.count);
    EXPECT_TRUE(registered(&wallArray[1].x));
    EXPECT_FALSE(registered(&wallArray[1].y));
}

#if THORNVEL_GL
// Registering hands out the value's address, so its record counts as changed; the values written around a frame
// count nothing.
TEST_F(InterpWalls, RegisteringCountsApplyingDoesNot)
{
    changeCountersClear();
    Interp_SetSectorWalls(0, 1);
    for (int w : {0, 1, 7, 4, 2, 3})
        EXPECT_EQ(wallChangeCount[w], 2) << "wall " << w << ": x and y registered";
    EXPECT_EQ(wallChangeCount[5], 0);
    Interp_Add(&sectorArray[1].floorz);
    Interp_Add(&sectorArray[1].floorz);
    EXPECT_EQ(sectorChangeCount[1], 1) << "a value registered twice counts once";
    const std::vector<int32_t> walls(wallChangeCount, wallChangeCount + WALL_CHANGE_COUNTERS);
    wallArray[0].x += 512;
    sectorArray[1].floorz -= 1024;
    Interp_Apply(32768);
    Interp_Restore();
    EXPECT_EQ(std::vector<int32_t>(wallChangeCount, wallChangeCount + WALL_CHANGE_COUNTERS), walls);
    EXPECT_EQ(sectorChangeCount[1], 1);
}
#endif

TEST_F(InterpTest, ApplyBlendsAgainstTheReference)
{
    const int32_t samples[] = {0, 1, -1, -3, 3, 7, 1000, -65536, 65537, 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    const int32_t fractions[] = {0, 1, 16384, 32768, 49151, 65535, 65536};
    // Every pair of samples as (old, current); neighbours share deltas often.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t o : samples)
        for (int32_t c : samples)
        {
            pairs.push_back({o, c});
            pairs.push_back({o, c}); // the same delta twice in a row
        }
    ASSERT_LE(pairs.size(), values.size());
    for (size_t k = 0; k < pairs.size(); k++)
    {
        values[k] = pairs[k].first;
        ASSERT_EQ(0, Interp_Add(&values[k]));
        values[k] = pairs[k].second;
    }
    for (int32_t f : fractions)
    {
        Interp_Apply(f);
        for (size_t k = 0; k < pairs.size(); k++)
            ASSERT_EQ(reference(pairs[k].first, pairs[k].second, f), values[k])
                << "old " << pairs[k].first << " current " << pairs[k].second << " fraction " << f;
        Interp_Restore();
        for (size_t k = 0; k < pairs.size(); k++)
            ASSERT_EQ(pairs[k].second, values[k]) << "restored";
    }
}

TEST_F(InterpTest, ApplyEdgeCases)
{
    struct Case
    {
        int32_t old, current, fraction, shown;
    };
    const Case cases[] = {
        {10, 50, 0, 10},
        {10, 50, 65536, 50},
        {0, -3, 32768, -2},
        {0, 3, 32768, 1},
        {INT32_MIN, INT32_MAX, 32768, -1},
        {INT32_MAX, INT32_MIN, 32768, -1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        values[0] = c.old;
        Interp_Add(&values[0]);
        values[0] = c.current;
        Interp_Apply(c.fraction);
        EXPECT_EQ(c.shown, values[0]) << c.old << " to " << c.current << " at " << c.fraction;
        EXPECT_EQ(c.current, InterpList.backupValues[0]);
        Interp_Restore();
        EXPECT_EQ(c.current, values[0]);
    }
}

TEST_F(InterpTest, OnlyTheOutermostApplyActs)
{
    values[0] = 0;
    Interp_Add(&values[0]);
    values[0] = 100;
    Interp_Apply(32768);
    EXPECT_EQ(50, values[0]);
    Interp_Apply(0); // a camera view drawn inside the frame
    EXPECT_EQ(50, values[0]);
    Interp_Restore();
    EXPECT_EQ(50, values[0]) << "the inner restore leaves the frame's values";
    Interp_Restore();
    EXPECT_EQ(100, values[0]);
    EXPECT_EQ(0, InterpList.applyDepth);

    // A restore without its apply does not stop the next frame from interpolating.
    Interp_Restore();
    EXPECT_EQ(0, InterpList.applyDepth);
    Interp_Apply(65536 / 4);
    EXPECT_EQ(25, values[0]);
    Interp_Restore();
}

TEST_F(InterpTest, RefreshAndClear)
{
    fill(0, 3);
    values[0] = 5;
    values[1] = -5;
    values[2] = 9;
    Interp_RefreshOldValues();
    EXPECT_EQ(5, InterpList.oldValues[0]);
    EXPECT_EQ(-5, InterpList.oldValues[1]);
    EXPECT_EQ(9, InterpList.oldValues[2]);
    values[0] = 15;
    Interp_Apply(0);
    EXPECT_EQ(5, values[0]) << "the state at the start of the tic";
    Interp_Restore();
    Interp_Clear();
    EXPECT_EQ(0, InterpList.count);
    Interp_Apply(0);
    EXPECT_EQ(15, values[0]) << "an empty list changes nothing";
    Interp_Restore();
}

} // namespace
