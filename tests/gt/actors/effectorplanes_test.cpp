// Floor and ceiling movers: explosive moves, the reactor piston, warp elevators, incremental and dropping planes,
// the ceiling an explosion lowers, teeth doors, pistons, waves and their tilt, rise-and-fall planes, the crusher.
#include "effectorworld.h"

#include "sectors.h"
#include "spawn.h"

#include <vector>

namespace
{

// Each test builds a small room, places an effector, sets its script words by hand and then runs
// single tics against exact heights. Z grows downward, so a negative step raises a plane. The two
// helpers add what those checks need: the number of random draws a spawn costs and a count of
// sprites by tile.
struct Planes : EffectorWorld
{
    // The draws a spawn of the tile at the sprite takes; the spawned sprite is removed again.
    static int spawnDraws(int at, int32_t tile)
    {
        // The seed is saved first because the probe is a real spawn that moves the global
        // generator on.
        const uint32_t seed = g_randomSeed;
        const int j = Spawn_Sprite(at, tile);
        const int n = drawsBetween(seed, g_randomSeed);
        if (j >= 0)
            A_DeleteSprite(j);
        // Restoring the seed after the deletion hides the probe from the generator, so the next
        // run draws the same numbers as if nothing had been spawned.
        g_randomSeed = seed;
        return n;
    }

    // Walks one status list only and counts the tiles from lo to hi, both ends included; a sprite
    // on another list is not seen, so callers must name the right status.
    static int countTiles(int status, int32_t lo, int32_t hi)
    {
        int n = 0;
        for (int i = spriteLists.statusHead[status]; i >= 0; i = spriteLists.statusNext[i])
            n += spriteArray[i].picnum >= lo && spriteArray[i].picnum <= hi;
        return n;
    }
};

TEST_F(Planes, ExplosiveMoveRunsOnceSetOffThrowsScrapAndEnds)
{
    buildRoomWithInner(3072, 5120);
    // Bit 1 is set beforehand so that the toggle on the first tic shows as a clear bit; a second
    // toggle would set it again and fail the later check.
    sectorArray[1].ceilingflags |= 1;
    const int e = effector(1, 4096, 4096, 0, 13);
    spriteArray[e].vely = 2; // steps of 65
    // Words 0 and 1 are the goals of the ceiling and the floor.
    g_actor[e].scriptWord[0] = -8192;
    g_actor[e].scriptWord[1] = 4096;
    g_actor[e].scriptWord[3] = 1;
    run(5);
    EXPECT_EQ(sectorArray[1].floorz, 0) << "nothing until word 2 is set";
    // Word 2 is both the trigger and the tic counter: set to 1 here, it reads 4 after three tics.
    g_actor[e].scriptWord[2] = 1;
    run(1);
    EXPECT_EQ(sectorArray[1].floorz, 65);
    EXPECT_EQ(sectorArray[1].ceilingz, -8192);
    EXPECT_EQ(sectorArray[1].ceilingflags & 1, 0) << "the sky is toggled once";
    run(1);
    // Taken just before the third tic, the one that throws the scrap, so that the 49 draws counted
    // belong to that tic alone.
    const uint32_t seed = g_randomSeed;
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[2], 4);
    EXPECT_EQ(countTiles(5, SCRAP6, SCRAP6 + 15), 7);
    EXPECT_EQ(drawsBetween(seed, g_randomSeed), 49) << "seven draws for each of 7 pieces";
    EXPECT_EQ(sectorArray[1].ceilingflags & 1, 0);
    // This makes 255 tics since the trigger. 63 steps of 65 bring the floor to 4095, and the next
    // one would overshoot, so it is held at 4096 for the rest of the effector's life.
    run(252);
    EXPECT_FALSE(isFree(e));
    EXPECT_EQ(sectorArray[1].floorz, 4096);
    run(1);
    EXPECT_TRUE(isFree(e)) << "256 tics after it was set off";
}

