// The mixer ("Tessivox"): start-up and close, the voice lists, pitch and pan, and the division service.
#include "mixer_priv.h"

#include "drivers.h"
#include "osd.h"
#include "util.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Mixes the playing voices into a ring of short divisions that the audio driver plays. MV_Startup
// allocates voices and ring as one block, opens the driver and hands it MV_MixNextDivision, which
// then runs on the driver's thread and does the mixing. A voice moves from the free list to the
// caller, who fills it in and starts it, then to the playing list, and back to the free list when
// its data ends or it is stopped. All of this shares the one `mixer` record: game calls guard it
// with MV_Lock, while the service relies on the device lock the driver already holds.
MixerState mixer;
// Indexed by a voice's format. The release, seek and tell entries may be null, so each use here
// tests the pointer first.
VoiceFormatRoutines voiceFormatRoutines[VoiceFormatCount];

namespace
{

// ---- tables ----------------------------------------------------------------

// 2^(i/600) in 16.16, the power in single precision. Built once, before any audio thread can ask.
struct PitchTable
{
    // One octave in steps of two cents: entry 300 is 600 cents, 1.41421 x 65536 = 92681.
    // MV_CentsToScale reaches other octaves by shifting.
    uint32_t scale[600];
    PitchTable()
    {
        for (int32_t i = 0; i < 600; i++)
            scale[i] = (uint32_t)(powf(2.0f, (float)i / 600.0f) * 65536.0f);
    }
};

const PitchTable &pitchTable(void)
{
    static const PitchTable table;
    return table;
}

// {left, right} levels by angle (1/128 turn) and distance level 0..127.
struct PanTable
{
    // The last index is 0 for left and 1 for right. Angles 0, 64 and 127 hold equal sides, 32 is
    // right only and 96 is left only.
    uint8_t entry[128][128][2];
    PanTable()
    {
        for (int32_t k = 0; k < 128; k++)
        {
            // The louder side fades in a straight line with distance: 255 at level 0, 126 at level
            // 64, 0 at level 127.
            const int32_t v = (255 * (127 - k)) / 127;
            // Quarter turns mirror each other; later rows overwrite the shared ones (95 and 96 are both {v, 0}).
            for (int32_t a = 0; a <= 32; a++)
            {
                // The quieter side falls from v at a = 0 to nothing at a = 32. At level 0 and a =
                // 16 it is 255 - 127 = 128, so angle 16 holds {128, 255}.
                const int32_t r = v - (a * v) / 32;
                set(a, k, r, v);
                set(64 - a, k, r, v);
                set(64 + a, k, v, r);
                set(127 - a, k, v, r);
            }
        }
    }
    void set(int32_t angle, int32_t level, int32_t left, int32_t right)
    {
        entry[angle][level][0] = (uint8_t)left;
        entry[angle][level][1] = (uint8_t)right;
    }
};

const PanTable &panTable(void)
{
    static const PanTable table;
    return table;
}

int32_t clampLevel(int32_t level)
{
    return level < 0 ? 0 : (level > 255 ? 255 : level);
}

// Falls back to the system writer until a hook is set, so callers can use the result without a
// null test.
MixerPrintHook printHook(void)
{
    return mixer.print ? mixer.print : sysWriteFormatted;
}

// ---- lists -----------------------------------------------------------------

void listClear(Voice *head)
{
    // A list is a ring through its head, and an empty one is the head linked to itself. Inserting
    // and unlinking therefore never meet a null neighbour.
    head->next = head->prev = head;
}

bool listEmpty(const Voice *head)
{
    return head->next == head;
}

// The voice must be on a list. Its links are null afterwards, so a loop that may unlink has to
// read the next voice beforehand.
void listUnlink(Voice *voice)
{
    voice->prev->next = voice->next;
    voice->next->prev = voice->prev;
    voice->next = voice->prev = nullptr;
}

void listInsertBefore(Voice *place, Voice *voice)
{
    voice->next = place;
    voice->prev = place->prev;
    place->prev->next = voice;
    place->prev = voice;
}

void listAppend(Voice *head, Voice *voice)
{
    // In a ring the place before the head is the tail.
    listInsertBefore(head, voice);
}

// ---- voices ----------------------------------------------------------------

void releaseFormat(Voice *voice)
{
    if (voice->format < VoiceFormatCount && voiceFormatRoutines[voice->format].release)
        voiceFormatRoutines[voice->format].release(voice);
}

void setGainTargets(Voice *voice, int32_t volume, int32_t left, int32_t right)
{
    // Levels are 0..255; the positional path can pass a larger distance as a level.
    volume = clampLevel(volume);
    left = clampLevel(left);
    right = clampLevel(right);
    // With mono output the pan is ignored and both sides take the plain volume.
    if (mixer.outputChannels == 1)
        left = right = volume;
    else if (mixer.swapStereo)
    {
        const int32_t t = left;
        left = right;
        right = t;
    }
#if THORNVEL_GL
    voice->leftTable = mixerVolumeTable(left);
    voice->rightTable = mixerVolumeTable(right);
#else
    // 257 spreads 0..255 over 0..65535, the 16.16 gain just below unity: level 128 becomes 32896.
    voice->leftTarget = left * 257;
    voice->rightTarget = right * 257;
#endif
}

// A voice that ended inside the service: back to the free list without the mixer lock (the driver holds
// the device lock).
void retireInService(Voice *voice)
{
#if THORNVEL_GL
    // thornvel-gl frees the voice first and tells the game afterwards.
    const int32_t value = voice->callbackValue;
    listUnlink(voice);
    listAppend(&mixer.freeList, voice);
    releaseFormat(voice);
    voice->handle = 0;
    if (mixer.finished)
        mixer.finished(value);
#else
    // The report to the game comes first here, so the finished callback runs while the voice is
    // still linked into the playing list.
    MV_FinishVoice(voice);
    listUnlink(voice);
    listAppend(&mixer.freeList, voice);
#endif
}

// Mixes one division of the voice into d; 1 when its data ended.
int32_t mixVoiceIntoDivision(Voice *voice, int16_t *d)
{
#if THORNVEL_GL
    mixTarget.masterGain = voice->priority == MIXER_MUSIC_PRIORITY ? 1.0f : mixer.masterGain;
#else
    // Voices of the music priority ignore the master volume and mix at unity, 65536 in 16.16.
    mixTarget.masterGain = voice->priority == MIXER_MUSIC_PRIORITY ? 65536 : mixer.masterGain;
#endif
    // Set once for the division. The loop below mixes in pieces without touching it again, so
    // moving it on between pieces rests with the mix routines.
    mixTarget.dest = d;
    int32_t frames = MIXER_DIVISION_FRAMES;
    // The distance from the first frame still to mix to the last one. It is compared with the
    // block's end to see whether the whole rest fits.
    uint32_t span = voice->lookAheadSpan;
    for (;;)
    {
        // Sums in 64 bits: a huge rate scale must not wrap past the block's end.
        if ((uint64_t)voice->blockLength > (uint64_t)voice->position + span)
        {
            // The last frame still reads inside the block, so everything left is mixed in one
            // call. The position may then stand exactly at the end, and the next block is fetched
            // at once so that the next division starts with data.
            voice->position = voice->mix(voice, frames);
            if (voice->position < voice->blockLength)
                return 0;
            return voice->getBlock(voice) ? 0 : 1;
        }
        if (voice->position >= voice->blockLength)
            return voice->getBlock(voice) ? 0 : 1;

        // The frames that still read inside this block.
        uint64_t n = ((uint64_t)voice->rateScale + voice->blockLength - voice->position - voice->channels) /
                     (voice->rateScale ? voice->rateScale : 1);
        // Within a channel count of the block's end this is 0, and nothing would ever move: mix one frame (it
        // still reads inside the block). Never more than the division has left.
        if (n == 0)
            n = 1;
        if (n > (uint64_t)frames)
            n = (uint64_t)frames;
        // For example, a mono block of 100 samples at rate scale 65536 gives n = (65536 + 6553600
        // - 1) / 65536 = 100. Of 256 frames, 156 are left for the block that follows.
        voice->position = voice->mix(voice, (int32_t)n);
        frames -= (int32_t)n;
        if (voice->position >= voice->blockLength)
        {
            if (!voice->getBlock(voice))
                return 1;
            // The advance to the last of the frames left: one frame less, whatever the channel count (less
            // the channel count, a stereo voice read a frame past a block shorter than the rest of the division).
            if (frames >= 1)
                span = voice->rateScale * (uint32_t)(frames - 1);
        }
        if (frames <= 0)
            return 0;
    }
}

// Overwrites the whole division with an earlier stretch of the ring, scaled down. The ring already
// contains earlier echo, so a sound repeats and fades. Voices are mixed on top afterwards, and no
// clearing is needed before.
void fillEcho(int16_t *d)
{
    const uint8_t *ring = (const uint8_t *)mixer.divisions[0];
    // A byte offset, wrapped once: for division 1 of 1024 bytes and a delay of 3072 it is -2048,
    // which becomes the place 2048 bytes before the ring's end.
    int32_t offset = mixer.current * mixer.divisionSize - mixer.echoDelay;
    if (offset < 0)
        offset += mixer.ringLength;
    const int32_t samples = mixer.divisionSize / 2;
    for (int32_t k = 0; k < samples; k++)
    {
        int16_t s;
        // When the delay equals the ring, source and destination are the same division. That works
        // because each sample is read before it is written over.
        memcpy(&s, ring + offset, sizeof(s));
#if THORNVEL_GL
        d[k] = mixerEchoSample(mixer.echoTable, s);
#else
        // Not saturated: the echo volume is below unity.
        d[k] = (int16_t)(((int64_t)s * mixer.echoVolume) >> 16);
#endif
        offset += 2;
        if (offset >= mixer.ringLength)
            offset = 0;
    }
}

// Only resets the heads. Voices still linked are forgotten, not finished, so this is for a new
// block of voices or one already freed.
void emptyLists(void)
{
    listClear(&mixer.freeList);
    listClear(&mixer.playingList);
}

} // namespace

