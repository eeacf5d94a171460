// Input and events through SDL's queue: key states and the key callback, typed characters, the mouse, and
// game controllers and joysticks on SDL's virtual joysticks.
#include "platform_fixture.h"

#include "../strux/capture.h"
#include "frame.h"
#include "rotatesprite.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// The two recorders append each callback here as a pair of code or button number and pressed flag,
// in the order of the calls. SetUp empties both logs, so a test can check the number of calls as
// well as their content.
std::vector<std::pair<int32_t, int32_t>> keyCalls, mouseCalls;
void recordKey(int32_t code, int32_t pressed)
{
    keyCalls.push_back({code, pressed});
}
void recordMouse(int32_t button, int32_t pressed)
{
    mouseCalls.push_back({button, pressed});
}

// The event is only queued; key states, callbacks and characters change when sysProcessEvents
// runs. Pushing several events before one pump therefore imitates input that arrived between two
// pumps.
void pushKey(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod, bool down, bool repeat = false)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void pushWindowEvent(uint8_t event)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    // The event carries the ID of the open window, as one from SDL itself would, or 0 while there
    // is no window.
    e.window.windowID = videoLayer.window ? SDL_GetWindowID(videoLayer.window) : 0;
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

void pushText(const char *text)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    // Text too long for the event's fixed array is cut, and the terminating zero is always
    // written.
    snprintf(e.text.text, sizeof(e.text.text), "%s", text);
    SDL_PushEvent(&e);
}

// Zero from inputNextChar means the ring is empty, so this reads until then and leaves nothing for
// a later check.
std::string drainChars()
{
    std::string s;
    while (uint8_t c = inputNextChar())
        s += (char)c;
    return s;
}

// Every test starts with an open window that has focus and the pointer inside, both recorders
// installed, and key, character and mouse state cleared. The state is global, so a test that
// changes more than this puts it back itself or relies on the next SetUp.
class Input : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platformStart();
        ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
        ConsoleCapture quiet;
        inputInitialize();
        inputKeyCallback = recordKey;
        inputMouseCallback = recordMouse;
        // The dummy driver does not supply these states, and they matter: button bits and screen
        // position read as 0 while the pointer is outside, and controllers do not move without
        // focus.
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        pushWindowEvent(SDL_WINDOWEVENT_ENTER);
        sysProcessEvents();
        inputMouseStart();
        // Clearing comes after the pump and the mouse start, so nothing those steps left behind is
        // counted by the test.
        memset(keyStatus, 0, sizeof(keyStatus));
        inputResetCharQueue();
        keyCalls.clear();
        mouseCalls.clear();
        mouse.buttons = 0;
        mouse.clickState = 0;
    }
    void TearDown() override
    {
        // The callbacks are removed first, so nothing that happens after the test reaches the
        // recorders.
        inputKeyCallback = nullptr;
        inputMouseCallback = nullptr;
        inputCloseControllers();
    }
};

TEST_F(Input, KeyReachesStateCallbackAndCharacterRing)
{
    // No text event is pushed, so the characters come from the key events themselves. This needs
    // text input to be inactive, since inputCharForKey gives 0 otherwise.
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true, true); // auto-repeat
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true, true);
    sysProcessEvents();
    EXPECT_EQ(keyStatus[0x1E], 1);
    ASSERT_EQ(keyCalls.size(), 1u) << "a held key calls the key callback once";
    EXPECT_EQ(keyCalls[0], std::make_pair(0x1E, 1));
    EXPECT_EQ(drainChars(), "aaa") << "every repeat still types its character";

    // Once a frame has been shown with the key down, the release no longer has to wait.
    showframe(0);
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false);
    sysProcessEvents();
    EXPECT_EQ(keyStatus[0x1E], 0) << "held across a frame: up at once";
    ASSERT_EQ(keyCalls.size(), 2u);
    EXPECT_EQ(keyCalls[1], std::make_pair(0x1E, 0));

    // Pressed and let go between two frames: down until the next frame is shown, so that a screen reading the
    // key state once a frame sees the press.
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false);
    // The second pump finds an empty queue; it shows that pumping alone does not let the delayed
    // release through.
    sysProcessEvents();
    sysProcessEvents();
    EXPECT_EQ(keyStatus[0x1E], 1) << "pumps without a frame keep it down";
    // The third call is the new press. The callback for the release is held back together with the
    // key state.
    EXPECT_EQ(keyCalls.size(), 3u);
    // Showing the frame only permits the release; the pump after it carries it out and makes the
    // fourth call.
    showframe(0);
    sysProcessEvents();
    EXPECT_EQ(keyStatus[0x1E], 0) << "up at the pump after the frame";
    ASSERT_EQ(keyCalls.size(), 4u);
    EXPECT_EQ(keyCalls[3], std::make_pair(0x1E, 0));
}

