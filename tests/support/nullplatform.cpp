// A headless platform layer for the engine's tests: nothing is shown, no event ever arrives.
#include "baselayer.h"

uint8_t sysQuitRequested = 0;
int32_t videoModeCount = 0;
int32_t videoModeMarker = 0;
int32_t videoPageCount = 1;
int32_t videoFullscreen = 0;
uint8_t videoRowOffsetsStale = 0;
int32_t videoHardwareGamma = 0;
uint8_t keyTranslation[256];
int32_t engineTickClock[3];

int initsystem(void) { return 0; }
int sysProcessEvents(void) { return 0; }
void videoCollectModes(void) {}
void videoApplyVsyncSetting(void) {}
void videoLockFrame(void) {}
void videoUnlockFrame(void) {}
void showframe(int32_t) {}
void videoApplyGamma(void) {}
void videoReapplyPalette(void) {}
