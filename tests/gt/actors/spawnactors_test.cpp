// The set-up of the built-in enemies, the pickup items and the player sprites, in the first game, GT and HT.
#include "actorworld.h"

#include "concompile.h"
#include "spawn.h"
#include "tiles.h"

#include <gtest/gtest.h>

namespace
{

// Fixture for setting up one sprite at a time and reading back what Spawn_Sprite left in it. Table
// tests call SetUp again for each case, so counts and the random seed start afresh. SetUp forgets
// the saved tile widths without putting them back, so a loop that uses setTileWidth has to call
// TearDown before its next SetUp.
struct SpawnActors : ActorWorld
{
    void SetUp() override
    {
        // The base set-up runs first, so that the script version and skill written below are the
        // ones the tests see.
        ActorWorld::SetUp();
        g_scriptVersion = 14;
        g_settings.skill = 2;
        savedWidths.clear();
    }
    void TearDown() override
    {
        // Tile widths are global and would leak into later tests, so each saved width is written
        // back.
        for (auto &w : savedWidths)
            tileSizes[w.first].x = w.second;
        g_scriptVersion = 14;
        ActorWorld::TearDown();
    }
    void setTileWidth(int32_t tile, int16_t w)
    {
        // The width in place now is saved before it is overwritten. The set-up reads the width, so
        // call this before the sprite is readied.
        savedWidths.push_back({tile, tileSizes[tile].x});
        tileSizes[tile].x = w;
    }
    // A map sprite of the tile in room 0, readied.
    int ready(int32_t tile, uint8_t pal = 0, int16_t lotag = 0)
    {
        // Colour and lotag are written between placing and readying because the set-up reads both:
        // the lotag is tested against the skill, and the colour decides size or strength for some
        // tiles. With -1 as first argument, Spawn_Sprite takes the index of a sprite already in
        // the map; with a spawner's index it takes a tile number and returns the new sprite.
        int i = mapSprite(0, 1000, 1000, -512, tile);
        spriteArray[i].palnum = pal;
        spriteArray[i].lotag = lotag;
        Spawn_Sprite(-1, i);
        return i;
    }
    std::vector<std::pair<int32_t, int16_t>> savedWidths;
};

// Works out the n-th random draw after a seed without touching g_randomSeed, so a test can predict
// a random field. Each step multiplies by 27584621 and adds 1, wrapping at 32 bits, and the draw
// is the upper 16 bits. From seed 17 the first state is 468938558, which gives the draw 7155.
int32_t drawValue(uint32_t seed, int n)
{
    for (int k = 0; k < n; k++)
        seed = seed * 27584621u + 1u;
    return (int32_t)(seed >> 16);
}

// First-game enemies from the map: palette, strength, size, clipping, status and count.
TEST_F(SpawnActors, FirstGameEnemiesFromTheMap)
{
    struct Case
    {
        const int32_t *tile;
        uint8_t pal;
        int32_t scriptVersion;
        // expected
        uint8_t palAfter;
        // Strength after set-up. giveActor hands in 30; a coloured enemy under script version 13
        // ends with 60, and the slime ends with 1 whatever it was given.
        int16_t extra;
        uint8_t size;
        uint8_t clipdist;
        // 0x101 is blocking plus hitscan; the 0x181 row carries bit 0x80 as well.
        uint16_t cstat;
        // Enemies placed in the map go to status 2, while those spawned during play go to status
        // 1, as the next test shows.
        int16_t status;
        int counted;
        bool stayPut;
    };
    const Case cases[] = {
        {&LIZTROOP, 0, 14, 22, 30, 40, 80, 0x101, 2, 1, false},       // a plain trooper turns pal 22
        {&LIZTROOP, 21, 13, 21, 60, 40, 80, 0x101, 2, 1, false},      // old scripts double coloured ones
        {&LIZTROOP, 21, 14, 21, 30, 40, 80, 0x101, 2, 1, false},      // newer ones do not
        {&LIZTROOPSTAYPUT, 0, 14, 22, 30, 40, 80, 0x101, 2, 1, true}, // stay-put troopers too
        {&OCTABRAIN, 0, 14, 0, 30, 40, 80, 0x101, 2, 1, false},       // other enemies keep pal 0
        {&BOSS1, 0, 14, 0, 30, 80, 164, 0x101, 2, 1, false},          // a plain boss is big
        {&BOSS4STAYPUT, 5, 14, 5, 30, 40, 80, 0x101, 2, 1, true},     // a coloured one is not
        {&SHARK, 0, 14, 0, 30, 60, 40, 0x101, 2, 0, false},           // sharks are never counted
        {&ORGANTIC, 0, 14, 0, 30, 40, 80, 0x181, 2, 1, false},        // see-through
        {&GREENSLIME, 0, 14, 0, 1, 40, 80, 0x101, 2, 1, false},       // one hit point
        {&PIGCOPDIVE, 0, 14, 0, 30, 40, 80, 0x101, 2, 1, true},       // diving pig cops stay put
    };
    for (const Case &c : cases)
    {
        // A fresh world for each case: enemiesTotal is compared with 0 or 1 and the seed with 17,
        // and both would carry over from the case before.
        SetUp();
        giveActor(*c.tile, 30);
        // Has to follow SetUp, which writes 14 again.
        g_scriptVersion = c.scriptVersion;
        int i = ready(*c.tile, c.pal);
        const Sprite &s = spriteArray[i];
        SCOPED_TRACE(testing::Message() << "tile " << *c.tile << " pal " << (int)c.pal);
        EXPECT_EQ(c.palAfter, s.palnum);
        EXPECT_EQ(c.extra, s.extra);
        EXPECT_EQ(c.size, s.xsize);
        EXPECT_EQ(c.size, s.ysize);
        EXPECT_EQ(c.clipdist, s.clipdist);
        EXPECT_EQ(c.cstat, s.cstat);
        EXPECT_EQ(c.status, s.statnum);
        EXPECT_EQ(c.counted, g_playerState[0]->enemiesTotal);
        // A stay-put enemy remembers the sector it stands in, and the others hold -1. Sector 0 is
        // a valid sector, so 0 could not stand for "none".
        EXPECT_EQ(c.stayPut ? s.sectnum : -1, g_actor[i].stayPutSector);
        EXPECT_EQ(17u, g_randomSeed) << "no draw";
    }
}

// The rat takes one draw for its angle; the rotating gun stops; skill and monsters-off remove.
TEST_F(SpawnActors, FirstGameRatGunAndRemovals)
{
    int rat = ready(RAT);
    // The mask keeps the angle within a full circle of 2048. Seed 17 draws 7155, and 7155 & 2047
    // is 1011.
    EXPECT_EQ(drawValue(17, 1) & 2047, spriteArray[rat].ang);
    EXPECT_EQ(48, spriteArray[rat].xsize);
    EXPECT_EQ(0, spriteArray[rat].cstat);
    EXPECT_EQ(0, g_playerState[0]->enemiesTotal) << "rats are not counted";
    EXPECT_EQ(seedAfter(17, 1), g_randomSeed);

    // Built by hand and not through ready, because the vertical speed must be there before the
    // set-up runs, or its clearing would prove nothing.
    int gun = mapSprite(0, 500, 500, 0, ROTATEGUN);
    spriteArray[gun].velz = 300;
    Spawn_Sprite(-1, gun);
    EXPECT_EQ(0, spriteArray[gun].velz);

    // A refused enemy keeps its slot but goes to status 5 with size 0. It is refused before being
    // counted, which the total further down relies on.
    int hard = ready(LIZMAN, 0, 3);
    EXPECT_EQ(5, spriteArray[hard].statnum) << "lotag 3 above skill 2";
    EXPECT_EQ(0, spriteArray[hard].xsize);

    // A spawned enemy's lotag is cleared first: it passes the skill test and wakes at once.
    int j = mapSprite(0, 2000, 2000, 0, TEDDYBEAR);
    // A shade unlike 0 on the spawner shows whether the new sprite copies it. GT does copy it, as
    // GtCountsShadesMinionsAndClouds checks with the same value.
    spriteArray[j].shade = -9;
    int spawned = Spawn_Sprite(j, LIZMAN);
    EXPECT_EQ(1, spriteArray[spawned].statnum);
    EXPECT_EQ(0, spriteArray[spawned].shade) << "the first game keeps shade 0";
    EXPECT_EQ(0, g_actor[spawned].sleepTimer);
    EXPECT_EQ(2, g_playerState[0]->enemiesTotal) << "the gun and the spawned lizman";

    // Here the refusal comes before the count as well, so the total stays at 2.
    g_settings.monstersOff = 1;
    int off = Spawn_Sprite(j, LIZMAN);
    EXPECT_EQ(5, spriteArray[off].statnum);
    EXPECT_EQ(0, spriteArray[off].xsize);
    EXPECT_EQ(2, g_playerState[0]->enemiesTotal);

    // A boss of a respawner takes its colour before its size.
    g_settings.monstersOff = 0;
    int respawn = mapSprite(0, 3000, 3000, 0, RESPAWN);
    spriteArray[respawn].palnum = 3;
    // With pal 3 already copied, the boss takes the coloured size of 40 and clipping of 80. Were
    // the size chosen first, it would still be pal 0 and come out as a plain boss, with 80 and 164
    // as for BOSS1 above.
    int boss = Spawn_Sprite(respawn, BOSS2);
    EXPECT_EQ(3, spriteArray[boss].palnum);
    EXPECT_EQ(40, spriteArray[boss].xsize);
    EXPECT_EQ(80, spriteArray[boss].clipdist);
}

// GT and HT enemy sizes and clipping by the tile's width (100 pixels here).
TEST_F(SpawnActors, GtEnemySizes)
{
    // Game flags of 0x40 select GT, and 0xC0 select HT, which keeps the GT bit and adds 0x80.
    struct Case
    {
        int32_t flags;
        // Held by address and read in the loop after selectGame, so the test uses the number that
        // is current for the chosen game.
        const int32_t *tile;
        uint8_t pal;
        // expected
        uint8_t x, y, clipdist;
        uint16_t cstat;
    };
    // Most clipping values are xsize times the width of 100, divided by 128 and rounded down: the
    // UFO has 32 * 100 / 128 = 25 and the minion 1600 / 128 = 12. Others do not follow the width,
    // such as the coot's 72, the hen's 64, the drone's 128 and the boulder's 0. For such a row,
    // work the number out from the set-up code and not from this product.
    const Case cases[] = {
        {0x40, &UFO3, 0, 32, 32, 25, 0x101},         {0x40, &COW, 0, 32, 32, 25, 0x101},
        {0x40, &COOT, 0, 24, 18, 72, 0x101},         {0x40, &MINION, 0, 16, 16, 12, 0x101},
        {0x40, &DOGRUN, 0, 16, 16, 12, 0x101},       {0x40, &BILLYRAY, 0, 25, 21, 19, 0x101},
        {0x40, &HEN, 0, 21, 15, 64, 0x101},          {0x40, &HENSTAYPUT, 35, 42, 30, 32, 0x101},
        {0x40, &VIXEN, 0, 22, 20, 17, 0x101},        {0x40, &VIXEN, 34, 22, 21, 17, 0x101},
        {0x40, &LTH, 0, 24, 22, 18, 0x101},          {0x40, &DRONE, 0, 14, 7, 128, 0x101},
        {0x40, &TORNADO, 0, 64, 128, 12, 0x103},     {0x40, &SBMOVE, 0, 48, 48, 37, 0x101},
        {0x40, &BOULDER, 0, 40, 40, 0, 0x101},       {0xC0, &MAMA, 0, 50, 50, 100, 0x101},
        {0xC0, &MAMA, 30, 26, 26, 75, 0x101},        {0xC0, &MAMA, 31, 36, 36, 100, 0x101},
        {0xC0, &ROCK2, 0, 64, 64, 50, 0x101},        {0xC0, &RABBIT, 0, 18, 18, 14, 0x101},
        {0xC0, &CHEERSTAYPUT, 0, 20, 20, 15, 0x101}, {0xC0, &BIKERBV2, 0, 28, 22, 72, 0x101},
        {0xC0, &BIKER, 0, 28, 22, 21, 0x101},        {0xC0, &MAKEOUT, 0, 26, 26, 20, 0x101},
        {0xC0, &HULKBOAT, 0, 48, 48, 37, 0x101},     {0xC0, &CHEERBOAT, 0, 32, 32, 25, 0x101},
        {0xC0, &COOTPLAY, 0, 24, 18, 72, 0x101},     {0xC0, &MINIONBOAT, 0, 16, 16, 12, 0x101},
        {0xC0, &SBSWIPE, 0, 25, 21, 19, 0x101},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        // The width must be in place before ready, since the set-up derives the clipping distance
        // from it.
        setTileWidth(*c.tile, 100);
        giveActor(*c.tile, 20);
        int i = ready(*c.tile, c.pal);
        const Sprite &s = spriteArray[i];
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " tile " << *c.tile << " pal " << (int)c.pal);
        EXPECT_EQ(c.x, s.xsize);
        EXPECT_EQ(c.y, s.ysize);
        EXPECT_EQ(c.clipdist, s.clipdist);
        EXPECT_EQ(c.cstat, s.cstat);
        EXPECT_EQ(2, s.statnum);
        // The UFO replaces the strength of 20 given above with its own 50.
        if (*c.tile == UFO3)
        {
            EXPECT_EQ(50, s.extra);
        }
        // Puts this tile's width back now, because the SetUp of the next round empties the list it
        // is kept in.
        TearDown();
    }
}

