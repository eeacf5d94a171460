// The tile sheet packer: a guillotine packer that gives every indexed tile a rectangle on one of the square sheets.
#pragma once

#include <cstdint>

enum : int32_t
{
    SHEET_MAX_SHEETS = 64,
    SHEET_MAX_ITEMS = 30721, // id 0 the 2 x 2 blank, id t + 1 tile t
    SHEET_RING_SIZE = 30720,
};

struct SheetPlacement
{
    int32_t sheet, x, y, width, height;
};

// Adds an item to place; ignored for a zero side, an id above 30,720 or a full item list.
void glpoly_sheetAddItem(int32_t id, uint32_t width, uint32_t height);
// Makes sheet a's root a free node of width x height at (0, 0); a outside 0..63 is ignored.
void glpoly_sheetSetRoot(int32_t sheet, uint32_t width, uint32_t height);
// Packs the waiting items into sheet a, largest side first; low byte 1 when nothing waits any more, else 0
// (0 for a sheet above 63).
int32_t glpoly_sheetPack(int32_t sheet);
// 1 and the item's placement (when out is set) when the id is placed, else 0.
int32_t glpoly_sheetLookup(int32_t id, SheetPlacement *out);
// Empties the deferred ring.
void glpoly_sheetClearQueue(void);
// Forgets every item, node and placement (a fresh packer).
void glpoly_sheetReset(void);
