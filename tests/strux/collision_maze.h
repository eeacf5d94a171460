// A generated maze for the collision walker, benchmark and fuzz target: rooms, blocking walls, doors, steps,
// slopes, a stacked room, sprites of every alignment and, when a clip map is loaded, a shaped sprite.
#pragma once

#include "collision.h"
#include "collision_priv.h"
#include "mapfile.h"
#include "maprecords.h"
#include "util.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "worldbuilder.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Builds a random grid of rooms in the engine's global sector, wall and sprite arrays, then drives
// the collision calls through it and folds their results into one 64-bit number. The build and the
// walk each seed their own generator, and the number and order of draws are part of the result:
// one extra draw shifts all later ones. The engine tables have to exist first. mazeLoadClipMap
// builds a small world of its own and resets the sprite lists, so it has to run before
// Maze::build.
constexpr uint32_t CLIP_WALLS_SPRITES_MASK = 1 | 1 << 16;

struct MazeRandom
{
    uint32_t seed;
    // The game's own generator: seed = seed * 27584621 + 1, value = seed >> 16.
    uint32_t next()
    {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The result is the
        // upper half, 0 to 65535: seed 1 becomes 27584622 and gives 420.
        seed = seed * 27584621u + 1u;
        return seed >> 16;
    }
};

constexpr int16_t MAZE_TILE = 1;
constexpr int16_t MAZE_SHAPE_TILE = 100;
constexpr int32_t MAZE_CELL = 1024;

struct Maze
{
    int cells = 0;  // per side
    int upper = -1; // the room above the stacked one
    std::vector<int> sprites;

    // Row by row: with 4 cells per side, cell (2, 1) is sector 6. This holds because build adds
    // the rooms in that order before the upper one.
    int cellSector(int cx, int cy) const { return cy * cells + cx; }

