// The weapon display: placement of the held weapon, the first game's hand overlays and spit drops, the HT
// vehicles, the scuba mask, the two piece drawers, the hands' floor tint and the palette restore.
#include "weapondisplay.h"
#include "weapondisplaypriv.h"

#include "baselayer.h"
#include "frame.h"
#include "gamedef.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "glrenderer.h"
#include "grpinfo.h"
#include "hud.h"
#include "mapfile.h"
#include "maprecords.h"
#include "network.h"
#include "palette.h"
#include "playerlogic.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "view.h"

#include <cstdlib>

// Draws the viewed player's first-person layer. Weapon_DisplayWeapon gathers a Frame with its
// Placement from the player and its sprite, then tries the paths in order: action hands, quick
// kick, vehicle, shrunk hands, and last the pickup icon or the weapon pictures. The pieces mostly
// go through Weapon_DrawTile, which scales them about a pivot chosen from
// g_weaponDisplay.displayedWeapon, so that field has to be set before a frame's first piece. The
// scuba mask uses the same function and so depends on the weapon number left by the last display
// call. The player record is read through const pointers; what changes between frames is kept in
// g_weaponDisplay.
WeaponDisplayState g_weaponDisplay;

namespace weapondisplay
{

int32_t sinA(int32_t a)
{
    // The mask wraps any angle into the 2048 table entries, negatives included: -1 reads entry
    // 2047 and 2560 reads entry 512. Callers can therefore pass growing phases without reducing
    // them first.
    return SineTable[a & 2047];
}

int32_t weaponRow(int32_t weapon)
{
    // The map has room for 32, but only the 17 weapon numbers have rows: the rest would read as the knee.
    return weapon >= 0 && weapon <= 16 ? WeaponIdMap[weapon] : -1;
}

} // namespace weapondisplay

