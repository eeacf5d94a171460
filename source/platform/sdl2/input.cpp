// Input and events: the key map, the event pump, key states, typed characters, the mouse, joysticks and
// game controllers.
#include "sdlayer.h"

#include "cache1d.h"
#include "frame.h"
#include "osd.h"
#include "rotatesprite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns SDL events into the key, character, mouse and joystick state that the engine reads.
// sysProcessEvents first ends the wheel presses that have been read, then has sysPollSdlEvents
// drain the SDL queue; that function handles keys, text, wheel and window changes, and passes
// other events to sysHandleInputEvent. A key becomes an engine code through inputKeyTranslation,
// is offered to the console, and reaches the game remapped by keyTranslation. The shared mouse and
// joystick structures hold state between calls, and mouse.focus gates joystick input as well.
// inputFillKeyTranslation has to run before inputInitialize, which takes the key names from that
// table.
uint8_t sysQuitRequested = 0;
// The engine sets it to the identity when it registers its cvars; it starts as the identity too.
uint8_t keyTranslation[256];
// The constructor of this static object fills the table during static initialisation, so key
// lookups work before any cvar exists.
static struct KeyTranslationInit
{
    KeyTranslationInit()
    {
        for (int i = 0; i < 256; i++)
            keyTranslation[i] = (uint8_t)i;
    }
} keyTranslationInit;

// Indexed by SDL scan code; 0 means that the key has no engine code.
uint8_t inputKeyTranslation[512] = {};
// While this is 0, sysProcessEvents keeps the wheel bits in mouse.buttons, so a wheel step
// survives until it has been read.
uint8_t inputMouseWheelRead = 0;
uint8_t inputDevices = 0;
JoystickState joystick = {};
MouseState mouse = {};
// The capture state that inputMouseStart restores after inputMouseStop.
uint8_t inputMouseWantedCapture = 0;

