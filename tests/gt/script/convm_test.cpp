// The script VM's loop, branches, state calls, run flags and errors, and the per-actor run with its action frame
// and move step, on scripts compiled from text.
#include "convm_fixture.h"

#include "gametic.h"
#include "settings.h"

namespace
{

constexpr int ACTOR = 3000;

struct VmTest : VmWorld
{
    int player = -1;
    int actor = -1;

    // Compiles the body as the code of an enemy tile 3000 and places it with the player 4096 west of it.
    void run(const std::string &body, const std::string &before = "", int32_t gameFlags = 0x01)
    {
        const std::string text = before + "useractor 1 3000 50\n" + body + "\nenda\n";
        std::string out = compile(text, gameFlags);
        ASSERT_EQ(0, result) << out;
        player = addPlayer(0, 0, 1024, 4096, 0);
        actor = place(0, 5120, 4096, 0, ACTOR);
        spriteArray[actor].extra = 50;
    }
};

// Which commands run: debug prints its number, so the printed numbers trace the path through the code.
TEST_F(VmTest, BranchesBlocksAndReturnsTakeThePathOfTheCode)
{
    struct Case
    {
        const char *before;
        const char *body;
        const char *trace;
    } cases[] = {
        {"", "debug 1 debug 2", "1\n2\n"},
        {"", "ifcount 0 { debug 1 debug 2 } debug 3", "1\n2\n3\n"},
        {"", "ifcount 5 { debug 1 debug 2 } debug 3", "3\n"},
        {"", "ifcount 5 debug 1 else debug 2 debug 3", "2\n3\n"},
        {"", "ifcount 0 debug 1 else debug 2 debug 3", "1\n3\n"},
        {"", "ifcount 5 debug 1 else { debug 2 debug 4 } debug 3", "2\n4\n3\n"},
        // Both targets point at the else: the inner false condition runs the else-branch.
        {"", "ifcount 0 ifcount 5 debug 1 else debug 2 debug 3", "2\n3\n"},
        {"", "ifcount 0 ifcount 0 debug 1 else debug 2 debug 3", "1\n3\n"},
        {"", "ifcount 0 { ifcount 5 debug 1 else debug 2 } debug 3", "2\n3\n"},
        {"", "ifcount 5 nullop else debug 2 debug 3", "2\n3\n"},
        {"", "debug 1 break debug 2", "1\n"},
        {"state s debug 1 break debug 2 ends\n", "state s debug 3", "1\n3\n"},
        {"state s debug 1 ends\nstate t state s debug 2 state s ends\n", "state t debug 3", "1\n2\n1\n3\n"},
        {"", "ifcount 0 { ifcount 0 { debug 1 killit } debug 2 } debug 3", "1\n"},
        {"state s killit debug 1 ends\n", "state s debug 2", ""},
    };
    for (const Case &c : cases)
    {
        SetUp();
        run(c.body, c.before);
        cap.take();
        tic(actor);
        EXPECT_EQ(c.trace, cap.take()) << c.before << c.body;
    }
}

// killit deletes the sprite after the run, without its move step; the stomp target of the player is cleared.
TEST_F(VmTest, KillitDeletesWithoutMoving)
{
    run("move 1 ifcount 0 killit", "move FAST 400 0\n");
    g_actor[actor].scriptWord[1] = 0;
    g_playerState[0]->squishTarget = (int16_t)actor;
    tic(actor);
    EXPECT_EQ(SPRITE_FREE, spriteArray[actor].statnum);
    EXPECT_EQ(-1, g_playerState[0]->squishTarget);
}

// A false condition whose target names no code ends the code there, as the end of the code does; code running
// off its end does too. Neither hangs nor prints.
TEST_F(VmTest, NullTargetAndRunningOffTheEndEndTheCode)
{
    run("ifcount 5 debug 1 debug 2");
    const int32_t at = findOpcode(CON_IFCOUNT);
    ASSERT_GT(at, 0);
    g_script[at + 2] = 0;
    tic(actor);
    EXPECT_EQ("", cap.take());
    EXPECT_NE(SPRITE_FREE, spriteArray[actor].statnum);

    SetUp();
    run("debug 1");
    const int32_t enda = findOpcode(CON_ENDA);
    ASSERT_GT(enda, 0);
    g_script[enda] = Con_OpcodeWord(1, CON_NULLOP);
    tic(actor);
    EXPECT_EQ("1\n", cap.take());
}

// A state that calls itself, and a branch target turned backwards into a loop: each stops the actor for the tic
// with one message, and the actor runs again the next tic.
TEST_F(VmTest, RecursionAndRunawayCodeStopTheActorForTheTic)
{
    run("state s", "state s state s ends\n");
    tic(actor);
    std::string out = cap.take();
    EXPECT_NE(std::string::npos, out.find("nested too deep")) << out;
    EXPECT_EQ(1u, (unsigned)std::count(out.begin(), out.end(), '\n')) << out;
    EXPECT_NE(SPRITE_FREE, spriteArray[actor].statnum);
    EXPECT_EQ(4, g_vm.flags);

    SetUp();
    run("resetactioncount ifcount 5 debug 1 debug 2");
    const int32_t at = findOpcode(CON_IFCOUNT);
    const int32_t first = findOpcode(CON_RESETACTIONCOUNT);
    g_script[at + 2] = first;
    tic(actor);
    out = cap.take();
    EXPECT_NE(std::string::npos, out.find("too many commands")) << out.substr(0, 200);
    EXPECT_EQ(4, g_vm.flags & 4);
}

// Range errors print the line, the keyword and the value, skip the operands and go on.
TEST_F(VmTest, RangeErrorsPrintAndContinue)
{
    struct Case
    {
        const char *body;
        const char *message;
    } cases[] = {
        {"sound 4096", "Line 2, sound: invalid sound 4096\n"},
        {"soundonce -1", "Line 2, soundonce: invalid sound -1\n"},
        {"addammo 17 5", "Line 2, addammo: invalid weapon 17\n"},
        {"addweapon -1 5", "Line 2, addweapon: invalid weapon -1\n"},
        {"addinventory 5 1", "Line 2, addinventory: invalid inventory item 5\n"},
        {"ifpinventory -2 0 debug 9", "Line 2, ifpinventory: invalid inventory item -2\n"},
        {"quote 16384", "Line 2, quote: invalid quote 16384\n"},
        {"quote 9000", "Line 2, quote: invalid quote 9000\n"},
        {"cactor 30720", "Line 2, cactor: invalid tile 30720\n"},
        {"spawn -5", "Line 2, spawn: invalid tile -5\n"},
    };
    for (const Case &c : cases)
    {
        SetUp();
        run(c.body + std::string("\ndebug 1"));
        tic(actor);
        EXPECT_EQ(std::string(c.message) + "1\n", cap.take()) << c.body;
        EXPECT_EQ(ACTOR, spriteArray[actor].picnum);
    }
}

// The sector test of the run: any number outside the sectors deletes the sprite, an enemy counting as a kill.
TEST_F(VmTest, SpritesOutsideEverySectorAreDeleted)
{
    for (int16_t sector : {4096, 5000, -1})
    {
        SetUp();
        run("debug 1");
        spriteArray[actor].sectnum = sector;
        tic(actor);
        EXPECT_EQ("", cap.take());
        EXPECT_EQ(SPRITE_FREE, spriteArray[actor].statnum) << sector;
        EXPECT_EQ(1, g_playerState[0]->enemiesKilled) << sector;
    }
}

// Ids without a run-time command: quietly deleted in GT demo playback, otherwise the dump and the end.
TEST_F(VmTest, InvalidOpcodes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t id : {20, 39, (int32_t)CON_DEFINE, (int32_t)CON_IFPDRUNK, 148, 4095})
    {
        SetUp();
        run("debug 1", "", 0x40);
        g_script[findOpcode(CON_DEBUG)] = Con_OpcodeWord(2, id);
        g_settings.demoMode = 2;
        tic(actor);
        EXPECT_EQ(SPRITE_FREE, spriteArray[actor].statnum) << id;
        EXPECT_EQ("", cap.take());
    }
    SetUp();
    run("debug 1");
    g_script[findOpcode(CON_DEBUG)] = Con_OpcodeWord(2, 39);
    EXPECT_EXIT(tic(actor), ::testing::ExitedWithCode(1), "error has occurred in the game's script virtual machine");
}

