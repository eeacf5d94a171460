// The sound driver table, its dispatch, the null device and the ring reader every PCM driver shares.
#include "drivers.h"

#include <cstring>

#if THORNVEL_GL
#include "sdlmixer.h"
#else
#include "sdlaudio.h"
#endif

namespace
{

// Sends sound calls to the selected row of a table of function pointers, and cuts a ring of mixed
// divisions into whatever lengths a device asks for. A forwarding call looks its row up afresh, so
// a call before selection or to an empty entry is refused. Set an index before the matching init
// and keep it until shutdown, since shutdown goes to the row selected at that moment. On the
// device side pcmRingBegin has to run before pcmRingRead, which calls the service before it moves
// on to another division.
int32_t nullPcmInit(int32_t *, int32_t *, void *)
{
    return 0;
}
void nullVoid(void) {}
int32_t nullBeginPlayback(uint8_t *, int32_t, int32_t, PcmServiceRoutine)
{
    // Never calls the service: nothing is mixed and no voice ends by itself.
    return 0;
}

#if !THORNVEL_GL
int32_t nullMidiInit(MidiFuncs *funcs)
{
    // Zeroing the whole table leaves each event routine null, so a caller has to test an entry
    // before using it.
    if (funcs)
        memset(funcs, 0, sizeof(*funcs));
    return 0;
}
// Answers success but never calls the routine, so a sequencer on this device gets no ticks from
// it.
int32_t nullMidiStart(PcmServiceRoutine)
{
    return 0;
}
void nullSetTempo(int32_t, int32_t) {}
#endif

// Selected rows; reset: never (the mixer and the music start-up select them).
struct DispatchState
{
    // Kept apart from midiIndex so that both can be in use at once, such as 1 for PCM and 3 for
    // MIDI. The starting value -2 fails the range check in row().
    int32_t pcmIndex = SOUND_DRIVER_NONE;
    int32_t midiIndex = SOUND_DRIVER_NONE;
};
DispatchState dispatch;

// The row at index, or null outside the table.
SoundDriver *row(int32_t index)
{
    // The index is signed, so both ends need the test: with five rows, 4 is the last one accepted,
    // while 5 and -2 give null.
    if (index < 0 || index >= SOUND_DRIVER_COUNT)
        return nullptr;
    return &soundDrivers[index];
}

} // namespace

int32_t NullDrv_GetError(void)
{
    return 0;
}

const char *NullDrv_ErrorText(int32_t)
{
    return "No sound, Ok.";
}

#if THORNVEL_GL
// Rows and entries are matched by position: row order must follow the SoundDriver enumerators,
// entry order the struct. Several entries share one function type, so two swapped ones would still
// compile.
SoundDriver soundDrivers[SOUND_DRIVER_COUNT] = {
    {NullDrv_GetError, NullDrv_ErrorText, nullPcmInit, nullVoid, nullBeginPlayback, nullVoid, nullVoid, nullVoid},
    {MixerDriverGetError, MixerDriverErrorText, MixerDriverInit, MixerDriverClose, MixerDriverBegin, MixerDriverStop,
     MixerDriverLock, MixerDriverUnlock},
};
#else
// The order rules of the shorter table hold here too. The SDL row has no MIDI entries, so
// selecting 1 for MIDI makes AudDrv_MidiInit answer -1.
SoundDriver soundDrivers[SOUND_DRIVER_COUNT] = {
    {"null sound device", NullDrv_GetError, NullDrv_ErrorText, nullPcmInit, nullVoid, nullBeginPlayback, nullVoid,
     nullVoid, nullVoid, nullMidiInit, nullVoid, nullMidiStart, nullVoid, nullSetTempo, nullVoid, nullVoid},
    {"SDL", SdlAudio_GetError, SdlAudio_ErrorText, SdlAudio_PcmInit, SdlAudio_PcmShutdown, SdlAudio_BeginPlayback,
     SdlAudio_StopPlayback, SdlAudio_Lock, SdlAudio_Unlock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {"DirectSound", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    // The FM driver fills its MIDI entries; it has no PCM output.
    {"Kelvic OPL3 AdLib emulator", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"WinMM", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};
#endif

// ---- PCM dispatch ----------------------------------------------------------
// The selected index is checked on every call: before any start-up it is -2, and a table row may lack the
// entry.

void AudDrv_SetPcmIndex(int32_t index)
{
    // Stored unchecked; row() rejects a bad value at each use. A device opened under the old index
    // should be shut down first, because later calls reach only the new row.
    dispatch.pcmIndex = index;
}

int32_t AudDrv_PcmIndex(void)
{
    return dispatch.pcmIndex;
}

int32_t AudDrv_PcmInit(int32_t *mixRate, int32_t *channels, void *driverData)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (!d || !d->pcmInit)
        return -1;
    return d->pcmInit(mixRate, channels, driverData);
}

void AudDrv_PcmShutdown(void)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (d && d->pcmShutdown)
        d->pcmShutdown();
}

int32_t AudDrv_PcmBeginPlayback(uint8_t *ring, int32_t divisionSize, int32_t divisionCount, PcmServiceRoutine service)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (!d || !d->pcmBeginPlayback)
        return -1;
    return d->pcmBeginPlayback(ring, divisionSize, divisionCount, service);
}

