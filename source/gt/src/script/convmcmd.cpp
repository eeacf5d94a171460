// The script commands: each reads its operands, checks what indexes a table, and acts on the sprite, the player
// or the world.
#include "convmpriv.h"

#include "actorphysics.h"
#include "collision.h"
#include "concompile.h"
#include "damage.h"
#include "debris.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "network.h"
#include "osd.h"
#include "playerlogic.h"
#include "sectorquery.h"
#include "settings.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "tilelabels.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The mask makes sums such as angle + 1536 usable without wrapping them first: 2560 reads entry
// 512.
inline int32_t sinOf(int32_t angle)
{
    return SineTable[angle & 2047];
}

bool isTile(const Sprite &s, int16_t id)
{
    return ConVM_TileId(s.picnum) == id;
}

// A sound number the sound table holds; otherwise the range error.
bool checkSound(int32_t sound)
{
    if (sound >= 0 && sound < MAXSOUNDS)
        return true;
    ConVM_RangeError("sound", sound);
    return false;
}

// Reports a bad number itself, so callers just skip their action on false.
bool checkTile(int32_t tile)
{
    if (ConVM_ValidTile(tile))
        return true;
    ConVM_RangeError("tile", tile);
    return false;
}

bool checkWeapon(int32_t weapon)
{
    // The number indexes the ammo arrays and is the shift count into the ownedWeapons bits, so it
    // is checked before both.
    if (weapon >= 0 && weapon <= 16)
        return true;
    ConVM_RangeError("weapon", weapon);
    return false;
}

void playOnce(int32_t sound, int32_t sprite)
{
    // The two services take their arguments in opposite order, sprite then sound here and sound
    // then sprite below. Both are plain integers, so a swap would compile.
    if (!g_conServices.isPlayingOnSprite(sprite, sound))
        g_conServices.playSpriteSound(sound, sprite);
}

int32_t playerAngle(const PlayerState &ps)
{
    // The angle is 16.16 fixed point; adding half a unit rounds to the nearest, so 100.5 becomes
    // 101.
    return ((ps.angle + 32768) >> 16) & 2047;
}

// The player's health change of addphealth, isdrunk and iseat: v added while alive, capped, never below 0.
void changeHealth(int32_t v, int32_t cap)
{
    PlayerState &ps = vmPlayer();
    Sprite &p = ConVM_PlayerSprite();
    int64_t health = p.extra;
    // A player already above maxHealth gains nothing more, even where the cap is higher.
    if (health > ps.maxHealth && v > 0)
        return;
    const int64_t before = health;
    // Health of 0 stays 0, so a pickup cannot revive a dead player.
    if (health > 0)
        health += v;
    // The upper bound is held at 0 or more, because std::clamp requires its bounds in order.
    health = std::clamp<int64_t>(health, 0, std::max(cap, 0));
    if (g_settings.godMode)
        return;
    const int32_t quarter = ps.maxHealth >> 2;
    // Plays only when the gain crosses a quarter of maxHealth: with 100, going from 20 to 30 does,
    // from 26 to 36 does not.
    if (v > 0 && before < quarter && health >= quarter)
        g_conServices.playSpriteSound(BRAX_GOTHEALTHATLOW, ps.spriteIndex);
    // Both copies change together, so that lastHealth does not differ from the sprite's health
    // after this change.
    ps.lastHealth = (int16_t)health;
    p.extra = (int16_t)health;
}

int32_t healthCap(void)
{
    // An ATOMICHEALTH sprite doubles the cap, so with maxHealth 100 it can fill up to 200.
    return vmSprite().picnum == ATOMICHEALTH ? 2 * vmPlayer().maxHealth : vmPlayer().maxHealth;
}

void addPlayerHealth(int32_t v)
{
    PlayerState &ps = vmPlayer();
    // Leaves the camera view before the health changes, for losses as well as gains.
    if (!Game_IsGt() && ps.cameraSprite >= 0)
        g_conServices.leaveCameraView(&ps);
    changeHealth(v, healthCap());
}

void drink(int32_t v)
{
    PlayerState &ps = vmPlayer();
    Sprite &p = ConVM_PlayerSprite();
    // The drink level rises in god mode too; just the health part below is skipped.
    ps.drinkAmount = (int16_t)ConVM_Wrap((int64_t)ps.drinkAmount + v);
    if (!g_settings.godMode)
    {
        int64_t health = p.extra;
        const int64_t before = health;
        if (health > 0)
            health += v;
        // Unlike changeHealth, a gain above maxHealth is not refused. The result may reach twice
        // the maximum here and is cut below: 90 plus 30 gives 120, then 100.
        health = std::clamp<int64_t>(health, 0, std::max(2 * ps.maxHealth, 0));
        const int32_t quarter = ps.maxHealth >> 2;
        if (v > 0 && before < quarter && health >= quarter)
            g_conServices.playSpriteSound(BRAX_GOTHEALTHATLOW, ps.spriteIndex);
        p.extra = (int16_t)health;
        ps.lastHealth = (int16_t)health;
    }
    if (ps.drinkAmount > 100)
        ps.drinkAmount = 100;
    if (p.extra >= ps.maxHealth)
    {
        p.extra = ps.maxHealth;
        ps.lastHealth = ps.maxHealth;
    }
}

