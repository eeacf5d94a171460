// Damaged clip maps: loaded or refused with a status, never read or written out of bounds; shapes that load
// take part in a few collision calls.
#include "collision.h"
#include "collision_priv.h"
#include "divide.h"
#include "mapfile.h"
#include "tables.h"
#include "tiles.h"
#include "util.h"
#include "worldbuilder.h"

namespace
{

const uint8_t *fuzzData = nullptr;
size_t fuzzSize = 0;

// The clip-map loader reads its files through the map loader's hook: here the file is the fuzz input.
int loadFromInput(const char *name, uint8_t flags, WorldPosition *start, int16_t *angle, int16_t *sector)
{
    return mapLoadFromMemory(fuzzData, (int32_t)fuzzSize, name, flags, start, angle, sector);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        engineBuildTables();
        divideTableInit();
        for (int t = 0; t < MAX_TILES; t++)
            tileSizes[t] = {32, 32};
        ready = true;
    }
    sectorArray = sectorStore;
    wallArray = wallStore;
    spriteArray = spriteStore;
    fuzzData = data;
    fuzzSize = size;
    engineHooks = {};
    engineHooks.hookLoadMap = loadFromInput;
    clipMapListAdd("fuzz.map");
    int32_t status = clipMapLoad();
    nameListFree(&clipMapList);
    engineHooks = {};
    if (status == 0)
    {
        // A room with one blocking sprite per shape, turned, flipped and scaled by the input's last bytes.
        WorldBuilder b;
        spriteListsInitDefault();
        int room = b.sector(WorldBuilder::box(-16384, -16384, 16384, 16384), -65536, 0);
        for (int32_t s = 0; s < clipShapeCount && s < 16; s++)
        {
            int i = spriteInsert(room, 0);
            Sprite &sp = spriteArray[i];
            sp = Sprite{};
            uint8_t k = size ? data[(size - 1 - (size_t)s) % size] : 0;
            sp.x = (s % 4) * 4096 - 6144;
            sp.y = (s / 4) * 4096 - 6144;
            sp.cstat = (uint16_t)(1 | (k & 0x8C) | (k & 0x10 ? SPRITE_ALIGN_FLOOR : 0));
            sp.picnum = clipShapes[s].picnum;
            sp.xsize = (uint8_t)(k | 1);
            sp.ysize = (uint8_t)(k * 3 + 1);
            sp.ang = (int16_t)(k * 8);
            sp.sectnum = (int16_t)room;
        }
        for (int32_t m = 0; m < 8; m++)
        {
            WorldPosition pos = {-8000 + m * 2000, -8000 + m * 1500, -2048 * m};
            int16_t sector = (int16_t)room;
            clipSlideMove(&pos, &sector, 16384 * 3000, 16384 * (m - 4) * 500, 128, 1024, 8192, 1 | 1 << 16);
            int32_t cz, ch, fz, fh;
            pos.z = -2048 * m;
            clipVerticalBounds(&pos, (int16_t)room, &cz, &ch, &fz, &fh, 128, 1 | 1 << 16);
            HitInfo hit;
            clipTraceRay(&pos, (int16_t)room, 16384, (m - 4) * 2000, (m - 4) * 4000, &hit, 1 | 1 << 16);
        }
    }
    clipMapFree();
    return 0;
}
