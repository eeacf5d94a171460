// Switches: admission by class, the flips of a tag's switches, dip combinations, four-frame switches, access
// switches and keys, the level-ending tag, busy tags, the GT button, and the tile tests beside them.
#include "switchworld.h"

#include "tilelabels.h"

namespace
{

using Switches = SwitchWorld;

TEST_F(Switches, ADipCombinationFiresOnlyWhenEverySwitchShowsItsRightFrame)
{
    // The hitag gives the frame a dip switch must show, 1 for on and 0 for off, so the right
    // combination is on, off, on. The master switch in sector 1 shares lotag 7, and its vely turns
    // 1 when the tag fires.
    PlayerState &ps = standardLevel();
    const std::vector<int> w = outerWalls(0);
    ASSERT_GE(w.size(), 3u);
    const int16_t hitags[3] = {1, 0, 1};
    for (int k = 0; k < 3; k++)
    {
        wallArray[w[k]].picnum = (int16_t)DIPSWITCH;
        wallArray[w[k]].lotag = 7;
        wallArray[w[k]].hitag = hitags[k];
    }
    const int master = sprite(1, 6, MASTERSWITCH, 3072, 0, 0);
    spriteArray[master].lotag = 7;
    const int me = ps.spriteIndex;

    // The first use: 3 dips, 2 right (the used one and the off switch of hitag 0): refused after the flip.
    EXPECT_EQ(Sector_ActivateSwitch(0, w[0], 0), 0);
    EXPECT_EQ(wallArray[w[0]].picnum, DIPSWITCH + 1);
    EXPECT_EQ(wallArray[w[1]].picnum, DIPSWITCH);
    EXPECT_EQ(wallArray[w[2]].picnum, DIPSWITCH);
    EXPECT_EQ(takeSounds(), std::vector<std::string>{playOf(SWITCH_ON, me)});
    EXPECT_EQ(spriteArray[master].vely, 0) << "a wrong combination fires nothing";

    // The third switch on as well: every switch right, the tag fires.
    EXPECT_EQ(Sector_ActivateSwitch(0, w[2], 0), 1);
    EXPECT_EQ(wallArray[w[2]].picnum, DIPSWITCH + 1);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{playOf(SWITCH_ON, me), playOf(END_OF_LEVEL_WARN, me)}));
    EXPECT_EQ(spriteArray[master].vely, 1);

    // The used switch always counts as right: from here any one switch makes the combination again.
    spriteArray[master].vely = 0;
    // This switch ends on although its hitag asks for off; the other two are right and the used
    // one counts without a look at its frame, so the tag fires.
    EXPECT_EQ(Sector_ActivateSwitch(0, w[1], 0), 1);
    EXPECT_EQ(wallArray[w[1]].picnum, DIPSWITCH + 1);
    EXPECT_EQ(spriteArray[master].vely, 1);
}

TEST_F(Switches, AFourFrameSwitchFiresItsTagPlusItsFrame)
{
    standardLevel();
    // The switch starts on its third frame, so the first use fires 10 + 2 = 12.
    const int sw = sprite(0, 0, MULTISWITCH + 2, 1024, 512, 0);
    spriteArray[sw].lotag = 10;
    int masters[4];
    for (int k = 0; k < 4; k++)
    {
        masters[k] = sprite(1, 6, MASTERSWITCH, 3072, 0, 0);
        spriteArray[masters[k]].lotag = (int16_t)(10 + k);
    }
    // The fired tag follows the frame shown before the use and the tile is the one after it: frame
    // 2 fires 12 and goes to 3, frame 3 fires 13 and wraps to 0, frame 0 fires 10.
    const struct
    {
        int32_t tileAfter;
        int firedTag;
    } steps[] = {{MULTISWITCH + 3, 12}, {MULTISWITCH, 13}, {MULTISWITCH + 1, 10}};
    for (const auto &st : steps)
    {
        SCOPED_TRACE(st.firedTag);
        // A master keeps its vely of 1 once fired, so all four are cleared before a step;
        // otherwise an earlier step's tag would seem to fire again.
        for (int m : masters)
            spriteArray[m].vely = 0;
        EXPECT_EQ(Sector_ActivateSwitch(0, sw, 1), 1);
        EXPECT_EQ(spriteArray[sw].picnum, st.tileAfter);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(spriteArray[masters[k]].vely, 10 + k == st.firedTag ? 1 : 0) << "tag " << 10 + k;
        EXPECT_EQ(takeSounds(), std::vector<std::string>{playOf(SWITCH_ON, sw)});
    }
}

