// Zip archives (and group files) as one directory of named entries, read one current entry at a time.
#include "zip.h"

#include "cache1d.h"
#include "inflate.h"
#include "osd.h"
#include "util.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{

// Registered archives become records in one growing byte block, addressed by offset and linked
// both into 256 hash chains and into one newest-first list. archiveAdd fills these records,
// archiveOpen and archiveOpenEntry turn a name into the single current file, and archiveRead
// serves that file either straight from the stream or through the inflater's window. The name
// search is a separate state machine that walks disk directories, then the same records, then the
// registered directories. All of it shares zs, so there is one current file and one search at a
// time, and opening another file replaces the one before.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr int32_t kInputSize = 131072;
constexpr int32_t kStepSize = 16384;
// Limit on directory length + name length + 1 when archiveOpenEntry joins the two; longer
// combinations are passed over.
constexpr int32_t kMaxJoinedName = 305;

// Entry record fields, by offset within the name buffer.
enum : int32_t
{
    // Links are offsets into the name buffer and -1 ends a chain, since 0 is the offset of a real
    // record. A record takes 21 bytes plus the name and its NUL, so a five-letter name uses 27
    // bytes and the next record may start unaligned.
    kNextInBucket = 0,
    kNextInList = 4,
    kArchiveName = 8,
    // For a zip entry this is the offset of its local header; for a group member it is the offset
    // of the data itself.
    kDataOffset = 12,
    // Zip entries store 0 here, because their length is read from the local header when they are
    // opened.
    kSize = 16,
    // 1 for a zip entry, 0 for a group member; archiveOpenEntry chooses by it how to find the
    // data.
    kKind = 20,
    kName = 21,
};

enum FindPhase : int32_t
{
    kFindDisk,
    kFindArchives,
    kFindDirectories,
    kFindDone,
};

// Process lifetime: the names grow with every archiveAdd until archiveFreeAll.
struct ZipState
{
    // Growing may move this block, so records refer to each other by offset. A pointer from text()
    // must not be kept across anything that adds a record or a name.
    uint8_t *names = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    int32_t buckets[256];
    int32_t entryHead = -1;
    // Directories are linked in the order they were added, unlike entries, so the first one
    // registered is searched first.
    int32_t directoryHead = -1;
    int32_t directoryTail = -1;

    // The current file: replaced by every open.
    FILE *file = nullptr;
    // Set for a stream handed in by archiveAdoptFile: closeCurrent then forgets it without closing
    // it.
    bool adopted = false;
    int32_t method = 0;
    int64_t dataOffset = 0;
    int32_t length = 0;
    int32_t position = 0;
    int64_t fileAt = -1; // where the last stored read ended, -1 unknown
    int32_t compressedSize = 0;
    // Compressed bytes not yet read from the stream. -1 means that inflating has not started,
    // which makes the next read seek to the data first.
    int32_t compressedLeft = 0;
    // Set once inflating fails; further reads of this file return -1 until another file becomes
    // current.
    bool broken = false;
    uint8_t *input = nullptr;
    InflateState *inflate = nullptr;

    // The name search: reset by archiveFindBegin.
    int32_t phase = kFindDone;
    // The caller's pattern is kept unchanged because archive entries are matched against it whole,
    // while current holds it joined to the directory being listed.
    char pattern[PATH_MAX] = {};
    char current[PATH_MAX] = {};
    char directoryPart[PATH_MAX] = {};
    // Points into current, so it must be set again whenever current is rewritten; startDiskPhase
    // does that.
    const char *lastComponent = "";
    DirListing *listing = nullptr;
    bool archivesDone = false;
    int32_t entryCursor = -1;
    int32_t directoryCursor = -1;

    ZipState()
    {
        for (int32_t &b : buckets)
            b = -1;
    }
} zs;

