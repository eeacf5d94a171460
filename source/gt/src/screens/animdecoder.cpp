// The ANM decoder: 320 x 200 "LPF " animations of delta records in large pages, decoded in place.
#include "animdecoder.h"

#include "util.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t PALETTE_OFFSET = 0x100;
constexpr int32_t DESCRIPTOR_OFFSET = 0x500;
constexpr int32_t PAGE_OFFSET = 0xB00;
constexpr int32_t PAGE_SIZE = 0x10000;
constexpr uint16_t NO_PAGE = 0xFFFF;

struct AnmState
{
    const uint8_t *data = nullptr; // borrowed
    int32_t length = 0;
    uint16_t pageCount = 0;
    uint16_t currentPage = NO_PAGE;
    int32_t pageStart = 0; // offset of the current page's data
    int32_t pageEnd = 0;   // the page's end, never past the data
    uint16_t pageFirst = 0, pageRecords = 0;
    uint8_t image[ANM_IMAGE_SIZE] = {};
    uint8_t palette[768] = {};
    int32_t currentFrame = -1;
};
// Allocated by the first anmOpen, reset by every later one, freed by anmClose.
AnmState *anm = nullptr;

uint16_t read16(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

// Makes the page holding record r current; false when no descriptor holds it or its page lies past the data.
bool selectPage(int32_t r)
{
    const int32_t r16 = r & 0xFFFF;
    for (int32_t page = 0; page < anm->pageCount; page++)
    {
        const uint8_t *d = anm->data + DESCRIPTOR_OFFSET + 6 * page;
        const int32_t first = read16(d), count = read16(d + 2);
        if (first > r16 || r16 >= first + count)
            continue;
        if (anm->currentPage != page)
        {
            const int64_t start = PAGE_OFFSET + (int64_t)page * PAGE_SIZE;
            if (start >= anm->length)
                return false;
            anm->currentPage = (uint16_t)page;
            anm->pageStart = (int32_t)start;
            anm->pageEnd = (int32_t)(start + PAGE_SIZE < anm->length ? start + PAGE_SIZE : anm->length);
            anm->pageFirst = (uint16_t)first;
            anm->pageRecords = (uint16_t)count;
        }
        return true;
    }
    return false;
}

// Runs the record's codes into the image; stops at the end code, the end of its page or the end of the image.
void renderRecord(int32_t r)
{
    if (!selectPage(r))
        return;
    const uint8_t *d = anm->data;
    const int32_t end = anm->pageEnd;
    const int32_t table = anm->pageStart + 8;
    const int32_t index = (r & 0xFFFF) - anm->pageFirst;
    if ((int64_t)table + 2 * (int64_t)anm->pageRecords > end)
        return;
    uint16_t before = 0;
    for (int32_t i = 0; i < index; i++)
        before = (uint16_t)(before + read16(d + table + 2 * i));
    int32_t at = table + 2 * anm->pageRecords + before;
    if (at + 4 > end)
        return;
    if (d[at + 1])
        at += (read16(d + at + 2) + 1) & ~1;
    at += 4;

    uint8_t *out = anm->image;
    int32_t pos = 0;
    auto fill = [&](int32_t n, uint8_t v)
    {
        if (n > ANM_IMAGE_SIZE - pos)
            n = ANM_IMAGE_SIZE - pos;
        memset(out + pos, v, (size_t)n);
        pos += n;
    };
    auto copy = [&](int32_t n) -> bool
    {
        if (n > end - at)
            return false;
        const int32_t room = ANM_IMAGE_SIZE - pos;
        memcpy(out + pos, d + at, (size_t)(n < room ? n : room));
        pos += n < room ? n : room;
        at += n;
        return true;
    };
    while (at < end && pos < ANM_IMAGE_SIZE)
    {
        const uint8_t c = d[at++];
        if (c == 0)
        {
            if (at + 2 > end)
                return;
            const uint8_t count = d[at], value = d[at + 1];
            at += 2;
            fill(count, value);
        }
        else if (c < 128)
        {
            if (!copy(c))
                return;
        }
        else if (c > 128)
            pos += c - 128;
        else
        {
            if (at + 2 > end)
                return;
            const uint16_t w = read16(d + at);
            at += 2;
            if (w == 0)
                return;
            if (!(w & 0x8000))
                pos += w;
            else if (w & 0x4000)
            {
                if (at + 1 > end)
                    return;
                fill(w & 0x3FFF, d[at++]);
            }
            else if (!copy(w & 0x7FFF))
                return;
        }
    }
}
} // namespace

int32_t anmOpen(const uint8_t *data, int32_t length)
{
    // The palette ends at 0x500: a file shorter than that has no room for it.
    if (!data || length < 1024 || length < DESCRIPTOR_OFFSET)
        return -1;
    if (!anm)
        anm = (AnmState *)memoryCalloc(1, sizeof(AnmState));
    *anm = AnmState();
    anm->data = data;
    anm->length = length;
    anm->pageCount = read16(data + 6);
    // The descriptors start at 0x500, not at 1024: measure them from where they are.
    if (length - 1024 < 6 * anm->pageCount || length - DESCRIPTOR_OFFSET < 6 * anm->pageCount)
    {
        anm->pageCount = 0;
        return -2;
    }
    for (int32_t i = 0; i < 256; i++)
    {
        const uint8_t *e = data + PALETTE_OFFSET + 4 * i;
        anm->palette[3 * i] = e[2];
        anm->palette[3 * i + 1] = e[1];
        anm->palette[3 * i + 2] = e[0];
    }
    return 0;
}

int32_t anmFrameCount(void)
{
    if (!anm || !anm->data)
        return 0;
    const uint8_t *p = anm->data + 8;
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

const uint8_t *anmPalette(void)
{
    return anm ? anm->palette : nullptr;
}

uint8_t *anmDecodeFrame(int32_t n)
{
    if (!anm)
        return nullptr;
    int32_t r = (uint32_t)n < (uint32_t)anm->currentFrame ? 0 : anm->currentFrame;
    if (anm->data)
        do
        {
            renderRecord(r);
            r++;
        } while (r < n);
    anm->currentFrame = n;
    return anm->image;
}

void anmClose(void)
{
    free(anm);
    anm = nullptr;
}
