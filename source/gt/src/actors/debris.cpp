// Bursts of small loose sprites: glass shards, fluttering paper and money, gibs. Each piece's random draws are
// made one per statement in the order of the rules, also when a value goes unused.
#include "debris.h"

#include "changecount.h"
#include "actordata.h"
#include "conscript.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "sectorquery.h"
#include "wrap32.h"

namespace
{

// Turns a source sprite into a burst of small status 5 sprites that it owns, with height,
// direction and speed mostly drawn at random. The shard functions that accept a wall meet in
// shards(), which validates and then picks aroundSprite or alongWall; the two gib functions get
// size and start height from gutsStart. Nothing is kept here between calls, but the pieces consume
// the shared random seed, so adding, dropping or reordering a draw changes what is drawn
// afterwards. An invalid source returns before the first draw. Z grows downward, so subtracting
// from z raises a piece.
constexpr int16_t LOOSE = 5;
constexpr int8_t PIECE_SHADE = -32;
constexpr uint8_t SHARD_SIZE = 36;

// r(m): the next draw's value (bits 16 and up of the new seed) masked with m.
int32_t r(int32_t mask)
{
    return (int32_t)(Game_NextSeed() >> 16) & mask;
}

int32_t sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

// Checks index, status and sector in that order, so callers may then index both spriteArray and
// sectorArray with the sprite's values.
bool validSprite(int i)
{
    return i >= 0 && i < MAX_SPRITES && spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].sectnum >= 0 &&
           spriteArray[i].sectnum < sectorCount;
}

// Cycles through three consecutive tiles: k of 5, 4, 3 gives offsets 2, 1, 0.
int16_t shardTile(int k)
{
    return (int16_t)(GLASSPIECES + k % 3);
}

// The kind picks more than the tile: Colored also has its own ranges, an extra palette draw and,
// along a wall, a different starting sector.
enum class Shards
{
    Plain,
    Colored,
    SingleTile,
};

void aroundSprite(int i, int n, Shards kind)
{
    const Sprite &s = spriteArray[i];
    for (int k = n - 1; k >= 0; k--)
    {
        int16_t tile = kind == Shards::SingleTile ? (int16_t)POPCORN : shardTile(k);
        if (kind == Shards::Colored)
        {
            // Colored shards fly in any direction and start 0 to 16128 units above the sprite; the
            // mask 0x3F00 leaves multiples of 256.
            int32_t angle = r(2047);
            int32_t zvel = 1024 - r(2047);
            int32_t xvel = 32 + r(63);
            int32_t z = sub32(s.z, r(0x3F00));
            int p = Spawn_NewSprite(s.sectnum, s.x, s.y, z, tile, PIECE_SHADE, SHARD_SIZE, SHARD_SIZE, (int16_t)angle,
                                    (int16_t)xvel, (int16_t)zvel, (int16_t)i, LOOSE);
            // Drawn after the spawn and outside the check, so a failed spawn consumes as many
            // draws as a successful one.
            int32_t pal = r(15);
            if (p >= 0)
                spriteTrackedSet(spriteArray[p].palnum, (uint8_t)pal);
        }
        else
        {
            // A quarter circle centred on the sprite's back: 768 to 1279 added to its angle, where
            // 1024 is half a turn.
            int32_t angle = s.ang + 768 + r(511);
            int32_t zvel = 1024 - r(1023);
            int32_t xvel = 32 + r(63);
            Spawn_NewSprite(s.sectnum, s.x, s.y, s.z, tile, PIECE_SHADE, SHARD_SIZE, SHARD_SIZE, (int16_t)angle,
                            (int16_t)xvel, (int16_t)zvel, (int16_t)i, LOOSE);
        }
    }
}

