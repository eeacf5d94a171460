// The sector triggers under the player (exits, secrets, sound sectors) and the use key: what each facing case
// operates, the key's latch, the cases that escape, and the draws the use key takes.
#include "sectorworld.h"

namespace
{

// Bits of the player's input word. They can be combined in one tic, as the latch test does with
// OPEN | ESCAPE.
constexpr uint32_t OPEN = 0x20000000u;
constexpr uint32_t ESCAPE = 0x80000000u;

// Each test builds its rooms first, then calls stand() to put the player in room 0, then use()
// once for each tic. State such as the key's latch lives in the player between calls, so a second
// press needs a use(0) in between.
struct UseKey : SectorWorld
{
    // Player 0 stands in room 0 at x, facing +x toward room 1 (its wall at x = 2048).
    PlayerState &stand(int32_t x = 1536, int16_t health = 100)
    {
        PlayerState &ps = addPlayer(0, 0, x, 0, -4096, health);
        ps.angle = ps.previousAngle = 0;
        ps.modeFlags = PLAYERMODE_GAME;
        // Ends the player list after player 0, so a walk along it meets no other player.
        g_playerListNext[0] = -1;
        return ps;
    }
    // One tic of the sector logic of player 0 with those input bits; the draws it took.
    static int use(uint32_t bits)
    {
        // The bits replace those of the last tic, so use(0) is a released key. The velocity in the
        // input is left alone and stays until a test changes it.
        g_player[0].input->bits = bits;
        const uint32_t before = g_randomSeed;
        Sector_CheckPlayerSector(0);
        return drawsBetween(before, g_randomSeed);
    }
};

// Runs one tic with no key pressed, so whatever happens comes from the sector's tag alone. A tag
// that has fired becomes 0, which is what keeps it from firing again in the next tic.
TEST_F(UseKey, TheSectorUnderThePlayerFiresOnce)
{
    const struct
    {
        const char *name;
        int32_t flags;
        int16_t lotag, hitag;
        int viewed;
        int16_t lotagAfter;
        uint16_t exitCountdown;
        int16_t exitSound;
        uint8_t secrets;
        std::vector<std::string> sounds; // %p: the player's sprite
        // What g_gtWorldUpdateValue holds after the tic. It starts at 5, so 5 in a row means that
        // nothing wrote it; the GT rows expect 0 for the secret and -1 for the sound tags.
        int32_t worldValue;
    } rows[] = {
        {"timed exit", 0x01, -2, 33, 0, 0, 208, 33, 0, {}, 5},
        {"secret", 0x01, 32767, 0, 0, 0, 0, 0, 1, {}, 5},
        {"secret in GT", 0x40, 32767, 0, 0, 0, 0, 0, 1, {}, 0},
        {"sound sector", 0x01, 10050, 0, 0, 0, 0, 0, 0, {"play 50 @%p"}, 5},
        {"sound sector in GT", 0x40, 10050, 0, 0, 0, 0, 0, 0, {"play 50 @%p"}, -1},
        {"sound sector in HT", 0xc0, 10050, 0, 0, 0, 0, 0, 0, {"play 50 @%p"}, 5},
        {"sound sector of another view", 0x01, 10050, 0, 1, 0, 0, 0, 0, {}, 5},
        {"an undefined sound", 0x01, 10600, 0, 0, 0, 0, 0, 0, {}, 5},
        {"past 16382 outside GT", 0x01, 16383, 0, 0, 16383, 0, 0, 0, {}, 5},
        {"past 16382 in GT", 0x40, 16383, 0, 0, 0, 0, 0, 0, {}, -1},
    };
    // A sound tag is 10000 plus the sound number: 10050 plays sound 50. Tag 10600 would be sound
    // 600, which is not defined, so it is silent but the tag is still cleared. Tag 16383 lies past
    // the range outside GT and stays, while GT clears it without a sound.
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.flags);
        clearSprites();
        rooms({{-16384, 0, r.lotag}, {-16384, 0}});
        sectorArray[0].hitag = r.hitag;
        PlayerState &ps = stand();
        g_viewPlayer = r.viewed;
        g_gtWorldUpdateValue = 5;
        // Empties the record, so that only sounds from the tic under test are compared.
        takeSounds();
        use(0);
        EXPECT_EQ(sectorArray[0].lotag, r.lotagAfter);
        EXPECT_EQ(ps.exitCountdown, r.exitCountdown);
        EXPECT_EQ(ps.exitSound, r.exitSound);
        EXPECT_EQ(ps.secretsFound, r.secrets);
        std::vector<std::string> want;
        // The player's sprite number is known only after stand(), so the table holds a mark
        // instead. Each sound in the table must contain %p, because replace() throws when find()
        // does not meet it.
        for (std::string s : r.sounds)
            want.push_back(s.replace(s.find("%p"), 2, std::to_string(ps.spriteIndex)));
        EXPECT_EQ(takeSounds(), want);
        EXPECT_EQ(g_gtWorldUpdateValue, r.worldValue);
        g_viewPlayer = 0;
    }
}