namespace
{

constexpr uint8_t kPauseKey = 0x59;

// Process lifetime; the devices are replaced by inputOpenControllers.
struct InputState
{
    // At most one of the two handles is non-null: a plain joystick is opened only when no game
    // controller could be, and closeDevices relies on that.
    SDL_GameController *controller = nullptr;
    SDL_Joystick *joystickDevice = nullptr;
    // Backs the names returned by inputControllerElementName, so each formatted name overwrites
    // the previous one.
    char elementName[32] = {};
} in;

// The character that the console toggle key types, or 0.
int32_t toggleCharacter(void)
{
    int32_t toggle = osdToggleKey();
    for (int sc = 0; sc < 512; sc++)
        if (inputKeyTranslation[sc] == toggle && toggle)
        {
            SDL_Keycode k = SDL_GetKeyFromScancode((SDL_Scancode)sc);
            // Only 7-bit key codes can be compared with a typed byte; a toggle key outside that
            // range counts as typing nothing.
            return k > 0 && k <= 127 ? (int32_t)k : 0;
        }
    return 0;
}

// The two strings pair up by position and must stay the same length: '2' is at index 6 in the
// first and gives '@' from index 6 of the second. A return of 0 lets the caller try its other
// rules.
uint8_t usShifted(SDL_Keycode sym)
{
    static const char from[] = "',-./1234567890;=[]\\`";
    static const char to[] = "\"<_>?!@#$%^&*();+{}|~";
    for (int i = 0; from[i]; i++)
        if (sym == from[i])
            return (uint8_t)to[i];
    return 0;
}

// Acts on the console's verdict for a key: a positive result passes it on to the game, -1 releases
// all keys, and 0 leaves the key state as it was. The code has already been through
// keyTranslation.
void afterConsole(int result, uint8_t code, bool pressed)
{
    if (result > 0)
    {
        if (pressed)
        {
            // A held key repeats its down event, so the callback runs only if the key was still
            // up; the state is tested before inputRecordKey is called.
            if (!keyStatus[code] && inputKeyCallback)
                inputKeyCallback(code, 1);
            inputRecordKey(code, 1);
        }
        else if (code != kPauseKey)
        {
            // Pause stays down until the game clears it.
            inputReleaseKey(code);
        }
    }
    else if (result == -1)
        inputReleaseAllKeys();
}

// Typing and key state are separate paths. The character is worked out first, so a key without an
// engine code can still type. The console sees the unmapped engine code, while the game gets the
// one remapped by keyTranslation.
void handleKey(const SDL_KeyboardEvent &key, bool pressed)
{
    // The mask keeps the index inside the 512 entries.
    uint8_t engineCode = inputKeyTranslation[key.keysym.scancode & 511];
    if (pressed && inputCharQueueHasRoom())
        if (uint8_t c = inputCharForKey(&key))
            if (int r = osdOnChar(c))
                inputCharQueuePut((uint8_t)r);
    if (!engineCode)
        return;
    int result = osdOnKey(engineCode, pressed ? 1 : 0);
    afterConsole(result, keyTranslation[engineCode], pressed);
}

void handleWindowEvent(const SDL_WindowEvent &w)
{
    switch (w.event)
    {
    case SDL_WINDOWEVENT_MOVED:
        // The position is remembered only when the setting asks for it, but the display index
        // below follows each move.
        if (r_windowpositioning)
        {
            videoWindowPosX = w.data1;
            videoWindowPosY = w.data2;
        }
        if (SDL_Window *win = SDL_GetWindowFromID(w.windowID))
        {
            int d = SDL_GetWindowDisplayIndex(win);
            // SDL returns a negative index on failure, and the last known display is then kept.
            if (d >= 0)
                r_displayindex = d;
        }
        // The window may have reached another display, so the mode list is marked stale before it
        // is collected again.
        videoLayer.modesValid = 0;
        videoCollectModes();
        break;
    case SDL_WINDOWEVENT_ENTER:
        mouse.inside = 1;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mouse.inside = 0;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        mouse.focus = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // Losing focus frees the pointer for the desktop and regaining it takes the pointer back.
        // wantCapture decides this, so a mouse that was meant to be free is not grabbed.
        if (mouse.enabled && mouse.wantCapture)
        {
            if (videoLayer.window)
                SDL_SetWindowGrab(videoLayer.window, mouse.focus ? SDL_TRUE : SDL_FALSE);
            SDL_SetRelativeMouseMode(mouse.focus ? SDL_TRUE : SDL_FALSE);
        }
        break;
    default:
        break;
    }
}

// The dead zone and saturation are in ten-thousandths of full deflection. With a dead zone of 1000
// and a saturation of 9500, raw 3000 becomes 915 and returns 0; raw 16384 becomes 5000 and returns
// 163840000 / 9500 = 17246; raw 32000 becomes 9765 and returns the full 32767.
int32_t axisValue(int32_t axis, int32_t raw)
{
    int32_t v = raw * 10000 / 32767;
    int32_t a = std::abs(v);
    if (a < joystick.deadZone[axis])
        return 0;
    // Since a is at least 0, passing this test means that the saturation is above 0, so the
    // division cannot be by zero.
    if (a < joystick.saturation[axis])
        return raw * 10000 / joystick.saturation[axis];
    // Raw -32768 also ends up as -32767, which keeps the range symmetric.
    return raw > 0 ? 32767 : raw < 0 ? -32767 : 0;
}

// Angles are in hundredths of a degree clockwise from up, so right-down, at 135 degrees, is 13500.
// -1 means centred, as 0 is already taken by up.
int32_t hatAngle(uint8_t value)
{
    switch (value)
    {
    case SDL_HAT_CENTERED:
        return -1;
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
        return 27500; // the control library takes it as left
    default:
        return -1;
    }
}

// Callers check the button against buttonCount, which is at most 32, so the shift stays within the
// word. The unsigned 1 keeps the shift for button 31 well defined.
void setButtonBit(int32_t button, bool pressed)
{
    if (pressed)
        joystick.buttons |= (int32_t)(1u << button);
    else
        joystick.buttons &= ~(int32_t)(1u << button);
}

void closeDevices(void)
{
    if (in.controller)
        SDL_GameControllerClose(in.controller);
    else if (in.joystickDevice)
        SDL_JoystickClose(in.joystickDevice);
    in.controller = nullptr;
    in.joystickDevice = nullptr;
    joystick.isGameController = 0;
    // With the counts at zero, the range checks in sysHandleInputEvent reject events still queued
    // from the closed device.
    joystick.axisCount = joystick.buttonCount = joystick.hatCount = 0;
}

// The order is that of SDL_GameControllerButton, because the event's button number is used as the
// index; the axis names below follow SDL_GameControllerAxis in the same way.
const char *const kControllerButtons[] = {"A",
                                          "B",
                                          "X",
                                          "Y",
                                          "Back",
                                          "Guide",
                                          "Start",
                                          "Left Stick",
                                          "Right Stick",
                                          "Left Shoulder",
                                          "Right Shoulder",
                                          "D-Pad Up",
                                          "D-Pad Down",
                                          "D-Pad Left",
                                          "D-Pad Right"};
const char *const kControllerAxes[] = {"Left Stick X-Axis",  "Left Stick Y-Axis", "Right Stick X-Axis",
                                       "Right Stick Y-Axis", "Left Trigger",      "Right Trigger"};

} // namespace

