// The hard-wired behaviours of the awake actors: gun ships, slime, rats, ooze, force spheres, bombs, reactors,
// cameras, targets, vehicles, respawn markers, billiard balls and the GT bowling, hens and conveyor objects.
#include "moverworld.h"

#include "conpriv.h"
#include "conscript.h"
#include "datawriter.h"
#include "demo.h"
#include "mapfile.h"
#include "network.h"
#include "samplelabels.h"
#include "sounds.h"
#include "tilelabels.h"

#include <cstdlib>
#include <vector>

using Behaviour = MoverWorld;

namespace
{
// The player's view point is put far from everything the test places.
void playerFar(PlayerState &ps)
{
    // The previous position is moved together with the current one, so the player is far off
    // whichever of the two a distance is measured from. The height is left alone: 100000 along x
    // and y is enough.
    ps.previousPosition[0] = ps.position[0] = 100000;
    ps.previousPosition[1] = ps.position[1] = 100000;
}
// Walks one status list from its head and counts the sprites whose owner field holds the index.
// The field is a plain number that outlives the owner's own sprite, so the count can be taken
// after the owner is deleted, as the gun ship test does.
int ownedBy(int owner, int16_t statnum)
{
    int n = 0;
    for (int k = spriteLists.statusHead[statnum]; k >= 0; k = spriteLists.statusNext[k])
        n += spriteArray[k].owner == owner;
    return n;
}
} // namespace

// ---- creatures ----

TEST_F(Behaviour, AGunShipWithoutLocatorsIsDeletedOnItsFirstPatrolTic)
{
    playerFar(ps0());
    const int ship = actorAt(0, 1000, 1000, -6000, RECON);
    // The hitag is the number of the locator the ship looks for next and word 5 the number its
    // path starts at. Neither 4 nor 9 has a locator here, so the search and the fallback to the
    // start both come up empty.
    spriteArray[ship].hitag = 4;
    g_actor[ship].scriptWord[5] = 9;
    tics(1);
    EXPECT_FALSE(used(ship));
}

TEST_F(Behaviour, AGunShipTakesTheLocatorsOfItsPathInTurn)
{
    playerFar(ps0());
    const int loc0 = actorAt(0, 3000, 1000, -6000, LOCATORS, 7);
    spriteArray[loc0].lotag = 0;
    const int loc1 = actorAt(0, 3000, 3000, -6000, LOCATORS, 7);
    spriteArray[loc1].lotag = 1;
    const int ship = actorAt(0, 1000, 1000, -6000, RECON);
    tics(1);
    ASSERT_TRUE(used(ship));
    // The locator flown to is kept in the ship's owner field. The hitag has already moved on to
    // the number searched for next: locator 0 is taken and 1 stands in the hitag after the same
    // tic.
    EXPECT_EQ(loc0, spriteArray[ship].owner);
    EXPECT_EQ(1, spriteArray[ship].hitag);
    EXPECT_EQ(1, g_actor[ship].scriptWord[0]);
    EXPECT_EQ(17u, g_randomSeed) << "patrolling draws nothing";
    // Arrived: the next locator, then back to the path's start in word 5.
    spriteArray[ship].x = 3000;
    spriteArray[ship].y = 1000;
    tics(1);
    EXPECT_EQ(loc1, spriteArray[ship].owner);
    EXPECT_EQ(2, spriteArray[ship].hitag);
    spriteArray[ship].x = 3000;
    spriteArray[ship].y = 3000;
    spriteArray[ship].z = -6000;
    // No locator has lotag 2, so this search falls back to the path's start and takes locator 0
    // again. The hitag is then left at 0, not advanced to 1 as after the first search.
    tics(1);
    EXPECT_EQ(loc0, spriteArray[ship].owner);
    EXPECT_EQ(0, spriteArray[ship].hitag);
}

