// The player view: the camera between the last two tics with its effects, the mirror, linked-room, portal and
// camera-screen passes, the third-person camera, the tilted and snapshot views, and the view palette.
#include "view.h"
#include "playerlogic.h"

#include "spawn.h"
#include "effectors.h"

#include "actordata.h"
#include "actorphysics.h"
#include "baselayer.h"
#include "changecount.h"
#include "collision.h"
#include "consolecmds.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "gamestate.h"
#include "gametic.h"
#include "geometry.h"
#include "grpinfo.h"
#include "hooks.h"
#include "hud.h"
#include "interp.h"
#include "levelsetup.h"
#include "mainloop.h"
#include "maskedpass.h"
#include "mirror.h"
#include "palette.h"
#include "rendertiles.h"
#include "rotatesprite.h"
#include "sectorquery.h"
#include "settings.h"
#include "soundvoices.h"
#include "stackdraw.h"
#include "stacksector.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "viewpriv.h"

#include <cmath>
#include <cstdlib>

using namespace viewpriv;

// Draws one frame of a player's view from g_viewCamera, which placePlayerCamera fills for the
// player's own eye and drawCameraSpriteView fills for a camera sprite. Screen_DrawPlayerView
// leads: it works out the tic fraction, lets Interp_Apply move the map to that moment, refreshes
// the camera screen, runs the view passes and calls Interp_Restore. In the player's own view, the
// mirror, linked-room and portal passes run before the main one, and the latter two change sector
// planes that they put back through the shared save list. Tilt and snapshot views redirect drawing
// into a tile between set-up and finish, so those steps must stay paired.
int32_t g_viewFraction = 65536;
// The distance is a 16.16 share of the full third-person trail, from 0 at the eye to 65536 at full
// length. The clock is the tick at which it last grew; both persist between frames so that the
// camera eases back out.
int32_t g_cameraDistance = 0, g_cameraClock = 0;
ViewCamera g_viewCamera;
ViewState g_view;
uint8_t g_sectorShadeMark[MAX_SECTORS];

namespace
{

constexpr int16_t LINKED_ROOM_PORTAL = 562;
// Placed on a sector's floor or ceiling in place of its own picture while a portal room is drawn.
// Its drawn bit tells the next pass whether the plane was met.
constexpr int16_t PORTAL_PICTURE = 13;

// What one pass saves of the map to show a linked or portal room; restored before the pass returns.
// Reset by every pass that uses it.
struct RoomSaves
{
    // Number of entries in use; the arrays below run in parallel, and entry i describes one plane
    // of one sector. Setting this to 0 forgets the entries without restoring them, so it is done
    // just before a new round of saves.
    int32_t count = 0;
    int16_t sector[MAX_SECTORS] = {};
    uint16_t flags[MAX_SECTORS] = {};
    int32_t height[MAX_SECTORS] = {};
    int16_t picture[MAX_SECTORS] = {};
    // Nonzero when the entry holds the sector's floor, zero for its ceiling; the restore needs it
    // to pick the right fields.
    uint8_t floor[MAX_SECTORS] = {};
} saves;

// The camera screen's own camera and refresh clock: display state, so that drawing never writes the sprites.
// Lives until exit; forgotten when the active screen changes.
struct CameraScreenState
{
    int16_t screen = -1;
    int16_t camera = -1;
    int32_t refreshClock = 0;
} screenState;

int32_t clockNow(void)
{
    return totalclock.ticks;
}

// One bit per tile, eight to a byte: tile 562 is bit 2 of byte 70. Numbers outside the tile range
// count as not seen, so callers need no check of their own.
bool tileSeen(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT && (tileDrawnBits[tile >> 3] & (1 << (tile & 7)));
}
void clearTileSeen(int32_t tile)
{
    if (tile >= 0 && tile < TILE_COUNT)
        tileDrawnBits[tile >> 3] &= (uint8_t) ~(1 << (tile & 7));
}

int32_t tileH(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}
int32_t tileW(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].x : 0;
}

// Call before changing the plane, since it records the values as they stand. Flags, height and
// picture are kept together, so a pass may change any of the three and restore with one call.
void saveSectorPlane(int32_t s, bool floor)
{
    if (saves.count >= MAX_SECTORS)
        return;
    const Sector &sec = sectorArray[s];
    const int32_t i = saves.count++;
    saves.sector[i] = (int16_t)s;
    saves.floor[i] = floor;
    saves.flags[i] = floor ? sec.floorflags : sec.ceilingflags;
    saves.height[i] = floor ? sec.floorz : sec.ceilingz;
    saves.picture[i] = floor ? sec.floorpicnum : sec.ceilingpicnum;
}

// Last saved first, so that a plane saved twice gets its first value back.
void restoreSectorPlanes(void)
{
    for (int32_t i = saves.count - 1; i >= 0; i--)
    {
        Sector &sec = sectorArray[saves.sector[i]];
        if (saves.floor[i])
        {
            sectorTrackedSet(sec.floorflags, saves.flags[i]);
            sectorTrackedSet(sec.floorz, saves.height[i]);
            sectorTrackedSet(sec.floorpicnum, saves.picture[i]);
        }
        else
        {
            sectorTrackedSet(sec.ceilingflags, saves.flags[i]);
            sectorTrackedSet(sec.ceilingz, saves.height[i]);
            sectorTrackedSet(sec.ceilingpicnum, saves.picture[i]);
        }
    }
    saves.count = 0;
}

// Takes the angle in 16.16 like the rest of the camera and cuts it to whole units for the sprite
// code. Callers that already hold a whole angle, such as the camera screen, call
// Screen_PrepareViewSprites directly.
void prepareSprites(int32_t x, int32_t y, int32_t z, int32_t angle16, int32_t r)
{
    Screen_PrepareViewSprites(x, y, z, whole(angle16), r);
}

// The camera of the active view screen: the viewed player's camera sprite once a refresh saw one, else the
// screen's owner.
int32_t viewScreenCamera(int32_t screen)
{
    // A different screen must not inherit the camera remembered for the last one.
    // Screen_RenderCameraScreen relies on this reset by calling the function once before its
    // refresh delay is tested.
    if (screenState.screen != screen)
    {
        screenState.screen = (int16_t)screen;
        screenState.camera = -1;
    }
    return screenState.camera >= 0 ? screenState.camera : spriteArray[screen].owner;
}

