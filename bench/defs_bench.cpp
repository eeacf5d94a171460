// JSON parse speed of our library against nlohmann/json on one generated document, and a long .def load.
#include "cache1d.h"
#include "defs.h"
#include "json.h"
#include "osd.h"
#include "tiles.h"
#include "util.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

namespace
{

// About 2 MB of objects, arrays, numbers and strings with escapes.
const std::string &document()
{
    // The lambda runs on the first call only, and callers fetch the text before their loop, so
    // building it is not timed.
    static std::string text = []
    {
        std::mt19937 rng(7);
        std::string s = "[";
        // Stops after the first object that takes the text past 2 MB, so the length does not
        // depend on a fixed object count.
        for (int i = 0; s.size() < 2 * 1024 * 1024; i++)
        {
            if (i)
                s += ",";
            // The doubled backslashes leave real JSON escapes in the text, so both parsers have to
            // decode them rather than copy the strings straight through.
            s += "{\"id\":" + std::to_string(rng() % 100000) + ",\"x\":" + std::to_string((rng() % 20000) / 7.0) +
                 ",\"name\":\"tile \\u00e9 " + std::to_string(rng()) + "\\n\",\"tags\":[true,false,null,\"a\\\"b\"]," +
                 "\"pos\":[" + std::to_string(rng() % 512) + "," + std::to_string(-(int)(rng() % 512)) + "]}";
        }
        return s + "]";
    }();
    return text;
}

void JsonParse_ours(benchmark::State &state)
{
    const std::string &text = document();
    JsonDocument *doc = jsonCreateDocument(4096, 65536, 0);
    for (auto _ : state)
    {
        JsonNode *root = jsonDecode(doc, text.c_str());
        benchmark::DoNotOptimize(root);
        // The one document serves all iterations, so it is emptied after each parse; root must not
        // be used past this point.
        jsonResetDocument(doc);
    }
    jsonFreeDocument(doc);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(JsonParse_ours)->Name("json_parse/ours");

void JsonParse_reference(benchmark::State &state)
{
    const std::string &text = document();
    for (auto _ : state)
    {
        // The tree is destroyed at the end of each iteration, so freeing it is part of the time,
        // as the reset is for our parser.
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(JsonParse_reference)->Name("json_parse/reference");

void quiet(const char *) {}

// 20,000 lines of tile, animation, palette-flag and texture keywords.
void DefsLoad(benchmark::State &state)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/thornvel-defs-bench-XXXXXX";
    std::string dir = mkdtemp(templ);
    std::string path = dir + "/long.def";
    FILE *f = fopen(path.c_str(), "w");
    // The five kinds of line take turns, giving 4,000 of each.
    for (int i = 0; i < 20000; i++)
        switch (i % 5)
        {
        case 0:
            fprintf(f, "dummytile %d 32 32\n", i % 30000);
            break;
        case 1:
            fprintf(f, "animtilerange %d %d 3 2\n", i % 30000, i % 30000 + 4);
            break;
        case 2:
            // The trailing comment makes the loader skip comments as well as read keywords.
            fprintf(f, "setuptile %d 64 64 0 0 // a comment\n", i % 30000);
            break;
        case 3:
            fprintf(f, "define NAME%d %d\n", i, i);
            break;
        default:
            fprintf(f, "texhitscanrange %d %d\n", i % 30000, i % 30000 + 2);
            break;
        }
    // Closing flushes the buffered lines, which must be on disk before the file is loaded.
    fclose(f);
    crc32MakeTables();
    osdSetEchoSink(quiet);
    loadpics("bench-none-%03i.art", 16 << 20);
    // Lets the loader find the file by its bare name in the temporary directory.
    searchPathAdd(dir.c_str(), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(defsLoadAll("long.def"));
    // Undone in this order because rmdir succeeds only on an empty directory. The function may be
    // called several times, and each call makes and removes its own directory.
    searchPathRemove(dir.c_str());
    unlink(path.c_str());
    rmdir(dir.c_str());
    osdSetEchoSink(nullptr);
}
BENCHMARK(DefsLoad)->Name("defs_load_20000_lines")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
