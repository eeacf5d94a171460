// thornvel-gl's sample episode drawn in a real X server with Mesa's llvmpipe, in process and unpaced: the same
// recorded input gives the same state every tic whether no frame is drawn, frames go through the palette program
// at 8 bits per pixel or through the OpenGL renderer at 32; after a savegame load or a demo seek the GL renderer
// draws every sprite where the restored state has it; and a mirror shows the reflection in either.
#include "episodeplay.h"

#include "sdl12layer.h"

#include "changecount.h"
#include "consolecmds.h"
#include "demo.h"
#include "engine.h"
#include "glimages.h"
#include "glpolygon.h"
#include "glscene.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glsprites.h"
#include "glstate.h"
#include "hud.h"
#include "levelsetup.h"
#include "mainloop.h"
#include "osd.h"
#include "palette.h"
#include "rotatesprite.h"
#include "savegame.h"
#include "sectorquery.h"
#include "view.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace episodeplay;

constexpr int32_t W = 640, H = 480;

// The input bits of looking left and right: the view rolls.
constexpr uint32_t INPUT_LOOK_LEFT = 0x40u, INPUT_LOOK_RIGHT = 0x80u;

// The gatehouse played to the switch, then the recorded walk with looks both ways now and then: 3,000 tics.
std::vector<InputRecord> playedInput(void)
{
    std::vector<InputRecord> in = gatehousePlay();
    in.resize(in.size() - 11); // not through the exit
    const std::vector<InputRecord> walk = recordedInput(3000 - (int32_t)in.size());
    for (size_t t = 0; t < walk.size(); t++)
    {
        InputRecord r = walk[t];
        r.bits |= (t % 200) < 12 ? INPUT_LOOK_LEFT : (t % 200) >= 100 && (t % 200) < 112 ? INPUT_LOOK_RIGHT : 0u;
        in.push_back(r);
    }
    return in;
}

// The tic's state: the episode's hash with the sprite extensions of the sprites in use.
uint32_t drawnStateHash(void)
{
    uint32_t crc = stateHash();
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != MAX_STATUS)
            crc = crc32OfBuffer(&spriteExtArray[i], sizeof(SpriteExt), crc);
    return crc;
}

// One sprite polygon the GL sprite drawer handed on.
struct SpritePolygon
{
    int16_t tile;
    std::vector<float> xy;
    bool operator==(const SpritePolygon &o) const { return tile == o.tile && xy == o.xy; }
};
std::vector<SpritePolygon> drawnSprites;
void (*spriteDrawer)(const float *, int32_t, int32_t) = nullptr;

void keepSprite(const float *xy, int32_t count, int32_t method)
{
    drawnSprites.push_back({glDrawState.tile, std::vector<float>(xy, xy + count * 2)});
    spriteDrawer(xy, count, method);
}

// The level's one wall sprite (the switch that opens the second door), -1 none.
int32_t wallSprite(void)
{
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        if (spriteArray[i].statnum != MAX_STATUS && (spriteArray[i].cstat & 0x8030) == 0x10)
            return i;
    return -1;
}

// The wall of the sector from (x1, y) to (x2, y) on its south side (the largest y), -1 none.
int32_t southWall(int32_t sector)
{
    int32_t found = -1, south = INT32_MIN;
    const Sector &sec = sectorArray[sector];
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        const Wall &a = wallArray[w], &b = wallArray[a.nextpoint];
        if (a.y == b.y && a.y > south && a.backsector < 0)
            south = a.y, found = w;
    }
    return found;
}

// What the game does when it carries a sprite (as a sector effector its passengers): the switch moved by the
// sprite writers to 1 unit off its room's south wall near the east corner, facing north, in the view of the way in.
void moveOntoTheSouthWall(int32_t sprite)
{
    const Wall &w = wallArray[southWall(spriteArray[sprite].sectnum)];
    const WorldPosition at = {std::max(w.x, wallArray[w.nextpoint].x) - 448, w.y - 1, spriteArray[sprite].z};
    ASSERT_EQ(0, spriteSetPosition((int16_t)sprite, &at));
    spriteTrackedSet(spriteArray[sprite].ang, (int16_t)1536);
    // Carried, not moving between tics.
    ActorData &a = g_actor[sprite];
    a.prevX = at.x;
    a.prevY = at.y;
    a.prevZ = at.z;
}

