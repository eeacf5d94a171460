// Drawing the menu screens: backgrounds, title bar, cursors, the item lists with their values and pointer
// handling, the pop-up choice lists, the key-capture prompt, input forms, the browser and the track player.
#include "menus.h"

#include "baselayer.h"
#include "cache1d.h"
#include "concompile.h"
#include "control.h"
#include "frame.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "hud.h"
#include "music.h"
#include "palette.h"
#include "playerstate.h"
#include "rotatesprite.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Draws the menu screens and handles the pointer in the same pass. Menu_DrawScreen picks a path by
// screen type; item lists go to Menu_DrawItemList, which first stores each visible entry's top and
// bottom and then draws and hit-tests from them. Positions are 16.16 units of a 320x200 layout,
// shifted by the caller's origin. Handlers share g_menuMouse and set consumed after acting on a
// click, so later controls in the frame ignore it. Formatted text shares textBuffer and must be
// drawn before the next is written.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}

// Multiplies two 16.16 numbers through a 64-bit product: 10 units by a zoom of 32768 give 5 units.
int32_t mul16(int32_t a, int32_t b)
{
    return (int32_t)(((int64_t)a * b) >> 16);
}

// The one buffer every formatted menu text goes through.
char textBuffer[8192];

int32_t tileW(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].x : 0;
}

int32_t tileH(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}

int32_t clipX2(void)
{
    // Falls back to the 320x200 layout size while no screen width is set, so the clip edge is
    // never negative.
    return (xdim > 0 ? xdim : 320) - 1;
}

int32_t clipY2(void)
{
    return (ydim > 0 ? ydim : 200) - 1;
}

int32_t pulseShade(void)
{
    // The angle makes one full turn of 2048 steps in 128 ticks, so the shade swings around 4 at
    // that pace.
    return 4 - (SineTable[((int32_t)totalclock.ticks & 127) * 16 & 2047] >> 11);
}

int32_t toRow(int32_t y16)
{
    const int32_t h = ydim > 0 ? ydim : 200;
    // Converts a layout height to a pixel row: 100 units on a screen 1080 rows high give row 540.
    return (int32_t)(((int64_t)y16 * h) / F(200));
}

bool menuOpenForViewed(void)
{
    // The player number and state pointer are checked first, so a missing player counts as having
    // no menu open.
    if (g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS || !g_playerState[g_myPlayer])
        return false;
    return (g_playerState[g_myPlayer]->modeFlags & PLAYERMODE_MENU) != 0;
}

bool inside(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Right and bottom edges are excluded, so touching rectangles do not both claim a point and
    // one of zero width matches nothing.
    return px >= x && px < x + w && py >= y && py < y + h;
}

bool lastOutside(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // True when the pointer's previous position was off the rectangle. Together with inside for
    // the present position it means the pointer has just entered, which lets a resting mouse leave
    // a keyboard selection alone.
    return !inside(g_menuMouse.lastX, g_menuMouse.lastY, x, y, w, h);
}

bool clickIn(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const MenuMouse &m = g_menuMouse;
    // Both the press and the present position must lie in the rectangle, so a press begun
    // elsewhere and dragged in does not count. State 3 is the one that completes a click here;
    // sliders act on states 1 and 2.
    return inside(m.x, m.y, x, y, w, h) && !m.consumed && m.clickState == 3 && inside(m.downX, m.downY, x, y, w, h);
}

int32_t entryHeight(const MenuItem *item)
{
    // A gap brings its own height, other entries use the style's line height, and both shrink with
    // the style's zoom.
    const int32_t zoom = item->style->zoom;
    if (item->type == MENUITEM_GAP)
        return mul16(((const MenuGap *)item->object)->height, zoom);
    return mul16(item->style->lineHeight, zoom);
}

const char *choiceText(MenuItem *item, MenuChoice *choice)
{
    MenuChoiceSet *set = choice->set;
    // The value comes from the bound variable if there is one, then from settings for two
    // particular entries, and otherwise from the stored index.
    int32_t value = choice->index;
    if (choice->value)
        value = *choice->value;
    else if (item == &menutree::talk)
        value = g_settings.snd_speech & 1;
    else if (item == &menutree::netMonsters)
        value = g_settings.menuMonstersOff ? set->count - 1 : g_settings.menuSkill;
    // Leaves before hi is formed: an empty set with values would give -1, which the cast to
    // uint16_t turns into 65535.
    if (set->count <= 0)
        return "";
    const int32_t hi = set->values ? set->count - 1 : set->count;
    const int32_t index = Menu_FindChoiceIndex(choice, value, 0, (uint16_t)hi);
    // A bound value that matches no entry shows as Custom, and the stored index is left untouched.
    if (index < 0 || index > hi)
        return "Custom";
    choice->index = index;
    // A set without values matches its own count, which names nothing.
    return index < set->count ? set->names[index] : "";
}

// Positions and lengths of one slider in 16.16 screen units, so drawing and pointer handling
// agree. The knob's left edge moves from travelStart over travel, which is shorter than the bar by
// the two margins and the knob itself.
struct SliderGeometry
{
    int32_t barX, zoom, travelStart, travel, knobTile, knobWidth;
};

SliderGeometry sliderGeometry(const MenuItem *item, int32_t valueX, bool rightAligned)
{
    SliderGeometry g;
    const int32_t styleZoom = item->style->zoom;
    g.zoom = mul16(g_menuLook.sliderZoom, styleZoom);
    // Whole pixels times a 16.16 zoom already give a 16.16 width, so no shift is needed.
    const int32_t barWidth = tileW(SLIDEBAR) * g.zoom;
    g.barX = rightAligned ? valueX - barWidth : valueX;
    g.knobTile = Game_IsGt() ? BIGALPHANUM - 9 : SLIDEBAR + 1;
    g.knobWidth = mul16(tileW(g.knobTile) * g_menuLook.knobScale, styleZoom);
    // The free way is worked out before the style's zoom is applied: with unit scales, a bar of
    // 100, margins of 2 and a knob of 10 leave 100 - 4 - 10 = 86.
    const int32_t raw = mul16(tileW(SLIDEBAR) * 65536, g_menuLook.sliderZoom) - 2 * g_menuLook.sliderMargin -
                        mul16(tileW(g.knobTile) * 65536, g_menuLook.knobScale);
    g.travel = mul16(raw, styleZoom);
    g.travelStart = g.barX + mul16(g_menuLook.sliderMargin, styleZoom);
    return g;
}

// Where the knob stands along its travel; a slider without range draws it at the start.
int32_t knobOffset(int64_t numerator, int64_t range, int32_t travel)
{
    // Avoids dividing by an empty range. Otherwise the offset is proportional: 5 of a range of 10
    // over 80 units gives 40. The numerator is not clamped, so a value outside its range puts the
    // knob off its travel.
    if (range <= 0 || travel <= 0)
        return 0;
    return (int32_t)(numerator * travel / range);
}
} // namespace