TEST_F(Behaviour, AFallingGunShipCrashesIntoScrapAndItsRemains)
{
    for (int32_t flags : {0x01, 0x40})
    {
        selectGame(flags);
        playerFar(ps0());
        const int32_t tile = flags == 0x01 ? RECON : UFO3;
        const int32_t remains = flags == 0x01 ? PIGCOP : COW;
        // Both game kinds run in the same test, so the kill count is cleared here for the 1
        // expected below to belong to this pass.
        ps0().enemiesKilled = 0;
        const int ship = actorAt(0, 1000, 1000, -3000, tile);
        // A word 0 of -1 puts the ship straight into its fall, without having to shoot it down
        // first.
        g_actor[ship].scriptWord[0] = -1;
        int t = 0;
        // The limit of 20 tics ends the loop should the ship never crash; the check after it then
        // reports the failure instead of the test hanging.
        while (used(ship) && t++ < 20)
            tics(1);
        EXPECT_FALSE(used(ship));
        EXPECT_EQ(16, ownedBy(ship, 5)) << flags;
        EXPECT_EQ(1, countTile(remains)) << flags;
        EXPECT_EQ(1, ps0().enemiesKilled);
        // Scrap is matched to its ship by index alone, and the next ship may get the same index.
        // Left in place, these pieces and remains would be added to the counts of the second pass.
        for (int k = 0; k < MAX_SPRITES; k++)
            if (used(k) && k != player)
                A_DeleteSprite(k);
    }
}

TEST_F(Behaviour, RatsDrawByTheirGameAndDieAgainstTheSecondWall)
{
    for (int32_t flags : {0x01, 0xC0})
    {
        selectGame(flags);
        g_randomSeed = 17;
        const int rat = actorAt(0, 1000, 1000, 0, RAT);
        spriteArray[rat].ang = 100;
        // A second generator started from the same seed foretells the rat's draws. The order
        // matters: the squeak's draw, taken in the first game alone, comes before the turn and the
        // wobble, and leaving it out would shift both values.
        Draws d{17};
        if (flags == 0x01)
            d.next(); // the squeak
        const int32_t turn = d.next();
        const int32_t wobble = d.next();
        tics(1);
        EXPECT_EQ(d.seed, g_randomSeed) << flags;
        // The turn gives -15 to 16 and the wobble -6 to -3, so a rat that starts at 100 ends
        // between 79 and 113.
        EXPECT_EQ(100 + (turn & 31) - 15 + (wobble & 3) - 6, spriteArray[rat].ang) << flags;
        EXPECT_EQ(2, spriteArray[rat].velx);
        A_DeleteSprite(rat);
    }
    // Against the west wall: one turn by a draw, then gone.
    const int rat = actorAt(0, 40, 1000, 0, RAT);
    spriteArray[rat].ang = 1024;
    spriteArray[rat].velx = 400;
    tics(1);
    ASSERT_TRUE(used(rat));
    EXPECT_EQ(1, g_actor[rat].scriptWord[0]);
    // The first contact left word 0 at 1 and turned the rat. It is put back at the same spot,
    // heading west again at speed 400, so that the next tic is a second contact.
    spriteArray[rat].x = 40;
    spriteArray[rat].ang = 1024;
    spriteArray[rat].velx = 400;
    tics(1);
    EXPECT_FALSE(used(rat));
}

TEST_F(Behaviour, OozeStretchesBetweenFloorAndCeiling)
{
    // The height sets both sizes. The y size is height / 512, at most 255: 40000 gives 78 and
    // 200000 gives 390, cut to 255. The x size fits 25 less half the y size, at least 8: 16384
    // gives 32 and 25 - 16 = 9, while 40000 would give -14 and stays at 8.
    const struct
    {
        int32_t height;
        uint8_t x, y;
    } cases[] = {{16384, 9, 32}, {8192, 17, 16}, {2048, 23, 4}, {40000, 8, 78}, {200000, 8, 255}};
    for (const auto &c : cases)
    {
        sectorArray[0].ceilingz = -c.height;
        const int ooz = actorAt(0, 1000, 1000, -100, OOZ);
        // The tile gets a script so that the untouched word 0 below means something: without one,
        // the word would stay 0 whether or not the behaviour runs scripts.
        giveScript(OOZ);
        tics(1);
        EXPECT_EQ(c.x, spriteArray[ooz].xsize) << c.height;
        EXPECT_EQ(c.y, spriteArray[ooz].ysize) << c.height;
        EXPECT_EQ(0, spriteArray[ooz].z);
        EXPECT_EQ(0, g_actor[ooz].scriptWord[0]) << "no script";
        A_DeleteSprite(ooz);
    }
}

