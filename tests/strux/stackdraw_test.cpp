// Stacked-sector drawing: level sprite routing and copying, hidden pictures, the group order, the level scan with
// its start sectors, the two-pass drawing, the state left behind, and golden frames of stacked rooms.
#include "stackdraw.h"

#include "drawrooms.h"
#include "engine.h"
#include "tiles.h"
#include "golden.h"
#include "hooks.h"
#include "maskedpass.h"
#include "mirror.h"
#include "renderfixture.h"
#include "stacksector.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

// Builds small worlds of rooms stacked through shared ceilings and floors, draws them and checks
// both the pixels and the renderer's global state. The map builders mark the stacked surfaces with
// group numbers, and drawView runs prepare, room drawing, level drawing and the masked pass in
// that order. Levels count down from 8, the viewer's own, as the drawing goes further up through
// ceilings. A recording hook notes which group and level are current at each call. Some tests skip
// drawView and set the level, group and sprite slots by hand, so they also have to put those
// globals back.
constexpr int16_t TILE_FIGURE = 15; // 32 x 64, colour 255 around a body

int addSprite(int sector, int32_t x, int32_t y, int32_t z, uint8_t ysize = 64, uint16_t cstat = 0)
{
    // In a newly built map the sprites get the indices 0, 1, 2 in the order they are added. The
    // tests name sprites by these numbers, so adding one earlier in a map builder shifts them.
    int i = spriteInsert(sector, 0);
    Sprite &s = spriteArray[i];
    s.x = x;
    s.y = y;
    s.z = z;
    s.picnum = TILE_FIGURE;
    s.cstat = cstat;
    s.xsize = 64;
    s.ysize = ysize;
    s.owner = -1;
    spriteExtArray[i] = SpriteExt{};
    return i;
}

// Links the walls of two sectors that run the other way between the same points (rooms of one level only: the
// rooms of another level repeat the same points).
void linkPair(int s, int t)
{
    // Both directions are handled in turn, so each of the two matching walls ends up pointing at
    // the other.
    for (int a : {s, t})
    {
        int b = a == s ? t : s;
        for (int w = sectorArray[a].firstwall; w < sectorArray[a].firstwall + sectorArray[a].wallcount; w++)
            for (int v = sectorArray[b].firstwall; v < sectorArray[b].firstwall + sectorArray[b].wallcount; v++)
            {
                const Wall &wa = wallArray[w], &wan = wallArray[wa.nextpoint];
                const Wall &wb = wallArray[v], &wbn = wallArray[wb.nextpoint];
                // Neighbouring rooms run along a shared edge in opposite directions, so the start
                // of one wall has to be the end of the other and the reverse. A wall that covers
                // just part of the edge doesn't match and stays solid.
                if (wb.x == wan.x && wb.y == wan.y && wbn.x == wa.x && wbn.y == wa.y)
                {
                    wallArray[w].backwall = (int16_t)v;
                    wallArray[w].backsector = (int16_t)b;
                }
            }
    }
}

// Record form of a stacked ceiling or floor; stackRebuildGroups(0) takes them into the tables.
void stackCeiling(int s, int group)
{
    sectorArray[s].ceilingflags |= SECTOR_STACKED;
    sectorArray[s].ceilingxpan = (uint8_t)group;
}
void stackFloor(int s, int group)
{
    sectorArray[s].floorflags |= SECTOR_STACKED;
    sectorArray[s].floorxpan = (uint8_t)group;
}

// A room with the room above it seen through its ceiling (group 0); a tall figure reaches through the ceiling and
// another stands upstairs.
struct PairMap
{
    int lower, upper;
};
PairMap pairRooms()
{
    WorldBuilder b;
    PairMap m;
    m.lower = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -8192, 0);
    // Smaller z is higher. The lower room spans -8192 to 0 and the upper one -16384 to -8192, so
    // the two meet at z -8192, where the stacked surfaces lie.
    m.upper = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, -8192);
    dressSector(m.lower);
    dressSector(m.upper, TILE_PANEL);
    // A group needs its two sides: the ceiling below and the floor above carry the same number,
    // which is how the renderer gets from one room to the other.
    stackCeiling(m.lower, 0);
    stackFloor(m.upper, 0);
    finishWorld(0);
    // A figure is 64 texels x size x 4 units tall. Size 64 gives 16384, which from z 0 passes the
    // ceiling at -8192; size 16 gives 4096 and stays inside the room.
    addSprite(m.lower, 900, -400, 0, 64);
    addSprite(m.lower, 1200, 700, 0, 16);
    addSprite(m.upper, 1500, 300, -8192, 40);
    return m;
}
void pairRoomsBuild()
{
    pairRooms();
}

