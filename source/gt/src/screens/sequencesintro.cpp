// The sequences around a game: the start-up intro, the new-game set-up with its briefings, the episode endings
// and the sequel's level transitions.
#include "anim.h"
#include "sequences.h"

#include "game.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "hud.h"
#include "levelentry.h"
#include "levels.h"
#include "mainloop.h"
#include "menuinput.h"
#include "menus.h"
#include "music.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "savegame.h"
#include "screentext.h"
#include "settings.h"
#include "sounds.h"
#include "soundvoices.h"
#include "tilelabels.h"
#include "view.h"

#include "baselayer.h"
#include "cache1d.h"
#include "frame.h"
#include "mirror.h"
#include "mixer.h"
#include "rotatesprite.h"
#include "tables.h"
#include "tiles.h"

#include "concompile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
// The unsigned compare turns a negative view number into a huge one, so a single test rejects both
// ends of the range. Null comes back for a number outside the table and also for a slot that holds
// no player, so a caller that reads a field has to test for it first.
PlayerState *viewedPlayer(void)
{
    return (uint32_t)g_viewPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
}

// The clock is held twice, as whole ticks and as a 32.32 fixed-point value with the ticks in the
// high half. Both must change together, or code reading one would disagree with code reading the
// other. The sequences pass 0 so that their timelines can compare against plain constants; a
// deadline computed before such a reset no longer means anything after it.
void setEngineClock(int32_t ticks)
{
    totalclock.ticks = ticks;
    totalclock.fixed = (int64_t)ticks << 32;
}

void clearAndPresent(void)
{
    renderClearScreen(0);
    renderPresentFrame();
}

void wholeScreenView(void)
{
    renderSetViewWindow(0, 0, xdim - 1, ydim - 1);
}

// Intensity 252 is the dark end and 0 the untouched picture, so this uncovers the screen in 63
// changes of 4; fadeOut runs the same range the other way.
void fadeIn(void)
{
    Screen_FadeStepwise(0, 0, 0, 252, 0, -4);
}

void fadeOut(void)
{
    Screen_FadeStepwise(0, 0, 0, 0, 252, 4);
}

bool networkRunning(void)
{
    return g_netServerHost != nullptr || g_netClientConnected;
}

// The intro serves the network: a client whose server started the game meanwhile is in it, and the others wait
// for its tics.
bool inServersGame(void)
{
    // A player number outside the table and an empty slot both count as not being in a game, so
    // the intro keeps running for them.
    const PlayerState *ps = g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
    return networkRunning() && ps && (ps->modeFlags & PLAYERMODE_GAME);
}

void restorePaletteIfAsked(void)
{
    // The request is one-shot: clearing the flag after the palette is set keeps the next frame
    // from setting it again. With no viewed player, palette 0 is used.
    if (!g_restorePalette)
        return;
    PlayerState *ps = viewedPlayer();
    Screen_SetPlayerPalette(ps, ps ? ps->viewPalette : 0, 0);
    g_restorePalette = 0;
}

// A picture drawn at the top left (orientation 218, or 1242 with hud_bgstretch).
void cornerTile(int32_t x, int32_t y, int32_t tile)
{
    // Callers compute tile numbers, such as VICTORY1 + r.offset, so the range is checked before
    // the value is narrowed to int16_t. A tile outside the table draws nothing.
    if (tile < 0 || tile >= TILE_COUNT)
        return;
    Screen_DrawTile(x << 16, y << 16, 65536, 0, (int16_t)tile, 0, 0, g_settings.hud_bgstretch ? 1242 : 218, 0, 0, 0, 0,
                    xdim - 1, ydim - 1);
}

// The last picture of an ending: shown faded in until a key.
void finalPicture(void (*draw)(void))
{
    // The palette is set and the picture drawn before the fade starts, so the fade uncovers a
    // finished picture in its own colours.
    Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
    draw();
    fadeIn();
    Screen_WaitForKey();
    fadeOut();
}

