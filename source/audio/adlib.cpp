// The FM MIDI driver: 18 two-operator voices on the emulated OPL3 chip, played from a bank of 256 timbres.
#include "adlib_priv.h"
#include "midi.h"
#include "mixer.h"

#include <cstring>

// Plays MIDI through an emulated OPL3 chip. The mixer calls the renderer, which runs the
// sequencer's ticks between output frames; the event handlers move voices between one free list
// and a list per channel, and turn pitch, volume and pan into queued register writes. Voices,
// channels, timbres and tempo share one global state, used by the audio thread, so outside changes
// need the mixer lock or a detached renderer. Playback has to be started before notes are sent,
// because the start fills the note tables and sets the second port.
int32_t mus_al_stereo = 1;
int32_t mus_al_additivemode = 0;

AdLibState adlib;
FmChip adlibChip;

// The values run from 343 to 684 and so fit in ten bits, which lets setVoicePitch put the octave
// above them with a plain OR.
const uint16_t adlibFNumbers[32][12] = {
    {343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647},
    {344, 364, 386, 409, 433, 459, 486, 515, 545, 578, 612, 649},
    {344, 365, 386, 409, 434, 459, 487, 516, 546, 579, 613, 650},
    {345, 365, 387, 410, 434, 460, 488, 517, 547, 580, 614, 651},
    {345, 366, 388, 411, 435, 461, 489, 518, 548, 581, 615, 652},
    {346, 367, 388, 412, 436, 462, 489, 519, 549, 582, 617, 653},
    {347, 367, 389, 412, 437, 463, 490, 519, 550, 583, 618, 654},
    {347, 368, 390, 413, 438, 464, 491, 520, 551, 584, 619, 656},
    {348, 369, 391, 414, 438, 464, 492, 521, 552, 585, 620, 657},
    {349, 369, 391, 415, 439, 465, 493, 522, 553, 586, 621, 658},
    {349, 370, 392, 415, 440, 466, 494, 523, 554, 587, 622, 659},
    {350, 371, 393, 416, 441, 467, 495, 524, 555, 588, 623, 660},
    {350, 371, 393, 417, 442, 468, 496, 525, 556, 589, 624, 662},
    {351, 372, 394, 418, 442, 469, 497, 526, 557, 590, 626, 663},
    {352, 373, 395, 418, 443, 469, 497, 527, 558, 592, 627, 664},
    {352, 373, 396, 419, 444, 470, 498, 528, 559, 593, 628, 665},
    {353, 374, 396, 420, 445, 471, 499, 529, 560, 594, 629, 666},
    {354, 375, 397, 421, 446, 472, 500, 530, 561, 595, 630, 668},
    {354, 375, 398, 421, 446, 473, 501, 531, 562, 596, 631, 669},
    {355, 376, 398, 422, 447, 474, 502, 532, 563, 597, 632, 670},
    {356, 377, 399, 423, 448, 475, 503, 533, 564, 598, 634, 671},
    {356, 377, 400, 424, 449, 475, 504, 534, 565, 599, 635, 672},
    {357, 378, 401, 424, 450, 476, 505, 535, 566, 600, 636, 674},
    {357, 379, 401, 425, 450, 477, 506, 536, 567, 601, 637, 675},
    {358, 379, 402, 426, 451, 478, 506, 537, 569, 602, 638, 676},
    {359, 380, 403, 427, 452, 479, 507, 538, 570, 603, 639, 677},
    {359, 381, 403, 427, 453, 480, 508, 539, 571, 604, 640, 679},
    {360, 381, 404, 428, 454, 481, 509, 540, 572, 606, 642, 680},
    {361, 382, 405, 429, 454, 482, 510, 540, 573, 607, 643, 681},
    {361, 383, 406, 430, 455, 482, 511, 541, 574, 608, 644, 682},
    {362, 384, 406, 431, 456, 483, 512, 542, 575, 609, 645, 683},
    {362, 383, 407, 431, 456, 484, 512, 543, 575, 610, 646, 684},
};