// ---- life of the mixer -----------------------------------------------------

int32_t MV_Startup(int32_t driver, int32_t mixRate, int32_t voiceCount, int32_t channels, void *driverData)
{
    if (mixer.installed)
        MV_Close();
    // After the close above, which leaves MixerNotInstalled behind.
    mixer.lastError = MixerOk;

    // The finished-voice ring of the game holds one entry per voice, at most 128.
    if (voiceCount < 1)
        voiceCount = 1;
    if (voiceCount > MIXER_MAX_VOICES)
        voiceCount = MIXER_MAX_VOICES;
    // The tables are built on first use. Asking for them now does that work before the driver is
    // opened.
    pitchTable();
    panTable();
#if THORNVEL_GL
    mixerBuildVolumeTables();
    const size_t ringBytes = MIXER_RING_BYTES;
#else
    const size_t ringBytes = 2 * MIXER_RING_BYTES + MIXER_MUSIC_AREA_BYTES;
#endif

    const size_t voiceBytes = sizeof(Voice) * (size_t)voiceCount;
    mixer.block = (uint8_t *)memoryAllocAligned(voiceBytes + ringBytes);
    // Zeroing gives each voice handle 0, which MV_GetVoice rejects, and makes the whole ring
    // silent.
    memset(mixer.block, 0, voiceBytes + ringBytes);
    mixer.voices = (Voice *)mixer.block;
    mixer.voiceCount = voiceCount;
    emptyLists();
    for (int32_t i = 0; i < voiceCount; i++)
        listAppend(&mixer.freeList, &mixer.voices[i]);

    mixer.swapStereo = 0;
    AudDrv_SetPcmIndex(driver);

    // The driver gets the addresses of these copies and may change them. From here on only what it
    // returned counts, not what the caller asked for.
    int32_t rate = mixRate;
    int32_t outChannels = channels;
    int32_t result = AudDrv_PcmInit(&rate, &outChannels, driverData);
    if (result == 0 && rate <= 0)
    {
        // Every rate scale divides by the mix rate.
        AudDrv_PcmShutdown();
        result = -1;
    }
    if (result != 0)
    {
        mixer.lastError = MixerDriverError;
        free(mixer.block);
        mixer.block = nullptr;
        mixer.voices = nullptr;
        mixer.voiceCount = 1;
        emptyLists();
        return -1;
    }

    mixer.installed = 1;
    mixer.finished = nullptr;
    mixer.echoLevel = 0;
    mixer.echoVolume = 0;
#if THORNVEL_GL
    mixer.echoTable = volumeTables[0];
#endif
    mixer.mixRate = rate;

    // Both layouts hold 256 frames to a division, 1024 bytes at 4 a frame or 512 at 2, so a
    // division lasts equally long. Any channel count other than 2 is treated as mono.
    if (outChannels == 2)
    {
        mixer.outputChannels = 2;
        mixer.frameSize = 4;
        mixer.divisionSize = 1024;
    }
    else
    {
        mixer.outputChannels = 1;
        mixer.frameSize = 2;
        mixer.divisionSize = 512;
    }
    // Counted in bytes: three divisions, or 768 frames. Each start-up returns the delay to this
    // value.
    mixer.echoDelay = 3 * mixer.divisionSize;
    mixer.divisionCount = MIXER_RING_BYTES / mixer.divisionSize;
    mixer.ringLength = MIXER_RING_BYTES;
    mixer.rightOffset = mixer.outputChannels;
    mixTarget.rightOffset = 1;

    uint8_t *ring = mixer.block + voiceBytes;
#if THORNVEL_GL
    const int32_t divisionPointers = mixer.divisionCount;
#else
    // Two runs of pointers over adjacent memory. The first run is what voices mix into and the
    // echo reads back; the second holds the finished copies that the driver plays.
    const int32_t divisionPointers = 2 * mixer.divisionCount;
    mixer.musicArea = (int16_t *)(ring + 2 * MIXER_RING_BYTES);
#endif
    for (int32_t i = 0; i < divisionPointers; i++)
        mixer.divisions[i] = (int16_t *)(ring + (size_t)i * (size_t)mixer.divisionSize);

#if !THORNVEL_GL
    // A gain closes 90 % of the distance to its target in 1/30 s.
    const float keep = powf(0.1f, 30.0f / (float)rate);
    // At a rate of 48000 this is about 94, and after 1600 frames a tenth of the distance remains.
    mixer.rampFactor = (int32_t)lroundf((1.0f - keep) * 65536.0f);
    mixTarget.rampFactor = mixer.rampFactor;
#endif

    memset(ring, 0, (size_t)divisionPointers * (size_t)mixer.divisionSize);
    memset(mixer.silent, 0, sizeof(mixer.silent));
    for (int32_t i = 0; i < mixer.divisionCount; i++)
        mixer.silent[i] = 1;
    // The service steps forward before it mixes, so division 2 is the first one filled while 0 and
    // 1 stay silent.
    mixer.current = 1;

#if THORNVEL_GL
    uint8_t *played = (uint8_t *)mixer.divisions[0];
#else
    uint8_t *played = (uint8_t *)mixer.divisions[mixer.divisionCount];
#endif
    if (AudDrv_PcmBeginPlayback(played, mixer.divisionSize, mixer.divisionCount, MV_MixNextDivision) != 0)
    {
        mixer.lastError = MixerDriverError;
        if (mixer.installed)
            MV_Close();
        // MV_Close has just replaced the code with MixerNotInstalled, so the real cause is stored
        // again.
        mixer.lastError = MixerDriverError;
        return -1;
    }
    return 0;
}

