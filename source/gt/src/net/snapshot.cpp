// The snapshot engine: walks the field-spec tables to write, read, snapshot, diff and restore the game state.
#include "snapshot.h"

#include "blockstream.h"
#include "changecount.h"
#include "savegame.h"
#include "osd.h"
#include "util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Turns the game state into a byte stream and back by walking tables of field rows, where each row
// names some memory, its element size and its count. The same table order drives writing to a
// file, filling the snapshot, diffing against it and copying it back to live memory, so the
// cursors must meet the rows in one fixed sequence. A diff brings the snapshot up to the live
// state as it records changes; playback applies diffs to the snapshot first, and sv_updatestate
// then copies that to live memory. Hook rows run in place between data rows. Most calls share the
// snapshot and diff buffers below.
uint8_t *svsnapshot = nullptr, *svstartsnapshot = nullptr, *svdiff = nullptr;
// Size in bytes of both snapshots. The end of the snapshot is derived from it, so it must be set
// before sv_allocbuffers and match what one walk of the tables yields.
int32_t svsnapsiz = 0;
// Capacity of svdiff, the worst case for one diff; sv_readdiff also uses it as the limit for sizes
// read from a file.
int32_t svdiffsiz = 0;
// storedPlain tests this on both the write and the read side. A file read with another value than
// it was written with falls out of step at the first row that changes form.
uint8_t svplainmax = 8;
uint8_t svdiffpacked = 0;
// Set by a load hook to reject the data it has just seen. readBlockTo clears it before such a hook
// and tests it right after.
uint8_t svHookFailed = 0;

