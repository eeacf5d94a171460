// Golden frames of the held weapon drawn with the sample sets' pictures and colours, and the sample sets'
// weapon pictures themselves.
#include "golden.h"
#include "samplelabels.h"
#include "weapondisplayfixture.h"

#include <functional>
#include <map>
#include <set>

namespace
{

// thornvel-gl's screen-tile drawer places these pieces a pixel apart from thornvel's, so it keeps its own list.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/weapon_golden_gl.inc"
#else
#include "golden/weapon_golden.inc"
#endif
};

// The 0x80 bit is tested before 0x40 because HT games carry both: 0xC0 must give Ht, and with the
// tests swapped it would give Gt. 0x40 alone gives Gt, and 0x01 falls through to Brax.
datawriter::GameKind kindOf(int32_t flags)
{
    return (flags & 0x80)   ? datawriter::GameKind::Ht
           : (flags & 0x40) ? datawriter::GameKind::Gt
                            : datawriter::GameKind::Brax;
}

struct WeaponGolden : weapontest::WeaponView
{
    renderfixture::RenderWorld world;
    // Sample art by game flags. Each set is built on first use and kept, because the golden run
    // returns to the same kinds for every frame size.
    std::map<int32_t, std::vector<datawriter::ArtFile>> art;
    // The tile numbers set by the last sampleKind(), so that unload() can clear exactly those.
    std::vector<int32_t> loaded;

    void SetUp() override
    {
        WeaponView::SetUp();
        const datawriter::PaletteDat dat = datawriter::samplePaletteDat();
        // Copies at most 33 * 256 = 8448 bytes: a shorter table is copied as far as it goes, a
        // longer one is cut there so the copy cannot run past that size.
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size() < 33 * 256 ? dat.shades.size() : 33 * 256);
        // The sample colours are scaled up by four, so a component of 63 becomes 252.
        for (int i = 0; i < 768; i++)
            world.palette[i] = (uint8_t)(dat.colors[i] << 2);
        memcpy(blendTables[0], dat.blend.data(), 65536);
    }

    // Clears pixels, lock and size of each listed tile, then empties the list, so a second call in
    // a row does nothing.
    void unload()
    {
        for (int32_t t : loaded)
        {
            tilePixels[t] = nullptr;
            tileLocks[t] = 0;
            tileSizes[t] = {0, 0};
        }
        loaded.clear();
    }

    void TearDown() override
    {
        // Comes before the base class's clean-up and before the art map is destroyed with the
        // fixture, so the tile tables keep no entry from this test.
        unload();
        WeaponView::TearDown();
    }

    // The game kind with the sample set's tiles; the real screen-tile drawer.
    void sampleKind(int32_t flags)
    {
        kind(flags);
        // The previous kind's tiles must go first. A tile number that only the old set fills would
        // otherwise still have its picture in the new kind's frames.
        unload();
        if (!art.count(flags))
            art[flags] = datawriter::sampleSetArt(kindOf(flags));
        for (datawriter::ArtFile &a : art[flags])
            for (size_t i = 0; i < a.tiles.size(); i++)
            {
                // An art file holds a run of consecutive tiles: entry i is tile first + i.
                const int32_t t = a.first + (int32_t)i;
                setTestTile(t, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
                loaded.push_back(t);
            }
        Screen_DrawTile = rotatesprite;
    }
};

TEST_F(WeaponGolden, PosesOfTheFirstGameAndGt)
{
    struct View
    {
        const char *name;
        int32_t game;
        // Changes only what differs from the fixture's player. A pose may also change global
        // settings, as the half-scale view does.
        std::function<void(PlayerState &)> pose;
    };
    const View views[] = {
        {"weapon-first-pistol", 0x01, [](PlayerState &p) { p.currentWeapon = (int8_t)PISTOL_WEAPON; }},
        {"weapon-first-shotgun-pump", 0x01,
         [](PlayerState &p)
         {
             p.currentWeapon = (int8_t)SHOTGUN_WEAPON;
             p.weaponFrame = 3;
         }},
        {"weapon-first-devastator-scuba", 0x01,
         [](PlayerState &p)
         {
             p.currentWeapon = (int8_t)DEVISTATOR_WEAPON;
             p.scubaOn = 1;
         }},
        {"weapon-first-half-scale-looking", 0x01,
         [](PlayerState &p)
         {
             g_settings.hud_weaponscale = 50;
             p.currentWeapon = (int8_t)TRIPBOMB_WEAPON;
             p.lookAngle = 60;
         }},
        {"weapon-gt-shotgun-loading", 0x40,
         [](PlayerState &p)
         {
             p.currentWeapon = (int8_t)SHOTGUN_WEAPON;
             p.shotgunReload = 1;
             p.weaponFrame = 20;
         }},
        {"weapon-gt-powder-scuba", 0x40,
         [](PlayerState &p)
         {
             p.currentWeapon = (int8_t)TRIPBOMB_WEAPON;
             p.ammo[TRIPBOMB_WEAPON] = 2;
             p.scubaOn = 1;
         }},
        {"weapon-ht-motorcycle", 0xC0,
         [](PlayerState &p)
         {
             p.currentWeapon = (int8_t)MOTORCYCLE_WEAPON;
             p.onMotorcycle = 1;
             p.vehicleLean = 6;
         }},
    };
    golden::Run run(goldens, "weapon_golden", "weapon");
    for (const golden::Size &size : golden::sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, (uint8_t)(3 * 30 + 4));
            sampleKind(v.game);
            // Reset before each pose, because the half-scale view sets this global to 50 and the
            // views after it would inherit that.
            g_settings.hud_weaponscale = 100;
            v.pose(ps());
            Weapon_DisplayWeapon();
            // Called for every view, with or without scuba gear, and after the weapon, so that a
            // mask lies over it.
            Player_DrawScubaMask();
            run.frame(world, v.name, size);
        }
    run.finish();
}

