// The on-screen console: symbols, cvars, commands, scripts and the one print path of the program.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// Cvar type bits (the low 6 bits of CvarRecord::flags) and the flag bits the console reads.
enum : uint32_t
{
    CVAR_FLOAT = 0x1,
    CVAR_INT = 0x2,
    CVAR_UINT = 0x4,
    CVAR_BOOL = 0x8,
    CVAR_STRING = 0x10,
    CVAR_DOUBLE = 0x20,
    CVAR_TYPEMASK = 0x3f,
    CVAR_READONLY = 0x40,
    CVAR_NOSAVE = 0x100,
    CVAR_FUNCPTR = 0x200,
    CVAR_RESTARTVID = 0x400,
    CVAR_MODIFIED = 0x2000,
};

// A console variable, declared by its owner (usually in a static table); the console keeps the pointer.
// For a string cvar the value is a character buffer of max bytes.
struct CvarRecord
{
    const char *name;
    const char *help;
    void *value;
    uint32_t flags;
    int32_t min;
    int32_t max;
};

enum : int32_t
{
    OSD_MAX_SYMBOLS = 512,
    OSD_MAX_ARGS = 256,
};

struct OsdArgs
{
    int32_t count;     // arguments after the command word
    const char *name;  // the command word as typed
    const char **args; // count argument texts
    const char *raw;   // the whole line passed to osdExecuteLine, further commands included
};

// Returns 0 when done, 1 to have the console print the symbol's help text.
typedef int (*OsdHandler)(const OsdArgs *args);

struct OsdSymbol
{
    const char *name;   // the registrant's text (a copy for aliases)
    OsdSymbol *next;    // the symbol list
    const char *help;   // for an alias: its text
    OsdHandler handler; // OSD_ALIAS or OSD_UNALIASED for aliases
    uint32_t flags;     // console bookkeeping (OSDSYM_*)
};

// Handler markers of aliases; never called.
#define OSD_ALIAS ((OsdHandler)(uintptr_t)0x1337)
#define OSD_UNALIASED ((OsdHandler)(uintptr_t)0xDEAD)

enum : uint32_t
{
    OSDSYM_OWNS_NAME = 0x1,
    OSDSYM_OWNS_HELP = 0x2,
    OSDSYM_SECRET = 0x4,
};

// ---- symbols, cvars, commands and scripts ----------------------------------

// Creates the console; the first registration or output does it when nobody has.
void osdStartup(void);
// Frees everything; the console no longer exists until the next registration or output.
void osdShutdown(void);
// Registers a command, or gives an existing symbol of that name the new help and handler. The console keeps
// the name and help pointers. Returns 0; -1 when the table is full.
int osdAddCommand(const char *name, const char *help, OsdHandler handler);
// Registers a cvar; the handler is osdCvarHandler or an owner's change handler that calls it first.
void osdAddCvar(const CvarRecord *record, OsdHandler handler);
// The plain handler of a cvar: shows it, or sets it within min..max. Returns 0.
int osdCvarHandler(const OsdArgs *args);
// The symbol of that name (any case), or null.
OsdSymbol *osdFindSymbol(const char *name);
// Marks a symbol whose lines carry a secret (a password): such lines are kept out of the history, and the
// console prints and saves them only masked. Returns 0, -1 when there is no such symbol.
int osdMarkSecret(const char *name);
// Executes one console line (commands separated by semicolons). Returns 0, -1 when a word named no symbol.
int osdExecuteLine(const char *line);
// Executes the lines entered since the last call, oldest first.
void osdRunQueuedCommands(void);
// Runs a console script through the group-file system: 0 when executed, 1 when the file is missing, empty or
// short, -1 when scripts nest too deeply.
int osdRunScriptFile(const char *path);
// Write the settings lines of the modified cvars and of the aliases.
void osdSaveCvars(FILE *file);
void osdSaveAliases(FILE *file);
// The line tokenizer over writable text: text starts a line (null continues at the cursor); the separator
// flag is set when a semicolon ends the command. Returns the token, or null.
char *osdNextToken(char *text, char **cursor, int *separator);
// 1 while a console script executes (cvar confirmations are silent then).
int osdIsExecutingScript(void);

// ---- text and the print path -----------------------------------------------

