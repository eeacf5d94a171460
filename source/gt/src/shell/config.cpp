// The configuration file (thornvel.cfg), the settings script (settings.cfg) and the game-function key bindings.
#include "config.h"

#include "baselayer.h"
#include "cache1d.h"
#include "configscript.h"
#include "control.h"
#include "grpinfo.h"
#include "hash.h"
#include "hud.h"
#include "osd.h"
#include "rts.h"
#include "settings.h"

#include <cerrno>
#include <crypt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

// Optional source of the desktop size for Config_SetDefaults. It may stay null; otherwise it fills
// both values and returns 1 on success. Any other result, or a size that is not positive, leaves
// the built-in 1024 by 768.
int (*Config_DesktopSizeHook)(int32_t *width, int32_t *height) = nullptr;

// Config_SetDefaults copies one of these into each of the TAUNT_MACROS entries, so that number
// must not exceed ten. A text is cut there to fit TAUNT_MACRO_SIZE.
const char *const g_defaultTauntMacros[10] = {
    "Is that the best you can do?",  "Stand still, I want to try something.",
    "Next time, bring a friend.",    "You call that aiming?",
    "That was just a warm-up.",      "Come out, come out, wherever you are.",
    "I have seen rats move faster.", "Keep running, it suits you.",
    "Say hello to the floor.",       "Better luck in the next round.",
};

// The two tables hold key names, not codes, in rows by function number. They are empty until the
// first Config_SetDefaults, so Config_SetDefaultKeys would find no keys in them before that.
ConfigKeyTable g_defaultKeys;
ConfigKeyTable g_classicKeys;