void MV_Close(void)
{
    // Has to come before the installed flag is cleared, because it does nothing on a closed mixer.
    MV_StopAllVoices();
    mixer.installed = 0;
    // The service reads both voices and ring, so playback must end before either is freed below.
    AudDrv_PcmStopPlayback();

    // The music-priority voices that MV_StopAllVoices spared.
    MV_Lock();
    // Each retirement unlinks the first voice, which ends the loop. Their finished callbacks still
    // run, under the mixer lock.
    while (!listEmpty(&mixer.playingList))
        MV_RetireVoice(mixer.playingList.next);
    MV_Unlock();

    AudDrv_PcmShutdown();
    free(mixer.block);
    mixer.block = nullptr;
    mixer.voices = nullptr;
    emptyLists();
    mixer.voiceCount = 1;
    // A service call that finds a null division returns without mixing.
    memset(mixer.divisions, 0, sizeof(mixer.divisions));
#if !THORNVEL_GL
    mixer.musicArea = nullptr;
#endif
    mixer.lastError = MixerNotInstalled;
}

int32_t MV_CloseIfOpen(void)
{
    if (mixer.installed)
        MV_Close();
    return 0;
}

// The driver calls this for each new division. It lays down echo or silence first, adds every
// voice that is not paused, and retires those that ran out. It takes no mixer lock, since the
// driver holds the device lock that MV_Lock would ask for.
void MV_MixNextDivision(void)
{
#if THORNVEL_GL
    if (++mixer.current >= mixer.divisionCount)
        mixer.current -= mixer.divisionCount;
#else
    // The mask wraps correctly only while the number of divisions is a power of two.
    mixer.current = (mixer.current + 1) & (mixer.divisionCount - 1);
#endif
    int16_t *d = mixer.divisions[mixer.current];
    if (!d)
        return;

    if (mixer.echoLevel)
        fillEcho(d);
    else if (!mixer.silent[mixer.current])
    {
        // The flag drops when a voice is mixed here, so a division that no voice has touched since
        // its last clearing is not cleared again.
        memset(d, 0, (size_t)mixer.divisionSize);
        mixer.silent[mixer.current] = 1;
    }

    for (Voice *voice = mixer.playingList.next, *next; voice != &mixer.playingList; voice = next)
    {
        // Read before mixing: a voice that ends is moved to the free list, and following its link
        // then would walk the wrong list.
        next = voice->next;
        if (voice->paused)
            continue;
        mixer.silent[mixer.current] = 0;
        // A voice started through MV_PlayFromCallback has no block yet. Its first one is fetched
        // here, on the driver's thread.
        if (voice->blockLength == 0 && !voice->getBlock(voice))
        {
            retireInService(voice);
            continue;
        }
        if (mixVoiceIntoDivision(voice, d))
            retireInService(voice);
    }

#if !THORNVEL_GL
    int16_t *out = mixer.divisions[mixer.current + mixer.divisionCount];
    memcpy(out, d, (size_t)mixer.divisionSize);

    // Music is added to the output copy only, so it never feeds the echo.
    if (mixer.musicOn && mixer.musicRenderer)
    {
        mixer.musicRenderer();
        const int16_t *music = mixer.musicArea;
        // Covers every sample in both layouts: 1024 / 4 x 2 = 512 in stereo, 512 / 4 x 2 = 256 in
        // mono.
        for (int32_t i = 0; i < mixer.divisionSize / 4; i++)
        {
            for (int32_t c = 0; c < 2; c++)
            {
                // Summed in 32 bits and then clipped: 30000 + 10000 gives 32767 instead of
                // wrapping to a negative sample.
                const int32_t sum = out[2 * i + c] + music[2 * i + c];
                out[2 * i + c] = (int16_t)(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
            }
        }
    }
#endif
}

const char *MV_DescribeError(int32_t code)
{
    if (code == MixerErrorText)
        code = mixer.lastError;
    switch (code)
    {
    case MixerOk:
        return "Tessivox ok.";
    case MixerNotInstalled:
        return "Tessivox not installed.";
    case MixerDriverError:
        // The driver is asked now, so the text describes its latest error, which need not be the
        // one that set this code.
        return AudDrv_PcmErrorText(AudDrv_PcmGetError());
    case MixerNoVoices:
        return "No free voices available to Tessivox.";
    case MixerNoMemory:
        return "Out of memory in Tessivox.";
    case MixerVoiceNotFound:
        return "No voice with matching handle found.";
    case MixerInvalidFile:
        return "Invalid file passed in to Tessivox.";
    default:
        return "Unknown Tessivox error code.";
    }
}

int32_t MV_GetErrorCode(void)
{
    return mixer.lastError;
}

void MV_SetErrorCode(int32_t code)
{
    mixer.lastError = code;
}

int32_t MV_SetPrintHook(MixerPrintHook hook)
{
    // Null is ignored, so a hook can be replaced but not removed.
    if (hook)
    {
        MV_Lock();
        mixer.print = hook;
        MV_Unlock();
    }
    return 0;
}

MixerPrintHook MV_GetPrintHook(void)
{
    return printHook();
}

// Locked because the service calls the callback from the driver's thread. Null is allowed and
// means no reports. MV_Startup clears it, so it has to be set after each start-up.
void MV_SetFinishedCallback(MixerFinishedCallback callback)
{
    MV_Lock();
    mixer.finished = callback;
    MV_Unlock();
}

int32_t MV_Installed(void)
{
    return mixer.installed;
}

int32_t MV_GetMixRate(void)
{
    return mixer.mixRate;
}

int32_t MV_GetOutputChannels(void)
{
    return mixer.outputChannels;
}

int32_t MV_GetVoiceCount(void)
{
    return mixer.voiceCount;
}

void MV_Lock(void)
{
    // Only the outermost call takes the device lock; nested calls just count. This lets functions
    // that lock call each other freely.
    if (mixer.lockDepth++ == 0)
        AudDrv_Lock();
}

void MV_Unlock(void)
{
    const int32_t depth = --mixer.lockDepth;
    if (depth == 0)
        AudDrv_Unlock();
    else if (depth < 0)
    {
        printHook()("MV_Unlock(): lockdepth < 0!\n");
        // A negative depth would keep the next outermost lock from reaching the device.
        mixer.lockDepth = 0;
    }
}

void MV_SetMasterVolume(int32_t volume)
{
    MV_Lock();
    mixer.masterVolume = clampLevel(volume);
#if THORNVEL_GL
    mixer.masterGain = (float)mixer.masterVolume / 255.0f;
#else
    // 255 gives 65535. The service reads the gain for each voice it mixes, so the change is heard
    // from the next division on.
    mixer.masterGain = mixer.masterVolume * 257;
#endif
    MV_Unlock();
}

int32_t MV_GetMasterVolume(void)
{
    return mixer.masterVolume;
}

void MV_SetSwapStereo(int32_t flag)
{
    // The flag is applied when gain targets are computed, so a playing voice follows it at its
    // next pan or volume change.
    mixer.swapStereo = flag;
}

int32_t MV_GetSwapStereo(void)
{
    return mixer.swapStereo;
}

// Halves the level to 0..127: 255 becomes 127, 128 becomes 64, and 1 becomes 0, which turns the
// echo off. MV_GetEchoLevel returns this halved value, not the one passed in.
void MV_SetEchoLevel(int32_t level)
{
    MV_Lock();
    if (level > 255)
        mixer.echoLevel = 127;
    else if (level <= 0)
        mixer.echoLevel = 0;
    else
        mixer.echoLevel = (level * 128) >> 8;
    // At most 127 x 516 = 65532, a little under unity, so repeated echoes fade instead of growing.
    mixer.echoVolume = mixer.echoLevel * 516;
#if THORNVEL_GL
    mixer.echoTable = volumeTables[mixer.echoLevel];
#endif
    MV_Unlock();
}

int32_t MV_GetEchoLevel(void)
{
    return mixer.echoLevel;
}

void MV_SetEchoDelay(int32_t frames)
{
    const int32_t longest = MV_GetMaxEchoDelay();
    if (frames > longest)
        frames = longest;
    // With less than one division of delay the echo would read samples it has just written in the
    // same pass.
    if (frames < MIXER_DIVISION_FRAMES)
        frames = MIXER_DIVISION_FRAMES;
    MV_Lock();
    mixer.echoDelay = frames * mixer.frameSize;
    MV_Unlock();
}

int32_t MV_GetEchoDelay(void)
{
    // Converts the stored bytes back to frames. The test avoids dividing by a frame size that is
    // still 0.
    return mixer.frameSize ? mixer.echoDelay / mixer.frameSize : 0;
}

int32_t MV_GetMaxEchoDelay(void)
{
    return mixer.divisionCount * MIXER_DIVISION_FRAMES;
}

#if !THORNVEL_GL
// From the next division on, the service calls the renderer on the driver's thread and then adds
// the whole music area to the output. The area is not cleared in between, so the renderer has to
// fill MV_GetMusicAreaSize() bytes on each call.
void MV_AttachMusicRenderer(MixerMusicRenderer renderer)
{
    MV_Lock();
    mixer.musicRenderer = renderer;
    mixer.musicOn = 1;
    MV_Unlock();
}

void MV_DetachMusicRenderer(void)
{
    if (!mixer.musicRenderer)
        return;
    // Once the lock is held no service call is under way, so after this returns the old renderer
    // is not called again.
    MV_Lock();
    mixer.musicRenderer = nullptr;
    mixer.musicOn = 0;
    MV_Unlock();
}

int16_t *MV_GetMusicArea(void)
{
    return mixer.musicArea;
}

int32_t MV_GetMusicAreaSize(void)
{
    return mixer.divisionSize;
}
#endif

void MV_GetPan(int32_t angle, int32_t level, uint8_t *left, uint8_t *right)
{
    const PanTable &pan = panTable();
    // The level is clamped while the angle wraps: -1 reads entry 127 and 128 reads entry 0.
    level = level < 0 ? 0 : (level > 127 ? 127 : level);
    *left = pan.entry[(uint32_t)angle & 127][level][0];
    *right = pan.entry[(uint32_t)angle & 127][level][1];
}

// A negative distance counts as positive after half a turn. Angle 32 at distance 100 gives level
// 50, left 0, right 154 and volume 155; at distance -100 the angle becomes 96 and the sides change
// places.
void MV_Pan3D(int32_t angle, int32_t distance, int32_t *volume, int32_t *left, int32_t *right)
{
    // Negated in 64 bits: -INT32_MIN does not fit.
    int64_t d = distance;
    uint32_t a = (uint32_t)angle;
    if (d < 0)
    {
        d = -d;
        a += 64; // behind the listener
    }
    if (d > INT32_MAX)
        d = INT32_MAX;
    const int32_t level = d > 255 ? 127 : (int32_t)((d * 128) >> 8);
    uint8_t l, r;
    MV_GetPan((int32_t)(a & 127), level, &l, &r);
    *left = l;
    *right = r;
    *volume = d >= 255 ? 0 : 255 - (int32_t)d;
}

// ---- voices ----------------------------------------------------------------

Voice *MV_GetVoice(int32_t handle)
{
    // Handle 0 marks a voice that is not playing and is refused here too. This path prints a
    // message but leaves the last error code alone.
    if (handle < 1 || handle > mixer.voiceCount)
    {
        printHook()("MV_GetVoice(): bad handle (%d)!\n", handle);
        return nullptr;
    }
    Voice *found = nullptr;
    MV_Lock();
    for (Voice *voice = mixer.playingList.next; voice != &mixer.playingList; voice = voice->next)
    {
        if (voice->handle == handle)
        {
            found = voice;
            break;
        }
    }
    // Without an outer lock the voice may end as soon as this returns. Callers that go on to use
    // the pointer go through MV_AcquireVoice, which keeps the lock.
    MV_Unlock();
    if (!found)
        mixer.lastError = MixerVoiceNotFound;
    return found;
}

// On success the mixer lock is still held, and the caller must call MV_Unlock on every path out.
// On null nothing is held.
Voice *MV_AcquireVoice(int32_t handle)
{
    if (!mixer.installed)
        return nullptr;
    MV_Lock();
    Voice *voice = MV_GetVoice(handle);
    if (!voice)
    {
        MV_Unlock();
        mixer.lastError = MixerVoiceNotFound;
        return nullptr;
    }
    return voice;
}

// Returns a voice that is on no list. The caller must pass it to MV_StartVoice or MV_ReturnVoice,
// or it is lost to the mixer until the next start-up.
Voice *MV_TakeVoice(int32_t priority)
{
    MV_Lock();
    if (listEmpty(&mixer.freeList))
    {
        // The playing list ascends by priority and a new voice goes before older ones of its priority: the
        // first of the lowest is the newest of the least important.
        Voice *lowest = nullptr;
        for (Voice *voice = mixer.playingList.next; voice != &mixer.playingList; voice = voice->next)
            if (!lowest || voice->priority < lowest->priority)
                lowest = voice;
        // A voice of equal priority may be displaced, one of higher priority may not.
        if (!lowest || lowest->priority > priority || lowest->handle <= 0)
        {
            MV_Unlock();
            return nullptr;
        }
        MV_StopVoiceByHandle(lowest->handle);
        // Checked again because the next of an empty list is the head itself, which must not be
        // handed out as a voice.
        if (listEmpty(&mixer.freeList))
        {
            MV_Unlock();
            return nullptr;
        }
    }
    Voice *voice = mixer.freeList.next;
    listUnlink(voice);
    MV_Unlock();

    // Handles from 2 upward; 1 only when every other one is playing.
    int32_t handle = mixer.voiceCount >= 2 ? 2 : 1;
    // With four voices the handles are tried in the order 2, 3, 4, 1. The first that no playing
    // voice bears is taken.
    for (int32_t tries = 0; tries < mixer.voiceCount && mixer.installed; tries++)
    {
        if (!MV_GetVoice(handle))
        {
            voice->handle = handle;
            break;
        }
        handle = handle >= mixer.voiceCount ? 1 : handle + 1;
    }
    return voice;
}

void MV_StartVoice(Voice *voice)
{
    MV_Lock();
    Voice *place = mixer.playingList.next;
    // Stops at the first voice of equal or higher priority. Into priorities 10, 20, 20 a new 20
    // goes right after the 10, which keeps the list ascending with the newest first among equals.
    while (place != &mixer.playingList && place->priority < voice->priority)
        place = place->next;
    listInsertBefore(place, voice);
#if !THORNVEL_GL
    // A new voice starts at its gains; only later pan changes ramp.
    voice->leftGain = voice->leftTarget;
    voice->rightGain = voice->rightTarget;
#endif
    MV_Unlock();
}

int32_t MV_VoiceIndex(const Voice *voice)
{
    return (int32_t)(voice - mixer.voices);
}

// For a voice that was taken but never started: there is no link to undo, and neither the callback
// nor the format's release runs.
void MV_ReturnVoice(Voice *voice)
{
    MV_Lock();
    voice->handle = 0;
    listAppend(&mixer.freeList, voice);
    MV_Unlock();
}

// The rate scale is the step through the source per output frame, in 16.16. A rate of 22050
// without pitch change at a mix rate of 44100 gives 22050 x 65536 / 44100 = 32768, half a sample a
// frame.
void MV_SetVoiceRateScale(Voice *voice, uint32_t rate, int32_t cents)
{
    voice->samplingRate = rate;
    voice->pitchScale = MV_CentsToScale(cents);
    // The product wraps at 32 bits before the division.
    voice->rateScale = mixer.mixRate > 0 ? (rate * voice->pitchScale) / (uint32_t)mixer.mixRate : 0;
    // 255 steps lead from the first to the last frame of a full division.
    voice->lookAheadSpan = voice->rateScale * 255;
}

Voice *MV_SetVoiceGains(Voice *voice, int32_t volume, int32_t left, int32_t right, VoiceVolume voiceVolume)
{
    setGainTargets(voice, volume, left, right);
    voice->volume = voiceVolume;
    // Chosen from the voice's bits and channels, so both must be set before the gains are.
    MV_SelectMixRoutine(voice);
    return voice;
}

void MV_SelectMixRoutine(Voice *voice)
{
    // Each property adds its own bit: a 16-bit stereo voice on stereo output picks routine 2 + 4 =
    // 6.
    const int32_t index =
        (mixer.outputChannels == 1 ? 1 : 0) + (voice->bits == 16 ? 2 : 0) + (voice->channels == 2 ? 4 : 0);
    voice->mix = mixRoutines[index];
}

uint32_t MV_CentsToScale(int32_t cents)
{
    if (cents == 0)
        return 65536;
    const int64_t c = cents;
    // A remainder that is never negative, so the octave below rounds down. For -100 cents, r is
    // 1100 and the octave -1; entry 550 is 123715, and shifted right once it gives 61857.
    const int64_t r = ((c % 1200) + 1200) % 1200;
    const int64_t octaves = (c - r) / 1200;
    const uint32_t s = pitchTable().scale[(r / 100) * 50 + (r % 100) / 2];
    // Shifted as a 32-bit value: 32 octaves or more leave nothing.
    if (octaves >= 0)
        return octaves >= 32 ? 0 : s << octaves;
    return -octaves >= 32 ? 0 : s >> -octaves;
}

int32_t MV_FeedRawChunk(Voice *voice)
{
    if (voice->blockSamplesLeft)
    {
        voice->block = voice->nextBlock;
        // Keeps the distance by which the last step overshot the old chunk, so the pitch runs on
        // evenly across the seam.
        voice->position -= voice->blockLength;
    }
    else
    {
        // The data is used up and there is no loop: returning 0 ends the voice.
        if (!voice->loopStart)
            return 0;
        voice->block = voice->loopStart;
        voice->position = 0;
        voice->blockSamplesLeft = voice->loopSize;
    }
    // Lengths are 16.16 in 32 bits, where 65536 samples would wrap to 0. Chunks of 32768 leave
    // room for the position to run past the end.
    const uint32_t n = voice->blockSamplesLeft < 32768 ? voice->blockSamplesLeft : 32768;
    // The count is in frames, so a full chunk of 16-bit stereo moves on by 32768 x 2 x 16 / 8 =
    // 131072 bytes.
    voice->nextBlock = voice->block + (size_t)n * voice->channels * voice->bits / 8;
    voice->blockSamplesLeft -= n;
    voice->blockLength = n << 16;
    return 1;
}

// Serves the feeder's buffer in chunks of at most 32768 samples, then asks the feeder again. A
// buffer of 40000 is played as 32768 and then 7232. The voice ends when the feeder supplies no
// samples or a null block.
int32_t MV_FeedCallbackChunk(Voice *voice)
{
    if (voice->blockSamplesLeft)
    {
        voice->position -= voice->blockLength;
        // Samples serve as bytes here, which holds because these voices are 8-bit mono.
        voice->block += voice->blockLength >> 16;
        const uint32_t n = voice->blockSamplesLeft < 32768 ? voice->blockSamplesLeft : 32768;
        voice->blockSamplesLeft -= n;
        voice->blockLength = n << 16;
        return 1;
    }
    if (!voice->source)
        return 0;
    voice->position = 0;
    ((VoiceFeeder)voice->source)(&voice->block, &voice->blockSamplesLeft);
    if (voice->blockSamplesLeft > 32768)
    {
        voice->blockSamplesLeft -= 32768;
        voice->blockLength = 32768u << 16;
    }
    else
    {
        voice->blockLength = voice->blockSamplesLeft << 16;
        voice->blockSamplesLeft = 0;
        if (voice->blockLength == 0)
            return 0;
    }
    return voice->block ? 1 : 0;
}

int32_t MV_PlayFromCallback(VoiceFeeder feeder, uint32_t rate, int32_t cents, int32_t volume, int32_t left,
                            int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!mixer.installed)
    {
        mixer.lastError = MixerNotInstalled;
        return -1;
    }
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        mixer.lastError = MixerNoVoices;
        return -1;
    }
    voice->format = VoiceFormatRaw;
    voice->bits = 8;
    voice->channels = 1;
    voice->getBlock = MV_FeedCallbackChunk;
    voice->source = (void *)feeder;
    voice->nextBlock = nullptr;
    voice->loopStart = nullptr;
    voice->loopEnd = nullptr;
    voice->loopCount = 0;
    voice->blockSamplesLeft = 0;
    voice->position = 0;
    voice->block = nullptr;
    // A length of 0 makes the service call the feeder for the first block, so nothing is fetched
    // on the caller's thread.
    voice->blockLength = 0;
    voice->paused = 0;
    voice->priority = priority;
    voice->callbackValue = callbackValue;
    MV_SetVoiceRateScale(voice, rate, cents);
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    // Read before the start: once playing, the voice may end on the audio thread at any moment.
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

