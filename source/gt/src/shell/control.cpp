// The control library's names, mappings and key bindings: what the configuration reads and writes.
#include "control.h"

#include "baselayer.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

char GameFunctionNames[62][32] = {
    "Move_Forward",
    "Move_Backward",
    "Turn_Left",
    "Turn_Right",
    "Strafe",
    "Fire",
    "Open",
    "Run",
    "AutoRun",
    "Jump",
    "Crouch",
    "Look_Up",
    "Look_Down",
    "Look_Left",
    "Look_Right",
    "Strafe_Left",
    "Strafe_Right",
    "Aim_Up",
    "Aim_Down",
    "Weapon_1",
    "Weapon_2",
    "Weapon_3",
    "Weapon_4",
    "Weapon_5",
    "Weapon_6",
    "Weapon_7",
    "Weapon_8",
    "Weapon_9",
    "Weapon_10",
    "Inventory",
    "Inventory_Left",
    "Inventory_Right",
    "Holo_Brax",
    "Jetpack",
    "NightVision",
    "MedKit",
    "TurnAround",
    "SendMessage",
    "Map",
    "Shrink_Screen",
    "Enlarge_Screen",
    "Center_View",
    "Holster_Weapon",
    "Show_Opponents_Weapon",
    "Map_Follow_Mode",
    "See_Coop_View",
    "Mouse_Aiming",
    "Toggle_Crosshair",
    "Steroids",
    "Quick_Kick",
    "Next_Weapon",
    "Previous_Weapon",
    "Show_Console",
    "Show_BraxMatch_Scores",
    "Dpad_Select",
    "Dpad_Aiming",
    "Alternate_Weapon",
    "Last_Used_Weapon",
    "Quick_Save",
    "Quick_Load",
#if THORNVEL_GL
    // thornvel-gl has 60 functions.
    "",
    "",
#else
    "Third_Person_View",
    "Toggle_Crouch",
#endif
};

const KeyNameRow KeyNameTable[CONTROL_KEY_NAMES] = {
    {"Escape", 1},     {"1", 2},       {"2", 3},        {"3", 4},       {"4", 5},        {"5", 6},
    {"6", 7},          {"7", 8},       {"8", 9},        {"9", 10},      {"0", 11},       {"-", 12},
    {"=", 13},         {"BakSpc", 14}, {"Tab", 15},     {"Q", 16},      {"W", 17},       {"E", 18},
    {"R", 19},         {"T", 20},      {"Y", 21},       {"U", 22},      {"I", 23},       {"O", 24},
    {"P", 25},         {"[", 26},      {"]", 27},       {"Enter", 28},  {"LCtrl", 29},   {"A", 30},
    {"S", 31},         {"D", 32},      {"F", 33},       {"G", 34},      {"H", 35},       {"J", 36},
    {"K", 37},         {"L", 38},      {";", 39},       {"'", 40},      {"`", 41},       {"LShift", 42},
    {"Backslash", 43}, {"Z", 44},      {"X", 45},       {"C", 46},      {"V", 47},       {"B", 48},
    {"N", 49},         {"M", 50},      {",", 51},       {".", 52},      {"/", 53},       {"RShift", 54},
    {"Kpad*", 55},     {"LAlt", 56},   {"Space", 57},   {"CapLck", 58}, {"F1", 59},      {"F2", 60},
    {"F3", 61},        {"F4", 62},     {"F5", 63},      {"F6", 64},     {"F7", 65},      {"F8", 66},
    {"F9", 67},        {"F10", 68},    {"NumLck", 69},  {"ScrLck", 70}, {"Kpad7", 71},   {"Kpad8", 72},
    {"Kpad9", 73},     {"Kpad-", 74},  {"Kpad4", 75},   {"Kpad5", 76},  {"Kpad6", 77},   {"Kpad+", 78},
    {"Kpad1", 79},     {"Kpad2", 80},  {"Kpad3", 81},   {"Kpad0", 82},  {"Kpad.", 83},   {"LessThan", 86},
    {"F11", 87},       {"F12", 88},    {"KpdEnt", 156}, {"RCtrl", 157}, {"Kpad/", 181},  {"RAlt", 184},
    {"PrtScn", 183},   {"Pause", 197}, {"Home", 199},   {"Up", 200},    {"PgUp", 201},   {"Left", 203},
    {"Right", 205},    {"End", 207},   {"Down", 208},   {"PgDn", 209},  {"Insert", 210}, {"Delete", 211},
};

