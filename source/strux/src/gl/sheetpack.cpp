// The tile sheet packer: items wait in a max-heap on their larger side, each sheet is a tree of free rectangles
// split guillotine-wise, and items that do not fit a sheet wait in a ring for the next one.
#include "sheetpack.h"

#include <cstring>

namespace
{

struct Node
{
    int32_t parent, first, second; // node indices, -1 none
    uint32_t x, y, width, height;
    uint32_t larger;
    int32_t id; // -1 while free
};

// Every placement splits off at most two children, so the pool holds two per item beside the 64 roots: a
// full tile range never runs out of free nodes.
constexpr int32_t kPoolSize = 2 * SHEET_MAX_ITEMS;
constexpr int32_t kRootBase = kPoolSize;

// Lives for the whole run; glpoly_sheetReset empties it.
struct Packer
{
    Node items[SHEET_MAX_ITEMS] = {};
    int32_t itemCount = 0;
    Node nodes[kPoolSize + SHEET_MAX_SHEETS] = {};
    int32_t poolUsed = 0;
    Node ring[SHEET_RING_SIZE] = {};
    int32_t ringHead = 0, ringCount = 0;
    SheetPlacement placed[SHEET_MAX_ITEMS] = {};
} packer;

void siftDown(int32_t i, int32_t count)
{
    Node *h = packer.items;
    for (;;)
    {
        int32_t child = 2 * i + 1;
        if (child >= count)
            return;
        if (child + 1 < count && h[child + 1].larger > h[child].larger)
            child++;
        if (h[i].larger >= h[child].larger)
            return;
        Node t = h[i];
        h[i] = h[child];
        h[child] = t;
        i = child;
    }
}

int32_t newChild(int32_t parent, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (packer.poolUsed >= kPoolSize)
        return -1;
    int32_t n = packer.poolUsed++;
    packer.nodes[n] = {parent, -1, -1, x, y, w, h, w > h ? w : h, -1};
    return n;
}

void placeIn(int32_t sheet, int32_t p, const Node &item)
{
    Node &node = packer.nodes[p];
    node.id = item.id;
    const uint32_t w = item.width, h = item.height;
    packer.placed[item.id] = {sheet, (int32_t)node.x, (int32_t)node.y, (int32_t)w, (int32_t)h};
    const uint32_t px = node.x, py = node.y, pw = node.width, ph = node.height;
    const uint32_t dw = pw - w, dh = ph - h;
    int32_t a, b;
    if (dw < dh)
    {
        a = newChild(p, px, py + h, pw, dh);
        b = newChild(p, px + w, py, dw, h);
    }
    else
    {
        a = newChild(p, px + w, py, dw, ph);
        b = newChild(p, px, py + h, w, dh);
    }
    packer.nodes[p].first = a;
    packer.nodes[p].second = b;
}

bool tryPlace(int32_t sheet, const Node &item)
{
    int32_t p = kRootBase + sheet;
    if (packer.nodes[p].width == 0 || packer.nodes[p].height == 0)
        return false;
    for (;;)
    {
        const Node &n = packer.nodes[p];
        if (n.width >= item.width && n.height >= item.height)
        {
            if (n.id < 0)
            {
                placeIn(sheet, p, item);
                return true;
            }
            // An occupied node without children (the pool ran dry) is a full branch.
            if (n.first >= 0)
            {
                p = n.first;
                continue;
            }
        }
        // Too small or full: the next untried sibling on the way up.
        for (;;)
        {
            int32_t r = packer.nodes[p].parent;
            if (r < 0)
                return false;
            int32_t s = packer.nodes[r].second;
            if (s >= 0 && s != p)
            {
                p = s;
                break;
            }
            p = r;
        }
    }
}

void defer(const Node &item)
{
    if (packer.ringCount >= SHEET_RING_SIZE)
        return;
    packer.ring[(packer.ringHead + packer.ringCount) % SHEET_RING_SIZE] = item;
    packer.ringCount++;
}

} // namespace

void glpoly_sheetAddItem(int32_t id, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0 || id < 0 || id >= SHEET_MAX_ITEMS || packer.itemCount >= SHEET_MAX_ITEMS)
        return;
    packer.items[packer.itemCount++] = {-1, -1, -1, 0, 0, width, height, width > height ? width : height, id};
}

void glpoly_sheetSetRoot(int32_t sheet, uint32_t width, uint32_t height)
{
    if (sheet < 0 || sheet >= SHEET_MAX_SHEETS)
        return;
    packer.nodes[kRootBase + sheet] = {-1, -1, -1, 0, 0, width, height, width > height ? width : height, -1};
}

int32_t glpoly_sheetPack(int32_t sheet)
{
    if (sheet < 0 || sheet >= SHEET_MAX_SHEETS)
        return 0;
    for (int32_t waiting = packer.ringCount; waiting > 0; waiting--)
    {
        Node item = packer.ring[packer.ringHead];
        packer.ringHead = (packer.ringHead + 1) % SHEET_RING_SIZE;
        packer.ringCount--;
        if (!tryPlace(sheet, item))
            defer(item);
    }
    int32_t count = packer.itemCount;
    for (int32_t i = (count - 2) / 2; i >= 0 && count > 1; i--)
        siftDown(i, count);
    while (count > 0)
    {
        Node t = packer.items[0];
        packer.items[0] = packer.items[count - 1];
        packer.items[count - 1] = t;
        count--;
        siftDown(0, count);
        if (!tryPlace(sheet, t))
            defer(t);
    }
    packer.itemCount = 0;
    return packer.ringCount == 0 ? 1 : 0;
}

int32_t glpoly_sheetLookup(int32_t id, SheetPlacement *out)
{
    if (id < 0 || id >= SHEET_MAX_ITEMS || packer.placed[id].width == 0)
        return 0;
    if (out)
        *out = packer.placed[id];
    return 1;
}

void glpoly_sheetClearQueue(void)
{
    packer.ringCount = 0;
}

void glpoly_sheetReset(void)
{
    packer.itemCount = 0;
    packer.poolUsed = 0;
    packer.ringHead = 0;
    packer.ringCount = 0;
    memset(packer.nodes, 0, sizeof packer.nodes);
    memset(packer.placed, 0, sizeof packer.placed);
}
