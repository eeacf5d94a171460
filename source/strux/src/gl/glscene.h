// The GL scene pass: the per-pass view values, GL state, the initial span list and the front-to-back bunch order.
#pragma once

#include <cstdint>

// Recomputed at the start of every pass; read by the later drawing of the same frame. Before the first pass it
// looks straight ahead, upright.
struct GlViewState
{
    float yxScale = 0, xyAspect = 0, xRange = 0;
    float cosAngle = 0, sinAngle = 0, cosAngleRange = 0, sinAngleRange = 0;
    float halfWidth = 0, invHalfWidth1024 = 0, mirrorXScale = 0;
    float fogVisibility = 0;
    float pitchSin = 0, pitchCos = 1;
    float horizon = 0;
    float rollCos = 1, rollSin = 0;
};
extern GlViewState glView;

// Lives for the whole run: what the pass applied last (the window rectangle, the polygon mode).
struct GlScenePassState
{
    float rect[4] = {-1, -1, -1, -1};
    float ratio = 0; // the projection's widening that went with the rectangle
    int32_t polygonMode = 0;
    int32_t outlineCount = 0; // points of the last view-window outline after the depth clip
    float outlineX[8] = {}, outlineY[8] = {};
    int32_t bunchFrontCalls = 0; // of the last pass
};
extern GlScenePassState glScenePass;
// A new GL context holds GL's own viewport, projection and polygon mode: the next pass sets its own again.
void glpoly_resetScenePass(void);

// Set while a mirror image is being prepared; the pass clears it after use.
extern uint8_t glpoly_preparingMirror;

// Draws one bunch (its walls, floors and ceilings); the bunch drawer fills it, tests record through it.
extern void (*glpoly_drawBunch)(int32_t bunch);

// The whole scene pass from the view drawrooms has set.
void glpoly_renderRooms(void);
// The glRenderer entry: the view arguments are already in the engine's view state.
void glpoly_renderRoomsEntry(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t sector);
// Fills glView from the engine's view state (the pass's step that tests and the sprite drawer share).
void glpoly_fillViewState(void);
// Fills glRenderer's scene entries.
void glpoly_installScene(void);
