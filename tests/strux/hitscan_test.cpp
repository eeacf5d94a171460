// Ray trace: walls, planes, sprites (and a transparent pixel), openings, stacked ceilings and a long corridor.
#include "collision_fixture.h"

namespace
{

// A room of 1024 x 1024 with its ceiling at -8192 and its floor at 0, so a smaller z is higher.
// Each trace writes its result to hit, which the test reads before the next trace.
struct Trace : CollisionTest
{
    int room = -1;
    HitInfo hit{};
    void SetUp() override
    {
        // The base fixture is set up first, because the room is added to its builder.
        CollisionTest::SetUp();
        room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    }
    int32_t trace(int32_t x, int32_t y, int32_t z, int sector, int32_t vx, int32_t vy, int32_t vz,
                  uint32_t cliptype = CLIP_WALLS_SPRITES)
    {
        WorldPosition p = {x, y, z};
        return clipTraceRay(&p, (int16_t)sector, vx, vy, vz, &hit, cliptype);
    }
};

TEST_F(Trace, LevelRayHitsTheWallNeverThePlanes)
{
    EXPECT_EQ(trace(512, 512, -4096, room, 16384, 0, 0), 0);
    EXPECT_EQ(hit.x, 1024);
    EXPECT_EQ(hit.y, 512);
    EXPECT_EQ(hit.z, -4096);
    // Wall 1 of a box is its side at the larger x.
    EXPECT_EQ(hit.wall, 1);
    EXPECT_EQ(hit.sprite, -1);
    EXPECT_EQ(hit.sector, room);
}

TEST_F(Trace, SteepRayHitsTheFloor)
{
    EXPECT_EQ(trace(512, 512, -4096, room, 1024, 0, 16384), 0);
    // The ray falls 4096 to the floor, a quarter of its vz, so x grows by a quarter of 1024: 512 +
    // 256 = 768.
    EXPECT_EQ(hit.x, 768);
    EXPECT_EQ(hit.y, 512);
    EXPECT_EQ(hit.z, 0);
    EXPECT_EQ(hit.wall, -1);
    EXPECT_EQ(hit.sector, room);
    // 1 after a floor hit, 0 after a ceiling hit.
    EXPECT_EQ(traceLastPlaneSide, 1);
    EXPECT_EQ(trace(512, 512, -4096, room, 1024, 0, -16384), 0);
    EXPECT_EQ(hit.z, -8192);
    EXPECT_EQ(traceLastPlaneSide, 0);
}

TEST_F(Trace, NegativeSectorHitsNothing)
{
    // Filled with odd values to tell the fields that the call clears from those it leaves.
    hit = {7, 8, 9, 1, 1, 1};
    EXPECT_EQ(trace(0, 0, 0, -1, 16384, 0, 0), -1);
    EXPECT_EQ(hit.sprite, -1);
    EXPECT_EQ(hit.wall, -1);
    EXPECT_EQ(hit.sector, -1);
    EXPECT_EQ(hit.x, 7) << "the position is untouched";
}

TEST_F(Trace, FaceSpriteWinsATieWithAWall)
{
    defineTile(1);
    // The sprite stands at x 1024, exactly on the wall.
    int sprite = addSprite(room, 1024, 512, 0, 1);
    trace(512, 512, -4096, room, 16384, 0, 0);
    EXPECT_EQ(hit.sprite, sprite);
    EXPECT_EQ(hit.wall, -1);
    EXPECT_EQ(hit.x, 1024);
    trace(512, 512, -4096, room, 16384, 0, 0, CLIP_WALLS);
    EXPECT_EQ(hit.wall, 1) << "no sprite mask";
}

TEST_F(Trace, WallSpriteLetsTheRayThroughATransparentPixel)
{
    // Two columns: the first transparent, the second opaque.
    static uint8_t pixels[2 * 64];
    // Pixels are stored column by column, 64 bytes each; 255 is the transparent index.
    memset(pixels, 255, 64);
    memset(pixels + 64, 7, 64);
    defineTile(2, 2, 64);
    tilePixels[2] = pixels;
    int sprite = addSprite(room, 700, 512, 0, 1 | SPRITE_ALIGN_WALL, 2, 0, 0);
    spriteArray[sprite].xsize = 255;
    struct Case
    {
        // The two heights lie on either side of the sprite's centre at 512, so each ray meets a
        // different column.
        int32_t y;
        bool flagged, hitsSprite;
    } cases[] = {
        {560, true, false}, // near the first end: a transparent column
        {470, true, true},
        {560, false, true}, // without the texture flag the picture is not looked at
        {470, false, true},
    };
    for (const Case &c : cases)
    {
        tileAnims[2].speedType = c.flagged ? 0x20 : 0;
        trace(512, c.y, -4096, room, 16384, 0, 0);
        EXPECT_EQ(hit.sprite == sprite, c.hitsSprite) << "y " << c.y;
        // A ray let through goes on to the room's wall at 1024.
        EXPECT_EQ(hit.x, c.hitsSprite ? 700 : 1024) << "y " << c.y;
    }
    // A picture that cannot be loaded counts as solid.
    tileAnims[2].speedType = 0x20;
    tilePixels[2] = nullptr;
    trace(512, 560, -4096, room, 16384, 0, 0);
    EXPECT_EQ(hit.sprite, sprite);
}

TEST_F(Trace, OpeningMustEncloseTheRayStrictly)
{
    int east = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 0);
    b.link();
    struct Case
    {
        // The ray is level at -4096. A floor at exactly that height already blocks it, -4097 is
        // higher still, and -4095 leaves one unit of room.
        int32_t floor;
        bool passes;
    } cases[] = {{-4096, false}, {-4097, false}, {-4095, true}};
    for (const Case &c : cases)
    {
        sectorArray[east].floorz = c.floor;
        trace(512, 512, -4096, room, 16384, 0, 0);
        // The east room has walls 4 to 7, and 5 is its far side.
        EXPECT_EQ(hit.wall, c.passes ? 5 : 1) << "floor " << c.floor;
        EXPECT_EQ(hit.sector, c.passes ? east : room) << "floor " << c.floor;
    }
}

