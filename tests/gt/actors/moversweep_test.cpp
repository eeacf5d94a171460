// thornvel-gl's missed-write check over the actor mover: every behaviour and special list counts its writes.
#include "moverworld.h"

#include "changecount.h"
#include "tilelabels.h"

#include <set>
#include <string>

namespace
{

// Places actors of many tiles in two sectors, runs the actor mover for sixty tics in each of two
// games, and checks after each tic that changed records were also counted as changed. changeSweep
// hands the records it finds to collect, which stores their names here. Because this is a set, a
// record missed on many tics appears once in the final message. The snapshot has to follow the
// placing of the actors, so that set-up writes are not taken for the mover's.
std::set<std::string> missed;

void collect(ChangeKind kind, int32_t index)
{
    // Indexed by ChangeKind, so the order of the names must match the enum's values.
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

using MoverSweep = MoverWorld;

// Every behaviour of a game kind at work, tic after tic.
TEST_F(MoverSweep, EveryWriteOfTheMoverIsCounted)
{
    for (int32_t flags : {0x01, 0xC0})
    {
        selectGame(flags);
        // Clears out what the previous game left, but spares the player's sprite, whose index
        // hitWith still uses as the owner of hits.
        for (int k = 0; k < MAX_SPRITES; k++)
            if (used(k) && k != player)
                A_DeleteSprite(k);
        const int32_t first[] = {RECON,  GREENSLIME, RAT,     OOZ,        FORCESPHERE, REACTOR,    CAMERA1,
                                 TARGET, HELECOPT,   QUEBALL, HEAVYHBOMB, MORTER,      BOUNCEMINE, RESPAWNMARKERRED};
        const int32_t sequel[] = {
            UFO1,           RAT,         OOZ,      REACTOR,    CAMERA1,    QUEBALL,    HEAVYHBOMB, CHEERBOMB,
            TRIPBOMBSPRITE, BOWLINGBALL, HENSTAND, GTTILE3440, GTTILE3190, GTTILE3132, EMPTYBIKE,  EMPTYBOAT};
        int n = 0;
        for (int32_t tile : flags == 0x01 ? std::vector<int32_t>(std::begin(first), std::end(first))
                                          : std::vector<int32_t>(std::begin(sequel), std::end(sequel)))
        {
            // Actors alternate between the sectors and move 400 along x after each pair: n = 5
            // goes to sector 1 at 500 + 4096 + 800 = 5396.
            const int i = actorAt(n % 2, 500 + (n % 2) * 4096 + (n / 2) * 400, 1500, -2048, tile);
            spriteArray[i].velx = 60;
            spriteArray[i].hitag = 16;
            spriteArray[i].extra = 5;
            spriteArray[i].lotag = 30;
            // The pending hit of 10 exceeds the extra of 5 set above, so the mover starts with
            // damage to deal with.
            hitWith(i, RPG, 10);
            n++;
        }
        g_gtSwitchFlag = 1;
        if (flags != 0x01)
        {
            const struct
            {
                int32_t tile;
                int16_t list;
            } lists[] = {{LUMBERBLADE, 107}, {GTTILE285, 106},  {GTTILE280, 105}, {GTTILE296, 108},
                         {TEDDYBEAR, 117},   {TEDDYBEAR, 118},  {PIG, 121},       {TEDDYBEAR, 119},
                         {TEDDYBEAR, 116},   {GTTILE8162, 115}, {GTTILE8589, 122}};
            for (const auto &l : lists)
            {
                // n runs on from the loop above, so these eleven stand at x 1800 to 2300, 50
                // apart.
                const int i = actorAt(0, 1000 + n * 50, 3000, -2048, l.tile, l.list);
                spriteArray[i].hitag = 100;
                spriteArray[i].lotag = 2;
                spriteArray[i].extra = 3;
                n++;
            }
            g_enemyResize = 3;
        }
        missed.clear();
        changeSweepSnapshot();
        for (int t = 0; t < 60; t++)
        {
            tics(1);
            // EXPECT lets the remaining tics run after a miss, so the closing list covers the
            // whole run.
            EXPECT_EQ(changeSweep(collect), 0) << "game " << flags << " tic " << t;
        }
        std::string list;
        for (const std::string &m : missed)
            list += m + "; ";
        EXPECT_TRUE(missed.empty()) << "changed without a count: " << list;
    }
}

} // namespace