void eat(int32_t v)
{
    PlayerState &ps = vmPlayer();
    // Eating fills one meter up to 100 and lowers the other by the same amount, not below 0: a
    // drink level of 30 after eating 12 is 18.
    ps.eatAmount = (int16_t)ConVM_Wrap(std::min<int64_t>((int64_t)ps.eatAmount + v, 100));
    ps.drinkAmount = (int16_t)ConVM_Wrap(std::max<int64_t>((int64_t)ps.drinkAmount - v, 0));
    changeHealth(v, healthCap());
}

void addInventory(int32_t item, int32_t n)
{
    // The item each inventory entry selects as the current item.
    static const uint8_t selection[11] = {2, 0, 6, 3, 4, 0, 0, 5, 0, 1, 7};
    PlayerState &ps = vmPlayer();
    const Sprite &s = vmSprite();
    switch (item)
    {
    case 0:
    case 2:
    case 3:
    case 4:
    case 7:
    case 9:
    case 10:
        // These items become the selected one and their amount is set to n, not added to what the
        // player had.
        ps.inventoryItem = selection[item];
        ps.inventoryAmount[item] = (int16_t)n;
        break;
    case 1:
        // This one accumulates up to maxHealth and leaves the selection alone.
        ps.inventoryAmount[1] =
            (int16_t)ConVM_Wrap(std::min<int64_t>((int64_t)ps.inventoryAmount[1] + n, ps.maxHealth));
        break;
    case 6:
        // Keys ignore n: which key is given depends on the running sprite. In GT lotag 101 to 103
        // sets gtKeys 2 to 4, otherwise the palette picks a bit, and other values give nothing.
        if (Game_IsGt())
        {
            if (s.lotag >= 101 && s.lotag <= 103)
                ps.gtKeys[s.lotag - 99] = 1;
        }
        else if (s.palnum == 0)
            ps.keyBits |= 1;
        else if (s.palnum == 21)
            ps.keyBits |= 2;
        else if (s.palnum == 23)
            ps.keyBits |= 4;
        break;
    default:
        ConVM_RangeError("inventory item", item);
        break;
    }
}

void addAmmo(int32_t weapon, int32_t n)
{
    PlayerState &ps = vmPlayer();
    // With full ammo the script stops here, so commands after this one, such as the removal of the
    // pickup, do not run.
    if (ps.ammo[weapon] >= ps.maxAmmo[weapon])
    {
        g_vm.flags |= 4;
        return;
    }
    g_conServices.addAmmo(&ps, weapon, n);
    // A player holding KNEE_WEAPON while owning this weapon has it passed to the addWeapon service
    // once there is ammo for it.
    if (ps.currentWeapon == KNEE_WEAPON && (ps.ownedWeapons & (1u << weapon)))
        g_conServices.addWeapon(&ps, weapon);
}

void addWeapon(int32_t weapon, int32_t n)
{
    PlayerState &ps = vmPlayer();
    const bool owned = (ps.ownedWeapons & (1u << weapon)) != 0;
    // Refused only when the weapon is owned and its ammo is full; one not yet owned is given even
    // then.
    if (owned && ps.ammo[weapon] >= ps.maxAmmo[weapon])
    {
        g_vm.flags |= 4;
        return;
    }
    if (!owned)
        g_conServices.addWeapon(&ps, weapon);
    g_conServices.addAmmo(&ps, weapon, n);
    // ownedWeapons is read anew, because the call above may have set the bit tested at the start.
    if (ps.currentWeapon == KNEE_WEAPON && (ps.ownedWeapons & (1u << weapon)))
        g_conServices.addWeapon(&ps, weapon);
}

void sizeTo(int32_t x, int32_t y)
{
    Sprite &s = vmSprite();
    const ActorData &a = vmActor();
    // One unit per call, so going from 30 to 33 takes three calls. Width has no limit but its
    // target; height must fit the room.
    if (x != s.xsize)
        s.xsize = (uint8_t)(s.xsize + (x > s.xsize ? 1 : -1));
    if (y < s.ysize)
        s.ysize--;
    else if (y > s.ysize)
    {
        const int32_t height = s.picnum >= 0 && s.picnum < TILE_COUNT ? tileSizes[s.picnum].y : 0;
        // Growing needs free height: a 56-pixel tile at ysize 40 needs more than 64 * 40 * 4 =
        // 10240 units between floor and ceiling. A player up to ysize 35 grows without that test.
        const bool room = (int64_t)(height + 8) * s.ysize * 4 < (int64_t)a.floorZ - a.ceilingZ;
        if ((isTile(s, TILEID_APLAYER) && s.ysize <= 35) || room)
            s.ysize++;
    }
}

void smackSprite(void)
{
    Sprite &s = vmSprite();
    const uint32_t r1 = ConVM_Draw();
    const uint32_t r2 = ConVM_Draw();
    // The turn is 512 to 1023 units, a quarter to almost half a circle, with the side taken from
    // the lowest bit of the first draw.
    const int32_t a = (int32_t)(r2 & 511);
    if (r1 & 1)
        s.ang = (int16_t)((s.ang - 512 - a) & 2047);
    else
        s.ang = (int16_t)((s.ang + 512 + a) & 2047);
}

void strafe(int32_t dx, int32_t dy)
{
    // velz goes along, so a sideways step also carries the actor's vertical motion.
    WorldPosition change = {dx, dy, vmSprite().velz};
    Actor_MoveClipped(g_vm.sprite, &change, CLIPTYPE_ACTOR);
}

