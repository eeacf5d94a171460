// Engine life cycle: pre-init and start in their order, the engine cvars, the start-up resets, the fatal start.
#include "engine.h"

#include "baselayer.h"
#include "blockstream.h"
#include "cache1d.h"
#include "capture.h"
#include "defs.h"
#include "tiles.h"
#include "hooks.h"
#include "maprecords.h"
#include "palette.h"
#include "tables.h"

#include <gtest/gtest.h>

// The start-up result reported by the null platform layer. The death test sets it to -1 to make
// initialisation fail.
extern int32_t nullPlatformInitResult;

namespace
{

// The engine is started once for the whole suite, not per test, so changes to cvars and global
// tables carry over from one test to the next. Tests that change them put them back or set what
// they need first.
struct Engine : ::testing::Test
{
    static void SetUpTestSuite() { ASSERT_EQ(engineStart(), 0); }
    // The console's answer to a line: what it printed, and whether a symbol took it.
    static std::string run(const std::string &line, int *result = nullptr)
    {
        // The capture has to exist before the line is executed, or its output would be missed.
        ConsoleCapture cap;
        int r = osdExecuteLine(line.c_str());
        if (result)
            *result = r;
        return cap.take();
    }
};

TEST_F(Engine, StartLeavesTheEngineReady)
{
    EXPECT_EQ(enginePreInitialised, 1);
    EXPECT_EQ(engineTablesReady, 1);
    EXPECT_EQ(sectorArray, sectorStore);
    EXPECT_EQ(wallArray, wallStore);
    EXPECT_EQ(spriteArray, spriteStore);
    EXPECT_EQ(spriteExtArray, spriteExtStore);
    EXPECT_EQ(spriteSmoothingArray, spriteSmoothingStore);
    EXPECT_EQ(wallBlend, wallBlendStore);
    EXPECT_EQ(renderSpriteList, renderSpriteStore);
    // ASSERT stops at the first wrong key, which avoids up to 256 failures from one cause.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(keyTranslation[i], i) << "the key translation is the identity";
    EXPECT_EQ(engineShutdownHook, &engineShutdown) << "fatal resource errors shut the engine down";
}

TEST_F(Engine, StartResetsTheRendererState)
{
    static uint8_t model;
    // Each field gets a value that differs from its start-up value, so the checks after the second
    // start prove that it was really reset. Just the address of model matters, as a non-null
    // marker.
    voxelMipData[3][2] = &model;
    voxelMipLock[3][2] = 200;
    tileVoxelIndex[100] = 3;
    voxelScale[3] = 5;
    voxelDefined[0] = 0xff;
    engineTickClock[0] = engineTickClock[1] = engineTickClock[2] = 7;
    engineVisibility = engineSkyVisibility = 1;
    renderSpriteCapacity = 10;
    ASSERT_EQ(engineStart(), 0) << "a second start repeats the resets";
    EXPECT_EQ(voxelMipData[3][2], nullptr);
    EXPECT_EQ(voxelMipLock[3][2], 0);
    EXPECT_EQ(tileVoxelIndex[100], -1);
    // 65536 is 1.0 in 16.16 fixed point, the unscaled size.
    EXPECT_EQ(voxelScale[3], 65536);
    EXPECT_EQ(voxelDefined[0], 0);
    // The OR is 0 only if all three clocks are 0.
    EXPECT_EQ(engineTickClock[0] | engineTickClock[1] | engineTickClock[2], 0);
    EXPECT_EQ(engineVisibility, 512);
    EXPECT_EQ(engineSkyVisibility, 512);
    EXPECT_EQ(renderSpriteCapacity, 2560);
}

TEST_F(Engine, VoxelClearOfATile)
{
    tileVoxelIndex[50] = 9;
    static uint8_t model;
    voxelMipData[9][0] = &model;
    voxelScale[9] = 3;
    // One bit per voxel, eight to a byte: voxel 9 is bit 1 of byte 1, hence 0x02. Clearing the
    // tile must clear that bit, which leaves the byte at 0.
    voxelDefined[1] = 0x02;
    tileVoxelClear(50);
    EXPECT_EQ(tileVoxelIndex[50], -1);
    EXPECT_EQ(voxelMipData[9][0], nullptr);
    // Clearing a tile leaves the lock of all five levels at 1, unlike engineStart, which resets it
    // to 0.
    for (int level = 0; level < 5; level++)
        EXPECT_EQ(voxelMipLock[9][level], 1);
    EXPECT_EQ(voxelScale[9], 65536);
    EXPECT_EQ(voxelDefined[1], 0);
    tileVoxelClear(51); // no voxel: nothing happens
    // -1 and MAX_TILES are the first indices outside the tile table at either end; both must be
    // ignored.
    tileVoxelClear(-1);
    tileVoxelClear(MAX_TILES);
}

TEST_F(Engine, CvarsTheirRangesAndDefaults)
{
    struct Case
    {
        const char *name, *help;
        bool inThornvelGl;
    } cases[] = {
        {"lz4compressionlevel", "adjust LZ4 compression level used for savegames", true},
        {"r_borderless", "borderless windowed mode: 0: never  1: always  2: if resolution matches desktop", false},
        {"r_displayindex", "index of output display", false},
        {"r_usenewaspect", "enable/disable new screen aspect ratio determination code", true},
        {"r_screenaspect",
         "if using r_usenewaspect and in fullscreen, screen aspect ratio in the form XXYY, e.g. 1609 for 16:9", true},
        {"r_fpgrouscan", "use floating-point numbers for slope rendering", false},
        {"r_novoxmips", "turn off/on the use of mipmaps when rendering 8-bit voxels", true},
        {"r_voxels", "enable/disable automatic sprite->voxel rendering", true},
        {"r_stack_nomaskpass", "enable/disable additional pass in stacked-sector software rendering", true},
        {"r_windowpositioning", "enable/disable window position memory", true},
        {"vid_gamma", "adjusts gamma component of gamma ramp", true},
        {"vid_contrast", "adjusts contrast component of gamma ramp", true},
        {"vid_brightness", "adjusts brightness component of gamma ramp", true},
    };
    for (const Case &c : cases)
    {
        int result = -9;
        std::string shown = run(c.name, &result);
        // Without THORNVEL_GL all the rows are expected to be registered; with it, only those
        // marked true. r_fpgrouscan, for example, must then be unknown to the console.
        bool registered = !THORNVEL_GL || c.inThornvelGl;
        if (registered)
        {
            EXPECT_EQ(result, 0) << c.name << " is registered";
            EXPECT_NE(shown.find(c.help), std::string::npos) << c.name << " shows its help: " << shown;
        }
        else
            EXPECT_NE(result, 0) << c.name << " is not registered by thornvel-gl";
    }
    // The defaults are read here, before the table of sets below changes any of these values.
    EXPECT_EQ(lz4CompressionLevel, 5);
    EXPECT_EQ(r_usenewaspect, 1);
    EXPECT_EQ(r_screenaspect, 0u);
    EXPECT_EQ(r_novoxmips, 1);
    EXPECT_EQ(r_voxels, 1);
    EXPECT_EQ(r_stack_nomaskpass, 1);
#if !THORNVEL_GL
    EXPECT_EQ(r_fpgrouscan, 1);
#endif

    // Values outside a cvar's range are clamped and not refused: 100 becomes 32, 0 becomes 1,
    // 20000 becomes 9999. The rows run in order, and the last one for each cvar sets it back to
    // its default.
    struct Set
    {
        const char *line;
        const void *cell;
        double want;
        bool isFloat;
    } sets[] = {
        {"lz4compressionlevel 100", &lz4CompressionLevel, 32, false},
        {"lz4compressionlevel 0", &lz4CompressionLevel, 1, false},
        {"lz4compressionlevel 5", &lz4CompressionLevel, 5, false},
        {"r_screenaspect 20000", &r_screenaspect, 9999, false},
        {"r_screenaspect 1609", &r_screenaspect, 1609, false},
        {"r_screenaspect 0", &r_screenaspect, 0, false},
        {"r_voxels 0", &r_voxels, 0, false},
        {"r_voxels 1", &r_voxels, 1, false},
        {"vid_contrast 12", &vid_contrast, 10, true},
        {"vid_contrast 1", &vid_contrast, 1, true},
    };
    for (const Set &s : sets)
    {
        run(s.line);
        // The cell is an untyped pointer, so isFloat must match the variable's real type or its
        // bits would be misread. The wanted values are whole numbers, so comparing them exactly as
        // doubles is sound.
        double got = s.isFloat ? *(const float *)s.cell : *(const int32_t *)s.cell;
        EXPECT_EQ(got, s.want) << s.line;
    }
}

TEST_F(Engine, GammaCvarsDeriveTheBrightnessFromVidGamma)
{
    // The wanted values fit (gamma - 1) * 10, cut to a whole number and held to 0 to 15: 1.8 gives
    // 8, 1.25 gives 2.5 and so 2, 0.5 would be negative and gives 0, and 3.0 would give 20 and is
    // held at 15.
    struct Case
    {
        const char *gamma, *changed;
        int brightness;
    } cases[] = {
        {"vid_gamma 1.8", "vid_brightness 0.3", 8},
        {"vid_gamma 0.5", "vid_brightness 0.3", 0},
        {"vid_gamma 3.0", "vid_contrast 1.2", 15},
        {"vid_gamma 1.25", "VID_GAMMA 1.25", 2},
    };
    for (const Case &c : cases)
    {
        run(c.gamma);
        // 99 is outside the results' range and is set after the gamma line, so the second command
        // must have recalculated the brightness. That has to happen for contrast and brightness
        // changes too, and for a name typed in capitals.
        paletteBrightness = 99;
        run(c.changed);
        EXPECT_EQ(paletteBrightness, c.brightness) << c.gamma << " then " << c.changed;
    }
    run("vid_gamma 1");
    run("vid_contrast 1");
    run("vid_brightness 0");
}

TEST_F(Engine, ShutdownFreesThePalettesAndKeepsTheTables)
{
    uint8_t colors[768] = {};
    paletteSetBase(3, colors);
    defsGetParallaxSky(77);
    engineShutdown();
    EXPECT_EQ(defsParallaxSkyCount, 0);
    EXPECT_EQ(mapHackEntryCount, 0);
    EXPECT_EQ(basePalettes[3], nullptr);
    EXPECT_EQ(paletteLoadedFlags, 0);
    EXPECT_EQ(sharedFileBuffer, nullptr);
    // These two flags survive the shutdown, and the tests after this one go on without another
    // engineStart.
    EXPECT_EQ(enginePreInitialised, 1);
    EXPECT_EQ(engineTablesReady, 1);
    engineShutdown(); // a second shutdown finds nothing to free
}

// thornvel-gl registers the render-mode commands with the cvars; without an OpenGL renderer only the
// software mode can be chosen.
TEST_F(Engine, RenderModeCommands)
{
    std::string help = run("setrendermode");
#if THORNVEL_GL
    EXPECT_NE(help.find("setrendermode <number>: sets the engine's rendering mode."), std::string::npos) << help;
    EXPECT_NE(run("setrendermode 3").find("setrendermode <number>"), std::string::npos)
        << "no OpenGL renderer: mode 3 is refused with the help";
    // Empty output means that the command accepted the mode; a refusal prints the help text.
    EXPECT_EQ(run("setrendermode 0"), "");
    EXPECT_EQ(renderMode, 0);
    static int32_t asked = -1;
    // A lambda that captures nothing converts to a plain function pointer. It can still reach
    // asked because that variable is static.
    glRenderer.glpoly_setRenderMode = [](int32_t mode)
    {
        asked = mode;
        renderMode = mode;
        return 0;
    };
    EXPECT_EQ(run("setrendermode 3"), "");
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(renderMode, 3);
    EXPECT_NE(run("setrendermode 2").find("setrendermode <number>"), std::string::npos);
    // The mode goes back to 0 through the hook while it is still installed; the hook is removed
    // afterwards.
    glRenderer.glpoly_setRenderMode(0);
    glRenderer.glpoly_setRenderMode = nullptr;
    static int infos = 0;
    glRenderer.glpoly_printInfo = [] { infos++; };
    EXPECT_EQ(run("glinfo"), "");
    EXPECT_EQ(infos, 1);
    glRenderer.glpoly_printInfo = nullptr;
#else
    EXPECT_NE(help.find("is not a valid command or cvar"), std::string::npos) << "thornvel has no render modes";
    EXPECT_NE(run("glinfo").find("is not a valid command or cvar"), std::string::npos);
#endif
}

TEST_F(Engine, SetError)
{
    ConsoleCapture cap;
    // The function returns -1 so that a failing caller can pass the result straight on. The stored
    // text has neither the prefix nor the line break that the console adds.
    EXPECT_EQ(engineSetError("No palette found."), -1);
    EXPECT_STREQ(engineErrorText, "No palette found.");
    EXPECT_EQ(cap.take(), "ERROR: No palette found.\n");
}

TEST(EngineDeathTest, PlatformFailureIsFatal)
{
    // In this style the child process runs the test binary again from the start, so enginePreInit
    // meets a fresh engine, not one that earlier tests have started. The failing platform result
    // is set in the child and never reaches the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            nullPlatformInitResult = -1;
            enginePreInit();
        },
        ::testing::ExitedWithCode(1), "Fatal Error: Failure in initsystem\\(\\)!");
}

} // namespace
