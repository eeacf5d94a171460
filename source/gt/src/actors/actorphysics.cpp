// Physics helpers of the actors: distances and angles, the clipped move, gravity and the floor and ceiling limits,
// the nearest player, dodging and ray searches, the water changes of players, rigid sector moves and the
// deletion ring.
#include "actorphysics.h"

#include "changecount.h"
#include "actordata.h"
#include "actorscript.h"
#include "collision.h"
#include "convm.h"
#include "dragpoint.h"
#include "engine.h"
#include "gamestate.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "mixer.h"
#include "network.h"
#include "playerstate.h"
#include "sectorquery.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "tilelabels.h"

#include <cstdlib>
#include <utility>

DeletionRingState DeletionRing = []
{
    DeletionRingState ring = {};
    // Zero is a valid sprite index, so empty entries must be -1; zero-filled entries would make
    // the queue shrink sprite 0.
    for (int16_t &s : ring.sprites)
        s = -1;
    return ring;
}();

namespace
{

// Angles are masked here, whatever a caller stored: some rules leave them outside 0..2047.
inline int32_t cosOf(int32_t angle)
{
    return SineTable[(angle + 512) & 2047];
}
inline int32_t sinOf(int32_t angle)
{
    return SineTable[angle & 2047];
}

// A step of speed along the angle, as every mover takes it.
inline int32_t alongX(int32_t speed, int32_t angle)
{
    // The table's scale is 1 << 14, so the shift brings the product back to map units.
    return (speed * cosOf(angle)) >> 14;
}
inline int32_t alongY(int32_t speed, int32_t angle)
{
    return (speed * sinOf(angle)) >> 14;
}

// The value of one draw of the gameplay generator.
inline uint32_t draw(void)
{
    return Game_NextSeed() >> 16;
}

bool validSector(int sector)
{
    return sector >= 0 && sector < sectorCount;
}

int32_t tileFlags(int32_t picnum)
{
    // A picture number outside the table has no flags, so callers treat it as an ordinary,
    // non-enemy tile.
    return picnum >= 0 && picnum < GAME_TILE_COUNT ? g_tile[picnum].flags : 0;
}

bool isEnemyTile(int32_t picnum)
{
    return (tileFlags(picnum) & TILEFLAG_ENEMY_MASK) != 0;
}

int32_t effectiveFlags(int i)
{
    // The actor's own flags toggle those of its tile: a bit set in both is off. Tile flags 6 with
    // actor flags 2 give 4.
    return tileFlags(spriteArray[i].picnum) ^ g_actor[i].flags;
}

int16_t idOf(int i)
{
    return GameTiles_IdOf(spriteArray[i].picnum);
}

int32_t tileHeight(int32_t picnum)
{
    return picnum >= 0 && picnum < TILE_COUNT ? tileSizes[picnum].y : 0;
}

// Floors and ceilings open to space pull less, or not at all.
bool isSpaceTile(int16_t tile)
{
    return tile == MOONSKY1 || tile == BIGORBIT1;
}

// Takes the sector's flat heights, ignoring slopes and sprites underneath. With an invalid sector
// the previous limits stay.
void copySectorHeights(int i)
{
    const Sprite &s = spriteArray[i];
    if (!validSector(s.sectnum))
        return;
    g_actor[i].ceilingZ = sectorArray[s.sectnum].ceilingz;
    g_actor[i].floorZ = sectorArray[s.sectnum].floorz;
}

void relink(int i)
{
    const Sprite &s = spriteArray[i];
    WorldPosition pos = {s.x, s.y, s.z};
    spriteSetPosition((int16_t)i, &pos);
}

// Sector stat bits that stop clip types: 0x200 those with bit 0, 0x800 those with bit 0x40.
uint16_t blockingPlaneBits(uint32_t clipType)
{
    // A clip type of 0x41 has both bits and gives 0xA00.
    return (uint16_t)((clipType & 1 ? 0x200 : 0) | (clipType & 0x40 ? 0x800 : 0));
}

// A trace from the point that leaves the hit at the start when it cannot begin (no sector).
HitInfo traceFrom(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t vx, int32_t vy, int32_t vz)
{
    HitInfo hit = {x, y, z, -1, -1, -1};
    WorldPosition start = {x, y, z};
    clipTraceRay(&start, sector, vx, vy, vz, &hit, CLIPTYPE_RAY);
    return hit;
}

int64_t manhattan(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return std::llabs((int64_t)x1 - x2) + std::llabs((int64_t)y1 - y2);
}

// The player whose view is drawn hears nothing of the world he leaves.
void silenceForView(int player)
{
    // Voices are stopped only for the player on screen, so another player changing level does not
    // cut the sound here.
    if (player != g_viewPlayer)
        return;
    if (MV_StopAllVoices() != 0)
        g_soundErrorCode = 2;
}

} // namespace

