// Group files, zip archives and the search path: every game file is opened through here.
#include "cache1d.h"

#include "osd.h"
#include "util.h"
#include "zip.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Opens game files by name and hides behind one integer handle whether the data is a loose file, a
// zip entry or an entry of a group file. A kind byte per handle selects the path that reads, seeks
// and length queries take; group files use tables of the same shape, so a group nested in another
// is read by the same functions. The zip reader holds one open entry, so handles take turns with
// it and save their position when they lose it. Search paths feed both the lookup of loose files
// and the merged file listings. All of this state lives in one static object.
constexpr uint8_t kSignature[12] = {'S', 't', 'r', 'u', 'x', 'A', 'r', 'c', 'h', 'i', 'v', 'e'};
// The "%.260s" formats below repeat this number, so the two must change together.
constexpr int32_t kArchiveNameSize = 260;
// A length byte, 12 name bytes, a 4-byte size at offset 13, and 104 further bytes that are read
// but not used.
constexpr int32_t kSsiEntrySize = 121;

// Three parallel arrays: kind (or parent group), descriptor (or entry number), position (or disk offset).
// The handle tables and the group tables share this shape so that a group inside a group file is read
// by the same code as any group entry.
struct FileTables
{
    uint8_t *kind;
    int32_t *desc;
    int32_t *pos;
};

struct GroupFile
{
    // A heap copy of the name given to groupFileAdd, freed with the slot.
    char *name;
    int32_t entryCount;
    GroupEntry *directory;
    int32_t *offsets; // entryCount + 1: each entry's start, then the end of the last
    int32_t size;     // bytes of the whole group file
};

struct SearchPathEntry
{
    SearchPathEntry *next;
    // A heap copy owned by the entry; file names are appended to it directly.
    char *path;
    // Counts the terminating zero as well, so "maps/" has length 6.
    int32_t length;
    int32_t flags;
};

// Process lifetime: handles live from open to close, group files until groupFilesShutdown.
struct Cache1dState
{
    // A value below GROUP_MAX_FILES is the number of a group; otherwise it is one of the two
    // GROUP_KIND values.
    uint8_t handleKind[GROUP_MAX_HANDLES];
    // -1 marks a free slot. Otherwise a file descriptor for disk files, an entry number for
    // groups, and 0 for zip entries.
    int32_t handleDesc[GROUP_MAX_HANDLES];
    // For a zip entry this is brought up to date only when the reader is taken away, so it may lag
    // behind while the handle owns the reader.
    int32_t handlePos[GROUP_MAX_HANDLES];
    // Stored without the leading '|', so that the entry can be reopened when its handle gets the
    // reader back.
    char archiveName[GROUP_MAX_HANDLES][kArchiveNameSize + 1];
    // The handle whose entry the zip reader has open, or -1.
    int32_t archiveOwnerHandle;

    uint8_t groupParent[GROUP_MAX_FILES];
    // A file descriptor when the parent is GROUP_KIND_DISK, otherwise the entry number inside the
    // parent group; -1 marks an unused slot.
    int32_t groupDesc[GROUP_MAX_FILES];
    // For a group on disk, the current offset of its descriptor, or -1 when unknown; for a nested
    // group, the read position within the parent's entry.
    int32_t groupOffset[GROUP_MAX_FILES];
    GroupFile groups[GROUP_MAX_FILES];
    int32_t groupCount;

    SearchPathEntry *searchPaths;
    // The entry that searchPathNext returns next; removing that entry must move this on.
    const SearchPathEntry *searchIterator;

    Cache1dState() : handleKind(), handlePos(), archiveName(), groupParent(), groupOffset(), groups()
    {
        // Zero is a valid entry number and descriptor, so free slots need -1 and cannot rely on
        // the zeroed arrays.
        for (int i = 0; i < GROUP_MAX_HANDLES; i++)
            handleDesc[i] = -1;
        for (int i = 0; i < GROUP_MAX_FILES; i++)
            groupDesc[i] = -1;
        archiveOwnerHandle = -1;
        groupCount = 0;
        searchPaths = nullptr;
        searchIterator = nullptr;
    }
} st;

// The struct is passed by value but points into the state, so functions that take it still update
// the real positions.
FileTables handleTables()
{
    return {st.handleKind, st.handleDesc, st.handlePos};
}
FileTables groupTables()
{
    return {st.groupParent, st.groupDesc, st.groupOffset};
}

bool validHandle(GroupHandle h)
{
    return h >= 0 && h < GROUP_MAX_HANDLES && st.handleDesc[h] != -1;
}
// The offsets test keeps out a slot that groupFileAdd has claimed but whose directory is not
// loaded yet.
bool groupInUse(int32_t g)
{
    return g >= 0 && g < GROUP_MAX_FILES && st.groupDesc[g] != -1 && st.groups[g].offsets;
}

int32_t entrySize(const GroupFile &g, int32_t e)
{
    // The extra offset past the last entry makes this work for the last one too.
    return g.offsets[e + 1] - g.offsets[e];
}

