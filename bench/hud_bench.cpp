// The HUD at 1920x1080: a frame of the full status bar, a quote and six messages, and a wrapped three-line text,
// each beside the same screen tiles replayed from a recording (what the layout costs over the drawing).
#include "hud.h"
#include "imagedata.h"
#include "renderfixture.h"
#include "rotatesprite.h"
#include "samplelabels.h"
#include "screentext.h"

#include "conscript.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "tilelabels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// One screen tile's arguments, in the order rotatesprite takes them. record fills it by position,
// so the order of the fields must match its braces.
struct Call
{
    int32_t x, y, zoom;
    int16_t angle, tile;
    int8_t shade;
    uint8_t pal;
    int32_t orientation;
    uint8_t alpha, blend;
    int32_t cx1, cy1, cx2, cy2;
};
// The tiles of one recorded drawing; recordOnce empties it first, so a replay never mixes two
// drawings.
std::vector<Call> recorded;

// Has the parameters of rotatesprite so that it can take its place in Screen_DrawTile. It only
// stores the call and draws nothing.
void record(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
            int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2)
{
    recorded.push_back({x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2});
}

// The first game's sample tiles and colours, a 1920x1080 frame and a player well into a level.
struct Scene
{
    renderfixture::RenderWorld world;
    // A member and not a local, so the pixel pointers handed to setTestTile stay valid for as long
    // as the scene exists.
    std::vector<datawriter::ArtFile> art;

    Scene()
    {
        divideTableInit();
        // The table ends at the entry whose label is null; each entry before it writes its first
        // tile number into the variable it points to.
        for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
            *e->variable = e->firstId;
        GameFlags = 0x01;
        const datawriter::PaletteDat dat = datawriter::samplePaletteDat();
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size());
        memcpy(blendTables[0], dat.blend.data(), 65536);
        // Each lookup gets its own shade table, made by remapping the colour first and shading it
        // after: colour c at shade 2 becomes dat.shades[512 + remap[c]].
        for (const auto &[pal, remap] : datawriter::sampleLookupDat().lookups)
        {
            // Asks for 33 rows of 256 bytes, of which the loops below fill the first 32.
            shadeTables[pal] = (ShadeTable *)memoryCalloc(33, 256);
            for (int s = 0; s < 32; s++)
                for (int c = 0; c < 256; c++)
                    shadeTables[pal][s * 256 + c] = dat.shades[s * 256 + remap[c]];
        }
        art = datawriter::sampleSetArt(datawriter::GameKind::Brax);
        // A tile's number is its file's first number plus its place in the file.
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
                setTestTile(a.first + (int32_t)i, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
        Text_CompleteStyles(1);
        world.setFrame(1920, 1080, 0);
        g_settings.hud_scale = 100;
        g_settings.hud_textscale = 200;
        g_settings.hud_messagetime = 120;
        g_settings.hud_glowingquotes = 1;
        g_settings.gameMessages = 1;
        g_settings.r_size = 8;
        g_settings.hud_numbertile = BIGALPHANUM - 10;
        Player_Allocate(0);
        PlayerState &p = *g_playerState[0];
        p.modeFlags = PLAYERMODE_GAME;
        p.spriteIndex = 5;
        p.maxHealth = 100;
        p.lastHealth = 87;
        p.inventoryAmount[1] = 45;
        p.currentWeapon = (int8_t)SHOTGUN_WEAPON;
        p.ownedWeapons = 0x1ff;
        // Weapons 1 to 9 get different amounts, ten times their number: weapon 3 holds 30 of 100.
        for (int w = 1; w < 10; w++)
        {
            p.ammo[w] = (int16_t)(10 * w);
            p.maxAmmo[w] = 100;
        }
        p.keyBits = 7;
        p.inventoryItem = 1;
        p.inventoryAmount[9] = 80;
        Con_EnsureQuoteBuffer(20);
        strcpy(g_quotes[20], "This door stays shut");
        for (int i = 0; i < 6; i++)
            Text_PushUserQuote(("A message of the multiplayer chat, number " + std::to_string(i)).c_str());
    }

    // Sets the quote, its timer and the message times again before drawing, so each frame starts
    // from the same values whatever the one before did to them. Without this, texts that ran out
    // would leave later frames with less to draw.
    void frame()
    {
        PlayerState &p = *g_playerState[0];
        p.quoteId = 20;
        p.quoteTimer = 60;
        for (int32_t &t : g_userQuoteTime)
            t = 100;
        Hud_DrawStatusBar(0);
        Text_DrawQuotes(0);
    }
};

// Built on the first call and shared by the benchmarks after that. Each of them calls it before
// its timed loop, which keeps the set-up out of the measurement.
Scene &scene()
{
    static Scene s;
    return s;
}

// 106 characters of 8-pixel glyphs: three lines on the 320-wide layout.
const char *const wrapped =
    "Three lines of text: the layout measures each glyph against the clip edge and breaks where one crosses it.";

// Positions carry 16 fraction bits, so the text starts at 10, 40. The last four numbers are the
// clip edges, inclusive, and cover the whole 1920x1080 frame.
void wrappedText(void)
{
    Text_Draw(STARTALPHANUM, 10 << 16, 40 << 16, 65536, 0, 0, wrapped, 0, 0, 0x81a, 0, 5 << 16, 7 << 16, 0, 1 << 16,
              TXF_WRAP, 0, 0, 1919, 1079);
}

// Calls rotatesprite directly with the stored arguments, so no layout is done here; the gap to the
// matching "ours" run is what the layout costs.
void replay(void)
{
    for (const Call &c : recorded)
        rotatesprite(c.x, c.y, c.zoom, c.angle, c.tile, c.shade, c.pal, c.orientation, c.alpha, c.blend, c.cx1, c.cy1,
                     c.cx2, c.cy2);
}

// Runs draw once with record in the place of the tile drawer, which catches just the tiles that go
// through Screen_DrawTile.
void recordOnce(void (*draw)(void))
{
    recorded.clear();
    Screen_DrawTile = record;
    draw();
    // Must be put back, or later drawing would add to the recording and show nothing.
    Screen_DrawTile = rotatesprite;
}

void hudFrameOurs(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
    {
        s.frame();
        benchmark::ClobberMemory();
    }
    // A rate counter is divided by the elapsed time, which turns the number of iterations into
    // frames per second.
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void hudFrameReference(benchmark::State &state)
{
    scene();
    // recordOnce takes a plain function pointer, so the lambda can capture nothing and fetches the
    // scene itself. The recording happens before the loop and is not timed.
    recordOnce([] { scene().frame(); });
    for (auto _ : state)
    {
        replay();
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void wrappedTextOurs(benchmark::State &state)
{
    // Called only to make sure the tiles and the player are set up before any text is drawn.
    scene();
    for (auto _ : state)
    {
        wrappedText();
        benchmark::ClobberMemory();
    }
}

void wrappedTextReference(benchmark::State &state)
{
    scene();
    recordOnce(wrappedText);
    for (auto _ : state)
    {
        replay();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(hudFrameOurs)->Name("hud_frame_1920x1080/ours");
BENCHMARK(hudFrameReference)->Name("hud_frame_1920x1080/reference");
BENCHMARK(wrappedTextOurs)->Name("text_wrapped_three_lines/ours");
BENCHMARK(wrappedTextReference)->Name("text_wrapped_three_lines/reference");

} // namespace
BENCHMARK_MAIN();
