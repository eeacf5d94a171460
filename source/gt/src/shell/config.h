// The configuration file (thornvel.cfg), the settings script (settings.cfg) and the game-function key bindings.
#pragma once

#include <cstddef>
#include <cstdint>

// The default key tables: per game function two key names.
typedef char ConfigKeyTable[62][2][32];
extern ConfigKeyTable g_defaultKeys;
extern ConfigKeyTable g_classicKeys;
extern const char *const g_defaultTauntMacros[10];

// The desktop size of display 0 (1 when known). The platform layer sets it; without it 1024 x 768 is used.
extern int (*Config_DesktopSizeHook)(int32_t *width, int32_t *height);

// Resets every setting this file holds to its default and hands the default maps to the control library.
void Config_SetDefaults(void);
// Reads the configuration file; 0, or -1 when none could be opened (the defaults stay).
int32_t Config_Load(void);
enum : int32_t
{
    CONFIG_SAVE_STARTUP_KEYS = 1, // only the start-up keys, then close the script
    CONFIG_SAVE_KEEP_OPEN = 2,    // keep the script open after a full save
};
// Writes the configuration file (and, with a full save, the settings script); 0, or -1 when a file failed.
int32_t Config_Save(int32_t flags);
void Config_ReadMouseSettings(void);
void Config_ReadJoystickSettings(void);
// Writes the settings script; 0, or -1 when it could not be written.
int32_t Config_WriteBindings(void);
// The settings script's name for the configuration file in use.
void Config_SettingsScriptName(char *buffer, size_t size);
int32_t Config_WriteMapTime(const uint8_t md4[16], int32_t time);
int32_t Config_ReadMapTime(const char *mapFileName, const uint8_t md4[16]);
void Config_MapTimeKey(char *buffer, const uint8_t md4[16]);

// The game-function name table: every name and its lower-case copy (start-up fills it).
void Config_SetupGameFunctionHash(void);
void Config_FreeGameFunctionHash(void);
// The function of that name, -1 for none.
int32_t Config_FindGameFunction(const char *name);
void Config_SetDefaultKeys(ConfigKeyTable keys, int32_t keepExisting);
void Config_UpdateKeyBindStrings(int32_t function, int32_t keyA, int32_t keyB, int32_t keyC, int32_t keyD);

// The parental-lock password is kept only as a salted hash.
// Stores the hash of the text (an empty text clears the password); 0, or -1 when hashing failed.
int32_t Config_SetParentalPassword(const char *text);
// 1 when the text is the password (an empty text matches an empty password).
int32_t Config_ParentalPasswordMatches(const char *text);
int32_t Config_ParentalPasswordIsSet(void);
