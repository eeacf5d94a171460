// The process entry of thornvel-gl: prepares the process, then hands over to the game shell.
#include "sdl12layer.h"

#include "glrenderer.h"
#include "glsetup.h"

#include <cstdlib>

int app_main(int argc, char **argv);

int main(int argc, char **argv)
{
    if (const char *nofog = getenv("STRUX_NOFOG"))
        r_nofog = (int32_t)strtol(nofog, nullptr, 10);
    setenv("__GL_THREADED_OPTIMIZATIONS", "1", 0);
    // Before the engine's start-up registers the renderer's variables.
    glpoly_install();
    inputFillKeyTranslation();
    sysInstallSignalHandlers();
    sysRedirectStdoutBy("STRUX_LOGSTDOUT");
    return app_main(argc, argv);
}
