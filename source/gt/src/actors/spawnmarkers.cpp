// The spawn cases of the markers and control sprites, the props and fixtures, and the effects and loose sprites.
#include "spawncases.h"

#include "actorphysics.h"
#include "concompile.h"
#include "conscript.h"
#include "game.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "playerstate.h"
#include "sectorquery.h"
#include "spawn.h"
#include "tables.h"
#include "tiles.h"

#include "osd.h"

#include <initializer_list>

namespace spawn
{
namespace
{

// In a single-player game a coloured sprite belongs to the network games only; true when it was removed.
bool removedInSinglePlayer(int i)
{
    // The colour is read here, so a caller that means to clear palnum must call this first. When
    // it answers true the sprite has gone and the caller must return without touching it; in a
    // network game the sprite stays and the callers go on to clear its colour.
    if (singlePlayer() && spriteArray[i].palnum != 0)
    {
        removeFromPlay(i);
        return true;
    }
    return false;
}

// ---- markers and control sprites ----

bool marker(int j, int i, int16_t id)
{
    (void)j;
    // True means the tile is dealt with, even when that meant taking the sprite out of play. False
    // hands the same tile on to prop() and then effect(), so a refusal here leaves the sprite as
    // it was.
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    switch (id)
    {
    case TILEID_LOCATORS:
        spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteChangeStatus(i, 7);
        return true;
    case TILEID_ACTIVATOR:
    case TILEID_ACTIVATORLOCKED:
        if (gt)
        {
            // The gt branch adds the invisible bit and keeps the rest of cstat, while the other
            // branch replaces cstat outright. The lock bit 0x4000 differs too: with two locked
            // activators in one sector, the XOR here sets it and then clears it again, whereas the
            // OR below leaves it set.
            spriteTrackedOrShort(&s.cstat, 0x8000);
            if (id == TILEID_ACTIVATORLOCKED)
                sectorTrackedXorShort(&sectorArray[s.sectnum].lotag, 0x4000);
        }
        else
        {
            spriteTrackedSet(s.cstat, 0x8000);
            if (id == TILEID_ACTIVATORLOCKED)
                sectorTrackedOrShort(&sectorArray[s.sectnum].lotag, 0x4000);
        }
        spriteChangeStatus(i, 8);
        return true;
    case TILEID_MASTERSWITCH:
        spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteTrackedSet(s.vely, 0);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_TOUCHPLATE:
    {
        Sector &sec = sectorArray[s.sectnum];
        // The floor height is saved before the sector's floor is moved to the sprite's own height;
        // in the other order the original height would be lost. Sectors with lotag 1 or 2 keep
        // their floor where it is.
        g_actor[i].scriptWord[2] = sec.floorz;
        if (sec.lotag != 1 && sec.lotag != 2)
            sectorTrackedSet(sec.floorz, s.z);
        // This is the reverse of removedInSinglePlayer(): here a coloured plate goes in a network
        // game. The sector's floor has already been moved by then, so a removed plate still leaves
        // its mark on the level.
        if (Game_IsNetworkGame() && s.palnum != 0)
        {
            removeFromPlay(i);
            return true;
        }
        spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteChangeStatus(i, 6);
        return true;
    }
    case TILEID_WATERBUBBLEMAKER:
        if (s.hitag != 0)
        {
            osdWriteFormatted("^10^S0WARNING: WATERBUBBLEMAKER %d @ %d,%d with hitag!=0. Applying fixup.\n", i, s.x,
                              s.y);
            spriteTrackedSet(s.hitag, 0);
        }
        spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_RESPAWN:
    case TILEID_MUSICANDSFX:
        if (id == TILEID_RESPAWN)
            spriteTrackedSet(s.extra, 53);
        // Only colour 1 counts here, and only in a single-player game. A RESPAWN or MUSICANDSFX
        // sprite with another colour stays, unlike the sprites tested by removedInSinglePlayer(),
        // where any colour but 0 is enough.
        if (singlePlayer() && s.palnum == 1)
        {
            removeFromPlay(i);
            return true;
        }
        spriteTrackedSet(s.cstat, 0x8000);
        spriteChangeStatus(i, 11);
        return true;
    case TILEID_SPOTLITE:
        // The starting position is kept in the first two script slots. The sprite's status is left
        // alone, so it stays on whatever list it was on.
        g_actor[i].scriptWord[0] = s.x;
        g_actor[i].scriptWord[1] = s.y;
        return true;
    case TILEID_FOF:
        // In a gt game this tile is refused, and as neither prop() nor effect() has a case for it,
        // setupMarkerTile() then answers false for it as well.
        if (gt)
            return false;
        removeFromPlay(i);
        return true;
    case TILEID_NATURALLIGHTNING:
        if (gt)
            return false;
        // The two blocking bits (0x101) are cleared and the invisible bit is set, while the other
        // bits survive: 0x0111 becomes 0x8010.
        spriteTrackedSet(s.cstat, (s.cstat & ~0x101) | 0x8000);
        return true;
    default:
        break;
    }
    if (!gt)
        return false;
    // Shared by the gt markers that must take up no room: invisible, zero size and zero clip
    // distance. The two switches say whether extra and lotag are wiped as well; a field that is
    // not wiped keeps its present value for later use.
    auto hidden = [&](int32_t status, bool clearExtra, bool clearLotag)
    {
        spriteTrackedSet(s.cstat, 0x8000);
        setSize(i, 0, 0);
        spriteTrackedSet(s.clipdist, 0);
        if (clearExtra)
            spriteTrackedSet(s.extra, 0);
        if (clearLotag)
            spriteTrackedSet(s.lotag, 0);
        spriteChangeStatus(i, status);
    };
    switch (id)
    {
    case TILEID_SOUNDFX:
        spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_GTTILE295:
        spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteChangeStatus(i, 107);
        return true;
    case TILEID_GTTILE3410:
        spriteTrackedSet(s.extra, 0);
        spriteChangeStatus(i, 107);
        return true;
    case TILEID_GTTILE63:
        spriteTrackedOrShort(&s.cstat, 0x8000);
        setSize(i, 1, 1);
        spriteTrackedSet(s.clipdist, 1);
        spriteChangeStatus(i, 100);
        return true;
    case TILEID_GTTILE280:
    case TILEID_GTTILE281:
    case TILEID_GTTILE282:
    case TILEID_GTTILE283:
    case TILEID_GTTILE2025:
    case TILEID_GTTILE2026:
    case TILEID_GTTILE2027:
    case TILEID_GTTILE2028:
        hidden(105, true, false);
        return true;
    case TILEID_GTTILE285:
    case TILEID_GTTILE286:
    case TILEID_GTTILE287:
    case TILEID_GTTILE288:
    case TILEID_GTTILE289:
    case TILEID_GTTILE290:
    case TILEID_GTTILE291:
    case TILEID_GTTILE292:
    case TILEID_GTTILE293:
        hidden(106, false, true);
        return true;
    case TILEID_GTTILE296:
    case TILEID_GTTILE297:
        setSize(i, 64, 64);
        spriteTrackedSet(s.clipdist, 64);
        spriteChangeStatus(i, 108);
        return true;
    default:
        break;
    }
    if (!ht)
        return false;
    switch (id)
    {
    case TILEID_GTTILE8099:
        spriteTrackedSet(s.lotag, 5);
        spriteTrackedSet(s.clipdist, 0);
        spriteChangeStatus(i, 123);
        return true;
    case TILEID_GTTILE8165:
    case TILEID_GTTILE8593:
        spriteTrackedSet(s.lotag, 1);
        spriteTrackedSet(s.clipdist, 0);
        // The sprite becomes its own owner, so owner is a valid sprite index even though nothing
        // spawned it.
        spriteTrackedSet(s.owner, i);
        spriteTrackedSet(s.extra, 0);
        spriteChangeStatus(i, id == TILEID_GTTILE8165 ? 115 : 122);
        return true;
    case TILEID_GTTILE8448:
    case TILEID_GTTILE8704:
        // No status change here, unlike the cases around it: only lotag and clipdist are written
        // and the sprite stays on its current list.
        spriteTrackedSet(s.lotag, 1);
        spriteTrackedSet(s.clipdist, 0);
        return true;
    case TILEID_GTTILE8487:
    case TILEID_GTTILE8489:
        setSize(i, 32, 32);
        spriteTrackedSet(s.extra, 0);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.hitag, 0);
        spriteChangeStatus(i, 117);
        return true;
    case TILEID_GTTILE8450:
        setSize(i, 64, 64);
        // The lotag is copied into extra and also stays in place, so both fields hold the same
        // number afterwards.
        spriteTrackedSet(s.extra, s.lotag);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteChangeStatus(i, 116);
        return true;
    case TILEID_GTTILE7424:
        spriteTrackedSet(s.extra, 0);
        setSize(i, 0, 0);
        spriteChangeStatus(i, 11);
        return true;
    case TILEID_GTTILE7936:
        setSize(i, 0, 0);
        // This marker acts on the level rather than on itself: it switches the fog mode and raises
        // a level flag, and the sprite is merely shrunk to nothing. The next two cases raise flags
        // 1 and 2 in the same way.
        Game_SetFogMode(2);
        g_levelFlags[3] = 1;
        return true;
    case TILEID_GTTILE8192:
        setSize(i, 0, 0);
        g_levelFlags[1] = 1;
        return true;
    case TILEID_GTTILE8193:
        setSize(i, 0, 0);
        g_levelFlags[2] = 1;
        return true;
    case TILEID_GTTILE6144:
        setSize(i, 0, 0);
        // Walks the linked list of players from slot 0 and stops at a negative link or one past
        // the last slot. A slot without a player state is skipped, since Player_Extra() is given
        // the dereferenced pointer.
        for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
            if (g_playerState[p])
                Player_Extra(g_playerState[p]).markerSeen = 1;
        return true;
    default:
        return false;
    }
}

// ---- props and fixtures ----

bool isBreakableProp(int16_t id)
{
    // These tiles get the same treatment in either game: prop() makes them solid with a clip
    // distance of 32. The list is asked before the switch, so a tile added here never reaches a
    // case of its own there.
    return isOneOf(
        id, {TILEID_FANSPRITE,   TILEID_SATELITE,    TILEID_FUELPOD,     TILEID_CHAIR1,         TILEID_CHAIR2,
             TILEID_CHAIR3,      TILEID_GRATE1,      TILEID_SOLARPANNEL, TILEID_ANTENNA,        TILEID_PIPE1,
             TILEID_PIPE2,       TILEID_PIPE3,       TILEID_PIPE4,       TILEID_PIPE5,          TILEID_PIPE6,
             TILEID_VACUUM,      TILEID_SCALE,       TILEID_CAMERALIGHT, TILEID_MOVIECAMERA,    TILEID_IVUNIT,
             TILEID_POT1,        TILEID_POT2,        TILEID_POT3,        TILEID_WAITTOBESEATED, TILEID_VASE,
             TILEID_SUSHIPLATE1, TILEID_SUSHIPLATE2, TILEID_SUSHIPLATE3, TILEID_SUSHIPLATE4,    TILEID_SUSHIPLATE5,
             TILEID_CACTUS,      TILEID_CACTUSBROKE, TILEID_BOTTLE1,     TILEID_BOTTLE2,        TILEID_BOTTLE3,
             TILEID_BOTTLE4,     TILEID_BOTTLE5,     TILEID_BOTTLE6,     TILEID_BOTTLE7,        TILEID_BOTTLE8,
             TILEID_BOTTLE10,    TILEID_BOTTLE11,    TILEID_BOTTLE12,    TILEID_BOTTLE13,       TILEID_BOTTLE14,
             TILEID_BOTTLE15,    TILEID_BOTTLE16,    TILEID_BOTTLE17,    TILEID_BOTTLE18,       TILEID_BOTTLE19,
             TILEID_HYDRENT});
}

// prop() asks this only outside gt. In a gt game the same tile numbers go on to the later tests in
// prop() and, if nothing there takes them, to effect().
bool isFirstGameSolidProp(int16_t id)
{
    return isOneOf(id, {TILEID_PANNEL1, TILEID_PANNEL2, TILEID_OCEANSPRITE1, TILEID_OCEANSPRITE2, TILEID_OCEANSPRITE3,
                        TILEID_OCEANSPRITE5, TILEID_HANGLIGHT, TILEID_MONK, TILEID_LUKE, TILEID_INDY, TILEID_FETUS,
                        TILEID_FETUSBROKE, TILEID_TRIPODCAMERA, TILEID_JURYGUY});
}

// MASKWALL7 is left out on purpose of the call: prop() tests it separately because it is handled
// in both games, while the ones listed here count only outside gt.
bool isMaskWall(int16_t id)
{
    return isOneOf(id, {TILEID_MASKWALL1, TILEID_MASKWALL2, TILEID_MASKWALL3, TILEID_MASKWALL4, TILEID_MASKWALL5,
                        TILEID_MASKWALL6, TILEID_MASKWALL8, TILEID_MASKWALL9, TILEID_MASKWALL10, TILEID_MASKWALL11,
                        TILEID_MASKWALL12, TILEID_MASKWALL13, TILEID_MASKWALL14, TILEID_MASKWALL15});
}

// The first list holds in both games and the last three cans only outside gt, so in a gt game
// those three fall through to the tests that follow in prop().
bool isBarrel(int16_t id, bool gt)
{
    if (isOneOf(id, {TILEID_WOODENHORSE, TILEID_HORSEONSIDE, TILEID_NUKEBARREL, TILEID_NUKEBARRELDENTED,
                     TILEID_NUKEBARRELLEAKED, TILEID_EXPLODINGBARREL, TILEID_FIREBARREL, TILEID_FIREVASE,
                     TILEID_RUBBERCAN, TILEID_CANWITHSOMETHING}))
        return true;
    return !gt && isOneOf(id, {TILEID_CANWITHSOMETHING2, TILEID_CANWITHSOMETHING3, TILEID_CANWITHSOMETHING4});
}

// Built like isBarrel(): four tiles count in both games, and FEM1 to FEM9, PODFEM1 and BLOODYPOLE
// only outside gt.
bool isWoman(int16_t id, bool gt)
{
    if (isOneOf(id, {TILEID_NAKED1, TILEID_STATUE, TILEID_FEM10, TILEID_TOUGHGAL}))
        return true;
    return !gt && isOneOf(id, {TILEID_FEM1, TILEID_FEM2, TILEID_FEM3, TILEID_FEM4, TILEID_FEM5, TILEID_FEM6,
                               TILEID_FEM7, TILEID_FEM8, TILEID_FEM9, TILEID_PODFEM1, TILEID_BLOODYPOLE});
}

// The camera's solidity follows the script's start-up setting; its invisibility is kept.
void cameraCstat(Sprite &s)
{
    // Every bit but 0x8000 is dropped before the blocking bits are chosen. With the setting on, a
    // cstat of 0x8010 becomes 0x8101; with it off, 0x8000.
    spriteTrackedSet(s.cstat, (s.cstat & 0x8000) | (g_camerasDestructible != 0 ? 0x101 : 0));
}

// Takes three rows of the moving sector point table, starting at the first free one. Row c holds
// the crane's x and y, row c + 1 the pole's x and y, and row c + 2 the crane's z and the pole's
// sprite index. The starting row goes into scriptWord[4], which is how the three rows can be found
// again.
void crane(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    spriteTrackedOrShort(&s.cstat, 0x141);
    spriteTrackedSet(s.picnum, CRANE + 2);
    // Heights grow downwards, so adding 12288 hangs the crane below the ceiling. This has to come
    // before the table rows are filled and the pole is moved, because both take the crane's new z.
    spriteTrackedSet(s.z, sectorArray[s.sectnum].ceilingz + 12288);
    MovingSectorPointTable &t = g_movingSectorPoints;
    const int32_t c = t.count;
    // The crane's three entries are held to the same limit as the moving sectors' points.
    if (c + 3 > MOVING_SECTOR_POINTS - 1)
    {
        // Reached when fewer than three usable rows remain. The last starting row allowed is
        // MOVING_SECTOR_POINTS - 4, which leaves the table's final row unused. The buffer is
        // static so that the message outlives this block.
        static char text[96];
        snprintf(text, sizeof(text), "Too many moving sectors at (%d,%d).\n", s.x, s.y);
        Game_Exit(text);
    }
    a.scriptWord[4] = c;
    t.points[c][0] = s.x;
    t.points[c][1] = s.y;
    t.points[c + 2][0] = s.z;
    // The pole's entries start out as CRANE_NO_POLE and are overwritten only if the search below
    // finds one, so a crane without a pole has a definite mark in all three places.
    t.points[c + 1][0] = CRANE_NO_POLE;
    t.points[c + 1][1] = CRANE_NO_POLE;
    t.points[c + 2][1] = CRANE_NO_POLE;
    // Looks only at sprites already on status list 0, so a pole must be on that list before its
    // crane is set up. The crane and pole are paired by an equal hitag, and the first match ends
    // the search.
    for (int32_t k = spriteLists.statusHead[0]; k >= 0; k = spriteLists.statusNext[k])
    {
        Sprite &pole = spriteArray[k];
        if (pole.picnum != CRANEPOLE || pole.hitag != s.hitag)
            continue;
        t.points[c + 2][1] = k;
        a.scriptWord[1] = pole.sectnum;
        setSize(k, 48, 128);
        // The pole's own position must be stored before spriteSetPosition() moves it onto the
        // crane; afterwards the table would merely repeat the crane's position. Its sector is
        // saved above for the same reason.
        t.points[c + 1][0] = pole.x;
        t.points[c + 1][1] = pole.y;
        WorldPosition at = {s.x, s.y, s.z};
        spriteSetPosition((int16_t)k, &at);
        spriteTrackedSet(pole.shade, s.shade);
        break;
    }
    // The count moves on only once all three rows are filled, so the next user of the table starts
    // behind them.
    t.count = c + 3;
    spriteTrackedSet(s.owner, -1);
    spriteTrackedSet(s.extra, 8);
    spriteChangeStatus(i, 6);
}

// Tests run from broad to narrow: the tile groups first, then the switch for single tiles, then
// the gt table, and last the bike and boat. j is the index of the spawning sprite, or negative
// when there is none. A tile refused for the running game returns false and goes on to effect().
bool prop(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    // Adds the blocking bits without disturbing the rest of cstat, then puts the sprite on status
    // list 0. The two prop groups below share it.
    auto solid = [&](int32_t clip)
    {
        spriteTrackedSet(s.clipdist, clip);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteChangeStatus(i, 0);
    };
    if (isBreakableProp(id))
    {
        solid(32);
        return true;
    }
    if (!gt && isFirstGameSolidProp(id))
    {
        solid(32);
        return true;
    }
    if ((!gt && isMaskWall(id)) || id == TILEID_MASKWALL7)
    {
        // Only the bits in 0x83C survive, and bit 1 is then added. A cstat of 0x154 becomes 0x15:
        // the alignment and mirror bits stay, but 0x100 is lost.
        spriteTrackedSet(s.cstat, (s.cstat & 0x83C) | 1);
        spriteChangeStatus(i, 0);
        return true;
    }
    if (isBarrel(id, gt))
    {
        if (isOneOf(id, {TILEID_RUBBERCAN, TILEID_CANWITHSOMETHING, TILEID_CANWITHSOMETHING2, TILEID_CANWITHSOMETHING3,
                         TILEID_CANWITHSOMETHING4}))
            spriteTrackedSet(s.extra, 0);
        if (j >= 0)
            setSize(i, 32, 32);
        spriteTrackedSet(s.clipdist, 72);
        Actor_ApplyGravity(i);
        // A spawned barrel belongs to its spawner and one without a spawner to itself, so owner is
        // a valid index either way. The size is likewise forced to 32 by 32 only for a spawned
        // one; otherwise it keeps the size it came with.
        spriteTrackedSet(s.owner, j >= 0 ? j : i);
        const int32_t r = draw();
        // cstat is replaced, not added to. The random bit 4 mirrors the picture left to right for
        // about half of them.
        spriteTrackedSet(s.cstat, 0x101 | (r & 4));
        spriteChangeStatus(i, 2);
        return true;
    }
    if (isWoman(id, gt))
    {
        // Doubles whatever extra already holds, so it must have been filled in before this
        // function runs.
        if (id == TILEID_PODFEM1)
            spriteTrackedSet(s.extra, s.extra * 2);
        // The hitag moves to vely before it is overwritten with -1; the other way round vely would
        // receive -1. BLOODYPOLE keeps its hitag as well as the copy.
        spriteTrackedSet(s.vely, s.hitag);
        if (id != TILEID_BLOODYPOLE)
            spriteTrackedSet(s.hitag, -1);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.clipdist, 32);
        spriteChangeStatus(i, 2);
        return true;
    }
    switch (id)
    {
    case TILEID_OCEANSPRITE4:
        if (gt)
            return false;
        spriteChangeStatus(i, 0);
        return true;
    case TILEID_FEMMAG1:
    case TILEID_FEMMAG2:
        spriteTrackedAndShort(&s.cstat, ~0x101);
        spriteChangeStatus(i, 0);
        return true;
    case TILEID_BOX:
    case TILEID_CONE:
        // BOX and CONE are refused in gt, then share the treatment of the tiles below, which are
        // taken in both games.
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_TREE1:
    case TILEID_TREE2:
    case TILEID_TIRE:
    case TILEID_WATERFOUNTAIN:
        if (id == TILEID_WATERFOUNTAIN)
            spriteTrackedSet(s.lotag, 1);
        spriteTrackedSet(s.cstat, 0x101);
        spriteTrackedSet(s.extra, 1);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_REACTOR:
    case TILEID_REACTOR2:
        spriteTrackedSet(s.extra, g_impactDamage);
        spriteTrackedOrShort(&s.cstat, 0x101);
        if (removedInSinglePlayer(i))
            return true;
        spriteTrackedSet(s.shade, -17);
        // The colour is cleared only after removedInSinglePlayer() has looked at it. Done earlier,
        // a coloured reactor would stay in a single-player game.
        spriteTrackedSet(s.palnum, 0);
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_SEENINE:
    case TILEID_OOZFILTER:
        spriteTrackedSet(s.shade, -16);
        // A sprite of width 8 or less is made invisible and shrunk to nothing, while one of width
        // 9 stays visible and solid. Both still get extra, owner and status 6, so the hidden one
        // goes on working as an actor.
        if (s.xsize <= 8)
        {
            spriteTrackedSet(s.cstat, 0x8000);
            setSize(i, 0, 0);
        }
        else
            spriteTrackedSet(s.cstat, 0x101);
        spriteTrackedSet(s.extra, g_impactDamage * 4);
        spriteTrackedSet(s.owner, i);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_FIREEXT:
    case TILEID_CRACK1:
    case TILEID_CRACK2:
    case TILEID_CRACK3:
    case TILEID_CRACK4:
        if (id == TILEID_FIREEXT)
        {
            if (gt)
                return false;
            spriteTrackedSet(s.cstat, 0x101);
            spriteTrackedSet(s.extra, g_impactDamage * 4);
        }
        else
        {
            // A crack that already has an alignment keeps it and gains only the blocking bit. One
            // without gets 0x10 too, which turns it flat against a wall.
            spriteTrackedOrShort(&s.cstat, (s.cstat & SPRITE_ALIGN_MASK) ? 0x1 : 0x11);
            spriteTrackedSet(s.extra, 1);
        }
        if (removedInSinglePlayer(i))
            return true;
        spriteTrackedSet(s.palnum, 0);
        spriteTrackedSet(s.owner, i);
        spriteTrackedSet(s.velx, 8);
        spriteChangeStatus(i, 6);
        Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
        return true;
    case TILEID_VIEWSCREEN:
    case TILEID_VIEWSCREEN2:
        if (gt)
            return false;
        spriteTrackedSet(s.owner, i);
        spriteTrackedSet(s.extra, 1);
        spriteTrackedSet(s.lotag, 1);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_TOILET:
    case TILEID_STALL:
    case TILEID_GTTILE2121:
    case TILEID_GTTILE2122:
        // The status is not changed for these four, so they stay on the list they were spawned on.
        spriteTrackedSet(s.lotag, 1);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.clipdist, 8);
        spriteTrackedSet(s.owner, i);
        return true;
    case TILEID_TOILETWATER:
        spriteTrackedSet(s.shade, -16);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_STRIPEBALL:
    case TILEID_QUEBALL:
        spriteTrackedSet(s.cstat, 0x100);
        spriteTrackedSet(s.clipdist, 8);
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_SIDEBOLT1:
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_BOLT1:
        // The original size is kept in the first two script slots, so it can still be known after
        // xsize and ysize change.
        a.scriptWord[0] = s.xsize;
        a.scriptWord[1] = s.ysize;
        spriteTrackedSet(s.vely, 0);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_DOORSHOCK:
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.shade, -12);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_PLUG:
        spriteTrackedSet(s.lotag, 9999);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_TRASH:
    {
        const int32_t r = draw();
        // Masking with 2047 gives an angle from 0 to 2047, one full turn.
        spriteTrackedSet(s.ang, r & 2047);
        setSize(i, 24, 24);
        spriteChangeStatus(i, 6);
        return true;
    }
    case TILEID_STEAM:
        if (j >= 0)
        {
            // The angle must be copied first, as the displacement below is worked out from s.ang.
            // Steam without a spawner skips all of this and only changes status.
            spriteTrackedSet(s.ang, spriteArray[j].ang);
            spriteTrackedSet(s.cstat, 0x92);
            setSize(i, 1, 1);
            spriteTrackedSet(s.velx, -8);
            // Eight units backwards.
            WorldPosition change = {-SineTable[(s.ang + 512) & 2047] / 2048, -SineTable[s.ang & 2047] / 2048, s.velz};
            // The sine table peaks at 16384, and 16384 / 2048 is 8. With an angle of 0 the cosine
            // entry at 512 gives a change of -8 in x and 0 in y, in step with the velx of -8 set
            // above.
            Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
        }
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_CEILINGSTEAM:
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_FLOORFLAME:
        if (gt)
            return false;
        spriteTrackedSet(s.shade, -127);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_CAMERA1:
        spriteTrackedSet(s.extra, 1);
        cameraCstat(s);
        if (removedInSinglePlayer(i))
            return true;
        spriteTrackedSet(s.palnum, 0);
        spriteChangeStatus(i, 1);
        return true;
    case TILEID_CAMERAPOLE:
    case TILEID_GENERICPOLE:
    case TILEID_BRAXTAG:
    case TILEID_SIGN1:
    case TILEID_SIGN2:
        if (id == TILEID_CAMERAPOLE)
        {
            spriteTrackedSet(s.extra, 1);
            cameraCstat(s);
        }
        else if (gt)
            return false;
        // A pole or sign that stays loses its colour but keeps its present status, unlike CAMERA1,
        // which goes to list 1. Both outcomes return true, because a removed sprite is also dealt
        // with.
        if (!removedInSinglePlayer(i))
            spriteTrackedSet(s.palnum, 0);
        return true;
    case TILEID_CRANE:
        crane(i);
        return true;
    case TILEID_TARGET:
    case TILEID_DUCK:
    case TILEID_LETTER:
        if (gt)
            return false;
        spriteTrackedSet(s.extra, 1);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteChangeStatus(i, 1);
        return true;
    case TILEID_MIKE:
        // The hitag is carried over to vely before it is zeroed, so the order of these two lines
        // matters.
        spriteTrackedSet(s.vely, s.hitag);
        spriteTrackedSet(s.hitag, 0);
        spriteChangeStatus(i, 1);
        return true;
    case TILEID_WEATHERWARN:
        if (gt)
            return false;
        spriteChangeStatus(i, 1);
        return true;
    case TILEID_RESPAWNMARKERRED:
        setSize(i, gt ? 8 : 24, gt ? 8 : 24);
        // A spawned marker is placed at the floor height recorded for its spawner, which may
        // itself be above that floor. Without a spawner the marker keeps its own height.
        if (j >= 0)
            spriteTrackedSet(s.z, g_actor[j].floorZ);
        spriteChangeStatus(i, 1);
        return true;
    case TILEID_BOUNCEMINE:
        if (gt)
            return false;
        spriteTrackedSet(s.owner, i);
        spriteTrackedOrShort(&s.cstat, 0x101);
        setSize(i, 24, 24);
        spriteTrackedSet(s.shade, -127);
        spriteTrackedSet(s.extra, g_impactDamage * 4);
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_TRIPBOMB:
        if (gt)
            return false;
        // lotag is the lowest skill at which the bomb appears. With lotag 3 and skill 2 it is
        // removed; with equal values it stays.
        if (s.lotag > g_settings.skill)
        {
            removeFromPlay(i);
            return true;
        }
        setSize(i, 4, 5);
        spriteTrackedSet(s.hitag, i);
        spriteTrackedSet(s.owner, i);
        spriteTrackedSet(s.velx, 16);
        Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
        a.scriptWord[0] = 17;
        a.scriptWord[2] = 0;
        // The angle is kept here for the LASERLINE case, which reads slot 5 of its spawner and
        // adds 512, a quarter turn.
        a.scriptWord[5] = s.ang;
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_FORCESPHERE:
        // A spawned sphere starts at size 1 on list 5. One without a spawner is made invisible and
        // waits on list 2 with its size unchanged.
        if (j >= 0)
        {
            setSize(i, 1, 1);
            spriteChangeStatus(i, 5);
        }
        else
        {
            spriteTrackedSet(s.cstat, 0x8000);
            spriteChangeStatus(i, 2);
        }
        return true;
    case TILEID_LASERLINE:
        if (gt)
            return false;
        // The size is set first because a laser mode other than 0, 1 or 2 shrinks the line to
        // nothing again. Mode 1 adds the translucent bit 2 to the wall alignment, while modes 0
        // and 2 use the alignment alone.
        setSize(i, 32, 6);
        if (g_tripbombLaserMode == 1)
            spriteTrackedSet(s.cstat, 0x12);
        else if (g_tripbombLaserMode == 0 || g_tripbombLaserMode == 2)
            spriteTrackedSet(s.cstat, 0x10);
        else
            setSize(i, 0, 0);
        if (j >= 0)
            spriteTrackedSet(s.ang, g_actor[j].scriptWord[5] + 512);
        spriteChangeStatus(i, 5);
        return true;
    case TILEID_TONGUE:
    {
        if (j >= 0)
            spriteTrackedSet(s.ang, spriteArray[j].ang);
        spriteTrackedSubInt(&s.z, 9728);
        const int32_t rz = draw();
        // The mask gives 0 to 511, so velz lies between -255 and 256, and the sprite may start
        // upwards or downwards. In the same way velx below lies between -63 and 64.
        spriteTrackedSet(s.velz, 256 - (rz & 511));
        const int32_t rx = draw();
        spriteTrackedSet(s.velx, 64 - (rx & 127));
        spriteChangeStatus(i, 4);
        return true;
    }
    default:
        break;
    }
    if (!gt)
        return false;
    // One row of plain settings for a gt prop that needs no logic of its own. The clip distance
    // and sizes are bytes, so a row cannot hold more than 255 there.
    struct GtProp
    {
        int16_t id;
        uint16_t cstat;
        uint8_t clip, x, y;
        int16_t xvel; // -1: kept
        int16_t status;
    };
    // BOWLINGBALL, for example, gets cstat 0x100 without the blocking bit 1, clip distance 64 and
    // size 11 by 9, keeps its velx because of the -1, and goes to list 2. A velx of 0 is a real
    // value and is written.
    static const GtProp gtProps[] = {
        {TILEID_HENSTAND, 0x101, 48, 21, 15, -1, 2},   {TILEID_BOWLINGBALL, 0x100, 64, 11, 9, -1, 2},
        {TILEID_GTTILE3132, 0x101, 8, 13, 10, 0, 1},   {TILEID_GTTILE3120, 0x101, 8, 12, 10, 32, 1},
        {TILEID_GTTILE3122, 0x101, 2, 8, 6, 16, 1},    {TILEID_GTTILE3123, 0x101, 8, 13, 13, 16, 1},
        {TILEID_GTTILE3124, 0x101, 8, 17, 12, 32, 1},  {TILEID_GTTILE3190, 0x101, 8, 32, 26, 32, 1},
        {TILEID_GTTILE3191, 0x101, 8, 32, 26, 32, 1},  {TILEID_GTTILE3192, 0x101, 8, 32, 26, 32, 1},
        {TILEID_GTTILE3440, 0x101, 48, 23, 23, -1, 2},
    };
    for (const GtProp &row : gtProps)
        if (row.id == id)
        {
            spriteTrackedSet(s.cstat, row.cstat);
            spriteTrackedSet(s.clipdist, row.clip);
            setSize(i, row.x, row.y);
            if (row.xvel >= 0)
                spriteTrackedSet(s.velx, row.xvel);
            spriteChangeStatus(i, row.status);
            return true;
        }
    if (ht && (id == TILEID_EMPTYBIKE || id == TILEID_EMPTYBOAT))
    {
        // Here a colour 1 sprite is not removed but shrunk to nothing, and it returns before its
        // status, owner or blocking bits are set.
        if (singlePlayer() && s.palnum == 1)
        {
            setSize(i, 0, 0);
            return true;
        }
        const bool bike = id == TILEID_EMPTYBIKE;
        spriteTrackedSet(s.palnum, 0);
        setSize(i, bike ? 18 : 32, bike ? 18 : 32);
        // Both distances are the tile's width times the sprite's size, over 128; the boat's 32 /
        // 128 is written as a quarter. A tile 64 wide gives 9 for the bike and 16 for the boat.
        spriteTrackedSet(s.clipdist, bike ? 18 * tileWidth(s) / 128 : tileWidth(s) / 4);
        spriteTrackedSet(s.owner, bike ? 100 : 20);
        spriteTrackedSet(s.cstat, 0x101);
        spriteTrackedSet(s.lotag, 1);
        spriteChangeStatus(i, 1);
        return true;
    }
    return false;
}

