// ANM animations ("LPF "): large pages of delta records, written from records whose run codes the caller picks.
#include "anmwriter.h"

#include <cstring>

namespace datawriter
{

// Builds LPF animation files in memory: run codes are appended to a record, records are grouped
// into pages, and the pages are laid out behind a header, a palette and a page table. The run
// methods return the same object so that calls chain, and they check no ranges, so the caller
// keeps counts within each code's limits. The sample logo is described twice, once as records and
// once as finished pixels, so a change to one description needs the same change in the other.
AnmRuns &AnmRuns::fill(uint8_t count, uint8_t value)
{
    bytes.insert(bytes.end(), {0, count, value});
    return *this;
}

AnmRuns &AnmRuns::copy(const Bytes &data)
{
    bytes.push_back((uint8_t)data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

AnmRuns &AnmRuns::skip(uint8_t count)
{
    // A count of 60 becomes 188. A count of 0 would give 128, the prefix of the long codes.
    bytes.push_back((uint8_t)(128 + count));
    return *this;
}

AnmRuns &AnmRuns::longSkip(uint16_t count)
{
    bytes.push_back(128);
    putLE16(bytes, count);
    return *this;
}

AnmRuns &AnmRuns::longFill(uint16_t count, uint8_t value)
{
    bytes.push_back(128);
    // The top two bits select the fill and leave 14 for the count: 8000 (0x1F40) is stored as
    // 0xDF40.
    putLE16(bytes, (uint16_t)(0xC000 | count));
    bytes.push_back(value);
    return *this;
}

AnmRuns &AnmRuns::longCopy(const Bytes &data)
{
    bytes.push_back(128);
    putLE16(bytes, (uint16_t)(0x8000 | data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

AnmRuns &AnmRuns::end(void)
{
    // A long skip of zero is the stop code (128, 0, 0), so it cannot serve as an empty skip.
    return longSkip(0);
}

namespace
{
Bytes recordBytes(const AnmRecord &r)
{
    Bytes out = {0, (uint8_t)(r.extra.empty() ? 0 : 1)};
    putLE16(out, (uint16_t)r.extra.size());
    out.insert(out.end(), r.extra.begin(), r.extra.end());
    // The size field keeps the unpadded length: three extra bytes are stored as size 3 but take
    // four bytes.
    if (r.extra.size() & 1)
        out.push_back(0xEE);
    out.insert(out.end(), r.runs.bytes.begin(), r.runs.bytes.end());
    return out;
}
} // namespace

Bytes anmFileBytes(const AnmImage &image)
{
    int32_t total = 0;
    for (const auto &page : image.pages)
        total += (int32_t)page.size();
    Bytes out = {'L', 'P', 'F', ' ', 0, 1};
    putLE16(out, (uint16_t)image.pages.size());
    putLE32(out, (uint32_t)(image.recordCount < 0 ? total : image.recordCount));
    out.resize(0x100, 0);
    // Entries are stored blue, green, red, zero; their 1024 bytes end at 0x500, where the page
    // table starts.
    for (int i = 0; i < 256; i++)
        out.insert(out.end(), {image.palette[i][2], image.palette[i][1], image.palette[i][0], 0});
    int32_t first = 0;
    std::vector<Bytes> pages;
    for (const auto &page : image.pages)
    {
        Bytes data;
        for (const AnmRecord &r : page)
        {
            Bytes b = recordBytes(r);
            data.insert(data.end(), b.begin(), b.end());
        }
        Bytes p;
        putLE16(p, (uint16_t)first);
        putLE16(p, (uint16_t)page.size());
        // Counts the record bytes alone, without the page's 8-byte header and its table of record
        // sizes.
        putLE16(p, (uint16_t)data.size());
        putLE16(p, 0);
        for (const AnmRecord &r : page)
            putLE16(p, (uint16_t)recordBytes(r).size());
        p.insert(p.end(), data.begin(), data.end());
        putLE16(out, (uint16_t)first);
        putLE16(out, (uint16_t)page.size());
        putLE16(out, (uint16_t)data.size());
        first += (int32_t)page.size();
        pages.push_back(p);
    }
    // The table has room for 256 entries of six bytes between 0x500 and 0xB00.
    out.resize(0xB00, 0);
    for (size_t i = 0; i < pages.size(); i++)
    {
        // Every page but the last fills its 64 KB.
        out.insert(out.end(), pages[i].begin(), pages[i].end());
        // Puts the second page at 0x10B00. The resize would also cut a longer page, so each must
        // fit in 64 KB.
        if (i + 1 < pages.size())
            out.resize(0xB00 + (i + 1) * 0x10000, 0);
    }
    return out;
}

namespace
{
Bytes row(int32_t n, uint8_t base)
{
    Bytes b((size_t)n);
    for (int32_t i = 0; i < n; i++)
        b[(size_t)i] = (uint8_t)(base + i % 32);
    return b;
}
} // namespace

AnmImage sampleLogoAnm(void)
{
    AnmImage a;
    for (int i = 0; i < 256; i++)
    {
        a.palette[i][0] = (uint8_t)(i / 4);
        a.palette[i][1] = (uint8_t)((i * 7) % 64);
        a.palette[i][2] = (uint8_t)(63 - i / 4);
    }
    a.pages.resize(2);
    // Record 0: the background, in long fills of eight bands of 25 rows.
    {
        AnmRecord r;
        for (int band = 0; band < 8; band++)
            r.runs.longFill(8000, (uint8_t)(16 + band * 8));
        r.runs.end();
        a.pages[0].push_back(r);
    }
    // Records 1 to 4: a box moving right, drawn with every run code; record 2 carries extra data.
    for (int f = 1; f <= 4; f++)
    {
        AnmRecord r;
        if (f == 2)
            r.extra = {1, 2, 3};
        // Record 1 starts at pixel 19240: row 60, column 40.
        r.runs.longSkip((uint16_t)(60 * 320 + 40 * f));
        for (int y = 0; y < 40; y++)
        {
            if (y % 4 == 0)
                r.runs.copy(row(60, (uint8_t)(160 + f)));
            else if (y % 4 == 1)
                r.runs.fill(60, (uint8_t)(200 + f));
            else if (y % 4 == 2)
                r.runs.longCopy(row(60, (uint8_t)(96 + f)));
            else
                r.runs.skip(60);
            // 127 + 127 + 6 = 260, which with the 60 pixels just handled makes one row of 320.
            r.runs.skip(127).skip(127).skip(6); // to the same column of the next row
        }
        r.runs.end();
        // Records 0 to 2 go on the first page and 3 to 5 on the second, so the movement crosses a
        // page boundary.
        a.pages[f <= 2 ? 0 : 1].push_back(r);
    }
    // The last record loops back; a player never shows it.
    {
        AnmRecord r;
        r.runs.longFill(0x3FFF, 1).end();
        a.pages[1].push_back(r);
    }
    return a;
}

Bytes sampleLogoFrame(int32_t n)
{
    Bytes img(65536, 0);
    for (int32_t f = 0; f < n; f++)
    {
        if (f == 0)
            for (int band = 0; band < 8; band++)
                memset(img.data() + band * 8000, 16 + band * 8, 8000);
        else if (f <= 4)
            for (int y = 0; y < 40; y++)
            {
                uint8_t *p = img.data() + (60 + y) * 320 + 40 * f;
                // Rows with y % 4 == 3 keep the older pixels, matching the skip in the record.
                const Bytes r = row(60, (uint8_t)(y % 4 == 0 ? 160 + f : 96 + f));
                if (y % 4 == 0 || y % 4 == 2)
                    memcpy(p, r.data(), 60);
                else if (y % 4 == 1)
                    memset(p, 200 + f, 60);
            }
        else
            memset(img.data(), 1, 0x3FFF);
    }
    return img;
}

} // namespace datawriter
