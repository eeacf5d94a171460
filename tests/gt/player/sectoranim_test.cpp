// The sector-animation list: entries set and replaced, the steps of each tic, what rides a floor, the finishing
// sounds, the list's limit and its saved form, and the warp-elevator links.
#include "sectorworld.h"

namespace
{

using SectorAnim = SectorWorld;

SectorAnimationRef ref(int16_t kind, int16_t index)
{
    return {kind, index};
}

// The stored velocity takes its sign from the goal against the present value: the floor going from
// 0 to -4096 at 32 stores -32, the ceiling going from -16384 to -8192 at 16 stores 16. An entry is
// found by the address of the value it moves, so a second call for the same address overwrites the
// first.
TEST_F(SectorAnim, SetAddsReplacesInPlaceAndChoosesTheSign)
{
    rooms({{-16384, 0}, {-16384, 0}});
    EXPECT_EQ(Sector_FindAnimation(&sectorArray[0].floorz), -1) << "an empty list finds nothing";
    EXPECT_EQ(Sector_SetAnimation(0, ref(ANIM_FLOOR_Z, 0), -4096, 32), 0);
    EXPECT_EQ(Sector_SetAnimation(0, ref(ANIM_CEILING_Z, 0), -8192, 16), 1);
    EXPECT_EQ(g_animations.velocity[0], -32) << "a goal above the value moves it up";
    EXPECT_EQ(g_animations.velocity[1], 16);
    EXPECT_EQ(Sector_SetAnimationAt(1, &sectorArray[0].floorz, 4096, 8), 0) << "the same value keeps its index";
    EXPECT_EQ(g_animations.count, 2);
    EXPECT_EQ(g_animations.goal[0], 4096);
    EXPECT_EQ(g_animations.velocity[0], 8);
    EXPECT_EQ(g_animations.sector[0], 1);
    EXPECT_EQ(Sector_FindAnimation(&sectorArray[0].ceilingz), 1);
    EXPECT_EQ(Sector_SetAnimation(0, ref(ANIM_WALL_Y, 3), wallArray[3].y, 5), 2);
    EXPECT_EQ(g_animations.velocity[2], 5) << "a goal equal to the value takes +speed";
    EXPECT_EQ(Sector_FindAnimation(&wallArray[3].y), 2);
    EXPECT_EQ(Sector_FindAnimation(&wallArray[3].x), -1);
    int32_t elsewhere = 0;
    EXPECT_EQ(Sector_FindAnimation(&elsewhere), -1);
    EXPECT_EQ(Sector_SetAnimationAt(0, &elsewhere, 1, 1), -1) << "only map values can move";
    // Walls run from 0 to wallCount - 1, so this reference is one past the last and names no
    // value.
    EXPECT_EQ(Sector_SetAnimation(0, ref(ANIM_WALL_X, (int16_t)wallCount), 0, 1), -1);
    // Three calls added an entry. The replacement and the two refused calls must not lengthen this
    // list.
    EXPECT_EQ(InterpList.count, 3) << "every moving value is interpolated";
}

// Two mappings are checked in both directions: the address of a value to its reference, and a
// saved byte offset to its reference. What names no movable value comes back as kind -1 and index
// -1.
TEST_F(SectorAnim, TheReferencesNameMapValuesAndTheListIsChecked)
{
    rooms({{-16384, 0}, {-16384, 0}});
    const struct
    {
        int32_t *value;
        int16_t kind, index;
    } rows[] = {
        {&sectorArray[1].ceilingz, ANIM_CEILING_Z, 1},
        {&sectorArray[0].floorz, ANIM_FLOOR_Z, 0},
        {&wallArray[5].x, ANIM_WALL_X, 5},
        {&wallArray[7].y, ANIM_WALL_Y, 7},
        {(int32_t *)&sectorArray[0].lotag, -1, -1},
    };
    for (const auto &r : rows)
    {
        const SectorAnimationRef got = Sector_AnimationRefOf(r.value);
        EXPECT_EQ(got.kind, r.kind);
        EXPECT_EQ(got.index, r.index);
        if (r.kind >= 0)
        {
            EXPECT_EQ(Sector_AnimationValue(got), r.value);
        }
    }
    // The saved offsets: as if the wall records followed all 4096 sector records.
    const struct
    {
        int16_t kind, index;
        // A sector takes 40 bytes with its ceiling at 4 and its floor at 8, a wall 32 bytes with x
        // at 0 and y at 4. The floor of sector 2 is thus at 88, wall 0 at 163840 and the y of wall
        // 16383 at 688100. The refused rows are a sector's start, an offset between two wall
        // fields, the first byte past the last wall, and a negative one.
        int32_t offset;
    } saved[] = {
        {ANIM_CEILING_Z, 0, 4},
        {ANIM_FLOOR_Z, 2, 2 * 40 + 8},
        {ANIM_WALL_X, 0, 4096 * 40},
        {ANIM_WALL_Y, 16383, 4096 * 40 + 16383 * 32 + 4},
        {-1, -1, 0},
        {-1, -1, 4096 * 40 + 2},
        {-1, -1, 4096 * 40 + 16384 * 32},
        {-1, -1, -4},
    };
    for (const auto &r : saved)
    {
        const SectorAnimationRef back = Sector_AnimationRefFromOffset(r.offset);
        EXPECT_EQ(back.kind, r.kind) << r.offset;
        EXPECT_EQ(back.index, r.index) << r.offset;
        if (r.kind >= 0)
        {
            EXPECT_EQ(Sector_AnimationRefToOffset(ref(r.kind, r.index)), r.offset);
        }
    }
    // A kind outside the four has no offset.
    EXPECT_EQ(Sector_AnimationRefToOffset(ref(7, 0)), -1);
    Sector_SetAnimation(0, ref(ANIM_FLOOR_Z, 0), 100, 1);
    Sector_SetAnimation(1, ref(ANIM_WALL_X, 5), 100, 1);
    EXPECT_EQ(Sector_CheckAnimations(), 0);
    EXPECT_EQ(g_animations.count, 2);
    // A loaded list naming a wall past the map's is refused whole.
    g_animations.value[1].index = (int16_t)wallCount;
    // The entry for the floor was still valid, yet it goes too: the count falls from 2 to 0.
    EXPECT_EQ(Sector_CheckAnimations(), -1);
    EXPECT_EQ(g_animations.count, 0);
    // The count itself is loaded data, and one above the limit would read past the arrays.
    g_animations.count = MAX_SECTOR_ANIMATIONS + 1;
    EXPECT_EQ(Sector_CheckAnimations(), -1);
    EXPECT_EQ(g_animations.count, 0);
}

// The list is filled with the x and y of successive walls up to its limit. Entry 0 therefore
// belongs to the x of wall 0, which the test then tries to replace.
TEST_F(SectorAnim, AFullListRefusesEvenAMovingValue)
{
    std::vector<Room> list(200, Room{-16384, 0});
    rooms(list);
    int n = 0;
    for (int16_t w = 0; w < wallCount && n < MAX_SECTOR_ANIMATIONS; w++)
        for (int16_t kind : {ANIM_WALL_X, ANIM_WALL_Y})
            if (n < MAX_SECTOR_ANIMATIONS)
            {
                // Each new value must get the next free index. The macro evaluates its arguments
                // once, so n grows by one a call.
                ASSERT_EQ(Sector_SetAnimation(0, ref(kind, w), 1 << 20, 3), n++);
            }
    // Fails if the rooms had too few walls to fill the list, which would make the refusals below
    // meaningless.
    ASSERT_EQ(g_animations.count, MAX_SECTOR_ANIMATIONS);
    EXPECT_EQ(Sector_SetAnimation(0, ref(ANIM_WALL_X, 0), -5, 9), -1);
    EXPECT_EQ(g_animations.goal[0], 1 << 20) << "the refused call changes nothing";
    EXPECT_EQ(g_animations.velocity[0], 3);
    EXPECT_EQ(Sector_SetAnimation(0, ref(ANIM_FLOOR_Z, 0), -5, 9), -1);
    EXPECT_EQ(g_animations.count, MAX_SECTOR_ANIMATIONS);
}

// A speed of 128 moves a height by 512 a tic. The floor goes -512, -1024, -1536 and is then
// clamped to -1636, a last move of 100, but the riders get 512 in that tic as well and end 2048
// higher. The fifth run finds the floor at its goal, moves nothing and drops the entry.
TEST_F(SectorAnim, AFloorCarriesWhatStandsOnItByTheWholeStep)
{
    rooms({{-32768, 0}, {-32768, 0}});
    PlayerState &near = addPlayer(0, 0, 512, 0, -8192);
    PlayerState &far = addPlayer(1, 0, -512, 0, -20000);
    linkPlayersInOrder({0, 1});
    // Not zero, so that the check below can see the ride clearing it.
    near.velocity[2] = 300;
    const int prop = sprite(0, 1, 100, 0, 256, 0);
    const int fx = effector(0, 99, 0);
    const int32_t fxZ = spriteArray[fx].z;
    // 512 a tic toward a goal 100 past three whole steps.
    Sector_SetAnimation(0, ref(ANIM_FLOOR_Z, 0), -1636, 128);
    const std::vector<int32_t> floors = runUntilRest(&sectorArray[0].floorz);
    EXPECT_EQ(floors, (std::vector<int32_t>{-512, -1024, -1536, -1636, -1636}));
    EXPECT_EQ(near.position[2], -8192 - 4 * 512) << "the clamped last tic still carries the whole step";
    EXPECT_EQ(near.velocity[2], 0);
    EXPECT_EQ(far.position[2], -20000) << "16384 or more above the floor rides nothing";
    EXPECT_EQ(spriteArray[prop].z, -2048);
    EXPECT_EQ(g_actor[prop].prevZ, -1536);
    EXPECT_EQ(g_actor[prop].floorZ, -1536 - 512) << "the floor before the write plus the step";
    EXPECT_EQ(spriteArray[fx].z, fxZ) << "effectors stay";
    EXPECT_EQ(InterpList.count, 0) << "a finished value leaves the interpolation list";
    // A player whose sprite has no owner is not carried.
    spriteArray[near.spriteIndex].owner = -1;
    // The floor moves back from -1636 toward 0, so a carried player would visibly sink with it.
    Sector_SetAnimation(0, ref(ANIM_FLOOR_Z, 0), 0, 128);
    Sector_RunAnimations();
    EXPECT_EQ(near.position[2], -8192 - 4 * 512);
}

// A speed of 100 gives 400 a tic: 400, 800, then 1000 instead of 1200. The fourth run finds x at
// its goal and removes the entry, after which the y entry moves down from index 1 to 0. With a
// speed of 0, y cannot reach its goal, so its entry stays.
TEST_F(SectorAnim, WallPointsStepTowardTheGoalNeverPastIt)
{
    rooms({{-16384, 0}});
    const int32_t x = wallArray[1].x;
    Sector_SetAnimation(0, ref(ANIM_WALL_X, 1), x - 1000, 100);
    const int32_t y = wallArray[1].y;
    Sector_SetAnimation(0, ref(ANIM_WALL_Y, 1), y - 10, 0);
    std::vector<int32_t> xs;
    for (int t = 0; t < 4; t++)
    {
        Sector_RunAnimations();
        xs.push_back(wallArray[1].x);
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{x - 400, x - 800, x - 1000, x - 1000}));
    EXPECT_EQ(g_animations.count, 1) << "the x entry finished; a step of 0 stays where it is";
    EXPECT_EQ(Sector_FindAnimation(&wallArray[1].y), 0);
    EXPECT_EQ(wallArray[1].y, y);
}

