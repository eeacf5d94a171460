// Golden frames of the sequences, drawn with the sample sets' tiles at three screen sizes: a logo frame in mid
// play, the loading screen at 50 %, the bonus screen after the jump to 780, the multiplayer totals, the title at
// tick 400 and the fourth episode's closing text.
#include "golden.h"
#include "sequencefixture.h"

#include "anmwriter.h"
#include "imagedata.h"
#include "samplelabels.h"

#include <functional>

namespace
{

// Both programs draw these frames alike: one list.
const golden::Entry goldens[] = {
#include "golden/sequence_golden.inc"
};

// Draws six sequence screens at several frame sizes and hands each finished picture to a golden
// run for comparison. The fixture loads palette, shade and blend data once per test, and kind()
// then puts a sample tile set in place for a view. Sequences that run their own loop are caught
// through onPump: captureWhen copies the wanted frame, and restoreCapture puts it back after the
// sequence returns. The loop in the test resets the shared game state before a view draws, so
// views stay independent of their order.
struct SequenceGolden : seqtest::Sequence
{
    renderfixture::RenderWorld world;
    // Owns the pixels that setTestTile is given pointers to. Replace it only after unload() has
    // cleared the old tile entries.
    std::vector<datawriter::ArtFile> art;
    // Tile numbers set by kind(), kept so that unload() resets just these entries.
    std::vector<int32_t> loaded;
    std::vector<uint8_t> captured; // the frame kept by a capture
    char levelName[16] = "Thorn Gate";

