// The script commands: one table of what each does to the actor, the player and the world, what it asks of the
// other subsystems and how many draws it takes; then the fall and the commands that stop the actor.
#include "convm_fixture.h"

#include "gametic.h"
#include "settings.h"
#include "sounds.h"
#include "tilelabels.h"

#include <functional>

namespace
{

// Tile number of the test actor. The script text in build spells the same 3000 out by hand in its
// useractor line, so both must change together. The rows also use nearby tiles such as 3001 and
// 3005 for sprites that must be told apart from the actor.
constexpr int ACTOR = 3000;
// These are four lines of script, and build puts a useractor line after them. Adding a record here
// moves the body down and changes the line numbers that PlayerAndSoundRangeErrors expects. AI8
// differs from AI1 just in its last field, the 8 that makes the ai command draw a random angle.
const char *const RECORDS = "action A1 0 1 1 1 1\nmove M1 100 0\nai AI1 A1 M1 0\nai AI8 A1 M1 8\n";

// Holds the sprite indexes of one player and one actor in a compiled world. Both stay at -1 until
// build fills them, so the accessors below must not be used before it.
struct CmdTest : VmWorld
{
    int player = -1;
    int actor = -1;

    void build(const std::string &body, int32_t gameFlags = 0x01)
    {
        // The body goes between useractor and enda, so it becomes the actor's own code. It is set
        // off by newlines, which lets a row pass one command and the range error test pass several
        // lines.
        const std::string text = std::string(RECORDS) + "useractor 1 3000 50\n" + body + "\nenda\n";
        std::string out = compile(text, gameFlags);
        ASSERT_EQ(0, result) << out;
        // The player is placed first and the actor second, 4096 units further along x. The fall
        // test relies on this order, since it asserts that the actor is sprite 1 and names that
        // number in its expected sounds.
        player = addPlayer(0, 0, 1024, 4096, 0);
        actor = place(0, 5120, 4096, 0, ACTOR);
        // Several rows count from this strength: addstrength 5, for example, must give 50 + 5 =
        // 55.
        spriteArray[actor].extra = 50;
        // The limit of 50 rounds is what the ammunition rows run into: 45 + 10 is held at 50, and
        // an ammo count of 50 is already full for weapon 1.
        g_playerState[0]->maxAmmo[1] = g_playerState[0]->maxAmmo[2] = 50;
        // Throws away what compiling and placing printed, so a later take shows just the output of
        // the run.
        cap.take();
    }
    // Runs the actor's code alone, without its action frame and move step.
    void script()
    {
        // Fills the interpreter's context by hand, as no actor tic does it here: the actor's
        // index, player 0 and a player distance of 4256, then pointers to the records that the
        // commands change. The condition tests use the same placing and bracket the same distance
        // with ifpdistl 4257 and 4256.
        g_vm = {actor, 0, 4256, 0, &spriteArray[actor], g_actor[actor].scriptWord, g_playerState[0], &g_actor[actor]};
        // The actor's code starts with header words that are not commands, so execution has to
        // begin behind them.
        g_insPtr = (int32_t)g_tile[ACTOR].actorCode + CON_ACTOR_HEADER_WORDS;
        ConVM_Run(1);
        g_insPtr = 0;
    }
    // Gives the value the compiler stored for a label, which is what the script words hold after
    // action, move or ai. The search is linear and stops at the first match; an unknown name gives
    // -1.
    static int32_t label(const char *name)
    {
        for (int32_t k = 0; k < g_labelCnt; k++)
            if (!strcmp(g_labelName[k], name))
                return g_labelValue[k];
        return -1;
    }
    // Counts the sprites in use that show a tile. The default statnum of -1 accepts any list,
    // while a value of 0 or more narrows the count to that list, as the debris row does with list
    // 5. Free slots are skipped even when their picnum matches.
    static int count(int32_t tile, int16_t statnum = -1)
    {
        int n = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == tile &&
                (statnum < 0 || spriteArray[i].statnum == statnum))
                n++;
        return n;
    }
    // The accessors look the index up again at each call, so after another SetUp and build they
    // refer to the newly placed sprites.
    Sprite &s() { return spriteArray[actor]; }
    ActorData &a() { return g_actor[actor]; }
    PlayerState &ps() { return *g_playerState[0]; }
    Sprite &p() { return spriteArray[player]; }
    // Builds text in the form the service log uses, such as "sound 5 on 1". The sprite number is
    // not known until build has placed the sprites.
    std::string on(const char *what, int sprite) { return what + std::string(" on ") + std::to_string(sprite); }
};

