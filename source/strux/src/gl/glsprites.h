// GL sprites: face, wall and floor sprites of the masked pass as single polygons for the polygon drawer, with
// the bound model or voxel drawn in their place, and the cache of the wall each wall sprite lies on.
#pragma once

#include <cstdint>

enum : int32_t
{
    GLPOLY_SPRITE_CACHE = 16384, // one entry per map sprite; display copies of higher owners are not cached
    GLPOLY_SPRITE_EXT_LAST = 16639,
};

// Lives for the whole run; the map loader empties it. A zeroed entry counts as not cached.
struct GlSpriteWallEntry
{
    int32_t wallCount;   // the wall's change counter when stored
    int32_t spriteCount; // the sprite's change counter when stored
    int16_t wall;        // 0 nothing stored, -1 no wall near, else the wall
    int8_t distance;     // Manhattan distance 0..4 to that wall
};
extern GlSpriteWallEntry glpoly_spriteWallCache[GLPOLY_SPRITE_CACHE];

// What the last glpoly_renderSprite decided (tests read it).
struct GlSpriteReport
{
    int32_t wallSearches; // wall searches since the counter was last cleared
    int32_t wall;         // the wall a wall sprite was found on (-1 none)
    int32_t pushed;       // 1 when a wall sprite was pushed off its wall
    double nudge;         // f, the depth nudge of face and wall sprites
    int32_t drawnAs;      // 0 nothing, 1 flat, 2 model, 3 voxel
};
extern GlSpriteReport glpoly_spriteReport;

// Where the sprite polygons go; the polygon drawer unless a test records them.
extern void (*glpoly_spriteSink)(const float *xy, int32_t count, int32_t method);

// Draws slot index of renderSpriteOrder, then leaves source-alpha blending and GL_LESS depth testing.
void glpoly_renderSprite(int32_t index);
// The state switch around the masked pass's 0x400 sprites: nothing to do in this renderer.
void glpoly_setSpriteState(int32_t after);
void glpoly_resetSpriteCache(void);
// Whether segment (a, b)-(c, d) crosses segment (e, f)-(g, h), in the engine's 32-bit arithmetic.
int32_t glpoly_segmentsCross(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h);
// The clamped extension record of a display sprite's owner (screen models use the entries from 16384).
struct SpriteExt;
SpriteExt &glpoly_spriteExtOf(int32_t owner);