// ---- distances and angles ----

int32_t Actor_ApproxDistance3D(int32_t dx, int32_t dy, int32_t dz)
{
    int64_t a = std::llabs((int64_t)dx);
    int64_t b = std::llabs((int64_t)dy);
    // Z units are 16 times finer than x and y, hence the shift. The result is 15/16 of the largest
    // axis plus 3/8 of the other two: for 3000, 4000, 0 that is 4000 - 250 + 750 + 375 = 4875,
    // against a true 5000.
    int64_t c = std::llabs((int64_t)(dz >> 4));
    int64_t m = a > b ? a : b;
    if (c > m)
        m = c;
    int64_t s = a + b + c - m;
    return (int32_t)(m - (m >> 4) + (s >> 2) + (s >> 3));
}

int32_t Actor_ApproxDistance2D(int32_t dx, int32_t dy)
{
    int64_t x = std::llabs((int64_t)dx);
    int64_t y = std::llabs((int64_t)dy);
    // On a single axis the length is exact; the estimate below would shorten 4000 to 3844.
    if (dy == 0)
        return (int32_t)x;
    if (dx == 0)
        return (int32_t)y;
    if (x < y)
        std::swap(x, y);
    // The longer side loses 1/32 and 1/128, and one and a half times the shorter is added at 1/4
    // and 1/64. For 4000 and 3000 that is 4000 - 125 - 31 + 1125 + 70 = 5039.
    int64_t t = y + (y >> 1);
    return (int32_t)(x - (x >> 5) - (x >> 7) + (t >> 2) + (t >> 6));
}

// The difference of two map coordinates; sprites a map puts far apart wrap as 32-bit arithmetic does.
static int32_t coordinateDelta(int32_t a, int32_t b)
{
    // Subtracting as unsigned avoids signed overflow, which C++ leaves undefined.
    return (int32_t)((uint32_t)a - (uint32_t)b);
}

int32_t Actor_SpriteDistance3D(int a, int b)
{
    const Sprite &p = spriteArray[a];
    const Sprite &q = spriteArray[b];
    return Actor_ApproxDistance3D(coordinateDelta(p.x, q.x), coordinateDelta(p.y, q.y), coordinateDelta(p.z, q.z));
}

int32_t Actor_SpriteDistance2D(int a, int b)
{
    const Sprite &p = spriteArray[a];
    const Sprite &q = spriteArray[b];
    // In a compatibility mode the distance is one larger, so even a sprite's distance to itself is
    // 1 and not 0.
    return Actor_ApproxDistance2D(coordinateDelta(p.x, q.x), coordinateDelta(p.y, q.y)) +
           (engineCompatMode != 0 ? 1 : 0);
}

// Gives the signed short way round from a to b. From 2000 to 100 the plain difference is too
// large, so 2000 becomes -48 and the answer is 148 rather than -1900.
int32_t Actor_AngleDelta(int32_t a, int32_t b)
{
    a &= 2047;
    b &= 2047;
    if (a - b >= -1023 && a - b <= 1023)
        return b - a;
    if (a > 1024)
        a -= 2048;
    if (b > 1024)
        b -= 2048;
    return b - a;
}

// Mirrors the heading about the wall's direction k as 2k - angle, writes it back and returns it. A
// heading of 100 against a wall at 512 leaves at 1024 - 100 = 924. An index outside the wall array
// changes nothing.
int16_t Actor_BounceAngle(int16_t *angle, int32_t wall)
{
    if (wall < 0 || wall >= wallCount)
        return *angle;
    const Wall &w = wallArray[wall];
    const Wall &n = wallArray[w.nextpoint];
    int32_t k = geomVectorAngle(n.x - w.x, n.y - w.y);
    *angle = (int16_t)((2 * k - *angle) & 2047);
    return *angle;
}

// ---- players ----