// Cutscenes one after the other, each followed by a clear and present; stops after the first one cut short.
bool playInTurn(const char *const *names, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
    {
        const int32_t cut = Anim_PlayCutscene(names[i]);
        // The clear comes before the test of cut, so a cutscene that was cut short does not leave
        // its last frame on the screen either.
        clearAndPresent();
        if (cut)
            return true;
    }
    return false;
}

void titleLogo(int32_t tile, int32_t x, int32_t y, int32_t zoom, int8_t shade = 0)
{
    if (tile < 0 || tile >= TILE_COUNT)
        return;
    // Orientation 10 lacks the 16 contained in 218, the bit that anchors a tile at its top left,
    // so x and y give the logo's centre here and it grows evenly around that point.
    Screen_DrawTile(x << 16, y << 16, zoom, 0, (int16_t)tile, shade, 0, 10, 0, 0, 0, 0, xdim - 1, ydim - 1);
}

// One row {start, end, tile offset from VICTORY1 (0 none), x, y}, drawn when start < clock mod period <= end.
struct BossRow
{
    // The start is excluded and the end included, so neighbouring rows do not both match: at 290
    // the row 260 to 290 is drawn, and at 291 the row 290 to 320.
    int32_t start, end, offset, x, y;
};
// Matched against the clock modulo 390. At tick 660 the remainder is 270, which picks the row 260
// to 290 and so tile VICTORY1 + 5. Remainders 121 to 220 match no row and leave the background
// picture as it is.
const BossRow bossMoves[] = {{0, 120, 3, 86, 59},   {220, 260, 4, 86, 59}, {260, 290, 5, 86, 59}, {290, 320, 6, 86, 59},
                             {320, 350, 7, 86, 59}, {350, 380, 8, 86, 59}, {350, 380, 8, 86, 59}};
// Matched against the clock modulo 120, so the cycle repeats once a second. The row with offset 0
// draws nothing and lets the background picture show through.
const BossRow bossBreathing[] = {
    {0, 30, 1, 176, 59}, {30, 60, 2, 176, 59}, {60, 90, 1, 176, 59}, {90, 120, 0, 176, 59}};

// Loops until input arrives; the timeline itself has no end. The variable s records which sounds
// have been played: 0 waits for the first line, 1 for the shot, 2 for the reply, and 3 means all
// are done. Each sound needs the state before it, so none plays twice or out of order however
// often its row is drawn.
void bossAnimation(void)
{
    Screen_SetPlayerPalette(viewedPlayer(), 5, 11);
    renderClearScreen(0);
    cornerTile(0, 50, VICTORY1);
    renderPresentFrame();
    fadeIn();
    // Input left from before, including a key pressed during the fade, would otherwise end the
    // loop at once. The clock is reset after the fade so that the fade's own time does not eat
    // into the timeline.
    MenuInput_ClearAll();
    setEngineClock(0);
    int32_t s = 0;
    for (;;)
    {
        Screen_PumpSequence();
        if (timerFrameLimiter())
        {
            renderClearScreen(0);
            cornerTile(0, 50, VICTORY1);
            // Read once for each frame, so that all the rows of one picture are chosen for the
            // same moment.
            const int32_t t = totalclock.ticks;
            // The moves run for one period of 390 ticks, from tick 391 to 779. The breathing rows
            // below pause from 450 to 749, so both sets are drawn near the start and the end of
            // that period.
            if (t > 390 && t < 780)
                for (const BossRow &r : bossMoves)
                {
                    const int32_t m = t % 390;
                    if (r.start < m && m <= r.end)
                    {
                        if (r.offset)
                            cornerTile(r.x, r.y, VICTORY1 + r.offset);
                        if (r.start == 260 && s == 1)
                        {
                            g_screenSounds.playGlobal(SHOTGUN_FIRE);
                            g_screenSounds.playGlobal(SQUISHED);
                            s = 2;
                        }
                    }
                }
            if (t < 450 || t > 749)
                for (const BossRow &r : bossBreathing)
                {
                    const int32_t m = t % 120;
                    if (r.start < m && m <= r.end)
                    {
                        if (r.offset)
                            cornerTile(r.x, r.y, VICTORY1 + r.offset);
                        if (r.start == 30 && s == 0)
                        {
                            g_screenSounds.playGlobal(BOSSTALKTOBRAX);
                            s = 1;
                        }
                    }
                }
            // From here on the final pose is drawn in every frame, over whatever the rows have put
            // there.
            if (t > 749)
            {
                cornerTile(86, 59, VICTORY1 + 8);
                if (s == 2)
                {
                    g_screenSounds.playGlobal(BRAXTALKTOBOSS);
                    s = 3;
                }
            }
            renderPresentFrame();
        }
        if (MenuInput_AnyPending())
        {
            fadeOut();
            break;
        }
    }
}