void debris(int32_t tile, int32_t n)
{
    const Sprite &s = vmSprite();
    const int32_t i = g_vm.sprite;
    if (!ConVM_ValidSector(s.sectnum))
        return;
    for (int32_t k = 0; k < n; k++)
    {
        // Each draw has its own statement because C++ leaves the evaluation order of call
        // arguments open. Inside the spawn call the same random sequence could end up in different
        // fields.
        const int32_t variant = (int32_t)(ConVM_Draw() % 3);
        const int32_t x = s.x + (int32_t)(ConVM_Draw() & 255) - 128;
        const int32_t y = s.y + (int32_t)(ConVM_Draw() & 255) - 128;
        // Pieces start 2048 to 10239 units above the sprite and get an upward speed of up to 2047.
        const int32_t z = s.z - 2048 - (int32_t)(ConVM_Draw() & 8191);
        const uint8_t xr = (uint8_t)(32 + (ConVM_Draw() & 15));
        const uint8_t yr = (uint8_t)(32 + (ConVM_Draw() & 15));
        const int16_t ang = (int16_t)(ConVM_Draw() & 2047);
        const int16_t xvel = (int16_t)(32 + (ConVM_Draw() & 127));
        const int16_t zvel = (int16_t) - (int32_t)(ConVM_Draw() & 2047);
        // Near the end of the tile table a variant could fall outside it, so the base tile is used
        // instead.
        const int32_t piece = tile + variant < GAME_TILE_COUNT ? tile + variant : tile;
        const int j =
            Spawn_NewSprite(s.sectnum, x, y, z, (int16_t)piece, s.shade, xr, yr, ang, xvel, zvel, (int16_t)i, 5);
        // A failed spawn ends the loop; the pieces made so far stay.
        if (j < 0)
            break;
        spriteArray[j].vely = -1;
        spriteArray[j].palnum = s.palnum;
    }
}

void tearItUp(void)
{
    const Sprite &s = vmSprite();
    if (!ConVM_ValidSector(s.sectnum))
        return;
    for (int j = spriteLists.sectorHead[s.sectnum], next; j >= 0; j = next)
    {
        next = spriteLists.sectorNext[j];
        if (spriteArray[j].picnum == DESTRUCTO)
        {
            // Leaves a hit record of damage 1 on the sprite and deletes nothing here.
            g_actor[j].hitTile = (int16_t)SHOTSPARK1;
            g_actor[j].hitDamage = 1;
        }
    }
}

bool survivesDestruction(int16_t id)
{
    static const int16_t ids[] = {-63, -36, 1405, -5376, -1930};
    for (int16_t k : ids)
        if (k == id)
            return true;
    return false;
}

// The sector takes the layout of the partner sector the destruction marker pairs it with; then its sprites go.
void destroyIt(void)
{
    const Sprite &s = vmSprite();
    const int16_t sector = s.sectnum;
    if (!ConVM_ValidSector(sector))
        return;
    int marker = -1;
    for (int j = spriteLists.sectorHead[sector]; j >= 0; j = spriteLists.sectorNext[j])
        if (spriteArray[j].picnum == GTTILE63)
        {
            marker = j;
            break;
        }
    // Without a marker sprite in the sector the command does nothing at all. With a marker of
    // hitag 0 the layout stays but the sprites are still removed.
    if (marker < 0)
        return;
    const int16_t hitag = spriteArray[marker].hitag;
    if (hitag != 0)
    {
        // The partner: a destruction-pair sprite (status 100 and up) of the same hitag in another sector.
        int16_t partner = -1;
        for (int st = 100; st < MAX_STATUS && partner < 0; st++)
            for (int j = spriteLists.statusHead[st]; j >= 0; j = spriteLists.statusNext[j])
                if (spriteArray[j].hitag == hitag && spriteArray[j].sectnum != sector &&
                    ConVM_ValidSector(spriteArray[j].sectnum))
                {
                    partner = spriteArray[j].sectnum;
                    break;
                }
        if (partner >= 0)
        {
            Sector &to = sectorArray[sector];
            const Sector &from = sectorArray[partner];
            // Walls are matched by position in each sector's list, so the copy needs equal counts.
            // Just corners, tiles, shade and cstat are taken over; the other wall fields stay.
            if (to.wallcount == from.wallcount)
                for (int k = 0; k < to.wallcount; k++)
                {
                    Wall &w = wallArray[to.firstwall + k];
                    const Wall &v = wallArray[from.firstwall + k];
                    w.x = v.x;
                    w.y = v.y;
                    w.picnum = v.picnum;
                    w.maskpicnum = v.maskpicnum;
                    w.shade = v.shade;
                    w.cstat = v.cstat;
                }
            // The struct assignment would also replace these two, and the sector would then point
            // at its partner's walls, so they are saved and put back.
            const int16_t firstwall = to.firstwall, wallcount = to.wallcount;
            to = from;
            to.firstwall = firstwall;
            to.wallcount = wallcount;
        }
    }
    for (int j = spriteLists.sectorHead[sector], next; j >= 0; j = next)
    {
        // Fetched before the deletion, which takes the sprite out of this list.
        next = spriteLists.sectorNext[j];
        // The running sprite is kept because its script is still executing on it.
        if (j != g_vm.sprite && !survivesDestruction(ConVM_TileId(spriteArray[j].picnum)))
            A_DeleteSprite(j);
    }
}

