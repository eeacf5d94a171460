// Taunt banks (RTS files): the bank the running game uses by default and the bank in use.
#pragma once

// The default bank name for the running game's GameFlags.
const char *Rts_DefaultFileName(void);
// Makes the named bank the one in use (taunts play from it once the sound layer loads it).
void Rts_LoadBank(const char *fileName);
// The bank in use, "" for none.
extern char g_rtsBankName[256];
