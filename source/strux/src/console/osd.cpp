// The console's symbol table: commands, cvars and aliases, the line tokenizer and executor, the built-in
// commands and the settings lines.
#include "osd.h"
#include "osdstate.h"

#include "util.h"

#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps the console's commands, cvars and aliases as symbols in one heap state, and runs text
// lines against them. A line goes through osdExecuteLine, which cuts it with osdNextToken, looks
// up the first word of each command with osdFindSymbol and calls the symbol's handler, or runs
// itself on an alias's text. A cvar has both a symbol and an entry with its default, which decides
// whether the settings writer saves it. Registering or executing starts the console when needed;
// lookups on a null state find nothing. Output about symbols marked secret is masked.
OsdState *osd = nullptr;

namespace
{

// An alias that reaches itself must end; real alias chains are a few levels deep.
constexpr int32_t kMaxAliasDepth = 32;

// Where the running command's arguments begin in its raw line (echo prints from there); reset per command.
struct ExecScratch
{
    // Points into the raw copy that osdExecuteLine frees at its end, so it is usable only while
    // the handler runs.
    const char *argumentText = nullptr;
} exec;

char *lowerCopy(const char *name)
{
    char *copy = memoryStrdup(name);
    stringToLower(copy);
    return copy;
}

// The result points into an array that osdAddCvar reallocates, so it must not be kept across a
// registration.
OsdCvarEntry *findCvarEntry(const char *name)
{
    if (!osd || !name)
        return nullptr;
    int32_t i = hash_findcase(&osd->cvarHash, name);
    return i >= 0 && i < osd->cvarCount ? &osd->cvars[i] : nullptr;
}

int32_t cvarType(const CvarRecord *c)
{
    return (int32_t)(c->flags & CVAR_TYPEMASK);
}

// Modified: differs from its default, any string, or toggled (flag 0x2000 on the record or the console's copy).
bool cvarModified(const OsdCvarEntry &e)
{
    const CvarRecord *c = e.record;
    if ((c->flags | e.extraFlags) & CVAR_MODIFIED)
        return true;
    switch (cvarType(c))
    {
    case CVAR_STRING:
        // No default is stored for strings, so there is nothing to compare with and they count as
        // changed.
        return true;
    case CVAR_DOUBLE:
    {
        double now, was;
        memcpy(&now, c->value, 8);
        memcpy(&was, e.defaultValue, 8);
        // Written as a negated equality so that a NaN, which equals nothing, counts as modified.
        return !(now == was);
    }
    default:
        // Floats are compared here by their bytes along with the integers, so -0.0 differs from
        // 0.0.
        return memcmp(c->value, e.defaultValue, 4) != 0;
    }
}

bool isAlias(const OsdSymbol *s)
{
    return s->handler == OSD_ALIAS;
}
bool isPlaceholder(const OsdSymbol *s)
{
    // cmdUnalias leaves the symbol in the table and only swaps its handler. Lookups still return
    // it, so code that acts on a symbol has to test for this state; cmdAlias may fill it again.
    return s->handler == OSD_UNALIASED;
}

// Slot order in thornvel; thornvel-gl walks the symbol list (the same order here, as both keep registration
// order).
template <typename Visit> void forEachSymbol(Visit visit)
{
#if THORNVEL_GL
    for (OsdSymbol *s = osd->symbolList; s; s = s->next)
        if (!visit(s))
            return;
#else
    // A visitor returns false to stop the walk and true to go on.
    for (int32_t i = 0; i < osd->symbolCount; i++)
        if (!visit(osd->symbols[i]))
            return;
#endif
}

OsdSymbol *findSymbolIgnoringCase(const char *name)
{
    OsdSymbol *found = nullptr;
    forEachSymbol(
        [&](OsdSymbol *s)
        {
            if (!strcasecmp(s->name, name))
            {
                found = s;
                return false;
            }
            return true;
        });
    return found;
}

// Stores the name and help pointers as given and owns neither, since the zeroed flags say so; a
// caller that hands over heap strings sets the flags afterwards. On null nothing was taken over,
// and the caller still has to free its strings.
OsdSymbol *newSymbol(const char *name, const char *help, OsdHandler handler)
{
    if (osd->symbolCount >= OSD_MAX_SYMBOLS)
    {
        osdWriteFormatted("%sosdAddCommand(): too many symbols to register \"%s\"\n", osdErrorPrefix(), name);
        return nullptr;
    }
    OsdSymbol *s = (OsdSymbol *)memoryCalloc(1, sizeof(OsdSymbol));
    s->name = name;
    s->help = help;
    s->handler = handler;
    if (osd->symbolListTail)
        osd->symbolListTail->next = s;
    else
        osd->symbolList = s;
    osd->symbolListTail = s;
    int32_t slot = osd->symbolCount++;
    osd->symbols[slot] = s;
    // The name is entered as written and in lower case. osdFindSymbol tries the same two forms, so
    // a symbol FooBar is also found as FOOBAR.
    hash_add(&osd->nameHash, name, slot, 1);
    char *lower = lowerCopy(name);
    hash_add(&osd->nameHash, lower, slot, 0);
    free(lower);
    return s;
}

// Frees the old text first if the symbol owned it, so the new help must not point into that text.
// Only the ownership bit changes; other flags, such as the secret mark, stay.
void setHelp(OsdSymbol *s, const char *help, bool owned)
{
    if (s->flags & OSDSYM_OWNS_HELP)
        free((void *)s->help);
    s->help = help;
    s->flags = owned ? s->flags | OSDSYM_OWNS_HELP : s->flags & ~OSDSYM_OWNS_HELP;
}

// Writes text between double quotes so that the tokenizer reads it back unchanged.
void writeQuoted(FILE *file, const char *text)
{
    fputc('"', file);
    // The escapes mirror those that osdNextToken undoes, so both must change together. A quote
    // inside the text gets a backslash before it, and a line break becomes a backslash and the
    // letter n, which keeps the setting on one line.
    for (const char *p = text; *p; p++)
    {
        switch (*p)
        {
        case '"':
            fputs("\\\"", file);
            break;
        case '\\':
            fputs("\\\\", file);
            break;
        case '\n':
            fputs("\\n", file);
            break;
        case '\r':
            fputs("\\r", file);
            break;
        default:
            fputc(*p, file);
            break;
        }
    }
    fputc('"', file);
}

// ---- built-in commands ---------------------------------------------------

int cmdAlias(const OsdArgs *args)
{
    // No argument lists the aliases, one shows a single alias, and two or more define one. Only
    // the second argument becomes the text, so a text with spaces or semicolons has to be quoted.
    if (args->count == 0)
    {
        osdWriteString("Alias listing:\n");
        int found = 0;
        forEachSymbol(
            [&](OsdSymbol *s)
            {
                if (isAlias(s))
                {
                    // Masking returns a heap copy even when nothing is secret, so it is freed
                    // after printing.
                    char *shown = osdMaskSecretLine(s->help);
                    osdWriteFormatted("     %s \"%s\"\n", s->name, shown);
                    free(shown);
                    found++;
                }
                return true;
            });
        if (!found)
            osdWriteString("No aliases found.\n");
        return 0;
    }
    OsdSymbol *s = findSymbolIgnoringCase(args->args[0]);
    if (args->count == 1)
    {
        if (s && isAlias(s))
        {
            char *shown = osdMaskSecretLine(s->help);
            osdWriteFormatted("alias %s \"%s\"\n", s->name, shown);
            free(shown);
        }
        else if (s)
#if THORNVEL_GL
            osdWriteFormatted("%s is a function, not an alias\n", args->args[0]);
#else
            osdWriteFormatted("%s is not an alias\n", args->args[0]);
#endif
        else
            // Naming no symbol: nothing to show, and an alias without text is never made.
            osdWriteFormatted("%s is not an alias\n", args->args[0]);
        return 0;
    }
    // Only an existing alias or a removed one may take new text; commands and cvars keep their
    // handlers.
    if (s && !isAlias(s) && !isPlaceholder(s))
    {
#if THORNVEL_GL
        osdWriteFormatted("Cannot override function \"%s\" with alias\n", args->args[0]);
#else
        osdWriteString("Cannot override a function or cvar with an alias\n");
#endif
        return 0;
    }
    // The arguments lie in the executor's work buffer, which is freed after the line, so the
    // symbol needs copies of its own.
    char *text = memoryStrdup(args->args[1]);
    if (s)
    {
        setHelp(s, text, true);
        s->handler = OSD_ALIAS;
    }
    else
    {
        char *name = memoryStrdup(args->args[0]);
        OsdSymbol *made = newSymbol(name, text, OSD_ALIAS);
        if (!made)
        {
            // The table is full and took neither string, so both are freed here.
            free(name);
            free(text);
            return 0;
        }
        made->flags |= OSDSYM_OWNS_NAME | OSDSYM_OWNS_HELP;
    }
    // Scripts define aliases silently; elsewhere the line is echoed with anything secret masked.
    if (!osd->scriptDepth)
    {
        char *shown = osdMaskSecretLine(args->raw);
        osdWriteFormatted("%s\n", shown);
        free(shown);
    }
    return 0;
}

int cmdClear(const OsdArgs *)
{
    osdClearText();
    return 0;
}

int cmdEcho(const OsdArgs *args)
{
    // The text behind "echo " of this command (not of the line's first command).
    osdWriteFormatted("%s\n", exec.argumentText ? exec.argumentText : "");
    (void)args;
    return 0;
}

int cmdHelp(const OsdArgs *args)
{
    // Returning 1 makes osdExecuteLine print the command's own help text as a usage message.
    if (args->count != 1)
        return 1;
    OsdSymbol *s = osdFindSymbol(args->args[0]);
    if (s && !isPlaceholder(s))
        osdWriteFormatted("%s\n", s->help ? s->help : "");
    else
        osdWriteFormatted("Error: no help for undefined symbol \"%s\"\n", args->args[0]);
    return 0;
}

int cmdHistory(const OsdArgs *)
{
    osdWriteFormatted("%sCommand history:\n", osdHighlightPrefix());
    // Goes from the highest index down to 0, so the last line printed carries the number
    // historyTotal. With a total of 10 and 3 stored, the numbers are 8, 9 and 10.
    for (int32_t i = osd->historyStored - 1; i >= 0; i--)
        if (osd->history[i])
            osdWriteFormatted("%4d \"%s\"\n", osd->historyTotal - i, osd->history[i]);
    return 0;
}

int cmdListSymbols(const OsdArgs *args)
{
    if (args->count > 1)
        return 1;
    const char *prefix = args->count ? args->args[0] : nullptr;
    size_t prefixLength = prefix ? strlen(prefix) : 0;
    // Both arrays have room for the full symbol limit, which newSymbol enforces, so the loop needs
    // no bounds check.
    const char **names = (const char **)memoryAlloc(sizeof(char *) * OSD_MAX_SYMBOLS);
    uint8_t *marked = (uint8_t *)memoryCalloc(OSD_MAX_SYMBOLS, 1);
    int32_t count = 0;
    for (OsdSymbol *s = osd->symbolList; s; s = s->next)
    {
        if (!s->help || isPlaceholder(s))
            continue;
        // The prefix is compared with regard to case, unlike the lookup of a command by name.
        if (prefix && strncmp(s->name, prefix, prefixLength))
            continue;
        OsdCvarEntry *e = findCvarEntry(s->name);
        // Cvars that no longer have their default value are flagged for the column printer;
        // commands and aliases have no entry and stay unflagged.
        marked[count] = e && cvarModified(*e);
        names[count++] = s->name;
    }
    if (count)
    {
        if (prefix)
            osdWriteFormatted("%sSymbol listing for %s:\n", osdHighlightPrefix(), prefix);
        else
            osdWriteFormatted("%sSymbol listing:\n", osdHighlightPrefix());
        osdPrintColumns(names, marked, count, 0);
        osdWriteFormatted("%sFound %d symbols\n", osdHighlightPrefix(), count);
    }
    free(names);
    free(marked);
    return 0;
}

int cmdToggle(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    OsdCvarEntry *e = nullptr;
    int32_t i = hash_find(&osd->cvarHash, args->args[0]);
    if (i >= 0 && i < osd->cvarCount)
        e = &osd->cvars[i];
    // Runs only if the hash had no match for the spelling given; it then compares without regard
    // to case, from the latest cvar back.
    for (int32_t j = osd->cvarCount - 1; !e && j >= 0; j--)
        if (!strcasecmp(osd->cvars[j].record->name, args->args[0]))
            e = &osd->cvars[j];
    if (!e || cvarType(e->record) != CVAR_BOOL)
    {
        osdWriteString("Bad cvar name or cvar not boolean\n");
        return 0;
    }
    // Swaps 0 and 1, relying on osdCvarHandler storing booleans as just these two values. The
    // write goes straight to the storage and does not pass through the cvar's handler.
    int32_t *v = (int32_t *)e->record->value;
    *v = 1 - *v;
    // The flag goes on the console's entry because the record is const. It stays set after a
    // second toggle, so the cvar is saved even when it is back at its default.
    e->extraFlags |= CVAR_MODIFIED;
    return 0;
}

int cmdUnalias(const OsdArgs *args)
{
    if (args->count < 1)
        return 1;
    if (args->count == 1)
    {
        for (OsdSymbol *s = osd->symbolList; s; s = s->next)
        {
            if (strcasecmp(s->name, args->args[0]))
                continue;
            if (isAlias(s))
            {
                char *shown = osdMaskSecretLine(s->help);
                osdWriteFormatted("Removed alias %s (\"%s\")\n", s->name, shown);
                free(shown);
                // The text stays with the symbol and is freed when new help replaces it or at
                // shutdown.
                s->handler = OSD_UNALIASED;
                return 0;
            }
            // The name belongs to something that is not an alias, so the search ends and the
            // message below follows.
            break;
        }
    }
    osdWriteFormatted("Invalid alias %s\n", args->args[0]);
    return 0;
}

// The console's own cvars; their storage lies in OsdState, so the value pointers are filled at start-up.
CvarRecord osdCvars[] = {
    {"osdeditpal", "sets the palette of the OSD input text", nullptr, CVAR_INT, 0, 255},
    {"osdpromptpal", "sets the palette of the OSD prompt", nullptr, CVAR_INT, 0, 255},
    {"osdtextpal", "sets the palette of the OSD text", nullptr, CVAR_INT, 0, 255},
    {"osdeditshade", "sets the shade of the OSD input text", nullptr, CVAR_INT, 0, 7},
    {"osdtextshade", "sets the shade of the OSD text", nullptr, CVAR_INT, 0, 7},
    {"osdpromptshade", "sets the shade of the OSD prompt", nullptr, CVAR_INT, -128, 127},
    {"osdrows", "sets the number of visible lines of the OSD", nullptr, CVAR_INT | CVAR_FUNCPTR, 1, 400},
    {"osdtextmode", "set OSD text mode (0:graphical, 1:fast)", nullptr, CVAR_BOOL | CVAR_FUNCPTR, 0, 1},
    {"osdlogcutoff", "sets the maximal line count of the log file", nullptr, CVAR_INT, 0, 262144},
    {"osdhistorydepth", "sets the history depth, in lines", nullptr, CVAR_INT | CVAR_FUNCPTR, 32, 256},
};

struct BuiltinCommand
{
    const char *name;
    const char *help;
    OsdHandler handler;
};
const BuiltinCommand builtinCommands[] = {
    {"alias", "alias: creates an alias for calling multiple commands", cmdAlias},
    {"clear", "clear: clears the console text buffer", cmdClear},
    {"echo", "echo [text]: echoes text to the console", cmdEcho},
    {"exec", "exec <scriptfile>: executes a script", cmdExec},
    {"fileinfo", "fileinfo <file>: gets a file's information", cmdFileInfo},
    {"help", "help: displays help for a cvar or command; \"listsymbols\" to show all commands", cmdHelp},
    {"history", "history: displays the console command history", cmdHistory},
    {"listsymbols", "listsymbols: lists all registered functions, cvars and aliases", cmdListSymbols},
    {"toggle", "toggle: toggles the value of a boolean cvar", cmdToggle},
    {"unalias", "unalias: removes a command alias", cmdUnalias},
};

} // namespace

