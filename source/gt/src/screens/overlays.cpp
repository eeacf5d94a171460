// The frame's overlays: tints, help pictures, camera frame, weapon, map, HUD, texts, crosshair, menus and fade.
#include "overlays.h"

#include "actordata.h"
#include "baselayer.h"
#include "cache.h"
#include "changecount.h"
#include "consolecmds.h"
#include "control.h"
#include "fix16.h"
#include "netinput.h"
#include "frame.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "hooks.h"
#include "hud.h"
#include "interp.h"
#include "levels.h"
#include "levelsetup.h"
#include "levelstate.h"
#include "mainloop.h"
#include "mapfile.h"
#include "maprecords.h"
#include "menuinput.h"
#include "menus.h"
#include "netcontrol.h"
#include "network.h"
#include "palette.h"
#include "cheats.h"
#include "playerlogic.h"
#include "render2d.h"
#include "rts.h"
#include "screentext.h"
#include "settings.h"
#include "sounds.h"
#include "soundvoices.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "view.h"
#include "weapondisplay.h"
#include "world.h"

#if THORNVEL_GL
#include "glrenderer.h"
#include "glsetup.h"
#include "hightile.h"
#endif

#include <cstdio>
#include <cstring>

// Draws what lies over the 3D view, in a fixed order that Screen_DrawFrameOverlays sets. The
// frame's tints are summed first and become a palette fade at the very end, after the weapon or
// camera frame, map, HUD, texts and menus have been drawn. A help picture ends the frame early, so
// the later steps do not run under it. Two players matter throughout: the viewed one supplies the
// picture, while the local one supplies the keys and the menu and typing modes. g_overlayState
// carries the cloud timer, the put-off palette request and the active fade from one frame to the
// next.
OverlayState g_overlayState;
uint8_t g_showLevelName = 1;
int32_t g_gtSpecialLevel = 0;
ScreenTextPrinter Screen_PrintText = renderPrintText;

namespace
{

constexpr int32_t GAMEFUNC_SHOW_SCORES = 53;
constexpr int32_t NO_LEVEL_SLOT = MAXVOLUMES * MAXLEVELS; // volume * 64 + level at or past this names no level

// An index out of range gives null and an empty slot is passed on as it is, so callers test the
// result before use.
PlayerState *playerAt(int32_t p)
{
    return p >= 0 && p < MAX_PLAYERS ? g_playerState[p] : nullptr;
}

bool firstGame(void)
{
    return !Game_IsGt();
}

// Not hosting a network game and fewer than two players.
bool singlePlayer(void)
{
    return !g_netServerHost && g_numPlayers < 2;
}

bool demoPlaying(void)
{
    return g_settings.demoMode == 2;
}

bool validSector(int32_t s)
{
    // Both limits are needed: sectorCount bounds the loaded map, MAX_SECTORS the arrays.
    return s >= 0 && s < sectorCount && s < MAX_SECTORS;
}

void markSeen(int32_t s)
{
    // One bit for each sector: sector 13 is bit 5 of byte 1. The caller has already checked the
    // number.
    automapSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7));
}

int32_t roundWhole(int32_t v)
{
    // Rounds 16.16 to the nearest whole number, halves away from zero: 1.5 gives 2 and -1.5 gives
    // -2. The negative side divides because a shift rounds down and would turn -1.0, less the
    // half, into -2. The 64-bit sum keeps values near the int32 limits from overflowing.
    return v >= 0 ? (int32_t)(((int64_t)v + 32768) >> 16) : (int32_t)(((int64_t)v - 32768) / 65536);
}

int32_t tileHeight(int32_t tile)
{
    return tile >= 0 && tile < MAX_TILES ? tileSizes[tile].y : 0;
}

// The level's name, null when the map table has none (or the slot is out of the table).
const char *levelName(int32_t volume, int32_t level)
{
    // The level needs its own limit: a level of MAXLEVELS in volume 0 would otherwise land on the
    // first slot of volume 1.
    if (volume < 0 || level < 0 || level >= MAXLEVELS)
        return nullptr;
    const int32_t slot = volume * MAXLEVELS + level;
    if (slot >= NO_LEVEL_SLOT)
        return nullptr;
    return g_levels[slot].name;
}

bool userMapRunning(void)
{
    // A user map occupies episode 0, level 7, so the flag counts only while that slot is the
    // current one.
    return g_levelState.userMapFlag && g_settings.episode == 0 && g_settings.level == 7;
}

const char *volumeName(int32_t volume)
{
    return volume >= 0 && volume < MAXVOLUMES ? g_volumeNames[volume] : "";
}

// Step 1: the tints of the viewed player.
TintAccumulator gatherTints(const PlayerState *ps)
{
    TintAccumulator t;
    Screen_AddTintContribution(&t, ps->flash, ps->flash[3]);
    if (firstGame())
    {
        static const uint8_t green[3] = {0, 63, 0};
        // Halving the timer makes it the tint's weight: 40 counts as 20, and from 126 up the cap
        // of 63 holds.
        Screen_AddTintContribution(&t, green, ps->screenDropTimer >> 1);
    }
    return t;
}

