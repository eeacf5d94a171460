// The world's records (sectors, walls, sprites and their extensions) and the sprite lists that link them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Map files are raw images of these records; they are read and written with memcpy on a little-endian host.
static_assert(std::endian::native == std::endian::little, "map records are stored in little-endian order");

constexpr int32_t MAX_SECTORS = 4096;
constexpr int32_t MAX_WALLS = 16384;
constexpr int32_t MAX_SPRITES = 16384;
constexpr int32_t MAX_STATUS = 1024; // status lists 0..1023; 1024 is the free list
constexpr int32_t MAX_TILES = 30720;
constexpr int32_t MAX_SPRITE_SMOOTHING = MAX_SPRITES + 256;

constexpr int16_t SPRITE_NO_SECTOR = 4096; // sectnum of a sprite in no sector
constexpr int16_t SPRITE_FREE = 1024;      // statnum of a free sprite

// Ceiling and floor flag bits that the world model reads.
constexpr uint16_t SECTOR_SLOPED = 0x2;
constexpr uint16_t SECTOR_STACK_OPAQUE = 0x200; // the stacked height query does not look through it
constexpr uint16_t SECTOR_STACKED = 0x400;      // belongs to a stacked-sector group
// Wall cstat bits: stacked-sector link through the ceiling group, through the floor group.
constexpr uint16_t WALL_STACK_CEILING = 0x400;
constexpr uint16_t WALL_STACK_FLOOR = 0x800;
// Sprite cstat alignment bits.
constexpr uint16_t SPRITE_ALIGN_MASK = 0x30;
constexpr uint16_t SPRITE_ALIGN_WALL = 0x10;
constexpr uint16_t SPRITE_ALIGN_FLOOR = 0x20;

struct Sector
{
    int16_t firstwall;
    int16_t wallcount;
    int32_t ceilingz;
    int32_t floorz;
    uint16_t ceilingflags;
    uint16_t floorflags;
    int16_t ceilingpicnum;
    int16_t ceilingslope;
    int8_t ceilingshade;
    uint8_t ceilingpalnum;
    uint8_t ceilingxpan; // the ceiling's stacked-sector group while ceilingflags has 0x400
    uint8_t ceilingypan;
    int16_t floorpicnum;
    int16_t floorslope;
    int8_t floorshade;
    uint8_t floorpalnum;
    uint8_t floorxpan; // the floor's stacked-sector group while floorflags has 0x400
    uint8_t floorypan;
    uint8_t visibility;
    uint8_t reserved;
    int16_t lotag;
    int16_t hitag;
    int16_t extra;
};
static_assert(sizeof(Sector) == 40);
static_assert(offsetof(Sector, ceilingpicnum) == 16 && offsetof(Sector, floorpicnum) == 24);
static_assert(offsetof(Sector, visibility) == 32 && offsetof(Sector, extra) == 38);

struct Wall
{
    int32_t x;
    int32_t y;
    int16_t nextpoint;
    int16_t backwall;   // -1 for a one-sided wall
    int16_t backsector; // -1 for a one-sided wall
    uint16_t cstat;
    int16_t picnum;
    int16_t maskpicnum;
    int8_t shade;
    uint8_t palnum;
    uint8_t xtexscale;
    uint8_t ytexscale;
    uint8_t xpan;
    uint8_t ypan;
    int16_t lotag; // in the file: the ceiling stacked-sector link when cstat has 0x400
    int16_t hitag;
    int16_t extra; // in the file: the floor stacked-sector link when cstat has 0x800
};
static_assert(sizeof(Wall) == 32);
static_assert(offsetof(Wall, cstat) == 14 && offsetof(Wall, lotag) == 26 && offsetof(Wall, extra) == 30);

// The first 12 bytes of a sprite; every position passed between subsystems.
struct WorldPosition
{
    int32_t x;
    int32_t y;
    int32_t z;
};
static_assert(sizeof(WorldPosition) == 12);

struct Sprite
{
    int32_t x;
    int32_t y;
    int32_t z;
    uint16_t cstat;
    int16_t picnum;
    int8_t shade;
    uint8_t palnum;
    uint8_t clipdist;
    uint8_t blend;
    uint8_t xsize;
    uint8_t ysize;
    int8_t xoffset;
    int8_t yoffset;
    int16_t sectnum; // 4096: none
    int16_t statnum; // 1024: free
    int16_t ang;
    int16_t owner;
    int16_t velx;
    int16_t vely;
    int16_t velz;
    int16_t lotag;
    int16_t hitag;
    int16_t extra;
};
static_assert(sizeof(Sprite) == 44);
static_assert(offsetof(Sprite, cstat) == 12 && offsetof(Sprite, sectnum) == 24 && offsetof(Sprite, extra) == 42);