namespace
{

// One function with its key names. The function is found by name, so the order of the rows is
// free, and an empty key name means no key.
struct KeyRow
{
    const char *function;
    const char *first;
    // Null in the GT change tables, where changeFirstKeys does not read it.
    const char *second;
};

// A function with no row, such as Mouse_Aiming here, is left without a key.
const KeyRow defaultKeyRows[] = {
    {"Move_Forward", "W", "Kpad8"},
    {"Move_Backward", "S", "Kpad2"},
    {"Turn_Left", "Left", "Kpad4"},
    {"Turn_Right", "Right", "KPad6"},
    {"Strafe", "LAlt", "RAlt"},
    {"Fire", "RCtrl", ""},
    {"Open", "E", ""},
    {"Run", "LShift", "RShift"},
    {"AutoRun", "CapLck", ""},
    {"Jump", "Space", "/"},
    {"Crouch", "LCtrl", ""},
    {"Look_Up", "PgUp", "Kpad9"},
    {"Look_Down", "PgDn", "Kpad3"},
    {"Look_Left", "Insert", "Kpad0"},
    {"Look_Right", "Delete", "Kpad."},
    {"Strafe_Left", "A", ""},
    {"Strafe_Right", "D", ""},
    {"Aim_Up", "Home", "KPad7"},
    {"Aim_Down", "End", "Kpad1"},
    {"Weapon_1", "1", ""},
    {"Weapon_2", "2", ""},
    {"Weapon_3", "3", ""},
    {"Weapon_4", "4", ""},
    {"Weapon_5", "5", ""},
    {"Weapon_6", "6", ""},
    {"Weapon_7", "7", ""},
    {"Weapon_8", "8", ""},
    {"Weapon_9", "9", ""},
    {"Weapon_10", "0", ""},
    {"Inventory", "Enter", "KpdEnt"},
    {"Inventory_Left", "[", ""},
    {"Inventory_Right", "]", ""},
    {"Holo_Brax", "H", ""},
    {"Jetpack", "J", ""},
    {"NightVision", "N", ""},
    {"MedKit", "M", ""},
    {"TurnAround", "BakSpc", ""},
    {"SendMessage", "T", ""},
    {"Map", "Tab", ""},
    {"Shrink_Screen", "-", "Kpad-"},
    {"Enlarge_Screen", "=", "Kpad+"},
    {"Center_View", "KPad5", ""},
    {"Holster_Weapon", "ScrLck", ""},
    {"Show_Opponents_Weapon", "Y", ""},
    {"Map_Follow_Mode", "F", ""},
    {"See_Coop_View", "K", ""},
    {"Steroids", "R", ""},
    {"Quick_Kick", "Q", ""},
    {"Next_Weapon", "'", ""},
    {"Previous_Weapon", ";", ""},
    {"Show_Console", "`", ""},
    {"Last_Used_Weapon", "X", ""},
    {"Quick_Save", "F6", ""},
    {"Quick_Load", "F9", ""},
    {"Third_Person_View", "F7", ""},
};

// Unlike the default table, this one has keys for Mouse_Aiming and Toggle_Crosshair but none for
// Last_Used_Weapon.
const KeyRow classicKeyRows[] = {
    {"Move_Forward", "Up", "Kpad8"},
    {"Move_Backward", "Down", "Kpad2"},
    {"Turn_Left", "Left", "Kpad4"},
    {"Turn_Right", "Right", "KPad6"},
    {"Strafe", "LAlt", "RAlt"},
    {"Fire", "LCtrl", "RCtrl"},
    {"Open", "Space", ""},
    {"Run", "LShift", "RShift"},
    {"AutoRun", "CapLck", ""},
    {"Jump", "A", "/"},
    {"Crouch", "Z", ""},
    {"Look_Up", "PgUp", "Kpad9"},
    {"Look_Down", "PgDn", "Kpad3"},
    {"Look_Left", "Insert", "Kpad0"},
    {"Look_Right", "Delete", "Kpad."},
    {"Strafe_Left", ",", ""},
    {"Strafe_Right", ".", ""},
    {"Aim_Up", "Home", "KPad7"},
    {"Aim_Down", "End", "Kpad1"},
    {"Weapon_1", "1", ""},
    {"Weapon_2", "2", ""},
    {"Weapon_3", "3", ""},
    {"Weapon_4", "4", ""},
    {"Weapon_5", "5", ""},
    {"Weapon_6", "6", ""},
    {"Weapon_7", "7", ""},
    {"Weapon_8", "8", ""},
    {"Weapon_9", "9", ""},
    {"Weapon_10", "0", ""},
    {"Inventory", "Enter", "KpdEnt"},
    {"Inventory_Left", "[", ""},
    {"Inventory_Right", "]", ""},
    {"Holo_Brax", "H", ""},
    {"Jetpack", "J", ""},
    {"NightVision", "N", ""},
    {"MedKit", "M", ""},
    {"TurnAround", "BakSpc", ""},
    {"SendMessage", "T", ""},
    {"Map", "Tab", ""},
    {"Shrink_Screen", "-", "Kpad-"},
    {"Enlarge_Screen", "=", "Kpad+"},
    {"Center_View", "KPad5", ""},
    {"Holster_Weapon", "ScrLck", ""},
    {"Show_Opponents_Weapon", "W", ""},
    {"Map_Follow_Mode", "F", ""},
    {"See_Coop_View", "K", ""},
    {"Mouse_Aiming", "U", ""},
    {"Toggle_Crosshair", "I", ""},
    {"Steroids", "R", ""},
    {"Quick_Kick", "`", ""},
    {"Next_Weapon", "'", ""},
    {"Previous_Weapon", ";", ""},
    {"Show_Console", "C", ""},
    {"Quick_Save", "F6", ""},
    {"Quick_Load", "F9", ""},
    {"Third_Person_View", "F7", ""},
};

// The first keys that a GT game gives both tables.
const KeyRow gtDefaultChanges[] = {
    {"Holo_Brax", "B", nullptr},
    {"Jetpack", "C", nullptr},
    {"NightVision", "Y", nullptr},
    {"MedKit", "R", nullptr},
    {"Show_Opponents_Weapon", "V", nullptr},
    {"Steroids", "M", nullptr},
};
// The rows belong together because keys are passed on: MedKit takes W from Show_Opponents_Weapon,
// which moves to E, and Jetpack takes C from Show_Console, which moves to V. Applying only some of
// them would leave one key with two functions.
const KeyRow gtClassicChanges[] = {
    {"Holo_Brax", "B", nullptr},
    {"Jetpack", "C", nullptr},
    {"NightVision", "Y", nullptr},
    {"MedKit", "W", nullptr},
    {"Show_Opponents_Weapon", "E", nullptr},
    {"Steroids", "M", nullptr},
    {"Show_Console", "V", nullptr},
};

// Module state (per process).
struct ConfigState
{
    // Maps function names to numbers. While items is null the table is not built, and
    // Config_FindGameFunction builds it on first use.
    HashTable functionHash = {64, nullptr};
    // Keeps Config_SetDefaults from filling the key tables a second time, so changes made to them
    // after the first call are kept.
    bool keyTablesBuilt = false;
} cfg;

// The number of a game function by its exact table name (the key tables name functions in all forms).
int32_t functionByTableName(const char *name)
{
    // The compare is exact, so a name that differs only in case gives -1, unlike in
    // Config_FindGameFunction.
    for (int32_t f = 0; f < 62; f++)
        if (!strcmp(GameFunctionNames[f], name))
            return f;
    return -1;
}

// Turns rows into a table indexed by function number. A row whose function name is unknown is
// passed over, and key names are cut to 31 characters.
void fillKeyTable(ConfigKeyTable table, const KeyRow *rows, size_t count)
{
    // The size comes from the type because the parameter is only a pointer, whose own size would
    // clear just a few bytes. Functions without a row depend on this clearing for their empty
    // names.
    memset(table, 0, sizeof(ConfigKeyTable));
    for (size_t i = 0; i < count; i++)
    {
        int32_t f = functionByTableName(rows[i].function);
        if (f < 0)
            continue;
        snprintf(table[f][0], 32, "%s", rows[i].first);
        snprintf(table[f][1], 32, "%s", rows[i].second);
    }
}

// Leaves the second keys from fillKeyTable alone, so it must run after that. Repeating it gives
// the same result, which matters because Config_SetDefaults runs it on each call for a GT game.
void changeFirstKeys(ConfigKeyTable table, const KeyRow *rows, size_t count)
{
    for (size_t i = 0; i < count; i++)
    {
        int32_t f = functionByTableName(rows[i].function);
        if (f >= 0)
            snprintf(table[f][0], 32, "%s", rows[i].first);
    }
}

// Both values mean an empty slot: 0 is what a name that is no key gives, and 0xFF is the mark kept
// in keyPairs.
bool noKey(int32_t key)
{
    return key == 0 || key == 0xFF;
}

// Gives the name that goes with a key command. A code whose name is empty yields "<?>", so the
// command is not stored under an empty name.
const char *keyNameForBinding(int32_t key)
{
    if (key == 1)
        return "Escape";
    const char *name = Control_KeyNameByCode(key);
    return *name ? name : "<?>";
}

// The handle is fetched anew on each call, so a script opened or closed in between is noticed. It
// is negative when none is open.
int32_t script(void)
{
    return g_settings.configHandle;
}

// A missing key is not reported, so callers put a default in the variable first, as Config_Load
// does with the window position.
void readNumber(const char *section, const char *key, int32_t *out)
{
    Config_ScriptGetNumber(script(), section, key, out);
}

// Tells a stored hash from clear text by its first character. Config_SetParentalPassword accepts
// only hashes that begin this way, so the two must stay in step.
bool isPasswordHash(const char *text)
{
    return text[0] == '$';
}

// The saved name after its directory: "dir/my.cfg" gives "dir/my".
void settingsBase(char *buffer, size_t size)
{
    snprintf(buffer, size, "%s", g_configFileName);
    char *slash = strrchr(buffer, '/');
    // The search starts after the last slash, so a dot in a directory name is not touched. The
    // first dot cuts, not the last: "my.old.cfg" gives "my".
    char *dot = strchr(slash ? slash + 1 : buffer, '.');
    if (dot)
        *dot = 0;
}

// Writes a console-script quoted text: the console reads \" \\ \n and \r back.
void writeEscaped(FILE *f, const char *text)
{
    // Without the escapes a quote inside a command would end the quoted text early: say "hi" is
    // written as say \"hi\".
    for (const char *p = text; *p; p++)
    {
        if (*p == '"' || *p == '\\')
            fputc('\\', f), fputc(*p, f);
        else if (*p == '\n')
            fputs("\\n", f);
        else if (*p == '\r')
            fputs("\\r", f);
        else
            fputc(*p, f);
    }
}

// Stores a button mapping by name, so the file does not depend on function numbers. A number
// outside 0 to 61 counts as no function.
void putFunction(const char *key, int32_t function)
{
    // A function of none is written empty, so that a cleared mapping is not read back from an older save.
    Config_ScriptPutQuoted(script(), "Controls", key,
                           function >= 0 && function < 62 ? GameFunctionNames[function] : "");
}

// Passes the button and axis defaults from g_settings to the Control functions. The mouse and
// joystick readers repeat these calls with the loaded values, so this serves the time before them
// and the case where no script is open.
void handDefaultsToControl(void)
{
    // Column 0 is the plain press; column 1 is the one saved under the "Clicked" keys.
    for (int32_t i = 0; i < MOUSE_BUTTONS; i++)
    {
        Control_AssignButton(g_settings.mouseButtons[i][0], i, 0, CONTROL_DEVICE_MOUSE);
        Control_AssignButton(g_settings.mouseButtons[i][1], i, 1, CONTROL_DEVICE_MOUSE);
    }
    for (int32_t i = 0; i < MOUSE_AXES; i++)
        Control_SetAxisScale(i, g_settings.mouseAnalogScale[i], CONTROL_DEVICE_MOUSE);
    for (int32_t i = 0; i < JOYSTICK_BUTTONS; i++)
    {
        Control_AssignButton(g_settings.joystickButtons[i][0], i, 0, CONTROL_DEVICE_JOYSTICK);
        Control_AssignButton(g_settings.joystickButtons[i][1], i, 1, CONTROL_DEVICE_JOYSTICK);
    }
    for (int32_t i = 0; i < JOYSTICK_AXES; i++)
    {
        Control_AssignAnalogAxis(i, g_settings.joystickAnalogAxes[i], CONTROL_DEVICE_JOYSTICK);
        Control_BindAxisDirection(i, g_settings.joystickDigitalAxes[i][0], 0, CONTROL_DEVICE_JOYSTICK);
        Control_BindAxisDirection(i, g_settings.joystickDigitalAxes[i][1], 1, CONTROL_DEVICE_JOYSTICK);
        Control_SetAxisScale(i, g_settings.joystickAnalogScale[i], CONTROL_DEVICE_JOYSTICK);
    }
}

// Config_Load reads none of these from the configuration file. Console variables are saved by
// Config_WriteBindings, which writes them to the settings script through osdSaveCvars.
void setCvarDefaults(GameSettings &s)
{
    s.crosshair = 1;
    s.cl_autoaim = 1;
    s.cl_automsg = 0;
    s.cl_autorun = 1;
    s.cl_autosave = 1;
    s.cl_autosavedeletion = 1;
    s.cl_maxautosaves = 5;
    s.cl_autovote = 0;
    s.cl_obituaries = 1;
    s.cl_democams = 1;
    s.cl_idplayers = 1;
    s.cl_runmode = 0;
    s.cl_showcoords = 0;
    s.cl_viewbob = 1;
    s.cl_weaponsway = 1;
    s.cl_weaponswitch = 3;
    s.color = 0;
    s.crosshairscale = 50;
    s.fov = 90;
    s.hud_althud = 1;
    s.hud_custom = 0;
    s.hud_position = 0;
    s.hud_bgstretch = 0;
    s.hud_messagetime = 120;
    s.hud_scale = 100;
    s.hud_stats = 0;
    s.hud_textscale = 200;
    s.hud_weaponscale = 100;
    s.hud_statusbarmode = 1;
    s.hud_numbertile = 2930;
    s.hud_numberpal = 0;
    s.hud_shadows = 1;
    s.hud_flashing = 1;
    s.hud_glowingquotes = 1;
    s.gameMessages = 1;
    // While this is 0, Config_Save leaves the joystick mappings out; in_mouse has the same effect
    // on the mouse mappings.
    s.in_joystick = 0;
    s.in_mouse = 1;
    s.in_aimmode = 0;
    s.in_mousebias = 0;
    s.in_mousedeadzone = 0;
    s.in_mouseflip = 1;
    s.in_mousesmoothing = 1;
    s.mus_enabled = 1;
    s.mus_device = -2;
    s.mus_volume = 195;
    s.r_camrefreshdelay = 4;
    s.r_drawweapon = 1;
    s.r_showfps = 0;
    s.r_showfpsperiod = 0;
    s.r_shadows = 1;
    s.r_size = 4;
    s.r_upscalefactor = 0;
    s.r_precache = 1;
    s.snd_ambience = 1;
    s.snd_enabled = 1;
    s.snd_fxvolume = 255;
    s.snd_mixrate = 48000;
    s.snd_numchannels = 2;
    s.snd_numvoices = 64;
    s.snd_reversestereo = 0;
    s.snd_speech = 5;
    s.team = 0;
    s.brightness = 8;
    // A global of its own, not a member of the settings. Config_ReadMouseSettings replaces it if
    // the script has a value.
    sensitivity = 4.0f;
}

} // namespace