// Three rooms in a row; the outer two look up through their ceilings (groups 0 and 1) into two rooms above.
struct RowMap
{
    int left, middle, right, upLeft, upRight;
};
RowMap rowRooms()
{
    WorldBuilder b;
    RowMap m;
    m.left = b.sector(WorldBuilder::box(0, -3072, 4096, -1024), -8192, 0);
    m.middle = b.sector(WorldBuilder::box(0, -1024, 4096, 1024), -8192, 0);
    m.right = b.sector(WorldBuilder::box(0, 1024, 4096, 3072), -8192, 0);
    // The rooms above are offset from the rooms below them: the viewer's (x, y) is in neither.
    m.upLeft = b.sector(WorldBuilder::box(0, -3072, 4096, -1024), -14336, -8192);
    m.upRight = b.sector(WorldBuilder::box(0, 1024, 4096, 3072), -14336, -8192);
    linkPair(m.left, m.middle);
    linkPair(m.middle, m.right);
    // The upper rooms are added after the lower ones, so comparing with upLeft is enough to tell
    // the levels apart. The different walls make a wrong level visible in the golden frames.
    for (int s = 0; s < sectorCount; s++)
        dressSector(s, s >= m.upLeft ? TILE_PANEL : TILE_BRICK);
    stackCeiling(m.left, 0);
    stackFloor(m.upLeft, 0);
    stackCeiling(m.right, 1);
    stackFloor(m.upRight, 1);
    finishWorld(0);
    addSprite(m.upLeft, 2500, -2000, -8192, 40);
    addSprite(m.upRight, 3000, 2200, -8192, 40);
    addSprite(m.right, 2000, 1800, 0, 64);
    return m;
}
void rowRoomsBuild()
{
    rowRooms();
}

// A tower of ten rooms, each ceiling stacked with the floor of the room above it (groups 0..8).
void towerRooms()
{
    WorldBuilder b;
    for (int i = 0; i < 10; i++)
    {
        // Room i has its floor at -8192 x i, which is the ceiling of room i - 1. Room 3, for
        // example, spans -32768 to -24576, with group 3 on its ceiling and group 2 on its floor.
        int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -8192 * (i + 1), -8192 * i);
        dressSector(s, i & 1 ? TILE_PANEL : TILE_BRICK);
        if (i < 9)
            stackCeiling(s, i);
        if (i > 0)
            stackFloor(s, i - 1);
    }
    finishWorld(0);
}

// The fields are name, builder, x, y, z, angle, horizon and start sector. Angle and horizon are
// 16.16 fixed point, hence the shifts by 16. The row view starts in sector 1, the middle room,
// which has no stacked surface of its own.
const View views[] = {
    {"stack-pair", pairRoomsBuild, -1800, 0, -4096, 0, 170 << 16, 0},
    {"stack-pair-turned", pairRoomsBuild, -1500, 1500, -6000, 1800 << 16, 150 << 16, 0},
    {"stack-row", rowRoomsBuild, 200, -300, -4096, 0, 150 << 16, 1},
    {"stack-tower", towerRooms, -1500, -1200, -2048, 200 << 16, 260 << 16, 0},
};

const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/stack_golden_gl.inc"
#else
#include "golden/stack_golden.inc"
#endif
};

// Every call of the level hook, with the group being drawn.
struct HookCall
{
    int32_t group, level, x, y, z, angle, smoothing;
};
std::vector<HookCall> hookCalls;
void recordHook(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t smoothing)
{
    // The group and level are read at the moment of the call, because the level drawing sets both
    // back to their idle values before it returns.
    hookCalls.push_back({renderStackGroup, renderStackLevel, x, y, z, angle, smoothing});
}

struct StackDraw : ::testing::Test
{
    RenderWorld world;
    std::vector<uint8_t> figure;
    void SetUp() override
    {
        resetViewState();
        // Despite its name, the value 1 permits the second pass and 0 turns it off, as the
        // two-pass test shows.
        r_stack_nomaskpass = 1;
        // These are the idle values that expectStateReset looks for after a draw. They are set
        // here so that a test which failed halfway can't affect the next one.
        renderStackSide = -1;
        renderStackGroup = -1;
        renderStackCollectSprites = 1;
        renderStackMaskPass = 0;
        renderSpriteCount = 0;
        alphaTableCount = 0;
        for (int16_t &v : tileVoxelIndex)
            v = -1;
        // The hiding picture has no pixels, so the level drawn behind it stays visible.
        tileSizes[STACK_HIDDEN_PICTURE].x = tileSizes[STACK_HIDDEN_PICTURE].y = 0;
        // The size bits are derived from the tile size, so they are refreshed after the size is
        // changed by hand.
        tileUpdateSizeBits(STACK_HIDDEN_PICTURE);
        tilePixels[STACK_HIDDEN_PICTURE] = nullptr;
        // The picture is stored column by column, 64 bytes for each x. Everything starts as 255,
        // the transparent colour, and the loop below keeps it outside the head and the body.
        figure.assign(32 * 64, 255);
        for (int32_t x = 0; x < 32; x++)
            for (int32_t y = 0; y < 64; y++)
            {
                int dx = x - 16;
                // The head is a disc around (16, 7) in the top 14 rows; the body below it covers
                // dx -7 to 7, which is 15 columns. The body's shade repeats over 8 rows, so a
                // vertical shift of the picture shows up in a golden frame.
                bool head = y < 14 && dx * dx + (y - 7) * (y - 7) < 40;
                bool body = y >= 14 && dx > -8 && dx < 8;
                figure[(size_t)x * 64 + y] = head ? colour(4, 28) : body ? colour(1, 20 + y % 8) : (uint8_t)255;
            }
        setTestTile(TILE_FIGURE, 32, 64, figure.data());
        hookCalls.clear();
        world.setFrame(320, 200);
    }
    void TearDown() override
    {
        // The sector count goes to zero first, so the rebuild runs on an empty world and the next
        // test doesn't inherit this one's groups.
        sectorCount = 0;
        stackRebuildGroups(1);
    }

