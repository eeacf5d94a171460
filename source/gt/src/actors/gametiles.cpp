// The running game's tile tables: filled once at start-up from the label tables for the selected game kind.
#include "gametiles.h"

#include "conscript.h"
#include "grpinfo.h"

#include <cstring>

// Translates between the running game's tile numbers and ids that stay the same whichever game
// runs. GameTiles_InitIdMap() first gives the label variables their numbers and then builds the
// id, weapon, scrap and pickup tables from them; GameTiles_SetDefaultFlags() marks built-in tiles
// through the same variables and so has to come after it. Other code can then switch on
// GameTiles_IdOf() instead of comparing pictures one game at a time. The switch and inventory
// tests at the end work that way.
int16_t TileIdMap[MAX_TILES] = {};
// Indexed by the running game's weapon number and gives the fixed weapon id.
int16_t WeaponIdMap[WEAPON_ID_MAP_SIZE] = {};
int16_t WeaponPickupTiles[WEAPON_PICKUP_COUNT] = {};
int16_t ScrapItemTiles[SCRAP_ITEM_COUNT] = {};
// The starting value is the first game's; it is set again for either kind of game when the tables
// are filled.
int32_t PlayerHeight = 9728;

namespace
{

// HT keeps UFO1 on a tile of its own below the GT one.
constexpr int32_t GT_UFO1 = 5270;
constexpr int32_t HT_UFO1 = 5260;

// Holds pointers to the label variables and not tile numbers, because the numbers are known only
// once the game kind has been chosen.
struct FlagList
{
    int32_t bits;
    const int32_t *const *labels;
    int count;
};

// The count comes from sizeof, so the argument has to be an array itself; a pointer would give a
// wrong count.
#define FLAG_LIST(bits, array)                                                                                         \
    {                                                                                                                  \
        bits, array, (int)(sizeof(array) / sizeof(array[0]))                                                           \
    }

// First game (and Tez and Cindra).
const int32_t *const kFirstEnemies[] = {
    &GREENSLIME,
    &WATERDRIPSPLASH,
    &SCRAP1,
    &SCRAP2,
    &SCRAP3,
    &SCRAP4,
    &SCRAP5,
    &SCRAP6,
    &ROTATEGUN,
    &RAT,
    &BOSS1,
    &BOSS2,
    &BOSS3,
    &BOSS4,
    &ORGANTIC,
    &LIZMAN,
    &LIZMANJUMP,
    &LIZMANFEEDING,
    &LIZMANSPITTING,
    &PIGCOP,
    &PIGCOPDIVE,
    &PIGCOPSTAYPUT,
    &EGG,
    &COMMANDER,
    &COMMANDERSTAYPUT,
    &OCTABRAIN,
    &LIZTROOP,
    &LIZTROOPRUNNING,
    &LIZTROOPDUCKING,
    &LIZTROOPJETPACK,
    &LIZTROOPSHOOT,
    &LIZTROOPSTAYPUT,
    &LIZTROOPJUSTSIT,
    &LIZTROOPONTOILET,
    &DRONE,
    &RECON,
    &SHARK,
};
// A tile may stand in several lists, since the bits add up. TANK is here without being among the
// enemies above.
const int32_t *const kFirstNoKnockback[] = {&ROTATEGUN, &BOSS1, &BOSS2, &BOSS3, &BOSS4, &RECON, &TANK};
const int32_t *const kFirstNeighbours[] = {&LIZMAN, &PIGCOP, &LIZTROOP, &NEWBEAST};
const int32_t *const kFirstFlying[] = {&COMMANDER, &OCTABRAIN, &DRONE};
const FlagList kFirstGameFlags[] = {
    FLAG_LIST(TILEFLAG_BUILTIN_ENEMY | TILEFLAG_BUILTIN_ENEMY_KIND, kFirstEnemies),
    FLAG_LIST(TILEFLAG_NO_KNOCKBACK, kFirstNoKnockback),
    FLAG_LIST(TILEFLAG_NEIGHBOUR, kFirstNeighbours),
    FLAG_LIST(TILEFLAG_FLYING, kFirstFlying),
};

// Unlike the first game's enemies, these also carry TILEFLAG_COUNTED.
constexpr int32_t GT_ENEMY = TILEFLAG_BUILTIN_ENEMY | TILEFLAG_COUNTED | TILEFLAG_BUILTIN_ENEMY_KIND;

// GT without its sequel.
const int32_t *const kGtEnemies[] = {
    &VIXEN,       &SHARK,    &COOT,          &COOTSTAYPUT, &UFO1,    &UFO2,       &UFO3,     &UFO4,
    &UFO5,        &MINION,   &MINIONSTAYPUT, &SBMOVE,      &RECON,   &PIG,        &DRONE,    &HULK,
    &HULKSTAYPUT, &HULKJUMP, &BUBBASTAND,    &LTH,         &DOGRUN,  &BRAYSNIPER, &BILLYRAY, &BILLYRAYSTAYPUT,
    &BILLYCOCK,   &TORNADO,  &RAT,           &EGG,         &BOULDER, &BOULDER1,
};
// HEN gets only the kind bit, so it is neither flagged as a built-in enemy nor counted by these
// tables.
const int32_t *const kHen[] = {&HEN};
const int32_t *const kGtWake[] = {&VIXEN};
const int32_t *const kGtNoKnockback[] = {&SBMOVE, &HULK};
const int32_t *const kDrone[] = {&DRONE};
const FlagList kGtFlags[] = {
    FLAG_LIST(GT_ENEMY, kGtEnemies),      FLAG_LIST(TILEFLAG_BUILTIN_ENEMY_KIND, kHen),
    FLAG_LIST(TILEFLAG_GT_WAKE, kGtWake), FLAG_LIST(TILEFLAG_NO_KNOCKBACK, kGtNoKnockback),
    FLAG_LIST(TILEFLAG_FLYING, kDrone),
};

// HT.
const int32_t *const kHtEnemies[] = {
    &VIXEN,           &SHARK,      &COOT,     &COOTSTAYPUT,  &UFO1,       &MINION,
    &MINIONSTAYPUT,   &RECON,      &PIG,      &DRONE,        &HULK,       &HULKSTAYPUT,
    &HULKJUMP,        &BUBBASTAND, &LTH,      &DOGRUN,       &BRAYSNIPER, &BILLYRAY,
    &BILLYRAYSTAYPUT, &BILLYCOCK,  &TORNADO,  &RAT,          &EGG,        &BOULDER,
    &BOULDER1,        &MAMA,       &RABBIT,   &CHEERBOAT,    &HULKBOAT,   &MINIONBOAT,
    &BILLYPLAY,       &COOTPLAY,   &CHEER,    &CHEERSTAYPUT, &CHEERB,     &MAKEOUT,
    &BIKER,           &BIKERB,     &BIKERBV2, &SBSWIPE,
};
// The rocks are the reverse of HEN: counted, but with no enemy bit.
const int32_t *const kHtRocks[] = {&ROCK, &ROCK2};
const int32_t *const kHtWake[] = {
    &MAMA,         &RABBIT, &CHEERBOAT, &HULKBOAT, &MINIONBOAT, &BILLYPLAY, &COOTPLAY, &CHEER,
    &CHEERSTAYPUT, &CHEERB, &MAKEOUT,   &BIKERB,   &BIKERBV2,   &VIXEN,     &COOT,     &COOTSTAYPUT,
};
const int32_t *const kHtNoKnockback[] = {&MAMA, &MAMACLOUD, &BILLYPLAY, &COOTPLAY, &HULK};
const FlagList kHtFlags[] = {
    FLAG_LIST(GT_ENEMY, kHtEnemies),
    FLAG_LIST(TILEFLAG_BUILTIN_ENEMY_KIND, kHen),
    FLAG_LIST(TILEFLAG_COUNTED, kHtRocks),
    FLAG_LIST(TILEFLAG_GT_WAKE, kHtWake),
    FLAG_LIST(TILEFLAG_NO_KNOCKBACK, kHtNoKnockback),
    FLAG_LIST(TILEFLAG_FLYING, kDrone),
};

#undef FLAG_LIST

// These lengths must be changed along with the lists, so an entry lost or added by accident stops
// the build.
static_assert(sizeof(kFirstEnemies) / sizeof(kFirstEnemies[0]) == 37);
static_assert(sizeof(kGtEnemies) / sizeof(kGtEnemies[0]) == 30);
static_assert(sizeof(kHtEnemies) / sizeof(kHtEnemies[0]) == 40);
static_assert(sizeof(kHtWake) / sizeof(kHtWake[0]) == 16);

// Follows each label to its present tile number, which must therefore be set already. Bits are
// only added: flags set earlier stay, and a second run for another game would not take away those
// of the first.
void applyFlags(const FlagList *lists, int count)
{
    for (int l = 0; l < count; l++)
        for (int k = 0; k < lists[l].count; k++)
            g_tile[*lists[l].labels[k]].flags |= lists[l].bits;
}

// The ids whose tile, or the tile after it, is a switch.
bool isSwitchId(int16_t id)
{
    // Compares ids and not tiles, so one list serves the different games; the two cases near the
    // end depend on which game runs.
    switch (id)
    {
    case TILEID_SLOTDOOR:
    case TILEID_LIGHTSWITCH:
    case TILEID_SPACEDOORSWITCH:
    case TILEID_SPACELIGHTSWITCH:
    case TILEID_FRANKENSTINESWITCH:
    case TILEID_MULTISWITCH:
    case TILEID_DIPSWITCH:
    case TILEID_DIPSWITCH2:
    case TILEID_TECHSWITCH:
    case TILEID_DIPSWITCH3:
    case TILEID_LIGHTSWITCH2:
    case TILEID_POWERSWITCH1:
    case TILEID_LOCKSWITCH1:
    case TILEID_POWERSWITCH2:
    case TILEID_HANDSWITCH:
    case TILEID_PULLSWITCH:
    case TILEID_ALIENSWITCH:
    case TILEID_HANDPRINTSWITCH:
        return true;
    case TILEID_NUKEBUTTON:
        return Game_IsGt();
    case TILEID_GTTILE8464:
        return Game_IsHt();
    default:
        return false;
    }
}

} // namespace

