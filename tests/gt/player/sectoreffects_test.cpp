// The sector effects of every tic: cyclers, screens and force fields, torches, GT's jail doors, mine carts, the
// pushed block and the lightning; the tag listeners beside the activators (cyclers, force fields); and the
// determinism of a level running them for 600 tics.
#include "switchworld.h"

#include "mirror.h"
#include "sectorquery.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <algorithm>
#include <cstdlib>

namespace
{

using SectorEffects = SwitchWorld;

// Appends a record and returns its index, so callers can look at the phase and the switch later.
// The count has to be reset between levels built in one test.
int cycler(int16_t sector, int16_t phase, int16_t low, int16_t high, int16_t tag = 0, int16_t on = 1)
{
    g_cyclers[g_cyclerCount] = CyclerRecord{sector, phase, low, high, tag, on};
    return g_cyclerCount++;
}

// The shade is the high shade plus a sine term, held between the two shades. With 10 and 20, a
// term of -12 gives 8 and so shade 10, while a term of 5 gives 25 and so shade 20. With 30 and 20,
// any sum up to 30 gives 30, and from 31 on the upper limit gives 20.
TEST_F(SectorEffects, CyclersPulseBetweenTheirShades)
{
    const struct
    {
        int16_t low, high;
        int16_t minSeen, maxSeen;
    } rows[] = {{10, 20, 10, 20}, {30, 20, 20, 30}}; // low above high: the low shade, or the high one above it
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.low);
        g_cyclerCount = 0;
        standardLevel();
        // The cycler's phase advances by its sector's extra on each update. 64 updates of 64 make
        // 4096, two full turns of the 2048-step sine, so both extremes are met.
        sectorArray[1].extra = 64;
        const int c = cycler(1, 0, r.low, r.high);
        int8_t lo = 127, hi = -128;
        for (int t = 0; t < 64; t++)
        {
            // Read before the update, which shades by the old phase and only then advances it.
            const int16_t phase = g_cyclers[c].phase;
            Sector_UpdateCyclers();
            const int8_t x = sectorArray[1].floorshade;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            const int32_t g = r.high + (SineTable[phase & 2047] >> 10);
            EXPECT_EQ(x, g <= r.low ? r.low : std::min<int32_t>(g, r.high)) << "phase " << phase;
            EXPECT_EQ(sectorArray[1].ceilingshade, x);
        }
        EXPECT_EQ(lo, r.minSeen);
        EXPECT_EQ(hi, r.maxSeen);
        // The stored phase is not wrapped at 2048; the mask is applied when the table is read.
        EXPECT_EQ(g_cyclers[c].phase, (int16_t)(64 * 64));
    }
}

// A wall with hitag 1 keeps its own shade while its neighbour follows the sector. A cycler that is
// off leaves its sector untouched.
TEST_F(SectorEffects, ACyclerSparesWallsOfHitagOneAndStandsStillWhenOff)
{
    standardLevel();
    const Sector &sec = sectorArray[1];
    wallArray[sec.firstwall].hitag = 1;
    wallArray[sec.firstwall].shade = 5;
    const int c = cycler(1, 512, 0, 20); // the sine at its top: shade 20
    Sector_UpdateCyclers();
    EXPECT_EQ(wallArray[sec.firstwall].shade, 5);
    EXPECT_EQ(wallArray[sec.firstwall + 1].shade, 20);
    g_cyclers[c].on = 0;
    // Differs from the 20 the cycler last wrote, so a further write would show.
    sectorArray[1].floorshade = 3;
    Sector_UpdateCyclers();
    EXPECT_EQ(sectorArray[1].floorshade, 3);
}

// The tag turns a off and b on; c listens to tag 8 and keeps its state. In both directions the
// sector takes the high shade at once, 24 for a and 12 for b, without waiting for the next cycler
// update.
TEST_F(SectorEffects, ATagFlipsItsCyclers)
{
    standardLevel();
    const int a = cycler(1, 0, 0, 24, 9, 1);
    const int b = cycler(2, 0, 0, 12, 9, 0);
    const int c = cycler(0, 0, 0, 12, 8, 1);
    Sector_OperateActivators(9, -1);
    EXPECT_EQ(g_cyclers[a].on, 0);
    EXPECT_EQ(g_cyclers[b].on, 1);
    EXPECT_EQ(g_cyclers[c].on, 1);
    EXPECT_EQ(sectorArray[1].ceilingshade, 24);
    EXPECT_EQ(wallArray[sectorArray[2].firstwall].shade, 12);
    EXPECT_EQ(sectorArray[0].ceilingshade, 0);
}

