// The actor mover's pass over the awake actors (deletion, previous position, the tail with the monster toggle
// and the script) and the special lists of GT and HT walked before it.
#include "moverworld.h"

#include "tilelabels.h"
#include "tiles.h"

#include <vector>

using Mover = MoverWorld;

// The sprites fail either by an xsize of 0 or by a sector number that names no sector. They have
// to be gone after one tic, with the seed still at 17, so their removal may not draw from the
// generator.
TEST_F(Mover, SpritesWithoutSizeOrSectorAreDeletedBeforeTheirScript)
{
    giveScript(TEDDYBEAR);
    const struct
    {
        uint8_t xsize;
        // 0 leaves the sprite in its real sector, for the row in which the size is at fault;
        // another value is written over sectnum.
        int16_t sector;
    } cases[] = {{0, 0}, {32, 4096}, {32, -1}, {32, 5000}};
    for (const auto &c : cases)
    {
        const int i = actorAt(0, 1000, 1000, 0, TEDDYBEAR);
        spriteArray[i].xsize = c.xsize;
        if (c.sector != 0)
        {
            // The sprite leaves its sector list as the map reader's bad numbers do.
            spriteUnlinkSector(i);
            spriteArray[i].sectnum = c.sector;
        }
        tics(1);
        EXPECT_FALSE(used(i)) << "xsize " << (int)c.xsize << " sector " << c.sector;
        EXPECT_EQ(17u, g_randomSeed);
    }
}

// The toggle acts on enemies in a one-player game. Value 1 hides the enemy with cstat 0x8000 and
// skips its script, and value 2 shows it with 257, which is 0x101, and runs the script. With two
// players the toggle is ignored. NUKEBARREL gets no script here, so its count stays at 0.
TEST_F(Mover, TailRunsTheScriptUnlessTheMonsterToggleHidesAnEnemy)
{
    giveScript(TEDDYBEAR);
    giveScript(LIZTROOP);
    const struct
    {
        int32_t tile;
        int32_t toggle;
        int32_t players;
        uint16_t cstat;
        int32_t ran;
    } cases[] = {
        {TEDDYBEAR, 0, 1, 0x101, 1},  {TEDDYBEAR, 1, 1, 0x101, 1}, {LIZTROOP, 0, 1, 0x101, 1},
        {LIZTROOP, 1, 1, 0x8000, 0},  {LIZTROOP, 2, 1, 257, 1},    {LIZTROOP, 1, 2, 0x101, 1},
        {NUKEBARREL, 0, 1, 0x101, 0},
    };
    for (const auto &c : cases)
    {
        g_monsterToggle = c.toggle;
        g_settings.playerCount = c.players;
        const int i = actorAt(0, 1000, 1000, 0, c.tile);
        spriteArray[i].cstat = 0x101;
        // A value the sprite's x cannot have. It must become 1000 in the hidden row as well, which
        // shows that the previous position is stored whether or not the script runs.
        g_actor[i].prevX = 77;
        tics(1);
        ASSERT_TRUE(used(i));
        EXPECT_EQ(c.cstat, spriteArray[i].cstat) << c.tile << " toggle " << c.toggle;
        EXPECT_EQ(c.ran, g_actor[i].scriptWord[0]) << c.tile << " toggle " << c.toggle;
        EXPECT_EQ(1000, g_actor[i].prevX);
        A_DeleteSprite(i);
    }
}

TEST_F(Mover, TheSlimeBehaviourBelongsToTheFirstGame)
{
    for (int32_t flags : {0x01, 0x40})
    {
        selectGame(flags);
        // Both tiles get a counting script, so a count of 0 in the first game means that the slime
        // behaviour took its place and not that there was no script to run.
        giveScript(GREENSLIME);
        giveScript(GREENSLIME + 3);
        // The first game's frames count as the slime; GT has only its own slime tile.
        const int i = actorAt(0, 1000, 1000, 0, flags == 0x01 ? GREENSLIME + 3 : GREENSLIME);
        tics(1);
        ASSERT_TRUE(used(i));
        if (flags == 0x01)
        {
            EXPECT_EQ(128, g_actor[i].scriptWord[1]) << "the wobble phase moves";
            EXPECT_EQ(0, g_actor[i].scriptWord[0]) << "no script after the slime";
        }
        else
        {
            EXPECT_EQ(0, g_actor[i].scriptWord[1]);
            EXPECT_EQ(1, g_actor[i].scriptWord[0]) << "GT runs only the script";
        }
        A_DeleteSprite(i);
    }
}