// Each row runs a floor and a ceiling of one sector to their goals in the same tic, so the sounds
// heard tell which of the two entries called for one.
TEST_F(SectorAnim, FinishingSoundsSkipElevatorCeilingsAndSplittingDoors)
{
    const struct
    {
        int16_t lotag;
        std::vector<std::string> sounds;
    } rows[] = {
        {18, {"play 30 @%q"}}, // the floor's entry sounds, the ceiling's does not
        {19, {"play 30 @%q"}},
        {(int16_t)(0x8000 | 22), {}},
        {0x4000 | 22, {}},
        {(int16_t)(0x8000 | 20), {"play 30 @%q"}}, // both entries call: the second toggles the state back
    };
    for (const auto &r : rows)
    {
        // The rows share the global list and the sprite store, so both are emptied before each.
        Sector_ClearAnimations();
        rooms({{-16384, 0}, {-8192, -4096, r.lotag}});
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        const int q = soundSprite(1, 30, 0);
        takeSounds();
        // Both values are 4096 from their goals and move 4096 a tic: the first run brings them
        // there in silence, the second finishes them and sounds.
        Sector_SetAnimation(1, ref(ANIM_FLOOR_Z, 1), 0, 1024);
        Sector_SetAnimation(1, ref(ANIM_CEILING_Z, 1), -12288, 1024);
        Sector_RunAnimations();
        EXPECT_TRUE(takeSounds().empty());
        // A splitting door's sound sprite keeps state 0: every finishing entry would sound A again.
        Sector_RunAnimations();
        std::vector<std::string> want;
        // Copied by value, since the replacement of %q by the sprite's index, known only at run
        // time, would otherwise change the row.
        for (std::string s : r.sounds)
            want.push_back(s.replace(s.find("%q"), 2, std::to_string(q)));
        EXPECT_EQ(takeSounds(), want) << "lotag " << r.lotag;
        EXPECT_EQ(g_animations.count, 0);
    }
}

