// Config scripts: text files of bracketed sections and key = value entries, held in memory by handle.
#include "configscript.h"

#include "util.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Parses text made of bracketed sections and key = value lines into linked lists, answers typed
// lookups on them and writes them back out as text. A handle is an index into the slot table:
// Config_ScriptInit or Config_ScriptLoad takes a slot, and Config_ScriptRelease frees it with
// everything it holds. The parser and the Put functions all store through Config_ScriptPutString,
// so a repeated key replaces the earlier value in place. Values stay in their written form, quotes
// and escapes included; quoteText encodes on the way in and copyToken decodes on the way out.
struct ScriptEntry
{
    char *key;
    char *value;
    ScriptEntry *next;
};

// Section names and keys are compared without case. The section with the empty name holds entries
// that stand before any header.
struct ScriptSection
{
    char *name;
    // Kept in the order of first insertion, which is also the order of saving and of the index
    // lookups.
    ScriptEntry *entries;
    ScriptSection *next;
};

struct ScriptRecord
{
    ScriptSection *sections;
    char name[128];
};

// The slot table (per process; a slot lives from init or load to release).
struct ConfigScriptState
{
    // Null marks a free slot.
    ScriptRecord *slots[CONFIG_SCRIPT_SLOTS] = {};
} cs;

// Gives null for a free slot as well as for a handle out of range, so the -1 of a failed
// Config_ScriptInit can be passed on and callers need one check.
ScriptRecord *recordOf(ConfigScript handle)
{
    if (handle < 0 || handle >= CONFIG_SCRIPT_SLOTS)
        return nullptr;
    return cs.slots[handle];
}

ScriptSection *findSection(ScriptRecord *r, const char *name)
{
    for (ScriptSection *s = r ? r->sections : nullptr; s; s = s->next)
        if (!strcasecmp(s->name, name))
            return s;
    return nullptr;
}

// Takes a null section, as findSection takes a null record, so the lookups nest in valueOf without
// checks between them.
ScriptEntry *findEntry(ScriptSection *s, const char *key)
{
    for (ScriptEntry *e = s ? s->entries : nullptr; e; e = e->next)
        if (!strcasecmp(e->key, key))
            return e;
    return nullptr;
}

// The entry's value, or null when the script, section or entry is missing.
const char *valueOf(ConfigScript handle, const char *section, const char *key)
{
    if (!section || !key)
        return nullptr;
    ScriptEntry *e = findEntry(findSection(recordOf(handle), section), key);
    return e ? e->value : nullptr;
}

// The record must not be null here. A new section goes to the tail, so saving keeps the order in
// which sections first received an entry.
ScriptSection *addSection(ScriptRecord *r, const char *name)
{
    if (ScriptSection *s = findSection(r, name))
        return s;
    ScriptSection *s = (ScriptSection *)memoryCalloc(1, sizeof(ScriptSection));
    s->name = memoryStrdup(name);
    // Walking the address of each link lets an empty list and a filled one be extended by the same
    // assignment.
    ScriptSection **link = &r->sections;
    while (*link)
        link = &(*link)->next;
    *link = s;
    return s;
}

char *copyRange(const char *start, size_t length)
{
    char *t = (char *)memoryAlloc(length + 1);
    memcpy(t, start, length);
    t[length] = 0;
    return t;
}

bool lineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// Copies the value token into out (at most size bytes with the terminator); returns the text after the token.
// An empty value leaves out unchanged.
const char *copyToken(const char *value, char *out, size_t size)
{
    if (!*value || !size)
        return value;
    size_t n = 0;
    const char *p = value;
    if (*p == '"')
    {
        for (p++; *p && *p != '"'; p++)
        {
            char c = *p;
            // A backslash that is the last character of the value has nothing to escape and is
            // copied as it is.
            if (c == '\\' && p[1])
            {
                p++;
                // Any other escaped character stands for itself, which covers the escaped quote
                // and backslash that quoteText writes.
                c = *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p == 't' ? '\t' : *p;
            }
            // Characters that no longer fit are dropped but still scanned, so the returned pointer
            // lies behind the whole token even when the copy was cut. Config_ScriptGetDoubleString
            // needs this to find its second token.
            if (n + 1 < size)
                out[n++] = c;
        }
        if (*p == '"')
            p++;
    }
    else
        for (; *p && !blank(*p); p++)
            if (n + 1 < size)
                out[n++] = *p;
    out[n] = 0;
    return p;
}