void drawTile3292(void)
{
    Screen_DrawFullScreenTile(3292);
}
void drawTile3293(void)
{
    Screen_DrawFullScreenTile(3293);
}
void drawTenScreen(void)
{
    cornerTile(0, 0, TENSCREEN);
}

// A locked game skips the animated parts but still gets the closing picture or credits. Input is
// cleared between the parts, so that a key which cut one short is not taken as the answer to the
// next wait.
void firstGameEnding(int32_t volume, bool locked)
{
    switch (volume)
    {
    case 0:
        if (!locked)
            bossAnimation();
        MenuInput_ClearAll();
        finalPicture(drawTile3292);
        g_screenSounds.haltMusic();
        g_screenSounds.stopAllVoices();
        break;
    case 1:
        wholeScreenView();
        g_screenSounds.haltMusic();
        clearAndPresent();
        if (!locked)
        {
            fadeIn();
            Anim_PlayCutscene("cineov2.anm");
            MenuInput_ClearAll();
            clearAndPresent();
            g_screenSounds.playGlobal(PIPEBOMB_EXPLODE);
            fadeOut();
        }
        MenuInput_ClearAll();
        finalPicture(drawTile3293);
        break;
    case 2:
    {
        g_screenSounds.haltMusic();
        clearAndPresent();
        if (!locked)
        {
            fadeIn();
            Anim_PlayCutscene("cineov3.anm");
            MenuInput_ClearAll();
            // A pause of 200 ticks, about 1.7 seconds, that input does not shorten. Events and the
            // network are still serviced meanwhile.
            const int32_t until = totalclock.ticks + 200;
            while (totalclock.ticks < until)
                Screen_PumpSequence();
            clearAndPresent();
            g_screenSounds.stopAllVoices();
        }
        Anim_PlayCutscene("RADLOGO.ANM");
        // Input still waiting after the logo skips the spoken lines altogether; input during a
        // line stops that line and drops the ones after it.
        if (!locked && !MenuInput_AnyPending())
        {
            const int32_t lines[] = {ENDSEQVOL3SND5, ENDSEQVOL3SND6, ENDSEQVOL3SND7, ENDSEQVOL3SND8, ENDSEQVOL3SND9};
            for (int32_t sound : lines)
                if (Screen_PlaySoundUntilKey(sound))
                    break;
        }
        MenuInput_ClearAll();
        // The wait below tests absolute ticks, so the clock has to start at 0. Script versions
        // above 13 wait for input or 120 ticks, which is one second; older ones wait for input
        // without a limit.
        setEngineClock(0);
        if (g_scriptVersion > 13)
        {
            while (!MenuInput_AnyPending() && totalclock.ticks <= 119)
                Screen_PumpSequence();
            MenuInput_ClearAll();
        }
        else
            Screen_WaitForKey();
        // The old voices are stopped before the new sound starts; the other way round would
        // silence the new sound too.
        g_screenSounds.stopAllVoices();
        g_screenSounds.playGlobal(ENDSEQVOL3SND4);
        clearAndPresent();
        Anim_PlayCutscene("BRAXTEAM.ANM");
        MenuInput_ClearAll();
        Screen_WaitForKey();
        clearAndPresent();
        Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
        MenuInput_ClearAll();
        g_screenSounds.stopAllVoices();
        renderClearScreen(0);
        break;
    }
    case 3:
    {
        wholeScreenView();
        g_screenSounds.haltMusic();
        clearAndPresent();
        if (!locked)
        {
            fadeIn();
            MenuInput_ClearAll();
            const char *const names[] = {"vol4e1.anm", "vol4e2.anm", "vol4e3.anm"};
            // The result is not needed: whether the cutscenes ran through or were cut, the text
            // screen follows.
            playInTurn(names, 3);
        }
        g_screenSounds.stopAllVoices();
        g_screenSounds.playGlobal(ENDSEQVOL3SND4);
        MenuInput_ClearAll();
        Screen_FadeToAndWaitIfEnabled(0, 0, 0, 0);
        Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
        renderClearScreen(0);
        const struct
        {
            int32_t y;
            const char *text;
        } thanks[] = {{60, "Thanks to all our"},
                      {76, "fans for giving"},
                      {92, "us big heads."},
                      {118, "Look for a Brax Ferro 3D"},
                      {134, "sequel soon."}};
        for (const auto &line : thanks)
            Text_DrawBigText(160 << 16, line.y << 16, 0, line.text, 26, TXF_ANCHOR_HCENTRE);
        renderPresentFrame();
        // Steps of 12 cover the range in 21 changes, three times as fast as fadeIn.
        Screen_FadeStepwise(0, 0, 0, 252, 0, -12);
        renderPresentFrame();
        MenuInput_ClearAll();
        Screen_WaitForKey();
        Screen_FadeStepwise(0, 0, 0, 0, 252, 12);
        clearAndPresent();
        Anim_PlayCutscene("BRAXTEAM.ANM");
        MenuInput_ClearAll();
        Screen_WaitForKey();
        clearAndPresent();
        Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
        g_screenSounds.stopAllVoices();
        MenuInput_ClearAll();
        break;
    }
    default:
        break;
    }
}

