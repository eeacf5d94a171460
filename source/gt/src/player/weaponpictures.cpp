// The pictures of every held weapon by weapon and animation frame, for the first game and for GT and HT.
#include "weapondisplay.h"
#include "weapondisplaypriv.h"

#include "gamedef.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "playerlogic.h"
#include "spritesound.h"
#include "tilelabels.h"
#include "view.h"

#include <algorithm>
#include <climits>

namespace
{

using weapondisplay::Placement;
using weapondisplay::sinA;

// INT32_MIN lies far outside the shades passed in this code, which run from -128 to 16, so it
// cannot be mistaken for a real one. shadeOf must replace it before the cast to int8_t, which
// would cut it down to 0.
constexpr int32_t WEAPON_SHADE = INT32_MIN; // a piece at the frame's weapon shade

// The number of entries of a table.
template <class T, size_t N> constexpr int32_t countOf(const T (&)[N])
{
    return (int32_t)N;
}

// A table entry, or fallback outside the table: frames from a savegame or a peer may lie anywhere.
template <class T, size_t N> int32_t entry(const T (&table)[N], int32_t i, int32_t fallback = -1)
{
    // The range test comes first, so the table is not read for a bad index. With the hand bomb's
    // 12 entries and fallback 2, frame 15 gives 2; with the default, callers test for a result
    // below 0 and draw nothing.
    return i >= 0 && i < (int32_t)N ? (int32_t)table[i] : fallback;
}

// Places and draws the pieces of one frame; the placement is a copy that a row may shift.
struct Pieces
{
    Placement p;
    // The draw calls pass whatever scale holds at that moment, so a row that wants another size
    // must set it before its first piece.
    int32_t scale = 65536;
    int32_t edge = 0; // the alignment bit 512, unless the game definition turns it off

    explicit Pieces(const Placement &place) : p(place) { edge = (g_globalGameFlags & 1) ? 0 : 512; }

    // A fixed piece ignores weaponX but still follows halfLook. With weaponX 10 and halfLook 4, X
    // 183 lands at 189, or at 179 when fixed.
    int32_t x(int32_t X, bool fixed = false) const { return (fixed ? 0 : p.weaponX) + X - p.halfLook; }
    // gunHeight is subtracted, so a row that lowers gunHeight moves its pieces down the screen,
    // while a larger lookArc moves them down too.
    int32_t y(int32_t Y) const { return p.lookArc + Y - p.gunHeight; }
    int32_t shadeOf(int32_t shade) const { return shade == WEAPON_SHADE ? p.shade : shade; }

