// The held weapon as it fires: real firing tics on a room built by code, a frame drawn after each, and the same
// run replayed without drawing to the same state.
#include "playerworld.h"

#include "frame.h"
#include "hud.h"
#include "mapfile.h"
#include "rotatesprite.h"
#include "weapondisplay.h"
#include "weapons.h"

#include <vector>

namespace
{

std::vector<int32_t> &drawnTiles()
{
    static std::vector<int32_t> tiles;
    return tiles;
}

void recordTile(int32_t, int32_t, int32_t, int16_t, int16_t tile, int8_t, uint8_t, int32_t, uint8_t, uint8_t, int32_t,
                int32_t, int32_t, int32_t)
{
    drawnTiles().push_back(tile);
}

struct FiringView : PlayerWorld
{
    void SetUp() override { fresh(); }

    // The world and the settings every run starts from.
    void fresh()
    {
        PlayerWorld::SetUp();
        Screen_DrawTile = recordTile;
        drawnTiles().clear();
        xdim = 320;
        ydim = 200;
        viewWindow.x1 = viewWindow.y1 = 0;
        viewWindow.x2 = 319;
        viewWindow.y2 = 199;
        g_settings.r_drawweapon = 1;
        g_settings.hud_weaponscale = 100;
        g_settings.hud_scale = 100;
        g_settings.cameraSprite = -1;
        g_viewPlayer = 0;
        g_weaponDisplay = WeaponDisplayState{};
    }

    void TearDown() override
    {
        Screen_DrawTile = rotatesprite;
        PlayerWorld::TearDown();
    }

    // A pistol with rounds for a reload after the shot, fired for one tic; the pieces drawn after each tic, or
    // none when the run is not drawn. The state the run leaves.
    uint64_t run(bool draw, std::vector<std::vector<int32_t>> *frames)
    {
        fresh();
        const int sector = room(-32768, 0);
        PlayerState &ps = addPlayer(0, sector, 0, 0, -10240);
        ps.maxAmmo[PISTOL_WEAPON] = 200;
        ps.ownedWeapons |= 1u << PISTOL_WEAPON;
        ps.ammo[PISTOL_WEAPON] = 13;
        ps.currentWeapon = (int8_t)PISTOL_WEAPON;
        g_randomSeed = 17;
        for (int k = 0; k < 30; k++)
        {
            *g_player[0].input = input(k == 0 ? 4 : 0);
            Weapon_ProcessFiring(0);
            if (draw)
            {
                drawnTiles().clear();
                Weapon_DisplayWeapon();
                Player_DrawScubaMask();
                std::vector<int32_t> offsets;
                for (int32_t t : drawnTiles())
                    offsets.push_back(t - FIRSTGUN);
                frames->push_back(offsets);
            }
        }
        return stateHash();
    }
};

TEST_F(FiringView, ThePistolAnimatesAsItFiresAndDrawingChangesNothing)
{
    std::vector<std::vector<int32_t>> frames;
    const uint64_t drawnRun = run(true, &frames);
    // The firing frames 1 to 26 then rest: the flash, the slide, the clip out and back, the gun at rest.
    const std::vector<std::vector<int32_t>> want = {
        {1},    {2},    {0},    {0},    {4},    {4},    {4},    {4},    {4},    {6, 5},
        {6, 5}, {6, 5}, {6, 5}, {6, 5}, {6, 5}, {6, 5}, {6, 5}, {6, 5}, {6, 5}, {8, 5},
        {8, 5}, {8, 5}, {8, 5}, {8, 5}, {5},    {5},    {0},    {0},    {0},    {0},
    };
    EXPECT_EQ(frames, want);
    const uint64_t quietRun = run(false, nullptr);
    EXPECT_EQ(drawnRun, quietRun) << "drawing between the tics leaves the replay where it was";
}

} // namespace
