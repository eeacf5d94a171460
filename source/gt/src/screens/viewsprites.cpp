// The view sprite pass: effectors hidden, shades, positions between tics, actor frames by viewing direction,
// night vision, floor shadows and the linked room's copies; the per-picture cases live in viewcases.cpp.
#include "view.h"

#include "actordata.h"
#include "baselayer.h"
#include "conscript.h"
#include "engine.h"
#include "gamestate.h"
#include "geometry.h"
#include "grpinfo.h"
#include "palette.h"
#include "settings.h"
#include "tilelabels.h"
#include "tiles.h"
#include "gametiles.h"
#include "viewpriv.h"

#if THORNVEL_GL
#include "hooks.h"
#endif

using namespace viewpriv;

namespace
{

// The drawing's own random numbers; seeded once per process and by the tests, never part of the game state.
struct CosmeticRandom
{
    // Must not be zero: the xorshift in Screen_CosmeticRandom turns zero into zero forever. This
    // start value and the seeding function both keep it non-zero.
    uint32_t state = 0x2545F491u;
} cosmetic;

// Shared record that actorOf hands out for owner -1, so code that reads flags or floorZ needs no
// null test. Writers index g_actor directly and must check the owner first.
const ActorData noActor = {};

const ActorData &actorOf(int32_t owner)
{
    return owner >= 0 && owner < MAX_SPRITES ? g_actor[owner] : noActor;
}

int32_t tileIdOf(int32_t picnum)
{
    return picnum >= 0 && picnum < MAX_TILES ? TileIdMap[picnum] : 0;
}

int32_t tileFlagsOf(int32_t picnum)
{
    return picnum >= 0 && picnum < MAX_TILES ? g_tile[picnum].flags : 0;
}

// The shade an entry takes from its sector.
void takeSectorShade(Sprite &t, const Sprite &s, bool gt)
{
    // With 0x800 set the entry keeps the map sprite's own shade, whatever the sector says.
    if (t.cstat & 0x800)
    {
        t.shade = s.shade;
        return;
    }
    // An entry outside the sectors keeps the shade it already has.
    if (!validSector(t.sectnum))
        return;
    const Sector &sec = sectorArray[t.sectnum];
    int32_t shade;
    if (sec.ceilingflags & 1)
        shade = gt ? s.shade : sec.ceilingshade;
    else
        shade = sec.floorshade;
    // A sector shade of -128 becomes -127; other values pass unchanged.
    t.shade = (int8_t)(shade == -128 ? -127 : shade);
}

void passEffectors(int32_t n, const SpritePass &p)
{
    // Runs from the end of the list, so when several linked-room effectors are listed, the one
    // with the highest entry index is kept in linkedRoomEffector.
    for (int32_t i = n - 1; i >= 0; i--)
    {
        Sprite &t = renderSpriteList[i];
        const Sprite &s = liveSprite(t.owner) ? spriteArray[t.owner] : t;
        if (tileIdOf(s.picnum) != TILEID_SECTOREFFECTOR)
            continue;
        if (p.first && (s.lotag == 40 || s.lotag == 41))
        {
            // Replaces all the flag bits rather than adding one. The entry still goes on to the
            // lotag test below, which normally hides it.
            t.cstat = 0x8000;
            if (g_view.linkedRoomEffector == -1)
                g_view.linkedRoomEffector = t.owner;
        }
        if (t.lotag == 27 && g_settings.demoMode == 1)
        {
            // Alternates between pictures 11 and 12 every 8 ticks: clock 0 to 7 gives 11, 8 to 15
            // gives 12.
            t.picnum = (int16_t)(11 + ((p.clock >> 3) & 1));
            t.cstat |= 0x80;
        }
        else
            hide(t);
    }
}

// In the switch, "continue" means the shade is settled and "break" means the common rule after the
// switch still applies. A new case has to choose between the two.
void passShades(int32_t n, const SpritePass &p)
{
    for (int32_t i = n - 1; i >= 0; i--)
    {
        Sprite &t = renderSpriteList[i];
        const bool owned = liveSprite(t.owner);
        const Sprite &s = owned ? spriteArray[t.owner] : t;
        if (t.picnum >= GREENSLIME && t.picnum <= GREENSLIME + 7)
        {
            takeSectorShade(t, s, p.gt);
            continue;
        }
        switch (tileIdOf(t.picnum))
        {
        case TILEID_NEON1:
        case TILEID_NEON2:
        case TILEID_NEON3:
        case TILEID_NEON4:
        case TILEID_NEON5:
        case TILEID_NEON6:
            continue;
        case TILEID_CRACK1:
        case TILEID_CRACK2:
        case TILEID_CRACK3:
        case TILEID_CRACK4:
        case TILEID_BULLETHOLE:
            t.shade = 16;
            continue;
        case TILEID_BLOODSPLAT1:
        case TILEID_BLOODSPLAT2:
        case TILEID_BLOODSPLAT3:
        case TILEID_BLOODSPLAT4:
            if (g_settings.parentalLock)
            {
                hide(t);
                t.shade = 16;
            }
            else
                t.shade = (int8_t)(t.palnum == 6 ? -127 : 16);
            continue;
        case TILEID_PUKE:
            if (p.gt)
                break;
            [[fallthrough]];
        case TILEID_FOOTPRINTS:
        case TILEID_FOOTPRINTS2:
        case TILEID_FOOTPRINTS3:
        case TILEID_FOOTPRINTS4:
        case TILEID_BLOODPOOL:
            // A shade of 127 is kept as it is; other shades are replaced by the sector's.
            if (t.shade != 127)
                takeSectorShade(t, s, p.gt);
            continue;
        case TILEID_RESPAWNMARKERRED:
        case TILEID_RESPAWNMARKERYELLOW:
        case TILEID_RESPAWNMARKERGREEN:
            if (p.gt)
                break;
            if (!g_settings.markers)
                hide(t);
            continue;
        case TILEID_CHAIR3:
        {
            // Turns by the camera's direction, not by the bearing to the sprite. The frame is
            // added to the map sprite's picture, giving that picture plus 0 to 4.
            const int32_t k = fiveFrame(t.ang - p.a, t);
            t.picnum = (int16_t)(s.picnum + k);
            takeSectorShade(t, s, p.gt);
            continue;
        }
        case TILEID_GTTILE8096:
        case TILEID_GTTILE8094:
        case TILEID_GTTILE5088:
        case TILEID_GTTILE3774:
        case TILEID_GTTILE2859:
        case TILEID_GTTILE1947:
            if (p.ht)
                continue;
            break;
        default:
            break;
        }
        // Needs a live owner: without one, s is the entry itself and its extra says nothing about
        // a living actor.
        const bool livingEnemy = isEnemyPicture(t.picnum) && owned && s.extra > 0;
        // These entries keep their own shade instead of the sector's, unless the sector's shade
        // mark darkens them to 16.
        if ((t.cstat & 0x10) || livingEnemy || t.statnum == 10)
        {
            // The mark is shown on the drawn entry only: the map sprite keeps the shade the tics gave it.
            if (p.gt && validSector(s.sectnum) && g_sectorShadeMark[s.sectnum])
                t.shade = 16;
            continue;
        }
        takeSectorShade(t, s, p.gt);
    }
}

// The first group is hidden in both game modes, the second only when gt is false. The caller tests
// the parental lock itself.
bool parentalHidden(int32_t id, bool gt)
{
    switch (id)
    {
    case TILEID_FEMMAG1:
    case TILEID_FEMMAG2:
    case TILEID_NAKED1:
    case TILEID_STATUE:
    case TILEID_SUSHIPLATE1:
    case TILEID_SUSHIPLATE2:
    case TILEID_SUSHIPLATE3:
    case TILEID_SUSHIPLATE4:
    case TILEID_STATUEFLASH:
    case TILEID_OOZ:
    case TILEID_WALLBLOOD1:
    case TILEID_WALLBLOOD2:
    case TILEID_WALLBLOOD3:
    case TILEID_WALLBLOOD4:
    case TILEID_WALLBLOOD5:
    case TILEID_DOLPHIN1:
    case TILEID_DOLPHIN2:
    case TILEID_FEM10:
    case TILEID_TOUGHGAL:
        return true;
    case TILEID_FEMPIC1:
    case TILEID_FEMPIC2:
    case TILEID_FEMPIC3:
    case TILEID_FEMPIC4:
    case TILEID_FEMPIC5:
    case TILEID_FEMPIC6:
    case TILEID_FEMPIC7:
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
    case TILEID_FEM6PAD:
    case TILEID_BLOODYPOLE:
    case TILEID_FETUSJIB:
    case TILEID_FETUS:
    case TILEID_FETUSBROKE:
    case TILEID_WALLBLOOD7:
    case TILEID_WALLBLOOD8:
    case TILEID_OOZ2:
    case TILEID_HOTMEAT:
    case TILEID_XXXSTACY:
    case TILEID_FOODOBJECT16:
    case TILEID_TAMPON:
    case TILEID_ROBOTDOG2:
    case TILEID_MAN:
    case TILEID_MAN2:
    case TILEID_WOMAN:
        return !gt;
    default:
        return false;
    }
}

// Reads outside the script, or with no script loaded, give 0, which actorFrames takes as "no
// action".
int32_t scriptWord(int32_t i)
{
    return g_script && i >= 0 && i < g_scriptSize ? g_script[i] : 0;
}

// When true, actorFrames picks no rotation frame and clears the x-flip, since the model is turned
// by its angle. Bit 0x01 in the sprite's extended flags opts it out of this.
bool modelTurnsItself(const Sprite &t, const Sprite &s, int32_t owner)
{
#if THORNVEL_GL
    if (renderMode != 3 || !model_tileForPalette || !model_entryHasModel)
        return false;
    if (owner >= 0 && owner < MAX_SPRITES && (spriteExtArray[owner].flags & 0x01))
        return false;
    (void)s;
    return model_entryHasModel(model_tileForPalette(t.picnum, t.palnum)) != 0;
#else
    (void)t;
    (void)s;
    (void)owner;
    return false;
#endif
}

// The drawn picture is the entry's picture, plus the action's first word, plus the view count
// times the frame counter, plus the rotation frame k. With first word 10, 5 views, counter 2 and k
// 3, the picture moves up by 10 + 10 + 3 = 23.
void actorFrames(Sprite &t, const Sprite &s, int32_t owner, const SpritePass &p)
{
    if (p.noFrames || s.picnum < 0 || s.picnum >= MAX_TILES || g_tile[s.picnum].actorCode == 0 || !g_script)
        return;
    const ActorData &ad = actorOf(owner);
    int32_t action = ad.scriptWord[4], counter = ad.scriptWord[3];
    // Any non-negative frameAction takes the action from the script word just after the actor's
    // code, and starts it at frame 0.
    if (p.frameAction >= 0)
    {
        action = scriptWord((int32_t)g_tile[s.picnum].actorCode + 1);
        counter = 0;
    }
    if (action == 0 || (p.gt && (t.cstat & 0x30) == 0x30))
        return;
    // Every word of the action must lie inside the script.
    if (action < 0 || action + 5 >= g_scriptSize)
        return;
    // The sign gives the turning direction and the size gives the number of views; a negative
    // count only swaps the operands of the angle difference below.
    const int32_t views = g_script[action + 2];
    const int32_t av = views < 0 ? -views : views;
    // These view counts, or bit 0 of the action's sixth word, use the bearing from the camera to
    // the sprite. The others use the camera's own direction, so they do not change as a sprite
    // moves across the screen.
    const bool byBearing = av == 5 || av == 6 || av == 7 || av > 8 || (g_script[action + 5] & 1);
    const int32_t angle = byBearing ? bearing(p, s) : p.a;
    const int32_t d = views < 0 ? angle - s.ang : s.ang - angle;
    int32_t k = 0;
    const bool model = modelTurnsItself(t, s, owner);
    if (model)
        t.cstat &= ~0x4;
    else
        switch (av)
        {
        // Alternates every 256 angle units: d = 0 gives 0, 256 gives 1, 512 gives 0 again.
        case 2:
            k = (((((d + 3072) & 2047) * 8 + 1024) >> 11) & 1);
            break;
        case 3:
        case 4:
            // Steps of 128 units, so the pattern repeats every half turn. d = 128 gives 1; d = 512
            // gives 4, which folds to 3 with the x-flip.
            k = ((((d + 3072) & 2047) + 64) >> 7) & 7;
            if (k > 3)
            {
                k = 7 - k;
                t.cstat |= 0x4;
            }
            else
                t.cstat &= ~0x4;
            break;
        case 5:
            k = fiveFrame(d, t);
            break;
        case 7:
            k = sevenFrame(d, t);
            break;
        case 8:
            t.cstat &= ~0x4;
            // Eight separate pictures and no mirroring: d = 0 gives 4 and d = 1024 gives 0.
            k = ((((d + 3072) & 2047) * 8 + 1024) >> 11) & 7;
            break;
        default:
            // In gt, living enemies on status list 2 still turn through five views when their
            // action names a count not handled above.
            if (p.gt && isEnemyPicture(s.picnum) && s.statnum == 2 && s.extra > 0)
                k = fiveFrame(s.ang - bearing(p, s), t);
            break;
        }
    t.picnum = (int16_t)(t.picnum + g_script[action] + av * counter + k);
    // Steps back whole frames until a picture with a width is found: with 5 views, an empty 1013
    // tries 1008 next. The test on views keeps av from being 0, which would loop forever. A result
    // below 0 is caught at the end of passDisplay.
    if (views != 0 && tileWidthOf(t.picnum) == 0)
        while (t.picnum > 0 && tileWidthOf(t.picnum) == 0)
            t.picnum = (int16_t)(t.picnum - av);
    // A negative word is left alone because shadow, which runs next, tests for it.
    if (owner >= 0 && g_actor[owner].playerResetWord >= 0)
        g_actor[owner].playerResetWord = t.picnum;
}

// First decides who may cast a shadow at all: enemies, status list 13, flag 0x1 or a player sprite
// with an owner. The tests after that only take sprites away.
bool castsShadow(const Sprite &t, const Sprite &s, int32_t owner, const SpritePass &p)
{
    const bool player = s.picnum == APLAYER && s.owner >= 0;
    if (!(isEnemyPicture(s.picnum) || s.statnum == 13 || (combinedFlags(s, owner) & 0x1) || player))
        return false;
    if (p.gt && (s.cstat & 0x30) != 0)
        return false;
    // Status 99 marks a shadow entry, which must not cast another.
    if (t.statnum == 99 || s.picnum == EXPLOSION2)
        return false;
    if (p.first && (s.picnum == HANGLIGHT || s.picnum == DOMELITE || s.picnum == HOTMEAT))
        return false;
    if (p.gt && (s.picnum == DOMELITE || s.picnum == TORNADO || s.picnum == EXPLOSION3))
        return false;
    if (p.gt && !p.ht && s.picnum == SBMOVE)
        return false;
    return true;
}

// Step 9 of the display pass; false when the entry is finished.
bool shadow(Sprite &t, const Sprite &s, int32_t owner, const SpritePass &p)
{
    if (!castsShadow(t, s, owner, p))
        return true;
    // A negative word ends this entry for the current pass, without the late case or a recorded
    // picture. Setting it to 0 lets the next pass go on normally.
    if (owner >= 0 && g_actor[owner].playerResetWord < 0)
    {
        g_actor[owner].playerResetWord = 0;
        return false;
    }
    if (actorOf(owner).flags & 0x1000)
        return false;
    // Keeps the last two list slots free. With no room, or shadows off, the entry goes on without
    // a shadow.
    if (!g_settings.r_shadows || renderSpriteCount >= renderSpriteCapacity - 2)
        return true;
    if (!validSector(s.sectnum))
        return true;
    const Sector &sec = sectorArray[s.sectnum];
    if (p.ht && sec.lotag == 160)
        return false;
    int32_t f;
    // Under these conditions the shadow lies on the floor height stored for the actor; otherwise
    // it lies on the sector's own floor.
    if ((sec.lotag & 255) < 3 && s.statnum != 4 && s.statnum != 5 && s.picnum != DRONE &&
        !(p.first && s.picnum == COMMANDER))
        f = actorOf(owner).floorZ;
    else
        f = sec.floorz;
    // Allows the sprite's z to exceed the floor's by less than 2048: floor 8192 accepts 10000 but
    // not 10240. The height test uses the viewed player's position, not the camera z in p.
    if (s.z - f < 2048 && p.viewed && p.viewed->position[2] < f)
    {
        Sprite *c = appendCopy(t, renderSpriteCapacity - 2);
        if (c)
        {
            c->statnum = 99;
            // An eighth of the sprite's height: 40 becomes 5, and anything under 8 becomes 0.
            c->ysize = (uint8_t)(t.ysize >> 3);
            c->shade = 127;
            c->cstat |= 0x2;
            c->z = f;
            c->palnum = (uint8_t)g_viewSettings.shadowPalette;
        }
        // Comes after the copy, so the shadow's height is taken from the size before it is raised.
        if (t.ysize < 4)
            t.ysize = 4;
    }
    return true;
}

void moveBetweenTics(Sprite &t, const Sprite &s, int32_t owner, const SpritePass &p)
{
    // The part of the tic still to come, as a 16.16 fraction. Moving from 100 to 180 with r =
    // 16384 gives u = 49152, so 60 is taken off and the sprite is drawn at 120. With r = 65536
    // nothing moves.
    const int32_t u = 65536 - p.r;
    if (s.picnum == APLAYER && s.owner >= 0)
    {
        const PlayerState *ps = playerState(playerOfSprite(s.vely));
        if (ps && ps->cameraSprite == -1)
        {
            t.x -= mulscale16(ps->position[0] - ps->previousPosition[0], u);
            t.y -= mulscale16(ps->position[1] - ps->previousPosition[1], u);
            // Built from the player's z, replacing the entry's, then shifted by 10240. The x and y
            // above are corrections to the entry's own values.
            t.z = ps->previousPosition[2] + mulscale16(ps->position[2] - ps->previousPosition[2], p.r) + 10240;
            if (p.gt)
            {
                // The drawn repeats only: the map sprite keeps what the tics gave it.
                t.xsize = 24;
                t.ysize = 17;
            }
            return;
        }
    }
    if (owner < 0)
        return;
    const int32_t st = s.statnum;
    // Sprites on other status lists are drawn at their current position.
    if (st == 1 || st == 4 || st == 5 || st == 6 || st == 10 || (st == 0 && s.picnum != CRANEPOLE))
    {
        const ActorData &ad = g_actor[owner];
        t.x -= mulscale16(s.x - ad.prevX, u);
        t.y -= mulscale16(s.y - ad.prevY, u);
        t.z -= mulscale16(s.z - ad.prevZ, u);
    }
}

void passDisplay(int32_t n, SpritePass &p)
{
    // n is the count from before the passes, so shadows and other copies appended on the way are
    // not visited by this loop.
    for (int32_t i = n - 1; i >= 0; i--)
    {
        Sprite &t = renderSpriteList[i];
        const int32_t owner = liveSprite(t.owner) ? t.owner : -1;
        const Sprite &s = owner >= 0 ? spriteArray[owner] : t;
        // The pass object is shared by all entries, so choices left by the previous entry's case
        // must be cleared here.
        p.frameAction = -1;
        p.noFrames = false;
        bool record = true;
        // Runs once; each break skips the remaining steps but still reaches the picture range
        // check below.
        do
        {
            if (g_settings.parentalLock && parentalHidden(tileIdOf(s.picnum), p.gt))
            {
                hide(t);
                record = false;
                break;
            }
            if (p.first && s.picnum == NATURALLIGHTNING)
            {
                t.shade = -127;
                t.cstat |= 0x2000;
            }
            if (t.statnum == 99)
            {
                record = false;
                break;
            }
            moveBetweenTics(t, s, owner, p);
            const CaseEnd end = viewSpriteCase(t, s, owner, p);
            if (end == CaseEnd::Done)
            {
                record = false;
                break;
            }
            if (end == CaseEnd::Floor)
                Screen_TakeFloorPalette(&t.palnum, &t.owner, s.sectnum);
            actorFrames(t, s, owner, p);
            // Comes after the floor palette and the sector shade so that it overrides both, and
            // before the shadow, whose copy then sets its own shade and palette.
            if (p.viewed && p.viewed->inventoryAmount[7] >= 1 && p.viewed->nightVisionOn &&
                (isEnemyPicture(s.picnum) || (combinedFlags(s, owner) & 0x2) || s.picnum == APLAYER || s.statnum == 13))
            {
                t.shade = 0;
                t.palnum = 6;
            }
            if (p.gt && !p.ht && s.picnum == SBMOVE)
                t.shade = -127;
            if (!shadow(t, s, owner, p))
            {
                record = false;
                break;
            }
            viewSpriteLateCase(t, s, owner, p);
        } while (false);
        // A picture that scripts or counters pushed outside the tiles is not drawn.
        if (t.picnum < 0 || t.picnum >= MAX_TILES)
        {
            // Picture 0 keeps later tile lookups in range, while the zero size keeps it from being
            // drawn.
            t.picnum = 0;
            hide(t);
        }
        // Stored after the late case and the range check, so the actor remembers the picture
        // finally chosen.
        if (record && owner >= 0)
            g_actor[owner].playerResetWord = t.picnum;
    }
}

} // namespace

