// The SDL 1.2 layer's input through SDL's queue (SDL_PushEvent on the dummy driver): keys and typed characters,
// the console's hooks, focus and grab, the mouse, the joystick's values, and the control library's axis helpers.
#include "sdl12_fixture.h"

#include "../../strux/capture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Tests push events into SDL's queue, have sysProcessEvents or sysPollSdlEvents deliver them, and
// compare the layer's state with these records. A pair is {code, pressed} in the order of the
// calls, so comparing a whole vector checks order as well as content. SetUp empties both; a test
// with a second stage clears them itself.
std::vector<std::pair<int32_t, int32_t>> keyCalls, mouseCalls;
void recordKey(int32_t code, int32_t pressed)
{
    keyCalls.push_back({code, pressed});
}
void recordMouse(int32_t button, int32_t pressed)
{
    mouseCalls.push_back({button, pressed});
}

// sym is a plain int so that tests can send symbols past SDLK_LAST. A key up carries unicode 0
// whatever the caller passes.
void pushKey(int sym, uint16_t unicode, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)sym;
    e.key.keysym.unicode = down ? unicode : 0;
    SDL_PushEvent(&e);
}

void pushButton(uint8_t button, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// state is a mask of SDL_APP bits, so one event can report the loss or gain of several kinds of
// focus at once.
void pushFocus(uint8_t state, bool gain)
{
    SDL_Event e = {};
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = gain ? 1 : 0;
    e.active.state = state;
    SDL_PushEvent(&e);
}

// Position and relative motion are independent here: the layer gets exactly the pair the test
// chose, even one no real mouse would produce.
void pushMotion(int x, int y, int dx, int dy)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = (Uint16)x;
    e.motion.y = (Uint16)y;
    e.motion.xrel = (Sint16)dx;
    e.motion.yrel = (Sint16)dy;
    SDL_PushEvent(&e);
}

// Reads until inputNextChar returns 0, which ends the loop and is not added. What comes back is
// therefore everything typed since the previous drain.
std::string drainChars()
{
    std::string s;
    while (uint8_t c = inputNextChar())
        s += (char)c;
    return s;
}

// The layer's input state is global and outlives each test, so SetUp puts back the key states, the
// character queue and the mouse fields the tests change. Joystick, console, cursor and quit flag
// are not reset here; a test that touches them restores them itself.
class Sdl12Input : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platformStart();
        // Static, because SetUp runs before every test while inputInitialize is to run once per
        // process.
        static bool initialised = false;
        if (!initialised)
        {
            initialised = true;
            ConsoleCapture quiet;
            inputInitialize();
        }
        inputKeysSeen(); // no release held back from the test before
        // Events left by an earlier test are handled here, before the recorders are installed and
        // the state below is cleared. Polled any later, they would count as this test's input.
        sysPollSdlEvents();
        memset(keyStatus, 0, sizeof(keyStatus));
        inputResetCharQueue();
        inputKeyCallback = recordKey;
        inputMouseCallback = recordMouse;
        keyCalls.clear();
        mouseCalls.clear();
        mouse12.appActive = 1;
        mouse12.enabled = 1;
        mouse12.grabbed = 0;
        mouse12.buttons = 0;
        mouse12.relX = mouse12.relY = 0;
    }
    void TearDown() override
    {
        inputKeyCallback = nullptr;
        inputMouseCallback = nullptr;
    }
};

} // namespace

TEST_F(Sdl12Input, StartUp)
{
    EXPECT_STREQ(getenv("SDL_HAS3BUTTONMOUSE"), "1");
    EXPECT_EQ(inputDevices, INPUT_KEYBOARD | INPUT_MOUSE) << "no joystick on the dummy driver";
    EXPECT_STREQ(inputKeyNames[0x1E], "a");
    EXPECT_STREQ(inputKeyNames[0x1C], "return");
    EXPECT_STREQ(inputKeyNames[0x39], "space");
}

