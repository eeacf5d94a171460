// The actor mover: awake actors (status 1) and the special lists walked before them.
#include "actormove.h"

#include "actormovepriv.h"

#include "actorphysics.h"
#include "conscript.h"
#include "convm.h"
#include "cheats.h"
#include "debris.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "sectors.h"
#include "spawn.h"
#include "tables.h"
#include "tilelabels.h"

// Runs the actors' part of a game tic. G_MoveActors moves the GT jail doors and minecarts first,
// then the special lists of HT and GT, and last the awake actors on status list 1. Each awake
// actor has its position saved, then runs the hard-wired behaviour chosen by its tile; if that
// answers true, the monster toggle and the tile's script follow. The small helpers at the top are
// shared with the behaviours themselves, which signal by their return value whether the script may
// still run.
uint8_t g_slotMachinePrizes = 0;

namespace actormove
{

int16_t idOf(int i)
{
    return GameTiles_IdOf(spriteArray[i].picnum);
}

// The sprite's own flags invert those of its tile: tile flags 5 with actor flags 4 give 1. One
// sprite can thus drop a flag its tile has or gain one it lacks. A tile outside the table counts
// as having no flags.
int32_t effectiveFlags(int i)
{
    const int32_t tile = spriteArray[i].picnum;
    const int32_t flags = (tile >= 0 && tile < GAME_TILE_COUNT) ? g_tile[tile].flags : 0;
    return flags ^ g_actor[i].flags;
}

bool singlePlayer(void)
{
    return g_netServerHost == nullptr && g_settings.playerCount <= 1;
}

// Gives null for an index out of range as well as for an empty slot, so callers can pass on a
// search result unchecked but must test the pointer.
PlayerState *playerOf(int32_t p)
{
    if (p < 0 || p >= MAX_PLAYERS)
        return nullptr;
    return g_playerState[p];
}

int32_t moveBy(int i, int32_t x, int32_t y, int32_t z)
{
    const WorldPosition change = {x, y, z};
    return Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
}

// velx is the speed along the heading, split into x and y by the sine table; 512 of the 2048 angle
// units are a quarter turn. Returns the hit code of the move, 0 when nothing was in the way.
int32_t moveForward(int i)
{
    const Sprite &s = spriteArray[i];
    return moveBy(i, (s.velx * SineTable[(s.ang + 512) & 2047]) >> 14, (s.velx * SineTable[s.ang & 2047]) >> 14,
                  s.velz);
}

int32_t sectorFloor(int i)
{
    return sectorArray[spriteArray[i].sectnum].floorz;
}
int32_t sectorCeiling(int i)
{
    return sectorArray[spriteArray[i].sectnum].ceilingz;
}
int16_t sectorLotag(int i)
{
    return sectorArray[spriteArray[i].sectnum].lotag;
}

// True tells the caller to end the actor's tic at once. Mode 1 does that; mode 2 only resets cstat
// and lets the enemy carry on. Multiplayer games and tiles that are not enemies are unaffected.
bool monsterToggle(int i)
{
    const int32_t tile = spriteArray[i].picnum;
    if (!singlePlayer() || tile < 0 || tile >= GAME_TILE_COUNT || !(g_tile[tile].flags & TILEFLAG_ENEMY_MASK))
        return false;
    if (g_monsterToggle == 1)
    {
        spriteTrackedSet(spriteArray[i].cstat, 0x8000);
        return true;
    }
    if (g_monsterToggle == 2)
        spriteTrackedSet(spriteArray[i].cstat, 257);
    return false;
}

void scrapPiece(int i)
{
    const Sprite &s = spriteArray[i];
    // The draws are separate statements because C++ leaves the evaluation order of call arguments
    // open. Changing their order would change which random number feeds which value.
    const int32_t d1 = draw();
    const int32_t d2 = draw();
    const int32_t d3 = draw();
    const int32_t d4 = draw();
    const int32_t d5 = draw();
    const int32_t d6 = draw();
    const int32_t d7 = draw();
    const uint8_t size = Game_IsGt() ? 16 : 48;
    Spawn_NewSprite(s.sectnum, s.x + (d7 & 255) - 128, s.y + (d6 & 255) - 128, s.z - 2048 - (d5 & 8191),
                    (int16_t)(SCRAP6 + (d4 & 15)), -8, size, size, (int16_t)(d3 & 2047), (int16_t)(64 + (d2 & 63)),
                    (int16_t)(-512 - (d1 & 2047)), (int16_t)i, 5);
}

void scrapPieces(int i, int count)
{
    for (int k = 0; k < count; k++)
        scrapPiece(i);
}

namespace
{

// The tile a behaviour is chosen by: some second frames count as their first.
int16_t switchId(int i)
{
    // moveSlime animates by writing GREENSLIME to GREENSLIME + 7 into picnum, so all those frames
    // must lead back to the slime, or it would lose its behaviour at the first change of picture.
    const int32_t tile = spriteArray[i].picnum;
    if (Game_IsGt())
    {
        if (tile == GTTILE3440 + 1)
            return TILEID_GTTILE3440;
        if (tile == HENSTAND + 1)
            return TILEID_HENSTAND;
    }
    else if (tile > GREENSLIME && tile <= GREENSLIME + 7)
        return TILEID_GREENSLIME;
    return GameTiles_IdOf(tile);
}

// The hard-wired behaviour of the sprite; true when its script runs afterwards.
bool behave(int i)
{
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    const bool first = !gt;
    // A tile whose behaviour belongs to another game answers true and is left to its script alone.
    switch (switchId(i))
    {
    // Burnt reactors have no behaviour, and false keeps their script from running too.
    case TILEID_REACTOR2BURNT:
    case TILEID_REACTORBURNT:
        return false;
    case TILEID_RECON:
        return moveRecon(i);
    case TILEID_UFO1:
    case TILEID_UFO2:
    case TILEID_UFO3:
    case TILEID_UFO4:
    case TILEID_UFO5:
        return gt ? moveRecon(i) : true;
    case TILEID_GREENSLIME:
        return first ? moveSlime(i) : true;
    case TILEID_RAT:
        return moveRat(i);
    case TILEID_FORCESPHERE:
        return moveForceSphere(i);
    case TILEID_OOZ:
        return moveOoz(i);
    case TILEID_OOZ2:
        return first ? moveOoz(i) : true;
    case TILEID_REACTOR:
    case TILEID_REACTOR2:
        return moveReactor(i);
    case TILEID_CAMERA1:
        return moveCamera(i);
    case TILEID_TARGET:
    case TILEID_DUCK:
        return first ? moveTarget(i) : true;
    case TILEID_HELECOPT:
    case TILEID_BRAXCAR:
        return first ? moveCrashingVehicle(i) : true;
    case TILEID_RESPAWNMARKERRED:
    case TILEID_RESPAWNMARKERYELLOW:
    case TILEID_RESPAWNMARKERGREEN:
        return moveRespawnMarker(i);
    case TILEID_QUEBALL:
    case TILEID_STRIPEBALL:
        return moveBilliardBall(i);
    case TILEID_HEAVYHBOMB:
    case TILEID_MORTER:
        return moveBomb(i);
    case TILEID_BOUNCEMINE:
        return first ? moveBomb(i) : true;
    case TILEID_CHEERBOMB:
        return ht ? moveBomb(i) : true;
    case TILEID_TRIPBOMBSPRITE:
        return gt ? moveTripBomb(i) : true;
    case TILEID_BOWLINGBALL:
    case TILEID_HENSTAND:
    case TILEID_GTTILE3440:
        return gt ? moveBowling(i) : true;
    case TILEID_GTTILE3120:
    case TILEID_GTTILE3122:
    case TILEID_GTTILE3123:
    case TILEID_GTTILE3124:
    case TILEID_GTTILE3132:
    case TILEID_GTTILE3190:
    case TILEID_GTTILE3191:
    case TILEID_GTTILE3192:
        return gt ? moveConveyor(i) : true;
    case TILEID_EMPTYBIKE:
    case TILEID_EMPTYBOAT:
        return ht ? moveParkedVehicle(i) : true;
    default:
        return true;
    }
}

// The end of an actor's tic: the monster toggle, then its script.
void runScript(int i)
{
    if (monsterToggle(i))
        return;
    const int32_t tile = spriteArray[i].picnum;
    if (tile < 0 || tile >= GAME_TILE_COUNT || g_tile[tile].actorCode == 0)
        return;
    int32_t distance = 0;
    const int32_t player = Actor_NearestPlayer(i, &distance);
    ConVM_RunActor(i, player, distance);
}

void moveAwakeActors(void)
{
    for (int i = spriteLists.statusHead[1], next; i >= 0; i = next)
    {
        // The successor is read first, because the behaviour or script may delete this sprite or
        // move it to another status list, which changes its links.
        next = spriteLists.statusNext[i];
        const Sprite &s = spriteArray[i];
        // A sector number outside the map (below 0 as well as 4096 and above) cannot be moved in.
        if (s.xsize == 0 || s.sectnum < 0 || s.sectnum >= MAX_SECTORS)
        {
            // An xsize of 0 doubles as a removal request: the slime sets it on the sprite it
            // swallows, and the deletion happens here.
            A_DeleteSprite(i);
            continue;
        }
        ActorData &a = g_actor[i];
        a.prevX = s.x;
        a.prevY = s.y;
        a.prevZ = s.z;
        if (!behave(i))
            continue;
        // A behaviour may have deleted the sprite and answered yes by mistake; a free slot runs nothing.
        if (spriteArray[i].statnum != 1)
        {
            // A sprite that only changed its status list still exists, so its script runs once
            // more this tic.
            if (spriteArray[i].statnum == SPRITE_FREE)
                continue;
        }
        runScript(i);
    }
}

} // namespace
} // namespace actormove

void G_MoveActors(void)
{
    if (Game_IsGt())
    {
        if (g_jailDoorCount > 0)
            Sector_MoveJailDoors();
        if (g_minecartCount > 0)
            Sector_MoveMinecarts();
    }
    if (Game_IsHt())
        actormove::moveHtLists();
    if (Game_IsGt())
        actormove::moveGtLists();
    actormove::moveAwakeActors();
}