int32_t Actor_NearestPlayer(int sprite, int32_t *distance)
{
    const Sprite &s = spriteArray[sprite];
    auto distanceTo = [&](const PlayerState &ps) -> int64_t
    {
        // Adds the x, y and height differences rather than taking a straight line, using the
        // player's previous position. The height is offset by 7168 and divided by 16: a player 300
        // and 400 away at the same z measures 300 + 400 + 448 = 1148.
        return manhattan(ps.previousPosition[0], ps.previousPosition[1], s.x, s.y) +
               (std::llabs((int64_t)ps.previousPosition[2] - s.z + 7168) >> 4);
    };

    if (!Game_IsNetworkGame())
    {
        // One player: the local one, alive or not.
        int32_t p = g_myPlayer;
        if (distance)
        {
            const PlayerState *ps = p >= 0 && p < MAX_PLAYERS ? g_playerState[p] : nullptr;
            int64_t d = ps ? distanceTo(*ps) : INT32_MAX;
            *distance = (int32_t)(d < INT32_MAX ? d : INT32_MAX);
        }
        return p;
    }

    // If no living player is found the answer is still player 0, with the distance left at
    // INT32_MAX, so callers have to look at the distance. On a tie the earlier player in the list
    // wins.
    int32_t best = 0;
    int64_t bestDistance = INT32_MAX;
    // The list is walked at most once round, whatever its links say.
    int steps = 0;
    for (int p = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
    {
        const PlayerState *ps = g_playerState[p];
        if (!ps || ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES || spriteArray[ps->spriteIndex].extra <= 0)
            continue;
        int64_t d = distanceTo(*ps);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = p;
        }
    }
    if (distance)
        *distance = (int32_t)bestDistance;
    return best;
}

// ---- moves ----

int32_t Actor_MoveClipped(int sprite, const WorldPosition *change, uint32_t clipType)
{
    // The move goes in stages: free movers leave early, then x and y are clipped, an enemy's new
    // sector is approved or refused, and z is checked last. The result is 0 for an unhindered move
    // and otherwise a hit code.
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    const bool enemy = isEnemyTile(s.picnum);
    const int16_t id = idOf(sprite);
    const bool gt = Game_IsGt();

    // Loose sprites and tiny enemies move freely.
    if (s.statnum == 5 || (enemy && s.xsize <= 3))
    {
        spriteTrackedAddInt(&s.x, change->x);
        spriteTrackedAddInt(&s.y, change->y);
        spriteTrackedAddInt(&s.z, change->z);
        // The direct writes leave the sector number alone, so enemies are passed through
        // spriteSetPosition afterwards; other loose sprites are not.
        if (enemy)
            relink(sprite);
        return 0;
    }

    int32_t wallDistance;
    if (enemy)
    {
        if (gt)
            wallDistance = 192;
        else if (s.xsize > 60)
            wallDistance = 1024;
        else if (id == TILEID_LIZMAN)
            wallDistance = 292;
        else if (effectiveFlags(sprite) & TILEFLAG_ENEMY_TYPE)
            wallDistance = s.clipdist * 4;
        else
            wallDistance = 192;
    }
    else if (s.statnum == 4)
        wallDistance = 8;
    else if (gt)
        wallDistance = 128;
    else
        wallDistance = s.clipdist * 4;

    // The engine moves the sprite's middle, not its feet.
    const int32_t oldX = s.x, oldY = s.y;
    // Half the drawn height is tile height times ysize times 2: a 64 high tile at ysize 40 is
    // lifted by 5120. Only x and y are copied back from this point, so the lift never reaches the
    // sprite.
    WorldPosition pos = {s.x, s.y, s.z - tileHeight(s.picnum) * s.ysize * 2};
    int16_t sector = s.sectnum;
    int32_t r = clipSlideMove(&pos, &sector, (int32_t)((int64_t)change->x * 8192), (int32_t)((int64_t)change->y * 8192),
                              wallDistance, 1024, 1024, clipType);
    spriteTrackedSet(s.x, pos.x);
    spriteTrackedSet(s.y, pos.y);

    if (enemy)
    {
        // A negative stayPutSector ties the enemy to nothing; otherwise leaving that one sector is
        // refused.
        bool refused = sector < 0 || (a.stayPutSector >= 0 && a.stayPutSector != sector);
        if (!refused && !gt)
        {
            // These rules hold outside GT: a BOSS2 with palnum 0 may enter only sectors with lotag
            // 3, both bosses and LIZMAN stay out of lotag 1, and LIZTROOP stays out of it unless
            // it has vertical speed.
            const int16_t lotag = sectorArray[sector].lotag;
            refused = (id == TILEID_BOSS2 && s.palnum == 0 && lotag != 3) ||
                      ((id == TILEID_BOSS1 || id == TILEID_BOSS2) && lotag == 1) ||
                      (lotag == 1 && (id == TILEID_LIZMAN || (id == TILEID_LIZTROOP && s.velz == 0)));
        }
        if (refused)
        {
            // Only x and y need restoring, because z has not been written yet.
            spriteTrackedSet(s.x, oldX);
            spriteTrackedSet(s.y, oldY);
            if (sector >= 0 && sectorArray[sector].lotag == 1 && (gt || id == TILEID_LIZMAN))
                spriteTrackedSet(s.ang, (int16_t)(draw() & 2047));
            else if ((a.scriptWord[0] & 3) == 1 && (gt || id != TILEID_COMMANDER))
                spriteTrackedSet(s.ang, (int16_t)(draw() & 2047));
            relink(sprite);
            return HIT_SECTOR + (sector < 0 ? 0 : sector);
        }
        // Wall and sprite codes both pass this test. The turn of 768 is 135 degrees, and the sum
        // may exceed 2047, which is why angles are masked where they are used.
        if ((r & 0xC000) >= HIT_WALL && a.heightRefresh == 0)
            spriteTrackedSet(s.ang, (int16_t)(s.ang + 768));
    }

    // A mover that left every sector keeps the one it was in.
    if (sector >= 0 && sector != s.sectnum)
        spriteChangeSector(sprite, sector);

    // Only half of the z change is applied here, while the free movers above take all of it.
    const int32_t newZ = s.z + (change->z >> 1);
    const int16_t lotag = validSector(s.sectnum) ? sectorArray[s.sectnum].lotag : 0;
    // The new height must lie strictly below the ceiling and no lower than the floor. When it does
    // not, z keeps its old value although the x and y move stands.
    if (!(a.ceilingZ < newZ && newZ <= a.floorZ))
    {
        // Through the water surface of a stacked sector, into the water or out of it.
        if ((change->z > 0 && lotag == 1) || (change->z < 0 && lotag == 2))
        {
            int32_t water;
            if (Actor_FindStackWaterSector(sprite, s.sectnum, lotag, &water))
            {
                Spawn_Sprite(sprite, WATERSPLASH2);
                a.flags |= 0x80000;
                spriteTrackedSet(s.z, newZ);
                spriteChangeSector(sprite, water);
                return 0;
            }
        }
        // A hit from the sideways move is reported before the floor or ceiling.
        return r != 0 ? r : HIT_SECTOR + s.sectnum;
    }
    spriteTrackedSet(s.z, newZ);

    if (validSector(s.sectnum))
    {
        const int side = change->z > 0 ? 1 : 0;
        const Sector &sec = sectorArray[s.sectnum];
        const uint16_t stat = side ? sec.floorflags : sec.ceilingflags;
        // The sprite is handed to the stack code only if its sector has a group on the side it is
        // heading for and that plane does not block this clip type. A z change of 0 counts as the
        // ceiling side.
        if (stackGetSectorGroup(s.sectnum, side) >= 0 && !(stat & blockingPlaneBits(clipType)))
        {
            WorldPosition at = {s.x, s.y, s.z};
            spriteSetPositionZ((int16_t)sprite, &at);
        }
    }
    return r;
}

