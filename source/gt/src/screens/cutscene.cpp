// The cutscene player: an ANM file full screen at its frame rate with its sound cues, until its end or a key.
#include "anim.h"
#include "animdecoder.h"

#include "gamestate.h"
#include "hud.h"
#include "menuinput.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "soundvoices.h"
#include "sequences.h"
#include "view.h"

#include "baselayer.h"
#include "cache.h"
#include "cache1d.h"
#include "frame.h"
#include "osd.h"
#include "palette.h"
#include "rotatesprite.h"
#include "tiles.h"
#if THORNVEL_GL
#include "glrenderer.h"
#endif

#include <cmath>
#include <cstring>

namespace
{
// The lock value the file block holds during playback; finish sets it back to 0.
constexpr uint8_t FILE_LOCK = 219;

PlayerState *localPlayer(void)
{
    // The player at this machine, not the viewed one; null for a bad index or an empty slot.
    return (uint32_t)g_myPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
}

void drawFrame(const CutsceneDef *def)
{
    // Width and height look swapped because the image is stored in columns: the tile is 200 by 320
    // and is turned upright by the angle 512, a quarter of 2048.
    const int32_t w = 200, h = 320;
    const int32_t X = xdim > 0 ? xdim : 1, Y = ydim > 0 ? ydim : 1;
    const double ax = def->aspectX, ay = def->aspectY;
    // Tiny aspects would round a divisor to 0: those draw as without an aspect.
    const long zoomDivisor = ax > 0 && ay > 0 ? lrint(ay * h * X) : 0;
    const long aspectDivisor = ax > 0 && ay > 0 ? lrint(w * ax) : 0;
    // 320 / 240 is 4:3, the shape the plain drawing below gives, so that aspect needs no change of
    // projection.
    const bool useDefault =
        ax <= 0 || ay <= 0 || ax / ay == (double)h / (1.2 * w) || zoomDivisor == 0 || aspectDivisor == 0;
    if (useDefault)
    {
        int32_t zoom;
        // A screen at least as wide as 4:3 takes zoom 65536. A narrower one shrinks the picture to
        // its width: 1280 by 1024 gives 0.75 * 1.25 = 0.9375, or 61440.
        if ((float)h / ((float)w * 1.2f) <= (float)X / (float)Y)
            zoom = (200 << 16) / w;
        else
            zoom = (int32_t)(((int64_t)960 * X << 16) / ((int64_t)4 * h * Y));
        Screen_DrawTile(160 << 16, 100 << 16, zoom, 512, TILE_CUTSCENE_FRAME, 0, 0, 0x4e, 0, 0, 0, 0, X - 1, Y - 1);
        return;
    }
    const int32_t savedRange = viewWindow.projectionRange, savedAspect = viewWindow.yxAspect;
    int32_t zoom;
    // On a screen wider than the picture the zoom is the ratio of the two aspects: 16:9 on 2560 by
    // 1080 gives 0.75, or 49152. Otherwise the picture fills the width at 65536.
    if (ax / ay < (double)X / (double)Y)
        zoom = (int32_t)(((int64_t)lrint(320.0 * Y * ax) << 16) / zoomDivisor);
    else
        zoom = (320 << 16) / h;
    // The pixel aspect for 16:9 is 320 * 9 / (200 * 16) = 0.9, or 58982. It is shared view state
    // and must be put back after the draw.
    renderSetProjection(savedRange, (int32_t)(((int64_t)lrint(h * ay) << 16) / aspectDivisor));
    Screen_DrawTile(160 << 16, 100 << 16, zoom, 512, TILE_CUTSCENE_FRAME, 0, 0, 0x44e, 0, 0, 0, 0, X - 1, Y - 1);
    renderSetProjection(savedRange, savedAspect);
}

#if THORNVEL_GL
// The renderer's filtering mode before an ANM played; -1 while none is saved.
int32_t savedFilterMode = -1;

// Filtering as the definition asks: on for flag 1, kept on for flag 4, else off.
void setCutsceneFilter(const CutsceneDef *def)
{
    // Without both hooks nothing is saved, and the -1 makes restoreFilter do nothing.
    if (!glRenderer.glpoly_textureFilterMode || !glRenderer.glpoly_setTextureFilterMode)
        return;
    savedFilterMode = glRenderer.glpoly_textureFilterMode();
    const bool on = (def->flags & 1) || ((def->flags & 4) && savedFilterMode == 5);
    glRenderer.glpoly_setTextureFilterMode(on ? 5 : 0);
}

void restoreFilter(void)
{
    if (savedFilterMode >= 0 && glRenderer.glpoly_setTextureFilterMode)
        glRenderer.glpoly_setTextureFilterMode(savedFilterMode);
    // Forgets the saved mode, so a later exit that never set the filter cannot restore a stale
    // one.
    savedFilterMode = -1;
}
#endif

// The common exit once the tile or the file block may have been touched. opened says whether the
// decoder has to be closed; result is passed through for the caller to return.
int32_t finish(CutsceneDef *def, int32_t result, bool opened)
{
#if THORNVEL_GL
    restoreFilter();
#endif
    MenuInput_ClearAll();
    if (opened)
        anmClose();
    // The decoder's image is gone: the tile must not keep pointing at it.
    tilePixels[TILE_CUTSCENE_FRAME] = nullptr;
    tileLocks[TILE_CUTSCENE_FRAME] = 1;
    def->cacheLock = 0;
    return result;
}
} // namespace

