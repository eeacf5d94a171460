// Group files and SSI add-on archives, and the group files of the sample data set.
#include "datawriter.h"

namespace datawriter
{

namespace
{

// Appends exactly area bytes whatever the length of the name: a short one is padded with zeros,
// while one that fills the area or overruns it is cut there and gets no terminating zero.
void putName(Bytes &out, const std::string &name, size_t area)
{
    for (size_t i = 0; i < area; i++)
        out.push_back(i < name.size() ? (uint8_t)name[i] : 0);
}

// A length byte, then the text in a zero-filled area.
void putCounted(Bytes &out, const std::string &text, size_t area)
{
    // The count is clamped along with the text, so it never claims more characters than the area
    // holds.
    size_t n = text.size() < area ? text.size() : area;
    out.push_back((uint8_t)n);
    putName(out, text.substr(0, n), area);
}

} // namespace

// No offsets are stored, so an entry's data is found by adding up the sizes before it. Both loops
// must therefore keep the same order. With three entries the data starts at 12 + 4 + 3 * 16 = 64.
Bytes groupFileBytes(const std::vector<NamedFile> &entries)
{
    Bytes out = bytesOf("StruxArchive");
    putLE32(out, (uint32_t)entries.size());
    for (const NamedFile &e : entries)
    {
        putName(out, e.name, 12);
        putLE32(out, (uint32_t)e.data.size());
    }
    for (const NamedFile &e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

Bytes ssiFileBytes(const SsiHeader &header, const std::vector<NamedFile> &entries)
{
    Bytes out;
    putLE32(out, (uint32_t)header.version);
    putLE32(out, (uint32_t)entries.size());
    putCounted(out, header.title, 32);
    if (header.version == 2)
        putCounted(out, header.version2Field, 12);
    for (const std::string &line : header.description)
        putCounted(out, line, 70);
    for (const NamedFile &e : entries)
    {
        size_t n = e.name.size() < 12 ? e.name.size() : 12;
        out.push_back((uint8_t)n);
        putName(out, e.name, 12);
        putLE32(out, (uint32_t)e.data.size());
        // Zeros fill each record up to 1 + 12 + 4 + 104 = 121 bytes.
        out.insert(out.end(), 104, 0);
    }
    for (const NamedFile &e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

bool writeSampleGroups(const std::string &directory)
{
    // A small text, a tile-sized block of counting bytes, and a group inside the group.
    Bytes tile(64 * 64);
    // Without i / 64 the bytes would repeat every four rows; with it, row 1 starts at 449 & 255 =
    // 193.
    for (size_t i = 0; i < tile.size(); i++)
        tile[i] = (uint8_t)(i * 7 + i / 64);
    Bytes inner = groupFileBytes({{"INNER.TXT", bytesOf("from the nested group\n")}});
    std::vector<NamedFile> entries = {
        {"README.TXT", bytesOf("Thornvel sample data\n")},
        {"TILE0000.RAW", tile},
        {"NESTED.GRP", inner},
    };
    for (NamedFile &f : sampleScriptFiles())
        entries.push_back(f);
    Bytes sample = groupFileBytes(entries);
    return writeFile(directory + "/sample.grp", sample);
}

} // namespace datawriter
