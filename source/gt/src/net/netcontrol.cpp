// The game-control packets: options, the new game, player options, the user map, map votes and taunts.
#include "netcontrol.h"

#if THORNVEL_GL
#include "netreplicate.h"
#endif

#include "baselayer.h"
#include "cache1d.h"
#include "funckeys.h"
#include "game.h"
#include "gamestate.h"
#include "levelentry.h"
#include "levels.h"
#include "netconnect.h"
#include "network.h"
#include "osd.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "screentext.h"
#include "soundvoices.h"
#include "util.h"
#include "view.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#if THORNVEL_GL
// Carries the control traffic by which the machines of a multiplayer game agree on player options,
// a user map, a map vote and the next game. Incoming packets pass through controlHook to
// Net_HandleControlPacket, which checks lengths, values and claimed senders; the receiving
// functions rely on those checks. Game options go from the menu settings into a NetGameOptions
// record, then into g_netHeldOptions, and become live in Net_ApplyOptionsAndStart. Player options
// that come during a game wait in ctl for that same call, so they must be sent before the new-game
// packet. Votes are counted on the server alone.
const NetControlTypes g_netControlTypes = {13, 14, 15, 16, 17, 18, 19, 20};
#else
// Each number is one lower than in the other branch, so both ends must be built the same way: 13
// is a taunt here but a new game there.
const NetControlTypes g_netControlTypes = {12, 13, 14, 15, 16, 17, 18, 19};
#endif

NetGameOptions g_netHeldOptions = {};
int32_t (*Net_EnterLevelHook)(int32_t mode) = Game_EnterLevel;
int32_t g_netStartupDone = 1;
int32_t g_netEnteringLevel = 0;
namespace
{
bool g_netPendingStart = false; // a new game held until the start-up is over
}

