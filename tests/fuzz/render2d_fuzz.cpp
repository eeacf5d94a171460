// Fuzz target for map polygons and lines: points from the input, clipped and filled into a small frame.
#include "drawloops.h"
#include "frame.h"
#include "render2d.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

uint8_t frame[160 * 120];
uint8_t texture[64 * 64];
uint8_t identity[256];
uint8_t blendTable[65536];

void setUp(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    xdim = 160;
    ydim = 120;
    frameTarget.pixels = frame;
    frameTarget.width = 160;
    frameTarget.height = 120;
    frameTarget.bytesPerLine = 160;
    renderAllocateWorkArrays(160, 120);
    renderBuildRowOffsets(160, 120);
    renderSetViewWindow(0, 0, 159, 119);
    for (int i = 0; i < 256; i++)
        identity[i] = (uint8_t)i;
    memset(texture, 9, sizeof texture);
    // Each entry holds the high byte of its own index: entry 0x1234 is 0x12.
    for (int i = 0; i < 65536; i++)
        blendTable[i] = (uint8_t)(i >> 8);
    drawLoop.blendTable = blendTable;
}

int32_t read32(const uint8_t *p)
{
    // Little-endian. The bytes are widened to unsigned first, because the top byte shifted as a
    // signed int could overflow.
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size < 4)
        return 0;
    // Byte 0: the window; byte 1: the fill kind; byte 2: how many points close a loop; byte 3: steps.
    int32_t x1 = data[0] & 31, y1 = (data[0] >> 5) * 8;
    // The left edge lies in 0 to 31, the top in 0 to 56, the right in 144 to 159 and the bottom in
    // 112 to 119, so the window is never empty and stays inside the frame.
    renderSetViewWindow(x1, y1, 159 - (data[1] >> 4), 119 - (data[1] & 7));
    int32_t loopLength = 3 + data[2] % 16;
    drawLoop.spanShade = identity;
    drawLoop.spanShadeBase = identity;
    drawLoop.texture = texture;
    drawLoop.xBits = drawLoop.columnShift = 6;
    drawLoop.spanStepX = (int32_t)data[3] << 20;
    drawLoop.spanStepY = (int32_t)data[3] << 18;
    surfaceDraw.shade = 0;
    polygonFill = {};
    polygonFill.kind = (uint8_t)(data[1] % 3);
    polygonFill.tilePixels = texture;

    int32_t n = 0, first = 0, mask = 0;
    const ViewWindow &vw = viewWindow;
    for (size_t at = 4; at + 8 <= size && n < MAP_POLYGON_POINTS; at += 8)
    {
        int32_t x = read32(data + at), y = read32(data + at + 4);
        mapPolygon.x[n] = x;
        mapPolygon.y[n] = y;
        mapPolygon.next[n] = n + 1;
        // Coordinates are in 1/4096 pixel. The bits gather, over all points, the window edges
        // passed: 8 left, 4 right, 2 top, 1 bottom. Adding 4095 counts the whole last pixel as
        // inside: with x2 at 159, x up to 655359 sets no bit.
        mask |= (x < vw.x1 * 4096 ? 8 : 0) | (x > vw.x2 * 4096 + 4095 ? 4 : 0) | (y < vw.y1 * 4096 ? 2 : 0) |
                (y > vw.y2 * 4096 + 4095 ? 1 : 0);
        if (n > 0)
            renderLineClipped(mapPolygon.x[n - 1], mapPolygon.y[n - 1], x, y, 7);
        n++;
        if (n - first == loopLength)
        {
            mapPolygon.next[n - 1] = first;
            first = n;
        }
    }
    // Closes a last loop cut short by the end of the input or the point limit: with a length of 3
    // and 7 points, point 6 links to itself.
    if (n > first)
        mapPolygon.next[n - 1] = first;
    if (n < 3)
        return 0;
    if (mask)
        n = renderMapPolygonClip(n, mask);
    renderMapPolygonFill(n);
    return 0;
}