TEST_F(Behaviour, AForceSphereSpawnsItsShellAndScattersItWhenBroken)
{
    const int sphere = actorAt(0, 2000, 2000, -8000, FORCESPHERE);
    tics(1);
    EXPECT_EQ(1, spriteArray[sphere].vely);
    EXPECT_EQ(128, ownedBy(sphere, 5));
    int child = -1;
    // One piece of the shell is picked out by its heading of 128 and its vertical speed, the sine
    // at step 640 of a 2048 step circle. Its forward speed is the sine a quarter circle (512
    // steps) further on, at 1152, which is negative.
    for (int k = spriteLists.statusHead[5]; k >= 0; k = spriteLists.statusNext[k])
        if (spriteArray[k].owner == sphere && spriteArray[k].ang == 128 && spriteArray[k].velz == (SineTable[640] >> 5))
            child = k;
    ASSERT_GE(child, 0);
    EXPECT_EQ(385, spriteArray[child].cstat);
    EXPECT_EQ(64, spriteArray[child].clipdist);
    EXPECT_EQ(SineTable[(640 + 512) & 2047] >> 9, spriteArray[child].velx);
    const uint32_t seed = g_randomSeed;
    tics(1);
    EXPECT_EQ(seed, g_randomSeed) << "nothing until the eleventh hit";
    // Word 2 holds the hits taken. The breaking tic gives each of the 128 children one draw and
    // sets word 3 to 64; the sphere then lasts 63 more tics and is deleted on the 64th.
    g_actor[sphere].scriptWord[2] = 11;
    tics(1);
    EXPECT_EQ(seedAfter(seed, 128), g_randomSeed) << "one draw per child";
    EXPECT_EQ(64, g_actor[sphere].scriptWord[3]);
    tics(63);
    EXPECT_TRUE(used(sphere));
    tics(1);
    EXPECT_FALSE(used(sphere));
}

TEST_F(Behaviour, ASlimeFarFromEveryPlayerFallsAsleep)
{
    playerFar(ps0());
    const int slime = actorAt(0, 2000, 2000, 0, GREENSLIME);
    // Status 1 is awake and 2 asleep. With the player out of reach the slime stays awake for 1536
    // tics, falls asleep on the next one, and its timer is back at 0 for the next waking.
    tics(1536);
    EXPECT_EQ(1, spriteArray[slime].statnum);
    tics(1);
    EXPECT_EQ(2, spriteArray[slime].statnum);
    EXPECT_EQ(0, g_actor[slime].sleepTimer);
}

TEST_F(Behaviour, AFrozenSlimeShattersOnlyUnderOtherHits)
{
    playerFar(ps0());
    const int slime = actorAt(0, 2000, 2000, 0, GREENSLIME);
    g_actor[slime].scriptWord[0] = -5;
    spriteArray[slime].extra = 10;
    // Word 0 at -5 is the frozen state. Another freezing hit leaves the slime in it, with the
    // frozen tile and palette still on.
    hitWith(slime, FREEZEBLAST, 0);
    tics(1);
    ASSERT_TRUE(used(slime));
    EXPECT_EQ(-5, g_actor[slime].scriptWord[0]);
    EXPECT_EQ(GREENSLIME + 2, spriteArray[slime].picnum);
    EXPECT_EQ(1, spriteArray[slime].palnum);
    // The strength is still 10 against a hit of 5, so shattering does not wait for the strength to
    // run out. The glass is spread over three neighbouring tiles and its total of 17 is what is
    // checked.
    hitWith(slime, RPG, 5);
    tics(1);
    EXPECT_FALSE(used(slime));
    EXPECT_EQ(17, countTile(GLASSPIECES) + countTile(GLASSPIECES + 1) + countTile(GLASSPIECES + 2));
    EXPECT_EQ(1, ps0().enemiesKilled);
}

TEST_F(Behaviour, ASlimeEatingAVictimThatIsGoneGoesBackToShrinking)
{
    playerFar(ps0());
    // Three ways for a victim to be gone: no index at all, an index past the end of the sprite
    // array, and an index in range whose sprite is not in use. Each must be noticed before the
    // victim's record is used.
    for (int32_t victim : {-1, 20000, 700})
    {
        const int slime = actorAt(0, 2000, 2000, 0, GREENSLIME);
        g_actor[slime].scriptWord[0] = -2;
        g_actor[slime].scriptWord[5] = victim;
        tics(1);
        ASSERT_TRUE(used(slime));
        EXPECT_EQ(-1, g_actor[slime].scriptWord[0]) << victim;
        EXPECT_EQ(-1, g_actor[slime].scriptWord[5]);
        A_DeleteSprite(slime);
    }
}

// ---- explosives ----

