// Checksumming a 64 MiB group file as the data search does (8 MiB reads): our CRC-32 against zlib's; entering
// the level of the 34 by 34 rooms of sample8.map, precache included.
#include "datawriter.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "mapwriter.h"
#include "settings.h"
#include "util.h"

#include "cache1d.h"
#include "gametiles.h"
#include "osd.h"
#include "playerstate.h"
#include "tables.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{

// A group file of 64 MiB of pseudo-random entries in a temporary directory, removed at exit.
const std::string &groupPath()
{
    // The lambda runs on the first call only; both checksum benchmarks then read the same file,
    // and they call this before their timed loops.
    static std::string path = []
    {
        char templ[] = "/tmp/thornvel-bench-XXXXXX";
        std::string dir = mkdtemp(templ);
        std::vector<datawriter::NamedFile> entries;
        uint32_t x = 7;
        for (int i = 0; i < 64; i++)
        {
            // The 32 bytes left out of each entry make room for the group's 16-byte header and
            // 16-byte directory records: the 64 entries come to 1008 bytes under 64 MiB.
            datawriter::Bytes data(1024 * 1024 - 32);
            for (uint8_t &b : data)
            {
                // A fixed seed gives the same bytes in each run. The top byte is taken because the
                // low bits of such a generator repeat after short periods.
                x = x * 1664525u + 1013904223u;
                b = (uint8_t)(x >> 24);
            }
            char name[16];
            snprintf(name, sizeof(name), "E%02d.DAT", i);
            entries.push_back({name, data});
        }
        std::string file = dir + "/big.grp";
        datawriter::writeFile(file, datawriter::groupFileBytes(entries));
        // The exit handler cannot use path, which is complete only after atexit is called and so
        // is destroyed before the handler runs. This copy is made before the registration and
        // outlives it; being static, it also needs no capture, which a plain function pointer
        // could not hold.
        static std::string cleanup = dir;
        atexit(
            []
            {
                // The file goes first, as rmdir removes only an empty folder.
                unlink((cleanup + "/big.grp").c_str());
                rmdir(cleanup.c_str());
            });
        return file;
    }();
    return path;
}

void checksumOurs(benchmark::State &state)
{
    const std::string &path = groupPath();
    uint32_t crc = 0;
    for (auto _ : state)
    {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || Grp_ChecksumFile(fd, &crc) != 0)
            state.SkipWithError("cannot read the group file");
        close(fd);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 64 * 1024 * 1024);
}

void checksumReference(benchmark::State &state)
{
    const std::string &path = groupPath();
    // The same read size as the data search, so that the two benchmarks differ in the checksum and
    // not in the number of reads.
    const size_t piece = 8 * 1024 * 1024;
    std::vector<uint8_t> buffer(piece);
    for (auto _ : state)
    {
        int fd = open(path.c_str(), O_RDONLY);
        uLong crc = crc32(0, nullptr, 0);
        ssize_t n;
        while ((n = read(fd, buffer.data(), piece)) > 0)
            crc = crc32(crc, buffer.data(), (uInt)n);
        close(fd);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 64 * 1024 * 1024);
}

void levelEntry(benchmark::State &state)
{
    char templ[] = "/tmp/thornvel-bench-XXXXXX";
    const std::string dir = mkdtemp(templ);
    datawriter::writeFile(dir + "/sample8.map", datawriter::mapFileBytes(datawriter::sampleMapVersion8()));
    searchPathAdd(dir.c_str(), 0);
    engineBuildTables();
    GameTiles_InitIdMap();
    Player_Allocate(0);
    g_playerState[0]->maxHealth = 100;
    g_numPlayers = g_peakPlayerCount = 1;
    // With each link at -1, player 0 is the only one in the list.
    for (int32_t &n : g_playerListNext)
        n = -1;
    // Console text is dropped during the loop, so that printing it does not count as level entry;
    // the sink is reset afterwards.
    osdSetEchoSink([](const char *) {});
    for (auto _ : state)
    {
        // The map name and the level are set before each entry, so a pass does not depend on what
        // the previous one left in them.
        snprintf(g_bootMapName, sizeof(g_bootMapName), "/sample8.map");
        g_settings.menuEpisode = g_settings.episode = 0;
        g_settings.menuLevel = g_settings.level = 7;
        if (Game_EnterLevel(PLAYERMODE_GAME) != 0)
        {
            state.SkipWithError("the level did not load");
            break;
        }
    }
    osdSetEchoSink(nullptr);
    unlink((dir + "/sample8.map").c_str());
    rmdir(dir.c_str());
}

} // namespace

BENCHMARK(levelEntry)->Name("level_entry/sample8")->Unit(benchmark::kMillisecond);
BENCHMARK(checksumOurs)->Name("checksum/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(checksumReference)->Name("checksum/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
