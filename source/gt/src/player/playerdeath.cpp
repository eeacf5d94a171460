// The first tic of a dead player: the death view, what a living player runs stopped, and the credit for the kill.
#include "playerdeath.h"
#include "playerlogic.h"

#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "network.h"
#if THORNVEL_GL
#include "netreplicate.h"
#endif

#include "actordata.h"
#include "conscript.h"
#include "gametiles.h"
#include "tilelabels.h"

#include "screentext.h"
#include "sounddevice.h"
#include "sounds.h"
#include "spritesound.h"

#include "changecount.h"
#include "maprecords.h"
#include "mixer.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr int32_t OBITUARY_QUOTES = 16256;
constexpr int32_t SUICIDE_QUOTES = 16352;

bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

// The slot's name as a terminated text: the record holds 32 bytes that need not end in a NUL.
void nameOf(int32_t player, char (&out)[33])
{
    memcpy(out, g_player[player].name, 32);
    out[32] = 0;
}

// One draw chooses one of the count texts from the first quote on; null when there are none (the draw is taken
// all the same, so every peer stays in step).
const char *randomText(int32_t first, int32_t count)
{
    const int32_t r = (int32_t)(Game_NextSeed() >> 16);
    if (count <= 0)
        return nullptr;
    const int32_t slot = first + r % count;
    return slot >= 0 && slot < MAXQUOTES ? g_quotes[slot] : nullptr;
}

void pushMessage(const char *text)
{
    if (text && g_settings.cl_obituaries)
        Text_PushUserQuote(text);
}

// Rewrites one of the kill quotes with a name and shows it to the player.
void showKillQuote(int32_t quote, const char *format, const char *name, PlayerState *to)
{
    if (!g_quotes[quote])
        Con_NewQuoteBuffer(quote);
    if (!g_quotes[quote])
        return;
    const char *names[1] = {name};
    Player_FormatNames(g_quotes[quote], MAXQUOTELEN, format, names, 1);
    Text_ShowQuote(quote, to);
}

void creditKill(int32_t player, PlayerState *ps)
{
    int32_t k = ps->lastAttackerPlayer;
    // The killer's number came with the hit: one outside the game counts as a death by the player's own hand.
    if (k >= MAX_PLAYERS || !g_playerState[k])
        k = player;
    char name[33];
    nameOf(player, name);
    char message[USER_QUOTE_LENGTH];
    const int16_t hitTile = g_actor[ps->spriteIndex].hitTile;
    if (k == player)
    {
        const char *text = message;
        if (hitTile == APLAYERTOP)
            snprintf(message, sizeof(message), "^02%s^02 switched to team %d", name, ps->team + 1);
        else
        {
            ps->selfFrags++;
            const int32_t a = ps->lastAttacker;
            if (a != -1 && validSprite(a) && spriteArray[a].picnum >= 0 && spriteArray[a].picnum < GAME_TILE_COUNT &&
                (g_tile[spriteArray[a].picnum].flags & TILEFLAG_ENEMY_MASK))
            {
                const char *format = randomText(OBITUARY_QUOTES, g_numObituaries);
                const char *names[2] = {"A monster", name};
                if (format)
                    Player_FormatNames(message, sizeof(message), format, names, 2);
                else
                    text = nullptr;
            }
            else if (hitTile == NUKEBUTTON)
                snprintf(message, sizeof(message), "^02%s^02 tried to leave", name);
            else
            {
                const char *format = randomText(SUICIDE_QUOTES, g_numSelfObituaries);
                const char *names[1] = {name};
                if (format)
                    Player_FormatNames(message, sizeof(message), format, names, 1);
                else
                    text = nullptr;
            }
        }
        pushMessage(text);
        return;
    }
    PlayerState *killer = g_playerState[k];
    char killerName[33];
    nameOf(k, killerName);
    if ((Game_LiveTypeFlags() & 0x10000) && killer->team == ps->team)
        killer->selfFrags++;
    else
    {
        killer->frags++;
        g_player[k].frags[player]++;
        g_player[player].frags[player]++;
    }
    if (player == g_viewPlayer)
        showKillQuote(115, "Killed by %s", killerName, ps);
    else
        showKillQuote(116, "Killed %s", name, killer);
    const char *format = randomText(OBITUARY_QUOTES, g_numObituaries);
    if (!format)
        return;
    const char *names[2] = {killerName, name};
    Player_FormatNames(message, sizeof(message), format, names, 2);
    pushMessage(message);
}

} // namespace

size_t Player_FormatNames(char *out, size_t size, const char *format, const char *const *names, int32_t count)
{
    if (!out || size == 0)
        return 0;
    size_t n = 0;
    int32_t next = 0;
    auto put = [&](char c)
    {
        if (n + 1 < size)
            out[n++] = c;
    };
    for (const char *p = format ? format : ""; *p; p++)
    {
        if (p[0] == '%' && p[1] == 's')
        {
            const char *name = next < count && names[next] ? names[next] : "";
            next++;
            for (; *name; name++)
                put(*name);
            p++;
            continue;
        }
        put(*p);
    }
    out[n] = 0;
    return n;
}

void Player_ProcessDeath(int32_t player)
{
    PlayerState *ps = player >= 0 && player < MAX_PLAYERS ? g_playerState[player] : nullptr;
    if (!ps || !validSprite(ps->spriteIndex))
        return;
    Sprite &s = spriteArray[ps->spriteIndex];
    const bool frozen = s.palnum == 1;
    // 1: the death view rises and starts on a random roll.
    if (!frozen)
    {
        ps->flash[0] = 63;
        ps->flash[1] = ps->flash[2] = 0;
        ps->flash[3] = 63;
        ps->position[2] -= 4096;
        spriteTrackedSubInt(&s.z, 4096);
#if THORNVEL_GL
        Net_DeathBeforeDraw();
#endif
        const int32_t first = (int32_t)(Game_NextSeed() >> 16);
        const int32_t second = (int32_t)(Game_NextSeed() >> 16);
        ps->deadCounter = (int16_t)(((first & 255) - (second << 10)) & 2047);
        if (ps->deadCounter == 0)
            ps->deadCounter = 1;
#if THORNVEL_GL
        Net_DeathAfterDraw(player);
#endif
    }
    // 2
    ps->jetpackOn = 0;
    ps->decoySprite = -1;
    if (!Game_IsGt())
        S_StopSpriteSound(BRAX_JETPACK_IDLE, ps->spriteIndex);
    // 3
    if (ps->screamVoice > 0)
    {
        if (MV_StopVoiceByHandle(ps->screamVoice))
            g_musicRestart = 2;
        S_Cleanup();
        ps->screamVoice = -1;
    }
    // 4: the body shows in the death view.
    if (!frozen && !(s.cstat & 0x8000))
        spriteTrackedSet(s.cstat, 0);
    if (g_numPlayers <= 1 && !Game_IsNetworkGame())
        return;
    if (frozen && !(s.cstat & 0x8000))
        return;
    // 5 and 6
    creditKill(player, ps);
    ps->lastAttackerPlayer = (uint8_t)player;
    g_redrawBorder = 1;
}
