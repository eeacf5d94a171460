// The bonus screens after a level: the time formatters, the multiplayer totals and the statistics timelines.
#include "sequences.h"

#include "game.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "hud.h"
#include "levelentry.h"
#include "levels.h"
#include "menuinput.h"
#include "music.h"
#include "network.h"
#include "playerstate.h"
#include "screentext.h"
#include "settings.h"
#include "sounddevice.h"
#include "sounds.h"
#include "soundvoices.h"
#include "tilelabels.h"
#include "view.h"

#include "baselayer.h"
#include "control.h"
#include "frame.h"
#include "mixer.h"
#include "palette.h"
#include "rotatesprite.h"
#include "tables.h"
#include "tiles.h"

#include <cstdio>
#include <cstring>

namespace
{
// A clock value far beyond the ordinary timeline. bonusClockAndKeys jumps the clock here to start
// the closing part, and both screen loops look for the 320 ticks that follow, so the clock alone
// tells which part is running.
constexpr int32_t CLOSING_START = 1000000000;

// The formatters' one result; each result is used before the next call.
struct BonusText
{
    char buffer[32] = {};
} bt;

bool isGt(void)
{
    return Game_IsGt();
}

PlayerState *viewedPlayer(void)
{
    // The unsigned compare also turns a negative index away. The slot itself may be empty, so
    // callers must expect null either way.
    return (uint32_t)g_viewPlayer < (uint32_t)MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
}

int32_t viewedLevelTime(void)
{
    const PlayerState *ps = viewedPlayer();
    return ps ? ps->levelTime : 0;
}

// The record of the finished level; null unless the last level is 1..64 in one of the seven volumes.
const LevelRecord *finishedLevel(void)
{
    const int32_t volume = g_settings.episode, last = g_settings.lastLevel;
    // Checked before the table is indexed; lastLevel counts from 1, so 0 means no level here.
    if (volume < 0 || volume >= MAXVOLUMES || last < 1 || last > MAXLEVELS)
        return nullptr;
    // Levels lie volume after volume. With 64 levels to a volume, volume 1 and lastLevel 3 give 1
    // * 64 + 3 - 1 = 66.
    return &g_levels[volume * MAXLEVELS + last - 1];
}

bool finishedUserMap(void)
{
    // A user map occupies the slot of episode 0, level 8. All three tests are needed: the same
    // slot without a boot map name is the ordinary level with its own record.
    return g_settings.episode == 0 && g_settings.lastLevel == 8 && g_bootMapName[0];
}

// Counts decimal digits, giving 1 for 0. A negative count turns into a huge unsigned number and
// gives 10.
int32_t digitsOf(int32_t minutes)
{
    int32_t n = 1;
    for (uint32_t u = (uint32_t)minutes; u > 9; u /= 10)
        n++;
    return n;
}

// Turns game tics, 30 to the second, into text in the shared buffer, so a second call overwrites
// the first result. 3725 tics give 2 minutes, 4 seconds and 5 left-over tics, shown as 02:04.16 at
// width 2.
const char *formatTime(int32_t t, bool hundredths)
{
    // Left-over tics times 3.3 approximate hundredths: 29 tics give 957 / 10 = 95, so the part
    // stays within two digits.
    const int32_t m = t / 1800, s = t / 30 - m * 60, h = ((t % 30) * 33) / 10;
    // The width comes from the times on the screen together, so the minutes of the different rows
    // line up.
    const int32_t width = Screen_TimeDigitCount();
    if (hundredths)
        snprintf(bt.buffer, sizeof(bt.buffer), isGt() ? "%0*d : %02d . %02d" : "%0*d:%02d.%02d", width, m, s, h);
    else
        snprintf(bt.buffer, sizeof(bt.buffer), isGt() ? "%0*d : %02d" : "%0*d:%02d", width, m, s);
    return bt.buffer;
}

// The user map's name from its last backslash, else its last slash (the separator kept).
const char *userMapShortName(void)
{
    // A backslash wins even when a slash follows it; a name with neither is returned whole.
    const char *cut = strrchr(g_bootMapName, '\\');
    if (!cut)
        cut = strrchr(g_bootMapName, '/');
    return cut ? cut : g_bootMapName;
}

// Picks the title by rising priority: the level record, the user map's name in its place, then the
// special titles when gtNames is set. The result is null when no source applies, and bonusTexts
// then leaves the title out.
const char *bonusLevelName(bool gtNames)
{
    const char *name = nullptr;
    if (finishedUserMap())
        name = userMapShortName();
    else if (const LevelRecord *r = finishedLevel())
        name = r->name;
    if (gtNames)
    {
        if ((g_gtFinalLevel && g_settings.episode == 2) || g_sequence.gtSecondBonus)
            name = "CLOSE ENCOUNTERS";
        else if (g_sequence.gtSmeltingPlant)
            name = "SMELTING PLANT";
    }
    return name;
}

// Sets both forms of the clock, whole ticks and the same value with 32 fraction bits. They must
// change together, or readers of one would disagree with readers of the other.
void setEngineClock(int32_t ticks)
{
    totalclock.ticks = ticks;
    totalclock.fixed = (int64_t)ticks << 32;
}

bool scoreSheetGame(void)
{
    const int32_t type = g_settings.gameType;
    // The range test comes first because gameType indexes the table.
    return type >= 0 && type < GAME_TYPE_COUNT && (GameTypeTable[type].flags & 0x8);
}

int32_t pulseShade(int32_t angle)
{
    // The mask wraps the angle into 0..2047, so callers may let it grow without limit.
    return SineTable[angle & 2047] >> 11;
}

// Takes whole screen units and shifts them to 16.16 fixed point. A negative pal selects the
// palette of the game text style.
void gameText(int32_t x, int32_t y, const char *text, int32_t flags, int32_t shade = 0, int32_t pal = -1)
{
    Text_DrawGameText(x << 16, y << 16, text, shade, pal < 0 ? GameTextStyle.pal : pal, 0, 0, flags);
}

void bigText(int32_t x, int32_t y, const char *text, int32_t flags, int32_t shade = 0)
{
    Text_DrawBigText(x << 16, y << 16, shade, text, 26, flags);
}

void wholeScreenView(void)
{
    renderSetViewWindow(0, 0, xdim - 1, ydim - 1);
}

// Steps 1 and 2 of both screens: the window title, the fade out and the quiet, empty screen.
void openScreen(int32_t step)
{
    // The old picture fades out before the view is widened and cleared, so the change is not seen.
    // Callers pass 4 or 28 as the step; both divide 252 evenly, 63 and 9 times.
    Game_UpdateWindowTitle();
    Screen_FadeStepwise(0, 0, 0, 0, 252, step);
    wholeScreenView();
    renderClearScreen(0);
    renderPresentFrame();
    renderClearPersistentTiles();
    g_screenSounds.stopAllVoices();
    MV_SetEchoLevel(0);
    // Bound console commands (a screenshot) work on these screens.
    controlInGame = 1;
}

// Shows the score table until a key or 1200 ticks, then fades it out. It returns at once, with the
// picture untouched, for a single player or a game type without the score sheet flag.
void multiplayerTotals(int32_t step)
{
    if (g_numPlayers <= 1 || !scoreSheetGame())
        return;
    renderClearScreen(0);
    Screen_DrawMultiplayerTotals();
    if (g_settings.mus_enabled)
        g_screenSounds.playGlobal(BONUSMUSIC);
    renderPresentFrame();
    // Drops keys pressed earlier, which would otherwise close the table on the first pass.
    MenuInput_ClearAll();
    Screen_FadeStepwise(0, 0, 0, 252, 0, -step);
    // The loop's limit is measured from here, so the time spent fading in does not count.
    setEngineClock(0);
    while (totalclock.ticks <= 1199)
    {
        Screen_PumpSequence();
        // The limiter holds back drawing only; events and the key test run on each pass.
        if (timerFrameLimiter())
        {
            renderClearScreen(0);
            Screen_DrawMultiplayerTotals();
            renderPresentFrame();
        }
        if (MenuInput_AnyPending())
        {
            // The key that closes the table is used up here, so it cannot also skip ahead in the
            // statistics.
            MenuInput_ClearAll();
            break;
        }
    }
    Screen_FadeStepwise(0, 0, 0, 0, 252, step);
}

// Returns the first tile of a picture set. Outside GT the loop also draws tiles base + 1 to base +
// 4 over it, which is why episode 1 starts five tiles later.
int32_t bonusBackground(void)
{
    if (!isGt())
        return g_settings.episode == 1 ? BONUSSCREEN + 5 : BONUSSCREEN;
    if (g_bootMapName[0])
        return GTTILE403;
    // The offset 7 is what the formula below gives for lastLevel 8. This test must come before it,
    // as these cases do not go by lastLevel.
    if (g_gtFinalLevel || g_sequence.gtSecondBonus)
        return GTTILE409 + 7;
    // One tile for each level: episode 0 with lastLevel 3 gives GTTILE403 + 2.
    return (g_settings.episode == 0 ? GTTILE403 : GTTILE409) + g_settings.lastLevel - 1;
}

void bonusTexts(const char *name, int32_t t, bool gtLayout)
{
    // This layout has no "Completed" line, and its prompt does not pulse, so t is unused here.
    if (gtLayout)
    {
        if (name)
            bigText(80, 16, name, 0);
        bigText(15, 192, "Press any key to continue", 0);
        return;
    }
    if (name)
        bigText(160, 14, name, TXF_ANCHOR_HCENTRE);
    bigText(160, 30, "Completed", TXF_ANCHOR_HCENTRE);
    // The pulse repeats after 64 ticks, as 64 * 32 = 2048. The product is unsigned because t
    // reaches CLOSING_START, where times 32 exceeds 32 bits; the wrap at 2^32 is a multiple of
    // 2048, so the angle is kept.
    gameText(160, 192, "Press any key or button to continue", TXF_ANCHOR_HCENTRE,
             pulseShade((int32_t)((uint32_t)t * 32u)));
}

// The statistics of one frame at clock t; b advances and the block sounds play as the blocks are reached.
void bonusStatistics(int32_t t, int32_t *b, bool gtLayout)
{
    const PlayerState *ps = viewedPlayer();
    if (!ps)
        return;
    const LevelRecord *record = finishedLevel();
    const bool userMap = finishedUserMap();
    // A user map sits in a slot whose record belongs to another level, so its par and designer
    // times are not shown; a time of 0 also drops the row.
    const bool par = record && !userMap && record->parTime;
    const bool designer = record && !userMap && record->designerTime;
    const bool best = g_settings.bestTime > 0;
    // Kept apart from gtLayout: the caller chooses the layout, while the running game chooses the
    // sounds and the designer label. The second screen asks for the GT layout whatever the game
    // is.
    const bool gt = isGt();
    const bool firstGame = !gt && !(GameFlags & 0x06);
    const int32_t row = gtLayout ? 16 : 10;
    const int32_t labelX = gtLayout ? 30 : 10, timeX = gtLayout ? 191 : 151, countX = gtLayout ? 231 : 150;
    auto label = [&](int32_t y, const char *text)
    {
        if (gtLayout)
            bigText(labelX, y, text, 0);
        else
            gameText(labelX, y, text, 0);
    };
    auto value = [&](int32_t x, int32_t y, const char *text)
    {
        if (gtLayout)
            bigText(x, y, text, 0);
        else
            gameText(x, y, text, TXF_FIXED_DIGITS);
    };
    auto sound = [&](int32_t firstGameSound, int32_t gtSound)
    {
        // A negative number means no sound for that game, as with the -1 beside FLY_BY below.
        const int32_t s = gt ? gtSound : firstGameSound;
        if (s >= 0)
            g_screenSounds.playGlobal(s);
    };

    // Rows are packed from the top and absent ones take no space. With all four in the small
    // layout they stand at 68, 78, 88 and 98, enemies at 113 and secrets at 138; without par and
    // designer, best moves to 78, enemies to 93 and secrets to 118.
    int32_t y = gtLayout ? 48 : 68;
    const int32_t yourY = y;
    y += row;
    const int32_t parY = par ? y : -1;
    y += par ? row : 0;
    const int32_t designerY = designer ? y : -1;
    y += designer ? row : 0;
    const int32_t bestY = best ? y : -1;
    y += best ? row : 0;
    const int32_t enemiesY = gtLayout ? y : y + 5;
    const int32_t secretsY = gtLayout ? enemiesY + 32 : enemiesY + 2 * row + 5;
    const int32_t levelTime = ps->levelTime;
    char text[32];

    // The blocks below test t separately, not as alternatives, because the frame is redrawn from
    // nothing: earlier blocks must be drawn again beside the new one.
    if (t > 180)
    {
        label(yourY, gtLayout ? "Yer Time:" : "Your Time:");
        if (par)
            label(parY, "Par Time:");
        if (designer)
        {
            if (gt)
                label(designerY, "Quorvel Time:");
            else if (firstGame)
                label(designerY, "3D Bastion' Time:");
        }
        if (best)
        {
            // A level time below the stored best means that best has just been beaten, so it is
            // labelled as the previous one. 3000 tics against 3600 gives "Prev"; an equal time
            // does not.
            const bool prev = levelTime > 0 && levelTime < g_settings.bestTime;
            label(bestY,
                  gtLayout ? (prev ? "Prev Best:" : "Yer Best:") : (prev ? "Prev Best Time:" : "Your Best Time:"));
        }
        if (*b == 0)
            (*b)++;
    }
    if (t > 240)
    {
        // b holds the last block reached, so a block's sound plays once although its text is drawn
        // on later frames too. After a jump to 780 a single frame takes b from 0 to 6 and starts
        // the sounds of the passed blocks together.
        if (*b <= 1)
        {
            *b = 2;
            sound(PIPEBOMB_EXPLODE, 404);
        }
        // A level time of 0 or less has no value to format and gets the "Cheated!" text instead.
        if (levelTime > 0)
        {
            value(timeX, yourY, Screen_FormatPlayerTime());
            if (!gtLayout && levelTime < g_settings.bestTime)
                gameText(217, yourY, "New record!", TXF_FIXED_DIGITS);
        }
        else if (gtLayout)
            bigText(timeX, yourY, "Cheated!", 0);
        else
            gameText(timeX, yourY, "Cheated!", 0, 0, 2);
        if (par)
            value(timeX, parY, Screen_FormatParTime());
        if (designer && (gt || firstGame))
            value(timeX, designerY, Screen_FormatDesignerTime());
        if (best)
            value(timeX, bestY, Screen_FormatMinSecHundredths(g_settings.bestTime));
    }
    if (t > 360)
    {
        label(enemiesY, gtLayout ? "Varmints Killed:" : "Enemies Killed:");
        label(enemiesY + row, gtLayout ? "Varmints Left:" : "Enemies Left:");
        if (*b == 2)
        {
            *b = 3;
            sound(FLY_BY, -1);
        }
    }
    if (t > 420)
    {
        if (*b == 3)
        {
            *b = 4;
            sound(PIPEBOMB_EXPLODE, 422);
        }
        snprintf(text, sizeof(text), "%-3d", ps->enemiesKilled);
        value(countX, enemiesY, text);
        if (!gt && g_settings.skill >= 4)
            gameText(countX, enemiesY + row, "N/A", 0);
        else
        {
            // The casts keep the difference signed, so more kills than the total can be clamped:
            // 12 kills of 10 shows 0.
            const int32_t left = (int32_t)ps->enemiesTotal - (int32_t)ps->enemiesKilled;
            snprintf(text, sizeof(text), "%-3d", left > 0 ? left : 0);
            value(countX, enemiesY + row, text);
        }
    }
    if (t > 540)
    {
        label(secretsY, "Secrets Found:");
        label(secretsY + row, "Secrets Missed:");
        if (*b == 4)
            *b = 5;
    }
    if (t > 600)
    {
        if (*b == 5)
        {
            *b = 6;
            sound(PIPEBOMB_EXPLODE, 404);
        }
        snprintf(text, sizeof(text), "%-3d", ps->secretsFound);
        value(countX, secretsY, text);
        snprintf(text, sizeof(text), "%-3d", (int32_t)ps->secretsTotal - (int32_t)ps->secretsFound);
        value(countX, secretsY + row, text);
    }
}

// Starts two sounds at once: the given one and one of four speeches, the mask 3 matching the four
// entries. Callers move b from 6 to 7 afterwards, which stops a repeat on the next frame.
void closingSpeech(int32_t cockSound)
{
    g_screenSounds.playGlobal(cockSound);
    const int32_t speeches[4] = {BONUS_SPEECH1, BONUS_SPEECH2, BONUS_SPEECH3, BONUS_SPEECH4};
    // What is heard only: the cosmetic generator, never the gameplay one.
    const uint32_t pick = Screen_CosmeticRandom() & 3;
    g_screenSounds.playGlobal(speeches[pick]);
}

// Steps 11 and 12 of the timeline: the clock's wrap and the key skip; then the frame is shown.
void bonusClockAndKeys(int32_t t)
{
    // Sends a waiting screen back to 1024, past the last statistics block, so the background
    // animation goes on without replaying the blocks. It must act before t passes 10360, where the
    // loops leave the screen.
    if (t > 10240 && t < 20480)
        setEngineClock(1024);
    // Keys count only after tick 120. The first key completes the statistics and a later one
    // starts the closing part; this runs after the wrap above, so a key on the same frame decides
    // the clock.
    if (MenuInput_AnyPending() && t > 120)
    {
        MenuInput_ClearAll();
        // At 780 the t > 600 block is open, so the next frame shows the full statistics and brings
        // b to 6, which the closing speech requires.
        if (t < 780)
        {
            inputResetCharQueue();
            setEngineClock(780);
        }
        else if (t < CLOSING_START)
            setEngineClock(CLOSING_START);
    }
    renderPresentFrame();
}

bool levelEnded(void)
{
    // The loops end as soon as this turns false, also when the viewed player's slot becomes empty.
    const PlayerState *ps = viewedPlayer();
    return ps && (ps->modeFlags & PLAYERMODE_EOL);
}
} // namespace

