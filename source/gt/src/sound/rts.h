// Taunt banks (RTS files): the default bank of each game, the bank's directory, its lumps read into the cache
// on their first play, and the taunts the function keys and the network play.
#pragma once

#include <cstdint>

// One directory entry as the file holds it.
struct RtsFileEntry
{
    int32_t offset; // of the lump's data from the start of the file
    int32_t size;
    char name[8]; // NUL-padded, not always NUL-terminated
};
static_assert(sizeof(RtsFileEntry) == 16);

// A lump of the loaded bank.
struct RtsLump
{
    char name[9];     // up to 8 characters
    int32_t handle;   // the bank file, open for the whole run
    int32_t position; // of the data in the file
    int32_t size;     // 0 for a lump whose data lie outside the file
};

// Game tics during which no taunt may start (the game tic counts it down).
constexpr int32_t RTS_COOL_DOWN = 7;

// The default bank name for the running game's GameFlags.
const char *Rts_DefaultFileName(void);
// Loads the bank's directory; without the file there is no bank. A bank that is too short, not "IWAD" or
// whose directory lies outside the file is refused with a message.
void Rts_LoadBank(const char *fileName);
// 1 while a bank with lumps is loaded.
int32_t Rts_IsLoaded(void);
// The lump count of the loaded bank, 0 for none.
int32_t Rts_LumpCount(void);
// The lump of entry (taunt - 1) + 1 = taunt, or null outside the bank.
const RtsLump *Rts_Lump(int32_t entry);
// Bytes of entry i + 1, 0 outside the bank.
int32_t Rts_LumpSize(int32_t i);
// The data of entry i + 1, read into the cache and locked (200 and up); null outside the bank.
uint8_t *Rts_FetchLump(int32_t i);
// Plays taunt n (1-based) for the local player (local 1) or one received from the network (0). 1 when it
// started (also when the mixer then failed it), 0 when refused.
int32_t Rts_PlayLump(int32_t n, int32_t local);
// The name of the loaded bank, "" for none.
extern char g_rtsBankName[256];
// The cache lock byte of a lump of the loaded bank, null for none.
uint8_t *Rts_LumpLock(int32_t lump);
