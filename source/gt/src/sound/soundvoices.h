// The game's voices: starting sounds globally or from the world, the voice slots with their eviction, the
// finished-voice ring the mixer fills, the per-frame panning, loading and the menu-open sound.
#pragma once

#include <cstdint>

// Where the drawn view hears from; the frame sets it before the per-frame update.
struct SoundListener
{
    int32_t x, y, z;
    int32_t angle;        // 16.16, 2048 units a turn
    int32_t sector;       // -1 none
    int32_t cameraSprite; // -1 none: the position above is used
};
extern SoundListener g_soundListener;

// The play counter of each sound, also its cache block's lock byte.
extern uint8_t g_soundLocks[4096];
// The default number of the label that holds each current sound number, 0 for none.
extern int16_t g_dynamicSoundMap[4096];
// Voices of ambient emitters heard in the last per-frame update.
extern int32_t g_ambientVoiceCount;
extern uint8_t g_soundsPaused;
extern uint32_t g_menuSoundCounter;

int32_t S_PlayGlobalSound(int32_t sound);
int32_t S_PlaySpatialSound(int32_t sound, int32_t sprite, const int32_t *position);
void S_StopSoundVoices(int32_t sound, int32_t sprite);
void S_ChangeSoundPitch(int32_t sound, int32_t sprite, int32_t offset);
void S_SilenceAllVoices(void);
int32_t S_IsSoundActive(int32_t sprite, int32_t sound);
int32_t S_AcquireVoiceSlot(int32_t sound);
// The explosion flag; the distance and the relative angle 0..2047 through the out arguments.
int32_t S_ListenerDistance(int32_t sprite, int32_t sound, int32_t listenerSector, int32_t listenerAngle,
                           const int32_t *listener, const int32_t *source, int32_t *distance, int32_t *angle);
// The mixer's finished-voice callback (any thread).
void S_VoiceFinished(int32_t value);
void S_SetSoundsPaused(int32_t flag);
int32_t S_CacheSoundData(int32_t sound);
void S_LoadAllSounds(void);
void S_PlayMenuOpenSound(void);
// Shows "Playing" with the music file of the current music slot to the local player.
void S_AnnounceMusic(void);
// Drops ring entries not yet drained (start-up does before it frees the slots).
void S_DiscardFinishedVoices(void);
// The ring's counters, for tests.
uint32_t S_RingWriteCount(void);
uint32_t S_RingReadCount(void);