void inputFillKeyTranslation(void)
{
    memset(inputKeyTranslation, 0, sizeof(inputKeyTranslation));
    // In alphabetical order, since SDL numbers the scan codes from A to Z consecutively; the
    // engine codes follow the rows of the keyboard and so need a table.
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; i++)
        inputKeyTranslation[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 9; i++)
        inputKeyTranslation[SDL_SCANCODE_1 + i] = (uint8_t)(0x02 + i);
    // SDL places 0 after 9, and its engine code also follows that of 9 (0x0A), but the loop's
    // formula starts at key 1 and stops at 9.
    inputKeyTranslation[SDL_SCANCODE_0] = 0x0B;
    for (int i = 0; i < 10; i++)
        inputKeyTranslation[SDL_SCANCODE_F1 + i] = (uint8_t)(0x3B + i);
    // In SDL's scan code order: keypad 1 to 9, then 0, then the period.
    static const uint8_t keypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
    for (int i = 0; i < 11; i++)
        inputKeyTranslation[SDL_SCANCODE_KP_1 + i] = keypad[i];
    // Keys that fit no run. The high bit tells twin keys apart: left Ctrl is 0x1D and right Ctrl
    // 0x9D, Return is 0x1C and keypad Enter 0x9C. Several scan codes may share an engine code, as
    // both clear keys do with keypad 5 (0x4C).
    static const struct
    {
        SDL_Scancode scancode;
        uint8_t code;
    } rows[] = {
        {SDL_SCANCODE_RETURN, 0x1C},       {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_BACKSPACE, 0x0E},    {SDL_SCANCODE_TAB, 0x0F},
        {SDL_SCANCODE_SPACE, 0x39},        {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D},       {SDL_SCANCODE_LEFTBRACKET, 0x1A},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_BACKSLASH, 0x2B},
        {SDL_SCANCODE_SEMICOLON, 0x27},    {SDL_SCANCODE_APOSTROPHE, 0x28},
        {SDL_SCANCODE_GRAVE, 0x29},        {SDL_SCANCODE_COMMA, 0x33},
        {SDL_SCANCODE_PERIOD, 0x34},       {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},     {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},          {SDL_SCANCODE_SCROLLLOCK, 0x46},
        {SDL_SCANCODE_PAUSE, 0x59},        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_INSERT, 0xD2},       {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_PAGEUP, 0xC9},       {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_END, 0xCF},          {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_RIGHT, 0xCD},        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_DOWN, 0xD0},         {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
        {SDL_SCANCODE_KP_MINUS, 0x4A},     {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_ENTER, 0x9C},     {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_MENU, 0xDD},         {SDL_SCANCODE_SYSREQ, 0x54},
        {SDL_SCANCODE_CLEAR, 0x4C},        {SDL_SCANCODE_KP_CLEAR, 0x4C},
        {SDL_SCANCODE_LCTRL, 0x1D},        {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_LALT, 0x38},         {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RCTRL, 0x9D},        {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_RALT, 0xB8},         {SDL_SCANCODE_RGUI, 0xDC},
    };
    for (const auto &r : rows)
        inputKeyTranslation[r.scancode] = r.code;
}

