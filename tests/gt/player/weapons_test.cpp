// Weapons on rooms built by code: firing sequences frame by frame, shots and their sparks, auto-aim, the weapon
// and inventory walks, the action keys, and a long firing run that must replay to the same state.
#include "playerworld.h"

#include "aim.h"
#include "weapons.h"

#include "sectorquery.h"

#include <string>

namespace
{

// Shared ground for the weapon tests. A test usually calls standIn(), changes the player state it
// gets back, then drives single tics through fire() or keys(). Tests with several cases call
// SetUp() again for each one and must then fetch the player state anew.
struct Weapons : PlayerWorld
{
    // The sector where enemy() puts its sprites. standIn() sets it, and a test that builds its own
    // rooms has to set it before calling enemy().
    int sector = -1;

    PlayerState &standIn(int32_t flags = 0x01)
    {
        selectGame(flags);
        // Z grows downwards: the ceiling at -32768 is above the floor at 0, and the player's
        // -10240 lies between them.
        sector = room(-32768, 0);
        PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
        // The cap of 200 leaves room for the largest ammo count these tests hand out.
        for (int w = 0; w < 17; w++)
            ps.maxAmmo[w] = 200;
        ps.autoAim = 1;
        return ps;
    }

    // Free slots are passed over because their old picture number may still be there. With
    // visibleOnly, sprites of zero width are left out as well.
    static int countTile(int32_t tile, bool visibleOnly = false)
    {
        int n = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == tile &&
                (!visibleOnly || spriteArray[i].xsize > 0))
                n++;
        return n;
    }

    // One firing tic with the bits; the draws taken.
    static int fire(uint32_t bits, int p = 0)
    {
        *g_player[p].input = input(bits);
        // The seed is read just before the call, so the count covers the draws of this one tic and
        // nothing from the set-up.
        const uint32_t before = g_randomSeed;
        Weapon_ProcessFiring(p);
        return drawsBetween(before, g_randomSeed);
    }

    // Works like fire(), but for the action keys. A weapon is asked for by its number plus one in
    // the bits from 8 up, so weapon 2 is 3 << 8. A key held over several calls counts as one
    // press, which is why tests send keys(0) between presses.
    static int keys(uint32_t bits, int p = 0)
    {
        *g_player[p].input = input(bits);
        const uint32_t before = g_randomSeed;
        Player_ProcessActionKeys(p);
        return drawsBetween(before, g_randomSeed);
    }

    // An enemy actor standing in the room; its index.
    int enemy(int32_t x, int32_t y, int32_t z, int16_t status = 1)
    {
        const int i = spriteInsert(sector, status);
        Sprite &s = spriteArray[i];
        // Clearing the whole sprite also wipes the sector and status that came with the insert, so
        // both are written again below.
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = z;
        s.picnum = (int16_t)LIZTROOP;
        s.cstat = 0x101;
        s.xsize = s.ysize = 40;
        s.sectnum = (int16_t)sector;
        s.statnum = status;
        s.extra = 30;
        g_tile[LIZTROOP].flags |= 0x20;
        return i;
    }

    // Makes weapon w the current one and ready to fire: with no raise and no frame running, the
    // next fire() with the bit set starts at frame 1. The ammo count is replaced, not added to.
    static void give(PlayerState &ps, int32_t w, int16_t ammo)
    {
        ps.ownedWeapons |= 1u << w;
        ps.ammo[w] = ammo;
        ps.currentWeapon = (int8_t)w;
        ps.weaponFrame = 0;
        ps.weaponRaise = 0;
        ps.lastWeapon = -1;
    }
};

constexpr uint32_t FIRE = 4;

