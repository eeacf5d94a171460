// The frame overlays at 1920x1080 with the status bar, a quote, six messages, the statistics and the map over the
// view, and the line map of a 32 x 32 grid of sectors, all seen; each beside the same screen tiles and lines
// replayed from a recording (what the overlays' own work costs over the drawing).
#include "hud.h"
#include "imagedata.h"
#include "overlays.h"
#include "renderfixture.h"
#include "rotatesprite.h"
#include "samplelabels.h"
#include "screentext.h"
#include "worldbuilder.h"

#include "conscript.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "mapfile.h"
#include "maprecords.h"
#include "render2d.h"
#include "tilelabels.h"
#include "view.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The fields follow the parameter order of rotatesprite, which recordTile's brace list relies on.
// A changed signature must be followed here, in recordTile and in replay.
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
struct LineCall
{
    int32_t x1, y1, x2, y2, colour;
};
// Shared by both reference benchmarks; recordOnce empties them, so each replays only its own
// calls.
std::vector<TileCall> tiles;
std::vector<LineCall> lines;

void recordTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2)
{
    tiles.push_back({x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2});
}

void recordLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    lines.push_back({x1, y1, x2, y2, colour});
}

// The first game's sample tiles and colours, a 1920x1080 frame, a 32 x 32 grid of 512-unit rooms with every
// other room's floor lower, and a player in the middle of it well into a level.
struct Scene
{
    renderfixture::RenderWorld world;
    // A member, so that the pixels handed to setTestTile live as long as the scene.
    std::vector<datawriter::ArtFile> art;

    Scene()
    {
        divideTableInit();
        // The table ends at the entry with a null label.
        for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
            *e->variable = e->firstId;
        GameFlags = 0x01;
        const datawriter::PaletteDat dat = datawriter::samplePaletteDat();
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size());
        memcpy(blendTables[0], dat.blend.data(), 65536);
        for (const auto &[pal, remap] : datawriter::sampleLookupDat().lookups)
        {
            // Builds a remapped palette from the base shades: at each shade, colour c takes the
            // base entry of remap[c]. If remap[5] is 9, shade 3 colour 5 (entry 773) copies base
            // entry 777. The loops fill 32 of the 33 rows.
            shadeTables[pal] = (ShadeTable *)memoryCalloc(33, 256);
            for (int s = 0; s < 32; s++)
                for (int c = 0; c < 256; c++)
                    shadeTables[pal][s * 256 + c] = dat.shades[s * 256 + remap[c]];
        }
        art = datawriter::sampleSetArt(datawriter::GameKind::Brax);
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
                setTestTile(a.first + (int32_t)i, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
        Text_CompleteStyles(1);
        world.setFrame(1920, 1080, 0);

        WorldBuilder b;
        for (int32_t gy = 0; gy < 32; gy++)
            for (int32_t gx = 0; gx < 32; gx++)
            {
                // The grid spans -8192 to 8192 on both axes. Rooms are added row by row, and the
                // parity of gx + gy lays the two floor heights out like a chessboard.
                const int32_t x = (gx - 16) * 512, y = (gy - 16) * 512;
                b.sector(WorldBuilder::box(x, y, x + 512, y + 512), -16384, ((gx + gy) & 1) ? 1024 : 0);
            }
        b.link();
        for (int32_t s = 0; s < sectorCount; s++)
            renderfixture::dressSector(s);
        renderfixture::finishWorld();
        // Sets every bit, so no sector is left off the map as unseen.
        memset(automapSectorSeen, 0xff, sizeof(automapSectorSeen));

        g_settings.hud_scale = 100;
        g_settings.hud_textscale = 200;
        g_settings.hud_messagetime = 120;
        g_settings.hud_glowingquotes = 1;
        g_settings.gameMessages = 1;
        g_settings.r_size = 8;
        g_settings.hud_numbertile = BIGALPHANUM - 10;
        g_settings.hud_stats = 1;
        g_settings.mapMode = 1;
        g_settings.cameraSprite = -1;
        g_numPlayers = 1;
        // -1 ends the player list, leaving player 0 alone in it.
        for (int32_t &n : g_playerListNext)
            n = -1;
        // Must come before g_playerState[0] is dereferenced.
        Player_Allocate(0);
        PlayerState &p = *g_playerState[0];
        p.modeFlags = PLAYERMODE_GAME;
        // Sector 16 * 32 + 16 = 528 is the room at gx = gy = 16, which spans 0 to 512 on both
        // axes; the position 256, 256 set below is its centre.
        p.spriteIndex = (int16_t)spriteInsert((int16_t)(16 * 32 + 16), 10);
        spriteArray[p.spriteIndex].picnum = (int16_t)APLAYER;
        spriteArray[p.spriteIndex].ysize = 32;
        p.sector = (int16_t)(16 * 32 + 16);
        // Current and previous position are equal, so the player stands still between tics.
        p.position[0] = p.previousPosition[0] = 256;
        p.position[1] = p.previousPosition[1] = 256;
        p.cameraSprite = -1;
        p.mapZoom = 768;
        p.maxHealth = 100;
        p.lastHealth = 87;
        p.currentWeapon = (int8_t)SHOTGUN_WEAPON;
        p.ownedWeapons = 0x1ff;
        // Weapons 1-9 hold 10 to 90 rounds of 100, so the counts differ from weapon to weapon.
        for (int w = 1; w < 10; w++)
        {
            p.ammo[w] = (int16_t)(10 * w);
            p.maxAmmo[w] = 100;
        }
        p.levelTime = 1845;
        p.enemiesKilled = 5;
        p.enemiesTotal = 12;
        p.secretsTotal = 3;
        // The quote's buffer has to exist before strcpy writes into it.
        Con_EnsureQuoteBuffer(20);
        strcpy(g_quotes[20], "This door stays shut");
        for (int i = 0; i < 6; i++)
            Text_PushUserQuote(("A message of the multiplayer chat, number " + std::to_string(i)).c_str());
    }

