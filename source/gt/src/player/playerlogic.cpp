// The player's life cycle: new-game weapons and inventory, the per-level reset, spawn points, respawn and gibbing.
#include "playerlogic.h"

#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "levelsetup.h"
#include "network.h"
#if THORNVEL_GL
#include "netreplicate.h"
#endif

#include "actordata.h"
#include "actorphysics.h"
#include "concompile.h"
#include "debris.h"
#include "gametiles.h"
#include "tilelabels.h"

#include "changecount.h"
#include "maprecords.h"
#include "osd.h"
#include "sectorquery.h"

int32_t g_restorePalette = 0;
int32_t g_windTime = 0;
int32_t g_cameraScreenSprite = -1;
int32_t g_rabbitCount = 0;
int32_t g_fakeBubbaCount = 0;
int32_t g_banjoSound = 0;
int32_t g_htChaseAngle = 0;
int32_t g_hulkDropsLeft = 0;
int32_t g_ufoDropsLeft = 0;
int32_t g_ufoTimer = 0;
int32_t g_htEndSequence = 0;
int32_t g_htPistonSound = 0;
// Filled by setGtSpawnerLimits on an inventory reset and on a new level; the later call decides
// the values.
int32_t g_gtSpawnLimit = 0, g_gtSpawnCount = 0, g_gtSpawnAllowance = 0;
int32_t g_htCountdown = 0;
uint8_t g_htTimerFlags = 0;
uint8_t g_gtKnuckleSoundPlayed = 0;

namespace
{

// Also turns away -1, the value used here for no sprite.
bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

// Gives null both for a number out of range and for an empty slot, so the public functions can be
// called with either and do nothing.
PlayerState *stateOf(int32_t player)
{
    return player >= 0 && player < MAX_PLAYERS ? g_playerState[player] : nullptr;
}

bool multiplayer(void)
{
    return Game_IsNetworkGame() || g_numPlayers > 1;
}

// The five GT keys, or the three key cards, are all given in a multiplayer game of an all-keys type.
bool allKeys(void)
{
    return multiplayer() && (Game_LiveTypeFlags() & 0x4000) != 0;
}

// Restarts the spawn count and sets its limits. Multiplayer uses fixed values; otherwise they grow
// with skill: skill 3 gives a limit of 13 and an allowance of 4. An argument of 0 keeps the
// skill's limit, a positive one replaces it in HT.
void setGtSpawnerLimits(int32_t oneHtPlayerLimit)
{
    g_gtSpawnCount = 0;
    if (multiplayer())
    {
        g_gtSpawnLimit = 32;
        g_gtSpawnAllowance = 2;
        return;
    }
    const int32_t s = g_settings.skill;
    // Capped at 32: skill 8 would give 33.
    g_gtSpawnLimit = s * 4 + 1 < 32 ? s * 4 + 1 : 32;
    if (oneHtPlayerLimit > 0 && Game_IsHt())
        g_gtSpawnLimit = oneHtPlayerLimit;
    g_gtSpawnAllowance = s + 1;
}

// Shared by the inventory reset and the level reset, so GT keys do not carry over from one level
// to the next; an all-keys game hands them out again here.
void resetGtMeters(PlayerState *ps)
{
    for (uint8_t &k : ps->gtKeys)
        k = allKeys() ? 1 : 0;
    ps->dynamiteLit = 0;
    ps->dynamiteFuse = 0;
    ps->shotgunReload = 0;
    ps->shotgunBoth = 0;
    ps->recoilHorizon = 0;
    ps->gtItemCooldown = 0;
    ps->drinkAmount = 0;
    ps->eatAmount = 0;
    ps->drinkGaugeAngle = 1647;
    ps->eatGaugeAngle = 1647;
    ps->drinkTimer = 4096;
    ps->eatTimer = 4096;
}

} // namespace

