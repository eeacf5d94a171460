// Tracker-module voices: libxmp renders one player frame per block, 16-bit stereo at the mix rate.
#include "fx_priv.h"

#include "util.h"

#include <cstdlib>
#include <xmp.h>

namespace
{

// Plays tracker modules as mixer voices. MV_PlayXMP loads the module into a libxmp context, takes
// a voice and hangs the decoder record on voice->source. From then on MV_FeedXMPBlock renders one
// player frame whenever the voice has used up its block, and restarts the module if the voice
// loops. The record owns the context, and both last until MV_ReleaseXMPVoice frees them.
struct ModuleDecoder
{
    const uint8_t *data;
    Voice *voice;
    uint32_t length;
    xmp_context context;
    int32_t time;  // milliseconds, of the last rendered frame
    int32_t loops; // the player's loop count at the last frame: it rises when the module has played through
};

int32_t refuse(int32_t error)
{
    MV_SetErrorCode(error);
    return -1;
}

// The player ends before the module goes, and the context goes last. Pass playing as false when
// xmp_start_player has not yet run.
void releaseModule(ModuleDecoder *m, bool playing)
{
    if (playing)
        xmp_end_player(m->context);
    xmp_release_module(m->context);
    xmp_free_context(m->context);
    free(m);
}

} // namespace

int32_t MV_PlayXMP(const uint8_t *data, uint32_t length, int32_t loopStart, int32_t, int32_t cents, int32_t volume,
                   int32_t left, int32_t right, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return refuse(MixerNotInstalled);
    // The zeroed record starts loops at 0, so the first frame is not mistaken for a repeat.
    ModuleDecoder *m = (ModuleDecoder *)memoryCalloc(1, sizeof(ModuleDecoder));
    m->data = data;
    m->length = length;
    m->context = xmp_create_context();
    if (!m->context)
    {
        free(m);
        return refuse(MixerInvalidFile);
    }
    const int loaded = xmp_load_module_from_memory(m->context, data, (long)length);
    if (loaded != 0)
    {
        fxPrint("MV_PlayXMP: xmp_load_module_from_memory failed (%i)\n", loaded);
        xmp_free_context(m->context);
        free(m);
        return refuse(MixerInvalidFile);
    }
    // The voice is taken only after loading has succeeded, so a bad file leaves no voice to give
    // back.
    Voice *voice = MV_TakeVoice(priority);
    if (!voice)
    {
        releaseModule(m, false);
        return refuse(MixerNoVoices);
    }
    m->voice = voice;
    voice->format = VoiceFormatModule;
    voice->bits = 16;
    voice->channels = 2;
    voice->source = m;
    voice->getBlock = MV_FeedXMPBlock;
    voice->nextBlock = nullptr;
    voiceClearPlayback(voice);
    voiceSetLoopFrames(voice, 0, 0);
    // loopStart serves only as a switch: 0 or more loops the whole module, a negative value does
    // not.
    voice->loopSize = loopStart >= 0 ? 1 : 0;
    voice->priority = priority;
    voice->callbackValue = callbackValue;

    const int32_t mixRate = MV_GetMixRate();
    xmp_start_player(m->context, mixRate, 0);
    // The player takes its interpolation only once it is playing.
    xmp_set_player(m->context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    // Rendered at the mix rate: with no pitch offset exactly one frame per output frame.
    MV_SetVoiceRateScale(voice, (uint32_t)mixRate, cents);
    MV_SelectMixRoutine(voice);
    MV_SetVoiceGains(voice, volume, left, right, voiceVolume);
    const int32_t handle = voice->handle;
    MV_StartVoice(voice);
    return handle;
}

int32_t MV_FeedXMPBlock(Voice *voice)
{
    ModuleDecoder *m = (ModuleDecoder *)voice->source;
    if (!m)
        return 0;
    // What is left of the current block goes first, since rendering another frame would overwrite
    // libxmp's buffer.
    if (voiceNextPiece(voice))
        return 1;
    xmp_frame_info info;
    int result = xmp_play_frame(m->context);
    xmp_get_frame_info(m->context, &info);
    // A raised loop count means this frame already belongs to the next pass, so it is dropped: the
    // voice ends, or the module restarts and renders its first frame.
    if (result != 0 || info.loop_count > m->loops)
    {
        if (!voiceLoops(voice))
            return 0;
        xmp_restart_module(m->context);
        result = xmp_play_frame(m->context);
        xmp_get_frame_info(m->context, &info);
        if (result != 0)
            return 0;
    }
    m->loops = info.loop_count;
    m->time = info.time;
    // Four bytes make one stereo frame of 16-bit samples, so 3528 bytes give 882 frames.
    voiceSetBlock(voice, (const uint8_t *)info.buffer, info.buffer_size > 0 ? (uint32_t)info.buffer_size / 4 : 0);
    MV_SelectMixRoutine(voice);
    return 1;
}

void MV_ReleaseXMPVoice(Voice *voice)
{
    if (voice->format != VoiceFormatModule)
        return;
    ModuleDecoder *m = (ModuleDecoder *)voice->source;
    // The link is cleared before the record is freed, so seek and tell then find null and do
    // nothing.
    voice->source = nullptr;
    voice->blockLength = 0;
    voice->block = nullptr;
    if (m)
        releaseModule(m, true);
}

void MV_SeekXMP(Voice *voice, uint32_t position)
{
    // Milliseconds, capped to fit an int. MV_TellXMP keeps giving the old time until the next
    // frame is rendered.
    if (ModuleDecoder *m = (ModuleDecoder *)voice->source)
        xmp_seek_time(m->context, position > INT32_MAX ? INT32_MAX : (int)position);
}

void MV_TellXMP(Voice *voice, uint32_t *position)
{
    if (const ModuleDecoder *m = (const ModuleDecoder *)voice->source)
        *position = (uint32_t)m->time;
}

int32_t MV_StartXMP3D(const uint8_t *data, uint32_t length, int32_t loopMode, int32_t cents, int32_t angle,
                      int32_t distance, int32_t priority, VoiceVolume voiceVolume, int32_t callbackValue)
{
    if (!MV_Installed())
        return refuse(MixerNotInstalled);
    return playAtAngle(MV_PlayXMP, data, length, loopMode, cents, angle, distance, priority, voiceVolume,
                       callbackValue);
}

// The mixer's row for this format, filled before any voice can start.
[[maybe_unused]] static const bool routinesFilled =
    (voiceFormatRoutines[VoiceFormatModule] = {MV_ReleaseXMPVoice, MV_SeekXMP, MV_TellXMP}, true);
