// The tile sheet packer: rectangles inside their sheet and apart, the largest side first, the split rule, items
// that wait for the next sheet, and the whole tile range on sheets of the size llvmpipe reports.
#include <gtest/gtest.h>

#include "sheetpack.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

struct Item
{
    int32_t id;
    uint32_t w, h;
};

// Packs sheet after sheet of side s until nothing waits or 64 sheets are used; the number of sheets used.
int32_t packAll(uint32_t s)
{
    for (int32_t a = 0; a < SHEET_MAX_SHEETS; a++)
    {
        glpoly_sheetSetRoot(a, s, s);
        if (glpoly_sheetPack(a) & 0xff)
            return a + 1;
    }
    return SHEET_MAX_SHEETS + 1;
}

// Every placed item lies inside its sheet and covers no texel of another (a bitmap per sheet).
void expectInsideAndApart(const std::vector<Item> &items, uint32_t s, int32_t sheets)
{
    std::vector<std::vector<uint8_t>> used((size_t)sheets, std::vector<uint8_t>((size_t)s * s));
    for (const Item &it : items)
    {
        SheetPlacement p{};
        if (!glpoly_sheetLookup(it.id, &p))
            continue;
        ASSERT_EQ((uint32_t)p.width, it.w);
        ASSERT_EQ((uint32_t)p.height, it.h);
        ASSERT_GE(p.sheet, 0);
        ASSERT_LT(p.sheet, sheets);
        ASSERT_GE(p.x, 0);
        ASSERT_GE(p.y, 0);
        ASSERT_LE((uint32_t)p.x + it.w, s) << "id " << it.id;
        ASSERT_LE((uint32_t)p.y + it.h, s) << "id " << it.id;
        for (uint32_t y = 0; y < it.h; y++)
            for (uint32_t x = 0; x < it.w; x++)
            {
                uint8_t &t = used[(size_t)p.sheet][(size_t)(p.y + y) * s + p.x + x];
                ASSERT_EQ(t, 0) << "id " << it.id << " overlaps at " << p.x + x << "," << p.y + y;
                t = 1;
            }
    }
}

class SheetPack : public ::testing::Test
{
  protected:
    void SetUp() override { glpoly_sheetReset(); }
};

TEST_F(SheetPack, AwkwardTilesLieInsideTheirSheetsAndApart)
{
    // A seeded spread of sizes with the odd ones: 1x1, 3x200, a zero side, one wider than the sheet.
    const uint32_t s = 256;
    std::vector<Item> items = {{0, 2, 2}, {1, 1, 1}, {2, 3, 200}, {3, 0, 16}, {4, 300, 4}, {5, 256, 256}};
    uint32_t seed = 12345;
    for (int32_t id = 6; id < 1200; id++)
    {
        seed = seed * 1103515245u + 12345u;
        uint32_t w = 1 + (seed >> 16) % 64;
        seed = seed * 1103515245u + 12345u;
        uint32_t h = 1 + (seed >> 16) % 64;
        items.push_back({id, w, h});
    }
    for (const Item &it : items)
        glpoly_sheetAddItem(it.id, it.w, it.h);
    const int32_t sheets = packAll(s);
    EXPECT_EQ(sheets, SHEET_MAX_SHEETS + 1) << "the oversize item waits through every sheet";
    expectInsideAndApart(items, s, SHEET_MAX_SHEETS);
    for (const Item &it : items)
    {
        const bool fits = it.w > 0 && it.h > 0 && it.w <= s && it.h <= s;
        EXPECT_EQ(glpoly_sheetLookup(it.id, nullptr), fits ? 1 : 0) << "id " << it.id;
    }
    SheetPlacement p{};
    ASSERT_EQ(glpoly_sheetLookup(5, &p), 1);
    EXPECT_EQ(p.sheet, 0) << "the largest item comes first and fills the first sheet";
    EXPECT_EQ(glpoly_sheetPack(SHEET_MAX_SHEETS), 0);
    EXPECT_EQ(glpoly_sheetLookup(SHEET_MAX_ITEMS, nullptr), 0);
    EXPECT_EQ(glpoly_sheetLookup(-1, nullptr), 0);
}

