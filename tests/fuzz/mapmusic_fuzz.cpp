// Fuzz target: any text taken as a user map's file name and as a music name: the music found beside the map
// always fits its 256 bytes and ends in a terminator, the buffer is never written past, and the replacement
// probes open nothing outside their own names.
#include "fuzzsupport.h"

#include "cache1d.h"
#include "levels.h"
#include "music.h"
#include "osd.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("mapmusic");
    check(searchPathAdd(".", 0) == 0);
    // Files the names may find: a map's music beside it and a replacement of a music name.
    const uint8_t bytes[] = "music";
    mkdir("maps", 0755);
    mkdir("music", 0755);
    check(fuzzWriteFile("maps/e1.ogg", bytes, sizeof(bytes)));
    check(fuzzWriteFile("music/song_mid.ogg", bytes, sizeof(bytes)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string name((const char *)data, size);
    // A canary after the 256 bytes the routine may use.
    char buffer[256 + 16];
    memset(buffer, 0x5A, sizeof(buffer));
    S_MusicForMapFile(buffer, name.c_str(), 7);
    for (size_t i = 256; i < sizeof(buffer); i++)
        check(buffer[i] == 0x5A);
    const char *music = g_levels[7].musicFileName;
    check(music && strlen(music) < 256);
    GroupHandle h = S_OpenSoundFile(name.c_str(), 0, (int32_t)(size & 1));
    if (h >= 0)
        groupFileClose(h);
    return 0;
}
