// The frame overlays' tests: the view world with a row of rooms, the player in the middle one, and the screen
// tiles, built-in font texts and map lines recorded; the game kind's labels, glyph sizes and styles.
#pragma once

#include "cheats.h"
#include "hudfixture.h"
#include "levels.h"
#include "levelstate.h"
#include "mapfile.h"
#include "menus.h"
#include "overlays.h"
#include "playerlogic.h"
#include "viewfixture.h"

#include <string>
#include <vector>

// The millisecond clock of the test platform. Tests move it by hand, which keeps time-based
// overlays repeatable.
extern uint64_t nullPlatformMilliseconds;

namespace overlaytest
{

// One recorded call of Screen_PrintText. The text is kept as a string of its own, so the caller
// may reuse its buffer for the next line.
struct TextCall
{
    int32_t x, y;
    int16_t colour, background;
    std::string text;
    uint8_t small;
};

// A static inside an inline function gives one list to all sources that include this header.
inline std::vector<TextCall> &texts()
{
    static std::vector<TextCall> t;
    return t;
}

inline void recordText(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text, uint8_t small)
{
    texts().push_back({x, y, colour, background, text, small});
}

// One recorded map line with its end points and colour; two are equal only when all five values
// agree, the direction of the line included.
struct LineCall
{
    int32_t x1, y1, x2, y2, colour;
    bool operator==(const LineCall &o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && colour == o.colour;
    }
};

inline std::vector<LineCall> &lines()
{
    static std::vector<LineCall> l;
    return l;
}

inline void recordLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    lines().push_back({x1, y1, x2, y2, colour});
}

// Draws the overlays into lists instead of pixels. A test changes settings or player state, calls
// frame, then reads the tiles, texts and lines of that frame alone.
struct OverlayWorld : viewtest::ViewWorld
{
    // The overlays read many globals that outlive a test, so each one that matters is set here.
    // The game kind comes before the rooms, and the recorders go in after the base class has set
    // up its own state.
    void SetUp() override
    {
        ViewWorld::SetUp();
        kind(0x01);
        rooms();
        hudtest::calls().clear();
        texts().clear();
        lines().clear();
        Screen_DrawTile = hudtest::record;
        Screen_PrintText = recordText;
        Screen_DrawMapLine = recordLine;
        g_overlayState = OverlayState{};
        Screen_ResetFrameTimes();
        nullPlatformMilliseconds = 0;
        g_restorePalette = 0;
        g_moveThingsCount = 0;
        g_levelTextTime = 0;
        // -1 means no vote and, below, no open menu; zero would not do, being a valid player and
        // the main menu.
        g_voteInitiator = -1;
        g_currentMenu = -1;
        g_ticsEnabled = 1;
        g_levelState.cloudX = g_levelState.cloudY = 0;
        g_cloudySkyCount = 0;
        g_debugDisplay = 0;
        memset(g_userQuoteTime, 0, sizeof(g_userQuoteTime));
        // Only player 0 takes part, so a test that needs another player connects it itself.
        for (PlayerSlot &slot : g_player)
        {
            slot.vote = 0;
            slot.connected = 0;
        }
        g_player[0].connected = 1;
        g_settings.hud_textscale = 200;
        g_settings.crosshairscale = 100;
        g_settings.mapMode = 0;
        g_settings.helpScreen = 0;
        g_settings.gameType = 0;
        g_settings.r_showfps = 0;
        g_settings.r_showfpsperiod = 1;
        ps().mapZoom = 768;
        ps().flash[3] = 0;
        paletteSetFade(0, 0, 0, 0);
    }

    void TearDown() override
    {
        // The real drawing routines return, so a later test does not write into these lists.
        Screen_PrintText = renderPrintText;
        Screen_DrawMapLine = renderLineShaded;
        Screen_ServerRoundTripHook = nullptr;
        keyStatus[1] = 0;
        ViewWorld::TearDown();
    }

    // The game kind: its tile tables, labels, glyph sizes and completed text styles.
    void kind(int32_t flags)
    {
        // Selected first, because the tile numbers used by the labels and glyph sizes depend on
        // the game. Tests also call kind halfway through, which is why the styles are reset to
        // their base before being completed.
        selectGame(flags);
        hudtest::setLabels((flags & 0x40) != 0);
        hudtest::setGlyphSizes();
        GameTextStyle = hudtest::Hud::gameStyle0();
        MiniTextStyle = hudtest::Hud::miniStyle0();
        BigTextStyle = hudtest::Hud::bigStyle0();
        Text_CompleteStyles(1);
        Hud_ResetTables();
    }

    // A row of three 4096-wide rooms along x (sector 1 in the middle holds the player at x 0), linked by two-sided
    // walls, every sector unseen.
    void rooms(int32_t ceiling = -16384, int32_t floor = 0)
    {
        WorldBuilder b;
        // The boxes span -6144 to -2048, -2048 to 2048 and 2048 to 6144. They share their edges
        // exactly, which lets link join the walls.
        for (int32_t i = 0; i < 3; i++)
            b.sector(WorldBuilder::box(-6144 + 4096 * i, -2048, -2048 + 4096 * i, 2048), ceiling, floor);
        b.link();
        for (int32_t s = 0; s < 3; s++)
            renderfixture::dressSector(s, renderfixture::TILE_BRICK, renderfixture::TILE_FLOOR);
        renderfixture::finishWorld();
        player = addSprite((int16_t)APLAYER, 0, 0, 0, 10, 1);
        spriteArray[player].owner = (int16_t)player;
        spriteArray[player].extra = 100;
        ps().sector = 1;
        ps().spriteIndex = (int16_t)player;
        // Calling rooms again in a test therefore also forgets which sectors earlier frames
        // marked.
        memset(automapSectorSeen, 0, sizeof(automapSectorSeen));
    }

    // The wall of sector s that leads into sector t, -1 when none.
    static int32_t wallBetween(int32_t s, int32_t t)
    {
        // A sector's walls are stored in one run from firstwall; the first one whose back sector
        // is t is returned.
        for (int32_t w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
            if (wallArray[w].backsector == t)
                return w;
        return -1;
    }

    // One bit per sector, eight to a byte: sector 10 is bit 2 of byte 1.
    static bool seen(int32_t s) { return (automapSectorSeen[s >> 3] >> (s & 7)) & 1; }
    static void see(int32_t s) { automapSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7)); }

    // Empties the three lists before drawing, so counts and positions describe this frame only.
    // The fraction is in 65536ths of a tic; the default is a whole tic.
    void frame(int32_t fraction = 65536)
    {
        hudtest::calls().clear();
        texts().clear();
        lines().clear();
        Screen_DrawFrameOverlays(fraction);
    }

    // Collects, in drawing order, the texts that start exactly at x, which separates one column of
    // text from the rest.
    static std::vector<std::string> textsAt(int32_t x)
    {
        std::vector<std::string> out;
        for (const TextCall &t : texts())
            if (t.x == x)
                out.push_back(t.text);
        return out;
    }
};

} // namespace overlaytest