// Builds the name table anew, releasing the old one first so that it can be called again. Each
// name goes in as spelled and in lower case, which lets Config_FindGameFunction ignore case with
// two lookups.
void Config_SetupGameFunctionHash(void)
{
    hash_release(&cfg.functionHash);
    cfg.functionHash.size = 64;
    hash_setup(&cfg.functionHash);
    for (int32_t f = 61; f >= 0; f--)
    {
        // An empty name must stay out, or an empty mapping read from the script would be taken for
        // a function.
        if (!GameFunctionNames[f][0])
            continue;
        char lower[32];
        snprintf(lower, sizeof(lower), "%s", GameFunctionNames[f]);
        stringToLower(lower);
        hash_add(&cfg.functionHash, GameFunctionNames[f], f, 0);
        hash_add(&cfg.functionHash, lower, f, 0);
    }
}

void Config_FreeGameFunctionHash(void)
{
    hash_release(&cfg.functionHash);
}

// Finds a function in any letter case: the name is tried as it stands, then in lower case on a
// copy that is freed again, so the caller's text is not changed. A null name gives -1.
int32_t Config_FindGameFunction(const char *name)
{
    if (!name)
        return -1;
    if (!cfg.functionHash.items)
        Config_SetupGameFunctionHash();
    int32_t f = hash_find(&cfg.functionHash, name);
    if (f >= 0)
        return f;
    char *lower = memoryStrdup(name);
    stringToLower(lower);
    f = hash_find(&cfg.functionHash, lower);
    free(lower);
    return f;
}

// Rebuilds the console command of up to four keys. The command is made from keyPairs, not from the
// function passed in, so the caller must update keyPairs first. A key of 0 or 0xFF is skipped,
// which is how Config_SetDefaultKeys leaves keyB and keyD unused.
void Config_UpdateKeyBindStrings(int32_t function, int32_t keyA, int32_t keyB, int32_t keyC, int32_t keyD)
{
    // Function 52 is the console toggle. Its first key is handed on even when it is no key, before
    // the loop that skips such keys.
    if (function == 52)
        Config_SetConsoleToggleKey(keyA);
    const int32_t keys[4] = {keyA, keyC, keyB, keyD};
    for (int32_t key : keys)
    {
        if (noKey(key))
            continue;
        char text[62 * 48] = "";
        size_t used = 0;
        // A key can drive several functions, which are joined into one command from the highest
        // number down: with Fire (5) and Open (6) on one key the text is "gamefunc_Open;
        // gamefunc_Fire; ".
        for (int32_t f = 61; f >= 0; f--)
            if (g_settings.keyPairs[f][0] == key || g_settings.keyPairs[f][1] == key)
                used += (size_t)snprintf(text + used, sizeof(text) - used, "gamefunc_%s; ", GameFunctionNames[f]);
        // No function uses this key any more, so its old command must go, or the key would go on
        // triggering it.
        if (!used)
        {
            Control_RemoveKeyCommand(key);
            continue;
        }
        // Cuts the last semicolon and space. The test above has made sure that used is not 0, so
        // the index is in range.
        text[used - 2] = 0;
        Control_AssignKeyCommand(key, text, 1, keyNameForBinding(key));
    }
}

