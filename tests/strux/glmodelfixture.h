// The set-up of the model tests: the texture tests' scratch folder, driver flags and tables, the recording GL
// stand-in, the model tables freshly started, the clock at the standard tick rate and a plain view in front of
// the origin.
#pragma once

#include "baselayer.h"
#include "drawrooms.h"
#include "frame.h"
#include "glmodel.h"
#include "glmodelrecorder.h"
#include "glpolygon.h"
#include "glscene.h"
#include "gltexfixture.h"
#include "hooks.h"
#include "maprecords.h"
#include "modelwriter.h"
#include "palette.h"
#include "tables.h"
#include "tiles.h"

#include <cstring>

extern uint64_t nullPlatformMilliseconds;

class ModelTest : public GlTextureTest
{
  protected:
    void SetUp() override
    {
        GlTextureTest::SetUp();
        glmodelrec::install();
        engineBuildTables();
        glinfo.vbo = 1;
        r_models = 1;
        r_animsmoothing = 1;
        r_vbocount = 64;
        r_vertexarrays = 1;
        r_detailmapping = 1;
        r_glowmapping = 1;
        r_shadescale = 1.0f;
        numshades = 32;
        timerStartup(120);
        nullPlatformMilliseconds = 0;
        modelAnimClock = 0;
        modelAnimPaused = 0;
        memset(spriteExtArray, 0, sizeof(SpriteExt) * MAX_SPRITE_SMOOTHING);
        memset(spriteSmoothingArray, 0, sizeof(SpriteSmoothing) * MAX_SPRITE_SMOOTHING);
        memset(tileAlphaHack, 0, sizeof tileAlphaHack);
        voxmodelEntries = {};
        model_install();
        model_startup();
        glDrawState = GlDrawState{};
        plainView();
    }
    void TearDown() override
    {
        model_resetAll();
        modelsInitialised = 0;
        model_tileForPalette = nullptr;
        model_entryHasModel = nullptr;
        model_draw = nullptr;
        glRenderer = GlRenderer{};
        GlTextureTest::TearDown();
    }

    // The eye at the origin looking along +x, no pitch or roll, a 320 x 200 window.
    static void plainView()
    {
        viewWindow = ViewWindow{};
        viewWindow.width = 320;
        viewWindow.height = 200;
        viewWindow.projectionRange = 65536;
        renderView = RenderView{};
        glView = GlViewState{};
        glView.cosAngle = 1.0f / 16;
        glView.cosAngleRange = 1.0f / 16;
        glView.xyAspect = 1;
        glView.pitchCos = 1;
        glView.rollCos = 1;
        glView.mirrorXScale = 1.0f / (160 * 1024);
        glView.halfWidth = 160;
        glView.invHalfWidth1024 = 1.0f / (160 * 1024);
        glView.xRange = 320.0f * 65536.0f / 33554432.0f;
    }

    void writeBytes(const std::string &name, const datawriter::Bytes &bytes) const
    {
        FILE *f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    void writeSampleModels() const
    {
        for (const datawriter::NamedFile &f : datawriter::sampleModelFiles())
            writeBytes(f.name, f.data);
    }
    static Md3Model *md3(int32_t id) { return (Md3Model *)modelList[id]; }
};
