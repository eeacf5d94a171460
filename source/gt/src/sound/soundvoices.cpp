// The game's voices: starts, slots, the finished-voice ring, the per-frame panning and loading.
#include "soundvoices.h"

#include "actordata.h"
#include "baselayer.h"
#include "cache.h"
#include "cache1d.h"
#include "collision.h"
#include "conscript.h"
#include "fx.h"
#include "gamestate.h"
#include "geometry.h"
#include "grpinfo.h"
#include "levels.h"
#include "maprecords.h"
#include "mixer.h"
#include "music.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "rts.h"
#include "screentext.h"
#include "sounddevice.h"
#include "sounds.h"
#include "tilelabels.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

// Starts a sound by passing checks, raising its play counter, taking one of its eight slots and
// handing the mixer the value sound * 8 + slot. When the voice ends, the mixer returns that value
// through a ring, and S_Cleanup on the game thread frees the slot and lowers the counter again.
// Keeping all slot changes on the game thread leaves the ring as the only state shared with the
// audio thread. Once a frame the voices owned by sprites get a new distance and angle, which also
// steer the choice of a voice to evict.
SoundListener g_soundListener = {0, 0, 0, 0, -1, -1};
uint8_t g_soundLocks[MAXSOUNDS] = {};
int16_t g_dynamicSoundMap[MAXSOUNDS] = {};
int32_t g_ambientVoiceCount = 0;
uint8_t g_soundsPaused = 0;
uint32_t g_menuSoundCounter = 0;

namespace
{
constexpr int32_t RING_SIZE = 128;
constexpr int32_t MUSIC_CALLBACK = -65536;
// The nearest distance a voice is given; shifted right by 6 it is 144, the value S_PlayGlobalSound
// uses directly.
constexpr int32_t LOUDEST = 9216;

// The counters run on and only the index wraps, so entry 130 lands in cell 2.
int32_t ring[RING_SIZE];
std::atomic<uint32_t> ringWrite{0};
std::atomic<uint32_t> ringRead{0}; // advanced by the game thread only
// Stops issued by the game thread may report while the audio thread reports too: store and advance are one step.
std::atomic_flag ringLock = ATOMIC_FLAG_INIT;

constexpr VoiceSlot FREE_SLOT = {-1, 0, 65535, 0};

bool validSound(int32_t sound)
{
    return (uint32_t)sound <= (uint32_t)g_highestSoundIdx && g_highestSoundIdx < MAXSOUNDS;
}

bool validSprite(int32_t sprite)
{
    return (uint32_t)sprite < (uint32_t)MAX_SPRITES;
}

bool validSector(int32_t sector)
{
    return sector >= 0 && sector < sectorCount && sector < MAX_SECTORS;
}

PlayerState *viewedPlayer(void)
{
    return (uint32_t)g_viewPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
}

PlayerState *localPlayer(void)
{
    return (uint32_t)g_myPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
}

// The player number a player sprite carries in its y velocity.
int32_t spritePlayer(const Sprite &s)
{
    // Values above 15, negative ones included after the cast, count as player 0.
    uint16_t n = (uint16_t)s.vely;
    return n > 15 ? 0 : n;
}

bool isAmbient(const Sprite &s)
{
    return s.picnum == MUSICANDSFX;
}

// Lifts a counter into the locked range, then counts voices: 0 and 199 become 200, 200 becomes
// 201. 255 wraps to 0 and so comes out as 200 too, never as an unlocked value.
uint8_t raisedCounter(uint8_t c)
{
    uint8_t next = (uint8_t)(c + 1);
    return next < 200 ? 200 : next;
}

void mixerFailed(void)
{
    g_soundErrorCode = FxMixerError;
}

// Rounds a 16.16 angle to the nearest whole unit, halves away from zero.
int32_t roundAngle(int32_t angle)
{
    // 64 bits leave room for the added half near the ends of the range. 98304 (1.5) gives 2 and
    // -98304 gives -2.
    int64_t a = angle;
    return (int32_t)(a >= 0 ? (a + 32768) >> 16 : -((-a + 32768) >> 16));
}

int32_t randomPitch(const SoundRecord &s)
{
    // Equal bounds must leave here, since the span below would be 0 and the remainder undefined.
    // The bounds may come in either order; the lower can be drawn, the upper cannot: -100 and 100
    // give -100 to 99.
    if (s.pitchLow == s.pitchHigh)
        return s.pitchLow;
    int32_t low = std::min(s.pitchLow, s.pitchHigh);
    int32_t span = std::abs(s.pitchHigh - s.pitchLow);
    return low + rand() % span;
}

int32_t clampDistance(int64_t d)
{
    return (int32_t)std::min<int64_t>(d, INT32_MAX);
}

// The 3D approximate distance over 64-bit differences; the z difference counts a sixteenth.
int64_t approxDistance(int64_t dx, int64_t dy, int64_t dz)
{
    // The largest part less a sixteenth, plus three eighths of the other two. Differences of 1600,
    // 800 and 0 give 1600 - 100 + 200 + 100 = 1800, where the exact length is about 1789.
    int64_t a = std::llabs(dx), b = std::llabs(dy), c = std::llabs(dz >> 4);
    int64_t m = std::max({a, b, c});
    int64_t s = a + b + c - m;
    return m - (m >> 4) + (s >> 2) + (s >> 3);
}

bool invalidWarning(int32_t sound)
{
    if (!validSound(sound) || !g_sounds[sound].fileName || !g_sounds[sound].data)
    {
        osdWriteFormatted("WARNING: invalid sound #%d\n", sound);
        return true;
    }
    return false;
}
} // namespace

