// The script conditions: one table of truth and generator draws, then the conditions with effects of their own.
#include "convm_fixture.h"

#include "settings.h"
#include "tilelabels.h"

#include <functional>

namespace
{

// The useractor line in build repeats this tile number as text, and rows such as ifactor 3000
// depend on it as well.
constexpr int ACTOR = 3000;
// Labels every condition script has.
const char *const RECORDS = "action A1 0 1 1 1 1\nmove M1 100 0\nai AI1 A1 M1 0\n";

// Compiles one condition into the code of an actor and places it near a player. The condition's
// answer is read from the printed output.
struct CondTest : VmWorld
{
    int player = -1;
    int actor = -1;

    // The condition's branch prints 1 when it holds and 0 when not.
    void build(const std::string &condition, int32_t gameFlags = 0x01)
    {
        // Both branches print, so a script that stopped early shows up as empty output and can't
        // pass for a false condition.
        const std::string text =
            std::string(RECORDS) + "useractor 1 3000 50\n" + condition + " debug 1 else debug 0\nenda\n";
        std::string out = compile(text, gameFlags);
        ASSERT_EQ(0, result) << out;
        player = addPlayer(0, 0, 1024, 4096, 0);
        actor = place(0, 5120, 4096, 0, ACTOR);
        // The strength rows bracket this value: ifactorhealthg 49 holds and ifactorhealthg 50 does
        // not.
        spriteArray[actor].extra = 50;
        cap.take();
    }
    // Returns the compiled value of a label, for setups that put the actor into a given action,
    // move or ai; -1 means the name was not found.
    static int32_t label(const char *name)
    {
        for (int32_t k = 0; k < g_labelCnt; k++)
            if (!strcmp(g_labelName[k], name))
                return g_labelValue[k];
        return -1;
    }
    // The seed whose next draw gives the new seed wanted.
    static uint32_t seedBefore(uint32_t wanted)
    {
        // A draw turns seed s into s * 27584621 + 1 modulo 2 to the 32, so going back needs the
        // inverse of the multiplier. An odd number is its own inverse in the lowest 3 bits, and
        // each pass of the loop doubles the correct bits: 3, 6, 12, 24, 48. Five passes are more
        // than enough, and unsigned overflow does the modulo.
        uint32_t inverse = 27584621u;
        for (int k = 0; k < 5; k++)
            inverse *= 2u - 27584621u * inverse;
        // Undoes the draw in reverse order: first the added 1, then the multiplication.
        return (wanted - 1u) * inverse;
    }
    Sprite &s() { return spriteArray[actor]; }
    ActorData &a() { return g_actor[actor]; }
    PlayerState &ps() { return *g_playerState[0]; }
};

using Setup = std::function<void(CondTest &)>;

// One condition with its preparation, the answer it must give and the number of draws it must
// take, which counts for false answers too.
struct Row
{
    const char *condition;
    Setup setup;
    bool truth;
    int draws;
    int32_t gameFlags;
};

const Setup none = [](CondTest &) {};

TEST_F(CondTest, TruthAndDrawsOfEveryCondition)
{
    // The ifrnd rows fix the exact limit: the condition holds when the top byte of the new seed is
    // at least 255 minus the operand. For 128 that is 127, so 0x7F000000 holds and 0x7EFFFFFF does
    // not. Even ifrnd 0 can hold, with a top byte of 255.
    const Row rows[] = {
        // Script state and timers.
        {"ifai AI1", [](CondTest &t) { t.a().scriptWord[5] = label("AI1"); }, true, 0, 1},
        {"ifai AI1", none, false, 0, 1},
        {"ifaction A1", [](CondTest &t) { t.a().scriptWord[4] = label("A1"); }, true, 0, 1},
        {"ifactioncount 2", [](CondTest &t) { t.a().scriptWord[2] = 2; }, true, 0, 1},
        {"ifactioncount 2", [](CondTest &t) { t.a().scriptWord[2] = 1; }, false, 0, 1},
        {"ifmove M1", [](CondTest &t) { t.a().scriptWord[1] = label("M1"); }, true, 0, 1},
        {"ifmove 0", none, true, 0, 1},
        {"ifcount 3", [](CondTest &t) { t.a().scriptWord[0] = 3; }, true, 0, 1},
        {"ifcount 3", [](CondTest &t) { t.a().scriptWord[0] = 2; }, false, 0, 1},
        {"ifrnd 255", none, true, 1, 1},
        {"ifrnd 0", [](CondTest &) { g_randomSeed = seedBefore(0xFE000000u); }, false, 1, 1},
        {"ifrnd 0", [](CondTest &) { g_randomSeed = seedBefore(0xFF000000u); }, true, 1, 1},
        {"ifrnd 128", [](CondTest &) { g_randomSeed = seedBefore(0x7F000000u); }, true, 1, 1},
        {"ifrnd 128", [](CondTest &) { g_randomSeed = seedBefore(0x7EFFFFFFu); }, false, 1, 1},
        {"ifactornotstayput", none, true, 0, 1},
        {"ifactornotstayput", [](CondTest &t) { t.a().stayPutSector = 0; }, false, 0, 1},
        // The sprite.
        {"ifactor 3000", none, true, 0, 1},
        {"ifactor 3001", none, false, 0, 1},
        {"ifspritepal 5", [](CondTest &t) { t.s().palnum = 5; }, true, 0, 1},
        {"ifstrength 50", none, true, 0, 1},
        {"ifstrength 49", none, false, 0, 1},
        {"ifactorhealthg 49", none, true, 0, 1},
        {"ifactorhealthg 50", none, false, 0, 1},
        {"ifactorhealthl 51", none, true, 0, 1},
        {"ifactorhealthl 65586", none, false, 0, 1}, // the low 16 bits: 65586 compares as 50
        {"ifdead", [](CondTest &t) { t.s().extra = -1; }, true, 0, 1},
        {"ifdead", [](CondTest &t) { t.s().extra = 0; }, false, 0, 1},
        {"ifwasweapon 10", [](CondTest &t) { t.a().hitTile = 10; }, true, 0, 1},
        {"ifspawnedby 10", [](CondTest &t) { t.a().hitTile = 10; }, true, 0, 1},
        {"ifspawnedby 10", none, false, 0, 1},
        {"ifsizedown", [](CondTest &t) { t.s().xsize = 6; }, true, 0, 1},
        {"ifsizedown", [](CondTest &t) { t.s().xsize = 7; }, false, 0, 1},
        {"ifnotmoving", [](CondTest &t) { t.a().moveResult = (int16_t)(0x8000 + 3); }, true, 0, 1},
        {"ifnotmoving", [](CondTest &t) { t.a().moveResult = (int16_t)(0xC000 + 3); }, true, 0, 1},
        {"ifnotmoving", [](CondTest &t) { t.a().moveResult = 0x4000; }, false, 0, 1},
        {"ifhitweapon", none, false, 0, 1},
        {"ifbulletnear", none, false, 0, 1},
        {"ifrespawn", [](CondTest &) { g_settings.respawnMonsters = 1; }, true, 0, 1},
        {"ifrespawn", [](CondTest &) { g_settings.respawnItems = 1; }, false, 0, 1},
        {"ifhittruck", [](CondTest &t) { g_spriteSpecialHit[t.actor] = 1; }, true, 0, 1},
        {"iftipcow", [](CondTest &t) { g_spriteSpecialHit[t.actor] = 2; }, false, 0, 1},
        {"ifnosounds", none, true, 0, 1},
        {"ifnosounds",
         [](CondTest &t) {
             // A sound playing on this actor is enough to make ifnosounds fail, whatever its
             // number.
             ServiceLog::playing().push_back({t.actor, 9});
         },
         false, 0, 1},
        {"ifsoundid 7",
         [](CondTest &t)
         {
             // The angle is the index into the ambient sound tables. An index of 64, as in the
             // next row, is out of range and makes the condition false.
             t.s().ang = 3;
             g_ambientSoundNumbers[3] = 7;
         },
         true, 0, 1},
        {"ifsoundid 0", [](CondTest &t) { t.s().ang = 64; }, false, 0, 1},
        {"ifsounddist 0",
         [](CondTest &t)
         {
             t.s().ang = 3;
             // The same distance of 30000 is tested by two rows with opposite answers: operand 0
             // holds for it and operand 1 does not.
             g_ambientSoundDistances[3] = 30000;
         },
         true, 0, 1},
        {"ifsounddist 1",
         [](CondTest &t)
         {
             t.s().ang = 3;
             g_ambientSoundDistances[3] = 30000;
         },
         false, 0, 1},
        {"ifsounddist 2", none, false, 0, 1},
        // Space and sectors.
        {"ifinwater", [](CondTest &) { sectorArray[0].lotag = 2; }, true, 0, 1},
        {"ifinwater", none, false, 0, 1},
        {"ifonwater", [](CondTest &) { sectorArray[0].lotag = 1; }, true, 0, 1},
        {"ifonwater",
         [](CondTest &t)
         {
             sectorArray[0].lotag = 1;
             // The sector tag alone isn't enough for ifonwater: the actor must also be close to
             // the surface, and at -8192 it is too high above the floor at 0.
             t.s().z = -8192;
         },
         false, 0, 1},
        {"ifoutside", [](CondTest &) { sectorArray[0].ceilingflags |= 1; }, true, 0, 1},
        {"ifinspace",
         [](CondTest &)
         {
             // Three things must agree for ifinspace: ceiling flag bit 1, the MOONSKY1 tile and
             // ceiling palette 0. The next row changes just the palette and the answer turns
             // false.
             sectorArray[0].ceilingflags |= 1;
             sectorArray[0].ceilingpicnum = (int16_t)MOONSKY1;
         },
         true, 0, 1},
        {"ifinspace",
         [](CondTest &)
         {
             sectorArray[0].ceilingflags |= 1;
             sectorArray[0].ceilingpicnum = (int16_t)MOONSKY1;
             sectorArray[0].ceilingpalnum = 1;
         },
         false, 0, 1},
        {"ifinouterspace",
         [](CondTest &)
         {
             // Outer space is decided by the floor and not by the ceiling. In the rows that
             // follow, heights count in steps of 256: for iffloordistl 4 the limit is 1024 and
             // still holds, 1025 does not. The limit of ifgapzl is strict: a gap of 2304 is 9
             // steps and holds for 10, a gap of 2560 does not.
             sectorArray[0].floorflags |= 1;
             sectorArray[0].floorpicnum = (int16_t)BIGORBIT1;
         },
         true, 0, 1},
        {"iffloordistl 4", [](CondTest &t) { t.s().z = -1024; }, true, 0, 1},
        {"iffloordistl 4", [](CondTest &t) { t.s().z = -1025; }, false, 0, 1},
        {"ifceilingdistl 4", [](CondTest &t) { t.s().z = -32768 + 1024; }, true, 0, 1},
        {"ifceilingdistl 4", none, false, 0, 1},
        {"ifgapzl 10", [](CondTest &t) { t.a().ceilingZ = -2304; }, true, 0, 1},
        {"ifgapzl 10", [](CondTest &t) { t.a().ceilingZ = -2560; }, false, 0, 1},
        {"ifawayfromwall", none, true, 0, 1},
        {"ifawayfromwall", [](CondTest &t) { t.s().y = 100; }, false, 0, 1},
        {"ifsquished", none, false, 0, 1},
        {"ifsquished", [](CondTest &) { sectorArray[0].ceilingz = -3071; }, true, 0, 1},
        {"ifsquished", [](CondTest &) { sectorArray[0].ceilingz = -3071; }, false, 0, 0x40},
        {"ifsquished",
         [](CondTest &t)
         {
             // A gap of 8000 is far above the 3071 used in the rows before, but an actor with
             // palette 1 counts as squished at that height already.
             sectorArray[0].ceilingz = -8000;
             t.s().palnum = 1;
         },
         true, 0, 1},
        // The player: the actor stands 4096 east of it, at a distance of 4256.
        {"ifpdistl 4257", none, true, 0, 1},
        {"ifpdistl 4256", none, false, 0, 1},
        {"ifpdistg 4255", none, true, 0, 1},
        {"ifphealthl 101", none, true, 0, 1},
        {"ifphealthl 100", none, false, 0, 1},
        {"ifpinventory 1 0", none, true, 0, 1},
        {"ifpinventory 1 0", [](CondTest &t) { t.ps().inventoryAmount[1] = 100; }, false, 0, 1},
        {"ifpinventory 2 5", [](CondTest &t) { t.ps().inventoryAmount[2] = 5; }, false, 0, 1},
        {"ifpinventory 10 5", [](CondTest &t) { t.ps().inventoryAmount[10] = 4; }, true, 0, 1},
        {"ifpinventory 6 0", [](CondTest &t) { t.ps().keyBits = 1; }, true, 0, 1},
        {"ifpinventory 6 0",
         [](CondTest &t)
         {
             // For slot 6 the condition asks whether the player has the key that the actor's
             // palette stands for. Bit 1 satisfies the actor as placed in the row above, while
             // palette 21 wants bit 2, the one addinventory gives for it.
             t.ps().keyBits = 1;
             t.s().palnum = 21;
         },
         false, 0, 1},
        {"ifpinventory 6 0",
         [](CondTest &t)
         {
             // In game 0x40 the actor's lotag picks the key instead of its palette: tag 102
             // belongs to gtKeys[3], just as 101 belongs to gtKeys[2].
             t.s().lotag = 102;
             t.ps().gtKeys[3] = 1;
         },
         true, 0, 0x40},
        {"ifp 1", none, true, 0, 1},
        {"ifp 2", [](CondTest &t) { spriteArray[t.player].velx = 8; }, true, 0, 1},
        {"ifp 4", [](CondTest &t) { spriteArray[t.player].velx = 8; }, false, 0, 1},
        {"ifp 4",
         [](CondTest &t)
         {
             spriteArray[t.player].velx = 8;
             // The speed of 8 is the same as in the ifp 2 row; input bit 0x20 is what turns
             // walking into the state that ifp 4 asks for.
             g_player[0].input->bits = 0x20;
         },
         true, 0, 1},
        {"ifp 0x80", [](CondTest &t) { spriteArray[t.player].velx = -8; }, true, 0, 1},
        {"ifp 0x2000", [](CondTest &t) { t.ps().onGround = 1; }, true, 0, 1},
        {"ifp 0x8000", none, false, 0, 1},
        {"ifp 0x8001", none, true, 0, 1}, // any listed flag: standing holds
        {"ifp 0x8002", none, false, 0, 1},
        {"ifp 0x8000", [](CondTest &t) { spriteArray[t.player].extra = 0; }, true, 0, 1},
        {"ifp 0x400", [](CondTest &t) { spriteArray[t.player].xsize = 31; }, true, 0, 1},
        {"ifp 0x400", [](CondTest &t) { spriteArray[t.player].xsize = 8; }, false, 0, 0x40},
        {"ifp 0x10000", [](CondTest &) {}, true, 0, 1}, // the player's angle 0 faces east, at the actor
        {"ifp 0x10000", [](CondTest &t) { t.ps().angle = 1024 << 16; }, false, 0, 1},
        {"ifhitspace", [](CondTest &) { g_player[0].input->bits = 0x20000000; }, true, 0, 1},
        {"ifhitspace", none, false, 0, 1},
        {"ifgotweaponce 0", none, false, 0, 1},
        {"ifangdiffl 10", [](CondTest &t) { t.s().ang = 2040; }, true, 0, 1},
        {"ifangdiffl 10", [](CondTest &t) { t.s().ang = 20; }, false, 0, 1},
        {"ifcanseetarget", none, true, 1, 1},
        {"ifcansee", none, true, 1, 1},
        {"ifnocover", none, true, 0, 1},
        {"ifcanshoottarget", none, true, 0, 1},
        {"ifcanshoottarget", [](CondTest &) { ServiceLog::targetDistance = 500; }, false, 0, 1},
        {"ifmultiplayer", none, false, 0, 1},
        {"ifmultiplayer", [](CondTest &) { g_settings.playerCount = 2; }, true, 0, 1},
        {"ifcoop", none, false, 0, 1},
        {"ifonmoto", [](CondTest &t) { t.ps().onMotorcycle = 1; }, true, 0, 1},
        {"ifonboat", [](CondTest &t) { t.ps().onBoat = 2; }, false, 0, 1},
        {"ifmotofast", [](CondTest &t) { t.ps().vehicleSpeed = 61; }, true, 0, 1},
        {"ifmotofast", [](CondTest &t) { t.ps().vehicleSpeed = 60; }, false, 0, 1},
        {"ifwind", [](CondTest &) { g_windTime = 1; }, true, 0, 1},
    };
    for (const Row &r : rows)
    {
        // Rows change sectors, players and settings, so the world is built anew for each of them.
        SetUp();
        build(r.condition, r.gameFlags);
        r.setup(*this);
        // Some setups replace the seed through seedBefore, so it has to be read after them.
        const uint32_t seed = g_randomSeed;
        // Runs the complete actor tic, which works out the player distance for the script, so the
        // rows of ifpdistl and ifpdistg test that measure as well.
        tic(actor);
        EXPECT_EQ(r.truth ? "1\n" : "0\n", cap.take()) << r.condition << " in game " << r.gameFlags;
        // Checked for both answers: a condition that drew once too often would shift the random
        // numbers of whatever runs after it.
        EXPECT_EQ(seedAfter(seed, r.draws), g_randomSeed) << r.condition << ": " << r.draws << " draws";
    }
}

// The player-distance tests give a far actor without a sleep time one, whether they held or not.
TEST_F(CondTest, PlayerDistanceTestsSetTheSleepTimeOfFarActors)
{
    struct Case
    {
        const char *condition;
        // Given with an offset of 1024, which the loop takes off again: 1024 + 20000 puts the
        // player 20000 units from the actor.
        int32_t x;
        // A sleep time of 0 becomes 1536 and is 1535 after the move step. One already running is
        // not restarted, so 7 becomes 6, and at 10000 units the actor is not far enough and stays
        // at 0.
        int16_t before, after;
    } cases[] = {
        // The move step then counts one tic off.
        {"ifpdistg 100", 1024 + 20000, 0, 1535}, {"ifpdistg 100000", 1024 + 20000, 0, 1535},
        {"ifpdistl 100", 1024 + 20000, 0, 1535}, {"ifpdistl 100", 1024 + 20000, 7, 6},
        {"ifpdistg 100", 1024 + 10000, 0, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        build(c.condition);
        // Both rooms are too small: the player goes far west instead, outside them.
        g_playerState[0]->position[0] = g_playerState[0]->previousPosition[0] = 5120 - c.x + 1024;
        // Must come after build, which places a new actor.
        a().sleepTimer = c.before;
        tic(actor);
        EXPECT_EQ(c.after, a().sleepTimer) << c.condition << " at " << c.x;
    }
}

// Conditions with effects: the size shrinks even when false, the special hit is seen once, the squished actor
// stops with a quote, the sight of the target is remembered.
TEST_F(CondTest, ConditionsWithEffects)
{
    build("ifsizedown");
    // Width and height both go down by one in a tic, although the answer is still false.
    s().xsize = 40;
    s().ysize = 20;
    tic(actor);
    EXPECT_EQ("0\n", cap.take());
    EXPECT_EQ(39, s().xsize);
    EXPECT_EQ(19, s().ysize);

    SetUp();
    build("ifhittruck");
    // The value 1 means a hit not yet seen. The first tic answers true and changes it to 2, so the
    // second tic answers false.
    g_spriteSpecialHit[actor] = 1;
    tic(actor);
    tic(actor);
    EXPECT_EQ("1\n0\n", cap.take());
    EXPECT_EQ(2, g_spriteSpecialHit[actor]);

    SetUp();
    build("ifsquished");
    // A gap of 2000 between this ceiling and the floor at 0 squishes the actor. Its speed of 300
    // must be gone afterwards.
    sectorArray[0].ceilingz = -2000;
    s().velx = 300;
    tic(actor);
    EXPECT_EQ("1\n", cap.take());
    EXPECT_EQ(std::vector<std::string>{"quote 10"}, takeCalls());
    EXPECT_EQ(0, s().velx);

    SetUp();
    build("ifcansee");
    tic(actor);
    // The remembered place is the player's position as given to addPlayer, not the actor's own.
    EXPECT_EQ(1024, a().lastSeenX);
    EXPECT_EQ(4096, a().lastSeenY);
    EXPECT_EQ(1535, a().sleepTimer); // 1536, then one tic of the move step
}

// The shot test traces straight on, then turned one way and the other; a sprite of the actor's own tile in the
// way spoils it.
TEST_F(CondTest, CanShootTargetTracesThreeWays)
{
    build("ifcanshoottarget");
    // A distance of 500 makes the condition false in the table above, so the target is put further
    // away here.
    ServiceLog::targetDistance = 2000;
    tic(actor);
    EXPECT_EQ("1\n", cap.take());
    // The angle is noted after the tic to build the expected traces. The later comparison checks
    // that the actor's angle is still the one the first trace used, although the others were
    // turned.
    const int a0 = spriteArray[actor].ang;
    std::vector<std::string> expected;
    // The side traces are 16 units off, and the mask keeps the last one within the circle: from
    // angle 0 the three are 0, 16 and 2032.
    for (int angle : {a0, a0 + 16, (a0 - 16) & 2047})
        expected.push_back("trace from " + std::to_string(actor) + " angle " + std::to_string(angle));
    EXPECT_EQ(expected, takeCalls());
    EXPECT_EQ(a0, spriteArray[actor].ang);

    SetUp();
    build("ifcanshoottarget");
    ServiceLog::targetDistance = 2000;
    // The trace now reports another sprite with the actor's tile, which makes the answer false at
    // the very distance that held before.
    ServiceLog::targetHit = place(0, 6000, 4096, 0, ACTOR);
    tic(actor);
    EXPECT_EQ("0\n", cap.take());
}

} // namespace