namespace
{

// Lives for the program; cleared by Net_ResetControl.
struct ControlState
{
    int32_t lastTaunt[MAX_PLAYERS] = {}; // totalclock ticks of each sender's last relayed taunt, chat
    int32_t lastChat[MAX_PLAYERS] = {};
    // Tells a real time from the initial 0. Without it a first taunt at tick 5 would look like one
    // sent 5 ticks after tick 0 and be refused.
    bool tauntSeen[MAX_PLAYERS] = {};
    bool chatSeen[MAX_PLAYERS] = {};
    // Option values that came during a game, per slot, for the next one: aim, auto-aim, switch, colour, team and
    // weapon order as packet 14 carries them.
    uint8_t heldValues[MAX_PLAYERS][5 + NET_WEAPON_ORDER_SIZE] = {};
    // Set while a slot's row in heldValues waits to be applied; cleared when the row is applied or
    // when newer values are taken directly.
    bool held[MAX_PLAYERS] = {};
} ctl;

constexpr int32_t TICKS_PER_TIC = 4;
constexpr int32_t TAUNT_COOL_DOWN_TICS = 7;

bool isServer()
{
    return g_netServerHost != nullptr;
}

// A machine with neither a host nor a connection is neither server nor client; Net_AbortMapVote
// has a separate branch for it.
bool isClient()
{
    return !isServer() && g_netClientConnected;
}

// Level entry counts as running too, because packets can arrive while the level loads, after the
// players' colours have been read.
bool gameRunning()
{
    const PlayerState *ps = g_playerState[g_myPlayer];
    return g_netEnteringLevel || (ps && (ps->modeFlags & PLAYERMODE_GAME));
}

void quote(const char *text)
{
    if (Net_UserQuoteHook)
        Net_UserQuoteHook(text);
}

// A name or text from another machine, printable only.
void plain(const char *in, char *out, size_t size)
{
    // Stops one short of size to leave room for the zero, so size must be at least 1. Bytes from
    // 0x80 up become '?' whether char is signed or not.
    size_t n = 0;
    for (; n + 1 < size && in[n]; n++)
        out[n] = (in[n] >= 0x20 && in[n] < 0x7F) ? in[n] : '?';
    out[n] = 0;
}

const char *slotName(int32_t index, char *out, size_t size)
{
    // An index outside the player table, such as the -1 of a cleared g_voteInitiator, gives an
    // empty name instead of reading past the array.
    plain(index >= 0 && index < MAX_PLAYERS ? g_player[index].name : "", out, size);
    return out;
}

// A client sends to the server, the server to every client (or the one peer).
void send(int32_t peer, bool chatChannel, const uint8_t *data, size_t length)
{
    const int32_t channel = chatChannel ? g_netProtocol.channelChat : g_netProtocol.channelControl;
    Net_SendControlPacket(peer, channel, data, length, !chatChannel);
}

bool voteOpen()
{
    // One of the three being set is enough. Net_CastMapVote clears the initiator alone, so the
    // level and episode still mark the vote as open after the local player has answered.
    return !(g_voteInitiator == -1 && g_voteVolume == -1 && g_voteLevel == -1);
}

// Throttles a sender: true when its last one was at least the interval ago (and records this one).
bool throttle(int32_t *last, bool *seen, int32_t sender, int32_t intervalTics)
{
    const int32_t now = totalclock.ticks;
    // A level entry restarts the clock: an earlier time than the last counts as long ago.
    if (seen[sender] && now >= last[sender] && now - last[sender] < intervalTics * TICKS_PER_TIC)
        return false;
    // Only an accepted packet moves the time, so repeated tries do not prolong the wait. For
    // taunts the interval is 7 * 4 = 28 ticks: after one at 100, another at 127 is refused and one
    // at 128 passes.
    seen[sender] = true;
    last[sender] = now;
    return true;
}

bool validIndex(uint8_t index)
{
    return index < MAX_PLAYERS;
}

// From a client every sender byte must be the sender; from the server any slot's index.
bool claimOk(uint8_t claimed, int32_t sender, bool fromServer)
{
    // The server passes on packets that other players began, so its claimed index need only be in
    // range, while a client may speak for its own slot alone.
    return fromServer ? validIndex(claimed) : claimed == sender;
}

// The name's terminator within the first NET_NAME_LENGTH + 1 bytes after the type; -1 when none.
int32_t terminatorAt(const uint8_t *packet, size_t length, size_t most)
{
    // Searches bytes 1 to most + 1. A full 31-byte name has its zero at byte 32 and gives 31; an
    // empty name has it at byte 1 and gives 0.
    for (size_t i = 1; i < length && i <= most + 1; i++)
        if (packet[i] == 0)
            return (int32_t)(i - 1);
    return -1;
}

bool playerOptionsValid(const uint8_t *packet, size_t length, int32_t sender, bool fromServer)
{
    const int32_t name = terminatorAt(packet, length, NET_NAME_LENGTH);
    // The type, the name, its zero, 15 value bytes and the slot index make name + 18 bytes, so
    // "Bob" needs exactly 21. The exact match makes the reads through v below stay inside the
    // packet.
    if (name < 0 || length != (size_t)name + 18)
        return false;
    // Skips the type and the name's zero. For "Bob" the values start at byte 5 and the slot index,
    // v[15], is byte 20.
    const uint8_t *v = packet + 2 + name;
    if (v[0] > 1 || v[1] > 2 || v[2] > 7 || v[4] > 3)
        return false;
    for (size_t i = 0; i < NET_WEAPON_ORDER_SIZE; i++)
        if (v[5 + i] > 9)
            return false;
    return claimOk(packet[length - 1], sender, fromServer);
}

bool userMapValid(const uint8_t *packet, size_t length, int32_t sender, bool fromServer)
{
    const int32_t name = terminatorAt(packet, length, NET_USER_MAP_LENGTH);
    // Type, name, zero and slot index: an empty name is valid and makes a 3-byte packet, which
    // clears the map on the receiver.
    return name >= 0 && length == (size_t)name + 3 && claimOk(packet[length - 1], sender, fromServer);
}

// Takes the 15 value bytes without the slot index behind them. The colour is kept in two places,
// the slot and the player record, and both must change together.
void applyOptionValues(int32_t index, const uint8_t *v)
{
    // A slot seen for the first time has no record yet.
    Player_Allocate(index);
    PlayerState *ps = g_playerState[index];
    PlayerSlot &slot = g_player[index];
    ps->aimMode = v[0];
    ps->autoAim = v[1];
    ps->weaponSwitchMode = v[2];
    slot.colour = v[3];
    ps->colorPalette = v[3];
    slot.team = v[4];
    memcpy(slot.weaponOrder, v + 5, NET_WEAPON_ORDER_SIZE);
}

void applyHeldOptions(void)
{
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        if (ctl.held[i])
        {
            // The row is used once; values left marked as held would be applied again at a later
            // start, over newer ones.
            ctl.held[i] = false;
            applyOptionValues(i, ctl.heldValues[i]);
        }
}

} // namespace

// ---- the game options ----

