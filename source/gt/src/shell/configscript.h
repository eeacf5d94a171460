// Config scripts: text files of bracketed sections and key = value entries, held in memory by handle.
#pragma once

#include <cstddef>
#include <cstdint>

// A handle is a slot 0..19; -1 means no script.
typedef int32_t ConfigScript;
constexpr int32_t CONFIG_SCRIPT_SLOTS = 20;

// A new empty script named after the text; its handle, or -1 when all slots are used.
ConfigScript Config_ScriptInit(const char *name);
// Reads and parses a whole file (a file that cannot be read gives an empty script); -1 when no slot is free.
ConfigScript Config_ScriptLoad(const char *path);
void Config_ScriptRelease(ConfigScript handle);
// Writes the script; 0, or -1 when there is nothing to write or the file could not be written.
int32_t Config_ScriptSave(ConfigScript handle, const char *path);
// Parses length bytes of text into the script: 0 without errors, -1 with at least one, 1 when nothing was given.
int32_t Config_ScriptParseText(ConfigScript handle, const char *text, int32_t length);

// Getters: 0 on success, 1 when the script, section or entry is missing (destination unchanged) or the value
// does not parse.
int32_t Config_ScriptGetNumber(ConfigScript handle, const char *section, const char *key, int32_t *out);
int32_t Config_ScriptGetString(ConfigScript handle, const char *section, const char *key, char *out, size_t size);
// A null *out gets a buffer exactly large enough; a non-null one must come from malloc and is grown to fit.
int32_t Config_ScriptGetStringAlloc(ConfigScript handle, const char *section, const char *key, char **out);
int32_t Config_ScriptGetBoolean(ConfigScript handle, const char *section, const char *key, int32_t *out);
int32_t Config_ScriptGetDoubleString(ConfigScript handle, const char *section, const char *key, char *first,
                                     size_t firstSize, char *second, size_t secondSize);
// The stored text; "" when the section or entry is missing; null when the slot is empty or has no section.
const char *Config_ScriptGetRaw(ConfigScript handle, const char *section, const char *key);

void Config_ScriptPutString(ConfigScript handle, const char *section, const char *key, const char *text);
void Config_ScriptPutQuoted(ConfigScript handle, const char *section, const char *key, const char *text);
void Config_FormatValue(ConfigScript handle, const char *section, const char *key, int32_t number, int32_t hex);
void Config_ScriptPutDouble(ConfigScript handle, const char *section, const char *key, double number);
void Config_ScriptPutBoolean(ConfigScript handle, const char *section, const char *key, int32_t flag);
void Config_ScriptPutDoubleString(ConfigScript handle, const char *section, const char *key, const char *first,
                                  const char *second);

int32_t Config_ScriptNumberOfSections(ConfigScript handle);
// Clamped to the last section; "" for an empty script, null for no script.
const char *Config_ScriptSectionName(ConfigScript handle, int32_t index);
int32_t Config_ScriptNumberOfEntries(ConfigScript handle, const char *section);
// Clamped to the last entry; null when the section is missing or empty.
const char *Config_ScriptEntryName(ConfigScript handle, const char *section, int32_t index);
