// Input and events of thornvel-gl: the key map, the event pump, focus and grab, the mouse, the first joystick,
// and the control library's two analog-axis helpers.
#include "sdl12layer.h"

#include "osd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns SDL 1.2 events into the key, mouse and joystick state that the rest of the program reads.
// sysProcessEvents drives it: it ends wheel presses, then polls the queue, where keys pass the
// console first and other events go to sysHandleInputEvent. Mouse motion adds up until it is
// taken, and button bits stay until released or cleared. The key table must be filled before
// inputInitialize, which derives the key names from it. The mouse grab depends on three flags in
// mouse12: active, enabled and grabbed.
uint8_t sysQuitRequested = 0;
uint8_t keyTranslation[256];
// Its constructor fills the table with the identity during static initialization, before main
// runs.
static struct KeyTranslationInit
{
    KeyTranslationInit()
    {
        for (int i = 0; i < 256; i++)
            keyTranslation[i] = (uint8_t)i;
    }
} keyTranslationInit;

// Indexed by SDL key symbol; 0 means the key has no code, and handleKey then stops after the
// character.
uint8_t inputKeyFromSym[SDLK_LAST] = {};
// While set, the next sysProcessEvents ends the wheel presses; it is cleared again after each
// poll.
uint8_t inputMouseWheelRead = 0;
uint8_t inputDevices = 0;
// The capture last asked for through inputUpdateMouseCapture; inputMouseStart applies it.
uint8_t inputMouseWantedCapture = 0;
JoystickState joystick = {};
MouseState12 mouse12 = {};

namespace
{

// Process lifetime; the joystick stays open until inputCloseControllers.
struct InputState12
{
    SDL_Joystick *device = nullptr;
    char elementName[32] = {};
} in;

// Offers the event to the console as a character and then as a key. Only a positive answer from
// osdOnKey lets the key reach the key state and callback; 0 drops it, and -1 releases all keys.
void handleKey(const SDL_KeyboardEvent &key, bool down)
{
    // The unsigned comparison also turns a negative symbol into an out-of-range one, which gets
    // code 0.
    const int32_t code = (unsigned)key.keysym.sym < (unsigned)SDLK_LAST ? inputKeyFromSym[key.keysym.sym] : 0;
    const uint16_t unicode = key.keysym.unicode;
    // The character first: the console's key hook may open the console, which then takes the characters.
    if (code != osdToggleKey() && unicode && down && unicode < 128 && inputCharQueueHasRoom() &&
        osdOnChar(unicode & 0x7f))
        inputCharQueuePut((uint8_t)(unicode & 0x7f));
    if (!code)
        return;
    const int answer = osdOnKey(code, down ? 1 : 0);
    if (answer > 0)
    {
        if (down)
        {
            // Also true while a release is held back, so pressing again in that time cancels the
            // release and the callback hears no second press.
            if (keyStatus[code])
            {
                inputKeepKeyDown(code); // auto-repeat
                return;
            }
            inputRecordKey(code, 1);
            if (inputKeyCallback)
                inputKeyCallback(code, 1);
        }
        else
            inputReleaseKey(code);
    }
    else if (answer == -1)
        inputReleaseAllKeys();
}

// Drops or retakes the SDL grab with the focus but leaves mouse12.grabbed as it is, so that the
// grab can be restored when the focus returns.
int handleFocus(const SDL_ActiveEvent &active)
{
    mouse12.appActive = active.gain ? 1 : 0;
    if (mouse12.grabbed && mouse12.enabled)
    {
        SDL_ShowCursor(active.gain ? SDL_DISABLE : SDL_ENABLE);
        SDL_WM_GrabInput(active.gain ? SDL_GRAB_ON : SDL_GRAB_OFF);
    }
    if (active.state & SDL_APPMOUSEFOCUS)
        mouse12.focus = active.gain ? 1 : 0;
    return -1;
}

// Shifts an unsigned 1, because bit can be 31 for the last of 32 joystick buttons.
void setBit(int32_t *bits, int32_t bit, bool on)
{
    if (on)
        *bits |= (int32_t)(1u << bit);
    else
        *bits &= ~(int32_t)(1u << bit);
}

} // namespace

