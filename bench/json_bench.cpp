// JSON decode, late refusal and delete of 1, 8 and 50 MiB documents against Python's json module on the same files.
#include "json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

// Times one operation per line, in seconds; the text is read before any clock starts.
const char *pythonTimer = R"(
import json, sys, time
op, path, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path, encoding="utf-8") as f:
    text = f.read()
for _ in range(reps):
    if op == "decode":
        t = time.perf_counter()
        value = json.loads(text)
        t = time.perf_counter() - t
        del value
    elif op == "refuse":
        t = time.perf_counter()
        try:
            json.loads(text)
            sys.exit("the late-refusal file was accepted")
        except ValueError:
            pass
        t = time.perf_counter() - t
    else:
        value = json.loads(text)
        t = time.perf_counter()
        del value
        t = time.perf_counter() - t
    print(t, flush=True)
)";

// The files live in one temporary folder, removed when the benchmark ends.
struct Files
{
    std::string dir;
    // Filled by text() only once both files of a size are written, so its keys also tell the
    // destructor which files to remove.
    std::map<int, std::string> texts; // by size in MiB: the valid document
    Files()
    {
        const char *tmp = getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/thornvel-json-bench-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it gets a writable copy with its
        // own terminating zero.
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back(0);
        if (!mkdtemp(name.data()))
            abort();
        dir = name.data();
    }
    ~Files()
    {
        // The files go first because remove() deletes a folder only when it is empty.
        for (auto &[mib, text] : texts)
        {
            remove(path(mib, false).c_str());
            remove(path(mib, true).c_str());
        }
        remove(dir.c_str());
    }
    std::string path(int mib, bool late) const
    {
        return dir + "/doc" + std::to_string(mib) + (late ? "-late.json" : ".json");
    }
};

// Built on the first call, so the folder appears only once a document is needed, and destroyed at
// normal program exit.
Files &files()
{
    static Files f;
    return f;
}

// Appends a quoted JSON string. The length counts bytes of source text, not decoded characters,
// and pieces are added whole, so no escape or UTF-8 sequence is cut. The longest piece has 12
// bytes, so the string can run up to 11 over.
void appendString(std::string &s, std::mt19937 &rng, size_t length)
{
    static const char *pieces[] = {"tile",         " ",      "\\n", "\\\"", "\\u00e9", "\xc3\xa9", "\\ud83d\\ude00",
                                   "\xe2\x82\xac", "sector", "\\t", "wall", "/",       "\\\\"};
    s += '"';
    size_t start = s.size();
    while (s.size() - start < length)
        s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    s += '"';
}

// Records of objects, arrays, numbers, literals and strings with escapes; now and then a string longer than a
// string chunk, so that chunks with room left over stand behind the newest one.
std::string makeDocument(size_t size)
{
    // The fixed seed gives every run of one build the same text.
    std::mt19937 rng(1234);
    std::string s = "[";
    // The loop overshoots by at most one record, whose long string stays near 12 KiB, so the spare
    // 64 KiB spares the string a regrowth.
    s.reserve(size + 65536);
    for (int i = 0; s.size() < size; i++)
    {
        if (i)
            s += ",\n";
        // The remainder is unsigned, so it is cast to int before the subtraction, which would
        // otherwise wrap: 5 becomes -99995. The exponent runs from -10 to 9.
        s += "{\"id\":" + std::to_string(rng() % 1000000) + ",\"x\":" + std::to_string((int)(rng() % 200000) - 100000) +
             "." + std::to_string(rng() % 1000) + "e" + std::to_string((int)(rng() % 20) - 10) + ",\"name\":";
        appendString(s, rng, 4 + rng() % 40);
        s += ",\"flags\":[true,false,null],\"pos\":[";
        for (int k = 0; k < 4; k++)
            s += (k ? "," : "") + std::to_string((int)(rng() % 65536) - 32768);
        s += "],\"sub\":{\"a\":[],\"b\":{},\"c\":[[1,2],[3,[4,{\"d\":\"e\"}]]]}";
        if (rng() % 200 == 0)
        {
            s += ",\"long\":";
            appendString(s, rng, 4096 + rng() % 8192);
        }
        s += "}";
    }
    return s + "]";
}

