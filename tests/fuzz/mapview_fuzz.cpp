// The map views of fuzzed maps: the textured overhead map, the two-dimensional map view (with and without the
// tilted side view) and a mirror in the 3D view, reflected across a wall the input chooses and copied back into
// the frame. The input is a map file; its last four bytes also choose the zoom, the angle, the side view and the
// mirror wall.
#include "fuzzsupport.h"
#include "mapfile.h"
#include "mapview2d.h"
#include "maskedpass.h"
#include "mirror.h"
#include "osd.h"
#include "renderfixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace renderfixture;

namespace
{

constexpr int32_t WIDTH = 160, HEIGHT = 120;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static RenderWorld *world = nullptr;
    static std::vector<uint8_t> mirror((size_t)WIDTH * HEIGHT);
    if (!world)
    {
        osdSetEchoSink(fuzzQuiet);
        world = new RenderWorld;
        world->setFrame(WIDTH, HEIGHT);
        resetViewState();
        renderStackCollectSprites = 1;
        videoModeMarker = 200;
        videoMirrorBuffer = mirror.data();
    }
    if (size < 4 || size > (size_t)1 << 20)
        return 0;
    WorldPosition start;
    int16_t angle, sector;
    if (mapLoadFromMemory(data, (int32_t)size, "fuzz.map", MAP_LOAD_NO_EXTRAS, &start, &angle, &sector) < 0)
        return 0;
    const uint8_t *choice = data + size - 4;
    // The fixture's tiles on every surface and sprite, so that the drawers run.
    for (int s = 0; s < sectorCount; s++)
    {
        sectorArray[s].ceilingpicnum = (int16_t)(1 + (uint16_t)sectorArray[s].ceilingpicnum % 6);
        sectorArray[s].floorpicnum = (int16_t)(1 + (uint16_t)sectorArray[s].floorpicnum % 6);
    }
    for (int w = 0; w < wallCount; w++)
    {
        wallArray[w].picnum = (int16_t)(1 + (uint16_t)wallArray[w].picnum % 6);
        wallArray[w].maskpicnum = (int16_t)(1 + (uint16_t)wallArray[w].maskpicnum % 6);
    }
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE)
            spriteArray[i].picnum = (int16_t)(1 + (uint16_t)spriteArray[i].picnum % 6);
    memset(automapSectorSeen, 0xFF, sizeof automapSectorSeen);

    int32_t zoom = 16 << (choice[0] & 15);
    renderOverheadMapTextured(start.x, start.y, zoom, angle);

    render2dCentreX = WIDTH / 2;
    render2dCentreY = HEIGHT / 2;
    render2dAreaHeight = choice[1] & 1 ? HEIGHT - 20 : 0;
    render2dSideView = (choice[1] >> 1) & 1;
    render2dSideAngle = (int16_t)(choice[2] * 8);
    render2dSideElevation = choice[3];
    render2dShowCstat = (choice[1] >> 2) & 1;
    render2dShowWallDirections = (choice[1] >> 3) & 1;
    render2dSideSetupIfEnabled();
    render2dMapView(&start, sector, angle, zoom, (int16_t)(choice[1] >> 4));
    render2dSideView = 0;

    if (wallCount > 0 && sector >= 0)
    {
        int16_t wall = (int16_t)((choice[2] | choice[3] << 8) % wallCount);
        int32_t mx = start.x, my = start.y, ma = angle << 16;
        int32_t horizon = (100 + (choice[0] >> 4) * 8 - 64) << 16;
        renderSetupMirror(start.x, start.y, start.z, angle << 16, horizon, wall, &mx, &my, &ma);
        int16_t mirrorSector = wallArray[wall].backsector >= 0 ? wallArray[wall].backsector : sector;
        // The frame lock of the real layer hands the mirror buffer out while a mirror is drawn.
        uint8_t *frame = frameTarget.pixels;
        if (renderMirrorActive)
            frameTarget.pixels = mirror.data();
        drawrooms(mx, my, start.z, ma, horizon, mirrorSector);
        renderMaskedPass();
        frameTarget.pixels = frame;
        renderFinishMirror();
        drawrooms(start.x, start.y, start.z, angle << 16, horizon, sector);
        renderMaskedPass();
    }
    return 0;
}
