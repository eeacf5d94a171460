// The player record's layout, the new-game and per-level resets, the spawn point choice, the respawn and the
// small player helpers.
#include "playerworld.h"

#include "capture.h"

#include <cstddef>
#include <vector>

namespace
{

// One row of the record's expected layout. offset and size are what the compiler gives for the
// field, while expectedSize is written by hand, so a changed field type shows up as a mismatch
// between the last two.
struct FieldRow
{
    // Used in the failure text, because offsets alone would not tell which of the many rows broke.
    const char *name;
    size_t offset;
    size_t size;
    // For an array field this is the width of the whole array in bytes, such as 512 for
    // pickupHistory, not that of one element.
    size_t expectedSize;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const FieldRow FieldTable[] = {
    {"position", offsetof(PlayerState, position), sizeof(PlayerState::position), 12},
    {"previousPosition", offsetof(PlayerState, previousPosition), sizeof(PlayerState::previousPosition), 12},
    {"velocity", offsetof(PlayerState, velocity), sizeof(PlayerState::velocity), 12},
    {"reservedWords", offsetof(PlayerState, reservedWords), sizeof(PlayerState::reservedWords), 12},
    {"bobOrigin", offsetof(PlayerState, bobOrigin), sizeof(PlayerState::bobOrigin), 8},
    {"pushVelocity", offsetof(PlayerState, pushVelocity), sizeof(PlayerState::pushVelocity), 8},
    {"horizon", offsetof(PlayerState, horizon), sizeof(PlayerState::horizon), 4},
    {"horizonOffset", offsetof(PlayerState, horizonOffset), sizeof(PlayerState::horizonOffset), 4},
    {"previousHorizon", offsetof(PlayerState, previousHorizon), sizeof(PlayerState::previousHorizon), 4},
    {"previousHorizonOffset", offsetof(PlayerState, previousHorizonOffset), sizeof(PlayerState::previousHorizonOffset),
     4},
    {"angle", offsetof(PlayerState, angle), sizeof(PlayerState::angle), 4},
    {"previousAngle", offsetof(PlayerState, previousAngle), sizeof(PlayerState::previousAngle), 4},
    {"turnVelocity", offsetof(PlayerState, turnVelocity), sizeof(PlayerState::turnVelocity), 4},
    {"floorZ", offsetof(PlayerState, floorZ), sizeof(PlayerState::floorZ), 4},
    {"ceilingZ", offsetof(PlayerState, ceilingZ), sizeof(PlayerState::ceilingZ), 4},
    {"levelTime", offsetof(PlayerState, levelTime), sizeof(PlayerState::levelTime), 4},
    {"reservedWord", offsetof(PlayerState, reservedWord), sizeof(PlayerState::reservedWord), 4},
    {"exitX", offsetof(PlayerState, exitX), sizeof(PlayerState::exitX), 4},
    {"exitY", offsetof(PlayerState, exitY), sizeof(PlayerState::exitY), 4},
    {"runSpeed", offsetof(PlayerState, runSpeed), sizeof(PlayerState::runSpeed), 4},
    {"maxHealth", offsetof(PlayerState, maxHealth), sizeof(PlayerState::maxHealth), 4},
    {"maxArmor", offsetof(PlayerState, maxArmor), sizeof(PlayerState::maxArmor), 4},
    {"stepHeight", offsetof(PlayerState, stepHeight), sizeof(PlayerState::stepHeight), 4},
    {"stepHeightLow", offsetof(PlayerState, stepHeightLow), sizeof(PlayerState::stepHeightLow), 4},
    {"actionKeyHeld", offsetof(PlayerState, actionKeyHeld), sizeof(PlayerState::actionKeyHeld), 4},
    {"enemiesTotal", offsetof(PlayerState, enemiesTotal), sizeof(PlayerState::enemiesTotal), 2},
    {"enemiesKilled", offsetof(PlayerState, enemiesKilled), sizeof(PlayerState::enemiesKilled), 2},
    {"ownedWeapons", offsetof(PlayerState, ownedWeapons), sizeof(PlayerState::ownedWeapons), 4},
    {"mapZoom", offsetof(PlayerState, mapZoom), sizeof(PlayerState::mapZoom), 2},
    {"screenDropX", offsetof(PlayerState, screenDropX), sizeof(PlayerState::screenDropX), 128},
    {"screenDropY", offsetof(PlayerState, screenDropY), sizeof(PlayerState::screenDropY), 128},
    {"reservedShort", offsetof(PlayerState, reservedShort), sizeof(PlayerState::reservedShort), 2},
    {"soundPitch", offsetof(PlayerState, soundPitch), sizeof(PlayerState::soundPitch), 2},
    {"sector", offsetof(PlayerState, sector), sizeof(PlayerState::sector), 2},
    {"lookAngle", offsetof(PlayerState, lookAngle), sizeof(PlayerState::lookAngle), 2},
    {"lastHealth", offsetof(PlayerState, lastHealth), sizeof(PlayerState::lastHealth), 2},
    {"subWeapon", offsetof(PlayerState, subWeapon), sizeof(PlayerState::subWeapon), 2},
    {"maxAmmo", offsetof(PlayerState, maxAmmo), sizeof(PlayerState::maxAmmo), 34},
    {"ammo", offsetof(PlayerState, ammo), sizeof(PlayerState::ammo), 34},
    {"inventoryAmount", offsetof(PlayerState, inventoryAmount), sizeof(PlayerState::inventoryAmount), 22},
    {"lastAttacker", offsetof(PlayerState, lastAttacker), sizeof(PlayerState::lastAttacker), 2},
    {"viewBob", offsetof(PlayerState, viewBob), sizeof(PlayerState::viewBob), 2},
    {"previousViewBob", offsetof(PlayerState, previousViewBob), sizeof(PlayerState::previousViewBob), 2},
    {"cameraSprite", offsetof(PlayerState, cameraSprite), sizeof(PlayerState::cameraSprite), 2},
    {"jumpCounter", offsetof(PlayerState, jumpCounter), sizeof(PlayerState::jumpCounter), 2},
    {"airLeft", offsetof(PlayerState, airLeft), sizeof(PlayerState::airLeft), 2},
    {"quoteTimer", offsetof(PlayerState, quoteTimer), sizeof(PlayerState::quoteTimer), 2},
    {"quoteId", offsetof(PlayerState, quoteId), sizeof(PlayerState::quoteId), 2},
    {"accessWall", offsetof(PlayerState, accessWall), sizeof(PlayerState::accessWall), 2},
    {"accessSprite", offsetof(PlayerState, accessSprite), sizeof(PlayerState::accessSprite), 2},
    {"keyBits", offsetof(PlayerState, keyBits), sizeof(PlayerState::keyBits), 2},
    {"weaponShiftX", offsetof(PlayerState, weaponShiftX), sizeof(PlayerState::weaponShiftX), 2},
    {"visibility", offsetof(PlayerState, visibility), sizeof(PlayerState::visibility), 2},
    {"attachedSprite", offsetof(PlayerState, attachedSprite), sizeof(PlayerState::attachedSprite), 2},
    {"craneSprite", offsetof(PlayerState, craneSprite), sizeof(PlayerState::craneSprite), 2},
    {"spriteIndex", offsetof(PlayerState, spriteIndex), sizeof(PlayerState::spriteIndex), 2},
    {"parallaxSector", offsetof(PlayerState, parallaxSector), sizeof(PlayerState::parallaxSector), 2},
    {"meleeFrame", offsetof(PlayerState, meleeFrame), sizeof(PlayerState::meleeFrame), 2},
    {"turnAroundCount", offsetof(PlayerState, turnAroundCount), sizeof(PlayerState::turnAroundCount), 2},
    {"waterSurfaceSprite", offsetof(PlayerState, waterSurfaceSprite), sizeof(PlayerState::waterSurfaceSprite), 2},
    {"pendingDamage", offsetof(PlayerState, pendingDamage), sizeof(PlayerState::pendingDamage), 2},
    {"squishTarget", offsetof(PlayerState, squishTarget), sizeof(PlayerState::squishTarget), 2},
    {"exitCountdown", offsetof(PlayerState, exitCountdown), sizeof(PlayerState::exitCountdown), 2},
    {"exitSound", offsetof(PlayerState, exitSound), sizeof(PlayerState::exitSound), 2},
    {"gestureCooldown", offsetof(PlayerState, gestureCooldown), sizeof(PlayerState::gestureCooldown), 2},
    {"pickupHistory", offsetof(PlayerState, pickupHistory), sizeof(PlayerState::pickupHistory), 512},
    {"weaponSway", offsetof(PlayerState, weaponSway), sizeof(PlayerState::weaponSway), 2},
    {"idleTimer", offsetof(PlayerState, idleTimer), sizeof(PlayerState::idleTimer), 2},
    {"bobCounter", offsetof(PlayerState, bobCounter), sizeof(PlayerState::bobCounter), 2},
    {"previousViewRoll", offsetof(PlayerState, previousViewRoll), sizeof(PlayerState::previousViewRoll), 2},
    {"viewRoll", offsetof(PlayerState, viewRoll), sizeof(PlayerState::viewRoll), 2},
    {"deadCounter", offsetof(PlayerState, deadCounter), sizeof(PlayerState::deadCounter), 2},
    {"decoySprite", offsetof(PlayerState, decoySprite), sizeof(PlayerState::decoySprite), 2},
    {"bobPhase", offsetof(PlayerState, bobPhase), sizeof(PlayerState::bobPhase), 2},
    {"transporterHold", offsetof(PlayerState, transporterHold), sizeof(PlayerState::transporterHold), 2},
    {"secretsTotal", offsetof(PlayerState, secretsTotal), sizeof(PlayerState::secretsTotal), 1},
    {"secretsFound", offsetof(PlayerState, secretsFound), sizeof(PlayerState::secretsFound), 1},
    {"frags", offsetof(PlayerState, frags), sizeof(PlayerState::frags), 1},
    {"selfFrags", offsetof(PlayerState, selfFrags), sizeof(PlayerState::selfFrags), 1},
    {"quickKickTimer", offsetof(PlayerState, quickKickTimer), sizeof(PlayerState::quickKickTimer), 1},
    {"lastQuickKick", offsetof(PlayerState, lastQuickKick), sizeof(PlayerState::lastQuickKick), 1},
    {"centerViewCounter", offsetof(PlayerState, centerViewCounter), sizeof(PlayerState::centerViewCounter), 1},
    {"reservedByte", offsetof(PlayerState, reservedByte), sizeof(PlayerState::reservedByte), 1},
    {"pickupHistoryCount", offsetof(PlayerState, pickupHistoryCount), sizeof(PlayerState::pickupHistoryCount), 1},
    {"aimMode", offsetof(PlayerState, aimMode), sizeof(PlayerState::aimMode), 1},
    {"autoAim", offsetof(PlayerState, autoAim), sizeof(PlayerState::autoAim), 1},
    {"weaponSwitchMode", offsetof(PlayerState, weaponSwitchMode), sizeof(PlayerState::weaponSwitchMode), 1},
    {"movementLock", offsetof(PlayerState, movementLock), sizeof(PlayerState::movementLock), 1},
    {"team", offsetof(PlayerState, team), sizeof(PlayerState::team), 1},
    {"tipCounter", offsetof(PlayerState, tipCounter), sizeof(PlayerState::tipCounter), 1},
    {"bombHoldDelay", offsetof(PlayerState, bombHoldDelay), sizeof(PlayerState::bombHoldDelay), 1},
    {"lastAttackerPlayer", offsetof(PlayerState, lastAttackerPlayer), sizeof(PlayerState::lastAttackerPlayer), 1},
    {"weaponFrame", offsetof(PlayerState, weaponFrame), sizeof(PlayerState::weaponFrame), 1},
    {"modeFlags", offsetof(PlayerState, modeFlags), sizeof(PlayerState::modeFlags), 1},
    {"onWarpingSector", offsetof(PlayerState, onWarpingSector), sizeof(PlayerState::onWarpingSector), 1},
    {"footprintCount", offsetof(PlayerState, footprintCount), sizeof(PlayerState::footprintCount), 1},
    {"hurtDelay", offsetof(PlayerState, hurtDelay), sizeof(PlayerState::hurtDelay), 1},
    {"bombOut", offsetof(PlayerState, bombOut), sizeof(PlayerState::bombOut), 1},
    {"jumpToggle", offsetof(PlayerState, jumpToggle), sizeof(PlayerState::jumpToggle), 1},
    {"fireHeld", offsetof(PlayerState, fireHeld), sizeof(PlayerState::fireHeld), 1},
    {"onGround", offsetof(PlayerState, onGround), sizeof(PlayerState::onGround), 1},
    {"inventoryItem", offsetof(PlayerState, inventoryItem), sizeof(PlayerState::inventoryItem), 1},
    {"buttonPalette", offsetof(PlayerState, buttonPalette), sizeof(PlayerState::buttonPalette), 1},
    {"thirdPerson", offsetof(PlayerState, thirdPerson), sizeof(PlayerState::thirdPerson), 1},
    {"showEmptyWeapon", offsetof(PlayerState, showEmptyWeapon), sizeof(PlayerState::showEmptyWeapon), 1},
    {"jetpackOn", offsetof(PlayerState, jetpackOn), sizeof(PlayerState::jetpackOn), 1},
    {"onSpriteBridge", offsetof(PlayerState, onSpriteBridge), sizeof(PlayerState::onSpriteBridge), 1},
    {"lastRandomSpot", offsetof(PlayerState, lastRandomSpot), sizeof(PlayerState::lastRandomSpot), 1},
    {"scubaOn", offsetof(PlayerState, scubaOn), sizeof(PlayerState::scubaOn), 1},
    {"footprintPalette", offsetof(PlayerState, footprintPalette), sizeof(PlayerState::footprintPalette), 1},
    {"nightVisionOn", offsetof(PlayerState, nightVisionOn), sizeof(PlayerState::nightVisionOn), 1},
    {"inventoryShowTime", offsetof(PlayerState, inventoryShowTime), sizeof(PlayerState::inventoryShowTime), 1},
    {"weaponHolstered", offsetof(PlayerState, weaponHolstered), sizeof(PlayerState::weaponHolstered), 1},
    {"fallCounter", offsetof(PlayerState, fallCounter), sizeof(PlayerState::fallCounter), 1},
    {"footprintShade", offsetof(PlayerState, footprintShade), sizeof(PlayerState::footprintShade), 1},
    {"refreshInventory", offsetof(PlayerState, refreshInventory), sizeof(PlayerState::refreshInventory), 1},
    {"lastFullWeapon", offsetof(PlayerState, lastFullWeapon), sizeof(PlayerState::lastFullWeapon), 1},
    {"toggleKeyFlag", offsetof(PlayerState, toggleKeyFlag), sizeof(PlayerState::toggleKeyFlag), 1},
    {"knuckleCounter", offsetof(PlayerState, knuckleCounter), sizeof(PlayerState::knuckleCounter), 1},
    {"kneeCounter", offsetof(PlayerState, kneeCounter), sizeof(PlayerState::kneeCounter), 1},
    {"accessCounter", offsetof(PlayerState, accessCounter), sizeof(PlayerState::accessCounter), 1},
    {"walkSoundToggle", offsetof(PlayerState, walkSoundToggle), sizeof(PlayerState::walkSoundToggle), 1},
    {"colorPalette", offsetof(PlayerState, colorPalette), sizeof(PlayerState::colorPalette), 1},
    {"hardLanding", offsetof(PlayerState, hardLanding), sizeof(PlayerState::hardLanding), 1},
    {"endButtonCounter", offsetof(PlayerState, endButtonCounter), sizeof(PlayerState::endButtonCounter), 1},
    {"screenDropCount", offsetof(PlayerState, screenDropCount), sizeof(PlayerState::screenDropCount), 1},
    {"screenDropTimer", offsetof(PlayerState, screenDropTimer), sizeof(PlayerState::screenDropTimer), 1},
    {"screamVoice", offsetof(PlayerState, screamVoice), sizeof(PlayerState::screamVoice), 1},
    {"lastWeapon", offsetof(PlayerState, lastWeapon), sizeof(PlayerState::lastWeapon), 1},
    {"cheatPhase", offsetof(PlayerState, cheatPhase), sizeof(PlayerState::cheatPhase), 1},
    {"weaponRaise", offsetof(PlayerState, weaponRaise), sizeof(PlayerState::weaponRaise), 1},
    {"pendingWeapon", offsetof(PlayerState, pendingWeapon), sizeof(PlayerState::pendingWeapon), 1},
    {"currentWeapon", offsetof(PlayerState, currentWeapon), sizeof(PlayerState::currentWeapon), 1},
    {"viewPalette", offsetof(PlayerState, viewPalette), sizeof(PlayerState::viewPalette), 1},
    {"flash", offsetof(PlayerState, flash), sizeof(PlayerState::flash), 4},
    {"reservedByte2", offsetof(PlayerState, reservedByte2), sizeof(PlayerState::reservedByte2), 1},
    {"recoilHorizon", offsetof(PlayerState, recoilHorizon), sizeof(PlayerState::recoilHorizon), 2},
    {"passThroughTimer", offsetof(PlayerState, passThroughTimer), sizeof(PlayerState::passThroughTimer), 4},
    {"dynamiteLit", offsetof(PlayerState, dynamiteLit), sizeof(PlayerState::dynamiteLit), 4},
    {"dynamiteFuse", offsetof(PlayerState, dynamiteFuse), sizeof(PlayerState::dynamiteFuse), 2},
    {"shotgunReload", offsetof(PlayerState, shotgunReload), sizeof(PlayerState::shotgunReload), 1},
    {"shotgunBoth", offsetof(PlayerState, shotgunBoth), sizeof(PlayerState::shotgunBoth), 1},
    {"noiseActive", offsetof(PlayerState, noiseActive), sizeof(PlayerState::noiseActive), 1},
    {"noiseX", offsetof(PlayerState, noiseX), sizeof(PlayerState::noiseX), 4},
    {"noiseY", offsetof(PlayerState, noiseY), sizeof(PlayerState::noiseY), 4},
    {"noiseRadius", offsetof(PlayerState, noiseRadius), sizeof(PlayerState::noiseRadius), 4},
    {"gtKeys", offsetof(PlayerState, gtKeys), sizeof(PlayerState::gtKeys), 5},
    {"gtItemCooldown", offsetof(PlayerState, gtItemCooldown), sizeof(PlayerState::gtItemCooldown), 2},
    {"drinkAmount", offsetof(PlayerState, drinkAmount), sizeof(PlayerState::drinkAmount), 2},
    {"eatAmount", offsetof(PlayerState, eatAmount), sizeof(PlayerState::eatAmount), 2},
    {"drinkGaugeAngle", offsetof(PlayerState, drinkGaugeAngle), sizeof(PlayerState::drinkGaugeAngle), 2},
    {"eatGaugeAngle", offsetof(PlayerState, eatGaugeAngle), sizeof(PlayerState::eatGaugeAngle), 2},
    {"drinkTimer", offsetof(PlayerState, drinkTimer), sizeof(PlayerState::drinkTimer), 4},
    {"eatTimer", offsetof(PlayerState, eatTimer), sizeof(PlayerState::eatTimer), 4},
    {"gtScriptCounter", offsetof(PlayerState, gtScriptCounter), sizeof(PlayerState::gtScriptCounter), 2},
    {"vehicleSpeed", offsetof(PlayerState, vehicleSpeed), sizeof(PlayerState::vehicleSpeed), 2},
    {"vehicleLean", offsetof(PlayerState, vehicleLean), sizeof(PlayerState::vehicleLean), 2},
    {"drunkVeer", offsetof(PlayerState, drunkVeer), sizeof(PlayerState::drunkVeer), 2},
    {"onMotorcycle", offsetof(PlayerState, onMotorcycle), sizeof(PlayerState::onMotorcycle), 1},
    {"onBoat", offsetof(PlayerState, onBoat), sizeof(PlayerState::onBoat), 1},
    {"vehicleInputLock", offsetof(PlayerState, vehicleInputLock), sizeof(PlayerState::vehicleInputLock), 1},
    {"notOnWater", offsetof(PlayerState, notOnWater), sizeof(PlayerState::notOnWater), 1},
    {"vehicleOnGround", offsetof(PlayerState, vehicleOnGround), sizeof(PlayerState::vehicleOnGround), 1},
    {"bumpActive", offsetof(PlayerState, bumpActive), sizeof(PlayerState::bumpActive), 1},
    {"bumpFast", offsetof(PlayerState, bumpFast), sizeof(PlayerState::bumpFast), 1},
    {"onOil", offsetof(PlayerState, onOil), sizeof(PlayerState::onOil), 1},
    {"onMud", offsetof(PlayerState, onMud), sizeof(PlayerState::onMud), 1},
    {"bumpCurrent", offsetof(PlayerState, bumpCurrent), sizeof(PlayerState::bumpCurrent), 2},
    {"bumpTarget", offsetof(PlayerState, bumpTarget), sizeof(PlayerState::bumpTarget), 2},
    {"turbulence", offsetof(PlayerState, turbulence), sizeof(PlayerState::turbulence), 2},
    {"drugStage", offsetof(PlayerState, drugStage), sizeof(PlayerState::drugStage), 2},
    {"drugRampStep", offsetof(PlayerState, drugRampStep), sizeof(PlayerState::drugRampStep), 2},
    {"drugPulseStep", offsetof(PlayerState, drugPulseStep), sizeof(PlayerState::drugPulseStep), 2},
    {"drugViewRange", offsetof(PlayerState, drugViewRange), sizeof(PlayerState::drugViewRange), 4},
    {"drugMode", offsetof(PlayerState, drugMode), sizeof(PlayerState::drugMode), 1},
    {"deathSectorArmed", offsetof(PlayerState, deathSectorArmed), sizeof(PlayerState::deathSectorArmed), 1},
    {"swaying", offsetof(PlayerState, swaying), sizeof(PlayerState::swaying), 1},
    {"drugTimer", offsetof(PlayerState, drugTimer), sizeof(PlayerState::drugTimer), 4},
    {"dizzyTimer", offsetof(PlayerState, dizzyTimer), sizeof(PlayerState::dizzyTimer), 4},
    {"thornHurtDelay", offsetof(PlayerState, thornHurtDelay), sizeof(PlayerState::thornHurtDelay), 1},
    {"cheatState", offsetof(PlayerState, cheatState), sizeof(PlayerState::cheatState), 1},
    {"crouchToggle", offsetof(PlayerState, crouchToggle), sizeof(PlayerState::crouchToggle), 1},
};
#pragma GCC diagnostic pop

// Walks the table as a chain, comparing each field's real offset with the end of its predecessor.
// Padding slipped in by alignment, swapped fields or a field without a row all break the chain at
// the next row.
TEST(PlayerRecord, FieldsFollowEachOtherWithoutGapsInTableOrder)
{
    // An ASSERT rather than an EXPECT: with a different number of rows, the chain and the size
    // sums below would only add follow-up failures.
    ASSERT_EQ(sizeof(FieldTable) / sizeof(FieldTable[0]), 182u);
    // End of the fields checked so far, in bytes. Starting at 0 also demands that nothing, such as
    // a vtable pointer, precedes the first field.
    size_t at = 0;
    for (const FieldRow &f : FieldTable)
    {
        EXPECT_EQ(f.offset, at) << f.name << " should start where the field before it ends";
        EXPECT_EQ(f.size, f.expectedSize) << f.name << " has the wrong width";
        // Moves on from the real offset and size, not from the expected ones, so one wrong field
        // is reported once and does not drag all later rows into failure.
        at = f.offset + f.size;
    }
    // The last field, crouchToggle, takes one byte at 1248, so the fields end at 1249, and 1249 +
    // 3 gives the 1252 checked next.
    EXPECT_EQ(at + 3, sizeof(PlayerState)) << "three unused bytes close the record";
    EXPECT_EQ(sizeof(PlayerState), 1252u);
    // Four bytes each for x, y and z plus two each for angle and sector make 16, the same members
    // in the same order that addSpawn fills in.
    EXPECT_EQ(sizeof(SpawnPoint), 16u);
}

// Pins a few absolute offsets. The chain test follows whatever widths its table states, so if one
// field grew by two bytes, another shrank by two and both rows were edited to match, the total
// would still be 1252; a checkpoint lying between the two fields would notice.
TEST(PlayerRecord, Checkpoints)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    EXPECT_EQ(offsetof(PlayerState, pickupHistory), 558u);
    EXPECT_EQ(offsetof(PlayerState, flash), 1147u);
    // An odd offset for a four-byte field: the record does not follow natural alignment. With
    // padding to a multiple of four, noiseX would land on 1168 and push everything behind it
    // along.
    EXPECT_EQ(offsetof(PlayerState, noiseX), 1167u);
    EXPECT_EQ(offsetof(PlayerState, gtKeys), 1179u);
    EXPECT_EQ(offsetof(PlayerState, vehicleSpeed), 1204u);
    EXPECT_EQ(offsetof(PlayerState, crouchToggle), 1248u);
#pragma GCC diagnostic pop
}

// Fixture for the tests below: the world of PlayerWorld plus one sector in which players, spawn
// points and cameras are placed. It adds a way to get a player whose record is full of leftovers,
// and a way to append spawn points.
struct PlayerLife : PlayerWorld
{
    // Index of the room's sector, valid once SetUp has run; -1 until then.
    int sector = -1;
    void SetUp() override
    {
        // The override replaces the base version, so the base has to be called by hand, and before
        // room() adds a sector to the world it prepares.
        PlayerWorld::SetUp();
        sector = room(-32768, 0);
    }
    // A record whose every byte is 0x55, as a game in progress leaves it, on a sprite in the room.
    PlayerState &dirtyPlayer(int p)
    {
        PlayerState &ps = addPlayer(p, sector, 0, 0, -10240);
        // Kept across the fill. Otherwise the index would read 0x5555, which is 21845, and the
        // record would lose the sprite that addPlayer gave it.
        const int16_t sprite = ps.spriteIndex;
        // With this pattern a byte reads 85 and a 16-bit field 21845, neither 0 nor -1. A field
        // that a reset forgets therefore fails both the zero checks and the minus-one checks, and
        // a field that must be left alone can be recognised by the pattern.
        memset(&ps, 0x55, sizeof(ps));
        ps.spriteIndex = sprite;
        // Put back for the same reason as the sprite index: the record has to name the sector its
        // sprite stands in.
        ps.sector = (int16_t)sector;
        return ps;
    }
    // Appends to the global spawn table and raises its count, without a check against the table's
    // size. Every spawn point lies in the fixture's room. A test that wants a fresh list sets
    // g_spawnPointCount to 0 first.
    void addSpawn(int32_t x, int32_t y, int32_t z, int16_t angle)
    {
        g_spawnPoints[g_spawnPointCount++] = {x, y, z, angle, (int16_t)sector};
    }
};

// Runs Player_ResetForNewLevel on a dirty record and checks the values it sets, the fields it
// clears to 0 or -1 and, outside GT, one meter it must not touch. Unary plus in the checks makes a
// plain value of a field, so gtest binds no reference into the record and prints byte fields as
// numbers instead of characters.
TEST_F(PlayerLife, PerLevelResetClearsCountersAndStartsLookingAside)
{
    // Inputs of one reset, followed by the three results that depend on them; whatever is the same
    // in all cases is checked in the loop.
    struct Case
    {
        // Flag bits passed to selectGame. Bit 0x40 selects the GT expectations further down.
        int32_t game;
        int32_t level;
        // Amount in inventory slot 0 before the reset. It survives at 400 and is dropped to 0 at
        // 399, 1 and 0, so a partly used one does not carry over.
        int16_t booster;
        int8_t weapon;
        // The sign follows the parity of the level: levels 0 and 2 expect 512, levels 1 and 3
        // expect -512.
        int16_t lookAngle;
        int16_t boosterAfter;
        // Depends on weapon and game together: weapon 1 starts at frame 5 in game 0x01 and at 22
        // in game 0x40, while weapons 3 and 0 start at 0.
        uint8_t weaponFrame;
    };
    const Case cases[] = {
        {0x01, 0, 400, 1, 512, 400, 5},   {0x01, 1, 399, 1, -512, 0, 5}, {0x01, 2, 1, 3, 512, 0, 0},
        {0x40, 3, 400, 1, -512, 400, 22}, {0x40, 0, 0, 0, 512, 0, 0},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        g_settings.level = c.level;
        // Set anew for each case, since the reset of the case before has already cleared it and
        // the check for 0 would then prove nothing.
        g_settings.fullMap = 1;
        PlayerState &ps = dirtyPlayer(0);
        ps.inventoryAmount[0] = c.booster;
        ps.currentWeapon = c.weapon;
        // Takes the fill pattern out of this one field, so the reset does not begin with a drug
        // mode of 0x55.
        ps.drugMode = 0;
        Player_ResetForNewLevel(0);
        SCOPED_TRACE(testing::Message() << "game " << c.game << " level " << c.level << " booster " << c.booster);
        // Fixed point with 16 fraction bits, so this stands for 140, while a respawn ends at 100.
        // The previous value has to match the current one, so that the first frame of the level
        // shows no jump between the two.
        EXPECT_EQ(+ps.horizon, 140 << 16);
        EXPECT_EQ(+ps.previousHorizon, 140 << 16);
        EXPECT_EQ(+ps.centerViewCounter, 9);
        EXPECT_EQ(+ps.airLeft, 390);
        EXPECT_EQ(+ps.lookAngle, c.lookAngle);
        EXPECT_EQ(ps.inventoryAmount[0], c.boosterAfter);
        EXPECT_EQ(+ps.weaponFrame, c.weaponFrame);
        EXPECT_EQ(+ps.previousViewRoll, 1);
        EXPECT_EQ(+ps.knuckleCounter, 1);
        EXPECT_EQ(+ps.weaponRaise, 6);
        EXPECT_EQ(+ps.lastAttackerPlayer, 0);
        EXPECT_EQ(+ps.keyBits, 0);
        EXPECT_EQ(g_settings.fullMap, 0);
        // Fields in which 0 is a valid index, so "none" has to be -1. The copy into int16_t keeps
        // the sign, which lets the byte-wide pendingWeapon share the loop with the 16-bit sprite
        // indices.
        const int16_t minusOne[] = {ps.lastAttacker,  ps.waterSurfaceSprite, ps.squishTarget,
                                    ps.pendingWeapon, ps.accessSprite,       ps.decoySprite,
                                    ps.cameraSprite,  ps.attachedSprite,     ps.craneSprite};
        for (int16_t v : minusOne)
            EXPECT_EQ(v, -1);
        // Copies of fields of different widths, widened so that one loop can check them. A failure
        // reports just the position in this list, counted from 0: "zeroed value 21" is
        // velocity[0]. Inserting an entry shifts the numbers behind it.
        const int32_t zeros[] = {
            ps.deadCounter,     ps.quickKickTimer,  ps.subWeapon,      ps.quoteTimer,       ps.quoteId,
            ps.fallCounter,     ps.viewBob,         ps.turnVelocity,   ps.pendingDamage,    ps.idleTimer,
            ps.hurtDelay,       ps.footprintCount,  ps.horizonOffset,  ps.bobCounter,       ps.levelTime,
            ps.jumpToggle,      ps.onGround,        ps.onSpriteBridge, ps.jetpackOn,        ps.jumpCounter,
            ps.hardLanding,     ps.velocity[0],     ps.velocity[1],    ps.velocity[2],      ps.pushVelocity[0],
            ps.pushVelocity[1], ps.turnAroundCount, ps.cheatPhase,     ps.endButtonCounter, ps.kneeCounter,
            ps.viewRoll,        ps.movementLock,    ps.weaponShiftX,   ps.viewPalette};
        for (size_t k = 0; k < sizeof(zeros) / sizeof(zeros[0]); k++)
            EXPECT_EQ(zeros[k], 0) << "zeroed value " << k;
        // The GT half of the record is reset just for games with bit 0x40. In the other games the
        // meter must still hold the 0x5555 of the fill, which proves that the reset did not write
        // there.
        if (c.game & 0x40)
        {
            EXPECT_EQ((int32_t)ps.drinkGaugeAngle, 1647);
            EXPECT_EQ((int32_t)ps.eatTimer, 4096);
            EXPECT_EQ(+ps.noiseActive, 0);
            EXPECT_EQ((int32_t)ps.recoilHorizon, 0);
        }
        else
            EXPECT_EQ(+ps.drinkGaugeAngle, 0x5555) << "the GT meters belong to GT";
    }
}

// Finishing a level on a vehicle: the reset takes the player off, removes the weapon that belongs
// to the ridden vehicle, selects the slingblade in its place and leaves the pistol owned. The
// first pass rides the motorcycle, the second the boat.
TEST_F(PlayerLife, HtRiderStartsTheNextLevelOnFoot)
{
    selectGame(0xC0);
    for (int vehicle = 0; vehicle < 2; vehicle++)
    {
        PlayerState &ps = dirtyPlayer(0);
        ps.drugMode = 0;
        // Both flags are written in each pass, because the fill pattern would otherwise count as
        // riding both vehicles at once.
        ps.onMotorcycle = vehicle == 0;
        ps.onBoat = vehicle == 1;
        // Both vehicle weapons are owned in either pass; the check below looks at the bit of the
        // ridden one.
        ps.ownedWeapons = (1u << MOTORCYCLE_WEAPON) | (1u << BOAT_WEAPON) | (1u << PISTOL_WEAPON);
        ps.currentWeapon = (int8_t)(vehicle == 0 ? MOTORCYCLE_WEAPON : BOAT_WEAPON);
        // Taken after dirtyPlayer, so that a sprite linked while the player is set up is not
        // counted. The head of the status 1 list stands in for its contents: a vehicle sprite
        // inserted there would become the new head.
        const int32_t spritesBefore = spriteLists.statusHead[1];
        Player_ResetForNewLevel(0);
        EXPECT_EQ(+ps.onMotorcycle, 0);
        EXPECT_EQ(+ps.onBoat, 0);
        EXPECT_EQ(+ps.currentWeapon, SLINGBLADE_WEAPON);
        EXPECT_FALSE(ps.ownedWeapons & (1u << (vehicle == 0 ? MOTORCYCLE_WEAPON : BOAT_WEAPON)));
        EXPECT_TRUE(ps.ownedWeapons & (1u << PISTOL_WEAPON));
        EXPECT_EQ(+ps.vehicleOnGround, 1);
        EXPECT_EQ(+ps.vehicleSpeed, 0);
        EXPECT_EQ(spriteLists.statusHead[1], spritesBefore) << "no parked vehicle is left behind";
    }
}

// The weapon and inventory resets of a new game, run one after the other on the same dirty record.
// They cover the owned-weapon bits, the starting ammo with its cap, and the starting armor.
TEST_F(PlayerLife, NewGameWeaponsAndInventory)
{
    struct Case
    {
        int32_t game;
        int16_t pistolMax;
        // The smaller of 48 and the pistol's maximum: 200 allows the full 48, while a maximum of
        // 20 cuts the ammo to 20.
        int16_t pistolAmmo;
        // One bit per weapon index. Weapons 0, 1 and 10 are owned in each case, and game 0xC0 adds
        // weapon 15.
        uint32_t owned;
    };
    const Case cases[] = {
        {0x01, 200, 48, (1u << 1) | 1u | (1u << 10)},
        {0x01, 20, 20, (1u << 1) | 1u | (1u << 10)},
        {0xC0, 200, 48, (1u << 1) | 1u | (1u << 10) | (1u << 15)},
    };
    // Has to be set before the inventory reset, which copies it into inventory slot 1.
    g_startArmorAmount = 30;
    for (const Case &c : cases)
    {
        selectGame(c.game);
        PlayerState &ps = dirtyPlayer(0);
        // Written before the weapon reset because that reset reads the maximum as its cap; the
        // fill value of 21845 would let any starting amount through.
        ps.maxAmmo[PISTOL_WEAPON] = c.pistolMax;
        Player_ResetWeapons(0);
        Player_ResetInventory(0);
        SCOPED_TRACE(testing::Message() << "game " << c.game);
        EXPECT_EQ(+ps.ownedWeapons, c.owned);
        EXPECT_EQ(ps.ammo[PISTOL_WEAPON], c.pistolAmmo);
        EXPECT_EQ(ps.ammo[RPG_WEAPON], 0);
        EXPECT_EQ(+ps.currentWeapon, PISTOL_WEAPON);
        EXPECT_EQ(+ps.weaponFrame, 5);
        EXPECT_EQ(+ps.weaponRaise, 6);
        EXPECT_EQ(+ps.lastWeapon, -1);
        // The byte is unsigned, so all bits set reads as 255 here, unlike the signed lastWeapon
        // above, which reads as -1.
        EXPECT_EQ(+ps.reservedByte2, 0xff);
        EXPECT_EQ(ps.inventoryAmount[1], 30);
        EXPECT_EQ(ps.inventoryAmount[4], 0);
        EXPECT_EQ(+ps.decoySprite, -1);
        EXPECT_EQ(+ps.inventoryItem, 0);
        // Just the 0xC0 case carries bit 0x80. There the slingblade starts with 1 round of ammo,
        // and the meters and keys must have left their fill values.
        if (c.game & 0x80)
        {
            EXPECT_EQ(ps.ammo[SLINGBLADE_WEAPON], 1);
            EXPECT_EQ(+ps.eatGaugeAngle, 1647);
            EXPECT_EQ(ps.gtKeys[0], 0);
        }
    }
}

// Checks which spawn point a player gets and how many random numbers the choice consumes. The
// number of draws matters as much as the result, because each extra draw shifts the shared random
// sequence for everything that follows.
TEST_F(PlayerLife, SpawnPointChoice)
{
    struct Case
    {
        const char *what;
        int32_t players;
        int32_t gameType;
        int32_t player;
        // Number of steps the random seed must have moved during the call.
        int draws;
        int32_t spawn; // -1: r mod count of the one draw
    };
    const Case cases[] = {
        {"one player takes its own index", 1, 0, 0, 0, 0},
        {"an index past the spawn points wraps", 1, 0, 5, 0, 2},
        {"multiplayer draws once", 2, 0, 1, 1, -1},
        {"fixed spawn points draw nothing", 2, 1, 1, 0, 1},
        {"spawn near a teammate without one alive is random", 2, 3, 1, 1, -1},
    };
    for (const Case &c : cases)
    {
        // Starts the list afresh, since addSpawn appends; without it the second case would choose
        // among six points instead of three.
        g_spawnPointCount = 0;
        // The three points differ in x (1000, 2000, 3000) and in angle (0, 100, 200), so the
        // position alone tells which one was taken.
        for (int k = 0; k < 3; k++)
            addSpawn(1000 * (k + 1), 0, -2000, (int16_t)(100 * k));
        g_numPlayers = c.players;
        g_settings.gameType = c.gameType;
        PlayerState &ps = addPlayer(c.player, sector, 0, 0, -10240);
        if (c.players > 1)
        {
            // The other player gets health 0 and, below, the same team. In the last case being
            // dead is thus the one reason to pass it over, and the choice falls back to a random
            // point.
            PlayerState &mate = addPlayer(c.player == 0 ? 1 : 0, sector, 0, 0, -10240, 0);
            mate.team = ps.team;
        }
        g_randomSeed = 99;
        const uint32_t before = g_randomSeed;
        Player_PlaceAtSpawnPoint(c.player);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drawsBetween(before, g_randomSeed), c.draws);
        // Repeats the random choice from the saved seed: one step, the upper 16 bits, modulo the
        // three points. For the fixed cases the index comes straight from the table; player 5
        // wraps to 5 % 3 = 2 and so must stand at x 3000.
        const int32_t spawn = c.spawn >= 0 ? c.spawn : (int32_t)(seedAfter(before, 1) >> 16) % 3;
        EXPECT_EQ(ps.position[0], 1000 * (spawn + 1));
        // The previous position and the bob origin must move along with the player, or the old
        // place would still be in the record after the jump.
        EXPECT_EQ(ps.previousPosition[0], ps.position[0]);
        EXPECT_EQ(ps.bobOrigin[0], ps.position[0]);
        EXPECT_EQ(ps.position[2], -2000);
        // The spawn point stores whole angle units and the record 16 fraction bits, so point 2
        // with its angle of 200 becomes 200 << 16.
        EXPECT_EQ(+ps.angle, (100 * spawn) << 16);
        EXPECT_EQ(spriteArray[ps.spriteIndex].cstat, 257);
    }
}