// Reads part of an entry of group g; the offsets of every enclosing group lead to the one on disk.
int32_t groupEntryRead(FileTables t, int32_t i, uint8_t *buffer, int32_t count)
{
    int32_t g = t.kind[i];
    if (!groupInUse(g) || count <= 0)
        return 0;
    const GroupFile &gf = st.groups[g];
    int32_t e = t.desc[i];
    int64_t size = entrySize(gf, e);
    int64_t pos = t.pos[i];
    // Reads clip to the entry: nothing before its start, nothing past its end.
    if (pos < 0 || pos >= size)
        return 0;
    int64_t want = count < size - pos ? count : size - pos;
    int64_t at = gf.offsets[e] + pos;
    int32_t root = g;
    // Each step adds where the inner group starts in its parent. For position 8 in an entry at 112
    // of a group that starts at 5000 in a disk group, the result is 112 + 8 + 5000 = 5120. Parents
    // have lower numbers than their children, so the walk ends.
    while (st.groupParent[root] != GROUP_KIND_DISK)
    {
        int32_t parent = st.groupParent[root];
        at += st.groups[parent].offsets[st.groupDesc[root]];
        root = parent;
    }
    int fd = st.groupDesc[root];
    if (fd < 0)
        return 0;
    // All entries of a disk group share one descriptor, so a seek is needed unless the previous
    // read ended exactly here.
    if (st.groupOffset[root] != at)
    {
        if (lseek(fd, (off_t)at, SEEK_SET) != (off_t)at)
        {
            // No wanted offset is -1, so the next read is forced to seek.
            st.groupOffset[root] = -1;
            return 0;
        }
        st.groupOffset[root] = (int32_t)at;
    }
    int64_t done = 0;
    while (done < want)
    {
        ssize_t r = read(fd, buffer + done, (size_t)(want - done));
        if (r <= 0)
            break;
        done += r;
    }
    // The disk offset is only known again after a seek when the read went wrong.
    st.groupOffset[root] = done == want ? (int32_t)(at + done) : -1;
    // Advances by what was really read, so a short read can be continued from the right place.
    t.pos[i] += (int32_t)done;
    return (int32_t)done;
}

// Reads from a handle or from a group file, depending on the tables passed. On the disk path the
// position is moved along too, which keeps groupOffset in step with the descriptor while a
// directory is loaded. Errors come back as 0 bytes.
int32_t tablesRead(FileTables t, int32_t i, void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    if (t.kind[i] == GROUP_KIND_DISK)
    {
        ssize_t r = read(t.desc[i], buffer, (size_t)count);
        if (r < 0)
            return 0;
        t.pos[i] += (int32_t)r;
        return (int32_t)r;
    }
    return groupEntryRead(t, i, (uint8_t *)buffer, count);
}

