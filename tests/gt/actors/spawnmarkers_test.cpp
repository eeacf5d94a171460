// The set-up of markers and control sprites, props and fixtures, and effects and loose sprites, with their draws.
#include "actorworld.h"

#include "actorphysics.h"
#include "capture.h"
#include "concompile.h"
#include "levelentry.h"
#include "spawn.h"
#include "tables.h"
#include "tiles.h"

#include <gtest/gtest.h>

namespace
{

// Repeats the game's random generator on the side: n steps of multiply and add, wrapping at 32
// bits, then the upper 16 bits as a value from 0 to 65535. drawValue(7, 1) steps 7 to 193092348
// and returns 2946. A test sets g_randomSeed to the same seed before a spawn, so the k-th draw of
// that spawn is drawValue(seed, k).
int32_t drawValue(uint32_t seed, int n)
{
    for (int k = 0; k < n; k++)
        seed = seed * 27584621u + 1u;
    return (int32_t)(seed >> 16);
}

struct SpawnMarkers : ActorWorld
{
    // Called by the test framework and again by hand at the top of the table loops, so each step
    // here has to stand being repeated within one test. The tests also rely on it leaving
    // g_randomSeed at 17, which is the value they compare with to show that nothing was drawn.
    void SetUp() override
    {
        ActorWorld::SetUp();
        Spawn_ResetLevel();
        Actor_ClearDeletionRing();
        // The ring tests expect the first sprite queued in slot 0 and the next in slot 1, so
        // writing has to start from the beginning each time.
        DeletionRing.writePosition = 0;
        g_spriteQueueSize = 64;
        g_camerasDestructible = 0;
        g_tripbombLaserMode = 0;
        g_settings.skill = 2;
    }
    void TearDown() override
    {
        // These globals outlive a test. MoneyHolesAndBlood, for one, leaves the queue size at 0
        // and SpawnedPropsAndTheirDraws leaves the laser mode at 3, so they go back to their usual
        // values here before the base class tears down.
        g_spriteQueueSize = 64;
        g_camerasDestructible = 0;
        g_tripbombLaserMode = 0;
        ActorWorld::TearDown();
    }
};

// What a map sprite of each tile becomes: a table over the markers, props and fixtures of every game.
TEST_F(SpawnMarkers, MapSpritesOfEveryKind)
{
    // Works as a marker because no row expects a real -1000 in any column. The status column can't
    // use it, since it is compared directly.
    constexpr int K = -1000; // "kept": the field as the map gave it
    struct Case
    {
        int32_t flags;
        // A pointer and not a number: it is read after selectGame has run, so the row uses the
        // tile number in force for its game and not the one current when the table was built.
        const int32_t *tile;
        uint16_t cstat;
        uint8_t pal;
        uint8_t size;
        int16_t lotag;
        int16_t hitag;
        // expected
        int32_t cstatAfter;
        int16_t status;
        int32_t sizeAfter;
        int32_t clipdist;
        int32_t extra;
        int32_t shade;
        int32_t lotagAfter;
        int32_t hitagAfter;
        // Compared with the sprite's vely field, which starts at 66 in each row.
        int32_t yvel;
    };
    // Reading a row: GTTILE8489 goes in with size 40 and hitag 6 and must come out with cstat
    // 0x101, status 117, size 32, extra 0 and hitag 0, the other columns being kept. Where extra
    // is 9 or 36 it follows g_impactDamage, set to 9 below, taken once or four times. In the
    // GTTILE8450 row the lotag 7 is what turns up in extra.
    const Case cases[] = {
        // markers
        {0x01, &LOCATORS, 0x1, 0, 32, 0, 0, 0x8101, 7, K, K, K, K, K, K, K},
        {0x01, &ACTIVATOR, 0x1, 0, 32, 0, 0, 0x8000, 8, K, K, K, K, K, K, K},
        {0x40, &ACTIVATOR, 0x1, 0, 32, 0, 0, 0x8101, 8, K, K, K, K, K, K, K},
        {0x01, &MASTERSWITCH, 0, 0, 32, 0, 0, 0x8000, 6, K, K, K, K, K, K, 0},
        {0x01, &WATERBUBBLEMAKER, 0, 0, 32, 0, 0, 0x8000, 6, K, K, K, K, K, K, K},
        {0x01, &MUSICANDSFX, 0x1, 0, 32, 3, 0, 0x8000, 11, K, K, K, K, K, K, K},
        {0x01, &MUSICANDSFX, 0x1, 1, 32, 3, 0, K, 5, 0, K, K, K, K, K, K}, // network games only
        {0x01, &RESPAWN, 0x1, 0, 32, 3, 0, 0x8000, 11, K, K, 53, K, K, K, K},
        {0x40, &SOUNDFX, 0, 0, 32, 0, 0, 0x8000, 2, K, K, K, K, K, K, K},
        {0x01, &FOF, 0, 0, 32, 0, 0, K, 5, 0, K, K, K, K, K, K},
        {0x40, &FOF, 0, 0, 32, 0, 0, K, 0, K, K, K, K, K, K, K}, // no case in GT
        {0x01, &NATURALLIGHTNING, 0x101, 0, 32, 0, 0, 0x8000, 0, K, K, K, K, K, K, K},
        {0x40, &GTTILE295, 0, 0, 32, 0, 0, 0x8000, 107, K, K, K, K, K, K, K},
        {0x40, &GTTILE3410, 0, 0, 32, 0, 0, K, 107, K, K, 0, K, K, K, K},
        {0x40, &GTTILE63, 0, 0, 32, 0, 0, 0x8000, 100, 1, 1, K, K, K, K, K},
        {0x40, &GTTILE2027, 0x1, 0, 32, 0, 0, 0x8000, 105, 0, 0, 0, K, K, K, K},
        {0x40, &GTTILE290, 0x1, 0, 32, 4, 0, 0x8000, 106, 0, 0, K, K, 0, K, K},
        {0x40, &GTTILE297, 0, 0, 32, 0, 0, K, 108, 64, 64, K, K, K, K, K},
        {0xC0, &GTTILE8099, 0, 0, 32, 0, 0, K, 123, K, 0, K, K, 5, K, K},
        {0xC0, &GTTILE8165, 0, 0, 32, 0, 0, K, 115, K, 0, 0, K, 1, K, K},
        {0xC0, &GTTILE8593, 0, 0, 32, 0, 0, K, 122, K, 0, 0, K, 1, K, K},
        {0xC0, &GTTILE8704, 0, 0, 32, 0, 0, K, 0, K, 0, K, K, 1, K, K},
        {0xC0, &GTTILE8489, 0, 0, 40, 0, 6, 0x101, 117, 32, K, 0, K, K, 0, K},
        {0xC0, &GTTILE8450, 0, 0, 40, 7, 0, 0x101, 116, 64, K, 7, K, K, K, K},
        {0xC0, &GTTILE7424, 0, 0, 40, 0, 0, K, 11, 0, K, 0, K, K, K, K},
        {0x40, &GTTILE7424, 0, 0, 40, 0, 0, K, 0, 40, K, K, K, K, K, K}, // HT only
        // props and fixtures
        {0x01, &CHAIR1, 0, 0, 32, 0, 0, 0x101, 0, K, 32, K, K, K, K, K},
        {0x40, &CHAIR1, 0, 0, 32, 0, 0, 0x101, 0, K, 32, K, K, K, K, K},
        {0x01, &HANGLIGHT, 0, 0, 32, 0, 0, 0x101, 0, K, 32, K, K, K, K, K},
        {0x01, &FEMMAG2, 0x111, 0, 32, 0, 0, 0x10, 0, K, K, K, K, K, K, K},
        {0x01, &MASKWALL3, 0x7FF, 0, 32, 0, 0, 0x03D, 0, K, K, K, K, K, K, K},
        {0x40, &MASKWALL7, 0x7FF, 0, 32, 0, 0, 0x03D, 0, K, K, K, K, K, K, K},
        {0x01, &TREE2, 0, 0, 32, 0, 0, 0x101, 6, K, K, 1, K, K, K, K},
        {0x01, &WATERFOUNTAIN, 0, 0, 32, 0, 0, 0x101, 6, K, K, 1, K, 1, K, K},
        {0x01, &REACTOR, 0, 0, 32, 0, 0, 0x101, 2, K, K, 9, -17, K, K, K},
        {0x01, &REACTOR2, 0, 2, 32, 0, 0, 0x101, 5, 0, K, 9, K, K, K, K},
        {0x01, &SEENINE, 0x1, 0, 32, 0, 0, 0x101, 6, K, K, 36, -16, K, K, K},
        {0x01, &OOZFILTER, 0x1, 0, 8, 0, 0, 0x8000, 6, 0, K, 36, -16, K, K, K},
        {0x01, &VIEWSCREEN, 0, 0, 32, 0, 0, K, 6, K, K, 1, K, 1, K, K},
        {0x01, &TOILET, 0, 0, 32, 0, 0, 0x101, 0, K, 8, K, K, 1, K, K},
        {0x40, &GTTILE2121, 0, 0, 32, 0, 0, 0x101, 0, K, 8, K, K, 1, K, K},
        {0x01, &TOILETWATER, 0, 0, 32, 0, 0, K, 6, K, K, K, -16, K, K, K},
        {0x01, &QUEBALL, 0x1, 0, 32, 0, 0, 0x100, 2, K, 8, K, K, K, K, K},
        {0x01, &DOORSHOCK, 0, 0, 32, 0, 0, 0x101, 6, K, K, K, -12, K, K, K},
        {0x01, &PLUG, 0, 0, 32, 0, 0, K, 6, K, K, K, K, 9999, K, K},
        {0x01, &CEILINGSTEAM, 0, 0, 32, 0, 0, K, 6, K, K, K, K, K, K, K},
        {0x01, &FLOORFLAME, 0, 0, 32, 0, 0, K, 6, K, K, K, -127, K, K, K},
        {0x01, &CAMERA1, 0x8001, 0, 32, 0, 0, 0x8000, 1, K, K, 1, K, K, K, K},
        {0x01, &CAMERA1, 0x1, 4, 32, 0, 0, 0, 5, 0, K, 1, K, K, K, K},
        {0x01, &GENERICPOLE, 0, 4, 32, 0, 0, K, 5, 0, K, K, K, K, K, K},
        {0x01, &SIGN1, 0, 0, 32, 0, 0, K, 0, K, K, K, K, K, K, K},
        {0x01, &TARGET, 0, 0, 32, 0, 0, 0x101, 1, K, K, 1, K, K, K, K},
        {0x01, &MIKE, 0, 0, 32, 0, 6, K, 1, K, K, K, K, K, 0, 6},
        {0x01, &WEATHERWARN, 0, 0, 32, 0, 0, K, 1, K, K, K, K, K, K, K},
        {0x01, &RESPAWNMARKERRED, 0, 0, 32, 0, 0, K, 1, 24, K, K, K, K, K, K},
        {0x40, &RESPAWNMARKERRED, 0, 0, 32, 0, 0, K, 1, 8, K, K, K, K, K, K},
        {0x01, &FEM3, 0, 0, 32, 0, 4, 0x101, 2, K, 32, K, K, K, -1, 4},
        {0x01, &BLOODYPOLE, 0, 0, 32, 0, 4, 0x101, 2, K, 32, K, K, K, 4, 4},
        {0x40, &NAKED1, 0, 0, 32, 0, 4, 0x101, 2, K, 32, K, K, K, -1, 4},
        {0x01, &BOUNCEMINE, 0, 0, 32, 0, 0, 0x101, 2, 24, K, 36, -127, K, K, K},
        {0x01, &TRIPBOMB, 0, 0, 32, 3, 0, K, 5, 0, K, K, K, K, K, K},
        {0x01, &FORCESPHERE, 0x1, 0, 32, 0, 0, 0x8000, 2, K, K, K, K, K, K, K},
        {0x01, &LASERLINE, 0, 0, 32, 0, 0, 0x10, 5, 32, K, K, K, K, K, K},
        {0x40, &HENSTAND, 0, 0, 32, 0, 0, 0x101, 2, 21, 48, K, K, K, K, K},
        {0x40, &BOWLINGBALL, 0, 0, 32, 0, 0, 0x100, 2, 11, 64, K, K, K, K, K},
        {0x40, &GTTILE3122, 0, 0, 32, 0, 0, 0x101, 1, 8, 2, K, K, K, K, K},
        {0x40, &GTTILE3191, 0, 0, 32, 0, 0, 0x101, 1, 32, 8, K, K, K, K, K},
        {0x40, &GTTILE3440, 0, 0, 32, 0, 0, 0x101, 2, 23, 48, K, K, K, K, K},
        {0xC0, &EMPTYBIKE, 0, 0, 32, 0, 0, 0x101, 1, 18, 14, K, K, 1, K, K},
        {0xC0, &EMPTYBOAT, 0, 0, 32, 0, 0, 0x101, 1, 32, 25, K, K, 1, K, K},
        {0xC0, &EMPTYBOAT, 0, 1, 32, 0, 0, K, 0, 0, K, K, K, K, K, K}, // hidden, nothing else
    };
    for (const Case &c : cases)
    {
        // A fresh world for each row, so sprites, sectors and the random seed left by the row
        // before can't reach this one. It pairs with the TearDown at the end of the loop body.
        SetUp();
        selectGame(c.flags);
        g_impactDamage = 9;
        // The width is pinned to 100 for the spawn so that the outcome can't hang on whatever size
        // the tile had. tileSizes is global, so the old width is put back straight after the call,
        // ahead of the expectations.
        const int16_t savedWidth = tileSizes[*c.tile].x;
        tileSizes[*c.tile].x = 100;
        int i = mapSprite(0, 1000, 1000, -512, *c.tile);
        Sprite &s = spriteArray[i];
        s.cstat = c.cstat;
        s.palnum = c.pal;
        s.xsize = s.ysize = c.size;
        s.lotag = c.lotag;
        s.hitag = c.hitag;
        // These four starting values are ones that no row expects as a result, so a field the
        // spawn writes can be told from one it leaves alone.
        s.clipdist = 77;
        s.extra = 55;
        s.shade = 3;
        s.vely = 66;
        // Must be taken after the last field is filled in and before the spawn, since it is what
        // every K column is compared with.
        const Sprite before = s;
        // With -1 as the first argument the second is the index of a sprite already on the map,
        // which is set up in place. With a spawner's index first, as in later tests, the second is
        // a tile number and the call returns the index of the new sprite.
        Spawn_Sprite(-1, i);
        tileSizes[*c.tile].x = savedWidth;
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " tile " << *c.tile << " cstat " << c.cstat << " pal "
                                        << (int)c.pal);
        auto expect = [](int32_t want, int32_t kept, int32_t got, const char *what)
        { EXPECT_EQ(want == K ? kept : want, got) << what; };
        expect(c.cstatAfter, before.cstat | ((before.cstat & 1) ? 0x100 : 0), s.cstat, "cstat");
        EXPECT_EQ(c.status, s.statnum);
        expect(c.sizeAfter, before.xsize, s.xsize, "size");
        expect(c.clipdist, before.clipdist, s.clipdist, "clipdist");
        expect(c.extra, before.extra, s.extra, "extra");
        expect(c.shade, before.shade, s.shade, "shade");
        expect(c.lotagAfter, before.lotag, s.lotag, "lotag");
        expect(c.hitagAfter, before.hitag, s.hitag, "hitag");
        expect(c.yvel, before.vely, s.vely, "yvel");
        // The seed still being 17 shows that none of the kinds in this table uses the generator
        // when it comes from the map. A draw added to one of them would shift every later random
        // result in a level.
        EXPECT_EQ(17u, g_randomSeed) << "no draw";
        TearDown();
    }
}