// Step 2: a pending palette request; one of 2 or more waits for the first frame after the next tic.
void applyPaletteRequest(PlayerState *ps)
{
    const int32_t r = g_restorePalette;
    if (r == 0)
        return;
    const int32_t tic = g_moveThingsCount;
    // For a request of 2 or more, a frame at tic 500 stores 500 and returns, and so do further
    // frames of that tic; the first frame at tic 501 matches 500 + 1 and goes on. Negative
    // requests and 1 skip the wait.
    if (r >= 2 && tic != g_overlayState.deferredTic + 1)
    {
        g_overlayState.deferredTic = tic;
        return;
    }
    Screen_SetPlayerPalette(ps, ps->viewPalette, r < 0 ? 2 : 0x12);
    // Cleared only after the palette is set, so a request that was put off is still pending next
    // frame.
    g_restorePalette = 0;
}

// Step 3: the help picture; true when the frame ends with it.
bool drawHelpPicture(void)
{
    const uint8_t mode = g_settings.helpScreen;
    if (mode == 0)
        return false;
    // A mode without a picture leaves the tile at -1. Nothing is drawn then, but Escape still
    // works and the frame still ends here.
    int32_t tile = -1;
    if (mode == 1)
        tile = TEXTSTORY;
    else if (mode == 2)
        tile = F1HELP;
    else if (mode == 3 && Game_IsHt())
        tile = GTTILE1636;
    if (tile >= 0 && tile < MAX_TILES)
        Screen_DrawTile(160 << 16, 100 << 16, 65536, 0, (int16_t)tile, 0, 0, 0x4a, 0, 0, 0, 0, xdim - 1, ydim - 1);
    if (!MenuInput_Escape())
        return true;
    // Clears the press that closed the picture, so that the next frame's handleEscape does not
    // open the menu with it.
    MenuInput_ClearEscape();
    g_settings.helpScreen = 0;
    if (singlePlayer() && !demoPlaying())
    {
        g_ticsEnabled = 1;
        // Puts the clock back to the last tic, so the time spent on the picture does not count as
        // time the game has to catch up.
        totalclock = g_lastTicClock;
    }
    Screen_UpdateViewWindow();
    // The closing frame returns true as well; the other overlays come back with the next frame.
    return true;
}

void viewTile(int32_t x, int32_t y, int32_t tile, int16_t angle, int32_t orientation)
{
    // Takes whole pixels of the 320 by 200 screen, shifts them to 16.16 and clips to the view
    // window. A tile out of range is skipped before the cast to 16 bits could turn it into another
    // number.
    if (tile < 0 || tile >= MAX_TILES)
        return;
    Screen_DrawTile(x << 16, y << 16, 65536, angle, (int16_t)tile, 0, 0, orientation, 0, 0, viewWindow.x1,
                    viewWindow.y1, viewWindow.x2, viewWindow.y2);
}

// The first game's security camera: its frame, or static while the camera is broken.
void drawCameraView(int32_t camera)
{
    const int32_t clock = totalclock.ticks;
    // A zero in the actor's first script word means a working camera: four corner pieces, and a
    // light that is on for 16 clock units and off for 16.
    if (g_actor[camera].scriptWord[0] == 0)
    {
        viewTile(24, 33, CAMCORNER, 0, 2);
        viewTile(294, 34, CAMCORNER + 1, 0, 2);
        viewTile(22, 163, CAMCORNER + 1, 512, 6);
        viewTile(300, 163, CAMCORNER + 1, 512, 2);
        if (clock & 0x10)
            viewTile(46, 32, CAMLIGHT, 0, 2);
        return;
    }
    // Clock bits 3 and 4 move to orientation bits 4 and 5, so the static changes every 8 clock
    // units through 2, 18, 34 and 50. At clock 24, 48 & 0x30 is 48, which gives 50.
    const int32_t orientation = 2 + ((clock * 2) & 0x30);
    for (int32_t x = -64; x <= 384; x += 64)
        for (int32_t y = 0; y <= 192; y += 64)
            viewTile(x, y, STATIC, 0, orientation);
}

// The first game's cloudy sky: a drift that follows the viewed player's heading, every 6 clock units.
void driftClouds(const PlayerState *ps)
{
    const int32_t clock = totalclock.ticks;
    OverlayState &st = g_overlayState;
    // The second test catches a clock that was set back, as closing the help picture does. Without
    // it the clouds would stand still until the clock reached the old time again.
    if (clock > st.nextDriftTime || clock < st.nextDriftTime - 7)
    {
        st.nextDriftTime = clock + 6;
        const int32_t a = roundWhole(ps->angle);
        // The angle runs 2048 to a turn, so entry a + 512 is a quarter turn ahead of a: X follows
        // the cosine of the heading and Y the sine.
        g_levelState.cloudX = (int16_t)(g_levelState.cloudX + (SineTable[(a + 512) & 2047] >> 9));
        g_levelState.cloudY = (int16_t)(g_levelState.cloudY + (SineTable[a & 2047] >> 9));
    }
    // The count is held to the array's size, so a larger one cannot lead the loop past its end.
    const int32_t count = g_cloudySkyCount < MAX_CLOUDY_SKY_SECTORS ? g_cloudySkyCount : MAX_CLOUDY_SKY_SECTORS;
    for (int32_t i = 0; i < count; i++)
    {
        const int32_t s = g_cloudySkySectors[i];
        if (!validSector(s))
            continue;
        sectorTrackedSet(sectorArray[s].ceilingxpan, (uint8_t)(g_levelState.cloudX >> 6));
        // The mask keeps bits 6 to 13, the same bits the cast leaves of X. One step of panning
        // therefore takes 64 units of drift: a cloudY of 640 gives 10.
        sectorTrackedSet(sectorArray[s].ceilingypan, (uint8_t)((g_levelState.cloudY & 0x3fc0) >> 6));
    }
}