// Returns the new position, or -1. Within a group entry this is pure arithmetic, and the
// descriptor moves at the next read. A position past the end is accepted, and reads there return
// 0.
int32_t tablesSeek(FileTables t, int32_t i, int32_t offset, int32_t whence)
{
    if (t.kind[i] == GROUP_KIND_DISK)
    {
        off_t r = lseek(t.desc[i], offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
        if (r < 0 || r > INT32_MAX)
            return -1;
        t.pos[i] = (int32_t)r;
        return (int32_t)r;
    }
    int32_t g = t.kind[i];
    if (!groupInUse(g))
        return -1;
    int64_t pos = t.pos[i];
    switch (whence)
    {
    case 0:
        pos = offset;
        break;
    case 1:
        pos += offset;
        break;
    case 2:
        pos = (int64_t)entrySize(st.groups[g], t.desc[i]) + offset;
        break;
    default:
        break;
    }
    // Like a seek on disk: a position before the start is refused and the old one kept.
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    t.pos[i] = (int32_t)pos;
    return (int32_t)pos;
}

// Whole names up to 12 characters, through the fold table; byte 12 of an entry is always 0.
bool groupNameMatches(const GroupEntry &entry, const char *name)
{
    const uint8_t *e = (const uint8_t *)entry.name;
    // The loop stops at the first difference or at the end of name, so it never reads past the
    // terminator. A full name such as "TILES000.ART" matches at k = 12, where both sides are 0.
    for (int k = 0; k <= 12; k++)
    {
        uint8_t a = fileNameFoldTable[(uint8_t)name[k]];
        uint8_t b = k < 12 ? fileNameFoldTable[e[k]] : 0;
        if (a != b)
            return false;
        if (!a)
            return true;
    }
    return false;
}

// Newest group first, and within a group the last entry of a name first.
bool groupFind(const char *name, int32_t firstGroup, int32_t lastGroup, int32_t *group, int32_t *entry)
{
    // Entry names hold 12 characters at most, so a longer name, such as one with a directory in
    // front, cannot match.
    if (strlen(name) > 12)
        return false;
    for (int32_t g = lastGroup; g >= firstGroup; g--)
    {
        if (!groupInUse(g))
            continue;
        const GroupFile &gf = st.groups[g];
        for (int32_t e = gf.entryCount - 1; e >= 0; e--)
            if (groupNameMatches(gf.directory[e], name))
            {
                *group = g;
                *entry = e;
                return true;
            }
    }
    return false;
}

// A backslash counts as a slash here only once groupFileAdd has changed the fold table.
const char *skipSlashes(const char *name)
{
    while (*name && fileNameFoldTable[(uint8_t)*name] == '/')
        name++;
    return name;
}

// Hands out the highest free handle first. The slot is not reserved until its descriptor is set,
// so a failed open needs no cleanup.
int32_t freeSlot(void)
{
    for (int32_t i = GROUP_MAX_HANDLES - 1; i >= 0; i--)
        if (st.handleDesc[i] == -1)
            return i;
    return -1;
}

// Before any use of an archive entry: only one archive entry is open at a time.
void archiveTakeOver(GroupHandle h)
{
    if (st.archiveOwnerHandle == h)
        return;
    if (archiveIsOpen())
    {
        // The position must be fetched before the close, since the reader is the one that knows
        // it.
        int32_t at = archiveTell();
        if (at >= 0 && st.archiveOwnerHandle >= 0)
            st.handlePos[st.archiveOwnerHandle] = at;
        archiveClose();
    }
    st.archiveOwnerHandle = h;
    char piped[kArchiveNameSize + 2];
    snprintf(piped, sizeof(piped), "|%.260s", st.archiveName[h]);
    // Resumes where this handle left off. If reopening fails, the handle is still the owner but no
    // entry is open.
    if (archiveOpen(piped))
        archiveSeek(st.handlePos[h], 0);
}

// Closes the reader and remembers the owner's position. With the owner at -1, that handle reopens
// its entry at its next use.
void releaseArchive(void)
{
    if (st.archiveOwnerHandle >= 0 && archiveIsOpen())
    {
        int32_t at = archiveTell();
        if (at >= 0)
            st.handlePos[st.archiveOwnerHandle] = at;
    }
    archiveClose();
    st.archiveOwnerHandle = -1;
}

// Tests existence alone, so a directory or a file that cannot be read also passes.
bool pathExists(const char *path)
{
    return access(path, F_OK) == 0;
}

// Adds no separator, so the prefix must bring its own slash; the caller frees the result.
char *joinPath(const char *a, const char *b)
{
    size_t la = strlen(a), lb = strlen(b);
    char *p = (char *)memoryAlloc(la + lb + 1);
    memcpy(p, a, la);
    memcpy(p + la, b, lb + 1);
    return p;
}

// Tries the text, then its lower- and upper-cased forms, each behind the prefix.
bool tryCaseVariants(const char *prefix, const char *name, char **out)
{
    // "Maps/E1.map" is tried as it stands, then as "maps/e1.map", then as "MAPS/E1.MAP"; other
    // mixtures of case are not found. On success the caller owns the path in *out.
    char *p = joinPath(prefix, name);
    size_t skip = strlen(prefix);
    for (int variant = 0; variant < 3; variant++)
    {
        if (variant == 1)
            stringToLower(p + skip);
        else if (variant == 2)
            stringToUpper(p + skip);
        if (pathExists(p))
        {
            *out = p;
            return true;
        }
    }
    free(p);
    return false;
}

// A short read counts as failure, which is how truncated files are noticed.
bool readExactly(FileTables t, int32_t i, void *buffer, int32_t count)
{
    return tablesRead(t, i, buffer, count) == count;
}

bool allZero(const uint8_t *p, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (p[i])
            return false;
    return true;
}

// The directory and data offsets of a group file; false for anything else, with a message for damage.
bool readGroupDirectory(int32_t g, const char *name, const uint8_t header[16])
{
    // Leaves its allocations in the slot on failure, and groupFileAdd then frees them through
    // releaseGroupSlot.
    FileTables t = groupTables();
    GroupFile &gf = st.groups[g];
    int32_t n = (int32_t)readLE32(header + 12);
    // Done in 64 bits before anything is allocated; once it passes, n * 16 is below the file size
    // and cannot overflow.
    if (n < 0 || 16 * ((int64_t)n + 1) > gf.size)
    {
        sysWriteFormatted("Group file \"%s\" is damaged: a directory of %d entries does not fit in %d bytes.\n", name,
                          n, gf.size);
        return false;
    }
    gf.entryCount = n;
    // The extra byte keeps the request above zero bytes for a group without entries.
    gf.directory = (GroupEntry *)memoryAlloc((size_t)n * sizeof(GroupEntry) + 1);
    gf.offsets = (int32_t *)memoryAlloc(((size_t)n + 1) * sizeof(int32_t));
    if (!readExactly(t, g, gf.directory, n * 16))
    {
        sysWriteFormatted("Group file \"%s\" is damaged: its directory cannot be read.\n", name);
        return false;
    }
    // Data follows the 16-byte header and the 16-byte entries without gaps, so 3 entries put the
    // first file at 64.
    int64_t at = 16 * ((int64_t)n + 1);
    for (int32_t e = 0; e < n; e++)
    {
        int32_t size = (int32_t)readLE32(gf.directory[e].size);
        gf.offsets[e] = (int32_t)at;
        // A size of 2 GB or more turns negative as int32, hence the test for both signs.
        if (size < 0 || at + size > gf.size)
        {
            // The field is unsigned in the file: a size above 2 GB is shown as the file has it.
            sysWriteFormatted("Group file \"%s\" is damaged: entry %d (%.12s) of %u bytes runs past its end.\n", name,
                              e, gf.directory[e].name, (uint32_t)size);
            return false;
        }
        at += size;
        // The byte after the 12 name bytes becomes the name's terminator. This destroys the size,
        // so it has to follow the read above, and lengths come from the offsets from here on.
        gf.directory[e].size[0] = 0;
    }
    gf.offsets[n] = (int32_t)at;
    return true;
}

// The add-on archive layout: counted texts with zero tails, then 121-byte entries.
bool readSsiDirectory(int32_t g, const char *name)
{
    FileTables t = groupTables();
    GroupFile &gf = st.groups[g];
    // groupFileAdd has already read from the file while looking for the signature, so this starts
    // over.
    if (tablesSeek(t, g, 0, 0) != 0)
        return false;
    uint8_t head[8];
    if (!readExactly(t, g, head, 8))
        return false;
    int32_t version = (int32_t)readLE32(head);
    int32_t n = (int32_t)readLE32(head + 4);
    // The layout has no signature. The version, the text lengths and the zero tails together
    // decide whether the file is accepted, and a mismatch is rejected without a message.
    if (version != 1 && version != 2)
        return false;
    uint8_t field[71];
    // Title, the version-2 field, three description lines: length byte, area, zero tail.
    const int32_t areas[5] = {32, 12, 70, 70, 70};
    // The first two texts must leave at least one zero byte, while the descriptions may fill their
    // 70 bytes.
    const int32_t limits[5] = {31, 11, 70, 70, 70};
    for (int f = 0; f < 5; f++)
    {
        if (f == 1 && version != 2)
            continue;
        if (!readExactly(t, g, field, 1 + areas[f]))
            return false;
        if (field[0] > limits[f] || !allZero(field + 1 + field[0], areas[f] - field[0]))
            return false;
    }
    // 8 bytes of head, 1 + 32 for the title and 3 * 71 for the descriptions make 254; version 2
    // adds 1 + 12, giving 267.
    int64_t base = version == 1 ? 254 : 267;
    if (n < 0 || base + (int64_t)kSsiEntrySize * n > gf.size)
    {
        sysWriteFormatted("Group file \"%s\" is damaged: a directory of %d entries does not fit in %d bytes.\n", name,
                          n, gf.size);
        return false;
    }
    gf.entryCount = n;
    // Zeroed memory pads short names and supplies the terminator behind a name of 12 characters.
    gf.directory = (GroupEntry *)memoryCalloc((size_t)n + 1, sizeof(GroupEntry));
    gf.offsets = (int32_t *)memoryAlloc(((size_t)n + 1) * sizeof(int32_t));
    // Data starts behind the whole directory: version 1 with 2 entries gives 254 + 242 = 496.
    int64_t at = base + (int64_t)kSsiEntrySize * n;
    for (int32_t e = 0; e < n; e++)
    {
        uint8_t rec[kSsiEntrySize];
        if (!readExactly(t, g, rec, kSsiEntrySize))
            return false;
        // A length byte above 12 is cut, since the name area holds no more.
        int32_t len = rec[0] > 12 ? 12 : rec[0];
        memcpy(gf.directory[e].name, rec + 1, (size_t)len);
        int32_t size = (int32_t)readLE32(rec + 13);
        gf.offsets[e] = (int32_t)at;
        if (size < 0 || at + size > gf.size)
        {
            // The field is unsigned in the file: a size above 2 GB is shown as the file has it.
            sysWriteFormatted("Group file \"%s\" is damaged: entry %d (%.12s) of %u bytes runs past its end.\n", name,
                              e, gf.directory[e].name, (uint32_t)size);
            return false;
        }
        at += size;
    }
    gf.offsets[n] = (int32_t)at;
    return true;
}

// Also serves half-filled slots, because freeing a null pointer does nothing. After the reset the
// slot is ready for reuse.
void releaseGroupSlot(int32_t g)
{
    GroupFile &gf = st.groups[g];
    free(gf.directory);
    free(gf.offsets);
    free(gf.name);
    // For a nested group the number is an entry in its parent, not a descriptor, and must not be
    // closed.
    if (st.groupParent[g] == GROUP_KIND_DISK && st.groupDesc[g] >= 0)
        close(st.groupDesc[g]);
    gf = GroupFile();
    st.groupDesc[g] = -1;
    st.groupParent[g] = 0;
    st.groupOffset[g] = 0;
}

// searchPathAdd and searchPathRemove both go through here, so "maps", "maps/" and "maps\" lead to
// the same stored text. An empty directory becomes "/" before it is normalised.
void normaliseSearchText(const char *directory, char *out, size_t size)
{
    snprintf(out, size, "%s", directory);
    size_t len = strlen(out);
    if (len && out[len - 1] == '\\')
        out[--len] = 0;
    if ((!len || fileNameFoldTable[(uint8_t)out[len - 1]] != '/') && len + 1 < size)
    {
        out[len++] = '/';
        out[len] = 0;
    }
    pathNormalize(out, 0);
}

} // namespace