TEST_F(Planes, ExplosiveMoveAtAngle512MovesOnlyTheNearerPlane)
{
    buildRoomWithInner(3072, 5120, -8192, 0);
    const int e = effector(1, 4096, 4096, -7000, 13);
    spriteArray[e].vely = 2;
    spriteArray[e].ang = 512;
    // The effector at -7000 is 1192 away from the ceiling at -8192 and 7000 away from the floor at
    // 0. The test sets the owner itself to record that choice.
    spriteArray[e].owner = 1; // nearer the ceiling
    g_actor[e].scriptWord[0] = -16384;
    g_actor[e].scriptWord[1] = 0;
    g_actor[e].scriptWord[2] = 1;
    // Four tics go past the third, on which the mover of the test above throws its scrap, so the
    // zero count below means something.
    run(4);
    EXPECT_EQ(sectorArray[1].ceilingz, -8192 - 4 * 65);
    EXPECT_EQ(sectorArray[1].floorz, 0);
    EXPECT_EQ(countTiles(5, SCRAP6, SCRAP6 + 15), 0) << "no scrap at angle 512";
}

TEST_F(Planes, ReactorPistonPumpsWhileItsReactorStands)
{
    // The case with the reactor runs first, so the sprite lists are set up anew each round to keep
    // that reactor out of the second one.
    for (bool reactor : {true, false})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -8192, 0);
        const int e = effector(1, 4096, 4096, 0, 16);
        g_actor[e].scriptWord[3] = -8192;
        registerWalls(e);
        if (reactor)
            prop(1, 4500, 4500, 0, REACTOR);
        std::vector<int32_t> heights;
        // The loop stops once the effector is gone, which makes the length of the list part of the
        // check: two entries mean that it ended on the second tic.
        for (int t = 0; t < 4 && !isFree(e); t++)
        {
            run(1);
            heights.push_back(sectorArray[1].ceilingz);
        }
        if (reactor)
        {
            // From -8192 the first tic lifts the ceiling by 512, and the following ones lower it
            // by 1024 each.
            EXPECT_EQ(heights, (std::vector<int32_t>{-8704, -7680, -6656, -5632}));
            EXPECT_EQ(spriteArray[e].shade, 1);
            EXPECT_EQ(g_actor[e].scriptWord[2], 128);
        }
        else
        {
            // The first tic still makes its step of 512; the second ends the effector without
            // moving the ceiling.
            EXPECT_EQ(heights, (std::vector<int32_t>{-8704, -8704}));
            EXPECT_TRUE(isFree(e)) << "without a reactor the piston ends";
        }
    }
}

// A warp elevator moves its sector and riders by word 0 x (yvel << 2) and, armed, hands its riders over to the
// partner elevator of the next sector group.
TEST_F(Planes, WarpElevatorCarriesAndHandsOverItsRiders)
{
    WorldBuilder b;
    b.sector(WorldBuilder::box(0, 0, 2048, 2048), -16384, 0);
    b.sector(WorldBuilder::box(8192, 0, 10240, 2048), -40000, -24000);
    sectorArray[0].hitag = 5;
    sectorArray[1].hitag = 4;
    // Both elevators are type 17 with hitag 9 and stand 8192 apart in x, which is the shift the
    // riders take at the hand-over.
    const int a = effector(0, 1024, 1024, 0, 17, 9);
    spriteArray[a].vely = 16; // 64 a tic
    g_actor[a].scriptWord[0] = 1;
    g_actor[a].scriptWord[2] = 1 << 20; // far from its stop
    g_actor[a].scriptWord[4] = -1 << 20;
    const int partner = effector(1, 9216, 1024, -24000, 17, 9);
    const int crate = prop(0, 500, 500, -100);
    PlayerState &ps = standingPlayer(0, 0, 1500, 1500);
    const int32_t eye = ps.position[2];

    run(1);
    EXPECT_EQ(sectorArray[0].floorz, 64);
    EXPECT_EQ(sectorArray[0].ceilingz, -16384 + 64);
    EXPECT_EQ(spriteArray[crate].z, -100 + 64);
    EXPECT_EQ(ps.position[2], eye + 64);
    EXPECT_EQ(ps.previousPosition[2], eye) << "a single-player game keeps the z before the move";
    EXPECT_EQ(g_actor[crate].floorZ, 64);
    EXPECT_EQ(spriteArray[crate].sectnum, 0) << "word 1 is 0: no hand-over";

    // Word 1 arms the hand-over and is cleared by it. The same tic first moves the platform
    // another 64, which is why 128 appears in the heights below.
    g_actor[a].scriptWord[1] = 1;
    run(1);
    EXPECT_EQ(g_actor[a].scriptWord[1], 0);
    EXPECT_EQ(spriteArray[crate].sectnum, 1);
    EXPECT_EQ(spriteArray[crate].x, 500 + 8192);
    // A rider keeps its height above the floor: the crate is at 28 over a floor at 128, 100 above
    // it, and arrives at -24100, 100 above the partner's floor at -24000.
    EXPECT_EQ(spriteArray[crate].z, -24000 - (128 - (-100 + 128)));
    EXPECT_EQ(ps.sector, 1);
    EXPECT_EQ(ps.position[0], 1500 + 8192);
    EXPECT_EQ(ps.position[2], -24000 - (128 - (eye + 128)));
    EXPECT_EQ(ps.bobOrigin[0], ps.position[0]);
    EXPECT_EQ(spriteArray[ps.spriteIndex].sectnum, 1);
    EXPECT_EQ(ps.floorZ, -24000);
    (void)partner;
}