void inputFillKeyTranslation(void)
{
    // Symbols not listed below keep code 0 and so do nothing as keys.
    memset(inputKeyFromSym, 0, sizeof(inputKeyFromSym));
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // SDL numbers its letter symbols consecutively, so the table runs in alphabetical order.
    for (int i = 0; i < 26; i++)
        inputKeyFromSym[SDLK_a + i] = letters[i];
    for (int i = 0; i < 9; i++)
        inputKeyFromSym[SDLK_1 + i] = (uint8_t)(0x02 + i);
    // Set apart from the loop: SDL places 0 before 1, while its code follows that of 9 (0x02 + 8 =
    // 0x0A).
    inputKeyFromSym[SDLK_0] = 0x0B;
    for (int i = 0; i < 10; i++)
        inputKeyFromSym[SDLK_F1 + i] = (uint8_t)(0x3B + i);
    static const uint8_t keypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 10; i++)
        inputKeyFromSym[SDLK_KP0 + i] = keypad[i];
    // Symbols whose codes follow no run. Two symbols may share a code: SDLK_CLEAR and SDLK_KP5
    // both give 0x4C.
    static const struct
    {
        SDLKey sym;
        uint8_t code;
    } rows[] = {
        {SDLK_RETURN, 0x1C},       {SDLK_ESCAPE, 0x01},    {SDLK_BACKSPACE, 0x0E},   {SDLK_TAB, 0x0F},
        {SDLK_SPACE, 0x39},        {SDLK_MINUS, 0x0C},     {SDLK_EQUALS, 0x0D},      {SDLK_LEFTBRACKET, 0x1A},
        {SDLK_RIGHTBRACKET, 0x1B}, {SDLK_BACKSLASH, 0x2B}, {SDLK_SEMICOLON, 0x27},   {SDLK_QUOTE, 0x28},
        {SDLK_BACKQUOTE, 0x29},    {SDLK_COMMA, 0x33},     {SDLK_PERIOD, 0x34},      {SDLK_SLASH, 0x35},
        {SDLK_CAPSLOCK, 0x3A},     {SDLK_F11, 0x57},       {SDLK_F12, 0x58},         {SDLK_SCROLLOCK, 0x46},
        {SDLK_PAUSE, 0x59},        {SDLK_NUMLOCK, 0x45},   {SDLK_INSERT, 0xD2},      {SDLK_HOME, 0xC7},
        {SDLK_PAGEUP, 0xC9},       {SDLK_DELETE, 0xD3},    {SDLK_END, 0xCF},         {SDLK_PAGEDOWN, 0xD1},
        {SDLK_RIGHT, 0xCD},        {SDLK_LEFT, 0xCB},      {SDLK_DOWN, 0xD0},        {SDLK_UP, 0xC8},
        {SDLK_KP_PERIOD, 0x53},    {SDLK_KP_DIVIDE, 0xB5}, {SDLK_KP_MULTIPLY, 0x37}, {SDLK_KP_MINUS, 0x4A},
        {SDLK_KP_PLUS, 0x4E},      {SDLK_KP_ENTER, 0x9C},  {SDLK_LESS, 0x56},        {SDLK_MENU, 0xDD},
        {SDLK_SYSREQ, 0x54},       {SDLK_CLEAR, 0x4C},     {SDLK_LCTRL, 0x1D},       {SDLK_LSHIFT, 0x2A},
        {SDLK_LALT, 0x38},         {SDLK_LSUPER, 0xDB},    {SDLK_RCTRL, 0x9D},       {SDLK_RSHIFT, 0x36},
        {SDLK_RALT, 0xB8},         {SDLK_RSUPER, 0xDC},
    };
    for (const auto &r : rows)
        inputKeyFromSym[r.sym] = r.code;
}

// ---- start-up and devices ------------------------------------------------------------------

void inputLimitJoystickCounts(int32_t axes, int32_t buttons, int32_t hats, int32_t out[3])
{
    out[0] = std::min(std::max(axes, 0), JOYSTICK_MAX_AXES);
    // Button states are the bits of one 32-bit integer.
    out[1] = std::min(std::max(buttons, 0), 32);
    // Buttons plus four directions per hat may not exceed 36: 12 buttons leave room for (36 - 12)
    // / 4 = 6 hats, 32 buttons for one.
    out[2] = std::min(std::max(hats, 0), (36 - out[1]) / 4);
}