// Identity but for the letters, which fold to upper case.
uint8_t fileNameFoldTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12,
    0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
    0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x4b,
    0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e,
    0x5f, 0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x51,
    0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x7b, 0x7c, 0x7d, 0x7e, 0x7f, 0x80, 0x81, 0x82, 0x83, 0x84,
    0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b, 0x8c, 0x8d, 0x8e, 0x8f, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0x9b, 0x9c, 0x9d, 0x9e, 0x9f, 0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa,
    0xab, 0xac, 0xad, 0xae, 0xaf, 0xb0, 0xb1, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xbb, 0xbc, 0xbd,
    0xbe, 0xbf, 0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xd0,
    0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xdb, 0xdc, 0xdd, 0xde, 0xdf, 0xe0, 0xe1, 0xe2, 0xe3,
    0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xeb, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6,
    0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff,
};
// When nonzero, names are first tried on disk exactly as given, and listings scan just the
// directory passed, without search paths, archives or groups.
int32_t pathSearchMode = 0;
uint8_t groupFileOpenMode = 0;
// "/" means that no mod directory is set.
char modDirectory[256] = "/";
// Each load overwrites this buffer and may move it, so data or pointers needed longer must be
// copied out first.
uint8_t *sharedFileBuffer = nullptr;
int32_t sharedFileBufferSize = 0;
// Rises with each longer path and is reset by searchPathClear alone, so after single removals it
// is an upper bound.
int32_t searchPathMaxLength = 0;

// ---- open, read, close ---------------------------------------------------

GroupHandle groupFileOpen(const char *name, int32_t mode)
{
    // Mode 0 tries the disk, then zip entries, then groups from newest to oldest. Mode 1 looks in
    // group 0 alone, and other modes skip the disk. Returns -1 when nothing matches.
    if (!name)
        return -1;
    int32_t slot = freeSlot();
    if (slot < 0)
    {
        sysWriteFormatted("%s\n", "TOO MANY FILES OPEN IN FILE GROUPING SYSTEM!");
        // Running out of handles is a failure: the program does not end as if all went well.
        exit(1);
    }
    if (mode == 0)
    {
        char *path = nullptr;
        if (fileLocateOnDisk(name, &path) == 0)
        {
            int fd = open(path, O_RDONLY);
            free(path);
            // A path that exists but cannot be opened does not end the search; archives and groups
            // are still tried.
            if (fd >= 0)
            {
                st.handleKind[slot] = GROUP_KIND_DISK;
                st.handleDesc[slot] = fd;
                st.handlePos[slot] = 0;
                return slot;
            }
        }
    }
    const char *bare = skipSlashes(name);
    if (mode != 1 && archiveHasEntry(bare))
    {
        // The reader is about to be reused, so the present owner's position has to be saved first.
        // If the open below fails, that owner reopens its entry when next used.
        releaseArchive();
        char piped[kArchiveNameSize + 2];
        snprintf(piped, sizeof(piped), "|%.260s", bare);
        if (archiveOpen(piped))
        {
            st.handleKind[slot] = GROUP_KIND_ARCHIVE;
            st.handleDesc[slot] = 0;
            st.handlePos[slot] = 0;
            snprintf(st.archiveName[slot], sizeof(st.archiveName[slot]), "%s", piped + 1);
            st.archiveOwnerHandle = slot;
            return slot;
        }
    }
    int32_t g, e;
    // With no groups loaded the last group is -1 and the search loop does not run.
    if (groupFind(bare, 0, mode == 1 ? 0 : st.groupCount - 1, &g, &e))
    {
        st.handleKind[slot] = (uint8_t)g;
        st.handleDesc[slot] = e;
        st.handlePos[slot] = 0;
        return slot;
    }
    return -1;
}