int32_t Menu_CursorTile(void)
{
    // A new frame comes every 8 ticks, in a cycle of 16 frames for GT and 7 otherwise.
    return SPINNINGNUKEICON + (int32_t)((totalclock.ticks >> 3) % (Game_IsGt() ? 16 : 7));
}

void Menu_DrawTitle(const char *text, int32_t originX, int32_t originY)
{
    if (!text)
        return;
    // Works on a copy because one trailing colon is removed for display. Titles longer than 63
    // characters are cut.
    char title[64];
    snprintf(title, sizeof(title), "%s", text);
    const size_t length = strlen(title);
    if (length > 0 && title[length - 1] == ':')
        title[length - 1] = 0;
    Text_DrawMenuTitle(originX + F(160), originY + F(31) + 32768, title);
}

void Menu_DrawTitleBar(int32_t originX, int32_t originY)
{
    Screen_DrawTile(originX + F(160), originY + F(19), BigTextStyle.cursorZoom3, 0, (int16_t)MENUBAR, 16, 0, 10, 0, 0,
                    0, 0, clipX2(), clipY2());
}

void Menu_DrawBackdrop(int32_t originX, int32_t originY)
{
    Screen_DrawTile(originX + F(160), originY + F(100), 65536, 0, (int16_t)MENUSCREEN, 16, 0, 74, 0, 0, 0, 0, clipX2(),
                    clipY2());
}

void Menu_DrawBackground(int32_t id, int32_t originX, int32_t originY)
{
    // Stays -1 for ids that draw the backdrop themselves or have no background at all, so the
    // final draw is skipped for them.
    int32_t tile = -1;
    switch (id)
    {
    case 400:
        tile = TEXTSTORY;
        break;
    case 401:
        tile = F1HELP;
        break;
    case 402:
        tile = GTTILE1636;
        break;
    case 960:
    case 961:
    case 962:
        // Screens 960 to 962 take tiles 2504 to 2506, but only outside GT and with a script
        // version above 13; otherwise they share the ordinary backdrop.
        if (!Game_IsGt() && g_scriptVersion > 13)
            tile = 2504 + id - 960;
        else
            Menu_DrawBackdrop(originX, originY);
        break;
    case 300:
    case 350:
        Menu_DrawBackdrop(originX, originY);
        break;
    default:
        if (id >= 963 && id <= 992)
            Menu_DrawBackdrop(originX, originY);
        break;
    }
    if (tile >= 0)
        Screen_DrawTile(originX + F(160), originY + F(100), 65536, 0, (int16_t)tile, 0, 0, 74, 0, 0, 0, 0, clipX2(),
                        clipY2());
}

void Menu_DrawCursor(int32_t x, int32_t y, int32_t zoom)
{
    Screen_DrawTile(x, y, zoom, 0, (int16_t)Menu_CursorTile(), (int8_t)pulseShade(), 0, 10, 0, 0, 0, 0, clipX2(),
                    clipY2());
}

void Menu_DrawCursorReversed(int32_t x, int32_t y, int32_t zoom)
{
    const int32_t frames = Game_IsGt() ? 16 : 7;
    // Plays the frames of Menu_CursorTile backwards. With 7 frames, steps 0, 1 and 2 give frames
    // 0, 6 and 5, so a pair of cursors meets at frame 0 and turns in opposite directions.
    const int32_t frame = frames - 1 - (int32_t)(((totalclock.ticks >> 3) + frames - 1) % frames);
    Screen_DrawTile(x, y, zoom, 0, (int16_t)(SPINNINGNUKEICON + frame), (int8_t)pulseShade(), 0, 10, 0, 0, 0, 0,
                    clipX2(), clipY2());
}

void Menu_DrawPulsingTile(int32_t x, int32_t y, int32_t zoom, int32_t tile, int32_t y1, int32_t y2)
{
    Screen_DrawTile(x, y, zoom, 0, (int16_t)tile, (int8_t)pulseShade(), 0, 10, 0, 0, 0, y1, clipX2(), y2);
}

void Menu_DrawFittedTile(int32_t x, int32_t y, int32_t tile, int32_t tileHeight, int32_t height, int32_t y1, int32_t y2)
{
    // Guards the division below. The 16.16 height over the tile's pixel height is the zoom: 8
    // units for a tile of 8 pixels give 65536, full size.
    if (tileHeight <= 0)
        return;
    Menu_DrawPulsingTile(x, y, (int32_t)((int64_t)height / tileHeight), tile, y1, y2);
}

void Menu_DrawTextCursor(int32_t x, int32_t y, int32_t height, int32_t y1, int32_t y2)
{
    // A spinning icon without width counts as absent, and the small font's cursor tile takes its
    // place.
    if (tileW(SPINNINGNUKEICON) == 0)
        Menu_DrawFittedTile(x, y, SMALLFNTCURSOR, tileH(SMALLFNTCURSOR), height, y1, y2);
    else
    {
        const int32_t tile = Menu_CursorTile();
        Menu_DrawFittedTile(x, y, tile, tileH(tile), height, y1, y2);
    }
}

void Menu_DrawDarkBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t orientation)
{
    const int32_t w = tileW(0), h = tileH(0);
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0)
        return;
    // Scale tile 0 up until it covers the box, clipped to the box.
    const int32_t zx = (int32_t)(((int64_t)width + w - 1) / w);
    // Both zooms round up so that no strip stays uncovered, and the larger one is used since a
    // tile has one zoom for both directions. A box 200 units wide over a 64-pixel tile needs
    // 204800, or 3.125.
    const int32_t zy = (int32_t)(((int64_t)height + h - 1) / h);
    const int32_t zoom = zx > zy ? zx : zy;
    const int32_t over = Menu_ScreenWidthOver(F(1));
    // The box edges become 16.16 fractions of the width in over, measured from the menu's left
    // edge, and then pixel columns: a fraction of 32768 on 1920 columns gives 960. A width of 0
    // yields 0 instead of dividing by it.
    const int32_t left = over > 0 ? (int32_t)(((int64_t)(x - Menu_LeftEdge()) * 65536) / over) : 0;
    const int32_t right = over > 0 ? (int32_t)(((int64_t)(x + width - Menu_LeftEdge()) * 65536) / over) : 0;
    const int32_t cols = xdim > 0 ? xdim : 320;
    const int32_t x1 = (int32_t)(((int64_t)left * cols) >> 16);
    // The clip's right edge is inclusive, so it ends one column before the box's far side.
    const int32_t x2 = (int32_t)(((int64_t)right * cols) >> 16) - 1;
    Screen_DrawTile(x, y, zoom, 0, 0, 127, g_menuLook.shadowPal, 26 | orientation, 0, 0, x1 < 0 ? 0 : x1, toRow(y), x2,
                    toRow(y + height) - 1);
}