    // Builds the world; needs the engine tables. shapeSprite puts a sprite of the shaped tile in the middle room.
    void build(int side, uint32_t seed, int spriteTotal, bool shapeSprite)
    {
        cells = side;
        MazeRandom rnd{seed};
        WorldBuilder b;
        spriteListsInitDefault();
        sprites.clear();
        tileSizes[MAZE_TILE] = {64, 32};
        tileSizes[MAZE_SHAPE_TILE] = {64, 64};
        static const int32_t steps[] = {0, -64, -128, -192, 64};
        for (int cy = 0; cy < side; cy++)
            for (int cx = 0; cx < side; cx++)
            {
                int32_t floor = steps[rnd.next() % 5];
                int s = b.sector(WorldBuilder::box(cx * MAZE_CELL, cy * MAZE_CELL, cx * MAZE_CELL + MAZE_CELL,
                                                   cy * MAZE_CELL + MAZE_CELL),
                                 -16384, floor);
                // Out of 40 kinds, 0 is a door, 1 a low doorway and 2 to 7 a slope. Room 0, where
                // the walk starts, must stay open, so there kinds 0 and 1 fall through to the
                // slope.
                uint32_t kind = rnd.next() % 40;
                if (kind == 0 && s != 0)
                    sectorArray[s].ceilingz = floor; // a closed door
                else if (kind == 1 && s != 0)
                    sectorArray[s].ceilingz = floor - 4096; // a low doorway
                else if (kind < 8)
                {
                    sectorArray[s].floorflags |= SECTOR_SLOPED;
                    sectorArray[s].floorslope = (int16_t)((rnd.next() & 1) ? 48 : -48);
                }
            }
        // A room near the start is stacked under a room of its own size.
        int scx = side > 2 ? 2 : side - 1;
        int stacked = cellSector(scx, 0);
        const Sector &st = sectorArray[stacked];
        int32_t sx = scx * MAZE_CELL;
        // The upper room's floor lies exactly on the lower one's ceiling. Its index is side *
        // side, past the grid, so the loops over the rooms below leave it alone.
        upper = b.sector(WorldBuilder::box(sx, 0, sx + MAZE_CELL, MAZE_CELL), st.ceilingz - 16384, st.ceilingz);
        b.link();
        sectorArray[stacked].ceilingflags = (uint16_t)(sectorArray[stacked].ceilingflags | SECTOR_STACKED);
        sectorArray[stacked].ceilingxpan = 0;
        sectorArray[upper].floorflags = (uint16_t)(sectorArray[upper].floorflags | SECTOR_STACKED);
        sectorArray[upper].floorxpan = 0;
        stackRebuildGroups(0);
        // Blocking walls between rooms, on both sides of the portal.
        for (int s = 0; s < side * side; s++)
            for (int w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
            {
                Wall &wl = wallArray[w];
                // A portal is seen from both its rooms; skipping a higher backsector leaves it to
                // the higher-numbered side, so it draws once, with 1 chance in 10. Outer walls
                // have a negative backsector and use up no draw.
                if (wl.backsector < 0 || wl.backsector > s || rnd.next() % 10 >= 1)
                    continue;
                wl.cstat |= 1;
                wallArray[wl.backwall].cstat |= 1;
            }
        for (int i = 0; i < spriteTotal; i++)
        {
            int s = (int)(rnd.next() % (uint32_t)(side * side));
            // 128 to 895 units into the cell, so the centre stays at least 128 clear of each side.
            // With 4 cells per side, room 5 is column 1, row 1, and x falls in 1152 to 1919.
            int32_t x = (s % side) * MAZE_CELL + 128 + (int32_t)(rnd.next() % (MAZE_CELL - 256));
            int32_t y = (s / side) * MAZE_CELL + 128 + (int32_t)(rnd.next() % (MAZE_CELL - 256));
            static const uint16_t kinds[] = {1, 1, 1, 1 | SPRITE_ALIGN_WALL, 1 | SPRITE_ALIGN_FLOOR, 0};
            uint16_t cstat = kinds[rnd.next() % 6];
            sprites.push_back(addSprite(s, x, y, sectorArray[s].floorz, cstat, MAZE_TILE,
                                        (uint8_t)(8 + rnd.next() % 24), (int16_t)(rnd.next() & 2047)));
            if (rnd.next() % 8 == 0)
                spriteArray[sprites.back()].lotag = (int16_t)(1 + rnd.next() % 100);
        }
        if (shapeSprite)
        {
            int c = side > 1 ? 1 : 0;
            int s = cellSector(c, c);
            sprites.push_back(addSprite(s, c * MAZE_CELL + 512, c * MAZE_CELL + 512, sectorArray[s].floorz, 1,
                                        MAZE_SHAPE_TILE, 0, 512));
        }
    }

    static int addSprite(int sector, int32_t x, int32_t y, int32_t z, uint16_t cstat, int16_t picnum, uint8_t clipdist,
                         int16_t ang)
    {
        int i = spriteInsert(sector, 0);
        Sprite &s = spriteArray[i];
        // The slot may hold the fields of an earlier sprite. Clearing it also wipes the sector and
        // status number, so both are set again below to match the arguments given to spriteInsert.
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = z;
        s.cstat = cstat;
        s.picnum = picnum;
        s.clipdist = clipdist;
        s.xsize = 64;
        s.ysize = 64;
        s.ang = ang;
        s.sectnum = (int16_t)sector;
        s.statnum = 0;
        return i;
    }
};

// Writes and loads the maze's clip map: a block 2048 high with a 512-unit square base around its marker
// (the file is written to the working directory and removed again); clipMapLoad's status.
inline int mazeLoadClipMap(const char *file)
{
    WorldBuilder b;
    spriteListsInitDefault();
    int outer = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -8192, 0);
    b.loop(outer, {{-256, -256}, {-256, 256}, {256, 256}, {256, -256}});
    // Fills the hole left by the loop above, with a floor 2048 above the surrounding one (z grows
    // downwards): that raised floor is the block.
    int inner = b.sector(WorldBuilder::box(-256, -256, 256, 256), -8192, -2048);
    sectorArray[inner].ceilingflags |= 1;
    b.link();
    Maze::addSprite(inner, 0, 0, 0, 0, MAZE_SHAPE_TILE, 0, 512);
    WorldPosition start = {0, 0, 0};
    if (mapSave(file, &start, 0, 0) != 0)
        return -1;
    clipMapListAdd(file);
    int status = clipMapLoad();
    nameListFree(&clipMapList);
    remove(file);
    return status;
}

