// The view sprite pass on render lists filled by hand: actor frames by viewing direction, shadows, the player's
// own body, corpses, scraps, camera screens, effectors, shades, and what drawing must leave alone.
#include "viewfixture.h"
#include "playerlogic.h"

#include <string>

namespace
{

using viewtest::ViewWorld;

// Shared ground for the tests below. A test makes a map sprite, queues it with entry(), calls
// prepare() and reads the result through the reference entry() returned. Setting renderSpriteCount
// to 0 empties the list, so the next entry lands in slot 0 again and anything the pass adds
// follows it.
struct ViewSprites : ViewWorld
{
    int16_t enemy = 0;

    void SetUp() override
    {
        ViewWorld::SetUp();
        enemy = plainTile(4000);
        // Forty sized tiles leave room for the frame offsets used below, the largest being 25. An
        // unsized tile would count as a frame without pixels and be stepped over.
        for (int k = 0; k < 40; k++)
            giveTile(enemy + k, 16, 16, (uint8_t)(40 + k));
        g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE;
    }

    // The first tile from n on that no label names, so that no picture case applies.
    static int16_t plainTile(int32_t n)
    {
        // A nonzero entry in TileIdMap means a label claims the tile. The search has no end of its
        // own, so n must lie below some unlabelled tile.
        while (TileIdMap[n] != 0)
            n++;
        return (int16_t)n;
    }

    // An enemy at (1024, 0) seen from the origin looking east, with an action of the given views.
    int placeEnemy(int32_t views, int16_t angle, int32_t counter = 0, int32_t flags = 0)
    {
        giveActorCode(enemy);
        const int32_t action = addAction(0, 1, views, flags);
        const int i = addSprite(enemy, 1024, 0, 0, 1);
        spriteArray[i].ang = angle;
        spriteArray[i].extra = 10;
        g_actor[i].scriptWord[4] = action;
        g_actor[i].scriptWord[3] = counter;
        return i;
    }