TEST_F(SheetPack, TheWholeTileRangeFitsWithoutRunningOutOfNodes)
{
    // 30,721 small items on sheets of llvmpipe's side: every one placed, on few sheets.
    std::vector<Item> items;
    items.push_back({0, 2, 2});
    for (int32_t t = 0; t < 30720; t++)
        items.push_back({t + 1, (uint32_t)(1 + t % 7), (uint32_t)(1 + (t / 7) % 5)});
    for (const Item &it : items)
        glpoly_sheetAddItem(it.id, it.w, it.h);
    EXPECT_EQ(packAll(16384), 1);
    for (const Item &it : items)
        ASSERT_EQ(glpoly_sheetLookup(it.id, nullptr), 1) << "id " << it.id;
    // On a sheet so small that many wait: still no overlap and nothing lost to the pool.
    glpoly_sheetReset();
    for (const Item &it : items)
        glpoly_sheetAddItem(it.id, it.w, it.h);
    const int32_t sheets = packAll(256);
    ASSERT_LE(sheets, SHEET_MAX_SHEETS);
    expectInsideAndApart(items, 256, sheets);
    for (const Item &it : items)
        ASSERT_EQ(glpoly_sheetLookup(it.id, nullptr), 1) << "id " << it.id;
}

TEST_F(SheetPack, LargerSideFirstAndTheSplitRule)
{
    struct Case
    {
        const char *what;
        uint32_t side;
        std::vector<Item> items; // in the order added
        int32_t id;              // the item whose place is checked
        SheetPlacement expected;
    };
    const Case cases[] = {
        // Added small first, placed large first: the 4x4 takes the whole sheet and the 1x1 waits for sheet 1.
        {"largest first", 4, {{1, 1, 1}, {2, 4, 4}}, 1, {1, 0, 0, 1, 1}},
        {"largest first", 4, {{1, 1, 1}, {2, 4, 4}}, 2, {0, 0, 0, 4, 4}},
        // 6x2 in 10x10: dw 4 < dh 8, so the first child is the full-width strip below.
        {"dw < dh", 10, {{1, 6, 2}, {2, 4, 2}}, 2, {0, 0, 2, 4, 2}},
        // 2x6 in 10x10: dw 8 >= dh 4, so the first child is the full-height strip beside.
        {"dw >= dh", 10, {{1, 2, 6}, {2, 2, 4}}, 2, {0, 2, 0, 2, 4}},
        // The second child is tried when the first is too small: 8x8 leaves (8,0,2,10) and (0,8,8,2).
        {"second child", 10, {{1, 8, 8}, {2, 8, 2}}, 2, {0, 0, 8, 8, 2}},
        // Sides up to the sheet's: a 1x10 and a 10x1 both fit a 10x10 sheet.
        {"sheet side", 10, {{1, 10, 1}, {2, 1, 9}}, 2, {0, 0, 1, 1, 9}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        glpoly_sheetReset();
        for (const Item &it : c.items)
            glpoly_sheetAddItem(it.id, it.w, it.h);
        packAll(c.side);
        SheetPlacement p{};
        ASSERT_EQ(glpoly_sheetLookup(c.id, &p), 1);
        EXPECT_EQ(p.sheet, c.expected.sheet);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST_F(SheetPack, WaitingItemsGoFirstOnTheNextSheet)
{
    // Sheet 0 takes one 8x8; the other two wait, then share sheet 1 with nothing new added.
    for (int32_t id : {1, 2, 3})
        glpoly_sheetAddItem(id, 8, 8);
    glpoly_sheetSetRoot(0, 8, 8);
    EXPECT_EQ(glpoly_sheetPack(0), 0);
    glpoly_sheetSetRoot(1, 16, 8);
    EXPECT_EQ(glpoly_sheetPack(1), 1);
    SheetPlacement a{}, b{};
    ASSERT_EQ(glpoly_sheetLookup(2, &a) + glpoly_sheetLookup(3, &b), 2);
    EXPECT_EQ(a.sheet, 1);
    EXPECT_EQ(b.sheet, 1);
    EXPECT_NE(a.x, b.x);
    // A sheet without a root places nothing and never loops.
    glpoly_sheetAddItem(4, 1, 1);
    EXPECT_EQ(glpoly_sheetPack(5), 0);
    glpoly_sheetClearQueue();
    EXPECT_EQ(glpoly_sheetPack(6), 1);
}

} // namespace
