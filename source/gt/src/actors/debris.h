// Bursts of small loose sprites: glass shards, fluttering paper and money, gibs.
#pragma once

#include <cstdint>

// Each takes the source sprite and a piece count; a count of 0 or less spawns nothing. Every piece is a loose
// sprite (status 5) owned by the source. The draws of the gameplay generator follow the listed order exactly.

// Glass along a wall (wall 0 or above) or around the sprite (wall -1).
void Spawn_GlassShards(int sprite, int wall, int count);
// The same with a random palette per shard.
void Spawn_ColoredGlassShards(int sprite, int wall, int count);
// The same with the single tile POPCORN.
void Spawn_SingleTileShards(int sprite, int wall, int count);
// A burst of glass at the sprite.
void Spawn_LotsOfGlass(int sprite, int count);
// Glass falling from the ceiling of a sector.
void Spawn_FallingCeilingShards(int sprite, int16_t sector, int count);
// Pieces of the tile that flutter down (money, mail and paper).
void Spawn_FlutteringPieces(int sprite, int16_t tile, int count);
// Gibs of the tile thrown from an actor.
void Actor_ScatterGuts(int sprite, int16_t tile, int count);
// Gibs of the tile from a crushed actor.
void Actor_SpillGuts(int sprite, int16_t tile, int count);
// One scrap piece flung from the sprite (seven draws); the new sprite, or -1 for a sprite not in use.
int Spawn_ScrapPiece(int sprite);