// Returns the character for a key press, or 0 if it types none or if its text will arrive as an
// SDL_TEXTINPUT event. The order of the tests matters: control keys come first, because they must
// work even while text input is active.
uint8_t inputCharForKey(const SDL_KeyboardEvent *key)
{
    SDL_Scancode sc = key->keysym.scancode;
    SDL_Keycode sym = key->keysym.sym;
    uint16_t mod = key->keysym.mod;
    switch (sc)
    {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    default:
        break;
    }
    const uint16_t modifiers = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI;
    // Matches left Ctrl with no other modifier held and gives the classic control codes: Ctrl+C is
    // 'c' - 'a' + 1 = 3.
    if ((mod & modifiers) == KMOD_LCTRL && sym >= SDLK_a && sym <= SDLK_z)
        return (uint8_t)(sym - SDLK_a + 1);
    int32_t toggle = toggleCharacter();
    // With text input active, SDL delivers printable characters itself, and returning them here
    // too would type them twice. The console toggle key never types its own character.
    if ((toggle && sym == toggle) || SDL_IsTextInputActive())
        return 0;
    bool shift = (mod & KMOD_SHIFT) != 0;
    // Shift and Caps Lock cancel each other out, so a capital needs exactly one of them: 'a' (97)
    // - 32 = 'A' (65).
    if (sym >= SDLK_a && sym <= SDLK_z)
        return (uint8_t)(shift != ((mod & KMOD_CAPS) != 0) ? sym - 32 : sym);
    if (shift)
        if (uint8_t c = usShifted(sym))
            return c;
    // Without Num Lock these keys type nothing: their key codes lie far above 127, so the final
    // return gives 0.
    if (mod & KMOD_NUM)
    {
        if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
            return (uint8_t)('1' + (sym - SDLK_KP_1));
        if (sym == SDLK_KP_0)
            return '0';
        if (sym == SDLK_KP_PERIOD)
            return '.';
        if (sym == SDLK_KP_COMMA)
            return ',';
    }
    // The keypad operators type the same character whatever the Num Lock state, and need naming
    // because their key codes are also above 127.
    switch (sym)
    {
    case SDLK_KP_DIVIDE:
        return '/';
    case SDLK_KP_MULTIPLY:
        return '*';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_PLUS:
        return '+';
    default:
        break;
    }
    return sym >= 0 && sym <= 127 ? (uint8_t)sym : 0;
}

// ---- start-up and devices ------------------------------------------------------------------

