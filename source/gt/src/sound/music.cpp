// The game's music: slots, CD tracks, user maps' songs, the one running source and the replacement files.
#include "music.h"

#include "consolecmds.h"
#include "funckeys.h"
#include "fx.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levels.h"
#include "mixer.h"
#include "osd.h"
#include "playerstate.h"
#include "rts.h"
#include "settings.h"
#include "sounds.h"
#include "soundvoices.h"
#include "util.h"

#if THORNVEL_GL
#include "sdlmusic.h"
#else
#include "adlib.h"
#include "midi.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Turns a level slot, a CD track number or a file name into the one song that plays. The slot and
// track routines end in S_PlayMusic, which opens the file or a replacement, reads it whole into
// memory and picks the MIDI driver or a digital voice by the first four bytes. The loaded bytes,
// the voice handle and its active flag are the shared state that halting, pausing, seeking and
// volume changes act on. S_PlayMusic starts the new source before it stops the other one and frees
// the old bytes, and that order lets a failed start leave the earlier song alone.
int32_t g_cdMusicTrack = 0;
int32_t g_musicSlot = -1;
int32_t g_musicVoice = -1;
uint8_t g_musicVoiceActive = 0;
uint8_t g_musicPaused = 0;

namespace
{

constexpr int32_t MUSIC_CALLBACK = -65536;
constexpr int32_t MAP_NAME_SIZE = 256;

// The file whose song or voice plays; lives from one successful S_PlayMusic to the next or to S_HaltMusic.
struct MusicFile
{
    // Owned here and released with free once its source is stopped or replaced; null means no song
    // is loaded, which S_IsMusicFilePlaying relies on.
    uint8_t *data = nullptr;
    int32_t size = 0;
    // The voice that plays is a CD track, which the per-frame update moves on when it ends.
    uint8_t cdTrack = 0;
} music;

void mixerFailed(void)
{
    g_soundErrorCode = FxMixerError;
}

// Both tests are needed: the flag is 0 while MIDI plays, and a handle of 0 or -1 names no voice,
// so callers can skip the mixer call in either case.
bool digitalVoice(void)
{
    return g_musicVoiceActive && g_musicVoice > 0;
}

// The handle is forgotten even when the mixer fails to stop it, so no later call works on a stale
// voice; the failure is left in g_soundErrorCode.
void stopDigitalVoice(void)
{
    if (digitalVoice() && MV_StopVoiceByHandle(g_musicVoice) != 0)
        mixerFailed();
    g_musicVoice = -1;
    g_musicVoiceActive = 0;
}

void haltMidi(void)
{
    MUSIC_HaltSong();
}

bool validSlot(int32_t slot)
{
    // The unsigned cast lets one comparison reject negatives too: -1 becomes 4294967295.
    return (uint32_t)slot < (uint32_t)LEVEL_SLOTS;
}

void recordSlot(int32_t slot)
{
    g_musicSlot = slot;
    // A slot is episode x 64 + level, so slot 130 is stored as episode 2, level 2. Callers check
    // the slot first.
    g_settings.musicEpisode = slot >> 6;
    g_settings.musicLevel = slot & 63;
}

// Tries the name itself, the mod directory first.
GroupHandle openName(const char *name, int32_t mode)
{
    return groupFileOpenModDirFirst(name, mode);
}

} // namespace

GroupHandle S_ProbeFlacOgg(char *buffer, int32_t position, int32_t mode)
{
    // sizeof(".flac") is 6 with the terminator and covers the shorter ".ogg" too, so the last
    // position accepted is 1018.
    if (!snd_tryformats || position < 0 || position + (int32_t)sizeof(".flac") > MUSIC_PROBE_NAME_SIZE)
        return -1;
    for (const char *extension : {".flac", ".ogg"})
    {
        memcpy(buffer + position, extension, strlen(extension) + 1);
        GroupHandle h = openName(buffer, mode);
        if (h >= 0)
            return h;
    }
    return -1;
}