    void SetUp() override
    {
        Sequence::SetUp();
        const datawriter::PaletteDat dat = datawriter::samplePaletteDat();
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size());
        // Shifting by two widens a 6-bit colour component to eight bits: 63 becomes 252.
        for (int i = 0; i < 768; i++)
            world.palette[i] = (uint8_t)(dat.colors[i] << 2);
        memcpy(blendTables[0], dat.blend.data(), 65536);
        for (const auto &[pal, remap] : datawriter::sampleLookupDat().lookups)
        {
            // The table from an earlier setup is released before its slot is overwritten,
            // otherwise it would leak.
            free(shadeTables[pal]);
            shadeTables[pal] = (ShadeTable *)memoryCalloc(33, 256);
            for (int s = 0; s < 32; s++)
                for (int c = 0; c < 256; c++)
                    shadeTables[pal][s * 256 + c] = dat.shades[s * 256 + remap[c]];
        }
    }
    void TearDown() override
    {
        // The tile entries must go while the fixture still exists, since art and its pixels die
        // with it.
        unload();
        Sequence::TearDown();
    }
    void unload()
    {
        for (int32_t t : loaded)
        {
            // The pointer is only cleared, not freed, because the pixels belong to art.
            tilePixels[t] = nullptr;
            tileLocks[t] = 0;
            tileSizes[t] = {0, 0};
        }
        loaded.clear();
    }
    // The kind's sample tiles, drawn for real; the sequence's own bookkeeping still sees every tile.
    void kind(int32_t flags)
    {
        useGame(flags);
        unload();
        // Only bit 0x40 is tested, so flags 0xC0 would also choose the Gt set.
        const datawriter::GameKind k = (flags & 0x40) ? datawriter::GameKind::Gt : datawriter::GameKind::Brax;
        art = datawriter::sampleSetArt(k);
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
            {
                const int32_t t = a.first + (int32_t)i;
                setTestTile(t, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
                loaded.push_back(t);
            }
        GameTextStyle = gameStyle0();
        MiniTextStyle = miniStyle0();
        BigTextStyle = bigStyle0();
        Text_CompleteStyles(1);
        Screen_DrawTile = drawAndRecord;
        // With the switch at 0 a fade returns without pumping, so fades add no ticks to the
        // moments the captures wait for.
        g_sequence.screenFade = 0;
    }
    static void drawAndRecord(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade,
                              uint8_t pal, int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1,
                              int32_t cx2, int32_t cy2)
    {
        // A plain function pointer carries no object, so the hook reaches the running fixture
        // through current().
        current()->tilesDrawn.insert(tile);
        // The pixels are copied at draw time, so a later change to the tile leaves the kept frames
        // alone. The logo view counts these copies to find its frame.
        if (tile == TILE_CUTSCENE_FRAME && tilePixels[tile])
            current()->frames.emplace_back(tilePixels[tile], tilePixels[tile] + 65536);
        rotatesprite(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2);
    }
    // At each pump: keep the frame drawn since the last one when asked, then start the next frame black.
    // With keepTyping, a key every 40 pumps once the frame is kept, so that the waits after it end.
    void captureWhen(std::function<bool(SequenceGolden &)> when, std::function<void(SequenceGolden &)> after = {},
                     bool keepTyping = false)
    {
        captured.clear();
        // The callbacks are captured by value because the hook runs long after captureWhen has
        // returned.
        onPump = [when, after, keepTyping](Sequence &base)
        {
            SequenceGolden &s = static_cast<SequenceGolden &>(base);
            // This test stands before the capture, so the pump that keeps the frame does not type
            // a key here. The first key comes at a later multiple of 40.
            if (keepTyping && !s.captured.empty() && s.pumps % 40 == 0)
                typeKey();
            if (s.captured.empty() && when(s))
            {
                s.captured.assign(s.world.frame, s.world.frame + (size_t)s.world.width * s.world.height);
                if (after)
                    after(s);
            }
            // Clearing happens on every pump, captured or not. The world's frame is therefore lost
            // by the time the sequence returns, which is why restoreCapture is needed.
            memset(s.world.frame, 0, (size_t)s.world.width * s.world.height);
        };
    }
    void restoreCapture()
    {
        // A failed assertion leaves only this function. The caller goes on and still passes its
        // frame to the golden run.
        ASSERT_FALSE(captured.empty()) << "the frame to keep was never reached";
        memcpy(world.frame, captured.data(), captured.size());
    }
};

TEST_F(SequenceGolden, FramesOfTheSequences)
{
    struct View
    {
        const char *name;
        std::function<void()> draw;
    };
    const View views[] = {
        {"seq-logo-frame3",
         [&]
         {
             kind(0x01);
             writeFile("logo.anm", datawriter::anmFileBytes(datawriter::sampleLogoAnm()));
             paletteSetBase(6, basePalettes[0] ? basePalettes[0] : world.palette);
             captureWhen([](SequenceGolden &s) { return s.frames.size() == 3; });
             Anim_PlayCutscene("logo.anm");
             restoreCapture();
         }},
        {"seq-loading-50",
         [&]
         {
             kind(0x01);
             g_levels[0].name = levelName;
             Screen_DrawLoadingScreen("Loaded 50% (40/80 textures)", 50);
         }},
        {"seq-bonus-780",
         [&]
         {
             kind(0x01);
             g_levels[0].name = levelName;
             g_levels[0].parTime = 3600;
             g_levels[0].designerTime = 5400;
             g_settings.bestTime = 4000;
             // The time 3725 lies above par 3600 but below both the designer's 5400 and the stored
             // best of 4000, so the three comparisons do not all fall the same way.
             player().levelTime = 3725;
             player().enemiesKilled = 7;
             player().enemiesTotal = 10;
             player().secretsFound = 1;
             player().secretsTotal = 3;
             player().modeFlags = PLAYERMODE_EOL;
             keyAt(130);
             // Tick 782 is just past the jump to 780 that follows the key at 130. The end-of-level
             // mode is dropped only once the frame is kept.
             captureWhen([](SequenceGolden &) { return totalclock.ticks == 782; },
                         [](SequenceGolden &) { g_playerState[0]->modeFlags = 0; });
             Screen_ShowBonusScreen(0);
             restoreCapture();
         }},
        {"seq-totals",
         [&]
         {
             kind(0x01);
             g_levels[0].name = levelName;
             g_numPlayers = 3;
             const char *names[3] = {"Ash", "Birch", "Cedar"};
             for (int32_t p = 0; p < 3; p++)
             {
                 Player_Allocate(p);
                 memset(g_playerState[p], 0, sizeof(PlayerState));
                 g_playerState[p]->selfFrags = (uint8_t)p;
                 // Players 0, 1 and 2 get palettes 0, 19 and 21.
                 g_playerState[p]->colorPalette = (uint8_t)(p == 0 ? 0 : 21 - p % 2 * 2);
                 snprintf(g_player[p].name, sizeof(g_player[p].name), "%s", names[p]);
                 // The rows become 0 1 2, 3 4 5 and 6 7 8. No two cells are equal, so swapped rows
                 // and columns would show in the picture.
                 for (int32_t k = 0; k < 3; k++)
                     g_player[p].frags[k] = (uint8_t)(p * 3 + k);
             }
             setClock(0x20);
             Screen_DrawMultiplayerTotals();
             // The loop below does not reset the player count, so the view has to restore it for
             // those that follow.
             g_numPlayers = 1;
         }},
        {"seq-title-400",
         [&]
         {
             kind(0x01);
             // tilesDrawn gathers tiles since the view began, so the count says the title tile has
             // been drawn at some point, not that it is in this frame; the tick selects the frame.
             captureWhen([](SequenceGolden &s) { return totalclock.ticks == 401 && s.tilesDrawn.count(BRAXFERRO); },
                         [](SequenceGolden &) { typeKey(); });
             Screen_PlayIntroSequence();
             restoreCapture();
         }},
        {"seq-ending-thanks",
         [&]
         {
             kind(0x01);
             g_settings.episode = 3;
             g_settings.endOfGame = 1;
             // 'T' - 'A' is 19, the big font's letter T. Its first appearance selects the frame,
             // and the typed keys then carry the sequence through its remaining waits.
             captureWhen([](SequenceGolden &s) { return s.tilesDrawn.count(BIGALPHANUM + 'T' - 'A') == 1; },
                         [](SequenceGolden &) { typeKey(); }, true);
             Screen_PlayEpisodeEnding();
             restoreCapture();
         }},
    };
    golden::Run run(goldens, "sequence_golden", "sequence", golden::Lists::Shared);
    for (const golden::Size &size : golden::sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, 0);
            xdim = size.width;
            ydim = size.height;
            viewWindow.x1 = viewWindow.y1 = 0;
            // The window's corners are inclusive: a width of 320 ends at 319.
            viewWindow.x2 = size.width - 1;
            viewWindow.y2 = size.height - 1;
            memset(g_playerState[0], 0, sizeof(PlayerState));
            tilesDrawn.clear();
            frames.clear();
            inputs.clear();
            nextInput = 0;
            // A hook left from the previous view would clear or capture this one's frame.
            onPump = nullptr;
            setClock(0);
            MenuInput_ClearAll();
            g_settings.episode = 0;
            g_settings.endOfGame = 0;
            v.draw();
            onPump = nullptr;
            run.frame(world, v.name, size);
        }
    run.finish();
}

} // namespace