// Returns 0 on every path; whether a joystick was opened shows in inputDevices.
int inputInitialize(void)
{
    // The last argument 0 keeps a value the user has already set.
    setenv("SDL_HAS3BUTTONMOUSE", "1", 0);
    inputDevices = INPUT_KEYBOARD | INPUT_MOUSE;
    mouse12.grabbed = 0;
    memset(inputKeyNames, 0, sizeof(inputKeyNames));
    if (SDL_EnableKeyRepeat(250, 30) < 0)
        sysWriteFormatted("Error enabling keyboard repeat.\n");
    // Without this SDL leaves keysym.unicode at 0, and handleKey would never queue a character.
    SDL_EnableUNICODE(1);
    // From the top down, so that the lowest key symbol of a shared scan code names it.
    for (int sym = SDLK_LAST - 1; sym >= 0; sym--)
        if (uint8_t code = inputKeyFromSym[sym])
            snprintf(inputKeyNames[code], sizeof(inputKeyNames[code]), "%s", SDL_GetKeyName((SDLKey)sym));
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
        return 0;
    const int count = SDL_NumJoysticks();
    sysWriteFormatted("%d joystick(s) found\n", count);
    for (int i = 0; i < count; i++)
        sysWriteFormatted("  %d. %s\n", i + 1, SDL_JoystickName(i) ? SDL_JoystickName(i) : "");
    // Only the first joystick is opened, though all are listed.
    in.device = count > 0 ? SDL_JoystickOpen(0) : nullptr;
    if (!in.device)
        return 0;
    SDL_JoystickEventState(SDL_ENABLE);
    inputDevices |= INPUT_JOYSTICK;
    int32_t counts[3];
    inputLimitJoystickCounts(SDL_JoystickNumAxes(in.device), SDL_JoystickNumButtons(in.device),
                             SDL_JoystickNumHats(in.device), counts);
    joystick.axisCount = counts[0];
    joystick.buttonCount = counts[1];
    joystick.hatCount = counts[2];
    sysWriteFormatted("Joystick 1 has %d axes, %d buttons, and %d hat(s).\n", joystick.axisCount, joystick.buttonCount,
                      joystick.hatCount);
    // The tables are fixed arrays of the largest counts: nothing to allocate.
    for (int32_t &a : joystick.axes)
        a = 0;
    // -1 is the centred hat, as inputHatAngle reports it; 0 would mean up.
    for (int32_t &h : joystick.hats)
        h = -1;
    joystick.buttons = 0;
    return 0;
}

void inputOpenControllers(void) {}

void inputCloseControllers(void)
{
    // Must come before enabled is cleared: with the mouse disabled, inputSetMouseCapture merely
    // records the wish and the SDL grab would stay.
    inputSetMouseCapture(0);
    mouse12.enabled = 0;
    if (in.device)
        SDL_JoystickClose(in.device);
    in.device = nullptr;
    inputDevices &= (uint8_t)~INPUT_JOYSTICK;
    // With counts of 0 the event handler ignores any joystick events still queued.
    joystick.axisCount = joystick.buttonCount = joystick.hatCount = 0;
}

// Both values are in the 0 to 10000 scale that inputAxisValue compares against, not in SDL's raw
// units.
void inputSetAxisDeadZone(int32_t axis, uint16_t deadZone, uint16_t saturation)
{
    if (axis < 0 || axis >= JOYSTICK_MAX_AXES)
        return;
    joystick.deadZone[axis] = deadZone;
    joystick.saturation[axis] = saturation;
}

// The text lives in one shared buffer, so the next successful call overwrites it.
const char *inputControllerElementName(int32_t kind, int32_t index)
{
    static const char *const formats[] = {"Axis %d", "Button %d", "Hat %d"};
    if (kind < 0 || kind > 2 || index < 0)
        return nullptr;
    const int32_t count = kind == 0 ? joystick.axisCount : kind == 1 ? joystick.buttonCount : joystick.hatCount;
    if (index > count)
        return nullptr;
    snprintf(in.elementName, sizeof(in.elementName), formats[kind], index);
    return in.elementName;
}

// ---- values of the joystick ----------------------------------------------------------------------

int32_t inputAxisValue(int32_t raw, uint16_t deadZone, uint16_t saturation)
{
    // Brings SDL's range to -10000..10000. For example, raw 16384 gives 5000; with a dead zone of
    // 1000 and a saturation of 8000 the result is 5000 * 10000 / 8000 = 6250.
    const int32_t v = raw * 10000 / 32767;
    // The dead zone is cut out without rescaling the rest, so the value jumps from 0 to about the
    // dead zone at its edge.
    if (std::abs(v) < deadZone)
        return 0;
    // An axis whose saturation was never set reads its value unscaled (a centred stick reads 0, not 10000).
    const int32_t s = saturation ? saturation : 10000;
    if (v >= s)
        return 10000;
    if (v <= -s)
        return -10000;
    return v * 10000 / s;
}

// Hundredths of a degree, clockwise from up.
int32_t inputHatAngle(uint8_t bits)
{
    switch (bits)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return -1; // centred, or up and down (left and right) at once
    }
}