// ---- life cycle ------------------------------------------------------------

void osdEnsure(void)
{
    if (!osd)
        osdStartup();
}

void osdStartup(void)
{
    if (osd)
        return;
    // The state must be assigned before anything is registered: osdAddCvar and osdAddCommand call
    // osdEnsure, which would otherwise start the console again without end.
    osd = (OsdState *)memoryCalloc(1, sizeof(OsdState));
    osd->toggleKey = 0x29;
    // These values must be in place before the cvars are registered, because osdAddCvar copies the
    // current value as the default.
    osd->rows = OSD_DEFAULT_ROWS;
    osd->logCutoff = 131072;
    osd->historyDepth = 32;
    osd->historyBrowse = -1;
    osd->errorPrefix = "^10^S0";
    osd->highlightPrefix = "^21";
    osd->nameHash.size = 256;
    hash_setup(&osd->nameHash);
    osd->cvarHash.size = 256;
    hash_setup(&osd->cvarHash);
    osdInitTextState();

    // The order must match osdCvars entry by entry, since the loop pairs them by index. A new
    // console cvar needs a line in both places.
    int32_t *cells[] = {&osd->editPal,     &osd->promptPal, &osd->textPal,  &osd->editShade, &osd->textShade,
                        &osd->promptShade, &osd->rows,      &osd->textMode, &osd->logCutoff, &osd->historyDepth};
    for (size_t i = 0; i < sizeof(osdCvars) / sizeof(osdCvars[0]); i++)
    {
        osdCvars[i].value = cells[i];
        // A cvar flagged CVAR_FUNCPTR gets the handler that reacts to a change; the others use the
        // plain one.
        osdAddCvar(&osdCvars[i], (osdCvars[i].flags & CVAR_FUNCPTR) ? osdOnCvarChange : osdCvarHandler);
    }
    for (const BuiltinCommand &c : builtinCommands)
        osdAddCommand(c.name, c.help, c.handler);
}

