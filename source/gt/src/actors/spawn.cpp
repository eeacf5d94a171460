// The spawn entry: a new sprite of a tile at its spawner, or a map sprite readied in place, given its identity
// by the common set-up, then by the per-tile cases of the other spawn files or the default set-up.
#include "spawn.h"
#include "spawncases.h"

#include "actordata.h"
#include "actorphysics.h"
#include "actorscript.h"
#include "actorsounds.h"
#include "changecount.h"
#include "conscript.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "tables.h"
#include "tiles.h"

#include <cassert>

#include <cstring>

MovingSectorPointTable g_movingSectorPoints = {};
uint8_t g_levelFlags[4] = {};
uint8_t g_sectorViewFlags[MAX_SECTORS] = {};

void Spawn_ResetLevel(void)
{
    g_movingSectorPoints.count = 0;
    memset(g_levelFlags, 0, sizeof(g_levelFlags));
    memset(g_sectorViewFlags, 0, sizeof(g_sectorViewFlags));
}

namespace spawn
{

int32_t effectiveFlags(int i)
{
    int32_t picnum = spriteArray[i].picnum;
    int32_t tileFlags = picnum >= 0 && picnum < GAME_TILE_COUNT ? g_tile[picnum].flags : 0;
    return tileFlags ^ g_actor[i].flags;
}

void removeFromPlay(int i)
{
    Sprite &s = spriteArray[i];
    spriteTrackedSet(s.xsize, 0);
    spriteTrackedSet(s.ysize, 0);
    spriteChangeStatus(i, 5);
}

void countEnemy(void)
{
    PlayerState *ps = g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
    if (ps)
        ps->enemiesTotal++;
}

PlayerState *playerOfSpawner(int j)
{
    const int16_t p = spriteArray[j].vely;
    // Any value outside the player slots (negatives too) names player 0.
    return g_playerState[p >= 0 && p < MAX_PLAYERS ? p : 0];
}

int32_t tileWidth(const Sprite &s)
{
    return s.picnum >= 0 && s.picnum < TILE_COUNT ? tileSizes[s.picnum].x : 0;
}

void setSize(int i, int x, int y)
{
    spriteTrackedSet(spriteArray[i].xsize, x);
    spriteTrackedSet(spriteArray[i].ysize, y);
}

void moveOnce(int i, int32_t zvel)
{
    const Sprite &s = spriteArray[i];
    WorldPosition change = {s.velx * SineTable[(s.ang + 512) & 2047] / 16384, s.velx * SineTable[s.ang & 2047] / 16384,
                            zvel};
    Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
}

} // namespace spawn

namespace
{

using spawn::effectiveFlags;
using spawn::removeFromPlay;

// A wall or floor sprite of the map that the set-up handles on its own (step b of readying). Returns true when
// the sprite is done.
bool readyAlignedMapSprite(int i)
{
    Sprite &s = spriteArray[i];
    if (!(s.cstat & SPRITE_ALIGN_MASK))
        return false;
    int32_t t = s.picnum;
    if (t >= CRACK1 && t <= CRACK4)
        return false;
    if (!Game_IsGt() && (t == SPEAKER || t == LETTER || t == DUCK || t == TARGET || t == TRIPBOMB || t == VIEWSCREEN ||
                         t == VIEWSCREEN2))
        return false;

    if (s.shade == 127)
        return true;
    if (GameTiles_IsSwitchTile(i) && (s.cstat & SPRITE_ALIGN_WALL))
    {
        if (s.palnum == 0 || t == ACCESSSWITCH || t == ACCESSSWITCH2)
            spriteTrackedOrShort(&s.cstat, 0x101);
        else if (Game_IsNetworkGame() && (Game_LiveTypeFlags() & 0x10))
        {
            // A switch of one colour belongs to the game types that use them.
            spriteTrackedOrShort(&s.cstat, 0x101);
            spriteTrackedSet(s.palnum, 0);
        }
        else
        {
            spriteTrackedSet(s.xsize, 0);
            spriteTrackedSet(s.ysize, 0);
            spriteTrackedSet(s.lotag, 0);
            spriteTrackedSet(s.hitag, 0);
            spriteTrackedSet(s.cstat, 0x8000);
        }
        return true;
    }
    if (s.hitag != 0)
    {
        // A faller: drops when its trigger fires.
        spriteChangeStatus(i, 12);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.extra, (int16_t)g_impactDamage);
        return true;
    }
    return false;
}

// Readies a sprite the map placed (no spawner).
// Returns true when the set-up ends there.
bool readyMapSprite(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    a = ActorData{};
    a.prevX = s.x;
    a.prevY = s.y;
    a.prevZ = s.z;
    // An effector of type 50 keeps the value the map stored in its owner field.
    a.hitTile = s.picnum == SECTOREFFECTOR && s.lotag == 50 ? s.owner : s.picnum;
    a.hitOwner = (int16_t)i;
    spriteTrackedSet(s.owner, (int16_t)i);
    if (s.sectnum >= 0 && s.sectnum < sectorCount)
    {
        a.floorZ = sectorArray[s.sectnum].floorz;
        a.ceilingZ = sectorArray[s.sectnum].ceilingz;
    }
    a.hitDamage = -1;
    a.stayPutSector = -1;

    if (readyAlignedMapSprite(i))
        return true;
    if (s.cstat & 0x1)
        spriteTrackedOrShort(&s.cstat, 0x100);
    if (!Spawn_ApplyTileActorDefaults(i, s.picnum, 0))
    {
        a.scriptWord[4] = 0;
        a.scriptWord[1] = 0;
    }
    return false;
}

