// What this layer reads of the screen-tile drawer, which has not been built yet.
#pragma once

#include <cstdint>

extern int32_t rotatespriteYAspect; // the screen-tile drawer's vertical aspect (16.16) and offset
extern int32_t rotatespriteYOffset;