TEST_F(Input, KeyTranslationRows)
{
    // A code of 0 means that the engine has no code for the key. Keys that double a keypad key
    // have its code plus 0x80: the keypad period is 0x53 and Delete is 0xD3.
    struct Row
    {
        SDL_Scancode sc;
        uint8_t code;
    } rows[] = {
        {SDL_SCANCODE_A, 0x1E},        {SDL_SCANCODE_Z, 0x2C},         {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_0, 0x0B},        {SDL_SCANCODE_F10, 0x44},       {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_GRAVE, 0x29},    {SDL_SCANCODE_KP_ENTER, 0x9C},  {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_0, 0x52},     {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_UP, 0xC8},       {SDL_SCANCODE_DELETE, 0xD3},    {SDL_SCANCODE_MENU, 0xDD},
        {SDL_SCANCODE_APPLICATION, 0}, {SDL_SCANCODE_PRINTSCREEN, 0},  {SDL_SCANCODE_NONUSHASH, 0},
        {SDL_SCANCODE_KP_CLEAR, 0x4C}, {SDL_SCANCODE_LGUI, 0xDB},      {SDL_SCANCODE_PAUSE, 0x59},
    };
    for (const Row &r : rows)
        EXPECT_EQ(inputKeyTranslation[r.sc], r.code) << SDL_GetScancodeName(r.sc);
}

TEST_F(Input, CharactersOfKeys)
{
    // inputCharForKey gives 0 for keys while text input is active, so it has to be off before the
    // table is run.
    SDL_StopTextInput();
    // The function is called directly on a built event, so neither the queue nor the ring is
    // involved. An expected character of 0 means the key types nothing. Ctrl with a letter gives
    // its place in the alphabet, so W, the 23rd letter, gives 23.
    struct Case
    {
        SDL_Scancode sc;
        SDL_Keycode sym;
        uint16_t mod;
        uint8_t ch;
        const char *why;
    } cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 13, "Return"},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 13, "keypad Enter"},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 27, "Escape"},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 8, "Backspace"},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, 9, "Tab"},
        {SDL_SCANCODE_W, SDLK_w, KMOD_LCTRL, 23, "left Ctrl+W"},
        {SDL_SCANCODE_W, SDLK_w, KMOD_LCTRL | KMOD_LSHIFT, 'W', "Ctrl+Shift+W is no control character"},
        {SDL_SCANCODE_W, SDLK_w, KMOD_RCTRL, 'w', "right Ctrl is not left Ctrl"},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 'A', "Shift"},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, 'A', "Caps Lock"},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 'a', "Shift and Caps Lock cancel"},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, '!', "Shift+1"},
        {SDL_SCANCODE_0, SDLK_0, KMOD_LSHIFT, ')', "Shift+0"},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, '?', "Shift+/"},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_LSHIFT, '"', "Shift+'"},
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LSHIFT, '|', "Shift+\\"},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, ';', "plain symbol"},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, 0, "keypad digit without Num Lock"},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, '7', "keypad digit with Num Lock"},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, '.', "keypad period with Num Lock"},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, '/', "keypad divide always"},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, '+', "keypad plus always"},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, 0, "the console toggle key's character"},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_LSHIFT, 0, "the toggle key also with Shift"},
        {SDL_SCANCODE_A, 0xE9, KMOD_NONE, 0, "symbols above 127"},
    };
    for (const Case &c : cases)
    {
        // A fresh zeroed event for each row keeps the modifiers of one case out of the next.
        SDL_KeyboardEvent k = {};
        k.keysym.scancode = c.sc;
        k.keysym.sym = c.sym;
        k.keysym.mod = c.mod;
        EXPECT_EQ(inputCharForKey(&k), c.ch) << c.why;
    }
    // The same key that types an 'a' above must now give 0, or each letter would arrive twice,
    // once from the key and once from the text event.
    SDL_StartTextInput();
    SDL_KeyboardEvent k = {};
    k.keysym.scancode = SDL_SCANCODE_A;
    k.keysym.sym = SDLK_a;
    EXPECT_EQ(inputCharForKey(&k), 0) << "while text input is active the text comes as text events";
    // Leaves text input off, as the tests that type through key events need it.
    SDL_StopTextInput();
}