TEST_F(Behaviour, ABombLandingOnAFloorBouncesThreeTimes)
{
    playerFar(ps0());
    const int bomb = actorAt(0, 2000, 2000, -2000, HEAVYHBOMB);
    spriteArray[bomb].owner = (int16_t)bomb;
    std::vector<int32_t> bounces;
    for (int t = 0; t < 300; t++)
    {
        // The vely field counts the bounces, so a change over one tic marks a bounce and velz is
        // then the fresh upward speed. It fits -256 * (4 - bounces so far): -1024, -768, then
        // -512, after which the bomb settles 256 units above the floor.
        const int16_t before = spriteArray[bomb].vely;
        tics(1);
        if (spriteArray[bomb].vely != before)
            bounces.push_back(spriteArray[bomb].velz);
    }
    EXPECT_EQ((std::vector<int32_t>{-1024, -768, -512}), bounces);
    EXPECT_EQ(3, spriteArray[bomb].vely);
    EXPECT_EQ(-256, spriteArray[bomb].z) << "at rest on the floor";
}

TEST_F(Behaviour, ABombRestingInWaterSinksWithOneSplash)
{
    playerFar(ps0());
    sectorArray[0].lotag = 1;
    const int bomb = actorAt(0, 2000, 2000, 0, HEAVYHBOMB);
    spriteArray[bomb].owner = (int16_t)bomb;
    // A sector lotag of 1 makes the floor a water surface. The bomb sinks 8192 units below its
    // usual resting height of -256, and word 5 stays at 1 to hold back a second splash.
    tics(3);
    EXPECT_EQ(1, countTile(WATERSPLASH2));
    EXPECT_EQ(1, g_actor[bomb].scriptWord[5]);
    EXPECT_EQ(-256 + 8192, spriteArray[bomb].z);
    tics(5);
    EXPECT_EQ(1, countTile(WATERSPLASH2)) << "one splash only";
}

TEST_F(Behaviour, APlayersBombExplodesTheTicAfterTheRemoteIsSetOff)
{
    // The owner's yvel names the player: 0 when outside 0 to 15, negative ones too.
    for (int16_t ownerYvel : {0, -3, 40})
    {
        // All three values have to lead to player 0, since only that player's bombOut is changed
        // below. Using -3 or 40 directly as an index would reach outside the players.
        spriteArray[player].vely = ownerYvel;
        ps0().bombOut = 1;
        const int bomb = actorAt(0, 2000, 2000, 0, HEAVYHBOMB);
        spriteArray[bomb].owner = (int16_t)player;
        spriteArray[bomb].extra = 40;
        spriteArray[bomb].vely = 3;
        tics(5);
        EXPECT_EQ(0, g_actor[bomb].scriptWord[4]) << ownerYvel;
        // Clearing bombOut is what sets the bomb off. The first tic sets word 4, the second makes
        // the blast and shrinks the bomb to nothing, and 19 more bring it to its deletion.
        ps0().bombOut = 0;
        tics(1);
        EXPECT_EQ(1, g_actor[bomb].scriptWord[4]);
        EXPECT_EQ(0, countTile(EXPLOSION2));
        tics(1);
        EXPECT_EQ(1, countTile(EXPLOSION2)) << ownerYvel;
        EXPECT_EQ(0, spriteArray[bomb].ysize);
        tics(19);
        EXPECT_FALSE(used(bomb)) << "not its own owner: deleted";
        // The list is searched afresh after each deletion, as a deleted sprite's link can no
        // longer be followed. The next pass counts on starting without blasts.
        for (int k = firstOfTile(EXPLOSION2); k >= 0; k = firstOfTile(EXPLOSION2))
            A_DeleteSprite(k);
    }
    spriteArray[player].vely = 0;
}

TEST_F(Behaviour, AMortarShellExplodesOnContactOrNearAPlayer)
{
    // Word 3 is the fuse. From the player at x 3000 the shell at 1800 is 1200 away and stays
    // unlit, while the one at 2400 is 600 away and lights. The last is 2700 away, too far for the
    // player to matter, but flies west into the wall.
    const struct
    {
        int32_t x;
        int16_t xvel;
        int16_t ang;
        int32_t fused;
    } cases[] = {{1800, 0, 0, 0}, {2400, 0, 0, 1}, {300, 1200, 1024, 1}};
    for (const auto &c : cases)
    {
        // Level with the shell's view height, so that the distance is the plane's.
        ps0().previousPosition[0] = ps0().position[0] = 3000;
        ps0().previousPosition[1] = ps0().position[1] = 3000;
        ps0().previousPosition[2] = ps0().position[2] = -14336;
        const int shell = actorAt(0, c.x, 3000, -7168, MORTER);
        spriteArray[shell].ang = c.ang;
        spriteArray[shell].velx = c.xvel;
        spriteArray[shell].vely = 3;
        tics(1);
        EXPECT_EQ(c.fused, g_actor[shell].scriptWord[3]) << c.x;
        A_DeleteSprite(shell);
    }
}

