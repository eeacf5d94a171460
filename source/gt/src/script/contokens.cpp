// The CON compiler's reading primitives (blanks, comments, keywords, values, label names), its branch checks
// and every message with its counting.
#include "conpriv.h"

#include "concompile.h"

#include "osd.h"
#include "util.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns CON source text into script words, working on the shared state in g_con: a cursor into the
// text, the current line, the last word read and the message counts. A reader typically skips
// blanks and comments, copies the word at the cursor into g_con.token, looks it up among keywords
// or labels, emits a word and moves the cursor on. Skipping blanks also keeps room in the script,
// which the emitters rely on because they do not check bounds. Label names are read first and
// entered afterwards by Con_AddLabel. Messages are counted here and do not stop the compilation.
ConCompiler g_con;

// Copies at most size - 1 characters and terminates the result, so a size of 64 keeps 63. The size
// must be at least 1, and the two buffers must not overlap.
void Con_CopyBounded(char *destination, int32_t size, const char *text)
{
    const size_t n = strnlen(text, (size_t)size - 1);
    memcpy(destination, text, n);
    destination[n] = 0;
}

// Braces count as word characters, so "{fall" is one word and not a brace followed by a keyword.
// The slash counts too, so a comment is recognised only where a word would begin: "fall//x" is a
// single word.
bool Con_IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '\\' ||
           c == '*' || c == '-' || c == '.' || c == '/' || c == '{' || c == '}';
}

namespace
{

// Brackets, commas and semicolons are mere separators here. The newline is left out on purpose,
// since the skipping loop must count it.
bool isBlank(char c)
{
    return c == '\t' || c == '\r' || c == 26 || c == ' ' || c == '(' || c == ')' || c == ',' || c == ';';
}

// The set differs from Con_IsWordChar: it adds '?' and '+' but excludes slashes and braces. A
// plus, minus or dot may not start a name.
bool isNameChar(char c, bool first)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '*' || c == '?')
        return true;
    return !first && (c == '+' || c == '-' || c == '.');
}

// Debug traces stop after the first error or warning, which keeps them from burying the messages.
bool quiet(void)
{
    return g_con.errorCount || g_con.warningCount;
}

// Stops on the newline instead of passing it, so that Con_SkipWhitespaceAndComments still counts
// the line.
void skipToLineEnd(void)
{
    while (*g_con.cursor && *g_con.cursor != '\n')
        g_con.cursor++;
}

// The code -1 matches no numbered message, so Con_PrintDiagnostic prints at most the heading of
// the current block. Text beyond 1535 characters is cut. The caller starts and ends the va_list.
void printMessage(const char *kind, const char *format, va_list va)
{
    char text[1536];
    vsnprintf(text, sizeof(text), format, va);
    Con_PrintDiagnostic(-1);
    sysWriteFormatted("%s:%d: %s: %s", g_con.fileName, g_con.line, kind, text);
}

// The word at the cursor into the token buffer, without consuming it; -1 when it is too long.
int32_t peekWord(const char *from, int32_t *length)
{
    int32_t n = 0;
    while (Con_IsWordChar(from[n]))
        n++;
    *length = n;
    if (n == 0)
    {
        // No word starts here: the character itself names the problem in messages.
        g_con.token[0] = *from;
        g_con.token[1] = 0;
        return 0;
    }
    if (n >= CON_TOKEN_SIZE)
    {
        // The token keeps the beginning of the word, while *length stays the full length so that
        // overlongWord can step over the whole word.
        memcpy(g_con.token, from, CON_TOKEN_SIZE - 1);
        g_con.token[CON_TOKEN_SIZE - 1] = 0;
        return -1;
    }
    memcpy(g_con.token, from, (size_t)n);
    g_con.token[n] = 0;
    return 0;
}

void overlongWord(int32_t length)
{
    Con_Error("word exceeds limit of %d characters.\n", CON_TOKEN_SIZE - 1);
    g_con.cursor += length;
}

int32_t findKeyword(const char *word)
{
    // Until the table has been set up nothing is found, which callers treat like an unknown word.
    return g_con.keywords.items ? hash_find(&g_con.keywords, word) : -1;
}