// ---- the event pump -----------------------------------------------------------------------------

int sysHandleInputEvent(const SDL_Event *ev)
{
    switch (ev->type)
    {
    case SDL_QUIT:
        // The flag outlasts the return value, which a later event in the same poll can replace.
        sysQuitRequested = 1;
        return -1;
    case SDL_MOUSEMOTION:
        mouse12.absX = ev->motion.x;
        mouse12.absY = ev->motion.y;
        // Each movement puts the pointer back in the middle so that it never meets the window's
        // edge. The warp itself causes a motion event at the centre, which this test leaves out;
        // otherwise it would cancel the movement just added.
        if (mouse12.appActive && mouse12.grabbed && (ev->motion.x != videoWidth / 2 || ev->motion.y != videoHeight / 2))
        {
            mouse12.relX += ev->motion.xrel;
            mouse12.relY += ev->motion.yrel;
            SDL_WarpMouse((Uint16)(videoWidth / 2), (Uint16)(videoHeight / 2));
        }
        return 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const bool pressed = ev->type == SDL_MOUSEBUTTONDOWN;
        int32_t bit;
        switch (ev->button.button)
        {
        case 1:
            bit = 0;
            // 1 is a fresh press and 3 a release; inputMouseClickStep moves the state on as it is
            // read.
            mouse12.clickState = pressed ? 1 : 3;
            break;
        case 2:
            // SDL counts the middle button as 2 and the right one as 3; the bits have them the
            // other way round.
            bit = 2;
            break;
        case 3:
            bit = 1;
            break;
        case 8:
            bit = 3;
            break;
        case 9:
            bit = 6;
            break;
        case 4:
        case 5:
            // The wheel: the engine's event step sends the releases.
            if (!pressed)
                return 0;
            // Buttons 4 and 5 become bits 4 and 5, the masks 0x10 and 0x20 that sysProcessEvents
            // clears.
            bit = ev->button.button;
            break;
        default:
            return 0;
        }
        setBit(&mouse12.buttons, bit, pressed);
        // The callback counts from 1, so bit 0 is reported as button 1.
        if (inputMouseCallback)
            inputMouseCallback(bit + 1, pressed ? 1 : 0);
        return 0;
    }
    case SDL_JOYAXISMOTION:
        // The count was limited to the size of the arrays, so this check also guards the index.
        if (mouse12.appActive && ev->jaxis.axis < joystick.axisCount)
            joystick.axes[ev->jaxis.axis] =
                inputAxisValue(ev->jaxis.value, joystick.deadZone[ev->jaxis.axis], joystick.saturation[ev->jaxis.axis]);
        return 0;
    case SDL_JOYHATMOTION:
        if (mouse12.appActive && ev->jhat.hat < joystick.hatCount)
            joystick.hats[ev->jhat.hat] = inputHatAngle(ev->jhat.value);
        return 0;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (mouse12.appActive && ev->jbutton.button < joystick.buttonCount)
            setBit(&joystick.buttons, ev->jbutton.button, ev->type == SDL_JOYBUTTONDOWN);
        return 0;
    default:
        return 0;
    }
}

int sysPollSdlEvents(void)
{
    inputApplyHeldReleases();
    // Ends up as the answer to the last event that was not a key: a quit followed by a motion
    // returns 0.
    int result = 0;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
    {
        switch (ev.type)
        {
        case SDL_ACTIVEEVENT:
            // Other active events, such as the pointer alone leaving the window, fall through to
            // the handler's default and change nothing.
            if (ev.active.state & SDL_APPINPUTFOCUS)
                result = handleFocus(ev.active);
            else
                result = sysHandleInputEvent(&ev);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(ev.key, ev.type == SDL_KEYDOWN);
            break;
        default:
            result = sysHandleInputEvent(&ev);
            break;
        }
    }
    return result;
}

// The wheel has no lasting release of its own, so its bits are let go here, before polling, once
// they have been read. A turn arriving in this poll thus stays visible until a later call.
int sysProcessEvents(void)
{
    if (inputMouseWheelRead && mouse12.enabled)
    {
        if ((mouse12.buttons & 0x10) && inputMouseCallback)
            inputMouseCallback(5, 0);
        if ((mouse12.buttons & 0x20) && inputMouseCallback)
            inputMouseCallback(6, 0);
        mouse12.buttons &= ~0x30;
    }
    const int result = sysPollSdlEvents();
    inputMouseWheelRead = 0;
    timerAdvanceIfStarted();
    return result;
}