// Draws text in a style changed by status bits: 1 selected, 2 disabled, 4 centred, 8
// right-aligned, 0x10 vertically centred on y, 0x20 raw carets, 0x40 the palettes for a value
// beside a label. Disabled wins when bits 1 and 2 are both set. Returns the extent of the text,
// which callers use for hit rectangles and cursor places, or zero for null text or style.
TextExtent Menu_DrawStyledText(int32_t x, int32_t y, const TextStyle *style, const char *text, int32_t status,
                               int32_t y1, int32_t y2)
{
    if (!text || !style)
        return {0, 0};
    int32_t shade = style->shade;
    int32_t pal;
    const bool right = (status & 0x40) != 0;
    if (status & 2)
    {
        pal = right ? style->palDisabledRight : style->palDisabled;
        shade += style->shadeDisabled;
    }
    else if (status & 1)
    {
        pal = right ? style->palSelectedRight : style->palSelected;
        // The pulse replaces the style's own shade and makes one turn in 64 ticks, twice the pace
        // of the cursor's.
        shade = SineTable[((int32_t)totalclock.ticks & 63) * 32 & 2047] >> 12;
    }
    else
        pal = right ? style->palUnselectedRight : style->palUnselected;
    int32_t flags = style->textFlags | TXF_GT_SMALL_GLYPHS;
    if (status & 4)
        flags |= TXF_ANCHOR_HCENTRE;
    if (status & 8)
        flags |= TXF_ANCHOR_RIGHT;
    int32_t lineGap = style->lineGap;
    if (status & 0x10)
    {
        lineGap = style->lineHeight;
        flags |= TXF_NO_LINE_HEIGHT | TXF_ANCHOR_VCENTRE;
    }
    if (status & 0x20)
        flags |= TXF_RAW_CARETS;
    return Text_Draw(style->fontTile, x, y, style->zoom, 0, 0, text, shade, pal, 2074, 0, style->spaceWidth,
                     style->lineHeight, style->glyphGap, lineGap, flags, 0, y1, clipX2(), y2);
}

int32_t Menu_DrawCentredGameText(int32_t xOffset, int32_t y, const char *text, int32_t flags)
{
    // Returns the drawn width in 16.16, from which the input form places its text cursor.
    const TextStyle &st = GameTextStyle;
    return Text_Draw(st.fontTile, F(160) + xOffset, y, st.zoom, 0, 0, text, 0, st.pal, 2074, 0, st.spaceWidth,
                     st.lineHeight, st.glyphGap, st.lineGap, st.textFlags | flags | TXF_ANCHOR_HCENTRE, 0, 0, clipX2(),
                     clipY2())
        .x;
}

int32_t Menu_DrawGameText(int32_t x, int32_t y, const char *text)
{
    const TextStyle &st = GameTextStyle;
    return Text_Draw(st.fontTile, x, y, st.zoom, 0, 0, text, 0, st.pal, 2074, 0, st.spaceWidth, st.lineHeight,
                     st.glyphGap, st.lineGap, st.textFlags, 0, 0, clipX2(), clipY2())
        .x;
}

// ---- the item list ----

static void setSliderFromPointer(MenuItem *item, const SliderGeometry &g, int32_t barWidth)
{
    const int32_t px = g_menuMouse.x;
    // The pointer range begins a quarter of the knob's width past the travel start, so the knob
    // does not sit with its edge under the pointer.
    const int32_t start = g.travelStart + g.knobWidth / 4;
    if (item->type == MENUITEM_INTSLIDER)
    {
        MenuIntSlider *s = (MenuIntSlider *)item->object;
        const int64_t range = (int64_t)s->max - s->min;
        int32_t value;
        if (px >= start && px < start + g.travel && g.travel > 0 && range > 0)
        {
            // Adding half the travel rounds to the nearest value: with min 0, a range of 10, a
            // travel of 100 and the pointer 26 past start, (260 + 50) / 100 gives 3.
            value = s->min + (int32_t)((range * (px - start) + g.travel / 2) / g.travel);
            if ((s->display & 0x80) && s->steps > 1)
            {
                // Display bit 0x80 snaps to evenly spaced stops. From 0 to 100 with 5 steps there
                // are 4 intervals: a value of 30 gives (120 + 50) / 100 = 1 and so becomes 25.
                const int64_t steps = s->steps - 1;
                const int64_t i = ((int64_t)(value - s->min) * steps + range / 2) / range;
                value = s->min + (int32_t)(range * i / steps);
            }
        }
        else if (px < g.barX + barWidth / 2)
            value = s->min;
        else
            value = s->max;
        // A nonzero answer keeps the old value in place, and the new one is stored after the call.
        // Float sliders work the other way round: the value is stored first and the change
        // reported afterwards.
        if (Menu_IntSliderChanged(item, value) == 0)
            *s->value = value;
    }
    else
    {
        MenuFloatSlider *s = (MenuFloatSlider *)item->object;
        const float range = s->max - s->min;
        float value;
        if (px >= start && px < start + g.travel && g.travel > 0 && range > 0.0f)
        {
            value = s->min + range * (float)(px - start) / (float)g.travel;
            if ((s->display & 0x80) && s->steps > 1)
            {
                const float steps = (float)(s->steps - 1);
                value = s->min + range * std::nearbyint((value - s->min) * steps / range) / steps;
            }
        }
        else if (px < g.barX + barWidth / 2)
            value = s->min;
        else
            value = s->max;
        *s->value = value;
        // Keeps the reciprocal in step with the slider. A value of 0 has no reciprocal, so the
        // earlier one stays.
        if (item == &menutree::visibility && value != 0.0f)
            g_menuVisibilityReciprocal = 1.0f / value;
        Menu_FloatSliderChanged(item);
    }
}

static void selectEntry(MenuItemList *list, int32_t index)
{
    // Selection and scroll position change together so that the chosen entry is brought into view.
    list->current = index;
    Menu_ScrollToSelection(list);
}