// The sprites of the activators do not count as what the operate command finds.
int32_t operate(void)
{
    const Sprite &s = vmSprite();
    // An actor standing in a sector that has a tag of its own operates nothing.
    if (!ConVM_ValidSector(s.sectnum) || sectorArray[s.sectnum].lotag != 0)
        return 0;
    int16_t tagSector = -1, tagWall = -1, tagSprite = -1;
    int32_t distance = 0;
    engineFindNearestTag(s.x, s.y, s.z - 8192, s.sectnum, s.ang, &tagSector, &tagWall, &tagSprite, &distance, 768, 1,
                         nullptr);
    if (!ConVM_ValidSector(tagSector))
        return 0;
    const Sector &t = sectorArray[tagSector];
    // The sector found must have an operable tag, a low byte of 23, or be shut with floor and
    // ceiling at the same height.
    const bool kind = g_conServices.isOperableTag(t.lotag) || (t.lotag & 0xFF) == 23 || t.floorz == t.ceilingz;
    // Either of the two top bits of the tag rules the sector out.
    if (!kind || (t.lotag & 0xC000))
        return 0;
    // One activator sprite inside the sector is enough to leave it alone.
    for (int j = spriteLists.sectorHead[tagSector]; j >= 0; j = spriteLists.sectorNext[j])
        if (spriteArray[j].picnum == ACTIVATOR)
            return 0;
    g_conServices.operateSector(tagSector, g_vm.sprite);
    return 1;
}

void respawnHitag(void)
{
    const Sprite &s = vmSprite();
    const int16_t id = ConVM_TileId(s.picnum);
    static const int16_t byVelocity[] = {603, 753, 4864};
    static const int16_t byVelocityNotGt[] = {1294, 1312, 1317, 1321, 1323, 1325, 1334, 1336, 1395, 3450};
    // For these tiles the respawn tag is in vely, and 0 there means none; hitag is not consulted.
    for (int16_t k : byVelocity)
        if (k == id)
        {
            if (s.vely != 0)
                g_conServices.triggerRespawns(s.vely);
            return;
        }
    for (int16_t k : byVelocityNotGt)
        if (k == id)
        {
            // In GT these tiles trigger nothing, and they do not fall back to hitag either.
            if (!Game_IsGt() && s.vely != 0)
                g_conServices.triggerRespawns(s.vely);
            return;
        }
    // For all other tiles only a negative hitag is excluded, so tag 0 is passed on too.
    if (s.hitag >= 0)
        g_conServices.triggerRespawns(s.hitag);
}

void fall(void)
{
    Sprite &s = vmSprite();
    ActorData &a = vmActor();
    const int32_t i = g_vm.sprite;
    s.xoffset = s.yoffset = 0;
    if (!ConVM_ValidSector(s.sectnum))
        return;
    int32_t c = g_gravity;
    {
        const Sector &sec = sectorArray[s.sectnum];
        // The sector decides how strongly the actor is pulled: a sixth of the gravity with lotag 2
        // or under certain skies, none over one kind of floor.
        if (sec.lotag == 2)
            c = g_gravity / 6;
        else if ((sec.ceilingflags & 1) && sec.ceilingpalnum == 0 &&
                 (sec.ceilingpicnum == MOONSKY1 || sec.ceilingpicnum == BIGORBIT1))
            c = g_gravity / 6;
        else if ((sec.floorflags & 1) && sec.ceilingpalnum == 0 && sec.floorpicnum == BIGORBIT1)
            c = 0;
        // The floor and ceiling heights are refreshed on every seventh call, counting 6 down to 0,
        // but on each call when floor flag 2 is set, as the height there can change with position.
        if (a.heightRefresh == 0 || (sec.floorflags & 2))
        {
            Actor_UpdateZLimits(i);
            a.heightRefresh = 6;
        }
        else
            a.heightRefresh--;
    }
    // Checked again after Actor_UpdateZLimits, since the code below indexes the sector table with
    // sectnum.
    if (s.statnum == SPRITE_FREE || !ConVM_ValidSector(s.sectnum))
        return;
    const Sector &sec = sectorArray[s.sectnum];
    // Resting height is 256 units above the floor; anything higher is in the air and returns
    // before the landing code.
    if (s.z < a.floorZ - 256)
    {
        // Gravity adds up call by call, with the fall speed held to 6144.
        s.velz = (int16_t)std::min<int32_t>(s.velz + c, 6144);
        s.z = ConVM_Wrap((int64_t)s.z + s.velz);
        // Above a stacked sector the sprite can fall through the floor, so the engine has to work
        // out its sector from the new height.
        if (stackGetSectorGroup(s.sectnum, 1) >= 0 && !(sec.floorflags & SECTOR_STACK_OPAQUE))
        {
            WorldPosition pos = {s.x, s.y, s.z};
            spriteSetPositionZ((int16_t)i, &pos);
        }
        return;
    }
    s.z = a.floorZ - 256;
    const bool owned = isTile(s, TILEID_APLAYER) && s.owner >= 0;
    // A landing faster than 3084 with less than 2 health left is fatal; a player's sprite takes
    // part only if it has an owner.
    if ((ConVM_IsEnemyTile(s.picnum) || owned) && s.velz > 3084 && s.extra < 2)
    {
        // Spared sprites skip the sound and the gore, but they still get the hit record below.
        const bool spared = (isTile(s, TILEID_APLAYER) && s.extra == 1) || s.palnum == 1 || isTile(s, TILEID_DRONE);
        if (!spared)
        {
            g_conServices.playSpriteSound(SQUISHED, i);
            if (Game_IsGt())
                Actor_ScatterGuts(i, (int16_t)JIBS6, 5);
            else
            {
                Actor_ScatterGuts(i, (int16_t)JIBS6, 15);
                Spawn_Sprite(i, BLOODPOOL);
            }
        }
        a.hitTile = (int16_t)SHOTSPARK1;
        a.hitDamage = 1;
        s.velz = 0;
    }
    else if (s.velz > 2048 && ConVM_ValidSector(s.sectnum))
    {
        WorldPosition pos = {s.x, s.y, s.z};
        int16_t sector = s.sectnum;
        // A hard landing can end inside a wall, so the position is pushed out. The new point is
        // used just to correct the sector; x and y are not written back.
        clipPushOut(&pos, &sector, 128, 1024, 1024, CLIPTYPE_ACTOR, 1);
        if (ConVM_ValidSector(sector) && sector != s.sectnum)
            spriteChangeSector(i, sector);
        g_conServices.playSpriteSound(THUD, i);
    }
    if (!ConVM_ValidSector(s.sectnum))
        return;
    if (sectorArray[s.sectnum].lotag == 1)
    {
        // Actors with this flag stay at the resting height, and their velz is left as it is.
        if (ConVM_EffectiveFlags(i) & 0x200000)
            return;
        // Z grows downward, so the sprite sits this much deeper than its resting height. Each
        // landing call resets z first, so the sinking does not add up.
        int32_t sink = 6144;
        if (Game_IsHt())
            switch (ConVM_TileId(s.picnum))
            {
            case -7233:
            case -7206:
                sink = 1536;
                break;
            case -7199:
                sink = 3072;
                break;
            case -7192:
                sink = 768;
                break;
            default:
                break;
            }
        s.z = ConVM_Wrap((int64_t)s.z + sink);
    }
    else
        s.velz = 0;
}

