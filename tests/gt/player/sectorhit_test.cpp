// What shots break: the prop rows of sprites per game kind, the scrap bursts' draws, the ball rows, the default
// rule's damage record and its player rules; walls in their three stages, the light rule and ceilings.
#include "switchworld.h"

#include "concompile.h"
#include "gametiles.h"
#include "tilelabels.h"

namespace
{

using SpriteHits = SwitchWorld;
using WallHits = SwitchWorld;

// A tile of no label in the running game: it takes the default rule.
int32_t plainTile(void)
{
    // The search has no upper bound, so it relies on the running game having an unlabelled tile at
    // or above 3000. TileIdMap is read at call time, so call this after selectGame.
    for (int32_t t = 3000;; t++)
        if (TileIdMap[t] == 0)
            return t;
}

// Both fields are indexes into spriteArray and go to Sector_HitSprite in this order, the thing hit
// first and the shot second.
struct HitScene
{
    int prop, shot;
};

// A prop in the middle room and a shot of the tile owned by the player.
HitScene propAndShot(SwitchWorld &w, int32_t prop, int32_t shotTile, int16_t damage = 20)
{
    // The level comes first because player 0's sprite, whose index becomes the shot's owner below,
    // has to exist by then.
    w.standardLevel();
    HitScene h;
    h.prop = SwitchWorld::sprite(1, 0, prop, 3072, 0, -1024);
    // A non-zero start value lets a test tell a prop whose cstat was cleared to 0 by breaking from
    // one that was left alone, which still reads 0x101.
    spriteArray[h.prop].cstat = 0x101;
    h.shot = SwitchWorld::sprite(1, 4, shotTile, 2800, 0, -1024);
    spriteArray[h.shot].extra = damage;
    spriteArray[h.shot].owner = g_playerState[0]->spriteIndex;
    // The angle differs from a new prop's, so a prop that takes over the shot's direction, such as
    // a rolling pool ball, can be told from one that kept its own.
    spriteArray[h.shot].ang = 512;
    return h;
}

// Each row builds a new scene, hits the prop once and compares its tile, cstat, debris, sounds,
// damage record and random draws. Tile and sound labels are held by address and read after
// selectGame, so every row works with the numbers of the game it runs.
TEST_F(SpriteHits, PropRowsPerGame)
{
    const struct
    {
        const char *name;
        int32_t game;
        const int32_t *prop;
        const int32_t *shot;
        const int32_t *tileAfter; // null: deleted
        int cstatAfter;           // -1: not checked
        int loose;                // sprites spawned onto the loose list
        std::vector<const int32_t *> sounds;
        // False for props with a breaking rule of their own, which do not reach the default rule's
        // damage record.
        bool hitRecorded;
        // Where counted, the total scales with the scrap: 112 for the vacuum's 16 pieces is 7
        // each, 24 for the light's 6 is 4 each, and 320 for the cactus's 64 is 5 each.
        int draws; // -1: not counted (glass shards draw by where they land)
    } rows[] = {
        {"a panel breaks", 0x01, &PANNEL1, &SHOTSPARK1, &BPANNEL1, 0, 0, {&VENT_BUST}, false, 0},
        {"GT: a panel takes the default rule", 0x40, &PANNEL1, &SHOTSPARK1, &PANNEL1, 0x101, 0, {}, true, 0},
        {"a grate breaks in GT too", 0x40, &GRATE1, &SHOTSPARK1, &BGRATE1, 0, 0, {&VENT_BUST}, false, 0},
        {"a chair breaks", 0x01, &CHAIR1, &SHOTSPARK1, &BROKENCHAIR, 0, 0, {}, false, 0},
        {"a bottle shatters", 0x01, &BOTTLE7, &SHOTSPARK1, nullptr, -1, 10, {&GLASS_BREAKING}, false, -1},
        {"a vase: 40 and 8 shards", 0x01, &VASE, &SHOTSPARK1, nullptr, -1, 48, {&GLASS_BREAKING}, false, -1},
        {"a vacuum: 16 scrap pieces", 0x01, &VACUUM, &SHOTSPARK1, nullptr, -1, 16, {&GLASS_HEAVYBREAK}, false, 112},
        {"GT: a tripod camera takes the default rule",
         0x40,
         &TRIPODCAMERA,
         &SHOTSPARK1,
         &TRIPODCAMERA,
         0x101,
         0,
         {},
         true,
         0},
        {"a hanging light: 6 scrap", 0x01, &HANGLIGHT, &SHOTSPARK1, nullptr, -1, 6, {&GLASS_HEAVYBREAK}, false, 24},
        {"a fetus breaks", 0x01, &FETUS, &SHOTSPARK1, &FETUSBROKE, 0x101, 10, {&GLASS_BREAKING}, false, -1},
        {"GT: a fetus takes the default rule", 0x40, &FETUS, &SHOTSPARK1, &FETUS, 0x101, 0, {}, true, 0},
        {"a tree and a pistol", 0x01, &TREE1, &SHOTSPARK1, &TREE1, 0x101, 0, {}, false, 0},
        {"a cactus and a rocket", 0x01, &CACTUS, &RPG, &CACTUSBROKE, 0, 64, {}, false, 320},
        {"GT: a bowling ball", 0x40, &BOWLINGBALL, &SHOTSPARK1, &BOWLINGBALL, 0x101, 0, {nullptr}, false, 1},
        {"GT: a GTTILE2156 steps and spills",
         0x40,
         &GTTILE2156,
         &SHOTSPARK1,
         nullptr,
         0x101,
         10,
         {&GLASS_BREAKING},
         false,
         -1},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        const HitScene h = propAndShot(*this, *r.prop, *r.shot);
        // Kept for GTTILE2156, whose tile is expected to move on by one instead of becoming
        // another label.
        const int32_t before = spriteArray[h.prop].picnum;
        // Drops whatever was logged before the hit, so the comparison below sees the hit's own
        // sounds.
        takeSounds();
        // Taken after the scene is built, so the draws counted run from here to the end of the
        // hit.
        const uint32_t seed = g_randomSeed;
        Sector_HitSprite(h.prop, h.shot);
        if (r.draws >= 0)
        {
            EXPECT_EQ(drawsTaken(seed, g_randomSeed), r.draws);
        }
        // GTTILE2156 has a null tileAfter like the deleted props, yet it stays in the world one
        // tile further on. It is therefore picked out by the address of its label.
        if (r.tileAfter || r.prop == &GTTILE2156)
        {
            // An assertion that stops the test here, since the tile of a freed sprite would tell
            // nothing.
            ASSERT_LT(spriteArray[h.prop].statnum, MAX_STATUS) << "kept";
            EXPECT_EQ(spriteArray[h.prop].picnum, r.tileAfter ? *r.tileAfter : before + 1);
        }
        else
        {
            EXPECT_EQ(spriteArray[h.prop].statnum, MAX_STATUS) << "deleted";
        }
        // A deleted sprite's cstat has no meaning, so rows that expect deletion carry -1 and the
        // status is tested as well.
        if (r.cstatAfter >= 0 && spriteArray[h.prop].statnum < MAX_STATUS)
        {
            EXPECT_EQ(spriteArray[h.prop].cstat, r.cstatAfter);
        }
        EXPECT_EQ(countStatus(5), r.loose);
        std::vector<std::string> sounds;
        // A null entry stands for sound 355, which is given by number because the table holds
        // label addresses. The bowling ball's row uses it.
        for (const int32_t *s : r.sounds)
            sounds.push_back(playOf(s ? *s : 355, h.prop));
        EXPECT_EQ(takeSounds(), sounds);
        // Tile and owner must both match the shot for the hit to count as recorded. A row with
        // false passes as soon as one of them differs.
        EXPECT_EQ(g_actor[h.prop].hitTile == spriteArray[h.shot].picnum &&
                      g_actor[h.prop].hitOwner == spriteArray[h.shot].owner,
                  r.hitRecorded);
    }
}

// Replays the random sequence from the saved seed and checks every piece against it. Swapping two
// draws inside the burst would change the sequence's use and fail here, even if the pieces still
// looked plausible.
TEST_F(SpriteHits, AStackedBurstTakesOneDrawPerFieldInOrder)
{
    const HitScene h = propAndShot(*this, SATELITE, RPG);
    const uint32_t seed = g_randomSeed;
    Sector_HitSprite(h.prop, h.shot);
    EXPECT_EQ(spriteArray[h.prop].statnum, MAX_STATUS);
    // 15 pieces on the loose list (the explosion goes elsewhere), the first spawned first.
    std::vector<int> pieces;
    // Pieces are gathered by rising array index, so matching them to the draws counts on new
    // sprites taking free slots in that order. The tile range keeps other loose sprites out.
    for (int j = 0; j < MAX_SPRITES; j++)
        if (spriteArray[j].statnum == 5 && spriteArray[j].picnum >= SCRAP1 && spriteArray[j].picnum <= SCRAP1 + 15)
            pieces.push_back(j);
    ASSERT_EQ(pieces.size(), 15u);
    // 15 pieces at 4 draws each make 60 values, and piece k owns values 4k to 4k + 3. Piece 2, for
    // example, reads values 8 to 11.
    const std::vector<int32_t> v = valuesFrom(seed, 60);
    for (int k = 0; k < 15; k++)
    {
        SCOPED_TRACE(k);
        const Sprite &p = spriteArray[pieces[k]];
        // The draws are used in the order velz, velx, ang, picnum. The masks bound velz to -767
        // through -256 and velx to 64 through 191.
        EXPECT_EQ(p.velz, -256 - (v[4 * k] & 511));
        EXPECT_EQ(p.velx, 64 + (v[4 * k + 1] & 127));
        EXPECT_EQ(p.ang, v[4 * k + 2] & 2047);
        EXPECT_EQ(p.picnum, SCRAP1 + (v[4 * k + 3] & 15));
        // Smaller z is higher up, so the pieces form a column starting 3072 above the floor with
        // 512 between them. The last one, k = 14, starts 10240 above it.
        EXPECT_EQ(p.z, sectorArray[1].floorz - 3072 - 512 * k);
        EXPECT_EQ(p.xsize, 64);
        EXPECT_EQ(p.owner, h.prop);
    }
}

TEST_F(SpriteHits, APistolSparkLeavesASatelliteWhole)
{
    // Without a script the spark's strength is 0.
    const HitScene h = propAndShot(*this, SATELITE, SHOTSPARK1, 0);
    const uint32_t seed = g_randomSeed;
    Sector_HitSprite(h.prop, h.shot);
    EXPECT_EQ(spriteArray[h.prop].picnum, SATELITE);
    // An unchanged seed shows that no draw was made, so the burst was never begun.
    EXPECT_EQ(g_randomSeed, seed);
    EXPECT_EQ(countStatus(5), 0);
}

// The ball's fate hangs on the two low bits of one random value. Both outcomes are forced in both
// games, since the games differ in what the 1-in-4 case does.
TEST_F(SpriteHits, PoolBallsShatterOrRollOff)
{
    const struct
    {
        const char *name;
        int32_t game;
        bool lowBitsZero;
        bool deleted;
        int16_t velx;
    } rows[] = {
        {"first game, 1 in 4: shatters", 0x01, true, true, 0},
        {"first game, otherwise rolls", 0x01, false, false, 164},
        {"GT, 1 in 4: untouched", 0x40, true, false, 0},
        {"GT, otherwise rolls", 0x40, false, false, 164},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        const HitScene h = propAndShot(*this, QUEBALL, RPG);
        // Picks a seed whose next value has the wanted low bits, which makes the 1-in-4 branch
        // certain instead of a matter of luck. It is set after the scene is built so that the hit
        // makes the first draw from it.
        g_randomSeed = seedWhere([&](int32_t v) { return ((v & 3) == 0) == r.lowBitsZero; });
        Sector_HitSprite(h.prop, h.shot);
        EXPECT_EQ(spriteArray[h.prop].statnum == MAX_STATUS, r.deleted);
        if (!r.deleted)
        {
            EXPECT_EQ(spriteArray[h.prop].velx, r.velx);
            // A rolling ball takes the shot's angle of 512, while an untouched one keeps the 0 it
            // was made with.
            EXPECT_EQ(spriteArray[h.prop].ang, r.velx ? 512 : 0);
        }
        EXPECT_EQ(countStatus(5), r.deleted ? 3 : 0);
    }
}

// The two games disagree on COOLEXPLOSION1: it sets a tree alight in GT but not in the first game.
TEST_F(SpriteHits, TreesCatchFireByGame)
{
    const struct
    {
        int32_t game;
        const int32_t *shot;
        bool burns;
    } rows[] = {
        {0x01, &RPG, true},
        {0x01, &COOLEXPLOSION1, false},
        {0x40, &COOLEXPLOSION1, true},
        {0x40, &SHOTSPARK1, false},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.game);
        selectGame(r.game);
        clearSprites();
        const HitScene h = propAndShot(*this, TREE1, *r.shot);
        Sector_HitSprite(h.prop, h.shot);
        // scriptWord[0] turns to 1 on a burning tree and stays 0 otherwise.
        EXPECT_EQ(g_actor[h.prop].scriptWord[0], r.burns ? 1 : 0);
        EXPECT_EQ(spritesInUse(), r.burns ? 4 : 3) << "the player, the tree, the shot and the fire";
        EXPECT_EQ(spriteArray[h.prop].cstat, r.burns ? 0 : 0x101);
        // Already burning: not set alight again.
        const int before = spritesInUse();
        Sector_HitSprite(h.prop, h.shot);
        EXPECT_EQ(spritesInUse(), before);
    }
}

