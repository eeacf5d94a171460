// Shared set-up of the SDL 1.2 layer's tests: the layer started once per process on SDL's dummy video driver.
#pragma once

#include "sdl12layer.h"

#include "divide.h"

#include <cstdlib>

// Starts the layer as the engine's pre-initialisation does; later calls do nothing.
inline void platformStart(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    divideTableInit();
    inputFillKeyTranslation();
    initsystem();
}