// Finds the digits needed by the longest minute count among the times shown, at least 2. A best
// time of 180000 tics is 100 minutes, so a level time of 2 minutes is then written with 002.
int32_t Screen_TimeDigitCount(void)
{
    int32_t n = 2;
    auto widen = [&](int32_t tics)
    {
        const int32_t d = digitsOf(tics / 1800);
        if (d > n)
            n = d;
    };
    widen(viewedLevelTime());
    // A user map skips the record's times, matching the rows that bonusStatistics leaves out.
    if (!finishedUserMap())
        if (const LevelRecord *r = finishedLevel())
        {
            widen(r->parTime);
            if (r->designerTime)
                widen(r->designerTime);
        }
    if (g_settings.bestTime > 0)
        widen(g_settings.bestTime);
    return n;
}

const char *Screen_FormatMinSec(int32_t tics)
{
    return formatTime(tics, false);
}

const char *Screen_FormatMinSecHundredths(int32_t tics)
{
    return formatTime(tics, true);
}

const char *Screen_FormatParTime(void)
{
    const LevelRecord *r = finishedLevel();
    // Without a record the result is a fixed text and the shared buffer keeps its old contents.
    return r ? Screen_FormatMinSec(r->parTime) : "<invalid>";
}

const char *Screen_FormatDesignerTime(void)
{
    const LevelRecord *r = finishedLevel();
    return r ? Screen_FormatMinSec(r->designerTime) : "<invalid>";
}

