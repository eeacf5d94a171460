// The screen tests' set-up: the screen-tile calls recorded, glyph and HUD tile sizes, a 320 x 200 screen, the
// game kind and the HUD settings each test starts from.
#pragma once

#include "../gameflags.h"
#include "baselayer.h"
#include "capture.h"
#include "conscript.h"
#include "divide.h"
#include "frame.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "hud.h"
#include "network.h"
#include "palette.h"
#include "rotatesprite.h"
#include "screentext.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace hudtest
{

struct TileCall
{
    int32_t x, y, zoom;
    int16_t angle, tile;
    int8_t shade;
    uint8_t pal;
    int32_t orientation;
    uint8_t alpha, blend;
    int32_t cx1, cy1, cx2, cy2;
};

inline std::vector<TileCall> &calls()
{
    static std::vector<TileCall> c;
    return c;
}

inline void record(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                   int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                   int32_t cy2)
{
    calls().push_back({x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2});
}

// The calls of one tile, in drawing order.
inline std::vector<TileCall> callsOf(int32_t tile)
{
    std::vector<TileCall> out;
    for (const TileCall &c : calls())
        if (c.tile == tile)
            out.push_back(c);
    return out;
}

// The label variables of the game kind (the first game's or GT's numbers).
inline void setLabels(bool gt)
{
    for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
        *e->variable = gt ? -e->gtNumberMinus : e->firstId;
    for (const WeaponLabelEntry *e = g_weaponLabelTable; e->label; e++)
        *e->variable = gt ? e->gtNumber : e->id;
}

// Glyph sizes: game and mini font characters are (c % 5) + 3 and + 2 wide; the big font 10 x 12; digit fonts
// 6 x 8 and 7 x 9. The game font's 127 is the big font's '-' in the first game: the game font wins.
inline void setGlyphSizes(void)
{
    auto size = [](int32_t t, int x, int y)
    {
        if (t > 0 && t < TILE_COUNT)
        {
            tileSizes[t].x = (int16_t)x;
            tileSizes[t].y = (int16_t)y;
        }
    };
    for (int k = -11; k < 70; k++)
        size(BIGALPHANUM + k, 10, 12);
    for (int d = -3; d < 10; d++)
    {
        size(DIGITALNUM + d, 6, 8);
        size(BIGALPHANUM - 10 + d, 7, 9);
    }
    for (int c = '!'; c <= 127; c++)
    {
        size(STARTALPHANUM + c - '!', c % 5 + 3, 7);
        size(MINIFONT + c - '!', c % 5 + 2, 5);
    }
    for (int d = 0; d < 12; d++)
        size(THREEBYFIVE + d, 3, 5);
}

struct Hud : ::testing::Test
{
    ConsoleCapture console;
    int32_t savedFlags = GameFlags;

    void SetUp() override
    {
        static bool tablesBuilt = false;
        if (!tablesBuilt)
        {
            engineBuildTables();
            divideTableInit();
            tablesBuilt = true;
        }
        useGame(0x01);
        xdim = 320;
        ydim = 200;
        viewWindow.x1 = viewWindow.y1 = 0;
        viewWindow.x2 = 319;
        viewWindow.y2 = 199;
        calls().clear();
        Screen_DrawTile = record;
        g_settings.hud_scale = 100;
        g_settings.hud_textscale = 200;
        g_settings.hud_messagetime = 120;
        g_settings.hud_glowingquotes = 1;
        g_settings.hud_flashing = 1;
        g_settings.hud_position = 0;
        g_settings.hud_althud = 0;
        g_settings.hud_numberpal = 0;
        g_settings.hud_statusbarmode = 1;
        g_settings.r_size = 8;
        g_settings.gameMessages = 1;
        g_settings.statusBarFlags = 0;
        g_settings.gameType = 0;
        g_numPlayers = 1;
        for (int32_t &n : g_playerListNext)
            n = -1;
        alphaTableCount = 0;
        totalclock.ticks = 0;
        g_myPlayer = g_viewPlayer = 0;
        memset(g_userQuoteTime, 0, sizeof(g_userQuoteTime));
        memset(g_userQuotes, 0, sizeof(g_userQuotes));
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->modeFlags = PLAYERMODE_GAME;
        Hud_ResetTables();
    }

    void TearDown() override
    {
        Screen_DrawTile = rotatesprite;
        useGame(savedFlags);
    }

    // Switches the game kind (thornvel's bits), its labels, glyph sizes and the styles' completion.
    void useGame(int32_t flags)
    {
        GameFlags = formGameFlags(flags);
        setLabels((flags & 0x40) != 0);
        setGlyphSizes();
        GameTextStyle = gameStyle0();
        MiniTextStyle = miniStyle0();
        BigTextStyle = bigStyle0();
        Text_CompleteStyles(1);
        g_settings.hud_numbertile = BIGALPHANUM - 10;
        Hud_ResetTables();
    }

    static TextStyle gameStyle0()
    {
        static const TextStyle s = GameTextStyle;
        return s;
    }
    static TextStyle miniStyle0()
    {
        static const TextStyle s = MiniTextStyle;
        return s;
    }
    static TextStyle bigStyle0()
    {
        static const TextStyle s = BigTextStyle;
        return s;
    }

    PlayerState &ps() { return *g_playerState[0]; }

    void setQuote(int32_t q, const char *text)
    {
        Con_EnsureQuoteBuffer(q);
        memset(g_quotes[q], 0, MAXQUOTELEN);
        strncpy(g_quotes[q], text, MAXQUOTELEN - 1);
    }
};

} // namespace hudtest