// Tag -1 moves the level from 3 to 4 and leaves end-of-level as the only mode flag. Clearing the
// tag matters: a second tic on the same sector would otherwise count on to 5.
TEST_F(UseKey, TheLevelExitEndsTheLevelForEveryone)
{
    rooms({{-16384, 0, -1}, {-16384, 0}});
    PlayerState &ps = stand();
    g_settings.level = 3;
    use(0);
    EXPECT_EQ(ps.modeFlags, PLAYERMODE_EOL);
    EXPECT_EQ(g_settings.level, 4);
    EXPECT_EQ(sectorArray[0].lotag, 0);
    use(0);
    EXPECT_EQ(g_settings.level, 4) << "fired once";
}

// Each row presses the key once and compares both sector tags and the number of animations
// started. A door that starts to open gets 0x8000 in its tag, so 20 becomes 0x8014, negative as
// int16_t. The lift keeps its tag of 16 though it moves, so there only the animation count shows
// that it worked.
TEST_F(UseKey, EachFacingCaseOperatesWhatItShould)
{
    const struct
    {
        const char *name;
        int32_t flags;
        int16_t ownLotag, doorLotag;
        int32_t placePicnum; // a sprite placed in the door sector, 0 none
        uint32_t bits;
        int16_t doorAfter, ownAfter;
        int animations;
    } rows[] = {
        {"a door ahead opens", 0x01, 0, 20, 0, OPEN, (int16_t)(0x8000 | 20), 0, 1},
        {"a door ahead opens in GT", 0x40, 0, 20, 0, OPEN, (int16_t)(0x8000 | 20), 0, 1},
        {"a locked door stays", 0x01, 0, 0x4000 | 20, 0, OPEN, 0x4000 | 20, 0, 0},
        {"activators work the door", 0x01, 0, 20, 2 /* ACTIVATOR */, OPEN, 20, 0, 0},
        {"a master switch works the door", 0x01, 0, 20, 8 /* MASTERSWITCH */, OPEN, 20, 0, 0},
        {"escape alone outside GT", 0x01, 0, 20, 0, ESCAPE, 20, 0, 0},
        {"escape alone in GT", 0x40, 0, 20, 0, ESCAPE, 20, 0, 0},
        {"the lift the player stands in", 0x01, 16, 0, 0, OPEN, 0, 16, 1},
        {"a splitting door the player stands in, outside GT", 0x01, 22, 0, 0, OPEN, 0, (int16_t)(0x8000 | 22), 2},
        {"not a door", 0x01, 0, 14, 0, OPEN, 14, 0, 0},
        {"nothing tagged", 0x01, 0, 0, 0, OPEN, 0, 0, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.flags);
        clearSprites();
        Sector_ClearAnimations();
        // The door closed between two rooms; the player's own room 8192 deep with a floor below it for lifts.
        rooms({{-16384, 0, r.ownLotag}, {0, 0, r.doorLotag}, {-20480, 4096}});
        sectorArray[0].extra = sectorArray[1].extra = 256;
        // Heights grow downward. This puts the lift's floor 4096 above the next room's floor at 0,
        // so it has somewhere to go.
        if (r.ownLotag == 16)
            sectorArray[0].floorz = -4096;
        // Shuts the splitting door at -8192, halfway between the neighbour's ceiling at -16384 and
        // its floor at 0. Ceiling and floor can then each move 8192, which gives the two
        // animations of the row.
        if (r.ownLotag == 22)
        {
            sectorArray[0].ceilingz = sectorArray[0].floorz = -8192;
            sectorArray[1].ceilingz = -16384;
        }
        // In the table 2 stands for ACTIVATOR, and any other number but 0 places a MASTERSWITCH.
        // With either in the door sector the key leaves the door to it: the tag stays 20 and
        // nothing is animated.
        if (r.placePicnum)
            sprite(1, 8, r.placePicnum == 2 ? ACTIVATOR : MASTERSWITCH, 3072, 0, 0);
        PlayerState &ps = stand();
        use(r.bits);
        EXPECT_EQ(sectorArray[1].lotag, r.doorAfter);
        EXPECT_EQ(sectorArray[0].lotag, r.ownAfter);
        EXPECT_EQ(g_animations.count, r.animations);
        (void)ps;
    }
}

