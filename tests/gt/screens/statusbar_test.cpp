// The status bar and the reduced HUDs on recorded screen-tile calls: what each layout draws from a player's
// state, the frag bar's redraws, blinking, and drawing that leaves the player record alone.
#include "hudfixture.h"

#include "glrenderer.h"
#include "maprecords.h"

#include <algorithm>

namespace
{

using hudtest::calls;
using hudtest::callsOf;
using hudtest::TileCall;

// Checks the status bar and the smaller HUDs by drawing them into a list of recorded tile calls
// and reading positions, shades and tiles back from it. SetUp gives player 0 a healthy state with
// a pistol, and a test then changes just the fields it is about. The calls pile up until cleared,
// so a second drawing needs calls().clear() first. The screen size setting and hud_althud choose
// the layout, while game() switches the game kind and the tile sizes that go with it.
struct StatusBar : hudtest::Hud
{
    void SetUp() override
    {
        Hud::SetUp();
        sizes();
        // Sprite 5 with palette 0 stands for a player who is not frozen; the frozen test changes
        // only this palette.
        ps().spriteIndex = 5;
        spriteArray[5].palnum = 0;
        ps().maxHealth = 100;
        ps().lastHealth = 87;
        ps().currentWeapon = (int8_t)PISTOL_WEAPON;
        ps().ownedWeapons = 1u << PISTOL_WEAPON;
        ps().ammo[PISTOL_WEAPON] = 48;
        ps().maxAmmo[PISTOL_WEAPON] = 200;
    }
    // The tile sizes the layouts read, at the game kind's numbers.
    void sizes()
    {
        const bool gt = (GameFlags & GAMEBIT_GT) != 0;
        // The GT bar tile is twice as large each way, so both kinds cover the same 320 by 34
        // layout area once scaled.
        tileSizes[BOTTOMSTATUSBAR] = {(int16_t)(gt ? 640 : 320), (int16_t)(gt ? 68 : 34)};
        // The tile number is an index here, so a kind without a weapon bar must not write to the
        // table.
        if (WEAPONBAR > 0)
            tileSizes[WEAPONBAR] = {640, 40};
    }
    void game(int32_t flags)
    {
        useGame(flags);
        // sizes() reads GameFlags and so has to follow useGame().
        sizes();
        ps().currentWeapon = (int8_t)PISTOL_WEAPON;
    }
    // The digits of the digit font drawn near a layout x (the number centred there), left to right.
    std::string digitsNear(int32_t font, int32_t x, int32_t slack = 12)
    {
        std::vector<std::pair<int32_t, char>> found;
        for (const TileCall &c : calls())
            if (c.tile >= font && c.tile < font + 10 && std::abs((c.x >> 16) - x) <= slack)
                found.push_back({c.x, (char)('0' + c.tile - font)});
        std::sort(found.begin(), found.end());
        std::string s;
        for (auto &f : found)
            s += f.second;
        return s;
    }
    // Copies the record byte by byte, so a before-and-after comparison notices a write to any
    // field without naming it.
    std::vector<uint8_t> bytes() const
    {
        const uint8_t *p = (const uint8_t *)g_playerState[0];
        return std::vector<uint8_t>(p, p + sizeof(PlayerState));
    }
};

TEST_F(StatusBar, ScreenSizesBelowFourDrawNothing)
{
    g_numPlayers = 2;
    g_playerListNext[0] = 1;
    Player_Allocate(1);
    g_playerState[1]->frags = 4;
    // Two players, a frag and a repaint request give the bar every reason to draw, so an empty
    // list must come from the screen size alone.
    g_redrawStatusBar = 1;
    for (int32_t size = 0; size < 4; size++)
    {
        g_settings.r_size = size;
        Hud_DrawStatusBar(0);
        EXPECT_TRUE(calls().empty()) << "size " << size;
    }
    g_settings.r_size = 5;
    Hud_DrawStatusBar(0);
    EXPECT_FALSE(callsOf(FRAGBAR).empty());
    EXPECT_EQ(0, g_redrawStatusBar) << "the full bar clears the repaint request";
}

TEST_F(StatusBar, FrozenPlayerShowsOne)
{
    const struct
    {
        int32_t pal, health;
        const char *shown;
    } cases[] = {{1, 0, "1"}, {1, 1, "1"}, {1, 2, "2"}, {0, 0, "0"}, {0, 1, "1"}};
    for (const auto &c : cases)
    {
        spriteArray[5].palnum = (uint8_t)c.pal;
        ps().lastHealth = (int16_t)c.health;
        calls().clear();
        Hud_DrawStatusBar(0);
        EXPECT_EQ(c.shown, digitsNear(DIGITALNUM, 32, 6)) << "pal " << c.pal << " health " << c.health;
    }
    // A sprite number outside the sprite table draws the figure as it is.
    ps().spriteIndex = 20000;
    ps().lastHealth = 0;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ("0", digitsNear(DIGITALNUM, 32, 6));
}

TEST_F(StatusBar, FirstGameAmmunitionList)
{
    // The remote has no count of its own on the bar: it borrows the bombs' 7 and marks the bomb
    // row as current.
    ps().currentWeapon = (int8_t)HANDREMOTE_WEAPON;
    ps().ownedWeapons |= 1u << HANDBOMB_WEAPON | 1u << RPG_WEAPON | 1u << SHOTGUN_WEAPON;
    ps().ammo[HANDBOMB_WEAPON] = 7;
    ps().ammo[RPG_WEAPON] = 150;
    ps().maxAmmo[RPG_WEAPON] = 200;
    Hud_DrawStatusBar(0);
    EXPECT_EQ("7", digitsNear(DIGITALNUM, 208, 6)) << "the remote shows the bombs";
    const int32_t h = 34;
    // Returns a weapon row's shade, found through its label digit. The label is drawn 10 brighter
    // than the row, so a label at -17 gives -7. A weapon of -1 looks for the digit 0, and 1000
    // means that no such label was drawn.
    auto shadeOfRowLabel = [&](int32_t weapon, int32_t x, int32_t y)
    {
        for (const TileCall &c : calls())
            if (c.tile == THREEBYFIVE + weapon + 1 && (c.x >> 16) == x && (c.y >> 16) == y && c.pal == 7)
                return (int)c.shade + 10;
        return 1000;
    };
    // An owned weapon's row has shade 12 and a missing one 21. Being current takes off 19, so the
    // marked row is at -7.
    EXPECT_EQ(12 - 19, shadeOfRowLabel(HANDBOMB_WEAPON, 128, 222 - h)) << "the bomb row marked current";
    EXPECT_EQ(12, shadeOfRowLabel(RPG_WEAPON, 128, 216 - h));
    EXPECT_EQ(12, shadeOfRowLabel(SHOTGUN_WEAPON, 89, 222 - h));
    EXPECT_EQ(21, shadeOfRowLabel(CHAINGUN_WEAPON, 89, 228 - h));
    EXPECT_EQ(12, shadeOfRowLabel(PISTOL_WEAPON, 89, 216 - h)) << "the pistol counts as owned";
    EXPECT_EQ(21, shadeOfRowLabel(-1, 159, 228 - h)) << "the freeze row, labelled 0";

    ps().currentWeapon = (int8_t)RPG_WEAPON;
    // The ownership bit stays set here, so the darker row must come from the empty ammunition.
    ps().ammo[HANDBOMB_WEAPON] = 0;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ(12 - 19, shadeOfRowLabel(RPG_WEAPON, 128, 216 - h));
    EXPECT_EQ(21, shadeOfRowLabel(HANDBOMB_WEAPON, 128, 222 - h)) << "no bombs: not owned";
    ps().currentWeapon = (int8_t)PISTOL_WEAPON;
    calls().clear();
    Hud_DrawStatusBar(0);
    // The pistol's current shade is -8, one brighter than the -7 of the other marked rows.
    EXPECT_EQ(-8, shadeOfRowLabel(PISTOL_WEAPON, 89, 216 - h));
}

TEST_F(StatusBar, KeysAndInventoryOfTheFirstGame)
{
    // Bits 0 and 2 are set, so two of the three key icons are expected.
    ps().keyBits = 0x5;
    ps().inventoryItem = 4;
    // The jetpack's stored amount is divided by 16 for display: 1600 shows as 100.
    ps().inventoryAmount[4] = 1600;
    ps().jetpackOn = 1;
    Hud_DrawStatusBar(0);
    const std::vector<TileCall> keys = callsOf(ACCESS_ICON);
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ(275, keys[0].x >> 16);
    EXPECT_EQ(23, keys[0].pal);
    EXPECT_EQ(281, keys[1].x >> 16);
    EXPECT_EQ(223 - 34, keys[1].y >> 16);
    const std::vector<TileCall> icon = callsOf(JETPACK_ICON);
    ASSERT_EQ(1u, icon.size());
    EXPECT_EQ(231, icon[0].x >> 16);
    // The small font starts at '!', so a character's tile is its distance from there.
    EXPECT_EQ(1u, callsOf(MINIFONT + 'O' - '!').size()) << "\"On\"";
    EXPECT_EQ("100", digitsNear(THREEBYFIVE, 254, 6)) << "the jetpack's amount";
}

TEST_F(StatusBar, GtGaugesDrawFromCopies)
{
    game(0x40);
    const struct
    {
        int16_t drink, eat;
        int16_t angle;
        // Within its range the drink needle stands at amount * 8 + 1647, wrapped to 2048 steps: 20
        // gives 1807, while 66 gives 2175 and wraps to 127. An amount of 120 is pinned at 400.
        int32_t drinkLight, drinkLightX, eatLight;
    } cases[] = {
        {120, 40, 400, GUTMETER_LIGHT4, 256, GUTMETER_LIGHT2},
        {20, 70, (20 * 8 + 1647) & 2047, GUTMETER_LIGHT1, 239, GUTMETER_LIGHT3},
        {66, -1, (66 * 8 + 1647) & 2047, GUTMETER_LIGHT3, 256, GUTMETER_LIGHT4},
    };
    for (const auto &c : cases)
    {
        ps().drinkAmount = c.drink;
        ps().eatAmount = c.eat;
        ps().drinkGaugeAngle = 1647;
        ps().eatGaugeAngle = 1234;
        // The snapshot is taken after the fields are set, so a difference can only come from the
        // drawing. The stored drink angle therefore stays 1647 although the needle is drawn
        // elsewhere.
        const std::vector<uint8_t> before = bytes();
        calls().clear();
        Hud_DrawStatusBar(0);
        const std::vector<TileCall> needles = callsOf(GUTMETER);
        ASSERT_EQ(2u, needles.size());
        EXPECT_EQ(c.angle, needles[0].angle) << c.drink;
        EXPECT_EQ(1234, needles[1].angle);
        EXPECT_EQ(before, bytes()) << "drawing leaves the meters to the tic";
        const std::vector<TileCall> light = callsOf(c.drinkLight);
        ASSERT_FALSE(light.empty()) << c.drink;
        EXPECT_EQ(c.drinkLightX, light[0].x >> 16);
        ASSERT_FALSE(callsOf(c.eatLight).empty()) << c.eat;
        EXPECT_EQ(302, callsOf(c.eatLight).back().x >> 16);
    }
}

TEST_F(StatusBar, GtWeaponBar)
{
    game(0x40);
    xdim = 640;
    ydim = 480;
    g_settings.r_size = 9;
    ps().ownedWeapons = 1u << 3 | 1u << 1;
    // 300 does not fit in eight bits: 300 - 256 = 44, which is the number the bar shows.
    ps().ammo[3] = 300;
    ps().currentWeapon = 3;
    Hud_DrawStatusBar(0);
    const std::vector<TileCall> bar = callsOf(WEAPONBAR);
    ASSERT_EQ(2u, bar.size()) << "the bar and the current slot's mark";
    EXPECT_EQ(32800, bar[0].zoom);
    EXPECT_EQ(158, bar[0].y >> 16);
    EXPECT_EQ(4, bar[1].shade);
    // Slot 3 starts at layout x 32 * 3 - 2 = 94, which is 188 pixels on a screen 640 wide. The
    // mark is the same bar tile clipped to that slot.
    EXPECT_EQ((32 * 3 - 2) * 2, bar[1].cx1) << "the slot, at the 4:3 width";
    EXPECT_EQ(2u, callsOf(AMMO_ICON + 0).size() + callsOf(AMMO_ICON + 2).size());
    // The count 300 shows 44, on the bar and again over the mark.
    int32_t fours = 0;
    for (const TileCall &c : callsOf(THREEBYFIVE + 4))
        if ((c.x >> 16) == 102 || (c.x >> 16) == 106)
            fours++;
    // Two digits in two passes make four. The second pass is needed because the mark covers the
    // first count.
    EXPECT_EQ(4, fours);
}

TEST_F(StatusBar, HtChickenSlot)
{
    game(0xC0);
    g_settings.r_size = 9;
    ps().currentWeapon = (int8_t)CHICKEN_WEAPON;
    // Weapon 5 is owned on purpose. Its own icon, number 4 counting from 0, must still give way to
    // the chicken's.
    ps().ownedWeapons |= 1u << 5;
    ps().ammo[CHICKEN_WEAPON] = 9;
    Hud_DrawStatusBar(0);
    const std::vector<TileCall> chicken = callsOf(AMMO_ICON + 10);
    ASSERT_EQ(1u, chicken.size());
    EXPECT_EQ(146, chicken[0].x >> 16);
    EXPECT_EQ(194 - 20, chicken[0].y >> 16);
    EXPECT_TRUE(callsOf(AMMO_ICON + 4).empty()) << "slot 5 shows only the chicken";
}

TEST_F(StatusBar, FragBarRedrawnOnlyOnChange)
{
    g_numPlayers = 2;
    g_playerListNext[0] = 1;
    Player_Allocate(1);
    memset(g_playerState[1], 0, sizeof(PlayerState));
    g_redrawStatusBar = 0;
    const struct
    {
        int other, local;
        bool repaint;
        size_t rows;
    } frames[] = {{0, 0, false, 0}, {3, 0, false, 1}, {3, 0, false, 0}, {3, 2, false, 1},
                  {3, 2, false, 0}, {3, 2, true, 1},  {3, 2, false, 0}};
    for (const auto &f : frames)
    {
        g_playerState[1]->frags = (uint8_t)f.other;
        ps().frags = (uint8_t)f.local;
        g_redrawStatusBar = f.repaint;
        calls().clear();
        Hud_DrawStatusBar(0);
        EXPECT_EQ(f.rows, callsOf(FRAGBAR).size()) << f.other << " " << f.local << " " << f.repaint;
    }
    // The frag counter: never below 0.
    ps().frags = 1;
    ps().selfFrags = 3;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ(1u, callsOf(KILLSICON).size());
    EXPECT_EQ("0", digitsNear(DIGITALNUM, 287, 4));
}

TEST_F(StatusBar, MiniHud)
{
    g_settings.r_size = 4;
    g_settings.hud_althud = 0;
    Hud_DrawStatusBar(0);
    EXPECT_TRUE(callsOf(INVENTORYBOX).empty()) << "no item: no box";
    EXPECT_TRUE(callsOf(THREEBYFIVE).empty() && callsOf(THREEBYFIVE + 1).empty());
    ASSERT_EQ(1u, callsOf(HEALTHBOX).size());
    EXPECT_EQ(21, callsOf(HEALTHBOX)[0].pal);
    EXPECT_EQ("87", digitsNear(DIGITALNUM, 20, 8));
    EXPECT_EQ("48", digitsNear(DIGITALNUM, 53, 8));

    ps().inventoryItem = 3;
    // The stored 240 shows as 10, so this item's amount is divided by 24.
    ps().inventoryAmount[3] = 240;
    ps().decoySprite = -1;
    calls().clear();
    Hud_DrawStatusBar(0);
    ASSERT_EQ(1u, callsOf(INVENTORYBOX).size());
    EXPECT_EQ(69, callsOf(INVENTORYBOX)[0].x >> 16);
    ASSERT_EQ(1u, callsOf(HOLOBRAX_ICON).size());
    EXPECT_EQ(179, callsOf(HOLOBRAX_ICON)[0].y >> 16);
    // "Off" is recognised by its two letters f, the decoy sprite of -1 meaning that no decoy is
    // out.
    EXPECT_EQ(2u, callsOf(MINIFONT + 'f' - '!').size()) << "\"Off\"";
    EXPECT_EQ("10", digitsNear(THREEBYFIVE, 96, 6));

    game(0x40);
    g_settings.r_size = 4;
    g_settings.hud_althud = 0;
    ps().inventoryItem = 6;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ(83, callsOf(AIRTANK_ICON)[0].x >> 16);
    EXPECT_TRUE(callsOf(MINIFONT + '%' - '!').empty()) << "GT shows % for items 1 and 2 only";
    EXPECT_TRUE(callsOf(MINIFONT + 'A' - '!').empty()) << "no \"Auto\" in GT";
}

TEST_F(StatusBar, AltHudAtTheTop)
{
    g_settings.r_size = 4;
    g_settings.hud_althud = 1;
    g_settings.hud_position = 1;
    ps().keyBits = 0x7;
    Hud_DrawStatusBar(0);
    // The ten digits sit directly before the big font's letters.
    const int32_t digits = BIGALPHANUM - 10;
    bool healthAtTen = false;
    // The 8 is the first digit of the health 87. The x limit keeps out other numbers that use the
    // same font.
    for (const TileCall &c : calls())
        if (c.tile == digits + 8 && (c.x >> 16) < 60)
            healthAtTen = (c.y >> 16) == 10;
    EXPECT_TRUE(healthAtTen) << "the health number's top at y 10";
    const std::vector<TileCall> cards = callsOf(ACCESSCARD);
    ASSERT_EQ(3u, cards.size());
    // 32 - 43 is -11, so one card starts above the screen and must be drawn there without being
    // moved back in.
    EXPECT_EQ(32 - 43, cards[0].y >> 16) << "above the top of the layout";
    EXPECT_EQ((320 - 39) << 16, cards[0].x);
}

TEST_F(StatusBar, AltHudBlinking)
{
    g_settings.r_size = 4;
    g_settings.hud_althud = 1;
    const int32_t digits = BIGALPHANUM - 10;
    // Finds the health number by its place at the lower left and returns its shade. The value 1000
    // stands for a number that was not drawn, which happens in the dark half of a blink.
    auto healthShade = [&]() -> int
    {
        for (const TileCall &c : calls())
            if (c.tile >= digits && c.tile < digits + 10 && (c.x >> 16) < 60 && (c.y >> 16) == 178)
                return c.shade;
        return 1000; // not drawn
    };
    const struct
    {
        int16_t health;
        int32_t clock;
        int flashing;
        int shade;
    } cases[] = {
        {25, 0, 1, 1000}, {25, 0x20, 1, -8}, {25, 0, 0, -8},    {26, 0, 1, -8},
        {150, 0, 1, -8},  {150, 8, 1, 3},    {150, 48, 1, -24}, {150, 8, 0, -8},
    };
    for (const auto &c : cases)
    {
        ps().lastHealth = c.health;
        totalclock.ticks = c.clock;
        g_settings.hud_flashing = c.flashing;
        calls().clear();
        Hud_DrawStatusBar(0);
        EXPECT_EQ(c.shade, healthShade()) << c.health << " at clock " << c.clock;
    }
    auto ammoDrawn = [&]()
    {
        for (const TileCall &c : calls())
            if (c.tile >= digits && c.tile < digits + 10 && (c.x >> 16) > 280)
                return true;
        return false;
    };
    g_settings.hud_flashing = 1;
    totalclock.ticks = 0;
    // With a maximum of 50 the limit is a tenth: 5 blinks and is dark at clock 0, while 6 stays
    // drawn.
    ps().maxAmmo[PISTOL_WEAPON] = 50;
    for (int16_t ammo : {5, 6})
    {
        ps().ammo[PISTOL_WEAPON] = ammo;
        calls().clear();
        Hud_DrawStatusBar(0);
        EXPECT_EQ(ammo == 6, ammoDrawn()) << "ammo " << ammo;
    }
}

TEST_F(StatusBar, AltHudIconTables)
{
    g_settings.r_size = 4;
    g_settings.hud_althud = 1;
    // A value of 5000 is recognisable: it disappears with the first draw, which fills the tables,
    // and survives the second, which must not fill them again.
    g_settings.hud_numbertile = 5000;
    ps().currentWeapon = 12;
    Hud_DrawStatusBar(0);
    EXPECT_EQ(BIGALPHANUM - 10, g_settings.hud_numbertile) << "the first fill takes the digits of the big font";
    EXPECT_EQ(1u, callsOf(0).size()) << "first-game weapons 12 to 16 show tile 0";
    EXPECT_EQ(-1, AltHudAmmoIconsFirst[0]);
    EXPECT_EQ(FREEZEAMMO + 1, AltHudAmmoIconsFirst[9]);

    g_settings.hud_numbertile = 5000;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ(5000, g_settings.hud_numbertile) << "filled once";

    game(0x40);
    g_settings.r_size = 4;
    g_settings.hud_althud = 1;
    ps().currentWeapon = (int8_t)TRIPBOMB_WEAPON;
    Hud_DrawStatusBar(0);
    ASSERT_EQ(1u, callsOf(TRIPBOMBSPRITE).size());
    EXPECT_EQ(200 - 30, callsOf(TRIPBOMBSPRITE)[0].y >> 16);
    ps().currentWeapon = 11;
    calls().clear();
    Hud_DrawStatusBar(0);
    // A weapon without an icon must be skipped, since -1 is not a tile that can be drawn.
    EXPECT_TRUE(callsOf(-1).empty());
}

// Numbers that index the HUD's tables come from saved or received state: out of range they draw nothing.
TEST_F(StatusBar, OutOfRangeFieldsDrawNothing)
{
    const struct
    {
        int32_t size, althud;
    } layouts[] = {{4, 0}, {4, 1}, {8, 0}, {9, 0}};
    for (int32_t flags : {0x01, 0x40})
        for (const auto &l : layouts)
        {
            game(flags);
            g_settings.r_size = l.size;
            g_settings.hud_althud = l.althud;
            ps().inventoryItem = 200;
            ps().currentWeapon = 100;
            // The negative end of the sprite range is tried here; the frozen player test covers a
            // number that is too high.
            ps().spriteIndex = -3;
            calls().clear();
            Hud_DrawStatusBar(0);
            for (const TileCall &c : calls())
                EXPECT_GE(c.tile, 0) << flags << " size " << l.size;
            // The second draw has no check of its own. It has to return without reading the tables
            // at a negative index.
            ps().currentWeapon = -5;
            Hud_DrawStatusBar(0);
        }
    // Valid player numbers are 0 to 15 here, so -1 and 16 are the nearest ones outside.
    Hud_DrawStatusBar(-1);
    Hud_DrawStatusBar(16);
}

// Drawing every layout and the quotes leaves the player record as it was.
TEST_F(StatusBar, DrawingLeavesThePlayerRecordAlone)
{
    setQuote(5, "a quote");
    ps().quoteId = 5;
    ps().quoteTimer = 60;
    ps().inventoryItem = 1;
    // Inventory item 1 takes its amount from entry 9, not from entry 1.
    ps().inventoryAmount[9] = 80;
    ps().gtKeys[1] = 1;
    ps().drinkAmount = 150;
    const struct
    {
        int32_t flags, size, althud, position;
    } layouts[] = {{0x01, 4, 0, 0}, {0x01, 4, 1, 1}, {0x01, 9, 0, 0}, {0x40, 4, 0, 0},
                   {0x40, 4, 1, 0}, {0x40, 9, 0, 0}, {0xC0, 10, 0, 0}};
    for (const auto &l : layouts)
    {
        game(l.flags);
        g_settings.r_size = l.size;
        g_settings.hud_althud = l.althud;
        g_settings.hud_position = l.position;
        // game() writes the current weapon into the record, so the snapshot has to come after it.
        const std::vector<uint8_t> before = bytes();
        Hud_DrawStatusBar(0);
        Text_DrawQuotes(0);
        Hud_DrawInventoryStrip(&ps());
        EXPECT_EQ(before, bytes()) << l.flags << " size " << l.size;
    }
}

} // namespace

