// The sample episode: three levels of our own (rooms, doors, a lift, switches, a locked door and its key, water, a
// slope, a mirror, a camera screen, two kinds of enemy, items and explosives), their script and their pictures.
#include "samplelabels.h"

#include <algorithm>

namespace datawriter
{

namespace
{

// The sample palette's ramps: 30 shades each, the last the brightest.
enum Ramp
{
    // The order fixes the palette index: colour() multiplies the position by 30, so GREY starts at
    // 0 and ORANGE ends at 239.
    GREY,
    RED,
    GREEN,
    BLUE,
    YELLOW,
    CYAN,
    MAGENTA,
    ORANGE
};
// Lies above the ramps' last index 239, so colour() cannot return it by accident.
constexpr uint8_t CLEAR = 255;

// GREEN with shade 22 gives 82. The clamp stops a computed shade at the end of its ramp instead of
// letting it run into the neighbouring colour.
uint8_t colour(Ramp r, int shade)
{
    return (uint8_t)(r * 30 + std::clamp(shade, 0, 29));
}

// The episode's own tiles, numbered where no game kind has a label: the guard's frames, then the surfaces.
constexpr int32_t GUARD_TILE = SAMPLE_EPISODE_FIRST_TILE;
// Must stay at 8 or below, since the surface tiles begin eight after the guard's first.
constexpr int32_t GUARD_FRAMES = 5;
enum Surface
{
    // Each position is an offset in surfaceTile, so inserting an entry moves the tiles of those
    // after it in both maps and art.
    S_BRICK,
    S_FLOOR,
    S_CEILING,
    S_DOOR,
    S_WATER,
    S_METAL,
    S_RAMP,
    S_LIFT,
    S_COUNT
};
int32_t surfaceTile(Surface s)
{
    return SAMPLE_EPISODE_FIRST_TILE + 8 + s;
}

// The lambda returns the palette index of texel (x, y), as in the other picture functions here.
// Courses are 16 texels high and bricks 32 wide.
ArtTile brickWall(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           const int row = y / 16;
                           // Shifts odd courses by half a brick: in row 1 the joint falls at x =
                           // 16 rather than 0.
                           const int bx = (x + (row % 2) * 16) % 32;
                           if (y % 16 == 0 || bx == 0)
                               return colour(GREY, 10);
                           // Varies the shade between 15 and 19 by position alone, so the picture
                           // is the same on each run.
                           return colour(ORANGE, 15 + ((x * 7 + y * 3 + row * 5) % 5));
                       });
}

ArtTile floorTiles(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           if (x % 32 == 0 || y % 32 == 0)
                               return colour(GREY, 6);
                           return ((x / 32 + y / 32) % 2) ? colour(GREY, 19) : colour(GREY, 14);
                       });
}

ArtTile ceilingPanels(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           // The lamp is tested before the grid, otherwise the panel line at 32
                           // would cross it.
                           if ((x > 24 && x < 40) && (y > 24 && y < 40))
                               return colour(YELLOW, 29);
                           return (x % 16 == 0 || y % 16 == 0) ? colour(BLUE, 4) : colour(BLUE, 9);
                       });
}

ArtTile doorStripes(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           if (x < 3 || x > 60)
                               return colour(GREY, 8);
                           // Equal sums of x and y share a colour, which gives diagonal stripes
                           // eight texels wide measured along a row.
                           return ((x + y) / 8) % 2 ? colour(YELLOW, 27) : colour(GREY, 2);
                       });
}

ArtTile waterWaves(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           // The added offset climbs from 0 to 7 and falls from 8 to 1 over 16
                           // columns, a zigzag. Both periods are 16, which divides 64, so copies
                           // of the tile join without a seam.
                           const int wave = (y + (x % 16 < 8 ? x % 8 : 8 - x % 8)) % 16;
                           return wave < 2 ? colour(CYAN, 25) : colour(BLUE, 16 + (x + y) % 4);
                       });
}

ArtTile metalPlates(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           if (x % 32 == 0 || y % 32 == 0)
                               return colour(CYAN, 6);
                           // Rivets sit near the corners of each 32-texel plate, at offsets 4 and
                           // 28.
                           if ((x % 32 == 4 || x % 32 == 28) && (y % 32 == 4 || y % 32 == 28))
                               return colour(GREY, 27);
                           return colour(CYAN, 13);
                       });
}

ArtTile rampArrows(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           // Distance from the middle row of a 32-row arrow: row 16 gives 0 and
                           // row 0 gives 16.
                           const int dy = y % 32 - 16 < 0 ? 16 - y % 32 : y % 32 - 16;
                           // The six-texel stroke shifts right by that distance, so the tip lies
                           // at x = 0 and the ends reach x = 21, inside the 32-texel cell.
                           return (x % 32 >= dy && x % 32 < dy + 6) ? colour(GREEN, 24) : colour(GREY, 12);
                       });
}

