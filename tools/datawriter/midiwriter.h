// Standard MIDI files written event by event, the sample's songs and its FM timbre bank.
#pragma once

#include "datawriter.h"

#include <initializer_list>

namespace datawriter
{

// A variable-length quantity: 7 bits a byte, most significant first, bit 7 on every byte but the last.
void putQuantity(Bytes &out, uint32_t value);

// One track chunk's events; each call takes the ticks since the previous event.
struct MidiTrackWriter
{
    Bytes events;
    MidiTrackWriter &raw(uint32_t delta, std::initializer_list<uint8_t> bytes);
    MidiTrackWriter &raw(uint32_t delta, const Bytes &bytes);
    MidiTrackWriter &noteOn(uint32_t delta, int channel, int key, int velocity);
    MidiTrackWriter &noteOff(uint32_t delta, int channel, int key);
    MidiTrackWriter &control(uint32_t delta, int channel, int controller, int value);
    MidiTrackWriter &program(uint32_t delta, int channel, int program);
    // Low and high 7 bits; (0, 64) is the centre.
    MidiTrackWriter &bend(uint32_t delta, int channel, int low, int high);
    MidiTrackWriter &tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
    // beats / 2^unitExponent.
    MidiTrackWriter &timeSignature(uint32_t delta, int beats, int unitExponent);
    // The length as a variable-length quantity.
    MidiTrackWriter &meta(uint32_t delta, int type, const Bytes &data);
    MidiTrackWriter &sysex(uint32_t delta, const Bytes &data);
    MidiTrackWriter &end(uint32_t delta = 0);
};

// "MThd" (length 6, format, track count, division) and one "MTrk" chunk per track.
Bytes midiFileBytes(int format, int division, const std::vector<MidiTrackWriter> &tracks);

// The FM timbre bank file "b3ftimbr.tmb": the program's built-in bank of 256 13-byte records.
Bytes timbreBankBytes(void);

// A song of 16 busy channels (15 melodic, the drums on channel index 9), bars of 4/4 at 480 ticks per
// quarter note and 120 beats per minute.
Bytes busyMidiSong(int bars);

// The sample's music: "emidi.mid" (format 1: tempo and metre changes, melody with a track loop played three
// times and bends, bass in mono mode, drums, EMIDI tracks for the FM device 4 and for device 2, program and
// volume from controllers 112 and 113, the whole song looped), "plain.mid" (format 0) and the timbre bank.
std::vector<NamedFile> sampleMusicFiles(void);
bool writeSampleMusic(const std::string &directory);

} // namespace datawriter