// FNV-1a over the values a walk produces.
struct TrajectoryHash
{
    uint64_t h = 1469598103934665603ull;
    void add(int64_t v)
    {
        for (int i = 0; i < 8; i++)
        {
            // Low byte first by shifting, so the host's byte order has no influence. Negative
            // values arrive sign-extended: -7 goes in as F9 and then seven FF bytes.
            h ^= (uint8_t)(v >> (i * 8));
            h *= 1099511628211ull;
        }
    }
};

// A scripted walk through the maze: moves, bounds, push-outs, traces, sight and tag searches.
inline uint64_t mazeWalk(const Maze &maze, int moves, uint32_t seed)
{
    MazeRandom rnd{seed};
    TrajectoryHash hash;
    WorldPosition pos = {512, 512, -4096};
    int16_t sector = 0;
    int32_t ang = 300;
    for (int i = 0; i < moves; i++)
    {
        int32_t speed = 40 + (int32_t)(rnd.next() % 120);
        int32_t xv = SineTable[(ang + 512) & 2047] * speed;
        int32_t yv = SineTable[ang & 2047] * speed;
        WorldPosition before = pos;
        int16_t beforeSector = sector;
        // The eye is 32 << 8 above the feet: flordist reaches the floor.
        int32_t r = clipSlideMove(&pos, &sector, xv, yv, 128, 4 << 8, 32 << 8, CLIP_WALLS_SPRITES_MASK);
        hash.add(r);
        if (sector < 0)
        {
            // The move lost the sector. The walk goes on from the last good spot, and -7 puts the
            // event into the hash; a loss after the push-out adds -9 instead.
            pos = before;
            sector = beforeSector;
            hash.add(-7);
        }
        int32_t cz, ch, fz, fh;
        clipVerticalBounds(&pos, sector, &cz, &ch, &fz, &fh, 128, CLIP_WALLS_SPRITES_MASK);
        hash.add(cz);
        hash.add(ch);
        hash.add(fz);
        hash.add(fh);
        pos.z = fz - (32 << 8);
        // Under a low ceiling the full eye height does not fit, and halfway is used. With the
        // ceiling at -4096 and the floor at 0, the eye would be at -8192, above the limit of
        // -3072, so it goes to -2048.
        if (pos.z < cz + (4 << 8))
            pos.z = cz + ((fz - cz) >> 1);
        if (i % 4 == 0)
            hash.add(clipPushOut(&pos, &sector, 128, 4 << 8, 32 << 8, CLIP_WALLS_SPRITES_MASK, 0));
        if (sector < 0)
        {
            pos = before;
            sector = beforeSector;
            hash.add(-9);
        }
        if (i % 8 == 0)
        {
            HitInfo hit;
            int32_t vz = ((int32_t)(rnd.next() % 2048) - 1024) * 16;
            clipTraceRay(&pos, sector, SineTable[(ang + 512) & 2047], SineTable[ang & 2047], vz, &hit,
                         CLIP_WALLS_SPRITES_MASK);
            hash.add(hit.x);
            hash.add(hit.y);
            hash.add(hit.z);
            hash.add(hit.sprite);
            hash.add(hit.wall);
            hash.add(hit.sector);
        }
        if (i % 16 == 0 && !maze.sprites.empty())
        {
            const Sprite &t = spriteArray[maze.sprites[rnd.next() % maze.sprites.size()]];
            hash.add(engineLineOfSight(pos.x, pos.y, pos.z, sector, t.x, t.y, t.z - 1024, t.sectnum));
        }
        if (i % 32 == 0)
        {
            int16_t ts, tw, tsp;
            int32_t dist;
            engineFindNearestTag(pos.x, pos.y, pos.z, sector, ang, &ts, &tw, &tsp, &dist, 1024, 1, nullptr);
            hash.add(ts);
            hash.add(tw);
            hash.add(tsp);
            hash.add(dist);
        }
        // A non-zero result of the move turns at once and skips the draw; otherwise there is 1
        // chance in 16. The turn is 256 to 1279 steps of 2048, about 45 to 225 degrees, and the
        // mask wraps it.
        if (r != 0 || rnd.next() % 16 == 0)
            ang = (ang + 256 + (int32_t)(rnd.next() % 1024)) & 2047;
        hash.add(pos.x);
        hash.add(pos.y);
        hash.add(pos.z);
        hash.add(sector);
    }
    return hash.h;
}