void osdShutdown(void)
{
    if (!osd)
        return;
    hash_release(&osd->nameHash);
    hash_release(&osd->cvarHash);
    for (int32_t i = 0; i < osd->symbolCount; i++)
    {
        OsdSymbol *s = osd->symbols[i];
        // Built-in names and help texts are string literals, so only strings marked as owned may
        // be freed.
        if (s->flags & OSDSYM_OWNS_NAME)
            free((void *)s->name);
        if (s->flags & OSDSYM_OWNS_HELP)
            free((void *)s->help);
        free(s);
    }
    free(osd->cvars);
    osdFreeTextState();
    free(osd);
    // The null tells osdExecuteLine, which may be running the handler that led here, to leave the
    // state alone. It also lets osdEnsure start afresh later.
    osd = nullptr;
}

// ---- registration and lookup ------------------------------------------------

int osdAddCommand(const char *name, const char *help, OsdHandler handler)
{
    osdEnsure();
    if (!name || !*name)
        return -1;
    // Registering a known name replaces help and handler in place and keeps the slot and the list
    // position. An alias or a removed alias of that name thereby becomes the command, and setHelp
    // frees its text.
    if (OsdSymbol *s = osdFindSymbol(name))
    {
        setHelp(s, help, false);
        s->handler = handler;
        return 0;
    }
    return newSymbol(name, help, handler) ? 0 : -1;
}