// Besides showing the pictures, this decides where the game goes on: after volume 0 at the first
// level of episode 1, after volume 1 back at the first level of episode 0 with the second bonus
// flag set. The branches test the parameter, which keeps its value when the settings are
// rewritten. Other volumes return before anything is touched.
void gtEnding(int32_t volume, bool locked)
{
    if (volume != 0 && volume != 1)
        return;
    clearAndPresent();
    if (!locked)
    {
        Anim_PlayCutscene(volume == 0 ? "turdmov.anm" : "gt_outro.anm");
        MenuInput_ClearAll();
        clearAndPresent();
    }
    if (volume == 0)
    {
        g_settings.level = 0;
        g_settings.episode = 1;
        g_settings.endOfGame = 0;
        fadeOut();
    }
    else
    {
        g_gtFinalLevel = 0;
        g_sequence.gtSecondBonus = 1;
        g_settings.level = 0;
        g_settings.episode = 0;
        fadeOut();
        wholeScreenView();
    }
    MenuInput_ClearAll();
    finalPicture(drawTenScreen);
    g_screenSounds.stopAllVoices();
}

// The edition logo's tile has no label in the tile table: its timeline keeps its sounds and draws nothing.
void editionLogo(int32_t t, int32_t *s)
{
    // The first sound belongs to ticks 280 to 394 and the second to those from 395 on. Both depend
    // on titleFrame having brought the state to 2.
    if (g_scriptVersion <= 13 || t <= 279)
        return;
    if (t < 395)
    {
        if (*s == 2)
        {
            g_screenSounds.playGlobal(FLY_BY);
            *s = 3;
        }
    }
    else if (*s == 3)
    {
        g_screenSounds.playGlobal(PIPEBOMB_EXPLODE);
        *s = 4;
    }
}

