// The menus' questions: up, down, left, right, previous, confirm and escape from every device, and the clears
// that consume what a question tested so that one press acts once.
#include "menuinput.h"

#include "control.h"
#include "menus.h"
#include "ticinput.h"

#include "baselayer.h"

#include <cstring>

namespace
{

// The questions combine the live state of the keyboard, the mouse, the bound game functions and
// the first hat into one answer, and asking changes nothing. A caller that acts on a yes has to
// call the matching clear afterwards, or input that is still set answers yes again at the next
// look. That state is shared with the rest of the program, so a clear also hides the press from
// other readers of keyStatus.
enum : uint8_t
{
    KEY_ESC = 1,
    KEY_TAB = 15,
    KEY_ENTER = 28,
    KEY_LSHIFT = 42,
    KEY_RSHIFT = 54,
    KEY_KPAD8 = 72,
    KEY_KPAD4 = 75,
    KEY_KPAD6 = 77,
    KEY_KPAD2 = 80,
    KEY_KPDENT = 156,
    KEY_UP = 200,
    KEY_PGUP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_DOWN = 208,
    KEY_PGDN = 209,
};

enum : int32_t
{
    MOUSE_LEFT = 0x01,
    MOUSE_RIGHT = 0x02,
    MOUSE_MIDDLE = 0x04,
    // The wheel arrives as button bits, so one mask test and one clear serve both a wheel step and
    // a click.
    MOUSE_WHEEL_UP = 0x10,
    MOUSE_WHEEL_DOWN = 0x20,
};

// The menus' own pointer handling owns the mouse for this long after its last activity.
constexpr int32_t MENU_MOUSE_TICKS = 210;

inline bool key(uint8_t code)
{
    return keyStatus[code] != 0;
}

inline bool mouseBit(int32_t bit)
{
    return (inputMouseButtonBits() & bit) != 0;
}

inline bool function(int32_t f)
{
    return Control_FunctionDown(f) != 0;
}

// The callers pass one bit for each direction: 1 up, 2 right, 4 down, 8 left. A diagonal sets two,
// so 3 answers both MenuInput_Up and MenuInput_Right.
inline bool hat(int32_t bit)
{
    return (Control_GetHat(0) & bit) != 0;
}

inline bool shift(void)
{
    return key(KEY_LSHIFT) || key(KEY_RSHIFT);
}

} // namespace

int32_t MenuInput_Up(void)
{
    return key(KEY_UP) || key(KEY_KPAD8) || mouseBit(MOUSE_WHEEL_UP) || function(GAMEFUNC_MOVE_FORWARD) || hat(1);
}

int32_t MenuInput_Down(void)
{
    return key(KEY_DOWN) || key(KEY_KPAD2) || mouseBit(MOUSE_WHEEL_DOWN) || function(GAMEFUNC_MOVE_BACKWARD) || hat(4);
}

int32_t MenuInput_Left(void)
{
    // Shift decides what Tab means: left with it, right without it, so Tab alone never asks for
    // both.
    return key(KEY_LEFT) || key(KEY_KPAD4) || (key(KEY_TAB) && shift()) || function(GAMEFUNC_TURN_LEFT) ||
           function(GAMEFUNC_STRAFE_LEFT) || hat(8);
}

int32_t MenuInput_Right(void)
{
    return key(KEY_RIGHT) || key(KEY_KPAD6) || (key(KEY_TAB) && !shift()) || function(GAMEFUNC_TURN_RIGHT) ||
           function(GAMEFUNC_STRAFE_RIGHT) || mouseBit(MOUSE_MIDDLE) || hat(2);
}

// Shift+Tab counts as well, through MenuInput_Left.
int32_t MenuInput_Previous(void)
{
    return key(KEY_PGUP) || MenuInput_Up() || MenuInput_Left();
}

int32_t MenuInput_Escape(void)
{
    return key(KEY_ESC) || mouseBit(MOUSE_RIGHT) || function(GAMEFUNC_CROUCH);
}

