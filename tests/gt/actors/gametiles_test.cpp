// The running game's tile tables: id maps per game kind, the built-in flags, the switch and inventory tests.
#include "gametiles.h"

#include "conscript.h"
#include "grpinfo.h"
#include "../gameflags.h"
#include "samplelabels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Each test picks a game with selectGame, which rebuilds the flags, the tile records and the id
// map, and then compares the label variables, the lookup tables, the built-in flag bits and the
// switch and inventory tests with expected values. All of this is global state that the next
// selection overwrites. A label variable must therefore be read after the selectGame call it is
// meant for, and the tables describe only the latest selection. The fixture puts flags 0x01 back
// after each test.
struct KindCase
{
    datawriter::GameKind kind;
    int32_t flags;
};
const KindCase kKinds[] = {
    {datawriter::GameKind::Brax, 0x01}, {datawriter::GameKind::Tez, 0x02}, {datawriter::GameKind::Cindra, 0x06},
    {datawriter::GameKind::Gt, 0x40},   {datawriter::GameKind::Ht, 0xC0},
};

void selectGame(int32_t flags)
{
    // GameTiles_InitIdMap takes no argument and works from the selected game, so the flags must be
    // set before it runs.
    GameFlags = formGameFlags(flags);
    // GameTiles_SetDefaultFlags only adds bits, so flags left from an earlier selection would
    // otherwise show up in later counts and comparisons.
    memset(g_tile, 0, sizeof(g_tile));
    GameTiles_InitIdMap();
}

class GameTilesTest : public ::testing::Test
{
  protected:
    // googletest runs this even when an ASSERT ends a test early, so a stop in the middle of a
    // kind loop does not leave another game selected.
    void TearDown() override { selectGame(0x01); }
};

// Every label variable holds the kind's number from the table, and the map gives each tile its label's id.
TEST_F(GameTilesTest, VariablesAndIdsFollowTheTableInEveryKind)
{
    for (const KindCase &k : kKinds)
    {
        selectGame(k.flags);
        // The table ends at the entry whose label is null.
        for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
        {
            int32_t expect = datawriter::labelTile(k.kind, e->label);
            ASSERT_EQ(expect, *e->variable) << e->label << " in kind " << (int)k.kind;
            // A label the kind lacks has number 0. Tile 0 must stay without an id, so there is
            // nothing to look up for it.
            if (expect == 0)
                continue;
            // The id is the first-game number, or gtNumberMinus for a label that has none: UFO1
            // gives -5270.
            int16_t id = e->firstId != 0 ? e->firstId : e->gtNumberMinus;
            ASSERT_EQ(id, TileIdMap[expect]) << e->label;
        }
        EXPECT_EQ(0, TileIdMap[0]);
    }
}

TEST_F(GameTilesTest, FirstGameIdsAreTheTileNumbers)
{
    selectGame(0x01);
    int mapped = 0;
    for (int32_t t = 0; t < MAX_TILES; t++)
        if (TileIdMap[t] != 0)
        {
            EXPECT_EQ(t, TileIdMap[t]);
            mapped++;
        }
    // The loop above skips unmapped tiles, so an empty map would pass it; the count rules that
    // out.
    EXPECT_EQ(724, mapped);
    for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
    {
        if (e->firstId == 0)
        {
            ASSERT_EQ(0, *e->variable) << "GT-only " << e->label;
        }
    }
    EXPECT_EQ(9728, PlayerHeight);
}

TEST_F(GameTilesTest, GtLeavesFirstGameOnlyLabelsOnTileZero)
{
    selectGame(0x40);
    EXPECT_EQ(0, LIZTROOP);
    EXPECT_EQ(0, TileIdMap[0]);
    // LIZTROOP is 0 in this game, so this asks for tile 0 and gets 0, the answer for a tile
    // without an id.
    EXPECT_EQ(0, GameTiles_IdOf(LIZTROOP));
    EXPECT_EQ(10240, PlayerHeight);
    // Shared labels keep their first-game id; GT-only labels have minus their GT number.
    EXPECT_EQ(3845, APLAYER);
    // The tile number moves from 1405 to 3845 between the games while the id stays 1405, so an id
    // comparison holds in both.
    EXPECT_EQ(TILEID_APLAYER, TileIdMap[APLAYER]);
    EXPECT_EQ(1405, TILEID_APLAYER);
    EXPECT_EQ(-5270, TileIdMap[UFO1]);
    EXPECT_EQ(0, TileIdMap[5260]);
}

TEST_F(GameTilesTest, HtMovesUfo1Down)
{
    selectGame(0xC0);
    EXPECT_EQ(5260, UFO1);
    // The id keeps the GT number 5270 even though the tile is now 5260, so an id is not always
    // minus the current tile number.
    EXPECT_EQ(-5270, TileIdMap[5260]);
    EXPECT_EQ(0, TileIdMap[5270]);
}

