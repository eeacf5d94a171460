// The building blocks of the full-screen sequences: fades, waits, full-screen pictures and the loading screen.
#include "sequences.h"

#include "gamestate.h"
#include "hud.h"
#include "levelentry.h"
#include "levels.h"
#include "menuinput.h"
#include "network.h"
#include "playerstate.h"
#include "screentext.h"
#include "music.h"
#include "soundvoices.h"
#include "view.h"

#include "baselayer.h"
#include "frame.h"
#include "mixer.h"
#include "glrenderer.h"
#include "palette.h"
#include "rotatesprite.h"
#include "tiles.h"

#include "grpinfo.h"
#include "settings.h"
#include "tilelabels.h"

#include <climits>

// Runs the blocking steps of full-screen sequences: each fade or wait loops on the spot, pumping
// system events and the network until the clock, a key or a sound ends it. Fades set the palette,
// present the frame and hold it for 4 ticks, and g_sequence.screenFade switches them off. Pictures
// must therefore be drawn before the fade that shows them. The loading screen draws its picture,
// texts and progress bar in one pass and presents the frame itself.
SequenceState g_sequence;
// The waits reach the sound code through this table, so entries must keep the field order of
// ScreenSoundCalls.
ScreenSoundCalls g_screenSounds = {S_PlayGlobalSound, S_SilenceAllVoices,      S_IsSoundActive, S_StopSoundVoices,
                                   S_HaltMusic,       S_SpecialMusicOrSilence, MV_IsVoiceActive};

namespace
{
constexpr int32_t KEY_SPACE = 0x39;

bool isGt(void)
{
    return Game_IsGt();
}
bool isHt(void)
{
    return Game_IsHt();
}

PlayerState *viewedPlayer(void)
{
    // The unsigned comparison also rejects negative numbers, as -1 becomes a huge value.
    return (uint32_t)g_viewPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
}

// Names lie in one flat array, MAXLEVELS per volume, so volume 1, level 2 is entry MAXLEVELS + 2.
// Null means out of range.
const char *levelName(int32_t volume, int32_t level)
{
    if (volume < 0 || volume >= MAXVOLUMES || level < 0 || level >= MAXLEVELS)
        return nullptr;
    return g_levels[volume * MAXLEVELS + level].name;
}

// Space ends a fade at once: the key is consumed and the fade left at its end.
bool spaceEndsFade(uint8_t r, uint8_t g, uint8_t b, int32_t end)
{
    if (!keyStatus[KEY_SPACE])
        return false;
    keyStatus[KEY_SPACE] = 0;
    paletteSetFade(r, g, b, end);
    return true;
}

// A step of 0 or of the wrong sign would never reach the end: such a walk is one step, to the end.
bool stepReaches(int32_t start, int32_t end, int32_t step)
{
    return (step > 0 && end >= start) || (step < 0 && end <= start);
}

// Takes whole pixels and shifts them, as Text_DrawBigText expects 16.16.
void bigText(int32_t x, int32_t y, const char *text, int32_t flags = TXF_ANCHOR_HCENTRE)
{
    Text_DrawBigText(x << 16, y << 16, 0, text, 26, flags);
}
} // namespace

void Screen_PumpSequence(void)
{
    sysProcessEvents();
    Net_PollNetwork();
}

void Screen_FadeToAndWait(uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity)
{
    paletteSetFade(red, green, blue, intensity);
    renderPresentFrame();
    const int32_t from = totalclock.ticks;
    // Near the top of the int range from + 4 would overflow; the loop then pumps once and leaves.
    const bool wait = from <= INT_MAX - 4;
    do
        Screen_PumpSequence();
    while (wait && totalclock.ticks < from + 4);
}

void Screen_FadeToAndWaitIfEnabled(uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity)
{
    if (g_sequence.screenFade)
        Screen_FadeToAndWait(red, green, blue, intensity);
}

void Screen_FadeStepwise(uint8_t red, uint8_t green, uint8_t blue, int32_t start, int32_t end, int32_t step)
{
    if (!g_sequence.screenFade)
        return;
#if THORNVEL_GL
    const bool glActive = renderMode > 2;
#else
    const bool glActive = false;
#endif
    // With GL active or an unusable step the fade is a single jump to its end.
    if (glActive || !stepReaches(start, end, step))
    {
        Screen_FadeToAndWait(red, green, blue, (uint8_t)end);
        return;
    }
    // A step that does not divide the range stops short of end: 0 to 63 by 10 shows 60 last.
    for (int32_t i = start; step > 0 ? i <= end : i >= end; i += step)
    {
        if (spaceEndsFade(red, green, blue, end))
            return;
        Screen_FadeToAndWait(red, green, blue, (uint8_t)i);
    }
}

void Screen_DrawFullScreenTile(int32_t tile, int8_t shade, int32_t orientation)
{
    if (tile < 0 || tile >= TILE_COUNT)
        return;
    // Orientation 0 means the default; stretching adds 0x400 to it (74 + 1024 = 1098).
    if (!orientation)
        orientation = g_settings.hud_bgstretch ? 1098 : 74;
    Screen_DrawTile(160 << 16, 100 << 16, 65536, 0, (int16_t)tile, shade, 0, orientation, 0, 0, 0, 0, xdim - 1,
                    ydim - 1);
}