TEST_F(Switches, AnAccessSwitchWaitsForTheKeyCard)
{
    // A refusal shows quote 70, 71 or 72 for pal 0, 21 or 23. Pal 21 asks for key bit 2 and pal 23
    // for bit 4. The last row carries all three bits, yet its pal belongs to no key, so there is
    // neither a quote nor a counter.
    const struct
    {
        const char *name;
        int32_t game;
        uint8_t pal;
        uint16_t keyBits;
        uint8_t gtKey;   // gtKeys byte k + 1
        int16_t quote;   // shown, or 0
        uint8_t counter; // accessCounter afterwards
    } rows[] = {
        {"pal 21 without the key", 0x01, 21, 0, 0, 71, 0},
        {"pal 21 with the key", 0x01, 21, 2, 0, 0, 1},
        {"pal 0 with another key", 0x01, 0, 4, 0, 70, 0},
        {"pal 23 with the key", 0x01, 23, 4, 0, 0, 1},
        {"GT pal 23: gtKeys byte 3, not keyBits", 0x40, 23, 0, 1, 0, 1},
        {"GT pal 23 with keyBits only", 0x40, 23, 4, 0, 72, 0},
        {"another pal", 0x01, 5, 7, 0, 0, 0},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        PlayerState &ps = standardLevel();
        ps.keyBits = r.keyBits;
        // The lock number k places the key in the GT array at byte k + 1, so pal 23 uses byte 3.
        // The last row's pal 5 also falls to 2, which is harmless to it since its key byte is 0.
        const int k = r.pal == 0 ? 0 : r.pal == 21 ? 1 : 2;
        ps.gtKeys[k + 1] = r.gtKey;
        const int w = outerWalls(0)[0];
        wallArray[w].picnum = (int16_t)ACCESSSWITCH;
        wallArray[w].palnum = r.pal;
        wallArray[w].lotag = 3;
        // With -1 set beforehand, the check below can tell a wall recorded by this use from one
        // that was not.
        ps.accessWall = -1;
        // Even with the right key the first use returns 0: it starts the counter and remembers the
        // wall, and the switch fires on a second use.
        EXPECT_EQ(Sector_ActivateSwitch(0, w, 0), 0);
        // The unary plus hands the check a promoted copy of the field instead of the field itself.
        EXPECT_EQ(+ps.quoteId, r.quote);
        EXPECT_EQ(+ps.accessCounter, r.counter);
        EXPECT_EQ(+ps.accessWall, r.counter ? w : -1);
        EXPECT_EQ(wallArray[w].picnum, ACCESSSWITCH) << "nothing flips before the card is in";
        if (r.counter)
        {
            // The key-card end uses it again while the counter runs: now it fires as a plain switch.
            EXPECT_EQ(Sector_TryActivateSwitch(0, ps.accessWall, 0), 1);
            EXPECT_EQ(wallArray[w].picnum, ACCESSSWITCH + 1);
            EXPECT_EQ(takeSounds(), std::vector<std::string>{playOf(SWITCH_ON, +ps.spriteIndex)});
        }
        // What a row played is dropped here, so the next row starts from an empty record.
        takeSounds();
    }
}