// The map's centre in world units and its heading, 2048 to a turn, handed unchanged to both map
// drawers.
struct MapView
{
    int32_t x, y;
    int16_t angle;
};

// Where the map is centred and which way it faces this frame.
MapView mapCentre(PlayerState *ps, int32_t f)
{
    if (g_settings.mapFollow)
    {
        if (!g_settings.pause)
        {
            // This runs once for each frame drawn, not for each tic. A pause skips the movement
            // but still returns the stored place.
            g_settings.followAngle += g_settings.followTurn >> 3;
            const int32_t a = g_settings.followAngle;
            // 2560 - a wraps to 512 - a, so this is the cosine of a, and 1024 - a below gives its
            // sine. At angle 0 the step goes wholly to X. The shift by 14 takes out the table's
            // scale, so the speed is roughly the distance moved in a frame.
            g_settings.followX += (int32_t)(((int64_t)SineTable[(2560 - a) & 2047] * g_settings.followSpeed) >> 14);
            g_settings.followY += (int32_t)(((int64_t)g_settings.followSpeed * SineTable[(1024 - a) & 2047]) >> 14);
        }
        return {g_settings.followX, g_settings.followY, (int16_t)g_settings.followAngle};
    }
    if (ps->cameraSprite == -1 && !g_settings.pause)
    {
        // Blends from the last tic's position to the current one: from 1000 to 1200 at f = 32768
        // gives 1100. The 64-bit product keeps long moves from overflowing.
        const int32_t x =
            ps->previousPosition[0] + (int32_t)((int64_t)(ps->position[0] - ps->previousPosition[0]) * f / 65536);
        const int32_t y =
            ps->previousPosition[1] + (int32_t)((int64_t)(ps->position[1] - ps->previousPosition[1]) * f / 65536);
        // Finds the shorter way round, from -1024 up to just under 1024. From 2040 to 8 the
        // difference is -2032; adding 1024, wrapping to 1040 and taking 1024 off again gives +16,
        // so the map does not spin nearly a full turn. Unsigned arithmetic makes the wrap well
        // defined.
        const int32_t turn =
            (int32_t)(((uint32_t)ps->angle - (uint32_t)ps->previousAngle + (1024u << 16)) & ((2048u << 16) - 1)) -
            (1024 << 16);
        const int32_t a = ps->previousAngle + (int32_t)((int64_t)turn * f / 65536);
        return {x, y, (int16_t)(roundWhole(a) & 2047)};
    }
    // While paused or looking through a camera the map stays at the last tic's position, without
    // blending.
    return {ps->previousPosition[0], ps->previousPosition[1], (int16_t)(roundWhole(ps->previousAngle) & 2047)};
}

void drawMapNames(void)
{
    const bool user = userMapRunning();
    const int32_t volume = g_settings.episode, level = g_settings.level;
    const char *name = user ? g_bootMapName : levelName(volume, level);
    if (!name)
        name = "";
    if (firstGame())
    {
        // Without a status bar (r_size 0 or less) the two lines sit 32 pixels lower than with one.
        // A user map has no volume line, only its file name.
        const bool full = g_settings.r_size <= 0;
        if (!user)
            minitext(5, full ? 185 : 153, volumeName(volume), 0, 0, 0x11a);
        minitext(5, full ? 191 : 159, name, 0, 0, 0x11a);
        return;
    }
    // The special level's fixed title replaces both the volume and the level name.
    if (g_gtSpecialLevel)
    {
        minitext(5, 6, "CLOSE ENCOUNTERS", 0, 0, 0x11a);
        return;
    }
    if (!user)
        minitext(5, 6, volumeName(volume), 0, 0, 0x11a);
    minitext(5, 12, name, 0, 0, 0x11a);
}