TEST_F(Input, TextEventsSkipTheToggleCharacter)
{
    // Only the backquote is dropped, not the whole event, so the characters on both sides of it
    // survive.
    pushText("ab`c");
    sysProcessEvents();
    EXPECT_EQ(drainChars(), "abc");
}

TEST_F(Input, CharacterRingHoldsSixtyThree)
{
    // This queues 80 characters. One slot of the ring always stays free, because otherwise a full
    // ring would look the same as an empty one.
    for (int i = 0; i < 20; i++)
        pushText("abcd");
    sysProcessEvents();
    std::string s = drainChars();
    EXPECT_EQ(s.size(), 63u) << "the ring is full when write + 1 equals read";
    // When the ring is full, new characters are lost and old ones kept. Had the oldest 17 been
    // overwritten instead, the text would begin with 'b'.
    EXPECT_EQ(s.substr(0, 8), "abcdabcd");
    EXPECT_EQ(inputNextChar(), 0);
    // A character is waiting in the ring when it is reset, so the 0 that follows comes from the
    // reset.
    pushText("x");
    sysProcessEvents();
    inputResetCharQueue();
    EXPECT_EQ(inputNextChar(), 0) << "reset empties the ring";
}

TEST_F(Input, PauseStaysDownAfterItsRelease)
{
    pushKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, false);
    sysProcessEvents();
    // 0x59 is the code that the translation table gives for Pause.
    EXPECT_EQ(keyStatus[0x59], 1) << "the game clears Pause itself";
}

TEST_F(Input, TogglingTheConsoleReleasesHeldKeys)
{
    // A is still held when the toggle key arrives in the same pump, which is the situation the
    // release is meant for.
    pushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, true);
    sysProcessEvents();
    if (!osdCapturesInput())
    {
        // The toggle key is let go before skipping, so it does not stay held for the tests that
        // follow.
        pushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, false);
        sysProcessEvents();
        GTEST_SKIP() << "the console's key handling is not linked into this build";
    }
    EXPECT_EQ(keyStatus[0x1E], 0) << "A is released when the console opens";
    // At least the press and the release of A are expected; the last call has to be the release.
    ASSERT_GE(keyCalls.size(), 2u);
    EXPECT_EQ(keyCalls.back(), std::make_pair(0x1E, 0));
    EXPECT_EQ(drainChars(), "a") << "the toggle key types nothing";
    // Release, press and release again: the second press closes the console, so later tests get
    // their keys back.
    pushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, false);
    pushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, true);
    pushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE, false);
    sysProcessEvents();
}

