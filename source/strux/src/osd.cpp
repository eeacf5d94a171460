// The console's symbol table and print path, in the form the engine's first modules need.
#include "osd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Keeps a fixed table of named commands and cvars and runs console lines against it. A line is
// split at spaces, its first word is looked up, and the symbol's handler gets the remaining words;
// the plain cvar handler uses that same word to find its record again. Registration has to come
// before execution, and the table keeps the pointers it is given, so names, help texts and records
// must outlive it. Output funnels into one helper that writes stdout first and the echo sink
// second.
constexpr int kMaxSymbols = 512;
constexpr int kMaxArgs = 256;

struct OsdSymbol
{
    const char *name;
    const char *help;
    OsdHandler handler;
    const CvarRecord *cvar;
};

// Process lifetime; filled by registration at start-up.
struct OsdCore
{
    OsdSymbol symbols[kMaxSymbols] = {};
    int symbolCount = 0;
    OsdEchoSink echo = nullptr;
} osd;

// Linear search that ignores case, so a command typed in capitals still matches. Entries are never
// moved or removed, so the pointer stays valid.
OsdSymbol *findSymbol(const char *name)
{
    for (int i = 0; i < osd.symbolCount; i++)
        if (!strcasecmp(osd.symbols[i].name, name))
            return &osd.symbols[i];
    return nullptr;
}

void emit(const char *text)
{
    if (!text || !*text)
        return;
    fputs(text, stdout);
    if (osd.echo)
        osd.echo(text);
}

} // namespace

int osdAddCommand(const char *name, const char *help, OsdHandler handler)
{
    if (OsdSymbol *s = findSymbol(name))
    {
        // A repeated name keeps its slot and its cvar link; only the help and handler change.
        s->help = help;
        s->handler = handler;
        return 0;
    }
    if (osd.symbolCount >= kMaxSymbols)
    {
        osdWriteFormatted("osdAddCommand(): too many symbols to register \"%s\"\n", name);
        return 0;
    }
    osd.symbols[osd.symbolCount++] = { name, help, handler, nullptr };
    return 0;
}

void osdAddCvar(const CvarRecord *record, OsdHandler handler)
{
    osdAddCommand(record->name, record->help, handler);
    // Looked up again because osdAddCommand returns 0 even when the table is full; the record is
    // then not attached.
    if (OsdSymbol *s = findSymbol(record->name))
        s->cvar = record;
}

int osdCvarHandler(const OsdArgs *args)
{
    OsdSymbol *s = findSymbol(args->name);
    // Returning 1 makes osdExecuteLine print the symbol's help.
    if (!s || !s->cvar)
        return 1;
    const CvarRecord *c = s->cvar;
    if (args->count == 0)
    {
        switch (c->flags & CVAR_TYPEMASK)
        {
        case CVAR_FLOAT: osdWriteFormatted("\"%s\" is \"%f\"\n%s: %s\n", c->name, *(float *)c->value, c->name, c->help); break;
        case CVAR_UINT: osdWriteFormatted("\"%s\" is \"%u\"\n%s: %s\n", c->name, *(uint32_t *)c->value, c->name, c->help); break;
        default: osdWriteFormatted("\"%s\" is \"%d\"\n%s: %s\n", c->name, *(int32_t *)c->value, c->name, c->help); break;
        }
        return 0;
    }
    switch (c->flags & CVAR_TYPEMASK)
    {
    case CVAR_FLOAT:
    {
        float v = strtof(args->args[0], nullptr);
        if (v < c->min) v = (float)c->min;
        if (v > c->max) v = (float)c->max;
        *(float *)c->value = v;
        break;
    }
    case CVAR_UINT:
    {
        // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8, while the signed case below reads
        // decimal only.
        uint32_t v = (uint32_t)strtoul(args->args[0], nullptr, 0);
        if (v < (uint32_t)c->min) v = (uint32_t)c->min;
        if (v > (uint32_t)c->max) v = (uint32_t)c->max;
        *(uint32_t *)c->value = v;
        break;
    }
    default:
    {
        long v = strtol(args->args[0], nullptr, 10);
        if (v < c->min) v = c->min;
        if (v > c->max) v = c->max;
        // Runs after the range clamp, so a nonzero result is stored as 1.
        if ((c->flags & CVAR_TYPEMASK) == CVAR_BOOL)
            v = v != 0;
        *(int32_t *)c->value = (int32_t)v;
        break;
    }
    }
    return 0;
}

int osdExecuteLine(const char *line)
{
    char buf[2048];
    // strtok_r writes into its input, so the words are cut from a copy; args.raw still points at
    // the caller's line.
    snprintf(buf, sizeof(buf), "%s", line);
    const char *argv[kMaxArgs];
    int argc = 0;
    char *save = nullptr;
    char *word = strtok_r(buf, " ", &save);
    if (!word)
        return 0;
    while (argc < kMaxArgs)
    {
        char *a = strtok_r(nullptr, " ", &save);
        if (!a)
            break;
        argv[argc++] = a;
    }
    OsdSymbol *s = findSymbol(word);
    if (!s)
    {
        osdWriteFormatted("^21\"%s\" is not a valid command or cvar\n", word);
        return -1;
    }
    OsdArgs args = { argc, word, argv, line };
    if (s->handler && s->handler(&args) == 1 && s->help)
        osdWriteFormatted("%s\n", s->help);
    return 0;
}

void osdWriteString(const char *text) { emit(text); }

int osdWriteFormatted(const char *format, ...)
{
    char buf[8192];
    va_list va;
    va_start(va, format);
    // The length is that of the full text, even when buf holds only the first 8191 characters.
    int len = vsnprintf(buf, sizeof(buf), format, va);
    va_end(va);
    emit(buf);
    return len;
}

void sysWriteString(const char *text) { emit(text); }

int sysWriteFormatted(const char *format, ...)
{
    char buf[2048];
    va_list va;
    va_start(va, format);
    int len = vsnprintf(buf, sizeof(buf), format, va);
    va_end(va);
    emit(buf);
    return len;
}

int sysWriteInteger(int32_t value)
{
    char buf[16];
    int len = snprintf(buf, sizeof(buf), "%d", value);
    sysWriteString(buf);
    return len;
}

void osdSetEchoSink(OsdEchoSink sink) { osd.echo = sink; }