// Three walls cover the cases: a BIGFORCE field that is down and two others that are up. A toggle
// turns cstat 0 into 85 and 85 into 0 and clears the wall's animation tag. Sprite -1 with tag -1
// addresses every field outside GT.
TEST_F(SectorEffects, ForceFieldsToggleByTag)
{
    const struct
    {
        const char *name;
        int32_t game;
        int sprite; // 0 none, 1 a lotag-30 effector
        int32_t tag;
        uint16_t cstatAfter[3];
        int16_t lotagAfter[3];
    } rows[] = {
        {"tag 4", 0x01, 0, 4, {85, 0, 0}, {4, 4, 5}},
        {"every field (-1, -1)", 0x01, 0, -1, {85, 0, 0}, {4, 4, 5}},
        {"a lotag-30 effector takes them down for good", 0x01, 1, -1, {85, 0, 0}, {4, 0, 0}},
        {"GT: only BIGFORCE", 0x40, 0, -1, {85, 85, 0}, {4, 4, 5}},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        standardLevel();
        g_animatedWallCount = 0;
        const std::vector<int> w = outerWalls(0);
        const int16_t masks[3] = {(int16_t)BIGFORCE, (int16_t)(W_FORCEFIELD + 1), (int16_t)W_FORCEFIELD};
        const uint16_t cstats[3] = {0, 85, 85};
        const int16_t lotags[3] = {4, 4, 5};
        for (int k = 0; k < 3; k++)
        {
            wallArray[w[k]].maskpicnum = masks[k];
            wallArray[w[k]].cstat = cstats[k];
            wallArray[w[k]].lotag = lotags[k];
            // The walls are entered in the animated list with tag 300, so that a toggle, which
            // sets it to 0, can be told from a wall passed over.
            g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)w[k], 300};
        }
        int s = -1;
        if (r.sprite)
            s = effector(1, 30, 0);
        Sector_ToggleForceFields(s, r.tag);
        for (int k = 0; k < 3; k++)
        {
            SCOPED_TRACE(k);
            // The cstatAfter column counts only for matched walls. With tag 4 the third wall has
            // lotag 5, so it is expected to stay at 85 although its column says 0.
            const bool matched = (r.tag == -1 || lotags[k] == r.tag) && (k == 0 || r.game != 0x40);
            EXPECT_EQ(wallArray[w[k]].cstat, matched ? r.cstatAfter[k] : cstats[k]);
            EXPECT_EQ(wallArray[w[k]].lotag, r.lotagAfter[k]);
            EXPECT_EQ(g_animatedWalls[k].tag, matched ? 0 : 300);
        }
    }
}

// A hit is a wall extra of 1. The next pass consumes it, shows the second picture and restarts the
// tag from 0.
TEST_F(SectorEffects, AForceFieldHitRestartsItsShimmer)
{
    standardLevel();
    const int w = outerWalls(1)[0];
    wallArray[w].cstat = 0x10;
    wallArray[w].maskpicnum = (int16_t)W_FORCEFIELD;
    wallArray[w].extra = 1;
    wallArray[w].xpan = 10;
    g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)w, 1024};
    const uint32_t seed = g_randomSeed;
    Sector_AnimateWalls();
    EXPECT_EQ(wallArray[w].maskpicnum, W_FORCEFIELD + 1);
    EXPECT_EQ(wallArray[w].extra, 0);
    EXPECT_EQ(g_animatedWalls[0].tag, 0);
    // The old tag 1024 >> 10 is 1, which takes xpan from 10 to 9. The restart has to come after
    // the pan, or the shift would already see 0.
    EXPECT_EQ(wallArray[w].xpan, 9) << "panned by tag >> 10 first";
    // The shimmer: 128 a pass, alternating pictures, no draws until it passes 2047.
    for (int k = 1; k <= 15; k++)
    {
        // Pass 1 sets the tag to 128, whose bit 128 is set, and shows W_FORCEFIELD; pass 2 sets
        // 256 and shows the next picture. Pass 15 ends at 1920.
        Sector_AnimateWalls();
        EXPECT_EQ(g_animatedWalls[0].tag, 128 * k);
        EXPECT_EQ(wallArray[w].maskpicnum, (128 * k) & 128 ? W_FORCEFIELD : W_FORCEFIELD + 1);
    }
    EXPECT_EQ(g_randomSeed, seed);
    // The sixteenth pass reaches 2048, where the random part of the shimmer begins.
    Sector_AnimateWalls();
    EXPECT_GE(drawsTaken(seed, g_randomSeed), 1);
}

