// One game tic: inputs, counters, the random draw, every player's step, the world and the sector effects.
#include "gametic.h"

#include "changecount.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "mainloop.h"

#include "conscript.h"
#include "demo.h"
#include "actorphysics.h"
#include "interp.h"
#include "network.h"
#if THORNVEL_GL
#include "netreplicate.h"
#endif
#include "playerlogic.h"
#include "playerstate.h"
#include "sectors.h"
#include "world.h"
#include "actorphysics.h"
#include "actordata.h"
#include "tilelabels.h"

#include "collision.h"
#include "maprecords.h"
#include "tables.h"

#include <cstdio>
#include <cstring>

// Advances the whole simulation by one step through Game_RunTic. Timers count down first, then one
// tic of input leaves the shared FIFO, the old positions and sync values are kept, and only then
// do the players and, after them, the world move. Pausing stops the random draw and the movement,
// while timers, input and action keys go on. The order matters because the seed and the inputs are
// part of the synchronised game state.
int32_t g_rtsPlayingTime = 0;
int32_t g_userQuoteTime[6] = {};
int32_t g_noticeTime = 0;
int32_t g_earthquakeTime = 0;
int32_t g_moveThingsCount = 0;
int32_t g_everyOtherTime = 0;
uint8_t g_redrawStatusBar = 0;
uint8_t g_redrawBorder = 0;
int32_t g_levelTextTime = 0;

namespace
{

constexpr int32_t QUOTE_PLAYER_NAME = 117;

bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

// The name of the player the viewed player aims at, shown as quote 117.
void identifyAimedPlayer(void)
{
    PlayerState *view = g_playerState[g_viewPlayer];
    if (!view || view->sector < 0)
        return;
    // Decoys let the trace through while it runs.
    for (int32_t p = 0; p >= 0; p = g_playerListNext[p])
        if (g_playerState[p] && validSprite(g_playerState[p]->decoySprite))
            spriteArray[g_playerState[p]->decoySprite].cstat ^= 0x100;
    // Angles have 2048 units to a turn, so adding 512, a quarter turn, makes the sine table give
    // the cosine. The mask wraps the index.
    const int32_t a = Game_RoundFixed(view->angle);
    const int32_t vx = SineTable[(a + 512) & 2047];
    const int32_t vy = SineTable[a & 2047];
    // A horizon plus offset of 100 looks level and gives 0; a sum of 110 gives 2048 * -10 =
    // -20480.
    const int32_t vz = 2048 * Game_RoundFixed((100 << 16) - view->horizon - view->horizonOffset);
    const WorldPosition start = {view->position[0], view->position[1], view->position[2]};
    HitInfo hit = {};
    hit.sprite = hit.wall = hit.sector = -1;
    clipTraceRay(&start, view->sector, vx, vy, vz, &hit, 0xffff0030u);
    // The second flip restores each decoy's bit, so nothing may return between the two loops.
    for (int32_t p = 0; p >= 0; p = g_playerListNext[p])
        if (g_playerState[p] && validSprite(g_playerState[p]->decoySprite))
            spriteArray[g_playerState[p]->decoySprite].cstat ^= 0x100;

    const PlayerState *local = g_playerState[g_myPlayer];
    if (!validSprite(hit.sprite) || (local && (local->modeFlags & PLAYERMODE_MENU)) ||
        spriteArray[hit.sprite].picnum != APLAYER)
        return;
    const int32_t other = Game_PlayerOfSprite(spriteArray[hit.sprite].vely);
    const PlayerState *aimed = g_playerState[other];
    if (other == g_viewPlayer || !aimed || aimed->deadCounter)
        return;
    // The name never overwrites another quote. That quote instead loses three extra tics per call
    // while it has more than two left, so it clears sooner; the name itself is renewed to 12 tics
    // for as long as the aim holds.
    if (view->quoteTimer == 0 || view->quoteId == QUOTE_PLAYER_NAME)
    {
        if (validSprite(view->spriteIndex) && Actor_SpriteDistance2D(view->spriteIndex, hit.sprite) <= 9215)
        {
            Con_EnsureQuoteBuffer(QUOTE_PLAYER_NAME);
            snprintf(g_quotes[QUOTE_PLAYER_NAME], MAXQUOTELEN, "%s", g_player[other].name);
            view->quoteId = QUOTE_PLAYER_NAME;
            view->quoteTimer = 12;
        }
    }
    else if (view->quoteTimer > 2)
        view->quoteTimer -= 3;
}

} // namespace

int32_t Game_PlayerOfSprite(int32_t yvel)
{
    // A sprite's yvel is map data: anything outside the player range names player 0.
    return yvel >= 0 && yvel < MAX_PLAYERS ? yvel : 0;
}

