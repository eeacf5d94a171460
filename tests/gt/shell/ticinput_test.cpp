// The per-tic input builders: byte-exact InputRecords from held functions, the mouse and the joystick.
#include "control_fixture.h"

#include "conscript.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "network.h"
#include "playerstate.h"
#include "tables.h"
#include "ticinput.h"

#include <array>
#include <vector>

namespace
{

using Bytes = std::array<uint8_t, 20>;

// The record as the network and demos carry it: little-endian fields.
Bytes bytesOf(const InputRecord &r)
{
    // The copy takes sizeof(InputRecord) bytes, so the record must not be larger than these 20.
    // Padding inside the record is copied and compared as well.
    Bytes b = {};
    memcpy(b.data(), &r, sizeof(r));
    return b;
}
Bytes expected(uint32_t bits, int16_t vx, int16_t vy, int32_t turning, int32_t horizon, uint8_t movement)
{
    // Bytes 17 to 19 stay zero, so a record with anything in its last three bytes does not match.
    Bytes b = {};
    // Stores a value lowest byte first, whatever the host's byte order: 0x20 in four bytes becomes
    // 20 00 00 00.
    auto put = [&b](int at, uint64_t v, int width)
    {
        for (int i = 0; i < width; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
    };
    put(0, bits, 4);
    // A negative velocity keeps its two's complement bits: -384 is 0xFE80 and is stored as 80 fe.
    put(4, (uint16_t)vx, 2);
    put(6, (uint16_t)vy, 2);
    put(8, (uint32_t)turning, 4);
    put(12, (uint32_t)horizon, 4);
    b[16] = movement;
    return b;
}
std::string hex(const Bytes &b)
{
    std::string s;
    // Two hex digits, a space and the terminating zero fill the four characters exactly.
    char t[4];
    for (uint8_t v : b)
    {
        snprintf(t, sizeof(t), "%02x ", v);
        s += t;
    }
    return s;
}
// Comparing text makes a failed check print both records byte by byte. As a macro it reports the
// test's own line and still takes a message through <<.
#define EXPECT_RECORD(r, e) EXPECT_EQ(hex(bytesOf(r)), hex(e))

// 1.0 in 16.16 fixed point, the unit of turning, horizon and the player's angle.
constexpr int32_t FIX = 65536;

// Gives each test a fresh player 0 and known settings, so an expected record depends just on what
// the test itself holds, moves or sets.
class TicInputTest : public BoundControlTest
{
  protected:
    PlayerState *ps = nullptr;
    int32_t savedFlags = 0;
    void SetUp() override
    {
        BoundControlTest::SetUp();
        engineBuildTables();
        // GameFlags is global and some tests switch it to GT, so the earlier value is kept for
        // TearDown.
        savedFlags = GameFlags;
        GameFlags = GAMEFLAG_BRAX;
        g_myPlayer = 0;
        // The player's state must be allocated before ps is taken from it; the next lines then
        // clear whatever an earlier test left there.
        Player_Allocate(0);
        ps = g_player[0].ps;
        *ps = PlayerState{};
        // No sector. CrouchToggle, which depends on a sector's lotag, sets up its own.
        ps->sector = -1;
        g_playerExtra[0] = PlayerExtraState{};
        // A factor of 1.0 leaves vehicle steering unscaled; a zeroed factor would not.
        g_playerExtra[0].speedFactor = FIX;
        g_ticInput = TicInputState{};
        totalclock.ticks = 1000;
        // The first tic() then finds the clock 4 ahead of lastClock. With lastClock left at 0 the
        // gap would be 1004.
        g_ticInput.lastClock = totalclock.ticks;
        g_settings.pause = 0;
        g_settings.in_aimmode = 1;
        g_settings.in_mousebias = g_settings.in_mousedeadzone = g_settings.in_mouseflip = 0;
        g_settings.cl_autorun = g_settings.cl_runmode = 0;
        // With the map open and not following, the motion goes to the map instead of the record,
        // so it has to be off here.
        g_settings.mapMode = 0;
        g_settings.mapFollow = 0;
        g_disconnectRequest = 0;
    }
    void TearDown() override
    {
        GameFlags = savedFlags;
        g_disconnectRequest = 0;
        g_settings.pause = 0;
        BoundControlTest::TearDown();
    }
    // One tic: the clock moves by 4, the builder runs.
    InputRecord tic(void (*builder)(int32_t) = Control_ComposeFootInput)
    {
        totalclock.ticks += 4;
        builder(0);
        // Returned by value, so a record kept by a test does not change when a later tic
        // overwrites g_localInput.
        return g_localInput;
    }
    // Sets the motion for the next read. A read takes the counts back to zero, so a test calls
    // this again before each tic that needs motion. The division drops fractions, so pass
    // multiples of 4: mouse(-4, 0) is one count to the left.
    void mouse(int32_t x, int32_t y)
    {
        // Four counts per unit of motion at sensitivity 1.
        nullPlatformMouseMotion[0] = x / 4;
        nullPlatformMouseMotion[1] = y / 4;
    }
};

// A held turn key starts slowly: three tics at 10 units, then 30, or 60 with run held. Running
// does not shorten the slow start.
TEST_F(TicInputTest, KeyboardTurnRamp)
{
    const struct
    {
        bool run;
        std::vector<int32_t> turns;
    } cases[] = {{false, {-10, -10, -10, -30, -30}}, {true, {-10, -10, -10, -60, -60}}};
    for (const auto &c : cases)
    {
        g_ticInput.turnHeld = 0;
        hold(GAMEFUNC_RUN, c.run);
        hold(GAMEFUNC_TURN_LEFT);
        for (size_t i = 0; i < c.turns.size(); i++)
        {
            const InputRecord r = tic();
            // Left is negative. 0x20 is the run bit, number 5, and movement 0x10 says that the
            // left turn key is down. A turn of -10.0 is 0xFFF60000, stored as 00 00 f6 ff.
            EXPECT_RECORD(r, expected(c.run ? 0x20 : 0, 0, 0, c.turns[i] * FIX, 0, 0x10)) << "tic " << i;
        }
        releaseAll();
        // This tic has to run before the next check, because the builder clears turnHeld when it
        // finds no turn key down.
        EXPECT_EQ(tic().turning, 0);
        EXPECT_EQ(g_ticInput.turnHeld, 0) << "released: the held time starts again";
    }
    hold(GAMEFUNC_TURN_RIGHT);
    // The ramp starts again at 10, and right is positive.
    EXPECT_EQ(tic().turning, 10 * FIX);
}

TEST_F(TicInputTest, MouseTurnsOrStrafesWithItsRemainder)
{
    mouse(100, 0);
    EXPECT_RECORD(tic(), expected(0, 0, 0, 204800, 0, 0)) << "100 / 32 = 3.125 units of turning";

    // With strafe held the same mouse motion becomes sideways speed, one unit for 8, with the
    // opposite sign.
    hold(GAMEFUNC_STRAFE);
    // What the division by 8 leaves over is carried to the next tic. 100 gives 12 with 4 left,
    // then 100 + 4 = 104 gives 13 with nothing left. Division toward zero keeps the remainder's
    // sign, so -4 gives no motion at first and a second -4 completes one unit.
    const struct
    {
        int32_t mouseX, side, remainder;
    } steps[] = {{100, -12, 4}, {100, -13, 0}, {-100, 12, -4}, {-100, 13, 0}, {-4, 0, -4}, {-4, 1, 0}};
    for (const auto &s : steps)
    {
        mouse(s.mouseX, 0);
        const InputRecord r = tic();
        // Facing angle 0: sideways speed s moves along -y.
        const int16_t vy = (int16_t)((-s.side * 16384) >> 9);
        // One unit of speed is 16384 >> 9 = 32 in the velocity, so a side of -12 gives 384. Left
        // sets movement flag 0x04 and right 0x08; the step too small to move sets neither.
        EXPECT_RECORD(r, expected(0, 0, vy, 0, 0, s.side > 0 ? 0x04 : s.side < 0 ? 0x08 : 0)) << "mouse " << s.mouseX;
        EXPECT_EQ(g_ticInput.strafeRemainder, s.remainder) << "mouse " << s.mouseX;
    }
}

// The request is one number, not a set of bits, so of several held functions the highest number is
// sent.
TEST_F(TicInputTest, WeaponRequestHighestWins)
{
    // The weapon functions follow one another from GAMEFUNC_WEAPON_1, so + 2 asks for weapon 3.
    // Previous, next, alternate and last take 11 to 14, above the ten weapons.
    const struct
    {
        std::vector<int32_t> held;
        uint32_t request;
    } cases[] = {
        {{}, 0},
        {{GAMEFUNC_WEAPON_1 + 2}, 3},
        {{GAMEFUNC_WEAPON_1 + 2, GAMEFUNC_WEAPON_1 + 6}, 7},
        {{GAMEFUNC_WEAPON_1 + 9}, 10},
        {{GAMEFUNC_WEAPON_1 + 9, GAMEFUNC_PREVIOUS_WEAPON}, 11},
        {{GAMEFUNC_PREVIOUS_WEAPON, GAMEFUNC_NEXT_WEAPON}, 12},
        {{GAMEFUNC_ALT_WEAPON}, 13},
        {{GAMEFUNC_LAST_WEAPON, GAMEFUNC_ALT_WEAPON, GAMEFUNC_WEAPON_1}, 14},
    };
    for (const auto &c : cases)
    {
        releaseAll();
        for (int32_t f : c.held)
            hold(f);
        // The request sits in bits 8 to 11: request 14 is 0xE00 in the record.
        EXPECT_EQ((tic().bits >> 8) & 15, c.request) << c.held.size() << " functions held";
    }
}

// Comparing the whole word proves that a function sets its own bit and no other.
TEST_F(TicInputTest, ActionBitsFromTheirFunctions)
{
    // Bits 8 to 11 are missing here because they hold the weapon request, and bit 23 because it
    // follows mouse aiming. Bits 21, 26 and 31 do not come from a function and are checked after
    // the loop.
    const struct
    {
        int32_t function;
        uint32_t bit;
    } cases[] = {{GAMEFUNC_JUMP, 0},
                 {GAMEFUNC_CROUCH, 1},
                 {GAMEFUNC_FIRE, 2},
                 {GAMEFUNC_AIM_UP, 3},
                 {GAMEFUNC_AIM_DOWN, 4},
                 {GAMEFUNC_RUN, 5},
                 {GAMEFUNC_LOOK_LEFT, 6},
                 {GAMEFUNC_LOOK_RIGHT, 7},
                 {GAMEFUNC_STEROIDS, 12},
                 {GAMEFUNC_LOOK_UP, 13},
                 {GAMEFUNC_LOOK_DOWN, 14},
                 {GAMEFUNC_NIGHTVISION, 15},
                 {GAMEFUNC_MEDKIT, 16},
                 {GAMEFUNC_CENTER_VIEW, 18},
                 {GAMEFUNC_HOLSTER_WEAPON, 19},
                 {GAMEFUNC_INVENTORY_LEFT, 20},
                 {GAMEFUNC_QUICK_KICK, 22},
                 {GAMEFUNC_HOLO_BRAX, 24},
                 {GAMEFUNC_JETPACK, 25},
                 {GAMEFUNC_INVENTORY_RIGHT, 27},
                 {GAMEFUNC_TURNAROUND, 28},
                 {GAMEFUNC_OPEN, 29},
                 {GAMEFUNC_INVENTORY, 30}};
    for (const auto &c : cases)
    {
        releaseAll();
        hold(c.function);
        EXPECT_EQ(tic().bits, 1u << c.bit) << Config_GameFunctionName(c.function);
    }
    releaseAll();
    // These three are read straight from the key table and the quit request, not through held
    // functions.
    keyStatus[KEY_PAUSE_CODE] = 1;
    keyStatus[0x01] = 1;
    g_disconnectRequest = 1;
    EXPECT_EQ(tic().bits, (1u << 21) | (1u << 26) | (1u << 31)) << "pause key, quit request and Escape";
}

// In the menu, while typing or when paused the record carries no action or motion, just movement
// flag 0x80 and a quit request if there is one.
TEST_F(TicInputTest, BlockedRecords)
{
    // The menu flag decides whether the devices are read: typing and pause still read them. The
    // last row shows that the pause key does not lift the block while the menu is open.
    const struct
    {
        uint8_t mode;
        int16_t pause;
        bool pauseKey, quit, devicesRead;
    } cases[] = {
        {PLAYERMODE_MENU, 0, false, false, false},
        {PLAYERMODE_TYPE, 0, false, false, true},
        {PLAYERMODE_GAME, 1, false, true, true},
        {PLAYERMODE_MENU | PLAYERMODE_TYPE, 1, true, false, false},
    };
    for (const auto &c : cases)
    {
        ps->modeFlags = c.mode;
        g_settings.pause = c.pause;
        keyStatus[KEY_PAUSE_CODE] = c.pauseKey;
        g_disconnectRequest = c.quit;
        // Fire and forward would show as bit 2 and movement 0x01 if the block let them through.
        hold(GAMEFUNC_FIRE);
        hold(GAMEFUNC_MOVE_FORWARD);
        // A marker for the read: it becomes zero if the builder reads the mouse and stays 7 if
        // not.
        nullPlatformMouseMotion[0] = 7;
        const InputRecord r = tic();
        EXPECT_RECORD(r, expected(c.quit ? 1u << 26 : 0, 0, 0, 0, 0, 0x80)) << "mode " << (int)c.mode;
        EXPECT_EQ(nullPlatformMouseMotion[0] == 0, c.devicesRead) << "mode " << (int)c.mode;
    }
    // Paused with the pause key down the record is built (and carries the key).
    ps->modeFlags = PLAYERMODE_GAME;
    g_settings.pause = 1;
    keyStatus[KEY_PAUSE_CODE] = 1;
    g_disconnectRequest = 0;
    releaseAll();
    // The last blocked case did not read the mouse, so its 7 is still waiting and would turn the
    // player in this record.
    nullPlatformMouseMotion[0] = 0;
    EXPECT_RECORD(tic(), expected(1u << 21, 0, 0, 0, 0, 0));
}

TEST_F(TicInputTest, MouseAimingHoldAndToggle)
{
    // Writable arrays because g_quotes holds plain char pointers. They live on this test's stack,
    // so the old pointers must go back before the test returns.
    char on[] = "Mouse aiming on", off[] = "Mouse aiming off";
    char *saved44 = g_quotes[44], *saved45 = g_quotes[45];
    g_quotes[44] = off;
    g_quotes[45] = on;
    g_settings.in_aimmode = 0;
    // Quotes show only to a player in the game with game messages on.
    ps->modeFlags |= PLAYERMODE_GAME;
    g_settings.gameMessages = 1;
    // Mode 0 flips aiming at a new press. Tic 0 still sees the function up, tic 1 sees the press
    // and turns aiming on. The release in tic 3 is seen in tic 4, and the press of tic 4 is seen
    // in tic 5, which turns aiming off.
    const struct
    {
        bool held;
        uint8_t aiming;
        int16_t quote;
    } steps[] = {{true, 0, 0}, {true, 1, 45}, {true, 1, 45}, {false, 1, 45}, {true, 1, 45}, {true, 0, 44}};
    // The builder looks at the state of the read before its own: a press shows one tic later.
    int n = 0;
    for (const auto &s : steps)
    {
        hold(GAMEFUNC_MOUSE_AIMING, s.held);
        // Cleared before the tic, so a quote left by an earlier tic cannot satisfy the check.
        ps->quoteId = 0;
        const InputRecord r = tic();
        EXPECT_EQ(g_ticInput.mouseAiming, s.aiming) << "tic " << n;
        EXPECT_EQ((r.bits >> 23) & 1, s.aiming) << "tic " << n;
        // Just the two flips, at tics 1 and 5, show a quote; the table's quote in the other rows
        // is not compared.
        if (n == 1 || n == 5)
        {
            EXPECT_EQ(ps->quoteId, s.quote) << "tic " << n;
        }
        n++;
    }
    g_quotes[44] = saved44;
    g_quotes[45] = saved45;

    // Aiming on: the vertical mouse aims; off: it walks.
    g_ticInput.mouseAiming = 1;
    g_settings.in_aimmode = 2;
    releaseAll();
    mouse(0, 100);
    // Vertical motion is divided by 64: 100 / 64 = 1.5625, which is 100 * 1024 in 16.16.
    EXPECT_RECORD(tic(), expected(1u << 23, 0, 0, 0, 100 * 1024, 0));
    g_settings.in_mouseflip = 1;
    mouse(0, 100);
    EXPECT_EQ(tic().horizon, -100 * 1024);
    g_ticInput.mouseAiming = 0;
    // The flip is still set here and does not reverse walking: negative motion walks forward, as
    // it does in MovementVelocityAndClamps without the flip.
    mouse(0, -128);
    EXPECT_RECORD(tic(), expected(0, (2 * 16384) >> 9, 0, 0, 0, 0x01)) << "-(-128 >> 6) = 2 forward";
}

TEST_F(TicInputTest, MovementVelocityAndClamps)
{
    hold(GAMEFUNC_MOVE_FORWARD);
    // A circle has 2048 units. The angle is 511.5, and cutting it off instead of rounding would
    // give 511 and a velocity not quite along y.
    ps->angle = 512 * FIX - 0x8000; // rounds to 512, a quarter turn
    ps->pushVelocity[0] = 3;
    ps->pushVelocity[1] = -5;
    // At a quarter turn the key's speed of 40 goes wholly into y: 40 * 32 = 1280, less 5 from the
    // push. X keeps just its push of 3.
    EXPECT_RECORD(tic(), expected(0, 3, (40 * 16384 >> 9) - 5, 0, 0, 0x01));
    ps->angle = 0;
    ps->pushVelocity[0] = ps->pushVelocity[1] = 0;
    hold(GAMEFUNC_STRAFE_LEFT);
    hold(GAMEFUNC_RUN);
    // Running doubles both speeds to 80, and movement 0x05 joins forward (0x01) with left (0x04).
    EXPECT_RECORD(tic(), expected(0x20, 80 * 16384 >> 9, -80 * 16384 >> 9, 0, 0, 0x05));

    // Locks block the keys' sides.
    releaseAll();
    // The lock uses the same bit for a direction as the record's movement flags: 1 forward, 2
    // backward, 4 left, 8 right.
    const struct
    {
        int32_t function;
        uint8_t lock;
    } locks[] = {
        {GAMEFUNC_MOVE_FORWARD, 1}, {GAMEFUNC_MOVE_BACKWARD, 2}, {GAMEFUNC_STRAFE_LEFT, 4}, {GAMEFUNC_STRAFE_RIGHT, 8}};
    for (const auto &l : locks)
    {
        hold(l.function);
        ps->movementLock = l.lock;
        const InputRecord r = tic();
        EXPECT_EQ(r.velocityX, 0) << Config_GameFunctionName(l.function);
        EXPECT_EQ(r.velocityY, 0) << Config_GameFunctionName(l.function);
        hold(l.function, false);
    }
    ps->movementLock = 0;

    // Two joystick axes on one analog function: 2 x 32767 shifted by 16 needs 64 bits.
    attachJoystick(4, 0, 0);
    // Axes 0 and 1 both feed analog function 0, which turns; axes 2 and 3 feed function 2, which
    // moves the horizon.
    for (int32_t axis = 0; axis < 4; axis++)
        Control_AssignAnalogAxis(axis, axis < 2 ? 0 : 2, CONTROL_DEVICE_JOYSTICK);
    joystick.axes[0] = joystick.axes[1] = 32767;
    joystick.axes[2] = joystick.axes[3] = 32767;
    InputRecord r = tic();
    EXPECT_EQ(r.turning, 120 * FIX) << "(65534 << 16) / 32767 x 60";
    EXPECT_EQ(r.horizon, -60 * FIX) << "(65534 << 16) / 32767 x 30, taken off";
    // The axes must rest before the clamp checks, or their full deflection would add to the mouse.
    joystick = JoystickState{};
    controlJoystickEnabled = 0;

    // Clamps: f and s to 90, turning to 1024.0, horizon to 256.0.
    hold(GAMEFUNC_RUN);
    hold(GAMEFUNC_MOVE_FORWARD);
    // 40000 / 32 = 1250 units of turning, above the limit of 1024, and 6400 / 64 = 100 units
    // forward on top of the key's 80.
    mouse(40000, -6400);
    r = tic();
    EXPECT_EQ(r.turning, 1024 * FIX);
    EXPECT_EQ(r.velocityX, (90 * 16384) >> 9) << "80 from the key and 100 from the mouse, clamped";
    g_ticInput.mouseAiming = 1;
    g_settings.in_aimmode = 2; // neither holding nor toggling: aiming stays as set
    // Both reach past their limits: -1250 of turning stops at -1024, and 40000 / 64 = 625 of
    // horizon stops at 256.
    mouse(-40000, 40000);
    r = tic();
    EXPECT_EQ(r.turning, -1024 * FIX);
    EXPECT_EQ(r.horizon, 256 * FIX);
}

TEST_F(TicInputTest, DpadModes)
{
    hold(GAMEFUNC_DPAD_SELECT);
    // While select is held, left and right become the inventory bits, 20 and 27, whether they come
    // from turning or strafing. The movement flags still report the key, but neither speed nor
    // turning results, not even from forward.
    const struct
    {
        int32_t function;
        uint32_t bits;
        uint8_t movement;
    } select[] = {{GAMEFUNC_TURN_RIGHT, 1u << 27, 0x20},
                  {GAMEFUNC_TURN_LEFT, 1u << 20, 0x10},
                  {GAMEFUNC_STRAFE_LEFT, 1u << 20, 0x04},
                  {GAMEFUNC_STRAFE_RIGHT, 1u << 27, 0x08},
                  {GAMEFUNC_MOVE_FORWARD, 0, 0x01}};
    for (const auto &c : select)
    {
        hold(c.function);
        EXPECT_RECORD(tic(), expected(c.bits, 0, 0, 0, 0, c.movement)) << Config_GameFunctionName(c.function);
        hold(c.function, false);
    }
    releaseAll();
    // With aiming held, forward and backward become aim up (bit 3) and aim down (bit 4) and do not
    // walk.
    hold(GAMEFUNC_DPAD_AIMING);
    hold(GAMEFUNC_MOVE_FORWARD);
    EXPECT_RECORD(tic(), expected(1u << 3, 0, 0, 0, 0, 0x01));
    hold(GAMEFUNC_MOVE_FORWARD, false);
    hold(GAMEFUNC_MOVE_BACKWARD);
    EXPECT_RECORD(tic(), expected(1u << 4, 0, 0, 0, 0, 0x02));
}

TEST_F(TicInputTest, GtBitsAndSpecialMoves)
{
    GameFlags = GAMEFLAG_GT;
    hold(GAMEFUNC_JUMP);
    hold(GAMEFUNC_CROUCH);
    EXPECT_EQ(tic().bits, 2u) << "crouching wins over jumping";
    releaseAll();
    // The special move's counter sets bits by itself, with no key held: bit 6 is off at 88 and on
    // at 89, and at 100 bit 14 joins it.
    const struct
    {
        int16_t special;
        uint32_t bits;
    } counters[] = {{88, 0}, {89, 1u << 6}, {99, 1u << 6}, {100, (1u << 6) | (1u << 14)}};
    for (const auto &c : counters)
    {
        g_playerExtra[0].specialMove = c.special;
        EXPECT_EQ(tic().bits, c.bits) << "counter " << c.special;
    }
    // At counters 67, 68 and 87 the walk also swings sideways, as fast as it goes forward: odd
    // counters to one side, even ones to the other. The side takes its sign from the forward
    // speed, so backward mirrors it and both keys together give nothing. At 10 there is no swing
    // yet.
    const struct
    {
        int16_t special;
        bool forward, backward;
        int32_t f, s;
    } moves[] = {{10, true, false, 40, 0},    {67, true, false, 40, 40}, {68, true, false, 40, -40},
                 {67, false, true, -40, -40}, {67, true, true, 0, 0},    {87, true, false, 40, 40}};
    ps->movementLock = 15; // not consulted in GT
    for (const auto &m : moves)
    {
        g_playerExtra[0].specialMove = m.special;
        hold(GAMEFUNC_MOVE_FORWARD, m.forward);
        hold(GAMEFUNC_MOVE_BACKWARD, m.backward);
        const InputRecord r = tic();
        EXPECT_EQ(r.velocityX, (int16_t)((m.f * 16384) >> 9)) << "counter " << m.special;
        EXPECT_EQ(r.velocityY, (int16_t)((-m.s * 16384) >> 9)) << "counter " << m.special;
    }
}

// The toggle function crouches in two ways: directly while held, and through crouchToggle, which
// lasts after the release where the sector allows it.
TEST_F(TicInputTest, CrouchToggle)
{
    sectorCount = 1;
    sectorArray[0] = Sector{};
    ps->sector = 0;
    // Lotag 0 allows the toggle, lotag 1 does so on a sprite bridge, and lotag 2 does not even
    // there.
    const struct
    {
        int16_t lotag;
        uint8_t bridge;
        bool toggles;
    } sectors[] = {{0, 0, true}, {1, 1, true}, {1, 0, false}, {2, 1, false}};
    for (const auto &s : sectors)
    {
        sectorArray[0].lotag = s.lotag;
        ps->onSpriteBridge = s.bridge;
        // A case that toggles leaves this at 1, which would turn the next press into a switch off.
        ps->crouchToggle = 0;
        hold(GAMEFUNC_TOGGLE_CROUCH);
        EXPECT_EQ(tic().bits & 2, 2u) << "lotag " << s.lotag;
        EXPECT_EQ(ps->crouchToggle, s.toggles ? 1 : 0) << "lotag " << s.lotag;
        EXPECT_EQ(tic().bits & 2, 2u) << "held: the toggle or the held function crouches";
        hold(GAMEFUNC_TOGGLE_CROUCH, false);
        EXPECT_EQ(tic().bits & 2, s.toggles ? 2u : 0u) << "released, lotag " << s.lotag;
        // One more tic with the function up keeps this press apart from the next case's.
        tic();
    }
    sectorArray[0].lotag = 0;
    ps->crouchToggle = 1;
    hold(GAMEFUNC_JUMP);
    EXPECT_EQ(tic().bits, 1u) << "jumping resets the toggle";
    EXPECT_EQ(ps->crouchToggle, 0);
    sectorCount = 0;
}

TEST_F(TicInputTest, OverheadMapTakesTheMotion)
{
    g_settings.mapMode = 1;
    hold(GAMEFUNC_MOVE_FORWARD);
    hold(GAMEFUNC_TURN_RIGHT);
    // Movement 0x21 still reports forward and right, while the speeds go to followSpeed and
    // followTurn.
    EXPECT_RECORD(tic(), expected(0, 0, 0, 0, 0, 0x21));
    EXPECT_EQ(g_settings.followSpeed, 40);
    EXPECT_EQ(g_settings.followTurn, 10);
    g_settings.mapFollow = 1;
    EXPECT_EQ(tic().turning, 10 * FIX) << "a following map leaves the motion to the player";
}

TEST_F(TicInputTest, Vehicles)
{
    ps->onMotorcycle = 1;
    ps->vehicleSpeed = 200;
    hold(GAMEFUNC_TURN_RIGHT);
    hold(GAMEFUNC_MOVE_FORWARD);
    // Vehicles have their own ramp: three tics at 6, then 20, or 40 with run held.
    const int32_t turns[] = {6, 6, 6, 20, 20};
    for (int32_t i = 0; i < 5; i++)
    {
        const InputRecord r = tic(Control_ComposeLocalInput);
        // Bits 0 and 6 are the throttle and the right turn. The speed of 200 is clamped to 120,
        // which gives 120 * 32 = 3840.
        EXPECT_RECORD(r, expected(0x41, (120 * 16384) >> 9, 0, turns[i] * FIX, 0, 0)) << "tic " << i;
        EXPECT_EQ(g_playerExtra[0].steering, i + 1);
    }
    hold(GAMEFUNC_RUN);
    EXPECT_EQ(tic(Control_ComposeLocalInput).turning, 40 * FIX);
    g_playerExtra[0].speedFactor = FIX / 2;
    EXPECT_EQ(tic(Control_ComposeLocalInput).turning, 20 * FIX) << "scaled by the speed factor";
    // Turning has been held for long and run is down, yet the low speed brings the gentle 6 back.
    ps->vehicleSpeed = 2;
    g_playerExtra[0].speedFactor = FIX;
    EXPECT_EQ(tic(Control_ComposeLocalInput).turning, 6 * FIX) << "a nearly stopped vehicle steers gently";
    releaseAll();
    ps->vehicleInputLock = 1;
    g_playerExtra[0].steering = 10;
    hold(GAMEFUNC_MOVE_FORWARD);
    hold(GAMEFUNC_MOVE_BACKWARD);
    hold(GAMEFUNC_FIRE);
    // Fire is not covered by the lock, so bit 2 remains.
    EXPECT_EQ(tic(Control_ComposeLocalInput).bits, 1u << 2) << "the lock takes throttle and brake";
    EXPECT_EQ(g_playerExtra[0].steering, 9) << "back toward the middle";
    ps->onMotorcycle = 0;
    ps->onBoat = 1;
    // The clamp is lower in reverse: -40 becomes -15. At 1024, half a circle, the cosine is
    // -16384, so the velocity comes out positive: 15 * 32 = 480.
    ps->vehicleSpeed = -40;
    ps->angle = 1024 * FIX;
    const InputRecord r = tic(Control_ComposeLocalInput);
    // The lock is still set from the motorcycle, yet throttle (bit 0) and brake (bit 3) come
    // through.
    EXPECT_EQ(r.bits, (1u << 0) | (1u << 2) | (1u << 3)) << "no lock in the boat";
    EXPECT_EQ(r.velocityX, (int16_t)((-15 * -16384) >> 9)) << "reverse clamped to -15, facing the other way";
}

} // namespace