// ---- effects and loose sprites ----

// A pool or a footprint lies on one floor: the sectors at the four corners (the fourth may be missing) have the
// sprite's floor height. 0 it does, 1 one of the first three corners fails, 2 only the fourth does.
int onOneFloor(const Sprite &s, int32_t d)
{
    const int32_t floor = sectorArray[s.sectnum].floorz;
    // k is both the starting point of a search and its result, so each corner is looked for from
    // the sector of the one before. A failed search among the first three returns at once, and so
    // the next never starts from a negative sector.
    int16_t k = s.sectnum;
    // For a sprite at (1000,1000) and d = 108 these are (1108,1108), (892,892) and (1108,892); the
    // fourth, (892,1108), is tested apart below. Only the sectors' floorz is compared, so slopes
    // play no part.
    const int32_t corners[3][2] = {{d, d}, {-d, -d}, {d, -d}};
    for (const auto &c : corners)
    {
        sectorFindForPoint(s.x + c[0], s.y + c[1], &k);
        if (k < 0 || sectorArray[k].floorz != floor)
            return 1;
    }
    sectorFindForPoint(s.x - d, s.y + d, &k);
    return k >= 0 && sectorArray[k].floorz != floor ? 2 : 0;
}

// Queues the sprite for deletion; false when the ring (of size 0) deleted it at once.
bool queued(int i)
{
    Actor_QueueForDeletion(i);
    return spriteArray[i].statnum != SPRITE_FREE;
}

