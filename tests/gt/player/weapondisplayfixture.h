// The weapon display tests' set-up: the HUD tests' screen-tile recorder with the HUD piece identifier of each
// call beside it, the viewed player standing alive in sector 0 with its sprite, and the weapon settings.
#pragma once

#include "hudfixture.h"

#include "gamedef.h"
#include "gametiles.h"
#include "mapfile.h"
#include "network.h"
#include "playerlogic.h"
#include "view.h"
#include "weapondisplay.h"

#include <string>
#include <vector>

namespace weapontest
{

inline std::vector<int32_t> &pieceIds()
{
    static std::vector<int32_t> ids;
    return ids;
}

// The HUD recorder, and the HUD piece identifier the call was made under.
inline void recordWithId(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                         int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                         int32_t cy2)
{
    hudtest::record(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2);
    pieceIds().push_back(rotatespriteUniqueId);
}

// One drawn piece as the tests compare it: x and y in 16.16.
struct Drawn
{
    int32_t tile, x, y, zoom, angle, shade, pal, orientation, id;
    bool operator==(const Drawn &) const = default;
};

inline std::string describe(const std::vector<Drawn> &pieces)
{
    std::string s;
    for (const Drawn &d : pieces)
    {
        char line[200];
        snprintf(line, sizeof(line), "  tile %d at (%d, %d)/65536 zoom %d angle %d shade %d pal %d orient 0x%x id %d\n",
                 d.tile, d.x, d.y, d.zoom, d.angle, d.shade, d.pal, d.orientation, d.id);
        s += line;
    }
    return s;
}

struct WeaponView : hudtest::Hud
{
    InputRecord input{};
    InputRecord *savedInput = nullptr; // the slot's own record, put back after the test

    void SetUp() override
    {
        Hud::SetUp();
        savedInput = g_player[0].input;
        pieceIds().clear();
        Screen_DrawTile = recordWithId;
        g_globalGameFlags = 0;
        g_settings.r_drawweapon = 1;
        g_settings.cl_weaponsway = 0;
        g_settings.hud_weaponscale = 100;
        g_settings.hud_scale = 100;
        g_settings.cameraSprite = -1;
        g_settings.pause = 0;
        g_htCountdown = 0;
        rotatespriteUniqueId = 0;
        memset(shadeTableFlags, 0, sizeof(shadeTableFlags));
        kind(0x01);
    }

    void TearDown() override
    {
        g_player[0].input = savedInput;
        Hud::TearDown();
    }

    // The game kind with its labels and weapon tables; the player as every test starts it.
    void kind(int32_t flags)
    {
        useGame(flags);
        GameTiles_InitIdMap();
        g_weaponDisplay = WeaponDisplayState{};
        memset(sectorArray, 0, sizeof(Sector) * 4);
        memset(g_sectorShadeMark, 0, 4);
        sectorCount = 4;
        Sprite &s = spriteArray[5];
        memset(&s, 0, sizeof(s));
        s.extra = 100;
        s.xsize = s.ysize = 42;
        s.sectnum = 0;
        PlayerState &p = ps();
        memset(&p, 0, sizeof(p));
        p.modeFlags = PLAYERMODE_GAME;
        p.spriteIndex = 5;
        p.sector = 0;
        p.cameraSprite = -1;
        p.lastWeapon = -1;
        p.accessSprite = -1;
        p.horizon = 100 << 16;
        p.currentWeapon = (int8_t)PISTOL_WEAPON;
        input = InputRecord{};
        g_player[0].input = &input;
        clear();
    }

    Sprite &sprite() { return spriteArray[5]; }

    void clear()
    {
        hudtest::calls().clear();
        pieceIds().clear();
    }

    std::vector<Drawn> drawn() const
    {
        std::vector<Drawn> out;
        const auto &c = hudtest::calls();
        for (size_t i = 0; i < c.size(); i++)
            out.push_back({c[i].tile, c[i].x, c[i].y, c[i].zoom, c[i].angle, c[i].shade, c[i].pal, c[i].orientation,
                           pieceIds()[i]});
        return out;
    }

    // A frame of the display alone, from a fresh fade memory and an empty record.
    std::vector<Drawn> frame()
    {
        clear();
        Weapon_DisplayWeapon();
        return drawn();
    }
};

} // namespace weapontest
