// The effect layer: the sound device with the mixer, format recognition and every sound format's play routines.
#pragma once

#include "mixer.h"

#include <cstdint>

struct OsdArgs;

enum
{
    FxErrorText = -1,
    FxOk = 0,
    FxMixerError = 2,
};

// The format codes: 0 not recognised, else the Voice format byte (VoiceFormat*).
constexpr int32_t SOUND_FORMAT_UNKNOWN = 0;

// Every play routine takes the sound as a whole file image in memory. A loop start of 0 or more asks for
// looping (the game passes 0 to loop, -1 not to); levels are 0..255. The handle, or -1 with the mixer's last
// error set.
typedef int32_t (*SoundPlayRoutine)(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd,
                                    int32_t cents, int32_t volume, int32_t left, int32_t right, int32_t priority,
                                    VoiceVolume voiceVolume, int32_t callbackValue);
// The same by angle (1/128 turn) and distance (negative: behind the listener).
typedef int32_t (*SoundPlay3DRoutine)(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents,
                                      int32_t angle, int32_t distance, int32_t priority, VoiceVolume voiceVolume,
                                      int32_t callbackValue);

// ---- the effect layer ------------------------------------------------------

// Starts the mixer on PCM driver 1; the first start-up of the run also registers the music cvars (thornvel).
// 0, or -1 with the effect error 2.
int32_t Fx_Startup(int32_t voices, int32_t channels, int32_t mixRate, void *driverData);
// Closes the mixer when installed; 0.
int32_t Fx_Close(void);
int32_t Fx_Installed(void);
int32_t Fx_GetError(void);
const char *Fx_DescribeError(int32_t code);
// The format code of a file image; 0 below 12 bytes or when nothing matches.
int32_t Fx_SniffFormat(const uint8_t *data, uint32_t length);
// 1 when the image carries an IT, MOD, S3M, XM or MTM signature.
int32_t Fx_IsTrackerModule(const uint8_t *data, uint32_t length);
// The format's play routines; null for formats that are never sniffed (0, 1) and outside the table.
SoundPlayRoutine Fx_PlayRoutine(int32_t format);
SoundPlay3DRoutine Fx_Play3DRoutine(int32_t format);

// The handle, or -2 with the effect error 2 (unrecognised data, or the format's routine failed).
int32_t Fx_PlaySample(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                      int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                      int32_t callbackValue);
int32_t Fx_PlaySample3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                        int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
// 8-bit unsigned mono samples at a rate; the looped form repeats loopStart..loopEnd (inclusive).
int32_t Fx_PlayRawLooped(const uint8_t *data, uint32_t length, const uint8_t *loopStart, const uint8_t *loopEnd,
                         uint32_t rate, int32_t cents, int32_t volume, int32_t left, int32_t right, int32_t priority,
                         VoiceVolume voiceVolume, int32_t callbackValue);
int32_t Fx_PlayRawOnce(const uint8_t *data, uint32_t length, uint32_t rate, int32_t cents, int32_t volume, int32_t left,
                       int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
int32_t Fx_PlayFromCallback(VoiceFeeder feeder, uint32_t rate, int32_t cents, int32_t volume, int32_t left,
                            int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);

#if !THORNVEL_GL
// The music cvars the effect layer registers belong to the MIDI sequencer (mus_emidicard) and the FM driver
// (mus_al_stereo, mus_al_additivemode).
#include "adlib.h"
#include "midi.h"
// The change handler of mus_emidicard and mus_al_stereo, the music driver's (MIDI_CvarChanged) unless replaced;
// while null the console's default handling runs. Returns what osdCvarHandler returns.
extern int (*Fx_MusicCvarHandler)(const OsdArgs *args);
#endif

// ---- the formats -----------------------------------------------------------

// Raw 8-bit unsigned mono samples; loop pointers into the data (null loop start: once).
int32_t MV_StartRaw(const uint8_t *data, uint32_t length, uint32_t rate, const uint8_t *loopStart,
                    const uint8_t *loopEnd, int32_t cents, int32_t volume, int32_t left, int32_t right,
                    int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
// Creative VOC: the block chain with its repeats; looping repeats the whole sound.
int32_t MV_StartVOC(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                    int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                    int32_t callbackValue);
// RIFF WAVE PCM, 8 or 16 bits, 1 or 2 channels; a loop end above 0 repeats loopEnd - loopStart + 1 samples
// from the first one.
int32_t MV_StartWAV(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                    int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                    int32_t callbackValue);
// RIFF CDXA: 4-bit ADPCM audio sectors at 37800 or 18900 Hz; looping restarts at the first sector.
int32_t MV_StartXA(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                   int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                   int32_t callbackValue);
// Ogg Vorbis, FLAC and tracker modules, decoded while they play; Vorbis and FLAC loop where their LOOP_START,
// LOOP_END and LOOPLENGTH comments say.
int32_t MV_PlayVorbis(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                      int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                      int32_t callbackValue);
int32_t MV_PlayFLAC(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                    int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                    int32_t callbackValue);
int32_t MV_PlayXMP(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t loopEnd, int32_t cents,
                   int32_t volume, int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume,
                   int32_t callbackValue);

int32_t MV_StartVOC3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                      int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
int32_t MV_StartWAV3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                      int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
int32_t MV_StartXA3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                     int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
int32_t MV_StartVorbis3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                         int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
int32_t MV_StartFLAC3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                       int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);
int32_t MV_StartXMP3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                      int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue);

// Get-block routines, run by the division service.
int32_t MV_FeedVOCBlock(Voice *voice);
int32_t MV_FeedXABlock(Voice *voice);
int32_t MV_GetNextVorbisBlock(Voice *voice);
int32_t MV_GetNextFLACBlock(Voice *voice);
int32_t MV_FeedXMPBlock(Voice *voice);

// Release, seek and position of the decoded formats (reached through voiceFormatRoutines). Positions: CD-XA
// and FLAC a byte offset in the image, Vorbis a sample frame, modules milliseconds.
void MV_ReleaseXAVoice(Voice *voice);
void MV_SeekXA(Voice *voice, uint32_t position);
void MV_TellXA(Voice *voice, uint32_t *position);
void MV_ReleaseVorbisVoice(Voice *voice);
void MV_SeekVorbis(Voice *voice, uint32_t position);
void MV_TellVorbis(Voice *voice, uint32_t *position);
void MV_ReleaseFLACVoice(Voice *voice);
void MV_SeekFLAC(Voice *voice, uint32_t position);
void MV_TellFLAC(Voice *voice, uint32_t *position);
void MV_ReleaseXMPVoice(Voice *voice);
void MV_SeekXMP(Voice *voice, uint32_t position);
void MV_TellXMP(Voice *voice, uint32_t *position);
