// The game-control packets: the game options, the new game, player options, the user map, map votes, taunts
// and chat.
#pragma once

#include <cstddef>
#include <cstdint>

// The game-options record of the new-game and map-vote packets.
struct NetGameOptions
{
    uint8_t type;   // the new-game or the map-vote packet
    uint8_t caller; // map vote: the player who calls it; new game: 0
    int8_t level;
    int8_t episode;
    int8_t skill;
    int8_t monstersOff;
    int8_t respawnMonsters;
    int8_t respawnWeapons;
    int8_t respawnItems;
    uint8_t reserved;
    int8_t friendlyFire;
    int8_t noExits; // map exits off: in multiplayer the level-end button kills whoever presses it
    int8_t gameType;
};
static_assert(sizeof(NetGameOptions) == 13, "the game options travel as 13 bytes");

// The control packet numbers of the program form.
struct NetControlTypes
{
    uint8_t newGame, taunt, playerOptions, chat, userMap, voteCast, mapVote, voteCancel;
};
extern const NetControlTypes g_netControlTypes;

constexpr size_t NET_NAME_LENGTH = 31;
constexpr size_t NET_USER_MAP_LENGTH = 255;
constexpr size_t NET_WEAPON_ORDER_SIZE = 10;
constexpr size_t NET_TAUNT_SIZE = 3;
constexpr size_t NET_VOTE_CAST_SIZE = 4;
constexpr size_t NET_VOTE_CANCEL_SIZE = 2;
constexpr size_t NET_CHAT_TEXT_LENGTH = 120;
constexpr int32_t NET_TAUNT_COUNT = 10;
// The server relays one chat line per sender in this many tics.
constexpr int32_t NET_CHAT_INTERVAL_TICS = 8;

// The options proposed or about to start.
extern NetGameOptions g_netHeldOptions;

void Net_FillGameOptions(NetGameOptions *options);
void Net_PackGameOptions(NetGameOptions *options, bool pending);
void Net_ApplyGameOptions(const NetGameOptions *options, bool pendingOnly);
// 1 when the options name a defined level, a skill and a game type.
int32_t Net_GameOptionsValid(const NetGameOptions *options);
// To the peer, or to every client for -1.
void Net_SendGameSetup(bool pending, int32_t peer);
void Net_ApplyOptionsAndStart(void);
// The level entry of a started game (Game_EnterLevel; tests put in their own).
extern int32_t (*Net_EnterLevelHook)(int32_t mode);
void Net_ReceiveGameSetup(const uint8_t *packet, size_t length);
// 0 while the program starts up (from app_main to the main loop): a new game that arrives then is held, and the
// first network poll after it starts it.
extern int32_t g_netStartupDone;
// 1 while a level is entered (Game_EnterLevel): its loading polls the network after the players took their
// colours, so player options that come then wait for the next game like those that come while it runs.
extern int32_t g_netEnteringLevel;
void Net_StartPendingGame(void);

void Net_ReceivePlayerOptions(const uint8_t *packet, size_t length, int32_t index, bool fromServer);
// Sends every in-game player's options as the server holds them (before a new game).
void Net_SendAllPlayerOptions(void);

void Net_ShareUserMap(void);
void Net_SendUserMap(void);
void Net_ReceiveUserMap(const uint8_t *packet, size_t length);
// 1 when a user map name may be opened: relative, ending ".map", no "..", no control bytes.
int32_t Net_UserMapNameAllowed(const char *name);

void Net_RequestMapVote(void);
void Net_ReceiveMapVote(const uint8_t *packet, size_t length);
void Net_CastMapVote(int32_t choice);
void Net_ReceiveVoteCast(const uint8_t *packet, size_t length);
void Net_TallyMapVotes(void);
void Net_AbortMapVote(bool failed);
void Net_ReceiveVoteCancel(const uint8_t *packet, size_t length);
// The yes or no votes a vote needs with this many players.
int32_t Net_VotesNeeded(int32_t players);

// Sends a taunt to the others.
void Net_SendTaunt(int32_t taunt);

// Checks the packet (its length, its values and, from a client, that every sender byte is the sender) and
// handles it: 1 when taken (and the server may relay it), 0 when dropped.
int32_t Net_HandleControlPacket(const uint8_t *packet, size_t length, int32_t sender, bool fromServer);
// The multiplayer new-game menu's accept: the server starts the game, a client calls a vote.
void Net_AcceptNewGameMenu(void);
// Puts the control handler and the function keys' entries in place.
void Net_InstallControl(void);
// Forgets the vote, the held options and the cool-downs (a new connection, a test).
void Net_ResetControl(void);

// ---- chat ----
// The recipient: -1 not chosen yet, the in-game count or more all players, 0 and up one player.
extern int32_t g_chatRecipient;
extern char g_chatLine[NET_CHAT_TEXT_LENGTH + 1];
// The local player's mode bit while it chooses the recipient.
constexpr uint8_t PLAYERMODE_CHOOSE = 0x40;
// Per frame while the local player types.
void Net_ChatInput(void);
// Sends a line (macro or typed) to all and shows it locally.
void Net_SendChatLine(const char *line);
void Net_ReceiveChat(const uint8_t *packet, size_t length, int32_t sender);
// The line as the receivers show it: cut at the first control byte, the sender's name in front unless it
// starts with it.
void Net_AttributeChat(const uint8_t *text, size_t length, int32_t sender, char *out, size_t size);
