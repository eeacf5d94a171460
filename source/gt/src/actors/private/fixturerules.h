// The fixture rules that live apart from the pass: cracks, generators and their blast, master switches, bolts.
#pragma once

#include <cstdint>

namespace fixture
{

void crack(int i);
void fireExtinguisher(int i);
void generator(int i);
void masterSwitch(int i);
void bolt(int i);
void sideBolt(int i);
// Shade -32 on every fixture generator (OOZFILTER, SEENINE) of the hitag.
void armGenerators(int32_t hitag);

} // namespace fixture