// Step 5.2: the overhead map in either mode.
void drawMap(PlayerState *ps, int32_t fraction)
{
    const PlayerState *local = playerAt(g_myPlayer);
    int32_t f = fraction < 0 ? 0 : fraction > 65536 ? 65536 : fraction;
    // While the game stands still the fraction is set to the end of the tic, so the map does not
    // waver between two positions. A single player's open menu counts as standing still; in a
    // network game it does not.
    if (!demoPlaying() && (g_settings.pause || (singlePlayer() && local && (local->modeFlags & PLAYERMODE_MENU))))
        f = 65536;
    // Pairs with Interp_Restore below. Both map drawers must run between the two, and a return
    // added in between would leave the world in its interpolated state.
    Interp_Apply(f);
    const MapView v = mapCentre(ps, f);
    // Mode 2 clears the view and lays textured sectors under the lines; mode 1 draws the lines
    // straight over the 3D view. The lines come second in order to stay visible.
    if (g_settings.mapMode == 2)
    {
        renderClearViewArea(0);
        renderOverheadMapTextured(v.x, v.y, ps->mapZoom, v.angle);
    }
    Screen_DrawOverheadMap(v.x, v.y, ps->mapZoom, v.angle);
    Interp_Restore();
    if (g_settings.mapMode == 2)
        drawMapNames();
}

// Step 9: the level's name fading out after entry.
void drawLevelName(void)
{
    const int32_t c = g_levelTextTime;
    if (!g_showLevelName || !hud_showmapname || c <= 1)
        return;
    // The table is asked first even for a user map, so a slot without a name shows nothing; the
    // file name only replaces a name that was found.
    const char *name = levelName(g_settings.episode, g_settings.level);
    if (!name)
        return;
    if (userMapRunning())
        name = g_bootMapName;
    // The shade rises as the count falls, from 2 at 20 to 18 at 4, which darkens the text. Counts
    // 4 and 3 add the translucent bit (27) and 2 the stronger one (59), so the name thins out
    // before it goes.
    const int32_t orientation = c == 2 ? 59 : (c == 3 || c == 4) ? 27 : 26;
    Text_DrawBigText(160 << 16, 114 << 16, 22 - c, name, orientation, TXF_ANCHOR_HCENTRE);
}

// Step 10: Escape opens the menu, or closes the main and in-game menus.
void handleEscape(void)
{
    PlayerState *local = playerAt(g_myPlayer);
    if (!local || !MenuInput_EscapeKeyDown() || g_settings.mapMode != 0 || g_settings.helpScreen != 0 ||
        local->cameraSprite != -1)
        return;
    // While a chat line is typed neither branch applies, and Escape is left uncleared for the chat
    // input.
    if (!(local->modeFlags & PLAYERMODE_MENU) && !(local->modeFlags & PLAYERMODE_TYPE))
    {
        // Cleared before the menu opens, because Menu_RunFrame runs later in this same frame and
        // must not take the same press as its own.
        MenuInput_ClearEscapeKey();
        S_SetSoundsPaused(1);
        Menu_ShowForPlayer(g_myPlayer);
        // Tics stop only for a single player outside demo playback; a network game has to run on
        // behind the menu.
        if (singlePlayer() && !demoPlaying())
            g_ticsEnabled = 0;
        Menu_Change((local->modeFlags & PLAYERMODE_GAME) ? 50 : 0);
        g_viewPlayer = g_myPlayer;
        S_PlayMenuOpenSound();
    }
    else if ((local->modeFlags & PLAYERMODE_MENU) && g_currentMenu < 51)
    {
        MenuInput_ClearEscapeKey();
        S_PlayGlobalSound(EXITMENUSOUND);
        Menu_Change(-2);
        // Under a pause the sounds stay silent even though the menu is gone.
        if (!g_settings.pause)
            S_SetSoundsPaused(0);
    }
}

void drawCrosshair(const PlayerState *local)
{
    if (g_settings.mapMode != 0 || local->cameraSprite != -1 || !g_settings.crosshair ||
        g_settings.cameraSprite != -1 || CROSSHAIR < 0 || CROSSHAIR >= MAX_TILES)
        return;
    // A scale of 100 is full size, 65536, and 50 gives 32768. GT then takes half of that.
    int32_t zoom = (g_settings.crosshairscale << 16) / 100;
    if (Game_IsGt())
        zoom >>= 1;
    // Each unit of lookAngle shifts the crosshair half a pixel: an angle of 20 moves it 10 pixels
    // to the left.
    Screen_DrawTile((160 << 16) - local->lookAngle * 32768, 100 << 16, zoom, 0, (int16_t)CROSSHAIR, 0, 251, 3, 0, 0,
                    viewWindow.x1, viewWindow.y1, viewWindow.x2, viewWindow.y2);
}

