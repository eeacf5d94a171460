// Golden frames of the view with its overlays on the sample level, drawn with the sample sets' tiles and
// colours at three screen sizes: the full bar with crosshair and quote, the mini HUD, both map modes, statistics
// and coordinates, the paused game, the help page, and the security camera's frame and static.
#include "golden.h"
#include "consolecmds.h"
#include "imagedata.h"
#include "overlayfixture.h"
#include "samplelabels.h"

#include <functional>

namespace
{

// thornvel-gl places the reduced HUDs' edge tiles differently and shows more coordinate lines: a list of its own.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/overlay_golden_gl.inc"
#else
#include "golden/overlay_golden.inc"
#endif
};

// Draws the overlay world with real pixels. For each view, load replaces the recorded set-up by
// the sample art and level, the view's own settings follow, and drawFrame swaps the recorders for
// the real routines.
struct OverlayGolden : overlaytest::OverlayWorld
{
    viewtest::LockedFrames frames;
    std::vector<datawriter::ArtFile> art;
    datawriter::PaletteDat dat = datawriter::samplePaletteDat();
    uint8_t savedReference[256] = {};
    // load recomputes the palette's lookup data and standard colours. These initialisers and SetUp
    // keep the earlier values so that TearDown can restore them.
    int32_t savedWhite = paletteWhiteIndex, savedRed = paletteRedIndex, savedBlack = paletteBlackIndex;
    // Sprite index of the level's first camera, or -1 until load has found one.
    int camera = -1;

    void SetUp() override
    {
        OverlayWorld::SetUp();
        memcpy(savedReference, paletteReferenceColors, sizeof savedReference);
    }

    void TearDown() override
    {
        // The name points at a buffer of named, so the level table is cleared before other tests
        // use it.
        g_levels[0].name = nullptr;
        g_volumeNames[0][0] = 0;
        hud_showmapname = 1;
        memcpy(paletteReferenceColors, savedReference, sizeof savedReference);
        paletteWhiteIndex = savedWhite;
        paletteRedIndex = savedRed;
        paletteBlackIndex = savedBlack;
        OverlayWorld::TearDown();
    }