int inputInitialize(void)
{
    // The final 0 leaves a value already set in the environment in place.
    setenv("SDL_HAS3BUTTONMOUSE", "1", 0);
    inputDevices = INPUT_KEYBOARD | INPUT_MOUSE;
    mouse.captured = 0;
    memset(inputKeyNames, 0, sizeof(inputKeyNames));
    // From the top down, so the lowest scan code of a shared engine code names it.
    for (int sc = 511; sc >= 0; sc--)
    {
        uint8_t code = inputKeyTranslation[sc];
        if (!code)
            continue;
        // The key code follows the user's keyboard layout, so the name matches the key cap; the
        // layout-independent scan code name is the fallback for keys without one.
        const char *name = SDL_GetKeyName(SDL_GetKeyFromScancode((SDL_Scancode)sc));
        if (!name || !*name)
            name = SDL_GetScancodeName((SDL_Scancode)sc);
        snprintf(inputKeyNames[code], sizeof(inputKeyNames[code]), "%s", name ? name : "");
    }
    // A failure here is not fatal: the function still reports success, with only the keyboard and
    // mouse available.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0)
        return 0;
    int32_t h = groupFileOpen("gamecontrollerdb.txt", 0);
    if (h >= 0)
    {
        int32_t length = groupFileLength(h);
        if (length > 0)
        {
            // SDL reads straight from this buffer, so it has to outlive the call below; the
            // closing 1 makes SDL free the stream itself.
            std::vector<char> text((size_t)length);
            int result = -1;
            if (kread(h, text.data(), length) == length)
                result = SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), length), 1);
            else
                SDL_SetError("short read");
            // A short read sets its own SDL error above, so the failure message has a reason to
            // print in both cases.
            if (result >= 0)
                sysWriteFormatted("Loaded game controller database\n");
            else
                sysWriteFormatted("Failed loading game controller database: %s\n", SDL_GetError());
        }
        groupFileClose(h);
    }
    // Comes after the mappings are loaded, because SDL_IsGameController recognises a device only
    // if it has a mapping.
    inputOpenControllers();
    return 0;
}

// Can be called again to pick up changed devices, as it closes the current one first. The first
// game controller that opens wins; a plain joystick is tried only if none does. INPUT_JOYSTICK is
// set only when a device is open at the end.
void inputOpenControllers(void)
{
    inputDevices &= (uint8_t)~INPUT_JOYSTICK;
    closeDevices();
    int count = SDL_NumJoysticks();
    if (count <= 0)
    {
        sysWriteFormatted("No game controllers found\n");
        return;
    }
    sysWriteFormatted("Game controllers:\n");
    for (int i = 0; i < count; i++)
    {
        const char *name = SDL_IsGameController(i) ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        sysWriteFormatted("  %d. %s\n", i + 1, name ? name : "");
    }
    for (int i = 0; i < count; i++)
    {
        if (!SDL_IsGameController(i))
            continue;
        if ((in.controller = SDL_GameControllerOpen(i)))
        {
            const char *name = SDL_GameControllerName(in.controller);
            sysWriteFormatted("Using controller %s\n", name ? name : "");
            // These counts match the two name tables. There are no hats, because the D-pad arrives
            // as buttons 11 to 14.
            joystick.axisCount = 6;
            joystick.buttonCount = 15;
            joystick.hatCount = 0;
            joystick.isGameController = 1;
            break;
        }
    }
    if (!in.controller)
    {
        for (int i = 0; i < count && !in.joystickDevice; i++)
        {
            if (!(in.joystickDevice = SDL_JoystickOpen(i)))
                continue;
            const char *name = SDL_JoystickName(in.joystickDevice);
            sysWriteFormatted("Using joystick %s\n", name ? name : "");
            // SDL reports errors as negative counts, which become 0; the upper limit keeps axis
            // events inside the arrays.
            joystick.axisCount = std::min(std::max(SDL_JoystickNumAxes(in.joystickDevice), 0), JOYSTICK_MAX_AXES);
            joystick.buttonCount = std::min(std::max(SDL_JoystickNumButtons(in.joystickDevice), 0), 32);
            // Buttons and hats share 36 slots and a hat takes four: 10 buttons leave room for (36
            // - 10) / 4 = 6 hats, and 32 buttons for one.
            joystick.hatCount =
                std::min(std::max(SDL_JoystickNumHats(in.joystickDevice), 0), (36 - joystick.buttonCount) / 4);
            sysWriteFormatted("Joystick %d has %d axes, %d buttons, and %d hat(s).\n", i + 1, joystick.axisCount,
                              joystick.buttonCount, joystick.hatCount);
            for (int32_t &a : joystick.axes)
                a = 0;
            // A hat at rest is -1; 0 would read as held up until the first hat event.
            for (int32_t &h : joystick.hats)
                h = -1;
            SDL_JoystickEventState(SDL_ENABLE);
        }
        if (!in.joystickDevice)
        {
            sysWriteFormatted("No controllers are usable\n");
            return;
        }
    }
    inputDevices |= INPUT_JOYSTICK;
}

