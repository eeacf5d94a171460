// The effector pass with its dispatch, and the rotating and sliding effectors: sectors turning about a pivot,
// swinging and sliding doors, stretching bridges, conveyors and rolling platforms.
#include "effectors.h"

#include "actorphysics.h"
#include "collision.h"
#include "dragpoint.h"
#include "effectorrules.h"
#include "gametic.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "sectors.h"
#include "tilelabels.h"

#include <cstdlib>
#include <initializer_list>

using namespace effector;

int32_t g_defaultVisibility = 512;

// A player's sprite carries its player number in vely. The result can be null, so callers test it
// before use.
PlayerState *effector::playerOfSprite(const Sprite &s)
{
    return g_playerState[Game_PlayerOfSprite(s.vely)];
}

void effector::doorSound(const EffectorFrame &f)
{
    Sector_PlayOperateSound(f.sector, f.i);
}

namespace
{

// Effectors turn sprites about a point and step their angles the same way.
void turnSpriteAbout(Sprite &t, int32_t px, int32_t py, int32_t turn)
{
    int32_t out[2];
    // The mask turns a negative turn into the same angle within 0 to 2047: -8 becomes 2040.
    geomRotatePoint(px, py, t.x, t.y, turn & 2047, out);
    spriteTrackedSet(t.x, out[0]);
    spriteTrackedSet(t.y, out[1]);
}

// A plane's height moves 512 towards the goal, not beyond it; the change made.
int32_t approach512(int32_t &height, int32_t goal)
{
    if (height > goal)
    {
        sectorTrackedSet(height, height - 512 < goal ? goal : height - 512);
        return -512;
    }
    if (height < goal)
    {
        sectorTrackedSet(height, height + 512 > goal ? goal : height + 512);
        return 512;
    }
    return 0;
}

} // namespace

// Turns a sector about the sprite named by owner. A sector tagged 30 makes one limited turn and
// back, while other sectors turn for as long as the pivot's word 0 allows. Both ways end in the
// same tail, which turns the riders and then drags the walls.
void Effector_Rotate(EffectorFrame &f)
{
    Sprite &s = f.s;
    // The pivot comes from the set-up; a word changed to anything else leaves the sector still.
    if (!liveSprite(s.owner))
        return;
    const int owner = s.owner;
    Sprite &pivot = spriteArray[owner];
    if (pivot.lotag == -1)
    {
        A_DeleteSprite(f.i);
        return;
    }
    int32_t q = f.sec.extra >> 3;
    int32_t l = 0;
    int32_t zchange = 0;
    if (f.sec.lotag == 30)
    {
        q >>= 2;
        // The counter runs from 0 to 256 in steps of 4, so a full turn takes 64 passes. With a
        // sector extra of 256, q is 32 and then 8, and 64 times 8 makes 512, a quarter of a
        // circle.
        int16_t &counter = f.a.savedPal;
        if (s.extra == 1)
        {
            if (counter < 256)
            {
                counter = (int16_t)(counter + 4);
                if (counter > 255)
                    doorSound(f);
                l = s.clipdist != 0 ? 1 : -1;
            }
            else
                counter = 256;
            zchange = approach512(f.sec.floorz, s.z);
        }
        else if (s.extra == 3)
        {
            if (counter > 0)
            {
                counter = (int16_t)(counter - 4);
                if (counter <= 0)
                    doorSound(f);
                l = s.clipdist != 0 ? -1 : 1;
            }
            else
                counter = 0;
            zchange = approach512(f.sec.floorz, f.a.scriptWord[3]);
        }
        else
        {
            Actor_DragSectorWalls(f.i);
            return;
        }
    }
    else
    {
        // The pivot's word 0 steers the effector: 0 holds it still and 2, which
        // Effector_CeilingDrop sets, removes it.
        if (g_actor[owner].scriptWord[0] == 0)
            return;
        if (g_actor[owner].scriptWord[0] == 2)
        {
            A_DeleteSprite(f.i);
            return;
        }
        l = pivot.ang > 1024 ? -1 : 1;
        // The distance has to be measured before the sprite is put on the pivot below; afterwards
        // it would be zero. That is why it is kept in word 3.
        if (f.a.scriptWord[3] == 0)
            f.a.scriptWord[3] = Actor_SpriteDistance2D(f.i, owner);
        spriteTrackedSet(s.velx, f.a.scriptWord[3]);
        spriteTrackedSet(s.x, pivot.x);
        spriteTrackedSet(s.y, pivot.y);
    }

    const int32_t turn = l * q;
    spriteTrackedAddShort(&s.ang, turn);
    f.a.scriptWord[2] += turn;

    // Bit 64 is Build's flag for a floor texture aligned to the first wall. Players and sprites
    // turn along only on such a floor.
    if (l != 0 && (f.sec.floorflags & 64))
    {
        forEachPlayer(
            [&](int, PlayerState &ps)
            {
                if (ps.sector != f.sector || ps.onGround != 1)
                    return;
                ps.angle = turnQ16(ps.angle, turn);
                ps.position[2] += zchange;
                int32_t out[2];
                geomRotatePoint(pivot.x, pivot.y, ps.position[0], ps.position[1], turn & 2047, out);
                // The bob origin shifts by the same amount as the player, so this has to come
                // before the position is overwritten.
                ps.bobOrigin[0] += out[0] - ps.position[0];
                ps.bobOrigin[1] += out[1] - ps.position[1];
                ps.position[0] = out[0];
                ps.position[1] = out[1];
                const int ps_i = playerSprite(ps);
                // The sprite loop below leaves out players' sprites, so one whose extra is zero or
                // less is moved here.
                if (ps_i >= 0 && spriteArray[ps_i].extra <= 0)
                {
                    spriteTrackedSet(spriteArray[ps_i].x, out[0]);
                    spriteTrackedSet(spriteArray[ps_i].y, out[1]);
                }
            });
        forEachInSector(f.sector,
                        [&](int, Sprite &t)
                        {
                            if (t.statnum == 3 || t.statnum == 4)
                                return;
                            if (!Game_IsGt() && t.picnum == LASERLINE)
                                return;
                            if (t.picnum == APLAYER && t.owner >= 0)
                                return;
                            spriteTrackedSet(t.ang, (t.ang + turn) & 2047);
                            spriteTrackedAddInt(&t.z, zchange);
                            turnSpriteAbout(t, pivot.x, pivot.y, turn);
                        });
    }
    Actor_DragSectorWalls(f.i);
}

