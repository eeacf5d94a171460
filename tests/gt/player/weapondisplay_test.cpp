// The held weapon on screen: the pieces each weapon and frame draws, the weapon scale, the shared fade, the
// first game's hand overlays and drops, the HT vehicles, the scuba mask, the palette restore, and that drawing
// leaves the game alone.
#include "weapondisplayfixture.h"

#include "glrenderer.h"
#include "util.h"

#include <functional>
#include <set>

// The sound recorder of the door tests.
std::vector<std::string> &soundCalls();

namespace
{

using weapontest::describe;
using weapontest::Drawn;
using weapontest::WeaponView;

// An expected piece at a whole pixel of the 320x200 screen (hud_weaponscale 100 leaves positions alone).
struct Want
{
    // A pointer, because the tile numbers are variables that differ between the games: the number
    // is read when the piece is resolved, not when the table is built.
    const int32_t *label;
    // The offset is added to the tile number, x and y are whole pixels, and zoom 65536 is full
    // size. Angle and pal come last so that the many pieces without either can leave them out.
    int32_t offset, x, y, zoom, shade, orientation, id, angle = 0, pal = 0;
};

// Turns the table's pieces into what the recorder returns. It has to run after kind() has selected
// the game, otherwise the tile numbers of the previous case are compared. The fields change order
// on the way: the angle, last but one in Want, goes between zoom and shade.
std::vector<Drawn> resolve(const std::vector<Want> &w)
{
    std::vector<Drawn> out;
    for (const Want &p : w)
        out.push_back(
            {*p.label + p.offset, p.x << 16, p.y << 16, p.zoom, p.angle, p.shade, p.pal, p.orientation, p.id});
    return out;
}

struct PictureCase
{
    const char *name;
    int32_t game;
    // Held by address for the same reason as the tiles: its value is read for each case after the
    // game is chosen.
    const int32_t *weapon;
    int32_t frame;
    // Runs after the game, weapon and frame are set, so it can adjust the player without being
    // overwritten.
    std::function<void(PlayerState &)> setup;
    std::vector<Want> pieces;
};

// The setup for cases where the weapon and its frame are enough.
void none(PlayerState &) {}

// A resting pistol at x 195 is the offset 12 plus the weapon's own 183, and its y is 244 - 64 =
// 180. Orientation 2 is plain, 514 adds the edge bit 512, and 6 adds the vertical flip, which goes
// with angle 1024 to mirror a piece. Shades show the shared fade: the devastator's flash goes a
// quarter of the way from 0 to -32, which is -8, and the next piece a quarter of the way back,
// which is -6. An empty list means that the frame draws nothing, as beyond the end of a weapon's
// table.
TEST_F(WeaponView, EachWeaponDrawsItsPiecesByFrame)
{
    // Standing still, level view, no sway: weapon x offset 70 - 58 = 12, gun height 64.
    const PictureCase cases[] = {
        {"pistol at rest", 0x01, &PISTOL_WEAPON, 0, none, {{&FIRSTGUN, 0, 195, 180, 65536, 0, 2, 1}}},
        {"pistol fires", 0x01, &PISTOL_WEAPON, 2, none, {{&FIRSTGUN, 2, 192, 180, 65536, 0, 2, 1}}},
        {"pistol clip out, fixed x",
         0x01,
         &PISTOL_WEAPON,
         12,
         none,
         {{&FIRSTGUN, 6, 148, 258, 65536, 0, 514, 2}, {&FIRSTGUN, 5, 224, 156, 65536, 0, 514, 1}}},
        {"pistol beyond its frames", 0x01, &PISTOL_WEAPON, 27, none, {}},
        {"shotgun pump with flash: the shared fade",
         0x01,
         &SHOTGUN_WEAPON,
         3,
         none,
         {{&SHOTGUN, 2, 202, 170, 65536, -32, 2, 4}, {&SHOTGUN, 3, 182, 196, 65536, -24, 2, 2}}},
        {"chaingun at rest",
         0x01,
         &CHAINGUN_WEAPON,
         0,
         none,
         {{&CHAINGUN, 1, 190, 169, 65536, 0, 2, 3}, {&CHAINGUN, 0, 180, 196, 65536, 0, 2, 6}}},
        {"chaingun firing, paused: no jitter",
         0x01,
         &CHAINGUN_WEAPON,
         6,
         [](PlayerState &) { g_settings.pause = 1; },
         {{&CHAINGUN, 5, 148, 143, 65536, 0, 2, 12},
          {&CHAINGUN, 5, 192, 143, 65536, 0, 2, 12},
          {&CHAINGUN, 5, 170, 143, 65536, 0, 2, 12},
          {&CHAINGUN, 4, 190, 171, 65536, 0, 2, 3},
          {&CHAINGUN, 0, 180, 198, 65536, 0, 2, 6}}},
        {"rpg launch",
         0x01,
         &RPG_WEAPON,
         2,
         none,
         {{&RPGGUN, 1, 176, 112, 65536, 0, 514, 8}, {&RPGGUN, 0, 176, 112, 65536, 0, 514, 4}}},
        {"devastator at rest",
         0x01,
         &DEVISTATOR_WEAPON,
         0,
         none,
         {{&DEVISTATOR, 0, 280, 174, 65536, 0, 2, 7}, {&DEVISTATOR, 0, 42, 176, 65536, 0, 6, 14, 1024}}},
        {"devastator left barrel",
         0x01,
         &DEVISTATOR_WEAPON,
         3,
         [](PlayerState &p) { p.bombHoldDelay = 1; },
         {{&DEVISTATOR, 0, 30, 200, 65536, -8, 6, 14, 1024}, {&DEVISTATOR, 0, 280, 174, 65536, -6, 2, 7}}},
        {"remote pressed", 0x01, &HANDREMOTE_WEAPON, 3, none, {{&HANDREMOTE, 2, 102, 194, 65536, 0, 2, 10}}},
        {"remote beyond its frames", 0x01, &HANDREMOTE_WEAPON, 11, none, {}},
        {"knee invisible at rest", 0x01, &KNEE_WEAPON, 0, none, {}},
        {"knee kicks in the player's colour",
         0x01,
         &KNEE_WEAPON,
         6,
         [](PlayerState &p) { p.colorPalette = 9; },
         {{&KNEE, 1, 172, 150, 65536, 0, 2, 0, 0, 9}}},
        {"hand bomb thrown", 0x01, &HANDBOMB_WEAPON, 8, none, {{&HANDTHROW, 1, 202, 226, 65536, 0, 2, 5}}},
        {"trip bomb placed",
         0x01,
         &TRIPBOMB_WEAPON,
         2,
         none,
         {{&HANDHOLDINGLASER, 3, 162, 180, 65536, 0, 2, 32},
          {&HANDHOLDINGLASER, 0, 150, 195, 65536, 0, 2, 8},
          {&HANDHOLDINGLASER, 0, 172, 195, 65536, 0, 6, 16, 1024}}},
        {"freeze at rest", 0x01, &FREEZE_WEAPON, 0, none, {{&FREEZE, 0, 222, 197, 65536, 0, 514, 9}}},
        {"shrinker glows",
         0x01,
         &SHRINKER_WEAPON,
         0,
         none,
         {{&SHRINKER, 2, 224, 194, 65536, 16, 2, 12}, {&SHRINKER, 0, 228, 194, 65536, 0, 2, 6}}},
        {"expander fires, paused",
         0x01,
         &GROW_WEAPON,
         1,
         [](PlayerState &) { g_settings.pause = 1; },
         {{&SHRINKER, 4, 224, 194, 65536, -32, 2, 22, 0, 2}, {&SHRINKER, -1, 228, 194, 65536, 0, 2, 11}}},
        {"a row above 11 in the first game", 0x01, &BOWLINGBALL_WEAPON, 0, none, {}},

        {"GT pistol at rest", 0x40, &PISTOL_WEAPON, 0, none, {{&FIRSTGUN, 0, 194, 192, 36700, 0, 514, 1}}},
        {"GT pistol reload", 0x40, &PISTOL_WEAPON, 30, none, {{&FIRSTGUNRELOAD, 2, 229, 214, 36700, 0, 514, 1}}},
        {"GT pistol beyond its frames", 0x40, &PISTOL_WEAPON, 38, none, {}},
        {"GT shotgun shell loading",
         0x40,
         &SHOTGUN_WEAPON,
         20,
         [](PlayerState &p) { p.shotgunReload = 1; },
         {{&SHOTGUN, 21, 216, 175, 32768, 0, 514, 2}, {&SHOTGUNSHELLS, 0, 248, 175, 32768, 0, 514, 4}}},
        {"GT shotgun loading dips at frame 23",
         0x40,
         &SHOTGUN_WEAPON,
         23,
         [](PlayerState &p) { p.shotgunReload = 1; },
         {{&SHOTGUN, 20, 208, 234, 32768, 0, 514, 2}}},
        {"GT shotgun with neither flag from frame 16", 0x40, &SHOTGUN_WEAPON, 16, none, {}},
        {"GT shotgun both barrels",
         0x40,
         &SHOTGUN_WEAPON,
         5,
         [](PlayerState &p) { p.shotgunBoth = 1; },
         {{&SHOTGUN, 2, 206, 174, 32768, 0, 514, 2}}},
        {"GT chaingun, paused",
         0x40,
         &CHAINGUN_WEAPON,
         9,
         [](PlayerState &) { g_settings.pause = 1; },
         {{&CHAINGUN, 2, 220, 172, 32768, 0, 514, 3}}},
        {"GT rpg raised", 0x40, &RPG_WEAPON, 1, none, {{&RPGGUN, 1, 212, 186, 36700, 0, 514, 5}}},
        {"GT hand bomb", 0x40, &HANDBOMB_WEAPON, 3, none, {{&HANDTHROW, 0, 202, 223, 36700, 0, 514, 4}}},
        {"GT devastator at rest", 0x40, &DEVISTATOR_WEAPON, 0, none, {{&DEVISTATOR, 1, 156, 202, 47040, 0, 514, 9}}},
        {"GT trip bomb with rounds",
         0x40,
         &TRIPBOMB_WEAPON,
         1,
         [](PlayerState &p) { p.ammo[TRIPBOMB_WEAPON] = 3; },
         {{&POWDERH, 0, 200, 168, 36700, 0, 514, 8}, {&POWDERH, 0, 110, 168, 36700, 0, 518, 16, 1024}}},
        {"GT bowling ball without balls",
         0x40,
         &BOWLINGBALL_WEAPON,
         0,
         none,
         {{&HANDTHROW, 5, 182, 160, 36700, 0, 514, 12}}},
        {"GT bowling ball rolled",
         0x40,
         &BOWLINGBALL_WEAPON,
         2,
         [](PlayerState &p) { p.ammo[BOWLINGBALL_WEAPON] = 1; },
         {{&BOWLINGBALLH, 0, 182, 176, 32768, 0, 514, 12}}},
        {"GT dynamite with its fuse",
         0x40,
         &HANDREMOTE_WEAPON,
         2,
         [](PlayerState &p) { p.dynamiteLit = 3; },
         {{&GTTILE1752, 0, 277, 113, 36700, 0, 514, 20}, {&HANDTHROW, 1, 302, 174, 36700, 0, 514, 10}}},
        {"GT fuse of a forged rise stays off the screen",
         0x40,
         &HANDREMOTE_WEAPON,
         0,
         [](PlayerState &p) { p.dynamiteLit = 2147483647; },
         {{&GTTILE1752, 0, 277, 16494, 36700, 0, 514, 20}, {&HANDTHROW, 1, 302, 174, 36700, 0, 514, 10}}},
        {"GT knee kicks", 0x40, &KNEE_WEAPON, 5, none, {{&KNEE, 2, 182, 212, 32768, 0, 514, 0}}},
        {"GT freeze fires into the fade", 0x40, &FREEZE_WEAPON, 2, none, {{&FREEZE, 1, 272, 151, 32768, -8, 514, 7}}},
        {"GT has no slingblade", 0x40, &SLINGBLADE_WEAPON, 3, none, {}},
        {"HT slingblade", 0xC0, &SLINGBLADE_WEAPON, 3, none, {{&SLINGBLADE, 1, 358, 185, 32768, 0, 514, 15}}},
        {"HT chicken launcher", 0xC0, &CHICKEN_WEAPON, 5, none, {{&RPGGUN2, 3, 212, 186, 36700, 0, 514, 16}}},
        {"HT chicken at rest while its cluck counts down",
         0xC0,
         &CHICKEN_WEAPON,
         0,
         [](PlayerState &) { g_htCountdown = 3; },
         {{&RPGGUN2, 0, 222, 161, 36700, 0, 514, 16}}},
    };
    for (const PictureCase &c : cases)
    {
        kind(c.game);
        // The pause is a setting some cases switch on to stop the random jitter; it must not leak
        // into the next case, and neither may the countdown.
        g_settings.pause = 0;
        g_htCountdown = 0;
        ps().currentWeapon = (int8_t)*c.weapon;
        ps().weaponFrame = (uint8_t)c.frame;
        c.setup(ps());
        // Resolved only now, with the tile numbers of the selected game in place.
        const std::vector<Drawn> want = resolve(c.pieces);
        const std::vector<Drawn> got = frame();
        EXPECT_EQ(got, want) << c.name << "\nexpected:\n" << describe(want) << "drawn:\n" << describe(got);
        // Pieces are told apart by this identifier while a weapon is drawn. Left at another value,
        // it would mark whatever is drawn next as part of the weapon.
        EXPECT_EQ(rotatespriteUniqueId, 0) << c.name << ": the identifier is back at 0 after the frame";
        // A weapon drawn outside the view window would run over the status bar or the border of a
        // smaller view.
        for (const hudtest::TileCall &t : hudtest::calls())
            EXPECT_TRUE(t.cx1 == viewWindow.x1 && t.cy1 == viewWindow.y1 && t.cx2 == viewWindow.x2 &&
                        t.cy2 == viewWindow.y2)
                << c.name << ": pieces are clipped to the view window";
    }
    g_settings.pause = 0;
}

#if !THORNVEL_GL
TEST_F(WeaponView, TezPistolReloadsLongerWithoutTheEdgeBit)
{
    // Frame 30 is past the first game's reload; Tez's runs to 49 and its pistol takes no alignment bit.
    ps().weaponFrame = 30;
    // In the first game the pistol has nothing to draw this late, which makes the same frame a
    // clear sign of the longer table below.
    EXPECT_TRUE(frame().empty());
    kind(0x02);
    // Set again because selecting a game starts the player afresh, the weapon frame included.
    ps().weaponFrame = 30;
    EXPECT_EQ(frame(), resolve({{&FIRSTGUN, 8, 184, 171, 65536, 0, 2, 4}, {&FIRSTGUN, 5, 224, 146, 65536, 0, 2, 1}}));
    // Frame 45 is late in the reload, with one piece left; 50 is the first frame past the end.
    ps().weaponFrame = 45;
    EXPECT_EQ(frame(), resolve({{&FIRSTGUN, 5, 194, 171, 65536, 0, 2, 1}}));
    ps().weaponFrame = 50;
    EXPECT_TRUE(frame().empty());
}
#endif

// At scale 50 a piece lands halfway to its pivot, at (192, 200) for the pistol: x 100 becomes (100
// + 192) / 2 = 146 and y 150 becomes 175, both shifted by 16. With a centred pivot x is (100 +
// 160) / 2 = 130. The zoom shrinks by the same percentage, 65536 to 32768, and bit 2 is added to
// the orientation in each case.
TEST_F(WeaponView, WeaponScaleShrinksTowardThePivot)
{
    struct Case
    {
        const int32_t *weapon;
        int32_t s, x, y, orientation, scale, angle;
        // What reaches the renderer: positions in 16.16 fixed point, since a scaled piece seldom
        // falls on a whole pixel.
        int32_t wantX, wantY, wantZoom, wantOrientation, wantAngle;
    };
    const Case cases[] = {
        {&PISTOL_WEAPON, 100, 100, 150, 0, 65536, 0, 6553600, 9830400, 65536, 2, 0},
        {&PISTOL_WEAPON, 50, 100, 150, 0, 65536, 0, 9568256, 11468800, 32768, 2, 0},
        // Each product is divided on its own, truncating toward zero.
        {&PISTOL_WEAPON, 10, 100, 150, 0, 65536, 0, 11979981, 12779520, 6553, 2, 0},
        {&PISTOL_WEAPON, 10, -7, 150, 0, 36700, 0, 11278746, 12779520, 3670, 2, 0},
        // 0x40000 centres the pivot and is removed.
        {&PISTOL_WEAPON, 50, 100, 150, 0x40000, 65536, 0, 8519680, 11468800, 32768, 2, 0},
        // The devastator and the trip bomb always pivot on the centre and pass the bit on.
        {&DEVISTATOR_WEAPON, 50, 100, 150, 0x40000, 65536, 0, 8519680, 11468800, 32768, 0x40002, 0},
        {&TRIPBOMB_WEAPON, 50, 100, 150, 0, 65536, 0, 8519680, 11468800, 32768, 2, 0},
        // A vertical flip turns the piece half round: mirrored left to right.
        {&PISTOL_WEAPON, 100, 100, 150, 4, 65536, 10, 6553600, 9830400, 65536, 6, 1034},
    };
    for (const Case &c : cases)
    {
        clear();
        g_settings.hud_weaponscale = c.s;
        // The pivot is picked by the weapon being displayed, not by the tile, so the state has to
        // be set before a direct call.
        g_weaponDisplay.displayedWeapon = *c.weapon;
        // Tile 77, shade 3 and pal 4 are arbitrary and have to come through unchanged, whatever
        // the scale.
        Weapon_DrawTile(c.x, c.y, 77, 3, c.orientation, 4, c.scale, c.angle);
        ASSERT_EQ(hudtest::calls().size(), 1u);
        const hudtest::TileCall &t = hudtest::calls()[0];
        EXPECT_EQ(t.x, c.wantX) << "scale " << c.s << " x " << c.x;
        EXPECT_EQ(t.y, c.wantY) << "scale " << c.s << " y " << c.y;
        EXPECT_EQ(t.zoom, c.wantZoom) << "scale " << c.s;
        EXPECT_EQ(t.orientation, c.wantOrientation) << "orientation " << c.orientation;
        EXPECT_EQ(t.angle, c.wantAngle);
        EXPECT_EQ(t.tile, 77);
        EXPECT_EQ(t.shade, 3);
        EXPECT_EQ(t.pal, 4);
    }
}

TEST_F(WeaponView, WholeFramesFollowTheWeaponScale)
{
    // The pistol at rest, (195, 180) at full scale, pivoting on (192, 200).
    const struct
    {
        // At 50 the point is (193.5, 190), halfway between rest and pivot. At 10 it is 19.5 +
        // 172.8 = 192.3 across and 18 + 180 = 198 down.
        int32_t s, x, y;
    } cases[] = {{100, 195 << 16, 180 << 16}, {50, 12681216, 12451840}, {10, 12602573, 12976128}};
    for (const auto &c : cases)
    {
        g_settings.hud_weaponscale = c.s;
        const std::vector<Drawn> got = frame();
        ASSERT_EQ(got.size(), 1u) << "scale " << c.s;
        EXPECT_EQ(got[0].x, c.x) << "scale " << c.s;
        EXPECT_EQ(got[0].y, c.y) << "scale " << c.s;
    }
}

// The fade lives in g_weaponDisplay, outside the single piece, so the order of the draw calls
// decides the shades. The lists below are therefore one running story: the falling one starts at
// the 24 where the rising one ended.
TEST_F(WeaponView, FadeMemoryIsSharedByEveryPiece)
{
    // Draws the same piece n times and collects the shades. The record of calls is cleared each
    // time, so entry 0 is the latest piece, while the fade memory is left to run on.
    auto shades = [&](int32_t target, int32_t pal, int n)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < n; i++)
        {
            clear();
            Weapon_DrawHudTile(0, 0, 1, (int8_t)target, 0, (uint8_t)pal, 65536);
            out.push_back(hudtest::calls()[0].shade);
        }
        return out;
    };
    // Rising: a quarter of the gap, then single steps.
    EXPECT_EQ(shades(24, 0, 12), (std::vector<int32_t>{6, 10, 13, 15, 17, 18, 19, 20, 22, 23, 24, 24}));
    // Falling: a quarter of the gap each time.
    EXPECT_EQ(shades(-32, 0, 12), (std::vector<int32_t>{10, -1, -9, -15, -20, -23, -26, -28, -29, -30, -31, -32}));
    // A new non-zero pal jumps to its target; the same pal fades again.
    g_weaponDisplay.fadeShade = 0;
    // Palette 3 was not in use before, so there is nothing sensible to fade from and the shade is
    // 20 at once. On the next call the palette is known, and 20 falls by a quarter to 15.
    EXPECT_EQ(shades(20, 3, 1), std::vector<int32_t>{20});
    EXPECT_EQ(shades(0, 3, 1), std::vector<int32_t>{15});
    EXPECT_EQ(g_weaponDisplay.fadePal, 3);

    // A flash piece at -32 leaves the next piece of the frame starting from the faded value.
    g_weaponDisplay = WeaponDisplayState{};
    ps().currentWeapon = (int8_t)FREEZE_WEAPON;
    ps().weaponFrame = 2;
    // Paused, so no random jitter is involved and the two shades depend on the fade alone: 0 to
    // -32 gives -8, and the remaining 24 give another -6.
    g_settings.pause = 1;
    const std::vector<Drawn> got = frame();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].shade, -8);
    EXPECT_EQ(got[1].shade, -14) << "the second piece continues the fade toward -32";
    g_settings.pause = 0;
}

