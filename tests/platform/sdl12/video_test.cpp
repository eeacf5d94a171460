// The SDL 1.2 layer's start-up, mode list, mode set, frame locking and presentation on SDL's dummy driver, with
// the mode list and the mode set's SDL calls replaced where the dummy driver cannot show a case.
#include "sdl12_fixture.h"

#include "../../strux/capture.h"
#include "frame.h"
#include "glrenderer.h"
#include "mirror.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// ---- stand-ins for SDL_ListModes ----

std::vector<SDL_Rect> listedRects[4];
// Refilled at each call of listModes for that depth. The caller gets a raw pointer into the
// vector, so the storage must outlive the call; it is good until the same depth is asked for
// again.
std::vector<SDL_Rect *> listedPointers[4];
int listKind[4]; // 0 none, 1 any size, 2 the list

// 8, 16, 24 and 32 bits become 0, 1, 2 and 3. A null format counts as 8 bits.
int depthIndex(SDL_PixelFormat *format)
{
    return format ? format->BitsPerPixel / 8 - 1 : 0;
}

// Answers in SDL_ListModes' three forms: null for no mode, the pointer value -1 for any size, or
// an array of pointers ended by null.
SDL_Rect **listModes(SDL_PixelFormat *format, Uint32)
{
    int d = depthIndex(format);
    if (listKind[d] == 0)
        return nullptr;
    if (listKind[d] == 1)
        return (SDL_Rect **)-1;
    listedPointers[d].clear();
    // By reference, since the pointers must lead to the stored rectangles and not to a copy that
    // ends with the loop.
    for (SDL_Rect &r : listedRects[d])
        listedPointers[d].push_back(&r);
    listedPointers[d].push_back(nullptr);
    return listedPointers[d].data();
}

// kinds and sizes are indexed as in depthIndex, and sizes matters only where the kind is 2. count
// is the expected length of the whole table, message whether the lack of fullscreen modes is
// reported.
struct ModeCase
{
    const char *name;
    bool gl;
    int kinds[4];
    std::vector<std::pair<int, int>> sizes[4];
    int count;
    bool message;
    std::vector<std::tuple<int, int, int, int>> present, absent; // w, h, bpp, fullscreen
};

// Tests may swap the two SDL entry points and glUnavailable; TearDown puts them back even when an
// ASSERT ends a test early.
class Sdl12Video : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platformStart();
        savedGl = glUnavailable;
    }
    void TearDown() override
    {
        glUnavailable = savedGl;
        videoListModes = SDL_ListModes;
        videoSetVideoMode = SDL_SetVideoMode;
        // The table may still hold sizes from the replaced list; with the flag cleared, the next
        // collection builds it anew.
        video12.modesCollected = 0;
    }
    uint8_t savedGl = 0;
};

bool hasMode(int w, int h, int bpp, int fs)
{
    for (int i = 0; i < videoModeCount; i++)
        if (videoModes[i].width == w && videoModes[i].height == h && videoModes[i].bpp == bpp &&
            videoModes[i].fullscreen == fs)
            return true;
    return false;
}

} // namespace

TEST(Sdl12System, VersionCheck)
{
    platformStart();
    // The parts are compared from the major number down: 1.1.99 fails however high its patch, and
    // 2.0.0 passes although its minor and patch are lower than those of 1.2.10.
    struct Case
    {
        SDL_version linked;
        int result;
    } cases[] = {{{1, 2, 15}, 0}, {{1, 2, 10}, 0}, {{1, 2, 9}, -1}, {{1, 1, 99}, -1}, {{2, 0, 0}, 0}};
    for (const Case &c : cases)
    {
        ConsoleCapture capture;
        EXPECT_EQ(sysCheckSdlVersionOf(&c.linked), c.result);
        std::string expected =
            "Initializing SDL system interface (compiled against SDL version 1.2.15, found version " +
            std::to_string(c.linked.major) + "." + std::to_string(c.linked.minor) + "." +
            std::to_string(c.linked.patch) + ")\n";
        if (c.result < 0)
            expected += "You need at least v1.2.10 of SDL to run this game\n";
        EXPECT_EQ(capture.take(), expected);
    }
}