    // The eye is at the origin, PlayerHeight up, since smaller z is higher. r tells how far the
    // drawing is between two tics: 65536 is the current position, 16384 a quarter of the way to
    // it.
    void prepare(int32_t r = 65536, int32_t a = 0) { Screen_PrepareViewSprites(0, 0, -PlayerHeight, a, r); }
};

// Angles run to 2048 for a full circle. With five views the two sides, 1536 and 512, share frame 2
// and differ in the flip bit 0x4, so five pictures serve directions on both sides of the actor.
TEST_F(ViewSprites, ActorFramesByViewingDirection)
{
    const struct Case
    {
        // The sign matters as well as the size: at angle 512, 5 views give frame 2 flipped and -5
        // views give frame 2 unflipped.
        int32_t views;
        int16_t angle;
        // An offset from the enemy's tile. It may pass the number of views: three views at angle
        // 1536 give frame 3.
        int32_t frame;
        bool flipped;
    } cases[] = {
        // Five views by the bearing: towards the camera frame 0, away frame 4, the sides frame 2.
        {5, 1024, 0, false},
        {5, 0, 4, false},
        {5, 1536, 2, false},
        {5, 512, 2, true},
        // Negative views turn the other way.
        {-5, 512, 2, false},
        // Seven views: towards 0, away 6 without a flip.
        {7, 1024, 0, false},
        {7, 0, 6, false},
        {7, 512, 3, true},
        // Eight views by the camera angle, never flipped; two views; three views with the flip.
        {8, 512, 6, false},
        {2, 256, 1, false},
        {3, 0, 0, false},
        {3, 1536, 3, true},
        {1, 700, 0, false},
    };
    for (const Case &c : cases)
    {
        // Without this the entries of earlier cases would be drawn again with the new one.
        renderSpriteCount = 0;
        const int i = placeEnemy(c.views, c.angle);
        Sprite &t = entry(i);
        // Start from the other flip, except where the rule leaves the bit alone.
        t.cstat = (c.flipped || c.views == 1 || c.views == 2) ? 0 : 0x4;
        prepare();
        const std::string what = std::to_string(c.views) + " views, angle " + std::to_string(c.angle);
        EXPECT_EQ(enemy + c.frame, t.picnum) << what;
        EXPECT_EQ(c.flipped, (t.cstat & 0x4) != 0) << what;
        // playerResetWord keeps the picture last drawn for an actor. The shadow rule reads its
        // sign and trails copy it, so it has to match the entry's final picture.
        EXPECT_EQ(t.picnum, g_actor[i].playerResetWord) << what << ": the drawn picture is recorded";
        spriteDelete(i);
    }
}

TEST_F(ViewSprites, FrameCounterWidthWalkAndScriptBounds)
{
    // Frame counter 2 of five views: five pictures on per frame.
    int i = placeEnemy(5, 1024, 2);
    Sprite *t = &entry(i);
    prepare();
    EXPECT_EQ(enemy + 10, t->picnum);

    // A frame without pixels steps back by the views to the last frame that has them.
    renderSpriteCount = 0;
    // Counter 5 asks for frame 25. With 25 and 20 emptied, steps of five lead to 15. Stepping by
    // whole sets of views keeps the viewing direction the same.
    g_actor[i].scriptWord[3] = 5;
    tileSetSize(enemy + 25, 0, 0);
    tileSetSize(enemy + 20, 0, 0);
    t = &entry(i);
    prepare();
    EXPECT_EQ(enemy + 15, t->picnum);

    // An action whose words would lie past the script, or a negative one, changes nothing.
    for (int32_t action : {viewtest::SCRIPT_WORDS - 3, -12})
    {
        renderSpriteCount = 0;
        g_actor[i].scriptWord[4] = action;
        t = &entry(i);
        prepare();
        EXPECT_EQ(enemy, t->picnum) << action;
    }

    // A start frame that leaves the tiles hides the entry instead of handing the renderer a bad picture.
    renderSpriteCount = 0;
    g_actor[i].scriptWord[4] = addAction(40000, 1, 1);
    g_actor[i].scriptWord[3] = 0;
    t = &entry(i);
    prepare();
    // Zero repeats are how the pass hides an entry. It stays in the list, so its picture number
    // must still be a valid one, here not negative.
    EXPECT_EQ(0, t->xsize);
    EXPECT_EQ(0, t->ysize);
    EXPECT_GE(t->picnum, 0);
}

// A shadow is an extra entry after the actor's own, flattened to an eighth of its y repeat: 16
// gives 2, and 3 gives 0. The actor's entry of 3 is raised to 4.
TEST_F(ViewSprites, ShadowsUnderActors)
{
    const struct Case
    {
        uint8_t yrepeat, shadowRepeat, entryRepeat;
        int32_t shadows;
        // The value put in playerResetWord before the pass, standing for the picture drawn last
        // time.
        int16_t drawn;
        int32_t wantShadow;
    } cases[] = {
        {16, 2, 16, 1, 0, 1},
        {3, 0, 4, 1, 0, 1},
        {16, 0, 16, 0, 0, 0},  // r_shadows off
        {16, 0, 16, 1, -1, 0}, // a negative drawn picture turns the shadow off
    };
    for (const Case &c : cases)
    {
        renderSpriteCount = 0;
        g_settings.r_shadows = c.shadows;
        // Any palette other than the actor's would do; the check on the shadow's palnum shows that
        // the setting is used.
        g_viewSettings.shadowPalette = 4;
        const int i = placeEnemy(1, 0);
        spriteArray[i].ysize = c.yrepeat;
        g_actor[i].playerResetWord = c.drawn;
        Sprite &t = entry(i);
        prepare();
        const std::string what = "y repeat " + std::to_string(c.yrepeat);
        // This has to be an ASSERT: the code below reads slot 1, which holds nothing from this
        // pass when the shadow is missing.
        ASSERT_EQ(1 + c.wantShadow, renderSpriteCount) << what;
        if (c.wantShadow)
        {
            const Sprite &sh = renderSpriteList[1];
            // Status 99 marks an entry that the pass added itself; the weapon and icon entries of
            // other players come the same way.
            EXPECT_EQ(99, sh.statnum) << what;
            EXPECT_EQ(c.shadowRepeat, sh.ysize) << what;
            EXPECT_EQ(127, sh.shade) << what;
            EXPECT_TRUE(sh.cstat & 0x2) << what;
            EXPECT_EQ(0, sh.z) << what;
            EXPECT_EQ(4, sh.palnum) << what;
        }
        EXPECT_EQ(c.entryRepeat, t.ysize) << what;
        if (c.drawn < 0)
        {
            // Turning the shadow off is a one-time request: the pass clears the negative value, so
            // a later pass starts from 0.
            EXPECT_EQ(0, g_actor[i].playerResetWord) << "a negative drawn picture becomes 0";
        }
        spriteDelete(i);
    }
}

// The viewer would otherwise look out from inside his own sprite, so it is hidden unless a mirror
// or the third-person view needs it.
TEST_F(ViewSprites, TheViewersOwnBody)
{
    const struct Case
    {
        int32_t mirror;
        uint8_t thirdPerson;
        bool shown;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}};
    for (const Case &c : cases)
    {
        renderSpriteCount = 0;
        g_view.displayMirror = c.mirror;
        ps().thirdPerson = c.thirdPerson;
        Sprite &t = entry(player);
        prepare();
        // A hidden body shows as x repeat 0; the entry itself remains in the list.
        EXPECT_EQ(c.shown, t.xsize != 0) << "mirror " << c.mirror << ", third person " << (int)c.thirdPerson;
        if (c.thirdPerson)
        {
            EXPECT_TRUE(t.cstat & 0x2) << "seen through in third person";
        }
    }
    // displayMirror is global view state, so it is put back for whatever runs next.
    g_view.displayMirror = 0;
}

// The corpse's picture is APLAYER plus an offset chosen by its surroundings: 390 in a sector of
// lotag 2, 60 with the floor well below it, and 0 when neither holds.
TEST_F(ViewSprites, CorpseFrames)
{
    const struct Case
    {
        int16_t lotag;
        // floorBelow goes into the actor's floorZ. The corpse lies at z 0 and z grows downwards,
        // so 20000 leaves it hanging high above the floor.
        int32_t floorBelow, add;
    } cases[] = {{2, 0, 390}, {0, 20000, 60}, {0, 0, 0}};
    for (const Case &c : cases)
    {
        renderSpriteCount = 0;
        sectorArray[0].lotag = c.lotag;
        const int corpse = addSprite((int16_t)APLAYER, 512, 0, 0, 10);
        // Facing the viewer gives view 0, so the picture differs from APLAYER by the tested offset
        // alone.
        spriteArray[corpse].ang = 1024;
        // vely holds the player's number. Number 0 leads to the PlayerState whose colorPalette is
        // set to 9 below, and the entry takes that palette.
        spriteArray[corpse].vely = 0;
        g_actor[corpse].floorZ = c.floorBelow;
        ps().colorPalette = 9;
        Sprite &t = entry(corpse);
        prepare();
        EXPECT_EQ(APLAYER + c.add, t.picnum) << "lotag " << c.lotag;
        EXPECT_EQ(9, t.palnum);
        spriteDelete(corpse);
    }
    sectorArray[0].lotag = 0;
}