// Runs when the mirror tile's drawn bit is set by earlier drawing. It picks the nearest mirror
// wall facing the viewer, draws the rooms from the reflected position, then clears the bit so that
// a mirror out of sight costs nothing in later frames.
void Screen_DrawMirror(int32_t x, int32_t y, int32_t z, int32_t a, int32_t h, int32_t r)
{
    if (!tileSeen(MIRROR))
        return;
    if (g_mirrorCount <= 0)
    {
        clearTileSeen(MIRROR);
        return;
    }
    const int32_t count = g_mirrorCount < MAX_MIRRORS ? g_mirrorCount : MAX_MIRRORS;
    int32_t best = 0, bestDistance = INT32_MAX;
    for (int32_t k = count - 1; k >= 0; k--)
    {
        const int32_t w = g_mirrors[k].wall;
        if (w < 0 || w >= wallCount || !wallFacesPoint(x, y, (int16_t)w))
            continue;
        // Distance is the sum of the x and y differences to the wall's first point, which is
        // enough for ranking. The strict comparison keeps the first mirror met on a tie, and the
        // loop counts down, so that is the one with the higher index. If none faces the viewer,
        // entry 0 stays chosen.
        const int32_t d = std::abs(wallArray[w].x - x) + std::abs(wallArray[w].y - y);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = k;
        }
    }
    int32_t wall = g_mirrors[best].wall;
    const int32_t sector = g_mirrors[best].sector;
    // The listed wall may not carry the mirror picture itself. In that case the walls of the
    // mirror's sector are searched for one whose back wall has flag 0x20 and the mirror picture,
    // and that back wall is used instead.
    if (wall >= 0 && wall < wallCount && wallArray[wall].maskpicnum != MIRROR && validSector(sector))
    {
        const Sector &sec = sectorArray[sector];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            const int32_t next = wallArray[w].backwall;
            if (next >= 0 && next < wallCount && (wallArray[next].cstat & 0x20) && wallArray[next].maskpicnum == MIRROR)
            {
                wall = next;
                break;
            }
        }
    }
    if (wall >= 0 && wall < wallCount && wallArray[wall].maskpicnum == MIRROR && validSector(sector))
    {
        int32_t mx = x, my = y, ma = a;
        renderSetupMirror(x, y, z, a, h, (int16_t)wall, &mx, &my, &ma);
        const int32_t visibility = engineVisibility;
        // Three quarters of the current value, made by shifts: 512 becomes 256 + 128 = 384. The
        // old value is put back after the reflection, so the main view is not affected.
        engineVisibility = (visibility >> 1) + (visibility >> 2);
        renderStackPrepare();
        // The reflected position and angle go with the real height and horizon, as a wall mirror
        // turns nothing vertically. The other room passes hand over a plain sector number; the
        // added 4096 is particular to this one.
        const int32_t result = drawrooms(mx, my, z, ma, h, (int16_t)(sector + 4096));
        renderStackDrawLevels(Screen_PrepareViewSprites, (int16_t)sector, result, r);
        // Set just around the sprite preparation so that code reading it can tell a reflection
        // from the direct view. It must be 0 again before the main view prepares its own sprites.
        g_view.displayMirror = 1;
        prepareSprites(mx, my, z, ma, r);
        g_view.displayMirror = 0;
        renderMaskedPass();
        renderFinishMirror();
        engineVisibility = visibility;
    }
    clearTileSeen(MIRROR);
}

// Shows the room at a paired effector as if it joined the viewer's. The camera keeps its offset
// from the first effector, but measured from the second one, whose sprite number is read from the
// first one's vely. The planes between are moved out of the way for the draw and then restored.
void Screen_DrawLinkedRoom(int32_t r)
{
    const int32_t e = g_view.linkedRoomEffector;
    if (!liveSprite(e))
        return;
    const Sprite &es = spriteArray[e];
    const int32_t e2 = es.vely;
    if (!liveSprite(e2) || !validSector(es.sectnum) || !validSector(spriteArray[e2].sectnum))
        return;
    const Sprite &ps2 = spriteArray[e2];
    // Level 1 means the first effector sits closer to its floor than the second does to its own,
    // and then the ceilings of the far side are altered. Level 0 alters the floors. The same value
    // decides which plane is saved, so both must agree.
    const int32_t level =
        std::abs(sectorArray[es.sectnum].floorz - es.z) < std::abs(sectorArray[ps2.sectnum].floorz - ps2.z) ? 1 : 0;
    const ViewCamera &c = g_viewCamera;
    const int32_t ox = c.x - es.x, oy = c.y - es.y;
    const int32_t oz = c.z - (level ? sectorArray[es.sectnum].floorz : sectorArray[es.sectnum].ceilingz);
    int16_t found = ps2.sectnum;
    sectorFindForPoint(ps2.x + ox, ps2.y + oy, &found);
    // No sector holds the shifted point, so there is nothing to draw from. This comes before the
    // first plane is changed, so leaving here needs no restore.
    if (found < 0)
        return;
    const int32_t n = std::abs(oz) >> 8;
    // Rounds the height offset up to a whole number of 32768 steps, and past it when it is exact.
    // An offset of 40000 gives n = 156, 156 / 128 = 1 and a step of 65536, which is always more
    // than the offset.
    const int32_t step = (n / 128 + 1) * 32768;
    int32_t renderZ;
    saves.count = 0;
    // Saved before the portal picture goes on. The loop below may save the same sector again with
    // that picture already in place, which is why the restore has to run backwards.
    saveSectorPlane(ps2.sectnum, level == 0);
    if (level == 1)
    {
        renderZ = ps2.z - 2 * (tileH(ps2.picnum) * ps2.ysize);
        sectorTrackedSet(sectorArray[ps2.sectnum].ceilingpicnum, LINKED_ROOM_PORTAL);
    }
    else
    {
        renderZ = ps2.z;
        sectorTrackedSet(sectorArray[ps2.sectnum].floorpicnum, LINKED_ROOM_PORTAL);
    }
    tileSetSize(LINKED_ROOM_PORTAL, 0, 0);
    for (int32_t s = 0; s < sectorCount; s++)
    {
        // Sectors with view flags keep their planes, unless the effector's lotag is 41, when every
        // sector is altered.
        if (g_sectorViewFlags[s] && es.lotag != 41)
            continue;
        saveSectorPlane(s, level == 0);
        Sector &sec = sectorArray[s];
        if (level == 1)
        {
            sectorTrackedSet(sec.ceilingflags, (uint16_t)1);
            sectorTrackedSet(sec.ceilingz, sec.ceilingz - step);
        }
        else
        {
            sectorTrackedSet(sec.floorflags, (uint16_t)1);
            sectorTrackedSet(sec.floorz, step);
        }
    }
    drawrooms(ps2.x + ox, ps2.y + oy, oz + renderZ, c.angle, c.horizon, found);
    // Tells drawMainView which level was drawn. For level 1 the state is 2 and the effector's
    // sprites are added here; for level 0 it is 1 and drawMainView adds them in its own pass, then
    // sets the state back to 0.
    g_view.linkedRoomState = level + 1;
    if (g_view.linkedRoomState == 2)
        Screen_AddSectorSpritesToView(&spriteArray[e]);
    prepareSprites(c.x, c.y, c.z, c.angle, r);
    renderMaskedPass();
    restoreSectorPlanes();
}