// Binds the functions to the keys of a table. With keepExisting 0 the old bindings are wiped
// first; otherwise only functions without a first key are filled in, and a first key that already
// drives another function is not taken from it.
void Config_SetDefaultKeys(ConfigKeyTable keys, int32_t keepExisting)
{
    if (!keepExisting)
    {
        // Sets every slot to 0xFF, the mark for no key. Config_UpdateKeyBindStrings searches all
        // pairs, so old keys of functions the loop has not reached yet would otherwise end up in
        // the new commands.
        memset(g_settings.keyPairs, 0xFF, sizeof(g_settings.keyPairs));
        Control_RemoveAllBinds();
    }
    for (int32_t f = 0; f < 62; f++)
    {
        if (!GameFunctionNames[f][0])
            continue;
        int32_t first = Control_KeyCodeByName(keys[f][0]);
        int32_t second = Control_KeyCodeByName(keys[f][1]);
        if (keepExisting)
        {
            if (!noKey(g_settings.keyPairs[f][0]))
                continue;
            // A default key that already drives another function keeps that binding.
            const char *command = !noKey(first) ? keyBindings[first].command : nullptr;
            // The prefix is nine characters long, and the command must be longer for a function
            // name to follow it.
            if (command && strlen(command) > 9 && !strncmp(command, "gamefunc_", 9))
            {
                char name[64];
                snprintf(name, sizeof(name), "%s", command + 9);
                // Only the first function of a joined command is checked: "gamefunc_Open;
                // gamefunc_Fire" leaves "Open".
                name[strcspn(name, ";")] = 0;
                if (Config_FindGameFunction(name) >= 0)
                    continue;
            }
        }
        // A name that is no key gives no key.
        g_settings.keyPairs[f][0] = (uint8_t)(first ? first : 0xFF);
        g_settings.keyPairs[f][1] = (uint8_t)(second ? second : 0xFF);
        // For any function but 52, the update below puts the command together again from keyPairs,
        // so other functions that share the key keep it.
        if (!noKey(first))
            Control_RemoveKeyCommand(first);
        if (!noKey(second))
            Control_RemoveKeyCommand(second);
        // The console key gets no gamefunc command; it is only handed over as the toggle key.
        if (f == 52)
            Config_SetConsoleToggleKey(first);
        else
            Config_UpdateKeyBindStrings(f, first, 0, second, 0);
    }
}

// Fills g_settings with the built-in values, then hands keys, buttons and axes to the control
// layer. Config_Load calls it before reading the script, so that a setting absent from the file
// has a value.
void Config_SetDefaults(void)
{
    if (!cfg.keyTablesBuilt)
    {
        fillKeyTable(g_defaultKeys, defaultKeyRows, sizeof(defaultKeyRows) / sizeof(defaultKeyRows[0]));
        fillKeyTable(g_classicKeys, classicKeyRows, sizeof(classicKeyRows) / sizeof(classicKeyRows[0]));
        cfg.keyTablesBuilt = true;
    }
    // Kept apart from the block that runs once, so the GT keys also reach the tables when the flag
    // is set only after they were built.
    if (GameFlags & GAMEBIT_GT)
    {
        changeFirstKeys(g_defaultKeys, gtDefaultChanges, sizeof(gtDefaultChanges) / sizeof(gtDefaultChanges[0]));
        changeFirstKeys(g_classicKeys, gtClassicChanges, sizeof(gtClassicChanges) / sizeof(gtClassicChanges[0]));
    }

    GameSettings &s = g_settings;
    // A script still open stays open: resetting its handle would lose the slot.
    if (!Config_ScriptSectionName(s.configHandle, 0))
        s.configHandle = -1;
    s.executions = 0;
    s.configVersion = 0;
    s.forceSetup = 1;
    s.noAutoLoad = 1;
    s.screenWidth = 1024;
    s.screenHeight = 768;
    if (Config_DesktopSizeHook)
    {
        // These have no starting values, so they may be read only after the hook has returned 1;
        // the order of the tests below sees to that.
        int32_t w, h;
        if (Config_DesktopSizeHook(&w, &h) == 1 && w > 0 && h > 0)
            s.screenWidth = w, s.screenHeight = h;
    }
    s.screenBpp = 8;
    s.fullscreen = 1;
    s.parentalLock = 0;
    s.parentalPassword[0] = 0;
    snprintf(s.rtsName, sizeof(s.rtsName), "%s", Rts_DefaultFileName());
    for (int32_t i = 0; i < TAUNT_MACROS; i++)
        snprintf(s.tauntMacros[i], TAUNT_MACRO_SIZE, "%s", g_defaultTauntMacros[i]);
    snprintf(g_playerName, sizeof(g_playerName), "Player");

    // The value -1 means no function. This loop clears both columns, so the single buttons have to
    // be filled after it.
    for (int32_t i = 0; i < MOUSE_BUTTONS; i++)
        s.mouseButtons[i][0] = s.mouseButtons[i][1] = -1;
    s.mouseButtons[0][0] = 5;  // Fire
    s.mouseButtons[1][0] = 33; // Jetpack
    s.mouseButtons[2][0] = 35; // MedKit
    s.mouseButtons[4][0] = 51; // Previous_Weapon
    s.mouseButtons[5][0] = 50; // Next_Weapon
    s.mouseAnalogAxes[0] = 0;
    s.mouseAnalogAxes[1] = 5;
    for (int32_t i = 0; i < MOUSE_AXES; i++)
    {
        s.mouseDigitalAxes[i][0] = s.mouseDigitalAxes[i][1] = -1;
        s.mouseAnalogScale[i] = 65536;
    }
    for (int32_t i = 0; i < JOYSTICK_BUTTONS; i++)
        s.joystickButtons[i][0] = s.joystickButtons[i][1] = -1;
    // The highest index used below is 35, so JOYSTICK_BUTTONS must be at least 36.
    s.joystickButtons[0][0] = 5;   // Fire
    s.joystickButtons[1][0] = 4;   // Strafe
    s.joystickButtons[2][0] = 7;   // Run
    s.joystickButtons[3][0] = 6;   // Open
    s.joystickButtons[32][0] = 18; // Aim_Down
    s.joystickButtons[33][0] = 14; // Look_Right
    s.joystickButtons[34][0] = 17; // Aim_Up
    s.joystickButtons[35][0] = 13; // Look_Left
    s.joystickButtons[1][1] = 29;  // Inventory
    s.joystickButtons[2][1] = 9;   // Jump
    s.joystickButtons[3][1] = 10;  // Crouch
    for (int32_t i = 0; i < JOYSTICK_AXES; i++)
    {
        // Axis 0 gets analog function 0, axis 1 gets 5, axis 2 gets 1 and the rest get -1, which
        // is none.
        s.joystickAnalogAxes[i] = i == 0 ? 0 : i == 1 ? 5 : i == 2 ? 1 : -1;
        s.joystickDigitalAxes[i][0] = s.joystickDigitalAxes[i][1] = -1;
        // The scale 65536, dead zone 1000 and saturation 9500 are repeated in Config_Save, which
        // does not write values equal to them. Change both places together, or a user's choice
        // that equals the old number would come back as the new default.
        s.joystickAnalogScale[i] = 65536;
        s.joystickAnalogDead[i] = 1000;
        s.joystickAnalogSaturate[i] = 9500;
    }
    s.joystickDigitalAxes[3][0] = 7; // Run
    setCvarDefaults(s);

    // Has to follow the building and changing of the tables, since it turns their names into key
    // codes. The classic table is filled above but not applied here.
    Config_SetDefaultKeys(g_defaultKeys, 0);
    handDefaultsToControl();
}