// ---- GT lists ----

TEST_F(Mover, LumberBladesRiseAndResetTheirSwitchesOnTheir192ndTic)
{
    selectGame(0x40);
    const int blade = actorAt(0, 1000, 1000, 12000, LUMBERBLADE, 107);
    spriteArray[blade].hitag = 100;
    // Four tics short of 192, so the reset falls on the last pass of the loop below.
    spriteArray[blade].extra = 188;
    const int lifter = actorAt(0, 1200, 1000, 14000, GTTILE3410, 107);
    spriteArray[lifter].hitag = 100;
    // This switch is reset although its hitag of 999 differs from the blade's 100. The second
    // switch, with hitag 5, has to keep its tile.
    const int sw = actorAt(0, 500, 500, 0, DIPSWITCH3 + 1, 0);
    spriteArray[sw].hitag = 999;
    const int other = actorAt(0, 600, 500, 0, DIPSWITCH3 + 1, 0);
    spriteArray[other].hitag = 5;

    // Both sprites gain 1024 a tic. The blade goes from 12000 to 15072 in three tics and on the
    // fourth jumps to -15168. The other sprite would pass from 15024 to 16048 on its second tic
    // and is held at 15168 from then on, since it already has the tile that the blade takes at its
    // reset.
    const int32_t z[4] = {13024, 14048, 15072, -15168};
    const int32_t lifted[4] = {15024, 15168, 15168, 15168};
    for (int t = 0; t < 4; t++)
    {
        tics(1);
        EXPECT_EQ(z[t], spriteArray[blade].z) << "tic " << t;
        EXPECT_EQ(lifted[t], spriteArray[lifter].z) << "tic " << t;
    }
    EXPECT_EQ(GTTILE3410, spriteArray[blade].picnum);
    EXPECT_EQ(0, spriteArray[blade].hitag);
    EXPECT_EQ(0, spriteArray[blade].extra);
    EXPECT_EQ(DIPSWITCH3, spriteArray[sw].picnum);
    EXPECT_EQ(DIPSWITCH3 + 1, spriteArray[other].picnum);
}

// The spawner's lotag is its countdown. At 0 it waits for g_gtSwitchFlag; once the flag is set it
// spawns, loads its reload value and counts that down by one a tic. The tic with the flag clear
// shows that waiting neither spawns nor starts the count.
TEST_F(Mover, TimedSpawnersRunOnlyWhileTheSwitchFlagIsSet)
{
    selectGame(0x40);
    const struct
    {
        int32_t spawner, spawns;
        int16_t reload;
    } rows[] = {{GTTILE285, GTTILE3190, 128}, {GTTILE286, GTTILE3192, 256}, {GTTILE288, GTTILE3132, 96},
                {GTTILE289, GTTILE3120, 448}, {GTTILE290, GTTILE3122, 64},  {GTTILE291, GTTILE3123, 512},
                {GTTILE292, GTTILE3124, 224}};
    for (const auto &r : rows)
    {
        const int i = actorAt(0, 1000, 1000, -4096, r.spawner, 106);
        spriteArray[i].ang = 300;
        g_gtSwitchFlag = 0;
        tics(1);
        EXPECT_EQ(0, spriteArray[i].lotag);
        EXPECT_EQ(0, countTile(r.spawns));
        g_gtSwitchFlag = 1;
        tics(1);
        EXPECT_EQ(r.reload, spriteArray[i].lotag) << r.spawner;
        const int k = firstOfTile(r.spawns);
        ASSERT_GE(k, 0) << r.spawner;
        EXPECT_EQ(300, spriteArray[k].ang);
        tics(1);
        EXPECT_EQ(r.reload - 1, spriteArray[i].lotag);
        A_DeleteSprite(i);
        // The spawned sprites are searched for again after each deletion until none is left, so
        // the next row starts its count from 0.
        for (int m = firstOfTile(r.spawns); m >= 0; m = firstOfTile(r.spawns))
            A_DeleteSprite(m);
    }
}