// Every piece the display draws has a picture in each kind that has its label, and no two share a size.
TEST(WeaponSampleArt, EveryPieceHasAPictureOfItsOwnSize)
{
    // Offsets are counted from the label's own tile and both ends are included. SHOTGUN has two
    // rows because 9 to 19 are not asked for, and SHRINKER starts two tiles before its label.
    const struct
    {
        const char *label;
        int first, last;
    } pieces[] = {
        {"FIRSTGUN", 0, 8},
        {"FIRSTGUNRELOAD", 0, 2},
        {"SHOTGUN", 0, 8},
        {"SHOTGUN", 20, 21},
        {"SHOTGUNSHELLS", 0, 0},
        {"CHAINGUN", 0, 6},
        {"RPGGUN", 0, 7},
        {"RPGGUN2", 0, 7},
        {"HANDTHROW", 0, 5},
        {"SHRINKER", -2, 6},
        {"DEVISTATOR", 0, 1},
        {"HANDHOLDINGLASER", 0, 4},
        {"HANDHOLDINGACCESS", 0, 0},
        {"FREEZE", 0, 5},
        {"HANDREMOTE", 0, 2},
        {"KNEE", 0, 7},
        {"SLINGBLADE", 0, 7},
        {"FIST", 0, 0},
        {"CRACKKNUCKLES", 0, 3},
        {"TIP", 0, 1},
        {"LOOGIE", 0, 0},
        {"SCUBAMASK", 0, 4},
        {"MOTOHIT", 0, 4},
        {"BOATHIT", 0, 8},
        {"POWDERH", 0, 0},
        {"BOWLINGBALLH", 0, 0},
        {"GTTILE1752", 0, 0},
        {"GROWSPRITEICON", 0, 0},
    };
    for (datawriter::GameKind kind : {datawriter::GameKind::Brax, datawriter::GameKind::Gt, datawriter::GameKind::Ht})
    {
        std::map<int32_t, std::pair<int, int>> size;
        for (const datawriter::ArtFile &a : datawriter::sampleSetArt(kind))
            for (size_t t = 0; t < a.tiles.size(); t++)
                size[a.first + (int32_t)t] = {a.tiles[t].width, a.tiles[t].height};
        int present = 0;
        for (const auto &p : pieces)
        {
            const int32_t base = datawriter::labelTile(kind, p.label);
            // A label the kind does not have is skipped and not counted as a failure.
            if (base <= 0)
                continue;
            for (int k = p.first; k <= p.last; k++)
            {
                // A tile missing from the map is created here as 0 by 0, so it fails this check.
                EXPECT_GT(size[base + k].first, 0) << p.label << " + " << k;
                present++;
            }
        }
        // Keeps the test from passing on skipped labels alone. The whole table comes to 126
        // pieces, and at least 61 must be present.
        EXPECT_GT(present, 60);
        std::set<std::pair<int, int>> sizes;
        size_t own = 0;
        for (const datawriter::ArtFile &a : datawriter::sampleWeaponArt(kind, {}))
            for (const datawriter::ArtTile &t : a.tiles)
            {
                sizes.insert({t.width, t.height});
                own++;
            }
        // Equal sizes collapse in the set: ten tiles of which two are both 64 by 40 would give
        // nine sizes against ten tiles.
        EXPECT_EQ(sizes.size(), own) << "each weapon piece has a size of its own";
    }
}

} // namespace
