// Damage: pending hits applied by their victims (players and game types, god mode, shrinker and freezer rules,
// knock-back), and explosions: the ceiling and wall pass over a corridor of 70 sectors, the sprite pass with its
// status lists, bands, draws, pushes and attackers.
#include "physicsworld.h"

#include "damage.h"
#include "geometry.h"
#include "sectorhit.h"

#include <gtest/gtest.h>

#include <vector>

// What the explosions hit, recorded: the test binary's own forms replace the sector logic's.
struct HitRecord
{
    std::vector<int32_t> ceilings;
    // walls, wallPoints and wallWeapons grow together, so one index describes one hit.
    std::vector<int32_t> walls;
    std::vector<WorldPosition> wallPoints;
    std::vector<int32_t> wallWeapons;
    // Runs in step with spriteSources: entry k of both belongs to the same call.
    std::vector<int32_t> sprites; // hit sprite
    std::vector<int32_t> spriteSources;
};
static HitRecord g_hits;

void Sector_HitSprite(int32_t i, int32_t j)
{
    g_hits.sprites.push_back(i);
    g_hits.spriteSources.push_back(j);
}
void Sector_HitWall(int32_t sprite, int32_t wall, const WorldPosition *pos, int32_t atwith)
{
    (void)sprite;
    g_hits.walls.push_back(wall);
    // The point is copied, because the pointer need not stay valid after the call.
    g_hits.wallPoints.push_back(*pos);
    g_hits.wallWeapons.push_back(atwith);
}
void Sector_HitCeiling(int32_t sector)
{
    g_hits.ceilings.push_back(sector);
}

namespace
{

// The tests run two halves of the damage code. Actor_ApplyPendingDamage takes a hit already stored
// in a sprite's g_actor record, which hurt() or the test fills in; Actor_DamageInRadius stores
// such hits itself, or passes props, walls and ceilings to the recording functions above.
struct DamageTest : PhysicsWorld
{
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        // The record is a global, so hits of an earlier test or table row would otherwise be
        // compared too.
        g_hits = HitRecord{};
    }

    // A sprite with a pending hit.
    int hurt(int32_t tile, int16_t extra, int16_t damage, int32_t weapon, int16_t attacker, int16_t status = 1)
    {
        int i = mapSprite(0, 2000, 2000, -256, tile, status);
        // extra is the sprite's health; the tests read the damage taken from it.
        spriteArray[i].extra = extra;
        g_actor[i].hitDamage = damage;
        g_actor[i].hitTile = (int16_t)weapon;
        g_actor[i].hitOwner = attacker;
        g_actor[i].hitAngle = 0;
        return i;
    }

    // The damage the n-th draw after seed gives in the band [low, high).
    static int16_t bandDamage(uint32_t seed, int n, int64_t low, int64_t high)
    {
        // A draw is 0 to 65535 and high itself is not reached: a draw of 7155 in the band 30 to 40
        // gives 30 + 7155 % 10 = 35. 64 bits keep high - low from overflowing when the bounds lie
        // far apart.
        int64_t r = seedAfter(seed, n) >> 16;
        return (int16_t)(low + r % (high - low));
    }
};

// A negative damage, a victim whose health is already below 0 and a negative weapon tile each void
// the hit. The call returns -1 and resets hitDamage to -1, the value for no pending hit, without
// touching the health.
TEST_F(DamageTest, InvalidPendingHitsAreCleared)
{
    struct Case
    {
        int16_t extra, damage;
        int32_t weapon;
    };
    const Case cases[] = {{100, -1, 1}, {100, -7, 1}, {-1, 10, 1}, {100, 10, -1}};
    for (const Case &c : cases)
    {
        SetUp();
        // A weapon of 1 in the table stands for the rocket; other values are used as the tile
        // itself, so the last row passes -1.
        int i = hurt(LIZTROOP, c.extra, c.damage, c.weapon == 1 ? RPG : c.weapon, -1);
        EXPECT_EQ(-1, Actor_ApplyPendingDamage(i));
        EXPECT_EQ(-1, g_actor[i].hitDamage);
        EXPECT_EQ(c.extra, spriteArray[i].extra);
    }
}

