// The console's state record, shared by the console's own files only.
#pragma once

#include "hash.h"
#include "osd.h"

#include <cstdint>
#include <cstdio>

enum : int32_t
{
    OSD_RING_SIZE = 32768,
    OSD_LINE_SIZE = 512,
    OSD_HISTORY_SLOTS = 256,
    OSD_DEFAULT_COLUMNS = 60,
    OSD_DEFAULT_ROWS = 20,
};

struct OsdCvarEntry
{
    const CvarRecord *record;
    uint8_t defaultValue[8]; // the value at registration (nothing for strings)
    uint32_t extraFlags;     // CVAR_MODIFIED once toggled; the owner's record stays untouched
};

// One instance from osdStartup to osdShutdown.
struct OsdState
{
    // symbols
    OsdSymbol *symbols[OSD_MAX_SYMBOLS];
    int32_t symbolCount;
    OsdSymbol *symbolList;
    OsdSymbol *symbolListTail;
    HashTable nameHash;
    OsdCvarEntry *cvars;
    int32_t cvarCount;
    HashTable cvarHash;
    int32_t scriptDepth;
    uint8_t scriptOverflow; // set when the depth limit refused a script, until the outermost script ends
    int32_t aliasDepth;
    uint8_t aliasOverflow; // set when the depth limit stopped an expansion, until the outermost line ends

    // the console's own cvars
    int32_t promptShade, promptPal, editShade, editPal, textShade, textPal;
    int32_t rows;         // osdrows
    int32_t textMode;     // osdtextmode
    int32_t logCutoff;    // osdlogcutoff
    int32_t historyDepth; // osdhistorydepth

    // text
    char *text; // ring: newest line first, columns bytes a line
    uint8_t *attributes;
    int32_t columns;
    int32_t maxLines;
    int32_t linesInUse;
    int32_t writeColumn;
    int32_t rowLimit;
    int32_t screenWidth, screenHeight; // the last layout's size, 0 before

    // input line
    char *input;
    char *completionPrefix;
    int16_t inputLength, cursor, firstVisible, endVisible;
    int32_t completionStart; // where the completed word begins

    // history and queue
    char *history[OSD_HISTORY_SLOTS];
    int32_t historyBrowse;
    int32_t historyStored;
    int32_t historyTotal;
    char *queue[OSD_HISTORY_SLOTS];
    int32_t queued;

    const char *errorPrefix;
    const char *highlightPrefix;

    int16_t scrollBack;
    int8_t slideDirection;
    char *versionText;
    uint8_t versionLength;
    uint8_t versionShade, versionPal;
    uint32_t flags;
    int32_t toggleKey;
    int32_t errorCount;
    int32_t logLines;
};

extern OsdState *osd;

// State outside the record (it survives a shutdown or belongs to the drawing).
struct OsdOutside
{
    int32_t shownRows;          // -1 closed, 0 up to osdrows
    uint64_t lastSlideTime;     // milliseconds
    int32_t lastKeyTime;        // clock hook ticks
    const OsdSymbol *lastMatch; // the last completion match, null outside a completion cycle
    FILE *log;
    char *logPath;
    char logBuffer[1024];
    int32_t fontColour; // the built-in font's colour index, -1 until found
    uint8_t leftShift;  // left Shift is down (tracked also while the console is closed)
    uint8_t fastActive; // the built-in hooks are the active ones
    OsdEchoSink echo;
    OsdBuiltinFont font;
    OsdDrawCharHook drawChar;
    OsdDrawStringHook drawString;
    OsdDrawCursorHook drawCursor;
    OsdColumnsHook columnsForWidth;
    OsdRowsHook rowsForHeight;
    OsdClearHook clearBackground;
    OsdClockHook clock;
    OsdShowHook onShow;
    // The visible lines as the last osdRender copied them under the print lock, for the string hook.
    char drawText[OSD_RING_SIZE];
    uint8_t drawAttributes[OSD_RING_SIZE];
};
extern OsdOutside osdOut;

// The active drawing hooks (the built-in font ones in fast text mode).
OsdDrawCharHook osdActiveDrawChar(void);
OsdDrawStringHook osdActiveDrawString(void);
OsdDrawCursorHook osdActiveDrawCursor(void);
OsdColumnsHook osdActiveColumns(void);
OsdRowsHook osdActiveRows(void);

void osdLock(void);
void osdUnlock(void);
// Creates the console when it does not exist.
void osdEnsure(void);
// Moves the shown row count; crossing 0 shows or hides the console.
void osdSetShownRows(int32_t rows);
// Clears the text as the clear command does.
void osdClearText(void);
// 1 when a line names a secret symbol; masked: a copy safe to print (caller frees).
int osdLineIsSecret(const char *line);
char *osdMaskSecretLine(const char *line);
// Prints names in columns of the longest name + 3 that wrap at the console width (indent spaces first);
// marked names carry the highlight prefix and an asterisk.
void osdPrintColumns(const char *const *names, const uint8_t *marked, int32_t count, int32_t indent);
// The change handler of osdrows, osdtextmode and osdhistorydepth.
int osdOnCvarChange(const OsdArgs *args);
void osdFreeHistory(void);
// The script-file commands, beside the script reader.
int cmdExec(const OsdArgs *args);
int cmdFileInfo(const OsdArgs *args);
void osdFreeTextState(void);
void osdInitTextState(void);