// The prop starts with 3 damage and the shot carries 12, so the expected 15 shows that damage adds
// up instead of replacing what was there.
TEST_F(SpriteHits, TheDefaultRuleRecordsTheHit)
{
    const int32_t enemy = plainTile();
    const HitScene h = propAndShot(*this, enemy, SHOTSPARK1, 12);
    g_tile[enemy].flags = TILEFLAG_ENEMY_TYPE;
    g_actor[h.prop].hitDamage = 3;
    spriteChangeStatus(h.prop, 1);
    // The results are read back at the plain index, so the callee has to strip the extra bits
    // before using the number as an array index.
    Sector_HitSprite(h.prop | 0x4000, h.shot); // flag bits above bit 13
    const ActorData &a = g_actor[h.prop];
    EXPECT_EQ(a.hitTile, SHOTSPARK1);
    EXPECT_EQ(a.hitDamage, 15);
    EXPECT_EQ(a.hitAngle, 512);
    EXPECT_EQ(a.hitOwner, g_playerState[0]->spriteIndex);
    // The first game pushes an enemy back whatever the shot's owner.
    EXPECT_EQ(spriteArray[h.prop].velx, -48);
    // The enemy is turned to face the shot, 512 + 1024 = 1536, and its speed is negative, so it
    // slides backwards along the shot's path. The -48 is four times the shot's 12 damage.
    EXPECT_EQ(spriteArray[h.prop].ang, (512 + 1024) & 2047);
    // The flag belongs to the tile and not to the sprite, so clearing sprites would not remove it.
    // It is put back by hand because other tests use the same plain tile.
    g_tile[enemy].flags = 0;
}

