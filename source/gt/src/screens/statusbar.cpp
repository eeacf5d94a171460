// The status bar of the first game and of GT, the mini HUD and the alternate HUD, drawn from a player's state.
#include "hud.h"

#include "baselayer.h"
#include "frame.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "screentext.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <cstring>

// Indexed by the player's selected item; all zero until fillIcons has run.
int32_t InventoryIconTable[8] = {};
// This table and the next are indexed by weapon number and filled the first time altHud draws in
// the game they belong to.
int32_t AltHudAmmoIconsFirst[17] = {};
int32_t AltHudAmmoIconsGt[17] = {};
// The frag counts as last seen, by player number. fragBarCheck compares them with the live counts
// to decide whether the frag bar needs drawing again.
int16_t FragCountCache[MAX_PLAYERS] = {};

namespace
{

// Lives for the run; cleared by Hud_ResetTables.
struct StatusBarTables
{
    // Each flag makes its table fill once. Tile labels that change later are not picked up until
    // Hud_ResetTables clears the flags.
    bool iconsFilled = false;
    bool firstAmmoFilled = false;
    bool gtAmmoFilled = false;
} tables;

constexpr int32_t WEAPON_COUNT = 17;
constexpr int32_t ITEM_COUNT = 8;

bool isGt(void)
{
    return (GameFlags & GAMEBIT_GT) != 0;
}

bool isHt(void)
{
    return (GameFlags & GAMEBIT_HT) != 0;
}

// A tile outside the table has height 0, so layout sums built on it still work.
int32_t tileH(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}

// Scales a 16.16 zoom by the HUD percentage: at a hud_scale of 50, 65536 becomes 32768. The
// product is formed in 64 bits, so a large base cannot overflow before the division.
int32_t percentOf(int32_t base)
{
    return (int32_t)Hud_Divide64((int64_t)g_settings.hud_scale * base, 100);
}

int32_t zFull(void)
{
    return percentOf(65536);
}

int32_t zHalf(void)
{
    return percentOf(32768);
}

// The GT bar is drawn at half zoom, which is why fullStatusBar also halves the height of its tile.
int32_t zBar(void)
{
    return isGt() ? zHalf() : zFull();
}

// A tile placed on the layout: x from the left edge, or from the right edge with right set.
void tileAt(int32_t x, int32_t y, int32_t zoom, int32_t tile, int32_t pal, int32_t orientation, bool right = false,
            int16_t angle = 0, int32_t shade = 0)
{
    // The icon tables use -1 for no icon, and this test is what makes such an entry draw nothing.
    if (tile < 0)
        return;
    Screen_DrawTile(right ? Hud_ScaleXRight(x) : Hud_ScaleX(x), Hud_ScaleY(y), zoom, angle, (int16_t)tile,
                    (int8_t)shade, (uint8_t)pal, orientation, 0, 0, 0, 0, xdim - 1, ydim - 1);
}

void bigNumber(int32_t x, int32_t y, int32_t value, int32_t orientation)
{
    Text_DrawNumber(DIGITALNUM, Hud_ScaleX16(x << 16), Hud_ScaleY16(y << 16), value, -16, 0, orientation, 0, 0,
                    xdim - 1, ydim - 1, zBar());
}

bool validWeapon(int32_t w)
{
    return w >= 0 && w < WEAPON_COUNT;
}

// The weapon whose ammunition is shown: the remote counts as the bomb.
int32_t ammoWeapon(const PlayerState &ps)
{
    // The remote carries no count worth showing, so the bombs it sets off are shown in its place.
    return ps.currentWeapon == HANDREMOTE_WEAPON ? HANDBOMB_WEAPON : ps.currentWeapon;
}

bool fragGame(void)
{
    return (g_netServerHost || g_numPlayers > 1) && (Game_LiveTypeFlags() & 0x4);
}

// The player's sprite palette, -1 for a sprite number outside the sprite table.
int32_t spritePal(const PlayerState &ps)
{
    if (ps.spriteIndex < 0 || ps.spriteIndex >= MAX_SPRITES || !spriteArray)
        return -1;
    return spriteArray[ps.spriteIndex].palnum;
}

// A player whose sprite has palette 1 and whose health is below 2 is shown with a figure of 1,
// even if the health is 0. The flag tells the caller to draw that figure differently.
int32_t healthFigure(const PlayerState &ps, bool *frozen)
{
    *frozen = spritePal(ps) == 1 && ps.lastHealth < 2;
    return *frozen ? 1 : ps.lastHealth;
}

void fillIcons(void)
{
    if (tables.iconsFilled)
        return;
    // Entry 0 stands for no item selected. The other places must keep the order of the item
    // numbers, because the drawing code uses the item directly as the index.
    const int32_t icons[ITEM_COUNT] = {-1,           FIRSTAID_ICON, STEROIDS_ICON, HOLOBRAX_ICON,
                                       JETPACK_ICON, HEAT_ICON,     AIRTANK_ICON,  BOOT_ICON};
    memcpy(InventoryIconTable, icons, sizeof(icons));
    tables.iconsFilled = true;
}

// Returns the table for the running game and fills it on first use. The first fill also overwrites
// hud_numbertile, so altHud calls this before it draws its numbers; later calls leave the setting
// alone.
const int32_t *altAmmoIcons(void)
{
    if (isGt())
    {
        if (!tables.gtAmmoFilled)
        {
            const int32_t icons[WEAPON_COUNT] = {
                -1,        AMMO,      SHOTGUNAMMO,       BATTERYAMMO,    HBOMBAMMO,
                HBOMBAMMO, GTTILE43,  DEVISTATORAMMO,    TRIPBOMBSPRITE, GROWSPRITEICON,
                HBOMBAMMO, -1,        BOWLINGBALLSPRITE, MOTOAMMO,       BOATAMMO,
                -1,        RPG2SPRITE};
            memcpy(AltHudAmmoIconsGt, icons, sizeof(icons));
            tables.gtAmmoFilled = true;
            g_settings.hud_numbertile = BIGALPHANUM - 10;
        }
        return AltHudAmmoIconsGt;
    }
    if (!tables.firstAmmoFilled)
    {
        const int32_t icons[WEAPON_COUNT] = {-1,
                                             AMMO,
                                             SHOTGUNAMMO,
                                             BATTERYAMMO,
                                             RPGAMMO,
                                             HBOMBAMMO,
                                             CRYSTALAMMO,
                                             DEVISTATORAMMO,
                                             TRIPBOMBSPRITE,
                                             FREEZEAMMO + 1,
                                             HBOMBAMMO,
                                             GROWAMMO,
                                             0,
                                             0,
                                             0,
                                             0,
                                             0};
        memcpy(AltHudAmmoIconsFirst, icons, sizeof(icons));
        tables.firstAmmoFilled = true;
        g_settings.hud_numbertile = BIGALPHANUM - 10;
    }
    return AltHudAmmoIconsFirst;
}

// Rows of the first game's ammunition list.
void ammoList(const PlayerState &ps, int32_t h)
{
    // The rows are placed relative to h, the height of the bar: with a bar 34 high, the first line
    // lies at 216 - 34 = 182.
    const int32_t current = ps.currentWeapon;
    // The number is checked before the shift, since shifting by a negative or too large count is
    // undefined.
    auto owned = [&ps](int32_t w) { return validWeapon(w) && (ps.ownedWeapons & (1u << w)) != 0; };
    auto rowShade = [&](int32_t w, bool has, bool isCurrent, bool deeper)
    {
        (void)w;
        // A lower shade is brighter. An owned weapon gets 12 and a missing one 21; being current
        // takes off 18, or 19 for the RPG and bomb rows, so an owned current weapon ends at -6 or
        // -7.
        const int32_t base = has ? 12 : 21;
        return isCurrent ? base - (deeper ? 19 : 18) : base;
    };
    const int32_t lines[3] = {PISTOL_WEAPON, SHOTGUN_WEAPON, CHAINGUN_WEAPON};
    for (int32_t k = 0; k < 3; k++)
    {
        const int32_t w = lines[k];
        if (!validWeapon(w))
            continue;
        // The pistol counts as owned whatever the bits say, and has its own pair of shades.
        const bool has = w == PISTOL_WEAPON || owned(w);
        const int32_t shade = w == PISTOL_WEAPON ? (current == w ? -8 : 12) : rowShade(w, has, current == w, false);
        Hud_DrawAmmoLine(w, 216 + 6 * k - h, ps.ammo[w], ps.maxAmmo[w], shade);
    }
    struct Row
    {
        int32_t weapon, label, x, y;
    };
    // The shrinker and the grow weapon share one row; the player's subWeapon bit decides whose
    // ammunition it shows.
    const int32_t third = (ps.subWeapon & (1 << GROW_WEAPON)) ? GROW_WEAPON : SHRINKER_WEAPON;
    const Row rows[6] = {{RPG_WEAPON, RPG_WEAPON, 135, 216},
                         {HANDBOMB_WEAPON, HANDBOMB_WEAPON, 135, 222},
                         {third, third, 135, 228},
                         {DEVISTATOR_WEAPON, DEVISTATOR_WEAPON, 166, 216},
                         {TRIPBOMB_WEAPON, TRIPBOMB_WEAPON, 166, 222},
                         {FREEZE_WEAPON, -1, 166, 228}};
    for (const Row &r : rows)
    {
        if (!validWeapon(r.weapon))
            continue;
        const bool bomb = r.weapon == HANDBOMB_WEAPON;
        // Bombs are used up as they are thrown, so an owned but empty bomb row is shaded like a
        // missing weapon. The row also counts as current while the remote is in hand.
        const bool has = owned(r.weapon) && !(bomb && ps.ammo[r.weapon] == 0);
        const bool isCurrent = bomb ? current == HANDBOMB_WEAPON || current == HANDREMOTE_WEAPON : current == r.weapon;
        const int32_t shade = rowShade(r.weapon, has, isCurrent, bomb || r.weapon == RPG_WEAPON);
        Hud_DrawAmmoRow(r.label, r.x, r.y - h, ps.ammo[r.weapon], ps.maxAmmo[r.weapon], (int8_t)shade);
    }
}

void weaponBar(const PlayerState &ps)
{
    const int32_t hh = tileH(WEAPONBAR) / 2;
    tileAt(0, 158, percentOf(32800), WEAPONBAR, 0, 0x5a);
    // The slots are 32 units apart: slot 1 has its icon at 18 and its number at 38, slot 9 at 274
    // and 294. The icon needs the weapon to be owned, while the number is drawn either way.
    for (int32_t i = 1; i <= 9; i++)
    {
        // The chicken has no slot of its own and takes over slot 5 while it is in hand; 146 and
        // 166 are that slot's usual positions.
        if (isHt() && i == 5 && ps.currentWeapon == CHICKEN_WEAPON)
        {
            tileAt(146, 194 - hh, zHalf(), AMMO_ICON + 10, 0, 0x5a);
            Hud_DrawSmallNumber(166, 162, ps.ammo[CHICKEN_WEAPON], 10);
            continue;
        }
        if (ps.ownedWeapons & (1u << i))
            tileAt(32 * i - 14, 194 - hh, zHalf(), AMMO_ICON + (i - 1), 0, 0x5a);
        Hud_DrawSmallNumber(32 * i + 6, 196 - hh, ps.ammo[i] & 255, 10);
    }
}

// Refreshes the number of the weapon in hand. The bar's background is redrawn over the slot first,
// or the new digits would land on top of the old ones. Weapons above DEVISTATOR_WEAPON that are
// not named here have no slot and are left alone.
void markWeaponSlot(const PlayerState &ps, int32_t w, int32_t h)
{
    const int32_t y1 = 192 - h, y2 = 208 - h, y = 196 - h;
    if (w == RPG_WEAPON || w == HANDBOMB_WEAPON)
    {
        Hud_RedrawWeaponBarArea(126, y1, 142, y2);
        Hud_RedrawWeaponBarArea(158, y1, 174, y2);
        Hud_DrawSmallNumber(134, y, ps.ammo[HANDBOMB_WEAPON] & 255, 10);
        Hud_DrawSmallNumber(166, y, ps.ammo[RPG_WEAPON] & 255, 10);
    }
    else if (isHt() && w == CHICKEN_WEAPON)
    {
        Hud_RedrawWeaponBarArea(158, y1, 174, y2);
        Hud_DrawSmallNumber(166, y, ps.ammo[CHICKEN_WEAPON] & 255, 10);
    }
    else if (w <= DEVISTATOR_WEAPON)
    {
        // For weapon 2 this restores 62 to 78 and puts the number at 70, in the middle.
        Hud_RedrawWeaponBarArea(32 * w - 2, y1, 32 * w + 14, y2);
        Hud_DrawSmallNumber(32 * w + 6, y, ps.ammo[w] & 255, 10);
    }
}

void inventoryOfFirstGame(const PlayerState &ps, int32_t h, int32_t item)
{
    // The caller has checked that item is between 1 and 7, and fillIcons has run by then.
    tileAt(231, 213 - h, zFull(), InventoryIconTable[item], 0, 0x1a);
    minitext(262, 224 - h, "%", 0, 6, 0x101a);
    if (item == 6 || item == 7)
        minitext(249, 214 - h, "Auto", 0, 2, 0x101a);
    if (item >= 3 && item <= 5)
    {
        // The three switchable items keep their state in different fields; for the decoy, a sprite
        // number above 0 means that it is out.
        const bool on = item == 3 ? ps.decoySprite > 0 : item == 4 ? ps.jetpackOn != 0 : ps.nightVisionOn != 0;
        if (on)
            minitext(258, 214 - h, "On", 0, 0, 0x101a);
        else
            minitext(254, 214 - h, "Off", 0, 2, 0x101a);
    }
    Hud_DrawSmallNumber(254, 228 - h, Hud_GetInventoryAmount(&ps), 10);
}

void inventoryOfGt(const PlayerState &ps, int32_t h, int32_t item)
{
    const int32_t icon = InventoryIconTable[item];
    // The percent sign depends on the icon's tile and not on the item number. In GT just these two
    // items show one, while the first game shows it for all.
    if (icon == FIRSTAID_ICON || icon == STEROIDS_ICON)
        minitext(216, 224 - h, "%", 0, 0, 0x101a);
    tileAt(183, (icon == AIRTANK_ICON ? 210 : 212) - h, zHalf(), icon, 0, 0x1a);
    if (item == 6 || item == 7)
        minitext(201, 214 - h, "Auto", 0, 2, 0x101a);
    Hud_DrawSmallNumber(206, 228 - h, Hud_GetInventoryAmount(&ps), 10);
}

// The limits belong to the lower light: 30 gives the first and 31 the second, 65 the second and 66
// the third, 87 the third and 88 the fourth.
int32_t gaugeLight(int32_t amount)
{
    const uint16_t a = (uint16_t)amount;
    if (a <= 30)
        return GUTMETER_LIGHT1;
    if (a <= 65)
        return GUTMETER_LIGHT2;
    if (a <= 87)
        return GUTMETER_LIGHT3;
    return GUTMETER_LIGHT4;
}

// The gauges draw from copies: drawing leaves the meters to the tic.
void gauges(const PlayerState &ps, int32_t h)
{
    // Restores the background under both gauges, since the needles turn and would otherwise leave
    // their old positions visible.
    Hud_RedrawStatusBarArea(240, 202 - h, 310, 233 - h, 1);
    int32_t drink = ps.drinkAmount;
    // A full turn is 2048 units and each point of drink turns the needle by 8. An amount of 0
    // gives 1647, and 51 gives 2055, which wraps to 7. From 100 on the needle rests at 400, next
    // to the 399 the formula would reach.
    int32_t drinkAngle = (drink * 8 + 1647) & 2047;
    if (drink > 99)
    {
        drink = 100;
        drinkAngle = 400;
    }
    tileAt(257, 215 - h, zHalf(), GUTMETER, 0, 10, false, (int16_t)drinkAngle);
    tileAt(293, 215 - h, zHalf(), GUTMETER, 0, 10, false, ps.eatGaugeAngle);
    const int32_t drinkLight = gaugeLight(drink);
    // The first light sits at the left end of the gauge, so it needs a position of its own.
    tileAt(drinkLight == GUTMETER_LIGHT1 ? 239 : 256, 224 - h, zHalf(), drinkLight, 0, 0x1a);
    tileAt(302, 224 - h, zHalf(), gaugeLight(ps.eatAmount), 0, 0x1a);
}

// Draws from back to front: the background comes first, then the weapon bar, and the figures and
// icons on top. Positions are written as if the bar were on the floor of the layout and are raised
// by h.
void fullStatusBar(const PlayerState &ps)
{
    const bool gt = isGt();
    const int32_t h = gt ? tileH(BOTTOMSTATUSBAR) >> 1 : tileH(BOTTOMSTATUSBAR);
    Hud_RedrawStatusBarArea(0, 0, 320, 200, 0);
    const bool frags = fragGame();
    if (frags)
        tileAt(278, 206 - h, zFull(), KILLSICON, 0, 0x1a);
    if (g_settings.r_size > 8)
        weaponBar(ps);
    if (frags)
    {
        // Suicides are taken off, and the result stops at 0: 3 frags with 5 of one's own making
        // show 0.
        const int32_t n = ps.frags - ps.selfFrags;
        bigNumber(287, 217 - h, n > 0 ? n : 0, 0x81a);
    }
    if (gt)
    {
        // Each row holds the key's index in gtKeys, its position and its palette. The first game's
        // table below has a bit of keyBits in the first column instead.
        const int32_t keys[3][4] = {{3, 140, 216, 23}, {2, 153, 216, 21}, {1, 146, 223, 0}};
        for (const auto &k : keys)
            if (ps.gtKeys[k[0]])
                tileAt(k[1], k[2] - h, zHalf(), ACCESS_ICON, k[3], 0x1a);
    }
    else
    {
        const int32_t keys[3][4] = {{0x4, 275, 216, 23}, {0x2, 288, 216, 21}, {0x1, 281, 223, 0}};
        for (const auto &k : keys)
            if (ps.keyBits & k[0])
                tileAt(k[1], k[2] - h, zFull(), ACCESS_ICON, k[3], 0x1a);
        ammoList(ps, h);
    }

    bool frozen;
    const int32_t health = healthFigure(ps, &frozen);
    if (frozen)
        Hud_DrawDigitalNumber(gt ? 64 : 32, 217 - h, 1, 0x1a);
    else
        bigNumber(gt ? 64 : 32, 217 - h, health, 0x81a);
    // Entry 1 is the figure that altHud shows beside the SHIELD tile.
    if (!gt)
        bigNumber(64, 217 - h, ps.inventoryAmount[1], 0x81a);

    const int32_t w = ammoWeapon(ps);
    // These weapons use no ammunition, so the field stays empty and no slot is refreshed.
    const bool noAmmo = ps.currentWeapon == KNEE_WEAPON || (isHt() && ps.currentWeapon == SLINGBLADE_WEAPON);
    if (!noAmmo && validWeapon(w))
    {
        bigNumber(gt ? 107 : 208, 217 - h, ps.ammo[w], 0x81a);
        if (gt && g_settings.r_size > 8)
            markWeaponSlot(ps, w, h);
    }

    const int32_t item = ps.inventoryItem;
    // Item 0 means nothing is selected; the upper limit keeps the icon table from being read past
    // its end.
    if (item != 0 && item < ITEM_COUNT)
    {
        if (gt)
            inventoryOfGt(ps, h, item);
        else
            inventoryOfFirstGame(ps, h, item);
    }
    if (gt)
        gauges(ps, h);
}

// The boxes are drawn before their contents, which would otherwise be covered. The item box and
// all that belongs to it are left out when nothing is selected.
void miniHud(const PlayerState &ps)
{
    const bool gt = isGt();
    const int32_t zoom = gt ? zHalf() : zFull();
    const int32_t item = ps.inventoryItem;
    const bool hasItem = item != 0 && item < ITEM_COUNT;
    tileAt(gt ? 2 : 5, 172, zoom, HEALTHBOX, 21, 0x11a);
    if (hasItem)
        tileAt(gt ? 77 : 69, 170, zoom, INVENTORYBOX, 21, 0x11a);
    bool frozen;
    bigNumber(20, 183, healthFigure(ps, &frozen), 0x91a);
    tileAt(gt ? 41 : 37, 172, zoom, AMMOBOX, 21, 0x11a);
    const int32_t w = ammoWeapon(ps);
    if (validWeapon(w))
        bigNumber(gt ? 59 : 53, 183, ps.ammo[w], 0x91a);
    if (!hasItem)
        return;
    tileAt(gt ? 83 : 73, 179, zoom, InventoryIconTable[item], 0, 0x11a);
    if (gt)
    {
        // In GT the percent sign goes with items 1 and 2 alone.
        if (item <= 2)
            minitext(114, 190, "%", 0, 0, 0x111a);
        Hud_DrawSmallNumber(104, 194, Hud_GetInventoryAmount(&ps), 0x110a);
        return;
    }
    minitext(104, 190, "%", 0, 6, 0x111a);
    Hud_DrawSmallNumber(96, 194, Hud_GetInventoryAmount(&ps), 0x110a);
    if (item >= 3 && item <= 5)
    {
        const bool on = item == 3 ? ps.decoySprite > 0 : item == 4 ? ps.jetpackOn != 0 : ps.nightVisionOn != 0;
        if (on)
            minitext(100, 180, "On", 0, 0, 0x111a);
        else
            minitext(96, 180, "Off", 0, 2, 0x111a);
    }
    if (item > 5)
        minitext(91, 180, "Auto", 0, 2, 0x111a);
}

// The alternate HUD's tiles and texts, each after its shadow where thornvel-gl draws shadows.
void altTile(int32_t x, int32_t y, int32_t zoom, int32_t tile, int32_t pal, int32_t orientation, bool right = false)
{
    // The shadow is the same tile at the darkest shade, one unit down and across, with the
    // translucency bits 0x21 added. It is drawn first so that the tile itself covers it.
    if (tile >= 0 && Hud_AltHudShadows())
        tileAt(x + 1, y + 1, zoom, tile, 4, orientation | 0x21, right, 0, 127);
    tileAt(x, y, zoom, tile, pal, orientation, right);
}

void altText(int32_t x, int32_t y, const char *text, int32_t pal, int32_t orientation)
{
    // Texts with the 0x200 bit get their shadow at x - 1, the others at x + 1.
    if (Hud_AltHudShadows())
        minitext((orientation & 0x200) ? x - 1 : x + 1, y + 1, text, 127, 4, orientation | 0x1);
    minitext(x, y, text, 0, pal, orientation);
}

void altHud(const PlayerState &ps)
{
    const bool gt = isGt();
    const bool top = g_settings.hud_position == 1;
    // B is the bottom edge of the HUD's strip: 32 when it sits at the top of the screen, 200
    // otherwise. row moves a position written for the bottom by the same 168 units, so row(178) is
    // 10 at the top.
    const int32_t B = top ? 32 : 200;
    auto row = [top](int32_t bottom) { return top ? bottom - 168 : bottom; };
    const int32_t clock = totalclock.ticks;
    const bool flashing = g_settings.hud_flashing != 0;

    bool frozen;
    const int32_t health = healthFigure(ps, &frozen);
    // With flashing on, health of a quarter of the maximum or less disappears for 32 ticks out of
    // every 64: with a maximum of 100 that starts at 25. Health above the maximum stays visible,
    // and its shade follows the sine table once in 64 ticks. The frozen figure takes precedence
    // over both.
    bool showHealth = true;
    int32_t healthShade = -8;
    if (frozen)
        healthShade = -16;
    else if (flashing && health <= (ps.maxHealth >> 2) && !(clock & 0x20))
        showHealth = false;
    else if (flashing && health > ps.maxHealth)
        healthShade = (int8_t)((SineTable[(clock & 63) * 32] >> 10) - 8);

    const int32_t *ammoIcons = altAmmoIcons();
    const int32_t w = ammoWeapon(ps);
    const int32_t current = ps.currentWeapon;
    // The count blinks in the same rhythm once a tenth of the maximum or less is left: with a
    // maximum of 200, at 20 rounds.
    const bool showAmmo = !flashing || (clock & 0x20) || (validWeapon(w) && ps.maxAmmo[w] / 10 < ps.ammo[w]);
    // The icon follows the weapon in hand, while the count follows ammoWeapon; the two differ for
    // the remote.
    const int32_t icon = validWeapon(current) ? ammoIcons[current] : -1;
    // Icons less than 50 high are drawn at half zoom and taller ones at a quarter, which keeps
    // them to a similar size on screen.
    const int32_t iconZoom = icon >= 0 && tileH(icon) < 50 ? percentOf(32768) : percentOf(16384);
    const int32_t item = ps.inventoryItem;
    const bool hasItem = item != 0 && item < ITEM_COUNT;

    if (!gt)
    {
        altTile(2, row(179), percentOf(49152), COLA, 0, 0x11a);
        if (showHealth)
            Hud_DrawAltHudNumber(40, -row(178), health, (int8_t)healthShade, 0x11a);
        altTile(62, row(175), percentOf(49152), SHIELD, 0, 0x11a);
        Hud_DrawAltHudNumber(105, -row(178), ps.inventoryAmount[1], -16, 0x11a);
        if (icon >= 0)
            altTile(57, B - 15, iconZoom, icon, 0, 0x20a, true);
        if (current != KNEE_WEAPON && validWeapon(w) && showAmmo)
            Hud_DrawAltHudNumber(-20, -row(178), ps.ammo[w], -16, 0x21a);
        if (hasItem)
        {
            altTile(129, B - 23, zFull(), InventoryIconTable[item], 0, 0x11a);
            altText(160, B - 13, "%", 6, 0x111a);
            Hud_DrawSmallNumber(-152, B - 9, Hud_GetInventoryAmount(&ps), 0x10a);
            if (item >= 3 && item <= 5)
            {
                const bool on = item == 3 ? ps.decoySprite > 0 : item == 4 ? ps.jetpackOn != 0 : ps.nightVisionOn != 0;
                if (on)
                    altText(156, B - 23, "On", 0, 0x111a);
                else
                    altText(152, B - 23, "Off", 2, 0x111a);
            }
            if (item > 5)
                altText(147, B - 23, "Auto", 2, 0x111a);
        }
        // The cards overlap like a fan, 5 units across and 2 down from one to the next, so the
        // order of drawing decides which lies on top.
        if (ps.keyBits & 0x1)
            altTile(39, B - 43, zHalf(), ACCESSCARD, 0, 0x21a, true);
        if (ps.keyBits & 0x4)
            altTile(34, B - 41, zHalf(), ACCESSCARD, 23, 0x21a, true);
        if (ps.keyBits & 0x2)
            altTile(29, B - 39, zHalf(), ACCESSCARD, 21, 0x21a, true);
        return;
    }

    // In GT the COLA tile goes with the drink amount and the JETPACK tile with the eat amount,
    // whereas the first game uses COLA for health. Both amounts are shown as they are, without the
    // limit the drink gauge applies.
    altTile(2, row(174), percentOf(10000), SPINNINGNUKEICON + 1, 0, 0x11a);
    if (showHealth)
        Hud_DrawAltHudNumber(44, -row(178), health, (int8_t)healthShade, 0x11a);
    altTile(70, row(178), percentOf(10000), COLA, 0, 0x11a);
    Hud_DrawAltHudNumber(98, -row(178), ps.drinkAmount, -8, 0x11a);
    altTile(122, row(178), percentOf(19000), JETPACK, 0, 0x11a);
    Hud_DrawAltHudNumber(175, -row(178), ps.eatAmount, -8, 0x11a);
    // The trip bomb's icon is placed 15 units higher than the others.
    if (icon >= 0)
        altTile(57, current == TRIPBOMB_WEAPON ? B - 30 : B - 15, iconZoom, icon, 0, 0x20a, true);
    if (current != KNEE_WEAPON && current != SLINGBLADE_WEAPON && validWeapon(w) && showAmmo)
        Hud_DrawAltHudNumber(-20, -row(178), ps.ammo[w], -16, 0x21a);
    if (hasItem)
    {
        altTile(106, B - 23, zHalf(), InventoryIconTable[item], 0, 0x21a, true);
        if (item <= 2)
            altText(75, B - 13, "%", 0, 0x121a);
        Hud_DrawSmallNumber(83, B - 9, Hud_GetInventoryAmount(&ps), 0x20a);
        if (item > 5)
            altText(88, B - 23, "Auto", 2, 0x121a);
    }
    if (ps.gtKeys[1])
        altTile(39, B - 43, zHalf(), ACCESSCARD, 0, 0x21a, true);
    if (ps.gtKeys[3])
        altTile(34, B - 41, zHalf(), ACCESSCARD, 23, 0x21a, true);
    if (ps.gtKeys[2])
        altTile(29, B - 39, zHalf(), ACCESSCARD, 21, 0x21a, true);
}

// Redraws the frag bar when a redraw was asked for or a player's count differs from the cached
// one. The given player's own count is not cached here; Hud_DrawStatusBar stores it when it draws
// the full bar.
void fragBarCheck(int32_t player)
{
    if (!fragGame())
        return;
    int32_t list[MAX_PLAYERS];
    int32_t n = 0;
    // Follows the linked list of players from player 0. The limit on n ends the walk even if the
    // links should form a ring.
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS && n < MAX_PLAYERS; p = g_playerListNext[p])
        list[n++] = p;
    bool redraw = g_redrawStatusBar != 0;
    if (!redraw)
        for (int32_t i = 0; i < n; i++)
            if (g_playerState[list[i]] && g_playerState[list[i]]->frags != FragCountCache[list[i]])
                redraw = true;
    // Flag 0x10 suppresses the bar, but the counts are still cached below.
    if (redraw && !(g_settings.statusBarFlags & 0x10))
        Hud_DrawFragBar();
    for (int32_t i = 0; i < n; i++)
        if (list[i] != player && g_playerState[list[i]])
            FragCountCache[list[i]] = g_playerState[list[i]]->frags;
}

} // namespace