// The same sprite is read in two ways. The first game adds script word 0 to SCRAP1, so word 3
// gives SCRAP1 + 3, while GT takes the picture number straight from vely.
TEST_F(ViewSprites, ScrapPictures)
{
    const struct Case
    {
        int32_t game;
        int16_t hitTile;
        // 30704 is the first value above the tile limit of 30703 and so becomes picture 0; 55 is a
        // valid tile and is shown as it is.
        int16_t yvel;
        int32_t word0;
        int32_t picture; // -1: SCRAP1 + word 0
    } cases[] = {
        {0x01, 0, 30704, 3, -1},
        {0x40, 0, 30704, 3, 0},
        {0x40, 0, 55, 3, 55},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        renderSpriteCount = 0;
        const int i = addSprite((int16_t)SCRAP1, 512, 0, 0, 5);
        spriteArray[i].vely = c.yvel;
        g_actor[i].hitTile = c.hitTile;
        g_actor[i].scriptWord[0] = c.word0;
        Sprite &t = entry(i);
        prepare();
        EXPECT_EQ(c.picture < 0 ? SCRAP1 + c.word0 : c.picture, t.picnum) << "game " << c.game;
        spriteDelete(i);
    }
    // In the first game only a blimp's scrap shows its y velocity, 0 above 30703.
    selectGame(0x01);
    renderSpriteCount = 0;
    const int i = addSprite((int16_t)SCRAP1, 512, 0, 0, 5);
    spriteArray[i].vely = 30704;
    // hitTile names what the scrap came from. With BLIMP there the first game leaves the SCRAP1
    // rule and reads vely, as GT does.
    g_actor[i].hitTile = (int16_t)BLIMP;
    spriteArray[i].shade = 0;
    Sprite &t = entry(i);
    prepare();
    EXPECT_EQ(0, t.picnum);
    EXPECT_EQ(-6, t.shade) << "the scrap rule darkens by 6 after the sector shade";
}

// The screen picture comes in two sizes. When the repeats divide by four, the 64-pixel tile is
// used at a quarter of them: 64 * 1 covers as much as 16 * 4. A repeat of 5 has no whole quarter,
// so the 16-pixel tile keeps the repeats 5 and 8.
TEST_F(ViewSprites, CameraScreens)
{
    giveTile(30713, 64, 64, 1);
    giveTile(30715, 16, 16, 1);
    // Both screen loops share this one camera: each screen names it as owner, and the second loop
    // breaks it through script word 0.
    const int camera = addSprite((int16_t)CAMERA1, 0, 2048, -4096, 1);
    const struct Case
    {
        uint8_t xr, yr;
        int16_t tile;
        uint8_t wantX, wantY;
    } cases[] = {{4, 8, 30713, 1, 2}, {5, 8, 30715, 5, 8}};
    for (const Case &c : cases)
    {
        renderSpriteCount = 0;
        const int screen = addSprite((int16_t)VIEWSCREEN, 1024, 0, -4096, 6);
        spriteArray[screen].owner = (int16_t)camera;
        spriteArray[screen].xsize = c.xr;
        spriteArray[screen].ysize = c.yr;
        // The screen is made anew for each case, so the global that names the camera screen must
        // be set again before the pass.
        g_cameraScreenSprite = (int16_t)screen;
        Sprite &t = entry(screen);
        prepare();
        EXPECT_EQ(c.tile, t.picnum) << (int)c.xr;
        EXPECT_EQ(c.wantX, t.xsize) << (int)c.xr;
        EXPECT_EQ(c.wantY, t.ysize) << (int)c.xr;
        spriteDelete(screen);
    }

    // A broken camera shows static with random flips from the drawing's own generator.
    const uint32_t seed = g_randomSeed;
    g_actor[camera].scriptWord[0] = 1;
    for (int k = 0; k < 8; k++)
    {
        renderSpriteCount = 0;
        const int screen = addSprite((int16_t)VIEWSCREEN, 1024, 0, -4096, 6);
        spriteArray[screen].owner = (int16_t)camera;
        spriteArray[screen].xsize = 4;
        spriteArray[screen].ysize = 8;
        g_cameraScreenSprite = (int16_t)screen;
        Sprite &t = entry(screen);
        prepare();
        EXPECT_EQ(STATIC, t.picnum);
        // Static has its own fixed size, 14 by 17, whatever repeats the screen has; here they are
        // 4 and 8.
        EXPECT_EQ(14, t.xsize);
        EXPECT_EQ(17, t.ysize);
        // Bits 0x4 and 0x8 are the two flips and may come out either way, so they are masked off;
        // no other bit may be set.
        EXPECT_EQ(0, t.cstat & ~12);
        spriteDelete(screen);
    }
    EXPECT_EQ(seed, g_randomSeed) << "the static never draws from the gameplay generator";
}