// The tag holds the picture to go back to, or -1 for none. A failing screen stores its picture
// there and shows SCREENBREAK6, and the next pass puts the stored picture back. About one draw in
// 16 makes it fail, as 16 of the 256 low bytes qualify.
TEST_F(SectorEffects, ScreensFlickerAndComeBack)
{
    standardLevel();
    const int w = outerWalls(1)[0];
    wallArray[w].picnum = (int16_t)SCREENBREAK1;
    g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)w, -1};
    // A draw of 15 or less in its low byte: the screen shows static.
    g_randomSeed = seedWhere([](int32_t v) { return (v & 255) > 15; });
    Sector_AnimateWalls();
    EXPECT_EQ(wallArray[w].picnum, SCREENBREAK1);
    g_randomSeed = seedWhere([](int32_t v) { return (v & 255) <= 15; });
    const uint32_t before = g_randomSeed;
    Sector_AnimateWalls();
    EXPECT_EQ(drawsTaken(before, g_randomSeed), 1);
    EXPECT_EQ(wallArray[w].picnum, SCREENBREAK6);
    EXPECT_EQ(g_animatedWalls[0].tag, SCREENBREAK1);
    const uint32_t still = g_randomSeed;
    Sector_AnimateWalls();
    EXPECT_EQ(wallArray[w].picnum, SCREENBREAK1) << "the picture returns";
    EXPECT_EQ(g_randomSeed, still) << "static takes no draw";
    // Without a picture to return to, static steps through its frames.
    wallArray[w].picnum = (int16_t)SCREENBREAK8;
    g_animatedWalls[0].tag = -1;
    // The frames wrap round: the step from SCREENBREAK8 lands on SCREENBREAK6.
    Sector_AnimateWalls();
    EXPECT_EQ(wallArray[w].picnum, SCREENBREAK6);
    // GT leaves its late screens alone, without a draw.
    selectGame(0x40);
    wallArray[w].picnum = (int16_t)SCREENBREAK14;
    const uint32_t gt = g_randomSeed;
    Sector_AnimateWalls();
    EXPECT_EQ(wallArray[w].picnum, SCREENBREAK14);
    EXPECT_EQ(g_randomSeed, gt);
}

// The flicker is visible only, so it must leave g_randomSeed alone. Type 0 lights ceiling, floor
// and walls; type 4 leaves the floor as it was.
TEST_F(SectorEffects, TorchesFlickerWithoutTheGameplayGenerator)
{
    standardLevel();
    const Sector &sec = sectorArray[1];
    wallArray[sec.firstwall].lotag = 1;
    wallArray[sec.firstwall].shade = 3;
    const int32_t types[] = {0, 4};
    for (int32_t type : types)
    {
        SCOPED_TRACE(type);
        g_torchCount = 1;
        g_torches = TorchEffect{};
        g_torches.sector[0] = 1;
        g_torches.shade[0] = 20;
        g_torches.type[0] = type;
        // 99 is neither of the two flicker shades, 20 and 12, so an untouched floor can be
        // recognised.
        sectorArray[1].floorshade = 99;
        const uint32_t seed = g_randomSeed;
        Sector_FlickerTorches();
        EXPECT_EQ(g_randomSeed, seed);
        const int8_t c = sectorArray[1].ceilingshade;
        EXPECT_TRUE(c == 20 || c == 12) << (int)c;
        EXPECT_EQ(sectorArray[1].floorshade, type == 0 ? c : 99);
        EXPECT_EQ(wallArray[sec.firstwall].shade, 3) << "lotag 1 keeps its shade";
        if (type == 0)
        {
            EXPECT_EQ(wallArray[sec.firstwall + 1].shade, c);
        }
    }
}