// Linear search over the whole sprite array, so the lowest-numbered match wins when several
// markers share the tags. Returns -1 when there is none, and the callers choose their own
// fallback.
int32_t firstMarker(int32_t lotag, int32_t hitag)
{
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        const Sprite &s = spriteArray[i];
        if (s.statnum != SPRITE_FREE && s.picnum == 1 && s.lotag == lotag && s.hitag == hitag)
            return i;
    }
    return -1;
}

// For a portal sprite in the player's sector, finds the two markers that pair it with the other
// room and draws that room from the viewer's position moved by the distance between them. The
// marked planes get the portal picture and are pushed beyond the viewer while this happens.
void Screen_DrawPortalRooms(int32_t x, int32_t y, int32_t z, int32_t a, int32_t h, int32_t r, const PlayerState *ps)
{
    for (int32_t i = spriteLists.statusHead[15]; i >= 0; i = spriteLists.statusNext[i])
    {
        const Sprite &sp = spriteArray[i];
        if (sp.lotag < 152 || sp.lotag > 155 || sp.sectnum != ps->sector || sp.ang != 512)
            continue;
        tileSetSize(PORTAL_PICTURE, 0, 0);
        tileRemove(PORTAL_PICTURE);
        if (!tileSeen(PORTAL_PICTURE))
            continue;
        // Cleared before drawing, so the bit has to be set anew by drawing before this plane is
        // treated as visible again.
        clearTileSeen(PORTAL_PICTURE);
        // Markers come in pairs tagged 150 and 151 with a common hitag. A sprite tagged 152 starts
        // from marker 150, leads to 151 and alters ceilings (tag 153); one tagged 153 starts from
        // 151, leads to 150 and alters floors (tag 152).
        const int32_t L = (sp.lotag == 153 || sp.lotag == 155) ? 151 : 150;
        int32_t s1 = firstMarker(L, sp.hitag);
        if (s1 < 0)
            s1 = i;
        const int32_t L2 = L == 150 ? 151 : 150;
        int32_t s2 = firstMarker(L2, spriteArray[s1].hitag);
        if (s2 < 0)
            s2 = 0;
        // The fallback sprite 0 may stand nowhere: then there is no room to show.
        if (!validSector(spriteArray[s2].sectnum))
            continue;
        const int32_t planeTag = L2 == 150 ? 152 : 153;
        saves.count = 0;
        for (int32_t k = 0; k < MAX_SPRITES; k++)
        {
            const Sprite &m = spriteArray[k];
            if (m.statnum == SPRITE_FREE || m.picnum != 1 || m.lotag != planeTag || m.hitag != spriteArray[s1].hitag ||
                !validSector(m.sectnum))
                continue;
            Sector &sec = sectorArray[m.sectnum];
            const bool floor = planeTag == 152;
            saveSectorPlane(m.sectnum, floor);
            const int32_t height = floor ? sec.floorz : sec.ceilingz;
            // Whole 32768 steps between the plane and the viewer, cut towards zero. With the
            // viewer 70000 past a floor, q is 65536 and the floor moves by 32768 + 65536 = 98304,
            // which puts it 28304 beyond the viewer. Ceilings work the same way with the signs
            // turned.
            const int32_t q = ((z - height) / 32768) * 32768;
            if (floor)
            {
                sectorTrackedSet(sec.floorpicnum, PORTAL_PICTURE);
                sectorTrackedSet(sec.floorz, height + 32768 + q);
            }
            else
            {
                sectorTrackedSet(sec.ceilingpicnum, PORTAL_PICTURE);
                sectorTrackedSet(sec.ceilingz, height - 32768 + q);
            }
        }
        // The height is not shifted: the two rooms are matched in x and y by their markers, and
        // the plane moves above deal with z.
        const int32_t vx = x - spriteArray[s1].x + spriteArray[s2].x, vy = y - spriteArray[s1].y + spriteArray[s2].y;
        drawrooms(vx, vy, z, a, h, spriteArray[s2].sectnum);
        prepareSprites(vx, vy, z, a, r);
        renderMaskedPass();
        restoreSectorPlanes();
    }
}

// The view window turned by half a turn in the frame: rows swapped with their opposites, each reversed.
void flipViewWindow(void)
{
    videoLockFrame();
    uint8_t *base = frameTarget.pixels;
    if (base)
    {
        const int32_t x1 = viewWindow.x1, x2 = viewWindow.x2, y1 = viewWindow.y1, y2 = viewWindow.y2;
        const int32_t pitch = frameTarget.bytesPerLine;
        for (int32_t top = y1, bottom = y2; top <= bottom; top++, bottom--)
        {
            uint8_t *a = base + (size_t)top * pitch, *b = base + (size_t)bottom * pitch;
            // With an odd number of rows the middle one is its own opposite. It is reversed by
            // swapping up to its centre; going the full width would swap every pair back again.
            if (top == bottom)
            {
                for (int32_t l = x1, rr = x2; l < rr; l++, rr--)
                    std::swap(a[l], a[rr]);
                break;
            }
            for (int32_t l = x1, rr = x2; l <= x2; l++, rr--)
                std::swap(a[l], b[rr]);
        }
    }
    videoUnlockFrame();
}

// The tilted view's state between its set-up and its finish; reset by each set-up.
struct TiltState
{
    bool active = false;
    bool flip = false;
    // sizeShift is 1 or 2. The set-up multiplies the tile size by it and the finish shifts the
    // zoom by it, so a tile of twice the size is drawn at half the scale. i is the roll folded to
    // 0..256, used for both zooms.
    int32_t roll = 0, sizeShift = 1, i = 0;
} tilt;