namespace
{

// The longest string or constant row any table holds.
constexpr int32_t kCompareBufferSize = 256;
// Limit for one strided row once packed: readBlockTo fails on a longer one and sv_writeblock
// leaves it out.
constexpr int32_t kStridedBufferSize = 4096;

// Lives for the process; the compare buffer is scratch of one row.
struct SnapshotEngine
{
    uint8_t cmpstrbuf[kCompareBufferSize] = {};
    uint8_t strided[kStridedBufferSize] = {}; // one strided row packed
} se;

// A stride of 0 means tightly packed, as does a stride equal to the element size; such rows are
// copied in one piece.
bool isStrided(const SaveFieldSpec &sp)
{
    return sp.stride && sp.stride != sp.size;
}

// Packs a strided row's elements into the scratch buffer, or unpacks them from it.
const uint8_t *gatherRow(const SaveFieldSpec &sp, const uint8_t *data, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        memcpy(se.strided + (size_t)i * sp.size, data + (size_t)i * sp.stride, sp.size);
    return se.strided;
}

void scatterRow(const SaveFieldSpec &sp, uint8_t *data, int32_t count, const uint8_t *from)
{
    for (int32_t i = 0; i < count; i++)
        memcpy(data + (size_t)i * sp.stride, from + (size_t)i * sp.size, sp.size);
}

bool isHook(uint32_t flags)
{
    return (flags & (SV_LOADHOOK | SV_SAVEHOOK)) != 0;
}

bool isCompared(uint32_t flags)
{
    return (flags & SV_SKIPMASK) == 0;
}

// The count is read from its variable at the moment of the walk. On a load, the row that restores
// a count variable must therefore come before the rows that use it. Returns -1 for an unknown
// count kind, and a negative stored count is passed on as it is, so callers test for both.
int32_t rowCount(const SaveFieldSpec &sp)
{
    switch (sp.flags & SV_COUNTMASK)
    {
    case 0:
        return sp.count;
    case SV_COUNT16:
        return *(const int16_t *)sp.countPtr;
    case SV_COUNT32:
        return *(const int32_t *)sp.countPtr;
    default:
        return -1;
    }
}

bool countSourceValid(uint32_t flags)
{
    uint32_t c = flags & SV_COUNTMASK;
    return c == 0 || c == SV_COUNT16 || c == SV_COUNT32;
}

// For an SV_INDIRECT row, ptr is the address of a pointer that is followed anew on each walk, so a
// block allocated by an earlier load hook is found. The result may then be null.
uint8_t *rowData(const SaveFieldSpec &sp)
{
    if (sp.flags & SV_INDIRECT)
        return *(uint8_t *const *)sp.ptr;
    return (uint8_t *)sp.ptr;
}

// The row stores plainly in files: a literal count of at most svplainmax bytes.
bool storedPlain(const SaveFieldSpec &sp, int32_t count)
{
    // With svplainmax at 8, a single 4-byte value is stored plainly, while three of them (12
    // bytes) go through the compressor. A row with a variable count is compressed however small it
    // is, unless it is constant.
    return (sp.flags & SV_CONST) || ((sp.flags & SV_COUNTMASK) == 0 && (int64_t)count * sp.size <= svplainmax);
}

// A count read from a file or snapshot must fit the storage behind the row.
bool countFits(const SaveFieldSpec &sp, int32_t count)
{
    if ((sp.flags & SV_COUNTMASK) == 0)
        return true;
    // Literal counts come from the table itself; a variable count may just have been read, so it
    // is held against the capacity.
    return count <= sp.capacity;
}

// The first row of each table must be a string row: its text names the block in messages and also
// opens the block's diff record.
const char *blockName(const SaveFieldSpec *table)
{
    return (const char *)table[0].ptr;
}

void runHook(const SaveFieldSpec &sp)
{
    if (sp.hook)
        sp.hook();
}

int32_t readAll(const SvReader *r, void *buffer, int32_t length)
{
    return r->read(r->user, buffer, length);
}

// The group handle travels inside the user pointer itself, so a reader needs no storage of its
// own.
int32_t groupRead(void *user, void *buffer, int32_t length)
{
    return kread((GroupHandle)(intptr_t)user, buffer, length);
}

// Picks the unit in which a row is compared and patched: 8 for 8-byte elements, 4 for a 12-byte
// record, 2 for 6 bytes, 1 for 5 bytes. The width divides the element size, so units never
// straddle two elements.
uint32_t unitWidth(uint32_t size)
{
    if (size == 8)
        return 8;
    if (size % 4 == 0)
        return 4;
    if (size & 1)
        return 1;
    return 2;
}

// The all-ones index is kept free as the terminator. With 255 units the highest index is 254, so
// one byte is enough; 256 units would need index 255 and move to two bytes.
uint32_t indexWidth(int64_t units)
{
    return units < 256 ? 1 : units < 65536 ? 2 : 4;
}

// A wide value is cut to the width, so 0xFFFFFFFF is written as 0xFF, 0xFFFF or itself.
void putIndex(uint8_t *p, uint32_t width, uint32_t value)
{
    if (width == 1)
        *p = (uint8_t)value;
    else if (width == 2)
        writeLE16(p, (uint16_t)value);
    else
        writeLE32(p, value);
}

uint32_t getIndex(const uint8_t *p, uint32_t width)
{
    return width == 1 ? *p : width == 2 ? readLE16(p) : readLE32(p);
}

// Gives the number of bits in a diff's bitmap. It must count the same rows that the diff loops
// number with k, or the bitmap length and the row bits no longer agree.
int32_t comparedRows(const SaveFieldSpec *table)
{
    int32_t n = 0;
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
        n += isCompared(sp->flags) && !isHook(sp->flags);
    return n;
}

// Has three modes. Without a reader it copies the snapshot to live memory; with a reader and a
// cursor it reads into the snapshot and copies from there; with a reader alone it reads straight
// into live memory. Returns -1 at the first bad row, leaving the rows before it loaded.
int32_t readBlockTo(const SaveFieldSpec *table, const SvReader *reader, uint8_t **cursor, const uint8_t *end)
{
    const char *name = blockName(table);
    int32_t index = 0;
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++, index++)
    {
        const uint32_t f = sp->flags;
        // These rows are not held in the snapshot, so a walk without a file must pass over them
        // without moving the cursor.
        if (!reader && (f & (SV_STRING | SV_CONST | SV_NOSNAPSHOT)))
            continue;
        if (isHook(f))
        {
            // Load hooks run at their place in the table: the rows above are already in live
            // memory, those below are not. Save hooks are ignored here.
            if (f & SV_LOADHOOK)
            {
                svHookFailed = 0;
                runHook(*sp);
                if (svHookFailed)
                {
                    osdWriteFormatted("rsd: spec=%s, idx=%d: the data read is not sound.\n", name, index);
                    return -1;
                }
            }
            continue;
        }
        if (f & (SV_STRING | SV_CONST))
        {
            // Strings and constants are compared with what the file holds rather than loaded. A
            // mismatch shows that the stream is out of step or belongs to another table layout.
            int64_t want = (f & SV_STRING) ? (int64_t)strlen((const char *)sp->ptr) : (int64_t)sp->size * sp->count;
            if (want > kCompareBufferSize)
                return -1;
            int32_t got = readAll(reader, se.cmpstrbuf, (int32_t)want);
            if (got != want)
            {
                osdWriteFormatted("rsd: spec=%s, idx=%d:\n", name, index);
                osdWriteFormatted("    kread returned %d, expected %d.\n", got, (int32_t)want);
                return -1;
            }
            if (memcmp(se.cmpstrbuf, sp->ptr, (size_t)want))
            {
                osdWriteFormatted("rsd: spec=%s, idx=%d:\n", name, index);
                osdWriteFormatted("    sp->ptr and cmpstrbuf not identical!\n");
                return -1;
            }
            continue;
        }
        const int32_t count = rowCount(*sp);
        if (count < 0)
        {
            osdWriteFormatted("rsd: cnt<0... wtf?\n");
            return -1;
        }
        uint8_t *data = rowData(*sp);
        // sv_writeblock leaves out a row under the same condition, so nothing is taken from the
        // stream here. A pointer that was set at saving must be set again by this point.
        if (!data || !count)
            continue;
        if (!countFits(*sp, count))
        {
            osdWriteFormatted("rsd: spec=%s, idx=%d: count %d exceeds %d.\n", name, index, count, sp->capacity);
            return -1;
        }
        const int64_t bytes = (int64_t)count * sp->size;
        const bool snapshotted = cursor && *cursor && !(f & SV_NOSNAPSHOT);
        // Checked before reading, since the data may go directly into the snapshot. A cursor
        // without a snapshot end is refused as well.
        if (snapshotted && (!end || *cursor + bytes > end))
        {
            osdWriteFormatted("rsd: spec=%s, idx=%d: past the end of the snapshot.\n", name, index);
            return -1;
        }
        const bool strided = isStrided(*sp);
        if (strided && bytes > kStridedBufferSize)
            return -1;
        if (reader)
        {
            // Strided data goes to the scratch buffer first, because its elements lie apart in
            // live memory.
            uint8_t *dest = strided ? se.strided : snapshotted ? *cursor : data;
            const bool plain = storedPlain(*sp, count);
            int32_t got, want;
            if (plain)
            {
                want = (int32_t)bytes;
                got = readAll(reader, dest, want);
            }
            else
            {
                // The block reader reports elements, not bytes: 100 records of 12 bytes must
                // return 100, where a plain read would have to return 1200.
                want = count;
                // Cleared so that the message below does not print an error left by an earlier
                // call.
                errno = 0;
                got = blockReadCompressed(dest, (int32_t)sp->size, count, reader->user, reader->read);
            }
            if (got != want)
            {
                osdWriteFormatted("rsd: spec=%s, idx=%d, mem=%p\n", name, index, (void *)dest);
                osdWriteFormatted("     (%s): read %d, expected %d!\n", plain ? "uncompressed" : "compressed", got,
                                  want);
                if (got == -1)
                    osdWriteFormatted("     read: %s\n", strerror(errno));
                return -1;
            }
            if (strided)
                scatterRow(*sp, data, count, se.strided);
        }
        if (snapshotted)
        {
            memcpy(data, *cursor, (size_t)bytes);
            *cursor += bytes;
        }
    }
    return 0;
}

} // namespace