// Puts the player back to the starting weapons. maxAmmo must already be filled in, since it caps
// the pistol's first load.
void Player_ResetWeapons(int32_t player)
{
    PlayerState *ps = stateOf(player);
    if (!ps)
        return;
    // Clears from the pistol's slot up to 16; slots below the pistol keep their count.
    for (int32_t w = PISTOL_WEAPON; w <= 16; w++)
        if (w >= 0)
            ps->ammo[w] = 0;
    ps->weaponRaise = 6;
    ps->currentWeapon = (int8_t)PISTOL_WEAPON;
    ps->weaponFrame = 5;
    // A plain assignment, so each weapon picked up earlier is lost; the HT addition below has to
    // come after it.
    ps->ownedWeapons = (1u << PISTOL_WEAPON) | (1u << KNEE_WEAPON) | (1u << HANDREMOTE_WEAPON);
    // The smaller of 48 and the pistol's maximum: a maximum of 40 gives 40. It must follow the
    // loop, which zeroes this slot.
    ps->ammo[PISTOL_WEAPON] = ps->maxAmmo[PISTOL_WEAPON] < 48 ? ps->maxAmmo[PISTOL_WEAPON] : 48;
    if (Game_IsHt())
    {
        g_htCountdown = 0;
        ps->ownedWeapons |= 1u << SLINGBLADE_WEAPON;
        ps->ammo[KNEE_WEAPON] = 1;
        ps->ammo[SLINGBLADE_WEAPON] = 1;
        ps->onMotorcycle = 0;
        ps->vehicleInputLock = 0;
        ps->deathSectorArmed = 0;
    }
    ps->lastWeapon = -1;
    ps->showEmptyWeapon = 0;
    ps->gestureCooldown = 0;
    ps->weaponHolstered = 0;
    ps->reservedByte2 = 0xff;
}

// Empties the inventory and switches off what was running from it. Respawning runs it as well, so
// a dead player loses the items carried.
void Player_ResetInventory(int32_t player)
{
    PlayerState *ps = stateOf(player);
    if (!ps)
        return;
    for (int16_t &amount : ps->inventoryAmount)
        amount = 0;
    ps->scubaOn = 0;
    ps->nightVisionOn = 0;
    ps->jetpackOn = 0;
    ps->decoySprite = -1;
    ps->inventoryItem = 0;
    // Slot 1 is the armor, given back after the loop has cleared it.
    ps->inventoryAmount[1] = (int16_t)g_startArmorAmount;
    if (Game_IsGt())
    {
        resetGtMeters(ps);
        Game_ComposeGridTiles();
        // Zero asks for the skill's own limit, unlike the level reset, which passes 3.
        setGtSpawnerLimits(0);
    }
}

