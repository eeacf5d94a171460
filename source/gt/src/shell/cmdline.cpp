// The command line: files by extension, long options, then single-letter switches.
#include "cmdline.h"

#include "cache1d.h"
#include "demo.h"
#include "game.h"
#include "gamedef.h"
#include "grpinfo.h"
#include "network.h"
#include "osd.h"
#include "rotatesprite.h"
#include "settings.h"
#include "util.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Game_PrintUsage shows this through showHelp. It is only text: an option listed here works
// through a row in longOptions or a case in letterSwitch, so a change here needs a matching change
// there.
const char g_usageText[] = "Usage: thornvel [files] [options]\n"
                           "Example: thornvel -usecwd -cfg myconfig.cfg -map ferroland.map\n"
                           "\n"
                           "Files can be of type [grp|zip|map|con|def]\n"
                           "\n"
                           "-cfg [file.cfg]\tUse an alternate configuration file\n"
                           "-clipmap [file.map]\tLoad an additional clipping map for use with clipshape\n"
                           "-connect [host]\tConnect to a multiplayer game\n"
                           "-c#\t\tMultiplayer mode #, 1 = DM, 2 = Co-op, 3 = DM(no spawn)\n"
                           "-d [file.qdm or #]\tPlay a demo\n"
                           "-g [file.grp]\tLoad additional game data\n"
                           "-h [file.def]\tLoad an alternate definitions file\n"
                           "-j [dir]\t\tAdd a directory to Thornvel's search list\n"
                           "-l#\t\tStart game on level #, see -v\n"
                           "-map [file.map]\tLoad an external map file\n"
                           "-mh [file.def]\tInclude an additional definitions module\n"
                           "-mx [file.con]\tInclude an additional CON script module\n"
                           "-m\t\tDisable enemies\n"
                           "-rts [file.rts]\tLoad a custom Jeer Relay sound bank\n"
                           "-r\t\tRecord demo\n"
                           "-s#\t\tStart game on skill level #\n"
                           "-server\t\tStart a multiplayer server\n"
                           "-t#\t\tRespawn mode: 1 = enemies, 2 = weapons, 3 = items, x = all\n"
                           "-usecwd\t\tRead data and configuration from current directory\n"
                           "-u#########\tUser's favorite weapon order (default: 3425689071)\n"
                           "-v#\t\tStart game on episode #, see -l\n"
                           "-x [game.con]\tLoad custom CON script\n"
                           "-#\t\tLoad and run a game from slot # (0-9)\n"
                           "\n"
                           "See thornvel -debughelp for additional parameters for debugging\n";

// Shown by Game_PrintDebugHelp in the same way. The -ns, -nm, -q# and -z# entries have no row in
// longOptions and are handled in letterSwitch.
const char g_debugHelpText[] = "Usage: thornvel [files] [options]\n"
                               "\n"
                               "-cachesize #\tSet cache size in kB\n"
                               "-game_dir [dir]\tSpecify game data directory\n"
                               "-gamegrp   \tSelect main grp file\n"
                               "-name [name]\tPlayer name in multiplayer\n"
                               "-noautoload\tDisable loading from autoload directory\n"
                               "-nologo\t\tSkip intro anim\n"
                               "-ns\t\tDisable sound\n"
                               "-nm\t\tDisable music\n"
                               "-q#\t\tFake multiplayer with # players\n"
                               "-z#/-condebug\tEnable line-by-line CON compile debugging at level #\n"
                               "-conversion YYYYMMDD\tSelects CON script version for compatibility with older mods\n"
                               "-rotatesprite-no-widescreen\tStretch screen drawing from scripts to fullscreen\n";

