// The video state both platform layers keep with the same defaults, the order of their mode lists and the gamma
// ramp they build.
#pragma once

#include <cstdint>

// The gamma ramp for gamma g, contrast k and brightness b (already clamped).
void videoBuildGammaRamp(float g, float k, float b, uint16_t ramp[256]);
// Sort order of the mode list: fullscreen, bits per pixel, width, height, each descending.
int videoCompareModes(const void *a, const void *b);
