// The network game as the shell sees it: the player slots, the input queue, the per-tic exchange and the server.
#include "network.h"

#include "gamestate.h"
#include "settings.h"

#include <cstdio>
#include <cstring>

// Holds the state that the network layer shares with the shell and computes its CRC-16 a byte at a
// time from a table. The table starts as zeros, so Net_MakeCrc16Table has to run before the first
// Net_Crc16Add.
char g_netJoinAddress[256] = "";
PlayerSlot g_player[MAX_PLAYERS] = {};
InputRecord g_inputFifo[INPUT_FIFO_TICS][MAX_PLAYERS] = {};
int32_t g_inputReadPos = 0;
int32_t g_predictionPos = 0;
int32_t g_inputJitter = 1;
int32_t g_inputAverageCount = 1;
int32_t g_disconnectRequest = 0;
int32_t g_netClientConnected = 0;
int32_t g_voteInitiator = -1, g_voteVolume = -1, g_voteLevel = -1;
uint16_t g_netCrc16Table[256] = {};

void Net_MakeCrc16Table(void)
{
    for (int32_t b = 0; b < 256; b++)
    {
        uint16_t crc = (uint16_t)(b << 8);
        for (int32_t i = 0; i < 8; i++)
            crc = (uint16_t)((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        g_netCrc16Table[b] = crc;
    }
}

uint16_t Net_Crc16Add(uint16_t crc, uint8_t byte)
{
    // From crc 0 the byte 1 picks entry 1, which the table loop makes 0x1021.
    return (uint16_t)((crc << 8) ^ g_netCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

InputRecord g_localInput = {};
void (*g_buildLocalInput)(int32_t player) = nullptr;
