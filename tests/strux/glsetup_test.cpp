// thornvel-gl's render-mode control and driver detection without a GL context: the r_ rows, the detection on
// given driver strings, the glinfo text, setrendermode, r_texfilter, the view roll and the fog density bounds.
#include <gtest/gtest.h>

#include "baselayer.h"
#include "capture.h"
#include "engine.h"
#include "frame.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "texcache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Each test starts from the same video state, but only the globals assigned in SetUp are put back.
// The console variables, glinfo, the glRenderer function pointers and the video mode marker live
// on from test to test, so a test that changes one of those restores it itself before it ends.
class GlSetup : public ::testing::Test
{
  protected:
    // Runs once for the whole suite, so registration is not repeated between tests. The row test
    // compares live values with the registered ones, which holds only while no earlier test has
    // left a variable changed.
    static void SetUpTestSuite()
    {
        glpoly_install();
        engineRegisterCvars();
    }
    void SetUp() override
    {
        videoBpp = 32;
        // A width of 0 counts as no mode set yet, and the r_texfilter handler then stops early.
        // The texture filter test clears xdim to reach that path, and this line undoes it for the
        // next test.
        xdim = 640;
        ydim = 480;
        renderMode = 0;
        // Drops the hook that SetRenderMode installs, so no later test changes videoBpp through
        // it.
        videoModeCommandHook = nullptr;
    }
    // Executes one console line and returns what it printed. The capture lives only for this call,
    // so the text of one command never mixes with that of the next.
    static std::string run(const char *line)
    {
        ConsoleCapture c;
        osdExecuteLine(line);
        return c.take();
    }
};

