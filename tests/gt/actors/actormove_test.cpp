// The clipped actor move: loose sprites and tiny enemies, clip distances, refusals and their random turns,
// vertical limits, water surfaces of stacked sectors and stacked relinking; moving forward; the floor and ceiling
// refresh with its slide off actors.
#include "physicsworld.h"

#include "convm.h"
#include "damage.h"
#include "sectorquery.h"

#include <gtest/gtest.h>

namespace
{

using MoveTest = PhysicsWorld;

// Room 0: walls 0 north, 1 east (open to room 1), 2 south, 3 west; room 1: 4 north, 5 east, 6 south, 7 west.
constexpr int32_t kRoom0West = HIT_WALL + 3;
// The hit codes in the tables are a base plus an index: HIT_WALL + 7 is wall 7, and HIT_SECTOR + 1
// is a refusal that names sector 1. A result of 0 means that nothing stopped the move.
constexpr int32_t kRoom1West = HIT_WALL + 7;

// Each row builds a new world, puts one sprite at y 2000, makes one move and compares the hit
// code, position, sector, angle and state of the random generator. The seed is compared as well as
// the angle, because an extra draw would shift the random results that come after it even if this
// actor looked right.
TEST_F(MoveTest, HorizontalRules)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        // Held as a pointer and read after selectGame, so a row uses the value the tile variable
        // has in its own game and not the one it had when the table was built.
        const int32_t *tile;
        // Status 5 takes the change whole and status 1 takes half of it: from x 4000 with a change
        // of 400 the first ends at 4400 and the second at 4200. An enemy of xsize 3 is the
        // exception in status 1, going from 100 to -300 with the whole -400.
        int16_t status;
        int32_t x, z;
        int32_t change[3];
        int16_t room1Lotag;
        // Rows are filled by position. A row that sets a late field must spell out the fields
        // before it, and a new field has to go last with a default, or the numbers of the longer
        // rows land in the wrong fields.
        uint8_t xsize = 32;
        // -1 ties the actor to no sector and 0 ties it to sector 0. A tied actor may still move
        // inside that sector, from 3000 to 3200, but the step from 4000 to 4200 is refused with
        // HIT_SECTOR + 1 and leaves it where it was.
        int16_t stayPut = -1;
        // Goes into scriptWord[0], the counter that decides whether a refused actor turns. A tied
        // LIZTROOP refused by a dry sector draws no angle at 0 and draws one at 5; the GT row uses
        // 1.
        int32_t word0 = 0;
        uint8_t pal = 0;
        // Separates a flying LIZTROOP from one on foot: with 100 it enters the sector of lotag 1,
        // with 0 it is refused there.
        int16_t zvel = 0;
        // A value of 1 suppresses the turn at a wall. The two rows that differ in this field stop
        // at the same place, but one ends at angle 768 and the other keeps 0.
        uint8_t heightRefresh = 0;
        // Expected:
        int32_t result;
        int32_t xAfter; // -1: stopped by the wall of the hit code, within a few units of the clip distance
        // Shows whether the sprite was relinked. A loose TEDDYBEAR at x 4400 is still listed in
        // sector 0, while a loose LIZTROOP at the same place is listed in sector 1.
        int16_t sectorAfter;
        // Number of steps the random generator must have taken during the move. One draw means
        // that the actor got a random new angle; a wall stop turns an enemy without a draw.
        int draws = 0;
        int32_t clipDistance = 0; // for a stop at a wall
        // An enemy stopped by a wall is expected at 768, having started at 0. The rows for props
        // and projectiles leave this at 0, since they keep their angle at a wall.
        int16_t angleAfter = 0;   // without draws
    };
    // In the wall rows the halved step would end closer to the wall at x 0 than the clip distance
    // allows. From 300 a change of -400 aims at 100, so a distance of 128 stops it; from 1500 a
    // change of -1200 aims at 900, so the big enemy stops at 1024. A start or change edited
    // without this sum can turn a wall row into a free move.
    const Case cases[] = {
        {"free move, halved", 0x01, &TEDDYBEAR, 1, 2000, -256, {200, 0, 0}, 0, 32, -1, 0, 0, 0, 0, 0, 2100, 0},
        {"into the next room", 0x01, &TEDDYBEAR, 1, 4000, -256, {400, 0, 0}, 0, 32, -1, 0, 0, 0, 0, 0, 4200, 1},
        {"wall at clipdist x 4",
         0x01,
         &TEDDYBEAR,
         1,
         300,
         -256,
         {-400, 0, 0},
         0,
         32,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         128},
        {"loose sprite: whole change, no relink",
         0x01,
         &TEDDYBEAR,
         5,
         4000,
         -256,
         {400, 0, 0},
         0,
         32,
         -1,
         0,
         0,
         0,
         0,
         0,
         4400,
         0},
        {"loose enemy: relinked", 0x01, &LIZTROOP, 5, 4000, -256, {400, 0, 0}, 0, 32, -1, 0, 0, 0, 0, 0, 4400, 1},
        {"tiny enemy passes walls", 0x01, &LIZTROOP, 1, 100, -256, {-400, 0, 0}, 0, 3, -1, 0, 0, 0, 0, 0, -300, 0},
        {"enemy of xrepeat 4 clips and turns",
         0x01,
         &LIZTROOP,
         1,
         400,
         -256,
         {-600, 0, 0},
         0,
         4,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         192,
         768},
        {"no turn while the fall step counts",
         0x01,
         &LIZTROOP,
         1,
         400,
         -256,
         {-600, 0, 0},
         0,
         4,
         -1,
         0,
         0,
         0,
         1,
         kRoom0West,
         -1,
         0,
         0,
         192,
         0},
        {"big enemies clip at 1024",
         0x01,
         &LIZTROOP,
         1,
         1500,
         -256,
         {-1200, 0, 0},
         0,
         61,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         1024,
         768},
        {"LIZMAN clips at 292",
         0x01,
         &LIZMAN,
         1,
         500,
         -256,
         {-600, 0, 0},
         0,
         32,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         292,
         768},
        {"stay-put refused",
         0x01,
         &LIZTROOP,
         1,
         4000,
         -256,
         {400, 0, 0},
         0,
         32,
         0,
         0,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0},
        {"stay-put refused, counter 1 turns",
         0x01,
         &LIZTROOP,
         1,
         4000,
         -256,
         {400, 0, 0},
         0,
         32,
         0,
         5,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0,
         1},
        {"COMMANDER keeps its angle",
         0x01,
         &COMMANDER,
         1,
         4000,
         -256,
         {400, 0, 0},
         0,
         32,
         0,
         5,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0},
        {"stay-put in its own sector", 0x01, &LIZTROOP, 1, 3000, -256, {400, 0, 0}, 0, 32, 0, 0, 0, 0, 0, 0, 3200, 0},
        {"LIZMAN stays out of water",
         0x01,
         &LIZMAN,
         1,
         3900,
         -256,
         {400, 0, 0},
         1,
         32,
         -1,
         0,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         3900,
         0,
         1},
        {"LIZTROOP on foot stays out of water",
         0x01,
         &LIZTROOP,
         1,
         4000,
         -256,
         {400, 0, 0},
         1,
         32,
         -1,
         0,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0},
        {"LIZTROOP flying enters water",
         0x01,
         &LIZTROOP,
         1,
         4000,
         -256,
         {400, 0, 0},
         1,
         32,
         -1,
         0,
         0,
         100,
         0,
         0,
         4200,
         1},
        {"BOSS2 of pal 0 only into lotag 3",
         0x01,
         &BOSS2,
         1,
         4000,
         -256,
         {400, 0, 0},
         0,
         32,
         -1,
         0,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0},
        {"BOSS2 of pal 0 into lotag 3", 0x01, &BOSS2, 1, 4000, -256, {400, 0, 0}, 3, 32, -1, 0, 0, 0, 0, 0, 4200, 1},
        {"BOSS2 of pal 1 anywhere dry", 0x01, &BOSS2, 1, 4000, -256, {400, 0, 0}, 0, 32, -1, 0, 1, 0, 0, 0, 4200, 1},
        {"BOSS1 stays out of water",
         0x01,
         &BOSS1,
         1,
         4000,
         -256,
         {400, 0, 0},
         1,
         32,
         -1,
         0,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0},
        {"GT enemies enter water", 0x40, &HULK, 1, 4000, -256, {400, 0, 0}, 1, 32, -1, 0, 0, 0, 0, 0, 4200, 1},
        {"GT stay-put at water turns",
         0x40,
         &HULK,
         1,
         4000,
         -256,
         {400, 0, 0},
         1,
         32,
         0,
         0,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0,
         1},
        {"GT counter 1 turns any actor",
         0x40,
         &HULK,
         1,
         4000,
         -256,
         {400, 0, 0},
         0,
         32,
         0,
         1,
         0,
         0,
         0,
         HIT_SECTOR + 1,
         4000,
         0,
         1},
        {"GT enemies clip at 192",
         0x40,
         &HULK,
         1,
         400,
         -256,
         {-600, 0, 0},
         0,
         61,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         192,
         768},
        {"GT others at 128",
         0x40,
         &TEDDYBEAR,
         1,
         300,
         -256,
         {-400, 0, 0},
         0,
         32,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         128},
        {"projectiles at 8",
         0x01,
         &TEDDYBEAR,
         4,
         100,
         -256,
         {-400, 0, 0},
         0,
         32,
         -1,
         0,
         0,
         0,
         0,
         kRoom0West,
         -1,
         0,
         0,
         8},
    };
    for (const Case &c : cases)
    {
        // The fixture is set up again for each row, so no sprite, sector tag or seed is carried
        // over. The first row therefore sets it up twice, once by the test framework and once
        // here, which SetUp has to allow.
        SetUp();
        selectGame(c.gameFlags);
        sectorArray[1].lotag = c.room1Lotag;
        int i = mapSprite(0, c.x, 2000, c.z, *c.tile, c.status);
        Sprite &s = spriteArray[i];
        // Four times this value is the 128 of the prop rows. The enemy rows expect fixed distances
        // (192, 292 or 1024) with the same clipdist, which shows that theirs does not come from
        // this field.
        s.clipdist = 32;
        s.xsize = c.xsize;
        s.palnum = c.pal;
        s.velz = c.zvel;
        // The limits are written by hand, so the result does not depend on a floor and ceiling
        // refresh. Heights grow downwards: -16384 is the ceiling, 0 the floor, and a sprite at
        // -256 hangs a little above the floor.
        ActorData &a = g_actor[i];
        a.ceilingZ = -16384;
        a.floorZ = 0;
        a.stayPutSector = c.stayPut;
        a.scriptWord[0] = c.word0;
        a.heightRefresh = c.heightRefresh;
        // Taken after the sprite is placed and right before the move, so that only draws made by
        // the move are counted.
        uint32_t seed = g_randomSeed;

        WorldPosition change = {c.change[0], c.change[1], c.change[2]};
        EXPECT_EQ(c.result, Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR)) << c.name;
        // The engine's clipping may leave the sprite a few units short of the wall, so a window of
        // 4 is allowed: for a distance of 128 an x from 128 to 132 passes. Closer than the
        // distance is a failure.
        if (c.xAfter == -1)
        {
            EXPECT_GE(s.x, c.clipDistance) << c.name;
            EXPECT_LE(s.x, c.clipDistance + 4) << c.name;
        }
        else
            EXPECT_EQ(c.xAfter, s.x) << c.name;
        EXPECT_EQ(2000, s.y) << c.name;
        EXPECT_EQ(c.sectorAfter, s.sectnum) << c.name;
        EXPECT_EQ(seedAfter(seed, c.draws), g_randomSeed) << c.name;
        // The expected angle is the high half of the seed after one step, cut to the 2048 units of
        // a full turn. A seed of 0x12340000 would give 0x1234 & 2047, which is 564.
        if (c.draws == 1)
            EXPECT_EQ((int16_t)((seedAfter(seed, 1) >> 16) & 2047), s.ang) << c.name << ": the angle of the draw";
        else
            EXPECT_EQ(c.angleAfter, s.ang) << c.name;
        // The rows here have a z change of 0, so both branches expect the start height. This
        // guards against a horizontal move that leaves the sprite at the height used for clipping;
        // vertical movement is tested in VerticalLimits.
        if (c.status == 5)
            EXPECT_EQ(c.z + c.change[2], s.z) << c.name;
        else
            EXPECT_EQ(c.z, s.z) << c.name;
    }
}

