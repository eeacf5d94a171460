// Damage: pending hits applied by their victims, and explosions that break ceilings and walls and hit sprites.
#include "damage.h"

#include "changecount.h"
#include "actordata.h"
#include "actorphysics.h"
#include "actorscript.h"
#include "collision.h"
#include "gamestate.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "sectorhit.h"
#include "sectorquery.h"
#include "tables.h"
#include "tilelabels.h"

#include <cstdlib>

namespace
{

// The explosion's sector list never grows past this; a full list ends the wall and ceiling pass.
constexpr int32_t BLAST_SECTORS = 64;

// The status lists an explosion reaches, in the order it hits them.
constexpr int16_t kBlastStatusLists[] = {0, 1, 6, 10, 12, 2, 5};

// Callers use this before indexing sectorArray. A wall whose backsector fails it adds nothing to
// the blast's sector list.
bool validSector(int sector)
{
    return sector >= 0 && sector < sectorCount;
}

// A sprite index that names a sprite in play; owners and attackers come from script-writable fields.
bool validSprite(int32_t i)
{
    // The range test has to stay first, because the status is read through the index.
    return i >= 0 && i < MAX_SPRITES && spriteArray[i].statnum < MAX_STATUS;
}

int16_t idOf(int i)
{
    return GameTiles_IdOf(spriteArray[i].picnum);
}

int32_t tileFlags(int32_t picnum)
{
    // An out-of-range tile counts as having no flags, so callers need no check of their own.
    return picnum >= 0 && picnum < GAME_TILE_COUNT ? g_tile[picnum].flags : 0;
}

bool isEnemyTile(int32_t picnum)
{
    return (tileFlags(picnum) & TILEFLAG_ENEMY_MASK) != 0;
}

// A player sprite's yvel holds its player number; anything outside 0..15 means player 0.
int playerOf(int i)
{
    int16_t p = spriteArray[i].vely;
    return p >= 0 && p < MAX_PLAYERS ? p : 0;
}

// The sum of both axis distances, so a radius tested against it covers a diamond: offsets of 300
// and 400 give 700, not 500. The 64-bit operands keep far-apart coordinates from overflowing.
int64_t manhattan(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return std::llabs((int64_t)x1 - x2) + std::llabs((int64_t)y1 - y2);
}

// Blasts push players hard; every other hit lightly.
bool isHeavyWeapon(int16_t weapon)
{
    // Expects an id from GameTiles_IdOf, not a raw tile number, as do the other id tests below.
    switch (weapon)
    {
    case TILEID_HEAVYHBOMB:
    case TILEID_HYDRENT:
    case TILEID_OOZFILTER:
    case TILEID_EXPLODINGBARREL:
    case TILEID_SEENINE:
    case TILEID_RADIUSEXPLOSION:
    case TILEID_RPG:
        return true;
    case TILEID_TRIPBOMBSPRITE:
        return Game_IsGt();
    case TILEID_RPG2:
        return Game_IsHt();
    default:
        return false;
    }
}

// Props that burn, whatever their status.
bool isFlammable(int16_t id)
{
    switch (id)
    {
    case TILEID_BOX:
    case TILEID_TREE1:
    case TILEID_TREE2:
    case TILEID_TIRE:
    case TILEID_CONE:
        return true;
    default:
        return false;
    }
}

// Sprites an explosion reaches besides blocking ones and enemies.
bool isBlastTarget(int16_t id)
{
    switch (id)
    {
    case TILEID_TRIPBOMB:
        return !Game_IsGt();
    case TILEID_GTTILE3440:
        return Game_IsGt();
    case TILEID_QUEBALL:
    case TILEID_STRIPEBALL:
    case TILEID_BRAXLYINGDEAD:
        return true;
    default:
        return false;
    }
}

// Sprites that take the hit handling as well as the pending hit.
bool alwaysHandlesHit(int16_t id)
{
    switch (id)
    {
    case TILEID_STRIPEBALL:
    case TILEID_QUEBALL:
    case TILEID_STATUE:
    case TILEID_STATUEFLASH:
        return true;
    case TILEID_GTTILE3440:
        return Game_IsGt();
    case TILEID_PODFEM1:
    case TILEID_FEM1:
    case TILEID_FEM2:
    case TILEID_FEM3:
    case TILEID_FEM4:
    case TILEID_FEM5:
    case TILEID_FEM6:
    case TILEID_FEM7:
    case TILEID_FEM8:
    case TILEID_FEM9:
    case TILEID_FEM10:
    case TILEID_SPACEMARINE:
        return !Game_IsGt();
    default:
        return false;
    }
}

// The ceilings and walls around the blast, sector by sector outward from the source's.
void blastCeilingsAndWalls(int source, int32_t radius)
{
    const Sprite &s = spriteArray[source];
    if (!validSector(s.sectnum))
        return;
    // The list is both the queue of sectors still to visit and the record of those already met, so
    // each sector is handled once even when sectors border each other in a loop.
    int16_t list[BLAST_SECTORS];
    int32_t count = 0;
    list[count++] = s.sectnum;
    auto within = [&](int32_t wall) { return manhattan(wallArray[wall].x, wallArray[wall].y, s.x, s.y) < radius; };

    for (int32_t at = 0; at < count; at++)
    {
        const int16_t sector = list[at];
        const Sector &sec = sectorArray[sector];
        if (sec.wallcount <= 0)
            continue;
        const int32_t first = sec.firstwall;
        // Two wall points stand for the whole ceiling: the first and the one two steps along,
        // which are opposite corners in a four-walled sector.
        const int32_t third = wallArray[wallArray[first].nextpoint].nextpoint;
        if ((within(first) || within(third)) && (((int64_t)sec.ceilingz - s.z) >> 8) < radius)
            Sector_HitCeiling(sector);

        for (int32_t w = first; w < first + sec.wallcount; w++)
        {
            // A wall is judged by its starting point alone. One out of reach is not hit and does
            // not open the sector behind it.
            if (!within(w))
                continue;
            const Wall &wall = wallArray[w];
            const int16_t beyond = wall.backsector;
            if (validSector(beyond))
            {
                bool listed = false;
                for (int32_t k = 0; k < count && !listed; k++)
                    listed = list[k] == beyond;
                if (!listed)
                {
                    if (count == BLAST_SECTORS)
                        return;
                    list[count++] = beyond;
                }
            }
            // Half-way from the source to the wall's middle: the wall is hit when that point sees the source.
            const Wall &next = wallArray[wall.nextpoint];
            // With wall ends at 0 and 1024 and the source at 256, the middle is 512 and the tested
            // point is (512 + 256) >> 1 = 384. The sums are 64-bit so that large coordinates
            // cannot overflow.
            const int32_t x = (int32_t)(((((int64_t)wall.x + next.x) >> 1) + s.x) >> 1);
            const int32_t y = (int32_t)(((((int64_t)wall.y + next.y) >> 1) + s.y) >> 1);
            // The search starts from the sector being walked; a negative result means the point
            // lies in no sector, and the wall is then left alone.
            int16_t found = sector;
            sectorFindForPoint(x, y, &found);
            if (found >= 0 && engineLineOfSight(x, y, s.z, found, s.x, s.y, s.z, s.sectnum))
            {
                WorldPosition point = {wall.x, wall.y, s.z};
                Sector_HitWall(source, w, &point, s.picnum);
            }
        }
    }
}

} // namespace