// With game type 3 the player is placed by a living member of its team. The teammate at 2100 is
// 1100, 100 and 900 away from the three points, so the one at 2000 wins.
TEST_F(PlayerLife, SpawnNearTheFirstLivingTeammate)
{
    for (int k = 0; k < 3; k++)
        addSpawn(1000 * (k + 1), 0, -2000, 0);
    g_numPlayers = 3;
    g_settings.gameType = 3;
    PlayerState &ps = addPlayer(2, sector, 0, 0, -10240);
    ps.team = 1;
    // A decoy: it is alive and has the lower index, so a search that ignored teams would meet it
    // first and pick the point at 3000, which is 100 away from it.
    addPlayer(0, sector, 2900, 0, -10240).team = 0; // another team
    PlayerState &mate = addPlayer(1, sector, 2100, 0, -10240);
    mate.team = 1;
    Player_PlaceAtSpawnPoint(2);
    EXPECT_EQ(ps.position[0], 2000) << "the spawn point nearest to the teammate, not a random one";
}

// With an empty spawn table there is no index to wrap or draw, so the call must leave the position
// as it was and report the player number on the console.
TEST_F(PlayerLife, NoSpawnPointLeavesThePlayerWithAConsoleLine)
{
    // Created before the call, so that the line it prints is caught and take() can return it.
    ConsoleCapture console;
    PlayerState &ps = addPlayer(0, sector, 123, 456, -789);
    Player_PlaceAtSpawnPoint(0);
    EXPECT_EQ(ps.position[0], 123);
    EXPECT_EQ(ps.position[2], -789);
    EXPECT_EQ(console.take(), "No spawn point for player 0: the player stays where it is\n");
}