TEST_F(GameTilesTest, WeaponsPickupsAndScrapFollowTheGame)
{
    selectGame(0x01);
    EXPECT_EQ(4, RPG_WEAPON);
    EXPECT_EQ(4, WeaponIdMap[4]);
    // The same slot can hold different tiles: slot 9 is FREEZESPRITE here and BOWLINGBALLSPRITE
    // under 0x40.
    EXPECT_EQ(FREEZESPRITE, WeaponPickupTiles[9]);
    EXPECT_EQ(SHRINKERSPRITE, WeaponPickupTiles[11]);
    selectGame(0x40);
    EXPECT_EQ(5, RPG_WEAPON);
    EXPECT_EQ(9, DEVISTATOR_WEAPON);
    // WeaponIdMap turns the running game's weapon numbers back into ids.
    EXPECT_EQ(4, WeaponIdMap[5]);
    // Numbers 4 and 5 trade places, as do 7 and 9, so the map is its own inverse for these pairs.
    EXPECT_EQ(5, WeaponIdMap[4]);
    EXPECT_EQ(7, WeaponIdMap[9]);
    EXPECT_EQ(9, WeaponIdMap[7]);
    EXPECT_EQ(BOWLINGBALLSPRITE, WeaponPickupTiles[9]);
    EXPECT_EQ(FREEZEBLAST, WeaponPickupTiles[10]);
    EXPECT_EQ(HEAVYHBOMB, WeaponPickupTiles[11]);
    // The array copies the label values, so it has to be built after selectGame(0x40). RPGAMMO
    // fills five slots; the test checks order and repeats alike.
    const int32_t scrap[SCRAP_ITEM_COUNT] = {RPGSPRITE, CHAINGUNSPRITE, DEVISTATORAMMO, RPGAMMO,      RPGAMMO,
                                             JETPACK,   SHIELD,         FIRSTAID,       STEROIDS,     RPGAMMO,
                                             RPGAMMO,   RPGSPRITE,      RPGAMMO,        FREEZESPRITE, FREEZEAMMO};
    for (int k = 0; k < SCRAP_ITEM_COUNT; k++)
        EXPECT_EQ(scrap[k], ScrapItemTiles[k]) << k;
}

// The count of tiles carrying each bit after the built-in flags, per game kind.
TEST_F(GameTilesTest, DefaultFlagsMarkExactlyTheListedTiles)
{
    struct Expect
    {
        int32_t flags;
        int32_t bit;
        int count;
    };
    // Rows with count 0 show that a bit is not handed out in that game, such as 0x10000000 under
    // 0x01.
    const Expect cases[] = {
        {0x01, 0x8000000, 37},  {0x01, 0x40000, 37},    {0x01, 0x100000, 7},   {0x01, 0x800000, 4},
        {0x01, 0x200000, 3},    {0x01, 0x10000000, 0},  {0x01, 0x20000000, 0}, {0x40, 0x8000000, 30},
        {0x40, 0x10000000, 30}, {0x40, 0x40000, 31},    {0x40, 0x20000000, 1}, {0x40, 0x100000, 2},
        {0x40, 0x200000, 1},    {0x40, 0x800000, 0},    {0xC0, 0x8000000, 40}, {0xC0, 0x10000000, 42},
        {0xC0, 0x40000, 41},    {0xC0, 0x20000000, 16}, {0xC0, 0x100000, 5},   {0xC0, 0x200000, 1},
    };
    for (const Expect &c : cases)
    {
        selectGame(c.flags);
        GameTiles_SetDefaultFlags();
        int n = 0;
        // Comparing with 0 first makes each tile add 1 at most, whatever the value of the bit.
        for (int32_t t = 0; t < MAX_TILES; t++)
            n += (g_tile[t].flags & c.bit) != 0;
        EXPECT_EQ(c.count, n) << "flags " << c.flags << " bit " << std::hex << c.bit;
    }
}

