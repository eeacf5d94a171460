// Zip archives (and group files) as one directory of named entries, read one current entry at a time.
#pragma once

#include <cstdint>
#include <cstdio>

// Registers an archive and its entries; 0, -1 when it cannot be opened (it is then searched as a
// directory) or its entries cannot be located.
int32_t archiveAdd(const char *path);
// A plain file first unless the name begins with '|', then an archive entry; the current file or null.
FILE *archiveOpen(const char *name);
// An archive entry by name (a leading '|' skipped), else the name below each registered directory.
FILE *archiveOpenEntry(const char *name);
// Makes an open stream (positioned at its start) the current file.
void archiveAdoptFile(FILE *file);
// 1 when an archive entry of that name (a leading '|' skipped) is registered.
int32_t archiveHasEntry(const char *name);
// Moves the current file's position, clamped to 0..length; the new position, -1 with no current file.
int32_t archiveSeek(int32_t offset, int32_t whence);
// Reads from the current position; bytes delivered, 0 with no current file, -1 on corrupt data.
int32_t archiveRead(void *buffer, int32_t count);
// Position and length of the current file; -1 and 0 with none.
int32_t archiveTell(void);
int32_t archiveLength(void);
// 1 while a current file is open.
int32_t archiveIsOpen(void);
// Closes the current file.
void archiveClose(void);

// Starts a name search over disk directories and archives; the last component may hold '?' and '*'.
void archiveFindBegin(const char *pattern);
constexpr int32_t ARCHIVE_FIND_OUT_SIZE = 4352;
// The next matching name into out (ARCHIVE_FIND_OUT_SIZE bytes), 1; 0 when the search is over. Archive entries
// come with a leading '|', directories with a trailing '/'.
int32_t archiveFindNext(char *out);
// 1 when the text matches the pattern ('?' one character, '*' any run; case-blind).
int32_t archiveWildcardMatch(const char *text, const char *pattern);
// Forgets every archive, entry and directory.
void archiveFreeAll(void);