    // The game's view order.
    void drawView(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t sector)
    {
        // The frame is filled with 255 so that a pixel nobody draws can be counted afterwards.
        memset(world.frame, 255, (size_t)world.width * world.height);
        renderStackPrepare();
        // The result of drawrooms is handed on as the mirror flag, which decides where the last
        // pass of the level drawing starts. Preparation comes before it because the room scan
        // already collects sprites and group bounds for the levels.
        int32_t mirror = drawrooms(x, y, z, angle, horizon, sector);
        renderStackDrawLevels(recordHook, sector, mirror, 32768);
        renderMaskedPass();
    }
    void drawView(const View &v) { drawView(v.x, v.y, v.z, v.angle, v.horizon, v.sector); }

    // A draw has to leave the globals idle, or the next plain drawrooms would act as part of a
    // stacked pass. Level 8 is the viewer's own level and -1 means no side or no group.
    static void expectStateReset()
    {
        EXPECT_EQ(renderStackActive, 0);
        EXPECT_EQ(renderStackSide, -1);
        EXPECT_EQ(renderStackGroup, -1);
        EXPECT_EQ(renderStackLevel, 8);
        EXPECT_EQ(renderStackCollectSprites, 1);
        EXPECT_EQ(renderStackScanQuick, 0);
        EXPECT_EQ(renderStackMaskPass, 0);
    }
};

TEST_F(StackDraw, GoldenFramesWithEveryPixelWritten)
{
    golden::Run run(goldens, "stack_golden", "stack");
    for (const golden::Size &size : golden::sizes)
    {
        world.setFrame(size.width, size.height);
        for (const View &v : views)
        {
            v.build();
            // Drawing swaps the pictures of stacked surfaces for the hiding one. They are saved as
            // ceiling and floor pairs, so sector s is found at 2 x s and 2 x s + 1, and compared
            // after the draw to prove that each swap was undone.
            std::vector<int16_t> pictures;
            for (int s = 0; s < sectorCount; s++)
            {
                pictures.push_back(sectorArray[s].ceilingpicnum);
                pictures.push_back(sectorArray[s].floorpicnum);
            }
            drawView(v);
            std::string name = golden::Run::name(v.name, size);
            EXPECT_EQ(world.count(255), 0) << name << ": no pixel of the view is left";
            // The masked pass has to use up the sprite list; leftovers would be drawn again in the
            // next view.
            EXPECT_EQ(renderSpriteCount, 0);
            for (int s = 0; s < sectorCount; s++)
            {
                EXPECT_EQ(sectorArray[s].ceilingpicnum, pictures[2 * s]) << name << ": sector " << s;
                EXPECT_EQ(sectorArray[s].floorpicnum, pictures[2 * s + 1]) << name << ": sector " << s;
            }
            expectStateReset();
            run.frame(world, v.name, size);
        }
    }
    run.finish();
}

TEST_F(StackDraw, MapWithoutGroupsDrawsOnePlainPass)
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -8192, 0);
    dressSector(s);
    finishWorld();
    addSprite(s, 900, 0, 0, 16);
    addSprite(s, 900, 400, 0, 16);
    ASSERT_EQ(stackGroupCount, 0);

    renderStackPrepare();
    EXPECT_EQ(renderStackActive, 0);
    drawrooms(-1800, 0, -4096, 0, 100 << 16, 0);
    EXPECT_EQ(renderSpriteCount, 2) << "the scan fills the render sprite list directly";
    // The owners are the sprite indices 0 and 1, and their sum holds in whichever order the scan
    // found them.
    EXPECT_EQ(renderSpriteList[0].owner + renderSpriteList[1].owner, 1);
    // The frame is copied here so that the level drawing can be shown to leave each pixel as it
    // was when there are no groups.
    std::vector<uint8_t> before(world.frame, world.frame + world.width * world.height);
    renderStackDrawLevels(recordHook, 0, 0, 65536);
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_EQ(renderSpriteCount, 2) << "nothing is drawn again";
    EXPECT_EQ(std::vector<uint8_t>(world.frame, world.frame + world.width * world.height), before);

    // A full list refuses further sprites.
    int32_t capacity = renderSpriteCapacity;
    // The list already holds two sprites, so a capacity of 2 makes it full, and the return value 1
    // reports the refusal. The real capacity is put back at once, and the list is emptied because
    // no masked pass runs here.
    renderSpriteCapacity = 2;
    EXPECT_EQ(renderStackAddSprite(0, 0), 1);
    renderSpriteCapacity = capacity;
    renderSpriteCount = 0;
}