void Net_PackGameOptions(NetGameOptions *o, bool pending)
{
    // Fills neither type nor caller, so each sender sets those itself. The record's respawnWeapons
    // carries the settings' respawnItems, and its respawnItems carries respawnInventory;
    // Net_ApplyGameOptions undoes the same shift, so the two must be changed together.
    const GameSettings &s = g_settings;
    o->level = (int8_t)(pending ? s.menuLevel : s.level);
    o->episode = (int8_t)(pending ? s.menuEpisode : s.episode);
    o->skill = (int8_t)(pending ? s.menuSkill : s.skill);
    o->monstersOff = (int8_t)(pending ? s.menuMonstersOff : s.monstersOff);
    o->respawnMonsters = (int8_t)(pending ? s.menuRespawnMonsters : s.respawnMonsters);
    o->respawnWeapons = (int8_t)(pending ? s.menuRespawnItems : s.respawnItems);
    o->respawnItems = (int8_t)(pending ? s.menuRespawnInventory : s.respawnInventory);
    o->reserved = 0;
    o->friendlyFire = (int8_t)(pending ? s.menuFriendlyFire : s.friendlyFire);
    o->noExits = (int8_t)(pending ? s.menuNoExits : s.noExits);
    o->gameType = (int8_t)(pending ? s.menuGameType : s.gameType);
}

void Net_FillGameOptions(NetGameOptions *options)
{
    Net_PackGameOptions(options, true);
}

void Net_ApplyGameOptions(const NetGameOptions *o, bool pendingOnly)
{
    GameSettings &s = g_settings;
    // The menu value is always written and the live one only when a game starts. A vote thus
    // changes what is proposed without touching the game being played.
    auto put = [pendingOnly](int32_t &pending, int32_t &live, int8_t v)
    {
        pending = v;
        if (!pendingOnly)
            live = v;
    };
    put(s.menuLevel, s.level, o->level);
    put(s.menuEpisode, s.episode, o->episode);
    put(s.menuSkill, s.skill, o->skill);
    put(s.menuMonstersOff, s.monstersOff, o->monstersOff);
    put(s.menuRespawnMonsters, s.respawnMonsters, o->respawnMonsters);
    put(s.menuRespawnItems, s.respawnItems, o->respawnWeapons);
    put(s.menuRespawnInventory, s.respawnInventory, o->respawnItems);
    put(s.menuFriendlyFire, s.friendlyFire, o->friendlyFire);
    put(s.menuNoExits, s.noExits, o->noExits);
    put(s.menuGameType, s.gameType, o->gameType);
}

int32_t Net_GameOptionsValid(const NetGameOptions *o)
{
    // The ranges come first because episode and level form the index into g_levels on the next
    // line.
    if (o->episode < 0 || o->episode > 7 || o->level < 0 || o->level >= MAXLEVELS)
        return 0;
    const LevelRecord &l = g_levels[o->episode * MAXLEVELS + o->level];
    // A record with neither a name nor a file name is an undefined level and is refused.
    if (!l.name && !l.fileName)
        return 0;
    return o->skill >= 0 && o->skill < MAXSKILLS && o->gameType >= 0 && o->gameType < GAME_TYPE_COUNT;
}

void Net_SendGameSetup(bool pending, int32_t peer)
{
    // Zeroing the record leaves caller at 0, as a new-game packet needs, and Net_PackGameOptions
    // does not overwrite the type set next.
    NetGameOptions o = {};
    o.type = g_netControlTypes.newGame;
    Net_PackGameOptions(&o, pending);
    send(peer, false, (const uint8_t *)&o, sizeof(o));
}

void Net_ApplyOptionsAndStart(void)
{
    // Runs before the players are reset and the level is entered, so that the new game begins with
    // the options that came during the last one.
    applyHeldOptions();
    Net_ResetReadyCounts();
    // Follows the linked list of players from slot 0 and ends at a next index outside the table.
    for (int32_t i = 0; i >= 0 && i < MAX_PLAYERS; i = g_playerListNext[i])
    {
        Player_Allocate(i);
        Player_ResetWeapons(i);
        Player_ResetInventory(i);
    }
    // Has to precede Game_BeginNewGame, whose arguments are read from the live settings that this
    // call writes.
    Net_ApplyGameOptions(&g_netHeldOptions, false);
    Game_BeginNewGame(g_settings.episode, g_settings.level, g_settings.skill);
    // Set again so that the level is entered with the agreed game type, whatever Game_BeginNewGame
    // left in the live setting.
    g_settings.gameType = g_settings.menuGameType;
    // With no hook, or a non-zero result from it, there is no level to play and the game goes back
    // to the menu.
    if (!Net_EnterLevelHook || Net_EnterLevelHook(4) != 0)
        Game_EndToMenu();
}