void osdAddCvar(const CvarRecord *record, OsdHandler handler)
{
    osdEnsure();
    if (!record || !record->name)
        return;
    // Both lookups must succeed: a name known only as a command or alias still needs a cvar entry.
    if (osdFindSymbol(record->name) && findCvarEntry(record->name))
    {
        // A second registration of the same cvar keeps the first default.
        osdAddCommand(record->name, record->help, handler);
        return;
    }
    // The array grows by one entry and may move, which makes earlier entry pointers stale; the
    // records themselves stay with their owners.
    osd->cvars = (OsdCvarEntry *)memoryRealloc(osd->cvars, sizeof(OsdCvarEntry) * (size_t)(osd->cvarCount + 1));
    OsdCvarEntry &e = osd->cvars[osd->cvarCount];
    memset(&e, 0, sizeof(e));
    e.record = record;
    switch (cvarType(record))
    {
    case CVAR_STRING:
        // No copy is made of a string's first value, and cvarModified accordingly reports every
        // string as changed.
        break;
    case CVAR_DOUBLE:
        memcpy(e.defaultValue, record->value, 8);
        break;
    default:
        memcpy(e.defaultValue, record->value, 4);
        break;
    }
    hash_add(&osd->cvarHash, record->name, osd->cvarCount, 1);
    osd->cvarCount++;
    osdAddCommand(record->name, record->help, handler);
}