// The callback runs before the handle is cleared, so the voice can still be found by it during the
// report. Moving the voice between lists is left to the caller.
void MV_FinishVoice(Voice *voice)
{
    if (mixer.finished)
        mixer.finished(voice->callbackValue);
    releaseFormat(voice);
    voice->handle = 0;
}

void MV_RetireVoice(Voice *voice)
{
    MV_FinishVoice(voice);
    MV_Lock();
    listUnlink(voice);
    listAppend(&mixer.freeList, voice);
    MV_Unlock();
}

int32_t MV_StopAllVoices(void)
{
    if (!mixer.installed)
        return -1;
    MV_Lock();
    Voice *voice = mixer.playingList.prev;
    while (voice != &mixer.playingList)
    {
        // Music keeps playing through this call; MV_Close retires such voices itself.
        if (voice->priority == MIXER_MUSIC_PRIORITY)
        {
            voice = voice->prev;
            continue;
        }
        // A voice its handle does not find (never given one) would be met again at the tail.
        if (MV_StopVoiceByHandle(voice->handle) != 0)
            MV_RetireVoice(voice);
        // Starts again from the tail, because the stopped voice is unlinked and its finished
        // callback may have changed the list.
        voice = mixer.playingList.prev;
    }
    MV_Unlock();
    return 0;
}