uint32_t S_RingWriteCount(void)
{
    return ringWrite.load();
}

uint32_t S_RingReadCount(void)
{
    return ringRead.load(std::memory_order_relaxed);
}

// Values of 0 and up are sound * 8 + slot, negative ones a taunt lump's number negated. Music ends
// are dropped because they hold no slot.
void S_VoiceFinished(int32_t value)
{
    if (value == MUSIC_CALLBACK)
        return;
    while (ringLock.test_and_set(std::memory_order_acquire))
    {
    }
    uint32_t w = ringWrite.load(std::memory_order_relaxed);
    ring[w % RING_SIZE] = value;
    // Release order publishes the entry before the new count; S_Cleanup's acquire load then never
    // sees a count whose entry is not yet written.
    ringWrite.fetch_add(1, std::memory_order_release);
    ringLock.clear(std::memory_order_release);
}

void S_DiscardFinishedVoices(void)
{
    ringRead.store(ringWrite.load(std::memory_order_acquire), std::memory_order_relaxed);
}

// Undoes what each start did, one entry at a time. It must run on the game thread, as it changes
// slots and counters without a lock.
void S_Cleanup(void)
{
    uint32_t end = ringWrite.load(std::memory_order_acquire);
    uint32_t read = ringRead.load(std::memory_order_relaxed);
    while (read < end)
    {
        int32_t entry = ring[read % RING_SIZE];
        ringRead.store(++read, std::memory_order_relaxed);
        if (entry < 0)
        {
            // A taunt has no slot, only a lock byte. It is lowered from 200 or more, so it stops
            // at 199, where the lump is unlocked.
            uint8_t *lock = Rts_LumpLock(-entry);
            if (lock && *lock >= 200)
                (*lock)--;
            continue;
        }
        // Splits the value the start passed: 203 is sound 25, slot 3.
        int32_t sound = entry >> 3, slotIndex = entry & 7;
        if (sound >= MAXSOUNDS)
            continue;
        SoundRecord &s = g_sounds[sound];
        if (s.voiceCount > 8)
            osdWriteFormatted("^10^S0S_Cleanup(): num exceeds MAXSOUNDINSTANCES! g_sounds[%d].num %d wtf?\n", sound,
                              s.voiceCount);
        if (s.voiceCount > 0)
            s.voiceCount--;
        VoiceSlot &slot = s.slots[slotIndex];
        // The owner is looked up before the slot is cleared below. For an ambient emitter with a
        // lotag up to 998, in a sector with a lotag up to 2, the first script word goes back to 0.
        if (validSprite(slot.owner))
        {
            const Sprite &owner = spriteArray[slot.owner];
            if (isAmbient(owner) && owner.lotag <= 998 && validSector(owner.sectnum) &&
                sectorArray[owner.sectnum].lotag <= 2)
                g_actor[slot.owner].scriptWord[0] = 0;
        }
        slot = FREE_SLOT;
        g_soundLocks[sound]--;
    }
}

