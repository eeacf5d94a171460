// thornvel-gl's missed-write check over switches, hits and the sector effects: nothing changes uncounted.
#include "switchworld.h"

#include "changecount.h"
#include "tilelabels.h"

#include <set>
#include <string>

namespace
{

// Gathers what the sweeps report across the whole test. Being a set, it lists a wall that is
// reported in each of the 40 effect tics only once. It outlives a single test body, so the test
// empties it before the snapshot.
std::set<std::string> missed;

// Handed to changeSweep to receive each uncounted change. The names are indexed by the kind
// itself, so their order must follow ChangeKind; a kind past the third would read beyond the
// array.
void collect(ChangeKind kind, int32_t index)
{
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

using SwitchWrites = SwitchWorld;

// Takes one snapshot, then sweeps after each group of actions, so that a failure names the group
// that changed something without counting it.
TEST_F(SwitchWrites, EverySwitchHitAndEffectWriteIsCounted)
{
    PlayerState &ps = standardLevel();
    ps.keyBits = 7;
    // The test uses walls 0 to 3 of this list, so the two end rooms must give at least four
    // one-sided walls between them.
    std::vector<int> walls = outerWalls(0);
    for (int w : outerWalls(2))
        walls.push_back(w);
    wallArray[walls[0]].picnum = (int16_t)DIPSWITCH;
    wallArray[walls[0]].lotag = 4;
    const int sw = sprite(0, 0, MULTISWITCH, 1024, 512, 0);
    spriteArray[sw].lotag = 4;
    const int light = effector(2, 12, 4);
    (void)light;
    // No level scan runs here and SetUp emptied the effect lists, so the cycler, the animated
    // walls and the torch are entered by hand together with their counts.
    g_cyclers[g_cyclerCount++] = CyclerRecord{2, 0, 0, 20, 4, 1};
    sectorArray[2].extra = 64;
    wallArray[walls[1]].cstat = 0x10;
    wallArray[walls[1]].maskpicnum = (int16_t)W_FORCEFIELD;
    wallArray[walls[1]].lotag = 4;
    g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)walls[1], 0};
    wallArray[walls[2]].picnum = (int16_t)SCREENBREAK1;
    g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)walls[2], -1};
    g_torchCount = 1;
    g_torches.sector[0] = 0;
    g_torches.shade[0] = 10;
    g_torches.type[0] = 0;
    const int bottle = sprite(1, 0, BOTTLE1, 3000, 0, -1024);
    const int chair = sprite(1, 0, CHAIR1, 3200, 0, -1024);
    const int shot = sprite(1, 4, RPG, 2800, 0, -1024);
    spriteArray[shot].extra = 30;
    spriteArray[shot].owner = ps.spriteIndex;
    missed.clear();
    changeSweepSnapshot();
    auto check = [&](const char *what) { EXPECT_EQ(changeSweep(collect), 0) << what; };
    // The last argument tells what the index means: 1 for a sprite, 0 for a wall, as in the dip
    // switch call below.
    Sector_ActivateSwitch(0, sw, 1);
    check("a four-frame switch");
    Sector_ActivateSwitch(0, walls[0], 0);
    check("a dip switch");
    Sector_ToggleForceFields(-1, -1);
    check("the force fields");
    Sector_HitSprite(bottle, shot);
    Sector_HitSprite(chair, shot);
    check("the props");
    const WorldPosition at = {3000, 900, -2048};
    wallArray[walls[3]].picnum = (int16_t)WALLLIGHT1;
    Sector_HitWall(ps.spriteIndex, walls[3], &at, RPG);
    sectorArray[1].ceilingpicnum = (int16_t)WALLLIGHT1;
    Sector_HitCeiling(1);
    check("the wall and the ceiling");
    for (int t = 0; t < 40; t++)
    {
        Sector_UpdateCyclers();
        Sector_AnimateWalls();
        Sector_FlickerTorches();
        check("the effects");
    }
    std::string names;
    for (const std::string &m : missed)
        names += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << names;
    // Guards against an empty pass: if the switch had done nothing, the sweeps would find nothing
    // either.
    EXPECT_GT(wallChangeCount[walls[0]], 0) << "the dip switch flipped";
}

} // namespace