// Clears what belongs to one level. Ammo, owned weapons other than an HT vehicle in use, and
// inventory slots other than 0 are left alone, and so are position, health and the player's
// sprite; those are the work of Player_PlaceAtSpawnPoint and Player_Respawn.
void Player_ResetForNewLevel(int32_t player)
{
    PlayerState *ps = stateOf(player);
    if (!ps)
        return;
    // 1
    g_settings.fullMap = 0;
    g_settings.helpScreen = 0;
    // 2
    ps->deadCounter = 0;
    ps->quickKickTimer = 0;
    ps->subWeapon = 0;
    ps->quoteTimer = 0;
    ps->quoteId = 0;
    ps->buttonPalette = 0;
    ps->refreshInventory = 0;
    ps->lastFullWeapon = 0;
    ps->gestureCooldown = 0;
    ps->inventoryShowTime = 0;
    ps->weaponHolstered = 0;
    ps->fallCounter = 0;
    ps->viewBob = 0;
    ps->previousViewBob = 0;
    ps->screenDropTimer = 0;
    ps->turnVelocity = 0;
    ps->showEmptyWeapon = 0;
    ps->pendingDamage = 0;
    ps->weaponSway = 0;
    ps->idleTimer = 0;
    ps->tipCounter = 0;
    ps->bombHoldDelay = 0;
    ps->bobPhase = 0;
    ps->transporterHold = 0;
    ps->hurtDelay = 0;
    if (Game_IsHt())
        ps->thornHurtDelay = 0;
    ps->footprintCount = 0;
    ps->footprintPalette = 0;
    ps->footprintShade = 0;
    ps->horizonOffset = 0;
    ps->bobCounter = 0;
    ps->levelTime = 0;
    ps->jumpToggle = 0;
    ps->fireHeld = 0;
    ps->onGround = 0;
    ps->toggleKeyFlag = 0;
    ps->meleeFrame = 0;
    ps->onWarpingSector = 0;
    ps->onSpriteBridge = 0;
    ps->viewPalette = 0;
    ps->nightVisionOn = 0;
    ps->jetpackOn = 0;
    ps->jumpCounter = 0;
    ps->hardLanding = 0;
    for (int32_t &v : ps->velocity)
        v = 0;
    ps->pushVelocity[0] = ps->pushVelocity[1] = 0;
    ps->turnAroundCount = 0;
    ps->cheatPhase = 0;
    ps->walkSoundToggle = 0;
    ps->weaponShiftX = 0;
    ps->endButtonCounter = 0;
    ps->kneeCounter = 0;
    ps->viewRoll = 0;
    ps->movementLock = 0;
    // 3
    ps->lastAttacker = -1;
    // For the links from here on -1 means none, because 0 is a valid sprite number.
    ps->waterSurfaceSprite = -1;
    ps->squishTarget = -1;
    ps->pendingWeapon = -1;
    ps->accessSprite = -1;
    ps->decoySprite = -1;
    ps->cameraSprite = -1;
    ps->attachedSprite = -1;
    ps->craneSprite = -1;
    // 4
    ps->horizon = ps->previousHorizon = 140 << 16;
    ps->centerViewCounter = 9;
    ps->airLeft = 390;
    ps->previousViewRoll = 1;
    ps->knuckleCounter = 1;
    ps->weaponRaise = 6;
    // Naming the player as its own attacker means no one: creditKill treats a death with this
    // value as the player's own, so an earlier attacker earns no frag from it.
    ps->lastAttackerPlayer = (uint8_t)player;
    // Odd level numbers start at -512, even ones at 512.
    ps->lookAngle = (g_settings.level & 1) ? -512 : 512;
    // 5
    ps->keyBits = allKeys() ? 7 : 0;
    // 6
    g_redrawBorder = 1;
    g_redrawStatusBar = 1;
    // 7: a full booster (400) has not been started and survives the level change.
    if (ps->inventoryAmount[0] <= 399)
    {
        // An amount of 399 or less is dropped, and the selection goes with it even when another
        // item was chosen; at 400 both stay.
        ps->inventoryAmount[0] = 0;
        ps->inventoryItem = 0;
    }
    // 8
    ps->weaponFrame = ps->currentWeapon == PISTOL_WEAPON ? (Game_IsGt() ? 22 : 5) : 0;
    // 9
    Player_UpdateViewPalette(ps);
    // What follows concerns GT fields; HT adds its own within it.
    if (!Game_IsGt())
        return;
    // 10
    ps->passThroughTimer = 0;
    ps->noiseActive = 0;
    ps->noiseX = ps->noiseY = ps->noiseRadius = 0;
    g_gtKnuckleSoundPlayed = 0;
    resetGtMeters(ps);
    // 11
    if (Game_IsHt())
    {
        g_htTimerFlags = 0;
        // A player who ends a level on a vehicle starts the next one on foot, with the vehicle's
        // weapon taken away and the sling blade in hand.
        if (ps->onMotorcycle || ps->onBoat)
        {
            const int32_t vehicle = ps->onMotorcycle ? MOTORCYCLE_WEAPON : BOAT_WEAPON;
            // Cleared after the vehicle has been picked, since that choice reads onMotorcycle.
            ps->onMotorcycle = ps->onBoat = 0;
            ps->ownedWeapons &= ~(1u << vehicle);
            ps->currentWeapon = (int8_t)SLINGBLADE_WEAPON;
        }
        ps->deathSectorArmed = 0;
        ps->vehicleInputLock = 0;
        ps->vehicleSpeed = 0;
        ps->vehicleLean = 0;
        ps->drunkVeer = 0;
        ps->bumpActive = 0;
        ps->bumpFast = 0;
        ps->onOil = 0;
        ps->onMud = 0;
        ps->bumpCurrent = 0;
        ps->bumpTarget = 0;
        ps->turbulence = 0;
        ps->notOnWater = 0;
        ps->dizzyTimer = 0;
        ps->cheatState = 0;
        ps->drugStage = 0;
        ps->drugRampStep = 0;
        ps->drugPulseStep = 0;
        ps->drugViewRange = 0;
        ps->drugMode = 0;
        // The one field of this group that rests at 1: the vehicle counts as standing on the
        // ground.
        ps->vehicleOnGround = 1;
    }
    // 12
    Game_ComposeGridTiles();
    // In a single-player HT game the limit becomes 3 whatever the skill; at skill 3 it would
    // otherwise be 13. Multiplayer and plain GT ignore the argument.
    setGtSpawnerLimits(3);
}

