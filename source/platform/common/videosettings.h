// The video state both platform layers keep with the same defaults, and the gamma ramp they build.
#pragma once

#include <cstdint>

// The gamma ramp for gamma g, contrast k and brightness b (already clamped).
void videoBuildGammaRamp(float g, float k, float b, uint16_t ramp[256]);