void AudDrv_PcmStopPlayback(void)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (d && d->pcmStopPlayback)
        d->pcmStopPlayback();
}

void AudDrv_Lock(void)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (d && d->pcmLock)
        d->pcmLock();
}

void AudDrv_Unlock(void)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (d && d->pcmUnlock)
        d->pcmUnlock();
}

int32_t AudDrv_PcmGetError(void)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    // getError serves both halves of a row, so it alone does not prove PCM output; pcmInit is the
    // test for that. A row with only MIDI entries answers -1 here even when it has a getError.
    if (!d || !d->pcmInit || !d->getError)
        return -1;
    return d->getError();
}

const char *AudDrv_PcmErrorText(int32_t code)
{
    SoundDriver *d = row(dispatch.pcmIndex);
    if (!d)
        return "No sound driver selected.";
    if (!d->pcmInit || !d->errorText)
        return "Unsupported sound driver selected.";
    return d->errorText(code);
}

// Tests the row given, not the selected one, so a driver can be probed before it is chosen. The
// null device counts as having PCM, since its init entry is filled.
int32_t AudDrv_HasPcm(int32_t index)
{
    SoundDriver *d = row(index);
    return d && d->pcmInit ? 1 : 0;
}

#if !THORNVEL_GL
// ---- MIDI dispatch ---------------------------------------------------------

void AudDrv_SetMidiIndex(int32_t index)
{
    dispatch.midiIndex = index;
}

int32_t AudDrv_MidiIndex(void)
{
    return dispatch.midiIndex;
}

int32_t AudDrv_MidiInit(MidiFuncs *funcs)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (!d || !d->midiInit)
        return -1;
    return d->midiInit(funcs);
}

void AudDrv_MidiShutdown(void)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (d && d->midiShutdown)
        d->midiShutdown();
}

int32_t AudDrv_MidiStart(PcmServiceRoutine routine)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (!d || !d->midiStartPlayback)
        return -1;
    return d->midiStartPlayback(routine);
}

void AudDrv_MidiHalt(void)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (d && d->midiHaltPlayback)
        d->midiHaltPlayback();
}

void AudDrv_MidiSetTempo(int32_t tempo, int32_t division)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (d && d->midiSetTempo)
        d->midiSetTempo(tempo, division);
}

void AudDrv_MidiLock(void)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (d && d->midiLock)
        d->midiLock();
}

void AudDrv_MidiUnlock(void)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (d && d->midiUnlock)
        d->midiUnlock();
}

int32_t AudDrv_MidiGetError(void)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (!d || !d->midiInit || !d->getError)
        return -1;
    return d->getError();
}

const char *AudDrv_MidiErrorText(int32_t code)
{
    SoundDriver *d = row(dispatch.midiIndex);
    if (!d)
        return "No sound driver selected.";
    if (!d->midiInit || !d->errorText)
        return "Unsupported sound driver selected.";
    return d->errorText(code);
}

int32_t AudDrv_HasMidi(int32_t index)
{
    SoundDriver *d = row(index);
    return d && d->midiInit ? 1 : 0;
}

const char *AudDrv_Name(int32_t index)
{
    SoundDriver *d = row(index);
    return d ? d->name : nullptr;
}
#endif

// ---- ring reader -----------------------------------------------------------

void pcmRingBegin(PcmRingReader *reader, uint8_t *ring, int32_t divisionSize, int32_t divisionCount,
                  PcmServiceRoutine service)
{
    reader->ring = ring;
    reader->divisionSize = divisionSize;
    reader->divisionCount = divisionCount;
    reader->current = 0;
    reader->handed = 0;
    reader->service = service;
    if (service)
        service();
}

void pcmRingRead(PcmRingReader *reader, uint8_t *stream, int32_t length)
{
    // The size and count checks also keep the loop below finite: with a division size of 0 each
    // pass would copy nothing.
    if (!reader->ring || !reader->service || length <= 0 || reader->divisionSize <= 0 || reader->divisionCount <= 0)
        return;
    while (length > 0)
    {
        // Tested before copying, so a read that ends exactly on a division boundary leaves the
        // service call to the next read. With divisions of 256 bytes, a first read of 600 takes
        // 256, calls the service, takes 256, calls it again and takes 88, leaving current at 2.
        if (reader->handed >= reader->divisionSize)
        {
            // A division is used up: the service mixes the next one, two ahead of the one played now.
            reader->service();
            reader->handed = 0;
            if (++reader->current >= reader->divisionCount)
                reader->current = 0;
        }
        // Takes no more than the rest of this division, so one copy never runs across the end of
        // the ring.
        int32_t n = reader->divisionSize - reader->handed;
        if (n > length)
            n = length;
        memcpy(stream, reader->ring + (size_t)reader->current * (size_t)reader->divisionSize + (size_t)reader->handed,
               (size_t)n);
        stream += n;
        length -= n;
        reader->handed += n;
    }
}
