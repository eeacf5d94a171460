// HT's motorcycle and boat: mounting and parking, speed per tic, the view bump, what they run into and the riders'
// fall and landing, on rooms built by code.
#include "lifeworld.h"

#include "playermovepriv.h"
#include "sectors.h"
#include "vehicles.h"

#include "geometry.h"

#include <algorithm>

namespace
{

// Drives the vehicle rules, directly or through whole tics, on a small built world and compares
// speeds, angles, damage and recorded sounds with values worked out by hand. SetUp selects the
// game and makes one room; rider puts player 0 on a vehicle by setting fields, so no mounting
// sound or weapon change gets in the way; ride or ticOf then wraps that player in a PlayerTic for
// the rule under test. takeSounds reads out the recorded sounds and empties the record, so a
// leftover from one step would show up in the next comparison. Table tests call SetUp again for
// each case to start afresh.
struct Vehicles : LifeWorld
{
    // The sector that parked and rider use. Tests that build their own world store its road sector
    // here before placing anything, since the index made by SetUp no longer fits then.
    int road = -1;

    void SetUp() override
    {
        LifeWorld::SetUp();
        selectGame(0xC0);
        // Heights grow downward, so the ceiling at -32768 lies above the floor at 0.
        road = room(-32768, 0);
    }

    // A parked vehicle sprite as the level sets it up.
    int parked(int16_t tile, int32_t x, int32_t y, int16_t angle, int16_t fuel)
    {
        const int i = spriteInsert(road, 1);
        Sprite &s = spriteArray[i];
        s.x = x;
        s.y = y;
        s.z = 0;
        s.picnum = tile;
        s.ang = angle;
        // The fuel travels in extra: mounting moves it into the ammo of the vehicle's weapon, and
        // leaving writes it back to the newly parked sprite.
        s.extra = fuel;
        // A size other than 0 matters to the knock-down test, where a felled sprite shrinks to 0
        // and a standing one keeps 18.
        s.xsize = s.ysize = 18;
        s.sectnum = (int16_t)road;
        s.statnum = 1;
        return i;
    }

    // A rider on the ground, the vehicle at the speed.
    PlayerState &rider(bool bike, int16_t speed, bool land = true)
    {
        // Only the flags of the ride are set here. The current weapon and the ammo stay as player
        // made them, so a test that needs the vehicle's weapon must set it itself.
        PlayerState &ps = player(0, road);
        if (bike)
            ps.onMotorcycle = 1;
        else
            ps.onBoat = 1;
        ps.vehicleSpeed = speed;
        ps.notOnWater = land;
        // The speed rules run for a vehicle on the ground; tests of the view alone clear this
        // again to keep them, and the random bump, out.
        ps.onGround = 1;
        ps.vehicleOnGround = 1;
        return ps;
    }

    // One run of the vehicle rules with the input bits; the bits left over.
    uint32_t ride(uint32_t bits, int32_t type = 0)
    {
        // Builds the tic by hand and calls only the riding rules, so movement, gravity and
        // collision of a whole player tic cannot blur the result. Player 0 must already be riding.
        // The rules take the vehicle's bits out of t.bits, which is why the remainder is worth
        // returning.
        PlayerState &ps = *g_playerState[0];
        PlayerTic t;
        t.player = 0;
        t.ps = &ps;
        t.sprite = ps.spriteIndex;
        t.s = &spriteArray[t.sprite];
        t.input = g_player[0].input;
        t.bits = bits;
        t.type = type;
        t.gt = t.ht = true;
        Player_RideVehicle(t);
        return t.bits;
    }

    // Makes the same kind of tic as ride, without input bits and without running anything, for the
    // tests that call the wall, sprite, fall and landing rules themselves. The tic points at the
    // live player and sprite, so a later change to the speed is seen through it; after another
    // SetUp it has to be made again.
    PlayerTic ticOf(int32_t type = 0)
    {
        PlayerState &ps = *g_playerState[0];
        PlayerTic t;
        t.player = 0;
        t.ps = &ps;
        t.sprite = ps.spriteIndex;
        t.s = &spriteArray[t.sprite];
        t.input = g_player[0].input;
        t.type = type;
        t.gt = t.ht = true;
        return t;
    }