// The length of the token copyToken would write.
size_t tokenLength(const char *value)
{
    size_t n = 0;
    const char *p = value;
    if (*p == '"')
    {
        // An escape pair counts as one character, as in copyToken: "a\nb" with its quotes gives 3.
        for (p++; *p && *p != '"'; p++, n++)
            if (*p == '\\' && p[1])
                p++;
    }
    else
        for (; *p && !blank(*p); p++)
            n++;
    return n;
}

// Returns a new string that the caller frees. Control characters other than carriage return,
// newline and tab are dropped; null is treated as empty text.
char *quoteText(const char *text)
{
    if (!text)
        text = "";
    size_t n = strlen(text);
    // Worst case: every character escaped, plus two quotes and the terminator. For a"b that is 3 *
    // 2 + 3 = 9 bytes, of which 7 are used.
    char *q = (char *)memoryAlloc(n * 2 + 3);
    char *o = q;
    *o++ = '"';
    for (const char *p = text; *p; p++)
    {
        // Unsigned, so that bytes above 127 pass the test against 32 instead of counting as
        // negative and being dropped.
        unsigned char c = (unsigned char)*p;
        if (c == '\r' || c == '\n' || c == '\t')
        {
            *o++ = '\\';
            *o++ = c == '\r' ? 'r' : c == '\n' ? 'n' : 't';
        }
        else if (c == '"' || c == '\\')
        {
            *o++ = '\\';
            *o++ = (char)c;
        }
        else if (c >= 32)
            *o++ = (char)c;
    }
    *o++ = '"';
    *o = 0;
    return q;
}

} // namespace

// Takes the lowest free slot and gives it an empty script; -1 when all slots are in use.
ConfigScript Config_ScriptInit(const char *name)
{
    for (int32_t i = 0; i < CONFIG_SCRIPT_SLOTS; i++)
    {
        if (cs.slots[i])
            continue;
        ScriptRecord *r = (ScriptRecord *)memoryCalloc(1, sizeof(ScriptRecord));
        snprintf(r->name, sizeof(r->name), "%s", name ? name : "");
        cs.slots[i] = r;
        return i;
    }
    return -1;
}

// A file that cannot be opened still yields a handle, to an empty script; -1 only means that no
// slot was free. Malformed lines do not fail the load either, as the parser's result is not passed
// on.
ConfigScript Config_ScriptLoad(const char *path)
{
    char *text = nullptr;
    int32_t length = 0;
    int fd = path ? open(path, O_RDONLY) : -1;
    struct stat st;
    // The size stays below INT32_MAX so that length, one more for the added line end, still fits.
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size < INT32_MAX)
    {
        int32_t size = (int32_t)st.st_size;
        text = (char *)memoryAlloc((size_t)size + 1);
        // Only the bytes actually read are parsed: a file that shrank meanwhile leaves no stale bytes.
        int32_t got = 0;
        while (got < size)
        {
            ssize_t n = read(fd, text + got, (size_t)(size - got));
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or a read error ends the loop, and what arrived until then is parsed.
            if (n <= 0)
                break;
            got += (int32_t)n;
        }
        text[got] = '\n';
        length = got + 1;
    }
    if (fd >= 0)
        close(fd);
    ConfigScript h = Config_ScriptInit(path);
    if (h >= 0 && text)
        Config_ScriptParseText(h, text, length);
    free(text);
    return h;
}

// Pointers got from Config_ScriptGetRaw, Config_ScriptSectionName or Config_ScriptEntryName are
// invalid afterwards. An unused handle is ignored.
void Config_ScriptRelease(ConfigScript handle)
{
    ScriptRecord *r = recordOf(handle);
    if (!r)
        return;
    for (ScriptSection *s = r->sections; s;)
    {
        for (ScriptEntry *e = s->entries; e;)
        {
            ScriptEntry *ne = e->next;
            free(e->key);
            free(e->value);
            free(e);
            e = ne;
        }
        ScriptSection *ns = s->next;
        free(s->name);
        free(s);
        s = ns;
    }
    free(r);
    cs.slots[handle] = nullptr;
}