// Step 13: the viewed player's coordinates and the game's timings.
void drawCoordinates(const PlayerState *ps)
{
    int32_t y0 = 16;
    // With type flag 0x4 the block starts at 24 for two to four players or a network host and at
    // 32 from five players up, instead of 16.
    if (Game_LiveTypeFlags() & 0x4)
    {
        if (g_numPlayers >= 5)
            y0 = 32;
        else if (g_numPlayers >= 2 || g_netServerHost)
            y0 = 24;
    }
    const int16_t white = paletteReferenceColors[15];
    char line[160];
    // Prints whatever line holds at that moment, so each snprintf must come directly before its
    // print.
    auto print = [&](int32_t dy) { Screen_PrintText(250, y0 + dy, white, -1, line, 0); };
    snprintf(line, sizeof line, "XYZ= (%d, %d, %d)", ps->position[0], ps->position[1], ps->position[2]);
    print(0);
    // Three buffers, because all three texts are read by the same snprintf; a shared one would
    // show the last value three times.
    char a[16], h[16], ho[16];
    snprintf(line, sizeof line, "A/H/HO= %s, %s, %s", fixedToString(ps->angle, a, 2), fixedToString(ps->horizon, h, 2),
             fixedToString(ps->horizonOffset, ho, 2));
    print(9);
    snprintf(line, sizeof line, "VEL= (%d, %d, %d) + (%d, %d, 0)", ps->velocity[0] >> 14, ps->velocity[1] >> 14,
             ps->velocity[2], ps->pushVelocity[0] >> 5, ps->pushVelocity[1] >> 5);
    print(18);
    snprintf(line, sizeof line, "OG= %d  SBRIDGE=%d SBS=%d", ps->onGround, ps->onSpriteBridge, ps->reservedShort);
    print(27);
    // The sector's tags are read only for a valid number; otherwise the bare number is shown.
    if (ps->sector < 0 || !validSector(ps->sector))
        snprintf(line, sizeof line, "SECT= %d", ps->sector);
    else
        snprintf(line, sizeof line, "SECT= %d (LO=%d EX=%d)", ps->sector, sectorArray[ps->sector].lotag,
                 sectorArray[ps->sector].extra);
    print(36);
    snprintf(line, sizeof line, "THOLD= %d", ps->transporterHold);
    print(52);
    snprintf(line, sizeof line, "GAMETIC= %u, TOTALCLOCK=%d", (uint32_t)g_moveThingsCount, totalclock.ticks);
    print(61);
#if THORNVEL_GL
    // The GL program's renderer settings follow the game tic's line.
    int32_t dy = 70;
    snprintf(line, sizeof line, "rendmode = %d", renderMode);
    print(dy);
    snprintf(line, sizeof line, "r_ambientlight = %.03f", (double)r_ambientlight);
    print(dy += 9);
    snprintf(line, sizeof line, "r_usetileshades = %d", r_usetileshades);
    print(dy += 9);
    snprintf(line, sizeof line, "r_usenewshading = %d", r_usenewshading);
    print(dy += 9);
    // Four lines of 9 pixels each. The timings below move from 77 to 113, which keeps the gap of
    // 16 to the line above them.
    const int32_t shift = 36;
#else
    const int32_t shift = 0;
#endif
    snprintf(line, sizeof line, "VR=%.03f  YX=%.03f", g_view.projectionRange / 65536.0,
             g_view.projectionAspect / 65536.0);
    print(77 + shift);
    snprintf(line, sizeof line, "MOVEACTORS [ms]= %.3e", g_moveActorsTime);
    print(86 + shift);
    snprintf(line, sizeof line, "MOVEWORLD [ms]= %.3e", g_moveWorldTime);
    print(95 + shift);
}

// Step 15: time, kills and secrets above whatever covers the bottom of the screen.
void drawLevelStats(const PlayerState *ps)
{
    const bool gt = Game_IsGt();
    // Height in tile pixels of what covers the bottom edge. Size 4 has the small HUD, where an
    // alternative HUD with hud_position set covers nothing here; other sizes above 2 have the full
    // bar, plus GT's weapon bar at 12.
    int32_t cover = 0;
    const int32_t size = g_settings.r_size;
    if (size == 4)
        cover = g_settings.hud_althud ? (g_settings.hud_position ? 0 : tileHeight(BIGALPHANUM) + 8)
                                      : tileHeight(INVENTORYBOX);
    else if (size > 2)
    {
        cover = tileHeight(BOTTOMSTATUSBAR);
        if (gt && size == 12)
            cover += tileHeight(WEAPONBAR);
    }
    // The cover shrinks with the HUD: 34 pixels at a scale of 50 become 17 in 16.16. GT halves it
    // once more.
    int32_t coverFixed = (int32_t)(((int64_t)cover << 16) * g_settings.hud_scale / 100);
    if (gt)
        coverFixed >>= 1;
    const int32_t base = (198 << 16) - coverFixed;
    // Line spacing is 10 pixels for GT and 7 otherwise at a text scale of 400; at 200 the 7
    // becomes 3.5, which the fixed-point form can hold.
    const int32_t step = (int32_t)(((int64_t)(gt ? 10 : 7) << 16) * g_settings.hud_textscale / 400);

    const TextStyle &st = GameTextStyle;
    const int32_t zoom = (int32_t)((int64_t)g_settings.hud_textscale * st.zoom / 400);
    char c = 'A';
    const int32_t glyph = st.fontTile + Text_GlyphOffset(st.fontTile, &c, 0);
    // The width of the letter A plus the style's own gap sets the letter spacing. A glyph outside
    // the tile table counts as width 0.
    const int32_t gap = (int32_t)((glyph >= 0 && glyph < MAX_TILES ? tileSizes[glyph].x : 0) << 16) + st.glyphGap;
    const int32_t flags = st.textFlags | TXF_FIXED_DIGITS | TXF_NO_ADVANCE;

    char lines[3][64];
    Screen_FormatLevelStats(ps, lines[0], lines[1], lines[2], sizeof lines[0]);
    for (int32_t i = 0; i < 3; i++)
        Text_Draw(st.fontTile, 2 << 16, base - (3 - i) * step, zoom, 0, 0, lines[i], 0, 10, 0x91a, 0, st.spaceWidth,
                  st.lineHeight, gap, st.lineGap, flags, 0, 0, xdim - 1, ydim - 1);
}