// Falls back to the plain name when the mod directory has no such file or the joined path does not
// fit in 256 bytes.
GroupHandle groupFileOpenModDirFirst(const char *name, int32_t mode)
{
    if (name && strcmp(modDirectory, "/") != 0)
    {
        char joined[256];
        int n = snprintf(joined, sizeof(joined), "%s/%s", modDirectory, name);
        // A cut name would name another file.
        GroupHandle h = n < (int)sizeof(joined) ? groupFileOpen(joined, mode) : -1;
        if (h >= 0)
            return h;
    }
    return groupFileOpen(name, mode);
}

// Returns the bytes read; an invalid handle and a failed disk read both give 0, so callers cannot
// tell them from the end of the file.
int32_t kread(GroupHandle handle, void *buffer, int32_t count)
{
    if (!validHandle(handle))
        return 0;
    if (st.handleKind[handle] == GROUP_KIND_ARCHIVE)
    {
        archiveTakeOver(handle);
        return archiveRead(buffer, count);
    }
    return tablesRead(handleTables(), handle, buffer, count);
}

// whence is 0 for the start, 1 for the current position and 2 for the end. Returns -1 for a handle
// that is not open.
int32_t klseek(GroupHandle handle, int32_t offset, int32_t whence)
{
    if (!validHandle(handle))
        return -1;
    if (st.handleKind[handle] == GROUP_KIND_ARCHIVE)
    {
        archiveTakeOver(handle);
        return archiveSeek(offset, whence);
    }
    return tablesSeek(handleTables(), handle, offset, whence);
}

// Disk files ask the descriptor and zip entries ask the reader, while group entries rely on the
// stored position.
int32_t groupFileTell(GroupHandle handle)
{
    if (!validHandle(handle))
        return -1;
    switch (st.handleKind[handle])
    {
    case GROUP_KIND_ARCHIVE:
        archiveTakeOver(handle);
        return archiveTell();
    case GROUP_KIND_DISK:
    {
        off_t r = lseek(st.handleDesc[handle], 0, SEEK_CUR);
        return r < 0 || r > INT32_MAX ? -1 : (int32_t)r;
    }
    default:
        return groupInUse(st.handleKind[handle]) ? st.handlePos[handle] : -1;
    }
}

// Disk files are measured at the time of the call, so growth since the open is included; more than
// 2 GB gives -1.
int32_t groupFileLength(GroupHandle handle)
{
    if (!validHandle(handle))
        return -1;
    switch (st.handleKind[handle])
    {
    case GROUP_KIND_ARCHIVE:
        archiveTakeOver(handle);
        // Reopening the entry may have failed in the takeover, in which case the length is 0.
        return archiveIsOpen() ? archiveLength() : 0;
    case GROUP_KIND_DISK:
    {
        struct stat s;
        if (fstat(st.handleDesc[handle], &s) != 0 || s.st_size > INT32_MAX)
            return -1;
        return (int32_t)s.st_size;
    }
    default:
    {
        int32_t g = st.handleKind[handle];
        return groupInUse(g) ? entrySize(st.groups[g], st.handleDesc[handle]) : -1;
    }
    }
}

void groupFileClose(GroupHandle handle)
{
    if (!validHandle(handle))
        return;
    // Entries of a group own nothing of their own: the descriptor belongs to the group and stays
    // open for its other entries.
    if (st.handleKind[handle] == GROUP_KIND_DISK)
        close(st.handleDesc[handle]);
    else if (st.handleKind[handle] == GROUP_KIND_ARCHIVE)
        releaseArchive();
    // Frees the slot; the kind and position are left behind and are set again by the next open.
    st.handleDesc[handle] = -1;
}

int32_t groupHandleIsArchive(GroupHandle handle)
{
    return validHandle(handle) && st.handleKind[handle] == GROUP_KIND_ARCHIVE;
}

// Gives null for disk files and zip entries. The pointer belongs to the group and dies with
// groupFilesShutdown.
const char *groupNameOfHandle(GroupHandle handle)
{
    if (!validHandle(handle) || st.handleKind[handle] >= GROUP_MAX_FILES || !groupInUse(st.handleKind[handle]))
        return nullptr;
    return st.groups[st.handleKind[handle]].name;
}

// Really opens the file and closes it again, so it needs a free handle, and the program ends if
// none is left.
int32_t fileCanOpen(const char *name, int32_t mode)
{
    GroupHandle h = groupFileOpen(name, mode);
    if (h < 0)
        return 0;
    groupFileClose(h);
    return 1;
}

// Reads from the handle's current position, so a handle that is not at the start yields just the
// remainder. The extra byte holds a terminating zero, which lets text be parsed in place.
int32_t fileReadAllToSharedBuffer(GroupHandle handle)
{
    int32_t length = groupFileLength(handle);
    if (length < 0)
        return 0;
    if (!sharedFileBuffer || sharedFileBufferSize < length + 1)
    {
        sharedFileBuffer = (uint8_t *)memoryRealloc(sharedFileBuffer, (size_t)length + 1);
        sharedFileBufferSize = length + 1;
    }
    int32_t done = 0;
    while (done < length)
    {
        int32_t r = kread(handle, sharedFileBuffer + done, length - done);
        if (r <= 0)
            break;
        done += r;
    }
    // A short read ends the data where the read ended, not with whatever the buffer held.
    sharedFileBuffer[done] = 0;
    return done;
}

// A result of 0 means either a missing file or an empty one.
int32_t fileLoadToSharedBuffer(const char *name)
{
    GroupHandle h = groupFileOpen(name, 0);
    if (h < 0)
        return 0;
    int32_t size = fileReadAllToSharedBuffer(h);
    groupFileClose(h);
    return size;
}