void alongWall(int i, int wall, int n, Shards kind)
{
    // The caller has already ruled out negative walls; this covers the upper bound and a broken
    // link to the next point.
    if (wall >= wallCount || wallArray[wall].nextpoint < 0 || wallArray[wall].nextpoint >= wallCount)
        return;
    const Sprite &s = spriteArray[i];
    const Wall &w = wallArray[wall];
    const Wall &w2 = wallArray[w.nextpoint];
    // One unit off the wall, then n steps of a (n + 1)-th of its length (truncated toward zero).
    int32_t x0 = sub32(w.x, sign(sub32(w2.y, w.y)));
    int32_t y0 = add32(w.y, sign(sub32(w2.x, w.x)));
    // For a wall from (0, 0) to (1024, 0) and n = 3 the step is 1024 / 4 = 256, so pieces land at
    // x 256, 512 and 768, with y at 1. Neither wall end gets a piece. The 64-bit divisor keeps n +
    // 1 from overflowing.
    int32_t stepX = (int32_t)(sub32(w2.x, w.x) / ((int64_t)n + 1));
    int32_t stepY = (int32_t)(sub32(w2.y, w.y) / ((int64_t)n + 1));
    // The lookup below updates this variable, so each point's search starts from the result of the
    // one before.
    int16_t sector = kind == Shards::Colored ? s.sectnum : (int16_t)-1;
    for (int j = 1; j <= n; j++)
    {
        int32_t x = add32(x0, mul32(j, stepX));
        int32_t y = add32(y0, mul32(j, stepY));
        sectorFindForPoint(x, y, &sector);
        if (sector < 0)
            continue; // outside every sector: no piece and no draws
        const Sector &sec = sectorArray[sector];
        // The height of the sector serves as a bit mask, not as a range: with a height of 4096 the
        // piece starts either at the floor or exactly 4096 above it.
        int32_t z = sub32(sec.floorz, r(65535) & abs32(sub32(sec.ceilingz, sec.floorz)));
        // A height outside -8192 to 8192 is replaced by one near the sprite, from 8192 above to
        // 8191 below. This costs one more draw, so the number of draws per piece depends on the
        // result.
        if (z < -8192 || z > 8192)
            z = add32(sub32(s.z, 8192), r(16383));
        int32_t zvel = kind == Shards::Colored ? -r(2047) : -r(1023);
        int32_t xvel = 32 + r(63);
        int32_t angle = s.ang - 1024;
        int16_t tile = kind == Shards::SingleTile ? (int16_t)POPCORN : shardTile(n - j + 1);
        int p = Spawn_NewSprite(sector, x, y, z, tile, PIECE_SHADE, SHARD_SIZE, SHARD_SIZE, (int16_t)angle,
                                (int16_t)xvel, (int16_t)zvel, (int16_t)i, LOOSE);
        if (kind == Shards::Colored)
        {
            int32_t pal = r(7);
            if (p >= 0)
                spriteTrackedSet(spriteArray[p].palnum, (uint8_t)pal);
        }
    }
}

void shards(int i, int wall, int n, Shards kind)
{
    if (n <= 0 || !validSprite(i))
        return;
    if (wall < 0)
        aroundSprite(i, n, kind);
    else
        alongWall(i, wall, n, kind);
}

// The size of gibs and the height they start from.
void gutsStart(int i, uint8_t *size, int32_t *base)
{
    const Sprite &s = spriteArray[i];
    bool enemy = s.picnum >= 0 && s.picnum < GAME_TILE_COUNT && (g_tile[s.picnum].flags & TILEFLAG_ENEMY_MASK);
    *size = enemy && s.xsize < 16 ? 8 : 32;
    int32_t g = sub32(s.z, 2048);
    int32_t floor = sub32(sectorFloorZAt(&sectorArray[s.sectnum], s.x, s.y), 2048);
    // The smaller z is the higher one, so gibs start at least 2048 above the floor even when the
    // actor has sunk into it. With s.z at 0 and the floor at -1000 the base is -3048.
    if (g > floor)
        g = floor;
    if (!Game_IsGt() && s.picnum == COMMANDER)
        g = sub32(g, 6144);
    *base = g;
}

} // namespace

void Spawn_GlassShards(int sprite, int wall, int count)
{
    shards(sprite, wall, count, Shards::Plain);
}

void Spawn_ColoredGlassShards(int sprite, int wall, int count)
{
    shards(sprite, wall, count, Shards::Colored);
}

void Spawn_SingleTileShards(int sprite, int wall, int count)
{
    shards(sprite, wall, count, Shards::SingleTile);
}

void Spawn_LotsOfGlass(int sprite, int count)
{
    if (count <= 0 || !validSprite(sprite))
        return;
    const Sprite &s = spriteArray[sprite];
    for (int k = count; k >= 1; k--)
    {
        int32_t angle = r(2047);
        // One bit of a single draw decides between the sprite's own height and 4096 above it.
        int32_t z = (Game_NextSeed() >> 20) & 1 ? sub32(s.z, 4096) : s.z;
        int32_t zvel = -512 - r(2047);
        int32_t xvel = 32 + r(63);
        int32_t shade = r(15);
        int p = Spawn_NewSprite(s.sectnum, s.x, s.y, z, shardTile(k), (int8_t)shade, SHARD_SIZE, SHARD_SIZE,
                                (int16_t)angle, (int16_t)xvel, (int16_t)zvel, (int16_t)sprite, LOOSE);
        if (p >= 0)
            spriteTrackedSet(spriteArray[p].palnum, s.palnum);
    }
}

void Spawn_FallingCeilingShards(int sprite, int16_t sector, int count)
{
    if (count <= 0 || !validSprite(sprite) || sector < 0 || sector >= sectorCount)
        return;
    const Sector &sec = sectorArray[sector];
    // Every wall but the last one in index order, toward the next wall's point.
    for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount - 1; w++)
    {
        // Leaving out the last wall keeps w + 1 inside the sector's own wall range.
        const Wall &a = wallArray[w], &b = wallArray[w + 1];
        int32_t stepX = (int32_t)(sub32(b.x, a.x) / ((int64_t)count + 1));
        int32_t stepY = (int32_t)(sub32(b.y, a.y) / ((int64_t)count + 1));
        for (int k = count; k >= 1; k--)
        {
            // k runs down to select the tile while j runs up along the wall: for a count of 3, k
            // is 3, 2, 1 and j is 1, 2, 3.
            int j = count - k + 1;
            int32_t angle = r(2047);
            // Four bits of the seed give an offset of 0 to 3840 below the ceiling, in steps of
            // 256.
            int32_t z = add32(sec.ceilingz, (int32_t)((Game_NextSeed() >> 8) & 0xF00));
            int32_t xvel = r(31);
            Spawn_NewSprite(sector, add32(a.x, mul32(j, stepX)), add32(a.y, mul32(j, stepY)), z, shardTile(k),
                            PIECE_SHADE, SHARD_SIZE, SHARD_SIZE, (int16_t)angle, (int16_t)xvel, 0, (int16_t)sprite,
                            LOOSE);
        }
    }
}

