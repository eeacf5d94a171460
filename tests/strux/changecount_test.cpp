// Change counters and tracked writers: each writer's result and count, plain assignments, stray addresses,
// slopes, the map loader's reset and the missed-write check.
#include "changecount.h"

#include "divide.h"
#include "dragpoint.h"
#include "sectorquery.h"
#include "files_fixture.h"
#include "hooks.h"
#include "mapfile.h"
#include "mapwriter.h"
#include "stacksector.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <random>
#include <vector>

namespace
{

// The records are zeroed by memset, which goes past the counters. The counters are therefore
// cleared afterwards and the sweep is told to forget, so no test inherits counts or differences
// from the one before.
struct ChangeCount : ::testing::Test
{
    void SetUp() override
    {
        memset(spriteStore, 0, sizeof(spriteStore));
        memset(sectorStore, 0, sizeof(sectorStore));
        memset(wallStore, 0, sizeof(wallStore));
#if THORNVEL_GL
        changeCountersClear();
        changeSweepForget();
#endif
    }
};

// Puts the value into the field without counting, runs the writer on it; the writer's result and the field.
template <class T, class W> std::pair<int32_t, int32_t> run(T &field, int32_t before, W writer)
{
    // A plain write, so the counter moves only for the writer under test. The cast wraps the start
    // value to the field's width.
    field = (T)before;
    const int32_t result = writer(&field);
    // The field is read back and widened by its own type. Byte 0xFF gives 255 from an unsigned
    // field and -1 from a signed one, and the writer's result has to agree with that.
    return {result, (int32_t)field};
}

TEST_F(ChangeCount, EachWriterAppliesItsOperationAndCountsOnce)
{
    struct Case
    {
        const char *name;
        // Each call is wrapped in the same signature, so writers on fields of different widths and
        // signs fit in one table.
        std::function<std::pair<int32_t, int32_t>(void)> op;
        // The value after wrapping to the field: 65 * 4 = 260 leaves 4 in a byte. Shift counts use
        // only their low five bits, so 33 shifts by 1 and 5 becomes 10. Right shifts copy the sign
        // even in an unsigned field, so 0x8000 shifted by 15 gives 0xFFFF. Division by 3 drops the
        // fraction towards zero, so -7 gives -2.
        int32_t after;
        // Tells which of the two counters must move; the other one must stand still.
        bool sector;
    };
    // All sprite cases work on record 7 and all sector cases on record 5, so the checks below can
    // name their counters directly.
    Sprite &s = spriteArray[7];
    Sector &c = sectorArray[5];
    // clang-format off
    const std::vector<Case> cases = {
        {"AddByte", [&] { return run(s.shade, 100, [](auto *f) { return spriteTrackedAddByte(f, 27); }); }, 127, false},
        {"AddByte wraps", [&] { return run(s.shade, 127, [](auto *f) { return spriteTrackedAddByte(f, 1); }); }, -128, false},
        {"AddByte 0", [&] { return run(s.xsize, 5, [](auto *f) { return spriteTrackedAddByte(f, 0); }); }, 5, false},
        {"SubByte", [&] { return run(s.xsize, 3, [](auto *f) { return spriteTrackedSubByte(f, 4); }); }, 255, false},
        {"Mul4Byte", [&] { return run(s.ysize, 65, [](auto *f) { return spriteTrackedMul4Byte(f); }); }, 4, false},
        {"Mul4Byte signed", [&] { return run(s.yoffset, -3, [](auto *f) { return spriteTrackedMul4Byte(f); }); }, -12, false},
        {"AddShort", [&] { return run(s.ang, -1, [](auto *f) { return spriteTrackedAddShort(f, 2048); }); }, 2047, false},
        {"AddShort 0", [&] { return run(s.ang, 9, [](auto *f) { return spriteTrackedAddShort(f, 0); }); }, 9, false},
        {"SubShort", [&] { return run(s.velx, -32768, [](auto *f) { return spriteTrackedSubShort(f, 1); }); }, 32767, false},
        {"OrShort", [&] { return run(s.cstat, 0x0101, [](auto *f) { return spriteTrackedOrShort(f, 0x8000); }); }, 0x8101, false},
        {"AndShort", [&] { return run(s.cstat, 0x0131, [](auto *f) { return spriteTrackedAndShort(f, ~0x30); }); }, 0x0101, false},
        {"ShlShort", [&] { return run(s.lotag, 3, [](auto *f) { return spriteTrackedShlShort(f, 2); }); }, 12, false},
        {"ShlShort out", [&] { return run(s.lotag, 0x4001, [](auto *f) { return spriteTrackedShlShort(f, 1); }); }, -0x8000 + 2, false},
        {"ShlShort 33", [&] { return run(s.lotag, 5, [](auto *f) { return spriteTrackedShlShort(f, 33); }); }, 10, false},
        {"ShrShort sign", [&] { return run(s.hitag, -16, [](auto *f) { return spriteTrackedShrShort(f, 2); }); }, -4, false},
        {"ShrShort 33", [&] { return run(s.hitag, -7, [](auto *f) { return spriteTrackedShrShort(f, 33); }); }, -4, false},
        {"ShrShort 20", [&] { return run(s.hitag, -7, [](auto *f) { return spriteTrackedShrShort(f, 20); }); }, -1, false},
        {"ShrShort unsigned field", [&] { return run(s.cstat, 0x8000, [](auto *f) { return spriteTrackedShrShort(f, 15); }); }, 0xFFFF, false},
        {"Div3Short -7", [&] { return run(s.extra, -7, [](auto *f) { return spriteTrackedDiv3Short(f); }); }, -2, false},
        {"Div3Short 8", [&] { return run(s.extra, 8, [](auto *f) { return spriteTrackedDiv3Short(f); }); }, 2, false},
        {"AddInt wraps", [&] { return run(s.z, INT32_MAX, [](auto *f) { return spriteTrackedAddInt(f, 1); }); }, INT32_MIN, false},
        {"AddInt 0", [&] { return run(s.x, 42, [](auto *f) { return spriteTrackedAddInt(f, 0); }); }, 42, false},
        {"SubInt", [&] { return run(s.y, -5, [](auto *f) { return spriteTrackedSubInt(f, 1024); }); }, -1029, false},
        {"sector OrShort", [&] { return run(c.floorflags, 1, [](auto *f) { return sectorTrackedOrShort(f, 0x40); }); }, 0x41, true},
        {"sector XorShort", [&] { return run(c.lotag, 0x41, [](auto *f) { return sectorTrackedXorShort(f, 0x43); }); }, 2, true},
        {"sector ToggleBit0 on", [&] { return run(c.ceilingflags, 6, [](auto *f) { return sectorTrackedToggleBit0(f); }); }, 7, true},
        {"sector ToggleBit0 off", [&] { return run(c.ceilingflags, 7, [](auto *f) { return sectorTrackedToggleBit0(f); }); }, 6, true},
    };
    // clang-format on
    for (const Case &k : cases)
    {
#if THORNVEL_GL
        // Counts add up over the cases, so each case is judged by the difference to the value
        // taken just before it.
        const int32_t spriteBefore = spriteChangeCount[7], sectorBefore = sectorChangeCount[5];
#endif
        const auto [result, field] = k.op();
        EXPECT_EQ(result, k.after) << k.name << ": the writer returns the new value";
        EXPECT_EQ(field, k.after) << k.name << ": the field holds the new value";
#if THORNVEL_GL
        // Exactly one, also for the cases that add 0: these writers count the call and do not
        // compare values.
        EXPECT_EQ(spriteChangeCount[7] - spriteBefore, k.sector ? 0 : 1) << k.name << ": sprite 7's counter";
        EXPECT_EQ(sectorChangeCount[5] - sectorBefore, k.sector ? 1 : 0) << k.name << ": sector 5's counter";
#endif
    }
}

#if THORNVEL_GL
TEST_F(ChangeCount, PlainAssignmentCountsOnlyARealChange)
{
    Sprite &s = spriteArray[3];
    // With 32 bytes per wall, this record starts at byte 16383 * 32 = 524256, so a rounding error
    // in the division would charge another record.
    Wall &w = wallArray[16383];
    Sector &c = sectorArray[4095];
    // Written directly and so not counted; the tracked assignment on the next line then finds the
    // value already there. The wall and sector fields are 0 from SetUp.
    s.extra = 20;
    spriteTrackedSet(s.extra, 20);
    wallTrackedSet(w.x, 0);
    sectorTrackedSet(c.hitag, 0);
    EXPECT_EQ(spriteChangeCount[3], 0) << "the same value is no change";
    EXPECT_EQ(wallChangeCount[16383], 0);
    EXPECT_EQ(sectorChangeCount[4095], 0);
    spriteTrackedSet(s.extra, 21);
    wallTrackedSet(w.x, -1);
    sectorTrackedSet(c.hitag, 9);
    EXPECT_EQ(s.extra, 21);
    EXPECT_EQ(spriteChangeCount[3], 1);
    EXPECT_EQ(wallChangeCount[16383], 1) << "the last wall: record index is the byte distance / 32";
    EXPECT_EQ(sectorChangeCount[4095], 1) << "the last sector: record index is the byte distance / 40";

    // The record of the field's byte distance: the last byte of sprite 3 is still sprite 3.
    spriteFieldChanged((const uint8_t *)&spriteArray[4] - 1);
    // No value was written this time. The call that takes an address counts without comparing,
    // unlike the assignments above.
    EXPECT_EQ(spriteChangeCount[3], 2);
}

TEST_F(ChangeCount, CountersWrapAsUnsigned)
{
    spriteChangeCount[0] = INT32_MAX;
    // Adding 0 leaves the field alone but still counts. The step from INT32_MAX to INT32_MIN has
    // to go through unsigned arithmetic, as signed overflow is undefined in C++.
    spriteTrackedAddInt(&spriteArray[0].x, 0);
    EXPECT_EQ(spriteChangeCount[0], INT32_MIN);
    wallChangeCount[1] = -1;
    wallChanged(1);
    EXPECT_EQ(wallChangeCount[1], 0);
}

TEST_F(ChangeCount, AddressesOutsideTheArraysCountNothing)
{
    // Full copies of the counters, so a stray count is found wherever it lands and not only in the
    // records next to the bad address.
    std::vector<int32_t> sprites(spriteChangeCount, spriteChangeCount + SPRITE_CHANGE_COUNTERS);
    std::vector<int32_t> sectors(sectorChangeCount, sectorChangeCount + SECTOR_CHANGE_COUNTERS);
    std::vector<int32_t> walls(wallChangeCount, wallChangeCount + WALL_CHANGE_COUNTERS);
    // Records on the stack have the right type but lie outside the world arrays. The writers must
    // still change them, since callers may work on a temporary copy.
    Sprite local{};
    Sector localSector{};
    local.x = 5;
    EXPECT_EQ(spriteTrackedAddInt(&local.x, 3), 8) << "the operation still happens";
    spriteTrackedOrShort(&local.cstat, 1);
    spriteTrackedSet(local.y, 4);
    sectorTrackedOrShort(&localSector.floorflags, 1);
    // Just past the arrays, and just before them.
    spriteFieldChanged(&spriteArray[MAX_SPRITES]);
    // One byte before the array is the delicate case: -1 divided by the record size truncates to 0
    // in signed arithmetic, so a check of the index alone would charge sprite 0.
    spriteFieldChanged((const uint8_t *)spriteArray - 1);
    sectorFieldChanged(&sectorArray[MAX_SECTORS]);
    wallFieldChanged(&wallArray[MAX_WALLS]);
    // The calls that take an index need their own bounds: a negative value and the first one past
    // the end are both ignored.
    spriteChanged(-1);
    spriteChanged(SPRITE_CHANGE_COUNTERS);
    sectorChanged(SECTOR_CHANGE_COUNTERS);
    wallChanged(WALL_CHANGE_COUNTERS);
    // A sprite field is not in the sector or wall arrays.
    sectorFieldChanged(&spriteArray[0].x);
    wallFieldChanged(&spriteArray[0].x);
    // Compared before the valid calls below, which do change the counters.
    EXPECT_TRUE(std::equal(sprites.begin(), sprites.end(), spriteChangeCount));
    EXPECT_TRUE(std::equal(sectors.begin(), sectors.end(), sectorChangeCount));
    EXPECT_TRUE(std::equal(walls.begin(), walls.end(), wallChangeCount));
    // The extra entries past the map's records take an index.
    sectorChanged(4097);
    wallChanged(16895);
    // The last map records are sector 4095 and wall 16383, so these entries have a counter but no
    // record in the map arrays, and are reached here by index.
    EXPECT_EQ(sectorChangeCount[4097], 1);
    EXPECT_EQ(wallChangeCount[16895], 1);
}

TEST_F(ChangeCount, WorldFieldFindsItsArray)
{
    // The caller does not say which kind of record it wrote; the address alone selects the array
    // and its counter.
    worldFieldChanged(&sectorArray[2].floorz);
    worldFieldChanged(&wallArray[9].y);
    worldFieldChanged(&spriteArray[11].z);
    EXPECT_EQ(sectorChangeCount[2], 1);
    EXPECT_EQ(wallChangeCount[9], 1);
    EXPECT_EQ(spriteChangeCount[11], 1);
    // Adds one to every entry whether it was touched or not: sector 2 goes from 1 to 2 and sprite
    // 0 from 0 to 1. The last wall counter shows that the extra entries are included.
    changeCountersBumpAll();
    EXPECT_EQ(sectorChangeCount[2], 2);
    EXPECT_EQ(spriteChangeCount[0], 1);
    EXPECT_EQ(wallChangeCount[WALL_CHANGE_COUNTERS - 1], 1);
}
#endif

TEST_F(ChangeCount, SlopeSetsTheBitAndTheValue)
{
    struct Case
    {
        bool floor;
        int16_t slope;
        // Only bit 0x0002 may differ between the two. It is set for a slope other than 0 and
        // cleared for 0, while 0x0001 and 0x0400 pass through unchanged.
        uint16_t flagsBefore, flagsAfter;
    };
    const Case cases[] = {
        {false, 512, 0x0001, 0x0003},
        {false, 0, 0x0003, 0x0001},
        {true, -300, 0x0400, 0x0402},
        {true, 0, 0x0002, 0x0000},
    };
    for (const Case &k : cases)
    {
        Sector &c = sectorArray[12];
        c = Sector{};
        // References pick the plane under test and its opposite, so one loop body serves floor and
        // ceiling.
        uint16_t &flags = k.floor ? c.floorflags : c.ceilingflags;
        uint16_t &other = k.floor ? c.ceilingflags : c.floorflags;
        int16_t &slope = k.floor ? c.floorslope : c.ceilingslope;
        flags = k.flagsBefore;
        // A value that no case uses, so a slope that was never written cannot pass, not even in
        // the cases that set 0.
        slope = 77;
#if THORNVEL_GL
        // Taken after the direct writes above, which do not count.
        const int32_t before = sectorChangeCount[12];
#endif
        sectorTrackedSetSlope(12, k.floor, k.slope);
        EXPECT_EQ(flags, k.flagsAfter) << "floor " << k.floor << " slope " << k.slope;
        EXPECT_EQ(slope, k.slope);
        EXPECT_EQ(other, 0) << "the other plane is untouched";
#if THORNVEL_GL
        // One count for the flags and one for the slope.
        EXPECT_EQ(sectorChangeCount[12] - before, 2) << "both writes count";
#endif
    }
}

#if THORNVEL_GL
// Loads real map files and watches the sprite cache reset. The members are static because the
// reset hook is a lambda without captures and cannot reach the fixture object.
struct ChangeCountMap : FilesTest
{
    static inline std::vector<int32_t> seenAtReset;
    static inline int resets = 0;
    // The engine's tables are built once for all tests of this suite.
    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so its files outlive all that is
        // set up on top of them.
        FilesTest::SetUp();
        engineHooks = {};
        stackRebuildGroups(1);
        resets = 0;
        seenAtReset.clear();
        // Copies the counters at the moment of the call. Looking at them after the load could not
        // tell whether they were cleared before or after the cache.
        glRenderer.glpoly_resetSpriteCache = []
        {
            resets++;
            seenAtReset = {spriteChangeCount[0], spriteChangeCount[1],    sectorChangeCount[0],
                           wallChangeCount[0],   sectorChangeCount[4097], wallChangeCount[16895]};
        };
    }
    void TearDown() override
    {
        // The renderer table is global, so the hook would otherwise stay installed for later
        // tests.
        glRenderer.glpoly_resetSpriteCache = nullptr;
        engineHooks = {};
        stackRebuildGroups(1);
        FilesTest::TearDown();
    }
};

