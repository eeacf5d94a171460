// Map files written field by field from the file layout, and the sample maps of the three versions.
#include "mapwriter.h"

namespace datawriter
{

// Builds maps in memory as flat lists of sectors, walls and sprites that refer to each other by
// index, then serialises them. Sectors are added first, each appending its own run of walls; links
// between neighbouring walls come afterwards, either from linkWalls comparing shapes or from
// direct index arithmetic. Sprites carry the index of the sector they are placed in. mapFileBytes
// finally flattens the lists, and writeSampleMaps stores one file per sample.
int MapImage::addSector(const std::vector<std::pair<int32_t, int32_t>> &points, int32_t ceilingz, int32_t floorz)
{
    MapSectorRecord s;
    // Taken before any wall is appended, so it is the index of this sector's first wall. The cast
    // limits a map to wall indices up to 32767.
    s.firstwall = (int16_t)walls.size();
    s.wallcount = (int16_t)points.size();
    s.ceilingz = ceilingz;
    s.floorz = floorz;
    for (size_t i = 0; i < points.size(); i++)
    {
        MapWallRecord w;
        w.x = points[i].first;
        w.y = points[i].second;
        // The modulo closes the loop: four points with firstwall 6 get the nextpoints 7, 8, 9 and
        // 6. With no points the loop body never runs, so there is no division by zero.
        w.nextpoint = (int16_t)(s.firstwall + (i + 1) % points.size());
        walls.push_back(w);
    }
    sectors.push_back(s);
    return (int)sectors.size() - 1;
}

// With x1 < x2 and y1 < y2 the walls come out as top, right, bottom, left, at firstwall + 0 to 3.
// sampleMapVersion8 relies on this order when it links walls by side number.
int MapImage::addRoom(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ceilingz, int32_t floorz)
{
    return addSector({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, ceilingz, floorz);
}

// Compares each wall with those of all other sectors and sets only the wall's own side; the
// partner gets its link when its own turn comes. Links already present are not cleared, and
// sectors added after the call stay unlinked. If several walls match, the last one found wins.
void MapImage::linkWalls()
{
    for (size_t s = 0; s < sectors.size(); s++)
        for (int w = sectors[s].firstwall; w < sectors[s].firstwall + sectors[s].wallcount; w++)
        {
            const MapWallRecord &a = walls[w], &an = walls[a.nextpoint];
            for (size_t t = 0; t < sectors.size(); t++)
            {
                if (t == s)
                    continue;
                for (int v = sectors[t].firstwall; v < sectors[t].firstwall + sectors[t].wallcount; v++)
                {
                    const MapWallRecord &b = walls[v], &bn = walls[b.nextpoint];
                    // Neighbours that wind the same way run along their shared edge in opposite
                    // directions, so a's start must equal b's end and the reverse. Both ends must
                    // match exactly; a partial overlap gives no link. In the door map, wall 2 runs
                    // from (2048, 768) to (2048, 1280) and door wall 9 runs back, so they pair.
                    if (b.x == an.x && b.y == an.y && bn.x == a.x && bn.y == a.y)
                    {
                        walls[w].backwall = (int16_t)v;
                        walls[w].backsector = (int16_t)t;
                    }
                }
            }
        }
}

// The sector index is stored as given and the position is not checked against it, so the caller
// must choose a point inside that sector. The returned index lets the caller set further fields.
int MapImage::addSprite(int sector, int32_t x, int32_t y, int32_t z, int16_t picnum, int16_t statnum)
{
    MapSpriteRecord s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.picnum = picnum;
    s.sectnum = (int16_t)sector;
    s.statnum = statnum;
    sprites.push_back(s);
    return (int)sprites.size() - 1;
}

// Writing field by field keeps compiler padding and host byte order out of the file. The header up
// to the sector count takes 22 bytes, and each sector takes 40, each wall 32 and each sprite 44.
// The order of the statements is the file layout, and it is the same for all three versions; only
// the version field differs.
Bytes mapFileBytes(const MapImage &m)
{
    Bytes out;
    putLE32(out, (uint32_t)m.version);
    putLE32(out, (uint32_t)m.startX);
    putLE32(out, (uint32_t)m.startY);
    putLE32(out, (uint32_t)m.startZ);
    putLE16(out, (uint16_t)m.startAngle);
    putLE16(out, (uint16_t)m.startSector);
    // Each count precedes its records and is 16 bits wide, so a list of more than 65535 entries
    // would wrap.
    putLE16(out, (uint16_t)m.sectors.size());
    for (const MapSectorRecord &s : m.sectors)
    {
        putLE16(out, (uint16_t)s.firstwall);
        putLE16(out, (uint16_t)s.wallcount);
        putLE32(out, (uint32_t)s.ceilingz);
        putLE32(out, (uint32_t)s.floorz);
        putLE16(out, s.ceilingflags);
        putLE16(out, s.floorflags);
        putLE16(out, (uint16_t)s.ceilingpicnum);
        putLE16(out, (uint16_t)s.ceilingslope);
        out.push_back((uint8_t)s.ceilingshade);
        out.push_back(s.ceilingpalnum);
        out.push_back(s.ceilingxpan);
        out.push_back(s.ceilingypan);
        putLE16(out, (uint16_t)s.floorpicnum);
        putLE16(out, (uint16_t)s.floorslope);
        out.push_back((uint8_t)s.floorshade);
        out.push_back(s.floorpalnum);
        out.push_back(s.floorxpan);
        out.push_back(s.floorypan);
        out.push_back(s.visibility);
        out.push_back(s.reserved);
        putLE16(out, (uint16_t)s.lotag);
        putLE16(out, (uint16_t)s.hitag);
        putLE16(out, (uint16_t)s.extra);
    }
    putLE16(out, (uint16_t)m.walls.size());
    for (const MapWallRecord &w : m.walls)
    {
        putLE32(out, (uint32_t)w.x);
        putLE32(out, (uint32_t)w.y);
        putLE16(out, (uint16_t)w.nextpoint);
        putLE16(out, (uint16_t)w.backwall);
        putLE16(out, (uint16_t)w.backsector);
        putLE16(out, w.cstat);
        putLE16(out, (uint16_t)w.picnum);
        putLE16(out, (uint16_t)w.maskpicnum);
        out.push_back((uint8_t)w.shade);
        out.push_back(w.palnum);
        out.push_back(w.xtexscale);
        out.push_back(w.ytexscale);
        out.push_back(w.xpan);
        out.push_back(w.ypan);
        putLE16(out, (uint16_t)w.lotag);
        putLE16(out, (uint16_t)w.hitag);
        putLE16(out, (uint16_t)w.extra);
    }
    putLE16(out, (uint16_t)m.sprites.size());
    for (const MapSpriteRecord &s : m.sprites)
    {
        putLE32(out, (uint32_t)s.x);
        putLE32(out, (uint32_t)s.y);
        putLE32(out, (uint32_t)s.z);
        putLE16(out, s.cstat);
        putLE16(out, (uint16_t)s.picnum);
        out.push_back((uint8_t)s.shade);
        out.push_back(s.palnum);
        out.push_back(s.clipdist);
        out.push_back(s.blend);
        out.push_back(s.xsize);
        out.push_back(s.ysize);
        out.push_back((uint8_t)s.xoffset);
        out.push_back((uint8_t)s.yoffset);
        putLE16(out, (uint16_t)s.sectnum);
        putLE16(out, (uint16_t)s.statnum);
        putLE16(out, (uint16_t)s.ang);
        putLE16(out, (uint16_t)s.owner);
        putLE16(out, (uint16_t)s.velx);
        putLE16(out, (uint16_t)s.vely);
        putLE16(out, (uint16_t)s.velz);
        putLE16(out, (uint16_t)s.lotag);
        putLE16(out, (uint16_t)s.hitag);
        putLE16(out, (uint16_t)s.extra);
    }
    return out;
}

namespace
{

// Two rooms joined by a door sector (a sector whose ceiling is shut down to its floor, lotag 20 as a door
// sector type), a sloped ramp room beyond the second, and a few sprites.
MapImage roomsWithDoorAndSlope(int32_t version)
{
    MapImage m;
    m.version = version;
    // The rooms' outlines have points at the door's ends, so that the door's walls pair with theirs.
    int a = m.addSector({{0, 0}, {2048, 0}, {2048, 768}, {2048, 1280}, {2048, 2048}, {0, 2048}}, -16384, 0);
    // Ceiling and floor are both 0, so the door has no height, and it fills the gap from x 2048 to
    // 2304 between the rooms.
    int door = m.addRoom(2048, 768, 2304, 1280, 0, 0);
    int b = m.addSector({{2304, 0}, {4352, 0}, {4352, 2048}, {2304, 2048}, {2304, 1280}, {2304, 768}}, -16384, 0);
    m.sectors[door].lotag = 20;
    m.sectors[door].ceilingpicnum = 3;
    int ramp = m.addRoom(4352, 0, 6400, 2048, -24576, 0);
    m.sectors[ramp].floorflags = 0x2;
    m.sectors[ramp].floorslope = -512;
    m.sectors[ramp].floorpicnum = 7;
    (void)b;
    // Must follow the last addRoom above, as the ramp also pairs with the second room along x =
    // 4352.
    m.linkWalls();
    m.startX = 1024;
    m.startY = 1024;
    m.startZ = -4096;
    m.startAngle = 512;
    m.startSector = (int16_t)a;
    m.addSprite(a, 512, 512, 0, 1405);   // a player start
    m.addSprite(a, 1500, 600, 0, 21, 1); // an item on status list 1
    int wallSprite = m.addSprite(b, 3000, 10, -2048, 120);
    m.sprites[wallSprite].cstat = 0x10; // wall-aligned
    m.sprites[wallSprite].ang = 512;
    int floorSprite = m.addSprite(ramp, 5000, 1000, -512, 200);
    m.sprites[floorSprite].cstat = 0x20;     // floor-aligned
    // The centre of the door: (2048 + 2304) / 2 = 2176 and (768 + 1280) / 2 = 1024.
    m.addSprite(door, 2176, 1024, 0, 10, 3); // the door's effector
    return m;
}

} // namespace

MapImage sampleMapVersion7(void)
{
    return roomsWithDoorAndSlope(7);
}

MapImage sampleMapVersion8(void)
{
    // More sectors than a version-7 map holds: a grid of 34 x 34 rooms, every one linked to its neighbours.
    MapImage m;
    m.version = 8;
    // Gives 34 x 34 = 1156 sectors and 4624 walls, which still fit the 16-bit indices.
    const int n = 34;
    for (int row = 0; row < n; row++)
        for (int col = 0; col < n; col++)
        {
            // Ceilings rise by 64 a row, since smaller z is higher, and floors sink by 16 a
            // column, so neighbouring rooms differ in height.
            int s = m.addRoom(col * 512, row * 512, col * 512 + 512, row * 512 + 512, -8192 - (row * 64), col * 16);
            if ((row + col) % 7 == 0)
            {
                m.sectors[s].floorflags = 0x2;
                // Runs through -128, -64, 0, 64 and 128 as the column changes, so some flagged
                // floors have slope 0.
                m.sectors[s].floorslope = (int16_t)(64 * (col % 5) - 128);
            }
            if ((row * n + col) % 5 == 0)
                m.addSprite(s, col * 512 + 256, row * 512 + 256, col * 16, (int16_t)(100 + row), (int16_t)(col % 3));
        }
    // Linking by shape is quadratic; a grid's neighbours are known.
    auto wallOf = [&](int s, int side) { return m.sectors[s].firstwall + side; };
    for (int row = 0; row < n; row++)
        for (int col = 0; col < n; col++)
        {
            // Matches the index addRoom returned above only because both loops go row by row.
            int s = row * n + col;
            // Each pair is visited once, from its left room, and both directions are written here.
            // Room 0's wall 1 and room 1's wall 7 point at each other; walls on the grid's outer
            // edge keep their -1.
            if (col + 1 < n) // right side (1) against the neighbour's left side (3)
            {
                int t = s + 1;
                m.walls[wallOf(s, 1)].backwall = (int16_t)wallOf(t, 3);
                m.walls[wallOf(s, 1)].backsector = (int16_t)t;
                m.walls[wallOf(t, 3)].backwall = (int16_t)wallOf(s, 1);
                m.walls[wallOf(t, 3)].backsector = (int16_t)s;
            }
            if (row + 1 < n) // bottom side (2) against the lower neighbour's top side (0)
            {
                int t = s + n;
                m.walls[wallOf(s, 2)].backwall = (int16_t)wallOf(t, 0);
                m.walls[wallOf(s, 2)].backsector = (int16_t)t;
                m.walls[wallOf(t, 0)].backwall = (int16_t)wallOf(s, 2);
                m.walls[wallOf(t, 0)].backsector = (int16_t)s;
            }
        }
    // The middle of room 0; startSector and startZ keep their default 0, which is that room's
    // index and floor height.
    m.startX = 256;
    m.startY = 256;
    m.startAngle = 256;
    return m;
}

MapImage sampleMapVersion9(void)
{
    // The rooms of the version-7 map, with a stacked pair: a lower room whose ceiling and an upper room whose
    // floor share group 0, and the lower room's first wall linked through the ceiling to the upper's.
    MapImage m = roomsWithDoorAndSlope(9);
    // Both rooms share one outline and meet at z -8192. Their walls run the same way, so linkWalls
    // would not pair them even if it ran after this point.
    int lower = m.addRoom(8192, 0, 10240, 2048, -8192, 0);
    int upper = m.addRoom(8192, 0, 10240, 2048, -16384, -8192);
    m.sectors[lower].ceilingflags |= 0x400;
    m.sectors[lower].ceilingxpan = 0;
    m.sectors[upper].floorflags |= 0x400;
    m.sectors[upper].floorxpan = 0;
    // The earlier sectors use 6 + 4 + 6 + 4 = 20 walls, so lw is 20 and uw is 24.
    int lw = m.sectors[lower].firstwall, uw = m.sectors[upper].firstwall;
    m.walls[lw].cstat |= 0x400;
    // The link is stored on both sides but in different fields: the lower wall keeps its partner
    // in lotag, the upper one in extra, each with its own cstat bit.
    m.walls[lw].lotag = (int16_t)uw;
    m.walls[uw].cstat |= 0x800;
    m.walls[uw].extra = (int16_t)lw;
    // Both sprites share x and y, so only z and the sector tell them apart: -9000 lies above the
    // shared plane at -8192, -100 below it.
    m.addSprite(upper, 9000, 1000, -9000, 30);
    m.addSprite(lower, 9000, 1000, -100, 31);
    return m;
}

// Stops at the first file that fails, leaving the ones already written in place.
bool writeSampleMaps(const std::string &directory)
{
    return writeFile(directory + "/sample7.map", mapFileBytes(sampleMapVersion7())) &&
           writeFile(directory + "/sample8.map", mapFileBytes(sampleMapVersion8())) &&
           writeFile(directory + "/sample9.map", mapFileBytes(sampleMapVersion9()));
}

} // namespace datawriter