TEST_F(Input, MouseButtons)
{
    // Button number n has bit 1 << (n - 1). Numbers 5 and 6, bits 0x10 and 0x20, belong to the
    // wheel, which is why the second extra button is number 7 with bit 0x40.
    struct Case
    {
        uint8_t sdlButton;
        int32_t bit, number;
    } cases[] = {
        {SDL_BUTTON_LEFT, 0x01, 1}, {SDL_BUTTON_RIGHT, 0x02, 2}, {SDL_BUTTON_MIDDLE, 0x04, 3},
        {SDL_BUTTON_X1, 0x08, 4},   {SDL_BUTTON_X2, 0x40, 7},
    };
    for (const Case &c : cases)
    {
        mouseCalls.clear();
        pushButton(c.sdlButton, true);
        sysProcessEvents();
        EXPECT_EQ(inputMouseButtonBits(), c.bit) << "button " << (int)c.sdlButton;
        // Press and release are pumped separately so that the bit can be seen set and then
        // cleared.
        pushButton(c.sdlButton, false);
        sysProcessEvents();
        EXPECT_EQ(inputMouseButtonBits(), 0);
        ASSERT_EQ(mouseCalls.size(), 2u);
        EXPECT_EQ(mouseCalls[0], std::make_pair(c.number, 1));
        EXPECT_EQ(mouseCalls[1], std::make_pair(c.number, 0));
    }
    pushButton(6, true); // beyond the fifth button: ignored
    sysProcessEvents();
    EXPECT_EQ(inputMouseButtonBits(), 0);

    // The button is never released before the pointer leaves, so the 0 comes from the pointer
    // being outside.
    pushButton(SDL_BUTTON_LEFT, true);
    pushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    sysProcessEvents();
    EXPECT_EQ(inputMouseButtonBits(), 0) << "no buttons while the pointer is outside the window";
    // Releases the button and brings the pointer back, so neither state outlasts the test.
    pushButton(SDL_BUTTON_LEFT, false);
    pushWindowEvent(SDL_WINDOWEVENT_ENTER);
    sysProcessEvents();
}

// inputMouseClickStep advances the state as well as reporting it, so the number and order of the
// calls matter. The first call after a press returns 1 and moves the state to 2, where it stays
// while the button is held. The release sets 3, which counts as down for one more call and then
// ends.
TEST_F(Input, ClickStates)
{
    EXPECT_EQ(inputMouseClickStep(), 0);
    pushButton(SDL_BUTTON_LEFT, true);
    sysProcessEvents();
    EXPECT_EQ(inputMouseClickStep(), 1) << "pressed";
    EXPECT_EQ(mouse.clickState, 2);
    EXPECT_EQ(inputMouseClickStep(), 1) << "held";
    pushButton(SDL_BUTTON_LEFT, false);
    sysProcessEvents();
    EXPECT_EQ(mouse.clickState, 3);
    EXPECT_EQ(inputMouseClickStep(), 1) << "just released";
    EXPECT_EQ(inputMouseClickStep(), 0);
}

// SDL reports a wheel step as a single event with no release. The module holds the wheel bit like
// a pressed button until a reader sets inputMouseWheelRead, and the next pump then lets it go.
TEST_F(Input, WheelIsReleasedAfterTheControlLibraryReadIt)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    SDL_PushEvent(&e);
    sysProcessEvents();
    // The mask 0x30 covers both wheel bits: 0x10 for up, reported as button 5, and 0x20 for down,
    // reported as button 6.
    EXPECT_EQ(mouse.buttons & 0x30, 0x10);
    ASSERT_EQ(mouseCalls.size(), 1u);
    EXPECT_EQ(mouseCalls[0], std::make_pair(5, 1));
    sysProcessEvents();
    EXPECT_EQ(mouse.buttons & 0x30, 0x10) << "held until the control library has read it";
    // Stands in for the control library. The next pump clears the bit, reports the release and
    // resets this flag, so one read releases one step.
    inputMouseWheelRead = 1;
    sysProcessEvents();
    EXPECT_EQ(mouse.buttons & 0x30, 0);
    ASSERT_EQ(mouseCalls.size(), 2u);
    EXPECT_EQ(mouseCalls[1], std::make_pair(5, 0));
    EXPECT_EQ(inputMouseWheelRead, 0);

    // The direction comes from the sign; a step of -2 sets the same kind of single bit as a step
    // of one would.
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    sysProcessEvents();
    EXPECT_EQ(mouse.buttons & 0x30, 0x20);
    EXPECT_EQ(mouseCalls.back(), std::make_pair(6, 1));
}