// Draws one complete title frame for tick t, and uses the state in s to start each sound once. The
// states form a chain: if no frame falls within ticks 121 to 179, s stays 0 and the later sounds
// are not played, though the logos still appear.
void titleFrame(int32_t t, int32_t *s)
{
    renderClearScreen(0);
    Screen_DrawFullScreenTile(BETASCREEN);
    if (t > 120)
    {
        if (t < 180)
        {
            if (*s == 0)
            {
                g_screenSounds.playGlobal(PIPEBOMB_EXPLODE);
                *s = 1;
            }
            // The zoom grows by 1024 a tick and meets the resting size without a jump: tick 179
            // gives 60416, and from tick 180 the fixed 61440 is used, which is 60 * 1024.
            titleLogo(BRAXFERRO, 160, 104, (t - 120) * 1024);
        }
        else
            titleLogo(BRAXFERRO, 160, 104, 61440);
    }
    if (t > 220)
    {
        if (t < 250)
        {
            if (*s == 1)
            {
                g_screenSounds.playGlobal(PIPEBOMB_EXPLODE);
                *s = 2;
            }
            titleLogo(BRAXFERRO, 160, 104, 61440);
            // The same growth at twice the rate: 30 ticks of 2048 also end at 61440.
            titleLogo(THREEDEE, 160, 129, (t - 220) * 2048);
        }
        else
            titleLogo(THREEDEE, 160, 129, 61440);
    }
    editionLogo(t, s);
    restorePaletteIfAsked();
    renderPresentFrame();
}

// Plays the cutscene if either form of it exists in the game files, and otherwise shows a still
// picture for up to seven seconds. The input that ends the still is left pending, and the caller
// clears it before the title.
void publisherScreen(void)
{
    Net_PollNetwork();
    // The files are opened just to learn whether they exist, and are closed before playback. The
    // second is tried when the first is absent, and the name handed to the player is the same in
    // both cases.
    const GroupHandle ivf = groupFileOpen("bas.ivf", 0);
    const GroupHandle anm = ivf < 0 ? groupFileOpen("bas.anm", 0) : -1;
    if (ivf >= 0)
        groupFileClose(ivf);
    if (anm >= 0)
        groupFileClose(anm);
    if (ivf >= 0 || anm >= 0)
    {
        Anim_PlayCutscene("bas.anm");
        Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
        MenuInput_ClearAll();
        return;
    }
    renderClearScreen(0);
    Screen_SetPlayerPalette(viewedPlayer(), 3, 11);
    Screen_FadeStepwise(0, 0, 0, 0, 252, 28);
    renderClearPersistentTiles();
    Screen_DrawFullScreenTile(DBASTION);
    renderPresentFrame();
    Screen_FadeFullScreenTile(252, 0, -28, (int16_t)DBASTION);
    setEngineClock(0);
    while (totalclock.ticks <= 839 && !MenuInput_AnyPending())
    {
        Screen_PumpSequence();
        if (!timerFrameLimiter())
            continue;
        renderClearScreen(0);
        Screen_DrawFullScreenTile(DBASTION);
        restorePaletteIfAsked();
        renderPresentFrame();
    }
    Screen_FadeFullScreenTile(0, 252, 28, (int16_t)DBASTION);
}
} // namespace