// HT-only tiles and SBMOVE fall back to the default set-up where their case does not apply.
TEST_F(SpawnActors, GtEnemyCasesOfOneGameOnly)
{
    selectGame(0x40);
    int mama = ready(MAMA);
    // No giveActor here, so the tile has neither a built-in case nor a script. Size 32 and status
    // 0 are what the map sprite had before.
    EXPECT_EQ(32, spriteArray[mama].xsize) << "GT without HT: no case, no script: untouched";
    EXPECT_EQ(0, spriteArray[mama].statnum);
    selectGame(0xC0);
    int sb = ready(SBMOVE);
    // The same tile gets size 48 under GT alone, as the size table shows.
    EXPECT_EQ(32, spriteArray[sb].xsize) << "HT: SBMOVE has no case";
    EXPECT_EQ(-1, g_actor[sb].stayPutSector);
}

// GT: counted by the flag, the spawner's shade, the HT minion's colour and the cloud's three draws.
TEST_F(SpawnActors, GtCountsShadesMinionsAndClouds)
{
    selectGame(0x40);
    // These two checks guard the test's premise. If the built-in flags changed, the totals below
    // would say nothing about how counting works, so the test stops here.
    ASSERT_TRUE(g_tile[VIXEN].flags & TILEFLAG_COUNTED) << "the built-in flags count the vixen";
    ASSERT_FALSE(g_tile[COW].flags & TILEFLAG_COUNTED);
    ready(VIXEN);
    EXPECT_EQ(1, g_playerState[0]->enemiesTotal);
    ready(COW);
    EXPECT_EQ(1, g_playerState[0]->enemiesTotal) << "without the flag GT does not count";

    int j = mapSprite(0, 2000, 2000, 0, TEDDYBEAR);
    spriteArray[j].shade = -9;
    int spawned = Spawn_Sprite(j, COW);
    EXPECT_EQ(-9, spriteArray[spawned].shade);
    EXPECT_EQ(1, spriteArray[spawned].statnum);
    EXPECT_EQ(0, spriteArray[spawned].lotag);

    selectGame(0xC0);
    int plain = ready(MINION);
    EXPECT_EQ(0, spriteArray[plain].palnum);
    // A level flag decides the colour of HT minions: 0 leaves pal 0, and 1 gives pal 8. It is
    // global, so it is put back to 0 below.
    g_levelFlags[1] = 1;
    int red = ready(MINION);
    EXPECT_EQ(8, spriteArray[red].palnum);
    g_levelFlags[1] = 0;

    // A known seed straight before the cloud makes its place predictable: the first draw moves x
    // and the second y, each by -1024 to 1023, so from 1000 the cloud lands between -24 and 2023.
    // The third draw shows up just in the seed.
    g_randomSeed = 99;
    int cloud = ready(MAMACLOUD);
    EXPECT_EQ(1000 + (drawValue(99, 1) & 2047) - 1024, spriteArray[cloud].x);
    EXPECT_EQ(1000 + (drawValue(99, 2) & 2047) - 1024, spriteArray[cloud].y);
    EXPECT_EQ(64, spriteArray[cloud].xsize);
    EXPECT_EQ(0x303, spriteArray[cloud].cstat);
    EXPECT_EQ(seedAfter(99, 3), g_randomSeed);
}

