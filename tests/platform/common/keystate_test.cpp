// The shared key states and typed-character queue, and the gamma ramp, in both program forms.
#include "baselayer.h"
#include "keystate.h"
#include "videosettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Pairs of key code and pressed state, in the order the callback received them.
std::vector<std::pair<int32_t, int32_t>> calls;
void recordKey(int32_t code, int32_t pressed)
{
    calls.push_back({code, pressed});
}

} // namespace

TEST(KeyState, CharacterQueueHoldsSixtyThreeInOrder)
{
    // The queue is shared by the whole program, so characters left by other code must go first.
    inputResetCharQueue();
    int accepted = 0;
    for (int i = 0; i < 70; i++)
    {
        accepted += inputCharQueueHasRoom();
        // Puts even when there is no room: the last 7 of the 70 characters must be dropped without
        // disturbing the 63 already queued.
        inputCharQueuePut((uint8_t)('a' + i % 26));
    }
    EXPECT_EQ(accepted, 63) << "full when head + 1 reaches the tail";
    std::string s;
    // A 0 from inputNextChar means the queue is empty, which ends the loop.
    while (uint8_t c = inputNextChar())
        s += (char)c;
    ASSERT_EQ(s.size(), 63u);
    // Starting at "a" shows that the oldest characters survive. The 27th is i = 26, and 26 % 26
    // wraps back to 'a'.
    EXPECT_EQ(s.substr(0, 27), "abcdefghijklmnopqrstuvwxyza");
    inputCharQueuePut('x');
    inputResetCharQueue();
    EXPECT_EQ(inputNextChar(), 0) << "reset empties the queue";
}

TEST(KeyState, ReleaseAllCallsBackOncePerKeyDown)
{
    memset(keyStatus, 0, sizeof(keyStatus));
    inputRecordKey(0x1E, 1);
    inputRecordKey(0x130, 1); // wraps to 0x30
    inputRecordKey(0x1F, 1);
    // Already up before the release of all keys, so 0x1F must not appear among the callbacks.
    inputRecordKey(0x1F, 0);
    EXPECT_EQ(keyStatus[0x30], 1);
    calls.clear();
    // Installed only after the presses, so the log holds nothing but the calls made by
    // inputReleaseAllKeys.
    inputKeyCallback = recordKey;
    inputReleaseAllKeys();
    inputKeyCallback = nullptr;
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0x1E, 0}, {0x30, 0}};
    // Compares whole vectors, so a repeated, extra or reordered callback fails as well.
    EXPECT_EQ(calls, expected);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(keyStatus[i], 0) << "key " << i;
}

