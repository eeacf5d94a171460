// thornvel-gl's voxel meshing beside the game: the atlas placement draws from the system generator only, so the
// world update loop gives the same state after every tic whether voxel models are meshed between the tics or not.
#include "../actors/worldloop.h"

#include "gamestate.h"
#include "util.h"
#include "voxelwriter.h"
#include "voxmodel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

uint32_t stateHash(void)
{
    uint32_t h = crc32OfBuffer(spriteArray, sizeof(Sprite) * MAX_SPRITES, 0);
    h = crc32OfBuffer(sectorArray, sizeof(Sector) * (size_t)sectorCount, h);
    h = crc32OfBuffer(wallArray, sizeof(Wall) * (size_t)wallCount, h);
    h = crc32OfBuffer(g_actor, sizeof g_actor, h);
    return crc32OfBuffer(&g_randomSeed, sizeof g_randomSeed, h);
}

std::vector<uint32_t> run(bool mesh)
{
    const datawriter::Bytes l = datawriter::kvxFileBytes(datawriter::sampleVoxelL());
    const datawriter::Bytes box = datawriter::voxFileBytes(datawriter::sampleHollowBox());
    crc32MakeTables();
    g_randomSeed = 17;
    srand(99);
    WorldLoop loop;
    loop.setUp(60);
    std::vector<uint32_t> hashes;
    for (int t = 0; t < 40; t++)
    {
        if (mesh)
            for (const datawriter::Bytes *b : {&l, &box})
                voxmodel_free(voxmodel_readMemory(b->data(), (int64_t)b->size(), b == &l ? "l.kvx" : "box.vox"));
        loop.tic(t);
        hashes.push_back(stateHash());
    }
    loop.tearDown();
    return hashes;
}

TEST(VoxelMeshTics, MeshingLeavesEveryTicsStateAsItWas)
{
    const std::vector<uint32_t> plain = run(false), meshed = run(true);
    EXPECT_EQ(plain, meshed);
    EXPECT_NE(plain.front(), plain.back()) << "the loop moved the world";
}

} // namespace