// The pass does two things with effectors: it hides their entries, and in the first game it notes
// the one that leads to a linked room for later drawing.
TEST_F(ViewSprites, EffectorsAndTheLinkedRoom)
{
    // An empty list changes nothing, not even the linked-room effector.
    g_view.linkedRoomEffector = 5;
    prepare();
    EXPECT_EQ(5, g_view.linkedRoomEffector);

    const int a = addSprite((int16_t)SECTOREFFECTOR, 100, 0, 0, 3);
    const int b = addSprite((int16_t)SECTOREFFECTOR, 200, 0, 0, 3);
    const int c = addSprite((int16_t)SECTOREFFECTOR, 300, 0, 0, 3);
    spriteArray[a].lotag = 40;
    spriteArray[b].lotag = 41;
    // This effector is last in the list but has neither lotag 40 nor 41, so it must be hidden
    // without being chosen.
    spriteArray[c].lotag = 7;
    Sprite &ta = entry(a);
    Sprite &tb = entry(b);
    Sprite &tc = entry(c);
    prepare();
    // Entries a and b both qualify, and the later of the two in the list wins.
    EXPECT_EQ(b, g_view.linkedRoomEffector) << "the highest entry of lotag 40 or 41";
    EXPECT_EQ(0x8000, ta.cstat);
    EXPECT_EQ(0x8000, tb.cstat);
    for (const Sprite *t : {&ta, &tb, &tc})
        EXPECT_EQ(0, t->xsize) << "effectors are hidden";

    // GT has no linked rooms.
    selectGame(0x40);
    renderSpriteCount = 0;
    // One entry is needed, since an empty list would leave the variable alone. It still holds b
    // from the pass before, so -1 shows that it was really reset.
    entry(a);
    prepare();
    EXPECT_EQ(-1, g_view.linkedRoomEffector);
}

// The first part covers blood, which the parental lock hides and palette 6 makes full-bright at
// -127. The second covers where an ordinary sprite gets its shade.
TEST_F(ViewSprites, ShadesAndParentalLock)
{
    const struct Case
    {
        int32_t lock;
        uint8_t pal;
        int8_t shade;
        bool hidden;
    } cases[] = {{1, 0, 16, true}, {0, 6, -127, false}, {0, 0, 16, false}};
    for (const Case &c : cases)
    {
        renderSpriteCount = 0;
        // Parental lock hides the splat through its repeat; the shade of 16 is set all the same,
        // as the first case expects both.
        g_settings.parentalLock = c.lock;
        const int i = addSprite((int16_t)BLOODSPLAT1, 512, 0, 0, 0);
        spriteArray[i].palnum = c.pal;
        spriteArray[i].cstat = 0x10;
        Sprite &t = entry(i);
        prepare();
        EXPECT_EQ(c.shade, t.shade) << "lock " << c.lock << " pal " << (int)c.pal;
        EXPECT_EQ(c.hidden, t.xsize == 0) << "lock " << c.lock << " pal " << (int)c.pal;
        spriteDelete(i);
    }
    g_settings.parentalLock = 0;

    // A plain sprite takes the floor shade; under a sky the first game takes the ceiling's, GT the sprite's own.
    sectorArray[0].floorshade = 12;
    // One below the darkest-to-brightest range that the entry may show: -128 comes out as -127, so
    // the lower bound is tested together with the choice of the ceiling.
    sectorArray[0].ceilingshade = -128;
    const int i = addSprite(plainTile(5000), 512, 0, 0, 0);
    // Differs from both sector shades, so a result of 3 can come from nowhere but the sprite
    // itself.
    spriteArray[i].shade = 3;
    // The sky value goes straight into the ceiling flags, where bit 0 marks a sky.
    for (const auto &[game, sky, want] : {std::tuple{0x01, 0, 12}, {0x01, 1, -127}, {0x40, 1, 3}})
    {
        selectGame(game);
        sectorArray[0].ceilingflags = (uint16_t)sky;
        renderSpriteCount = 0;
        Sprite &t = entry(i);
        prepare();
        EXPECT_EQ(want, t.shade) << "game " << game << " sky " << sky;
    }
}