// Can be run again from any state, because both maps are cleared and the label variables are
// rewritten. Game_IsGt() also holds for HT, which is why the HT exception sits inside the GT
// branch.
void GameTiles_InitIdMap(void)
{
    memset(TileIdMap, 0, sizeof(TileIdMap));
    memset(WeaponIdMap, 0, sizeof(WeaponIdMap));
    if (Game_IsGt())
    {
        for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
        {
            // The table keeps GT tiles negated, and that negative number doubles as the id: an
            // entry of -5270 gives tile 5270 with id -5270. In HT the same id is stored at 5260
            // instead, so UFO1 is still recognised.
            int32_t tile = -e->gtNumberMinus;
            if (Game_IsHt() && tile == GT_UFO1)
                tile = HT_UFO1;
            *e->variable = tile;
            TileIdMap[tile] = e->gtNumberMinus;
        }
        for (const WeaponLabelEntry *e = g_weaponLabelTable; e->label; e++)
            *e->variable = e->gtNumber;
        PlayerHeight = 10240;
    }
    else
    {
        // The variables already hold these numbers in a run that starts with this game; set them anyway so that
        // filling the map is the same from any previous state.
        for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
            *e->variable = e->firstId;
        for (const WeaponLabelEntry *e = g_weaponLabelTable; e->label; e++)
            *e->variable = e->id;
        PlayerHeight = 9728;
    }
    // Shared labels get their positive id over the GT one; a first-game-only label in GT writes entry 0, which
    // is cleared again below.
    for (const TileLabelEntry *e = g_tileLabelTable; e->label; e++)
        if (e->firstId != 0)
            TileIdMap[*e->variable] = e->firstId;
    // Runs after the weapon variables have been set in either branch, as the running game's number
    // is the index here.
    for (const WeaponLabelEntry *e = g_weaponLabelTable; e->label; e++)
        WeaponIdMap[*e->variable] = e->id;
    TileIdMap[0] = 0;

    // Position matters, so the repeated RPGAMMO entries have to stay. The labels are read only now
    // that they hold the running game's numbers.
    const int32_t *const scrap[SCRAP_ITEM_COUNT] = {
        &RPGSPRITE, &CHAINGUNSPRITE, &DEVISTATORAMMO, &RPGAMMO,   &RPGAMMO, &JETPACK,      &SHIELD,     &FIRSTAID,
        &STEROIDS,  &RPGAMMO,        &RPGAMMO,        &RPGSPRITE, &RPGAMMO, &FREEZESPRITE, &FREEZEAMMO,
    };
    for (int k = 0; k < SCRAP_ITEM_COUNT; k++)
        ScrapItemTiles[k] = (int16_t)*scrap[k];

    const int32_t *const firstPickups[WEAPON_PICKUP_COUNT] = {
        &KNEE,           &FIRSTGUNSPRITE,   &SHOTGUNSPRITE,  &CHAINGUNSPRITE, &RPGSPRITE,  &HEAVYHBOMB,
        &SHRINKERSPRITE, &DEVISTATORSPRITE, &TRIPBOMBSPRITE, &FREEZESPRITE,   &HEAVYHBOMB, &SHRINKERSPRITE,
    };
    // Differs from the first game in the last three slots: index 9 is the bowling ball, 10 is
    // FREEZEBLAST and 11 is HEAVYHBOMB.
    const int32_t *const gtPickups[WEAPON_PICKUP_COUNT] = {
        &KNEE,           &FIRSTGUNSPRITE,   &SHOTGUNSPRITE,  &CHAINGUNSPRITE,    &RPGSPRITE,   &HEAVYHBOMB,
        &SHRINKERSPRITE, &DEVISTATORSPRITE, &TRIPBOMBSPRITE, &BOWLINGBALLSPRITE, &FREEZEBLAST, &HEAVYHBOMB,
    };
    const int32_t *const *pickups = Game_IsGt() ? gtPickups : firstPickups;
    for (int k = 0; k < WEAPON_PICKUP_COUNT; k++)
        WeaponPickupTiles[k] = (int16_t)*pickups[k];
}