TEST_F(Behaviour, AnOwnBombRespawnsOnceWithItemRespawn)
{
    playerFar(ps0());
    g_settings.respawnItems = 1;
    g_markerRespawnTime = 30;
    const int bomb = actorAt(0, 2000, 2000, 0, HEAVYHBOMB);
    spriteArray[bomb].owner = (int16_t)bomb;
    spriteArray[bomb].extra = 10;
    spriteArray[bomb].vely = 3;
    hitWith(bomb, RPG, 1);
    g_actor[bomb].hitOwner = (int16_t)bomb;
    // The blast on the second tic, the wait from the 21st.
    tics(22);
    ASSERT_TRUE(used(bomb));
    EXPECT_EQ(0x8000, spriteArray[bomb].cstat);
    EXPECT_EQ(9, spriteArray[bomb].ysize);
    EXPECT_EQ(1, countTile(RESPAWNMARKERRED) + countTile(RESPAWNMARKERYELLOW) + countTile(RESPAWNMARKERGREEN));
    // The wait starts at 30 on the 21st tic, so the 22nd leaves 29. Another 28 tics leave 1, with
    // the bomb still hidden, and the one after that brings it back.
    EXPECT_EQ(29, g_actor[bomb].scriptWord[2]);
    tics(28);
    EXPECT_EQ(0x8000, spriteArray[bomb].cstat);
    tics(1);
    EXPECT_EQ(257, spriteArray[bomb].cstat);
    EXPECT_EQ(1, countTile(TRANSPORTERSTAR));
    const int blasts = countTile(EXPLOSION2);
    // Forty tics are well beyond the two that led to the first blast, so a hit or fuse left over
    // from before the respawn would show here.
    tics(40);
    EXPECT_TRUE(used(bomb)) << "a respawned bomb waits for a new fuse";
    EXPECT_EQ(blasts, countTile(EXPLOSION2));
}

// ---- machines and props ----

TEST_F(Behaviour, AReactorHitHardExplodesOverTwentyTicsThenBurnsOut)
{
    playerFar(ps0());
    const int reactor = actorAt(0, 2000, 2000, 0, REACTOR);
    const int spark = actorAt(0, 2100, 2000, 0, REACTORSPARK, 0);
    const int effector = actorAt(0, 2200, 2000, 0, SECTOREFFECTOR, 3);
    spriteArray[effector].lotag = 1;
    spriteArray[reactor].extra = 5;
    hitWith(reactor, RPG, 10);
    const uint32_t seed = g_randomSeed;
    // Word 1 counts the tics of the explosion: 1 here, 20 after the next 19. The 21st tic sets
    // word 4 and the 22nd changes the tile to the burnt one.
    tics(1);
    EXPECT_EQ(1, g_actor[reactor].scriptWord[1]);
    EXPECT_EQ(seedAfter(seed, 32 * 7), g_randomSeed) << "32 scrap pieces";
    tics(19);
    EXPECT_EQ(20, g_actor[reactor].scriptWord[1]);
    EXPECT_EQ(0, spriteArray[reactor].z) << "the height is put back each tic";
    EXPECT_EQ(REACTOR, spriteArray[reactor].picnum);
    tics(1);
    EXPECT_EQ(1, g_actor[reactor].scriptWord[4]);
    tics(1);
    EXPECT_EQ(REACTORBURNT, spriteArray[reactor].picnum);
    const uint32_t after = g_randomSeed;
    tics(5);
    EXPECT_EQ(after, g_randomSeed) << "a burnt reactor stays inert";
    (void)spark;
    (void)effector;
}

TEST_F(Behaviour, AReactorInASectorWithoutHeightSkipsItsHeightDraw)
{
    playerFar(ps0());
    for (int32_t ceiling : {-8192, 0})
    {
        // The floor is at 0, so a ceiling of 0 leaves no height to draw within. The expected draws
        // are 1 + 16 * 7 = 113 under the ceiling at -8192 and 112 without height.
        sectorArray[0].ceilingz = ceiling;
        const int reactor = actorAt(0, 2000, 2000, 0, REACTOR2);
        g_actor[reactor].scriptWord[1] = 5;
        const uint32_t seed = g_randomSeed;
        tics(1);
        EXPECT_EQ(seedAfter(seed, (ceiling != 0 ? 1 : 0) + 16 * 7), g_randomSeed) << ceiling;
        EXPECT_EQ(0, spriteArray[reactor].z);
        A_DeleteSprite(reactor);
    }
}