// These three pictures have actor code and an action, yet the first game stops before the actor
// part of the pass. Frame, drawn-picture record and shadow belong to that part, so all three must
// be absent.
TEST_F(ViewSprites, FirstGameItemsWithoutFrames)
{
    for (int16_t picture : {(int16_t)CRYSTALAMMO, (int16_t)TRIPBOMB, (int16_t)FORCESPHERE})
    {
        renderSpriteCount = 0;
        giveTile(picture, 16, 16, 5);
        for (int k = 1; k < 8; k++)
            giveTile(picture + k, 16, 16, 5);
        giveActorCode(picture);
        const int i = addSprite(picture, 1024, 0, 0, 1);
        g_tile[picture].flags |= 0x1;
        // An action starting at frame 3 would show as picture + 3 if the pass followed it.
        g_actor[i].scriptWord[4] = addAction(3, 1, 1);
        // An arbitrary mark: it survives unless the pass records a picture.
        g_actor[i].playerResetWord = 77;
        Sprite &t = entry(i);
        prepare();
        EXPECT_EQ(picture, t.picnum) << picture << ": no actor frame";
        EXPECT_EQ(77, g_actor[i].playerResetWord) << picture << ": no drawn-picture record";
        EXPECT_EQ(1, renderSpriteCount) << picture << ": no shadow";
        spriteDelete(i);
    }
    // GT's crystal ammo goes on to its frames.
    selectGame(0x40);
    renderSpriteCount = 0;
    const int16_t crystal = (int16_t)CRYSTALAMMO;
    for (int k = 0; k < 8; k++)
        giveTile(crystal + k, 16, 16, 5);
    giveActorCode(crystal);
    const int i = addSprite(crystal, 1024, 0, 0, 1);
    g_actor[i].scriptWord[4] = addAction(3, 1, 1);
    Sprite &t = entry(i);
    prepare();
    EXPECT_EQ(crystal + 3, t.picnum);
}

// Entries are drawn between the last tic's position and the current one: x is 1000 + (2000 - 1000)
// / 4 = 1250 and z is 0 - 1000 / 4 = -250.
TEST_F(ViewSprites, PositionsBetweenTics)
{
    const int i = placeEnemy(1, 0);
    spriteArray[i].x = 2000;
    g_actor[i].prevX = 1000;
    spriteArray[i].z = -1000;
    g_actor[i].prevZ = 0;
    Sprite &t = entry(i);
    prepare(16384);
    EXPECT_EQ(1250, t.x) << "a quarter of the way from the last tic's position";
    EXPECT_EQ(-250, t.z);
    EXPECT_EQ(2000, spriteArray[i].x) << "the map sprite stays where the tic left it";

    // A player sprite follows its PlayerState, raised to the eye less the sprite offset.
    g_numPlayers = 2;
    g_netServerHost = nullptr;
    // In third person the viewer's own body is shown, so its entry can be checked for a position.
    ps().thirdPerson = 1;
    ps().position[0] = 800;
    // From 0 to 800 at half a tic gives 400. The sprite's own x is already 800, so 400 has to come
    // from the player's two positions.
    ps().previousPosition[0] = 0;
    spriteArray[player].x = 800;
    renderSpriteCount = 0;
    Sprite &tp = entry(player);
    prepare(32768);
    EXPECT_EQ(400, tp.x);
    EXPECT_EQ(-PlayerHeight + 10240, tp.z);
}

// Many rules of the pass change shade, size or position. This runs several of them at once and
// compares a hash of the game state, since a change that reached the map sprites would alter the
// game through mere drawing.
TEST_F(ViewSprites, DrawingLeavesTheGameAlone)
{
    // GT: a shade-marked sector, player repeats, a beam, a player's lift offset, and a camera screen.
    selectGame(0x40);
    // Set again after selectGame, so that the tile counts as an enemy under GT as well.
    g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE;
    g_numPlayers = 2;
    g_sectorShadeMark[0] = 1;
    const int i = placeEnemy(5, 0);
    spriteArray[i].shade = 4;
    const int beam = addSprite((int16_t)UFOBEAM, 600, 0, 0, 1);
    Player_Allocate(1);
    *g_playerState[1] = ps();
    const int other = addSprite((int16_t)APLAYER, 1500, 300, 4000, 10);
    spriteArray[other].owner = (int16_t)other;
    spriteArray[other].vely = 1;
    spriteArray[other].ysize = 40;
    spriteArray[other].extra = 50;
    g_playerState[1]->spriteIndex = (int16_t)other;
    // The body stands at z 4000, lower than this floor at 0, which brings the lift offset into
    // play.
    g_actor[other].floorZ = 0;
    // Hashed before the entries are made, so filling the list is covered as well as the pass.
    const uint32_t before = gameStateHash();
    Sprite &te = entry(i);
    Sprite &tb = entry(beam);
    Sprite &to = entry(other);
    prepare();
    EXPECT_EQ(before, gameStateHash()) << "the pass edits only its own copies";
    EXPECT_EQ(16, te.shade) << "the marked sector's shade shows on the entry";
    EXPECT_TRUE(tb.cstat & 0x8000);
    // The map sprite has a y repeat of 40; the entry gets GT's fixed player size of 24 by 17, and
    // the hash shows that the 40 is still there.
    EXPECT_EQ(24, to.xsize);
    EXPECT_EQ(17, to.ysize);
    EXPECT_EQ(4, spriteArray[i].shade);
    // Unlinks the second player from this test's sprite before the world is torn down.
    g_playerState[1]->spriteIndex = -1;
}