// Tiles with a set-up of their own, where the order of the removal tests, the count and the random
// draw can be seen from outside.
TEST_F(SpawnActors, ReconMarineMachinesEggAndPipeBomb)
{
    // The recon car: counted before the monsters-off and colour tests remove it.
    struct ReconCase
    {
        int16_t lotag;
        int monstersOff;
        uint8_t pal;
        int16_t status;
        uint8_t size;
        int counted;
    };
    // The count tells where each removal happens. Lotag 3 fails the skill test before counting and
    // leaves 0; monsters-off and colour 4 remove the car afterwards, so it is gone but the total
    // stays at 1.
    const ReconCase recon[] = {
        {0, 0, 0, 2, 32, 1},
        {3, 0, 0, 5, 0, 0},
        {0, 1, 0, 5, 0, 1},
        {0, 0, 4, 5, 0, 1},
    };
    for (const ReconCase &c : recon)
    {
        SetUp();
        g_settings.monstersOff = c.monstersOff;
        int i = ready(RECON, c.pal, c.lotag);
        const Sprite &s = spriteArray[i];
        EXPECT_EQ(c.status, s.statnum) << c.lotag << c.monstersOff << (int)c.pal;
        EXPECT_EQ(c.size, s.xsize);
        EXPECT_EQ(c.counted, g_playerState[0]->enemiesTotal);
        if (c.status == 2)
        {
            EXPECT_EQ(130, s.extra);
            EXPECT_EQ(0x101, s.cstat);
            // Shade is signed, so 0xEF is compared after a cast to unsigned; the field itself
            // holds -17.
            EXPECT_EQ(0xEF, (uint8_t)s.shade);
        }
    }
    SetUp();
    int marine = ready(SPACEMARINE);
    EXPECT_EQ(20, spriteArray[marine].extra);
    EXPECT_EQ(2, spriteArray[marine].statnum);
    int heli = ready(HELECOPT);
    // The helicopter comes straight from the map yet starts moving on status 1, unlike the marine,
    // which waits on status 2.
    EXPECT_EQ(292, spriteArray[heli].velx);
    EXPECT_EQ(360, spriteArray[heli].velz);
    EXPECT_EQ(0x101, spriteArray[heli].cstat);
    EXPECT_EQ(128, spriteArray[heli].clipdist);
    EXPECT_EQ(1, spriteArray[heli].statnum);
    int blimp = ready(BLIMP);
    EXPECT_EQ(0, spriteArray[blimp].velx);
    EXPECT_EQ(1, spriteArray[blimp].statnum);

    // Bit 4 of one draw decides whether the egg is mirrored. Seed 5 draws 2104, where that bit is
    // clear, so cstat is plain 0x101.
    g_randomSeed = 5;
    int egg = ready(EGG);
    EXPECT_EQ(0x101 | (drawValue(5, 1) & 4), spriteArray[egg].cstat);
    EXPECT_EQ(24, spriteArray[egg].clipdist);
    EXPECT_EQ(2, spriteArray[egg].statnum);
    g_settings.monstersOff = 1;
    int noEgg = ready(EGG);
    EXPECT_EQ(5, spriteArray[noEgg].statnum);
    // The seed still stands one draw after 5, from the first egg. If the monsters-off test came
    // after the draw, a game without monsters would run through a different random sequence.
    EXPECT_EQ(seedAfter(5, 1), g_randomSeed) << "a removed egg draws nothing";
    g_settings.monstersOff = 0;

    // The pipe bomb belongs to its thrower in the first game, to itself in GT.
    int thrower = mapSprite(0, 100, 100, 0, TEDDYBEAR);
    int bomb = Spawn_Sprite(thrower, HEAVYHBOMB);
    EXPECT_EQ(thrower, spriteArray[bomb].owner);
    EXPECT_EQ(9, spriteArray[bomb].xsize);
    EXPECT_EQ(4, spriteArray[bomb].vely);
    EXPECT_EQ(0xEF, (uint8_t)spriteArray[bomb].shade);
    EXPECT_EQ(2, spriteArray[bomb].statnum);
    int coloured = ready(HEAVYHBOMB, 2);
    EXPECT_EQ(5, spriteArray[coloured].statnum) << "single player removes coloured bombs";
    selectGame(0x40);
    // The same thrower is used again, so the game kind is the one thing that differs from the
    // first bomb.
    int gtBomb = Spawn_Sprite(thrower, HEAVYHBOMB);
    EXPECT_EQ(gtBomb, spriteArray[gtBomb].owner);
}

