// Process entry and system services: version check, processor identification, fatal signals, stdout
// redirection, folders, message boxes and start-up.
#include "platform_fixture.h"

#include "../strux/capture.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs the command through the shell and collects its stdout; stderr is not captured. Returns the
// exit status, or -1 when the pipe cannot be opened or the shell does not exit normally. It sits
// outside the unnamed namespace, so it has external linkage, unlike the helpers below.
int runCommand(const std::string &command, std::string *output)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[4096];
    size_t n;
    // The pipe is read to its end even when output is null: a command with more to say than the
    // pipe holds would otherwise stall. Appending by count keeps embedded zero bytes.
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        if (output)
            output->append(buffer, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace
{

namespace fs = std::filesystem;

// Returns an empty folder for one test. Whatever an earlier run or case left there is deleted
// first, so checks such as fs::exists and fs::is_empty judge the current run only. Two tests must
// not use the same name at the same time.
fs::path scratchDir(const char *name)
{
    fs::path d = fs::path(THORNVEL_BINARY_DIR) / "tests" / "platform-scratch" / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// A file that cannot be opened reads as an empty string, so callers that must tell a missing file
// from an empty one check fs::exists as well.
std::string readFile(const fs::path &p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(SdlVersion, OlderThan205IsRefused)
{
    struct Case
    {
        // linked is the library found at run time, compiled the headers of the build. Only linked
        // decides the result: 2.0.5 passes although the headers are 2.0.6, and 2.0.4 fails with
        // the same headers. The 2.26.5 row shows that a higher minor number counts as newer.
        SDL_version linked, compiled;
        int result;
        const char *message;
    } cases[] = {
        {{2, 0, 6}, {2, 0, 6}, 0, "Initializing SDL 2.0.6\n"},
        {{2, 0, 5}, {2, 0, 6}, 0, "Initializing SDL 2.0.5 (built against SDL version 2.0.6)\n"},
        {{2, 26, 5}, {2, 0, 6}, 0, "Initializing SDL 2.26.5 (built against SDL version 2.0.6)\n"},
        {{2, 0, 4}, {2, 0, 6}, -1, "You need at least v2.0.5 of SDL to run this game\n"},
    };
    for (const Case &c : cases)
    {
        ConsoleCapture capture;
        EXPECT_EQ(sysCheckSdlVersionOf(&c.linked, &c.compiled), c.result)
            << "linked " << (int)c.linked.major << "." << (int)c.linked.minor << "." << (int)c.linked.patch;
        EXPECT_NE(capture.take().find(c.message), std::string::npos) << "expected the text " << c.message;
    }
}

// A processor described by its identification leaves.
std::map<uint32_t, std::array<uint32_t, 4>> fakeLeaves;
// Has the signature sysCpuVendorFrom expects and answers from fakeLeaves. The registers come in
// the order EAX, EBX, ECX, EDX; a leaf that was not described reads as four zeros.
void fakeCpuid(uint32_t leaf, uint32_t regs[4])
{
    auto it = fakeLeaves.find(leaf);
    for (int i = 0; i < 4; i++)
        regs[i] = it == fakeLeaves.end() ? 0 : it->second[i];
}

// Starts a new processor description, so it must come before setBrand and before any other leaf is
// stored: the clear would drop them.
void setVendor(const char text[13], uint32_t highestExtended)
{
    fakeLeaves.clear();
    uint32_t b, d, c;
    // CPUID spreads the twelve vendor letters over EBX, EDX, ECX in that order. "GenuineIntel"
    // gives b "Genu", d "ineI" and c "ntel", while the array below is stored as EAX, EBX, ECX,
    // EDX.
    memcpy(&b, text, 4);
    memcpy(&d, text + 4, 4);
    memcpy(&c, text + 8, 4);
    fakeLeaves[0] = {1, b, c, d};
    // EAX of this leaf is the highest extended leaf the processor claims to have. The test varies
    // it to make the brand and counter leaves out of range even though they are filled in.
    fakeLeaves[0x80000000u] = {highestExtended, 0, 0, 0};
}

// The 48 brand characters fill three leaves of 16 bytes each, 0x80000002 to 0x80000004; the
// terminator at index 48 is not stored.
void setBrand(const char brand[49])
{
    for (uint32_t leaf = 0; leaf < 3; leaf++)
    {
        std::array<uint32_t, 4> r;
        memcpy(r.data(), brand + leaf * 16, 16);
        fakeLeaves[0x80000002u + leaf] = r;
    }
}

TEST(CpuVendor, VendorBrandAndInvariantCounter)
{
    // The two leading spaces survive into the expected line, which is why three spaces follow
    // "CPU:" there; only the padding at the end is trimmed.
    char brand[49] = {};
    snprintf(brand, sizeof(brand), "%-48s", "  Fancy(R) CPU 9000 @ 3.00GHz"); // padded with spaces
    struct Case
    {
        const char *vendor;
        uint32_t highest;
        // EDX of leaf 0x80000007, where bit 8 announces the invariant counter. The third row sets
        // the bit but stops at leaf 0x80000004, so flags must stay 0; the second reaches the leaf
        // with the bit clear. Only the first row has both and gets flag 1.
        uint32_t invariantEdx;
        uint32_t code;
        const char *line; // null: no brand line
        uint8_t flags;
    } cases[] = {
        {"GenuineIntel", 0x80000008u, 1u << 8, CPU_VENDOR_INTEL, "CPU:   Fancy(R) CPU 9000 @ 3.00GHz\n", 1},
        {"AuthenticAMD", 0x80000007u, 0, CPU_VENDOR_AMD, "CPU:   Fancy(R) CPU 9000 @ 3.00GHz\n", 0},
        {"AuthenticAMD", 0x80000004u, 1u << 8, CPU_VENDOR_AMD, "CPU:   Fancy(R) CPU 9000 @ 3.00GHz\n", 0},
        {"GenuineIotel", 0x80000001u, 1u << 8, CPU_VENDOR_OTHER, nullptr, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.vendor);
        setVendor(c.vendor, c.highest);
        setBrand(brand);
        // Stored after setVendor, which empties the map.
        fakeLeaves[0x80000007u] = {0, 0, 0, c.invariantEdx};
        ConsoleCapture capture;
        CpuInfo info;
        sysCpuVendorFrom(fakeCpuid, &info);
        std::string text = capture.take();
        EXPECT_EQ(info.vendor, c.code);
        EXPECT_STREQ(info.vendorText, c.vendor);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(text, c.line ? c.line : "") << "the brand line ends with its last letter or digit; none below "
                                                 "extended leaf 0x80000004";
    }
}

// Asks the real processor instead of the fake one. The vendor's name differs between machines, so
// only its length is checked; on other architectures the body is empty and the test passes.
TEST(CpuVendor, ThisProcessor)
{
#if defined(__x86_64__)
    ConsoleCapture capture;
    sysCpuVendor();
    EXPECT_EQ(strlen(sysCpuInfo.vendorText), 12u);
#endif
}

// Runs fn in a child process with the working directory dir; returns the exit status.
template <typename Fn> int inChild(const fs::path &dir, Fn fn)
{
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        // Files that fn names without a path land in dir. Status 99 is kept for a failed chdir,
        // apart from the small codes the tests use.
        if (chdir(dir.c_str()) != 0)
            _exit(99);
        fn();
        fflush(stdout);
        // _exit skips the exit handlers and static destructors copied from the parent, and keeps
        // the child from returning into the test runner. fn may also leave early with a status of
        // its own.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RedirectStdout, OnlyTheWordTrueInAnyCase)
{
    struct Case
    {
        const char *value; // null: unset
        bool redirected;
    } cases[] = {
        {"true", true}, {"TRUE", true}, {"TrUe", true}, {"1", false}, {"yes", false}, {"", false}, {nullptr, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Made anew for each case, or the stdout.txt of a redirected case would still be there
        // when the next one expects none.
        fs::path dir = scratchDir("redirect");
        // The redirection and the environment change stay in the child, so the test runner keeps
        // its own stdout.
        int status = inChild(dir,
                             [&]
                             {
                                 if (c.value)
                                     setenv("QUILLON_LOGSTDOUT", c.value, 1);
                                 else
                                     unsetenv("QUILLON_LOGSTDOUT");
                                 sysRedirectStdout();
                                 printf("to stdout\n");
                                 fprintf(stderr, "to stderr\n");
                                 // Unbuffered: both lines are in the file before anything is flushed.
                                 std::string now = readFile("stdout.txt");
                                 // A failed expectation in the child would not reach the parent's
                                 // results, so the child reports through its exit status.
                                 if (c.redirected && now != "to stdout\nto stderr\n")
                                     _exit(3);
                             });
        EXPECT_EQ(status, 0) << "stdout.txt should hold both lines at once, unbuffered";
        EXPECT_EQ(fs::exists(dir / "stdout.txt"), c.redirected);
        if (c.redirected)
        {
            EXPECT_EQ(readFile(dir / "stdout.txt"), "to stdout\nto stderr\n");
        }
    }
}

// EXPECT_EXIT runs the statement in a process of its own and matches its stderr. Exit code 1 means
// the handler ended the process itself; a process killed by the signal would not satisfy
// ExitedWithCode.
TEST(FatalSignal, BacktraceOnStderrAndStatusOne)
{
    for (int s : {SIGSEGV, SIGILL, SIGABRT, SIGFPE})
    {
        SCOPED_TRACE(s);
        EXPECT_EXIT(
            {
                sysInstallSignalHandlers();
                raise(s);
            },
            ::testing::ExitedWithCode(1), "Fatal signal caught; backtrace:");
    }
}

TEST(FatalSignal, HandlerStaysClearOfTheQuitPath)
{
    // The handler must neither save the configuration nor write any file: run it in an empty folder and
    // look for anything it left there.
    fs::path dir = scratchDir("signal");
    int status = inChild(dir,
                         []
                         {
                             sysInstallSignalHandlers();
                             // Sends the expected backtrace to /dev/null to keep it out of the
                             // test output. If the handler returned, inChild would end with 0, so
                             // the status of 1 below also shows that the handler ran and exited.
                             int fd = open("/dev/null", O_WRONLY);
                             dup2(fd, STDERR_FILENO);
                             raise(SIGSEGV);
                         });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(fs::is_empty(dir)) << "the fatal-signal path wrote a file";
}

struct EnvCase
{
    std::map<std::string, std::string> set; // "" value: unset
    // The folder query under test. Its argument is user: 1 asks for the user's own folder, 0 for
    // the system-wide one. The returned string is the caller's to free.
    char *(*query)(int);
    int user;
    const char *expected; // null: no folder
};

TEST(Folders, XdgFoldersStandInForTheApplicationFolders)
{
    // An absolute path in the variable wins and an unset one gives the default. Relative paths are
    // passed over: "relative/data" falls back to the folder under HOME, and
    // "rel:/opt/share:/usr/share" yields its first absolute entry, /opt/share.
    const EnvCase cases[] = {
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}}, sysApplicationsDirectory, 1, "/home/ann/.local/share"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}}, sysApplicationsDirectory, 1, "/data"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative/data"}},
         sysApplicationsDirectory,
         1,
         "/home/ann/.local/share"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}}, sysApplicationSupportDirectory, 1, "/home/ann/.config"},
        {{{"XDG_CONFIG_HOME", "/cfg"}}, sysApplicationSupportDirectory, 1, "/cfg"},
        {{{"XDG_DATA_DIRS", ""}}, sysApplicationsDirectory, 0, "/usr/local/share"},
        {{{"XDG_DATA_DIRS", "rel:/opt/share:/usr/share"}}, sysApplicationsDirectory, 0, "/opt/share"},
        {{{"XDG_CONFIG_DIRS", ""}}, sysApplicationSupportDirectory, 0, "/etc/xdg"},
        {{{"XDG_CONFIG_DIRS", "/etc/site-xdg"}}, sysApplicationSupportDirectory, 0, "/etc/site-xdg"},
    };
    for (const EnvCase &c : cases)
    {
        std::map<std::string, std::string> saved;
        for (const auto &[k, v] : c.set)
        {
            const char *old = getenv(k.c_str());
            // Copied before the variable changes, since setenv may invalidate the pointer from
            // getenv. An empty string stands for unset, both here and when the values are put
            // back, so one row cannot influence the next.
            saved[k] = old ? old : "";
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        char *p = c.query(c.user);
        EXPECT_STREQ(p, c.expected);
        free(p);
        for (const auto &[k, v] : saved)
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
    }
}

