// The view and the frame: the player's view with its overlays, the view window, the view sprites, the palette,
// the screens between levels and the new-game set-up.
#pragma once

#include "maprecords.h"
#include "playerstate.h"

#include <cstdint>

// ---- the view window ----

// Moves r_size and the HUD-layout settings one step (+4 shrinks the view, -4 enlarges it), then updates the
// window.
void Screen_StepViewSize(int32_t delta);
// The screen-size keys' step: Screen_StepViewSize, 1 when r_size or a HUD-layout setting changed.
int32_t Screen_StepViewSizeKey(int32_t delta);
// Recomputes the view window when the game's video mode is set.
void Screen_UpdateViewWindow(void);
// Computes and installs the view window for r_size, the status bar, the HUD scale and the frag bar.
void Screen_ComputeViewWindow(void);
// Draws the backdrop around the view window (the menu backdrop when no game is shown).
void Screen_DrawViewBorder(void);

// View settings the settings record has no room for; each lives until exit.
struct ViewSettings
{
    int32_t customHudCount = 0; // custom HUD layouts; hud_custom stays below it
    int32_t screenTilting = 1;  // the view rolls with the player's viewRoll
    int32_t shadowPalette = 0;  // palette of the floor shadows
};
extern ViewSettings g_viewSettings;

// ---- the player view ----

// Draws the view of the player; computes the frame's interpolation fraction itself.
void Screen_DrawPlayerView(int32_t player);
// The fraction the last view was drawn with (0 to 65536), for the overlays.
extern int32_t g_viewFraction;
void Screen_DrawFrameOverlays(int32_t fraction);
// The over-the-shoulder camera's distance (16.16, 0 to 65536) and the game clock when it was last reset.
extern int32_t g_cameraDistance, g_cameraClock;
void Screen_SetPlayerPalette(PlayerState *ps, int32_t palette, int32_t flags);
// Places the third-person camera behind the player; -1 when the camera found no sector.
int32_t Screen_PlaceThirdPersonCamera(PlayerState *ps, int32_t angle, int32_t horizon);
// Refreshes the picture of the active view screen from its camera.
void Screen_RenderCameraScreen(int32_t fraction);

// The camera the last view was drawn from (x, y, z, 16.16 angle and horizon, sector).
struct ViewCamera
{
    int32_t x = 0, y = 0, z = 0;
    int32_t angle = 0, horizon = 0;
    int16_t sector = -1;
};
extern ViewCamera g_viewCamera;

// What the passes before the main view share; the display state lives until exit, the level tables are filled
// at level entry.
constexpr int32_t MAX_GEOMETRY_SECTORS = 64;
struct GeometrySector
{
    int16_t sector;
    int16_t viewSector[2];
    int32_t offsetX[2], offsetY[2];
};
struct ViewState
{
    int32_t displayMirror = 0;       // 0 normal view, 1 mirror pass, 3 camera-screen pass
    int32_t linkedRoomEffector = -1; // first game: the effector of the linked room seen, -1 none
    int32_t linkedRoomState = 0;     // 0 none, 1 looking up into the linked room, 2 looking down
    int32_t visibilityClock = 0;     // clock of the last visibility step
    int32_t projectionRange = 0;     // the projection the world was drawn with, for the coordinate display
    int32_t projectionAspect = 0;
    int32_t geometryCount = 0;
    GeometrySector geometry[MAX_GEOMETRY_SECTORS] = {};
};
extern ViewState g_view;
// Per sector: GT shade marks (the sector of a marker sprite). The first game's protected sectors are the spawn
// set-up's g_sectorViewFlags, HT's fog flag its g_levelFlags[3] (actors/spawn.h).
extern uint8_t g_sectorShadeMark[MAX_SECTORS];

// Reserved tiles of the view.
constexpr int16_t TILE_CAMERA_SCREEN_LARGE = 30713; // camera screen at four times the picture size
constexpr int16_t TILE_CAMERA_SCREEN = 30715;
constexpr int16_t TILE_TILTED_VIEW = 30718;
constexpr int16_t TILE_SAVE_SNAPSHOT = 30719;

// ---- the view sprites ----

// Turns the renderer's sprite list into what is seen this frame (camera x, y, z, whole angle, fraction).
void Screen_PrepareViewSprites(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t fraction);
// Copies the sprites of the linked-room effector's sector into the sprite list (first game).
void Screen_AddSectorSpritesToView(const Sprite *effector);
// Gives *pal the sector's floor palette unless the sprite's tile refuses it; 1 when taken.
int32_t Screen_TakeFloorPalette(uint8_t *pal, const int16_t *spriteIndex, int32_t sector);
// Cosmetic random numbers of the drawing (camera-screen static); never the gameplay generator.
uint32_t Screen_CosmeticRandom(void);
void Screen_SeedCosmeticRandom(uint32_t seed);

void Screen_PlayIntroSequence(void);
void Screen_ShowBonusScreen(int32_t flag);
void Screen_ShowHtBonusScreen(int32_t flag);
// Prepares a new game of the episode, level and skill; the caller enters the level.
void Game_BeginNewGame(int32_t episode, int32_t level, int32_t skill);
