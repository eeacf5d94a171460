// Stacked sectors: groups and links from the records, renumbering, lookups across levels and relinking.
#include "stacksector.h"

#include "divide.h"
#include "sectorquery.h"
#include "tables.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

namespace
{

// Two stacked pairs: lower 0 under upper 1 (file group 3), lower 2 under upper 3 (file group 7).
// Lower 0's wall 0 is linked through its ceiling to upper 1's wall 6 (the same edge, one level up).
struct Stacked : ::testing::Test
{
    // The gtest framework constructs a new fixture for each test, so the builder is fresh every
    // time, while sectorArray and wallArray are global and get refilled in SetUp.
    WorldBuilder b;
    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }
    void SetUp() override
    {
        // The last two arguments are ceiling and floor z, and z grows downward. Sector 0 spans
        // 0..1000 and sector 1 spans -1000..0 over the same square, so they meet at z 0.
        b.sector(WorldBuilder::box(0, 0, 1000, 1000), 0, 1000);     // walls 0..3
        b.sector(WorldBuilder::box(0, 0, 1000, 1000), -1000, 0);    // walls 4..7
        b.sector(WorldBuilder::box(5000, 0, 6000, 1000), 0, 1000);  // walls 8..11
        b.sector(WorldBuilder::box(5000, 0, 6000, 1000), -1000, 0); // walls 12..15
        // Both halves of a pair carry the same number, the lower sector on its ceiling (0) and the
        // upper one on its floor (1). The numbers 3 and 7 leave gaps, so a rebuild has something
        // to renumber.
        setGroup(0, 0, 3);
        setGroup(1, 1, 3);
        setGroup(2, 0, 7);
        setGroup(3, 1, 7);
        wallArray[0].cstat |= WALL_STACK_CEILING;
        // A ceiling link keeps its target wall in lotag and a floor link keeps it in extra, so
        // walls 0 and 4 name each other.
        wallArray[0].lotag = 4;
        wallArray[4].cstat |= WALL_STACK_FLOOR;
        wallArray[4].extra = 0;
    }
    static void setGroup(int s, int cf, int g)
    {
        if (cf == 0)
        {
            sectorArray[s].ceilingflags |= SECTOR_STACKED;
            // The group number shares the 8-bit panning field, so only 0..255 survives the cast.
            sectorArray[s].ceilingxpan = (uint8_t)g;
        }
        else
        {
            sectorArray[s].floorflags |= SECTOR_STACKED;
            sectorArray[s].floorxpan = (uint8_t)g;
        }
    }
};

TEST_F(Stacked, RebuildFromTheRecordsRenumbersAndMovesTheLinks)
{
    // Mode 0 reads the groups from the sector records: file groups 3 and 7 become 0 and 1.
    stackRebuildGroups(0);
    EXPECT_EQ(stackGroupCount, 2);
    EXPECT_EQ(stackGetSectorGroup(0, 0), 0);
    EXPECT_EQ(stackGetSectorGroup(1, 1), 0);
    EXPECT_EQ(stackGetSectorGroup(2, 0), 1);
    EXPECT_EQ(stackGetSectorGroup(3, 1), 1);
    // Only sector 0's ceiling has the stacked flag, so its floor reports no group.
    EXPECT_EQ(stackGetSectorGroup(0, 1), -1);
    EXPECT_EQ(sectorArray[2].ceilingxpan, 1) << "the new numbers go back into the records";
    EXPECT_EQ(stackReadSectorGroupField(3, 1), 1);
    EXPECT_EQ(stackGetNextWall(0, 0), 4);
    // The rebuild takes the link out of the wall record and leaves the field at its neutral value,
    // 0 for lotag and -1 for extra.
    EXPECT_EQ(wallArray[0].lotag, 0);
    EXPECT_EQ(stackGetNextWall(4, 1), 0);
    EXPECT_EQ(wallArray[4].extra, -1);
    EXPECT_EQ(stackGetNextWall(1, 0), -1);
    // The first index of head is the surface (0 ceiling, 1 floor), the second the new group
    // number, and the value is the first sector of that chain.
    EXPECT_EQ(StackGroupChains.head[0][0], 0);
    EXPECT_EQ(StackGroupChains.head[1][1], 3);
}

TEST_F(Stacked, OlderMapsHaveNoGroups)
{
    // Groups are built first so that the mode 1 call after it has real groups and links to clear.
    stackRebuildGroups(0);
    stackRebuildGroups(1);
    EXPECT_EQ(stackGroupCount, 0);
    for (int s = 0; s < 4; s++)
        for (int cf = 0; cf < 2; cf++)
            EXPECT_EQ(stackGetSectorGroup(s, cf), -1);
    EXPECT_EQ(stackGetNextWall(0, 0), -1);
    EXPECT_EQ(stackFindSectorAcross(500, 500, 0, 0), -1);
}