TEST_F(Switches, TheLevelEndingTagAdvancesTheLevelSilently)
{
    PlayerState &ps = standardLevel();
    g_settings.level = 2;
    const int w = outerWalls(0)[0];
    wallArray[w].picnum = (int16_t)LIGHTSWITCH;
    wallArray[w].lotag = -1; // 65535 in the file's 16 bits
    // A second switch of the same lotag stands in the room to show that the tag's switches flip
    // before the level ends, even though no sound is played.
    const int other = sprite(0, 0, LIGHTSWITCH, 1024, 512, 0);
    spriteArray[other].lotag = -1;
    EXPECT_EQ(Sector_ActivateSwitch(0, w, 0), 1);
    EXPECT_EQ(wallArray[w].picnum, LIGHTSWITCH + 1);
    EXPECT_EQ(spriteArray[other].picnum, LIGHTSWITCH + 1) << "the tag's switches flip first";
    EXPECT_EQ(g_settings.level, 3);
    EXPECT_EQ(+ps.modeFlags, PLAYERMODE_EOL);
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(Switches, RefusedSwitches)
{
    // Each row must leave four things alone: the return value is 0, the tile stays, the master of
    // the same lotag does not fire, and no sound is heard.
    const struct
    {
        const char *name;
        int32_t game;
        int32_t tile;
        int16_t lotag;
        bool busy;
    } rows[] = {
        {"lotag 0", 0x01, LIGHTSWITCH, 0, false},
        {"a busy tag refuses a plain switch", 0x01, LIGHTSWITCH, 4, true},
        {"a tile of no class", 0x01, 0, 4, false},
        {"the button outside GT", 0x01, NUKEBUTTON, 4, false},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        selectGame(r.game);
        clearSprites();
        // The busy row leaves an animation running, which would carry over to the rows after it.
        Sector_ClearAnimations();
        standardLevel();
        const int w = outerWalls(0)[0];
        wallArray[w].picnum = (int16_t)r.tile;
        wallArray[w].lotag = r.lotag;
        const int master = sprite(2, 6, MASTERSWITCH, 5120, 0, 0);
        spriteArray[master].lotag = r.lotag;
        if (r.busy)
        {
            // A tag is busy through its activator: the sprite ties the lotag to sector 1, and the
            // animation keeps that sector's floor moving. The switch itself is in sector 0, so it
            // is the tag and not the switch's own sector that blocks it.
            const int a = sprite(1, 8, ACTIVATOR, 3072, 0, 0);
            spriteArray[a].lotag = r.lotag;
            Sector_SetAnimation(1, {ANIM_FLOOR_Z, 1}, 1024, 64);
        }
        EXPECT_EQ(Sector_ActivateSwitch(0, w, 0), 0);
        EXPECT_EQ(wallArray[w].picnum, r.tile) << "nothing flips";
        EXPECT_EQ(spriteArray[master].vely, 0);
        EXPECT_TRUE(takeSounds().empty());
    }
}

TEST_F(Switches, TheButtonOfATagFlipsOnlyInGt)
{
    for (int32_t game : {0x01, 0x40})
    {
        SCOPED_TRACE(game);
        selectGame(game);
        clearSprites();
        standardLevel();
        // The flag is set to 1 beforehand, because its return to 0 is the sign that a button
        // flipped; outside GT it has to stay 1.
        g_gtSwitchFlag = 1;
        const int w = outerWalls(0)[0];
        wallArray[w].picnum = (int16_t)LIGHTSWITCH;
        wallArray[w].lotag = 4;
        const int button = sprite(0, 0, NUKEBUTTON, 1024, 512, 0);
        spriteArray[button].lotag = 4;
        EXPECT_EQ(Sector_ActivateSwitch(0, w, 0), 1);
        EXPECT_EQ(spriteArray[button].picnum, game == 0x40 ? NUKEBUTTON + 1 : NUKEBUTTON);
        EXPECT_EQ(g_gtSwitchFlag, game == 0x40 ? 0 : 1);
        // Used directly in GT it flips its tag's switches, then stops before firing.
        if (game == 0x40)
        {
            // The button goes back to its first frame before the direct use. The light switch was
            // turned on by the first use, so flipping the tag's switches once more turns it off.
            spriteArray[button].picnum = (int16_t)NUKEBUTTON;
            const int master = sprite(2, 6, MASTERSWITCH, 5120, 0, 0);
            spriteArray[master].lotag = 4;
            // The result is 0 although switches have flipped, so a caller cannot read 0 as nothing
            // having changed.
            EXPECT_EQ(Sector_ActivateSwitch(0, button, 1), 0);
            EXPECT_EQ(wallArray[w].picnum, LIGHTSWITCH) << "the light switch turned off again";
            EXPECT_EQ(spriteArray[master].vely, 0);
        }
        takeSounds();
    }
}

TEST_F(Switches, TheSwitchSoundComesFromItsHitag)
{
    // For a light switch a hitag other than 0 names the sound, where other tests with hitag 0 hear
    // SWITCH_ON. The use returns 1 in all rows, the one with an undefined sound included: the
    // sound does not decide whether a switch works.
    const struct
    {
        const char *name;
        bool spriteSwitch;
        int16_t hitag;
        uint8_t flags;
        bool atSwitch; // else at the player
    } rows[] = {
        {"a sprite switch plays its sound from itself", true, 40, 0, true},
        {"one with definition flag 4 plays at the player", true, 40, 4, false},
        {"a wall switch plays at the player", false, 40, 0, false},
        {"an undefined sound plays nothing", true, 3000, 0, true},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.name);
        clearSprites();
        PlayerState &ps = standardLevel();
        int index;
        if (r.spriteSwitch)
        {
            index = sprite(0, 0, LIGHTSWITCH, 1024, 512, 0);
            spriteArray[index].lotag = 9;
            spriteArray[index].hitag = r.hitag;
        }
        else
        {
            index = outerWalls(0)[0];
            wallArray[index].picnum = (int16_t)LIGHTSWITCH;
            wallArray[index].lotag = 9;
            wallArray[index].hitag = r.hitag;
        }
        // The hitag serves as an index into the sound table, so it is compared with the table's
        // size before the write.
        if (r.hitag < MAXSOUNDS)
            g_sounds[r.hitag].flags = r.flags;
        EXPECT_EQ(Sector_ActivateSwitch(0, index, r.spriteSwitch ? 1 : 0), 1);
        const std::vector<std::string> expected =
            r.hitag >= DEFINED_SOUNDS ? std::vector<std::string>{}
                                      : std::vector<std::string>{playOf(r.hitag, r.atSwitch ? index : ps.spriteIndex)};
        EXPECT_EQ(takeSounds(), expected);
        // The table is global, so the definition flag is put back after the row.
        g_sounds[r.hitag < MAXSOUNDS ? r.hitag : 0].flags = 0;
    }
}