// Runs once: the first pass replaces an owner of -1 with the sprite's own index, and later passes
// return at once. If a type 19 effector shares the hitag, word 0 is cleared, so the turning waits
// until Effector_CeilingDrop sets it.
void Effector_Pivot(EffectorFrame &f)
{
    if (f.s.owner != -1)
        return;
    spriteTrackedSet(f.s.owner, f.i);
    bool found = false;
    forEachInStatus(3,
                    [&](int, Sprite &t)
                    {
                        if (!found && t.lotag == 19 && t.hitag == f.hitag)
                        {
                            f.a.scriptWord[0] = 0;
                            found = true;
                        }
                    });
}

// Swings a door by a fixed step each pass. Word 4 is the progress and 0 means at rest, word 2 the
// angle, word 3 the direction and word 5 a pause. All walls are tested against enemies and players
// before anything moves.
void Effector_SwingDoor(EffectorFrame &f)
{
    ActorData &a = f.a;
    if (a.scriptWord[5] > 0)
    {
        a.scriptWord[5]--;
        return;
    }
    if (a.scriptWord[4] == 0)
        return;
    const int32_t l = (f.s.vely >> 3) * a.scriptWord[3];
    for (int32_t k = f.sec.firstwall; k < f.sec.firstwall + f.sec.wallcount; k++)
    {
        if (!validWall(k))
            break;
        for (int j = spriteLists.statusHead[1]; j >= 0; j = spriteLists.statusNext[j])
        {
            const Sprite &t = spriteArray[j];
            // A live enemy in the way just skips this pass, with no step back; the door tries
            // again in the next. The cast relies on Sprite beginning with x, y and z.
            if (t.extra > 0 && enemyTile(t.picnum) &&
                clipBoxTouchesWall((const WorldPosition *)&t, (int16_t)k, 256) == 1)
                return;
        }
        for (int j = spriteLists.statusHead[10]; j >= 0; j = spriteLists.statusNext[j])
        {
            const Sprite &t = spriteArray[j];
            if (t.owner >= 0 && clipBoxTouchesWall((const WorldPosition *)&t, (int16_t)k, 144) != 0)
            {
                // A player in the way: one step back, then a pause.
                a.scriptWord[5] = 8;
                a.scriptWord[2] -= l;
                a.scriptWord[4] -= l;
                Actor_DragSectorWalls(f.i);
                relink(f.i);
                return;
            }
        }
    }
    a.scriptWord[2] += l;
    a.scriptWord[4] += l;
    Actor_DragSectorWalls(f.i);
    relink(f.i);
    // The swing ends a quarter turn, 512, from its start. The mask rounds the angle down to a
    // multiple of 256, so 515 becomes 512 and -511 becomes -512, and small errors do not add up
    // over many swings.
    if (a.scriptWord[4] <= -511 || a.scriptWord[4] >= 512)
    {
        a.scriptWord[4] = 0;
        a.scriptWord[2] &= ~255;
        Actor_DragSectorWalls(f.i);
        relink(f.i);
    }
}