TEST_F(Behaviour, CamerasSweepByTheirHitag)
{
    const int sweeping = actorAt(0, 2000, 2000, -4000, CAMERA1);
    spriteArray[sweeping].hitag = 16;
    spriteArray[sweeping].ang = 1000;
    const int still = actorAt(0, 2200, 2000, -4000, CAMERA1);
    spriteArray[still].ang = 1000;
    // With a hitag of 16 the round takes seven tics: one step of 8 up, four down, two up. The
    // eighth tic goes up by 16, from 992 to 1008, and so starts the next round at the same angle,
    // without drift.
    const int16_t angles[10] = {1008, 1000, 992, 984, 976, 984, 992, 1008, 1000, 992};
    for (int16_t want : angles)
    {
        tics(1);
        EXPECT_EQ(want, spriteArray[sweeping].ang);
        EXPECT_EQ(1000, spriteArray[still].ang);
    }
}

TEST_F(Behaviour, ADestructibleCameraBreaksUnderAHit)
{
    for (int32_t destructible : {0, 1})
    {
        // The loop value is both the setting and the expected word 0: the same hit leaves a camera
        // whole at 0 and breaks it into five pieces at 1.
        g_camerasDestructible = destructible;
        const int camera = actorAt(0, 2000, 2000, -4000, CAMERA1);
        spriteArray[camera].extra = 10;
        hitWith(camera, RPG, 5);
        tics(1);
        EXPECT_EQ(destructible, g_actor[camera].scriptWord[0]);
        EXPECT_EQ(destructible ? 5 : 0, ownedBy(camera, 5));
        A_DeleteSprite(camera);
    }
    g_camerasDestructible = 0;
}

TEST_F(Behaviour, RespawnMarkersChangeColourThenVanish)
{
    // With a time of 128 the marker turns yellow on reaching half, at 64, but green only once past
    // three quarters, at 97 and not at 96. It is still there at 128 and gone at 129.
    g_markerRespawnTime = 128;
    const int marker = actorAt(0, 2000, 2000, 0, RESPAWNMARKERRED);
    const struct
    {
        int at;
        int32_t tile;
    } steps[] = {{63, RESPAWNMARKERRED},
                 {64, RESPAWNMARKERYELLOW},
                 {96, RESPAWNMARKERYELLOW},
                 {97, RESPAWNMARKERGREEN},
                 {128, RESPAWNMARKERGREEN}};
    int done = 0;
    for (const auto &s : steps)
    {
        // The table holds tics since the marker was placed, so each step runs just the difference:
        // 63, 1, 32, 1 and 31.
        tics(s.at - done);
        done = s.at;
        ASSERT_TRUE(used(marker));
        EXPECT_EQ(s.tile, spriteArray[marker].picnum) << "tic " << s.at;
    }
    tics(1);
    EXPECT_FALSE(used(marker));
}

TEST_F(Behaviour, ABilliardBallBehindANearerOneIsNotStruck)
{
    ps0().previousPosition[0] = ps0().position[0] = 1000;
    ps0().previousPosition[1] = ps0().position[1] = 1000;
    ps0().angle = 0;
    ps0().toggleKeyFlag = 1;
    g_player[0].input->bits = 0x20000000;
    const int far = actorAt(0, 2200, 1000, 0, QUEBALL);
    const int near = actorAt(0, 1700, 1000, 0, STRIPEBALL);
    tics(1);
    EXPECT_EQ(0, spriteArray[far].velx);
    EXPECT_EQ(140, spriteArray[near].velx);
    EXPECT_EQ(2, ps0().toggleKeyFlag);
    // With the nearer ball gone, the far one is struck from the same 1200 units, which shows that
    // it was blocked before and not out of reach. The key flag went to 2 with the first stroke and
    // must be 1 again for another. Palette 12 gives 164 in place of 140.
    A_DeleteSprite(near);
    spriteArray[far].palnum = 12;
    ps0().toggleKeyFlag = 1;
    tics(1);
    EXPECT_EQ(164, spriteArray[far].velx);
    g_player[0].input->bits = 0;
}