// Lays the list out, then draws it and handles the pointer in a second loop. With draw 0 it stops
// after storing each entry's top and bottom. It returns the content height in 16.16 without the
// margin after the last entry. Null and hidden entries take no room.
int32_t Menu_DrawItemList(MenuScreen *screen, MenuItemList *list, MenuItem *selected, int32_t state, int32_t originX,
                          int32_t originY, int32_t draw)
{
    const MenuListLayout *layout = list->layout;
    const int32_t y0 = layout->y;
    const int32_t limit = layout->bottom < 0 ? -layout->bottom : layout->bottom;

    int32_t visible = 0, heights = 0;
    for (int32_t i = 0; i < list->count; i++)
    {
        const MenuItem *item = list->items[i];
        if (!item || (item->flags & MENUFLAG_HIDDEN))
            continue;
        visible++;
        heights += entryHeight(item);
    }
    int32_t spread = 0;
    // A negative bottom asks for entries to be spread down to the limit. From 40 to 160 with five
    // entries of 16 the gap is (120 - 80) / 4 = 10. The divisor is kept at 1 or more for a list
    // with one visible entry.
    if (layout->bottom < 0)
        spread = (limit - y0 - heights) / (visible - 1 > 1 ? visible - 1 : 1);

    // Layout: every visible entry's top and bottom.
    int32_t at = 0, content = 0, lastMargin = 0;
    for (int32_t i = 0; i < list->count; i++)
    {
        MenuItem *item = list->items[i];
        if (!item || (item->flags & MENUFLAG_HIDDEN))
            continue;
        const int32_t h = entryHeight(item);
        int32_t margin = mul16(item->layout->margin, item->style->zoom);
        // The spread replaces a margin when it is the smaller of the two, so it tightens a list
        // but does not widen it: a margin of 12 becomes 10.
        if (spread != 0 && spread < margin)
            margin = spread;
        item->top = y0 + at;
        item->bottom = item->top + h;
        at += h + margin;
        lastMargin = margin;
    }
    content = visible > 0 ? at - lastMargin : 0;
    if (!draw)
        return content;

    // When the content fits, a leftover scroll value is ignored and the clip band opens to the
    // full screen height.
    const bool scrolls = y0 + content > limit;
    const int32_t scroll = scrolls ? list->scroll : 0;
    const int32_t band1 = scrolls ? toRow(y0 + originY) : 0;
    const int32_t band2 = scrolls ? toRow(limit + originY) : clipY2();
    // Pointer handling is limited to the current screen, so a previous screen drawn beneath a
    // prompt does not react.
    const bool pointer = Menu_MouseActive() && screen == Menu_CurrentScreen() && g_menuMouse.hasPointer;

    for (int32_t i = 0; i < list->count; i++)
    {
        MenuItem *item = list->items[i];
        if (!item || (item->flags & MENUFLAG_HIDDEN))
            continue;
        const int32_t h = item->bottom - item->top;
        const int32_t top = item->top - scroll;
        // Entries entirely outside the band are skipped along with their pointer handling. Those
        // partly inside are still drawn and cut at the band's edges.
        if (scrolls && (top + h < y0 || top > limit))
            continue;
        const TextStyle *style = item->style;
        const int32_t zoom = style->zoom;
        const int32_t width = item->layout->width;
        // The layout width chooses the arrangement: 0 centres the label, a positive width is the
        // offset of the value column, and a negative one puts the value's right edge at that
        // distance.
        const bool centred = width == 0;
        int32_t status = 0x10;
        if (item == selected)
            status |= 1;
        // A marked entry looks disabled but still responds to clicks, which test the disabled flag
        // alone.
        if (item->flags & (MENUFLAG_DISABLED | MENUFLAG_MARKED))
            status |= 2;
        if (centred)
            status |= 4;
        const int32_t labelX = layout->x + originX + mul16(item->layout->indent, zoom);
        const int32_t centreY = top + h / 2 + originY;
        TextExtent label = {0, 0};
        if (item->type != MENUITEM_GAP && item->name)
            label = Menu_DrawStyledText(labelX, centreY, style, item->name, status, band1, band2);

        // In state 1 the selected entry is being edited and shows a text cursor, so the menu
        // cursor is left out.
        if (item == selected && state != 1 && item->type != MENUITEM_GAP)
        {
            if (centred)
            {
                Menu_DrawCursor(originX + F(160) + style->cursorCentreX, centreY, style->cursorZoom);
                Menu_DrawCursorReversed(originX + F(160) - style->cursorCentreX, centreY, style->cursorZoom);
            }
            else
                Menu_DrawCursor(labelX - style->cursorLeftX, centreY, style->cursorZoom2);
        }

        // Values are not centred with their label. Beside a non-empty name they switch to the
        // right-hand palettes.
        int32_t valueStatus = status & ~4;
        if (width < 0)
            valueStatus |= 8;
        if (item->name && item->name[0])
            valueStatus |= 0x40;
        const bool rightAligned = width < 0;
        const int32_t valueX = layout->x + originX + (width < 0 ? -width : width);
        TextExtent value = {0, 0};
        SliderGeometry slider = {};
        int32_t barWidth = 0;

        switch (item->type)
        {
        case MENUITEM_CHOICE:
        {
            MenuChoice *choice = (MenuChoice *)item->object;
            value = Menu_DrawStyledText(valueX, centreY, choice->style, choiceText(item, choice), valueStatus, band1,
                                        band2);
            break;
        }
        case MENUITEM_KEYBINDING:
        {
            MenuKeyBinding *binding = (MenuKeyBinding *)item->object;
            for (int32_t c = 0; c < 2; c++)
            {
                // Right-aligned text is placed by its right edge: with columns 50 wide the two
                // keys end at valueX - 50 and valueX. The pointer rectangles further down use left
                // edges instead, valueX - 100 and valueX - 50.
                const int32_t column = rightAligned ? valueX - (2 - c) * binding->columnWidth + binding->columnWidth
                                                    : valueX + c * binding->columnWidth;
                int32_t s = valueStatus;
                // The selected look stays on the one key column the list points to.
                if (c != list->column)
                    s &= ~1;
                // 255 stands for no key; other values index the table of key names.
                const uint8_t slot = *binding->keys[c];
                const char *name = slot == 255 ? "  -" : binding->names[slot];
                Menu_DrawStyledText(column, centreY, binding->style, name, s, band1, band2);
            }
            break;
        }
        case MENUITEM_INTSLIDER:
        case MENUITEM_FLOATSLIDER:
        {
            slider = sliderGeometry(item, valueX, rightAligned);
            barWidth = tileW(SLIDEBAR) * slider.zoom;
            const bool disabled = (item->flags & MENUFLAG_DISABLED) != 0;
            const int8_t shade = (int8_t)((status & 2) ? style->shade + style->shadeDisabled : style->shade);
            const uint8_t pal = disabled ? g_menuLook.sliderDisabledPal : g_menuLook.sliderPal;
            // The tile is placed by its top edge, so half its drawn height is taken off to centre
            // it on the entry.
            Screen_DrawTile(slider.barX, centreY - tileH(SLIDEBAR) * slider.zoom / 2, slider.zoom, 0, (int16_t)SLIDEBAR,
                            shade, pal, 26, 0, 0, 0, band1, clipX2(), band2);
            int32_t knob = 0;
            if (item->type == MENUITEM_INTSLIDER)
            {
                const MenuIntSlider *s = (const MenuIntSlider *)item->object;
                knob = knobOffset((int64_t)*s->value - s->min, (int64_t)s->max - s->min, slider.travel);
                // The low two display bits choose the figure: 1 the plain value, 2 a percentage, 3
                // a ratio to hundred, 0 no text.
                switch (s->display & 3)
                {
                case 1:
                    snprintf(textBuffer, sizeof(textBuffer), "%d", *s->value);
                    break;
                case 2:
                {
                    // The value that counts as 100 percent defaults to the maximum: 128 with
                    // hundred set to 256 prints 50%. If both are 0 the text is 0%, which avoids
                    // the division.
                    const int32_t hundred = s->hundred ? s->hundred : s->max;
                    snprintf(textBuffer, sizeof(textBuffer), "%d%%",
                             hundred ? (int32_t)((int64_t)*s->value * 100 / hundred) : 0);
                    break;
                }
                case 3:
                    snprintf(textBuffer, sizeof(textBuffer), "%.2f", s->hundred ? (double)*s->value / s->hundred : 0.0);
                    break;
                default:
                    textBuffer[0] = 0;
                    break;
                }
            }
            else
            {
                const MenuFloatSlider *s = (const MenuFloatSlider *)item->object;
                const float range = s->max - s->min;
                // An empty range leaves the knob at the start, matching knobOffset for integer
                // sliders.
                knob = range > 0.0f && slider.travel > 0
                           ? (int32_t)lrintf((float)slider.travel * (*s->value - s->min) / range)
                           : 0;
                switch (s->display & 3)
                {
                case 1:
                    snprintf(textBuffer, sizeof(textBuffer), "%.2f", (double)*s->value);
                    break;
                case 2:
                    snprintf(textBuffer, sizeof(textBuffer), "%ld%%",
                             s->hundred != 0.0f ? lrintf(*s->value * 100.0f / s->hundred) : 0L);
                    break;
                case 3:
                    snprintf(textBuffer, sizeof(textBuffer), "%.2f",
                             s->hundred != 0.0f ? (double)(*s->value / s->hundred) : 0.0);
                    break;
                default:
                    textBuffer[0] = 0;
                    break;
                }
            }
            Screen_DrawTile(slider.travelStart + knob, centreY - tileH(slider.knobTile) * slider.zoom / 2, slider.zoom,
                            0, (int16_t)slider.knobTile, shade, pal, 26, 0, 0, 0, band1, clipX2(), band2);
            // The figure ends 4 units left of the bar, whichever way the row is aligned, because
            // bit 8 is forced on.
            if (textBuffer[0])
                Menu_DrawStyledText(slider.barX - F(4), centreY, style, textBuffer, valueStatus | 8, band1, band2);
            break;
        }
        case MENUITEM_TEXTFIELD:
        {
            MenuTextField *field = (MenuTextField *)item->object;
            // While editing, the working buffer is shown and the stored value stays out of sight
            // until the edit is done.
            const bool editing = item == selected && state == 1 && field->editBuffer;
            const char *text = editing ? field->editBuffer : field->value;
            const int32_t s = editing ? ((valueStatus & ~2) | 0x20) : valueStatus;
            value = Menu_DrawStyledText(valueX, centreY, field->style, text ? text : "", s, band1, band2);
            if (editing)
            {
                const int32_t line = mul16(field->style->lineHeight, field->style->zoom);
                // Empty text may have no height of its own, so the cursor is at least one line
                // high.
                const int32_t height = value.y > line ? value.y : line;
                const int32_t cursorX = rightAligned ? valueX + F(1) : valueX + value.x + F(1);
                Menu_DrawTextCursor(cursorX, centreY, height, band1, band2);
            }
            break;
        }
        default:
            break;
        }

        // The pointer over this entry.
        if (!pointer || item->type == MENUITEM_GAP)
            continue;
        // During an edit the other entries ignore the pointer, so a click elsewhere in the list
        // does not move the selection.
        const bool editingHere = state == 1 && item == selected;
        if (state == 1 && !editingHere)
            continue;
        int32_t rx = layout->x + originX, rw = width < 0 ? -width : width;
        // The sensitive area follows what is drawn: around the label when centred, up to the value
        // column plus the value's width when positive, and the full row when negative. Only
        // choices and text fields set value.x, so other entries end at the column.
        if (centred)
        {
            rx -= label.x / 2;
            rw = label.x;
        }
        else if (width > 0)
            rw += value.x;
        const int32_t ry = top + originY;
        // This is a reference, so setting g_menuMouse.consumed below is seen at once by the checks
        // of the remaining entries.
        const MenuMouse &m = g_menuMouse;
        const bool over = inside(m.x, m.y, rx, ry, rw, h);
        if (over && !editingHere)
        {
            // Entering an entry selects it. A pointer already resting there selects it only while
            // m.idle is set or g_menuChanged is 3, and not for text fields.
            const bool moveCounts = lastOutside(rx, ry, rw, h);
            if (moveCounts || (item->type != MENUITEM_TEXTFIELD && (m.idle || g_menuChanged == 3)))
                if (list->current != i)
                    selectEntry(list, i);
        }
        // A label can become the selection by hovering but has nothing to activate.
        if (item->type == MENUITEM_LABEL)
            continue;
        if (item->type == MENUITEM_KEYBINDING)
        {
            MenuKeyBinding *binding = (MenuKeyBinding *)item->object;
            for (int32_t c = 0; c < 2; c++)
            {
                const int32_t cx =
                    rightAligned ? valueX - (2 - c) * binding->columnWidth : valueX + c * binding->columnWidth;
                if (inside(m.x, m.y, cx, ry, binding->columnWidth, h) &&
                    (lastOutside(cx, ry, binding->columnWidth, h) || m.idle || g_menuChanged == 3))
                    list->column = c;
                if (clickIn(cx, ry, binding->columnWidth, h))
                {
                    // Row and column are both set before the capture starts, because the capture
                    // prompt describes the selected entry and names the key from list->column.
                    selectEntry(list, i);
                    list->column = c;
                    if (!(item->flags & MENUFLAG_DISABLED))
                    {
                        // Screen 209 empties the character queue and the last key first, so that
                        // earlier input is not waiting when the capture begins.
                        if (screen->id == 209)
                        {
                            inputResetCharQueue();
                            controlLastKey = 0;
                        }
                        binding->capture = 1;
                        Menu_PlaySound(Menu_SelectSound());
                        g_menuMouse.consumed = 1;
                    }
                }
            }
            continue;
        }
        if (item->type == MENUITEM_INTSLIDER || item->type == MENUITEM_FLOATSLIDER)
        {
            // Sliders act in click states 1 and 2 and do not wait for 3, so the value follows the
            // pointer while it is over the row. A disabled slider is selected but not changed.
            if ((m.clickState == 1 || m.clickState == 2) && !m.consumed && over)
            {
                selectEntry(list, i);
                if (!(item->flags & MENUFLAG_DISABLED))
                {
                    setSliderFromPointer(item, slider, barWidth);
                    g_menuMouse.consumed = 1;
                }
            }
            continue;
        }
        if (!clickIn(rx, ry, rw, h))
            continue;
        if (editingHere)
        {
            // Saving under the title rebuilds the save screen's entries: this list is done for the frame.
            Menu_TextFieldDone(item);
            Menu_PlaySound(Menu_SelectSound());
            g_menuMouse.consumed = 1;
            break;
        }
        // Selection comes before the disabled test, so a click on a disabled entry moves the
        // cursor there without activating it.
        selectEntry(list, i);
        if (item->flags & MENUFLAG_DISABLED)
            continue;
        switch (item->type)
        {
        case MENUITEM_LINK:
            Menu_ActivateLink(item);
            // Activating a link may close the menu, so the sound is played only if the player is
            // still in menu mode afterwards.
            if (menuOpenForViewed())
                Menu_PlaySound(Menu_SelectSound());
            g_menuMouse.consumed = 1;
            break;
        case MENUITEM_CHOICE:
            Menu_ActivateChoice(item, (MenuChoice *)item->object);
            Menu_PlaySound(Menu_SelectSound());
            g_menuMouse.consumed = 1;
            break;
        case MENUITEM_TEXTFIELD:
            Menu_StartTextEdit(item);
            Menu_PlaySound(Menu_SelectSound());
            g_menuMouse.consumed = 1;
            break;
        default:
            break;
        }
    }

    // Receives the address of the scroll value, while the entries above were already placed from
    // the value read at the start of the call.
    Menu_DrawScrollbar(screen, y0, layout->bottom, y0 + content, &list->scroll, F(320), originX, originY);
    return content;
}