    // The sample level of the kind with its art, colours and text styles; the player at the map's start, the
    // map's camera remembered.
    void load(datawriter::GameKind k, int32_t flags)
    {
        // Runs first because it selects the game; its glyph sizes are then overwritten by those of
        // the real art.
        kind(flags);
        for (int i = 0; i < 768; i++)
            world.palette[i] = (uint8_t)(dat.colors[i] * 4);
        // Copies at most 33 rows of 256, the size of the shade table, even if the sample data is
        // longer.
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size() < 33 * 256 ? dat.shades.size() : 33 * 256);
        memcpy(blendTables[0], dat.blend.data(), 65536);
        // The HUD's palettes from the sample lookups, as the HUD's golden frames install them.
        for (const auto &[pal, remap] : datawriter::sampleLookupDat().lookups)
        {
            free(shadeTables[pal]);
            // Of the 33 rows allocated, 32 are filled from the base table through the remap and
            // the last stays zero.
            shadeTables[pal] = (ShadeTable *)memoryCalloc(33, 256);
            for (int sh = 0; sh < 32; sh++)
                for (int c = 0; c < 256; c++)
                    shadeTables[pal][sh * 256 + c] = dat.shades[sh * 256 + remap[c]];
        }
        // Needs the palette filled above, as the lookups and the standard colours are worked out
        // from it.
        paletteNearestIndex(world.palette);
        paletteFindStandardColors();
        art = datawriter::sampleSetArt(k);
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
            {
                setTestTile(a.first + (int32_t)i, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
                givenTiles.push_back(a.first + (int32_t)i);
            }
        GameTextStyle = hudtest::Hud::gameStyle0();
        MiniTextStyle = hudtest::Hud::miniStyle0();
        BigTextStyle = hudtest::Hud::bigStyle0();
        Text_CompleteStyles(1);
        g_settings.hud_numbertile = BIGALPHANUM - 10;
        Hud_ResetTables();

        const datawriter::MapImage m = datawriter::sampleLevelMap(k);
        // The counts are set along with the arrays, before finishWorld works on the finished map.
        sectorCount = (int16_t)m.sectors.size();
        wallCount = (int16_t)m.walls.size();
        memcpy(sectorArray, m.sectors.data(), sizeof(Sector) * m.sectors.size());
        memcpy(wallArray, m.walls.data(), sizeof(Wall) * m.walls.size());
        memset(spriteArray, 0, sizeof(Sprite) * MAX_SPRITES);
        renderfixture::finishWorld(0);
        datawriter::MapSpriteRecord start = {};
        camera = -1;
        for (const datawriter::MapSpriteRecord &r : m.sprites)
        {
            // The player start is put aside instead of inserted; the player's sprite is made from
            // it after the loop. With several starts the last would count.
            if (r.picnum == APLAYER)
            {
                start = r;
                continue;
            }
            // spriteInsert comes first to link the sprite into its sector and status lists.
            // Copying the record over it keeps those links valid because the record holds the same
            // sector and status numbers.
            const int i = spriteInsert(r.sectnum, r.statnum);
            memcpy(&spriteArray[i], &r, sizeof(Sprite));
            g_actor[i] = ActorData{};
            // Previous and current position are equal, so the sprite is drawn in place at any
            // fraction of a tic.
            g_actor[i].prevX = r.x;
            g_actor[i].prevY = r.y;
            g_actor[i].prevZ = r.z;
            g_actor[i].floorZ = sectorArray[r.sectnum].floorz;
            if (r.picnum == CAMERA1 && camera < 0)
                camera = i;
        }
        PlayerState &p = ps();
        // Wipes the whole player record, so everything set below, and anything a view sets on the
        // player, has to come later.
        p = PlayerState{};
        player = spriteInsert(start.sectnum, 10);
        memcpy(&spriteArray[player], &start, sizeof(Sprite));
        spriteArray[player].owner = (int16_t)player;
        // The copied record brings the map's own status number, which may differ from the list the
        // sprite was inserted into; this makes the two agree again.
        spriteArray[player].statnum = 10;
        spriteArray[player].extra = 100;
        p.position[0] = p.previousPosition[0] = start.x;
        p.position[1] = p.previousPosition[1] = start.y;
        // Z grows downwards, so subtracting the height lifts the eye above the sprite's position.
        // Previous values match current ones here too, which rules out any interpolated movement.
        p.position[2] = p.previousPosition[2] = start.z - PlayerHeight;
        // Map angles are whole units and the player's angle has 16 fraction bits.
        p.angle = p.previousAngle = start.ang << 16;
        p.horizon = p.previousHorizon = 100 << 16;
        p.sector = start.sectnum;
        p.spriteIndex = (int16_t)player;
        p.cameraSprite = p.craneSprite = -1;
        p.ceilingZ = sectorArray[start.sectnum].ceilingz;
        p.floorZ = sectorArray[start.sectnum].floorz;
        p.visibility = 512;
        p.modeFlags = PLAYERMODE_GAME;
        p.mapZoom = 768;
        p.maxHealth = 100;
        p.lastHealth = 87;
        // Figures for the statistics lines: 1845 tics at 30 a second are a little over a minute,
        // with 5 of 12 kills and none of 3 secrets.
        p.levelTime = 1845;
        p.enemiesKilled = 5;
        p.enemiesTotal = 12;
        p.secretsTotal = 3;
        p.currentWeapon = (int8_t)PISTOL_WEAPON;
        p.ownedWeapons = 1u << PISTOL_WEAPON;
        p.ammo[PISTOL_WEAPON] = 48;
        p.maxAmmo[PISTOL_WEAPON] = 200;
        g_actor[player].floorZ = p.floorZ;
        g_actor[player].ceilingZ = p.ceilingZ;
        // Starts with an unseen map, so the map views show what this one frame marks.
        memset(automapSectorSeen, 0, sizeof(automapSectorSeen));
    }

    // The buffer is cleared and at most MAXQUOTELEN - 1 characters are copied, so the last byte
    // stays zero and a long text is cut but still terminated.
    void setQuote(int32_t q, const char *text)
    {
        Con_EnsureQuoteBuffer(q);
        memset(g_quotes[q], 0, MAXQUOTELEN);
        strncpy(g_quotes[q], text, MAXQUOTELEN - 1);
    }

    // The sample volume's and level's names, as GAME.CON defines them.
    void named()
    {
        // Static because the level table keeps the pointer after this function returns.
        static char level[] = "SAMPLE";
        strcpy(g_volumeNames[0], "SAMPLE VOLUME");
        g_levels[0].name = level;
    }