// Respawns a dead, hidden player in a game with and one without bit 0x40, then checks the sprite,
// its actor data and the player record. The single spawn point makes the destination certain
// however the point is chosen.
TEST_F(PlayerLife, RespawnRestoresTheSpriteAndTheRecord)
{
    addSpawn(512, 256, -10240, 1024);
    g_startArmorAmount = 25;
    for (int32_t game : {0x01, 0x40})
    {
        selectGame(game);
        PlayerState &ps = dirtyPlayer(0);
        // Respawn reads this back as the new health, so it needs a real value in place of the
        // fill; 100 must turn up in both the sprite's extra and lastHealth.
        ps.maxHealth = 100;
        ps.colorPalette = 9;
        ps.maxAmmo[PISTOL_WEAPON] = 200;
        const int i = ps.spriteIndex;
        // The state a death leaves behind: no health, and the 0x8000 bit that Player_Gib also sets
        // to hide the sprite. Respawn must overwrite cstat as a whole, not just add bits to it.
        spriteArray[i].extra = 0;
        spriteArray[i].cstat = 0x8000;
        // Leftovers of the last hit. Had the 40 survived, the fresh player would start with damage
        // waiting; respawn must put -1 there and make the sprite its own hitOwner.
        g_actor[i].hitDamage = 40;
        g_actor[i].stayPutSector = 3;
        Player_Respawn(0);
        SCOPED_TRACE(testing::Message() << "game " << game);
        const Sprite &s = spriteArray[i];
        EXPECT_EQ(s.x, 512);
        // The record's z is the view height and the sprite's z lies PlayerHeight further down; z
        // grows downwards, hence the addition.
        EXPECT_EQ(s.z, -10240 + PlayerHeight);
        EXPECT_EQ(s.cstat, 257);
        EXPECT_EQ(s.shade, -12);
        // Clip distance and drawing size depend on the game: 32 with 24 by 17 under 0x40, 64 with
        // 42 by 36 otherwise.
        EXPECT_EQ(s.clipdist, game == 0x40 ? 32 : 64);
        EXPECT_EQ(s.xsize, game == 0x40 ? 24 : 42);
        EXPECT_EQ(s.ysize, game == 0x40 ? 17 : 36);
        EXPECT_EQ(s.owner, i);
        EXPECT_EQ(s.palnum, 9);
        EXPECT_EQ(s.extra, 100);
        EXPECT_EQ(g_actor[i].hitDamage, -1);
        EXPECT_EQ(g_actor[i].hitOwner, i);
        EXPECT_EQ(g_actor[i].stayPutSector, -1);
        EXPECT_EQ(g_actor[i].prevX, 512);
        EXPECT_EQ(+ps.lastHealth, 100);
        EXPECT_EQ(+ps.horizon, 100 << 16);
        EXPECT_EQ(+ps.angle, 1024 << 16);
        EXPECT_EQ(ps.inventoryAmount[1], 25);
        EXPECT_EQ(+ps.runSpeed, RUN_SPEED);
        EXPECT_EQ(ps.velocity[0], 0);
        EXPECT_EQ(ps.flash[3], 0);
        EXPECT_EQ(+ps.deadCounter, 0);
        EXPECT_EQ(+ps.pickupHistoryCount, 0);
        EXPECT_EQ(+ps.viewRoll, game == 0x40 ? 0x5555 : 0) << "GT keeps its roll";
        EXPECT_EQ(+ps.currentWeapon, PISTOL_WEAPON);
        EXPECT_EQ(ps.ammo[PISTOL_WEAPON], 48);
        EXPECT_EQ(+ps.movementLock, 0);
    }
}

