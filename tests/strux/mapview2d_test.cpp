// The two-dimensional map view's primitives: patterned lines, blending, clipping, circles, markers, the clear.
#include "render2dfixture.h"

using namespace render2dfixture;

namespace
{

struct MapView2d : Screen
{
    void SetUp() override
    {
        Screen::SetUp();
        render2dLinePattern = 0xFFFFFFFFu;
        render2dAreaHeight = 0;
    }
    void TearDown() override
    {
        render2dLinePattern = 0xFFFFFFFFu;
        render2dAreaHeight = 0;
    }
    int32_t written(uint8_t background = 0) const { return world.width * world.height - world.count(background); }
};

TEST_F(MapView2d, Lines)
{
    struct Case
    {
        const char *name;
        int32_t x1, y1, x2, y2;
        uint32_t pattern;
        int32_t result, pixels;
    } cases[] = {
        {"equal ends draw one pixel", 10, 10, 10, 10, 0xFFFFFFFFu, 1, 1},
        {"horizontal", 10, 10, 29, 10, 0xFFFFFFFFu, 1, 20},
        {"steep", 10, 10, 14, 49, 0xFFFFFFFFu, 1, 40},
        {"four on, four off", 0, 5, 31, 5, 0x0F0F0F0Fu, 1, 16},
        {"clipped to the frame", -100, 20, 400, 20, 0xFFFFFFFFu, 1, 320},
        {"wholly left of the frame", -10, 0, -1, 50, 0xFFFFFFFFu, 0, 0},
        {"wholly below", 0, 200, 50, 250, 0xFFFFFFFFu, 0, 0},
    };
    for (const Case &c : cases)
    {
        clear();
        render2dLinePattern = c.pattern;
        EXPECT_EQ(render2dLine(c.x1, c.y1, c.x2, c.y2, 9), c.result) << c.name;
        EXPECT_EQ(written(), c.pixels) << c.name;
    }
    clear();
    render2dLinePattern = 0x0F0F0F0Fu;
    render2dLine(0, 5, 31, 5, 9);
    EXPECT_EQ(at(0, 5), 9) << "the pattern starts with bit 0 at each line";
    EXPECT_EQ(at(4, 5), 0);
    EXPECT_EQ(at(8, 5), 9);
}

TEST_F(MapView2d, NegativeColourBlendsAndColourZeroDraws)
{
    clear(colour(4, 20));
    render2dLine(0, 0, 9, 0, -(int32_t)colour(1, 10));
    EXPECT_EQ(at(3, 0), blendTables[0][colour(4, 20) * 256 + colour(1, 10)]);
    render2dLine(0, 1, 9, 1, 0);
    EXPECT_EQ(at(3, 1), 0);
}

TEST_F(MapView2d, AreaHeightBoundsLinesAndTheClearKeepsTheStrip)
{
    render2dAreaHeight = 200 - 26;
    clear(5);
    render2dLine(50, 0, 50, 199, 9);
    EXPECT_EQ(at(50, 173), 9);
    EXPECT_EQ(at(50, 174), 5) << "no drawing in the status strip";
    render2dClearArea();
    EXPECT_EQ(at(0, 173), 0);
    EXPECT_EQ(at(0, 174), 5) << "the clear keeps the status strip";
    render2dAreaHeight = 0;
    render2dClearArea();
    EXPECT_EQ(world.count(0), 320 * 200);
}

TEST_F(MapView2d, CirclesAndMarkers)
{
    render2dCircle(100, 100, 10, 16384, 9);
    EXPECT_EQ(at(110, 100), 9);
    EXPECT_EQ(at(90, 100), 9);
    EXPECT_EQ(at(100, 110), 9);
    EXPECT_EQ(at(100, 90), 9);
    EXPECT_EQ(at(100, 100), 0);
    for (int32_t y = 0; y < 200; y++)
        for (int32_t x = 0; x < 320; x++)
            if (at(x, y) == 9)
            {
                int32_t dx = x - 100, dy = y - 100, d2 = dx * dx + dy * dy;
                ASSERT_TRUE(d2 >= 81 && d2 <= 121) << "circle pixel " << x << "," << y << " near radius 10";
                ASSERT_EQ(at(200 - x, y), 9) << "eight-way symmetric";
            }
    clear();
    render2dCircle(100, 100, 20, 8192, 9);
    EXPECT_EQ(at(100, 110) == 9 || at(100, 90) == 9, true) << "an ellipse of half the height";
    EXPECT_EQ(at(100, 120), 0);
    clear();
    render2dSpriteMarker(50, 50, 9);
    EXPECT_EQ(at(50, 50), 9) << "the X crosses the centre";
    EXPECT_EQ(at(48, 48), 9);
    EXPECT_EQ(at(52, 48), 9);
    EXPECT_EQ(at(54, 50), 9) << "the circle of radius 4";
    clear();
    render2dCircle(2, 2, 30, 16384, 9); // partly off the frame
    render2dPlotPixel(-1, 5, 9);
    render2dPlotPixel(320, 5, 9);
    EXPECT_GT(written(), 0);
}

TEST_F(MapView2d, PolylineIsSolidAndRestoresThePattern)
{
    render2dLinePattern = 0x1;
    const int32_t xs[3] = {10, 30, 30}, ys[3] = {10, 10, 30};
    render2dPolyline(xs, ys, 3, 9);
    EXPECT_EQ(render2dLinePattern, 0x1u);
    EXPECT_EQ(at(20, 10), 9);
    EXPECT_EQ(at(30, 20), 9);
    EXPECT_EQ(written(), 21 + 20);
}

} // namespace
