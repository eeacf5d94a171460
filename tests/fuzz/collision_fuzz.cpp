// Random moves, bounds, push-outs, traces, sight and tag searches on a generated maze: no read or write out of bounds.
#include "collision.h"
#include "collision_maze.h"
#include "divide.h"
#include "sectorquery.h"
#include "tables.h"

namespace
{

// Past the end a read gives 0 and pos stays at size, so a step cut short still gets all its
// operands.
struct Reader
{
    const uint8_t *data;
    size_t size, pos;
    uint32_t byte() { return pos < size ? data[pos++] : 0; }
    // The cast to int16_t carries the sign upwards: two bytes of 0xFF give -1.
    int32_t word() { return (int32_t)(int16_t)(byte() | byte() << 8); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        engineBuildTables();
        divideTableInit();
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        clipMapFree();
        ready = true;
    }
    // The maze and the bounce count take six bytes; a step needs at least one more.
    if (size < 6)
        return 0;
    Reader in{data, size, 0};
    uint32_t seed = in.byte() | in.byte() << 8 | in.byte() << 16;
    int side = 1 + (int)(in.byte() % 5);
    Maze maze;
    maze.build(side, seed, (int)(in.byte() % 40), false);
    clipBounceCount = 1 + (int32_t)(in.byte() % 3);
    int32_t extent = side * MAZE_CELL;
    for (int step = 0; step < 64 && in.pos < in.size; step++)
    {
        uint32_t op = in.byte();
        // Points mostly inside the maze, sometimes far outside; sectors sometimes invalid.
        int32_t x = in.word() * (op & 0x80 ? 64 : 1) % (extent + 2048) - 1024 + extent / 2 * !(op & 0x40);
        // The remainder keeps the word's sign, so negative coordinates occur; a word of 0 gives
        // extent / 2 - 1024, or -1024 when bit 0x40 is set.
        int32_t y = in.word() * (op & 0x80 ? 64 : 1) % (extent + 2048) - 1024 + extent / 2 * !(op & 0x40);
        int32_t z = in.word() * 4;
        int16_t sector = -1;
        sectorFindForPoint(x, y, &sector);
        // The subtraction wraps unsigned and the cast brings it back: byte 0 gives -2, and ten
        // sectors allow -2 to 11.
        if (op & 0x20)
            sector = (int16_t)(in.byte() % (uint32_t)(sectorCount + 4) - 2);
        int32_t ang = in.word() & 2047;
        int32_t walldist = (int32_t)in.byte() * 2;
        uint32_t cliptype = (uint32_t)in.byte() | (uint32_t)in.byte() << 16;
        WorldPosition pos = {x, y, z};
        // The flags above share this byte: 0xA4 is 164 and 164 % 6 is 2, a push-out with scaled
        // coordinates and a sector from the input.
        switch (op % 6)
        {
        case 0:
        {
            int32_t speed = in.word();
            // A turn has 2048 steps, so adding 512 makes the sine a cosine; the mask wraps it,
            // 1800 + 512 becoming 264.
            clipSlideMove(&pos, &sector, SineTable[(ang + 512) & 2047] * speed, SineTable[ang & 2047] * speed, walldist,
                          1024, 8192, cliptype);
            break;
        }
        case 1:
        {
            int32_t cz, ch, fz, fh;
            clipVerticalBounds(&pos, sector, &cz, &ch, &fz, &fh, walldist, cliptype);
            break;
        }
        case 2:
            clipPushOut(&pos, &sector, walldist, 1024, 8192, cliptype, (uint8_t)(op & 8));
            break;
        case 3:
        {
            HitInfo hit;
            clipTraceRay(&pos, sector, SineTable[(ang + 512) & 2047], SineTable[ang & 2047], in.word() * 8, &hit,
                         cliptype);
            break;
        }
        case 4:
        {
            int32_t x2 = x + in.word() * 4, y2 = y + in.word() * 4, z2 = z + in.word() * 4;
            int16_t s2 = -1;
            sectorFindForPoint(x2, y2, &s2);
            engineLineOfSight(x, y, z, sector, x2, y2, z2, s2);
            break;
        }
        default:
        {
            int16_t ts, tw, tsp;
            int32_t dist;
            // Only odd values of op leave 5 here, so op & 7 is 1, 3, 5 or 7.
            engineFindNearestTag(x, y, z, sector, ang, &ts, &tw, &tsp, &dist, (int32_t)in.byte() * 16, op & 7, nullptr);
            break;
        }
        }
    }
    return 0;
}