// The engine moves a sprite's middle: a tall one steps up where a flat one is stopped.
TEST_F(MoveTest, TheMoveIsMadeHalfAHeightUp)
{
    // Both heights start from x 4400 and z 1792 and aim at x 4000, so the tile height is the one
    // difference. With height 0 the move is made at 1792 itself, below the floor of room 0 at 0;
    // with 64 it is made from a point high enough to clear that step.
    for (int16_t height : {0, 64})
    {
        SetUp();
        tileSizes[TEDDYBEAR].y = height;
        int i = mapSprite(1, 4400, 2000, 2048 - 256, TEDDYBEAR, 1);
        spriteArray[i].clipdist = 32;
        // The limits leave room around the sprite's height, so a refusal in this test comes from
        // the wall and not from the vertical check.
        g_actor[i].ceilingZ = -16384;
        g_actor[i].floorZ = 2048;
        WorldPosition change = {-800, 0, 0};
        int32_t r = Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
        // Compared for both heights, because the lift has to be taken back after a blocked move as
        // well as after a free one.
        EXPECT_EQ(2048 - 256, spriteArray[i].z) << "the height is put back";
        if (height == 0)
        {
            EXPECT_EQ(kRoom1West, r) << "room 0's floor is too high a step";
            EXPECT_EQ(1, spriteArray[i].sectnum);
        }
        else
        {
            EXPECT_EQ(0, r);
            EXPECT_EQ(4000, spriteArray[i].x);
            EXPECT_EQ(0, spriteArray[i].sectnum);
        }
    }
}