    // Spells a sound event the way the recorder does: at("play", 186, 5) gives "play 186 @5", the
    // verb, the sound number and the sprite it comes from.
    std::string at(const char *verb, int sound, int sprite)
    {
        return std::string(verb) + " " + std::to_string(sound) + " @" + std::to_string(sprite);
    }
};

// The player starts with another place, a speed, a raised horizon and the pistol, so that each
// value taken over or reset by mounting differs from the one before it.
TEST_F(Vehicles, MountingTakesThePlaceAngleAndFuelOfTheParkedBike)
{
    const int bike = parked((int16_t)EMPTYBIKE, 1000, -500, 300, 77);
    ASSERT_EQ(bike, 0) << "sprite 0 is a parked bike here, not \"no sprite\"";
    PlayerState &ps = player(0, road);
    ps.currentWeapon = (int8_t)PISTOL_WEAPON;
    ps.velocity[0] = 5000;
    ps.horizon = 130 << 16;
    Player_EnterMotorcycle(&ps, bike);
    EXPECT_EQ(+ps.onMotorcycle, 1);
    EXPECT_EQ(+ps.position[0], 1000);
    EXPECT_EQ(+ps.position[1], -500);
    // The view angle is kept in 16.16 fixed point while the sprite's angle is a whole number, so
    // the parked 300 turns into 300 << 16.
    EXPECT_EQ(+ps.angle, 300 << 16);
    EXPECT_EQ(+ps.ammo[MOTORCYCLE_WEAPON], 77);
    // The parked sprite is used up by mounting; if it stayed, the bike would exist twice, once
    // ridden and once parked.
    EXPECT_EQ(spriteArray[bike].statnum, SPRITE_FREE);
    EXPECT_EQ(+ps.currentWeapon, MOTORCYCLE_WEAPON);
    EXPECT_EQ(+ps.lastFullWeapon, PISTOL_WEAPON);
    EXPECT_TRUE(ps.ownedWeapons & (1u << MOTORCYCLE_WEAPON));
    EXPECT_EQ(+ps.velocity[0], 0);
    EXPECT_EQ(+ps.horizon, 100 << 16);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{at("play", 186, +ps.spriteIndex)}));

    // Marks the engine sound as still running. The second call passes -1 for no parked sprite and
    // has to notice both the ride and the sound.
    playing(186, +ps.spriteIndex);
    Player_EnterMotorcycle(&ps, -1);
    EXPECT_TRUE(takeSounds().empty()) << "already riding, and the engine plays";
}

TEST_F(Vehicles, MountingUnderWaterOnlyStartsTheEngine)
{
    // The third argument makes this an underwater room, the one condition that keeps the player
    // off the bike while sound 186 still starts.
    const int pool = room(-32768, 0, 2);
    PlayerState &ps = player(0, pool);
    Player_EnterMotorcycle(&ps, -1);
    EXPECT_EQ(+ps.onMotorcycle, 0);
    EXPECT_EQ(+ps.currentWeapon, 0);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{at("play", 186, +ps.spriteIndex)}));
    Player_EnterBoat(&ps, -1);
    EXPECT_EQ(+ps.onBoat, 1) << "the boat has no sector test";
    EXPECT_TRUE(takeSounds().empty());
}

// Runs the same steps for both vehicles, which differ in their weapon, their parked tile and their
// sounds. Fuel is followed from the weapon's ammo, 42, to the return value and to the extra of the
// new parked sprite.
TEST_F(Vehicles, LeavingParksTheVehicleWithItsFuelAndPushesBack)
{
    for (bool bike : {true, false})
    {
        // The framework ran SetUp once before the body; running it again keeps the bike's parked
        // sprite and sounds out of the boat's turn.
        SetUp();
        PlayerState &ps = rider(bike, 10);
        const int32_t weapon = bike ? MOTORCYCLE_WEAPON : BOAT_WEAPON;
        ps.angle = 512 << 16;
        ps.currentWeapon = (int8_t)weapon;
        ps.lastFullWeapon = (uint8_t)PISTOL_WEAPON;
        // The pistol is owned and has ammo, so it can be taken up again once the vehicle's weapon
        // is gone.
        ps.ownedWeapons |= (1u << weapon) | (1u << PISTOL_WEAPON);
        ps.ammo[PISTOL_WEAPON] = 10;
        ps.ammo[weapon] = 42;
        ps.bumpCurrent = 5;
        ps.turbulence = 3;
        ps.horizon = 120 << 16;
        playing(188, +ps.spriteIndex);
        const int32_t fuel = bike ? Player_ExitMotorcycle(&ps) : Player_ExitBoat(&ps);
        EXPECT_EQ(fuel, 42);
        EXPECT_EQ(+ps.onMotorcycle + ps.onBoat, 0);
        EXPECT_FALSE(ps.ownedWeapons & (1u << weapon));
        EXPECT_EQ(+ps.currentWeapon, PISTOL_WEAPON);
        EXPECT_EQ(+ps.horizon, 100 << 16);
        EXPECT_EQ(+ps.vehicleSpeed + ps.bumpCurrent + ps.turbulence, 0);
        // Angle 512 is a quarter of the 2048-step circle, so the view runs along y and x gets
        // nothing. The sine there is 16384, and 128 times that, negated, is the push backward.
        EXPECT_EQ(+ps.velocity[0], 0);
        EXPECT_EQ(+ps.velocity[1], -128 * 16384) << "pushed back along the view";
        int found = -1;
        // Leaving returns the fuel and not a sprite index, so the parked vehicle has to be looked
        // up by its tile among the sprites in use.
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == (bike ? EMPTYBIKE : EMPTYBOAT))
                found = i;
        ASSERT_GE(found, 0) << "the vehicle is parked";
        EXPECT_EQ(spriteArray[found].extra, 42);
        EXPECT_EQ(spriteArray[found].ang, 512);
        const std::vector<std::string> sounds = takeSounds();
        const std::vector<std::string> expected = {at("stop", 188, +ps.spriteIndex), at("play", 42, +ps.spriteIndex)};
        EXPECT_EQ(sounds, bike ? expected : std::vector<std::string>{}) << "the boat leaves quietly";
        EXPECT_EQ(bike ? Player_ExitMotorcycle(&ps) : Player_ExitBoat(&ps), 0) << "not riding any more";
    }
}