// Loads the configuration over fresh defaults. It gives -1 when no script could be opened, with
// the defaults in force, and 0 otherwise. The mouse and joystick mappings are read later by
// Config_ReadMouseSettings and Config_ReadJoystickSettings, so the script stays open for them.
int32_t Config_Load(void)
{
    GameSettings &s = g_settings;
    // The old mappings go first: Config_SetDefaults assigns new ones, which clearing afterwards
    // would wipe out.
    Control_ClearAllMappings();
    Config_SetDefaults();
    // Set even if no file is found below, so that Config_Save does not turn away and can write
    // one.
    s.configLoaded = 1;

    // A script that is still open is used again. Otherwise the named file comes first, then
    // thornvel.cfg, then brax3d.cfg, the last two only if the user agrees. At most one import is
    // offered: refusing thornvel.cfg does not lead on to brax3d.cfg. Imported settings are later
    // saved under g_configFileName.
    if (s.configHandle < 0)
    {
        struct stat st;
        auto exists = [&](const char *name) { return stat(name, &st) == 0; };
        if (exists(g_configFileName))
            s.configHandle = Config_ScriptLoad(g_configFileName);
        else if (strcmp(g_configFileName, "thornvel.cfg") && exists("thornvel.cfg"))
        {
            if (sysAskYesNo("Import Configuration Settings",
                            "The configuration file \"%s\" was not found. Import configuration data from \"%s\"?",
                            g_configFileName, "thornvel.cfg"))
                s.configHandle = Config_ScriptLoad("thornvel.cfg");
        }
        else if (exists("brax3d.cfg"))
        {
            if (sysAskYesNo("Import Configuration Settings",
                            "The configuration file \"%s\" was not found. Import configuration data from "
                            "\"brax3d.cfg\"?",
                            g_configFileName))
                s.configHandle = Config_ScriptLoad("brax3d.cfg");
        }
    }
    if (s.configHandle < 0)
        return -1;

    for (int32_t i = 0; i < TAUNT_MACROS; i++)
    {
        char key[32];
        // The spelling of this key must match the one in Config_Save, or saved macros would not be
        // found again.
        snprintf(key, sizeof(key), "CommbatMacro#%d", i);
        Config_ScriptGetString(script(), "Comm Setup", key, s.tauntMacros[i], TAUNT_MACRO_SIZE);
    }
    char name[1024] = "";
    // A result of 0 means the key was found. An empty name keeps the default "Player".
    if (!Config_ScriptGetString(script(), "Comm Setup", "PlayerName", name, sizeof(name)) && name[0])
    {
        char visible[1024];
        // Colour codes do not count towards the limit of 10 characters, so the name loses one byte
        // at a time from its end and is measured again without its codes.
        while (strlen(osdRemoveColorCodes(visible, name)) > 10)
            name[strlen(name) - 1] = 0;
        snprintf(g_playerName, sizeof(g_playerName), "%s", name);
    }
    Config_ScriptGetString(script(), "Comm Setup", "RTSName", s.rtsName, sizeof(s.rtsName));
    readNumber("Setup", "ConfigVersion", &s.configVersion);
    readNumber("Setup", "ForceSetup", &s.forceSetup);
    readNumber("Setup", "NoAutoLoad", &s.noAutoLoad);
    int32_t cache = 0;
    // The saved size, in bytes, can raise the current one but not lower it, so a larger size set
    // before this call stays.
    if (!Config_ScriptGetNumber(script(), "Setup", "CacheSize", &cache) && cache > g_tileCacheSize)
        g_tileCacheSize = cache;

    // The value "/" stands for no directory chosen, so one already set by -game_dir is kept and
    // the saved one is not even read.
    if (!g_commandSkipSetup && !strcmp(modDirectory, "/"))
    {
        char dir[256] = "";
        if (!Config_ScriptGetString(script(), "Setup", "ModDir", dir, sizeof(dir)) && dir[0])
        {
            struct stat st;
            if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
            {
                osdWriteString("Invalid mod dir in cfg!\n");
                snprintf(modDirectory, sizeof(modDirectory), "/");
            }
            else
                snprintf(modDirectory, sizeof(modDirectory), "%s", dir);
        }
    }

    // The saved group counts only if neither a main group nor an addon has been chosen already.
    if (!g_mainGroupName && !g_addonChoice)
    {
        char *selected = nullptr;
        Config_ScriptGetStringAlloc(script(), "Setup", "SelectedGRP", &selected);
        // An empty name is freed and the pointer cleared before the built-in name is stored
        // through it, so that no freed memory is passed on. In both cases g_mainGroupName takes
        // over the string.
        if (!selected || !selected[0])
        {
            free(selected);
            selected = nullptr;
            Grp_SetName256(&selected, Grp_BuiltinGroupName());
        }
        g_mainGroupName = selected;
    }

    readNumber("Screen Setup", "Out", &s.parentalLock);
    char password[128] = "";
    if (!Config_ScriptGetString(script(), "Screen Setup", "Password", password, sizeof(password)))
    {
        // A password saved in the clear by an older program is hashed as soon as it is read.
        if (password[0] && !isPasswordHash(password))
            Config_SetParentalPassword(password);
        else
            snprintf(s.parentalPassword, sizeof(s.parentalPassword), "%s", password);
    }
    readNumber("Screen Setup", "ScreenHeight", &s.screenHeight);
    // Read through an int32_t because readNumber writes a number of that size, while the setting
    // is narrowed to one byte.
    int32_t mode = s.fullscreen;
    readNumber("Screen Setup", "ScreenMode", &mode);
    s.fullscreen = (uint8_t)mode;
    readNumber("Screen Setup", "ScreenWidth", &s.screenWidth);
    readNumber("Screen Setup", "WindowPositioning", &r_windowpositioning);
    // Reset first, so that a position missing from the file gives -1 and not whatever was there
    // before.
    videoWindowPosX = videoWindowPosY = -1;
    readNumber("Screen Setup", "WindowPosX", &videoWindowPosX);
    readNumber("Screen Setup", "WindowPosY", &videoWindowPosY);
    readNumber("Screen Setup", "MaxRefreshFreq", &videoMaxRefreshFreq);
    readNumber("Screen Setup", "ScreenBPP", &s.screenBpp);
    // Depths below 8 are replaced by 32; the default of 8 passes unchanged.
    if (s.screenBpp < 8)
        s.screenBpp = 32;
    readNumber("Misc", "Executions", &s.executions);
    return 0;
}