// Shared by the blood splats and, in gt, by the blood pool. It stands the sprite against a wall,
// gives it a random size and raises it by 4096, but leaves the status and the deletion queue to
// the caller.
void bloodSplat(int j, int i)
{
    Sprite &s = spriteArray[i];
    spriteTrackedOrShort(&s.cstat, 0x10);
    const int32_t rx = draw();
    // The width runs from 7 to 14, and the height below has the same range from a draw of its own.
    spriteTrackedSet(s.xsize, 7 + (rx & 7));
    const int32_t ry = draw();
    spriteTrackedSet(s.ysize, 7 + (ry & 7));
    spriteTrackedSubInt(&s.z, 4096);
    if (j >= 0 && spriteArray[j].palnum == 6)
        spriteTrackedSet(s.palnum, 6);
}

// The effects; false for a tile that is none of them in the running game. Each ends on the loose list
// unless it says otherwise.
bool effect(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    switch (id)
    {
    case TILEID_EXPLOSION2BOT:
    case TILEID_BURNING2:
    case TILEID_SHRINKEREXPLOSION:
    case TILEID_COOLEXPLOSION1:
        // In gt these four are refused before anything is written; otherwise they join the effects
        // that both games know.
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_EXPLOSION2:
    case TILEID_BURNING:
    case TILEID_SMALLSMOKE:
    case TILEID_EXPLOSION3:
        if (id == TILEID_EXPLOSION3 && !gt)
            return false;
        if (j >= 0)
        {
            spriteTrackedSet(s.ang, spriteArray[j].ang);
            spriteTrackedSet(s.shade, -64);
            const int32_t r = draw();
            // cstat is replaced by the centring bit and a random mirror bit. The later steps add
            // their bits with OR, because a plain set there would throw the mirroring away.
            spriteTrackedSet(s.cstat, 0x80 | (r & 4));
        }
        if (id == TILEID_EXPLOSION2 || id == TILEID_EXPLOSION2BOT || id == TILEID_EXPLOSION3)
        {
            const int size = id == TILEID_EXPLOSION3 ? 128 : 48;
            setSize(i, size, size);
            spriteTrackedSet(s.shade, -127);
            spriteTrackedOrShort(&s.cstat, 0x80);
        }
        else if (id == TILEID_SHRINKEREXPLOSION)
            setSize(i, 32, 32);
        else if (id == TILEID_SMALLSMOKE)
            setSize(i, gt ? 12 : 24, gt ? 12 : 24);
        else if (id == TILEID_BURNING || id == TILEID_BURNING2)
            setSize(i, 4, 4);
        spriteTrackedOrShort(&s.cstat, 0x2000);
        if (j >= 0)
        {
            // Keeps a spawned effect from sinking into the floor, allowing for a slope. With the
            // floor at 8192 and the sprite at 6000 the gap is 2192, less than 3071, so the sprite
            // is lifted to 5120.
            const int32_t floor = sectorFloorZAt(&sectorArray[s.sectnum], s.x, s.y);
            if (floor - s.z < 3071)
                spriteTrackedSet(s.z, floor - 3072);
        }
        break;
    case TILEID_FRAMEEFFECT1:
        if (j >= 0)
        {
            // The effect copies its spawner's size and keeps the spawner's picture in slot 1. In
            // gt a player is replaced by the smoke tile there. Without a spawner there is nothing
            // to copy, so it is shrunk to nothing.
            setSize(i, spriteArray[j].xsize, spriteArray[j].ysize);
            a.scriptWord[1] = gt && spriteArray[j].picnum == APLAYER ? SMALLSMOKE : spriteArray[j].picnum;
        }
        else
            setSize(i, 0, 0);
        break;
    case TILEID_WATERDRIP:
        // There are three outcomes: a drip from a sprite on list 10 or 1 is thrown off it, a drip
        // without a spawner gets its starting height recorded, and one from any other sprite
        // receives only the size and status below.
        if (j >= 0 && (spriteArray[j].statnum == 10 || spriteArray[j].statnum == 1))
        {
            if (spriteArray[j].palnum == 1)
                spriteTrackedSubInt(&s.z, 3328);
            else
            {
                spriteTrackedSet(s.palnum, 2);
                spriteTrackedSubInt(&s.z, 4608);
            }
            spriteTrackedSet(s.shade, 32);
            // Aims at the first player, using the sprite's position before it moves. Without that
            // player the angle stays as it was.
            if (const PlayerState *p0 = g_playerState[0])
                spriteTrackedSet(s.ang, geomVectorAngle(p0->position[0] - s.x, p0->position[1] - s.y));
            const int32_t r = draw();
            // The speed lies between 17 and 48.
            spriteTrackedSet(s.velx, 48 - (r & 31));
            Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
        }
        else if (j < 0)
        {
            spriteTrackedAddInt(&s.z, 1024);
            // Slot 0 holds the height after it has been lowered by 1024, so the two lines must
            // stay in this order. Outside gt slot 1 gets a random number from 0 to 127, which uses
            // up a draw that gt does not take.
            a.scriptWord[0] = s.z;
            if (!gt)
                a.scriptWord[1] = draw() & 127;
        }
        setSize(i, 24, 24);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_WATERDRIPSPLASH:
        if (gt)
            return false;
        setSize(i, 24, 24);
        spriteChangeStatus(i, 6);
        return true;
    case TILEID_WATERBUBBLE:
        if (j >= 0)
        {
            if (spriteArray[j].picnum == APLAYER)
                spriteTrackedSubInt(&s.z, 4096);
            spriteTrackedSet(s.ang, spriteArray[j].ang);
        }
        if (gt)
        {
            // In gt the bubbles vary from 1 to 8 in size, the same for width and height; otherwise
            // each is 4.
            const int size = 1 + (draw() & 7);
            setSize(i, size, size);
        }
        else
            setSize(i, 4, 4);
        break;
    case TILEID_MUD:
    case TILEID_WATERSPLASH2:
        if (id == TILEID_MUD && !gt)
            return false;
        if (j >= 0)
        {
            const Sprite &p = spriteArray[j];
            WorldPosition at = {p.x, p.y, p.z};
            // The splash moves to its spawner first, because the ceiling and floor heights below
            // are taken at the splash's own x and y. Its size is 8 to 15 here, against 16 to 31
            // without a spawner.
            spriteSetPosition((int16_t)i, &at);
            const int size = 8 + (draw() & 7);
            setSize(i, size, size);
            spriteTrackedSet(s.shade, -16);
            spriteTrackedOrShort(&s.cstat, 0x80);
            const Sector &ps = sectorArray[p.sectnum];
            // With lotag 2 the splash hangs 4096 below the ceiling and bit 8 turns it upside down.
            // With lotag 1 it sits on the floor, and in any other sector it keeps the spawner's
            // height.
            if (ps.lotag == 2)
            {
                spriteTrackedSet(s.z, sectorCeilingZAt(&ps, s.x, s.y) + 4096);
                spriteTrackedOrShort(&s.cstat, 0x8);
            }
            else if (ps.lotag == 1)
                spriteTrackedSet(s.z, sectorFloorZAt(&ps, s.x, s.y));
        }
        else
        {
            const int size = 16 + (draw() & 15);
            setSize(i, size, size);
            spriteTrackedSet(s.shade, -16);
            spriteTrackedOrShort(&s.cstat, 0x80);
        }
        {
            // Tile 200 of the first game's art: the floors and ceilings that tint their splashes.
            const Sector &sec = sectorArray[s.sectnum];
            if (sec.floorpicnum == 200 || sec.ceilingpicnum == 200)
                spriteTrackedSet(s.palnum, 7);
        }
        if (id == TILEID_MUD)
            spriteTrackedOrShort(&s.cstat, 0x101);
        break;
    case TILEID_DOMELITE:
    case TILEID_NEON1:
    case TILEID_NEON2:
    case TILEID_NEON3:
    case TILEID_NEON4:
    case TILEID_NEON5:
    case TILEID_NEON6:
        spriteTrackedOrShort(&s.cstat, 0x101);
        break;
    case TILEID_NUKEBUTTON:
        if (gt)
            return false;
        break;
    case TILEID_BRAXTORSO:
    case TILEID_BRAXGUN:
    case TILEID_BRAXLEG:
    case TILEID_JIBS1:
    case TILEID_JIBS2:
    case TILEID_JIBS3:
    case TILEID_JIBS4:
    case TILEID_JIBS5:
    case TILEID_JIBS6:
        if (gt && id == TILEID_JIBS6)
            setSize(i, s.xsize / 2, s.ysize / 2);
        break;
    // This group is known only outside gt, the next one only in gt, and the one after that only
    // with ht. Since effect() is asked last, a tile refused here is refused by setupMarkerTile()
    // too.
    case TILEID_HEADJIB1:
    case TILEID_ARMJIB1:
    case TILEID_LEGJIB1:
    case TILEID_LIZMANHEAD1:
    case TILEID_LIZMANARM1:
    case TILEID_LIZMANLEG1:
        if (gt)
            return false;
        break;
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
        if (!gt)
            return false;
        break;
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
        if (!ht)
            return false;
        if (id == TILEID_RABBITJIBA)
            setSize(i, 18, 18);
        else if (id == TILEID_RABBITJIBB)
            setSize(i, 36, 36);
        else if (id == TILEID_RABBITJIBC)
            setSize(i, 54, 54);
        break;
    case TILEID_FECES:
        if (gt)
            return false;
        if (j >= 0)
            setSize(i, 1, 1);
        break;
    case TILEID_MAIL:
    case TILEID_PAPER:
    case TILEID_MONEY:
    {
        if (id != TILEID_MONEY && gt)
            return false;
        // Three separate draws are taken in a fixed order: one for slot 0, one for the mirroring
        // and one for the angle. Changing their order would give other results from the same
        // random sequence.
        a.scriptWord[0] = draw() & 2047;
        const int32_t flips = draw();
        // The mask leaves bits 4 and 8, so the picture is mirrored across, upside down, both or
        // neither.
        spriteTrackedSet(s.cstat, flips & 0xC);
        setSize(i, 8, 8);
        const int32_t r = draw();
        spriteTrackedSet(s.ang, r & 2047);
        break;
    }
    case TILEID_BULLETHOLE:
    {
        setSize(i, 3, 3);
        const int32_t flips = draw();
        spriteTrackedSet(s.cstat, 0x10 | (flips & 0xC));
        spriteChangeStatus(i, 5);
        // Queuing comes last because it may delete the sprite at once. For the same reason the
        // case returns here instead of using the shared ending, which would change the status of a
        // sprite that may be gone.
        Actor_QueueForDeletion(i);
        return true;
    }
    case TILEID_BLOOD:
        if (gt)
            setSize(i, 4, 4);
        else
        {
            setSize(i, 16, 16);
            if (j >= 0 && spriteArray[j].palnum == 6)
                spriteTrackedSet(s.palnum, 6);
        }
        spriteTrackedSubInt(&s.z, 6656);
        break;
    case TILEID_BLOODSPLAT1:
    case TILEID_BLOODSPLAT2:
    case TILEID_BLOODSPLAT3:
    case TILEID_BLOODSPLAT4:
        bloodSplat(j, i);
        spriteChangeStatus(i, 5);
        Actor_QueueForDeletion(i);
        return true;
    case TILEID_PUKE:
    case TILEID_BLOODPOOL:
    {
        if (id == TILEID_PUKE && gt)
            return false;
        // A pool is removed for either kind of failure, unlike the footprints further down, which
        // tell the two apart.
        if (onOneFloor(s, 108) != 0)
        {
            removeFromPlay(i);
            return true;
        }
        // In a sector with lotag 1 the pool is left without the floor alignment and the colouring
        // below, and goes straight to the loose list without being queued for deletion.
        if (sectorArray[s.sectnum].lotag == 1)
            break;
        spriteTrackedOrShort(&s.cstat, 0x20);
        if (j >= 0 && id != TILEID_PUKE)
        {
            const Sprite &p = spriteArray[j];
            // The order decides mixed cases: a tire of colour 1 gives a pool of colour 1 and never
            // reaches the shade of 127. Colour 6, a nuke barrel or a tire gives colour 0, FECES
            // outside gt gives 7, and everything else gives 2.
            if (p.palnum == 1)
                spriteTrackedSet(s.palnum, 1);
            else if (p.palnum == 6 || p.picnum == NUKEBARREL || p.picnum == TIRE)
            {
                spriteTrackedSet(s.palnum, 0);
                if (p.picnum == TIRE)
                    spriteTrackedSet(s.shade, 127);
            }
            else
                spriteTrackedSet(s.palnum, !gt && p.picnum == FECES ? 7 : 2);
        }
        if (!gt)
        {
            // Outside gt a spawned pool starts at size 1, while one without a spawner keeps its
            // size. Both end on the loose list without entering the deletion queue.
            if (j >= 0)
                setSize(i, 1, 1);
            break;
        }
        // In gt the pool also passes through the splat's settings, after its colour has been
        // chosen. A spawner of colour 6 therefore ends with colour 6, as bloodSplat() overwrites
        // the 0 set above.
        bloodSplat(j, i);
        if (id == TILEID_BLOODPOOL)
            spriteTrackedOrShort(&s.cstat, 0x8000);
        spriteChangeStatus(i, 5);
        Actor_QueueForDeletion(i);
        return true;
    }
    case TILEID_FOOTPRINTS:
    case TILEID_FOOTPRINTS2:
    case TILEID_FOOTPRINTS3:
    case TILEID_FOOTPRINTS4:
    {
        if (j >= 0)
        {
            const int fails = onOneFloor(s, 84);
            // When one of the first three corners fails, the footprint stays in play at zero size.
            // Only a failure of the fourth corner alone removes it.
            if (fails == 1)
            {
                setSize(i, 0, 0);
                return true;
            }
            if (fails == 2)
            {
                removeFromPlay(i);
                return true;
            }
            const PlayerState *p = playerOfSpawner(j);
            // An odd footprint count mirrors the picture, so prints alternate between left and
            // right. A spawner with no player behind it gives an unmirrored print.
            spriteTrackedSet(s.cstat, 0x20 | (p && (p->footprintCount & 1) ? 4 : 0));
            spriteTrackedSet(s.ang, spriteArray[j].ang);
        }
        const Sector &sec = sectorArray[s.sectnum];
        spriteTrackedSet(s.z, sec.floorz);
        // In sectors with lotag 1 or 2 the print keeps the size it had, though it is still put on
        // the floor and queued.
        if (sec.lotag != 1 && sec.lotag != 2)
            setSize(i, 32, 32);
        spriteChangeStatus(i, 5);
        Actor_QueueForDeletion(i);
        return true;
    }
    case TILEID_OOZ2:
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_OOZ:
    {
        spriteTrackedSet(s.shade, -12);
        if (j >= 0)
        {
            if (spriteArray[j].picnum == NUKEBARREL)
                spriteTrackedSet(s.palnum, 8);
            // Outside gt a spawned sprite enters the deletion queue before it is set up. If the
            // queue deleted it at once, the steps below would work on a free sprite, so the case
            // ends here. In gt nothing is queued.
            if (!gt && !queued(i))
                return true;
        }
        spriteChangeStatus(i, 1);
        // The limits must be refreshed before they are read, as the sprite's size is worked out
        // from the distance between floor and ceiling.
        Actor_UpdateZLimits(i);
        const int32_t height = a.floorZ - a.ceilingZ;
        // The sprite is stretched to the height of the room and gets thinner as the room gets
        // taller. A height of 16384 gives a ysize of 32 and an xsize of 25 - 16 = 9.
        spriteTrackedSet(s.ysize, (uint8_t)(height / 512));
        spriteTrackedSet(s.xsize, (uint8_t)(25 - height / 1024));
        const int32_t r = draw();
        spriteTrackedOrShort(&s.cstat, r & 4);
        return true;
    }
    case TILEID_SHELL:
    case TILEID_SHOTGUNSHELL:
        if (j >= 0)
        {
            const Sprite &p = spriteArray[j];
            int32_t ang;
            if (p.picnum == APLAYER)
            {
                const PlayerState *ps = playerOfSpawner(j);
                const int32_t angle = ps ? ps->angle : 0;
                const int32_t horizon = ps ? ps->horizon : 100 << 16;
                const int32_t r = draw();
                // The random part shifts the angle by -55 to 8 from where the player looks. The
                // result may be negative: 0 - 63 + 8 is -55, which the mask of 2047 in the
                // position lines below turns into 1993.
                ang = roundFix16(angle) - (r & 63) + 8;
                a.scriptWord[0] = draw() & 1;
                // The height follows the view up and down, with 100 as the level horizon. A
                // horizon of 150 gives 768 - 16 * 50 = -32, slightly above the player's position.
                // Without a player state the defaults are angle 0 and horizon 100, which leaves
                // 768.
                int32_t z = (ps ? ps->position[2] + ps->viewBob : 0) + 768 - 16 * (roundFix16(horizon) - 100);
                if (id == TILEID_SHOTGUNSHELL)
                    z -= 768;
                spriteTrackedSet(s.z, z);
                const int32_t rz = draw();
                // velz is 0 to -255, so the shell is thrown upwards or starts level.
                spriteTrackedSet(s.velz, -(rz & 255));
            }
            else
            {
                ang = p.ang;
                spriteTrackedSet(s.z, p.z - PlayerHeight + 1792 - (gt ? 0 : 1024));
            }
            // The sine table peaks at 16384, so dividing by 128 puts the shell 128 units from the
            // spawner in the direction of ang. The position uses ang itself, before the quarter
            // turn applied to the shell's own angle below.
            spriteTrackedSet(s.x, p.x + SineTable[(ang + 512) & 2047] / 128);
            spriteTrackedSet(s.y, p.y + SineTable[ang & 2047] / 128);
            spriteTrackedSet(s.shade, -8);
#if THORNVEL_GL
            // In a GL build the side is fixed, and in the others a game flag chooses it. The shell
            // leaves a quarter turn to one side at speed 20, or to the other at speed 30.
            const bool otherSide = false;
#else
            const bool otherSide = (GameFlags & GAMEBIT_TEZ) != 0;
#endif
            spriteTrackedSet(s.ang, otherSide ? ang + 512 : ang - 512);
            spriteTrackedSet(s.velx, otherSide ? 30 : 20);
            const int size = gt && id == TILEID_SHELL ? 2 : 4;
            setSize(i, size, size);
        }
        break;
    case TILEID_TRANSPORTERBEAM:
    case TILEID_TRANSPORTERSTAR:
        if (j >= 0)
        {
            const Sprite &p = spriteArray[j];
            // A spawner on list 4 gets a small beam of 8 by 8 at its own height. Others get the
            // full size, and for those on list 10 and for enemies it is also raised by 8192.
            if (p.statnum == 4)
                setSize(i, 8, 8);
            else
            {
                setSize(i, 48, 64);
                // The picture number is checked against the table's size before it is used as an
                // index; one outside the range counts as having no flags.
                const int32_t tileFlags = p.picnum >= 0 && p.picnum < GAME_TILE_COUNT ? g_tile[p.picnum].flags : 0;
                if (p.statnum == 10 || (tileFlags & TILEFLAG_ENEMY_MASK))
                    spriteTrackedSubInt(&s.z, 8192);
            }
            spriteTrackedSet(s.shade, -127);
            spriteTrackedSet(s.cstat, 0x82);
            spriteTrackedSet(s.ang, p.ang);
            spriteTrackedSet(s.velx, 128);
            // The status is set before the sprite is moved, so this path returns directly and does
            // not use the shared ending.
            spriteChangeStatus(i, 5);
            Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
            WorldPosition at = {s.x, s.y, s.z};
            spriteSetPosition((int16_t)i, &at);
            return true;
        }
        break;
    default:
        return false;
    }
    spriteChangeStatus(i, 5);
    return true;
}

} // namespace

// The first of the three to answer true ends the chain, so a tile taken by marker() never reaches
// the others. This works because each one returns false only before it has written to the sprite;
// a new case must refuse just as early, or the next function starts from a half-changed sprite.
bool setupMarkerTile(int j, int i, int16_t id)
{
    return marker(j, i, id) || prop(j, i, id) || effect(j, i, id);
}

} // namespace spawn
