// The key states, the ring of pressed keys and the typed-character queue that both platform layers' event pumps
// fill and the console and game read.
#pragma once

#include <cstdint>

// Sets the key's state and, when pressed, puts it on the ring of pressed keys.
void inputRecordKey(int32_t code, int32_t pressed);
// A key let go: up at once, or, when no frame has been shown nor a tic's input taken since it went down, at the
// first event pump after one has (inputKeysSeen). Screens that read the key states once a frame (the menus) then
// see a press that came and went between two of their reads.
void inputReleaseKey(int32_t code);
// A key reported down while it is down (a repeat, or pressed again before its release took effect): a release
// held back is dropped.
void inputKeepKeyDown(int32_t code);
// At the start of an event pump: the releases held back until the keys were seen take effect.
void inputApplyHeldReleases(void);
// Clears every key that is down, calling the key callback with 0 for each.
void inputReleaseAllKeys(void);
// 1 while the character queue has room: it is full when head + 1 (mod 64) reaches the tail.
int inputCharQueueHasRoom(void);
// Queues a character; a full queue drops it.
void inputCharQueuePut(uint8_t c);
