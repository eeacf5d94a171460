// The special status lists of GT and HT that the actor mover walks before the awake actors.
#include "actormovepriv.h"

#include "actormove.h"
#include "actorphysics.h"
#include "cheats.h"
#include "debris.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "sectorquery.h"
#include "sectors.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "soundvoices.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <vector>

namespace actormove
{
namespace
{

// The bowling lane picture: pin places by pin number, and the sizes of the picture and of a pin mark.
constexpr int32_t PIN_PLACES[10][2] = {{60, 38}, {52, 30}, {68, 30}, {44, 22}, {60, 22},
                                       {76, 22}, {36, 14}, {52, 14}, {68, 14}, {84, 14}};
// A mark has to fit inside the picture at each place: the furthest right starts at x 84 and ends
// at 92 of 128, the lowest starts at y 38 and ends at 46 of 64.
constexpr int32_t LANE_PICTURE_W = 128, LANE_PICTURE_H = 64, PIN_MARK_SIZE = 8;

bool isPin(int k)
{
    const int32_t tile = spriteArray[k].picnum;
    return tile == GTTILE3440 || tile == GTTILE3440 + 1;
}

// Copies the clean lane picture onto the lane's own tile and marks the standing pins on it. A lane number
// whose tile would be the clean picture itself or lie outside the tiles draws nothing.
void redrawLane(int32_t lane, const bool standing[10])
{
    // Lane 1 draws on LANEPICS + 2, because LANEPICS holds the pin mark and LANEPICS + 1 the clean
    // picture. The clean copy must come first, or it would wipe out the marks.
    const int32_t destination = LANEPICS + lane + 1;
    if (lane < 1 || destination >= MAX_TILES)
        return;
    tileCopyRegion(LANEPICS + 1, 0, 0, LANE_PICTURE_W, LANE_PICTURE_H, destination, 0, 0);
    for (int p = 0; p < 10; p++)
        if (standing[p])
            tileCopyRegion(LANEPICS, 0, 0, PIN_MARK_SIZE, PIN_MARK_SIZE, destination, PIN_PLACES[p][0],
                           PIN_PLACES[p][1]);
}

// The lane number of the sector: the hitag of a lane controller in it (the last one found), 0 without one.
int32_t laneOf(int16_t sector)
{
    int32_t lane = 0;
    for (int k = spriteLists.sectorHead[sector]; k >= 0; k = spriteLists.sectorNext[k])
        if (spriteArray[k].picnum == GTTILE280)
            lane = spriteArray[k].hitag;
    return lane;
}

// Clears the old pins, sets a new one at each GTTILE283 sprite in the sector and redraws the lane.
// Clearing extra also ends the request that moveLane acted on.
void resetLane(int i)
{
    Sprite &s = spriteArray[i];
    const int16_t sector = s.sectnum;
    spriteTrackedSet(s.extra, 0);
    int walked = 0;
    for (int k = spriteLists.sectorHead[sector], next; k >= 0 && k < 1025 && walked < 1001; k = next, walked++)
    {
        // The next index is read before the delete, which takes the sprite out of this list.
        next = spriteLists.sectorNext[k];
        if (isPin(k))
            spriteDelete(k);
    }
    bool standing[10] = {};
    for (int k = spriteLists.sectorHead[sector], next; k >= 0; k = next)
    {
        next = spriteLists.sectorNext[k];
        if (spriteArray[k].picnum != GTTILE283)
            continue;
        const int pin = Spawn_Sprite(k, GTTILE3440);
        if (pin < 0)
            continue;
        Sprite &p = spriteArray[pin];
        spriteTrackedSet(p.lotag, spriteArray[k].lotag);
        spriteTrackedSet(p.clipdist, 48);
        // One draw serves both bits of the turn.
        const int32_t r = draw();
        // Bits 32 and 64 of the draw turn the pin by 0, -32, +64 or +32. With both set, 32 - 64 is
        // -32, and subtracting that adds 32. The mask wraps the angle into 0 to 2047.
        spriteTrackedSet(p.ang, (int16_t)((spriteArray[k].ang - ((r & 32) - (r & 64))) & 2047));
        if (p.lotag >= 0 && p.lotag < 10)
            standing[p.lotag] = true;
    }
    redrawLane(laneOf(sector), standing);
}

// A lane controller with lotag 100 waits until its sector's ceiling has stopped, sends the ceiling
// towards a neighbour's height and then acts once. An extra of 1 counts the pins and resets the
// lane only if none stand; 2 resets it without counting.
void moveLane(int i)
{
    Sprite &s = spriteArray[i];
    if (s.picnum != GTTILE280 || s.lotag != 100)
        return;
    Sector &sec = sectorArray[s.sectnum];
    if (Sector_FindAnimation(&sec.ceilingz) >= 0)
        return;
    const int16_t other = sectorAdjacentByZ(s.sectnum, sec.ceilingz, -1, -1);
    if (other >= 0)
        Sector_SetAnimationAt(s.sectnum, &sec.ceilingz, sectorArray[other].ceilingz, 64);
    // Clearing the lotag makes this a single action; otherwise it would be repeated as soon as the
    // new ceiling movement ended.
    spriteTrackedSet(s.lotag, 0);
    if (s.extra == 1)
    {
        bool standing[10] = {};
        int count = 0;
        for (int k = spriteLists.sectorHead[s.sectnum]; k >= 0; k = spriteLists.sectorNext[k])
            if (isPin(k))
            {
                // A pin's lotag names its place; one outside the ten places is counted but not drawn.
                const int16_t place = spriteArray[k].lotag;
                if (place >= 0 && place < 10)
                    standing[place] = true;
                count++;
            }
        redrawLane(laneOf(s.sectnum), standing);
        if (count == 0)
            resetLane(i);
    }
    else if (s.extra == 2)
        resetLane(i);
}

// While its hitag is 100 the sprite sinks by 1024 a call and stops 15168 below the floor. From
// 15168 above the floor it gets there on the 30th call.
void moveBlade(int i)
{
    Sprite &s = spriteArray[i];
    if (s.hitag != 100)
        return;
    spriteTrackedAddInt(&s.z, 1024);
    if (s.z > sectorFloor(i) + 15167)
        spriteTrackedSet(s.z, sectorFloor(i) + 15168);
    if (s.picnum != LUMBERBLADE)
        return;
    const int16_t was = s.extra;
    spriteTrackedAddShort(&s.extra, 1);
    // With extra starting at 0, the 192nd call ends the run: the blade goes back above the floor
    // with its other tile, and its switches in status list 0 are turned back so that they can be
    // used again.
    if (was != 191)
        return;
    spriteTrackedSet(s.hitag, 0);
    spriteTrackedSet(s.z, sectorFloor(i) - 15168);
    spriteTrackedSet(s.extra, 0);
    spriteTrackedSet(s.picnum, (int16_t)GTTILE3410);
    for (int k = spriteLists.statusHead[0]; k >= 0; k = spriteLists.statusNext[k])
        if (spriteArray[k].picnum == DIPSWITCH3 + 1 && spriteArray[k].hitag == 999)
            spriteTrackedSet(spriteArray[k].picnum, (int16_t)DIPSWITCH3);
}

// The rows hold addresses of the tile labels, not their numbers, so the static table follows
// whatever values the labels have when it is read.
struct SpawnerRow
{
    const int32_t *spawner;
    const int32_t *spawns;
    int16_t reload;
};

void moveSpawner(int i)
{
    static const SpawnerRow rows[] = {
        {&GTTILE285, &GTTILE3190, 128}, {&GTTILE286, &GTTILE3192, 256}, {&GTTILE287, &MONEY, 84},
        {&GTTILE288, &GTTILE3132, 96},  {&GTTILE289, &GTTILE3120, 448}, {&GTTILE290, &GTTILE3122, 64},
        {&GTTILE291, &GTTILE3123, 512}, {&GTTILE292, &GTTILE3124, 224}, {&GTTILE293, &JIBS1, 256},
    };
    Sprite &s = spriteArray[i];
    const SpawnerRow *row = nullptr;
    for (const SpawnerRow &r : rows)
        if (s.picnum == *r.spawner)
            row = &r;
    if (row == nullptr)
        return;
    // The spawner fires when the lotag falls below 0, so a reload of 64 means one spawn every 65
    // calls.
    spriteTrackedSubShort(&s.lotag, 1);
    if (s.lotag >= 0)
        return;
    // Comparing addresses picks the row itself, whatever tile number the label holds. Money comes
    // as 4 to 7 pieces, from 4 plus a draw of 0 to 3.
    if (row->spawner == &GTTILE287)
    {
        const int32_t count = 4 + (draw() & 3);
        Spawn_FlutteringPieces(i, (int16_t)MONEY, count);
    }
    else if (row->spawner == &GTTILE293)
    {
        for (const int32_t *gib : {&JIBS1, &JIBS2, &JIBS3, &JIBS4})
            Actor_ScatterGuts(i, (int16_t)*gib, 1);
    }
    else
    {
        const int k = Spawn_Sprite(i, *row->spawns);
        if (k >= 0)
        {
            spriteTrackedSet(spriteArray[k].ang, s.ang);
            if (row->spawner == &GTTILE288 && !Game_IsHt())
                S_PlaySpriteSound(472, k);
        }
    }
    spriteTrackedSet(s.lotag, row->reload);
}

// A GTTILE296 pad with a player nearer than 2048 sends that player to the GTTILE297 pads of list
// 108 and uses them up. With several, the player passes through each in list order and ends at the
// last.
void movePad(int i)
{
    if (spriteArray[i].picnum != GTTILE296)
        return;
    int32_t distance = 0;
    const int32_t p = Actor_NearestPlayer(i, &distance);
    PlayerState *ps = playerOf(p);
    if (ps == nullptr || distance >= 2048)
        return;
    // The targets are gathered first because the loop below deletes them, which would break a walk
    // along the live list.
    std::vector<int> pads;
    for (int k = spriteLists.statusHead[108]; k >= 0; k = spriteLists.statusNext[k])
        if (spriteArray[k].picnum == GTTILE297)
            pads.push_back(k);
    for (int k : pads)
    {
        const Sprite &pad = spriteArray[k];
        // The previous position and angle are set to the same values, so nothing that compares old
        // with new sees the player travel the distance between the pads.
        ps->position[0] = ps->previousPosition[0] = pad.x;
        ps->position[1] = ps->previousPosition[1] = pad.y;
        ps->position[2] = ps->previousPosition[2] = pad.z - 9216;
        ps->angle = pad.ang * 65536;
        ps->previousAngle = ps->angle;
        const int ps_sprite = ps->spriteIndex;
        // The player's sprite has to follow into the pad's sector list, but only if the index
        // names a sprite in use.
        if (ps_sprite >= 0 && ps_sprite < MAX_SPRITES && spriteArray[ps_sprite].statnum != SPRITE_FREE)
            spriteChangeSector(ps_sprite, pad.sectnum);
        ps->sector = pad.sectnum;
        S_PlaySpriteSound(TELEPORTER, k);
        // The delete comes last, since the sound and the reads through pad still need the sprite.
        A_DeleteSprite(k);
    }
}

// Walks a status list from its head, reading the next index first.
template <class F> void walk(int list, F f)
{
    for (int i = spriteLists.statusHead[list], next; i >= 0; i = next)
    {
        // The callback may delete its own sprite, so the next link has to be saved first. Deleting
        // the saved next one is not covered, so a callback used here must leave other sprites of
        // the list alone.
        next = spriteLists.statusNext[i];
        f(i);
    }
}

// The bobbing objects of lists 117 (states 0 to 2, special tiles) and 118 (states 0 and 1).
void moveBobber(int i, bool big)
{
    Sprite &s = spriteArray[i];
    // extra is the vertical speed and swings between 30 and -30 for the big kind, or 20 and -20
    // for the small one: state 0 raises it, state 1 lowers it. A hitag beyond the known states
    // starts again at 0.
    const int16_t top = big ? 30 : 20;
    if (s.hitag >= (big ? 3 : 2))
        spriteTrackedSet(s.hitag, 0);
    const bool special = big && (s.picnum == GTTILE8488 || s.picnum == GTTILE8490);
    if (special && s.hitag >= 0 && s.hitag != 2)
    {
        // State 2 is the way out. From -101 the speed falls to -102, -103 and -104, so the object
        // is replaced on the third call after this one.
        spriteTrackedSet(s.hitag, 2);
        spriteTrackedSet(s.extra, -101);
    }
    else if (s.hitag == 0)
    {
        spriteTrackedAddShort(&s.extra, 1);
        if (s.extra >= top)
            spriteTrackedSet(s.hitag, 1);
    }
    else if (s.hitag == 1)
    {
        spriteTrackedSubShort(&s.extra, 1);
        if (s.extra < -(top - 1))
            spriteTrackedSet(s.hitag, 0);
    }
    else if (s.hitag == 2)
    {
        spriteTrackedSubShort(&s.extra, 1);
        if (s.extra < -103)
        {
            // The lotag names the tile that takes its place; one outside the tiles spawns nothing.
            if (s.lotag >= 0 && s.lotag < MAX_TILES)
                Spawn_Sprite(i, s.lotag);
            spriteDelete(i);
            // Leaving here keeps moveBy off the sprite just deleted. The replacement is spawned
            // before the delete because it is spawned from this sprite.
            return;
        }
    }
    moveBy(i, 0, 0, big ? 2 * s.extra : s.extra);
}

bool isResizedEnemy(int16_t id)
{
    return isOneOf(id, {TILEID_MAMA,         TILEID_RABBIT,
                        TILEID_CHEERBOAT,    TILEID_HULKBOAT,
                        TILEID_MINIONBOAT,   TILEID_BILLYPLAY,
                        TILEID_COOTPLAY,     TILEID_CHEER,
                        TILEID_CHEERSTAYPUT, TILEID_CHEERB,
                        TILEID_MAKEOUT,      TILEID_BIKER,
                        TILEID_BIKERB,       TILEID_BIKERBV2,
                        TILEID_VIXEN,        TILEID_COOT,
                        TILEID_COOTSTAYPUT,  TILEID_UFO1,
                        TILEID_UFO2,         TILEID_UFO3,
                        TILEID_UFO4,         TILEID_UFO5,
                        TILEID_MINION,       TILEID_MINIONSTAYPUT,
                        TILEID_PIG,          TILEID_HEN,
                        TILEID_HULK,         TILEID_HULKSTAYPUT,
                        TILEID_HULKJUMP,     TILEID_LTH,
                        TILEID_DOGRUN,       TILEID_BRAYSNIPER,
                        TILEID_BILLYRAY,     TILEID_BILLYRAYSTAYPUT,
                        TILEID_BILLYCOCK,    TILEID_DRONE});
}

// Carries out one request to resize the listed enemies: 3 doubles and 2 halves. Resetting
// g_enemyResize at the end keeps the change from being applied again on the next call.
void resizeEnemies(void)
{
    if (g_enemyResize != 2 && g_enemyResize != 3)
        return;
    // Only sprites in use: a free slot keeps its stale record untouched.
    for (int i = 0; i < MAX_SPRITES; i++)
    {
        Sprite &s = spriteArray[i];
        if (s.statnum == SPRITE_FREE || !isResizedEnemy(GameTiles_IdOf(s.picnum)))
            continue;
        if (g_enemyResize == 3)
        {
            spriteTrackedSet(s.xsize, (uint8_t)(s.xsize * 2));
            spriteTrackedSet(s.ysize, (uint8_t)(s.ysize * 2));
        }
        else
        {
            // Halving drops the remainder, so a size of 41 becomes 20 and a later doubling gives
            // 40.
            spriteTrackedSet(s.xsize, (uint8_t)(s.xsize / 2));
            spriteTrackedSet(s.ysize, (uint8_t)(s.ysize / 2));
        }
        const int32_t width = (s.picnum >= 0 && s.picnum < MAX_TILES) ? tileSizes[s.picnum].x : 0;
        // The clip distance follows the new xsize, so it must be worked out after the change: a
        // tile 64 wide at xsize 40 gives 2560 >> 7, which is 20.
        spriteTrackedSet(s.clipdist, (uint8_t)((width * s.xsize) >> 7));
    }
    g_enemyResize = 0;
}

// extra drives the cycle. Up to 99 the pig rises by 300 a call; near the ceiling it gets tile 0
// and an extra of 100. A hundred calls later, at 200, it starts again just above the floor.
void movePig(int i)
{
    Sprite &s = spriteArray[i];
    spriteTrackedAddShort(&s.extra, 1);
    if (s.extra <= 99)
    {
        if (s.extra == 90)
        {
            // Each time extra reaches 90 the tile steps down by one, from PIG + 11 to PIG + 7,
            // where it stays.
            int32_t tile = s.picnum - 1;
            if (tile <= PIG + 6)
                tile = PIG + 7;
            spriteTrackedSet(s.picnum, (int16_t)tile);
            spriteTrackedSet(s.extra, 1);
        }
        moveBy(i, 0, 0, -300);
        if (sectorCeiling(i) + 1023 >= spriteArray[i].z)
        {
            spriteTrackedSet(s.picnum, 0);
            spriteTrackedSet(s.extra, 100);
        }
    }
    else if (s.extra == 200)
    {
        const WorldPosition at = {s.x, s.y, sectorFloor(i) - 10};
        spriteSetPosition((int16_t)i, &at);
        spriteTrackedSet(s.picnum, (int16_t)(PIG + 11));
        spriteTrackedSet(s.extra, 1);
        Spawn_Sprite(i, TRANSPORTERSTAR);
    }
}

// hitag is the number of rabbits still to come and extra the calls until the next. With a hitag of
// 3, three are spawned, the later ones 150 calls apart.
void moveRabbitSpawner(int i)
{
    Sprite &s = spriteArray[i];
    if (s.hitag <= 0)
        return;
    spriteTrackedSubShort(&s.extra, 1);
    if (s.extra != 0)
        return;
    spriteTrackedSubShort(&s.hitag, 1);
    spriteTrackedSet(s.extra, 150);
    Spawn_Sprite(i, RABBIT);
}

void moveFuse(int i)
{
    Sprite &s = spriteArray[i];
    if (s.extra == 0)
        return;
    // extra equals lotag only at the start of the countdown, so this sound opens the run.
    if (s.extra == s.lotag)
        S_PlayGlobalSound(183);
    spriteTrackedSubShort(&s.extra, 1);
    // The count is saved because the sprite may be deleted before it is tested. A hit with time
    // left ends the fuse here; the quake and the flash come only when the count reaches 0.
    const int16_t left = s.extra;
    // Adding 512, a quarter of the 2048-step circle, turns the sine table into the cosine needed
    // for x.
    const int32_t r = moveBy(i, (s.hitag * SineTable[(s.ang + 512) & 2047]) >> 14,
                             (s.hitag * SineTable[s.ang & 2047]) >> 14, 2 * s.hitag);
    bool removed = false;
    if (r != 0)
    {
        S_PlaySpriteSound(PIPEBOMB_EXPLODE, i);
        spriteDelete(i);
        removed = true;
    }
    if (left != 0)
        return;
    S_PlayGlobalSound(215);
    // Without the removed flag, a hit on the very last call would delete the sprite twice.
    if (!removed)
        spriteDelete(i);
    g_earthquakeTime = 32;
    if (PlayerState *ps = playerOf(g_myPlayer))
    {
        ps->flash[0] = 32;
        ps->flash[1] = 32;
        ps->flash[2] = 32;
        ps->flash[3] = 48;
    }
}

// Shows the base tile while extra counts down and draws a prize when it reaches 0. Both kinds of
// machine share g_slotMachinePrizes, so a prize won at one is gone from the other.
void moveSlotMachine(int i, bool second)
{
    Sprite &s = spriteArray[i];
    if (s.extra == 0)
        return;
    const int32_t base = second ? GTTILE8589 : GTTILE8162;
    spriteTrackedSet(s.picnum, (int16_t)base);
    spriteTrackedSubShort(&s.extra, 1);
    if (s.extra != 0)
        return;
    // Frames by prize: battery ammo, pipe bomb, six-pack, atomic health, none.
    static const int16_t frames[2][5] = {{2, 6, 5, 4, 3}, {5, 6, 2, 3, 4}};
    const int32_t v = draw() & 127;
    int prize = 4;
    // Of the 128 draws, 0 to 95 win nothing, then 16 go to the battery ammo, 8 to the pipe bomb, 6
    // to the six-pack and 2 to the atomic health.
    if (v >= 96)
        prize = v < 112 ? 0 : v < 120 ? 1 : v < 126 ? 2 : 3;
    const uint8_t bit = (uint8_t)(1 << prize);
    if (prize < 4 && !(g_slotMachinePrizes & bit))
    {
        const int32_t tiles[4] = {BATTERYAMMO, HEAVYHBOMB, SIXPAK, ATOMICHEALTH};
        Spawn_Sprite(i, tiles[prize]);
        g_slotMachinePrizes |= bit;
        S_PlaySpriteSound(second ? 342 : 52, i);
    }
    else
        prize = 4;
    spriteTrackedSet(s.picnum, (int16_t)(base + frames[second][prize]));
}

// The local player's tremor: when its countdown runs out every connected player shakes.
void countDownTremor(void)
{
    PlayerState *local = playerOf(g_myPlayer);
    if (local == nullptr)
        return;
    PlayerExtraState &extra = Player_Extra(local);
    // The test for 0 comes before the decrement, so an idle counter stays at 0 and the shake
    // starts only on the call that takes it from 1 to 0.
    if (extra.tremorTics == 0 || --extra.tremorTics != 0)
        return;
    int steps = 0;
    // The step limit ends the walk even if the player links form a loop.
    for (int p = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
        if (PlayerState *ps = playerOf(p))
            Player_Extra(ps).shake = 8;
    g_settings.tremorRedraw = 1;
    // The phase runs from 0 to 6 and then starts again at 0.
    g_settings.tremorPhase = g_settings.tremorPhase >= 6 ? 0 : g_settings.tremorPhase + 1;
    g_settings.tremorPhaseShown = g_settings.tremorPhase;
}

void moveSoundPost(int i)
{
    // The sound is started only when it is not already playing on this sprite; otherwise each call
    // would start it again.
    if (spriteArray[i].lotag == 5 && !S_IsPlayingOnSprite(i, 330))
        S_PlaySpriteSound(330, i);
}

} // namespace

void moveGtLists(void)
{
    walk(107, moveBlade);
    if (g_gtSwitchFlag)
        walk(106, moveSpawner);
    walk(105, moveLane);
    // A pad deletes the others as it works: walk a copy of the list.
    std::vector<int> pads;
    for (int i = spriteLists.statusHead[108]; i >= 0; i = spriteLists.statusNext[i])
        pads.push_back(i);
    for (int i : pads)
        if (spriteArray[i].statnum == 108)
            movePad(i);
}

// The order matters where state is shared: list 115 is walked before 122, so its machines have
// first claim on a prize when both finish in the same call.
void moveHtLists(void)
{
    walk(117, [](int i) { moveBobber(i, true); });
    walk(118, [](int i) { moveBobber(i, false); });
    countDownTremor();
    resizeEnemies();
    walk(121, movePig);
    walk(119, moveRabbitSpawner);
    walk(116, moveFuse);
    walk(115, [](int i) { moveSlotMachine(i, false); });
    walk(122, [](int i) { moveSlotMachine(i, true); });
    walk(123, moveSoundPost);
}

} // namespace actormove
