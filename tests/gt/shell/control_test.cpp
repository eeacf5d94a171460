// The control library's device reads: click timing, hats, axes, the mouse, toggles, clears and key bindings.
#include "control_fixture.h"

#include <cmath>
#include <string>

namespace
{

constexpr int32_t FIRE = 5, JUMP = 9, CROUCH = 10, STRAFE_RIGHT = 16;

TEST(ControlTables, KeyNamesAndFunctionNames)
{
    int32_t rows = 0;
    // The lookup has to work both ways for each row, so two rows sharing a name or a code would
    // fail here.
    for (const KeyNameRow &row : KeyNameTable)
    {
        rows++;
        EXPECT_EQ(Control_KeyCodeByName(row.name), row.code) << row.name;
        EXPECT_STREQ(Control_KeyNameByCode(row.code), row.name);
    }
    EXPECT_EQ(rows, 102);
    EXPECT_EQ(Control_KeyCodeByName("kpdent"), 156) << "names compare without case";
    EXPECT_EQ(Control_KeyCodeByName("PrtScn"), 183);
    // Code 0 is the answer for an unknown name, while an unknown code gives an empty string rather
    // than null.
    EXPECT_EQ(Control_KeyCodeByName("NoSuchKey"), 0);
    EXPECT_STREQ(Control_KeyNameByCode(0x59), "");
    EXPECT_STREQ(Config_GameFunctionName(0), "Move_Forward");
    EXPECT_STREQ(Config_GameFunctionName(46), "Mouse_Aiming");
    EXPECT_STREQ(Config_GameFunctionName(59), "Quick_Load");
#if THORNVEL_GL
    EXPECT_STREQ(Config_GameFunctionName(61), "");
#else
    EXPECT_STREQ(Config_GameFunctionName(61), "Toggle_Crouch");
#endif
    // Index 61 is a valid entry in both builds, even where its name is empty; 62 is past the end
    // and gives null.
    EXPECT_EQ(Config_GameFunctionName(62), nullptr);
}

TEST_F(ControlTest, DoubleClickWindowAndJoystickCounts)
{
    const struct
    {
        int32_t ticksPerSecond, window;
    } windows[] = {{120, 68}, {100, 57}, {1, 1}, {0, 1}, {400, 228}};
    // The expected windows fit 57 percent of the tick rate, truncated, with a minimum of 1: 120
    // gives 68.4, so 68, and rates of 1 and 0 both give 1.
    for (const auto &w : windows)
    {
        Control_Close();
        ASSERT_EQ(Control_Init(1, controlTestTime, w.ticksPerSecond), 0);
        EXPECT_EQ(controlDoubleClickTicks, w.window) << w.ticksPerSecond << " ticks per second";
    }
    // A hat takes four button slots above the physical ones, so 10 buttons and 1 hat make 14.
    // Totals stop at 9 axes and 32 buttons: 30 buttons and a hat would be 34 and are cut to 32.
    const struct
    {
        int32_t axes, buttons, hats, usedAxes, usedButtons;
    } devices[] = {{6, 15, 0, 6, 15}, {4, 10, 1, 4, 14}, {12, 30, 1, 9, 32}, {2, 40, 0, 2, 32}};
    for (const auto &d : devices)
    {
        attachJoystick(d.axes, d.buttons, d.hats);
        EXPECT_EQ(controlJoystickAxisCount, d.usedAxes);
        EXPECT_EQ(controlJoystickButtonCount, d.usedButtons) << d.buttons << " buttons, " << d.hats << " hats";
    }
}

// Press, release after 10 ticks, press again `gap` ticks after the first press; the second press is a double
// click only when it comes before the window's end.
TEST_F(ControlTest, DoubleClicksWithinTheWindow)
{
    // Both functions share button 0; the third argument picks the single click (0) or the double
    // click (1).
    Control_AssignButton(FIRE, 0, 0, CONTROL_DEVICE_MOUSE);
    Control_AssignButton(JUMP, 0, 1, CONTROL_DEVICE_MOUSE);
    const struct
    {
        int32_t gap;
        bool twice, thirdTwice;
    } cases[] = {{30, true, false}, {67, true, false}, {68, false, false}, {69, false, true}};
    for (const auto &c : cases)
    {
        memset(controlMouseTiming, 0, sizeof(controlMouseTiming));
        // Clearing the timing and jumping 1000 ticks keeps the clicks of one case out of the
        // window of the next.
        const int32_t t0 = controlTestClock() += 1000;
        nullPlatformMouseButtons = 1;
        read();
        EXPECT_TRUE(Control_FunctionDown(FIRE));
        EXPECT_FALSE(Control_FunctionDown(JUMP));
        controlTestClock() = t0 + 10;
        nullPlatformMouseButtons = 0;
        read();
        controlTestClock() = t0 + c.gap;
        nullPlatformMouseButtons = 1;
        read();
        EXPECT_TRUE(Control_FunctionDown(FIRE));
        EXPECT_EQ(Control_FunctionDown(JUMP), c.twice) << "second press " << c.gap << " ticks after the first";
        // Tick 100 is beyond the 68-tick window, so this shows that the window limits when the
        // second press may come, not how long it may be held.
        controlTestClock() = t0 + 100;
        read();
        EXPECT_EQ(Control_FunctionDown(JUMP), c.twice) << "the double-click function stays on while held";
        // After a double click a third press starts a new first click; a press exactly at the window's end
        // changes nothing, a later one is a new first click that the third press completes.
        nullPlatformMouseButtons = 0;
        read();
        controlTestClock() = t0 + 110;
        nullPlatformMouseButtons = 1;
        read();
        // With a gap of 69 the second press opens a new window that runs to 69 + 68 = 137, so the
        // press at 110 completes a double click. With a gap of 68 no new window was opened, and
        // the press at 110 is only a first click.
        EXPECT_EQ(Control_FunctionDown(JUMP), c.thirdTwice) << "third press after a gap of " << c.gap;
        nullPlatformMouseButtons = 0;
        read();
    }
}

// The built-in clock advances by 5 per read: 13 reads make 65 ticks (a double click), 14 make 70 (none).
TEST_F(ControlTest, BuiltInClockAdvancesByFivePerCall)
{
    for (int32_t releasedReads : {12, 13})
    {
        Control_Close();
        // A null clock function selects the built-in clock, so the reads themselves move time and
        // the test clock has no effect here.
        ASSERT_EQ(Control_Init(1, nullptr, 120), 0);
        controlMouseEnabled = 1;
        Control_ClearAllMappings();
        Control_AssignButton(JUMP, 0, 1, CONTROL_DEVICE_MOUSE);
        memset(controlMouseTiming, 0, sizeof(controlMouseTiming));
        nullPlatformMouseButtons = 1;
        read();
        nullPlatformMouseButtons = 0;
        for (int32_t i = 0; i < releasedReads; i++)
            read();
        nullPlatformMouseButtons = 1;
        read();
        EXPECT_EQ(Control_FunctionDown(JUMP), releasedReads == 12) << releasedReads << " reads between presses";
        nullPlatformMouseButtons = 0;
        read();
    }
}

TEST_F(ControlTest, HatDirections)
{
    // Angles are hundredths of a degree, split into eight sectors of 4500 centred on the
    // directions. Bits 1, 2, 4 and 8 are up, right, down and left, and diagonals combine two: 2250
    // is the first angle of up-right, 3. From 33750 the sector wraps back to up; negative angles
    // and 36000 or more count as centred.
    const struct
    {
        int32_t angle, bits;
    } cases[] = {{-1, 0},    {0, 1},     {2249, 1},   {2250, 3},  {4500, 3},     {9000, 2},
                 {13500, 6}, {18000, 4}, {22500, 12}, {27000, 8}, {31500, 9},    {33749, 9},
                 {33750, 1}, {35999, 1}, {36000, 0},  {-9000, 0}, {INT32_MIN, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(Control_HatBits(c.angle), c.bits) << "angle " << c.angle;

    attachJoystick(2, 10, 1);
    joystick.hats[0] = 9000;
    joystick.buttons = 0x5;
    EXPECT_EQ(Control_GetHat(0), 2);
    EXPECT_EQ(Control_JoystickButtonWord(), 0x5u | (2u << 10)) << "the hat sits above the physical buttons";
    Control_ClearHat(0);
    EXPECT_EQ(Control_GetHat(0), 0);
    // Only the counts change here; the button word 0x5 set above stays in place.
    attachJoystick(2, 32, 1);
    joystick.hats[0] = 18000;
    EXPECT_EQ(Control_JoystickButtonWord(), 0x5u | 4u) << "with 32 buttons the hat bits are OR-ed in unshifted";
}

TEST_F(ControlTest, AxisHysteresisScaleAndTotals)
{
    attachJoystick(3, 0, 0);
    Control_AssignAnalogAxis(0, 0, CONTROL_DEVICE_JOYSTICK);
    Control_AssignAnalogAxis(1, 0, CONTROL_DEVICE_JOYSTICK);
    // The third argument selects the side of the axis: 1 binds the positive direction, 0 the
    // negative.
    Control_BindAxisDirection(0, STRAFE_RIGHT, 1, CONTROL_DEVICE_JOYSTICK);
    Control_BindAxisDirection(0, CROUCH, 0, CONTROL_DEVICE_JOYSTICK);
    // A direction switches on at 1678 but, once on, holds down to 420, so 1000 gives 1 after 2000
    // and 0 after 0. A swing to the opposite side past the threshold flips the direction in a
    // single read.
    const struct
    {
        int32_t before, value, direction;
    } steps[] = {{0, 2000, 1},      {2000, 1000, 1},  {0, 1000, 0},       {2000, 419, 0}, {2000, 420, 1},
                 {0, 1677, 0},      {0, 1678, 1},     {-2000, -1000, -1}, {0, -1000, 0},  {-2000, -419, 0},
                 {2000, -2000, -1}, {-2000, 2000, 1}, {-2000, 0, 0}};
    for (const auto &s : steps)
    {
        // The first read puts the axis in a known direction, because the result of the second
        // depends on it.
        joystick.axes[0] = s.before;
        read();
        joystick.axes[0] = s.value;
        read();
        EXPECT_EQ(controlAxisDirection[0], s.direction) << s.before << " then " << s.value;
        EXPECT_EQ(Control_FunctionDown(STRAFE_RIGHT), s.direction > 0);
        EXPECT_EQ(Control_FunctionDown(CROUCH), s.direction < 0);
    }

    // Two axes feed one total; each is scaled and clamped first.
    Control_SetAxisScale(0, 2 * 65536, CONTROL_DEVICE_JOYSTICK);
    joystick.axes[0] = 30000;
    joystick.axes[1] = 32767;
    joystick.axes[2] = 5000; // no analog function
    ControlInfo info = read();
    EXPECT_EQ(controlAxisValue[0], 32767);
    // Scales are 16.16 fixed point, so axis 0 doubles to 60000 and is clamped to 32767. The sum of
    // the two axes is not clamped again.
    EXPECT_EQ(info.turning, 32767 + 32767);
    EXPECT_EQ(info.strafing + info.moving + info.looking, 0);
    joystick.axes[0] = -3;
    joystick.axes[1] = 0;
    Control_SetAxisScale(0, 32768, CONTROL_DEVICE_JOYSTICK);
    info = read();
    // Half of -3 is -1.5, and the shift rounds it down to -2 instead of towards zero.
    EXPECT_EQ(info.turning, -2) << "the scaled value shifts arithmetically";
    EXPECT_EQ(controlControllerSeen, 1);
}

TEST_F(ControlTest, MouseMotionScaledBySensitivityAndScale)
{
    // Motion is multiplied by 4 and the sensitivity, rounded, then scaled in 16.16. For -3 at 0.3
    // that is -3.6, so -4. The last case needs a 64-bit product: 64000 times 1 << 20 does not fit
    // in 32 bits.
    const struct
    {
        int32_t motion;
        float sensitivity;
        int32_t scale, expected;
    } cases[] = {
        {10, 1.0f, 65536, 40}, {10, 1.5f, 65536, 60}, {10, 1.0f, 32768, 20}, {-3, 0.3f, 65536, -4},
        {1, 0.3f, 32768, 0},   {-1, 0.3f, 32768, -1}, {0, 2.0f, 65536, 0},   {2000, 8.0f, 1 << 20, 1024000},
    };
    for (const auto &c : cases)
    {
        sensitivity = c.sensitivity;
        Control_SetAxisScale(0, c.scale, CONTROL_DEVICE_MOUSE);
        Control_SetAxisScale(1, c.scale, CONTROL_DEVICE_MOUSE);
        nullPlatformMouseMotion[0] = c.motion;
        nullPlatformMouseMotion[1] = -c.motion;
        const ControlInfo info = read();
        EXPECT_EQ(info.mouseX, c.expected) << c.motion << " x " << c.sensitivity << " scale " << c.scale;
        // The expected Y is computed afresh because negating X would be wrong where the shift
        // rounds down: motion 1 at half scale gives 0, motion -1 gives -1.
        EXPECT_EQ(info.mouseY, (int32_t)(((int64_t)llround(-c.motion * 4.0 * c.sensitivity) * c.scale) >> 16));
    }
    sensitivity = 1.0f;
    Control_SetAxisScale(0, 65536, CONTROL_DEVICE_MOUSE);
    controlMouseSmoothing = 1;
    nullPlatformMouseMotion[0] = 10;
    read();
    // The second read gets no new motion, so 10 and 0 average to 5 counts, which is 20 after the
    // factor of 4.
    EXPECT_EQ(read().mouseX, 20) << "smoothing averages with the previous motion";
    controlMouseEnabled = 0;
    nullPlatformMouseMotion[0] = 10;
    EXPECT_EQ(read().mouseX, 0) << "a disabled mouse gives no motion";
}

TEST_F(ControlTest, ToggleFlipsOnTheReadAfterTheRelease)
{
    Control_AssignButton(FIRE, 0, 0, CONTROL_DEVICE_MOUSE);
    Control_ResetFunction(FIRE, 1);
    // The state changes on the first read that finds the button up, not on the press: the third
    // read turns it on, and the sixth, after a second press, turns it off.
    const struct
    {
        int32_t button, state;
    } reads[] = {{1, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 1}, {0, 0}, {0, 0}};
    int32_t n = 0;
    for (const auto &r : reads)
    {
        nullPlatformMouseButtons = r.button;
        controlTestClock() += 100;
        read();
        EXPECT_EQ(Control_FunctionDown(FIRE), r.state) << "read " << n++;
    }
}

TEST_F(ControlTest, ClearedFunctionWaitsForItsRelease)
{
    Control_AssignButton(FIRE, 0, 0, CONTROL_DEVICE_MOUSE);
    nullPlatformMouseButtons = 1;
    read();
    ASSERT_TRUE(Control_FunctionDown(FIRE));
    Control_ClearFunction(FIRE);
    EXPECT_FALSE(Control_FunctionDown(FIRE)) << "cleared at once";
    // Two reads show that the block lasts as long as the button is held, not just for one read.
    read();
    read();
    EXPECT_FALSE(Control_FunctionDown(FIRE)) << "still held: reads as released";
    nullPlatformMouseButtons = 0;
    read();
    EXPECT_FALSE(Control_FunctionDown(FIRE));
    nullPlatformMouseButtons = 1;
    read();
    EXPECT_TRUE(Control_FunctionDown(FIRE)) << "pressed again after the release";
    EXPECT_TRUE(controlPreviousFunctionMask == 0) << "the previous mask is the read before";
}

TEST_F(ControlTest, MouseCommandWinsOverItsFunction)
{
    Control_AssignButton(CROUCH, 0, 0, CONTROL_DEVICE_MOUSE);
    Control_AssignMouseCommand(0, "test_fire", 0, "Mouse1");
    nullPlatformMouseButtons = 1;
    read();
    EXPECT_FALSE(Control_FunctionDown(CROUCH));
    // The command sets the accumulator during the read, so it has to run before the accumulators
    // become function states.
    EXPECT_TRUE(Control_FunctionDown(FIRE)) << "the command marks its function in the same read";
    read();
    read();
    EXPECT_EQ(controlTestRuns(), 1) << "a binding that does not repeat runs once per press";
    controlInGame = 0;
    // The release is needed for a fresh press; a button still held would not rerun a non-repeating
    // command anyway, and the check would prove nothing.
    nullPlatformMouseButtons = 0;
    read();
    nullPlatformMouseButtons = 1;
    read();
    EXPECT_EQ(controlTestRuns(), 1) << "no bound commands outside a game";
}

TEST_F(ControlTest, KeyBindingsRunWhileHeld)
{
    const struct
    {
        int32_t repeat;
        uint8_t inGame;
        int32_t runs;
    } cases[] = {{0, 1, 1}, {1, 1, 3}, {1, 0, 0}};
    for (const auto &c : cases)
    {
        controlTestRuns() = 0;
        controlInGame = c.inGame;
        Control_AssignKeyCommand(0x1E, "test_fire", c.repeat, "A");
        // Marks the key as previously up, so the first pass sees a new press.
        keyBindings[0x1E].lastState = 0;
        keyStatus[0x1E] = 1;
        for (int32_t i = 0; i < 3; i++)
        {
            // Raised again before each pass, so the final value tells only about the third pass: a
            // non-repeating binding ran on the first and leaves it at 1, a repeating one clears it
            // to 0.
            controlControllerSeen = 1;
            Control_RunKeyBinds();
        }
        EXPECT_EQ(controlTestRuns(), c.runs) << "repeat " << c.repeat << " in game " << (int)c.inGame;
        EXPECT_EQ(controlControllerSeen, c.runs == 3 ? 0 : 1) << "a binding that runs clears the controller flag";
        keyStatus[0x1E] = 0;
        // A pass with the key up lets the library see the release before the next case binds the
        // same key.
        Control_RunKeyBinds();
    }
}

} // namespace