// Incremental planes move by the sector's extra, pause every hitag tics and end at their goal; riders ride along
// outside GT only.
TEST_F(Planes, IncrementalPlaneStepsPausesAndEnds)
{
    // 0x01 selects the first game and 0x40 selects GT.
    for (int32_t game : {0x01, 0x40})
    {
        selectGame(game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 4096);
        sectorArray[1].extra = 256;
        const int e = effector(1, 4096, 4096, 0, 18, 4);
        g_actor[e].scriptWord[0] = 1;
        const int rider = prop(1, 4500, 4500, 4096);
        // With a hitag of 4, four steps of 256 take the floor from 4096 to 3072 and bring the
        // first pause.
        run(4);
        EXPECT_EQ(sectorArray[1].floorz, 3072) << "game " << game;
        EXPECT_EQ(g_actor[e].scriptWord[0], 0) << "a pause every hitag tics";
        EXPECT_EQ(spriteArray[rider].z, game == 0x01 ? 3072 : 4096) << "game " << game;
        run(3);
        EXPECT_EQ(sectorArray[1].floorz, 3072);
        // Triggered again at every pause, it rises on to the effector's z and ends there.
        for (int t = 0; t < 40 && !isFree(e); t++)
        {
            // Word 0 is set before every tic, so a pause never holds the plane up. The remaining
            // 3072 takes 12 steps; the limit of 40 only keeps a plane that never ends from hanging
            // the test.
            g_actor[e].scriptWord[0] = 1;
            run(1);
        }
        EXPECT_EQ(sectorArray[1].floorz, 0) << "the floor stops at the effector's z";
        EXPECT_TRUE(isFree(e));
    }
}

// What sets the lowering ceiling off, by game: an EXPLOSION2 (anywhere in GT, in the sector otherwise) or, in GT,
// an EXPLOSION3 in the sector.
TEST_F(Planes, CeilingDropIsSetOffByExplosions)
{
    struct Case
    {
        int32_t game;
        // Held by address and read only after selectGame, so each case uses the value the tile
        // variable has under its own game.
        const int32_t *tile;
        bool inSector;
        bool triggered;
    } cases[] = {{0x01, &EXPLOSION2, true, true}, {0x01, &EXPLOSION2, false, false}, {0x40, &EXPLOSION2, false, true},
                 {0x40, &EXPLOSION3, true, true}, {0x40, &EXPLOSION3, false, false}, {0x01, &SMALLSMOKE, true, false}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 0);
        const int e = effector(1, 4096, 4096, 0, 19, 6);
        spriteArray[e].vely = 4096;
        // An effector that has been set off becomes its own owner, so it starts from -1 to make
        // that change visible.
        spriteArray[e].owner = -1;
        // A partner of another type with the same hitag of 6, used to see that the trigger is
        // passed on.
        const int light = effector(1, 4000, 4000, 0, 12, 6);
        // A case outside the sector puts its tile at (1000, 1000) in the outer room, clear of the
        // inner square from 3072 to 5120.
        prop(c.inSector ? 1 : 0, c.inSector ? 4500 : 1000, c.inSector ? 4500 : 1000, 0, *c.tile, 5);
        run(1);
        EXPECT_EQ(g_actor[e].scriptWord[0], c.triggered ? 1 : 0) << "game " << c.game << " tile " << *c.tile;
        EXPECT_EQ(g_actor[light].scriptWord[0], c.triggered ? 1 : 0) << "its partners are switched on";
        if (c.triggered)
        {
            EXPECT_EQ(spriteArray[e].owner, e);
            // The tic that sets it off does not move the ceiling. Four steps of 4096 then cover
            // the 16384 down to the floor, and one more tic ends the effector.
            run(4);
            EXPECT_EQ(sectorArray[1].ceilingz, 0);
            EXPECT_FALSE(isFree(e));
            run(1);
            EXPECT_TRUE(isFree(e)) << "down on the floor it ends";
        }
    }
}