TEST(Sdl12System, StartOnTheDummyDriver)
{
    platformStart();
    EXPECT_NE(sysPrintMutex, nullptr) << "initsystem makes the print mutex first";
    EXPECT_EQ(glUnavailable, 1) << "the dummy driver has no GL";
    EXPECT_EQ(nonInteractive, 0);
    SDL_mutex *m = nullptr;
    // With nowhere to store the mutex, creation fails with -1. Locking a null mutex, below, fails
    // the same way.
    EXPECT_EQ(mutexCreate(nullptr), -1);
    ASSERT_EQ(mutexCreate(&m), 0);
    EXPECT_EQ(mutexLock(&m), 0);
    EXPECT_EQ(mutexUnlock(&m), 0);
    SDL_DestroyMutex(m);
    SDL_mutex *none = nullptr;
    EXPECT_EQ(mutexLock(&none), -1);
}

TEST_F(Sdl12Video, ModeTable)
{
    // 200 sizes from 700 to 2292 wide, each acceptable in shape. Listed sizes enter the table
    // twice, fullscreen and windowed, so 400 entries would be wanted and the table must stop at
    // 256.
    std::vector<std::pair<int, int>> many;
    for (int i = 0; i < 200; i++)
        many.push_back({700 + i * 8, 500});
    const ModeCase cases[] = {
        {"any size, GL withheld",
         false,
         {1, 0, 0, 0},
         {},
         48,
         true,
         {{2560, 1440, 8, 1}, {320, 200, 8, 1}, {512, 384, 8, 0}},
         {{1280, 1024, 16, 0}}},
        // The limit is the last size wider or taller than the one kept: 1600x900 at 8, then 1280x1024 at 32.
        // 8: three listed sizes twice, six more windowed; 32: one listed size twice, seven more windowed.
        {"lists at 8 and 32",
         true,
         {2, 0, 0, 2},
         {{{1280, 1024}, {1024, 1024}, {7680, 4320}, {1600, 900}, {800, 600}}, {}, {}, {{1280, 1024}}},
         6 + 6 + 2 + 7,
         false,
         {{1280, 1024, 8, 1}, {1600, 900, 8, 0}, {640, 480, 32, 0}, {1280, 1024, 32, 1}},
         {{1024, 1024, 8, 1},
          {7680, 4320, 8, 1},
          {1280, 1024, 16, 0},
          {1600, 900, 32, 0},
          {1366, 768, 8, 0},
          {640, 400, 32, 0}}},
        {"a full list", true, {2, 0, 0, 0}, {many, {}, {}, {}}, 256, false, {{700, 500, 8, 1}}, {}},
        // No list anywhere: the message, and windowed 8-bit sizes up to 7680 x 3200; the other depths are struck.
        {"nothing anywhere",
         true,
         {0, 0, 0, 0},
         {},
         18,
         true,
         {{2560, 1440, 8, 0}, {640, 480, 8, 0}},
         {{2560, 1440, 8, 1}, {640, 400, 8, 0}, {640, 480, 32, 0}}},
    };
    videoListModes = listModes;
    for (const ModeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lists are globals, so each case clears the four depths before it fills in its own.
        for (int d = 0; d < 4; d++)
        {
            listKind[d] = c.kinds[d];
            listedRects[d].clear();
            for (auto [w, h] : c.sizes[d])
                listedRects[d].push_back({0, 0, (Uint16)w, (Uint16)h});
        }
        glUnavailable = c.gl ? 0 : 1;
        // Without this the first case's table would be kept for all the others.
        video12.modesCollected = 0;
        ConsoleCapture capture;
        videoCollectModes();
        EXPECT_EQ(videoModeCount, c.count);
        EXPECT_EQ(capture.take().find("No fullscreen modes available!\n") != std::string::npos, c.message);
        std::set<std::tuple<int, int, int, int>> seen;
        for (int i = 0; i < videoModeCount; i++)
        {
            const VideoMode &m = videoModes[i];
            EXPECT_TRUE(seen.insert({m.width, m.height, m.bpp, m.fullscreen}).second) << "no duplicates";
            // The shape rule is a width of at least 1.2 times the height: 1280x1024 passes with
            // 6400 against 6144, 1024x1024 fails with 5120 against 6144. The any-size case is
            // exempt because its table also holds smaller sizes such as 320x200.
            if (c.kinds[0] != 1)
            {
                EXPECT_TRUE(m.width >= 640 && m.height >= 480 && 5 * m.width >= 6 * m.height);
            }
            if (i > 0)
            {
                EXPECT_LE(videoCompareModes(&videoModes[i - 1], &m), 0) << "sorted";
            }
        }
        for (auto [w, h, bpp, fs] : c.present)
            EXPECT_TRUE(hasMode(w, h, bpp, fs)) << w << "x" << h << " " << bpp << " " << fs;
        for (auto [w, h, bpp, fs] : c.absent)
            EXPECT_FALSE(hasMode(w, h, bpp, fs)) << w << "x" << h << " " << bpp << " " << fs;
        // The flag is not cleared this time, so a second call must leave the table's length alone.
        videoCollectModes();
        EXPECT_EQ(videoModeCount, c.count) << "collected once";
    }
}

