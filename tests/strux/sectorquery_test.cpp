// Slopes, point-in-sector, sector searches and sprite positions on small built worlds.
#include "sectorquery.h"

#include "divide.h"
#include "geometry.h"
#include "stacksector.h"
#include "tables.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <cstring>
#include <random>

namespace
{

struct SectorQuery : ::testing::Test
{
    WorldBuilder b;
    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }
    void SetUp() override
    {
        engineHooks = {};
        spriteListsInitDefault();
    }
};

TEST_F(SectorQuery, FlatSectorIgnoresItsSlopeField)
{
    int s = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -4096, 4096);
    sectorArray[s].floorslope = 4096;
    sectorArray[s].ceilingslope = -4096;
    EXPECT_EQ(sectorFloorZAt(&sectorArray[s], 500, 700), 4096);
    EXPECT_EQ(sectorCeilingZAt(&sectorArray[s], 500, 700), -4096);
}

TEST_F(SectorQuery, SlopeHeights)
{
    // First wall along +x from (0, 0): the height changes with y, by slope / 256 per unit.
    int s = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -4096, 4096);
    Sector &sec = sectorArray[s];
    sec.floorflags = SECTOR_SLOPED;
    sec.floorslope = 256;
    sec.ceilingflags = SECTOR_SLOPED;
    sec.ceilingslope = -512;
    struct Case
    {
        int x, y, floor, ceiling;
    } cases[] = {
        {0, 0, 4096, -4096},    {700, 0, 4096, -4096}, // the first wall's line is at the flat height
        {100, 1, 4097, -4098},  {100, 100, 4196, -4296},
        {9, 1000, 5096, -6096}, {500, -300, 3796, -3496}, // beyond the first wall the sign changes
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(sectorFloorZAt(&sec, c.x, c.y), c.floor) << c.x << "," << c.y;
        EXPECT_EQ(sectorCeilingZAt(&sec, c.x, c.y), c.ceiling) << c.x << "," << c.y;
        int32_t cz, fz;
        sectorCeilingFloorZAt(&sec, c.x, c.y, &cz, &fz);
        EXPECT_EQ(cz, c.ceiling);
        EXPECT_EQ(fz, c.floor);
    }
    sec.floorslope = 100;
    EXPECT_EQ(sectorSlopedFloorZAt(&sec, 3, 33), 4096 + (100 * (33 * 1024 >> 3)) / (1024 * 32));
}

TEST_F(SectorQuery, AlignFloorSlope)
{
    int s = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -4096, 4096);
    sectorAlignFloorSlope(s, 300, 512, 4096 + 512);
    EXPECT_EQ(sectorArray[s].floorslope, 256);
    EXPECT_TRUE(sectorArray[s].floorflags & SECTOR_SLOPED);
    EXPECT_EQ(sectorFloorZAt(&sectorArray[s], 300, 512), 4096 + 512);
    sectorAlignFloorSlope(s, 300, 512, 4096);
    EXPECT_EQ(sectorArray[s].floorslope, 0);
    EXPECT_FALSE(sectorArray[s].floorflags & SECTOR_SLOPED) << "a level result clears the sloped bit";
    sectorArray[s].floorslope = 77;
    sectorAlignFloorSlope(s, 600, 0, 9999);
    EXPECT_EQ(sectorArray[s].floorslope, 77) << "a point on the first wall's line changes nothing";
}

// An independent even-odd test: crossings of the horizontal line through the point, left of it, with edges
// taken half-open in y. Returns -1 when the point lies on an edge.
int polygonInside(const std::vector<WorldBuilder::Loop> &loops, double px, double py)
{
    bool inside = false;
    for (const auto &loop : loops)
        for (size_t i = 0; i < loop.size(); i++)
        {
            double ax = loop[i].first, ay = loop[i].second;
            double bx = loop[(i + 1) % loop.size()].first, by = loop[(i + 1) % loop.size()].second;
            if ((ay < py) == (by < py))
                continue;
            double xi = ax + (py - ay) * (bx - ax) / (by - ay);
            if (std::fabs(xi - px) < 1e-6)
                return -1;
            if (xi < px)
                inside = !inside;
        }
    return inside;
}

