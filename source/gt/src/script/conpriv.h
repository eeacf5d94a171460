// The CON compiler's shared reading state and the primitives its command loop is built from.
#pragma once

#include "conscript.h"

#include "hash.h"

#include <cstdint>

// Bounds of the compiler's own buffers; longer input is refused with one error.
constexpr int32_t CON_TOKEN_SIZE = 1024;    // a word and its NUL
constexpr int32_t CON_FILE_NAME_SIZE = 256; // file names of includes, music and sounds, and the current file
constexpr int32_t CON_MAX_NESTING = 400;    // command-loop levels: blocks and branches inside each other
constexpr int32_t CON_MAX_INCLUDE_DEPTH = 32;
constexpr int32_t CON_MAX_ERRORS = 63; // more stop the compilation

// Reading and structure state of one compilation; reset at the start of every compilation.
struct ConCompiler
{
    const char *cursor = nullptr; // next unread character of the current text
    char fileName[CON_FILE_NAME_SIZE] = "(none)";
    int32_t line = 1;
    int32_t errorCount = 0;
    int32_t warningCount = 0;
    char token[CON_TOKEN_SIZE] = {};         // the last word read or peeked
    char pendingLabel[LABEL_NAME_SIZE] = {}; // the label name read last
    char blockName[LABEL_NAME_SIZE] = "(none)";
    char lastHeaderBlock[LABEL_NAME_SIZE] = "NULL";
    int32_t skipBranch = 0;
    int32_t commentSkipped = 0;
    int32_t braceDepth = 0;
    int32_t ifElseCount = 0;
    int32_t currentActor = 0; // word index of the open actor's header, 0 when none is open
    int32_t inState = 0;
    int32_t levelPeek = 0; // the latest keyword peeked at by the running command-loop level
    int32_t nesting = 0;
    int32_t includeDepth = 0;
    int32_t totalLines = 0;
    HashTable labels = {16384, nullptr};
    HashTable keywords = {512, nullptr};
};
extern ConCompiler g_con;

// Copies at most size - 1 characters of the text and ends it.
void Con_CopyBounded(char *destination, int32_t size, const char *text);

// Word characters: letters, digits, and _ \ * - . / { }.
bool Con_IsWordChar(char c);

// ---- emitting --------------------------------------------------------------------------------------------------

// Writes a plain number or an opcode at the emit position (pointer bit clear) and advances.
void Con_EmitWord(int32_t value);
// Writes an address (a word index) at the emit position (pointer bit set) and advances.
void Con_EmitAddress(int32_t index);
void Con_SetPointerBit(int32_t index, bool on);

// ---- reading ---------------------------------------------------------------------------------------------------

// Skips blanks and comments, then doubles the script when its used words reach capacity - 31. Returns 0.
int32_t Con_SkipWhitespaceAndComments(void);
// Reads and emits a keyword: its id, -1 when the word is none (an error), -2 at the end of the text.
int32_t Con_ReadKeyword(void);
// The id of the next word without consuming it: -1 when it is no keyword, -2 at the end of the text.
int32_t Con_PeekKeyword(void);
// Reads one value and emits one operand word: the kind bits of the label used, 0 for a number, -1 for nothing
// usable (a 0 word is emitted, or nothing at the end of the text).
int32_t Con_ReadValue(int32_t acceptedKinds);
// Reads a label name into the slot of the next label: 0, or -1 when no slot is left (nothing written).
int32_t Con_ReadLabelName(void);
// Reads a label name into the token buffer (for lookups).
void Con_ReadNameToken(void);
// Reads a run of word characters into the buffer (at most size - 1); -1 with one error when it is longer.
int32_t Con_ReadWordInto(char *buffer, int32_t size, const char *what);

// ---- branches --------------------------------------------------------------------------------------------------

// 1 when the if-command at that position has no branch (it is removed, with a warning).
int32_t Con_CheckMalformedBranch(int32_t position);
// 1 when the branch just compiled was empty and the whole command was removed (with a warning).
int32_t Con_WarnEmptyBranch(int32_t id, int32_t position);

// ---- messages --------------------------------------------------------------------------------------------------

// Prints the block header when needed and the message of a code; -1 prints only the header. Does not count.
void Con_PrintDiagnostic(int32_t code);
// Counts and prints an error or a warning with the header; the format continues after "%s:%d: ".
void Con_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Con_Warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Prints "%d/%d labels", the number of quotes and of actors.
void Con_ReportCounts(void);

// ---- the command loop and entry --------------------------------------------------------------------------------

// Compiles to the end of the level (1) or exactly one command (0); 1 when the level ended.
int32_t Con_ParseCommands(int32_t toLevelEnd);
// Compiles a main text given in memory (includes still come from the file system); as Con_CompileProgram.
int32_t Con_CompileFromText(const char *name, const char *text, int32_t length);
// Rebuilds the label and keyword hashes and fills the sound-label hash.
void Con_ResetLabelTables(void);
// Enters the label whose name is in slot g_labelCnt; with the table full, one error instead.
void Con_AddLabel(int32_t kinds, int32_t value);