// The player in the middle of the gatehouse's hall, facing its mirror turned a twelfth of a turn to the right: the
// glass fills the left of the view, and a reflection not flipped would fall on the right.
void faceTheMirror(void)
{
    PlayerState *ps = g_playerState[0];
    const int32_t x = 2048, y = 1536, angle = 1536 + 170;
    ps->position[0] = ps->previousPosition[0] = x;
    ps->position[1] = ps->previousPosition[1] = y;
    ps->angle = ps->previousAngle = angle << 16;
    ps->lookAngle = 0;
    ps->horizon = ps->previousHorizon = 100 << 16;
    ps->horizonOffset = ps->previousHorizonOffset = 0;
    const WorldPosition at = {x, y, spriteArray[ps->spriteIndex].z};
    ASSERT_EQ(0, spriteSetPosition((int16_t)ps->spriteIndex, &at));
    spriteTrackedSet(spriteArray[ps->spriteIndex].ang, (int16_t)angle);
}

// Red, green and blue of every pixel of an 8-bit frame.
std::vector<uint8_t> coloursOf(const std::vector<uint8_t> &indices)
{
    std::vector<uint8_t> rgb(indices.size() * 3);
    for (size_t i = 0; i < indices.size(); i++)
    {
        const uint32_t c = paletteGetRgb(indices[i]);
        rgb[i * 3] = (uint8_t)(c & 255);
        rgb[i * 3 + 1] = (uint8_t)((c >> 8) & 255);
        rgb[i * 3 + 2] = (uint8_t)((c >> 16) & 255);
    }
    return rgb;
}

// The palette's brightest colour: what a GL frame is cleared to before a view, so that no earlier picture and no
// unlit pixel can pass for one the view drew.
uint8_t brightestColour(void)
{
    uint8_t best = 0;
    int32_t most = -1;
    for (int32_t i = 0; i < 255; i++)
    {
        const uint32_t c = paletteGetRgb(i);
        const int32_t sum = (int32_t)(c & 255) + (int32_t)((c >> 8) & 255) + (int32_t)((c >> 16) & 255);
        if (sum > most)
            most = sum, best = (uint8_t)i;
    }
    return best;
}

// The largest mean difference of red, green and blue over one of 8 x 6 regions of two frames, and where.
double worstRegion(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int32_t *column, int32_t *row)
{
    double worst = 0;
    for (int32_t r = 0; r < 6; r++)
        for (int32_t c = 0; c < 8; c++)
        {
            double sum = 0;
            int32_t n = 0;
            for (int32_t y = r * H / 6; y < (r + 1) * H / 6; y++)
                for (int32_t x = c * W / 8; x < (c + 1) * W / 8; x++, n++)
                    for (int32_t k = 0; k < 3; k++)
                        sum +=
                            std::abs((int32_t)a[((size_t)y * W + x) * 3 + k] - (int32_t)b[((size_t)y * W + x) * 3 + k]);
            const double mean = sum / (3.0 * n);
            if (mean > worst)
                worst = mean, *column = c, *row = r;
        }
    return worst;
}

// The frame kept in the build folder to look at.
void keepImage(const char *name, const std::vector<uint8_t> &rgb)
{
    std::vector<uint8_t> rgba((size_t)W * H * 4);
    for (int32_t i = 0; i < W * H; i++)
    {
        std::memcpy(&rgba[(size_t)i * 4], &rgb[(size_t)i * 3], 3);
        rgba[(size_t)i * 4 + 3] = 255;
    }
    glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/" + name + ".png", glimages::png(W, H, rgba, false));
}

// The SDL 1.2 layer and the OpenGL renderer started once, as thornvel-gl's entry and start-up start them.
bool platformStarted(void)
{
    static int started = 0;
    if (!started)
    {
        glpoly_install();
        inputFillKeyTranslation();
        started = enginePreInit() == 0 ? 1 : -1;
        spriteDrawer = glpoly_spriteSink;
    }
    return started == 1;
}