TEST_F(SectorQuery, PointInSectorAgreesWithAnIndependentPolygonTest)
{
    std::mt19937 rng(4242);
    int checked = 0;
    for (int shape = 0; shape < 60; shape++)
    {
        WorldBuilder w;
        // A star-shaped outline (concave in general) with an optional square hole around its centre.
        int n = 3 + (int)(rng() % 14);
        int32_t cx = (int32_t)(rng() % 200000) - 100000, cy = (int32_t)(rng() % 200000) - 100000;
        std::vector<double> angles;
        for (int i = 0; i < n; i++)
            angles.push_back((double)(rng() % 100000) / 100000.0 * 2 * M_PI);
        std::sort(angles.begin(), angles.end());
        WorldBuilder::Loop outer;
        for (double a : angles)
        {
            double r = 3000 + (double)(rng() % 20000);
            outer.push_back({cx + (int32_t)(r * std::cos(a)), cy + (int32_t)(r * std::sin(a))});
        }
        std::vector<WorldBuilder::Loop> loops{outer};
        int s = w.sector(outer);
        if (shape % 3 == 0)
        {
            WorldBuilder::Loop hole{
                {cx - 500, cy - 500}, {cx - 500, cy + 500}, {cx + 500, cy + 500}, {cx + 500, cy - 500}};
            w.loop(s, hole);
            loops.push_back(hole);
        }
        for (int p = 0; p < 400; p++)
        {
            int32_t x = cx + (int32_t)(rng() % 50000) - 25000, y = cy + (int32_t)(rng() % 50000) - 25000;
            if (p % 8 == 0) // on a vertex's height, where the half-open rule decides
                y = outer[rng() % outer.size()].second;
            int want = polygonInside(loops, x, y);
            if (want < 0)
                continue;
            ASSERT_EQ(sectorContainsPoint(x, y, (int16_t)s), want) << "shape " << shape << " point " << x << "," << y;
            checked++;
        }
    }
    EXPECT_GT(checked, 20000);
}

TEST_F(SectorQuery, ContainsPointEdgesAndInvalidSectors)
{
    int s = b.sector(WorldBuilder::box(0, 0, 100, 100));
    EXPECT_EQ(sectorContainsPoint(50, 50, s), 1);
    EXPECT_EQ(sectorContainsPoint(150, 50, s), 0);
    // The parity rule puts the right and bottom edges inside, the left and top edges outside.
    EXPECT_EQ(sectorContainsPoint(0, 0, s), 0);
    EXPECT_EQ(sectorContainsPoint(100, 100, s), 1);
    EXPECT_EQ(sectorContainsPoint(0, 50, s), 0);
    EXPECT_EQ(sectorContainsPoint(100, 50, s), 1);
    EXPECT_EQ(sectorContainsPoint(50, 0, s), 0);
    EXPECT_EQ(sectorContainsPoint(50, 100, s), 1);
    EXPECT_EQ(sectorContainsPoint(50, 50, -1), -1);
    EXPECT_EQ(sectorContainsPoint(50, 50, 1), -1) << "beyond the loaded sectors";
}

// Three rooms in a row: 0 [0,1000], 1 [1000,2000], 2 [2000,3000]; a fourth room, not linked to any, lies over
// room 2 at another height.
struct Rooms : SectorQuery
{
    void SetUp() override
    {
        SectorQuery::SetUp();
        b.sector(WorldBuilder::box(0, 0, 1000, 1000), -1000, 1000);
        b.sector(WorldBuilder::box(1000, 0, 2000, 1000), -2000, 500);
        b.sector(WorldBuilder::box(2000, 0, 3000, 1000), -1000, 3000);
        b.link();
        b.sector(WorldBuilder::box(2000, 0, 3000, 1000), -9000, -5000);
    }
};

TEST_F(Rooms, FindForPointOrder)
{
    struct Case
    {
        int x, start, want;
    } cases[] = {
        {500, 0, 0},   {1500, 0, 1},  {2500, 1, 2}, // from a neighbour
        {500, -1, 0},  {2500, -1, 3},               // the full scan runs from the last sector
        {2500, 2, 2},                               // the start is kept when it holds the point
        {9000, 0, -1},
    };
    for (const Case &c : cases)
    {
        int16_t s = (int16_t)c.start;
        sectorFindForPoint(c.x, 500, &s);
        EXPECT_EQ(s, c.want) << "x " << c.x << " from " << c.start;
    }
}

TEST_F(Rooms, FindForPointWithHeights)
{
    struct Case
    {
        int x, z, start, want;
    } cases[] = {
        {2500, 0, 2, 2},  {2500, -6000, 2, 3},    // outside 2's heights: the full scan finds 3
        {2500, 0, 3, 2},  {2500, 0, 4096 + 3, 3}, // 4096 + s accepts s without its height test
        {1500, 0, 0, 1},  {1500, 900, 0, -1},     // below room 1's floor and in no other room
        {2500, 0, -1, 2},
    };
    for (const Case &c : cases)
    {
        int16_t s = (int16_t)c.start;
        sectorFindForPointZ(c.x, 500, c.z, &s);
        EXPECT_EQ(s, c.want) << "x " << c.x << " z " << c.z << " from " << c.start;
    }
}

