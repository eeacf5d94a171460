// Little-endian byte helpers and file output shared by every format writer.
#include "datawriter.h"

#include <cstdio>

namespace datawriter
{

// Appends numbers to a byte vector lowest byte first, whatever the host's byte order, and writes
// finished vectors to disk.
void putLE16(Bytes &out, uint16_t value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

void putLE32(Bytes &out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(value >> (8 * i)));
}

Bytes bytesOf(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

bool writeFile(const std::string &path, const Bytes &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing comes first in the test, so the file is closed even after a short write.
    return fclose(f) == 0 && ok;
}

} // namespace datawriter
