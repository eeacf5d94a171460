// The actor mover: awake actors (status 1) and the special lists walked before them.
#pragma once

void G_MoveActors(void);

#include <cstdint>

// HT: the slot machines' prizes given on this level, bits 1, 2, 4 and 8; cleared at level entry.
extern uint8_t g_slotMachinePrizes;