TEST_F(Sdl12Video, DummyDriverListsAnySize)
{
    // videoListModes is SDL's own function here. The driver's real answer must give the same 48
    // modes and message as the any-size case of ModeTable, which keeps that case honest.
    video12.modesCollected = 0;
    ConsoleCapture capture;
    videoCollectModes();
    EXPECT_EQ(videoModeCount, 48);
    EXPECT_NE(capture.take().find("No fullscreen modes available!\n"), std::string::npos);
}

TEST_F(Sdl12Video, SurfaceModeLocksAndPresents)
{
    ConsoleCapture capture;
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    EXPECT_NE(capture.take().find("Setting video mode 640x480 (8-bpp windowed)\n"), std::string::npos);
    EXPECT_EQ(videoPageCount, 1);
    EXPECT_EQ(xdim, 640);
    ASSERT_NE(video12.surface, nullptr);

    videoLockFrame();
    uint8_t *frame = frameTarget.pixels;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, screenBufferPixels());
    EXPECT_EQ(frameTarget.bytesPerLine, 640);
    EXPECT_EQ(video12.modeChanged, 0) << "the first lock after a mode set builds the row table";
    // Cleared by hand between the two locks: if the nested lock set the frame again, the pointer
    // would no longer be null.
    frameTarget.pixels = nullptr;
    videoLockFrame();
    EXPECT_EQ(video12.lockCount, 2);
    EXPECT_EQ(frameTarget.pixels, nullptr) << "only the first lock sets the frame";
    videoUnlockFrame();
    // Locks are counted, so two locks need two unlocks before the count is back at 0.
    videoUnlockFrame();
    EXPECT_EQ(video12.lockCount, 0);

    ASSERT_NE(videoMirrorBuffer, nullptr);
    renderMirrorActive = 1;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, videoMirrorBuffer) << "a mirror draws into the mirror buffer";
    videoUnlockFrame();
    renderMirrorActive = 0;

    // Left locked on purpose. showframe must report it, drop the count to 0 and clear the frame
    // pointer, so a forgotten unlock does not carry over into the next frame.
    videoLockFrame();
    testing::internal::CaptureStdout();
    EXPECT_EQ(showframe(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Frame still locked 1 times when showframe() called.\n");
    EXPECT_EQ(video12.lockCount, 0);
    EXPECT_EQ(frameTarget.pixels, nullptr);

    // Throws away the text so far, so that the search below sees only what the repeated mode set
    // prints.
    capture.take();
    ASSERT_EQ(videoOpenWindow(640, 480, 8, 0), 0);
    EXPECT_EQ(capture.take().find("Setting video mode"), std::string::npos) << "the same mode is not set again";
    EXPECT_EQ(video12.modeChanged, 1) << "the mode set's end runs all the same";

    EXPECT_EQ(videoEnter3DMode(0, 640, 480, 32, 1), -1) << "no GL: 8 bits per pixel only";
    // A refused mode leaves the current one in force.
    EXPECT_EQ(videoBpp, 8);
}

TEST_F(Sdl12Video, TitleKeepsAtMost255Characters)
{
    // 300 characters are cut to 255. The short title set afterwards shows that nothing of the long
    // one remains behind it.
    std::string longTitle(300, 't');
    videoSetWindowTitle(longTitle.c_str());
    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_EQ(std::string(title), std::string(255, 't'));
    EXPECT_EQ(icon, nullptr);
    videoSetWindowTitle("Thornvel");
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "Thornvel");
}

// ---- the GL path through a stand-in for SDL_SetVideoMode ----