// Draws repeats the game's generator from the same seed, so the test knows the number in advance:
// the first draw cut to two bits, plus 4, gives 4 to 7 pieces. This holds as long as the count is
// the first thing drawn in the tic.
TEST_F(Mover, TheMoneySpawnerThrowsFourToSevenPieces)
{
    selectGame(0x40);
    g_gtSwitchFlag = 1;
    for (uint32_t seed : {17u, 1234u, 99999u, 5u})
    {
        g_randomSeed = seed;
        Draws d{seed};
        const int expected = 4 + (d.next() & 3);
        const int i = actorAt(0, 1000, 1000, -4096, GTTILE287, 106);
        tics(1);
        EXPECT_EQ(expected, countTile(MONEY)) << "seed " << seed;
        // The reload value of this spawner, loaded whichever number of pieces was thrown.
        EXPECT_EQ(84, spriteArray[i].lotag);
        A_DeleteSprite(i);
        for (int m = firstOfTile(MONEY); m >= 0; m = firstOfTile(MONEY))
            A_DeleteSprite(m);
    }
}

// Tiles of the lane pictures held in buffers of the test.
struct LanePictures
{
    // The three buffers are filled with different values, so a pixel of the lane picture tells
    // where it came from: 9 from the mark, 7 from the clean picture, and 1 if it was not redrawn.
    std::vector<uint8_t> mark = std::vector<uint8_t>(8 * 8, 9);
    std::vector<uint8_t> clean = std::vector<uint8_t>(128 * 64, 7);
    std::vector<uint8_t> lane = std::vector<uint8_t>(128 * 64, 1);
    int32_t laneTile;
    // LANEPICS holds the mark, the next tile the clean picture and the lanes follow, so lane 2 is
    // drawn on LANEPICS + 3. The parameter hides the member of the same name, which is why the
    // buffer is reached through this.
    LanePictures(int32_t lane) : laneTile(LANEPICS + lane + 1)
    {
        put(LANEPICS, mark.data(), 8, 8);
        put(LANEPICS + 1, clean.data(), 128, 64);
        // Lane 0 would give the tile of the clean picture and lane -1 that of the mark. The check
        // keeps those two in place and keeps a number that is too large from writing outside the
        // tile arrays.
        if (laneTile > LANEPICS + 1 && laneTile < MAX_TILES)
            put(laneTile, this->lane.data(), 128, 64);
    }
    // The tile table holds plain pointers into the vectors. They are cleared here, before the
    // members are destroyed, so that no tile is left pointing at freed memory.
    ~LanePictures()
    {
        for (int32_t t : {LANEPICS, LANEPICS + 1, laneTile})
            if (t >= 0 && t < MAX_TILES)
            {
                tilePixels[t] = nullptr;
                tileSizes[t] = {0, 0};
            }
    }
    // Lends the buffer to the tile table without handing over ownership; the caller must keep it
    // alive and at its address for as long as the tile is in use.
    static void put(int32_t tile, uint8_t *p, int16_t x, int16_t y)
    {
        tilePixels[tile] = p;
        tileSizes[tile] = {x, y};
    }
    // Column-major, as tiles are stored.
    uint8_t at(int x, int y) const { return lane[(size_t)x * 64 + (size_t)y]; }
};

