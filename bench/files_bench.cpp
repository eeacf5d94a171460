// Our inflate against zlib's on the same streams (text, long matches, PNG rows), and tile-sized reads from a group file
// and a zip.
#include "cache1d.h"
#include "datawriter.h"
#include "inflate.h"
#include "zip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using datawriter::Bytes;

// Size of one read and the step between read offsets. The text holds a little over 2 MiB, so it
// has 2097152 / 4096 = 512 whole tiles.
constexpr int32_t kTile = 4096;

// Text-like data that deflates about as well as game scripts and maps do.
const Bytes &plainData()
{
    static Bytes data = []
    {
        // The fixed seed gives the same bytes in every run, so times from different runs are for
        // the same work.
        std::mt19937 rng(3);
        const char *words[] = {"sector ", "wall ", "sprite ", "tile ", "palette ", "\n", "lotag ", "0x1F ", "12 "};
        Bytes b;
        while (b.size() < 2 * 1024 * 1024)
        {
            const char *w = words[rng() % 9];
            b.insert(b.end(), w, w + strlen(w));
            // About one word in seven is followed by a random byte, which breaks up the matches
            // and puts literals into the stream.
            if (rng() % 7 == 0)
                b.push_back((uint8_t)rng());
        }
        return b;
    }();
    return data;
}

// Long matches: short patterns repeated hundreds of bytes, and copies of earlier stretches.
const Bytes &longMatchData()
{
    static Bytes data = []
    {
        std::mt19937 rng(4);
        Bytes b;
        for (int i = 0; i < 4096; i++)
            b.push_back((uint8_t)rng());
        while (b.size() < 2 * 1024 * 1024)
        {
            size_t length = 100 + rng() % 400;
            size_t distance = rng() % 2 ? 2 + rng() % 6 : 1 + rng() % 30000;
            size_t start = b.size() - distance;
            // Copies one byte at a time because source and destination may overlap: at distance 3,
            // the byte for k = 3 is the one pushed at k = 0, so three bytes repeat for the whole
            // length.
            for (size_t k = 0; k < length; k++)
                b.push_back(b[start + k]);
            b.push_back((uint8_t)rng());
        }
        return b;
    }();
    return data;
}

// Image data as PNG stores it: 640 x 480 RGB rows of a smooth picture with noise, each row Sub-filtered.
const Bytes &imageRowData()
{
    static Bytes data = []
    {
        std::mt19937 rng(5);
        Bytes b;
        for (int y = 0; y < 480; y++)
        {
            // Each row opens with its filter type, 1 for Sub, so a row takes 1 + 640 * 3 = 1921
            // bytes and the picture 922080.
            b.push_back(1);
            // Starts at zero on each row, since Sub treats the pixel left of the first one as 0.
            uint8_t left[3] = {};
            for (int x = 0; x < 640; x++)
                for (int c = 0; c < 3; c++)
                {
                    // The sum stays between 28 and 231 (128 - 100, and 128 + 100 + 3), so the cast
                    // to a byte never wraps.
                    uint8_t v = (uint8_t)(128 + 100 * std::sin(x * 0.01 * (c + 1) + y * 0.02) + rng() % 4);
                    // The difference is kept modulo 256: 100 after 103 is stored as 253, and
                    // adding 103 back gives 100 again.
                    b.push_back((uint8_t)(v - left[c]));
                    left[c] = v;
                }
        }
        return b;
    }();
    return data;
}

