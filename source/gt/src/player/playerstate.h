// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#pragma once

#include <cstdint>

constexpr int32_t MAX_PLAYERS = 16;

// One player's state, 1252 bytes with no gaps: savegames and network snapshots carry it byte for byte.
#pragma pack(push, 1)
struct PlayerState
{
    int32_t position[3];         // view point x, y, z; z is the eye height, growing downward
    int32_t previousPosition[3]; // position at the start of the tic
    int32_t velocity[3];         // x and y moved by velocity >> 14 per tic; z in height units per tic
    int32_t reservedWords[3];
    int32_t bobOrigin[2];    // x, y at the start of the tic
    int32_t pushVelocity[2]; // external push by moving floors, cleared by the world update
    int32_t horizon;         // 16.16: 100.0 is level
    int32_t horizonOffset;   // 16.16, from floor slopes
    int32_t previousHorizon;
    int32_t previousHorizonOffset;
    int32_t angle; // 16.16, 2048 units per turn in the whole part
    int32_t previousAngle;
    int32_t turnVelocity; // 16.16, the turn of this tic
    int32_t floorZ;
    int32_t ceilingZ;
    int32_t levelTime; // tics spent on the level
    int32_t reservedWord;
    int32_t exitX; // first wall of the level exit sector
    int32_t exitY;
    int32_t runSpeed; // 16.16 friction factor
    int32_t maxHealth;
    int32_t maxArmor;
    int32_t stepHeight;
    int32_t stepHeightLow;
    int32_t actionKeyHeld;
    uint16_t enemiesTotal;
    uint16_t enemiesKilled;
    uint32_t ownedWeapons; // bit n: weapon n
    uint16_t mapZoom;
    int16_t screenDropX[64];
    int16_t screenDropY[64];
    int16_t reservedShort;
    int16_t soundPitch;
    int16_t sector; // -1 outside the map
    int16_t lookAngle;
    int16_t lastHealth; // health at the end of the previous tic
    int16_t subWeapon;  // alternate-weapon bits
    int16_t maxAmmo[17];
    int16_t ammo[17];
    int16_t inventoryAmount[11];
    int16_t lastAttacker; // sprite, -1 none
    int16_t viewBob;
    int16_t previousViewBob;
    int16_t cameraSprite; // -1 none
    int16_t jumpCounter;
    int16_t airLeft;
    int16_t quoteTimer; // tics the quote stays
    int16_t quoteId;    // the quote on show
    int16_t accessWall;
    int16_t accessSprite;
    uint16_t keyBits; // key cards 0x1, 0x2, 0x4
    int16_t weaponShiftX;
    int16_t visibility;
    int16_t attachedSprite;
    int16_t craneSprite;
    int16_t spriteIndex; // the player's own sprite
    int16_t parallaxSector;
    int16_t meleeFrame;
    int16_t turnAroundCount;
    int16_t waterSurfaceSprite;
    int16_t pendingDamage;
    int16_t squishTarget;
    uint16_t exitCountdown;
    int16_t exitSound;
    uint16_t gestureCooldown;
    int16_t pickupHistory[256];
    int16_t weaponSway;
    uint16_t idleTimer;
    uint16_t bobCounter;
    int16_t previousViewRoll;
    int16_t viewRoll;
    int16_t deadCounter; // 0 while alive
    int16_t decoySprite; // -1 none
    int16_t bobPhase;
    int16_t transporterHold;
    uint8_t secretsTotal;
    uint8_t secretsFound;
    uint8_t frags;
    uint8_t selfFrags;
    uint8_t quickKickTimer;
    uint8_t lastQuickKick;
    uint8_t centerViewCounter;
    uint8_t reservedByte;
    uint8_t pickupHistoryCount;
    uint8_t aimMode;
    uint8_t autoAim;
    uint8_t weaponSwitchMode;
    uint8_t movementLock;
    uint8_t team;
    uint8_t tipCounter;
    uint8_t bombHoldDelay;
    uint8_t lastAttackerPlayer; // player credited with this player's death
    uint8_t weaponFrame;
    uint8_t modeFlags; // PLAYERMODE_* bits
    uint8_t onWarpingSector;
    uint8_t footprintCount;
    uint8_t hurtDelay;
    uint8_t bombOut;
    uint8_t jumpToggle; // jump key latch
    uint8_t fireHeld;
    uint8_t onGround;
    uint8_t inventoryItem; // selected item, 0 none
    uint8_t buttonPalette;
    uint8_t thirdPerson;
    uint8_t showEmptyWeapon;
    uint8_t jetpackOn;
    uint8_t onSpriteBridge;
    uint8_t lastRandomSpot;
    uint8_t scubaOn;
    uint8_t footprintPalette;
    uint8_t nightVisionOn;
    uint8_t inventoryShowTime;
    uint8_t weaponHolstered;
    uint8_t fallCounter;
    uint8_t footprintShade;
    uint8_t refreshInventory;
    uint8_t lastFullWeapon;
    uint8_t toggleKeyFlag;
    uint8_t knuckleCounter;
    uint8_t kneeCounter;
    uint8_t accessCounter;
    uint8_t walkSoundToggle;
    uint8_t colorPalette; // palette of the player sprite
    uint8_t hardLanding;
    uint8_t endButtonCounter;
    uint8_t screenDropCount;
    int8_t screenDropTimer;
    int8_t screamVoice;
    int8_t lastWeapon;
    int8_t cheatPhase;
    int8_t weaponRaise;
    int8_t pendingWeapon;
    int8_t currentWeapon;
    uint8_t viewPalette; // view tint: 0 normal, 1 under water, 2 night vision or slime, 7 drug view
    uint8_t flash[4];    // red, green, blue, intensity
    uint8_t reservedByte2;
    int16_t recoilHorizon;    // GT
    int32_t passThroughTimer; // GT
    int32_t dynamiteLit;      // GT
    int16_t dynamiteFuse;     // GT
    uint8_t shotgunReload;    // GT
    uint8_t shotgunBoth;      // GT
    uint8_t noiseActive;      // GT
    int32_t noiseX;           // GT
    int32_t noiseY;           // GT
    int32_t noiseRadius;      // GT
    uint8_t gtKeys[5];        // GT: one byte per key, 1 held
    uint16_t gtItemCooldown;  // GT
    int16_t drinkAmount;      // GT: 0..100
    int16_t eatAmount;        // GT: 0..100
    int16_t drinkGaugeAngle;  // GT: 1647 at rest
    int16_t eatGaugeAngle;    // GT
    int32_t drinkTimer;       // GT
    int32_t eatTimer;         // GT
    uint16_t gtScriptCounter; // GT
    int16_t vehicleSpeed;     // HT
    int16_t vehicleLean;      // HT
    int16_t drunkVeer;        // HT
    uint8_t onMotorcycle;     // HT
    uint8_t onBoat;           // HT
    uint8_t vehicleInputLock; // HT: no throttle, brake or reverse while set
    uint8_t notOnWater;       // HT
    uint8_t vehicleOnGround;  // HT
    uint8_t bumpActive;       // HT
    uint8_t bumpFast;         // HT
    uint8_t onOil;            // HT
    uint8_t onMud;            // HT
    int16_t bumpCurrent;      // HT
    int16_t bumpTarget;       // HT
    uint16_t turbulence;      // HT
    uint16_t drugStage;       // HT
    int16_t drugRampStep;     // HT
    uint16_t drugPulseStep;   // HT
    int32_t drugViewRange;    // HT
    uint8_t drugMode;         // HT
    uint8_t deathSectorArmed; // HT
    uint8_t swaying;          // HT
    int32_t drugTimer;        // HT
    int32_t dizzyTimer;       // HT
    uint8_t thornHurtDelay;   // HT
    uint8_t cheatState;       // HT
    uint8_t crouchToggle;
    uint8_t unused[3];
};
#pragma pack(pop)
static_assert(sizeof(PlayerState) == 1252, "PlayerState is carried byte for byte");

