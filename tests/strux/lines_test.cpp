// Clipped lines in 1/4096 pixel: the pixel-centre rule, clipping, column bounds, the shaded and packed forms.
#include "render2dfixture.h"
#include "hooks.h"

#include <set>
#include <utility>

using namespace render2dfixture;

extern void (*nullPlatformLockHook)(void);

namespace
{

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// An independent reference: each pixel whose column (x-major) or row (y-major) centre lies in [start, end),
// with the other coordinate the line's position there, rounded down; the slope is kept to 1/4096 pixel
// per pixel (truncated), as the drawer steps it. The lines of the table stay
// inside the window, so no clipping is involved.
PixelSet reference(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    PixelSet out;
    int64_t dx = x2 - x1, dy = y2 - y1;
    auto floorDiv = [](int64_t a, int64_t b)
    {
        int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    };
    if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy))
    {
        if (dx == 0)
            return out;
        int64_t xs = dx > 0 ? x1 : x2, ys = dx > 0 ? y1 : y2, xe = dx > 0 ? x2 : x1;
        for (int64_t c = floorDiv(xs + 2048, 4096); c < floorDiv(xe + 2048, 4096); c++)
        {
            int64_t cx = c * 4096 + 2047;
            int64_t inc = dy * 4096 / dx;
            out.insert({(int32_t)c, (int32_t)floorDiv(ys + floorDiv((cx - xs) * inc, 4096), 4096)});
        }
    }
    else
    {
        int64_t ys = dy > 0 ? y1 : y2, xs = dy > 0 ? x1 : x2, ye = dy > 0 ? y2 : y1;
        for (int64_t r = floorDiv(ys + 2048, 4096); r < floorDiv(ye + 2048, 4096); r++)
        {
            int64_t cy = r * 4096 + 2047;
            int64_t inc = dx * 4096 / dy;
            out.insert({(int32_t)floorDiv(xs + floorDiv((cy - ys) * inc, 4096), 4096), (int32_t)r});
        }
    }
    return out;
}

struct Lines : Screen
{
    PixelSet drawn(uint8_t colour = 9) const
    {
        PixelSet out;
        for (int32_t y = 0; y < world.height; y++)
            for (int32_t x = 0; x < world.width; x++)
                if (at(x, y) == colour)
                    out.insert({x, y});
        return out;
    }
};