namespace
{

using weapondisplay::PieceId;
using weapondisplay::Placement;
using weapondisplay::sinA;

// The hand tables of the first game's overlays, indexed by their counters.
constexpr int32_t KNUCKLE_FRAMES[11] = {0, 1, 2, 2, 3, 3, 3, 2, 2, 1, 0};
constexpr int32_t HAND_DIP[22] = {0,    -8,   -16,  -32,  -64,  -84, -108, -108, -108, -108, -108,
                                  -108, -108, -108, -108, -108, -96, -72,  -64,  -32,  -16,  0};
constexpr int32_t KNEE_DIP[12] = {0, -8, -16, -32, -64, -84, -108, -108, -108, -72, -32, -8};

// The tip's and the key card's dip at their count.
int32_t handDip(int32_t t)
{
    return t >= 0 && t < 22 ? HAND_DIP[t] : 0;
}

PlayerState *viewedPlayer(void)
{
    if (g_viewPlayer < 0 || g_viewPlayer >= MAX_PLAYERS)
        return nullptr;
    // The slot itself may hold null, so callers test the result rather than the player number.
    return g_playerState[g_viewPlayer];
}

const Sprite *spriteOf(const PlayerState *ps)
{
    return ps->spriteIndex >= 0 && ps->spriteIndex < MAX_SPRITES ? &spriteArray[ps->spriteIndex] : nullptr;
}

// A 16.16 value to whole units, halves away from zero.
int32_t roundWhole(int64_t v)
{
    // Negative values are mirrored first because a plain shift rounds toward minus infinity:
    // -98304 (-1.5) gives -2 here, while (v + 32768) >> 16 would give -1.
    return v >= 0 ? (int32_t)((v + 32768) >> 16) : -(int32_t)((-v + 32768) >> 16);
}

void drawClipped(int32_t x, int32_t y, int32_t zoom, int32_t angle, int32_t tile, int32_t shade, int32_t pal,
                 int32_t orientation)
{
    // Takes x and y already in 16.16 and bypasses hud_weaponscale and the pivot, unlike
    // Weapon_DrawTile, which takes whole units.
    Screen_DrawTile(x, y, zoom, (int16_t)angle, (int16_t)tile, (int8_t)shade, (uint8_t)pal, orientation, 0, 0,
                    viewWindow.x1, viewWindow.y1, viewWindow.x2, viewWindow.y2);
}

// What one frame's first-person drawing works from.
struct Frame
{
    Placement place;
    const PlayerState *ps = nullptr;
    const Sprite *sprite = nullptr;
    int32_t turn = 0;    // the tic's turn in whole units
    int32_t horizon = 0; // (horizon - horizonOffset) in whole units, >> 4
    int32_t handPal = 0; // pal 1 for a pal-1 sprite, else the floor tint
    int32_t health = 0;
};

// The first game's spit drops running down the screen.
void drawScreenDrops(const Frame &f)
{
    if (Game_IsGt())
        return;
    const PlayerState &ps = *f.ps;
    const int32_t t = ps.screenDropTimer;
    if (t == 0)
        return;
    // The count is a byte of the record; the drop arrays hold 64.
    const int32_t count = ps.screenDropCount < 64 ? ps.screenDropCount : 64;
    for (int32_t i = 0; i < count; i++)
    {
        // In 64 bits, since the sum is multiplied by 65536 below. The drop also shifts by half the
        // turn against the view's motion.
        const int64_t x = (int64_t)ps.screenDropX[i] + (sinA(64 * (t + i)) >> 10) + ((-f.turn) >> 1);
        // A smaller timer puts the drop lower: t = 50 leaves it at screenDropY, t = 10 puts it 160
        // units below that.
        const int64_t y = (int64_t)ps.screenDropY[i] + 200 - 4 * t;
        // This comes to 4096 + 512 * t + 256 * i, so later drops are larger: t = 10 and i = 2 give
        // 9728.
        const int32_t zoom = 4096 + 512 * (t + i) - 256 * i;
        const int32_t angle = 256 - (std::abs(sinA(32 * (t + i))) >> 5);
        Screen_DrawTile((int32_t)(uint32_t)(uint64_t)(x * 65536), (int32_t)(uint32_t)(uint64_t)(y * 65536), zoom,
                        (int16_t)angle, (int16_t)LOOGIE, 0, 0, 2, 0, 0, 0, 0, xdim - 1, ydim - 1);
    }
}

// The first game's special-action hands; true when they replace the weapon for this frame.
bool drawActionHands(const Frame &f)
{
    const PlayerState &ps = *f.ps;
    const Placement &p = f.place;
    const int32_t dip = p.lookArc - 8 * ps.hardLanding;
    const int32_t turnX = f.turn >> 5;
    // The order of these tests is the priority when several counters run at once, because the
    // first one that matches returns.
    if (ps.endButtonCounter >= 1)
    {
        const int32_t c = ps.endButtonCounter;
        // The ramps up to count 32 end where the fixed values take over, so nothing jumps at 33: a
        // is 2560, which wraps to 512, b is 4864, which wraps to 768, and x0 is 190.
        const int32_t a = c <= 32 ? 64 * c + 512 : 512;
        const int32_t b = c <= 32 ? 128 * (c + 6) : 768;
        const int32_t x0 = c <= 32 ? 222 - c : 190;
        int32_t zoom = 65536 - 4 * sinA(a);
        zoom = zoom < 40920 ? 40920 : zoom > 90612 ? 90612 : zoom;
        drawClipped((x0 + turnX) << 16, ((sinA(b) >> 9) + 194 + p.lookArc) << 16, zoom, 0, FIST, p.shade, f.handPal, 2);
        return true;
    }
    // The halved counter indexes KNUCKLE_FRAMES, so counts 1 to 21 cover its 11 entries; 22 would
    // read past the end and is left out here.
    if (ps.knuckleCounter > 0 && (ps.knuckleCounter >> 1) <= 10 && f.health > 0)
    {
        Weapon_DrawTile(160 + turnX - p.halfLook, dip + 180 - f.horizon,
                        (int16_t)(CRACKKNUCKLES + KNUCKLE_FRAMES[ps.knuckleCounter >> 1]), (int8_t)p.shade, 0x40004,
                        (uint8_t)f.handPal, 65536, 0);
        return true;
    }
    if (ps.tipCounter)
    {
        const int32_t t = ps.tipCounter;
        if (t <= 20)
        {
            PieceId id(201);
            // The tile is TIP + 1 up to count 10 (16 >> 4 is 1) and TIP from 11 to 20 (15 >> 4 is
            // 0).
            Weapon_DrawTile(170 + turnX - p.halfLook, dip + handDip(t) / 2 + 240 - f.horizon,
                            (int16_t)(TIP + ((26 - t) >> 4)), (int8_t)p.shade, 0x40000, (uint8_t)f.handPal, 65536, 0);
        }
        // Returns true past count 20 as well, so the weapon stays hidden with nothing drawn until
        // the counter is back at 0.
        return true;
    }
    if (ps.accessCounter)
    {
        const int32_t a = ps.accessCounter;
        if (a <= 16 && f.health > 0)
        {
            PieceId id(200);
            // Only a real sprite index lends its pal; a stale or forged value does not.
            const int32_t s = ps.accessSprite;
            const int32_t pal = s >= 0 && s < MAX_SPRITES ? spriteArray[s].palnum : 0;
            const int32_t x = 170 + turnX - p.halfLook + handDip(a) / 4;
            const int32_t y = p.lookArc + handDip(a) - 8 * ps.hardLanding + 266 - f.horizon;
            // Up to 10 the hand holds the card. After that a >> 3 picks the tile: counts 11 to 15
            // give HANDHOLDINGLASER + 1 and 16 gives + 2.
            if (a <= 10)
                Weapon_DrawTile(x, y, (int16_t)HANDHOLDINGACCESS, (int8_t)p.shade, 0x40004, (uint8_t)pal, 65536, 0);
            else
                Weapon_DrawTile(x, y, (int16_t)(HANDHOLDINGLASER + (a >> 3)), (int8_t)p.shade, 0x40000, (uint8_t)pal,
                                65536, 0);
        }
        return true;
    }
    // Unlike the hands above, the knee does not return true: the caller goes on and draws the
    // weapon after it in the same frame.
    if (ps.kneeCounter >= 1 && ps.kneeCounter <= 11 && f.health > 0)
    {
        const int32_t e = KNEE_DIP[ps.kneeCounter];
        const int32_t pal = f.handPal ? f.handPal : ps.colorPalette;
        Weapon_DrawTile(105 + turnX - p.halfLook + e / 4, p.lookArc + e - 8 * ps.hardLanding + 280 - f.horizon,
                        (int16_t)KNEE, (int8_t)p.shade, 0x40004, (uint8_t)pal, 65536, 0);
    }
    return false;
}

// The first game's quick kick, drawn over the weapon.
void drawQuickKick(const Frame &f)
{
    const PlayerState &ps = *f.ps;
    const Placement &p = f.place;
    if ((ps.quickKickTimer == 0 && ps.lastQuickKick == 0) || g_settings.r_drawweapon != 1)
        return;
    const int32_t pal = f.handPal ? f.handPal : ps.colorPalette;
    PieceId id(100);
    // Counts the kick forward from a timer that holds what is left: timers 8 down to 2 give 6 to
    // 12, the extended leg. With the timer at 0 and lastQuickKick still set, q is 14 and the bent
    // knee is drawn.
    const int32_t q = 14 - ps.quickKickTimer;
    if (q >= 6 && q <= 12)
        Weapon_DrawTile(p.weaponX + 144 - p.halfLook, p.lookArc + 214 - p.gunHeight, (int16_t)(KNEE + 1),
                        (int8_t)p.shade, 0x40004, (uint8_t)pal, 65536, 0);
    else
        Weapon_DrawTile(p.weaponX + 80 - p.halfLook, p.lookArc + 250 - p.gunHeight, (int16_t)KNEE, (int8_t)p.shade,
                        0x40004, (uint8_t)pal, 65536, 0);
}

// An angle of the vehicles' lean, 2047 added below 0.
int32_t leanAngle(int32_t a)
{
    return a < 0 ? a + 2047 : a;
}

// HT: the motorcycle's handle bars or the boat's bow.
void drawVehicle(const Frame &f)
{
    const PlayerState &ps = *f.ps;
    const Placement &p = f.place;
    const int32_t frame = ps.weaponFrame;
    const int32_t x = 160 - p.halfLook;
    // Lives until the function returns, so both the early return of the motorcycle and the boat's
    // path restore the previous identifier.
    PieceId id(p.weapon);
    if (ps.onMotorcycle)
    {
        int32_t tile = MOTOHIT;
        int32_t shade = 0;
        // Frame 0 is the bike at rest and takes the weapon shade; the firing frames stay at shade
        // 0. In a network game frames 1 to 4 step through the tiles in order, without the random
        // choice made below.
        if (frame == 0)
            shade = p.shade;
        else if (Game_IsNetworkGame() || g_numPlayers > 1)
            tile = frame <= 4 ? MOTOHIT + frame : MOTOHIT;
        else if (frame == 1 || frame == 4)
        {
            // The bars' shake is only seen: the cosmetic generator, so the frame rate never reaches the game.
            const uint32_t r = Screen_CosmeticRandom();
            // Frame 1 shows MOTOHIT + 1 or + 2, frame 4 shows + 4 or + 5; frames 2 and 3 keep the
            // resting tile.
            tile = MOTOHIT + frame + ((r >> 16) & 1);
        }
        Weapon_DrawTile(x, 174, (int16_t)tile, (int8_t)shade, 0x40002, (uint8_t)f.handPal, 34816,
                        leanAngle(5 * ps.vehicleLean));
        return;
    }
    // The band picks the column and the sign of the lean picks the table: frame 5 is band 2, and
    // with a negative lean the tile is BOATHIT + 8.
    const int32_t band = frame >= 1 && frame <= 3 ? 1 : frame >= 4 && frame <= 6 ? 2 : 0;
    static constexpr int32_t LEFT[3] = {1, 5, 6}, LEVEL[3] = {0, 3, 4}, RIGHT[3] = {2, 7, 8};
    const int32_t k = ps.vehicleLean > 0 ? LEFT[band] : ps.vehicleLean == 0 ? LEVEL[band] : RIGHT[band];
    const int32_t y = ps.notOnWater ? 170 : 170 + (frame >> 2);
    Weapon_DrawTile(x, y, (int16_t)(BOATHIT + k), (int8_t)(band ? -96 : p.shade), 0x40002, (uint8_t)f.handPal, 66048,
                    leanAngle(ps.vehicleLean));
}

// A shrunk player's two bare hands, swinging with walking speed.
void drawShrunkHands(Frame &f)
{
    Placement &p = f.place;
    int32_t lookArc = p.lookArc;
    if (!f.ps->jetpackOn)
    {
        // The phase advances once per drawn frame by an eighth of the sprite's velocity, so a
        // velocity of 64 adds 8. With the jetpack on, the hands keep their last phase.
        g_weaponDisplay.shrunkPhase += f.sprite->velx >> 3;
        lookArc += 32 - (f.sprite->velx >> 3);
    }
    const int32_t s = sinA(g_weaponDisplay.shrunkPhase);
    // The two hands use the same sine with opposite signs, so they move apart and together; bit 4
    // on the second one mirrors the tile.
    Weapon_DrawTile(p.weaponX + (s >> 10) + 250 - p.halfLook, lookArc + 258 - std::abs(s >> 8), (int16_t)FIST,
                    (int8_t)p.shade, 0, (uint8_t)f.handPal, 65536, 0);
    Weapon_DrawTile(p.weaponX - (s >> 10) + 40 - p.halfLook, lookArc + 200 + std::abs(s >> 8), (int16_t)FIST,
                    (int8_t)p.shade, 4, (uint8_t)f.handPal, 65536, 0);
}

// r_drawweapon 2: the weapon's pickup picture.
void drawWeaponIcon(const Frame &f)
{
    const Placement &p = f.place;
    if (p.weapon < 0 || p.weapon > 16 || p.row == weapondisplay::ROW_KNEE)
        return;
    int32_t tile;
    if (!Game_IsGt() && p.row == weapondisplay::ROW_GROW)
        tile = GROWSPRITEICON;
    else if (p.weapon < WEAPON_PICKUP_COUNT)
        tile = WeaponPickupTiles[p.weapon];
    else
        return; // the pickup table has no row for the sequel's later weapons
    // The square pushes the icon down for either sign of weaponRaise: 10 gives y 280, below the
    // 200 line screen, and 0 gives the resting 180.
    const int32_t r = f.ps->weaponRaise;
    const int32_t zoom = (int32_t)((int64_t)g_settings.hud_scale * 65536 / 100);
    drawClipped(160 << 16, (180 + r * r) << 16, zoom, 0, tile, 0, 0, 2);
}

} // namespace