int32_t Config_ScriptSave(ConfigScript handle, const char *path)
{
    ScriptRecord *r = recordOf(handle);
    if (!path || !r)
        return -1;
    FILE *f = fopen(path, "w");
    if (!f)
        return -1;
    for (ScriptSection *s = r->sections; s; s = s->next)
    {
        if (s != r->sections)
            fputc('\n', f);
        if (*s->name)
            fprintf(f, "[%s]\n", s->name);
        // The value goes out as stored; it already carries its quotes and escapes.
        for (ScriptEntry *e = s->entries; e; e = e->next)
            fprintf(f, "%s = %s\n", e->key, e->value);
    }
    bool failed = ferror(f) != 0;
    // Closing flushes the buffer, so a full disk may show only here. The |= form runs fclose even
    // when an error is already known.
    failed |= fclose(f) != 0;
    return failed ? -1 : 0;
}

// Adds to what the script already holds. Returns 1 for bad arguments, -1 when some line was
// malformed and 0 otherwise; a malformed line is reported and skipped, and parsing goes on. With
// an invalid handle the text is checked but nothing is stored.
int32_t Config_ScriptParseText(ConfigScript handle, const char *text, int32_t length)
{
    if (!text || length < 0)
        return 1;
    ScriptRecord *r = recordOf(handle);
    int32_t line = 1;
    bool failed = false;
    char *section = memoryStrdup("");
    int32_t i = 0;
    // Every scan below stops at length: the text need not end in a line end.
    auto skipLine = [&](int32_t from)
    {
        while (from < length && !lineEnd(text[from]))
            from++;
        return from;
    };
    while (i < length)
    {
        char c = text[i];
        if (blank(c))
        {
            i++;
            continue;
        }
        if (c == '\r')
        {
            line++;
            i++;
            continue;
        }
        if (c == '\n')
        {
            // The carriage return of a CR LF pair has already counted the line. The test for i ==
            // 0 keeps the look back inside the text.
            if (i == 0 || text[i - 1] != '\r')
                line++;
            i++;
            continue;
        }
        if (c == ';')
        {
            i = skipLine(i);
            continue;
        }
        if (c == '[')
        {
            int32_t j = i + 1;
            while (j < length && text[j] != ']' && !lineEnd(text[j]))
                j++;
            if (j < length && text[j] == ']')
            {
                free(section);
                // The name is taken as written, inner blanks included. The section itself is
                // created with its first stored entry, so a header without entries leaves nothing
                // behind.
                section = copyRange(text + i + 1, (size_t)(j - i - 1));
                i = skipLine(j);
            }
            else
            {
                printf("Unexpected newline on line %d.\n", line);
                failed = true;
                // Stops on the line end instead of behind it, so that the main loop counts the
                // line.
                i = j;
            }
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        {
            int32_t j = i;
            // A semicolon matters only before the equals sign. After it, the semicolon belongs to
            // the value: a = 1 ; x stores "1 ; x", from which the number and unquoted string
            // getters take just the 1.
            while (j < length && text[j] != '=' && text[j] != ';' && !lineEnd(text[j]))
                j++;
            if (j < length && text[j] == '=')
            {
                int32_t keyEnd = j;
                while (keyEnd > i && blank(text[keyEnd - 1]))
                    keyEnd--;
                int32_t v = j + 1;
                while (v < length && blank(text[v]))
                    v++;
                int32_t e = skipLine(v);
                int32_t valueEnd = e;
                // Blanks around key and value are cut, and nothing after the equals sign stores an
                // empty value.
                while (valueEnd > v && blank(text[valueEnd - 1]))
                    valueEnd--;
                if (r)
                {
                    char *key = copyRange(text + i, (size_t)(keyEnd - i));
                    char *value = copyRange(text + v, (size_t)(valueEnd - v));
                    Config_ScriptPutString(handle, section, key, value);
                    free(key);
                    free(value);
                }
                i = e;
            }
            else if (j < length && text[j] == ';')
            {
                printf("Unexpected comment on line %d.\n", line);
                printf("Unexpected newline on line %d.\n", line);
                failed = true;
                i = skipLine(j);
            }
            else
            {
                printf("Unexpected newline on line %d.\n", line);
                failed = true;
                i = j;
            }
            continue;
        }
        printf("Illegal character (ASCII %d) on line %d.\n", (unsigned char)c, line);
        failed = true;
        i = skipLine(i);
    }
    free(section);
    return failed ? -1 : 0;
}

// Returns 0 only when the number ends at a blank or at the end of the value. For 12abc it returns
// 1 but still writes 12; a missing entry leaves out untouched.
int32_t Config_ScriptGetNumber(ConfigScript handle, const char *section, const char *key, int32_t *out)
{
    const char *v = valueOf(handle, section, key);
    if (!v || !out)
        return 1;
    char *stop;
    const char *digits;
    if (v[0] == '0' && v[1] == 'x')
    {
        digits = v + 2;
        // strtoull would take a sign or blanks after the "0x": those are no digits here.
        if (*digits == '-' || *digits == '+' || blank(*digits))
            stop = (char *)digits;
        else
            // Hexadecimal numbers keep their low 32 bits, so 0xFFFFFFFF reads as -1.
            *out = (int32_t)(uint32_t)strtoull(digits, &stop, 16);
    }
    else
    {
        digits = v;
        // Clamped to the 32-bit range: 99999999999 reads as INT32_MAX.
        long long n = strtoll(v, &stop, 10);
        *out = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : (int32_t)n;
    }
    if (stop == digits)
    {
        *out = 0;
        return 1;
    }
    return (*stop == 0 || blank(*stop)) ? 0 : 1;
}

// Returns 0 for an empty value too, leaving the caller's preset text in place, whereas a quoted
// empty string does overwrite it.
int32_t Config_ScriptGetString(ConfigScript handle, const char *section, const char *key, char *out, size_t size)
{
    const char *v = valueOf(handle, section, key);
    if (!v || !out)
        return 1;
    copyToken(v, out, size);
    return 0;
}

// *out must be null or a heap string that may be reallocated, and it stays the caller's to free.
int32_t Config_ScriptGetStringAlloc(ConfigScript handle, const char *section, const char *key, char **out)
{
    const char *v = valueOf(handle, section, key);
    if (!v || !out)
        return 1;
    size_t n = tokenLength(v);
    // A new buffer is zeroed because copyToken writes nothing for an empty value; the result is
    // then an empty string.
    if (!*out)
        *out = (char *)memoryCalloc(n + 1, 1);
    else if (strlen(*out) < n)
        *out = (char *)memoryRealloc(*out, n + 1);
    copyToken(v, *out, n + 1);
    return 0;
}

// Only the start of the word is compared, without case. A value that is none of the known forms
// leaves out unchanged and still returns 0.
int32_t Config_ScriptGetBoolean(ConfigScript handle, const char *section, const char *key, int32_t *out)
{
    const char *v = valueOf(handle, section, key);
    if (!v || !out)
        return 1;
    if (!strncasecmp(v, "true", 4))
        *out = 1;
    else if (!strncasecmp(v, "false", 5))
        *out = 0;
    else if ((v[0] == '1' || v[0] == '0') && (v[1] == 0 || blank(v[1])))
        *out = v[0] == '1';
    return 0;
}

int32_t Config_ScriptGetDoubleString(ConfigScript handle, const char *section, const char *key, char *first,
                                     size_t firstSize, char *second, size_t secondSize)
{
    const char *v = valueOf(handle, section, key);
    if (!v || !first || !second)
        return 1;
    const char *rest = copyToken(v, first, firstSize);
    // A second token is looked for only behind a quoted first one; otherwise second keeps its
    // content.
    if (v[0] == '"')
    {
        while (blank(*rest))
            rest++;
        copyToken(rest, second, secondSize);
    }
    return 0;
}

// Null means no script or one without sections; a missing entry in a filled script gives "". The
// text belongs to the script and lasts until that entry is set again or the script is released.
const char *Config_ScriptGetRaw(ConfigScript handle, const char *section, const char *key)
{
    ScriptRecord *r = recordOf(handle);
    if (!r || !r->sections)
        return nullptr;
    const char *v = valueOf(handle, section, key);
    return v ? v : "";
}

void Config_ScriptPutString(ConfigScript handle, const char *section, const char *key, const char *text)
{
    ScriptRecord *r = recordOf(handle);
    if (!r || !section || !key || !text)
        return;
    ScriptSection *s = addSection(r, section);
    ScriptEntry *e = findEntry(s, key);
    if (!e)
    {
        e = (ScriptEntry *)memoryCalloc(1, sizeof(ScriptEntry));
        e->key = memoryStrdup(key);
        ScriptEntry **link = &s->entries;
        while (*link)
            link = &(*link)->next;
        *link = e;
    }
    // Copied before the old value is freed, since text may be that very value, handed out by
    // Config_ScriptGetRaw. An existing key keeps its first spelling.
    char *copy = memoryStrdup(text);
    free(e->value);
    e->value = copy;
}

void Config_ScriptPutQuoted(ConfigScript handle, const char *section, const char *key, const char *text)
{
    char *q = quoteText(text);
    Config_ScriptPutString(handle, section, key, q);
    free(q);
}

// The longest results, -2147483648 and 0xFFFFFFFF, fit the buffer. Config_ScriptGetNumber reads
// the hexadecimal form of a negative number back as the same number.
void Config_FormatValue(ConfigScript handle, const char *section, const char *key, int32_t number, int32_t hex)
{
    char text[16];
    if (hex)
        snprintf(text, sizeof(text), "0x%X", (unsigned)number);
    else
        snprintf(text, sizeof(text), "%d", number);
    Config_ScriptPutString(handle, section, key, text);
}

void Config_ScriptPutDouble(ConfigScript handle, const char *section, const char *key, double number)
{
    char text[64];
    // %g keeps six significant digits, so 3.14159265 is stored as 3.14159.
    snprintf(text, sizeof(text), "%g", number);
    Config_ScriptPutString(handle, section, key, text);
}

void Config_ScriptPutBoolean(ConfigScript handle, const char *section, const char *key, int32_t flag)
{
    Config_ScriptPutString(handle, section, key, flag ? "1" : "0");
}

void Config_ScriptPutDoubleString(ConfigScript handle, const char *section, const char *key, const char *first,
                                  const char *second)
{
    char *a = quoteText(first);
    char *b = quoteText(second);
    // Two extra bytes: the blank between the tokens and the terminator.
    size_t n = strlen(a) + strlen(b) + 2;
    char *both = (char *)memoryAlloc(n);
    snprintf(both, n, "%s %s", a, b);
    Config_ScriptPutString(handle, section, key, both);
    free(both);
    free(a);
    free(b);
}

int32_t Config_ScriptNumberOfSections(ConfigScript handle)
{
    int32_t n = 0;
    ScriptRecord *r = recordOf(handle);
    for (ScriptSection *s = r ? r->sections : nullptr; s; s = s->next)
        n++;
    return n;
}

const char *Config_ScriptSectionName(ConfigScript handle, int32_t index)
{
    ScriptRecord *r = recordOf(handle);
    if (!r)
        return nullptr;
    ScriptSection *s = r->sections;
    if (!s)
        return "";
    // An index past the end gives the last section and a negative one the first, so loops must be
    // bounded by Config_ScriptNumberOfSections.
    for (; index > 0 && s->next; index--)
        s = s->next;
    return s->name;
}

int32_t Config_ScriptNumberOfEntries(ConfigScript handle, const char *section)
{
    int32_t n = 0;
    ScriptSection *s = section ? findSection(recordOf(handle), section) : nullptr;
    for (ScriptEntry *e = s ? s->entries : nullptr; e; e = e->next)
        n++;
    return n;
}

// Null when the section is missing or has no entries. Otherwise the index is held to the list's
// ends, as in Config_ScriptSectionName.
const char *Config_ScriptEntryName(ConfigScript handle, const char *section, int32_t index)
{
    ScriptSection *s = section ? findSection(recordOf(handle), section) : nullptr;
    ScriptEntry *e = s ? s->entries : nullptr;
    if (!e)
        return nullptr;
    for (; index > 0 && e->next; index--)
        e = e->next;
    return e->key;
}
