// Fuzz target for the 3D view: a map from the input (refused or loaded by the map reader) drawn into a small frame
// in the game's view order, stacked-sector levels, sprites and the masked pass included.
#include "divide.h"
#include "drawrooms.h"
#include "frame.h"
#include "render2d.h"
#include "mapfile.h"
#include "maskedpass.h"
#include "palette.h"
#include "rendertiles.h"
#include "stackdraw.h"
#include "tables.h"
#include "tiles.h"
#include "voxelcube.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr int32_t WIDTH = 160, HEIGHT = 120;
uint8_t frame[WIDTH * HEIGHT];
// Four test tiles: square, small, and one whose height is not a power of two.
const int16_t sizes[4][2] = {{64, 64}, {32, 32}, {32, 48}, {16, 16}};
uint8_t pixels[4][64 * 64];

void setUp(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    engineBuildTables();
    divideTableInit();
    numshades = 32;
    shadeTables[0] = (ShadeTable *)calloc(33, 256);
    for (int s = 0; s < 32; s++)
        for (int c = 0; c < 256; c++)
            shadeTables[0][s * 256 + c] = (uint8_t)(c == 255 ? 255 : (c & ~31) | ((c & 31) > s ? (c & 31) - s : 0));
    blendTables[0] = (BlendTable *)malloc(65536);
    for (int i = 0; i < 65536; i++)
        blendTables[0][i] = (uint8_t)(i >> 8);
    paletteSelectBlendTable(0, 0);
    for (int t = 0; t < 4; t++)
    {
        for (int i = 0; i < 64 * 64; i++)
            pixels[t][i] = (uint8_t)(i % 7 == 0 ? 255 : 32 * t + i % 31);
        int16_t tile = (int16_t)(t + 1);
        tileSizes[tile].x = sizes[t][0];
        tileSizes[tile].y = sizes[t][1];
        tileUpdateSizeBits(tile);
        tilePixels[tile] = pixels[t];
        tileLocks[tile] = 255;
    }
    // A voxel cube as model 0 and 1: voxel sprites of tile 1 and every sprite of tile 2 draw it.
    static std::vector<uint8_t> cube =
        voxelCubeModel(8, [](int32_t x, int32_t y, int32_t z) { return (uint8_t)(32 * ((x + y) % 7) + 10 + z); });
    for (int v = 0; v < 2; v++)
    {
        voxelMipData[v][0] = cube.data();
        voxelScale[v] = 65536;
    }
    for (int16_t &v : tileVoxelIndex)
        v = -1;
    tileVoxelIndex[2] = 1;
    xdim = WIDTH;
    ydim = HEIGHT;
    frameTarget.pixels = frame;
    frameTarget.width = WIDTH;
    frameTarget.height = HEIGHT;
    frameTarget.bytesPerLine = WIDTH;
    renderAllocateWorkArrays(WIDTH, HEIGHT);
    renderBuildRowOffsets(WIDTH, HEIGHT);
    renderSetViewWindow(0, 0, WIDTH - 1, HEIGHT - 1);
}

int16_t testTile(int16_t picnum)
{
    return (int16_t)((picnum & 3) + 1);
}

void noHook(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void drawView(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t sector)
{
    renderStackPrepare();
    int32_t mirror = drawrooms(x, y, z, angle, horizon, sector);
    renderStackDrawLevels(noHook, sector, mirror, 65536);
    renderMaskedPass();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size > (size_t)1 << 20)
        return 0;
    WorldPosition start;
    int16_t angle, sector;
    if (mapLoadFromMemory(data, (int32_t)size, "fuzz.map", MAP_LOAD_NO_EXTRAS, &start, &angle, &sector) < 0)
        return 0;
    // Half of the inputs (by the last byte) keep the whole int32 range of the file; the other half are folded into
    // the range of real maps (x and y within 2^18, heights within 2^24), where walls and sprites meet more often.
    bool whole = data[size - 1] & 1;
    auto fold = [whole](int32_t v, int bits)
    { return whole ? v : (int32_t)((uint32_t)v << (32 - bits)) >> (32 - bits); };
    start.x = fold(start.x, 19);
    start.y = fold(start.y, 19);
    start.z = fold(start.z, 25);
    for (int w = 0; w < wallCount; w++)
    {
        wallArray[w].x = fold(wallArray[w].x, 19);
        wallArray[w].y = fold(wallArray[w].y, 19);
    }
    for (int i = 0; i < MAX_SPRITES; i++)
    {
        spriteArray[i].x = fold(spriteArray[i].x, 19);
        spriteArray[i].y = fold(spriteArray[i].y, 19);
        spriteArray[i].z = fold(spriteArray[i].z, 25);
    }
    // Every surface gets one of the test tiles, so that the drawers run instead of skipping empty tiles.
    for (int s = 0; s < sectorCount; s++)
    {
        sectorArray[s].ceilingz = fold(sectorArray[s].ceilingz, 25);
        sectorArray[s].floorz = fold(sectorArray[s].floorz, 25);
        sectorArray[s].ceilingpicnum = testTile(sectorArray[s].ceilingpicnum);
        sectorArray[s].floorpicnum = testTile(sectorArray[s].floorpicnum);
    }
    for (int w = 0; w < wallCount; w++)
    {
        wallArray[w].picnum = testTile(wallArray[w].picnum);
        wallArray[w].maskpicnum = testTile(wallArray[w].maskpicnum);
    }
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE)
            spriteArray[i].picnum = testTile(spriteArray[i].picnum);

    drawView(start.x, start.y, start.z, angle << 16, 100 << 16, sector);
    // A second view from the first sector's first wall, looking back into the map.
    if (sectorCount > 0)
    {
        const Wall &w = wallArray[sectorArray[0].firstwall];
        const Wall &w2 = wallArray[w.nextpoint];
        int32_t x = (int32_t)(((int64_t)w.x + w2.x) / 2), y = (int32_t)(((int64_t)w.y + w2.y) / 2);
        int32_t z = (int32_t)(((int64_t)sectorArray[0].ceilingz + sectorArray[0].floorz) / 2);
        drawView(x, y, z, ((angle + 1024) & 2047) << 16, (int32_t)(size & 255) << 16, 0);
    }
    return 0;
}