TEST_F(SpawnMarkers, ActivatorsTouchplatesBubbleMakersSpotlights)
{
    // The bit 0x4000 is set beforehand on purpose: setting it again leaves 0x4003, while toggling
    // it gives 3, so the two games can be told apart. The second half starts from the 0x4003 that
    // the first half leaves.
    sectorArray[0].lotag = 0x4000 | 3;
    int lockedFirst = mapSprite(0, 100, 100, 0, ACTIVATORLOCKED);
    Spawn_Sprite(-1, lockedFirst);
    EXPECT_EQ(0x4000 | 3, sectorArray[0].lotag) << "the first game sets the bit";
    selectGame(0x40);
    int lockedGt = mapSprite(0, 100, 100, 0, ACTIVATORLOCKED);
    Spawn_Sprite(-1, lockedGt);
    EXPECT_EQ(3, sectorArray[0].lotag) << "GT toggles it";

    // Cleared so that the plate lies in an ordinary sector. There the floor is moved to the
    // plate's own height, -300; the next case gives sector 1 the lotag 2 and its floor has to stay
    // at 2048.
    sectorArray[0].lotag = 0;
    int plate = mapSprite(0, 100, 100, -300, TOUCHPLATE);
    Spawn_Sprite(-1, plate);
    EXPECT_EQ(0, g_actor[plate].scriptWord[2]);
    EXPECT_EQ(-300, sectorArray[0].floorz);
    EXPECT_EQ(6, spriteArray[plate].statnum);
    sectorArray[1].lotag = 2;
    int wet = mapSprite(1, 5000, 100, -300, TOUCHPLATE);
    Spawn_Sprite(-1, wet);
    EXPECT_EQ(2048, sectorArray[1].floorz) << "a water floor stays";
    // Two players make it a network game, in which a plate with palette 1 ends on status 5. The
    // count goes back to 1 right after, so the rest of the test runs as a single-player game.
    g_settings.playerCount = 2;
    int coloured = mapSprite(0, 100, 100, 0, TOUCHPLATE);
    spriteArray[coloured].palnum = 1;
    Spawn_Sprite(-1, coloured);
    EXPECT_EQ(5, spriteArray[coloured].statnum) << "removed in a network game";
    g_settings.playerCount = 1;

    // Capture starts here, after the earlier spawns, because the text is compared as a whole: any
    // other line printed between this point and take() would fail the test.
    ConsoleCapture console;
    int maker = mapSprite(0, 12, 34, 0, WATERBUBBLEMAKER);
    // A nonzero hitag is what sets off the warning. The spawn reports the sprite's index and
    // position and then clears the hitag, so the sprite carries on as if it had been placed with
    // 0.
    spriteArray[maker].hitag = 5;
    Spawn_Sprite(-1, maker);
    EXPECT_EQ(std::string("^10^S0WARNING: WATERBUBBLEMAKER ") + std::to_string(maker) +
                  " @ 12,34 with hitag!=0. Applying fixup.\n",
              console.take());
    EXPECT_EQ(0, spriteArray[maker].hitag);

    // The spotlight's place on the map is copied into its first two script words, x and then y.
    int spot = mapSprite(0, 12, 34, 0, SPOTLITE);
    Spawn_Sprite(-1, spot);
    EXPECT_EQ(12, g_actor[spot].scriptWord[0]);
    EXPECT_EQ(34, g_actor[spot].scriptWord[1]);
}