// Frame by frame: the frame after each tic, with Fire held for the first tics, and what the run leaves.
TEST_F(Weapons, FiringSequencesFrameByFrame)
{
    struct Case
    {
        const char *what;
        int32_t flags;
        // A pointer, because the weapon and tile numbers are variables: they are read when the
        // case runs, after standIn() has selected the game.
        int32_t *weapon;
        int16_t ammo;
        // Fire is down for this many tics from the first. The case itself runs for as many tics as
        // frames has entries.
        int heldTics;
        std::vector<int> frames; // after each tic
        int16_t ammoAfter;
        int32_t *shotTile;
        int shots;
    };
    // The shotgun's list jumps from 16 to 18, 19 to 21 and 23 to 25: at those points the count
    // moves two frames in one tic. The held chaingun fires at 3, 6, 9 and 12, four rounds, which
    // takes 50 down to 46. In the last case Fire stays down through all eight tics; two shells go,
    // leaving one of three, and the pellets double from 10 to 20.
    const Case cases[] = {
        {"pistol with 14 rounds: one shot, no reload",
         0x01,
         &PISTOL_WEAPON,
         14,
         1,
         {1, 2, 3, 4, 0, 0},
         13,
         &SHOTSPARK1,
         1},
        {"pistol with 13 rounds: 12 left, the reload runs to 27",
         0x01,
         &PISTOL_WEAPON,
         13,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0},
         12,
         &SHOTSPARK1,
         1},
        {"shotgun: seven pellets at 4",
         0x01,
         &SHOTGUN_WEAPON,
         5,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 21, 22, 23, 25, 26, 27, 28, 29, 30, 0},
         4,
         &SHOTSPARK1,
         7},
        {"RPG: one rocket at 4, idle at 20",
         0x01,
         &RPG_WEAPON,
         3,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0},
         2,
         &RPG,
         1},
        {"chaingun held: a round every third frame, back to 1 at 13",
         0x01,
         &CHAINGUN_WEAPON,
         50,
         14,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2},
         46,
         &SHOTSPARK1,
         4},
        {"chaingun released: the first round ends it", 0x01, &CHAINGUN_WEAPON, 50, 1, {1, 2, 0, 0}, 49, &SHOTSPARK1, 1},
        {"GT pistol with 7 rounds: 6 left, the six-round reload to 38",
         0x40,
         &PISTOL_WEAPON,
         7,
         1,
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 0},
         6,
         &SHOTSPARK1,
         1},
        {"GT double barrel with one shell held past 6: one barrel",
         0x40,
         &SHOTGUN_WEAPON,
         1,
         10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0},
         0,
         &SHOTSPARK1,
         10},
        {"GT double barrel with three shells held: both barrels",
         0x40,
         &SHOTGUN_WEAPON,
         3,
         10,
         {1, 2, 3, 4, 5, 6, 7, 8},
         1,
         &SHOTSPARK1,
         20},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn(c.flags);
        give(ps, *c.weapon, c.ammo);
        std::string got;
        for (size_t k = 0; k < c.frames.size(); k++)
        {
            // k counts from 0, so a heldTics of 1 presses Fire in the first tic only.
            fire((int)k < c.heldTics ? FIRE : 0);
            got += std::to_string(ps.weaponFrame) + " ";
            if (ps.weaponFrame != c.frames[k])
            {
                ADD_FAILURE() << c.what << ": tic " << k + 1 << " frame " << (int)ps.weaponFrame << ", expected "
                              << c.frames[k] << " (frames " << got << ")";
                // Once one frame is off, the later ones would fail too, so only the first is
                // reported, together with the frames so far. The ammo and shot checks still run.
                break;
            }
        }
        EXPECT_EQ(ps.ammo[*c.weapon], c.ammoAfter) << c.what;
        EXPECT_EQ(countTile(*c.shotTile), c.shots) << c.what;
    }
}

// The three throws should leave at 140, 236 and 332. Ten held tics give six steps of 32 and not
// nine, because waiting at 6 does not go on adding speed.
TEST_F(Weapons, HeldHandBombWaitsAtSixAndThrowsHarder)
{
    struct Case
    {
        int held;
        int16_t speed;
    };
    // The bomb gains 32 for each held tic while the count moves through 2..11 (one of them at 6 itself).
    for (const Case &c : {Case{1, 140}, Case{4, 140 + 3 * 32}, Case{10, 140 + 6 * 32}})
    {
        SetUp();
        PlayerState &ps = standIn(0x01);
        give(ps, HANDBOMB_WEAPON, 2);
        int frameWhileHeld = -1;
        // Stops as soon as the bomb is in the world, before a later tic can change its speed. The
        // limit of 40 turns a bomb that never leaves into a failed check below and not an endless
        // loop.
        for (int k = 0; k < 40 && countTile(HEAVYHBOMB) == 0; k++)
        {
            fire(k < c.held ? FIRE : 0);
            // The frame after the last tic with Fire down, where the wait should show.
            if (k == c.held - 1)
                frameWhileHeld = ps.weaponFrame;
        }
        // Holds of one and four tics end before the count gets to 6, so this applies to the
        // ten-tic case only.
        if (c.held >= 7)
        {
            EXPECT_EQ(frameWhileHeld, 6) << "the count waits at 6 while Fire is held";
        }
        ASSERT_EQ(countTile(HEAVYHBOMB), 1) << c.held;
        EXPECT_EQ(ps.ammo[HANDBOMB_WEAPON], 1);
        EXPECT_EQ(ps.bombOut, 1);
        for (int i = 0; i < MAX_SPRITES; i++)
        {
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == HEAVYHBOMB)
            {
                EXPECT_EQ(spriteArray[i].velx, c.speed) << "held tics " << c.held;
            }
        }
    }
}