// ---- the open choice list ----

static void drawChoicePopup(MenuScreen *screen, MenuItemList *list, MenuItem *item, int32_t originX, int32_t originY)
{
    // Replaces the whole list while a choice is open. The names become temporary label entries,
    // laid out by Menu_DrawItemList and then drawn here with their own pointer rules.
    MenuChoice *choice = (MenuChoice *)item->object;
    MenuChoiceSet *set = choice->set;
    Menu_DrawBackground(screen->id, originX, originY);
    if (list->title)
        Menu_DrawTitleBar(originX, originY);

    static MenuItem lines[64];
    static MenuItem *slots[64];
    // The static arrays hold 64 lines, so a longer set shows its first 64 names.
    const int32_t count = set->count < 64 ? set->count : 64;
    for (int32_t i = 0; i < count; i++)
    {
        lines[i] = {set->names[i], set->style, set->itemLayout, nullptr, MENUITEM_LABEL, 0, 0, 0};
        slots[i] = &lines[i];
    }
    MenuItemList popup = {nullptr, set->listLayout, slots, count, set->current, 0, set->scroll};
    // A current index outside the shown lines leaves the pop-up without a selected entry.
    MenuItem *current = set->current >= 0 && set->current < count ? &lines[set->current] : nullptr;
    // Lay out, then draw without the list's own pointer rules; the pop-up has its own.
    Menu_DrawItemList(screen, &popup, current, 0, originX, originY, 0);
    const int32_t limit = set->listLayout->bottom < 0 ? -set->listLayout->bottom : set->listLayout->bottom;
    const MenuMouse &m = g_menuMouse;
    const bool pointer = Menu_MouseActive() && screen == Menu_CurrentScreen() && m.hasPointer;
    int32_t content = 0;
    for (int32_t i = 0; i < count; i++)
    {
        MenuItem &line = lines[i];
        const int32_t h = line.bottom - line.top;
        const int32_t top = line.top - set->scroll;
        // Updated before the visibility test, so lines scrolled out of view still count towards
        // the content height given to the scrollbar.
        content = line.bottom - set->listLayout->y;
        if (top + h < set->listLayout->y || top > limit)
            continue;
        const int32_t centreY = top + h / 2 + originY;
        const int32_t x = set->listLayout->x + originX;
        const int32_t width = line.layout->width;
        const int32_t status = 0x10 | (i == set->current ? 1 : 0) | (width < 0 ? 8 : 0);
        // Subtracting a negative width moves to the row's right edge: x 40 with width -200 gives
        // 240.
        const int32_t textX = width < 0 ? x - width : x;
        const TextExtent e = Menu_DrawStyledText(textX, centreY, set->style, line.name, status,
                                                 toRow(set->listLayout->y + originY), toRow(limit + originY));
        if (i == set->current)
        {
            const int32_t lineLeft = width < 0 ? textX - e.x : x;
            Menu_DrawCursor(lineLeft - set->style->cursorLeftX, centreY, set->style->cursorZoom2);
            Menu_DrawCursorReversed(textX + set->style->cursorLeftX, centreY, set->style->cursorZoom2);
        }
        if (!pointer)
            continue;
        // An empty name still gets a target one unit wide; right-aligned lines use the full row.
        const int32_t rw = width < 0 ? -width : (e.x > 0 ? e.x : F(1));
        const int32_t ry = top + originY;
        if (inside(m.x, m.y, x, ry, rw, h) && (lastOutside(x, ry, rw, h) || m.idle || g_menuChanged == 3))
            set->current = i;
        if (clickIn(x, ry, rw, h))
        {
            set->current = i;
            // Zero means the choice was taken, and the index is cleared to -1. With another answer
            // the clicked line stays current. Either way the click is used up.
            if (Menu_ApplyChoice(item, choice, i) == 0)
            {
                set->current = -1;
                Menu_PlaySound(Menu_SelectSound());
            }
            g_menuMouse.consumed = 1;
            break;
        }
    }
    Menu_DrawScrollbar(screen, set->listLayout->y, set->listLayout->bottom, set->listLayout->y + content, &set->scroll,
                       F(320), originX, originY);
    // These four screens assign functions to controls, so the pop-up also names the control being
    // assigned.
    if (screen->id == 207 || screen->id == 210 || screen->id == 212 || screen->id == 213)
    {
        Menu_DrawCentredGameText(originX, originY + F(31), "Select a function to assign", 0);
        snprintf(textBuffer, sizeof(textBuffer), "to %s", item->name ? item->name : "");
        Menu_DrawCentredGameText(originX, originY + F(40), textBuffer, 0);
        Menu_DrawCentredGameText(originX, originY + F(161), "Press \"Escape\" To Cancel", 0);
    }
    Menu_DrawTitle(item->name, originX, originY);
}