// The HT markers set level flags (kept until the next level entry), fog and the players' marker byte.
TEST_F(SpawnMarkers, HtLevelFlagsFogAndPlayerMarker)
{
    selectGame(0xC0);
    // The same marker is spawned twice to show that a level flag is set and not counted: it has to
    // read 1 afterwards, not 2.
    for (int k = 0; k < 2; k++)
        Spawn_Sprite(-1, mapSprite(0, 100, 100, 0, GTTILE8192));
    Spawn_Sprite(-1, mapSprite(0, 100, 100, 0, GTTILE8193));
    EXPECT_EQ(1, g_levelFlags[1]);
    EXPECT_EQ(1, g_levelFlags[2]);
    // Checked before the fog marker is spawned, so that the 1 found in this flag further down can
    // be put down to that marker.
    EXPECT_EQ(0, g_levelFlags[3]);
    int fog = mapSprite(0, 100, 100, 0, GTTILE7936);
    Spawn_Sprite(-1, fog);
    EXPECT_EQ(2, g_fogMode);
    EXPECT_EQ(1, g_levelFlags[3]);
    EXPECT_EQ(0, spriteArray[fog].xsize);
    // The fog mode is global and this fixture's own SetUp and TearDown don't touch it, so the test
    // puts it back itself.
    Game_SetFogMode(0);

    // Player 0 exists already; this adds player 1. The next two lines chain them as 0, 1, end,
    // which is the list the marker has to walk to reach both players. Both bytes are cleared
    // first, so a 1 afterwards must come from the spawn.
    Player_Allocate(1);
    g_playerListNext[0] = 1;
    g_playerListNext[1] = -1;
    Player_Extra(g_playerState[0]).markerSeen = 0;
    Player_Extra(g_playerState[1]).markerSeen = 0;
    int marker = mapSprite(0, 100, 100, 0, GTTILE6144);
    Spawn_Sprite(-1, marker);
    EXPECT_EQ(1, Player_Extra(g_playerState[0]).markerSeen);
    EXPECT_EQ(1, Player_Extra(g_playerState[1]).markerSeen);
    EXPECT_EQ(0, spriteArray[marker].xsize);
    // Cuts the list back to player 0 alone, so that player 1 isn't left linked in.
    g_playerListNext[0] = -1;

    Spawn_ResetLevel();
    EXPECT_EQ(0, g_levelFlags[1] + g_levelFlags[2] + g_levelFlags[3]);
}