TEST_F(Planes, CeilingDropFreesItsForceFieldsAndEndsTheRotation)
{
    buildRoomWithInner(3072, 5120, -8192, 0);
    Wall &field = wallArray[sectorArray[1].firstwall];
    field.maskpicnum = (int16_t)BIGFORCE;
    // All eight low bits are set so that the mask shows: 0xFF & 174 clears 1, 16 and 64 and keeps
    // the others.
    field.cstat = 0xFF;
    const int e = effector(1, 4096, 4096, 0, 19, 6);
    // One step covers the full height of 8192, so the ceiling is down after the first tic and the
    // effector ends on the second.
    spriteArray[e].vely = 8192;
    g_actor[e].scriptWord[0] = 1;
    const int pivot = effector(1, 4096, 4096, 0, 1, 6);
    g_actor[pivot].scriptWord[0] = 1;
    const int rotor = effector(1, 4096, 4096, 0, 0, 6);
    spriteArray[rotor].owner = (int16_t)pivot;
    registerWalls(rotor);
    run(1);
    EXPECT_EQ(field.maskpicnum, 0);
    EXPECT_EQ(field.cstat, 0xFF & 174);
    EXPECT_EQ(wallArray[field.backwall].cstat & ~174, 0) << "and its far side";
    run(1);
    EXPECT_TRUE(isFree(e));
    // Either result is accepted, because the rotating effector may already have seen word 0 at 2
    // and ended, depending on the order in which the effectors run.
    EXPECT_TRUE(g_actor[pivot].scriptWord[0] == 2 || isFree(rotor)) << "the pivot is told to end the rotation";
}

TEST_F(Planes, DropPlaneWaitsThenFallsToItsZ)
{
    for (int16_t angle : {0, 1536})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 0);
        sectorArray[1].extra = 3;
        const int e = effector(1, 4096, 4096, -6000, 21);
        spriteArray[e].vely = 64; // 1024 a tic
        spriteArray[e].ang = angle;
        g_actor[e].scriptWord[0] = 1;
        // A reference to the plane this angle moves, so that the same checks serve both: the
        // ceiling at 1536, the floor otherwise.
        int32_t &plane = angle == 1536 ? sectorArray[1].ceilingz : sectorArray[1].floorz;
        const int32_t start = plane;
        run(3);
        EXPECT_EQ(plane, start) << "it waits the sector's extra tics";
        EXPECT_EQ(sectorArray[1].extra, 0);
        run(1);
        EXPECT_EQ(plane, start + (angle == 1536 ? 1024 : -1024)) << "angle " << angle;
        // The remaining way is no multiple of 1024 for either plane, so landing exactly on -6000
        // shows that the last step is cut short: the floor's sixth step would have reached -6144.
        run(20);
        EXPECT_EQ(plane, -6000);
        EXPECT_TRUE(isFree(e));
    }
}