TEST_F(Switches, EffectorsOfTheTagAnswer)
{
    PlayerState &ps = standardLevel();
    const int sw = sprite(0, 0, LIGHTSWITCH, 1024, 512, 0);
    spriteArray[sw].lotag = 6;
    // Effectors are found by hitag equal to the switch's lotag: the light and the first door carry
    // 6 and answer, the second door in the same sector carries 7 and does not.
    const int light = effector(1, 12, 6);
    sectorArray[1].floorpalnum = 5;
    g_actor[light].scriptWord[0] = 1;
    const int door = effector(2, 25, 6);
    const int other = effector(2, 25, 7);
    EXPECT_EQ(Sector_ActivateSwitch(0, sw, 1), 1);
    EXPECT_EQ(sectorArray[1].floorpalnum, 0);
    EXPECT_EQ(g_actor[light].scriptWord[0], 3) << "word 0 skips 2";
    EXPECT_EQ(g_actor[door].scriptWord[4], 1);
    EXPECT_EQ(+ps.quoteId, 15);
    EXPECT_EQ(g_actor[other].scriptWord[4], 0) << "another tag";
    // The tile is set back to off, so both uses turn the switch on. The door still goes from 1
    // back to 0 and shows the other quote, which means that it follows its own word 4 and not the
    // frame of the switch.
    spriteArray[sw].picnum = (int16_t)LIGHTSWITCH;
    EXPECT_EQ(Sector_ActivateSwitch(0, sw, 1), 1);
    EXPECT_EQ(g_actor[door].scriptWord[4], 0);
    EXPECT_EQ(+ps.quoteId, 2);
}

TEST_F(Switches, BadIndicesAndPlayersAreRefused)
{
    standardLevel();
    EXPECT_EQ(Sector_TryActivateSwitch(0, -1, 0), 0);
    EXPECT_EQ(Sector_ActivateSwitch(0, wallCount, 0), 0);
    // MAX_SPRITES is the first index past the sprite table, as wallCount is for walls. Index 5000
    // lies inside the table but names no sprite in use, so the range test alone would not refuse
    // it.
    EXPECT_EQ(Sector_ActivateSwitch(0, MAX_SPRITES, 1), 0);
    EXPECT_EQ(Sector_ActivateSwitch(0, 5000, 1), 0) << "a free sprite";
    const int w = outerWalls(0)[0];
    // The wall gets a valid tile and lotag first, so the player index is the one reason left for
    // the next two refusals.
    wallArray[w].picnum = (int16_t)LIGHTSWITCH;
    wallArray[w].lotag = 3;
    EXPECT_EQ(Sector_ActivateSwitch(7, w, 0), 0) << "no such player";
    EXPECT_EQ(Sector_ActivateSwitch(-1, w, 0), 0);
    EXPECT_EQ(wallArray[w].picnum, LIGHTSWITCH);
}