// Bit 0x1 is the throttle, 0x2 the brake and 0x8 reverse. Each case starts from a given speed and
// repeats the same bits, once for each number in speeds.
TEST_F(Vehicles, MotorcycleSpeedPerTic)
{
    struct Case
    {
        const char *what;
        bool land;
        int16_t start;
        uint32_t bits;
        bool oil;
        std::vector<int16_t> speeds;
    };
    // Throttle adds 2 a tic up to 120 on land or 80 on water, and a bike that is too fast for
    // water drops to 80 in a single tic. Rolling loses 1, the brake 4, or 2 on oil, and both stop
    // at 0: braking from 3 gives 0, not -1. Reverse sets -15 at once and only from a standstill;
    // 0xA holds the brake with it and leaves the bike still.
    const Case cases[] = {
        {"throttle on land", true, 0, 0x1, false, {2, 4, 6}},
        {"up to 120 on land", true, 116, 0x1, false, {118, 120, 120}},
        {"80 on water", false, 76, 0x1, false, {78, 80, 80}},
        {"back on water from 120", false, 120, 0x1, false, {80}},
        {"rolling", true, 3, 0, false, {2, 1, 0, 0}},
        {"brake", true, 50, 0x2, false, {46, 42}},
        {"brake on oil", true, 50, 0x2, true, {48}},
        {"brake to a stop", true, 3, 0x2, false, {0}},
        {"reverse from a standstill", true, 0, 0x8, false, {-15, -15}},
        {"reverse while moving only rolls", true, 10, 0x8, false, {9}},
        {"reverse with the brake held", true, 0, 0xA, false, {0}},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = rider(true, c.start, c.land);
        for (size_t k = 0; k < c.speeds.size(); k++)
        {
            // Riding clears the oil mark in each tic, so it has to be set again for the next one,
            // as a bike still standing on oil would have it.
            ps.onOil = c.oil;
            // Bit 0x4 belongs to no vehicle rule and is added to show that the rules remove their
            // own bits and no others.
            const uint32_t left = ride(c.bits | 0x4);
            EXPECT_EQ(+ps.vehicleSpeed, c.speeds[k]) << c.what << ", tic " << k;
            EXPECT_EQ(left, 0x4u) << c.what << ": the vehicle's bits are taken, the rest stay";
            EXPECT_EQ(+ps.onOil, 0) << c.what;
        }
    }
}

// The 60th tic reaches 120; the ten after it show that the cap holds and the speed doesn't swing
// around it.
TEST_F(Vehicles, ThrottleTakesTheBikeFrom0To120By2)
{
    PlayerState &ps = rider(true, 0);
    for (int k = 1; k <= 70; k++)
    {
        ride(0x1);
        EXPECT_EQ(+ps.vehicleSpeed, k * 2 < 120 ? k * 2 : 120) << "tic " << k;
    }
}

TEST_F(Vehicles, BoatSpeedPerTic)
{
    struct Case
    {
        const char *what;
        bool land;
        int16_t start;
        uint32_t bits;
        std::vector<int16_t> speeds;
        bool bump; // the brake's nose-up bump
    };
    // The boat gains 1 a tic and brakes by 2. On land a speed above 50 is halved: 100 ends the
    // first tic at 49, and from there it only rolls, to 48. Bits 0x3 are throttle and brake
    // together: at 20 the boat still gains 1, at 40 they work like the brake, bump included.
    // Reverse gives -25 on water and -20 on land.
    const Case cases[] = {
        {"throttle on water", false, 0, 0x1, {1, 2, 3}, false},
        {"at most 120", false, 119, 0x1, {120, 120}, false},
        {"on land above 50 the speed halves", true, 100, 0, {49, 48}, false},
        {"throttle on land", true, 60, 0x1, {30}, false},
        {"boost when slow", false, 20, 0x3, {21}, false},
        {"boost when fast", false, 40, 0x3, {38}, true},
        {"brake", false, 40, 0x2, {38}, true},
        {"brake from 1", false, 1, 0x2, {0}, false},
        {"reverse on water", false, 0, 0x8, {-25}, false},
        {"reverse on land", true, 0, 0x8, {-20}, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = rider(false, c.start, c.land);
        ps.bumpCurrent = 1; // no random bump in the way
        for (size_t k = 0; k < c.speeds.size(); k++)
        {
            ride(c.bits);
            EXPECT_EQ(+ps.vehicleSpeed, c.speeds[k]) << c.what << ", tic " << k;
        }
        EXPECT_EQ(+ps.bumpActive, c.bump ? 1 : 0) << c.what;
    }
}

TEST_F(Vehicles, BoatBoostSoundsAtLowSpeed)
{
    PlayerState &ps = rider(false, 20, false);
    ps.bumpCurrent = 1;
    takeSounds();
    ride(0x3);
    const std::vector<std::string> sounds = takeSounds();
    // Looks for the one sound instead of comparing the whole list, so other engine sounds of the
    // same tic don't decide the result.
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), at("play", 182, +ps.spriteIndex)), sounds.end());
}