ArtTile liftGrid(void)
{
    return pictureTile(64, 64,
                       [](int x, int y)
                       {
                           if (x < 4 || y < 4 || x > 59 || y > 59)
                               return colour(YELLOW, 27);
                           return (x % 8 < 2 || y % 8 < 2) ? colour(GREY, 22) : colour(GREY, 4);
                       });
}

// The guard: a green figure with red eyes and legs that move; the fourth frame fires, the fifth is hurt.
ArtTile guardFrame(int frame)
{
    // The figure is decided from the top down: head above row 16, body above row 40, legs below.
    // Each part returns CLEAR outside its own outline.
    return pictureTile(40, 64,
                       [frame](int x, int y)
                       {
                           const int cx = x - 20;
                           // The muzzle flash comes before the body test because at x = 30 and 31
                           // it covers the body's edge, and further right the body test would make
                           // it transparent.
                           if (frame == 3 && y >= 26 && y < 32 && x >= 30)
                               return colour(YELLOW, 29);
                           if (y < 16)
                           {
                               // The head is a disc of radius 7 around row 9.
                               if (cx * cx + (y - 9) * (y - 9) > 49)
                                   return CLEAR;
                               if (y >= 7 && y < 10 && (cx == -3 || cx == -2 || cx == 2 || cx == 3))
                                   return colour(RED, 29);
                               return colour(GREEN, 22);
                           }
                           if (y < 40)
                           {
                               if (cx < -11 || cx > 11)
                                   return CLEAR;
                               // The hurt frame mottles the whole body with red shades 18 to 23 in
                               // place of the two greens.
                               if (frame == 4)
                                   return colour(RED, 18 + (x + y) % 6);
                               return (cx < -8 || cx > 8) ? colour(GREEN, 12) : colour(GREEN, 17);
                           }
                           // Frame 1 spreads the legs and frame 2 draws them together; the other
                           // frames stand straight.
                           const int stride = frame == 1 ? 4 : frame == 2 ? -4 : 0;
                           // The shift grows with the distance below the hip at row 40. At row 63
                           // with stride 4 it is 92 / 24 = 3, placing the legs at -10 and 10; with
                           // stride -4 they are at -4 and 4.
                           const int left = -7 - (y - 40) * stride / 24, right = 7 + (y - 40) * stride / 24;
                           if ((cx >= left - 3 && cx <= left + 2) || (cx >= right - 2 && cx <= right + 3))
                               return colour(GREY, 8);
                           return CLEAR;
                       });
}

ArtTile medkit(void)
{
    return pictureTile(32, 28,
                       [](int x, int y)
                       {
                           if (x == 0 || y == 0 || x == 31 || y == 27)
                               return colour(GREY, 12);
                           // Two bars of 6 by 18 texels form the cross.
                           if ((x >= 13 && x < 19 && y >= 5 && y < 23) || (y >= 11 && y < 17 && x >= 7 && x < 25))
                               return colour(RED, 27);
                           return colour(GREY, 28);
                       });
}

ArtTile ammoBox(void)
{
    return pictureTile(32, 20,
                       [](int x, int y)
                       {
                           // Cartridge tips three texels wide with transparent gaps of three stand
                           // above the box.
                           if (y < 6)
                               return (x % 6 < 3) ? colour(YELLOW, 28) : CLEAR;
                           return (y == 6 || x == 0 || x == 31) ? colour(GREEN, 6) : colour(GREEN, 12);
                       });
}

ArtTile keyCard(void)
{
    return pictureTile(24, 16,
                       [](int x, int y)
                       {
                           if (x == 0 || y == 0 || x == 23 || y == 15)
                               return colour(GREY, 29);
                           return (y >= 4 && y < 7) ? colour(GREY, 3) : colour(RED, 25);
                       });
}

ArtTile gunPickup(void)
{
    return pictureTile(48, 16,
                       [](int x, int y)
                       {
                           if (y < 6 && x < 40)
                               return colour(GREY, 20);
                           // Tested before the grip below, so the grip's own shade shows from row
                           // 10 on.
                           if (y >= 6 && y < 10 && x >= 20)
                               return colour(ORANGE, 12);
                           if (y >= 6 && x >= 30 && x < 40)
                               return colour(ORANGE, 10);
                           return CLEAR;
                       });
}

ArtTile barrel(void)
{
    return pictureTile(32, 40,
                       [](int x, int y)
                       {
                           if (x < 2 || x > 29)
                               return CLEAR;
                           // A hoop of two rows comes every 13 rows, at 0, 13, 26 and 39, where
                           // the last is cut to one row by the tile's height. None meets the
                           // warning band in rows 16 to 23.
                           if (y % 13 < 2)
                               return colour(GREY, 8);
                           if (y >= 16 && y < 24)
                               return ((x + y) / 4) % 2 ? colour(YELLOW, 28) : colour(GREY, 1);
                           // Six shades darker near the sides, which makes the barrel look round.
                           return colour(RED, 20 - (x < 8 || x > 23 ? 6 : 0));
                       });
}