// Tries the spelling given and then its lower-case form. The result may be a removed alias, which
// callers tell apart with isPlaceholder. Null means no console, no name or no match.
OsdSymbol *osdFindSymbol(const char *name)
{
    if (!osd || !name || !osd->symbolCount)
        return nullptr;
    int32_t slot = hash_find(&osd->nameHash, name);
    if (slot < 0)
    {
        char *lower = lowerCopy(name);
        slot = hash_find(&osd->nameHash, lower);
        free(lower);
    }
    return slot >= 0 && slot < osd->symbolCount ? osd->symbols[slot] : nullptr;
}

int osdMarkSecret(const char *name)
{
    // The symbol must already be registered, otherwise -1 is returned and nothing is remembered
    // for later.
    OsdSymbol *s = osdFindSymbol(name);
    if (!s)
        return -1;
    s->flags |= OSDSYM_SECRET;
    return 0;
}

int osdIsExecutingScript(void)
{
    return osd && osd->scriptDepth ? 1 : 0;
}

const char *osdErrorPrefix(void)
{
    // An empty string stands in before start-up and after shutdown, so callers can print the
    // result without a check.
    return osd && osd->errorPrefix ? osd->errorPrefix : "";
}
int32_t osdErrorLineCount(void)
{
    return osd ? osd->errorCount : 0;
}
const char *osdHighlightPrefix(void)
{
    return osd && osd->highlightPrefix ? osd->highlightPrefix : "";
}

// ---- secrets ---------------------------------------------------------------

namespace
{

// The first word of the line that names a secret symbol: its end, or null.
const char *secretWordEnd(const char *line)
{
    if (!osd || !line)
        return nullptr;
    const char *p = line;
    // Every word is looked up, not just the first, so a secret symbol is also noticed behind a
    // semicolon or inside the quoted text of an alias definition.
    while (*p)
    {
        while (*p == ' ' || *p == ';' || *p == '"')
            p++;
        const char *start = p;
        while (*p && *p != ' ' && *p != ';' && *p != '"')
            p++;
        if (p == start)
            continue;
        char word[OSD_LINE_SIZE];
        // A longer word is cut to fit the buffer before the lookup, while p still marks its real
        // end in the line.
        size_t n = (size_t)(p - start) < sizeof(word) - 1 ? (size_t)(p - start) : sizeof(word) - 1;
        memcpy(word, start, n);
        word[n] = 0;
        OsdSymbol *s = osdFindSymbol(word);
        if (s && (s->flags & OSDSYM_SECRET))
            return p;
    }
    return nullptr;
}

} // namespace