// Counts the random draws as well as their effects, because the gameplay generator is shared: one
// draw more or less would change whatever is drawn after it.
TEST_F(Vehicles, TurbulenceShakesTheViewWithThreeDraws)
{
    PlayerState &ps = rider(true, 0);
    ps.onGround = 0; // no speed rules and no random bump
    ps.turbulence = 3;
    const uint32_t seed = g_randomSeed;
    ride(0);
    EXPECT_EQ(drawsBetween(seed, g_randomSeed), 3);
    // The second draw sets the horizon between 93 and 108 and the third sets the veer between -2
    // and 1. The first draw is covered by the count alone.
    EXPECT_EQ(+ps.horizon, (93 + (drawValue(seed, 2) & 15)) << 16);
    EXPECT_EQ(+ps.drunkVeer, (drawValue(seed, 3) & 3) - 2);
    EXPECT_EQ(+ps.turbulence, 2);
    ride(0);
    EXPECT_EQ(+ps.turbulence, 1);
    // With turbulence at 1 the next tic ends the shaking: the horizon goes back to level and the
    // generator must stay where it is.
    const uint32_t calm = g_randomSeed;
    ride(0);
    EXPECT_EQ(g_randomSeed, calm) << "the last step draws nothing";
    EXPECT_EQ(+ps.turbulence, 0);
    EXPECT_EQ(+ps.horizon, 100 << 16);
}

// The bump moves 1 a tic toward its target, here from 0 toward 8, while the horizon follows at a
// third of it, rounded: a bump of 1 leaves 100, 2 to 4 give 101, and 8 gives 103.
TEST_F(Vehicles, TheViewBumpMovesToItsTargetAndSettles)
{
    PlayerState &ps = rider(true, 0);
    ps.onGround = 0;
    ps.bumpTarget = 8;
    const int16_t bumps[] = {1, 2, 3, 4};
    const int horizons[] = {100, 101, 101, 101};
    for (int k = 0; k < 4; k++)
    {
        ride(0);
        EXPECT_EQ(+ps.bumpCurrent, bumps[k]);
        EXPECT_EQ(+ps.horizon, horizons[k] << 16);
    }
    // The fast flag takes the remaining way from 4 to 8 in one tic, where the normal pace would
    // need four.
    ps.bumpFast = 1;
    ride(0);
    EXPECT_EQ(+ps.bumpCurrent, 8) << "fast, and not past the target";
    EXPECT_EQ(+ps.horizon, 103 << 16);
    EXPECT_EQ(+ps.bumpTarget, 0) << "met: the target returns to level";
    EXPECT_EQ(+ps.bumpFast, 0);
}