TEST_F(ChangeCountMap, LoadClearsTheCountersThenTheSpriteCache)
{
    datawriter::MapImage m;
    // Two rooms that share the edge at x = 1024, joined by linkWalls, with one sprite in each.
    m.addRoom(0, 0, 1024, 1024, -8192, 0);
    m.addRoom(1024, 0, 2048, 1024, -8192, 0);
    m.linkWalls();
    m.addSprite(0, 512, 512, 0, 1);
    m.addSprite(1, 1536, 512, 0, 1);
    m.startX = m.startY = 512;
    scratch.write("two.map", datawriter::mapFileBytes(m));
    // Marks the first records and the extra entries with a value other than 0, so the zeros seen
    // by the hook must come from the load.
    for (int32_t *c : {&spriteChangeCount[0], &spriteChangeCount[1], &sectorChangeCount[0], &wallChangeCount[0],
                       &sectorChangeCount[4097], &wallChangeCount[16895]})
        *c = 1234;
    WorldPosition start{};
    int16_t angle = 0, sector = -1;
    ASSERT_GE(mapLoad("two.map", MAP_LOAD_NO_EXTRAS, &start, &angle, &sector), 0);
    EXPECT_EQ(resets, 1) << "the sprite cache is cleared once per load";
    EXPECT_EQ(seenAtReset, std::vector<int32_t>(6, 0)) << "the counters are zero when the cache is cleared";

    // A sweep after the load reports nothing, a direct write afterwards is caught.
    EXPECT_EQ(changeSweep(nullptr), 0);
    // The first sweep has only taken its copy of the records; this one really compares and must
    // find them equal.
    EXPECT_EQ(changeSweep(nullptr), 0);
    // A direct write with no count, the very thing the sweep has to find.
    spriteArray[1].x += 16;
    std::vector<std::pair<int, int32_t>> missed;
    // The callback has no captures, so it reaches the local vector through this static pointer.
    static std::vector<std::pair<int, int32_t>> *sink;
    sink = &missed;
    EXPECT_EQ(changeSweep([](ChangeKind kind, int32_t i) { sink->push_back({kind, i}); }), 1);
    EXPECT_EQ(missed, (std::vector<std::pair<int, int32_t>>{{CHANGE_SPRITE, 1}}));
    // Three counted writes of different kinds: an add, an assignment and a slope.
    spriteTrackedAddInt(&spriteArray[1].x, 16);
    wallTrackedSet(wallArray[2].x, 99);
    sectorTrackedSetSlope(1, true, 40);
    missed.clear();
    EXPECT_EQ(changeSweep(
                  [](ChangeKind kind, int32_t i) {
                      sink->push_back({kind, i});
                  }),
              0)
        << "counted writes are not reported";
    // Neither value was there before, as wall corners lie at 0 or 1024, so both writes are real
    // differences.
    wallArray[3].y = 7;
    sectorArray[0].ceilingz = 5;
    EXPECT_EQ(changeSweep([](ChangeKind kind, int32_t i) { sink->push_back({kind, i}); }), 2);
    // The wall was written first, but the sweep reports by kind, sectors before walls, so the
    // expected list follows that order.
    EXPECT_EQ(missed, (std::vector<std::pair<int, int32_t>>{{CHANGE_SECTOR, 0}, {CHANGE_WALL, 3}}));
}

