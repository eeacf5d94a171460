// Shared set-up of the platform tests: the layer started once per process on SDL's dummy video driver.
#pragma once

#include "sdlayer.h"

#include <cstdlib>
#include <string>

// Starts the layer as the engine's pre-initialisation does; later calls do nothing.
inline void platformStart(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    sysSetSdlHints();
    inputFillKeyTranslation();
    initsystem();
}

// Runs a shell command and returns its exit status (-1 when it did not exit).
int runCommand(const std::string &command, std::string *output);