TEST_F(Vehicles, TurningSlidesSideways)
{
    struct Case
    {
        const char *what;
        bool land, oil, mud;
        uint32_t bits; // the brake holds the nose down: the vehicle is bumping
        // Chosen so that the speed is exactly 64 after the tic's own loss: 1 for rolling, 4 for
        // the brake, 2 for the brake on oil.
        int16_t start;
        int32_t factor; // of 16 x the sideways cosine and sine
        int32_t angle;
    };
    const int32_t s = 64;
    // At speed 64 the factors come out as whole small numbers: on dry land 64 >> 7 is 0, so the
    // bike turns without sliding; on water or mud 256 >> 7 is 2, on oil 512 >> 7 is 4. While
    // bumping the shift is 5, giving 2, 8 and 16. Oil wins where mud and oil meet.
    const Case cases[] = {
        {"dry land", true, false, false, 0x10, s + 1, s >> 7, -2},
        {"dry land, right", true, false, false, 0x40, s + 1, s >> 7, 3},
        {"water", false, false, false, 0x10, s + 1, (s * 4) >> 7, -5},
        {"oil", true, true, false, 0x40, s + 1, (s * 8) >> 7, 6},
        {"mud", true, false, true, 0x10, s + 1, (s * 4) >> 7, -5},
        {"mud and oil while bumping", true, true, true, 0x12, s + 2, (s * 8) >> 5, -87},
        {"water while bumping, right", false, false, false, 0x42, s + 4, (s * 4) >> 5, 88},
        {"a wheelie", true, false, false, 0x12, s + 4, s >> 5, -21},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = rider(true, c.start, c.land);
        ps.angle = 1024 << 16;
        ps.onOil = c.oil;
        ps.onMud = c.mud;
        // A bump already under way keeps the random one from starting, which would draw from the
        // generator and move the view.
        ps.bumpCurrent = 1;
        ride(c.bits);
        // The slide is worked out from the speed after the tic, so the velocities below mean
        // nothing if this is not 64.
        ASSERT_EQ(+ps.vehicleSpeed, s) << c.what;
        // Turning left with 0x10 lowers the angle but pushes toward 1024 + 510, and turning right
        // pushes toward 1024 - 510: the vehicle slides to the outside of its turn.
        const int32_t d = c.bits & 0x10 ? 1024 + 510 : 1024 - 510;
        EXPECT_EQ(+ps.velocity[0], 16 * SineTable[(d + 512) & 2047] * c.factor) << c.what;
        EXPECT_EQ(+ps.velocity[1], 16 * SineTable[d & 2047] * c.factor) << c.what;
        EXPECT_EQ(+ps.angle, ((1024 + c.angle) & 2047) << 16) << c.what;
    }
}

// Rolling takes 65 to 64, and 64 * 5 >> 7 gives a factor of 2. Bit 0 of the single draw picks the
// side; the bump is set beforehand so that it doesn't add a draw.
TEST_F(Vehicles, MudOrOilWithoutTurningSlidesToARandomSide)
{
    PlayerState &ps = rider(true, 65);
    ps.onMud = 1;
    ps.bumpCurrent = 1;
    const uint32_t seed = g_randomSeed;
    ride(0);
    EXPECT_EQ(drawsBetween(seed, g_randomSeed), 1);
    const int32_t d = (drawValue(seed, 1) & 1) ? 510 : -510;
    EXPECT_EQ(+ps.velocity[0], 16 * SineTable[(d + 512) & 2047] * ((64 * 5) >> 7));
    EXPECT_EQ(+ps.onMud, 0);
}

TEST_F(Vehicles, WallHitsByAngle)
{
    struct Case
    {
        const char *what;
        bool bike;
        // The angle between the view and the wall's direction: 512 is straight into the wall,
        // values near 0 or 1024 run along it.
        int32_t w;
        int16_t speed;
        int16_t damage;
        int sound;
    };
    const int16_t s = 100;
    // With speed 100 the bike stops dead head on and costs 10000 >> 8 = 39 health; a steep hit
    // leaves 25 and costs 10000 >> 11 = 4, one in between leaves 50, a graze 88. The boat costs no
    // health and leaves 18, 91, 94 and 99 in the order head on, steep, between and grazing.
    const Case cases[] = {
        {"bike head on", true, 500, 0, (s * s) >> 8, 238},
        {"bike steep", true, 400, s - s / 2 - s / 4, (s * s) >> 11, 238},
        {"bike grazing", true, 50, s - (s >> 3), 0, 240},
        {"bike grazing the other way", true, 1000, s - (s >> 3), 0, 240},
        {"bike between", true, 800, s - (s >> 1), 0, 239},
        {"boat head on", false, 500, ((s >> 1) + (s >> 2)) >> 2, 0, 178},
        {"boat steep", false, 400, s - (((s >> 2) + (s >> 1)) >> 3), 0, 179},
        {"boat grazing", false, 100, s - (s >> 6), 0, 181},
        {"boat between", false, 800, s - (s >> 4), 0, 180},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &ps = rider(c.bike, s);
        const Wall &w0 = wallArray[0];
        const int32_t dir = geomVectorAngle(wallArray[w0.nextpoint].x - w0.x, wallArray[w0.nextpoint].y - w0.y);
        const int32_t a = (dir + c.w) & 2047;
        // If adding w wrapped past 2047, the plain difference of the two angles would no longer be
        // w and the case would test another kind of hit; this stops the test first.
        ASSERT_EQ(std::abs(a - dir), c.w) << c.what;
        ps.angle = a << 16;
        // Type 1 stands for water here. The boat's wall sounds depend on it, as the test with type
        // 0 below shows.
        PlayerTic t = ticOf(1);
        const uint32_t seed = g_randomSeed;
        Player_VehicleHitWall(t, 0);
        EXPECT_EQ(drawsBetween(seed, g_randomSeed), 1) << c.what;
        // The view is thrown aside by half the speed on the bike, 50, and by a quarter on the
        // boat, 25; the low bit of the draw picks the side.
        const int32_t turn = c.bike ? s >> 1 : s >> 2;
        const int32_t turned = (drawValue(seed, 1) & 1) ? a + turn : a - turn;
        EXPECT_EQ(+ps.angle, (turned & 2047) << 16) << c.what;
        EXPECT_EQ(+ps.vehicleSpeed, c.speed) << c.what;
        EXPECT_EQ(health(), 100 - c.damage) << c.what;
        std::vector<std::string> expected = {at("play", c.sound, +ps.spriteIndex)};
        if (c.damage)
            expected.push_back(at("play", BRAX_LAND_HURT, +ps.spriteIndex));
        EXPECT_EQ(takeSounds(), expected) << c.what;
    }
}