KeyBinding keyBindings[CONTROL_KEY_BINDINGS];
ControlButtonMap controlMouseButtons[CONTROL_MOUSE_BUTTONS];
ControlButtonMap controlJoystickButtons[CONTROL_JOYSTICK_BUTTONS];
ControlAxisMap controlJoystickAxes[CONTROL_JOYSTICK_AXES];
int32_t controlMouseAxisScale[2] = {65536, 65536};
int32_t controlJoystickAxisScale[CONTROL_JOYSTICK_AXES] = {65536, 65536, 65536, 65536, 65536,
                                                           65536, 65536, 65536, 65536};
int32_t g_consoleToggleKey = 0x29;

namespace
{

uint8_t functionByte(int32_t function)
{
    return (function < 0 || function >= CONTROL_FUNCTIONS) ? CONTROL_NONE : (uint8_t)function;
}

void clearBinding(KeyBinding *b)
{
    free(b->command);
    *b = KeyBinding{};
}

void setBinding(KeyBinding *b, const char *command, int32_t repeat, const char *keyName)
{
    char *copy = memoryStrdup(command ? command : "");
    free(b->command);
    b->command = copy;
    b->repeat = repeat ? 1 : 0;
    b->keyName = keyName;
}

} // namespace

void Control_ClearAllMappings(void)
{
    for (ControlButtonMap &m : controlMouseButtons)
        m = {CONTROL_NONE, CONTROL_NONE};
    for (ControlButtonMap &m : controlJoystickButtons)
        m = {CONTROL_NONE, CONTROL_NONE};
    for (ControlAxisMap &m : controlJoystickAxes)
        m = {CONTROL_NONE, CONTROL_NONE, CONTROL_NONE};
    for (int32_t &s : controlMouseAxisScale)
        s = 65536;
    for (int32_t &s : controlJoystickAxisScale)
        s = 65536;
}

int32_t Control_AssignButton(int32_t function, int32_t button, int32_t doubleClick, int32_t device)
{
    ControlButtonMap *m = nullptr;
    if (device == CONTROL_DEVICE_MOUSE && button >= 0 && button < CONTROL_MOUSE_BUTTONS)
        m = &controlMouseButtons[button];
    else if (device == CONTROL_DEVICE_JOYSTICK && button >= 0 && button < CONTROL_JOYSTICK_BUTTONS)
        m = &controlJoystickButtons[button];
    if (m)
        (doubleClick ? m->twice : m->single) = functionByte(function);
    return function;
}

void Control_AssignAnalogAxis(int32_t axis, int32_t analogFunction, int32_t device)
{
    if (device != CONTROL_DEVICE_JOYSTICK || axis < 0 || axis >= CONTROL_JOYSTICK_AXES)
        return;
    if (analogFunction < -1 || analogFunction > 5)
        return;
    controlJoystickAxes[axis].analog = analogFunction < 0 ? CONTROL_NONE : (uint8_t)analogFunction;
}

void Control_BindAxisDirection(int32_t axis, int32_t function, int32_t side, int32_t device)
{
    if (device != CONTROL_DEVICE_JOYSTICK || axis < 0 || axis >= CONTROL_JOYSTICK_AXES || side < 0 || side > 3)
        return;
    (side & 1 ? controlJoystickAxes[axis].positive : controlJoystickAxes[axis].negative) = functionByte(function);
}

void Control_SetAxisScale(int32_t axis, int32_t scale, int32_t device)
{
    if (device == CONTROL_DEVICE_MOUSE && axis >= 0 && axis < 2)
        controlMouseAxisScale[axis] = scale;
    else if (device == CONTROL_DEVICE_JOYSTICK && axis >= 0 && axis < CONTROL_JOYSTICK_AXES)
        controlJoystickAxisScale[axis] = scale;
}

void Control_AssignKeyCommand(int32_t key, const char *command, int32_t repeat, const char *keyName)
{
    if (key >= 0 && key < 256)
        setBinding(&keyBindings[key], command, repeat, keyName);
}