class DrawnEpisode : public Episode
{
  protected:
    int32_t rolledTics = 0; // tics that ended with the view rolled
    void SetUp() override
    {
        Episode::SetUp();
        ASSERT_TRUE(platformStarted());
        Game_RegisterConsoleCommands();
        demorec_diffs = 1;
        demorec_difftics = 60;
        demorec_diffcompress = demorec_synccompress = demorec_seeds = 1;
        demoplay_diffs = 1;
        g_settings.screenWidth = W;
        g_settings.screenHeight = H;
        g_settings.fullscreen = 0;
        g_settings.r_size = 4;
        g_settings.showWeapons = 1;
        g_settings.hud_scale = 100;
        g_settings.fov = 90;
        g_settings.cl_viewbob = 1;
        Con_EnsureQuoteBuffer(122);
    }
    void TearDown() override
    {
        G_CloseDemoWrite();
        Demo_ClosePlayback();
        glpoly_spriteSink = spriteDrawer;
        Episode::TearDown();
    }
    // The kind's set as thornvel-gl's start-up reads it: script, engine tables, tiles, and once per process (as
    // the program, whose fog remembers the shade tables it first sees) the palette and shade tables; then the
    // video mode of bpp bits per pixel.
    void start(const Kind &k, int32_t bpp)
    {
        load(k);
        // The start-up empties the mirror's tile: the glass is where the reflection shows.
        tileRemove(MIRROR);
        static bool palettesRead = false;
        if (!palettesRead)
        {
            palettesRead = true;
            ASSERT_EQ(0, engineStart());
            paletteLoadLookupFile();
            ASSERT_EQ(0, paletteVerifyLoaded());
            paletteFixTransparentIndex();
            paletteDedupShadeTables();
        }
        // The start-up's mode set, then the renderer as the player changes it.
        ASSERT_EQ(0, osdExecuteLine(bpp == 8 ? "vidmode 8" : "vidmode 32"));
        ASSERT_NO_FATAL_FAILURE(setDepth(bpp));
        Hud_InitCrosshairBaseColor();
        Hud_SetCrosshairColor(g_crosshairColor.r, g_crosshairColor.g, g_crosshairColor.b);
    }
    // The colour depth as the player changes it: 8 bits classic, 32 bits the OpenGL renderer.
    void setDepth(int32_t bpp)
    {
        g_settings.screenBpp = bpp;
        ASSERT_EQ(0, osdExecuteLine(bpp == 8 ? "setrendermode 0" : "setrendermode 3"));
        ASSERT_EQ(bpp, videoBpp);
        ASSERT_EQ(bpp == 8 ? 0 : 3, renderMode);
        paletteSetCurrent(g_settings.brightness / 4, g_playerState[0]->viewPalette, 0);
    }
    // One frame as the frame loop draws it, quarters of a tic after the last one.
    void draw(int32_t quarters = 2)
    {
        totalclock = g_lastTicClock;
        totalclock.ticks += quarters;
        totalclock.fixed += (int64_t)quarters << 32;
        Screen_DrawPlayerView(g_viewPlayer);
        Screen_DrawFrameOverlays(g_viewFraction);
        renderPresentFrame();
    }
    // A frame with the sprite polygons kept.
    std::vector<SpritePolygon> drawKeepingSprites()
    {
        drawnSprites.clear();
        glpoly_spriteSink = keepSprite;
        draw();
        glpoly_spriteSink = spriteDrawer;
        return drawnSprites;
    }
    void tic(const InputRecord &r)
    {
        g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = r;
        g_player[0].inputFifoEnd = g_inputReadPos + 1;
        Game_RunTic();
        Game_ClockAddTic(&g_lastTicClock);
    }
    // The input from the level's entry, when asked a frame after every other tic a quarter, a half or three
    // quarters of a tic on (as the frame loop draws between its tics); the state hash of every tic. What only
    // drawing reads is stirred now and then between the frames: every change counter bumped, the GL sprite cache
    // emptied, the cosmetic generator put elsewhere.
    std::vector<uint32_t> play(const std::vector<InputRecord> &input, bool frames)
    {
        std::vector<uint32_t> hashes;
        for (size_t t = 0; t < input.size(); t++)
        {
            tic(input[t]);
            hashes.push_back(drawnStateHash());
            rolledTics += g_playerState[0]->viewRoll != 0;
            if (!frames || t % 2 == 0)
                continue;
            if (t % 97 == 96)
            {
                changeCountersBumpAll();
                glpoly_resetSpriteCache();
                Screen_SeedCosmeticRandom((uint32_t)t * 2654435761u);
            }
            draw(1 + (int32_t)(t / 2 % 3));
        }
        return hashes;
    }
};