// Returns the cached document, or makes it and writes both its files on the first request for a
// size. Map entries do not move, so the reference stays valid when other sizes are added.
const std::string &text(int mib)
{
    Files &f = files();
    auto it = f.texts.find(mib);
    if (it != f.texts.end())
        return it->second;
    std::string t = makeDocument((size_t)mib << 20);
    for (bool late : {false, true})
    {
        FILE *out = fopen(f.path(mib, late).c_str(), "wb");
        // The late file is the whole valid array plus " x", so a parser meets the error only after
        // the last record. fclose is checked too, because buffered data may fail to reach the disk
        // only then.
        if (!out || fwrite(t.data(), 1, t.size(), out) != t.size() || (late && fputs(" x", out) < 0) || fclose(out))
            abort();
    }
    return f.texts.emplace(mib, std::move(t)).first->second;
}

// The in-memory twin of the "-late" file; the suffix must match the one text() writes, or the two
// sides would refuse different input.
const std::string &lateText(int mib)
{
    static std::map<int, std::string> late;
    auto it = late.find(mib);
    if (it == late.end())
        it = late.emplace(mib, text(mib) + " x").first;
    return it->second;
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The values index opNames and bound the loop in registerAll, so order and names must change
// together.
enum Op
{
    Decode,
    Refuse,
    Delete
};

// Each iteration gets a fresh document. Creating and freeing it, and the decode that Delete needs
// first, stay outside the clock.
void ours(benchmark::State &state, Op op, int mib)
{
    const std::string &valid = text(mib);
    const std::string &input = op == Refuse ? lateText(mib) : valid;
    for (auto _ : state)
    {
        JsonDocument *doc = jsonCreateDocument(0, 0, 0);
        JsonNode *root = nullptr;
        if (op == Delete)
            root = jsonDecode(doc, input.c_str());
        auto start = std::chrono::steady_clock::now();
        if (op == Delete)
            jsonDeleteNode(doc, root);
        else
            root = jsonDecode(doc, input.c_str());
        double seconds = since(start);
        // Decode and Delete must have got a root; Refuse must have got null.
        if ((root != nullptr) != (op != Refuse))
            state.SkipWithError("the document was not decoded as expected");
        state.SetIterationTime(seconds);
        jsonFreeDocument(doc);
    }
}

// One Python process times all repetitions up front; the benchmark loop then only reports those
// times, so interpreter start and file reading are not counted.
void reference(benchmark::State &state, Op op, int mib)
{
    // Called for its side effect: the file must exist before Python opens it.
    text(mib);
    // The shell gets the script inside single quotes, so pythonTimer must not contain one.
    std::string command = std::string("/usr/bin/python3 -c '") + pythonTimer + "' " +
                          (op == Decode   ? "decode"
                           : op == Refuse ? "refuse"
                                          : "delete") +
                          " '" + files().path(mib, op == Refuse) + "' " + std::to_string(state.max_iterations);
    FILE *p = popen(command.c_str(), "r");
    std::vector<double> times;
    double t;
    while (p && fscanf(p, "%lf", &t) == 1)
        times.push_back(t);
    // Python leaves with a non-zero status when it accepts the late file, which pclose reports.
    // The count check keeps times[i++] in range below.
    if (!p || pclose(p) != 0 || times.size() != (size_t)state.max_iterations)
    {
        state.SkipWithError("/usr/bin/python3 did not time the file");
        for (auto _ : state)
            ;
        return;
    }
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(times[i++]);
}

const int sizes[] = {1, 8, 50};
const char *opNames[] = {"decode", "refuse_late", "delete"};

int registerAll()
{
    for (int op = Decode; op <= Delete; op++)
        for (int mib : sizes)
        {
            std::string name = std::string("json_") + opNames[op] + "_" + std::to_string(mib) + "MiB";
            // The fixed count also reaches Python as its repetition count, through max_iterations.
            int reps = mib == 1 ? 20 : mib == 8 ? 5 : 3;
            // Manual time is needed because an iteration also does work that must not count.
            benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, (Op)op, mib)
                ->UseManualTime()
                ->Iterations(reps)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/reference").c_str(), reference, (Op)op, mib)
                ->UseManualTime()
                ->Iterations(reps)
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}
// The initializer runs registerAll before main, so the benchmarks are known when the library
// starts.
int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