const char *Screen_FormatBestTime(void)
{
    return Screen_FormatMinSecHundredths(g_settings.bestTime);
}

const char *Screen_FormatPlayerTime(void)
{
    return Screen_FormatMinSecHundredths(viewedLevelTime());
}

// Draws the table into the current frame; clearing before and presenting after are left to the
// caller. Row j holds what player j did to the player of each column, with the diagonal for self
// frags.
void Screen_DrawMultiplayerTotals(void)
{
    const bool gt = isGt();
    Screen_DrawFullScreenTile(MENUSCREEN, 16);
    Screen_DrawTile(160 << 16, 34 << 16, gt ? 23592 : 65536, 0, (int16_t)INGAMEBRAXTHREEDEE, 0, 0, 10, 0, 0, 0, 0,
                    xdim - 1, ydim - 1);
    gameText(160, gt ? 58 : 60, "Multiplayer Totals", TXF_ANCHOR_HCENTRE);
    if (const LevelRecord *r = finishedLevel())
        if (r->name)
            gameText(160, 68, r->name, TXF_ANCHOR_HCENTRE);
    gameText(160, gt ? 175 : 165, "Press any key or button to continue", TXF_ANCHOR_HCENTRE,
             pulseShade((totalclock.ticks & 63) * 32));

    // The count indexes the player arrays below, so it is held to 0..MAX_PLAYERS.
    const int32_t players = g_numPlayers < 0 ? 0 : g_numPlayers > MAX_PLAYERS ? MAX_PLAYERS : g_numPlayers;
    char text[48];
    minitext(38, 80, "Name", 0, 8, 154);
    minitext(269, 80, "Kills", 0, 8, 154);
    for (int32_t i = 0; i < players; i++)
    {
        snprintf(text, sizeof(text), "%-4d", i + 1);
        minitext(92 + 23 * i, 80, text, 0, 3, 154);
    }
    // An empty player slot counts as no self frags.
    auto selfFrags = [](int32_t p) -> int32_t { return g_playerState[p] ? g_playerState[p]->selfFrags : 0; };
    for (int32_t j = 0; j < players; j++)
    {
        const int32_t y = 90 + 7 * j;
        snprintf(text, sizeof(text), "%d", j + 1);
        minitext(30, y, text, 0, 0, 154);
        // A peer's name may arrive without its terminator.
        snprintf(text, sizeof(text), "%.*s", (int)sizeof(g_player[j].name), g_player[j].name);
        minitext(38, y, text, 0, g_playerState[j] ? g_playerState[j]->colorPalette : 0, 154);
        int32_t sum = 0;
        for (int32_t k = 0; k < players; k++)
        {
            const int32_t frags = k == j ? selfFrags(j) : g_player[j].frags[k];
            snprintf(text, sizeof(text), "%-4d", frags);
            minitext(92 + 23 * k, y, text, 0, k == j ? 2 : 0, 154);
            // Self frags lower the player's total: 5 frags on others and 2 on oneself give 3.
            sum += k == j ? -frags : frags;
        }
        snprintf(text, sizeof(text), "%d", sum);
        minitext(285, y, text, 0, 2, 154);
    }
    minitext(45, 152, "Deaths", 0, gt ? 0 : 8, 154);
    for (int32_t k = 0; k < players; k++)
    {
        int32_t deaths = 0;
        // Sums a column, not a row, and here self frags add: killed 3 times by others and 2 times
        // by oneself gives 5 deaths.
        for (int32_t l = 0; l < players; l++)
            deaths += l == k ? selfFrags(k) : g_player[l].frags[k];
        snprintf(text, sizeof(text), "%-4d", deaths);
        minitext(92 + 23 * k, 152, text, 0, 2, 154);
    }
}