TEST_F(Rooms, DistanceAdjacencyAndWallOwners)
{
    int32_t p[2];
    EXPECT_EQ(sectorPointDistance(500, 500, 0, p), 0);
    EXPECT_EQ(p[0], 500);
    EXPECT_EQ(sectorPointDistance(1200, 1100, 0, p), 200 + 100);
    EXPECT_EQ(p[0], 1000);
    EXPECT_EQ(p[1], 1000);
    EXPECT_EQ(sectorPointDistance(500, -30, 0, nullptr), 30);

    // Room 1's neighbours are 0 (floor 1000, ceiling -1000) and 2 (floor 3000, ceiling -1000).
    EXPECT_EQ(sectorAdjacentByZ(1, 500, 1, 1), 0) << "the nearest floor below";
    EXPECT_EQ(sectorAdjacentByZ(1, 2000, 1, 1), 2);
    EXPECT_EQ(sectorAdjacentByZ(1, 5000, 1, 1), -1);
    EXPECT_EQ(sectorAdjacentByZ(1, 5000, 1, 0), 2) << "the nearest floor above";
    EXPECT_EQ(sectorAdjacentByZ(1, 0, 0, 0), 2) << "ceilings tie: the earlier wall (room 2's) wins";
    EXPECT_EQ(sectorAdjacentByZ(3, 0, 1, 1), -1) << "no two-sided walls";

    for (int s = 0; s < sectorCount; s++)
        for (int w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
        {
            EXPECT_EQ(wallGetSector((int16_t)w), s) << "wall " << w;
            EXPECT_EQ(wallSectorBinarySearch((int16_t)w), s) << "wall " << w;
        }
    EXPECT_EQ(wallGetSector(-1), -1);
    EXPECT_EQ(wallGetSector(wallCount), -1);
}

TEST_F(SectorQuery, WallOwnersOfManySectors)
{
    for (int i = 0; i < 37; i++)
    {
        WorldBuilder::Loop l = WorldBuilder::box(i * 100, 0, i * 100 + 100, 100);
        if (i % 4 == 1)
            l.push_back({i * 100, 50}); // sectors of different wall counts
        b.sector(l);
    }
    for (int w = 0; w < wallCount; w++)
    {
        int want = 0;
        while (!(w >= sectorArray[want].firstwall && w < sectorArray[want].firstwall + sectorArray[want].wallcount))
            want++;
        ASSERT_EQ(wallGetSector((int16_t)w), want) << "wall " << w;
    }
}

TEST_F(Rooms, SpritePositions)
{
    int s = spriteInsert(0, 0);
    WorldPosition p{1500, 500, 0};
    EXPECT_EQ(spriteSetPosition(s, &p), 0);
    EXPECT_EQ(spriteArray[s].sectnum, 1);
    EXPECT_EQ(spriteLists.sectorHead[1], s);
    p = {9000, 9000, 77};
    EXPECT_EQ(spriteSetPosition(s, &p), -1) << "outside the map";
    EXPECT_EQ(spriteArray[s].x, 9000) << "the position is stored anyway";
    EXPECT_EQ(spriteArray[s].z, 77);
    EXPECT_EQ(spriteArray[s].sectnum, 1) << "the sector is kept";
    p = {2500, 500, -6000};
    EXPECT_EQ(spriteSetPositionZ(s, &p), 0);
    EXPECT_EQ(spriteArray[s].sectnum, 3);
    spriteArray[s].x = 500;
    spriteArray[s].y = 500;
    spriteArray[s].z = 0;
    EXPECT_EQ(spriteSetPosition(s, (const WorldPosition *)&spriteArray[s]), 0) << "the sprite's own position";
    EXPECT_EQ(spriteArray[s].sectnum, 0);
}

// The search list: the first sector marked, each sector listed once, numbers outside the bitmap never.
TEST_F(SectorQuery, SearchListsEachSectorOnceInsideTheBitmap)
{
    int16_t list[16] = {};
    uint8_t bitmap[3];
    memset(bitmap, 0xFF, sizeof(bitmap));
    uint8_t guard = 0x5A; // just past the two bytes that 12 bits take
    bitmap[2] = guard;
    int32_t count = -1;
    sectorSearchInit(list, bitmap, &count, 12, 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(bitmap[0], 0x08);
    EXPECT_EQ(bitmap[1], 0x00) << "(12 + 7) / 8 bytes cleared";
    EXPECT_EQ(bitmap[2], guard) << "nothing past them";
    for (int16_t s : {5, 3, 11, 5, 12, -1, 4096, 0, 11})
        sectorSearchAppend(list, bitmap, &count, 12, s);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<int16_t>(list, list + count), (std::vector<int16_t>{3, 5, 11, 0}));
    EXPECT_EQ(bitmap[0], 0x29);
    EXPECT_EQ(bitmap[1], 0x08);
    EXPECT_EQ(bitmap[2], guard);
}

} // namespace