SvReader sv_groupReader(GroupHandle handle)
{
    return SvReader{(void *)(intptr_t)handle, groupRead};
}

// Adds up the snapshot bytes of one table with the counts as they stand now. A 4-byte count
// followed by 10 records of 12 bytes gives 124; the result changes when the count does.
int32_t sv_blocksize(const SaveFieldSpec *table)
{
    int64_t total = 0;
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
    {
        if (!isCompared(sp->flags) || isHook(sp->flags))
            continue;
        int32_t count = rowCount(*sp);
        if (count > 0)
            total += (int64_t)count * sp->size;
    }
    return (int32_t)total;
}

// Gives the largest diff record a table can produce: name, bitmap, and each row as if every unit
// had changed. Variable counts enter with their capacity, so the bound still holds when a count
// grows later.
int32_t sv_blockdiffbound(const SaveFieldSpec *table)
{
    int64_t total = (int64_t)strlen(blockName(table)) + (comparedRows(table) + 7) / 8;
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
    {
        if (!isCompared(sp->flags) || isHook(sp->flags))
            continue;
        int32_t count = (sp->flags & SV_COUNTMASK) ? sp->capacity : sp->count;
        if (count < 0)
            continue;
        if (count == 1 && (sp->size == 1 || sp->size == 2 || sp->size == 4 || sp->size == 8))
        {
            total += sp->size;
            continue;
        }
        const uint32_t w = unitWidth(sp->size);
        const int64_t n = (int64_t)count * sp->size / w;
        const uint32_t iw = indexWidth(n);
        // Each changed unit costs its index and its value, and the row ends with one terminator.
        // For 100 records of 12 bytes: 300 units of 4 bytes with 2-byte indexes, 300 * 6 + 2 =
        // 1802.
        total += n * (iw + w) + iw;
    }
    return (int32_t)total;
}

