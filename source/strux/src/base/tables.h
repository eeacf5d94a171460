// The engine's lookup tables: sine, arctangent, square roots, reciprocals and brightness curves.
#pragma once

#include <cstdint>

extern int16_t SineTable[2048]; // 16384 = 1.0; cosine of a is entry (a + 512) & 2047
extern int16_t ArctanTable[1280];
extern int32_t ArctanFineTable[10240];
extern uint16_t SqrtTable[4096];
extern uint16_t SqrtShiftTable[4352];
extern int16_t ScaledRootTable[2048];   // round(1024 * sqrt(j))
extern int32_t ReciprocalTable[2048];   // 2^41 / (2048 + i)
extern int32_t ReciprocalLookup[32768]; // approximate reciprocal of k, at k + 16384
extern uint8_t BrightnessTable[16][256];
extern int32_t LowReciprocalTable[1024]; // 16777215 / i

extern int32_t engineTablesReady;

// Computes every table once per process; a checksum mismatch of the sine or arctangent table is reported.
void engineBuildTables(void);

// The checksums the computed tables must have on an IEEE machine.
constexpr uint32_t SINE_TABLE_CRC = 0xEE1E7ABA;
constexpr uint32_t ARCTAN_TABLE_CRC = 0xEE893D92;
