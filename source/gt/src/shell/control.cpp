// The control library's names, mappings and key bindings: what the configuration reads and writes.
#include "control.h"

#include "baselayer.h"
#include "osd.h"
#include "settings.h"
#include "util.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Holds the names, mappings and bindings behind the game's controls, and turns device input into a
// bit mask of active game functions. Setters fill tables for mouse buttons, joystick buttons, axes
// and keys. Control_ReadInput then reads the devices, works out button timing and axis directions,
// ORs the results into shared accumulators and folds those with the key pairs into
// controlFunctionMask. Console commands bound to mouse buttons run inside that read, while those
// bound to keys run from Control_RunKeyBinds. Control_Init comes first, because it sets the clock,
// the enabled devices and the joystick counts that the reads depend on.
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

// Maps key names to scan codes, with gaps in the codes, so both lookups search it row by row.
// CONTROL_KEY_NAMES must equal the number of rows: a surplus row would be zeroed and hand a null
// name to strcasecmp.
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

// Entries 0 to 255 are keyboard scan codes and mouse button n sits at 256 + n, so the array needs
// room for 256 plus CONTROL_MOUSE_BUTTONS entries. Each entry owns its command string.
KeyBinding keyBindings[CONTROL_KEY_BINDINGS];
ControlButtonMap controlMouseButtons[CONTROL_MOUSE_BUTTONS];
ControlButtonMap controlJoystickButtons[CONTROL_JOYSTICK_BUTTONS];
ControlAxisMap controlJoystickAxes[CONTROL_JOYSTICK_AXES];
// Scales are 16.16 fixed point: 65536 leaves a value unchanged and 32768 halves it.
int32_t controlMouseAxisScale[2] = {65536, 65536};
int32_t controlJoystickAxisScale[CONTROL_JOYSTICK_AXES] = {65536, 65536, 65536, 65536, 65536,
                                                           65536, 65536, 65536, 65536};
// 0x29 is scan code 41, the "`" key in KeyNameTable.
int32_t g_consoleToggleKey = 0x29;

namespace
{

// Narrows a function number to the byte the mapping tables store. Anything out of range, such as
// -1, becomes CONTROL_NONE, which is how callers unassign a button or an axis direction.
uint8_t functionByte(int32_t function)
{
    return (function < 0 || function >= CONTROL_FUNCTIONS) ? CONTROL_NONE : (uint8_t)function;
}

// Frees the owned command and resets the whole entry, including lastState. The null command left
// behind marks the entry as unbound.
void clearBinding(KeyBinding *b)
{
    free(b->command);
    *b = KeyBinding{};
}

void setBinding(KeyBinding *b, const char *command, int32_t repeat, const char *keyName)
{
    // The copy is taken before the old string is freed, so a caller may pass the entry's own
    // current command. A null command is stored as an empty string, which still counts as bound.
    char *copy = memoryStrdup(command ? command : "");
    free(b->command);
    b->command = copy;
    b->repeat = repeat ? 1 : 0;
    // The name pointer is kept without a copy, so it must outlive the binding; names from
    // KeyNameTable do.
    b->keyName = keyName;
}

} // namespace

// Resets the button and axis tables and the scales. Key and mouse command bindings and the
// function key pairs are left alone.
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

// Stores the function in the button's single or double-click slot. The function is returned even
// when the device or button is out of range and nothing was stored.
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
    // -1 unassigns the axis and 0 to 5 match the cases in analogTotal. Other values leave the
    // present assignment in place.
    if (analogFunction < -1 || analogFunction > 5)
        return;
    controlJoystickAxes[axis].analog = analogFunction < 0 ? CONTROL_NONE : (uint8_t)analogFunction;
}

// The low bit of side picks the direction: 0 and 2 set the negative one, 1 and 3 the positive one.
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

// Binds a command to a mouse button in the shared table; button 2, for example, lands in entry
// 258. While bound, the command replaces the button's game functions.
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

