// thornvel-gl's models in a real X server with Mesa's llvmpipe: the sample set's bear (md3, two surfaces, a
// see-through halo, palette variants, its animation halfway between two frames) stood in a room drawn by the
// scene pass, and the sample gun (md2) drawn as a HUD weapon the way the screen-tile path places screen models.
// The models come from the sample .def text and files; the frames are read back, checked for the skins' colours
// where the models stand and kept as PNGs in the build tree to look at; their checksums are compared on the Mesa
// version of the golden list only.
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "capture.h"
#include "cache1d.h"
#include "defs.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glimages.h"
#include "glmodel.h"
#include "baselayer.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "hightile.h"
#include "glstate.h"
#include "gltexture.h"
#include "glwindow.h"
#include "hooks.h"
#include "maprecords.h"
#include "modelwriter.h"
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
constexpr int16_t ITEM = 20, WEAPON = 21, OTHER = 22;

RenderWorld *world = nullptr;

using glwindow::GoldenFrame;
#include "golden/glmodel_gl.inc"

void start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const std::string folder = glwindow::scratchFolder("glmodel");
    ASSERT_NE(folder, "");
    world = glwindow::paletteWorld();
    glwindow::readBackSettings();
    r_hightile = 1;
    r_texcache = 0;
    std::string log;
    ASSERT_EQ(glwindow::enterMode(W, H, &log), 0) << log;
    glwindow::readBackSettings();
    r_texcache = 0;
    glwindow::printDriver();
    ConsoleCapture capture;

    // The sample set's models and their .def text, on tiles of their own.
    searchPathClear();
    ASSERT_EQ(searchPathAdd(folder.c_str(), 0), 0);
    for (const datawriter::NamedFile &f : datawriter::sampleModelFiles())
        ASSERT_TRUE(datawriter::writeFile(f.name, f.data)) << f.name;
    static uint8_t pixels[3][32 * 32];
    for (int16_t t : {ITEM, WEAPON, OTHER})
    {
        memset(pixels[t - ITEM], colour(1, 20), sizeof pixels[0]);
        setTestTile(t, 32, 32, pixels[t - ITEM]);
    }
    ASSERT_TRUE(
        datawriter::writeFile("models.def", datawriter::bytesOf(datawriter::sampleModelDef(ITEM, WEAPON, OTHER))));
    // The engine start's steps for the clock, replacements and models: the standard tick rate, white tints, an
    // empty model list; the bear's owner has no animation running.
    timerStartup(120);
    hightile_resetAll();
    spriteExtArray[3].modelAnimFrame = -1;
    r_models = 1;
    model_startup();
    ASSERT_EQ(0, defsLoadAll("models.def"));
    (void)capture.take();
    ASSERT_EQ(3, modelCount);
    // The level preload's step: skins made before the first draw (which learns the bear's alpha from them).
    glpoly_preloading = 1;
    for (int32_t palette : {0, 2})
        model_preloadSkins(ITEM, palette);
    model_preloadSkins(WEAPON, 0);
    glpoly_preloading = 0;
}

// Pixels in the rectangle whose colour lies within 40 of the wanted one in each channel.
int32_t countNear(const std::vector<uint8_t> &rgba, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int r, int g, int b)
{
    int32_t n = 0;
    for (int32_t y = std::max(0, y0); y < std::min(H, y1); y++)
        for (int32_t x = std::max(0, x0); x < std::min(W, x1); x++)
        {
            const uint8_t *p = &rgba[((size_t)y * W + x) * 4];
            n += std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
        }
    return n;
}

// The bear on the room's floor 1536 in front of the eye, turned 45 degrees.
void drawBear(int32_t clock, int32_t palette, int32_t smoothing = 1)
{
    markedRoom();
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawrooms(-1536, 0, -6144, 0, 100 << 16, 0);
    spriteArray[3].palnum = (uint8_t)palette;
    Sprite s{};
    s.x = 0;
    s.y = 0;
    s.z = 0;
    s.picnum = ITEM;
    s.xsize = s.ysize = 64;
    s.ang = 256;
    s.owner = 3;
    s.palnum = (uint8_t)palette;
    r_animsmoothing = smoothing;
    modelAnimClock = clock;
    EXPECT_EQ(1, model_draw(&s));
}

// The bear's animation starting again at 2000 after the sprite showed frame idle4, drawn 50 ms later.
void restartFromTallest(int32_t smoothing)
{
    spriteExtArray[3].modelAnimFrame = -1;
    spriteSmoothingArray[3] = SpriteSmoothing{};
    spriteSmoothingArray[3].sourceFrame = 3;
    drawBear(2000, 0, smoothing);
    drawBear(2050, 0, smoothing);
}

