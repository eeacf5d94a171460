// thornvel-gl's missed-write check over the player's tics: no sprite, sector or wall may change uncounted.
#include "playerworld.h"

#include "changecount.h"
#include "mapfile.h"
#include "mapwriter.h"
#include "samplelabels.h"

#include <set>
#include <string>

namespace
{

// A set, so a record reported in many tics stands once in the final message.
std::set<std::string> missed;

// Passed to changeSweep as its callback. The kind indexes the names directly, so their order must
// follow ChangeKind's values.
void collect(ChangeKind kind, int32_t index)
{
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

using PlayerWrites = PlayerWorld;

TEST_F(PlayerWrites, EveryWriteOfThePlayersTicsIsCounted)
{
    const datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::samplePlayerMap(datawriter::GameKind::Brax));
    WorldPosition start = {};
    int16_t angle = 0, startSector = -1;
    ASSERT_GE(mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "player.map", 0, &start, &angle, &startSector), 0);
    PlayerState &ps = addPlayer(0, 0, 1024, 1024, -10240);
    ps.inventoryAmount[1] = 50;
    ps.footprintCount = 20;
    missed.clear();
    // Taken after the player is placed, so that the writes of addPlayer do not show up as changes
    // of the first tic.
    changeSweepSnapshot();
    for (int t = 0; t < 400 && health() > 0; t++)
    {
        // The first test wins where both divide: tic 77 sends bit 1, tic 22 bit 2. The sideways
        // speed flips every 16 tics: -200 in tics 0 to 15, 200 in tics 16 to 31.
        tic(input((t % 7) == 0 ? 1u : (t % 11) == 0 ? 2u : 0u, 1200, (int16_t)((t & 16) ? 200 : -200), 8 << 16));
        EXPECT_EQ(changeSweep(collect), 0) << "tic " << t;
    }
    std::string list;
    for (const std::string &m : missed)
        list += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << list;
    EXPECT_GT(spriteChangeCount[ps.spriteIndex], 0) << "the player's sprite moved";
}

} // namespace
