// The interpolation list: world values drawn between their state at the last tic and their current state.
#include "interp.h"

InterpList g_interpList = {};

// Entries are registered by the effectors and sector animations, which come later; the refresh runs already.
void Interp_RefreshOld(void)
{
    for (int32_t i = g_interpList.count - 1; i >= 0; i--)
        g_interpList.oldValue[i] = *g_interpList.pointer[i];
}