// Ignores case, so "lctrl" gives 29. Null and unknown names give 0, the code that the key pairs
// treat as no key.
int32_t Control_KeyCodeByName(const char *name)
{
    if (!name)
        return 0;
    for (const KeyNameRow &row : KeyNameTable)
        if (!strcasecmp(row.name, name))
            return row.code;
    return 0;
}

// Gives an empty string for a code without a name, so the result can be used without a null test.
const char *Control_KeyNameByCode(int32_t code)
{
    for (const KeyNameRow &row : KeyNameTable)
        if (row.code == code)
            return row.name;
    return "";
}

// Gives null outside 0 to 61, so callers must test the result before they use it.
const char *Config_GameFunctionName(int32_t function)
{
    if (function < 0 || function >= 62)
        return nullptr;
    return GameFunctionNames[function];
}

namespace
{
// The index is the analog function number used by analogTotal. Functions 3 and 4 can be assigned
// by number but have no name here, so the name lookup has to skip their null entries.
const char *const analogNames[6] = {"analog_turning", "analog_strafing", "analog_lookingupanddown",
                                    nullptr,          nullptr,           "analog_moving"};
}

const char *Config_AnalogFunctionName(int32_t function)
{
    if (function < 0 || function > 5)
        return nullptr;
    return analogNames[function];
}

// Gives -1 for null or unknown names, which Control_AssignAnalogAxis accepts as "unassign".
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
// Gates bound commands: while it is 0, neither mouse nor key bindings execute.
uint8_t controlInGame = 0;
uint8_t controlPollsByItself = 0;
// The longest gap between two presses of a double click, in ticks of the time source. Control_Init
// sets it.
uint8_t controlDoubleClickTicks = 1;
uint8_t controlLastKey = 0;

namespace
{

// The time source and the last key pressed (per process, set by Control_Init).
struct ControlStartState
{
    ControlTimeSource time = nullptr;
    int32_t builtinClock = 0;
} cs;

// Declared early because Control_Init needs it before its definition among the device reads.
void countJoystick(void);

// Fallback clock that moves 5 ticks per call instead of following real time. Control_ReadInput
// calls it once per read, so double-click time is then counted in reads.
int32_t builtinTime(void)
{
    cs.builtinClock += 5;
    return cs.builtinClock;
}

void recordLastKey(int32_t code, int32_t pressed)
{
    // Releases are ignored, so the last pressed key stays recorded after it goes up.
    if (pressed)
        controlLastKey = (uint8_t)code;
}

} // namespace

int32_t Control_Init(int32_t mode, ControlTimeSource timeSource, int32_t ticksPerSecond)
{
    (void)mode;
    // A repeated call reports success but keeps the first time source and tick rate.
    if (controlInitialised)
        return 0;
    cs.time = timeSource ? timeSource : builtinTime;
    // The double-click window is 57% of a second: 120 ticks per second give 68. Very low rates
    // round down to 0, which is raised to 1 so that the window is not empty.
    int32_t window = ticksPerSecond * 57 / 100;
    controlDoubleClickTicks = (uint8_t)(window ? window : 1);
    // On failure controlInitialised stays 0, so the call can be tried again and Control_Close does
    // nothing.
    if (inputInitialize() != 0)
        return 1;
    inputKeyCallback = recordLastKey;
    inputMouseStart();
    controlMouseEnabled = (inputDevices & INPUT_MOUSE) ? 1 : 0;
    controlJoystickEnabled = (inputDevices & INPUT_JOYSTICK) ? 1 : 0;
    // Must follow inputInitialize, since it copies the joystick's axis and button counts into the
    // limits used by the read loops.
    countJoystick();
    controlFunctionMask = controlPreviousFunctionMask = 0;
    for (ControlFunctionState &f : controlFunctions)
        f.inUse = 0;
    controlInitialised = 1;
    return 0;
}

