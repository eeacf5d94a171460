// Standard MIDI files with EMIDI controllers, written event by event, and the FM timbre bank file.
#include "midiwriter.h"
#include "timbres.h"

namespace datawriter
{

void putQuantity(Bytes &out, uint32_t value)
{
    uint8_t groups[5];
    int n = 0;
    do
    {
        groups[n++] = (uint8_t)(value & 0x7F);
        value >>= 7;
    } while (value && n < 5);
    while (n > 1)
        out.push_back((uint8_t)(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

MidiTrackWriter &MidiTrackWriter::raw(uint32_t delta, std::initializer_list<uint8_t> bytes)
{
    putQuantity(events, delta);
    events.insert(events.end(), bytes.begin(), bytes.end());
    return *this;
}

MidiTrackWriter &MidiTrackWriter::raw(uint32_t delta, const Bytes &bytes)
{
    putQuantity(events, delta);
    events.insert(events.end(), bytes.begin(), bytes.end());
    return *this;
}

MidiTrackWriter &MidiTrackWriter::noteOn(uint32_t delta, int channel, int key, int velocity)
{
    return raw(delta, {(uint8_t)(0x90 | channel), (uint8_t)key, (uint8_t)velocity});
}

MidiTrackWriter &MidiTrackWriter::noteOff(uint32_t delta, int channel, int key)
{
    return raw(delta, {(uint8_t)(0x80 | channel), (uint8_t)key, 64});
}

MidiTrackWriter &MidiTrackWriter::control(uint32_t delta, int channel, int controller, int value)
{
    return raw(delta, {(uint8_t)(0xB0 | channel), (uint8_t)controller, (uint8_t)value});
}

MidiTrackWriter &MidiTrackWriter::program(uint32_t delta, int channel, int program)
{
    return raw(delta, {(uint8_t)(0xC0 | channel), (uint8_t)program});
}

MidiTrackWriter &MidiTrackWriter::bend(uint32_t delta, int channel, int low, int high)
{
    return raw(delta, {(uint8_t)(0xE0 | channel), (uint8_t)low, (uint8_t)high});
}

MidiTrackWriter &MidiTrackWriter::tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
{
    return meta(delta, 0x51,
                {(uint8_t)(microsecondsPerQuarter >> 16), (uint8_t)(microsecondsPerQuarter >> 8),
                 (uint8_t)microsecondsPerQuarter});
}

MidiTrackWriter &MidiTrackWriter::timeSignature(uint32_t delta, int beats, int unitExponent)
{
    return meta(delta, 0x58, {(uint8_t)beats, (uint8_t)unitExponent, 24, 8});
}

MidiTrackWriter &MidiTrackWriter::meta(uint32_t delta, int type, const Bytes &data)
{
    putQuantity(events, delta);
    events.push_back(0xFF);
    events.push_back((uint8_t)type);
    putQuantity(events, (uint32_t)data.size());
    events.insert(events.end(), data.begin(), data.end());
    return *this;
}

MidiTrackWriter &MidiTrackWriter::sysex(uint32_t delta, const Bytes &data)
{
    putQuantity(events, delta);
    events.push_back(0xF0);
    putQuantity(events, (uint32_t)data.size());
    events.insert(events.end(), data.begin(), data.end());
    return *this;
}

MidiTrackWriter &MidiTrackWriter::end(uint32_t delta)
{
    return meta(delta, 0x2F, {});
}

namespace
{

void putBE16(Bytes &out, uint32_t value)
{
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

void putBE32(Bytes &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(value >> shift));
}

constexpr int quarter = 480;
constexpr int bar = 4 * quarter;

// One note of a line: key (0 for a rest) and length in ticks.
struct Note
{
    int key, ticks;
};

// Plays the notes one after another; rest holds the ticks since the track's last event, in and out.
void playLine(MidiTrackWriter &t, int channel, const std::vector<Note> &notes, int velocity, uint32_t &rest)
{
    for (const Note &n : notes)
    {
        if (n.key == 0)
        {
            rest += (uint32_t)n.ticks;
            continue;
        }
        const uint32_t held = (uint32_t)n.ticks * 7 / 8;
        t.noteOn(rest, channel, n.key, velocity);
        t.noteOff(held, channel, n.key);
        rest = (uint32_t)n.ticks - held;
    }
}

// The metre of the sample song: bars 0-5 of 4/4, bar 6 of 3/4, bar 7 of 4/4.
int barTicks(int index)
{
    return index == 6 ? 3 * quarter : bar;
}

} // namespace

Bytes midiFileBytes(int format, int division, const std::vector<MidiTrackWriter> &tracks)
{
    Bytes out = bytesOf("MThd");
    putBE32(out, 6);
    putBE16(out, (uint32_t)format);
    putBE16(out, (uint32_t)tracks.size());
    putBE16(out, (uint32_t)division);
    for (const MidiTrackWriter &t : tracks)
    {
        Bytes chunk = bytesOf("MTrk");
        putBE32(chunk, (uint32_t)t.events.size());
        out.insert(out.end(), chunk.begin(), chunk.end());
        out.insert(out.end(), t.events.begin(), t.events.end());
    }
    return out;
}

Bytes timbreBankBytes(void)
{
    Bytes out;
    for (const FmTimbre &t : fmBuiltInBank)
    {
        const uint8_t record[13] = {
            t.modulatorCharacter,     t.carrierCharacter,   t.modulatorLevel,          t.carrierLevel,
            t.modulatorAttackDecay,   t.carrierAttackDecay, t.modulatorSustainRelease, t.carrierSustainRelease,
            t.modulatorWaveform,      t.carrierWaveform,    t.feedbackConnection,      (uint8_t)t.transpose,
            (uint8_t)t.velocityOffset};
        out.insert(out.end(), record, record + 13);
    }
    return out;
}

Bytes busyMidiSong(int bars)
{
    static const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
    std::vector<MidiTrackWriter> tracks(16);
    tracks[0].tempo(0, 500000).timeSignature(0, 4, 2);
    for (int channel = 0; channel < 16; channel++)
    {
        MidiTrackWriter &t = tracks[(size_t)channel];
        if (channel != 9)
            t.program(0, channel, (channel * 8 + 1) % 128).control(0, channel, 10, channel * 8);
        t.control(0, channel, 7, 100);
        // Channel by channel, notes of one to four eighths: more notes at once than the FM driver has voices.
        const int step = channel == 9 ? quarter / 2 : quarter / 2 * (channel % 4 + 1);
        const int base = 36 + (channel % 5) * 12;
        std::vector<Note> notes;
        for (int tick = 0, i = 0; tick < bars * bar; tick += step, i++)
        {
            if (channel == 9)
                notes.push_back({i % 4 == 0 ? 36 : (i % 4 == 2 ? 38 : 42), step});
            else
                notes.push_back({base + scale[(i * (channel + 2)) % 7] + 12 * ((i / 7) % 2), step});
        }
        uint32_t rest = 0;
        playLine(t, channel, notes, 70 + channel * 3, rest);
        if (channel == 4)
            t.bend(rest, channel, 0, 80).bend(0, channel, 0, 64);
        t.end(channel == 4 ? 0 : rest);
    }
    return midiFileBytes(1, quarter, tracks);
}

std::vector<NamedFile> sampleMusicFiles(void)
{
    std::vector<MidiTrackWriter> tracks(7);

    // The conductor: a general reset, tempo and metre changes, and bars 5 to 7 played twice by a song loop.
    MidiTrackWriter &conductor = tracks[0];
    conductor.meta(0, 0x03, bytesOf("Sample song"))
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .tempo(0, 500000)
        .timeSignature(0, 4, 2)
        .control(5 * bar, 15, 118, 1)
        .tempo(0, 600000)
        .timeSignature(bar, 3, 2)
        .tempo(3 * quarter, 500000)
        .timeSignature(0, 4, 2)
        .control(bar, 15, 119, 127)
        .end();

    // Melody: an opening bar, bars 1 to 3 played by a track loop of one bar with a bend at its end, the rest.
    MidiTrackWriter &melody = tracks[1];
    melody.meta(0, 0x03, bytesOf("Melody")).program(0, 0, 0).control(0, 0, 7, 110).control(0, 0, 10, 40);
    uint32_t rest = 0;
    playLine(melody, 0, {{64, 240}, {67, 240}, {72, 480}, {71, 240}, {67, 240}, {64, 480}}, 100, rest);
    melody.control(rest, 0, 116, 2);
    rest = 0;
    playLine(melody, 0, {{72, 480}, {74, 480}, {76, 480}}, 96, rest);
    melody.noteOn(rest, 0, 79, 96).bend(240, 0, 0, 80).bend(120, 0, 127, 127).noteOff(60, 0, 79).bend(60, 0, 0, 64);
    melody.control(0, 0, 117, 127);
    rest = 0;
    playLine(melody, 0, {{76, 960}, {72, 960}, {74, 960}, {71, 960}, {72, 1440}, {74, 960}, {72, 960}}, 100, rest);
    melody.end(rest);

    // Bass in mono mode: controller 126 carries one more data byte than the others.
    MidiTrackWriter &bass = tracks[2];
    bass.meta(0, 0x03, bytesOf("Bass")).program(0, 1, 33).raw(0, {0xB1, 126, 1, 0}).control(0, 1, 10, 88);
    static const int roots[8] = {48, 45, 41, 43, 48, 45, 41, 43};
    std::vector<Note> line;
    for (int b = 0; b < 8; b++)
        for (int beat = 0; beat < barTicks(b) / quarter; beat++)
            line.push_back({roots[b] + (beat % 2 ? 12 : 0), quarter});
    rest = 0;
    playLine(bass, 1, line, 90, rest);
    bass.end(rest);

    // Drums: bass drum on the strong beats, snare on the others, closed hi-hat in eighths.
    MidiTrackWriter &drums = tracks[3];
    drums.meta(0, 0x03, bytesOf("Drums"));
    uint32_t wait = 0;
    for (int b = 0; b < 8; b++)
    {
        for (int eighth = 0; eighth < barTicks(b) / (quarter / 2); eighth++)
        {
            const int beatKey = eighth % 4 == 0 ? 36 : (eighth % 4 == 2 ? 38 : 0);
            drums.noteOn(wait, 9, 42, 70);
            if (beatKey)
                drums.noteOn(0, 9, beatKey, 110);
            drums.noteOff(quarter / 4, 9, 42);
            if (beatKey)
                drums.noteOff(0, 9, beatKey);
            wait = quarter / 4;
        }
    }
    drums.end(wait);

    // The FM device's own harmony (EMIDI device 4).
    MidiTrackWriter &fm = tracks[4];
    fm.meta(0, 0x03, bytesOf("FM pad")).control(0, 2, 110, 4).program(0, 2, 89).control(0, 2, 7, 70);
    std::vector<Note> pad;
    for (int b = 0; b < 8; b++)
        pad.push_back({roots[b] + 19, barTicks(b)});
    rest = 0;
    playLine(fm, 2, pad, 60, rest);
    fm.end(rest);

    // Another device's part (EMIDI device 2), also excluded for device 4 outright.
    MidiTrackWriter &other = tracks[5];
    other.meta(0, 0x03, bytesOf("Device 2 strings")).control(0, 3, 110, 2).control(0, 3, 111, 4).program(0, 3, 48);
    std::vector<Note> strings;
    for (int b = 0; b < 8; b++)
        strings.push_back({roots[b] + 24, barTicks(b)});
    rest = 0;
    playLine(other, 3, strings, 70, rest);
    other.end(rest);

    // Program and volume from controllers 112 and 113: the ordinary program change and volume are ignored.
    MidiTrackWriter &flute = tracks[6];
    flute.meta(0, 0x03, bytesOf("Flute"))
        .control(0, 4, 112, 73)
        .control(0, 4, 113, 90)
        .program(0, 4, 5)
        .control(0, 4, 7, 127);
    rest = 0;
    playLine(flute, 4, {{0, 4 * bar}, {84, 960}, {86, 960}, {88, 960}, {84, 960}, {83, 720}, {84, 720 + bar}}, 80,
             rest);
    flute.end(rest);

    Bytes emidi = midiFileBytes(1, quarter, tracks);

    // A format-0 song of four bars at 140 beats per minute and 96 ticks per quarter note: melody, bass and
    // drums in one track.
    MidiTrackWriter plain;
    plain.tempo(0, 428571).timeSignature(0, 4, 2).program(0, 0, 24).program(0, 1, 32);
    static const int tune[16] = {60, 64, 67, 64, 62, 65, 69, 65, 64, 67, 71, 67, 65, 69, 72, 0};
    uint32_t gap = 0;
    for (int step = 0; step < 32; step++)
    {
        // Eighths of 48 ticks: every note sounds for 40 of them.
        const int key = tune[step / 2];
        const int drum = step % 4 == 0 ? 36 : 42;
        const int bassKey = 36 + (step / 8) * 2;
        plain.noteOn(gap, 9, drum, 100);
        if (step % 2 == 0 && key)
            plain.noteOn(0, 0, key, 90);
        if (step % 4 == 0)
            plain.noteOn(0, 1, bassKey, 85);
        plain.noteOff(40, 9, drum);
        if (step % 2 == 1 && key)
            plain.noteOff(0, 0, key);
        if (step % 4 == 3)
            plain.noteOff(0, 1, bassKey);
        gap = 8;
    }
    plain.end(gap);

    return {
        {"emidi.mid", emidi},
        {"plain.mid", midiFileBytes(0, 96, {plain})},
        {"b3ftimbr.tmb", timbreBankBytes()},
    };
}

bool writeSampleMusic(const std::string &directory)
{
    for (const NamedFile &f : sampleMusicFiles())
        if (!writeFile(directory + "/" + f.name, f.data))
            return false;
    return true;
}

} // namespace datawriter