// ---- group files ---------------------------------------------------------

int32_t groupFileAdd(const char *name)
{
    // From the first call on, backslashes equal slashes in every comparison through this table,
    // even if the call then fails.
    fileNameFoldTable[(uint8_t)'\\'] = '/';
    if (!name || st.groupCount >= GROUP_MAX_FILES)
        return -1;
    // The slot is filled in before it is counted. On failure groupCount is unchanged, and the next
    // call uses the same slot.
    int32_t g = st.groupCount;
    FileTables t = groupTables();
    char *path = nullptr;
    int fd = -1;
    if (fileLocateOnDisk(name, &path) == 0)
        fd = open(path, O_RDONLY);
    if (fd >= 0)
    {
        struct stat s;
        if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || s.st_size > INT32_MAX)
        {
            close(fd);
            free(path);
            return -1;
        }
        st.groupParent[g] = GROUP_KIND_DISK;
        st.groupDesc[g] = fd;
        st.groupOffset[g] = 0;
        st.groups[g].size = (int32_t)s.st_size;
        uint8_t magic[4] = {};
        // "PK" followed by 3 and 4 opens a zip's first local file header; such a file goes to the
        // zip reader, not into the group tables.
        if (readExactly(t, g, magic, 4) && magic[0] == 0x50 && magic[1] == 0x4B && magic[2] == 0x03 && magic[3] == 0x04)
        {
            // Closes the descriptor opened for the test; path is still needed and is freed after
            // the call.
            releaseGroupSlot(g);
            int32_t r = archiveAdd(path);
            free(path);
            // A zip the reader cannot list is a failure, not an added archive.
            return r == 0 ? GROUP_ADDED_ARCHIVE : -1;
        }
        tablesSeek(t, g, 0, 0);
    }
    else
    {
        int32_t parent, entry;
        // Not on disk, so the name may be an entry of a group added earlier; that is how groups
        // nest.
        if (!groupFind(skipSlashes(name), 0, st.groupCount - 1, &parent, &entry))
        {
            free(path);
            return -1;
        }
        // The parent was added before, so its number is lower than g, which keeps the chain free
        // of loops.
        st.groupParent[g] = (uint8_t)parent;
        st.groupDesc[g] = entry;
        st.groupOffset[g] = 0;
        st.groups[g].size = entrySize(st.groups[parent], entry);
    }
    free(path);

    uint8_t header[16] = {};
    bool ok;
    // A file shorter than 16 bytes also lands in the second reader, which rejects it.
    if (readExactly(t, g, header, 16) && !memcmp(header, kSignature, 12))
        ok = readGroupDirectory(g, name, header);
    else
        ok = readSsiDirectory(g, name);
    if (!ok)
    {
        releaseGroupSlot(g);
        return -1;
    }
    st.groups[g].name = memoryStrdup(name);
    st.groupCount++;
    return g;
}

void groupRenameEntry(int32_t group, int32_t entry, const char *name)
{
    if (!groupInUse(group) || entry < 0 || entry >= st.groups[group].entryCount || !name)
        return;
    char *field = st.groups[group].directory[entry].name;
    // Clears the old name first so that no tail of it survives a shorter one. Byte 12 is left
    // alone and keeps terminating the name; longer names are cut to 12 characters.
    memset(field, 0, 12);
    memcpy(field, name, strnlen(name, 12));
}

void groupFilesShutdown(void)
{
    // Newest first, so nested groups go before the groups that contain them.
    for (int32_t g = st.groupCount - 1; g >= 0; g--)
        if (st.groupDesc[g] != -1)
            releaseGroupSlot(g);
    st.groupCount = 0;
    // Handles into groups would refer to freed directories, so they are dropped; disk and zip
    // handles stay open.
    for (int32_t h = 0; h < GROUP_MAX_HANDLES; h++)
        if (st.handleDesc[h] != -1 && st.handleKind[h] < GROUP_MAX_FILES)
            st.handleDesc[h] = -1;
}

int32_t groupFileCount(void)
{
    return st.groupCount;
}

int32_t groupEntryCount(int32_t group)
{
    return groupInUse(group) ? st.groups[group].entryCount : -1;
}

// Points into the directory itself: groupRenameEntry changes the text in place, and
// groupFilesShutdown frees it.
const char *groupEntryName(int32_t group, int32_t entry)
{
    if (!groupInUse(group) || entry < 0 || entry >= st.groups[group].entryCount)
        return nullptr;
    return st.groups[group].directory[entry].name;
}

// ---- search paths --------------------------------------------------------

int32_t searchPathAdd(const char *directory, int32_t flags)
{
    if (!directory)
        return -1;
    char text[PATH_MAX + 2];
    snprintf(text, sizeof(text), "%s", directory);
    // stat would take a trailing backslash as part of the name, so it is removed for the check.
    size_t len = strlen(text);
    if (len && text[len - 1] == '\\')
        text[len - 1] = 0;
    struct stat s;
    // -2 tells a missing directory apart from other failures, which give -1.
    if (stat(text, &s) != 0)
        return errno == ENOENT ? -2 : -1;
    if (!S_ISDIR(s.st_mode))
        return -1;
    normaliseSearchText(directory, text, sizeof(text));
    SearchPathEntry *e = (SearchPathEntry *)memoryAlloc(sizeof(SearchPathEntry));
    e->path = memoryStrdup(text);
    e->length = (int32_t)strlen(text) + 1;
    e->flags = flags;
    // Added at the front, so the newest path is searched first.
    e->next = st.searchPaths;
    st.searchPaths = e;
    if (e->length > searchPathMaxLength)
        searchPathMaxLength = e->length;
    sysWriteFormatted("Using %s for game data\n", e->path);
    return 0;
}