// The change in z is halved like the horizontal one and then held against the actor's stored
// limits. A refused height gives HIT_SECTOR plus the sprite's own sector and leaves z as it was;
// it is not clamped to the limit.
TEST_F(MoveTest, VerticalLimits)
{
    struct Case
    {
        const char *name;
        int32_t x, z, change[3];
        int32_t result, zAfter;
    };
    // The limits differ at the edge. From -256 a change of 512 lands on the floor at 0 and is
    // accepted, while 514 lands at 1 and is refused. From -16000 a change of -768 lands exactly on
    // the ceiling at -16384 and is already refused. In the last row the fall would end below the
    // floor too, but the wall's code is the one returned.
    const Case cases[] = {
        {"up, halved", 2000, -256, {0, 0, -400}, 0, -456},
        {"down to the floor", 2000, -256, {0, 0, 512}, 0, 0},
        {"below the floor", 2000, -256, {0, 0, 514}, HIT_SECTOR + 0, -256},
        {"above the ceiling", 2000, -16000, {0, 0, -1000}, HIT_SECTOR + 0, -16000},
        {"at the ceiling", 2000, -16000, {0, 0, -768}, HIT_SECTOR + 0, -16000},
        {"wall first", 300, -256, {-400, 0, 1000}, kRoom0West, -256},
    };
    for (const Case &c : cases)
    {
        SetUp();
        int i = mapSprite(0, c.x, 2000, c.z, TEDDYBEAR, 1);
        spriteArray[i].clipdist = 32;
        g_actor[i].ceilingZ = -16384;
        g_actor[i].floorZ = 0;
        WorldPosition change = {c.change[0], c.change[1], c.change[2]};
        EXPECT_EQ(c.result, Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR)) << c.name;
        EXPECT_EQ(c.zAfter, spriteArray[i].z) << c.name;
    }
}