TEST_F(SpriteHits, GtPushesBackOnlyForAnOwnerlessShot)
{
    selectGame(0x40);
    // 0 is a marker for "owned by player 0" and not a sprite index, and the real index is filled
    // in below. -1 is used as it stands.
    for (int16_t owner : {0, -1})
    {
        SCOPED_TRACE(owner);
        clearSprites();
        const int32_t enemy = plainTile();
        const HitScene h = propAndShot(*this, enemy, SHOTSPARK1, 12);
        spriteArray[h.shot].owner = owner < 0 ? owner : g_playerState[0]->spriteIndex;
        g_tile[enemy].flags = TILEFLAG_ENEMY_TYPE;
        Sector_HitSprite(h.prop, h.shot);
        EXPECT_EQ(spriteArray[h.prop].velx, owner < 0 ? -48 : 0);
        EXPECT_EQ(g_actor[h.prop].hitOwner, owner < 0 ? -1 : g_playerState[0]->spriteIndex);
        g_tile[enemy].flags = 0;
    }
}

// The rows cross the enemy flag with the setting to show that the setting alone decides whether a
// sprite's own freeze blast is recorded on it.
TEST_F(SpriteHits, OwnFreezeBlasts)
{
    const struct
    {
        const char *name;
        bool enemy;
        int32_t hurtsOwner;
        bool recorded;
    } rows[] = {
        {"an enemy, without the start-up setting", true, 0, false},
        {"an enemy, with it", true, 1, true},
        {"a non-enemy, without it", false, 0, false},
        {"a non-enemy, with it", false, 1, true},
    };
    const int32_t enemy = plainTile();
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        clearSprites();
        const HitScene h = propAndShot(*this, enemy, FREEZEBLAST, 12);
        // Replaces the player as owner with the target itself, which is what makes the blast its
        // own.
        spriteArray[h.shot].owner = (int16_t)h.prop;
        spriteChangeStatus(h.prop, 1);
        g_tile[enemy].flags = r.enemy ? TILEFLAG_ENEMY_TYPE : 0;
        g_freezerHurtsOwner = r.hurtsOwner;
        // Starts from a known tile so that finding FREEZEBLAST afterwards can come from this hit
        // alone.
        g_actor[h.prop].hitTile = 0;
        Sector_HitSprite(h.prop, h.shot);
        EXPECT_EQ(g_actor[h.prop].hitTile == FREEZEBLAST, r.recorded);
    }
    // The setting is global, so it is returned to 0 for the tests that follow.
    g_freezerHurtsOwner = 0;
    g_tile[enemy].flags = 0;
}

