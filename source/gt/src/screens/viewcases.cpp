// The view sprite cases by picture: the early cases that choose how an entry ends (camera screens, players,
// jibs, scraps, turning rockets and vehicles) and the late ones after the shadow (flames, explosions, trails).
#include "view.h"

#include "actordata.h"
#include "actorphysics.h"
#include "concompile.h"
#include "conscript.h"
#include "engine.h"
#include "gamestate.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "network.h"
#include "settings.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "viewpriv.h"

#include <cstdlib>

using namespace viewpriv;

namespace
{

// Rewrites the renderer's sprite entries by picture, so that each tile gets the frame, shade,
// palette, size or flags it is to be seen with. The pass first calls viewSpriteCase, whose CaseEnd
// answer tells it how to go on with the entry, and calls viewSpriteLateCase once the shadow is
// done. Both write to the drawn entry t and only read the map sprite s. The SpritePass carries the
// camera, the clock, the game flags and the viewed player in, and takes notes such as noFrames
// back out.
const ActorData noActor = {};

// An owner outside the sprite range gives the shared empty record, so callers can read script
// words and floorZ without a check of their own.
const ActorData &actorOf(int32_t owner)
{
    return owner >= 0 && owner < MAX_SPRITES ? g_actor[owner] : noActor;
}

// The map sprite of the sprite's owner, null when there is none.
const Sprite *ownerSprite(const Sprite &s)
{
    return liveSprite(s.owner) ? &spriteArray[s.owner] : nullptr;
}

// The switches below work on tile ids rather than picture numbers. A picture outside the tile
// range gives 0 and never indexes the map.
int32_t tileIdOf(int32_t picnum)
{
    return picnum >= 0 && picnum < MAX_TILES ? TileIdMap[picnum] : 0;
}

// A server host counts as multiplayer even while g_numPlayers is still below 2.
bool singlePlayer(void)
{
    return !g_netServerHost && g_numPlayers < 2;
}

// Pictures counted from a script or actor word; a value outside the tiles is caught by the pass.
int16_t picture(int32_t base, int32_t add)
{
    return (int16_t)(base + add);
}

// The scrap rule; the GT form leaves out the hit-tile test and the shade step.
void scrapRule(Sprite &t, const Sprite &s, int32_t owner, bool hitTest, bool shadeStep)
{
    const ActorData &ad = actorOf(owner);
    // For SCRAP1 a vely of 0 or more is itself the picture to show: 2000 draws tile 2000, while
    // 30704 gives 0, which keeps the view's reserved tiles such as 30713 out of reach. A negative
    // vely, or any other scrap, adds the actor's scriptWord[0] as a frame instead.
    if ((!hitTest || ad.hitTile == BLIMP) && t.picnum == SCRAP1 && s.vely >= 0)
        t.picnum = (int16_t)(s.vely > 30703 ? 0 : s.vely);
    else
        t.picnum = picture(t.picnum, ad.scriptWord[0]);
    if (shadeStep)
    {
        // Worked out in 32 bits because the field is signed 8-bit: -125 less 6 would wrap to +125.
        // Anything under -121 snaps to -128, so -115 becomes -121 but -116 becomes -128.
        const int32_t shade = t.shade - 6;
        t.shade = (int8_t)(shade < -121 ? -128 : shade);
    }
}

// GT's jib rule; false when the entry is finished.
bool jibRule(Sprite &t, const Sprite &s, int32_t owner, const SpritePass &p)
{
    // HT's palette 19 takes its own branch, so only MINJIBA to MINJIBC are brightened there. The
    // parental lock hides the entry in both branches, and the caller must then stop with
    // CaseEnd::Done.
    if (p.ht && t.palnum == 19)
    {
        if (s.picnum == MINJIBA || s.picnum == MINJIBB || s.picnum == MINJIBC)
            t.shade = -127;
        if (g_settings.parentalLock)
        {
            hide(t);
            return false;
        }
    }
    else
    {
        if (g_settings.parentalLock)
        {
            hide(t);
            return false;
        }
        if (t.palnum == 6)
            t.shade = -120;
    }
    // The sector's shade mark comes after the palette shades and overrides them. The scrap rule is
    // then called without its shade step, so the 16 set here stays 16.
    if (validSector(s.sectnum) && g_sectorShadeMark[s.sectnum])
        t.shade = 16;
    scrapRule(t, s, owner, false, false);
    return true;
}

CaseEnd cameraScreen(Sprite &t, const Sprite &s, int32_t owner)
{
    // OR-ing the two repeats shows whether both can be halved or quartered without loss. 64 by 48
    // has both low bits clear, so tile 30713 is drawn at 16 by 12; 34 by 32 has bit 1 set, so tile
    // 30714 is drawn at 17 by 16; an odd repeat keeps tile 30715 and its full size.
    const int32_t repeats = t.xsize | t.ysize;
    int16_t tile;
    int32_t shift;
    if (repeats & 1)
    {
        tile = 30715;
        shift = 0;
    }
    else if (repeats & 2)
    {
        tile = 30714;
        shift = 1;
    }
    else
    {
        tile = 30713;
        shift = 2;
    }
    const Sprite *camera = ownerSprite(s);
    // Static needs some view screen to be active and this screen's owner to have scriptWord[0] at
    // 1. The screen drawn here need not be the active one.
    if (liveSprite(g_view.activeViewScreen) && camera && g_actor[s.owner].scriptWord[0] == 1)
    {
        t.picnum = STATIC;
        // The static's flips come from the drawing's own generator, never the game's.
        t.cstat |= (uint16_t)(Screen_CosmeticRandom() & 12);
        t.xsize = (uint8_t)(t.xsize + 10);
        t.ysize = (uint8_t)(t.ysize + 9);
    }
    else if (owner == g_view.activeViewScreen && g_view.displayMirror != 3 && tilePixels[tile] && tileLocks[tile] > 200)
    {
        t.picnum = tile;
        t.xsize = (uint8_t)(t.xsize >> shift);
        t.ysize = (uint8_t)(t.ysize >> shift);
    }
    return CaseEnd::Frames;
}

// The first game looks the weapon number up directly, with GROW_WEAPON tested before the table. GT
// first turns it into an id through WeaponIdMap, so the case labels are ids and not weapon
// numbers, and several ids share a picture (4 and 16 both give RPGSPRITE). A weapon outside the
// tables gives picture 0.
int16_t carriedWeaponPicture(const PlayerState &ps, bool gt)
{
    const int32_t w = ps.currentWeapon;
    if (!gt)
    {
        if (w == GROW_WEAPON)
            return (int16_t)GROWSPRITEICON;
        return (int16_t)(w >= 0 && w < WEAPON_PICKUP_COUNT ? WeaponPickupTiles[w] : 0);
    }
    switch (w >= 0 && w < WEAPON_ID_MAP_SIZE ? WeaponIdMap[w] : -1)
    {
    case 1:
        return (int16_t)FIRSTGUNSPRITE;
    case 2:
        return (int16_t)SHOTGUNSPRITE;
    case 3:
        return (int16_t)CHAINGUNSPRITE;
    case 4:
    case 16:
        return (int16_t)RPGSPRITE;
    case 5:
    case 10:
        return (int16_t)HEAVYHBOMB;
    case 6:
    case 11:
        return (int16_t)SHRINKSPARK;
    case 7:
        return (int16_t)FREEZESPRITE;
    case 8:
        return (int16_t)TRIPBOMBSPRITE;
    case 9:
        return (int16_t)DEVISTATORSPRITE;
    case 12:
        return (int16_t)BOWLINGBALLSPRITE;
    default:
        return 0;
    }
}

// Goes from the copies other players see (weapon and marker), through bodies without an owner, to
// the viewer's own body and the HT vehicles. The copies are appended before any early return, so
// they do not depend on how the body itself ends. vely holds the player number, and one without a
// player state leaves with CaseEnd::Floor.
CaseEnd playerSprite(Sprite &t, const Sprite &s, int32_t owner, SpritePass &p)
{
    const int32_t player = playerOfSprite(s.vely);
    PlayerState *ps = playerState(player);
    if (!ps)
        return CaseEnd::Floor;
    // z grows downward, so subtracting lifts the entry.
    if (t.palnum == 1)
        t.z -= 4608;
    if (ps->thirdPerson && ps->cameraSprite < 0)
    {
        // Brings the turn into -1024 to 1023 so that it goes the short way round: from 2040 to 8
        // is 8 + 1024 - 2040 = -1008, masked to 1040, less 1024 = 16, not -2032.
        const int32_t turn = ((ps->angle + 1024 - ps->previousAngle) & 2047) - 1024;
        t.ang = (int16_t)whole(ps->angle + mulscale16(turn, p.r));
        t.cstat |= 0x2;
    }
    const int32_t viewed = g_viewPlayer;
    // The viewed player's own body gets no copies in the normal view unless it has no owner; in a
    // mirror or camera-screen pass it gets them too.
    if (!singlePlayer() && (g_view.displayMirror != 0 || player != viewed || s.owner == -1))
    {
        const int32_t own = ps->spriteIndex;
        // Weapon 0 shows nothing, nor does a player whose own sprite has no extra left. When the
        // sprite list has no room, appendCopy gives null and the weapon is simply left out.
        if (g_settings.showWeapons && liveSprite(own) && spriteArray[own].extra > 0 && ps->currentWeapon > 0)
            if (Sprite *c = appendCopy(t, renderSpriteCapacity))
            {
                c->statnum = 99;
                // Clears the flags taken over from the entry, including the translucency that may
                // have been set above.
                c->cstat = 0;
                c->palnum = 0;
                c->picnum = carriedWeaponPicture(*ps, p.gt);
                // Without an owner the height comes from the map sprite, since ps->position
                // follows the player's record and not this sprite.
                c->z = s.owner < 0 ? s.z - 13056 : ps->position[2] - 3072;
                const uint8_t size = c->picnum == HEAVYHBOMB ? 10 : 16;
                c->xsize = c->ysize = size;
                // On a vehicle the weapon copy stays in the list but is given no size.
                if (p.ht && (ps->onMotorcycle || ps->onBoat))
                    c->xsize = c->ysize = 0;
            }
        const InputRecord *input = g_player[player].input;
        if (input && (input->movement & 0x80) && !g_settings.pause)
            if (Sprite *c = appendCopy(t, renderSpriteCapacity))
            {
                c->statnum = 99;
                c->cstat = 0;
                c->picnum = (int16_t)RESPAWNMARKERGREEN;
                // Set higher than the weapon copy in both cases (24576 against 13056, 5120 against
                // 3072), so the two do not cover each other.
                c->z = s.owner < 0 ? s.z - 24576 : ps->position[2] - 5120;
                c->xsize = c->ysize = 32;
                c->palnum = 20;
            }
    }
    const ActorData &ad = actorOf(owner);
    if (s.owner == -1)
    {
        // Adds a second offset to the directional frame: 390 in a sector with lotag 2, else 60
        // when the sprite is more than 16384 above its floor. The sector test comes first, so
        // height does not count there. This path returns before the hiding and vehicle steps.
        int32_t k = fiveFrame(s.ang - p.a, t);
        if (validSector(s.sectnum) && sectorArray[s.sectnum].lotag == 2)
            k += 390;
        else if (ad.floorZ - s.z > 16384)
            k += 60;
        t.picnum = picture(t.picnum, k);
        t.palnum = ps->colorPalette;
        Screen_TakeFloorPalette(&t.palnum, &t.owner, s.sectnum);
        return CaseEnd::Done;
    }
    if (ps->craneSprite == -1 && validSector(s.sectnum) && (sectorArray[s.sectnum].lotag & 0x7FF) != 1)
    {
        // The sprite must stand more than 256 below its own floorZ before it is lifted. One
        // picture row is ysize * 4 high in z: 512 below the floor gives h = 1280, and with ysize
        // 40 that is 1280 / 160 = 8 rows.
        const int32_t h = s.z - actorOf(ps->spriteIndex).floorZ + 768;
        // The lift shows on the drawn entry; the map sprite's offset stays the tics' own.
        if (h > 1024 && s.ysize > 32 && s.extra > 0)
            t.yoffset = (int8_t)(h / (s.ysize * 4));
        else
            t.yoffset = 0;
    }
    if (ps->cameraSprite >= 0)
        p.frameAction = 1;
    // In first person the viewer's own body would fill the view, so it is hidden. Each condition
    // names a view that must still show it: a camera, a mirror, third person or another player's
    // eyes.
    if (g_settings.cameraSprite == -1 && ps->cameraSprite == -1 && g_view.displayMirror == 0 && !ps->thirdPerson &&
        (singlePlayer() || player == viewed))
    {
        t.owner = -1;
        hide(t);
        return CaseEnd::Done;
    }
    Screen_TakeFloorPalette(&t.palnum, &t.owner, s.sectnum);
    // A larger z is further down, so this raises a sprite that has sunk through its floor. Only
    // sprites with xsize below 32 are moved.
    if (ad.floorZ < t.z && t.xsize < 32)
        t.z = ad.floorZ;
    // The viewed player's own vehicle has one fixed picture, while others get one of seven by
    // direction. The motorcycle is tested first and wins over the boat.
    if (p.ht && ps->onMotorcycle)
    {
        t.xsize = t.ysize = 18;
        if (player == viewed)
            t.picnum = (int16_t)GTTILE7219;
        else
            t.picnum = picture(GTTILE7213, sevenFrame(s.ang - p.a, t));
        // The picture is already final here, so the pass is told not to add frames of its own.
        p.noFrames = true;
    }
    else if (p.ht && ps->onBoat)
    {
        t.xsize = t.ysize = 32;
        if (player == viewed)
            t.picnum = (int16_t)GTTILE7190;
        else
            t.picnum = picture(GTTILE7184, sevenFrame(s.ang - p.a, t));
        p.noFrames = true;
    }
    return CaseEnd::Frames;
}

// Acts only when the flame's owner has statnum 10; any other flame stays where it is. Only x, y
// and the angle are set here, while the height follows in burningLate.
void burningFollow(Sprite &t, const Sprite &s, const SpritePass &p)
{
    const Sprite *o = ownerSprite(s);
    if (!o || o->statnum != 10)
        return;
    const int32_t player = playerOfSprite(o->vely);
    const PlayerState *ops = playerState(player);
    // Flames on the viewer's own body get no width in first person, so they do not cover the view.
    // Mirror and camera-screen passes still show them.
    if (g_view.displayMirror == 0 && player == g_viewPlayer && ops && !ops->thirdPerson)
    {
        t.xsize = 0;
        return;
    }
    // The angle points from the flame to the camera. Sine values shifted down by 10 come to about
    // 16 units at most, so the flame stands that far in front of its owner and is not lost inside
    // it.
    const int32_t b = geomVectorAngle(p.x - t.x, p.y - t.y);
    t.ang = (int16_t)b;
    t.x = o->x + (SineTable[(b + 512) & 2047] >> 10);
    t.y = o->y + (SineTable[b & 2047] >> 10);
}

void explosionRule(Sprite &t, const Sprite &s, const SpritePass &p)
{
    // Plain GT leaves these two pictures untouched; in HT they go through the rule like the rest.
    if (p.gt && !p.ht && (s.picnum == RPG2 || s.picnum == GTTILE1790))
        return;
    if (t.picnum == EXPLOSION2)
    {
        // The flash is the view's own: the visibility steps back to the level's over the next frames.
        if (p.viewed)
            p.viewed->visibility = -127;
        if (p.gt)
            t.palnum = 0;
    }
    else if (p.gt && t.picnum == FIRELASER)
        t.picnum = picture(t.picnum, (p.clock >> 2) & 5);
    t.shade = -127;
    t.cstat |= 0x2400;
}

void burningLate(Sprite &t, const Sprite &s, const SpritePass &p)
{
    if (p.gt && s.picnum == BURNING2)
        return;
    const Sprite *o = ownerSprite(s);
    // Flames are pinned to the floor of the entry's sector unless they burn on a tree, where they
    // keep their height. A flame with no live owner is pinned too.
    if (!(o && (o->picnum == TREE1 || o->picnum == TREE2)) && validSector(t.sectnum))
        t.z = sectorArray[t.sectnum].floorz;
    t.shade = -127;
    if (!p.gt)
        t.cstat |= 0x2400;
}

// Makes the trail entry look like its owner by taking over its picture, palette, shade, angle and
// flags. A free or out-of-range owner, or one that is itself invisible (0x8000), leaves the entry
// as it came.
void trail(Sprite &t, const Sprite &s, int32_t owner, const SpritePass &p)
{
    if (s.owner < 0 || s.owner >= MAX_SPRITES || spriteArray[s.owner].statnum >= MAX_STATUS)
        return;
    const int32_t oi = s.owner;
    const Sprite &o = spriteArray[oi];
    // The viewer's own trail is dropped from the normal view but still shows in the mirror and
    // camera-screen passes.
    if (o.picnum == APLAYER && g_settings.cameraSprite == -1 && playerOfSprite(o.vely) == g_viewPlayer &&
        g_view.displayMirror == 0)
    {
        t.owner = -1;
        return;
    }
    if (o.cstat & 0x8000)
        return;
    // The owner's playerResetWord wins when it is not 0; otherwise the trail sprite's own
    // scriptWord[1] gives the picture.
    const int32_t drawn = g_actor[oi].playerResetWord;
    t.picnum = (int16_t)(drawn != 0 ? drawn : actorOf(owner).scriptWord[1]);
    if (!Screen_TakeFloorPalette(&t.palnum, &t.owner, s.sectnum))
        t.palnum = o.palnum;
    t.shade = o.shade;
    t.ang = o.ang;
    t.cstat = (uint16_t)(o.cstat | 0x2);
    // Must come last, as it replaces the picture chosen above: a GT player leaves smoke and not
    // copies of the body.
    if (p.gt && o.picnum == APLAYER)
        t.picnum = (int16_t)SMALLSMOKE;
}

} // namespace

