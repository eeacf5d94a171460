// The GL sector scan: visible walls as scans with screen x ranges, joined into bunches, and the bunch order test.
#pragma once

#include <cstdint>

enum : int32_t
{
    GLSCAN_CAPACITY = 6144,
    GLSCAN_STACK = 256,
};

// Reset to empty by every scene pass; filled by the scans of the pass.
struct GlScanTables
{
    int16_t sector[GLSCAN_CAPACITY];
    int16_t wall[GLSCAN_CAPACITY];
    int16_t next[GLSCAN_CAPACITY]; // -1 ends a bunch
    double leftX[GLSCAN_CAPACITY], rightX[GLSCAN_CAPACITY];
    int16_t bunchFirst[GLSCAN_CAPACITY], bunchLast[GLSCAN_CAPACITY];
    int16_t numScans, numBunches;
    int16_t stack[GLSCAN_STACK];
    int32_t dropped; // walls and bunches left out of full tables this pass
};
extern GlScanTables glScans;

// Collects the visible sprites and walls of the sector and of the sectors behind portals the viewer is very near.
void glpoly_scanSector(int32_t sector);
// The stacked-sector draw's scan: nothing for a negative sector; the number of bunches formed.
int32_t glpoly_gatherSector(int16_t sector);
// -1: the bunches share no screen x; 0: a is in front of b; 1: b is in front; other negatives: no order.
int32_t glpoly_bunchFront(int32_t a, int32_t b);