// The first press sets toggleKeyFlag, and while it is set further tics with the key down do
// nothing, even with escape added. Only a tic without the key clears it, and the next press then
// turns the door back.
TEST_F(UseKey, HoldingOpenActsOnceUntilReleased)
{
    rooms({{-16384, 0}, {0, 0, 20}, {-20480, 4096}});
    sectorArray[1].extra = 256;
    PlayerState &ps = stand();
    use(OPEN);
    EXPECT_EQ(sectorArray[1].lotag, (int16_t)(0x8000 | 20));
    EXPECT_EQ(ps.toggleKeyFlag, 1);
    use(OPEN);
    use(OPEN | ESCAPE);
    EXPECT_EQ(sectorArray[1].lotag, (int16_t)(0x8000 | 20)) << "held: nothing more";
    use(0);
    EXPECT_EQ(ps.toggleKeyFlag, 0);
    use(OPEN);
    EXPECT_EQ(sectorArray[1].lotag, 20) << "pressed again: it closes";

    // Typing a message, or dead, the key does nothing.
    ps.toggleKeyFlag = 0;
    // With the latch cleared by hand, only the typing flag can stop this press. Had it been
    // accepted, the tag would change from 20 again.
    ps.modeFlags |= PLAYERMODE_TYPE;
    use(OPEN);
    EXPECT_EQ(sectorArray[1].lotag, 20);
    EXPECT_EQ(ps.toggleKeyFlag, 0);
    // Typing is switched off before the health is set to 0, so the last press can be refused only
    // because the player is dead.
    ps.modeFlags = PLAYERMODE_GAME;
    spriteArray[ps.spriteIndex].extra = 0;
    use(OPEN);
    EXPECT_EQ(sectorArray[1].lotag, 20);
}

// The view is set again before each case because ending it writes -1 to cameraSprite.
TEST_F(UseKey, ACameraViewEndsByMovingOrEscapeOutsideGt)
{
    rooms({{-16384, 0}, {-16384, 0}});
    PlayerState &ps = stand();
    const int camera = sprite(0, 1, CAMERA1, 0, 0, -8192);
    ps.cameraSprite = (int16_t)camera;
    g_player[0].input->velocityX = 769;
    use(0);
    EXPECT_EQ(ps.cameraSprite, -1) << "moving ends the view";
    // Stops the movement, so that escape alone must end the view in the next tic.
    g_player[0].input->velocityX = 0;
    ps.cameraSprite = (int16_t)camera;
    use(ESCAPE);
    EXPECT_EQ(ps.cameraSprite, -1) << "escape ends it";
    EXPECT_EQ(ps.toggleKeyFlag, 0);
    selectGame(0x40);
    ps.cameraSprite = (int16_t)camera;
    // Moves and presses escape in the same tic, so one check covers both ways out for GT.
    g_player[0].input->velocityX = 769;
    use(ESCAPE);
    EXPECT_EQ(ps.cameraSprite, camera) << "not in GT";
}