// Straight into the wall at 120 costs 14400 >> 8 = 56, more than the 20 health left, so health
// ends at -36. The death flash and the SQUISHED sound then take the place of the hurt sound.
TEST_F(Vehicles, AWallHitCanKillTheRider)
{
    PlayerState &ps = rider(true, 120);
    spriteArray[ps.spriteIndex].extra = 20;
    const Wall &w0 = wallArray[0];
    const int32_t dir = geomVectorAngle(wallArray[w0.nextpoint].x - w0.x, wallArray[w0.nextpoint].y - w0.y);
    ps.angle = ((dir + 512) & 2047) << 16;
    PlayerTic t = ticOf();
    Player_VehicleHitWall(t, 0);
    EXPECT_EQ(health(), 20 - ((120 * 120) >> 8));
    EXPECT_EQ(std::vector<int>(ps.flash, ps.flash + 4), (std::vector<int>{63, 0, 0, 63}));
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{at("play", 238, +ps.spriteIndex), at("play", SQUISHED, +ps.spriteIndex)}));
}

TEST_F(Vehicles, BoatWallSoundsOnlyOnWater)
{
    rider(false, 100);
    PlayerTic t = ticOf(0);
    Player_VehicleHitWall(t, 0);
    EXPECT_TRUE(takeSounds().empty());
}

// One tic is used throughout, and the speed carries over from step to step: 64 falls to 60 over
// the enemy on the floor, then to 45 after the collision. The later steps set 40 again to start
// from a known speed.
TEST_F(Vehicles, WhatTheVehiclesRunOverAndInto)
{
    PlayerState &ps = rider(true, 64);
    g_tile[LIZTROOP].flags |= TILEFLAG_ENEMY_TYPE;
    const int enemy = parked((int16_t)LIZTROOP, 2000, 0, 0, 30);
    PlayerTic t = ticOf();
    Player_VehicleFloorSprite(t, enemy);
    EXPECT_EQ(g_actor[enemy].hitTile, MOTOHIT);
    EXPECT_EQ(g_actor[enemy].hitDamage, 34);
    EXPECT_EQ(+ps.vehicleSpeed, 60) << "the speed loses a sixteenth";

    Player_VehicleHitSprite(t, enemy);
    // The collision's damage is half the speed before it is reduced, 60 / 2 = 30; the other
    // player, hit at 40, gets 20.
    EXPECT_EQ(g_actor[enemy].hitDamage, 30);
    EXPECT_EQ(+ps.vehicleSpeed, 45) << "the speed loses a quarter";
    EXPECT_EQ(+ps.turbulence, 6);
    EXPECT_GT(spriteArray[enemy].x, 2000) << "one player: the enemy is shoved along the bike";

    // With two players in the game a struck player's sprite records the damage and the rider as
    // its owner, so the hit can be credited.
    g_numPlayers = 2;
    PlayerState &other = player(1, road, 3000, 0);
    ps.vehicleSpeed = 40;
    Player_VehicleHitSprite(t, other.spriteIndex);
    EXPECT_EQ(g_actor[other.spriteIndex].hitDamage, 20);
    EXPECT_EQ(g_actor[other.spriteIndex].hitOwner, +ps.spriteIndex);

    const int plain = parked((int16_t)BOX, 2500, 0, 0, 0);
    ps.vehicleSpeed = 40;
    Player_VehicleHitSprite(t, plain);
    EXPECT_EQ(+ps.vehicleSpeed, 40) << "a prop takes no hit";
}

