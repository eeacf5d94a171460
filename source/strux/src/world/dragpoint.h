// Moving a map point together with every wall that shares it.
#pragma once

#include <cstdint>

// Sets the point of the wall and of every wall sharing it (stacked levels included) to (x, y).
// Flag bit 0 keeps the walls touched by earlier calls marked, so they are not moved twice.
void dragpoint(int16_t wall, int32_t x, int32_t y, uint8_t flags);
