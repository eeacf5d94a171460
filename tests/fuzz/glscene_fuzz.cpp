// Fuzz target for thornvel-gl's scene pass: a map from the input drawn through the GL scan, bunch order and span
// list with a recording GL stand-in and a bunch drawer that closes each bunch's columns and enters every portal.
#include "divide.h"
#include "drawrooms.h"
#include "frame.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "mapfile.h"
#include "render2d.h"
#include "tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

constexpr int32_t WIDTH = 160, HEIGHT = 120;
uint8_t frame[WIDTH * HEIGHT];

// The done flag makes later calls return at once, so the tables, work arrays and view window built
// here serve the whole run.
void setUp(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    engineBuildTables();
    divideTableInit();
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
    glpoly_spanPolygonSink = nullptr;
}

// Walks the bunch's scans through glScans.next until a negative index. The step limit of numScans
// ends the walk even if the links form a loop. Scan 20 gives y = 20: an upper boundary from height
// 10 at x1 to 5 at x0, then a lower one from 110 at x0 to 100 at x1.
void drawBunch(int32_t bunch)
{
    int32_t i = glScans.bunchFirst[bunch];
    for (int32_t steps = 0; i >= 0 && steps <= glScans.numScans; steps++, i = glScans.next[i])
    {
        const float x0 = (float)std::clamp(glScans.leftX[i], -10.0, (double)WIDTH + 10);
        const float x1 = (float)std::clamp(glScans.rightX[i], -10.0, (double)WIDTH + 10);
        const float y = (float)(i % HEIGHT);
        glpoly_drawBoundary(x1, y * 0.5f, x0, y * 0.25f, 0, -1, 0, -1);
        glpoly_drawBoundary(x0, HEIGHT - y * 0.5f, x1, HEIGHT - y, 0, -1, 0, -1);
        const int32_t ns = wallArray[glScans.wall[i]].backsector;
        // A portal is entered only while its sector's seen bit is clear; sector 13 is bit 5 of
        // byte 1.
        if (ns >= 0 && ns < sectorCount && !((renderSectorSeen[ns >> 3] >> (ns & 7)) & 1))
            glpoly_scanSector(ns);
    }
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
    glrecorder::calls().clear();
    glpoly_drawBunch = drawBunch;
    renderMode = 3;
    // The last byte picks one of 16 rolls from 0 to 6.0; byte 37 gives 5 * 0.4 = 2.0.
    glpoly_viewRoll = (float)(data[size - 1] % 16) * 0.4f;
    drawrooms(start.x, start.y, start.z, angle << 16, (int32_t)(data[0] & 255) << 16, sector);
    // The second view looks the opposite way, wrapped to 2048 units (1500 becomes 476), and passes
    // MAX_SECTORS in place of the map's start sector.
    if (sectorCount > 0)
        drawrooms(start.x, start.y, start.z, ((angle + 1024) & 2047) << 16, 100 << 16, (int16_t)(MAX_SECTORS));
    renderMode = 0;
    return 0;
}