int osdLineIsSecret(const char *line)
{
    return secretWordEnd(line) != nullptr;
}

// Keeps the line up to the end of the first secret word and replaces all the rest, including any
// later commands. The caller frees the result, which is a plain copy when nothing is secret and an
// empty string for null.
char *osdMaskSecretLine(const char *line)
{
    const char *end = secretWordEnd(line);
    if (!end)
        return memoryStrdup(line ? line : "");
    size_t keep = (size_t)(end - line);
    // A space, eight stars and the terminator take the ten extra bytes.
    char *masked = (char *)memoryAlloc(keep + 10);
    memcpy(masked, line, keep);
    strcpy(masked + keep, " ********");
    return masked;
}

// ---- cvars -----------------------------------------------------------------

int osdCvarHandler(const OsdArgs *args)
{
    OsdCvarEntry *e = findCvarEntry(args->name);
    // The 1 makes the executor print the symbol's help.
    if (!e)
        return 1;
    const CvarRecord *c = e->record;
    if (c->flags & CVAR_READONLY)
    {
        osdWriteFormatted("Cvar \"%s\" is read only.\n", c->name);
        return 0;
    }
    OsdSymbol *symbol = osdFindSymbol(c->name);
    bool secret = symbol && (symbol->flags & OSDSYM_SECRET);
    const char *help = c->help ? c->help : "";
    if (args->count == 0)
    {
        // A secret shows its name and help but a row of stars for the value, whatever its type.
        if (secret)
        {
            osdWriteFormatted("\"%s\" is \"********\"\n%s: %s\n", c->name, c->name, help);
            return 0;
        }
        switch (cvarType(c))
        {
        case CVAR_FLOAT:
            osdWriteFormatted("\"%s\" is \"%f\"\n%s: %s\n", c->name, *(float *)c->value, c->name, help);
            break;
        case CVAR_DOUBLE:
            osdWriteFormatted("\"%s\" is \"%f\"\n%s: %s\n", c->name, *(double *)c->value, c->name, help);
            break;
        case CVAR_UINT:
            osdWriteFormatted("\"%s\" is \"%u\"\n%s: %s\n", c->name, *(uint32_t *)c->value, c->name, help);
            break;
        case CVAR_STRING:
            osdWriteFormatted("\"%s\" is \"%s\"\n%s: %s\n", c->name, (const char *)c->value, c->name, help);
            break;
        default:
            osdWriteFormatted("\"%s\" is \"%d\"\n%s: %s\n", c->name, *(int32_t *)c->value, c->name, help);
            break;
        }
        return 0;
    }
    const char *arg = args->args[0];
    // Settings scripts set many cvars, so the new value is confirmed only outside a script.
    bool confirm = !osd->scriptDepth;
    switch (cvarType(c))
    {
    case CVAR_FLOAT:
    {
        float v = 0;
        // Text that is no number leaves v at 0, which is then brought into the range: with a
        // minimum of 1 the cvar becomes 1.
        sscanf(arg, "%f", &v);
        if (v < (float)c->min)
            v = (float)c->min;
        if (v > (float)c->max)
            v = (float)c->max;
        *(float *)c->value = v;
        if (confirm && !secret)
            osdWriteFormatted("%s %f\n", c->name, v);
        break;
    }
    case CVAR_DOUBLE:
    {
        double v = 0;
        sscanf(arg, "%lf", &v);
        if (v < (double)c->min)
            v = (double)c->min;
        if (v > (double)c->max)
            v = (double)c->max;
        *(double *)c->value = v;
        if (confirm && !secret)
            osdWriteFormatted("%s %f\n", c->name, v);
        break;
    }
    case CVAR_UINT:
    {
        // Base 0 takes the prefixes of C, so 0x10 is 16 and 010 is 8. A negative number wraps to a
        // huge unsigned one and ends at the maximum.
        unsigned long long v = strtoull(arg, nullptr, 0);
        if (v < (uint32_t)c->min)
            v = (uint32_t)c->min;
        if (v > (uint32_t)c->max)
            v = (uint32_t)c->max;
        *(uint32_t *)c->value = (uint32_t)v;
        if (confirm && !secret)
            osdWriteFormatted("%s %d\n", c->name, (int32_t)(uint32_t)v);
        break;
    }
    case CVAR_STRING:
    {
        // max is the buffer size; without room for a terminator nothing can be stored.
        if (c->max > 0)
        {
            char *buffer = (char *)c->value;
            size_t n = strlen(arg);
            // Longer text is cut to leave one byte for the terminator: a max of 8 stores at most 7
            // characters.
            if (n > (size_t)c->max - 1)
                n = (size_t)c->max - 1;
            // memmove allows the argument to overlap the cvar's own buffer.
            memmove(buffer, arg, n);
            buffer[n] = 0;
            if (confirm && !secret)
                osdWriteFormatted("%s %s\n", c->name, buffer);
        }
        break;
    }
    default:
    {
        // Parsed in 64 bits and clamped before the cast, so large input cannot wrap: 300 for
        // osdtextpal, whose limit is 255, stores 255. Text without digits counts as 0.
        long long v = strtoll(arg, nullptr, 10);
        if (v < c->min)
            v = c->min;
        if (v > c->max)
            v = c->max;
        // Any nonzero value left after clamping becomes 1, the form cmdToggle depends on.
        if (cvarType(c) == CVAR_BOOL)
            v = v != 0;
        *(int32_t *)c->value = (int32_t)v;
        if (confirm && !secret)
            osdWriteFormatted("%s %d\n", c->name, (int32_t)v);
        break;
    }
    }
    // A secret is confirmed by its name only, once for all types, in place of the confirmations
    // skipped above.
    if (confirm && secret)
        osdWriteFormatted("%s ********\n", c->name);
    return 0;
}