// Runs before a game starts, with the tics switched off; nothing in this function switches them on
// again. Input that cuts one part short also skips the logos after it, but the title screen of the
// first game still gets its turn.
void Screen_PlayIntroSequence(void)
{
    g_ticsEnabled = 0;
    MenuInput_ClearAll();
    wholeScreenView();
    renderClearScreen(0);
    Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
    renderClearPersistentTiles();
    renderPresentFrame();
    Game_UpdateWindowTitle();
    g_screenSounds.haltMusic();
    g_screenSounds.stopAllVoices();

    // HT has no intro of its own.
    if (Game_IsGt() && !Game_IsHt())
    {
        bool cut = false;
        for (const char *name : {"gt_intro.anm", "gulcher.anm", "quologo.anm"})
        {
            // A cutscene cut short or input waiting skips the ones after it.
            if (!cut && !MenuInput_AnyPending())
            {
                Net_PollNetwork();
                cut = Anim_PlayCutscene(name) != 0;
                Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
                MenuInput_ClearAll();
            }
            // Done for skipped names as well, so that no picture or voice of an earlier cutscene
            // remains.
            clearAndPresent();
            g_screenSounds.stopAllVoices();
        }
    }
    else if (!Game_IsGt() && !g_noLogo)
    {
        bool cut = false;
        if (!MenuInput_AnyPending())
        {
            Net_PollNetwork();
            cut = Anim_PlayCutscene("logo.anm") != 0;
            Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
            MenuInput_ClearAll();
        }
        clearAndPresent();
        g_screenSounds.stopAllVoices();
        g_screenSounds.specialMusic(MUSIC_SLOT_INTRO);
        if (!cut && !MenuInput_AnyPending() && !inServersGame())
            publisherScreen();
        // The server's game has already begun on this client, so the title and the closing
        // palette, sound and clear are left out.
        if (inServersGame())
            return;

        clearAndPresent();
        MenuInput_ClearAll();
        clearAndPresent();
        renderClearScreen(0);
        Screen_SetPlayerPalette(viewedPlayer(), 4, 11);
        renderClearPersistentTiles();
        Screen_DrawFullScreenTile(BETASCREEN);
        inputResetCharQueue();
        Screen_FadeFullScreenTile(252, 0, -28, (int16_t)BETASCREEN);
        // Reset after the fade, since titleFrame takes its tick from this clock. The loop then
        // lasts at most 980 ticks, a little over eight seconds.
        setEngineClock(0);
        int32_t s = 0;
        while (totalclock.ticks <= 979 && !MenuInput_AnyPending() && !inServersGame())
        {
            Screen_PumpSequence();
            if (timerFrameLimiter())
                titleFrame(totalclock.ticks, &s);
        }
        MenuInput_ClearAll();
    }

    renderClearPersistentTiles();
    clearAndPresent();
    Screen_SetPlayerPalette(viewedPlayer(), 0, 0);
    g_screenSounds.playGlobal(NITEVISION_ONOFF);
    renderClearScreen(0);
}

// Applies to a single-player game that has reached its end with no next level chosen. The episode
// is passed by value because gtEnding rewrites the setting while it runs.
void Screen_PlayEpisodeEnding(void)
{
    if (Game_IsHt() || g_numPlayers > 1 || !g_settings.endOfGame || g_settings.nextLevel != 0)
        return;
    const bool locked = g_settings.parentalLock != 0;
    if (Game_IsGt())
        gtEnding(g_settings.episode, locked);
    else
        firstGameEnding(g_settings.episode, locked);
}

void Screen_PlayLevelEndCutscene(void)
{
    const int32_t level = g_settings.level;
    char name[16];
    const bool firstSix = level >= 1 && level <= 6;
    if (g_settings.episode == 0)
        snprintf(name, sizeof(name), "lvl%d.anm", firstSix ? level : 7);
    else if (firstSix)
        snprintf(name, sizeof(name), "lvl%d.anm", level + 7);
    else
        return;
    Anim_PlayCutscene(name);
}