int32_t findLabel(const char *word)
{
    return g_con.labels.items ? hash_find(&g_con.labels, word) : -1;
}

// A number word: digits after an optional minus sign, or 0x and hexadecimal digits.
void readNumber(const char *word)
{
    int64_t value = 0;
    if (word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    {
        // Collected in 64 bits so that excess digits can be noticed: 0x1FFFFFFFF sets bits above
        // the 32nd, warns, and is emitted as 0xFFFFFFFF.
        uint64_t v = 0;
        for (const char *p = word + 2; *p; p++)
        {
            char c = *p;
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0)
                break;
            v = (v << 4) | (uint64_t)digit;
        }
        if (v >> 32)
            Con_Warning("number 0x%" PRIx64 " truncated to 32 bits.\n", v);
        value = (int64_t)v;
    }
    else
    {
        // The first character is skipped because Con_ReadValue has already found it to be a digit
        // or a minus sign. This pass only warns; the value is parsed below up to the same
        // character, so "12a" warns and gives 12.
        for (const char *p = word + 1; *p; p++)
        {
            if (*p < '0' || *p > '9')
            {
                Con_Warning("invalid character `%c' in definition!\n", *p);
                break;
            }
        }
        // Decimal to the first non-digit; far beyond 64 bits the value saturates (it warns either way).
        bool negative = word[0] == '-';
        uint64_t magnitude = 0;
        bool overflow = false;
        for (const char *p = word + (negative ? 1 : 0); *p >= '0' && *p <= '9'; p++)
        {
            // The limit leaves room for a further factor of ten and a digit of 9, so the
            // multiplication cannot wrap around.
            if (magnitude > (UINT64_MAX - 9) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + (uint64_t)(*p - '0');
        }
        if (overflow || magnitude > (uint64_t)INT64_MAX)
            value = negative ? INT64_MIN : INT64_MAX;
        else
            value = negative ? -(int64_t)magnitude : (int64_t)magnitude;
        // Covers both signed and unsigned 32-bit spellings, so -1 and 4294967295 are accepted
        // without a warning and end up as the same word.
        if (value < -2147483648LL || value > 4294967295LL)
            Con_Warning("number out of the range of a 32-bit integer encountered.\n");
    }
    // Keeps the low 32 bits. A number that drew a warning is still emitted, so the operand keeps
    // its place in the script.
    Con_EmitWord((int32_t)(uint32_t)(uint64_t)value);
    if (g_scriptDebug > 1 && !quiet())
        sysWriteFormatted("%s:%d: debug: constant %ld.\n", g_con.fileName, g_con.line, (long)value);
}

} // namespace

// ---- emitting --------------------------------------------------------------------------------------------------

void Con_SetPointerBit(int32_t index, bool on)
{
    // For index 13 the byte is 1 and the mask 1 << 5. The other seven words of the byte keep their
    // marks.
    if (on)
        g_scriptBitmap[index >> 3] |= (uint8_t)(1 << (index & 7));
    else
        g_scriptBitmap[index >> 3] &= (uint8_t) ~(1 << (index & 7));
}

// The bit is cleared explicitly because the emit position can be set back, and the word may have
// held an address before. Room for the word must exist already; Con_SkipWhitespaceAndComments
// provides it.
void Con_EmitWord(int32_t value)
{
    g_script[g_scriptPtr] = value;
    Con_SetPointerBit(g_scriptPtr, false);
    g_scriptPtr++;
}

// The mark is what lets Con_ResizeScript tell this index from a plain number and check that it
// lies inside the script.
void Con_EmitAddress(int32_t index)
{
    g_script[g_scriptPtr] = index;
    Con_SetPointerBit(g_scriptPtr, true);
    g_scriptPtr++;
}

// ---- messages --------------------------------------------------------------------------------------------------