// Items from the map and spawned: removal rules, size, shade and status; GT's own sizes.
TEST_F(SpawnActors, ItemsFromTheMapAndSpawned)
{
    struct Case
    {
        int32_t flags;
        const int32_t *tile;
        uint8_t pal;
        int16_t lotag;
        int playerCount;
        int gameType;
        // expected
        int16_t status;
        uint8_t x, y;
        uint8_t palAfter;
        // Compared just for items that stay, as are owner, shade and height.
        uint16_t cstat;
    };
    const Case cases[] = {
        {0x01, &FIRSTAID, 0, 0, 1, 0, 2, 32, 32, 0, 0},
        {0x01, &AMMO, 0, 0, 1, 0, 2, 16, 16, 0, 0},
        {0x01, &ATOMICHEALTH, 0, 0, 1, 0, 2, 32, 32, 0, 0x80},
        {0x01, &SHIELD, 3, 0, 1, 0, 5, 0, 0, 3, 0},       // coloured: network games only
        {0x01, &SHIELD, 3, 0, 2, 0, 2, 32, 32, 0, 0},     // which keep it, uncoloured
        {0x01, &JETPACK, 0, 3, 1, 0, 5, 0, 0, 0, 0},      // above the skill
        {0x01, &ACCESSCARD, 2, 3, 1, 0, 2, 32, 32, 2, 4}, // cards keep colour and flip, ignore the skill
        {0x01, &ACCESSCARD, 2, 0, 2, 0, 5, 0, 0, 2, 4},   // a network game type without 0x40 drops them
        {0x01, &ACCESSCARD, 2, 0, 2, 1, 2, 32, 32, 2, 4}, // cooperative play keeps them
        {0x40, &COLA, 0, 0, 1, 0, 2, 5, 4, 0, 0},
        {0x40, &ACCESSCARD, 1, 0, 1, 0, 2, 11, 12, 1, 4},
        {0x40, &HEATSENSOR, 0, 0, 1, 0, 2, 6, 4, 0, 0},
        {0x40, &SHOTGUNAMMO, 0, 0, 1, 0, 2, 18, 17, 0, 0},
        {0xC0, &SHOTGUNAMMO, 0, 0, 1, 0, 2, 18, 17, 0, 0x100},
        {0xC0, &MOTOAMMO, 0, 0, 1, 0, 2, 23, 23, 0, 0},
        {0x40, &MOTOAMMO, 0, 0, 1, 0, 0, 32, 32, 0, 0}, // GT without HT: no case
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        // Player count and game type are set before the item is readied because the removal rules
        // read them. The game type is an index: type 0 lacks the 0x40 bit that keeps access cards
        // in a network game, and type 1 has it.
        g_settings.playerCount = c.playerCount;
        g_settings.gameType = c.gameType;
        // Any value other than -17 would do. It separates GT items, which take the floor's shade,
        // from first-game items, which get a fixed -17.
        sectorArray[0].floorshade = 7;
        int i = mapSprite(0, 1000, 1000, -512, *c.tile);
        spriteArray[i].palnum = c.pal;
        spriteArray[i].lotag = c.lotag;
        // Every item starts out flipped, so an expected cstat of 0 shows that the set-up cleared
        // the flip, and 4 on the cards shows that it was kept.
        spriteArray[i].cstat = 0x4;
        Spawn_Sprite(-1, i);
        const Sprite &s = spriteArray[i];
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " tile " << *c.tile << " pal " << (int)c.pal
                                        << " lotag " << c.lotag << " players " << c.playerCount);
        EXPECT_EQ(c.status, s.statnum);
        EXPECT_EQ(c.x, s.xsize);
        EXPECT_EQ(c.y, s.ysize);
        EXPECT_EQ(c.palAfter, s.palnum);
        if (c.status == 2)
        {
            EXPECT_EQ(c.cstat, s.cstat);
            EXPECT_EQ(i, s.owner);
            EXPECT_EQ((c.flags & 0x40) ? 7 : -17, s.shade);
            // Heights grow downward, so a z greater than the starting -512 means the item has
            // moved down.
            EXPECT_GT(s.z, -512) << "falls toward the floor";
        }
        // The fixture's TearDown does not reset these two, so the test puts back single player
        // itself.
        g_settings.playerCount = 1;
        g_settings.gameType = 0;
    }
}

