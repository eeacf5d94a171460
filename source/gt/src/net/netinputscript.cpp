// The lock-step game's test hook, set by the environment of a test run: scripted local inputs, the state hash of
// every tic and the count of console error lines into a log, a server that starts the game once its players are
// in, and a provoked loss of sync.
#include "netinput.h"

#include "changecount.h"
#include "game.h"
#include "gamestate.h"
#include "levelsetup.h"
#include "maprecords.h"
#include "netconnect.h"
#include "netcontrol.h"
#include "network.h"
#include "osd.h"
#include "actordata.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Lives for the program; filled once at start-up from the environment.
struct LockstepScript
{
    std::vector<InputRecord> inputs; // the local input of tic n is entry n; none past the end
    size_t next = 0;
    FILE *log = nullptr;
    std::string statePath;  // the first tic's state, part by part
    bool logFrames = false; // "frame <tic>" for every frame drawn
    bool logQuotes = false; // "quote <tic> <number>" for every quote the local player is shown
    int32_t quoteId = 0;    // the quote on show at the last tic, and its time left
    int32_t quoteTimer = 0;
    int32_t players = 0;     // the server starts the game once this many players are in
    int32_t logTics = 0;     // tics logged; the program ends 30 tics later
    int32_t nudgeTic = -1;   // the tic after which wall 0 moves by 1 on this machine
    int32_t optionsTic = -1; // 0: this player's options change before the game, n: after tic n
    bool optionsChanged = false;
    bool played = false;      // this machine ran a network game's tic
    int32_t voteTic = -1;     // after this tic the player calls a map vote (a client)
    bool voteYes = false;     // the player says yes to a vote another calls
    bool startLogged = false; // the players' starts are in the log
    bool voted = false;
    int32_t lastTic = 0;
    int32_t errorLines = 0; // the console's error lines already logged
    bool started = false;
    bool syncLogged = false;
    bool finished = false; // the last tic to run has run here
} ls;

int32_t number(const char *name, int32_t otherwise)
{
    const char *v = getenv(name);
    if (!v || !*v)
        return otherwise;
    char *end = nullptr;
    const long n = strtol(v, &end, 10);
    return end && *end == 0 && n >= -1 && n <= 1000000 ? (int32_t)n : otherwise;
}

// A server that left before its clients had run the last tics would strand them: it ends once they are gone.
void endWhenDone(void)
{
    if (!ls.finished)
        return;
    if (g_netServerHost)
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
            if (p != g_myPlayer && g_player[p].connected)
                return;
    if (ls.log)
        fclose(ls.log);
    ls.log = nullptr;
    // The server hears the client go at once rather than at its time-out, and the totals screen of a network
    // game's quit is not shown to no one.
    Net_CloseConnections();
    Game_Exit(" ");
}

// Other aim, auto-aim, switch, colour, team and weapon order than the defaults, sent as the menus send them.
void changeOptions(void)
{
    ls.optionsChanged = true;
    g_settings.in_aimmode = !g_settings.in_aimmode;
    g_settings.cl_autoaim = g_settings.cl_autoaim == 2 ? 0 : 2;
    g_settings.cl_weaponswitch ^= 3;
    g_settings.color = 9 + g_myPlayer;
    g_settings.team = (g_myPlayer + 1) & 3;
    for (int32_t i = 0; i < 10; i++)
        g_localWeaponOrder[i] = 9 - i;
    Net_SendPlayerOptions();
}

void scriptedInput(int32_t)
{
    if (ls.next < ls.inputs.size())
        g_localInput = ls.inputs[ls.next];
    ls.next++;
}

} // namespace