TEST_F(GlSetup, TheRendererVariablesInOrder)
{
    struct Row
    {
        const char *name;
        uint32_t flags;
        int32_t min, max;
        double value;
    };
    // The position in this table is part of the check: row i is compared with glpolyCvars[i], and
    // the help checks below use fixed indices such as 12 for r_texcompr and 22 for
    // r_usenewshading. A variable inserted in the middle shifts every row after it.
    const Row rows[33] = {
        {"r_enableglpoly2", 8, 0, 0, 0},
        {"r_pogoDebug", 8 | 0x100, 0, 1, 0},
        {"r_animsmoothing", 8, 0, 1, 1},
        {"r_downsize", 2 | 0x200, 0, 5, 0},
        {"r_fullbrights", 8, 0, 1, 1},
        {"r_parallaxskyclamping", 8, 0, 1, 1},
        {"r_parallaxskypanning", 8, 0, 1, 1},
        {"r_detailmapping", 8, 0, 1, 1},
        {"r_glowmapping", 8, 0, 1, 1},
        {"r_polygonmode", 2 | 0x100, 0, 3, 0},
        {"r_texcache", 2, 0, 2, 2},
        {"r_memcache", 8, 0, 1, 1},
        {"r_texcompr", 2, 0, 2, 1},
        {"r_shadescale", 1, 0, 10, 1.0},
        {"r_shadescale_unbounded", 8, 0, 1, 0},
        {"r_swapinterval", 2 | 0x200, -1, 1, 0},
        {"r_npotwallmode", 2, 0, 2, 2},
        {"r_anisotropy", 2 | 0x200, 0, 16, 0},
        {"r_texturemaxsize", 2 | 0x100, 0, 4096, 0},
        {"r_texturemiplevel", 2, 0, 6, 0},
        {"r_texfilter", 2 | 0x200, 0, 5, 0},
        {"r_useindexedcolortextures", 2, 0, 1, -1},
        {"r_usenewshading", 2 | 0x200, 0, 4, 4},
        {"r_usetileshades", 2 | 0x1000, 0, 2, 2},
        {"r_vbocount", 2, 1, 256, 64},
        {"r_persistentStreamBuffer", 8, 0, 1, 1},
        {"r_drawpolyVertsBufferLength", 2, 8, 1000000, 30000},
        {"r_vertexarrays", 8, 0, 1, 1},
        {"r_projectionhack", 2, 0, 1, 1},
        {"r_models", 8, 0, 1, 1},
        {"r_nofog", 8, 0, 1, 0},
        {"r_hightile", 8, 0, 1, 1},
        {"r_preview_mouseaim", 8, 0, 1, 1},
    };
    for (int32_t i = 0; i < 33; i++)
    {
        const CvarRecord &c = glpolyCvars[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(c.name, rows[i].name);
        EXPECT_EQ(c.flags, rows[i].flags);
        EXPECT_EQ(c.min, rows[i].min);
        EXPECT_EQ(c.max, rows[i].max);
        // Flag bit 1 tells that the untyped pointer leads to a float; otherwise it is read as a
        // 32-bit integer. Reading r_shadescale the wrong way would give 1065353216 instead of 1.0.
        // The conditional turns integers into float first, which is exact for values as small as
        // 30000.
        const double v = c.flags & 1 ? *(float *)c.value : *(int32_t *)c.value;
        EXPECT_EQ(v, rows[i].value) << "the value at registration";
        EXPECT_NE(osdFindSymbol(c.name), nullptr);
    }
    // The texts with their doubled spaces and abbreviations, as players have seen them.
    EXPECT_STREQ(glpolyCvars[12].help,
                 "enable/disable OpenGL texture compression: 0: off  1: hightile only  2: ART and hightile");
    EXPECT_STREQ(glpolyCvars[22].help, "visibility/fog code: 0: orig. GLPoly   1: 07/2011   2: linear 12/2012   3: "
                                       "no neg. start 03/2014   4: base constant on shade table 11/2017");
    // The help text of r_pogoDebug must be an empty string and not a null pointer, which this
    // comparison would reject.
    EXPECT_STREQ(glpolyCvars[1].help, "");
    EXPECT_STREQ(glpolyCvars[32].help,
                 "toggles mouse aiming preview, use this to calibrate yxaspect in GLPoly Gridsmith");
}

// The r_usetileshades change marks the ART textures stale; a plain row does not.
TEST_F(GlSetup, TileShadesChangeMarksArtTextures)
{
    // Static because a lambda stored in a plain function pointer cannot capture a local variable.
    // It therefore keeps its contents between runs and has to be cleared first.
    static std::vector<int32_t> types;
    types.clear();
    glRenderer.glpoly_invalidateTexturesByType = [](int32_t t) { types.push_back(t); };
    run("r_usetileshades 1");
    // The variable starts at 2, so the first command is a change and this repeat is not. With
    // r_hightile also leaving the textures alone, exactly one call is recorded, with type 1.
    run("r_usetileshades 1");
    run("r_hightile 0");
    EXPECT_EQ(types, std::vector<int32_t>{1});
    // Puts the values back while the recording function is still installed, so this change of
    // r_usetileshades does not reach the real invalidation.
    run("r_usetileshades 2");
    run("r_hightile 1");
    glRenderer.glpoly_invalidateTexturesByType = glpoly_invalidateTexturesByType;
}

TEST_F(GlSetup, DetectionFromDriverStrings)
{
    struct Case
    {
        const char *what, *vendor, *extensions;
        bool entries;
        // Pointers to the members that must be 1 after detection. Flags left out of the list must
        // be 0, so a case also fails when a string switches on too much.
        std::vector<uint8_t GlCapabilities::*> on;
        std::string printed;
    };
    using G = GlCapabilities;
    // The order matters for the last two cases: their input is identical, but the 3dfx message is
    // printed only the first time. The two ATI cases show that the vendor string must match in
    // full to turn compression off, since the longer name keeps it. Missing entry points turn it
    // off too, with a warning.
    const Case cases[] = {
        {"nothing listed", "Mesa", "", true, {}, ""},
        {"npot either way", "Mesa", "GL_OES_texture_npot", true, {&G::npot}, ""},
        {"fbo either way",
         "Mesa",
         "GL_OES_framebuffer_object GL_ARB_multisample",
         true,
         {&G::fbo, &G::multisample},
         ""},
        {"edge clamp", "Mesa", "GL_SGIS_texture_edge_clamp GL_EXT_bgra", true, {&G::clampToEdge, &G::bgra}, ""},
        {"rectangles",
         "Mesa",
         "GL_EXT_texture_rectangle GL_ARB_multitexture",
         true,
         {&G::rectangle, &G::multitexture},
         ""},
        {"the rest",
         "Mesa",
         "GL_ARB_texture_non_power_of_two GL_NV_multisample_filter_hint GL_ARB_fragment_program "
         "GL_ARB_depth_texture GL_ARB_shadow GL_EXT_framebuffer_object GL_ARB_texture_env_combine "
         "GL_ARB_vertex_buffer_object GL_EXT_gpu_shader4 GL_ARB_occlusion_query GL_ARB_shader_objects "
         "GL_ARB_debug_output GL_ARB_buffer_storage GL_ARB_sync GL_EXT_texture_edge_clamp",
         true,
         {&G::npot, &G::nvMultisampleHint, &G::arbfp, &G::depthTexture, &G::shadow, &G::fbo, &G::envCombine, &G::vbo,
          &G::sm4, &G::occlusionQuery, &G::glsl, &G::debugOutput, &G::bufferStorage, &G::sync, &G::clampToEdge},
         ""},
        {"compression", "Mesa", "GL_ARB_texture_compression", true, {&G::textureCompression}, ""},
        {"ATI exactly", "ATI Technologies Inc.", "GL_ARB_texture_compression", true, {}, ""},
        {"ATI and more", "ATI Technologies Inc. (R)", "GL_ARB_texture_compression", true, {&G::textureCompression}, ""},
        {"no entry points",
         "Mesa",
         "GL_ARB_texture_compression",
         false,
         {},
         "Warning: the GL driver lacks necessary functions to use caching\n"},
        {"3dfx", "3dfx", "WGL_3DFX_gamma_control", true, {}, "3dfx card detected: OpenGL fog disabled\n"},
        {"3dfx once", "3dfx", "WGL_3DFX_gamma_control", true, {}, ""},
    };
    // The twenty flags compared in every case. The index in a failure message is the position in
    // this list.
    uint8_t G::*const all[] = {&G::bgra,
                               &G::clampToEdge,
                               &G::textureCompression,
                               &G::npot,
                               &G::multisample,
                               &G::nvMultisampleHint,
                               &G::arbfp,
                               &G::depthTexture,
                               &G::shadow,
                               &G::fbo,
                               &G::rectangle,
                               &G::multitexture,
                               &G::envCombine,
                               &G::vbo,
                               &G::sm4,
                               &G::occlusionQuery,
                               &G::glsl,
                               &G::debugOutput,
                               &G::bufferStorage,
                               &G::sync};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Detection sets this variable for a 3dfx driver. Clearing it here proves that the last
        // case sets it again although its message stays silent.
        r_nofog = 0;
        ConsoleCapture capture;
        // The cases share one glinfo, so each detection must also clear the flags the previous
        // case turned on.
        glpoly_detectFromStrings(c.vendor, "R", "2.1", c.extensions, c.entries);
        EXPECT_EQ(capture.take(), c.printed);
        for (size_t k = 0; k < sizeof all / sizeof all[0]; k++)
        {
            uint8_t G::*f = all[k];
            const bool want = std::find(c.on.begin(), c.on.end(), f) != c.on.end();
            EXPECT_EQ(glinfo.*f, want ? 1 : 0) << "flag " << k;
        }
        // Fog is switched off by the extension list, and this happens every time, unlike the
        // message.
        EXPECT_EQ(r_nofog, strstr(c.extensions, "3DFX") ? 1 : 0);
        EXPECT_STREQ(glinfo.vendor, c.vendor);
    }
    r_nofog = 0;
}