// The first game's gatehouse (GT's view differs in its cases, not in its drawing): 3,000 tics of one recorded
// input, played with no frame, then from the same entry with frames between the tics at 8 bits through the palette
// program, then in the OpenGL renderer.
TEST_F(DrawnEpisode, DrawingInEitherModeChangesNoTic)
{
    const Kind &k = kinds[0];
    ASSERT_NO_FATAL_FAILURE(start(k, 8));
    const std::vector<InputRecord> input = playedInput();
    ASSERT_EQ(3000u, input.size());
    enter(0);
    std::vector<uint8_t> entered((size_t)sv_imagesize());
    sv_captureimage(entered.data());
    const TickClock clock = g_lastTicClock;
    const std::vector<uint32_t> undrawn = play(input, false);
    struct Run
    {
        const char *name;
        int32_t bpp;
    };
    for (const Run &run : {Run{"8 bits through the palette program", 8}, Run{"the OpenGL renderer", 32}})
    {
        SCOPED_TRACE(run.name);
        ASSERT_NO_FATAL_FAILURE(setDepth(run.bpp));
        sv_restoreimage(entered.data());
        g_lastTicClock = clock;
        const std::vector<uint32_t> drawn = play(input, true);
        ASSERT_EQ(undrawn.size(), drawn.size());
        for (size_t t = 0; t < drawn.size(); t++)
            if (drawn[t] != undrawn[t])
            {
                ADD_FAILURE() << "the state differs first at tic " << t + 1;
                break;
            }
    }
    EXPECT_NE(undrawn.front(), undrawn.back()) << "the game moved";
    EXPECT_GT(rolledTics, 100) << "the view rolled";
    EXPECT_EQ(std::string::npos, log.take().find("^10"));
}

// A game saved while drawn at 8 bits, then played in the OpenGL renderer with the switch carried onto another
// wall (the GL wall-sprite cache learns that wall), then loaded: the first GL frame draws every sprite as a frame
// with an empty cache draws the loaded state, the switch on its own wall again.
TEST_F(DrawnEpisode, ASaveFrom8BitsLoadsIntoTheGlViewWithEverySpriteInPlace)
{
    for (const Kind &k : {kinds[0], kinds[3]})
    {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(start(k, 8));
        enter(0);
        const std::vector<InputRecord> input = gatehousePlay();
        for (size_t t = 0; t < 330; t++)
        {
            tic(input[t]);
            if (t % 2)
                draw();
        }
        const int32_t sw = wallSprite();
        ASSERT_GE(sw, 0);
        const int32_t sector = spriteArray[sw].sectnum;
        g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
        const uint32_t saved = drawnStateHash();
        SaveEntry e = {};
        snprintf(e.fileName, sizeof(e.fileName), "%s.qsv", k.name);
        snprintf(e.name, sizeof(e.name), "Guard room");
        ASSERT_EQ(0, G_SavePlayer(&e, 0)) << log.take();

        ASSERT_NO_FATAL_FAILURE(setDepth(32));
        for (size_t t = 330; t < 360; t++)
        {
            tic(input[t]);
            if (t % 2)
                draw();
        }
        ASSERT_NO_FATAL_FAILURE(moveOntoTheSouthWall(sw));
        draw();
        ASSERT_EQ(southWall(sector), glpoly_spriteWallCache[sw].wall) << "the cache holds the switch's new wall";

        ASSERT_EQ(0, G_LoadUnlessMultiplayer(&e)) << log.take();
        g_playerState[0]->quoteId = g_playerState[0]->quoteTimer = 0;
        ASSERT_EQ(saved, drawnStateHash()) << "the loaded state is the saved one";
        const std::vector<SpritePolygon> loaded = drawKeepingSprites();
        const int32_t wall = glpoly_spriteWallCache[sw].wall;
        glpoly_resetSpriteCache();
        const std::vector<SpritePolygon> fresh = drawKeepingSprites();
        EXPECT_EQ(fresh.size(), loaded.size());
        EXPECT_TRUE(fresh == loaded) << "a sprite is drawn where it was before the load";
        EXPECT_EQ(glpoly_spriteWallCache[sw].wall, wall) << "the switch's wall";
        EXPECT_NE(southWall(sector), wall);
        bool seen = false;
        for (const SpritePolygon &p : loaded)
            seen = seen || p.tile == spriteArray[sw].picnum;
        EXPECT_TRUE(seen) << "the switch is in view";
        EXPECT_EQ(std::string::npos, log.take().find("^10"));
    }
}