TEST_F(Input, MotionAccumulatesOnlyWhileCaptured)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 50;
    e.motion.xrel = 3;
    e.motion.yrel = -2;
    // The absolute position follows the event even without capture, while the relative part must
    // be dropped.
    mouse.captured = 0;
    SDL_PushEvent(&e);
    sysProcessEvents();
    EXPECT_EQ(mouse.absX, 100);
    EXPECT_EQ(mouse.absY, 50);
    int32_t x, y;
    inputTakeMouseMotion(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    mouse.captured = 1; // the dummy driver refuses relative mode; stand in for a granted capture
    // SDL copies the event into its queue, so the same one can be pushed twice. Two steps of (3,
    // -2) add up to (6, -4).
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);
    sysProcessEvents();
    inputTakeMouseMotion(&x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, -4);
    // Taking the motion also clears it, so a second call without new events must return nothing.
    inputTakeMouseMotion(&x, &y);
    EXPECT_EQ(x, 0) << "taken motion is zeroed";
    mouse.captured = 0;
}

TEST_F(Input, ScreenPositionOnTheVirtualScreen)
{
    // The last argument of 2 makes the drawn view half the window size, 640 x 360. Mouse positions
    // stay in window pixels, so (640, 360) is the centre of the window.
    ASSERT_EQ(videoEnter3DMode(0, 1280, 720, 8, 2), 0);
    ASSERT_EQ(xdim, 640);
    ASSERT_EQ(ydim, 360);
    // The offset is a global of the renderer, so it is put back after the loop.
    const int32_t savedOffset = rotatespriteYOffset;
    for (int32_t offset : {0, 7 << 16})
    {
        rotatespriteYOffset = offset;
        mouse.absX = 640;
        mouse.absY = 360;
        int32_t x = 0, y = 0;
        ASSERT_EQ(inputMouseScreenPosition(&x, &y), 1);
        // Positions are 16.16 fixed point on a 320 x 200 screen, so the centre is (160, 100). With
        // an offset of 7 << 16 the expected y is 93 << 16.
        EXPECT_EQ(x, 160 << 16);
        EXPECT_EQ(y, (100 << 16) - offset);
    }
    rotatespriteYOffset = savedOffset;
    mouse.absX = 0;
    mouse.absY = 0;
    int32_t x, y;
    ASSERT_EQ(inputMouseScreenPosition(&x, &y), 1);
    // The view is 240 * 640 / 360 = 426.67 units wide. Half of that is 213.33, so the left edge
    // lies 53.33 units left of 0. The product is about ten thousand million before the division,
    // which is why it is computed in 64 bits.
    EXPECT_EQ(x, -((int32_t)((int64_t)240 * 65536 * 640 / 360) / 2 - (160 << 16))) << "the left edge of the 16:9 view";
    // The pointer is left outside on purpose; the next SetUp sends the enter event again.
    pushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    sysProcessEvents();
    EXPECT_EQ(inputMouseScreenPosition(&x, &y), 0) << "no position outside the window";
}

TEST_F(Input, QuitEvent)
{
    // The flag stays set once a quit has arrived, so it is cleared before the check and again
    // after it for the other tests.
    sysQuitRequested = 0;
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_EQ(sysProcessEvents(), -1);
    EXPECT_EQ(sysQuitRequested, 1);
    sysQuitRequested = 0;
}