// Runs in fixed order: fade out, episode ending, multiplayer totals, then the timed statistics.
// With bonusOnly set it skips the ending and stops after the totals.
void Screen_ShowBonusScreen(int32_t bonusOnly)
{
    const bool gt = isGt();
    const char *name = bonusLevelName(gt);
    openScreen(gt ? 4 : 28);
    if (!bonusOnly)
        Screen_PlayEpisodeEnding();
    Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
    Screen_FadeToAndWaitIfEnabled(0, 0, 0, 252);
    inputResetCharQueue();
    setEngineClock(0);
    g_screenSounds.haltMusic();
    g_screenSounds.stopAllVoices();
    multiplayerTotals(gt ? 4 : 28);
    // The timeline is for a lone local player; other games are done once the totals have been
    // shown.
    if (bonusOnly || Game_IsNetworkGame() || g_settings.playerCount > 1)
        return;

    const int32_t base = bonusBackground();
    // The setting adds 1024 to the draw flags below: 202 becomes 1226 and 218 becomes 1242.
    const int32_t stretch = g_settings.hud_bgstretch;
    Screen_DrawFullScreenTile(base, 0, stretch ? 1226 : 202);
    // Time 0 draws the titles without statistics, so the fade-in starts from the same picture as
    // the first frame of the loop.
    bonusTexts(name, 0, gt);
    if (g_settings.mus_enabled && !gt)
        g_screenSounds.playGlobal(BONUSMUSIC);
    renderPresentFrame();
    MenuInput_ClearAll();
    Screen_FadeStepwise(0, 0, 0, 252, 0, -4);
    // Restarted after the fade, so the fade does not use up the timeline's first ticks.
    setEngineClock(0);
    int32_t b = 0;
    for (;;)
    {
        Screen_PumpSequence();
        if (!timerFrameLimiter())
            continue;
        if (!levelEnded())
            break;
        renderClearScreen(0);
        Screen_DrawFullScreenTile(base, 0, stretch ? 1226 : 202);
        const int32_t t = totalclock.ticks;
        if (t >= CLOSING_START && t <= CLOSING_START + 319)
        {
            // CLOSING_START / 16 leaves 10 when divided by 15, so the phase starts at 10 and
            // reaches 0 after 5 * 16 = 80 ticks. The speech starts then, and phases 0 to 5 show
            // the closing pieces for 96 ticks.
            const int32_t phase = (t / 16) % 15;
            if (phase == 0 && b == 6)
            {
                closingSpeech(gt ? 425 : SHOTGUN_COCK);
                b = 7;
            }
            int32_t piece = -1;
            if (phase == 0 || phase == 1 || phase == 4 || phase == 5)
                piece = base + 3;
            else if (phase == 2 || phase == 3)
                piece = base + 4;
            if (!gt && piece >= 0)
                Screen_DrawTile(199 << 16, 31 << 16, 65536, 0, (int16_t)piece, 0, 0, stretch ? 1242 : 218, 0, 0, 0, 0,
                                xdim - 1, ydim - 1);
        }
        else if (t > CLOSING_START + 319)
            break;
        else if (t > 10360)
            break;
        else if (!gt)
        {
            // A cycle of 128 ticks in four equal parts: no piece, base + 1, base + 2, base + 1.
            const int32_t k = (t / 32) % 4;
            if (k == 1 || k == 3 || k == 2)
                Screen_DrawTile(199 << 16, 31 << 16, 65536, 0, (int16_t)(base + (k == 2 ? 2 : 1)), 0, 0,
                                stretch ? 1242 : 218, 0, 0, 0, 0, xdim - 1, ydim - 1);
        }
        bonusTexts(name, t, gt);
        // Drawn after the background and its pieces so the text lies on top; bonusClockAndKeys
        // must come last because it presents the frame.
        bonusStatistics(t, &b, gt);
        bonusClockAndKeys(t);
    }
    // These flags choose the title and the background, so they are cleared once the screen is over
    // and do not reach the next level's screen.
    g_sequence.gtSmeltingPlant = 0;
    g_sequence.gtSecondBonus = 0;
}