// The crane takes three entries of the point table; its pole joins it, or "no pole" is written.
TEST_F(SpawnMarkers, CraneAndItsPole)
{
    // Starting at 2 and not at 0 shows that the crane appends: its entries must land at 2, 3 and
    // 4, its script word 4 must hold the first index, 2, and the count must end at 5.
    g_movingSectorPoints.count = 2;
    int pole = mapSprite(0, 3000, 3000, 0, CRANEPOLE);
    // The pole and the crane find each other by an equal hitag, here 4.
    spriteArray[pole].hitag = 4;
    int crane = mapSprite(0, 1000, 2000, 0, CRANE);
    spriteArray[crane].hitag = 4;
    spriteArray[crane].shade = -6;
    Spawn_Sprite(-1, crane);
    const Sprite &c = spriteArray[crane];
    EXPECT_EQ(CRANE + 2, c.picnum);
    EXPECT_EQ(0x141, c.cstat);
    // The room's ceiling is at -16384 and z grows downwards, so the crane hangs 12288 below the
    // ceiling, at -4096. The z it was placed with, 0, is not kept.
    EXPECT_EQ(-16384 + 12288, c.z);
    EXPECT_EQ(2, g_actor[crane].scriptWord[4]);
    EXPECT_EQ(0, g_actor[crane].scriptWord[1]) << "the pole's sector";
    const auto &t = g_movingSectorPoints.points;
    EXPECT_EQ(1000, t[2][0]);
    EXPECT_EQ(2000, t[2][1]);
    // The pole's place on the map before it was moved. It has to be stored before the pole is
    // pulled to the crane, or this entry would read 1000, 2000 like the one before it.
    EXPECT_EQ(3000, t[3][0]);
    EXPECT_EQ(3000, t[3][1]);
    // The last entry isn't a point in the plane: it holds the crane's height and the pole's sprite
    // index.
    EXPECT_EQ(c.z, t[4][0]);
    EXPECT_EQ(pole, t[4][1]);
    EXPECT_EQ(5, g_movingSectorPoints.count);
    EXPECT_EQ(-1, c.owner);
    EXPECT_EQ(8, c.extra);
    EXPECT_EQ(6, c.statnum);
    const Sprite &p = spriteArray[pole];
    // The pole now stands where the crane is and has taken its height and its shade of -6 too.
    EXPECT_EQ(1000, p.x);
    EXPECT_EQ(2000, p.y);
    EXPECT_EQ(c.z, p.z);
    EXPECT_EQ(-6, p.shade);
    EXPECT_EQ(48, p.xsize);
    EXPECT_EQ(128, p.ysize);

    // Without a pole the pole entries say so; 2047 points are still accepted.
    g_movingSectorPoints.count = 2044;
    // The first pole is still in the world, but its hitag is 4 and this crane gets 9, so no match
    // is found. The three entries go to 2044, 2045 and 2046, which brings the count to 2047.
    int lone = mapSprite(0, 500, 600, 0, CRANE);
    spriteArray[lone].hitag = 9;
    Spawn_Sprite(-1, lone);
    EXPECT_EQ(2047, g_movingSectorPoints.count);
    EXPECT_EQ(CRANE_NO_POLE, t[2045][0]);
    EXPECT_EQ(CRANE_NO_POLE, t[2045][1]);
    // Only the pole's half of the last entry is checked, since the other half holds the crane's
    // height.
    EXPECT_EQ(CRANE_NO_POLE, t[2046][1]);
    EXPECT_EQ(500, t[2044][0]);
}