TEST_F(Trace, StackedCeilingContinuesInTheSectorAbove)
{
    // The upper room's floor lies at the height of the lower room's ceiling.
    int upper = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -20000, -8192);
    sectorArray[room].ceilingflags |= SECTOR_STACKED;
    sectorArray[upper].floorflags |= SECTOR_STACKED;
    // The groups are rebuilt after the flags change, before the ray relies on them.
    stackRebuildGroups(0);
    trace(512, 512, -4096, room, 0, 0, -16384);
    EXPECT_EQ(hit.sector, upper);
    EXPECT_EQ(hit.z, -20000);
    EXPECT_EQ(hit.wall, -1);
    sectorArray[room].ceilingflags |= 0x200;
    trace(512, 512, -4096, room, 0, 0, -16384, CLIP_WALLS_SPRITES);
    EXPECT_EQ(hit.sector, room) << "the blocking bit selected by wall-mask bit 0";
    EXPECT_EQ(hit.z, -8192);
}

TEST_F(Trace, CorridorLongerThanTheListStaysInBounds)
{
    // 600 rooms in a row: the walk list holds 512, the rest is not visited.
    b = WorldBuilder();
    for (int i = 0; i < 600; i++)
        b.sector(WorldBuilder::box(i * 64, 0, i * 64 + 64, 64), -8192, 0);
    b.link();
    trace(32, 32, -4096, 0, 16384, 0, 0);
    EXPECT_EQ(clipSectorCount, CLIP_MAX_SECTORS);
    // With 64 units to a room, 512 rooms end at 32768, short of the last wall at 38400.
    EXPECT_EQ(hit.sector, -1) << "the far end is not reached";
    // Bit 0 reports that the list ran full.
    EXPECT_EQ(clipOverflowFlags & 1, 1);
}

} // namespace