// A wall switch: a grey plate with a lever, up and red when off, down and green when on.
ArtTile leverSwitch(bool on)
{
    return pictureTile(32, 32,
                       [on](int x, int y)
                       {
                           if (x < 2 || y < 2 || x > 29 || y > 29)
                               return colour(GREY, 6);
                           // The lever is 11 rows high in both states, above row 16 when off and
                           // from row 16 when on.
                           const bool lever = x >= 13 && x < 19 && (on ? (y >= 16 && y < 27) : (y >= 5 && y < 16));
                           if (lever)
                               return on ? colour(GREEN, 28) : colour(RED, 28);
                           return colour(GREY, 18);
                       });
}

// The exit button: a round button on a green plate, lit when pressed.
ArtTile exitButton(bool on)
{
    return pictureTile(32, 32,
                       [on](int x, int y)
                       {
                           const int dx = x - 16, dy = y - 16;
                           // A disc with a radius just under 8 around the tile's middle.
                           if (dx * dx + dy * dy < 64)
                               return on ? colour(YELLOW, 29) : colour(RED, 24);
                           return (x < 2 || y < 2 || x > 29 || y > 29) ? colour(GREEN, 8) : colour(GREEN, 18);
                       });
}

ArtTile screenFrame(void)
{
    return pictureTile(64, 48,
                       [](int x, int y)
                       {
                           if (x < 3 || y < 3 || x > 60 || y > 44)
                               return colour(GREY, 16);
                           return colour(BLUE, 3 + (y % 4 == 0 ? 3 : 0));
                       });
}

ArtTile cameraBox(int frame)
{
    return pictureTile(16, 16,
                       [frame](int x, int y)
                       {
                           if (y < 4 || y > 12)
                               return CLEAR;
                           // The lens starts one texel further right in odd frames, so the five
                           // frames alternate between two pictures.
                           if (x >= 10 + frame % 2 && y >= 6 && y < 10)
                               return colour(RED, 29);
                           return colour(GREY, 10);
                       });
}

// ---- the maps ---------------------------------------------------------------------------------------------------

enum Side
{
    NORTH,
    EAST,
    SOUTH,
    WEST
};
struct Opening
{
    Side side;
    // Map coordinates, not offsets from the room's corner: x on the north and south sides, y on
    // the east and west sides.
    int32_t a, b; // along the side, a < b
};

// Builds the episode's levels: rectangles whose sides have points at the ends of every opening, so that the
// walls of neighbours pair up.
struct Level
{
    MapImage m;
    // Selects the tile number a label has in this game, so it must be set before sprites are
    // placed by label.
    GameKind kind;