// Step 16: the prompt of a map vote another player called.
void drawVotePrompt(void)
{
    // The prompt goes away once the local player's own vote is recorded, and it is not shown to
    // the player who called it.
    if (g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS || g_player[g_myPlayer].vote != 0)
        return;
    const int32_t who = g_voteInitiator;
    if (who == -1 || who == g_myPlayer)
        return;
    // The initiator and the level come from a peer: only a connected player and a level of the table are shown.
    const bool knownPlayer = who >= 0 && who < MAX_PLAYERS && g_player[who].connected;
    // The precision limits the read to the name field, which may have no terminator; the buffer
    // has one byte more for it. For an unknown player it stays empty.
    char name[sizeof g_player[0].name + 1] = "";
    if (knownPlayer)
        snprintf(name, sizeof name, "%.*s", (int)sizeof g_player[0].name, g_player[who].name);
    char line[128];
    const uint8_t pal = GameTextStyle.pal;
    snprintf(line, sizeof line, "%s^00 has called a vote for map", name);
    Text_DrawGameText(160 << 16, 40 << 16, line, 0, pal, 0, 0, TXF_ANCHOR_HCENTRE);
    const char *level = levelName(g_voteVolume, g_voteLevel);
    // Numbers are stored from 0 and shown from 1. A level the table does not know keeps its
    // numbers but gets an empty name.
    snprintf(line, sizeof line, "%s (E%dL%d)", level ? level : "", g_voteVolume + 1, g_voteLevel + 1);
    Text_DrawGameText(160 << 16, 48 << 16, line, 0, pal, 0, 0, TXF_ANCHOR_HCENTRE);
    Text_DrawGameText(160 << 16, 70 << 16, "Press F1 to Accept, F2 to Decline", 0, pal, 0, 0, TXF_ANCHOR_HCENTRE);
}

// Step 17: the frags of every connected player while the scores key is held.
void drawTotals(void)
{
    if (!Control_FunctionDown(GAMEFUNC_SHOW_SCORES) || g_numPlayers <= 1 || !(Game_LiveTypeFlags() & 0x8))
        return;
    const uint8_t pal = GameTextStyle.pal;
    Text_DrawGameText(160 << 16, 40 << 16, "Multiplayer Totals", 0, pal, 0, 0, TXF_ANCHOR_HCENTRE);
    const char *level = levelName(g_settings.episode, g_settings.level);
    Text_DrawGameText(160 << 16, 48 << 16, level ? level : "", 0, pal, 0, 0, TXF_ANCHOR_HCENTRE);
    minitext(70, 60, "Name", 0, 8, 0x101a);
    minitext(170, 60, "Frags", 0, 8, 0x101a);
    minitext(200, 60, "Deaths", 0, 8, 0x101a);
    minitext(235, 60, "Ping", 0, 8, 0x101a);
    int32_t y = 70;
    // Runs from the highest player down. y moves on only after a printed row, so unconnected slots
    // leave no gaps.
    for (int32_t p = MAX_PLAYERS - 1; p >= 0; p--)
    {
        const PlayerState *ps = g_playerState[p];
        if (!g_player[p].connected || !ps)
            continue;
        char name[sizeof g_player[0].name + 1];
        snprintf(name, sizeof name, "%.*s", (int)sizeof g_player[0].name, g_player[p].name);
        minitext(70, y, name, 0, ps->colorPalette, 0x101a);
        char figure[16];
        snprintf(figure, sizeof figure, "%-4d", ps->frags);
        minitext(170, y, figure, 0, 2, 0x101a);
        // A player's deaths are the self frags plus the player's own entry in the player's own
        // frag row.
        snprintf(figure, sizeof figure, "%-4d", ps->selfFrags + g_player[p].frags[p]);
        minitext(200, y, figure, 0, 2, 0x101a);
        y += 7;
    }
}