TEST_F(StackDraw, AddSpriteRoutesToLevelSlots)
{
    PairMap m = pairRooms();
    int tall = 0, shortOne = 1, upstairs = 2;
    // This one lies at -9000, already above the lower ceiling at -8192, so height alone would send
    // it up. Bit 0x20 makes it a floor sprite, and those are not copied to another level.
    int flat = addSprite(m.lower, 0, 0, -9000, 64, 0x20);
    // Smaller z is higher, so z 0 is 8192 units below the upper room's floor and the sprite
    // reaches down into the lower room.
    int low = addSprite(m.upper, 0, 0, 0, 64); // bottom below the upper room's floor
    renderStackPrepare();
    ASSERT_EQ(renderStackActive, 1);

    struct Case
    {
        const char *what;
        int sprite, sector, level, group, maskPass;
        int result;
        std::vector<uint16_t> slot[3]; // slots level - 1, level, level + 1 afterwards
    } cases[] = {
        {"short sprite at the viewer's level", shortOne, m.lower, 8, -1, 0, 0, {{}, {(uint16_t)shortOne}, {}}},
        {"tall sprite reaches up through the stacked ceiling",
         tall,
         m.lower,
         8,
         -1,
         0,
         0,
         {{(uint16_t)(tall | STACK_SPRITE_UP)}, {(uint16_t)tall}, {}}},
        {"collected in a group pass",
         upstairs,
         m.upper,
         7,
         0,
         0,
         0,
         {{}, {(uint16_t)(upstairs | STACK_SPRITE_IN_GROUP)}, {}}},
        {"reaches down through the stacked floor",
         low,
         m.upper,
         7,
         -1,
         0,
         0,
         {{}, {(uint16_t)low}, {(uint16_t)(low | STACK_SPRITE_DOWN)}}},
        {"floor sprite stays at its level", flat, m.lower, 8, -1, 0, 0, {{}, {(uint16_t)flat}, {}}},
        {"second pass records nothing", tall, m.lower, 8, -1, 1, 0, {{}, {}, {}}},
    };
    for (const Case &c : cases)
    {
        // Clearing the counts is enough to empty the slots, since the entries beyond a count are
        // not read.
        memset(renderStackLevelSpriteCounts, 0, sizeof(renderStackLevelSpriteCounts));
        renderStackLevel = c.level;
        renderStackGroup = c.group;
        renderStackMaskPass = c.maskPass;
        EXPECT_EQ(renderStackAddSprite((int16_t)c.sprite, (int16_t)c.sector), c.result) << c.what;
        // The three slots around the level are compared, so a copy sent to the wrong neighbour
        // fails as well as a missing one. For level 8 these are slots 7, 8 and 9; for level 7 they
        // are 6, 7 and 8.
        for (int k = 0; k < 3; k++)
        {
            int slot = c.level - 1 + k;
            std::vector<uint16_t> got(renderStackLevelSprites[slot],
                                      renderStackLevelSprites[slot] + renderStackLevelSpriteCounts[slot]);
            EXPECT_EQ(got, c.slot[k]) << c.what << ", slot " << slot;
        }
        // The group is checked just for passes that have one. In a group pass it is stored beside
        // the entry, and the copying step later compares it with the group being drawn.
        if (c.group >= 0 && !c.slot[1].empty())
        {
            EXPECT_EQ(renderStackLevelSpriteGroups[c.level][0], c.group) << c.what;
        }
    }

    // A full slot refuses the sprite; a full neighbour drops its copy silently.
    renderStackMaskPass = 0;
    renderStackGroup = -1;
    renderStackLevel = 8;
    memset(renderStackLevelSpriteCounts, 0, sizeof(renderStackLevelSpriteCounts));
    // Only the count is raised; that is what the fullness test looks at. The sprite's own slot is
    // tested before the neighbour's, so a refused sprite leaves no copy one level up either.
    renderStackLevelSpriteCounts[8] = STACK_LEVEL_SPRITES;
    EXPECT_EQ(renderStackAddSprite((int16_t)tall, (int16_t)m.lower), 1);
    EXPECT_EQ(renderStackLevelSpriteCounts[7], 0);
    renderStackLevelSpriteCounts[8] = 0;
    renderStackLevelSpriteCounts[7] = STACK_LEVEL_SPRITES;
    EXPECT_EQ(renderStackAddSprite((int16_t)tall, (int16_t)m.lower), 0);
    EXPECT_EQ(renderStackLevelSpriteCounts[8], 1);
    EXPECT_EQ(renderStackLevelSpriteCounts[7], STACK_LEVEL_SPRITES);
    // Preparation switched stacking on, and no level drawing follows here to switch it off.
    renderStackActive = 0;
}