void osdSaveCvars(FILE *file)
{
    if (!osd || !file)
        return;
    // Each line has the form of a console command, the name followed by a quoted value, so
    // executing the file sets the cvars again. Cvars at their default are left out.
    for (int32_t i = 0; i < osd->cvarCount; i++)
    {
        const OsdCvarEntry &e = osd->cvars[i];
        const CvarRecord *c = e.record;
        if ((c->flags & CVAR_NOSAVE) || !cvarModified(e))
            continue;
        // A secret is never written to the settings in the clear.
        OsdSymbol *s = osdFindSymbol(c->name);
        if (s && (s->flags & OSDSYM_SECRET))
            continue;
        switch (cvarType(c))
        {
        case CVAR_FLOAT:
            fprintf(file, "%s \"%f\"\n", c->name, *(float *)c->value);
            break;
        case CVAR_DOUBLE:
            fprintf(file, "%s \"%f\"\n", c->name, *(double *)c->value);
            break;
        case CVAR_UINT:
            fprintf(file, "%s \"%u\"\n", c->name, *(uint32_t *)c->value);
            break;
        case CVAR_STRING:
            fprintf(file, "%s ", c->name);
            // Only strings can hold quotes, backslashes or line breaks, so they alone need
            // escaping.
            writeQuoted(file, (const char *)c->value);
            fputc('\n', file);
            break;
        default:
            fprintf(file, "%s \"%d\"\n", c->name, *(int32_t *)c->value);
            break;
        }
    }
}

void osdSaveAliases(FILE *file)
{
    if (!osd || !file)
        return;
    forEachSymbol(
        [&](OsdSymbol *s)
        {
            // An alias whose text names a secret symbol is left out whole, since its text may
            // carry the secret value.
            if (isAlias(s) && !osdLineIsSecret(s->help))
            {
                fputs("alias ", file);
                writeQuoted(file, s->name);
                fputc(' ', file);
                writeQuoted(file, s->help);
                fputc('\n', file);
            }
            return true;
        });
}

// ---- tokenizer and executor --------------------------------------------------

char *osdNextToken(char *text, char **cursor, int *separator)
{
    // A non-null text starts a new line and null goes on from the cursor. Tokens are cut inside
    // the buffer, so it must be writable and outlive them. The separator is only ever set to 1
    // here; the caller clears it before each command.
    char *p = text ? text : *cursor;
    if (!p)
        return nullptr;
    while (*p == ' ')
        p++;
    // An empty command, as between two semicolons: no token, but the cursor stays valid, which
    // sets it apart from the end of the text.
    if (*p == ';')
    {
        *separator = 1;
        *cursor = p + 1;
        return nullptr;
    }
    if (!*p)
    {
        *cursor = nullptr;
        return nullptr;
    }
    if (*p == '"')
    {
        char *token = ++p;
        // The unescaped text is written over the original. It can only shrink, since two
        // characters of an escape become one, so out never passes p.
        char *out = p;
        while (*p && *p != '"')
        {
            if (*p == '\\')
            {
                // A backslash at the very end has nothing to escape.
                if (!p[1])
                {
                    p++;
                    break;
                }
                char c = p[1];
                *out++ = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
                p += 2;
                continue;
            }
            *out++ = *p++;
        }
        // Must be read before the terminator is written: without escapes out equals p, and the
        // zero would overwrite the closing quote.
        bool closed = *p == '"';
        *out = 0;
        if (closed)
        {
            p++;
            // The character right after the closing quote belongs to the token.
            if (*p == ';')
                *separator = 1;
            if (*p)
                p++;
        }
        *cursor = p;
        return token;
    }
    char *token = p;
    while (*p && *p != ' ' && *p != ';')
        p++;
    // The semicolon has to be noticed before the next step overwrites it with the terminator.
    if (*p == ';')
        *separator = 1;
    if (*p)
        *p++ = 0;
    *cursor = p;
    return token;
}