// Lays the saved mouse mappings over the defaults and hands the result to the control layer. It
// needs the script that Config_Load opened; with none open it returns, and the defaults handed
// over earlier stay in force.
void Config_ReadMouseSettings(void)
{
    GameSettings &s = g_settings;
    if (script() < 0)
        return;
    char text[64], key[48];
    for (int32_t i = 0; i < MOUSE_BUTTONS; i++)
    {
        snprintf(key, sizeof(key), "MouseButton%d", i);
        // Emptied before each lookup, so that a text left from the previous key cannot be taken
        // for this one.
        text[0] = 0;
        // For a button, a key that is present counts whatever it says: an empty or unknown name
        // clears the mapping, which is how putFunction records a removed one.
        if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)))
            s.mouseButtons[i][0] = Config_FindGameFunction(text);
        snprintf(key, sizeof(key), "MouseButtonClicked%d", i);
        text[0] = 0;
        if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)))
            s.mouseButtons[i][1] = Config_FindGameFunction(text);
    }
    for (int32_t i = 0; i < MOUSE_AXES; i++)
    {
        snprintf(key, sizeof(key), "MouseAnalogAxes%d", i);
        text[0] = 0;
        // An axis differs from a button: an unknown or empty name leaves the default in place.
        if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)) &&
            Config_AnalogFunctionByName(text) != -1)
            s.mouseAnalogAxes[i] = Config_AnalogFunctionByName(text);
        for (int32_t side = 0; side < 2; side++)
        {
            snprintf(key, sizeof(key), "MouseDigitalAxes%d_%d", i, side);
            text[0] = 0;
            if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)) &&
                Config_FindGameFunction(text) != -1)
                s.mouseDigitalAxes[i][side] = Config_FindGameFunction(text);
        }
        snprintf(key, sizeof(key), "MouseAnalogScale%d", i);
        readNumber("Controls", key, &s.mouseAnalogScale[i]);
    }
    // Fetched as raw text because readNumber gives whole numbers, while this value may be
    // something like 4.5.
    const char *sens = Config_ScriptGetRaw(script(), "Controls", "Mouse_Sensitivity");
    if (sens && *sens)
        sensitivity = (float)strtod(sens, nullptr);
    for (int32_t i = 0; i < MOUSE_BUTTONS; i++)
    {
        Control_AssignButton(s.mouseButtons[i][0], i, 0, CONTROL_DEVICE_MOUSE);
        Control_AssignButton(s.mouseButtons[i][1], i, 1, CONTROL_DEVICE_MOUSE);
    }
    for (int32_t i = 0; i < MOUSE_AXES; i++)
        Control_SetAxisScale(i, s.mouseAnalogScale[i], CONTROL_DEVICE_MOUSE);
}

// Follows Config_ReadMouseSettings: a present button key can clear a mapping, while an unknown
// name on an axis keeps the default. Dead zone and saturation are only stored in g_settings here
// and not passed on.
void Config_ReadJoystickSettings(void)
{
    GameSettings &s = g_settings;
    if (script() < 0)
        return;
    char text[64], key[48];
    for (int32_t i = 0; i < JOYSTICK_BUTTONS; i++)
    {
        snprintf(key, sizeof(key), "JoystickButton%d", i);
        text[0] = 0;
        if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)))
            s.joystickButtons[i][0] = Config_FindGameFunction(text);
        snprintf(key, sizeof(key), "JoystickButtonClicked%d", i);
        text[0] = 0;
        if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)))
            s.joystickButtons[i][1] = Config_FindGameFunction(text);
    }
    for (int32_t i = 0; i < JOYSTICK_AXES; i++)
    {
        snprintf(key, sizeof(key), "JoystickAnalogAxes%d", i);
        text[0] = 0;
        if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)) &&
            Config_AnalogFunctionByName(text) != -1)
            s.joystickAnalogAxes[i] = Config_AnalogFunctionByName(text);
        // The two sides are the two directions of the axis, and each can have a function of its
        // own, as a button does.
        for (int32_t side = 0; side < 2; side++)
        {
            snprintf(key, sizeof(key), "JoystickDigitalAxes%d_%d", i, side);
            text[0] = 0;
            if (!Config_ScriptGetString(script(), "Controls", key, text, sizeof(text)) &&
                Config_FindGameFunction(text) != -1)
                s.joystickDigitalAxes[i][side] = Config_FindGameFunction(text);
        }
        snprintf(key, sizeof(key), "JoystickAnalogScale%d", i);
        readNumber("Controls", key, &s.joystickAnalogScale[i]);
        snprintf(key, sizeof(key), "JoystickAnalogDead%d", i);
        readNumber("Controls", key, &s.joystickAnalogDead[i]);
        snprintf(key, sizeof(key), "JoystickAnalogSaturate%d", i);
        readNumber("Controls", key, &s.joystickAnalogSaturate[i]);
    }
    for (int32_t i = 0; i < JOYSTICK_BUTTONS; i++)
    {
        Control_AssignButton(s.joystickButtons[i][0], i, 0, CONTROL_DEVICE_JOYSTICK);
        Control_AssignButton(s.joystickButtons[i][1], i, 1, CONTROL_DEVICE_JOYSTICK);
    }
    for (int32_t i = 0; i < JOYSTICK_AXES; i++)
    {
        Control_AssignAnalogAxis(i, s.joystickAnalogAxes[i], CONTROL_DEVICE_JOYSTICK);
        Control_BindAxisDirection(i, s.joystickDigitalAxes[i][0], 0, CONTROL_DEVICE_JOYSTICK);
        Control_BindAxisDirection(i, s.joystickDigitalAxes[i][1], 1, CONTROL_DEVICE_JOYSTICK);
        Control_SetAxisScale(i, s.joystickAnalogScale[i], CONTROL_DEVICE_JOYSTICK);
    }
}