// Rewrites the buffer in place. "song.mid" is tried as "song_mid.flac" and "song_mid.ogg", then,
// with flags set, as "song.flac" and "song.ogg". A name without a dot gets its extension appended,
// and only with flags set.
GroupHandle S_ProbeAlternateName(char *buffer, int32_t mode, int32_t flags)
{
    char *dot = strrchr(buffer, '.');
    const int32_t end = (int32_t)strnlen(buffer, MUSIC_PROBE_NAME_SIZE);
    int32_t stem = end;
    if (dot)
    {
        stem = (int32_t)(dot - buffer);
        *dot = '_';
        GroupHandle h = S_ProbeFlacOgg(buffer, end, mode);
        if (h >= 0)
            return h;
    }
    if (!flags)
        return -1;
    return S_ProbeFlacOgg(buffer, stem, mode);
}

GroupHandle S_OpenSoundFile(const char *name, int32_t mode, int32_t flags)
{
    if (!name)
        return -1;
    // The plain file is opened first because its handle tells which group it came from, and it is
    // the fallback when no replacement opens. One handle at most is left open for the caller.
    GroupHandle plain = openName(name, mode);
    char buffer[MUSIC_PROBE_NAME_SIZE];
    GroupHandle found = -1;
    // A name that does not fit a probe buffer is skipped, never cut: a cut name could open another file.
    if (snprintf(buffer, sizeof(buffer), "%s", name) < (int)sizeof(buffer) - 8)
        found = S_ProbeAlternateName(buffer, mode, flags);
    const char *group = plain >= 0 ? groupNameOfHandle(plain) : nullptr;
    if (found < 0 && group)
    {
        const char *dot = strrchr(group, '.');
        const int stem = dot ? (int)(dot - group) : (int)strlen(group);
        // A file "a.mid" from "stuff.grp" is looked for under "music/stuff/a.mid" and its
        // variants. The buffer is formatted anew for each place because the probes have
        // overwritten it.
        if (snprintf(buffer, sizeof(buffer), "music/%.*s/%s", stem, group, name) < (int)sizeof(buffer) - 8)
            found = S_ProbeAlternateName(buffer, mode, flags);
    }
    if (found < 0 && snprintf(buffer, sizeof(buffer), "music/%s", name) < (int)sizeof(buffer) - 8)
        found = S_ProbeAlternateName(buffer, mode, flags);
    if (found < 0)
        return plain;
    if (plain >= 0)
        groupFileClose(plain);
    return found;
}

int32_t S_PlayMusic(const char *name, int32_t loop)
{
    GroupHandle h = S_OpenSoundFile(name, 0, 1);
    if (h < 0)
    {
        osdWriteFormatted("^10^S0S_PlayMusic(): error: can't open \"%s\" for playback!\n", name ? name : "");
        return 2;
    }
    const int32_t size = groupFileLength(h);
    // The "MThd" comparison below reads four bytes, so anything shorter is refused here.
    if (size < 4)
    {
        osdWriteFormatted("^10^S0S_PlayMusic(): error: empty music file \"%s\"\n", name);
        groupFileClose(h);
        return 3;
    }
    uint8_t *data = (uint8_t *)memoryAllocAligned((size_t)size);
    const int32_t got = kread(h, data, size);
    if (got != size)
    {
        osdWriteFormatted("^10^S0S_PlayMusic(): error: read %d bytes from \"%s\", expected %d\n", got, name, size);
        groupFileClose(h);
        free(data);
        return 4;
    }
    groupFileClose(h);

    if (!memcmp(data, "MThd", 4))
    {
        if (MUSIC_PlaySong(data, size, loop) != 0)
        {
            free(data);
            return 5;
        }
        // Only the digital side is stopped; haltMidi here would end the song that has just
        // started.
        stopDigitalVoice();
    }
    else
    {
        // A digital song always loops whole; the loop flag is the MIDI sequencer's.
        const int32_t volume = g_settings.mus_volume;
        const int32_t handle = Fx_PlaySample(data, (uint32_t)size, 0, 0, 0, volume, volume, volume,
                                             MIXER_MUSIC_PRIORITY, VOICE_VOLUME_UNITY, MUSIC_CALLBACK);
        if (handle <= 0)
        {
            free(data);
            return 5;
        }
        // A voice that ended by itself may have handed its handle on to the new one: that one plays on.
        if (g_musicVoice != handle)
            stopDigitalVoice();
        // MIDI is silenced only once the new voice exists, so a refused digital song leaves a MIDI
        // song playing.
        haltMidi();
        g_musicVoice = handle;
        g_musicVoiceActive = 1;
    }
    // The old bytes go last, after their source has been stopped or replaced. The track mark is
    // cleared for every song; S_PlayCdTrack sets it again afterwards.
    free(music.data);
    music.data = data;
    music.size = size;
    music.cdTrack = 0;
    return 0;
}