namespace
{

struct SetCall
{
    int w, h, bpp;
    Uint32 flags;
    bool operator==(const SetCall &o) const { return w == o.w && h == o.h && bpp == o.bpp && flags == o.flags; }
};
std::vector<SetCall> setCalls;
int refusals = 0;
std::vector<SDL_Surface *> madeSurfaces;

// Calls are recorded before the refusal is decided, so setCalls also counts the failed attempts.
// refusals is the number of coming calls that return null. An accepted call gives a 32-bit
// software surface of the requested size, whatever depth was asked for.
SDL_Surface *setVideoMode(int w, int h, int bpp, Uint32 flags)
{
    setCalls.push_back({w, h, bpp, flags});
    if (refusals > 0)
    {
        refusals--;
        return nullptr;
    }
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    s->refcount++; // the layer frees it as SDL's own screen; the test keeps it
    madeSurfaces.push_back(s);
    return s;
}

// One byte per pixel for 640x480, the mode in which the lock test uses it.
uint8_t shownFrame[640 * 480];
uint8_t *frameBuffer(void)
{
    return shownFrame;
}

class Sdl12GlSeam : public Sdl12Video
{
  protected:
    void SetUp() override
    {
        // The base goes first: it saves glUnavailable, which the next line overwrites.
        Sdl12Video::SetUp();
        glUnavailable = 0;
        videoListModes = listModes;
        // Any size at every depth, so no mode the tests request is missing from the table.
        for (int d = 0; d < 4; d++)
            listKind[d] = 1;
        video12.modesCollected = 0;
        videoSetVideoMode = setVideoMode;
        savedSurface = video12.surface;
        // With no surface and a forced reset, the next videoOpenWindow has to go through the
        // replaced mode set. The real surface is kept aside, out of the layer's reach.
        video12.surface = nullptr;
        video12.forceReset = 1;
        setCalls.clear();
    }
    void TearDown() override
    {
        glRenderer.frameShaderBuffer = nullptr;
        // The real surface returns before the made ones are freed, so video12.surface is not left
        // pointing at one of them. The forced reset then keeps the next test from relying on a
        // mode set only here.
        video12.surface = savedSurface;
        video12.forceReset = 1;
        video12.multisample = 0;
        for (SDL_Surface *s : madeSurfaces)
            SDL_FreeSurface(s);
        madeSurfaces.clear();
        Sdl12Video::TearDown();
    }
    SDL_Surface *savedSurface = nullptr;
};

} // namespace

TEST_F(Sdl12GlSeam, EveryDepthIsAGlContext)
{
    ConsoleCapture quiet;
    for (int bpp : {8, 32})
    {
        setCalls.clear();
        // Makes each pass a full mode set, whatever mode the layer still has on record.
        video12.forceReset = 1;
        ASSERT_EQ(videoOpenWindow(800, 600, bpp, 0), 0);
        ASSERT_EQ(setCalls.size(), 1u);
        EXPECT_EQ(setCalls[0], (SetCall{800, 600, bpp, SDL_OPENGL}));
        // Above 8 bits there are two pages, at 8 bits one, though both depths run on a GL context.
        EXPECT_EQ(videoPageCount, bpp > 8 ? 2 : 1);
    }
    setCalls.clear();
    video12.forceReset = 1;
    ASSERT_EQ(videoOpenWindow(800, 600, 8, 1), 0);
    EXPECT_EQ(setCalls[0], (SetCall{800, 600, 8, SDL_OPENGL | SDL_FULLSCREEN}));
}

TEST_F(Sdl12GlSeam, MultisampleRefusalIsRetriedOnce)
{
    // refusals says how many attempts in a row fail. With 4 samples and one refusal, the first
    // call returns null, the samples drop to 0 and the second call succeeds: result 0, two calls,
    // only the retry message.
    struct Case
    {
        int samples, refusals, result;
        size_t calls;
        int samplesAfter;
        bool retryMessage, failMessage;
    } cases[] = {
        {4, 0, 0, 1, 4, false, false}, // accepted: stays multisampled, one call
        {4, 1, 0, 2, 0, true, false},  // refused once: retried without
        {4, 2, -1, 2, 0, true, true},  // refused twice: no third call
        {0, 1, -1, 1, 0, false, true}, // nothing to drop: no retry
    };
    for (const Case &c : cases)
    {
        setCalls.clear();
        video12.forceReset = 1;
        video12.multisample = c.samples;
        refusals = c.refusals;
        ConsoleCapture capture;
        EXPECT_EQ(videoOpenWindow(640, 480, 32, 0), c.result);
        EXPECT_EQ(setCalls.size(), c.calls);
        EXPECT_EQ(video12.multisample, c.samplesAfter);
        const std::string text = capture.take();
        EXPECT_EQ(text.find("Multisample mode not possible. Retrying without multisampling.\n") != std::string::npos,
                  c.retryMessage);
        EXPECT_EQ(text.find("Unable to set video mode!\n") != std::string::npos, c.failMessage);
        // A layer that made fewer calls than planned would otherwise pass its unused refusals on
        // to the next case.
        refusals = 0;
    }
}