void Con_PrintDiagnostic(int32_t code)
{
    // The heading appears only when the block differs from that of the last message, so several
    // messages from one actor share one heading.
    if (strcmp(g_con.blockName, g_con.lastHeaderBlock))
    {
        if (g_con.currentActor || g_con.inState)
            sysWriteFormatted("%s: In %s `%s':\n", g_con.fileName, g_con.currentActor ? "actor" : "state",
                              g_con.blockName);
        else
            sysWriteFormatted("%s: At top level:\n", g_con.fileName);
        Con_CopyBounded(g_con.lastHeaderBlock, LABEL_NAME_SIZE, g_con.blockName);
    }
    const char *f = g_con.fileName;
    const int32_t l = g_con.line;
    // These messages do not touch the counters; a caller that reports an error this way raises
    // errorCount itself.
    switch (code)
    {
    case 0:
        sysWriteFormatted("%s:%d: error: found more `}' than `{' before `%s'.\n", f, l, g_con.token);
        break;
    case 1:
        sysWriteFormatted("%s:%d: error: `%s' value exceeds MAXTILES.  Maximum is %d.\n", f, l, g_con.token,
                          GAME_TILE_COUNT - 1);
        break;
    case 2:
        sysWriteFormatted("%s:%d: error: expected a keyword but found `%s'.\n", f, l, g_con.token);
        break;
    case 3:
        sysWriteFormatted("%s:%d: error: found `%s' within %s.\n", f, l, g_con.token,
                          g_con.currentActor ? "an actor" : "a state");
        break;
    case 4:
        sysWriteFormatted("%s:%d: error: symbol `%s' is a keyword.\n", f, l, g_con.token);
        break;
    case 5:
        sysWriteFormatted("%s:%d: error: found more `{' than `}' before `%s'.\n", f, l, g_con.token);
        break;
    case 6:
        sysWriteFormatted("%s:%d: error: parameter `%s' is undefined.\n", f, l, g_con.token);
        break;
    case 7:
        sysWriteFormatted("%s:%d: error: syntax error.\n", f, l);
        break;
    case 8:
        sysWriteFormatted("%s:%d: warning: expected a label, found a constant.\n", f, l);
        break;
    default:
        break;
    }
}

// Returns to the caller after printing, so each call site has to move the cursor on or repair its
// own state.
void Con_Error(const char *format, ...)
{
    g_con.errorCount++;
    va_list va;
    va_start(va, format);
    printMessage("error", format, va);
    va_end(va);
}

// Does not raise errorCount, but through quiet() it ends the debug traces just as an error does.
void Con_Warning(const char *format, ...)
{
    g_con.warningCount++;
    va_list va;
    va_start(va, format);
    printMessage("warning", format, va);
    va_end(va);
}

void Con_ReportCounts(void)
{
    sysWriteFormatted("%d/%d labels\n", g_labelCnt, MAXLABELS);
    int32_t strings = 0, actors = 0;
    // A slot whose buffer was allocated but still holds an empty text does not count as a string.
    for (int32_t i = 0; i < MAXQUOTES; i++)
        if (g_quotes[i] && g_quotes[i][0])
            strings++;
    for (int32_t i = 0; i < GAME_TILE_COUNT; i++)
        if (g_tile[i].actorCode)
            actors++;
    if (strings)
        sysWriteFormatted("%d strings, ", strings);
    if (actors)
        sysWriteFormatted("%d actors", actors);
    sysWriteString("\n");
}

// ---- reading ---------------------------------------------------------------------------------------------------

