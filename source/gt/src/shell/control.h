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