// Frees the bound commands and stops the devices. Clearing the flag lets Control_Init run again;
// the button and axis mappings stay as they are.
void Control_Close(void)
{
    if (!controlInitialised)
        return;
    Control_RemoveAllBinds();
    inputMouseStop();
    inputCloseControllers();
    controlInitialised = 0;
}

// Returns a function to its released state and chooses how it responds: with toggle set, a press
// and release flips it; otherwise it follows the input.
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

// ---- device reads ----------------------------------------------------------------------------------------------

ControlButtonTiming controlMouseTiming[CONTROL_MOUSE_BUTTONS];
ControlButtonTiming controlJoystickTiming[CONTROL_JOYSTICK_BUTTONS];
// One bit per function, so CONTROL_FUNCTIONS must not exceed 64. The previous mask is the one from
// the last read, which lets a reader tell a new press from a held one.
uint64_t controlFunctionMask = 0, controlPreviousFunctionMask = 0;
// Collects button and axis input per function during one read. Control_ReadInput zeroes it
// afterwards, or a released button would remain active.
int32_t controlAccumulators[CONTROL_FUNCTIONS];
int32_t controlJoystickAxisCount = 0, controlJoystickButtonCount = 0;
// Kept between reads because the threshold for an axis direction depends on the direction it had
// before.
int8_t controlAxisDirection[CONTROL_JOYSTICK_AXES];
int32_t controlAxisValue[CONTROL_JOYSTICK_AXES];
uint8_t controlMouseSmoothing = 0;
// Set by joystick movement or buttons, and cleared when a key binding runs its command.
uint8_t controlControllerSeen = 0;
uint8_t controlReadDone = 0;

