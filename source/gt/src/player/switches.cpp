// Using a switch: admission by its class, the flips of every switch of its tag, the dip combination, then the tag
// fired for effectors, activators, force fields and master switches, with the switch's sound.
#include "sectorhit.h"
#include "sectorhitpriv.h"
#include "playerlogic.h"
#include "sectors.h"

#include "actordata.h"
#include "changecount.h"
#include "levelentry.h"
#include "screentext.h"
#include "settings.h"
#include "tilelabels.h"

using namespace sectorrules;

namespace
{

// The class decides what must hold before the flips and what follows them. CLASS_NONE is turned
// away at once. CLASS_DIP skips the busy test and fires its tag only when the combination is
// complete. CLASS_ACCESS needs its key and comes back as CLASS_PLAIN. CLASS_PLAIN waits while
// activators of its tag move. CLASS_DOOR has no busy test and makes no default sound.
enum SwitchClass
{
    CLASS_NONE,
    CLASS_DIP,
    CLASS_ACCESS,
    CLASS_PLAIN,
    CLASS_DOOR,
};

bool dipId(int16_t id)
{
    // Knows the off pictures only; the flips find an on picture by passing the id of the tile one
    // below.
    return idIn(id, {TILEID_DIPSWITCH, TILEID_TECHSWITCH, TILEID_ALIENSWITCH});
}

SwitchClass classOf(int32_t tile)
{
    // The base tile is looked up first, so both frames of a two-frame switch get the same class.
    // The access switches are not in that lookup, so their on picture is not folded back to them.
    const int16_t id = idOf(Sector_SwitchBaseTile(tile));
    if (dipId(id))
        return CLASS_DIP;
    if (idIn(id, {TILEID_ACCESSSWITCH, TILEID_ACCESSSWITCH2}))
        return CLASS_ACCESS;
    if (idIn(id, {TILEID_SLOTDOOR,           TILEID_LIGHTSWITCH,  TILEID_SPACEDOORSWITCH, TILEID_SPACELIGHTSWITCH,
                  TILEID_FRANKENSTINESWITCH, TILEID_NUKEBUTTON,   TILEID_DIPSWITCH2,      TILEID_DIPSWITCH3,
                  TILEID_LIGHTSWITCH2,       TILEID_POWERSWITCH1, TILEID_LOCKSWITCH1,     TILEID_POWERSWITCH2,
                  TILEID_HANDSWITCH,         TILEID_PULLSWITCH,   TILEID_MULTISWITCH,     TILEID_GTTILE2214,
                  TILEID_GTTILE2697,         TILEID_GTTILE2707,   TILEID_MULTISWITCH2,    TILEID_GTTILE8464,
                  TILEID_GTTILE8660}))
        return CLASS_PLAIN;
    // The door test takes the picture as it stands and comes last, so a picture that is also a
    // switch keeps its switch class.
    if (Sector_IsUseTriggerTile(tile))
        return CLASS_DOOR;
    return CLASS_NONE;
}

// The switches that turn on (step +1) and off (step -1) with their tag; the GT-only ids act only in GT.
bool turnOnId(int16_t id, bool withFerro)
{
    // flipSprites passes true and flipWalls false, so a NUKEBUTTON flips with its tag as a sprite
    // but not as a wall.
    if (withFerro && id == TILEID_NUKEBUTTON)
        return true;
    return idIn(id,
                {TILEID_ACCESSSWITCH, TILEID_ACCESSSWITCH2, TILEID_SLOTDOOR, TILEID_LIGHTSWITCH, TILEID_SPACEDOORSWITCH,
                 TILEID_SPACELIGHTSWITCH, TILEID_FRANKENSTINESWITCH, TILEID_DIPSWITCH2, TILEID_DIPSWITCH3,
                 TILEID_LIGHTSWITCH2, TILEID_POWERSWITCH1, TILEID_LOCKSWITCH1, TILEID_POWERSWITCH2, TILEID_HANDSWITCH,
                 TILEID_PULLSWITCH, TILEID_GTTILE2697, TILEID_GTTILE2707, TILEID_GTTILE8660});
}
bool turnOffId(int16_t id, bool withFerro)
{
    if (withFerro && id == TILEID_NUKEBUTTON)
        return true;
    // The caller passes the id of the tile below the current one. The two access switches and
    // GTTILE8660 are in the turn-on list but not here, so a flip of their tag does not step them
    // back.
    return idIn(id, {TILEID_SLOTDOOR, TILEID_LIGHTSWITCH, TILEID_SPACEDOORSWITCH, TILEID_SPACELIGHTSWITCH,
                     TILEID_FRANKENSTINESWITCH, TILEID_DIPSWITCH2, TILEID_DIPSWITCH3, TILEID_LIGHTSWITCH2,
                     TILEID_POWERSWITCH1, TILEID_LOCKSWITCH1, TILEID_POWERSWITCH2, TILEID_HANDSWITCH, TILEID_PULLSWITCH,
                     TILEID_GTTILE2697, TILEID_GTTILE2707});
}

// The next frame of a four-frame switch, or -1 for any other tile.
int32_t multiswitchNext(int32_t t)
{
    // Frames go round: base, +1, +2, +3, then base again.
    if (inFrames(t, MULTISWITCH, 0, 3))
        return t == MULTISWITCH + 3 ? MULTISWITCH : t + 1;
    if (Game_IsHt() && inFrames(t, MULTISWITCH2, 0, 3))
        return t == MULTISWITCH2 + 3 ? MULTISWITCH2 : t + 1;
    return -1;
}

void stepSprite(Sprite &s, int d)
{
    spriteTrackedSet(s.picnum, (int16_t)(s.picnum + d));
}
void stepWall(Wall &w, int d)
{
    wallTrackedSet(w.picnum, (int16_t)(w.picnum + d));
}

// GT: a DIPSWITCH3 of hitag 999 wakes the level's GTTILE3410 machines and clears its GTTILE295 markers.
void gtDipSwitch3Walk(void)
{
    for (int j = spriteLists.statusHead[107], next; j >= 0; j = next)
    {
        // The successor is read before the body, because A_DeleteSprite may take j off the list.
        next = spriteLists.statusNext[j];
        Sprite &s = spriteArray[j];
        if (isLabel(s.picnum, GTTILE3410))
        {
            stepSprite(s, 1);
            spriteTrackedSet(s.hitag, (int16_t)100);
            spriteTrackedSet(s.extra, (int16_t)0);
            play(474, j);
        }
        else if (isLabel(s.picnum, GTTILE295))
            A_DeleteSprite(j);
    }
}

struct DipCount
{
    // One count runs over sprites and walls together. correctdips starts at 1 for the used switch,
    // which adds to numdips but not to correctdips and so passes in either position. With three
    // dips and both others right the counts are 3 and 1 + 2 = 3; with one of them wrong they are 3
    // and 2, and the tag does not fire.
    int32_t numdips = 0, correctdips = 1;
};

void flipSprites(uint16_t tag, int32_t used, DipCount &dc)
{
    // The walk covers status list 0. The branches exclude each other and judge the picture as it
    // was on entry, so a sprite takes at most one step here. The used index is -1 when a wall was
    // used, which matches no sprite.
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    for (int j = spriteLists.statusHead[0], next; j >= 0; j = next)
    {
        next = spriteLists.statusNext[j];
        Sprite &s = spriteArray[j];
        if ((uint16_t)s.lotag != tag)
            continue;
        const int32_t t = s.picnum;
        const int16_t id = idOf(t);
        const int16_t below = t >= 1 ? idOf(t - 1) : 0;
        const int32_t multi = multiswitchNext(t);
        if (multi >= 0)
            spriteTrackedSet(s.picnum, (int16_t)multi);
        else if (gt && isLabel(t, GTTILE2214))
        {
            // Levels above 6 start over at 0: a 7 becomes 0, a 6 stays.
            if (g_settings.level > 6)
                g_settings.level = 0;
            stepSprite(s, 1);
        }
        else if (dipId(id))
        {
            // Of the dip switches only the used one moves; the others of the tag are only counted.
            // An off picture is right when its hitag is 0, an on picture (the branch for the tile
            // below) when its hitag is 1.
            if (j == used)
                stepSprite(s, 1);
            else if (s.hitag == 0)
                dc.correctdips++;
            dc.numdips++;
        }
        else if (turnOnId(id, true))
        {
            if (id == TILEID_NUKEBUTTON)
            {
                if (!gt)
                    continue;
                // The flag runs against the picture: it is cleared when the button steps up and
                // set to 1 when it steps back.
                g_gtSwitchFlag = 0;
                stepSprite(s, 1);
            }
            else if (id == TILEID_GTTILE8660)
            {
                if (!ht)
                    continue;
                // There is one countdown and one remembered sprite, shared by the whole level, so
                // a later start replaces an earlier one.
                g_htCountdown = 132;
                g_htDelayedTileSprite = (int16_t)j;
                stepSprite(s, 1);
            }
            else
            {
                if (gt && id == TILEID_DIPSWITCH3 && s.hitag == 999)
                    gtDipSwitch3Walk();
                stepSprite(s, 1);
            }
        }
        else if (dipId(below))
        {
            if (j == used)
                stepSprite(s, -1);
            else if (s.hitag == 1)
                dc.correctdips++;
            dc.numdips++;
        }
        else if (turnOffId(below, true))
        {
            if (below == TILEID_NUKEBUTTON)
            {
                if (!gt)
                    continue;
                g_gtSwitchFlag = 1;
            }
            // In GT a hitag of 999 keeps the switch on, so a DIPSWITCH3 that ran gtDipSwitch3Walk
            // is not stepped back by its tag.
            if (gt && s.hitag == 999)
                continue;
            stepSprite(s, -1);
        }
    }
}

void flipWalls(uint16_t tag, int32_t used, DipCount &dc)
{
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    for (int w = wallCount - 1; w >= 0; w--)
    {
        Wall &wall = wallArray[w];
        if ((uint16_t)wall.lotag != tag)
            continue;
        const int32_t multi = multiswitchNext(wall.picnum);
        if (multi >= 0)
            wallTrackedSet(wall.picnum, (int16_t)multi);
        // Read again after the multiswitch step, so the tests below judge the new picture. In
        // flipSprites a multiswitch ends the chain instead.
        const int32_t t = wall.picnum;
        const int16_t id = idOf(t);
        const int16_t below = t >= 1 ? idOf(t - 1) : 0;
        if (dipId(id))
        {
            if (w == used)
                stepWall(wall, 1);
            else if (wall.hitag == 0)
                dc.correctdips++;
            dc.numdips++;
        }
        else if (turnOnId(id, false) || (gt && id == TILEID_GTTILE8464))
        {
            // GTTILE8660 is in the shared turn-on list but steps only in HT. GTTILE8464 was let in
            // for GT walls by the condition above.
            if (!(id == TILEID_GTTILE8660 && !ht))
                stepWall(wall, 1);
        }
        else if (dipId(below))
        {
            if (w == used)
                stepWall(wall, -1);
            else if (wall.hitag == 1)
                dc.correctdips++;
            dc.numdips++;
        }
        else if (turnOffId(below, false))
            stepWall(wall, -1);
    }
}

// The effectors listening for the tag.
void fireEffectors(int16_t tag, int32_t player)
{
    PlayerState *ps = playerOf(player);
    for (int e = spriteLists.statusHead[3], next; e >= 0; e = next)
    {
        next = spriteLists.statusNext[e];
        Sprite &s = spriteArray[e];
        // Effectors listen with their hitag, while switches send their lotag.
        if (s.hitag != tag)
            continue;
        ActorData &d = g_actor[e];
        const int16_t lt = s.lotag;
        if (lt == 12 || (Game_IsHt() && (lt == 46 || lt == 47 || lt == 48)))
        {
            if (sectorOk(s.sectnum))
                sectorTrackedSet(sectorArray[s.sectnum].floorpalnum, (uint8_t)0);
            // The word goes from 0 to 1 on the first use and from 1 straight to 3 on the next, so
            // it is not left at 2 here.
            d.scriptWord[0]++;
            if (d.scriptWord[0] == 2)
                d.scriptWord[0] = 3;
        }
        else if (lt == 24 || lt == 25 || lt == 34)
        {
            // Each use turns the word over between 0 and 1. The user reads quote 15 when it is now
            // 1 and quote 2 when it is now 0; for lotag 21 the viewed player reads the quote.
            d.scriptWord[4] = d.scriptWord[4] == 0 ? 1 : 0;
            Text_ShowQuote(d.scriptWord[4] == 1 ? 15 : 2, ps);
        }
        else if (lt == 21)
            Text_ShowQuote(2, playerOf(g_viewPlayer));
    }
}

// HT: a combination of three MULTISWITCH2 sprites of hitag 10000.
int32_t htCombination(int32_t player, int32_t w)
{
    play(SWITCH_ON, w);
    int32_t found[3];
    int32_t n = 0;
    // Takes the first three matches in index order. They must show the base picture of either
    // label, as isLabel does not cover the later frames.
    for (int j = 0; j < MAX_SPRITES && n < 3; j++)
    {
        const Sprite &s = spriteArray[j];
        if (spriteOk(j) && (isLabel(s.picnum, MULTISWITCH) || isLabel(s.picnum, MULTISWITCH2)) && s.hitag == 10000)
            found[n++] = j;
    }
    // With fewer than three the use still counts as done, but no tag is fired.
    if (n < 3)
        return 1;
    play(SWITCH_ON, w);
    for (int k = 0; k < 3; k++)
    {
        Sprite &s = spriteArray[found[k]];
        // The hitag is cleared before the switch is used again, otherwise the nested call would
        // see 10000 and come back here. The picture is set to frame +3 first, so the nested call
        // fires the lotag plus 3: a lotag of 20 fires 23.
        spriteTrackedSet(s.hitag, (int16_t)0);
        spriteTrackedSet(s.picnum, (int16_t)(MULTISWITCH2 + 3));
        Sector_TryActivateSwitch(player, found[k], 1);
    }
    return 1;
}

} // namespace

