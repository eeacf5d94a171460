// Timbre banks of the FM driver tests: the built-in bank with test instruments put into chosen entries.
#pragma once

#include "adlib.h"

#include <array>
#include <cstring>

namespace fmtest
{

typedef std::array<FmTimbre, FM_TIMBRE_COUNT> Bank;

// A sine from the carrier alone: the modulator's attack rate 0 keeps it silent, the carrier sustains at full
// level while the key is down and stops at once when it is released.
constexpr FmTimbre pureSine = {0x01, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0, 0};

// Programs 1 and 2 are sines (2 an octave up); percussion keys 35 and 36 sound note 35 as a sine.
inline Bank testBank(void)
{
    Bank bank = fmBuiltInBank;
    bank[1] = pureSine;
    bank[2] = pureSine;
    bank[2].transpose = 12;
    bank[FM_PERCUSSION_TIMBRES + 35] = pureSine;
    bank[FM_PERCUSSION_TIMBRES + 35].transpose = 35;
    bank[FM_PERCUSSION_TIMBRES + 36] = bank[FM_PERCUSSION_TIMBRES + 35];
    return bank;
}

inline void loadBank(const Bank &bank)
{
    uint8_t bytes[FM_TIMBRE_BANK_BYTES];
    static_assert(sizeof(bank) == sizeof(bytes));
    memcpy(bytes, bank.data(), sizeof(bytes));
    AdLib_LoadTimbreBank(bytes);
}

} // namespace fmtest