// Sector_ResetLevelEffects has to restart the torches' own sequence, so two entries give the same
// 200 shades whatever else draws from std::rand.
TEST_F(SectorEffects, TorchesFlickerAlikeFromEveryLevelEntry)
{
    standardLevel();
    g_torchCount = 1;
    g_torches = TorchEffect{};
    g_torches.sector[0] = 1;
    g_torches.shade[0] = 20;
    g_torches.type[0] = 0;
    // The second run advances the system generator before and between its tics, as the renderer may.
    std::vector<int8_t> runs[2];
    for (int run = 0; run < 2; run++)
    {
        Sector_ResetLevelEffects();
        for (int t = 0; t < 200; t++)
        {
            // Run 0 makes no extra calls. Run 1 makes 1 to 7 before each tic, an uneven number, so
            // that a dependence on std::rand could not cancel out.
            for (int k = 0; k < run * (t % 7 + 1); k++)
                (void)std::rand();
            Sector_FlickerTorches();
            runs[run].push_back(sectorArray[1].ceilingshade);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    const auto bright = std::count(runs[0].begin(), runs[0].end(), (int8_t)20);
    const auto dim = std::count(runs[0].begin(), runs[0].end(), (int8_t)12);
    // No third shade may appear: the two counts must cover all 200 tics.
    EXPECT_EQ(bright + dim, 200);
    EXPECT_GT(bright, 50) << "it flickers";
    EXPECT_GT(dim, 50);
}

// Direction 40 moves the walls along +x. With 100 to go at 30 a tic the door makes three steps and
// has 10 left, less than a step. The fourth tic then moves nothing: it sets the rest to 0, the
// state to 2 and the direction to 20 for the way back. The door stands at 90, not at 100.
TEST_F(SectorEffects, AJailDoorOpensInStepsOfItsSpeed)
{
    selectGame(0x40);
    standardLevel();
    const int w = sectorArray[1].firstwall;
    // The door sector's walls move as one: track its first point.
    g_jailDoorCount = 1;
    g_jailDoors = JailDoorSector{};
    g_jailDoors.speed[0] = 30;
    g_jailDoors.distance[0] = g_jailDoors.remaining[0] = 100;
    g_jailDoors.direction[0] = 40;
    g_jailDoors.state[0] = 1;
    g_jailDoors.sector[0] = 1;
    const int32_t x0 = wallArray[w].x;
    std::vector<int32_t> seen;
    for (int t = 0; t < 5; t++)
    {
        Sector_MoveJailDoors();
        seen.push_back(wallArray[w].x - x0);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{30, 60, 90, 90, 90}));
    EXPECT_EQ(g_jailDoors.state[0], 2);
    EXPECT_EQ(g_jailDoors.direction[0], 20);
    EXPECT_EQ(g_jailDoors.remaining[0], 0);
}

// The speed is 0 on purpose, so that the 2 units a tic seen below come from the lower limit alone.
TEST_F(SectorEffects, AMinecartShuttlesAtLeastTwoUnitsATic)
{
    selectGame(0x40);
    standardLevel();
    const int w = sectorArray[1].firstwall;
    g_minecartCount = 1;
    g_minecarts = MinecartSector{};
    g_minecarts.speed[0] = 0;
    g_minecarts.distance[0] = g_minecarts.remaining[0] = 6;
    g_minecarts.direction[0] = 10;
    g_minecarts.state[0] = 1;
    g_minecarts.sector[0] = 1;
    // This cart has no inner room, so no enemies are moved with it.
    g_minecarts.innerSector[0] = -1;
    const int32_t y0 = wallArray[w].y;
    std::vector<int32_t> seen;
    for (int t = 0; t < 6; t++)
    {
        Sector_MoveMinecarts();
        seen.push_back(wallArray[w].y - y0);
    }
    // Out 2, 2; at the end it turns and runs the way back in the same tic; back, then turns without a move.
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 4, 2, 0, 0, 2}));
}

// The cart's sector 2 encloses the inner room 1. After a move, the enemies of the inner room are
// set to the middle of its bounding box in x and y and keep their height. The two start far from
// the centre and from each other, so the move is plain to see.
TEST_F(SectorEffects, AMinecartKeepsItsEnemiesCentred)
{
    selectGame(0x40);
    standardLevel();
    g_minecartCount = 1;
    g_minecarts = MinecartSector{};
    g_minecarts.speed[0] = 2;
    g_minecarts.distance[0] = g_minecarts.remaining[0] = 100;
    g_minecarts.direction[0] = 10;
    g_minecarts.state[0] = 1;
    g_minecarts.sector[0] = 2;
    g_minecarts.innerSector[0] = 1;
    const int32_t tile = 3000;
    g_tile[tile].flags = TILEFLAG_ENEMY_TYPE;
    const int a = sprite(1, 1, tile, 2200, 500, -100);
    const int b = sprite(1, 1, tile, 3900, -700, -200);
    const int prop = sprite(1, 0, 3001, 2500, 300, 0);
    Sector_MoveMinecarts();
    // The cart's walls share points with the inner room: its box moved with them.
    int32_t minY = 131072, maxY = -131072;
    for (int k = sectorArray[1].firstwall; k < sectorArray[1].firstwall + sectorArray[1].wallcount; k++)
    {
        minY = std::min(minY, wallArray[k].y);
        maxY = std::max(maxY, wallArray[k].y);
    }
    // The inner room reached up to 1024 and has moved by the cart's speed of 2.
    EXPECT_EQ(maxY, 1026);
    for (int e : {a, b})
    {
        EXPECT_EQ(spriteArray[e].x, 3072);
        // Computed from the walls after the move, because the enemies are centred in the room's
        // new place.
        EXPECT_EQ(spriteArray[e].y, (minY + maxY) >> 1);
    }
    EXPECT_EQ(spriteArray[b].z, -200);
    EXPECT_EQ(spriteArray[prop].x, 2500) << "not an enemy";
    g_tile[tile].flags = 0;
}

