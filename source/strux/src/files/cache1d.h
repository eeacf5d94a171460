// Group files, zip archives and the search path: every game file is opened through here.
#pragma once

#include <cstdint>
#include <cstdio>

// An open file: 0..63, -1 on failure.
typedef int32_t GroupHandle;

constexpr int32_t GROUP_MAX_HANDLES = 64;
constexpr int32_t GROUP_MAX_FILES = 8;
// groupFileAdd's result for a zip archive handed to the archive reader.
constexpr int32_t GROUP_ADDED_ARCHIVE = 8;

// Handle kinds beside the group index 0..7.
constexpr uint8_t GROUP_KIND_ARCHIVE = 254;
constexpr uint8_t GROUP_KIND_DISK = 255;

// One entry of a group file's directory: the name, then the size field whose first byte is zeroed on
// loading so that a 12-character name still ends.
struct GroupEntry
{
    char name[12];
    uint8_t size[4];
};
static_assert(sizeof(GroupEntry) == 16, "group directory entries are 16 bytes on disk");

// Byte map of every name comparison: letters upper-cased; '\' folds to '/' once a group file is added.
extern uint8_t fileNameFoldTable[256];
// Set by the game shell around command-line files: names are first tried exactly as passed.
extern int32_t pathSearchMode;
// The search mode the sound loader opens its files with (0: disk first, then group files and archives).
extern uint8_t groupFileOpenMode;
// The game directory option; "/" means none.
extern char modDirectory[256];

// ---- open, read, close ---------------------------------------------------

// Opens a file. Mode 0: disk, archives, group files; mode 1: the first group file only; other modes:
// archives and group files. Returns the handle, or -1 when no search place holds it.
GroupHandle groupFileOpen(const char *name, int32_t mode);
// Tries "<modDirectory>/<name>" first when a mod directory is set.
GroupHandle groupFileOpenModDirFirst(const char *name, int32_t mode);
// Reads up to count bytes; returns the bytes read (0 at the end of an entry).
int32_t kread(GroupHandle handle, void *buffer, int32_t count);
// Moves the position (whence 0 start, 1 current, 2 end); returns the new position, -1 on failure.
int32_t klseek(GroupHandle handle, int32_t offset, int32_t whence);
int32_t groupFileTell(GroupHandle handle);
// The size in bytes, -1 when it cannot be told.
int32_t groupFileLength(GroupHandle handle);
void groupFileClose(GroupHandle handle);
// 1 for an entry of a zip archive.
int32_t groupHandleIsArchive(GroupHandle handle);
// The group file a group entry comes from; null for disk files, archive entries and closed groups.
const char *groupNameOfHandle(GroupHandle handle);
// 1 when the file can be opened in that mode.
int32_t fileCanOpen(const char *name, int32_t mode);

// The one growing buffer that whole files are loaded into (a NUL follows the data), and its capacity.
extern uint8_t *sharedFileBuffer;
extern int32_t sharedFileBufferSize;
// Loads a whole file (mode 0) into sharedFileBuffer; its size, 0 when it cannot be opened.
int32_t fileLoadToSharedBuffer(const char *name);
int32_t fileReadAllToSharedBuffer(GroupHandle handle);

// ---- group files ---------------------------------------------------------

// Adds a group file (from disk, or as an entry of a group already added); the new index 0..7,
// GROUP_ADDED_ARCHIVE for a zip archive, -1 when it cannot be added.
int32_t groupFileAdd(const char *name);
// Overwrites the 12-character name of an entry.
void groupRenameEntry(int32_t group, int32_t entry, const char *name);
// Closes every group file; handles into them become free.
void groupFilesShutdown(void);
// The number of group files added.
int32_t groupFileCount(void);
// Entry count of a group in use, -1 otherwise; and the NUL-terminated name of one entry (null when out of range).
int32_t groupEntryCount(int32_t group);
const char *groupEntryName(int32_t group, int32_t entry);

// ---- search paths --------------------------------------------------------

// Adds a directory at the head of the search list; 0, -2 when it does not exist, -1 when it is no directory.
int32_t searchPathAdd(const char *directory, int32_t flags);
// Removes every directory whose flags share a bit with the mask.
void searchPathRemoveByFlags(int32_t mask);
// Removes the directory added with this text; 0, or -1 when it is not listed.
int32_t searchPathRemove(const char *directory);
// Iterates the directories, newest first: a non-null argument restarts; null at the end.
const char *searchPathNext(const char *restart);
// Removes every search path.
void searchPathClear(void);
// The longest stored directory text plus one.
extern int32_t searchPathMaxLength;

// Finds a file on disk (see the search order); 0 and a malloc'd full path, or -1.
int32_t fileLocateOnDisk(const char *name, char **path);
// A system descriptor of a file found on disk, or -1.
int32_t fileOpenFromSearchPath(const char *name, int32_t flags, int32_t mode);
// A stdio stream over such a file ("r", "r+", "w", "w+", "a", "a+"); null on failure.
FILE *fileFopenFromSearchPath(const char *name, const char *mode);

// ---- file lists ----------------------------------------------------------

enum : int32_t
{
    FILELIST_FILES = 1,
    FILELIST_DIRECTORIES = 2,
    FILELIST_SEARCH_PATHS_ONLY = 8,
    FILELIST_CONTAINERS_ONLY = 0x100,
};
enum : int32_t
{
    FILELIST_TYPE_FILE = 1,
    FILELIST_TYPE_DIRECTORY = 2,
};
constexpr int32_t FILELIST_SOURCE_DISK = 1; // the working or given directory; search paths from 2 up
constexpr int32_t FILELIST_SOURCE_ARCHIVE = 0x7FFFFFFE;
constexpr int32_t FILELIST_SOURCE_GROUP = 0x7FFFFFFF;

struct FileListEntry
{
    char *name; // stored right behind the record
    int32_t type;
    int32_t source;
    FileListEntry *next;
    FileListEntry *prev;
};

struct FileList
{
    FileListEntry *directories;
    FileListEntry *files;
    int32_t directoryCount;
    int32_t fileCount;
};

// A new chain sorted by name (case-blind), null when nothing matches.
FileListEntry *fileListMatching(const char *directory, const char *mask, int32_t flags);
// 0 when added or its source lowered, 1 when the name was listed already and kept.
int32_t fileListInsert(FileListEntry **chain, const char *name, int32_t type, int32_t source);
// Frees a chain; returns null.
FileListEntry *fileListFreeEntries(FileListEntry *chain);
// Fills the list with directories (unless directoryFlags is -1) and matching files (unless fileFlags is -1).
int32_t fileListScan(FileList *list, const char *directory, const char *mask, int32_t directoryFlags,
                     int32_t fileFlags);
void fileListClear(FileList *list);
