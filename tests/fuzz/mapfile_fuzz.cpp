// Damaged map files: refused or loaded, never read or written out of bounds, and a loaded map is consistent.
#include "divide.h"
#include "mapfile.h"
#include "tables.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        engineBuildTables();
        divideTableInit();
        ready = true;
    }
    if (size > (size_t)4 << 20)
        return 0;
    WorldPosition start;
    int16_t angle, sector;
    int result = mapLoadFromMemory(data, (int32_t)size, "fuzz.map", MAP_LOAD_NO_EXTRAS, &start, &angle, &sector);
    if (result < 0)
        return 0;
    // What the rest of the engine relies on after a successful load.
    for (int s = 0; s < sectorCount; s++)
        if (sectorArray[s].firstwall < 0 || sectorArray[s].firstwall + sectorArray[s].wallcount > wallCount)
            abort();
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].nextpoint < 0 || wallArray[w].nextpoint >= wallCount || wallArray[w].backsector >= sectorCount)
            abort();
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE &&
            (spriteArray[i].sectnum < 0 || spriteArray[i].sectnum >= sectorCount))
            abort();
    if (angle < 0 || angle > 2047)
        abort();
    return 0;
}
