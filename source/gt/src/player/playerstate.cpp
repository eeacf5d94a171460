// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#include "playerstate.h"

#include "gamestate.h"
#include "gametic.h"
#include "menuinput.h"
#include "network.h"
#include "playerlogic.h"
#include "tilelabels.h"

#include "changecount.h"
#include "concompile.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "tables.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Owns the per-slot player records and the small operations on them. Player_Allocate must run for
// a slot before its state can be used; later calls find the record through g_playerState, and most
// return quietly when it is null. The rest applies the local options, picks the view palette,
// moves the view to and from a camera sprite, measures distances between players, and records
// noise or a push in the state that other steps read.
PlayerState *g_playerState[MAX_PLAYERS] = {};
// Shares the slot index with g_playerState; Player_Extra finds the entry from the state pointer.
PlayerExtraState g_playerExtra[MAX_PLAYERS];
InputRecord *g_playerInput[MAX_PLAYERS] = {};

// Can be called again for the same slot: existing records keep their contents, and just the
// pointer in g_player is set anew.
void Player_Allocate(int32_t slot)
{
    if (slot < 0 || slot >= MAX_PLAYERS)
        return;
    if (!g_playerState[slot])
    {
        g_playerState[slot] = (PlayerState *)memoryCalloc(1, sizeof(PlayerState));
        g_playerExtra[slot] = PlayerExtraState{};
        // A player who joins after the script was compiled gets its start-up maxima (0 before it).
        PlayerState *ps = g_playerState[slot];
        // The memory starts zeroed, so the maxima have to be filled in by hand.
        ps->maxHealth = ps->maxArmor = g_maxPlayerHealth;
        static_assert(sizeof(ps->maxAmmo) == sizeof(g_startupMaxAmmo), "one maximum per weapon");
        memcpy(ps->maxAmmo, g_startupMaxAmmo, sizeof(ps->maxAmmo));
    }
    if (!g_player[slot].input)
        g_player[slot].input = (InputRecord *)memoryCalloc(1, sizeof(InputRecord));
    g_player[slot].ps = g_playerState[slot];
}

// Searches the slots for the pointer and returns the entry beside it. For null or an unknown
// record it returns a shared scratch entry, wiped on each such call, so callers get a valid
// reference but nothing written there lasts.
PlayerExtraState &Player_Extra(const PlayerState *ps)
{
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        if (ps && g_playerState[p] == ps)
            return g_playerExtra[p];
    static PlayerExtraState scratch;
    scratch = PlayerExtraState{};
    return scratch;
}

namespace
{
bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}
} // namespace