namespace
{

// What a long option does, apart from how it is spelled: rows of longOptions can share a value, as
// "grp" and "g" share O_GRP. Rows and cases refer to the values by name, so their order is free.
enum LongOption : int32_t
{
    O_HELP,
    O_ADDON,
    O_DEBUGHELP,
    O_GRP,
    O_GAME_DIR,
    O_CFG,
    O_GAMEGRP,
    O_TEZ,
    O_CINDRA,
    O_SETUP,
    O_NOSETUP,
    O_NOAUTOLOAD,
    O_NET,
    O_PORT,
    O_SERVER,
    O_DEDICATED,
    O_CONNECT,
    O_PASSWORD,
    O_NAME,
    O_MAP,
    O_RTS,
    O_X,
    O_MX,
    O_H,
    O_MH,
    O_J,
    O_D,
    O_CLIPMAP,
    O_CONDEBUG,
    O_NOLOGO,
    O_NOWIDESCREEN,
    O_USECWD,
    O_CACHESIZE,
    O_NOTHING,
    O_CONF,
};

// One spelling of a long option. A row matches the whole word after the first dash, without regard
// to case, which is why "--help" needs a row named "-help".
struct LongOptionRow
{
    const char *name;
    LongOption option;
    // When true, Game_ParseCommandLine takes the next word as the argument, even one that starts
    // with a dash. The flag must agree with longOption, since a row with false passes a null
    // argument to its case.
    bool takesArgument;
};

// Tested in this order; the first match wins.
const LongOptionRow longOptions[] = {
    {"?", O_HELP, false},
    {"help", O_HELP, false},
    {"-help", O_HELP, false},
    {"addon", O_ADDON, true},
    {"debughelp", O_DEBUGHELP, false},
    {"-debughelp", O_DEBUGHELP, false},
    {"grp", O_GRP, true},
    {"g", O_GRP, true},
    {"game_dir", O_GAME_DIR, true},
    {"cfg", O_CFG, true},
    {"gamegrp", O_GAMEGRP, true},
#if !THORNVEL_GL
    {"tez", O_TEZ, false},
    {"cindra", O_CINDRA, false},
#endif
    {"setup", O_SETUP, false},
    {"nosetup", O_NOSETUP, false},
    {"noautoload", O_NOAUTOLOAD, false},
    {"net", O_NET, false},
    {"port", O_PORT, true},
    {"server", O_SERVER, false},
#if THORNVEL_GL
    {"dedicated", O_DEDICATED, false},
#endif
    {"connect", O_CONNECT, true},
    {"password", O_PASSWORD, true},
    {"name", O_NAME, true},
    {"map", O_MAP, true},
    {"rts", O_RTS, true},
    {"x", O_X, true},
    {"mx", O_MX, true},
    {"h", O_H, true},
    {"mh", O_MH, true},
    {"j", O_J, true},
    {"d", O_D, true},
    {"clipmap", O_CLIPMAP, true},
    {"condebug", O_CONDEBUG, false},
    {"nologo", O_NOLOGO, false},
    {"rotatesprite-no-widescreen", O_NOWIDESCREEN, false},
    {"usecwd", O_USECWD, false},
    {"cachesize", O_CACHESIZE, true},
    {"noinstancechecking", O_NOTHING, false},
    {"noconsole", O_NOTHING, false},
    {"conf", O_CONF, true},
};

const char netMessage[] = "The -net option is no longer supported.\n\n"
                          "To host a multiplayer game, start the program with -server.\n"
                          "The other players then connect with the console command \"connect\" followed by the "
                          "host's address.\n\n"
                          "The program will now close.";

// The leading decimal number of the text (an optional sign first), clamped to 32 bits.
int32_t leadingNumber(const char *text)
{
    // strtoll stops at the first character that is not a digit and gives 0 when there is no
    // number: "12abc" gives 12, "abc" gives 0 and "3000000000" is clamped to 2147483647.
    long long n = strtoll(text, nullptr, 10);
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : (int32_t)n;
}

void setRtsFile(const char *name)
{
    Grp_SetName256(&g_rtsFileName, name);
    osdWriteFormatted("Using RTS file \"%s\".\n", g_rtsFileName);
}

// Sorts a word without a leading dash by what follows its last dot, ignoring case, so
// "maps/ARENA.MAP" becomes the boot map. A word with no dot, or with an extension not listed here,
// only gets a warning. There is one boot map name, so a later map replaces an earlier one.
void fileArgument(const char *arg)
{
    const char *dot = strrchr(arg, '.');
    const char *ext = dot ? dot + 1 : "";
    if (dot && !strcasecmp(ext, "map"))
        snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", arg);
    else if (dot &&
             (!strcasecmp(ext, "grp") || !strcasecmp(ext, "zip") || !strcasecmp(ext, "pk3") || !strcasecmp(ext, "pk4")))
        Grp_AddGroupArg(arg);
    else if (dot && !strcasecmp(ext, "con"))
        Grp_SetConFile(arg);
    else if (dot && !strcasecmp(ext, "def"))
        Game_SetDefFile(arg);
    else if (dot && !strcasecmp(ext, "rts"))
        setRtsFile(arg);
    else
        osdWriteFormatted("Warning: ignored application parameter \"%s\".\n", arg);
}

// Fills two parallel forms of the same order: numbers in g_localWeaponOrder and digit characters
// in wchoice. A bare -u puts the defaults back into both, which undoes an earlier -u with digits.
void weaponOrder(const char *value)
{
    GameSettings &s = g_settings;
    g_weaponOrderGiven = 1;
    if (!*value)
    {
        osdWriteString("Using default weapon orders.\n");
        memcpy(g_localWeaponOrder, g_defaultWeaponOrder, sizeof(g_localWeaponOrder));
        snprintf(s.wchoice, sizeof(s.wchoice), "%s", g_defaultWeaponChoice);
        return;
    }
    osdWriteString("Using favorite weapon order(s).\n");
    // Digits only, and no more than the ten entries of the order.
    int32_t n = 0;
    // Other characters are skipped without using up an entry, so "34-25" gives 3, 4, 2, 5 and
    // leaves n at 4.
    for (const char *p = value; *p && n < 10; p++)
    {
        if (!isdigit((unsigned char)*p))
            continue;
        g_localWeaponOrder[n] = *p - '0';
        s.wchoice[n] = *p;
        n++;
    }
    // A short list is completed to ten entries, with 2 up to the ninth and 1 in the tenth. From
    // "3425" comes 3, 4, 2, 5, 2, 2, 2, 2, 2, 1.
    if (n < 10)
    {
        for (; n < 9; n++)
        {
            g_localWeaponOrder[n] = 2;
            s.wchoice[n] = '2';
        }
        g_localWeaponOrder[9] = 1;
        s.wchoice[9] = '1';
    }
    // The loops write characters without a terminator, so wchoice needs room for ten digits and
    // this zero.
    s.wchoice[10] = 0;
}

void localMultiplayer(const char *value)
{
    GameSettings &s = g_settings;
    if (!*value)
    {
        s.playerCount = 1;
        osdWriteString("Fake multiplayer mode: expected number after -q, falling back to 1 player.\n");
    }
    else
    {
        int32_t n = leadingNumber(value);
        if (n >= 2 && n <= 16)
        {
            s.playerCount = g_localPlayers = n;
            osdWriteFormatted("Fake multiplayer mode: %d players.\n", n);
        }
        else
            osdWriteFormatted("Fake multiplayer mode: expected 2-%d players, falling back to 1.\n", 16);
    }
    // These game rules apply whichever branch was taken, even when the player count was refused.
    s.gameType = s.menuGameType = 0;
    s.markers = s.menuMarkers = 1;
    s.respawnMonsters = s.menuRespawnMonsters = 1;
    s.respawnItems = s.menuRespawnItems = 1;
    s.respawnInventory = s.menuRespawnInventory = 1;
}

// Handles a dash word that matched no row of longOptions. The value is glued to the letter, as in
// "-l5", because the next word is not looked at here. For a lone dash the letter is 0 and the word
// ends in the warning; value then points past the terminator and must not be read.
void letterSwitch(const char *arg)
{
    GameSettings &s = g_settings;
    char letter = (char)tolower((unsigned char)arg[1]);
    const char *value = arg + 2;
    switch (letter)
    {
    case 'a':
        s.playerAi = 1;
        osdWriteString("Other player AI.\n");
        break;
    case 'c':
        // The option counts from 1 and the setting from 0: "-c1" gives 0, while "-c" or a value
        // that does not start with a digit gives -1.
        s.menuGameType = isdigit((unsigned char)value[0]) ? leadingNumber(value) - 1 : -1;
        break;
    case 'd':
        // A separate argument, as in "-d file", is caught by longOptions; this case and those for
        // g, h, j and x serve the glued form "-dfile".
        if (*value)
            Game_ParsePlayDemoOption(value);
        break;
    case 'g':
        if (*value)
            Grp_AddGroupArg(value);
        break;
    case 'h':
        if (*value)
            Game_SetDefFile(value);
        break;
    case 'j':
        if (*value)
            Grp_AddSearchPathArg(value);
        break;
    case 'l':
        if (isdigit((unsigned char)value[0]))
        {
            s.startGame = 1;
            // The mask keeps the level from 0 to 63: "-l1" gives 0, "-l64" gives 63 and "-l65"
            // comes round to 0.
            s.level = s.menuLevel = (int32_t)(((uint32_t)leadingNumber(value) - 1) & 63);
        }
        break;
    case 'm':
        // A word that starts with "-ma" but is no long option leaves the monsters as they are and
        // gives no message.
        if (value[0] != 'a' && value[0] != 'A')
        {
            s.monstersOff = s.menuMonstersOff = 1;
            // The skill changes as well, so order matters: "-m -s3" ends with skill 3, "-s3 -m"
            // with skill 0.
            s.skill = s.menuSkill = 0;
            osdWriteString("Monsters off.\n");
        }
        break;
    case 'n':
        if (!strcasecmp(value, "s"))
        {
            g_noSound = 2;
            osdWriteString("Sound off.\n");
        }
        else if (!strcasecmp(value, "m"))
        {
            g_noMusic = 1;
            osdWriteString("Music off.\n");
        }
        else
        {
            // A value other than s or m ends the program with the usage text, unlike an unknown
            // letter, which only gets a warning.
            Game_PrintUsage();
            fflush(nullptr);
            exit(-1);
        }
        break;
    case 'q':
        localMultiplayer(value);
        break;
    case 'r':
        s.menuDemoMode = 1;
        osdWriteString("Demo record mode on.\n");
        break;
    case 's':
        s.skill = s.menuSkill = leadingNumber(value) % 5;
        if (s.skill == 4)
            s.respawnMonsters = s.menuRespawnMonsters = 1;
        break;
    case 't':
        // The whole value is compared, so "-t", "-tx" and "-t12" turn all three on. Nothing is
        // cleared here, so "-t1 -t3" adds up.
        if (!strcmp(value, "1"))
            s.menuRespawnMonsters = 1;
        else if (!strcmp(value, "2"))
            s.menuRespawnItems = 1;
        else if (!strcmp(value, "3"))
            s.menuRespawnInventory = 1;
        else
            s.menuRespawnMonsters = s.menuRespawnItems = s.menuRespawnInventory = 1;
        osdWriteString("Respawn on.\n");
        break;
    case 'u':
        weaponOrder(value);
        break;
    case 'v':
        s.startGame = 1;
        // As an unsigned number the subtraction is well defined for every input, and the remainder
        // stays from 0 to 6: "-v1" gives 0, "-v7" gives 6 and "-v8" gives 0 again.
        s.episode = s.menuEpisode = (int32_t)(((uint32_t)leadingNumber(value) - 1) % 7);
        break;
    case 'w':
        s.cl_showcoords = 1;
        break;
    case 'x':
        if (*value)
            Grp_SetConFile(value);
        break;
    case 'z':
    {
        int32_t n = leadingNumber(value);
        // A bare -z and "-z0" both mean level 1, the same as -condebug; "-z3" gives 3.
        g_conDebug = n ? n : 1;
        break;
    }
    default:
        osdWriteFormatted("Warning: ignored application parameter \"%s\".\n", arg);
        break;
    }
}

// Carries out one matched row. The argument is null for rows without takesArgument, so a case may
// read it only if each of its rows sets that flag.
void longOption(LongOption option, const char *argument)
{
    GameSettings &s = g_settings;
    switch (option)
    {
    case O_HELP:
        Game_PrintUsage();
        fflush(nullptr);
        exit(0);
    case O_ADDON:
    {
        int32_t n = leadingNumber(argument);
        // Anything but 1 to 3 becomes 0, which means no addon. A choice also keeps Config_Load and
        // Config_Save away from the SelectedGRP setting.
        g_addonChoice = n >= 1 && n <= 3 ? n : 0;
        if (g_addonChoice)
            g_commandSkipSetup = 1;
        break;
    }
    case O_DEBUGHELP:
        Game_PrintDebugHelp();
        fflush(nullptr);
        exit(0);
    case O_GRP:
        Grp_AddGroupArg(argument);
        break;
    case O_GAME_DIR:
        // Config_Load reads the saved ModDir only while modDirectory is "/", so a directory stored
        // here takes priority over it.
        snprintf(modDirectory, sizeof(modDirectory), "%s", argument);
        Grp_AddSearchPathArg(argument);
        break;
    case O_CFG:
        snprintf(g_configFileName, sizeof(g_configFileName), "%s", argument);
        break;
    case O_GAMEGRP:
        // Once a group is named, Config_Load no longer takes the saved SelectedGRP.
        Grp_SetName256(&g_mainGroupName, argument);
        break;
#if !THORNVEL_GL
    case O_TEZ:
        // This replaces the flags instead of adding a bit, so of several game options the last one
        // wins.
        GameFlags = GAMEFLAG_TEZ;
        break;
    case O_CINDRA:
        GameFlags = GAMEFLAG_CINDRA;
        break;
#else
    // In this build no row of longOptions leads here; the cases only keep the switch complete.
    case O_TEZ:
    case O_CINDRA:
        break;
#endif
    case O_SETUP:
        g_commandSetup = 1;
        break;
    case O_NOSETUP:
        g_commandSkipSetup = 1;
        // Takes back an earlier -setup.
        g_commandSetup = 0;
        break;
    case O_NOAUTOLOAD:
        osdWriteString("Autoload disabled\n");
        g_noAutoLoad = 1;
        break;
    case O_NET:
        // There is no break: this relies on Game_Exit not returning, as otherwise the next case
        // would read a null argument.
        Game_Exit(netMessage);
    case O_PORT:
        g_netPort = (uint16_t)leadingNumber(argument);
        break;
    case O_SERVER:
        g_netServerMode = 1;
        // Skipping the setup has a second effect: Config_Load then does not read the saved ModDir.
        g_noLogo = g_commandSkipSetup = 1;
        break;
    case O_DEDICATED:
        g_netServerMode = 3;
        g_noLogo = g_commandSkipSetup = 1;
        break;
    case O_CONNECT:
        Net_JoinServer(argument);
        g_noLogo = g_commandSkipSetup = 1;
        break;
    case O_PASSWORD:
        snprintf(g_netPassword, sizeof(g_netPassword), "%s", argument);
        break;
    case O_NAME:
        snprintf(g_commandLinePlayerName, sizeof(g_commandLinePlayerName), "%s", argument);
        break;
    case O_MAP:
        snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", argument);
        break;
    case O_RTS:
        setRtsFile(argument);
        break;
    case O_X:
        Grp_SetConFile(argument);
        break;
    case O_MX:
        Grp_AddConModule(argument);
        break;
    case O_H:
        Game_SetDefFile(argument);
        break;
    case O_MH:
        defsModuleListAdd(argument);
        break;
    case O_J:
        Grp_AddSearchPathArg(argument);
        break;
    case O_D:
        Game_ParsePlayDemoOption(argument);
        break;
    case O_CLIPMAP:
        clipMapListAdd(argument);
        break;
    case O_CONDEBUG:
        g_conDebug = 1;
        break;
    case O_NOLOGO:
        g_noLogo = 1;
        break;
    case O_NOWIDESCREEN:
        r_rotatespritenowidescreen = 1;
        break;
    case O_USECWD:
        g_useCwd = 1;
        break;
    case O_CACHESIZE:
    {
        // Kilobytes: refused when not positive, capped where the byte count would overflow.
        int32_t n = leadingNumber(argument);
        if (n <= 0)
        {
            osdWriteFormatted("Warning: ignored cache size \"%s\".\n", argument);
            break;
        }
        if (n > INT32_MAX / 1024)
            n = INT32_MAX / 1024;
        // The setting is in bytes: 65536 kB gives 67108864, and the cap of 2097151 kB gives
        // 2147482624, just under the 32-bit limit.
        g_tileCacheSize = n * 1024;
        osdWriteFormatted("Cache size: %dkB\n", n);
        break;
    }
    // Accepted without effect, so that these words do not reach letterSwitch, where "-noconsole"
    // would end the program with the usage text. The argument of -conf is used up too.
    case O_NOTHING:
    case O_CONF:
        break;
    }
    (void)s;
}

// The text goes through a "%s" format, so a percent sign in it is shown as it is. The copy into
// body cuts a text longer than 8191 characters.
void showHelp(const char *text)
{
    char title[64];
    snprintf(title, sizeof(title), "Thornvel %s", g_versionText);
    char body[8192];
    snprintf(body, sizeof(body), "%s", text);
    sysShowMessage(title, "%s", body);
}

} // namespace