TEST_F(Weapons, ShrunkPlayerNeitherStartsNorContinues)
{
    PlayerState &ps = standIn(0x01);
    give(ps, PISTOL_WEAPON, 20);
    // A height of 31 is refused and 36 is accepted, so the limit for starting lies between them.
    spriteArray[ps.spriteIndex].ysize = 31;
    fire(FIRE);
    EXPECT_EQ(ps.weaponFrame, 0);
    spriteArray[ps.spriteIndex].ysize = 36;
    fire(FIRE);
    EXPECT_EQ(ps.weaponFrame, 1);
    // Shrinks the player in the middle of a sequence, at frame 1, to show that the size is checked
    // on later tics too and not only at the start.
    spriteArray[ps.spriteIndex].ysize = 8;
    fire(0);
    EXPECT_EQ(ps.weaponFrame, 1) << "a shrunk player's sequence stands still";
}

// The pistol's spark in an empty room: on the east wall, level, with its draws.
TEST_F(Weapons, PistolSparkOnTheWall)
{
    PlayerState &ps = standIn(0x01);
    // With auto-aim off, the direction comes from the player's view and the random spread alone.
    ps.autoAim = 0;
    const int draws = [&]
    {
        const uint32_t before = g_randomSeed;
        Weapon_Shoot(ps.spriteIndex, SHOTSPARK1);
        return drawsBetween(before, g_randomSeed);
    }();
    // Stays -1 if no spark is found, and the assertion then stops the test before the index is
    // used.
    int spark = -1;
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == SHOTSPARK1)
            spark = i;
    ASSERT_GE(spark, 0);
    const Sprite &s = spriteArray[spark];
    EXPECT_NEAR(s.x, 4096, 1) << "the east wall";
    // A full turn is 2048 units, so one radian is about 326. A spread of 16 units over 4096 moves
    // the spark sideways by 4096 * 16 / 326 = 201, plus one for rounding.
    EXPECT_LE(std::abs(s.y), 4096 * 16 / 326 + 1) << "spread of at most 16 angle units";
    EXPECT_EQ(s.xsize, 10);
    EXPECT_EQ(s.statnum, 4);
    EXPECT_EQ(s.owner, ps.spriteIndex);
    EXPECT_GE(s.extra, 0);
    EXPECT_LE(s.extra, 5) << "no script strength, the player's bonus only";
    // The shot's own six (spread 2, underwater roll, spark bonus, bullet-hole reach, ricochet) and one each for the
    // set-up of the smoke and the hole.
    EXPECT_EQ(draws, 8);
    EXPECT_EQ(countTile(BULLETHOLE), 1);
    EXPECT_EQ(countTile(SMALLSMOKE), 1);
}

TEST_F(Weapons, ShotgunAtASkyLeavesNothing)
{
    PlayerState &ps = standIn(0x01);
    ps.autoAim = 0;
    // Bit 0 of the ceiling flags makes it a sky.
    sectorArray[sector].ceilingflags |= 1;
    ps.horizon = 400 << 16; // looking steeply up
    // Seven shots, because each has its own random spread and none may leave a mark.
    for (int k = 0; k < 7; k++)
        Weapon_Shoot(ps.spriteIndex, SHOTGUN);
    EXPECT_EQ(countTile(SHOTSPARK1, true), 0);
    EXPECT_EQ(countTile(SMALLSMOKE), 0);
    // The view stays as it was, so the spark that now appears shows that the sky, and not the
    // angle or the distance, removed the earlier ones.
    sectorArray[sector].ceilingflags &= ~1;
    Weapon_Shoot(ps.spriteIndex, SHOTGUN);
    EXPECT_EQ(countTile(SHOTSPARK1, true), 1) << "a plain ceiling keeps the spark";
}

TEST_F(Weapons, KickReachesOnlyWithin1024)
{
    struct Case
    {
        int32_t wallX;
        int knees;
    };
    for (const Case &c : {Case{900, 1}, Case{1100, 0}})
    {
        SetUp();
        selectGame(0x01);
        // The room is built by hand because the wall's distance is what the case varies. The
        // player stands at x 0 and angle 0 looks along +x, so wallX is the distance to the wall.
        WorldBuilder b;
        sector = b.sector(WorldBuilder::box(-4096, -4096, c.wallX, 4096), -32768, 0);
        PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
        ps.angle = 0;
        Weapon_Shoot(ps.spriteIndex, KNEE);
        EXPECT_EQ(countTile(KNEE), c.knees) << "wall at " << c.wallX;
    }
}

TEST_F(Weapons, ProjectilesLeaveFromTheRight)
{
    PlayerState &ps = standIn(0x01);
    ps.autoAim = 0;
    const int k = Weapon_Shoot(ps.spriteIndex, RPG);
    ASSERT_GE(k, 0);
    const Sprite &s = spriteArray[k];
    // The start is moved from the player's position along angle 348, about 61 degrees to the side
    // of the view at angle 0. Adding 512, a quarter turn, makes the sine table give the cosine,
    // and & 2047 keeps the index within one turn.
    EXPECT_EQ(s.x, SineTable[(348 + 512) & 2047] / 448);
    EXPECT_EQ(s.y, SineTable[348] / 448);
    EXPECT_EQ(s.velx, 644);
    EXPECT_EQ(s.cstat, 128);
    EXPECT_EQ(s.clipdist, 4);
    EXPECT_EQ(s.vely, -1) << "no target";
    // A shot that is not made returns -1, otherwise the result is the index of the new sprite.
    EXPECT_EQ(Weapon_Shoot(ps.spriteIndex, SHRINKSPARK), -1) << "the first game has no shrink spark shot";
    EXPECT_GE(Weapon_Shoot(ps.spriteIndex, SHRINKER), 0);
}

