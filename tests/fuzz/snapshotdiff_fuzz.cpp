// Fuzz target: diff blocks ("dIfF", size, body; back to back) applied to the snapshot of a valid start, each
// followed by a restore of the live state from the snapshot; the start is put back after every input.
#include "fuzzsupport.h"
#include "snapshotworld.h"

#include "osd.h"

#include <cstring>
#include <vector>

namespace
{

struct Input
{
    const uint8_t *data;
    size_t size, pos;
};

int32_t readInput(void *user, void *buffer, int32_t length)
{
    Input *in = (Input *)user;
    size_t take = std::min((size_t)length, in->size - in->pos);
    if (take)
        memcpy(buffer, in->data + in->pos, take);
    in->pos += take;
    return (int32_t)take;
}

std::vector<uint8_t> kept;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    snapshotWorldSetUp();
    sv_allocbuffers(true);
    sv_writeplayerblocks(nullptr, svsnapshot);
    memcpy(svstartsnapshot, svsnapshot, (size_t)svsnapsiz);
    kept.resize((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    memcpy(svsnapshot, svstartsnapshot, (size_t)svsnapsiz);
    svdiffpacked = size && (data[0] & 1);
    Input in = {data + (size ? 1 : 0), size ? size - 1 : 0, 0};
    SvReader r = {&in, readInput};
    for (;;)
    {
        uint8_t tag[4];
        if (readInput(&in, tag, 4) != 4 || memcmp(tag, "dIfF", 4))
            break;
        if (sv_readdiff(&r))
            break;
        if (sv_updatestate(false))
            break;
        if (sv_validatestate())
            abort(); // a restore that succeeded must be sound
    }
    sv_restoreimage(kept.data());
    return 0;
}