// The flags and the tables are cleared together: with a flag left set, its table would stay zero
// and never be filled again.
void Hud_ResetTables(void)
{
    tables = StatusBarTables{};
    memset(InventoryIconTable, 0, sizeof(InventoryIconTable));
    memset(AltHudAmmoIconsFirst, 0, sizeof(AltHudAmmoIconsFirst));
    memset(AltHudAmmoIconsGt, 0, sizeof(AltHudAmmoIconsGt));
    memset(FragCountCache, 0, sizeof(FragCountCache));
}

// The view size chooses the display: below 4 nothing is drawn, at 4 the alternate or the mini HUD,
// and above 4 the full bar. An invalid or empty player slot draws nothing.
void Hud_DrawStatusBar(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player])
        return;
    const PlayerState &ps = *g_playerState[player];
    if (g_settings.r_size < 4)
        return;
    // Has to come before any drawing, since all three displays read the icon table.
    fillIcons();
    fragBarCheck(g_myPlayer);
    if (g_settings.r_size == 4)
    {
        if (g_settings.hud_althud)
            altHud(ps);
        else
            miniHud(ps);
        return;
    }
    // Cleared after fragBarCheck has read it; clearing it earlier would lose a requested redraw of
    // the frag bar.
    g_redrawStatusBar = 0;
    if (g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && g_playerState[g_myPlayer])
        FragCountCache[g_myPlayer] = g_playerState[g_myPlayer]->frags;
    fullStatusBar(ps);
}
