// The span list: per screen x interval, the part of the view still open, and the boundary clipper drawing into it.
#pragma once

#include <cstdint>

enum : int32_t
{
    GLSPAN_NODES = 2048,
    GLSPAN_FREE_HEAD = 2047, // heads the ring of free nodes; node 0 heads the intervals
};

struct SpanNode
{
    float x;          // where the interval starts
    float ceilY[2];   // upper bound at the left and right end
    float floorY[2];  // lower bound at the left and right end
    int32_t splitTag; // during one call: -1, or 0 / 1 for a node made at an upper / lower crossing
    int16_t next, prev;
    int16_t ceilTag, floorTag; // -1 once closed
};

// Rebuilt by every scene pass (glpoly_spanFromOutline); lives until the pass ends.
struct GlSpanList
{
    SpanNode nodes[GLSPAN_NODES];
    int32_t tag;       // grows by one at every boundary call
    int32_t method;    // the polygon method the callers set
    int32_t refused;   // splits refused this pass for want of free nodes
    int32_t freeCount; // nodes on the free ring
};
extern GlSpanList glSpans;

// Where the clipped polygons go: the polygon drawer unless a test records them.
extern void (*glpoly_spanPolygonSink)(const float *xy, int32_t count, int32_t method);

// Empties the ring and puts every node on the free ring.
void glpoly_spanClear(void);
// Builds the list from a convex outline of n screen points; 0, or -1 (and an empty list) when n < 3.
int32_t glpoly_spanFromOutline(const float *sx, const float *sy, int32_t n);
// Draws what lies between the line (x0, y0)-(x1, y1) and the open area and moves the boundary to it:
// x0 < x1 bounds from below, x0 > x1 from above. Every polygon is clipped to the band of the last four too.
void glpoly_drawBoundary(float x0, float y0, float x1, float y1, float y0Top, float y0Bottom, float y1Top,
                         float y1Bottom);
// Nodes on the free ring, counted by walking it.
int32_t glpoly_spanFreeCount(void);