    // One piece by Weapon_DrawHudTile; mul 1, 2 or 4 gives the main, second or third piece's identifier.
    void hud(int32_t mul, int32_t X, int32_t Y, int32_t tile, int32_t shade = WEAPON_SHADE, int32_t orientation = 0,
             bool fixed = false) const
    {
        at(mul, x(X, fixed), y(Y), tile, shade, orientation);
    }
    // The same at a screen position worked out by the row.
    void at(int32_t mul, int32_t sx, int32_t sy, int32_t tile, int32_t shade, int32_t orientation) const
    {
        // The identifier object needs a name: it then lives until the draw call below has
        // returned, where an unnamed temporary would be gone before it. Weapon 3 with mul 2 gives
        // identifier 6.
        weapondisplay::PieceId id(p.weapon * mul);
        Weapon_DrawHudTile(sx, sy, (int16_t)tile, (int8_t)shadeOf(shade), orientation, (uint8_t)p.pal, scale);
    }
    // One piece by Weapon_DrawTile (no fading), at the given pal.
    void tile(int32_t mul, int32_t X, int32_t Y, int32_t tile, int32_t shade, int32_t orientation, int32_t pal) const
    {
        weapondisplay::PieceId id(p.weapon * mul);
        Weapon_DrawTile(x(X), y(Y), (int16_t)tile, (int8_t)shadeOf(shade), orientation, (uint8_t)pal, scale, 0);
    }
    // A jitter value: one cosmetic draw, 0 when the frame does not jitter.
    int32_t jitter(uint32_t mask) const { return p.jitter ? (int32_t)(Screen_CosmeticRandom() & mask) : 0; }
};

// ---- the first game and Tez ----

void firstKnee(Pieces &d, int32_t f)
{
    // The resting frame has no picture. Every other frame shows one: KNEE + 1 on frames 5 to 9 and
    // KNEE on the rest, with no upper limit.
    if (f == 0)
        return;
    // A placement pal of 0 counts as unset and gives way to the player's own palette.
    const int32_t pal = d.p.pal ? d.p.pal : d.p.ps->colorPalette;
    if (f >= 5 && f <= 9)
        d.tile(1, 160, 214, KNEE + 1, WEAPON_SHADE, 0, pal);
    else
        d.tile(1, 220, 250, KNEE, WEAPON_SHADE, 0, pal);
}

// Frames 0 to 4 fire, and the later ones play the reload, whose pieces are drawn fixed so that
// weaponX does not move them. Each branch relies on the earlier ones having taken the lower
// frames, so their order matters.
void firstPistol(Pieces &d, int32_t f)
{
#if THORNVEL_GL
    const bool tez = false;
#else
    // With this flag the last three reload stages end at frames 37, 43 and 49 instead of 22, 24
    // and 26. Past the last stage nothing is drawn.
    const bool tez = (GameFlags & GAMEBIT_TEZ) != 0;
#endif
    // The alignment bit only for the first game itself.
    const int32_t o = (GameFlags & GAMEBIT_BRAX) ? d.edge : 0;
    // Only frames 1 and 2 leave the resting tile; frame 2 also stands 3 units further left.
    static constexpr int32_t FIRING[5] = {0, 1, 2, 0, 0};
    if (f <= 4)
        d.hud(1, f == 2 ? 180 : 183, 244, FIRSTGUN + FIRING[f], WEAPON_SHADE, 2);
    else if (f <= 9)
        d.hud(1, 194, 230, FIRSTGUN + 4, WEAPON_SHADE, o, true);
    else if (f <= 14)
    {
        // The second piece slides down and to the left as the frame counts up, from (164, 290) on
        // frame 10 to (132, 354) on frame 14.
        d.hud(2, 244 - 8 * f, 130 + 16 * f, FIRSTGUN + 6, WEAPON_SHADE, o, true);
        d.hud(1, 224, 220, FIRSTGUN + 5, WEAPON_SHADE, o, true);
    }
    else if (f <= 19)
    {
        // The second piece now comes back up, from (154, 310) on frame 15 to (162, 278) on frame
        // 19, while the main piece stays put.
        d.hud(2, 124 + 2 * f, 430 - 8 * f, FIRSTGUN + 6, WEAPON_SHADE, o, true);
        d.hud(1, 224, 220, FIRSTGUN + 5, WEAPON_SHADE, o, true);
    }
    else if (f <= (tez ? 37 : 22))
    {
        d.hud(4, 184, 235, FIRSTGUN + 8, WEAPON_SHADE, o, true);
        d.hud(1, 224, 210, FIRSTGUN + 5, WEAPON_SHADE, o, true);
    }
    else if (f <= (tez ? 43 : 24))
    {
        d.hud(4, 164, 245, FIRSTGUN + 8, WEAPON_SHADE, o, true);
        d.hud(1, 224, 220, FIRSTGUN + 5, WEAPON_SHADE, o, true);
    }
    else if (f <= (tez ? 49 : 26))
        d.hud(1, 194, 235, FIRSTGUN + 5, WEAPON_SHADE, o, true);
}

// The poses run up to tile SHOTGUN + 6 on frames 20 to 23 and back down through + 5 and + 4 until
// frame 30, after which nothing is drawn. Each upper bound leans on the tests above it: f <= 15 is
// reached only by frames 13 to 15.
void firstShotgun(Pieces &d, int32_t f)
{
    if (f == 0 || (f >= 6 && f <= 8))
        d.hud(1, 138, 202, SHOTGUN);
    else if (f <= 2)
    {
        d.hud(2, 160, 201, SHOTGUN + 2, -128);
        d.hud(1, 138, 202, SHOTGUN);
    }
    else if (f <= 4)
    {
        // Taking 40 off gunHeight puts both pieces 40 lower, so the main piece's 220 acts as 260.
        // Only the copied placement changes, and for this frame alone.
        d.p.gunHeight -= 40;
        d.hud(2, 190, 194, SHOTGUN + 2, -128);
        d.hud(1, 170, 220, SHOTGUN + 3);
    }
    else if (f == 5 || (f >= 9 && f <= 12))
        d.hud(1, 150, 220, SHOTGUN + 3);
    else if (f <= 15)
        d.hud(1, 190, 210, SHOTGUN + 4);
    else if (f <= 19 || (f >= 24 && f <= 27))
        d.hud(1, 226, 196, SHOTGUN + 5);
    else if (f <= 23)
        d.hud(1, 232, 196, SHOTGUN + 6);
    else if (f <= 30)
        d.hud(1, 180, 206, SHOTGUN + 4);
}

void firstChaingun(Pieces &d, int32_t f)
{
    if (f == 0)
    {
        d.hud(1, 178, 233, CHAINGUN + 1);
        d.hud(2, 168, 260, CHAINGUN);
        return;
    }
    // The recoil goes into the shared placement before any piece is drawn, so all pieces move
    // together. Frame 0 has already returned without it.
    d.p.gunHeight -= sinA(128 * f) >> 12;
    // The test cannot be dropped: jitter() returns 0 when jitter is off, and the gun would then
    // stand 1 to the right. With it on, the shift runs from +1 to -2.
    if (d.p.jitter)
        d.p.weaponX += 1 - d.jitter(3);
    if (f >= 5 && f <= 11)
    {
        // One draw serves both axes, so the piece shakes along a diagonal. Calling jitter()
        // separately for x and y would move them independently.
        const int32_t j1 = d.jitter(7);
        // The integer division picks the tile: frames 5 to 8 give CHAINGUN + 5 and frames 9 to 11
        // give CHAINGUN + 6.
        d.hud(4, 136 + j1, j1 - f / 2 + 208, CHAINGUN + 5 + (f - 4) / 5);
        const int32_t j2 = d.jitter(7);
        d.hud(4, 180 + j2, j2 - f / 2 + 208, CHAINGUN + 5 + (f - 4) / 5);
    }
    // On frames 5 to 7 this third piece joins the two above. Frame 1 is still in range, as (1 - 2)
    // / 5 truncates to 0; only frame 7 reaches CHAINGUN + 6.
    if (f <= 7)
    {
        const int32_t j3 = d.jitter(7);
        d.hud(4, 158 + j3, j3 - f / 2 + 208, CHAINGUN + 5 + (f - 2) / 5);
    }
    // The tile advances every second frame, from CHAINGUN + 1 on frame 1 to CHAINGUN + 4 on frames
    // 6 and 7, then returns to the resting tile.
    d.hud(1, 178, 233, f <= 7 ? CHAINGUN + 1 + f / 2 : CHAINGUN + 1);
    d.hud(2, 168, 260, CHAINGUN);
}

void firstRpg(Pieces &d, int32_t f)
{
    // The same swing is taken from x and y, so the launcher moves diagonally. The 768 applies on
    // frame 0 as well, so the resting place depends on it.
    const int32_t s = sinA(128 * f + 768) >> 11;
    // No half look: the launcher sits still while the view turns.
    const int32_t x = d.p.weaponX + 164 - s;
    // lookArc counts twice here and halfLook is left out of x, which is why this row works out its
    // own position and calls at() instead of hud().
    const int32_t y = 2 * d.p.lookArc + 176 - d.p.gunHeight - s;
    // The second piece shares the launcher's position and is drawn before it. Its tile steps every
    // two frames: frame 1 repeats RPGGUN, and frames 6 and 7 use RPGGUN + 3.
    if (f >= 1 && f <= 7)
        d.at(2, x, y, RPGGUN + (f >> 1), WEAPON_SHADE, d.edge);
    d.at(1, x, y, RPGGUN, WEAPON_SHADE, d.edge);
}

void firstHandBomb(Pieces &d, int32_t f)
{
    if (f > 20)
        return;
    // Frames 0 to 4 use the first hand, 5 to 11 the second, and from frame 12 the fallback of 2
    // supplies the third.
    static constexpr int32_t POSE[12] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
    // The hand sinks from 260 to 310 by frame 6, rises from 310 on frame 7 to 230 on frame 11,
    // sinks again to 295 on frame 19, and stands at 250 on frame 20.
    const int32_t y = f == 0 ? 260 : f <= 6 ? 250 + 10 * f : f <= 11 ? 450 - 20 * f : f <= 19 ? 124 + 9 * f : 250;
    d.hud(1, 190, y, HANDTHROW + entry(POSE, f, 2));
}

void firstShrinker(Pieces &d, int32_t f, bool expander)
{
    const int32_t glowPal = expander ? 2 : 0;
    if (f == 0)
    {
        // meleeFrame serves as the angle that makes the shade of this piece swing around 16. The
        // piece goes through tile() so that it gets glowPal instead of the placement's pal.
        d.tile(2, 212, 258, SHRINKER + 2, 16 - (sinA(d.p.ps->meleeFrame) >> 10), 0, glowPal);
        d.hud(1, 216, 258, expander ? SHRINKER - 2 : SHRINKER);
        return;
    }
    // The shake is added to the placement, not to one piece, so both pieces below keep their
    // positions relative to each other.
    if (d.p.jitter)
    {
        d.p.weaponX += d.jitter(3);
        d.p.gunHeight += d.jitter(3);
    }
    // f & 3 cycles through four tiles, SHRINKER + 3 to SHRINKER + 6, and stays in that range for
    // any frame; frame 5 gives + 4.
    d.tile(2, 212, 258, SHRINKER + 3 + (f & 3), -32, 0, glowPal);
    d.hud(1, 216, 258, expander ? SHRINKER - 1 : SHRINKER + 1);
}

void firstDevastator(Pieces &d, int32_t f)
{
    if (f == 0)
    {
        d.hud(1, 268, 238, DEVISTATOR);
        d.hud(2, 30, 240, DEVISTATOR, WEAPON_SHADE, 4);
        return;
    }
    if (f > 6)
        return;
    // The kick is greatest on frame 3, and the tile changes from frame 4 on as the gun returns.
    static constexpr int32_t KICK[7] = {0, 4, 12, 24, 12, 4, 0};
    const int32_t e = KICK[f];
    const int32_t t = f >= 4 ? DEVISTATOR + 1 : DEVISTATOR;
    // bombHoldDelay picks the side that kicks while the other is drawn at rest. On frame 3 the
    // right gun moves to (280, 262) or the left one to (18, 264). The right gun keeps the main
    // identifier and the left the second one in both cases.
    if (d.p.ps->bombHoldDelay == 0)
    {
        d.hud(1, 268 + e / 2, 238 + e, t, -32);
        d.hud(2, 30, 240, DEVISTATOR, WEAPON_SHADE, 4);
    }
    else
    {
        d.hud(2, 30 - e / 2, 240 + e, t, -32, 4);
        d.hud(1, 268, 238, DEVISTATOR);
    }
}

void firstTripBomb(Pieces &d, int32_t f)
{
    d.p.gunHeight -= 10;
    if (f <= 3)
        d.hud(4, 150, 234, HANDHOLDINGLASER + 3);
    // The hands hold still through frame 6, then jump down by 56 on frame 7 and by 8 more on each
    // later frame.
    const int32_t drop = f >= 7 ? 8 * f : 0;
    d.hud(1, 138, 249 + drop, HANDHOLDINGLASER + (f >> 2));
    d.hud(2, 160, 249 + drop, HANDHOLDINGLASER + (f >> 2), WEAPON_SHADE, 4);
}

void firstFreeze(Pieces &d, int32_t f)
{
    const int32_t o = (GameFlags & GAMEBIT_BRAX) ? d.edge : 0;
    if (f == 0)
    {
        d.hud(1, 210, 261, FREEZE, WEAPON_SHADE, o);
        return;
    }
    if (d.p.jitter)
    {
        d.p.weaponX += d.jitter(3);
        d.p.lookArc += d.jitter(3);
    }
    // While firing, both pieces sit 16 lower. This also makes up part of the gap between the two,
    // since the piece drawn second is anchored 26 above the first.
    d.p.gunHeight -= 16;
    // The blast repeats every six frames, two frames to a tile: frames 2 and 3 give FREEZE + 4,
    // and frame 6 starts again at FREEZE + 3.
    static constexpr int32_t BLAST[6] = {0, 0, 1, 1, 2, 2};
    d.hud(2, 210, 261, FREEZE + 2, -32, o);
    d.hud(1, 210, 235, FREEZE + 3 + BLAST[f % 6], -32, o);
}

void firstRemote(Pieces &d, int32_t f)
{
    static constexpr int32_t PRESS[11] = {0, 1, 1, 2, 1, 1, 0, 0, 0, 0, 0};
    if (f <= 10)
        d.hud(1, 102, 258, HANDREMOTE + PRESS[f], WEAPON_SHADE, 0, true);
}

void drawFirstGame(Pieces &d)
{
    const int32_t f = d.p.ps->weaponFrame;
    switch (d.p.row)
    {
    case weapondisplay::ROW_KNEE:
        firstKnee(d, f);
        break;
    case weapondisplay::ROW_PISTOL:
        firstPistol(d, f);
        break;
    case weapondisplay::ROW_SHOTGUN:
        firstShotgun(d, f);
        break;
    case weapondisplay::ROW_CHAINGUN:
        firstChaingun(d, f);
        break;
    case weapondisplay::ROW_RPG:
        firstRpg(d, f);
        break;
    case weapondisplay::ROW_HANDBOMB:
        firstHandBomb(d, f);
        break;
    case weapondisplay::ROW_SHRINKER:
    case weapondisplay::ROW_GROW:
        firstShrinker(d, f, d.p.row == weapondisplay::ROW_GROW);
        break;
    case weapondisplay::ROW_DEVISTATOR:
        firstDevastator(d, f);
        break;
    case weapondisplay::ROW_TRIPBOMB:
        firstTripBomb(d, f);
        break;
    case weapondisplay::ROW_FREEZE:
        firstFreeze(d, f);
        break;
    case weapondisplay::ROW_HANDREMOTE:
        firstRemote(d, f);
        break;
    default:
        break; // rows above 11 are not the first game's
    }
}

// ---- GT and HT ----

// The anchor of a pose.
struct Anchor
{
    // These are row coordinates; Pieces::x and Pieces::y still add the sway and the look to them.
    int16_t x, y;
};

// Poses by frame, and where each pose is drawn (one table per weapon row).
constexpr int8_t GT_PAIRS[16] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
// The entries are written as sums but are plain constants: the first is (143, 256). A pose indexes
// this table and is also the offset added to the weapon's first tile, so tables and tiles must
// stay in step.
constexpr Anchor GT_KNEE_AT[8] = {{310 / 2 - 12, 300 - 44}, {342 / 2 - 12, 362 - 44}, {364 / 2 - 12, 320 - 44},
                                  {418 / 2 - 12, 268 - 44}, {350 / 2 - 12, 248 - 44}, {316 / 2 - 12, 248 - 44},
                                  {282 / 2 - 12, 277 - 44}, {288 / 2 - 12, 420 - 44}};
// Each pose lasts two frames, except pose 6 at the top of the recoil, which lasts four; the gun
// then comes down through 5, 4 and 3.
constexpr int8_t GT_PISTOL_POSE[22] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 6, 6, 6, 6, 5, 5, 4, 4, 3, 3, 0, 0};
constexpr Anchor GT_PISTOL_AT[7] = {{194 - 12, 256}, {190 - 12, 249}, {185 - 12, 248}, {208 - 12, 238},
                                    {215 - 12, 228}, {215 - 12, 218}, {216 - 12, 208}};