// Picks a spawn point and moves the player's record there. The sprite itself is not moved, which
// Player_Respawn does afterwards; here it just gets its cstat.
void Player_PlaceAtSpawnPoint(int32_t player)
{
    PlayerState *ps = stateOf(player);
    if (!ps)
        return;
    if (g_spawnPointCount <= 0)
    {
        // The level gave no start: the player keeps the place level entry gave it.
        osdWriteFormatted("No spawn point for player %d: the player stays where it is\n", player);
        return;
    }
    // The player's number is the default choice and holds in single player or with flag 0x2000.
    // Past the end it wraps below: player 5 among 4 points gets 5 % 4 = 1.
    int32_t index = player;
    const int32_t flags = Game_LiveTypeFlags();
    if (multiplayer() && !(flags & 0x2000))
    {
        // Drawn before the team rule, which may replace the result, so the seed advances by the
        // same amount either way.
        const int32_t r = (int32_t)(Game_NextSeed() >> 16);
        index = r % g_spawnPointCount;
        if (flags & 0x20000)
            for (int32_t o = 0; o < g_numPlayers && o < MAX_PLAYERS; o++)
            {
                const PlayerState *mate = g_playerState[o];
                // Skips the player, empty slots, other teams and mates without health, whose
                // bodies are no place to return to.
                if (o == player || !mate || mate->team != ps->team || !validSprite(mate->spriteIndex) ||
                    spriteArray[mate->spriteIndex].extra <= 0)
                    continue;
                const Sprite &m = spriteArray[mate->spriteIndex];
                int32_t best = 0x7fffffff;
                for (int32_t k = 0; k < g_spawnPointCount; k++)
                {
                    // The strict comparison below keeps the lower index when two points are
                    // equally near.
                    const int32_t d = Actor_ApproxDistance2D(m.x - g_spawnPoints[k].x, m.y - g_spawnPoints[k].y);
                    if (d < best)
                    {
                        best = d;
                        index = k;
                    }
                }
                // The first living mate in player order settles the point; later mates are not
                // compared.
                break;
            }
    }
    // A fixed index past the filled spawn points wraps onto them.
    index = ((index % g_spawnPointCount) + g_spawnPointCount) % g_spawnPointCount;
    const SpawnPoint &sp = g_spawnPoints[index];
    // The previous position and the bob origin move along, so none of them still holds the place
    // the player left.
    ps->position[0] = ps->previousPosition[0] = ps->bobOrigin[0] = sp.x;
    ps->position[1] = ps->previousPosition[1] = ps->bobOrigin[1] = sp.y;
    ps->position[2] = ps->previousPosition[2] = sp.z;
    // The player's angle carries 16 fraction bits: a spawn angle of 512 is stored as 33554432.
    ps->angle = (int32_t)sp.angle << 16;
    ps->sector = sp.sector;
    // 257 is 0x101, the two bits that Weapon_FindAimTarget demands of a target.
    if (validSprite(ps->spriteIndex))
        spriteTrackedSet(spriteArray[ps->spriteIndex].cstat, 257);
}

