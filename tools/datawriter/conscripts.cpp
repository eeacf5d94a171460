// The sample's game scripts (GAME.CON with its includes) and the sound and music files they name.
#include "datawriter.h"
#include "samplelabels.h"

#include <cmath>
#include <string>

namespace datawriter
{

namespace
{

// Generates the sample's script texts and the sound and music files they refer to. Each table row
// feeds two outputs: a definesound line in a script and a synthesised WAVE file stored under the
// same name, so the two stay in step. GAME.CON includes the other scripts, and the labels from
// SOUNDS.CON have to be defined before its own definesound lines use them. The data is computed
// from constants alone, without a clock or a random device.
struct SampleSound
{
    const char *label;
    const char *file;
    // These five go into the definesound line in this order, while the four tone fields below
    // affect just the generated samples.
    int32_t pitchLow, pitchHigh, priority, flags, distance;
    // The generated tone: start and end frequency in Hz, length in milliseconds, noise share in percent.
    int32_t startHz, endHz, milliseconds, noise;
};

// The sounds the game plays first: weapons, landing, switches, menus, the enemies' cry.
const SampleSound sampleSounds[] = {
    {"KICK_HIT", "kick.wav", -64, 64, 120, 0, 0, 220, 90, 90, 40},
    {"PISTOL_FIRE", "pistol.wav", -128, 128, 200, 0, 0, 900, 120, 160, 70},
    {"PISTOL_RICOCHET", "ricochet.wav", -256, 256, 100, 0, 0, 2400, 1400, 200, 20},
    {"BRAX_LAND", "land.wav", 0, 0, 150, 0, 0, 160, 60, 120, 50},
    {"BRAX_GRUNT", "grunt.wav", -64, 0, 150, 4, 0, 180, 140, 220, 10},
    {"SELECT_WEAPON", "select.wav", 0, 0, 160, 0, 0, 660, 880, 80, 0},
    {"SWITCH_ON", "switch.wav", 0, 0, 120, 0, 0, 1200, 1200, 60, 5},
    {"VENT_BUST", "vent.wav", 0, 0, 120, 0, 0, 300, 200, 150, 40},
    {"GLASS_BREAKING", "glass.wav", -128, 128, 150, 0, 0, 3000, 2000, 200, 60},
    {"GLASS_HEAVYBREAK", "glassbig.wav", -64, 64, 180, 0, 0, 2500, 1200, 350, 70},
    {"EXITMENUSOUND", "menu.wav", 0, 0, 250, 0, 0, 520, 780, 120, 0},
    {"ELEVATOR_ON", "elevator.wav", 0, 0, 120, 3, 0, 110, 110, 600, 15},
    // The drone's and the guard's cry when hit: a clear high tone, told apart from the weapons' noise.
    {"DRON_RECOG", "dronhurt.wav", 0, 0, 180, 0, 0, 1760, 1760, 400, 0},
};

// The sounds SOUNDS.CON defines after its labels: the lift's stop, weapons, the three explosions, a speech, a
// looping ambience and one heard everywhere, each at a pitch of its own.
const SampleSound soundsConSounds[] = {
    {"ELEVATOR_OFF", "liftstop.wav", 0, 0, 120, 0, 0, 140, 95, 300, 15},
    {"SHOTGUN_FIRE", "shotgun.wav", -64, 64, 200, 0, 0, 700, 150, 220, 75},
    {"RPG_SHOOT", "rpg.wav", 0, 0, 200, 0, 0, 330, 500, 300, 40},
    {"RPG_EXPLODE", "explode1.wav", -128, 128, 255, 0, 0, 90, 40, 700, 80},
    {"PIPEBOMB_EXPLODE", "explode2.wav", -128, 128, 255, 0, 0, 100, 45, 650, 80},
    {"LASERTRIP_EXPLODE", "explode3.wav", -128, 128, 255, 0, 0, 115, 50, 600, 80},
    {"BONUS_SPEECH1", "speech.wav", 0, 0, 255, 4, 0, 240, 300, 500, 5},
    {"WIND_AMBIENCE", "wind.wav", 0, 0, 100, 1, 0, 430, 430, 1000, 60},
    {"THUNDER", "thunder.wav", 0, 0, 255, 16, 0, 60, 30, 900, 85},
    // The full-screen sequences' sounds: the intro, the bonus screen, the endings.
    {"SHOTGUN_COCK", "cock.wav", 0, 0, 150, 0, 0, 500, 350, 120, 50},
    {"FLY_BY", "flyby.wav", 0, 0, 255, 0, 0, 200, 900, 600, 30},
    {"NITEVISION_ONOFF", "nvision.wav", 0, 0, 200, 0, 0, 1500, 2200, 150, 10},
    {"SQUISHED", "squish.wav", -64, 64, 200, 0, 0, 180, 80, 200, 60},
    {"BONUSMUSIC", "bonusmus.wav", 0, 0, 255, 0, 0, 440, 660, 800, 0},
    {"BONUS_SPEECH2", "speech2.wav", 0, 0, 255, 4, 0, 260, 320, 500, 5},
    {"BONUS_SPEECH3", "speech3.wav", 0, 0, 255, 4, 0, 280, 220, 500, 5},
    {"BONUS_SPEECH4", "speech4.wav", 0, 0, 255, 4, 0, 220, 340, 500, 5},
    {"BOSSTALKTOBRAX", "bosstalk.wav", 0, 0, 255, 4, 0, 120, 100, 700, 15},
    {"BRAXTALKTOBOSS", "braxtalk.wav", 0, 0, 255, 4, 0, 200, 240, 700, 10},
    {"ENDSEQVOL3SND2", "endseq2.wav", 0, 0, 255, 0, 0, 300, 150, 400, 30},
    {"ENDSEQVOL3SND3", "endseq3.wav", 0, 0, 255, 0, 0, 350, 200, 400, 30},
    {"ENDSEQVOL3SND4", "endseq4.wav", 0, 0, 255, 0, 0, 400, 250, 400, 30},
    {"ENDSEQVOL3SND5", "endseq5.wav", 0, 0, 255, 0, 0, 450, 300, 400, 30},
    {"ENDSEQVOL3SND6", "endseq6.wav", 0, 0, 255, 0, 0, 500, 350, 400, 30},
    {"ENDSEQVOL3SND7", "endseq7.wav", 0, 0, 255, 0, 0, 550, 400, 400, 30},
    {"ENDSEQVOL3SND8", "endseq8.wav", 0, 0, 255, 0, 0, 600, 450, 400, 30},
    {"ENDSEQVOL3SND9", "endseq9.wav", 0, 0, 255, 0, 0, 650, 500, 400, 30},
};

// The first row gives "definesound KICK_HIT kick.wav -64 64 120 0 0". Fields are separated by
// single spaces, so a label or file name must not contain one.
std::string definesoundLine(const SampleSound &s)
{
    return "definesound " + std::string(s.label) + " " + s.file + " " + std::to_string(s.pitchLow) + " " +
           std::to_string(s.pitchHigh) + " " + std::to_string(s.priority) + " " + std::to_string(s.flags) + " " +
           std::to_string(s.distance) + "\n";
}

// 8-bit mono PCM at 11025 Hz: a tone sliding between two frequencies with some noise, faded at both ends.
Bytes toneSamples(const SampleSound &s)
{
    const int32_t rate = 11025;
    // Whole samples, rounded down: 90 ms gives 992. A length of zero gives no samples, and the
    // loop with its division by count is never entered.
    const int32_t count = rate * s.milliseconds / 1000;
    Bytes out;
    double phase = 0;
    // Seeding from the start frequency gives sounds of different pitch different noise, yet the
    // same noise on each run.
    uint32_t seed = 12345u + (uint32_t)s.startHz;
    for (int32_t i = 0; i < count; i++)
    {
        const double t = (double)i / count;
        const double hz = s.startHz + (s.endHz - s.startHz) * t;
        // The phase is summed step by step because the frequency changes; computing it from the
        // current frequency times the elapsed time would bend the slide.
        phase += 2 * M_PI * hz / rate;
        // The unsigned arithmetic wraps at 32 bits, which the generator relies on.
        seed = seed * 1103515245u + 12345u;
        // Takes 15 of the upper bits, as the low bits of such a generator repeat quickly, and maps
        // 0..32767 to -1 up to just under 1.
        const double noise = ((double)(seed >> 16 & 0x7FFF) / 16384.0 - 1.0);
        // Rises to full volume over the first twentieth (t * 20 reaches 1 at 0.05) and fades over
        // the last quarter, which avoids clicks at the ends.
        const double envelope = std::fmin(1.0, std::fmin(t * 20, (1 - t) * 4));
        const double v = ((100 - s.noise) * std::sin(phase) + s.noise * noise) / 100.0 * envelope;
        // Tone and noise shares add up to 100 percent, so v stays within -1 to 1 and the sample
        // within 28 to 228, around the silent level 128.
        out.push_back((uint8_t)std::lround(128 + 100 * v));
    }
    return out;
}

// A little melody as a format-0 standard MIDI file: notes of 96 ticks at 96 ticks per quarter note.
Bytes midiFile(const int (&notes)[8], int program)
{
    // The events are gathered first because the track header must state their length in bytes.
    Bytes track;
    auto event = [&](std::initializer_list<uint8_t> bytes) { track.insert(track.end(), bytes); };
    event({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500,000 microseconds per quarter note
    event({0x00, 0xC0, (uint8_t)program});
    for (int n : notes)
    {
        // The first byte of an event is its delay after the previous one. Note-on follows at once
        // and note-off 0x60 = 96 ticks later, so the notes play back to back. Delays up to 127 fit
        // in one byte; longer ones would need the multi-byte form.
        event({0x00, 0x90, (uint8_t)n, 0x60});
        event({0x60, 0x80, (uint8_t)n, 0x40});
    }
    // The end-of-track event, which the standard requires as the last one.
    event({0x00, 0xFF, 0x2F, 0x00});
    Bytes out = bytesOf("MThd");
    // MIDI numbers are big-endian, so putLE16 and putLE32 do not fit here: header length 6, format
    // 0, one track, 96 ticks per quarter note. Eight notes of half a second last four seconds.
    for (uint8_t b : {0, 0, 0, 6, 0, 0, 0, 1, 0, 96})
        out.push_back(b);
    Bytes mtrk = bytesOf("MTrk");
    out.insert(out.end(), mtrk.begin(), mtrk.end());
    const uint32_t n = (uint32_t)track.size();
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(n >> shift));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

} // namespace

Bytes waveFileBytes(const Bytes &samples, uint32_t rate)
{
    Bytes out = bytesOf("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    putLE32(out, 36 + (uint32_t)samples.size());
    Bytes wave = bytesOf("WAVEfmt ");
    out.insert(out.end(), wave.begin(), wave.end());
    putLE32(out, 16);
    putLE16(out, 1); // PCM
    putLE16(out, 1); // mono
    putLE32(out, rate);
    // Equal to the rate because a sample is one byte; another sample width or channel count would
    // change this field and the next two together.
    putLE32(out, rate); // bytes per second
    putLE16(out, 1);    // block align
    putLE16(out, 8);    // bits per sample
    Bytes data = bytesOf("data");
    out.insert(out.end(), data.begin(), data.end());
    putLE32(out, (uint32_t)samples.size());
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

std::string sampleSoundsCon(void)
{
    std::string text = "// The game's sound labels and their numbers.\n";
// Turns each SOUND_LABEL entry of the header into a line "define name number". It must be defined
// before the include, and # copies the number as it is spelled there.
#define SOUND_LABEL(name, number) text += "define " #name " " #number "\n";
#include "soundlabels.h"
#undef SOUND_LABEL
    text += "\n";
    for (const SampleSound &s : soundsConSounds)
        text += definesoundLine(s);
    return text;
}

std::string sampleGameCon(void)
{
    std::string text =
        "// Thornvel sample game script.\n"
        "include \"SOUNDS.CON\"\n"
        "include QUOTES.CON\n"
        "include DEFS.CON\n"
        "\n"
        "// Start-up values: damage unit, health, armour, respawn times, running, gravity, blast radii,\n"
        "// the most ammunition each weapon holds, cameras, freeze bounces, spent sprites, laser mode.\n"
        "gamestartup 0 6 100 0 768 768 53200 176\n"
        "  1780 2500 650 3880 2500 2500 2048\n"
        "  200 48 200 200 30 50 99 50 10 50\n"
        "  1 3 0 64 0\n"
        "\n"
        "definevolumename 0 Sample Volume\n"
        "defineskillname 0 Easy Going\n"
        "defineskillname 1 Steady\n"
        "defineskillname 2 Hard Going\n"
        "defineskillname 3 Relentless\n"
        "definelevelname 0 0 sample7.map 01:00 02:30 SAMPLE\n"
        "\n"
        "music 0 title.mid\n"
        "music 1 level.mid\n"
        "\n";
    for (const SampleSound &s : sampleSounds)
        text += definesoundLine(s);
    text += "\ninclude ACTORS.CON\ninclude EPISODE.CON\n";
    return text;
}

std::string sampleQuotesCon(void)
{
    return "// Messages of the sample game.\n"
           "definequote 0 Welcome to the Thornvel sample\n"
           "definequote 2 Switch off\n"
           "definequote 4 This door is locked\n"
           "definequote 8 This door is unlocked\n"
           "definequote 10 Crushed flat\n"
           "definequote 15 Switch on\n"
           "definequote 13 Press OPEN or SPACE to USE\n"
           "definequote 20 This door stays shut\n"
           "definequote 21 A key card opens this door\n"
           "definequote 30 Level complete\n"
           "definequote 41 Key card found\n"
           "definequote 42 Armor picked up\n"
           "definequote 70 You need the blue key card\n"
           "definequote 71 You need the red key card\n"
           "definequote 72 You need the yellow key card\n"
           "definequote 115 Hold still\n"
           "definequote 116 Hold on tight\n"
           "definequote 117 Below the line\n";
}

std::vector<NamedFile> sampleScriptFiles(void)
{
    // The names must match the include lines in sampleGameCon. DEFS.CON is written for
    // GameKind::Gt, whatever game the rest of the data set is for.
    std::vector<NamedFile> files = {
        {"GAME.CON", bytesOf(sampleGameCon())},       {"SOUNDS.CON", bytesOf(sampleSoundsCon())},
        {"QUOTES.CON", bytesOf(sampleQuotesCon())},   {"DEFS.CON", bytesOf(defsConText(GameKind::Gt))},
        {"ACTORS.CON", bytesOf(sampleActorScript())}, {"EPISODE.CON", bytesOf(sampleEpisodeScript())},
    };
    // The rate given here must equal the constant in toneSamples, or the sounds would play at the
    // wrong pitch and length.
    for (const SampleSound &s : sampleSounds)
        files.push_back({s.file, waveFileBytes(toneSamples(s), 11025)});
    for (const SampleSound &s : soundsConSounds)
        files.push_back({s.file, waveFileBytes(toneSamples(s), 11025)});
    // The file names match the two music lines of GAME.CON.
    files.push_back({"title.mid", midiFile({60, 64, 67, 72, 67, 64, 60, 55}, 48)});
    files.push_back({"level.mid", midiFile({57, 60, 64, 62, 60, 57, 55, 57}, 33)});
    return files;
}

} // namespace datawriter