void Net_ReceiveGameSetup(const uint8_t *packet, size_t length)
{
    if (length != sizeof(NetGameOptions))
        return;
    // Asked before the start, while the vote's level and episode are still set. A client that has
    // already voted also gets the message, since these two outlast its cleared initiator.
    if (voteOpen())
        quote("Vote Succeeded");
    // Copied before the start-up check because a held start has no packet left to read:
    // Net_StartPendingGame works from this record.
    memcpy(&g_netHeldOptions, packet, sizeof(g_netHeldOptions));
    // A client joining at start-up gets the running game before its tiles and scripts are in.
    if (!g_netStartupDone)
    {
        g_netPendingStart = true;
        return;
    }
    Net_ApplyOptionsAndStart();
#if THORNVEL_GL
    // The client is in the server's game: the server takes it in.
    Net_EnteredGame();
#endif
}

void Net_StartPendingGame(void)
{
    if (!g_netPendingStart || !g_netStartupDone)
        return;
    // Cleared before the start, since loading the level polls the network and a flag still set
    // could begin the same game a second time.
    g_netPendingStart = false;
    Net_ApplyOptionsAndStart();
#if THORNVEL_GL
    Net_EnteredGame();
#endif
}

// ---- player options ----

// This machine's own options into its player's record and slot.
void applyOwnOptions(void)
{
    // The record must exist before the pointer to it is read on the next line.
    Player_Allocate(g_myPlayer);
    PlayerState *ps = g_playerState[g_myPlayer];
    PlayerSlot &slot = g_player[g_myPlayer];
    ps->aimMode = (uint8_t)g_settings.in_aimmode;
    ps->autoAim = (uint8_t)g_settings.cl_autoaim;
    ps->weaponSwitchMode = (uint8_t)g_settings.cl_weaponswitch;
    slot.colour = (uint8_t)g_settings.color;
    ps->colorPalette = (uint8_t)g_settings.color;
    slot.team = (uint8_t)g_settings.team;
    for (size_t i = 0; i < NET_WEAPON_ORDER_SIZE; i++)
        slot.weaponOrder[i] = (uint8_t)g_localWeaponOrder[i];
}

void Net_SendPlayerOptions(void)
{
    PlayerSlot &slot = g_player[g_myPlayer];
    // Done before the player count is checked, so a player who is alone gets the name into the
    // slot as well.
    snprintf(slot.name, sizeof(slot.name), "%s", g_playerName);
    if (g_settings.playerCount <= 1)
        return;
    // The array starts as zeros, which supplies the name's terminator: only the name's own bytes
    // are copied in.
    uint8_t packet[NET_NAME_LENGTH + 18] = {g_netControlTypes.playerOptions};
    const size_t name = strnlen(slot.name, NET_NAME_LENGTH);
    memcpy(packet + 1, slot.name, name);
    uint8_t *v = packet + 2 + name;
    v[0] = (uint8_t)g_settings.in_aimmode;
    v[1] = (uint8_t)g_settings.cl_autoaim;
    v[2] = (uint8_t)g_settings.cl_weaponswitch;
    v[3] = (uint8_t)g_settings.color;
    v[4] = (uint8_t)g_settings.team;
    for (size_t i = 0; i < NET_WEAPON_ORDER_SIZE; i++)
        v[5 + i] = (uint8_t)g_localWeaponOrder[i];
    // The last byte of the packet, at name + 17, is the one that the receiver compares with the
    // sender.
    v[15] = (uint8_t)g_myPlayer;
    // While a game runs the others apply names only; the values wait for the next game here too.
    if (!gameRunning())
        applyOwnOptions();
    send(-1, false, packet, name + 18);
}

void Net_ReceivePlayerOptions(const uint8_t *packet, size_t length, int32_t index, bool fromServer)
{
    if (index < 0 || index >= MAX_PLAYERS)
        return;
    const int32_t name = terminatorAt(packet, length, NET_NAME_LENGTH);
    if (name < 0 || length != (size_t)name + 18)
        return;
    PlayerSlot &slot = g_player[index];
    memcpy(slot.name, packet + 1, (size_t)name);
    // The name takes effect at once, even during a game; only the values below can be put off.
    slot.name[name] = 0;
    // A client learns from the server's packets which slots are in use; the server does not mark a
    // slot as connected here.
    if (fromServer)
        slot.connected = 1;
    const uint8_t *v = packet + 2 + name;
    // The running game reads these values each tic: they wait for the next game's start, where every machine
    // takes them (the server's options of every player come just before its new-game packet, which a client
    // may get while still in the last game).
    if (gameRunning())
    {
        memcpy(ctl.heldValues[index], v, sizeof(ctl.heldValues[index]));
        ctl.held[index] = true;
        return;
    }
    // Drops older waiting values, which would otherwise replace these newer ones at the next
    // start.
    ctl.held[index] = false;
    applyOptionValues(index, v);
}