// Both halves need the exact number of draws, since an extra one would shift every later value of
// the gameplay generator.
TEST_F(UseKey, ThePlugShocksAndTheSearchSoundsWithOneDrawEach)
{
    // A plug on the wall ahead: the shock takes one draw and the routine goes on.
    rooms({{-16384, 0}});
    PlayerState &ps = stand(1700);
    const int plug = sprite(0, 1, PLUG, 2040, 0, -4096);
    spriteArray[plug].lotag = 1;
    spriteArray[plug].cstat = 0x10;
    takeSounds();
    const uint32_t seed = g_randomSeed;
    EXPECT_EQ(use(OPEN), 1);
    // Repeats the routine's single draw from the saved seed. Its low two bits add 0 to 3 to a loss
    // of 2, so the player keeps 95 to 98 of 100 health.
    const int32_t r = (int32_t)(seedAfter(seed, 1) >> 16);
    EXPECT_EQ(spriteArray[ps.spriteIndex].extra, 100 - 2 - (r & 3));
    EXPECT_EQ(ps.flash[2], 64);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 21 @" + std::to_string(ps.spriteIndex)}));

    // Nothing tagged and a wall within 511 ahead: the search sound, one draw choosing which.
    clearSprites();
    rooms({{-16384, 0}});
    // At x = 1800 the wall at 2048 is 248 ahead, well within reach of the search.
    PlayerState &p2 = stand(1800);
    takeSounds();
    const uint32_t before = g_randomSeed;
    EXPECT_EQ(use(OPEN), 1);
    // The low byte of the draw picks the sound: 0 to 15, one case in sixteen, gives 207 and the
    // rest give 209.
    const int32_t low = (int32_t)(seedAfter(before, 1) >> 16) & 255;
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play " + std::to_string(low <= 15 ? 207 : 209) + " @" +
                                                      std::to_string(p2.spriteIndex)}));
    // Far from every wall it is silent and draws nothing.
    use(0);
    // The player's position and its sprite are moved together, now 1024 from the wall. The key was
    // released just before, so the silence comes from the distance and not from the latch.
    p2.position[0] = 1024;
    spriteArray[p2.spriteIndex].x = 1024;
    EXPECT_EQ(use(OPEN), 0);
    EXPECT_TRUE(takeSounds().empty());
}

// The player stands at x = 1700 and the fixture at 2040, close enough ahead for the key to find
// it. Each repeated press is preceded by a use(0), or the latch would hide what the fixture does.
TEST_F(UseKey, FountainsAndToiletsServeThePlayer)
{
    rooms({{-16384, 0}});
    PlayerState &ps = stand(1700);
    spriteArray[ps.spriteIndex].extra = 50;
    const int f = sprite(0, 1, WATERFOUNTAIN, 2040, 0, -4096);
    spriteArray[f].lotag = 1;
    takeSounds();
    use(OPEN);
    EXPECT_EQ(spriteArray[ps.spriteIndex].extra, 51);
    // The fountain's own script word marks it as used. Nothing here runs its actor to reset the
    // word, so the second press heals nothing.
    EXPECT_EQ(g_actor[f].scriptWord[0], 1);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 36 @" + std::to_string(ps.spriteIndex)}));
    use(0);
    use(OPEN);
    EXPECT_EQ(spriteArray[ps.spriteIndex].extra, 51) << "a used fountain waits for its actor to reset";

    clearSprites();
    rooms({{-16384, 0}});
    PlayerState &p2 = stand(1700);
    spriteArray[p2.spriteIndex].extra = 50;
    const int t = sprite(0, 1, TOILET, 2040, 0, -4096);
    spriteArray[t].lotag = 1;
    use(OPEN);
    // The first visit gives 10 health, from 50 to 60, starts the cooldown and puts the weapon
    // away. A press during the cooldown only flushes.
    EXPECT_EQ(spriteArray[p2.spriteIndex].extra, 60);
    EXPECT_EQ(p2.gestureCooldown, 5720);
    EXPECT_EQ(p2.weaponHolstered, 1);
    EXPECT_EQ(p2.weaponRaise, -1);
    // Drops the sounds of the first visit, so that the flush is compared alone. The flush is
    // played at the toilet's sprite, not the player's.
    takeSounds();
    use(0);
    use(OPEN);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 79 @" + std::to_string(t)})) << "the flush";
    // Marks the flush as still playing on this toilet, which must keep the third press silent.
    playing(79, t);
    use(0);
    use(OPEN);
    EXPECT_TRUE(takeSounds().empty()) << "not while it plays";
}

} // namespace