// A partner shares the effector's tag, here 40, and stands in a sector whose hitag is the own one
// less the direction. From hitag 5, direction 1 looks for 4 and finds none, while direction -1
// looks for 6 and finds b. The return value is 0 for a start and 1 for none.
TEST_F(SectorAnim, LinkedElevatorsStartOnlyWithAPartner)
{
    rooms({{-16384, 0}, {-16384, -8192}, {-16384, 8192}});
    sectorArray[0].hitag = 5;
    sectorArray[1].hitag = 6;
    const int a = effector(0, 17, 40);
    const int b = effector(1, 17, 40);
    const int other = effector(2, 17, 41);
    g_actor[a].scriptWord[2] = 0; // spawned at its floor: not away
    spriteArray[a].vely = spriteArray[b].vely = 16;
    EXPECT_EQ(Sector_StartLinkedEffectors(a, 1), 1) << "the partner's sector has hitag 6, not 5 - 1";
    EXPECT_TRUE(takeSounds().empty());
    EXPECT_EQ(Sector_StartLinkedEffectors(a, -1), 0) << "hitag 6 is 5 - (-1)";
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 71 @" + std::to_string(a)}));
    EXPECT_EQ(g_actor[a].scriptWord[0], -1);
    EXPECT_EQ(g_actor[b].scriptWord[1], -1);
    EXPECT_EQ(g_actor[other].scriptWord[0], 0);
    // Away from the recorded floor by more than the tolerance also qualifies.
    g_actor[a].scriptWord[2] = 100;
    // Still no sector has hitag 4. What lets it start is word 2, now 100 against a floor at 0,
    // which is more than the 16 set in vely.
    EXPECT_EQ(Sector_StartLinkedEffectors(a, 1), 0);
    EXPECT_EQ(g_actor[b].scriptWord[0], 1);
}

// The marked effector's sector gives its floor and ceiling to the sectors of the effectors with
// the same tag 7.
TEST_F(SectorAnim, MarkedElevatorsAlignTheirPartnersAtLevelEntry)
{
    rooms({{-16384, 0}, {-12000, 3000}, {-9000, 2000}});
    const int a = effector(0, 17, 7);
    effector(1, 17, 7);
    effector(2, 17, 8);
    spriteArray[a].shade = 17;
    Sector_AlignLinkedEffectors();
    EXPECT_EQ(sectorArray[1].floorz, 0);
    EXPECT_EQ(sectorArray[1].ceilingz, -16384);
    EXPECT_EQ(sectorArray[2].floorz, 2000) << "another group keeps its heights";
    spriteArray[a].shade = 16;
    // Set apart again, since after the first alignment a second one would leave no trace.
    sectorArray[1].floorz = 3000;
    Sector_AlignLinkedEffectors();
    EXPECT_EQ(sectorArray[1].floorz, 3000) << "shade 16 is not marked";
}

} // namespace
