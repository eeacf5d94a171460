// The transporters of status list 9: teleporters, water surfaces and the sequel's drops, for players and sprites.
#include "world.h"

#include "actordata.h"
#include "actorphysics.h"
#include "gametiles.h"
#include "spawn.h"

#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "network.h"
#include "playerstate.h"
#include "sounds.h"
#include "spritesound.h"

#include "changecount.h"
#include "maprecords.h"
#include "tables.h"

#include <cstdlib>

namespace
{

// Carries players and sprites from a transporter to its partner. World_MoveTransporters describes
// each usable pair in a Passage, then walks the sprites in the transporter's sector and sends each
// by status list to playerRules or spriteRules. The sector's lotag and the onFloor flag choose the
// kind of passage. Two-way pairs share a countdown in scriptWord[0] on both ends, and players have
// transporterHold, so that arrivals aren't sent straight back. Travellers are shifted by the
// offset between the ends or placed on the partner, then linked into its sector.
bool spriteInUse(int32_t i)
{
    return (uint32_t)i < (uint32_t)MAX_SPRITES && spriteArray[i].statnum != SPRITE_FREE;
}

// One transporter's turn: itself, its partner and what its sector is.
struct Passage
{
    int t, p;
    // 0 is a plain teleporter, 1 leads down through a water floor, 2 up through a water ceiling;
    // 160 and 161 are the down and up drops used in Ht.
    int32_t lotag;
    // Tells teleporters stood upon from those triggered by closeness in height; it comes from
    // scriptWord[4].
    bool onFloor;
    // False when the partner owns itself: such a partner is skipped as a source, so nothing can
    // return and no countdown is needed.
    bool twoWay;
    bool beams; // beam effects shown
};

void beamAt(const Passage &g, int at)
{
    if (!g.beams)
        return;
    const int j = Spawn_Sprite(at, TRANSPORTERBEAM);
    if (spriteInUse(j))
        S_PlaySpriteSound(TELEPORTER, j);
}

bool anyPlayerIn(int32_t sector)
{
    // The player list starts at 0 and ends at a negative or out-of-range link.
    for (int32_t q = 0; q >= 0 && q < MAX_PLAYERS; q = g_playerListNext[q])
    {
        const PlayerState *other = g_playerState[q];
        if (other && spriteInUse(other->spriteIndex) && spriteArray[other->spriteIndex].sectnum == sector)
            return true;
    }
    return false;
}

void floorTeleport(const Passage &g, int s, int32_t p, PlayerState &ps)
{
    const Sprite &dest = spriteArray[g.p];
    if (g.beams)
    {
        Spawn_Sprite(g.t, TRANSPORTERBEAM);
        S_PlaySpriteSound(TELEPORTER, g.t);
    }
    for (int32_t q = 0; q >= 0 && q < MAX_PLAYERS; q = g_playerListNext[q])
    {
        PlayerState *other = g_playerState[q];
        // Players already in the destination sector lose all their health, with the traveller
        // noted as attacker. This has to come before ps.sector changes, or the traveller would
        // match too.
        if (!other || other->sector != dest.sectnum)
            continue;
        other->lastAttackerPlayer = (uint8_t)p;
        if (spriteInUse(other->spriteIndex))
            spriteTrackedSet(spriteArray[other->spriteIndex].extra, 0);
    }
    // Moves the partner's whole-number angle into the upper half of the fixed-point view angle.
    ps.angle = (int32_t)((uint32_t)(uint16_t)dest.ang << 16);
    if (g.twoWay)
    {
        // Both ends and the player are held, so the partner doesn't return the player at once.
        g_actor[g.t].scriptWord[0] = 13;
        g_actor[g.p].scriptWord[0] = 13;
        ps.transporterHold = 13;
    }
    ps.position[0] = dest.x;
    ps.position[1] = dest.y;
    ps.position[2] = dest.z - (PlayerHeight - (Game_IsGt() ? 1024 : 0));
    // The previous position is set as well, so the jump doesn't count as a step; the water
    // dummies, for one, move by that difference.
    for (int k = 0; k < 3; k++)
        ps.previousPosition[k] = ps.position[k];
    ps.bobOrigin[0] = ps.position[0];
    ps.bobOrigin[1] = ps.position[1];
    spriteChangeSector(s, dest.sectnum);
    ps.sector = spriteArray[s].sectnum;
    beamAt(g, g.p);
}

void playerRules(const Passage &g, int s)
{
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    const int32_t p = Game_PlayerOfSprite(spriteArray[s].vely);
    PlayerState *psp = g_playerState[p];
    if (!psp)
        return;
    PlayerState &ps = *psp;
    const Sprite &t = spriteArray[g.t];
    const Sprite &dest = spriteArray[g.p];
    // A player without an input record counts as pressing nothing.
    const uint32_t bits = g_player[p].input ? g_player[p].input->bits : 0;
    const bool jump = (bits & 1) != 0;
    const bool crouch = (bits & 2) != 0;

    // Set even when no passage follows; the water surface dummies read it to decide whether to
    // show.
    ps.onWarpingSector = 1;
    // A player held from an earlier passage or in the middle of a jump isn't settled.
    const bool settled = ps.transporterHold == 0 && ps.jumpCounter == 0;
    if (settled && ps.onGround && g.lotag == 0 && g.onFloor)
    {
        if (!ps.jetpackOn)
            floorTeleport(g, s, p, ps);
        return;
    }
    if (!(settled && ps.onGround && g.lotag == 0))
    {
        // Unsettled players stop here, except outside Gt when standing on the ground in a lotag 1
        // sector, who may still dive.
        if (!settled && (gt || !(g.lotag == 1 && ps.onGround == 1)))
            return;
    }

    if (!g.onFloor)
    {
        // The player must be closer than 6144 in height. The exit is exactly 6144 from the
        // partner, so the partner's own test refuses the arrival.
        if (std::abs(t.z - ps.position[2]) >= 6144)
            return;
        // A flying player passes only by jumping or when crouch differs from its toggle.
        if (ps.jetpackOn && !(jump || (uint8_t)crouch != ps.crouchToggle))
            return;
        ps.position[0] += dest.x - t.x;
        ps.position[1] += dest.y - t.y;
        // z grows downward: a jetpack that is rising or barely started comes out above the
        // partner, anything else below it.
        ps.position[2] = ps.jetpackOn && (jump || ps.jetpackOn <= 10) ? dest.z - 6144 : dest.z + 6144;
        if (!gt && spriteInUse(ps.spriteIndex))
        {
            ActorData &a = g_actor[ps.spriteIndex];
            a.prevX = ps.position[0];
            a.prevY = ps.position[1];
            a.prevZ = ps.position[2];
        }
        for (int k = 0; k < 3; k++)
            ps.previousPosition[k] = ps.position[k];
        spriteChangeSector(s, dest.sectnum);
        ps.sector = dest.sectnum;
        return;
    }

    const Sector &here = sectorArray[t.sectnum];
    const Sector &there = sectorArray[dest.sectnum];
    bool htPassage = false;
    // The Ht drop takes players within 12287 of the floor and lets them out just under the
    // partner's ceiling. The way up needs a living player within 1535 of the ceiling.
    if (ht && g.lotag == 160 && ps.position[2] >= here.floorz - 12287)
    {
        ps.position[2] = ps.previousPosition[2] = there.ceilingz + 1792;
        htPassage = true;
    }
    else if (ht && g.lotag == 161 && ps.position[2] <= here.ceilingz + 1535 && spriteInUse(ps.spriteIndex) &&
             spriteArray[ps.spriteIndex].extra > 0)
    {
        ps.position[2] = ps.previousPosition[2] = there.floorz - 12544;
        htPassage = true;
    }
    if (htPassage)
    {
        ps.position[0] += dest.x - t.x;
        ps.position[1] += dest.y - t.y;
        ps.previousPosition[0] = ps.position[0];
        ps.previousPosition[1] = ps.position[1];
        if (g.twoWay)
            ps.transporterHold = -2;
        ps.sector = dest.sectnum;
        spriteChangeSector(s, dest.sectnum);
        return;
    }
    int moved = 0;
    if (g.lotag == 1)
        moved = Actor_PlayerDive(s, p, &ps, t.sectnum, dest.sectnum);
    else if (g.lotag == 2)
        moved = Actor_PlayerSurface(s, p, &ps, t.sectnum, dest.sectnum);
    // The water routines report 1 when the player really went through; only then is the offset
    // between the ends added and the move finished.
    if (moved == 1)
    {
        ps.position[0] += dest.x - t.x;
        ps.position[1] += dest.y - t.y;
        Actor_PlayerFinishWaterMove(s, &ps, g.lotag, g.p, dest.sectnum);
    }
}

// Enemies that never pass through a transporter.
bool enemyStays(const Sprite &s)
{
    const int16_t id = GameTiles_IdOf(s.picnum);
    // Ht is asked first, so its list wins if Gt holds as well.
    if (Game_IsHt())
        return id == TILEID_SHARK || id == TILEID_CHEERBOAT || id == TILEID_HULKBOAT || id == TILEID_MINIONBOAT ||
               id == TILEID_UFO1;
    if (Game_IsGt())
        return id == TILEID_SHARK || id == TILEID_UFO1 || id == TILEID_UFO2 || id == TILEID_UFO3 || id == TILEID_UFO4 ||
               id == TILEID_UFO5;
    // Here only living enemies stay, so a dead one may be carried; the slime is matched over eight
    // consecutive tiles.
    return s.extra > 0 && (id == TILEID_SHARK || id == TILEID_COMMANDER || id == TILEID_OCTABRAIN ||
                           (s.picnum >= GREENSLIME && s.picnum <= GREENSLIME + 7));
}

// Tiles that stay where they are whatever the passage.
bool neverMoved(int16_t id)
{
    const bool gt = Game_IsGt();
    switch (id)
    {
    case TILEID_TRANSPORTERSTAR:
    case TILEID_TRANSPORTERBEAM:
    case TILEID_WATERSPLASH2:
    case TILEID_BULLETHOLE:
    case TILEID_BURNING:
    case TILEID_FIRE:
        return true;
    // This pair stays put only in Gt, the group below only outside it.
    case TILEID_MUD:
    case TILEID_TRIPBOMBSPRITE:
        return gt;
    case TILEID_TOILETWATER:
    case TILEID_BURNING2:
    case TILEID_FIRE2:
    case TILEID_TRIPBOMB:
    case TILEID_LASERLINE:
        return !gt;
    default:
        return false;
    }
}

// Tells the caller whether to go on with the sector's next sprite or end this transporter's turn.
enum class Scan
{
    Go,
    End,
};

Scan spriteRules(const Passage &g, int i)
{
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    Sprite &s = spriteArray[i];
    const Sprite &t = spriteArray[g.t];
    const Sprite &dest = spriteArray[g.p];
    const Sector &here = sectorArray[t.sectnum];
    const Sector &there = sectorArray[dest.sectnum];
    // The vertical distance covered in one step, used to see whether the sprite is about to cross
    // the surface.
    const int32_t a = std::abs((int32_t)s.velz);
    const int16_t id = GameTiles_IdOf(s.picnum);
    const bool down = s.velz > 0 || (ht && s.velz == 0);
    int32_t offset = 0;
    bool passes = false;
    switch (g.lotag)
    {
    case 0:
        if (g.onFloor)
        {
            if (g.twoWay && g_actor[g.t].scriptWord[0] > 0 && s.statnum != 5)
            {
                // Gives back the count taken off at the start of the turn, so 13 drops to 12 and
                // returns to 13: the countdown stands still while such a sprite remains on the
                // pad.
                g_actor[g.t].scriptWord[0]++;
                return Scan::End;
            }
            passes = true;
        }
        else
            passes = std::abs(s.z - t.z) < 4096;
        break;
    case 1:
        // With the floor at 8192 and a speed of 1024, a sprite below 7168 goes through.
        passes = s.velz != 0 && s.z > here.floorz - a &&
                 !(ht && (id == TILEID_CHEERBOAT || id == TILEID_HULKBOAT || id == TILEID_MINIONBOAT));
        break;
    case 2:
        passes = s.velz != 0 && s.z < here.ceilingz + a;
        break;
    case 160:
        if (ht && down)
        {
            if (s.velz != 0 && s.z > here.floorz - a)
            {
                passes = true;
                // The part of the step left after reaching the floor. At z 7800 over a floor at
                // 8000 with speed 500, 300 remains and becomes the depth below the partner's
                // ceiling.
                offset = a - std::abs(here.floorz - s.z);
            }
            else if (s.z >= here.floorz - 999)
            {
                passes = true;
                offset = 1;
            }
        }
        break;
    case 161:
        if (ht && s.velz < 0)
        {
            if (s.z < here.ceilingz + a)
            {
                passes = true;
                offset = a - std::abs(s.z - here.ceilingz);
            }
            else if (s.z <= here.ceilingz + 999)
            {
                passes = true;
                offset = 1;
            }
        }
        break;
    default:
        break;
    }
    if (!passes || neverMoved(id))
        return Scan::Go;
    if (id == TILEID_PLAYERONWATER && g.lotag == 2)
    {
        // The dummy isn't carried through; only its invisible bit is cleared.
        spriteTrackedAndShort(&s.cstat, ~0x8000);
        return Scan::Go;
    }
    // Sprites of list 5 skip plain teleporters, bubbles excepted.
    if (id != TILEID_WATERBUBBLE && s.statnum == 5 &&
        !(g.lotag == 1 || g.lotag == 2 || (ht && (g.lotag == 160 || g.lotag == 161))))
        return Scan::Go;
    if (gt)
    {
        // The seed is drawn for whatever sprite gets this far, not just bubbles, so moving the
        // draw would shift the random sequence. About a quarter of the draws let a bubble through.
        const uint32_t seed = Game_NextSeed();
        if (seed > 0x3EFFFFFFu && id == TILEID_WATERBUBBLE)
            return Scan::Go;
    }

    if (g.lotag > 0)
    {
        // The splash is made before the move, so it appears where the sprite left. For a list 4
        // sprite it drifts on at half speed.
        const int k = Spawn_Sprite(i, WATERSPLASH2);
        if (g.lotag == 1 && s.statnum == 4 && spriteInUse(k))
        {
            Sprite &splash = spriteArray[k];
            spriteTrackedSet(splash.velx, s.velx >> 1);
            spriteTrackedSet(splash.ang, s.ang);
            const WorldPosition change = {(splash.velx * SineTable[(splash.ang + 512) & 2047]) >> 14,
                                          (splash.velx * SineTable[splash.ang & 2047]) >> 14, splash.velz};
            Actor_MoveClipped(k, &change, CLIPTYPE_ACTOR);
        }
        spriteTrackedAddInt(&s.x, dest.x - t.x);
        spriteTrackedAddInt(&s.y, dest.y - t.y);
        int32_t z = s.z;
        switch (g.lotag)
        {
        case 1:
            z = there.ceilingz + a;
            break;
        case 2:
            z = there.floorz - a;
            break;
        case 160:
            z = there.ceilingz + offset;
            break;
        // Only 161 gets here, since other positive lotags never set passes.
        default:
            z = there.floorz - offset;
            break;
        }
        spriteTrackedSet(s.z, z);
        // The previous position follows, so the jump isn't taken for movement.
        g_actor[i].prevX = s.x;
        g_actor[i].prevY = s.y;
        g_actor[i].prevZ = s.z;
        spriteChangeSector(i, dest.sectnum);
        if (g.lotag == 160 || g.lotag == 161)
        {
            const WorldPosition change = {(s.velx * SineTable[(s.ang + 512) & 2047]) >> 14,
                                          (s.velx * SineTable[s.ang & 2047]) >> 14, 0};
            Actor_MoveClipped(i, &change, CLIPTYPE_RAY);
        }
        return Scan::Go;
    }
    if (!g.onFloor)
    {
        spriteTrackedAddInt(&s.x, dest.x - t.x);
        spriteTrackedAddInt(&s.y, dest.y - t.y);
        // 4096 below the partner lies just outside its height test of less than 4096, which keeps
        // the sprite from going straight back.
        spriteTrackedSet(s.z, dest.z + 4096);
        g_actor[i].prevX = s.x;
        g_actor[i].prevY = s.y;
        g_actor[i].prevZ = s.z;
        spriteChangeSector(i, dest.sectnum);
        return Scan::Go;
    }
    const bool atOnce = !gt && s.statnum == 4;
    // Sprites wait while a player is in either sector, except list 4 outside Gt.
    if (!atOnce && (anyPlayerIn(t.sectnum) || anyPlayerIn(dest.sectnum)))
        return Scan::Go;
    spriteTrackedAddInt(&s.x, dest.x - t.x);
    spriteTrackedAddInt(&s.y, dest.y - t.y);
    // Keeps the height above the transporter: with it at 8000, the sprite at 7000 and the
    // partner's floor at 3000, the sprite arrives at 2000.
    spriteTrackedSubInt(&s.z, t.z - there.floorz);
    spriteTrackedSet(s.ang, dest.ang);
    g_actor[i].prevX = s.x;
    g_actor[i].prevY = s.y;
    g_actor[i].prevZ = s.z;
    beamAt(g, g.t);
    beamAt(g, g.p);
    if (g.twoWay)
    {
        g_actor[g.t].scriptWord[0] = 13;
        g_actor[g.p].scriptWord[0] = 13;
    }
    spriteChangeSector(i, dest.sectnum);
    return Scan::Go;
}

} // namespace