// This is no mere test: the move is really made, so position, heading and sector may change. A
// result of 1 means nothing was hit.
int Actor_CanMoveForward(int sprite, uint32_t clipType)
{
    const Sprite &s = spriteArray[sprite];
    WorldPosition change = {alongX(s.velx, s.ang), alongY(s.velx, s.ang), s.velz};
    return Actor_MoveClipped(sprite, &change, clipType) == 0 ? 1 : 0;
}

// ---- floors and ceilings ----

void Actor_QueryZRange(int sprite, int32_t *ceilingHit, int32_t *floorHit, int32_t wallDistance)
{
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    // A map may place a sprite at the bottom of the z range: the point above it wraps as 32-bit arithmetic does.
    WorldPosition pos = {s.x, s.y, (int32_t)((uint32_t)s.z - 256u)};
    // The limits go straight into the actor's record, and the two outputs receive the codes of
    // what forms them.
    clipVerticalBounds(&pos, s.sectnum, &a.ceilingZ, ceilingHit, &a.floorZ, floorHit, wallDistance, CLIPTYPE_ACTOR);
}

void Actor_ApplyGravity(int sprite)
{
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    if (!validSector(s.sectnum))
        return;
    const Sector &sec = sectorArray[s.sectnum];

    // Order decides the pull: an open space floor gives none, even under water, and only then do
    // water or a space ceiling cut it to a sixth.
    int32_t g = g_gravity;
    if ((sec.floorflags & 1) && sec.ceilingpalnum == 0 && isSpaceTile(sec.floorpicnum))
        g = 0;
    else if (sec.lotag == 2 || ((sec.ceilingflags & 1) && sec.ceilingpalnum == 0 && isSpaceTile(sec.ceilingpicnum)))
        g = g_gravity / 6;
    // The HT exceptions apply only while the pull is still full, so they never replace the reduced
    // pull of water or space.
    if (Game_IsHt() && g == g_gravity)
    {
        if (s.picnum == BIKERB || s.picnum == CHEERB)
            g = g_gravity >> 2;
        else if (s.picnum == BIKERBV2)
            g = g_gravity >> 3;
    }

    // Sprites on these four status lists get a traced floor, which can be another sprite; the rest
    // use the cheaper sector heights.
    if (s.statnum == 1 || s.statnum == 2 || s.statnum == 6 || s.statnum == 10)
    {
        int32_t ceilingHit, floorHit;
        Actor_QueryZRange(sprite, &ceilingHit, &floorHit, 127);
    }
    else
    {
        a.ceilingZ = sec.ceilingz;
        a.floorZ = sec.floorz;
    }

    // A floor that belongs to a stacked-sector group lets the sprite fall through into the level below.
    bool stackedFloor = !(sec.floorflags & SECTOR_STACK_OPAQUE) && stackGetSectorGroup(s.sectnum, 1) >= 0;
    // Sprites rest 256 above the floor. One already there is settled with no speed and returns
    // early, so speed does not build up while it stands.
    if (!stackedFloor && s.z >= a.floorZ - 256)
    {
        spriteTrackedSet(s.z, a.floorZ - 256);
        spriteTrackedSet(s.velz, 0);
        return;
    }
    int32_t zvel = s.velz;
    if (sec.lotag == 2)
    {
        // The cap is applied before gravity is added, so the stored speed can exceed it by one
        // step. The limit outside water works the other way: with a pull of 176, 6100 becomes 6276
        // and the next call sets 6144.
        if (zvel > 3122)
            zvel = 3144;
        zvel += g;
    }
    else if (zvel >= 6144)
        zvel = 6144;
    else
        zvel += g;
    spriteTrackedSet(s.velz, (int16_t)zvel);
    spriteTrackedAddInt(&s.z, zvel);
    if (stackedFloor)
    {
        // Over an open stacked floor there is no clamp; spriteSetPositionZ gets the new height
        // instead, so the sprite can pass to the level below.
        WorldPosition pos = {s.x, s.y, s.z};
        spriteSetPositionZ((int16_t)sprite, &pos);
        return;
    }
    // Checked again after the step, because a fast fall can cross the resting height in one call.
    if (s.z >= a.floorZ - 256)
    {
        spriteTrackedSet(s.z, a.floorZ - 256);
        spriteTrackedSet(s.velz, 0);
    }
}

