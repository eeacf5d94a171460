// Fuzz target: any text walked as a store client's library-folder file stays inside the text.
#include "grpinfo.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
size_t roots = 0;
void count(const char *root)
{
    roots += strlen(root) > 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader's texts end in a NUL at the end pointer.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    KeyValues_ForEachLibraryFolder(text.data(), text.data() + size, count);
    std::vector<char> again(data, data + size);
    again.push_back(0);
    char *p = again.data(), *end = again.data() + size;
    while (p < end)
    {
        char *before = p;
        KeyValues_FindKey(&p, end, nullptr);
        KeyValues_SkipElement(&p, end);
        if (p == before)
            p++;
    }
    return 0;
}