    int room(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ceilingz, int32_t floorz,
             std::vector<Opening> openings = {}, bool westFirst = false)
    {
        // Lists the opening ends on one side in the order the outline passes them. The outline
        // runs north-west, north-east, south-east, south-west, so the south and west sides need
        // descending values.
        auto along = [&](Side side, bool descending)
        {
            std::vector<std::pair<int32_t, int32_t>> cuts;
            for (const Opening &o : openings)
                if (o.side == side)
                    cuts.push_back({o.a, o.b});
            // Lets the caller name openings in any order. Openings on one side must not overlap,
            // or the outline would double back on itself.
            std::sort(cuts.begin(), cuts.end());
            std::vector<int32_t> at;
            for (auto &c : cuts)
            {
                at.push_back(c.first);
                at.push_back(c.second);
            }
            if (descending)
                std::reverse(at.begin(), at.end());
            return at;
        };
        std::vector<std::pair<int32_t, int32_t>> p;
        // Drops a point equal to the one before it, as when an opening ends at a corner: the
        // guard's hall opens east up to y = 3072, its own south-east corner. A repeated point
        // would make a wall of no length.
        auto add = [&](int32_t x, int32_t y)
        {
            if (p.empty() || p.back() != std::make_pair(x, y))
                p.push_back({x, y});
        };
        add(x1, y1);
        for (int32_t x : along(NORTH, false))
            add(x, y1);
        add(x2, y1);
        for (int32_t y : along(EAST, false))
            add(x2, y);
        add(x2, y2);
        for (int32_t x : along(SOUTH, true))
            add(x, y2);
        add(x1, y2);
        for (int32_t y : along(WEST, true))
            add(x1, y);
        // The check in add() compares neighbours only, so the closing point is handled here. The
        // lift's west opening starts at its north-west corner and would otherwise repeat the first
        // point at the end.
        if (p.back() == p.front())
            p.pop_back();
        if (westFirst)
        {
            // The slope runs from the sector's first wall: start on the west side.
            auto first = std::find(p.begin(), p.end(), std::make_pair(x1, y2));
            std::rotate(p.begin(), first, p.end());
        }
        const int s = m.addSector(p, ceilingz, floorz);
        MapSectorRecord &r = m.sectors[s];
        r.floorpicnum = (int16_t)surfaceTile(S_FLOOR);
        r.ceilingpicnum = (int16_t)surfaceTile(S_CEILING);
        r.extra = 256;
        // Paints the whole outline with brick; the level functions repaint doors, metal walls and
        // buttons afterwards, so their order after room() matters.
        for (int w = r.firstwall; w < r.firstwall + r.wallcount; w++)
            m.walls[w].picnum = (int16_t)surfaceTile(S_BRICK);
        return s;
    }
    // A ceiling door between two rooms: closed, its faces and the faces of its doorway striped, with its sound.
    int door(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t floorz)
    {
        // The floor height is passed for the ceiling too, which leaves no gap: the door starts
        // closed.
        const int d = room(x1, y1, x2, y2, floorz, floorz);
        // Also the mark by which paintDoors recognises door sectors.
        m.sectors[d].lotag = 20;
        m.sectors[d].ceilingpicnum = (int16_t)surfaceTile(S_DOOR);
        sound(d, (x1 + x2) / 2, (y1 + y2) / 2);
        return d;
    }
    // Places the sound sprite on the sector's floor. The low tag names the first sound and the
    // high tag the second; both must match the label numbers in SOUNDS.CON.
    void sound(int sector, int32_t x, int32_t y)
    {
        const int q = m.addSprite(sector, x, y, m.sectors[sector].floorz, (int16_t)labelTile(kind, "MUSICANDSFX"));
        m.sprites[q].lotag = 71; // ELEVATOR_ON
        m.sprites[q].hitag = 73; // ELEVATOR_OFF
        m.sprites[q].cstat = 0x8000;
    }
    // After linking: the walls into a door sector, from either side, show the door.
    void paintDoors(void)
    {
        // The neighbours' walls that lead into a door. The back sector is known only once
        // linkWalls has run.
        for (MapWallRecord &w : m.walls)
            if (w.backsector >= 0 && m.sectors[w.backsector].lotag == 20)
                w.picnum = (int16_t)surfaceTile(S_DOOR);
        // The door's own outline, including the side walls that have no neighbour.
        for (const MapSectorRecord &s : m.sectors)
            if (s.lotag == 20)
                for (int w = s.firstwall; w < s.firstwall + s.wallcount; w++)
                    m.walls[w].picnum = (int16_t)surfaceTile(S_DOOR);
    }
    // Stands the sprite on the sector's floor and returns its index, so the caller can set tags or
    // a palette afterwards. The sector must really contain the point, as nothing here checks it.
    int sprite(int sector, int32_t x, int32_t y, const char *label, int16_t angle = 0, uint16_t cstat = 0x101)
    {
        const int s = m.addSprite(sector, x, y, m.sectors[sector].floorz, (int16_t)labelTile(kind, label));
        m.sprites[s].ang = angle;
        m.sprites[s].cstat = cstat;
        return s;
    }
    // For tiles that have no label in the game, such as the guard.
    int tileSprite(int sector, int32_t x, int32_t y, int32_t tile, int16_t angle)
    {
        const int s = m.addSprite(sector, x, y, m.sectors[sector].floorz, (int16_t)tile);
        m.sprites[s].ang = angle;
        m.sprites[s].cstat = 0x101;
        return s;
    }
    // A marker the level's set-up reads and hides: activators, locks, effectors.
    int marker(int sector, int32_t x, int32_t y, const char *label, int16_t lotag, int16_t hitag = 0)
    {
        const int s = sprite(sector, x, y, label, 0, 0x8000);
        m.sprites[s].lotag = lotag;
        m.sprites[s].hitag = hitag;
        return s;
    }
    // A switch picture hung on a wall, facing the given way.
    int wallSwitch(int sector, int32_t x, int32_t y, int32_t z, const char *label, int16_t lotag, int16_t angle)
    {
        // Takes a height of its own because a switch hangs on the wall. Heights grow downwards, so
        // -4096 lies above a floor at 0.
        const int s = m.addSprite(sector, x, y, z, (int16_t)labelTile(kind, label));
        m.sprites[s].cstat = 0x10;
        m.sprites[s].ang = angle;
        m.sprites[s].lotag = lotag;
        return s;
    }
    // The wall of the sector on the given line, found by its first point.
    MapWallRecord &wallAt(int sector, int32_t x, int32_t y)
    {
        const MapSectorRecord &s = m.sectors[sector];
        // Only the start point counts, and the outline runs clockwise on the map: a north wall is
        // found by its west end and an east wall by its north end.
        for (int w = s.firstwall; w < s.firstwall + s.wallcount; w++)
            if (m.walls[w].x == x && m.walls[w].y == y)
                return m.walls[w];
        // Without a match the first wall is returned, so the coordinates must be a corner or an
        // opening end of this room.
        return m.walls[s.firstwall];
    }
    void start(int sector, int32_t x, int32_t y, int16_t angle)
    {
        m.startX = x;
        m.startY = y;
        // The eye height, 10240 above the floor; the player sprite placed below stands on the
        // floor itself.
        m.startZ = m.sectors[sector].floorz - 10240;
        m.startAngle = angle;
        m.startSector = (int16_t)sector;
        sprite(sector, x, y, "APLAYER", angle);
    }
};