int32_t S_StartLevelMusic(int32_t slot)
{
    // In GT this reports failure for every slot, so S_LevelMusicOrSilence halts whatever plays
    // there, a CD track included.
    if (Game_IsGt())
        return 1;
    // Slots come from savegames and network options too: anything outside the records plays nothing.
    if (!validSlot(slot) || !g_levels[slot].musicFileName)
        return 1;
    // With music off nothing is loaded, yet the slot is still recorded, so S_ResumeContextMusic
    // can start it later. A failed start returns before recording, and g_musicSlot keeps naming
    // the earlier slot.
    if (g_settings.mus_enabled && S_PlayMusic(g_levels[slot].musicFileName, 1) != 0)
        return 1;
    recordSlot(slot);
    return 0;
}

int32_t S_StartSpecialMusic(int32_t slot)
{
    return S_StartLevelMusic(slot);
}

int32_t S_LevelMusicOrSilence(int32_t slot)
{
    const int32_t result = S_StartLevelMusic(slot);
    if (result != 0)
    {
        S_HaltMusic();
        if (validSlot(slot))
            recordSlot(slot);
    }
    return result;
}

int32_t S_SpecialMusicOrSilence(int32_t slot)
{
    return S_LevelMusicOrSilence(slot);
}

void S_ResumeContextMusic(void)
{
    const PlayerState *me = (uint32_t)g_myPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
    // With no slot recorded yet, g_musicSlot is -1 and this call only halts the music.
    if (g_settings.demoMode != 2 && me && (me->modeFlags & PLAYERMODE_GAME))
        S_LevelMusicOrSilence(g_musicSlot);
    else
        S_SpecialMusicOrSilence(MUSIC_SLOT_MENU);
}

int32_t S_IsMusicFilePlaying(int32_t slot)
{
    // The slot alone proves nothing, since it stays recorded after S_HaltMusic or a failed start;
    // loaded bytes are required too. Two different slots that share a file name count as the same
    // song.
    if (!music.data || !validSlot(slot) || !validSlot(g_musicSlot))
        return 0;
    const char *now = g_levels[g_musicSlot].musicFileName, *next = g_levels[slot].musicFileName;
    return now && next && !strcmp(now, next);
}

void S_HaltMusic(void)
{
    g_musicPaused = 0;
    stopDigitalVoice();
    haltMidi();
    // Freed only after both sources have been told to stop. g_musicSlot is kept, so the same slot
    // can be started again.
    free(music.data);
    music.data = nullptr;
    music.size = 0;
    music.cdTrack = 0;
}

void S_StopMusicDevice(void)
{
    S_HaltMusic();
#if !THORNVEL_GL
    MIDI_StopSong();
#endif
}

