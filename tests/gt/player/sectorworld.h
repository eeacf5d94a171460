// Set-up of the door and lift tests: a row of rooms built by code with a door sector between them, sound sprites,
// effectors, defined sounds and the sounds started and stopped on sprites recorded.
#pragma once

#include "playerworld.h"

#include "interp.h"
#include "sectors.h"
#include "sounds.h"
#include "world.h"

#include <string>
#include <vector>

// What the sound layer was asked: "play 71 @5", "stop 20 @3".
std::vector<std::string> &soundCalls();

struct SectorWorld : PlayerWorld
{
    // Sounds 1 to 499 are defined; the rest are not.
    static constexpr int32_t DEFINED_SOUNDS = 500;

    void SetUp() override
    {
        PlayerWorld::SetUp();
        Interp_Clear();
        Sector_ClearAnimations();
        g_operateSoundSkip = false;
        g_gtWorldUpdateValue = 0;
        g_viewPlayer = 0;
        static char name[] = "sound.voc";
        for (int n = 0; n < MAXSOUNDS; n++)
        {
            g_sounds[n].fileName = n < DEFINED_SOUNDS ? name : nullptr;
            g_sounds[n].flags = 0;
            for (VoiceSlot &v : g_sounds[n].slots)
                v = VoiceSlot{-1, 0, 65535, 0};
        }
        g_highestSoundIdx = DEFINED_SOUNDS - 1;
        soundCalls().clear();
    }

    void TearDown() override
    {
        for (int n = 0; n < MAXSOUNDS; n++)
            g_sounds[n].fileName = nullptr;
        g_highestSoundIdx = -1;
        Sector_ClearAnimations();
        Interp_Clear();
        PlayerWorld::TearDown();
    }

    // Rooms side by side along x, each 2048 wide; heights per room; linked.
    struct Room
    {
        int32_t ceilingz, floorz;
        int16_t lotag = 0;
    };
    static void rooms(const std::vector<Room> &list)
    {
        WorldBuilder b;
        for (size_t k = 0; k < list.size(); k++)
        {
            const int32_t x = (int32_t)k * 2048;
            const int s = b.sector(WorldBuilder::box(x, -1024, x + 2048, 1024), list[k].ceilingz, list[k].floorz);
            sectorArray[s].lotag = list[k].lotag;
        }
        b.link();
    }

    static void clearSprites(void)
    {
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        memset(g_actor, 0, sizeof(g_actor));
    }

    static int sprite(int sector, int status, int32_t picnum, int32_t x, int32_t y, int32_t z)
    {
        const int i = spriteInsert(sector, status);
        Sprite &s = spriteArray[i];
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = z;
        s.picnum = (int16_t)picnum;
        s.sectnum = (int16_t)sector;
        s.statnum = (int16_t)status;
        s.owner = (int16_t)i;
        g_actor[i] = ActorData{};
        return i;
    }
    // The sector's sound sprite: opening sound a, closing sound b.
    static int soundSprite(int sector, int16_t a, int16_t b)
    {
        const int i = sprite(sector, 11, MUSICANDSFX, 2048 * sector + 1024, 0, 0);
        spriteArray[i].lotag = a;
        spriteArray[i].hitag = b;
        return i;
    }
    static int effector(int sector, int16_t lotag, int16_t hitag)
    {
        const int i = sprite(sector, 3, SECTOREFFECTOR, 2048 * sector + 1024, 0, sectorArray[sector].floorz);
        spriteArray[i].lotag = lotag;
        spriteArray[i].hitag = hitag;
        return i;
    }

    // Runs the list until it is empty (at most the given tics); the value after each tic.
    static std::vector<int32_t> runUntilRest(const int32_t *value, int maxTics = 64)
    {
        std::vector<int32_t> seen;
        for (int t = 0; t < maxTics && g_animations.count > 0; t++)
        {
            Sector_RunAnimations();
            seen.push_back(*value);
        }
        return seen;
    }

    // The sound counts as playing on the sprite (a voice of it has that owner).
    static void playing(int32_t sound, int32_t sprite)
    {
        g_sounds[sound].slots[0] = VoiceSlot{(int16_t)sprite, 1, 0, 0};
    }

    static std::vector<std::string> takeSounds()
    {
        std::vector<std::string> s = soundCalls();
        soundCalls().clear();
        return s;
    }
};