void Control_AssignMouseCommand(int32_t button, const char *command, int32_t repeat, const char *keyName)
{
    if (button >= 0 && button < CONTROL_MOUSE_BUTTONS)
        setBinding(&keyBindings[256 + button], command, repeat, keyName);
}

void Control_RemoveKeyCommand(int32_t key)
{
    if (key >= 0 && key < 256)
        clearBinding(&keyBindings[key]);
}

void Control_RemoveMouseCommand(int32_t button)
{
    if (button >= 0 && button < CONTROL_MOUSE_BUTTONS)
        clearBinding(&keyBindings[256 + button]);
}

void Control_RemoveAllBinds(void)
{
    for (KeyBinding &b : keyBindings)
        clearBinding(&b);
}

int32_t Control_KeyCodeByName(const char *name)
{
    if (!name)
        return 0;
    for (const KeyNameRow &row : KeyNameTable)
        if (!strcasecmp(row.name, name))
            return row.code;
    return 0;
}

const char *Control_KeyNameByCode(int32_t code)
{
    for (const KeyNameRow &row : KeyNameTable)
        if (row.code == code)
            return row.name;
    return "";
}

const char *Config_GameFunctionName(int32_t function)
{
    if (function < 0 || function >= 62)
        return nullptr;
    return GameFunctionNames[function];
}

namespace
{
const char *const analogNames[6] = {"analog_turning", "analog_strafing", "analog_lookingupanddown",
                                    nullptr,          nullptr,           "analog_moving"};
}

const char *Config_AnalogFunctionName(int32_t function)
{
    if (function < 0 || function > 5)
        return nullptr;
    return analogNames[function];
}

int32_t Config_AnalogFunctionByName(const char *name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < 6; i++)
        if (analogNames[i] && !strcasecmp(analogNames[i], name))
            return i;
    return -1;
}

void Config_SetConsoleToggleKey(int32_t key)
{
    g_consoleToggleKey = key;
}

// ---- start-up and close ----------------------------------------------------------------------------------------

ControlFunctionState controlFunctions[CONTROL_FUNCTIONS];
uint8_t controlInitialised = 0;
uint8_t controlMouseEnabled = 0, controlJoystickEnabled = 0;
uint8_t controlInGame = 0;
uint8_t controlPollsByItself = 0;
uint8_t controlDoubleClickTicks = 1;

namespace
{

// The time source and the last key pressed (per process, set by Control_Init).
struct ControlStartState
{
    ControlTimeSource time = nullptr;
    int32_t builtinClock = 0;
    int32_t lastKey = 0;
} cs;

int32_t builtinTime(void)
{
    cs.builtinClock += 5;
    return cs.builtinClock;
}

void recordLastKey(int32_t code, int32_t pressed)
{
    if (pressed)
        cs.lastKey = code;
}

} // namespace

int32_t Control_Init(int32_t mode, ControlTimeSource timeSource, int32_t ticksPerSecond)
{
    (void)mode;
    if (controlInitialised)
        return 0;
    cs.time = timeSource ? timeSource : builtinTime;
    int32_t window = ticksPerSecond * 57 / 100;
    controlDoubleClickTicks = (uint8_t)(window ? window : 1);
    if (inputInitialize() != 0)
        return 1;
    inputKeyCallback = recordLastKey;
    inputMouseStart();
    controlMouseEnabled = (inputDevices & INPUT_MOUSE) ? 1 : 0;
    controlJoystickEnabled = (inputDevices & INPUT_JOYSTICK) ? 1 : 0;
    for (ControlFunctionState &f : controlFunctions)
        f.inUse = 0;
    controlInitialised = 1;
    return 0;
}

void Control_Close(void)
{
    if (!controlInitialised)
        return;
    Control_RemoveAllBinds();
    inputMouseStop();
    inputCloseControllers();
    controlInitialised = 0;
}

void Control_ResetFunction(int32_t function, int32_t toggle)
{
    if (function < 0 || function >= CONTROL_FUNCTIONS)
        return;
    ControlFunctionState &f = controlFunctions[function];
    f.state = 0;
    f.latch = 0;
    f.cleared = 0;
    f.toggle = (uint8_t)toggle;
    f.inUse = 1;
}