// Writes to the file, to the snapshot or to both; either may be null. The snapshot size is not
// checked here, so the caller's buffer must hold what the walk yields. Returns the cursor past the
// last byte stored.
uint8_t *sv_writeblock(const SaveFieldSpec *table, FILE *file, uint8_t *cursor)
{
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
    {
        const uint32_t f = sp->flags;
        if (isHook(f))
        {
            // A save hook prepares data for the rows below it, so it must run before they are
            // read, even when only the snapshot is filled.
            if (f & SV_SAVEHOOK)
                runHook(*sp);
            continue;
        }
        if (!file && (f & (SV_STRING | SV_CONST | SV_NOSNAPSHOT)))
            continue;
        if (f & SV_STRING)
        {
            fwrite(sp->ptr, 1, strlen((const char *)sp->ptr), file);
            continue;
        }
        const int32_t count = rowCount(*sp);
        if (count < 0)
        {
            osdWriteFormatted("wsd: cnt=%d, f=0x%x.\n", count, f);
            continue;
        }
        const uint8_t *data = rowData(*sp);
        if (!data || !count)
            continue;
        const size_t bytes = (size_t)count * sp->size;
        if (isStrided(*sp))
        {
            if (bytes > (size_t)kStridedBufferSize)
                continue;
            data = gatherRow(*sp, data, count);
        }
        if (file)
        {
            if (storedPlain(*sp, count))
                fwrite(data, 1, bytes, file);
            else
                fileWriteCompressed(data, (int32_t)sp->size, count, file);
        }
        if (cursor && !(f & (SV_CONST | SV_NOSNAPSHOT)))
        {
            memcpy(cursor, data, bytes);
            cursor += bytes;
        }
    }
    return cursor;
}

int32_t sv_readblock(const SaveFieldSpec *table, const SvReader *reader, uint8_t **cursor)
{
    // The end is that of svsnapshot, so a cursor passed in must point into that buffer.
    return readBlockTo(table, reader, cursor, svsnapshot ? svsnapshot + svsnapsiz : nullptr);
}

int32_t sv_readblock(const SaveFieldSpec *table, GroupHandle handle, uint8_t **cursor)
{
    SvReader r = sv_groupReader(handle);
    // A negative handle means no file: the state is then restored from the snapshot.
    return sv_readblock(table, handle < 0 ? nullptr : &r, cursor);
}

