// Golden frames of the menus at three screen sizes: the sample sets' fonts and colours with menu pictures made
// here (backdrop, title bar, spinning cursor, slider, arrow, player, dark tile).
#include "golden.h"
#include "imagedata.h"
#include "concompile.h"
#include "menufixture.h"
#include "samplelabels.h"
#include "savefiles.h"

#include <deque>
#include <functional>

namespace
{

// Both program forms draw the menus alike: one list.
const golden::Entry goldens[] = {
#include "golden/menu_golden.inc"
};

// Points at the running fixture's world. worldFrameAccess takes nothing but the frame to fill, so
// it finds the world here; SetUp sets the pointer and TearDown clears it.
renderfixture::RenderWorld *g_world = nullptr;

// Hands the renderer the fixture's own pixel buffer as the screen. The pitch equals the width, so
// rows follow each other without padding and a row starts at y * width.
int worldFrameAccess(ScreenFrame *frame)
{
    frame->pixels = g_world->frame;
    frame->width = g_world->width;
    frame->height = g_world->height;
    frame->pitch = g_world->width;
    return 0;
}

// Builds a menu world that draws real pixels. SetUp installs the colours and saves once per test,
// while kind rebuilds tiles, text styles and menus for one game and has to run before a view opens
// its menu.
struct MenuGolden : menutest::Menus
{
    renderfixture::RenderWorld world;
    // The sample art whose pixel buffers setTestTile is pointed at. It is replaced only after
    // unload has cleared the tile table.
    std::vector<datawriter::ArtFile> art;
    // Tile numbers given out by kind and picture. A number appears twice when a picture replaces
    // an art tile, which does no harm because unload merely clears the entry again.
    std::vector<int32_t> loaded;
    std::deque<std::vector<uint8_t>> pictures; // stable addresses for the tiles
    menutest::SaveFolder folder;
    // Initialised when the fixture is constructed, before SetUp overwrites the global, so TearDown
    // can put the earlier version back.
    int32_t scriptVersion = g_scriptVersion;

    void SetUp() override
    {
        Menus::SetUp();
        // Older scripts: the first game's credit pages are text; the saves are written for this version.
        g_scriptVersion = 13;
        // The save folder is entered before the files are written and left again in TearDown, so
        // the saves belong to this test alone.
        folder.enter();
        // A save with a picture and two players, one of an older format and one more, newest first.
        folder.saves({{"a.qsv", "The last one"},
                      {"b.qsv", "An older format", 1, 0, 0, 1, 0, 1, 2},
                      {"c.qsv", "Two of us", 0, 0, 1, 2, 1, 2, 3}});
        const datawriter::PaletteDat dat = datawriter::samplePaletteDat();
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size());
        // 256 colours of three components. Shifting by two widens them to the frame palette's
        // range: 63 becomes 252.
        for (int i = 0; i < 768; i++)
            world.palette[i] = (uint8_t)(dat.colors[i] << 2);
        memcpy(blendTables[0], dat.blend.data(), 65536);
        // The palettes' remaps, as the sample lookup set gives them.
        for (const auto &[pal, remap] : datawriter::sampleLookupDat().lookups)
        {
            // The old table is released before its slot is reused. The new one has 33 rows of 256,
            // of which the loops fill 32; the last stays zero from the calloc. Each entry looks up
            // the remapped colour in the base table's same row: with colour 5 remapped to 40, row
            // 2 stores base entry 552 at 517.
            free(shadeTables[pal]);
            shadeTables[pal] = (ShadeTable *)memoryCalloc(33, 256);
            for (int s = 0; s < 32; s++)
                for (int c = 0; c < 256; c++)
                    shadeTables[pal][s * 256 + c] = dat.shades[s * 256 + remap[c]];
        }
        g_world = &world;
        screenFrameAccess = worldFrameAccess;
    }

    // Clears the tile table entries before the picture buffers are freed, so that no entry is left
    // pointing at released pixels. The art is not touched here; kind replaces it afterwards.
    void unload()
    {
        for (int32_t t : loaded)
        {
            tilePixels[t] = nullptr;
            tileLocks[t] = 0;
            tileSizes[t] = {0, 0};
        }
        loaded.clear();
        pictures.clear();
    }

    // Undoes SetUp in reverse: the tiles go while their buffers still exist, and the base class
    // comes last because the steps above work on the state it set up.
    void TearDown() override
    {
        unload();
        g_world = nullptr;
        g_scriptVersion = scriptVersion;
        folder.leave();
        Menus::TearDown();
    }