    // Sets the quote and message timers anew before each draw, so that every iteration starts from
    // the same values and none of the texts runs out during a long measurement.
    void overlays()
    {
        PlayerState &p = *g_playerState[0];
        p.quoteId = 20;
        p.quoteTimer = 60;
        for (int32_t &t : g_userQuoteTime)
            t = 100;
        Screen_DrawFrameOverlays(65536);
    }

    // Uses the player's own position and map zoom as set in the constructor.
    void map() { Screen_DrawOverheadMap(256, 256, 768, 0); }
};

// Built once, on the first call, and shared by all four benchmarks; what one leaves behind in the
// game's globals, the next one finds.
Scene &scene()
{
    static Scene s;
    return s;
}

// Draws all tiles and then all lines, each kind in its recorded order. It calls the drawing
// functions directly, so the cost of deciding what to draw is left out.
void replay(void)
{
    for (const TileCall &c : tiles)
        rotatesprite(c.x, c.y, c.zoom, c.angle, c.tile, c.shade, c.pal, c.orientation, c.alpha, c.blend, c.cx1, c.cy1,
                     c.cx2, c.cy2);
    for (const LineCall &l : lines)
        renderLineShaded(l.x1, l.y1, l.x2, l.y2, l.colour);
}

// Swaps the two drawing hooks for recorders, runs one draw and puts the real functions back.
// Without the last step, later benchmarks would only grow the lists and draw nothing through the
// hooks. As draw is a plain function pointer, callers pass lambdas without captures that fetch the
// scene again.
void recordOnce(void (*draw)(void))
{
    tiles.clear();
    lines.clear();
    Screen_DrawTile = recordTile;
    Screen_DrawMapLine = recordLine;
    draw();
    Screen_DrawTile = rotatesprite;
    Screen_DrawMapLine = renderLineShaded;
}

void overlaysOurs(benchmark::State &state)
{
    // Fetched before the loop, so that building the scene is not timed.
    Scene &s = scene();
    for (auto _ : state)
    {
        s.overlays();
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void overlaysReference(benchmark::State &state)
{
    // Builds the scene before recordOnce swaps the hooks; otherwise, with this benchmark run
    // alone, the set-up would take place while the recorders are installed.
    scene();
    recordOnce([] { scene().overlays(); });
    for (auto _ : state)
    {
        replay();
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void mapOurs(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
    {
        s.map();
        benchmark::ClobberMemory();
    }
}

void mapReference(benchmark::State &state)
{
    scene();
    // Recorded once, ahead of the timed loop, so only the replay counts.
    recordOnce([] { scene().map(); });
    for (auto _ : state)
    {
        replay();
        benchmark::ClobberMemory();
    }
}

// Each pair shares a name up to the slash, so its two results can be set side by side.
BENCHMARK(overlaysOurs)->Name("frame_overlays_1920x1080/ours");
BENCHMARK(overlaysReference)->Name("frame_overlays_1920x1080/reference");
BENCHMARK(mapOurs)->Name("overhead_map_1024_sectors/ours");
BENCHMARK(mapReference)->Name("overhead_map_1024_sectors/reference");

} // namespace
// Stands outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