TEST_F(Planes, TeethDoorStopsWithoutItsDoorsAnimation)
{
    // Word 0 names the door's sector: 0 exists but has no animation running, while 30000 and -3
    // lie outside the map and must not be used as an index.
    for (int32_t door : {0, 30000, -3})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 0);
        const int e = effector(1, 4096, 4096, 0, 22);
        g_actor[e].scriptWord[0] = door;
        g_actor[e].scriptWord[1] = 1;
        run(1);
        EXPECT_EQ(g_actor[e].scriptWord[1], 0) << "door sector " << door;
        EXPECT_EQ(sectorArray[1].ceilingz, -16384);
    }
}

// A piston runs between its top and the floor at yvel << 4; its top is word 3 in the first game and word 4 in GT.
TEST_F(Planes, PistonRunsBetweenItsTopAndTheFloor)
{
    for (int32_t game : {0x01, 0x40})
    {
        selectGame(game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -4096, 0);
        const int e = effector(1, 4096, 4096, 0, 25);
        spriteArray[e].vely = 64; // 1024 a tic
        // Words 3 and 4 trade places between the games: one holds the top of -6000, the other is
        // set to 1.
        g_actor[e].scriptWord[3] = game == 0x01 ? -6000 : 1;
        g_actor[e].scriptWord[4] = game == 0x01 ? 1 : -6000;
        std::vector<int32_t> heights;
        for (int t = 0; t < 9; t++)
        {
            run(1);
            heights.push_back(sectorArray[1].ceilingz);
        }
        // The second step would reach -6144 and is held at the top of -6000, and the eighth would
        // reach 144 and is held at the floor. Each turn takes effect on the following tic.
        EXPECT_EQ(heights, (std::vector<int32_t>{-5120, -6000, -4976, -3952, -2928, -1904, -880, 0, -1024}))
            << "game " << game;
    }
}

TEST_F(Planes, WavesRideTheSineAndTiltOnlyFourWalledSectors)
{
    // A strip of three sectors: 3, 4 and 5 walls, each with a neighbour across its third wall.
    WorldBuilder b;
    b.sector({{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}}, -16384, 0);
    b.sector({{0, 2048}, {2048, 2048}, {1024, 4096}}, -16384, 0);
    b.sector({{2048, 0}, {4096, 0}, {4096, 2048}, {2048, 2048}}, -16384, 1000);
    b.link();
    // Sector 0's third wall (2048, 2048) -> (0, 2048) opens into sector 1; sector 1's third wall into nothing.
    const int e = effector(0, 1024, 1024, 0, 29);
    spriteArray[e].vely = 32767;
    spriteArray[e].hitag = 448; // 512 after the first step
    run(1);
    EXPECT_EQ(spriteArray[e].hitag, 512);
    // An angle of 512 is a quarter of the 2048-unit turn, where the sine peaks at 16384, so the
    // floor stands at 16384 * 32767 >> 12 = 131068.
    EXPECT_EQ(sectorArray[0].floorz, (int32_t)(((int64_t)16384 * 32767) >> 12));
    // The neighbour's floor is moved far from sector 0's so that there is a height difference to
    // tilt towards.
    sectorArray[1].floorz = -3000;
    World_TiltWaveFloors();
    EXPECT_NE(sectorArray[0].floorslope, 0) << "four walls: tilted";
    const int three = effector(1, 1024, 2600, 0, 29);
    spriteArray[three].vely = 0;
    const int16_t before = sectorArray[1].floorslope;
    World_TiltWaveFloors();
    EXPECT_EQ(sectorArray[1].floorslope, before) << "three walls: left flat";
}