namespace
{

// The mouse motion of the read before (for smoothing) and the library's own key pairs; per process.
struct ControlReadState
{
    int32_t previousMotion[2] = {0, 0};
    // Up to two scan codes per function, where 0 marks an empty slot.
    uint8_t functionKeys[CONTROL_FUNCTIONS][2] = {};
} cr;

// The total of an analog function in the info, null for none.
int32_t *analogTotal(ControlInfo *info, int32_t function)
{
    switch (function)
    {
    case 0:
        return &info->turning;
    case 1:
        return &info->strafing;
    case 2:
        return &info->looking;
    case 3:
        return &info->elevation;
    case 4:
        return &info->rolling;
    case 5:
        return &info->moving;
    default:
        return nullptr;
    }
}

void countJoystick(void)
{
    controlJoystickAxisCount = joystick.axisCount < CONTROL_JOYSTICK_AXES ? joystick.axisCount : CONTROL_JOYSTICK_AXES;
    if (controlJoystickAxisCount < 0)
        controlJoystickAxisCount = 0;
    // The first hat counts as four more buttons, placed after the real ones: 10 buttons and a hat
    // give 14. Control_JoystickButtonWord uses the same layout.
    int32_t buttons = joystick.buttonCount + (joystick.hatCount > 0 ? 4 : 0);
    controlJoystickButtonCount = buttons < 0                          ? 0
                                 : buttons > CONTROL_JOYSTICK_BUTTONS ? CONTROL_JOYSTICK_BUTTONS
                                                                      : buttons;
}

// Scales one axis of mouse motion. With sensitivity 1 and scale 65536, a motion of 10 gives 40.
// With smoothing and a previous motion of 6, the average is 8 and the result 32.
int32_t mouseAxis(int32_t motion, int32_t axis)
{
    double value = motion;
    if (controlMouseSmoothing)
        value = 0.5 * (motion + cr.previousMotion[axis]);
    // Stores the raw motion, not the average, so smoothing spans just two reads. It is stored with
    // smoothing off too, so switching it on starts from current data.
    cr.previousMotion[axis] = motion;
    // The product is formed in 64 bits because motion times a 16.16 scale can exceed 32 bits.
    const int64_t scaled = (int64_t)llround(value * 4.0 * sensitivity) * controlMouseAxisScale[axis];
    return (int32_t)(scaled >> 16);
}

void readJoystickAxes(ControlInfo *info)
{
    for (int32_t i = 0; i < controlJoystickAxisCount; i++)
    {
        const int32_t v = joystick.axes[i];
        const int8_t was = controlAxisDirection[i];
        int8_t dir = 0;
        // Hysteresis keeps a stick near the threshold from flickering. A direction starts beyond
        // 1677 and holds until the value drops to 419: a reading of 1000 stays positive if it was
        // positive, but from the centre it counts as none.
        if (v > 1677 || (v > 419 && was == 1))
            dir = 1;
        else if (v < -1677 || (v < -419 && was == -1))
            dir = -1;
        controlAxisDirection[i] = dir;
        if (v != 0)
            controlControllerSeen = 1;
        int64_t scaled = ((int64_t)v * controlJoystickAxisScale[i]) >> 16;
        // Clamped after scaling: 20000 at scale 131072 would be 40000 and becomes 32767. The
        // direction above uses the unscaled value, so the scale does not move its thresholds.
        scaled = scaled > 32767 ? 32767 : scaled < -32767 ? -32767 : scaled;
        controlAxisValue[i] = (int32_t)scaled;
        if (int32_t *total = analogTotal(info, controlJoystickAxes[i].analog))
            *total += (int32_t)scaled;
    }
}

void accumulate(uint8_t function, int32_t value)
{
    // The range test also drops unassigned slots, which relies on CONTROL_NONE lying outside the
    // function range. OR lets several inputs share a function without cancelling one another.
    if (function < CONTROL_FUNCTIONS)
        controlAccumulators[function] |= value;
}

void mouseButtonsToFunctions(void)
{
    for (int32_t i = CONTROL_MOUSE_BUTTONS - 1; i >= 0; i--)
    {
        const ControlButtonTiming &t = controlMouseTiming[i];
        KeyBinding &b = keyBindings[256 + i];
        if (b.command)
        {
            // A bound command wins over the button's game functions.
            if (controlInGame && t.state && (b.repeat || !b.lastState))
                osdExecuteLine(b.command);
            // Updated outside the game as well, so a button already held when play starts does not
            // count as a new press.
            b.lastState = t.state;
            continue;
        }
        accumulate(controlMouseButtons[i].twice, t.twice);
        accumulate(controlMouseButtons[i].single, t.state);
    }
}

void joystickToFunctions(void)
{
    for (int32_t i = controlJoystickButtonCount - 1; i >= 0; i--)
    {
        const ControlButtonTiming &t = controlJoystickTiming[i];
        accumulate(controlJoystickButtons[i].twice, t.twice);
        accumulate(controlJoystickButtons[i].single, t.state);
        if (t.state)
            controlControllerSeen = 1;
    }
    for (int32_t i = 0; i < controlJoystickAxisCount; i++)
    {
        if (controlAxisDirection[i] == 0)
            continue;
        // A deflected axis acts like a held button for the function bound to that direction,
        // separately from any analog total it feeds.
        accumulate(controlAxisDirection[i] > 0 ? controlJoystickAxes[i].positive : controlJoystickAxes[i].negative, 1);
        controlControllerSeen = 1;
    }
}

void updateFunctions(void)
{
    controlPreviousFunctionMask = controlFunctionMask;
    for (int32_t f = CONTROL_FUNCTIONS - 1; f >= 0; f--)
    {
        ControlFunctionState &fs = controlFunctions[f];
        const int32_t input = (controlAccumulators[f] || Control_KeyPairDown(f)) ? 1 : 0;
        // Toggle functions flip on release: the press sets the latch, and the first read without
        // input flips the state and drops the latch. Holding the key therefore causes a single
        // change.
        if (fs.toggle)
        {
            if (input)
                fs.latch = 1;
            else if (fs.latch)
            {
                fs.state ^= 1;
                fs.latch = 0;
            }
        }
        else
            fs.state = (uint8_t)input;
        const uint64_t bit = (uint64_t)1 << f;
        // A cleared function stays out of the mask until its state returns to 0, so a press that
        // was already consumed does not reappear while the key is held.
        if (fs.cleared)
        {
            if (!fs.state)
                fs.cleared = 0;
            controlFunctionMask &= ~bit;
            continue;
        }
        controlFunctionMask = fs.state ? (controlFunctionMask | bit) : (controlFunctionMask & ~bit);
    }
}

} // namespace