// With extra at 1 and the lane's lotag at 100, one tic copies the clean picture to the lane and
// stamps a mark for each pin with a valid place. The four standing pins, including the two with
// unusable places, keep the lane from being reset.
TEST_F(Mover, ABallAtThePinsRedrawsTheLanePictureWithTheStandingPins)
{
    selectGame(0x40);
    LanePictures pictures(2);
    const int lane = actorAt(0, 1000, 1000, 0, GTTILE280, 105);
    spriteArray[lane].lotag = 100;
    spriteArray[lane].extra = 1;
    spriteArray[lane].hitag = 2;
    // Pins 0 and 4 stand; a pin whose lotag names no place counts but is not drawn.
    for (int16_t place : {0, 4, 12, -3})
    {
        const int pin = actorAt(0, 1100 + place * 10, 1100, 0, GTTILE3440, 2);
        spriteArray[pin].lotag = place;
    }
    tics(1);
    EXPECT_EQ(0, spriteArray[lane].lotag);
    EXPECT_EQ(4, countTile(GTTILE3440)) << "pins still stand: no reset";
    int marked = 0;
    for (int x = 0; x < 128; x++)
        for (int y = 0; y < 64; y++)
        {
            // The mark is 8 by 8, so pin 0 covers x 60 to 67 and y 38 to 45, and pin 4 the same
            // columns 16 rows higher. Pixels outside both must show the clean picture.
            const bool pin0 = x >= 60 && x < 68 && y >= 38 && y < 46;
            const bool pin4 = x >= 60 && x < 68 && y >= 22 && y < 30;
            const uint8_t want = (pin0 || pin4) ? 9 : 7;
            if (pictures.at(x, y) != want)
                ADD_FAILURE() << "lane picture at " << x << ", " << y;
            marked += pictures.at(x, y) == 9;
        }
    // Two pins of 64 pixels each. A mark for place 12 or -3 would raise the count.
    EXPECT_EQ(128, marked);
    EXPECT_EQ(7, pictures.clean[0]) << "the clean picture stays clean";
}

TEST_F(Mover, LaneNumbersOutsideTheLaneTilesDrawNothing)
{
    selectGame(0x40);
    // Lane 0 leads to the clean picture's own tile, -1 to the mark's, and 30000 far past the
    // lanes. The source pictures must come through unchanged, or later redraws would start from a
    // spoilt picture.
    for (int16_t laneNumber : {0, -1, 30000})
    {
        LanePictures pictures(laneNumber);
        const int lane = actorAt(0, 1000, 1000, 0, GTTILE280, 105);
        spriteArray[lane].lotag = 100;
        spriteArray[lane].extra = 1;
        spriteArray[lane].hitag = laneNumber;
        const int pin = actorAt(0, 1100, 1100, 0, GTTILE3440, 2);
        spriteArray[pin].lotag = 0;
        tics(1);
        for (uint8_t v : pictures.clean)
            ASSERT_EQ(7, v) << "lane " << laneNumber << " drew over the clean picture";
        for (uint8_t v : pictures.mark)
            ASSERT_EQ(9, v);
        A_DeleteSprite(lane);
        A_DeleteSprite(pin);
    }
}

