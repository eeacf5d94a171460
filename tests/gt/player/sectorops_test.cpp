// Operating sectors by their type: the heights and wall points of each door and lift tic by tic until rest, the
// warnings, the two-state door sound, the type tests and the operations that must do nothing.
#include "sectorworld.h"

#include "capture.h"

namespace
{

using SectorOps = SectorWorld;

// A door between two rooms: left (-16384, 0), right (-20480, 8192); speed 512 (2048 a tic).
void doorRooms(int32_t ceilingz, int32_t floorz, int16_t lotag)
{
    // Sector 1 is the door, between sectors 0 and 2. Smaller z is higher and the neighbours differ
    // in both planes, so the nearest one decides: a door ceiling at 0 finds -16384 above it before
    // -20480, and a floor at -8192 finds 0 below it before 8192.
    SectorWorld::rooms({{-16384, 0}, {ceilingz, floorz, lotag}, {-20480, 8192}});
    sectorArray[1].extra = 512;
}

TEST_F(SectorOps, EachDoorAndLiftMovesTicByTicUntilRest)
{
    // The elevator rows carry the ceiling along with the floor, so the gap stays: 10240 - (-16384)
    // = 26624 before and 8192 - (-18432) = 26624 after. The closing splitting door brings both
    // planes to the middle of its opening, (-16384 + 0) / 2 = -8192.
    const struct
    {
        const char *name;
        int32_t ceilingz, floorz;
        int16_t lotag;
        // The last value stands twice, because the tic that reaches the goal keeps the entry and
        // the following tic removes it. A step past the goal is cut to it: the lift at 9000 aims
        // for 8192, and 9000 - 2048 = 6952 would overshoot, so the first tic already gives 8192.
        std::vector<int32_t> floors, ceilings; // after each tic until the list is empty
        // Bit 0x8000 marks an open door and operating a door flips it; the lifts and elevators, 16
        // to 19, keep their lotag.
        int16_t lotagAfter;
    } rows[] = {
        {"lift to the nearest floor below", -16384, -8192, 16, {-6144, -4096, -2048, 0, 0}, {}, 16},
        {"lift up when nothing is below", -20480, 9000, 17, {8192, 8192}, {}, 17},
        {"elevator to the nearest floor above", -16384, 10240, 18, {8192, 8192}, {-18432, -18432}, 18},
        {"elevator down when nothing is above", -12288, -4096, 19, {-2048, 0, 0}, {-10240, -8192, -8192}, 19},
        {"ceiling door opens",
         0,
         0,
         20,
         {},
         {-2048, -4096, -6144, -8192, -10240, -12288, -14336, -16384, -16384},
         (int16_t)(0x8000 | 20)},
        {"floor door opens",
         -16384,
         -16384,
         21,
         {-14336, -12288, -10240, -8192, -6144, -4096, -2048, 0, 0},
         {},
         (int16_t)(0x8000 | 21)},
        {"splitting door opens",
         -8192,
         -8192,
         22,
         {-6144, -4096, -2048, 0, 0},
         {-10240, -12288, -14336, -16384, -16384},
         (int16_t)(0x8000 | 22)},
        {"splitting door closes",
         -16384,
         0,
         (int16_t)(0x8000 | 22),
         {-2048, -4096, -6144, -8192, -8192},
         {-14336, -12288, -10240, -8192, -8192},
         22},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        // The list is global and all rows use sector 1, so an entry left by a row that did not
        // come to rest would move this row's planes as well.
        Sector_ClearAnimations();
        doorRooms(r.ceilingz, r.floorz, r.lotag);
        Sector_Operate(1, -1);
        std::vector<int32_t> floors, ceilings;
        // The longest row needs nine tics; the limit of 32 ends the loop if a door fails to come
        // to rest, and the lists then differ.
        for (int t = 0; t < 32 && g_animations.count > 0; t++)
        {
            // Both planes are looked up before the tic runs, because the last tic removes the
            // entry: a lookup afterwards would lose the repeated final height.
            const bool f = Sector_FindAnimation(&sectorArray[1].floorz) >= 0;
            const bool c = Sector_FindAnimation(&sectorArray[1].ceilingz) >= 0;
            Sector_RunAnimations();
            if (f)
                floors.push_back(sectorArray[1].floorz);
            if (c)
                ceilings.push_back(sectorArray[1].ceilingz);
        }
        // An empty expected list is a check too: that plane must not have had an animation at any
        // tic.
        EXPECT_EQ(floors, r.floors);
        EXPECT_EQ(ceilings, r.ceilings);
        EXPECT_EQ(sectorArray[1].lotag, r.lotagAfter);
    }
}

TEST_F(SectorOps, AMovingLiftIsLeftAloneAndAMovingFloorDoorTurnsRound)
{
    doorRooms(-16384, -8192, 16);
    Sector_Operate(1, -1);
    Sector_RunAnimations();
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.goal[0], 0) << "a moving lift ignores the second operation";

