// The script tokenizer: text files as NUL-separated tokens with source lines, typed readers, keywords and symbols.
#include "scriptfile.h"

#include "cache1d.h"
#include "osd.h"
#include "util.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns script text into a run of NUL-ended tokens and hands them out through a cursor kept in the
// ScriptFile. Opening a file or a string makes a private copy and compacts it once in place; the
// readers then step from token to token, convert them and report errors with a line number looked
// up from the token's position. The symbol table does not belong to a script: the process has one,
// so names defined while reading one script stay known to the next until scriptClearSymbols.
ScriptSymbolTable scriptSymbols = {nullptr, 0, 0};

namespace
{

enum Comment
{
    kNoComment,
    kLineComment,
    kBlockComment,
};

const char *nameOf(const ScriptFile *sf)
{
    return sf->fileName ? sf->fileName : "(null)";
}

// Blanks survive inside a quoted token, so a number can end before its token does.
bool endsNumber(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Steps over one NUL; at the end prints the eof error and returns -1.
int32_t endCheck(ScriptFile *sf)
{
    if (sf->cursor < sf->end && !*sf->cursor)
        sf->cursor++;
    if (sf->cursor >= sf->end)
    {
        sysWriteFormatted("Error on line %s:%d: unexpected eof\n", nameOf(sf), scriptLineAt(sf, sf->cursor));
        return -1;
    }
    return 0;
}

// Takes over text, a heap block that scriptClose later frees.
ScriptFile *makeScript(char *text, int32_t length)
{
    ScriptFile *sf = (ScriptFile *)memoryCalloc(1, sizeof(ScriptFile));
    scriptPreparse(sf, text, length);
    return sf;
}

} // namespace

// Compacts text onto itself: the write index w never passes the read index i, because a NUL is
// written only after a separator byte was dropped. The buffer must hold length + 2 bytes, since
// two NULs follow the last token. For example, a "b c" becomes a, NUL, b c, NUL, NUL.
void scriptPreparse(ScriptFile *sf, char *text, int32_t length)
{
    // CR LF, LF CR, a lone CR and a lone LF are one line break each.
    auto breakLength = [&](int32_t i) -> int32_t
    {
        char c = text[i];
        if (c != '\r' && c != '\n')
            return 0;
        char pair = c == '\r' ? '\n' : '\r';
        return i + 1 < length && text[i + 1] == pair ? 2 : 1;
    };
    // Counted with the same breakLength as the main pass, so line cannot run past the lineEnds
    // array.
    int32_t breaks = 0;
    for (int32_t i = 0; i < length;)
    {
        int32_t n = breakLength(i);
        breaks += n > 0;
        i += n ? n : 1;
    }
    sf->lineCount = breaks + 1;
    sf->lineEnds = (int32_t *)memoryAlloc(sizeof(int32_t) * (size_t)sf->lineCount);

    int32_t w = 0, line = 0;
    Comment comment = kNoComment;
    bool inQuotes = false, pending = false;
    for (int32_t i = 0; i < length;)
    {
        char c = text[i];
        char next = i + 1 < length ? text[i + 1] : 0;
        // Breaks first: they count inside quotes and comments, and end a line comment.
        if (int32_t n = breakLength(i))
        {
            sf->lineEnds[line++] = w;
            pending = true;
            if (comment == kLineComment)
                comment = kNoComment;
            i += n;
            continue;
        }
        if (comment == kBlockComment)
        {
            if (c == '*' && next == '/')
            {
                comment = kNoComment;
                i += 2;
            }
            else
                i++;
            continue;
        }
        if (comment == kLineComment)
        {
            i++;
            continue;
        }
        if (!inQuotes && (c == ' ' || c == '\t'))
        {
            // Blanks just set a flag, so a run of them yields one NUL and trailing ones yield no
            // extra empty token.
            pending = true;
            i++;
            continue;
        }
        // Comment openers count inside quotes too; only the '/' is consumed.
        if (c == '/' && next == '/')
        {
            comment = kLineComment;
            i++;
            continue;
        }
        if (c == '/' && next == '*')
        {
            comment = kBlockComment;
            pending = true;
            // The '*' stays unread, so a '/' right after it already closes the comment.
            i++;
            continue;
        }
        // An empty pair of quotes between two separators also gets its NUL here, leaving two in a
        // row, which scriptNextToken returns as an empty token.
        if (pending)
        {
            text[w++] = 0;
            pending = false;
        }
        if (c == '\\' && next == '"')
        {
            text[w++] = '"';
            i += 2;
        }
        else if (c == '"')
        {
            // Quotes are dropped and do not split a token: ab"c d"e becomes the single token abc
            // de.
            inQuotes = !inQuotes;
            i++;
        }
        else
        {
            text[w++] = c;
            i++;
        }
    }
    text[w] = 0;
    text[w + 1] = 0;
    // No position up to sf->end exceeds this, so an error at the end of the text reports the last
    // line.
    sf->lineEnds[sf->lineCount - 1] = w + 1;
    sf->length = w + 2;
    sf->text = text;
    // After the last token the cursor rests on the NUL at w, and stepping over it reaches end. An
    // empty script gets there the same way from its first byte.
    sf->end = text + w + 1;
    sf->cursor = text;
    sf->tokenStart = text;
}

ScriptFile *scriptOpenFile(const char *name)
{
    GroupHandle h = groupFileOpen(name, 0);
    if (h < 0)
        return nullptr;
    int32_t length = groupFileLength(h);
    if (length < 0)
    {
        groupFileClose(h);
        return nullptr;
    }
    char *text = (char *)memoryAlloc((size_t)length + 2);
    int32_t got = 0;
    while (got < length)
    {
        int32_t r = kread(h, text + got, length - got);
        if (r <= 0)
            break;
        got += r;
    }
    groupFileClose(h);
    // What a short read leaves in the buffer is not the file: refuse it rather than parse it.
    if (got != length)
    {
        sysWriteFormatted("Error reading \"%s\": only %d of its %d bytes could be read\n", name, got, length);
        free(text);
        return nullptr;
    }
    text[length] = text[length + 1] = 0;
    ScriptFile *sf = makeScript(text, length);
    sf->fileName = memoryStrdup(name);
    return sf;
}

// Copies source because preparsing rewrites the text. No file name is set, so messages show
// "(null)".
ScriptFile *scriptOpenString(const char *source)
{
    if (!source)
        return nullptr;
    size_t length = strlen(source);
    char *text = (char *)memoryAlloc(length + 2);
    memcpy(text, source, length);
    text[length] = text[length + 1] = 0;
    return makeScript(text, (int32_t)length);
}

// Tokens handed out point into sf->text, so they die with the script.
void scriptClose(ScriptFile *sf)
{
    if (!sf)
        return;
    free(sf->lineEnds);
    free(sf->text);
    free(sf->fileName);
    free(sf);
}

// Leaves the cursor on the token's closing NUL; the next call steps over that one NUL and no more,
// which keeps empty tokens visible.
char *scriptNextToken(ScriptFile *sf)
{
    if (!sf)
        return nullptr;
    if (sf->cursor < sf->end && !*sf->cursor)
        sf->cursor++;
    if (sf->cursor >= sf->end)
        return nullptr;
    sf->tokenStart = sf->cursor;
    sf->cursor += strlen(sf->cursor);
    return sf->tokenStart;
}

int32_t scriptReadString(ScriptFile *sf, char **out)
{
    if (!sf)
    {
        *out = nullptr;
        return -1;
    }
    char *t = scriptNextToken(sf);
    *out = t;
    if (!t)
    {
        sysWriteFormatted("Error on line %s:%d: unexpected eof\n", nameOf(sf), scriptLineAt(sf, sf->cursor));
        return -2;
    }
    return 0;
}

// Returns -1 without a script or at the end, -2 on a malformed number. Values beyond 32 bits are
// clamped, and *out is written even on -2. 010 reads as 10, 0x10 as 16.
int32_t scriptReadInt32(ScriptFile *sf, int32_t *out)
{
    if (!sf || endCheck(sf))
        return -1;
    char *p = sf->cursor;
    // A leading zero never selects octal.
    while (p[0] == '0' && isdigit((uint8_t)p[1]))
        p++;
    sf->tokenStart = p;
    char *stop;
    long long v = strtoll(p, &stop, 0);
    *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
    if (endsNumber(*stop))
    {
        // The cursor may stop at a blank inside a quoted token, so "12 34" gives 12 now and 34 on
        // the next call.
        sf->cursor = stop;
        return 0;
    }
    // Skips the rest of the bad token so that the next read starts after it.
    sf->cursor = stop + strlen(stop);
    sysWriteFormatted("Error on line %s:%d: expecting int32_t, got \"%s\"\n", nameOf(sf), scriptLineAt(sf, p), stop);
    return -2;
}

// Parsed by hand, so the decimal point is '.' in any C locale. For -2.5e1 the sum goes 2, 2.5,
// then 25 after the exponent, and the sign is applied last.
int32_t scriptReadDouble(ScriptFile *sf, double *out)
{
    if (!sf || endCheck(sf))
        return -1;
    char *p = sf->cursor;
    sf->tokenStart = p;
    bool negative = false;
    if (*p == '-')
    {
        negative = true;
        p++;
    }
    else if (*p == '+')
        p++;
    long double sum = 0;
    while (isdigit((uint8_t)*p))
        sum = sum * 10 + (*p++ - '0');
    if (*p == '.')
    {
        p++;
        long double m = 0.1L;
        while (isdigit((uint8_t)*p))
        {
            sum += (*p++ - '0') * m;
            m /= 10;
        }
    }
    if (*p == 'e' || *p == 'E')
    {
        p++;
        int sign = 1;
        if (*p == '-')
        {
            sign = -1;
            p++;
        }
        else if (*p == '+')
            p++;
        int32_t e = 0;
        while (isdigit((uint8_t)*p))
        {
            // Past a few thousand the power is infinite or zero anyway.
            if (e < 100000)
                e = e * 10 + (*p - '0');
            p++;
        }
        sum *= pow(10.0, (double)(sign * e));
    }
    *out = (double)(negative ? -sum : sum);
    if (endsNumber(*p))
    {
        sf->cursor = p;
        return 0;
    }
    sf->cursor = p + strlen(p);
    sysWriteFormatted("Error on line %s:%d: expecting float, got \"%s\"\n", nameOf(sf),
                      scriptLineAt(sf, sf->tokenStart), p);
    return -2;
}

// Tries a plain decimal first, then the symbol table, so an all-digit name is never looked up.
// Reaching the end returns -1 without a message; an unknown name returns -2 and leaves *out alone.
int32_t scriptReadSymbol(ScriptFile *sf, int32_t *out)
{
    if (!sf)
        return -1;
    if (sf->cursor < sf->end && !*sf->cursor)
        sf->cursor++;
    if (sf->cursor >= sf->end)
        return -1;
    char *t = sf->cursor;
    sf->tokenStart = t;
    sf->cursor = t + strlen(t);
    char *stop;
    // Base 10 stops at the x of 0x1F, which sends hex numbers on to scriptLookupSymbolValue.
    long long v = strtoll(t, &stop, 10);
    if (!*stop)
    {
        *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
        return 0;
    }
    if (scriptLookupSymbolValue(t, out))
        return 0;
    sysWriteFormatted("Error on line %s:%d: expecting symbol, got \"%s\"\n", nameOf(sf), scriptLineAt(sf, t), t);
    return -2;
}

// Sets *blockEnd to the matching '}' and enters the block. In { a { b } } the depth goes 1, 2, 1,
// 0, so the last brace is chosen.
int32_t scriptExpectBlock(ScriptFile *sf, char **blockEnd)
{
    if (!sf || endCheck(sf))
        return -1;
    if (*sf->cursor != '{')
    {
        sysWriteFormatted("Error on line %s:%d: expecting '{'\n", nameOf(sf), scriptLineAt(sf, sf->cursor));
        return -1;
    }
    // Braces are counted byte by byte across tokens, quoted ones included.
    char *p = sf->cursor + 1;
    int32_t depth = 1;
    for (; p < sf->end; p++)
    {
        if (*p == '{')
            depth++;
        else if (*p == '}' && --depth == 0)
            break;
    }
    *blockEnd = p;
    // Moves one byte, not one token, so {foo still yields foo. An unclosed block puts both cursor
    // and *blockEnd at sf->end.
    sf->cursor = p < sf->end ? sf->cursor + 1 : sf->end;
    return 0;
}

// Not a pure query: it can move the cursor over a NUL onto the next token.
int32_t scriptAtEnd(ScriptFile *sf)
{
    if (!sf)
        return 1;
    if (sf->cursor < sf->end && !*sf->cursor)
        sf->cursor++;
    return sf->cursor >= sf->end;
}

int32_t scriptLineAt(const ScriptFile *sf, const char *position)
{
    int32_t p = (int32_t)(position - sf->text);
    int32_t b = 1;
    while (2 * b < sf->lineCount)
        b *= 2;
    int32_t index = 0;
    for (; b > 0; b >>= 1)
        if (index + b <= sf->lineCount && sf->lineEnds[index + b - 1] < p)
            index += b;
    return index + 1;
}

// Consumes the token even when no row matches. Returns -2 at the end and -1 for no match, so table
// ids must avoid both values.
int32_t scriptMatchKeyword(ScriptFile *sf, const KeywordEntry *table, int32_t rows)
{
    if (!sf)
        return -1;
    char *t = scriptNextToken(sf);
    if (!t)
        return -2;
    // Runs backwards, so the last of several equal rows wins.
    for (int32_t i = rows - 1; i >= 0; i--)
        if (!strcasecmp(t, table[i].text))
            return table[i].id;
    return -1;
}

// Records lie back to back: name, NUL, four little-endian value bytes. Thus ab takes 7 bytes, with
// its value at offset 3. Names compare without case, and redefining one overwrites its value in
// place.
int32_t scriptDefineSymbol(const char *name, int32_t value)
{
    uint8_t v[4];
    writeLE32(v, (uint32_t)value);
    for (int32_t at = 0; at < scriptSymbols.used;)
    {
        const char *n = (const char *)scriptSymbols.data + at;
        size_t len = strlen(n);
        if (!strcasecmp(n, name))
        {
            memcpy(scriptSymbols.data + at + len + 1, v, 4);
            return 1;
        }
        at += (int32_t)len + 5;
    }
    int32_t record = (int32_t)strlen(name) + 5;
    if (scriptSymbols.used + record > scriptSymbols.capacity)
    {
        int32_t cap = scriptSymbols.capacity > 256 ? scriptSymbols.capacity : 256;
        while (scriptSymbols.used + record > cap)
            cap *= 2;
        // The block may move, so pointers into scriptSymbols.data do not outlive a define.
        scriptSymbols.data = (uint8_t *)memoryRealloc(scriptSymbols.data, (size_t)cap);
        scriptSymbols.capacity = cap;
    }
    memcpy(scriptSymbols.data + scriptSymbols.used, name, (size_t)record - 4);
    memcpy(scriptSymbols.data + scriptSymbols.used + record - 4, v, 4);
    scriptSymbols.used += record;
    return 1;
}

// Hex text is converted before the table is searched and keeps its low 32 bits: 0xFFFFFFFF gives
// -1. *out stays untouched when 0 is returned.
int32_t scriptLookupSymbolValue(const char *text, int32_t *out)
{
    if (strlen(text) > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        unsigned long long v = strtoull(text + 2, nullptr, 16);
        if (v >> 32)
            sysWriteFormatted("warning: number 0x%016llx truncated to 32 bits.\n", v);
        *out = (int32_t)(uint32_t)v;
        return 1;
    }
    for (int32_t at = 0; at < scriptSymbols.used;)
    {
        const char *n = (const char *)scriptSymbols.data + at;
        size_t len = strlen(n);
        if (!strcasecmp(n, text))
        {
            *out = (int32_t)readLE32(scriptSymbols.data + at + len + 1);
            return 1;
        }
        at += (int32_t)len + 5;
    }
    return 0;
}

void scriptClearSymbols(void)
{
    free(scriptSymbols.data);
    // Zeroing used and capacity along with the pointer lets the next define allocate afresh.
    scriptSymbols = {nullptr, 0, 0};
}