// Props of the map and of a spawner that draw, move or take the spawner's fields.
TEST_F(SpawnMarkers, SpawnedPropsAndTheirDraws)
{
    int j = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR);
    spriteArray[j].ang = 300;
    // The seed is set just before the spawn, so that the spawn's first draw is drawValue(41, 1).
    // That is 17257, whose bit 4 is clear, so this barrel comes out unflipped with cstat 0x101.
    g_randomSeed = 41;
    int barrel = Spawn_Sprite(j, EXPLODINGBARREL);
    EXPECT_EQ(32, spriteArray[barrel].xsize);
    EXPECT_EQ(72, spriteArray[barrel].clipdist);
    EXPECT_EQ(j, spriteArray[barrel].owner);
    EXPECT_EQ(0x101 | (drawValue(41, 1) & 4), spriteArray[barrel].cstat);
    EXPECT_EQ(2, spriteArray[barrel].statnum);
    int can = mapSprite(0, 500, 500, 0, RUBBERCAN);
    // A value other than 0, so that the clearing shows. With no spawner, the can becomes its own
    // owner.
    spriteArray[can].extra = 5;
    Spawn_Sprite(-1, can);
    EXPECT_EQ(0, spriteArray[can].extra);
    EXPECT_EQ(can, spriteArray[can].owner);
    EXPECT_EQ(32, spriteArray[can].xsize) << "a map barrel keeps its size";

    g_randomSeed = 7;
    int trash = mapSprite(0, 500, 500, 0, TRASH);
    Spawn_Sprite(-1, trash);
    // A full turn is 2048 units, so the mask keeps the angle within one turn. For seed 7 the draw
    // is 2946 and the angle 898.
    EXPECT_EQ(drawValue(7, 1) & 2047, spriteArray[trash].ang);
    EXPECT_EQ(24, spriteArray[trash].xsize);

    g_randomSeed = 8;
    int tongue = Spawn_Sprite(j, TONGUE);
    EXPECT_EQ(300, spriteArray[tongue].ang);
    EXPECT_EQ(-1000 - 9728, spriteArray[tongue].z);
    // The vertical speed takes the first draw and the forward speed the second, and swapping them
    // would change both results. The ranges are -255 to 256 and -63 to 64. For seed 8 the first
    // draw is 3367, its low nine bits are 295, and velz is -39.
    EXPECT_EQ(256 - (drawValue(8, 1) & 511), spriteArray[tongue].velz);
    EXPECT_EQ(64 - (drawValue(8, 2) & 127), spriteArray[tongue].velx);
    EXPECT_EQ(4, spriteArray[tongue].statnum);
    EXPECT_EQ(seedAfter(8, 2), g_randomSeed);

    int steam = Spawn_Sprite(j, STEAM);
    EXPECT_EQ(300, spriteArray[steam].ang);
    EXPECT_EQ(0x92, spriteArray[steam].cstat);
    EXPECT_EQ(-8, spriteArray[steam].velx);
    // The angle 300 lies between 0 and 512, the first quarter turn, where going forward raises
    // both x and y. A step backwards at speed -8 therefore lowers both of them below the spawner's
    // 2000.
    EXPECT_LT(spriteArray[steam].x, 2000) << "moved backwards";
    EXPECT_LT(spriteArray[steam].y, 2000);
    EXPECT_EQ(6, spriteArray[steam].statnum);

    // Placed two tiles past BOLT1 to show that the spawn sets the picture back to BOLT1. The width
    // and height differ, so the check also tells which script word holds which.
    int bolt = mapSprite(0, 500, 500, 0, BOLT1 + 2);
    spriteArray[bolt].xsize = 20;
    spriteArray[bolt].ysize = 30;
    Spawn_Sprite(-1, bolt);
    EXPECT_EQ(BOLT1, spriteArray[bolt].picnum);
    EXPECT_EQ(20, g_actor[bolt].scriptWord[0]);
    EXPECT_EQ(30, g_actor[bolt].scriptWord[1]);

    int crack = mapSprite(0, 500, 500, 0, CRACK3);
    Spawn_Sprite(-1, crack);
    EXPECT_EQ(0x11, spriteArray[crack].cstat);
    EXPECT_EQ(8, spriteArray[crack].velx);
    EXPECT_EQ(6, spriteArray[crack].statnum);
    int ext = mapSprite(0, 500, 500, 0, FIREEXT);
    // The extra of 12 checked below is four times this damage, just as 9 gives 36 in the big
    // table.
    g_impactDamage = 3;
    Spawn_Sprite(-1, ext);
    EXPECT_EQ(0x101, spriteArray[ext].cstat);
    EXPECT_EQ(12, spriteArray[ext].extra);

    // SetUp leaves this at 0, which is how the camera rows of the big table run. With 1 the sprite
    // must come out with cstat 0x101 and status 0.
    g_camerasDestructible = 1;
    int cam = mapSprite(0, 500, 500, 0, CAMERAPOLE);
    Spawn_Sprite(-1, cam);
    EXPECT_EQ(0x101, spriteArray[cam].cstat);
    EXPECT_EQ(0, spriteArray[cam].statnum);

    int mine = mapSprite(0, 500, 500, 0, TRIPBOMB);
    spriteArray[mine].ang = 100;
    Spawn_Sprite(-1, mine);
    EXPECT_EQ(mine, spriteArray[mine].hitag);
    EXPECT_EQ(17, g_actor[mine].scriptWord[0]);
    EXPECT_EQ(100, g_actor[mine].scriptWord[5]);
    EXPECT_EQ(4, spriteArray[mine].xsize);
    EXPECT_EQ(5, spriteArray[mine].ysize);
    // The stored angle is made to differ from the bomb's own, which stays 100. The beam must come
    // out at 700 + 512 = 1212; had it read the sprite's angle it would be 612.
    g_actor[mine].scriptWord[5] = 700;
    g_tripbombLaserMode = 1;
    int laser = Spawn_Sprite(mine, LASERLINE);
    EXPECT_EQ(0x12, spriteArray[laser].cstat);
    EXPECT_EQ(1212, spriteArray[laser].ang);
    // In mode 1 the beam gets cstat 0x12, against 0x10 in the table's row with mode 0. In mode 3
    // the sprite is still created, but with size 0.
    g_tripbombLaserMode = 3;
    int dark = Spawn_Sprite(mine, LASERLINE);
    EXPECT_EQ(0, spriteArray[dark].xsize);

    int sphere = Spawn_Sprite(j, FORCESPHERE);
    EXPECT_EQ(1, spriteArray[sphere].xsize);
    EXPECT_EQ(5, spriteArray[sphere].statnum);
    // The respawn marker takes its height from the spawner's recorded floor and not from the
    // spawner's z, which is -1000 here.
    g_actor[j].floorZ = 1500;
    int marker = Spawn_Sprite(j, RESPAWNMARKERRED);
    EXPECT_EQ(1500, spriteArray[marker].z);
}

