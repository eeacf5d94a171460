// Fuzz target: the four snapshot tables read from bytes, then the check of the state read; the running state is
// put back after every input.
#include "fuzzsupport.h"
#include "snapshotworld.h"

#include "osd.h"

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
    kept.resize((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in = {data, size, 0};
    SvReader r = {&in, readInput};
    if (doloadplayer2(&r, nullptr) == 0 && sv_validatestate() != 0)
        abort(); // a state that loaded must be sound
    sv_restoreimage(kept.data());
    return 0;
}