using Step = std::function<void(CmdTest &)>;
const Step none = [](CmdTest &) {};

// One row is one script run: setup changes the built world, body runs, then check looks at the
// result and calls names the expected requests to other subsystems. Calls is a function and not a
// list because its text may need sprite indexes, or a value the run itself picked, as with
// haskbanjo.
struct Row
{
    const char *body;
    Step setup;
    Step check;
    std::function<std::vector<std::string>(CmdTest &)> calls;
    int draws; // -1: not counted here
    // These flags go to compile and choose the game whose behaviour is tested. The same command
    // can differ between them: wackplayer takes a draw under 0x01 and none under 0x40.
    int32_t gameFlags = 0x01;
};

// An empty list is still compared with the log, so a row using this fails if the command makes an
// unexpected request.
std::vector<std::string> noCalls(CmdTest &)
{
    return {};
}

TEST_F(CmdTest, WhatEveryCommandDoes)
{
    const Row rows[] = {
        // Script state.
        {"action A1",
         [](CmdTest &t)
         {
             // Both words start out nonzero, so the check can tell a reset from words that were
             // zero all along.
             t.a().scriptWord[2] = 5;
             t.a().scriptWord[3] = 2;
         },
         [](CmdTest &t)
         {
             EXPECT_EQ(0, t.a().scriptWord[2]);
             EXPECT_EQ(0, t.a().scriptWord[3]);
             EXPECT_EQ(label("A1"), t.a().scriptWord[4]);
         },
         noCalls, 0},
        {"ai AI1", [](CmdTest &t) { t.a().scriptWord[0] = 9; },
         [](CmdTest &t)
         {
             // The ai command sets three words at once: the ai itself, its action and its move. It
             // also restarts the count from 9 to 0 and copies the ai's last field, here 0, to
             // hitag.
             EXPECT_EQ(label("AI1"), t.a().scriptWord[5]);
             EXPECT_EQ(label("A1"), t.a().scriptWord[4]);
             EXPECT_EQ(label("M1"), t.a().scriptWord[1]);
             EXPECT_EQ(0, t.a().scriptWord[0]);
             EXPECT_EQ(0, t.s().hitag);
         },
         noCalls, 0},
        {"ai AI8", none,
         [](CmdTest &t)
         {
             EXPECT_EQ(8, t.s().hitag);
             // Bit 8 turns the actor to a random angle. The angle is the upper half of the new
             // seed, cut to the 2048 units of a circle. From seed 17 the first draw gives
             // 468938558, whose upper half is 7155, and 7155 & 2047 is 1011.
             EXPECT_EQ((int16_t)((seedAfter(17, 1) >> 16) & 2047), t.s().ang);
         },
         noCalls, 1},
        {"move M1 3", none,
         [](CmdTest &t)
         {
             // The move command stores the label in word 1 and its flags in hitag. Flags 3 lack
             // bit 8 and take no draw, whereas the next row's flags of 8 take one.
             EXPECT_EQ(label("M1"), t.a().scriptWord[1]);
             EXPECT_EQ(3, t.s().hitag);
         },
         noCalls, 0},
        {"move M1 8", none, [](CmdTest &t) { EXPECT_EQ(8, t.s().hitag); }, noCalls, 1},
        {"count 65535", none, [](CmdTest &t) { EXPECT_EQ(-1, t.a().scriptWord[0]); }, noCalls, 0},
        {"resetcount", [](CmdTest &t) { t.a().scriptWord[0] = 4; },
         [](CmdTest &t) { EXPECT_EQ(0, t.a().scriptWord[0]); }, noCalls, 0},
        {"resetactioncount", [](CmdTest &t) { t.a().scriptWord[2] = 4; },
         [](CmdTest &t) { EXPECT_EQ(0, t.a().scriptWord[2]); }, noCalls, 0},
        {"sleeptime 99", none, [](CmdTest &t) { EXPECT_EQ(99, t.a().sleepTimer); }, noCalls, 0},
        // Sprite fields.
        {"strength 7", none, [](CmdTest &t) { EXPECT_EQ(7, t.s().extra); }, noCalls, 0},
        {"addstrength 5", none, [](CmdTest &t) { EXPECT_EQ(55, t.s().extra); }, noCalls, 0},
        {"cstat 257", none, [](CmdTest &t) { EXPECT_EQ(257, t.s().cstat); }, noCalls, 0},
        {"cstator 2", [](CmdTest &t) { t.s().cstat = 1; }, [](CmdTest &t) { EXPECT_EQ(3, t.s().cstat); }, noCalls, 0},
        {"clipdist 300", none, [](CmdTest &t) { EXPECT_EQ(44, t.s().clipdist); }, noCalls, 0},
        {"spritepal 4", [](CmdTest &t) { t.s().palnum = 3; },
         [](CmdTest &t)
         {
             // The replaced palette is kept in savedPal, from which getlastpal in the next row
             // brings it back.
             EXPECT_EQ(4, t.s().palnum);
             EXPECT_EQ(3, t.a().savedPal);
         },
         noCalls, 0},
        {"getlastpal",
         [](CmdTest &t)
         {
             t.s().palnum = 4;
             t.a().savedPal = 3;
         },
         [](CmdTest &t)
         {
             // The saved palette is used up by the restore: savedPal returns to 0.
             EXPECT_EQ(3, t.s().palnum);
             EXPECT_EQ(0, t.a().savedPal);
         },
         noCalls, 0},
        {"cactor 3001", none, [](CmdTest &t) { EXPECT_EQ(3001, t.s().picnum); }, noCalls, 0},
        {"sizeat 10 20", none,
         [](CmdTest &t)
         {
             EXPECT_EQ(10, t.s().xsize);
             EXPECT_EQ(20, t.s().ysize);
         },
         noCalls, 0},
        {"sizeto 40 20", none,
         [](CmdTest &t)
         {
             // A run moves the size one step towards the target, so 32 by 32 becomes 33 by 31 for
             // a target of 40 by 20. The two rows after this bracket the room needed to grow, in a
             // gap of 32768: a tile height of 248 needs 256 * 32 * 4 = 32768, which is not below
             // it, while 247 needs 32640 and grows.
             EXPECT_EQ(33, t.s().xsize);
             EXPECT_EQ(31, t.s().ysize);
         },
         noCalls, 0},
        // Growing needs room: (height + 8) * yrepeat * 4 below the gap between floor and ceiling.
        {"sizeto 32 40", [](CmdTest &) { tileSizes[ACTOR].y = 248; }, [](CmdTest &t) { EXPECT_EQ(32, t.s().ysize); },
         noCalls, 0},
        {"sizeto 32 40", [](CmdTest &) { tileSizes[ACTOR].y = 247; }, [](CmdTest &t) { EXPECT_EQ(33, t.s().ysize); },
         noCalls, 0},
        {"rndmove", none,
         [](CmdTest &t)
         {
             EXPECT_EQ(25, t.s().velx);
             EXPECT_EQ((int16_t)((seedAfter(17, 1) >> 16) & 2047), t.s().ang);
         },
         noCalls, 1},
        {"smacksprite", [](CmdTest &t) { t.s().ang = 100; },
         [](CmdTest &t)
         {
             // Two draws are needed, and their order matters: the low bit of the first picks the
             // direction, the second sets the size of the turn.
             const uint32_t r1 = seedAfter(17, 1) >> 16, r2 = seedAfter(17, 2) >> 16;
             // The turn lies between 512 and 1023 units, so at least a quarter circle. From seed
             // 17 the draws are 7155 and 1326: the first is odd, so the turn of 512 + 302 = 814 is
             // subtracted, and (100 - 814) & 2047 gives 1334.
             const int32_t turn = 512 + (int32_t)(r2 & 511);
             EXPECT_EQ((int16_t)(((r1 & 1) ? 100 - turn : 100 + turn) & 2047), t.s().ang);
         },
         noCalls, 2},
        {"strafeleft", none, [](CmdTest &t) { EXPECT_EQ(4096 + 8, t.s().y); }, noCalls, 0},
        {"straferight", none, [](CmdTest &t) { EXPECT_EQ(4096 - 8, t.s().y); }, noCalls, 0},
        // Spawning, damage and effects.
        {"spawn 3001", none, [](CmdTest &) { EXPECT_EQ(1, count(3001)); }, noCalls, -1},
        {"shoot 3001", none, none,
         [](CmdTest &t) { return std::vector<std::string>{"shoot 3001 from " + std::to_string(t.actor)}; }, 0},
        {"debris 3001 2", none, [](CmdTest &) { EXPECT_EQ(2, count(3001, 5) + count(3002, 5) + count(3003, 5)); },
         noCalls, 18},
        {"tearitup", [](CmdTest &) { place(0, 100, 100, 0, DESTRUCTO, 0); },
         [](CmdTest &)
         {
             // The index returned by place is not kept, so the sprite is found again by its tile.
             // The command leaves a hit of damage 1 waiting in the sprite's actor data.
             for (int i = 0; i < MAX_SPRITES; i++)
                 if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == DESTRUCTO)
                 {
                     EXPECT_EQ(SHOTSPARK1, g_actor[i].hitTile);
                     EXPECT_EQ(1, g_actor[i].hitDamage);
                 }
         },
         noCalls, 0},
        {"destroyit", [](CmdTest &) { place(0, 100, 100, 0, 3005, 0); }, [](CmdTest &) { EXPECT_EQ(1, count(3005)); },
         noCalls, 0},
        {"operate",
         [](CmdTest &t)
         {
             // At x 8000 the actor is where the command finds sector 1, which the expected call
             // then names together with the actor.
             sectorArray[1].lotag = 20;
             t.s().x = 8000;
         },
         none, [](CmdTest &t) { return std::vector<std::string>{"operate 1 by " + std::to_string(t.actor)}; }, 0},
        {"operate",
         [](CmdTest &t)
         {
             // The place and the low tag bits are those of the row above; the added bit 0x4000
             // alone keeps the sector from being operated.
             sectorArray[1].lotag = 20 | 0x4000;
             t.s().x = 8000;
         },
         none, noCalls, 0},
        {"respawnhitag", [](CmdTest &t) { t.s().hitag = 5; }, none,
         [](CmdTest &) { return std::vector<std::string>{"respawns 5"}; }, 0},
        {"respawnhitag", [](CmdTest &t) { t.s().hitag = -1; }, none, noCalls, 0},
        {"mamatrigger", none, none, [](CmdTest &) { return std::vector<std::string>{"activators 667 for 0"}; }, 0},
        {"mamaquake", [](CmdTest &t) { t.s().palnum = 32; }, [](CmdTest &) { EXPECT_EQ(6, g_earthquakeTime); }, noCalls,
         0},
        {"mamaspawn", [](CmdTest &) { g_rabbitCount = 2; },
         [](CmdTest &)
         {
             // The counter goes down as the rabbit appears, here from 2 to 1.
             EXPECT_EQ(1, g_rabbitCount);
             EXPECT_EQ(1, count(RABBIT));
         },
         noCalls, -1, 0xC0},
        {"fakebubba", [](CmdTest &) { g_fakeBubbaCount = 3; },
         [](CmdTest &)
         {
             // Going from 3 to 4 is the step at which a VIXEN appears and the activators with tag
             // 666 are set off.
             EXPECT_EQ(4, g_fakeBubbaCount);
             EXPECT_EQ(1, count(VIXEN));
         },
         [](CmdTest &) { return std::vector<std::string>{"activators 666 for 0"}; }, -1, 0xC0},
        // The player.
        {"addammo 1 10", [](CmdTest &t) { t.ps().ammo[1] = 45; }, [](CmdTest &t) { EXPECT_EQ(50, t.ps().ammo[1]); },
         [](CmdTest &) { return std::vector<std::string>{"ammo 1 +10"}; }, 0},
        {"addammo 1 10",
         [](CmdTest &t)
         {
             // Owned weapons are a bit mask in which weapon n has bit 1 << n, so 2 means weapon 1.
             // Because the player holds KNEE_WEAPON, ammunition for that owned weapon also brings
             // it into the hand.
             t.ps().ownedWeapons = 2;
             t.ps().currentWeapon = KNEE_WEAPON;
         },
         [](CmdTest &t) { EXPECT_EQ(1, t.ps().currentWeapon); },
         [](CmdTest &) {
             // The log is compared in order: the ammunition is added before the weapon is raised.
             // For addweapon below the order is the other way round.
             return std::vector<std::string>{"ammo 1 +10", "weapon 1"};
         },
         0},
        {"addweapon 2 5", none,
         [](CmdTest &t)
         {
             // Weapon 2 sets bit 1 << 2, which is 4.
             EXPECT_EQ(4u, t.ps().ownedWeapons);
             EXPECT_EQ(5, t.ps().ammo[2]);
         },
         [](CmdTest &) {
             return std::vector<std::string>{"weapon 2", "ammo 2 +5"};
         },
         0},
        {"addinventory 0 30", none,
         [](CmdTest &t)
         {
             // The amount goes to slot 0, yet the selected item becomes 2: slot numbers and item
             // numbers are separate series.
             EXPECT_EQ(30, t.ps().inventoryAmount[0]);
             EXPECT_EQ(2, t.ps().inventoryItem);
         },
         noCalls, 0},
        {"addinventory 1 70", [](CmdTest &t) { t.ps().inventoryAmount[1] = 50; },
         [](CmdTest &t) { EXPECT_EQ(100, t.ps().inventoryAmount[1]); }, noCalls, 0},
        {"addinventory 6 0", [](CmdTest &t) { t.s().palnum = 21; }, [](CmdTest &t) { EXPECT_EQ(2, t.ps().keyBits); },
         noCalls, 0},
        {"addinventory 6 0", [](CmdTest &t) { t.s().lotag = 101; }, [](CmdTest &t) { EXPECT_EQ(1, t.ps().gtKeys[2]); },
         noCalls, 0, 0x40},
        {"addphealth 10", [](CmdTest &t) { t.p().extra = 50; },
         [](CmdTest &t)
         {
             // The rows from here trace the limits of health. It rises to at most 100, so 95 + 10
             // gives 100; 150 is already above that and stays; 50 - 80 stops at 0.
             EXPECT_EQ(60, t.p().extra);
             EXPECT_EQ(60, t.ps().lastHealth);
         },
         noCalls, 0},
        {"addphealth 10", [](CmdTest &t) { t.p().extra = 95; }, [](CmdTest &t) { EXPECT_EQ(100, t.p().extra); },
         noCalls, 0},
        {"addphealth 10", [](CmdTest &t) { t.p().extra = 150; }, [](CmdTest &t) { EXPECT_EQ(150, t.p().extra); },
         noCalls, 0},
        {"addphealth -80", [](CmdTest &t) { t.p().extra = 50; }, [](CmdTest &t) { EXPECT_EQ(0, t.p().extra); }, noCalls,
         0},
        {"addphealth 10",
         [](CmdTest &t)
         {
             t.p().extra = 50;
             // With god mode on, the health stays at 50. In the row after this one a player at 20
             // gains the 10 points and sound 229 is played on the player's sprite.
             g_settings.godMode = 1;
         },
         [](CmdTest &t) { EXPECT_EQ(50, t.p().extra); }, noCalls, 0},
        {"addphealth 10", [](CmdTest &t) { t.p().extra = 20; }, [](CmdTest &t) { EXPECT_EQ(30, t.p().extra); },
         [](CmdTest &t) { return std::vector<std::string>{t.on("sound 229", t.player)}; }, 0},
        {"addphealth 10", [](CmdTest &t) { t.ps().cameraSprite = 5; }, none,
         [](CmdTest &) { return std::vector<std::string>{"leave camera"}; }, 0},
        {"isdrunk 10", [](CmdTest &t) { t.p().extra = 50; },
         [](CmdTest &t)
         {
             // The same amount goes to the drink meter and to health.
             EXPECT_EQ(10, t.ps().drinkAmount);
             EXPECT_EQ(60, t.p().extra);
         },
         noCalls, 0},
        {"isdrunk 120", [](CmdTest &t) { t.p().extra = 50; },
         [](CmdTest &t)
         {
             // Both values stop at 100 on their own: the drink meter would reach 120 and health 50
             // + 120 = 170.
             EXPECT_EQ(100, t.ps().drinkAmount);
             EXPECT_EQ(100, t.p().extra);
         },
         noCalls, 0},
        {"iseat 10",
         [](CmdTest &t)
         {
             t.p().extra = 50;
             t.ps().drinkAmount = 4;
         },
         [](CmdTest &t)
         {
             EXPECT_EQ(10, t.ps().eatAmount);
             // Eating clears the drink meter, which setup had put at 4, as well as adding to the
             // eat meter and to health.
             EXPECT_EQ(0, t.ps().drinkAmount);
             EXPECT_EQ(60, t.p().extra);
         },
         noCalls, 0},
        {"addkills 1", none,
         [](CmdTest &t)
         {
             // Without bit 0x10000000 in the actor's flags the kill is not counted. The next row
             // sets that bit and the count rises by the operand, 2.
             EXPECT_EQ(0, t.ps().enemiesKilled);
             EXPECT_EQ(-1, t.a().stayPutSector);
         },
         noCalls, 0},
        {"addkills 2", [](CmdTest &t) { t.a().flags = 0x10000000; },
         [](CmdTest &t) { EXPECT_EQ(2, t.ps().enemiesKilled); }, noCalls, 0},
        {"endofgame 30", none,
         [](CmdTest &t)
         {
             EXPECT_EQ(30, t.ps().exitCountdown);
             EXPECT_EQ(-1, t.ps().exitSound);
             EXPECT_EQ(1, g_settings.endOfGame);
         },
         noCalls, 0},
        {"pstomp", none, [](CmdTest &t) { EXPECT_EQ(-1, t.ps().squishTarget); }, noCalls, 0},
        {"pstomp", [](CmdTest &t) { t.p().xsize = 40; },
         [](CmdTest &t)
         {
             // The row above leaves the player's size as placed and no stomp starts. With a width
             // of 40 the player takes the actor as target and the knee counter starts at 1.
             EXPECT_EQ(t.actor, t.ps().squishTarget);
             EXPECT_EQ(1, t.ps().kneeCounter);
             EXPECT_EQ(255, Player_Extra(&t.ps()).stompMarker);
         },
         noCalls, 0},
        {"pkick", none, [](CmdTest &t) { EXPECT_EQ(14, t.ps().quickKickTimer); }, noCalls, 0},
        {"tip", none, [](CmdTest &t) { EXPECT_EQ(26, t.ps().tipCounter); }, noCalls, 0},
        {"wackplayer", none,
         [](CmdTest &t)
         {
             // In this game the view is thrown to 64 in 16.16 fixed point, 0x400000, and the
             // player isn't pushed.
             EXPECT_EQ(0x400000, t.ps().horizon);
             EXPECT_EQ(0, t.ps().velocity[0]);
         },
         noCalls, 1},
        {"wackplayer", none,
         [](CmdTest &t)
         {
             // In game 0x40 the player is pushed back with a strength of 128. At angle 0 the
             // player faces along positive x, so the push is negative in x, and no draw is taken.
             EXPECT_EQ(-16384 * 128, t.ps().velocity[0]);
             EXPECT_EQ(767, t.ps().jumpCounter);
             EXPECT_EQ(1, Player_Extra(&t.ps()).wacked);
         },
         noCalls, 0, 0x40},
        {"slapplayer", none,
         [](CmdTest &t)
         {
             const int32_t r = (int32_t)((seedAfter(17, 1) >> 16) & 255);
             EXPECT_EQ(0x400000, t.ps().horizon);
             EXPECT_EQ(9, t.ps().centerViewCounter);
             // The roll comes from the low byte of the draw and can lean either way. From seed 17
             // the byte is 7155 & 255 = 243, so the roll is (128 - 243) / 2 = -57, as integer
             // division drops the fraction.
             EXPECT_EQ((128 - r) / 2, t.ps().viewRoll);
             EXPECT_EQ(-16384 * 128, t.ps().velocity[0]);
         },
         noCalls, 1},
        {"tossweapon", [](CmdTest &t) { t.s().vely = 3; }, none,
         [](CmdTest &) { return std::vector<std::string>{"toss 3"}; }, 0},
        {"tossweapon", [](CmdTest &t) { t.s().vely = -4; }, none,
         [](CmdTest &) { return std::vector<std::string>{"toss 0"}; }, 0},
        {"resetplayer", none, [](CmdTest &t) { EXPECT_EQ(PLAYERMODE_RESTART, t.ps().modeFlags); }, noCalls, 0},
        {"resetplayer", [](CmdTest &) { g_settings.playerCount = 2; }, none,
         [](CmdTest &) {
             // With more than one player the player respawns and the palette is set again, while
             // the single player row above asks for a restart through modeFlags.
             return std::vector<std::string>{"respawn 0", "palette"};
         },
         0},
        {"palfrom 10 1 2 3", none,
         [](CmdTest &t)
         {
             // The first operand, the strength, goes to the last element, and the three colour
             // operands fill elements 0 to 2.
             EXPECT_EQ(10, t.ps().flash[3]);
             EXPECT_EQ(3, t.ps().flash[2]);
         },
         noCalls, 0},
        {"quote 5", none, none, [](CmdTest &) { return std::vector<std::string>{"quote 16389"}; }, 0},
        {"tollivane", none,
         [](CmdTest &t)
         {
             // The height is written twice, once in the player state and once in the player's
             // sprite, and the two must agree.
             EXPECT_EQ(-32768, t.ps().position[2]);
             EXPECT_EQ(-32768, t.p().z);
         },
         noCalls, 0},
        {"smackbubba", [](CmdTest &) { g_settings.level = 6; },
         [](CmdTest &t)
         {
             // After level 6 both the level and the menu level return to 0, and the end of level
             // flag makes the game leave the current one.
             EXPECT_EQ(0, g_settings.level);
             EXPECT_EQ(0, g_settings.menuLevel);
             EXPECT_EQ(PLAYERMODE_EOL, t.ps().modeFlags);
         },
         noCalls, 0},
        {"smackbubba",
         [](CmdTest &t)
         {
             g_settings.level = 2;
             // Palette 105 together with game flags 0xC0 is the case in which the level stays as
             // it was.
             t.s().palnum = 105;
         },
         [](CmdTest &) { EXPECT_EQ(2, g_settings.level); }, noCalls, 0, 0xC0},
        {"mamaend", none, [](CmdTest &t) { EXPECT_EQ(150, Player_Extra(&t.ps()).endingCounter); }, noCalls, 0},
        // Sound.
        {"sound 5", none, none, [](CmdTest &t) { return std::vector<std::string>{t.on("sound 5", t.actor)}; }, 0},
        {"soundonce 5", [](CmdTest &t) { ServiceLog::playing().push_back({t.actor, 5}); }, none, noCalls, 0},
        {"stopsound 5",
         [](CmdTest &t) {
             // Marks sound 5 as playing on the actor. Stopsound makes its request because of this
             // entry; in the next row nothing is playing and no request is made. Soundonce uses
             // the same list the opposite way and stays silent if the sound is found.
             ServiceLog::playing().push_back({t.actor, 5});
         },
         none, [](CmdTest &t) { return std::vector<std::string>{t.on("stop 5", t.actor)}; }, 0},
        {"stopsound 5", none, none, noCalls, 0},
        {"globalsound 5", none, none, [](CmdTest &t) { return std::vector<std::string>{t.on("sound 5", t.player)}; },
         0},
        {"globalsound 5", [](CmdTest &) { g_viewPlayer = 1; }, none, noCalls, 0},
        {"mikesnd", [](CmdTest &t) { t.s().vely = 9; }, none,
         [](CmdTest &t) { return std::vector<std::string>{t.on("sound 9", t.actor)}; }, 0},
        {"soundtag",
         [](CmdTest &t)
         {
             // The actor's angle serves as an index into the ambient sound table here, not as a
             // direction.
             t.s().ang = 2;
             g_ambientSoundNumbers[2] = 33;
         },
         none, [](CmdTest &t) { return std::vector<std::string>{t.on("sound 33", t.actor)}; }, 0},
        {"motoloopsnd", none, none, [](CmdTest &t) { return std::vector<std::string>{t.on("sound 411", t.actor)}; }, 0},
        {"haskbanjo", none,
         [](CmdTest &)
         {
             // The two low bits of the draw pick one of three sounds, with 273 standing for both 1
             // and 2. From seed 17 they are 7155 & 3 = 3, which gives 262.
             const uint32_t r = (seedAfter(17, 1) >> 16) & 3;
             EXPECT_EQ(r == 0 ? 272 : r == 3 ? 262 : 273, g_banjoSound);
         },
         [](CmdTest &t)
         { return std::vector<std::string>{t.on(("sound " + std::to_string(g_banjoSound)).c_str(), t.actor)}; },
         1},
        {"haskbanjo",
         [](CmdTest &t)
         {
             g_banjoSound = 262;
             // While the chosen banjo sound still plays on the actor, the command neither starts
             // another nor takes a draw.
             ServiceLog::playing().push_back({t.actor, 262});
         },
         none, noCalls, 0},
    };
    for (const Row &r : rows)
    {
        // The framework calls SetUp once for the whole test, so the loop calls it again to give
        // each row a fresh world.
        SetUp();
        build(r.body, r.gameFlags);
        SCOPED_TRACE(r.body + std::string(" in game ") + std::to_string(r.gameFlags));
        // Setup has to follow build, as it needs the placed sprites and overrides values such as
        // the strength that build has just set.
        r.setup(*this);
        // The seed is read after setup, so the draw count covers the script run and nothing before
        // it.
        const uint32_t seed = g_randomSeed;
        script();
        r.check(*this);
        // Runs after check on purpose: the expected text may depend on state left by the script,
        // and takeCalls returns the calls logged during it.
        EXPECT_EQ(r.calls(*this), takeCalls());
        if (r.draws >= 0)
        {
            EXPECT_EQ(seedAfter(seed, r.draws), g_randomSeed) << r.draws << " draws";
        }
        // A row must not print anything, which also catches a range error reported by the
        // interpreter.
        EXPECT_EQ("", cap.take());
    }
}

