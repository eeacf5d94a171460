// Integer geometry shared by the engine and the game: angles, roots, rotation, nearest points, intersections.
#pragma once

#include <cstdint>

// The angle of (dx, dy) in 2048ths of a turn (0 = +x, 512 = +y); 0 for the zero vector.
int geomVectorAngle(int32_t dx, int32_t dy);
// Integer square root by table: exact below 4096, within one up to 2^26, within a few units near 2^32.
int geomSqrt(uint32_t v);
// (x, y) rotated about (px, py) by the angle.
void geomRotatePoint(int32_t px, int32_t py, int32_t x, int32_t y, int angle, int32_t out[2]);

// The point of the wall segment nearest to (x, y).
void wallNearestPoint(int32_t x, int32_t y, int16_t wall, int32_t out[2]);
// |dx| + |dy| from (x, y) to the wall's nearest point.
int32_t wallPointDistance(int32_t x, int32_t y, int16_t wall);
int32_t wallNearestPointDistance(int32_t x, int32_t y, int16_t wall, int32_t out[2]);
// The wall whose nextpoint is this wall (the wall itself when the loop is broken).
int16_t wallPreviousInLoop(int16_t wall);

// A ray from point 1 along v against the wall from point 3 up to (not including) point 4: -1 for a miss,
// else the hit point and its 16.16 position along the wall.
int32_t geomRayHitsSegment(int32_t x1, int32_t y1, int32_t z1, int32_t vx, int32_t vy, int32_t vz, int32_t x3,
                           int32_t y3, int32_t x4, int32_t y4, int32_t *ix, int32_t *iy, int32_t *iz);
// 1 and the crossing point when the segment from point 1 to point 2 crosses the wall from point 3 to point 4.
int geomLineHitsSegment(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t x3, int32_t y3,
                        int32_t x4, int32_t y4, int32_t *ix, int32_t *iy, int32_t *iz);
// 1 when (x, y) is on the wall's front (inner) side.
int wallFacesPoint(int32_t x, int32_t y, int16_t wall);