// Word 4 is the state: 1 counts word 3 up, 2 counts it down and 0 rests. The count stays between 0
// and vely / 8, so a vely of 256 gives 32 steps.
void Effector_SlideDoor(EffectorFrame &f)
{
    ActorData &a = f.a;
    if (a.scriptWord[4] == 0)
        return;
    spriteTrackedSet(f.s.velx, 16);
    if (a.scriptWord[4] == 1)
    {
        if (a.scriptWord[3] >= (f.s.vely >> 3))
        {
            a.scriptWord[4] = 0;
            doorSound(f);
            return;
        }
        a.scriptWord[3]++;
    }
    else if (a.scriptWord[4] == 2)
    {
        if (a.scriptWord[3] < 1)
        {
            a.scriptWord[4] = 0;
            doorSound(f);
            return;
        }
        a.scriptWord[3]--;
    }
    Actor_DragSectorWalls(f.i);
    relink(f.i);
}

void Effector_Bridge(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] == 0)
        return;
    spriteTrackedSet(s.velx, a.scriptWord[0] == 1 ? 8 : -8);
    const int32_t x = alongX(s.velx, s.ang);
    const int32_t y = alongY(s.velx, s.ang);
    a.scriptWord[3] += s.velx;
    spriteTrackedAddInt(&s.x, x);
    spriteTrackedAddInt(&s.y, y);
    // The step is made first and taken back at either end, but word 3 keeps it. With a vely of
    // 1024 the sprite makes 127 moves while word 3 goes from 8 to 1016, and stops at 1024; on the
    // way back it makes 127 moves from 1016 to 8 and stops at 0, so it ends where it began.
    if (a.scriptWord[3] <= 0 || (a.scriptWord[3] >> 6) >= (s.vely >> 6))
    {
        spriteTrackedSubInt(&s.x, x);
        spriteTrackedSubInt(&s.y, y);
        a.scriptWord[0] = 0;
        doorSound(f);
        return;
    }
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        if (t.statnum == 3 || t.velz != 0)
                            return;
                        spriteTrackedAddInt(&t.x, x);
                        spriteTrackedAddInt(&t.y, y);
                        relink(j);
                    });
    // The two edge walls come from the set-up's words: anything else moves no wall.
    for (int w : {a.scriptWord[1], a.scriptWord[2]})
        if (validWall(w))
            dragpoint((int16_t)w, wallArray[w].x + x, wallArray[w].y + y, 0);
    forEachPlayer(
        [&](int, PlayerState &ps)
        {
            if (ps.sector != f.sector || !ps.onGround)
                return;
            ps.position[0] += x;
            ps.position[1] += y;
            for (int k = 0; k < 3; k++)
                ps.previousPosition[k] = ps.position[k];
            const int ps_i = playerSprite(ps);
            if (ps_i >= 0)
            {
                // The player's position is PlayerHeight above the sprite, and z grows downwards,
                // so the height is added.
                const WorldPosition at = {ps.position[0], ps.position[1], ps.position[2] + PlayerHeight};
                spriteSetPosition((int16_t)ps_i, &at);
            }
        });
    // The texture offset goes against the movement by an eighth of it, and the cast wraps it: an
    // offset of 0 with x at 8 becomes 255.
    sectorTrackedSet(f.sec.floorxpan, (uint8_t)(f.sec.floorxpan - (x >> 3)));
    sectorTrackedSet(f.sec.ceilingxpan, (uint8_t)(f.sec.ceilingxpan - (x >> 3)));
    sectorTrackedSet(f.sec.floorypan, (uint8_t)(f.sec.floorypan - (y >> 3)));
    sectorTrackedSet(f.sec.ceilingypan, (uint8_t)(f.sec.ceilingypan - (y >> 3)));
}

