// The switch use and the switch and door picture tests that shots ask; least forms until the switch rules exist
// (apart from sectorhit.cpp, so that tests may put their own hit handlers in its place).
#include "sectorhit.h"
#include "sectors.h"

int32_t Sector_TryActivateSwitch(int32_t player, int32_t index, int32_t kind)
{
    return index < 0 ? 0 : Sector_ActivateSwitch(player, index, kind);
}

int32_t Sector_IsSwitchTile(int32_t tile)
{
    (void)tile;
    return 0;
}
