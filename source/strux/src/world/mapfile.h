// Map files of versions 7 to 9: the reader (checked, all or nothing) and the writer.
#pragma once

#include "maprecords.h"

#include <cstdint>

// The version last read or written.
extern int32_t mapVersion;
// MD4 digest of the whole file last read: the identity of the loaded map.
extern uint8_t mapMd4[16];
// Set by the clip-map loader while it loads its maps (the reader then keeps the sprite extensions).
extern int32_t clipMapLoading;
// Sectors the game's overhead map shows: set by the game, cleared by the map reader.
extern uint8_t automapSectorSeen[MAX_SECTORS / 8];
// The screen-tile identifier that the game's weapon drawing sets and the screen-tile drawer reads; the map
// reader resets it.
extern int32_t rotatespriteUniqueId;

// Results of the reader and the writer.
constexpr int MAP_ERROR_OPEN = -1;    // the file cannot be opened (or, saving, created or written)
constexpr int MAP_ERROR_VERSION = -2; // no version word, or not 7, 8 or 9
constexpr int MAP_ERROR_LIMITS = -3;  // a count over its version's limit
constexpr int MAP_ERROR_DAMAGED = -4; // records short or indices out of range

// Load flags: bits 0-1 the group-file open mode; 8 skips the map's console script and tile files.
constexpr uint8_t MAP_LOAD_NO_EXTRAS = 8;

// The host's hook when set, else mapLoadFile.
int mapLoad(const char *name, uint8_t flags, WorldPosition *start, int16_t *angle, int16_t *sector);
// Reads the map into the world: the number of sprites the file marked free, or a MAP_ERROR code, in which
// case the world, mapVersion and mapMd4 are as they were.
int mapLoadFile(const char *name, uint8_t flags, WorldPosition *start, int16_t *angle, int16_t *sector);
// The same over a file's bytes already in memory (the name gives the script and tile file names).
int mapLoadFromMemory(const uint8_t *data, int32_t length, const char *name, uint8_t flags, WorldPosition *start,
                      int16_t *angle, int16_t *sector);
// Resets the lists and marks and takes the start from the 22-byte header (the angle masked to 0..2047).
void mapReadHeader(const uint8_t *header, WorldPosition *start, int16_t *angle, int16_t *sector);
// Repairs or removes one loaded sprite with a console message.
void mapValidateSprite(int32_t sprite);
// Links the loaded sprites in place and finds the start sector; the number the file marked free.
int mapFixupSprites(const WorldPosition *start, int16_t *sector, int32_t count);
// The host's hook when set, else writes the world in the lowest version that holds it; 0 or MAP_ERROR_OPEN.
int mapSave(const char *name, const WorldPosition *start, int16_t angle, int16_t sector);