// Each case changes one condition of an otherwise normal player and asks whether anything is drawn
// at all. The odd numbers at the end stand for damaged state, which has to lead to an empty frame
// and not to a read outside the tables.
TEST_F(WeaponView, NothingDrawnThroughACameraOrForTheDead)
{
    struct Case
    {
        const char *name;
        int32_t game;
        std::function<void()> setup;
        bool drawn;
    };
    // The settings' camera sprite uses -1 for none, so 0 is a real sprite and hides the weapon.
    // Third person hides it in the first game but not in GT, and a dead player with pal 1 still
    // sees one.
    const Case cases[] = {
        {"alive", 0x01, [] {}, true},
        {"looking through a camera", 0x01, [&] { ps().cameraSprite = 3; }, false},
        {"the settings' camera sprite", 0x01, [] { g_settings.cameraSprite = 0; }, false},
        {"first game in third person", 0x01, [&] { ps().thirdPerson = 1; }, false},
        {"GT in third person", 0x40, [&] { ps().thirdPerson = 1; }, true},
        {"dead", 0x01, [&] { sprite().extra = 0; }, false},
        {"dead with pal 1", 0x01,
         [&]
         {
             sprite().extra = 0;
             sprite().palnum = 1;
         },
         true},
        {"a sprite index outside the sprites", 0x01, [&] { ps().spriteIndex = 16384; }, false},
        {"a weapon number from a forged record", 0x01, [&] { ps().currentWeapon = 100; }, false},
        {"a negative weapon number", 0x01, [&] { ps().currentWeapon = -5; }, false},
        {"a weapon number past the weapons", 0x01, [&] { ps().currentWeapon = 20; }, false},
        {"a lowered weapon number past the weapons", 0x40, [&] { ps().lastWeapon = 17; }, false},
        {"GT frame far outside the tables", 0x40, [&] { ps().weaponFrame = 250; }, false},
    };
    for (const Case &c : cases)
    {
        kind(c.game);
        // Put back for each case, because the camera case changes a setting and not the player.
        g_settings.cameraSprite = -1;
        // Runs after kind(), which would otherwise wipe out the change.
        c.setup();
        EXPECT_EQ(!frame().empty(), c.drawn) << c.name;
    }
    g_settings.cameraSprite = -1;
}

