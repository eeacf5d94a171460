// The control library on the headless platform: a clock the test moves, the stand-in devices cleared, every
// mapping and binding removed around each test.
#pragma once

#include "control.h"
#include "conscript.h"

#include "baselayer.h"
#include "osd.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern int32_t nullPlatformMouseButtons;
extern int32_t nullPlatformMouseMotion[2];

// The clock the library reads: the test moves it.
inline int32_t &controlTestClock()
{
    static int32_t clock = 0;
    return clock;
}
inline int32_t controlTestTime(void)
{
    return controlTestClock();
}

// A console command that marks a function for the current read, as the game-function commands do.
inline int32_t &controlTestRuns()
{
    static int32_t runs = 0;
    return runs;
}
inline int controlTestMarkFire(const OsdArgs *)
{
    controlTestRuns()++;
    controlAccumulators[5] = 1;
    return 0;
}

class ControlTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Control_Close();
        joystick = JoystickState{};
        for (int32_t &h : joystick.hats)
            h = -1;
        ASSERT_EQ(Control_Init(1, controlTestTime, 120), 0);
        controlTestClock() = 1000;
        controlTestRuns() = 0;
        osdAddCommand("test_fire", "marks Fire", controlTestMarkFire);
        Control_ClearAllMappings();
        for (int32_t f = 0; f < CONTROL_FUNCTIONS; f++)
            Control_ResetFunction(f, 0);
        memset(controlMouseTiming, 0, sizeof(controlMouseTiming));
        // The quotes the function keys and input builders show must exist, as the game script defines them.
        for (int32_t q = 0; q < 128; q++)
            if (Con_EnsureQuoteBuffer(q) == 0)
                snprintf(g_quotes[q], MAXQUOTELEN, "quote %d", (int)q);
        memset(controlJoystickTiming, 0, sizeof(controlJoystickTiming));
        memset(controlAxisDirection, 0, sizeof(controlAxisDirection));
        memset(controlAccumulators, 0, sizeof(controlAccumulators));
        controlFunctionMask = controlPreviousFunctionMask = 0;
        controlMouseEnabled = 1;
        controlJoystickEnabled = 0;
        controlMouseSmoothing = 0;
        controlInGame = 1;
        sensitivity = 1.0f;
        memset(keyStatus, 0, sizeof(keyStatus));
        nullPlatformMouseButtons = 0;
        nullPlatformMouseMotion[0] = nullPlatformMouseMotion[1] = 0;
    }
    void TearDown() override
    {
        Control_Close();
        controlInGame = 0;
        joystick = JoystickState{};
    }
    // A joystick of the given size with the hat centred.
    void attachJoystick(int32_t axes, int32_t buttons, int32_t hats)
    {
        joystick.axisCount = axes;
        joystick.buttonCount = buttons;
        joystick.hatCount = hats;
        Control_Reopen();
        controlJoystickEnabled = 1;
    }
    ControlInfo read()
    {
        ControlInfo info;
        Control_ReadInput(&info);
        return info;
    }
};

// Game functions held through key bindings, as the configuration binds keys to the game-function commands:
// key 128 + f runs "test_function f", which marks function f for the read.
inline int controlTestMarkFunction(const OsdArgs *args)
{
    if (args->count == 1)
    {
        const int32_t f = atoi(args->args[0]);
        if (f >= 0 && f < CONTROL_FUNCTIONS)
            controlAccumulators[f] = 1;
    }
    return 0;
}

class BoundControlTest : public ControlTest
{
  protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        osdAddCommand("test_function", "marks a function", controlTestMarkFunction);
        for (int32_t f = 0; f < CONTROL_FUNCTIONS; f++)
        {
            const std::string command = "test_function " + std::to_string(f);
            Control_AssignKeyCommand(128 + f, command.c_str(), 1, "");
        }
    }
    void hold(int32_t function, bool on = true) { keyStatus[128 + function] = on ? 1 : 0; }
    // The held keys' commands, then the read, as a pass of the game's loop does.
    ControlInfo read()
    {
        Control_RunKeyBinds();
        return ControlTest::read();
    }
    void releaseAll()
    {
        for (int32_t f = 0; f < CONTROL_FUNCTIONS; f++)
            hold(f, false);
    }
};