int32_t Player_SectorFloorPal(const PlayerState *ps)
{
    if (!ps || ps->sector < 0 || ps->sector >= MAX_SECTORS)
        return 0;
    const int32_t pal = sectorArray[ps->sector].floorpalnum;
    // A palette with shade table flags gives no tint, just like a sector out of range.
    return shadeTableFlags[pal] ? 0 : pal;
}

void Weapon_DrawTile(int32_t x, int32_t y, int16_t tile, int8_t shade, int32_t orientation, uint8_t pal, int32_t scale,
                     int32_t angle)
{
    const int32_t w = g_weaponDisplay.displayedWeapon;
    const int32_t row = weapondisplay::weaponRow(w);
    int32_t pivot = 192;
    // The two rows listed here pivot on the screen's centre whatever the caller asks. For the
    // others bit 0x40000 requests that pivot and is cleared before drawing.
    if (row == weapondisplay::ROW_DEVISTATOR || row == weapondisplay::ROW_TRIPBOMB)
        pivot = 160;
    else if (orientation & 0x40000)
    {
        pivot = 160;
        orientation &= ~0x40000;
    }
    const int64_t s = g_settings.hud_weaponscale;
    const int64_t px = (int64_t)pivot * 65536, py = (int64_t)200 * 65536;
    // Scales about the pivot and the bottom edge, so a smaller weapon stays anchored there: at
    // scale 50 with pivot 160, x = 320 moves to 240 and y = 200 stays. At 100 nothing moves.
    const int64_t sx = px - px * s / 100 + ((int64_t)x * 65536) * s / 100;
    const int64_t sy = py - py * s / 100 + ((int64_t)y * 65536) * s / 100;
    const int64_t zoom = (int64_t)scale * s / 100;
    // Bit 4 flips the tile vertically; the added half turn makes that a left-right mirror.
    if (orientation & 4)
        angle += 1024;
    Screen_DrawTile((int32_t)(uint32_t)(uint64_t)sx, (int32_t)(uint32_t)(uint64_t)sy, (int32_t)zoom, (int16_t)angle,
                    tile, shade, pal, orientation | 2, 0, 0, viewWindow.x1, viewWindow.y1, viewWindow.x2,
                    viewWindow.y2);
}