constexpr int16_t GT_RELOAD_Y[3] = {256, 249, 248};
constexpr int8_t GT_RELOAD_SHIFT[9] = {5, 10, 15, 20, 25, 20, 15, 10, 5};
// The shotgun's three frame tables run on into the loading poses 20 and 21.
constexpr int8_t GT_SHOTGUN_BOTH[38] = {0, 0, 1, 1, 2, 2, 3, 3,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6, 7,
                                        7, 7, 7, 8, 8, 0, 0, 20, 20, 21, 21, 21, 21, 20, 20, 20, 20, 0, 0};
constexpr int8_t GT_SHOTGUN_RELOAD[28] = {0, 0, 3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8, 8,
                                          0, 0, 20, 20, 21, 21, 21, 21, 20, 20, 20, 20, 0, 0};
constexpr int8_t GT_SHOTGUN_PLAIN[16] = {0, 0, 1, 1, 2, 2, 5, 5, 6, 6, 7, 7, 8, 8, 0, 0};
// Only poses 0 to 8 have an anchor. Poses 20 and 21 must never index this table directly.
constexpr Anchor GT_SHOTGUN_AT[9] = {{44 + 300 / 2, 315 - 64}, {44 + 300 / 2, 300 - 64}, {44 + 300 / 2, 302 - 64},
                                     {44 + 300 / 2, 305 - 64}, {44 + 300 / 2, 302 - 64}, {44 + 330 / 2, 302 - 64},
                                     {44 + 320 / 2, 303 - 64}, {44 + 310 / 2, 306 - 64}, {44 + 305 / 2, 302 - 64}};