// Covers the list with a prompt while a key is awaited. It draws and does not read input;
// list->column decides between the primary and the secondary key.
static void drawKeyCapture(MenuScreen *screen, MenuItemList *list, MenuItem *item, int32_t originX, int32_t originY)
{
    Menu_DrawBackground(screen->id, originX, originY);
    if (list->title)
        Menu_DrawTitleBar(originX, originY);
    snprintf(textBuffer, sizeof(textBuffer), "Press the key to assign as\n%s for \"%s\"\n\nPress \"Escape\" To Cancel",
             list->column ? "secondary" : "primary", item->name ? item->name : "");
    Menu_DrawCentredGameText(originX, originY + F(90), textBuffer, 0);
}

// ---- the user-map browser ----

// A name as the browser lists it: up to 25 characters, a longer one its first 22 and "...".
static void browserText(const char *name, char out[26])
{
    // Cutting at 22 and adding three dots gives 25 characters, which with the terminator exactly
    // fill the 26 bytes of out.
    const size_t length = strlen(name);
    if (length > 25)
        snprintf(out, 26, "%.22s...", name);
    else
        snprintf(out, 26, "%s", name);
}

// Draws directories as column 0 and files as column 1, each with its own layout, style and scroll.
// A click is noted in the loops and carried out after both columns are drawn, so whatever
// Menu_FileBrowserEnter changes does not disturb a chain being walked.
static void drawBrowserColumns(MenuScreen *screen, MenuFileBrowser *browser, int32_t originX, int32_t originY)
{
    const MenuMouse &m = g_menuMouse;
    const bool pointer = Menu_MouseActive() && screen == Menu_CurrentScreen() && m.hasPointer;
    bool clicked = false;
    for (int32_t column = 0; column < 2; column++)
    {
        const MenuListLayout *layout = browser->layouts[column];
        const TextStyle *style = browser->styles[column];
        // Rows are a fixed distance apart, line height plus spacing, both scaled by the style's
        // zoom, so row k starts at k * pitch.
        const int32_t pitch = mul16(style->lineHeight, style->zoom) + mul16(browser->spacing[column], style->zoom);
        FileListEntry *chain =
            browser->fileList ? (column == 0 ? browser->fileList->directories : browser->fileList->files) : nullptr;
        // The chain holds no count, and the total is needed before drawing to decide whether the
        // column scrolls.
        int32_t count = 0;
        for (FileListEntry *e = chain; e; e = e->next)
            count++;
        const int32_t limit = layout->bottom < 0 ? -layout->bottom : layout->bottom;
        const int32_t content = count * pitch;
        const bool fits = layout->y + content <= limit;
        const int32_t scroll = fits ? 0 : browser->scroll[column];
        const int32_t band1 = fits ? 0 : toRow(layout->y + originY);
        const int32_t band2 = fits ? clipY2() : toRow(limit + originY);
        int32_t k = 0;
        for (FileListEntry *e = chain; e; e = e->next, k++)
        {
            const int32_t top = layout->y + k * pitch - scroll;
            if (!fits && (top + pitch < layout->y || top > limit))
                continue;
            char text[26];
            browserText(e->name ? e->name : "", text);
            int32_t status = 0x10 | (column == 1 ? 0x40 : 0);
            // Both columns remember a current entry, but only the active column's is highlighted.
            if (e == browser->current[column] && browser->column == column)
                status |= 1;
            const int32_t x = layout->x + originX;
            const int32_t y = top + originY;
            const TextExtent extent = Menu_DrawStyledText(x, y + pitch / 2, style, text, status, band1, band2);
            if (!pointer || !inside(m.x, m.y, x, y, extent.x, pitch))
                continue;
            const bool select = lastOutside(x, y, extent.x, pitch) || m.idle || g_menuChanged == 3;
            const bool click = clickIn(x, y, extent.x, pitch);
            if (select || click)
            {
                // Set for a click as well as for hovering, so the clicked entry is the current one
                // when Menu_FileBrowserEnter runs after the loops.
                browser->current[column] = e;
                browser->column = column;
                Menu_FileBrowserScroll(browser);
            }
            if (click)
            {
                g_menuMouse.consumed = 1;
                clicked = true;
            }
        }
        Menu_DrawScrollbar(screen, layout->y, layout->bottom, layout->y + content, &browser->scroll[column],
                           F(column == 0 ? 160 : 284), originX, originY);
    }
    Menu_DrawPanel(screen->id, nullptr, originX, originY);
    Menu_DrawTitle(browser->title, originX, originY);
    if (clicked)
    {
        Menu_FileBrowserEnter(browser);
        Menu_PlaySound(Menu_SelectSound());
        g_menuMouse.consumed = 1;
    }
}

