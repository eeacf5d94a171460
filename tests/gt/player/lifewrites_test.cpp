// thornvel-gl's missed-write check over riders' tics, deaths and timers: no sprite, sector or wall may change
// uncounted.
#include "lifeworld.h"

#include "vehicles.h"

#include "changecount.h"
#include "mapfile.h"
#include "mapwriter.h"
#include "samplelabels.h"

#include <set>
#include <string>

namespace
{

// Collects what the sweep reports while a rider and a dying player run through 300 rounds. The
// sweep calls a plain function, which can capture nothing, so the names gather here; a set keeps
// one entry however often an item is reported.
std::set<std::string> missed;

void collect(ChangeKind kind, int32_t index)
{
    // Indexed by the change kind, so the order must match the enum.
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

using LifeWrites = LifeWorld;

TEST_F(LifeWrites, RidingDyingAndTheTimersCountEveryWrite)
{
    selectGame(0xC0);
    const datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::samplePlayerMap(datawriter::GameKind::Ht));
    WorldPosition start = {};
    int16_t angle = 0, startSector = -1;
    ASSERT_GE(mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "player.map", 0, &start, &angle, &startSector), 0);
    g_numPlayers = 2;
    linkPlayersInOrder({0, 1});
    PlayerState &ps = player(0, 0, 1024, 1024);
    PlayerState &other = player(1, 0, -1024, 1024);
    missed.clear();
    // The baseline is taken after loading and placing the players, so that set-up is not measured.
    changeSweepSnapshot();
    Player_EnterMotorcycle(&ps, -1);
    ps.ammo[MOTORCYCLE_WEAPON] = 50;
    int16_t fastest = 0;
    for (int t = 0; t < 300; t++)
    {
        if (ps.vehicleSpeed > fastest)
            fastest = ps.vehicleSpeed;
        tic(input((t % 5) ? 0x1u : 0x10u, (int16_t)(ps.vehicleSpeed * 20), 0, 0));
        if (t == 150)
            Player_ExitMotorcycle(&ps);
        // Player 0 is named as attacker so that the kill's credit runs under the sweep too.
        if (t == 160)
        {
            other.lastAttackerPlayer = 0;
            spriteArray[other.spriteIndex].extra = 0;
        }
        tic(input(0), 1);
        EXPECT_EQ(changeSweep(collect), 0) << "tic " << t;
    }
    std::string list;
    for (const std::string &m : missed)
        list += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << list;
    // These last checks keep the test from passing when nobody rode or died.
    EXPECT_NE(other.deadCounter, 0) << "the other player died";
    EXPECT_GT(fastest, 10) << "the bike was ridden";
    EXPECT_EQ(+ps.onMotorcycle, 0);
}

} // namespace