TEST_F(Behaviour, AShootingTargetStandsUpAgainAfterSixtyTics)
{
    const int target = actorAt(0, 2000, 2000, -4000, TARGET);
    spriteArray[target].cstat = 401;
    spriteArray[target].extra = 1;
    hitWith(target, RPG, 1);
    tics(1);
    EXPECT_EQ(160, spriteArray[target].cstat);
    // The target lies down with cstat 160 for 60 tics after the hit; on the 61st its old cstat and
    // its strength of 1 return, ready for the next shot.
    tics(60);
    EXPECT_EQ(160, spriteArray[target].cstat);
    tics(1);
    EXPECT_EQ(401, spriteArray[target].cstat);
    EXPECT_EQ(1, spriteArray[target].extra);
}

TEST_F(Behaviour, ACrashingHelicopterGoesUpInFlamesAtTic209)
{
    const int heli = actorAt(0, 2000, 2000, -8000, HELECOPT);
    // 208 tics with a blast on every fourth make 52. The next tic deletes the helicopter and
    // starts the earthquake.
    tics(208);
    ASSERT_TRUE(used(heli));
    EXPECT_EQ(52, countTile(EXPLOSION2)) << "one every fourth tic";
    tics(1);
    EXPECT_FALSE(used(heli));
    EXPECT_EQ(16, g_earthquakeTime);
}

TEST_F(Behaviour, GtConveyorObjectsNeedTheSwitchFlag)
{
    selectGame(0x40);
    for (int32_t tile :
         {GTTILE3120, GTTILE3122, GTTILE3123, GTTILE3124, GTTILE3132, GTTILE3190, GTTILE3191, GTTILE3192})
    {
        giveScript(tile);
        // The flag is read as the object runs: at 0 the object is deleted on its first tic, at 1
        // it stays and its script runs, which leaves the 1 in word 0.
        g_gtSwitchFlag = 0;
        const int gone = actorAt(0, 2000, 2000, -4000, tile);
        tics(1);
        EXPECT_FALSE(used(gone)) << tile;
        g_gtSwitchFlag = 1;
        const int kept = actorAt(0, 2000, 2000, -4000, tile);
        tics(1);
        EXPECT_TRUE(used(kept)) << tile;
        EXPECT_EQ(1, g_actor[kept].scriptWord[0]) << tile;
        A_DeleteSprite(kept);
    }
}

TEST_F(Behaviour, GtHenStandsHatchAndBallsComeToRest)
{
    selectGame(0x40);
    const int stand = actorAt(0, 2000, 2000, 0, HENSTAND + 1);
    // The lotag is the stand's countdown: at 3 it is still there after two tics and has become a
    // hen after the third. The ball has no speed, so it is replaced by its resting sprite within
    // the first two.
    spriteArray[stand].lotag = 3;
    const int ball = actorAt(0, 1000, 1000, 0, BOWLINGBALL);
    tics(2);
    EXPECT_TRUE(used(stand));
    EXPECT_FALSE(used(ball));
    EXPECT_EQ(1, countTile(BOWLINGBALLSPRITE));
    tics(1);
    EXPECT_FALSE(used(stand));
    EXPECT_EQ(1, countTile(HEN));
}

TEST_F(Behaviour, GtRestingHenStandsAreClearedWhileADemoPlays)
{
    selectGame(0x40);
    giveScript(HENSTAND);
    for (int32_t handle : {-1, 3})
    {
        // A negative handle means that no demo plays; 3 stands for any open one. The handle is
        // global and is set back to -1 after the loop.
        g_demoPlaybackHandle = handle;
        const int stand = actorAt(0, 2000, 2000, 0, HENSTAND);
        spriteArray[stand].lotag = 50;
        tics(1);
        EXPECT_EQ(handle < 0, used(stand)) << handle;
        if (used(stand))
        {
            EXPECT_EQ(1, g_actor[stand].scriptWord[0]) << "its script runs";
            A_DeleteSprite(stand);
        }
    }
    g_demoPlaybackHandle = -1;
}

TEST_F(Behaviour, HtParkedBikesSitBelowTheWaterSurface)
{
    selectGame(0xC0);
    sectorArray[1].lotag = 1;
    const int bike = actorAt(1, 6000, 2000, 2048, EMPTYBIKE);
    const int boat = actorAt(1, 6500, 2000, 2048, EMPTYBOAT);
    tics(1);
    // Heights grow downwards, so adding 4096 puts the bike below the water surface, while taking
    // off 256 keeps the boat just above it.
    EXPECT_EQ(g_actor[bike].floorZ + 4096, spriteArray[bike].z);
    EXPECT_EQ(g_actor[boat].floorZ - 256, spriteArray[boat].z) << "a boat rests on the floor";
}