namespace viewpriv
{

int32_t tileWidthOf(int32_t tile)
{
    return tile >= 0 && tile < MAX_TILES ? tileSizes[tile].x : 0;
}
int32_t tileHeightOf(int32_t tile)
{
    return tile >= 0 && tile < MAX_TILES ? tileSizes[tile].y : 0;
}

// Splits the circle into eight sectors of 256 units and mirrors three of them, so five pictures
// cover every direction. d = 1024 gives 0, d = 0 gives 4, d = -256 gives 3, and d = 256 gives 5,
// which folds to 3 with the x-flip.
int32_t fiveFrame(int32_t d, Sprite &t)
{
    int32_t k = ((((d + 3072) & 2047) * 8 + 1024) >> 11) & 7;
    if (k > 4)
    {
        k = 8 - k;
        t.cstat |= 0x4;
    }
    else
        t.cstat &= ~0x4;
    return k;
}

int32_t sevenFrame(int32_t d, Sprite &t)
{
    // Twelve sectors folded into seven pictures. The remainder is needed because rounding can
    // reach 12: a masked angle of 2047 gives 25588 >> 11 = 12, which must wrap to 0.
    int32_t k = ((((d + 3072) & 2047) * 12 + 1024) >> 11) % 12;
    if (k > 6)
    {
        k = 12 - k;
        t.cstat |= 0x4;
    }
    else
        t.cstat &= ~0x4;
    return k;
}

int32_t bearing(const SpritePass &p, const Sprite &s)
{
    // Uses the map sprite's position, not the entry's position between tics.
    return geomVectorAngle(s.x - p.x, s.y - p.y);
}

void hide(Sprite &t)
{
    // The entry stays in the list at zero size, so the indices and count that the passes rely on
    // do not change.
    t.xsize = 0;
    t.ysize = 0;
}

Sprite *appendCopy(const Sprite &t, int32_t limit)
{
    // The second test guards the array even if a caller passes a limit above the capacity.
    if (renderSpriteCount >= limit || renderSpriteCount >= renderSpriteCapacity)
        return nullptr;
    Sprite *c = &renderSpriteList[renderSpriteCount++];
    *c = t;
    return c;
}

int32_t combinedFlags(const Sprite &s, int32_t owner)
{
    // An actor flag inverts the tile's flag: set in both, it cancels out; set in just one, it
    // holds. With owner -1 the tile's flags stand alone.
    return tileFlagsOf(s.picnum) ^ actorOf(owner).flags;
}

bool isEnemyPicture(int32_t picnum)
{
    return (tileFlagsOf(picnum) & TILEFLAG_ENEMY_MASK) != 0;
}

} // namespace viewpriv