// Looks for a free slot, drains the ring and looks again, and only then evicts. The victim is the
// voice with the greatest distance, among equals the one with the most updates: of distances 300
// and 144, the 300 goes. The caller must have checked the sound number.
int32_t S_AcquireVoiceSlot(int32_t sound)
{
    SoundRecord &s = g_sounds[sound];
    for (int32_t i = 0; i < 8; i++)
        if (s.slots[i].voice <= 0)
            return i;
    S_Cleanup();
    int32_t pick = 0;
    for (int32_t i = 0; i < 8; i++)
    {
        if (s.slots[i].voice <= 0)
            return i;
        const VoiceSlot &a = s.slots[i], &b = s.slots[pick];
        if (a.distance > b.distance || (a.distance == b.distance && a.updateCount > b.updateCount))
            pick = i;
    }
    if (MV_IsVoiceActive(s.slots[pick].voice) && MV_StopVoiceByHandle(s.slots[pick].voice) != 0)
        mixerFailed();
    // Takes in the end of the voice just stopped before the caller fills the slot; left in the
    // ring, it would later free the new voice's slot.
    S_Cleanup();
    return pick;
}

// Plays without a position or an owner. Returns the mixer handle, or -1 when the sound is refused
// or fails to start.
int32_t S_PlayGlobalSound(int32_t sound)
{
    if (!g_settings.snd_enabled)
        return -1;
    if (invalidWarning(sound))
        return -1;
    SoundRecord &s = g_sounds[sound];
    if (((s.flags & SOUND_SPEECH) && !(g_settings.snd_speech & 1)) ||
        ((s.flags & SOUND_PARENTAL) && g_settings.parentalLock))
        return -1;
    if (!MV_CanPlayAtPriority(s.priority))
        return -1;
    int32_t pitch = randomPitch(s);
    // Raised before the slot search, whose draining may lower it, so the data stay locked until
    // the mixer has them. A failed start takes the step back.
    g_soundLocks[sound] = raisedCounter(g_soundLocks[sound]);
    int32_t slot = S_AcquireVoiceSlot(sound);
    int32_t handle;
    if (s.flags & SOUND_LOOP)
        handle = Fx_PlaySample(s.data, (uint32_t)s.size, 0, -1, pitch, 111, 111, 111, s.size, s.volumeScale,
                               sound * 8 + slot);
    else
        handle =
            Fx_PlaySample3D(s.data, (uint32_t)s.size, -1, pitch, 0, 144, s.priority, s.volumeScale, sound * 8 + slot);
    if (handle <= 0)
    {
        g_soundLocks[sound]--;
        return -1;
    }
    // A voice that has already ended does no harm here: its entry waits in the ring until the next
    // drain, when the slot is filled.
    s.voiceCount++;
    // 144 is the nearest distance, so this voice is the last choice for eviction. Without an owner
    // the per-frame update leaves it alone.
    s.slots[slot] = {-1, (int16_t)handle, 144, 0};
    return handle;
}