// Explosions and smoke: the spawned flip draw, their sizes and the lift off the floor.
TEST_F(SpawnMarkers, ExplosionsAndSmoke)
{
    struct Case
    {
        int32_t flags;
        const int32_t *tile;
        uint8_t size;
        int8_t shade;
        // The spawn adds the flip bit, 4, from its first draw, so the row holds just the fixed
        // bits and the check adds the flip itself.
        uint16_t cstat; // besides the flip
    };
    const Case cases[] = {
        {0x01, &EXPLOSION2, 48, -127, 0x2080},   {0x01, &EXPLOSION2BOT, 48, -127, 0x2080},
        {0x40, &EXPLOSION3, 128, -127, 0x2080},  {0x01, &SHRINKEREXPLOSION, 32, -64, 0x2080},
        {0x01, &SMALLSMOKE, 24, -64, 0x2080},    {0x40, &SMALLSMOKE, 12, -64, 0x2080},
        {0x01, &BURNING, 4, -64, 0x2080},        {0x01, &BURNING2, 4, -64, 0x2080},
        {0x01, &COOLEXPLOSION1, 0, -64, 0x2080},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        // At -1000 the spawner is closer than 3072 to the floor at 0, so the effect has to be
        // raised to -3072. Further down, a spawner at -5000 is already higher than that and its
        // height is kept.
        int j = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR);
        spriteArray[j].ang = 44;
        g_randomSeed = 23;
        int i = Spawn_Sprite(j, *c.tile);
        const Sprite &s = spriteArray[i];
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " tile " << *c.tile);
        EXPECT_EQ(c.size, s.xsize);
        EXPECT_EQ(c.shade, s.shade);
        EXPECT_EQ(c.cstat | (drawValue(23, 1) & 4), s.cstat);
        EXPECT_EQ(44, s.ang);
        EXPECT_EQ(-3072, s.z) << "lifted 3072 above the floor";
        EXPECT_EQ(5, s.statnum);
        EXPECT_EQ(seedAfter(23, 1), g_randomSeed);
    }
    // From the map: no draw and no lift.
    SetUp();
    int m = mapSprite(0, 2000, 2000, -100, EXPLOSION2);
    Spawn_Sprite(-1, m);
    EXPECT_EQ(-100, spriteArray[m].z);
    EXPECT_EQ(0x2080, spriteArray[m].cstat);
    EXPECT_EQ(17u, g_randomSeed);
    // High enough above the floor: kept.
    int j = mapSprite(0, 2000, 2000, -5000, TEDDYBEAR);
    int high = Spawn_Sprite(j, SMALLSMOKE);
    EXPECT_EQ(-5000, spriteArray[high].z);
}

// Drips, bubbles and splashes.
TEST_F(SpawnMarkers, DripsBubblesAndSplashes)
{
    // The player has the same x as the spawner and a greater y. That direction is a quarter turn,
    // 512 of 2048 units, which is the angle the drip must take.
    g_playerState[0]->position[0] = 2000;
    g_playerState[0]->position[1] = 3000;
    int actor = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR, 1);
    g_randomSeed = 31;
    int drip = Spawn_Sprite(actor, WATERDRIP);
    const Sprite &d = spriteArray[drip];
    EXPECT_EQ(2, d.palnum);
    EXPECT_EQ(32, d.shade);
    EXPECT_EQ(512, d.ang) << "toward player 0";
    // A speed from 17 to 48. For seed 31 the draw is 13048, its low five bits are 24, and the
    // speed is 24.
    EXPECT_EQ(48 - (drawValue(31, 1) & 31), d.velx);
    EXPECT_EQ(24, d.xsize);
    EXPECT_EQ(6, d.statnum);
    EXPECT_EQ(seedAfter(31, 1), g_randomSeed);

    for (int32_t flags : {0x01, 0x40})
    {
        selectGame(flags);
        g_randomSeed = 32;
        int m = mapSprite(0, 100, 100, -4000, WATERDRIP);
        Spawn_Sprite(-1, m);
        EXPECT_EQ(-4000 + 1024, g_actor[m].scriptWord[0]);
        // The two games part here: the first draws a value from 0 to 127 for this word, while GT
        // stores 0 and must leave the seed at 32. An extra draw in GT would shift everything drawn
        // afterwards.
        EXPECT_EQ(flags == 0x40 ? 0 : drawValue(32, 1) & 127, g_actor[m].scriptWord[1]);
        EXPECT_EQ(flags == 0x40 ? 32u : seedAfter(32, 1), g_randomSeed);
    }

    selectGame(0x01);
    int player = mapSprite(0, 2000, 2000, -1000, APLAYER, 10);
    spriteArray[player].ang = 99;
    int bubble = Spawn_Sprite(player, WATERBUBBLE);
    EXPECT_EQ(-1000 - 4096, spriteArray[bubble].z);
    EXPECT_EQ(99, spriteArray[bubble].ang);
    EXPECT_EQ(4, spriteArray[bubble].xsize);
    selectGame(0x40);
    g_randomSeed = 33;
    int gtBubble = Spawn_Sprite(player, WATERBUBBLE);
    // From 1 to 8, so a bubble never gets size 0. Seed 33 draws 13889, whose low three bits are 1,
    // and the size is 2.
    EXPECT_EQ(1 + (drawValue(33, 1) & 7), spriteArray[gtBubble].xsize);
    EXPECT_EQ(spriteArray[gtBubble].xsize, spriteArray[gtBubble].ysize) << "one draw for both";

    // Splashes: a map splash draws its size; a spawned one sits on the water's ceiling; tile 200 tints.
    selectGame(0x01);
    g_randomSeed = 34;
    int map = mapSprite(0, 100, 100, 0, WATERSPLASH2);
    Spawn_Sprite(-1, map);
    EXPECT_EQ(16 + (drawValue(34, 1) & 15), spriteArray[map].xsize);
    EXPECT_EQ(-16, spriteArray[map].shade);
    EXPECT_EQ(0x80, spriteArray[map].cstat);
    // Set after the map splash above, which has to be checked in an ordinary room. The lotag makes
    // the room water and floor tile 200 brings the tint, palette 7.
    sectorArray[0].lotag = 2;
    sectorArray[0].floorpicnum = 200;
    g_randomSeed = 35;
    int splash = Spawn_Sprite(actor, WATERSPLASH2);
    EXPECT_EQ(8 + (drawValue(35, 1) & 7), spriteArray[splash].xsize);
    // 4096 below the ceiling at -16384, that is -12288, whatever the spawner's height of -1000.
    EXPECT_EQ(-16384 + 4096, spriteArray[splash].z);
    EXPECT_EQ(0x88, spriteArray[splash].cstat);
    EXPECT_EQ(7, spriteArray[splash].palnum);
    selectGame(0x40);
    int mud = Spawn_Sprite(actor, MUD);
    EXPECT_EQ(0x189, spriteArray[mud].cstat);
    EXPECT_EQ(5, spriteArray[mud].statnum);
}