TEST_F(Mover, ALaneResetSetsUpNewPinsTurnedByOneDrawEach)
{
    selectGame(0x40);
    LanePictures pictures(1);
    const int lane = actorAt(0, 1000, 1000, 0, GTTILE280, 105);
    spriteArray[lane].lotag = 100;
    // With 2 in extra the tic clears the old pins and turns each GTTILE283 sprite into a place for
    // a new one, its lotag giving the place and its angle the start for the turn.
    spriteArray[lane].extra = 2;
    spriteArray[lane].hitag = 1;
    const int oldPin = actorAt(0, 1300, 1300, 0, GTTILE3440 + 1, 2);
    std::vector<int> places;
    for (int16_t place : {3, 1, 7})
    {
        const int m = actorAt(0, 1400 + place * 20, 1400, 0, GTTILE283, 105);
        spriteArray[m].lotag = place;
        spriteArray[m].ang = 100;
        places.push_back(m);
    }
    // The mirror is started after the sprites are placed, so its first draw matches the first pin
    // of the reset.
    Draws d{g_randomSeed};
    tics(1);
    EXPECT_EQ(0, countTile(GTTILE3440 + 1)) << "the old pin is removed";
    (void)oldPin;
    EXPECT_EQ(0, spriteArray[lane].extra);
    // The new pins in sector-list order (the newest first), each turned by its own draw.
    std::vector<int> pins;
    // New sprites go to the head of the sector list, so this collects the pins in reverse. The
    // comparison below reads them as 2 - k to get back to the order in which they were made and
    // drew.
    for (int k = spriteLists.sectorHead[0]; k >= 0; k = spriteLists.sectorNext[k])
        if (spriteArray[k].picnum == GTTILE3440)
            pins.push_back(k);
    ASSERT_EQ(3u, pins.size());
    std::vector<int32_t> angles;
    for (size_t k = 0; k < 3; k++)
    {
        // Two bits of the draw turn the pin from its angle of 100: bit 32 alone gives 68, bit 64
        // alone gives 164, both give 132 and neither leaves 100. The mask keeps the result within
        // one turn.
        const int32_t r = d.next();
        angles.push_back((100 - ((r & 32) - (r & 64))) & 2047);
    }
    for (size_t k = 0; k < 3; k++)
    {
        const Sprite &p = spriteArray[pins[2 - k]];
        EXPECT_EQ(48, p.clipdist);
        EXPECT_EQ(angles[k], p.ang) << "pin " << k;
    }
    EXPECT_EQ(d.seed, g_randomSeed) << "one draw per pin";
    for (int16_t place : {3, 1, 7})
    {
        // One pixel inside the mark of each place. The last check looks at the first pixel of
        // place 0, which got no pin and must stay clean.
        const int x = place == 3 ? 44 : place == 1 ? 52 : 52;
        const int y = place == 3 ? 22 : place == 1 ? 30 : 14;
        EXPECT_EQ(9, pictures.at(x, y)) << "pin " << place;
    }
    EXPECT_EQ(7, pictures.at(60, 38)) << "pin 0 is not set up";
}

// The player stands 500 units from the pad and has to arrive in another sector. The pad stays for
// further use, while the target sprite is removed once it has been used.
TEST_F(Mover, ATeleportPadSendsTheNearPlayerToTheTargetPads)
{
    selectGame(0x40);
    ps0().previousPosition[0] = ps0().position[0] = 1000;
    ps0().previousPosition[1] = ps0().position[1] = 1000;
    const int pad = actorAt(0, 1500, 1000, 0, GTTILE296, 108);
    const int target = actorAt(1, 6000, 2000, 2048, GTTILE297, 108);
    spriteArray[target].ang = 512;
    tics(1);
    EXPECT_TRUE(used(pad));
    EXPECT_FALSE(used(target));
    EXPECT_EQ(6000, ps0().position[0]);
    // The previous position has to move with the current one, or the player would seem to have
    // crossed the map within one tic.
    EXPECT_EQ(2000, ps0().previousPosition[1]);
    // The player is put 9216 units above the target's height, here at -7168.
    EXPECT_EQ(2048 - 9216, ps0().position[2]);
    // The player's angle has 16 fraction bits, so the sprite's 512 is scaled by 65536.
    EXPECT_EQ(512 * 65536, ps0().angle);
    EXPECT_EQ(1, ps0().sector);
    EXPECT_EQ(1, spriteArray[player].sectnum);
}

// ---- HT lists ----

TEST_F(Mover, BobbingObjectsSwingBetweenTheirStates)
{
    // hitag holds the direction, 0 counting up and 1 counting down, and extra the position in the
    // swing. List 117 turns round at 30 and list 118 at 20, so 28 gives 29, 30, 29, 28 and 18
    // gives 19, 20, 19, 18.
    selectGame(0xC0);
    const int big = actorAt(0, 1000, 1000, -8192, TEDDYBEAR, 117);
    spriteArray[big].extra = 28;
    const int small = actorAt(0, 2000, 1000, -8192, TEDDYBEAR, 118);
    spriteArray[small].extra = 18;
    spriteArray[small].hitag = 7; // out of range: back to 0
    const int stuck = actorAt(0, 1500, 1500, -8192, TEDDYBEAR, 117);
    // A hitag of -1 is a state of its own and not one of the bad values that are put back to 0.
    // The object stays still and its count is not touched.
    spriteArray[stuck].hitag = -1;
    spriteArray[stuck].extra = 3;
    const struct
    {
        int16_t bigState, bigCount, smallState, smallCount;
    } after[] = {{0, 29, 0, 19}, {1, 30, 1, 20}, {1, 29, 1, 19}, {1, 28, 1, 18}};
    for (const auto &a : after)
    {
        tics(1);
        EXPECT_EQ(a.bigState, spriteArray[big].hitag);
        EXPECT_EQ(a.bigCount, spriteArray[big].extra);
        EXPECT_EQ(a.smallState, spriteArray[small].hitag);
        EXPECT_EQ(a.smallCount, spriteArray[small].extra);
    }
    EXPECT_EQ(-1, spriteArray[stuck].hitag);
    EXPECT_EQ(3, spriteArray[stuck].extra);
}