TEST_F(DamageTest, ActorsTakeTheirHits)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        // Tiles are held by address and read after selectGame, so a row uses the number that
        // belongs to its own game.
        const int32_t *tile;
        uint8_t xsize;
        int16_t damage;
        const int32_t *weapon;
        int16_t owner;                  // the sprite's own owner before: 1 a valid sprite, -1 none, 20000 out of range
        int32_t result;                 // 0: the weapon's tile
        int16_t extraAfter, ownerAfter; // owner 99: the attacker
        int16_t pendingAfter;
    };
    // The shrinker rows show the size limit: at 23 the hit waits, with -1 returned and the damage
    // left at 0, and at 24 it is taken. In the first game only the shrinker waits on a small
    // actor; in GT a harmless rocket does too.
    const Case cases[] = {
        {"a hit", 0x01, &LIZTROOP, 32, 30, &RPG, 1, 0, 70, 99, -1},
        {"no owner to replace", 0x01, &LIZTROOP, 32, 30, &RPG, -1, 0, 70, -1, -1},
        {"an owner index out of range", 0x01, &LIZTROOP, 32, 30, &RPG, 20000, 0, 70, 20000, -1},
        {"RECON keeps its owner", 0x01, &RECON, 32, 30, &RPG, 1, 0, 70, 1, -1},
        {"a shrinker hit waits while small", 0x01, &LIZTROOP, 23, 0, &SHRINKSPARK, 1, -1, 100, 1, 0},
        {"a shrinker hit on a grown actor", 0x01, &LIZTROOP, 24, 0, &SHRINKSPARK, 1, 0, 100, 99, -1},
        {"a harmless rocket on a small actor", 0x01, &LIZTROOP, 10, 0, &RPG, 1, 0, 100, 99, -1},
        {"GT: any harmless hit waits while small", 0x40, &HULK, 10, 0, &RPG, 1, -1, 100, 1, 0},
        {"GT: a harmless hit on a big actor", 0x40, &HULK, 24, 0, &RPG, 1, 0, 100, 99, -1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        int other = mapSprite(0, 100, 100, 0, BLOOD, 1); // index 0
        int attacker = mapSprite(0, 200, 200, 0, BLOOD, 1);
        // The table writes 1 for a valid owner, so the attacker has to get that very index; the
        // unused sprite before it takes index 0.
        ASSERT_EQ(0, other);
        ASSERT_EQ(1, attacker);
        // The pending attacker is index 99, different from each owner set below, so an owner of 99
        // afterwards can only have come from the hit.
        int i = hurt(*c.tile, 100, c.damage, *c.weapon, 99);
        spriteArray[i].xsize = c.xsize;
        spriteArray[i].owner = c.owner == 1 ? (int16_t)attacker : c.owner;
        // The call returns the weapon's tile when the hit is taken and -1 when it is not.
        EXPECT_EQ(c.result == 0 ? *c.weapon : c.result, Actor_ApplyPendingDamage(i)) << c.name;
        EXPECT_EQ(c.extraAfter, spriteArray[i].extra) << c.name;
        EXPECT_EQ(c.ownerAfter == 1 ? attacker : c.ownerAfter, spriteArray[i].owner) << c.name;
        EXPECT_EQ(c.pendingAfter, g_actor[i].hitDamage) << c.name;
    }
}

// Covers which hits on a player are let through by god mode, game type, team and friendly fire.
// Unlike an invalid hit, a refused one is not cleared: hitDamage keeps its value while the call
// returns -1.
TEST_F(DamageTest, PlayersTakeTheirHits)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        int32_t gameType; // 1 cooperative (0x1000), 3 team game (0x10000), 0 neither
        uint8_t godMode;
        int32_t friendlyFire;
        int attacker; // -1 a monster, 0 the victim itself, 1 player 1, -2 none (owner -1), -3 out of range
        // The victim is in team 2. The deathmatch row uses the same team for the attacker and the
        // hit still lands, so teams count in the team game but not there.
        uint8_t attackerTeam;
        const int32_t *weapon;
        int16_t damage;
        bool applied;
    };
    const Case cases[] = {
        {"a monster's hit", 0x01, 0, 0, 0, -1, 0, &RPG, 30, true},
        {"god mode", 0x01, 0, 1, 0, -1, 0, &RPG, 30, false},
        {"god mode lets a shrinker through", 0x01, 0, 1, 0, -1, 0, &SHRINKSPARK, 30, true},
        {"GT god mode stops everything", 0x40, 0, 1, 0, -1, 0, &SHRINKSPARK, 30, false},
        {"cooperative: another player", 0x01, 1, 0, 0, 1, 0, &RPG, 30, false},
        {"cooperative: one's own explosive", 0x01, 1, 0, 0, 0, 0, &RPG, 30, false},
        {"cooperative with friendly fire", 0x01, 1, 0, 1, 1, 0, &RPG, 30, true},
        {"cooperative: a monster", 0x01, 1, 0, 0, -1, 0, &RPG, 30, true},
        {"team game: a team mate", 0x01, 3, 0, 0, 1, 2, &RPG, 30, false},
        {"team game: the other side", 0x01, 3, 0, 0, 1, 3, &RPG, 30, true},
        {"deathmatch", 0x01, 0, 0, 0, 1, 2, &RPG, 30, true},
        {"no attacker", 0x01, 1, 0, 0, -2, 0, &RPG, 30, true},
        {"an attacker out of range", 0x01, 1, 0, 0, -3, 0, &RPG, 30, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        // Settings come after SetUp, which resets g_settings as a whole.
        g_settings.gameType = c.gameType;
        g_settings.godMode = c.godMode;
        g_settings.friendlyFire = c.friendlyFire;
        int victim = addPlayer(0, 0, 2000, 2000, 0);
        int other = addPlayer(1, 0, 3000, 2000, 0);
        int monster = mapSprite(0, 1000, 1000, 0, LIZTROOP, 1);
        g_playerState[0]->team = 2;
        g_playerState[1]->team = c.attackerTeam;
        // Turns the table's code into a sprite index, since the real indices are known only once
        // the sprites exist. -1 here means the monster, while -2 gives the stored owner -1.
        int16_t attacker = c.attacker == -1   ? (int16_t)monster
                           : c.attacker == 0  ? (int16_t)victim
                           : c.attacker == 1  ? (int16_t)other
                           : c.attacker == -2 ? (int16_t)-1
                                              : (int16_t)31000;
        g_actor[victim].hitDamage = c.damage;
        g_actor[victim].hitTile = (int16_t)*c.weapon;
        g_actor[victim].hitOwner = attacker;
        g_actor[victim].hitAngle = 0;
        int32_t result = Actor_ApplyPendingDamage(victim);
        if (c.applied)
        {
            EXPECT_EQ(*c.weapon, result) << c.name;
            EXPECT_EQ(100 - c.damage, spriteArray[victim].extra) << c.name;
            EXPECT_EQ(-1, g_actor[victim].hitDamage) << c.name;
        }
        else
        {
            EXPECT_EQ(-1, result) << c.name;
            EXPECT_EQ(100, spriteArray[victim].extra) << c.name;
            EXPECT_EQ(c.damage, g_actor[victim].hitDamage) << c.name << ": the hit stays pending";
        }
    }
}

