// The screens between levels and the new-game set-up; the view itself lives in the other view files.
#include "view.h"

#include "settings.h"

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
