// Stand-ins for the entry points of links.h that other modules have not defined yet; their own definitions
// replace these at link time. Each stand-in behaves as if its module were absent.
#include "links.h"

#define LINK_FALLBACK __attribute__((weak))

LINK_FALLBACK int osdOnKey(int32_t, int32_t)
{
    return 1;
}
LINK_FALLBACK int osdOnChar(int32_t character)
{
    return character;
}
LINK_FALLBACK void osdSetScreenSize(int32_t, int32_t) {}
LINK_FALLBACK int osdCapturesInput(void)
{
    return 0;
}
LINK_FALLBACK int osdIsExecutingScript(void)
{
    return 0;
}
LINK_FALLBACK int32_t osdToggleKey(void)
{
    return 0x29;
}
LINK_FALLBACK int osdTextAttributes(const char *, int32_t *, int32_t *)
{
    return 0;
}

LINK_FALLBACK int32_t xdim = 0;
LINK_FALLBACK int32_t ydim = 0;
LINK_FALLBACK uint8_t renderMirrorActive = 0;
LINK_FALLBACK int32_t rotatespriteYAspect = 65536;
LINK_FALLBACK int32_t rotatespriteYOffset = 0;
LINK_FALLBACK void renderSetViewWindow(int32_t, int32_t, int32_t, int32_t) {}
LINK_FALLBACK void renderClearScreen(uint8_t) {}

// The palette module defines the faded palette; this layer only reads it and must not be what pulls that
// module (and with it the engine's tables) into a link.
#include "palette.h"
LINK_FALLBACK uint8_t paletteFaded[1024] = {};