// Removes each path that shares at least one bit with mask; paths with flags 0 always stay.
void searchPathRemoveByFlags(int32_t mask)
{
    // Holds the address of the pointer that leads to the current entry, so the head of the list
    // needs no special case.
    SearchPathEntry **link = &st.searchPaths;
    while (*link)
    {
        SearchPathEntry *e = *link;
        if (e->flags & mask)
        {
            *link = e->next;
            if (st.searchIterator == e)
                st.searchIterator = e->next;
            free(e->path);
            free(e);
        }
        else
            link = &e->next;
    }
}

// Removes the first match alone; a directory added twice needs two calls.
int32_t searchPathRemove(const char *directory)
{
    if (!directory)
        return -1;
    char text[PATH_MAX + 2];
    normaliseSearchText(directory, text, sizeof(text));
    for (SearchPathEntry **link = &st.searchPaths; *link; link = &(*link)->next)
    {
        SearchPathEntry *e = *link;
        if (!strcmp(e->path, text))
        {
            *link = e->next;
            if (st.searchIterator == e)
                st.searchIterator = e->next;
            free(e->path);
            free(e);
            return 0;
        }
    }
    return -1;
}

// A non-null restart begins again at the newest path, and its text is not looked at. Returns null
// after the last path; the result stays valid until that path is removed.
const char *searchPathNext(const char *restart)
{
    if (restart)
        st.searchIterator = st.searchPaths;
    if (!st.searchIterator)
        return nullptr;
    const char *path = st.searchIterator->path;
    st.searchIterator = st.searchIterator->next;
    return path;
}

void searchPathClear(void)
{
    while (st.searchPaths)
    {
        SearchPathEntry *e = st.searchPaths;
        st.searchPaths = e->next;
        free(e->path);
        free(e);
    }
    st.searchIterator = nullptr;
    searchPathMaxLength = 0;
}

// Returns 0 with a heap path the caller must free, or -1 with *path null. The working directory is
// tried in the given spelling, then the search paths in three case variants each.
int32_t fileLocateOnDisk(const char *name, char **path)
{
    if (!name || !path)
        return -1;
    *path = nullptr;
    if (pathSearchMode && tryCaseVariants("", name, path))
        return 0;
    char *clean = memoryStrdup(skipSlashes(name));
    // Normalising also keeps ".." from climbing out of the working directory or a search path.
    if (pathNormalize(clean, 0) != 0)
    {
        free(clean);
        return -1;
    }
    bool found = false;
    char *dotted = joinPath("./", clean);
    if (pathExists(dotted))
    {
        *path = dotted;
        found = true;
    }
    else
        free(dotted);
    for (const SearchPathEntry *e = st.searchPaths; e && !found; e = e->next)
        found = tryCaseVariants(e->path, clean, path);
    free(clean);
    return found ? 0 : -1;
}

int32_t fileOpenFromSearchPath(const char *name, int32_t flags, int32_t mode)
{
    char *path = nullptr;
    if (fileLocateOnDisk(name, &path) != 0)
        return -1;
    int fd = open(path, flags, mode);
    free(path);
    return fd;
}

FILE *fileFopenFromSearchPath(const char *name, const char *mode)
{
    if (!mode)
        return nullptr;
    // fdopen neither creates nor truncates a file, so the effect of the mode letter has to go into
    // the open flags.
    int32_t flags = 0;
    bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0])
    {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        break;
    default:
        return nullptr;
    }
    int fd = fileOpenFromSearchPath(name, flags, 0600);
    if (fd < 0)
        return nullptr;
    // A stream that could not be made has not taken over the descriptor, which is why it is closed
    // here.
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

// ---- file lists ----------------------------------------------------------

namespace
{

// With neither kind bit set, both files and directories are wanted.
bool typeWanted(int32_t flags, int32_t type)
{
    int32_t kinds = flags & (FILELIST_FILES | FILELIST_DIRECTORIES);
    if (!kinds)
        return true;
    return (kinds & (type == FILELIST_TYPE_DIRECTORY ? FILELIST_DIRECTORIES : FILELIST_FILES)) != 0;
}

void scanDiskDirectory(FileListEntry **chain, const char *dir, const char *mask, int32_t flags, int32_t source)
{
    DirListing *listing = dirOpen(dir);
    // A directory that cannot be opened adds nothing, so search paths without the wanted
    // subdirectory are skipped quietly.
    if (!listing)
        return;
    while (DirEntryInfo *info = dirReadEntry(listing))
    {
        if (!strcmp(info->name, ".") || !strcmp(info->name, ".."))
            continue;
        int32_t type = S_ISDIR(info->mode) ? FILELIST_TYPE_DIRECTORY : FILELIST_TYPE_FILE;
        if (typeWanted(flags, type) && archiveWildcardMatch(info->name, mask))
            fileListInsert(chain, info->name, type, source);
    }
    dirClose(listing);
}

} // namespace

// Keeps the chain sorted without regard to case and each name in it once. Returns 0 when the entry
// was added or took over an existing one, and 1 when the existing one stays.
int32_t fileListInsert(FileListEntry **chain, const char *name, int32_t type, int32_t source)
{
    FileListEntry *prev = nullptr, *cur = *chain;
    while (cur)
    {
        int c = strcasecmp(name, cur->name);
        if (c == 0)
        {
            // The lower source number wins: a name from source 3 is taken over by source 2, but
            // not the reverse. The spelling stays that of the first insert.
            if (source < cur->source)
            {
                cur->type = type;
                cur->source = source;
                return 0;
            }
            return 1;
        }
        if (c < 0)
            break;
        prev = cur;
        cur = cur->next;
    }
    size_t len = strlen(name);
    // The name sits in the same allocation behind the entry, so one free releases both.
    FileListEntry *e = (FileListEntry *)memoryAlloc(sizeof(FileListEntry) + len + 1);
    e->name = (char *)(e + 1);
    memcpy(e->name, name, len + 1);
    e->type = type;
    e->source = source;
    e->prev = prev;
    e->next = cur;
    if (cur)
        cur->prev = e;
    if (prev)
        prev->next = e;
    else
        *chain = e;
    return 0;
}