// A recording of the gatehouse played back in the OpenGL renderer, a frame after every other tic: seeking back to
// a tic and forward past the next diffs, each after the switch was carried onto another wall, shows every sprite as
// the straight playback showed it at that tic.
TEST_F(DrawnEpisode, ADemoSeekInTheGlViewShowsEverySpriteInPlace)
{
    for (const Kind &k : {kinds[0], kinds[3]})
    {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(start(k, 32));
        g_settings.menuDemoMode = 1;
        enter(0);
        ASSERT_EQ(1, g_settings.demoMode) << log.take();
        const std::vector<InputRecord> input = gatehousePlay();
        for (size_t t = 0; t < 480; t++)
            tic(input[t]);
        G_CloseDemoWrite();
        g_settings.menuDemoMode = 0;

        ASSERT_EQ(1, Demo_OpenForPlayback(1)) << log.take();
        g_settings.demoMode = 2;
        Demo_SetPlaybackFlags(false);
        DemoPlayback &d = g_demoPlayback;
        const int32_t back = 330, ahead = 470;
        std::vector<SpritePolygon> atBack, atAhead;
        uint32_t hashBack = 0, hashAhead = 0;
        while (d.currentTic < ahead)
        {
            ASSERT_EQ(0, Demo_PlayTic()) << log.take();
            if (d.currentTic == back || d.currentTic == ahead)
            {
                (d.currentTic == back ? atBack : atAhead) = drawKeepingSprites();
                (d.currentTic == back ? hashBack : hashAhead) = drawnStateHash();
            }
            else if (d.currentTic % 2)
                draw();
        }
        const int32_t sw = wallSprite();
        ASSERT_GE(sw, 0);
        const int32_t sector = spriteArray[sw].sectnum;
        struct Seek
        {
            const char *name;
            int32_t goal;
            const std::vector<SpritePolygon> &shown;
            uint32_t hash;
        };
        for (const Seek &seek : {Seek{"back", back, atBack, hashBack}, Seek{"forward", ahead, atAhead, hashAhead}})
        {
            SCOPED_TRACE(seek.name);
            ASSERT_NO_FATAL_FAILURE(moveOntoTheSouthWall(sw));
            draw();
            ASSERT_EQ(southWall(sector), glpoly_spriteWallCache[sw].wall) << "the cache holds the switch's new wall";
            d.goalTic = seek.goal;
            ASSERT_EQ(0, Demo_SeekBack());
            while (d.currentTic < seek.goal)
                ASSERT_EQ(0, Demo_PlayTic()) << log.take();
            ASSERT_EQ(seek.hash, drawnStateHash()) << "the seek's state is the straight playback's";
            const std::vector<SpritePolygon> shown = drawKeepingSprites();
            EXPECT_EQ(seek.shown.size(), shown.size());
            EXPECT_TRUE(seek.shown == shown) << "a sprite is drawn where the straight playback drew it";
            EXPECT_NE(southWall(sector), glpoly_spriteWallCache[sw].wall);
            bool seen = false;
            for (const SpritePolygon &p : shown)
                seen = seen || p.tile == spriteArray[sw].picnum;
            EXPECT_TRUE(seen) << "the switch is in view";
        }
        Demo_ClosePlayback();
        g_settings.demoMode = 0;
        unlink("qdemo001.qdm");
        EXPECT_EQ(std::string::npos, log.take().find("^10"));
    }
}