int32_t Con_SkipWhitespaceAndComments(void)
{
    // Describes this call alone, so a comment passed by an earlier call does not linger.
    g_con.commentSkipped = 0;
    for (;;)
    {
        const char c = *g_con.cursor;
        if (c == '\n')
        {
            // Lines are counted here and inside block comments, so code that moves the cursor by
            // other means must not pass a newline.
            g_con.line++;
            g_con.cursor++;
        }
        else if (isBlank(c))
        {
            g_con.cursor++;
        }
        else if (c == '/' && g_con.cursor[1] == '/')
        {
            if (g_scriptDebug > 1 && !quiet())
                sysWriteFormatted("%s:%d: debug: got comment.\n", g_con.fileName, g_con.line);
            skipToLineEnd();
            g_con.commentSkipped = 1;
        }
        else if (c == '/' && g_con.cursor[1] == '*')
        {
            if (g_scriptDebug > 1 && !quiet())
                sysWriteFormatted("%s:%d: debug: got start of comment block.\n", g_con.fileName, g_con.line);
            g_con.cursor += 2;
            g_con.commentSkipped = 1;
            while (*g_con.cursor && !(g_con.cursor[0] == '*' && g_con.cursor[1] == '/'))
            {
                if (*g_con.cursor == '\n')
                    g_con.line++;
                g_con.cursor++;
            }
            if (!*g_con.cursor)
            {
                if (g_scriptDebug > 0)
                    sysWriteFormatted("%s:%d: debug: EOF in comment!\n", g_con.fileName, g_con.line);
                // Reported before the block state is reset, because the message heading uses
                // currentActor and inState to say where the error lies.
                Con_Error("found `/*' with no `*/'.\n");
                // The open block ends with the text.
                g_con.braceDepth = 0;
                g_con.inState = 0;
                g_con.currentActor = 0;
                // Leaves the outer loop with the cursor on the terminating NUL, which callers
                // recognise as the end of the text.
                break;
            }
            if (g_scriptDebug > 1 && !quiet())
                sysWriteFormatted("%s:%d: debug: got end of comment block.\n", g_con.fileName, g_con.line);
            g_con.cursor += 2;
        }
        else if (c == '/')
        {
            Con_Error("malformed comment.\n");
            skipToLineEnd();
        }
        else
        {
            // Reached at the start of a word, at any other unlisted character and at the
            // terminating NUL.
            break;
        }
    }
    // Leaves at least 32 free words: with a size of 1048576, a position of 1048545 already doubles
    // the script, while 1048544 does not. Code that emits more than that between two calls would
    // write past the end. The resize can move the script, so pointers into it do not survive this
    // call.
    while (g_scriptPtr >= g_scriptSize - 31)
        Con_ResizeScript(g_scriptSize * 2);
    return 0;
}

// Returns the keyword id after emitting its opcode word, -1 after reporting a word that is no
// keyword, or -2 at the end of the text. In the last two cases nothing is emitted.
int32_t Con_ReadKeyword(void)
{
    Con_SkipWhitespaceAndComments();
    if (!*g_con.cursor)
        return -2;
    int32_t length;
    if (peekWord(g_con.cursor, &length) < 0)
    {
        overlongWord(length);
        return -1;
    }
    const int32_t id = findKeyword(g_con.token);
    if (id < 0)
    {
        // Step over the word, or over one character that starts none, so the loop always moves on.
        g_con.cursor += length ? length : 1;
        // A brace alone is a keyword, so a longer unknown word starting with one means that a
        // blank is missing, as in "{fall".
        if ((g_con.token[0] == '{' || g_con.token[0] == '}') && g_con.token[1])
        {
            Con_Error("expected whitespace between `%c' and `%s'.\n", g_con.token[0], g_con.token + 1);
        }
        else
        {
            g_con.errorCount++;
            Con_PrintDiagnostic(2);
        }
        return -1;
    }
    // With a constant line these words are equal wherever they occur, which lets
    // Con_WarnEmptyBranch find a nullop by a plain comparison.
    const bool fixedLine = id == CON_LEFTBRACE || id == CON_RIGHTBRACE || id == CON_NULLOP;
    Con_EmitWord(Con_OpcodeWord(fixedLine ? CON_FIXED_LINE : g_con.line, id));
    g_con.cursor += length;
    if (g_scriptDebug > 0 && !quiet())
        sysWriteFormatted("%s:%d: debug: keyword `%s'.\n", g_con.fileName, g_con.line, g_con.token);
    return id;
}

// Emits nothing and leaves the word unread, but does move the cursor past blanks and comments and
// overwrites g_con.token. Returns -1 for a word that is no keyword and -2 at the end; levelPeek
// receives the same result.
int32_t Con_PeekKeyword(void)
{
    Con_SkipWhitespaceAndComments();
    // Characters that start no word are passed on a local pointer, so the next real read still
    // meets and reports them.
    const char *p = g_con.cursor;
    while (*p && !Con_IsWordChar(*p))
        p++;
    if (!*p)
    {
        g_con.levelPeek = -2;
        return -2;
    }
    int32_t length;
    const int32_t id = peekWord(p, &length) < 0 ? -1 : findKeyword(g_con.token);
    g_con.levelPeek = id;
    return id;
}

