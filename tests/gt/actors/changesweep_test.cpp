// thornvel-gl's missed-write check over the world update loop: no record may change while its counter stands.
#include "worldloop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

std::set<std::string> missed;

void collect(ChangeKind kind, int32_t index)
{
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

TEST(ChangeSweep, EveryWriteOfTheWorldLoopIsCounted)
{
    WorldLoop loop;
    loop.setUp(300);
    missed.clear();
    changeSweepSnapshot();
    int32_t changedRecords = 0;
    for (int t = 0; t < 90; t++)
    {
        loop.tic(t);
        // Before the frame: what changed since the last frame must have been counted.
        EXPECT_EQ(changeSweep(collect), 0) << "tic " << t;
        // The drawn frame's interpolated values count nothing and are gone again afterwards.
        Interp_Apply(32768);
        Interp_Restore();
        changedRecords = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            changedRecords += spriteChangeCount[i] != 0;
    }
    std::string list;
    for (const std::string &m : missed)
        list += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << list;
    EXPECT_GT(changedRecords, 300) << "the loop moved the actors and spawned more";
    EXPECT_GT(wallChangeCount[sectorArray[55].firstwall], 0) << "the dragged sector's walls";
    EXPECT_GT(sectorChangeCount[56], 0) << "the sloped sector";
    loop.tearDown();
}

// The check itself sees a write that bypasses the counters.
TEST(ChangeSweep, ADirectWriteIsReported)
{
    WorldLoop loop;
    loop.setUp(10);
    missed.clear();
    changeSweepSnapshot();
    loop.tic(0);
    EXPECT_EQ(changeSweep(collect), 0);
    spriteArray[spriteLists.statusHead[1]].shade = 99;
    wallArray[7].picnum = 3;
    EXPECT_EQ(changeSweep(collect), 2);
    EXPECT_EQ(missed, (std::set<std::string>{"sprite " + std::to_string(spriteLists.statusHead[1]), "wall 7"}));
    loop.tearDown();
}

} // namespace
