// Golden frames of the player view at three screen sizes: a room with actors, a mirror that shows the player, a
// camera screen, the third-person camera, a tilted view and a reduced window inside its border.
#include "golden.h"
#include "imagedata.h"
#include "samplelabels.h"
#include "viewfixture.h"

#include <functional>

namespace
{

// Both program forms draw these frames alike (the software renderer in both).
const golden::Entry goldens[] = {
#include "golden/view_golden.inc"
#include "golden/view_golden_sample.inc"
};

using viewtest::ViewWorld;

// Furnishes one room so that turning the player on the spot brings the actors, the mirror or the
// camera screen into view, then draws it at several frame sizes. SetUp replaces the plain room of
// ViewWorld but keeps its player; the Views test sets the frame, points the lock hook at it,
// resets what a view may change, applies the view and recomputes the window, and drawFrames() then
// draws. The second of its two frames is the one handed to golden::Run.
struct ViewGolden : ViewWorld
{
    viewtest::LockedFrames frames;
    // Runs on through all views and sizes, so time never goes back between two frames.
    int32_t clock = 1000;

    // Pictures with a pattern of their own, so that a frame shows which way they face.
    void patternTile(int32_t tile, int32_t w, int32_t h, int32_t hue)
    {
        // The tile points at these pixels instead of holding its own, so they live in the fixture
        // until the test ends.
        pixels.emplace_back((size_t)w * h);
        std::vector<uint8_t> &p = pixels.back();
        for (int32_t x = 0; x < w; x++)
            for (int32_t y = 0; y < h; y++)
            {
                const bool edge = x < 2 || y < 2 || x >= w - 2;
                // The outer quarters of the top third get index 255, the transparent one, which
                // leaves a narrow head on a wider body: for 48 by 80 that is x below 12 or from
                // 36, and y below 26. The bottom row has no edge colour, so top and bottom differ
                // too.
                const bool clear = (x < w / 4 || x >= w - w / 4) && y < h / 3;
                // Pixels are stored column by column, hence x * h + y. The body uses offsets 18 to
                // 29 within a hue's 32 colours, so even hue 7 ends at 253 and cannot become the
                // transparent 255 by accident.
                p[(size_t)x * h + y] = clear ? 255 : (uint8_t)(edge ? hue * 32 + 12 : hue * 32 + 18 + (x * 5 + y) % 12);
            }
        setTestTile(tile, w, h, p.data());
        givenTiles.push_back(tile);
    }

    void SetUp() override
    {
        ViewWorld::SetUp();
        // The room with a mirror in the middle of its east wall and the dummy sector behind it.
        WorldBuilder b;
        // The east side is cut in three so that the mirror has a wall of its own: wall 2 runs from
        // (4096, -2048) to (4096, 2048), the edge shared with the second sector. The room stays
        // sector 0, where the base class has put the player.
        b.sector({{-4096, -4096}, {4096, -4096}, {4096, -2048}, {4096, 2048}, {4096, 4096}, {-4096, 4096}}, -16384, 0);
        b.sector({{4096, -2048}, {6144, -2048}, {6144, 2048}, {4096, 2048}}, -16384, 0);
        b.link();
        renderfixture::dressSector(0);
        renderfixture::dressSector(1);
        setTestTile(MIRROR, 0, 0, nullptr);
        wallArray[2].maskpicnum = (int16_t)MIRROR;
        wallArray[2].cstat |= 0x30;
        // The mirror's wall and the sector behind it; both numbers follow from the order of the
        // points and sectors above.
        g_mirrors[0] = {2, 1};
        g_mirrorCount = 1;

        // Two actors of five views, one facing the player and one turned away, and the player's own body.
        const int16_t enemy = 4400;
        // A hue for each of the five views, so a frame drawn with the wrong one shows it by
        // colour.
        for (int k = 0; k < 5; k++)
            patternTile(enemy + k, 48, 80, 1 + k);
        g_tile[enemy].flags |= TILEFLAG_ENEMY_TYPE;
        giveActorCode(enemy);
        // One frame in five views, starting at the actor's own tile. The returned word index goes
        // into scriptWord[4] of both actors below, which is how they come to share the action.
        const int32_t action = addAction(0, 1, 5);
        const int16_t angles[2] = {1536, 512};
        for (int k = 0; k < 2; k++)
        {
            const int i = addSprite(enemy, -1000 + 1800 * k, 2600, 0, 1);
            spriteArray[i].ang = angles[k];
            spriteArray[i].extra = 20;
            g_actor[i].scriptWord[4] = action;
        }
        patternTile(APLAYER, 48, 80, 4);

        // A camera screen on the north wall and its camera in the south-east corner.
        patternTile(VIEWSCREEN, 32, 32, 0);
        patternTile(CAMERA1, 16, 16, 6);
        const int camera = addSprite((int16_t)CAMERA1, 3000, 3000, -9000, 1);
        // 1280 is 225 degrees, which looks from this corner across the room to the north-west.
        spriteArray[camera].ang = 1280;
        spriteArray[camera].shade = -4;
        // 6 units in front of the north wall at -4096, so the picture does not lie in the same
        // plane as the wall.
        const int screen = addSprite((int16_t)VIEWSCREEN, -1000, -4090, -7000, 6);
        spriteArray[screen].cstat = 0x10;
        spriteArray[screen].ang = 512;
        spriteArray[screen].xsize = 64;
        spriteArray[screen].ysize = 64;
        // The owner links the screen to its camera. It has to be set after addSprite, which leaves
        // -1 there.
        spriteArray[screen].owner = (int16_t)camera;
        g_view.activeViewScreen = (int16_t)screen;

        giveTile(BIGHOLE, 64, 64, renderfixture::colour(7, 10));
        patternTile(VIEWBORDER, 64, 4, 0);
        patternTile(VIEWBORDER + 1, 4, 4, 0);
        tileSetSize(BOTTOMSTATUSBAR, 320, 32);
        Screen_DrawTile = rotatesprite;

        // Current and previous position are set alike, so interpolation between two tics gives
        // this same place whatever the clock says.
        ps().position[0] = ps().previousPosition[0] = -1000;
        ps().position[2] = ps().previousPosition[2] = -8192;
        spriteArray[player].x = -1000;
    }