TEST_F(WeaponView, PlacementFollowsSwayLookAndLanding)
{
    // Sway off: exactly 70 - (weaponShiftX + 58), never a bob.
    ps().weaponShiftX = 5;
    // A sway value that must have no effect while the setting is off.
    ps().weaponSway = 300;
    std::vector<Drawn> got = frame();
    ASSERT_EQ(got.size(), 1u);
    // 70 - (5 + 58) = 7, to which the pistol adds its own 183.
    EXPECT_EQ(got[0].x, (7 + 183) << 16);
    EXPECT_EQ(got[0].y, (244 - 64) << 16);

    // Sway on: the base x swings and the gun bobs; the raise, the look and the landing move it too.
    g_settings.cl_weaponsway = 1;
    ps().weaponShiftX = 0;
    ps().weaponSway = 256;
    ps().weaponRaise = 3;
    ps().lookAngle = -40;
    ps().hardLanding = 2;
    // The sway of 256 is halved to 128 for the table. The cosine there divided by 1536 is 9, so
    // the base x is 61; the sine shifted by 10 gives a bob of 6.
    const int32_t baseX = 70 - SineTable[128 + 512] / 1536;
    const int32_t bob = std::abs(SineTable[128] >> 10);
    // Pins both terms to plain numbers, so a changed sine table fails here and not in the longer
    // sums below.
    EXPECT_EQ(baseX, 61);
    EXPECT_EQ(bob, 6);
    got = frame();
    ASSERT_EQ(got.size(), 1u);
    // Look arc 40 / 9 = 4, half look -20; gun height 80 - 9 - 6 - 16.
    EXPECT_EQ(got[0].x, (baseX - 58 + 183 + 20) << 16);
    EXPECT_EQ(got[0].y, (4 + 244 - (80 - 9 - bob - 16)) << 16);

    // GT: x repeat 9 is neither small nor shrunk there.
    kind(0x40);
    g_settings.cl_weaponsway = 1;
    ps().weaponSway = 100;
    // In the first game a player this small would see bare hands; here the pistol must still
    // appear.
    sprite().xsize = 9;
    got = frame();
    ASSERT_EQ(got.size(), 1u);
    // The sway of 100 is looked up at 50: the base x becomes 60 and the bob 2, so the pistol
    // stands at x 184 and y 178.
    const int32_t gtBaseX = 70 - SineTable[50 + 512] / 1536;
    EXPECT_EQ(got[0].x, (gtBaseX - 58 + 182) << 16);
    EXPECT_EQ(got[0].y, (256 - (80 - std::abs(SineTable[50] >> 10))) << 16);
    g_settings.cl_weaponsway = 0;
}