// The order matters: the score sheets come first, while the settings still describe the previous
// game, then the new settings, the briefing, and last the fresh state of player 0.
void Game_BeginNewGame(int32_t episode, int32_t level, int32_t skill)
{
    Screen_PumpSequence();
    if (g_sequence.skillVoice > 0 && g_settings.snd_enabled)
    {
        // A voice that never ends must not hold the new game: at most five seconds of the engine clock.
        const int32_t until = totalclock.ticks + 600;
        // The pass limit is a second way out, should the clock stand still.
        for (int32_t pass = 0;
             pass < 1 << 20 && totalclock.ticks < until && g_screenSounds.voiceActive(g_sequence.skillVoice); pass++)
            Screen_PumpSequence();
    }
    // Forgotten here so that the next new game does not wait on a voice number that may by then
    // belong to another sound.
    g_sequence.skillVoice = -1;
    g_ticsEnabled = 0;

    const bool several = networkRunning() || g_settings.playerCount > 1;
    const int32_t type = g_settings.gameType;
    // The type is range-checked before it indexes the table; an unknown type shows no score sheet.
    const bool scoreSheet = type >= 0 && type < GAME_TYPE_COUNT && (GameTypeTable[type].flags & 0x8);
    if (g_settings.menuDemoMode != 2 && g_settings.lastLevel >= 0 && several && scoreSheet)
    {
        if (Game_IsHt() && g_numPlayers <= 1 && !networkRunning() && g_settings.playerCount <= 1)
            Screen_ShowHtBonusScreen(1);
        else
            Screen_ShowBonusScreen(1);
    }
    if (Game_IsGt() && !Game_IsHt() && g_sequence.gtSmeltingPlant && !g_gtFinalLevel)
        Screen_ShowBonusScreen(0);

    g_settings.level = level;
    g_settings.episode = episode;
    g_settings.skill = skill;
    g_settings.nextLevel = 0;
    g_settings.lastLevel = -1;
    g_settings.secretLevel = 0;
    memset(&g_lastUserSave, 0, sizeof(g_lastUserSave));
    memset(&g_quickLoadEntry, 0, sizeof(g_quickLoadEntry));

    // A map named at start-up and chosen through the menu is not the episode's first level, so it
    // gets no briefing.
    const bool userMap = g_bootMapName[0] && g_settings.menuLevel == 7 && g_settings.menuEpisode == 0;
    if (!Game_IsGt() && !networkRunning() && g_settings.playerCount <= 1 && !userMap && level == 0 && episode == 3 &&
        !g_settings.parentalLock)
    {
        g_screenSounds.specialMusic(MUSIC_SLOT_BRIEFING);
        renderClearPersistentTiles();
        wholeScreenView();
        renderClearViewArea(-1);
        renderPresentFrame();
        const char *const names[] = {"vol41a.anm", "vol42a.anm", "vol43a.anm"};
        for (const char *name : names)
        {
            const int32_t cut = Anim_PlayCutscene(name);
            renderClearViewArea(-1);
            renderPresentFrame();
            if (cut)
                break;
        }
        g_screenSounds.stopAllVoices();
    }

    // The slot is allocated before its pointer is read and its fields are set.
    Player_Allocate(0);
    PlayerState *p0 = g_playerState[0];
    p0->mapZoom = 768;
    p0->modeFlags = 0;
    Menu_HideForPlayer(0);
    for (int32_t i = 0; i < MAXVOLUMES * MAXLEVELS; i++)
    {
        // The stored level states belong to the game just left. Clearing each pointer after the
        // free prevents a stale state from being used or freed again.
        free(g_levels[i].savedState);
        g_levels[i].savedState = nullptr;
    }

    if (g_settings.menuGameType != 1)
    {
        const bool ht = Game_IsHt();
        // The loop compares each slot with the weapon names instead of indexing by name, so a
        // weapon numbered outside 0 to 16 simply never matches and no array is overrun.
        for (int32_t w = 0; w < 17; w++)
        {
            if (w == PISTOL_WEAPON)
            {
                p0->currentWeapon = (int8_t)w;
                p0->ownedWeapons |= 1u << w;
                // At most 48 rounds, or fewer if the maximum is lower: a maximum of 200 gives 48,
                // a maximum of 30 gives 30.
                p0->ammo[w] = (int16_t)(p0->maxAmmo[w] < 48 ? p0->maxAmmo[w] : 48);
            }
            else if (w == KNEE_WEAPON)
            {
                p0->ownedWeapons |= 1u << w;
                if (ht)
                    p0->ammo[w] = 1;
            }
            else if (!Game_IsGt() && w == HANDREMOTE_WEAPON)
                p0->ownedWeapons |= 1u << w;
            else if (ht && w == SLINGBLADE_WEAPON)
            {
                p0->ownedWeapons |= 1u << w;
                if ((uint32_t)KNEE_WEAPON < 17u)
                    p0->ammo[KNEE_WEAPON] = 1;
            }
        }
        p0->lastWeapon = -1;
    }
    renderMirrorActive = 0;
}