// Ties the player to a start sprite no other player holds: the current one if it fits, else the
// first free one in status list 10, else a newly made one. The tie has two ends, vely on the
// sprite and spriteIndex on the player, and both must agree.
void Player_TakeOwnSprite(int32_t player)
{
    PlayerState *ps = stateOf(player);
    if (!ps)
        return;
    // Any record another player has names its sprite, listed or not: none is taken from under it.
    auto heldByAnother = [player](int32_t i)
    {
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
            if (p != player && g_playerState[p] && g_playerState[p]->spriteIndex == i)
                return true;
        return false;
    };
    // A start sprite is its own owner; a holo double is a player sprite without one.
    auto start = [](int32_t i)
    { return spriteArray[i].statnum == 10 && spriteArray[i].picnum == APLAYER && spriteArray[i].owner == i; };
    const int32_t own = ps->spriteIndex;
    // A sprite that already fits is kept, so repeated calls change nothing.
    if (validSprite(own) && start(own) && spriteArray[own].vely == player && !heldByAnother(own))
        return;
    int32_t taken = -1;
    // The counter ends the walk after MAX_SPRITES steps even if the list's links ran in a circle.
    for (int32_t i = spriteLists.statusHead[10], n = 0; validSprite(i) && n < MAX_SPRITES && taken < 0;
         i = spriteLists.statusNext[i], n++)
        if (start(i) && !heldByAnother(i))
            taken = i;
    if (taken < 0)
    {
        // Every start is held: a new one where the level's first start is, or where player 0 stands.
        const PlayerState *p0 = g_playerState[0];
        SpawnPoint at = {};
        if (g_spawnPointCount > 0)
            at = g_spawnPoints[0];
        else if (p0)
            at = {p0->position[0], p0->position[1], p0->position[2], (int16_t)(p0->angle >> 16), p0->sector};
        // With no valid sector nothing is made, and the player's old spriteIndex stays as it was.
        if (at.sector < 0 || at.sector >= sectorCount)
            return;
        taken = Spawn_NewSprite(at.sector, at.x, at.y, at.z, (int16_t)APLAYER, 0, 0, 0, at.angle, 0, 0, 0, 10);
        if (!validSprite(taken))
            return;
        // Being its own owner is what the start test looks for; without this a later call would
        // take the sprite for a holo double and pass it over.
        spriteTrackedSet(spriteArray[taken].owner, (int16_t)taken);
    }
    spriteTrackedSet(spriteArray[taken].vely, (int16_t)player);
    ps->spriteIndex = (int16_t)taken;
}