// Step 18: the cache locks, taunt locks and playing voices.
void drawDebugLists(void)
{
    if (!g_debugDisplay || frameTarget.drawingToTile)
        return;
    const int16_t white = (int16_t)paletteWhiteIndex;
    char line[96];
    int32_t y = 0;
    bool full = false;
    for (int32_t i = engineCache.count - 1; i >= 0 && !full; i--)
    {
        const CacheBlock &b = engineCache.blocks[i];
        // A block without a lock pointer counts as 0. Values 1 and 200 are passed over, so the
        // list shows just the blocks in other states.
        const int32_t lock = b.lock ? *b.lock : 0;
        if (lock == 1 || lock == 200)
            continue;
        // Leaves 12 pixels at the bottom. With ydim 200 the first refused line is at y = 192,
        // still under 194, so the MORE line below fits.
        if (y >= ydim - 12)
        {
            full = true;
            break;
        }
        snprintf(line, sizeof line, "Locked- %d: Leng:%d, Lock:%d", i, b.size, lock);
        Screen_PrintText(0, y, white, -1, line, 1);
        y += 6;
    }
    for (int32_t i = 10; i >= 0 && !full; i--)
    {
        const uint8_t *lock = Rts_LumpLock(i);
        if (!lock || *lock < 200)
            continue;
        if (y >= ydim - 12)
        {
            full = true;
            break;
        }
        snprintf(line, sizeof line, "RTS Locked %d:", i);
        Screen_PrintText(0, y, white, -1, line, 1);
        y += 6;
    }
    if (full && y < ydim - 6)
        Screen_PrintText(0, y, white, -1, "(MORE . . .)", 1);
    // The voices form a second column at x = 160 and start again at the top; screens narrower than
    // 640 go without it.
    if (xdim < 640 || g_highestSoundIdx < 0)
        return;
    y = 0;
    const int32_t last = g_highestSoundIdx < MAXSOUNDS ? g_highestSoundIdx : MAXSOUNDS - 1;
    for (int32_t s = 0; s <= last; s++)
        for (int32_t k = 0; k < 8; k++)
        {
            const VoiceSlot &v = g_sounds[s].slots[k];
            // A slot with a voice of 0 or less is not playing.
            if (v.voice <= 0)
                continue;
            if (y >= ydim - 12)
                return;
#if THORNVEL_GL
            snprintf(line, sizeof line, "snd #%d inst %d: voice %d, ow %d", s, k, v.voice, v.owner);
#else
            snprintf(line, sizeof line, "snd %d_%d: voice %d, ow %d", s, k, v.voice, v.owner);
#endif
            Screen_PrintText(160, y, white, -1, line, 1);
            y += 6;
        }
}

// Step 21: the fade the tints add up to.
void applyFade(const TintAccumulator &t)
{
    if (t.longest == 0)
    {
        // Clears the fade once, on the first frame without a tint. Later untinted frames leave the
        // palette's fade untouched.
        if (g_overlayState.fadeActive)
            paletteSetFade(0, 0, 0, 0);
        g_overlayState.fadeActive = 0;
        return;
    }
    // Each component is an average weighted by duration, 0 to 63, scaled by 4. Red 63 for 20 and
    // green 63 for 10 give sums of 1260 and 630 over 30, so 42 and 21, passed as 168 and 84; the
    // longest, 20, sets the strength to 80. total cannot be 0 here because it grows together with
    // longest.
    paletteSetFade(((t.red / t.total) & 63) << 2, ((t.green / t.total) & 63) << 2, ((t.blue / t.total) & 63) << 2,
                   (t.longest & 63) << 2);
    g_overlayState.fadeActive = 1;
}

#if THORNVEL_GL
// The OpenGL renderer tints replacement textures of palette 255 with the view's colour.
void setGlViewTint(const PlayerState *ps)
{
    if (renderMode <= 2 || !glRenderer.hightile_setTint)
        return;
    // White leaves the textures' colours as they are; view palettes 1 and 2 replace it.
    int32_t r = 255, g = 255, b = 255;
    if (ps->viewPalette == 1)
        r = 224, g = 192, b = 255;
    else if (ps->viewPalette == 2)
        r = 208, g = 255, b = 192;
    // The current shade values are read and handed back, so the call changes the tint without
    // disturbing them.
    const HightileTint &now = hightileTints[255];
    glRenderer.hightile_setTint(255, r, g, b, now.shadeR, now.shadeG, now.shadeB, 0);
}
#endif

} // namespace

// Longer tints weigh more: each adds its colour times its duration to the sums, and applyFade
// divides by the total. The strength follows the longest tint rather than the sum, so several
// short ones do not add up to a strong fade.
void Screen_AddTintContribution(TintAccumulator *tint, const uint8_t colour[3], int32_t duration)
{
    if (duration <= 0)
        return;
    const int32_t d = duration < 63 ? duration : 63;
    if (d > tint->longest)
        tint->longest = d;
    tint->total += d;
    int32_t *sums[3] = {&tint->red, &tint->green, &tint->blue};
    for (int32_t i = 0; i < 3; i++)
        if (colour[i])
            *sums[i] += d * (colour[i] < 63 ? colour[i] : 63);
}

// Looks one wall deep only, so the map grows as the player walks. Bits are set and not cleared
// here.
void Screen_MarkSeenSectors(const PlayerState *ps)
{
    const int32_t s = ps->sector;
    if (!validSector(s))
        return;
    markSeen(s);
    const Sector &sec = sectorArray[s];
    for (int32_t i = 0; i < sec.wallcount; i++)
    {
        const int32_t w = sec.firstwall + i;
        if (w < 0 || w >= wallCount)
            break;
        const Wall &wall = wallArray[w];
        const int32_t n = wall.backsector;
        if (!validSector(n))
            continue;
        const int32_t nw = wall.backwall;
        // Any of the bits 1, 16, 32 or 64, on this wall or on its other side, keeps the neighbour
        // unmarked.
        if ((wall.cstat & 0x71) || (nw >= 0 && nw < wallCount && (wallArray[nw].cstat & 0x71)))
            continue;
        const Sector &next = sectorArray[n];
        // z grows downwards, so a ceiling at or below the floor is a closed sector, such as a shut
        // door. It is marked once the player comes by while it is open.
        if (next.lotag == 32767 || next.ceilingz >= next.floorz)
            continue;
        markSeen(n);
    }
}