// Items dropped by another sprite are thrown upward and start on status 1, whereas map items sink
// to the floor and wait on status 2.
TEST_F(SpawnActors, SpawnedItemsRiseAndFlip)
{
    int j = mapSprite(0, 2000, 2000, -4096, TEDDYBEAR);
    // Seed 3 draws 1262, which has bit 4 set, so the boots come out mirrored with cstat 4.
    g_randomSeed = 3;
    int i = Spawn_Sprite(j, BOOTS);
    const Sprite &s = spriteArray[i];
    EXPECT_EQ(-1024, s.velz);
    // Up is negative: -4096 - 8192 is -12288, and the first move at -1024 can only take it further
    // up.
    EXPECT_LE(s.z, -4096 - 8192) << "starts 8192 above its spawner, then moves up once";
    EXPECT_EQ(drawValue(3, 1) & 4, s.cstat);
    EXPECT_EQ(1, s.statnum);
    EXPECT_EQ(seedAfter(3, 1), g_randomSeed);

    selectGame(0x40);
    int ball = Spawn_Sprite(j, BOWLINGBALLSPRITE);
    EXPECT_EQ(-4096, spriteArray[ball].z) << "the bowling ball keeps its spawner's height";
    EXPECT_EQ(0, spriteArray[ball].velz);
    EXPECT_EQ(11, spriteArray[ball].xsize);
    int bomb = Spawn_Sprite(j, TRIPBOMBSPRITE);
    EXPECT_EQ(32, spriteArray[bomb].velx);
    EXPECT_EQ(4, spriteArray[bomb].vely);
}