// The first game takes the sprite's shade up to 24 and ignores the mark on the sector. GT uses 16
// in a marked sector whatever the sprite's shade, so 40 and -20 both end there.
TEST_F(WeaponView, WeaponShadeFollowsTheSpriteAndGtShadeMarks)
{
    const struct
    {
        int32_t game, spriteShade;
        bool marked;
        int32_t want;
    } cases[] = {
        {0x01, 10, false, 10}, {0x01, 40, false, 24}, {0x01, -20, true, -20},
        {0x40, 10, false, 10}, {0x40, 40, true, 16},  {0x40, -20, true, 16},
    };
    for (const auto &c : cases)
    {
        kind(c.game);
        sprite().shade = (int8_t)c.spriteShade;
        // Sector 0 is the one the player stands in. The mark is global, which is why it is cleared
        // after the loop.
        g_sectorShadeMark[0] = c.marked;
        // A fade memory already at the target shows the shade itself.
        g_weaponDisplay.fadeShade = c.want;
        const std::vector<Drawn> got = frame();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].shade, c.want) << "game " << c.game << " sprite shade " << c.spriteShade;
    }
    // Leaves the sector unmarked for the tests that follow.
    g_sectorShadeMark[0] = 0;
}

// While lastWeapon names a weapon, that one is drawn instead of the current one, sinking by the
// square of the raise: 4 gives 16, so y is 202 - (64 - 16) = 154.
TEST_F(WeaponView, TheLoweredOldWeaponIsShownDuringAChange)
{
    ps().currentWeapon = (int8_t)PISTOL_WEAPON;
    ps().lastWeapon = (int8_t)SHOTGUN_WEAPON;
    ps().weaponRaise = 4;
    std::vector<Drawn> got = frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tile, SHOTGUN);
    EXPECT_EQ(got[0].y, (202 - (64 - 16)) << 16);
    // The identifier and the displayed weapon follow the old weapon too; the scale's pivot depends
    // on the latter.
    EXPECT_EQ(got[0].id, SHOTGUN_WEAPON);
    EXPECT_EQ(g_weaponDisplay.displayedWeapon, SHOTGUN_WEAPON);
}