// Packs the input in a single call at level 9. The result is a bare deflate stream, the form a zip
// entry holds.
Bytes deflateRaw(const Bytes &in)
{
    // Window bits of -15 mean a 32 KB window with no zlib header or checksum around the data. The
    // inflate calls below must pass -15 too, or they would look for a header.
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for this stream's settings, so one Z_FINISH call has
    // room to end the stream. It has to come after deflateInit2, which fixes those settings.
    Bytes out(deflateBound(&z, in.size()));
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const Bytes &deflated()
{
    static Bytes packed = deflateRaw(plainData());
    return packed;
}

// 0 the text, 1 the long matches, 2 the image rows.
const Bytes &streamData(int which)
{
    return which == 0 ? plainData() : which == 1 ? longMatchData() : imageRowData();
}

const Bytes &streamPacked(int which)
{
    // All three streams are packed on the first call, in the order streamData numbers them. The
    // benchmarks fetch theirs before the timed loop, so packing is never measured.
    static Bytes packed[3] = {deflated(), deflateRaw(longMatchData()), deflateRaw(imageRowData())};
    return packed[which];
}

void inflateOurs(benchmark::State &state, int which)
{
    const Bytes &packed = streamPacked(which);
    Bytes out(streamData(which).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(inflateBuffer(packed.data(), packed.size(), out.data(), out.size()));
    // Counts unpacked bytes, as the reference does, so the two rates can be compared directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
}

void inflateReference(benchmark::State &state, int which)
{
    const Bytes &packed = streamPacked(which);
    Bytes out(streamData(which).size());
    for (auto _ : state)
    {
        // Setting up and ending the stream is part of every measured pass: a finished z_stream
        // cannot take the input again without a reset.
        z_stream z = {};
        inflateInit2(&z, -15);
        z.next_in = (Bytef *)packed.data();
        z.avail_in = (uInt)packed.size();
        z.next_out = out.data();
        z.avail_out = (uInt)out.size();
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
        inflateEnd(&z);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
}

// A one-entry zip of the given method, written by hand.
std::string writeZip(const std::string &path, const Bytes &data, bool deflate)
{
    // With deflate set, the body is always the packed plainData(), while the checksum and unpacked
    // size come from data. A caller asking for deflate must therefore pass plainData().
    const Bytes &body = deflate ? deflated() : data;
    uint32_t crc = (uint32_t)crc32(0, data.data(), (uInt)data.size());
    const std::string name = "entry.dat";
    Bytes z;
    // Writes the fields that the local header and the central record share; the central one only
    // has an extra version field in front. The local form is 30 bytes, so with the 9-byte name the
    // body starts at offset 39.
    auto header = [&](uint32_t signature, bool central)
    {
        datawriter::putLE32(z, signature);
        if (central)
            datawriter::putLE16(z, 20);
        datawriter::putLE16(z, 20);
        datawriter::putLE16(z, 0);
        // Method 8 is deflate and 0 is stored.
        datawriter::putLE16(z, deflate ? 8 : 0);
        datawriter::putLE32(z, 0);
        datawriter::putLE32(z, crc);
        datawriter::putLE32(z, (uint32_t)body.size());
        datawriter::putLE32(z, (uint32_t)data.size());
        datawriter::putLE16(z, (uint16_t)name.size());
        datawriter::putLE16(z, 0);
    };
    header(0x04034B50, false);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), body.begin(), body.end());
    // Taken before the central record is written, because the end record must give the offset
    // where the directory starts.
    uint32_t central = (uint32_t)z.size();
    header(0x02014B50, true);
    datawriter::putLE16(z, 0);
    datawriter::putLE16(z, 0);
    datawriter::putLE16(z, 0);
    datawriter::putLE32(z, 0);
    // Offset of the entry's local header: 0, as it is the first thing in the file.
    datawriter::putLE32(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    uint32_t centralSize = (uint32_t)z.size() - central;
    datawriter::putLE32(z, 0x06054B50);
    datawriter::putLE32(z, 0);
    // The entry count appears twice, for this disk and for the whole archive; both are 1.
    datawriter::putLE16(z, 1);
    datawriter::putLE16(z, 1);
    datawriter::putLE32(z, centralSize);
    datawriter::putLE32(z, central);
    datawriter::putLE16(z, 0);
    datawriter::writeFile(path, z);
    return path;
}

void zipEntryOurs(benchmark::State &state)
{
    // The process id in the name keeps two runs at the same time from writing over each other's
    // file.
    std::string path = writeZip("/tmp/thornvel-bench-deflate-" + std::to_string(getpid()) + ".zip", plainData(), true);
    archiveAdd(path.c_str());
    Bytes out(plainData().size());
    for (auto _ : state)
    {
        // Open, read and close are all timed, so each pass unpacks the entry from its beginning.
        archiveOpenEntry("entry.dat");
        benchmark::DoNotOptimize(archiveRead(out.data(), (int32_t)out.size()));
        archiveClose();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
    archiveFreeAll();
    unlink(path.c_str());
}

void zipEntryReference(benchmark::State &state)
{
    std::string path = writeZip("/tmp/thornvel-bench-deflate-" + std::to_string(getpid()) + ".zip", plainData(), true);
    Bytes out(plainData().size());
    Bytes in(deflated().size());
    for (auto _ : state)
    {
        // The same work: read the compressed bytes from the file and inflate them.
        int fd = open(path.c_str(), O_RDONLY);
        // Skips the 30-byte local header and the 9 letters of "entry.dat" to reach the compressed
        // bytes.
        benchmark::DoNotOptimize(pread(fd, in.data(), in.size(), 30 + 9));
        close(fd);
        z_stream z = {};
        inflateInit2(&z, -15);
        z.next_in = in.data();
        z.avail_in = (uInt)in.size();
        z.next_out = out.data();
        z.avail_out = (uInt)out.size();
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
        inflateEnd(&z);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
    unlink(path.c_str());
}

std::vector<int32_t> tileOffsets()
{
    std::mt19937 rng(11);
    std::vector<int32_t> v(256);
    // Picks a whole tile from 0 to 511, so the last possible read starts at 2093056 and ends at
    // 2097152, still inside the text. The fixed seed gives all four tile benchmarks the same
    // offsets.
    for (auto &x : v)
        x = (int32_t)(rng() % (plainData().size() / kTile)) * kTile;
    return v;
}

// Random tile-sized reads through a handle of the group-file system, against pread on the same file.
void tileReads(benchmark::State &state, bool fromZip, bool ours)
{
    std::string dir = "/tmp/thornvel-bench-tiles-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    std::string path;
    int64_t dataStart;
    if (fromZip)
    {
        path = writeZip(dir + "/tiles.zip", plainData(), false);
        // The entry is stored, not deflated, so a plain pread from here sees the same bytes as the
        // handle does.
        dataStart = 30 + 9;
    }
    else
    {
        path = dir + "/tiles.grp";
        datawriter::writeFile(path, datawriter::groupFileBytes({{"TILES000.ART", plainData()}}));
        dataStart = 32;
    }
    // Set to 1 only while the group is added; the open below runs with it back at 0.
    pathSearchMode = 1;
    groupFileAdd(path.c_str());
    pathSearchMode = 0;
    GroupHandle h = groupFileOpen(fromZip ? "entry.dat" : "TILES000.ART", 2);
    int fd = open(path.c_str(), O_RDONLY);
    std::vector<int32_t> offsets = tileOffsets();
    uint8_t tile[kTile];
    size_t i = 0;
    for (auto _ : state)
    {
        // The mask walks the 256 offsets round and round, so the list's length must stay a power
        // of two that matches it.
        int32_t at = offsets[i++ & 255];
        if (ours)
        {
            // The handle keeps a position, so each read needs a seek first; pread on the other
            // side takes its offset in the same call.
            klseek(h, at, 0);
            benchmark::DoNotOptimize(kread(h, tile, kTile));
        }
        else
            benchmark::DoNotOptimize(pread(fd, tile, kTile, dataStart + at));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kTile);
    state.SetItemsProcessed((int64_t)state.iterations());
    close(fd);
    // The handle is closed before the group system goes down, and the file is removed before its
    // folder because rmdir only takes an empty one.
    groupFileClose(h);
    groupFilesShutdown();
    archiveFreeAll();
    unlink(path.c_str());
    rmdir(dir.c_str());
}

void tilesGroupOurs(benchmark::State &s)
{
    tileReads(s, false, true);
}
void tilesGroupReference(benchmark::State &s)
{
    tileReads(s, false, false);
}
void tilesZipOurs(benchmark::State &s)
{
    tileReads(s, true, true);
}
void tilesZipReference(benchmark::State &s)
{
    tileReads(s, true, false);
}

} // namespace

// The last argument of each capture is the stream number for streamData. Names that share the part
// before the slash form a pair to compare.
BENCHMARK_CAPTURE(inflateOurs, text, 0)->Name("inflate_2MB/ours");
BENCHMARK_CAPTURE(inflateReference, text, 0)->Name("inflate_2MB/reference");
BENCHMARK_CAPTURE(inflateOurs, longmatch, 1)->Name("inflate_longmatch/ours");
BENCHMARK_CAPTURE(inflateReference, longmatch, 1)->Name("inflate_longmatch/reference");
BENCHMARK_CAPTURE(inflateOurs, png, 2)->Name("inflate_pngrows/ours");
BENCHMARK_CAPTURE(inflateReference, png, 2)->Name("inflate_pngrows/reference");
BENCHMARK(zipEntryOurs)->Name("zip_deflated_entry/ours");
BENCHMARK(zipEntryReference)->Name("zip_deflated_entry/reference");
BENCHMARK(tilesGroupOurs)->Name("tile_reads_group/ours");
BENCHMARK(tilesGroupReference)->Name("tile_reads_group/reference");
BENCHMARK(tilesZipOurs)->Name("tile_reads_zip/ours");
BENCHMARK(tilesZipReference)->Name("tile_reads_zip/reference");

BENCHMARK_MAIN();
