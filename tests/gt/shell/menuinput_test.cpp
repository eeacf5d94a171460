// The menus' questions and clears over keys, mouse buttons, game functions and the joystick's hat.
#include "control_fixture.h"

#include "menuinput.h"
#include "menus.h"
#include "ticinput.h"

#include <vector>

namespace
{

// The kind decides what the value means: an index into keyStatus, a mask of mouse buttons, the
// number of a game function, or a hat angle in hundredths of a degree.
struct Input
{
    enum Kind
    {
        KEY,
        MOUSE,
        FUNCTION,
        HAT
    } kind;
    int32_t value;
};
Input K(int32_t code)
{
    return {Input::KEY, code};
}
Input M(int32_t bits)
{
    return {Input::MOUSE, bits};
}
Input F(int32_t function)
{
    return {Input::FUNCTION, function};
}
Input H(int32_t angle)
{
    return {Input::HAT, angle};
}

std::string describe(const Input &i)
{
    // The kind is the index into this array, so its order has to match the enum's.
    static const char *const kinds[] = {"key ", "mouse ", "function ", "hat "};
    return kinds[i.kind] + std::to_string(i.value);
}

class MenuInputTest : public BoundControlTest
{
  protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        attachJoystick(2, 4, 1);
        totalclock.ticks = 100000;
        // 1000 ticks is well past the 210 a click has to wait after the mouse time, so clicks and
        // Fire confirm unless a test moves this time.
        g_menuMouseTime = totalclock.ticks - 1000;
    }
    // A new input joins those already held, except that the hat has one angle and takes the new
    // one. The read() at the end passes the state on to the controls, so a test can ask its
    // question straight away.
    void press(const Input &i)
    {
        switch (i.kind)
        {
        case Input::KEY:
            keyStatus[i.value] = 1;
            break;
        case Input::MOUSE:
            nullPlatformMouseButtons |= i.value;
            break;
        case Input::FUNCTION:
            hold(i.value);
            break;
        case Input::HAT:
            joystick.hats[0] = i.value;
            break;
        }
        read();
    }
    void releaseEverything()
    {
        memset(keyStatus, 0, sizeof(keyStatus));
        nullPlatformMouseButtons = 0;
        // A centred hat is -1, because 0 is the angle for up.
        joystick.hats[0] = -1;
        joystick.buttons = 0;
        read();
    }
};

TEST_F(MenuInputTest, EachQuestionAndItsClear)
{
    // The off lists hold the near misses: inputs of the opposite direction, PgUp (201) for up, and
    // Tab (15) without Shift for left. Diagonals of the hat count too: 4500 answers up and 22500
    // answers down.
    const struct
    {
        const char *name;
        int32_t (*test)(void);
        void (*clear)(void);
        std::vector<Input> on, off;
    } questions[] = {
        {"up",
         MenuInput_Up,
         MenuInput_ClearUp,
         {K(200), K(72), M(0x10), F(0), H(0), H(4500)},
         {K(208), K(201), M(0x20), F(1), H(18000)}},
        {"down",
         MenuInput_Down,
         MenuInput_ClearDown,
         {K(208), K(80), M(0x20), F(1), H(18000), H(22500)},
         {K(200), K(209), M(0x10), F(0)}},
        {"left",
         MenuInput_Left,
         MenuInput_ClearLeft,
         {K(203), K(75), F(2), F(15), H(27000)},
         {K(15), K(205), F(3), M(0x04)}},
        {"right",
         MenuInput_Right,
         MenuInput_ClearRight,
         {K(205), K(77), K(15), F(3), F(16), M(0x04), H(9000)},
         {K(203), F(2), M(0x01)}},
        {"escape", MenuInput_Escape, MenuInput_ClearEscape, {K(1), M(0x02), F(10)}, {M(0x01), F(9), K(14)}},
        {"confirm",
         MenuInput_Confirm,
         MenuInput_ClearConfirm,
         {K(28), K(156), M(0x01), F(6), F(5)},
         {K(57), M(0x02), F(9)}},
    };
    for (const auto &q : questions)
    {
        for (const Input &i : q.on)
        {
            releaseEverything();
            EXPECT_FALSE(q.test()) << q.name << " with nothing pressed";
            press(i);
            EXPECT_TRUE(q.test()) << q.name << " by " << describe(i);
            q.clear();
            EXPECT_FALSE(q.test()) << q.name << " cleared, " << describe(i);
            // The mouse button, function or hat hasn't been let go here, so the clear has to keep
            // it silent through a fresh read and not just wipe the last state.
            read();
            EXPECT_FALSE(q.test()) << q.name << " still held after its clear, " << describe(i);
        }
        for (const Input &i : q.off)
        {
            releaseEverything();
            press(i);
            EXPECT_FALSE(q.test()) << q.name << " not by " << describe(i);
        }
    }
    releaseEverything();
    keyStatus[201] = 1;
    EXPECT_TRUE(MenuInput_Previous()) << "PgUp";
    releaseEverything();
    press(F(15));
    EXPECT_TRUE(MenuInput_Previous()) << "left counts as previous";
    releaseEverything();
    press(H(0));
    EXPECT_TRUE(MenuInput_Previous()) << "up counts as previous";
    releaseEverything();
    press(K(208));
    EXPECT_FALSE(MenuInput_Previous());
}