void Game_PrintUsage(void)
{
    showHelp(g_usageText);
}

void Game_PrintDebugHelp(void)
{
    showHelp(g_debugHelpText);
}

// Splits the text at the first colon. "run.qdm:2" selects run.qdm and asks for profiling with 2
// frames per tic; a name alone is just played. Text that begins with a colon is taken whole as the
// name.
void Game_ParsePlayDemoOption(const char *text)
{
    char buffer[8192];
    snprintf(buffer, sizeof(buffer), "%s", text);
    int32_t frames = -1, repeat = 0;
    bool framesGiven = false;
    char *colon = strchr(buffer, ':');
    if (colon && colon != buffer)
    {
        *colon = 0;
        framesGiven = sscanf(colon + 1, "%d,%d", &frames, &repeat) >= 1;
    }
    Demo_SelectFile(buffer);
    // A colon without a number after it, or with a negative one, falls back to plain playing,
    // though the name has already been cut at the colon.
    if (!framesGiven || frames < 0)
    {
        osdWriteFormatted("Play demo %s.\n", g_demoFileName);
        return;
    }
    // After this cap the request gets one more than the printed number: 2 frames pass 3, and 20
    // frames pass 9.
    if (frames > 8)
        frames = 8;
    osdWriteFormatted("Profile demo %s, %d frames/gametic, repeated 1x.\n", g_demoFileName, frames);
    Demo_RequestProfiling(frames + 1, 1);
    g_noLogo = 1;
}

