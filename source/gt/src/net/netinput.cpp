// The per-tic input exchange of the lock-step game: gathering, the tic packets both ways and the ready handshake.
#include "netinput.h"

#include "baselayer.h"
#include "gamestate.h"
#include "mainloop.h"
#include "netconnect.h"
#include "network.h"
#include "osd.h"
#include "settings.h"
#include "hud.h"
#include "frame.h"
#include "rotatesprite.h"
#include "screentext.h"
#include "tilelabels.h"
#include "view.h"

#include <climits>
#include <cstring>

// Builds one input record per tic for the local player and trades records so that the machines run
// the same tics on the same inputs. A client sends its newest record to the master; the master
// waits until it holds a row from each player in the stream, then sends them together as one
// packet. Records travel as deltas against the row before, so sender and receiver must hold equal
// earlier rows and agree on who is in the stream. Net_ResetTicState starts a level's stream,
// Net_WaitForPlayers opens it, and Net_GatherTicInput then drives the sending. A departing player
// is taken out by a quit record inside the stream.
NetTicState g_netTic;
void (*Net_WaitFrameHook)(void) = nullptr;

namespace
{

// Works as a mask only because INPUT_FIFO_TICS is a power of two.
constexpr int32_t ROW_MASK = INPUT_FIFO_TICS - 1;
constexpr int32_t KEY_ESCAPE = 0x01;

InputRecord &row(int32_t tic, int32_t player)
{
    // Tic numbers grow without wrapping; only the row index does. With 256 rows, tic 256 lands in
    // row 0 and tic -1 in row 255, which lets a level's first tic read a "previous" row.
    return g_inputFifo[tic & ROW_MASK][player];
}

bool isMaster(void)
{
    return g_netServerHost != nullptr;
}

bool isClient(void)
{
    return !isMaster() && g_netClientConnected;
}

// The player order from player 0; every index checked, at most 16 steps.
template <typename F> void forEachPlayer(F f)
{
    for (int32_t p = 0, steps = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
        f(p);
}

// How many tics the local queue is ahead of the player's, not counting the newest local row. With
// the local end at 10 and the player's at 7 this gives 2; a negative value means the player is
// ahead.
int32_t lagOf(int32_t player)
{
    return (g_player[g_myPlayer].inputFifoEnd - 1) - g_player[player].inputFifoEnd;
}

// Low byte first whatever the machine's own order: 0x1234 goes out as 0x34, 0x12. getU16 reads it
// back the same way.
void putU16(uint8_t *at, uint32_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

void putU32(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        at[i] = (uint8_t)(v >> (8 * i));
}

uint32_t getU16(const uint8_t *at)
{
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8);
}

uint32_t getU32(const uint8_t *at)
{
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

// Copies the player's row of tic - 1 into the next (moves per packet - 1) rows, counting each.
void repeatRows(int32_t player)
{
    for (int32_t i = 1; i < g_inputAverageCount; i++)
    {
        PlayerSlot &slot = g_player[player];
        row(slot.inputFifoEnd, player) = row(slot.inputFifoEnd - 1, player);
        slot.inputFifoEnd++;
    }
}

// A player the stream no longer carries keeps its last record, so that every machine runs it on the same one.
void carryOutOfStream(int32_t tic)
{
    forEachPlayer(
        [&](int32_t p)
        {
            // The local player's rows come from gathering, and a player whose quit came with this
            // very tic already has its row, so both are left alone.
            if (g_netTic.inStream[p] || p == g_myPlayer || g_player[p].inputFifoEnd > tic)
                return;
            row(tic, p) = row(tic - 1, p);
            g_player[p].inputFifoEnd = tic + 1;
        });
}

// The master's quit record for a player whose connection ended: at the next unsent tic, so every machine takes it
// out at the same tic.
void injectQuit(int32_t player)
{
    if (!g_netTic.inStream[player])
        return;
    const int32_t t = g_netTic.sendPosition;
    // Starting from the row before keeps the quit's delta small and the player's last input in
    // force for that tic.
    InputRecord quit = row(t - 1, player);
    quit.bits |= INPUT_BIT_QUIT;
    row(t, player) = quit;
    // Rows the player had queued beyond t are dropped, and a missing row t now counts as present,
    // so masterSend no longer waits for this player.
    g_player[player].inputFifoEnd = t + 1;
}

// Sets the clock back by the given tics, or forward when negative. The whole part sits in the
// upper 32 bits: 1 tic takes it from 100 to 96, and -1 takes it to 104 through unsigned
// wrap-around. ticks must be kept equal to that whole part.
void moveEngineClock(int32_t tics)
{
    const uint64_t v = (uint64_t)totalclock.fixed;
    const uint32_t whole = (uint32_t)(v >> 32) - (uint32_t)(NET_TIC_UNITS * tics);
    const uint32_t fraction = (uint32_t)v & 0xFFFF0000u;
    totalclock.fixed = (int64_t)(((uint64_t)whole << 32) | fraction);
    totalclock.ticks = (int32_t)whole;
}

void sendClientTic(void)
{
    uint8_t packet[NET_MAX_TIC_PACKET];
    const int32_t n = g_player[g_myPlayer].inputFifoEnd;
    const InputRecord &now = row(n - 1, g_myPlayer);
    // With several moves per packet, row n - 2 is a copy of the last record sent, and the master
    // repeats its rows likewise, so both ends use the same base.
    const uint16_t mask = Net_InputDeltaMask(now, row(n - 2, g_myPlayer));
    packet[0] = NET_TIC_CLIENT;
    putU16(packet + 1, mask);
    size_t length = 3 + Net_WriteInputDelta(mask, now, packet + 3);
    length += Net_WriteSyncBytes(packet + length);
    Net_SendTicPacket(0, packet, length);
}

// Kind 0 for tic t into packet (without the sender byte); the lag bytes on every 32nd tic.
size_t buildMasterTic(int32_t t, uint8_t *packet)
{
    size_t length = 0;
    packet[length++] = NET_TIC_MASTER;
    if (t % NET_LAG_REPORT_TICS == 0)
    {
        forEachPlayer(
            [&](int32_t p)
            {
                if (p != 0 && g_netTic.inStream[p])
                {
                    const int32_t lag = g_player[p].minimumLag;
                    // Clamped to fit a signed byte; a player with no sample since the last report
                    // still holds INT32_MAX and goes out as 127.
                    packet[length++] = (uint8_t)(int8_t)(lag < -128 ? -128 : lag > 127 ? 127 : lag);
                }
            });
        // A new measuring span begins once the old minimum is in the packet.
        for (PlayerSlot &slot : g_player)
            slot.minimumLag = INT32_MAX;
    }
    uint16_t masks[MAX_PLAYERS] = {};
    int32_t players[MAX_PLAYERS], count = 0;
    forEachPlayer(
        [&](int32_t p)
        {
            if (!g_netTic.inStream[p])
                return;
            // The masks all come before the fields, so the receiver can add up the full length
            // before it changes a row.
            masks[count] = Net_InputDeltaMask(row(t, p), row(t - 1, p));
            putU16(packet + length, masks[count]);
            length += 2;
            players[count++] = p;
        });
    for (int32_t i = 0; i < count; i++)
        length += Net_WriteInputDelta(masks[i], row(t, players[i]), packet + length);
    length += Net_WriteSyncBytes(packet + length);
    return length;
}

void masterSend(void)
{
    // One missing row holds up the whole tic, since a tic is sent only with the records of
    // everyone in the stream.
    bool waiting = false;
    forEachPlayer([&](int32_t p)
                  { waiting |= g_netTic.inStream[p] && g_player[p].inputFifoEnd <= g_netTic.sendPosition; });
    if (waiting)
    {
        const uint8_t nothing[1] = {NET_TIC_NOTHING};
        forEachPlayer(
            [&](int32_t p)
            {
                if (p != g_myPlayer && g_netTic.inStream[p])
                    Net_SendTicPacket(p, nothing, sizeof(nothing));
            });
        return;
    }
    // Several tics can go out in one call when a late player's rows arrive together. Player 0
    // stays in the stream on the master, so the loop ends at the latest when its rows run out.
    for (;;)
    {
        const int32_t t = g_netTic.sendPosition;
        bool ready = true;
        forEachPlayer([&](int32_t p) { ready &= !g_netTic.inStream[p] || g_player[p].inputFifoEnd > t; });
        if (!ready)
            break;
        // Needed before the tic goes out, so that players outside the stream also have a row for
        // it.
        carryOutOfStream(t);
        uint8_t packet[NET_MAX_TIC_PACKET];
        const size_t length = buildMasterTic(t, packet);
        forEachPlayer(
            [&](int32_t p)
            {
                if (p == 0 || !g_netTic.inStream[p])
                    return;
                Net_SendTicPacket(p, packet, length);
                // The packet with the quit record still goes to the player itself; from the next
                // tic on its record is left out. Clients clear the same flag on reading this tic,
                // which keeps both ends in step.
                if (row(t, p).bits & INPUT_BIT_QUIT)
                {
                    g_netTic.inStream[p] = 0;
                    g_netTic.leaving[p] = 1;
                }
            });
        // The master's own quit record ends nothing here: the master leaving ends the game for everyone.
        g_netTic.sendPosition += g_inputAverageCount;
    }
}

// A client's tic on the master: row n of the sender.
void receiveClientTic(const uint8_t *packet, size_t length, int32_t sender)
{
    // Four bytes are the least possible: sender, kind and the 16-bit mask.
    if (length < 4 || !g_netTic.ticsOpen || !g_netTic.inStream[sender] || sender == 0)
        return;
    PlayerSlot &slot = g_player[sender];
    const int32_t n = slot.inputFifoEnd;
    // A row is still needed until it has been both run and sent, so the smaller position counts.
    // With the game at tic 40 and sending at 38, a client may fill rows up to 237.
    const int32_t oldest = g_inputReadPos < g_netTic.sendPosition ? g_inputReadPos : g_netTic.sendPosition;
    if (n - oldest >= NET_CLIENT_AHEAD)
    {
        // Dropping a reliable packet would put the stream out of step: the sender goes.
        Net_DisconnectPlayer(sender, g_netProtocol.reasonInvalid);
        return;
    }
    const uint16_t mask = (uint16_t)getU16(packet + 2);
    const size_t fields = Net_InputDeltaBytes(mask);
    // Both the fields and the remaining sync bytes are checked before the row is touched, as
    // Net_ReadInputDelta does no checking of its own.
    if (4 + fields > length || length - 4 - fields > (size_t)(NET_MAX_SYNC_TICS * g_netSync.checksPerTic))
        return;
    // Fields the mask doesn't name keep the value of the row before.
    InputRecord r = row(n - 1, sender);
    Net_ReadInputDelta(mask, packet + 4, &r);
    row(n, sender) = r;
    slot.inputFifoEnd = n + 1;
    Net_ReadSyncBytes(packet, length, 4 + fields, sender);
    repeatRows(sender);
}

// The master's tic on a client.
void receiveMasterTic(const uint8_t *packet, size_t length)
{
    if (!g_netTic.ticsOpen)
        return;
    // Skips the sender and kind bytes.
    size_t pos = 2;
    // The tic number isn't in the packet: it follows from how many rows of player 0 have arrived,
    // so every master packet must be taken, in order.
    const int32_t t = g_player[0].inputFifoEnd;
    // The player list is fixed before reading, because a quit record clears inStream halfway
    // through. place is the local player's position among the lag bytes, which leave out player 0;
    // it stays -1 when this player is out of the stream.
    int32_t players[MAX_PLAYERS], count = 0, after = 0, place = -1;
    forEachPlayer(
        [&](int32_t p)
        {
            if (!g_netTic.inStream[p])
                return;
            players[count++] = p;
            if (p != 0)
            {
                if (p == g_myPlayer)
                    place = after;
                after++;
            }
        });
    // With players 0, 1 and 2 in the stream at tic 64, there are 2 lag bytes from offset 2, 3
    // masks from offset 4 and the fields from offset 10.
    const size_t lagBytes = t % NET_LAG_REPORT_TICS == 0 ? (size_t)after : 0;
    if (pos + lagBytes + 2 * (size_t)count > length)
        return;
    const uint8_t *masks = packet + pos + lagBytes;
    size_t fields = 0;
    for (int32_t i = 0; i < count; i++)
        fields += Net_InputDeltaBytes((uint16_t)getU16(masks + 2 * i));
    const size_t syncAt = pos + lagBytes + 2 * (size_t)count + fields;
    // Nothing is stored until the whole layout fits the length, so a rejected packet leaves the
    // rows as they were.
    if (syncAt > length || length - syncAt > (size_t)(NET_MAX_SYNC_TICS * g_netSync.checksPerTic))
        return;
    if (lagBytes && place >= 0)
        g_netTic.masterLagReport = (int8_t)packet[pos + place];
    const uint8_t *data = masks + 2 * count;
    for (int32_t i = 0; i < count; i++)
    {
        const int32_t p = players[i];
        const uint16_t mask = (uint16_t)getU16(masks + 2 * i);
        if (p == g_myPlayer)
        {
            // The local rows are already in the queue from gathering; the echoed record is only
            // stepped over to reach the next player's fields.
            data += Net_InputDeltaBytes(mask);
            continue;
        }
        PlayerSlot &slot = g_player[p];
        InputRecord r = row(slot.inputFifoEnd - 1, p);
        data += Net_ReadInputDelta(mask, data, &r);
        row(slot.inputFifoEnd, p) = r;
        if (r.bits & INPUT_BIT_QUIT)
        {
            g_netTic.inStream[p] = 0;
            g_netTic.leaving[p] = 1;
        }
        slot.inputFifoEnd++;
    }
    carryOutOfStream(t);
    Net_ReadSyncBytes(packet, length, syncAt, 0);
    forEachPlayer(
        [&](int32_t p)
        {
            // The local player's repeats were already made by Net_GatherTicInput.
            if (p != g_myPlayer)
                repeatRows(p);
        });
    g_netTic.sendPosition += g_inputAverageCount;
}

void receiveReady(int32_t sender)
{
    PlayerSlot &slot = g_player[sender];
    if (slot.readyCount == 0)
        osdWriteFormatted("Player %d is ready\n", sender);
    // Stops at 255, since wrapping to 0 would make a ready player look as if it had never arrived.
    if (slot.readyCount < UINT8_MAX)
        slot.readyCount++;
    // The master's ready word follows its last tic of the level before: from here on its tics are this level's.
    if (sender == 0 && isClient() && slot.readyCount >= g_player[g_myPlayer].readyCount)
        g_netTic.ticsOpen = 1;
}

void drawWaitingFrame(void)
{
    if (Net_WaitFrameHook)
    {
        Net_WaitFrameHook();
        return;
    }
    // The loading background, full screen and not scaled for the view, and the text beneath its middle.
    if (LOADSCREEN >= 0 && Screen_DrawTile)
        Screen_DrawTile(320 << 15, 200 << 15, 65536, 0, (int16_t)LOADSCREEN, 0, 0, 2 + 8 + 64, 0, 0, 0, 0, xdim - 1,
                        ydim - 1);
    Text_DrawGameText(160 << 16, 100 << 16, "Waiting for players", 0, 0, 2 + 8 + 16, 0, TXF_ANCHOR_HCENTRE);
    renderPresentFrame();
}

// A client waits for the master alone, and the master answers only when its own wait is over, so
// the two rules together hold everyone until the last player is ready. Players marked leaving are
// not waited for.
bool waitDone(void)
{
    const uint8_t own = g_player[g_myPlayer].readyCount;
    if (!isMaster())
        return g_player[0].readyCount >= own;
    bool done = true;
    forEachPlayer(
        [&](int32_t p)
        {
            if (p != g_myPlayer && g_player[p].connected && !g_netTic.leaving[p] && g_player[p].readyCount < own)
                done = false;
        });
    return done;
}

} // namespace

uint16_t Net_InputDeltaMask(const InputRecord &now, const InputRecord &previous)
{
    uint16_t mask = 0;
    if (now.velocityX != previous.velocityX)
        mask |= 1 << 0;
    if (now.velocityY != previous.velocityY)
        mask |= 1 << 1;
    if (now.turning != previous.turning)
        mask |= 1 << 2;
    // The action bits are compared byte by byte, giving mask bits 3 to 6. The quit bit, 26, lies
    // in byte 3, so setting it alone sets mask bit 6 and costs one byte.
    for (int32_t b = 0; b < 4; b++)
        if (((now.bits >> (8 * b)) & 0xFF) != ((previous.bits >> (8 * b)) & 0xFF))
            mask |= (uint16_t)(1 << (3 + b));
    if (now.horizon != previous.horizon)
        mask |= 1 << 7;
    if (now.movement != previous.movement)
        mask |= 1 << 8;
    return mask;
}

size_t Net_InputDeltaBytes(uint16_t mask)
{
    // Indexed by mask bit and must match what the writer and reader below handle. Mask 0x41 names
    // bits 0 and 6: 2 + 1 = 3 bytes. Bits above 8 count for nothing here and are ignored by the
    // reader.
    static const uint8_t sizes[9] = {2, 2, 4, 1, 1, 1, 1, 4, 1};
    size_t n = 0;
    for (int32_t b = 0; b < 9; b++)
        if (mask & (1 << b))
            n += sizes[b];
    return n;
}

// Fields go out in rising order of their mask bit, without padding; Net_ReadInputDelta must take
// them in the same order.
size_t Net_WriteInputDelta(uint16_t mask, const InputRecord &now, uint8_t *out)
{
    uint8_t *at = out;
    if (mask & (1 << 0))
    {
        putU16(at, (uint16_t)now.velocityX);
        at += 2;
    }
    if (mask & (1 << 1))
    {
        putU16(at, (uint16_t)now.velocityY);
        at += 2;
    }
    if (mask & (1 << 2))
    {
        putU32(at, (uint32_t)now.turning);
        at += 4;
    }
    for (int32_t b = 0; b < 4; b++)
        if (mask & (1 << (3 + b)))
            *at++ = (uint8_t)(now.bits >> (8 * b));
    if (mask & (1 << 7))
    {
        putU32(at, (uint32_t)now.horizon);
        at += 4;
    }
    if (mask & (1 << 8))
        *at++ = now.movement;
    return (size_t)(at - out);
}

size_t Net_ReadInputDelta(uint16_t mask, const uint8_t *in, InputRecord *record)
{
    const uint8_t *at = in;
    if (mask & (1 << 0))
    {
        // The cast brings the sign back: 0xFFFE becomes -2.
        record->velocityX = (int16_t)getU16(at);
        at += 2;
    }
    if (mask & (1 << 1))
    {
        record->velocityY = (int16_t)getU16(at);
        at += 2;
    }
    if (mask & (1 << 2))
    {
        record->turning = (int32_t)getU32(at);
        at += 4;
    }
    for (int32_t b = 0; b < 4; b++)
        if (mask & (1 << (3 + b)))
            record->bits = (record->bits & ~(0xFFu << (8 * b))) | ((uint32_t)*at++ << (8 * b));
    if (mask & (1 << 7))
    {
        record->horizon = (int32_t)getU32(at);
        at += 4;
    }
    if (mask & (1 << 8))
        record->movement = *at++;
    return (size_t)(at - in);
}

void Net_GatherTicInput(void)
{
    if (g_settings.playerCount > 1)
        Net_PollNetwork();
    PlayerSlot &local = g_player[g_myPlayer];
    // Stops once 100 gathered tics are waiting to be run. No input is sampled then, so the sums
    // stay as they are.
    if (local.inputFifoEnd - g_inputReadPos > NET_GATHER_AHEAD - 1)
    {
        // The master still sends what it holds: only its send carries the players who left, and the tics that
        // wait on them would never run (once every client left, the master stood still for good).
        if (isMaster())
            masterSend();
        return;
    }

    g_localInput = InputRecord{};
    if (g_buildLocalInput)
        g_buildLocalInput(g_myPlayer);
    inputKeysSeen();
    NetTicState &x = g_netTic;
    // Sampled on every call, also on those that only repeat a row, so movement between two packets
    // still counts towards the next record.
    x.sumForward += g_localInput.velocityX;
    x.sumSideways += g_localInput.velocityY;
    x.sumTurn += g_localInput.turning;
    x.sumHorizon += g_localInput.horizon;
    x.orBits |= g_localInput.bits;
    x.orExtra |= g_localInput.movement;

    const int32_t moves = g_inputAverageCount > 0 ? g_inputAverageCount : 1;
    // Only every moves-th row is a new record. With 2 moves, odd rows copy the even row before
    // them and nothing is sent for them.
    if (local.inputFifoEnd % moves != 0)
    {
        row(local.inputFifoEnd, g_myPlayer) = row(local.inputFifoEnd - 1, g_myPlayer);
        local.inputFifoEnd++;
        return;
    }
    InputRecord r = {};
    // Movement is averaged and buttons are combined: samples of 10 and 20 give 15, while a button
    // pressed in just one of the two tics is still set.
    r.velocityX = (int16_t)(x.sumForward / moves);
    r.velocityY = (int16_t)(x.sumSideways / moves);
    r.turning = x.sumTurn / moves;
    r.horizon = x.sumHorizon / moves;
    r.bits = x.orBits;
    r.movement = x.orExtra;
    x.sumForward = x.sumSideways = x.sumTurn = x.sumHorizon = 0;
    x.orBits = 0;
    x.orExtra = 0;
    row(local.inputFifoEnd, g_myPlayer) = r;
    local.inputFifoEnd++;

    forEachPlayer(
        [&](int32_t p)
        {
            if (p == g_myPlayer)
                return;
            const int32_t lag = lagOf(p);
            // The minimum feeds the clock correction between client and master, the maximum feeds
            // g_inputJitter.
            if (lag < g_player[p].minimumLag)
                g_player[p].minimumLag = lag;
            if (lag > x.maximumLag)
                x.maximumLag = lag;
        });

    // The end has already moved past the new row, so the subtraction gives that row's tic. It uses
    // the same 32-tic rhythm as the lag bytes.
    const bool report = (local.inputFifoEnd - 1) % NET_LAG_REPORT_TICS == 0;
    if (report)
    {
        const int32_t i = x.maximumLag - g_inputJitter;
        x.maximumLag = 0;
        // Rises quickly and falls slowly: 1 tic too little adds 1 and 5 add 2, whereas 1 or 2 tics
        // too many change nothing and 3 take off 1.
        if (i > 0)
            g_inputJitter += (i + 3) >> 2;
        else if (i < 0)
            g_inputJitter -= (1 - i) >> 2;
    }

    if (isClient())
    {
        if (report)
        {
            // Compares how far this client runs ahead of the master with how far the master sees
            // itself ahead of this client. A positive difference means the client's clock is
            // early. INT32_MAX means no sample was taken, so nothing is corrected.
            int32_t i = g_player[0].minimumLag - x.masterLagReport;
            if (g_player[0].minimumLag == INT32_MAX)
                i = 0;
            // Large differences are halved, medium ones move a single tic and those within 2 are
            // left alone, to avoid swinging back and forth. A minimum of 10 against a report of -2
            // gives 12, so the clock goes back 6 tics.
            if (i > 8 || i < -8)
                i /= 2;
            else if (i > 2 || i < -2)
                i = i > 0 ? 1 : -1;
            else
                i = 0;
            if (i != 0)
            {
                moveEngineClock(i);
                // Setting this clock back by i makes the master see this client i tics further
                // behind; the stored report is adjusted ahead of the next one.
                x.masterLagReport += i;
            }
            // The master has no such reset here, as buildMasterTic clears its minimums when it
            // writes the lag bytes.
            for (PlayerSlot &slot : g_player)
                slot.minimumLag = INT32_MAX;
        }
        sendClientTic();
    }
    else if (isMaster())
        masterSend();
}

// Puts the local index in front of the bytes, hence the one extra byte of buffer. On a client the
// player argument doesn't choose the target. A packet that is too long is dropped whole.
void Net_SendTicPacket(int32_t player, const uint8_t *bytes, size_t length)
{
    uint8_t packet[NET_MAX_TIC_PACKET + 1];
    if (length > NET_MAX_TIC_PACKET || player < 0 || player >= MAX_PLAYERS)
        return;
    packet[0] = (uint8_t)g_myPlayer;
    memcpy(packet + 1, bytes, length);
    Net_SendPlayerPacket(isMaster() ? player : 0, g_netProtocol.channelTic, packet, length + 1);
}

void Net_ReceiveTicPacket(const uint8_t *packet, size_t length, int32_t sender)
{
    if (length < 2 || sender < 0 || sender >= MAX_PLAYERS)
        return;
    // Byte 0 names the sender: the master knows it from the peer, a client hears only the master.
    if (packet[0] != sender || (isClient() && sender != 0))
        return;
    // The role decides which kinds count: a master ignores master tics and a client ignores client
    // tics. NET_TIC_NOTHING falls to the default and has no effect.
    switch (packet[1])
    {
    case NET_TIC_MASTER:
        if (isClient())
            receiveMasterTic(packet, length);
        break;
    case NET_TIC_CLIENT:
        if (isMaster())
            receiveClientTic(packet, length, sender);
        break;
    case NET_TIC_READY:
        if (length == 2)
            receiveReady(sender);
        break;
    default:
        break;
    }
}

void Net_WaitForPlayers(void)
{
    if (g_settings.playerCount <= 1)
        return;
    PlayerSlot &local = g_player[g_myPlayer];
    // Counted before the ready word goes out and before any polling, because receiveReady and
    // waitDone compare the others' counts with this one.
    if (local.readyCount < UINT8_MAX)
        local.readyCount++;
    if (isClient())
    {
        const uint8_t ready[1] = {NET_TIC_READY};
        Net_SendTicPacket(0, ready, sizeof(ready));
    }
    PlayerState *ps = g_playerState[g_myPlayer];
    Screen_SetPlayerPalette(ps, 4, 11);
    for (;;)
    {
        if (timerFrameDue())
            drawWaitingFrame();
        sysProcessEvents();
        Net_PollNetwork();
        Net_PollNetwork();
        // A wait that nobody can end: the server went, or this machine left.
        if (!isMaster() && !isClient())
            break;
        if (keyStatus[KEY_ESCAPE])
        {
            keyStatus[KEY_ESCAPE] = 0;
            g_disconnectRequest = 1;
            Net_PollNetwork();
            break;
        }
        if (waitDone())
        {
            if (isMaster())
            {
                // The ready word has to leave before the first tic, as clients drop master tics
                // until it has opened their stream.
                const uint8_t ready[1] = {NET_TIC_READY};
                forEachPlayer(
                    [&](int32_t p)
                    {
                        if (p != g_myPlayer && g_player[p].connected)
                            Net_SendTicPacket(p, ready, sizeof(ready));
                    });
                g_netTic.ticsOpen = 1;
                // Players who left during the wait were only marked by Net_PlayerLeaving, since
                // the stream was not open. Their quit records go in now; injectQuit skips those
                // already out.
                for (int32_t p = 0; p < MAX_PLAYERS; p++)
                    if (g_netTic.leaving[p])
                        injectQuit(p);
            }
            break;
        }
    }
    Screen_SetPlayerPalette(ps, 0, 11);
}

void Net_ResetTicState(void)
{
    g_inputReadPos = 0;
    g_predictionPos = 0;
    g_inputJitter = 1;
    NetTicState &x = g_netTic;
    // The old leaving flags are needed below, after the state has been cleared. Ready counts are
    // not touched here, as they run on from level to level.
    const NetTicState before = x;
    x = NetTicState{};
    Net_ResetSyncState();
    // A level's first tic is a delta against row 255: the rows the last level left differ between machines that
    // ran it to different tics (a new game by vote starts on each at the tic it had reached).
    memset(g_inputFifo, 0, sizeof(g_inputFifo));
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
    {
        PlayerSlot &slot = g_player[p];
        slot.inputFifoEnd = 0;
        slot.syncHead = 0;
        slot.minimumLag = 0;
        // A player who left before its quit record ran is out from this level on.
        if (before.leaving[p] && p != g_myPlayer && p != 0)
            slot.connected = 0;
    }
    // Must follow the loop above, which clears connected for players who left. Player 0 is in the
    // stream regardless of its flag.
    forEachPlayer([&](int32_t p) { x.inStream[p] = p == 0 || g_player[p].connected; });
    x.running = 1;
}

void Net_ResetReadyCounts(void)
{
    for (PlayerSlot &slot : g_player)
        slot.readyCount = 0;
}

int32_t Net_PlayerLeaving(int32_t index)
{
    // Once the stream carried the player, only its quit record (sent or seen) takes it out; outside a game (the
    // menu) the player simply goes.
    const PlayerState *local = g_playerState[g_myPlayer];
    // Returning 0 leaves the removal to the caller. A player whose quit was already sent still
    // gives 1, because the tic that carries it may not have run here yet.
    if (index <= 0 || index >= MAX_PLAYERS || !g_netTic.running || !local || !(local->modeFlags & PLAYERMODE_GAME) ||
        (!g_netTic.inStream[index] && !g_netTic.leaving[index]))
        return 0;
    g_netTic.leaving[index] = 1;
    // A client only marks the player and waits for the master's quit record. Before the handshake
    // is over the master does the same, and Net_WaitForPlayers adds the record.
    if (isMaster() && g_netTic.ticsOpen)
        injectQuit(index);
    return 1;
}

void Net_TakeQuitRecords(void)
{
    forEachPlayer(
        [&](int32_t p)
        {
            // Acts when the tic is run rather than when its packet arrives, so each machine drops
            // the player at the same tic however far ahead its queue is. Player 0 is never taken
            // out this way.
            if (p != 0 && g_player[p].input && (g_player[p].input->bits & INPUT_BIT_QUIT))
                g_player[p].connected = 0;
        });
}

void Net_InstallTicExchange(void)
{
    Net_TicPacketHook = Net_ReceiveTicPacket;
}
