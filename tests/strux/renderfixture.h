// Shared set-up of the renderer tests and benchmarks: engine tables, a ramp palette with shade and blend tables,
// textures, a frame; dressed rooms (two of them ready-made), sample maps, views and the renderer state each view
// starts from.
#pragma once

#include "divide.h"
#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "mapwriter.h"
#include "mirror.h"
#include "render2d.h"
#include "palette.h"
#include "rendertiles.h"
#include "screenshot.h"
#include "stackdraw.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "util.h"
#include "worldbuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Gives a tile a size and pixels the test owns (locked, so that the cache never takes them).
inline void setTestTile(int32_t tile, int32_t w, int32_t h, uint8_t *pixels)
{
    tileSizes[tile].x = (int16_t)w;
    tileSizes[tile].y = (int16_t)h;
    tileUpdateSizeBits(tile);
    tilePixels[tile] = pixels;
    tileLocks[tile] = 255;
    tileAnims[tile] = TileAnim{};
    tileRotations[tile] = TileRotation{-1, -1};
}

namespace renderfixture
{

// Colour index = hue * 32 + intensity (31 brightest); shade s darkens by s steps; 255 stays 255.
constexpr int32_t SHADES = 32;
inline uint8_t colour(int hue, int intensity)
{
    return (uint8_t)(hue * 32 + intensity);
}

// Tiles of the tests.
enum : int16_t
{
    TILE_BRICK = 1,   // 64 x 64
    TILE_FLOOR = 2,   // 32 x 32 checker
    TILE_CEILING = 3, // 64 x 64 stripes
    TILE_PANEL = 4,   // 32 x 48 (height not a power of two)
    TILE_STEP = 5,    // 16 x 16
    TILE_MARKS = 6,   // 64 x 64 with a distinct colour per 8 x 8 cell
};

struct RenderWorld
{
    std::vector<std::vector<uint8_t>> tiles;
    uint8_t *frame = nullptr;
    int32_t width = 0, height = 0;
    uint8_t palette[768];

    RenderWorld()
    {
        static bool once = false;
        if (!once)
        {
            engineBuildTables();
            divideTableInit();
            crc32MakeTables();
            once = true;
        }
        makePalette();
        makeTiles();
    }

    ~RenderWorld() { free(frame); }

    void makePalette()
    {
        numshades = SHADES;
        free(shadeTables[0]);
        shadeTables[0] = (ShadeTable *)memoryCalloc(SHADES + 1, 256);
        for (int s = 0; s < SHADES; s++)
            for (int c = 0; c < 256; c++)
            {
                int hue = c / 32, i = c % 32 - s;
                shadeTables[0][s * 256 + c] = c == 255 ? 255 : colour(hue, i < 0 ? 0 : i);
            }
        if (!blendTables[0])
            blendTables[0] = (BlendTable *)memoryAlloc(65536);
        // Blend of a over b: a's hue at the mean intensity.
        for (int a = 0; a < 256; a++)
            for (int b = 0; b < 256; b++)
                blendTables[0][a * 256 + b] = colour(a / 32, (a % 32 + b % 32) / 2);
        paletteDrawState.blendTable = blendTables[0];
        paletteDrawState.blendNumber = 0;
        static const int rgb[8][3] = {{255, 255, 255}, {200, 60, 40},  {60, 160, 60},  {60, 90, 220},
                                      {230, 200, 60},  {180, 80, 200}, {60, 200, 200}, {160, 110, 60}};
        for (int c = 0; c < 256; c++)
        {
            int hue = c / 32, i = c % 32;
            for (int k = 0; k < 3; k++)
                palette[c * 3 + k] = (uint8_t)(rgb[hue][k] * (i + 1) / 32);
        }
    }

    void tile(int16_t number, int32_t w, int32_t h, uint8_t (*texel)(int32_t x, int32_t y))
    {
        tiles.emplace_back((size_t)w * h);
        std::vector<uint8_t> &p = tiles.back();
        for (int32_t x = 0; x < w; x++)
            for (int32_t y = 0; y < h; y++)
                p[(size_t)x * h + y] = texel(x, y);
        setTestTile(number, w, h, p.data());
    }