// The counts must be taken again after opening, because they bound the loops over axes and
// buttons.
void Control_Reopen(void)
{
    inputOpenControllers();
    countJoystick();
}

// Updates press and double-click state for count buttons from the bits, and returns 1 if one is
// down. With a window of 68, a press at 100 sets the deadline to 168; after a release, a press at
// 130 sets twice, which stays set until that press ends. The count must not exceed 32, the width
// of bits.
int32_t Control_UpdateButtonState(ControlButtonTiming *buttons, int32_t count, uint32_t bits, int32_t now)
{
    int32_t any = 0;
    for (int32_t i = count - 1; i >= 0; i--)
    {
        ControlButtonTiming &b = buttons[i];
        b.state = (uint8_t)((bits >> i) & 1);
        b.twice = 0;
        if (!b.state)
        {
            // Phase 1 survives the release, since it marks a first click waiting for its second.
            // Phase 2 ends here, so a third click starts a new pair.
            if (b.phase == 2)
                b.phase = 0;
            b.held = 0;
            continue;
        }
        any = 1;
        // Timing is judged at the first read of a press; later reads of the same hold must not
        // count as further clicks.
        if (!b.held)
        {
            b.held = 1;
            if (b.phase == 0 || b.deadline < now)
            {
                b.deadline = now + controlDoubleClickTicks;
                b.phase = 1;
            }
            else if (b.deadline > now)
            {
                b.twice = 1;
                b.deadline = 0;
                b.phase = 2;
            }
        }
        else if (b.phase == 2)
            b.twice = 1;
    }
    return any;
}

// Turns an angle in hundredths of a degree into direction bits: 1 up, 2 right, 4 down, 8 left,
// with diagonals combining two.
int32_t Control_HatBits(int32_t angle)
{
    static const uint8_t directions[8] = {1, 3, 2, 6, 4, 12, 8, 9};
    // Only real angles index the table: a negative remainder would reach before it.
    if (angle < 0 || angle >= 36000)
        return 0;
    // Adding 2250 centres each 45-degree sector on its direction. 4500 gives index 1 and bits 3,
    // up and right; 35000 wraps to 1250, index 0, and still reads as up.
    return directions[((angle + 2250) % 36000) / 4500];
}

int32_t Control_GetHat(int32_t hat)
{
    if (hat < 0 || hat >= joystick.hatCount || hat >= JOYSTICK_MAX_HATS)
        return 0;
    return Control_HatBits(joystick.hats[hat]);
}

void Control_ClearHat(int32_t hat)
{
    // -1 is the centred position, which Control_HatBits turns into no direction.
    if (hat >= 0 && hat < JOYSTICK_MAX_HATS)
        joystick.hats[hat] = -1;
}

uint32_t Control_JoystickButtonWord(void)
{
    int32_t raw = 0;
    inputJoystickButtonBits(&raw);
    uint32_t bits = (uint32_t)raw;
    if (joystick.hatCount > 0)
    {
        const uint32_t hat = (uint32_t)Control_GetHat(0);
        // Hat bits follow the real buttons: with 10 buttons, up becomes bit 10. At 32 or more the
        // shift would be undefined, so the hat shares the lowest four bits instead.
        if (joystick.buttonCount >= 32)
            bits |= hat;
        else if (joystick.buttonCount >= 0)
            bits |= hat << joystick.buttonCount;
    }
    return bits;
}