int32_t Sector_SwitchBaseTile(int32_t tile)
{
    if (inFrames(tile, MULTISWITCH, 1, 3))
        return MULTISWITCH;
    if (Game_IsHt() && inFrames(tile, MULTISWITCH2, 1, 3))
        return MULTISWITCH2;
    // A two-frame switch shows its on picture one tile above its base, so the tile below is tested
    // and returned when it is a known switch. DIPSWITCH + 1 gives DIPSWITCH.
    const int32_t t = tile - 1;
    for (int32_t label :
         {DIPSWITCH, DIPSWITCH2, DIPSWITCH3, TECHSWITCH, ALIENSWITCH, PULLSWITCH, HANDSWITCH, SLOTDOOR, SPACEDOORSWITCH,
          SPACELIGHTSWITCH, LIGHTSWITCH, LIGHTSWITCH2, FRANKENSTINESWITCH, POWERSWITCH1, POWERSWITCH2, LOCKSWITCH1})
        if (isLabel(t, label))
            return t;
    if (Game_IsGt() && (isLabel(t, NUKEBUTTON) || isLabel(t, GTTILE2697) || isLabel(t, GTTILE2707)))
        return t;
    return tile;
}

int32_t Sector_ActivateSwitch(int32_t player, int32_t w, int32_t kind)
{
    // Admission comes first, then the flips, then the firing of the tag. A result of 0 does not
    // mean that nothing changed: a dip of an incomplete combination has already flipped, and the
    // use key goes on to its other cases after a 0.
    PlayerState *ps = playerOf(player);
    // A player record and a switch of the map; map and network data name both.
    if (!ps || (kind == 1 ? !spriteOk(w) : !wallOk(w)))
        return 0;
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    const bool isSprite = kind == 1;
    int32_t L, H, T, pal;
    if (isSprite)
    {
        const Sprite &s = spriteArray[w];
        // Read as unsigned, so a lotag of -1 becomes 65535, the level-end value tested below. The
        // hitag stays signed.
        L = (uint16_t)s.lotag;
        H = s.hitag;
        T = s.picnum;
        pal = s.palnum;
    }
    else
    {
        const Wall &wl = wallArray[w];
        L = (uint16_t)wl.lotag;
        H = wl.hitag;
        T = wl.picnum;
        pal = wl.palnum;
    }
    // Zero is no tag; going on would flip every switch picture without one.
    if (L == 0)
        return 0;
    const int32_t me = ps->spriteIndex;
    // A wall has no sprite to sound from, so the player's sprite stands in.
    const int32_t from = isSprite ? w : me;

    SwitchClass cls = classOf(T);
    const int16_t baseId = idOf(Sector_SwitchBaseTile(T));
    if (cls == CLASS_ACCESS)
    {
        // A running counter means that the key was already accepted, so the call passes as a plain
        // switch.
        if (ps->accessCounter != 0)
            cls = CLASS_PLAIN;
        else
        {
            // The palette names the key. Palette 21 gives k = 1: key 2 in GT, bit 1 of keyBits
            // elsewhere, and quote 71 when it is missing. Any other palette is refused in silence.
            const int k = pal == 0 ? 0 : pal == 21 ? 1 : pal == 23 ? 2 : -1;
            if (k < 0)
                return 0;
            const bool held = gt ? ps->gtKeys[k + 1] != 0 : (ps->keyBits & (1 << k)) != 0;
            if (held)
                ps->accessCounter = 1;
            else
            {
                Text_ShowQuote(70 + k, ps);
                if (ht)
                    play(99, from);
            }
            // The counter was 0 on entry, so 1 means that the key was just accepted. The switch is
            // only remembered now; no picture flips and no tag fires in this call.
            if (ps->accessCounter == 1)
            {
                if (isSprite)
                    ps->accessSprite = (int16_t)w;
                else
                    ps->accessWall = (int16_t)w;
            }
            return 0;
        }
    }
    if (cls == CLASS_PLAIN)
    {
        // These pictures are plain switches in one game but not in the running one, so they must
        // pass the door test instead. A NUKEBUTTON sprite outside GT fails it, and the 0 lets
        // useSprite handle the button.
        const bool asDoor = (!gt && baseId == TILEID_NUKEBUTTON) ||
                            (gt && !ht && idIn(baseId, {TILEID_MULTISWITCH2, TILEID_GTTILE8464, TILEID_GTTILE8660}));
        if (asDoor)
        {
            if (!Sector_IsUseTriggerTile(T))
                return 0;
        }
        else if (Sector_IsActivatorBusy((int16_t)L))
            return 0;
    }
    if (cls == CLASS_NONE)
        return 0;

    DipCount dc;
    // Only one of the two walks gets the index, the other gets -1. Otherwise using wall 12 would
    // also step a dip switch that happens to be sprite 12.
    flipSprites((uint16_t)L, isSprite ? w : -1, dc);
    flipWalls((uint16_t)L, isSprite ? -1 : w, dc);

    // The level ends after the flips, and nothing is fired for this tag.
    if (L == 65535)
    {
        Game_AdvanceLevel();
        return 1;
    }

    if (cls == CLASS_DIP)
    {
        // T is the picture from before the flip, so both frames are tested. The sound plays even
        // when the combination is not complete.
        play(isLabel(T, ALIENSWITCH) || isLabel(T, ALIENSWITCH + 1) ? ALIEN_SWITCH1 : SWITCH_ON, from);
        if (dc.numdips != dc.correctdips)
            return 0;
        play(END_OF_LEVEL_WARN, me);
    }
    else if (cls == CLASS_PLAIN && idIn(baseId, {TILEID_NUKEBUTTON, TILEID_GTTILE2214}))
        return 0;

    if (gt && !ht && idIn(baseId, {TILEID_MULTISWITCH2, TILEID_GTTILE8464, TILEID_GTTILE8660}))
        return 0;

    if (ht && isSprite)
    {
        if (isLabel(T, GTTILE8660))
        {
            g_htCountdown = 132;
            g_htDelayedTileSprite = (int16_t)w;
            stepSprite(spriteArray[w], 1);
        }
        else if (isLabel(T, GTTILE8464))
        {
            // flipSprites has no branch for this picture, so the used sprite steps here.
            stepSprite(spriteArray[w], 1);
            if (H == 10001)
            {
                // A running dizziness is not started again. The use fires the fixed tag 668 and
                // returns, so its own lotag is not fired.
                if (ps->dizzyTimer == 0)
                    ps->dizzyTimer = 350;
                Sector_OperateActivators(668, player);
                Sector_TriggerMasterSwitches(668);
                play(328, me);
                return 1;
            }
        }
        else if (H == 10000 && inFrames(T, MULTISWITCH2, 0, 3))
            return htCombination(player, w);
    }

    // T is still the frame from before the flip. A lotag of 40 on frame +2 fires 42, though the
    // switch now shows +3.
    if (inFrames(T, MULTISWITCH, 0, 3))
        L += T - MULTISWITCH;
    else if (ht && inFrames(T, MULTISWITCH2, 0, 3))
        L += T - MULTISWITCH2;
    // Back to the signed 16-bit form in which lotags and hitags are stored and compared.
    const int16_t tag = (int16_t)L;

    fireEffectors(tag, player);
    Sector_OperateActivators(tag, player);
    Sector_ToggleForceFields(me, tag);
    Sector_TriggerMasterSwitches(tag);

    // A dip switch has already made its sounds above.
    if (cls == CLASS_DIP)
        return 1;
    if (H == 0)
    {
        if (cls != CLASS_DOOR)
            play(SWITCH_ON, from);
        return 1;
    }
    // A hitag other than 0 is the sound to play. It comes from the switch only for a sprite with a
    // defined sound without flag 4; otherwise it comes from the player.
    if (isSprite && soundDefined(H) && !(g_sounds[H].flags & 4))
        play(H, w);
    else
        play(H, me);
    return 1;
}