TEST_F(Sdl12GlSeam, SwapIntervalChangeMakesOneTinyModeSet)
{
    ConsoleCapture quiet;
    // Requested and current interval differ, which alone is not enough: SetUp left no surface, so
    // the tiny mode set is skipped and the new interval is simply recorded.
    video12.requestedInterval = 1;
    video12.currentInterval = 0;
    ASSERT_EQ(videoOpenWindow(640, 480, 32, 0), 0);
    EXPECT_EQ(setCalls.size(), 1u) << "no surface yet: no tiny mode set";
    EXPECT_EQ(video12.currentInterval, 1);
    setCalls.clear();
    video12.forceReset = 1;
    ASSERT_EQ(videoOpenWindow(640, 480, 32, 0), 0);
    EXPECT_EQ(setCalls.size(), 1u) << "the same interval: no tiny mode set";
    setCalls.clear();
    // Now a surface exists and the interval goes from 1 to 0, so both conditions for the extra
    // mode set hold.
    video12.requestedInterval = 0;
    video12.forceReset = 1;
    ASSERT_EQ(videoOpenWindow(640, 480, 32, 1), 0);
    ASSERT_EQ(setCalls.size(), 2u);
    // The tiny set comes first and without SDL_OPENGL; the requested mode follows it, so the
    // window ends up in the mode the caller asked for.
    EXPECT_EQ(setCalls[0], (SetCall{1, 1, 8, SDL_HWPALETTE | SDL_HWACCEL | SDL_NOFRAME | SDL_FULLSCREEN}));
    EXPECT_EQ(setCalls[1], (SetCall{640, 480, 32, SDL_OPENGL | SDL_FULLSCREEN}));
    EXPECT_EQ(video12.currentInterval, 0);
}

TEST_F(Sdl12GlSeam, EightBitLockTakesTheGlFrameOnlyWhenItExists)
{
    ConsoleCapture quiet;
    ASSERT_EQ(videoOpenWindow(640, 480, 8, 0), 0);
    uint8_t *const savedMirror = videoMirrorBuffer;
    // 16 bytes are enough, as only the buffer's address is compared and nothing is drawn into it.
    uint8_t mirror[16];
    videoMirrorBuffer = mirror;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, nullptr) << "no GL frame yet: nothing to draw on";
    EXPECT_EQ(video12.modeChanged, 1) << "the row table waits for a frame";
    videoUnlockFrame();
    // An active mirror does not get round the missing GL frame: its buffer is used only once a
    // frame exists.
    renderMirrorActive = 1;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, nullptr) << "nor a mirror";
    videoUnlockFrame();
    renderMirrorActive = 0;
    // From here on the GL frame exists, and the same locks give a target.
    glRenderer.frameShaderBuffer = frameBuffer;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, shownFrame);
    EXPECT_EQ(frameTarget.bytesPerLine, 640);
    videoUnlockFrame();
    EXPECT_EQ(frameTarget.pixels, nullptr);
    renderMirrorActive = 1;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, mirror) << "a mirror draws into the mirror buffer";
    videoUnlockFrame();
    renderMirrorActive = 0;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, shownFrame) << "and the frame comes back after it";
    videoUnlockFrame();
    // The layer must not keep the address of a local array once the test has ended.
    videoMirrorBuffer = savedMirror;

    ASSERT_EQ(videoOpenWindow(640, 480, 32, 0), 0);
    // Starts from a non-null pointer, so the null below has to come from the lock itself. As that
    // lock is not counted, no unlock follows.
    frameTarget.pixels = shownFrame;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, nullptr) << "above 8 bits the GL renderer draws";
    EXPECT_EQ(video12.lockCount, 0) << "and no lock is counted";
}
