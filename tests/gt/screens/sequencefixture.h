// The sequence tests' set-up: the screen tiles recorded (with a copy of the cutscene frame at each draw), an
// engine clock that moves at every event pump, input handed in at given clock values, the sound calls
// recorded, the cutscene definitions, a scratch folder on the search path and the memory cache.
#pragma once

#include "hudfixture.h"

#include "anim.h"
#include "files_fixture.h"
#include "sequences.h"

#include "cache.h"
#include "keystate.h"
#include "levelentry.h"
#include "levels.h"
#include "menuinput.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sounds.h"
#include "zip.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

extern void (*nullPlatformEventHook)(void);
extern int32_t nullPlatformMouseButtons;

namespace seqtest
{

// What happens at a clock value: a typed character, a key held down, or the level end bit cleared.
struct Input
{
    int32_t at;
    enum Kind
    {
        Char,
        KeyDown,
        EndLevel,
    } kind = Char;
    int32_t value = 'x';
};

struct Sequence : hudtest::Hud
{
    ScratchDirectory scratch;
    int32_t clockStep = 1;     // engine ticks per event pump
    std::vector<Input> inputs; // in clock order
    size_t nextInput = 0;
    int64_t pumps = 0;
    int64_t pumpLimit = 4000000; // a sequence that never ends fails instead of hanging
    std::vector<std::string> soundLog;
    std::vector<size_t> playFrames;           // cutscene frames drawn when each sound started
    std::map<int32_t, int32_t> soundPumps;    // sounds playing: the pumps they have left
    int32_t soundLength = 0;                  // pumps a started sound plays
    std::vector<std::vector<uint8_t>> frames; // the cutscene tile's pixels at each draw
    std::vector<int32_t> fadeAtPump;          // the fade intensity at each pump
    std::vector<int32_t> clockAtPump;         // the engine clock each pump found
    bool framePerPump = false;                // keep only the draws between the last two pumps
    std::vector<hudtest::TileCall> lastFrame; // with framePerPump: the last frame drawn
    std::set<int32_t> tilesDrawn;             // every tile drawn since the set-up
    int64_t endLevelAtPump = -1;              // the pump at which the level-end bit is cleared
    std::function<void(Sequence &)> onPump;   // a test's own step at each pump, after the scripted input

    static Sequence *&current()
    {
        static Sequence *s = nullptr;
        return s;
    }

    void SetUp() override
    {
        Hud::SetUp();
        current() = this;
        resetFiles();
        ASSERT_EQ(0, searchPathAdd(scratch.path.c_str(), 0));
        startCache();
        Screen_DrawTile = recordTile;
        nullPlatformEventHook = pump;
        g_screenSounds = {playGlobal, stopAll, isActive, stopSound, haltMusic, specialMusic, voiceActive};
        Anim_LoadDefaultDefs();
        g_sequence = SequenceState();
        setClock(0);
        MenuInput_ClearAll();
        nullPlatformMouseButtons = 0;
        paletteFadeIntensity = 0;
        g_restorePalette = 0;
        g_noLogo = 0;
        g_bootMapName[0] = 0;
        g_settings.episode = g_settings.level = 0;
        g_settings.lastLevel = 1;
        g_settings.bestTime = -1;
        g_settings.playerCount = 1;
        g_settings.gameType = 0;
        g_settings.demoMode = g_settings.menuDemoMode = 0;
        g_settings.mus_enabled = 0;
        g_settings.hud_bgstretch = 0;
        g_settings.parentalLock = 0;
        g_settings.endOfGame = 0;
        g_settings.nextLevel = 0;
        g_settings.skill = 1;
        g_gtFinalLevel = 0;
        for (LevelRecord &l : g_levels)
            l.name = nullptr, l.parTime = l.designerTime = 0;
    }

    void TearDown() override
    {
        nullPlatformEventHook = nullptr;
        Anim_FreeDefs();
        resetFiles();
        for (LevelRecord &l : g_levels)
            l.name = nullptr;
        current() = nullptr;
        Hud::TearDown();
    }

    static void resetFiles(void)
    {
        for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
            groupFileClose(h);
        groupFilesShutdown();
        archiveFreeAll();
        searchPathClear();
        pathSearchMode = 0;
        snprintf(modDirectory, sizeof(modDirectory), "/");
    }

    static void startCache(void)
    {
        static std::vector<uint8_t> memory((8 << 20) + 16);
        uint8_t *p = memory.data();
        p += (16 - ((uintptr_t)p & 15)) & 15;
        cacheInit(&engineCache, p, 8 << 20);
    }