// Starts exactly at the cursor, so the caller skips blanks beforehand. Without a word there it
// returns 0 and an empty buffer; a word that does not fit is consumed and gives -1. The size
// includes the NUL.
int32_t Con_ReadWordInto(char *buffer, int32_t size, const char *what)
{
    int32_t n = 0;
    while (Con_IsWordChar(g_con.cursor[n]))
        n++;
    if (n >= size)
    {
        Con_Error("%s exceeds limit of %d characters.\n", what, size - 1);
        g_con.cursor += n;
        buffer[0] = 0;
        return -1;
    }
    memcpy(buffer, g_con.cursor, (size_t)n);
    buffer[n] = 0;
    g_con.cursor += n;
    return n;
}

// Returns the kind bits of an accepted label, 0 for a number and -1 on failure. Apart from the end
// of the text, every outcome emits exactly one word, so later operands keep their positions even
// after an error.
int32_t Con_ReadValue(int32_t acceptedKinds)
{
    Con_SkipWhitespaceAndComments();
    if (!*g_con.cursor)
        return -1;
    int32_t length;
    if (peekWord(g_con.cursor, &length) < 0)
    {
        overlongWord(length);
        Con_EmitWord(0);
        return -1;
    }
    if (findKeyword(g_con.token) >= 0)
    {
        // A keyword is no value: reported as such, then as the undefined name it is.
        g_con.errorCount++;
        Con_PrintDiagnostic(4);
    }
    else
    {
        // Labels are tried before numbers, and a name may begin with a digit, so a label called
        // "10" takes precedence over the number 10.
        const int32_t label = findLabel(g_con.token);
        if (label >= 0)
        {
            const int32_t kinds = g_labelType[label];
            g_con.cursor += length;
            if (kinds & acceptedKinds)
            {
                if (g_scriptDebug > 1 && !quiet())
                {
                    char *names = Con_LabelTypeName(kinds);
                    sysWriteFormatted("%s:%d: debug: %s label `%s'.\n", g_con.fileName, g_con.line, names, g_con.token);
                    free(names);
                }
                // The value goes out as a plain word. For a code label it is a word index, and its
                // pointer bit is not set here.
                Con_EmitWord(g_labelValue[label]);
                return kinds;
            }
            // A label of the wrong kind is only a warning, with 0 standing in for its value.
            Con_EmitWord(0);
            char *expected = Con_LabelTypeName(acceptedKinds);
            char *found = Con_LabelTypeName(kinds);
            Con_Warning("expected %s, found %s.\n", expected, found);
            free(expected);
            free(found);
            return -1;
        }
        if ((g_con.token[0] >= '0' && g_con.token[0] <= '9') || g_con.token[0] == '-')
        {
            g_con.cursor += length;
            readNumber(g_con.token);
            return 0;
        }
    }
    g_con.errorCount++;
    Con_PrintDiagnostic(6);
    Con_EmitWord(0);
    // Moves at least one character, so that a caller reading in a loop cannot stall on a character
    // that starts no word.
    g_con.cursor += length ? length : 1;
    return -1;
}

// The name may come out empty when no name character follows; this is not reported here.
void Con_ReadNameToken(void)
{
    Con_SkipWhitespaceAndComments();
    int32_t n = 0;
    while (isNameChar(g_con.cursor[n], n == 0))
        n++;
    if (n >= LABEL_NAME_SIZE)
    {
        Con_Error("label name exceeds limit of %d characters.\n", LABEL_NAME_SIZE - 1);
        // The first 63 characters are kept as the name and the loop below drops the rest, so
        // reading resumes behind the whole name.
        n = LABEL_NAME_SIZE - 1;
        memcpy(g_con.token, g_con.cursor, (size_t)n);
        g_con.token[n] = 0;
        while (isNameChar(*g_con.cursor, false))
            g_con.cursor++;
        return;
    }
    memcpy(g_con.token, g_con.cursor, (size_t)n);
    g_con.token[n] = 0;
    g_con.cursor += n;
}

