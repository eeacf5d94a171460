// Map hacks (.mhk): per-sprite drawing adjustments attached to one map without changing the map file.
#pragma once

#include <cstddef>
#include <cstdint>

// Clears every sprite's extension and smoothing record, then applies the file's directives; 0 when the file
// was opened, -1 when it cannot be.
int mhkParseFile(const char *name);
// Writes the map's name with the extension ".mhk" into the buffer (size bytes; a null map keeps the buffer's
// name) and parses that file; failing that, parses the file that a "mapinfo" record names for the loaded map's
// digest. Prints "Loaded map hack file" after a successful parse.
void mhkLoadForMap(char *buffer, size_t size, const char *mapName);