// The launcher's and the chicken's poses: 0 at (210, 255), 1 to 3 raised, 4 to 7 reloading at the rest anchor.
constexpr int8_t GT_RPG_POSE[40] = {0, 1, 1, 2, 2, 3, 2, 3, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4,
                                    4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 0};
constexpr Anchor GT_RPG_AT[8] = {{210, 255}, {200, 250}, {200, 250}, {200, 250},
                                 {210, 255}, {210, 255}, {210, 255}, {210, 255}};
constexpr int8_t GT_SHRINKER_POSE[15] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};
// Frames 1 to 4 show the firing tile; the caller's fallback of 0 returns later frames to the
// resting tile.
constexpr int8_t GT_FREEZE_POSE[5] = {0, 1, 1, 1, 1};
constexpr int8_t GT_REMOTE_POSE[20] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5};
constexpr Anchor GT_SLING_AT[8] = {{580 / 2 + 8, 369 - 114}, {676 / 2 + 8, 363 - 114}, {310 / 2 + 8, 300 - 114},
                                   {491 / 2 + 8, 323 - 114}, {356 / 2 + 8, 371 - 114}, {210 / 2 + 8, 400 - 114},
                                   {310 / 2 + 8, 300 - 114}, {614 / 2 + 8, 440 - 114}};

