// The real thornvel as a network server on loopback (a free port each, dummy SDL drivers) against our own peer
// process: joins, leaves, a full server, refusals, hostile packets, a replayed and a repeated hello, idle
// connections, a client forging the others' control packets; the password never shows in the process list.
#include "shell_fixture.h"

#include "samplelabels.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A UDP port nobody holds right now.
uint16_t freePort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr *)&a, sizeof(a));
    socklen_t n = sizeof(a);
    getsockname(s, (sockaddr *)&a, &n);
    close(s);
    return ntohs(a.sin_port);
}

// The program on the GT sample set in a folder of its own, ended when the value goes.
struct Program
{
    ShellTree tree;
    pid_t pid = -1;

    explicit Program(std::vector<std::string> arguments)
    {
        std::vector<datawriter::NamedFile> files = datawriter::sampleSetFiles(datawriter::GameKind::Gt);
        const datawriter::Bytes group = datawriter::groupFileBytes(files);
        const std::string name = datawriter::sampleSetGroupName(datawriter::GameKind::Gt);
        tree.write("set/" + name, group);
        tree.write("set/" + name.substr(0, name.size() - 4) + ".grpinfo",
                   datawriter::sampleGrpinfoText(datawriter::GameKind::Gt, group));
        const std::string dir = tree.path("set"), home = tree.root;
        std::vector<char *> argv = {(char *)"thornvel", (char *)"-usecwd"};
        for (std::string &a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0)
        {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            setenv("HOME", home.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            freopen("out.txt", "w", stdout);
            freopen("err.txt", "w", stderr);
            execv(THORNVEL_BINARY_DIR "/thornvel", argv.data());
            _exit(127);
        }
    }
    ~Program() { end(); }
    void end()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    std::string commandLine() const
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char &c : text)
            c = c ? c : ' ';
        return text;
    }
};

std::vector<std::string> serverArguments(uint16_t port, const char *password, bool started)
{
    std::vector<std::string> a = {"-server", "-port", std::to_string(port), "-password", password};
    if (started)
        a.insert(a.end(), {"-map", "sample7.map"});
    return a;
}

struct Server : Program
{
    uint16_t port;
    Server(const char *password, bool started = false, uint16_t p = freePort())
        : Program(serverArguments(p, password, started)), port(p)
    {
    }
};

std::string runPeer(const Server &server, const char *password, const char *scene)
{
    const std::string command =
        THORNVEL_BINARY_DIR "/tools/thornvel-netpeer " + std::to_string(server.port) + " '" + password + "' " + scene;
    std::string out;
    if (FILE *p = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), p))
            out += buffer;
        pclose(p);
    }
    return out;
}

