// Map files of versions 7, 8 and 9 written field by field: the sample maps and the fixtures of the map tests.
#pragma once

#include "datawriter.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace datawriter
{

struct MapSectorRecord
{
    int16_t firstwall = 0, wallcount = 0;
    int32_t ceilingz = -16384, floorz = 0;
    uint16_t ceilingflags = 0, floorflags = 0;
    int16_t ceilingpicnum = 0, ceilingslope = 0;
    int8_t ceilingshade = 0;
    uint8_t ceilingpalnum = 0, ceilingxpan = 0, ceilingypan = 0;
    int16_t floorpicnum = 0, floorslope = 0;
    int8_t floorshade = 0;
    uint8_t floorpalnum = 0, floorxpan = 0, floorypan = 0;
    uint8_t visibility = 0, reserved = 0;
    int16_t lotag = 0, hitag = 0, extra = -1;
};

struct MapWallRecord
{
    int32_t x = 0, y = 0;
    int16_t nextpoint = 0, backwall = -1, backsector = -1;
    uint16_t cstat = 0;
    int16_t picnum = 0, maskpicnum = 0;
    int8_t shade = 0;
    uint8_t palnum = 0, xtexscale = 8, ytexscale = 8, xpan = 0, ypan = 0;
    int16_t lotag = 0, hitag = 0, extra = -1;
};

struct MapSpriteRecord
{
    int32_t x = 0, y = 0, z = 0;
    uint16_t cstat = 0;
    int16_t picnum = 0;
    int8_t shade = 0;
    uint8_t palnum = 0, clipdist = 32, blend = 0, xsize = 64, ysize = 64;
    int8_t xoffset = 0, yoffset = 0;
    int16_t sectnum = 0, statnum = 0, ang = 0, owner = -1, velx = 0, vely = 0, velz = 0;
    int16_t lotag = 0, hitag = 0, extra = -1;
};

struct MapImage
{
    int32_t version = 7;
    int32_t startX = 0, startY = 0, startZ = 0;
    int16_t startAngle = 0, startSector = 0;
    std::vector<MapSectorRecord> sectors;
    std::vector<MapWallRecord> walls;
    std::vector<MapSpriteRecord> sprites;

    // Adds a sector whose walls form one loop through the points; returns its index.
    int addSector(const std::vector<std::pair<int32_t, int32_t>> &points, int32_t ceilingz, int32_t floorz);
    // Adds a rectangle sector from (x1, y1) to (x2, y2).
    int addRoom(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ceilingz, int32_t floorz);
    // Makes every wall two-sided that has a partner running the other way in another sector.
    void linkWalls();
    // Adds a sprite in the sector.
    int addSprite(int sector, int32_t x, int32_t y, int32_t z, int16_t picnum, int16_t statnum = 0);
};

// The file bytes: version, start, then the counts and records, little-endian, without gaps.
Bytes mapFileBytes(const MapImage &map);

// The sample maps: rooms joined by a door sector, a sloped floor, sprites; with stacked sectors (version 9);
// a grid of many rooms (version 8).
MapImage sampleMapVersion7(void);
MapImage sampleMapVersion8(void);
MapImage sampleMapVersion9(void);
bool writeSampleMaps(const std::string &directory);

} // namespace datawriter