// Performs one full read. Axis directions and button timing must be ready before they are mapped
// to functions, and updateFunctions must come last, when the accumulators hold the input of both
// devices.
void Control_ReadInput(ControlInfo *info)
{
    *info = ControlInfo{};
    if (controlMouseEnabled)
    {
        int32_t x = 0, y = 0;
        inputTakeMouseMotion(&x, &y);
        info->mouseX = mouseAxis(x, 0);
        info->mouseY = mouseAxis(y, 1);
    }
    if (controlJoystickEnabled)
        readJoystickAxes(info);

    // Taken once so that mouse and joystick timing use the same moment, and so that the fallback
    // clock advances a single step per read.
    const int32_t now = cs.time ? cs.time() : builtinTime();
    if (controlMouseEnabled)
    {
        const int32_t bits = inputMouseButtonBits();
        if (bits & 0x30)
            inputMouseWheelRead = 1;
        Control_UpdateButtonState(controlMouseTiming, CONTROL_MOUSE_BUTTONS, (uint32_t)bits, now);
    }
    // The test also does the work: the call updates the joystick timing even when no button is
    // down.
    if (controlJoystickEnabled &&
        Control_UpdateButtonState(controlJoystickTiming, controlJoystickButtonCount, Control_JoystickButtonWord(), now))
        controlControllerSeen = 1;

    if (controlMouseEnabled)
        mouseButtonsToFunctions();
    if (controlJoystickEnabled)
        joystickToFunctions();
    updateFunctions();
    memset(controlAccumulators, 0, sizeof(controlAccumulators));
    controlReadDone = 1;
}

// Runs commands bound to keys. Outside the game it returns before touching lastState, which keeps
// its value from the last pass in play.
void Control_RunKeyBinds(void)
{
    if (!controlInGame)
        return;
    for (int32_t k = 255; k >= 0; k--)
    {
        KeyBinding &b = keyBindings[k];
        if (!b.command)
            continue;
        const uint8_t down = keyStatus[k] ? 1 : 0;
        if (down && (b.repeat || !b.lastState))
        {
            controlControllerSeen = 0;
            osdExecuteLine(b.command);
        }
        b.lastState = down;
    }
}

// Drops the function from the mask at once and marks it cleared, so later reads keep it out until
// updateFunctions sees it released.
void Control_ClearFunction(int32_t function)
{
    if (function < 0 || function >= CONTROL_FUNCTIONS)
        return;
    controlFunctionMask &= ~((uint64_t)1 << function);
    controlFunctions[function].cleared = 1;
}

// Sets the two keys that trigger a function, replacing the earlier pair; pass 0 for an unused
// slot.
void Control_SetFunctionKeys(int32_t function, int32_t first, int32_t second)
{
    if (function < 0 || function >= CONTROL_FUNCTIONS)
        return;
    cr.functionKeys[function][0] = (uint8_t)first;
    cr.functionKeys[function][1] = (uint8_t)second;
}

int32_t Control_KeyPairDown(int32_t function)
{
    if (function < 0 || function >= CONTROL_FUNCTIONS)
        return 0;
    const uint8_t *keys = cr.functionKeys[function];
    // Scan code 0 is no key.
    return ((keys[0] && keyStatus[keys[0]]) || (keys[1] && keyStatus[keys[1]])) ? 1 : 0;
}

int32_t Control_FunctionKeysDown(void)
{
    for (int32_t f = 0; f < CONTROL_FUNCTIONS; f++)
        if (Control_KeyPairDown(f))
            return 1;
    return 0;
}

// Marks the function's keys as up in the shared key state. Other functions and key bindings that
// use the same keys see them released too.
void Control_ReleaseFunctionKeys(int32_t function)
{
    if (function < 0 || function >= CONTROL_FUNCTIONS)
        return;
    for (uint8_t key : cr.functionKeys[function])
        if (key)
            keyStatus[key] = 0;
}