// Consumes the hit stored in the victim's ActorData, such as one left by Actor_DamageInRadius. A
// negative hitDamage means none is pending. Returns the raw tile that hit, or -1 when nothing was
// applied. Players take a separate path with god mode, team rules, death records and a push.
int32_t Actor_ApplyPendingDamage(int sprite)
{
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    // Health below 0 discards the hit, but health of exactly 0 still lets it through.
    if (a.hitDamage < 0 || s.extra < 0 || a.hitTile < 0)
    {
        a.hitDamage = -1;
        return -1;
    }
    const bool gt = Game_IsGt();
    const int16_t weapon = GameTiles_IdOf(a.hitTile);

    if (idOf(sprite) != TILEID_APLAYER)
    {
        // A harmless shrinker hit waits while the actor is still small.
        if (a.hitDamage == 0 && (gt || weapon == TILEID_SHRINKSPARK) && s.xsize <= 23)
            return -1;
        // The result is not held at 0 here: health 30 less damage 45 leaves -15.
        spriteTrackedSet(s.extra, (int16_t)(s.extra - a.hitDamage));
        // The attacker replaces the sprite's owner only where a valid owner already stood;
        // TILEID_RECON keeps its own.
        if (idOf(sprite) != TILEID_RECON && validSprite(s.owner))
            spriteTrackedSet(s.owner, a.hitOwner);
        a.hitDamage = -1;
        return a.hitTile;
    }

    // This return and the two in the friendly fire block leave hitDamage set, so the hit remains
    // pending for the next call.
    if (g_settings.godMode && (gt || weapon != TILEID_SHRINKSPARK))
        return -1;
    const int player = playerOf(sprite);
    PlayerState *ps = g_playerState[player];
    const bool attackerValid = validSprite(a.hitOwner);
    // With friendly fire off, bit 0x1000 stops every hit by a player and bit 0x10000 only those
    // from the same team. Nothing here exempts hits a player deals to himself.
    if (attackerValid && idOf(a.hitOwner) == TILEID_APLAYER && !g_settings.friendlyFire)
    {
        const int32_t typeFlags = Game_LiveTypeFlags();
        if (typeFlags & 0x1000)
            return -1;
        const PlayerState *attacker = g_playerState[playerOf(a.hitOwner)];
        if ((typeFlags & 0x10000) && ps && attacker && ps->team == attacker->team)
            return -1;
    }

    spriteTrackedSet(s.extra, (int16_t)(s.extra - a.hitDamage));
    // A deadly hit stops at exactly 0 health and records the attacker. A freeze kill skips both,
    // so its health may stay below 0.
    if (attackerValid && s.extra <= 0 && weapon != TILEID_FREEZEBLAST)
    {
        spriteTrackedSet(s.extra, 0);
        if (ps)
        {
            // Has to be read before hitOwner is overwritten with the victim's own sprite below.
            // Killing oneself leaves lastAttackerPlayer as it was.
            ps->lastAttacker = a.hitOwner;
            if (idOf(a.hitOwner) == TILEID_APLAYER && playerOf(a.hitOwner) != player)
                ps->lastAttackerPlayer = (uint8_t)playerOf(a.hitOwner);
        }
        a.hitOwner = ps ? ps->spriteIndex : (int16_t)sprite;
    }

    if (ps)
    {
        // Damage 20 gives a push factor of 80 for a heavy weapon and 40 for another.
        const int64_t push = (int64_t)a.hitDamage * (isHeavyWeapon(weapon) ? 4 : 2);
        // Adding 512, a quarter of the 2048-step circle, turns the sine into a cosine; a hit angle
        // of 0 therefore pushes along x only.
        ps->velocity[0] = (int32_t)(ps->velocity[0] + SineTable[(a.hitAngle + 512) & 2047] * push);
        ps->velocity[1] = (int32_t)(ps->velocity[1] + SineTable[a.hitAngle & 2047] * push);
    }
    // Cleared only now because the push above still needs the amount.
    a.hitDamage = -1;
    return a.hitTile;
}