TEST_F(WeaponView, FirstGameHandOverlays)
{
    // The horizon term: (100 << 16) rounds to 100, >> 4 is 6.
    struct Case
    {
        const char *name;
        std::function<void(PlayerState &)> setup;
        std::vector<Want> pieces;
    };
    // The end button, knuckles, tip and key card take the weapon's place, while the stomping knee
    // and the quick kick are drawn before it and leave it visible. Counters beyond their range
    // either keep the last size, as the fist does, or fall back to the weapon, as the knuckles do.
    // A sprite index of 20000 gives a key card without the switch's colour.
    const Case cases[] = {
        {"end button, count 8", [](PlayerState &p) { p.endButtonCounter = 8; }, {{&FIST, 0, 214, 171, 65536, 0, 2, 0}}},
        {"end button beyond 32 keeps the smallest zoom",
         [](PlayerState &p) { p.endButtonCounter = 40; },
         {{&FIST, 0, 190, 216, 40920, 0, 2, 0}}},
        {"knuckles",
         [](PlayerState &p) { p.knuckleCounter = 6; },
         {{&CRACKKNUCKLES, 2, 160, 174, 65536, 0, 6, 0, 1024}}},
        {"knuckles past their table: the weapon",
         [](PlayerState &p) { p.knuckleCounter = 22; },
         {{&FIRSTGUN, 0, 195, 180, 65536, 0, 2, 1}}},
        {"tipping", [](PlayerState &p) { p.tipCounter = 1; }, {{&TIP, 1, 170, 230, 65536, 0, 2, 201}}},
        {"tipping over: nothing but the drops", [](PlayerState &p) { p.tipCounter = 21; }, {}},
        {"key card of a forged sprite index",
         [](PlayerState &p)
         {
             p.accessCounter = 5;
             p.accessSprite = 20000;
         },
         {{&HANDHOLDINGACCESS, 0, 149, 176, 65536, 0, 6, 200, 1024}}},
        {"key card in the switch's colour",
         [](PlayerState &p)
         {
             p.accessCounter = 12;
             p.accessSprite = 7;
             spriteArray[7].palnum = 23;
         },
         {{&HANDHOLDINGLASER, 1, 143, 152, 65536, 0, 2, 200, 0, 23}}},
        {"stomping knee, then the weapon",
         [](PlayerState &p)
         {
             p.kneeCounter = 3;
             p.colorPalette = 10;
         },
         {{&KNEE, 0, 97, 242, 65536, 0, 6, 0, 1024, 10}, {&FIRSTGUN, 0, 195, 180, 65536, 0, 2, 1}}},
        {"quick kick, then the weapon",
         [](PlayerState &p) { p.quickKickTimer = 5; },
         {{&KNEE, 1, 156, 150, 65536, 0, 6, 100, 1024}, {&FIRSTGUN, 0, 195, 180, 65536, 0, 2, 1}}},
    };
    for (const Case &c : cases)
    {
        kind(0x01);
        c.setup(ps());
        const std::vector<Drawn> want = resolve(c.pieces);
        const std::vector<Drawn> got = frame();
        EXPECT_EQ(got, want) << c.name << "\nexpected:\n" << describe(want) << "drawn:\n" << describe(got);
        EXPECT_EQ(rotatespriteUniqueId, 0) << c.name;
    }
    // GT has none of them.
    kind(0x40);
    // Both counters are set, one of the replacing kind and one of the added kind, and still a
    // single pistol is expected.
    ps().endButtonCounter = 8;
    ps().quickKickTimer = 5;
    const std::vector<Drawn> got = frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tile, FIRSTGUN);
}