    Sector_ClearAnimations();
    // Floor and ceiling meet at -16384, so this floor door starts closed and opens downwards to
    // the floor at 0.
    doorRooms(-16384, -16384, 21);
    const int q = soundSprite(1, 20, 21);
    Sector_Operate(1, -1);
    // The stop goes to the position stored in the sound sprite's word 5, which is still 0 in a
    // fresh actor, while the play goes to the sound sprite itself. Taking the sounds also empties
    // the record, so the check after the reversal sees that operation alone.
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 20 @" + std::to_string(q), "stop 21 @0"}));
    // Two tics bring the floor to -16384 + 2 * 2048 = -12288, which leaves the door half way when
    // it is operated again.
    Sector_RunAnimations();
    Sector_RunAnimations();
    ASSERT_EQ(sectorArray[1].floorz, -12288);
    Sector_Operate(1, -1);
    EXPECT_TRUE(takeSounds().empty()) << "the reversal neither sounds";
    EXPECT_EQ(sectorArray[1].lotag, (int16_t)(0x8000 | 21)) << "nor flips";
    EXPECT_EQ(g_animations.goal[0], -16384);
    EXPECT_EQ(g_animations.velocity[0], 512) << "only the goal changes";
    // The velocity is still positive while the goal now lies on the other side: -12288 + 2048 =
    // -10240 counts as past -16384, so the height is cut to the goal in a single tic.
    Sector_RunAnimations();
    EXPECT_EQ(sectorArray[1].floorz, -16384) << "the old velocity reaches the new goal at once";
    // The door already rests at its goal; this further tic takes the entry off the list.
    Sector_RunAnimations();
    EXPECT_EQ(g_animations.count, 0);
    // Operated again while it moves toward a closed floor, the goal becomes the floor below the ceiling again.
    Sector_Operate(1, -1);
    // Entry 0 means something only while the list holds it. From here the goal alternates with
    // each operation: the floor at 0, the closed height -16384, then 0 again.
    ASSERT_EQ(g_animations.count, 1);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.goal[0], -16384);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.goal[0], 0);
}

TEST_F(SectorOps, TheCeilingDoorClosesOnItsMarkerOrItsFloor)
{
    doorRooms(-16384, 0, (int16_t)(0x8000 | 20));
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.goal[0], 0);
    EXPECT_EQ(sectorArray[1].lotag, 20);
    Sector_ClearAnimations();
    doorRooms(-16384, 0, (int16_t)(0x8000 | 20));
    // The helper puts an effector at the sector's floor, z 0, which is also the goal without a
    // marker. Moving it to -3000 lets the check tell the two goals apart.
    const int marker = effector(1, 9, 0);
    spriteArray[marker].z = -3000;
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.goal[0], -3000);
    // With no ceiling above it, a closed door counts as open and closes.
    Sector_ClearAnimations();
    // The lotag-9 marker would otherwise still stand in sector 1 and give the goal instead of the
    // floor.
    clearSprites();
    // The door's ceiling at -30000 is higher than the neighbour's -16384, so the search for a
    // ceiling above finds nothing. The open bit is set for that reason and the operation then
    // clears it, which leaves 20.
    rooms({{-16384, 0}, {-30000, 0, 20}});
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.goal[0], 0);
    EXPECT_EQ(sectorArray[1].lotag, 20) << "set, then flipped";
}

