// Fuzz target: a model file bound to a tile and drawn once for a render sprite on the recording GL stand-in. The
// input's first 24 bytes choose the binding, the animation, the sprite, the clock and the drawing path; the rest
// is the md2 or md3 file. A buffer write or element draw past a buffer's end stops the fuzzer.
#include "baselayer.h"
#include "drawrooms.h"
#include "frame.h"
#include "fuzzsupport.h"
#include "glmodel.h"
#include "glmodelrecorder.h"
#include "glpolygon.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "hooks.h"
#include "maprecords.h"
#include "modelwriter.h"
#include "osd.h"
#include "palette.h"
#include "tables.h"
#include "tiles.h"
#include "cache1d.h"

#include <cstring>
#include <string>

extern uint64_t nullPlatformMilliseconds;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("modeldraw");
    // One skin for every model: 8 x 8 texels, some of them clear.
    std::vector<uint8_t> texels;
    for (int32_t i = 0; i < 64; i++)
        texels.insert(texels.end(), {(uint8_t)(i * 4), 90, 40, (uint8_t)(i % 3 ? 255 : 0)});
    const datawriter::Bytes skin = datawriter::tgaFileBytes(8, 8, texels, true);
    if (!fuzzWriteFile("skin.tga", skin.data(), skin.size()))
        abort();
    char here[4096];
    if (!getcwd(here, sizeof here) || searchPathAdd(here, 0) != 0)
        abort();
    engineBuildTables();
    timerStartup(120);
    tileSizes[100] = {32, 64};
    numshades = 32;
    r_texcache = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 24)
        return 0;
    const uint8_t *p = data;
    data += 24;
    size -= 24;
    glmodelrec::install();
    glinfo.vbo = p[0] & 1;
    glinfo.npot = (p[0] >> 1) & 1;
    glinfo.bgra = (p[0] >> 2) & 1;
    r_vertexarrays = (p[0] >> 3) & 1;
    r_animsmoothing = (p[0] >> 4) & 1;
    r_detailmapping = (p[0] >> 5) & 1;
    r_glowmapping = (p[0] >> 6) & 1;
    r_vbocount = 1 + p[1] % 4;
    r_models = 1;
    model_install();
    model_startup();
    Md3Model *m = model_readMemory(data, (int64_t)size, "model");
    if (m)
    {
        const int32_t id = model_register(&m->base);
        const int32_t frames = m->frameCount;
        // Frame names (16 bytes, perhaps without a NUL) as the .def words would give them.
        char first[sizeof m->frames[0].name + 1] = {}, last[sizeof first] = {};
        memcpy(first, m->frames[p[2] % frames].name, sizeof first - 1);
        memcpy(last, m->frames[p[3] % frames].name, sizeof last - 1);
        model_setParameters(id, (float)p[4] / 16.0f, (int8_t)p[5], (float)(int8_t)p[6], (float)(int8_t)p[7], p[8]);
        model_addSkin(id, "skin.tga", 0, 0, 0, 1, 1, 1, 0);
        model_addSkin(id, "skin.tga", 254, 0, 0, 1, 1, 1, 0);
        model_addSkin(id, "skin.tga", 255, 0, 1, 0.5f, 1, 1, 0);
        model_addAnimation(id, first, last, (int8_t)p[9] * 64, p[10] & 1);
        model_bindFrameToTile(id, first, 100, 0, (float)p[11] / 255.0f, 0);
        model_bindFrameToTile(id, last, 100, 0, 0.0f, p[12]);

        viewWindow = ViewWindow{};
        viewWindow.width = 320;
        viewWindow.height = 200;
        viewWindow.projectionRange = 65536;
        renderView = RenderView{};
        glView = GlViewState{};
        glView.cosAngle = glView.cosAngleRange = 1.0f / 16;
        glView.xyAspect = 1;
        glView.pitchCos = glView.rollCos = 1;
        glView.mirrorXScale = (p[0] & 0x80) ? -1.0f : 1.0f;
        Sprite s{};
        s.x = 2048;
        s.picnum = 100;
        s.owner = (int16_t)(p[13] | p[14] << 8);
        s.cstat = (uint16_t)(p[15] | p[16] << 8);
        s.xsize = p[17];
        s.ysize = p[18];
        s.ang = (int16_t)(p[19] << 3);
        s.extra = p[20] & 1;
        if (s.owner >= 0 && s.owner < MAX_SPRITE_SMOOTHING)
        {
            SpriteExt &x = spriteExtArray[s.owner];
            x.modelAnimFrame = -1;
            x.pitch = (int16_t)(p[21] << 3);
            x.roll = (int16_t)(p[22] << 3);
        }
        for (int32_t clock : {0, p[23] * 16, p[23] * 400})
        {
            modelAnimClock = clock;
            model_draw(&s);
            model_draw(&s);
        }
        for (const std::string &c : glmodelrec::state().calls)
            if (c.compare(0, 7, "OVERRUN") == 0)
                abort();
    }
    model_resetAll();
    modelsInitialised = 0;
    return 0;
}