FileListEntry *fileListFreeEntries(FileListEntry *chain)
{
    while (chain)
    {
        FileListEntry *next = chain->next;
        free(chain);
        chain = next;
    }
    return nullptr;
}

FileListEntry *fileListMatching(const char *directory, const char *mask, int32_t flags)
{
    if (!directory)
        directory = "";
    if (!mask)
        mask = "*";
    const char *trimmed = directory;
    // Strips leading dots and slashes, so "./maps" and "../maps" both become "maps".
    while (*trimmed == '.' || fileNameFoldTable[(uint8_t)*trimmed] == '/')
        trimmed++;
    char dir[PATH_MAX];
    snprintf(dir, sizeof(dir), "%s", trimmed);
    size_t dl = strlen(dir);
    while (dl && fileNameFoldTable[(uint8_t)dir[dl - 1]] == '/')
        dir[--dl] = 0;

    FileListEntry *chain = nullptr;
    // Offers a way up in each directory but the root; it is added here because the disk scan skips
    // "..".
    if (dl && typeWanted(flags, FILELIST_TYPE_DIRECTORY))
        fileListInsert(&chain, "..", FILELIST_TYPE_DIRECTORY, FILELIST_SOURCE_DISK);

    if (!(flags & FILELIST_CONTAINERS_ONLY))
    {
        char path[PATH_MAX * 2];
        // The directory exactly as passed while the path-search mode is on.
        if (pathSearchMode)
            scanDiskDirectory(&chain, directory, mask, flags, FILELIST_SOURCE_DISK);
        else
        {
            if (!(flags & FILELIST_SEARCH_PATHS_ONLY))
            {
                snprintf(path, sizeof(path), "./%s/", dir);
                scanDiskDirectory(&chain, path, mask, flags, FILELIST_SOURCE_DISK);
            }
            // Search paths are numbered from 2 in search order, so on equal names the newest path
            // wins, as it does when opening.
            int32_t source = 2;
            for (const SearchPathEntry *e = st.searchPaths; e; e = e->next, source++)
            {
                snprintf(path, sizeof(path), "%s%s/", e->path, dir);
                scanDiskDirectory(&chain, path, mask, flags, source);
            }
        }
    }

    if (!(flags & FILELIST_SEARCH_PATHS_ONLY) && !pathSearchMode)
    {
        char pattern[PATH_MAX * 2];
        snprintf(pattern, sizeof(pattern), "%s%s%s", dir, dl ? "/" : "", mask);
        archiveFindBegin(pattern);
        char found[ARCHIVE_FIND_OUT_SIZE];
        while (archiveFindNext(found))
        {
            // Results without the '|' prefix are not zip entries and are passed over.
            if (found[0] != '|')
                continue;
            char *rest = found + 1;
            int32_t type = FILELIST_TYPE_FILE;
            size_t rl = strlen(rest);
            // A trailing slash marks a directory; it is removed so that the name compares like
            // others and is not taken for a deeper path.
            if (rl && rest[rl - 1] == '/')
            {
                rest[--rl] = 0;
                type = FILELIST_TYPE_DIRECTORY;
            }
            if (dl)
            {
                // With dir "maps", "maps/e1.map" has a slash at index 4 and goes on as "e1.map",
                // while "maps2/e1.map" is refused.
                bool under = rl > dl && fileNameFoldTable[(uint8_t)rest[dl]] == '/';
                for (size_t k = 0; under && k < dl; k++)
                    under = fileNameFoldTable[(uint8_t)rest[k]] == fileNameFoldTable[(uint8_t)dir[k]];
                if (!under)
                    continue;
                rest += dl + 1;
            }
            // A slash in what is left means the entry lies in a subdirectory and does not belong
            // to this listing.
            bool deeper = false;
            for (const char *p = rest; *p; p++)
                deeper |= fileNameFoldTable[(uint8_t)*p] == '/';
            if (deeper || !*rest || !typeWanted(flags, type))
                continue;
            fileListInsert(&chain, rest, type, FILELIST_SOURCE_ARCHIVE);
        }
    }

    // Group entries have no directories, so they appear in the root listing alone.
    if (typeWanted(flags, FILELIST_TYPE_FILE) && !dl && !pathSearchMode)
    {
        for (int32_t g = 0; g < GROUP_MAX_FILES; g++)
        {
            if (!groupInUse(g))
                continue;
            const GroupFile &gf = st.groups[g];
            for (int32_t e = gf.entryCount - 1; e >= 0; e--)
            {
                // 12 characters plus a zero, so a name that fills its field is still terminated.
                char name[13];
                memcpy(name, gf.directory[e].name, 12);
                name[12] = 0;
                if (archiveWildcardMatch(name, mask))
                    fileListInsert(&chain, name, FILELIST_TYPE_FILE, FILELIST_SOURCE_GROUP);
            }
        }
    }
    return chain;
}

// The list must be zeroed or hold an earlier result, because its old chains are freed first. A
// flags value of -1 leaves that half empty.
int32_t fileListScan(FileList *list, const char *directory, const char *mask, int32_t directoryFlags, int32_t fileFlags)
{
    fileListClear(list);
    // Directories are listed with "*", so a mask such as "*.map" filters the files but not the
    // directories.
    if (directoryFlags != -1)
        list->directories = fileListMatching(directory, "*", directoryFlags | FILELIST_DIRECTORIES);
    if (fileFlags != -1)
        list->files = fileListMatching(directory, mask, fileFlags | FILELIST_FILES);
    // The ".." entry is counted as well.
    for (FileListEntry *e = list->directories; e; e = e->next)
        list->directoryCount++;
    for (FileListEntry *e = list->files; e; e = e->next)
        list->fileCount++;
    return 0;
}

// Frees the entries together with their names, so pointers taken from the list die here; the list
// itself can be used again.
void fileListClear(FileList *list)
{
    list->directories = fileListFreeEntries(list->directories);
    list->files = fileListFreeEntries(list->files);
    list->directoryCount = 0;
    list->fileCount = 0;
}