// Screen_TakeFloorPalette returns 1 and writes the sector's floor palette through the pointer, or
// returns 0 and leaves the value alone. The refusals are tried one after another from the same
// setup.
TEST_F(ViewSprites, FloorPalette)
{
    sectorArray[0].floorpalnum = 3;
    const int i = addSprite(plainTile(5000), 0, 0, 0, 0);
    int16_t owner = (int16_t)i;
    uint8_t pal = 0;
    EXPECT_EQ(1, Screen_TakeFloorPalette(&pal, &owner, 0));
    EXPECT_EQ(3, pal);
    // Cleared once for the refusals that follow; the last check finds it still 0, so none of them
    // wrote to it.
    pal = 0;
    g_actor[i].flags = 0x40;
    EXPECT_EQ(0, Screen_TakeFloorPalette(&pal, &owner, 0)) << "the sprite refuses the floor palette";
    g_actor[i].flags = 0;
    shadeTableFlags[3] = 1;
    EXPECT_EQ(0, Screen_TakeFloorPalette(&pal, &owner, 0)) << "the palette does not tint";
    // The flag table is shared and the flag alone would cause a refusal, so it is cleared before
    // the next reason is tried.
    shadeTableFlags[3] = 0;
    owner = -1;
    EXPECT_EQ(0, Screen_TakeFloorPalette(&pal, &owner, 0)) << "no map sprite";
    EXPECT_EQ(0, Screen_TakeFloorPalette(&pal, &owner, -1));
    EXPECT_EQ(0, pal);
}

// The copy is moved by the difference between two effectors: x by 3100 - 100, y by -900 - 100. Its
// height is kept relative to the effector but counted from the partner's ceiling: -2000 + 8000 -
// 20000 = -14000.
TEST_F(ViewSprites, LinkedRoomCopies)
{
    const int e = addSprite((int16_t)SECTOREFFECTOR, 100, 100, -8000, 3);
    const int partner = addSprite((int16_t)SECTOREFFECTOR, 3100, -900, 0, 3);
    g_actor[partner].ceilingZ = -20000;
    // The effector keeps the index of its partner in vely; the calls below put -1 there to break
    // the link.
    spriteArray[e].vely = (int16_t)partner;
    const int below = addSprite(enemy, 400, 300, -2000, 1);
    // Nonzero on the map sprite, so the 0 expected on the copy shows that extra is cleared rather
    // than carried over.
    spriteArray[below].extra = 9;
    addSprite(enemy, 400, 300, -9000, 1); // above the effector: not copied
    renderSpriteCount = 0;
    Screen_AddSectorSpritesToView(&spriteArray[e]);
    // A count of 2 also shows that neither effector was copied along.
    ASSERT_EQ(2, renderSpriteCount) << "the player's sprite and the one below the effector";
    const Sprite *copy = nullptr;
    // Found by owner, since the order of the copies is not something the test relies on.
    for (int k = 0; k < renderSpriteCount; k++)
        if (renderSpriteList[k].owner == below)
            copy = &renderSpriteList[k];
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(400 + 3000, copy->x);
    EXPECT_EQ(300 - 1000, copy->y);
    EXPECT_EQ(-2000 + 8000 - 20000, copy->z);
    EXPECT_EQ(0, copy->extra);

    // A partner that is no live sprite copies nothing; neither does a full list.
    renderSpriteCount = 0;
    spriteArray[e].vely = -1;
    Screen_AddSectorSpritesToView(&spriteArray[e]);
    EXPECT_EQ(0, renderSpriteCount);
    spriteArray[e].vely = (int16_t)partner;
    // Pretends the list is full. Adding even one copy would write past the end, so the count must
    // stay at the capacity.
    renderSpriteCount = renderSpriteCapacity;
    Screen_AddSectorSpritesToView(&spriteArray[e]);
    EXPECT_EQ(renderSpriteCapacity, renderSpriteCount);
    // The pretended count covers slots that were not filled, so it must not outlast the test.
    renderSpriteCount = 0;
}

TEST_F(ViewSprites, PlayerPaletteIsOneByte)
{
    Player_Allocate(1);
    PlayerState &other = *g_playerState[1];
    // 300 does not fit a byte. Plain narrowing would give 300 - 256 = 44, a different palette,
    // whereas 0 is expected.
    Screen_SetPlayerPalette(&other, 300, 0);
    EXPECT_EQ(0, other.viewPalette) << "a palette above 255 becomes 0";
    Screen_SetPlayerPalette(&other, 7, 0);
    EXPECT_EQ(7, other.viewPalette);
    // Passes by returning: a null player must be ignored.
    Screen_SetPlayerPalette(nullptr, 7, 0);
}