// ---- the sample data ----

TEST_F(Behaviour, TheSampleLevelsMachinesRunInEveryGameKind)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        // GoogleTest calls this once per test; calling it again gives each game kind a fresh
        // world, without the sprites and lists of the kind before.
        SetUp();
        selectGame(kind.gameFlags);
        datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleLevelMap(kind.kind));
        WorldPosition start;
        int16_t angle, sector;
        ASSERT_EQ(0, mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "sample7.map", MAP_LOAD_NO_EXTRAS, &start,
                                       &angle, &sector))
            << kind.name;
        // Loading fills in the map's sprite records; this pass then starts each used one as an
        // actor. The player is added afterwards, so its sprite does not go through the loop.
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
                Spawn_Sprite(-1, i);
        player = addPlayer(0, sector, start.x, start.y, start.z);
        SCOPED_TRACE(kind.name);
        const int bomb = firstOfTile(HEAVYHBOMB), reactor = firstOfTile(REACTOR), camera = firstOfTile(CAMERA1),
                  marker = firstOfTile(RESPAWNMARKERRED);
        // The map's bomb and reactor sleep until a player comes near; here they are woken at once.
        for (int i : {bomb, reactor, camera, marker})
        {
            ASSERT_GE(i, 0);
            if (spriteArray[i].statnum == 2)
                spriteChangeStatus(i, 1);
            EXPECT_EQ(1, spriteArray[i].statnum) << "tile " << spriteArray[i].picnum;
        }
        const int16_t cameraAngle = spriteArray[camera].ang;
        tics(1);
        EXPECT_EQ((cameraAngle + 8) & 2047, spriteArray[camera].ang & 2047);
        // Together with the tic above this is one more than the marker's time, which is when it
        // vanishes.
        tics(g_markerRespawnTime);
        EXPECT_FALSE(used(marker)) << "the marker's time has run";
        EXPECT_EQ(REACTOR, spriteArray[reactor].picnum);
        // The Tez game's pipe bomb burns down its strength and goes off by itself.
#if THORNVEL_GL
        const bool tez = false;
#else
        const bool tez = (GameFlags & GAMEBIT_TEZ) != 0;
#endif
        if (tez)
        {
            EXPECT_FALSE(used(bomb));
            EXPECT_GE(countTile(EXPLOSION2), 1);
        }
        else
        {
            EXPECT_TRUE(used(bomb));
            EXPECT_EQ(8, g_actor[bomb].scriptWord[0]) << "the bomb counted its first tics";
        }
    }
}

TEST_F(Behaviour, TheSampleDroneReachesTheTailAndRunsItsScript)
{
    // The two names are defined with the numbers of the C++ labels, so the script and the checks
    // below mean the same values.
    const std::string text = datawriter::defsConText(datawriter::GameKind::Brax) + "\ndefine DRON_RECOG " +
                             std::to_string(DRON_RECOG) + "\ndefine SQUISHED " + std::to_string(SQUISHED) + "\n" +
                             datawriter::sampleActorScript();
    // The compiler replaces the script it finds; the fixture's own words are not its to free.
    g_script = nullptr;
    g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
    ASSERT_EQ(0, Con_CompileFromText("GAME.CON", text.data(), (int32_t)text.size()));
    GameTiles_InitIdMap();
    GameTiles_SetDefaultFlags();
    // The player and the drone share y 3000, with the player at the smaller x. The drone must
    // therefore turn to face due west, angle 1024, half of the 2048 step circle.
    spriteArray[player].x = 1024;
    spriteArray[player].y = 3000;
    ps0().previousPosition[0] = ps0().position[0] = 1024;
    ps0().previousPosition[1] = ps0().position[1] = 3000;
    const int drone = actorAt(0, 3500, 3000, -8192, DRONE);
    spriteArray[drone].extra = 30;
    g_actor[drone].ceilingZ = -32768;
    tics(1);
    EXPECT_EQ(0x201, spriteArray[drone].hitag) << "the script chose its move";
    EXPECT_EQ(1024, spriteArray[drone].ang) << "and faced the player";
    EXPECT_NE(0, g_actor[drone].scriptWord[4]) << "an action";
    // The compiled script belongs to this test. The pointer is cleared after the release so that
    // nothing run later uses or frees it again.
    free(g_script);
    g_script = nullptr;
}
