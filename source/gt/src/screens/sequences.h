// The full-screen sequences: fades, waits and the loading screen, the intro, the new-game set-up, the episode
// endings and the bonus screens.
#pragma once

#include <cstdint>

// Flags of the game these sequences read and set; the settings record has no room for them. Live until exit.
struct SequenceState
{
    uint8_t screenFade = 1;      // the fades step (1 from the configuration defaults)
    int32_t skillVoice = -1;     // the voice of the skill menu's sound, -1 none
    int32_t gtSecondBonus = 0;   // GT: the second bonus level runs
    int32_t gtSmeltingPlant = 0; // GT: the smelting plant runs
    uint8_t htEpisodeSwitch = 0; // HT: the next level entry starts volume 1
};
extern SequenceState g_sequence;

// The sound and music calls of the sequences; the sound layer's routines, a test's recorders.
struct ScreenSoundCalls
{
    int32_t (*playGlobal)(int32_t sound);
    void (*stopAllVoices)(void);
    int32_t (*isActive)(int32_t sprite, int32_t sound);
    void (*stopSound)(int32_t sound, int32_t sprite);
    void (*haltMusic)(void);
    int32_t (*specialMusic)(int32_t slot);
    int32_t (*voiceActive)(int32_t voice);
};
extern ScreenSoundCalls g_screenSounds;

// ---- helpers ----

// Sets the fade, presents, then waits one game tic (4 engine ticks) pumping events and the network.
void Screen_FadeToAndWait(uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity);
void Screen_FadeToAndWaitIfEnabled(uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity);
// Walks the fade from start to end by step; Space jumps to the end.
void Screen_FadeStepwise(uint8_t red, uint8_t green, uint8_t blue, int32_t start, int32_t end, int32_t step);
// The same towards black, drawing the tile full screen at each step.
void Screen_FadeFullScreenTile(int32_t start, int32_t end, int32_t step, int16_t tile);
// Draws the tile full screen (orientation 74, or 1098 with hud_bgstretch; orientation given when not 0).
void Screen_DrawFullScreenTile(int32_t tile, int8_t shade = 0, int32_t orientation = 0);
// Waits for a typed character, mouse or controller button.
void Screen_WaitForKey(void);
// Plays the sound globally until it ends (0) or input cuts it short (1).
int32_t Screen_PlaySoundUntilKey(int32_t sound);
// The sequel's level-end picture of the current volume and level.
void Screen_DrawLevelEndBackground(void);
// One frame of the loading screen; percent -1 draws no bar.
void Screen_DrawLoadingScreen(const char *statusText, int32_t percent);
// Pumps events and services the network once.
void Screen_PumpSequence(void);

// ---- the bonus screens ----

int32_t Screen_TimeDigitCount(void);
const char *Screen_FormatMinSec(int32_t tics);
const char *Screen_FormatMinSecHundredths(int32_t tics);
const char *Screen_FormatParTime(void);
const char *Screen_FormatDesignerTime(void);
const char *Screen_FormatBestTime(void);
const char *Screen_FormatPlayerTime(void);
void Screen_DrawMultiplayerTotals(void);
void Screen_ShowBonusScreen(int32_t bonusOnly);
void Screen_ShowHtBonusScreen(int32_t bonusOnly);

// ---- intro, new game and endings ----

void Screen_PlayIntroSequence(void);
void Screen_PlayEpisodeEnding(void);
void Screen_PlayLevelEndCutscene(void);
