// The listeners of a tag: activators that operate or lock their sectors, respawners, master switches, the busy
// test, and the direct operation of a sector that carries activators.
#include "sectorworld.h"

namespace
{

using Activators = SectorWorld;

// The sprite stands in sector 1 and carries tag 5 in its lotag; a call with that tag flips the
// lock bit of the sector, whether the second argument is 0 or -1.
TEST_F(Activators, ALockingActivatorTogglesTheLock)
{
    rooms({{-16384, 0}, {-8192, 0, 20}});
    const int a = sprite(1, 8, ACTIVATORLOCKED, 3072, 0, 0);
    spriteArray[a].lotag = 5;
    addPlayer(0, 0, 1024, 0, -4096);
    Sector_OperateActivators(5, 0);
    // Bit 0x4000 is the lock: 20 becomes 16404 here and returns to 20 on the next call, so the
    // door type in the low bits survives.
    EXPECT_EQ(sectorArray[1].lotag, 0x4000 | 20);
    Sector_OperateActivators(5, -1);
    EXPECT_EQ(sectorArray[1].lotag, 20);
    Sector_OperateActivators(6, 0);
    EXPECT_EQ(sectorArray[1].lotag, 20) << "another tag";
    EXPECT_EQ(g_animations.count, 0) << "a lock operates nothing";
}

// The activator's hitag is its condition: 1 acts only while floor and ceiling meet, 2 only while
// they are apart, and 0 or 7 act in either state.
TEST_F(Activators, AnActivatorOperatesItsSectorWhenItsConditionHolds)
{
    const struct
    {
        const char *name;
        int16_t hitag;
        int32_t ceilingz; // the door's floor is 0
        bool operates;
    } rows[] = {
        {"always", 0, 0, true},
        {"closed only, closed", 1, 0, true},
        {"closed only, open", 1, -8192, false},
        {"open only, closed", 2, 0, false},
        {"open only, open", 2, -8192, true},
        {"other values: always", 7, -8192, true},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        // Sprites and animations of the previous row must go first: an old activator would answer
        // tag 9 as well, and an old animation would be counted.
        clearSprites();
        Sector_ClearAnimations();
        // An open door also carries bit 0x8000 in its lotag, the state that operating a closed one
        // leaves behind.
        rooms({{-16384, 0}, {r.ceilingz, 0, r.ceilingz == 0 ? (int16_t)20 : (int16_t)(0x8000 | 20)}});
        sectorArray[1].extra = 256;
        const int a = sprite(1, 8, ACTIVATOR, 3072, 0, 0);
        spriteArray[a].lotag = 9;
        spriteArray[a].hitag = r.hitag;
        Sector_OperateActivators(9, -1);
        EXPECT_EQ(g_animations.count, r.operates ? 1 : 0);
    }
}

TEST_F(Activators, TheBusyTestWatchesTheActivatorsSectors)
{
    rooms({{-16384, 0}, {-8192, 0, 16}, {-16384, 4096}});
    sectorArray[1].extra = 256;
    const int a = sprite(1, 8, ACTIVATOR, 3072, 0, 0);
    spriteArray[a].lotag = 3;
    EXPECT_EQ(Sector_IsActivatorBusy(3), 0);
    // The sector is operated directly, not through its tag, so the busy test has to look at the
    // sector's movement and not at how it was started.
    Sector_Operate(1, -1);
    EXPECT_EQ(Sector_IsActivatorBusy(3), 1) << "its floor moves";
    EXPECT_EQ(Sector_IsActivatorBusy(4), 0) << "no activator of that tag";
    // With the floor's animation gone, the next result of 1 can come only from the effector's
    // script word.
    Sector_ClearAnimations();
    const int e = effector(1, 30, 0);
    g_actor[e].scriptWord[4] = 1;
    EXPECT_EQ(Sector_IsActivatorBusy(3), 1) << "a moving bridge effector";
}

TEST_F(Activators, RespawnersAndMasterSwitchesFireByTag)
{
    rooms({{-16384, 0}});
    const int enemy = sprite(0, 11, RESPAWN, 100, 0, 0);
    spriteArray[enemy].lotag = 2;
    spriteArray[enemy].hitag = 1000;
    // The respawner's hitag names the tile to bring back, so the enemy flag on tile 1000 is what
    // makes it refuse.
    g_tile[1000].flags = TILEFLAG_ENEMY_TYPE;
    g_settings.monstersOff = 1;
    Sector_TriggerRespawns(2);
    EXPECT_EQ(spriteArray[enemy].extra, 0) << "no enemies come back while they are off";
    g_tile[1000].flags = 0;
    const int m = sprite(0, 6, MASTERSWITCH, 200, 0, 0);
    spriteArray[m].lotag = 2;
    const int other = sprite(0, 6, MASTERSWITCH, 300, 0, 0);
    spriteArray[other].lotag = 4;
    // A matching master switch is only marked, with 1 in vely; the one with tag 4 keeps 0.
    Sector_TriggerMasterSwitches(2);
    EXPECT_EQ(spriteArray[m].vely, 1);
    EXPECT_EQ(spriteArray[other].vely, 0);
}

// The activator's hitag 2 makes it refuse a closed door, so an animation in these rows can come
// only from the direct operation of the sector.
TEST_F(Activators, ASectorWithActivatorsIsWorkedByThem)
{
    // The activator listens only while its sector is open, so on this closed door it does nothing itself.
    const struct
    {
        int32_t flags;
        int16_t lotag;
        bool withActivator;
        int animations;
        int16_t lotagAfter;
    } rows[] = {
        {0x01, 20, false, 1, (int16_t)(0x8000 | 20)},
        {0x01, 20, true, 0, 20},                     // the first game leaves it to the activators
        {0x40, 20, true, 1, (int16_t)(0x8000 | 20)}, // GT operates it as well
        {0x40, 22, true, 0, 22},                     // except a splitting door
    };
    for (const auto &r : rows)
    {
        selectGame(r.flags);
        clearSprites();
        Sector_ClearAnimations();
        // The door is shut at -8192 between two ceilings at -16384, which gives it a height to
        // open to.
        rooms({{-16384, 0}, {-8192, -8192, r.lotag}, {-16384, 0}});
        sectorArray[1].extra = 256;
        if (r.withActivator)
        {
            const int a = sprite(1, 8, ACTIVATOR, 3072, 0, 0);
            spriteArray[a].lotag = 11;
            spriteArray[a].hitag = 2;
        }
        Sector_OperateWithActivators(1, -1);
        EXPECT_EQ(g_animations.count, r.animations) << r.flags << " " << r.lotag;
        EXPECT_EQ(sectorArray[1].lotag, r.lotagAfter) << r.flags << " " << r.lotag;
    }
}

} // namespace