// At x repeat 30 the first game shows two fists in place of the weapon, the second one mirrored by
// the flip bit and half a turn.
TEST_F(WeaponView, AShrunkPlayerSeesBareHands)
{
    sprite().xsize = 30;
    std::vector<Drawn> got = frame();
    EXPECT_EQ(got, resolve({{&FIST, 0, 262, 290, 65536, 0, 2, 0}, {&FIST, 0, 52, 232, 65536, 0, 6, 0, 1024}}));
    // Walking swings them; the jetpack stops the swing.
    sprite().velx = 800;
    // Drawn for its effect on the phase: a speed of 800 moves it by an eighth, 100.
    frame();
    EXPECT_EQ(g_weaponDisplay.shrunkPhase, 100);
    ps().jetpackOn = 1;
    // The speed is unchanged, so a phase that stays at 100 can only be due to the jetpack.
    frame();
    EXPECT_EQ(g_weaponDisplay.shrunkPhase, 100);
    // GT counts a player shrunk only below x repeat 8.
    kind(0x40);
    sprite().xsize = 30;
    got = frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tile, FIRSTGUN);
}

// Covers the settings of r_drawweapon other than the normal 1: 2 shows the weapon's pickup sprite
// as an icon and 0 shows no weapon. The icon follows hud_scale, so 50 halves its zoom to 32768.
TEST_F(WeaponView, IconModeNoWeaponModeAndTheDrops)
{
    g_settings.r_drawweapon = 2;
    ps().currentWeapon = (int8_t)SHOTGUN_WEAPON;
    ps().weaponRaise = 2;
    g_settings.hud_scale = 50;
    EXPECT_EQ(frame(), (std::vector<Drawn>{{SHOTGUNSPRITE, 160 << 16, 184 << 16, 32768, 0, 0, 0, 2, 0}}));
    ps().currentWeapon = (int8_t)GROW_WEAPON;
    ASSERT_EQ(frame().size(), 1u);
    EXPECT_EQ(hudtest::calls()[0].tile, GROWSPRITEICON);
    ps().currentWeapon = (int8_t)KNEE_WEAPON;
    EXPECT_TRUE(frame().empty()) << "no icon for the knee";

    // r_drawweapon 0: no weapon, but the drops still run down the screen; a forged count stops at 64.
    g_settings.r_drawweapon = 0;
    ps().currentWeapon = (int8_t)PISTOL_WEAPON;
    ps().screenDropTimer = 3;
    ps().screenDropCount = 200;
    // The second drop gets a position of its own, so its place in the list can be checked along
    // with the formula.
    ps().screenDropX[1] = 100;
    ps().screenDropY[1] = 20;
    // The turning input shifts the drops sideways by half its whole part, the 3 in the expected x.
    input.turning = 6 << 16;
    std::vector<Drawn> got = frame();
    ASSERT_EQ(got.size(), 64u);
    for (const Drawn &d : got)
        EXPECT_EQ(d.tile, LOOGIE);
    const Drawn want = {LOOGIE,
                        (100 + (SineTable[256] >> 10) - 3) << 16,
                        (20 + 200 - 12) << 16,
                        4096 + 512 * 4 - 256,
                        256 - (std::abs(SineTable[128]) >> 5),
                        0,
                        0,
                        2,
                        0};
    // In numbers the second drop is at x 100 + 11 - 3 = 108 and y 208, with zoom 5888 and angle
    // 256 - 195 = 61.
    EXPECT_EQ(got[1], want) << describe({got[1]});
    EXPECT_EQ(hudtest::calls()[1].cx2, xdim - 1) << "the drops are clipped to the whole screen";
    // GT draws no drops.
    kind(0x40);
    // Set again after the change of game, so that an empty frame can't be mistaken for a pistol
    // that is merely missing.
    g_settings.r_drawweapon = 0;
    ps().screenDropTimer = 3;
    ps().screenDropCount = 2;
    EXPECT_TRUE(frame().empty());
    g_settings.r_drawweapon = 1;
}