// Writes the block name, a bitmap with one bit per compared row, then the data of the rows whose
// bit is set. Changed values are copied into the snapshot as they are recorded, so the next diff
// is relative to this one. The cursors advance only on success, though rows already walked keep
// their new snapshot values.
int32_t sv_makeblockdiff(const SaveFieldSpec *table, uint8_t **snapCursor, uint8_t **diffCursor)
{
    const uint8_t *snapEnd = svsnapshot + svsnapsiz;
    const uint8_t *diffEnd = svdiff + svdiffsiz;
    uint8_t *p = *snapCursor, *d = *diffCursor;
    const char *name = blockName(table);
    const size_t nameLength = strlen(name);
    const int32_t rows = comparedRows(table);
    const int32_t bitmapBytes = (rows + 7) / 8;
    if (d + nameLength + bitmapBytes > diffEnd)
        return -1;
    memcpy(d, name, nameLength);
    d += nameLength;
    uint8_t *bitmap = d;
    // The bitmap is filled in while the rows are walked. Ten rows take two bytes, and row 9 is bit
    // 1 of the second.
    memset(bitmap, 0, (size_t)bitmapBytes);
    d += bitmapBytes;

    int32_t k = 0;
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
    {
        const uint32_t f = sp->flags;
        if (f & (SV_STRING | SV_CONST | SV_NOSNAPSHOT))
            continue;
        if (isHook(f))
        {
            // Hooks of either kind run here unless marked otherwise, so that the rows after them
            // compare prepared data.
            if (!(f & SV_NODIFFHOOK))
                runHook(*sp);
            continue;
        }
        const int32_t count = rowCount(*sp);
        if (count < 0)
        {
            osdWriteFormatted("csd: cnt=%d, f=0x%x\n", count, f);
            continue;
        }
        const int32_t row = k++;
        const uint8_t *live = rowData(*sp);
        const int64_t bytes = live ? (int64_t)count * sp->size : 0;
        // A count that grew since the snapshot was taken would walk past it.
        if (p + bytes > snapEnd)
        {
            osdWriteFormatted("csd: spec=%s, row %d passes the end of the snapshot.\n", name, row);
            return -1;
        }
        // A single value of a native width needs no index or terminator: its bit says that it
        // changed and the bare value follows. sv_applyblockdiff must use the same test.
        if (count == 1 && (sp->size == 1 || sp->size == 2 || sp->size == 4 || sp->size == 8))
        {
            if (live && memcmp(p, live, sp->size))
            {
                if (d + sp->size > diffEnd)
                    return -1;
                memcpy(p, live, sp->size);
                memcpy(d, live, sp->size);
                d += sp->size;
                bitmap[row >> 3] |= (uint8_t)(1 << (row & 7));
            }
            p += bytes;
            continue;
        }
        const uint32_t w = unitWidth(sp->size);
        const int64_t n = bytes / w;
        const uint32_t iw = indexWidth(n);
        // Most of the state is unchanged between diffs: whole runs of units are compared at once.
        constexpr int64_t kRunUnits = 64;
        for (int64_t u = 0; u < n; u++)
        {
            // Tested at multiples of 64 units, and only for whole runs. The skip adds 63 and the
            // loop adds one more, landing on the next multiple; a run with a change is walked unit
            // by unit.
            if (u % kRunUnits == 0 && u + kRunUnits <= n && !memcmp(p + u * w, live + u * w, (size_t)(kRunUnits * w)))
            {
                u += kRunUnits - 1;
                continue;
            }
            uint8_t *snap = p + u * w;
            const uint8_t *now = live + u * w;
            if (!memcmp(snap, now, w))
                continue;
            if (d + iw + w > diffEnd)
                return -1;
            memcpy(snap, now, w);
            putIndex(d, iw, (uint32_t)u);
            memcpy(d + iw, now, w);
            d += iw + w;
        }
        if (d + iw > diffEnd)
            return -1;
        // The terminator is written and the bit set even when no unit changed, so such a row still
        // costs its index width.
        putIndex(d, iw, 0xFFFFFFFFu);
        d += iw;
        bitmap[row >> 3] |= (uint8_t)(1 << (row & 7));
        p += bytes;
    }
    *snapCursor = p;
    *diffCursor = d;
    return 0;
}

// The counterpart of sv_makeblockdiff: patches the snapshot and leaves live memory alone. Returns
// 1 on damaged data, with both cursors left where they were.
int32_t sv_applyblockdiff(const SaveFieldSpec *table, uint8_t **snapCursor, uint8_t **diffCursor,
                          const uint8_t *diffEnd)
{
    const uint8_t *snapEnd = svsnapshot + svsnapsiz;
    uint8_t *p = *snapCursor, *d = *diffCursor;
    const char *name = blockName(table);
    const size_t nameLength = strlen(name);
    const int32_t bitmapBytes = (comparedRows(table) + 7) / 8;
    // The name must match, which catches a diff that is out of step with the tables before its
    // bitmap is used.
    if (d + nameLength + bitmapBytes > diffEnd || memcmp(d, name, nameLength))
        return 1;
    d += nameLength;
    const uint8_t *bitmap = d;
    d += bitmapBytes;

    // Rows are checked first and stored as they go: a damaged record fails the block, the rows before it applied.
    int32_t k = 0;
    for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
    {
        const uint32_t f = sp->flags;
        if (!isCompared(f) || isHook(f))
            continue;
        if (!countSourceValid(f))
            return 1;
        const int32_t count = rowCount(*sp);
        if (count < 0)
            return 1;
        const int32_t row = k++;
        const int64_t bytes = rowData(*sp) ? (int64_t)count * sp->size : 0;
        if (p + bytes > snapEnd)
            return 1;
        if (!(bitmap[row >> 3] & (1 << (row & 7))))
        {
            // An unchanged row has no bytes in the diff, but the snapshot cursor must still pass
            // it.
            p += bytes;
            continue;
        }
        if (count == 1 && (sp->size == 1 || sp->size == 2 || sp->size == 4 || sp->size == 8))
        {
            if (d + sp->size > diffEnd)
                return 1;
            if (bytes)
                memcpy(p, d, sp->size);
            d += sp->size;
            p += bytes;
            continue;
        }
        const uint32_t w = unitWidth(sp->size);
        const int64_t n = bytes / w;
        const uint32_t iw = indexWidth(n);
        // Must equal what putIndex leaves of 0xFFFFFFFF at this width.
        const uint32_t terminator = iw == 1 ? 0xFF : iw == 2 ? 0xFFFF : 0xFFFFFFFFu;
        for (;;)
        {
            if (d + iw > diffEnd)
                return 1;
            const uint32_t u = getIndex(d, iw);
            d += iw;
            if (u == terminator)
                break;
            // The index comes from the diff, so it is held against the row's unit count before it
            // becomes an offset.
            if ((int64_t)u >= n || d + w > diffEnd)
                return 1;
            memcpy(p + (int64_t)u * w, d, w);
            d += w;
        }
        p += bytes;
    }
    *snapCursor = p;
    *diffCursor = d;
    return 0;
}