// A blast of 20 grows by half to 30 when the skill is 3 and its owner is not a player. The other
// two rows each break one of these conditions and leave it at 20.
TEST_F(SpriteHits, AtHardSkillsAMonsterShotGrowsAfterHittingAPlayer)
{
    const struct
    {
        const char *name;
        int32_t skill;
        bool byPlayer;
        int16_t extraAfter;
    } rows[] = {
        {"skill 3, an enemy's blast", 3, false, 30},
        {"skill 2", 2, false, 20},
        {"a player's own blast", 3, true, 20},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        clearSprites();
        standardLevel();
        // A second player serves as the target so that player 0 is free to be the attacker in the
        // last row.
        addPlayer(1, 1, 3072, 0, -4096);
        const int target = g_playerState[1]->spriteIndex;
        const int monster = sprite(2, 1, plainTile(), 5000, 0, 0);
        const int blast = sprite(1, 4, RADIUSEXPLOSION, 2800, 0, -1024);
        spriteArray[blast].extra = 20;
        spriteArray[blast].owner = (int16_t)(r.byPlayer ? g_playerState[0]->spriteIndex : monster);
        g_settings.skill = r.skill;
        g_actor[target].hitDamage = 0;
        Sector_HitSprite(target, blast);
        EXPECT_EQ(g_actor[target].hitDamage, 20) << "the recorded damage is the blast's before it grows";
        EXPECT_EQ(spriteArray[blast].extra, r.extraAfter);
    }
}