int32_t Game_TeamColour(int32_t team)
{
    static const int32_t colours[4] = {3, 10, 11, 12};
    return team >= 0 && team < 4 ? colours[team] : 0;
}

// Rounds 16.16 to the nearest whole number, halves away from zero: 98304 (1.5) gives 2 and -98304
// gives -2. The 64-bit copy keeps the negation and the added half from overflowing.
int32_t Game_RoundFixed(int32_t value)
{
    const int64_t v = value;
    return (int32_t)(v >= 0 ? (v + 32768) >> 16 : -((-v + 32768) >> 16));
}

int32_t Game_RunTic(void)
{
    g_settings.cameraSprite = -1;
    Game_ClockAddTic(&g_lockClock);
    if (g_rtsPlayingTime > 0)
        g_rtsPlayingTime--;
    for (int32_t &t : g_userQuoteTime)
        if (t != 0)
        {
            // Counts down, but never from above the current setting: with 200 left and a setting
            // of 120, the next value is 120.
            t = t - 1 < g_settings.hud_messagetime ? t - 1 : g_settings.hud_messagetime;
            if (t == 0)
                g_redrawBorder = 1;
        }
    if (g_settings.cl_idplayers && Game_IsNetworkGame())
        identifyAimedPlayer();
    if (g_noticeTime > 0 && --g_noticeTime == 0)
    {
        g_redrawStatusBar = 1;
        g_redrawBorder = 1;
    }

    // Every player's input comes from the same FIFO row, so the read position may advance only
    // after this loop. The mask wraps it, which requires INPUT_FIFO_TICS to be a power of two.
    for (int32_t p = 0; p >= 0; p = g_playerListNext[p])
        if (g_player[p].input)
            memcpy(g_player[p].input, &g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][p], sizeof(InputRecord));
    g_inputReadPos++;
    Net_TakeQuitRecords();

    // Must precede all movement, as interpolation needs the values from before this tic.
    Interp_RefreshOldValues();
    Net_StoreSyncValues();
    g_moveThingsCount++;
    if (g_settings.demoMode == 1)
        Demo_RecordTic();
    else if (g_settings.demoMode == 2)
        Demo_RestoreAtRecordStep();
    g_everyOtherTime++;
    if (g_earthquakeTime > 0)
        g_earthquakeTime--;
    // The level's name fades out over the first tics of the level.
    if (g_levelTextTime > 0)
        g_levelTextTime--;

    // Read once, so a change of the setting later in the tic cannot leave some players moved and
    // others not.
    const bool paused = g_settings.pause != 0;
    if (!paused)
    {
        Game_NextSeed();
        // The upper half of the seed, 0 to 65535: seed 1 advances to 27584622, which draws 420.
        g_globalRandom = (int32_t)(g_randomSeed >> 16);
        World_MovePlayerDummies();
    }

    const bool teams = (Game_LiveTypeFlags() & 0x10000) != 0;
    for (int32_t p = 0; p >= 0; p = g_playerListNext[p])
    {
        PlayerState *ps = g_playerState[p];
        PlayerSlot &slot = g_player[p];
        if (!ps)
            continue;
        // The requested team is taken over in any game type, but only a team game also gibs the
        // player.
        if (slot.input && (slot.input->movement & INPUT_MOVE_TEAM_CHANGE))
        {
            ps->team = (uint8_t)slot.team;
            if (teams)
            {
                if (validSprite(ps->spriteIndex))
                    g_actor[ps->spriteIndex].hitTile = (int16_t)APLAYERTOP;
                Player_Gib(ps);
            }
        }
        // Repeated each tic after the team change, so a new team shows at once and no other colour
        // lasts.
        if (teams)
        {
            slot.colour = Game_TeamColour(ps->team);
            ps->colorPalette = (uint8_t)slot.colour;
        }
        if (validSprite(ps->spriteIndex) && spriteArray[ps->spriteIndex].palnum != 1)
            spriteTrackedSet(spriteArray[ps->spriteIndex].palnum, (uint8_t)slot.colour);
        Player_ProcessActionKeys(p);
        if (!paused)
        {
            Player_ProcessTic(p);
            Sector_CheckPlayerSector(p);
        }
    }

    if (!paused)
        G_MoveWorld();
    Net_ReplayPrediction();
    // Runs on every second tic, and during a pause as well.
    if ((g_everyOtherTime & 1) == 0)
    {
        Sector_AnimateWalls();
        Sector_UpdateCyclers();
    }
    if (Game_IsGt() && g_settings.demoMode == 0 && g_settings.playerCount <= 1 && g_torchCount > 0)
        Sector_FlickerTorches();
#if THORNVEL_GL
    Net_ReplicationTic();
#endif
    Net_LockstepTicDone();
    return 0;
}