// Puts the settings into the script and writes it to g_configFileName. With
// CONFIG_SAVE_STARTUP_KEYS only the first group of values is written and the bindings are left
// alone; a full save also writes the settings script. The result is 0, or -1 if something could
// not be written.
int32_t Config_Save(int32_t flags)
{
    GameSettings &s = g_settings;
    // Before Config_Load has run there is nothing worth saving, and writing would replace the
    // user's values. This counts as success.
    if (!s.configLoaded)
        return 0;
    // No script is open when Config_Load found none or an earlier save closed it;
    // Config_ScriptInit then supplies one.
    if (s.configHandle < 0)
        s.configHandle = Config_ScriptInit(g_configFileName);
    if (s.configHandle < 0)
        return -1;
    int32_t h = s.configHandle;
    Config_FormatValue(h, "Misc", "Executions", s.executions, 0);
    Config_FormatValue(h, "Setup", "ConfigVersion", 336, 0);
    Config_FormatValue(h, "Setup", "ForceSetup", s.forceSetup, 0);
    Config_FormatValue(h, "Setup", "NoAutoLoad", s.noAutoLoad, 0);
    // Written in bytes, although -cachesize on the command line counts in kB.
    Config_FormatValue(h, "Setup", "CacheSize", g_tileCacheSize, 0);
    Config_FormatValue(h, "Screen Setup", "ScreenBPP", s.screenBpp, 0);
    Config_FormatValue(h, "Screen Setup", "ScreenHeight", s.screenHeight, 0);
    Config_FormatValue(h, "Screen Setup", "ScreenMode", s.fullscreen, 0);
    Config_FormatValue(h, "Screen Setup", "ScreenWidth", s.screenWidth, 0);
    // Left out while an addon is chosen, so that playing an addon does not change the saved group.
    if (g_mainGroupName && !g_addonChoice)
        Config_ScriptPutQuoted(h, "Setup", "SelectedGRP", g_mainGroupName);

    int32_t result = 0;
    if (flags & CONFIG_SAVE_STARTUP_KEYS)
    {
        if (Config_ScriptSave(h, g_configFileName))
        {
            osdWriteFormatted("Error writing %s: %s\n", g_configFileName, strerror(errno));
            result = -1;
        }
        // This path closes the script even when saving failed, and it does not look at
        // CONFIG_SAVE_KEEP_OPEN.
        Config_ScriptRelease(h);
        s.configHandle = -1;
        return result;
    }

    Config_FormatValue(h, "Screen Setup", "WindowPositioning", r_windowpositioning, 0);
    Config_FormatValue(h, "Screen Setup", "WindowPosX", videoWindowPosX, 0);
    Config_FormatValue(h, "Screen Setup", "WindowPosY", videoWindowPosY, 0);
    Config_FormatValue(h, "Screen Setup", "MaxRefreshFreq", videoMaxRefreshFreq, 0);
    Config_FormatValue(h, "Screen Setup", "Out", s.parentalLock, 0);
    Config_ScriptPutQuoted(h, "Screen Setup", "Password", s.parentalPassword);

    char key[48];
    // With the mouse switched off, its mappings in the script are not touched.
    if (s.in_mouse)
    {
        for (int32_t i = 0; i < MOUSE_BUTTONS; i++)
        {
            snprintf(key, sizeof(key), "MouseButton%d", i);
            putFunction(key, s.mouseButtons[i][0]);
            if (i < 8)
            {
                snprintf(key, sizeof(key), "MouseButtonClicked%d", i);
                putFunction(key, s.mouseButtons[i][1]);
            }
        }
        for (int32_t i = 0; i < MOUSE_AXES; i++)
        {
            snprintf(key, sizeof(key), "MouseAnalogAxes%d", i);
            if (const char *n = Config_AnalogFunctionName(s.mouseAnalogAxes[i]))
                Config_ScriptPutQuoted(h, "Controls", key, n);
            for (int32_t side = 0; side < 2; side++)
            {
                snprintf(key, sizeof(key), "MouseDigitalAxes%d_%d", i, side);
                Config_ScriptPutQuoted(h, "Controls", key, Config_GameFunctionName(s.mouseDigitalAxes[i][side]));
            }
            if (s.mouseAnalogScale[i] != 65536)
            {
                snprintf(key, sizeof(key), "MouseAnalogScale%d", i);
                Config_FormatValue(h, "Controls", key, s.mouseAnalogScale[i], 0);
            }
        }
    }
    if (s.in_joystick)
    {
        for (int32_t i = 0; i < JOYSTICK_BUTTONS; i++)
        {
            snprintf(key, sizeof(key), "JoystickButton%d", i);
            putFunction(key, s.joystickButtons[i][0]);
            snprintf(key, sizeof(key), "JoystickButtonClicked%d", i);
            putFunction(key, s.joystickButtons[i][1]);
        }
        for (int32_t i = 0; i < JOYSTICK_AXES; i++)
        {
            snprintf(key, sizeof(key), "JoystickAnalogAxes%d", i);
            if (const char *n = Config_AnalogFunctionName(s.joystickAnalogAxes[i]))
                Config_ScriptPutQuoted(h, "Controls", key, n);
            for (int32_t side = 0; side < 2; side++)
            {
                snprintf(key, sizeof(key), "JoystickDigitalAxes%d_%d", i, side);
                Config_ScriptPutQuoted(h, "Controls", key, Config_GameFunctionName(s.joystickDigitalAxes[i][side]));
            }
            if (s.joystickAnalogScale[i] != 65536)
            {
                snprintf(key, sizeof(key), "JoystickAnalogScale%d", i);
                Config_FormatValue(h, "Controls", key, s.joystickAnalogScale[i], 0);
            }
            if (s.joystickAnalogDead[i] != 1000)
            {
                snprintf(key, sizeof(key), "JoystickAnalogDead%d", i);
                Config_FormatValue(h, "Controls", key, s.joystickAnalogDead[i], 0);
            }
            if (s.joystickAnalogSaturate[i] != 9500)
            {
                snprintf(key, sizeof(key), "JoystickAnalogSaturate%d", i);
                Config_FormatValue(h, "Controls", key, s.joystickAnalogSaturate[i], 0);
            }
        }
    }
    Config_ScriptPutQuoted(h, "Comm Setup", "PlayerName", g_playerName);
    Config_ScriptPutQuoted(h, "Comm Setup", "RTSName", s.rtsName);
    for (int32_t i = 0; i < TAUNT_MACROS; i++)
    {
        snprintf(key, sizeof(key), "CommbatMacro#%d", i);
        Config_ScriptPutQuoted(h, "Comm Setup", key, s.tauntMacros[i]);
    }

    if (Config_ScriptSave(h, g_configFileName))
    {
        osdWriteFormatted("Error writing %s: %s\n", g_configFileName, strerror(errno));
        result = -1;
    }
    else
        osdWriteFormatted("Wrote %s\n", g_configFileName);
    // Closing the script also ends access to the map times: Config_ReadMapTime gives -1 until one
    // is open again.
    if (!(flags & CONFIG_SAVE_KEEP_OPEN))
    {
        Config_ScriptRelease(h);
        s.configHandle = -1;
    }
    // Done even when the main file could not be written, so that one failure does not cost the
    // bindings as well.
    if (Config_WriteBindings())
        result = -1;
    fflush(nullptr);
    return result;
}

// The name follows the configuration file, so that two configurations do not share one settings
// script: "thornvel.cfg" gives "settings.cfg", and "dir/my.cfg" gives "dir/my_settings.cfg".
void Config_SettingsScriptName(char *buffer, size_t size)
{
    if (!strcmp(g_configFileName, "thornvel.cfg"))
    {
        snprintf(buffer, size, "settings.cfg");
        return;
    }
    char base[256];
    settingsBase(base, sizeof(base));
    snprintf(buffer, size, "%s_settings.cfg", base);
}