TEST_F(GlSetup, GlinfoText)
{
    // An extension list as long as llvmpipe's, beyond one formatted print.
    std::string extensions;
    // Stops at the first length of at least 7805: names 0 to 359 give 10 * 20 + 90 * 21 + 260 * 22
    // = 7810 characters. The numbering makes each name different, so a piece dropped or repeated
    // in the output shows up in the comparison.
    for (int32_t i = 0; extensions.size() < 7805; i++)
        extensions += "GL_TEST_extension_" + std::to_string(i) + " ";
    glpoly_detectFromStrings("Vendor", "Renderer", "4.5 (Core)", extensions.c_str(), true);
    // The flag is set by hand here and below, so that both forms of the output are reached
    // whatever earlier detections have left in it.
    glinfo.printedOnce = 0;
    const std::string header = "OpenGL information\n Vendor Renderer 4.5 (Core)\n";
    // An 8-bit mode is refused before anything about the driver is printed.
    videoBpp = 8;
    EXPECT_EQ(run("glinfo"), "glinfo: not in OpenGL mode!\n");
    videoBpp = 32;
    EXPECT_EQ(run("glinfo"), header) << "before the first detection has printed: the header only";
    glinfo.printedOnce = 1;
    const std::string all = run("glinfo");
    const std::string lines = " BGRA textures:           not supported\n"
                              " Non-power-of-2 textures: not supported\n"
                              " Clamp-to-edge:           not supported\n"
                              " Multi-texturing:         not supported\n";
    EXPECT_EQ(all.substr(0, header.size() + lines.size()), header + lines);
    EXPECT_NE(all.find(" Sync:                    not supported\n Maximum anisotropy:      1.0 (no anisotropic "
                       "filtering)\n Extensions:\n"),
              std::string::npos);
    // The list has to be the very end of the output, its last space included, with not even a
    // newline after it.
    EXPECT_EQ(all.substr(all.size() - extensions.size()), extensions) << "the whole list, in pieces";
    // Any value above 1 drops the remark about no filtering. The field is put back afterwards
    // because glinfo is shared.
    glinfo.maxAnisotropy = 16.0f;
    EXPECT_NE(run("glinfo").find(" Maximum anisotropy:      16.0\n"), std::string::npos);
    glinfo.maxAnisotropy = 1.0f;
}

