// The selected game data set as the engine sees it: its game-kind bits and its default definitions file.
#include "grpinfo.h"

int32_t GameFlags = 0;
char g_mainGroupName[256] = "";

const char *Grp_MainGroupName(void)
{
    return g_mainGroupName;
}

const char *Grp_BuiltinDefName(void)
{
    if (GameFlags & 0x01)
        return "brax3d.def";
    if (GameFlags & 0x80)
        return "gtht.def";
    if (GameFlags & 0x40)
        return "gt.def";
    return "brax3d.def";
}