// Writes a console script of bindings, aliases and variables. Opening with "w" empties the old
// file, so the whole state has to be written each time and nothing is carried over.
int32_t Config_WriteBindings(void)
{
    char name[320];
    Config_SettingsScriptName(name, sizeof(name));
    FILE *f = fopen(name, "w");
    if (!f)
    {
        osdWriteFormatted("Error writing %s: %s\n", name, strerror(errno));
        return -1;
    }
    fprintf(f, "// this file is automatically generated by %s\n", "Thornvel");
    // Must stand before the bind lines, so that running the script replaces the keys in force
    // instead of adding to them, and does not undo its own binds.
    fprintf(f, "unbindall\n");
    for (const KeyBinding &b : keyBindings)
    {
        if (!b.keyName || !b.command)
            continue;
        // A key that does not repeat gives a line such as bind "E" norepeat "gamefunc_Open"; a
        // repeating one lacks the middle word.
        fprintf(f, "bind \"%s\"%s \"", b.keyName, b.repeat ? "" : " norepeat");
        writeEscaped(f, b.command);
        fprintf(f, "\"\n");
    }
    osdSaveAliases(f);
    // A negative red marks a colour that is not set. The line is also left out while the colour
    // equals its default.
    if (g_crosshairColor.r >= 0 &&
        (g_crosshairColor.r != g_crosshairDefaultColor.r || g_crosshairColor.g != g_crosshairDefaultColor.g ||
         g_crosshairColor.b != g_crosshairDefaultColor.b))
        fprintf(f, "crosshaircolor %d %d %d\n", g_crosshairColor.r, g_crosshairColor.g, g_crosshairColor.b);
    osdSaveCvars(f);
    // Both checks are needed: ferror reports earlier writes, while the last buffered data goes out
    // only in fclose. The |= does not short-circuit, so the file is closed even after an error.
    bool failed = ferror(f) != 0;
    failed |= fclose(f) != 0;
    if (failed)
    {
        osdWriteFormatted("Error writing %s: %s\n", name, strerror(errno));
        return -1;
    }
    osdWriteFormatted("Wrote %s\n", name);
    return 0;
}

// The buffer must hold 37 bytes: "MD4_", 32 hex digits and the final zero. The callers here give
// it 48.
void Config_MapTimeKey(char *buffer, const uint8_t md4[16])
{
    uint32_t w[4];
    // The high byte comes first, so the digits follow the order of the bytes on any machine: 12 AB
    // 00 07 gives "12ab0007".
    for (int32_t i = 0; i < 4; i++)
        w[i] = (uint32_t)md4[i * 4] << 24 | (uint32_t)md4[i * 4 + 1] << 16 | (uint32_t)md4[i * 4 + 2] << 8 |
               md4[i * 4 + 3];
    sprintf(buffer, "MD4_%08x%08x%08x%08x", w[0], w[1], w[2], w[3]);
}

// Changes only the open script; the time reaches the file when that script is next saved by
// Config_Save.
int32_t Config_WriteMapTime(const uint8_t md4[16], int32_t time)
{
    GameSettings &s = g_settings;
    if (s.configHandle < 0)
        s.configHandle = Config_ScriptInit(g_configFileName);
    if (s.configHandle < 0)
        return -1;
    char key[48];
    Config_MapTimeKey(key, md4);
    Config_FormatValue(s.configHandle, "MapTimes", key, time, 0);
    return 0;
}

// Looks a time up by the map's MD4 first, so a renamed map is still found, and by its lower-case
// file name second. The result is -1 if neither is stored or no script is open. A null file name
// rules out the second try.
int32_t Config_ReadMapTime(const char *mapFileName, const uint8_t md4[16])
{
    GameSettings &s = g_settings;
    if (!s.configLoaded || s.configHandle < 0)
        return -1;
    char key[48];
    Config_MapTimeKey(key, md4);
    int32_t time = -1;
    if (!Config_ScriptGetNumber(s.configHandle, "MapTimes", key, &time))
        return time;
    if (!mapFileName)
        return -1;
    const char *from = strrchr(mapFileName, '/');
    if (!from)
        from = strrchr(mapFileName, '\\');
    if (!from)
        from = mapFileName;
    // The pointer still stands on the slash that was found, which is not part of the key:
    // "/maps/Arena.map" is looked up as "arena.map".
    while (*from == '/')
        from++;
    char *lower = memoryStrdup(from);
    stringToLower(lower);
    time = -1;
    if (Config_ScriptGetNumber(s.configHandle, "MapTimes", lower, &time))
        time = -1;
    free(lower);
    return time;
}

// Stores a salted hash instead of the text; a null or empty text removes the password. If hashing
// fails the result is -1 and the stored value stays as it was, because it is written only at the
// end.
int32_t Config_SetParentalPassword(const char *text)
{
    char *out = g_settings.parentalPassword;
    if (!text || !*text)
    {
        out[0] = 0;
        return 0;
    }
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With a null prefix and no random bytes given, the library picks its default method and gets
    // its own randomness from the system.
    if (!crypt_gensalt_rn(nullptr, 0, nullptr, 0, salt, sizeof(salt)))
        return -1;
    void *data = nullptr;
    int size = 0;
    // The library allocates its work area through data, and the hash it returns lies inside that
    // area. The hash must therefore be copied before data is freed.
    const char *hash = crypt_ra(text, salt, &data, &size);
    int32_t result = -1;
    // The first character must be the one isPasswordHash looks for, or the next Config_Load would
    // take the hash for clear text and hash it again. The length test refuses a hash that would be
    // cut, since a cut one could not match later.
    if (hash && hash[0] == '$' && strlen(hash) < sizeof(g_settings.parentalPassword))
    {
        snprintf(out, sizeof(g_settings.parentalPassword), "%s", hash);
        result = 0;
    }
    free(data);
    return result;
}

// Gives 1 for a match and 0 otherwise. A null text counts as empty. With no password set only an
// empty text matches, and with one set an empty text does not.
int32_t Config_ParentalPasswordMatches(const char *text)
{
    const char *stored = g_settings.parentalPassword;
    if (!text)
        text = "";
    if (!stored[0])
        return !text[0];
    if (!text[0])
        return 0;
    void *data = nullptr;
    int size = 0;
    // The stored hash serves as the setting here: it carries the method and the salt, so the same
    // text produces the same hash again. A failed call gives no match.
    const char *hash = crypt_ra(text, stored, &data, &size);
    int32_t match = hash && hash[0] == '$' && !strcmp(hash, stored);
    free(data);
    return match;
}

int32_t Config_ParentalPasswordIsSet(void)
{
    return g_settings.parentalPassword[0] != 0;
}