namespace
{

// The modulator of a voice's register offset n; its carrier is three operators on.
const uint8_t modulatorOperator[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
// Register offset of operators 0-17 within a bank.
const uint8_t operatorOffset[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                    0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

// A port's bank, as an AdLib-compatible card decodes its address lines.
int32_t portBank(int32_t port)
{
    // Bit 1 of the port becomes bit 8 of the register address: 0x388 gives 0 and 0x38A gives
    // 0x100.
    return (port << 7) & 0x100;
}

void writePort(int32_t port, int32_t reg, int32_t value)
{
    OPL3Emu_QueueWrite(&adlibChip, (uint32_t)(portBank(port) | reg), (uint8_t)value);
}

int32_t voicePort(const FmVoice *v)
{
    return v->portFlag ? adlib.ports[0] : adlib.ports[1];
}

// Adds at the tail, so a list runs from its oldest entry to its newest. The voice must be off its
// former list, as its links are overwritten.
void listAppend(FmVoiceList *list, FmVoice *v)
{
    v->next = nullptr;
    v->prev = list->tail;
    if (list->tail)
        list->tail->next = v;
    else
        list->head = v;
    list->tail = v;
}

// The voice must be on this very list, since a missing neighbour is taken to mean that it is the
// head or the tail. Its links are cleared, so a loop cannot step on from it afterwards.
void listRemove(FmVoiceList *list, FmVoice *v)
{
    if (v->prev)
        v->prev->next = v->next;
    else
        list->head = v->next;
    if (v->next)
        v->next->prev = v->prev;
    else
        list->tail = v->prev;
    v->next = v->prev = nullptr;
}

// Takes the voice that has been free longest, which leaves recently released notes the most time
// to fade. Returns null when all 18 are in use.
FmVoice *takeFreeVoice(void)
{
    FmVoice *v = adlib.freeVoices.head;
    if (v)
        listRemove(&adlib.freeVoices, v);
    return v;
}

void setVoicePitch(FmVoice *v)
{
    const FmMidiChannel &c = adlib.channels[v->channel];
    const FmTimbre &t = adlib.timbres[(size_t)v->timbre];
    // A percussion key selects a timbre, not a pitch, so the note comes from the timbre alone.
    int32_t note = v->channel == ADLIB_PERCUSSION_CHANNEL ? t.transpose : v->key + t.transpose;
    note += c.keyOffset - 12;
    // Held to 0-95, the range of the note tables, whatever the transpose and the bend add up to.
    if (note < 0)
        note = 0;
    if (note > 95)
        note = 95;
    // Key 60 with no transpose or bend is note 48: semitone 0, octave 4, so 343 + 4096 = 0x1157.
    // With the key-on bit the word is 0x3157, which sends 0x57 to 0xA0 and 0x31 to 0xB0.
    v->frequency = adlibFNumbers[c.keyDetune][adlib.noteSemitone[note]] | (adlib.noteOctave[note] * 1024);
    const int32_t word = v->frequency | v->status;
    const int32_t port = voicePort(v);
    const int32_t n = v->number % 9;
    // The low byte goes first: the second write carries the key-on bit, and the pitch should be
    // complete by then.
    writePort(port, 0xA0 + n, word & 0xFF);
    writePort(port, 0xB0 + n, word >> 8);
}

// Scales the loaded timbre's levels by channel volume and note velocity. It relies on the levels
// and key-scale bits programVoice stored for this voice's operators.
void setVoiceVolume(FmVoice *v)
{
    const FmMidiChannel &c = adlib.channels[v->channel];
    const FmTimbre &t = adlib.timbres[(size_t)v->timbre];
    const int32_t port = voicePort(v);
    const int32_t modulator = modulatorOperator[v->number % 9];
    const int32_t carrier = modulator + 3;
    int32_t velocity = v->velocity + t.velocityOffset;
    if (velocity > 127)
        velocity = 127;
    // The offset keeps soft notes audible: velocities 0-127 become 128-255, so the softest has
    // about half the weight of the loudest.
    velocity += 128;
    // Volume 90, velocity 100 and a stored level of 63 give 90 * 228 * 63 >> 15 = 39. The chip
    // counts attenuation, so the XOR below turns that into 24; the top two bits carry the key
    // scaling.
    const int32_t level = (c.volume * velocity * adlib.levels[v->portFlag][carrier]) >> 15;
    writePort(port, 0x40 + operatorOffset[carrier], (level ^ 0x3F) | adlib.keyScale[v->portFlag][carrier]);
    // With the additive connection the modulator is heard directly and needs a volume of its own.
    // Otherwise its level shapes the tone and stays as programVoice wrote it.
    if (t.feedbackConnection & 1)
    {
        const int32_t modLevel = mus_al_additivemode
                                     ? (velocity * adlib.levels[v->portFlag][modulator] * c.volume) >> 15
                                     : (level * c.volume) >> 15;
        writePort(port, 0x40 + operatorOffset[modulator], (modLevel ^ 0x3F) | adlib.keyScale[v->portFlag][modulator]);
    }
}

void setVoicePan(FmVoice *v)
{
    if (!adlib.stereo)
        return;
    // The 0-127 pan is doubled to fill the register's byte, so the centre, 64, becomes 128.
    writePort(voicePort(v), 0xD0 + v->number % 9, adlib.channels[v->channel].pan * 2);
}

// Loads the timbre's operator registers; the voice is keyed off first.
void programVoice(FmVoice *v, int32_t timbre)
{
    const FmTimbre &t = adlib.timbres[(size_t)timbre];
    const int32_t port = voicePort(v);
    const int32_t n = v->number % 9;
    // Voice 4, for example, uses operators 7 and 10, at register offsets 0x09 and 0x0C.
    const int32_t modulator = modulatorOperator[n];
    const int32_t carrier = modulator + 3;
    const int32_t mod = operatorOffset[modulator];
    const int32_t car = operatorOffset[carrier];
    // Remembered so that AdLib_NoteOn can skip the reload when the voice plays the same timbre
    // again.
    v->timbre = timbre;

    // The record holds attenuation in its low six bits and key scaling in the top two. 0x4A is
    // stored as level 53 and key scale 0x40, so that setVoiceVolume can multiply by loudness.
    adlib.levels[v->portFlag][modulator] = (uint8_t)(63 - (t.modulatorLevel & 0x3F));
    adlib.keyScale[v->portFlag][modulator] = (uint8_t)(t.modulatorLevel & 0xC0);
    writePort(port, 0xA0 + n, 0);
    writePort(port, 0xB0 + n, 0);
    // Lowest sustain level and fastest release while the other registers change; the timbre's own
    // value follows two writes later.
    writePort(port, 0x80 + mod, 0xFF);
    writePort(port, 0x60 + mod, t.modulatorAttackDecay);
    writePort(port, 0x80 + mod, t.modulatorSustainRelease);
    writePort(port, 0x20 + mod, t.modulatorCharacter);
    writePort(port, 0xE0 + mod, t.modulatorWaveform);
    writePort(port, 0x40 + mod, t.modulatorLevel);
    // Both outputs on: the stereo extension pans the voice instead.
    writePort(port, 0xC0 + n, (t.feedbackConnection & 0x0F) | 0x30);

    adlib.levels[v->portFlag][carrier] = (uint8_t)(63 - (t.carrierLevel & 0x3F));
    adlib.keyScale[v->portFlag][carrier] = (uint8_t)(t.carrierLevel & 0xC0);
    // The carrier is left at full attenuation, so a voice stays silent until setVoiceVolume has
    // run.
    writePort(port, 0x40 + car, 63);
    writePort(port, 0x80 + car, 0xFF);
    writePort(port, 0x60 + car, t.carrierAttackDecay);
    writePort(port, 0x80 + car, t.carrierSustainRelease);
    writePort(port, 0x20 + car, t.carrierCharacter);
    writePort(port, 0xE0 + car, t.carrierWaveform);
}

bool validChannel(int32_t channel)
{
    return channel >= 0 && channel < 16;
}

} // namespace

// ---- the driver row --------------------------------------------------------

void AdLib_InstallDriver(void)
{
    SoundDriver &row = soundDrivers[SoundDriverOPL3];
    row.getError = AdLib_GetError;
    row.errorText = AdLib_ErrorString;
    row.midiInit = AdLib_MidiInit;
    row.midiShutdown = AdLib_MidiShutdown;
    row.midiStartPlayback = AdLib_MidiStart;
    row.midiHaltPlayback = AdLib_MidiHalt;
    row.midiSetTempo = AdLib_SetTempo;
}

int32_t AdLib_MidiInit(MidiFuncs *funcs)
{
    // The renderer comes off first, so the audio thread does not use the voices and the chip while
    // they are being reset.
    MV_DetachMusicRenderer();
    // Register writes reach the chip through its buffer, which needs a reset chip behind it.
    if (!adlib.chipReady)
    {
        OPL3Emu_Reset(&adlibChip, MV_GetMixRate());
        adlib.chipReady = 1;
    }
    AdLib_ResetVoices();
    AdLib_ResetChip();
    if (funcs)
    {
        // Events without a handler here stay null in the table.
        memset(funcs, 0, sizeof(*funcs));
        funcs->noteOff = AdLib_NoteOff;
        funcs->noteOn = AdLib_NoteOn;
        funcs->controlChange = AdLib_ControlChange;
        funcs->programChange = AdLib_ProgramChange;
        funcs->pitchBend = AdLib_PitchBend;
    }
    return 0;
}

int32_t AdLib_MidiStart(PcmServiceRoutine renderer)
{
    MV_DetachMusicRenderer();
    // Reset at every start, so that the chip follows the mixer's present rate.
    OPL3Emu_Reset(&adlibChip, MV_GetMixRate());
    adlib.chipReady = 1;
    // The ports come before AdLib_ResetChip, which writes to both banks through them.
    adlib.ports[0] = ADLIB_FIRST_PORT;
    adlib.ports[1] = ADLIB_SECOND_PORT;
    for (int32_t note = 0; note < 96; note++)
    {
        adlib.noteSemitone[note] = (uint8_t)(note % 12);
        adlib.noteOctave[note] = (uint8_t)(note / 12);
    }
    AdLib_ResetChip();
    // Marks every voice as having no timbre. The chip has just lost its registers, so the first
    // note on each voice must load them again.
    AdLib_ResetVoices();
    // Attached last, because the audio thread may call the renderer from here on.
    MV_AttachMusicRenderer(renderer);
    return 0;
}

void AdLib_MidiHalt(void)
{
    MV_DetachMusicRenderer();
}

void AdLib_MidiShutdown(void)
{
    MV_DetachMusicRenderer();
    AdLib_ResetVoices();
    AdLib_ResetChip();
}

void AdLib_SetTempo(int32_t tempo, int32_t division)
{
    // At most one tick per output frame: a song's tempo must not stall the audio thread.
    int64_t ticks = (int64_t)tempo * division / 60;
    const int32_t rate = MV_GetMixRate();
    if (ticks < 0)
        ticks = 0;
    if (rate > 0 && ticks > rate)
        ticks = rate;
    // Matters only when the mixer reports no positive rate and the limit above is skipped.
    if (ticks > INT32_MAX)
        ticks = INT32_MAX;
    adlib.ticksPerSecond = (int32_t)ticks;
    // The fraction of a tick gathered at the old tempo is dropped.
    adlib.tickAccumulator = 0;
}

int32_t AdLib_GetError(void)
{
    return 0;
}

const char *AdLib_ErrorString(int32_t code)
{
    if (code >= -2 && code <= 0)
        return "AdLib ok.";
    return "Unknown AdLib error.";
}

// Fills the music area frame by frame, so that each tick's register writes fall between the right
// two samples. Without an area or a valid rate it does nothing.
void AdLib_RenderMusic(void)
{
    int16_t *out = MV_GetMusicArea();
    const int32_t rate = MV_GetMixRate();
    if (!out || rate <= 0)
        return;
    // A frame is two 16-bit samples, four bytes.
    const int32_t frames = MV_GetMusicAreaSize() / 4;
    for (int32_t i = 0; i < frames; i++)
    {
        // The accumulator gains the tick rate once per frame, and a tick is due when it reaches
        // the mix rate: 240 ticks at 44,100 Hz come every 183.75 frames on average, with the
        // remainder carried over. A negative tick rate means that no tempo has been set, and then
        // nothing is added.
        while (adlib.tickAccumulator >= rate)
        {
            if (adlib.ticksPerSecond >= 0 && MIDI_IsRunning())
                MIDI_ServiceRoutine();
            adlib.tickAccumulator -= rate;
        }
        if (adlib.ticksPerSecond >= 0)
            adlib.tickAccumulator += adlib.ticksPerSecond < rate ? adlib.ticksPerSecond : rate;
        int16_t pair[2];
        OPL3Emu_StepResampled(&adlibChip, pair);
        for (int32_t s = 0; s < 2; s++)
        {
            // The chip's output is made eight times louder, so it must be clamped: 5000 would
            // become 40000 and is held at 32767.
            const int32_t v = pair[s] * 8;
            out[2 * i + s] = (int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
        }
    }
}

// ---- MIDI events -----------------------------------------------------------

void AdLib_NoteOn(int32_t channel, int32_t key, int32_t velocity)
{
    // A percussion key picks its timbre.
    if (!validChannel(channel) || key < 0 || key > 127)
        return;
    // MIDI allows a note-on with velocity 0 to stand for a note-off.
    if (velocity == 0)
    {
        AdLib_NoteOff(channel, key, 0);
        return;
    }
    FmVoice *v = takeFreeVoice();
    FmMidiChannel &percussion = adlib.channels[ADLIB_PERCUSSION_CHANNEL];
    // With no voice free, the oldest percussion note gives up its own. Melodic notes are not cut
    // off, so if no percussion sounds, the new note is dropped.
    if (!v && percussion.voices.head)
    {
        AdLib_NoteOff(ADLIB_PERCUSSION_CHANNEL, percussion.voices.head->key, 0);
        v = takeFreeVoice();
    }
    if (!v)
        return;
    FmMidiChannel &c = adlib.channels[channel];
    v->key = key;
    v->channel = channel;
    v->velocity = velocity;
    v->status = ADLIB_KEY_ON;
    listAppend(&c.voices, v);
    const int32_t timbre = channel == ADLIB_PERCUSSION_CHANNEL ? FM_PERCUSSION_TIMBRES + key : c.program;
    if (timbre != v->timbre)
        programVoice(v, timbre);
    // Volume goes before pitch, because setVoicePitch also keys the voice on and a freshly
    // programmed carrier is still silent.
    setVoiceVolume(v);
    setVoicePitch(v);
    setVoicePan(v);
}

// Releases the oldest voice holding this key, so a key struck twice needs two calls. An unknown
// key changes nothing.
void AdLib_NoteOff(int32_t channel, int32_t key, int32_t)
{
    if (!validChannel(channel))
        return;
    FmMidiChannel &c = adlib.channels[channel];
    for (FmVoice *v = c.voices.head; v; v = v->next)
    {
        if (v->key != key)
            continue;
        v->status = 0;
        // The stored frequency lacks the key-on bit, so this write releases the note while its
        // octave and F-number stay, and the tail fades at the right pitch.
        writePort(voicePort(v), 0xB0 + v->number % 9, v->frequency >> 8);
        listRemove(&c.voices, v);
        v->channel = -1;
        listAppend(&adlib.freeVoices, v);
        // The search must end here: the voice's links now belong to the free list.
        return;
    }
}

void AdLib_ControlChange(int32_t channel, int32_t controller, int32_t value)
{
    if (!validChannel(channel))
        return;
    FmMidiChannel &c = adlib.channels[channel];
    switch (controller)
    {
    case 6:
        // Parameter 0 is the bend range, here in whole semitones; controller 38 supplies the
        // cents. A value of 12 with no cents gives 1200. Sounding notes are not retuned until the
        // next AdLib_PitchBend.
        if (c.rpn == 0)
        {
            c.bendSemitones = value;
            c.bendRange = c.bendCents + value * 100;
        }
        break;
    case 7:
        c.volume = value < 0 ? 0 : (value > 127 ? 127 : value);
        for (FmVoice *v = c.voices.head; v; v = v->next)
            setVoiceVolume(v);
        break;
    case 10:
        if (channel == ADLIB_PERCUSSION_CHANNEL)
            break;
        c.pan = value;
        for (FmVoice *v = c.voices.head; v; v = v->next)
            setVoicePan(v);
        break;
    case 38:
        if (c.rpn == 0)
        {
            c.bendCents = value;
            c.bendRange = value + c.bendSemitones * 100;
        }
        break;
    case 94:
        c.detune = value;
        break;
    // Controllers 100 and 101 each fill one byte of the parameter number, and both must be zero
    // for controllers 6 and 38 to act.
    case 100:
        c.rpn = (c.rpn & 0x00FF) | ((value & 0xFF) << 8);
        break;
    case 101:
        c.rpn = (c.rpn & 0xFF00) | (value & 0xFF);
        break;
    case 121:
        // Every voice is freed without a key-off: sounding notes ring on until their voices are reused.
        AdLib_ResetVoices();
        c.volume = 90;
        for (FmVoice *v = c.voices.head; v; v = v->next)
            setVoiceVolume(v);
        if (channel != ADLIB_PERCUSSION_CHANNEL)
        {
            c.pan = 64;
            for (FmVoice *v = c.voices.head; v; v = v->next)
                setVoicePan(v);
        }
        c.detune = 0;
        break;
    case 123:
        // Ends because each call frees the head: it is the first voice in the list that matches
        // its own key.
        while (c.voices.head)
            AdLib_NoteOff(channel, c.voices.head->key, 0);
        break;
    default:
        break;
    }
}

// Affects later notes only; sounding voices keep their timbre. The mask keeps the number within
// the first 128 timbres.
void AdLib_ProgramChange(int32_t channel, int32_t program)
{
    if (!validChannel(channel))
        return;
    adlib.channels[channel].program = program & 127;
}

void AdLib_PitchBend(int32_t channel, int32_t low, int32_t high)
{
    if (!validChannel(channel))
        return;
    FmMidiChannel &c = adlib.channels[channel];
    // The high byte is shifted by 8, not 7: the centre (64, 0) is 16384.
    const int32_t bend = high * 256 + low;
    c.pitchBend = bend;
    const int64_t scaled = (int64_t)bend * c.bendRange;
    // Bend times cents is split into whole semitones (16384 * 100 per step) and 32nds of one. At
    // the default range the centre gives 2 - 2 = 0 and detune 0; the top, (127, 127), gives 3 - 2
    // = 1 and detune 31, just under two semitones up.
    c.keyOffset = (int32_t)(scaled / 1638400) - c.bendSemitones;
    // The range is never negative, so neither is the remainder.
    c.keyDetune = (int32_t)((scaled / 51200) % 32);
    for (FmVoice *v = c.voices.head; v; v = v->next)
        setVoicePitch(v);
}

// ---- game thread -----------------------------------------------------------

void AdLib_SetStereoMode(int32_t flag)
{
    // The lock keeps the flag, which setVoicePan reads, in step with the chip's mode register.
    MV_Lock();
    adlib.stereo = flag ? 1 : 0;
    writePort(adlib.ports[1], 0x05, 1 | (adlib.stereo << 1));
    MV_Unlock();
}

// Replaces the bank and ignores null. Registers already loaded into a voice stay until
// programVoice next runs for it, while transpose and velocity offset are read from the bank at
// each use.
void AdLib_LoadTimbreBank(const uint8_t *bank)
{
    if (!bank)
        return;
    static_assert(sizeof(adlib.timbres) == (size_t)FM_TIMBRE_BANK_BYTES, "records are packed bytes");
    // Held so that no note is set up from a half-copied bank.
    MV_Lock();
    memcpy(adlib.timbres.data(), bank, (size_t)FM_TIMBRE_BANK_BYTES);
    MV_Unlock();
}

// Rebuilds the free list from nothing, in voice order. All the channels have to be cleared with
// it, since their lists would otherwise still point at voices that are now free.
void AdLib_ResetVoices(void)
{
    adlib.freeVoices = {};
    for (int32_t i = 0; i < ADLIB_VOICES; i++)
    {
        FmVoice &v = adlib.voices[i];
        v = {};
        v.number = i;
        v.channel = -1;
        v.timbre = -1;
        v.portFlag = i > 8 ? 1 : 0;
        listAppend(&adlib.freeVoices, &v);
    }
    for (FmMidiChannel &c : adlib.channels)
    {
        c = {};
        c.volume = 90;
        c.pan = 64;
        // Two semitones in cents; it must agree with the two fields below.
        c.bendRange = 200;
        c.bendSemitones = 2;
        c.bendCents = 0;
    }
}

// Enables waveform selection, turns off the chip's rhythm mode, then applies the stereo setting
// and silences both banks.
void AdLib_ResetChip(void)
{
    writePort(adlib.ports[0], 0x01, 0x20);
    writePort(adlib.ports[0], 0x08, 0x00);
    writePort(adlib.ports[0], 0xBD, 0x00);
    AdLib_SetStereoMode(mus_al_stereo);
    AdLib_ResetBank(adlib.ports[0]);
    AdLib_ResetBank(adlib.ports[1]);
}

void AdLib_ResetBank(int32_t port)
{
    for (int32_t n = 0; n < 9; n++)
    {
        writePort(port, 0xA0 + n, 0);
        writePort(port, 0xB0 + n, 0);
        // A modulator and the operator three on make one voice, so the nine rounds reach all 18
        // operators of the bank.
        for (int32_t op : {(int32_t)modulatorOperator[n], modulatorOperator[n] + 3})
        {
            const int32_t offset = operatorOffset[op];
            writePort(port, 0xE0 + offset, 0x00);
            writePort(port, 0x60 + offset, 0xFF);
            writePort(port, 0x80 + offset, 0xFF);
            // Full attenuation, on top of the fastest envelope rates set above.
            writePort(port, 0x40 + offset, 0xFF);
        }
    }
}