// Uses the priority rule of MV_TakeVoice without taking anything. The first playing voice has the
// lowest priority, so it alone is compared. The answer can be out of date once the lock is
// released.
int32_t MV_CanPlayAtPriority(int32_t priority)
{
    MV_Lock();
    int32_t result = 0;
    if (!listEmpty(&mixer.freeList))
        result = 1;
    else if (!listEmpty(&mixer.playingList) && mixer.playingList.next->priority <= priority)
        result = 1;
    MV_Unlock();
    return result;
}

// Paused voices and music are counted too, since both stay on the playing list.
int32_t MV_CountPlayingVoices(void)
{
    if (!mixer.installed)
        return 0;
    int32_t count = 0;
    MV_Lock();
    for (Voice *voice = mixer.playingList.next; voice != &mixer.playingList; voice = voice->next)
        count++;
    MV_Unlock();
    return count;
}

int32_t MV_IsVoiceActive(int32_t handle)
{
    // Handles are reused, so 1 may refer to a later voice that was given the same number.
    return mixer.installed && MV_GetVoice(handle) ? 1 : 0;
}

// ---- by handle -------------------------------------------------------------

int32_t MV_StopVoiceByHandle(int32_t handle)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
#if THORNVEL_GL
    // thornvel-gl tells the game after the voice is free and the lock released, but under the driver's own
    // lock, so that this report and those of voices ending in the service never run at once.
    const int32_t value = voice->callbackValue;
    releaseFormat(voice);
    voice->handle = 0;
    listUnlink(voice);
    listAppend(&mixer.freeList, voice);
    MV_Unlock();
    // An outer lock of the caller still holds the driver's lock; the driver's lock is not taken twice.
    const bool take = mixer.lockDepth == 0;
    if (take)
        AudDrv_Lock();
    if (mixer.finished)
        mixer.finished(value);
    if (take)
        AudDrv_Unlock();