uint8_t *sv_writeplayerblocks(FILE *file, uint8_t *snapshot)
{
    sv_preparetables();
    uint8_t *p = snapshot;
    for (const SaveFieldSpec *table : svTables)
        p = sv_writeblock(table, file, p);
    return p;
}

// Loads the tables in order and stops at the first failure, with a code that tells which table
// failed; -7 means that all were read but the state did not pass validation.
int32_t doloadplayer2(const SvReader *reader, uint8_t **cursor)
{
    sv_preparetables();
    static const int32_t codes[SV_TABLES] = {-2, -4, -5, -6};
    int32_t result = 0;
    for (int32_t t = 0; t < SV_TABLES && !result; t++)
        if (sv_readblock(svTables[t], reader, cursor))
            result = codes[t];
#if THORNVEL_GL
    // Done on failure too, since part of the live state may already have been overwritten.
    changeCountersBumpAll();
#endif
    if (result)
        return result;
    return sv_validatestate() ? -7 : 0;
}

int32_t doloadplayer2(GroupHandle handle, uint8_t **cursor)
{
    SvReader r = sv_groupReader(handle);
    return doloadplayer2(handle < 0 ? nullptr : &r, cursor);
}

// svsnapsiz is kept: sv_allocbuffers calls this first and then sizes the new buffers with it.
void sv_freebuffers(void)
{
    free(svsnapshot);
    free(svstartsnapshot);
    free(svdiff);
    svsnapshot = svstartsnapshot = svdiff = nullptr;
    svdiffsiz = 0;
}

void sv_allocbuffers(bool withStartSnapshot)
{
    sv_freebuffers();
    int64_t bound = 0;
    for (const SaveFieldSpec *table : svTables)
        bound += sv_blockdiffbound(table);
    svdiffsiz = (int32_t)bound;
    // At least one byte is asked for, because elsewhere a null snapshot pointer means that there
    // are no buffers.
    const size_t snap = svsnapsiz > 0 ? (size_t)svsnapsiz : 1;
    svsnapshot = (uint8_t *)memoryAlloc(snap);
    if (withStartSnapshot)
        svstartsnapshot = (uint8_t *)memoryAlloc(snap);
    svdiff = (uint8_t *)memoryAlloc((size_t)svdiffsiz);
}

// Builds a diff of all tables in svdiff and returns its length, or -1. A walk that ends off the
// snapshot's end without overrunning it is reported, but the diff is still returned.
int32_t sv_makediff(void)
{
    if (!svsnapshot || !svdiff)
        return -1;
    sv_preparetables();
    uint8_t *p = svsnapshot, *d = svdiff;
    for (const SaveFieldSpec *table : svTables)
        if (sv_makeblockdiff(table, &p, &d))
        {
            osdWriteFormatted("sv_writediff: the state no longer fits the snapshot.\n");
            return -1;
        }
    if (p != svsnapshot + svsnapsiz)
        osdWriteFormatted("sv_writediff: dump+siz=%p, p=%p!\n", (void *)(svsnapshot + svsnapsiz), (void *)p);
    return (int32_t)(d - svdiff);
}