// A hall from left to 4096 with a block of 1024 about the origin inside it, linked through the hall's hole; the
// hall's wall into the block.
int hallWithBlock(int32_t left, int *block)
{
    // The hole's four points are the block's corners, which lets link pair the walls of hall and
    // block. A wall of the hall then leads to the block through its backsector; the result is -1
    // if the link gave none.
    WorldBuilder b;
    const int hall = b.sector(WorldBuilder::box(left, -4096, 4096, 4096), -16384, 0);
    b.loop(hall, {{-512, -512}, {-512, 512}, {512, 512}, {512, -512}});
    *block = b.sector(WorldBuilder::box(-512, -512, 512, 512), -16384, -1024);
    b.link();
    for (int k = sectorArray[hall].firstwall; k < sectorArray[hall].firstwall + sectorArray[hall].wallcount; k++)
        if (wallArray[k].backsector == *block)
            return k;
    return -1;
}

// The lotag chooses the way: 40 is -y, 41 -x, 42 +y and 43 +x. The hall's hitag is the step: 0
// stands for 4, 2 is taken as it is and 40 is limited to 16.
TEST_F(SectorEffects, APushedBlockSlidesOrSpringsBack)
{
    selectGame(0x40);
    int block = -1;
    const int w = hallWithBlock(-4096, &block);
    ASSERT_GE(w, 0);
    addPlayer(0, 0, -2048, 0, -4096);
    const struct
    {
        int16_t hitag;
        int16_t lotag;
        int32_t dx, dy;
    } rows[] = {{0, 43, 4, 0}, {2, 40, 0, -2}, {40, 41, -16, 0}, {0, 42, 0, 4}};
    const int corner = sectorArray[block].firstwall;
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.lotag);
        sectorArray[0].hitag = r.hitag;
        wallArray[w].lotag = r.lotag;
        // Taken anew in each row, since the block keeps the place where the last push left it.
        const int32_t x = wallArray[corner].x, y = wallArray[corner].y;
        Sector_SlideWallsStep(w, 0, 0);
        EXPECT_EQ(wallArray[corner].x - x, r.dx);
        EXPECT_EQ(wallArray[corner].y - y, r.dy);
    }
    // Each of the four pushes plays sound 389 on the player's sprite, as nothing marks it as still
    // playing between them.
    const std::string push = playOf(389, g_playerState[0]->spriteIndex);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{push, push, push, push}));
    // Already playing: not started again.
    playing(389, g_playerState[0]->spriteIndex);
    Sector_SlideWallsStep(w, 0, 0);
    EXPECT_TRUE(takeSounds().empty());
}

// The same lotag and hitag that move the block by 4 in the open hall give -2 here, and no push
// sound is played.
TEST_F(SectorEffects, ABlockedPushSpringsBackTwo)
{
    selectGame(0x40);
    int block = -1;
    const int w = hallWithBlock(-516, &block); // 4 units between the block and the hall's left wall
    addPlayer(0, 0, 2048, 0, -4096);
    sectorArray[0].hitag = 0;
    wallArray[w].lotag = 43;
    const int corner = sectorArray[block].firstwall;
    const int32_t x = wallArray[corner].x;
    Sector_SlideWallsStep(w, 0, 0);
    EXPECT_EQ(wallArray[corner].x - x, -2);
    EXPECT_TRUE(takeSounds().empty());
    // A one-sided wall has no block beyond it: nothing moves.
    Sector_SlideWallsStep(sectorArray[0].firstwall, 0, 0);
    EXPECT_EQ(wallArray[corner].x - x, -2);
}

// A GT level with thunder: the sky tile on room 0's ceiling, the sector-flash tile on room 2's floor, room 1 a
// lightning sector of base shade 10; both tiles in the art.
void lightningLevel(SwitchWorld &w)
{
    // Comes first because selectGame zeroes tileSizes; the art sizes set below would be lost if it
    // ran after them.
    SwitchWorld::selectGame(0x40);
    w.standardLevel();
    sectorArray[0].ceilingpicnum = (int16_t)GTTILE2577;
    sectorArray[2].floorpicnum = (int16_t)GTTILE2562;
    for (int32_t t : {GTTILE2577, GTTILE2562})
        tileSizes[t] = {64, 64};
    g_lightningCount = 1;
    g_lightnings.sector[0] = 1;
    g_lightnings.shade[0] = 10;
    g_levelThunder = 1;
    Sector_ResetLevelEffects();
}