// A tile's frames share its behaviour: cameras, bolts and (outside GT) side bolts.
void normaliseTile(Sprite &s)
{
    if (s.picnum >= CAMERA1 && s.picnum <= CAMERA1 + 4)
        spriteTrackedSet(s.picnum, (int16_t)CAMERA1);
    else if (s.picnum >= BOLT1 && s.picnum <= BOLT1 + 3)
        spriteTrackedSet(s.picnum, (int16_t)BOLT1);
    else if (!Game_IsGt() && s.picnum >= SIDEBOLT1 && s.picnum <= SIDEBOLT1 + 3)
        spriteTrackedSet(s.picnum, (int16_t)SIDEBOLT1);
}

} // namespace

// The set-up of a tile without a built-in case.
int spawn::defaultSetup(int j, int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    ConActorHeader header;
    if (!Con_GetActorHeader(s.picnum, &header))
        return i;
    if (j == -1 && s.lotag > g_settings.skill)
    {
        removeFromPlay(i);
        return i;
    }
    if (s.xsize == 0 || s.ysize == 0)
    {
        spriteTrackedSet(s.xsize, 1);
        spriteTrackedSet(s.ysize, 1);
    }
    int32_t flags = effectiveFlags(i);
    if (!(flags & TILEFLAG_ENEMY_TYPE))
    {
        spriteTrackedSet(s.clipdist, 40);
        spriteTrackedSet(s.owner, (int16_t)i);
        spriteChangeStatus(i, 1);
    }
    else
    {
        if (g_settings.monstersOff == 1)
        {
            removeFromPlay(i);
            return i;
        }
        Actor_ApplyGravity(i);
        if (flags & TILEFLAG_STAYPUT)
            a.stayPutSector = s.sectnum;
        if (!Game_IsGt() || (flags & TILEFLAG_COUNTED))
            spawn::countEnemy();
        spriteTrackedSet(s.clipdist, 80);
        if (j >= 0)
        {
            if (spriteArray[j].picnum == RESPAWN)
            {
                spriteTrackedSet(s.palnum, spriteArray[j].palnum);
                a.savedPal = s.palnum;
            }
            Actor_PlayWakeSound(i);
            spriteChangeStatus(i, 1);
        }
        else
            spriteChangeStatus(i, 2);
    }
    a.sleepTimer = 0;
    if (j >= 0)
        spriteTrackedSet(s.ang, spriteArray[j].ang);
    return i;
}

int Spawn_ApplyTileActorDefaults(int sprite, int32_t tile, int force)
{
    assert(sprite >= 0 && sprite < MAX_SPRITES);
    ConActorHeader header;
    if (!Con_GetActorHeader(tile, &header))
        return 0;
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    spriteTrackedSet(s.extra, (int16_t)header.strength);
    a.scriptWord[4] = header.action;
    a.scriptWord[1] = header.move;
    if (force || (header.moveFlags != 0 && s.hitag == 0))
        spriteTrackedSet(s.hitag, (int16_t)header.moveFlags);
    return 1;
}

int Spawn_Sprite(int j, int tileOrSprite)
{
    int i;
    if (j >= 0)
    {
        assert(j < MAX_SPRITES);
        const Sprite &spawner = spriteArray[j];
        i = Spawn_NewSprite(spawner.sectnum, spawner.x, spawner.y, spawner.z, (int16_t)tileOrSprite, 0, 0, 0, 0, 0, 0,
                            (int16_t)j, 0);
        if (i < 0)
            return i;
        g_actor[i].hitTile = spriteArray[j].picnum;
    }
    else
    {
        i = tileOrSprite;
        assert(i >= 0 && i < MAX_SPRITES);
        if (readyMapSprite(i))
            return i;
    }

    Sprite &s = spriteArray[i];
    normaliseTile(s);

    // HT takes the tile eleven after PIG before any case.
    if (Game_IsHt() && s.picnum == PIG + 11)
    {
        spriteTrackedSet(s.xsize, 16);
        spriteTrackedSet(s.ysize, 16);
        spriteTrackedSet(s.clipdist, 0);
        spriteTrackedSet(s.extra, 0);
        spriteTrackedSet(s.cstat, 0);
        spriteChangeStatus(i, 121);
        return i;
    }
    const int16_t id = GameTiles_IdOf(s.picnum);
    if (id == TILEID_SECTOREFFECTOR)
    {
        spawn::setupEffector(j, i);
        return i;
    }
    if (id != 0 && (spawn::setupActorTile(j, i, id) || spawn::setupMarkerTile(j, i, id)))
        return i;
    return spawn::defaultSetup(j, i);
}