void Screen_FormatLevelStats(const PlayerState *ps, char *time, char *kills, char *secrets, size_t size)
{
    const int32_t t = ps->levelTime;
    // 30 tics make a second. A time of 1999 gives 1 minute, 66 % 60 = 6 seconds and 19 * 33 / 10 =
    // 62 hundredths: 1:06.62. The last field ends at 95.
    snprintf(time, size, "T:^15%d:%02d.%02d", t / 1800, (t / 30) % 60, ((t % 30) * 33) / 10);
    const int32_t flags = Game_LiveTypeFlags();
    // The cases are tried in order: net frags less self frags, then a bare count where no total is
    // shown, then kills against the total.
    if (g_numPlayers > 1 && !(flags & 0x1000))
        snprintf(kills, size, "K:^15%d", ps->frags - ps->selfFrags);
    else if ((!Game_IsGt() && g_settings.skill > 3) || (g_netServerHost && g_numPlayers == 1 && !(flags & 0x1000)))
        snprintf(kills, size, "K:^15%d", ps->enemiesKilled);
    else if (ps->enemiesKilled < ps->enemiesTotal)
        snprintf(kills, size, "K:^15%d/%d", ps->enemiesKilled, ps->enemiesTotal);
    else
        snprintf(kills, size, "K:%d/%d", ps->enemiesKilled, ps->enemiesKilled);
    if (ps->secretsFound == ps->secretsTotal)
        snprintf(secrets, size, "S:%d/%d", ps->secretsFound, ps->secretsFound);
    else
        snprintf(secrets, size, "S:^15%d/%d", ps->secretsFound, ps->secretsTotal);
}

// The order of the calls is the order of the layers: later ones cover earlier ones. Without both a
// viewed and a local player nothing is drawn.
void Screen_DrawFrameOverlays(int32_t fraction)
{
    PlayerState *ps = playerAt(g_viewPlayer);
    PlayerState *local = playerAt(g_myPlayer);
    if (!ps || !local)
        return;
#if THORNVEL_GL
    setGlViewTint(ps);
    // Model animations stand still while the game does.
    modelAnimPaused =
        g_settings.pause != 0 || ((local->modeFlags & PLAYERMODE_MENU) && singlePlayer() && !demoPlaying());
#endif
    const TintAccumulator tint = gatherTints(ps);
    // Comes before the help picture, which may end the frame, so a pending palette change is not
    // held up by it.
    applyPaletteRequest(ps);
    if (drawHelpPicture())
        return;
    Screen_MarkSeenSectors(ps);

    // With a camera sprite set in the settings, the weapon and the map are left out while the HUD
    // and texts still appear.
    if (g_settings.cameraSprite == -1)
    {
        // The full map hides the weapon and the camera frame, and the clouds stop drifting
        // meanwhile.
        if (g_settings.mapMode != 2)
        {
            const int32_t camera = ps->cameraSprite;
            if (firstGame() && camera >= 0 && camera < MAX_SPRITES)
                drawCameraView(camera);
            else
            {
                Weapon_DisplayWeapon();
                if (ps->thirdPerson == 0)
                    Player_DrawScubaMask();
            }
            if (firstGame())
                driftClouds(ps);
        }
        if (g_settings.mapMode == 1 || g_settings.mapMode == 2)
            drawMap(ps, fraction);
    }

    if (ps->inventoryShowTime != 0)
        Hud_DrawInventoryStrip(ps);
    Hud_DrawStatusBar(g_viewPlayer);
    Text_DrawQuotes(g_viewPlayer);
    drawLevelName();
    handleEscape();
    drawCrosshair(local);
    // An open menu takes the place of the pause text.
    if (g_settings.pause == 1 && !(local->modeFlags & PLAYERMODE_MENU))
        Text_DrawBigText(160 << 16, 100 << 16, 0, "Game Paused", 0x1a, TXF_ANCHOR_HCENTRE);
    if (g_settings.cl_showcoords)
        drawCoordinates(ps);
    Screen_DrawFrameTimes();
    if (g_settings.hud_stats && g_settings.mapMode != 2)
        drawLevelStats(ps);
    drawVotePrompt();
    drawTotals();
    drawDebugLists();
#if !THORNVEL_GL
    Net_ShowOutOfSync();
#endif
    // Either chat or the menu gets this frame's input, not both. The mode is read after
    // handleEscape, which may just have opened the menu.
    if (local->modeFlags & PLAYERMODE_TYPE)
        Net_ChatInput();
    else
        Menu_RunFrame();
    applyFade(tint);
}