// The engine's own world operations on each sample map, with the check after every batch: none writes a record
// without counting it.
TEST_F(ChangeCountMap, EngineOperationsCountEveryWrite)
{
    static std::vector<std::string> missed;
    // Collects each missed record as kind and index, for example 0:12, and returns how many this
    // sweep found.
    auto sweep = []
    {
        return changeSweep([](ChangeKind kind, int32_t i)
                           { missed.push_back(std::to_string(kind) + ":" + std::to_string(i)); });
    };
    const datawriter::MapImage maps[] = {datawriter::sampleMapVersion7(), datawriter::sampleMapVersion8(),
                                         datawriter::sampleMapVersion9()};
    for (const datawriter::MapImage &m : maps)
    {
        missed.clear();
        scratch.write("sample.map", datawriter::mapFileBytes(m));
        WorldPosition start{};
        int16_t angle = 0, sector = -1;
        ASSERT_GE(mapLoad("sample.map", MAP_LOAD_NO_EXTRAS, &start, &angle, &sector), 0);
        // This call must come before the rounds: without a copy to compare with, the writes of
        // round 0 would go unnoticed.
        EXPECT_EQ(sweep(), 0) << "the first check after a load only takes the shadow";
        // Seeded with the map version, so each map gets its own sequence and a failing round can
        // be repeated.
        std::mt19937 rng(m.version);
        for (int round = 0; round < 200; round++)
        {
            const int16_t sec = (int16_t)(rng() % (uint32_t)sectorCount);
            const int16_t wall = (int16_t)(rng() % (uint32_t)wallCount);
            const int16_t first = sectorArray[sec].firstwall;
            // The eight kinds of operation take turns, 25 times each in 200 rounds. The mix
            // matters, since later rounds work on sprites and walls that earlier ones have
            // changed.
            switch (round % 8)
            {
            case 0:
            {
                int i = spriteInsert(sec, (int)(rng() % 10));
                if (i >= 0)
                {
                    // One count by hand covers both plain writes that follow. The sweep runs after
                    // the round and asks only whether a changed record was counted, not how often
                    // or in which order.
                    spriteChanged(i);
                    spriteArray[i].x = wallArray[first].x + 8;
                    spriteArray[i].y = wallArray[first].y + 8;
                }
                break;
            }
            case 1:
                // The head is negative when the list is empty, and then the round does nothing.
                if (spriteLists.statusHead[0] >= 0)
                    spriteDelete(spriteLists.statusHead[0]);
                break;
            case 2:
                // Takes the first sprite in use and moves it to another status list and another
                // sector. The break ends the search, so one sprite is moved per round.
                for (int i = 0; i < MAX_SPRITES; i++)
                    if (spriteArray[i].statnum != SPRITE_FREE)
                    {
                        spriteChangeStatus(i, (int)(rng() % 20));
                        spriteChangeSector(i, sec);
                        break;
                    }
                break;
            case 3:
                // The sprite must also be in a sector, as the calls below relink it by position.
                for (int i = 0; i < MAX_SPRITES; i++)
                    if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].sectnum != SPRITE_NO_SECTOR)
                    {
                        WorldPosition to = {wallArray[first].x + 16, wallArray[first].y + 16, 0};
                        spriteSetPosition((int16_t)i, &to);
                        // Written through the record's own address, then relinked.
                        spriteTrackedAddInt(&spriteArray[i].x, 4);
                        // The record's address doubles as the position, which relies on x, y and z
                        // standing at its start. Source and target are then the same memory, so
                        // comparing them would show no difference, and the move has to be counted
                        // by the add before it.
                        spriteSetPositionZ((int16_t)i, (const WorldPosition *)&spriteArray[i]);
                        break;
                    }
                break;
            case 4:
                // Shifts the corner by -32 to 31 in x and leaves y as it is.
                dragpoint(wall, wallArray[wall].x + (int32_t)(rng() % 64) - 32, wallArray[wall].y, 0);
                break;
            case 5:
                // Tilts the floor through a point 100 units off the first corner in x and y, with
                // a z that is 0 to 2047 less than the floor's.
                sectorAlignFloorSlope(sec, wallArray[first].x + 100, wallArray[first].y + 100,
                                      sectorArray[sec].floorz - (int32_t)(rng() % 2048));
                break;
            case 6:
                wallRelink(wall, (int16_t)wallSectorBinarySearch(wall));
                // The remainder 0, 1 or 2 becomes a slope of -1, 0 or 1, so the slope bit is both
                // set and cleared over the rounds.
                sectorTrackedSetSlope(sec, false, (int16_t)(rng() % 3 - 1));
                break;
            default:
                stackRebuildGroups(1);
                // List 3 gets its sprites from the random status numbers of cases 0 and 2, so it
                // may be empty.
                if (spriteLists.statusHead[3] >= 0)
                    spriteClearRecord(spriteLists.statusHead[3]);
                break;
            }
            // Checked after each round, so a failure names the one operation that wrote without
            // counting.
            ASSERT_EQ(sweep(), 0) << "map version " << m.version << " round " << round;
        }
        std::string list;
        for (const std::string &k : missed)
            list += k + " ";
        EXPECT_TRUE(missed.empty()) << list;
    }
}
#endif

} // namespace