// With lotag 1 above and lotag 2 below, a move past the shared plane at 0 changes sector where it
// would otherwise be refused. Both tags are needed: the rows that lack one get the ordinary
// vertical refusal.
TEST_F(MoveTest, ThroughTheWaterSurfaceOfStackedSectors)
{
    struct Case
    {
        const char *name;
        int16_t upperLotag, lowerLotag;
        int16_t sector;
        int32_t z, ceilingZ, floorZ, dz;
        int32_t result;
        int16_t sectorAfter;
        int32_t zAfter;
        bool splash;
    };
    // From -100 a change of 400 ends at 100, under the upper floor, and the sprite is handed to
    // sector 1 at that height. The way up mirrors it, from 100 to -100. The last row has the right
    // tags but leaves through the top of the upper sector, where there is no water to enter.
    const Case cases[] = {
        {"dives", 1, 2, 0, -100, -16384, 0, 400, 0, 1, 100, true},
        {"comes up", 1, 2, 1, 100, 0, 8192, -400, 0, 0, -100, true},
        {"no water below", 1, 0, 0, -100, -16384, 0, 400, HIT_SECTOR + 0, 0, -100, false},
        {"dry above", 0, 2, 0, -100, -16384, 0, 400, HIT_SECTOR + 0, 0, -100, false},
        {"up in the dry", 1, 2, 0, -16000, -16384, 0, -1000, HIT_SECTOR + 0, 0, -16000, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        buildStackedPair(c.upperLotag, c.lowerLotag);
        int i = mapSprite(c.sector, 2000, 2000, c.z, TEDDYBEAR, 1);
        g_actor[i].ceilingZ = c.ceilingZ;
        g_actor[i].floorZ = c.floorZ;
        WorldPosition change = {0, 0, c.dz};
        EXPECT_EQ(c.result, Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR)) << c.name;
        EXPECT_EQ(c.sectorAfter, spriteArray[i].sectnum) << c.name;
        EXPECT_EQ(c.zAfter, spriteArray[i].z) << c.name;
        // The flag has to be set in the rows that cross the surface and clear in the refused ones,
        // so a refusal must not mark the actor.
        EXPECT_EQ(c.splash, (g_actor[i].flags & 0x80000) != 0) << c.name;
        // Counted over the whole sprite array. Free slots are skipped since they can still hold
        // the tile number of a deleted sprite. A crossing makes exactly one splash.
        int splashes = 0;
        for (int j = 0; j < MAX_SPRITES; j++)
            splashes += spriteArray[j].statnum != SPRITE_FREE && spriteArray[j].picnum == WATERSPLASH2;
        EXPECT_EQ(c.splash ? 1 : 0, splashes) << c.name;
    }
}