TEST_F(Switches, BaseTilesAndDoorTiles)
{
    EXPECT_EQ(Sector_SwitchBaseTile(MULTISWITCH + 3), MULTISWITCH);
    EXPECT_EQ(Sector_SwitchBaseTile(DIPSWITCH + 1), DIPSWITCH);
    EXPECT_EQ(Sector_SwitchBaseTile(LIGHTSWITCH + 1), LIGHTSWITCH);
    EXPECT_EQ(Sector_SwitchBaseTile(ACCESSSWITCH + 1), ACCESSSWITCH + 1) << "access switches have no off frame";
    EXPECT_EQ(Sector_SwitchBaseTile(NUKEBUTTON + 1), NUKEBUTTON + 1) << "the button only in GT";
    EXPECT_EQ(Sector_IsUseTriggerTile(DOORTILE1), 1);
    EXPECT_EQ(Sector_IsUseTriggerTile(DOORTILE23), 1);
    EXPECT_EQ(Sector_IsSwitchTile(GTTILE3643 + 2), 0) << "no GT door tiles outside GT";
    // Game 0x40 changes the answers both ways: the button gains an off frame and GTTILE1856
    // becomes a use trigger, while DOORTILE23 stops being one.
    selectGame(0x40);
    EXPECT_EQ(Sector_SwitchBaseTile(NUKEBUTTON + 1), NUKEBUTTON);
    EXPECT_EQ(Sector_IsUseTriggerTile(DOORTILE23), 0);
    EXPECT_EQ(Sector_IsUseTriggerTile(GTTILE1856), 1);
    EXPECT_EQ(Sector_IsSwitchTile(GTTILE1792), 1);
    EXPECT_EQ(Sector_IsSwitchTile(GTTILE3643), 0);
    EXPECT_EQ(Sector_IsSwitchTile(GTTILE3643 + 2), 1);
    EXPECT_EQ(Sector_IsSwitchTile(GTTILE1996), 0) << "an HT door tile";
    // 0xC0 is GT's 0x40 with one more bit, and that bit is what adds the HT door tile.
    selectGame(0xC0);
    EXPECT_EQ(Sector_IsSwitchTile(GTTILE1996), 1);
}

TEST_F(Switches, GtLocksNeedTheirKeys)
{
    selectGame(0x40);
    PlayerState &ps = standardLevel();
    // The locks 1 to 3 and 4 to 6 share the same three keys: lock 4 needs byte 1 just as lock 1
    // does, 5 needs 2 and 6 needs 3. Values outside 1 to 6, such as 0, 7 and 200, need no key.
    const struct
    {
        uint8_t lock;
        int key; // gtKeys byte, -1 none needed
    } rows[] = {{0, -1}, {7, -1}, {200, -1}, {1, 1}, {3, 3}, {4, 1}, {5, 2}, {6, 3}};
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.lock);
        // All key bytes are cleared for each row, so the single byte set below is the one that
        // opens the lock.
        memset(ps.gtKeys, 0, sizeof(ps.gtKeys));
        g_sectorLocks[1] = r.lock;
        if (r.key < 0)
        {
            // A lock that needs no key lets the player pass and keeps its value; a lock opened
            // with a key is set to 0 instead.
            EXPECT_EQ(Player_HasKeyFor(0, 1), 1);
            EXPECT_EQ(g_sectorLocks[1], r.lock);
            continue;
        }
        EXPECT_EQ(Player_HasKeyFor(0, 1), 0);
        EXPECT_EQ(g_sectorLocks[1], r.lock);
        ps.gtKeys[r.key] = 1;
        // Sector_KeyByte gives the lock's value and leaves it in place. It has to be read before
        // the next call, since that call clears the lock once the key fits.
        EXPECT_EQ(Sector_KeyByte(1), r.lock);
        EXPECT_EQ(Player_HasKeyFor(0, 1), 1);
        EXPECT_EQ(g_sectorLocks[1], 0) << "the lock is cleared";
    }
    // Sectors out of range have no lock: the key byte reads 0, and a player without a key for them
    // is let through.
    EXPECT_EQ(Sector_KeyByte(-1), 0);
    EXPECT_EQ(Player_HasKeyFor(0, 4096), 1);
}

} // namespace

