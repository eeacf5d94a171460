// thornvel-gl's process entry through a stand-in game shell: STRUX_NOFOG, __GL_THREADED_OPTIMIZATIONS, the key
// table, the signal handlers and the stdout redirection by STRUX_LOGSTDOUT.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A file that cannot be opened gives an empty string, so a log that was not written fails the
// comparison.
std::string readFile(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Sdl12Main, PreparesTheProcess)
{
    struct Case
    {
        const char *environment;
        const char *nofog, *threaded;
    } cases[] = {
        {"", "0", "1"},
        {"STRUX_NOFOG=12", "12", "1"},
        {"STRUX_NOFOG=-3x", "-3", "1"},
        {"STRUX_NOFOG=abc", "0", "1"},
        {"__GL_THREADED_OPTIMIZATIONS=0", "0", "0"}, // an existing value stays
    };
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/thornvel-gl-main-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.environment);
        // Otherwise a run that wrote no log could pass on the previous case's.
        std::filesystem::remove(dir / "stdout.txt");
        // The cd puts stdout.txt into the temporary directory. env -u first drops values inherited
        // from the caller, so the empty case really runs with both variables unset; the case's own
        // setting is applied after that.
        const std::string command = "cd " + dir.string() + " && env -u STRUX_NOFOG -u __GL_THREADED_OPTIMIZATIONS " +
                                    c.environment + " STRUX_LOGSTDOUT=true " PLATFORM_MAIN_PROBE " one two";
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[256];
        std::string out;
        // Reads to the end of the output before pclose waits for the child.
        while (fgets(buffer, sizeof(buffer), p))
            out += buffer;
        const int raw = pclose(p);
        // A run ended by a signal counts as -1, which cannot be mistaken for 7.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 7) << "main returns what app_main returns";
        EXPECT_EQ(out, "") << "stdout went to stdout.txt";
        EXPECT_EQ(readFile(dir / "stdout.txt"), std::string("argc 3 one two\nr_nofog ") + c.nofog +
                                                    "\n__GL_THREADED_OPTIMIZATIONS " + c.threaded +
                                                    "\nkey a 0x1e\nhandlers 4\n");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