// ---- the track player ----

static void drawTrackList(MenuScreen *screen, MenuItemList *list, int32_t originX, int32_t originY)
{
    // Button centres in two rows of four. Only x is halved after adding the base: the first button
    // is at (166 + 22) / 2 = 94 and 65 + 15 = 80.
    static const int32_t offsets[8][2] = {{22, 15}, {64, 15}, {104, 15}, {142, 15},
                                          {22, 25}, {64, 25}, {104, 25}, {142, 25}};
    const MenuMouse &m = g_menuMouse;
    const bool pointer = Menu_MouseActive() && screen == Menu_CurrentScreen() && m.hasPointer;
    for (int32_t i = 0; i < 8 && i < list->count; i++)
    {
        const int32_t x = F(166 + offsets[i][0]) / 2;
        const int32_t y = F(65 + offsets[i][1]);
        // The highlight marks the current track and appears only with music enabled.
        if (i == list->current && g_settings.mus_enabled)
            Screen_DrawTile(originX + x, originY + y, 32768, 0, (int16_t)(CDPLAYER + 1), 16, 0, 10, 0, 0, 0, 0,
                            clipX2(), clipY2());
        // The target reaches just under 4 units from the button's centre in each direction. It
        // looks at the pointer's present position and not at where the press began.
        const int32_t dx = m.x - (originX + x), dy = m.y - (originY + y);
        if (pointer && !m.consumed && m.clickState == 3 && dx > -F(4) && dx < F(4) && dy > -F(4) && dy < F(4))
        {
            list->current = i;
            Menu_PlaySound(Menu_SelectSound());
            // The choice is remembered even with music off, and the switch below then starts that
            // track. Button 0 stands for track 2, hence the + 2.
            if (g_settings.mus_enabled)
            {
                S_HaltMusic();
                S_MaybePlayCdTrack(i + 2);
            }
            g_menuMouse.consumed = 1;
        }
    }
    // The switch shows the state before this frame's click: CDPLAYER + 3 with music on, CDPLAYER +
    // 2 with it off.
    Screen_DrawTile(originX + F(100), originY + F(113), 32768, 0,
                    (int16_t)(CDPLAYER + (g_settings.mus_enabled ? 3 : 2)), 16, 0, 10, 0, 0, 0, 0, clipX2(), clipY2());
    // A square of 16 units around the switch's centre: 100 - 8 = 92 and 113 - 8 = 105.
    if (pointer && !m.consumed && m.clickState == 3 &&
        inside(m.x, m.y, originX + F(92), originY + F(105), F(16), F(16)))
    {
        g_settings.mus_enabled = !g_settings.mus_enabled;
        // Switching on starts the selected track anew and lifts the pause; switching off merely
        // pauses.
        if (g_settings.mus_enabled)
        {
            S_MaybePlayCdTrack(list->current + 2);
            S_SetMusicPaused(0);
        }
        else
            S_SetMusicPaused(1);
        g_menuMouse.consumed = 1;
    }
}

// ---- one screen ----