// The first tic puts the sprite in state 2 with extra at -101, and it then counts down by one a
// tic. The fourth tic removes it and spawns the tile given by its lotag; a lotag of 0 or below
// spawns nothing, but the sprite goes all the same.
TEST_F(Mover, SpecialBobbersTurnIntoTheTileOfTheirLotag)
{
    selectGame(0xC0);
    const struct
    {
        int16_t lotag;
        int spawned;
    } cases[] = {{(int16_t)TEDDYBEAR, 1}, {-5, 0}, {0, 0}};
    for (const auto &c : cases)
    {
        const int i = actorAt(0, 1000, 1000, -8192, GTTILE8488, 117);
        spriteArray[i].lotag = c.lotag;
        // Bears spawned by an earlier row stay in the world, so the row compares the change in
        // their number.
        const int before = countTile(TEDDYBEAR);
        tics(1);
        EXPECT_EQ(2, spriteArray[i].hitag);
        EXPECT_EQ(-101, spriteArray[i].extra);
        tics(2);
        ASSERT_TRUE(used(i));
        EXPECT_EQ(-103, spriteArray[i].extra);
        tics(1);
        EXPECT_FALSE(used(i)) << "lotag " << c.lotag;
        EXPECT_EQ(before + c.spawned, countTile(TEDDYBEAR)) << "lotag " << c.lotag;
    }
}

// A value of 3 doubles the size of enemies and 2 halves it, and the pass sets the switch back to 0
// so that it acts once. The pig has status 2, so enemies outside the awake list are reached too.
TEST_F(Mover, TheResizeSwitchChangesEnemiesInUseOnly)
{
    selectGame(0xC0);
    // The new clipdist comes from the tile width, so it is fixed at 64: 64 x 80 / 128 gives 40,
    // and after halving 64 x 40 / 128 gives 20.
    tileSizes[PIG] = {64, 64};
    const int pig = actorAt(0, 1000, 1000, 0, PIG, 2);
    spriteArray[pig].xsize = 40;
    spriteArray[pig].ysize = 200;
    const int prop = actorAt(0, 1200, 1000, 0, TEDDYBEAR, 0);
    // A free slot with an enemy's stale record.
    const int stale = actorAt(0, 1400, 1000, 0, PIG, 0);
    A_DeleteSprite(stale);
    // Written after the deletion so that the free slot looks like a pig. The pass must go by the
    // slot being in use and not by the tile number alone.
    spriteArray[stale].picnum = (int16_t)PIG;
    spriteArray[stale].xsize = 10;
    g_enemyResize = 3;
    tics(1);
    EXPECT_EQ(80, spriteArray[pig].xsize);
    // 200 doubled is 400, which leaves 144 in 8 bits. The later halving starts from that, so the
    // result is 72 and not the first height.
    EXPECT_EQ(144, spriteArray[pig].ysize) << "8-bit wrap";
    EXPECT_EQ((64 * 80) >> 7, spriteArray[pig].clipdist);
    EXPECT_EQ(32, spriteArray[prop].xsize);
    EXPECT_EQ(10, spriteArray[stale].xsize);
    EXPECT_EQ(0, g_enemyResize);
    g_enemyResize = 2;
    tics(1);
    EXPECT_EQ(40, spriteArray[pig].xsize);
    EXPECT_EQ(72, spriteArray[pig].ysize);
    EXPECT_EQ((64 * 40) >> 7, spriteArray[pig].clipdist);
}