uint32_t Screen_CosmeticRandom(void)
{
    // xorshift32: cheap, and never the gameplay generator.
    uint32_t x = cosmetic.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    cosmetic.state = x;
    return x;
}

void Screen_SeedCosmeticRandom(uint32_t seed)
{
    cosmetic.state = seed ? seed : 0x2545F491u;
}

// Returns 1 when the palette was changed. Floor palette 0, a palette with shade table flags, an
// owner not in use or combined flag 0x40 leaves it untouched.
int32_t Screen_TakeFloorPalette(uint8_t *pal, const int16_t *spriteIndex, int32_t sector)
{
    if (!pal || !spriteIndex || !validSector(sector))
        return 0;
    const int32_t p = sectorArray[sector].floorpalnum;
    const int32_t owner = *spriteIndex;
    if (p == 0 || shadeTableFlags[p] != 0 || !liveSprite(owner))
        return 0;
    if (combinedFlags(spriteArray[owner], owner) & 0x40)
        return 0;
    *pal = (uint8_t)p;
    return 1;
}

void Screen_AddSectorSpritesToView(const Sprite *e)
{
    if (!e)
        return;
    // The effector's y velocity holds the sprite index of its partner in the linked room.
    const int32_t partner = e->vely;
    if (!liveSprite(partner) || !validSector(e->sectnum))
        return;
    const Sprite &ps = spriteArray[partner];
    // Stops when the list is full, so the remaining sprites of the sector are left out.
    for (int32_t i = spriteLists.sectorHead[e->sectnum]; i >= 0 && renderSpriteCount < renderSpriteCapacity;
         i = spriteLists.sectorNext[i])
    {
        const Sprite &s = spriteArray[i];
        // Skips effectors and sprites whose z is less than the effector's.
        if (s.picnum == SECTOREFFECTOR || s.z < e->z)
            continue;
        Sprite &c = renderSpriteList[renderSpriteCount++];
        c = s;
        c.x += ps.x - e->x;
        c.y += ps.y - e->y;
        // Keeps the distance from the effector and measures it from the partner's ceiling: sprite
        // z 5000, effector z 4000 and ceiling -2000 give -1000.
        c.z = s.z - e->z + g_actor[partner].ceilingZ;
        c.sectnum = ps.sectnum;
        // Points back at the real map sprite, so lookups through the owner find its actor data.
        c.owner = (int16_t)i;
        c.extra = 0;
    }
}

void Screen_PrepareViewSprites(int32_t x, int32_t y, int32_t z, int32_t a, int32_t r)
{
    // Fixed before the passes run, because passDisplay may append entries.
    const int32_t n = renderSpriteCount;
    if (n <= 0)
        return;
    SpritePass p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.a = a;
    p.r = r;
    p.clock = totalclock.ticks;
    p.gt = Game_IsGt();
    p.ht = Game_IsHt();
    p.first = !p.gt;
    p.viewed = playerState(g_viewPlayer);
    // Must be cleared before passEffectors, which only fills it while it is -1.
    g_view.linkedRoomEffector = -1;
    passEffectors(n, p);
    // Shades come before the display pass, whose lightning, night vision and shadow steps
    // overwrite them.
    passShades(n, p);
    passDisplay(n, p);
}
