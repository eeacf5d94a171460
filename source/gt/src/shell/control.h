// The control library's names, mappings and key bindings: what the configuration reads and writes. The device
// reads and the per-tic input build on these tables.
#pragma once

#include <cstdint>

constexpr int32_t CONTROL_FUNCTIONS = 64;     // state arrays; game functions are 0 to 61
constexpr int32_t CONTROL_NONE = 127;         // no function, in byte maps
constexpr int32_t CONTROL_KEY_BINDINGS = 266; // 256 keys, then 10 mouse buttons
constexpr int32_t CONTROL_KEY_NAMES = 102;
constexpr int32_t CONTROL_MOUSE_BUTTONS = 10;
constexpr int32_t CONTROL_JOYSTICK_BUTTONS = 32;
constexpr int32_t CONTROL_JOYSTICK_AXES = 9;

enum : int32_t
{
    CONTROL_DEVICE_MOUSE = 1,
    CONTROL_DEVICE_JOYSTICK = 2,
};

// The 62 game-function names in number order (empty rows are functions this program lacks).
extern char GameFunctionNames[62][32];

struct KeyNameRow
{
    const char *name;
    uint8_t code;
};
extern const KeyNameRow KeyNameTable[CONTROL_KEY_NAMES];

struct KeyBinding
{
    const char *keyName; // not owned
    char *command;       // owned
    uint8_t repeat;
    uint8_t lastState;
};
extern KeyBinding keyBindings[CONTROL_KEY_BINDINGS];

struct ControlButtonMap
{
    uint8_t single; // function, 127 none
    uint8_t twice;  // double-click function
};
struct ControlAxisMap
{
    uint8_t analog;   // analog function, 127 none
    uint8_t negative; // digital functions of the two sides
    uint8_t positive;
};
extern ControlButtonMap controlMouseButtons[CONTROL_MOUSE_BUTTONS];
extern ControlButtonMap controlJoystickButtons[CONTROL_JOYSTICK_BUTTONS];
extern ControlAxisMap controlJoystickAxes[CONTROL_JOYSTICK_AXES];
extern int32_t controlMouseAxisScale[2];
extern int32_t controlJoystickAxisScale[CONTROL_JOYSTICK_AXES];

// Every button and axis map entry becomes none; all scales 65536.
void Control_ClearAllMappings(void);
// Stores the function (64 or more: none) as the single or double-click function of a button; returns it.
int32_t Control_AssignButton(int32_t function, int32_t button, int32_t doubleClick, int32_t device);
void Control_AssignAnalogAxis(int32_t axis, int32_t analogFunction, int32_t device);
// Side 0 or 2 the negative, 1 or 3 the positive side.
void Control_BindAxisDirection(int32_t axis, int32_t function, int32_t side, int32_t device);
void Control_SetAxisScale(int32_t axis, int32_t scale, int32_t device);
void Control_AssignKeyCommand(int32_t key, const char *command, int32_t repeat, const char *keyName);
void Control_AssignMouseCommand(int32_t button, const char *command, int32_t repeat, const char *keyName);
void Control_RemoveKeyCommand(int32_t key);
void Control_RemoveMouseCommand(int32_t button);
void Control_RemoveAllBinds(void);
// The scan code of the key name (any case); 0 when none.
int32_t Control_KeyCodeByName(const char *name);
// The key's name; "" when it has none.
const char *Control_KeyNameByCode(int32_t code);

// The name of a game function up to 61; null above.
const char *Config_GameFunctionName(int32_t function);
// The four analog functions: 0 turning, 1 strafing, 2 looking up and down, 5 moving; -1 for any other.
const char *Config_AnalogFunctionName(int32_t function);
int32_t Config_AnalogFunctionByName(const char *name);

// The console's toggle key as the key bindings set it. The console has no setter yet; the console picks this
// up once it has one.
extern int32_t g_consoleToggleKey;
void Config_SetConsoleToggleKey(int32_t key);

// ---- start-up, close and the per-function records ------------------------------------------------------------

typedef int32_t (*ControlTimeSource)(void);
// Starts the platform input and the mouse; 0, or 1 when the platform input fails (0 when already started).
int32_t Control_Init(int32_t mode, ControlTimeSource timeSource, int32_t ticksPerSecond);
// Removes all bindings, stops the mouse and closes the controllers.
void Control_Close(void);
// Clears a function's state, latch and cleared flag, stores the toggle flag and marks it in use.
void Control_ResetFunction(int32_t function, int32_t toggle);