void Net_SendAllPlayerOptions(void)
{
    // The server's own options of the coming game, changed in the last one or not, and those its clients sent
    // during the last one.
    if (isServer())
    {
        // The order matters for the server's own slot: its current settings go in last and win
        // over anything held for it.
        applyHeldOptions();
        applyOwnOptions();
    }
    for (int32_t i = 0; i >= 0 && i < MAX_PLAYERS; i = g_playerListNext[i])
    {
        const PlayerSlot &slot = g_player[i];
        const PlayerState *ps = g_playerState[i];
        // Slot 0 is sent without the connected mark, but a slot with no player record is skipped
        // because the values are read from it.
        if (!ps || (i != 0 && !slot.connected))
            continue;
        uint8_t packet[NET_NAME_LENGTH + 18] = {g_netControlTypes.playerOptions};
        const size_t name = strnlen(slot.name, NET_NAME_LENGTH);
        memcpy(packet + 1, slot.name, name);
        uint8_t *v = packet + 2 + name;
        v[0] = ps->aimMode;
        v[1] = ps->autoAim;
        v[2] = ps->weaponSwitchMode;
        v[3] = (uint8_t)slot.colour;
        v[4] = (uint8_t)slot.team;
        memcpy(v + 5, slot.weaponOrder, NET_WEAPON_ORDER_SIZE);
        v[15] = (uint8_t)i;
        send(-1, false, packet, name + 18);
    }
}

// ---- the user map ----