void stomp(void)
{
    PlayerState &ps = vmPlayer();
    const Sprite &s = vmSprite();
    const Sprite &p = ConVM_PlayerSprite();
    // Does nothing while a knee move is running or when the player's sprite is shrunk below the
    // size limit.
    if (ps.kneeCounter != 0 || p.xsize < (Game_IsGt() ? 9 : 40))
        return;
    if (!engineLineOfSight(s.x, s.y, s.z - 1024, s.sectnum, ps.position[0], ps.position[1], ps.position[2] + 4096,
                           p.sectnum))
        return;
    if (Player_Extra(&ps).stompMarker == 0)
        Player_Extra(&ps).stompMarker = 255;
    // The target and the counter start the move together. The squish target also changes how
    // ConVM_MoveStep paces this actor.
    ps.squishTarget = (int16_t)g_vm.sprite;
    ps.kneeCounter = 1;
}

void slapPlayer(bool push)
{
    PlayerState &ps = vmPlayer();
    const int32_t r = (int32_t)(ConVM_Draw() & 255);
    // 0x400000 is 64 in 16.16 fixed point.
    ps.horizon = ConVM_Wrap((int64_t)ps.horizon + 0x400000);
    ps.centerViewCounter = 9;
    // The draw of 0 to 255 tilts the view by 64 down to -63.
    ps.viewRoll = ps.lookAngle = (int16_t)((128 - r) / 2);
    if (push)
    {
        const int32_t angle = playerAngle(ps);
        // Pushes against the direction the player faces: 512 more on the angle gives the cosine
        // for x, the plain sine serves y.
        ps.velocity[0] = ConVM_Wrap((int64_t)ps.velocity[0] - sinOf(angle + 512) * 128);
        ps.velocity[1] = ConVM_Wrap((int64_t)ps.velocity[1] - sinOf(angle) * 128);
    }
}

void resetPlayer(void)
{
    PlayerState &ps = vmPlayer();
    if (Game_IsNetworkGame())
    {
        // The running script's flags are kept across both calls, so what happens during the
        // respawn cannot stop or delete this actor.
        const int32_t flags = g_vm.flags;
        g_conServices.respawnPlayer(g_vm.player);
        g_conServices.updateViewPalette(&ps);
        g_vm.flags = flags;
        return;
    }
    // No saved game is kept to offer: the player restarts the level.
    ps.modeFlags = PLAYERMODE_RESTART;
}

void smackBubba(void)
{
    if (Game_IsHt() && vmSprite().palnum == 105)
        return;
    int steps = 0;
    // The list is followed by index until a negative one; the step count bounds the walk even if
    // the links form a ring.
    for (int p = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
        if (g_playerState[p])
            g_playerState[p]->modeFlags = PLAYERMODE_EOL;
    int32_t level = g_settings.level + 1;
    // Level 6 is followed by 0.
    if (level > 6)
        level = 0;
    g_settings.level = g_settings.menuLevel = level;
}

void banjo(void)
{
    const int32_t i = g_vm.sprite;
    if (g_banjoSound == 0)
    {
        const int32_t r = (int32_t)(ConVM_Draw() & 3);
        // Draws 1 and 2 both give 273, so it comes up twice as often as 272 or 262. The choice
        // stays in a global, so later calls repeat the same sound.
        g_banjoSound = r == 0 ? 272 : r == 3 ? 262 : 273;
        g_conServices.playSpriteSound(g_banjoSound, i);
    }
    else
        playOnce(g_banjoSound, i);
}

void fakeBubba(void)
{
    const int32_t i = g_vm.sprite;
    // The counter is global, so the calls of all actors together run through the four spawns; from
    // the fifth on nothing appears.
    g_fakeBubbaCount++;
    switch (g_fakeBubbaCount)
    {
    case 1:
        Spawn_Sprite(i, PIG);
        break;
    case 2:
        Spawn_Sprite(i, MINION);
        break;
    case 3:
        Spawn_Sprite(i, CHEER);
        break;
    case 4:
        Spawn_Sprite(i, VIXEN);
        g_conServices.operateActivators(666, g_vm.player);
        break;
    default:
        break;
    }
}

void ambientSound(bool once)
{
    const Sprite &s = vmSprite();
    // ang is used as a slot number here, not as a heading, so it is checked against the slot table
    // before the sound number is.
    if (s.ang < 0 || s.ang >= AMBIENT_SOUND_SLOTS)
    {
        ConVM_RangeError("sound", s.ang);
        return;
    }
    const int32_t sound = g_ambientSoundNumbers[s.ang];
    if (!checkSound(sound))
        return;
    if (once)
        playOnce(sound, g_vm.sprite);
    else
        g_conServices.playSpriteSound(sound, g_vm.sprite);
}

} // namespace

