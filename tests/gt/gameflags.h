// Game kinds in the tests: the GameFlags value of a kind written in thornvel's bits, for the form under test.
#pragma once

#include <cstdint>

// thornvel-gl has GT at 0x02 and HT at 0x04 and knows no Tez or Cindra (those run as the first game there).
inline int32_t formGameFlags(int32_t flags)
{
#if THORNVEL_GL
    if (flags & 0x80)
        return 0x06 | (flags & 0x11);
    if (flags & 0x40)
        return 0x02 | (flags & 0x11);
    if (flags & 0x06)
        return 0x01;
#endif
    return flags;
}