// The one print path: every text reaches the console, the log and standard output through here; any thread.
void osdWriteString(const char *text);
int osdWriteFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sysWriteString(const char *text);
int sysWriteFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
int sysWriteInteger(int32_t value);
// Copies the text without colour codes; the destination needs the source's size. Returns the destination.
char *osdRemoveColorCodes(char *destination, const char *source);

// Shows a modal message with one OK button (stderr when there is no display); returns 0. The platform layer
// defines it.
int sysShowMessage(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Closes an open log, then opens the path (none: no log).
void osdOpenLogFile(const char *path);
void osdSetVersionText(const char *text, int32_t shade, int32_t palette);
void osdSetAppearance(int32_t promptShade, int32_t promptPalette, int32_t editShade, int32_t editPalette,
                      int32_t textShade, int32_t textPalette, const char *errorPrefix, const char *highlightPrefix,
                      uint32_t flags);
// The prefixes of error and highlighted messages (the game sets "^10^S0" and "^21").
const char *osdErrorPrefix(void);
const char *osdHighlightPrefix(void);
// The error lines printed so far (those that begin with "^10"), counted up to the logging cut-off.
int32_t osdErrorLineCount(void);

// Drawing hooks: columns and rows are console cells; shade and palette as the attribute gives them.
typedef void (*OsdDrawCharHook)(int32_t column, int32_t row, char character, int32_t shade, int32_t palette);
typedef void (*OsdDrawStringHook)(int32_t column, int32_t row, const char *text, int32_t length, int32_t shade,
                                  int32_t palette);
typedef void (*OsdDrawCursorHook)(int32_t column, int32_t row, int32_t overwrite, int32_t lastKeyTime);
typedef int32_t (*OsdColumnsHook)(int32_t width);
typedef int32_t (*OsdRowsHook)(int32_t height);
typedef void (*OsdClearHook)(int32_t columns, int32_t rows);
typedef int32_t (*OsdClockHook)(void);
typedef void (*OsdShowHook)(int32_t shown);
// Any hook given as null takes its built-in default.
void osdSetRenderHooks(OsdDrawCharHook drawChar, OsdDrawStringHook drawString, OsdDrawCursorHook drawCursor,
                       OsdColumnsHook columnsForWidth, OsdRowsHook rowsForHeight, OsdClearHook clearBackground,
                       OsdClockHook clock, OsdShowHook onShow);
// What the built-in 8x8 font hooks draw with; the renderer's font text and the palette code fill it in.
// Until then the built-in hooks draw nothing.
struct OsdBuiltinFont
{
    // renderPrintText: text at pixel (x, y) in one colour, background -1 for none.
    void (*printText)(int32_t x, int32_t y, int32_t colour, int32_t background, const char *text, int32_t smallFont);
    // 256 red, green, blue triples of the current palette, or null.
    const uint8_t *palette;
    // The colour through the shade table of a palette (the colour itself when the palette is undefined).
    int32_t (*shadeColour)(int32_t palette, int32_t shade, int32_t colour);
};
void osdSetBuiltinFont(const OsdBuiltinFont *font);
// Lays the text out for a screen of that many pixels.
void osdSetScreenSize(int32_t width, int32_t height);
// 1: draw with the built-in font; 0: with the game's hooks.
void osdSetFastTextMode(int32_t on);
// 1 when the text lies in the console's text (as the string hook gets it); then its shade and palette.
int osdTextAttributes(const char *text, int32_t *shade, int32_t *palette);

// Console flag bits.
enum : uint32_t
{
    OSD_SHOWN = 0x02,
    OSD_CAPTURE = 0x04,
    OSD_OVERWRITE = 0x08,
    OSD_SHIFT = 0x10,
    OSD_CTRL = 0x20,
    OSD_CAPS = 0x40,
    OSD_PROTECTED = 0x80, // the toggle key opens the console only with left Shift held
};

// Key input from the event pump: 1 no console, -1 the toggle key, 2 the console does not capture input,
// 0 the console took the key.
int osdOnKey(int32_t code, int32_t pressed);
// The character when the console does not capture input, else 0.
int osdOnChar(int32_t character);
int osdCapturesInput(void);
int32_t osdToggleKey(void);

// Draws the console over the frame; once per presented frame.
void osdRender(void);
void osdShowConsole(int32_t shown);
void osdApplyShown(int32_t shown);

// Receives a copy of every text the console takes, under the print lock (so it must not print): tests and
// tools listen here.
typedef void (*OsdEchoSink)(const char *text);
void osdSetEchoSink(OsdEchoSink sink);