TEST_F(Vehicles, TheBikeKnocksDownPlantsAndFences)
{
    PlayerState &ps = rider(true, 60);
    const int fence = parked((int16_t)GTTILE2431, 2000, 0, 0, 0);
    spriteArray[fence].lotag = 9;
    const int partner = parked((int16_t)GTTILE2431, 2200, 0, 0, 0);
    spriteArray[partner].lotag = 9;
    spriteArray[partner].palnum = 4;
    const int stranger = parked((int16_t)GTTILE2431, 2400, 0, 0, 0);
    spriteArray[stranger].lotag = 8;
    // The stranger has the partner's palnum 4 but another lotag, so it is the lotag alone that
    // decides which one falls.
    spriteArray[stranger].palnum = 4;
    PlayerTic t = ticOf();
    Player_VehicleHitSprite(t, fence);
    EXPECT_EQ(spriteArray[fence].xsize, 0);
    EXPECT_EQ(spriteArray[partner].xsize, 0) << "the rest of the fence of that lotag falls too";
    EXPECT_EQ(spriteArray[stranger].xsize, 18);

    const int drug = parked((int16_t)GTTILE2443, 2600, 0, 0, 0);
    spriteArray[drug].palnum = 19;
    // The health starts below full so that the plant's effect shows, and the speed of 30 separates
    // that effect from being knocked down: the colour goes, the sprite stands.
    spriteArray[ps.spriteIndex].extra = 40;
    ps.vehicleSpeed = 30;
    Player_VehicleHitSprite(t, drug);
    EXPECT_EQ(spriteArray[drug].palnum, 0);
    EXPECT_EQ(+ps.drugMode, 5);
    EXPECT_EQ(health(), 100);
    EXPECT_EQ(spriteArray[drug].xsize, 18) << "too slow to knock it down";
}

// Calls the fall rule three times on one jump. Up is negative: the take-off at speed 64 gives -(4
// * 176) = -704, the second call brings it to -552, the third, closer to the floor at 0, to -296.
// Sound 189 marks the take-off and 190 the flight.
TEST_F(Vehicles, ARampJumpAndTheLanding)
{
    PlayerState &ps = rider(true, 64);
    PlayerTic t = ticOf();
    t.floorZ = 0;
    ps.velocity[2] = 0;
    Player_VehicleFall(t, -30000, 40);
    EXPECT_EQ(+ps.velocity[2], -(64 >> 4) * 176) << "thrown up by the speed";
    EXPECT_EQ(+ps.vehicleOnGround, 0);
    EXPECT_EQ(+ps.bumpTarget, 80);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{at("play", 189, +ps.spriteIndex)}));
    Player_VehicleFall(t, -30000, 40);
    EXPECT_EQ(+ps.velocity[2], -(64 >> 4) * 176 + 176 - 64 + 40);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{at("play", 190, +ps.spriteIndex)}));
    Player_VehicleFall(t, -20000, 40);
    EXPECT_EQ(+ps.velocity[2], -(64 >> 4) * 176 + 176 - 64 + 40 + 176 + 80) << "near the floor: the gravity on foot";

    struct Case
    {
        const char *what;
        bool bike;
        uint8_t fallCounter;
        int32_t zv;
        std::vector<int> sounds;
        uint16_t turbulence;
    };
    // A bike landing at 3000 or 1500 shakes the view with turbulence 12 but sounds different, and
    // 900 is too soft for either. A fallCounter of 5 silences even the fastest landing. The boat
    // makes the lighter sound at 3000, none at 1500, and never shakes the view in these cases.
    const Case cases[] = {
        {"a hard landing", true, 2, 3000, {191}, 12},
        {"a middle landing", true, 2, 1500, {BRAX_LAND}, 12},
        {"a soft landing", true, 2, 900, {}, 0},
        {"a long fall lands quietly", true, 5, 3000, {}, 0},
        {"the boat lands hard", false, 2, 3000, {BRAX_LAND}, 0},
        {"the boat's middle landing", false, 2, 1500, {}, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        PlayerState &p = rider(c.bike, 0);
        // Landing is a change from the air to the ground, so the vehicle has to be in the air
        // first.
        p.vehicleOnGround = 0;
        p.fallCounter = c.fallCounter;
        p.velocity[2] = c.zv;
        PlayerTic lt = ticOf();
        Player_VehicleLand(lt);
        std::vector<std::string> expected;
        for (int sound : c.sounds)
            expected.push_back(at("play", sound, +p.spriteIndex));
        EXPECT_EQ(takeSounds(), expected) << c.what;
        EXPECT_EQ(+p.turbulence, c.turbulence) << c.what;
        EXPECT_EQ(+p.vehicleOnGround, 1) << c.what;
    }
}

TEST_F(Vehicles, ARiddenBikeOnTheRoadAndIntoTheWater)
{
    // A road with a lake of lotag 1 beyond it.
    WorldBuilder b;
    road = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -32768, 0);
    const int lake = b.sector(WorldBuilder::box(4096, -4096, 65536, 4096), -32768, 0);
    // Joins the two boxes along their common edge at x = 4096; unlinked, the bike would meet a
    // wall there.
    b.link();
    sectorArray[lake].lotag = 1;
    PlayerState &ps = player(0, road, -3000, 0);
    Player_EnterMotorcycle(&ps, -1);
    ps.onGround = 1;
    int16_t fastest = 0;
    // Stops at the shore, so the speed measured here is that of the road alone and not held down
    // by the water rule.
    for (int k = 0; k < 80 && ps.sector == road; k++)
    {
        *g_player[0].input = input(0x1, (int16_t)(ps.vehicleSpeed * 4));
        Player_ProcessTic(0);
        if (ps.vehicleSpeed > fastest)
            fastest = ps.vehicleSpeed;
    }
    EXPECT_GT(fastest, 20) << "the bike picked up speed on the road";
    EXPECT_EQ(+ps.notOnWater, 1);
    // The count of 400 is a limit, not an expected time: a bike that never arrives ends in the
    // failed check below and not in an endless loop.
    for (int k = 0; k < 400 && ps.sector != lake; k++)
    {
        *g_player[0].input = input(0x1, 2000);
        Player_ProcessTic(0);
    }
    ASSERT_EQ(+ps.sector, lake);
    for (int k = 0; k < 30; k++)
    {
        *g_player[0].input = input(0x1, 2000);
        Player_ProcessTic(0);
    }
    EXPECT_EQ(+ps.notOnWater, 0);
    EXPECT_LE(+ps.vehicleSpeed, 80) << "water holds the bike at 80";
}

} // namespace

