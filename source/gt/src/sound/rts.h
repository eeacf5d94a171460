// Taunt banks (RTS files): the bank the running game uses by default.
#pragma once

// The default bank name for the running game's GameFlags.
const char *Rts_DefaultFileName(void);