TEST_F(WeaponView, ScubaMask)
{
    // Gives the tiles known sizes, from which the mask's positions are worked out. It is a
    // function because the tile number changes with the game and the sizes have to be set again
    // for the new one.
    auto sizes = []
    {
        tileSizes[SCUBAMASK] = {80, 60};
        tileSizes[SCUBAMASK + 3] = {20, 30};
        tileSizes[SCUBAMASK + 4] = {40, 50};
    };
    ps().scubaOn = 1;
    int32_t mask = SCUBAMASK;
    sizes();
    clear();
    Player_DrawScubaMask();
    // The mask is one half drawn twice, the second time flipped: 43 and 277 lie equally far from
    // the edges of the 320 wide screen, and 140 is 200 less the tile's height of 60.
    EXPECT_EQ(drawn(), (std::vector<Drawn>{{mask, 43 << 16, 140 << 16, 65536, 0, 0, 0, 0x12, 0},
                                           {mask, 277 << 16, 140 << 16, 65536, 1024, 0, 0, 0x16, 0}}));
#if THORNVEL_GL
    // The OpenGL renderer draws the left half once more, a pixel to the right, under the usual one.
    renderMode = 3;
    clear();
    Player_DrawScubaMask();
    // Reset before the checks, since a failed ASSERT leaves the test at once and would keep the
    // OpenGL mode on.
    renderMode = 0;
    ASSERT_EQ(hudtest::calls().size(), 3u);
    EXPECT_EQ(hudtest::calls()[0].x, 44 << 16);
    EXPECT_EQ(hudtest::calls()[1].x, 43 << 16);
#endif
    // The hands' floor tint: the sector's floor pal unless the palette code marks it as not tinting.
    sectorArray[0].floorpalnum = 8;
    clear();
    Player_DrawScubaMask();
    EXPECT_EQ(hudtest::calls()[0].pal, 8);
    // Flag 1 on palette 8 switches the tint off without touching the sector, and a player outside
    // the map gets no tint either.
    shadeTableFlags[8] = 1;
    EXPECT_EQ(Player_SectorFloorPal(&ps()), 0);
    ps().sector = -1;
    EXPECT_EQ(Player_SectorFloorPal(&ps()), 0);

    kind(0x40);
    ps().scubaOn = 1;
    // Read again, as the tile number now belongs to the other game.
    mask = SCUBAMASK;
    sizes();
    // A quarter of the 2048-step sine circle, where the bob is at its largest, 16384 >> 10 = 16.
    totalclock.ticks = 512;
    clear();
    Player_DrawScubaMask();
    const int32_t bob = SineTable[512] >> 10;
    // The positions come from the sizes above: the mask is centred by half its 80 by 60, and the
    // pieces of 40 by 50 sit at 320 - 40 and 200 - 50. 0x200 and 0x400 on top of the plain
    // orientation are the two edge bits. The y of -1 is multiplied out because shifting a negative
    // number left was not defined in older C++.
    const std::vector<Drawn> gt = {{mask, (305 - 40) << 16, (200 - 30 + bob) << 16, 49152, 0, 0, 0, 0x212, 0},
                                   {mask + 4, 280 << 16, 150 << 16, 65536, 0, 0, 0, 0x412, 0},
                                   {mask + 4, 40 << 16, 150 << 16, 65536, 1024, 0, 0, 0x416, 0},
                                   {mask + 3, 35 << 16, -1 * 65536, 65536, 0, 0, 0, 0x412, 0},
                                   {mask + 3, 285 << 16, 200 << 16, 65536, 1024, 0, 0, 0x412, 0}};
    EXPECT_EQ(drawn(), gt) << describe(drawn());
    // The game definition's bit 0 drops the edge bits from every piece.
    g_globalGameFlags = 1;
    clear();
    Player_DrawScubaMask();
    for (const hudtest::TileCall &t : hudtest::calls())
        EXPECT_EQ(t.orientation & (512 | 1024), 0);
    g_globalGameFlags = 0;
    ps().scubaOn = 0;
    clear();
    Player_DrawScubaMask();
    EXPECT_TRUE(hudtest::calls().empty());
    totalclock.ticks = 0;
}

// The same bit that strips the scuba mask does so for the weapon: 514 without 512 leaves 2.
TEST_F(WeaponView, EdgeBitsFollowTheGameDefinition)
{
    kind(0x40);
    g_globalGameFlags = 1;
    EXPECT_EQ(frame()[0].orientation, 2);
    g_globalGameFlags = 0;
    EXPECT_EQ(frame()[0].orientation, 514);
}

TEST_F(WeaponView, RestorePalette)
{
    // Palette 9 borrows the table of palette 0 for the test, so that it exists whatever has been
    // loaded; its own pointer is put back at the end.
    uint8_t *const saved = basePalettes[9];
    basePalettes[9] = basePalettes[0];
    g_settings.brightness = 44;
    ps().viewPalette = 9;
    // Both values are set to something other than -1, so the -1 found afterwards is known to come
    // from the call.
    g_restorePalette = 0;
    g_crosshairLastKey = 5;
    Player_RestorePalette(0);
    EXPECT_EQ(paletteNumber, 9);
    // The brightness setting counts in quarters: 44 / 4 = 11.
    EXPECT_EQ(paletteBrightness, 11);
    EXPECT_EQ(g_restorePalette, -1);
    EXPECT_EQ(g_crosshairLastKey, -1);
    Player_RestorePalette(1);
    EXPECT_EQ(paletteNumber, 0) << "a tint above 7 becomes the normal palette with flag 1";
    ps().viewPalette = 2;
    basePalettes[2] = basePalettes[0];
    Player_RestorePalette(1);
    // A tint of 7 or less is kept even with flag 1.
    EXPECT_EQ(paletteNumber, 2);
    basePalettes[2] = nullptr;
    basePalettes[9] = saved;
    // Returns the current palette to the normal one for later tests.
    paletteSetCurrent(0, 0, 0);
}

// The vehicles are drawn as one piece whose tile, shade and angle follow the frame, the lean and
// the surface. On the bike the lean counts five times, -3 giving -15 and, wrapped, 2032; on the
// boat it is the angle itself.
TEST_F(WeaponView, HtVehicles)
{
    kind(0xC0);
    ps().currentWeapon = (int8_t)MOTORCYCLE_WEAPON;
    ps().onMotorcycle = 1;
    ps().vehicleLean = -3;
    sprite().shade = 40;
    // At rest: the weapon shade, capped at 24; the lean's angle wraps below 0.
    EXPECT_EQ(frame(), resolve({{&MOTOHIT, 0, 160, 174, 34816, 24, 2, MOTORCYCLE_WEAPON, 2047 - 15}}));
    ps().weaponFrame = 1;
    std::vector<Drawn> got = frame();
    ASSERT_EQ(got.size(), 1u);
    // With one player the firing bars are picked at random, so either tile is right.
    EXPECT_TRUE(got[0].tile == MOTOHIT + 1 || got[0].tile == MOTOHIT + 2);
    EXPECT_EQ(got[0].shade, 0);
    ps().weaponFrame = 2;
    EXPECT_EQ(frame()[0].tile, MOTOHIT);
    g_numPlayers = 2;
    EXPECT_EQ(frame()[0].tile, MOTOHIT + 2) << "with more players the frame picks the bars";
    g_numPlayers = 1;

    ps().onMotorcycle = 0;
    ps().onBoat = 1;
    ps().currentWeapon = (int8_t)BOAT_WEAPON;
    ps().vehicleLean = 2;
    ps().weaponFrame = 5;
    // A firing boat is drawn at shade -96 and the sprite's shade plays no part. At frame 9 on land
    // it is at rest again, and 40 is capped at 24 as on the bike.
    EXPECT_EQ(frame(), resolve({{&BOATHIT, 6, 160, 171, 66048, -96, 2, BOAT_WEAPON, 2}}));
    ps().notOnWater = 1;
    ps().vehicleLean = 0;
    ps().weaponFrame = 9;
    EXPECT_EQ(frame(), resolve({{&BOATHIT, 0, 160, 170, 66048, 24, 2, BOAT_WEAPON, 0}}));
    ps().vehicleLean = -1;
    ps().weaponFrame = 2;
    EXPECT_EQ(frame()[0].tile, BOATHIT + 7);
}