// Sends the following view into a tile that finishTilt draws turned. It sets active last, so any
// early return leaves the finish with nothing to undo. An exact half turn needs no tile: it is
// flipped in the frame afterwards.
void setUpTilt(const PlayerState *ps)
{
    tilt = TiltState{};
    // With screen tilting switched off the view can still come here through GT's drink effect; it
    // then passes through the tile with no roll.
    const int32_t roll = g_viewSettings.screenTilting ? ps->viewRoll : 0;
    if (g_viewSettings.screenTilting && roll == 1024)
    {
        tilt.flip = true;
        return;
    }
    const int32_t t = roll & 1023;
    int32_t c = 1;
    if (xdim > 639 && ydim > 639 && (!Game_IsHt() || ps->drinkAmount <= 89))
        c = 2;
    if (!tilePixels[TILE_TILTED_VIEW] && !tileAllocateBlank(TILE_TILTED_VIEW, 640, 640))
        return;
    tileLocks[TILE_TILTED_VIEW] = 255;
    // Without a turn, or at a half turn, a 200 by 320 area is enough. Other rolls need a full
    // square so that the corners are covered once it is turned.
    renderPushTileTarget(TILE_TILTED_VIEW, t == 0 ? 200 * c : 320 * c, 320 * c);
    if (renderTileTargetDepth() == 0)
        return;
    if (t == 512)
    {
        // A quarter turn shows only the middle of the square: the columns beyond the turned screen are shut.
        const int32_t side = 320 * c, keep = 200 * c, first = (side - keep) / 2;
        // With c = 1, side is 320, keep is 200 and first is 60, so columns 0 to 59 and 260 to 319
        // are shut. An upper bound of side with a lower bound of -1 leaves a column no rows to
        // draw.
        for (int32_t col = 0; col < side && col < renderColumnCapacity; col++)
            if (col < first || col >= first + keep)
            {
                columnBounds.startUpper[col] = (int16_t)side;
                columnBounds.startLower[col] = -1;
            }
    }
    // Folds the roll to its distance from the nearest quarter turn, as the needed zoom repeats
    // every quarter and is mirrored within it. Out of 2048 units a turn, a roll of 400 gives 512 -
    // 400 = 112, and 600 gives 600 - 512 = 88.
    int32_t i = roll & 511;
    if (i > 256)
        i = 512 - i;
    const int32_t zoom = (SineTable[i] * 5 + SineTable[i + 512] * 8) >> 1;
    // Widens the projection by the same sine mix that finishTilt uses to enlarge the tile, so
    // objects keep their size on screen while the turned picture still fills the window.
    renderSetProjection(mulscale16(viewWindow.projectionRange, zoom), viewWindow.yxAspect);
    tilt.active = true;
    tilt.roll = roll;
    tilt.sizeShift = c;
    tilt.i = i;
}

void finishTilt(void)
{
    if (tilt.flip)
    {
        flipViewWindow();
        return;
    }
    if (!tilt.active)
        return;
    // The target must be popped first: the tile is then drawn as a picture into the window, which
    // cannot happen while it is still the target.
    renderPopTarget();
    tileAnims[TILE_TILTED_VIEW].xOffset = 0;
    tileAnims[TILE_TILTED_VIEW].yOffset = 0;
    const int32_t zoom = (SineTable[tilt.i] * 5 + SineTable[tilt.i + 512] * 8) >> tilt.sizeShift;
    Screen_DrawTile(160 << 16, 100 << 16, zoom, (int16_t)(tilt.roll + 512), TILE_TILTED_VIEW, 0, 0, 1094, 0, 0,
                    viewWindow.x1, viewWindow.y1, viewWindow.x2, viewWindow.y2);
    tileLocks[TILE_TILTED_VIEW] = 199;
}

void setDrugProjection(const PlayerState *ps)
{
    const int32_t range =
        r_usenewaspect ? mulscale16(ps->drugViewRange, viewWindow.projectionRange) : ps->drugViewRange;
    renderSetProjection(range, viewWindow.yxAspect);
}

// Moves the drug effect forward and sets the projection for this frame. Stages run 0 (widen to
// 3w), then 2 and 1 (pulse up and down), and finally 3 (narrow back to w). The range w is the
// player's normal one, so the effect starts and ends without a jump.
void stepDrugView(PlayerState *ps, int32_t w)
{
    const PlayerState *local = playerState(g_myPlayer);
    const bool menu = local && (local->modeFlags & PLAYERMODE_MENU);
    // One step per two clock ticks, repeated until the timer catches up, so the effect's speed
    // does not depend on the frame rate. Pause and the local player's menu hold it still.
    while (ps->drugTimer < clockNow() && !menu && !g_settings.pause)
    {
        switch (ps->drugStage)
        {
        case 0:
        {
            ps->drugRampStep++;
            const int32_t m = w + 5000 * ps->drugRampStep;
            // With w = 65536 the limit is 196608. Step 26 gives 195536 and step 27 would give
            // 200536, so the range is set to exactly 3w there and the pulse begins.
            if (m > 3 * w)
            {
                ps->drugViewRange = 3 * w;
                ps->drugStage = 2;
            }
            else
                ps->drugViewRange = m;
            Player_UpdateViewPalette(ps);
            break;
        }
        case 3:
        {
            ps->drugRampStep--;
            const int32_t m = w + 5000 * ps->drugRampStep;
            // Step 0 gives exactly w, so the end comes one step later, at -1. The step counters go
            // back to 0 so that the next dose starts its ramp from the beginning.
            if (m < w)
            {
                ps->drugMode = 0;
                ps->drugStage = 0;
                ps->drugRampStep = 0;
                ps->drugPulseStep = 0;
                ps->drugViewRange = w;
            }
            else
                ps->drugViewRange = m;
            Player_UpdateViewPalette(ps);
            break;
        }
        case 2:
            // The pulse climbs to step 31, which adds 15500 to 3w, before stage 1 takes it down
            // again.
            if (ps->drugPulseStep > 30)
                ps->drugStage = 1;
            else
            {
                ps->drugPulseStep++;
                ps->drugViewRange = 3 * w + 500 * ps->drugPulseStep;
                Player_UpdateViewPalette(ps);
            }
            break;
        case 1:
            if (ps->drugPulseStep < 1)
            {
                // One full pulse is over and uses up one unit of drugMode. When a single unit is
                // left, stage 3 replaces the next pulse and later sets the mode to 0.
                ps->drugStage = 2;
                ps->drugMode--;
                if (ps->drugMode == 1)
                    ps->drugStage = 3;
            }
            else
            {
                ps->drugPulseStep--;
                ps->drugViewRange = 3 * w + 500 * ps->drugPulseStep;
                Player_UpdateViewPalette(ps);
            }
            break;
        default:
            break;
        }
        ps->drugTimer += 2;
    }
    setDrugProjection(ps);
    Player_UpdateViewPalette(ps);
}