// Knock-back is damage times 2 for light weapons and times 4 for heavy ones, scaled by the sine
// table. A deadly hit also records the killer, except by the freezer.
TEST_F(DamageTest, PlayerDeathsAndKnockBack)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        const int32_t *weapon;
        int16_t damage;
        bool byPlayer1;
        int32_t push; // per unit of damage and cosine
        bool killed;  // health set to 0 and the killer recorded
    };
    const Case cases[] = {
        {"a light shot", 0x01, &SHOTSPARK1, 20, false, 2, false},
        {"a rocket", 0x01, &RPG, 20, false, 4, false},
        {"a pipe bomb", 0x01, &HEAVYHBOMB, 20, false, 4, false},
        {"the blast itself", 0x01, &RADIUSEXPLOSION, 20, false, 4, false},
        {"a trip bomb: light outside GT", 0x01, &TRIPBOMBSPRITE, 20, false, 2, false},
        {"GT: a trip bomb is heavy", 0x40, &TRIPBOMBSPRITE, 20, false, 4, false},
        {"GT: the second rocket is light", 0x40, &RPG2, 20, false, 2, false},
        {"HT: the second rocket is heavy", 0xC0, &RPG2, 20, false, 4, false},
        {"killed by a monster", 0x01, &RPG, 130, false, 4, true},
        {"killed by player 1", 0x01, &RPG, 130, true, 4, true},
        {"frozen to death", 0x01, &FREEZEBLAST, 130, true, 2, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        int victim = addPlayer(0, 0, 2000, 2000, 0);
        int other = addPlayer(1, 0, 3000, 2000, 0);
        int monster = mapSprite(0, 1000, 1000, 0, LIZTROOP, 1);
        PlayerState &ps = *g_playerState[0];
        // Starting speeds other than 0 show that the push is added to the motion, not put in its
        // place.
        ps.velocity[0] = 1000;
        ps.velocity[1] = -1000;
        ps.lastAttackerPlayer = 0;
        g_actor[victim].hitDamage = c.damage;
        g_actor[victim].hitTile = (int16_t)*c.weapon;
        g_actor[victim].hitOwner = (int16_t)(c.byPlayer1 ? other : monster);
        // 2048 units make a full turn and 512 a quarter, so SineTable[1280] is the cosine of 768.
        // It is negative and SineTable[768] positive: this angle pushes x down and y up.
        g_actor[victim].hitAngle = 512 + 256; // up and to the left
        EXPECT_EQ(*c.weapon, Actor_ApplyPendingDamage(victim)) << c.name;
        EXPECT_EQ(1000 + SineTable[1280] * c.damage * c.push, ps.velocity[0]) << c.name;
        EXPECT_EQ(-1000 + SineTable[768] * c.damage * c.push, ps.velocity[1]) << c.name;
        // A hit of 130 on a health of 100 ends at exactly 0, not at -30. The frozen player does
        // not come this way: its health goes to -30 and the last attacker stays -1.
        if (c.killed)
        {
            EXPECT_EQ(0, spriteArray[victim].extra) << c.name;
            EXPECT_EQ(c.byPlayer1 ? other : monster, ps.lastAttacker) << c.name;
            EXPECT_EQ(c.byPlayer1 ? 1 : 0, ps.lastAttackerPlayer) << c.name;
            EXPECT_EQ(victim, g_actor[victim].hitOwner) << c.name << ": the victim's sprite as the attacker";
        }
        else
        {
            EXPECT_EQ(100 - c.damage, spriteArray[victim].extra) << c.name;
            EXPECT_EQ(-1, ps.lastAttacker) << c.name;
            EXPECT_EQ(0, ps.lastAttackerPlayer) << c.name;
        }
    }
}

// A player's sprite carries its player number in vely. A number outside the table must fall back
// to player 0 instead of indexing past it.
TEST_F(DamageTest, PlayerNumbersOutsideTheTableArePlayerZero)
{
    for (int16_t yvel : {-3, 16, 200})
    {
        SetUp();
        int victim = addPlayer(0, 0, 2000, 2000, 0);
        spriteArray[victim].vely = yvel;
        g_actor[victim].hitDamage = 10;
        g_actor[victim].hitTile = (int16_t)RPG;
        g_actor[victim].hitOwner = -1;
        g_actor[victim].hitAngle = 0;
        EXPECT_EQ(RPG, Actor_ApplyPendingDamage(victim)) << yvel;
        // At angle 0 the cosine is 16384, so 10 damage from a heavy weapon gives 16384 * 10 * 4 =
        // 655360, added to a speed of 0.
        EXPECT_EQ(16384 * 10 * 4, g_playerState[0]->velocity[0]) << yvel;
    }
}

// ---- explosions: ceilings and walls ----