TEST_F(WeaponView, JitterOnlyWhileTheGameRuns)
{
    ps().currentWeapon = (int8_t)CHAINGUN_WEAPON;
    ps().weaponFrame = 3;
    // Draws 64 frames and counts the different x positions of the chaingun's body, which is the
    // last piece but one. One position means no jitter; more than one, that the random shake is
    // running.
    auto distinctBodies = [&]()
    {
        std::set<int32_t> xs;
        for (int i = 0; i < 64; i++)
        {
            const std::vector<Drawn> got = frame();
            xs.insert(got[got.size() - 2].x);
        }
        return xs.size();
    };
    EXPECT_GT(distinctBodies(), 1u) << "the running game shakes the chaingun";
    g_settings.pause = 1;
    EXPECT_EQ(distinctBodies(), 1u) << "paused";
    g_settings.pause = 0;
    ps().modeFlags |= PLAYERMODE_MENU;
    EXPECT_EQ(distinctBodies(), 1u) << "menu open";
    // Each condition is lifted before the next is tried, so one that fails to stop the jitter
    // can't hide behind another.
    ps().modeFlags &= (uint8_t)~PLAYERMODE_MENU;
    sprite().palnum = 1;
    EXPECT_EQ(distinctBodies(), 1u) << "pal 1";
    EXPECT_EQ(frame()[0].pal, 1);
}

// The launcher clucks by chance while it is drawn. That chance comes from a generator of its own,
// because drawing happens at a different rate on each machine and must not disturb the game's
// random numbers.
TEST_F(WeaponView, TheChickenCluckIsSeenAndHeardButNotPlayed)
{
    kind(0xC0);
    ps().currentWeapon = (int8_t)CHICKEN_WEAPON;
    soundCalls().clear();
    // A fixed seed makes the cosmetic chance the same on each run, so the 400 frames are a
    // repeatable trial.
    Screen_SeedCosmeticRandom(1234);
    const uint32_t seed = g_randomSeed = 12345;
    int clucks = 0;
    for (int i = 0; i < 400 && g_htCountdown == 0; i++)
    {
        const std::vector<Drawn> got = frame();
        if (got[0].tile == RPGGUN2 + 7)
            clucks++;
    }
    // The loop ends once the countdown starts, so a second cluck would mean a frame that showed
    // one without starting it.
    EXPECT_EQ(clucks, 1);
    EXPECT_EQ(g_htCountdown, 6);
    EXPECT_EQ(soundCalls(), std::vector<std::string>{"play 327 @5"});
    EXPECT_EQ(g_randomSeed, seed) << "the gameplay generator is never drawn";
    // Counting down, the launcher just rests.
    EXPECT_EQ(frame()[0].tile, RPGGUN2);
    g_htCountdown = 0;
}

// The map, the sprite lists and the players, as the game keeps them between tics.
uint32_t gameStateHash()
{
    // Chains the checksums by passing each result into the next, so one number covers all the
    // arrays and a change anywhere alters it. The arrays are taken whole, unused entries included,
    // which also catches a write outside the live objects. crc32MakeTables has to run first.
    uint32_t h = crc32OfBuffer(sectorArray, sizeof(Sector) * MAX_SECTORS, 0);
    h = crc32OfBuffer(wallArray, sizeof(Wall) * MAX_WALLS, h);
    h = crc32OfBuffer(spriteArray, sizeof(Sprite) * MAX_SPRITES, h);
    h = crc32OfBuffer(&spriteLists, sizeof(spriteLists), h);
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        if (g_playerState[p])
            h = crc32OfBuffer(g_playerState[p], sizeof(PlayerState), h);
    return crc32OfBuffer(&g_randomSeed, sizeof(g_randomSeed), h);
}

// Drawing has to read the game and never write it. Each pose turns on a different group of pieces,
// among them the overlays, the bare hands and the vehicles, and runs a thousand frames between two
// checksums.
TEST_F(WeaponView, DrawingThousandsOfFramesLeavesTheGameAlone)
{
    crc32MakeTables();
    struct Pose
    {
        int32_t game;
        const int32_t *weapon;
        std::function<void(PlayerState &)> setup;
    };
    const Pose poses[] = {
        {0x01, &CHAINGUN_WEAPON, [](PlayerState &) {}},
        {0x01, &PISTOL_WEAPON,
         [](PlayerState &p)
         {
             p.screenDropTimer = 4;
             p.screenDropCount = 10;
             p.quickKickTimer = 3;
             p.scubaOn = 1;
         }},
        {0x01, &SHRINKER_WEAPON, [](PlayerState &) { spriteArray[5].xsize = 20; }},
        {0x40, &SHOTGUN_WEAPON, [](PlayerState &p) { p.shotgunBoth = 1; }},
        {0xC0, &MOTORCYCLE_WEAPON,
         [](PlayerState &p)
         {
             p.onMotorcycle = 1;
             p.vehicleLean = 4;
         }},
        {0xC0, &BOAT_WEAPON, [](PlayerState &p) { p.onBoat = 1; }},
    };
    g_randomSeed = 0xC0FFEE;
    for (const Pose &pose : poses)
    {
        kind(pose.game);
        ps().currentWeapon = (int8_t)*pose.weapon;
        pose.setup(ps());
        // Sway is on so that the code that swings the weapon takes part as well.
        g_settings.cl_weaponsway = 1;
        // Taken after the pose is set up, so the setup's own changes are in both checksums.
        const uint32_t before = gameStateHash();
        for (int i = 0; i < 1000; i++)
        {
            // Walks through frames 0 to 39 again and again, past the end of the shorter tables
            // too.
            ps().weaponFrame = (uint8_t)(i % 40);
            clear();
            Weapon_DisplayWeapon();
            Player_DrawScubaMask();
            // The seed is cheap to compare and is looked at in each frame, which names the frame
            // that drew from it; the full checksum waits until the pose is done.
            ASSERT_EQ(g_randomSeed, 0xC0FFEEu) << "pose " << (&pose - poses) << " frame " << i;
        }
        // The frame number was the test's own doing; everything else is as before.
        ps().weaponFrame = 0;
        EXPECT_EQ(gameStateHash(), before) << "pose " << (&pose - poses);
    }
    g_settings.cl_weaponsway = 0;
}

} // namespace