TEST_F(StackDraw, CopyLevelSpritesTakesTheEntriesOfTheCurrentGroup)
{
    PairMap m = pairRooms();
    // A sprite reaching up from outside every upper room: no sector across.
    spriteArray[1].x = 2040;
    int outside = addSprite(m.lower, 2040, 2040, 0, 64);
    spriteArray[outside].x = 2047;
    spriteArray[outside].y = 2047;
    memset(renderStackLevelSpriteCounts, 0, sizeof(renderStackLevelSpriteCounts));
    // Writes a slot entry the way the scan would: the sprite index with its tag bits, the group
    // beside it, and the count last.
    auto put = [](int slot, uint16_t entry, uint8_t group)
    {
        uint16_t &n = renderStackLevelSpriteCounts[slot];
        renderStackLevelSprites[slot][n] = entry;
        renderStackLevelSpriteGroups[slot][n] = group;
        n++;
    };
    // The entries cover the different kinds. One tagged as collected in a group is taken just in
    // that group's pass and keeps its own sector. One tagged as reaching up is placed in the
    // sector across the ceiling. An untagged one is taken whatever group is drawn.
    put(7, (uint16_t)(2 | STACK_SPRITE_IN_GROUP), 0);
    put(7, (uint16_t)(1 | STACK_SPRITE_IN_GROUP), 5);
    put(7, (uint16_t)(0 | STACK_SPRITE_UP), 0);
    put(7, (uint16_t)2, 0);
    put(8, (uint16_t)(0 | STACK_SPRITE_UP), 0);

    struct Case
    {
        const char *what;
        int level, group;
        std::vector<int> owners, sectors;
    } cases[] = {
        {"group 0 at level 7", 7, 0, {2, 0, 2}, {m.upper, m.upper, m.upper}},
        {"group 5 at level 7", 7, 5, {1, 2}, {m.lower, m.upper}},
        {"reaching up at the viewer's level: no group test, placed across", 8, -1, {0}, {m.upper}},
    };
    for (const Case &c : cases)
    {
        renderSpriteCount = 0;
        renderStackLevel = c.level;
        renderStackGroup = c.group;
        renderStackCopyLevelSprites();
        std::vector<int> owners, sectors;
        for (int i = 0; i < renderSpriteCount; i++)
        {
            owners.push_back(renderSpriteList[i].owner);
            sectors.push_back(renderSpriteList[i].sectnum);
            EXPECT_EQ(renderSpriteList[i].extra, 0);
        }
        EXPECT_EQ(owners, c.owners) << c.what;
        EXPECT_EQ(sectors, c.sectors) << c.what;
    }

    // Without a sector across at the sprite's (x, y) the copy is skipped.
    memset(renderStackLevelSpriteCounts, 0, sizeof(renderStackLevelSpriteCounts));
    // With the upper floor unmarked, the search for a sector across the lower ceiling finds
    // nothing, so there is no room to place the sprite in.
    sectorArray[m.upper].floorflags &= (uint16_t)~SECTOR_STACKED;
    stackRebuildGroups(0);
    stackSetSectorGroup(m.lower, 0, 0); // the lower ceiling keeps its group, nothing is across it
    put(7, (uint16_t)(0 | STACK_SPRITE_UP), 0);
    renderSpriteCount = 0;
    renderStackLevel = 7;
    renderStackGroup = 0;
    renderStackCopyLevelSprites();
    EXPECT_EQ(renderSpriteCount, 0);

    // A full render sprite list stops the copying.
    put(7, (uint16_t)2, 0);
    put(7, (uint16_t)1, 0);
    int32_t capacity = renderSpriteCapacity;
    renderSpriteCapacity = 1;
    // The entry reaching up from the step before is still first in the slot, but being skipped it
    // uses no place in the list. Sprite 2 takes the single place and sprite 1 is left out.
    renderStackCopyLevelSprites();
    EXPECT_EQ(renderSpriteCount, 1);
    EXPECT_EQ(renderSpriteList[0].owner, 2);
    renderSpriteCapacity = capacity;
    renderSpriteCount = 0;
    renderStackLevel = 8;
    renderStackGroup = -1;
}