int32_t sv_writediff(FILE *file)
{
    const int32_t diffSize = sv_makediff();
    if (diffSize < 0)
        return -1;
    // The stored size is that of the unpacked diff, also when the data after it is compressed.
    uint8_t head[8] = {'d', 'I', 'f', 'F'};
    writeLE32(head + 4, (uint32_t)diffSize);
    fwrite(head, 1, 8, file);
    if (svdiffpacked)
        fileWriteCompressed(svdiff, 1, diffSize, file);
    else
        fwrite(svdiff, 1, (size_t)diffSize, file);
    return diffSize;
}

// Returns 0 when both cursors end exactly at their ends, -3 minus the table index for a damaged
// block, otherwise 1 (snapshot), 2 (diff) or 3 (both) for a wrong end.
int32_t sv_applydiff(int32_t diffSize)
{
    uint8_t *p = svsnapshot, *d = svdiff;
    const uint8_t *diffEnd = svdiff + diffSize;
    for (int32_t t = 0; t < SV_TABLES; t++)
        if (sv_applyblockdiff(svTables[t], &p, &d, diffEnd))
            return -3 - t;
    const bool snapWrong = p != svsnapshot + svsnapsiz, diffWrong = d != diffEnd;
    if (!snapWrong && !diffWrong)
        return 0;
    osdWriteFormatted("sv_readdiff: p=%p, svsnapshot+svsnapsiz=%p; d=%p, svdiff+diffsiz=%p", (void *)p,
                      (void *)(svsnapshot + svsnapsiz), (void *)d, (void *)diffEnd);
    return snapWrong && diffWrong ? 3 : snapWrong ? 1 : 2;
}

int32_t sv_readdiff(const SvReader *reader)
{
    if (!svsnapshot || !svdiff)
        return -1;
    // Reading starts at the size, so the caller must already have consumed the four tag bytes that
    // sv_writediff puts before it.
    uint8_t size[4];
    if (readAll(reader, size, 4) != 4)
        return -1;
    const int32_t diffSize = (int32_t)readLE32(size);
    // The size comes from the file: no diff of these tables is larger than the buffer.
    if (diffSize < 0 || diffSize > svdiffsiz)
        return -2;
    int32_t got = svdiffpacked ? (diffSize ? blockReadCompressed(svdiff, 1, diffSize, reader->user, reader->read) : 0)
                               : readAll(reader, svdiff, diffSize);
    if (got != diffSize)
        return -2;
    return sv_applydiff(diffSize);
}

int32_t sv_readdiff(GroupHandle handle)
{
    SvReader r = sv_groupReader(handle);
    return sv_readdiff(&r);
}

// Copies the snapshot to live memory, running the load hooks on the way. With fromStart, the
// snapshot is first reset to the start snapshot if there is one, and the derived state is rebuilt
// at the end.
int32_t sv_updatestate(bool fromStart)
{
    if (!svsnapshot)
        return -2;
    if (fromStart && svstartsnapshot)
        memcpy(svsnapshot, svstartsnapshot, (size_t)svsnapsiz);
    sv_preparetables();
    uint8_t *p = svsnapshot;
    static const int32_t codes[SV_TABLES] = {-2, -4, -5, -6};
    for (int32_t t = 0; t < SV_TABLES; t++)
        if (readBlockTo(svTables[t], nullptr, &p, svsnapshot + svsnapsiz))
            return codes[t];
#if THORNVEL_GL
    changeCountersBumpAll();
#endif
    if (p != svsnapshot + svsnapsiz)
    {
        osdWriteFormatted("sv_updatestate: ptr-(snapshot end)=%d\n", (int32_t)(p - (svsnapshot + svsnapsiz)));
        return -9;
    }
    if (sv_validatestate())
        return -7;
    if (fromStart)
        G_RestoreAfterLoad(false);
    return 0;
}

// Shifts a pointer field in count records between address and offset: flag 1 adds delta, otherwise
// it is subtracted. With delta 0x1000, 0x1030 becomes 0x30; adding 0x5000 later gives 0x5030. Flag
// 2 leaves zeros alone, so delta must then not turn a real pointer into 0. Returns the address
// after the last record.
uint8_t *sv_rebasestrided(uint8_t *first, int32_t count, int32_t stride, intptr_t delta, int32_t flags)
{
    uint8_t *p = first;
    for (int32_t i = 0; i < count; i++, p += stride)
    {
        intptr_t v;
        // Copied through a local so that the field need not be aligned.
        memcpy(&v, p, sizeof(v));
        if ((flags & 2) && !v)
            continue;
        v = (flags & 1) ? v + delta : v - delta;
        memcpy(p, &v, sizeof(v));
    }
    return first + (intptr_t)count * stride;
}

