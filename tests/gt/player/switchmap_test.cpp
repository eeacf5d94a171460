// The sample switch map of each game kind after the level set-up scan: the dip combination and the access switch
// open their doors through activators, the light switch drops the force field, the four-frame switch turns the
// light on, and shots break the bottle, the chair, the window and the wall light.
#include "switchworld.h"

#include "mapfile.h"
#include "mapwriter.h"
#include "levelentry.h"
#include "samplelabels.h"

#include <algorithm>

namespace
{

using SwitchMap = SwitchWorld;

struct Kind
{
    datawriter::GameKind kind;
    int32_t flags;
    const char *name;
};
const Kind kinds[] = {
    {datawriter::GameKind::Brax, 0x01, "brax"},
    {datawriter::GameKind::Gt, 0x40, "gt"},
    {datawriter::GameKind::Ht, 0xC0, "ht"},
};

// The first sprite in use of the tile, -1 when none.
int find(int32_t tile, int after = -1)
{
    for (int j = after + 1; j < MAX_SPRITES; j++)
        if (spriteArray[j].statnum < MAX_STATUS && spriteArray[j].picnum == tile)
            return j;
    return -1;
}

void runDoors(void)
{
    for (int t = 0; t < 400 && g_animations.count > 0; t++)
        Sector_RunAnimations();
}

TEST_F(SwitchMap, SwitchesActivatorsForceFieldsAndBreakablesWork)
{
    for (const Kind &k : kinds)
    {
        SCOPED_TRACE(k.name);
        selectGame(k.flags);
        clearSprites();
        Sector_ClearAnimations();
        const datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleSwitchMap(k.kind));
        WorldPosition start = {};
        int16_t angle = 0, startSector = -1;
        ASSERT_GE(
            mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "switches.map", 0, &start, &angle, &startSector), 0);
        // The scan's bitmap of switch tags, as level entry makes it.
        static std::vector<uint8_t> tagBits;
        tagBits.assign(65536 / 8, 0);
        g_switchTagBits = tagBits.data();
        Game_ScanLevel();
        PlayerState &ps = addPlayer(0, 0, 1024, 1024, -10240);
        ps.modeFlags |= PLAYERMODE_GAME;
        ASSERT_EQ(g_cyclerCount, 1);
        std::vector<int> fields;
        for (int a = 0; a < g_animatedWallCount; a++)
            if (const Wall &f = wallArray[g_animatedWalls[a].wall];
                f.lotag == 12 &&
                (f.maskpicnum == BIGFORCE || (f.maskpicnum >= W_FORCEFIELD && f.maskpicnum <= W_FORCEFIELD + 2)))
                if (std::find(fields.begin(), fields.end(), g_animatedWalls[a].wall) == fields.end())
                    fields.push_back(g_animatedWalls[a].wall);
        ASSERT_EQ(fields.size(), 2u) << "both sides of the force field";
        EXPECT_EQ(g_animatedWallCount, 2) << "walls of plain surfaces are no screens";

        // The dip combination: the first and the last on.
        const int d0 = find(DIPSWITCH), d1 = find(DIPSWITCH, d0), d2 = find(DIPSWITCH, d1);
        ASSERT_GE(d2, 0);
        EXPECT_EQ(Sector_ActivateSwitch(0, d0, 1), 0);
        EXPECT_EQ(g_animations.count, 0);
        EXPECT_EQ(Sector_ActivateSwitch(0, d2, 1), 1);
        runDoors();
        EXPECT_LT(sectorArray[1].ceilingz, sectorArray[1].floorz) << "door 10 opened";

        // The access switch wants the red card; with it the key-card end fires it.
        const int access = find(ACCESSSWITCH);
        EXPECT_EQ(Sector_ActivateSwitch(0, access, 1), 0);
        EXPECT_EQ(+ps.quoteId, 71);
        if (Game_IsGt())
            ps.gtKeys[2] = 1;
        else
            ps.keyBits = 2;
        EXPECT_EQ(Sector_ActivateSwitch(0, access, 1), 0);
        EXPECT_EQ(+ps.accessSprite, access);
        EXPECT_EQ(Sector_TryActivateSwitch(0, ps.accessSprite, 1), 1);
        runDoors();
        EXPECT_LT(sectorArray[3].ceilingz, sectorArray[3].floorz) << "door 11 opened";

        // The light switch drops the force field on both sides, and raises it again.
        const int field = fields[0];
        ASSERT_NE(wallArray[field].cstat, 0);
        const int light = find(LIGHTSWITCH);
        EXPECT_EQ(Sector_ActivateSwitch(0, light, 1), 1);
        EXPECT_EQ(wallArray[field].cstat, 0);
        EXPECT_EQ(wallArray[fields[1]].cstat, 0);
        EXPECT_EQ(Sector_ActivateSwitch(0, light, 1), 1);
        EXPECT_EQ(wallArray[field].cstat, 85);

        // The four-frame switch fires tag 30 at its first frame: the light turns on and pulses.
        EXPECT_EQ(g_cyclers[0].on, 0);
        EXPECT_EQ(Sector_ActivateSwitch(0, find(MULTISWITCH), 1), 1);
        EXPECT_NE(g_cyclers[0].on, 0);
        Sector_UpdateCyclers();
        EXPECT_LE(sectorArray[4].floorshade, 24);

        // Shots: the bottle shatters, the chair breaks, the window and the light break.
        const int shot = sprite(0, 4, SHOTSPARK1, 900, 1024, -1024);
        spriteArray[shot].owner = ps.spriteIndex;
        const int bottle = find(BOTTLE1), chair = find(CHAIR1);
        ASSERT_GE(bottle, 0);
        ASSERT_GE(chair, 0);
        Sector_HitSprite(bottle, shot);
        EXPECT_EQ(spriteArray[bottle].statnum, MAX_STATUS);
        Sector_HitSprite(chair, shot);
        EXPECT_EQ(spriteArray[chair].picnum, BROKENCHAIR);
        const int window = wallInto(5, 6), lamp = wallInto(6, 5);
        const WorldPosition at = {12200, 1024, -4096};
        Sector_HitWall(ps.spriteIndex, window, &at, SHOTSPARK1);
        EXPECT_EQ(wallArray[window].maskpicnum, GLASS2);
        Sector_HitWall(ps.spriteIndex, lamp, &at, SHOTSPARK1);
        EXPECT_EQ(wallArray[lamp].picnum, WALLLIGHTBUST1);
        takeSounds();
        g_switchTagBits = nullptr;
    }
}

} // namespace