int32_t field(int32_t record, int32_t offset)
{
    // Copied bytewise because records follow names of any length and are not aligned for int32
    // access.
    int32_t v;
    memcpy(&v, zs.names + record + offset, 4);
    return v;
}

void setField(int32_t record, int32_t offset, int32_t value)
{
    memcpy(zs.names + record + offset, &value, 4);
}

const char *text(int32_t offset)
{
    return (const char *)zs.names + offset;
}

// Room for n more bytes; returns the offset where they go.
int32_t reserve(int32_t n)
{
    if (zs.used + n > zs.capacity)
    {
        // Capacity doubles from 8192 until the request fits: a first need of 20000 bytes goes
        // 8192, 16384, 32768.
        int32_t cap = zs.capacity ? zs.capacity : 8192;
        while (zs.used + n > cap)
            cap *= 2;
        zs.names = (uint8_t *)memoryRealloc(zs.names, (size_t)cap);
        zs.capacity = cap;
    }
    int32_t at = zs.used;
    zs.used += n;
    return at;
}

// The source must not lie inside the name buffer, since reserve may move that buffer before the
// copy is made.
int32_t appendText(const char *s, size_t len)
{
    int32_t at = reserve((int32_t)len + 1);
    memcpy(zs.names + at, s, len);
    zs.names[at + len] = 0;
    return at;
}

// Each step is the folded character minus three times the hash so far, modulo 256: folded values
// 10 and 20 give 10, then 20 - 30 = -10, which wraps to 246. It must fold with the same table as
// foldedEqual, or names that compare equal would land in different chains.
uint8_t nameHash(const char *name)
{
    uint32_t h = 0;
    for (const uint8_t *p = (const uint8_t *)name; *p; p++)
        h = (fileNameFoldTable[*p] - 3 * h) & 255;
    return (uint8_t)h;
}

