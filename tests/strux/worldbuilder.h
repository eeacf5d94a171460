// Builds small worlds for the world-model tests: sectors from point loops, two-sided walls linked by shape.
#pragma once

#include "maprecords.h"
#include "stacksector.h"

#include <cstring>
#include <utility>
#include <vector>

struct WorldBuilder
{
    using Loop = std::vector<std::pair<int32_t, int32_t>>;

    WorldBuilder()
    {
        sectorCount = 0;
        wallCount = 0;
        memset(sectorArray, 0, sizeof(Sector) * MAX_SECTORS);
        memset(wallArray, 0, sizeof(Wall) * MAX_WALLS);
        stackRebuildGroups(1);
    }

    // A new sector whose first loop is the given points; returns its index.
    int sector(const Loop &points, int32_t ceilingz = -8192, int32_t floorz = 8192)
    {
        int s = sectorCount++;
        Sector &sec = sectorArray[s];
        sec.firstwall = wallCount;
        sec.wallcount = 0;
        sec.ceilingz = ceilingz;
        sec.floorz = floorz;
        loop(s, points);
        return s;
    }

    // Another loop (an inner hole, or a second outline) of the sector last added.
    void loop(int s, const Loop &points)
    {
        int first = wallCount;
        for (size_t i = 0; i < points.size(); i++)
        {
            Wall &w = wallArray[wallCount];
            w = Wall{};
            w.x = points[i].first;
            w.y = points[i].second;
            w.nextpoint = (int16_t)(i + 1 < points.size() ? wallCount + 1 : first);
            w.backwall = w.backsector = -1;
            w.extra = -1;
            wallCount++;
        }
        sectorArray[s].wallcount = (int16_t)(wallCount - sectorArray[s].firstwall);
    }

    // Links every wall to the wall of another sector that runs the other way between the same points.
    void link()
    {
        for (int s = 0; s < sectorCount; s++)
            for (int w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
            {
                Wall &a = wallArray[w];
                const Wall &an = wallArray[a.nextpoint];
                for (int t = 0; t < sectorCount; t++)
                {
                    if (t == s)
                        continue;
                    for (int v = sectorArray[t].firstwall; v < sectorArray[t].firstwall + sectorArray[t].wallcount; v++)
                    {
                        const Wall &b = wallArray[v];
                        const Wall &bn = wallArray[b.nextpoint];
                        if (b.x == an.x && b.y == an.y && bn.x == a.x && bn.y == a.y)
                        {
                            a.backwall = (int16_t)v;
                            a.backsector = (int16_t)t;
                        }
                    }
                }
            }
    }

    static Loop box(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        // Clockwise on screen (y grows downwards), the engine's outer-loop order.
        return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    }
};