TEST_F(StackDraw, GroupPicturesAreHiddenAndRestoredExceptMaskedSurfaces)
{
    WorldBuilder b;
    int plain = b.sector(WorldBuilder::box(0, 0, 1024, 1024));
    int masked = b.sector(WorldBuilder::box(1024, 0, 2048, 1024));
    int glass = b.sector(WorldBuilder::box(2048, 0, 3072, 1024));
    for (int s : {plain, masked, glass})
    {
        // The ceilings belong to group 0 and the floors to group 1, so hiding one side of one
        // group must not touch the other. The picture numbers differ for each sector, which would
        // reveal a restore from the wrong place.
        stackCeiling(s, 0);
        stackFloor(s, 1);
        sectorArray[s].ceilingpicnum = (int16_t)(100 + s);
        sectorArray[s].floorpicnum = (int16_t)(200 + s);
    }
    sectorArray[masked].ceilingflags |= 0x80;
    sectorArray[glass].ceilingflags |= 0x100;
    finishWorld(0);

    // The arguments are the side (0 for ceilings, 1 for floors), the group, and 0 to hide or 1 to
    // restore.
    renderStackSetGroupPictures(0, 0, 0);
    EXPECT_EQ(sectorArray[plain].ceilingpicnum, STACK_HIDDEN_PICTURE);
    EXPECT_EQ(sectorArray[masked].ceilingpicnum, 100 + masked);
    EXPECT_EQ(sectorArray[glass].ceilingpicnum, 100 + glass);
    EXPECT_EQ(sectorArray[plain].floorpicnum, 200 + plain) << "the other side is untouched";
    renderStackSetGroupPictures(1, 1, 0);
    // The bits set above are on the ceilings only, so all three floors are hidden.
    for (int s : {plain, masked, glass})
        EXPECT_EQ(sectorArray[s].floorpicnum, STACK_HIDDEN_PICTURE);
    // The restore also runs over the two ceilings that were never hidden, and it has to leave
    // their pictures alone.
    renderStackSetGroupPictures(0, 0, 1);
    renderStackSetGroupPictures(1, 1, 1);
    for (int s : {plain, masked, glass})
    {
        EXPECT_EQ(sectorArray[s].ceilingpicnum, 100 + s);
        EXPECT_EQ(sectorArray[s].floorpicnum, 200 + s);
    }
}

TEST_F(StackDraw, GroupsSortFarthestFirstWithSixteenBitKeys)
{
    renderStackGroupDistance[0] = 100;
    renderStackGroupDistance[1] = -1; // no start sector
    renderStackGroupDistance[2] = 30000;
    // As a signed 16-bit number 40000 becomes 40000 - 65536 = -25536. It therefore sorts behind
    // even the -1 of a group without a start sector, which gives the order 30000, 100, 0, -1,
    // -25536.
    renderStackGroupDistance[3] = (int16_t)40000; // wraps negative
    renderStackGroupDistance[4] = 0;
    int16_t groups[] = {0, 1, 2, 3, 4};
    qsort(groups, 5, sizeof(int16_t), renderStackCompareGroups);
    EXPECT_EQ(std::vector<int16_t>(groups, groups + 5), (std::vector<int16_t>{2, 0, 4, 1, 3}));
}

TEST_F(StackDraw, ViewerInsideTheFarSideSectorTakesItWithDistanceZero)
{
    PairMap m = pairRooms();
    // The value -2 is a marker: if it is still there after the draw, the search never reached this
    // group.
    renderStackGroupSector[0] = -2;
    drawView(-1800, 0, -4096, 0, 170 << 16, (int16_t)m.lower);
    EXPECT_EQ(renderStackGroupSector[0], m.upper);
    // The point (-1800, 0) also lies within the upper room's outline, so no wall has to be
    // measured.
    EXPECT_EQ(renderStackGroupDistance[0], 0);
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0].group, 0);
    EXPECT_EQ(hookCalls[0].level, 7);
    EXPECT_EQ(hookCalls[0].x, -1800);
    EXPECT_EQ(hookCalls[0].z, -4096);
    EXPECT_EQ(hookCalls[0].smoothing, 32768);
    expectStateReset();
}

TEST_F(StackDraw, TwoGroupsAtOneLevelDrawTheFartherFirst)
{
    RowMap m = rowRooms();
    drawView(200, -300, -4096, 0, 150 << 16, (int16_t)m.middle);
    // Nearest wall points of the rooms above: (200, -1024) and (200, 1024).
    EXPECT_EQ(renderStackGroupSector[0], m.upLeft);
    // The viewer's x of 200 lies within both walls, so the distance is the difference in y: 1024 -
    // 300 = 724 to the left room and 1024 + 300 = 1324 to the right one. Group 1 is farther and
    // must be drawn first so that the nearer group can cover it.
    EXPECT_EQ(renderStackGroupDistance[0], 724);
    EXPECT_EQ(renderStackGroupSector[1], m.upRight);
    EXPECT_EQ(renderStackGroupDistance[1], 1324);
    ASSERT_EQ(hookCalls.size(), 2u);
    EXPECT_EQ(hookCalls[0].group, 1);
    EXPECT_EQ(hookCalls[1].group, 0);
    expectStateReset();
}

