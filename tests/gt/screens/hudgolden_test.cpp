// Golden frames of the text styles, the status bars, the reduced HUDs, the frag bar and the quotes, drawn with
// the sample sets' tiles and colours at three screen sizes.
#include "golden.h"
#include "hudfixture.h"
#include "imagedata.h"
#include "netcontrol.h"
#include "network.h"
#include "samplelabels.h"

#include <functional>

namespace
{

// thornvel-gl places the edge-aligned tiles of the reduced HUDs differently, so it has its own list.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/hud_golden_gl.inc"
#else
#include "golden/hud_golden.inc"
#endif
};

// Each view picks a game kind with kind(), which loads that kind's sample tiles, may fill the
// player in with stockPlayer(), and then calls the game's own drawing code on world's frame.
// SetUp() has by then put the sample palette, shade and blend tables in place of the ones in use,
// so the colours come from generated data.
struct HudGolden : hudtest::Hud
{
    renderfixture::RenderWorld world;
    // Keeps the pixels handed to setTestTile() alive while a view draws. unload() only drops the
    // tile table's pointers and frees nothing.
    std::vector<datawriter::ArtFile> art;
    // The tile numbers set by the last kind(), so that unload() resets exactly those.
    std::vector<int32_t> loaded;

    void SetUp() override
    {
        Hud::SetUp();
        const datawriter::PaletteDat dat = datawriter::samplePaletteDat();
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size());
        // The shift by two widens the 256 * 3 colour components from six bits to eight, so 63
        // becomes 252.
        for (int i = 0; i < 768; i++)
            world.palette[i] = (uint8_t)(dat.colors[i] << 2);
        memcpy(blendTables[0], dat.blend.data(), 65536);
        // A palette's table is the colour remap followed by the shading: if remap[c] is 10, the
        // entry for shade 2 and colour c is dat.shades[2 * 256 + 10], entry 522.
        for (const auto &[pal, remap] : datawriter::sampleLookupDat().lookups)
        {
            // The old table is freed first, since the next line overwrites the pointer to it. Of
            // the new table's 33 rows the loop fills 32, one for each shade.
            free(shadeTables[pal]);
            shadeTables[pal] = (ShadeTable *)memoryCalloc(33, 256);
            for (int s = 0; s < 32; s++)
                for (int c = 0; c < 256; c++)
                    shadeTables[pal][s * 256 + c] = dat.shades[s * 256 + remap[c]];
        }
    }

    void unload()
    {
        for (int32_t t : loaded)
        {
            tilePixels[t] = nullptr;
            tileLocks[t] = 0;
            tileSizes[t] = {0, 0};
        }
        loaded.clear();
    }

    void TearDown() override
    {
        // Undoes kind() before the base class takes down its own state, the reverse of the order
        // of setting up.
        unload();
        Hud::TearDown();
    }

    // The game kind with its sample tiles, the styles completed from them.
    void kind(int32_t flags)
    {
        useGame(flags);
        // Has to come before art is assigned: the assignment destroys the old set's pixels, and a
        // tile that the new set lacks would keep its old pointer.
        unload();
        // 0x80 is tested first because both bits may be set: 0xC0 gives Ht, 0x40 alone gives Gt,
        // and 0x01 gives Brax.
        const datawriter::GameKind k = (flags & 0x80)   ? datawriter::GameKind::Ht
                                       : (flags & 0x40) ? datawriter::GameKind::Gt
                                                        : datawriter::GameKind::Brax;
        art = datawriter::sampleSetArt(k);
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
            {
                const int32_t t = a.first + (int32_t)i;
                setTestTile(t, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
                loaded.push_back(t);
            }
        // The styles return to their starting values at each change of kind, so completing them
        // does not build on figures from the previous tiles. The new tiles must be loaded by then.
        GameTextStyle = gameStyle0();
        MiniTextStyle = miniStyle0();
        BigTextStyle = bigStyle0();
        Text_CompleteStyles(1);
        g_settings.hud_numbertile = BIGALPHANUM - 10;
        Hud_ResetTables();
        Screen_DrawTile = rotatesprite;
        // A fixed clock keeps whatever moves or blinks with time the same in each run.
        totalclock.ticks = 0x20;
    }

    // A player well into a level: health, weapons, ammunition, keys and an item.
    void stockPlayer(PlayerState &p)
    {
        p.spriteIndex = 5;
        spriteArray[5].palnum = 0;
        p.maxHealth = 100;
        p.lastHealth = 87;
        p.inventoryAmount[1] = 45;
        p.currentWeapon = (int8_t)SHOTGUN_WEAPON;
        for (int32_t w : {PISTOL_WEAPON, SHOTGUN_WEAPON, RPG_WEAPON, HANDBOMB_WEAPON, TRIPBOMB_WEAPON})
        {
            // The ammunition grows with the weapon number, so a count drawn beside the wrong
            // weapon changes the picture: weapon 1 holds 19, weapon 2 holds 26.
            p.ownedWeapons |= 1u << w;
            p.ammo[w] = (int16_t)(12 + 7 * w);
            p.maxAmmo[w] = 50;
        }
        // Has to follow the loop, which also sets the shotgun's count. The current weapon then
        // shows a single digit.
        p.ammo[SHOTGUN_WEAPON] = 9;
        p.keyBits = 0x7;
        p.gtKeys[1] = p.gtKeys[2] = p.gtKeys[3] = 1;
        p.inventoryItem = 1;
        p.inventoryAmount[9] = 80;
        p.drinkAmount = 64;
        p.eatAmount = 20;
        // The angle must agree with eatAmount: 20 * 8 + 1647 is 1807. The mask keeps it within a
        // turn of 2048; an amount of 51 would pass that and give 7.
        p.eatGaugeAngle = (int16_t)((20 * 8 + 1647) & 2047);
    }
};