// Owners that come from a map can be any number, so they have to be checked before they are used
// as sprite indexes. -1 lies below the array, and 9000 names a slot with no sprite in it.
TEST_F(SpriteHits, MapDataOwnersAreChecked)
{
    // A player's water sprite and a force sphere whose owners are not sprites in use.
    for (int32_t tile : {PLAYERONWATER, FORCESPHERE})
    {
        SCOPED_TRACE(tile);
        clearSprites();
        const HitScene h = propAndShot(*this, tile, SHOTSPARK1);
        spriteArray[h.prop].owner = -1;
        Sector_HitSprite(h.prop, h.shot);
        spriteArray[h.prop].owner = 9000; // free
        Sector_HitSprite(h.prop, h.shot);
        // Checked after both hits, so neither bad owner led to a damage record on the prop.
        EXPECT_EQ(g_actor[h.prop].hitTile, 0);
    }
    // An attacker of -1 is no player: the skill rule treats it as a monster's.
    clearSprites();
    standardLevel();
    const int blast = sprite(0, 4, RADIUSEXPLOSION, 800, 0, -1024);
    spriteArray[blast].extra = 20;
    spriteArray[blast].owner = -1;
    g_settings.skill = 3;
    Sector_HitSprite(g_playerState[0]->spriteIndex, blast);
    EXPECT_EQ(spriteArray[blast].extra, 30);
    // The missing attacker is still recorded as -1, so code that reads hitOwner must be ready for
    // it.
    EXPECT_EQ(g_actor[g_playerState[0]->spriteIndex].hitOwner, -1);
}