// Without water tags the sprite moves through the stacked plane and only its sector is in
// question. The limits below span both levels, from -16384 to 8192, so the vertical check does not
// refuse a row before the relinking is reached.
TEST_F(MoveTest, StackedPlanesRelinkByHeight)
{
    struct Case
    {
        const char *name;
        int16_t sector;
        int32_t z, dz;
        // Extra flags for the upper floor that decide which clip types it stops.
        // SECTOR_STACK_OPAQUE stops CLIPTYPE_ACTOR and 0x800 does not, so the relinking must
        // compare the flag with the clip type of the call.
        uint16_t upperFloorFlags;
        uint32_t clipType;
        int16_t sectorAfter;
    };
    const Case cases[] = {
        {"down through the floor", 0, -100, 400, 0, CLIPTYPE_ACTOR, 1},
        {"a floor that stops this clip type", 0, -100, 400, SECTOR_STACK_OPAQUE, CLIPTYPE_ACTOR, 0},
        {"a floor that stops other clip types", 0, -100, 400, 0x800, CLIPTYPE_ACTOR, 1},
        {"up through the ceiling", 1, 100, -400, 0, CLIPTYPE_ACTOR, 0},
        {"standing still looks up", 1, 100, 0, 0, CLIPTYPE_ACTOR, 1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        buildStackedPair(0, 0);
        // The flags are added with an or, because assigning them would wipe the ones that
        // buildStackedPair set on this floor.
        sectorArray[0].floorflags |= c.upperFloorFlags;
        int i = mapSprite(c.sector, 2000, 2000, c.z, TEDDYBEAR, 1);
        g_actor[i].ceilingZ = -16384;
        g_actor[i].floorZ = 8192;
        WorldPosition change = {0, 0, c.dz};
        EXPECT_EQ(0, Actor_MoveClipped(i, &change, c.clipType)) << c.name;
        // The height follows the halved change even where the sector does not. In the opaque row
        // the sprite ends at 100 and still belongs to the upper sector.
        EXPECT_EQ(c.z + c.dz / 2, spriteArray[i].z) << c.name;
        EXPECT_EQ(c.sectorAfter, spriteArray[i].sectnum) << c.name;
    }
}

// Returns 1 for a free move and 0 for a blocked one. The step comes from velx and the angle and is
// halved by the clipped move: velx 400 to the west takes x from 2000 to 1800.
TEST_F(MoveTest, CanMoveForward)
{
    int i = mapSprite(0, 2000, 2000, -256, TEDDYBEAR, 1);
    spriteArray[i].clipdist = 32;
    g_actor[i].ceilingZ = -16384;
    g_actor[i].floorZ = 0;
    spriteArray[i].velx = 400;
    spriteArray[i].ang = 1024 + 2048; // west, unmasked
    EXPECT_EQ(1, Actor_CanMoveForward(i, CLIPTYPE_ACTOR));
    EXPECT_EQ(1800, spriteArray[i].x);
    // Half of 4000 would carry the sprite from 1800 to -200, through the wall. It must stop at its
    // clip distance of 128, again with 4 units of play.
    spriteArray[i].velx = 4000;
    EXPECT_EQ(0, Actor_CanMoveForward(i, CLIPTYPE_ACTOR)) << "the west wall";
    EXPECT_LE(spriteArray[i].x, 132);
}

// Statuses 1, 2, 4, 6 and 10 search for what lies under the sprite; 0, 3, 5 and 12 take the
// heights of the sector. The crate tells them apart, giving a floor of -2048 or of 0.
TEST_F(MoveTest, ZLimitsByStatus)
{
    struct Case
    {
        int16_t status;
        bool queried;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true},  {3, false}, {4, true},
                          {5, false}, {6, true}, {10, true}, {12, false}};
    for (const Case &c : cases)
    {
        // A crate under the sprite: a query finds it, a copy takes the sector's unsloped heights.
        int crate = mapSprite(0, 3000, 3000, -2048, BLOOD, 0);
        // The value is the blocking bit plus the floor-aligned bit, so the crate is a flat surface
        // at its own z of -2048, 352 units below the sprite.
        spriteArray[crate].cstat = 0x21;
        int i = mapSprite(0, 3000, 3000, -2400, BLOOD, c.status);
        // Neither limit can come out as 12345, so a status that left one of them unwritten would
        // fail.
        g_actor[i].floorZ = 12345;
        g_actor[i].ceilingZ = 12345;
        Actor_UpdateZLimits(i);
        EXPECT_EQ(c.queried ? -2048 : 0, g_actor[i].floorZ) << "status " << c.status;
        EXPECT_EQ(-16384, g_actor[i].ceilingZ) << "status " << c.status;
        // This loop does not set up the world again. The sprite and its crate are removed by hand,
        // or the next status would find surfaces of the round before.
        A_DeleteSprite(i);
        A_DeleteSprite(crate);
    }
}