TEST_F(SectorOps, TheSplittingAndTeethDoorsWarnOfAMissingNeighbour)
{
    ConsoleCapture console;
    // The neighbours' floors, 0 and 8192, both lie above 9000, so there is no floor below and the
    // search gives -1. The ceiling search succeeds with sector 0 at -16384; one missing neighbour
    // is enough to start neither plane.
    doorRooms(-8192, 9000, 22);
    const int q = soundSprite(1, 20, 0);
    Sector_Operate(1, -1);
    EXPECT_EQ(console.take(), "WARNING: ST_22_SPLITTING_DOOR: null sector: floor neighbor=-1, ceiling neighbor=0!\n");
    EXPECT_EQ(sectorArray[1].lotag, 22) << "the lotag is kept";
    EXPECT_EQ(g_animations.count, 0);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 20 @" + std::to_string(q)})) << "and it still sounds";
    EXPECT_EQ(g_actor[q].scriptWord[0], 0) << "a splitting door's sound sprite stays in state 0";

    // Both neighbours' ceilings are lower than -30000, so opening finds none above. Unlike type
    // 22, this type has flipped its lotag and woken its effectors by the time it warns.
    doorRooms(-30000, 0, 29);
    sectorArray[1].hitag = 3;
    // The teeth are matched by hitag: the effector in sector 2 shares 3 with the door's sector,
    // and it is the effector's own sector whose extra changes sign, 40 to -40.
    const int teeth = effector(2, 22, 3);
    sectorArray[2].extra = 40;
    Sector_Operate(1, -1);
    EXPECT_EQ(console.take(), "WARNING: ST29: null sector!\n");
    EXPECT_EQ(sectorArray[1].lotag, (int16_t)(0x8000 | 29)) << "the flip stays";
    EXPECT_EQ(sectorArray[2].extra, -40);
    EXPECT_EQ(g_actor[teeth].scriptWord[0], 1);
    EXPECT_EQ(g_actor[teeth].scriptWord[1], 1);
    EXPECT_EQ(g_animations.count, 0);
    // Open now: closing finds the floor below the ceiling.
    Sector_Operate(1, -1);
    EXPECT_EQ(console.take(), "");
    ASSERT_EQ(g_animations.count, 1);
    EXPECT_EQ(g_animations.goal[0], 0);
}

// A door sector of six points; one point on the centre line sits in a notch, the one opposite lies flat.
void slidingDoorRooms(int16_t lotag)
{
    WorldBuilder b;
    b.sector(WorldBuilder::box(-2048, -1024, 0, 1024), -16384, 0);
    // Six points average to x = 6144 / 6 = 1024 and y = -512 / 6 = -85. Points 1 and 4 have x 1024
    // and so lie on the centre line; point 1 stands 512 beyond its neighbours, point 4 is level
    // with them. The planes meet at -8192, so type 26 can also open this sector in height.
    const int d =
        b.sector({{0, -1024}, {1024, -1536}, {2048, -1024}, {2048, 1024}, {1024, 1024}, {0, 1024}}, -8192, -8192);
    b.sector(WorldBuilder::box(2048, -1024, 4096, 1024), -16384, 0);
    b.link();
    sectorArray[d].lotag = lotag;
    sectorArray[d].extra = 1600; // 100 a clock unit
}

TEST_F(SectorOps, TheSlidingDoorMovesThePointsOnItsCentreLines)
{
    slidingDoorRooms(9);
    const int q = soundSprite(1, 20, 0);
    const int w = sectorArray[1].firstwall;
    Sector_Operate(1, -1);
    // The centre is (1024, -85): the notch point goes there, its neighbours to the centre plus the notch's depth.
    ASSERT_EQ(g_animations.count, 3);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 20 @" + std::to_string(q)}))
        << "the flat point does nothing";
    std::vector<std::vector<int32_t>> ys;
    // A tic moves a point by 100 * 4 = 400: the outer points go from -1024 to -624 and the notch
    // from -1536 to -1136. On the fourth tic 176 + 400 = 576 is cut to the goal -85 + 512 = 427,
    // and the fifth removes the entries.
    for (int t = 0; t < 8 && g_animations.count > 0; t++)
    {
        Sector_RunAnimations();
        ys.push_back({wallArray[w].y, wallArray[w + 1].y, wallArray[w + 2].y});
    }
    EXPECT_EQ(ys, (std::vector<std::vector<int32_t>>{
                      {-624, -1136, -624}, {-224, -736, -224}, {176, -336, 176}, {427, -85, 427}, {427, -85, 427}}));
    // A plain box has no point on its centre lines: nothing moves.
    Sector_ClearAnimations();
    // This box spans x 2048 to 4096 and y -1024 to 1024, so its centre is (3072, 0) and its four
    // corners miss both lines.
    doorRooms(-8192, -8192, 9);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.count, 0);
}