void Actor_UpdateZLimits(int sprite)
{
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    int32_t wallDistance;
    switch (s.statnum)
    {
    case 1:
    case 2:
    case 6:
    case 10:
        wallDistance = 127;
        break;
    case 4:
        wallDistance = 4;
        break;
    default:
        // On any other status list no trace is made, and flag 0x1000 keeps its earlier state.
        copySectorHeights(sprite);
        return;
    }
    int32_t ceilingHit, floorHit;
    Actor_QueryZRange(sprite, &ceilingHit, &floorHit, wallDistance);
    // Cleared on each traced call and set again only while the sprite is being slid off an actor.
    a.flags &= ~0x1000;
    if ((floorHit & 0xC000) != HIT_SPRITE)
        return;
    const int under = floorHit & (MAX_SPRITES - 1);
    const Sprite &h = spriteArray[under];
    // A wall- or floor-aligned sprite is accepted as a real surface to stand on.
    if (h.cstat & SPRITE_ALIGN_MASK)
        return;
    const bool underIsPlayer = GameTiles_IdOf(h.picnum) == TILEID_APLAYER;
    // Status 4 sprites are not pushed off enemies, and an enemy with palnum 1 can be stood on. In
    // the last branch below, a status 4 sprite over the player who owns it takes the sector's
    // heights, so its owner does not count as its floor.
    if ((isEnemyTile(h.picnum) && h.palnum != 1 && s.statnum != 4) || (underIsPlayer && isEnemyTile(s.picnum)))
    {
        // Nothing stands on an actor: it slides off backwards.
        a.flags |= 0x1000;
        // A negative speed moves the sprite against its heading without turning it.
        spriteTrackedSet(s.velx, -256);
        WorldPosition change = {alongX(s.velx, s.ang), alongY(s.velx, s.ang), s.velz};
        Actor_MoveClipped(sprite, &change, CLIPTYPE_ACTOR);
    }
    else if (s.statnum == 4 && underIsPlayer && s.owner == under)
        copySectorHeights(sprite);
}

