// thornvel-gl's 3D view in a real X server with Mesa's llvmpipe: views of maps built in code drawn by the GL scene
// pass (walls, portals, floors, ceilings, skies) and read back with glReadPixels, each compared with the polygons
// the same pass hands to the drawer painted with the texels their mappings name (the painting the headless tests
// compare with the software renderer). The frames are kept as PNGs in the build tree to look at; Mesa's version is
// printed. Fog off and nearest filtering: the test tiles keep a hue per region, which the comparison reads.
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "capture.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glimages.h"
#include "glpaint.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "glstate.h"
#include "gltexture.h"
#include "glwalls.h"
#include "glwindow.h"
#include "mirror.h"
#include "render2d.h"
#include "renderfixture.h"
#include "util.h"
#include "worldbuilder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace renderfixture;

constexpr int32_t W = 640, H = 480;

RenderWorld *world = nullptr;
void (*drawerSink)(const float *, int32_t, int32_t) = nullptr;

using glwindow::GoldenFrame;
#include "golden/glview_gl.inc"

void start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ASSERT_NE(glwindow::scratchFolder("glview"), "");
    world = glwindow::paletteWorld();
    drawerSink = glpoly_spanPolygonSink;
    glwindow::readBackSettings();
    r_hightile = 0;
    std::string log;
    ASSERT_EQ(glwindow::enterMode(W, H, &log), 0) << log;
    glwindow::readBackSettings();
    glwindow::printDriver();
}

void buildSloped()
{
    markedRoom();
    sectorArray[0].floorflags = 2;
    sectorArray[0].floorslope = 600;
    sectorArray[0].ceilingflags = 2;
    sectorArray[0].ceilingslope = -400;
}

void buildSky()
{
    markedRoom();
    renderFreeParallaxSkies();
    renderGetParallaxSky(-1);
    sectorArray[0].ceilingflags = 1;
    sectorArray[0].ceilingpicnum = TILE_MARKS;
}

void sample7()
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {false, false, false}));
}

} // namespace

TEST(GlView, FramesMatchTheMappingsTheyWereDrawnWith)
{
    start();
    ASSERT_EQ(renderMode, 3);
    resetViewState();
    world->setFrame(W, H);
    const View views[] = {
        {"room-axis", markedRoom, 0, 0, -8192, 0, 100 << 16, 0},
        {"room-corner", markedRoom, -1500, 1400, -6000, 1792 << 16, 100 << 16, 0},
        {"steps", stepRooms, -1800, 100, -6144, 0, 100 << 16, 0},
        {"sloped", buildSloped, -1000, 300, -7000, 100 << 16, 100 << 16, 0},
        {"sky-ceiling", buildSky, 0, 0, -16000, 100 << 16, 100 << 16, 0},
        {"sample7", sample7, 1024, 1024, -6144, 256 << 16, 100 << 16, 0},
    };
    glwindow::GoldenList golden("glview", glviewMesaVersion, glviewGolden);
    golden.reportNotCompared();
    for (const View &v : views)
    {
        SCOPED_TRACE(v.name);
        v.build();
        glpaint::clear();
        glpoly_spanPolygonSink = glpaint::keepScene;
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        const std::vector<uint8_t> expected = glpaint::paint(W, H);

        glpoly_spanPolygonSink = drawerSink;
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        const std::vector<uint8_t> upright = glwindow::readUpright(W, H);
        glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glview_" + v.name + ".png",
                            glimages::png(W, H, upright, true));

        const uint32_t crc = crc32OfBuffer(upright.data(), upright.size(), 0);
        const uint32_t want = golden.add(v.name, crc);
        if (golden.comparing())
        {
            EXPECT_EQ(crc, want) << "the frame differs from its golden checksum (build/glview_" << v.name << ".png)";
        }

        size_t dark = 0;
        const double share = glpaint::hueDifference(upright.data(), 4, expected, W, H, world->palette, &dark);
        printf("%s: %.4f of pixels differ, %zu dark\n", v.name, share, dark);
        EXPECT_LE(share, 0.02);
        EXPECT_LE(dark, (size_t)W * H / 2) << "the frame is mostly drawn";
    }
    glpoly_spanPolygonSink = drawerSink;
    if (golden.updating())
    {
        ASSERT_TRUE(golden.write(THORNVEL_SOURCE_DIR));
    }
}