// Returns 1 only when a key stopped playback. A normal end, a slowdown, a missing definition and
// an unusable file all give 0.
int32_t Anim_PlayCutscene(const char *name)
{
    CutsceneDef *def = Anim_LookupDef(name);
    if (!def)
    {
        osdWriteFormatted("Animation %s is undefined!\n", name ? name : "");
        return 0;
    }
    MenuInput_ClearAll();
    const GroupHandle handle = groupFileOpen(name, 0);
    // Nothing is locked yet, so this exit does not need finish.
    if (handle < 0)
        return 0;
    const int32_t length = groupFileLength(handle);
    if (length <= 4)
    {
        osdWriteFormatted("Warning: skipping playback of empty ANM file \"%s\".\n", name);
        groupFileClose(handle);
        return finish(def, 0, false);
    }

    tileLocks[TILE_CUTSCENE_FRAME] = 219;
    def->cacheLock = FILE_LOCK;
    // A block kept from an earlier, shorter file cannot take this one.
    if (def->fileData && def->fileBlockSize < length + 1)
        Anim_ReleaseFileBlock(def);
    // Written again after the possible release, so the block is allocated with this lock whatever
    // the release did to it.
    def->cacheLock = FILE_LOCK;
    if (!def->fileData)
    {
        allocateBlock(&def->fileData, length + 1, &def->cacheLock);
        def->fileBlockSize = length + 1;
    }
    tileSizes[TILE_CUTSCENE_FRAME].x = 200;
    tileSizes[TILE_CUTSCENE_FRAME].y = 320;
    const int32_t got = kread(handle, def->fileData, length);
    groupFileClose(handle);
    const uint8_t *data = (const uint8_t *)def->fileData;

    // A short read fails this test and the next, and so ends as malformed. DKIF marks an IVF file,
    // which is passed over without a message.
    if (got == length && !memcmp(data, "DKIF", 4))
        return finish(def, 0, false);
    const bool lpf = got == length && !memcmp(data, "LPF ", 4);
    const int32_t opened = lpf ? anmOpen(data, length) : -1;
    if (!lpf || opened != 0 || anmFrameCount() <= 0)
    {
        osdWriteFormatted("Error: malformed ANM file \"%s\".\n", name);
        // The result -2 is the one failed open after which the decoder is closed.
        return finish(def, 0, lpf && opened == -2);
    }

#if THORNVEL_GL
    setCutsceneFilter(def);
#endif
    paletteSetBase(6, anmPalette());
    Screen_SetPlayerPalette(localPlayer(), 6, 10);
    // Images count from 1, and nextFrame starts at the current clock so the first is due at once.
    int32_t nextFrame = totalclock.ticks, shown = 0, i = 1, cue = 0;
    const int32_t frames = anmFrameCount();
    for (;;)
    {
        sysProcessEvents();
        Net_PollNetwork();
        if (totalclock.ticks >= nextFrame - 1)
        {
            tilePixels[TILE_CUTSCENE_FRAME] = anmDecodeFrame(i);
#if THORNVEL_GL
            // The tile number stays the same while its pixels change, so the renderer must drop
            // its old texture or it would keep showing the earlier image.
            if (glRenderer.tileInvalidateTextures)
                glRenderer.tileInvalidateTextures(TILE_CUTSCENE_FRAME, -1, -1);
#endif
            if (MenuInput_AnyPending())
                return finish(def, 1, true);
            if (g_restorePalette == 1)
            {
                Screen_SetPlayerPalette(localPlayer(), 6, 0);
                g_restorePalette = 0;
            }
            shown = totalclock.ticks;
            renderClearScreen(0);
            drawFrame(def);
            renderPresentFrame();
            MenuInput_ClearAll();
            // Added to the planned time, not the actual one, so a late frame is followed sooner by
            // the next and the pace is kept.
            nextFrame += def->frameDelay;
            // The cues must be sorted by frame, as the loop stops at the first later one. Several
            // cues on one frame all fire, and a cue for frame 0 fires with frame 1.
            for (; cue < def->cueCount && def->cues[cue].frame <= i; cue++)
            {
                if (def->cues[cue].sound == 0xFFFF)
                    g_screenSounds.stopAllVoices();
                else
                    g_screenSounds.playGlobal(def->cues[cue].sound);
            }
            i++;
        }
        // The last record loops back to the first image: it is never shown.
        if (i >= frames)
            return finish(def, 0, true);
        // Checked once four images have been shown. The wait between frames counts too, so a
        // frameDelay well above 60 would end playback here.
        if (i > 4 && totalclock.ticks - shown > 60)
        {
            osdWriteFormatted("WARNING: slowdown in %s, skipping playback\n", name);
            return finish(def, 0, true);
        }
    }
}