// A mover resting on an upright, unfrozen enemy slides off it, and so does an enemy resting on a
// player. Projectiles do not slide, and neither does a mover on a prop, on a frozen enemy or on a
// flat one.
TEST_F(MoveTest, NothingStandsOnAnActor)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        const int32_t *underTile;
        uint16_t underCstat;
        uint8_t underPal;
        const int32_t *moverTile;
        int16_t moverStatus;
        // Sets the mover's owner to the sprite beneath it. A shot looks past the player that fired
        // it and gets the sector floor at 0, but another player's body still gives it a floor at
        // -1024.
        bool moverOwnsUnder;
        bool slides;
        // Compared in the rows that do not slide, where the mover stays above the sprite.
        int32_t floorZ; // expected after the refresh
    };
    const Case cases[] = {
        {"on an enemy", 0x01, &LIZTROOP, 0x101, 0, &TEDDYBEAR, 1, false, true, -1024},
        {"on a frozen enemy", 0x01, &LIZTROOP, 0x101, 1, &TEDDYBEAR, 1, false, false, -1024},
        {"on a crate", 0x01, &TEDDYBEAR, 0x101, 0, &LIZTROOP, 1, false, false, -1024},
        {"an enemy on a player", 0x01, &APLAYER, 0x101, 0, &LIZTROOP, 1, false, true, -1024},
        {"a prop on a player", 0x01, &APLAYER, 0x101, 0, &TEDDYBEAR, 1, false, false, -1024},
        {"a shot on an enemy", 0x01, &LIZTROOP, 0x101, 0, &TEDDYBEAR, 4, false, false, -1024},
        {"a shot over its shooter", 0x01, &APLAYER, 0x101, 0, &TEDDYBEAR, 4, true, false, 0},
        {"a shot over another player", 0x01, &APLAYER, 0x101, 0, &TEDDYBEAR, 4, false, false, -1024},
        {"on a flat enemy", 0x01, &LIZTROOP, 0x121, 0, &TEDDYBEAR, 1, false, false, -1024},
        {"GT: on an enemy", 0x40, &HULK, 0x101, 0, &TEDDYBEAR, 1, false, true, -1024},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        // A tile 16 high at ysize 16 stands 16 x 16 x 4 = 1024 units tall, so a sprite with its
        // foot at 0 has its top at -1024. The mover at -1100 starts 76 units above it.
        tileSizes[*c.underTile].y = 16;
        int under = mapSprite(0, 2000, 2000, 0, *c.underTile, 1);
        Sprite &u = spriteArray[under];
        u.cstat = c.underCstat;
        u.palnum = c.underPal;
        u.ysize = 16;
        u.clipdist = 32;
        if (c.underCstat & SPRITE_ALIGN_FLOOR)
            u.z = -1024; // a flat sprite at the height of the others' tops
        int i = mapSprite(0, 2000, 2000, -1100, *c.moverTile, c.moverStatus);
        spriteArray[i].clipdist = 8;
        spriteArray[i].owner = (int16_t)(c.moverOwnsUnder ? under : -1);
        // With the flag set beforehand, the rows that do not slide prove that the refresh clears
        // it and not merely that it leaves it alone.
        g_actor[i].flags = 0x1000; // left from an earlier tic
        Actor_UpdateZLimits(i);
        if (c.slides)
        {
            EXPECT_EQ(0x1000, g_actor[i].flags & 0x1000) << c.name;
            // The slide sets velx to -256 and makes a halved move with it at once. At angle 0 that
            // is 128 units towards smaller x, which gives the 1872 checked next.
            EXPECT_EQ(-256, spriteArray[i].velx) << c.name;
            EXPECT_EQ(2000 - 128, spriteArray[i].x) << c.name << ": slid back along its angle";
        }
        else
        {
            EXPECT_EQ(0, g_actor[i].flags & 0x1000) << c.name;
            EXPECT_EQ(0, spriteArray[i].velx) << c.name;
            EXPECT_EQ(2000, spriteArray[i].x) << c.name;
            EXPECT_EQ(c.floorZ, g_actor[i].floorZ) << c.name;
        }
    }
}

} // namespace