// A full turn is 2048 units, so each quarter is 512. The angles run from east through south
// because y grows southwards.
constexpr int16_t EAST_ANGLE = 0, SOUTH_ANGLE = 512, WEST_ANGLE = 1024, NORTH_ANGLE = 1536;
constexpr int16_t EXIT_TAG = -1; // 65535: the switch ends the level

// The gatehouse, played from west to east along y = 1536: a hall with a mirror and pickups, a door, the guard's
// hall with the switch on its east wall, the second door at that wall's south end and the exit room beyond, whose
// east wall is the exit button.
MapImage gatehouse(GameKind kind)
{
    Level l{MapImage(), kind};
    l.m.version = 7;
    // Each opening repeats the span of the room behind it: 1024 to 2048 is the first door's y
    // range and 1024 to 3072 the mirror space's x range. Both sides then have walls with the same
    // end points, which linkWalls needs to pair them.
    const int hall = l.room(0, 0, 4096, 3072, -24576, 0, {{EAST, 1024, 2048}, {NORTH, 1024, 3072}});
    const int mirror = l.room(1024, -512, 3072, 0, -24576, 0, {{SOUTH, 1024, 3072}});
    const int door1 = l.door(4096, 1024, 4352, 2048, 0);
    const int guardRoom = l.room(4352, 0, 8448, 3072, -24576, 0, {{WEST, 1024, 2048}, {EAST, 2560, 3072}});
    const int door2 = l.door(8448, 2560, 8704, 3072, 0);
    const int exitRoom = l.room(8704, 0, 12800, 3072, -24576, 0, {{WEST, 2560, 3072}});
    // Runs once all rooms exist, and before paintDoors and the wall loop below, which read the
    // back sectors it sets.
    l.m.linkWalls();
    l.paintDoors();
    // The mirror: the hall's wall into the space behind it shows the reflection.
    MapWallRecord &glass = l.wallAt(hall, 1024, 0);
    glass.maskpicnum = (int16_t)labelTile(kind, "MIRROR");
    glass.cstat = 0x20 | 0x1 | 0x10;
    (void)mirror;
    l.m.sectors[exitRoom].floorpicnum = (int16_t)surfaceTile(S_LIFT);
    // Repaints solid walls only, so the wall shared with the door keeps its stripes.
    for (int w = l.m.sectors[exitRoom].firstwall; w < l.m.sectors[exitRoom].firstwall + l.m.sectors[exitRoom].wallcount;
         w++)
        if (l.m.walls[w].backsector < 0)
            l.m.walls[w].picnum = (int16_t)surfaceTile(S_METAL);
    // The exit button is the exit room's east wall.
    MapWallRecord &button = l.wallAt(exitRoom, 12800, 0);
    // The east side has no opening, so this one wall covers its full length. The metal loop above
    // has already painted it, so the button picture has to come later.
    button.picnum = (int16_t)labelTile(kind, "POWERSWITCH1");
    button.lotag = EXIT_TAG;

    l.start(hall, 1024, 1536, EAST_ANGLE);
    l.sprite(hall, 2560, 1536, "AMMO");
    l.sprite(hall, 2048, 512, "FIRSTAID");
    l.sprite(hall, 2048, 2560, "EXPLODINGBARREL");
    // The guard waits at the far end of its hall; the switch that opens the second door faces the way in.
    l.tileSprite(guardRoom, 7680, 1536, GUARD_TILE, WEST_ANGLE);
    // Tag 5 ties the switch to the activator in the second door. The sprite hangs at x = 8444,
    // four units in front of the wall at 8448.
    l.wallSwitch(guardRoom, 8444, 1536, -4096, "POWERSWITCH2", 5, WEST_ANGLE);
    // The middle of the door sector: (8448 + 8704) / 2 = 8576 and (2560 + 3072) / 2 = 2816.
    l.marker(door2, 8576, 2816, "ACTIVATOR", 5);
    l.sprite(exitRoom, 10240, 512, "TEDDYBEAR", SOUTH_ANGLE);
    (void)door1;
    return l.m;
}

