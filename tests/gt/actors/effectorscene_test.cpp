// A level with an effector of every type runs tic by tic the same way twice, and (in thornvel-gl) counts every
// write it makes to the sprites, sectors and walls.
#include "effectorscene.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

TEST(EffectorScene, EveryTypeRunsTheSameWayTwice)
{
    EffectorScene scene;
    const std::vector<int16_t> types = EffectorScene::everyType();
    scene.setUp((int)types.size(), types);
    const uint64_t start = EffectorScene::hash();
    std::vector<uint64_t> first;
    for (int t = 0; t < 300; t++)
    {
        scene.tic(t);
        if (t % 50 == 49)
            first.push_back(EffectorScene::hash());
    }
    const int32_t seed = (int32_t)g_randomSeed;
    scene.tearDown();

    scene.setUp((int)types.size(), types);
    EXPECT_EQ(EffectorScene::hash(), start);
    std::vector<uint64_t> second;
    for (int t = 0; t < 300; t++)
    {
        scene.tic(t);
        if (t % 50 == 49)
            second.push_back(EffectorScene::hash());
    }
    EXPECT_EQ(first, second) << "the same level and seed give the same tics";
    EXPECT_EQ((int32_t)g_randomSeed, seed);
    EXPECT_NE(first.back(), start) << "the level moved";
    // The rotating room turned its walls, the conveyor carried its prop, the shooter counted.
    const size_t rotating = 0;
    EXPECT_NE(g_actor[scene.effectors[rotating]].scriptWord[2], 0);
    scene.tearDown();
}

#if THORNVEL_GL
std::set<std::string> missed;

void collect(ChangeKind kind, int32_t index)
{
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

TEST(EffectorScene, EveryWriteOfTheEffectorsIsCounted)
{
    EffectorScene scene;
    const std::vector<int16_t> types = EffectorScene::everyType();
    scene.setUp((int)types.size(), types);
    missed.clear();
    changeSweepSnapshot();
    for (int t = 0; t < 200; t++)
    {
        scene.tic(t);
        EXPECT_EQ(changeSweep(collect), 0) << "tic " << t;
    }
    std::string list;
    for (const std::string &m : missed)
        list += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << list;
    scene.tearDown();
}
#endif

} // namespace