// What the game keeps per player beside the carried record: the input composers' crouch-cancelling state, GT
// special-move counter and HT steering counter and speed factor, and the scripts' stomp marker, wacked flag and
// ending counter. Reset when the slot is first used.
struct PlayerExtraState
{
    int32_t speedFactor = 65536; // HT: 16.16 factor of the steering turn
    int16_t specialMove = 0;     // GT special-move counter
    int16_t steering = 0;        // HT steering counter, -10 to 10
    uint8_t crouchCancel = 0;    // non-zero in a state that cancels crouching
    uint8_t stompMarker = 0;     // 255 once a stomp has been marked
    uint8_t wacked = 0;          // GT: set by wackplayer
    int16_t endingCounter = 0;   // HT: tics of the game's ending, started by mamaend
    uint8_t markerSeen = 0;      // HT: set by the level's GTTILE6144 marker
    uint8_t statusRefresh = 0;   // the status bar is to be drawn afresh
    uint16_t tremorTics = 0;     // HT: tics until the tremor shakes every player, 0 none
    uint8_t shake = 0;           // HT: the view's shake
};
// The extra state of the player whose record ps is; a scratch record for any other.
PlayerExtraState &Player_Extra(const PlayerState *ps);
extern PlayerExtraState g_playerExtra[MAX_PLAYERS];

// The players' records; null until a slot is first used.
extern PlayerState *g_playerState[MAX_PLAYERS];

// Allocates the slot's zeroed PlayerState and InputRecord when missing; a failed allocation ends the program.
void Player_Allocate(int32_t slot);
// Applies the local options (aim mode, auto aim, weapon switch, colour, team) to the local player; nothing while a
// demo records or plays, only the sprite colour with more than one player (the peers get the options).
void Player_ApplyLocalOptions(void);
// Chooses the player's view tint for its situation and asks the view to set the palette again.
void Player_UpdateViewPalette(PlayerState *ps);
// Ends a security-camera view: the player looks from its own position again and the cameras stop turning.
void Player_LeaveCameraView(PlayerState *ps);
// As above; a held Escape key is then cleared so that the same press opens no menu.
void Player_LeaveCameraViewAndClearEscape(PlayerState *ps);
// While a camera view runs: the player stands at the camera, still, looking along it.
void Player_SnapToViewSprite(PlayerState *ps);
// The nearest other living connected player and its distance; the player itself and 2147483647 when none.
int32_t Player_FindNearestOther(int32_t player, int32_t *distance);
// GT: the player made a noise at its position (the caller sets its reach).
void Player_MakeNoise(int32_t player);
// Pushes the player 16 units of sine along its view.
void Player_PushAlongAngle(PlayerState *ps);
// The palette of the player's sprite.
int32_t Player_GetSpritePal(const PlayerState *ps);