TEST_F(DamageTest, TheWallPassListsAtMost64Sectors)
{
    buildCorridor(70);
    int s = mapSprite(0, 128, 128, -1000, HEAVYHBOMB, 4);
    // The radius exceeds the corridor's length, so the limit of the sector list ends the pass, not
    // the distance. The four zero damages leave the wall pass unaffected.
    Actor_DamageInRadius(s, 100000, 0, 0, 0, 0);
    // Breadth first along the corridor: every sector's ceiling, then its walls; the 64th sector's east wall would
    // list a 65th, and the pass ends there.
    ASSERT_EQ(64u, g_hits.ceilings.size());
    for (int k = 0; k < 64; k++)
        EXPECT_EQ(k, g_hits.ceilings[k]);
    // 63 sectors with four walls each plus the first wall of the 64th make 253.
    ASSERT_EQ(63u * 4 + 1, g_hits.walls.size());
    for (int w = 0; w < 63 * 4 + 1; w++)
        EXPECT_EQ(w, g_hits.walls[w]);
    // Walls are told the tile of the source sprite, while actors caught in a blast usually get
    // RADIUSEXPLOSION.
    EXPECT_EQ(HEAVYHBOMB, g_hits.wallWeapons[0]);
    EXPECT_EQ(0, g_hits.wallPoints[1].y);
    EXPECT_EQ(256, g_hits.wallPoints[1].x) << "the wall's first point at the source's height";
    EXPECT_EQ(-1000, g_hits.wallPoints[1].z);
}

// Walls are numbered four to a sector, which gives the order of the lists: in the second row the
// source's own sector 1 comes first with 5 to 7, then sector 2 with 8, 10 and 11, then sector 0
// with wall 2. A sector in reach does not bring in its distant walls: 9 is left out.
TEST_F(DamageTest, TheWallPassFollowsWallsInReach)
{
    struct Case
    {
        const char *name;
        int32_t x, y, radius;
        std::vector<int32_t> ceilings, walls;
    };
    const Case cases[] = {
        {"three sectors", 128, 128, 700, {0, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}},
        // Sector 1's first point is out of reach, the point two walls on is in: its ceiling is hit.
        {"the third point", 500, 250, 300, {1, 2, 0}, {5, 6, 7, 8, 10, 11, 2}},
    };
    for (const Case &c : cases)
    {
        SetUp();
        buildCorridor(10);
        // The start sector must match x, as the pass spreads from the source's sector; x 500 lies
        // in the second one.
        int s = mapSprite(c.x < 256 ? 0 : 1, c.x, c.y, -1000, HEAVYHBOMB, 4);
        Actor_DamageInRadius(s, c.radius, 0, 0, 0, 0);
        EXPECT_EQ(c.ceilings, g_hits.ceilings) << c.name;
        EXPECT_EQ(c.walls, g_hits.walls) << c.name;
    }
}

// A rocket of size 10 skips both walls and ceilings, one of size 11 breaks them. Which tiles are
// exempt depends on the game: the shrinker in the first game only, the second rocket in HT but not
// in GT.
TEST_F(DamageTest, SomeSourcesBreakNoWalls)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        const int32_t *tile;
        uint8_t xsize;
        bool walls;
    };
    const Case cases[] = {
        {"a small rocket", 0x01, &RPG, 10, false},
        {"a full rocket", 0x01, &RPG, 11, true},
        {"the shrinker", 0x01, &SHRINKSPARK, 32, false},
        {"GT: the shrinker", 0x40, &SHRINKSPARK, 32, true},
        {"GT: a small second rocket", 0x40, &RPG2, 10, true},
        {"HT: a small second rocket", 0xC0, &RPG2, 10, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        int s = mapSprite(0, 2000, 2000, -1000, *c.tile, 4);
        spriteArray[s].xsize = c.xsize;
        uint32_t seed = g_randomSeed;
        Actor_DamageInRadius(s, 5000, 0, 0, 0, 0);
        EXPECT_EQ(c.walls, !g_hits.walls.empty()) << c.name;
        EXPECT_EQ(c.walls, !g_hits.ceilings.empty()) << c.name;
        // No victims are in the room, so this is the blast's own draw, which is made even when the
        // wall pass is skipped.
        EXPECT_EQ(seedAfter(seed, 1), g_randomSeed) << c.name << ": the one draw of every blast";
    }
}

// ---- explosions: sprites ----

TEST_F(DamageTest, BandsAndDrawsInListOrder)
{
    // Radius 3000: the inner band ends at 1000, the middle at 2000; distances along x from the source.
    int s = mapSprite(0, 500, 2000, -256, HEAVYHBOMB, 4);
    spriteArray[s].extra = 0;
    // The measured distance along one axis is the span less a sixteenth: 800 - 50 = 750, and 3300
    // - 206 = 3094, which falls outside the radius.
    const int inner = mapSprite(0, 500 + 800, 2000, -256, LIZTROOP, 1);   // 750
    const int middle = mapSprite(0, 500 + 1600, 2000, -256, LIZTROOP, 6); // 1500
    const int outer = mapSprite(0, 500 + 2400, 2000, -256, LIZTROOP, 12); // 2250
    const int beyond = mapSprite(0, 500 + 3300, 2000, -256, LIZTROOP, 1); // 3094
    // Not a real player, only a trooper put in status list 10. It is created last but drawn for
    // before the outer victim, which shows that the list order counts and not the order of
    // creation.
    const int player = mapSprite(0, 500 + 600, 2000, -256, LIZTROOP, 10);
    // -1 marks the sprites as unhit, so the one beyond the radius can be seen to stay that way.
    for (int i : {inner, middle, outer, beyond, player})
        g_actor[i].hitDamage = -1;
    uint32_t seed = g_randomSeed;
    // The four damages run from the edge to the centre: 10 to 20 for the outer band, 20 to 30 for
    // the middle and 30 to 40 for the inner one.
    Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);

    // Draw 1 is the blast's own; then one per victim, by status list 1, 6, 10, 12.
    EXPECT_EQ(bandDamage(seed, 2, 30, 40), g_actor[inner].hitDamage);
    EXPECT_EQ(bandDamage(seed, 3, 20, 30), g_actor[middle].hitDamage);
    EXPECT_EQ(bandDamage(seed, 4, 30, 40), g_actor[player].hitDamage);
    EXPECT_EQ(bandDamage(seed, 5, 10, 20), g_actor[outer].hitDamage);
    EXPECT_EQ(-1, g_actor[beyond].hitDamage);
    EXPECT_EQ(seedAfter(seed, 5), g_randomSeed);
    for (int i : {inner, middle, outer, player})
    {
        // The victims see the blast as the weapon, not the pipe bomb that set it off.
        EXPECT_EQ(RADIUSEXPLOSION, g_actor[i].hitTile);
        EXPECT_EQ(0, g_actor[i].hitAngle) << "from the source toward the victim";
    }
    // Actors receive pending hits; Sector_HitSprite is kept for other kinds of sprites.
    EXPECT_TRUE(g_hits.sprites.empty());
}