void Spawn_FlutteringPieces(int sprite, int16_t tile, int count)
{
    if (count <= 0 || !validSprite(sprite))
        return;
    const Sprite &s = spriteArray[sprite];
    for (int k = 0; k < count; k++)
    {
        int32_t angle = r(2047);
        int32_t z = sub32(s.z, (int32_t)((Game_NextSeed() >> 16) % 12032));
        int p = Spawn_NewSprite(s.sectnum, s.x, s.y, z, tile, PIECE_SHADE, 8, 8, (int16_t)angle, 0, 0, (int16_t)sprite,
                                LOOSE);
        // The mask leaves 0, 4, 8 or 12, the two flip bits, and the result replaces the whole
        // cstat.
        int32_t flips = r(0xC);
        if (p >= 0)
            spriteTrackedSet(spriteArray[p].cstat, (uint16_t)flips);
    }
}

void Actor_ScatterGuts(int sprite, int16_t tile, int count)
{
    if (count <= 0 || !validSprite(sprite))
        return;
    const Sprite &s = spriteArray[sprite];
    uint8_t size;
    int32_t base;
    gutsStart(sprite, &size, &base);
    bool enemy = s.picnum >= 0 && s.picnum < GAME_TILE_COUNT && (g_tile[s.picnum].flags & TILEFLAG_ENEMY_MASK);
    // Gibs get palette 0 unless the victim is an enemy with palette 6 or, in one game, a MINION
    // with palette 8 or 19.
    uint8_t pal = 0;
    if (enemy && s.palnum == 6)
        pal = 6;
    else if (Game_IsHt() && s.picnum == MINION && (s.palnum == 8 || s.palnum == 19))
        pal = s.palnum;
    if (Game_IsGt())
        size /= 2;
    for (int k = 0; k < count; k++)
    {
        int32_t angle = r(2047);
        int32_t zvel = -512 - r(2047);
        int32_t xvel = 48 + r(31);
        int32_t z = sub32(base, r(8191));
        int32_t y = add32(s.y, r(255) - 128);
        int32_t x = add32(s.x, r(255) - 128);
        int p = Spawn_NewSprite(s.sectnum, x, y, z, tile, PIECE_SHADE, size, size, (int16_t)angle, (int16_t)xvel,
                                (int16_t)zvel, (int16_t)sprite, LOOSE);
        if (p < 0)
            continue;
        // Shrunk after spawning, to a quarter: 32 becomes 8 and 8 becomes 2.
        if (!Game_IsGt() && tile == JIBS2)
        {
            spriteFieldChanged(&spriteArray[p].xsize);
            spriteArray[p].xsize >>= 2;
            spriteFieldChanged(&spriteArray[p].ysize);
            spriteArray[p].ysize >>= 2;
        }
        spriteTrackedSet(spriteArray[p].palnum, pal);
    }
}

void Actor_SpillGuts(int sprite, int16_t tile, int count)
{
    if (count <= 0 || !validSprite(sprite))
        return;
    const Sprite &s = spriteArray[sprite];
    uint8_t size;
    int32_t base;
    gutsStart(sprite, &size, &base);
    // Unlike the scattered gibs, these share one starting point, keep the palette they spawn with
    // and fly out faster, at 256 to 383.
    for (int k = 0; k < count; k++)
    {
        int32_t angle = r(2047);
        int32_t zvel = -512 - r(2047);
        int32_t xvel = 256 + r(127);
        Spawn_NewSprite(s.sectnum, s.x, s.y, base, tile, PIECE_SHADE, size, size, (int16_t)angle, (int16_t)xvel,
                        (int16_t)zvel, (int16_t)sprite, LOOSE);
    }
}

int Spawn_ScrapPiece(int sprite)
{
    if (!validSprite(sprite))
        return -1;
    const Sprite &s = spriteArray[sprite];
    // Named constants fix the order of the draws; written inside the call's argument list, their
    // order would be unspecified in C++.
    const int32_t zvel = -512 - r(2047);
    const int32_t xvel = 64 + r(63);
    const int32_t angle = r(2047);
    const int32_t tile = SCRAP6 + r(15);
    const int32_t z = s.z - 2048 - r(8191);
    const int32_t y = s.y + r(255) - 128;
    const int32_t x = s.x + r(255) - 128;
    const uint8_t size = Game_IsGt() ? 16 : 48;
    return Spawn_NewSprite(s.sectnum, x, y, z, (int16_t)tile, -8, size, size, (int16_t)angle, (int16_t)xvel,
                           (int16_t)zvel, (int16_t)sprite, LOOSE);
}
