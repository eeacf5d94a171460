// The sync checks of the lock-step game, their comparison with the master's and its display, and client prediction.
#include "netinput.h"

#include "actorphysics.h"
#include "collision.h"
#include "gamestate.h"
#include "gametic.h"
#include "mainloop.h"
#include "maprecords.h"
#include "network.h"
#include "render2d.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each machine's check bytes go through a player's syncFifo. Net_StoreSyncValues fills the local
// slot, Net_WriteSyncBytes drains it for sending, Net_ReadSyncBytes appends received tics to the
// sender's slot and runs the comparison, and Net_ShowOutOfSync draws the flags that raises. This
// struct holds the cursors and flags shared by these steps.
NetSyncState g_netSync;
NetPrediction g_netPrediction;
// At 0, Net_PredictOneTic leaves the predicted state unmoved but still records history and
// advances g_predictionPos.
int32_t g_netPredictionEnabled = 1;

// The order is shared: name i belongs to byte i of a syncFifo entry and to outOfSync[i], so the
// calls that fill the entries must keep this order.
const char *const g_netSyncCheckNames[NET_SYNC_CHECKS] = {
    "Net_CheckRandomSync", "Net_CheckPlayerSync", "Net_CheckPlayerSync2",
    "Net_CheckWeaponSync", "Net_CheckActorSync",  "Net_CheckMapSync",
};

