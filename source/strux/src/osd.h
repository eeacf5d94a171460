// The on-screen console: symbols, cvars, commands and the one print path of the program.
#pragma once

#include <cstdint>
#include <cstdarg>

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

struct CvarRecord
{
    const char *name;
    const char *help;
    void *value;
    uint32_t flags;
    int32_t min;
    int32_t max;
};

struct OsdArgs
{
    int32_t count;       // arguments after the command word
    const char *name;    // the command word as typed
    const char **args;   // count argument texts
    const char *raw;     // the whole line as passed in
};

typedef int (*OsdHandler)(const OsdArgs *args);

// Registers (or replaces the help and handler of) a console command; returns 0.
int osdAddCommand(const char *name, const char *help, OsdHandler handler);
// Registers a cvar; the handler runs when it is shown or set (osdCvarHandler or an owner's change handler).
void osdAddCvar(const CvarRecord *record, OsdHandler handler);
// The plain handler of a cvar: shows or sets the value within min..max.
int osdCvarHandler(const OsdArgs *args);
// Runs one console line; returns 0 when the command word named a symbol.
int osdExecuteLine(const char *line);

// The one print path: every text reaches the console (and later the log) through here.
void osdWriteString(const char *text);
int osdWriteFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sysWriteString(const char *text);
int sysWriteFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
int sysWriteInteger(int32_t value);

// Shows a modal message with one OK button (stderr when there is no display); returns 0.
int sysShowMessage(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Receives a copy of every emitted text after the console has it: tests and tools listen here.
typedef void (*OsdEchoSink)(const char *text);
void osdSetEchoSink(OsdEchoSink sink);