    void TearDown() override
    {
        // This tile has a size but no pixels and is not in givenTiles, so the base class would
        // leave the size behind for other tests.
        tileSetSize(BOTTOMSTATUSBAR, 0, 0);
        ViewWorld::TearDown();
    }

    // Angles are 16.16 with 2048 units to a turn: 0 looks east at the mirror, 512 at the actors
    // and 1536 north at the camera screen.
    void look(int32_t angle) { ps().angle = ps().previousAngle = angle << 16; }

    // Two frames, as the game draws them: the first sees the mirror, the second shows the reflection.
    void drawFrames()
    {
        for (int k = 0; k < 2; k++)
        {
            // A step of 200 is longer than the r_camrefreshdelay of 120 that the base class sets.
            clock += 200;
            totalclock.ticks = clock;
            totalclock.fixed = (int64_t)clock << 32;
            g_lastTicClock.ticks = clock - 4;
            g_lastTicClock.fixed = (int64_t)(clock - 4) << 32;
            // Drawing may change the visibility and the camera's distance and clock, so they are
            // pinned before each frame; otherwise a picture would depend on the views drawn before
            // it.
            ps().visibility = 512;
            g_cameraDistance = 65536;
            g_cameraClock = clock;
            g_redrawBorder = 1;
            Screen_DrawPlayerView(0);
        }
    }
};

TEST_F(ViewGolden, Views)
{
    struct View
    {
        const char *name;
        std::function<void()> setUp;
    };
    const View views[] = {
        {"view-plain", [this] { look(512); }},
        {"view-mirror", [this] { look(0); }},
        {"view-camera", [this] { look(1536); }},
        {"view-third",
         [this]
         {
             look(512);
             ps().thirdPerson = 1;
         }},
        {"view-tilted",
         [this]
         {
             look(512);
             ps().viewRoll = 100;
         }},
        {"view-border",
         [this]
         {
             look(512);
             g_settings.r_size = 16;
         }},
    };
    golden::Run run(goldens, "view_golden", "view", golden::Lists::Shared);
    for (const golden::Size &size : golden::sizes)
        for (const View &v : views)
        {
            world.setFrame(size.width, size.height, 0);
            // Has to follow setFrame, because it takes the frame pointer and sizes the mirror
            // buffer from world.
            frames.use(world);
            // All views share one fixture, so what a view may have changed is put back first;
            // without this the tilted view would still be in third person.
            ps().thirdPerson = 0;
            ps().viewRoll = 0;
            g_settings.r_size = 4;
            v.setUp();
            // Comes after setUp, which may have changed r_size, and after the new frame size.
            Screen_UpdateViewWindow();
            drawFrames();
            run.frame(world, v.name, size);
        }
    run.finish();
}

// The sample level of a game kind, its pictures and its colours, seen from the player start.
struct SampleLevelGolden : ViewWorld
{
    viewtest::LockedFrames frames;
    // Kept as a member because the tiles point into these pixels while the level is drawn; a local
    // would be gone when load() returns.
    std::vector<datawriter::ArtFile> art;
    datawriter::PaletteDat dat = datawriter::samplePaletteDat();

