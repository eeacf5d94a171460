// The sequencer's song and track records, shared by its own files and its tests.
#pragma once

#include "midi.h"

#include <cstdint>

// Where the song is in musical time; saved and restored with loops.
struct MidiPosition
{
    int32_t tick; // within the beat
    int32_t beat, measure;
    int32_t beatsPerMeasure, ticksPerBeat, beatUnit;
    uint32_t time; // 16.16 seconds
    uint32_t totalTicks;
};

// A loop start or a context start: where to go back to and what the track was then.
struct MidiLoopBlock
{
    const uint8_t *position; // null: none
    const uint8_t *loopPosition;
    int32_t count; // -1 forever, 0 none pending
    int32_t runningStatus;
    int32_t delay;
    int32_t active;
    MidiPosition song;
    uint32_t stamp; // the tick the block was set or last jumped back to
};

struct MidiTrack
{
    const uint8_t *start;    // the first byte after the chunk header
    const uint8_t *end;      // the chunk's end, within the song
    const uint8_t *position; // the next byte to read
    int32_t delay;           // ticks until the next event
    int32_t active;
    int32_t runningStatus;
    int32_t context;
    MidiLoopBlock loop;
    MidiLoopBlock contexts[6];
    uint8_t included;     // 0: excluded for the EMIDI device
    uint8_t emidiProgram; // 1: program changes come from controller 112
    uint8_t emidiVolume;  // 1: volume comes from controller 113
};

constexpr int32_t MIDI_CHANNELS = 16;

// The one song; reset: MIDI_StartSong and MIDI_EndSong, the driver by MUSIC_Startup.
struct MidiSong
{
    MidiTrack *tracks = nullptr;
    int32_t trackCount = 0;
    int32_t division = 0; // ticks per quarter note
    int32_t loop = 0;
    int32_t emidiDevice = 0;
    int32_t songContext = 0;
    int32_t activeTracks = 0;
    // The song that plays, kept for restarts; null when none.
    const uint8_t *data = nullptr;
    int32_t size = 0;
    int32_t loaded = 0;
    int32_t running = 0;
    int32_t resetDone = 0;
    int32_t channelVolume[MIDI_CHANNELS] = {};
    int32_t masterVolume = 255;
    MidiFuncs *funcs = nullptr; // null until a driver starts
    int32_t lastError = 0;      // the music calls' 0 or 1
    int32_t tempo = 0;
    int32_t timePerTick = 0; // 16.16 seconds
    MidiPosition position = {};
    MidiPosition length = {};     // the farthest any track reaches
    uint32_t ticks = 0;           // service calls since the start
    int32_t positionRestored = 0; // a loop restored the position in this tick
};
extern MidiSong midiSong;

// One meta event at the track's position: end of track, tempo and time signature act, every other is skipped.
void MIDI_MetaEvent(MidiTrack *track);