bool foldedEqual(const char *a, const char *b)
{
    for (;; a++, b++)
    {
        uint8_t x = fileNameFoldTable[(uint8_t)*a], y = fileNameFoldTable[(uint8_t)*b];
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// New records go to the front of both lists, so when two archives hold the same name, a lookup
// finds the one added last. The stored offset keeps its low 32 bits and is read back as unsigned,
// so offsets from 2 GiB up to 4 GiB survive the signed field.
void addEntry(int32_t archive, int64_t dataOffset, int32_t size, uint8_t kind, const char *name, size_t nameLength)
{
    int32_t at = reserve(kName + (int32_t)nameLength + 1);
    memcpy(zs.names + at + kName, name, nameLength);
    zs.names[at + kName + nameLength] = 0;
    zs.names[at + kKind] = kind;
    setField(at, kArchiveName, archive);
    setField(at, kDataOffset, (int32_t)dataOffset);
    setField(at, kSize, size);
    uint8_t h = nameHash(text(at + kName));
    // The old chain head has to be saved in the record before the head is replaced, or the rest of
    // the chain would be lost.
    setField(at, kNextInBucket, zs.buckets[h]);
    zs.buckets[h] = at;
    setField(at, kNextInList, zs.entryHead);
    zs.entryHead = at;
}

// A directory record is a 4-byte link followed by the path and its NUL. Its link is set to -1
// before the record is attached, so the list is terminated at every step.
void addDirectory(const char *path)
{
    size_t len = strlen(path);
    int32_t at = reserve(4 + (int32_t)len + 1);
    setField(at, 0, -1);
    memcpy(zs.names + at + 4, path, len + 1);
    if (zs.directoryTail >= 0)
        setField(zs.directoryTail, 0, at);
    else
        zs.directoryHead = at;
    zs.directoryTail = at;
}

// Returns the record's offset or -1. The chain is walked from the newest record, which is what
// lets later archives override earlier ones.
int32_t findEntry(const char *name)
{
    if (*name == '|')
        name++;
    for (int32_t e = zs.buckets[nameHash(name)]; e >= 0; e = field(e, kNextInBucket))
        if (foldedEqual(text(e + kName), name))
            return e;
    return -1;
}

// Succeeds only when all n bytes arrive. The stream is left just behind them, and addGroup relies
// on that to read its directory next.
bool readAt(FILE *f, int64_t offset, void *buffer, size_t n)
{
    return fseeko(f, (off_t)offset, SEEK_SET) == 0 && fread(buffer, 1, n, f) == n;
}

// Asks the descriptor, so the stream position is not disturbed; -1 when that fails.
int64_t fileSize(FILE *f)
{
    struct stat s;
    if (fstat(fileno(f), &s) != 0)
        return -1;
    return s.st_size;
}

// The local headers from the start up to the central directory: the entry count and where it starts.
bool walkLocalHeaders(FILE *f, int64_t size, int32_t *count, int64_t *central)
{
    int64_t at = 0;
    int32_t n = 0;
    for (;;)
    {
        uint8_t h[30];
        // Only the signature is read at first, because the record that ends the walk is a central
        // one with a different layout.
        if (at + 4 > size || !readAt(f, at, h, 4))
            return false;
        uint32_t sig = readLE32(h);
        if (sig == kCentralSignature)
            break;
        if (sig != kLocalSignature || at + 30 > size || !readAt(f, at, h, 30))
            return false;
        // A local record is 30 bytes, the name, the extra field and the compressed data: with an
        // 8-byte name, no extra field and 100 bytes of data, the next one starts 138 bytes further
        // on.
        int64_t next = at + 30 + readLE16(h + 26) + readLE16(h + 28) + (int64_t)readLE32(h + 18);
        // Each step must stay inside the file and move forward.
        if (next > size)
            return false;
        at = next;
        n++;
    }
    *count = n;
    *central = at;
    return true;
}

// Locates the central directory and adds one record per row. It returns -1 only when that
// directory cannot be found or reached; a row that is cut short or has a wrong signature ends the
// loop, and the entries before it stay registered.
int32_t addZip(FILE *f, int32_t archive, int64_t size)
{
    int32_t count = 0;
    int64_t central = -1;
    uint8_t end[22];
    // The end record is looked for only in the last 22 bytes, where it lies when no archive
    // comment follows it. Otherwise the local headers are walked to find the directory and the
    // count.
    if (size >= 22 && readAt(f, size - 22, end, 22) && readLE32(end) == kEndSignature &&
        (int64_t)readLE32(end + 16) <= size - 22)
    {
        count = readLE16(end + 10);
        central = readLE32(end + 16);
    }
    else if (!walkLocalHeaders(f, size, &count, &central))
        return -1;
    if (fseeko(f, (off_t)central, SEEK_SET) != 0)
        return -1;
    // The name length is a 16-bit field, so 65536 bytes hold the longest possible name.
    char name[65536];
    for (int32_t i = 0; i < count; i++)
    {
        uint8_t h[46];
        if (fread(h, 1, 46, f) != 46 || readLE32(h) != kCentralSignature)
            break;
        uint16_t nameLength = readLE16(h + 28);
        // The extra field and the comment follow the name and have to be skipped to reach the next
        // row.
        int64_t skip = (int64_t)readLE16(h + 30) + readLE16(h + 32);
        int64_t local = readLE32(h + 42);
        if (fread(name, 1, nameLength, f) != nameLength)
            break;
        // An entry whose local header lies outside the file cannot be read; it is left out.
        if (local + 30 <= size && local <= INT32_MAX)
            addEntry(archive, local, 0, 1, name, strnlen(name, nameLength));
        if (fseeko(f, (off_t)skip, SEEK_CUR) != 0)
            break;
    }
    return 0;
}

// A group has a 16-byte header with the count in its last four bytes, then 16 bytes per member,
// then the members' data back to back. No offsets are stored, so they are summed from the sizes:
// with two members of 100 and 50 bytes, the data start at 48 and 148.
int32_t addGroup(FILE *f, int32_t archive, int64_t size)
{
    uint8_t head[16];
    if (!readAt(f, 0, head, 16))
        return -1;
    int32_t n = (int32_t)readLE32(head + 12);
    // The sum is done in 64 bits, and it also bounds the allocation below by the size of the file.
    if (n < 0 || 16 * ((int64_t)n + 1) > size)
        return -1;
    // The extra byte keeps the request above zero for a group without members.
    GroupEntry *dir = (GroupEntry *)memoryAlloc((size_t)n * sizeof(GroupEntry) + 1);
    int32_t result = 0;
    if (fread(dir, sizeof(GroupEntry), (size_t)n, f) != (size_t)n)
        result = -1;
    // Check every size before listing any entry: a damaged group adds nothing.
    int64_t at = 16 * ((int64_t)n + 1);
    for (int32_t e = 0; e < n && result == 0; e++)
    {
        int32_t len = (int32_t)readLE32(dir[e].size);
        if (len < 0 || at + len > size)
            result = -1;
        at += len;
    }
    at = 16 * ((int64_t)n + 1);
    for (int32_t e = 0; e < n && result == 0; e++)
    {
        int32_t len = (int32_t)readLE32(dir[e].size);
        // A name that fills all 12 bytes has no NUL behind it, hence the bounded length.
        addEntry(archive, at, len, 0, dir[e].name, strnlen(dir[e].name, 12));
        at += len;
    }
    free(dir);
    return result;
}

// Only the fields that mark a file as open are cleared; the rest are overwritten by the next
// setCurrent.
void closeCurrent(void)
{
    if (zs.file && !zs.adopted)
        fclose(zs.file);
    zs.file = nullptr;
    zs.adopted = false;
    zs.position = 0;
    zs.length = 0;
    zs.fileAt = -1;
}

// Does not close the previous stream, so callers run closeCurrent first. The inflater and its
// input buffer are created for the first deflated entry and then reused.
void setCurrent(FILE *f, int32_t method, int64_t dataOffset, int32_t length, int32_t compressedSize)
{
    zs.file = f;
    zs.method = method;
    zs.dataOffset = dataOffset;
    zs.length = length;
    zs.position = 0;
    zs.fileAt = -1;
    zs.compressedSize = compressedSize;
    zs.broken = false;
    if (method == 8)
    {
        if (!zs.inflate)
        {
            zs.inflate = new InflateState;
            zs.input = (uint8_t *)memoryAlloc(kInputSize);
        }
        // Produced = 0 and no input: the first read starts from the entry's first byte.
        inflateReset(zs.inflate, nullptr, nullptr);
        zs.inflate->produced = 0;
        // Puts off the seek and the real reset until the first read, so opening an entry inflates
        // nothing.
        zs.compressedLeft = -1;
    }
}

// Input callback for the inflater. It hands out at most kInputSize bytes at a time and stops at
// the entry's compressed size: 300000 bytes come as 131072, 131072 and 37856. A return of 0 means
// that no input is left or the read failed.
int32_t fillInput(void *, const uint8_t **data)
{
    if (zs.compressedLeft <= 0)
        return 0;
    int32_t n = zs.compressedLeft < kInputSize ? zs.compressedLeft : kInputSize;
    int32_t got = (int32_t)fread(zs.input, 1, (size_t)n, zs.file);
    if (got <= 0)
        return 0;
    zs.compressedLeft -= got;
    *data = zs.input;
    return got;
}

// The stream position, the count of remaining input and the inflater state must agree, so all
// three are set together.
void restartInflate(void)
{
    fseeko(zs.file, (off_t)zs.dataOffset, SEEK_SET);
    zs.compressedLeft = zs.compressedSize;
    inflateReset(zs.inflate, fillInput, nullptr);
}

// Delivers exactly want bytes or -1; the caller has already limited want to what remains of the
// entry. A forward seek works by inflating and discarding until the position is reached.
int32_t readDeflated(uint8_t *out, int32_t want)
{
    InflateState *s = zs.inflate;
    if (zs.broken)
        return -1;
    // Output older than one window has been overwritten, so a seek back that far inflates again
    // from the start. With produced at window size + 1000, position 1000 can still be copied while
    // 999 forces the restart.
    if (zs.compressedLeft < 0 || (uint64_t)zs.position + INFLATE_WINDOW_SIZE < s->produced)
        restartInflate();
    int32_t done = 0;
    while (done < want)
    {
        uint64_t at = (uint64_t)zs.position + (uint64_t)done;
        if (at < s->produced)
        {
            // Still in the window: copy out, minding the wrap.
            uint32_t from = (uint32_t)(at & (INFLATE_WINDOW_SIZE - 1));
            // The copy is cut to the smallest of three amounts: bytes produced past this point,
            // bytes still wanted, and bytes before the window wraps.
            int64_t n = (int64_t)(s->produced - at);
            if (n > want - done)
                n = want - done;
            if (n > INFLATE_WINDOW_SIZE - (int64_t)from)
                n = INFLATE_WINDOW_SIZE - from;
            memcpy(out + done, s->window + from, (size_t)n);
            done += (int32_t)n;
            continue;
        }
        int32_t r = inflateProduce(s, kStepSize);
        // Damage, or a stream that ends before the entry's length: the data cannot be trusted.
        if (r <= 0)
        {
            zs.broken = true;
            return -1;
        }
    }
    // Reached only when everything was delivered; after a failure the position is unchanged,
    // although part of the buffer may have been written.
    zs.position += done;
    return done;
}

// Where an entry's bytes are: data is the file offset of the first one, length the unpacked size
// and compressed the size in the archive.
struct EntryPlace
{
    int32_t method;
    int64_t data;
    int32_t length;
    int32_t compressed;
};

// Where a local header's data lie; false when it is damaged or uses a method we do not read.
bool readLocalHeader(FILE *f, int64_t offset, int64_t size, const char *name, EntryPlace *place)
{
    uint8_t h[30];
    if (!readAt(f, offset, h, 30) || readLE32(h) != kLocalSignature)
        return false;
    int32_t method = readLE16(h + 8);
    int64_t compressed = readLE32(h + 18);
    int64_t length = readLE32(h + 22);
    // The name and extra lengths are taken from this header because its extra field may differ
    // from the central one. A header at 1000 with an 8-byte name and 4 extra bytes puts the data
    // at 1042.
    int64_t data = offset + 30 + readLE16(h + 26) + readLE16(h + 28);
    if (method != 0 && method != 8)
    {
        sysWriteFormatted("Zip entry \"%s\" uses compression method %d, which cannot be read.\n", name, method);
        return false;
    }
    // Lengths from the header must stay inside the archive.
    if (data + compressed > size || length > INT32_MAX || (method == 0 && data + length > size))
    {
        sysWriteFormatted("Zip entry \"%s\" is damaged: its data run past the end of the archive.\n", name);
        return false;
    }
    *place = {method, data, (int32_t)length, (int32_t)compressed};
    return true;
}

// False when the joined name does not fit.
bool joinDirectory(char *out, size_t size, const char *directory, const char *name)
{
    size_t dl = strlen(directory);
    // Adds a slash only when neither side brings one: "maps" and "maps/" both give "maps/a.map"
    // for the name "a.map".
    bool separated =
        (dl && (directory[dl - 1] == '/' || directory[dl - 1] == '\\')) || name[0] == '/' || name[0] == '\\';
    // snprintf returns the length it needed, so a result of size or more means that the name was
    // cut.
    int n = snprintf(out, size, "%s%s%s", directory, separated ? "" : "/", name);
    return n >= 0 && (size_t)n < size;
}

void startDiskPhase(void)
{
    zs.phase = kFindDisk;
    const char *slash = nullptr;
    for (const char *p = zs.current; *p; p++)
        if (*p == '/' || *p == '\\')
            slash = p;
    if (slash)
    {
        size_t n = (size_t)(slash - zs.current) + 1;
        memcpy(zs.directoryPart, zs.current, n);
        zs.directoryPart[n] = 0;
        zs.lastComponent = slash + 1;
    }
    else
    {
        zs.directoryPart[0] = 0;
        zs.lastComponent = zs.current;
    }
    zs.listing = dirOpen(slash ? zs.directoryPart : ".");
}

// After a disk directory: the archives once, then the registered directories.
void leaveDiskPhase(void)
{
    if (zs.listing)
        dirClose(zs.listing);
    zs.listing = nullptr;
    if (zs.entryHead < 0 && !zs.archivesDone)
    {
        zs.phase = kFindDone;
        return;
    }
    // The archives are visited after the first disk listing only; each later listing belongs to a
    // registered directory and leads on to the next one.
    if (!zs.archivesDone)
    {
        zs.phase = kFindArchives;
        zs.entryCursor = zs.entryHead;
        return;
    }
    zs.phase = kFindDirectories;
}

} // namespace

// Chooses the format by the file's first bytes, not by its extension. A file that opens but
// matches neither format adds no entries and still returns 0.
int32_t archiveAdd(const char *path)
{
    if (!path)
        return -1;
    FILE *f = fopen(path, "rb");
    struct stat s;
    // Opening a directory for reading can succeed on some systems, so the file type is checked as
    // well.
    if (f && (fstat(fileno(f), &s) != 0 || S_ISDIR(s.st_mode)))
    {
        fclose(f);
        f = nullptr;
    }
    if (!f)
    {
        addDirectory(path);
        return -1;
    }
    // Entries keep the offset of this path, not a stream: the archive is closed below and opened
    // anew for each entry.
    int32_t archive = appendText(path, strlen(path));
    int64_t size = fileSize(f);
    uint8_t magic[12] = {};
    int32_t result = 0;
    if (size >= 4 && readAt(f, 0, magic, 4) && readLE32(magic) == kLocalSignature)
        result = addZip(f, archive, size);
    else if (size >= 16 && readAt(f, 0, magic, 12) && !memcmp(magic, "StruxArchive", 12))
        result = addGroup(f, archive, size);
    fclose(f);
    return result;
}

// A name found in an archive is settled there: if that entry cannot be opened, the result is null
// and the directories are not tried.
FILE *archiveOpenEntry(const char *name)
{
    if (!name)
        return nullptr;
    const char *bare = *name == '|' ? name + 1 : name;
    int32_t e = findEntry(bare);
    if (e >= 0)
    {
        FILE *f = fopen(text(field(e, kArchiveName)), "rb");
        if (!f)
            return nullptr;
        int64_t size = fileSize(f);
        int64_t offset = (uint32_t)field(e, kDataOffset);
        EntryPlace place;
        bool ok;
        if (zs.names[e + kKind] == 0)
        {
            place = {0, offset, field(e, kSize), field(e, kSize)};
            // Checked against the file's present size, which may differ from the size at
            // registration.
            ok = offset + place.length <= size;
        }
        else
            ok = readLocalHeader(f, offset, size, text(e + kName), &place);
        if (ok)
        {
            // The old file is closed only after the new entry has passed its checks, so a failed
            // open leaves the current file as it was.
            closeCurrent();
            setCurrent(f, place.method, place.data, place.length, place.compressed);
        }
        if (!ok)
        {
            fclose(f);
            return nullptr;
        }
        return zs.file;
    }
    // Not in an archive: below each directory registered in its place.
    for (int32_t d = zs.directoryHead; d >= 0; d = field(d, 0))
    {
        char joined[PATH_MAX + 8];
        const char *dir = text(d + 4);
        // A directory of 200 characters with a name of 104 just fits, as 200 + 104 + 1 = 305; one
        // more character and this directory is skipped.
        if (strlen(dir) + strlen(name) + 1 > kMaxJoinedName || !joinDirectory(joined, sizeof(joined), dir, name))
            continue;
        FILE *f = fopen(joined, "rb");
        if (!f)
            continue;
        int64_t size = fileSize(f);
        closeCurrent();
        setCurrent(f, 0, 0, size > INT32_MAX ? INT32_MAX : (int32_t)size, 0);
        return f;
    }
    return nullptr;
}

// A file on disk hides an archive entry of the same name; a leading '|' skips the disk lookup.
FILE *archiveOpen(const char *name)
{
    if (!name)
        return nullptr;
    if (*name != '|')
    {
        FILE *f = fopen(name, "rb");
        struct stat s;
        if (f && fstat(fileno(f), &s) == 0 && !S_ISDIR(s.st_mode))
        {
            closeCurrent();
            setCurrent(f, 0, 0, s.st_size > INT32_MAX ? INT32_MAX : (int32_t)s.st_size, 0);
            return f;
        }
        if (f)
            fclose(f);
    }
    return archiveOpenEntry(name);
}

// The caller keeps ownership of the stream and must leave it open while it is current. Null just
// drops the current file.
void archiveAdoptFile(FILE *file)
{
    closeCurrent();
    if (!file)
        return;
    int64_t size = fileSize(file);
    setCurrent(file, 0, 0, size < 0 ? 0 : size > INT32_MAX ? INT32_MAX : (int32_t)size, 0);
    zs.adopted = true;
}

int32_t archiveHasEntry(const char *name)
{
    return name && findEntry(name) >= 0;
}

// Changes only the stored position; the stream is moved, or the data inflated, by the next read.
// Any whence other than 0 or 1 counts from the end: at length 100, -30 gives 70 and +50 is clamped
// to 100.
int32_t archiveSeek(int32_t offset, int32_t whence)
{
    if (!zs.file)
        return -1;
    int64_t pos = whence == 0 ? offset : whence == 1 ? (int64_t)zs.position + offset : (int64_t)zs.length + offset;
    if (pos < 0)
        pos = 0;
    if (pos > zs.length)
        pos = zs.length;
    zs.position = (int32_t)pos;
    return zs.position;
}

int32_t archiveRead(void *buffer, int32_t count)
{
    if (!zs.file || count < 1)
        return 0;
    int32_t want = zs.length - zs.position;
    if (want > count)
        want = count;
    if (want <= 0)
        return 0;
    if (zs.method == 8)
        return readDeflated((uint8_t *)buffer, want);
    int64_t at = zs.dataOffset + zs.position;
    // Sequential reads find the stream already in place and skip the seek, which keeps its buffer
    // useful.
    if (zs.fileAt != at && fseeko(zs.file, (off_t)at, SEEK_SET) != 0)
        return 0;
    int32_t got = (int32_t)fread(buffer, 1, (size_t)want, zs.file);
    zs.position += got;
    zs.fileAt = at + got;
    return got;
}

int32_t archiveTell(void)
{
    return zs.file ? zs.position : -1;
}
int32_t archiveLength(void)
{
    return zs.file ? zs.length : 0;
}
int32_t archiveIsOpen(void)
{
    return zs.file != nullptr;
}
void archiveClose(void)
{
    closeCurrent();
}

void archiveFindBegin(const char *pattern)
{
    if (zs.listing)
        dirClose(zs.listing);
    zs.listing = nullptr;
    snprintf(zs.pattern, sizeof(zs.pattern), "%s", pattern ? pattern : "");
    snprintf(zs.current, sizeof(zs.current), "%s", zs.pattern);
    zs.archivesDone = false;
    zs.directoryCursor = zs.directoryHead;
    startDiskPhase();
}

// Each pass of the loop either returns a match or moves one step on through the phases. Nothing is
// filtered for duplicates, so a name present both on disk and in an archive is reported from each.
int32_t archiveFindNext(char *out)
{
    for (;;)
    {
        switch (zs.phase)
        {
        case kFindDisk:
        {
            DirEntryInfo *info = zs.listing ? dirReadEntry(zs.listing) : nullptr;
            if (!info)
            {
                leaveDiskPhase();
                break;
            }
            bool isDir = S_ISDIR(info->mode);
            // Directories other than "." are offered, which includes ".."; of the rest, only
            // regular files and links whose names do not begin with a dot.
            bool candidate = isDir ? strcmp(info->name, ".") != 0
                                   : (S_ISREG(info->mode) || S_ISLNK(info->mode)) && info->name[0] != '.';
            if (candidate && archiveWildcardMatch(info->name, zs.lastComponent))
            {
                snprintf(out, ARCHIVE_FIND_OUT_SIZE, "%s%s%s", zs.directoryPart, info->name, isDir ? "/" : "");
                return 1;
            }
            break;
        }
        case kFindArchives:
        {
            if (zs.entryCursor < 0)
            {
                zs.archivesDone = true;
                zs.phase = kFindDirectories;
                break;
            }
            int32_t e = zs.entryCursor;
            // The cursor moves on before a match is returned, so the next call continues behind
            // it.
            zs.entryCursor = field(e, kNextInList);
            // The full entry name is compared with the full pattern, so '*' can run across slashes
            // here, unlike in the disk listing.
            if (archiveWildcardMatch(text(e + kName), zs.pattern))
            {
                snprintf(out, ARCHIVE_FIND_OUT_SIZE, "|%s", text(e + kName));
                return 1;
            }
            break;
        }
        case kFindDirectories:
        {
            if (zs.directoryCursor < 0)
            {
                zs.phase = kFindDone;
                break;
            }
            const char *dir = text(zs.directoryCursor + 4);
            zs.directoryCursor = field(zs.directoryCursor, 0);
            // A directory whose joined pattern does not fit is passed over.
            if (joinDirectory(zs.current, sizeof(zs.current), dir, zs.pattern))
                startDiskPhase();
            break;
        }
        default:
            return 0;
        }
    }
}

// Plain characters and '?' are consumed pairwise, and a '*' jumps ahead by looking for the next
// two pattern characters. For "abc.map" against "*.map" it skips to ".m", and the pairwise step
// then matches the rest.
int32_t archiveWildcardMatch(const char *text, const char *pattern)
{
    const uint8_t *F = fileNameFoldTable;
    const uint8_t *t = (const uint8_t *)text, *p = (const uint8_t *)pattern;
    for (;;)
    {
        while (*t && (F[*t] == F[*p] || *p == '?'))
        {
            t++;
            p++;
        }
        if (!*t && !*p)
            return 1;
        if (*p != '*')
            return 0;
        while (*p == '*')
            p++;
        // A trailing '*' accepts whatever text is left, including none.
        if (!*p)
            return 1;
        uint8_t c = *p, d = p[1];
        // No backtracking: the first c whose next character is the end or d.
        while (*t && !((F[*t] == F[c] || c == '?') && (!t[1] || F[t[1]] == F[d] || d == '?')))
            t++;
        if (!*t)
            return 0;
    }
}

// The buckets and list heads are offsets into the freed block, so they have to be reset with it.
// The inflater and its input buffer are kept for later use.
void archiveFreeAll(void)
{
    closeCurrent();
    if (zs.listing)
        dirClose(zs.listing);
    zs.listing = nullptr;
    free(zs.names);
    zs.names = nullptr;
    zs.used = zs.capacity = 0;
    for (int32_t &b : zs.buckets)
        b = -1;
    zs.entryHead = zs.directoryHead = zs.directoryTail = -1;
    zs.phase = kFindDone;
}