TEST_F(StackDraw, CeilingBelowTheEyeIsAcceptedOnlyWhenSloped)
{
    for (int sloped = 0; sloped < 2; sloped++)
    {
        WorldBuilder b;
        int room = b.sector(WorldBuilder::box(-2048, -2048, 0, 2048), -8192, 0);
        int low = b.sector(WorldBuilder::box(0, -2048, 2048, 2048), -2048, 0); // ceiling below the eye
        int above = b.sector(WorldBuilder::box(0, -2048, 2048, 2048), -8192, -2048);
        linkPair(room, low);
        for (int s : {room, low, above})
            dressSector(s);
        stackCeiling(low, 0);
        stackFloor(above, 0);
        if (sloped)
        {
            // Bit 2 makes the slope value count. The height at one point no longer tells whether a
            // sloped ceiling can be seen from the eye at -4096, so such a ceiling is let through
            // even though its base height of -2048 lies below the eye.
            sectorArray[low].ceilingflags |= 2;
            sectorArray[low].ceilingslope = 64;
        }
        finishWorld(0);
        renderStackGroupSector[0] = -2;
        drawView(-1800, 0, -4096, 0, 100 << 16, (int16_t)room);
        if (sloped)
            EXPECT_NE(renderStackGroupSector[0], -2) << "a sloped ceiling is accepted";
        else
            EXPECT_EQ(renderStackGroupSector[0], -2) << "a flat ceiling below the eye is not";
        expectStateReset();
    }
}

TEST_F(StackDraw, LevelsBeyondTheEighthAreNotSearched)
{
    towerRooms();
    for (int g = 0; g < 9; g++)
        renderStackGroupSector[g] = -2;
    drawView(-1500, -1200, -2048, 200 << 16, 260 << 16, 0);
    // Group g is the ceiling of room g, so its start sector is the room above, g + 1. Slots 7 down
    // to 0 give eight levels beyond the viewer's own, which leaves none for group 8.
    for (int g = 0; g < 8; g++)
        EXPECT_EQ(renderStackGroupSector[g], g + 1) << "group " << g;
    EXPECT_EQ(renderStackGroupSector[8], -2) << "the ninth level is never searched";
    ASSERT_EQ(hookCalls.size(), 8u);
    for (int i = 0; i < 8; i++)
    {
        EXPECT_EQ(hookCalls[i].group, 7 - i) << "farthest level first";
        EXPECT_EQ(hookCalls[i].level, i) << "slot of level " << 7 - i;
    }
    expectStateReset();
}

// A room pair split in two: the wall between the upper halves is linked down to the wall between the lower halves,
// so the first pass of a group finds a wall that links across the level.
void splitPair(bool linked)
{
    WorldBuilder b;
    int a = b.sector(WorldBuilder::box(-2048, -2048, 0, 2048), -8192, 0);
    int a2 = b.sector(WorldBuilder::box(0, -2048, 2048, 2048), -8192, 0);
    int u = b.sector(WorldBuilder::box(-2048, -2048, 0, 2048), -16384, -8192);
    int u2 = b.sector(WorldBuilder::box(0, -2048, 2048, 2048), -16384, -8192);
    // The halves are joined within a level only. The joins also fill in backsector, which the
    // search for the two middle walls below relies on.
    linkPair(a, a2);
    linkPair(u, u2);
    for (int s : {a, a2, u, u2})
        dressSector(s);
    stackCeiling(a, 0);
    stackCeiling(a2, 0);
    stackFloor(u, 0);
    stackFloor(u2, 0);
    if (linked)
        for (int w = sectorArray[u].firstwall; w < sectorArray[u].firstwall + sectorArray[u].wallcount; w++)
            if (wallArray[w].backsector == u2)
                for (int v = sectorArray[a].firstwall; v < sectorArray[a].firstwall + sectorArray[a].wallcount; v++)
                    if (wallArray[v].backsector == a2)
                    {
                        // The flag says that the wall continues through the floor, and extra holds
                        // the index of the lower wall it continues at.
                        wallArray[w].cstat |= WALL_STACK_FLOOR;
                        wallArray[w].extra = (int16_t)v;
                    }
    finishWorld(0);
}

TEST_F(StackDraw, SecondPassOnlyWhenTheFirstAsksAndTheCvarAllows)
{
    struct Case
    {
        const char *what;
        bool linked;
        int32_t cvar;
        bool secondPass;
    } cases[] = {
        {"link across the level, cvar on", true, 1, true},
        {"link across the level, cvar off", true, 0, false},
        {"no link, cvar on: the first pass does not ask", false, 1, false},
    };
    for (const Case &c : cases)
    {
        splitPair(c.linked);
        r_stack_nomaskpass = c.cvar;
        // The record of drawn sectors is written just when a second pass is made. Filling it with
        // 0xAA beforehand shows whether that happened: a real record of this map has no bits above
        // its four sectors.
        memset(renderStackDrawnSectors, 0xAA, sizeof(renderStackDrawnSectors));
        drawView(-1800, 0, -4096, 0, 170 << 16, 0);
        bool copied = renderStackDrawnSectors[0] != 0xAA;
        EXPECT_EQ(copied, c.secondPass) << c.what;
        if (copied)
        {
            // Sectors 0 to 3 are a, a2, u and u2, one bit each from the lowest up. The value 0x04
            // is therefore u alone, the start sector; if the first pass had gone on into u2 the
            // result would be 0x0c.
            EXPECT_EQ(renderStackDrawnSectors[0] & 0x0f, 0x04)
                << c.what << ": the first pass drew the start sector only";
        }
        EXPECT_EQ(world.count(255), 0) << c.what;
        expectStateReset();
    }
    r_stack_nomaskpass = 1;
}

