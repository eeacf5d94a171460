// The game's settings record and the start-up choices of the command line.
#include "settings.h"

GameSettings g_settings = []
{
    GameSettings s{};
    s.configHandle = -1;
    s.skill = s.menuSkill = 2;
    s.playerCount = 1;
    s.cameraSprite = -1;
    s.lastLevel = -1;
    s.bestTime = -1;
    s.bonusScreen = 1; // the first level end shows the bonus screen too
    s.brightness = 8;
    return s;
}();

float sensitivity = 4.0f;
const int32_t g_defaultWeaponOrder[10] = {3, 4, 5, 7, 8, 6, 0, 2, 9, 1};
const char g_defaultWeaponChoice[] = "3457860291";
int32_t g_localWeaponOrder[10] = {3, 4, 5, 7, 8, 6, 0, 2, 9, 1};

char g_bootMapName[256] = "";
char g_configFileName[256] = "thornvel.cfg";
char g_playerName[32] = "Player";
char g_commandLinePlayerName[256] = "";
char g_netPassword[32] = "";
uint16_t g_netPort = 23513;
int32_t g_netServerMode = 0;
int32_t g_commandSkipSetup = 0;
int32_t g_commandSetup = 0;
int32_t g_noLogo = 0;
int32_t g_noSound = 0;
int32_t g_noMusic = 0;
int32_t g_conDebug = 0;
int32_t g_localPlayers = 0;
int32_t g_weaponOrderGiven = 0;