void World_MoveTransporters(void)
{
    const bool gt = Game_IsGt();
    for (int t = spriteLists.statusHead[9], nextT; t >= 0; t = nextT)
    {
        // Fetched first, as the turn may alter the lists.
        nextT = spriteLists.statusNext[t];
        const Sprite &ts = spriteArray[t];
        // The owner is the partner; one that is not a sprite in use leaves nowhere to go.
        if (ts.owner == t || !spriteInUse(ts.owner) || (uint32_t)ts.sectnum >= (uint32_t)sectorCount ||
            (uint32_t)spriteArray[ts.owner].sectnum >= (uint32_t)sectorCount)
            continue;
        Passage g;
        g.t = t;
        g.p = ts.owner;
        g.lotag = sectorArray[ts.sectnum].lotag;
        g.onFloor = g_actor[t].scriptWord[4] != 0;
        g.twoWay = spriteArray[g.p].owner != g.p;
        g.beams = gt || ts.palnum == 0;
        // Counted down once per turn, before sprites are looked at, because spriteRules may add
        // the count back.
        if (g_actor[t].scriptWord[0] > 0)
            g_actor[t].scriptWord[0]--;
        for (int s = spriteLists.sectorHead[ts.sectnum], next; s >= 0; s = next)
        {
            // A carried sprite is linked into another sector, so its link must be read beforehand
            // or the walk would go on in the wrong list.
            next = spriteLists.sectorNext[s];
            Scan scan = Scan::Go;
            switch (spriteArray[s].statnum)
            {
            case 10:
                // An owner of -1 marks a player's double, which doesn't travel.
                if (spriteArray[s].owner != -1)
                    playerRules(g, s);
                break;
            case 1:
                if (!enemyStays(spriteArray[s]))
                    scan = spriteRules(g, s);
                break;
            case 12:
                // Fallers pass only outside Gt, where they share the rules below.
                if (gt)
                    break;
                [[fallthrough]];
            case 4:
            case 5:
            case 13:
                scan = spriteRules(g, s);
                break;
            default:
                break;
            }
            // This break leaves the sprite loop, not the switch, and so ends the transporter's
            // turn.
            if (scan == Scan::End)
                break;
        }
    }
}
