// The view and the frame: the player's view with its overlays, the view window, the palette, the screens
// between levels and the new-game set-up.
#include "view.h"

#include "baselayer.h"
#include "frame.h"
#include "palette.h"
#include "settings.h"
#include "soundvoices.h"

// Until levels load there is no world to draw: the view is the frame cleared to black, the console over it.
void Screen_DrawPlayerView(int32_t player, int32_t fraction)
{
    (void)fraction;
    // The sounds are heard from where this view looks.
    if ((uint32_t)player < (uint32_t)MAX_PLAYERS && g_playerState[player])
    {
        const PlayerState *ps = g_playerState[player];
        g_soundListener = {ps->position[0], ps->position[1], ps->position[2], ps->angle, ps->sector, ps->cameraSprite};
    }
    if (videoModeMarker != 200)
        return;
    videoLockFrame();
    renderClearScreen(0);
    videoUnlockFrame();
}

void Screen_DrawFrameOverlays(int32_t fraction)
{
    (void)fraction;
}

int32_t g_cameraDistance = 0, g_cameraClock = 0;

void Screen_UpdateViewWindow(void)
{
    if (videoModeMarker != 200)
        return;
    renderSetViewWindow(0, 0, xdim - 1, ydim - 1);
}

void Screen_SetPlayerPalette(PlayerState *ps, int32_t palette, int32_t flags)
{
    if (!ps)
        return;
    ps->viewPalette = (uint8_t)palette;
    paletteSetCurrent(g_settings.brightness >> 2, palette, flags);
}

void Screen_PlayIntroSequence(void) {}

void Screen_ShowBonusScreen(int32_t flag)
{
    (void)flag;
}

void Screen_ShowHtBonusScreen(int32_t flag)
{
    (void)flag;
}

void Game_BeginNewGame(int32_t episode, int32_t level, int32_t skill)
{
    g_settings.episode = episode;
    g_settings.level = level;
    g_settings.skill = skill;
}