TEST(Folders, HomeAndResources)
{
    const char *old = getenv("HOME");
    std::string saved = old ? old : "";
    setenv("HOME", "/home/bob", 1);
    char *home = sysHomeDirectory();
    EXPECT_STREQ(home, "/home/bob");
    free(home);
    // Without HOME the folder depends on the account running the test, so only its presence is
    // checked.
    unsetenv("HOME");
    home = sysHomeDirectory(); // from the password database then
    EXPECT_NE(home, nullptr);
    free(home);
    if (!saved.empty())
        setenv("HOME", saved.c_str(), 1);

    char *resources = sysBundleResourcesDirectory();
    ASSERT_NE(resources, nullptr);
    // Both sides are made canonical so that symbolic links or a trailing slash make no difference.
    // The null check above has to stop the test first, as a path cannot be built from null.
    EXPECT_EQ(fs::canonical(resources), fs::canonical(fs::path(THORNVEL_BINARY_DIR) / "tests"))
        << "the resources are the executable's folder";
    free(resources);
}

TEST(MessageBox, HeadlessRunsNeverBlock)
{
    platformStart();
    EXPECT_EQ(sysHasMessageDisplay(), 0) << "the dummy driver is no display";
    ::testing::internal::CaptureStderr();
    // With no display the message goes to stderr as "title: text" and a newline, and the call
    // returns at once instead of waiting for a click.
    EXPECT_EQ(sysShowMessage("Fatal Error", "code %d", 42), 0);
    EXPECT_EQ(sysAskYesNo("Question", "%s?", "Overwrite"), 0) << "no display answers No";
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Fatal Error: code 42\n"), std::string::npos);
    EXPECT_NE(err.find("Question: Overwrite?\n"), std::string::npos);

    ::testing::internal::CaptureStderr();
    std::string longText(5000, 'x');
    sysShowMessage("T", "%s", longText.c_str());
    err = ::testing::internal::GetCapturedStderr();
    // The limit covers the formatted text alone: the title, the colon and the newline are added
    // outside the 2047 characters.
    EXPECT_EQ(err, "T: " + std::string(2047, 'x') + "\n") << "the text is cut to 2047 characters";
}