void gtPistol(Pieces &d, int32_t f)
{
    d.scale = 36700;
    if (f <= 21)
    {
        const int32_t pose = GT_PISTOL_POSE[f];
        const Anchor a = GT_PISTOL_AT[pose];
        d.hud(1, a.x, a.y, FIRSTGUN + pose, pose == 0 ? WEAPON_SHADE : 0, d.edge);
        return;
    }
    if (f > 37)
        return;
    // The reload shows tile 0 on frames 22 and 23, 1 on 24 and 25, 2 on 26 to 36, and 1 again on
    // 37.
    const int32_t q = f <= 23 ? 0 : f <= 25 ? 1 : f <= 36 ? 2 : 1;
    // The gun dips to the left and back. At the deepest point, frame 32, the shift is 25, giving x
    // 207 and y 248 + 50 = 298. The frame test also keeps the index inside the nine entries.
    const int32_t e = f >= 28 && f <= 36 ? GT_RELOAD_SHIFT[f - 28] : 0;
    d.hud(1, 232 - e, GT_RELOAD_Y[q] + 2 * e, FIRSTGUNRELOAD + q, WEAPON_SHADE, d.edge);
}

void gtShotgun(Pieces &d, int32_t f)
{
    d.scale = 32768;
    const PlayerState &ps = *d.p.ps;
    // The table and its length must be switched together, since the length is what bounds the
    // frame below. shotgunBoth wins when both flags are set.
    const int8_t *table = GT_SHOTGUN_PLAIN;
    int32_t frames = countOf(GT_SHOTGUN_PLAIN);
    if (ps.shotgunBoth)
    {
        table = GT_SHOTGUN_BOTH;
        frames = countOf(GT_SHOTGUN_BOTH);
    }
    else if (ps.shotgunReload)
    {
        table = GT_SHOTGUN_RELOAD;
        frames = countOf(GT_SHOTGUN_RELOAD);
    }
    if (f >= frames)
        return;
    const int32_t pose = table[f];
    if (pose < 20)
    {
        const Anchor a = GT_SHOTGUN_AT[pose];
        d.hud(1, a.x, a.y, SHOTGUN + pose, pose == 3 || pose == 4 ? 0 : WEAPON_SHADE, d.edge);
        return;
    }
    // A loading pose sits where the gun stood eleven frames earlier.
    const Anchor a = GT_SHOTGUN_AT[table[f - 11] < 20 ? table[f - 11] : 0];
    // Looking back eleven frames stays inside the table, because loading poses start at frame 16
    // in the reload table and at 26 in the longer one. On reload frame 23 the pose looked up is 8,
    // so the anchor is (196, 238) and the line below lowers it to 298.
    int32_t y = a.y;
    if (table == GT_SHOTGUN_RELOAD && f == 23)
        y += 60;
    else if (table == GT_SHOTGUN_RELOAD && f == 24)
        y += 30;
    d.hud(1, a.x, y, SHOTGUN + pose, WEAPON_SHADE, d.edge);
    // The shells appear only with pose 21, which is frames 18 to 21 of the reload table and 28 to
    // 31 of the longer one.
    if (pose == 21)
        d.hud(2, a.x + 32, y, SHOTGUNSHELLS, WEAPON_SHADE, d.edge);
}

