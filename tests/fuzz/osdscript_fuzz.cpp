// Console scripts: the input runs as a script file, with exec of itself, of loose scripts and of scripts in a
// group file, and fileinfo of loose and grouped files; cvars and commands of the game's kind are registered.
#include "fuzzsupport.h"
#include "cache1d.h"
#include "datawriter.h"
#include "osd.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

int32_t number = 0;
char text[16] = "";
CvarRecord cvars[] = {
    {"f_number", "a number", &number, CVAR_INT, -5, 5},
    {"f_text", "a text", text, CVAR_STRING, 0, sizeof(text)},
};
int count(const OsdArgs *args)
{
    return args->count > 3 ? 1 : 0;
}

void setUpFiles()
{
    using datawriter::bytesOf;
    // Past one block of fileinfo's reads.
    datawriter::Bytes big(70000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (uint8_t)(i * 13);
    if (!datawriter::writeFile("other.cfg", bytesOf("set f_number 3\nexec nested.cfg\nf_text \"from other\"\n")) ||
        !datawriter::writeFile("nested.cfg", bytesOf("fileinfo fuzz.cfg\nfileinfo data.bin\n")) ||
        !datawriter::writeFile("empty.cfg", {}) ||
        !datawriter::writeFile("files.grp", datawriter::groupFileBytes({
                                                {"INSIDE.CFG", bytesOf("echo inside\nexec other.cfg\ncount 1 2 3 4\n")},
                                                {"DATA.BIN", big},
                                            })) ||
        groupFileAdd("files.grp") < 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        fuzzEnterScratchFolder("osdscript");
        setUpFiles();
        ready = true;
    }
    if (size > (1 << 16))
        return 0;
    osdShutdown();
    osdStartup();
    osdSetEchoSink(fuzzQuiet);
    osdExecuteLine("osdlogcutoff 0");
    for (CvarRecord &c : cvars)
        osdAddCvar(&c, osdCvarHandler);
    osdAddCommand("count", "count: counts", count);
    if (!datawriter::writeFile("fuzz.cfg", datawriter::Bytes(data, data + size)))
        return 0;
    osdRunScriptFile("fuzz.cfg");
    osdShutdown();
    return 0;
}