#else
    // The lock inside is nested in the one from MV_AcquireVoice and only counts, so the voice is
    // reported and moved without a gap.
    MV_RetireVoice(voice);
    MV_Unlock();
#endif
    return 0;
}

int32_t MV_SetVoicePan(int32_t handle, int32_t volume, int32_t left, int32_t right)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // Outside thornvel-gl this moves only the targets, so a playing voice glides to its new gains.
    setGainTargets(voice, volume, left, right);
    MV_SelectMixRoutine(voice);
    MV_Unlock();
    return 0;
}

int32_t MV_PlaceVoice3D(int32_t handle, int32_t angle, int32_t distance)
{
    int32_t volume, left, right;
    MV_Pan3D(angle, distance, &volume, &left, &right);
    return MV_SetVoicePan(handle, volume, left, right);
}

int32_t MV_SetVoicePaused(int32_t handle, int32_t paused)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // A paused voice keeps its handle, position and list place, and MV_TakeVoice may still
    // displace it.
    voice->paused = paused;
    MV_Unlock();
    return 0;
}

int32_t MV_StopLooping(int32_t handle)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // The voice is not cut off: without a loop start, MV_FeedRawChunk plays the current data to
    // its end and then finishes.
    voice->loopCount = 0;
    voice->loopStart = nullptr;
    voice->loopEnd = nullptr;
    MV_Unlock();
    return 0;
}