// The works: up a ramp to the guard's hall, water beside the start, a camera screen watching the guard, the red
// key card, a locked door that its access switch opens, and a lift down to the exit.
MapImage works(GameKind kind)
{
    Level l{MapImage(), kind};
    l.m.version = 7;
    const int start = l.room(0, 0, 4096, 4096, -24576, 0, {{EAST, 1024, 3072}, {SOUTH, 1024, 3072}});
    // Its floor lies 1024 below the start room's, since larger heights are lower.
    const int pool = l.room(1024, 4096, 3072, 6144, -24576, 1024, {{NORTH, 1024, 3072}});
    // The last argument makes the west side the sector's first wall, the edge the slope set below
    // starts from.
    const int ramp = l.room(4096, 0, 8192, 4096, -28672, 0, {{WEST, 1024, 3072}, {EAST, 1024, 3072}}, true);
    const int upper = l.room(8192, 0, 12288, 4096, -28672, -4096, {{WEST, 1024, 3072}, {EAST, 1536, 2560}});
    const int locked = l.door(12288, 1536, 12544, 2560, -4096);
    const int landing = l.room(12544, 0, 16640, 4096, -28672, -4096, {{WEST, 1536, 2560}, {EAST, 1024, 3072}});
    const int lift = l.room(16640, 1024, 18688, 3072, -28672, -4096, {{WEST, 1024, 3072}, {EAST, 1024, 3072}});
    // The lift joins the floor at -4096 to this one at 8192, a way of 12288.
    const int bottom = l.room(18688, 0, 22784, 4096, -28672, 8192, {{WEST, 1024, 3072}});
    l.m.linkWalls();
    l.paintDoors();
    l.m.sectors[pool].lotag = 1;
    l.m.sectors[pool].floorpicnum = (int16_t)surfaceTile(S_WATER);
    l.m.sectors[ramp].floorflags = 0x2;
    // The sloped floor thereby meets the upper hall's floor, which is set to -4096; a change to
    // either height or to the ramp's length needs a new slope.
    l.m.sectors[ramp].floorslope = -256; // up 4096 over the room's 4096
    l.m.sectors[ramp].floorpicnum = (int16_t)surfaceTile(S_RAMP);
    l.m.sectors[lift].lotag = 16;
    l.m.sectors[lift].floorpicnum = (int16_t)surfaceTile(S_LIFT);
    // The centre of the lift, whose sector has no sound of its own as door() would give it.
    l.sound(lift, 17664, 2048);
    // Skips walls with a neighbour, so the striped faces of the locked door stay as paintDoors
    // left them.
    for (int s : {upper, landing, bottom})
        for (int w = l.m.sectors[s].firstwall; w < l.m.sectors[s].firstwall + l.m.sectors[s].wallcount; w++)
            if (l.m.walls[w].backsector < 0)
                l.m.walls[w].picnum = (int16_t)surfaceTile(S_METAL);
    MapWallRecord &button = l.wallAt(bottom, 22784, 0);
    button.picnum = (int16_t)labelTile(kind, "POWERSWITCH1");
    button.lotag = EXIT_TAG;

    l.start(start, 1024, 2048, EAST_ANGLE);
    // The camera screen on the start's west wall shows the guard's hall.
    const int screen = l.m.addSprite(start, 16, 2048, -6144, (int16_t)labelTile(kind, "VIEWSCREEN"));
    l.m.sprites[screen].cstat = 0x10;
    // The screen's high tag 1 matches the camera's low tag 1, which pairs them.
    l.m.sprites[screen].hitag = 1;
    const int camera = l.m.addSprite(upper, 8400, 300, -16384, (int16_t)labelTile(kind, "CAMERA1"));
    l.m.sprites[camera].lotag = 1;
    // Halfway between east and south: from the hall's north-west corner the camera looks across
    // the room towards the guard.
    l.m.sprites[camera].ang = 256;
    const int card = l.sprite(pool, 2048, 5632, "ACCESSCARD");
    // The access switch below gets the same palette number, which makes the card and the lock a
    // pair.
    l.m.sprites[card].palnum = 21;
    l.m.sprites[card].lotag = 101; // GT's card of the red lock
    l.sprite(start, 3072, 512, "SHOTGUNSPRITE");
    l.sprite(start, 3072, 3584, "FIRSTAID");
    const int bomb = l.sprite(ramp, 6144, 3584, "HEAVYHBOMB");
    (void)bomb;
    l.tileSprite(upper, 11264, 2048, GUARD_TILE, WEST_ANGLE);
    l.sprite(upper, 9216, 3584, "EXPLODINGBARREL");
    l.sprite(upper, 9728, 3584, "EXPLODINGBARREL");
    // The locked door: its lock and its opener answer the access switch beside it, which wants the red card.
    l.marker(locked, 12416, 2048, "ACTIVATORLOCKED", 7);
    // Both markers share tag 7 with the access switch and sit in the middle of the door sector.
    l.marker(locked, 12416, 2048, "ACTIVATOR", 7);
    // Hangs on the solid part of the east wall, north of the doorway that starts at y = 1536, and
    // 4096 above this hall's floor.
    const int access = l.wallSwitch(upper, 12284, 1024, -8192, "ACCESSSWITCH", 7, WEST_ANGLE);
    l.m.sprites[access].palnum = 21;
    l.sprite(landing, 14592, 3584, "AMMO");
    l.sprite(bottom, 20736, 2048, "DRONE", WEST_ANGLE);
    return l.m;
}

