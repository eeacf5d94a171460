// The end of every frame: persistent screen tiles around the flip, the console, per-frame housekeeping.
#include "baselayer.h"
#include "cache.h"
#include "drawrooms.h"
#include "hooks.h"
#include "maprecords.h"
#include "osd.h"
#include "rotatesprite.h"

namespace
{

void drawEntry(const PersistentTile &e)
{
    rotatespriteRender(e.x, e.y, e.zoom, e.angle, e.tile, e.shade, e.pal, e.orientation, e.alpha, e.blend, e.cx1, e.cy1,
                       e.cx2, e.cy2);
}

#if THORNVEL_GL
// The model clock moves once per presented frame; animations that stand still (all while the game is paused, else
// those of sprites with the no-animation flag) have their start moved by the same time.
void advanceModelClock(void)
{
    const int32_t now = (int32_t)timerMilliseconds();
    const int32_t passed = modelAnimClock ? (int32_t)((uint32_t)now - (uint32_t)modelAnimClock) : 0;
    modelAnimClock = now;
    if (!passed)
        return;
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        SpriteExt &x = spriteExtArray[i];
        if (x.modelAnimTime && (modelAnimPaused || (x.flags & 2)))
            x.modelAnimTime = (int32_t)((uint32_t)x.modelAnimTime + (uint32_t)passed);
    }
}
#endif

} // namespace

void renderPresentFrame(void)
{
    if (videoModeMarker == 200)
    {
        videoLockFrame();
        for (int32_t i = persistentHead; i != persistentTail; i = (i + 1) & (PERSISTENT_TILE_COUNT - 1))
        {
            const PersistentTile &e = persistentTiles[i];
            if (e.pagesLeft && e.pagesLeft <= videoPageCount)
                drawEntry(e);
        }
        videoUnlockFrame();

        osdRender();
        showframe(0);

        videoLockFrame();
        for (int32_t i = persistentHead; i != persistentTail; i = (i + 1) & (PERSISTENT_TILE_COUNT - 1))
        {
            PersistentTile &e = persistentTiles[i];
            if (e.pagesLeft > 129)
                drawEntry(e);
            if (e.pagesLeft & 127)
                e.pagesLeft--;
            if (!(e.pagesLeft & 127) && i == persistentHead)
                persistentHead = (persistentHead + 1) & (PERSISTENT_TILE_COUNT - 1);
        }
        videoUnlockFrame();
    }
#if THORNVEL_GL
    if (videoModeMarker != 200)
        advanceModelClock();
#endif
    Net_KeepAlive();
    cacheAgeLocks(&engineCache);
    renderFrameClean = 1;
}