// Equal bounds leave a band of width 0, which cannot serve as a divisor for the draw. Raising the
// upper bound by one gives 5 to 6, whose only result is 5. The raised value lasts for the rest of
// the call.
TEST_F(DamageTest, EqualBoundsAreRaisedForTheRestOfTheBlast)
{
    // One victim per blast: every band gives exactly 5.
    for (int32_t dx : {800, 1600, 2400})
    {
        SetUp();
        int s = mapSprite(0, 500, 2000, -256, HEAVYHBOMB, 4);
        int v = mapSprite(0, 500 + dx, 2000, -256, LIZTROOP, 1);
        Actor_DamageInRadius(s, 3000, 5, 5, 5, 5);
        EXPECT_EQ(5, g_actor[v].hitDamage) << dx;
    }
    // Two victims in one blast: the outer one, walked first, raises the bound it shares with the middle band.
    SetUp();
    int s = mapSprite(0, 500, 2000, -256, HEAVYHBOMB, 4);
    // Created before the outer one and so walked after it. The upper bound of the outer band is
    // the lower bound of the middle one; once raised to 6 it makes the middle victim's damage 6.
    int middle = mapSprite(0, 500 + 1600, 2000, -256, LIZTROOP, 1);
    int outer = mapSprite(0, 500 + 2400, 2000, -256, LIZTROOP, 1);
    Actor_DamageInRadius(s, 3000, 5, 5, 5, 5);
    EXPECT_EQ(5, g_actor[outer].hitDamage);
    EXPECT_EQ(6, g_actor[middle].hitDamage);
}

TEST_F(DamageTest, WideBandsFromScriptValues)
{
    int s = mapSprite(0, 500, 2000, -256, HEAVYHBOMB, 4);
    int v = mapSprite(0, 500 + 800, 2000, -256, LIZTROOP, 1);
    uint32_t seed = g_randomSeed;
    // The inner band is 4294967290 wide, more than 32 bits can hold with a sign, so the difference
    // has to be taken in 64 bits.
    Actor_DamageInRadius(s, 3000, 0, 0, INT32_MIN + 5, INT32_MAX);
    int64_t r = seedAfter(seed, 2) >> 16;
    // A draw is smaller than the width, so the remainder is the draw itself; storing the sum in
    // hitDamage keeps just its low 16 bits.
    EXPECT_EQ((int16_t)((int64_t)INT32_MIN + 5 + r % ((int64_t)INT32_MAX - INT32_MIN - 5)), g_actor[v].hitDamage);
}

// Each row puts one candidate 750 from the source, in the inner band, and varies what decides
// whether it is a target: tile, status list, blocking bits, health, palette and ownership. Health
// 0 is still hit, -1 is not.
TEST_F(DamageTest, WhoTheBlastReaches)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        const int32_t *tile;
        int16_t status;
        uint16_t cstat;
        int16_t extra;
        uint8_t pal;
        const int32_t *sourceTile;
        bool ownedBySource; // the victim is the source's owner
        bool reached;
    };
    const Case cases[] = {
        {"an enemy", 0x01, &LIZTROOP, 1, 0, 50, 0, &HEAVYHBOMB, false, true},
        {"a loose prop actor", 0x01, &TEDDYBEAR, 1, 0, 50, 0, &HEAVYHBOMB, false, false},
        {"a blocking actor", 0x01, &TEDDYBEAR, 1, 0x1, 50, 0, &HEAVYHBOMB, false, true},
        {"a hitscan-blocking actor", 0x01, &TEDDYBEAR, 6, 0x100, 50, 0, &HEAVYHBOMB, false, true},
        {"a cue ball", 0x01, &QUEBALL, 1, 0, 50, 0, &HEAVYHBOMB, false, true},
        {"a lying corpse", 0x01, &BRAXLYINGDEAD, 12, 0, 50, 0, &HEAVYHBOMB, false, true},
        {"a trip bomb", 0x01, &TRIPBOMB, 6, 0, 50, 0, &HEAVYHBOMB, false, true},
        {"GT: a trip bomb", 0x40, &TRIPBOMB, 6, 0, 50, 0, &HEAVYHBOMB, false, false},
        {"GT: tile 3440", 0x40, &GTTILE3440, 6, 0, 50, 0, &HEAVYHBOMB, false, true},
        {"dead already", 0x01, &LIZTROOP, 1, 0, -1, 0, &HEAVYHBOMB, false, false},
        {"health 0", 0x01, &LIZTROOP, 1, 0, 0, 0, &HEAVYHBOMB, false, true},
        {"the mortar's owner", 0x01, &LIZTROOP, 1, 0, 50, 0, &MORTER, true, false},
        {"another mortar victim", 0x01, &LIZTROOP, 1, 0, 50, 0, &MORTER, false, true},
        {"a bomb's owner", 0x01, &LIZTROOP, 1, 0, 50, 0, &HEAVYHBOMB, true, true},
        {"HT: the cheer bomb's owner", 0xC0, &HULK, 1, 0, 50, 0, &CHEERBOMB, true, false},
        {"HT: minion of pal 19", 0xC0, &MINION, 1, 0, 50, 19, &HEAVYHBOMB, false, false},
        {"HT: minion", 0xC0, &MINION, 1, 0, 50, 0, &HEAVYHBOMB, false, true},
        {"GT: minion of pal 19", 0x40, &MINION, 1, 0, 50, 19, &HEAVYHBOMB, false, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        // The owner is itself within the radius but sits in status list 3. The draw count below
        // shows that it is not treated as a victim.
        int owner = mapSprite(0, 100, 100, -256, BLOOD, 3);
        int s = mapSprite(0, 500, 2000, -256, *c.sourceTile, 4);
        int v = mapSprite(0, 1300, 2000, -256, *c.tile, c.status);
        spriteArray[v].cstat = c.cstat;
        spriteArray[v].extra = c.extra;
        spriteArray[v].palnum = c.pal;
        spriteArray[s].owner = (int16_t)(c.ownedBySource ? v : owner);
        uint32_t seed = g_randomSeed;
        Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
        // Damage starts at 0 after the set-up and the inner band gives at least 30, so 30
        // separates a hit from none.
        EXPECT_EQ(c.reached, g_actor[v].hitDamage >= 30) << c.name;
        // A sprite that is passed over costs no draw, which keeps the generator in step for the
        // victims after it.
        EXPECT_EQ(seedAfter(seed, c.reached ? 2 : 1), g_randomSeed) << c.name;
        if (c.reached && !c.ownedBySource)
        {
            EXPECT_EQ(owner, g_actor[v].hitOwner) << c.name << ": the source's owner is the attacker";
        }
    }
}