TEST_F(GlSetup, SetRenderMode)
{
    struct Case
    {
        int32_t bpp;
        const char *line;
        bool hook;
        const char *asked; // the vidmode argument, "" none
        int32_t mode;
        const char *printed; // "" help expected
    };
    // Mode 4 is accepted and becomes 3. A depth change is requested only when the current one does
    // not fit: 32 bits with mode 0 asks for "8", and 8 bits with mode 3 asks for "32". Without a
    // hook the depth stays at 8, so asking for mode 3 ends in mode 0. Unknown numbers, words and a
    // wrong argument count print the help and change nothing.
    const Case cases[] = {
        {32, "setrendermode 4", true, "", 3, "Rendering method changed to polygonal OpenGL\n"},
        {32, "setrendermode 3", true, "", 3, "Rendering method changed to polygonal OpenGL\n"},
        {32, "setrendermode 0", true, "8", 0, "Rendering method changed to classic software (C)\n"},
        {8, "setrendermode 3", true, "32", 3, "Rendering method changed to polygonal OpenGL\n"},
        {8, "setrendermode 3", false, "", 0, "Rendering method changed to classic software (C)\n"},
        {8, "setrendermode 0", true, "", 0, "Rendering method changed to classic software (C)\n"},
        {32, "setrendermode 2", true, "", -1, ""},
        {32, "setrendermode gl", true, "", -1, ""},
        {32, "setrendermode", true, "", -1, ""},
        {32, "setrendermode 3 4", true, "", -1, ""},
    };
    // Static so that the hook, a lambda without captures, can write to it.
    static std::string asked;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.line);
        videoBpp = c.bpp;
        // No real mode is -1, so finding it afterwards proves that a rejected command left the
        // mode alone.
        renderMode = -1;
        lastGLRenderMode = 0;
        asked.clear();
        videoModeCommandHook = nullptr;
        if (c.hook)
            videoModeCommandHook = [](const OsdArgs *a)
            {
                // A wrong argument count is recorded as "?", which matches no case and so fails
                // the comparison.
                asked = a->count == 1 ? a->args[0] : "?";
                // Plays the part of a successful mode change. The command looks at videoBpp again
                // after the hook, so without this assignment the request for mode 3 from 8 bits
                // would end in software mode.
                videoBpp = atoi(a->args[0]);
                return 0;
            };
        const std::string out = run(c.line);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(renderMode, c.mode);
        if (c.printed[0])
            EXPECT_EQ(out, c.printed);
        else
            EXPECT_NE(out.find("   0 - Classic Strux software\n   3 - Polygonal OpenGL\n"), std::string::npos) << out;
        // The variable was set to 0 before the command, so a 3 here was stored by this very
        // command.
        if (c.mode == 3)
        {
            EXPECT_EQ(lastGLRenderMode, 3);
        }
    }
}

