// The frame finish: persistent tiles before and after the flip, the release of entries, the housekeeping.
#include "render2dfixture.h"

#include <vector>

extern void (*nullPlatformShowHook)(void);

using namespace render2dfixture;

namespace
{

// One copy of the frame for each flip, taken at the moment the page would become visible.
std::vector<std::vector<uint8_t>> shown;
// The show hook takes no arguments, so the running test's world is reached through this pointer.
RenderWorld *current = nullptr;

void recordShow()
{
    shown.emplace_back(current->frame, current->frame + (size_t)current->width * current->height);
}

// Records what each flip would show. SetUp runs the base setup first and then sets two pages,
// which is where the pagesLeft of 2 in a new entry comes from.
struct FrameFinish : Screen
{
    void SetUp() override
    {
        Screen::SetUp();
        current = &world;
        shown.clear();
        nullPlatformShowHook = recordShow;
        videoPageCount = 2;
    }
    // The world ends with the test, so a hook left in place would read through a stale pointer.
    void TearDown() override { nullPlatformShowHook = nullptr; }

    // Draws a persistent tile at column x; the page is then "flipped" to a fresh one by each test.
    void queue(int32_t x) { rotatesprite(x << 16, 0, 65536, 0, TILE_SOLID, 0, 0, 8 | 16 | 0x80, 0, 0, 0, 0, 319, 199); }
    // Samples the point (x + 5, 5), inside a tile drawn at column x, from the recorded page.
    bool onShown(size_t page, int32_t x) const { return shown[page][(size_t)5 * 320 + x + 5] == SOLID; }
    bool onFrame(int32_t x) const { return at(x + 5, 5) == SOLID; }
};

TEST_F(FrameFinish, OutsideTheGameModeOnlyHousekeeping)
{
    videoModeMarker = 0;
    renderFrameClean = 0;
    queue(0);
    renderPresentFrame();
    EXPECT_TRUE(shown.empty()) << "no flip";
    EXPECT_EQ(renderFrameClean, 1);
    EXPECT_EQ(persistentTiles[0].pagesLeft, 2) << "the ring is not aged";
}

TEST_F(FrameFinish, EmptyRingOnlyFlips)
{
    renderPresentFrame();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(world.count(0), 320 * 200);
}

TEST_F(FrameFinish, TileQueuedDuringA3DFrameIsDrawnBeforeTwoFlips)
{
    renderFrameClean = 0;
    queue(0);
    EXPECT_FALSE(onFrame(0));
    renderPresentFrame();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(onShown(0, 0)) << "drawn on top of the view before the flip";
    // Stands for the other page coming up empty, so a tile found later must have been drawn again.
    clear();
    renderFrameClean = 0;
    renderPresentFrame();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(onShown(1, 0)) << "and on the second page";
    EXPECT_EQ(persistentHead, persistentTail) << "then released";
    clear();
    renderPresentFrame();
    EXPECT_FALSE(onShown(2, 0)) << "not a third time";
}

TEST_F(FrameFinish, TileQueuedOnA2DScreenIsRedrawnAfterTheNextFlip)
{
    queue(0);
    EXPECT_TRUE(onFrame(0)) << "drawn when queued";
    // 130 is the page count of 2 plus 128, which sets this entry apart from one queued during a 3D
    // frame.
    EXPECT_EQ(persistentTiles[0].pagesLeft, 130);
    clear(); // what the flip would show of the other page
    // Wiping the frame right after recording it means that anything on it when renderPresentFrame
    // returns was drawn after the flip.
    nullPlatformShowHook = []
    {
        recordShow();
        memset(current->frame, 0, (size_t)current->width * current->height);
    };
    renderPresentFrame();
    EXPECT_FALSE(onShown(0, 0)) << "not drawn again before the flip";
    EXPECT_TRUE(onFrame(0)) << "drawn into the new page after the flip";
    renderPresentFrame();
    EXPECT_FALSE(onFrame(0)) << "done after two pages";
    EXPECT_EQ(persistentHead, persistentTail);
}

TEST_F(FrameFinish, DeadEntriesBehindALiveOneWaitForTheHead)
{
    renderFrameClean = 0;
    queue(0);
    queue(40);
    // The counts go from 3 and 2 to 1 and 0 after two presentations. The head moves only past
    // finished entries, so it stays at 0 until the third one ends the first tile, and then jumps
    // to 2.
    persistentTiles[0].pagesLeft = 3; // lives one presentation longer
    renderPresentFrame();
    renderPresentFrame();
    EXPECT_EQ(persistentHead, 0) << "the live head holds the ring";
    EXPECT_EQ(persistentTiles[1].pagesLeft, 0);
    renderPresentFrame();
    EXPECT_EQ(persistentHead, 2) << "the head passes both once the first is done";
}

TEST_F(FrameFinish, EntryWithOnePageLeftIsDrawnAndReleased)
{
    // A count of 1 must still give one drawing: the entry is drawn first and released in the same
    // presentation.
    renderFrameClean = 0;
    queue(0);
    persistentTiles[0].pagesLeft = 1;
    renderPresentFrame();
    EXPECT_TRUE(onShown(0, 0));
    EXPECT_EQ(persistentHead, 1);
}

} // namespace