// hitag is the number of rabbits left and extra the tics to the next one. After two tics the first
// rabbit appears and extra is loaded with 150; the second follows 150 tics later. With hitag at 0
// the countdown stops at its full value.
TEST_F(Mover, RabbitSpawnersCountDownTheirRabbits)
{
    selectGame(0xC0);
    const int i = actorAt(0, 1000, 1000, 0, TEDDYBEAR, 119);
    spriteArray[i].hitag = 2;
    spriteArray[i].extra = 2;
    tics(2);
    EXPECT_EQ(1, spriteArray[i].hitag);
    EXPECT_EQ(150, spriteArray[i].extra);
    EXPECT_EQ(1, countTile(RABBIT));
    tics(150);
    EXPECT_EQ(0, spriteArray[i].hitag);
    EXPECT_EQ(2, countTile(RABBIT));
    tics(200);
    EXPECT_EQ(150, spriteArray[i].extra) << "a spawner without rabbits stands still";
}

// extra is the fuse. During two tics the sprite flies along its angle, here towards greater x,
// with no quake. The third tic removes it, starts a quake of 32 and tints the player's view.
TEST_F(Mover, AThrownFuseFliesThenShakesTheWorld)
{
    selectGame(0xC0);
    const int i = actorAt(0, 1000, 1000, -4096, TEDDYBEAR, 116);
    spriteArray[i].extra = 3;
    spriteArray[i].lotag = 3;
    spriteArray[i].hitag = 8;
    spriteArray[i].ang = 0;
    tics(2);
    ASSERT_TRUE(used(i));
    EXPECT_EQ(1, spriteArray[i].extra);
    EXPECT_GT(spriteArray[i].x, 1000);
    EXPECT_EQ(0, g_earthquakeTime);
    tics(1);
    EXPECT_FALSE(used(i));
    EXPECT_EQ(32, g_earthquakeTime);
    const uint8_t flash[4] = {32, 32, 32, 48};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(flash[k], ps0().flash[k]);
}

TEST_F(Mover, RisingPigsClimbToTheCeilingAndComeBack)
{
    selectGame(0xC0);
    // A low ceiling keeps the climb from -1024 short enough to end within the loop's limit of 100
    // tics.
    sectorArray[0].ceilingz = -4096;
    const int i = actorAt(0, 1000, 1000, -1024, PIG + 9, 121);
    spriteArray[i].extra = 88;
    // The count goes from 88 to 90, where the frame steps back by one and the count starts again
    // at 1.
    tics(2);
    EXPECT_EQ(PIG + 8, spriteArray[i].picnum) << "one frame back at 90";
    EXPECT_EQ(1, spriteArray[i].extra);
    int t = 0;
    // The pig shows tile 0 once it has reached the ceiling. The limit on tics turns a pig that
    // does not get there into a failed assertion in place of an endless loop.
    while (spriteArray[i].picnum != 0 && t++ < 100)
        tics(1);
    ASSERT_EQ(0, spriteArray[i].picnum);
    EXPECT_EQ(100, spriteArray[i].extra);
    // The hidden pig waits out the 100 in extra and then returns 10 units above the floor, with
    // one star to mark its arrival.
    tics(100);
    EXPECT_EQ(PIG + 11, spriteArray[i].picnum);
    EXPECT_EQ(1, spriteArray[i].extra);
    EXPECT_EQ(-10, spriteArray[i].z);
    EXPECT_EQ(1, countTile(TRANSPORTERSTAR));
}

