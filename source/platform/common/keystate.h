// The key states, the ring of pressed keys and the typed-character queue that both platform layers' event pumps
// fill and the console and game read.
#pragma once

#include <cstdint>

// Sets the key's state and, when pressed, puts it on the ring of pressed keys.
void inputRecordKey(int32_t code, int32_t pressed);
// Clears every key that is down, calling the key callback with 0 for each.
void inputReleaseAllKeys(void);
// 1 while the character queue has room: it is full when head + 1 (mod 64) reaches the tail.
int inputCharQueueHasRoom(void);
// Queues a character; a full queue drops it.
void inputCharQueuePut(uint8_t c);