int32_t S_ListenerDistance(int32_t sprite, int32_t sound, int32_t listenerSector, int32_t listenerAngle,
                           const int32_t *listener, const int32_t *source, int32_t *distance, int32_t *angle)
{
    const Sprite &sp = spriteArray[sprite];
    const SoundRecord &s = g_sounds[sound];
    int64_t d = 0;
    int32_t a = 0;
    // The viewed player's own sprite keeps distance 0 and angle 0, so its sounds come from
    // straight ahead.
    if (!(sp.picnum == APLAYER && spritePlayer(sp) == g_viewPlayer))
    {
        // Two 32-bit coordinates can lie further apart than 32 bits hold, hence the wide
        // differences; the clamp serves only the angle function.
        int64_t dx = (int64_t)listener[0] - source[0], dy = (int64_t)listener[1] - source[1];
        int64_t dz = (int64_t)listener[2] - source[2];
        int32_t cx = (int32_t)std::clamp<int64_t>(dx, INT32_MIN + 1, INT32_MAX);
        int32_t cy = (int32_t)std::clamp<int64_t>(dy, INT32_MIN + 1, INT32_MAX);
        a = (listenerAngle - geomVectorAngle(cx, cy)) & 2047;
        d = approxDistance(dx, dy, dz);
        // An ambient emitter's hitag scales its reach: with 8191 the factor is 16384 / 8192 = 2,
        // so 5000 counts as 10000. The added 1 keeps the divisor above 0.
        if (!(s.flags & SOUND_GLOBAL) && isAmbient(sp) && sp.lotag < 999 && validSector(sp.sectnum) &&
            (sectorArray[sp.sectnum].lotag & 0xff) < 9)
            d = d * 16384 / ((int64_t)(uint16_t)sp.hitag + 1);
    }
    // An offset that takes the distance below 0 leaves 0. Otherwise a blocked line of sight adds a
    // quarter or a thirty-second, by game: 8000 becomes 10000 or 8250. Ambient emitters, distance
    // 0 and an invalid sector on either side skip that test.
    d += s.distanceOffset;
    if (d < 0)
        d = 0;
    else if (validSector(listenerSector) && d != 0 && !isAmbient(sp) && validSector(sp.sectnum) &&
             !engineLineOfSight(listener[0], listener[1], listener[2] - 6144, (int16_t)listenerSector, sp.x, sp.y,
                                sp.z - 6144, sp.sectnum))
        d += (GameFlags & GAMEBIT_GT) ? d >> 2 : d >> 5;
    int32_t explosion = 0;
    if ((uint32_t)sound < (uint32_t)MAXSOUNDS)
    {
        // Going through the label defaults finds these sounds even when scripts have given them
        // other numbers.
        int16_t def = g_dynamicSoundMap[sound];
        if (def == 9 || def == 14 || def == 17)
        {
            explosion = 1;
            // 6144 is below LOUDEST, so the lower limit at the end turns every explosion into
            // 9216, however far away it is.
            d = std::min<int64_t>(d, 6144);
        }
    }
    // Global sounds report 9216 flat, others at least that: 5000 becomes 9216, 20000 stays. The
    // angle is kept in both cases.
    int32_t out = clampDistance(d);
    *distance = (s.flags & SOUND_GLOBAL) ? LOUDEST : std::max(out, LOUDEST);
    *angle = a;
    return explosion;
}