int32_t S_PlayCdTrack(int32_t track)
{
    // Halting first means a track that cannot start leaves silence, unlike a failed S_PlayMusic.
    // It also clears the track mark, which keeps the per-frame update from retrying every frame.
    S_HaltMusic();
    g_cdMusicTrack = track == -1 ? g_cdMusicTrack + 1 : track;
    // Asking for -1 after track 9 gives 10, which was not asked for by number, so it wraps to 2;
    // after 10 it gives 11 and wraps as well. An explicit 10 passes.
    if ((g_cdMusicTrack < 2 || g_cdMusicTrack > 9) && !(track == 10 && g_cdMusicTrack == 10))
        g_cdMusicTrack = 2;
    if (!g_settings.mus_enabled)
        return 0;
    char name[16];
    snprintf(name, sizeof(name), "track%.2d.ogg", g_cdMusicTrack);
    const int32_t result = S_PlayMusic(name, 0);
    // Set after the call because S_PlayMusic clears it.
    if (result == 0)
        music.cdTrack = 1;
    return result;
}

void S_MaybePlayCdTrack(int32_t track)
{
    if (Game_IsGt())
        S_PlayCdTrack(track);
}

void S_AdvanceCdTrackIfDone(void)
{
    // The mark limits this to tracks started by S_PlayCdTrack, so another song whose voice has
    // ended is not followed by a track.
    if (Game_IsGt() && music.cdTrack && g_musicVoice >= 0 && !MV_IsVoiceActive(g_musicVoice))
        S_PlayCdTrack(-1);
}

void S_SetMusicPaused(int32_t flag)
{
    if ((uint8_t)flag == g_musicPaused)
        return;
    // Without a digital voice the pause goes to the MIDI side, and the flag is kept even when no
    // song is loaded.
    if (!g_musicVoiceActive)
    {
        g_musicPaused = (uint8_t)flag;
#if THORNVEL_GL
        if (flag)
            MUSIC_PauseSong();
        else
            MUSIC_ResumeSong();
#else
        if (flag)
            MIDI_PauseSong();
        else
            MIDI_ContinueSong();
#endif
        return;
    }
    if (g_musicVoice <= 0)
        return;
    g_musicPaused = (uint8_t)flag;
    if (MV_SetVoicePaused(g_musicVoice, flag) != 0)
        mixerFailed();
}

void S_ApplyMusicVolume(int32_t volume)
{
    if (digitalVoice() && MV_SetVoicePan(g_musicVoice, volume, volume, volume) != 0)
        mixerFailed();
    // The driver is told the volume whichever source is playing.
    MUSIC_ApplyVolume(volume);
}

void S_SeekMusic(uint32_t position)
{
    if (digitalVoice() && MV_SeekVoice(g_musicVoice, position) != 0)
        mixerFailed();
}

// A result of 0 can mean the start of the song, no digital voice or a mixer error; only the error
// also sets g_soundErrorCode.
uint32_t S_TellMusic(void)
{
    uint32_t position = 0;
    if (digitalVoice() && MV_TellVoice(g_musicVoice, &position) != 0)
    {
        mixerFailed();
        return 0;
    }
    return position;
}