    void makeTiles()
    {
        tiles.reserve(16);
        tile(TILE_BRICK, 64, 64,
             [](int32_t x, int32_t y)
             {
                 int row = y / 16, bx = (x + (row & 1) * 16) % 32;
                 return (y % 16 == 15 || bx == 31) ? colour(0, 12) : colour(1, 24 + (x * 7 + y * 3) % 6);
             });
        tile(TILE_FLOOR, 32, 32,
             [](int32_t x, int32_t y) { return ((x / 8 + y / 8) & 1) ? colour(2, 26) : colour(7, 20); });
        tile(TILE_CEILING, 64, 64,
             [](int32_t x, int32_t y) { return (x % 16 < 2 || y % 16 < 2) ? colour(0, 20) : colour(3, 22); });
        tile(TILE_PANEL, 32, 48,
             [](int32_t x, int32_t y) { return (y < 4 || y > 43 || x < 2) ? colour(4, 28) : colour(5, 18 + y % 8); });
        tile(TILE_STEP, 16, 16, [](int32_t x, int32_t y) { return (x + y) % 4 ? colour(6, 25) : colour(6, 14); });
        tile(TILE_MARKS, 64, 64, [](int32_t x, int32_t y) { return (uint8_t)((x / 8) * 32 + 16 + y / 8); });
    }

    // A frame of w x h filled with the sentinel, the whole frame as the view window.
    void setFrame(int32_t w, int32_t h, uint8_t sentinel = 255)
    {
        free(frame);
        frame = (uint8_t *)memoryAllocAligned((size_t)w * h);
        memset(frame, sentinel, (size_t)w * h);
        width = w;
        height = h;
        xdim = w;
        ydim = h;
        frameTarget.pixels = frame;
        frameTarget.width = w;
        frameTarget.height = h;
        frameTarget.bytesPerLine = w;
        renderAllocateWorkArrays(w, h);
        renderBuildRowOffsets(w, h);
        viewWindow.newAspectEnabled = 1;
        renderSetViewWindow(0, 0, w - 1, h - 1);
    }

    uint32_t checksum() const { return crc32OfBuffer(frame, (size_t)width * height, 0); }

    int32_t count(uint8_t value) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < width * height; i++)
            n += frame[i] == value;
        return n;
    }

    // Writes the frame as an indexed PNG; 0 on success.
    int writePng(const std::string &path) const
    {
        FILE *f = fopen(path.c_str(), "wb");
        if (!f)
            return -1;
        pngSetPalette(palette, 256);
        int r = pngWriteFile(f, width, height, 3, frame);
        fclose(f);
        return r;
    }
};

// ---- worlds, views and the state they are drawn with ----

// Gives the sector's walls the wall tile and its planes the fixture's ceiling and the floor tile, at texture
// scale 8.
inline void dressSector(int s, int16_t wallTile = TILE_BRICK, int16_t floorTile = TILE_FLOOR)
{
    Sector &sec = sectorArray[s];
    sec.ceilingpicnum = TILE_CEILING;
    sec.floorpicnum = floorTile;
    for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        wallArray[w].picnum = wallTile;
        wallArray[w].xtexscale = 8;
        wallArray[w].ytexscale = 8;
    }
}

// The sprite lists and the stacked-sector groups of a world built in code; stackRebuildGroups' mode 0 takes the
// groups from the stacked flags of the records, 1 leaves a world without groups.
inline void finishWorld(int stackMode = 1)
{
    spriteListsInit();
    stackRebuildGroups(stackMode);
}

// A square room of 4096, 16384 high, walls of TILE_MARKS, centred on the origin.
inline void markedRoom()
{
    WorldBuilder b;
    const int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s, TILE_MARKS);
    finishWorld();
}

