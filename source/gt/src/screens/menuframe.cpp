// The menu's frame driver: input by screen type, text entry, selection movement and scrolling, slides between
// screens, the dimmed view behind the menu and the mouse pointer.
#include "menus.h"

#include "baselayer.h"
#include "control.h"
#include "frame.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "hud.h"
#include "menuinput.h"
#include "music.h"
#include "netconnect.h"
#include "palette.h"
#include "playerstate.h"
#include "rotatesprite.h"
#include "sounds.h"
#include "soundvoices.h"
#include "tables.h"
#include "ticinput.h"
#include "tilelabels.h"
#include "tiles.h"
#include "view.h"

#include "demo.h"
#include "mixer.h"

#include <cstring>

// Runs one menu frame per call to Menu_RunFrame: it services the network, samples the mouse into
// g_menuMouse, hands input to the handler for the current screen's type, then draws the screen and
// the pointer. Handlers clear the input they act on and change screens through Menu_AnimateChange
// or Menu_SlideBack, which fill g_menuSlide; the drawing step later in the same frame reads it.
// Because a handler may switch screens or close the menu, later steps ask for the current state
// again instead of trusting what the frame began with. The consumed flag in g_menuMouse stops one
// click from acting twice within a frame.
MenuMouse g_menuMouse;
// Starts one full window in the past, so at tick 0 the elapsed time equals the window and the
// pointer counts as inactive.
int32_t g_menuMouseTime = -MENU_MOUSE_ACTIVE_TICKS;
// A length of 0 means no slide is running, which is also the state at startup.
MenuSlide g_menuSlide;