void Weapon_DrawHudTile(int32_t x, int32_t y, int16_t tile, int8_t shade, int32_t orientation, uint8_t pal,
                        int32_t scale)
{
    WeaponDisplayState &m = g_weaponDisplay;
    const int32_t target = shade;
    // Three cases: already at the target, a jump when the pal changes to another nonzero one, and
    // otherwise a step of a quarter of the way.
    if (m.fadeShade == target)
    {
    }
    else if (pal != 0 && pal != m.fadePal)
        m.fadeShade = target;
    else
    {
        // From 0 toward 16 the first step gives 4. Close to the target the quarter rounds to 0, so
        // the last units are forced: 14 goes to 15, then to 16. Going down, the shift rounds away
        // from zero and arrives without that help.
        const int32_t n = m.fadeShade + ((target - m.fadeShade) >> 2);
        const uint32_t d = (uint32_t)(target - n);
        m.fadeShade = (d >> 2) ? n : (d >> 1) ? n + 1 : target;
    }
    m.fadePal = pal;
    Weapon_DrawTile(x, y, tile, (int8_t)m.fadeShade, orientation, pal, scale, 0);
}

void Weapon_DisplayWeapon(void)
{
    const PlayerState *ps = viewedPlayer();
    if (!ps || ps->cameraSprite >= 0 || g_settings.cameraSprite >= 0)
        return;
    const bool gt = Game_IsGt();
    if (!gt && ps->thirdPerson)
        return;
    const Sprite *sprite = spriteOf(ps);
    // A player without health gets no weapon or hands, unless the sprite has pal 1.
    if (!sprite || (sprite->extra < 1 && sprite->palnum != 1))
        return;

    Frame f;
    f.ps = ps;
    f.sprite = sprite;
    f.health = sprite->extra;
    f.handPal = sprite->palnum == 1 ? 1 : Player_SectorFloorPal(ps);
    const InputRecord *input = g_player[g_viewPlayer].input;
    f.turn = input ? roundWhole(input->turning) : 0;
    f.horizon = roundWhole((int64_t)ps->horizon - ps->horizonOffset) >> 4;

    Placement &p = f.place;
    p.ps = ps;
    p.shade = sprite->shade > 24 ? 24 : sprite->shade;
    // A marked sector fixes the shade at 16, replacing the capped sprite shade above.
    if (gt && ps->sector >= 0 && ps->sector < MAX_SECTORS && g_sectorShadeMark[ps->sector])
        p.shade = 16;
    p.lookArc = std::abs((int32_t)ps->lookAngle) / 9;
    p.halfLook = ps->lookAngle >> 1;
    const int32_t r = ps->weaponRaise;
    int32_t baseX = 70;
    if (g_settings.cl_weaponsway)
    {
        const int32_t h = ps->weaponSway;
        baseX = 70 - sinA((h >> 1) + 512) / 1536;
        const int32_t small = gt ? 8 : 32;
        // A shrunk sprite bobs eight times as fast as a full-sized one and twice as high.
        const int32_t bob = sprite->xsize < small ? std::abs(sinA(4 * h) >> 9) : std::abs(sinA(h >> 1) >> 10);
        // weaponRaise 0 is the weapon fully up. It enters squared, so 10 lowers it by 100 and -9
        // by 81.
        p.gunHeight = 80 - r * r - bob;
    }
    else
        p.gunHeight = 64 - r * r;
    p.weaponX = baseX - (ps->weaponShiftX + 58);
    p.gunHeight -= ps->hardLanding * 8;
    // While lastWeapon is set, that weapon is shown in place of the current one; -1 means no
    // change is under way.
    p.weapon = ps->lastWeapon >= 0 ? ps->lastWeapon : ps->currentWeapon;
    // Must come before the first piece, because Weapon_DrawTile takes its pivot from this weapon.
    g_weaponDisplay.displayedWeapon = p.weapon;
    p.row = weapondisplay::weaponRow(p.weapon);

    if (!gt)
    {
        if (drawActionHands(f))
        {
            drawScreenDrops(f);
            return;
        }
        drawQuickKick(f);
    }
    if (Game_IsHt() && (ps->onMotorcycle || ps->onBoat))
    {
        drawVehicle(f);
        return;
    }
    if (sprite->xsize < (gt ? 8 : 40))
    {
        drawShrunkHands(f);
        drawScreenDrops(f);
        return;
    }
    if (g_settings.r_drawweapon == 2)
        drawWeaponIcon(f);
    else if (g_settings.r_drawweapon == 1)
    {
        if (sprite->palnum == 1)
            p.pal = 1;
        else
        {
            p.pal = Player_SectorFloorPal(ps);
            const PlayerState *local = g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : ps;
            // Jitter stops while the game is paused or the local player has a menu open. A pal-1
            // sprite skips this and keeps the default of false.
            p.jitter = g_settings.pause == 0 && !(local && (local->modeFlags & PLAYERMODE_MENU));
        }
        weapondisplay::drawPictures(p);
    }
    drawScreenDrops(f);
}