TEST_F(Sdl12Input, HeldKeyCallsBackOnceAndTypesEveryRepeat)
{
    pushKey(SDLK_a, 'a', true);
    pushKey(SDLK_a, 'a', true); // SDL's key repeat sends more downs
    pushKey(SDLK_a, 'a', true);
    sysProcessEvents();
    // Marks the press as seen by a frame. Without this call the release below would be held back,
    // as in the second half of the test.
    inputKeysSeen();
    pushKey(SDLK_a, 0, false);
    sysProcessEvents();
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0x1E, 1}, {0x1E, 0}};
    EXPECT_EQ(keyCalls, expected) << "held across a frame: up at once";
    EXPECT_EQ(drainChars(), "aaa");
    EXPECT_EQ(keyStatus[0x1E], 0);

    // Pressed and let go between two frames: down until the next frame is shown, so a screen reading the key
    // state once a frame sees it.
    keyCalls.clear();
    pushKey(SDLK_a, 'a', true);
    pushKey(SDLK_a, 0, false);
    sysProcessEvents();
    // A second round with no inputKeysSeen in between: processing events again does not let the
    // release through.
    sysProcessEvents();
    EXPECT_EQ(keyStatus[0x1E], 1);
    inputKeysSeen(); // what the layer's showframe calls
    sysProcessEvents();
    EXPECT_EQ(keyStatus[0x1E], 0);
    // The delayed release calls back once, just like the immediate one, so a listener cannot tell
    // the two apart.
    EXPECT_EQ(keyCalls, expected);
}

TEST_F(Sdl12Input, CharacterQueueAndItsEdges)
{
    // 70 downs of one held key overfill the queue: 63 characters come back and 7 are lost. They
    // are all the same letter, so the check is on the number kept.
    for (int i = 0; i < 70; i++)
        pushKey(SDLK_b, 'b', true);
    pushKey(SDLK_b, 0, false);
    sysProcessEvents();
    inputKeysSeen();
    sysProcessEvents();
    EXPECT_EQ(drainChars(), std::string(63, 'b')) << "the 64th character in a full queue is dropped";
    keyCalls.clear();

    pushKey(SDLK_c, 0xE9, true); // not below 128
    pushKey(SDLK_c, 0, false);   // key ups type nothing
    pushKey(400, 'x', true);     // a key symbol past SDL's table: no scan code, the character still types
    pushKey(SDLK_LAST + 5, 0, false);
    // 'd' is 0x64, and 0x64 | 0x80 = 0xE4 (228). The character is dropped, yet the key itself
    // still calls back.
    pushKey(SDLK_d, 'd' | 0x80, true); // above 127: dropped
    pushKey(SDLK_d, 0, false);
    sysProcessEvents();
    // c and d are released in the same batch as their presses, so both releases wait for this call
    // and one more round. Without the two calls only the presses would be in keyCalls.
    inputKeysSeen();
    sysProcessEvents();
    EXPECT_EQ(drainChars(), "x");
    EXPECT_EQ(keyCalls.size(), 4u) << "c and d, down and up; nothing for the symbols past the table";
}

TEST_F(Sdl12Input, ConsoleToggleReleasesHeldKeysAndTypesNothing)
{
    pushKey(SDLK_a, 'a', true);
    pushKey(SDLK_LSHIFT, 0, true);
    pushKey(SDLK_BACKQUOTE, '`', true);
    sysProcessEvents();
    ASSERT_TRUE(osdCapturesInput()) << "the toggle key opens the console";
    // No key up was pushed for a or shift: these zeros and the last two expected pairs come from
    // the console opening.
    EXPECT_EQ(keyStatus[0x1E], 0);
    EXPECT_EQ(keyStatus[0x2A], 0);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0x1E, 1}, {0x2A, 1}, {0x1E, 0}, {0x2A, 0}};
    EXPECT_EQ(keyCalls, expected) << "the hook's -1 releases every key that is down";
    EXPECT_EQ(drainChars(), "a") << "the toggle key types nothing";

    // The open console takes the characters before the key hook sees the keys.
    pushKey(SDLK_BACKQUOTE, 0, false);
    pushKey(SDLK_q, 'q', true);
    pushKey(SDLK_q, 0, false);
    sysProcessEvents();
    EXPECT_EQ(drainChars(), "");
    EXPECT_EQ(keyStatus[0x10], 0);
    // The console must be closed again, as SetUp does not do it; left open, it would swallow the
    // keys of later tests.
    pushKey(SDLK_BACKQUOTE, '`', true);
    pushKey(SDLK_BACKQUOTE, 0, false);
    sysProcessEvents();
    EXPECT_FALSE(osdCapturesInput());
}