// Follows the same steps as Screen_ShowBonusScreen but with the GT names and layout throughout. It
// may use the level end picture as background with a cutscene after it, and it also handles the
// end of the game and the switch to episode 1.
void Screen_ShowHtBonusScreen(int32_t bonusOnly)
{
    const char *name = bonusLevelName(true);
    openScreen(4);
    const int32_t volume = g_settings.episode;
    // The level end picture needs a single player, no boot map and episode 0 or 1, and episode 1
    // must not be at the end of the game. Otherwise a background tile is used and no level end
    // cutscene follows.
    const bool pictureMode =
        !(g_bootMapName[0] || g_numPlayers >= 2 || volume > 1 || (g_settings.endOfGame && volume == 1));
    if (pictureMode)
    {
        g_screenSounds.haltMusic();
        inputResetCharQueue();
        Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
        Screen_DrawLevelEndBackground();
        Screen_FadeStepwise(0, 0, 0, 252, 0, -4);
        Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
    }
    if (!bonusOnly)
        Screen_PlayEpisodeEnding();
    Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
    inputResetCharQueue();
    setEngineClock(0);
    g_screenSounds.stopAllVoices();
    multiplayerTotals(4);
    if (bonusOnly || Game_IsNetworkGame() || g_settings.playerCount > 1)
        return;

    const int32_t base = bonusBackground();
    const int32_t stretch = g_settings.hud_bgstretch;
    if (pictureMode)
    {
        bonusTexts(name, 0, true);
        MenuInput_ClearAll();
    }
    else
    {
        Screen_DrawFullScreenTile(base, 0, stretch ? 1226 : 202);
        bonusTexts(name, 0, true);
        MenuInput_ClearAll();
        renderPresentFrame();
        Screen_FadeStepwise(0, 0, 0, 252, 0, -4);
    }
    setEngineClock(0);
    int32_t b = 0;
    bool transitionDue = false;
    for (;;)
    {
        Screen_PumpSequence();
        if (!timerFrameLimiter())
            continue;
        if (!levelEnded())
            break;
        renderClearScreen(0);
        if (pictureMode)
        {
            // Playing the cutscene one frame late lets the frame that started the speech still be
            // shown. In this mode the closing part therefore ends after about 80 ticks instead of
            // running its full 320.
            if (transitionDue)
            {
                g_screenSounds.haltMusic();
                Screen_PlayLevelEndCutscene();
                break;
            }
            Screen_DrawLevelEndBackground();
        }
        else
            Screen_DrawFullScreenTile(base, 0, stretch ? 1226 : 202);
        const int32_t t = totalclock.ticks;
        if (t >= CLOSING_START && t <= CLOSING_START + 319)
        {
            if ((t / 16) % 15 == 0 && b == 6)
            {
                closingSpeech(425);
                b = 7;
            }
        }
        else if (t > CLOSING_START + 319)
            break;
        else if (t > 10360)
            break;
        // The frame after b reaches 7 plays the transition.
        if (b >= 7)
            transitionDue = true;
        bonusTexts(name, t, true);
        bonusStatistics(t, &b, true);
        bonusClockAndKeys(t);
    }

    // Fades to an empty screen and then shows two alternating tiles for as long as sound 35 plays
    // or until a key.
    if (g_settings.endOfGame)
    {
        Screen_FadeStepwise(0, 0, 0, 0, 252, 4);
        renderClearScreen(0);
        renderPresentFrame();
        g_screenSounds.playGlobal(35);
        Screen_FadeToAndWaitIfEnabled(0, 0, 0, 0);
        for (;;)
        {
            // Bit 0x10 of the clock changes after 16 ticks, so the two tiles take turns at that
            // pace.
            const int32_t tile = GTTILE8677 + ((totalclock.ticks & 0x10) ? 1 : 0);
            Screen_DrawTile(0, 0, 65536, 0, (int16_t)tile, 0, 0, 218, 0, 0, 0, 0, xdim - 1, ydim - 1);
            renderPresentFrame();
            Screen_FadeToAndWaitIfEnabled(0, 0, 0, 0);
            Screen_SetPlayerPalette(viewedPlayer(), 0, 11);
            // Events too: with the fades off nothing else would let a key in.
            Screen_PumpSequence();
            S_Cleanup();
            if (!g_screenSounds.isActive(-1, 35))
                break;
            if (MenuInput_AnyPending())
            {
                MenuInput_ClearAll();
                // Stops the sound when a key ends the loop early. The sound number comes first
                // here but second in isActive.
                g_screenSounds.stopSound(35, -1);
                break;
            }
        }
    }
    // Done last because the code above still reads the old episode and endOfGame. The menu's
    // copies are set along with the settings so both name the first level of episode 1.
    if (g_sequence.htEpisodeSwitch)
    {
        g_sequence.htEpisodeSwitch = 0;
        g_settings.episode = g_settings.menuEpisode = 1;
        g_settings.level = g_settings.menuLevel = 0;
        g_settings.endOfGame = 0;
    }
    g_sequence.gtSmeltingPlant = 0;
    g_sequence.gtSecondBonus = 0;
}
