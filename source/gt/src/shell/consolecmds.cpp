// The game's console commands and cvars.
#include "consolecmds.h"

#include "game.h"
#include "netconnect.h"

void Game_RegisterConsoleCommands(void)
{
    osdAddCommand("quit", "quit: exits the game immediately", GameCmd_Quit);
    osdAddCommand("exit", "exit: exits the game immediately", GameCmd_Quit);
    Net_RegisterConsoleCommands();
}

int GameCmd_Quit(const OsdArgs *args)
{
    (void)args;
    osdShowConsole(0);
    Game_RequestQuit();
    return 0;
}