// Each row runs one picture's rule on the same sprite, with shade 7 and cstat 0x14, and lists just
// what that rule should change.
TEST_F(ViewSprites, LateCasesByPicture)
{
    struct Case
    {
        const char *name;
        int32_t game;
        // A pointer, because the number behind a label may differ between games; reading it in the
        // table would fix it before selectGame has run.
        int32_t *picture; // the label's variable, read after the game is chosen
        int32_t word0, word1;
        int32_t wantPicture; // offset from the label's tile; -1000 when the entry is hidden
        int32_t wantShade;   // 999: unchanged
        // Bits that must be on and bits that must be off afterwards. A mask of 0 asks for nothing,
        // and bits in neither mask are not checked.
        uint16_t cstatSet, cstatClear;
    };
    const Case cases[] = {
        {"shotgun shell, word 0 above 2", 0x01, &SHOTGUNSHELL, 3, 0, 0, 999, 0xC, 0x10},
        {"shotgun shell, word 0 of 2", 0x01, &SHOTGUNSHELL, 2, 0, 0, 999, 0x8, 0x4},
        {"shell, odd counter", 0x01, &SHELL, 1, 0, 1, 999, 0xC, 0},
        {"water splash frame", 0x01, &WATERSPLASH2, 0, 3, 3, 999, 0, 0},
        {"water splash past the tiles", 0x01, &WATERSPLASH2, 0, 40000, -1000, 999, 0, 0},
        {"small smoke is full-bright in the first game", 0x01, &SMALLSMOKE, 0, 0, 0, 999, 0x2400, 0},
        {"small smoke in GT", 0x40, &SMALLSMOKE, 0, 0, 0, 999, 0, 0x2400},
        {"a flame on the floor", 0x01, &FIRE, 0, 0, 0, -127, 0x2480, 0},
        {"GT's flame keeps its bits", 0x40, &FIRE, 0, 0, 0, -127, 0x80, 0x2400},
        {"cool explosion: a picture on by half the shade", 0x01, &COOLEXPLOSION1, 0, 0, 3, -127, 0x2400, 0},
        {"freeze blast", 0x01, &FREEZEBLAST, 0, 0, 0, -127, 0x2400, 0},
        {"GT marks some tiles full-bright", 0x40, &GTTILE1878, 0, 0, 0, -127, 0, 0},
        {"HT-only brightness does nothing in GT", 0x40, &GTTILE3668, 0, 0, 0, 999, 0, 0},
        {"HT's brightness", 0xC0, &GTTILE3668, 0, 0, 0, -127, 0, 0},
        {"mud frame", 0x40, &MUD, 0, 2, 2, 999, 0, 0},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        renderSpriteCount = 0;
        const int16_t tile = (int16_t)*c.picture;
        giveTile(tile, 16, 16, 3);
        const int i = addSprite(tile, 900, 0, -2000, 5);
        // Odd on purpose: the cool explosion moves on by half the shade, 7 / 2 = 3 pictures.
        spriteArray[i].shade = 7;
        // Starts with 0x4 and 0x10 on, so the shell rows can show a bit being cleared, and with
        // 0x8 off, so they can show one being set.
        spriteArray[i].cstat = 0x14;
        g_actor[i].scriptWord[0] = c.word0;
        g_actor[i].scriptWord[1] = c.word1;
        // Equal to the sprite's own shade, so the ordinary floor-shade rule also gives 7 and a
        // different result comes from the picture's rule.
        sectorArray[0].floorshade = 7;
        Sprite &t = entry(i);
        prepare();
        if (c.wantPicture == -1000)
        {
            EXPECT_EQ(0, t.xsize) << c.name;
        }
        else
        {
            EXPECT_EQ(tile + c.wantPicture, t.picnum) << c.name;
        }
        if (c.wantShade != 999)
        {
            EXPECT_EQ(c.wantShade, t.shade) << c.name;
        }
        EXPECT_EQ(c.cstatSet, t.cstat & c.cstatSet) << c.name;
        EXPECT_EQ(0, t.cstat & c.cstatClear) << c.name;
        spriteDelete(i);
    }
}

TEST_F(ViewSprites, ExplosionFlashAndTrails)
{
    // An explosion's flash lights the viewer's view for one frame: display state, stepped back by the view.
    giveTile(EXPLOSION2, 16, 16, 3);
    const int boom = addSprite((int16_t)EXPLOSION2, 900, 0, -2000, 5);
    entry(boom);
    prepare();
    // Visibility belongs to the viewer's PlayerState, not to an entry, so this is one place where
    // the pass writes outside the render list.
    EXPECT_EQ(-127, ps().visibility);

    // A trail copies its owner's look; the viewer's own trail in the main view is not drawn as his.
    renderSpriteCount = 0;
    const int owner = placeEnemy(1, 300);
    spriteArray[owner].palnum = 5;
    spriteArray[owner].shade = -9;
    spriteArray[owner].cstat = 0x100;
    // The owner is not in the list, so this pass does not overwrite the record and the trail must
    // pick up enemy + 2 rather than the owner's own tile.
    g_actor[owner].playerResetWord = (int16_t)(enemy + 2);
    giveTile(FRAMEEFFECT1, 16, 16, 3);
    const int trailSprite = addSprite((int16_t)FRAMEEFFECT1, 1000, 50, 0, 5);
    spriteArray[trailSprite].owner = (int16_t)owner;
    Sprite &t = entry(trailSprite);
    prepare();
    EXPECT_EQ(enemy + 2, t.picnum) << "the owner's drawn picture";
    EXPECT_EQ(5, t.palnum);
    EXPECT_EQ(-9, t.shade);
    EXPECT_EQ(300, t.ang);
    // The owner's 0x100 with 0x2 added, which makes the trail see-through.
    EXPECT_EQ(0x102, t.cstat);

    renderSpriteCount = 0;
    spriteArray[trailSprite].owner = (int16_t)player;
    Sprite &own = entry(trailSprite);
    prepare();
    // With no owner left, the entry can no longer be taken for the viewer's.
    EXPECT_EQ(-1, own.owner) << "the viewer's own trail";
}