void S_MusicStartup(void)
{
#if THORNVEL_GL
    osdWriteFormatted("Initializing music...\n");
    // The second call runs only when the first one fails, which gives the driver one retry.
    if (MUSIC_Startup() != 0 && MUSIC_Startup() != 0)
    {
        osdWriteFormatted("S_MusicStartup(): failed initializing\n");
        return;
    }
    MUSIC_ApplyVolume(g_settings.mus_volume);
#else
    osdWriteFormatted("Initializing MIDI driver... ");
    const int32_t asked = g_settings.mus_device;
    bool automatic = false;
    if (MUSIC_Startup(asked) != 0)
    {
        // When the asked device fails, the driver is started once more with SOUND_DRIVER_NONE, and
        // the setting is then overwritten with the index AudDrv_MidiIndex reports.
        const int32_t result = MUSIC_Startup(SOUND_DRIVER_NONE);
        if (result != 0)
        {
            osdWriteFormatted("S_MusicStartup(): failed initializing: %s\n", MUSIC_DescribeError(result));
            return;
        }
        automatic = true;
    }
    if (automatic || asked == SOUND_DRIVER_NONE)
        g_settings.mus_device = AudDrv_MidiIndex();
    MUSIC_ApplyVolume(g_settings.mus_volume);

    GroupHandle h = groupFileOpen("b3ftimbr.tmb", 0);
    if (h < 0)
        return;
    const int32_t length = groupFileLength(h);
    // A bank shorter than the full table would be read past its end: the built-in bank stays then.
    if (length < FM_TIMBRE_BANK_BYTES)
        osdWriteFormatted("S_MusicStartup(): timbre bank \"b3ftimbr.tmb\" has %d bytes, %d needed: not used\n", length,
                          FM_TIMBRE_BANK_BYTES);
    else
    {
        uint8_t *bank = (uint8_t *)memoryAlloc(FM_TIMBRE_BANK_BYTES);
        // A longer file is accepted, but only its first FM_TIMBRE_BANK_BYTES are read.
        if (kread(h, bank, FM_TIMBRE_BANK_BYTES) == FM_TIMBRE_BANK_BYTES)
            AdLib_LoadTimbreBank(bank);
        free(bank);
    }
    groupFileClose(h);
#endif
}

void S_MusicForMapFile(char *buffer, const char *mapFile, int32_t slot)
{
    if (!validSlot(slot) || !buffer)
        return;
    LevelRecord &level = g_levels[slot];
    const char *found = nullptr;
    // The name, its new extension and the terminator must fit the 256 bytes; a longer name gets the default.
    const size_t length = mapFile ? strnlen(mapFile, MAP_NAME_SIZE) : MAP_NAME_SIZE;
    if (length + sizeof(".flac") <= (size_t)MAP_NAME_SIZE)
    {
        memcpy(buffer, mapFile, length + 1);
        pathNormalize(buffer, 0);
        char *dot = strrchr(buffer, '.');
        char *slash = strrchr(buffer, '/');
        // A dot before the last slash belongs to a directory: "maps.v2/arena" gets a new dot at
        // its end and becomes "maps.v2/arena.flac".
        if (!dot || (slash && slash > dot))
        {
            dot = buffer + strlen(buffer);
            dot[0] = '.';
            dot[1] = 0;
        }
        for (const char *extension : {"flac", "ogg", "mid"})
        {
            if ((size_t)(dot + 1 - buffer) + strlen(extension) + 1 > (size_t)MAP_NAME_SIZE)
                break;
            strcpy(dot + 1, extension);
            GroupHandle h = openName(buffer, 0);
            // Opening only proves that the file exists; the name is stored and S_PlayMusic opens
            // it again later.
            if (h >= 0)
            {
                groupFileClose(h);
                found = buffer;
                break;
            }
        }
    }
    if (!found)
        found = "dethtoll.mid";
    const size_t n = strlen(found) + 1;
    // The record owns its name as a heap block, resized here with room for the terminator, so it
    // must not point at a literal.
    level.musicFileName = (char *)memoryRealloc(level.musicFileName, n);
    memcpy(level.musicFileName, found, n);
}

namespace
{

int32_t hookStartLevelMusic(int32_t slot)
{
    return S_StartLevelMusic(slot);
}

// Taunts count from 1: Rts_PlayLump returns 0 without playing for 0 or less.
int32_t hookPlayTaunt(int32_t lump, int32_t local)
{
    return Rts_PlayLump(lump, local);
}

} // namespace

void S_InstallFunctionKeyHooks(void)
{
    g_functionKeyHooks.startLevelMusic = hookStartLevelMusic;
    g_functionKeyHooks.announceMusic = S_AnnounceMusic;
    g_functionKeyHooks.playTaunt = hookPlayTaunt;
}