// Money, holes, blood and pools: their draws in order and the deletion ring.
TEST_F(SpawnMarkers, MoneyHolesAndBlood)
{
    int j = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR);
    spriteArray[j].palnum = 6;
    g_randomSeed = 51;
    int money = Spawn_Sprite(j, MONEY);
    // Three draws with a fixed order: the script word first, then the two flip bits, 4 and 8, then
    // the angle. Each check names its draw by number, so a reordering in the spawn shows up here.
    EXPECT_EQ(drawValue(51, 1) & 2047, g_actor[money].scriptWord[0]);
    EXPECT_EQ(drawValue(51, 2) & 0xC, spriteArray[money].cstat);
    EXPECT_EQ(drawValue(51, 3) & 2047, spriteArray[money].ang);
    EXPECT_EQ(8, spriteArray[money].xsize);

    g_randomSeed = 52;
    int hole = Spawn_Sprite(j, BULLETHOLE);
    EXPECT_EQ(0x10 | (drawValue(52, 1) & 0xC), spriteArray[hole].cstat);
    EXPECT_EQ(3, spriteArray[hole].xsize);
    // The money above didn't enter the ring, so the hole gets slot 0 and the splat further down
    // gets slot 1.
    EXPECT_EQ(hole, DeletionRing.sprites[0]);
    EXPECT_EQ(5, spriteArray[hole].statnum);

    g_randomSeed = 53;
    int splat = Spawn_Sprite(j, BLOODSPLAT3);
    // Width and height each take a draw of their own, from 7 to 14, unlike the GT bubble, which
    // uses one draw for both.
    EXPECT_EQ(7 + (drawValue(53, 1) & 7), spriteArray[splat].xsize);
    EXPECT_EQ(7 + (drawValue(53, 2) & 7), spriteArray[splat].ysize);
    EXPECT_EQ(-1000 - 4096, spriteArray[splat].z);
    EXPECT_EQ(6, spriteArray[splat].palnum);
    EXPECT_EQ(0x10, spriteArray[splat].cstat);
    EXPECT_EQ(splat, DeletionRing.sprites[1]);

    int blood = Spawn_Sprite(j, BLOOD);
    EXPECT_EQ(16, spriteArray[blood].xsize);
    EXPECT_EQ(6, spriteArray[blood].palnum);
    EXPECT_EQ(-1000 - 6656, spriteArray[blood].z);

    // With no ring the hole goes at once; nothing else touches the freed slot.
    g_spriteQueueSize = 0;
    // With a ring of size 0 the sprite is created and freed within the same call. The index is
    // still returned, but the caller must not take it for a living sprite.
    int gone = Spawn_Sprite(j, BULLETHOLE);
    EXPECT_EQ(SPRITE_FREE, spriteArray[gone].statnum);
    int ooz = Spawn_Sprite(j, OOZ);
    EXPECT_EQ(SPRITE_FREE, spriteArray[ooz].statnum);
}