TEST_F(DamageTest, TheBlastIsSeenOrNotFelt)
{
    // Two rooms side by side that no opening joins: near, but out of sight.
    WorldBuilder b;
    b.sector(WorldBuilder::box(0, 0, 4096, 4096), -16384, 0);
    // The gap from 4096 to 4200 and the missing link() keep the rooms apart, though the sprites in
    // the second one are only about 400 from the source.
    b.sector(WorldBuilder::box(4200, 0, 8192, 4096), -16384, 0);
    int s = mapSprite(0, 4000, 2000, -256, HEAVYHBOMB, 4);
    int seen = mapSprite(0, 3500, 2000, -256, LIZTROOP, 1);
    int hidden = mapSprite(1, 4400, 2000, -256, LIZTROOP, 1);
    int hiddenProp = mapSprite(1, 4400, 2100, -256, TEDDYBEAR, 0);
    // A sleeping enemy belongs to the sprites passed to Sector_HitSprite, yet it must be missing
    // from the record because the wall hides it.
    int hiddenSleeper = mapSprite(1, 4400, 2200, -256, LIZTROOP, 2);
    Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
    EXPECT_GE(g_actor[seen].hitDamage, 30);
    EXPECT_EQ(0, g_actor[hidden].hitDamage) << "untouched";
    EXPECT_EQ(std::vector<int32_t>{hiddenProp}, g_hits.sprites) << "a prop needs no sight; an enemy one does";
    (void)hiddenSleeper;
}

// Props are passed to Sector_HitSprite with the source instead of getting a pending hit, and they
// cost no draw. In GT, and for the shrinker in the first game, only a prop with a blocking bit
// counts.
TEST_F(DamageTest, Props)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        const int32_t *tile;
        int16_t status;
        // 0x1 blocks movement and 0x100 blocks shots; either is enough for a sprite to count as
        // blocking in these rows.
        uint16_t cstat;
        const int32_t *sourceTile;
        int32_t dx;
        bool handled;
    };
    const Case cases[] = {
        {"a prop", 0x01, &TEDDYBEAR, 0, 0, &HEAVYHBOMB, 800, true},
        {"out of reach", 0x01, &TEDDYBEAR, 0, 0, &HEAVYHBOMB, 3300, false},
        {"a sleeping enemy in sight", 0x01, &LIZTROOP, 2, 0, &HEAVYHBOMB, 800, true},
        {"a loose sprite", 0x01, &BLOOD, 5, 0, &HEAVYHBOMB, 800, true},
        {"a burning box, awake", 0x01, &BOX, 1, 0, &HEAVYHBOMB, 800, true},
        {"GT: a prop that does not block", 0x40, &TEDDYBEAR, 0, 0, &HEAVYHBOMB, 800, false},
        {"GT: a blocking prop", 0x40, &TEDDYBEAR, 0, 0x100, &HEAVYHBOMB, 800, true},
        {"the shrinker: a prop that does not block", 0x01, &TEDDYBEAR, 0, 0, &SHRINKSPARK, 800, false},
        {"the shrinker: a blocking prop", 0x01, &TEDDYBEAR, 0, 0x1, &SHRINKSPARK, 800, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        // High in the room: the sight line of enemy props is moved by up to 4096 either way.
        int s = mapSprite(0, 500, 2000, -5000, *c.sourceTile, 4);
        int v = mapSprite(0, 500 + c.dx, 2000, -5000, *c.tile, c.status);
        spriteArray[v].cstat = c.cstat;
        uint32_t seed = g_randomSeed;
        Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
        if (c.handled)
        {
            // Comparing the whole list also shows that the prop was handled exactly once.
            EXPECT_EQ(std::vector<int32_t>{v}, g_hits.sprites) << c.name;
            EXPECT_EQ(std::vector<int32_t>{s}, g_hits.spriteSources) << c.name;
        }
        else
            EXPECT_TRUE(g_hits.sprites.empty()) << c.name;
        EXPECT_EQ(0, g_actor[v].hitDamage) << c.name << ": props get no pending hit";
        EXPECT_EQ(seedAfter(seed, 1), g_randomSeed) << c.name;
    }

    // Props are handled by list: 0, then 2, then 5.
    SetUp();
    int s = mapSprite(0, 500, 2000, -5000, HEAVYHBOMB, 4);
    // Created in the reverse of the expected order, so the result can only come from the order in
    // which the status lists are walked.
    int loose = mapSprite(0, 1000, 2000, -5000, BLOOD, 5);
    int sleeper = mapSprite(0, 1100, 2000, -5000, LIZTROOP, 2);
    int inert = mapSprite(0, 1200, 2000, -5000, TEDDYBEAR, 0);
    Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
    EXPECT_EQ((std::vector<int32_t>{inert, sleeper, loose}), g_hits.sprites);
}

