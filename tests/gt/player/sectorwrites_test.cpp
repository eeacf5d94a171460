// thornvel-gl's missed-write check over doors and lifts: operating and running them changes nothing uncounted.
#include "sectorworld.h"

#include "changecount.h"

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

using SectorWrites = SectorWorld;

TEST_F(SectorWrites, EveryDoorAndLiftWriteIsCounted)
{
    // A row of doors of every animated type, each between two rooms, with a prop and a player riding the lift.
    const int16_t types[] = {16, 18, 20, 21, 22, 26, 29};
    std::vector<Room> list;
    for (int16_t t : types)
    {
        list.push_back({-16384, 0});
        list.push_back({t == 20 || t == 22 || t == 26 ? -8192 : -16384, -8192, t});
    }
    list.push_back({-20480, 8192});
    rooms(list);
    for (int s = 0; s < sectorCount; s++)
        sectorArray[s].extra = 256;
    addPlayer(0, 1, 3072, 0, -12288);
    sprite(1, 1, 100, 3072, 256, -8192);
    missed.clear();
    changeSweepSnapshot();
    for (int k = 0; k < (int)(sizeof(types) / sizeof(types[0])); k++)
        Sector_Operate(2 * k + 1, -1);
    EXPECT_EQ(changeSweep(collect), 0);
    for (int t = 0; t < 64 && g_animations.count > 0; t++)
    {
        Sector_RunAnimations();
        EXPECT_EQ(changeSweep(collect), 0) << "tic " << t;
    }
    std::string names;
    for (const std::string &m : missed)
        names += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << names;
    EXPECT_GT(sectorChangeCount[1], 0) << "the lift moved";
}

} // namespace