    void load(datawriter::GameKind kind, int32_t flags)
    {
        selectGame(flags);
        for (int i = 0; i < 768; i++)
            world.palette[i] = (uint8_t)(dat.colors[i] * 4);
        // Copies at most 33 * 256 = 8448 bytes, or fewer if the sample holds less, so neither side
        // is overrun.
        memcpy(shadeTables[0], dat.shades.data(), dat.shades.size() < 33 * 256 ? dat.shades.size() : 33 * 256);
        memcpy(blendTables[0], dat.blend.data(), 65536);
        art = datawriter::sampleSetArt(kind);
        for (datawriter::ArtFile &a : art)
            for (size_t i = 0; i < a.tiles.size(); i++)
            {
                setTestTile(a.first + (int32_t)i, a.tiles[i].width, a.tiles[i].height, a.tiles[i].pixels.data());
                givenTiles.push_back(a.first + (int32_t)i);
            }
        const datawriter::MapImage m = datawriter::sampleLevelMap(kind);
        // The records are copied byte for byte into the engine's arrays, which needs equal sizes.
        static_assert(sizeof(datawriter::MapSectorRecord) == sizeof(Sector));
        static_assert(sizeof(datawriter::MapWallRecord) == sizeof(Wall));
        static_assert(sizeof(datawriter::MapSpriteRecord) == sizeof(Sprite));
        sectorCount = (int16_t)m.sectors.size();
        wallCount = (int16_t)m.walls.size();
        memcpy(sectorArray, m.sectors.data(), sizeof(Sector) * m.sectors.size());
        memcpy(wallArray, m.walls.data(), sizeof(Wall) * m.walls.size());
        memset(spriteArray, 0, sizeof(Sprite) * MAX_SPRITES);
        renderfixture::finishWorld(0);
        // The map's APLAYER is the start: the player stands there, that sprite becomes the player's own.
        datawriter::MapSpriteRecord start = {};
        // Used if the map has no APLAYER sprite. PlayerHeight is added because a sprite's z is at
        // its feet; the player's position takes it off again below, which gives back startZ.
        start.x = m.startX;
        start.y = m.startY;
        start.z = m.startZ + PlayerHeight;
        start.ang = m.startAngle;
        start.sectnum = m.startSector;
        for (const datawriter::MapSpriteRecord &r : m.sprites)
        {
            if (r.picnum == APLAYER)
            {
                // The start sprite is not inserted here, so the level does not show a second
                // player. If a map had several, the last would count.
                start = r;
                continue;
            }
            const int i = spriteInsert(r.sectnum, r.statnum);
            // The whole record overwrites what spriteInsert set, but sector and status are the
            // same values it was called with, so the sprite lists still agree.
            memcpy(&spriteArray[i], &r, sizeof(Sprite));
            g_actor[i] = ActorData{};
            g_actor[i].prevX = r.x;
            g_actor[i].prevY = r.y;
            g_actor[i].prevZ = r.z;
            g_actor[i].floorZ = sectorArray[r.sectnum].floorz;
        }
        Player_Allocate(0);
        PlayerState &p = ps();
        p = PlayerState{};
        player = spriteInsert(start.sectnum, 10);
        memcpy(&spriteArray[player], &start, sizeof(Sprite));
        spriteArray[player].picnum = (int16_t)APLAYER;
        spriteArray[player].owner = (int16_t)player;
        // The copied record brought its own status, and the sprite was inserted in list 10, so the
        // field must be set to match.
        spriteArray[player].statnum = 10;
        spriteArray[player].extra = 100;
        p.position[0] = p.previousPosition[0] = start.x;
        p.position[1] = p.previousPosition[1] = start.y;
        p.position[2] = p.previousPosition[2] = start.z - PlayerHeight;
        p.angle = p.previousAngle = start.ang << 16;
        p.horizon = p.previousHorizon = 100 << 16;
        p.sector = start.sectnum;
        p.spriteIndex = (int16_t)player;
        p.cameraSprite = p.craneSprite = -1;
        p.ceilingZ = sectorArray[start.sectnum].ceilingz;
        p.floorZ = sectorArray[start.sectnum].floorz;
        p.visibility = 512;
        p.modeFlags = PLAYERMODE_GAME;
        g_actor[player].floorZ = p.floorZ;
        g_actor[player].ceilingZ = p.ceilingZ;
    }
};

TEST_F(SampleLevelGolden, FromThePlayerStart)
{
    const struct Kind
    {
        const char *name;
        datawriter::GameKind kind;
        int32_t flags;
    } kinds[] = {{"view-sample-first", datawriter::GameKind::Brax, 0x01},
                 {"view-sample-gt", datawriter::GameKind::Gt, 0x40}};
    golden::Run run(goldens, "view_golden_sample", "view", golden::Lists::Shared);
    for (const golden::Size &size : golden::sizes)
        for (const Kind &k : kinds)
        {
            world.setFrame(size.width, size.height, 0);
            frames.use(world);
            // Reloads tables, pictures and map each time, since the two kinds alternate within a
            // frame size.
            load(k.kind, k.flags);
            Screen_UpdateViewWindow();
            // The same clock for all frames, with the last tic 4 behind, so pictures differ by
            // level and size and not by time.
            totalclock.ticks = 400;
            totalclock.fixed = (int64_t)400 << 32;
            g_lastTicClock.ticks = 396;
            g_lastTicClock.fixed = (int64_t)396 << 32;
            Screen_DrawPlayerView(0);
            run.frame(world, k.name, size);
        }
    run.finish();
}

} // namespace
