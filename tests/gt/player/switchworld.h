// Set-up of the switch, hit and sector-effect tests: the door tests' rooms and recorded sounds, quotes that can
// be shown, a player in the first room, the level's effect lists emptied, and helpers to pick walls and count
// the gameplay generator's draws.
#pragma once

#include "sectorworld.h"

#include "conscript.h"
#include "levelsetup.h"
#include "sectorhit.h"
#include "playerlogic.h"
#include "sectors.h"
#include "settings.h"

#include <string>
#include <vector>

struct SwitchWorld : SectorWorld
{
    static constexpr int QUOTES[] = {2, 4, 8, 15, 70, 71, 72};

    void SetUp() override
    {
        SectorWorld::SetUp();
        static char text[] = "quote";
        for (int q : QUOTES)
            g_quotes[q] = text;
        g_settings.gameMessages = 1;
        g_cyclerCount = g_animatedWallCount = 0;
        g_torchCount = g_lightningCount = g_minecartCount = g_jailDoorCount = 0;
        g_gtSwitchFlag = 0;
        g_htCountdown = 0;
        g_htDelayedTileSprite = -1;
        memset(g_spriteHitCounter, 0, MAX_SPRITES);
        memset(g_sectorLocks, 0, sizeof(g_sectorLocks));
    }

    void TearDown() override
    {
        for (int q : QUOTES)
            g_quotes[q] = nullptr;
        g_cyclerCount = g_animatedWallCount = 0;
        g_torchCount = g_lightningCount = g_minecartCount = g_jailDoorCount = 0;
        SectorWorld::TearDown();
    }

    // Three rooms in a row and player 0 in the first, in the game, its quote cleared.
    PlayerState &standardLevel(void)
    {
        rooms({{-16384, 0}, {-16384, 0}, {-16384, 0}});
        PlayerState &ps = addPlayer(0, 0, 512, 0, -4096);
        ps.modeFlags |= PLAYERMODE_GAME;
        ps.quoteId = 0;
        return ps;
    }

    // The one-sided walls of the sector, in index order.
    static std::vector<int> outerWalls(int sector)
    {
        std::vector<int> list;
        const Sector &s = sectorArray[sector];
        for (int w = s.firstwall; w < s.firstwall + s.wallcount; w++)
            if (wallArray[w].backsector < 0)
                list.push_back(w);
        return list;
    }
    // The wall of the sector that leads into the other.
    static int wallInto(int sector, int other)
    {
        const Sector &s = sectorArray[sector];
        for (int w = s.firstwall; w < s.firstwall + s.wallcount; w++)
            if (wallArray[w].backsector == other)
                return w;
        return -1;
    }

    static std::string playOf(int32_t sound, int sprite)
    {
        return "play " + std::to_string(sound) + " @" + std::to_string(sprite);
    }

    // Draws from one seed to another, searching up to limit steps; -1 when the other is not reached.
    static int drawsTaken(uint32_t from, uint32_t to, int limit = 4096)
    {
        for (int n = 0; n <= limit; n++, from = from * 27584621u + 1u)
            if (from == to)
                return n;
        return -1;
    }
    // The values the generator gives from the seed: (seed >> 16) after each step.
    static std::vector<int32_t> valuesFrom(uint32_t seed, int n)
    {
        std::vector<int32_t> v;
        for (int k = 0; k < n; k++)
        {
            seed = seed * 27584621u + 1u;
            v.push_back((int32_t)(seed >> 16));
        }
        return v;
    }
    // The first seed from start on whose next draw satisfies the test.
    template <class F> static uint32_t seedWhere(F &&test, uint32_t start = 1)
    {
        for (uint32_t s = start;; s++)
            if (test(valuesFrom(s, 1)[0]))
                return s;
    }
    static int spritesInUse(void)
    {
        int n = 0;
        for (int j = 0; j < MAX_SPRITES; j++)
            n += spriteArray[j].statnum < MAX_STATUS;
        return n;
    }
    // Sprites in use on the status list.
    static int countStatus(int status)
    {
        int n = 0;
        for (int j = spriteLists.statusHead[status]; j >= 0; j = spriteLists.statusNext[j])
            n++;
        return n;
    }
};