TEST_F(HudGolden, FramesOfTextAndHuds)
{
    struct View
    {
        const char *name;
        std::function<void()> draw;
    };
    const View views[] = {
        {"hud-text",
         [&]
         {
             kind(0x01);
             Text_DrawGameText(160 << 16, 20 << 16, "Thornvel ^12colour ^02codes", 0, 0, 0, 0, TXF_ANCHOR_HCENTRE);
             minitext(10, 40, "Mini text: upper and lower 0123", 0, 0, 2 | 8 | 16);
             Text_DrawBigText(20 << 16, 80 << 16, 0, "Big text 42%", 2 | 8 | 16, 0);
             g_settings.hud_textscale = 400;
             Text_DrawChatText(5 << 16, 100 << 16,
                               "A chat line long enough to wrap at the right edge of the screen, twice over", 0, 0, 0,
                               TXF_WRAP);
             // A negative number draws the sign as well as the digits. The clip window is the
             // whole frame.
             Text_DrawNumber(DIGITALNUM, 160 << 16, 170 << 16, -120, 0, 0, 0x1a, 0, 0, xdim - 1, ydim - 1, 65536);
         }},
        {"hud-fullbar-first",
         [&]
         {
             kind(0x01);
             stockPlayer(ps());
             g_settings.r_size = 8;
             Hud_DrawStatusBar(0);
         }},
        {"hud-fullbar-gt",
         [&]
         {
             kind(0x40);
             stockPlayer(ps());
             g_settings.r_size = 9;
             Hud_DrawStatusBar(0);
         }},
        {"hud-mini-first",
         [&]
         {
             kind(0x01);
             stockPlayer(ps());
             g_settings.r_size = 4;
             g_settings.hud_althud = 0;
             Hud_DrawStatusBar(0);
         }},
        {"hud-alt-bottom-first",
         [&]
         {
             kind(0x01);
             stockPlayer(ps());
             g_settings.r_size = 4;
             g_settings.hud_althud = 1;
             g_settings.hud_position = 0;
             Hud_DrawStatusBar(0);
         }},
        {"hud-alt-top-gt",
         [&]
         {
             kind(0x40);
             stockPlayer(ps());
             g_settings.r_size = 4;
             g_settings.hud_althud = 1;
             g_settings.hud_position = 1;
             Hud_DrawStatusBar(0);
         }},
        {"hud-fragbar",
         [&]
         {
             kind(0x01);
             g_numPlayers = 5;
             const char *names[5] = {"Ash", "Birch", "Cedar", "Dogwood", "Elm"};
             for (int32_t p = 0; p < 5; p++)
             {
                 Player_Allocate(p);
                 memset(g_playerState[p], 0, sizeof(PlayerState));
                 g_playerState[p]->frags = (uint8_t)(3 * p + 1);
                 g_playerState[p]->selfFrags = (uint8_t)(p & 1);
                 // Player 0 gets 0; the others alternate between 19 for odd numbers and 21 for
                 // even ones.
                 g_playerState[p]->colorPalette = (uint8_t)(p == 0 ? 0 : 21 - p % 2 * 2);
                 strcpy(g_player[p].name, names[p]);
                 // Links the players in the order 0 to 4, with -1 as the end of the list.
                 g_playerListNext[p] = p < 4 ? p + 1 : -1;
             }
             // Must follow the loop, whose memset would wipe the stocked player.
             stockPlayer(ps());
             g_settings.r_size = 8;
             g_redrawStatusBar = 1;
             Hud_DrawStatusBar(0);
             // The player count and the list are globals, so they go back to a single player
             // before the next view draws.
             g_numPlayers = 1;
             for (int32_t &n : g_playerListNext)
                 n = -1;
         }},
        {"hud-quote-messages",
         [&]
         {
             kind(0x01);
             setQuote(20, "This door stays shut");
             ps().modeFlags = PLAYERMODE_GAME;
             ps().quoteId = 20;
             ps().quoteTimer = 6;
             g_settings.hud_textscale = 200;
             for (int i = 1; i <= 6; i++)
                 Text_PushUserQuote(("Message number " + std::to_string(i)).c_str());
             // Written after the pushes, so the six slots hold a fixed mix of long and nearly
             // spent times whatever the pushes stored.
             const int32_t timers[6] = {100, 60, 3, 40, 2, 90};
             for (int i = 0; i < 6; i++)
                 g_userQuoteTime[i] = timers[i];
             console.take();
             Text_DrawQuotes(0);
         }},
        {"hud-chat-line",
         [&]
         {
             kind(0x01);
             g_settings.hud_textscale = 200;
             g_settings.r_size = 0;
             ps().modeFlags = PLAYERMODE_GAME | PLAYERMODE_TYPE;
             snprintf(g_chatLine, sizeof(g_chatLine), "%s", "Meet me at the thorn gate, bring the key");
             Net_ChatInput();
         }},
        {"hud-chat-recipients",
         [&]
         {
             kind(0x40);
             g_settings.hud_textscale = 200;
             g_settings.r_size = 4;
             g_numPlayers = 3;
             const char *names[3] = {"Ash", "Birch", "Cedar"};
             for (int32_t p = 0; p < 3; p++)
             {
                 Player_Allocate(p);
                 strcpy(g_player[p].name, names[p]);
                 g_playerListNext[p] = p < 2 ? p + 1 : -1;
             }
             ps().modeFlags = PLAYERMODE_GAME | PLAYERMODE_TYPE | PLAYERMODE_CHOOSE;
             g_chatRecipient = -1;
             snprintf(g_chatLine, sizeof(g_chatLine), "%s", "Regroup");
             Net_ChatInput();
             g_numPlayers = 1;
             for (int32_t &n : g_playerListNext)
                 n = -1;
         }},
    };
    golden::Run run(goldens, "hud_golden", "hud");
    for (const golden::Size &size : golden::sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, (uint8_t)(3 * 30 + 4));
            // The window's bounds are inclusive: a width of 320 gives an x2 of 319.
            viewWindow.x1 = viewWindow.y1 = 0;
            viewWindow.x2 = size.width - 1;
            viewWindow.y2 = size.height - 1;
            // Views share the globals, so one must not show the player or HUD choice of the one
            // before. Settings such as r_size and hud_textscale are not reset here: a new view
            // that depends on them has to set them itself.
            memset(g_playerState[0], 0, sizeof(PlayerState));
            g_settings.hud_althud = 0;
            g_settings.hud_position = 0;
            v.draw();
            run.frame(world, v.name, size);
        }
    run.finish();
}

} // namespace
