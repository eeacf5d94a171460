// Compile time of generated CON scripts: 10,000 lines of actors, states and records, and a script whose code
// outgrows the first 1,048,576 words (one doubling with its relocation pass).
#include "concompile.h"
#include "conpriv.h"
#include "conscript.h"

#include "osd.h"
#include "util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

// Generates two script texts in memory and times Con_CompileFromText on each. Both benchmarks go
// through compile(), which does the one-time setup, restores the starting script size before every
// pass and reports the words produced. The texts are built once and handed over by reference,
// outside the timed loop.
void quiet(const char *) {}

void setUp()
{
    // A benchmark function can be called several times while the library settles on an iteration
    // count, so the setup is guarded.
    static bool done = false;
    if (done)
        return;
    done = true;
    crc32MakeTables();
    osdSetEchoSink(quiet);
    osdExecuteLine("osdlogcutoff 0");
}

// Defines, records, states and actors in the proportions of a game script, 10,000 lines.
const std::string &tenThousandLines()
{
    static std::string text = []
    {
        std::string s;
        int lines = 0;
        // 500 rounds of four lines make the first 2,000 lines. They come first so that the names
        // used by the actors below are already defined.
        for (int i = 0; i < 500; i++, lines += 4)
            s += "define TILE" + std::to_string(i) + " " + std::to_string(1000 + i) + "\naction WALK" +
                 std::to_string(i) + " 0 4 5 1 12\nmove RUN" + std::to_string(i) + " 120 -20\nai HUNT" +
                 std::to_string(i) + " WALK" + std::to_string(i) + " RUN" + std::to_string(i) + " 4\n";
        for (int i = 0; lines < 10000; i++)
        {
            // The remaining 8,000 lines hold 1,000 actors, so the remainder makes each of the 500
            // tiles appear twice.
            const std::string n = std::to_string(i % 500);
            s += "actor TILE" + n + " 100 WALK" + n + " RUN" + n +
                 "\n"
                 "  ifdead { killit } else ifpdistl 4096\n"
                 "  {\n"
                 "    ifcount 30 { ai HUNT" +
                 n +
                 " resetcount }\n"
                 "    ifrnd 16 sound 3 else ifp 1 4 spawn TILE" +
                 n +
                 "\n"
                 "  }\n"
                 "  hitradius 1024 10 20 30 40\n"
                 "enda\n";
            // Must match the number of newlines in the text above, or the total would miss 10,000.
            lines += 8;
        }
        return s;
    }();
    return text;
}

// One actor whose commands need about 1.2 million words.
const std::string &pastOneMillionWords()
{
    static std::string text = []
    {
        std::string s = "actor 5\n";
        // One command word and five numbers are six words a line, so 200,000 lines need 1,200,000.
        for (int i = 0; i < 200000; i++)
            s += "hitradius 1 2 3 4 5\n";
        return s + "enda\n";
    }();
    return text;
}

void compile(benchmark::State &state, const std::string &text)
{
    setUp();
    for (auto _ : state)
    {
        // Put back each time, so that a pass which enlarged the script does not spare the next one
        // the growth being measured.
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        if (Con_CompileFromText("BENCH.CON", text.data(), (int32_t)text.size()) != 0)
        {
            state.SkipWithError("the script did not compile");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["words"] = (double)g_scriptPtr;
}

void Compile10000Lines(benchmark::State &state)
{
    compile(state, tenThousandLines());
}
BENCHMARK(Compile10000Lines)->Name("con_compile_10000_lines")->Unit(benchmark::kMillisecond);

void CompilePastOneMillionWords(benchmark::State &state)
{
    compile(state, pastOneMillionWords());
}
BENCHMARK(CompilePastOneMillionWords)->Name("con_compile_past_1048576_words")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