// The first game adds four times the source's health to velx: 100 + 4 * 7 = 128. GT uses the
// victim's health: 100 + 4 * 50 = 300. A backward speed is set to 0 before the push, so -100 ends
// at 28 and not at -72.
TEST_F(DamageTest, PushesWeaponsAndAlwaysHandledSprites)
{
    struct Case
    {
        const char *name;
        int32_t gameFlags;
        const int32_t *tile;
        uint16_t cstat;
        // 0x100000 reverses the tile's own rule: a trooper loses its push with it, and RECON,
        // which normally takes none, gains one.
        int32_t actorFlags;
        const int32_t *sourceTile;
        int16_t victimExtra;
        int16_t velx;
        int16_t velxAfter;
        // A rocket's living victim records RPG, even when the second rocket of HT hit it; a victim
        // at health 0 records RADIUSEXPLOSION.
        const int32_t *weapon;
        // True for sprites that are passed to Sector_HitSprite in addition to getting the pending
        // hit.
        bool handled;
    };
    // The source's health is 7.
    const Case cases[] = {
        {"first game: pushed by the source's health", 0x01, &LIZTROOP, 0, 0, &HEAVYHBOMB, 50, 100, 128,
         &RADIUSEXPLOSION, false},
        {"a backward speed is stopped first", 0x01, &LIZTROOP, 0, 0, &HEAVYHBOMB, 50, -100, 28, &RADIUSEXPLOSION,
         false},
        {"GT: by the victim's health", 0x40, &COOT, 0, 0, &HEAVYHBOMB, 50, 100, 300, &RADIUSEXPLOSION, false},
        {"GT: a tile that takes no push", 0x40, &HULK, 0, 0, &HEAVYHBOMB, 50, 100, 100, &RADIUSEXPLOSION, false},
        {"a tile that takes no push", 0x01, &RECON, 0, 0, &HEAVYHBOMB, 50, -100, -100, &RADIUSEXPLOSION, false},
        {"an actor flagged against the push", 0x01, &LIZTROOP, 0, 0x100000, &HEAVYHBOMB, 50, 100, 100, &RADIUSEXPLOSION,
         false},
        {"a flag that gives a tile its push back", 0x01, &RECON, 0, 0x100000, &HEAVYHBOMB, 50, 100, 128,
         &RADIUSEXPLOSION, false},
        {"a rocket's victim", 0x01, &LIZTROOP, 0, 0, &RPG, 50, 0, 28, &RPG, false},
        {"a rocket's dead victim", 0x01, &LIZTROOP, 0, 0, &RPG, 0, 0, 28, &RADIUSEXPLOSION, false},
        {"HT: a second rocket's victim", 0xC0, &COOT, 0, 0, &RPG2, 50, 0, 200, &RPG, false},
        {"a cue ball", 0x01, &QUEBALL, 0, 0, &HEAVYHBOMB, 50, 0, 28, &RADIUSEXPLOSION, true},
        {"a statue", 0x01, &STATUE, 0x101, 0, &HEAVYHBOMB, 50, 0, 28, &RADIUSEXPLOSION, true},
        {"first game: a captive", 0x01, &FEM5, 0x101, 0, &HEAVYHBOMB, 50, 0, 28, &RADIUSEXPLOSION, true},
        {"GT: a captive", 0x40, &FEM5, 0x101, 0, &HEAVYHBOMB, 50, 0, 200, &RADIUSEXPLOSION, false},
        {"GT: tile 3440", 0x40, &GTTILE3440, 0, 0, &HEAVYHBOMB, 50, 0, 200, &RADIUSEXPLOSION, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.gameFlags);
        int s = mapSprite(0, 500, 2000, -256, *c.sourceTile, 4);
        spriteArray[s].extra = 7;
        spriteArray[s].xsize = 32;
        // Shifted on both axes, so the expected angle is not 0 and a direction that was never
        // written would be noticed.
        int v = mapSprite(0, 1300, 2500, -256, *c.tile, 1);
        spriteArray[v].cstat = c.cstat;
        spriteArray[v].extra = c.victimExtra;
        spriteArray[v].velx = c.velx;
        g_actor[v].flags = c.actorFlags;
        Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
        EXPECT_EQ(c.velxAfter, spriteArray[v].velx) << c.name;
        EXPECT_EQ(*c.weapon, g_actor[v].hitTile) << c.name;
        EXPECT_EQ(geomVectorAngle(800, 500), g_actor[v].hitAngle) << c.name;
        EXPECT_EQ(c.handled, !g_hits.sprites.empty()) << c.name;
    }
}