// The counterpart of WithoutVideoTheRunIsNonInteractive: with a working driver the flag stays 0
// and the clock runs at 120 ticks a second.
TEST(InitSystem, StartsVideoAndTheClock)
{
    ConsoleCapture capture;
    platformStart();
    EXPECT_EQ(sysNonInteractive, 0);
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(timerTickRate(), 120);
}

// The start log names the driver in use, not the first one SDL was built with.
TEST(InitSystem, SaysWhichVideoDriverItUses)
{
    fs::path dir = scratchDir("videodriver");
    int status = inChild(dir,
                         []
                         {
                             // SDL picks its driver when the video subsystem starts. One inherited
                             // from the parent must be shut down first, or the variable set next
                             // would have no effect.
                             SDL_QuitSubSystem(SDL_INIT_VIDEO);
                             setenv("SDL_VIDEODRIVER", "dummy", 1);
                             ConsoleCapture capture;
                             if (initsystem() != 0)
                                 _exit(2);
                             if (capture.take().find("Using \"dummy\" video driver\n") == std::string::npos)
                                 _exit(3);
                         });
    EXPECT_EQ(status, 0) << "2: initsystem failed, 3: another driver named";
}

TEST(InitSystem, WithoutVideoTheRunIsNonInteractive)
{
    fs::path dir = scratchDir("noninteractive");
    int status = inChild(dir,
                         []
                         {
                             SDL_QuitSubSystem(SDL_INIT_VIDEO); // a parent that ran other tests may have started it
                             // No driver has this name, so starting video fails. initsystem must
                             // still return 0, because a run without video is allowed.
                             setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
                             ConsoleCapture capture;
                             if (initsystem() != 0)
                                 _exit(2);
                             std::string text = capture.take();
                             // Checked in two halves because SDL's own error text stands between
                             // the parentheses and may vary.
                             if (text.find("SDL initialization failed! (") == std::string::npos ||
                                 text.find(")\nNon-interactive mode enabled.  This is probably not what you want.\n") ==
                                     std::string::npos)
                                 _exit(3);
                             if (!sysNonInteractive)
                                 _exit(4);
                             // Cleared first, so that a count above zero could only come from the
                             // videoCollectModes call that follows.
                             videoModeCount = 0;
                             videoCollectModes();
                             if (videoModeCount != 0)
                                 _exit(5);
                             if (sysShowMessage("t", "x") != 0)
                                 _exit(6);
                         });
    EXPECT_EQ(status, 0) << "2: initsystem failed, 3: message, 4: flag, 5: mode list built, 6: message box";
}

TEST(ProcessEntry, MainPreparesTheProcessInOrder)
{
    fs::path dir = scratchDir("main");
    std::string out;
    // PLATFORM_MAIN_PROBE is a string literal joined to its neighbours by the compiler. The cd
    // puts stdout.txt in the scratch folder, and the two arguments plus the program name make the
    // argc of 3 expected below.
    int status = runCommand("cd " + dir.string() + " && QUILLON_LOGSTDOUT=true " PLATFORM_MAIN_PROBE " one two", &out);
    EXPECT_EQ(status, 7) << "main returns what app_main returns";
    EXPECT_EQ(out, "") << "stdout went to stdout.txt";
    EXPECT_EQ(readFile(dir / "stdout.txt"), "argc 3 one two\n"
                                            "SDL_NO_SIGNAL_HANDLERS 1\n"
                                            "SDL_VIDEO_HIGHDPI_DISABLED 1\n"
                                            "SDL_MOUSE_FOCUS_CLICKTHROUGH 0\n"
                                            "key A 0x1e\n"
                                            "handlers 4\n");
}

} // namespace
