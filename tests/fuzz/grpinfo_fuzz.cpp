// Fuzz target: any text read as a .grpinfo file adds known data sets without a crash; names that leave the
// search places are refused.
#include "fuzzsupport.h"
#include "grpinfo.h"
#include "osd.h"
#include "scriptfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    osdSetEchoSink(fuzzQuiet);
    std::string text((const char *)data, size);
    ScriptFile *sf = scriptOpenString(text.c_str());
    Grp_DefineGrpinfoSymbols();
    Grp_ParseGrpinfo(sf, "fuzz.grpinfo");
    scriptClose(sf);
    scriptClearSymbols();
    for (GrpInfo *g = g_grpInfoList; g; g = g->next)
        for (const char *name : {g->scriptName, g->defName, g->rtsName})
            if (name && !Grp_PathAllowed(name))
                abort();
    Grp_FreeLists();
    return 0;
}