void gtShrinker(Pieces &d, int32_t f, bool expander)
{
    d.scale = 44040;
    if (f == 0)
    {
        d.hud(1, 216, 258, SHRINKER, WEAPON_SHADE, d.edge);
        return;
    }
    if (d.p.jitter)
    {
        d.p.weaponX += d.jitter(3);
        d.p.gunHeight += d.jitter(3);
    }
    // The expander alternates between two tiles, as f & 2 is 0 or 2: frames 2 and 3 use GROWSPARK
    // + 2, frames 4 and 5 GROWSPARK again.
    const int32_t t = expander ? GROWSPARK + (f & 2) : SHRINKER + entry(GT_SHRINKER_POSE, f, 0);
    d.hud(1, 212, 258, t, WEAPON_SHADE, d.edge);
}

void gtCarried(Pieces &d, int32_t f)
{
    const PlayerState &ps = *d.p.ps;
    const int32_t w = d.p.weapon;
    // The range test must stay ahead of the ammo lookup, which it guards. With no ammo left, the
    // row falls through to a hand that ignores the frame.
    const bool left = w >= 0 && w < 17 && ps.ammo[w] > 0;
    d.scale = 36700;
    if (left && d.p.row == weapondisplay::ROW_BOWLINGBALL)
    {
        d.scale = 32768;
        d.hud(1, 170, 224 + 8 * f, BOWLINGBALLH, WEAPON_SHADE, d.edge);
    }
    else if (left)
    {
        d.hud(1, 188, 224 + 8 * f, POWDERH, WEAPON_SHADE, d.edge);
        d.hud(2, 98, 224 + 8 * f, POWDERH, WEAPON_SHADE, d.edge | 4);
    }
    else
        d.hud(1, 170, 224, HANDTHROW + 5, WEAPON_SHADE, d.edge);
}