void Player_DrawScubaMask(void)
{
    const PlayerState *ps = viewedPlayer();
    if (!ps || !ps->scubaOn)
        return;
    const Sprite *sprite = spriteOf(ps);
    const int32_t pal = sprite && sprite->palnum == 1 ? 1 : Player_SectorFloorPal(ps);
    auto width = [](int32_t t) { return t >= 0 && t < TILE_COUNT ? (int32_t)tileSizes[t].x : 0; };
    auto height = [](int32_t t) { return t >= 0 && t < TILE_COUNT ? (int32_t)tileSizes[t].y : 0; };
    if (!Game_IsGt())
    {
        const int32_t h = height(SCUBAMASK);
#if THORNVEL_GL
        if (renderMode == 3)
            Weapon_DrawTile(44, 200 - h, (int16_t)SCUBAMASK, 0, 0x40012, (uint8_t)pal, 65536, 0);
#endif
        // The halves sit 117 units either side of the centre at 160; the second is the first
        // mirrored by bit 4.
        Weapon_DrawTile(43, 200 - h, (int16_t)SCUBAMASK, 0, 0x40012, (uint8_t)pal, 65536, 0);
        Weapon_DrawTile(277, 200 - h, (int16_t)SCUBAMASK, 0, 0x40016, (uint8_t)pal, 65536, 0);
        return;
    }
    // The edge alignment bits, unless the game definition turns them off.
    const int32_t edges = (g_globalGameFlags & 1) ? ~(512 | 1024) : ~0;
    const int32_t glass = SCUBAMASK, rim = SCUBAMASK + 4, strap = SCUBAMASK + 3;
    Weapon_DrawTile(305 - width(glass) / 2, 200 - height(glass) / 2 + (sinA(totalclock.ticks) >> 10), (int16_t)glass, 0,
                    0x40212 & edges, (uint8_t)pal, 49152, 0);
    Weapon_DrawTile(320 - width(rim), 200 - height(rim), (int16_t)rim, 0, 0x40412 & edges, (uint8_t)pal, 65536, 0);
    Weapon_DrawTile(width(rim), 200 - height(rim), (int16_t)rim, 0, 0x40416 & edges, (uint8_t)pal, 65536, 0);
    Weapon_DrawTile(35, -1, (int16_t)strap, 0, 0x40412 & edges, (uint8_t)pal, 65536, 0);
    // The second strap is the first turned half round, placed so that the x positions, 35 and 285,
    // add up to the screen width of 320.
    Weapon_DrawTile(285, 200, (int16_t)strap, 0, 0x40412 & edges, (uint8_t)pal, 65536, 1024);
}

void Player_RestorePalette(int32_t flag)
{
    const PlayerState *ps = viewedPlayer();
    if (!ps)
        return;
    int32_t p = ps->viewPalette;
    if (flag == 1 && p > 7)
        p = 0;
    paletteSetCurrent((g_settings.brightness >> 2) & 255, p, 0);
    // Both are worked out afresh on the next frame.
    g_restorePalette = -1;
    g_crosshairLastKey = -1;
}