// The press is reported while it is still in the queue, and it is still there for the pump
// afterwards. Once processed it no longer counts as pending, although the key is held.
TEST_F(Input, KeyDownPending)
{
    EXPECT_EQ(inputKeyDownPending(), 0);
    pushKey(SDL_SCANCODE_B, SDLK_b, KMOD_NONE, true);
    EXPECT_EQ(inputKeyDownPending(), 1);
    sysProcessEvents();
    EXPECT_EQ(inputKeyDownPending(), 0);
}

TEST_F(Input, KeyNamesComeFromSdl)
{
    EXPECT_STREQ(inputKeyNames[0x1E], "A");
    EXPECT_STREQ(inputKeyNames[0x39], "Space");
    // The keypad's 5 and Clear both translate to 0x4C. SDL numbers the 5 lower, so its name is the
    // one kept.
    EXPECT_STREQ(inputKeyNames[0x4C], "Keypad 5") << "the lowest scan code of a shared engine code names it";
}

// ---- controllers on virtual joysticks -------------------------------------------------------------------

class Controllers : public Input
{
  protected:
    // The test's own handle, through which it sets axes, buttons and hats. It is separate from the
    // one the input module opens.
    SDL_Joystick *device = nullptr;
    // Stays -1 until a device is attached, which tells TearDown whether there is one to detach.
    int index = -1;
    // Must run before inputOpenControllers, which looks for devices only when called. With mapped
    // set the device appears as a game controller, otherwise as a plain joystick.
    void attach(SDL_JoystickType type, int axes, int buttons, int hats, bool mapped)
    {
        // SDL drops joystick input while no window has keyboard focus, and the dummy driver's never has.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        ASSERT_GE(index, 0) << SDL_GetError();
        if (mapped)
        {
            // SDL finds a mapping by the device's GUID, so the text has to begin with the GUID of
            // this very device.
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
            std::string mapping = std::string(guid) +
                                  ",Virtual Pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                                  "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
                                  "dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
                                  "righttrigger:a5,";
            // SDL returns 1 for a new mapping and 0 for an updated one, so a second test attaching
            // the same kind of device passes too.
            ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        }
        // Makes sure that SDL sees the device as the kind the test wants, since the module takes a
        // different path for each.
        ASSERT_EQ(SDL_IsGameController(index) == SDL_TRUE, mapped);
        device = SDL_JoystickOpen(index);
        ASSERT_NE(device, nullptr);
    }
    // The order goes from users to owner: the module lets go of its handle, then the test closes
    // its own, and only then is the device removed. The base class closes the controllers once
    // more, so a repeated close must do no harm.
    void TearDown() override
    {
        inputCloseControllers();
        if (device)
            SDL_JoystickClose(device);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        Input::TearDown();
    }
    // Both values are in ten-thousandths of the full axis range. A dead zone of 0 with a
    // saturation of 10000 passes raw values through unchanged.
    void setDeadZones(uint16_t dead, uint16_t saturation)
    {
        for (int i = 0; i < JOYSTICK_MAX_AXES; i++)
        {
            joystick.deadZone[i] = dead;
            joystick.saturation[i] = saturation;
        }
    }
};