namespace
{

// What a conveyor does to a sprite on it: 0 leaves it, 1 shrinks it away, 2 carries it.
int conveyorAction(const Sprite &t)
{
    const bool gt = Game_IsGt();
    switch (t.statnum)
    {
    case 5:
        // Marks on the floor have their own rules here; a tile that is not listed falls through to
        // the rule for status 6.
        switch (GameTiles_IdOf(t.picnum))
        {
        case TILEID_FOOTPRINTS:
        case TILEID_FOOTPRINTS2:
        case TILEID_FOOTPRINTS3:
        case TILEID_BLOODPOOL:
            return 1;
        case TILEID_FOOTPRINTS4:
        case TILEID_BLOODSPLAT1:
        case TILEID_BLOODSPLAT2:
        case TILEID_BLOODSPLAT3:
        case TILEID_BLOODSPLAT4:
        case TILEID_PUKE:
            return gt ? 2 : 1;
        case TILEID_BULLETHOLE:
            return gt ? 0 : 1;
        case TILEID_LASERLINE:
            return gt ? 2 : 0;
        default:
            break;
        }
        [[fallthrough]];
    case 6:
        if (!gt && t.picnum == TRIPBOMB)
            return 0;
        return 2;
    case 0:
    case 1:
        return 2;
    default:
        return 0;
    }
}

bool conveyorCarries(int j, const Sprite &t)
{
    if (t.picnum >= BOLT1 && t.picnum <= BOLT1 + 3)
        return false;
    if (!Game_IsGt() && t.picnum >= SIDEBOLT1 && t.picnum <= SIDEBOLT1 + 3)
        return false;
    if (GameTiles_IsSwitchTile(j))
        return false;
    if (t.picnum >= CRANE && t.picnum <= CRANE + 3)
        return false;
    // Only sprites near the floor are carried: with the floor at 0, a z of -4095 still counts and
    // -4096 does not.
    return t.z >= g_actor[j].floorZ - 4095;
}

} // namespace

void Effector_Conveyor(EffectorFrame &f)
{
    Sprite &s = f.s;
    if (f.a.scriptWord[4] != 0)
        return;
    // With a vely of 128 and a cosine of 16384, x is 2097152 >> 18 = 8. A sprite then moves 4
    // units under Game_IsGt and 2 otherwise, while a player gets 64 added to the push velocity.
    const int32_t x = (s.vely * cosOf(s.ang)) >> 18;
    const int32_t y = (s.vely * sinOf(s.ang)) >> 18;
    const int shift = Game_IsGt() ? 1 : 2;
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        if (t.velz < 0)
                            return;
                        const int action = conveyorAction(t);
                        if (action == 1)
                        {
                            spriteTrackedSet(t.xsize, 0);
                            spriteTrackedSet(t.ysize, 0);
                        }
                        else if (action == 2 && conveyorCarries(j, t))
                        {
                            g_actor[j].prevX = t.x;
                            g_actor[j].prevY = t.y;
                            spriteTrackedAddInt(&t.x, x >> shift);
                            spriteTrackedAddInt(&t.y, y >> shift);
                            relink(j);
                        }
                    });
    forEachPlayer(
        [&](int, PlayerState &ps)
        {
            if (ps.sector != f.sector || !ps.onGround)
                return;
            // A standing player's position is about PlayerHeight above the floor, so this allows
            // up to 2302 units more.
            if (std::abs(ps.position[2] - ps.floorZ) >= PlayerHeight + 2303)
                return;
            ps.pushVelocity[0] += x << 3;
            ps.pushVelocity[1] += y << 3;
        });
    if (!(f.type == 156 && Game_IsHt()))
        sectorTrackedSet(f.sec.floorxpan, (uint8_t)(f.sec.floorxpan + (s.vely >> 7)));
}

// Repeats a cycle of eight passes, counted in the shade. Seven passes change the floor by velz
// each, and the eighth takes back velz times 7 and returns the sprite to the place in words 3 and
// 4. The riders are not put back, so they travel on.
void Effector_RollPlatform(EffectorFrame &f)
{
    Sprite &s = f.s;
    spriteTrackedSet(s.velx, 32);
    const int32_t x = alongX(32, s.ang);
    const int32_t y = alongY(32, s.ang);
    spriteTrackedAddByte(&s.shade, 1);
    if (s.shade > 7)
    {
        spriteTrackedSet(s.x, f.a.scriptWord[3]);
        spriteTrackedSet(s.y, f.a.scriptWord[4]);
        sectorTrackedSet(f.sec.floorz, f.sec.floorz - s.velz * (s.shade - 1));
        spriteTrackedSet(s.shade, 0);
    }
    else
        sectorTrackedSet(f.sec.floorz, f.sec.floorz + s.velz);
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        // Players' sprites are left out because the players are pushed separately
                        // below.
                        if (t.statnum == 3 || t.statnum == 10)
                            return;
                        g_actor[j].prevX = t.x;
                        g_actor[j].prevY = t.y;
                        spriteTrackedAddInt(&t.x, x);
                        spriteTrackedAddInt(&t.y, y);
                        spriteTrackedAddInt(&t.z, s.velz);
                        relink(j);
                    });
    forEachPlayer(
        [&](int, PlayerState &ps)
        {
            const int ps_i = playerSprite(ps);
            if (ps_i < 0 || spriteArray[ps_i].sectnum != f.sector || !ps.onGround)
                return;
            ps.pushVelocity[0] += x << 5;
            ps.pushVelocity[1] += y << 5;
            ps.position[2] += s.velz;
        });
    Actor_DragSectorWalls(f.i);
    relink(f.i);
}