namespace
{

TEST_F(UseKey, GtLeavesTheWorldUpdateItsValue)
{
    selectGame(0x40);
    rooms({{-16384, 0}});
    stand(1700);
    const int plug = sprite(0, 1, PLUG, 2040, 0, -4096);
    spriteArray[plug].lotag = 1;
    // 77 is neither of the two expected results, so both a missing write and a wrong one would
    // show.
    g_gtWorldUpdateValue = 77;
    use(OPEN);
    EXPECT_EQ(g_gtWorldUpdateValue, 0) << "a found sprite leaves the player number";

    // The room is rebuilt without the plug, so the key finds no sprite and falls through to the
    // search beside the wall, which leaves -1 instead of the player number.
    clearSprites();
    rooms({{-16384, 0}});
    stand(1800);
    use(OPEN);
    EXPECT_EQ(g_gtWorldUpdateValue, -1) << "the search beside a wall";
}

// The mirror may speak only for the viewed player in a game of one, when none of its sounds is
// playing. Since it takes no gameplay draw, the choice of sound cannot be worked out from the
// seed, and only the number of sounds is compared.
TEST_F(UseKey, TheSequelsMirrorAnswersWithoutTheGameplayGenerator)
{
    const struct
    {
        const char *name;
        int viewed, players;
        bool busy;
        size_t sounds;
    } rows[] = {
        {"the viewed player alone", 0, 1, false, 1},
        {"one of its sounds already plays", 0, 1, true, 0},
        {"another player's view", 1, 1, false, 0},
        {"more than one player", 0, 2, false, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(0xc0);
        clearSprites();
        rooms({{-16384, 0, 0}, {-16384, 0, 20}});
        // Brings the ceiling down to the floor at 0, making room 1 a closed door that the key
        // could otherwise open.
        sectorArray[1].ceilingz = 0;
        PlayerState &ps = stand();
        const int w = sectorArray[0].firstwall + 1; // the wall at x = 2048, facing the door
        wallArray[w].maskpicnum = (int16_t)MIRROR;
        g_viewPlayer = r.viewed;
        g_numPlayers = r.players;
        if (r.busy)
            playing(257, ps.spriteIndex);
        takeSounds();
        EXPECT_EQ(use(OPEN), 0);
        EXPECT_EQ(takeSounds().size(), r.sounds);
        EXPECT_EQ(sectorArray[1].lotag, 20) << "the mirror ends the routine before the door";
        // Frees the voice slot that the busy row filled, so the rows after it do not find the
        // sound playing.
        g_sounds[257].slots[0] = VoiceSlot{-1, 0, 65535, 0};
    }
    // The view and the number of players are globals that the last row leaves changed, so they are
    // put back here.
    g_viewPlayer = 0;
    g_numPlayers = 1;
}

// The elevator looks for a partner sector whose hitag is one away from its own. From 5 it tries 6
// first, finds none, and then takes 4, which is room 1.
TEST_F(UseKey, AWarpElevatorTriesTheOtherWayWhenTheFirstHasNoPartner)
{
    rooms({{-16384, 0, 15}, {-16384, 8192}});
    sectorArray[0].hitag = 5;
    sectorArray[1].hitag = 4;
    const int i = effector(0, 17, 40);
    const int j = effector(1, 17, 40);
    g_actor[i].scriptWord[2] = sectorArray[0].floorz;
    PlayerState &ps = stand();
    Sector_Operate(0, ps.spriteIndex);
    // The effector operated from gets its mark in scriptWord[0] and its partner in scriptWord[1],
    // so the two checks also tell which end started the trip.
    EXPECT_EQ(g_actor[i].scriptWord[0], 1) << "down had no partner (hitag 6); up has (hitag 4)";
    EXPECT_EQ(g_actor[j].scriptWord[1], 1);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 71 @" + std::to_string(i)}));
    // Not a player: nothing.
    g_actor[i].scriptWord[0] = 0;
    // Passes an effector's sprite in place of the player's. The mark was set back to 0 just
    // before, so a second start would be seen.
    Sector_Operate(0, j);
    EXPECT_EQ(g_actor[i].scriptWord[0], 0);
}

} // namespace