namespace
{

// Counts shadow pieces by their mark, shade 127 together with palette 4. Testing both keeps
// ordinary dark tiles or ordinary uses of that palette out of the count.
int32_t shadowCalls(void)
{
    int32_t n = 0;
    for (const hudtest::TileCall &c : hudtest::calls())
        n += c.shade == 127 && c.pal == 4;
    return n;
}

// thornvel-gl's OpenGL renderer draws the alternate HUD's shadows; thornvel keeps the setting and draws none.
TEST_F(StatusBar, AltHudShadows)
{
    g_settings.r_size = 4;
    g_settings.hud_althud = 1;
    g_settings.hud_shadows = 1;
    ps().inventoryItem = 1;
    ps().inventoryAmount[9] = 80;
#if THORNVEL_GL
    renderMode = 3;
    Hud_DrawStatusBar(0);
    const std::vector<TileCall> cola = callsOf(COLA);
    ASSERT_EQ(2u, cola.size());
    // The shadow is the first of the two calls, so the icon is painted over it and only the offset
    // edge shows.
    EXPECT_EQ(127, cola[0].shade);
    EXPECT_EQ(0x11a | 0x21, cola[0].orientation);
    EXPECT_EQ(3 << 16, cola[0].x) << "one unit to the right";
    EXPECT_EQ(cola[1].y + (1 << 16), cola[0].y);
    // The amount "80" with its shadows, to the right of each digit.
    const std::vector<TileCall> eight = callsOf(THREEBYFIVE + 8);
    ASSERT_EQ(2u, eight.size());
    EXPECT_EQ(eight[1].x + (1 << 16), eight[0].x);
    // Only the renderer mode changes between this draw and the last, so the missing shadows can be
    // put down to it.
    renderMode = 0;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ(0, shadowCalls()) << "the software renderer draws none";
    renderMode = 3;
    g_settings.hud_althud = 0;
    calls().clear();
    Hud_DrawStatusBar(0);
    EXPECT_EQ(0, shadowCalls()) << "the mini HUD has none";
    // renderMode is a global, so it is put back to 0 for the tests that follow.
    renderMode = 0;
#else
    Hud_DrawStatusBar(0);
    EXPECT_EQ(0, shadowCalls());
#endif
}

} // namespace
