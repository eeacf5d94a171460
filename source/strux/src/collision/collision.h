// Collision and spatial queries: sliding movement, push-out, vertical bounds, ray traces, sight and tag searches.
#pragma once

#include "maprecords.h"

#include <cstdint>

// Hit codes: 0x4000 + sector (a ceiling or floor), 0x8000 + wall, 0xC000 + sprite.
constexpr int32_t HIT_SECTOR = 0x4000;
constexpr int32_t HIT_WALL = 0x8000;
constexpr int32_t HIT_SPRITE = 0xC000;

// A cliptype holds the blocking wall cstat bits in its low 16 bits and the blocking sprite cstat bits above.
static inline uint32_t clipTypeMake(uint16_t wallMask, uint16_t spriteMask)
{
    return (uint32_t)wallMask | (uint32_t)spriteMask << 16;
}

#if THORNVEL_GL
constexpr int32_t CLIP_MAX_LINES = 1024;
#else
constexpr int32_t CLIP_MAX_LINES = 2048;
#endif
constexpr int32_t CLIP_MAX_SECTORS = 512;

struct ClipLine
{
    int32_t x1, y1, x2, y2;
};

// The tables of the current query; every query resets what it uses.
extern ClipLine clipLines[CLIP_MAX_LINES];
extern uint16_t clipObjectValue[CLIP_MAX_LINES]; // 0x8000 + wall or 0xC000 + sprite
#if !THORNVEL_GL
extern uint8_t clipLineCap[CLIP_MAX_LINES / 8]; // end caps of wall sprites and clip-map walls
#endif
extern int16_t clipLineCount;
extern int16_t clipSectorList[CLIP_MAX_SECTORS];
extern int32_t clipSectorCount;
extern uint8_t clipSectorBits[MAX_SECTORS / 8];
// Bit 0: a sector was dropped from the full list; bit 1: a line was dropped from the full table.
extern int32_t clipOverflowFlags;
// Slide passes per move; 3 from the start, changed only for the length of clipSlideMoveOptioned.
extern int32_t clipBounceCount;

// ---- sliding movement ----

// Moves pos by (xvect >> 14, yvect >> 14), sliding along walls and blocking sprites; 0, 0x8000 + wall or
// 0xC000 + sprite for what the first pass hit. A zero vector returns 0 and touches nothing.
int32_t clipSlideMove(WorldPosition *pos, int16_t *sector, int32_t xvect, int32_t yvect, int32_t walldist,
                      int32_t ceildist, int32_t flordist, uint32_t cliptype);
// The move itself; 0 with nothing changed when *sector is negative.
int32_t clipSlideMoveCore(WorldPosition *pos, int16_t *sector, int32_t xvect, int32_t yvect, int32_t walldist,
                          int32_t ceildist, int32_t flordist, uint32_t cliptype);
// As clipSlideMove; with noSlide set the move makes one pass only.
int32_t clipSlideMoveOptioned(WorldPosition *pos, int16_t *sector, int32_t xvect, int32_t yvect, int32_t walldist,
                              int32_t ceildist, int32_t flordist, uint32_t cliptype, uint8_t noSlide);
// The sector that holds (x, y), or -1; walldist takes no part.
// The floor step test of a move from sector a into b at (x, y): 0 when b's floor is parallax or z lies more than
// distance - 1 above b's floor there; else 1 when b's floor is more than 256 above a's there.
bool clipFloorStepCheck(int16_t a, int16_t b, int32_t distance, int32_t z, int32_t x, int32_t y);
void clipupdatesector(int32_t x, int32_t y, int16_t *sector, int32_t walldist);
// Appends a line unless the table is full.
void clipAddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t objectValue, int cap);
// Whether the segment meets the square of half size r about the centre: 0 no, 1 with the centre in front, 2 behind.
int32_t clipBoxTouchesWall(const WorldPosition *pos, int16_t wall, int32_t r);
int32_t clipBoxTouchesSegment(int32_t cx, int32_t cy, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r);
// 1 when a mover at height z cannot pass from sector into backsector at (x, y).
int32_t clipPortalBlocked(int16_t sector, int16_t backsector, int32_t flordist, int32_t ceildist, int32_t x, int32_t y,
                          int32_t z);
// 1 when the origin lies inside the quadrilateral of the four corners (the parity rule of sector containment).
int32_t clipPointInQuad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);

// ---- push-out ----

// Pushes a mover out of walls closer than its radius; 0 when clear, -1 when stuck or outside every sector.
// freshList 0 starts from the sector list the last slide move left.
int32_t clipPushOut(WorldPosition *pos, int16_t *sector, int32_t walldist, int32_t ceildist, int32_t flordist,
                    uint32_t cliptype, uint8_t freshList);

// ---- vertical bounds ----

