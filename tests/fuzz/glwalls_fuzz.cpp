// Fuzz target for thornvel-gl's whole scene pass: a map from the input drawn with the GL bunch drawer (walls,
// portals, one-way walls, floors, ceilings, parallax skies and skyboxes) and the masked pass's masked walls, with a
// recording GL stand-in; every polygon handed on is checked to be one the drawer can take.
#include "divide.h"
#include "drawrooms.h"
#include "frame.h"
#include "glpolygon.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "glwalls.h"
#include "hightile.h"
#include "mapfile.h"
#include "mirror.h"
#include "palette.h"
#include "render2d.h"
#include "tables.h"
#include "tiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int32_t WIDTH = 160, HEIGHT = 120;
uint8_t frame[WIDTH * HEIGHT];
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
    for (int t = 0; t < 4; t++)
    {
        for (int i = 0; i < 64 * 64; i++)
            pixels[t][i] = (uint8_t)(i % 7 == 0 ? 255 : 32 * t + i % 31);
        const int16_t tile = (int16_t)(t + 1);
        tileSizes[tile].x = sizes[t][0];
        tileSizes[tile].y = sizes[t][1];
        tileUpdateSizeBits(tile);
        tilePixels[tile] = pixels[t];
        tileLocks[tile] = 255;
    }
    xdim = WIDTH;
    ydim = HEIGHT;
    frameTarget.pixels = frame;
    frameTarget.width = WIDTH;
    frameTarget.height = HEIGHT;
    frameTarget.bytesPerLine = WIDTH;
    renderAllocateWorkArrays(WIDTH, HEIGHT);
    renderBuildRowOffsets(WIDTH, HEIGHT);
    renderSetViewWindow(0, 0, WIDTH - 1, HEIGHT - 1);
    glrecorder::install();
    glpoly_installScene();
    const char *faces[6] = {"a", "b", "c", "d", "e", "f"};
    hightile_setSkybox(2, 0, faces, 0);
}

// The drawer's contract: 3 to its capacity of points.
void check(const float *xy, int32_t count, int32_t method)
{
    if (count < 3 || count > GLPOLY_CLIP_CAPACITY || method < -1)
        abort();
    volatile float sum = 0;
    for (int32_t i = 0; i < count * 2; i++)
        sum = sum + xy[i];
    (void)sum;
}

int16_t testTile(int16_t picnum)
{
    return (int16_t)((picnum & 3) + 1);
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
    // As the 3D view's target: half of the inputs keep the whole int32 range, half are folded to real map sizes.
    const bool whole = data[size - 1] & 1;
    auto fold = [whole](int32_t v, int bits)
    { return whole ? v : (int32_t)((uint32_t)v << (32 - bits)) >> (32 - bits); };
    start.x = fold(start.x, 19);
    start.y = fold(start.y, 19);
    start.z = fold(start.z, 25);
    for (int w = 0; w < wallCount; w++)
    {
        wallArray[w].x = fold(wallArray[w].x, 19);
        wallArray[w].y = fold(wallArray[w].y, 19);
        wallArray[w].picnum = testTile(wallArray[w].picnum);
        // Over tiles keep a few values outside the tile range.
        if ((wallArray[w].maskpicnum & 0x700) != 0x700)
            wallArray[w].maskpicnum = testTile(wallArray[w].maskpicnum);
    }
    for (int s = 0; s < sectorCount; s++)
    {
        sectorArray[s].ceilingz = fold(sectorArray[s].ceilingz, 25);
        sectorArray[s].floorz = fold(sectorArray[s].floorz, 25);
        sectorArray[s].ceilingpicnum = testTile(sectorArray[s].ceilingpicnum);
        sectorArray[s].floorpicnum = testTile(sectorArray[s].floorpicnum);
    }
    // A sky record for every test tile, its panels and panel count from the input.
    renderFreeParallaxSkies();
    renderGetParallaxSky(-1);
    for (int16_t t = 1; t <= 4; t++)
    {
        ParallaxSky *sky = renderGetParallaxSky(t);
        sky->lognumtiles = data[(t * 7) % size];
        for (int i = 0; i < 16; i++)
            sky->tileOffsets[i] = data[(t * 13 + i) % size];
        sky->yscale = (int32_t)(data[(t * 5) % size]) << 10;
        sky->yoffset = (int8_t)data[(t * 3) % size];
    }
    glpoly_skyBitsOverride = (data[0] & 0x80) ? (int16_t)(int8_t)data[1] : -1;
    r_hightile = data[size / 2] & 1;

    glpoly_spanPolygonSink = check;
    glpoly_maskedWallSink = check;
    renderMode = 3;
    glpoly_viewRoll = (float)(data[size - 1] % 16) * 0.4f;
    for (int pass = 0; pass < 2; pass++)
    {
        if (pass == 0)
            drawrooms(start.x, start.y, start.z, angle << 16, (int32_t)(data[0] & 255) << 16, sector);
        else if (sectorCount > 0)
            drawrooms(start.x, start.y, start.z, ((angle + 1024) & 2047) << 16, 100 << 16, (int16_t)(MAX_SECTORS));
        while (renderMaskedWallCount > 0)
            glpoly_renderMaskedWall(renderMaskedWallList[--renderMaskedWallCount]);
    }
    renderMode = 0;
    return 0;
}
