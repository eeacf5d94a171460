// The per-tic world update: the status-list passes in their fixed order, and the players' dummy sprites.
#include "world.h"

#include "engine.h"
#include "maprecords.h"

#include <cstdlib>

// The status-list movers come with the actor passes; until then the world stands still.
void G_MoveWorld(void) {}

// Dummies are spawned by the player logic, which comes later; until then status list 13 stays empty.
void World_MovePlayerDummies(void) {}

// The approximate length of the x and y differences, plus 1 outside compatibility mode 0. The actor helpers own
// this measure; it stands here until they are built.
int32_t Actor_SpriteDistance2D(int32_t a, int32_t b)
{
    const int32_t x = abs(spriteArray[a].x - spriteArray[b].x);
    const int32_t y = abs(spriteArray[a].y - spriteArray[b].y);
    int32_t d;
    if (y == 0)
        d = x;
    else if (x == 0)
        d = y;
    else
    {
        const int32_t big = x > y ? x : y;
        int32_t small = x > y ? y : x;
        small += small >> 1;
        d = big - (big >> 5) - (big >> 7) + (small >> 2) + (small >> 6);
    }
    return d + (engineCompatMode != 0);
}