// The lowest ceiling and highest floor within walldist of pos, with what each belongs to (0x4000 + sector or
// 0xC000 + sprite); for a negative sector the extremes 0x80000000 and 0x7FFFFFFF with hits -1.
void clipVerticalBounds(const WorldPosition *pos, int16_t sector, int32_t *ceilz, int32_t *ceilhit, int32_t *florz,
                        int32_t *florhit, int32_t walldist, uint32_t cliptype);

// ---- ray trace ----

struct HitInfo
{
    int32_t x;
    int32_t y;
    int32_t z;
    int16_t sprite;
    int16_t wall;
    int16_t sector;
};
static_assert(sizeof(HitInfo) == 20);

// The x, y of a trace that has hit nothing yet.
constexpr int32_t TRACE_FAR_GOAL = (1 << 29) - 1;
// 0 when the last plane a trace hit was a ceiling, 1 a floor.
extern int32_t traceLastPlaneSide;

// Follows the ray from start along (vx, vy, vz) to the first wall, sprite, ceiling or floor; -1 for a
// negative sector (hit empty, position untouched), else 0.
int32_t clipTraceRay(const WorldPosition *start, int16_t sector, int32_t vx, int32_t vy, int32_t vz, HitInfo *hit,
                     uint32_t cliptype);
// The ray against a face sprite: 1 with *hx, *hy, *hz replaced when it meets the sprite no farther than the
// current point (strict 1: strictly nearer).
int32_t clipTraceFaceSprite(int32_t sx, int32_t sy, int32_t sz, int32_t vx, int32_t vy, int32_t vz, const Sprite *spr,
                            int32_t strict, int32_t *hx, int32_t *hy, int32_t *hz);

// ---- line of sight and nearest tag ----

// 1 when the segment from point 1 (in sect1) to point 2 (in sect2) is unobstructed.
int32_t engineLineOfSight(int32_t x1, int32_t y1, int32_t z1, int16_t sect1, int32_t x2, int32_t y2, int32_t z2,
                          int16_t sect2);
typedef int32_t (*TagSpriteFilter)(int32_t sprite);
// The nearest tagged sector (through a two-sided wall), wall and sprite in front of the viewer within range.
// flags: 1 lotags, 2 hitags, 4 no sprites. The filter excludes a sprite when it returns non-zero.
void engineFindNearestTag(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t angle, int16_t *tagsector,
                          int16_t *tagwall, int16_t *tagsprite, int32_t *hitdist, int32_t range, uint32_t flags,
                          TagSpriteFilter filter);

// ---- clip maps ----

constexpr int32_t CLIP_MAX_SHAPES = 256;
constexpr int32_t CLIP_MAX_QUEUE = 2048;

// The sector and wall records a query works on.
struct MapView
{
    int32_t sectorCount;
    int32_t wallCount;
    Sector *sectors;
    Wall *walls;
};

struct ClipShape
{
    int16_t first; // first entry in the shape-sector queue
    int16_t last;  // last entry: the shape's outer sector
    int16_t picnum;
    int16_t next;   // next shape of the same picnum, -1 at the end
    int32_t radius; // farthest wall point from the marker
};
static_assert(sizeof(ClipShape) == 12);

extern ClipShape clipShapes[CLIP_MAX_SHAPES];
extern int32_t clipShapeCount;
extern int16_t clipMapTileShape[MAX_TILES];     // first shape of each picnum, -1 none
extern int16_t *clipShapeSectors;               // the shape-sector queue
extern int16_t *clipShapeSectorMarks;           // per clip-map sector: 512 unclaimed, 0x100 outer, else the shape
extern int16_t clipSpriteQueue[CLIP_MAX_QUEUE]; // shaped sprites met by the current query
extern int32_t clipSpriteQueueCount;
extern MapView clipMapView;

// Builds the clip map from the files of clipMapList: 0 loaded, -1 nothing to load, 2 to 5 a damaged clip map
// (the clip map is then freed and the reason printed).
int32_t clipMapLoad(void);
void clipMapFree(void);
// Stores the current records in save (when given), then makes load's current (when given).
void clipMapSwapView(MapView *save, const MapView *load);
// 0 when the sprite's tile has no shape of its alignment; else 1, and the sprite is queued when its shape
// can reach the box.
int32_t clipMapQueueSprite(const Sprite *spr, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The sprite's first shape (index < 0) or the next after index; -1 when none is left. The clip map must be current.
int32_t clipMapNextShape(const Sprite *spr, int32_t index);
// Moves, turns, scales and flips the shape onto the sprite; the sector list gets the shape sectors that hold
// the mover's x and y, *count their number. The clip map must be current.
void clipMapPlaceShape(int32_t shape, const Sprite *spr, int32_t *count, const WorldPosition *mover);

#if THORNVEL_GL
// thornvel-gl's change counters: called for every clip-map sector and wall whose heights or points placement
// rewrites. Null until the older network layer installs them.
struct ClipMapChangeHooks
{
    void (*sectorChanged)(int32_t sector);
    void (*wallChanged)(int32_t wall);
};
extern ClipMapChangeHooks clipMapChangeHooks;
#endif
