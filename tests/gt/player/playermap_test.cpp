// The player on the sample set's course map: walking from a start through the low passage, over the slope, the
// slime and the wading pool, into the shaft, falling and dying there.
#include "playerworld.h"

#include "mapfile.h"
#include "mapwriter.h"
#include "samplelabels.h"

#include <vector>

namespace
{

// Loads the course map for one game and lets a player walk it from a start until the fall kills
// it. The map's own start sprites fill the spawn table, and Player_Respawn then places the player
// from that table, so load has to come before the respawn.
struct PlayerCourse : PlayerWorld
{
    void load(datawriter::GameKind kind)
    {
        const datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::samplePlayerMap(kind));
        WorldPosition start = {};
        int16_t angle = 0, startSector = -1;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GE(mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "player.map", 0, &start, &angle, &startSector),
                  0);
        g_spawnPointCount = 0;
        // Free slots are skipped because an unused slot may still hold the picture number of a
        // start.
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == APLAYER)
                g_spawnPoints[g_spawnPointCount++] = {spriteArray[i].x, spriteArray[i].y, spriteArray[i].z,
                                                      spriteArray[i].ang, spriteArray[i].sectnum};
    }
};

TEST_F(PlayerCourse, WalksJumpsWadesFallsAndDies)
{
    struct Case
    {
        int32_t flags;
        datawriter::GameKind kind;
    };
    for (const Case &c : {Case{0x01, datawriter::GameKind::Brax}, Case{0x40, datawriter::GameKind::Gt}})
    {
        SetUp();
        selectGame(c.flags);
        load(c.kind);
        ASSERT_EQ(g_spawnPointCount, 2);
        const int passage = 1, pool = 4, shaft = 5;
        PlayerState &ps = addPlayer(0, 0, 0, 0, -10240);
        Player_Respawn(0);
        ASSERT_EQ(ps.position[0], 1024);
        std::vector<int> visited = {ps.sector};
        bool jumpedInTheRoom = false, jumpedInThePassage = false, waded = false;
        int tics = 0;
        // The limit ends the loop if the player gets stuck; the last check then fails.
        for (; tics < 3000 && health() > 0; tics++)
        {
            // Jump once standing in the room, and at every chance in the passage.
            const bool inRoom = ps.sector == 0 && ps.position[0] > 2000 && !jumpedInTheRoom;
            // In the room one successful jump is enough, while the passage is tried throughout to
            // show that no jump starts there.
            const bool tryJump = ps.onGround && ps.jumpCounter == 0 && (inRoom || ps.sector == passage);
            const int16_t was = ps.sector;
            // The key goes down on odd tics only, since a held jump key does not start a second
            // jump.
            tic(input(tryJump && (tics & 1) ? 1u : 0u, 1200));
            // The sector from before the tic is used, because the move may already have carried
            // the player into the next one.
            if (tryJump && (tics & 1) && ps.jumpCounter > 0)
                (was == passage ? jumpedInThePassage : jumpedInTheRoom) = true;
            if (ps.sector != visited.back())
                visited.push_back(ps.sector);
            if (ps.sector == pool && ps.waterSurfaceSprite >= 0)
                waded = true;
        }
        SCOPED_TRACE(testing::Message() << "game " << c.flags);
        EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "the course from west to east";
        EXPECT_TRUE(jumpedInTheRoom);
        EXPECT_FALSE(jumpedInThePassage) << "the passage is exactly 14336 high";
        EXPECT_TRUE(waded) << "a wading player gets its water surface sprite";
        EXPECT_EQ(health(), 0) << "the fall into the shaft kills";
        EXPECT_EQ(ps.sector, shaft);
        // 63 is the fall count from which a landing is fatal.
        EXPECT_GE(ps.fallCounter, 63);
        EXPECT_TRUE(spriteArray[ps.spriteIndex].cstat & 0x8000) << "gibbed";
        EXPECT_LT(tics, 3000);
    }
}

} // namespace