// Type 26 runs the splitting door and the sliding door on one sector. Each half would sound, so a
// global skip flag silences one of them, and it must be down again once the operation ends.
TEST_F(SectorOps, TheCombinedDoorSoundsOnceInTheFirstGame)
{
    slidingDoorRooms(26);
    const int q = soundSprite(1, 20, 0);
    Sector_Operate(1, -1);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 20 @" + std::to_string(q)}));
    EXPECT_EQ(sectorArray[1].lotag, (int16_t)(0x8000 | 26)) << "the splitting half flipped it; the type is back";
    EXPECT_EQ(g_animations.count, 5) << "floor, ceiling and three wall points";
    EXPECT_FALSE(g_operateSoundSkip);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.count, 5) << "nothing while its ceiling moves";

    // The second half starts from an empty list, no sprites and a fresh door. Without that, the
    // ceiling still moving would block the operation, and the first sound sprite would remain
    // beside the new one.
    selectGame(0x40);
    Sector_ClearAnimations();
    clearSprites();
    slidingDoorRooms(26);
    soundSprite(1, 20, 0);
    takeSounds();
    Sector_Operate(1, -1);
    EXPECT_EQ(takeSounds().size(), 2u) << "GT does not consume the skip flag";
}

TEST_F(SectorOps, TheOperateSoundTogglesBetweenItsTwoStates)
{
    const struct
    {
        const char *name;
        int16_t a, b;
        uint8_t flagsA;
        int32_t state;
        std::vector<std::string> calls;
        // Word 5 holds the sprite the last sound was played at. A 3 left there shows that no new
        // position was recorded: the call gave up early or, with A 0, there was no sound to place.
        int32_t stateAfter, word5After, result;
    } rows[] = {
        {"opens: A plays, B stops", 20, 21, 0, 0, {"play 20 @7", "stop 21 @3"}, 1, 7, 20},
        {"closes: B plays, A stops", 20, 21, 0, 1, {"play 21 @7", "stop 20 @3"}, 0, 7, 20},
        {"one sound: plays once", 20, 0, 0, 0, {"play 20 @7"}, 1, 7, 20},
        {"one sound closing: silent", 20, 0, 0, 1, {}, 0, 7, 20},
        {"a looped A stops", 20, 0, SOUND_LOOP, 1, {"stop 20 @3"}, 0, 7, 20},
        {"a global A changes nothing", 20, 21, SOUND_GLOBAL, 0, {}, 0, 3, 20},
        {"B past 4095 changes nothing", 20, 5000, 0, 1, {}, 1, 3, 20},
        {"B past 4095 is not stopped", 20, 5000, 0, 0, {"play 20 @7"}, 1, 7, 20},
        {"an undefined B plays nothing", 20, 600, 0, 1, {"stop 20 @3"}, 0, 7, 20},
        {"a negative B is no sound", 20, -5, 0, 1, {"stop 20 @3"}, 0, 7, 20},
        {"A 0 plays nothing", 0, 21, 0, 0, {}, 1, 3, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        rooms({{-16384, 0}});
        clearSprites();
        const int q = soundSprite(0, r.a, r.b);
        // With the sound sprite these fillers make eight sprites, as many as the positions 3 and 7
        // need.
        for (int i = 1; i < 8; i++)
            sprite(0, 1, 100, 0, 0, 0);
        g_sounds[20].flags = r.flagsA;
        g_actor[q].scriptWord[0] = r.state;
        // The old position differs from the new one, 7, so the calls show that a stop goes to
        // where the sound was started and a play to where the sector is operated now.
        g_actor[q].scriptWord[5] = 3;
        takeSounds();
        EXPECT_EQ(Sector_PlayOperateSound(0, 7), r.result);
        EXPECT_EQ(takeSounds(), r.calls);
        EXPECT_EQ(g_actor[q].scriptWord[0], r.stateAfter);
        EXPECT_EQ(g_actor[q].scriptWord[5], r.word5After);
        g_sounds[20].flags = 0;
    }
}

TEST_F(SectorOps, OnlyAMusicSpriteBelowLotag1000IsTheSoundSprite)
{
    rooms({{-16384, 0}});
    const int far = soundSprite(0, 1000, 0);
    const int neg = soundSprite(0, -1, 0);
    // Starting from 0 shows that a failed search writes -1 itself.
    int32_t sound = 0;
    EXPECT_EQ(Sector_FindSoundSprite(0, &sound), -1);
    EXPECT_EQ(sound, -1);
    EXPECT_EQ(Sector_PlayOperateSound(0, -1), -1);
    EXPECT_TRUE(takeSounds().empty());
    // The sprites with 1000 and -1 are still in the sector, so the search has to pass over them
    // and go on to this one.
    const int q = soundSprite(0, 999, 0);
    EXPECT_EQ(Sector_FindSoundSprite(0, &sound), q);
    EXPECT_EQ(sound, 999);
    EXPECT_EQ(Sector_PlayOperateSound(0, -1), 999);
    EXPECT_TRUE(takeSounds().empty()) << "sound 999 is not defined";
    EXPECT_EQ(g_actor[q].scriptWord[5], q) << "without a sprite the sound sprite is the position";
    (void)far;
    (void)neg;
    EXPECT_EQ(Sector_HasLotag13Effector(0), 0);
    effector(0, 13, 0);
    EXPECT_EQ(Sector_HasLotag13Effector(0), 1);
}

TEST_F(SectorOps, TheTypeTestsReadTheLowByte)
{
    // The high bits must not matter: 0x8000 | 41, 0x100 | 9 and 0x4000 | 19 are judged as 41, 9
    // and 19. The game matters as well: 22 counts as opening in the first game but not in GT, and
    // 41 is operable in GT alone.
    const struct
    {
        int32_t flags, lotag, operable, opening;
    } rows[] = {
        {0x40, 0x8000 | 41, 1, 0}, {0x01, 41, 0, 0}, {0x40, 22, 1, 0},          {0x01, 22, 1, 1},
        {0x01, 0x100 | 9, 1, 0},   {0x01, 15, 1, 1}, {0x01, 24, 0, 0},          {0x01, 26, 1, 1},
        {0x01, 29, 1, 0},          {0x01, 14, 0, 0}, {0x40, 0x4000 | 19, 1, 1}, {0x01, 25, 1, 0},
    };
    for (const auto &r : rows)
    {
        selectGame(r.flags);
        EXPECT_EQ(Sector_IsOperableTag(r.lotag), r.operable) << r.lotag << " in " << r.flags;
        EXPECT_EQ(Sector_IsOpeningTag(r.lotag), r.opening) << r.lotag << " in " << r.flags;
    }
}

TEST_F(SectorOps, OperationsWithoutTheirPartsDoNothing)
{
    const struct
    {
        const char *name;
        int32_t flags;
        int16_t lotag, hitag;
    } rows[] = {
        {"type 7 outside GT", 0x01, 7, 0},
        {"type 41 outside GT", 0x01, 41, 2},
        {"type 30 names no sprite", 0x01, 30, 20000},
        {"type 30 names a free sprite", 0x01, 30, 9000},
        {"type 31 names a negative", 0x01, 31, -4},
        {"type 8", 0x01, 8, 0},
        {"type 40", 0x40, 40, 0},
        {"type 27 without its effector", 0x01, 27, 0},
        {"type 23 without its effector", 0x01, 23, 0},
        {"type 15 operated by no player", 0x01, 15, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.flags);
        doorRooms(-8192, 0, r.lotag);
        sectorArray[1].hitag = r.hitag;
        clearSprites();
        // A sound sprite with two defined sounds is present, so silence means the operation
        // stopped before its sound and not that there was nothing to play.
        soundSprite(1, 20, 21);
        // This effector has neither lotag 11 nor lotag 20, the ones types 23 and 27 look for, so
        // those rows have an effector in the sector and still lack their own.
        effector(1, 17, 0);
        g_jailDoorCount = 1;
        // The tag equals the hitag of the type 41 row, so the game is what keeps this jail door
        // shut.
        g_jailDoors.tag[0] = 2;
        g_jailDoors.state[0] = 0;
        const Sector before = sectorArray[1];
        takeSounds();
        Sector_Operate(1, -1);
        EXPECT_TRUE(takeSounds().empty());
        EXPECT_EQ(memcmp(&before, &sectorArray[1], sizeof(Sector)), 0);
        EXPECT_EQ(g_animations.count, 0);
        EXPECT_EQ(g_jailDoors.state[0], 0);
        g_jailDoorCount = 0;
    }
}

TEST_F(SectorOps, TheEffectorDoorsWakeTheirEffectors)
{
    // Type 30 toggles its named effector's direction and sounds at a rest position.
    doorRooms(-8192, 0, 30);
    soundSprite(1, 20, 0);
    const int e = effector(2, 30, 0);
    // For type 30 the sector's hitag is a sprite index, not a tag shared by a group.
    sectorArray[1].hitag = (int16_t)e;
    spriteArray[e].extra = 1;
    Sector_Operate(1, -1);
    EXPECT_EQ(spriteArray[e].extra, 3);
    EXPECT_EQ(takeSounds().size(), 1u);
    // The first operation found 0 here, a rest position. With 100 the direction still turns, 3
    // back to 1, but without a sound.
    g_actor[e].savedPal = 100;
    Sector_Operate(1, -1);
    EXPECT_EQ(spriteArray[e].extra, 1);
    EXPECT_TRUE(takeSounds().empty()) << "no sound between the rest positions";

    clearSprites();
    // Type 25: every effector of the group flips its sector, turns round and records the new state.
    doorRooms(-8192, 0, 25);
    // The group is joined by hitag 4 across sectors. Half a turn is 1024 of 2048, so 0 becomes
    // 1024 and 512 becomes 1536, and sector 2 with its lotag of 0 ends as the bare bit 0x8000.
    const int a = effector(1, 15, 4);
    const int b = effector(2, 15, 4);
    spriteArray[a].ang = 0;
    spriteArray[b].ang = 512;
    Sector_Operate(1, -1);
    EXPECT_EQ(spriteArray[a].ang, 1024);
    EXPECT_EQ(spriteArray[b].ang, 1536);
    EXPECT_EQ(g_actor[a].scriptWord[4], 1);
    EXPECT_EQ(sectorArray[2].lotag, (int16_t)0x8000);

    clearSprites();
    // Type 23: the first lotag-11 effector of the sector swings every partner whose sector matches its state.
    doorRooms(-8192, 0, 23);
    const int s1 = effector(1, 11, 9);
    const int s2 = effector(2, 11, 9);
    // Two different values show that each effector negates its own word 3 and does not copy the
    // first one's.
    g_actor[s1].scriptWord[3] = 5;
    g_actor[s2].scriptWord[3] = 6;
    const int q = soundSprite(1, 20, 0);
    takeSounds();
    Sector_Operate(1, -1);
    EXPECT_EQ(g_actor[s1].scriptWord[4], 1);
    EXPECT_EQ(g_actor[s2].scriptWord[4], 1);
    EXPECT_EQ(g_actor[s1].scriptWord[3], -5);
    EXPECT_EQ(g_actor[s2].scriptWord[3], -6);
    EXPECT_EQ(takeSounds().size(), 1u) << "the first one only sounds";
    (void)q;

    clearSprites();
    // Type 28 wakes the idle lotag-21 effectors of the hitag its own one names.
    doorRooms(-8192, 0, 28);
    const int own = effector(1, 21, 12);
    const int other = effector(2, 21, 12);
    g_actor[own].scriptWord[0] = 0;
    Sector_Operate(1, -1);
    EXPECT_EQ(g_actor[own].scriptWord[0], 1);
    EXPECT_EQ(g_actor[other].scriptWord[0], 1);

    clearSprites();
    // Type 27: the bridge's effector learns the direction.
    doorRooms(-8192, 0, 27);
    const int br = effector(1, 20, 0);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_actor[br].scriptWord[0], 1);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_actor[br].scriptWord[0], 2);
}

