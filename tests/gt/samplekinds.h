// The five game kinds of the sample data: the writer's kind, thornvel's GameFlags bits for it and its name.
#pragma once

#include "samplelabels.h"

#include <cstdint>
#include <ostream>

struct SampleKind
{
    datawriter::GameKind kind;
    int32_t flags;
    const char *name;
};

inline constexpr SampleKind sampleKinds[] = {
    {datawriter::GameKind::Brax, 0x01, "brax"},     {datawriter::GameKind::Tez, 0x02, "tez"},
    {datawriter::GameKind::Cindra, 0x06, "cindra"}, {datawriter::GameKind::Gt, 0x40, "gt"},
    {datawriter::GameKind::Ht, 0xC0, "ht"},
};

inline void PrintTo(const SampleKind &k, std::ostream *os)
{
    *os << k.name;
}