// One bit a tile, eight tiles a byte: tile 10 is bit 2 of byte 1. The other seven bits are kept.
void setDrawn(int32_t tile, bool drawn)
{
    uint8_t &bits = tileDrawnBits[tile >> 3];
    const uint8_t bit = (uint8_t)(1 << (tile & 7));
    bits = (uint8_t)(drawn ? bits | bit : bits & ~bit);
}

// A check takes one draw for each of the two tiles that the map uses and the art contains. Whether
// the renderer has drawn the tile must not matter, or the generator would run differently with the
// frame rate.
TEST_F(SectorEffects, LightningChecksDrawOnlyForTheTilesTheMapShows)
{
    const struct
    {
        const char *name;
        bool skyCeiling, sectorTileOnAWall, sectorTileMasked, inArt;
        int draws;
    } rows[] = {
        {"the sky ceiling and the tile on a wall", true, true, false, true, 2},
        {"the tile on a masked wall", false, false, true, true, 1},
        {"the sky alone", true, false, false, true, 1},
        {"neither", false, false, false, true, 0},
        {"in the map but not in the art", true, true, false, false, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        lightningLevel(*this);
        sectorArray[0].ceilingpicnum = (int16_t)(r.skyCeiling ? GTTILE2577 : 0);
        // lightningLevel put the tile on this floor; without removing it each row would show it.
        sectorArray[2].floorpicnum = 0;
        const int w = outerWalls(2)[0];
        wallArray[w].picnum = (int16_t)(r.sectorTileOnAWall ? GTTILE2562 : 0);
        wallArray[w].maskpicnum = (int16_t)(r.sectorTileMasked ? GTTILE2562 : 0);
        if (!r.inArt)
            tileSizes[GTTILE2577] = tileSizes[GTTILE2562] = {0, 0};
        // No check starts a flash; drawn or not makes no difference.
        g_randomSeed = 1;
        // Searches for a seed whose next two values both stay at or below the threshold, enough
        // for a row with two checks. A flash would change the state for the second pass.
        while (valuesFrom(g_randomSeed, 2)[0] > 0xFDE8 || valuesFrom(g_randomSeed, 2)[1] > 0xFDE8)
            g_randomSeed++;
        for (bool drawn : {false, true})
        {
            setDrawn(GTTILE2577, drawn);
            setDrawn(GTTILE2562, drawn);
            const uint32_t before = g_randomSeed;
            Sector_UpdateLightning();
            EXPECT_EQ(drawsTaken(before, g_randomSeed), r.draws) << "drawn " << drawn;
            EXPECT_EQ(g_lightning.skyFlash + g_lightning.sectorFlash, 0);
            // Put back so that both passes of the loop judge the same draws.
            g_randomSeed = before;
        }
    }
}

// A flash begins with the counter at 256 and runs on its own from there, with one draw a tic in
// place of the check.
TEST_F(SectorEffects, AHighDrawStartsAFlashOfSixtyFiveTics)
{
    for (bool sky : {true, false})
    {
        SCOPED_TRACE(sky ? "sky" : "sector");
        lightningLevel(*this);
        // Each case shows its own tile only; the check's draw is above 0xFDE8FFFF.
        (sky ? sectorArray[2].floorpicnum : sectorArray[0].ceilingpicnum) = 0;
        g_randomSeed = seedWhere([](int32_t v) { return v > 0xFDE8; });
        // One reference for both kinds, so the same loop serves the sky and the sector flash.
        int32_t &flag = sky ? g_lightning.skyFlash : g_lightning.sectorFlash;
        Sector_UpdateLightning();
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(sky ? g_lightning.skyCounter : g_lightning.sectorCounter, 256);
        // The tic that starts the flash counts as the first. The counter then runs from 252 down
        // to 0 in 64 lit tics, and the next one, at -4, ends it without a draw.
        int on = 1;
        // The limit of 100 only keeps a flash that does not end from hanging the test.
        for (int t = 0; t < 100 && flag; t++)
        {
            const uint32_t before = g_randomSeed;
            Sector_UpdateLightning();
            EXPECT_EQ(drawsTaken(before, g_randomSeed), flag) << "one draw a tic while it flashes";
            on += flag;
            if (!sky && flag)
            {
                // Replays the tic's draw from the seed kept before it. Its bit 8 decides between
                // the base shade 10 and the brighter 2.
                const int32_t depth = valuesFrom(before, 1)[0] & 8;
                EXPECT_EQ(sectorArray[1].floorshade, 10 - depth);
                EXPECT_EQ(wallArray[sectorArray[1].firstwall].shade, 10 - depth);
            }
        }
        EXPECT_EQ(on, 65) << "the counter drops by 4 from 256 to below 0";
        if (!sky)
        {
            EXPECT_EQ(sectorArray[1].floorshade, 10) << "the base shade comes back";
        }
    }
}

// One level's lightning for the tics, the renderer's drawn bits set as the frame pattern says before each tic
// (0 no frames, 1 a frame drawing both tiles every tic, 2 a frame drawing the sky every third tic); a hash of the
// map, the lightning state and the generator after each tic.
std::vector<uint64_t> lightningRun(SwitchWorld &w, int frames, int tics, int *skyFlashes, int *sectorFlashes)
{
    // Building the level and setting the seed here gives every run the same start, so two runs can
    // differ only through the drawn bits.
    lightningLevel(w);
    g_randomSeed = 17;
    *skyFlashes = *sectorFlashes = 0;
    std::vector<uint64_t> hashes;
    for (int t = 0; t < tics; t++)
    {
        setDrawn(GTTILE2577, frames == 1 || (frames == 2 && t % 3 == 0));
        setDrawn(GTTILE2562, frames == 1);
        // The flags before the tic. A flash is counted when its flag goes from 0 to set, not for
        // each lit tic.
        const int32_t sky = g_lightning.skyFlash, sector = g_lightning.sectorFlash;
        G_MoveWorld();
        *skyFlashes += !sky && g_lightning.skyFlash;
        *sectorFlashes += !sector && g_lightning.sectorFlash;
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void *p, size_t n)
        {
            for (size_t k = 0; k < n; k++)
                h = (h ^ ((const uint8_t *)p)[k]) * 1099511628211ull;
        };
        mix(sectorArray, sizeof(Sector) * sectorCount);
        mix(wallArray, sizeof(Wall) * wallCount);
        // The drawn bits are left out of the hash: they are the input that differs between runs.
        mix(&g_lightning, sizeof(g_lightning));
        mix(&g_randomSeed, sizeof(g_randomSeed));
        hashes.push_back(h);
    }
    return hashes;
}