void Menu_DrawScreen(MenuScreen *screen, int32_t originX, int32_t originY)
{
    if (!screen)
        return;
    // These screens are laid over the one before them, which is drawn first. The test against
    // screen ends the recursion: in the nested call the previous screen is the screen itself.
    switch (screen->id)
    {
    case 751:
    case 801:
    case 802:
    case 803:
    case 1000:
    case 1100:
    case 2000:
    case 2100:
    case 10001:
        if (g_previousMenuScreen && g_previousMenuScreen != screen)
            Menu_DrawScreen(g_previousMenuScreen, originX, originY);
        break;
    default:
        break;
    }

    switch (screen->type)
    {
    case MENU_ITEMLIST:
    {
        MenuItemList *list = (MenuItemList *)screen->content;
        // An index outside the list gives no selected entry. State 2 reads selected->type without
        // a null test, so Menu_EntryState must report 2 only for an entry that exists.
        MenuItem *selected = list->current >= 0 && list->current < list->count ? list->items[list->current] : nullptr;
        const int32_t state = Menu_EntryState(selected);
        if (state == 2 && selected->type == MENUITEM_CHOICE)
            drawChoicePopup(screen, list, selected, originX, originY);
        else if (state == 2)
            drawKeyCapture(screen, list, selected, originX, originY);
        else
        {
            Menu_PrepareScreen(screen->id);
            Menu_DrawBackground(screen->id, originX, originY);
            if (list->title)
                Menu_DrawTitleBar(originX, originY);
            Menu_DrawPanel(screen->id, selected, originX, originY);
            Menu_DrawItemList(screen, list, selected, state, originX, originY, 1);
            Menu_DrawTitle(list->title, originX, originY);
        }
        break;
    }
    case MENU_PAGE:
    {
        const MenuPage *page = (const MenuPage *)screen->content;
        Menu_PrepareScreen(screen->id);
        Menu_DrawBackground(screen->id, originX, originY);
        if (page->title)
            Menu_DrawTitleBar(originX, originY);
        Menu_DrawPanel(screen->id, nullptr, originX, originY);
        Menu_DrawTitle(page->title, originX, originY);
        break;
    }
    case MENU_PROMPT:
    case MENU_NOTICE:
    {
        const MenuPrompt *prompt = (const MenuPrompt *)screen->content;
        Menu_PrepareScreen(screen->id);
        Menu_DrawBackground(screen->id, originX, originY);
        Menu_DrawPanel(screen->id, nullptr, originX, originY);
        // GT's cursor is drawn at about a twentieth of full size, 3276 of 65536.
        Menu_DrawCursor(originX + prompt->x, originY + prompt->y, Game_IsGt() ? 3276 : 65536);
        break;
    }
    case MENU_INPUTFORM:
    {
        const MenuInputForm *form = (const MenuInputForm *)screen->content;
        Menu_PrepareScreen(screen->id);
        Menu_DrawBackground(screen->id, originX, originY);
        // The box spans x 60 to 260 and y 86 to 114, with the instructions above 98 and the typed
        // text from 102.
        Menu_DrawDarkBox(originX + F(60), originY + F(86), F(200), F(28), 0);
        Menu_DrawCentredGameText(originX, originY + F(98), form->instructions, TXF_ANCHOR_BOTTOM);
        const char *typed = form->buffer ? form->buffer : "";
        const char *shown = typed;
        // Flag 1 hides the typed text behind one asterisk per character. The count is limited so
        // the terminator still fits in textBuffer, and form->buffer is not altered.
        if (form->flags & 1)
        {
            const size_t n = strlen(typed) < sizeof(textBuffer) - 1 ? strlen(typed) : sizeof(textBuffer) - 1;
            memset(textBuffer, '*', n);
            textBuffer[n] = 0;
            shown = textBuffer;
        }
        const int32_t width = Menu_DrawCentredGameText(originX, originY + F(102), shown, 0);
        Menu_DrawPanel(screen->id, nullptr, originX, originY);
        const int32_t line = mul16(GameTextStyle.lineHeight, GameTextStyle.zoom);
        // The text is centred on 160, so its end is half its width further on, plus one unit of
        // space: a width of 40 units puts the cursor at 181.
        Menu_DrawTextCursor(originX + F(161) + width / 2, originY + F(102) + line / 2, line, 0, clipY2());
        break;
    }
    case MENU_FILEBROWSER:
    {
        MenuFileBrowser *browser = (MenuFileBrowser *)screen->content;
        Menu_PrepareScreen(screen->id);
        Menu_DrawBackground(screen->id, originX, originY);
        if (browser->title)
            Menu_DrawTitleBar(originX, originY);
        Menu_DrawDarkBox(originX + F(36), originY + F(42), F(248), F(123), 33);
        // The shared buffer is drawn on the next line, before other formatted text can overwrite
        // it.
        snprintf(textBuffer, sizeof(textBuffer), "Path: %s", browser->directory ? browser->directory : "");
        Menu_DrawGameText(originX + browser->layouts[0]->x, originY + F(32), textBuffer);
        drawBrowserColumns(screen, browser, originX, originY);
        break;
    }
    case MENU_TRACKLIST:
    {
        MenuItemList *list = (MenuItemList *)screen->content;
        Menu_PrepareScreen(screen->id);
        Menu_DrawBackground(screen->id, originX, originY);
        if (list->title)
            Menu_DrawTitleBar(originX, originY);
        Menu_DrawPanel(screen->id, nullptr, originX, originY);
        drawTrackList(screen, list, originX, originY);
        Menu_DrawTitle(list->title, originX, originY);
        break;
    }
    default:
        break;
    }

    // The back button belongs to the current screen alone, is left out on screen 0 and needs an
    // active mouse. Being drawn last, it lies over the rest.
    if (Menu_MouseActive() && screen->id != 0 && screen == Menu_CurrentScreen())
    {
        const int32_t hover = Menu_MouseBackClicked() >= 0 && g_menuMouse.backHover;
        int32_t shade = 6;
        if (hover)
            shade = 4 - (SineTable[((int32_t)totalclock.ticks * 16) & 2047] >> 11);
        int32_t alpha = 0;
        if (alphaTableCount > 14)
        {
            // The alpha stays 0 for 90 ticks after g_menuMouseTime, then rises by 3 a tick and
            // reaches 255 at tick 175: 3 * 175 - 270 = 255. With 14 or fewer alpha tables it stays
            // 0.
            const int64_t a = 3 * ((int64_t)totalclock.ticks - g_menuMouseTime) - 270;
            alpha = (int32_t)(a < 0 ? 0 : a > 255 ? 255 : a);
        }
        const int32_t left = Menu_LeftEdge();
        // The tile is turned by a quarter, so its height runs across the screen; strip is half
        // that height in 16.16.
        const int32_t strip = tileH(SELECTDIR) * 32768;
        const int32_t over = Menu_ScreenWidthOver(F(1));
        const int32_t cols = xdim > 0 ? xdim : 320;
        // Converts the strip's width to pixel columns for the right clip edge: 32 units of a width
        // of 320 on 1920 columns give 192, so the last column drawn is 191.
        const int32_t x2 = over > 0 ? (int32_t)(((int64_t)strip * cols) / over) : 0;
        Screen_DrawTile(left + strip / 2, tileW(SELECTDIR) * 32768, 65536, 512, (int16_t)SELECTDIR, (int8_t)shade, 0,
                        10, (uint8_t)alpha, 0, 0, 0, x2 > 0 ? x2 - 1 : 0, clipY2());
    }
}