// Rise-and-fall floors and ceilings step by yvel to their goal, then wait for the next trigger.
TEST_F(Planes, FloorRiseStepsToItsGoalWithRiders)
{
    struct Case
    {
        int32_t game;
        int32_t word3;
        int tics;
        int32_t floor;
    } cases[] = {{0x01, 0, 4, -1024}, {0x01, 2, 4, -512}, {0x40, 2, 4, -1024}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 0);
        const int e = effector(1, 4096, 4096, 0, 31, 7);
        spriteArray[e].vely = 256;
        g_actor[e].scriptWord[0] = 1;
        g_actor[e].scriptWord[1] = -2048; // the raised floor
        g_actor[e].scriptWord[3] = c.word3;
        const int rider = prop(1, 4500, 4500, 0);
        PlayerState &ps = standingPlayer(0, 1, 4600, 4600);
        const int32_t eye = ps.position[2];
        run(c.tics);
        EXPECT_EQ(sectorArray[1].floorz, c.floor) << "game " << c.game << " word 3 " << c.word3;
        EXPECT_EQ(spriteArray[rider].z, c.floor);
        EXPECT_EQ(ps.position[2], eye + c.floor);
    }
    selectGame(0x01);
    spriteListsInitDefault();
    buildRoomWithInner(3072, 5120, -16384, 0);
    const int e = effector(1, 4096, 4096, 0, 31, 7);
    spriteArray[e].vely = 256;
    g_actor[e].scriptWord[0] = 1;
    g_actor[e].scriptWord[1] = -2048;
    // Eight steps of 256 cover the way to -2048; the ninth tic leaves room for the arrival to be
    // recorded.
    run(9);
    EXPECT_EQ(sectorArray[1].floorz, -2048);
    EXPECT_EQ(g_actor[e].scriptWord[0], 0) << "arrived: it waits";
    EXPECT_EQ(g_actor[e].scriptWord[2], 1) << "the next trigger lowers it";
    EXPECT_EQ(g_actor[e].scriptWord[3], 7) << "the first game waits hitag tics first";
    g_actor[e].scriptWord[0] = 1;
    // The seven waiting tics come first, then the same nine as on the way up.
    run(7 + 9);
    EXPECT_EQ(sectorArray[1].floorz, 0) << "back to the effector's z";
    EXPECT_EQ(g_actor[e].scriptWord[2], 0);
}

TEST_F(Planes, CeilingRiseClosesWithinTwoSteps)
{
    buildRoomWithInner(3072, 5120, -8192, 0);
    const int e = effector(1, 4096, 4096, -8192, 32);
    spriteArray[e].vely = 300;
    g_actor[e].scriptWord[0] = 1;
    g_actor[e].scriptWord[1] = -4096; // the lowered ceiling
    std::vector<int32_t> heights;
    for (int t = 0; t < 14; t++)
    {
        run(1);
        heights.push_back(sectorArray[1].ceilingz);
    }
    // 300 a tic; within 600 of the goal it stops where it is.
    EXPECT_EQ(heights[0], -7892);
    // Twelve steps of 300 give -4592, 496 short of the goal and so within 600. The step before, at
    // -4892, was still 796 away. The ceiling is not pulled onto the goal.
    EXPECT_EQ(heights[11], -4592);
    EXPECT_EQ(heights[12], -4592);
    EXPECT_EQ(heights[13], -4592);
    EXPECT_EQ(g_actor[e].scriptWord[0], 0);
    EXPECT_EQ(g_actor[e].scriptWord[2], 1);
    g_actor[e].scriptWord[0] = 1;
    // The way back from -4592 is 3600, exactly 12 steps, so 20 tics are ample.
    run(20);
    EXPECT_EQ(sectorArray[1].ceilingz, -8192) << "retracted onto the effector's z";
    EXPECT_EQ(g_actor[e].scriptWord[2], 0);
}