    // Sets the real drawing routines and the clocks, then draws the view and the overlays on top
    // of it. The window is updated first because the views use different screen sizes.
    void drawFrame()
    {
        Screen_DrawTile = rotatesprite;
        Screen_PrintText = renderPrintText;
        Screen_DrawMapLine = renderLineShaded;
        Screen_UpdateViewWindow();
        // The last tic lies four clock units back, which is one game tic. The fixed values hold
        // the same times with 32 fraction bits, so both forms of the clock agree.
        totalclock.ticks = 400;
        totalclock.fixed = (int64_t)400 << 32;
        g_lastTicClock.ticks = 396;
        g_lastTicClock.fixed = (int64_t)396 << 32;
        Screen_DrawPlayerView(0);
        Screen_DrawFrameOverlays(g_viewFraction);
    }
};

// Compares each view at each size. set runs after load, since load wipes the player record and
// would lose a quote or a camera chosen earlier.
TEST_F(OverlayGolden, ViewWithOverlays)
{
    struct View
    {
        const char *name;
        datawriter::GameKind kind;
        int32_t flags;
        // Captures by reference, so the camera index is read when the view runs, after load has
        // found the sprite.
        std::function<void()> set;
    };
    const View views[] = {
        {"overlay-fullbar", datawriter::GameKind::Brax, 0x01,
         [&]
         {
             g_settings.r_size = 8;
             g_settings.crosshair = 1;
             setQuote(20, "A quote over the view");
             ps().quoteId = 20;
             ps().quoteTimer = 60;
             named();
             hud_showmapname = 1;
             // Gives the level name a shade of 22 - 12 = 10 and, being above 4, its plain
             // orientation without the late fading.
             g_levelTextTime = 12;
         }},
        {"overlay-mini-gt", datawriter::GameKind::Gt, 0x40,
         [&]
         {
             g_settings.r_size = 4;
             g_settings.crosshair = 1;
         }},
        {"overlay-map1", datawriter::GameKind::Brax, 0x01, [&] { g_settings.mapMode = 1; }},
        {"overlay-map2", datawriter::GameKind::Brax, 0x01,
         [&]
         {
             g_settings.mapMode = 2;
             g_settings.r_size = 8;
             named();
         }},
        {"overlay-map2-gt", datawriter::GameKind::Gt, 0x40,
         [&]
         {
             g_settings.mapMode = 2;
             named();
         }},
        {"overlay-stats-coords", datawriter::GameKind::Gt, 0x40,
         [&]
         {
             g_settings.hud_stats = 1;
             g_settings.cl_showcoords = 1;
         }},
        {"overlay-paused", datawriter::GameKind::Brax, 0x01, [&] { g_settings.pause = 1; }},
        {"overlay-help", datawriter::GameKind::Brax, 0x01, [&] { g_settings.helpScreen = 2; }},
        {"overlay-camera", datawriter::GameKind::Brax, 0x01,
         [&]
         {
             ps().cameraSprite = (int16_t)camera;
             // Zero is a working camera, which shows its frame; the next view sets 1 and gets
             // static.
             g_actor[camera].scriptWord[0] = 0;
         }},
        {"overlay-static", datawriter::GameKind::Brax, 0x01,
         [&]
         {
             ps().cameraSprite = (int16_t)camera;
             g_actor[camera].scriptWord[0] = 1;
         }},
    };
    golden::Run run(goldens, "overlay_golden", "overlay");
    for (const golden::Size &size : golden::sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, 0);
            frames.use(world);
            // load leaves these settings alone, so they return to their defaults here before each
            // view; otherwise the map or pause of one view would show in the next.
            g_settings.r_size = 4;
            g_settings.mapMode = 0;
            g_settings.pause = 0;
            g_settings.crosshair = 0;
            g_settings.hud_stats = 0;
            g_settings.cl_showcoords = 0;
            g_settings.helpScreen = 0;
            g_levelTextTime = 0;
            g_levels[0].name = nullptr;
            load(v.kind, v.flags);
            v.set();
            ASSERT_TRUE(ps().cameraSprite == -1 || camera >= 0) << "the sample level has a camera";
            drawFrame();
            run.frame(world, v.name, size);
        }
    run.finish();
}

} // namespace