// Plays a sound from a point in the world on behalf of a sprite. The checks come first because
// none of them has to be undone; from the raised counter on, each failing path must lower it
// again.
int32_t S_PlaySpatialSound(int32_t sound, int32_t sprite, const int32_t *position)
{
    if (!g_settings.snd_enabled)
        return -1;
    if (invalidWarning(sound))
        return -1;
    SoundRecord &s = g_sounds[sound];
    if ((s.flags & SOUND_PARENTAL) && g_settings.parentalLock)
        return -1;
    if (!validSprite(sprite))
        return -1;
    PlayerState *me = localPlayer();
    if (me && (me->modeFlags & PLAYERMODE_MENU))
        return -1;
    if (!MV_CanPlayAtPriority(s.priority))
        return -1;
    if (me && me->exitCountdown >= 1 && me->exitCountdown <= 78)
        return -1;
    const Sprite &sp = spriteArray[sprite];
    if (s.flags & SOUND_SPEECH)
    {
        bool other = (Game_IsNetworkGame() || g_settings.playerCount > 1) && sp.picnum == APLAYER &&
                     spritePlayer(sp) != g_viewPlayer;
        // Bit 4 of the speech setting admits other players' speech in a game with several players,
        // bit 1 the rest.
        if (!(g_settings.snd_speech & (other ? 4 : 1)))
            return -1;
        // Only one speech sound plays at a time, whichever sound it is. An ended one still blocks
        // until S_Cleanup has lowered its count.
        for (int32_t i = 0; i <= g_highestSoundIdx; i++)
            if ((g_sounds[i].flags & SOUND_SPEECH) && g_sounds[i].voiceCount > 0)
                return -1;
    }
    if ((s.flags & 0x80) && !(s.flags & SOUND_SPEECH))
    {
        int32_t handle = S_PlayGlobalSound(sound);
        if (handle <= 0)
            return -1;
        // The global start left the slot without an owner; entering the sprite lets
        // S_StopSoundVoices find this voice by it.
        for (VoiceSlot &slot : s.slots)
            if (slot.voice == handle)
            {
                slot.owner = (int16_t)sprite;
                break;
            }
        return handle;
    }
    const SoundListener &view = g_soundListener;
    int32_t listener[3] = {view.x, view.y, view.z};
    int32_t distance, angle;
    int32_t explosion = S_ListenerDistance(sprite, sound, (int16_t)view.sector, roundAngle(view.angle), listener,
                                           position, &distance, &angle);
    int32_t pitch = randomPitch(s);
    PlayerState *viewed = viewedPlayer();
    if (viewed && viewed->soundPitch)
        pitch += viewed->soundPitch;
    bool underWater = viewed && validSector(viewed->sector) && sectorArray[viewed->sector].lotag == 2;
    // Under water an explosion is lowered by 1024 from its drawn pitch, while other sounds except
    // speech get a fixed -768 that replaces both the random pitch and the player's. A pitch of 100
    // becomes -924 or -768.
    if (explosion)
    {
        if (underWater)
            pitch -= 1024;
    }
    else
    {
        // Beyond 32767 a sound is not started, unless it is ambient, looped or marked as
        // far-reaching. Explosions do not come this way.
        if (distance > 32767 && !isAmbient(sp) && !(s.flags & (SOUND_LOOP | SOUND_FAR)))
            return -1;
        if (underWater && !(s.flags & SOUND_SPEECH))
            pitch = -768;
    }
    // A sprite that repeats a sound restarts it rather than doubling it. Ambient emitters keep the
    // voice they have.
    if (s.voiceCount > 0 && !isAmbient(sp))
        S_StopSoundVoices(sound, sprite);
    g_soundLocks[sound] = raisedCounter(g_soundLocks[sound]);
    int32_t slot = S_AcquireVoiceSlot(sound);
    // Whatever still plays now belongs to another sprite or an ambient emitter, and a looped sound
    // is not started a second time beside it.
    if ((s.flags & (SOUND_LOOP | SOUND_ONCE)) == (SOUND_LOOP | SOUND_ONCE) && s.voiceCount > 0)
    {
        g_soundLocks[sound]--;
        return -1;
    }
    int32_t handle;
    // The mixer gets 128 angle steps a turn and the distance in units of 64, so 9216 becomes 144.
    // Loops of ordinary sprites take the other branch, where distance sets the volume and the
    // angle is not used.
    if ((isAmbient(sp) && sp.lotag < 999) || !(s.flags & SOUND_LOOP))
        handle = Fx_PlaySample3D(s.data, (uint32_t)s.size, (s.flags & SOUND_LOOP) ? 0 : -1, pitch, angle >> 4,
                                 distance >> 6, s.priority, s.volumeScale, sound * 8 + slot);
    else
        handle = Fx_PlaySample(s.data, (uint32_t)s.size, 0, -1, pitch, distance >> 6, distance >> 6, 0, s.priority,
                               s.volumeScale, sound * 8 + slot);
    if (handle <= 0)
    {
        g_soundLocks[sound]--;
        return -1;
    }
    s.voiceCount++;
    s.slots[slot] = {(int16_t)sprite, (int16_t)handle, (uint16_t)(distance >> 6), 0};
    return handle;
}