// Start positions: single player parks every one; a network game keeps those of its kind on status 10.
TEST_F(SpawnActors, StartPositionsByGameType)
{
    struct Case
    {
        int playerCount;
        int gameType;
        int16_t lotag;
        int16_t status;
    };
    const Case cases[] = {
        {1, 0, 0, 5},  {1, 1, 1, 5}, // single player
        {2, 0, 0, 10}, {2, 0, 1, 5}, // a game type without bit 0x20 uses the lotag-0 starts
        {2, 1, 1, 10}, {2, 1, 0, 5}, // cooperative play (bit 0x20) the lotag-1 starts
    };
    for (const Case &c : cases)
    {
        // No SetUp between cases: each one readies a new sprite and checks just that one, so
        // earlier start positions do not matter.
        g_settings.playerCount = c.playerCount;
        g_settings.gameType = c.gameType;
        int i = ready(APLAYER, 0, c.lotag);
        EXPECT_EQ(c.status, spriteArray[i].statnum) << c.playerCount << " " << c.gameType << " " << c.lotag;
        EXPECT_EQ(0, spriteArray[i].xsize);
        // The start marker is hidden and sized 0 whether it is kept or parked.
        EXPECT_EQ(0x8000, spriteArray[i].cstat);
    }
    g_settings.playerCount = 1;
    g_settings.gameType = 0;
}