// The hall of reflections: a long mirror on the north wall, every actor the script defines, a ceiling door into
// the exit room and a wading pool on the way.
MapImage reflections(GameKind kind)
{
    Level l{MapImage(), kind};
    l.m.version = 7;
    // Three openings, each as wide as its neighbour: the mirror space to the north, the door to
    // the east and the pool to the south.
    const int hall =
        l.room(0, 0, 8192, 4096, -28672, 0, {{NORTH, 1024, 7168}, {EAST, 1536, 2560}, {SOUTH, 2048, 6144}});
    const int behind = l.room(1024, -512, 7168, 0, -28672, 0, {{SOUTH, 1024, 7168}});
    // The pool opens off the hall's south side.
    const int pool = l.room(2048, 4096, 6144, 6144, -28672, 1024, {{NORTH, 2048, 6144}});
    const int door = l.door(8192, 1536, 8448, 2560, 0);
    const int exitRoom = l.room(8448, 0, 12544, 4096, -28672, 0, {{WEST, 1536, 2560}});
    (void)behind;
    l.m.linkWalls();
    l.paintDoors();
    l.m.sectors[pool].lotag = 1;
    l.m.sectors[pool].floorpicnum = (int16_t)surfaceTile(S_WATER);
    // The opening's west end is the start point of the mirror wall, as the north side runs from
    // west to east.
    MapWallRecord &glass = l.wallAt(hall, 1024, 0);
    glass.maskpicnum = (int16_t)labelTile(kind, "MIRROR");
    glass.cstat = 0x20 | 0x1 | 0x10;
    MapWallRecord &button = l.wallAt(exitRoom, 12544, 0);
    button.picnum = (int16_t)labelTile(kind, "POWERSWITCH1");
    button.lotag = EXIT_TAG;

    l.start(hall, 1024, 2048, EAST_ANGLE);
    l.sprite(hall, 3072, 1024, "TEDDYBEAR", SOUTH_ANGLE);
    l.sprite(hall, 5120, 3072, "SNAKEP", WEST_ANGLE);
    l.sprite(hall, 6656, 1024, "DRONE", WEST_ANGLE);
    l.tileSprite(hall, 7168, 3072, GUARD_TILE, WEST_ANGLE);
    l.sprite(hall, 2048, 3584, "FIRSTAID");
    l.sprite(hall, 2560, 3584, "AMMO");
    l.sprite(hall, 3584, 3584, "EXPLODINGBARREL");
    l.sprite(hall, 4096, 3584, "HEAVYHBOMB");
    l.sprite(exitRoom, 10496, 1024, "SHOTGUNSPRITE");
    const int card = l.sprite(exitRoom, 10496, 3072, "ACCESSCARD");
    // The same palette and tag as the card in the works, though this level has no lock for it.
    l.m.sprites[card].palnum = 21;
    l.m.sprites[card].lotag = 101;
    l.sprite(exitRoom, 11520, 2048, "DRONE", WEST_ANGLE);
    (void)door;
    return l.m;
}

// The episode's script: the guard (actions, ais and moves of its own, firing lasers), the items and the card.
const char *const episodeScript = R"(// The sample episode: its levels, its guard and the things a player picks up.
definevolumename 1 The Thornvel Run
definelevelname 1 0 e2l1.map 01:30 03:00 Gatehouse
definelevelname 1 1 e2l2.map 02:30 05:00 The Works
definelevelname 1 2 e2l3.map 02:00 04:00 Hall of Reflections

define GUARD 6000
define GUARDSTRENGTH 16
define PICKUPDIST 900
define PISTOLSTRENGTH 6
define LASERSTRENGTH 4

// The damage of a shot is its tile's strength: the player's bullets and the guard's lasers.
actor SHOTSPARK1 PISTOLSTRENGTH
enda

actor FIRELASER LASERSTRENGTH
enda

definequote 130 THE GUARD IS DOWN
definequote 131 Health picked up
definequote 132 Ammo picked up
definequote 133 Shotgun picked up

action AGUARDSTAND 0 1 1 1 1
action AGUARDWALK 1 2 1 1 14
action AGUARDFIRE 3 1 1 1 16
move GUARDSTOP 0 0
move GUARDWALKS 96 0
ai AIGUARDWATCH AGUARDSTAND GUARDSTOP FACEPLAYER
ai AIGUARDCHASE AGUARDWALK GUARDWALKS FACEPLAYER SEEKPLAYER
ai AIGUARDFIRE AGUARDFIRE GUARDSTOP FACEPLAYER