// ---- the pass ----

namespace
{

void dispatch(EffectorFrame &f)
{
    // The type is the effector's tag read as unsigned, so a tag of -1 becomes 65535 and, like
    // other tags without a case, does nothing.
    switch (f.type)
    {
    case 0:
        Effector_Rotate(f);
        break;
    case 1:
        Effector_Pivot(f);
        break;
    case 2:
        Effector_Earthquake(f);
        break;
    case 3:
        Effector_ShotLight(f);
        break;
    case 4:
        Effector_FlickerLight(f);
        break;
    case 5:
        Effector_BossPlatform(f);
        break;
    case 6:
        Effector_SubwayEngine(f);
        break;
    case 8:
    case 9:
        Effector_DoorLight(f);
        break;
    case 10:
        Effector_DoorCloser(f);
        break;
    case 11:
        Effector_SwingDoor(f);
        break;
    case 12:
        Effector_LightSwitch(f);
        break;
    case 13:
        Effector_ExplosiveMove(f);
        break;
    case 14:
        Effector_SubwayCar(f);
        break;
    case 15:
        Effector_SlideDoor(f);
        break;
    case 16:
        Effector_ReactorPiston(f);
        break;
    case 17:
        Effector_WarpElevator(f);
        break;
    case 18:
        Effector_Incremental(f);
        break;
    case 19:
        Effector_CeilingDrop(f);
        break;
    case 20:
        Effector_Bridge(f);
        break;
    case 21:
        Effector_DropPlane(f);
        break;
    case 22:
        Effector_TeethDoor(f);
        break;
    case 24:
    case 34:
        Effector_Conveyor(f);
        break;
    case 25:
        Effector_Piston(f);
        break;
    case 26:
        Effector_RollPlatform(f);
        break;
    case 27:
        Effector_DemoCamera(f);
        break;
    case 28:
        Effector_Lightning(f);
        break;
    case 29:
        Effector_Waves(f);
        break;
    case 30:
        Effector_TwoWayTrain(f);
        break;
    case 31:
        Effector_FloorRise(f);
        break;
    case 32:
        Effector_CeilingRise(f);
        break;
    case 33:
        Effector_QuakeDebris(f);
        break;
    case 35:
        Effector_Crusher(f);
        break;
    case 36:
        Effector_Shooter(f);
        break;
    case 47:
    case 48:
        if (Game_IsHt())
            Effector_LightSwitch(f);
        break;
    case 49:
    case 50:
        Effector_OtherLights(f);
        break;
    case 128:
        Effector_Glass(f);
        break;
    case 130:
    case 131:
        Effector_Shower(f);
        break;
    case 156:
        if (Game_IsHt())
            Effector_Conveyor(f);
        break;
    default:
        break;
    }
}

} // namespace

void World_MoveEffectors(void)
{
    for (int i = spriteLists.statusHead[3], next; i >= 0; i = next)
    {
        // The next index is read first, because an effector may delete itself while it runs and
        // its link could then lead elsewhere.
        next = spriteLists.statusNext[i];
        Sprite &s = spriteArray[i];
        // Every rule works on the effector's sector: one outside the map has nothing to move.
        if (!validSector(s.sectnum))
            continue;
        // The frame holds references, so what an effector changes goes straight to the sprite,
        // actor and sector arrays. The nearest player and the distance are filled in before the
        // dispatch.
        EffectorFrame f{i, s, g_actor[i], s.sectnum, sectorArray[s.sectnum], (uint16_t)s.lotag, s.hitag, 0, 0};
        f.player = Actor_NearestPlayer(i, &f.distance);
        dispatch(f);
    }
}