// Looks for the closest living player other than the caller. Player 3 stands just 10 units off on
// each axis but is dead, so it must be passed over in favour of player 2.
TEST_F(PlayerLife, NearestOtherPlayer)
{
    PlayerState &me = addPlayer(0, sector, 0, 0, 0);
    addPlayer(1, sector, 3000, 0, 0);
    addPlayer(2, sector, 0, 1000, 1600);
    addPlayer(3, sector, 10, 10, 0, 0); // dead
    // Sets which players the search walks through; the shorter list further down takes players 1
    // and 2 out of it without removing them from the world.
    linkPlayersInOrder({0, 1, 2, 3});
    int32_t d = 0;
    EXPECT_EQ(Player_FindNearestOther(0, &d), 2);
    // Height counts for a sixteenth: 1000 along y plus 1600 >> 4 = 100 makes 1100, still nearer
    // than the 3000 of player 1.
    EXPECT_EQ(d, 1000 + (1600 >> 4));
    (void)me;
    linkPlayersInOrder({0, 3});
    EXPECT_EQ(Player_FindNearestOther(0, &d), 0) << "no other living player: the player itself";
    // The largest 32-bit value signals that nobody was found. It must be written on this path too,
    // since d still holds 1100 from the first search.
    EXPECT_EQ(d, 2147483647);
}