struct ControlFunctionState
{
    uint8_t state, inUse, toggle, latch;
    int32_t cleared;
};
extern ControlFunctionState controlFunctions[CONTROL_FUNCTIONS];
extern uint8_t controlInitialised;
extern uint8_t controlMouseEnabled, controlJoystickEnabled;
// Set while a game runs or a demo plays: the keys then drive the game.
extern uint8_t controlInGame;
// Set when the library reads the controllers by itself (then menus read them too).
extern uint8_t controlPollsByItself;
// The double-click window in clock ticks.
extern uint8_t controlDoubleClickTicks;
// The scan code of the last key pressed since the library started (menus clear it).
extern uint8_t controlLastKey;

// ---- device reads ---------------------------------------------------------------------------------------------

// The analog totals of one read: the six analog functions' totals, then the mouse motion.
struct ControlInfo
{
    int32_t strafing;  // analog function 1
    int32_t elevation; // 3
    int32_t moving;    // 5
    int32_t turning;   // 0
    int32_t looking;   // 2, up and down
    int32_t rolling;   // 4
    int32_t mouseX;
    int32_t mouseY;
};
static_assert(sizeof(ControlInfo) == 32, "the analog totals are 32 bytes");

// One device button's click timing.
struct ControlButtonTiming
{
    uint8_t state;    // the button is down
    uint8_t twice;    // the double-click output of this read
    uint8_t held;     // down since the last read
    uint8_t phase;    // 0 idle, 1 first click seen, 2 double click
    int32_t deadline; // the clock time by which a second click counts as a double click
};
extern ControlButtonTiming controlMouseTiming[CONTROL_MOUSE_BUTTONS];
extern ControlButtonTiming controlJoystickTiming[CONTROL_JOYSTICK_BUTTONS];

// The function masks of this read and of the read before (bit n: function n).
extern uint64_t controlFunctionMask, controlPreviousFunctionMask;
// What the sources of a read OR together per function; zeroed at the end of every read.
extern int32_t controlAccumulators[CONTROL_FUNCTIONS];
// The joystick's used axes (at most 9) and buttons (its hat adds four, at most 32).
extern int32_t controlJoystickAxisCount, controlJoystickButtonCount;
// Each joystick axis's digital direction (-1, 0, +1) and its last scaled value.
extern int8_t controlAxisDirection[CONTROL_JOYSTICK_AXES];
extern int32_t controlAxisValue[CONTROL_JOYSTICK_AXES];
// Mouse motion is averaged with the previous read's while set.
extern uint8_t controlMouseSmoothing;
// Set when a read saw joystick motion or buttons; cleared when a key binding runs.
extern uint8_t controlControllerSeen;
// Set to 1 at the end of every read.
extern uint8_t controlReadDone;

// Reopens the controllers and recounts the joystick's axes and buttons.
void Control_Reopen(void);
// One read of every device into the info and the function masks.
void Control_ReadInput(ControlInfo *info);
// Runs the commands of the keys held down (while controlInGame is set).
void Control_RunKeyBinds(void);
// The function reads as released until its inputs have been released once.
void Control_ClearFunction(int32_t function);
// 1 while the function's bit is set in the current mask.
static inline int32_t Control_FunctionDown(int32_t function)
{
    return (function >= 0 && function < CONTROL_FUNCTIONS) ? (int32_t)((controlFunctionMask >> function) & 1) : 0;
}

// The clock's double-click timing of one device's buttons, highest first; 1 when any button is down.
int32_t Control_UpdateButtonState(ControlButtonTiming *buttons, int32_t count, uint32_t bits, int32_t now);
// The direction bits of a hat angle in hundredths of a degree (-1 centred): 1 up, 2 right, 4 down, 8 left.
int32_t Control_HatBits(int32_t angle);
// The direction bits of the joystick's hat, 0 for none.
int32_t Control_GetHat(int32_t hat);
// Centres the hat until the device reports it again.
void Control_ClearHat(int32_t hat);
// The joystick's button bits with the hat's four directions above the physical buttons.
uint32_t Control_JoystickButtonWord(void);

// The library's own key pair per function; this game keeps its pairs in the settings and never fills these.
void Control_SetFunctionKeys(int32_t function, int32_t first, int32_t second);
int32_t Control_KeyPairDown(int32_t function);
int32_t Control_FunctionKeysDown(void);
void Control_ReleaseFunctionKeys(int32_t function);