// Starts with the pointer on the opcode. Each case reads all its operands before it can give up,
// because the shared increment at the end expects the pointer on the last one; skipping a read
// would run an operand as an opcode.
bool ConVM_Command(int32_t id)
{
    Sprite &s = vmSprite();
    ActorData &a = vmActor();
    PlayerState &ps = vmPlayer();
    const int32_t i = g_vm.sprite;
    switch (id)
    {
    // Script state.
    case CON_ACTION:
        // A new action restarts its frame count and offset, so ConVM_StepActionFrame begins at the
        // first frame.
        a.scriptWord[2] = a.scriptWord[3] = 0;
        a.scriptWord[4] = ConVM_Operand();
        break;
    case CON_AI:
    {
        const int32_t ai = ConVM_Operand();
        // The whole record must lie inside the script. Otherwise action, move and flags all become
        // 0, and the actor stands still.
        const bool valid = ai >= 3 && ai + CON_AI_WORDS <= g_scriptSize;
        a.scriptWord[5] = valid ? ai : 0;
        a.scriptWord[4] = valid ? g_script[ai] : 0;
        a.scriptWord[1] = valid ? g_script[ai + 1] : 0;
        s.hitag = (int16_t)(valid ? g_script[ai + 2] : 0);
        a.scriptWord[0] = a.scriptWord[2] = a.scriptWord[3] = 0;
        // Flag 8 picks a random heading once, when the move is set, not on each step.
        if (s.hitag & 8)
            s.ang = (int16_t)(ConVM_Draw() & 2047);
        break;
    }
    case CON_MOVE:
    {
        a.scriptWord[0] = 0;
        // The move index comes first and its flags second, so these two reads must keep their
        // order.
        a.scriptWord[1] = ConVM_Operand();
        s.hitag = (int16_t)ConVM_Operand();
        if (s.hitag & 8)
            s.ang = (int16_t)(ConVM_Draw() & 2047);
        break;
    }
    case CON_COUNT:
        a.scriptWord[0] = (int16_t)ConVM_Operand();
        break;
    case CON_RESETCOUNT:
        a.scriptWord[0] = 0;
        break;
    case CON_RESETACTIONCOUNT:
        a.scriptWord[2] = 0;
        break;
    case CON_SLEEPTIME:
        a.sleepTimer = (int16_t)ConVM_Operand();
        break;
    case CON_NULLOP:
        break;

    // Sprite fields.
    case CON_STRENGTH:
        s.extra = (int16_t)ConVM_Operand();
        break;
    case CON_ADDSTRENGTH:
        s.extra = (int16_t)ConVM_Wrap((int64_t)s.extra + ConVM_Operand());
        break;
    case CON_CSTAT:
        s.cstat = (uint16_t)ConVM_Operand();
        break;
    case CON_CSTATOR:
        s.cstat = (uint16_t)(s.cstat | ConVM_Operand());
        break;
    case CON_CLIPDIST:
        s.clipdist = (uint8_t)ConVM_Operand();
        break;
    case CON_SPRITEPAL:
    {
        const int32_t v = ConVM_Operand();
        // Only one earlier palette is remembered: after two changes in a row, getlastpal brings
        // back the first of the two new ones.
        if (!isTile(s, TILEID_APLAYER))
            a.savedPal = s.palnum;
        s.palnum = (uint8_t)v;
        break;
    }
    case CON_GETLASTPAL:
        if (isTile(s, TILEID_APLAYER))
        {
            // On a player's sprite vely is the player number; it is checked because it indexes the
            // player table.
            if (s.vely < 0 || s.vely >= MAX_PLAYERS || !g_playerState[s.vely])
            {
                ConVM_RangeError("player", s.vely);
                break;
            }
            s.palnum = g_playerState[s.vely]->colorPalette;
        }
        else
            s.palnum = (uint8_t)a.savedPal;
        // Used up by the read, so a second getlastpal on another sprite sets palette 0.
        a.savedPal = 0;
        break;
    case CON_CACTOR:
    case CON_NEWPIC:
    {
        const int32_t tile = ConVM_Operand();
        // A bad number leaves the present tile in place and the script goes on.
        if (checkTile(tile))
            s.picnum = (int16_t)tile;
        break;
    }
    case CON_SIZEAT:
    {
        const int32_t x = ConVM_Operand();
        const int32_t y = ConVM_Operand();
        s.xsize = (uint8_t)x;
        s.ysize = (uint8_t)y;
        break;
    }
    case CON_SIZETO:
    {
        const int32_t x = ConVM_Operand();
        const int32_t y = ConVM_Operand();
        sizeTo(x, y);
        break;
    }
    case CON_RNDMOVE:
        s.ang = (int16_t)(ConVM_Draw() & 2047);
        s.velx = 25;
        break;
    case CON_SMACKSPRITE:
        smackSprite();
        break;
    case CON_STRAFELEFT:
        // A step square to the facing of about 16 units: at angle 0 it goes along positive y, and
        // the right-hand version along negative y.
        strafe(sinOf(s.ang + 1024) >> 10, sinOf(s.ang + 512) >> 10);
        break;
    case CON_STRAFERIGHT:
        strafe(sinOf(s.ang) >> 10, sinOf(s.ang + 1536) >> 10);
        break;
    case CON_FALL:
        fall();
        break;

    // Spawning, damage and effects.
    case CON_SPAWN:
    {
        const int32_t tile = ConVM_Operand();
        // The sector is tested before the tile, so just one error is reported even when both are
        // bad.
        if (s.sectnum < 0 || s.sectnum >= MAX_SECTORS)
            ConVM_RangeError("sector", s.sectnum);
        else if (checkTile(tile))
            Spawn_Sprite(i, tile);
        break;
    }
    case CON_SHOOT:
    {
        const int32_t tile = ConVM_Operand();
        if (!ConVM_ValidSector(s.sectnum))
            ConVM_RangeError("sector", s.sectnum);
        else if (checkTile(tile))
            g_conServices.shoot(i, tile);
        break;
    }
    case CON_DEBRIS:
    {
        const int32_t tile = ConVM_Operand();
        const int32_t n = ConVM_Operand();
        // Tested after both reads, so a bad tile still leaves the pointer at the end of the
        // command.
        if (checkTile(tile))
            debris(tile, n);
        break;
    }
    case CON_GUTS:
    {
        const int32_t tile = ConVM_Operand();
        const int32_t n = ConVM_Operand();
        if (checkTile(tile))
            Actor_ScatterGuts(i, (int16_t)tile, n);
        break;
    }
    case CON_LOTSOFGLASS:
        Spawn_LotsOfGlass(i, ConVM_Operand());
        break;
    case CON_MONEY:
        Spawn_FlutteringPieces(i, (int16_t)MONEY, ConVM_Operand());
        break;
    case CON_PAPER:
        // In GT paper and feathers both fall as MONEY pieces.
        Spawn_FlutteringPieces(i, (int16_t)(Game_IsGt() ? MONEY : PAPER), ConVM_Operand());
        break;
    case CON_FEATHERS:
        Spawn_FlutteringPieces(i, (int16_t)(Game_IsGt() ? MONEY : MAIL), ConVM_Operand());
        break;
    case CON_HITRADIUS:
    {
        // Read one by one into locals, because the order in which call arguments are evaluated is
        // not fixed and would mix up radius and damages.
        const int32_t r = ConVM_Operand();
        const int32_t h1 = ConVM_Operand();
        const int32_t h2 = ConVM_Operand();
        const int32_t h3 = ConVM_Operand();
        const int32_t h4 = ConVM_Operand();
        Actor_DamageInRadius(i, r, h1, h2, h3, h4);
        break;
    }
    case CON_TEARITUP:
        tearItUp();
        break;
    case CON_DESTROYIT:
        destroyIt();
        break;
    case CON_OPERATE:
        operate();
        break;
    case CON_RESPAWNHITAG:
        respawnHitag();
        break;
    case CON_MAMASPAWN:
        // g_rabbitCount is the number of spawns left; at 0 the command does nothing.
        if (g_rabbitCount > 0)
        {
            g_rabbitCount--;
            Spawn_Sprite(i, RABBIT);
        }
        break;
    case CON_MAMATRIGGER:
        g_conServices.operateActivators(667, g_vm.player);
        break;
    case CON_MAMAQUAKE:
        if (s.palnum == 31)
            g_earthquakeTime = 4;
        else if (s.palnum == 32)
            g_earthquakeTime = 6;
        break;
    case CON_FAKEBUBBA:
        fakeBubba();
        break;

    // The player.
    case CON_ADDAMMO:
    case CON_ADDWEAPON:
    {
        const int32_t weapon = ConVM_Operand();
        const int32_t n = ConVM_Operand();
        // Both operands have been read by now, so leaving early still ends on the next command.
        if (!checkWeapon(weapon))
            break;
        if (id == CON_ADDAMMO)
            addAmmo(weapon, n);
        else
            addWeapon(weapon, n);
        break;
    }
    case CON_ADDINVENTORY:
    {
        const int32_t item = ConVM_Operand();
        const int32_t n = ConVM_Operand();
        addInventory(item, n);
        break;
    }
    case CON_ADDPHEALTH:
        addPlayerHealth(ConVM_Operand());
        break;
    case CON_ISDRUNK:
        drink(ConVM_Operand());
        break;
    case CON_ISEAT:
        eat(ConVM_Operand());
        break;
    case CON_ADDKILLS:
    {
        const int32_t v = ConVM_Operand();
        // A kill counts only without a special hit on the sprite and with this flag set, while the
        // stay-put sector is cleared either way.
        if (g_spriteSpecialHit[i] == 0 && (ConVM_EffectiveFlags(i) & 0x10000000))
            ps.enemiesKilled = (int16_t)ConVM_Wrap((int64_t)ps.enemiesKilled + v);
        a.stayPutSector = -1;
        break;
    }
    case CON_ENDOFGAME:
        ps.exitCountdown = (int16_t)ConVM_Operand();
        ps.exitSound = -1;
        g_settings.endOfGame = 1;
        break;
    case CON_PSTOMP:
        stomp();
        break;
    case CON_PKICK:
        // In a single game any actor but a player's sprite starts the kick; in a network game it
        // is the other way round.
        if (!Game_IsNetworkGame() ? !isTile(s, TILEID_APLAYER) : isTile(s, TILEID_APLAYER))
            if (ps.quickKickTimer == 0)
                ps.quickKickTimer = 14;
        break;
    case CON_TIP:
        ps.tipCounter = 26;
        break;
    case CON_WACKPLAYER:
        if (Game_IsGt())
        {
            // The GT version has the same push as slapPlayer but leaves the view alone; the other
            // games get the view jolt without the push.
            const int32_t angle = playerAngle(ps);
            ps.velocity[0] = ConVM_Wrap((int64_t)ps.velocity[0] - sinOf(angle + 512) * 128);
            ps.velocity[1] = ConVM_Wrap((int64_t)ps.velocity[1] - sinOf(angle) * 128);
            ps.jumpCounter = 767;
            Player_Extra(&ps).wacked = 1;
        }
        else
            slapPlayer(false);
        break;
    case CON_SLAPPLAYER:
        slapPlayer(true);
        break;
    case CON_TOSSWEAPON:
        // vely names the player on a player's sprite; a number out of range falls back to player
        // 0.
        g_conServices.tossWeapon(s.vely >= 0 && s.vely < MAX_PLAYERS ? s.vely : 0);
        break;
    case CON_RESETPLAYER:
        resetPlayer();
        break;
    case CON_PALFROM:
    {
        const int32_t t = ConVM_Operand();
        const int32_t r = ConVM_Operand();
        const int32_t g = ConVM_Operand();
        const int32_t b = ConVM_Operand();
        if (g_vm.player < 0 || g_vm.player >= g_numPlayers)
        {
            ConVM_RangeError("player", g_vm.player);
            break;
        }
        // The operands come as strength first, then the three colours, but strength is stored last
        // in the array.
        ps.flash[3] = (uint8_t)t;
        ps.flash[0] = (uint8_t)r;
        ps.flash[1] = (uint8_t)g;
        ps.flash[2] = (uint8_t)b;
        break;
    }
    case CON_QUOTE:
    {
        const int32_t n = ConVM_Operand();
        // The number must be in range and the quote must have text, as empty slots are null.
        if (n < 0 || n >= MAXQUOTES || !g_quotes[n])
            ConVM_RangeError("quote", n);
        else if (g_vm.player < 0 || g_vm.player >= MAX_PLAYERS)
            ConVM_RangeError("player", g_vm.player);
        else
            g_conServices.showQuote(n | 16384, &ps);
        break;
    }
    case CON_TOLLIVANE:
    {
        Sprite &p = ConVM_PlayerSprite();
        if (ConVM_ValidSector(p.sectnum))
            ps.position[2] = p.z = sectorArray[p.sectnum].ceilingz;
        break;
    }
    case CON_SMACKBUBBA:
        smackBubba();
        break;
    case CON_MAMAEND:
        // Concerns the player of this machine, not the one the actor refers to.
        if (g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && g_playerState[g_myPlayer])
            Player_Extra(g_playerState[g_myPlayer]).endingCounter = 150;
        break;

    // Sound.
    case CON_SOUND:
    {
        const int32_t sound = ConVM_Operand();
        if (checkSound(sound))
            g_conServices.playSpriteSound(sound, i);
        break;
    }
    case CON_SOUNDONCE:
    {
        const int32_t sound = ConVM_Operand();
        if (checkSound(sound))
            playOnce(sound, i);
        break;
    }
    case CON_STOPSOUND:
    {
        const int32_t sound = ConVM_Operand();
        if (checkSound(sound) && g_conServices.isPlayingOnSprite(i, sound))
            g_conServices.stopSpriteSound(sound, i);
        break;
    }
    case CON_GLOBALSOUND:
    {
        const int32_t sound = ConVM_Operand();
        if (!checkSound(sound))
            break;
        // Heard from the viewed player's own sprite instead of the actor. It plays when the
        // actor's player is the viewed one, or for everyone when the game type has this bit.
        if (g_vm.player == g_viewPlayer || (Game_LiveTypeFlags() & 0x100))
        {
            const PlayerState *view =
                g_viewPlayer >= 0 && g_viewPlayer < MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
            if (view)
                g_conServices.playSpriteSound(sound, view->spriteIndex);
        }
        break;
    }
    case CON_MIKESND:
        // vely holds the sound number on this sprite.
        if (checkSound(s.vely))
            playOnce(s.vely, i);
        break;
    case CON_SOUNDTAG:
        ambientSound(false);
        break;
    case CON_SOUNDTAGONCE:
        ambientSound(true);
        break;
    case CON_MOTOLOOPSND:
        playOnce(411, i);
        break;
    case CON_HASKBANJO:
        banjo();
        break;
    case CON_DEBUG:
        osdWriteFormatted("%d\n", ConVM_Operand());
        break;
    default:
        // Leaves the pointer on the opcode, so the dump that invalidOpcode prints is centred on
        // the bad word.
        return false;
    }
    // Steps from the last operand, or from the opcode if there is none, to the next command.
    g_insPtr++;
    return true;
}