// The shrinker marks its victim through hitTile alone, with no draw and no push. Size 23 is too
// small to be hit, but a shark is exempt both from that limit and from the rule that spares the
// shooter.
TEST_F(DamageTest, TheShrinkerShrinksWithoutDamage)
{
    struct Case
    {
        const char *name;
        const int32_t *tile;
        uint8_t xsize;
        bool owner;
        // With health left in the spark only the weapon is stored and hitDamage stays -1; with 0
        // the damage becomes 0, which is a pending hit that does no harm.
        int16_t sourceExtra;
        bool reached;
        int16_t damageAfter;
    };
    const Case cases[] = {
        {"a harmless spark", &LIZTROOP, 32, false, 0, true, 0},
        {"a spark that still carries damage", &LIZTROOP, 32, false, 5, true, -1},
        {"too small already", &LIZTROOP, 23, false, 0, false, -1},
        {"its shooter", &LIZTROOP, 32, true, 0, false, -1},
        {"a small shark", &SHARK, 10, false, 0, true, 0},
        {"a shark that shot it", &SHARK, 32, true, 0, true, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        int s = mapSprite(0, 500, 2000, -256, SHRINKSPARK, 4);
        spriteArray[s].extra = c.sourceExtra;
        int v = mapSprite(0, 1300, 2000, -256, *c.tile, 1);
        spriteArray[v].xsize = c.xsize;
        spriteArray[v].velx = 10;
        // -1 rather than 0, because 0 is one of the results the rows expect.
        g_actor[v].hitDamage = -1;
        g_actor[v].hitTile = -1;
        spriteArray[s].owner = (int16_t)(c.owner ? v : -1);
        uint32_t seed = g_randomSeed;
        Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
        EXPECT_EQ(c.reached ? SHRINKSPARK : -1, g_actor[v].hitTile) << c.name;
        EXPECT_EQ(c.damageAfter, g_actor[v].hitDamage) << c.name;
        // The row with a source health of 5 would show a push: 10 + 4 * 5 = 30.
        EXPECT_EQ(10, spriteArray[v].velx) << c.name << ": no push";
        EXPECT_EQ(seedAfter(seed, 1), g_randomSeed) << c.name << ": no damage draws";
    }
}

TEST_F(DamageTest, AttackersAndPlayers)
{
    // The source's owner becomes the attacker when it is a sprite in play; a blast does not blame itself.
    struct Case
    {
        const char *name;
        int owner; // 1: a sprite in play, -1, 20000 out of range, 2: a free index
        const int32_t *tile;
        bool blamed;
    };
    const Case cases[] = {
        {"an owner in play", 1, &LIZTROOP, true},           {"no owner", -1, &LIZTROOP, false},
        {"an owner out of range", 20000, &LIZTROOP, false}, {"a free sprite", 2, &LIZTROOP, false},
        {"a blast sprite", 1, &RADIUSEXPLOSION, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        int shooter = mapSprite(0, 100, 100, -256, BLOOD, 3);
        int s = mapSprite(0, 500, 2000, -256, HEAVYHBOMB, 4);
        int v = mapSprite(0, 1300, 2000, -256, *c.tile, 1);
        // Deleted at once to obtain an index that is within range but belongs to no sprite in
        // play, which a range check alone would accept.
        int freed = mapSprite(0, 100, 100, -256, BLOOD, 3);
        A_DeleteSprite(freed);
        // Both blocking bits make the blast sprite of the last row a target too, so the rows
        // differ only in who is blamed.
        spriteArray[v].cstat = 0x101;
        // An arbitrary index that must survive when nobody can be blamed.
        g_actor[v].hitOwner = 77;
        spriteArray[s].owner = (int16_t)(c.owner == 1 ? shooter : c.owner == 2 ? freed : c.owner);
        Actor_DamageInRadius(s, 3000, 10, 20, 30, 40);
        EXPECT_GE(g_actor[v].hitDamage, 30) << c.name;
        EXPECT_EQ(c.blamed ? shooter : 77, g_actor[v].hitOwner) << c.name;
    }

    // A player is measured from its eyes, and leaves a camera view it was looking through.
    SetUp();
    int shooter = mapSprite(0, 100, 100, -256, BLOOD, 3);
    // The source is level with the player's eyes, which are PlayerHeight above its sprite at 0.
    // The distance to them is then the span of 2500 less a sixteenth, 2344, just inside the radius
    // of 2400.
    int s = mapSprite(0, 500, 2000, -PlayerHeight, HEAVYHBOMB, 4);
    spriteArray[s].owner = (int16_t)shooter;
    int p = addPlayer(0, 0, 3000, 2000, 0);
    spriteArray[p].cstat = 0x101;
    // Almost beside the player but measured at its own height, so the difference in z takes it out
    // of the same radius.
    int twin = mapSprite(0, 3000, 2100, 0, LIZTROOP, 1);
    g_actor[p].hitDamage = g_actor[twin].hitDamage = -1;
    // Any index other than -1 would do; the hit has to reset it to -1, which stands for no camera.
    g_playerState[0]->cameraSprite = 5;
    Actor_DamageInRadius(s, 2400, 10, 20, 30, 40);
    // 2344 is past two thirds of the radius, 1600, so the player is in the outer band, where the
    // damage starts at 10.
    EXPECT_GE(g_actor[p].hitDamage, 10) << "2344 from the eyes";
    EXPECT_EQ(-1, g_actor[twin].hitDamage) << "an actor by the player's feet is 2609 away";
    EXPECT_EQ(-1, g_playerState[0]->cameraSprite);
    EXPECT_EQ(shooter, g_actor[p].hitOwner);
}

} // namespace