    static void setClock(int32_t t)
    {
        totalclock.ticks = t;
        totalclock.fixed = (int64_t)t << 32;
    }

    // ---- the platform: one pump moves the clock and delivers the input that is due ----
    static void pump(void)
    {
        Sequence &s = *current();
        s.pumps++;
        s.fadeAtPump.push_back(paletteFadeIntensity);
        s.clockAtPump.push_back(totalclock.ticks);
        if (s.framePerPump && !hudtest::calls().empty())
        {
            s.lastFrame = hudtest::calls();
            hudtest::calls().clear();
        }
        if (s.pumps == s.endLevelAtPump && g_playerState[0])
            g_playerState[0]->modeFlags &= (uint8_t)~PLAYERMODE_EOL;
        setClock(totalclock.ticks + s.clockStep);
        for (; s.nextInput < s.inputs.size() && s.inputs[s.nextInput].at <= totalclock.ticks; s.nextInput++)
        {
            const Input &in = s.inputs[s.nextInput];
            if (in.kind == Input::Char)
                inputCharQueuePut((uint8_t)in.value);
            else if (in.kind == Input::KeyDown)
                keyStatus[in.value] = 1;
            else if (g_playerState[0])
                g_playerState[0]->modeFlags &= (uint8_t)~PLAYERMODE_EOL;
        }
        for (auto it = s.soundPumps.begin(); it != s.soundPumps.end();)
            it = --it->second <= 0 ? s.soundPumps.erase(it) : std::next(it);
        if (s.onPump)
            s.onPump(s);
        if (s.pumps == s.pumpLimit)
            ADD_FAILURE() << "the sequence did not end within " << s.pumpLimit << " pumps";
        if (s.pumps >= s.pumpLimit)
        {
            inputCharQueuePut('q');
            if (g_playerState[0])
                g_playerState[0]->modeFlags = 0;
        }
    }
    void keyAt(int32_t t, int32_t c = 'x') { inputs.push_back({t, Input::Char, c}); }
    static void typeKey(void) { inputCharQueuePut('k'); }

    // ---- the sounds ----
    static int32_t playGlobal(int32_t sound)
    {
        Sequence &s = *current();
        s.soundLog.push_back("play " + std::to_string(sound));
        s.playFrames.push_back(s.frames.size());
        if (s.soundLength > 0)
            s.soundPumps[sound] = s.soundLength;
        return 1;
    }
    static void stopAll(void)
    {
        current()->soundLog.push_back("stop all");
        current()->soundPumps.clear();
    }
    static int32_t isActive(int32_t, int32_t sound) { return current()->soundPumps.count(sound) ? 1 : 0; }
    static void stopSound(int32_t sound, int32_t)
    {
        current()->soundLog.push_back("stop " + std::to_string(sound));
        current()->soundPumps.erase(sound);
    }
    static void haltMusic(void) { current()->soundLog.push_back("halt music"); }
    static int32_t specialMusic(int32_t slot)
    {
        current()->soundLog.push_back("music " + std::to_string(slot));
        return 0;
    }
    static int32_t voiceActive(int32_t) { return 0; }
    // The log without the entries that are not plays.
    std::vector<std::string> plays() const
    {
        std::vector<std::string> out;
        for (const std::string &e : soundLog)
            if (e.rfind("play ", 0) == 0)
                out.push_back(e);
        return out;
    }

    // ---- the screen tiles ----
    static void recordTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                           int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                           int32_t cy2)
    {
        hudtest::record(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2);
        current()->tilesDrawn.insert(tile);
        if (tile == TILE_CUTSCENE_FRAME && tilePixels[tile])
            current()->frames.emplace_back(tilePixels[tile], tilePixels[tile] + 65536);
    }

    // The characters a font's glyphs spell on one row (16.16 y as drawn), in x order.
    static std::string textOf(const std::vector<hudtest::TileCall> &calls, int32_t font, int32_t y,
                              int32_t minX = INT32_MIN, int32_t maxX = INT32_MAX)
    {
        std::vector<std::pair<int32_t, char>> glyphs;
        for (const hudtest::TileCall &c : calls)
            if (c.tile >= font && c.tile <= font + 94 && c.y == y && c.x >= minX && c.x <= maxX)
                glyphs.push_back({c.x, (char)('!' + c.tile - font)});
        std::sort(glyphs.begin(), glyphs.end());
        std::string out;
        for (const auto &g : glyphs)
            out += g.second;
        return out;
    }

    void writeFile(const std::string &name, const datawriter::Bytes &data) { scratch.write(name, data); }

    PlayerState &player() { return *g_playerState[0]; }
};

} // namespace seqtest