// Breaks the surroundings first, then walks the status lists. Props are handed to
// Sector_HitSprite; other victims get their angle, tile, damage and owner written to ActorData,
// and lose health only when Actor_ApplyPendingDamage runs for them. The four hp values bound three
// distance bands, hp1 at the rim and hp4 at the centre.
void Actor_DamageInRadius(int source, int32_t radius, int32_t hp1, int32_t hp2, int32_t hp3, int32_t hp4)
{
    const Sprite &s = spriteArray[source];
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    const int16_t sourceId = idOf(source);
    const bool rocket = sourceId == TILEID_RPG || (ht && sourceId == TILEID_RPG2);
    const bool shrinker = !gt && sourceId == TILEID_SHRINKSPARK;

    // Shrinker blasts and rockets with an xsize below 11 spare walls and ceilings but still reach
    // sprites.
    if (!(rocket && s.xsize < 11) && !shrinker)
        blastCeilingsAndWalls(source, radius);

    // One random height offset per blast, -6144 to 2047 in Gt and -4096 to 4095 otherwise, is
    // added to both ends of the sight line for enemies in the prop branch.
    const int32_t q = (gt ? -6144 : -4096) + (int32_t)((Game_NextSeed() >> 16) & 8191);
    const int64_t inner = radius / 3;
    const int64_t middle = 2 * (int64_t)radius / 3;
    // Script values: the band widths are formed in 64 bits, and a raised bound stays raised for this call.
    int64_t bounds[4] = {hp1, hp2, hp3, hp4};

    for (int16_t status : kBlastStatusLists)
    {
        for (int j = spriteLists.statusHead[status], next; j >= 0; j = next)
        {
            // Fetched before the hit, since handling it may take the sprite off this list.
            next = spriteLists.statusNext[j];
            Sprite &t = spriteArray[j];
            const int16_t id = idOf(j);

            if (status == 0 || status == 2 || status == 5 || isFlammable(id))
            {
                if ((gt || sourceId == TILEID_SHRINKSPARK) && !(t.cstat & 0x101))
                    continue;
                if (Actor_SpriteDistance3D(source, j) >= radius)
                    continue;
                // Only enemy tiles need a clear line here; other props are hit on distance alone.
                if (isEnemyTile(t.picnum) &&
                    !engineLineOfSight(t.x, t.y, t.z + q, t.sectnum, s.x, s.y, s.z + q, s.sectnum))
                    continue;
                Sector_HitSprite(j, source);
                continue;
            }

            if (t.extra < 0 || j == source)
                continue;
            if (!(t.cstat & 0x101) && !isBlastTarget(id) && !isEnemyTile(t.picnum))
                continue;
            // Sprites already below xsize 24 are passed over, in step with the limit of 23 in
            // Actor_ApplyPendingDamage. TILEID_SHARK skips both tests.
            if (shrinker && id != TILEID_SHARK && (j == s.owner || t.xsize < 24))
                continue;
            if ((sourceId == TILEID_MORTER || (ht && sourceId == TILEID_CHEERBOMB)) && j == s.owner)
                continue;
            if (ht && id == TILEID_MINION && t.palnum == 19)
                continue;
            // Z grows downward, so subtracting PlayerHeight measures to a point above the player
            // sprite's own position.
            const int32_t d = id == TILEID_APLAYER
                                  ? Actor_ApproxDistance3D(s.x - t.x, s.y - t.y, s.z - (t.z - PlayerHeight))
                                  : Actor_SpriteDistance3D(source, j);
            if (d >= radius)
                continue;
            if (!engineLineOfSight(t.x, t.y, t.z - 2048, t.sectnum, s.x, s.y, s.z - 3072, s.sectnum))
                continue;

            ActorData &a = g_actor[j];
            // Points from the blast to the victim, so the push applied later goes outward.
            a.hitAngle = (int16_t)geomVectorAngle(t.x - s.x, t.y - s.y);
            // Raw tile numbers are stored because Actor_ApplyPendingDamage converts them to ids
            // itself. A victim at 0 health records RADIUSEXPLOSION even from a rocket.
            if (t.extra > 0 && rocket)
                a.hitTile = (int16_t)RPG;
            else if (shrinker)
                a.hitTile = (int16_t)SHRINKSPARK;
            else
                a.hitTile = (int16_t)RADIUSEXPLOSION;

            if (shrinker)
            {
                if (s.extra == 0)
                    a.hitDamage = 0;
            }
            else
            {
                // With radius 3000 the bands change at 1000 and 2000. A victim at 1500 gets lower
                // = 1, so bounds of 10, 20, 30, 40 give it 20 to 29; the upper bound is never
                // reached.
                const int lower = d < inner ? 2 : d < middle ? 1 : 0;
                // Equal bounds would make the remainder below divide by zero.
                if (bounds[lower + 1] == bounds[lower])
                    bounds[lower + 1]++;
                const int64_t r = Game_NextSeed() >> 16;
                a.hitDamage = (int16_t)(bounds[lower] + r % (bounds[lower + 1] - bounds[lower]));

                // The actor's own flag inverts the tile's: the victim is pushed when both are set
                // or both are clear.
                if (!((tileFlags(t.picnum) ^ a.flags) & TILEFLAG_NO_KNOCKBACK))
                {
                    // Backward speed is dropped first so it cannot eat into the gain. A health
                    // value of 25 then adds 100, taken from the victim in Gt and from the source
                    // otherwise.
                    if (t.velx < 0)
                        spriteTrackedSet(t.velx, 0);
                    spriteTrackedSet(t.velx, (int16_t)(t.velx + 4 * (gt ? t.extra : s.extra)));
                }
                if (alwaysHandlesHit(id))
                    Sector_HitSprite(j, source);
            }

            // Without a valid owner the victim keeps its earlier hitOwner, and a player stays in
            // his camera view.
            if (id != TILEID_RADIUSEXPLOSION && validSprite(s.owner))
            {
                if (id == TILEID_APLAYER)
                {
                    PlayerState *ps = g_playerState[playerOf(j)];
                    if (ps && ps->cameraSprite >= 0)
                        Player_LeaveCameraView(ps);
                }
                a.hitOwner = s.owner;
            }
        }
    }
}
