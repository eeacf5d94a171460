// The per-tic input builders: the devices and the game functions folded into the local player's InputRecord.
#include "ticinput.h"

#include "control.h"
#include "fix16.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "network.h"
#include "screentext.h"
#include "settings.h"
#include "tables.h"

#include "baselayer.h"

#include <initializer_list>

// Folds one tic of device and key state into g_localInput. Control_ComposeLocalInput picks the
// foot or a vehicle builder from the player's state; each first lets blockedInput take over, then
// gathers mouse and axes in readMotion, adds the keys, clamps the sums and replaces the whole
// record. g_ticInput carries what must outlive a tic: the aiming state, the strafe remainder, the
// last clock and how long turn keys have been held. A builder therefore belongs to one tic, since
// each run uses up the remainder and the elapsed time.
TicInputState g_ticInput = {};

namespace
{

// 1.0 in 16.16; being 64 bits wide, it makes the products below 64-bit as well.
constexpr int64_t FIX_ONE = 65536;

// Reduces the state to 0 or 1, so that shifting it sets exactly one bit of the record.
inline bool down(int32_t function)
{
    return Control_FunctionDown(function) != 0;
}

inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Null for an index out of range as well as for a slot without a player; the builders accept both.
PlayerState *playerOf(int32_t player)
{
    return (player >= 0 && player < MAX_PLAYERS) ? g_player[player].ps : nullptr;
}

// Step 1 of every builder: a menu, typing or a pause (without the pause key) gives the blocked record.
bool blockedInput(const PlayerState *ps)
{
    // Without a player no mode flag is set, so only a pause can block.
    const uint8_t mode = ps ? ps->modeFlags : 0;
    if (!(mode & (PLAYERMODE_MENU | PLAYERMODE_TYPE)) && !(g_settings.pause && !keyStatus[KEY_PAUSE_CODE]))
        return false;
    if (!(mode & PLAYERMODE_MENU))
    {
        // The devices are still read so that their states stay current.
        ControlInfo scratch;
        Control_ReadInput(&scratch);
    }
    g_localInput = InputRecord{};
    // A disconnect request must get through even while blocked; bit 26 is the same position
    // sharedBits uses.
    g_localInput.bits = (uint32_t)(g_disconnectRequest ? 1 : 0) << 26;
    // Lies outside the six movement bits that the foot builder sets.
    g_localInput.movement = 0x80;
    return true;
}

void updateMouseAiming(PlayerState *ps)
{
    const uint8_t held = down(GAMEFUNC_MOUSE_AIMING) ? 1 : 0;
    // Mode 1 aims while the key is held; mode 0 flips the state once per press, recognised by the
    // key having been up in the previous tic. Other modes leave the state alone.
    if (g_settings.in_aimmode == 1)
        g_ticInput.mouseAiming = held;
    else if (g_settings.in_aimmode == 0 && held && !g_ticInput.lastMouseAiming)
    {
        g_ticInput.mouseAiming ^= 1;
        // Quote 44 reports the state switched off and 45 switched on.
        Text_ShowQuote(44 + g_ticInput.mouseAiming, ps);
    }
    g_ticInput.lastMouseAiming = held;
}

void applyMouseDeadZoneAndBias(ControlInfo *info)
{
    // The zone is subtracted, not just cut out, so movement starts from zero at its edge: with 10,
    // a value of 25 gives 15, -25 gives -15 and 7 gives 0.
    if (const int32_t dz = g_settings.in_mousedeadzone)
    {
        for (int32_t *v : {&info->mouseX, &info->mouseY})
            *v = *v > dz ? *v - dz : *v < -dz ? *v + dz : 0;
    }
    // Damps the weaker axis to favour straight movement: with a bias of 2, (30, 8) becomes (30,
    // 4). On a tie x is divided.
    if (const int32_t bias = g_settings.in_mousebias)
    {
        // Widened before the negation, because the smallest 32-bit value has no positive
        // counterpart in 32 bits.
        const int64_t ax = info->mouseX < 0 ? -(int64_t)info->mouseX : info->mouseX;
        const int64_t ay = info->mouseY < 0 ? -(int64_t)info->mouseY : info->mouseY;
        if (ax <= ay)
            info->mouseX /= bias;
        else
            info->mouseY /= bias;
    }
}

bool running(void)
{
    const bool run = down(GAMEFUNC_RUN);
    const bool autoRun = g_settings.cl_autorun != 0;
    // In mode 1 the key and auto-run both mean running. Otherwise the key inverts auto-run, so
    // holding it while auto-run is on walks.
    return g_settings.cl_runmode == 1 ? (autoRun || run) : (autoRun != run);
}

// The turning total of the analog axes as 16.16 turning; two axes on one function exceed 16 bits, hence 64.
int64_t analogTurn(int32_t total, int32_t factor)
{
    // A full deflection of 32767 gives exactly factor in 16.16. Shifting before the division keeps
    // the fraction.
    return (((int64_t)total << 16) / 32767) * factor;
}

// The sine table's cosine and sine of a 16.16 angle rounded to whole units.
void angleSinCos(int32_t angle, int32_t *c, int32_t *s)
{
    // Adding half a unit rounds to the nearest whole angle, and the mask wraps it into the 2048
    // units of a circle, negative angles included. The cosine is the sine 512 units, a quarter
    // circle, further on.
    const int32_t a = (int32_t)((((int64_t)angle + 0x8000) >> 16) & 2047);
    *c = SineTable[(a + 512) & 2047];
    *s = SineTable[a];
}

int32_t sectorLotag(const PlayerState *ps)
{
    // A missing player or an invalid sector reads as lotag 0, which crouchBit treats as dry
    // ground.
    if (!ps || ps->sector < 0 || ps->sector >= sectorCount || !sectorArray)
        return 0;
    return sectorArray[ps->sector].lotag;
}

// The action bits on foot and in the vehicles share these.
uint32_t sharedBits(void)
{
    // Bits left clear here belong to the callers, and the two builders use some of them
    // differently: bit 0 is jump on foot but forward in a vehicle.
    uint32_t bits = 0;
    bits |= (uint32_t)down(GAMEFUNC_FIRE) << 2;
    bits |= (uint32_t)down(GAMEFUNC_STEROIDS) << 12;
    bits |= (uint32_t)down(GAMEFUNC_NIGHTVISION) << 15;
    bits |= (uint32_t)down(GAMEFUNC_INVENTORY_LEFT) << 20;
    bits |= (uint32_t)(keyStatus[KEY_PAUSE_CODE] ? 1 : 0) << 21;
    bits |= (uint32_t)down(GAMEFUNC_HOLO_BRAX) << 24;
    bits |= (uint32_t)down(GAMEFUNC_JETPACK) << 25;
    bits |= (uint32_t)(g_disconnectRequest ? 1 : 0) << 26;
    bits |= (uint32_t)down(GAMEFUNC_INVENTORY_RIGHT) << 27;
    bits |= (uint32_t)down(GAMEFUNC_OPEN) << 29;
    bits |= (uint32_t)down(GAMEFUNC_INVENTORY) << 30;
    bits |= (uint32_t)(keyStatus[0x01] ? 1 : 0) << 31;
    return bits;
}

int32_t weaponRequest(void)
{
    // Later tests override earlier ones: the highest held weapon key wins, and the four special
    // requests beat them all. The largest value, 14, fits the four bits from bit 8 up, just below
    // bit 12 of sharedBits.
    int32_t request = 0;
    for (int32_t w = 0; w < 10; w++)
        if (down(GAMEFUNC_WEAPON_1 + w))
            request = w + 1;
    if (down(GAMEFUNC_PREVIOUS_WEAPON))
        request = 11;
    if (down(GAMEFUNC_NEXT_WEAPON))
        request = 12;
    if (down(GAMEFUNC_ALT_WEAPON))
        request = 13;
    if (down(GAMEFUNC_LAST_WEAPON))
        request = 14;
    return request;
}

uint32_t crouchBit(PlayerState *ps)
{
    // The toggle state lives in the player record, so without one both keys act only while held.
    if (!ps)
        return (down(GAMEFUNC_CROUCH) || down(GAMEFUNC_TOGGLE_CROUCH)) ? 1 : 0;
    if (down(GAMEFUNC_TOGGLE_CROUCH))
    {
        const int32_t lotag = sectorLotag(ps);
        // Under water and on a water surface (unless on a sprite) the toggle would hold the player down.
        if (lotag == 2 || (lotag == 1 && !ps->onSpriteBridge))
            ps->crouchToggle = 0;
        else
        {
            ps->crouchToggle ^= 1;
            // Clearing the function keeps a key that is still held from flipping the toggle again
            // in the next tic.
            Control_ClearFunction(GAMEFUNC_TOGGLE_CROUCH);
        }
    }
    // Jumping, the plain crouch key or crouchCancel ends a toggled crouch.
    if (down(GAMEFUNC_JUMP) || down(GAMEFUNC_CROUCH) || Player_Extra(ps).crouchCancel)
        ps->crouchToggle = 0;
    // In water the toggle key was not cleared above, so it works here like the plain crouch key,
    // for as long as it is held.
    if (down(GAMEFUNC_CROUCH) || down(GAMEFUNC_TOGGLE_CROUCH))
        return 1;
    return ps->crouchToggle ? 1 : 0;
}

// Steps 2 to 7 of every builder: bindings, aiming, the read, the mouse's dead zone and bias, running and the
// horizontal mouse. The vehicles always turn with the mouse.
struct Motion
{
    ControlInfo info;
    bool run;
    // What a held key adds per tic: keyStep to movement, turnStep, doubled, to turning.
    int32_t keyStep, turnStep;
    // Sums from all devices: f forward and s to the left in whole steps, t turning to the right
    // and h the horizon, both in 16.16. They are 64-bit so that they can be added freely and
    // clamped once at the end.
    int64_t f, s, t, h;
};

Motion readMotion(PlayerState *ps, bool vehicle)
{
    Motion m = {};
    Control_RunKeyBinds();
    updateMouseAiming(ps);
    Control_ReadInput(&m.info);
    // Has to follow the read, which fills the values, and precede every use of them.
    applyMouseDeadZoneAndBias(&m.info);
    m.run = running();
    m.keyStep = m.run ? 80 : 40;
    m.turnStep = m.run ? 30 : 15;
    if (!vehicle && down(GAMEFUNC_STRAFE))
    {
        // With the strafe key held, the mouse's x moves sideways. A value of 13 gives one step and
        // leaves 5; a following 4 then makes 9, giving another step and leaving 1.
        const int32_t mx = m.info.mouseX + g_ticInput.strafeRemainder;
        // Steps of 8 truncate toward zero; the remainder keeps its sign for the next tic.
        g_ticInput.strafeRemainder = mx % 8;
        // Negated because s counts to the left. The turning axis strafes as well, by up to keyStep
        // at full deflection.
        m.s = -(int64_t)(mx / 8) + (int64_t)m.info.turning * m.keyStep / -32767;
        m.t = 0;
    }
    else
    {
        // The mouse's x over 32 as 16.16 is exactly x * 2048.
        m.t = (int64_t)m.info.mouseX * 2048 + analogTurn(m.info.turning, 60);
        m.s = 0;
    }
    return m;
}

// The clock ticks since the last tic.
int32_t clockStep(void)
{
    // Storing the new time makes this a once-per-tic call: a second one would find almost nothing
    // elapsed.
    const int32_t now = totalclock.ticks;
    const int32_t elapsed = now - g_ticInput.lastClock;
    g_ticInput.lastClock = now;
    return elapsed;
}

void storeVelocity(InputRecord *r, const PlayerState *ps, int64_t f, int64_t s)
{
    // Rotates the forward and sideways steps into map axes. With a cosine of 16384 the shift by 9
    // leaves a factor of 32, so 40 steps forward at angle 0 give a velocityX of 1280 before the
    // push is added.
    int32_t c = 16384, sn = 0;
    angleSinCos(ps ? ps->angle : 0, &c, &sn);
    const int64_t vx = ((f * c + s * sn) >> 9) + (ps ? ps->pushVelocity[0] : 0);
    const int64_t vy = ((f * sn - s * c) >> 9) + (ps ? ps->pushVelocity[1] : 0);
    r->velocityX = (int16_t)vx;
    r->velocityY = (int16_t)vy;
}

} // namespace