TEST_F(SectorOps, GtMovesWallsAndJailDoors)
{
    selectGame(0x40);
    doorRooms(-8192, 0, 7);
    Sector_Operate(1, -1);
    EXPECT_EQ(g_animations.count, 6) << "four walls and the neighbours across two of them";
    const int w = sectorArray[1].firstwall;
    // No tic has run yet, so the wall still has its starting x and the goal can be checked against
    // it: 1024 further along x.
    EXPECT_EQ(g_animations.goal[Sector_FindAnimation(&wallArray[w].x)], wallArray[w].x + 1024);

    Sector_ClearAnimations();
    doorRooms(-8192, 0, 41);
    sectorArray[1].hitag = 6;
    // The jail door sounds are played at a player's sprite although nobody operates the sector, so
    // the level needs a player here.
    PlayerState &ps = addPlayer(0, 0, -1024, 0, -4096);
    g_jailDoorCount = 3;
    // A door with the sector's tag 6 leaves its rest state, 0 to 1 or 2 to 3, and takes its
    // distance as the way remaining; the third has tag 5 and stays as it was.
    const int32_t tags[3] = {6, 6, 5}, states[3] = {0, 2, 0}, after[3] = {1, 3, 0};
    for (int k = 0; k < 3; k++)
    {
        g_jailDoors.tag[k] = tags[k];
        g_jailDoors.state[k] = states[k];
        g_jailDoors.distance[k] = 100 + k;
        g_jailDoors.remaining[k] = 0;
        g_jailDoors.sound[k] = 40 + k;
    }
    takeSounds();
    Sector_Operate(1, -1);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(g_jailDoors.state[k], after[k]);
    EXPECT_EQ(g_jailDoors.remaining[0], 100);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 40 @" + std::to_string(ps.spriteIndex),
                                                      "play 41 @" + std::to_string(ps.spriteIndex)}));
    g_jailDoorCount = 0;
}

} // namespace