namespace viewpriv
{

CaseEnd viewSpriteCase(Sprite &t, const Sprite &s, int32_t owner, SpritePass &p)
{
    // v only selects the case. Neighbouring pictures are folded onto one that has a tile id, while
    // t.picnum keeps the real picture, so the scrap rule still counts from SCRAP6 and not from
    // SCRAP5.
    int32_t v = s.picnum;
    if (v >= SCRAP6 && v <= SCRAP6 + 7)
        v = SCRAP5;
    else if (v == MONEY + 1)
        v = MONEY;
    else if (v == MAIL + 1)
        v = MAIL;
    else if (v == PAPER + 1)
        v = PAPER;
    const bool gt = p.gt, ht = p.ht;
    const ActorData &ad = actorOf(owner);
    const bool lock = g_settings.parentalLock != 0;
    switch (tileIdOf(v))
    {
    case TILEID_BRAXLYINGDEAD:
        if (gt)
        {
            t.xsize = 24;
            t.ysize = 17;
            if (s.extra > 0)
                t.z += 1536;
        }
        else
            t.z += 6144;
        return CaseEnd::Frames;
    case TILEID_ATOMICHEALTH:
        t.z -= 1024;
        return CaseEnd::Frames;
    case TILEID_RPG:
        t.picnum = picture(RPG, sevenFrame(s.ang - bearing(p, s), t));
        return CaseEnd::Frames;
    case TILEID_RECON:
    {
        // Seven pictures by direction, then a second set of seven once scriptWord[3] passes 64
        // either way: direction 3 becomes RECON + 10.
        int32_t k = sevenFrame(s.ang - bearing(p, s), t);
        if (std::abs(ad.scriptWord[3]) > 64)
            k += 7;
        t.picnum = picture(RECON, k);
        return CaseEnd::Frames;
    }
    case TILEID_SHRINKSPARK:
        // Each picture lasts 16 clock units, so clock 40 gives 40 >> 4 = 2. The first game cycles
        // through four pictures and GT through eight.
        if (!gt)
            t.picnum = picture(SHRINKSPARK, (p.clock >> 4) & 3);
        else
        {
            const Sprite *o = ownerSprite(s);
            if (ht && o && (o->picnum == CHEER || o->picnum == CHEERSTAYPUT))
            {
                t.picnum = picture(CHEERBLADE, (p.clock >> 4) & 3);
                t.shade = -127;
            }
            else
                t.picnum = picture(SHRINKSPARK, (p.clock >> 4) & 7);
        }
        return CaseEnd::Frames;
    case TILEID_GROWSPARK:
        if (gt)
            return CaseEnd::Floor;
        t.picnum = picture(GROWSPARK, (p.clock >> 4) & 3);
        return CaseEnd::Frames;
    case TILEID_CRYSTALAMMO:
        // The shade swings between about -16 and 16, and one swing takes 128 clock units, as 128
        // << 4 is the full 2048 of the table.
        t.shade = (int8_t)(SineTable[(p.clock << 4) & 2047] >> 10);
        return gt ? CaseEnd::Frames : CaseEnd::Done;
    case TILEID_TRIPBOMB:
        return gt ? CaseEnd::Floor : CaseEnd::Done;
    case TILEID_TRIPBOMBSPRITE:
        return gt ? CaseEnd::Done : CaseEnd::Floor;
    case TILEID_FORCESPHERE:
        if (t.statnum == 5 && p.viewed)
            if (const Sprite *o = ownerSprite(s))
            {
                const int32_t b1 = geomVectorAngle(o->x - p.viewed->position[0], o->y - p.viewed->position[1]);
                const int32_t b2 = geomVectorAngle(o->x - t.x, o->y - t.y);
                const int32_t toEntry = Actor_ApproxDistance2D(o->x - t.x, o->y - t.y);
                const int32_t own = p.viewed->spriteIndex;
                // Hides the far half of the sphere. With the player at x 0, the owner at 1000 and
                // an entry at 1200, the two bearings are opposite (1024 apart, over the quarter
                // turn of 512), so the entry goes; one at 800 has the same bearing and stays.
                // Nothing is hidden once the player is no further from the owner than the entry
                // is.
                if (liveSprite(own) && std::abs(Actor_AngleDelta(b1, b2)) > 512 &&
                    toEntry < Actor_SpriteDistance2D(own, s.owner))
                    hide(t);
            }
        return CaseEnd::Done;
    case TILEID_WATERBUBBLE:
        if (validSector(t.sectnum) && sectorArray[t.sectnum].floorpicnum == FLOORSLIME)
        {
            t.palnum = 7;
            return CaseEnd::Frames;
        }
        return CaseEnd::Floor;
    case TILEID_VIEWSCREEN:
    case TILEID_VIEWSCREEN2:
        if (gt)
            return CaseEnd::Floor;
        return cameraScreen(t, s, owner);
    case TILEID_APLAYER:
        return playerSprite(t, s, owner, p);
    case TILEID_FOOTPRINTS:
    case TILEID_FOOTPRINTS2:
    case TILEID_FOOTPRINTS3:
    case TILEID_FOOTPRINTS4:
    case TILEID_BLOODPOOL:
        // Done before the GT test, so both games brighten palette 6.
        if (t.palnum == 6)
            t.shade = -127;
        if (gt)
            return CaseEnd::Floor;
        [[fallthrough]];
    case TILEID_PUKE:
    case TILEID_MONEY:
    case TILEID_MAIL:
    case TILEID_PAPER:
        // In GT only money goes on to the parental lock test. MONEY + 1 counts too, since v was
        // folded onto MONEY above.
        if (gt && v != MONEY)
            return CaseEnd::Floor;
        if (lock && s.palnum == 2)
        {
            hide(t);
            return CaseEnd::Done;
        }
        return CaseEnd::Frames;
    case TILEID_JIBS1:
    case TILEID_JIBS2:
    case TILEID_JIBS3:
    case TILEID_JIBS4:
    case TILEID_JIBS5:
    case TILEID_JIBS6:
    case TILEID_HEADJIB1:
    case TILEID_ARMJIB1:
    case TILEID_LEGJIB1:
    case TILEID_LIZMANHEAD1:
    case TILEID_LIZMANARM1:
    case TILEID_LIZMANLEG1:
    case TILEID_BRAXTORSO:
    case TILEID_BRAXGUN:
    case TILEID_BRAXLEG:
        if (gt)
            return jibRule(t, s, owner, p) ? CaseEnd::Floor : CaseEnd::Done;
        if (lock)
        {
            hide(t);
            return CaseEnd::Done;
        }
        if (t.palnum == 6)
            t.shade = -120;
        // The step works on the shade just set: palette 6 goes from -120 to -126, which the rule
        // snaps to -128.
        scrapRule(t, s, owner, true, true);
        return CaseEnd::Floor;
    case TILEID_SCRAP1:
    case TILEID_SCRAP2:
    case TILEID_SCRAP3:
    case TILEID_SCRAP4:
    case TILEID_SCRAP5:
        scrapRule(t, s, owner, !gt, !gt);
        return CaseEnd::Floor;
    case TILEID_BURNING:
    case TILEID_BURNING2:
        if (gt && tileIdOf(v) == TILEID_BURNING2)
            return CaseEnd::Floor;
        burningFollow(t, s, p);
        return CaseEnd::Frames;
    case TILEID_EMPTYBOAT:
    case TILEID_EMPTYBIKE:
    case TILEID_RPG2:
        if (!ht)
            return CaseEnd::Floor;
        t.picnum = picture(v, sevenFrame(s.ang - bearing(p, s), t));
        return CaseEnd::Frames;
    case TILEID_CHEERBOMB:
        if (!ht)
            return CaseEnd::Floor;
        t.picnum = picture(CHEERBOMB, (p.clock >> 4) & 3);
        return CaseEnd::Frames;
    case TILEID_COOTJIBA:
    case TILEID_COOTJIBB:
    case TILEID_COOTJIBC:
    case TILEID_MINJIBA:
    case TILEID_MINJIBB:
    case TILEID_MINJIBC:
    case TILEID_HULKJIBA:
    case TILEID_HULKJIBB:
    case TILEID_HULKJIBC:
    case TILEID_BILLYJIBA:
    case TILEID_BILLYJIBB:
        return jibRule(t, s, owner, p) ? CaseEnd::Floor : CaseEnd::Done;
    case TILEID_MAMAJIBA:
    case TILEID_MAMAJIBB:
    case TILEID_RABBITJIBA:
    case TILEID_RABBITJIBB:
    case TILEID_RABBITJIBC:
    case TILEID_FBOATJIBA:
    case TILEID_FBOATJIBB:
    case TILEID_CHEERJIBA:
    case TILEID_CHEERJIBB:
    case TILEID_CHEERJIBC:
    case TILEID_CHEERJIBD:
    case TILEID_BIKERJIBA:
    case TILEID_BIKERJIBB:
    case TILEID_BIKERJIBC:
    case TILEID_BIKERJIBD:
    case TILEID_BIKEJIBA:
    case TILEID_BIKEJIBB:
    case TILEID_BIKEJIBC:
    case TILEID_GTTILE2460:
    case TILEID_GTTILE2465:
        // Outside HT these pictures get no jib treatment, so the parental lock does not hide them
        // here.
        if (!ht)
            return CaseEnd::Floor;
        return jibRule(t, s, owner, p) ? CaseEnd::Floor : CaseEnd::Done;
    case TILEID_SPIT:
    {
        if (!gt)
            return CaseEnd::Floor;
        t.picnum = picture(SPIT, (p.clock >> 4) & 3);
        const Sprite *o = ownerSprite(s);
        // The thrower decides the picture. Spit without a live owner, or from any other sprite,
        // keeps the plain cycle. The palette 8 minion's set has six pictures, hence the remainder
        // and not a mask: a shifted clock of 7 gives 1 there and 3 in the cycles of four.
        if (ht && o)
        {
            if (o->picnum == MINION && o->palnum == 8)
                t.picnum = picture(GTTILE3500, (p.clock >> 4) % 6);
            else if (o->picnum == MINION && o->palnum == 19)
            {
                t.picnum = picture(GTTILE5090, (p.clock >> 4) & 3);
                t.shade = -127;
            }
            else if (o->picnum == MAMA)
                t.picnum = picture(GTTILE7274, fiveFrame(s.ang - bearing(p, s), t));
        }
        return CaseEnd::Frames;
    }
    default:
        return CaseEnd::Floor;
    }
}

// Chooses by the map sprite's picture, because the entry's own may already have been changed by
// the early case. The pictures folded together there are not folded here.
void viewSpriteLateCase(Sprite &t, const Sprite &s, int32_t owner, SpritePass &p)
{
    const bool gt = p.gt, ht = p.ht;
    const ActorData &ad = actorOf(owner);
    const Sprite *o = ownerSprite(s);
    switch (tileIdOf(s.picnum))
    {
    case TILEID_SHELL:
        t.picnum = picture(s.picnum, ad.scriptWord[0] & 1);
        [[fallthrough]];
    case TILEID_SHOTGUNSHELL:
        // Starts with both flips set. scriptWord[0] at 2 takes the x flip (0x4) away again, and
        // above 2 the wall alignment (0x10) goes instead. SHELL falls through to here after its
        // frame is chosen.
        t.cstat |= 0xC;
        if (ad.scriptWord[0] > 2)
            t.cstat &= ~0x10;
        else if (ad.scriptWord[0] == 2)
            t.cstat &= ~0x4;
        return;
    case TILEID_CAMERA1:
    case TILEID_RAT:
        t.picnum = picture(s.picnum, fiveFrame(t.ang - p.a, t));
        return;
    case TILEID_PLAYERONWATER:
    {
        const int32_t k = fiveFrame(t.ang - p.a, t);
        // Below 4 the second set of five directions is used, so direction 2 gives offset 7, and
        // from 4 on offset 2.
        t.picnum = picture(s.picnum, k + (ad.scriptWord[0] < 4 ? 5 : 0));
        if (o)
            t.shade = o->shade;
        return;
    }
    case TILEID_WATERSPLASH2:
        t.picnum = picture(WATERSPLASH2, ad.scriptWord[1]);
        return;
    case TILEID_FIRE:
    case TILEID_FIRE2:
        if (gt && tileIdOf(s.picnum) == TILEID_FIRE2)
            return;
        // 0x80 makes z the middle of the sprite and not its foot, so a flame that burningLate pins
        // to the floor is centred on it.
        t.cstat |= 0x80;
        burningLate(t, s, p);
        return;
    case TILEID_BURNING:
    case TILEID_BURNING2:
        burningLate(t, s, p);
        return;
    case TILEID_SMALLSMOKE:
        if (!gt)
            t.cstat |= 0x2400;
        return;
    case TILEID_WALLLIGHT1:
    case TILEID_WALLLIGHT3:
        if (ht)
            t.shade = -127;
        return;
    case TILEID_COOLEXPLOSION1:
        if (gt)
            explosionRule(t, s, p);
        else
        {
            t.shade = -127;
            t.cstat |= 0x2400;
            // The map sprite's shade serves as the frame counter here: 6 gives frame 3. It has to
            // be read from s, since the entry's shade has just been overwritten.
            t.picnum = picture(t.picnum, s.shade >> 1);
        }
        return;
    case TILEID_LASERLINE:
        if (gt)
            return;
        if (validSector(t.sectnum) && sectorArray[t.sectnum].lotag == 2)
            t.palnum = 8;
        if (o)
            t.z = o->z - 768;
        // In laser mode 2 the beam gets no height unless the viewed player has night vision on.
        if (g_tripbombLaserMode == 2 && p.viewed && !p.viewed->nightVisionOn)
            t.ysize = 0;
        explosionRule(t, s, p);
        return;
    case TILEID_SHRINKEREXPLOSION:
    case TILEID_EXPLOSION2BOT:
    case TILEID_FLOORFLAME:
    case TILEID_GROWSPARK:
        if (gt)
            return;
        explosionRule(t, s, p);
        return;
    case TILEID_ATOMICHEALTH:
    case TILEID_FIRELASER:
    case TILEID_FREEZEBLAST:
    case TILEID_SHRINKSPARK:
    case TILEID_EXPLOSION2:
    case TILEID_CHAINGUN:
    case TILEID_RPG:
        explosionRule(t, s, p);
        return;
    case TILEID_UWHIP:
    case TILEID_OWHIP:
    case TILEID_GTTILE1790:
    case TILEID_RPG2:
    case TILEID_EXPLOSION3:
        // Nothing happens outside GT, and in plain GT the rule itself skips RPG2 and GTTILE1790,
        // so those two light up in HT alone.
        if (gt)
            explosionRule(t, s, p);
        return;
    case TILEID_FRAMEEFFECT1:
        trail(t, s, owner, p);
        return;
    case TILEID_GTTILE1878:
    case TILEID_GTTILE1952:
    case TILEID_GTTILE1953:
    case TILEID_GTTILE1990:
    case TILEID_GTTILE2050:
    case TILEID_GTTILE2056:
    case TILEID_GTTILE2072:
    case TILEID_GTTILE2075:
    case TILEID_GTTILE2083:
    case TILEID_GTTILE2097:
    case TILEID_GTTILE2156:
    case TILEID_GTTILE2157:
    case TILEID_GTTILE2158:
    case TILEID_GTTILE2159:
    case TILEID_GTTILE2160:
    case TILEID_GTTILE2161:
    case TILEID_GTTILE2175:
    case TILEID_GTTILE2176:
    case TILEID_GTTILE2357:
    case TILEID_GTTILE2564:
    case TILEID_GTTILE2573:
    case TILEID_GTTILE2574:
    case TILEID_GTTILE2583:
    case TILEID_GTTILE2604:
    case TILEID_GTTILE2689:
    case TILEID_GTTILE2893:
    case TILEID_GTTILE2894:
    case TILEID_GTTILE2915:
    case TILEID_GTTILE2945:
    case TILEID_GTTILE2946:
    case TILEID_GTTILE2947:
    case TILEID_GTTILE2948:
    case TILEID_GTTILE2949:
    case TILEID_GTTILE2977:
    case TILEID_GTTILE2978:
    case TILEID_GTTILE3116:
    case TILEID_GTTILE3171:
    case TILEID_GTTILE3216:
    case TILEID_GTTILE3720:
        t.shade = -127;
        return;
    case TILEID_GTTILE3668:
    case TILEID_GTTILE3795:
    case TILEID_GTTILE5035:
    case TILEID_GTTILE7505:
    case TILEID_GTTILE7506:
    case TILEID_GTTILE7533:
    case TILEID_GTTILE8216:
    case TILEID_GTTILE8218:
    case TILEID_GTTILE8220:
        if (ht)
            t.shade = -127;
        return;
    case TILEID_GTTILE2944:
        t.shade = -127;
        // The mask leaves 0 or 4, so the picture jumps between the two every 16 clock units.
        t.picnum = picture(GTTILE2944, (p.clock >> 2) & 4);
        return;
    case TILEID_GTTILE2034:
        t.picnum = picture(GTTILE2034, p.clock & 1);
        return;
    case TILEID_MUD:
        t.picnum = picture(MUD, ad.scriptWord[1]);
        return;
    case TILEID_DESTRUCTO:
    case TILEID_UFOBEAM:
    case TILEID_GTTILE3586:
    case TILEID_GTTILE3587:
        // The drawn entry only: aiming keeps reading the map sprite as the tics left it.
        t.cstat |= 0x8000;
        return;
    case TILEID_BILLYRAY:
    case TILEID_BILLYRAYSTAYPUT:
        // Tests the entry's picture and not the map sprite's, so only the frames now showing,
        // BILLYRAY + 5 to + 9, are lit. The CHEER and BIKER cases work the same way with their own
        // ranges.
        if (ht && t.picnum > BILLYRAY + 4 && t.picnum <= BILLYRAY + 9)
            t.shade = -127;
        return;
    case TILEID_MINION:
        if (ht && t.palnum == 19)
            t.shade = -127;
        return;
    case TILEID_CHEER:
        if (ht && t.picnum > CHEER + 101 && t.picnum <= CHEER + 151)
            t.shade = -127;
        return;
    case TILEID_BIKER:
        if (ht &&
            ((t.picnum > BIKER + 53 && t.picnum <= BIKER + 58) || (t.picnum > BIKER + 83 && t.picnum <= BIKER + 88)))
            t.shade = -127;
        return;
    default:
        return;
    }
}

} // namespace viewpriv
