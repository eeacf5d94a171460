// Mirrors (the reflected camera and the flipped copy back into the frame) and the parallax-sky records.
#pragma once

#include <cstdint>

// Set between renderSetupMirror and renderFinishMirror: the frame lock then hands out videoMirrorBuffer.
extern uint8_t renderMirrorActive;

// Columns relative to the window's x1 (inclusive); rows relative to its y1 (first, and one past the last).
struct MirrorExtent
{
    int32_t x1, x2;
    int32_t y1, y2;
};
extern MirrorExtent mirrorExtent;

// The reflected camera of the viewer across the wall; nothing when the wall has zero length.
void renderSetupMirror(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t wall,
                       int32_t *mirroredX, int32_t *mirroredY, int32_t *mirroredAngle);
#if THORNVEL_GL
// The reflected camera of renderSetupMirror, formed in 128 bits: exact for any wall and viewer of a map. Nothing
// happens for a wall of zero length; otherwise the mirror flag is set.
void mirrorReflectView(int32_t x, int32_t y, int32_t angle, int16_t wall, int32_t *mirroredX, int32_t *mirroredY,
                       int32_t *mirroredAngle);
#endif
// Copies the mirror view flipped left to right into the frame and clears the mirror flag.
void renderFinishMirror(void);

struct ParallaxSky
{
    int32_t horizfrac;
    int32_t yoffset;
    uint8_t lognumtiles;
    uint8_t tileOffsets[16];
    int32_t yscale;
};

// The record of the sky tile (-1 the default), created when absent; valid until the next record is created.
ParallaxSky *renderGetParallaxSky(int32_t tile);
// Frees every sky record (engine shutdown).
void renderFreeParallaxSkies(void);
extern int32_t parallaxSkyCount;
extern ParallaxSky *parallaxSkies;
extern int32_t *parallaxSkyKeys;