void drawMainView(int32_t r)
{
    const ViewCamera &c = g_viewCamera;
    renderStackPrepare();
    drawrooms(c.x, c.y, c.z, c.angle, c.horizon, c.sector);
    renderStackDrawLevels(Screen_PrepareViewSprites, c.sector, 0, r);
    // Finishes a level 0 linked-room draw. The sprites go in after the rooms are drawn and before
    // the view sprites are prepared, so they are prepared together with the main view's own.
    if (!Game_IsGt() && (GameFlags & GAMEBIT_BRAX) && liveSprite(g_view.linkedRoomEffector) &&
        g_view.linkedRoomState == 1)
        Screen_AddSectorSpritesToView(&spriteArray[g_view.linkedRoomEffector]);
    prepareSprites(c.x, c.y, c.z, c.angle, r);
    g_view.linkedRoomState = 0;
    renderMaskedPass();
}

// GT's geometry sectors: the rooms of a view sector drawn again with the table sectors' sprites shifted in.
// The shift is undone exactly (positions, sectors and the list order), so the tics never see it.
struct GeometryShift
{
    int32_t count = 0;
    int16_t sprite[MAX_SPRITES] = {};
    int16_t sector[MAX_SPRITES] = {};
    int32_t x[MAX_SPRITES] = {}, y[MAX_SPRITES] = {};
    SpriteLists lists = {};
} geometryShift;

void shiftGeometrySprites(int32_t view)
{
    GeometryShift &g = geometryShift;
    g.count = 0;
    // A copy of the whole lists, because moving sprites one by one and back would leave them in a
    // different order within their sectors.
    g.lists = spriteLists;
    const int32_t count = g_view.geometryCount < MAX_GEOMETRY_SECTORS ? g_view.geometryCount : MAX_GEOMETRY_SECTORS;
    for (int32_t k = 0; k < count; k++)
    {
        const GeometrySector &e = g_view.geometry[k];
        if (!validSector(e.sector) || !validSector(e.viewSector[view]) || e.sector == e.viewSector[view])
            continue;
        for (int32_t i = spriteLists.sectorHead[e.sector], next; i >= 0 && g.count < MAX_SPRITES; i = next)
        {
            // Must be read before the sprite changes sector, since that relinks it and the old
            // chain could no longer be followed.
            next = spriteLists.sectorNext[i];
            g.sprite[g.count] = (int16_t)i;
            g.sector[g.count] = spriteArray[i].sectnum;
            g.x[g.count] = spriteArray[i].x;
            g.y[g.count] = spriteArray[i].y;
            g.count++;
            spriteChangeSector(i, e.viewSector[view]);
            spriteTrackedSet(spriteArray[i].x, spriteArray[i].x - e.offsetX[view]);
            spriteTrackedSet(spriteArray[i].y, spriteArray[i].y - e.offsetY[view]);
        }
    }
}

void unshiftGeometrySprites(void)
{
    GeometryShift &g = geometryShift;
    // Backwards, because a sprite can be moved twice when one entry's view sector is a later
    // entry's own sector. Its earliest record is then written last and wins.
    for (int32_t k = g.count - 1; k >= 0; k--)
    {
        Sprite &s = spriteArray[g.sprite[k]];
        spriteTrackedSet(s.x, g.x[k]);
        spriteTrackedSet(s.y, g.y[k]);
        spriteTrackedSet(s.sectnum, g.sector[k]);
    }
    // Puts back the links for the sectors just written. That is why sectnum is set directly above
    // and not through spriteChangeSector.
    spriteLists = g.lists;
    g.count = 0;
}

// Draws the normal view first, then the entry's two view sectors from a camera moved by the same
// offset as the sprites. Each round undoes its shift before the next begins, so the second round
// starts from the true positions.
void drawGeometryView(int32_t r)
{
    const ViewCamera &c = g_viewCamera;
    renderStackPrepare();
    drawrooms(c.x, c.y, c.z, c.angle, c.horizon, c.sector);
    renderStackDrawLevels(Screen_PrepareViewSprites, c.sector, 0, r);
    prepareSprites(c.x, c.y, c.z, c.angle, r);
    renderMaskedPass();
    const int32_t count = g_view.geometryCount < MAX_GEOMETRY_SECTORS ? g_view.geometryCount : MAX_GEOMETRY_SECTORS;
    for (int32_t v = 0; v < 2; v++)
    {
        // The last table entry for the camera's sector is used. Entry 0 stands when none matches,
        // and its view sector is checked before anything is drawn from it.
        int32_t g = 0;
        for (int32_t k = 0; k < count; k++)
            if (g_view.geometry[k].sector == c.sector)
                g = k;
        shiftGeometrySprites(v);
        const GeometrySector &gs = g_view.geometry[g];
        if (validSector(gs.viewSector[v]))
        {
            renderStackPrepare();
            drawrooms(c.x - gs.offsetX[v], c.y - gs.offsetY[v], c.z, c.angle, c.horizon, gs.viewSector[v]);
            renderStackDrawLevels(Screen_PrepareViewSprites, gs.viewSector[v], 0, r);
        }
        unshiftGeometrySprites();
        prepareSprites(c.x, c.y, c.z, c.angle, r);
        renderMaskedPass();
    }
}

int32_t frameFraction(const PlayerState *ps)
{
    const PlayerState *local = playerState(g_myPlayer);
    const bool singlePlayer = !g_netServerHost && g_numPlayers < 2;
    // A full fraction shows the latest tic as it is, which keeps the picture still while the game
    // is held. The menu counts only in a single-player game and not in demo mode 2, as play goes
    // on behind it otherwise.
    if (g_settings.pause || ps->craneSprite >= 0 ||
        (singlePlayer && local && (local->modeFlags & PLAYERMODE_MENU) && g_settings.demoMode != 2))
        return 65536;
#if THORNVEL_GL
    // thornvel-gl steps by whole clock ticks, a quarter of a tic each.
    const int64_t r = (int64_t)(totalclock.ticks - g_lastTicClock.ticks) * 16384;
    // Three ticks after the last tic give 49152. The limit at 65536 stops a late tic from carrying
    // the picture beyond the known positions.
    return (int32_t)(r < 0 ? 0 : r > 65536 ? 65536 : r);
#else
    return Game_FractionOfDelta((totalclock.fixed - g_lastTicClock.fixed) >> 16, videoRefreshRate);
#endif
}

void stepVisibility(PlayerState *ps)
{
    const int32_t base = g_defaultVisibility;
    const int32_t d = base - ps->visibility;
    const int32_t now = clockNow();
    // The clock can start again from a lower value; without this reset the fade would wait until
    // it had passed the old mark.
    if (now < g_view.visibilityClock)
        g_view.visibilityClock = 0;
    if (now >= g_view.visibilityClock + 2)
    {
        if ((d >> 2) == 0)
            ps->visibility = (int16_t)base;
        else
        {
            // Covers a quarter of the gap every two ticks or more: from 112 towards 512 it goes to
            // 212, then 287. Differences of 0 to 3 end at the base at once. From above, the shift
            // rounds down to at least -1, so it still arrives.
            ps->visibility = (int16_t)(ps->visibility + (d >> 2));
            g_view.visibilityClock = now;
        }
    }
}

