// Taunt banks (RTS files): the bank the running game uses by default and the bank in use.
#pragma once

#include <cstdint>

// The default bank name for the running game's GameFlags.
const char *Rts_DefaultFileName(void);
// Makes the named bank the one in use (taunts play from it once the sound layer loads it).
void Rts_LoadBank(const char *fileName);
// The bank in use, "" for none.
extern char g_rtsBankName[256];
// The cache lock byte of a lump of the bank in use, null while the bank holds no such lump.
uint8_t *Rts_LumpLock(int32_t lump);