TEST_F(Controllers, GameControllerAxesAndButtons)
{
    // Six axes and fifteen buttons match a0 to a5 and b0 to b14 in the mapping; the D-pad is among
    // the buttons, so there are no hats.
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, true);
    ConsoleCapture capture;
    inputOpenControllers();
    std::string text = capture.take();
    EXPECT_NE(text.find("Game controllers:\n  1. "), std::string::npos) << text;
    EXPECT_NE(text.find("Using controller "), std::string::npos) << text;
    EXPECT_TRUE(inputDevices & INPUT_JOYSTICK);
    EXPECT_EQ(joystick.isGameController, 1);
    EXPECT_EQ(joystick.axisCount, 6);
    EXPECT_EQ(joystick.buttonCount, 15);
    EXPECT_EQ(joystick.hatCount, 0);

    setDeadZones(1000, 9000);
    // With 1000 and 9000 the dead zone ends near raw 3276 and saturation begins near 29490. Raw
    // 16384 becomes 16384 * 10000 / 9000 = 18204; the dead zone is not subtracted. Full deflection
    // is limited to 32767 either way, so -32768 gives -32767.
    struct Case
    {
        int16_t raw;
        int32_t expected;
        const char *why;
    } cases[] = {
        {16384, 18204, "between dead zone and saturation: raw x 10000 / saturation"},
        {2000, 0, "inside the dead zone"},
        {32767, 32767, "beyond the saturation"},
        {-32768, -32767, "beyond it, negative"},
    };
    for (const Case &c : cases)
    {
        // SDL applies a virtual value at its next joystick update, so the pump has to come before
        // the check.
        SDL_JoystickSetVirtualAxis(device, 0, c.raw);
        sysProcessEvents();
        EXPECT_EQ(joystick.axes[0], c.expected) << c.why;
    }

    SDL_JoystickSetVirtualButton(device, 9, SDL_PRESSED);
    sysProcessEvents();
    EXPECT_EQ(joystick.buttons, 1 << 9);
    int32_t bits = 0;
    inputJoystickButtonBits(&bits);
    EXPECT_EQ(bits, 1 << 9);
    SDL_JoystickSetVirtualButton(device, 9, SDL_RELEASED);
    sysProcessEvents();
    EXPECT_EQ(joystick.buttons, 0);

    // The first argument selects the kind, 0 for axes, 1 for buttons and 2 for hats; the second is
    // the index within it. An index at or past the count gives null, as button 15 of 15 does.
    EXPECT_STREQ(inputControllerElementName(1, 9), "Left Shoulder");
    EXPECT_STREQ(inputControllerElementName(1, 14), "D-Pad Right");
    EXPECT_STREQ(inputControllerElementName(0, 4), "Left Trigger");
    EXPECT_EQ(inputControllerElementName(1, 15), nullptr);
    EXPECT_EQ(inputControllerElementName(2, 0), nullptr) << "a game controller has no hats";
}

TEST_F(Controllers, WithoutFocusNothingMoves)
{
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0, true);
    ConsoleCapture quiet;
    inputOpenControllers();
    // With no dead zone and no scaling, the 0 expected below can only be due to the lost focus.
    // SDL itself still delivers the input because attach sets the background hint.
    setDeadZones(0, 10000);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    sysProcessEvents();
    SDL_JoystickSetVirtualButton(device, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(device, 1, 20000);
    sysProcessEvents();
    EXPECT_EQ(joystick.buttons, 0);
    EXPECT_EQ(joystick.axes[1], 0);
}