// Brings a dead player back: first the place, then the sprite and its actor data, then the
// player's own state, and last the starting inventory and weapons. A player without a valid sprite
// still gets all but the sprite's part.
void Player_Respawn(int32_t player)
{
    PlayerState *ps = stateOf(player);
    if (!ps)
        return;
    // 1
    Player_PlaceAtSpawnPoint(player);
    ps->previousPosition[0] = ps->bobOrigin[0] = ps->position[0];
    ps->previousPosition[1] = ps->bobOrigin[1] = ps->position[1];
    ps->previousPosition[2] = ps->position[2];
    int16_t sector = ps->sector;
    // The search starts from the spawn point's sector and works on a local copy, which is written
    // back after it.
    sectorFindForPoint(ps->position[0], ps->position[1], &sector);
    ps->sector = sector;
    const int32_t i = ps->spriteIndex;
    if (validSprite(i))
    {
        ActorData &a = g_actor[i];
        // The actor's previous position is moved too, so the jump from the place of death does not
        // look like movement.
        a.prevX = ps->position[0];
        a.prevY = ps->position[1];
        a.prevZ = ps->position[2];
        Sprite &s = spriteArray[i];
        spriteTrackedSet(s.x, ps->position[0]);
        spriteTrackedSet(s.y, ps->position[1]);
        spriteTrackedSet(s.z, ps->position[2]);
        // The player's position is at eye height, while the sprite stands at the feet:
        // PlayerHeight is added because larger z is lower.
        const WorldPosition feet = {ps->position[0], ps->position[1], ps->position[2] + PlayerHeight};
        spriteSetPosition((int16_t)i, &feet);
        // 2
        spriteTrackedSet(s.cstat, 257);
        spriteTrackedSet(s.shade, -12);
        spriteTrackedSet(s.clipdist, Game_IsGt() ? 32 : 64);
        spriteTrackedSet(s.xsize, Game_IsGt() ? 24 : 42);
        spriteTrackedSet(s.ysize, Game_IsGt() ? 17 : 36);
        spriteTrackedSet(s.owner, (int16_t)i);
        spriteTrackedSet(s.xoffset, 0);
        spriteTrackedSet(s.palnum, ps->colorPalette);
        // extra is the sprite's health. Above zero it also makes the player count as a living mate
        // in Player_PlaceAtSpawnPoint.
        spriteTrackedSet(s.extra, (int16_t)ps->maxHealth);
        // 4
        a.hitDamage = -1;
        // The hit record points back at the sprite itself, so no earlier shooter remains in it.
        a.hitOwner = (int16_t)i;
        a.scriptWord[4] = 0;
        a.moveResult = 0;
        a.savedPal = 0;
        a.stayPutSector = -1;
        a.heightRefresh = 0;
        a.playerResetWord = 0;
    }
    // 3
    ps->lastHealth = (int16_t)ps->maxHealth;
    ps->pendingWeapon = -1;
    ps->horizon = 100 << 16;
    ps->craneSprite = -1;
    // As on a new level, the own number stands for no attacker, so the next death is not credited
    // to the last killer.
    ps->lastAttackerPlayer = (uint8_t)player;
    ps->horizonOffset = 0;
    ps->previousViewBob = 0;
    ps->lastAttacker = -1;
    ps->inventoryAmount[1] = (int16_t)g_startArmorAmount;
    ps->deadCounter = 0;
    ps->footprintCount = 0;
    ps->pickupHistoryCount = 0;
    ps->quoteTimer = 0;
    ps->velocity[0] = ps->velocity[1] = 0;
    // In GT the view roll is left as it is.
    if (!Game_IsGt())
        ps->viewRoll = 0;
    ps->runSpeed = g_playerRunSpeed;
    ps->fallCounter = 0;
    ps->flash[3] = 0;
    // 5
    Player_ResetInventory(player);
    // Owned weapons and ammo fall back to the starting set, whatever the player had when killed.
    Player_ResetWeapons(player);
    ps->movementLock = 0;
#if THORNVEL_GL
    // Sent last, once the position and the sector are settled.
    Net_BroadcastPlayerPosition(player);
#endif
}

// Blows the player's body apart. The flash is set even when there is no sprite; the rest needs
// one.
void Player_Gib(PlayerState *ps)
{
    if (!ps)
        return;
    ps->flash[0] = ps->flash[1] = ps->flash[2] = ps->flash[3] = 48;
    if (!validSprite(ps->spriteIndex))
        return;
    spriteTrackedSet(spriteArray[ps->spriteIndex].extra, 0);
    // Player_ProcessDeath reads this bit: with it set, the body's cstat is not cleared for the
    // death view, and the death of a frozen player is credited instead of being passed over.
    spriteTrackedOrShort(&spriteArray[ps->spriteIndex].cstat, 0x8000);
    // God mode holds back the guts alone; the health has already been set to zero.
    if (!g_settings.godMode)
        Actor_ScatterGuts(ps->spriteIndex, (int16_t)JIBS6, 8);
}