// The player's own eye: interpolated position, angle and horizon with bob, third person, earthquake and clamps.
void placePlayerCamera(PlayerState *ps, int32_t r)
{
    ViewCamera &c = g_viewCamera;
    const int32_t q = ps->lookAngle << 16;
    c.x = ps->previousPosition[0] + mulscale16(ps->position[0] - ps->previousPosition[0], r);
    c.y = ps->previousPosition[1] + mulscale16(ps->position[1] - ps->previousPosition[1], r);
    c.z = ps->previousPosition[2] + mulscale16(ps->position[2] - ps->previousPosition[2], r);
    const int32_t turn =
        (int32_t)(((uint32_t)ps->angle + (1024u << 16) - (uint32_t)ps->previousAngle) & ((1u << 27) - 1)) -
        (1024 << 16);
    c.angle = ps->previousAngle + mulscale16(turn, r) + q;
    const int32_t previousHorizon = ps->previousHorizon + ps->previousHorizonOffset;
    c.horizon = previousHorizon + mulscale16(ps->horizon + ps->horizonOffset - previousHorizon, r);
    c.sector = ps->sector;
    if (g_settings.cl_viewbob)
    {
        const int32_t bob = ps->previousViewBob + mulscale16(ps->viewBob - ps->previousViewBob, r);
        c.z += ps->thirdPerson ? bob >> 3 : bob;
    }
    if (ps->thirdPerson)
    {
        // The trail starts 3072 above the eye, as smaller z is higher. If that point lies in no
        // sector the call returns -1 without having moved the camera, so the lift is undone and it
        // is tried again from the eye itself.
        c.z -= 3072;
        if (Screen_PlaceThirdPersonCamera(ps, whole(c.angle), whole(c.horizon)) == -1)
        {
            c.z += 3072;
            Screen_PlaceThirdPersonCamera(ps, whole(c.angle), whole(c.horizon));
        }
    }
    const int32_t t = g_earthquakeTime;
    if (t > 0 && ps->onGround == 1)
    {
        // Even times move the eye by +256 and odd ones by -256. The angle is nudged by 8 units in
        // two of every four counts, so t = 4 gives +256 with a nudge and t = 3 gives -256 without
        // one.
        c.z += 256 - ((t & 1) << 9);
        if (!(t & 2))
            c.angle += 8 << 16;
    }
    const bool ownSprite = liveSprite(ps->spriteIndex);
    if (ownSprite && spriteArray[ps->spriteIndex].palnum == 1)
        c.z -= 4608;
    if (!ps->onSpriteBridge && ownSprite)
    {
        if (c.z < ps->ceilingZ + 1024)
            c.z = g_actor[ps->spriteIndex].ceilingZ + 1024;
        else if (c.z > ps->floorZ - 1024)
            c.z = g_actor[ps->spriteIndex].floorZ - 1024;
    }
    if (validSector(c.sector))
    {
        int32_t cz = 0, fz = 0;
        sectorCeilingFloorZAt(&sectorArray[c.sector], c.x, c.y, &cz, &fz);
        bool floorTest = true;
        // A sector group here means the ceiling joins another sector, so the camera may pass
        // through and its sector is looked up again. A plain ceiling keeps it 1024 below.
        if (stackGetSectorGroup(c.sector, 0) >= 0)
        {
            if (c.z < cz)
            {
                sectorFindForPointZ(c.x, c.y, c.z, &c.sector);
                // The heights cz and fz belong to the sector just left, so they must not be used
                // to test the floor of the new one.
                floorTest = false;
            }
        }
        else if (c.z < cz + 1024)
            c.z = cz + 1024;
        if (floorTest && validSector(c.sector))
        {
            if (stackGetSectorGroup(c.sector, 1) >= 0)
            {
                if (c.z > fz)
                    sectorFindForPointZ(c.x, c.y, c.z, &c.sector);
            }
            else if (c.z > fz - 1024)
                c.z = fz - 1024;
        }
    }
    if (c.horizon < -(99 << 16))
        c.horizon = -(99 << 16);
    if (c.horizon > 299 << 16)
        c.horizon = 299 << 16;
}

// The view through a camera sprite. The position is taken as it stands, while the angle is blended
// from savedPal, read here as the previous angle, along the shorter way round.
void drawCameraSpriteView(PlayerState *ps, int32_t r)
{
    const int32_t si = ps->cameraSprite;
    const Sprite &s = spriteArray[si];
    // The clamp is the view's own: the sprite's velocity stays what the tics made it.
    const int32_t horizon = s.vely < 0 ? -100 : s.vely > 199 ? 300 : s.vely;
    const int32_t previous = g_actor[si].savedPal;
    const int32_t angle = (previous + mulscale16(((s.ang + 1024 - previous) & 2047) - 1024, r)) << 16;
    ViewCamera &c = g_viewCamera;
    // The shared camera is filled before any pass runs because Screen_DrawLinkedRoom reads it and
    // not the sprite.
    c.x = s.x;
    c.y = s.y;
    c.z = s.z;
    c.angle = angle;
    c.horizon = horizon << 16;
    c.sector = s.sectnum;
    if (!Game_IsGt() && (GameFlags & GAMEBIT_BRAX))
        Screen_DrawLinkedRoom(r);
    renderStackPrepare();
    drawrooms(s.x, s.y, s.z - 1024, angle, horizon << 16, s.sectnum);
    renderStackDrawLevels(Screen_PrepareViewSprites, s.sectnum, 0, r);
    prepareSprites(s.x, s.y, s.z, angle, r);
    renderMaskedPass();
}

} // namespace

// The choice is stored for any player, but the displayed palette changes only for the one being
// viewed. Numbers above 255 fall back to palette 0 before they are stored in a byte.
void Screen_SetPlayerPalette(PlayerState *ps, int32_t palette, int32_t flags)
{
    if (!ps)
        return;
    if (palette > 255)
        palette = 0;
    ps->viewPalette = (uint8_t)palette;
    if (ps == playerState(g_viewPlayer))
        paletteSetCurrent((g_settings.brightness >> 2) & 255, palette, flags & 255);
}