// Stops the sound's voices owned by the sprite, or all of them for -1. Each pass searches afresh,
// since draining the ring changes the slots, and 64 passes are the limit.
void S_StopSoundVoices(int32_t sound, int32_t sprite)
{
    if (!validSound(sound))
        return;
    SoundRecord &s = g_sounds[sound];
    for (int32_t guard = 0; guard < 64; guard++)
    {
        int32_t found = -1;
        for (int32_t i = 0; i < 8 && found < 0; i++)
            if (s.slots[i].voice > 0 && (sprite == -1 || s.slots[i].owner == sprite))
                found = i;
        if (found < 0)
            return;
        int32_t handle = s.slots[found].voice;
        if (MV_StopVoiceByHandle(handle) != 0)
        {
            // A voice the mixer no longer knows reports nothing: free its slot here or the loop never ends.
            mixerFailed();
            S_Cleanup();
            // The drain may have freed the slot already; comparing the handle keeps the counts
            // from being lowered twice for one voice.
            if (s.slots[found].voice == handle)
            {
                s.slots[found] = FREE_SLOT;
                if (s.voiceCount > 0)
                    s.voiceCount--;
                g_soundLocks[sound]--;
            }
            continue;
        }
        S_Cleanup();
    }
}

// Changes one voice only: the first slot owned by the sprite, or for -1 the first one playing.
void S_ChangeSoundPitch(int32_t sound, int32_t sprite, int32_t offset)
{
    if (!validSound(sound) || g_sounds[sound].voiceCount <= 0)
        return;
    SoundRecord &s = g_sounds[sound];
    int32_t found = -1;
    for (int32_t i = 0; i < 8 && found < 0; i++)
        if (sprite == -1 ? s.slots[i].voice > 0 : s.slots[i].owner == sprite)
            found = i;
    if (found < 0)
        return;
    int32_t handle = s.slots[found].voice;
    if (handle <= 0)
    {
        if (sprite >= 0)
            osdWriteFormatted("^10^S0S_ChangeSoundPitch(): bad voice %d for sound ID %d!\n", handle, sound);
        return;
    }
    // A voice that has ended but is not yet drained still has its handle here; it is skipped, not
    // taken for a mixer error.
    if (MV_IsVoiceActive(handle) && MV_SetVoicePitchOffset(handle, offset) != 0)
        mixerFailed();
}

// Leaves slots and counters as they are; S_Cleanup settles them as the ends come through the ring.
void S_SilenceAllVoices(void)
{
    if (MV_StopAllVoices() != 0)
        mixerFailed();
}

int32_t S_IsSoundActive(int32_t sprite, int32_t sound)
{
    if (!validSound(sound))
        return 0;
    // Loading leaves the counter at 200, so a value above that means at least one start on top.
    if (sprite == -1)
        return g_soundLocks[sound] > 200;
    return g_sounds[sound].voiceCount != 0;
}

void S_SetSoundsPaused(int32_t flag)
{
    // A repeated call with the same state does not reach the mixer.
    if ((uint8_t)flag == g_soundsPaused)
        return;
    g_soundsPaused = (uint8_t)flag;
    for (int32_t i = 0; i <= g_highestSoundIdx && i < MAXSOUNDS; i++)
        for (const VoiceSlot &slot : g_sounds[i].slots)
            if (slot.voice > 0 && MV_SetVoicePaused(slot.voice, flag) != 0)
                mixerFailed();
}

void S_UpdatePositionalVoices(void)
{
    // Comes before the early return, so ended voices are freed outside a running game as well.
    S_Cleanup();
    PlayerState *me = localPlayer();
    if (!me || !(me->modeFlags & (PLAYERMODE_DEMO | PLAYERMODE_GAME)))
        return;
    S_AdvanceCdTrackIfDone();
    g_ambientVoiceCount = 0;
    const SoundListener &view = g_soundListener;
    int32_t listener[3] = {view.x, view.y, view.z};
    int32_t sector = view.sector, angle = roundAngle(view.angle);
    // A camera sprite replaces the whole listening point. Its angle is already in whole units,
    // unlike the view's 16.16 angle.
    if (validSprite(view.cameraSprite))
    {
        const Sprite &cam = spriteArray[view.cameraSprite];
        listener[0] = cam.x;
        listener[1] = cam.y;
        listener[2] = cam.z;
        sector = cam.sectnum;
        angle = cam.ang;
    }
    // With -1 the distance function leaves out the line-of-sight test.
    if (!validSector(sector))
        sector = -1;
    for (int32_t i = 0; i <= g_highestSoundIdx && i < MAXSOUNDS; i++)
    {
        SoundRecord &s = g_sounds[i];
        if (!s.voiceCount)
            continue;
        for (VoiceSlot &slot : s.slots)
        {
            if (!validSprite(slot.owner) || slot.voice <= 0 || !MV_IsVoiceActive(slot.voice))
                continue;
            const Sprite &owner = spriteArray[slot.owner];
            int32_t source[3] = {owner.x, owner.y, owner.z};
            int32_t distance, relative;
            // The same calculation as at the start, so a voice does not jump in volume on its
            // first update.
            S_ListenerDistance(slot.owner, i, sector, angle, listener, source, &distance, &relative);
            if (isAmbient(owner) && owner.lotag <= 998)
                g_ambientVoiceCount++;
            if (MV_PlaceVoice3D(slot.voice, relative >> 4, distance >> 6) != 0)
                mixerFailed();
            // These two values are what S_AcquireVoiceSlot compares when all eight slots are
            // taken.
            slot.distance = (uint16_t)(distance >> 6);
            slot.updateCount++;
        }
    }
}