TEST_F(Mover, SlotMachinesPayEachPrizeOncePerLevel)
{
    selectGame(0xC0);
    // Seeds whose next draw gives each value class, found by the generator's mirror.
    auto seedFor = [](int32_t low, int32_t high)
    {
        for (uint32_t s = 1;; s++)
        {
            Draws d{s};
            const int32_t v = d.next() & 127;
            if (v >= low && v < high)
                return s;
        }
    };
    // The ranges split the 128 values: 96 lose, 16 give BATTERYAMMO, 8 HEAVYHBOMB, 6 SIXPAK and 2
    // ATOMICHEALTH. frame is the picture shown afterwards, counted from the base tile of the
    // machine's list.
    const struct
    {
        int32_t list, low, high, prize;
        int16_t frame;
    } cases[] = {
        {115, 96, 112, BATTERYAMMO, 2},
        {115, 112, 120, HEAVYHBOMB, 6},
        {115, 120, 126, SIXPAK, 5},
        {115, 126, 128, ATOMICHEALTH, 4},
        {115, 0, 96, -1, 3},
        {122, 96, 112, BATTERYAMMO, 5},
        {122, 0, 96, -1, 4},
    };
    for (const auto &c : cases)
    {
        // Holds the prizes already given in the level. It is cleared for each row so that a prize
        // won in one row can be won again in the next.
        g_slotMachinePrizes = 0;
        const int32_t base = c.list == 115 ? GTTILE8162 : GTTILE8589;
        const int i = actorAt(0, 1000, 1000, 0, base + 1, (int16_t)c.list);
        spriteArray[i].extra = 2;
        tics(1);
        EXPECT_EQ(base, spriteArray[i].picnum);
        const int before = c.prize >= 0 ? countTile(c.prize) : 0;
        // The seed is set between the two tics, so that the wanted value is drawn on the second,
        // when extra runs out and the result is decided.
        g_randomSeed = seedFor(c.low, c.high);
        tics(1);
        EXPECT_EQ(base + c.frame, spriteArray[i].picnum) << c.list << " " << c.low;
        if (c.prize >= 0)
        {
            EXPECT_EQ(before + 1, countTile(c.prize));
            // The same prize again: none is given.
            spriteArray[i].extra = 1;
            g_randomSeed = seedFor(c.low, c.high);
            tics(1);
            EXPECT_EQ(before + 1, countTile(c.prize));
            // A prize that was already given ends on the losing frame of its list, the same one
            // the rows from 0 to 96 expect.
            EXPECT_EQ(base + (c.list == 115 ? 3 : 4), spriteArray[i].picnum);
        }
        A_DeleteSprite(i);
    }
}

// The countdown is kept in the first player's extra state, but the shake of 8 goes to each player
// in the linked chain. It happens on the tic that brings the count from 1 to 0, so the first tic,
// from 2 to 1, changes nothing else.
TEST_F(Mover, TheTremorShakesEveryConnectedPlayerWhenItRunsOut)
{
    selectGame(0xC0);
    g_settings.playerCount = 2;
    addPlayer(1, 1, 6000, 2000, 2048);
    linkPlayers({0, 1});
    // Starting at 5 lets the first tremor reach 6, the highest phase, and the second one show the
    // return to 0.
    g_settings.tremorPhase = 5;
    g_settings.tremorRedraw = 0;
    Player_Extra(&ps0()).tremorTics = 2;
    tics(1);
    EXPECT_EQ(1, Player_Extra(&ps0()).tremorTics);
    EXPECT_EQ(0, Player_Extra(&ps0()).shake);
    tics(1);
    EXPECT_EQ(8, Player_Extra(&ps0()).shake);
    EXPECT_EQ(8, Player_Extra(g_playerState[1]).shake);
    EXPECT_EQ(1, g_settings.tremorRedraw);
    EXPECT_EQ(6, g_settings.tremorPhase);
    EXPECT_EQ(6, g_settings.tremorPhaseShown);
    Player_Extra(&ps0()).tremorTics = 1;
    tics(1);
    EXPECT_EQ(0, g_settings.tremorPhase) << "the phase goes round after 6";
    tics(5);
    EXPECT_EQ(0, g_settings.tremorPhase) << "a countdown at 0 stays there";
    // The extra state is kept outside the player records set up here, so both entries are put back
    // to their defaults at the end.
    Player_Extra(&ps0()) = PlayerExtraState{};
    Player_Extra(g_playerState[1]) = PlayerExtraState{};
}