namespace
{

// Starts at player 0 and follows the links until one is out of range. The step count ends the walk
// even if the links form a loop.
template <typename F> void forEachPlayer(F f)
{
    for (int32_t p = 0, steps = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
        f(p);
}

bool inOrder(int32_t player)
{
    bool found = false;
    forEachPlayer([&](int32_t p) { found |= p == player; });
    return found;
}

// Only the low byte of the value enters the checksum, so 5 and 261 count as equal. A difference
// that is a multiple of 256 goes unnoticed in that field.
uint16_t add(uint16_t crc, int32_t value)
{
    return Net_Crc16Add(crc, (uint8_t)value);
}

// A status list in order; the walk stops, without taking it, at the first sprite whose successor is sprite 0.
template <typename F> uint16_t walk(uint16_t crc, int32_t status, F f)
{
    int32_t i = spriteLists.statusHead[status];
    for (int32_t steps = 0; i >= 0 && i < MAX_SPRITES && steps < MAX_SPRITES; steps++)
    {
        // The break comes before f, so a list whose head links to sprite 0 adds nothing. A
        // negative successor is different: the current sprite is still taken, then the loop
        // condition ends the walk.
        const int32_t next = spriteLists.statusNext[i];
        if (next == 0)
            break;
        crc = f(crc, spriteArray[i]);
        i = next;
    }
    return crc;
}

uint16_t positionAndAngle(uint16_t crc, const Sprite &s)
{
    crc = add(crc, s.x);
    crc = add(crc, s.y);
    crc = add(crc, s.z);
    return add(crc, s.ang);
}

uint16_t actorFields(uint16_t crc, const Sprite &s)
{
    crc = add(crc, s.x);
    crc = add(crc, s.y);
    crc = add(crc, s.z);
    crc = add(crc, s.lotag);
    crc = add(crc, s.hitag);
    return add(crc, s.ang);
}

// Same fields as actorFields but with the angle before the tags. The checksum depends on order, so
// every machine must feed the fields in the same sequence.
uint16_t mapSpriteFields(uint16_t crc, const Sprite &s)
{
    crc = add(crc, s.x);
    crc = add(crc, s.y);
    crc = add(crc, s.z);
    crc = add(crc, s.ang);
    crc = add(crc, s.lotag);
    return add(crc, s.hitag);
}

// Player 0 is the reference the others are measured against, so it is never compared with itself.
bool comparedPlayer(int32_t p)
{
    return p != 0 && g_player[p].syncCompare && g_netTic.inStream[p];
}

// The sync checks compare whole angles and horizons: their 16.16 fractions come from the same integer inputs.
int32_t wholeOf(int32_t fixed)
{
    return fixed >> 16;
}

void markOutOfSync(int32_t player, int32_t tic)
{
    // The mask turns the running tic number into a ring index, which needs SYNC_FIFO_TICS to be a
    // power of two. The flags are only ever set here, so one differing tic keeps a check marked
    // until Net_ResetSyncState.
    const int32_t e = tic & (SYNC_FIFO_TICS - 1);
    for (int32_t i = 0; i < g_netSync.checksPerTic && i < SYNC_CHECK_SLOTS; i++)
        if (g_player[player].syncFifo[e][i] != g_player[0].syncFifo[e][i])
            g_netSync.outOfSync[i] = 1;
}

void compare(void)
{
    NetSyncState &s = g_netSync;
    // A tic is complete when the master and every compared player have sent it.
    auto complete = [&](int32_t tic)
    {
        if (g_player[0].syncHead <= tic)
            return false;
        bool all = true;
        forEachPlayer([&](int32_t p) { all &= !comparedPlayer(p) || g_player[p].syncHead > tic; });
        return all;
    };
    // Works through all tics that can be judged now and leaves the rest for the next packet. With
    // comparePosition 8, the master's syncHead at 12 and a compared player's at 10, tics 8 and 9
    // are compared and the loop stops at 10.
    while (complete(s.comparePosition))
    {
        forEachPlayer(
            [&](int32_t p)
            {
                if (comparedPlayer(p))
                    markOutOfSync(p, s.comparePosition);
            });
        s.comparePosition++;
    }
}

int32_t fixedScale(int32_t v, int32_t factor)
{
    // Multiplies by a 16.16 factor, where 65536 means 1. The product is formed in 64 bits because
    // it can exceed 32 before the shift.
    return (int32_t)(((int64_t)v * factor) >> 16);
}

} // namespace

// The random check; with one byte a tic it folds in the low bytes of checks 1 to 5, given in table order.
static int32_t randomSync(const int32_t *others)
{
    uint16_t crc = 0;
    crc = add(crc, (int32_t)(g_randomSeed & 0xFF));
    crc = add(crc, (int32_t)((g_randomSeed >> 8) & 0xFF));
    crc = add(crc, g_globalRandom & 0xFF);
    crc = add(crc, (g_globalRandom >> 8) & 0xFF);
    // With one check a tic only entry[0] is sent and compared, so this byte has to reflect the
    // other five checks or their differences would stay hidden.
    if (g_netSync.checksPerTic == 1)
        for (int32_t i = 0; i < NET_SYNC_CHECKS - 1; i++)
            crc = add(crc, others[i]);
    return crc;
}

int32_t Net_CheckRandomSync(void)
{
    const int32_t others[NET_SYNC_CHECKS - 1] = {Net_CheckPlayerSync(), Net_CheckPlayerSync2(), Net_CheckWeaponSync(),
                                                 Net_CheckActorSync(), Net_CheckMapSync()};
    return randomSync(others);
}

int32_t Net_CheckPlayerSync(void)
{
    uint16_t crc = 0;
    forEachPlayer(
        [&](int32_t p)
        {
            const PlayerState *ps = g_playerState[p];
            // A player without a state adds no bytes at all, not zeros, so machines must agree on
            // which players have one.
            if (!ps)
                return;
            crc = add(crc, ps->position[0]);
            crc = add(crc, ps->position[1]);
            crc = add(crc, ps->position[2]);
            crc = add(crc, wholeOf(ps->angle));
        });
    return crc;
}

int32_t Net_CheckPlayerSync2(void)
{
    uint16_t crc = 0;
    forEachPlayer(
        [&](int32_t p)
        {
            const PlayerState *ps = g_playerState[p];
            if (!ps)
                return;
            crc = add(crc, wholeOf(ps->horizon));
            const bool sprite = ps->spriteIndex >= 0 && ps->spriteIndex < MAX_SPRITES;
            // An invalid sprite index adds a 0 instead, which keeps the number of bytes per player
            // constant and avoids reading outside spriteArray.
            crc = add(crc, sprite ? spriteArray[ps->spriteIndex].extra : 0);
            crc = add(crc, ps->bobCounter);
        });
    return walk(crc, 10, positionAndAngle);
}

int32_t Net_CheckWeaponSync(void)
{
    return walk(0, 4, positionAndAngle);
}

int32_t Net_CheckActorSync(void)
{
    // The checksum of list 1 seeds the walk of list 2, so one value covers both lists.
    return walk(walk(0, 1, actorFields), 2, actorFields);
}

int32_t Net_CheckMapSync(void)
{
    uint16_t crc = walk(0, 3, mapSpriteFields);
    for (int32_t w = wallCount - 1; w >= 0; w--)
    {
        crc = add(crc, wallArray[w].x);
        crc = add(crc, wallArray[w].y);
    }
    for (int32_t s = sectorCount - 1; s >= 0; s--)
    {
        crc = add(crc, sectorArray[s].floorz);
        crc = add(crc, sectorArray[s].ceilingz);
    }
    return crc;
}

// Stores one entry per call, and syncHead serves as the tic number, so it must run once per tic at
// the same point of the game loop on every machine. All six bytes are kept, though only the first
// checksPerTic are sent and compared.
void Net_StoreSyncValues(void)
{
    if (g_settings.playerCount <= 1 || g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return;
    PlayerSlot &slot = g_player[g_myPlayer];
    uint8_t *entry = slot.syncFifo[slot.syncHead & (SYNC_FIFO_TICS - 1)];
    // Checks 1 to 5 once; the random check folds in what they gave.
    const int32_t others[NET_SYNC_CHECKS - 1] = {Net_CheckPlayerSync(), Net_CheckPlayerSync2(), Net_CheckWeaponSync(),
                                                 Net_CheckActorSync(), Net_CheckMapSync()};
    entry[0] = (uint8_t)randomSync(others);
    for (int32_t i = 1; i < NET_SYNC_CHECKS; i++)
        entry[i] = (uint8_t)others[i - 1];
    slot.syncHead++;
}

// Takes the stored tics not yet sent, at most NET_MAX_SYNC_TICS, and leaves any others for the
// next call. The buffer needs room for NET_MAX_SYNC_TICS times checksPerTic bytes. localTail moves
// on at once, so the bytes returned are not produced a second time.
size_t Net_WriteSyncBytes(uint8_t *out)
{
    NetSyncState &s = g_netSync;
    const PlayerSlot &slot = g_player[g_myPlayer];
    size_t n = 0;
    for (int32_t tics = 0; slot.syncHead != s.localTail && tics < NET_MAX_SYNC_TICS; tics++)
    {
        const uint8_t *entry = slot.syncFifo[s.localTail & (SYNC_FIFO_TICS - 1)];
        for (int32_t i = 0; i < s.checksPerTic; i++)
            out[n++] = entry[i];
        s.localTail++;
    }
    return n;
}

// The bytes carry no tic number: each group simply becomes the sender's next tic. Packets must
// therefore be read once each and in order, with the same checksPerTic on both sides.
void Net_ReadSyncBytes(const uint8_t *packet, size_t length, size_t position, int32_t sender)
{
    if (!g_ticsEnabled || sender < 0 || sender >= MAX_PLAYERS || !inOrder(sender))
        return;
    PlayerSlot &slot = g_player[sender];
    const size_t step = (size_t)g_netSync.checksPerTic;
    // Only whole tics are taken. With length 20, position 15 and two checks a tic, bytes 15 to 18
    // give two tics and byte 19 is ignored.
    while (position + step <= length)
    {
        memcpy(slot.syncFifo[slot.syncHead & (SYNC_FIFO_TICS - 1)], packet + position, step);
        position += step;
        slot.syncHead++;
    }
    compare();
}

void Net_ShowOutOfSync(void)
{
    if (g_settings.playerCount <= 1)
        return;
    NetSyncState &s = g_netSync;
    const bool several = s.checksPerTic > 1;
    for (int32_t i = 0; i < NET_SYNC_CHECKS; i++)
    {
        if (!s.outOfSync[i])
            continue;
        if (several)
        {
            char line[80];
            snprintf(line, sizeof(line), "Out Of Sync - %s", g_netSyncCheckNames[i]);
            renderPrintText(4, 100 + 8 * i, 31, 1, line, 0);
        }
        // The latch lets this run once, on the first call that finds a failure. Every check out of
        // sync at that moment gets its text together with the tic count; checks that fail later
        // show only in the live list above.
        if (!s.failLatch && !s.failText[i][0])
        {
            s.failLatch = 1;
            s.failTic = g_moveThingsCount;
            for (int32_t j = 0; j < NET_SYNC_CHECKS; j++)
                if (s.outOfSync[j] && !s.failText[j][0])
                    snprintf(s.failText[j], sizeof(s.failText[j]), "Out Of Sync (%s) - Please restart game",
                             g_netSyncCheckNames[j]);
        }
    }
    for (int32_t i = 0; i < NET_SYNC_CHECKS; i++)
    {
        if (!s.failText[i][0])
            continue;
        if (!several)
            renderPrintText(4, 100, 31, 0, s.failText[i], 0);
        else
        {
            char line[80];
            snprintf(line, sizeof(line), "FIRST %s", s.failText[i]);
            renderPrintText(4, 44 + 8 * i, 31, 1, line, 0);
            snprintf(line, sizeof(line), "moveCount %d", s.failTic);
            renderPrintText(4, 52 + 8 * i, 31, 1, line, 0);
        }
    }
}

void Net_ResetSyncState(void)
{
    // Clears the flags, the latch and the cursors, but not the slots' syncHead or syncFifo, which
    // have to be restarted separately to agree with the cursors.
    g_netSync = NetSyncState{};
    // The comparison sees the slots whose bytes this machine holds: the master every client's, a client its own.
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        g_player[p].syncCompare = g_netServerHost ? (uint8_t)(p != 0) : (uint8_t)(p == g_myPlayer && p != 0);
}

// ---- client prediction ----

namespace
{

// Takes over the game's real state as the new starting point of the prediction. The history arrays
// are left as they are.
void copyFromPlayer(const PlayerState *ps)
{
    NetPrediction &q = g_netPrediction;
    memcpy(q.position, ps->position, sizeof(q.position));
    memcpy(q.previousPosition, ps->previousPosition, sizeof(q.previousPosition));
    memcpy(q.velocity, ps->velocity, sizeof(q.velocity));
    q.angle = ps->angle;
    q.previousAngle = ps->previousAngle;
    q.horizon = ps->horizon;
    q.previousHorizon = ps->previousHorizon;
    q.horizonOffset = ps->horizonOffset;
    q.previousHorizonOffset = ps->previousHorizonOffset;
    q.sector = ps->sector;
    q.onGround = ps->onGround;
    q.jumpToggle = ps->jumpToggle;
    q.jumpCounter = ps->jumpCounter;
}

} // namespace

void Net_CopyPlayerToPrediction(void)
{
    const PlayerState *ps = g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
    if (!ps)
        return;
    copyFromPlayer(ps);
    NetPrediction &q = g_netPrediction;
    // Overwrites the previous values just copied with the current ones and drops the velocity, so
    // the prediction starts at rest with no movement between the last tic and this one.
    memcpy(q.previousPosition, ps->position, sizeof(q.previousPosition));
    memset(q.velocity, 0, sizeof(q.velocity));
    q.previousAngle = ps->angle;
    q.previousHorizon = ps->horizon;
    q.previousHorizonOffset = ps->horizonOffset;
}

// Applies the local input at g_predictionPos to the predicted state and files the result under the
// same ring slot. Run speed, step height and the sprite's extra come from the real player state,
// so a replay uses their present values for every tic it repeats.
void Net_PredictOneTic(void)
{
    NetPrediction &q = g_netPrediction;
    const PlayerState *ps = g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr;
    const int32_t slot = g_predictionPos & (INPUT_FIFO_TICS - 1);
    if (ps && g_netPredictionEnabled && ps->spriteIndex >= 0 && ps->spriteIndex < MAX_SPRITES && q.sector >= 0 &&
        q.sector < sectorCount)
    {
        const InputRecord &in = g_inputFifo[slot][g_myPlayer];
        Sprite &s = spriteArray[ps->spriteIndex];
        const uint16_t cstat = s.cstat;
        // The sprite belongs to the real game state, so the two bits are off only during the clip
        // calls and the saved value goes back afterwards. Leaving them off would make this
        // machine's sprite differ from the others'.
        s.cstat = (uint16_t)(cstat & ~0x0101);
        memcpy(q.previousPosition, q.position, sizeof(q.position));
        q.previousAngle = q.angle;
        q.previousHorizon = q.horizon;
        q.previousHorizonOffset = q.horizonOffset;
        WorldPosition pos = {q.position[0], q.position[1], q.position[2]};
        int16_t sector = q.sector;
        // At zero or below, input is ignored: the position is only pushed out of obstacles and the
        // horizon returns to 100.
        if (s.extra <= 0)
        {
            clipPushOut(&pos, &sector, 128, 1024, 5120, CLIPTYPE_ACTOR, 1);
            q.horizon = 100 << 16;
        }
        else
        {
            // The sum is made in 64 bits and wrapped into 0 to just under 2048 in 16.16. Turning
            // by -1 from angle 0 gives 2047.
            q.angle = (int32_t)(((int64_t)q.angle + in.turning) & ((2048 << 16) - 1));
            q.horizon += in.horizon;
            if (q.horizon < -(99 << 16))
                q.horizon = -(99 << 16);
            if (q.horizon > (299 << 16))
                q.horizon = 299 << 16;
            int32_t *v = q.velocity;
            // Input is scaled by 256, added to the velocity and damped by runSpeed. From rest with
            // runSpeed 53248, input 10 gives 2560 and then 2080, while input 9 gives 1872, which
            // the test below stops unless the other axis exceeds 2047.
            v[0] = fixedScale(v[0] + 4 * in.velocityX * 64, ps->runSpeed);
            v[1] = fixedScale(v[1] + 4 * in.velocityY * 64, ps->runSpeed);
            if (std::abs(v[0]) <= 2047 && std::abs(v[1]) <= 2047)
                v[0] = v[1] = 0;
            clipSlideMove(&pos, &sector, v[0], v[1], 164, 1024, ps->stepHeight, CLIPTYPE_ACTOR);
            clipPushOut(&pos, &sector, 164, 1024, 1024, CLIPTYPE_ACTOR, 1);
        }
        s.cstat = cstat;
        // A negative result from clipping keeps the last valid sector. Storing it would fail the
        // check at the top and freeze prediction on later tics.
        if (sector >= 0)
            q.sector = sector;
        q.position[0] = pos.x;
        q.position[1] = pos.y;
        q.position[2] = pos.z;
    }
    // Runs even when the prediction was skipped, so each input slot has a matching history entry
    // for Net_ReplayPrediction.
    memcpy(q.historyPosition[slot], q.position, sizeof(q.position));
    q.historyHorizon[slot] = q.horizon;
    q.historyAngle[slot] = q.angle;
    // Must advance on every path, because the loop in Net_ReplayPrediction ends only when this
    // reaches inputFifoEnd.
    g_predictionPos++;
}

// Checks the prediction against the real state and redoes it if they differ. It must run after the
// game has processed the input before g_inputReadPos, since that is the tic it compares.
void Net_ReplayPrediction(void)
{
    if (g_settings.playerCount <= 1 || g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return;
    const PlayerState *ps = g_playerState[g_myPlayer];
    if (!ps)
        return;
    NetPrediction &q = g_netPrediction;
    const int32_t t = g_inputReadPos;
    const int32_t h = (t - 1) & (INPUT_FIFO_TICS - 1);
    // The match must be exact in position, horizon and angle; velocity is not compared. When all
    // agree, the tics predicted beyond this one are kept.
    if (memcmp(ps->position, q.historyPosition[h], sizeof(ps->position)) == 0 && ps->horizon == q.historyHorizon[h] &&
        ps->angle == q.historyAngle[h])
        return;
    copyFromPlayer(ps);
    // Restarts from the real state and repeats the inputs not yet processed, overwriting their
    // history. With g_inputReadPos 40 and inputFifoEnd 43, tic 39 is compared and 40, 41 and 42
    // are predicted again.
    g_predictionPos = t;
    while (g_predictionPos < g_player[g_myPlayer].inputFifoEnd)
        Net_PredictOneTic();
}