namespace
{

TEST_F(SectorOps, TheBunchHeightReachesOnlyAGroupThatExists)
{
    SectorWorld::rooms({{-16384, 0}, {-16384, 0}, {-16384, 0}});
    auto stack = [](int s, int cf, uint8_t group)
    {
        Sector &sec = sectorArray[s];
        (cf ? sec.floorflags : sec.ceilingflags) |= SECTOR_STACKED;
        (cf ? sec.floorxpan : sec.ceilingxpan) = group;
    };
    stack(0, 1, 0); // room 0's floor looks into room 1's ceiling
    stack(1, 0, 0);
    stack(2, 1, 1); // a floor group without a ceiling: past the count
    // The groups are built from the flags and group numbers, so this has to follow the stack
    // calls. Floor group 0 meets a ceiling group 0 and counts; group 1 has a floor alone, so the
    // count stays 1.
    stackRebuildGroups(0);
    ASSERT_EQ(stackGroupCount, 1);
    Sector_SetBunchZ(0, 1, 2000);
    EXPECT_EQ(sectorArray[0].floorz, 2000);
    EXPECT_EQ(sectorArray[1].ceilingz, 2000);
    Sector_SetBunchZ(2, 1, 3000);
    EXPECT_EQ(sectorArray[2].floorz, 0);
    Sector_SetBunchZ(1, 1, 5000);
    EXPECT_EQ(sectorArray[1].floorz, 0) << "an unstacked plane has no group";
    // A sector that does not exist and a plane other than 0 or 1 are refused without a change.
    Sector_SetBunchZ(9, 1, 5000);
    Sector_SetBunchZ(0, 2, 5000);
    EXPECT_EQ(sectorArray[0].floorz, 2000);
}

} // namespace