void Control_ComposeFootInput(int32_t player)
{
    PlayerState *ps = playerOf(player);
    if (blockedInput(ps))
        return;
    Motion m = readMotion(ps, false);
    // One bit per blocked direction: 1 forward, 2 backward, 4 left, 8 right.
    const uint8_t lock = ps ? ps->movementLock : 0;

    // The mouse's y either aims or moves the player, not both.
    if (g_ticInput.mouseAiming)
    {
        m.h = (int64_t)m.info.mouseY * 1024; // mouse y over 64 as 16.16
        m.f = 0;
    }
    else
    {
        m.f = -(int64_t)(m.info.mouseY >> 6);
        m.h = 0;
    }
    // Done before the looking axis is added, so the flip affects the mouse alone.
    if (g_settings.in_mouseflip)
        m.h = -m.h;
    m.h -= analogTurn(m.info.looking, 30);

    // Full deflection of an axis equals a held key, and the signs turn right and backward into
    // negative steps.
    m.s -= (int64_t)m.keyStep * m.info.strafing / 32767;
    m.f -= (int64_t)m.keyStep * m.info.moving / 32767;

    const int32_t elapsed = clockStep();
    // With the strafe key held, the turn keys step sideways and obey the same lock bits as the
    // strafe keys.
    if (down(GAMEFUNC_STRAFE))
    {
        if (down(GAMEFUNC_TURN_LEFT) && !(lock & 4))
            m.s += m.keyStep;
        if (down(GAMEFUNC_TURN_RIGHT) && !(lock & 8))
            m.s -= m.keyStep;
    }
    else
    {
        if (down(GAMEFUNC_TURN_LEFT) || down(GAMEFUNC_TURN_RIGHT))
            g_ticInput.turnHeld += elapsed;
        else
            g_ticInput.turnHeld = 0;
        // The first 14 ticks of holding turn by 10 units for fine aiming; after that it is 30
        // walking or 60 running. Both keys together cancel out.
        const int64_t turn = g_ticInput.turnHeld <= 14 ? 10 * FIX_ONE : 2 * m.turnStep * FIX_ONE;
        if (down(GAMEFUNC_TURN_LEFT))
            m.t -= turn;
        if (down(GAMEFUNC_TURN_RIGHT))
            m.t += turn;
    }
    if (down(GAMEFUNC_STRAFE_LEFT) && !(lock & 4))
        m.s += m.keyStep;
    if (down(GAMEFUNC_STRAFE_RIGHT) && !(lock & 8))
        m.s -= m.keyStep;

    const bool gt = (GameFlags & GAMEBIT_GT) != 0;
    const int32_t special = ps ? Player_Extra(ps).specialMove : 0;
    if (!gt)
    {
        if (down(GAMEFUNC_MOVE_FORWARD) && !(lock & 1))
            m.f += m.keyStep;
        if (down(GAMEFUNC_MOVE_BACKWARD) && !(lock & 2))
            m.f -= m.keyStep;
    }
    else
    {
        // During these special moves the forward keys also push sideways, one way for an odd counter and the
        // other for an even one: both keys together cancel.
        const bool sideways = special >= 66 && special <= 87;
        // With an odd counter such as 67 a running forward key adds 80 to both f and s; with 66 it
        // takes 80 from s instead.
        const int64_t side = (special & 1) ? m.keyStep : -m.keyStep;
        if (down(GAMEFUNC_MOVE_FORWARD))
        {
            m.f += m.keyStep;
            if (sideways)
                m.s += side;
        }
        if (down(GAMEFUNC_MOVE_BACKWARD))
        {
            m.f -= m.keyStep;
            if (sideways)
                m.s -= side;
        }
    }

    // Several devices may add up: a running key and a full axis make 160 steps, cut to 90 here.
    // The limits also keep the later casts to 32 bits from losing anything.
    m.f = clamp64(m.f, -90, 90);
    m.s = clamp64(m.s, -90, 90);
    m.t = clamp64(m.t, -1024 * FIX_ONE, 1024 * FIX_ONE);
    m.h = clamp64(m.h, -256 * FIX_ONE, 256 * FIX_ONE);

    uint32_t bits = sharedBits();
    bits |= (uint32_t)down(GAMEFUNC_JUMP);
    bits |= crouchBit(ps) << 1;
    bits |= (uint32_t)down(GAMEFUNC_AIM_UP) << 3;
    bits |= (uint32_t)down(GAMEFUNC_AIM_DOWN) << 4;
    bits |= (uint32_t)m.run << 5;
    bits |= (uint32_t)down(GAMEFUNC_LOOK_LEFT) << 6;
    bits |= (uint32_t)down(GAMEFUNC_LOOK_RIGHT) << 7;
    bits |= (uint32_t)weaponRequest() << 8;
    bits |= (uint32_t)down(GAMEFUNC_LOOK_UP) << 13;
    bits |= (uint32_t)down(GAMEFUNC_LOOK_DOWN) << 14;
    bits |= (uint32_t)down(GAMEFUNC_MEDKIT) << 16;
    bits |= (uint32_t)down(GAMEFUNC_CENTER_VIEW) << 18;
    bits |= (uint32_t)down(GAMEFUNC_HOLSTER_WEAPON) << 19;
    bits |= (uint32_t)down(GAMEFUNC_QUICK_KICK) << 22;
    bits |= (uint32_t)g_ticInput.mouseAiming << 23;
    bits |= (uint32_t)down(GAMEFUNC_TURNAROUND) << 28;
    if (gt)
    {
        // Crouching wins over jumping when both are held.
        if (bits & 2)
            bits &= ~1u;
        // High counters of the special move force the look-left bit, and above 99 the look-down
        // bit too.
        if (special > 88)
            bits |= 1u << 6;
        if (special > 99)
            bits |= 1u << 14;
    }

    // Sideways movement or turning now selects in the inventory, left by bit 20 and right by bit
    // 27. The motion is zeroed so that the player does not move as well.
    if (down(GAMEFUNC_DPAD_SELECT))
    {
        if (m.s > 0 || m.t < 0)
            bits |= 1u << 20;
        if (m.s < 0 || m.t > 0)
            bits |= 1u << 27;
        m.f = m.s = m.t = 0;
    }
    // Forward and backward become aim up and aim down in the same way.
    if (down(GAMEFUNC_DPAD_AIMING))
    {
        if (m.f > 0)
            bits |= 1u << 3;
        if (m.f < 0)
            bits |= 1u << 4;
        m.f = 0;
    }

    // Taken after the two redirections, so motion zeroed there no longer counts, while a held key
    // still does. The turn bits come from the keys alone.
    uint8_t movement = 0;
    movement |= (down(GAMEFUNC_MOVE_FORWARD) || m.f > 0) ? 0x01 : 0;
    movement |= (down(GAMEFUNC_MOVE_BACKWARD) || m.f < 0) ? 0x02 : 0;
    movement |= (down(GAMEFUNC_STRAFE_LEFT) || m.s > 0) ? 0x04 : 0;
    movement |= (down(GAMEFUNC_STRAFE_RIGHT) || m.s < 0) ? 0x08 : 0;
    movement |= down(GAMEFUNC_TURN_LEFT) ? 0x10 : 0;
    movement |= down(GAMEFUNC_TURN_RIGHT) ? 0x20 : 0;

    InputRecord r = {};
    r.bits = bits;
    r.movement = movement;
    // Velocity, turning and horizon stay zero in the record here, while the action and movement
    // bits are still delivered.
    if (g_settings.mapMode && !g_settings.mapFollow)
    {
        // The map scrolls and turns instead of the player.
        g_settings.followSpeed = (int32_t)m.f;
        // The turning is rounded from 16.16 to whole units.
        g_settings.followTurn = (int32_t)((m.t + 0x8000) >> 16);
    }
    else
    {
        storeVelocity(&r, ps, m.f, m.s);
        r.turning = (int32_t)m.t;
        r.horizon = (int32_t)m.h;
    }
    g_localInput = r;
}