// The gatehouse's hall seen facing its mirror, drawn by the OpenGL renderer and at 8 bits: where the view without
// the mirror leaves the frame as it was, the glass, each shows the room behind the player, and the GL view is the
// 8-bit one region by region. Each frame starts from a colour no view draws there (8 bits: the transparent index;
// GL: the palette's brightest colour), so that neither an empty glass nor an earlier frame passes for the reflection.
TEST_F(DrawnEpisode, TheMirrorShowsTheReflectionInEitherMode)
{
    ASSERT_NO_FATAL_FAILURE(start(kinds[0], 32));
    enter(0);
    ASSERT_NO_FATAL_FAILURE(faceTheMirror());
    for (int32_t t = 0; t < 3; t++)
        tic(InputRecord{});
    ASSERT_GT(g_mirrorCount, 0);
    const int32_t mirrors = g_mirrorCount;
    auto viewOn = [&](uint8_t fill, bool mirror)
    {
        totalclock = g_lastTicClock;
        g_mirrorCount = mirror ? mirrors : 0;
        std::vector<uint8_t> pixels;
        if (renderMode == 3)
        {
            glRenderer.glpoly_clearScreen(fill);
            Screen_DrawPlayerView(g_viewPlayer);
            pixels.resize((size_t)W * H * 3);
            EXPECT_EQ(0, glRenderer.glpoly_readFrameRgb(pixels.data(), W, H));
        }
        else
        {
            uint8_t *frame = glRenderer.frameShaderBuffer();
            std::memset(frame, fill, (size_t)W * H);
            Screen_DrawPlayerView(g_viewPlayer);
            pixels.assign(frame, frame + (size_t)W * H);
        }
        renderPresentFrame();
        g_mirrorCount = mirrors;
        return pixels;
    };
    // The GL pass sizes its viewport by the pitch of the pass before it: a frame first, then the viewport set anew.
    const uint8_t bright = brightestColour();
    viewOn(bright, true);
    glpoly_resetScenePass();
    const std::vector<uint8_t> drawnByGl = viewOn(bright, true);
    ASSERT_NO_FATAL_FAILURE(setDepth(8));
    const std::vector<uint8_t> bare = viewOn(255, false);
    const std::vector<uint8_t> reflected = viewOn(255, true);
    const std::vector<uint8_t> drawnAt8 = coloursOf(reflected);
    keepImage("mirror_mode0", drawnAt8);
    keepImage("mirror_mode3", drawnByGl);

    const uint32_t brightRgb = paletteGetRgb(bright);
    int32_t glass = 0, emptyAt8 = 0, emptyInGl = 0;
    for (int32_t i = 0; i < W * H; i++)
    {
        if (bare[(size_t)i] != 255)
            continue;
        glass++;
        emptyAt8 += reflected[(size_t)i] == 255 || reflected[(size_t)i] == 0;
        const uint8_t *p = &drawnByGl[(size_t)i * 3];
        emptyInGl += std::abs(p[0] - (int32_t)(brightRgb & 255)) + std::abs(p[1] - (int32_t)((brightRgb >> 8) & 255)) +
                         std::abs(p[2] - (int32_t)((brightRgb >> 16) & 255)) <
                     24;
    }
    EXPECT_GT(glass, W * H / 5) << "the glass fills much of the view facing it";
    EXPECT_LT(emptyAt8, glass / 20) << "at 8 bits the glass is left empty or black in " << emptyAt8 << " of its "
                                    << glass << " pixels";
    EXPECT_LT(emptyInGl, glass / 20) << "in the GL view the glass keeps what was there before in " << emptyInGl
                                     << " of its " << glass << " pixels";
    int32_t column = 0, row = 0;
    const double worst = worstRegion(drawnAt8, drawnByGl, &column, &row);
    EXPECT_LE(worst, 40.0) << "region (" << column << ", " << row << ") of 8 x 6 differs by " << worst
                           << " on average between the GL view and the 8-bit one (build/mirror_mode3.png, "
                              "build/mirror_mode0.png)";
    EXPECT_EQ(std::string::npos, log.take().find("^10"));
}

} // namespace