namespace
{

using StackedTest = PhysicsWorld;

// The fall step takes the sprite from -100 to 76, past the plane at 0. Through an open floor it
// keeps that height and its speed of 176 and joins sector 1. An opaque floor puts it at the
// resting height, 256 above the floor.
TEST_F(StackedTest, GravityFallsThroughAStackedFloor)
{
    for (bool opaque : {false, true})
    {
        SetUp();
        buildStackedPair(0, 0);
        if (opaque)
            sectorArray[0].floorflags |= SECTOR_STACK_OPAQUE;
        int i = mapSprite(0, 2000, 2000, -100, BLOOD, 5);
        Actor_ApplyGravity(i);
        if (opaque)
        {
            EXPECT_EQ(-256, spriteArray[i].z) << "an opaque floor is landed on";
            EXPECT_EQ(0, spriteArray[i].sectnum);
        }
        else
        {
            EXPECT_EQ(-100 + 176, spriteArray[i].z);
            EXPECT_EQ(176, spriteArray[i].velz);
            EXPECT_EQ(1, spriteArray[i].sectnum) << "relinked by height into the level below";
        }
    }
}

// The height queries work on the sprite named by g_vm.sprite, so that index is set before each
// group of checks. An open plane between the two sectors is looked through in both directions.
TEST_F(StackedTest, HeightsUnderAndOverTheRunningSprite)
{
    buildStackedPair(0, 0);
    sectorArray[1].floorflags |= SECTOR_SLOPED;
    sectorArray[1].floorslope = 512;
    int upper = mapSprite(0, 3000, 1000, -100, BLOOD, 1);
    int lower = mapSprite(1, 3000, 1000, 100, BLOOD, 1);
    const int32_t lowerFloor = sectorFloorZAt(&sectorArray[1], 3000, 1000);
    // If the slope gave 8192 at this point, the checks below could not tell the sloped height from
    // the flat one.
    ASSERT_NE(8192, lowerFloor) << "the fixture's floor is sloped";

    g_vm.sprite = upper;
    EXPECT_EQ(lowerFloor, Actor_FloorZUnderCurrent()) << "seen through the stacked floor, with its slope";
    EXPECT_EQ(-16384, Actor_CeilingZAboveCurrent());
    g_vm.sprite = lower;
    EXPECT_EQ(lowerFloor, Actor_FloorZUnderCurrent());
    EXPECT_EQ(-16384, Actor_CeilingZAboveCurrent()) << "seen through the stacked ceiling";

    // Each direction depends on its own plane: the upper floor's flag ends the view down and the
    // lower ceiling's flag the view up. Both queries then stop at 0, where the sectors meet.
    sectorArray[0].floorflags |= SECTOR_STACK_OPAQUE;
    sectorArray[1].ceilingflags |= SECTOR_STACK_OPAQUE;
    g_vm.sprite = upper;
    EXPECT_EQ(0, Actor_FloorZUnderCurrent());
    g_vm.sprite = lower;
    EXPECT_EQ(0, Actor_CeilingZAboveCurrent());

    // The search looks for lotag 2 below when called with 1, and for lotag 1 above when called
    // with 2. The sprite's own sector need not be tagged yet: sector 0 still has lotag 0 when the
    // first search succeeds. The opaque flags set above do not hide the water, and the output
    // pointer may be null.
    int32_t water = -1;
    EXPECT_EQ(0, Actor_FindStackWaterSector(upper, 0, 1, &water)) << "the level below is dry";
    sectorArray[1].lotag = 2;
    EXPECT_EQ(1, Actor_FindStackWaterSector(upper, 0, 1, &water));
    EXPECT_EQ(1, water);
    EXPECT_EQ(0, Actor_FindStackWaterSector(lower, 1, 2, nullptr)) << "the level above is dry";
    sectorArray[0].lotag = 1;
    EXPECT_EQ(1, Actor_FindStackWaterSector(lower, 1, 2, nullptr));
    // The index is a global that outlives this test, so it is set back to -1 and does not name a
    // sprite of this world later.
    g_vm.sprite = -1;
}

// A few tics of movers, dodgers and blasts give the same world twice.
TEST_F(StackedTest, TheSameTicsGiveTheSameWorld)
{
    uint64_t hashes[2];
    for (uint64_t &hash : hashes)
    {
        SetUp();
        g_settings.playerCount = 2;
        for (int k = 0; k < 12; k++)
        {
            int i = mapSprite(k & 1, 600 + 600 * k, 1000 + 200 * (k % 5), -256, k % 3 ? LIZTROOP : LIZMAN, 1);
            spriteArray[i].velx = (int16_t)(200 + 40 * k);
            spriteArray[i].ang = (int16_t)(k * 300);
            spriteArray[i].extra = 40;
            spriteArray[i].clipdist = 40;
            // Different start values make the counter-driven turns of the actors fall on different
            // tics. The actors tied to sector 0 and the water in sector 1 add refusals to the
            // scene.
            g_actor[i].scriptWord[0] = k;
            g_actor[i].stayPutSector = (int16_t)(k % 4 == 0 ? k & 1 : -1);
        }
        int shot = mapSprite(0, 3000, 2000, -256, RPG, 4);
        spriteArray[shot].ang = 1024;
        sectorArray[1].lotag = 1;
        for (int tic = 0; tic < 30; tic++)
        {
            for (int i = spriteLists.statusHead[1], next; i >= 0; i = next)
            {
                // The next index is read before the actor is handled, since the calls below may
                // take it off this list and change its link.
                next = spriteLists.statusNext[i];
                Actor_UpdateZLimits(i);
                Actor_DodgeProjectile(i);
                Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
                Actor_ApplyGravity(i);
                g_actor[i].scriptWord[0]++;
            }
            // The blast goes off on tics 9, 19 and 29, after the movers have run. The damage it
            // leaves pending is applied in the separate pass that follows.
            if (tic % 10 == 9)
                Actor_DamageInRadius(shot, 4000, 5, 10, 15, 20);
            for (int i = spriteLists.statusHead[1], next; i >= 0; i = next)
            {
                next = spriteLists.statusNext[i];
                Actor_ApplyPendingDamage(i);
            }
        }
        hash = worldHash();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    // Two runs that never drew a random number would agree too easily. Zero steps from the
    // starting seed 17 is 17 itself, so the generator must have moved on.
    EXPECT_NE(seedAfter(17, 0), g_randomSeed) << "the run drew from the generator";
}

} // namespace