// Commands that stop the actor for the tic: full ammunition, and an owned weapon with full ammunition.
TEST_F(CmdTest, FullAmmunitionStopsTheScriptForTheTic)
{
    // The debug command after the tested one would print if the script went on, so empty output
    // proves the stop.
    for (const char *body : {"addammo 1 5 debug 1", "addweapon 1 5 debug 1"})
    {
        SetUp();
        build(body);
        ps().ownedWeapons = 2;
        // This equals the maximum set by build, so there is no room for even one round.
        ps().ammo[1] = 50;
        // Uses a full actor tic instead of script, since the stop has to hold for the tic as a
        // whole.
        tic(actor);
        EXPECT_EQ("", cap.take()) << body;
        EXPECT_EQ(4, g_vm.flags) << body;
        // A stopped script must not be mistaken for a killed actor: the sprite stays in use.
        EXPECT_NE(SPRITE_FREE, s().statnum) << body;
        EXPECT_EQ(std::vector<std::string>{}, takeCalls());
    }
}

// The range errors of the player and sound commands name the value that was out of range (the body starts on
// line 6, after the records).
TEST_F(CmdTest, PlayerAndSoundRangeErrors)
{
    build("palfrom 10 1 2 3\nmikesnd\nsoundtag\ngetlastpal");
    // With no players, even player 0 is out of range for palfrom. The errors don't end the script,
    // so one run reports three of them.
    g_numPlayers = 0;
    s().vely = -3;
    s().ang = 64;
    script();
    EXPECT_EQ("Line 6, palfrom: invalid player 0\n"
              "Line 7, mikesnd: invalid sound -3\n"
              "Line 8, soundtag: invalid sound 64\n",
              cap.take());
    // The rejected palfrom must leave the flash untouched.
    EXPECT_EQ(0, ps().flash[3]);

    SetUp();
    build("getlastpal");
    // With the player's tile, getlastpal takes vely as a player number and 16 is refused. In the
    // run above the actor had its own tile, and the same command printed nothing.
    s().picnum = (int16_t)APLAYER;
    s().vely = 16;
    script();
    EXPECT_EQ("Line 6, getlastpal: invalid player 16\n", cap.take());
}