// Works on the sprite the script machine is running and gives 0 when that sprite or its sector is
// invalid. The height is taken at the sprite's x and y, so slopes count.
int32_t Actor_FloorZUnderCurrent(void)
{
    const int i = g_vm.sprite;
    if (i < 0 || i >= MAX_SPRITES || !validSector(spriteArray[i].sectnum))
        return 0;
    const Sprite &s = spriteArray[i];
    int sector = s.sectnum;
    if (!(sectorArray[sector].floorflags & SECTOR_STACK_OPAQUE))
    {
        // An open floor is followed down one level only; without a valid sector across, the
        // sprite's own floor is used.
        int across = stackFindSectorAcross(s.x, s.y, sector, 1);
        if (validSector(across))
            sector = across;
    }
    return sectorFloorZAt(&sectorArray[sector], s.x, s.y);
}

// Mirrors Actor_FloorZUnderCurrent for the ceiling, looking across side 0 and following an open
// ceiling up by one level.
int32_t Actor_CeilingZAboveCurrent(void)
{
    const int i = g_vm.sprite;
    if (i < 0 || i >= MAX_SPRITES || !validSector(spriteArray[i].sectnum))
        return 0;
    const Sprite &s = spriteArray[i];
    int sector = s.sectnum;
    if (!(sectorArray[sector].ceilingflags & SECTOR_STACK_OPAQUE))
    {
        int across = stackFindSectorAcross(s.x, s.y, sector, 0);
        if (validSector(across))
            sector = across;
    }
    return sectorCeilingZAt(&sectorArray[sector], s.x, s.y);
}

// Lotag 1 is the surface, whose partner lies through the floor with lotag 2; any other lotag
// passed in is treated as the underwater side and looks up for a 1. The output may be null and is
// written only on success.
int Actor_FindStackWaterSector(int sprite, int sector, int lotag, int32_t *out)
{
    const Sprite &s = spriteArray[sprite];
    if (!validSector(sector))
        return 0;
    const int side = lotag == 1 ? 1 : 0;
    int across = stackFindSectorAcross(s.x, s.y, sector, side);
    if (!validSector(across) || sectorArray[across].lotag != (lotag == 1 ? 2 : 1))
        return 0;
    if (out)
        *out = across;
    return 1;
}

// ---- searches ----

int Actor_DodgeProjectile(int sprite)
{
    Sprite &s = spriteArray[sprite];
    const int64_t facingX = cosOf(s.ang), facingY = sinOf(s.ang);
    for (int p = spriteLists.statusHead[4], next; p >= 0; p = next)
    {
        next = spriteLists.statusNext[p];
        const Sprite &shot = spriteArray[p];
        if (shot.owner == p || shot.sectnum != s.sectnum)
            continue;
        const int64_t dx = (int64_t)shot.x - s.x, dy = (int64_t)shot.y - s.y;
        const int64_t headingX = cosOf(shot.ang), headingY = sinOf(shot.ang);
        const bool ahead = facingX * dx + facingY * dy >= 0;
        const bool coming = dx * headingX + dy * headingY < 0;
        // The cross product is the sideways offset times the table's scale of 16384, so the limit
        // is a lane of just under 256 units to either side of the shot's path.
        const bool inLane = std::llabs(dy * headingX - dx * headingY) <= 4194303;
        if (ahead && coming && inLane)
        {
            // The draw contributes 0 or 1024, so the actor turns back by 512 or 1536, a quarter
            // turn to one side or the other. Only the first threatening shot is answered.
            spriteTrackedSet(s.ang, (int16_t)(s.ang - (512 + (draw() & 1024))));
            return 1;
        }
    }
    return 0;
}

int32_t Actor_SeekVisiblePoint(int actor, int target, int32_t out[2])
{
    // The search is costly, so it runs only when the low six bits of scriptWord[0] are 0, one
    // value in 64.
    if (g_actor[actor].scriptWord[0] & 63)
        return -1;
    const Sprite &s = spriteArray[actor];
    Sprite &t = spriteArray[target];

    int32_t step;
    if (!Game_IsNetworkGame() && g_settings.skill <= 2)
        step = 1024;
    else
        step = 2048 / (1 + (int32_t)(draw() & 1));

    for (int32_t j = t.ang; j <= t.ang + 2047;)
    {
        // The target is lifted only for the trace and must be put back before the point is judged.
        spriteTrackedSubInt(&t.z, 4096);
        const uint32_t r = draw();
        HitInfo hit = traceFrom(t.x, t.y, t.z, t.sectnum, cosOf(j), sinOf(j), 16384 - (int32_t)(r & 32767));
        spriteTrackedAddInt(&t.z, 4096);
        // A point counts only if it lies nearer the target than the actor and the actor can see it
        // from 4096 above its own z. The output is written only then; -1 leaves it untouched.
        if (hit.sector >= 0 && manhattan(hit.x, hit.y, t.x, t.y) < manhattan(hit.x, hit.y, s.x, s.y) &&
            engineLineOfSight(hit.x, hit.y, hit.z, hit.sector, s.x, s.y, s.z - 4096, s.sectnum))
        {
            out[0] = hit.x;
            out[1] = hit.y;
            return hit.sector;
        }
        j += step - (int32_t)(draw() & 511);
    }
    return -1;
}

