// The MIDI sequencer: standard MIDI files played in place, with EMIDI track choice, program and volume
// replacement, track and song loops.
#include "adlib.h"
#include "midi_priv.h"
#include "mixer.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Plays one song at a time straight from the caller's bytes. MIDI_StartSong checks the chunk list,
// scans each track once for its EMIDI choices and the song's length, rewinds, and then starts the
// driver with a service routine. From then on MIDI_ServiceRoutine is one tick: it reads the events
// that are due on each active track through readEvent and passes them to the driver functions. The
// scan and playing share that reader, so both step through the bytes in the same way. All state
// sits in midiSong, and the song bytes must stay valid until MIDI_EndSong drops them.
int32_t mus_emidicard = -1;
// Shared by the driver's service routine and the game's calls; those that switch running or loaded
// do it under the mixer lock.
MidiSong midiSong;

namespace
{

uint32_t bigEndian32(const uint8_t *p)
{
    // The cast comes before the shift, because a byte of 0x80 or more moved up 24 bits would not
    // fit an int.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

uint32_t bigEndian16(const uint8_t *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

// The next byte of the track, or -1 at its end.
int32_t readByte(MidiTrack *t)
{
    if (t->position >= t->end)
        return -1;
    return *t->position++;
}

// A variable-length quantity of at most four bytes; false at the track's end.
bool readQuantity(MidiTrack *t, int32_t *value)
{
    // Each byte gives seven bits, high part first, and a clear top bit ends the number: 0x81 0x48
    // gives 1 * 128 + 72 = 200. On failure the caller's value is left as it was.
    int32_t v = 0;
    for (int32_t i = 0; i < 4; i++)
    {
        const int32_t b = readByte(t);
        if (b < 0)
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    *value = v;
    return true;
}

// Clamps at both sides: a negative count moves nothing, and a count past the end stops at the end,
// so a wrong length in the song cannot carry the position out of the track.
void skipBytes(MidiTrack *t, int64_t count)
{
    const int64_t left = t->end - t->position;
    t->position += count < left ? (count > 0 ? count : 0) : left;
}

// A track read to its end stops as if it had its end-of-track event there.
void endTrack(MidiTrack *t)
{
    t->position = t->end;
    // The check on active keeps activeTracks right when a track is ended twice; the count must
    // drop once per track, since reaching 0 is what ends the song.
    if (t->active)
    {
        t->active = 0;
        midiSong.activeTracks--;
    }
}

void resetPosition(void)
{
    MidiPosition &p = midiSong.position;
    p = {};
    p.beat = 1;
    p.measure = 1;
    p.beatsPerMeasure = 4;
    // Until a time signature arrives a beat is a quarter note, which is what the header's division
    // counts.
    p.ticksPerBeat = midiSong.division;
    p.beatUnit = 4;
}

// count ticks at once: the result of count calls of MIDI_AdvanceTick.
void advanceTicks(uint32_t count)
{
    // Adds the whole delta by division instead of looping, which lets the scan cross long delays
    // cheaply. With 96 ticks per beat and 4 beats per measure, 10 ticks on from measure 1, beat 4,
    // tick 90 make 100 ticks: one beat and tick 4. The beat index 3 + 1 = 4 then wraps to measure
    // 2, beat 1.
    if (count == 0)
        return;
    MidiPosition &p = midiSong.position;
    p.time += (uint32_t)midiSong.timePerTick * count;
    p.totalTicks += count;
    uint64_t beats = count;
    // A division of 0 would divide by zero here; in that case each tick counts as a whole beat.
    if (p.ticksPerBeat > 0)
    {
        const uint64_t ticks = (uint64_t)(p.tick > 0 ? p.tick : 0) + count;
        beats = ticks / (uint64_t)p.ticksPerBeat;
        p.tick = (int32_t)(ticks % (uint64_t)p.ticksPerBeat);
    }
    else
    {
        p.tick = 0;
    }
    if (beats == 0)
        return;
    // A time signature can carry 0 beats per measure; each beat then counts as a measure.
    if (p.beatsPerMeasure > 0)
    {
        // Beats are numbered from 1, so the sum is done on beat - 1 and the 1 is added back after
        // the remainder.
        const uint64_t beat = (uint64_t)(p.beat > 1 ? p.beat - 1 : 0) + beats;
        p.measure = (int32_t)((uint32_t)p.measure + (uint32_t)(beat / (uint64_t)p.beatsPerMeasure));
        p.beat = (int32_t)(beat % (uint64_t)p.beatsPerMeasure) + 1;
    }
    else
    {
        p.measure = (int32_t)((uint32_t)p.measure + (uint32_t)beats);
        p.beat = 1;
    }
}

void restoreSongPosition(const MidiPosition &saved)
{
    // The first jump in a tick decides the song position. MIDI_ServiceRoutine clears the flag at
    // the start of each tick, so further tracks looping in that tick leave the position alone.
    if (midiSong.positionRestored)
        return;
    midiSong.position = saved;
    midiSong.positionRestored = 1;
}

void saveLoop(MidiTrack *t, int32_t count)
{
    // The position saved is just behind the loop start event, so a jump back does not run that
    // event again and the count is not refilled. A count of -1 means endless, and 0 means no loop.
    MidiLoopBlock &b = t->loop;
    b.count = count;
    b.position = t->position;
    b.runningStatus = t->runningStatus;
    b.delay = t->delay;
    b.active = t->active;
    b.song = midiSong.position;
    // Stamps the block with the current tick, so that loopEnd can tell when no time has passed
    // since the loop began.
    b.stamp = midiSong.ticks;
}

void jumpBack(MidiTrack *t)
{
    MidiLoopBlock &b = t->loop;
    // The count is the number of jumps, not of passes: a start value of 2 jumps back twice, so the
    // section is heard three times. An endless loop keeps its -1.
    if (b.count != -1)
        b.count--;
    const int32_t wasActive = t->active;
    t->position = b.position;
    t->runningStatus = b.runningStatus;
    t->delay = b.delay;
    t->active = b.active;
    // A track that ended after the loop start comes alive again here, so activeTracks moves by the
    // difference between the saved and the present state.
    midiSong.activeTracks += t->active - wasActive;
    // Renewed on each jump, so a second loop end within the same tick is refused as well.
    b.stamp = midiSong.ticks;
}

// Controllers 117 and 119.
void loopEnd(MidiTrack *t, int32_t value, bool wholeSong)
{
    // A loop end without a loop start before it finds a count of 0, set by MIDI_ResetTracks, and
    // does nothing; so does one whose jumps are used up.
    if (value != 127 || !t->loop.position || t->loop.count == 0)
        return;
    // A loop with no tick inside would go round for ever within this one tick.
    if (t->loop.stamp == midiSong.ticks)
        return;
    if (!wholeSong)
    {
        jumpBack(t);
        restoreSongPosition(t->loop.song);
        return;
    }
    // Each track returns to its own saved place with its own count, and tracks without a live loop
    // play on. The song position comes from the first track that jumps.
    bool first = true;
    for (int32_t i = 0; i < midiSong.trackCount; i++)
    {
        MidiTrack *u = &midiSong.tracks[i];
        if (!u->loop.position || u->loop.count == 0)
            continue;
        jumpBack(u);
        if (first)
            restoreSongPosition(u->loop.song);
        first = false;
    }
}

// Controller 115. The song context stays 0 while playing, so no track ever moves.
void contextSwitch(MidiTrack *t)
{
    const int32_t context = midiSong.songContext;
    if (context == t->context || context < 1 || context > 6)
        return;
    // Contexts are numbered 1 to 6 and stored from 0. The blocks are filled by the scan and
    // survive MIDI_ResetTracks, which does not clear them.
    const MidiLoopBlock &b = t->contexts[context - 1];
    if (!b.position)
        return;
    t->context = context;
    t->loop.position = b.loopPosition;
    t->loop.count = b.count;
    t->position = b.position;
    t->runningStatus = b.runningStatus;
    restoreSongPosition(b.song);
}

// What the scan learns from a control change: the track's EMIDI choices.
void scanControl(MidiTrack *t, int32_t controller, int32_t value, bool *includeSeen)
{
    const int32_t device = midiSong.emidiDevice;
    switch (controller)
    {
    case 110:
        // The first 110 that names another device excludes the track; any 110 naming ours includes it.
        if (value == MIDI_EMIDI_ALL_DEVICES || value == device)
        {
            t->included = 1;
            *includeSeen = true;
        }
        else if (!*includeSeen)
        {
            // The decision can still be turned round: a 110 for another device followed by a 110
            // for ours leaves the track included, while the reverse order keeps it included too.
            t->included = 0;
            *includeSeen = true;
        }
        break;
    case 111:
        if (value == MIDI_EMIDI_ALL_DEVICES || value == device)
            t->included = 0;
        break;
    case 112:
        // Once set, the flag holds for the whole track: playing then ignores its ordinary program
        // changes and takes the program from controller 112 alone.
        t->emidiProgram = 1;
        break;
    case 113:
        // The same exchange for volume: controller 7 is ignored and controller 113 sets the level.
        t->emidiVolume = 1;
        break;
    case 114:
        if (value >= 1 && value <= 6)
        {
            MidiLoopBlock &b = t->contexts[value - 1];
            b.position = t->position;
            b.loopPosition = t->loop.position;
            b.count = t->loop.count;
            b.runningStatus = t->runningStatus;
            b.song = midiSong.position;
        }
        break;
    case 116:
    case 118:
        // During the scan the loop fields only serve to be copied into a context by controller
        // 114; MIDI_ResetTracks overwrites position and count before playing.
        t->loop.count = value ? value : -1;
        t->loop.position = t->position;
        t->loop.song = midiSong.position;
        break;
    case 117:
    case 119:
        if (value == 127)
        {
            t->loop.position = nullptr;
            t->loop.count = 0;
        }
        break;
    default:
        break;
    }
}

void playControl(MidiTrack *t, int32_t channel, int32_t controller, int32_t value)
{
    MidiFuncs *f = midiSong.funcs;
    switch (controller)
    {
    case 7:
        if (t->emidiVolume)
            break;
        // The level is stored as the song gave it, before master scaling, so that a later change
        // of the master volume can be worked out afresh.
        midiSong.channelVolume[channel] = value;
        MIDI_SendChannelVolume(channel, value);
        break;
    // These were used up by the scan and are kept from the driver, to which they would be ordinary
    // controllers.
    case 110:
    case 111:
    case 114:
        break;
    case 112:
        if (t->emidiProgram && f && f->programChange)
            f->programChange(channel, value & 127);
        break;
    case 113:
        if (t->emidiVolume)
        {
            midiSong.channelVolume[channel] = value;
            MIDI_SendChannelVolume(channel, value);
        }
        break;
    case 115:
        contextSwitch(t);
        break;
    case 116:
        saveLoop(t, value ? value : -1);
        break;
    case 118:
        // The start event stands in one track but marks the loop in all of them, each with its own
        // position and remaining delay, so that controller 119 can bring them back together.
        for (int32_t i = 0; i < midiSong.trackCount; i++)
            saveLoop(&midiSong.tracks[i], value ? value : -1);
        break;
    case 117:
        loopEnd(t, value, false);
        break;
    case 119:
        loopEnd(t, value, true);
        break;
    default:
        if (f && f->controlChange)
            f->controlChange(channel, controller, value);
        break;
    }
}

// One event at the track's position; the scan learns from it, playing sends it.
void readEvent(MidiTrack *t, bool scanning, bool *includeSeen)
{
    if (t->position >= t->end)
    {
        endTrack(t);
        return;
    }
    // A data byte is not consumed: the running status applies to it.
    if (*t->position & 0x80)
        t->runningStatus = *t->position++;
    const int32_t status = t->runningStatus;
    // A data byte with no status before it is left unread. Both callers read a delta time next,
    // which takes at least one byte or fails at the end, so they still move forward.
    if (status < 0x80)
        return;
    if (status >= 0xF0)
    {
        // System exclusive data is stepped over by its length and not sent to the driver.
        if (status == 0xF0 || status == 0xF7)
        {
            int32_t length = 0;
            if (!readQuantity(t, &length))
                endTrack(t);
            else
                skipBytes(t, length);
        }
        else if (status == 0xFF)
        {
            MIDI_MetaEvent(t);
        }
        return;
    }

    const int32_t kind = status >> 4;
    const int32_t channel = status & 0x0F;
    // Data bytes keep 7 bits: a key or program from the file indexes the driver's tables.
    int32_t first = readByte(t), second = 0;
    if (first < 0)
    {
        endTrack(t);
        return;
    }
    first &= 0x7F;
    // Program change and channel aftertouch carry one data byte, the other channel messages two;
    // reading the wrong number would put the rest of the track out of step.
    if (kind != 0xC && kind != 0xD)
    {
        second = readByte(t);
        if (second < 0)
        {
            endTrack(t);
            return;
        }
        second &= 0x7F;
    }

    if (kind == 0xB)
    {
        if (first == 126)
        {
            // Mono mode carries one more data byte.
            skipBytes(t, 1);
            return;
        }
        if (scanning)
            scanControl(t, first, second, includeSeen);
        else
            playControl(t, channel, first, second);
        return;
    }
    // The scan has to consume the data bytes above, but no note or program may reach the driver
    // from it.
    if (scanning)
        return;
    MidiFuncs *f = midiSong.funcs;
    if (!f)
        return;
    switch (kind)
    {
    case 0x8:
        if (f->noteOff)
            f->noteOff(channel, first, second);
        break;
    case 0x9:
        if (f->noteOn)
            f->noteOn(channel, first, second);
        break;
    case 0xA:
        if (f->polyAftertouch)
            f->polyAftertouch(channel, first, second);
        break;
    case 0xC:
        if (!t->emidiProgram && f->programChange)
            f->programChange(channel, first);
        break;
    case 0xD:
        if (f->channelAftertouch)
            f->channelAftertouch(channel, first);
        break;
    case 0xE:
        if (f->pitchBend)
            f->pitchBend(channel, first, second);
        break;
    default:
        break;
    }
}

// Reads one track from its start to its end, learning its EMIDI choices and the song's length.
void scanTrack(MidiTrack *t)
{
    resetPosition();
    // -1 matches no context, so nothing is selected while scanning.
    midiSong.songContext = -1;
    t->runningStatus = 0;
    t->active = 1;
    t->included = 1;
    t->emidiProgram = 0;
    t->emidiVolume = 0;
    t->loop = {};
    // Contexts are cleared here and not in MIDI_ResetTracks, because playing needs what this scan
    // records.
    memset(t->contexts, 0, sizeof(t->contexts));
    bool includeSeen = false;
    t->position = t->start;
    int32_t delay = 0;
    if (readQuantity(t, &delay))
    {
        for (;;)
        {
            // The position advances before the event is read, so loop and context blocks hold the
            // time at which their event falls.
            advanceTicks((uint32_t)delay);
            readEvent(t, true, &includeSeen);
            if (!t->active || !readQuantity(t, &delay))
                break;
        }
    }
    // The song is as long as its longest track in ticks, and tracks excluded for the current
    // device count as well.
    if (midiSong.position.totalTicks > midiSong.length.totalTicks)
        midiSong.length = midiSong.position;
}

void freeTracks(void)
{
    free(midiSong.tracks);
    midiSong.tracks = nullptr;
    midiSong.trackCount = 0;
}

} // namespace

void MIDI_MetaEvent(MidiTrack *t)
{
    // The length is one byte, not a variable-length quantity.
    const int32_t type = readByte(t);
    const int32_t length = readByte(t);
    if (type < 0 || length < 0)
    {
        // Only the position moves; the caller's next delta read then fails at the end, which
        // finishes the track.
        t->position = t->end;
        return;
    }
    const uint8_t *data = t->position;
    const int64_t available = t->end - data;
    switch (type)
    {
    case 0x2F:
        if (t->active)
        {
            // The track is done, but the bytes of the event are still skipped below like those of
            // any other type.
            t->active = 0;
            midiSong.activeTracks--;
        }
        break;
    case 0x51:
        if (available >= 3)
        {
            const uint32_t microseconds = (uint32_t)data[0] << 16 | (uint32_t)data[1] << 8 | data[2];
            // The tempo is microseconds per quarter note: 500000 gives 120 beats per minute, and
            // fractions are cut, so 700000 gives 85. A value of 0 is ignored because it would
            // divide by zero.
            if (microseconds > 0)
                MIDI_SetTempo((int32_t)(60000000u / microseconds));
        }
        break;
    case 0x58:
        if (available >= 2)
        {
            MidiPosition &p = midiSong.position;
            // A signature change inside a measure closes that measure early, so the new one begins
            // on beat 1 of the next.
            if (p.tick > 0 || p.beat > 1)
                p.measure = (int32_t)((uint32_t)p.measure + 1);
            p.tick = 0;
            p.beat = 1;
            p.beatsPerMeasure = data[0];
            // 2^7 and up is no note length: the beat unit stays.
            if (data[1] <= 6)
                p.beatUnit = 1 << data[1];
            // The division counts quarter notes: with 96 and an eighth-note beat (data byte 3,
            // unit 8), a beat has 96 * 4 / 8 = 48 ticks.
            p.ticksPerBeat = midiSong.division * 4 / p.beatUnit;
        }
        break;
    default:
        break;
    }
    skipBytes(t, length);
}

// ---- song start and end ----------------------------------------------------

int32_t MIDI_PlaySong(const uint8_t *song, int32_t size, int32_t loop)
{
    // Without driver functions nothing could sound, so this is refused before the data is looked
    // at. The 14 bytes are the smallest header that MIDI_StartSong reads.
    if (!midiSong.funcs)
        return MidiNoDriver;
    if (!song || size < 14 || memcmp(song, "MThd", 4) != 0)
        return MidiNotMidi;
    return MIDI_StartSong(song, size, loop);
}

int32_t MIDI_StartSong(const uint8_t *song, int32_t size, int32_t loop)
{
    MidiSong &s = midiSong;
    if (!song || size < 14)
        return MidiBadTrack;
    const uint32_t headerLength = bigEndian32(song + 4);
    const uint32_t format = bigEndian16(song + 8);
    const int32_t count = (int32_t)bigEndian16(song + 10);
    const int32_t division = (int32_t)bigEndian16(song + 12);
    if (format > 1)
        return MidiBadFormat;
    if (count == 0)
        return MidiNoTracks;

    // Every chunk header must lie inside the song before anything changes: a bad song leaves the
    // current one playing.
    uint64_t offset = 8 + (uint64_t)headerLength;
    for (int32_t i = 0; i < count; i++)
    {
        // The sums are 64-bit, so a huge chunk length cannot wrap round to a valid offset. Only
        // the chunk header has to fit; a last chunk that claims too much is shortened below.
        if (offset + 8 > (uint64_t)size || memcmp(song + offset, "MTrk", 4) != 0)
            return MidiBadTrack;
        offset += 8 + (uint64_t)bigEndian32(song + offset + 4);
    }
    MidiTrack *tracks = (MidiTrack *)memoryAlloc(sizeof(MidiTrack) * (size_t)count);
    memset(tracks, 0, sizeof(MidiTrack) * (size_t)count);
    offset = 8 + (uint64_t)headerLength;
    for (int32_t i = 0; i < count; i++)
    {
        const uint64_t end = offset + 8 + (uint64_t)bigEndian32(song + offset + 4);
        tracks[i].start = song + offset + 8;
        // A track stops at its chunk's end, and that within the song.
        tracks[i].end = song + (end < (uint64_t)size ? end : (uint64_t)size);
        offset = end;
    }

    // Ending the old song also halts the driver, which must happen before its tracks are freed.
    if (s.loaded)
        MIDI_EndSong();
    freeTracks();
    s.loop = loop;
    s.trackCount = count;
    s.division = division;
    s.tracks = tracks;
    // The device has to be settled before the scan, which compares it with the tracks' choices. A
    // setting of -1 picks it from the driver in use.
    s.emidiDevice =
        mus_emidicard != -1 ? mus_emidicard : (AudDrv_MidiIndex() == SoundDriverOPL3 ? MIDI_EMIDI_FM_DEVICE : 0);

    MIDI_ResetTracks();
    s.length = {};
    for (int32_t i = 0; i < count; i++)
        scanTrack(&tracks[i]);
    // The scan has read the tracks to their ends and set included; rewinding now also makes
    // exactly the included tracks active.
    MIDI_ResetTracks();
    MIDI_ResetTracks();

    // MIDI_EndSong has already reset the channels when it ended a previous song, so the reset is
    // sent only if that did not happen.
    if (!s.resetDone)
        MIDI_Reset();
    s.resetDone = 0;

    const PcmServiceRoutine routine = AudDrv_MidiIndex() == SoundDriverOPL3 ? AdLib_RenderMusic : MIDI_TimerCallback;
    if (AudDrv_MidiStart(routine) != 0)
    {
        // Nothing keeps the song: its data may be freed by the caller at once.
        freeTracks();
        s.length = {};
        return MidiDriverFailed;
    }

    MV_Lock();
    // The scan has run the song's tempo events, so the tempo goes back to 120, the standard's
    // default, until the song sets its own.
    MIDI_SetTempo(120);
    // The driver's start may have reset its channels: the master volume applies from the first note.
    MIDI_SendAllChannelVolumes();
    s.data = song;
    s.size = size;
    s.ticks = 0;
    s.loaded = 1;
    // MIDI_TimerCallback does nothing until this is set, so ticks that arrive from the started
    // driver before this point leave the tracks alone.
    s.running = 1;
    MV_Unlock();
    return MidiOk;
}

void MIDI_RestartSong(void)
{
    // Plays the same bytes from the beginning with the same loop setting. A song that ended by
    // itself is still loaded and can be restarted, but after MIDI_EndSong there is no data left.
    MidiSong &s = midiSong;
    if (!s.funcs || !s.loaded || !s.data || s.size < 4 || memcmp(s.data, "MThd", 4) != 0)
        return;
    const uint8_t *song = s.data;
    const int32_t size = s.size;
    MIDI_StartSong(song, size, s.loop);
}

void MIDI_StopSong(void)
{
    if (midiSong.loaded)
        MIDI_EndSong();
}

void MIDI_EndSong(void)
{
    MidiSong &s = midiSong;
    // The driver stops first because its service routine walks the tracks that are freed below;
    // the reset then silences what was still sounding.
    AudDrv_MidiHalt();
    MV_Lock();
    s.running = 0;
    s.loaded = 0;
    MV_Unlock();
    MIDI_Reset();
    MIDI_ResetTracks();
    freeTracks();
    s.length = {};
    // The caller owns the data and may free it now.
    s.data = nullptr;
    s.size = 0;
}

void MIDI_PauseSong(void)
{
    if (!midiSong.loaded)
        return;
    MV_Lock();
    // Positions and delays stay, so MIDI_ContinueSong goes on where the song stopped. Notes
    // silenced here are not struck again.
    midiSong.running = 0;
    MV_Unlock();
    MIDI_AllNotesOff();
}

void MIDI_ContinueSong(void)
{
    if (!midiSong.loaded)
        return;
    MV_Lock();
    // A song that played out without looping was rewound by MIDI_ServiceRoutine, so continuing it
    // starts from the beginning.
    midiSong.running = 1;
    MV_Unlock();
}

// ---- volume and resets -----------------------------------------------------
// The FM driver renders on the audio thread and has no lock of its own: the mixer lock keeps its chip and
// voices still while the game thread changes them.

int32_t MIDI_SetVolume(int32_t volume)
{
    MidiSong &s = midiSong;
    if (!s.funcs)
        return 1;
    volume = volume < 0 ? 0 : (volume > 255 ? 255 : volume);
    MV_Lock();
    AudDrv_MidiLock();
    s.masterVolume = volume;
    // A driver with its own volume control applies the level itself; otherwise the level is mixed
    // into each channel's volume and sent again.
    if (s.funcs->setVolume)
        s.funcs->setVolume(volume);
    else
        MIDI_SendAllChannelVolumes();
    AudDrv_MidiUnlock();
    MV_Unlock();
    return 0;
}

int32_t MIDI_GetVolume(void)
{
    MidiSong &s = midiSong;
    if (!s.funcs)
        return 1;
    MV_Lock();
    AudDrv_MidiLock();
    const int32_t volume = s.funcs->getVolume ? s.funcs->getVolume() : s.masterVolume;
    AudDrv_MidiUnlock();
    MV_Unlock();
    return volume;
}

void MIDI_SendChannelVolume(int32_t channel, int32_t volume)
{
    MidiFuncs *f = midiSong.funcs;
    // The stored channel volume is scaled by the master: 90 at a master volume of 128 sends 90 *
    // 128 / 255 = 45.
    if (f && f->controlChange)
        f->controlChange(channel, 7, volume * midiSong.masterVolume / 255);
}

void MIDI_SendAllChannelVolumes(void)
{
    MidiFuncs *f = midiSong.funcs;
    if (!f || !f->controlChange)
        return;
    for (int32_t channel = 0; channel < MIDI_CHANNELS; channel++)
        MIDI_SendChannelVolume(channel, midiSong.channelVolume[channel]);
}

int32_t MIDI_AllNotesOff(void)
{
    MidiFuncs *f = midiSong.funcs;
    if (!f || !f->controlChange)
        return 0;
    MV_Lock();
    AudDrv_MidiLock();
    for (int32_t channel = 0; channel < MIDI_CHANNELS; channel++)
    {
        // The sustain and sostenuto pedals are released first, since a held pedal would keep notes
        // sounding after the note-off message; the last message cuts any sound that remains.
        f->controlChange(channel, 64, 0);
        f->controlChange(channel, 66, 0);
        f->controlChange(channel, 123, 0);
        f->controlChange(channel, 120, 0);
    }
    AudDrv_MidiUnlock();
    MV_Unlock();
    return 0;
}

int32_t MIDI_Reset(void)
{
    MidiSong &s = midiSong;
    MIDI_AllNotesOff();
    MV_Lock();
    AudDrv_MidiLock();
    MidiFuncs *f = s.funcs;
    for (int32_t channel = 0; channel < MIDI_CHANNELS; channel++)
    {
        const bool control = f && f->controlChange;
        if (control)
        {
            f->controlChange(channel, 121, 0);
            // Controllers 100 and 101 at 0 select the pitch-bend range as the parameter that the
            // data entry controllers 6 and 38 then set, so they must come first.
            f->controlChange(channel, 100, 0);
            f->controlChange(channel, 101, 0);
            // A pitch-bend range of 2 semitones.
            f->controlChange(channel, 6, 2);
            f->controlChange(channel, 38, 0);
        }
        // The stored volumes are reset even without a driver, so a song never inherits the levels
        // of the one before.
        s.channelVolume[channel] = 90;
        if (control)
        {
            f->controlChange(channel, 10, 64);
            f->controlChange(channel, 91, 40);
            f->controlChange(channel, 93, 0);
            // The bank is chosen before the program change, because a bank select takes effect
            // with the next program.
            f->controlChange(channel, 0, 0);
            f->controlChange(channel, 32, 0);
        }
        if (f && f->programChange)
            f->programChange(channel, 0);
    }
    MIDI_SendAllChannelVolumes();
    AudDrv_MidiUnlock();
    MV_Unlock();
    s.resetDone = 1;
    return 0;
}

void MIDI_SetTempo(int32_t beatsPerMinute)
{
    MidiSong &s = midiSong;
    s.tempo = beatsPerMinute;
    AudDrv_MidiSetTempo(beatsPerMinute, s.division);
    // Time per tick is in 1/65536 second: a division of 96 at 120 beats gives 192 ticks per second
    // and 65536 / 192 = 341. Under one tick per second the result is 0, and the song's time stands
    // still.
    const int64_t ticksPerSecond = (int64_t)s.division * beatsPerMinute / 60;
    s.timePerTick = ticksPerSecond > 0 ? (int32_t)(65536 / ticksPerSecond) : 0;
}

// ---- playing ---------------------------------------------------------------

void MIDI_ResetTracks(void)
{
    MidiSong &s = midiSong;
    resetPosition();
    s.activeTracks = 0;
    s.songContext = 0;
    int32_t included = 0;
    for (int32_t i = 0; i < s.trackCount; i++)
    {
        MidiTrack *t = &s.tracks[i];
        t->position = t->start;
        t->delay = 0;
        // Each track starts with its first delta already read. If that fails the delay stays 0,
        // and the first tick finds the end of the track.
        readQuantity(t, &t->delay);
        t->active = t->included;
        t->runningStatus = 0;
        t->context = 0;
        t->loop.position = t->start;
        t->loop.count = 0;
        included += t->included ? 1 : 0;
    }
    s.activeTracks = included;
}

void MIDI_ServiceRoutine(void)
{
    MidiSong &s = midiSong;
    if (!s.tracks)
        return;
    s.ticks++;
    s.positionRestored = 0;
    bool restarted = false;
    for (int32_t i = 0; i < s.trackCount; i++)
    {
        MidiTrack *t = &s.tracks[i];
        // Events with a delta of 0 belong to the same tick, so reading goes on until a delay
        // appears or the track ends. A delta of 3 is counted down in this tick and the next two,
        // and its event is read in the tick after those.
        while (t->active && t->delay == 0)
        {
            readEvent(t, false, nullptr);
            if (t->active && !readQuantity(t, &t->delay))
                endTrack(t);
        }
        // Ended tracks keep counting down, and the limit stops the delay from overflowing.
        if (t->delay > INT32_MIN)
            t->delay--;
        // Tested after each track, since the last active one can end anywhere in the list. The
        // rewind happens even without looping, which leaves the song ready at its start.
        if (s.activeTracks <= 0)
        {
            MIDI_ResetTracks();
            // A looping song starts again at once, but only once per tick and only with something to play:
            // a song that is empty again right away would restart for ever.
            if (s.loop && s.activeTracks > 0 && !restarted)
            {
                restarted = true;
                // The loop's increment turns this into 0, so all tracks, including those already
                // served, play their first events in this same tick.
                i = -1;
                continue;
            }
            if (!s.loop || s.activeTracks <= 0)
                s.running = 0;
            return;
        }
    }
    MIDI_AdvanceTick();
}

void MIDI_TimerCallback(void)
{
    if (midiSong.running)
        MIDI_ServiceRoutine();
}

void MIDI_AdvanceTick(void)
{
    advanceTicks(1);
}

int32_t MIDI_IsRunning(void)
{
    return midiSong.running;
}

int MIDI_CvarChanged(const OsdArgs *args)
{
    // The console's handler runs first, so the variables read below already hold the new value; if
    // it returns an error nothing is applied.
    const int result = osdCvarHandler(args);
    if (result != 0)
        return result;
    // Showing the value changes nothing.
    if (!args || !args->name || args->count < 1)
        return 0;
    // The device decides in the scan which tracks take part, so a new value needs the song started
    // again. The stereo mode can be changed while playing.
    if (strcasecmp(args->name, "mus_emidicard") == 0)
        MIDI_RestartSong();
    else if (strcasecmp(args->name, "mus_al_stereo") == 0)
        AdLib_SetStereoMode(mus_al_stereo);
    return 0;
}