// Per-sprite drawing extension, beside the Sprite array.
struct SpriteExt
{
    int32_t modelAnimTime;
    int16_t modelAnimFrame;
    int16_t angleOffset; // added to the angle of voxel and model drawing
    int16_t pitch;
    int16_t roll;
    int32_t xOffset;
    int32_t yOffset;
    int32_t zOffset;
    uint8_t flags; // 0x01 no model or voxel, 0x02 no model animation, 0x04 and 0x08 moving-away modes
    uint8_t xPanning;
    uint8_t yPanning;
    uint8_t reserved;
    float alpha; // 0 = opaque
    int32_t modelState1;
    int32_t modelState2;
};
static_assert(sizeof(SpriteExt) == 40);

// The model animation's smoothing between two frames, per sprite index (entries from 16384: screen models).
struct SpriteSmoothing
{
    int16_t targetFrame;
    int16_t sourceFrame;
    int16_t active;
    int16_t reserved[3];
};
static_assert(sizeof(SpriteSmoothing) == 12);

// The fixed storage; engine code reaches it only through the pointers below.
extern Sector sectorStore[MAX_SECTORS];
extern Wall wallStore[MAX_WALLS];
extern Sprite spriteStore[MAX_SPRITES];
extern SpriteExt spriteExtStore[MAX_SPRITE_SMOOTHING]; // entries from 16384: thornvel-gl's screen models
extern SpriteSmoothing spriteSmoothingStore[MAX_SPRITE_SMOOTHING];
extern uint8_t wallBlendStore[MAX_WALLS];

// The clip-map swap points sectorArray and wallArray (and the two counts) at its own records for one query.
extern Sector *sectorArray;
extern Wall *wallArray;
extern Sprite *spriteArray;
extern SpriteExt *spriteExtArray;
extern SpriteSmoothing *spriteSmoothingArray;
extern uint8_t *wallBlend; // blend table of each translucent masked wall; cleared by map loading

extern int16_t sectorCount;
extern int16_t wallCount;
extern int32_t spriteCount; // sprites not on the free list

// The status lists (1024 is the free list) and sector lists (4096 is "no sector") of the sprites; -1 ends a chain.
struct SpriteLists
{
    int16_t statusHead[MAX_STATUS + 1];
    int16_t statusPrev[MAX_SPRITES];
    int16_t statusNext[MAX_SPRITES];
    int16_t sectorHead[MAX_SECTORS + 1];
    int16_t sectorPrev[MAX_SPRITES];
    int16_t sectorNext[MAX_SPRITES];
};
extern SpriteLists spriteLists;

// Set only by a host program: a set hook runs in place of its operation and its result is returned.
struct EngineHooks
{
    int (*hookInsertSprite)(int sector, int status);
    int (*hookDeleteSprite)(int sprite);
    int (*hookChangeSpriteSector)(int sprite, int sector);
    int (*hookChangeSpriteStatus)(int sprite, int status);
    void (*hookInitSpriteLists)(void);
#if !THORNVEL_GL
    // thornvel-gl's level entry calls the map reader directly.
    int (*hookLoadMap)(const char *name, uint8_t flags, WorldPosition *start, int16_t *angle, int16_t *sector);
#endif
    int (*hookSaveMap)(const char *name, const WorldPosition *start, int16_t angle, int16_t sector);
};
extern EngineHooks engineHooks;

// Resets the lists through the host's hook when set, else spriteListsInitDefault.
void spriteListsInit(void);
// Every sprite free and in no sector, in index order; spriteCount 0. No other sprite field changes.
void spriteListsInitDefault(void);
// Takes the head of the free list into the status and sector lists; the index, or -1 (bad status or
// sector, or no free sprite) with nothing changed. The caller fills the record.
int spriteInsert(int sector, int status);
// Puts a used sprite back at the head of the free list; 0, or -1 when it is free already.
int spriteDelete(int sprite);
// Moves a used sprite to another status list (1024 allowed); 0, or -1 for a bad status or a free sprite.
int spriteChangeStatus(int sprite, int status);
// Moves a sprite to another sector list (4096 allowed); 0, or -1 for a bad sector or a sprite in no sector.
int spriteChangeSector(int sprite, int sector);
// The free head moved onto a status list, without sector list or count; the index or -1.
int spriteTakeFree(int status);
// Unchecked list primitives: push at a head and store the number, or unlink from the list the number names.
void spriteLinkStatus(int sprite, int status);
void spriteLinkSector(int sprite, int sector);
void spriteUnlinkStatus(int sprite);
void spriteUnlinkSector(int sprite);
// Zeroes the record, then marks it free and in no sector.
void spriteClearRecord(int sprite);