// Sets defaults, logs the words, then handles them from left to right, so a later option can
// override an earlier one. A word without a dash goes to fileArgument, a dash word found in
// longOptions to longOption, and the rest to letterSwitch. The program name in argv[0] is skipped.
void Game_ParseCommandLine(int32_t argc, char const *const *argv)
{
    GameSettings &s = g_settings;
    // The defaults come before the argc test, so they apply even when no option was given.
    s.menuRespawnMonsters = s.menuRespawnItems = s.menuRespawnInventory = 0;
    s.startGame = s.endOfGame = s.startGameSpare = 0;
    s.skill = s.menuSkill = 2;
    memcpy(g_localWeaponOrder, g_defaultWeaponOrder, sizeof(g_localWeaponOrder));
    snprintf(s.wchoice, sizeof(s.wchoice), "%s", g_defaultWeaponChoice);
    // These ten names are handed over before any file from -clipmap.
    for (int32_t i = 0; i < 10; i++)
    {
        char name[32];
        snprintf(name, sizeof(name), "_clipshape%d.map", i);
        clipMapListAdd(name);
    }
    if (argc <= 1)
        return;

    osdWriteString("Application parameters: ");
    for (int32_t i = 1; i < argc; i++)
    {
        // The network password is a secret: it never reaches the log.
        bool secret = i > 1 && !strcasecmp(argv[i - 1], "-password");
        osdWriteFormatted("%s ", secret ? "********" : argv[i]);
    }
    osdWriteString("\n");

    for (int32_t i = 1; i < argc; i++)
    {
        const char *arg = argv[i];
        if (!arg || !*arg)
            continue;
        if (arg[0] != '-')
        {
            fileArgument(arg);
            continue;
        }
        const LongOptionRow *match = nullptr;
        // The table goes first because its names overlap the letters: without it "-server" would
        // be read as the skill switch -s. Only a whole word matches, so "-l5" passes on to
        // letterSwitch.
        for (const LongOptionRow &row : longOptions)
            if (!strcasecmp(arg + 1, row.name))
            {
                match = &row;
                break;
            }
        if (!match)
        {
            letterSwitch(arg);
            continue;
        }
        if (match->takesArgument)
        {
            // An option that lacks its argument because it is the last word is dropped without a
            // message.
            if (i + 1 >= argc)
                continue;
            // Moving i forward here keeps the loop from handling the argument again as a file or a
            // switch.
            longOption(match->option, argv[++i]);
        }
        else
            longOption(match->option, nullptr);
    }
}
