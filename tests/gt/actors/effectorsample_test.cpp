// The sample level of every game kind: after the set-up its rotating sector turns and its light flickers and, once
// their sector operations set them going, its floor rises and its sliding door runs (its sector's extra of -1
// gives the door no travel: it stops on its first tic).
#include "effectorworld.h"

#include "mapfile.h"
#include "samplelabels.h"

#include <algorithm>
#include <vector>

namespace
{

struct EffectorSample : EffectorWorld
{
};

TEST_F(EffectorSample, TheSampleLevelsEffectorsMove)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        SCOPED_TRACE(kind.name);
        selectGame(kind.gameFlags);
        Spawn_ResetLevel();
        Interp_Clear();
        datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleLevelMap(kind.kind));
        WorldPosition start;
        int16_t angle, sector;
        ASSERT_EQ(0, mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "sample7.map", MAP_LOAD_NO_EXTRAS, &start,
                                       &angle, &sector));
        memset(g_actor, 0, sizeof(g_actor));
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
                Spawn_Sprite(-1, i);
        int rotor = -1, slider = -1, riser = -1, light = -1;
        for (int i = spriteLists.statusHead[3]; i >= 0; i = spriteLists.statusNext[i])
        {
            const int16_t type = spriteArray[i].lotag;
            if (type == 0)
                rotor = i;
            else if (type == 15)
                slider = i;
            else if (type == 31)
                riser = i;
            else if (type == 4)
                light = i;
        }
        ASSERT_TRUE(rotor >= 0 && slider >= 0 && riser >= 0 && light >= 0);
        const std::vector<std::pair<int32_t, int32_t>> turning = points(spriteArray[rotor].sectnum);
        const int32_t floor = sectorArray[spriteArray[riser].sectnum].floorz;
        // What the sector operations do when the player uses them.
        g_actor[slider].scriptWord[4] = 1;
        g_actor[riser].scriptWord[0] = 1;
        std::vector<int> shades;
        for (int t = 0; t < 120; t++)
        {
            g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
            run(1);
            shades.push_back(sectorArray[spriteArray[light].sectnum].floorshade);
        }
        EXPECT_NE(points(spriteArray[rotor].sectnum), turning) << "the rotating sector turns";
        EXPECT_NE(g_actor[rotor].scriptWord[2], 0);
        EXPECT_EQ(g_actor[slider].scriptWord[4], 0) << "the sliding door ran and stopped";
        EXPECT_NE(sectorArray[spriteArray[riser].sectnum].floorz, floor) << "the floor rises";
        EXPECT_NE(*std::min_element(shades.begin(), shades.end()), *std::max_element(shades.begin(), shades.end()))
            << "the light flickers";
    }
}

} // namespace