// Gibbing must zero the health, hide the sprite and set all components of the screen flash to 48,
// even with god mode on; what god mode leaves out is the scattering.
TEST_F(PlayerLife, GibFlashesAndHidesThePlayer)
{
    g_settings.godMode = 1;
    PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
    // The seed serves as a witness: gibs are scattered with random numbers, so a seed that has not
    // moved means none were spawned.
    const uint32_t seed = g_randomSeed;
    Player_Gib(&ps);
    EXPECT_EQ(health(), 0);
    EXPECT_TRUE(spriteArray[ps.spriteIndex].cstat & 0x8000);
    for (uint8_t f : ps.flash)
        EXPECT_EQ(f, 48);
    EXPECT_EQ(g_randomSeed, seed) << "god mode scatters no gibs";
}

// The view palette is derived from the sector's lotag and ceiling tile and from night vision.
// Lotag 0 gives palette 0 and lotag 2 gives 1, or 2 below a slime ceiling. Night vision also gives
// 2, but requests the palette change with 1 instead of 2.
TEST_F(PlayerLife, ViewPaletteFollowsTheSector)
{
    PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
    struct Case
    {
        int16_t lotag;
        int32_t ceiling;
        uint8_t night;
        uint8_t palette;
        int32_t request;
    };
    // The slime case uses FLOORSLIME + 1, so the check has to accept a range of tiles and not just
    // the first one.
    const Case cases[] = {{0, 0, 0, 0, 2}, {2, 0, 0, 1, 2}, {2, FLOORSLIME + 1, 0, 2, 2}, {2, 0, 1, 2, 1}};
    for (const Case &c : cases)
    {
        sectorArray[sector].lotag = c.lotag;
        sectorArray[sector].ceilingpicnum = (int16_t)c.ceiling;
        ps.nightVisionOn = c.night;
        Player_UpdateViewPalette(&ps);
        EXPECT_EQ(+ps.viewPalette, c.palette) << "lotag " << c.lotag << " ceiling " << c.ceiling;
        EXPECT_EQ(g_restorePalette, c.request);
    }
}