TEST_F(GlSetup, TextureFilterByNumberOrName)
{
    struct Case
    {
        const char *line;
        int32_t mode;
        const char *printed;
    };
    // The cases build on each other. An unknown name keeps the current mode, which is 2 from the
    // row before, yet still prints the message; 9 is limited to 5. The last row leaves mode 0,
    // which the listing below expects as the current one.
    const Case cases[] = {
        {"r_texfilter gl_linear_mipmap_linear", 5, "Texture filtering mode changed to GL_LINEAR_MIPMAP_LINEAR\n"},
        {"r_texfilter 1", 1, "Texture filtering mode changed to GL_LINEAR\n"},
        {"r_texfilter GL_Nearest_Mipmap_Nearest", 2, "Texture filtering mode changed to GL_NEAREST_MIPMAP_NEAREST\n"},
        {"r_texfilter nonsense", 2, "Texture filtering mode changed to GL_NEAREST_MIPMAP_NEAREST\n"},
        {"r_texfilter 9", 5, "Texture filtering mode changed to GL_LINEAR_MIPMAP_LINEAR\n"},
        {"r_texfilter 0", 0, "Texture filtering mode changed to GL_NEAREST\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string out = run(c.line);
        EXPECT_EQ(r_texfilter, c.mode);
        // The message is searched for rather than compared whole, so other text printed by the
        // same command does not matter.
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
    const std::string list = run("r_texfilter");
    EXPECT_NE(list.find("Current texturing mode is GL_NEAREST\n  Vaild modes are:\n     0 - GL_NEAREST\n     1 - "
                        "GL_LINEAR\n     2 - GL_NEAREST_MIPMAP_NEAREST\n     3 - GL_LINEAR_MIPMAP_NEAREST\n     4 - "
                        "GL_NEAREST_MIPMAP_LINEAR\n     5 - GL_LINEAR_MIPMAP_LINEAR\n"),
              std::string::npos)
        << list;
    // Before any mode set the handler stops after storing the value.
    xdim = 0;
    EXPECT_EQ(run("r_texfilter 3").find("Texture filtering"), std::string::npos);
    EXPECT_EQ(r_texfilter, 3);
    r_texfilter = 0;
}

TEST_F(GlSetup, ViewRollAndFogDensity)
{
    struct Roll
    {
        int32_t angle;
        double radians;
    };
    // A full turn is 2048 units, so the result is angle * pi / 1024: 1 gives 0.0030679617 and 1024
    // gives pi. Negative angles stay negative instead of wrapping to the positive side.
    for (const Roll &r : {Roll{0, 0.0}, Roll{1, 0.0030679617}, Roll{1024, M_PI}, Roll{-512, -M_PI / 2}})
    {
        glRenderer.renderSetViewRoll(r.angle);
        EXPECT_NEAR(glpoly_viewRoll, r.radians, 1e-6) << r.angle;
    }
    // Every shade, visibility and factor, both formulas: never below 0.001 nor above 100, never not a number.
    for (int32_t shading : {1, 4})
    {
        r_usenewshading = shading;
        for (int32_t vis = 0; vis <= 256; vis++)
            for (int32_t shade = -128; shade < 128; shade += 7)
                for (float factor : {0.0f, 0.01f, 1.0f, 1000.0f, -1.0f})
                {
                    const float d = glpoly_fogDensity(shade, vis, factor);
                    // Both comparisons are false for a value that is not a number, so that case
                    // fails too. The assertion stops at the first bad value, as the loops make
                    // about 95000 checks.
                    ASSERT_TRUE(d >= 0.001f && d <= 100.0f) << shading << " " << vis << " " << shade << " " << d;
                }
    }
    // Visibility 256 divides by zero in the second formula.
    EXPECT_EQ(glpoly_fogDensity(0, 256, 1.0f), 100.0f);
    // With factor 0 the same visibility must end at the lower bound instead of the upper one. Both
    // single checks rely on shading mode 4, left by the last pass of the loop.
    EXPECT_EQ(glpoly_fogDensity(-16, 256, 0.0f), 0.001f);
    r_usenewshading = 4;
}

// r_downsize: the first change after start-up only remembers the value; a later different one in the 3D mode
// sets the mode again (the headless stand-in refuses, so the failure message shows), an equal one does nothing.
TEST_F(GlSetup, DownsizeResetsTheModeOnlyAfterItsFirstValue)
{
    // The change discards the texture cache files and opens them again, in a folder of the test's own.
    char folder[] = "/tmp/thornvel-glsetup-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The cache file is opened by a relative name, so the test has to move into its folder and
    // needs this path to return.
    char home[PATH_MAX] = {};
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    const std::string stale = std::string(folder) + "/textures";
    FILE *f = fopen(stale.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Three bytes of old content make the later size of 0 a proof that the file was replaced and
    // not merely reopened.
    fputs("old", f);
    fclose(f);
    // Puts the program in the 3D mode, without which even a later change would not try to set the
    // mode again.
    videoModeMarker = 200;
    // Only the echo is printed, as this is the first change. The remembered value outlives a test,
    // so no earlier test may change r_downsize.
    EXPECT_EQ(run("r_downsize 2"), "r_downsize 2\n");
    // 3 differs from the remembered 2, so the cache is reopened first and the mode reset is tried
    // after it.
    EXPECT_EQ(run("r_downsize 3"), "r_downsize 3\nOpened \"textures\" as cache file\nrestartvid: Reset failed...\n");
    struct stat st;
    EXPECT_EQ(stat(stale.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "the data file is made again, empty";
    // The failed reset does not roll the value back, which is why the repeated command below
    // counts as equal and prints only its echo.
    EXPECT_EQ(r_downsize, 3) << "still remembered";
    EXPECT_EQ(run("r_downsize 3"), "r_downsize 3\n");
    // The value does change from 3 to 0 here, so the missing reset is due to the mode alone. It
    // also returns the variable to its registered value.
    videoModeMarker = 0;
    EXPECT_EQ(run("r_downsize 0"), "r_downsize 0\n") << "outside the 3D mode";
    // The cache files are closed before their folder is left and deleted.
    texcache_closeCache();
    // Returning comes before the deletion, so the process does not stay in a removed directory. If
    // it fails, the test ends here and the folder is kept.
    ASSERT_EQ(chdir(home), 0);
    EXPECT_EQ(system((std::string("rm -rf '") + folder + "'").c_str()), 0);
}

// Without a GL library every entry point is missing: detection and start do nothing, and nothing is called
// through a null pointer.
TEST_F(GlSetup, NoGlLibraryIsNoFeatureRatherThanANullCall)
{
    // One capture spans the whole test, so a warning from any of these calls fails the final check
    // for empty output.
    ConsoleCapture capture;
    glRenderer.videoDetectGLCapabilities();
    glRenderer.glpoly_resetTextures();
    glRenderer.glpoly_initRenderer();
    // SetUp chose 32 bits, so the mode is switched to 3 even though no library is loaded. The draw
    // below therefore runs with the OpenGL mode selected.
    EXPECT_EQ(glRenderer.videoSyncRenderModeToBpp(), 0);
    EXPECT_EQ(renderMode, 3);
    const float v[20] = {};
    glpoly_drawStream(v, 4);
    // A draw that cannot be carried out must not use up room in the stream buffer.
    EXPECT_EQ(glStream.position, 0);
    EXPECT_EQ(capture.take(), "");
    renderMode = 0;
}

} // namespace