namespace
{

// The state the hash covers, part by part, with what drawing writes cleared; `part` sees each part's bytes in
// order.
template <typename Part> void forEachStatePart(Part part)
{
    part("seed", &g_randomSeed, sizeof(g_randomSeed));
    part("random", &g_globalRandom, sizeof(g_globalRandom));
    part("sectors", sectorArray, sizeof(Sector) * (size_t)sectorCount);
    part("walls", wallArray, sizeof(Wall) * (size_t)wallCount);
    part("sprites", spriteArray, sizeof(Sprite) * MAX_SPRITES);
    part("lists", &spriteLists, sizeof(spriteLists));
    static std::vector<ActorData> actors(MAX_SPRITES);
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        actors[i] = g_actor[i];
        actors[i].playerResetWord = 0; // written by drawing
    }
    part("actors", actors.data(), sizeof(ActorData) * MAX_SPRITES);
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
    {
        if (!g_playerState[p])
            continue;
        PlayerState ps = *g_playerState[p];
        ps.visibility = 0; // set by drawing the view
        // The quote on show: a kill's quote goes to the victim or the killer by who watches on this machine.
        ps.quoteId = ps.quoteTimer = 0;
        char name[16];
        snprintf(name, sizeof(name), "player%d", p);
        part(name, &ps, sizeof(ps));
    }
}

// The first tic's state, part by part, so that a test can say where two machines part ways.
void writeStateParts(const char *path)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return;
    forEachStatePart(
        [f](const char *name, const void *data, size_t size)
        {
            const uint32_t length = (uint32_t)size;
            fprintf(f, "%s", name);
            fputc(0, f);
            fwrite(&length, sizeof(length), 1, f);
            fwrite(data, 1, size, f);
        });
    fclose(f);
}

} // namespace

uint32_t Net_LockstepStateHash(void)
{
    uint32_t crc = 0;
    forEachStatePart([&crc](const char *, const void *data, size_t size) { crc = crc32OfBuffer(data, size, crc); });
    return crc;
}

void Net_InstallLockstepScript(void)
{
    if (const char *path = getenv("THORNVEL_LOCKSTEP_INPUT"))
    {
        if (FILE *f = fopen(path, "rb"))
        {
            InputRecord r;
            while (fread(&r, sizeof(r), 1, f) == 1)
                ls.inputs.push_back(r);
            fclose(f);
        }
    }
    if (const char *path = getenv("THORNVEL_LOCKSTEP_LOG"))
    {
        ls.log = fopen(path, "w");
        ls.statePath = std::string(path) + ".tic1";
    }
    ls.players = number("THORNVEL_LOCKSTEP_PLAYERS", 0);
    ls.logTics = number("THORNVEL_LOCKSTEP_TICS", 0);
    ls.nudgeTic = number("THORNVEL_LOCKSTEP_NUDGE", -1);
    ls.logFrames = number("THORNVEL_LOCKSTEP_FRAMES", 0) == 1;
    ls.logQuotes = number("THORNVEL_LOCKSTEP_QUOTES", 0) == 1;
    ls.optionsTic = number("THORNVEL_LOCKSTEP_OPTIONS", -1);
    ls.voteTic = number("THORNVEL_LOCKSTEP_VOTE", -1);
    ls.voteYes = number("THORNVEL_LOCKSTEP_VOTEYES", 0) != 0;
#if !THORNVEL_GL
    g_netPredictionEnabled = number("THORNVEL_LOCKSTEP_PREDICT", 1) != 0;
#endif
}

void Net_LockstepFrame(void)
{
    endWhenDone();
    // A client whose server went is back at the menu alone: it says so and ends.
    const PlayerState *own = g_playerState[g_myPlayer];
    if (ls.log && ls.played && !g_netServerHost && !g_netClientConnected && g_settings.playerCount == 1 &&
        !(own && (own->modeFlags & PLAYERMODE_GAME)))
    {
        fprintf(ls.log, "menu\n");
        ls.finished = true;
        endWhenDone();
    }
    // The controls' start-up puts in their own builder after this hook was read.
    if (!ls.inputs.empty())
        g_buildLocalInput = scriptedInput;
    // The prompt of another's vote is answered as F1 answers it.
    if (ls.voteYes && !ls.voted && g_voteInitiator >= 0 && g_voteInitiator != g_myPlayer)
    {
        ls.voted = true;
        Net_CastMapVote(1);
    }
    // Before the game: once others are there to hear it and a client holds its slot.
    if (ls.optionsTic == 0 && !ls.optionsChanged && !ls.started && g_settings.playerCount > 1 &&
        (g_netServerHost || g_myPlayer != 0) &&
        !(g_playerState[g_myPlayer] && (g_playerState[g_myPlayer]->modeFlags & PLAYERMODE_GAME)))
        changeOptions();
    if (ls.players <= 0 || ls.started || !g_netServerHost || g_numPlayers < ls.players)
        return;
    // Every player's options are in (its name comes with them), as when a host starts the game from the menu.
    for (int32_t p = 1; p < MAX_PLAYERS; p++)
        if (g_player[p].connected && !g_player[p].name[0])
            return;
    {
        ls.started = true;
        Net_AcceptNewGameMenu();
    }
}