// Moves g_viewCamera backwards from where it stands, shortened by whatever a trace hits. Returns
// -1 with the position untouched when the start lies in no sector, and 0 otherwise.
int32_t Screen_PlaceThirdPersonCamera(PlayerState *ps, int32_t a, int32_t h)
{
    ViewCamera &c = g_viewCamera;
    // The vector points opposite to the view: half a turn is added to the angle, and x takes a
    // further quarter turn for the cosine. A horizon of 100 is level and gives nz = 0; 150 gives
    // 6400, so looking up sends the camera down.
    const int32_t nx = SineTable[(a + 1536) & 2047] >> 4;
    const int32_t ny = SineTable[(a + 1024) & 2047] >> 4;
    const int32_t nz = (h - 100) * 128;
    sectorFindForPointZ(c.x, c.y, c.z, &c.sector);
    HitInfo hit = {};
    hit.sprite = hit.wall = hit.sector = -1;
    const WorldPosition start = {c.x, c.y, c.z};
    const bool own = liveSprite(ps->spriteIndex);
    const uint16_t cstat = own ? spriteArray[ps->spriteIndex].cstat : 0;
    // Without these bits the trace does not stop at the player's own body, where it begins. They
    // are put back before either return, as the sprite belongs to the game and not to the view.
    if (own)
        spriteTrackedSet(spriteArray[ps->spriteIndex].cstat, (uint16_t)(cstat & ~0x101));
    if (c.sector >= 0)
        clipTraceRay(&start, c.sector, nx, ny, nz, &hit, (256u << 16) + 64u);
    if (own)
        spriteTrackedSet(spriteArray[ps->spriteIndex].cstat, cstat);
    if (c.sector < 0)
        return -1;
    int32_t hx = hit.x - c.x, hy = hit.y - c.y;
    if (std::abs(nx) + std::abs(ny) > std::abs(hx) + std::abs(hy))
    {
        c.sector = hit.sector;
        if (hit.wall >= 0 && hit.wall < wallCount)
        {
            const Wall &w = wallArray[hit.wall];
            const Wall &w2 = wallArray[w.nextpoint];
            const int32_t da = geomVectorAngle(w2.x - w.x, w2.y - w.y);
            // Measures how squarely the ray meets the wall, so the hit point is drawn back further
            // for a head-on wall than for one nearly along the ray. Just the larger axis is
            // adjusted, since the share below is worked out from that axis.
            const int32_t i = nx * SineTable[da & 2047] + ny * SineTable[(da + 1536) & 2047];
            if (std::abs(nx) > std::abs(ny))
                hx -= (int32_t)(((int64_t)nx * i) >> 28);
            else
                hy -= (int32_t)(((int64_t)ny * i) >> 28);
        }
        else if (hit.sprite < 0)
        {
            if (std::abs(nx) > std::abs(ny))
                hx -= nx >> 5;
            else
                hy -= ny >> 5;
        }
        int64_t d;
        if (std::abs(nx) > std::abs(ny))
            d = nx != 0 ? ((int64_t)hx << 16) / nx : 65536;
        else
            d = ny != 0 ? ((int64_t)hy << 16) / ny : 65536;
        // An obstacle pulls the camera in at once; the way back out is gradual.
        if (d < g_cameraDistance)
            g_cameraDistance = (int32_t)d;
    }
    c.x += mulscale16(nx, g_cameraDistance);
    c.y += mulscale16(ny, g_cameraDistance);
    c.z += mulscale16(nz, g_cameraDistance);
    const int32_t now = clockNow();
    // Grows by 1024 a tick, so going from the eye to full length takes 64 ticks. It happens after
    // the move, so the new length shows in the next frame, where the trace tests it again.
    const int64_t grown = (int64_t)g_cameraDistance + ((int64_t)(now - g_cameraClock) << 10);
    g_cameraDistance = (int32_t)(grown < 65536 ? grown : 65536);
    g_cameraClock = now;
    sectorFindForPointZ(c.x, c.y, c.z, &c.sector);
    return 0;
}

// Draws what a camera sees into the tile shown by the active screen sprite. It does so at most
// once per refresh delay, and only when the viewed player is within 8192 of the screen.
void Screen_RenderCameraScreen(int32_t r)
{
    const int32_t v = g_cameraScreenSprite;
    if (!liveSprite(v))
        return;
    const int32_t now = clockNow();
    const int32_t delay = g_settings.r_camrefreshdelay;
    // Called for its reset alone: a change of screen has to drop the old camera even when the
    // delay ends the function below.
    viewScreenCamera(v);
    if (now < screenState.refreshClock)
        screenState.refreshClock = 0;
    if (now < screenState.refreshClock + delay)
        return;
    const PlayerState *ps = playerState(g_viewPlayer);
    if (ps && ps->cameraSprite >= 0)
        screenState.camera = ps->cameraSprite;
    const int32_t camera = viewScreenCamera(v);
    if (camera < 0 || !liveSprite(camera))
    {
        screenState.refreshClock = now;
        return;
    }
    if (ps && liveSprite(ps->spriteIndex) && Actor_SpriteDistance3D(ps->spriteIndex, v) < 8192)
    {
        const Sprite &vs = spriteArray[v];
        const int32_t repeats = vs.xsize | vs.ysize;
        // The smaller the sprite's scale steps, the larger the tile: sizes 64 and 32 combine to
        // 96, whose two low bits are clear, so the shift is 2 and the tile has four times the
        // picture's width and height. Each shift has a tile of its own, so their sizes never mix.
        const int32_t shift = (repeats & 1) ? 0 : (repeats & 2) ? 1 : 2;
        const int16_t tile = (int16_t)(TILE_CAMERA_SCREEN - shift);
        bool ready = tilePixels[tile] != nullptr;
        if (!ready)
            ready = tileAllocateBlank(tile, tileW(vs.picnum) << shift, tileH(vs.picnum) << shift) != nullptr;
        else
            tileLocks[tile] = 255;
        const Sprite &cs = spriteArray[camera];
        if (ready && validSector(cs.sectnum))
        {
            const ActorData &ca = g_actor[camera];
            const int32_t x = ca.prevX + mulscale16(cs.x - ca.prevX, r);
            const int32_t y = ca.prevY + mulscale16(cs.y - ca.prevY, r);
            const int32_t z = ca.prevZ + mulscale16(cs.z - ca.prevZ, r);
            renderPushTileTarget(tile, tileSizes[tile].y, tileSizes[tile].x);
            renderStackPrepare();
            // The camera sprite's shade serves as its pitch: 0 looks level at horizon 100.
            drawrooms(x, y, z, cs.ang << 16, (100 + cs.shade) << 16, cs.sectnum);
            renderStackDrawLevels(Screen_PrepareViewSprites, cs.sectnum, 0, r);
            const int32_t mode = g_view.displayMirror;
            // Marks these sprites as seen through a screen, and the old value is put back so that
            // this pass can run inside any display mode.
            g_view.displayMirror = 3;
            Screen_PrepareViewSprites(x, y, z, cs.ang, r);
            g_view.displayMirror = mode;
            renderMaskedPass();
            renderPopTarget();
            tileRotateSquare(tile);
#if THORNVEL_GL
            // The renderer may still hold a texture made from the tile's former pixels, so it has
            // to be told that they changed.
            if (glRenderer.glpoly_invalidateTile)
                glRenderer.glpoly_invalidateTile(tile);
#endif
        }
    }
    screenState.refreshClock = now;
}