void inputCloseControllers(void)
{
    // Has to come before enabled is cleared, since inputSetMouseCapture does nothing to the
    // pointer of a disabled mouse.
    inputSetMouseCapture(0);
    mouse.enabled = 0;
    closeDevices();
}

// Kind 0 is an axis, 1 a button and 2 a hat; an element that the open device lacks gives null.
// Controller names are constants, but joystick names such as "Button 3" share one buffer and last
// only until the next such call.
const char *inputControllerElementName(int32_t kind, int32_t index)
{
    if (index < 0)
        return nullptr;
    int32_t count = kind == 0 ? joystick.axisCount : kind == 1 ? joystick.buttonCount : joystick.hatCount;
    // Other kinds fall through to hatCount above, so this check must precede the use of kind as an
    // index into formats.
    if (kind < 0 || kind > 2 || index >= count)
        return nullptr;
    if (joystick.isGameController)
    {
        if (kind == 0 && index < 6)
            return kControllerAxes[index];
        if (kind == 1 && index < 15)
            return kControllerButtons[index];
        return nullptr;
    }
    static const char *const formats[] = {"Axis %d", "Button %d", "Hat %d"};
    snprintf(in.elementName, sizeof(in.elementName), formats[kind], index);
    return in.elementName;
}

// ---- the event pump ---------------------------------------------------------------------------

int sysHandleInputEvent(const SDL_Event *ev)
{
    switch (ev->type)
    {
    case SDL_QUIT:
        // Nothing in this file clears the flag, so the request outlasts the event that brought it.
        sysQuitRequested = 1;
        return -1;
    case SDL_MOUSEMOTION:
        mouse.absX = ev->motion.x;
        mouse.absY = ev->motion.y;
        // Relative motion adds up over events until inputTakeMouseMotion collects it; the absolute
        // position is kept even without capture.
        if (mouse.focus && mouse.captured)
        {
            mouse.relX += ev->motion.xrel;
            mouse.relY += ev->motion.yrel;
        }
        return 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        bool pressed = ev->type == SDL_MOUSEBUTTONDOWN;
        // The bit goes into mouse.buttons and the number to the callback. Bits 0x10 and 0x20 and
        // numbers 5 and 6 belong to the wheel, which is why the second extra button jumps to 0x40
        // and 7.
        int32_t bit, number;
        switch (ev->button.button)
        {
        case SDL_BUTTON_LEFT:
            bit = 0x01;
            number = 1;
            // Starts or ends the click sequence that inputMouseClickStep walks through.
            mouse.clickState = pressed ? 1 : 3;
            break;
        case SDL_BUTTON_MIDDLE:
            bit = 0x04;
            number = 3;
            break;
        case SDL_BUTTON_RIGHT:
            bit = 0x02;
            number = 2;
            break;
        case SDL_BUTTON_X1:
            bit = 0x08;
            number = 4;
            break;
        case SDL_BUTTON_X2:
            bit = 0x40;
            number = 7;
            break;
        default:
            return 0;
        }
        if (pressed)
            mouse.buttons |= bit;
        else
            mouse.buttons &= ~bit;
        if (inputMouseCallback)
            inputMouseCallback(number, pressed ? 1 : 0);
        return 0;
    }
    case SDL_JOYAXISMOTION:
        // SDL reports a game controller's movements as raw joystick events too; those are skipped
        // so that they do not overwrite the mapped values.
        if (joystick.isGameController)
            return 0;
        if (mouse.focus && ev->jaxis.axis < joystick.axisCount)
            joystick.axes[ev->jaxis.axis] = axisValue(ev->jaxis.axis, ev->jaxis.value);
        return 0;
    case SDL_CONTROLLERAXISMOTION:
        if (mouse.focus && ev->caxis.axis < joystick.axisCount)
            joystick.axes[ev->caxis.axis] = axisValue(ev->caxis.axis, ev->caxis.value);
        return 0;
    case SDL_JOYHATMOTION:
        if (mouse.focus && ev->jhat.hat < joystick.hatCount)
            joystick.hats[ev->jhat.hat] = hatAngle(ev->jhat.value);
        return 0;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (joystick.isGameController)
            return 0;
        if (mouse.focus && ev->jbutton.button < joystick.buttonCount)
            setButtonBit(ev->jbutton.button, ev->type == SDL_JOYBUTTONDOWN);
        return 0;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (mouse.focus && ev->cbutton.button < joystick.buttonCount)
            setButtonBit(ev->cbutton.button, ev->type == SDL_CONTROLLERBUTTONDOWN);
        return 0;
    default:
        return 0;
    }
}