void Net_LockstepFrameDrawn(void)
{
    if (!ls.log || !ls.logFrames)
        return;
    fprintf(ls.log, "frame %d\n", g_inputReadPos);
    fflush(ls.log);
}

void Net_LockstepTicDone(void)
{
    if (!ls.log)
        return;
    const int32_t tic = g_inputReadPos;
    ls.played |= g_settings.playerCount > 1;
    // A new game started by a vote counts its tics from the start again.
    if (tic < ls.lastTic)
        fprintf(ls.log, "new game\n");
    ls.lastTic = tic;
    if (tic <= ls.logTics)
        fprintf(ls.log, "%d %08x\n", tic, Net_LockstepStateHash());
    if (tic == 1 && !ls.statePath.empty())
        writeStateParts(ls.statePath.c_str());
    // A quote is new when it differs from the last tic's or its time starts again.
    if (const PlayerState *own = g_playerState[g_myPlayer]; ls.logQuotes && own)
    {
        if (own->quoteTimer > 0 && (own->quoteId != ls.quoteId || own->quoteTimer > ls.quoteTimer))
            fprintf(ls.log, "quote %d %d\n", tic, own->quoteId);
        ls.quoteId = own->quoteId;
        ls.quoteTimer = own->quoteTimer;
    }
#if !THORNVEL_GL
    for (int32_t i = 0; i < SYNC_CHECK_SLOTS && !ls.syncLogged; i++)
        if (g_netSync.failText[i][0])
        {
            fprintf(ls.log, "text %s\n", g_netSync.failText[i]);
            ls.syncLogged = true;
        }
#endif
    if (tic == ls.logTics)
        fprintf(ls.log, "self %d\n", g_myPlayer);
    // Where each player began: its sprite, that sprite's start and health, and its maximum health.
    if (!ls.startLogged && g_settings.playerCount > 1)
    {
        ls.startLogged = true;
        fprintf(ls.log, "starts %d\n", g_spawnPointCount);
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
            if (g_playerState[p] && g_player[p].connected)
            {
                const int32_t s = g_playerState[p]->spriteIndex;
                const bool valid = s >= 0 && s < MAX_SPRITES && p < g_spawnPointCount;
                fprintf(ls.log, "start %d sprite %d of player %d spawn %d %d health %d max %d\n", p, s,
                        valid ? spriteArray[s].vely : -1, valid ? g_spawnPoints[p].x : 0,
                        valid ? g_spawnPoints[p].y : 0, valid ? spriteArray[s].extra : 0, g_playerState[p]->maxHealth);
            }
    }
    if (tic == ls.logTics)
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
            if (g_playerState[p] && g_player[p].connected)
                fprintf(ls.log, "player %d at %d %d angle %d aim %d autoaim %d switch %d palette %d\n", p,
                        g_playerState[p]->position[0], g_playerState[p]->position[1], g_playerState[p]->angle >> 16,
                        g_playerState[p]->aimMode, g_playerState[p]->autoAim, g_playerState[p]->weaponSwitchMode,
                        g_playerState[p]->colorPalette);
    // Every console error line shows in the log as a new count.
    if (osdErrorLineCount() != ls.errorLines)
    {
        ls.errorLines = osdErrorLineCount();
        fprintf(ls.log, "console errors %d\n", ls.errorLines);
    }
    if (tic == ls.voteTic && !ls.voted)
    {
        ls.voted = true;
        Net_AcceptNewGameMenu();
    }
    if (tic == ls.optionsTic && !ls.optionsChanged)
        changeOptions();
    if (tic == ls.nudgeTic && wallCount > 0)
        wallTrackedSet(wallArray[0].x, wallArray[0].x + 1);
    fflush(ls.log);
    if (ls.logTics > 0 && tic >= ls.logTics + 30)
        ls.finished = true;
    endWhenDone();
}
