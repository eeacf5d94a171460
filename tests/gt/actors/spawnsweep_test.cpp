// thornvel-gl's missed-write check over the set-up of every labelled tile, from the map and from a spawner.
#include "actorworld.h"

#include "changecount.h"
#include "levelentry.h"
#include "spawn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

// A set, so a record reported for several spawns is listed once and the message comes out sorted.
std::set<std::string> missed;

void collect(ChangeKind kind, int32_t index)
{
    // Indexed by the kind itself, so the order has to match the enumerators of ChangeKind.
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

using SpawnSweep = ActorWorld;

TEST_F(SpawnSweep, EverySetUpWriteIsCounted)
{
    for (int32_t flags : {0x01, 0x40, 0xC0})
    {
        SetUp();
        selectGame(flags);
        Spawn_ResetLevel();
        int spawner = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR);
        std::vector<int> placed;
        for (const TileLabelEntry *row = g_tileLabelTable; row->label; row++)
        {
            const int32_t tile = *row->variable;
            // Labels whose number is zero, negative or past the tile range are skipped; the size
            // test stops the placing after 4001 sprites.
            if (tile <= 0 || tile >= MAX_TILES || placed.size() > 4000)
                continue;
            placed.push_back(mapSprite(0, 1000 + (int32_t)placed.size() % 2000, 1000, -512, tile));
        }
        missed.clear();
        // Taken after the sprites are placed, so the sweep compares what Spawn_Sprite writes, both
        // for a sprite already there and for one made by the spawner.
        changeSweepSnapshot();
        for (int i : placed)
            Spawn_Sprite(-1, i);
        for (const TileLabelEntry *row = g_tileLabelTable; row->label; row++)
            if (*row->variable > 0 && *row->variable < MAX_TILES)
                Spawn_Sprite(spawner, *row->variable);
        std::string list;
        EXPECT_EQ(0, changeSweep(collect)) << "game " << flags;
        for (const std::string &m : missed)
            list += m + "; ";
        EXPECT_TRUE(missed.empty()) << list;
        Game_SetFogMode(0);
    }
}

} // namespace