TEST(NetProcess, EachSceneOfOurPeerHearsWhatTheServerMustSay)
{
    struct Case
    {
        const char *scene;
        const char *heard;
    };
    const Case cases[] = {
        {"join", "a info 2 2 2 1\na slot 1\na info 3 3 3 2\na left 2 2 2 3\n"
                 "b info 3 3 3 2\nb slot 2\nb reason 0\n"},
        {"full", "c16 reason 6\n"},
        {"leave", "a left 2 3 3 4\na info 4 4 4 2\n"
                  "b info 3 3 3 2\nb slot 2\nb info 4 4 4 3\nb reason 0\n"
                  "c left 2 3 3 4\nc info 4 4 4 2\n"
                  "d info 4 4 4 2\nd slot 2\n"},
        {"hostile", "a info 2 2 2 1\na slot 1\na info 3 3 3 2\nh reason 3\nc info 3 3 3 2\nc slot 2\n"},
        {"replay", "a info 2 2 2 1\na slot 1\nr reason 1\n"},
        {"twice", "a info 2 2 2 1\na slot 1\na info 3 3 3 2\nb info 3 3 3 2\nb slot 2\n"},
        {"refusals", "sub2 reason 3\nver1 reason 3\nbadpw reason 1\nok info 2 2 2 1\nok slot 1\n"},
        {"idle", "ok info 2 2 2 1\nok slot 1\n"},
        // Bob's forged claims, values and lengths reach nobody; his own options and line do.
        // A vote that fails on two noes of four players is cancelled naming the server; one that passes on two
        // yeses sends the in-game players' options and the new game to everyone.
        {"vote", "a control 12 length 13 last 0\na control 14 length 18 last 1\na control 14 length 18 last 2\na "
                 "control 14 length 18 last 3\na control 17 length 4 last 2\na control 17 length 4 last 2\na control "
                 "17 length 4 last 3\na control 19 length 2 last 0\nb control 12 length 13 last 0\nb control 14 length "
                 "18 last 1\nb control 14 length 18 last 2\nb control 14 length 18 last 3\nb control 17 length 4 last "
                 "3\nb control 18 length 13 last 0\nb control 18 length 13 last 0\nb control 19 length 2 last 0\nc "
                 "control 12 length 13 last 0\nc control 14 length 18 last 1\nc control 14 length 18 last 2\nc control "
                 "14 length 18 last 3\nc control 17 length 4 last 2\nc control 17 length 4 last 2\nc control 18 length "
                 "13 last 0\nc control 18 length 13 last 0\nc control 19 length 2 last 0\n"},
        {"forge", "a control 14 length 21 last 2\na control 15 length 15 last 2\nb control 18 length 13 last 0\n"},
        // The yes votes a new game needs: 2 of 3 and of 4 players, 3 of 5 (the caller's own among them).
        {"vote3", "a yes 2 started\n"},
        {"vote4", "a yes 2 started\n"},
        {"vote5", "a yes 2\na yes 3 started\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.scene);
        Server server("s3cret");
        EXPECT_EQ(c.heard, runPeer(server, "s3cret", c.scene));
        EXPECT_TRUE(server.running());
        if (std::string(c.scene) == "join")
        {
            const std::string line = server.commandLine();
            EXPECT_EQ(std::string::npos, line.find("s3cret")) << line;
            EXPECT_NE(std::string::npos, line.find("-password")) << line;
        }
    }
}

TEST(NetProcess, EmptyPasswordsOnBothSidesJoin)
{
    Server server("");
    EXPECT_EQ("a info 2 2 2 1\na slot 1\na info 3 3 3 2\na left 2 2 2 3\nb info 3 3 3 2\nb slot 2\nb reason 0\n",
              runPeer(server, "", "join"));
}

// A server whose own game runs refuses every joiner as started, before it looks at version or password.
TEST(NetProcess, AServerInAGameRefusesJoinersAsStarted)
{
    Server server("s3cret", true);
    EXPECT_EQ("sub2 reason 2\nver1 reason 2\nbadpw reason 2\nok reason 2\n", runPeer(server, "s3cret", "started"));
    EXPECT_TRUE(server.running());
}

// Our peer holds slot 1; the real program joins with the password, takes slot 2, and its end frees the slot.
TEST(NetProcess, TheProgramJoinsAServerWithThePasswordAndItsLeavingIsHeard)
{
    Server server("s3cret");
    const std::string command =
        THORNVEL_BINARY_DIR "/tools/thornvel-netpeer " + std::to_string(server.port) + " s3cret watch";
    FILE *peer = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, peer);
    char line[256];
    std::string heard;
    auto next = [&]
    {
        const char *got = fgets(line, sizeof(line), peer);
        heard += got ? got : "(end)\n";
    };
    next();
    ASSERT_EQ("a slot 1\n", heard);
    {
        Program client({"-connect", "127.0.0.1:" + std::to_string(server.port), "-password", "s3cret"});
        next();
        EXPECT_EQ("a slot 1\na info 3 3 3 2\n", heard);
    }
    next();
    pclose(peer);
    EXPECT_EQ("a slot 1\na info 3 3 3 2\na left 2 2 2 3\n", heard);
    EXPECT_TRUE(server.running());
}

} // namespace