// Runs the commands of a line in order until the end, a comment or an unknown word. Returns -1 for
// an unknown word and 0 otherwise; what handlers and nested alias lines return does not reach the
// caller.
int osdExecuteLine(const char *line)
{
    osdEnsure();
    if (!line)
        return 0;
    // Once the nesting limit is hit, further lines are refused until the outermost call clears the
    // flag.
    if (osd->aliasOverflow)
        return 0;
    // Two copies: one the tokenizer cuts, one the handlers see whole (an alias may replace its own text).
    char *work = memoryStrdup(line);
    char *raw = memoryStrdup(line);
    const char **argv = (const char **)memoryAlloc(sizeof(char *) * OSD_MAX_ARGS);
    int result = 0;
    char *cursor = work;
    bool first = true;
    for (;;)
    {
        int separator = 0;
        char *word = osdNextToken(first ? work : nullptr, &cursor, &separator);
        first = false;
        if (!word)
        {
            // A bare semicolon is skipped, while the end of the text ends the line.
            if (separator && cursor)
                continue;
            break;
        }
        // A comment swallows the rest of the line, including commands behind later semicolons.
        if (!strncmp(word, "//", 2))
            break;
        OsdSymbol *s = osdFindSymbol(word);
        if (!s)
        {
            // Words that start with gamefunc_ and have more behind it fail without a message, but
            // they too end the line with -1.
            if (!(strlen(word) > 9 && !strncmp(word, "gamefunc_", 9)))
                osdWriteFormatted("%s\"%s\" is not a valid command or cvar\n", osdHighlightPrefix(), word);
            result = -1;
            break;
        }
        // Both copies have the same length, so an offset in one holds for the other. In echo hi
        // the cursor stands at offset 5 after the first word, and raw + 5 is the uncut hi.
        const char *argumentText = separator || !cursor ? "" : raw + (cursor - work);
        int32_t argc = 0;
        while (!separator && cursor)
        {
            char *a = osdNextToken(nullptr, &cursor, &separator);
            if (!a)
                break;
            // Arguments past the limit are dropped but still read, so the cursor reaches the next
            // command.
            if (argc < OSD_MAX_ARGS)
                argv[argc++] = a;
        }
        OsdArgs args = {argc, word, argv, raw};
        if (isAlias(s))
        {
            if (osd->aliasDepth >= kMaxAliasDepth)
            {
                osdWriteFormatted("%salias \"%s\": aliases nest deeper than %d levels; stopped.\n", osdErrorPrefix(),
                                  s->name, kMaxAliasDepth);
                osd->aliasOverflow = 1;
            }
            else
            {
                // The alias may redefine itself while it runs, and setHelp would then free the
                // text being read, so a copy is executed. Arguments given to the alias are not
                // passed on.
                char *text = memoryStrdup(s->help ? s->help : "");
                osd->aliasDepth++;
                osdExecuteLine(text);
                osd->aliasDepth--;
                free(text);
            }
        }
        else if (!isPlaceholder(s) && s->handler)
        {
            // Set just before the call, after the arguments are read, so each command on the line
            // sees its own text.
            exec.argumentText = argumentText;
            int r = s->handler(&args);
            exec.argumentText = nullptr;
            // The handler may have shut the console down (the quit path).
            if (!osd)
                break;
            if (r == 1 && s->help)
                osdWriteFormatted("%s\n", s->help);
        }
        // Another command follows only behind a semicolon; an overflow in a nested alias also
        // drops the rest of this line.
        if (osd->aliasOverflow || !separator || !cursor)
            break;
    }
    free(argv);
    free(work);
    free(raw);
    // Nested calls run at a depth of 1 or more and leave the flag set, so every level unwinds
    // before the outermost one allows aliases again.
    if (osd && osd->aliasDepth == 0)
        osd->aliasOverflow = 0;
    return result;
}
