// The per-tic input from scripted SDL events on the real platform layer under SDL's dummy driver.
#include "../../platform/platform_fixture.h"

#include "control.h"
#include "gamestate.h"
#include "menuinput.h"
#include "menus.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "settings.h"
#include "tables.h"
#include "ticinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Sends made-up SDL events through the real event pump and checks what the game and the menus make
// of them. A pushed event takes effect at the next sysProcessEvents; for the game,
// Net_GatherTicInput then builds the tic's record, which is compared byte by byte in g_localInput
// and in the queue. Time moves only where a test changes totalclock. Both tests work on global
// state, and both send the focus and enter events before starting the mouse.
int32_t clockNow(void)
{
    return totalclock.ticks;
}

// The engine clock stands still: the script alone moves totalclock, however long a loaded machine takes.
uint64_t frozenNanoseconds(void)
{
    return 1000000000ull;
}
const TimerSources frozenClock = {frozenNanoseconds, nullptr, 0};

// Stands in for the game's own key commands: a bound key runs "test_function N", which marks
// function N as active. The mask keeps the index between 0 and 63, and a call without exactly one
// argument marks nothing.
int markFunction(const OsdArgs *args)
{
    if (args->count == 1)
        controlAccumulators[atoi(args->args[0]) & 63] = 1;
    return 0;
}

// SDL copies the event into its queue, so a local variable is enough here and in the helpers
// below.
void pushKey(SDL_Scancode sc, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
}

void pushWindowEvent(uint8_t event)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

void pushMotion(int32_t dx)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    SDL_PushEvent(&e);
}

// Turns the raw record into text, so a failed comparison shows which byte differs. Each byte takes
// two digits and a space, which with the terminator fills the four characters of t.
std::string hex(const InputRecord &r)
{
    const uint8_t *b = (const uint8_t *)&r;
    std::string s;
    char t[4];
    for (size_t i = 0; i < sizeof(r); i++)
    {
        snprintf(t, sizeof(t), "%02x ", b[i]);
        s += t;
    }
    return s;
}

// The kind decides what value means: a scancode for keys, a horizontal distance for motion, the
// new setting for a pause. A pause is no SDL event and is written straight to g_settings.
struct Event
{
    enum Kind
    {
        KEY_DOWN,
        KEY_UP,
        MOTION,
        PAUSE
    } kind;
    int32_t value;
};

// One step of the script. An empty event list is a step of its own: keys pressed earlier stay held
// and go on acting.
struct Tic
{
    std::vector<Event> events;
    const char *bytes; // the record's 20 bytes
};