// Both sprites copy their look from the player that spawns them, so the player gets an unusual
// size and shade which no default would match by chance.
TEST_F(SpawnActors, PlayerFloatAndTheDeadPlayer)
{
    int p = mapSprite(0, 1000, 1000, 0, APLAYER, 10);
    spriteArray[p].xsize = 42;
    spriteArray[p].ysize = 36;
    spriteArray[p].shade = -4;
    int dry = Spawn_Sprite(p, PLAYERONWATER);
    EXPECT_EQ(42, spriteArray[dry].xsize);
    EXPECT_EQ(36, spriteArray[dry].ysize);
    EXPECT_EQ(128, spriteArray[dry].velz);
    EXPECT_EQ(0x8000, spriteArray[dry].cstat);
    EXPECT_EQ(13, spriteArray[dry].statnum);
    // Lotag 2 marks the sector as under water. The set-up reads it at the moment of spawning, so
    // it is changed between the two spawns.
    sectorArray[0].lotag = 2;
    int wet = Spawn_Sprite(p, PLAYERONWATER);
    EXPECT_EQ(0, spriteArray[wet].cstat) << "seen under water";
    sectorArray[0].lotag = 0;

    // The dead player's colour: of the player in the spawner's yvel, player 0 for any value outside 0 to 15.
    Player_Allocate(1);
    // Two different palettes show whose colour was taken: 11 can come only from player 1, and 9 is
    // the fallback to player 0.
    g_playerState[0]->colorPalette = 9;
    g_playerState[1]->colorPalette = 11;
    // 16 is the first value past the range, and -3 lies below it; used as an index, either would
    // miss the player table. The first pair is spelled out because the list takes its element type
    // from it.
    for (auto [yvel, pal] : {std::pair<int16_t, int>{1, 11}, {16, 9}, {-3, 9}})
    {
        spriteArray[p].vely = yvel;
        int dead = Spawn_Sprite(p, BRAXLYINGDEAD);
        const Sprite &s = spriteArray[dead];
        EXPECT_EQ(pal, s.palnum) << yvel;
        EXPECT_EQ(42, s.xsize);
        EXPECT_EQ(-4, s.shade);
        EXPECT_EQ(0x101, s.cstat);
        EXPECT_EQ(1, s.extra);
        EXPECT_EQ(292, s.velx);
        EXPECT_EQ(128, s.clipdist);
        EXPECT_EQ(1, s.statnum);
    }
}

} // namespace
