// The in-game function keys: votes, view size, the overhead map, toggles, demo control, taunts and the F-keys
// that open menus, save and load.
#pragma once

#include <cstdint>

struct SaveEntry;

// Once per pass of the frame loop, outside the tics.
void Game_HandleFunctionKeys(void);

// What the function keys ask of the screens, audio, savegame and network code; each owner fills its entries.
// A null entry does nothing (and, where a result is asked for, reports failure).
struct FunctionKeyHooks
{
    void (*castMapVote)(int32_t yes);
    // Steps the view size; 1 when the layout changed.
    int32_t (*stepViewSize)(int32_t step);
    void (*playGlobalSound)(int32_t sound);
    void (*setSoundsPaused)(int32_t paused);
    // 0 when the slot's music plays, 1 when nothing plays.
    int32_t (*startLevelMusic)(int32_t slot);
    void (*announceMusic)(void);
    void (*pushUserQuote)(const char *text);
    void (*clearTypingBuffer)(void);
    // 1 when the taunt played.
    int32_t (*playTaunt)(int32_t lump, int32_t local);
    // Sends on the channel: to the server from a client, to every player from the server.
    void (*sendPacket)(const uint8_t *data, int32_t size, int32_t channel);
    void (*requestPaletteRefresh)(int32_t how);
    void (*requestStatusBarRedraw)(void);
    void (*demoMuteForSeek)(void);
    // Draws the view the save picture shows (g_drawingSavePicture is set meanwhile).
    void (*drawSavePicture)(void);
    // 0 on success.
    int32_t (*saveGame)(SaveEntry *entry);
    int32_t (*loadGame)(const SaveEntry *entry);
};
extern FunctionKeyHooks g_functionKeyHooks;

// Menus the F-keys open.
enum : int32_t
{
    MENU_HELP = 400,
    MENU_SAVE = 350,
    MENU_LOAD = 300,
    MENU_SOUND = 701,
    MENU_QUIT = 502,
    MENU_COLOR_CORRECTION = 232,
};

// The overhead map's zoom limits.
constexpr int32_t MAP_ZOOM_MIN = 48, MAP_ZOOM_MAX = 2048;