TEST_F(Controllers, PlainJoystickHatsAndButtons)
{
    // Without a mapping the device is opened as a plain joystick, and its elements get numbered
    // names.
    attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1, false);
    ConsoleCapture capture;
    inputOpenControllers();
    std::string text = capture.take();
    EXPECT_NE(text.find("Using joystick "), std::string::npos) << text;
    EXPECT_NE(text.find("Joystick 1 has 2 axes, 4 buttons, and 1 hat(s).\n"), std::string::npos) << text;
    EXPECT_EQ(joystick.isGameController, 0);
    EXPECT_EQ(joystick.hats[0], -1) << "hats start centred";

    // Angles are in hundredths of a degree, clockwise from up, so right is 9000. Centred needs -1
    // because 0 already means up.
    struct Hat
    {
        uint8_t value;
        int32_t angle;
    } hats[] = {
        {SDL_HAT_UP, 0},        {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},  {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 27500},
        {SDL_HAT_CENTERED, -1},
    };
    for (const Hat &h : hats)
    {
        SDL_JoystickSetVirtualHat(device, 0, h.value);
        sysProcessEvents();
        EXPECT_EQ(joystick.hats[0], h.angle) << "hat value " << (int)h.value;
    }

    // The table ends with the hat centred, and bit 3 must be the only one set.
    SDL_JoystickSetVirtualButton(device, 3, SDL_PRESSED);
    sysProcessEvents();
    EXPECT_EQ(joystick.buttons, 1 << 3);

    setDeadZones(0, 10000);
    SDL_JoystickSetVirtualAxis(device, 1, -16384);
    sysProcessEvents();
    EXPECT_EQ(joystick.axes[1], -16384 * 10000 / 10000);

    // A plain joystick's names are built from the kind and an index that starts at 0, so with two
    // axes index 2 is already past the end.
    EXPECT_STREQ(inputControllerElementName(0, 1), "Axis 1");
    EXPECT_STREQ(inputControllerElementName(1, 3), "Button 3");
    EXPECT_STREQ(inputControllerElementName(2, 0), "Hat 0");
    EXPECT_EQ(inputControllerElementName(0, 2), nullptr);
}

TEST_F(Controllers, NoDevices)
{
    // Nothing is attached here, so device and index keep their initial values and TearDown skips
    // them.
    ConsoleCapture capture;
    inputOpenControllers();
    EXPECT_NE(capture.take().find("No game controllers found\n"), std::string::npos);
    EXPECT_FALSE(inputDevices & INPUT_JOYSTICK);
}

} // namespace

namespace
{

// Runs fn in a child process working in a fresh folder; returns its exit status.
template <typename Fn> int inFolder(const char *name, Fn fn)
{
    // The name ends up inside single quotes in a shell command that deletes the folder, so it must
    // be a plain folder name without quotes.
    std::string dir = std::string(THORNVEL_BINARY_DIR) + "/tests/platform-scratch/" + name;
    std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(command.c_str()) != 0)
        return -1;
    // Without this the child would inherit a copy of any text still buffered and could print it a
    // second time.
    fflush(stdout);
    // The child has its own working directory and its own copy of all globals, so whatever fn
    // starts or changes there does not reach the other tests.
    pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(99);
        fn();
        // _exit ends the child at once, without the exit handlers copied from the parent and
        // without going on to run the remaining tests.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1, so a crash fails the
    // caller's check for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ControllerDatabase, ReadThroughTheGroupFiles)
{
    // An empty file and an absent one should behave alike: the database is not loaded, and no
    // failure is printed.
    struct Case
    {
        const char *name;
        const char *content; // null: no file
        bool loaded;
    } cases[] = {
        {"db-present", "03000000de2800000112000001000000,Test Pad,a:b0,b:b1,platform:Linux,\n", true},
        {"db-empty", "", false},
        {"db-absent", nullptr, false},
    };
    for (const Case &c : cases)
    {
        int status = inFolder(c.name,
                              [&]
                              {
                                  // The file has to be in place before the platform starts and the
                                  // input module looks for it.
                                  if (c.content)
                                  {
                                      FILE *f = fopen("gamecontrollerdb.txt", "w");
                                      fputs(c.content, f);
                                      fclose(f);
                                  }
                                  platformStart();
                                  ConsoleCapture capture;
                                  inputInitialize();
                                  std::string text = capture.take();
                                  bool loaded = text.find("Loaded game controller database\n") != std::string::npos;
                                  bool failed =
                                      text.find("Failed loading game controller database") != std::string::npos;
                                  // A failed gtest check in the child would not reach the parent,
                                  // so the result travels as exit status 3. Reaching the end of
                                  // the function gives 0.
                                  if (loaded != c.loaded || failed)
                                      _exit(3);
                              });
        EXPECT_EQ(status, 0) << c.name << ": the database should " << (c.loaded ? "" : "not ") << "be loaded";
    }
}

} // namespace