// HT's chicken launcher: the RPG's poses, and at rest now and then a cluck.
void htChicken(Pieces &d, int32_t f)
{
    d.scale = 36700;
    if (f == 0)
    {
        bool cluck = false;
        // The countdown is tested before the generator is touched, so no draw is spent while it
        // runs. A cluck sets it to 6, which blocks another until it is back at 0.
        if (!Game_IsNetworkGame() && g_numPlayers <= 1 && g_htCountdown == 0)
        {
            // Only seen and heard: the cosmetic generator, so the frame rate never reaches the game.
            const uint32_t r = Screen_CosmeticRandom();
            // Four bits of the draw are compared with a single value, so one outcome in sixteen
            // clucks.
            cluck = ((r >> 16) & 15) == 5;
        }
        if (cluck)
        {
            S_PlaySpriteSound(327, d.p.ps->spriteIndex);
            g_htCountdown = 6;
            d.hud(1, 210, 222, RPGGUN2 + 7, WEAPON_SHADE, d.edge);
        }
        else
            d.hud(1, 210, 225, RPGGUN2, WEAPON_SHADE, d.edge);
        return;
    }
    // Frames past the 40 entries, or below 0, give -1 and draw nothing.
    const int32_t pose = entry(GT_RPG_POSE, f);
    if (pose < 0)
        return;
    const Anchor a = GT_RPG_AT[pose];
    d.hud(1, a.x, a.y, RPGGUN2 + pose, pose == 1 ? 0 : WEAPON_SHADE, d.edge);
}