// The gun as the weapon tile's screen model: placed in front of the eye from its HUD placement, drawn in the view
// window with the placement's field of view, over the room.
void drawWeapon(void)
{
    markedRoom();
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawrooms(-1536, 0, -6144, 0, 100 << 16, 0);
    const HudModelPlacement *h = model_screenPlacement(WEAPON, 0, 0);
    ASSERT_NE(h, nullptr);
    const GlViewState saved = glView;
    const ViewWindow savedWindow = viewWindow;
    glView.pitchCos = 1;
    glView.pitchSin = 0;
    glView.rollCos = 1;
    glView.rollSin = 0;
    glView.xyAspect = 1;
    viewWindow.projectionRange = 65536;
    // Screen position (220, 150) of the 320 x 200 layout, unless the placement ignores it.
    float X = h->xAdd, Y = h->yAdd;
    const float Z = h->zAdd;
    if (!(h->flags & 2))
    {
        X += 220.0f / 160 - 1;
        Y += 150.0f / 100 - 1;
    }
    Sprite s{};
    s.x = (int32_t)lrint(16384.0 * (Z * glView.cosAngle - X * glView.sinAngle)) + renderView.x;
    s.y = (int32_t)lrint(16384.0 * (X * glView.cosAngle + Z * glView.sinAngle)) + renderView.y;
    s.z = (int32_t)lrint(13107.2 * Y) + renderView.z;
    s.xsize = s.ysize = 32;
    s.picnum = WEAPON;
    s.ang = (int16_t)((renderView.angle + h->angleAdd) & 2047);
    s.owner = 16384;
    const ViewWindow &vw = viewWindow;
    gl.Viewport(vw.x1, H - vw.y2 - 1, vw.x2 - vw.x1 + 1, vw.y2 - vw.y1 + 1);
    float scene[16];
    gl.GetFloatv(GL_PROJECTION_MATRIX, scene);
    const float f = h->fov == -1 ? 1.0f : 1.0f / std::tan((float)h->fov * 2.56f * 2.0f * (float)M_PI / 8192.0f);
    float m[16] = {};
    m[0] = f * scene[0];
    m[2] = 1;
    m[5] = f * (float)vw.width;
    m[6] = 1;
    m[10] = 1;
    m[11] = scene[0];
    m[14] = -1;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(m);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Enable(GL_DEPTH_TEST);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    modelAnimClock = 0;
    EXPECT_EQ(1, model_draw(&s));
    glView = saved;
    viewWindow = savedWindow;
    glScenePass.rect[0] = -1;
}

} // namespace

TEST(GlModels, ModelSpritesAndAHudWeaponInARoom)
{
    start();
    ASSERT_EQ(renderMode, 3);
    resetViewState();
    world->setFrame(W, H);
    struct Frame
    {
        const char *name;
        void (*draw)(void);
        // Where the model shows and the colour it must show there.
        int32_t x0, y0, x1, y1;
        int r, g, b;
        int32_t atLeast;
    } frames[] = {
        {"bear", [] { drawBear(1000, 0); }, 200, 120, 440, 420, 150, 90, 40, 2000},
        // The animation starts with a smoothing transition of 0.1 s from the last frame, then runs at fps 4: 125 ms
        // after the transition the bear stands halfway between its first two frames.
        {"bear-halfway",
         []
         {
             drawBear(1125, 0);
             drawBear(1250, 0);
         },
         200, 120, 440, 420, 150, 90, 40, 2000},
        {"bear-palette2", [] { drawBear(1000, 2); }, 200, 120, 440, 420, 250, 220, 40, 50},
        // The sprite last showed the tallest frame when its animation starts again: smoothed, 50 ms later it
        // stands halfway from that frame to the first; unsmoothed the animation runs at once.
        {"bear-smoothing", [] { restartFromTallest(1); }, 200, 120, 440, 420, 150, 90, 40, 2000},
        {"bear-unsmoothed", [] { restartFromTallest(0); }, 200, 120, 440, 420, 150, 90, 40, 2000},
        {"hud-gun", drawWeapon, 320, 240, 640, 480, 90, 120, 170, 500},
    };
    glwindow::GoldenList golden("glmodel", glmodelMesaVersion, glmodelGolden);
    golden.reportNotCompared();
    for (const Frame &fr : frames)
    {
        SCOPED_TRACE(fr.name);
        fr.draw();
        const std::vector<uint8_t> rgba = glwindow::readUpright(W, H);
        glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glmodel_" + fr.name + ".png",
                            glimages::png(W, H, rgba, true));
        const int32_t near = countNear(rgba, fr.x0, fr.y0, fr.x1, fr.y1, fr.r, fr.g, fr.b);
        printf("%s: %d pixels of the skin's colour\n", fr.name, near);
        EXPECT_GE(near, fr.atLeast) << "the model's skin shows where it stands (build/glmodel_" << fr.name << ".png)";
        const uint32_t crc = crc32OfBuffer(rgba.data(), rgba.size(), 0);
        const uint32_t want = golden.add(fr.name, crc);
        if (golden.comparing())
        {
            EXPECT_EQ(crc, want) << "the frame differs from its golden checksum (build/glmodel_" << fr.name << ".png)";
        }
    }
    if (golden.updating())
    {
        ASSERT_TRUE(golden.write(THORNVEL_SOURCE_DIR));
    }
}