// The action frame: the lotag counts the delay in steps of 4, the counter and offset advance, the offset wraps.
TEST_F(VmTest, ActionFrameAdvancesAndWraps)
{
    struct Case
    {
        const char *action;
        int tics;
        int count, offset, lotag;
    } cases[] = {
        {"action A 0 3 1 1 8", 1, 0, 0, 4},  {"action A 0 3 1 1 8", 3, 1, 1, 0}, {"action A 0 3 1 1 8", 9, 3, 0, 0},
        {"action A 0 3 1 -1 0", 3, 3, 0, 0}, {"action A 0 2 5 2 4", 4, 2, 0, 0}, {"action A 0 0 1 1 4", 2, 1, 0, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        run("ifcount 1000 action A", std::string(c.action) + "\n");
        int32_t a = -1;
        for (int32_t k = 0; k < g_labelCnt; k++)
            if (!strcmp(g_labelName[k], "A"))
                a = g_labelValue[k];
        ASSERT_GT(a, 0);
        g_actor[actor].scriptWord[4] = a;
        for (int k = 0; k < c.tics; k++)
            ConVM_StepActionFrame(actor, &g_actor[actor]);
        EXPECT_EQ(c.count, g_actor[actor].scriptWord[2]) << c.action << " x" << c.tics;
        EXPECT_EQ(c.offset, g_actor[actor].scriptWord[3]) << c.action << " x" << c.tics;
        EXPECT_EQ(c.lotag, spriteArray[actor].lotag) << c.action << " x" << c.tics;
    }
    // An action index past the script changes nothing.
    g_actor[actor].scriptWord[4] = g_scriptSize - 3;
    spriteArray[actor].lotag = 0;
    ConVM_StepActionFrame(actor, &g_actor[actor]);
    EXPECT_EQ(0, spriteArray[actor].lotag);
}

// Facing the player turns by a quarter of the difference, except small counter-clockwise differences.
TEST_F(VmTest, FacingThePlayerLeavesOutSmallCounterClockwiseTurns)
{
    struct Case
    {
        int16_t angle;
        int16_t expected;
    } cases[] = {
        // The player is due west (angle 1024) of the actor.
        {1024, 1024}, {1028, 1028}, {1052, 1052}, {1060, 1051}, {1000, 1006}, {1020, 1021}, {0, 256},
    };
    for (const Case &c : cases)
    {
        SetUp();
        run("ifcount 1000 nullop else nullop", "move STILL 0 0\n");
        spriteArray[actor].ang = c.angle;
        spriteArray[actor].hitag = 1;
        g_actor[actor].scriptWord[1] = 0;
        tic(actor);
        EXPECT_EQ(c.expected, spriteArray[actor].ang) << c.angle;
    }
}

// A bad move index is cleared once with its message; the actor does not move that tic.
TEST_F(VmTest, BadMoveIndexIsClearedOnce)
{
    run("resetactioncount");
    g_actor[actor].scriptWord[1] = g_scriptSize - 1;
    spriteArray[actor].hitag = 2;
    spriteArray[actor].velx = 300;
    tic(actor);
    EXPECT_EQ("^10^S0clearing bad moveptr for actor " + std::to_string(actor) + " (3000)\n", cap.take());
    EXPECT_EQ(0, g_actor[actor].scriptWord[1]);
    EXPECT_EQ(5120, spriteArray[actor].x);
    tic(actor);
    EXPECT_EQ("", cap.take());
}

// Far from the player an actor moves in bursts: every second tic at double speed when it is off its floor or in
// an easy single-player game, else every fourth tic at four times the speed.
TEST_F(VmTest, FarActorsMoveInBursts)
{
    struct Case
    {
        int skill;
        bool offFloor;
        int every;
        int factor;
    } cases[] = {{2, false, 4, 4}, {1, false, 2, 2}, {2, true, 2, 2}};
    for (const Case &c : cases)
    {
        SetUp();
        run("resetactioncount", "move RUN 100 0\n");
        int32_t m = -1;
        for (int32_t k = 0; k < g_labelCnt; k++)
            if (!strcmp(g_labelName[k], "RUN"))
                m = g_labelValue[k];
        g_settings.skill = c.skill;
        Sprite &s = spriteArray[actor];
        s.ang = 512; // south, away from the player
        s.hitag = 2; // ease the velocity to the move's
        s.velx = 100;
        g_actor[actor].scriptWord[1] = m;
        if (c.offFloor)
            g_actor[actor].floorZ = 256;
        std::vector<int32_t> steps;
        int32_t y = s.y;
        for (int k = 0; k < 8; k++)
        {
            tic(actor);
            steps.push_back(s.y - y);
            y = s.y;
        }
        std::vector<int32_t> expected;
        for (int k = 1; k <= 8; k++)
            expected.push_back(k % c.every == 0 ? 50 * c.factor : 0); // the clipped move goes half the change
        EXPECT_EQ(expected, steps) << "skill " << c.skill << (c.offFloor ? " off the floor" : "");
    }
}

// Near the player a big actor backs off toward the player's side and slows the player.
TEST_F(VmTest, NearActorsBackOffAndSlowThePlayer)
{
    run("resetactioncount", "move RUN 100 0\n");
    Sprite &s = spriteArray[actor];
    s.x = 1024 + 700;
    g_actor[actor].prevX = s.x;
    s.hitag = 2;
    s.velx = 100;
    g_actor[actor].scriptWord[1] = 3; // any move record: velocities 0 from the header words
    PlayerState &ps = *g_playerState[0];
    ps.velocity[0] = 65536;
    ps.runSpeed = 8192 + 32768;
    int32_t d = 0;
    Actor_NearestPlayer(actor, &d);
    ASSERT_LE(d, 959);
    ConVM_RunActor(actor, 0, d);
    EXPECT_EQ(32768, ps.velocity[0]);
    // The back-off speed is distance - 1024: negative, so away from the player, who is to the west.
    EXPECT_GT(s.x, 1024 + 700);
}

// The sleep step: an awake actor counts its sleep time down and goes to sleep at 1; big enemies never do.
TEST_F(VmTest, SleepCountsDownToTheSleepingList)
{
    run("resetactioncount");
    g_actor[actor].sleepTimer = 2;
    tic(actor);
    EXPECT_EQ(1, g_actor[actor].sleepTimer);
    EXPECT_EQ(1, spriteArray[actor].statnum);
    tic(actor);
    EXPECT_EQ(2, spriteArray[actor].statnum);

    SetUp();
    run("resetactioncount");
    spriteArray[actor].xsize = 61;
    g_actor[actor].sleepTimer = 1;
    tic(actor);
    EXPECT_EQ(1, spriteArray[actor].statnum);
}

// Seeking the player: a small random turn in the first two tics of every 32 (undone when the way ahead is short),
// a straight turn to the goal in tics 19 to 25, nothing between; the seeker takes the player as its owner.
TEST_F(VmTest, SeekTurnsByTheCounter)
{
    const uint32_t r = seedAfter(17, 1) >> 16;
    const int16_t turned = (int16_t)(1000 + 128 - (int32_t)(r & 256));
    struct Case
    {
        int32_t counterBefore;
        int16_t angle;
        int32_t front;
        int16_t expected;
        int draws;
    } cases[] = {
        {0, 1000, 4096, turned, 1}, {32, 1000, 4096, turned, 1}, {0, 1000, 843, 1000, 1},
        {19, 1000, 4096, 1024, 0},  {4, 1000, 4096, 1000, 0},    {0, 0, 4096, 0, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        run("resetactioncount", "move RUN 100 0\n");
        Sprite &sp = spriteArray[actor];
        sp.ang = c.angle;
        sp.hitag = 0x200;
        sp.velx = 100;
        g_actor[actor].scriptWord[0] = c.counterBefore;
        g_actor[actor].scriptWord[1] = 3; // the move record RUN, the first compiled words
        g_actor[actor].lastSeenX = 1024;
        g_actor[actor].lastSeenY = 4096;
        ServiceLog::frontDistance = c.front;
        tic(actor);
        EXPECT_EQ(c.expected, sp.ang) << "counter " << c.counterBefore + 1 << " from angle " << c.angle;
        EXPECT_EQ(seedAfter(17, c.draws), g_randomSeed) << "counter " << c.counterBefore + 1;
        EXPECT_EQ(player, sp.owner);
    }
}

// The HT move flags: turning away from the player, the chase angle of flag 0x4000, and the jump kicks of RABBIT.
TEST_F(VmTest, HtMoveFlags)
{
    run("resetactioncount", "move RUN 100 0\n", 0xC0);
    Sprite &sp = spriteArray[actor];
    sp.ang = 100;
    sp.hitag = (int16_t)0x8000;
    tic(actor);
    EXPECT_EQ(100 - 32, sp.ang) << "the player is due west: away is east, angle 0";

    SetUp();
    run("resetactioncount", "move RUN 100 0\n", 0xC0);
    g_htChaseAngle = 700;
    spriteArray[actor].hitag = 0x4000;
    g_actor[actor].scriptWord[1] = 3;
    tic(actor);
    EXPECT_EQ(700, spriteArray[actor].ang);
    g_htChaseAngle = 0;

    SetUp();
    run("resetactioncount", "move RUN 100 0\n", 0xC0);
    ASSERT_NE(0, RABBIT);
    spriteArray[actor].picnum = (int16_t)RABBIT;
    g_tile[RABBIT] = g_tile[ACTOR];
    spriteArray[actor].hitag = 0x100;
    tic(actor);
    // Counter 1: the kick is sin(16 + 512) / 30.
    EXPECT_EQ(-(SineTable[528] / 30), spriteArray[actor].velz);
}

} // namespace