TEST_F(MenuInputTest, TabIsRightAndShiftTabLeft)
{
    // 0 is the run without Shift, and the check below keeps it from setting keyStatus[0]. 42 and
    // 54 are the two Shift keys, and either one turns Tab from right into left.
    for (int32_t shift : {0, 42, 54})
    {
        releaseEverything();
        keyStatus[15] = 1;
        if (shift)
            keyStatus[shift] = 1;
        EXPECT_EQ(MenuInput_Left(), shift ? 1 : 0) << "shift key " << shift;
        EXPECT_EQ(MenuInput_Right(), shift ? 0 : 1) << "shift key " << shift;
        (shift ? MenuInput_ClearLeft : MenuInput_ClearRight)();
        EXPECT_EQ(keyStatus[15], 0) << "both clears release Tab";
    }
    releaseEverything();
    keyStatus[209] = 1;
    MenuInput_ClearDown();
    EXPECT_EQ(keyStatus[209], 0) << "the down clear releases PgDn too";
}

TEST_F(MenuInputTest, MouseWindowKeepsClicksFromConfirming)
{
    // The limit is exact: 209 ticks after the mouse time a click or function 5 is still ignored,
    // and at 210 it confirms. Function 6 and the two keys don't wait. With -5 the mouse time is
    // 100005, ahead of the clock at 100000, and the click is ignored as well.
    const struct
    {
        int32_t sinceMouse;
        Input input;
        bool confirms;
    } cases[] = {
        {209, M(0x01), false}, {210, M(0x01), true}, {209, F(5), false}, {210, F(5), true},
        {0, F(6), true},       {0, K(28), true},     {0, K(156), true},  {-5, M(0x01), false},
    };
    for (const auto &c : cases)
    {
        releaseEverything();
        g_menuMouseTime = totalclock.ticks - c.sinceMouse;
        press(c.input);
        EXPECT_EQ(MenuInput_Confirm() != 0, c.confirms) << describe(c.input) << ", " << c.sinceMouse << " ticks";
    }
}

TEST_F(MenuInputTest, HeldFireConfirmsOnce)
{
    press(F(GAMEFUNC_FIRE));
    EXPECT_TRUE(MenuInput_Confirm());
    MenuInput_ClearConfirm();
    for (int32_t i = 0; i < 3; i++)
    {
        read();
        EXPECT_FALSE(MenuInput_Confirm()) << "read " << i << " while Fire stays held";
    }
    // The release has to be read before the next press, so that the controls see Fire up once and
    // take the press as a new one.
    hold(GAMEFUNC_FIRE, false);
    read();
    press(F(GAMEFUNC_FIRE));
    EXPECT_TRUE(MenuInput_Confirm()) << "pressed again";
}

TEST_F(MenuInputTest, AnythingPendingAndClearAll)
{
    const struct
    {
        const char *what;
        int32_t mouse, buttons, hat;
    } cases[] = {{"a mouse button", 0x20, 0, -1}, {"a joystick button", 0, 0x8, -1}, {"the hat", 0, 0, 9000}};
    releaseEverything();
    EXPECT_FALSE(MenuInput_AnyPending());
    for (const auto &c : cases)
    {
        // All three devices are set in each case, two of them to idle, so a true answer can come
        // from the named one alone. The keys are pressed after that check for the same reason.
        nullPlatformMouseButtons = c.mouse;
        joystick.buttons = c.buttons;
        joystick.hats[0] = c.hat;
        EXPECT_TRUE(MenuInput_AnyPending()) << c.what;
        keyStatus[0x1E] = keyStatus[0xCB] = 1;
        controlLastKey = 0x1E;
        MenuInput_ClearAll();
        // The hat is centred by hand before the second question, while the mouse and joystick
        // buttons are left to what the clear did.
        joystick.hats[0] = -1;
        EXPECT_FALSE(MenuInput_AnyPending()) << c.what << " cleared";
        EXPECT_EQ(keyStatus[0x1E] + keyStatus[0xCB], 0);
        EXPECT_EQ(controlLastKey, 0);
    }
    // The escape key's clear keeps the mouse.
    keyStatus[1] = 1;
    // Mouse button 0x02 also answers escape, so it shows the difference between the two clears:
    // the key's question goes false while the general one stays true.
    nullPlatformMouseButtons = 0x02;
    EXPECT_TRUE(MenuInput_EscapeKeyDown());
    MenuInput_ClearEscapeKey();
    EXPECT_FALSE(MenuInput_EscapeKeyDown());
    EXPECT_TRUE(MenuInput_Escape()) << "the right button still asks to escape";
}

} // namespace