namespace
{
// These codes index keyStatus. The digit keys follow KEY_1 without gaps, which trackListInput
// relies on when it adds a row number to it.
enum : uint8_t
{
    KEY_ESCAPE = 1,
    KEY_1 = 2,
    KEY_Q = 0x10,
    KEY_Y = 0x15,
    KEY_N = 0x31,
    KEY_HOME = 0xC7,
    KEY_PGUP = 0xC9,
    KEY_END = 0xCF,
    KEY_PGDN = 0xD1,
    KEY_DELETE = 0xD3,
};

PlayerState *viewed(void)
{
    // An index out of range gives null, and the slot itself may hold null, so callers test the
    // result before they read modeFlags.
    if (g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return nullptr;
    return g_playerState[g_myPlayer];
}

bool menuOpen(void)
{
    const PlayerState *ps = viewed();
    return ps && (ps->modeFlags & PLAYERMODE_MENU);
}

bool inGame(void)
{
    const PlayerState *ps = viewed();
    return ps && (ps->modeFlags & PLAYERMODE_GAME);
}

int32_t F16(int32_t v)
{
    // Converts whole units to 16.16 fixed point. Multiplying instead of shifting keeps negative
    // values well defined; 160 becomes 10485760.
    return v * 65536;
}

bool key(uint8_t code)
{
    return keyStatus[code] != 0;
}

bool takeKey(uint8_t code)
{
    if (!keyStatus[code])
        return false;
    // Clearing the state here makes one press count once, even if the caller runs again next
    // frame.
    keyStatus[code] = 0;
    return true;
}

bool mouseClick(void)
{
    // A click counts when the step reaches 3, the pointer is active and nothing earlier in the
    // frame has used it.
    return Menu_MouseActive() && !g_menuMouse.consumed && g_menuMouse.clickState == 3;
}

bool selectable(const MenuItem *item)
{
    // Disabled items still pass, so the selection can rest on them; itemListInput then refuses to
    // activate them.
    return item && !(item->flags & MENUFLAG_HIDDEN) && item->type != MENUITEM_GAP;
}

int32_t frameWidth(void)
{
    // The 320 by 200 fallback keeps the scaling code from dividing by zero when no resolution is
    // set.
    return xdim > 0 ? xdim : 320;
}

int32_t frameHeight(void)
{
    return ydim > 0 ? ydim : 200;
}

void leave(MenuScreen *screen, bool sound = true)
{
    MenuInput_ClearEscape();
    // Marking the click as used before the change keeps it from also acting on the parent screen,
    // which may be drawn later in this same frame.
    g_menuMouse.consumed = 1;
    if (sound)
        Menu_PlaySound(EXITMENUSOUND);
    Menu_AnimateChange(screen->parent, screen->returnTransition);
}

bool backInput(void)
{
    return MenuInput_Escape() || Menu_MouseBackClicked();
}
} // namespace

// ---- small helpers ----

int32_t Menu_MouseActive(void)
{
    // The subtraction is done in 64 bits so that the negative start value of g_menuMouseTime
    // cannot overflow it.
    return (int64_t)totalclock.ticks - g_menuMouseTime < MENU_MOUSE_ACTIVE_TICKS;
}

int32_t Menu_MoveSound(void)
{
    return Game_IsGt() ? 335 : KICK_HIT;
}

int32_t Menu_SelectSound(void)
{
    return Game_IsGt() ? 341 : PISTOL_BODYHIT;
}

void Menu_PlaySound(int32_t sound)
{
    S_PlayGlobalSound(sound);
}

int32_t Menu_EntryState(const MenuItem *item)
{
    // Returns 0 when the item holds no input, 1 while its text is being edited, and 2 while a
    // choice list is open or a key is being captured. itemListInput branches on these values, and
    // an empty selection counts as 0.
    if (!item)
        return 0;
    if (item->type == MENUITEM_TEXTFIELD && ((const MenuTextField *)item->object)->editBuffer)
        return 1;
    if (item->type == MENUITEM_CHOICE && ((const MenuChoice *)item->object)->set->current >= 0)
        return 2;
    if (item->type == MENUITEM_KEYBINDING && ((const MenuKeyBinding *)item->object)->capture)
        return 2;
    return 0;
}

static MenuItem *selectedOf(MenuItemList *list)
{
    // An empty list or an index outside it gives null, so callers need no range check of their
    // own.
    if (!list || list->current < 0 || list->current >= list->count)
        return nullptr;
    return list->items[list->current];
}

int32_t Menu_IsCapturingInput(const MenuScreen *screen)
{
    if (!screen)
        return 0;
    // The range test depends on the order of the screen types: those numbered from MENU_PROMPT to
    // MENU_FILEBROWSER take the keyboard for themselves. An item list does so just while its
    // selected item is in an entry state.
    if (screen->type >= MENU_PROMPT && screen->type <= MENU_FILEBROWSER)
        return 1;
    if (screen->type == MENU_ITEMLIST)
        return Menu_EntryState(selectedOf((MenuItemList *)screen->content)) != 0;
    return 0;
}

int32_t Menu_EditTypedText(char *buffer, int32_t maxLength, int32_t flags)
{
    // Returns -1 when cancelled, 1 when Enter finishes the text and 0 while editing goes on. A
    // null buffer counts as cancelled. maxLength leaves out the terminator: with a 16 byte buffer
    // the caller passes 15, and the last terminator lands at index 15.
    if (!buffer)
        return -1;
    int32_t length = (int32_t)strlen(buffer);
    // Drains the typed characters in order. Enter or Escape returns at once, so characters queued
    // behind it are left unread by this call.
    while (inputCharPending())
    {
        const uint8_t c = inputNextChar();
        if (c == 8)
        {
            if (length > 0)
                buffer[--length] = 0;
        }
        else if (c == 13)
        {
            // Enter also counts as a confirm press; left set, it could activate the item again on
            // the next frame.
            MenuInput_ClearConfirm();
            return 1;
        }
        else if (c == 27)
        {
            MenuInput_ClearEscape();
            return -1;
        }
        else if (length < maxLength && ((flags & 1) ? (c >= '0' && c <= '9') : (c >= 32 && c <= 126)))
        {
            // Bit 0 of flags limits the text to digits; without it printable ASCII from 32 to 126
            // is accepted. Characters that fail the test or do not fit are dropped silently.
            buffer[length++] = (char)c;
            buffer[length] = 0;
        }
    }
    Control_ClearFunction(GAMEFUNC_CROUCH);
    // Escape can also arrive as menu input with no character 27 in the queue, so it is tested
    // separately.
    if (MenuInput_Escape())
    {
        MenuInput_ClearEscape();
        return -1;
    }
    return 0;
}

int32_t Menu_LeftEdge(void)
{
    // Menu space is 240 units high and centred on x 160, so the left edge depends on the aspect
    // ratio. At 640 by 480 it is 160 - 640 * 120 / 480 = 0; at 1920 by 1080 it is about -53.3. The
    // product needs 64 bits before the division.
    return (int32_t)((int64_t)F16(160) - ((int64_t)frameWidth() * 120 * 65536) / frameHeight());
}

int32_t Menu_ScreenWidthOver(int32_t d)
{
    if (d == 0)
        return 0;
    // The full width in menu units is width * 240 / height, which is 320 at 640 by 480; with d = 2
    // the result is 160 in 16.16. A divisor of 0 has already returned 0.
    return (int32_t)((((int64_t)frameWidth() * 240 * 65536) / frameHeight()) / d);
}

int32_t Menu_MouseBackClicked(void)
{
    if (!Menu_MouseActive() || g_currentMenu == 0)
        return 0;
    const int32_t x1 = Menu_LeftEdge();
    // The box is half the tile's y size wide and its full x size high: a tile of 20 by 30 gives 15
    // by 20 units, starting at the left edge and the top of the screen.
    const int32_t x2 = x1 + tileSizes[SELECTDIR].y * 32768;
    const int32_t y2 = tileSizes[SELECTDIR].x * 65536;
    const MenuMouse &m = g_menuMouse;
    if (m.hasPointer && m.x >= x1 && m.x < x2 && m.y >= 0 && m.y < y2)
    {
        // The test also records the hover state, so calling it has a side effect even when there
        // is no click.
        g_menuMouse.backHover = 1;
        // Both the press and the current position must lie in the box, so a press begun elsewhere
        // and dragged here does not go back. The caller has to set consumed.
        return !m.consumed && m.clickState == 3 && m.downX >= x1 && m.downX < x2 && m.downY >= 0 && m.downY < y2;
    }
    g_menuMouse.backHover = 0;
    return 0;
}

// ---- slides ----

static int32_t slideCosine(const MenuSlide *s)
{
    // A length of 0 would divide by zero, so it is treated as 1.
    const int32_t length = s->length > 0 ? s->length : 1;
    // The angle runs from 0 to 1024, half of the 2048 steps in a circle, and the added 512 turns
    // sine into cosine. Over a slide the result falls from 16384 through 0 to -16384, slow at both
    // ends and fastest in the middle.
    const int32_t a = (int32_t)(((int64_t)(totalclock.ticks - s->start) * 1024) / length);
    return SineTable[(a + 512) & 2047];
}

int32_t Menu_SlideBackOut(const MenuSlide *s)
{
    // Runs from 0 to 32768, where 32768 stands for one full screen width: the old screen leaves to
    // the right.
    return 16384 - slideCosine(s);
}

int32_t Menu_SlideBackIn(const MenuSlide *s)
{
    // Runs from -32768 to 0, so the new screen enters from the left. It stays exactly one screen
    // width behind Menu_SlideBackOut; halfway the two give -16384 and 16384.
    return -16384 - slideCosine(s);
}

int32_t Menu_SlideForwardOut(const MenuSlide *s)
{
    // Runs from 0 to -32768, the mirror of the backward slide: the old screen leaves to the left.
    return slideCosine(s) - 16384;
}

int32_t Menu_SlideForwardIn(const MenuSlide *s)
{
    // Runs from 32768 to 0, bringing the new screen in from the right edge.
    return slideCosine(s) + 16384;
}

static void startSlide(MenuScreen *from, int32_t (*out)(const MenuSlide *), int32_t (*in)(const MenuSlide *))
{
    g_menuSlide.outOrigin = out;
    g_menuSlide.inOrigin = in;
    g_menuSlide.previous = from;
    // Reads the screen now current, so this must run after Menu_Change has succeeded; the old
    // screen has to be fetched before it and passed in.
    g_menuSlide.current = Menu_CurrentScreen();
    g_menuSlide.start = (int32_t)totalclock.ticks;
    g_menuSlide.length = 30;
}

void Menu_SlideBack(int32_t id)
{
    MenuScreen *from = Menu_CurrentScreen();
    const int32_t before = g_currentMenu;
    // A nonzero result means the change was refused. An id that leaves the menu where it was
    // starts no slide either, as both halves would show the same screen.
    if (Menu_Change(id) != 0 || g_currentMenu == before)
        return;
    startSlide(from, Menu_SlideBackOut, Menu_SlideBackIn);
}

void Menu_AnimateChange(int32_t id, int32_t transition)
{
    if (transition == MENU_SLIDE_BACK)
    {
        Menu_SlideBack(id);
        return;
    }
    // The old screen and id are taken before the change because afterwards they can no longer be
    // asked for.
    MenuScreen *from = Menu_CurrentScreen();
    const int32_t before = g_currentMenu;
    const int32_t refused = Menu_Change(id);
    if (transition == MENU_SLIDE_FORWARD)
    {
        // A refused change, or an id the table lacks, starts no slide.
        if (refused == 0 && g_currentMenu != before)
            startSlide(from, Menu_SlideForwardOut, Menu_SlideForwardIn);
        return;
    }
    // A change without a slide also ends one still running; otherwise its two old screens would go
    // on being drawn in place of the new one.
    if (refused == 0)
        g_menuSlide.start = g_menuSlide.length = 0;
}

// ---- selection and scrolling ----

MenuItem *Menu_ScrollToSelection(MenuItemList *list)
{
    // These two menus refresh their preview on each call, even if no item turns out to be
    // selected.
    if (g_currentMenu == 300 || g_currentMenu == 350)
        Menu_LoadSavePreview();
    MenuItem *item = selectedOf(list);
    if (!item)
        return nullptr;
    // The layout's bottom may be negative; just its size matters for scrolling.
    const int32_t bottom = list->layout->bottom < 0 ? -list->layout->bottom : list->layout->bottom;
    // Scrolls by the least amount that shows the item. With a bottom of 150, an item ending at 170
    // and a scroll of 10, the item ends at 160 on screen, so the scroll becomes 20. The top is
    // tested just when the bottom fits, so for an item too tall for the window the bottom edge
    // wins.
    if (item->bottom - list->scroll > bottom)
        list->scroll = item->bottom - bottom;
    else if (item->top - list->scroll < list->layout->y)
        list->scroll = item->top - list->layout->y;
    return item;
}

void Menu_LayoutAndScroll(MenuItemList *list)
{
    Menu_DrawItemList(Menu_CurrentScreen(), list, selectedOf(list), 0, 0, 0, 0);
    Menu_ScrollToSelection(list);
}

MenuItem *Menu_MoveSelection(MenuItemList *list, int32_t mode)
{
    // Mode 1 moves up, 4 down, 12 to the first item, 3 to the last, and 80 switches the column.
    // Other modes change nothing but still bring the selection into view. The return value is the
    // selected item, or null if there is none.
    if (!list)
        return nullptr;
    // With fewer than two selectable items there is nowhere to go, so the movement modes are
    // skipped. This also ensures that the wrapping searches below find an item.
    int32_t selectable_ = 0;
    for (int32_t i = 0; i < list->count; i++)
        selectable_ += selectable(list->items[i]);
    auto first = [list]()
    {
        for (int32_t i = 0; i < list->count; i++)
            if (selectable(list->items[i]))
                return i;
        return list->current;
    };
    auto last = [list]()
    {
        for (int32_t i = list->count - 1; i >= 0; i--)
            if (selectable(list->items[i]))
                return i;
        return list->current;
    };
    if (selectable_ > 1)
        switch (mode)
        {
        case 1:
        {
            // Skips hidden items and gaps, then wraps. With a gap at 1 and items at 0, 2 and 3,
            // moving up from 2 lands on 0, and moving up from 0 runs off the start and lands on 3.
            int32_t i = list->current - 1;
            while (i >= 0 && !selectable(list->items[i]))
                i--;
            list->current = i >= 0 ? i : last();
            break;
        }
        case 4:
        {
            int32_t i = list->current + 1;
            while (i < list->count && !selectable(list->items[i]))
                i++;
            list->current = i < list->count ? i : first();
            break;
        }
        case 12:
            list->current = first();
            break;
        case 3:
            list->current = last();
            break;
        default:
            break;
        }
    // Flips between column 0 and 1. It stands outside the count test so that it also works in a
    // list with one selectable item.
    if (mode == 80)
        list->column ^= 1;
    return Menu_ScrollToSelection(list);
}

void Menu_HandleSpecialKeys(MenuItem **selected)
{
    MenuItemList *list = Menu_ListOf(Menu_CurrentScreen());
    if (!list || !key(KEY_DELETE))
        return;
    // The two menus number their saves differently. With three saves, menu 300 accepts rows 0 to
    // 2, while menu 350 accepts rows 1 to 3 because its row 0 is not a save. Delete is cleared
    // even when the row does not qualify.
    if (g_currentMenu == 300)
    {
        keyStatus[KEY_DELETE] = 0;
        if (list->current < Menu_SaveCount())
            Menu_Change(1100);
    }
    else if (g_currentMenu == 350)
    {
        keyStatus[KEY_DELETE] = 0;
        if (list->current > 0 && list->current <= Menu_SaveCount())
            Menu_Change(2100);
    }
    else if (g_currentMenu == 209 && selected && *selected && (*selected)->type == MENUITEM_KEYBINDING)
    {
        keyStatus[KEY_DELETE] = 0;
        MenuKeyBinding *binding = (MenuKeyBinding *)(*selected)->object;
        // Both keys are copied before the slot is overwritten, since Menu_RebindKeys is given the
        // previous pair.
        const uint8_t old[2] = {*binding->keys[0], *binding->keys[1]};
        *binding->keys[list->column & 1] = 0xFF;
        Menu_RebindKeys(*selected, old);
        Menu_PlaySound(Menu_MoveSound());
    }
}

// ---- the scroll bar ----

void Menu_DrawScrollbar(const MenuScreen *screen, int32_t top, int32_t bottom, int32_t contentBottom, int32_t *scroll,
                        int32_t barX, int32_t originX, int32_t originY)
{
    (void)screen;
    const int32_t limit = bottom < 0 ? -bottom : bottom;
    // Content that ends within the window needs no bar, and *scroll is left untouched.
    if (limit >= contentBottom)
        return;
    // With top 40, limit 160 and content ending at 220, visible is 120, content is 180 and range,
    // the furthest scroll, is 60.
    const int32_t visible = limit - top;
    const int32_t content = contentBottom - top;
    const int32_t range = content - visible;
    if (range <= 0 || visible <= 0)
        return;
    const int32_t base = g_menuLook.scrollbarTile;
    // The tiled look takes four tiles in a row: the body, the top cap, the bottom cap and the
    // thumb. If they do not all fit in the tile table, a dark box with SELECTDIR as thumb is drawn
    // instead.
    const bool tiled = base >= 0 && base + 3 < TILE_COUNT;
    const int32_t zoom = tiled ? g_menuLook.scrollbarZoom : g_menuLook.scrollCursorZoom;
    const int32_t thumbTile = tiled ? base + 3 : SELECTDIR;
    const int32_t width = (tiled ? tileSizes[base].x : tileSizes[SELECTDIR].x) * zoom;
    const int32_t thumbHeight = tileSizes[thumbTile].y * zoom;
    const int32_t x = barX + originX - width;
    const int32_t y = top + originY;
    // The distance the thumb's top edge can move, smaller than the bar by the thumb's own height.
    const int32_t travel = visible - thumbHeight;
    if (tiled)
    {
        // Caps at both ends, the base tile repeated between them.
        const int32_t capTop = tileSizes[base + 1].y * zoom, capBottom = tileSizes[base + 2].y * zoom;
        const int32_t step = tileSizes[base].y * zoom;
        Screen_DrawTile(x, y, zoom, 0, (int16_t)(base + 1), 0, 0, 26, 0, 0, 0, 0, xdim - 1, ydim - 1);
        // The step test prevents an endless loop when the body tile has no height.
        for (int32_t at = y + capTop; step > 0 && at < y + visible - capBottom; at += step)
            Screen_DrawTile(x, at, zoom, 0, (int16_t)base, 0, 0, 26, 0, 0, 0, 0, xdim - 1, ydim - 1);
        Screen_DrawTile(x, y + visible - capBottom, zoom, 0, (int16_t)(base + 2), 0, 0, 26, 0, 0, 0, 0, xdim - 1,
                        ydim - 1);
    }
    else
        Menu_DrawDarkBox(x, y, width, visible, 33);
    // Maps scroll 0..range onto 0..travel: with range 60 and travel 100, a scroll of 30 puts the
    // thumb 50 below the top. A thumb taller than the bar stays at the top.
    const int32_t thumbY = y + (int32_t)((int64_t)(*scroll) * (travel > 0 ? travel : 0) / range);
    Screen_DrawTile(x, thumbY, zoom, 0, (int16_t)thumbTile, 0, 0, 26, 0, 0, 0, 0, xdim - 1, ydim - 1);
    const MenuMouse &m = g_menuMouse;
    if (Menu_MouseActive() && !m.consumed && (m.clickState == 1 || m.clickState == 2) && m.x >= x && m.x < x + width &&
        travel > 0)
    {
        // The inverse mapping, with half the thumb taken off so that it centres on the pointer.
        // For a thumb 20 high and a pointer 60 below the top, 50 * 60 / 100 gives a scroll of 30.
        // The result is clamped because the pointer may be above or below the bar.
        int64_t at = (int64_t)(m.y - y - thumbHeight / 2) * range / travel;
        *scroll = (int32_t)(at < 0 ? 0 : at > range ? range : at);
        g_menuMouse.consumed = 1;
    }
}

// ---- input tests ----

int32_t MenuInput_RightOrWheel(void)
{
    // Both bits of 0x21 must be set, and they count only while the pointer is inactive, so pointer
    // use does not also step a value.
    return (!Menu_MouseActive() && (inputMouseButtonBits() & 0x21) == 0x21) || MenuInput_Right();
}

int32_t MenuInput_LeftOrWheel(void)
{
    return (!Menu_MouseActive() && (inputMouseButtonBits() & 0x11) == 0x11) || MenuInput_Left();
}

void MenuInput_ClearRightAndWheel(void)
{
    MenuInput_ClearRight();
    // Clears 0x20 but leaves 0x01 alone, so the next 0x20 can make another step while 0x01 stays
    // set.
    inputClearMouseButtons(0x20);
}

void MenuInput_ClearLeftAndWheel(void)
{
    MenuInput_ClearLeft();
    inputClearMouseButtons(0x10);
}

int32_t MenuInput_Advance(void)
{
    return key(KEY_PGDN) || MenuInput_Down() || MenuInput_Right() || MenuInput_Confirm();
}

void MenuInput_ClearAdvance(void)
{
    // Clears each input that MenuInput_Advance tests, not just the one that fired, so two keys
    // pressed together turn one page.
    keyStatus[KEY_PGDN] = 0;
    MenuInput_ClearDown();
    MenuInput_ClearRight();
    MenuInput_ClearConfirm();
}

void MenuInput_ClearBack(void)
{
    keyStatus[KEY_PGUP] = 0;
    MenuInput_ClearUp();
    MenuInput_ClearLeft();
}

// ---- input by screen type ----

static void itemListInput(MenuScreen *screen)
{
    // Works in three stages: an entry in progress takes the input alone, then the selected item
    // gets its own keys, and last the list handles leaving and movement.
    MenuItemList *list = (MenuItemList *)screen->content;
    MenuItem *item = selectedOf(list);
    const int32_t state = Menu_EntryState(item);
    if (state == 1)
    {
        MenuTextField *field = (MenuTextField *)item->object;
        // One byte of the capacity is kept back for the terminator.
        const int32_t result = Menu_EditTypedText(field->editBuffer, field->capacity - 1, field->flags);
        if (result == -1 || Menu_MouseBackClicked())
        {
            g_menuMouse.consumed = 1;
            if (g_currentMenu == 350)
                Menu_CancelNewSave();
            // A null editBuffer is what ends the edit state, as Menu_EntryState tests that
            // pointer.
            field->editBuffer = nullptr;
            Menu_PlaySound(EXITMENUSOUND);
        }
        else if (result == 1)
        {
            Menu_TextFieldDone(item);
            Menu_PlaySound(Menu_SelectSound());
        }
        return;
    }
    if (state == 2)
    {
        if (item->type == MENUITEM_CHOICE)
        {
            MenuChoice *choice = (MenuChoice *)item->object;
            MenuChoiceSet *set = choice->set;
            if (backInput())
            {
                MenuInput_ClearEscape();
                g_menuMouse.consumed = 1;
                // Setting the highlighted row to -1 closes the list; the choice's stored index is
                // not touched here.
                set->current = -1;
                Menu_PlaySound(EXITMENUSOUND);
            }
            else if (MenuInput_Confirm())
            {
                MenuInput_ClearConfirm();
                // A nonzero result keeps the list open and plays no sound, so the player can pick
                // another entry.
                if (Menu_ApplyChoice(item, choice, set->current) == 0)
                {
                    set->current = -1;
                    Menu_PlaySound(Menu_SelectSound());
                }
            }
            else
            {
                // -1 stands for no movement. In an empty set End also gives -1 and Home gives 0,
                // which the count test below rejects.
                int32_t moved = -1;
                if (takeKey(KEY_HOME))
                    moved = 0;
                else if (takeKey(KEY_END))
                    moved = set->count - 1;
                else if (MenuInput_Up())
                {
                    MenuInput_ClearUp();
                    // Wraps at both ends: in a set of 5, up from 0 goes to 4 and down from 4 goes
                    // to 0.
                    moved = set->current > 0 ? set->current - 1 : set->count - 1;
                }
                else if (MenuInput_Down())
                {
                    MenuInput_ClearDown();
                    moved = set->current + 1 < set->count ? set->current + 1 : 0;
                }
                if (moved >= 0 && set->count > 0)
                {
                    set->current = moved;
                    Menu_PlaySound(Menu_MoveSound());
                    Menu_ScrollChoiceList(set);
                }
            }
        }
        else if (item->type == MENUITEM_KEYBINDING)
        {
            MenuKeyBinding *binding = (MenuKeyBinding *)item->object;
            // Escape is tested before the captured key, so it always cancels and cannot be bound
            // here.
            if (key(KEY_ESCAPE) || Menu_MouseBackClicked())
            {
                inputResetCharQueue();
                keyStatus[KEY_ESCAPE] = 0;
                g_menuMouse.consumed = 1;
                binding->capture = 0;
                Menu_PlaySound(EXITMENUSOUND);
            }
            else if (g_currentMenu == 209 && controlLastKey)
            {
                const uint8_t pressed = (uint8_t)controlLastKey;
                Menu_PlaySound(Menu_SelectSound());
                const uint8_t old[2] = {*binding->keys[0], *binding->keys[1]};
                *binding->keys[list->column & 1] = pressed;
                Menu_RebindKeys(item, old);
                // The captured key is released so that binding, say, an arrow key does not also
                // move the selection.
                keyStatus[pressed] = 0;
                controlLastKey = 0;
                binding->capture = 0;
            }
        }
        return;
    }

    // Disabled items skip their own input but fall through to the list's movement below.
    if (item && !(item->flags & MENUFLAG_DISABLED))
        switch (item->type)
        {
        case MENUITEM_LINK:
            if (MenuInput_Confirm())
            {
                MenuInput_ClearConfirm();
                Menu_ActivateLink(item);
                // The link may have closed the menu, in which case no menu sound is played.
                if (menuOpen())
                    Menu_PlaySound(Menu_SelectSound());
            }
            break;
        case MENUITEM_CHOICE:
        {
            MenuChoice *choice = (MenuChoice *)item->object;
            MenuChoiceSet *set = choice->set;
            if (MenuInput_Confirm())
            {
                MenuInput_ClearConfirm();
                Menu_ActivateChoice(item, choice);
                Menu_PlaySound(Menu_SelectSound());
            }
            else if (set->count > 0 && (MenuInput_Right() || MenuInput_Left()))
            {
                const bool right = MenuInput_Right();
                if (right)
                    MenuInput_ClearRight();
                else
                    MenuInput_ClearLeft();
                // A negative index counts as entry 0. In a set of 4, right then gives 1 and left
                // wraps to 3.
                const int32_t at = choice->index < 0 ? 0 : choice->index;
                const int32_t next = right ? (at + 1 < set->count ? at + 1 : 0) : (at > 0 ? at - 1 : set->count - 1);
                Menu_ApplyChoice(item, choice, next);
                Menu_PlaySound(Menu_SelectSound());
            }
            break;
        }
        case MENUITEM_KEYBINDING:
            if (MenuInput_Left() || MenuInput_Right())
            {
                // There are two columns, so left and right do the same thing and both are cleared
                // together.
                MenuInput_ClearLeft();
                MenuInput_ClearRight();
                Menu_MoveSelection(list, 80);
                Menu_PlaySound(Menu_MoveSound());
            }
            else if (MenuInput_Confirm())
            {
                MenuInput_ClearConfirm();
                if (g_currentMenu == 209)
                {
                    // Drops the key press that started the capture; otherwise it would be taken as
                    // the key to bind.
                    inputResetCharQueue();
                    controlLastKey = 0;
                }
                ((MenuKeyBinding *)item->object)->capture = 1;
                Menu_PlaySound(Menu_SelectSound());
            }
            break;
        case MENUITEM_INTSLIDER:
        case MENUITEM_FLOATSLIDER:
        {
            // The step functions take 16 for left and 64 for right; 0 means no step this frame.
            int32_t direction = 0;
            if (MenuInput_LeftOrWheel())
            {
                MenuInput_ClearLeftAndWheel();
                direction = 16;
            }
            else if (MenuInput_RightOrWheel())
            {
                MenuInput_ClearRightAndWheel();
                direction = 64;
            }
            if (direction)
            {
                if (item->type == MENUITEM_INTSLIDER)
                    Menu_StepIntSlider(item, (MenuIntSlider *)item->object, direction);
                else
                    Menu_StepFloatSlider(item, (MenuFloatSlider *)item->object, direction);
                Menu_PlaySound(Menu_MoveSound());
            }
            break;
        }
        case MENUITEM_TEXTFIELD:
            if (MenuInput_Confirm())
            {
                MenuInput_ClearConfirm();
                Menu_StartTextEdit(item);
                Menu_PlaySound(Menu_SelectSound());
            }
            break;
        default:
            break;
        }

    // The item's action may have closed the menu, switched screens or opened an entry. List
    // movement must then stop, or the same input would act on a list no longer in charge.
    if (!menuOpen() || Menu_CurrentScreen() != screen || Menu_EntryState(selectedOf(list)) != 0)
        return;
    if (backInput() || key(KEY_ESCAPE))
    {
        // The exit sound is left out just when the parent is -2 and no game is running.
        leave(screen, !(screen->parent == -2 && !inGame()));
        return;
    }
    // At most one movement is made per frame, with Home and End ahead of up and down.
    int32_t mode = 0;
    if (takeKey(KEY_HOME))
        mode = 12;
    else if (takeKey(KEY_END))
        mode = 3;
    else if (MenuInput_Up())
    {
        MenuInput_ClearUp();
        mode = 1;
    }
    else if (MenuInput_Down())
    {
        MenuInput_ClearDown();
        mode = 4;
    }
    if (mode)
    {
        Menu_MoveSelection(list, mode);
        Menu_PlaySound(Menu_MoveSound());
    }
    // Fetched again because the movement above may have changed the selection.
    MenuItem *selected = selectedOf(list);
    Menu_HandleSpecialKeys(&selected);
}

static void pageInput(MenuScreen *screen)
{
    // Leaving is tested first, then the previous page, then the next, so one frame turns at most
    // one page.
    const MenuPage *page = (const MenuPage *)screen->content;
    if (backInput())
        leave(screen);
    else if (MenuInput_Previous())
    {
        MenuInput_ClearBack();
        Menu_PlaySound(Menu_MoveSound());
        Menu_AnimateChange(page->previous, page->previousTransition);
    }
    else if (MenuInput_Advance() || mouseClick())
    {
        MenuInput_ClearAdvance();
        g_menuMouse.consumed = 1;
        Menu_PlaySound(Menu_MoveSound());
        Menu_AnimateChange(page->next, page->nextTransition);
    }
}

static void promptInput(MenuScreen *screen)
{
    const MenuPrompt *prompt = (const MenuPrompt *)screen->content;
    if (MenuInput_Escape() || key(KEY_N) || Menu_MouseBackClicked())
    {
        MenuInput_ClearEscape();
        keyStatus[KEY_N] = 0;
        g_menuMouse.consumed = 1;
        // The answer is given before the change of screen, here with 0 for no and below with 1 for
        // yes.
        Menu_PromptAnswer(0);
        Menu_AnimateChange(screen->parent, screen->returnTransition);
        Menu_PlaySound(EXITMENUSOUND);
    }
    else if (MenuInput_Confirm() || key(KEY_Y) || mouseClick())
    {
        MenuInput_ClearConfirm();
        keyStatus[KEY_Y] = 0;
        g_menuMouse.consumed = 1;
        Menu_PromptAnswer(1);
        Menu_AnimateChange(prompt->target, prompt->transition);
        Menu_PlaySound(Menu_SelectSound());
    }
}

static void noticeInput(MenuScreen *screen)
{
    // A notice stores its content as a MenuPrompt and uses its target and transition.
    const MenuPrompt *notice = (const MenuPrompt *)screen->content;
    // Escape comes before the test for any pending input, so that it leads to the parent and not
    // to the notice's target.
    if (MenuInput_Escape())
        leave(screen);
    else if (MenuInput_AnyPending() || MenuInput_Confirm())
    {
        MenuInput_ClearAll();
        Menu_PlaySound(EXITMENUSOUND);
        Menu_AnimateChange(notice->target, notice->transition);
    }
}

static void inputFormInput(MenuScreen *screen)
{
    MenuInputForm *form = (MenuInputForm *)screen->content;
    // Flags of 0 allow all printable ASCII. A form whose buffer is null returns -1 and so closes
    // as cancelled.
    const int32_t result = Menu_EditTypedText(form->buffer, form->capacity - 1, 0);
    if (result == -1 || Menu_MouseBackClicked())
    {
        g_menuMouse.consumed = 1;
        Menu_PlaySound(EXITMENUSOUND);
        form->buffer = nullptr;
        Menu_AnimateChange(screen->parent, screen->returnTransition);
    }
    else if (result == 1 || mouseClick())
    {
        g_menuMouse.consumed = 1;
        // The text is handed over before the pointer is cleared, since the form is the one place
        // here that knows the buffer.
        Menu_InputFormDone(screen->id, form->buffer ? form->buffer : "");
        form->buffer = nullptr;
    }
}

static void fileBrowserInput(MenuScreen *screen)
{
    MenuFileBrowser *browser = (MenuFileBrowser *)screen->content;
    if (backInput())
    {
        MenuInput_ClearEscape();
        g_menuMouse.consumed = 1;
        Menu_PlaySound(EXITMENUSOUND);
        // Backing out empties the directory and reports 0 as the chosen map, then slides back
        // whatever return transition the screen holds.
        if (browser->directory)
            browser->directory[0] = 0;
        Menu_UserMapChosen(0);
        Menu_SlideBack(screen->parent);
    }
    else if (MenuInput_Confirm())
    {
        MenuInput_ClearConfirm();
        Menu_FileBrowserEnter(browser);
        Menu_PlaySound(Menu_SelectSound());
    }
    else if (Menu_FileBrowserMove(browser))
    {
        Menu_FileBrowserScroll(browser);
        Menu_PlaySound(Menu_MoveSound());
    }
}

static void restartTrack(MenuItemList *list)
{
    if (!g_settings.mus_enabled)
        return;
    MV_StopAllVoices();
    // Row 0 plays track 2, so the row number is offset by 2, as it is when trackListInput turns
    // music on. With music off, moving through the list starts nothing.
    S_MaybePlayCdTrack(list->current + 2);
}

static void trackListInput(MenuScreen *screen)
{
    MenuItemList *list = (MenuItemList *)screen->content;
    if (MenuInput_Confirm())
    {
        MenuInput_ClearConfirm();
        // Confirm switches music on or off instead of choosing a row. Turning it on starts the
        // selected track before lifting the pause.
        g_settings.mus_enabled = !g_settings.mus_enabled;
        if (!g_settings.mus_enabled)
            S_SetMusicPaused(1);
        else
        {
            S_MaybePlayCdTrack(list->current + 2);
            S_SetMusicPaused(0);
        }
        Menu_PlaySound(Menu_SelectSound());
        return;
    }
    if (backInput() || key(KEY_ESCAPE))
    {
        leave(screen, !(screen->parent == -2 && !inGame()));
        return;
    }
    // Kept to tell whether the row really changed; in a list with one selectable item the movement
    // does nothing and the track is not restarted.
    const int32_t before = list->current;
    if (MenuInput_Up() || MenuInput_Left())
    {
        MenuInput_ClearUp();
        MenuInput_ClearLeft();
        Menu_MoveSelection(list, 1);
        Menu_PlaySound(Menu_MoveSound());
    }
    else if (MenuInput_Down() || MenuInput_Right())
    {
        MenuInput_ClearDown();
        MenuInput_ClearRight();
        Menu_MoveSelection(list, 4);
        Menu_PlaySound(Menu_MoveSound());
    }
    else
        for (int32_t d = 0; d < 8 && d < list->count; d++)
            if (takeKey((uint8_t)(KEY_1 + d)))
            {
                // Keys 1 to 8 jump straight to rows 0 to 7 if the list is that long: key 3 selects
                // row 2, which plays track 4.
                list->current = d;
                break;
            }
    if (list->current != before)
        restartTrack(list);
}

// ---- the frame ----

void Menu_RunFrame(void)
{
    // Network service comes before the menu test, so it also runs on frames with the menu closed.
    if (g_netServerHost)
        Net_ServerService();
    else
        Net_ClientService();
    PlayerState *ps = viewed();
    if (!ps || !(ps->modeFlags & PLAYERMODE_MENU))
    {
        tileLocks[30717] = 1;
        return;
    }
    // Q jumps to menu 500 unless the current screen is taking typed input, where the letter may be
    // part of the text.
    if (!Menu_IsCapturingInput(Menu_CurrentScreen()) && key(KEY_Q))
        Menu_AnimateChange(500, 2);

    int32_t x = 0, y = 0;
    // The mouse is sampled before the handlers run, so they all see the same position and click
    // step.
    g_menuMouse.hasPointer = inputMouseScreenPosition(&x, &y);
    g_menuMouse.clickState = inputMouseClickStep();
    if (g_menuMouse.hasPointer)
    {
        g_menuMouse.x = x;
        g_menuMouse.y = y;
        if (g_menuMouse.clickState == 1)
        {
            // The press position is kept through the click, so Menu_MouseBackClicked can compare
            // it with where the pointer is later.
            g_menuMouse.downX = x;
            g_menuMouse.downY = y;
        }
    }

    // Fetched after the Q test, which may have changed screens. The handlers may change it again,
    // so the drawing below asks once more.
    MenuScreen *screen = Menu_CurrentScreen();
    switch (screen->type)
    {
    case MENU_ITEMLIST:
        itemListInput(screen);
        break;
    case MENU_PAGE:
        pageInput(screen);
        break;
    case MENU_PROMPT:
        promptInput(screen);
        break;
    case MENU_NOTICE:
        noticeInput(screen);
        break;
    case MENU_INPUTFORM:
        inputFormInput(screen);
        break;
    case MENU_FILEBROWSER:
        fileBrowserInput(screen);
        break;
    case MENU_TRACKLIST:
        trackListInput(screen);
        break;
    default:
        break;
    }

    ps->modeFlags &= (uint8_t)~PLAYERMODE_TYPE;

    if (g_menuLook.background)
    {
        // These two menus skip the dimming, so the view behind them keeps its normal brightness.
        if (g_currentMenu == 231 || g_currentMenu == 232)
            Screen_UpdateViewWindow();
        else
        {
            if ((ps->modeFlags & PLAYERMODE_GAME) || g_demoPlaybackHandle >= 0)
                paletteDimScreen(1);
            // The listed menus do not refresh the view window here; for the others it is redrawn
            // under the menu.
            switch (g_currentMenu)
            {
            case 300:
            case 350:
            case 1000:
            case 1100:
            case 2000:
            case 2100:
                break;
            default:
                Screen_UpdateViewWindow();
                break;
            }
        }
    }

    // Counts frames since a change. Starting from 1, it is 2 while the first frame is drawn and 3
    // for the second, after which it returns to 0.
    if (g_menuChanged > 0)
        g_menuChanged++;

    // A clock that has gone back to before the start would give a negative angle, so the slide is
    // dropped.
    if (totalclock.ticks < g_menuSlide.start)
        g_menuSlide.start = g_menuSlide.length = 0;
    // The end tick is excluded: a slide of length 30 started at tick 100 is drawn through tick
    // 129, and from 130 the screen is drawn in place.
    if (g_menuSlide.length > 0 && totalclock.ticks < (int64_t)g_menuSlide.start + g_menuSlide.length &&
        g_menuSlide.previous && g_menuSlide.current)
    {
        // One screen width in 16.16 menu units. The origins are fractions of 32768, so at 640 by
        // 480 a value of 16384 shifts a screen by 160 units. The products need 64 bits.
        const int64_t w = ((int64_t)240 * 65536 * frameWidth()) / frameHeight();
        Menu_DrawScreen(g_menuSlide.previous, (int32_t)(w * g_menuSlide.outOrigin(&g_menuSlide) / 32768), 0);
        Menu_DrawScreen(g_menuSlide.current, (int32_t)(w * g_menuSlide.inOrigin(&g_menuSlide) / 32768), 0);
    }
    else
        Menu_DrawScreen(Menu_CurrentScreen(), 0, 0);

    if (g_menuChanged > 2)
        g_menuChanged = 0;

    if (tileSizes[CROSSHAIR].x > 0 && g_menuMouse.hasPointer)
    {
        const bool moved = g_menuMouse.x != g_menuMouse.lastX || g_menuMouse.y != g_menuMouse.lastY;
        // Movement wakes the pointer, while a click merely keeps an active one awake; clicking
        // with an idle pointer does not bring it back.
        if ((Menu_MouseActive() && g_menuMouse.clickState != 0) || moved)
        {
            g_menuMouseTime = (int32_t)totalclock.ticks;
            g_menuMouse.lastX = g_menuMouse.x;
            g_menuMouse.lastY = g_menuMouse.y;
            g_menuMouse.consumed = 0;
        }
        else
        {
            // consumed is cleared in both branches after drawing, so it covers the rest of one
            // frame and the next one starts fresh.
            g_menuMouse.consumed = 0;
            if (!Menu_MouseActive())
                g_menuMouse.idle = 1;
        }
    }
    else if (!g_menuMouse.hasPointer)
        g_menuMouseTime = -MENU_MOUSE_ACTIVE_TICKS;
    const int64_t elapsed = (int64_t)totalclock.ticks - g_menuMouseTime;
    // An inactive pointer is not drawn, and its click step is dropped so that it cannot act later.
    if (elapsed >= MENU_MOUSE_ACTIVE_TICKS)
        g_menuMouse.clickState = 0;
    else
    {
        int32_t alpha = 85;
        if (alphaTableCount >= 15)
        {
            // Alpha holds at 85 up to 90 idle ticks and then rises by 2 per tick, so 100 ticks
            // give 105, with a limit of 255. With fewer than 15 alpha tables it stays at 85.
            const int64_t a = 2 * elapsed - 95;
            alpha = (int32_t)(a < 85 ? 85 : a > 255 ? 255 : a);
        }
        Screen_DrawTile(g_menuMouse.x, g_menuMouse.y, Game_IsGt() ? 32768 : 65536, 0, (int16_t)CROSSHAIR, 0, 251, 2,
                        (uint8_t)alpha, 0, 0, 0, xdim - 1, ydim - 1);
    }

    // Reached when a handler closed the menu during this frame. The view is redrawn without it,
    // and the camera's clock restarts from now so that time spent in the menu is not counted.
    if (!menuOpen())
    {
        Screen_UpdateViewWindow();
        g_cameraClock = (int32_t)totalclock.ticks;
        g_cameraDistance = 65536;
    }
}