int32_t Net_UserMapNameAllowed(const char *name)
{
    const size_t n = strlen(name);
    // Five characters is the shortest name with something before the ending, as in "a.map". The
    // ending may be in either case.
    if (n < 5 || strcasecmp(name + n - 4, ".map") != 0)
        return 0;
    // Refuses absolute paths, and a colon anywhere, which also covers drive letters.
    if (name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
        return 0;
    // The cast keeps bytes from 0x80 up allowed; as signed chars they would be negative and count
    // as control bytes.
    for (size_t i = 0; i < n; i++)
        if ((uint8_t)name[i] < 0x20 || name[i] == 0x7F)
            return 0;
    // ".." as a whole component, with either separator.
    for (size_t i = 0; i + 1 < n; i++)
        if (name[i] == '.' && name[i + 1] == '.' && (i == 0 || name[i - 1] == '/' || name[i - 1] == '\\') &&
            (i + 2 == n || name[i + 2] == '/' || name[i + 2] == '\\'))
            return 0;
    // Reached by names whose dots are only part of a component: "a..b.map" passes, while
    // "x/../y.map" is stopped at its second component.
    return 1;
}

void Net_ShareUserMap(void)
{
    if (g_settings.playerCount > 1)
        Net_SendUserMap();
}

void Net_SendUserMap(void)
{
    pathNormalize(g_bootMapName, 0);
    uint8_t packet[NET_USER_MAP_LENGTH + 3] = {g_netControlTypes.userMap};
    // Longer names are cut at 255 bytes, and an empty one is sent too, telling the others that
    // there is no user map.
    const size_t n = strnlen(g_bootMapName, NET_USER_MAP_LENGTH);
    memcpy(packet + 1, g_bootMapName, n);
    packet[2 + n] = (uint8_t)g_myPlayer;
    send(-1, false, packet, n + 3);
}

void Net_ReceiveUserMap(const uint8_t *packet, size_t length)
{
    const int32_t n = terminatorAt(packet, length, NET_USER_MAP_LENGTH);
    if (n < 0 || length != (size_t)n + 3)
        return;
    memcpy(g_bootMapName, packet + 1, (size_t)n);
    g_bootMapName[n] = 0;
    // The name is normalized before it is checked, so the check sees the form that will be opened.
    // An empty name skips both.
    if (g_bootMapName[0] && (pathNormalize(g_bootMapName, 0) != 0 || !Net_UserMapNameAllowed(g_bootMapName)))
        g_bootMapName[0] = 0;
    if (g_bootMapName[0])
    {
        // Opened just to learn whether this machine has the map; the handle is closed again below.
        const GroupHandle h = groupFileOpen(g_bootMapName, 0);
        if (h < 0)
        {
            // Cleared before the reply, so the packet carries an empty name. A receiver of an
            // empty name does not open or answer anything, so the exchange ends there.
            g_bootMapName[0] = 0;
            if (g_settings.playerCount > 1)
                Net_SendUserMap();
        }
        else
            groupFileClose(h);
    }
    if (g_settings.menuLevel == 7 && g_settings.menuEpisode == 0 && !g_bootMapName[0])
        g_settings.menuLevel = 0;
}

// ---- map votes ----

int32_t Net_VotesNeeded(int32_t players)
{
    // Half the players, rounded up: 3 need 2, 4 need 2 and 5 need 3. For two players the formula
    // would give 1 and the caller's own yes would decide, hence the exception.
    return players == 2 ? 2 : (players + 1) / 2;
}

void Net_RequestMapVote(void)
{
    // The server does not ask for votes; Net_AcceptNewGameMenu starts its game directly.
    if (!isClient())
        return;
    g_voteInitiator = g_myPlayer;
    NetGameOptions o = {};
    Net_FillGameOptions(&o);
    o.type = g_netControlTypes.mapVote;
    o.caller = (uint8_t)g_myPlayer;
    send(-1, false, (const uint8_t *)&o, sizeof(o));
}

void Net_ReceiveMapVote(const uint8_t *packet, size_t length)
{
    if (length != sizeof(NetGameOptions))
        return;
    // Net_TallyMapVotes starts the game from this record if the vote passes, so it has to last
    // until then.
    memcpy(&g_netHeldOptions, packet, sizeof(g_netHeldOptions));
    // Goes into the menu settings only. The server later packs its new-game packet from these, so
    // clients are sent the options that were voted on.
    Net_ApplyGameOptions(&g_netHeldOptions, true);
    g_voteInitiator = g_netHeldOptions.caller;
    g_voteLevel = g_netHeldOptions.level;
    g_voteVolume = g_netHeldOptions.episode;
    char name[32], title[64], text[192];
    // The length is all that is checked here; the index is in range because
    // Net_HandleControlPacket has validated the episode and level.
    const LevelRecord &l = g_levels[g_voteVolume * MAXLEVELS + g_voteLevel];
    plain(l.name ? l.name : "", title, sizeof(title));
    snprintf(text, sizeof(text), "%s^00 has called a vote to change map to %s (E%dL%d)",
             slotName(g_voteInitiator, name, sizeof(name)), title, g_voteVolume + 1, g_voteLevel + 1);
    quote(text);
    quote("Press F1 to Accept, F2 to Decline");
    for (PlayerSlot &s : g_player)
        s.vote = s.voteCast = 0;
    // Calling a vote counts as a yes, set after the loop has wiped the previous vote's answers.
    g_player[g_voteInitiator].vote = 1;
    g_player[g_voteInitiator].voteCast = 1;
}

void Net_CastMapVote(int32_t choice)
{
    // Ends the question for this player while the level and episode stay set, so voteOpen still
    // holds until the result comes.
    g_voteInitiator = -1;
    PlayerSlot &me = g_player[g_myPlayer];
    me.voteCast = 1;
    me.vote = choice ? 1 : 0;
    // The slot index stands in bytes 1 and 3, and the server checks both against the sending
    // client.
    const uint8_t packet[NET_VOTE_CAST_SIZE] = {g_netControlTypes.voteCast, (uint8_t)g_myPlayer, me.vote,
                                                (uint8_t)g_myPlayer};
    send(-1, false, packet, sizeof(packet));
    Net_TallyMapVotes();
}

void Net_ReceiveVoteCast(const uint8_t *packet, size_t length)
{
    if (length != NET_VOTE_CAST_SIZE || !validIndex(packet[1]))
        return;
    PlayerSlot &voter = g_player[packet[1]];
    if (g_voteInitiator == g_myPlayer && !voter.voteCast)
    {
        char name[32], text[64];
        snprintf(text, sizeof(text), "Confirmed vote from %s", slotName(packet[1], name, sizeof(name)));
        quote(text);
    }
    if (!isServer())
        return;
    // Stored per slot, so a player who votes again replaces the earlier answer and is not counted
    // twice.
    voter.voteCast = 1;
    voter.vote = packet[2];
    Net_TallyMapVotes();
}

void Net_TallyMapVotes(void)
{
    // Net_CastMapVote calls this on clients as well, where it does nothing.
    if (!isServer() || g_settings.playerCount < 2)
        return;
    const int32_t needed = Net_VotesNeeded(g_settings.playerCount);
    int32_t yes = 0, no = 0;
    for (const PlayerSlot &s : g_player)
        if (s.voteCast)
            (s.vote ? yes : no)++;
    // With four players two votes are enough either way, so whichever side gets there first
    // decides.
    if (yes >= needed)
    {
        for (PlayerSlot &s : g_player)
            s.vote = s.voteCast = 0;
        // Must go out before the new-game packet: a client still in the last game holds these
        // values and applies them when that packet starts the next.
        Net_SendAllPlayerOptions();
        Net_SendGameSetup(true, -1);
        Net_ApplyOptionsAndStart();
    }
    else if (no >= needed || yes + no == g_settings.playerCount)
        Net_AbortMapVote(true);
}

void Net_AbortMapVote(bool failed)
{
    if (isClient())
    {
        // Only the player who called the vote can withdraw it.
        if (g_voteInitiator != g_myPlayer)
            return;
        const uint8_t packet[NET_VOTE_CANCEL_SIZE] = {g_netControlTypes.voteCancel, (uint8_t)g_voteInitiator};
        send(-1, false, packet, sizeof(packet));
        g_voteInitiator = -1;
    }
    else if (isServer())
    {
        // Tells receivers how the vote ended. After a lost vote it is the server's own slot, which
        // does not match a client's call, so that caller is shown "Vote Failed". After a
        // withdrawal it is the caller, and the others read that the vote was canceled. It must be
        // taken before the initiator is cleared.
        const uint8_t named = (uint8_t)(failed ? g_myPlayer : g_voteInitiator);
        g_voteInitiator = -1;
        for (PlayerSlot &s : g_player)
            s.vote = s.voteCast = 0;
        const uint8_t packet[NET_VOTE_CANCEL_SIZE] = {g_netControlTypes.voteCancel, named};
        send(-1, false, packet, sizeof(packet));
    }
    else
        g_voteInitiator = -1;
}

void Net_ReceiveVoteCancel(const uint8_t *packet, size_t length)
{
    if (length != NET_VOTE_CANCEL_SIZE || !voteOpen())
        return;
    // A match means the caller withdrew the vote; a different index means that the server ended
    // it.
    if (packet[1] == g_voteInitiator)
    {
        if (g_voteInitiator == g_myPlayer)
            quote("Vote Failed");
        else
        {
            char name[32], text[64];
            snprintf(text, sizeof(text), "%s^00 has canceled the vote", slotName(g_voteInitiator, name, sizeof(name)));
            quote(text);
        }
    }
    else
    {
        if (g_voteInitiator != g_myPlayer)
            return;
        quote("Vote Failed");
    }
    // Runs before the initiator is cleared below, because Net_AbortMapVote puts it in the packet
    // for the clients.
    if (isServer())
        Net_AbortMapVote(false);
    g_voteInitiator = -1;
}

// ---- taunts ----

void Net_SendTaunt(int32_t taunt)
{
    if (taunt < 1 || taunt > NET_TAUNT_COUNT)
        return;
    const uint8_t packet[NET_TAUNT_SIZE] = {g_netControlTypes.taunt, (uint8_t)taunt, (uint8_t)g_myPlayer};
    send(-1, true, packet, sizeof(packet));
}

// ---- the dispatcher ----

int32_t Net_HandleControlPacket(const uint8_t *p, size_t length, int32_t sender, bool fromServer)
{
    // Rejects empty input before the type byte is read, and a sender out of range before it
    // indexes the throttle tables.
    if (!p || length == 0 || sender < 0 || sender >= MAX_PLAYERS)
        return 0;
    const NetControlTypes &t = g_netControlTypes;
    const uint8_t type = p[0];
    if (type == t.newGame)
    {
        // The server's alone.
        if (!fromServer || length != sizeof(NetGameOptions))
            return 0;
        NetGameOptions o;
        memcpy(&o, p, sizeof(o));
        // Checked in a local copy, so a refused packet leaves g_netHeldOptions and any vote in it
        // unchanged.
        if (!Net_GameOptionsValid(&o))
            return 0;
        Net_ReceiveGameSetup(p, length);
        return 1;
    }
    if (type == t.taunt)
    {
        if (length != NET_TAUNT_SIZE || p[1] < 1 || p[1] > NET_TAUNT_COUNT || !claimOk(p[2], sender, fromServer))
            return 0;
        // Comes after the format checks, so a malformed taunt does not use up the sender's
        // interval. Packets from the server are not throttled.
        if (!fromServer && !throttle(ctl.lastTaunt, ctl.tauntSeen, sender, TAUNT_COOL_DOWN_TICS))
            return 0;
        if (g_functionKeyHooks.playTaunt)
            g_functionKeyHooks.playTaunt(p[1], 0);
        return 1;
    }
    if (type == t.playerOptions)
    {
        if (!playerOptionsValid(p, length, sender, fromServer))
            return 0;
        // Passes the index inside the packet, not sender: when the server sends, the options may
        // belong to any player.
        Net_ReceivePlayerOptions(p, length, p[length - 1], fromServer);
        return 1;
    }
    if (type == t.chat)
    {
        // Three bytes are the type, at least one byte of text and the closing slot index.
        if (length < 3 || !claimOk(p[length - 1], sender, fromServer))
            return 0;
        if (!fromServer && !throttle(ctl.lastChat, ctl.chatSeen, sender, NET_CHAT_INTERVAL_TICS))
            return 0;
        Net_ReceiveChat(p, length, p[length - 1]);
        return 1;
    }
    if (type == t.userMap)
    {
        if (!userMapValid(p, length, sender, fromServer))
            return 0;
        Net_ReceiveUserMap(p, length);
        return 1;
    }
    if (type == t.voteCast)
    {
        // The second index in byte 3 is compared for clients only; from the server byte 1 alone
        // names the voter.
        if (length != NET_VOTE_CAST_SIZE || !claimOk(p[1], sender, fromServer) || p[2] > 1 ||
            (!fromServer && p[3] != sender))
            return 0;
        Net_ReceiveVoteCast(p, length);
        return 1;
    }
    if (type == t.mapVote)
    {
        if (length != sizeof(NetGameOptions) || !claimOk(p[1], sender, fromServer))
            return 0;
        NetGameOptions o;
        memcpy(&o, p, sizeof(o));
        if (!Net_GameOptionsValid(&o))
            return 0;
        Net_ReceiveMapVote(p, length);
        return 1;
    }
    if (type == t.voteCancel)
    {
        if (length != NET_VOTE_CANCEL_SIZE || !claimOk(p[1], sender, fromServer))
            return 0;
        Net_ReceiveVoteCancel(p, length);
        return 1;
    }
    return 0;
}

void Net_AcceptNewGameMenu(void)
{
    if (isServer())
    {
        // The server starts from this record while the clients start from the packet below; both
        // are filled from the same menu settings.
        Net_FillGameOptions(&g_netHeldOptions);
        g_netHeldOptions.type = g_netControlTypes.newGame;
        g_netHeldOptions.caller = 0;
        Net_SendAllPlayerOptions();
        Net_SendGameSetup(true, -1);
        Net_ApplyOptionsAndStart();
    }
    else if (isClient() && !voteOpen())
        Net_RequestMapVote();
}

void Net_ResetControl(void)
{
    ctl = ControlState{};
    g_netHeldOptions = NetGameOptions{};
    // All three have to be -1 for voteOpen to report that there is no vote.
    g_voteInitiator = g_voteVolume = g_voteLevel = -1;
    for (PlayerSlot &s : g_player)
        s.vote = s.voteCast = 0;
    g_chatRecipient = -1;
    g_chatLine[0] = 0;
}

namespace
{

int32_t controlHook(const uint8_t *packet, size_t length, int32_t sender, bool fromServer)
{
    return Net_HandleControlPacket(packet, length, sender, fromServer);
}

void castVoteHook(int32_t yes)
{
    Net_CastMapVote(yes);
}

// The function keys' taunts and macros: each goes out as its own packet.
void sendPacketHook(const uint8_t *data, int32_t size, int32_t)
{
    // The size is signed, and a negative one would turn into a huge length in the cast below.
    if (size <= 0)
        return;
    send(-1, true, data, (size_t)size);
}

void clearTypedLine(void)
{
    g_chatLine[0] = 0;
}

struct LabelRow
{
    const char *label;
    int32_t sound;
};
const LabelRow labels[] = {{"BRAX_GETWEAPON2", 107}, {"GENERIC_AMBIENCE17", 177}, {"EXITMENUSOUND", 243}};

void playLabel(const char *label)
{
    // Labels must match exactly; one that is not in the table plays nothing.
    for (const LabelRow &r : labels)
        if (!strcmp(r.label, label))
            S_PlayGlobalSound(r.sound);
}

} // namespace

void Net_InstallControl(void)
{
    // This and the function-key entries are replaced on every call, while the quote and sound
    // hooks are filled only if empty, so ones installed earlier stay.
    Net_ControlPacketHook = controlHook;
    if (!Net_UserQuoteHook)
        Net_UserQuoteHook = Text_PushUserQuote;
    if (!Net_PlaySoundHook)
        Net_PlaySoundHook = playLabel;
    g_functionKeyHooks.castMapVote = castVoteHook;
    g_functionKeyHooks.sendPacket = sendPacketHook;
    g_functionKeyHooks.clearTypingBuffer = clearTypedLine;
}
