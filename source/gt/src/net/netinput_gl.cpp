// thornvel-gl's tic input: its replication carries the game, so the local input goes into the queue beside the
// last input each other player reported (none on a client, whose other players the map state moves).
#include "netinput.h"

#include "gamestate.h"
#include "netreplicate.h"

void Net_GatherTicInput(void)
{
    PlayerSlot &slot = g_player[g_myPlayer];
    g_localInput = InputRecord{};
    if (g_buildLocalInput)
        g_buildLocalInput(g_myPlayer);
    const int32_t row = slot.inputFifoEnd & (INPUT_FIFO_TICS - 1);
    g_inputFifo[row][g_myPlayer] = g_localInput;
    slot.inputFifoEnd++;
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        if (p != g_myPlayer)
        {
            g_inputFifo[row][p] = g_netServerHost ? g_netRep.input[p] : InputRecord{};
            g_player[p].inputFifoEnd = slot.inputFifoEnd;
        }
}

void Net_PredictOneTic(void)
{
    g_predictionPos++;
}

void Net_ReplayPrediction(void) {}

void Net_StoreSyncValues(void) {}

void Net_CopyPlayerToPrediction(void) {}

void Net_ShowOutOfSync(void) {}

void Net_ResetTicState(void)
{
    g_inputReadPos = 0;
    g_predictionPos = 0;
    for (PlayerSlot &slot : g_player)
        slot.inputFifoEnd = 0;
}

void Net_ResetReadyCounts(void)
{
    for (PlayerSlot &slot : g_player)
        slot.readyCount = 0;
}

int32_t Net_PlayerLeaving(int32_t)
{
    return 0;
}

void Net_TakeQuitRecords(void) {}

void Net_InstallTicExchange(void) {}