// A pool lies on one floor or goes; its colour comes from its spawner.
TEST_F(SpawnMarkers, PoolsAndFootprints)
{
    struct Case
    {
        int32_t flags;
        int32_t x;          // 1000 in the room, 4000 at the ledge to room 1
        uint8_t spawnerPal; // of a TEDDYBEAR spawner
        const int32_t *spawner;
        // expected
        int16_t status;
        int32_t size; // -1: random as a blood splat
        uint8_t pal;
    };
    // Status 5 is expected in every row, for pools that stay as well as for the one at the ledge,
    // so it is the size of 0 that marks the latter. In the first game the colour follows the
    // spawner's tile or palette: palette 6 gives 0 and FECES gives 7. In GT the same two cases
    // give 6 and 2.
    const Case cases[] = {
        {0x01, 1000, 0, &TEDDYBEAR, 5, 1, 2}, {0x01, 1000, 1, &TEDDYBEAR, 5, 1, 1},
        {0x01, 1000, 6, &TEDDYBEAR, 5, 1, 0}, {0x01, 1000, 0, &NUKEBARREL, 5, 1, 0},
        {0x01, 1000, 0, &FECES, 5, 1, 7},     {0x01, 4000, 0, &TEDDYBEAR, 5, 0, 0},
        {0x40, 1000, 0, &FECES, 5, -1, 2},    {0x40, 1000, 6, &TEDDYBEAR, 5, -1, 6},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        int j = mapSprite(0, c.x, 1000, -1000, *c.spawner);
        spriteArray[j].palnum = c.spawnerPal;
        int i = Spawn_Sprite(j, BLOODPOOL);
        const Sprite &s = spriteArray[i];
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " x " << c.x << " pal " << (int)c.spawnerPal);
        EXPECT_EQ(c.status, s.statnum);
        EXPECT_EQ(c.pal, s.palnum);
        if (c.size >= 0)
        {
            EXPECT_EQ(c.size, s.xsize);
        }
        else
        {
            // The seed is still SetUp's 17, so the pool's width is its first draw: 7155, low three
            // bits 3, size 10. This kind also enters the deletion ring, as the first sprite in it.
            EXPECT_EQ(7 + (drawValue(17, 1) & 7), s.xsize);
            EXPECT_EQ(0x8030, s.cstat);
            EXPECT_EQ(i, DeletionRing.sprites[0]);
        }
    }

    // Footprints: the foot flag of the spawner's player, the spawner's angle, the floor's height.
    SetUp();
    int p = mapSprite(0, 1000, 1000, -1000, APLAYER, 10);
    spriteArray[p].ang = 640;
    // On a player sprite this field is the player's number, so 0 ties the prints to
    // g_playerState[0], whose footprint count is set on the next line.
    spriteArray[p].vely = 0;
    g_playerState[0]->footprintCount = 3;
    int foot = Spawn_Sprite(p, FOOTPRINTS2);
    EXPECT_EQ(0x24, spriteArray[foot].cstat);
    EXPECT_EQ(640, spriteArray[foot].ang);
    EXPECT_EQ(0, spriteArray[foot].z);
    EXPECT_EQ(32, spriteArray[foot].xsize);
    EXPECT_EQ(5, spriteArray[foot].statnum);
    // At the ledge one of the first three corners fails: size 0, no status.
    spriteArray[p].x = 4050;
    int lost = Spawn_Sprite(p, FOOTPRINTS);
    EXPECT_EQ(0, spriteArray[lost].xsize);
    // Unlike a pool that doesn't fit, a lost print is not moved to status 5; it stays on 0, and
    // its size of 0 is what tells it from a good one.
    EXPECT_EQ(0, spriteArray[lost].statnum);
}

// Shells: from a player's view or from another spawner; Tez and Cindra throw them the other way.
TEST_F(SpawnMarkers, ShellsAndTransporterBeams)
{
    PlayerState &ps = *g_playerState[0];
    // Angle and horizon are fixed point with 16 fraction bits. This one is 300.5, chosen so that
    // rounding and cutting off give different results.
    ps.angle = (300 << 16) + 0x8000; // rounds to 301
    ps.horizon = 110 << 16;
    ps.position[2] = -6000;
    ps.viewBob = 40;
    int p = mapSprite(0, 2000, 2000, -1000, APLAYER, 10);
    g_randomSeed = 61;
    int shell = Spawn_Sprite(p, SHOTGUNSHELL);
    const Sprite &s = spriteArray[shell];
    // For seed 61 the first draw is 25675, its low six bits are 11, and the value is 301 - 11 + 8
    // = 298. The position checks use it for the offset from the player, and the angle checks add
    // or take a quarter turn.
    const int32_t a = 301 - (drawValue(61, 1) & 63) + 8;
    EXPECT_EQ(drawValue(61, 2) & 1, g_actor[shell].scriptWord[0]);
    // The height comes from the player's view and not from the sprite's z of -1000. The 10 is how
    // far the horizon of 110 lies above 100, and the sum is -6120.
    EXPECT_EQ(-6000 + 768 + 40 - 16 * 10 - 768, s.z);
    EXPECT_EQ(-(drawValue(61, 3) & 255), s.velz);
    EXPECT_EQ(2000 + SineTable[(a + 512) & 2047] / 128, s.x);
    EXPECT_EQ(2000 + SineTable[a & 2047] / 128, s.y);
    EXPECT_EQ(-8, s.shade);
    EXPECT_EQ(4, s.xsize);
    EXPECT_EQ(5, s.statnum);
    EXPECT_EQ(seedAfter(61, 3), g_randomSeed);
#if THORNVEL_GL
    EXPECT_EQ(a - 512, s.ang);
    EXPECT_EQ(20, s.velx);
#else
    // The angle is stored as it comes, without wrapping into 0 to 2047: 298 - 512 is -214.
    EXPECT_EQ(a - 512, s.ang);
    selectGame(0x02);
    // The same seed again repeats the same draws, so the value worked out for the first shell
    // holds for this one too. It now leaves at 298 + 512 = 810, the opposite side, and at speed
    // 30.
    g_randomSeed = 61;
    int tez = Spawn_Sprite(p, SHOTGUNSHELL);
    EXPECT_EQ(a + 512, spriteArray[tez].ang);
    EXPECT_EQ(30, spriteArray[tez].velx);
#endif

    selectGame(0x40);
    int other = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR);
    spriteArray[other].ang = 100;
    int gtShell = Spawn_Sprite(other, SHELL);
    // A spawner that isn't a player has no view to go by, so the height is worked out from its own
    // z and PlayerHeight. Its angle is 100 - 512 = -412, with no random part, so no seed is set
    // for it.
    EXPECT_EQ(-1000 - PlayerHeight + 1792, spriteArray[gtShell].z);
    EXPECT_EQ(2, spriteArray[gtShell].xsize);
    EXPECT_EQ(100 - 512, spriteArray[gtShell].ang);

    // Back to the first game, since the shell before this was thrown under GT.
    selectGame(0x01);
    int beam = Spawn_Sprite(p, TRANSPORTERBEAM);
    EXPECT_EQ(48, spriteArray[beam].xsize);
    EXPECT_EQ(64, spriteArray[beam].ysize);
    EXPECT_EQ(0x82, spriteArray[beam].cstat);
    EXPECT_EQ(-127, spriteArray[beam].shade);
    EXPECT_EQ(128, spriteArray[beam].velx);
    EXPECT_EQ(5, spriteArray[beam].statnum);
    int shot = mapSprite(0, 2000, 2000, -1000, TEDDYBEAR, 4);
    // This spawner is placed with 4 as its last argument, and the star it gives has size 8,
    // against a width of 48 for the beam spawned from the player.
    int small = Spawn_Sprite(shot, TRANSPORTERSTAR);
    EXPECT_EQ(8, spriteArray[small].xsize);
}

} // namespace