TEST_F(Weapons, AimSearchEdges)
{
    struct Case
    {
        const char *what;
        int autoAim;
        int32_t *tile;
        std::vector<int32_t> aheads; // targets on the axis
        int expected;                // index into aheads, -1 none
    };
    // The first two rows fix the near limit as strictly more than 512. In the third the nearer
    // target is second in the list, so picking the first one found would fail.
    const Case cases[] = {
        {"exactly 512 ahead is ignored", 1, &SHOTSPARK1, {512}, -1},
        {"513 ahead is chosen", 1, &SHOTSPARK1, {513}, 0},
        {"the nearer of two wins", 1, &SHOTSPARK1, {3000, 1500}, 1},
        {"auto-aim 0 never seeks", 0, &SHOTSPARK1, {2000}, -1},
        {"auto-aim 2 seeks for hitscan", 2, &SHOTSPARK1, {2000}, 0},
        {"auto-aim 2 leaves rockets alone", 2, &RPG, {2000}, -1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn(0x01);
        ps.autoAim = (uint8_t)c.autoAim;
        const Sprite &me = spriteArray[ps.spriteIndex];
        std::vector<int> ids;
        // Targets stand at the player's own height and straight ahead, so distance is all that
        // tells them apart. ids turns a place in the case's list into a sprite index.
        for (int32_t d : c.aheads)
            ids.push_back(enemy(d, 0, me.z));
        int32_t zvel = 0, angle = 0;
        const int t = Weapon_FindAimTarget(ps.spriteIndex, 0, *c.tile, 0, 0, 0, 0, me.z, 256, &zvel, &angle);
        EXPECT_EQ(t, c.expected < 0 ? -1 : ids[c.expected]) << c.what;
    }
}

TEST_F(Weapons, AimNeedsSightAndGoesOnOnlyWhenAListYieldsNothing)
{
    selectGame(0x01);
    WorldBuilder b;
    const int a = b.sector(WorldBuilder::box(-4096, -4096, 0, 4096), -32768, 0);
    const int c = b.sector(WorldBuilder::box(0, -4096, 4096, 4096), -32768, 0);
    // Joins the two rooms along their shared edge at x 0, which gives the opening that the test
    // closes and opens again.
    b.link();
    sector = a;
    PlayerState &ps = addPlayer(0, a, -2000, 0, -10240);
    ps.autoAim = 1;
    const int32_t z = spriteArray[ps.spriteIndex].z;
    // enemy() places its sprite in this sector, so it is switched to the far room here and back to
    // the near one for the sleeper.
    sector = c;
    const int behind = enemy(2000, 0, z);
    // A wall between: the second room's floor rises to close the opening.
    sectorArray[c].floorz = -40000;
    // Floor -40000 and ceiling -50000 both lie above the first room's ceiling at -32768, so the
    // rooms no longer share any height.
    sectorArray[c].ceilingz = -50000;
    int32_t zvel = 0, angle = 0;
    EXPECT_EQ(Weapon_FindAimTarget(ps.spriteIndex, 0, SHOTSPARK1, 0, 0, -2000, 0, z, 256, &zvel, &angle), -1)
        << "no line of sight";
    sectorArray[c].floorz = 0;
    sectorArray[c].ceilingz = -32768;
    spriteArray[behind].z = z;
    sector = a;
    // The sleeper is 1000 from the player and the enemy in the other room 4000. Distance alone
    // would choose the sleeper, so the result shows that the lists are searched in order.
    const int sleeping = enemy(-1000, 0, z, 2);
    EXPECT_EQ(Weapon_FindAimTarget(ps.spriteIndex, 0, SHOTSPARK1, 0, 0, -2000, 0, z, 256, &zvel, &angle), behind)
        << "list 1 yields, so the nearer sleeper of list 2 is not searched";
    // With extra below zero the enemy no longer counts as a target. List 1 then yields nothing and
    // the search goes on to list 2.
    spriteArray[behind].extra = -1;
    EXPECT_EQ(Weapon_FindAimTarget(ps.spriteIndex, 0, SHOTSPARK1, 0, 0, -2000, 0, z, 256, &zvel, &angle), sleeping);
}

TEST_F(Weapons, NextAndPreviousWeaponWalk)
{
    struct Case
    {
        const char *what;
        uint32_t owned;   // bits by weapon number
        int current;      // weapon number
        int ammoOfPistol; // the rest have 10 when owned
        int v;            // 11 previous, 12 next
        int expected;
    };
    // Owned bits: 0x3 is knee and pistol, 0x7 adds the shotgun, 0x403 adds weapon 10, the remote,
    // and 0x203 adds weapon 9, the freeze weapon.
    const Case cases[] = {
        {"knee and an empty pistol: the walk ends on the knee", 0x3, 1, 0, 12, 0},
        {"next from the remote picks weapon 1", 0x403, 10, 5, 12, 1},
        {"previous from the remote picks nothing", 0x403, 10, 5, 11, 10},
        {"next from the pistol to the shotgun", 0x7, 1, 5, 12, 2},
        {"previous from the knee wraps to the freeze weapon", 0x203, 0, 5, 11, 9},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = standIn(0x01);
        ps.ownedWeapons = c.owned;
        for (int w = 0; w < 17; w++)
            ps.ammo[w] = (c.owned & (1u << w)) ? 10 : 0;
        // Comes after the loop, which has just given the pistol 10 like the other owned weapons.
        ps.ammo[1] = (int16_t)c.ammoOfPistol;
        ps.currentWeapon = (int8_t)c.current;
        // The walk uses the same bits as the weapon keys: next is 12 << 8 = 0xC00.
        keys((uint32_t)c.v << 8);
        EXPECT_EQ(ps.currentWeapon, c.expected) << c.what;
    }
}

TEST_F(Weapons, HandBombKeyGivesTheRemoteWhileABombIsOut)
{
    PlayerState &ps = standIn(0x01);
    ps.ownedWeapons = 0x3 | (1u << HANDBOMB_WEAPON);
    ps.currentWeapon = (int8_t)PISTOL_WEAPON;
    ps.ammo[PISTOL_WEAPON] = 5;
    const int bomb = spriteInsert(sector, 1);
    spriteArray[bomb] = Sprite{};
    spriteArray[bomb].picnum = (int16_t)HEAVYHBOMB;
    // The bomb has to belong to this player's sprite to count as his.
    spriteArray[bomb].owner = ps.spriteIndex;
    spriteArray[bomb].sectnum = (int16_t)sector;
    spriteArray[bomb].statnum = 1;
    // Asks for the hand bomb itself; the answer should be the remote while the bomb lies in the
    // room.
    keys((uint32_t)(HANDBOMB_WEAPON + 1) << 8);
    EXPECT_EQ(ps.currentWeapon, HANDREMOTE_WEAPON);
}

TEST_F(Weapons, GtShrinkerKeyAlternatesWithTheExpander)
{
    PlayerState &ps = standIn(0x40);
    ps.ownedWeapons = 0x3 | (1u << SHRINKER_WEAPON) | (1u << GROW_WEAPON);
    ps.ammo[SHRINKER_WEAPON] = 5;
    ps.ammo[GROW_WEAPON] = 5;
    ps.currentWeapon = (int8_t)PISTOL_WEAPON;
    ps.ammo[PISTOL_WEAPON] = 5;
    const uint32_t key = (uint32_t)(SHRINKER_WEAPON + 1) << 8;
    const int expected[] = {SHRINKER_WEAPON, GROW_WEAPON, SHRINKER_WEAPON};
    for (int want : expected)
    {
        keys(key);
        EXPECT_EQ(ps.currentWeapon, want);
        keys(0);
        // Ends the weapon change at once, so that the next press meets a weapon that is ready and
        // not one still being raised.
        ps.weaponRaise = 0;
        ps.lastWeapon = -1;
    }
    ps.ammo[SHRINKER_WEAPON] = 0;
    ps.currentWeapon = (int8_t)PISTOL_WEAPON;
    keys(key);
    EXPECT_EQ(ps.currentWeapon, GROW_WEAPON) << "an empty shrinker goes straight to the expander";
}

TEST_F(Weapons, PickNextWeaponByTheOrderBytes)
{
    PlayerState &ps = standIn(0x01);
    ps.ownedWeapons = 0x3 | (1u << 3) | (1u << 9);
    ps.ammo[1] = 0;
    ps.ammo[3] = 4;
    ps.ammo[9] = 4;
    ps.currentWeapon = 1;
    // Each byte is a weapon number plus one, and 0 stands for weapon 9. The list is tried from the
    // front, and a weapon without ammo is passed over: with weapon 3 empty, the pick moves from
    // byte 4 to byte 0.
    uint8_t *order = g_player[0].weaponOrder;
    const uint8_t bytes[10] = {200, 4, 0, 2, 3, 5, 6, 7, 8, 1}; // 200 is no weapon and is passed over
    memcpy(order, bytes, 10);
    Player_PickNextWeapon(&ps);
    EXPECT_EQ(ps.currentWeapon, 3) << "entry 1 (byte 4) is weapon 3";
    EXPECT_EQ(ps.lastWeapon, 1);
    ps.ammo[3] = 0;
    Player_PickNextWeapon(&ps);
    EXPECT_EQ(ps.currentWeapon, 9) << "byte 0 is weapon 9";
    const uint8_t knee[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    memcpy(order, knee, 10);
    ps.ammo[9] = 0;
    Player_PickNextWeapon(&ps);
    EXPECT_EQ(ps.currentWeapon, KNEE_WEAPON) << "byte 1 is the knee, taken at once";
    // g_player is global, so a full order replaces the one that would send every pick to the knee.
    const uint8_t dflt[10] = {3, 4, 5, 7, 8, 6, 0, 2, 9, 1};
    memcpy(order, dflt, 10);
}

TEST_F(Weapons, InventoryWalkPickAndItems)
{
    PlayerState &ps = standIn(0x01);
    Player_PickInventoryItem(&ps);
    EXPECT_EQ(ps.inventoryItem, 0);
    keys(1u << 27);
    EXPECT_EQ(ps.inventoryItem, 0) << "nothing held: the selection stays 0";
    keys(0);
    // The place in inventoryAmount is not always the item number: boots are amount 10 but item 7,
    // the medkit is amount 9 but item 1, and steroids are amount 0 but item 2.
    ps.inventoryAmount[4] = 10;  // jetpack, item 4
    ps.inventoryAmount[3] = 10;  // holo decoy, item 3
    ps.inventoryAmount[10] = 10; // boots, item 7
    Player_PickInventoryItem(&ps);
    EXPECT_EQ(ps.inventoryItem, 4) << "order 1, 2, 4, 3";
    struct Step
    {
        uint32_t bits;
        int item;
    };
    // Bit 27 steps forward and bit 20 back, by item number and only over items that are held.
    // Forward goes from 4 to 7 and then round past the end to 3; back goes from 3 round to 7 and
    // then to 4. This differs from the order used by Player_PickInventoryItem.
    for (const Step &s : {Step{1u << 27, 7}, Step{1u << 27, 3}, Step{1u << 20, 7}, Step{1u << 20, 4}})
    {
        keys(s.bits);
        EXPECT_EQ(ps.inventoryItem, s.item);
        keys(0);
    }
}

TEST_F(Weapons, MedKitAndSteroidsKeys)
{
    PlayerState &ps = standIn(0x01);
    // Ten points are missing, so the medkit gives ten of its 20 and keeps the rest.
    spriteArray[ps.spriteIndex].extra = 90;
    ps.inventoryAmount[9] = 20;
    keys(1u << 16);
    EXPECT_EQ(health(), 100);
    EXPECT_EQ(ps.inventoryAmount[9], 10);
    EXPECT_EQ(ps.inventoryItem, 1);
    keys(0);
    ps.inventoryAmount[0] = 400;
    ps.ownedWeapons |= 1u << SHOTGUN_WEAPON;
    ps.ammo[SHOTGUN_WEAPON] = 5;
    ps.currentWeapon = (int8_t)PISTOL_WEAPON;
    // Steroids and the shotgun key stay down together for three tics with no release, so a key
    // that repeated would take 3 and leave 397.
    for (int k = 0; k < 3; k++)
        keys((1u << 12) | ((uint32_t)(SHOTGUN_WEAPON + 1) << 8));
    EXPECT_EQ(ps.inventoryAmount[0], 399) << "used once per press";
    EXPECT_EQ(ps.inventoryItem, 2);
    EXPECT_EQ(ps.currentWeapon, PISTOL_WEAPON) << "steroids end the tic's keys";
}

TEST_F(Weapons, PauseKeyPausesAndUnpausesOnly)
{
    PlayerState &ps = standIn(0x01);
    // A filled medkit and low health make sure that the key would do something if it were handled
    // during the pause.
    ps.inventoryAmount[9] = 20;
    spriteArray[ps.spriteIndex].extra = 50;
    keys(1u << 21);
    EXPECT_EQ(g_settings.pause, 1);
    keys(0);
    keys(1u << 16);
    EXPECT_EQ(health(), 50) << "paused: no other key acts";
    keys(0);
    // The pause key is the one key that still works while paused, and this press also leaves the
    // global setting at 0.
    keys(1u << 21);
    EXPECT_EQ(g_settings.pause, 0);
}

TEST_F(Weapons, AddWeaponSelectsAndTossDropsByOneDraw)
{
    PlayerState &ps = standIn(0x01);
    ps.currentWeapon = (int8_t)PISTOL_WEAPON;
    Player_AddWeapon(&ps, SHRINKER_WEAPON);
    EXPECT_EQ(ps.currentWeapon, SHRINKER_WEAPON);
    EXPECT_EQ(ps.lastWeapon, PISTOL_WEAPON);
    EXPECT_EQ(ps.weaponRaise, -1);
    EXPECT_TRUE(ps.ownedWeapons & (1u << GROW_WEAPON)) << "the shrinker brings the expander";
    // A dying RPG holder: an odd draw drops the pickup, an even one leaves an explosion.
    int seen[2] = {0, 0};
    // Tries seeds until both outcomes have been seen. If one does not come up within 39 seeds, the
    // last check fails.
    for (uint32_t seed = 1; seed < 40 && !(seen[0] && seen[1]); seed++)
    {
        SetUp();
        PlayerState &p = standIn(0x01);
        give(p, RPG_WEAPON, 3);
        // Set after the room and player are built, so that the first draw inside the toss is the
        // one predicted below.
        g_randomSeed = seed;
        // Works out the draw ahead of time: the seed after one step, shifted down by 16, gives the
        // value, and its lowest bit chooses between pickup and explosion.
        const int odd = (int)((seedAfter(seed, 1) >> 16) & 1);
        Player_TossWeapon(0);
        EXPECT_EQ(countTile(RPGSPRITE), odd) << seed;
        EXPECT_EQ(countTile(EXPLOSION2), 1 - odd) << seed;
        seen[odd] = 1;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// Firing the chaingun for 600 tics at an enemy twice from the same start leaves the same state.
TEST_F(Weapons, SixHundredTicsOfFiringReplay)
{
    uint64_t hashes[2] = {};
    // Taken by reference, so each pass writes its own entry of the array.
    for (uint64_t &h : hashes)
    {
        SetUp();
        PlayerState &ps = standIn(0x01);
        enemy(2000, 100, spriteArray[ps.spriteIndex].z);
        give(ps, CHAINGUN_WEAPON, 200);
        // Twelve rounds of 40 tics with Fire and 10 without, so the replay covers starting and
        // stopping as well as steady fire.
        for (int k = 0; k < 600; k++)
            fire((k % 50) < 40 ? FIRE : 0);
        // Two runs in which nothing was fired would also have equal hashes; this rules that out.
        EXPECT_LT(ps.ammo[CHAINGUN_WEAPON], 200);
        h = stateHash();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

} // namespace

namespace
{

// Outside input that the shots must survive: a shooter standing on the player, a player number out of range.
TEST_F(Weapons, EnemyOnThePlayerAndStrangePlayerNumbers)
{
    PlayerState &ps = standIn(0x01);
    const Sprite &me = spriteArray[ps.spriteIndex];
    const int e = enemy(me.x, me.y, me.z);
    for (int32_t *tile : {&SHOTSPARK1, &RPG, &FIRELASER, &SHRINKER, &KNEE})
        Weapon_Shoot(e, *tile); // distance 0 counts as 1: no division fault
    EXPECT_GE(countTile(RPG), 1);

    SetUp();
    PlayerState &p0 = standIn(0x01);
    p0.autoAim = 0;
    // Only the position is moved, while the sprite stays at x 0, so the rocket's x shows which of
    // the two the shot starts from.
    p0.position[0] = 1000;
    spriteArray[p0.spriteIndex].vely = 99; // above 15: player 0
    const int k = Weapon_Shoot(p0.spriteIndex, RPG);
    ASSERT_GE(k, 0);
    EXPECT_EQ(spriteArray[k].x, 1000 + SineTable[(348 + 512) & 2047] / 448) << "leaves from player 0's view";
    spriteArray[p0.spriteIndex].vely = -3;
    // For a negative number only a valid sprite index is asked for; the starting point is not
    // checked.
    EXPECT_GE(Weapon_Shoot(p0.spriteIndex, RPG), 0);
}

// HT: a shot down into a water surface goes on below from the linked effector's sector; without a link the
// first trace stands.
TEST_F(Weapons, HtShotContinuesThroughWater)
{
    selectGame(0xC0);
    WorldBuilder b;
    const int top = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -32768, 0);
    // The lower room has the same size, 8192 each way, but lies elsewhere on the map. Its ceiling
    // at 0 meets the upper room's floor in height.
    const int below = b.sector(WorldBuilder::box(20000, -4096, 28192, 4096), 0, 32768);
    sectorArray[top].lotag = 160;
    sector = top;
    PlayerState &ps = addPlayer(0, top, 0, 0, -10240);
    ps.autoAim = 0;
    ps.horizon = 0; // looking steeply down
    // Puts a sector effector on status list 3. Both get the tag 7, and the sprite is cleared
    // first, so its owner stays 0 until the test sets it.
    auto effectorIn = [&](int sect, int32_t x)
    {
        const int i = spriteInsert(sect, 3);
        spriteArray[i] = Sprite{};
        spriteArray[i].picnum = (int16_t)SECTOREFFECTOR;
        spriteArray[i].lotag = 7;
        spriteArray[i].x = x;
        spriteArray[i].sectnum = (int16_t)sect;
        spriteArray[i].statnum = 3;
        return i;
    };
    const int upper = effectorIn(top, 0);
    // An owner of -1 means there is no partner below.
    spriteArray[upper].owner = -1;
    HitInfo hit{};
    const WorldPosition start = {0, 0, -10240};
    ASSERT_EQ(Weapon_HitscanThroughWater(ps.spriteIndex, 0x101, &start, 4000, 0, &hit), 0);
    EXPECT_EQ(hit.sector, top) << "no linked effector: the first trace";
    // The owner field holds the partner's sprite index. The effectors stand at the centres of
    // their rooms, x 0 and x 24096, so going through the water moves the shot by 24096.
    spriteArray[upper].owner = (int16_t)effectorIn(below, 24096);
    ASSERT_EQ(Weapon_HitscanThroughWater(ps.spriteIndex, 0x101, &start, 4000, 0, &hit), 0);
    EXPECT_EQ(hit.sector, below) << "the shot goes on under the surface";
    // The upper room ends at x 4096, so a hit beyond 20000 can only be in the lower one.
    EXPECT_GT(hit.x, 20000);
}

} // namespace

namespace
{

TEST_F(Weapons, TripBombPlacementReachAndDoors)
{
    struct Case
    {
        const char *what;
        int32_t wallX;
        int16_t lotag;
        int placed;
    };
    // The reach ends between 280 and 300. The third case has the distance that works in the first,
    // so only the sector's tag of 3 can be the reason for refusing.
    const Case cases[] = {
        {"a wall 280 away", 280, 0, 1},
        {"a wall 300 away is too far", 300, 0, 0},
        {"a door's wall", 280, 3, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(0x01);
        WorldBuilder b;
        sector = b.sector(WorldBuilder::box(-4096, -4096, c.wallX, 4096), -32768, 0);
        sectorArray[sector].lotag = c.lotag;
        PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
        EXPECT_EQ(Weapon_CanPlantTripBomb(&ps), c.placed) << c.what;
        ps.ammo[TRIPBOMB_WEAPON] = 2;
        const int k = Weapon_Shoot(ps.spriteIndex, HANDHOLDINGLASER);
        // The shot has to agree with Weapon_CanPlantTripBomb: a sprite index where planting is
        // allowed, -1 where it is not.
        EXPECT_EQ(k >= 0, c.placed == 1) << c.what;
        if (k >= 0)
        {
            EXPECT_EQ(spriteArray[k].picnum, TRIPBOMB);
            // The planted bomb carries its own sprite index as its tag.
            EXPECT_EQ(spriteArray[k].hitag, k);
            EXPECT_EQ(spriteArray[k].cstat, 16);
            EXPECT_EQ(ps.ammo[TRIPBOMB_WEAPON], 1);
        }
    }
}

// HT: a rider killed in a multiplayer game leaves the bike with its fuel where mounting reads it.
TEST_F(Weapons, HtTossedBikeKeepsItsFuelInExtra)
{
    PlayerState &ps = standIn(0xC0);
    if (!Game_IsHt())
        GTEST_SKIP() << "this form runs HT as another kind";
    // The bike is left behind only in a multiplayer game, so there is a second player and the
    // count is set to 2 by hand.
    addPlayer(1, sector, 2000, 0, -10240);
    g_numPlayers = 2;
    ps.onMotorcycle = 1;
    ps.ownedWeapons |= 1u << MOTORCYCLE_WEAPON;
    // An arbitrary amount of fuel, easy to recognise when it turns up in the bike's extra.
    ps.ammo[MOTORCYCLE_WEAPON] = 37;
    ps.currentWeapon = (int8_t)MOTORCYCLE_WEAPON;
    Player_TossWeapon(0);
    int bike = -1;
    for (int i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == EMPTYBIKE)
            bike = i;
    ASSERT_GE(bike, 0);
    EXPECT_EQ(spriteArray[bike].extra, 37);
    EXPECT_EQ(ps.onMotorcycle, 0);
    EXPECT_FALSE(ps.ownedWeapons & (1u << MOTORCYCLE_WEAPON));
    // The view goes back to level, which is 100 with 16 fraction bits.
    EXPECT_EQ(ps.horizon, 100 << 16);
}

} // namespace

namespace
{

TEST_F(Weapons, GtBurntOutDynamiteGibsUnlessGodMode)
{
    for (int god : {0, 1})
    {
        SetUp();
        PlayerState &ps = standIn(0x40);
        g_settings.godMode = (uint8_t)god;
        give(ps, HANDREMOTE_WEAPON, 0);
        ps.dynamiteLit = 1;
        // Lit with no time left: the next tic has to deal with the explosion, without Fire being
        // pressed.
        ps.dynamiteFuse = 0;
        fire(0);
        EXPECT_EQ(health(), god ? 100 : 0) << "god mode " << god;
        // In god mode the dynamite is put out and its fuse wound back to 45. Otherwise the player
        // dies, and both values stay as they were set above.
        EXPECT_EQ((int32_t)ps.dynamiteLit, god ? 0 : 1);
        EXPECT_EQ((int32_t)ps.dynamiteFuse, god ? 45 : 0);
    }
}

} // namespace