uint8_t *sv_rebasearray(uint8_t *first, int32_t count, intptr_t delta, int32_t flags)
{
    return sv_rebasestrided(first, count, (int32_t)sizeof(intptr_t), delta, flags);
}

// ---- the whole image ----

namespace
{

int64_t rowImageBytes(const SaveFieldSpec &sp)
{
    // Count-sourced rows keep their whole capacity, so that the image does not depend on a count.
    int64_t count = (sp.flags & SV_COUNTMASK) ? sp.capacity : sp.count;
    return count * sp.size;
}

// Walks every row in table order: the hooks of the one kind run in place, every data row (files-only rows
// included) goes to fn.
template <typename Fn> void walkRows(uint32_t hookBit, Fn fn)
{
    for (const SaveFieldSpec *table : svTables)
        for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
        {
            if (isHook(sp->flags))
            {
                if (sp->flags & hookBit)
                    runHook(*sp);
                continue;
            }
            if (!(sp->flags & (SV_STRING | SV_CONST)))
                fn(*sp);
        }
}

} // namespace

// Buffer size needed by sv_captureimage and sv_restoreimage; it follows from the tables alone, not
// from the current counts.
int32_t sv_imagesize(void)
{
    int64_t total = 0;
    for (const SaveFieldSpec *table : svTables)
        for (const SaveFieldSpec *sp = table; sp->flags != SV_END; sp++)
            if (!isHook(sp->flags) && !(sp->flags & (SV_STRING | SV_CONST)))
                total += rowImageBytes(*sp);
    return (int32_t)total;
}

// Fills the image in table order, running the save hooks on the way. A row without storage is
// written as zeros, so that later rows keep their offsets.
void sv_captureimage(uint8_t *image)
{
    sv_preparetables();
    walkRows(SV_SAVEHOOK,
             [&](const SaveFieldSpec &sp)
             {
                 const int64_t bytes = rowImageBytes(sp);
                 const uint8_t *data = rowData(sp);
                 if (data && isStrided(sp))
                     memcpy(image, gatherRow(sp, data, (int32_t)(bytes / sp.size)), (size_t)bytes);
                 else if (data)
                     memcpy(image, data, (size_t)bytes);
                 else
                     memset(image, 0, (size_t)bytes);
                 image += bytes;
             });
}

void sv_restoreimage(const uint8_t *image)
{
    sv_preparetables();
    // The override is held at 0 while the load hooks run and put back afterwards.
    const uint8_t aim = svLocalAimOverride;
    svLocalAimOverride = 0;
    walkRows(SV_LOADHOOK,
             [&](const SaveFieldSpec &sp)
             {
                 const int64_t bytes = rowImageBytes(sp);
                 uint8_t *data = rowData(sp);
                 if (data && isStrided(sp))
                     scatterRow(sp, data, (int32_t)(bytes / sp.size), image);
                 else if (data)
                     memcpy(data, image, (size_t)bytes);
                 // Advances even for a row that has no storage now, matching the zeros captured
                 // for it.
                 image += bytes;
             });
    svLocalAimOverride = aim;
    // walkRows does not stop for a failed hook, so a mark set during this walk is dropped here.
    svHookFailed = 0;
#if THORNVEL_GL
    changeCountersBumpAll();
#endif
}

// Chains one CRC through the data rows in table order, files-only rows included. It uses the
// current counts instead of the capacities, so leftover bytes beyond a count do not change the
// hash.
uint32_t sv_statehash(void)
{
    sv_preparetables();
    uint32_t crc = 0;
    walkRows(SV_SAVEHOOK,
             [&](const SaveFieldSpec &sp)
             {
                 const uint8_t *data = rowData(sp);
                 const int32_t count = rowCount(sp);
                 if (data && count > 0 && isStrided(sp))
                     data = gatherRow(sp, data, count);
                 if (data && count > 0)
                     crc = crc32OfBuffer(data, (size_t)count * sp.size, crc);
             });
    return crc;
}