void drawGt(Pieces &d)
{
    const PlayerState &ps = *d.p.ps;
    const int32_t f = ps.weaponFrame;
    const bool ht = Game_IsHt();
    switch (d.p.row)
    {
    case weapondisplay::ROW_KNEE:
        if (f < countOf(GT_PAIRS))
        {
            d.scale = 32768;
            const int32_t pose = GT_PAIRS[f];
            d.tile(1, GT_KNEE_AT[pose].x, GT_KNEE_AT[pose].y, KNEE + pose, WEAPON_SHADE, d.edge, d.p.pal);
        }
        break;
    case weapondisplay::ROW_PISTOL:
        gtPistol(d, f);
        break;
    case weapondisplay::ROW_SHOTGUN:
        gtShotgun(d, f);
        break;
    case weapondisplay::ROW_CHAINGUN:
        d.scale = 32768;
        if (f == 0)
        {
            d.hud(1, 208, 238, CHAINGUN, WEAPON_SHADE, d.edge);
            break;
        }
        // As in the first game, the sway and the recoil go into the placement before the single
        // piece is drawn, and the jitter test keeps the constant 1 from applying when jitter is
        // off.
        d.p.gunHeight -= sinA(128 * f) >> 12;
        if (d.p.jitter)
            d.p.weaponX += 1 - d.jitter(3);
        if (f <= 7)
            d.hud(1, 208, 238, CHAINGUN + 1, 0, d.edge);
        else
            d.hud(1, 208, 238, CHAINGUN + 2, WEAPON_SHADE, d.edge);
        break;
    case weapondisplay::ROW_RPG:
    {
        d.scale = 36700;
        const int32_t pose = entry(GT_RPG_POSE, f);
        if (pose >= 0)
            d.hud(1, GT_RPG_AT[pose].x, GT_RPG_AT[pose].y, RPGGUN + pose, pose == 1 ? 0 : WEAPON_SHADE, d.edge);
        break;
    }
    case weapondisplay::ROW_HANDBOMB:
        d.scale = 36700;
        d.hud(1, 190, 260 + 9 * f, HANDTHROW, WEAPON_SHADE, d.edge);
        break;
    case weapondisplay::ROW_SHRINKER:
    case weapondisplay::ROW_GROW:
        gtShrinker(d, f, d.p.row == weapondisplay::ROW_GROW);
        break;
    case weapondisplay::ROW_DEVISTATOR:
    {
        d.scale = 47040;
        // Sway and look are halved but halfLook and gunHeight are not, which x() and y() cannot
        // express. With weaponX 20 and halfLook 4 the result is 10 + 150 - 4 = 156.
        const int32_t x = d.p.weaponX / 2 + 150 - d.p.halfLook;
        const int32_t y = d.p.lookArc / 2 + 266 - d.p.gunHeight;
        if (f == 0)
            d.at(1, x, y, DEVISTATOR + 1, WEAPON_SHADE, d.edge);
        else
            d.at(1, x, y, DEVISTATOR, 0, d.edge);
        break;
    }
    case weapondisplay::ROW_TRIPBOMB:
    case weapondisplay::ROW_BOWLINGBALL:
        gtCarried(d, f);
        break;
    case weapondisplay::ROW_FREEZE:
        d.scale = 32768;
        // From frame 5 on, the table's fallback brings back the resting tile, but still at shade
        // -32.
        if (f == 0)
            d.hud(1, 260, 215, FREEZE, WEAPON_SHADE, d.edge);
        else
            d.hud(1, 260, 215, FREEZE + entry(GT_FREEZE_POSE, f, 0), -32, d.edge);
        break;
    case weapondisplay::ROW_HANDREMOTE:
        d.scale = 36700;
        if (f < countOf(GT_REMOTE_POSE))
        {
            if (f <= 4)
            {
                // The fuse's rise is a whole word of the record: a forged one must neither overflow the sum nor
                // wrap the 16.16 screen position back onto the screen; past the clamp it is off the screen.
                const int32_t rise = (int32_t)std::clamp<int64_t>(ps.dynamiteLit, -16384, 16384);
                // With rise at its limit of 16384 the row coordinate is 16558, and 16558 * 65536
                // still fits a signed 32-bit value.
                d.hud(2, 265, 174 + rise, GTTILE1752, 0, d.edge);
            }
            d.hud(1, 290, 238, HANDTHROW + GT_REMOTE_POSE[f], WEAPON_SHADE, d.edge);
        }
        break;
    case weapondisplay::ROW_SLINGBLADE:
        // Outside HT this row draws nothing, and neither does any frame past the sixteen in the
        // pose table.
        if (ht && f < countOf(GT_PAIRS))
        {
            d.scale = 32768;
            const int32_t pose = GT_PAIRS[f];
            d.tile(1, GT_SLING_AT[pose].x, GT_SLING_AT[pose].y, SLINGBLADE + pose, WEAPON_SHADE, d.edge, d.p.pal);
        }
        break;
    case weapondisplay::ROW_CHICKEN:
        if (ht)
            htChicken(d, f);
        break;
    default:
        break; // the vehicles are drawn by the display itself; nothing above 16
    }
}

} // namespace

namespace weapondisplay
{

void drawPictures(const Placement &p)
{
    // The rows change this local object freely, and those changes end with the call, so no shift
    // or scale carries over to the next frame.
    Pieces d(p);
    if (Game_IsGt())
        drawGt(d);
    else
        drawFirstGame(d);
}

} // namespace weapondisplay