// The crusher ceiling puffs smoke while below its effector; every draw is taken in the listed order.
TEST_F(Planes, CrusherPuffsInTheListedDrawOrderAndCycles)
{
    buildRoomWithInner(3072, 5120, -16384, 0);
    const int e = effector(1, 4096, 4096, -12000, 35);
    spriteArray[e].vely = 1024;
    g_actor[e].scriptWord[4] = -16384;
    // Measured rather than written in as constants, and before the run, so that the replay below
    // stays right if a spawn's number of draws changes.
    const int smokeDraws = spawnDraws(e, SMALLSMOKE);
    const int blastDraws = spawnDraws(e, EXPLOSION2);
    run(5);
    EXPECT_EQ(sectorArray[1].ceilingz, -16384 + 5120);
    // The height is tested before the step: the fifth tic starts at -12288, still above -12000,
    // and makes no smoke although it ends at -11264.
    EXPECT_EQ(countTiles(5, SMALLSMOKE, SMALLSMOKE) + countTiles(1, SMALLSMOKE, SMALLSMOKE), 0)
        << "no smoke while the ceiling is above the effector";
    // The next tics the ceiling is below z: replay the listed draws with a copy of the generator.
    uint32_t seed = g_randomSeed;
    // This must match the game's generator step for step; a draw is the upper 16 bits of the new
    // seed, from 0 to 65535.
    auto next = [&]() { return (int32_t)((seed = seed * 27584621u + 1u) >> 16); };
    int blasts = 0;
    int16_t angle = spriteArray[e].ang;
    for (int k = 0; k < 8; k++)
    {
        // The angle builds up from puff to puff, each adding 0 to 511 to the last, so one draw out
        // of place would spoil the final value.
        angle = (int16_t)(angle + (next() & 511));
        for (int d = 0; d < smokeDraws; d++)
            next();
        // The speed draw has no check of its own, but it must be consumed or the blast test would
        // read the wrong number.
        next();
        // The shift leaves 0 to 255, so 17 values in 256 set off a blast, whose own spawn draws
        // follow at once.
        if ((next() >> 8) >= 239)
        {
            blasts++;
            for (int d = 0; d < blastDraws; d++)
                next();
        }
    }
    const int32_t ceilingBefore = sectorArray[1].ceilingz;
    run(1);
    EXPECT_GT(sectorArray[1].ceilingz, ceilingBefore);
    // Equal seeds show that the number of draws matches; the angle below also ties down their
    // order.
    EXPECT_EQ(g_randomSeed, seed) << "8 puffs: angle, smoke, speed, blast test (and the blast)";
    EXPECT_EQ(spriteArray[e].ang, angle);
    int smoke = 0, explosions = 0;
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE)
        {
            smoke += spriteArray[i].picnum == SMALLSMOKE;
            explosions += spriteArray[i].picnum == EXPLOSION2;
        }
    EXPECT_EQ(smoke, 8);
    EXPECT_EQ(explosions, blasts);
    // Down to z + 8192 it turns and goes back up four times as fast, to word 4.
    for (int t = 0; t < 40 && g_actor[e].scriptWord[0] == 0; t++)
        run(1);
    EXPECT_EQ(g_actor[e].scriptWord[0], 1);
    // The turning point is -3808; from -16384 in steps of 1024, the thirteenth step is the first
    // past it, at -3072.
    EXPECT_GT(sectorArray[1].ceilingz, -12000 + 8192);
    for (int t = 0; t < 40 && g_actor[e].scriptWord[0] == 1; t++)
        run(1);
    EXPECT_EQ(sectorArray[1].ceilingz, -16384);
    EXPECT_EQ(g_actor[e].scriptWord[0], 0);
}

TEST_F(Planes, StepEffectorFloorLandsAndRidesSprites)
{
    for (int32_t game : {0x01, 0x40})
    {
        selectGame(game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 0);
        const int e = effector(1, 4096, 4096, 0, 31, 3);
        spriteArray[e].vely = 100;
        const int still = prop(1, 4500, 4500, 0);
        const int shot = prop(1, 4400, 4400, 0, RPG, 4);
        // The third argument is the goal, and the fourth is the value word 2 takes on arrival.
        World_StepEffectorFloor(e, 1, -1000, 5, -1);
        EXPECT_EQ(sectorArray[1].floorz, -100);
        EXPECT_EQ(spriteArray[still].z, -100);
        EXPECT_EQ(g_actor[still].floorZ, -100);
        EXPECT_EQ(spriteArray[shot].z, game == 0x01 ? 0 : -100) << "the first game leaves projectiles";
        // Placed 50 short of the goal, less than one step of 100, to bring about the arrival.
        sectorArray[1].floorz = -950;
        World_StepEffectorFloor(e, 1, -1000, 5, -1);
        EXPECT_EQ(sectorArray[1].floorz, -1000) << "within yvel: set onto the goal";
        EXPECT_EQ(g_actor[e].scriptWord[2], 5);
        // On arrival the first game loads the hitag of 3 into word 3 as the wait before the next
        // move; GT leaves it at 0.
        EXPECT_EQ(g_actor[e].scriptWord[3], game == 0x01 ? 3 : 0);
    }
}

} // namespace