// The run without frames is the reference. The others must match it after every tic, not just at
// the end, so a passing difference is caught too.
TEST_F(SectorEffects, LightningGivesTheSameTicsWithOrWithoutFrames)
{
    int sky = 0, sector = 0;
    const std::vector<uint64_t> none = lightningRun(*this, 0, 1500, &sky, &sector);
    const uint32_t seed = g_randomSeed;
    // The threshold is 65000, so 535 of 65536 values start a flash. With some 122 tics of waiting
    // and 65 of flashing, 1500 tics hold about eight of each kind.
    EXPECT_GT(sky, 0) << "about 1 in 122 checks starts a flash";
    EXPECT_GT(sector, 0);
    // Shows that the lightning did draw; equal seeds below would prove nothing otherwise.
    EXPECT_NE(seed, 17u);
    for (int frames : {1, 2})
    {
        SCOPED_TRACE(frames);
        int s = 0, c = 0;
        EXPECT_EQ(lightningRun(*this, frames, 1500, &s, &c), none);
        EXPECT_EQ(g_randomSeed, seed);
        EXPECT_EQ(s, sky);
        EXPECT_EQ(c, sector);
    }
}

TEST_F(SectorEffects, LightningLeavesTheSystemGeneratorAlone)
{
    lightningLevel(*this);
    std::srand(99);
    const int expected = std::rand();
    // Seeded again with the same number, so the next std::rand gives the expected value only if no
    // call came between.
    std::srand(99);
    g_randomSeed = seedWhere([](int32_t v) { return v > 0xFDE8; }); // a flash and its thunder
    // 70 tics cover the whole flash of 65 and its end.
    for (int t = 0; t < 70; t++)
        Sector_UpdateLightning();
    EXPECT_EQ(std::rand(), expected);
}