// A prop of another palette acts as the trigger and those of palette 4 as its targets, joined by
// an equal non-zero lotag. A palette-4 prop ignores a direct hit even when its lotag matches the
// partner's.
TEST_F(SpriteHits, HtLinkedPropsBreakByLotag)
{
    selectGame(0xC0);
    const struct
    {
        const char *name;
        uint8_t pal;
        int16_t lotag;
        bool self, linked;
    } rows[] = {
        {"palette 4 hit directly: nothing", 4, 7, false, false},
        {"another palette with lotag 7: every palette-4 one of lotag 7", 0, 7, true, true},
        {"another palette without a lotag: itself only", 0, 0, true, false},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        clearSprites();
        const HitScene h = propAndShot(*this, GTTILE2431, SHOTSPARK1);
        spriteArray[h.prop].palnum = r.pal;
        spriteArray[h.prop].lotag = r.lotag;
        const int partner = sprite(2, 0, GTTILE2431, 5000, 0, 0);
        spriteArray[partner].palnum = 4;
        spriteArray[partner].lotag = 7;
        // Has the linked palette but another lotag, so it must stay whole in every row and shows
        // that the palette alone is not enough.
        const int stranger = sprite(2, 0, GTTILE2431, 5200, 0, 0);
        spriteArray[stranger].palnum = 4;
        spriteArray[stranger].lotag = 8;
        Sector_HitSprite(h.prop, h.shot);
        EXPECT_EQ(spriteArray[h.prop].picnum, r.self ? GTTILE2451 : GTTILE2431);
        EXPECT_EQ(spriteArray[partner].picnum, r.linked ? GTTILE2451 : GTTILE2431);
        EXPECT_EQ(spriteArray[stranger].picnum, GTTILE2431);
    }
}

// ---- walls and ceilings ----

struct WallScene
{
    int wall; // from room 0 into room 1
    WorldPosition at;
    int shooter;
};

// The point of impact lies at x = 2048, on the wall shared by rooms 0 and 1, and the shooter is
// player 0 in room 0.
WallScene wallScene(SwitchWorld &w)
{
    w.standardLevel();
    WallScene s;
    s.wall = SwitchWorld::wallInto(0, 1);
    s.at = {2048, 0, -2048};
    s.shooter = g_playerState[0]->spriteIndex;
    return s;
}

TEST_F(WallHits, AMirrorBreaksOnlyUnderExplosives)
{
    for (int32_t shot : {SHOTSPARK1, RPG})
    {
        SCOPED_TRACE(shot);
        clearSprites();
        const WallScene s = wallScene(*this);
        Wall &w = wallArray[s.wall];
        w.maskpicnum = (int16_t)MIRROR;
        // Breaking clears cstat to 0, so it starts non-zero to make the change visible.
        w.cstat = 0x10;
        Sector_HitWall(s.shooter, s.wall, &s.at, shot);
        const bool broke = shot == RPG;
        EXPECT_EQ(w.maskpicnum, broke ? MIRRORBROKE : MIRROR);
        EXPECT_EQ(w.cstat, broke ? 0 : 0x10);
        EXPECT_EQ(countStatus(5), broke ? 70 : 0);
    }
}

