// The sound driver table and its dispatch: the mixer and the MIDI sequencer reach the devices only through here.
#pragma once

#include <cstdint>

// The routine a PCM driver calls once for every division the device consumes.
typedef void (*PcmServiceRoutine)(void);

#if !THORNVEL_GL
// The twelve MIDI event routines a driver fills at its MIDI start-up; any entry may stay null.
struct MidiFuncs
{
    void (*noteOff)(int32_t channel, int32_t key, int32_t velocity);
    void (*noteOn)(int32_t channel, int32_t key, int32_t velocity);
    void (*polyAftertouch)(int32_t channel, int32_t key, int32_t pressure);
    void (*controlChange)(int32_t channel, int32_t controller, int32_t value);
    void (*programChange)(int32_t channel, int32_t program);
    void (*channelAftertouch)(int32_t channel, int32_t pressure);
    void (*pitchBend)(int32_t channel, int32_t low, int32_t high);
    void (*spare1)(void);
    void (*spare2)(void);
    void (*setVolume)(int32_t volume);
    int32_t (*getVolume)(void);
    void (*spare3)(void);
};
#endif

// One row of the driver table; an operation the driver lacks stays null.
struct SoundDriver
{
#if !THORNVEL_GL
    const char *name;
#endif
    // The driver's last error code.
    int32_t (*getError)(void);
    // The text of a code from the driver's own table.
    const char *(*errorText)(int32_t code);
    // Opens the device; may change the rate and the channel count. 0 on success.
    int32_t (*pcmInit)(int32_t *mixRate, int32_t *channels, void *driverData);
    // Closes the device.
    void (*pcmShutdown)(void);
    // Starts calling the service once per division of the ring, in ring order. 0 on success.
    int32_t (*pcmBeginPlayback)(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service);
    // Stops the device.
    void (*pcmStopPlayback)(void);
    // Excludes the device callback until the matching unlock.
    void (*pcmLock)(void);
    void (*pcmUnlock)(void);
#if !THORNVEL_GL
    // Fills the sequencer's event table. 0 on success.
    int32_t (*midiInit)(MidiFuncs *funcs);
    void (*midiShutdown)(void);
    // Starts playback with the sequencer's routine. 0 on success.
    int32_t (*midiStartPlayback)(PcmServiceRoutine routine);
    void (*midiHaltPlayback)(void);
    void (*midiSetTempo)(int32_t tempo, int32_t division);
    void (*midiLock)(void);
    void (*midiUnlock)(void);
#endif
};

#if THORNVEL_GL
// thornvel-gl: the null device and the SDL_mixer driver.
constexpr int32_t SOUND_DRIVER_COUNT = 2;
#else
// thornvel: null device, SDL, two rows kept as names only, the OPL3 emulator.
constexpr int32_t SOUND_DRIVER_COUNT = 5;
#endif
constexpr int32_t SOUND_DRIVER_NONE = -2;

enum
{
    SoundDriverNull = 0,
    SoundDriverSDL = 1,
#if !THORNVEL_GL
    SoundDriverDirectSound = 2,
    SoundDriverOPL3 = 3,
    SoundDriverWinMM = 4,
#endif
};

// The table, indexed by driver number. Writable so that a driver library (or a test's capture device) can
// take its row.
extern SoundDriver soundDrivers[SOUND_DRIVER_COUNT];

// ---- dispatch --------------------------------------------------------------
// Each forwards to the selected row's entry. An index outside the table or an empty entry does nothing and
// answers -1.

void AudDrv_SetPcmIndex(int32_t index);
int32_t AudDrv_PcmIndex(void);
int32_t AudDrv_PcmInit(int32_t *mixRate, int32_t *channels, void *driverData);
void AudDrv_PcmShutdown(void);
int32_t AudDrv_PcmBeginPlayback(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service);
void AudDrv_PcmStopPlayback(void);
void AudDrv_Lock(void);
void AudDrv_Unlock(void);
// -1 when the selected row has no PCM output.
int32_t AudDrv_PcmGetError(void);
// "No sound driver selected." outside the table, "Unsupported sound driver selected." for a row without
// PCM output, else the row's own text.
const char *AudDrv_PcmErrorText(int32_t code);
// 1 when the row has PCM output.
int32_t AudDrv_HasPcm(int32_t index);

#if !THORNVEL_GL
void AudDrv_SetMidiIndex(int32_t index);
int32_t AudDrv_MidiIndex(void);
int32_t AudDrv_MidiInit(MidiFuncs *funcs);
void AudDrv_MidiShutdown(void);
int32_t AudDrv_MidiStart(PcmServiceRoutine routine);
void AudDrv_MidiHalt(void);
void AudDrv_MidiSetTempo(int32_t tempo, int32_t division);
void AudDrv_MidiLock(void);
void AudDrv_MidiUnlock(void);
// -1 when the selected row has no MIDI output.
int32_t AudDrv_MidiGetError(void);
const char *AudDrv_MidiErrorText(int32_t code);
int32_t AudDrv_HasMidi(int32_t index);
// The row's name; null outside the table.
const char *AudDrv_Name(int32_t index);
#endif

// ---- the device side of the ring -------------------------------------------
// How every PCM driver hands the mixer's divisions to its device: the service runs exactly once per division
// consumed, whatever length the device asks for.
struct PcmRingReader
{
    uint8_t *ring;
    int32_t divisionSize;
    int32_t divisionCount;
    int32_t current; // division being handed out
    int32_t handed;  // bytes of it already handed out
    PcmServiceRoutine service;
};

// Stores the ring (division 0 first, nothing handed yet) and calls the service once, so that the division
// two ahead of the first one played is mixed before the device starts.
void pcmRingBegin(PcmRingReader *reader, uint8_t *ring, int32_t divisionSize, int32_t divisionCount,
                  PcmServiceRoutine service);
// Fills length bytes of the device's stream; returns at once without a ring, a service or a length.
void pcmRingRead(PcmRingReader *reader, uint8_t *stream, int32_t length);

// ---- null device (row 0) ---------------------------------------------------
int32_t NullDrv_GetError(void);
// "No sound, Ok." for every code.
const char *NullDrv_ErrorText(int32_t code);