TEST_F(Lines, PixelCentreRuleCases)
{
    struct Case
    {
        const char *name;
        int32_t x1, y1, x2, y2;
        PixelSet expected;
    } cases[] = {
        {"horizontal, column 5's centre past the end",
         0,
         0x7FF,
         0x5000,
         0x7FF,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"start at 0x800 skips column 0", 0x800, 0x7FF, 0x3000, 0x7FF, {{1, 0}, {2, 0}}},
        {"same ends draw nothing", 0x5000, 0x5000, 0x5000, 0x5000, {}},
        {"|dx| = |dy| is stepped along x", 0, 0, 0x4000, 0x4000, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"reversed ends give the same pixels", 0x4000, 0x4000, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"vertical", 0x3800, 0x800, 0x3800, 0x3000, {{3, 1}, {3, 2}}},
    };
    for (const Case &c : cases)
    {
        clear();
        renderLineClipped(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(drawn(), c.expected) << c.name;
    }
}

TEST_F(Lines, SlopedLinesMatchTheReference)
{
    world.setFrame(640, 480, 0);
    const int32_t lines[][4] = {
        {1000, 2000, 2000000, 900000},
        {2000000, 1500000, 30000, 10000},
        {300000, 5000, 350000, 1900000},
        {123456, 1876543, 2345678, 7777},
        {4096 * 10 + 5, 4096 * 400, 4096 * 600 + 17, 4096 * 13 + 4095},
        {5000, 5000, 5000 + 4096 * 300, 5000 + 4096 * 299},
    };
    for (const auto &l : lines)
    {
        clear();
        renderLineClipped(l[0], l[1], l[2], l[3], 9);
        EXPECT_EQ(drawn(), reference(l[0], l[1], l[2], l[3]))
            << "line " << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
}

TEST_F(Lines, ClippedToTheWindowAndTheColumnBounds)
{
    renderSetViewWindow(10, 10, 99, 89);
    clear();
    // From far left: shortened to start at the window's left edge, with its y moved along the slope.
    renderLineClipped(-4096 * 50, 4096 * 20, 4096 * 200, 4096 * 70, 9);
    PixelSet got = drawn();
    ASSERT_FALSE(got.empty());
    for (const auto &p : got)
    {
        EXPECT_GE(p.first, 10);
        EXPECT_LE(p.first, 99);
        EXPECT_GE(p.second, 10);
        EXPECT_LE(p.second, 89);
    }
    // The same as the line that starts and ends on the window's edges.
    int64_t dx = 4096 * 250, dy = 4096 * 50;
    int32_t y1 = 4096 * 20 + (int32_t)((4096 * 60) * dy / dx);
    int32_t y2 = 4096 * 70 + (int32_t)((-4096 * 100) * dy / dx);
    clear();
    renderLineClipped(4096 * 10, y1, 4096 * 100, y2, 9);
    EXPECT_EQ(drawn(), got) << "clipping moves the ends along the slope";

    // Outside the window the column bounds are 1 and 0: nothing, even on the window's own row range.
    clear();
    renderLineClipped(0, 4096 * 50 + 2047, 4096 * 9, 4096 * 50 + 2047, 9);
    EXPECT_TRUE(drawn().empty());

    // A steep line clipped onto the right edge of a window that ends at the frame's last column.
    renderSetViewWindow(0, 0, 319, 199);
    clear();
    renderLineClipped(4096 * 330, 0, 4096 * 310, 4096 * 199, 9);
    for (const auto &p : drawn())
        EXPECT_LT(p.first, 320);
}

TEST_F(Lines, ShadedAndPackedLookUpShadeTableZero)
{
    struct Case
    {
        const char *name;
        int packed;
        uint32_t value;
        uint8_t expected;
    } cases[] = {
        {"shaded 42", 0, 42, shadeTables[0][42]},
        {"shaded takes the low byte", 0, 0x100 + 42, shadeTables[0][42]},
        {"packed 42 in the top byte", 1, 0x2A123456u, shadeTables[0][42]},
        {"packed 0", 1, 0x00FFFFFFu, shadeTables[0][0]},
    };
    for (const Case &c : cases)
    {
        clear(200);
        if (c.packed)
            renderLinePacked(0, 0x7FF, 0x5000, 0x7FF, c.value);
        else
            renderLineShaded(0, 0x7FF, 0x5000, 0x7FF, (int32_t)c.value);
        EXPECT_EQ(at(2, 0), c.expected) << c.name;
    }
}

// A platform layer hands out the frame only while it is locked: the line takes the lock before it looks.
uint8_t *lockedFrame = nullptr;
TEST_F(Lines, TheFrameIsTakenAtTheLock)
{
    clear();
    lockedFrame = world.frame;
    nullPlatformLockHook = [] { frameTarget.pixels = lockedFrame; };
    frameTarget.pixels = nullptr;
    renderLineShaded(0, 0x7FF, 0x5000, 0x7FF, 42);
    renderLineShaded(0x7FF, 0, 0x7FF, 0x5000, 42);
    nullPlatformLockHook = nullptr;
    frameTarget.pixels = world.frame;
    EXPECT_EQ(at(2, 0), shadeTables[0][42]) << "the flat line";
    EXPECT_EQ(at(0, 3), shadeTables[0][42]) << "the steep line";
}

#if THORNVEL_GL
int32_t glLines = 0;
uint8_t glRgb[3];
TEST_F(Lines, OpenGLModeHandsLinesToTheOpenGLRenderer)
{
    glRenderer.glpoly_drawLine2D = [](int32_t, int32_t, int32_t, int32_t, uint8_t r, uint8_t g, uint8_t b)
    {
        glLines++;
        glRgb[0] = r, glRgb[1] = g, glRgb[2] = b;
    };
    renderMode = 3;
    clear();
    renderLinePacked(0, 0x7FF, 0x5000, 0x7FF, 0x2A102030u);
    renderMode = 0;
    glRenderer.glpoly_drawLine2D = nullptr;
    EXPECT_EQ(glLines, 1);
    EXPECT_EQ(glRgb[0], 0x30);
    EXPECT_EQ(glRgb[2], 0x10);
    EXPECT_EQ(world.count(0), 320 * 200) << "no software pixels";
}
#endif

} // namespace