TEST_F(WallHits, ForceFieldsRipple)
{
    const struct
    {
        const char *name;
        int32_t game;
        // A code and not a tile, except for -1: 0 stands for CHAINGUN and 1 for SHOTSPARK1.
        int32_t atwith;
        int ripples;
        // The expected size of the ripple. In the GT row it is never compared, because no ripple
        // exists for the loop to visit.
        uint8_t repeat;
    } rows[] = {
        {"an explosion's sweep", 0x01, -1, 1, 8},
        {"a chaingun bullet: 16 above the shooter's repeats", 0x01, 0, 1, 42 + 16},
        {"another shot", 0x01, 1, 1, 32},
        {"GT: no ripple", 0x40, -1, 0, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        const WallScene s = wallScene(*this);
        Wall &w = wallArray[s.wall];
        // Two tiles past the label, which shows that the later pictures of the force field follow
        // the same rule as the first.
        w.maskpicnum = (int16_t)(W_FORCEFIELD + 2);
        w.cstat = 0x10;
        // The codes are turned into tiles here, after selectGame, so the labels have the running
        // game's values.
        const int32_t atwith = r.atwith == 0 ? CHAINGUN : r.atwith == 1 ? SHOTSPARK1 : -1;
        Sector_HitWall(s.shooter, s.wall, &s.at, atwith);
        EXPECT_EQ(w.extra, 1) << "the shimmer restarts";
        EXPECT_EQ(countStatus(5), r.ripples);
        for (int j = spriteLists.statusHead[5]; j >= 0; j = spriteLists.statusNext[j])
        {
            EXPECT_EQ(spriteArray[j].picnum, FORCERIPPLE);
            EXPECT_EQ(spriteArray[j].xsize, r.repeat);
            // All three bits of the mask must be set, and other bits are ignored.
            EXPECT_EQ(spriteArray[j].cstat & 0x92, 0x92);
        }
    }
}

// The break needs a sector for its effector, so a point outside every room must leave the glass,
// its cstat and the effector list untouched.
TEST_F(WallHits, AWindowBreaksWhereASectorHoldsThePoint)
{
    for (bool inside : {true, false})
    {
        SCOPED_TRACE(inside);
        clearSprites();
        WallScene s = wallScene(*this);
        Wall &w = wallArray[s.wall];
        w.maskpicnum = (int16_t)GLASS;
        w.cstat = 0x10;
        if (!inside)
            s.at.y = 100000;
        Sector_HitWall(s.shooter, s.wall, &s.at, SHOTSPARK1);
        EXPECT_EQ(w.maskpicnum, inside ? GLASS2 : GLASS);
        EXPECT_EQ(w.cstat, inside ? 0 : 0x10);
        EXPECT_EQ(countStatus(3), inside ? 1 : 0) << "the glass-breaking effector";
        if (inside)
        {
            const int e = spriteLists.statusHead[3];
            EXPECT_EQ(spriteArray[e].lotag, 128);
            EXPECT_EQ(g_actor[e].scriptWord[1], 5);
            // The effector carries the index of the wall it was made for.
            EXPECT_EQ(g_actor[e].scriptWord[2], s.wall);
        }
    }
}

// Runs once with no tag and once with tag 5. The wall breaks and sheds 30 shards both times, but
// an effector answers only when the wall has a tag.
TEST_F(WallHits, TheLightRuleSignalsTheEffectorsOfItsTag)
{
    for (int16_t lotag : {0, 5})
    {
        SCOPED_TRACE(lotag);
        clearSprites();
        const WallScene s = wallScene(*this);
        Wall &w = wallArray[s.wall];
        w.picnum = (int16_t)WALLLIGHT1;
        w.lotag = lotag;
        const int e = effector(1, 3, 5);
        // Shares the tag and differs from the first effector in its second argument, 4 against 3.
        // It must stay unsignalled, so a matching tag is not sufficient.
        const int other = effector(1, 4, 5);
        const Sector &next = sectorArray[1];
        // A recognisable shade on the first wall of the sector behind. The signalled effector is
        // expected to copy it into scriptWord[3].
        wallArray[next.firstwall].shade = 12;
        const uint32_t seed = g_randomSeed;
        Sector_HitWall(s.shooter, s.wall, &s.at, SHOTSPARK1);
        EXPECT_EQ(w.picnum, WALLLIGHTBUST1);
        EXPECT_EQ(countStatus(5), 30);
        // One step of the random generator done by hand in wrapping 32-bit arithmetic. The heavy
        // sound is expected when the top byte is 127 or more, which is 129 of 256 values. This
        // also fixes the sound's draw as the first one, ahead of any the shards take.
        const uint32_t first = seed * 27584621u + 1u;
        EXPECT_EQ(takeSounds().front(), playOf(first > 0x7EFFFFFFu ? GLASS_HEAVYBREAK : GLASS_BREAKING, s.shooter));
        EXPECT_EQ(g_actor[e].scriptWord[4], lotag ? 1 : 0);
        EXPECT_EQ(g_actor[e].scriptWord[3], lotag ? 12 : 0);
        EXPECT_EQ(g_actor[other].scriptWord[4], 0);
        // A lower bound, because the shards' draws vary. The sound accounts for one draw, and
        // signalling a tagged effector adds another.
        EXPECT_GE(drawsTaken(seed, g_randomSeed), lotag ? 2 : 1);
    }
}

TEST_F(WallHits, PicturesPerGame)
{
    const struct
    {
        const char *name;
        int32_t game;
        const int32_t *tile;
        const int32_t *after;
        int shards;
    } rows[] = {
        {"a tech wall breaks", 0x01, &W_TECHWALL1, &W_HITTECHWALL1, 10},
        {"GT: a tech wall takes no row", 0x40, &W_TECHWALL1, &W_TECHWALL1, 0},
        {"a cola machine", 0x01, &COLAMACHINE, nullptr, 10},
        {"an untagged wall", 0x01, &W_SCREENBREAK, &W_SCREENBREAK, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        const WallScene s = wallScene(*this);
        Wall &w = wallArray[s.wall];
        w.picnum = (int16_t)*r.tile;
        Sector_HitWall(s.shooter, s.wall, &s.at, SHOTSPARK1);
        // A null after means the broken picture lies two tiles past the whole one, as for the cola
        // machine.
        EXPECT_EQ(w.picnum, r.after ? *r.after : *r.tile + 2);
        EXPECT_EQ(countStatus(5), r.shards);
    }
}

// Hits add up over separate calls: 24 of them shed scrap and change nothing else checked here, and
// the next one removes the machine and clears the lotags around it.
TEST_F(WallHits, TheTwentyFifthHitOnAGtMachineWallBreaksIt)
{
    selectGame(0x40);
    // The third number of each room is its sector lotag. The three values differ, so the checks
    // can tell which sectors were cleared.
    rooms({{-16384, 0, 9}, {-16384, 0, 7}, {-16384, 0, 8}});
    addPlayer(0, 0, 512, 0, -4096);
    // The machine stands in room 2, on the near side of its wall into room 1.
    const int w = wallInto(2, 1);
    wallArray[w].picnum = (int16_t)(GTTILE3643 + 1);
    const int machine = sprite(2, 0, 0, 5120, 0, 0);
    // The machine's lotag names the sound to stop, which appears as "stop 6" in the log once it
    // breaks.
    spriteArray[machine].lotag = 6;
    const WorldPosition at{4096, 0, -2048};
    for (int hit = 1; hit <= 24; hit++)
        Sector_HitWall(0, w, &at, SHOTSPARK1);
    // Every hit before the last sheds 16 pieces, 384 in all.
    EXPECT_EQ(countStatus(5), 24 * 16);
    EXPECT_EQ(spriteArray[machine].statnum, 0);
    EXPECT_EQ(sectorArray[2].lotag, 8);
    // Throws away the sounds of the first 24 hits so that the final check covers the breaking hit
    // alone.
    takeSounds();
    Sector_HitWall(0, w, &at, SHOTSPARK1);
    EXPECT_EQ(spriteArray[machine].statnum, MAX_STATUS) << "deleted";
    EXPECT_EQ(sectorArray[1].lotag, 0) << "beyond the machine's walls";
    EXPECT_EQ(sectorArray[2].lotag, 0) << "its own sector";
    // Room 0 does not touch the machine's sector, so its lotag survives.
    EXPECT_EQ(sectorArray[0].lotag, 9);
    // The order matters: the machine's running sound is stopped before the breaking sound is
    // played from it.
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"stop 6 @-1", playOf(400, machine)}));
}