void Screen_FadeFullScreenTile(int32_t start, int32_t end, int32_t step, int16_t tile)
{
    renderClearScreen(0);
    // The loop then runs once, at end, so the picture is still drawn.
    if (!stepReaches(start, end, step))
        start = end, step = 1;
    for (int32_t i = start; step > 0 ? i <= end : i >= end; i += step)
    {
        if (spaceEndsFade(0, 0, 0, end))
            return;
        // Redrawn for each step because every fade step presents a frame. With fades off it is
        // drawn but not presented here.
        Screen_DrawFullScreenTile(tile);
        if (g_sequence.screenFade)
            Screen_FadeToAndWait(0, 0, 0, (uint8_t)i);
    }
}

void Screen_WaitForKey(void)
{
    // Drops input from before the wait, which would end it at once; the second clear keeps the
    // ending key from the next screen.
    MenuInput_ClearAll();
    while (!MenuInput_AnyPending())
        Screen_PumpSequence();
    MenuInput_ClearAll();
}

// Returns 1 when a key ended the wait and 0 when the sound ran out or was never active. A key does
// not stop the sound here.
int32_t Screen_PlaySoundUntilKey(int32_t sound)
{
    g_screenSounds.playGlobal(sound);
    MenuInput_ClearAll();
    while (g_screenSounds.isActive(-1, sound))
    {
        Screen_PumpSequence();
        if (MenuInput_AnyPending())
        {
            MenuInput_ClearAll();
            return 1;
        }
    }
    return 0;
}

void Screen_DrawLevelEndBackground(void)
{
    const int32_t volume = g_settings.episode, level = g_settings.level;
    const bool firstSix = level >= 1 && level <= 6;
    // Volume 0 uses offsets 0 to 5 for levels 1 to 6 and 6 for the rest; other volumes use 7 to
    // 12, so level 3 gives 2 or 9.
    const int32_t offset = volume == 0 ? (firstSix ? level - 1 : 6) : (firstSix ? level + 6 : -1);
    Screen_DrawFullScreenTile(GTTILE8624 + offset, 0, 202);
}

void Screen_DrawLoadingScreen(const char *statusText, int32_t percent)
{
    const int32_t X = xdim, Y = ydim;
    auto status = [&]()
    {
        Text_DrawGameText(160 << 16, 180 << 16, statusText ? statusText : "", 0, GameTextStyle.pal, 0, 0,
                          TXF_FIXED_DIGITS | TXF_ANCHOR_HCENTRE);
    };
    // In this mode the screen names no level and shows no bar.
    if (g_settings.demoMode == 2)
    {
        Screen_DrawFullScreenTile(LOADSCREEN);
        bigText(160, isHt() ? 155 : 105, isGt() ? "LOADIN'" : "Loading...");
        status();
        renderPresentFrame();
        return;
    }
    Screen_SetPlayerPalette(viewedPlayer(), 0, 1);
    renderClearScreen(0);
    Screen_DrawFullScreenTile(LOADSCREEN);
    const int32_t base = isHt() ? 140 : 90;
    // Level 7 of episode 0 with a boot map name set stands for a user map, so its name is shown
    // instead of a level name.
    if (g_bootMapName[0] && g_settings.level == 7 && g_settings.episode == 0)
    {
        bigText(160, base, isGt() ? "ENTERIN' USER MAP" : "Loading User Map");
        if (isGt())
            bigText(160, base + 20, g_bootMapName);
        else
            Text_DrawGameText(160 << 16, (base + 10) << 16, g_bootMapName, 14, 2, 0, 0, TXF_ANCHOR_HCENTRE);
    }
    else
    {
        bool closing = false;
        if (isGt())
        {
            bigText(160, base, "ENTERIN'");
            // The final level has its own title, which takes the place of the level name below.
            if (g_gtFinalLevel)
            {
                bigText(160, base + 24, "CLOSE ENCOUNTERS");
                closing = true;
            }
        }
        else
            bigText(160, base, "Loading");
        const char *name = levelName(g_settings.episode, g_settings.level);
        if (!closing && name)
            bigText(160, base + 24, name);
    }
    status();
    if (percent != -1)
    {
        // The bar's right clip edge, not a width. With 320 columns and 50 percent: 319 * 288 / 320
        // = 287, then 143.
        const int32_t bar = (int32_t)((int64_t)((int64_t)(X - 1) * 288 / 320) * percent / 100);
        // Two tiles side by side form the bar. The darker pair, one pixel right and down, comes
        // first so the bright pair covers it.
        const struct
        {
            int32_t x, y;
            int8_t shade;
        } pieces[] = {{31, 145, 15}, {159, 145, 15}, {30, 144, 0}, {158, 144, 0}};
        for (const auto &p : pieces)
            Screen_DrawTile(p.x << 16, p.y << 16, 65536, 0, 929, p.shade, 0, 26, 0, 0, 0, 0, bar, Y - 1);
    }
    renderPresentFrame();
}
