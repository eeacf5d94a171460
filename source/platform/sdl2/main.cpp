// The process entry of thornvel: prepares the process, then hands over to the game shell.
#include "sdlayer.h"

int app_main(int argc, char **argv);

int main(int argc, char **argv)
{
    sysSetSdlHints();
    inputFillKeyTranslation();
    sysInstallSignalHandlers();
    sysRedirectStdout();
    return app_main(argc, argv);
}