TEST_F(Sdl12Input, MouseButtonsAndTheWheel)
{
    // SDL numbers the middle button 2 and the right one 3, while the layer gives right 0x02 and
    // middle 0x04. The callback number is the bit's position plus one: 0x40 is bit 6, so button 9
    // reports 7. Buttons 6 and 7 set no bit and call nothing.
    struct Case
    {
        uint8_t button;
        int32_t bits;     // after the press
        int32_t callback; // 0 none
    } cases[] = {{1, 0x01, 1}, {2, 0x04, 3}, {3, 0x02, 2}, {8, 0x08, 4}, {9, 0x40, 7}, {6, 0, 0}, {7, 0, 0}};
    for (const Case &c : cases)
    {
        mouseCalls.clear();
        pushButton(c.button, true);
        sysProcessEvents();
        EXPECT_EQ(mouse12.buttons, c.bits) << "button " << (int)c.button;
        pushButton(c.button, false);
        sysProcessEvents();
        EXPECT_EQ(mouse12.buttons, 0);
        std::vector<std::pair<int32_t, int32_t>> expected;
        if (c.callback)
            expected = {{c.callback, 1}, {c.callback, 0}};
        EXPECT_EQ(mouseCalls, expected) << "button " << (int)c.button;
    }
    // Left was the first case, so its value has outlasted the presses and releases of the other
    // six buttons.
    EXPECT_EQ(mouse12.clickState, 3) << "the left button's release";

    mouseCalls.clear();
    // Wheel up is pressed and released, wheel down only pressed, yet both bits stay: 0x10 | 0x20 =
    // 0x30. A pushed release does not end a wheel press; the first sysProcessEvents after
    // inputMouseWheelRead is set does, and it resets that flag.
    pushButton(4, true);
    pushButton(4, false);
    pushButton(5, true);
    sysProcessEvents();
    EXPECT_EQ(mouse12.buttons, 0x30) << "the wheel is held until the control library read it";
    sysProcessEvents();
    EXPECT_EQ(mouse12.buttons, 0x30);
    inputMouseWheelRead = 1;
    sysProcessEvents();
    EXPECT_EQ(mouse12.buttons, 0);
    EXPECT_EQ(inputMouseWheelRead, 0);
    // Both releases follow both presses. Had the pushed release of button 4 called back, {5, 0}
    // would stand before {6, 1}.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{5, 1}, {6, 1}, {5, 0}, {6, 0}};
    EXPECT_EQ(mouseCalls, expected);
}

TEST_F(Sdl12Input, MotionCountsOnlyWhileActiveAndGrabbed)
{
    // The size fixes the centre at (320, 240), the position the layer takes for its own warp.
    videoWidth = 640;
    videoHeight = 480;
    pushMotion(100, 100, 5, 7);
    sysProcessEvents();
    EXPECT_EQ(mouse12.relX, 0) << "not grabbed";
    EXPECT_EQ(mouse12.absX, 100);
    mouse12.grabbed = 1;
    pushMotion(110, 90, 5, -7);
    pushMotion(320, 240, 9, 9); // the warp back to the centre
    pushMotion(300, 250, -20, 10);
    sysProcessEvents();
    // The event at the centre is left out: 5 - 20 = -15 and -7 + 10 = 3. With its 9s counted, the
    // sums would be -6 and 12.
    EXPECT_EQ(mouse12.relX, -15);
    EXPECT_EQ(mouse12.relY, 3);
    int32_t x, y;
    // Taking the motion also clears it, so the same movement is not handed out twice.
    inputTakeMouseMotion(&x, &y);
    EXPECT_EQ(x, -15);
    EXPECT_EQ(mouse12.relX, 0);
    mouse12.appActive = 0;
    pushMotion(1, 1, 4, 4);
    sysProcessEvents();
    EXPECT_EQ(mouse12.relX, 0) << "no focus";
}