state guarddie
  guts JIBS6 2
  spawn BLOOD
  quote 130
  killit
ends

state guardchoose
  ifcansee
  {
    ifpdistl 4096
      ai AIGUARDFIRE
    else
      ai AIGUARDCHASE
  }
  else
    ai AIGUARDWATCH
ends

useractor 1 GUARD GUARDSTRENGTH AGUARDSTAND GUARDSTOP FACEPLAYER
  ifhitweapon
  {
    ifdead
      state guarddie
    else
      sound DRON_RECOG
  }
  ifai AIGUARDFIRE
  {
    ifcount 20
    {
      shoot FIRELASER
      resetcount
      state guardchoose
    }
  }
  else ifcount 24
  {
    resetcount
    ifpdistl 12288
      state guardchoose
  }
enda

actor FIRSTAID
  ifpdistl PICKUPDIST
    ifphealthl 100
    {
      addphealth 25
      quote 131
      killit
    }
enda

actor AMMO
  ifpdistl PICKUPDIST
  {
    addammo PISTOL_WEAPON 24
    quote 132
    killit
  }
enda

actor SHOTGUNSPRITE
  ifpdistl PICKUPDIST
  {
    addweapon SHOTGUN_WEAPON 10
    quote 133
    killit
  }
enda

actor ACCESSCARD
  ifpdistl PICKUPDIST
  {
    addinventory 6 1
    quote 41
    killit
  }
enda
)";

} // namespace

std::string sampleEpisodeScript(void)
{
    // The script repeats values kept elsewhere: its GUARD number must equal GUARD_TILE, since the
    // maps place the guard by that tile, and its actions count on the frame order of guardFrame,
    // with standing at 0, walking at 1 and 2 and firing at 3.
    return episodeScript;
}

std::vector<NamedFile> sampleEpisodeFiles(GameKind kind)
{
    // These names must match the definelevelname lines of the script, in the same level order.
    return {{"e2l1.map", mapFileBytes(sampleEpisodeLevel(kind, 0))},
            {"e2l2.map", mapFileBytes(sampleEpisodeLevel(kind, 1))},
            {"e2l3.map", mapFileBytes(sampleEpisodeLevel(kind, 2))}};
}

MapImage sampleEpisodeLevel(GameKind kind, int level)
{
    // Any level other than 0 or 1 gives the hall of reflections.
    return level == 0 ? gatehouse(kind) : level == 1 ? works(kind) : reflections(kind);
}

int32_t sampleEpisodeGuardTile(void)
{
    return GUARD_TILE;
}

std::vector<ArtFile> sampleEpisodeArt(GameKind kind, const std::vector<ArtFile> &taken)
{
    // The guard and the surfaces go to fixed tile numbers, while the pickups, switches and screens
    // are looked up by label, because their numbers depend on the game kind.
    SampleTiles t(kind, taken);
    // The frames must lie one after another from GUARD_TILE, as the script's actions address them
    // by offset.
    for (int f = 0; f < GUARD_FRAMES; f++)
        t.put(GUARD_TILE + f, guardFrame(f));
    t.put(surfaceTile(S_BRICK), brickWall());
    t.put(surfaceTile(S_FLOOR), floorTiles());
    t.put(surfaceTile(S_CEILING), ceilingPanels());
    t.put(surfaceTile(S_DOOR), doorStripes());
    t.put(surfaceTile(S_WATER), waterWaves());
    t.put(surfaceTile(S_METAL), metalPlates());
    t.put(surfaceTile(S_RAMP), rampArrows());
    t.put(surfaceTile(S_LIFT), liftGrid());
    t.put(t.at("FIRSTAID"), medkit());
    t.put(t.at("AMMO"), ammoBox());
    t.put(t.at("ACCESSCARD"), keyCard());
    t.put(t.at("SHOTGUNSPRITE"), gunPickup());
    t.put(t.at("EXPLODINGBARREL"), barrel());
    // The off picture takes the label's own tile and the on picture the one after it; the exit
    // button follows the same order.
    t.put(t.at("POWERSWITCH2"), leverSwitch(false));
    t.put(t.at("POWERSWITCH2", 1), leverSwitch(true));
    t.put(t.at("POWERSWITCH1"), exitButton(false));
    t.put(t.at("POWERSWITCH1", 1), exitButton(true));
    t.put(t.at("VIEWSCREEN"), screenFrame());
    for (int f = 0; f < 5; f++)
        t.put(t.at("CAMERA1", f), cameraBox(f));
    // The red grows brighter downwards, from shade 14 in the top row to 25 in the last, between
    // grey end caps two texels wide.
    t.put(t.at("HEAVYHBOMB"),
          pictureTile(16, 12, [](int x, int y) { return (x < 2 || x > 13) ? colour(GREY, 20) : colour(RED, 14 + y); }));
    return t.files();
}

} // namespace datawriter