// Looks through a camera for one tic and then leaves it. The view must jump to the camera's place
// and angle, and afterwards return to where the player stood.
TEST_F(PlayerLife, CameraViewSnapsAndLeaves)
{
    PlayerState &ps = addPlayer(0, sector, 100, 200, -10240);
    // The angle that leaving the camera must bring back; 300 appears nowhere else in the setup, so
    // the final check can tell where it came from.
    ps.previousAngle = 300 << 16;
    ps.lookAngle = 40;
    // Some speed from before, together with the movement input below, gives the tic something to
    // cancel; the velocity must be 0 all the same.
    ps.velocity[0] = 5000;
    const int cam = spriteInsert(sector, 1);
    // A reference into the sprite array, so the last check sees what Player_LeaveCameraView wrote
    // to the camera.
    Sprite &c = spriteArray[cam];
    c.picnum = (int16_t)CAMERA1;
    c.statnum = 1;
    c.sectnum = (int16_t)sector;
    c.x = 2000;
    c.y = -1000;
    c.z = -5000;
    c.ang = 700;
    // Nonzero on purpose: leaving the view must set it to 0, which would prove nothing if it had
    // been 0 from the start.
    c.vely = 9;
    ps.cameraSprite = (int16_t)cam;
    *g_player[0].input = input(0, 100);
    Player_ProcessTic(0);
    EXPECT_EQ(ps.position[0], 2000);
    EXPECT_EQ(ps.position[2], -5000);
    EXPECT_EQ(+ps.angle, 700 << 16);
    EXPECT_EQ(ps.velocity[0], 0) << "the camera view holds the player still";
    EXPECT_EQ(+ps.lookAngle, 0);
    Player_LeaveCameraView(&ps);
    EXPECT_EQ(+ps.cameraSprite, -1);
    EXPECT_EQ(ps.position[0], 100);
    EXPECT_EQ(ps.position[1], 200);
    EXPECT_EQ(+ps.angle, 300 << 16);
    EXPECT_EQ(c.vely, 0) << "the cameras stop turning";
}

