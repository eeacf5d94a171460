// Set-up of the death, timer and vehicle tests: the player world with the script's default quotes, named players,
// quotes and messages switched on, and the sounds started and stopped on sprites recorded.
#pragma once

#include "playerworld.h"

#include "screentext.h"
#include "sounds.h"

#include <string>
#include <vector>

// What the sound layer was asked: "play 71 @5", "stop 20 @3".
std::vector<std::string> &lifeSoundCalls();

struct LifeWorld : PlayerWorld
{
    void SetUp() override
    {
        PlayerWorld::SetUp();
        g_viewPlayer = 0;
        g_settings.gameMessages = 1;
        g_settings.cl_obituaries = 1;
        Con_SetDefaultQuotes();
        for (auto &line : g_userQuotes)
            line[0] = 0;
        static char name[] = "sound.voc";
        for (int n = 0; n < MAXSOUNDS; n++)
        {
            g_sounds[n].fileName = n < 500 ? name : nullptr;
            for (VoiceSlot &v : g_sounds[n].slots)
                v = VoiceSlot{-1, 0, 65535, 0};
        }
        g_highestSoundIdx = 499;
        lifeSoundCalls().clear();
        const char *names[] = {"Ann", "Bob", "Cid", "Dee"};
        for (int p = 0; p < MAX_PLAYERS; p++)
        {
            memset(g_player[p].name, 0, sizeof(g_player[p].name));
            memset(g_player[p].frags, 0, sizeof(g_player[p].frags));
            if (p < 4)
                strcpy(g_player[p].name, names[p]);
        }
    }

    void TearDown() override
    {
        for (int n = 0; n < MAXSOUNDS; n++)
            g_sounds[n].fileName = nullptr;
        g_highestSoundIdx = -1;
        PlayerWorld::TearDown();
    }

    // A player in the game: standing in the sector with its mode byte saying it plays.
    PlayerState &player(int p, int sector, int32_t x = 0, int32_t y = 0, int16_t health = 100)
    {
        PlayerState &ps = addPlayer(p, sector, x, y, -10240, health);
        ps.modeFlags = PLAYERMODE_GAME;
        ps.airLeft = 390;
        return ps;
    }

    // The sound counts as playing on the sprite (a voice of it has that owner).
    static void playing(int32_t sound, int32_t sprite)
    {
        g_sounds[sound].slots[0] = VoiceSlot{(int16_t)sprite, 1, 0, 0};
    }

    static std::vector<std::string> takeSounds()
    {
        std::vector<std::string> s = lifeSoundCalls();
        lifeSoundCalls().clear();
        return s;
    }

    // The value of the n-th draw after the seed (n from 1).
    static int32_t drawValue(uint32_t seed, int n) { return (int32_t)(seedAfter(seed, n) >> 16); }
};