int32_t Actor_LongestClearAngle(int sprite, int32_t count)
{
    Sprite &s = spriteArray[sprite];
    // Anything but a player gets a real search only while the low six bits of scriptWord[0] are 0
    // to 2. At other times the answer is simply straight back, and that value is not masked.
    if (idOf(sprite) != TILEID_APLAYER && (g_actor[sprite].scriptWord[0] & 63) > 2)
        return s.ang + 1024;
    // At least one direction and at most one per angle unit: the step is never 0.
    if (count < 1)
        count = 1;
    else if (count > 2048)
        count = 2048;
    // A count of 8 gives a step of 256 and eight rays. The division rounds down, so a count that
    // does not divide 2048 can give more rays than asked for.
    const int32_t step = 2048 / count;

    // Starting below any distance lets even a blocked first ray of length 0 set the angle. Equal
    // lengths keep the earlier direction.
    int64_t longest = INT32_MIN;
    int32_t angle = 0;
    for (int32_t j = s.ang; j <= s.ang + 2047; j += step)
    {
        spriteTrackedSubInt(&s.z, 2048);
        HitInfo hit = traceFrom(s.x, s.y, s.z, s.sectnum, cosOf(j), sinOf(j), 0);
        spriteTrackedAddInt(&s.z, 2048);
        const int64_t d = manhattan(hit.x, hit.y, s.x, s.y);
        if (d > longest)
        {
            longest = d;
            angle = j;
        }
    }
    return angle & 2047;
}

// ---- players between water and air ----

int Actor_PlayerDive(int playerSprite, int player, PlayerState *ps, int sector, int otherSector)
{
    // Checks whether the player goes under and sets height and speed. The sector and the sprite
    // are not moved here; Actor_PlayerFinishWaterMove does that, so a caller must follow a result
    // of 1 with it.
    if (!ps || !validSector(sector) || !validSector(otherSector) || playerSprite < 0 || playerSprite >= MAX_SPRITES)
        return 0;
    bool deepEnough;
    if (Game_IsGt())
        deepEnough = ps->position[2] >= sectorArray[sector].floorz - 1535;
    else
    {
        // A missing input record counts as not crouching, and the player can then go under only by
        // falling faster than 2048.
        const InputRecord *input = player >= 0 && player < MAX_PLAYERS ? g_player[player].input : nullptr;
        const bool crouching = input && (input->bits & 0x2);
        deepEnough = ps->onGround && ps->position[2] >= sectorArray[sector].floorz - 4095 &&
                     (crouching || ps->velocity[2] > 2048);
    }
    // A motorcycle goes under whatever the depth, while a boat never does.
    if (!(deepEnough || ps->onMotorcycle) || ps->onBoat)
        return 0;

    silenceForView(player);
    if (Game_IsGt() || spriteArray[playerSprite].extra > 0)
        S_PlaySpriteSound(BRAX_UNDERWATER, playerSprite);
    // Both heights are set together, since a stale previous height would leave a jump between the
    // two levels. The player starts 1792 below the ceiling of the new sector.
    ps->position[2] = ps->previousPosition[2] = sectorArray[otherSector].ceilingz + 1792;
    if (!Game_IsGt())
    {
        // A diver drifts off in a random diagonal.
        ps->velocity[0] = 4096 - ((draw() & 8192) ? 8192 : 0);
        // Each axis has its own draw, which gives four possible diagonals.
        ps->velocity[1] = 4096 - ((draw() & 8192) ? 8192 : 0);
    }
    if (ps->onMotorcycle)
        ps->vehicleInputLock = 1;
    return 1;
}

int Actor_PlayerSurface(int playerSprite, int player, PlayerState *ps, int sector, int otherSector)
{
    if (!ps || !validSector(sector) || !validSector(otherSector) || playerSprite < 0 || playerSprite >= MAX_SPRITES)
        return 0;
    // The player must be within 1535 of the ceiling, or above it, to come out.
    if (ps->position[2] > sectorArray[sector].ceilingz + 1535)
        return 0;
    // In GT a dead player still changes sector, but his height stays and no gasp is played.
    if (Game_IsGt() && spriteArray[playerSprite].extra <= 0)
        return 1;
    silenceForView(player);
    S_PlaySpriteSound(BRAX_GASP, playerSprite);
    ps->position[2] = ps->previousPosition[2] = sectorArray[otherSector].floorz - 1792;
    if (!Game_IsGt())
    {
        ps->jumpToggle = 1;
        ps->jumpCounter = 0;
    }
    return 1;
}