int sysPollSdlEvents(void)
{
    inputApplyHeldReleases();
    int result = 0;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
    {
        switch (ev.type)
        {
        case SDL_WINDOWEVENT:
            switch (ev.window.event)
            {
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_ENTER:
            case SDL_WINDOWEVENT_LEAVE:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                handleWindowEvent(ev.window);
                break;
            default:
                result = sysHandleInputEvent(&ev);
                break;
            }
            break;
        case SDL_KEYDOWN:
            handleKey(ev.key, true);
            break;
        case SDL_KEYUP:
            handleKey(ev.key, false);
            break;
        case SDL_TEXTINPUT:
        {
            int32_t toggle = toggleCharacter();
            // SDL's text field holds 32 bytes, so the loop ends there even without a terminator.
            // Each UTF-8 byte is offered to the console separately.
            for (int i = 0; i < 32 && ev.text.text[i]; i++)
            {
                uint8_t c = (uint8_t)ev.text.text[i];
                if (toggle && c == toggle)
                    continue;
                // Leaves the loop, so the rest of this event's text is dropped when the queue is
                // full.
                if (!inputCharQueueHasRoom())
                    break;
                if (int r = osdOnChar(c))
                    inputCharQueuePut((uint8_t)r);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
        {
            // Flipped ("natural") scrolling reverses the sign, so positive y means a wheel turn
            // away from the user either way.
            int32_t y = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
            if (y > 0)
            {
                // SDL sends no release for a wheel step, so the bit stays set until
                // sysProcessEvents clears it.
                mouse.buttons |= 0x10;
                if (inputMouseCallback)
                    inputMouseCallback(5, 1);
            }
            else if (y < 0)
            {
                mouse.buttons |= 0x20;
                if (inputMouseCallback)
                    inputMouseCallback(6, 1);
            }
            break;
        }
        default:
            result = sysHandleInputEvent(&ev);
            break;
        }
    }
    return result;
}

int sysProcessEvents(void)
{
    // Runs before the queue is drained, so steps that arrive in this call are not cleared before
    // they are seen. Each wheel direction that is set gets the release callback that SDL never
    // sends.
    if (inputMouseWheelRead && mouse.enabled)
    {
        if ((mouse.buttons & 0x10) && inputMouseCallback)
            inputMouseCallback(5, 0);
        if ((mouse.buttons & 0x20) && inputMouseCallback)
            inputMouseCallback(6, 0);
        mouse.buttons &= ~0x30;
    }
    int result = sysPollSdlEvents();
    // Steps collected just now have not been read yet, so the flag starts again at 0.
    inputMouseWheelRead = 0;
    timerAdvance();
    return result;
}

int inputKeyDownPending(void)
{
    // Peeking does not gather new input by itself, so pending events are pumped in first; the key
    // event stays queued for the normal pump.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0 ? 1 : 0;
}

// ---- keys and characters ---------------------------------------------------------------------------

// ---- mouse -------------------------------------------------------------------------------------------

int inputSetMouseCapture(int32_t on)
{
    // Motion gathered before the switch is dropped, so the view does not jump.
    mouse.relX = mouse.relY = 0;
    // Recorded even when the early return below is taken, since the focus handler reads it later.
    mouse.wantCapture = on ? 1 : 0;
    if (!mouse.focus || !mouse.enabled)
        return 0;
    if ((on != 0) == (mouse.captured != 0))
        return 0;
    if (videoLayer.window)
        SDL_SetWindowGrab(videoLayer.window, on ? SDL_TRUE : SDL_FALSE);
    int result = SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    // captured follows what SDL accepted, so after a failure the next call tries again.
    if (result == 0)
        mouse.captured = on ? 1 : 0;
    return result;
}

void inputUpdateMouseCapture(int32_t mode)
{
    // Bit 2 asks for a cursor refresh alone: mode 1 captures, mode 0 releases, and modes 2 and 3
    // leave the capture as it is.
    if (!(mode & 2))
    {
        inputMouseWantedCapture = (uint8_t)(mode & 1);
        inputSetMouseCapture(mode & 1);
    }
    SDL_ShowCursor(osdCapturesInput() ? SDL_ENABLE : SDL_DISABLE);
}

void inputMouseStop(void)
{
    inputSetMouseCapture(0);
    mouse.enabled = 0;
}

void inputMouseStart(void)
{
    // Must precede the capture call, which returns early for a disabled mouse.
    mouse.enabled = 1;
    inputSetMouseCapture(inputMouseWantedCapture);
}

int32_t inputMouseButtonBits(void)
{
    if (!mouse.enabled || !mouse.focus || !mouse.inside || osdCapturesInput())
        return 0;
    return mouse.buttons;
}

void inputClearMouseButtons(int32_t bits)
{
    mouse.buttons &= ~bits;
}

void inputTakeMouseMotion(int32_t *x, int32_t *y)
{
    bool available = mouse.enabled && mouse.captured && mouse.focus;
    *x = available ? mouse.relX : 0;
    *y = available ? mouse.relY : 0;
    // Cleared even when nothing was handed out, so old motion cannot surface in a later call.
    mouse.relX = mouse.relY = 0;
}

// Yields 1 from press to release and once more after the release, then 0. A press and release that
// both arrive between two calls leave state 3, so even a very quick click is reported once.
int inputMouseClickStep(void)
{
    switch (mouse.clickState)
    {
    case 1:
        mouse.clickState = 2;
        return 1;
    case 2:
        return 1;
    case 3:
        mouse.clickState = 0;
        return 1;
    default:
        return 0;
    }
}

// Converts the pointer to 16.16 fixed-point coordinates on the 320x200 virtual screen; returns 0
// and leaves the outputs untouched when the pointer is unusable or a divisor would be zero or
// negative.
int inputMouseScreenPosition(int32_t *x, int32_t *y)
{
    if (!mouse.enabled || !mouse.focus || !mouse.inside || osdCapturesInput() || ydim <= 0 || videoWidth <= 0 ||
        videoHeight <= 0 || rotatespriteYAspect == 0)
        return 0;
    // The virtual width at this aspect ratio, at least 320. At 1920x1080 it is 240 * 1920 / 1080 =
    // 426.67, so the left window edge maps to 160 - 213.33 = -53.33 and the centre to 160. The
    // 64-bit type is needed because the products exceed 32 bits.
    int64_t visible = std::max((int64_t)240 * 65536 * xdim / ydim, (int64_t)320 * 65536);
    int64_t px = (int64_t)mouse.absX * visible / videoWidth - (visible / 2 - (int64_t)160 * 65536);
    int64_t py = (int64_t)mouse.absY * 200 * 65536 / videoHeight;
    // Scales the height about the middle line, 100, and then removes the offset. With an aspect of
    // 65536 and no offset y is unchanged; with 32768, y 125 becomes 150.
    py = ((py - (int64_t)100 * 65536) * 65536) / rotatespriteYAspect + (int64_t)100 * 65536 - rotatespriteYOffset;
    *x = (int32_t)px;
    *y = (int32_t)py;
    return 1;
}

// Without focus all buttons read as up, while joystick.buttons itself keeps its bits.
void inputJoystickButtonBits(int32_t *bits)
{
    *bits = mouse.focus ? joystick.buttons : 0;
}