TEST_F(GameTilesTest, DefaultFlagsOnlyAddAndASecondRunChangesNothing)
{
    for (const KindCase &k : kKinds)
    {
        selectGame(k.flags);
        g_tile[APLAYER].flags = 0x40; // a compiler bit stays
        g_tile[DRONE].flags = 0x8020; // and so do these
        GameTiles_SetDefaultFlags();
        static GameTileInfo once[GAME_TILE_COUNT];
        memcpy(once, g_tile, sizeof(once));
        GameTiles_SetDefaultFlags();
        // The comparison covers whole records, so a second run that altered a field other than
        // flags would fail too.
        EXPECT_EQ(0, memcmp(once, g_tile, sizeof(once))) << "kind " << (int)k.kind;
        // APLAYER gets no built-in bit, so its flags must match exactly. DRONE gains some, so the
        // next check masks out the two bits set beforehand.
        EXPECT_EQ(0x40, g_tile[APLAYER].flags);
        EXPECT_EQ(0x8020, g_tile[DRONE].flags & 0x8020);
        EXPECT_NE(0, g_tile[DRONE].flags & 0x8000000) << "DRONE is a built-in enemy in every kind";
    }
    // Selecting again wipes the bits planted in the loop, which the exact comparisons below need.
    selectGame(0x40);
    GameTiles_SetDefaultFlags();
    EXPECT_EQ(0x40000, g_tile[HEN].flags);
    // 0x18040000 is 0x8000000, 0x10000000 and 0x40000 together; with 0x20000000 the whole value is
    // 0x38040000.
    EXPECT_EQ(0x18040000 | 0x20000000, g_tile[VIXEN].flags);
    selectGame(0xC0);
    GameTiles_SetDefaultFlags();
    EXPECT_EQ(0x10000000, g_tile[ROCK].flags);
    EXPECT_EQ(0, g_tile[UFO2].flags) << "HT lists UFO1 only";
    EXPECT_NE(0, g_tile[UFO1].flags & 0x8000000);
}

// Returns the index of sprite 0, so the call can stand directly as the argument of
// GameTiles_IsSwitchTile. Each call overwrites the tile of the one before.
int spriteWithTile(int32_t tile)
{
    spriteArray[0].picnum = (int16_t)tile;
    return 0;
}

TEST_F(GameTilesTest, SwitchTilesAndTheirOnFrames)
{
    struct Case
    {
        int32_t flags;
        // A pointer, because the cases are built before their game is selected. A stored value
        // would be the number from whichever game was active then.
        const int32_t *label;
        // Frames after the label's tile: MULTISWITCH still counts at + 3, while HANDPRINTSWITCH no
        // longer does at + 2.
        int offset;
        int expect;
    };
    const Case cases[] = {
        {0x01, &DIPSWITCH, 0, 1},       {0x01, &DIPSWITCH, 1, 1},    {0x01, &HANDPRINTSWITCH, 2, 0},
        {0x01, &MULTISWITCH, 3, 1},     {0x01, &ACCESSSWITCH, 0, 1}, {0x01, &ACCESSSWITCH2, 0, 1},
        {0x01, &NUKEBUTTON, 0, 0},      {0x40, &NUKEBUTTON, 0, 1},   {0x40, &NUKEBUTTON, 1, 1},
        {0x40, &HANDPRINTSWITCH, 1, 1}, {0x40, &MULTISWITCH2, 2, 0}, {0xC0, &MULTISWITCH2, 2, 1},
        {0x40, &GTTILE8464, 0, 0},      {0xC0, &GTTILE8464, 1, 1},   {0x01, &APLAYER, 0, 0},
    };
    for (const Case &c : cases)
    {
        selectGame(c.flags);
        EXPECT_EQ(c.expect, GameTiles_IsSwitchTile(spriteWithTile(*c.label + c.offset)))
            << "flags " << c.flags << " tile " << *c.label << " + " << c.offset;
    }
    selectGame(0x01);
    // Tile 0 and tiles past the tile range are never switches and read nothing outside the map.
    EXPECT_EQ(0, GameTiles_IsSwitchTile(spriteWithTile(0)));
    EXPECT_EQ(0, GameTiles_IsSwitchTile(spriteWithTile(-5)));
    EXPECT_EQ(0, GameTiles_IsSwitchTile(spriteWithTile(32000)));
    // The first number past the range, which catches a bound check that is off by one.
    EXPECT_EQ(0, GameTiles_IsSwitchTile(spriteWithTile(MAX_TILES)));
}

TEST_F(GameTilesTest, InventoryTilesByIdInEveryKind)
{
    for (const KindCase &k : kKinds)
    {
        selectGame(k.flags);
        for (int32_t *item : {&FIRSTAID, &STEROIDS, &AIRTANK, &JETPACK, &HEATSENSOR, &BOOTS, &HOLOBRAX})
        {
            spriteArray[0].picnum = (int16_t)*item;
            EXPECT_EQ(1, Actor_IsInventoryTile(&spriteArray[0])) << *item;
        }
        for (int32_t *other : {&SHIELD, &ACCESSCARD, &ATOMICHEALTH})
        {
            spriteArray[0].picnum = (int16_t)*other;
            EXPECT_EQ(0, Actor_IsInventoryTile(&spriteArray[0])) << *other;
        }
        // A negative tile has no place in the id map and must answer 0.
        spriteArray[0].picnum = -1;
        EXPECT_EQ(0, Actor_IsInventoryTile(&spriteArray[0]));
    }
}

} // namespace