    // Makes one tile by asking colour for each pixel. The buffer is kept in pictures, because the
    // tile has to stay readable after this call returns. In a 16 by 16 picture, pixel (3, 5) is
    // stored at 3 * 16 + 5 = 53.
    void picture(int32_t tile, int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t)> &colour)
    {
        pictures.emplace_back((size_t)w * h);
        std::vector<uint8_t> &p = pictures.back();
        // Tiles are stored column by column.
        for (int32_t x = 0; x < w; x++)
            for (int32_t y = 0; y < h; y++)
                p[(size_t)x * h + y] = colour(x, y);
        setTestTile(tile, w, h, p.data());
        loaded.push_back(tile);
    }

    // Starts a view from a known state. The order matters: old tiles are dropped while their art
    // still exists, the game is selected before tiles and styles that depend on it, and the
    // hand-made pictures come after the art so that they win where numbers coincide.
    void kind(int32_t flags)
    {
        unload();
        useGame(flags);
        // Bit 0x40 selects the GT sample set; any other flags get the Brax one.
        const datawriter::GameKind k = (flags & 0x40) ? datawriter::GameKind::Gt : datawriter::GameKind::Brax;
        art = datawriter::sampleSetArt(k);
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
            {
                // An art file covers consecutive tile numbers, so a file whose first is 256 puts
                // its fourth tile at 259.
                const int32_t t = a.first + (int32_t)i;
                setTestTile(t, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
                loaded.push_back(t);
            }
        // The styles return to their base values before completion because kind runs once per
        // view; otherwise the second view would complete styles that were already completed.
        GameTextStyle = gameStyle0();
        MiniTextStyle = miniStyle0();
        BigTextStyle = bigStyle0();
        Text_CompleteStyles(1);
        // Set after Text_CompleteStyles so that this value is the one that stands, whatever the
        // completion computed.
        BigTextStyle.cursorZoom3 = 65536;
        // Blocks of 20 by 25 pixels in eight colours from 32 to 60, shifted along the diagonal, so
        // a misplaced or badly scaled backdrop shows. Pixel (45, 30) gets 32 + (2 + 1) * 4 = 44.
        picture(MENUSCREEN, 320, 200, [](int32_t x, int32_t y) { return (uint8_t)(32 + (x / 20 + y / 25) % 8 * 4); });
        picture(MENUBAR, 320, 20, [](int32_t, int32_t y) { return (uint8_t)(200 + y / 4); });
        // Sixteen cursor frames, each a disc of its own colour from 150 to 165, so the golden
        // frame reveals which one was chosen. Pixel (2, 8) is inside, 36 being below 40; (1, 8)
        // gives 49 and is outside.
        for (int32_t f = 0; f < 16; f++)
            picture(SPINNINGNUKEICON + f, 16, 16,
                    [f](int32_t x, int32_t y)
                    { return (uint8_t)((x - 8) * (x - 8) + (y - 8) * (y - 8) < 40 ? 150 + f : 255); });
        // Two columns at either end, 0 to 1 and 58 to 59, are darker in index than the middle,
        // which marks where the bar begins and ends.
        picture(SLIDEBAR, 60, 8, [](int32_t x, int32_t) { return (uint8_t)(x < 2 || x > 57 ? 80 : 90); });
        picture(SLIDEBAR + 1, 6, 8, [](int32_t, int32_t) { return (uint8_t)120; });
        if (Game_IsGt())
            picture(BIGALPHANUM - 9, 6, 8, [](int32_t, int32_t) { return (uint8_t)120; });
        picture(SELECTDIR, 8, 12, [](int32_t x, int32_t y) { return (uint8_t)(x + y < 10 ? 170 : 255); });
        picture(0, 8, 8, [](int32_t, int32_t) { return (uint8_t)2; });
        // The same clock for each view keeps animated parts in one phase, whatever earlier views
        // added to it.
        totalclock.ticks = 0x20;
        // Draws with the real tile routine, since the golden frames compare pixels in the world's
        // buffer.
        Screen_DrawTile = rotatesprite;
        Menu_SetupAtStartup();
        reset();
        // Leaves only the menu bit set. A view that wants a running game behind the menu has to
        // add that bit after kind.
        ps().modeFlags = PLAYERMODE_MENU;
    }
};