// Puts the name in the first unused row without raising the count, so a second call before
// Con_AddLabel replaces it. The copy in pendingLabel lets the error for a full table still show
// the name.
int32_t Con_ReadLabelName(void)
{
    Con_ReadNameToken();
    Con_CopyBounded(g_con.pendingLabel, LABEL_NAME_SIZE, g_con.token);
    // The table is full: nothing is written; entering the label reports it.
    if (g_labelCnt >= MAXLABELS)
        return -1;
    memcpy(g_labelName[g_labelCnt], g_con.token, LABEL_NAME_SIZE);
    g_labelName[g_labelCnt][LABEL_NAME_SIZE - 1] = 0;
    if (g_scriptDebug > 1 && !quiet())
        sysWriteFormatted("%s:%d: debug: label `%s'.\n", g_con.fileName, g_con.line, g_labelName[g_labelCnt]);
    return 0;
}

// Enters the name that Con_ReadLabelName left in row g_labelCnt, so that call must come first. It
// does not look for an existing label of the same name.
void Con_AddLabel(int32_t kinds, int32_t value)
{
    if (g_labelCnt >= MAXLABELS)
    {
        Con_Error("too many labels: `%s' exceeds the limit of %d.\n", g_con.pendingLabel, MAXLABELS);
        return;
    }
    g_labelType[g_labelCnt] = kinds;
    g_labelValue[g_labelCnt] = value;
    // The hash maps the name to its row number, so this must run before the count is raised.
    hash_add(&g_con.labels, g_labelName[g_labelCnt], g_labelCnt, 0);
    g_labelCnt++;
}

// ---- branches --------------------------------------------------------------------------------------------------

int32_t Con_CheckMalformedBranch(int32_t position)
{
    // One of these four words directly after a condition means that the branch has no body.
    const int32_t next = Con_PeekKeyword();
    if (next != CON_ELSE && next != CON_ENDA && next != CON_ENDS && next != CON_RIGHTBRACE)
        return 0;
    // Only the emit position goes back. The opcode is still in memory, which is why the warning
    // can read its name from there.
    g_scriptPtr = position;
    g_con.skipBranch = 1;
    Con_Warning("malformed `%s' branch\n", Con_KeywordName(g_script[position] & 0xFFF));
    return 1;
}

// Returns 1 when the branch starting at position was replaced by a nullop, and 0 when its code
// stays. The replacement also needs skipBranch, which Con_CheckMalformedBranch sets.
int32_t Con_WarnEmptyBranch(int32_t id, int32_t position)
{
    const char *name = Con_KeywordName(id);
    const bool isIf = name[0] == 'i' && name[1] == 'f';
    // Conditions whose test has side effects stay, even with nothing to do.
    if ((!isIf && id != CON_ELSE) || id == CON_IFRND || id == CON_IFCANSEE || id == CON_IFHITWEAPON ||
        id == CON_IFPDISTL || id == CON_IFPDISTG || id == CON_IFCANSEETARGET || id == CON_IFGOTWEAPONCE)
    {
        g_con.skipBranch = 0;
        return 0;
    }
    // An empty pair of braces leaves the nullop word with the fixed line at the emit position.
    if (g_script[g_scriptPtr] != Con_OpcodeWord(CON_FIXED_LINE, CON_NULLOP))
    {
        g_con.skipBranch = 0;
        return 0;
    }
    if (!g_con.skipBranch)
        return 0;
    // The warning must come before the opcode is overwritten, since it takes the keyword's name
    // from that word.
    Con_Warning("empty `%s' branch\n", Con_KeywordName(g_script[position] & 0xFFF));
    g_scriptPtr = position;
    // The nullop lies at the emit position rather than before it, so the next word emitted
    // replaces it. Until then, the same test for an enclosing branch finds it and can treat that
    // branch as empty too.
    g_script[position] = Con_OpcodeWord(CON_FIXED_LINE, CON_NULLOP);
    Con_SetPointerBit(position, false);
    return 1;
}