void Actor_PlayerFinishWaterMove(int playerSprite, PlayerState *ps, int lotag, int transporter, int newSector)
{
    if (!ps || playerSprite < 0 || playerSprite >= MAX_SPRITES)
        return;
    ps->previousPosition[0] = ps->position[0];
    ps->previousPosition[1] = ps->position[1];
    // A transporter that is its own owner leaves transporterHold as it was; any other, or an
    // invalid index, sets -2.
    const bool ownTransporter =
        transporter >= 0 && transporter < MAX_SPRITES && spriteArray[transporter].owner == transporter;
    if (!ownTransporter)
        ps->transporterHold = -2;
    // The player record and the sprite each keep a sector, and both must change together.
    ps->sector = (int16_t)newSector;
    spriteChangeSector(playerSprite, newSector);
    if (!Game_IsGt())
    {
        // The player's position is at eye height, so the sprite goes PlayerHeight lower.
        WorldPosition feet = {ps->position[0], ps->position[1], ps->position[2] + PlayerHeight};
        spriteSetPosition((int16_t)playerSprite, &feet);
    }
    Player_UpdateViewPalette(ps);
    // A splash comes in 32 of 256 cases, one in eight.
    if ((draw() & 255) < 32)
        Spawn_Sprite(playerSprite, WATERSPLASH2);
    if (!Game_IsGt() && lotag == 1)
    {
        for (int k = 0; k < 9; k++)
        {
            const uint32_t r = draw();
            const int bubble = Spawn_Sprite(playerSprite, WATERBUBBLE);
            if (bubble >= 0)
                spriteTrackedAddInt(&spriteArray[bubble].z, (int32_t)(r & 16383));
        }
    }
}

// ---- effectors ----

void Actor_DragSectorWalls(int effector)
{
    // Moves the effector first, then sets each wall point from its stored offset, turned and added
    // to the effector's position. Because the points are not moved from where they last stood,
    // rounding errors do not add up over many calls.
    Sprite &s = spriteArray[effector];
    const ActorData &a = g_actor[effector];
    spriteTrackedAddInt(&s.x, alongX(s.velx, s.ang));
    spriteTrackedAddInt(&s.y, alongY(s.velx, s.ang));
    if (!validSector(s.sectnum))
        return;
    const Sector &sec = sectorArray[s.sectnum];
    const int32_t turn = a.scriptWord[2] & 2047;
    for (int32_t k = sec.firstwall; k < sec.firstwall + sec.wallcount; k++)
    {
        // The first entry comes from a script word: an index outside the table moves nothing.
        const int64_t entry = (int64_t)a.scriptWord[1] + k - sec.firstwall;
        if (entry < 0 || entry >= MOVING_SECTOR_POINTS)
            continue;
        const int32_t *offset = g_movingSectorPoints.points[entry];
        int32_t turned[2];
        geomRotatePoint(0, 0, offset[0], offset[1], turn, turned);
        dragpoint((int16_t)k, s.x + turned[0], s.y + turned[1], 0);
    }
}

// ---- the deletion ring ----

void Actor_ClearDeletionRing(void)
{
    // Only the entries are forgotten: the sprites they named stay as they are, and so does the
    // write position.
    for (int16_t &s : DeletionRing.sprites)
        s = -1;
}

void Actor_QueueForDeletion(int sprite)
{
    int32_t size = g_spriteQueueSize < 0                   ? 0
                   : g_spriteQueueSize > DELETION_RING_MAX ? DELETION_RING_MAX
                                                           : g_spriteQueueSize;
    // With no ring to hold it, the sprite is deleted at once.
    if (size == 0)
    {
        A_DeleteSprite(sprite);
        return;
    }
    int32_t &at = DeletionRing.writePosition;
    // The queue size can change between calls, so a position beyond the present size starts again
    // at 0.
    if (at < 0 || at >= size)
        at = 0;
    // The ring keeps bare indices: the oldest entry's index is shrunk away whatever sprite holds it now.
    const int16_t oldest = DeletionRing.sprites[at];
    // An old entry is not deleted here, only given width 0. With a size of 3 the fourth sprite
    // queued lands in slot 0 and shrinks the first.
    if (oldest >= 0 && oldest < MAX_SPRITES)
        spriteTrackedSet(spriteArray[oldest].xsize, 0);
    DeletionRing.sprites[at] = (int16_t)sprite;
    at = (at + 1) % size;
}