TEST_F(StackDraw, MirrorFlagStartsTheFinalPassAtTheGivenSector)
{
    RowMap m = rowRooms();
    for (int mirror = 0; mirror < 2; mirror++)
    {
        renderStackPrepare();
        drawrooms(200, -300, -4096, 0, 150 << 16, (int16_t)m.middle);
        // The viewer is in the middle room; only the flag makes the last pass start in the left one.
        renderStackDrawLevels(recordHook, (int16_t)m.left, mirror, 65536);
        // Without the flag the last pass goes back to the sector the view was set up with, and the
        // sector passed in has no effect on it.
        EXPECT_EQ(renderView.sector, mirror ? m.left : m.middle) << "mirror " << mirror;
        renderMaskedPass();
        expectStateReset();
    }
}

TEST_F(StackDraw, BoundBuffersGrowWithTheViewAndAreKept)
{
    pairRooms();
    renderStackPrepare();
    int32_t small = renderStackGroupCapacity;
    // The buffers hold one entry per screen column for each group, so one group needs at least 320
    // entries here and 640 in the wider view.
    EXPECT_GE(small, stackGroupCount * 320);
    world.setFrame(640, 480);
    renderStackPrepare();
    EXPECT_GE(renderStackGroupCapacity, stackGroupCount * 640);
    int32_t large = renderStackGroupCapacity;
    world.setFrame(320, 200);
    renderStackPrepare();
    EXPECT_EQ(renderStackGroupCapacity, large) << "never shrinks";
    renderStackActive = 0;
}

#if THORNVEL_GL
int32_t glScans = 0;
int32_t glQuickScan(int16_t)
{
    glScans++;
    return 1;
}
// Stands in for the OpenGL room drawing by marking just the start sector as seen, one bit per
// sector. Sector 10, for example, is bit 2 of byte 1.
void glRooms(int32_t, int32_t, int32_t, int32_t, int32_t, int16_t sector)
{
    memset(renderSectorSeen, 0, sizeof(renderSectorSeen));
    renderSectorSeen[sector >> 3] |= (uint8_t)(1 << (sector & 7));
}

TEST_F(StackDraw, OpenGlModeAcceptsGroupsWithoutBoundsAndScansThroughItsRenderer)
{
    RowMap m = rowRooms();
    // The mode and the renderer's function pointers are global, so they are put back at the end of
    // the test.
    int32_t mode = renderMode;
    renderMode = 3;
    glRenderer.glpoly_scanSectorQuick = glQuickScan;
    glRenderer.glpoly_renderRooms = glRooms;
    int32_t capacity = renderStackGroupCapacity;
    glScans = 0;
    // The OpenGL pass saw the left room only.
    renderStackPrepare();
    drawrooms(200, -2000, -4096, 0, 100 << 16, (int16_t)m.left);
    // This mode records no column bounds, so the groups have to be accepted from the seen sectors
    // alone.
    EXPECT_EQ(renderStackGroupBoundsValid[0], 0);
    renderStackDrawLevels(recordHook, (int16_t)m.left, 0, 65536);
    EXPECT_EQ(renderStackGroupCapacity, capacity) << "no column bounds are sized";
    EXPECT_EQ(renderStackGroupSector[0], m.upLeft);
    EXPECT_EQ(renderStackGroupDistance[0], 0) << "the viewer stands under the upper room";
    EXPECT_EQ(glScans, 0);
    expectStateReset();

    // From the middle room the start sector is found by the OpenGL renderer's scan.
    renderStackPrepare();
    drawrooms(200, -300, -4096, 0, 100 << 16, (int16_t)m.middle);
    // The stub marked the middle room only, which has no stacked ceiling. Marking the left room as
    // seen too is what gives the search a way to group 0.
    renderSectorSeen[m.left >> 3] |= (uint8_t)(1 << (m.left & 7));
    renderStackDrawLevels(recordHook, (int16_t)m.middle, 0, 65536);
    EXPECT_GT(glScans, 0);
    EXPECT_EQ(renderStackGroupSector[0], m.upLeft);
    EXPECT_EQ(renderStackGroupDistance[0], 724);
    glRenderer.glpoly_scanSectorQuick = nullptr;
    glRenderer.glpoly_renderRooms = nullptr;
    renderMode = mode;
}
#endif

} // namespace
