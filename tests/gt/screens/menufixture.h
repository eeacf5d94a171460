// The menu tests' set-up: the HUD tests' tile recorder, a data set with two episodes of named levels and four
// skills, the menus set up as at start-up, the local player with its menu open, and scripted input per frame
// (keys, typed characters, the pointer with its click step, mouse buttons).
#pragma once

#include "control.h"
#include "demo.h"
#include "hooks.h"
#include "hudfixture.h"
#include "levels.h"
#include "mainloop.h"
#include "menus.h"
#include "playerstate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

extern int32_t nullPlatformPointer[3];
extern int32_t nullPlatformClickStep;
extern int32_t nullPlatformMouseButtons;
void inputCharQueuePut(uint8_t c);

namespace menutest
{
using hudtest::calls;
using hudtest::callsOf;

// The frame the menus darken the game view in: 320 x 200 of colour 100.
inline std::vector<uint8_t> &menuFrame()
{
    static std::vector<uint8_t> pixels(320 * 200, 100);
    return pixels;
}

inline int menuFrameAccess(ScreenFrame *frame)
{
    frame->pixels = menuFrame().data();
    frame->width = 320;
    frame->height = 200;
    frame->pitch = 320;
    return 0;
}

// The characters the glyph calls of a font drew, in drawing order and lower-cased (spaces and line breaks draw
// nothing; a font may draw capitals only). pal >= 0 keeps only the glyphs of that palette.
inline std::string drawnText(int32_t font, const std::vector<hudtest::TileCall> &from, int32_t pal = -1)
{
    std::string out;
    for (const hudtest::TileCall &c : from)
        if (c.tile >= font && c.tile < font + 95 && (pal < 0 || c.pal == pal))
            out.push_back((char)tolower('!' + c.tile - font));
    return out;
}

// A text as drawnText gives it.
inline std::string glyphsOf(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c > ' ' && c < 127)
            out.push_back((char)tolower(c));
    return out;
}

struct Menus : hudtest::Hud
{
    int (*savedFrameAccess)(ScreenFrame *) = nullptr;

    void SetUp() override
    {
        Hud::SetUp();
        savedFrameAccess = screenFrameAccess;
        screenFrameAccess = menuFrameAccess;
        std::fill(menuFrame().begin(), menuFrame().end(), 100);
        memset(g_volumeNames, 0, sizeof(g_volumeNames));
        memset(g_skillNames, 0, sizeof(g_skillNames));
        strcpy(g_volumeNames[0], "First Episode");
        strcpy(g_volumeNames[1], "Second Episode");
        g_volumeCount = 2;
        static const char *skills[4] = {"Easy", "Medium", "Hard", "Brutal"};
        for (int32_t i = 0; i < 4; i++)
            strcpy(g_skillNames[i], skills[i]);
        g_skillCount = 4;
        static char names[2][3][16], files[2][3][16];
        for (int32_t e = 0; e < 2; e++)
            for (int32_t l = 0; l < 3; l++)
            {
                snprintf(names[e][l], sizeof(names[e][l]), "Level %d-%d", e + 1, l + 1);
                snprintf(files[e][l], sizeof(files[e][l]), "e%dl%d.map", e + 1, l + 1);
                g_levels[e * MAXLEVELS + l].name = names[e][l];
                g_levels[e * MAXLEVELS + l].fileName = files[e][l];
            }
        g_demoPlaybackHandle = -1;
        g_bootMapName[0] = 0;
        g_settings.demoMode = 0;
        g_settings.playerCount = 1;
        g_settings.snd_enabled = g_settings.mus_enabled = 1;
        Menu_SetupAtStartup();
        reset();
        ps().modeFlags = PLAYERMODE_MENU;
    }

    void TearDown() override
    {
        for (int32_t e = 0; e < 2; e++)
            for (int32_t l = 0; l < 3; l++)
                g_levels[e * MAXLEVELS + l].name = g_levels[e * MAXLEVELS + l].fileName = nullptr;
        g_bootMapName[0] = 0;
        nullPlatformPointer[0] = 0;
        nullPlatformClickStep = 0;
        nullPlatformMouseButtons = 0;
        memset(keyStatus, 0, sizeof(keyStatus));
        inputResetCharQueue();
        screenFrameAccess = savedFrameAccess;
        Hud::TearDown();
    }

    // Back at the main menu with a still mouse and no slide, every list at its first entry.
    void reset()
    {
        for (int32_t i = 0; i < g_menuScreenCount; i++)
            if (MenuItemList *l = Menu_ListOf(&g_menuScreens[i]))
            {
                l->current = l->column = l->scroll = 0;
                for (int32_t k = 0; k < l->count; k++)
                    if (l->items[k] && l->items[k]->type == MENUITEM_CHOICE)
                    {
                        ((MenuChoice *)l->items[k]->object)->set->current = -1;
                        ((MenuChoice *)l->items[k]->object)->set->scroll = 0;
                    }
            }
        g_currentMenu = g_previousMenu = 0;
        g_currentMenuScreen = g_previousMenuScreen = &g_menuScreens[0];
        g_menuSlide = MenuSlide{};
        g_menuMouse = MenuMouse{};
        g_menuMouseTime = -MENU_MOUSE_ACTIVE_TICKS;
        g_menuChanged = 0;
        memset(keyStatus, 0, sizeof(keyStatus));
        inputResetCharQueue();
        nullPlatformPointer[0] = 0;
        nullPlatformClickStep = 0;
        nullPlatformMouseButtons = 0;
    }

    MenuItemList &list(int32_t id) { return *Menu_ListOf(Menu_FindScreen(id, 0, (uint16_t)(g_menuScreenCount - 1))); }

    MenuItem *selected()
    {
        MenuItemList *l = Menu_ListOf(Menu_CurrentScreen());
        return l && l->current >= 0 && l->current < l->count ? l->items[l->current] : nullptr;
    }

    std::string selectedName()
    {
        MenuItem *item = selected();
        return item && item->name ? item->name : "";
    }

    // One frame with a key held down for it.
    void frameWithKey(uint8_t key)
    {
        keyStatus[key] = 1;
        frame();
        keyStatus[key] = 0;
    }

    void type(const char *text)
    {
        for (const char *c = text; *c; c++)
            inputCharQueuePut((uint8_t)*c);
    }

    // One frame of the menu driver; the clock moves one unit so the pointer rules see time pass.
    void frame()
    {
        calls().clear();
        Menu_RunFrame();
        totalclock.ticks++;
    }

    // The pointer at a place of the 320 x 200 screen with the click step of this frame.
    void pointer(int32_t x, int32_t y, int32_t click = 0)
    {
        nullPlatformPointer[0] = 1;
        nullPlatformPointer[1] = x * 65536;
        nullPlatformPointer[2] = y * 65536;
        nullPlatformClickStep = click;
    }
};

} // namespace menutest