TEST_F(Stacked, RestoredTablesRebuildTheChains)
{
    stackRebuildGroups(0);
    int32_t count = stackGroupCount;
    stackSetSectorGroups(MAX_SECTORS - 1, 5, 5); // beyond the loaded sectors: cleared by the rebuild
    stackRebuildGroups(2);
    EXPECT_EQ(stackGroupCount, count) << "mode 2 leaves the count to the savegame loader";
    EXPECT_EQ(stackGetSectorGroup(MAX_SECTORS - 1, 0), -1);
    // This lookup needs the chains, so finding sector 1 shows that mode 2 rebuilt them from the
    // groups already in the tables.
    EXPECT_EQ(stackFindSectorAcross(500, 500, 0, 0), 1);
}

TEST_F(Stacked, LookupsAcrossLevels)
{
    stackRebuildGroups(0);
    // The last argument picks the surface to pass through: 0 goes up through the ceiling, 1 goes
    // down through the floor.
    EXPECT_EQ(stackFindSectorAcross(500, 500, 0, 0), 1) << "above lower 0";
    EXPECT_EQ(stackFindSectorAcross(500, 500, 1, 1), 0) << "below upper 1";
    EXPECT_EQ(stackFindSectorAcross(5500, 500, 2, 0), 3);
    EXPECT_EQ(stackFindSectorAcross(3000, 500, 0, 0), -1) << "outside every sector of the chain";
    EXPECT_EQ(stackFindSectorAcross(500, 500, 0, 1), -1) << "no floor group";
    EXPECT_EQ(stackWallNextSector(0, 0), wallArray[4].backsector);

    int32_t c, f;
    // Sector 0's own ceiling is at 0, but the stacked ceiling is looked through to sector 1, whose
    // ceiling is at -1000. Its floor is not stacked and stays 1000.
    stackCeilingFloorZAt(0, 500, 500, &c, &f);
    EXPECT_EQ(c, -1000) << "the ceiling of the sector above";
    EXPECT_EQ(f, 1000);
    sectorArray[0].ceilingflags |= SECTOR_STACK_OPAQUE;
    stackCeilingFloorZAt(0, 500, 500, &c, &f);
    EXPECT_EQ(c, 0) << "bit 0x200 stops the look through";
    // The opaque flag sits on sector 0's ceiling alone, so looking down through sector 1's floor
    // still reaches the floor at 1000.
    stackCeilingFloorZAt(1, 500, 500, &c, &f);
    EXPECT_EQ(f, 1000) << "the floor of the sector below";

    // The sector variable is both the starting guess and the result, so it is set before each
    // call.
    int16_t s = 0;
    sectorFindForPointZ(500, 500, -500, &s);
    EXPECT_EQ(s, 1) << "above lower 0's ceiling lies upper 1";
    s = 1;
    sectorFindForPointZ(500, 500, 500, &s);
    EXPECT_EQ(s, 0);
}

TEST_F(Stacked, Relink)
{
    WorldBuilder w;
    w.sector(WorldBuilder::box(0, 0, 100, 100), -100, 100);  // walls 0..3, wall 1 runs (100,0)->(100,100)
    w.sector(WorldBuilder::box(100, 0, 200, 100), -50, 50);  // walls 4..7, wall 7 runs (100,100)->(100,0)
    w.sector(WorldBuilder::box(100, 0, 200, 100), 500, 900); // walls 8..11, same edge, no overlap with 0
    w.link();
    wallArray[1].backwall = 7;
    wallArray[1].backsector = 1;
    wallArray[7].backwall = 1;
    wallArray[7].backsector = 0;
    // Wall 11 lies on the same edge as wall 7, so it is detached to leave walls 1 and 7 as the
    // only linked pair there.
    wallArray[11].backwall = wallArray[11].backsector = -1;
    EXPECT_EQ(wallRelink(1, 0), 0) << "a correct link is left alone";

    // A broken link: the best overlap wins.
    wallArray[1].backwall = 2;
    // Wall 1 now points at a wall of its own sector, which cannot be its partner.
    wallArray[1].backsector = 0;
    EXPECT_EQ(wallRelink(1, 0), 2) << "walls 7 and 11 are candidates";
    // Sector 0 spans z -100..100. Sector 1 shares -50..50 with it and sector 2, at 500..900,
    // shares nothing, so wall 7 wins over wall 11.
    EXPECT_EQ(wallArray[1].backwall, 7);
    EXPECT_EQ(wallArray[1].backsector, 1);
    EXPECT_EQ(wallArray[7].backwall, 1);
    EXPECT_EQ(wallArray[7].backsector, 0);
    EXPECT_EQ(wallArray[2].backwall, -1) << "the wrong partner was detached";
}

} // namespace