// Screens that read key states once a frame must see a press that came and went between two of their reads; a
// key held across a frame goes up at once.
TEST(KeyState, AReleaseBeforeAFrameShowedThePressWaitsForThePumpAfterOne)
{
    struct Case
    {
        const char *steps; // d down, r repeat, u up, f frame shown, p event pump, c a screen clears the key
        int downAfter;     // keyStatus after the steps
        int upCallbacks;   // key callbacks with 0
        const char *label; // what the case shows
    } cases[] = {
        {"du", 1, 0, "let go before any frame: still down"},
        {"dupp", 1, 0, "pumps without a frame keep it down"},
        {"duf", 1, 0, "the frame shown: down until the next pump, which comes before the next read"},
        {"dufp", 0, 1, "the pump after the frame: up, and the callback hears it"},
        {"dfu", 0, 1, "held across a frame: up at once"},
        {"dcu", 0, 1, "taken by a screen while held: the release goes through at once"},
        {"ducfp", 0, 1, "taken by a screen before the frame: the callback still hears it go up"},
        {"durfp", 1, 0, "down again before the frame: the release is dropped"},
        {"dudfp", 1, 0, "pressed again before the frame: stays down"},
        {"dufpfp", 0, 1, "one release for two frames"},
        {"dudufp", 0, 1, "two taps before a frame: one release"},
    };
    for (const Case &c : cases)
    {
        memset(keyStatus, 0, sizeof(keyStatus));
        // A case such as "du" ends with its release still held back. Dropping it here, before the
        // callback is installed, keeps it out of the next case's state and count.
        inputReleaseAllKeys();
        inputKeysSeen();
        calls.clear();
        inputKeyCallback = recordKey;
        for (const char *p = c.steps; *p; p++)
            switch (*p)
            {
            case 'd':
                inputRecordKey(0x1C, 1);
                break;
            case 'r':
                // A repeat cancels a held-back release: in "durfp" the pump after the frame finds
                // nothing to apply, and the key stays down.
                inputKeepKeyDown(0x1C);
                break;
            case 'u':
                inputReleaseKey(0x1C);
                break;
            case 'f':
                inputKeysSeen();
                break;
            case 'p':
                // Applies a held-back release only once a frame has been shown since the press.
                // "dupp" therefore stays down, while "dufp" goes up with one callback.
                inputApplyHeldReleases();
                break;
            case 'c':
                // Written directly, as a screen does when it takes a key. The state is then
                // already 0, yet "ducfp" still expects the callback, so a pending release cannot
                // be judged from keyStatus alone.
                keyStatus[0x1C] = 0;
                break;
            }
        inputKeyCallback = nullptr;
        int ups = 0;
        // Counts releases of this key only; any callbacks for presses are ignored.
        for (const auto &call : calls)
            ups += call.first == 0x1C && call.second == 0;
        EXPECT_EQ(keyStatus[0x1C], c.downAfter) << c.steps << ": " << c.label;
        EXPECT_EQ(ups, c.upCallbacks) << c.steps << ": " << c.label;
    }
    // Letting go of everything drops the held-back release too.
    inputRecordKey(0x1C, 1);
    // No frame has been shown since the press, so this release is held back and gives the next
    // call something to drop.
    inputReleaseKey(0x1C);
    inputReleaseAllKeys();
    EXPECT_EQ(keyStatus[0x1C], 0);
    inputRecordKey(0x1C, 1);
    inputKeysSeen();
    // A release surviving from the earlier press would be applied here and lift the new one.
    inputApplyHeldReleases();
    EXPECT_EQ(keyStatus[0x1C], 1) << "no stale release after the release of all keys";
    inputReleaseAllKeys();
}

TEST(VideoSettings, GammaRamps)
{
    struct Case
    {
        // The expected values follow from contrast first, then gamma, then brightness. Contrast
        // gives i * k - (k - 1) * 127, so entry 100 at contrast 2 is 73, or 73 * 256 = 18688.
        // Gamma raises the fraction of 65280 to the power 1 / g: entry 64 at gamma 2 is 65280 *
        // sqrt(64 / 255), cut to 32703. Brightness adds b * 32768, and results are limited to 0 to
        // 65535.
        float g, k, b;
        int index;
        uint16_t value;
    } cases[] = {
        {1, 1, 0, 0, 0},          {1, 1, 0, 100, 25600},    {1, 1, 0, 255, 65280}, {1, 1, 0.5f, 0, 16384},
        {1, 1, 0.8f, 255, 65535}, {1, 2, 0, 50, 0},         {1, 2, 0, 100, 18688}, {2, 1.5f, 0.25f, 100, 46212},
        {2, 1, 0, 64, 32703},     {0.5f, 1, 0, 128, 16448},
    };
    for (const Case &c : cases)
    {
        uint16_t ramp[256];
        videoBuildGammaRamp(c.g, c.k, c.b, ramp);
        EXPECT_EQ(ramp[c.index], c.value)
            << "gamma " << c.g << " contrast " << c.k << " brightness " << c.b << " entry " << c.index;
    }
    uint16_t identity[256];
    videoBuildGammaRamp(1, 1, 0, identity);
    // The identity ends at 255 * 256 = 65280, not at 65535.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(identity[i], i * 256) << "gamma 1, contrast 1, brightness 0 is the identity";
}