// Three rooms in a row: a step up with a lower ceiling between two rooms.
inline void stepRooms()
{
    WorldBuilder b;
    const int a = b.sector({{-2048, -1024}, {0, -1024}, {0, -512}, {0, 512}, {0, 1024}, {-2048, 1024}}, -16384, 0);
    const int m = b.sector(WorldBuilder::box(0, -512, 512, 512), -12288, -2048);
    const int c =
        b.sector({{512, -1024}, {2560, -1024}, {2560, 1024}, {512, 1024}, {512, 512}, {512, -512}}, -20480, 1024);
    b.link();
    dressSector(a);
    dressSector(m, TILE_STEP);
    dressSector(c, TILE_PANEL);
    finishWorld();
}

// How a sample map is dressed with the fixture's tiles.
struct SampleDress
{
    bool slopes;       // keep its sloped planes (else flat: sloped planes have tests of their own)
    bool markedFloors; // floors of tile 7 get TILE_MARKS
    bool sprites;      // copy its sprites
};

// Copies a sample map's records into the world: ceilings of tile 3 get TILE_STEP, the others TILE_CEILING;
// every third wall TILE_PANEL, the others TILE_BRICK; stacked planes are dropped. False when a sprite did not fit.
inline bool loadSample(const datawriter::MapImage &m, SampleDress dress)
{
    sectorCount = (int16_t)m.sectors.size();
    wallCount = (int16_t)m.walls.size();
    const uint16_t dropped = (uint16_t)(dress.slopes ? SECTOR_STACKED : SECTOR_SLOPED | SECTOR_STACKED);
    for (size_t i = 0; i < m.sectors.size(); i++)
    {
        const datawriter::MapSectorRecord &r = m.sectors[i];
        Sector &s = sectorArray[i];
        s = Sector{};
        s.firstwall = r.firstwall;
        s.wallcount = r.wallcount;
        s.ceilingz = r.ceilingz;
        s.floorz = r.floorz;
        s.ceilingflags = r.ceilingflags & ~dropped;
        s.floorflags = r.floorflags & ~dropped;
        if (dress.slopes)
        {
            s.ceilingslope = r.ceilingslope;
            s.floorslope = r.floorslope;
        }
        s.ceilingpicnum = r.ceilingpicnum == 3 ? TILE_STEP : TILE_CEILING;
        s.floorpicnum = dress.markedFloors && r.floorpicnum == 7 ? TILE_MARKS : TILE_FLOOR;
        s.ceilingshade = r.ceilingshade;
        s.floorshade = r.floorshade;
        s.visibility = r.visibility;
    }
    for (size_t i = 0; i < m.walls.size(); i++)
    {
        const datawriter::MapWallRecord &r = m.walls[i];
        Wall &w = wallArray[i];
        w = Wall{};
        w.x = r.x;
        w.y = r.y;
        w.nextpoint = r.nextpoint;
        w.backwall = r.backwall;
        w.backsector = r.backsector;
        w.cstat = r.cstat;
        w.picnum = (int16_t)(TILE_BRICK + (i % 3 == 2 ? 3 : 0));
        w.xtexscale = r.xtexscale;
        w.ytexscale = r.ytexscale;
        w.shade = r.shade;
        w.extra = -1;
    }
    finishWorld();
    if (!dress.sprites)
        return true;
    for (const datawriter::MapSpriteRecord &r : m.sprites)
    {
        int i = spriteInsert(r.sectnum, r.statnum);
        if (i < 0)
            return false;
        Sprite &s = spriteArray[i];
        s.x = r.x;
        s.y = r.y;
        s.z = r.z;
        s.cstat = r.cstat;
        s.picnum = r.picnum;
        s.xsize = r.xsize;
        s.ysize = r.ysize;
        s.ang = r.ang;
    }
    return true;
}

// A named view of a world: the function that builds the world, then drawrooms' arguments.
struct View
{
    const char *name;
    void (*build)(void);
    int32_t x, y, z, angle, horizon;
    int16_t sector;
};

// The renderer state every view starts from: the new aspect rules at the window's own aspect, visibility 512, no
// stacked-sector pass running (the viewer's level), no mirror.
inline void resetViewState()
{
    r_usenewaspect = 1;
    r_screenaspect = 0;
    engineVisibility = 512;
    renderStackActive = 0;
    renderStackLevel = STACK_VIEWER_LEVEL;
    renderMirrorActive = 0;
}

} // namespace renderfixture