// fall: gravity while above the floor, the landing, a fatal landing, a hard landing and sinking in water.
TEST_F(CmdTest, FallLandsSinksAndCrushes)
{
    struct Case
    {
        // The floor is at 0 and a landed actor rests at -256. In the air, 176 is added to the
        // speed first and the new speed then moves the actor: 6100 + 176 = 6276 is held at 6144.
        // In the last case, water with lotag 1, the actor sinks 6144 from the resting height to
        // 5888 and keeps its speed of 300.
        int32_t z;
        int16_t zvel, extra, lotag;
        int32_t zAfter;
        int16_t zvelAfter;
        std::vector<std::string> calls;
        bool pendingHit;
    } cases[] = {
        {-4096, 0, 50, 0, -4096 + 176, 176, {}, false},
        {-4096, 6100, 50, 0, -4096 + 6144, 6144, {}, false},
        {-100, 300, 50, 0, -256, 0, {}, false},
        {-100, 2500, 50, 0, -256, 0, {"sound 158 on 1"}, false},
        {-100, 4000, 1, 0, -256, 0, {"sound 69 on 1"}, true},
        {-100, 300, 50, 1, -256 + 6144, 300, {}, false},
    };
    for (const Case &c : cases)
    {
        SetUp();
        build("fall");
        // The expected sounds contain the sprite number 1 as fixed text, so the index is asserted
        // before they are compared.
        ASSERT_EQ(1, actor);
        sectorArray[0].lotag = c.lotag;
        s().z = c.z;
        s().velz = c.zvel;
        s().extra = c.extra;
        a().heightRefresh = 3; // keeps the recorded floor and ceiling
        script();
        EXPECT_EQ(c.zAfter, s().z) << c.z << " at " << c.zvel;
        EXPECT_EQ(c.zvelAfter, s().velz) << c.z << " at " << c.zvel;
        EXPECT_EQ(c.calls, takeCalls()) << c.z << " at " << c.zvel;
        // Tile and damage are joined into one truth value, so the cases without a fatal landing
        // also check that no such hit is waiting.
        EXPECT_EQ(c.pendingHit, a().hitTile == SHOTSPARK1 && a().hitDamage == 1) << c.z << " at " << c.zvel;
    }
}

} // namespace
