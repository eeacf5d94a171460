// The start of the tests and benchmarks that draw with thornvel-gl's renderer in a real X server (under
// tests/platform/xvfb-test): a scratch folder as the working directory, the renderer's world and palette, the
// 32-bit GL mode; then the frames read back upright and their checksums kept against a golden list per Mesa version.
#pragma once

#include "sdl12layer.h"

#include "capture.h"
#include "engine.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "palette.h"
#include "renderfixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace glwindow
{

// A folder of the run's own, /tmp/thornvel-NAME-XXXXXX, as the working directory (the renderer's start opens the
// texture cache files there), removed at exit. Its path; empty when it could not be made or entered.
inline std::string scratchFolder(const char *name)
{
    static std::vector<std::string> folders;
    std::string templ = std::string("/tmp/thornvel-") + name + "-XXXXXX";
    if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0)
        return "";
    if (folders.empty())
        atexit(
            []
            {
                for (const std::string &f : folders)
                    (void)!system(("rm -rf '" + f + "'").c_str());
            });
    folders.push_back(templ);
    return templ;
}

// The renderer fixture's world (renderfixture.h) with its palette as the base palette and no full-bright colours.
inline renderfixture::RenderWorld *paletteWorld(void)
{
    renderfixture::RenderWorld *world = new renderfixture::RenderWorld();
    memcpy(basePalettes[0], world->palette, 768);
    memset(paletteFullbright, 0, sizeof paletteFullbright);
    return world;
}

inline void presentNothing(void) {}

// The engine's start on Mesa's software renderer up to a 32-bit GL mode of w x h, with the r_ variables as the
// caller set them; the frame program presents nothing (frames are read from the back buffer before any swap).
// videoEnter3DMode's result, 0 on success; the console's lines of the start in log when given.
inline int enterMode(int32_t w, int32_t h, std::string *log = nullptr)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    glpoly_install();
    glRenderer.frameShaderPresent = presentNothing;
    std::optional<ConsoleCapture> capture;
    if (log)
        capture.emplace();
    engineRegisterCvars();
    inputFillKeyTranslation();
    initsystem();
    const int result = videoEnter3DMode(0, w, h, 32, 1);
    if (log)
        *log = capture->take();
    return result;
}

// What the read-back tests compare texel by texel needs: nearest filtering, textures in true colour (the mode entry
// turns indexed colour back on), the plain projection, no fog. Set before the mode entry and again after it.
inline void readBackSettings(void)
{
    r_texfilter = 0;
    r_useindexedcolortextures = 0;
    r_projectionhack = 0;
    r_nofog = 1;
}

// The driver, printed by the read-back tests: their goldens hold for one Mesa version.
inline void printDriver(void)
{
    printf("GL: %s | %s | %s\n", glinfo.vendor ? glinfo.vendor : "?", glinfo.renderer ? glinfo.renderer : "?",
           glinfo.version ? glinfo.version : "?");
}

// The back buffer's w x h pixels as RGBA, the top row first.
inline std::vector<uint8_t> readUpright(int32_t w, int32_t h)
{
    std::vector<uint8_t> rgba((size_t)w * h * 4), upright(rgba.size());
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int32_t y = 0; y < h; y++)
        memcpy(&upright[(size_t)y * w * 4], &rgba[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4);
    return upright;
}

// One frame of a golden list (tests/strux/golden/NAME_gl.inc).
struct GoldenFrame
{
    const char *name;
    uint32_t crc;
};

// The frames' checksums against a golden list as the Mesa version it names drew them: another version's are only
// reported; THORNVEL_UPDATE_GOLDEN=1 rewrites the list from the frames added.
class GoldenList
{
  public:
    template <size_t N>
    GoldenList(const char *list, const char *mesaVersion, const GoldenFrame (&golden)[N])
        : list(list), mesaVersion(mesaVersion), frames(golden), count(N)
    {
    }

    bool updating() const { return getenv("THORNVEL_UPDATE_GOLDEN") != nullptr; }
    // The driver is the list's Mesa version and the list is not being rewritten.
    bool comparing() const { return !updating() && glinfo.version && strcmp(glinfo.version, mesaVersion) == 0; }
    void reportNotCompared() const
    {
        if (!comparing() && !updating())
            printf("GL %s, not the golden list's %s: the frames' checksums are not compared\n",
                   glinfo.version ? glinfo.version : "?", mesaVersion);
    }
    // Lists the frame's checksum; the list's checksum of it, 0 for a frame it lacks.
    uint32_t add(const std::string &frame, uint32_t crc)
    {
        char line[96];
        snprintf(line, sizeof line, "    {\"%s\", 0x%08X},\n", frame.c_str(), crc);
        listing += line;
        for (size_t i = 0; i < count; i++)
            if (frame == frames[i].name)
                return frames[i].crc;
        return 0;
    }
    // Writes the list of the frames added, for the driver's version, into sourceDir's tests/strux/golden.
    bool write(const std::string &sourceDir) const
    {
        const std::string text = std::string("const char *const ") + list + "MesaVersion = \"" +
                                 (glinfo.version ? glinfo.version : "") + "\";\nconst GoldenFrame " + list +
                                 "Golden[] = {\n" + listing + "};\n";
        FILE *f = fopen((sourceDir + "/tests/strux/golden/" + list + "_gl.inc").c_str(), "w");
        if (!f)
            return false;
        const bool ok = fputs(text.c_str(), f) >= 0;
        return fclose(f) == 0 && ok;
    }

  private:
    std::string list;
    const char *mesaVersion;
    const GoldenFrame *frames;
    size_t count;
    std::string listing;
};

} // namespace glwindow