void GameTiles_SetDefaultFlags(void)
{
    // HT has to be asked first, since it would also pass the GT test and get the shorter lists.
    if (Game_IsHt())
        applyFlags(kHtFlags, (int)(sizeof(kHtFlags) / sizeof(kHtFlags[0])));
    else if (Game_IsGt())
        applyFlags(kGtFlags, (int)(sizeof(kGtFlags) / sizeof(kGtFlags[0])));
    else
        applyFlags(kFirstGameFlags, (int)(sizeof(kFirstGameFlags) / sizeof(kFirstGameFlags[0])));
}

int16_t GameTiles_IdOf(int32_t tile)
{
    // The unsigned comparison checks both ends at once: -1 becomes 4294967295 and fails. The
    // result 0 stands for a tile with no id as well as for a number out of range, so callers can
    // pass unchecked pictures.
    return (uint32_t)tile < (uint32_t)MAX_TILES ? TileIdMap[tile] : 0;
}

// Goes by id, so the same cases hold although the tile numbers differ between games.
int Actor_IsInventoryTile(const Sprite *sprite)
{
    switch (GameTiles_IdOf(sprite->picnum))
    {
    case TILEID_FIRSTAID:
    case TILEID_STEROIDS:
    case TILEID_AIRTANK:
    case TILEID_JETPACK:
    case TILEID_HEATSENSOR:
    case TILEID_BOOTS:
    case TILEID_HOLOBRAX:
        return 1;
    default:
        return 0;
    }
}

int GameTiles_IsSwitchTile(int sprite)
{
    int32_t t = spriteArray[sprite].picnum;
    // Tile 0 is never a switch, and stopping here also keeps the look at the tile before from
    // going below 0.
    if (t <= 0)
        return 0;
    // A multi-switch has four pictures, more than the look at the tile before can cover, so its
    // range is tested directly.
    if ((t >= MULTISWITCH && t <= MULTISWITCH + 3) || t == ACCESSSWITCH || t == ACCESSSWITCH2)
        return 1;
    if (Game_IsHt() && t >= MULTISWITCH2 && t <= MULTISWITCH2 + 3)
        return 1;
    // The tile before counts too: the "on" frame of a two-frame switch follows its "off" frame.
    if (isSwitchId(GameTiles_IdOf(t - 1)) || isSwitchId(GameTiles_IdOf(t)))
        return 1;
    return 0;
}