namespace
{

// Goes through the use key's own search, from the player's place and view to the parked sprite,
// where the other tests call the mounting function directly.
TEST_F(Vehicles, TheUseKeyMountsAParkedBikeAndLeavesItWhenSlow)
{
    road = room(-16384, 0);
    PlayerState &ps = addPlayer(0, road, 1536, 0, -4096);
    ps.modeFlags = PLAYERMODE_GAME;
    ps.angle = ps.previousAngle = 0;
    // The bike stands 504 units ahead of a player looking along x, close enough to be used, and
    // its own angle of 1024 proves whose angle the rider gets.
    const int bike = parked((int16_t)EMPTYBIKE, 2040, 0, 1024, 33);
    spriteArray[bike].z = -4096;
    spriteArray[bike].lotag = 1;
    // Bits 0x1 and 0x100 make the sprite block movement and hit scans, as a solid object in the
    // map does.
    spriteArray[bike].cstat = 0x101;
    const auto use = [](uint32_t bits)
    {
        g_player[0].input->bits = bits;
        Sector_CheckPlayerSector(0);
    };
    constexpr uint32_t OPEN = 0x20000000u;
    use(OPEN);
    ASSERT_EQ(+ps.onMotorcycle, 1);
    EXPECT_EQ(+ps.ammo[MOTORCYCLE_WEAPON], 33);
    EXPECT_EQ(+ps.angle, 1024 << 16);
    EXPECT_EQ(spriteArray[bike].statnum, SPRITE_FREE);
    ps.vehicleSpeed = 20;
    // A tic without the key lets it count as a new press; a key held down from the last use would
    // not act again.
    use(0);
    use(OPEN);
    EXPECT_EQ(+ps.onMotorcycle, 1) << "a moving bike keeps its rider";
    // At 19 the rider may leave and at 20 not, so the limit lies exactly between the two.
    ps.vehicleSpeed = 19;
    use(0);
    use(OPEN);
    EXPECT_EQ(+ps.onMotorcycle, 0);
    EXPECT_EQ(+ps.vehicleSpeed, 0);
}

} // namespace

namespace
{

// Checks through full tics what the ramp test checks by direct calls. The road's floor at -24576
// lies above the field's at 0, and the player starts 10240 above the road, 1096 units short of the
// edge.
TEST_F(Vehicles, OffTheEdgeOfARampTheBikeJumpsAndLands)
{
    // A raised road ending in a drop onto a low field.
    WorldBuilder b;
    road = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -65536, -24576);
    const int field = b.sector(WorldBuilder::box(4096, -4096, 65536, 4096), -65536, 0);
    b.link();
    PlayerState &ps = addPlayer(0, road, 3000, 0, -24576 - 10240);
    ps.modeFlags = PLAYERMODE_GAME;
    Player_EnterMotorcycle(&ps, -1);
    ps.vehicleSpeed = 100;
    ps.vehicleOnGround = 1;
    bool jumped = false, landed = false;
    for (int k = 0; k < 120 && !landed; k++)
    {
        *g_player[0].input = input(0x1, 2000);
        Player_ProcessTic(0);
        // Looks at the first airborne tic alone, since the upward speed and the raised nose soon
        // fade under gravity.
        if (ps.vehicleOnGround == 0 && !jumped)
        {
            jumped = true;
            EXPECT_EQ(+ps.sector, field);
            EXPECT_EQ(+ps.bumpTarget, 80) << "the nose lifts off the ramp";
            EXPECT_LT(+ps.velocity[2], 0) << "thrown up by the speed";
        }
        // The bike begins on the ground, so being on the ground counts as a landing only after a
        // jump.
        landed = jumped && ps.vehicleOnGround == 1;
    }
    ASSERT_TRUE(jumped);
    ASSERT_TRUE(landed);
    const std::vector<std::string> sounds = takeSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), at("play", 190, +ps.spriteIndex)), sounds.end())
        << "the engine howls in the air";
    EXPECT_EQ(+ps.onMotorcycle, 1);
    EXPECT_GT(health(), 0);
}

} // namespace