void Screen_DrawPlayerView(int32_t player)
{
    PlayerState *ps = playerState(player);
    if (!ps)
        return;
    // Set before any early return, so that sounds keep following the player even when no view is
    // drawn.
    g_soundListener = {ps->position[0], ps->position[1], ps->position[2], ps->angle, ps->sector, ps->cameraSprite};
    if (videoModeMarker != 200)
        return;
    // Kept for the end of the function, where the new aspect mode puts back the projection that
    // was in force before the view.
    const int32_t savedRange = viewWindow.projectionRange, savedAspect = viewWindow.yxAspect;
    renderTileLatchAnimationClock();
    bool border = g_redrawBorder != 0;
#if THORNVEL_GL
    // The OpenGL renderer keeps no picture between frames: the border goes in every frame.
    border = border || renderMode == 3;
#endif
    if (border)
    {
        if (g_settings.r_size > 7)
            Screen_DrawViewBorder();
        g_redrawBorder = 0;
    }
    if (g_settings.mapMode == 2 || g_settings.helpScreen)
        return;
    if (r_usenewaspect)
    {
        viewWindow.newAspectEnabled = 1;
        renderApplyScreenAspect();
    }
    const int32_t r = frameFraction(ps);
    g_viewFraction = r;
    // HT's fog levels show the default visibility; the player's own value is game state and stays as it is.
    const int32_t visibility = (Game_IsHt() && g_levelFlags[3]) ? (int16_t)g_defaultVisibility : ps->visibility;
    if (visibility <= 0)
        engineVisibility = 0;
    else if (g_numPlayers <= 1)
        engineVisibility = (int32_t)(visibility * g_ambientLightReciprocal);
    else
        engineVisibility = visibility;

    g_viewCamera.sector = ps->sector;
    // From here to Interp_Restore the map stands between two tics. Nothing in between may return,
    // or the next tic would start from display positions.
    Interp_Apply(r);
    // Comes before the main view so that a screen in sight shows the picture made in this same
    // frame.
    Screen_RenderCameraScreen(r);

    if (ps->cameraSprite >= 0 && liveSprite(ps->cameraSprite))
        drawCameraSpriteView(ps, r);
    else
    {
        const bool gt = Game_IsGt();
        const bool first = !gt && (GameFlags & GAMEBIT_BRAX);
        const int32_t v =
            (!gt && liveSprite(ps->spriteIndex)) ? (1 << 22) / (spriteArray[ps->spriteIndex].ysize + 28) : 65536;
        const bool tilted = (g_viewSettings.screenTilting && ps->viewRoll != 0) || (gt && ps->drinkAmount >= 90);
        // The range is the tangent of half the field of view, times the scale: at 90 degrees the
        // tangent is 1 and w equals v. While the drug effect runs, stepDrugView sets the
        // projection from w instead.
        const int32_t w = (int32_t)lrintf(tanf((float)g_settings.fov * (float)M_PI / 360.0f) * (float)v);
        const bool drug = Game_IsHt() && ps->drugMode;
        if (!drug)
            renderSetProjection(r_usenewaspect ? mulscale16(w, viewWindow.projectionRange) : w, viewWindow.yxAspect);
        bool snapshot = false;
        // Reset every frame, since finishTilt is called below even when nothing was tilted and
        // must then do nothing.
        tilt = TiltState{};
        // A save picture takes precedence over tilting, so the stored image is upright. The
        // request is cleared only after a picture has really been drawn; if the tile cannot be
        // had, it stays for a later frame.
        if (g_drawingSavePicture)
        {
            tileLocks[TILE_SAVE_SNAPSHOT] = 199;
            if (tilePixels[TILE_SAVE_SNAPSHOT] || tileAllocateBlank(TILE_SAVE_SNAPSHOT, 200, 320))
            {
                renderPushTileTarget(TILE_SAVE_SNAPSHOT, 200, 320);
                snapshot = renderTileTargetDepth() > 0;
            }
        }
        else if (tilted)
        {
#if THORNVEL_GL
            if (renderMode == 3)
            {
                // The OpenGL renderer turns the view itself, by the tic's roll as the software view does: every
                // frame of a tic shows the same roll, however many frames came before.
                if (glRenderer.renderSetViewRoll)
                    glRenderer.renderSetViewRoll(g_viewSettings.screenTilting ? ps->viewRoll : 0);
            }
            else
#endif
                setUpTilt(ps);
        }
        if (drug)
            stepDrugView(ps, w);

        placePlayerCamera(ps, r);
        const ViewCamera &c = g_viewCamera;
        // These passes draw first because the main view then covers everything outside their
        // openings. The mirror and portal passes go by drawn bits from earlier drawing, so they
        // follow what the main view met before.
        Screen_DrawMirror(c.x, c.y, c.z, c.angle, c.horizon, r);
        if (first)
            Screen_DrawLinkedRoom(r);
        if (Game_IsHt())
            Screen_DrawPortalRooms(c.x, c.y, c.z, c.angle, c.horizon, r, ps);
        g_view.projectionRange = viewWindow.projectionRange;
        g_view.projectionAspect = viewWindow.yxAspect;

        if (gt && validSector(c.sector) && sectorArray[c.sector].lotag == 848)
            drawGeometryView(r);
        else
            drawMainView(r);

        if (snapshot)
        {
            g_drawingSavePicture = 0;
            renderPopTarget();
#if THORNVEL_GL
            if (glRenderer.glpoly_invalidateTile)
                glRenderer.glpoly_invalidateTile(TILE_SAVE_SNAPSHOT);
#endif
        }
        else
            finishTilt();
    }
    Interp_Restore();
#if THORNVEL_GL
    // The OpenGL renderer keeps the roll it was given: every other view (the camera screen, the camera's) is
    // upright.
    if (glRenderer.renderSetViewRoll)
        glRenderer.renderSetViewRoll(0);
#endif
    // Done after drawing, so the new visibility counts from the next frame. The fog levels skip it
    // because the player's own value must not change there.
    if (!(Game_IsHt() && g_levelFlags[3]))
        stepVisibility(ps);
    if (r_usenewaspect)
    {
        viewWindow.newAspectEnabled = 0;
        renderSetProjection(savedRange, savedAspect);
    }
}