// Covers the copying of the local settings into the player, the sprite palette, the push along the
// view angle and the noise marker.
TEST_F(PlayerLife, LocalOptionsAndSmallHelpers)
{
    PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
    // The five options get different values, so a setting copied into the wrong field shows up.
    g_settings.in_aimmode = 1;
    g_settings.cl_autoaim = 2;
    g_settings.cl_weaponswitch = 3;
    g_settings.color = 11;
    g_settings.team = 2;
    // During demo playback the local settings must stay out of the player's record; the same call
    // is repeated with demoMode 0 to show that it then copies them.
    g_settings.demoMode = 2;
    Player_ApplyLocalOptions();
    EXPECT_EQ(+ps.aimMode, 0) << "nothing while a demo plays";
    g_settings.demoMode = 0;
    Player_ApplyLocalOptions();
    EXPECT_EQ(+ps.aimMode, 1);
    EXPECT_EQ(+ps.autoAim, 2);
    EXPECT_EQ(+ps.weaponSwitchMode, 3);
    EXPECT_EQ(+ps.colorPalette, 11);
    // The team goes to the g_player entry, unlike the other options, which are written to the
    // record.
    EXPECT_EQ(g_player[0].team, 2);
    EXPECT_EQ(Player_GetSpritePal(&ps), 11);

    // This is about 511.69 units. Cutting off the fraction would give 511, whereas adding half a
    // unit first gives 512, so the table lookups below tell the two apart.
    ps.angle = (512 << 16) - 20000; // rounds to 512
    ps.velocity[0] = ps.velocity[1] = 0;
    Player_PushAlongAngle(&ps);
    // The cosine is read from the sine table a quarter turn, 512 entries, further on: 512 + 512 =
    // 1024. At this angle the push goes along y, where the sine has its peak, and the x part is
    // the table's value at half a turn.
    EXPECT_EQ(ps.velocity[0], 16 * SineTable[1024]);
    EXPECT_EQ(ps.velocity[1], 16 * SineTable[512]);

    // One positive and one negative coordinate, so that the copies in the noise fields are also
    // checked for their sign.
    ps.position[0] = 77;
    ps.position[1] = -88;
    Player_MakeNoise(0);
    EXPECT_EQ(+ps.noiseActive, 1);
    EXPECT_EQ((int32_t)ps.noiseX, 77);
    EXPECT_EQ((int32_t)ps.noiseY, -88);
}

} // namespace
