// Stand-ins for what links.h names until the screen-tile drawer defines it (its definitions replace these at
// link time), and the faded palette in its do-nothing form.
#include "links.h"

#include "palette.h"

#define LINK_FALLBACK __attribute__((weak))

LINK_FALLBACK int32_t rotatespriteYAspect = 65536;
LINK_FALLBACK int32_t rotatespriteYOffset = 0;

// The palette module defines the faded palette; this layer only reads it and must not be what pulls that
// module (and with it the engine's tables) into a link.
LINK_FALLBACK uint8_t paletteFaded[1024] = {};