TEST_F(Sdl12Input, FocusReleasesAndRestoresTheGrab)
{
    mouse12.grabbed = 1;
    // Hidden beforehand, so that the cursor showing after the focus loss can only be the layer's
    // doing. SDL_QUERY reads the state without changing it.
    SDL_ShowCursor(SDL_DISABLE);
    pushFocus(SDL_APPINPUTFOCUS, false);
    EXPECT_EQ(sysPollSdlEvents(), -1);
    EXPECT_EQ(mouse12.appActive, 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "losing focus shows the cursor";
    pushFocus(SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, true);
    EXPECT_EQ(sysPollSdlEvents(), -1);
    EXPECT_EQ(mouse12.appActive, 1);
    EXPECT_EQ(mouse12.focus, 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "regaining it hides the cursor for the grab";
    pushFocus(SDL_APPMOUSEFOCUS, false); // the mouse alone leaving: not a focus change
    EXPECT_EQ(sysPollSdlEvents(), 0);
    EXPECT_EQ(mouse12.appActive, 1);
    SDL_ShowCursor(SDL_ENABLE);
}

TEST_F(Sdl12Input, QuitEvent)
{
    // The flag is global and not reset by SetUp, so it is cleared before the test and again after
    // it.
    sysQuitRequested = 0;
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_EQ(sysProcessEvents(), -1);
    EXPECT_EQ(sysQuitRequested, 1);
    sysQuitRequested = 0;
}

TEST_F(Sdl12Input, JoystickEventsWithinTheCounts)
{
    // The dummy driver has no joystick, so the counts are set by hand. Indices run from 0 to count
    // - 1; the events for axis 2 and button 3 equal their counts and must be ignored.
    joystick.axisCount = 2;
    joystick.hatCount = 1;
    joystick.buttonCount = 3;
    inputSetAxisDeadZone(1, 1000, 30000);
    SDL_Event e = {};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.axis = 1;
    e.jaxis.value = 16000;
    SDL_PushEvent(&e);
    // SDL_PushEvent copies the event into the queue, so e can be altered and pushed again.
    e.jaxis.axis = 2; // past the count
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_JOYHATMOTION;
    e.jhat.value = SDL_HAT_LEFTUP;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.button = 2;
    SDL_PushEvent(&e);
    e.jbutton.button = 3;
    SDL_PushEvent(&e);
    sysProcessEvents();
    EXPECT_EQ(joystick.axes[1], 1627);
    EXPECT_EQ(joystick.axes[2], 0);
    // Left and up together are 315 degrees, kept in hundredths of a degree.
    EXPECT_EQ(joystick.hats[0], 31500);
    // Button 2 sets bit 2, which is 4; button 3 would have added 8.
    EXPECT_EQ(joystick.buttons, 4);
    int32_t bits;
    inputJoystickButtonBits(&bits);
    EXPECT_EQ(bits, 4);
    EXPECT_STREQ(inputControllerElementName(0, 2), "Axis 2") << "an index equal to the count is named";
    EXPECT_EQ(inputControllerElementName(0, 3), nullptr);
    EXPECT_STREQ(inputControllerElementName(2, 0), "Hat 0");
    EXPECT_STREQ(inputControllerElementName(1, 3), "Button 3");
    EXPECT_EQ(inputControllerElementName(3, 0), nullptr);
    // Back to no joystick for the tests that follow.
    joystick = {};
}

TEST(Sdl12JoystickValues, AxisValues)
{
    // The raw value is first scaled to 10000, then compared with dead zone and saturation. 9000 x
    // 10000 / 32767 = 2746 lies exactly on its saturation and already gives the full 10000.
    struct Case
    {
        int32_t raw;
        uint16_t deadZone, saturation;
        int32_t value;
    } cases[] = {
        {16000, 1000, 30000, 1627},                           // 16000 x 10000 / 32767 = 4882, 4882 x 10000 / 30000
        {-16000, 1000, 30000, -1627}, {3000, 1000, 30000, 0}, // 915: inside the dead zone
        {32767, 0, 9000, 10000},      {-32767, 0, 9000, -10000}, {9000, 0, 2746, 10000}, {0, 0, 0, 0},
        {16000, 0, 0, 4882}, // never set: unscaled, a centred stick reads 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(inputAxisValue(c.raw, c.deadZone, c.saturation), c.value)
            << c.raw << " dead zone " << c.deadZone << " saturation " << c.saturation;
}

TEST(Sdl12JoystickValues, HatsAndCounts)
{
    // Indexed by SDL's hat bits: up 1, right 2, down 4, left 8. Angles run clockwise from up in
    // hundredths of a degree, so up and right (3) is 4500. Centred, opposite or triple directions
    // give -1.
    const int32_t angles[16] = {-1, 0, 9000, 4500, 18000, -1, 13500, -1, 27000, 31500, -1, -1, 22500, -1, -1, -1};
    for (int bits = 0; bits < 16; bits++)
        EXPECT_EQ(inputHatAngle((uint8_t)bits), angles[bits]) << "hat bits " << bits;
    // Axes are kept within 0 to 9 and 40 buttons become 32. Hats give way to buttons: in each
    // expected result buttons + 4 x hats is at most 36, as in 32 + 4 x 1 and 0 + 4 x 9.
    struct Case
    {
        int32_t axes, buttons, hats, out[3];
    } cases[] = {{12, 30, 4, {9, 30, 1}}, {2, 40, 3, {2, 32, 1}}, {4, 0, 20, {4, 0, 9}}, {-1, 8, 2, {0, 8, 2}}};
    for (const Case &c : cases)
    {
        int32_t out[3];
        inputLimitJoystickCounts(c.axes, c.buttons, c.hats, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>(c.out, c.out + 3))
            << c.axes << " axes, " << c.buttons << " buttons, " << c.hats << " hats";
    }
}

TEST(Sdl12ControlAxes, AnalogFunctionsPickTheirTotals)
{
    struct Case
    {
        int32_t function;
        int target; // -1 none
    } cases[] = {{0, 3}, {1, 0}, {2, 4}, {3, 1}, {4, 5}, {5, 2}, {6, -1}, {127, -1}, {-1, -1}, {-128, -1}};
    for (const Case &c : cases)
    {
        // Distinct non-zero starting values show that the 7 is added to one total and overwrites
        // none: function 0 turns totals[3] from 40 into 47. An unknown function must leave all six
        // alone.
        int32_t totals[6] = {10, 20, 30, 40, 50, 60};
        Control_ApplyAnalogAxis(7, c.function, totals);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(totals[i], (i + 1) * 10 + (i == c.target ? 7 : 0)) << "function " << c.function << " total " << i;
    }
}

TEST(Sdl12ControlAxes, DigitalDirectionHysteresis)
{
    // A direction starts beyond 512 and holds until the value falls to 128, so a stick trembling
    // near one threshold does not flicker. 300 therefore gives 1 after 1, but 0 after 0 or -1.
    struct Case
    {
        int32_t value, previous, direction;
    } cases[] = {
        {-513, 0, -1}, {-512, 0, 0}, {-300, 0, 0}, {-300, -1, -1}, {-129, -1, -1}, {-128, -1, 0}, {-300, 1, 0},
        {513, 0, 1},   {512, 0, 0},  {300, 1, 1},  {129, 1, 1},    {128, 1, 0},    {300, -1, 0},  {0, 1, 0},
    };
    for (const Case &c : cases)
    {
        // 99 is no valid direction, so a function that failed to write the result would be
        // noticed.
        ControlAxisRecord current = {c.value, 99}, previous = {0, c.previous};
        Control_UpdateDigitalAxis(&current, &previous);
        EXPECT_EQ(current.digital, c.direction) << "value " << c.value << " previous " << c.previous;
        EXPECT_EQ(current.analog, c.value);
    }
}
