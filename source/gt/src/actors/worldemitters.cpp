// Status list 11: the sound emitters (reverb zones, ambient loops, random global sounds) and the respawners.
#include "world.h"

#include "actordata.h"
#include "actorphysics.h"
#include "gametiles.h"
#include "spawn.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "mixer.h"
#include "playerstate.h"
#include "settings.h"
#include "soundvoices.h"
#include "sounds.h"
#include "spritesound.h"

#include "changecount.h"
#include "maprecords.h"

namespace
{

// The range test comes first, so -1 or another bad number gives false and is not used as an index.
bool spriteInUse(int32_t i)
{
    return (uint32_t)i < (uint32_t)MAX_SPRITES && spriteArray[i].statnum != SPRITE_FREE;
}

bool validSound(int32_t sound)
{
    return sound >= 0 && sound < MAXSOUNDS;
}

// extra is the clock. Up to 53 the respawner idles; once above that it gains one per tic, and at
// 66 it spawns. From 54, twelve tics bring it to 66 and the thirteenth spawns.
void respawner(int i)
{
    Sprite &s = spriteArray[i];
    if (s.extra != 66)
    {
        if (s.extra > 53)
            spriteTrackedAddShort(&s.extra, 1);
        return;
    }
    // The hitag is map data: only a tile number spawns anything.
    const int j = s.hitag > 0 && s.hitag < MAX_TILES ? Spawn_Sprite(i, s.hitag) : -1;
    // Outside HT, or when nothing was spawned, the respawner is used up at once. The palette rules
    // below need a valid new sprite.
    if (!Game_IsHt() || !spriteInUse(j))
    {
        A_DeleteSprite(i);
        return;
    }
    Sprite &n = spriteArray[j];
    spriteTrackedSet(n.palnum, s.palnum);
    if (GameTiles_IdOf(n.picnum) == TILEID_MAMA)
    {
        const int32_t size = s.palnum == 30 ? 26 : s.palnum == 31 ? 36 : 50;
        spriteTrackedSet(n.xsize, size);
        spriteTrackedSet(n.ysize, size);
        spriteTrackedSet(n.clipdist, s.palnum == 30 ? 75 : 100);
        // These two palettes serve only to pick the size, so the respawner goes before the later
        // palette rules.
        if (s.palnum == 30 || s.palnum == 31)
        {
            A_DeleteSprite(i);
            return;
        }
    }
    if (s.palnum == 6)
    {
        // This kind is reusable: 53 puts the clock back to idle and the respawner stays, to run
        // again once extra is raised above 53.
        spriteTrackedSet(s.extra, 53);
        spriteTrackedSet(n.palnum, 0);
        return;
    }
    if (s.palnum == 8)
        spriteTrackedOrShort(&n.cstat, 2);
    A_DeleteSprite(i);
}

// Gives -1 when there is no viewed sprite, so callers must test the result before measuring a
// distance from it.
int viewedSprite(void)
{
    const PlayerState *view = (uint32_t)g_viewPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
    return view && spriteInUse(view->spriteIndex) ? view->spriteIndex : -1;
}

// With every ambient voice in use: stops the first playing emitter farther away than d; false when none is.
bool makeRoom(int self, int view, int32_t d)
{
    // Takes the first match in list order, not the farthest one. A scriptWord[0] of 1 marks an
    // emitter as playing.
    for (int j = spriteLists.statusHead[11]; j >= 0; j = spriteLists.statusNext[j])
    {
        const Sprite &o = spriteArray[j];
        if (j == self || o.picnum != MUSICANDSFX || o.lotag > 998 || g_actor[j].scriptWord[0] != 1)
            continue;
        if (Actor_SpriteDistance3D(view, j) > d)
        {
            S_StopSpriteSound(o.lotag, j);
            return true;
        }
    }
    return false;
}

void ambient(int i, int view)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    SoundRecord &sound = g_sounds[s.lotag];
    // Read unsigned, so a stored hitag of -1 means a range of 65535.
    const int32_t range = (uint16_t)s.hitag;
    const int32_t d = Actor_SpriteDistance3D(view, i);
    if (d < range && a.scriptWord[0] == 0 && MV_CanPlayAtPriority(sound.priority - 1))
    {
        // When no farther emitter can give way, the mark stays 0 and the emitter tries again on
        // the next tic.
        if (g_ambientVoiceCount == g_settings.snd_numvoices && !makeRoom(i, view, d))
            return;
        // The record is shared by every use of this sound, so the loop flag is set just for this
        // call and then put back.
        const uint8_t flags = sound.flags;
        sound.flags |= SOUND_LOOP;
        S_PlaySpriteSound(s.lotag, i);
        sound.flags = flags;
        a.scriptWord[0] = 1;
    }
    else if (d >= range && a.scriptWord[0] == 1)
        S_StopSpriteSound(s.lotag, i);
}

