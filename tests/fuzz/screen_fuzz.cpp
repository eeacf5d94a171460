// Drawing on the screen: screen tiles with any orientation bits, clip rectangles, zooms and angles (the
// persistent-tile ring included), built-in font text and the frame finish, as records read from the input.
// Byte 0: the page count (bits 0-1) and the widescreen setting (bit 2); then records of one op byte each:
//   op % 3 == 0: rotatesprite, 30 bytes: x, y, zoom (int32), angle, tile, orientation (int16), shade, pal,
//                alpha, blend, then cx1, cy1, cx2, cy2 (int16);
//   op % 3 == 1: text, 8 bytes: x, y (int16), colour, background (int8), small font, length, then the text;
//   op % 3 == 2: the frame finish.
#include "fuzzsupport.h"
#include "osd.h"
#include "render2d.h"
#include "renderfixture.h"
#include "rotatesprite.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace renderfixture;

namespace
{

int32_t int32At(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

int16_t int16At(const uint8_t *p)
{
    return (int16_t)(p[0] | p[1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static RenderWorld *world = nullptr;
    if (!world)
    {
        osdSetEchoSink(fuzzQuiet);
        world = new RenderWorld;
        world->setFrame(160, 120);
        resetViewState();
        // A second shade table (pal 1) and an animated tile.
        shadeTables[1] = shadeTables[0];
        tileAnims[TILE_STEP].frames = 1;
        tileAnims[TILE_STEP].speedType = 0x80;
        renderConnectConsoleFont();
        videoModeMarker = 200;
    }
    if (size < 1 || size > (1 << 16))
        return 0;
    videoPageCount = 1 + (data[0] & 3);
    r_rotatespritenowidescreen = (data[0] >> 2) & 1;
    renderClearPersistentTiles();
    size_t at = 1;
    while (at < size)
    {
        uint8_t op = data[at++] % 3;
        const uint8_t *p = data + at;
        if (op == 0)
        {
            if (size - at < 30)
                break;
            at += 30;
            // Mostly the fixture's tiles 1 to 6; sometimes any number.
            int16_t tile = int16At(p + 14);
            if (tile >= 0)
                tile = (int16_t)(tile & 0x100 ? tile : 1 + tile % 6);
            rotatesprite(int32At(p), int32At(p + 4), int32At(p + 8), int16At(p + 12), tile, (int8_t)p[18], p[19] & 1,
                         (uint16_t)int16At(p + 16), p[20], p[21], int16At(p + 22), int16At(p + 24), int16At(p + 26),
                         int16At(p + 28));
        }
        else if (op == 1)
        {
            if (size - at < 8)
                break;
            size_t n = p[7] < size - at - 8 ? p[7] : size - at - 8;
            std::string text((const char *)p + 8, n);
            at += 8 + n;
            renderPrintText(int16At(p), int16At(p + 2), (int8_t)p[4], (int8_t)p[5], text.c_str(), p[6] & 1);
        }
        else
            renderPresentFrame();
    }
    renderPresentFrame();
    return 0;
}