// Draws each view at each screen size and passes the frame to the golden run under the view's
// name. Views share the global menus and settings, so several of them put back what they changed
// once their frame is drawn.
TEST_F(MenuGolden, MenuScreens)
{
    struct View
    {
        const char *name;
        // Prepares and draws the whole frame, starting with kind, so a view relies on no earlier
        // view's tiles or menus.
        std::function<void()> draw;
    };
    const View views[] = {
        {"menu-main-first",
         [&]
         {
             kind(0x01);
             Menu_Change(0);
             Menu_RunFrame();
         }},
        {"menu-main-gt",
         [&]
         {
             kind(0x40);
             Menu_Change(0);
             Menu_RunFrame();
         }},
        {"menu-ingame-dimmed",
         [&]
         {
             kind(0x01);
             ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
             Menu_Change(0);
             Menu_RunFrame();
         }},
        {"menu-options",
         [&]
         {
             kind(0x01);
             Menu_Change(202);
             list(202).current = 1;
             Menu_RunFrame();
         }},
        {"menu-hud-setup",
         [&]
         {
             kind(0x01);
             g_settings.hud_scale = 68;
             g_settings.crosshairscale = 50;
             g_settings.hud_textscale = 200;
             Menu_Change(233);
             list(233).current = 1;
             Menu_RunFrame();
         }},
        {"menu-popup",
         [&]
         {
             kind(0x01);
             Menu_Change(213);
             // The cast relies on the selected row of menu 213 being a choice. Setting current to
             // 2 draws its list open on that entry; the -1 afterwards closes it, as the set
             // belongs to the menu data and outlives this view.
             MenuChoice *analog = (MenuChoice *)selected()->object;
             analog->set->current = 2;
             Menu_RunFrame();
             analog->set->current = -1;
         }},
        {"menu-key-capture",
         [&]
         {
             kind(0x01);
             Menu_Change(209);
             MenuKeyBinding *binding = (MenuKeyBinding *)selected()->object;
             // The binding waits for a key only during this frame; left at 1, it would still be
             // waiting when the menu is used again.
             binding->capture = 1;
             Menu_RunFrame();
             binding->capture = 0;
         }},
        {"menu-slide-halfway",
         [&]
         {
             kind(0x01);
             Menu_Change(0);
             list(0).current = 2;
             Menu_AnimateChange(202, MENU_SLIDE_FORWARD);
             // Moves the clock from 32 to 47 after the slide has begun, so the frame catches both
             // menus on their way.
             totalclock.ticks += 15;
             Menu_RunFrame();
         }},
        {"menu-quit-prompt",
         [&]
         {
             // The frame the prompt opens over: the main menu of the frame before.
             kind(0x01);
             Menu_Change(0);
             Menu_RunFrame();
             Menu_Change(500);
             Menu_RunFrame();
         }},
        {"menu-load-preview",
         [&]
         {
             kind(0x01);
             Menu_Change(300);
             list(300).current = 0;
             // Called after the row is chosen because the preview belongs to the current row, here
             // the newest save with its picture.
             Menu_LoadSavePreview();
             Menu_RunFrame();
         }},
        {"menu-load-older",
         [&]
         {
             kind(0x01);
             Menu_Change(300);
             list(300).current = 1;
             Menu_LoadSavePreview();
             Menu_RunFrame();
         }},
        {"menu-save-typing",
         [&]
         {
             kind(0x01);
             g_settings.episode = 0;
             g_settings.level = 2;
             g_settings.skill = 2;
             // Comes after kind, which would have unloaded it. The blocks run through colours 184
             // to 195; pixel (45, 70) gets 184 + 2 + 2 = 188.
             picture(SAVE_SCREENSHOT_TILE, SAVE_PICTURE_COLUMNS, SAVE_PICTURE_ROWS,
                     [](int32_t x, int32_t y) { return (uint8_t)(6 * 30 + 4 + (x / 20 + y / 32) % 12); });
             Menu_Change(350);
             list(350).current = 0;
             Menu_StartTextEdit(&menutree::newSaveGame);
             // The text is placed once editing has begun, standing in for typed keys.
             snprintf(g_menuTypedText, sizeof(g_menuTypedText), "My save");
             Menu_RunFrame();
             ((MenuTextField *)menutree::newSaveGame.object)->editBuffer = nullptr;
             // Together with the cleared edit buffer this ends the typing and drops the unfinished
             // save, so the next view starts without either.
             Menu_CancelNewSave();
             g_settings.level = g_settings.skill = 0;
         }},
        {"menu-player-setup",
         [&]
         {
             kind(0x01);
             g_settings.color = 0;
             Menu_Change(20002);
             Menu_RunFrame();
         }},
        {"menu-credits-first",
         [&]
         {
             kind(0x01);
             Menu_Change(960);
             Menu_RunFrame();
         }},
        {"menu-credits-gt",
         [&]
         {
             kind(0x40);
             Menu_Change(965);
             Menu_RunFrame();
         }},
        {"menu-about-990",
         [&]
         {
             kind(0x01);
             Menu_Change(990);
             Menu_RunFrame();
         }},
        {"menu-about-991",
         [&]
         {
             kind(0x01);
             Menu_Change(991);
             Menu_RunFrame();
         }},
        {"menu-about-992",
         [&]
         {
             kind(0x01);
             Menu_Change(992);
             Menu_RunFrame();
         }},
    };
    golden::Run run(goldens, "menu_golden", "menu", golden::Lists::Shared);
    for (const golden::Size &size : golden::sizes)
        for (const View &v : views)
        {
            // The frame is filled with colour 94 before drawing, so areas a menu leaves uncovered
            // are recognisable in the picture.
            world.setFrame(size.width, size.height, (uint8_t)(3 * 30 + 4));
            // The view window's corners are inclusive, hence the size minus one: a width of 320
            // ends at 319.
            viewWindow.x1 = viewWindow.y1 = 0;
            viewWindow.x2 = size.width - 1;
            viewWindow.y2 = size.height - 1;
            v.draw();
            run.frame(world, v.name, size);
        }
    run.finish();
}

} // namespace