namespace
{

using HtSwitches = SwitchWorld;

TEST_F(HtSwitches, TheTimedSwitchAndTheDizzyButton)
{
    selectGame(0xC0);
    PlayerState &ps = standardLevel();
    const int timed = sprite(0, 0, GTTILE8660, 1024, 512, 0);
    spriteArray[timed].lotag = 5;
    EXPECT_EQ(Sector_ActivateSwitch(0, timed, 1), 1);
    // The switch stores its countdown and its own sprite index in globals, so one timed switch can
    // be pending at a time.
    EXPECT_EQ(g_htCountdown, 132);
    EXPECT_EQ(g_htDelayedTileSprite, timed);
    EXPECT_EQ(spriteArray[timed].picnum, GTTILE8660 + 2) << "turned on with its tag, then stepped once more";

    const int dizzy = sprite(0, 0, GTTILE8464, 1024, 700, 0);
    // The button has lotag 6, but the master that fires here has 668. That tag and sound 328 come
    // from the hitag 10001 handling, and the sound is played at the player although the switch is
    // a sprite.
    spriteArray[dizzy].lotag = 6;
    spriteArray[dizzy].hitag = 10001;
    const int master = sprite(1, 6, MASTERSWITCH, 3072, 0, 0);
    spriteArray[master].lotag = 668;
    takeSounds();
    EXPECT_EQ(Sector_ActivateSwitch(0, dizzy, 1), 1);
    EXPECT_EQ(+ps.dizzyTimer, 350);
    EXPECT_EQ(spriteArray[master].vely, 1);
    EXPECT_EQ(takeSounds(), std::vector<std::string>{playOf(328, +ps.spriteIndex)});
}

TEST_F(HtSwitches, ACombinationOfThreeNeedsThreeSwitches)
{
    selectGame(0xC0);
    standardLevel();
    const int first = sprite(0, 0, MULTISWITCH2, 1024, 300, 0);
    spriteArray[first].lotag = 40;
    spriteArray[first].hitag = 10000;
    const int second = sprite(0, 0, MULTISWITCH2, 1024, 600, 0);
    spriteArray[second].hitag = 10000;
    // The record is emptied so that the next check sees the click of this switch and nothing from
    // the set-up.
    takeSounds();
    EXPECT_EQ(Sector_ActivateSwitch(0, first, 1), 1);
    EXPECT_EQ(takeSounds(), std::vector<std::string>{playOf(SWITCH_ON, first)}) << "two of three: the click only";
    EXPECT_EQ(spriteArray[second].hitag, 10000);
    // The used switch has left its first frame by then: three others make the combination.
    const int third = sprite(0, 0, MULTISWITCH, 1024, 900, 0);
    spriteArray[third].hitag = 10000;
    const int fourth = sprite(0, 0, MULTISWITCH2, 1024, 1200, 0);
    spriteArray[fourth].hitag = 10000;
    // The first use moved this switch on by a frame, so it is set back to repeat the same use with
    // more switches present.
    spriteArray[first].picnum = (int16_t)MULTISWITCH2;
    EXPECT_EQ(Sector_ActivateSwitch(0, first, 1), 1);
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{playOf(SWITCH_ON, first), playOf(SWITCH_ON, first)}));
    // Clearing the hitags takes the three switches out of any later count. The used switch is not
    // among them and keeps its 10000.
    for (int s : {second, third, fourth})
    {
        EXPECT_EQ(spriteArray[s].hitag, 0);
        EXPECT_EQ(spriteArray[s].picnum, MULTISWITCH2 + 3);
    }
    EXPECT_EQ(spriteArray[first].hitag, 10000);
}

} // namespace
