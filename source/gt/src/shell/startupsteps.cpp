// The steps of the start-up that stand on their own: its callbacks, the boot map and player name, the game type
// of a multiplayer start, the video mode with its fallback and the default skies.
#include "startup.h"

#include "game.h"
#include "gamestate.h"
#include "settings.h"

#include "baselayer.h"
#include "cache1d.h"
#include "engine.h"
#include "mirror.h"
#include "osd.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns start-up input into engine and game state: a map argument into g_bootMapName, tile numbers
// into sky records, and the configured video mode into one the engine accepts. The functions are
// mostly independent of each other; only Game_SetBootMap builds on another one,
// Game_MakeBootMapName. Results go to the caller's buffer or to the globals g_bootMapName and
// g_settings. A start-up failure and an exhausted video mode list both end the program from here.
int32_t g_miniFontHasLowerCase = 1;

int32_t Game_ClockCallback(void)
{
    return totalclock.ticks;
}

void Game_AtExit(void) {}

void Game_PrintCompileInfo(void)
{
    sysWriteFormatted("Built %s %s, GCC %d.%d.%d, %d-bit \n", __DATE__, __TIME__, __GNUC__, __GNUC_MINOR__,
                      __GNUC_PATCHLEVEL__, (int)(sizeof(void *) * 8));
}

void Game_StartupFailure(void)
{
    // A null pointer must not reach "%s", so a missing engine text becomes an empty string.
    const char *reason = engineErrorText ? engineErrorText : "";
    sysShowMessage("Strux Engine Initialization Error", "There was a problem initializing the Strux engine: %s",
                   reason);
    Game_FreeMemory();
    fprintf(stderr, "G_Startup: There was a problem initializing the Strux engine: %s\n", reason);
    fflush(nullptr);
    exit(6);
}

void Game_SetDefaultSkies(int32_t cloudy, int32_t moon, int32_t orbit, int32_t la)
{
    struct SkyRow
    {
        int32_t tile;
        int32_t horizfrac;
        uint8_t offsets[8];
    };
    // The row with tile -1 addresses the default sky; the other four take the caller's tile
    // numbers.
    const SkyRow rows[5] = {
        {-1, 0x8000, {0, 0, 0, 0, 0, 0, 0, 0}},   {cloudy, 0x10000, {0, 0, 0, 0, 0, 0, 0, 0}},
        {moon, 0x8000, {0, 2, 3, 0, 2, 0, 1, 0}}, {orbit, 0x8000, {0, 0, 4, 0, 0, 1, 2, 3}},
        {la, 0x4400, {1, 2, 1, 3, 4, 0, 2, 3}},
    };
    for (const SkyRow &r : rows)
    {
        ParallaxSky *sky = renderGetParallaxSky(r.tile);
        // A tile without a record is passed over and the remaining rows are still filled in.
        if (!sky)
            continue;
        sky->horizfrac = r.horizfrac;
        // The count is kept as a power of two: 3 means 8 tiles, which matches the 8 offsets copied
        // below.
        sky->lognumtiles = 3;
        memcpy(sky->tileOffsets, r.offsets, 8);
    }
}

int32_t Game_MakeBootMapName(const char *argument, char *out, size_t size)
{
    // A size of 0 has to be refused first, because the failure path below writes out[0].
    if (!argument || size == 0)
        return -1;
    const char *slash = strrchr(argument, '/');
    if (!slash)
        slash = strrchr(argument, '\\');
    // Only the last path part decides about the suffix: "maps.v2/e1" becomes "/maps.v2/e1.map"
    // although its folder has a dot.
    const char *last = slash ? slash + 1 : argument;
    const bool addSuffix = strchr(last, '.') == nullptr;
    // The name lives in a 256-byte buffer: a longer one is refused rather than cut to another file's name.
    const int n = snprintf(out, size, "/%s%s", argument, addSuffix ? ".map" : "");
    // snprintf returns the length the full text needs, without the terminator. With 256 bytes, a
    // 250-character argument plus "/" and ".map" gives 255 and fits; 251 characters give 256 and
    // are refused.
    if (n < 0 || (size_t)n >= size)
    {
        out[0] = 0;
        return -1;
    }
    pathNormalize(out, 0);
    return 0;
}

void Game_SetBootMap(const char *argument)
{
    // Same size as g_bootMapName, so the memcpy at the end can copy the whole array.
    char name[sizeof(g_bootMapName)];
    if (Game_MakeBootMapName(argument, name, sizeof(name)) != 0)
    {
        osdWriteFormatted("Level \"/%s\" not found.\n", argument);
        g_bootMapName[0] = 0;
        return;
    }
    // The file is opened only to learn whether it exists; on failure the global is emptied so that
    // no earlier name stays in force.
    const GroupHandle h = groupFileOpenModDirFirst(name, 0);
    if (h < 0)
    {
        osdWriteFormatted("Level \"%s\" not found.\n", name);
        g_bootMapName[0] = 0;
        return;
    }
    osdWriteFormatted("Using level: \"%s\".\n", name);
    groupFileClose(h);
    memcpy(g_bootMapName, name, sizeof(g_bootMapName));
}

void Game_TrimPlayerName(const char *text, char *out, size_t size)
{
    char name[256];
    snprintf(name, sizeof(name), "%s", text ? text : "");
    char visible[256];
    // Each round removes one character from the end and measures again without colour codes:
    // twelve plain characters lose two and stop at ten.
    for (size_t n = strlen(name); n > 0; name[--n] = 0)
    {
        osdRemoveColorCodes(visible, name);
        if (strlen(visible) <= 10)
            break;
    }
    snprintf(out, size < 32 ? size : 32, "%s", name);
}

int32_t Game_ClampGameType(int32_t type)
{
    if (type < 0)
        return 0;
    return type > GAME_TYPE_COUNT - 1 ? GAME_TYPE_COUNT - 1 : type;
}

void Game_SetVideoModeWithFallback(void)
{
    GameSettings &s = g_settings;
    if (videoEnter3DMode(s.fullscreen, s.screenWidth, s.screenHeight, s.screenBpp, s.r_upscalefactor) == 0)
        return;
    osdWriteFormatted("Failure setting video mode %dx%dx%d %s! Trying next mode...\n", s.screenWidth, s.screenHeight,
                      s.screenBpp, s.fullscreen ? "fullscreen" : "windowed");
    // Stays 0 when the configured size is not in the list, so the fallback then starts with the
    // first mode.
    int32_t row = 0;
    for (int32_t i = 0; i < videoModeCount; i++)
        if (videoModes[i].width == s.screenWidth && videoModes[i].height == s.screenHeight)
        {
            row = i;
            break;
        }
    int32_t bpp = s.screenBpp;
    // At most two passes, both from row to the end of the list: first with the configured depth,
    // then with 8 bits. A match at row 3 of 5 tries rows 3 and 4, then both again in 8 bits.
    for (;;)
    {
        for (int32_t i = row; i < videoModeCount; i++)
        {
            const VideoMode &m = videoModes[i];
            if (videoEnter3DMode(0, m.width, m.height, bpp, s.r_upscalefactor) == 0)
            {
                s.screenWidth = m.width;
                s.screenHeight = m.height;
                s.screenBpp = bpp;
                return;
            }
            osdWriteFormatted("Failure setting video mode %dx%dx%d windowed! Trying next mode...\n", m.width, m.height,
                              bpp);
        }
        // The 8-bit pass is the last one, so a configured depth of 8 gets a single pass.
        if (bpp == 8)
            Game_Exit("Fatal error: unable to set any video mode!");
        bpp = 8;
    }
}
