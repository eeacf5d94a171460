// The state snapshot engine: field-spec tables written to files, kept as an in-memory snapshot, diffed and
// restored.
#pragma once

#include "cache1d.h"

#include <cstdint>
#include <cstdio>

// Row flags.
enum : uint32_t
{
    SV_INDIRECT = 0x1,     // ptr holds the address of a pointer to the data; a null pointer empties the row
    SV_STRING = 0x2,       // ptr is a text written without terminator and compared when read
    SV_CONST = 0x4,        // written as is and compared when read
    SV_COUNT16 = 0x10,     // countPtr addresses a signed 16-bit count
    SV_COUNT32 = 0x20,     // countPtr addresses a signed 32-bit count
    SV_COUNTMASK = 0x78,   // the count source; any value but 0, 0x10 and 0x20 makes the count -1
    SV_LOADHOOK = 0x80,    // hook run when the table is read
    SV_SAVEHOOK = 0x100,   // hook run when the table is written
    SV_NODIFFHOOK = 0x200, // the hook does not run while a diff is made
    SV_NOSNAPSHOT = 0x400, // files only: no room in the snapshot, never diffed
    SV_SKIPMASK = 0x586,   // rows that are neither snapshotted nor compared
    SV_END = 0x70000000,   // ends a table
};

// One row of a table. Rows live in memory only, so the pointers stay pointers; capacity bounds a count read from
// a file or a snapshot (rows with a count source only).
struct SaveFieldSpec
{
    uint32_t flags;
    const void *ptr;      // the data, the text, or the address of the data's pointer
    void (*hook)(void);   // hook rows
    uint32_t size;        // bytes per element
    int32_t count;        // literal count
    const void *countPtr; // count source 0x10 or 0x20
    int32_t capacity;     // the most elements the storage holds
    uint32_t stride;      // files-only rows: bytes between elements in memory when not size (0: size)
};

// The four tables in walking order.
constexpr int32_t SV_TABLES = 4;
extern const SaveFieldSpec *const svTables[SV_TABLES];

// ---- engine state ----
extern uint8_t *svsnapshot, *svstartsnapshot, *svdiff;
extern int32_t svsnapsiz;
// The diff buffer's size: the worst diff the tables can make (it may exceed svsnapsiz).
extern int32_t svdiffsiz;
extern uint8_t svplainmax;
extern uint8_t svdiffpacked;

// A reader of the bytes of a file: kread on a group file by default.
struct SvReader
{
    void *user;
    int32_t (*read)(void *user, void *buffer, int32_t length);
};
// A reader over an open group-file handle.
SvReader sv_groupReader(GroupHandle handle);

// ---- tables ----
// Before the tables are walked: points the indirect rows at the live arrays and sets the values that the tables
// carry in another form than the world keeps them.
void sv_preparetables(void);
// Sum of count x size over the snapshotted data rows with a positive count.
int32_t sv_blocksize(const SaveFieldSpec *table);
// The worst diff the table can make, counts at their capacities.
int32_t sv_blockdiffbound(const SaveFieldSpec *table);
// Writes the table to the file and/or the snapshot cursor; the advanced cursor.
uint8_t *sv_writeblock(const SaveFieldSpec *table, FILE *file, uint8_t *cursor);
// Reads the table from the reader (null: from the snapshot alone); 0, or -1. The snapshot cursor (may be null)
// advances and never passes svsnapshot + svsnapsiz.
int32_t sv_readblock(const SaveFieldSpec *table, const SvReader *reader, uint8_t **cursor);
int32_t sv_readblock(const SaveFieldSpec *table, GroupHandle handle, uint8_t **cursor);
// Writes the block diff at the diff cursor; 0, or -1 when a row would pass the snapshot or the diff buffer.
int32_t sv_makeblockdiff(const SaveFieldSpec *table, uint8_t **snapCursor, uint8_t **diffCursor);
// Applies a block diff whose body ends at diffEnd; 0, or 1 when it does not fit the table.
int32_t sv_applyblockdiff(const SaveFieldSpec *table, uint8_t **snapCursor, uint8_t **diffCursor,
                          const uint8_t *diffEnd);

// The four tables into the file and the snapshot buffer (either may be null); the end of the written snapshot.
uint8_t *sv_writeplayerblocks(FILE *file, uint8_t *snapshot);
// The four tables from the reader; 0, or -2, -4, -5, -6 by failing table, -7 when the state read is not sound.
int32_t doloadplayer2(const SvReader *reader, uint8_t **cursor);
int32_t doloadplayer2(GroupHandle handle, uint8_t **cursor);

// ---- buffers, diffs and restores ----
void sv_allocbuffers(bool withStartSnapshot);
void sv_freebuffers(void);
// Diff of the live state against svsnapshot, written as a diff block; the diff size D, or -1 when the snapshot
// no longer fits the tables (nothing is written then).
int32_t sv_writediff(FILE *file);
// Makes the diff into svdiff without writing it; D or -1.
int32_t sv_makediff(void);
// Reads one diff block after its "dIfF" tag and applies it to svsnapshot; 0, -1 .. -6, or 1 .. 3.
int32_t sv_readdiff(const SvReader *reader);
int32_t sv_readdiff(GroupHandle handle);
// Applies a diff body of D bytes held in svdiff; 0, -3 .. -6 or 1 .. 3 as sv_readdiff.
int32_t sv_applydiff(int32_t diffSize);
// Copies the snapshot (the start snapshot first when asked) into the live state; 0, -2, -4, -5, -6, -7 (the
// state is not sound) or -9.
int32_t sv_updatestate(bool fromStart);

// Adds (flags bit 0) or subtracts delta from count pointer-sized fields stride bytes apart; bit 1 leaves zeros.
uint8_t *sv_rebasestrided(uint8_t *first, int32_t count, int32_t stride, intptr_t delta, int32_t flags);
uint8_t *sv_rebasearray(uint8_t *first, int32_t count, intptr_t delta, int32_t flags);

// ---- checks, hashes and keeping the running state ----
// 0 when every index of the live state that the game follows is inside its array, else -1 after a message.
int32_t sv_validatestate(void);
// A CRC-32 over every data row of the four tables (files-only rows included).
uint32_t sv_statehash(void);
// The size of the whole image of every data row, files-only rows included.
int32_t sv_imagesize(void);
// Copies every data row into the image (save hooks run first); and back (load hooks run after).
void sv_captureimage(uint8_t *image);
void sv_restoreimage(const uint8_t *image);

// Set by the savegame loader: the local player's auto-aim follows "cl_autoaim" after the players are read.
extern uint8_t svLocalAimOverride;
// Set by a load hook that found the data unsound; the read fails.
extern uint8_t svHookFailed;
#if THORNVEL_GL
// The model animation clock in milliseconds; null until the model code exists (the clock is then 0).
extern int32_t (*svModelAnimClock)(void);
#endif