// Returns the number of bytes read, 0 for an undefined sound, a file not found or a failed
// allocation.
int32_t S_CacheSoundData(int32_t sound)
{
    if (!validSound(sound) || !g_sounds[sound].fileName)
        return 0;
    SoundRecord &s = g_sounds[sound];
    GroupHandle handle = S_OpenSoundFile(s.fileName, 0, 0);
    if (handle < 0)
    {
        osdWriteFormatted("^21Sound %s(#%d) not found!\n", s.fileName, sound);
        return 0;
    }
    int32_t length = groupFileLength(handle);
    // Set before the block is requested, because the cache is handed this byte as the block's lock
    // and must not reclaim it during the read.
    g_soundLocks[sound] = 200;
    s.size = length;
    allocateBlock((void **)&s.data, length, &g_soundLocks[sound]);
    int32_t got = s.data ? kread(handle, s.data, length) : 0;
    groupFileClose(handle);
    return got;
}

void S_LoadAllSounds(void)
{
    int32_t count = 0;
    for (int32_t i = 0; i <= g_highestSoundIdx && i < MAXSOUNDS; i++)
    {
        // Data still in memory are kept, which spares a restart of the sound device from reading
        // them again.
        if (g_sounds[i].data)
            continue;
        count++;
        // Every eighth number tried, undefined ones included, lets the system and the network be
        // served during a long load.
        if (count % 8 == 0)
        {
            sysProcessEvents();
            Net_PollNetwork();
        }
        S_CacheSoundData(i);
    }
}

void S_PlayMenuOpenSound(void)
{
    if (GameFlags & GAMEBIT_GT)
    {
        S_PlayGlobalSound(390);
        return;
    }
    const int32_t sounds[17] = {LASERTRIP_EXPLODE, BRAX_GRUNT,      BRAX_LAND_HURT,  CHAINGUN_FIRE,    SQUISHED,
                                KICK_HIT,          PISTOL_RICOCHET, PISTOL_BODYHIT,  PISTOL_FIRE,      SHOTGUN_FIRE,
                                BOS1_WALK,         RPG_EXPLODE,     PIPEBOMB_BOUNCE, PIPEBOMB_EXPLODE, NITEVISION_ONOFF,
                                RPG_SHOOT,         SELECT_WEAPON};
    // Walks through the table in order and starts over after 17 openings. The counter moves on
    // even when the sound is then refused.
    int32_t pick = sounds[g_menuSoundCounter % 17];
    g_menuSoundCounter++;
    if (pick != -1)
        S_PlayGlobalSound(pick);
}

void S_AnnounceMusic(void)
{
    if ((uint32_t)g_musicSlot >= (uint32_t)LEVEL_SLOTS)
        return;
    const char *name = g_levels[g_musicSlot].musicFileName;
    if (!name)
        return;
    // The quote's buffer has to exist before the text is printed into it.
    Con_EnsureQuoteBuffer(26);
    // The name may be longer than the quote holds: the text is cut.
    snprintf(g_quotes[26], MAXQUOTELEN, "Playing %s", name);
    Text_ShowQuote(26, localPlayer());
}