namespace
{

// The vehicles: the speed from the player record, steering keys through the steering counter.
void composeVehicleInput(int32_t player, bool motorcycle)
{
    PlayerState *ps = playerOf(player);
    if (blockedInput(ps))
        return;
    // True makes the strafe key ineffective, so the mouse's x keeps steering.
    Motion m = readMotion(ps, true);
    const int32_t elapsed = clockStep();
    const bool left = down(GAMEFUNC_TURN_LEFT), right = down(GAMEFUNC_TURN_RIGHT);
    // This range times the factor 32 of the rotation below stays within 16 bits: 120 gives 3840.
    const int64_t speed = clamp64(ps ? ps->vehicleSpeed : 0, -15, 120);

    if (left || right)
        g_ticInput.vehicleTurnHeld += elapsed;
    else
        g_ticInput.vehicleTurnHeld = 0;
    if (ps)
    {
        // Moves one step per tic towards the held side, up to 10 either way. With no key or both
        // keys it returns to zero step by step.
        int32_t steering = Player_Extra(ps).steering;
        if (left && !right)
            steering = steering > -10 ? steering - 1 : -10;
        else if (right && !left)
            steering = steering < 10 ? steering + 1 : 10;
        else
            steering += steering < 0 ? 1 : steering > 0 ? -1 : 0;
        Player_Extra(ps).steering = (int16_t)steering;
    }
    int64_t turn = 0;
    // Both keys held cancel each other, so only a single one turns.
    if (left != right)
    {
        // A nearly stopped vehicle and the first moments of holding steer gently.
        const bool gentle = g_ticInput.vehicleTurnHeld <= 14 || (speed > -4 && speed < 4);
        // At speed 50 after 20 ticks of holding, the step is 20 units, or 40 when running; at
        // speed 3 it stays 6 however long the key is held.
        const int64_t step = gentle ? 6 * FIX_ONE : m.run ? 40 * FIX_ONE : 20 * FIX_ONE;
        turn = left ? -step : step;
        // Only the turn from the keys is scaled by speedFactor; mouse and axis turning is added
        // unscaled below. Without a player the factor is 1.0.
        turn = fixedMul((int32_t)turn, ps ? Player_Extra(ps).speedFactor : FIX_ONE);
    }
    m.t = clamp64(m.t + turn, -1024 * FIX_ONE, 1024 * FIX_ONE);

    uint32_t bits = sharedBits();
    bits |= (uint32_t)down(GAMEFUNC_MOVE_FORWARD);
    bits |= (uint32_t)m.run << 1;
    bits |= (uint32_t)down(GAMEFUNC_MOVE_BACKWARD) << 3;
    bits |= (uint32_t)left << 4;
    bits |= (uint32_t)right << 6;
    // The mask covers bits 0 and 3, so a locked motorcycle loses forward and backward but can
    // still steer.
    if (motorcycle && ps && ps->vehicleInputLock)
        bits &= ~0x9u;

    InputRecord r = {};
    r.bits = bits;
    // The speed rotated by the angle alone: no sideways term and no push.
    int32_t c = 16384, sn = 0;
    angleSinCos(ps ? ps->angle : 0, &c, &sn);
    r.velocityX = (int16_t)((speed * c) >> 9);
    r.velocityY = (int16_t)((speed * sn) >> 9);
    r.turning = (int32_t)m.t;
    r.horizon = 0;
    g_localInput = r;
}

} // namespace

void Control_ComposeMotorcycleInput(int32_t player)
{
    composeVehicleInput(player, true);
}

void Control_ComposeBoatInput(int32_t player)
{
    composeVehicleInput(player, false);
}

void Control_ComposeLocalInput(int32_t player)
{
    const PlayerState *ps = playerOf(player);
    // The motorcycle is tested first and wins if both flags are set. A missing player goes to the
    // foot builder, which copes with null.
    if (ps && ps->onMotorcycle)
        Control_ComposeMotorcycleInput(player);
    else if (ps && ps->onBoat)
        Control_ComposeBoatInput(player);
    else
        Control_ComposeFootInput(player);
}