TEST_F(WallHits, ACeilingLightBreaksAndTakesOneDraw)
{
    standardLevel();
    sectorArray[1].ceilingpicnum = (int16_t)WALLLIGHT1;
    sectorArray[1].hitag = 4;
    // Placed in room 2 while the ceiling is room 1's, so the link must go by tag and not by
    // sector. A ceiling uses the sector's hitag for this, where a wall uses its lotag.
    const int e = effector(2, 3, 4);
    const uint32_t seed = g_randomSeed;
    Sector_HitCeiling(1);
    EXPECT_EQ(sectorArray[1].ceilingpicnum, WALLLIGHTBUST1);
    EXPECT_EQ(g_actor[e].scriptWord[4], 1);
    // The shards draw first and in varying number, so all draws are replayed and the last is
    // taken. Its low bit is what the effector stores.
    EXPECT_EQ(g_actor[e].scriptWord[2], valuesFrom(seed, drawsTaken(seed, g_randomSeed)).back() & 1);
    const uint32_t after = g_randomSeed;
    Sector_HitCeiling(1);
    EXPECT_EQ(g_randomSeed, after) << "a broken light takes no row";
    // Counted after both hits, so the total also shows that the second one added no shards. Three
    // walls at 10 shards each give the 30.
    EXPECT_EQ(countStatus(5), 30) << "10 shards along each wall but the last, around player 0";
}

} // namespace
