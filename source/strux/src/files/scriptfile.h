// The script tokenizer: text files as NUL-separated tokens with source lines, typed readers, keywords and symbols.
#pragma once

#include <cstdint>

// One open script: the preparsed text and a cursor over it.
struct ScriptFile
{
    char *text;        // owned: the file's bytes compacted in place into NUL-separated tokens
    int32_t length;    // including the two closing NULs
    char *tokenStart;  // the token most recently read (number errors report its line)
    char *cursor;      // read position
    char *end;         // the second closing NUL: no token starts at or after it
    char *fileName;    // owned copy of the name opened; null for a script made from a string
    int32_t lineCount; // line breaks + 1
    int32_t *lineEnds; // owned: per source line, the offset in text where it ended
};

// One row of a parser's keyword table; several rows may share an id.
struct KeywordEntry
{
    const char *text;
    int32_t id;
};

// Packed records of a NUL-terminated name followed by its little-endian int32 value (unaligned).
struct ScriptSymbolTable
{
    uint8_t *data;
    int32_t used;
    int32_t capacity;
};
extern ScriptSymbolTable scriptSymbols;

// Reads a file through the group-file system and preparses it; null when it cannot be opened or read whole.
ScriptFile *scriptOpenFile(const char *name);
// A script over a copy of the text.
ScriptFile *scriptOpenString(const char *text);
void scriptClose(ScriptFile *script);
// Compacts text (length bytes, two more bytes of room behind them) in place and fills the line table.
void scriptPreparse(ScriptFile *script, char *text, int32_t length);

// Readers: 0 success, -1 end of text (or no script), -2 a malformed token; errors are printed with file and line.
// The next token, null when none is left.
char *scriptNextToken(ScriptFile *script);
int32_t scriptReadString(ScriptFile *script, char **out);
int32_t scriptReadInt32(ScriptFile *script, int32_t *out);
int32_t scriptReadDouble(ScriptFile *script, double *out);
// A decimal token, a "0x" number or a defined symbol.
int32_t scriptReadSymbol(ScriptFile *script, int32_t *out);
// The next token must begin with '{': the cursor goes just behind it and *blockEnd to the matching '}'.
int32_t scriptExpectBlock(ScriptFile *script, char **blockEnd);
// 1 when no token is left.
int32_t scriptAtEnd(ScriptFile *script);
// The source line (from 1) of a position in the text.
int32_t scriptLineAt(const ScriptFile *script, const char *position);
// The id of the row matching the next token (case-blind, the last row first); -1 no match, -2 no token.
int32_t scriptMatchKeyword(ScriptFile *script, const KeywordEntry *table, int32_t rows);

// Sets or adds a symbol (names compare case-blind); returns 1.
int32_t scriptDefineSymbol(const char *name, int32_t value);
// 1 with the value for a "0x" number or a defined symbol, else 0.
int32_t scriptLookupSymbolValue(const char *text, int32_t *out);
void scriptClearSymbols(void);
