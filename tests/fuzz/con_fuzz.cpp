// Fuzz target: any text compiled as the main CON file fills the script and the game tables without a crash, and
// every address the compiler marks points into the compiled code.
#include "fuzzsupport.h"
#include "concompile.h"
#include "conpriv.h"
#include "conscript.h"

#include "osd.h"
#include "util.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    crc32MakeTables();
    osdSetEchoSink(fuzzQuiet);
    if (!freopen("/dev/null", "w", stdout))
        abort();
    // Includes are looked up in group files only, and none is open: no file of the machine is read.
    g_loadFromGroupOnly = 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpOnce();
    if (size > (1 << 20))
        return 0;
    // A small array, so that the growth and its relocation run too.
    g_scriptSize = 64 + (int32_t)(size & 63);
    const int32_t result = Con_CompileFromText("FUZZ.CON", (const char *)data, (int32_t)size);
    // A program that compiled has every address inside its code; a failed one at least inside the array.
    const uint32_t limit = result == 0 ? (uint32_t)g_scriptPtr : (uint32_t)g_scriptSize - 1;
    for (int32_t i = 0; i < g_scriptPtr; i++)
    {
        if ((g_scriptBitmap[i >> 3] & (1 << (i & 7))) && (uint32_t)g_script[i] > limit)
            abort();
    }
    if (result == 0 && g_scriptSize != g_scriptPtr + 8)
        abort();
    for (int32_t i = 0; i < 3; i++)
        if (g_script[i])
            abort();
    return 0;
}