// The scan has to stop at sectorCount. The records after it are still valid memory and may hold
// sectors of an earlier level.
TEST_F(SectorEffects, SkyRecordsComeFromTheMapsSectorsOnly)
{
    standardLevel();
    const int32_t wide = 3000, wider = 3001, stale = 3002;
    tileSizes[wide].x = 512;
    tileSizes[wider].x = 1024;
    tileSizes[stale].x = 512;
    sectorArray[0].ceilingpicnum = (int16_t)wide;
    sectorArray[1].ceilingpicnum = (int16_t)wider;
    sectorArray[sectorCount + 5].ceilingpicnum = (int16_t)stale; // beyond the map
    // Drops records left by earlier tests, which the search below could mistake for new ones.
    renderFreeParallaxSkies();
    Sector_SetupSkyRecords();
    // The keys and the records are parallel arrays: the index where the tile stands gives its
    // record.
    auto record = [](int32_t tile) -> const ParallaxSky *
    {
        for (int32_t i = 0; i < parallaxSkyCount; i++)
            if (parallaxSkyKeys[i] == tile)
                return &parallaxSkies[i];
        return nullptr;
    };
    ASSERT_NE(record(wide), nullptr);
    EXPECT_EQ(record(wide)->horizfrac, 0x8000);
    // The number of tiles is stored as a power of two: 1024 / 512 is 2, so 1, and 1024 / 1024 is
    // 1, so 0.
    EXPECT_EQ(record(wide)->lognumtiles, 1);
    ASSERT_NE(record(wider), nullptr);
    EXPECT_EQ(record(wider)->lognumtiles, 0);
    EXPECT_EQ(record(stale), nullptr) << "a stale sector record past the count";
    // The SetUp of PlayerWorld clears the sprites but not the sectors, so the stale tile is
    // removed by hand.
    sectorArray[sectorCount + 5].ceilingpicnum = 0;
    renderFreeParallaxSkies();
}

// A level with every gameplay effect of the tic: 600 tics twice from one seed give one state.
uint64_t runLevel(SwitchWorld &w)
{
    w.standardLevel();
    g_randomSeed = 4242;
    // The two runs share these lists, and entries left from the first would change the second.
    g_cyclerCount = g_animatedWallCount = 0;
    // The cycler moves 40 a step. Its 300 updates take the phase from 100 to 12100, which still
    // fits the record's 16 bits.
    sectorArray[1].extra = 40;
    cycler(1, 100, 4, 18);
    const std::vector<int> walls = SwitchWorld::outerWalls(2);
    wallArray[walls[0]].picnum = (int16_t)SCREENBREAK2;
    g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)walls[0], -1};
    wallArray[walls[1]].cstat = 0x10;
    wallArray[walls[1]].maskpicnum = (int16_t)W_FORCEFIELD;
    g_animatedWalls[g_animatedWallCount++] = AnimatedWall{(int16_t)walls[1], 0};
    // The torch lights room 0: its flicker starts over at level entry too.
    Sector_ResetLevelEffects();
    // Set after the reset, so the torch starts with the restarted sequence.
    g_torchCount = 1;
    g_torches.sector[0] = 0;
    g_torches.shade[0] = 16;
    g_torches.type[0] = 0;
    for (int t = 0; t < 600; t++)
    {
        // Walls and cyclers run every second tic, the torches in each one.
        if (t % 2 == 0)
        {
            Sector_AnimateWalls();
            Sector_UpdateCyclers();
        }
        Sector_FlickerTorches();
        if (t == 300)
            wallArray[walls[1]].extra = 1; // a hit
    }
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void *p, size_t n)
    {
        const uint8_t *b = (const uint8_t *)p;
        for (size_t k = 0; k < n; k++)
            h = (h ^ b[k]) * 1099511628211ull;
    };
    // Only the records in use are hashed, since what lies beyond the counts may differ between the
    // runs.
    mix(sectorArray, sizeof(Sector) * sectorCount);
    mix(wallArray, sizeof(Wall) * wallCount);
    mix(g_cyclers, sizeof(CyclerRecord) * g_cyclerCount);
    mix(g_animatedWalls, sizeof(AnimatedWall) * g_animatedWallCount);
    mix(&g_randomSeed, sizeof(g_randomSeed));
    return h;
}

TEST_F(SectorEffects, SixHundredTicsTwiceGiveOneState)
{
    const uint64_t first = runLevel(*this);
    // Kept here because the second run sets the seed back to 4242.
    const uint32_t seedAfterFirst = g_randomSeed;
    clearSprites();
    const uint64_t second = runLevel(*this);
    EXPECT_EQ(first, second);
    EXPECT_EQ(g_randomSeed, seedAfterFirst);
    // If nothing had drawn, equal seeds would say nothing about the order of the draws.
    EXPECT_NE(g_randomSeed, 4242u) << "the screen and the shimmer drew";
}

} // namespace