TEST(TicInputFromSdlEvents, ScriptedTicsGiveExactRecords)
{
    platformStart();
    timerSetSources(&frozenClock);
    engineBuildTables();
    Control_Close();
    ASSERT_EQ(Control_Init(1, clockNow, 120), 0);
    controlMouseEnabled = 1;
    controlInGame = 1;
    sensitivity = 1.0f;
    // Leaves just the four keys bound below, so no default binding can add to a record.
    Control_ClearAllMappings();
    osdAddCommand("test_function", "marks a function", markFunction);
    const struct
    {
        SDL_Scancode sdl;
        uint8_t engine;
        int32_t function;
    } keys[] = {{SDL_SCANCODE_LEFT, 203, GAMEFUNC_TURN_LEFT},
                {SDL_SCANCODE_3, 4, GAMEFUNC_WEAPON_1 + 2},
                {SDL_SCANCODE_7, 8, GAMEFUNC_WEAPON_1 + 6},
                {SDL_SCANCODE_LALT, 56, GAMEFUNC_STRAFE}};
    for (const auto &k : keys)
    {
        // Keys are bound by engine code but pushed by SDL scancode, so a wrong translation is
        // caught here and not as a puzzling record later.
        ASSERT_EQ(inputKeyTranslation[k.sdl], k.engine) << "the platform's key map";
        Control_AssignKeyCommand(k.engine, ("test_function " + std::to_string(k.function)).c_str(), 1, "");
    }
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_ENTER);
    sysProcessEvents();
    inputMouseStart();
    mouse.captured = 1; // the dummy driver refuses relative mode; stand in for a granted capture

    g_myPlayer = 0;
    Player_Allocate(0);
    *g_player[0].ps = PlayerState{};
    g_player[0].ps->sector = -1;
    g_ticInput = TicInputState{};
    g_settings.in_aimmode = 1;
    g_settings.pause = 0;
    totalclock.ticks = 4000;
    // Makes the first tic measure 4 clock ticks. The cleared state would hold 0 and make it 4000,
    // far past the point where turning speeds up.
    g_ticInput.lastClock = totalclock.ticks;
    g_buildLocalInput = Control_ComposeLocalInput;

    // Numbers are little-endian. Bytes 8 to 11 hold the turn in 16.16 fixed point: 00 00 f6 ff is
    // -10. At 4 ticks a tic, the left key is held for 4, 8 and 12 ticks, then 16, past 14, so the
    // fourth record has e2 ff, -30. For strafing, 25 mouse steps count as 100: 100 / 8 is 12 with
    // 4 left, stored as 12 * 32 = 384, or 80 01; then 104 / 8 is 13, stored as 416, or a0 01.
    const Tic script[] = {
        // Turning left: 10.0 for the first 14 clock ticks, then 30.0.
        {{{Event::KEY_DOWN, SDL_SCANCODE_LEFT}}, "00 00 00 00 00 00 00 00 00 00 f6 ff 00 00 00 00 10 00 00 00 "},
        {{}, "00 00 00 00 00 00 00 00 00 00 f6 ff 00 00 00 00 10 00 00 00 "},
        {{}, "00 00 00 00 00 00 00 00 00 00 f6 ff 00 00 00 00 10 00 00 00 "},
        {{}, "00 00 00 00 00 00 00 00 00 00 e2 ff 00 00 00 00 10 00 00 00 "},
        // Weapons 3 and 7 together ask for 7.
        {{{Event::KEY_UP, SDL_SCANCODE_LEFT}, {Event::KEY_DOWN, SDL_SCANCODE_3}, {Event::KEY_DOWN, SDL_SCANCODE_7}},
         "00 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "},
        // Strafing with the mouse: 100 units give -12 sideways and keep 4, the next 100 make 104.
        {{{Event::KEY_UP, SDL_SCANCODE_3},
          {Event::KEY_UP, SDL_SCANCODE_7},
          {Event::KEY_DOWN, SDL_SCANCODE_LALT},
          {Event::MOTION, 25}},
         "00 00 00 00 00 00 80 01 00 00 00 00 00 00 00 00 08 00 00 00 "},
        {{{Event::MOTION, 25}}, "00 00 00 00 00 00 a0 01 00 00 00 00 00 00 00 00 08 00 00 00 "},
        // Without Strafe the mouse turns: -100 / 32 units.
        {{{Event::KEY_UP, SDL_SCANCODE_LALT}, {Event::MOTION, -25}},
         "00 00 00 00 00 00 00 00 00 e0 fc ff 00 00 00 00 00 00 00 00 "},
        // A paused game blocks the record.
        {{{Event::PAUSE, 1}, {Event::KEY_DOWN, SDL_SCANCODE_LEFT}},
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00 00 00 "},
    };
    int n = 0;
    for (const Tic &t : script)
    {
        for (const Event &e : t.events)
        {
            if (e.kind == Event::KEY_DOWN || e.kind == Event::KEY_UP)
                pushKey((SDL_Scancode)e.value, e.kind == Event::KEY_DOWN);
            else if (e.kind == Event::MOTION)
                pushMotion(e.value);
            else
                g_settings.pause = (int16_t)e.value;
        }
        // The order matters: events first, so this tic sees them, then the clock, then the record
        // that depends on both.
        sysProcessEvents();
        totalclock.ticks += 4;
        Net_GatherTicInput();
        EXPECT_EQ(hex(g_localInput), t.bytes) << "tic " << n;
        // The end index points behind the newest record, so that record is one back; the mask
        // wraps index -1 round to the queue's last slot.
        const InputRecord &stored = g_inputFifo[(g_player[0].inputFifoEnd - 1) & (INPUT_FIFO_TICS - 1)][0];
        EXPECT_EQ(hex(stored), t.bytes) << "the queue holds the tic's record, tic " << n;
        n++;
    }
    g_settings.pause = 0;
    // The last script row leaves this key pressed. It is released and the event processed while
    // the controls are still open, so no held key passes to a later test.
    pushKey(SDL_SCANCODE_LEFT, false);
    sysProcessEvents();
    Control_Close();
    controlInGame = 0;
    g_buildLocalInput = nullptr;
}

// The menus read the filtered mouse bits: nothing while the console captures input.
TEST(MenuInputFromSdlEvents, MouseButtonsDoNotReachMenusUnderTheConsole)
{
    platformStart();
    timerSetSources(&frozenClock);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_ENTER);
    sysProcessEvents();
    inputMouseStart();
    g_menuMouseTime = totalclock.ticks - 1000;
    const struct
    {
        uint8_t button;
        int32_t (*question)(void);
        const char *name;
    } cases[] = {{SDL_BUTTON_LEFT, MenuInput_Confirm, "confirm"},
                 {SDL_BUTTON_RIGHT, MenuInput_Escape, "escape"},
                 {SDL_BUTTON_MIDDLE, MenuInput_Right, "right"}};
    for (const auto &c : cases)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = c.button;
        e.button.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        sysProcessEvents();
        EXPECT_TRUE(c.question()) << c.name;
        // Still true after the question above, so asking does not use up the click.
        EXPECT_TRUE(MenuInput_AnyPending()) << c.name;
        osdShowConsole(1);
        ASSERT_TRUE(osdCapturesInput());
        // The button has not been released, so the false answers come from the console's filter
        // alone.
        EXPECT_FALSE(c.question()) << c.name << " under the console";
        EXPECT_FALSE(MenuInput_AnyPending()) << c.name << " under the console";
        osdShowConsole(0);
        // The console is closed before the clear, so the next false answer is owed to the clear
        // and not to the filter.
        MenuInput_ClearAll();
        EXPECT_FALSE(c.question()) << c.name << " after clearing the raw bits";
        // The same event is sent again as a release, so the next case starts with no button held.
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        sysProcessEvents();
    }

    // A typed character waits until a clear empties the queue.
    SDL_Event text = {};
    // No key press goes with the text, so the queue of typed characters alone can make the menus
    // report something pending.
    text.type = SDL_TEXTINPUT;
    snprintf(text.text.text, sizeof(text.text.text), "a");
    SDL_PushEvent(&text);
    sysProcessEvents();
    EXPECT_TRUE(MenuInput_AnyPending()) << "a typed character";
    MenuInput_ClearEscapeKey();
    EXPECT_FALSE(MenuInput_AnyPending()) << "the escape key's clear empties the queue";
}

} // namespace