TEST_F(ViewSprites, EarlyCasesByPicture)
{
    // 0x35 is 53, and 53 / 16 rounds down to 3, the frame expected in the rows that run by the
    // clock.
    totalclock.ticks = 0x35; // clock >> 4 is 3
    struct Case
    {
        const char *name;
        int32_t game;
        int32_t *picture;
        int16_t angle;       // the map sprite faces this way, seen from the west
        int32_t word3;       // frame counter
        // For the rocket this is the view: side-on at angle 512 it is 3 with the flip, the same as
        // an actor of seven views.
        int32_t wantPicture; // offset from the label's tile
        bool flipped;
    };
    const Case cases[] = {
        {"rocket towards the viewer", 0x01, &RPG, 1024, 0, 0, false},
        {"rocket seen from its side", 0x01, &RPG, 512, 0, 3, true},
        {"recon car, fast frames", 0x01, &RECON, 1024, 65, 7, false},
        {"shrinker spark by the clock", 0x01, &SHRINKSPARK, 0, 0, 3, false},
        {"GT's shrinker spark runs eight frames", 0x40, &SHRINKSPARK, 0, 0, 3, false},
        {"grow spark", 0x01, &GROWSPARK, 0, 0, 3, false},
        {"GT's grow spark has no case", 0x40, &GROWSPARK, 0, 0, 0, false},
        {"GT's spit by the clock", 0x40, &SPIT, 0, 0, 3, false},
        {"the first game's spit has no case", 0x01, &SPIT, 0, 0, 0, false},
        {"HT's empty boat turns", 0xC0, &EMPTYBOAT, 1024, 0, 0, false},
        {"GT's empty boat has no case", 0x40, &EMPTYBOAT, 512, 0, 0, false},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        renderSpriteCount = 0;
        const int16_t tile = (int16_t)*c.picture;
        for (int k = 0; k < 16; k++)
            giveTile(tile + k, 16, 16, 3);
        const int i = addSprite(tile, 1024, 0, -2000, 4);
        spriteArray[i].ang = c.angle;
        g_actor[i].scriptWord[3] = c.word3;
        Sprite &t = entry(i);
        // Starts without the flip bit, so finding it set means the pass turned the picture.
        t.cstat = 0;
        prepare();
        EXPECT_EQ(tile + c.wantPicture, t.picnum) << c.name;
        EXPECT_EQ(c.flipped, (t.cstat & 0x4) != 0) << c.name;
        spriteDelete(i);
    }

    // Crystal ammo pulses by the sine of the clock.
    selectGame(0x01);
    renderSpriteCount = 0;
    giveTile(CRYSTALAMMO, 16, 16, 3);
    const int crystal = addSprite((int16_t)CRYSTALAMMO, 1024, 0, 0, 0);
    Sprite &t = entry(crystal);
    prepare();
    // The index is 53 * 16 = 848, within the 2048 steps of the sine table; the shift brings the
    // sine down to the size of a shade.
    EXPECT_EQ(SineTable[(0x35 << 4) & 2047] >> 10, t.shade);

    // A bubble in slime turns green.
    renderSpriteCount = 0;
    sectorArray[0].floorpicnum = (int16_t)FLOORSLIME;
    giveTile(WATERBUBBLE, 16, 16, 3);
    const int bubble = addSprite((int16_t)WATERBUBBLE, 1024, 0, 0, 0);
    Sprite &b = entry(bubble);
    prepare();
    EXPECT_EQ(7, b.palnum);
}

// For another player the pass adds entries after the body: first the weapon he carries, then the
// icon shown while he types. Both hang above his position, at -9000 - 3072 = -12072 and -9000 -
// 5120 = -14120.
TEST_F(ViewSprites, OtherPlayersCarryWeaponsAndTypingIcons)
{
    g_numPlayers = 2;
    Player_Allocate(1);
    PlayerState &other = *g_playerState[1];
    other = PlayerState{};
    const int body = addSprite((int16_t)APLAYER, 1500, 0, 0, 10);
    // A live player's body owns itself, and vely gives his number, here 1.
    spriteArray[body].owner = (int16_t)body;
    spriteArray[body].vely = 1;
    spriteArray[body].extra = 60;
    other.spriteIndex = (int16_t)body;
    // No camera and no crane: -1 stands for no sprite, whereas the 0 of a fresh PlayerState would
    // name sprite 0.
    other.cameraSprite = other.craneSprite = -1;
    other.currentWeapon = 3;
    other.position[2] = -9000;
    InputRecord typing = {};
    // Bit 0x80 of the movement byte tells the others that this player is typing.
    typing.movement = 0x80;
    free(g_player[1].input); // the slot's own record gives way to the test's
    g_player[1].input = &typing;
    Sprite &t = entry(body);
    prepare();
    // Body, weapon and icon make three. Slots 1 and 2 are read next, so the test stops here if
    // they were not filled.
    ASSERT_GE(renderSpriteCount, 3);
    const Sprite &weapon = renderSpriteList[1];
    const Sprite &icon = renderSpriteList[2];
    EXPECT_EQ(WeaponPickupTiles[3], weapon.picnum);
    EXPECT_EQ(99, weapon.statnum);
    EXPECT_EQ(-9000 - 3072, weapon.z);
    EXPECT_EQ(16, weapon.xsize);
    EXPECT_EQ(RESPAWNMARKERGREEN, icon.picnum);
    EXPECT_EQ(20, icon.palnum);
    EXPECT_EQ(-9000 - 5120, icon.z);
    EXPECT_NE(0, t.xsize) << "another player's body is drawn";
    // typing lives on this function's stack, so the slot must let go of its address before the
    // test returns.
    g_player[1].input = nullptr;
    other.spriteIndex = -1;
}

} // namespace