// scriptWord[4] is the wait in tics. It is set only when a player stands in the emitter's sector,
// so an empty sector leaves the emitter ready to sound as soon as someone enters.
void randomGlobal(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    if (a.scriptWord[4] > 0)
    {
        a.scriptWord[4]--;
        return;
    }
    // hitag + 1 is taken unsigned, so the divisor is 1 to 65536.
    const uint32_t alternatives = (uint32_t)(uint16_t)s.hitag + 1u;
    // Unsigned, so the remainders cannot be negative. With lotag 200, hitag 3 and value 10 there
    // are 4 alternatives, 10 % 4 = 2 picks sound 202, and the wait becomes 1050.
    const uint32_t value = (uint32_t)g_globalRandom;
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
    {
        const PlayerState *ps = g_playerState[p];
        if (!ps || ps->sector != s.sectnum)
            continue;
        const int64_t sound = (int64_t)s.lotag + value % alternatives;
        if (validSound((int32_t)sound) && sound < MAXSOUNDS)
            S_PlayGlobalSound((int32_t)sound);
        a.scriptWord[4] = (int32_t)(1040 + value % 1040u);
    }
}

void emitter(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // A changed sound setting clears the playing mark, so an emitter in range starts again.
    if (a.scriptWord[1] != g_settings.snd_enabled)
    {
        a.scriptWord[1] = g_settings.snd_enabled;
        a.scriptWord[0] = 0;
    }
    const int view = viewedSprite();
    // These lotags carry an echo level: 1040 sets level 40. The mark in scriptWord[0] makes the
    // call happen on entering the range rather than on each tic, and only an emitter that set the
    // echo clears it on leaving.
    if (s.lotag >= 1000 && s.lotag <= 1999)
    {
        if (view < 0)
            return;
        const int32_t range = (uint16_t)s.hitag;
        const int32_t d = Actor_SpriteDistance2D(view, i);
        if (d < range && a.scriptWord[0] == 0)
        {
            MV_SetEchoLevel(s.lotag - 1000);
            a.scriptWord[0] = 1;
        }
        if (d >= range && a.scriptWord[0] == 1)
        {
            MV_SetEchoLevel(0);
            MV_SetEchoDelay(0);
            a.scriptWord[0] = 0;
        }
        return;
    }
    // A negative lotag is no sound number.
    if (s.lotag > 998 || !validSound(s.lotag) || (uint32_t)s.sectnum >= (uint32_t)sectorCount)
        return;
    const Sector &sec = sectorArray[s.sectnum];
    // The cast makes a negative sector lotag large, so it is turned away along with those above 8.
    // A sector whose floor meets its ceiling is silent too.
    if ((uint16_t)sec.lotag > 8 || !g_settings.snd_ambience || sec.floorz == sec.ceilingz)
        return;
    // One sound may have both flags and then follows both rules. Only the ranged rule needs a
    // viewed sprite.
    const uint8_t flags = g_sounds[s.lotag].flags;
    if ((flags & SOUND_FAR) && view >= 0)
        ambient(i, view);
    if (flags & SOUND_GLOBAL)
        randomGlobal(i);
}

} // namespace

void World_MoveEmitters(void)
{
    for (int i = spriteLists.statusHead[11], next; i >= 0; i = next)
    {
        // Read first, because a respawner may delete itself.
        next = spriteLists.statusNext[i];
        const int16_t id = GameTiles_IdOf(spriteArray[i].picnum);
        if (id == TILEID_RESPAWN)
            respawner(i);
        else if (id == TILEID_MUSICANDSFX)
            emitter(i);
    }
}
