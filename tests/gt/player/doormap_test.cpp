// The sample door map: the player walks along it, opens each door and lift with the use key, and leaves by the
// exit, the secret and the sound sector firing once on the way.
#include "sectorworld.h"

#include "capture.h"
#include "mapfile.h"
#include "mapwriter.h"
#include "samplelabels.h"

namespace
{

using DoorMap = SectorWorld;

TEST_F(DoorMap, ThePlayerOpensEveryDoorAndLeavesByTheExit)
{
    ConsoleCapture console;
    const datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleDoorMap(datawriter::GameKind::Brax));
    WorldPosition start = {};
    int16_t angle = 0, startSector = -1;
    ASSERT_GE(mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "doors.map", 0, &start, &angle, &startSector), 0);
    ASSERT_EQ(startSector, 0);
    PlayerState &ps = addPlayer(0, 0, 1024, 1024, -10240);
    ps.modeFlags = PLAYERMODE_GAME;
    Sprite &me = spriteArray[ps.spriteIndex];
    // Each door: stand in the hall before it facing east, press the key, let it run, release.
    const int doors[] = {1, 3, 5, 7, 9};
    for (int door : doors)
    {
        SCOPED_TRACE(door);
        const int hall = door - 1;
        const int32_t x = hall * 2048 + 1600;
        ps.position[0] = ps.previousPosition[0] = me.x = x;
        ps.sector = me.sectnum = (int16_t)hall;
        spriteChangeSector(ps.spriteIndex, hall);
        const Sector before = sectorArray[door];
        g_player[0].input->bits = 0x20000000u;
        Sector_CheckPlayerSector(0);
        g_player[0].input->bits = 0;
        Sector_CheckPlayerSector(0);
        EXPECT_GT(g_animations.count, 0) << "the door starts moving";
        for (int t = 0; t < 200 && g_animations.count > 0; t++)
            Sector_RunAnimations();
        EXPECT_EQ(g_animations.count, 0);
        EXPECT_TRUE(sectorArray[door].floorz != before.floorz || sectorArray[door].ceilingz != before.ceilingz);
        EXPECT_LT(sectorArray[door].ceilingz, sectorArray[door].floorz) << "open: there is room to pass";
    }
    EXPECT_EQ(console.take(), "");
    // The door that has no neighbour only warns.
    Sector_Operate(13, ps.spriteIndex);
    EXPECT_EQ(console.take(), "WARNING: ST_22_SPLITTING_DOOR: null sector: floor neighbor=-1, ceiling neighbor=-1!\n");
    // The secret, the sound sector and the exit, each once.
    takeSounds();
    const struct
    {
        int sector;
        uint8_t secrets;
        uint8_t mode;
    } walk[] = {{10, 1, PLAYERMODE_GAME}, {11, 1, PLAYERMODE_GAME}, {10, 1, PLAYERMODE_GAME}, {12, 1, PLAYERMODE_EOL}};
    for (const auto &w : walk)
    {
        ps.sector = (int16_t)w.sector;
        Sector_CheckPlayerSector(0);
        EXPECT_EQ(ps.secretsFound, w.secrets);
        EXPECT_EQ(ps.modeFlags, w.mode);
    }
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"play 71 @" + std::to_string(ps.spriteIndex)}));
}

} // namespace