int inputKeyDownPending(void)
{
    SDL_PumpEvents();
    SDL_Event ev;
    // Peeks without removing, so the key press is still there for sysPollSdlEvents.
    return SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_KEYDOWNMASK) > 0 ? 1 : 0;
}

// ---- mouse -------------------------------------------------------------------------------------------

int inputSetMouseCapture(int32_t grab)
{
    // Reset even when the grab does not change, so motion from before the call is never reported
    // after it.
    mouse12.relX = mouse12.relY = 0;
    // Without focus or with the mouse disabled the wish is only recorded; handleFocus applies it
    // when focus comes back to an enabled mouse.
    if (!mouse12.appActive || !mouse12.enabled)
    {
        mouse12.grabbed = grab ? 1 : 0;
        return 0;
    }
    if ((grab != 0) == (mouse12.grabbed != 0))
        return 0;
    SDL_ShowCursor(grab ? SDL_DISABLE : SDL_ENABLE);
    const SDL_GrabMode wanted = grab ? SDL_GRAB_ON : SDL_GRAB_OFF;
    const SDL_GrabMode answer = SDL_WM_GrabInput(wanted);
    // Recorded only when SDL has granted the change, so the flag matches the real grab.
    if (answer == wanted)
        mouse12.grabbed = grab ? 1 : 0;
    return (int)answer;
}

void inputUpdateMouseCapture(int32_t flags)
{
    // Bit 2 asks for the cursor alone to be updated. Console_OnShow passes 2 or 3, so showing or
    // hiding the console leaves the capture as it is.
    if (!(flags & 2))
    {
        inputSetMouseCapture((flags & 0xff) != 0);
        inputMouseWantedCapture = mouse12.grabbed;
    }
    SDL_ShowCursor(osdCapturesInput() ? SDL_ENABLE : SDL_DISABLE);
}

void inputMouseStart(void)
{
    // Set first, as inputSetMouseCapture takes no grab while the mouse is disabled.
    mouse12.enabled = 1;
    inputSetMouseCapture(inputMouseWantedCapture);
}

void inputMouseStop(void)
{
    // Needs the mouse still enabled to let go of the SDL grab.
    inputSetMouseCapture(0);
    mouse12.enabled = 0;
}

int32_t inputMouseButtonBits(void)
{
    return mouse12.enabled ? mouse12.buttons : 0;
}

void inputClearMouseButtons(int32_t bits)
{
    mouse12.buttons &= ~bits;
}

void inputTakeMouseMotion(int32_t *x, int32_t *y)
{
    *x = mouse12.relX;
    *y = mouse12.relY;
    // Taking the motion clears it, so each movement is counted once.
    mouse12.relX = mouse12.relY = 0;
}

// Reports 1 from press until one call after the release. A click that begins and ends between two
// calls leaves state 3 and is still seen once.
int inputMouseClickStep(void)
{
    switch (mouse12.clickState)
    {
    case 1:
        mouse12.clickState = 2;
        return 1;
    case 2:
        return 1;
    case 3:
        mouse12.clickState = 0;
        return 1;
    default:
        return 0;
    }
}

// The menus' pointer is thornvel's; this program's menus are driven by keys and buttons.
int inputMouseScreenPosition(int32_t *, int32_t *)
{
    return 0;
}

void inputJoystickButtonBits(int32_t *bits)
{
    *bits = mouse12.appActive ? joystick.buttons : 0;
}

// ---- the control library's analog-axis helpers ------------------------------------------------------

void Control_ApplyAnalogAxis(int32_t value, int32_t function, int32_t totals[6])
{
    // Function 0 the fourth total, 1 the first, 2 the fifth, 3 the second, 4 the sixth, 5 the third.
    static const int8_t target[6] = {3, 0, 4, 1, 5, 2};
    if (function < 0 || function > 5)
        return;
    // Adds instead of assigning, so several axes can feed one function; function 2, for example,
    // goes to totals[4].
    totals[target[function]] += value;
}

// Uses two thresholds so that an axis near the limit does not flicker: beyond 512 it switches on,
// and it stays on until it falls to 128 or less. The readings 600, 200, 100, 200 give 1, 1, 0, 0,
// provided previous holds the record of the reading before.
void Control_UpdateDigitalAxis(ControlAxisRecord *current, const ControlAxisRecord *previous)
{
    const int32_t v = current->analog;
    const int32_t was = previous->digital;
    if (v < -512 || (v < -128 && was == -1))
        current->digital = -1;
    else if (v > 512 || (v > 128 && was == 1))
        current->digital = 1;
    else
        current->digital = 0;
}