// With g_menuMouseTime at 1000, a left click is ignored here up to tick 1209 and confirms from
// tick 1210 on.
int32_t MenuInput_Confirm(void)
{
    if (key(KEY_ENTER) || key(KEY_KPDENT))
        return 1;
    // While the menus' pointer is in use a click or Fire belongs to it; keys and Open still confirm.
    if ((int64_t)totalclock.ticks - g_menuMouseTime < MENU_MOUSE_TICKS)
        return function(GAMEFUNC_OPEN);
    return mouseBit(MOUSE_LEFT) || function(GAMEFUNC_OPEN) || function(GAMEFUNC_FIRE);
}

// A held key counts only if it has also queued a character, because keyStatus is not looked at.
int32_t MenuInput_AnyPending(void)
{
    return inputCharPending() || inputMouseButtonBits() != 0 || Control_JoystickButtonWord() != 0;
}

int32_t MenuInput_EscapeKeyDown(void)
{
    return key(KEY_ESC);
}

void MenuInput_ClearUp(void)
{
    keyStatus[KEY_UP] = keyStatus[KEY_KPAD8] = 0;
    inputClearMouseButtons(MOUSE_WHEEL_UP);
    Control_ClearFunction(GAMEFUNC_MOVE_FORWARD);
    Control_ClearHat(0);
}

void MenuInput_ClearDown(void)
{
    keyStatus[KEY_KPAD2] = keyStatus[KEY_DOWN] = keyStatus[KEY_PGDN] = 0;
    inputClearMouseButtons(MOUSE_WHEEL_DOWN);
    Control_ClearFunction(GAMEFUNC_MOVE_BACKWARD);
    Control_ClearHat(0);
}

void MenuInput_ClearLeft(void)
{
    // The Shift keys stay set, so another Tab while Shift is held is again read as left.
    keyStatus[KEY_LEFT] = keyStatus[KEY_KPAD4] = keyStatus[KEY_TAB] = 0;
    Control_ClearFunction(GAMEFUNC_TURN_LEFT);
    Control_ClearFunction(GAMEFUNC_STRAFE_LEFT);
    Control_ClearHat(0);
}

void MenuInput_ClearRight(void)
{
    keyStatus[KEY_RIGHT] = keyStatus[KEY_KPAD6] = keyStatus[KEY_TAB] = 0;
    Control_ClearFunction(GAMEFUNC_TURN_RIGHT);
    Control_ClearFunction(GAMEFUNC_STRAFE_RIGHT);
    inputClearMouseButtons(MOUSE_MIDDLE);
    Control_ClearHat(0);
}

// The partner of MenuInput_EscapeKeyDown: the right mouse button and Crouch stay pending, unlike
// in MenuInput_ClearEscape.
void MenuInput_ClearEscapeKey(void)
{
    inputResetCharQueue();
    keyStatus[KEY_ESC] = 0;
}

void MenuInput_ClearEscape(void)
{
    inputResetCharQueue();
    keyStatus[KEY_ESC] = 0;
    inputClearMouseButtons(MOUSE_RIGHT);
    Control_ClearFunction(GAMEFUNC_CROUCH);
}

void MenuInput_ClearConfirm(void)
{
    // A character left in the queue would keep MenuInput_AnyPending answering yes.
    inputResetCharQueue();
    keyStatus[KEY_KPDENT] = keyStatus[KEY_ENTER] = 0;
    inputClearMouseButtons(MOUSE_LEFT);
    Control_ClearFunction(GAMEFUNC_OPEN);
    Control_ClearFunction(GAMEFUNC_FIRE);
}

void MenuInput_ClearAll(void)
{
    inputResetCharQueue();
    controlLastKey = 0;
    memset(keyStatus, 0, sizeof(keyStatus));
    // Every bit is set in ~0, so the wheel bits go together with the buttons.
    inputClearMouseButtons(~0);
    joystick.buttons = 0;
}