void Player_ApplyLocalOptions(void)
{
    // During a demo the local settings stay out of the player's state.
    if (g_settings.demoMode != 0 || g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return;
    PlayerState *ps = g_playerState[g_myPlayer];
    PlayerSlot &slot = g_player[g_myPlayer];
    if (!ps)
        return;
    // In a network game the options are sent out instead of written here, and the sprite below
    // takes the colour the slot holds at this moment.
    if (g_numPlayers > 1)
        Net_SendPlayerOptions();
    else
    {
        ps->aimMode = (uint8_t)g_settings.in_aimmode;
        ps->autoAim = (uint8_t)g_settings.cl_autoaim;
        ps->weaponSwitchMode = (uint8_t)g_settings.cl_weaponswitch;
        slot.colour = g_settings.color;
        ps->colorPalette = (uint8_t)g_settings.color;
        slot.team = g_settings.team;
    }
    if (validSprite(ps->spriteIndex))
    {
        Sprite &s = spriteArray[ps->spriteIndex];
        // Palette 1 is left as it is, as are sprites that do not currently show the player's
        // picture.
        if (s.picnum == APLAYER && s.palnum != 1)
            spriteTrackedSet(s.palnum, (uint8_t)slot.colour);
    }
}

// Chooses by precedence: drug mode, then night vision, then the sector. A sector index out of
// range is caught before sectorArray is read and gives palette 0.
void Player_UpdateViewPalette(PlayerState *ps)
{
    if (!ps)
        return;
    bool bySector = false;
    if (ps->drugMode)
        ps->viewPalette = 7;
    else if (ps->nightVisionOn)
        ps->viewPalette = 2;
    else if (ps->sector < 0 || ps->sector >= sectorCount)
        ps->viewPalette = 0;
    else
    {
        bySector = true;
        const Sector &sec = sectorArray[ps->sector];
        if (sec.ceilingpicnum >= FLOORSLIME && sec.ceilingpicnum <= FLOORSLIME + 2)
            ps->viewPalette = 2;
        else if (sec.lotag == 2)
            ps->viewPalette = 1;
        else
            ps->viewPalette = 0;
    }
    // Records where the choice came from: 2 when the sector decided, 1 otherwise.
    g_restorePalette = bySector ? 2 : 1;
}

// Returns from a camera to the player's own view, taken from the previous position and angle.
void Player_LeaveCameraView(PlayerState *ps)
{
    if (!ps)
        return;
    ps->cameraSprite = -1;
    for (int k = 0; k < 3; k++)
        ps->position[k] = ps->previousPosition[k];
    ps->angle = ps->previousAngle;
    // The search starts from the old sector and its result is stored even if negative. The palette
    // must follow, since it depends on the new sector and handles an invalid one.
    int16_t sector = ps->sector;
    sectorFindForPoint(ps->position[0], ps->position[1], &sector);
    ps->sector = sector;
    Player_UpdateViewPalette(ps);
    for (int32_t i = spriteLists.statusHead[1]; i >= 0; i = spriteLists.statusNext[i])
        if (spriteArray[i].picnum == CAMERA1)
            spriteTrackedSet(spriteArray[i].vely, 0);
}

// Uses up the Escape press that left the camera, so the same press is not seen again by later key
// checks.
void Player_LeaveCameraViewAndClearEscape(PlayerState *ps)
{
    Player_LeaveCameraView(ps);
    if (MenuInput_EscapeKeyDown())
        MenuInput_ClearEscapeKey();
}

// Puts the view at the camera sprite and stops the player. The previous position and angle are not
// changed here; Player_LeaveCameraView goes back to them.
void Player_SnapToViewSprite(PlayerState *ps)
{
    if (!ps || !validSprite(ps->cameraSprite))
        return;
    const Sprite &cam = spriteArray[ps->cameraSprite];
    ps->position[0] = cam.x;
    ps->position[1] = cam.y;
    ps->position[2] = cam.z;
    // Sprite angles are whole units, the player's angle is 16.16.
    ps->angle = (int32_t)cam.ang << 16;
    ps->velocity[0] = ps->velocity[1] = 0;
    if (validSprite(ps->spriteIndex))
        spriteTrackedSet(spriteArray[ps->spriteIndex].velx, 0);
    ps->lookAngle = 0;
    ps->viewRoll = 0;
}

// Gives the player's own number and 2147483647 when nobody else qualifies, so callers should
// compare the result with player before using it.
int32_t Player_FindNearestOther(int32_t player, int32_t *distance)
{
    int32_t best = player, bestDistance = 2147483647;
    const PlayerState *self = player >= 0 && player < MAX_PLAYERS ? g_playerState[player] : nullptr;
    if (self)
        for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        {
            const PlayerState *o = g_playerState[p];
            if (p == player || !o || !validSprite(o->spriteIndex) || spriteArray[o->spriteIndex].extra <= 0)
                continue;
            // Height is divided by 16 before it is added, and the sum is made in 64 bits, so far
            // corners cannot overflow.
            const int64_t d = std::llabs((int64_t)o->previousPosition[0] - self->position[0]) +
                              std::llabs((int64_t)o->previousPosition[1] - self->position[1]) +
                              (std::llabs((int64_t)o->previousPosition[2] - self->position[2]) >> 4);
            const int32_t dd = d > 2147483647 ? 2147483647 : (int32_t)d;
            if (dd < bestDistance)
            {
                bestDistance = dd;
                best = p;
            }
        }
    if (distance)
        *distance = bestDistance;
    return best;
}

// Notes where the noise was made, so the stored spot stays put when the player walks on. Height is
// not recorded.
void Player_MakeNoise(int32_t player)
{
    PlayerState *ps = player >= 0 && player < MAX_PLAYERS ? g_playerState[player] : nullptr;
    if (!ps)
        return;
    ps->noiseActive = 1;
    ps->noiseX = ps->position[0];
    ps->noiseY = ps->position[1];
}

// Adds to the velocity rather than replacing it, so repeated pushes build up until friction wears
// them down.
void Player_PushAlongAngle(PlayerState *ps)
{
    if (!ps)
        return;
    const int32_t a = Game_RoundFixed(ps->angle);
    // A quarter turn of 512 turns the sine into a cosine, and the mask keeps the index in the
    // table: angle 1800 reads entry 2312 & 2047 = 264.
    ps->velocity[0] += 16 * SineTable[(a + 512) & 2047];
    ps->velocity[1] += 16 * SineTable[a & 2047];
}

// A missing player or an invalid sprite index gives palette 0.
int32_t Player_GetSpritePal(const PlayerState *ps)
{
    return ps && validSprite(ps->spriteIndex) ? spriteArray[ps->spriteIndex].palnum : 0;
}