int32_t MV_SetVoiceRate(int32_t handle, uint32_t rate)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // The 0 also drops any pitch offset set before.
    MV_SetVoiceRateScale(voice, rate, 0);
    MV_Unlock();
    return 0;
}

int32_t MV_SetVoicePitchOffset(int32_t handle, int32_t cents)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // Computed from the stored rate, so offsets do not add up: 100 followed by 200 leaves 200.
    MV_SetVoiceRateScale(voice, voice->samplingRate, cents);
    MV_Unlock();
    return 0;
}

// Not always a plain read, as it may fetch a block. The lock keeps the service from using the
// voice meanwhile.
int32_t MV_GetVoiceRate(int32_t handle, uint32_t *rate)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    if (!rate)
    {
        MV_Unlock();
        return -1;
    }
    // A decoded format learns its rate from its first block.
    if (voice->samplingRate == 0)
        voice->getBlock(voice);
    *rate = voice->samplingRate;
    MV_Unlock();
    return 0;
}

int32_t MV_SeekVoice(int32_t handle, uint32_t position)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // A format without a seek routine is left where it is, and the call still returns 0.
    if (voice->format >= VoiceFormatVorbis && voice->format < VoiceFormatCount &&
        voiceFormatRoutines[voice->format].seek)
        voiceFormatRoutines[voice->format].seek(voice, position);
    MV_Unlock();
    return 0;
}

int32_t MV_TellVoice(int32_t handle, uint32_t *position)
{
    Voice *voice = MV_AcquireVoice(handle);
    if (!voice)
        return -1;
    // When the format cannot tell its position, the caller's value stays untouched although 0 is
    // returned, so it should be set beforehand.
    if (position && voice->format >= VoiceFormatVorbis && voice->format < VoiceFormatCount &&
        voiceFormatRoutines[voice->format].tell)
        voiceFormatRoutines[voice->format].tell(voice, position);
    MV_Unlock();
    return 0;
}
