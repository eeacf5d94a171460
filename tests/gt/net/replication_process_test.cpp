// Real thornvel-gl programs on loopback (dummy SDL drivers): a server playing the sample level and clients bound
// to addresses of their own (the address is the client's id). Each logs a line per snapshot it filled (the server)
// or difference it applied (a client) with the hashes of its networked sprites; a client's line for snapshot n
// must match the server's. A client joins the running game, one is stalled and catches up, our own hostile peer
// sends every replication packet malformed, and the console's kick and kickban drop their client alone.
#include "shell_fixture.h"

#include "inputrecord.h"
#include "samplelabels.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

pid_t g_children[16];
volatile sig_atomic_t g_childCount = 0;
volatile sig_atomic_t g_timedOut = 0;

void endChildren(int)
{
    g_timedOut = 1;
    for (sig_atomic_t i = 0; i < g_childCount; i++)
        if (g_children[i] > 0)
            ::kill(g_children[i], SIGKILL);
}

std::vector<std::string> readLines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);)
        all.push_back(l);
    return all;
}

std::string tail(const std::string &path, size_t lines)
{
    const std::vector<std::string> all = readLines(path);
    std::string out;
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); i++)
        out += "    " + all[i] + "\n";
    return out;
}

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

// The server turns and fires now and then, so that projectiles come and go; clients walk about.
std::vector<InputRecord> script(int32_t machine)
{
    std::vector<InputRecord> out(2000);
    for (int32_t t = 0; t < (int32_t)out.size(); t++)
    {
        InputRecord &r = out[t];
        r = InputRecord{};
        if (machine == 0)
        {
            r.turning = t % 60 < 10 ? 8 << 16 : 0;
            r.bits = t % 25 < 3 ? 0x4u : 0;
        }
        else
        {
            r.velocityX = (int16_t)(t % 60 < 40 ? 900 : 0);
            r.turning = t % 90 < 30 ? (2 + machine) << 16 : 0;
        }
    }
    return out;
}

// One snapshot line: "snap|ack NUMBER COUNT IDENTITY FIELDS".
struct Line
{
    std::string kind;
    int32_t number = 0, count = 0;
    std::string identity, fields;
};

struct Machine
{
    ShellTree tree;
    pid_t pid = -1;
    std::string log;

    Machine(const std::vector<std::string> &arguments, int32_t index, int32_t tics,
            std::map<std::string, std::string> env)
    {
        std::vector<datawriter::NamedFile> files = datawriter::sampleSetFiles(datawriter::GameKind::Gt);
        const datawriter::Bytes group = datawriter::groupFileBytes(files);
        const std::string name = datawriter::sampleSetGroupName(datawriter::GameKind::Gt);
        tree.write("set/" + name, group);
        tree.write("set/" + name.substr(0, name.size() - 4) + ".grpinfo",
                   datawriter::sampleGrpinfoText(datawriter::GameKind::Gt, group));
        const std::vector<InputRecord> moves = script(index);
        tree.write("moves.in", datawriter::Bytes((const uint8_t *)moves.data(),
                                                 (const uint8_t *)moves.data() + moves.size() * sizeof(InputRecord)));
        log = tree.path("replication.log");
        env["THORNVEL_LOCKSTEP_INPUT"] = tree.path("moves.in");
        env["THORNVEL_LOCKSTEP_LOG"] = tree.path("tics.log");
        env["THORNVEL_LOCKSTEP_TICS"] = std::to_string(tics);
        env["THORNVEL_REPLICATION_LOG"] = log;
        const std::string dir = tree.path("set"), home = tree.root;
        // Line-buffered output: a kicked client stays in its menu, and the test reads what it printed.
        std::vector<std::string> args = {"stdbuf", "-oL", THORNVEL_BINARY_DIR "/thornvel-gl", "-usecwd"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid > 0 && g_childCount < 16)
        {
            g_children[g_childCount] = pid;
            g_childCount = g_childCount + 1;
        }
        if (pid == 0)
        {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            setenv("HOME", home.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            for (const auto &[k, v] : env)
                setenv(k.c_str(), v.c_str(), 1);
            freopen("out.txt", "w", stdout);
            freopen("err.txt", "w", stderr);
            execvp("stdbuf", argv.data());
            _exit(127);
        }
    }
    ~Machine() { kill(); }
    void kill()
    {
        if (pid > 0)
            ::kill(pid, SIGKILL);
        finish();
    }
    // Waits for the program to end by itself; its exit status, or -1.
    int finish()
    {
        int status = 0;
        int got = -1;
        while (pid > 0 && (got = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
        {
        }
        const bool ran = pid > 0 && got == pid;
        pid = -1;
        if (ran)
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus;
    }
    int exitStatus = -1;
    std::string report() const
    {
        return "  out.txt:\n" + tail(tree.path("set/out.txt"), 12) + "  err.txt:\n" +
               tail(tree.path("set/err.txt"), 6) + "  replication.log:\n" + tail(log, 3);
    }
    std::vector<Line> lines() const
    {
        std::vector<Line> out;
        for (const std::string &l : readLines(log))
        {
            std::istringstream in(l);
            Line x;
            if (in >> x.kind >> x.number >> x.count >> x.identity >> x.fields)
                out.push_back(x);
        }
        return out;
    }
    bool printed(const std::string &text) const
    {
        for (const std::string &l : readLines(tree.path("set/out.txt")))
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
};

struct Game
{
    uint16_t port = freePort();
    std::vector<std::unique_ptr<Machine>> machines;

    explicit Game(int32_t tics, std::map<std::string, std::string> env = {})
    {
        g_childCount = 0;
        g_timedOut = 0;
        signal(SIGALRM, endChildren);
        alarm(200);
        // The server starts its game alone; clients join the running game.
        env["THORNVEL_LOCKSTEP_PLAYERS"] = "1";
        machines.push_back(std::make_unique<Machine>(std::vector<std::string>{"-server", "-port", std::to_string(port)},
                                                     0, tics, env));
    }
    ~Game() { alarm(0); }
    Machine &client(const std::string &address, int32_t tics)
    {
        machines.push_back(std::make_unique<Machine>(
            std::vector<std::string>{"-connect", "127.0.0.1:" + std::to_string(port)}, (int32_t)machines.size(), tics,
            std::map<std::string, std::string>{{"THORNVEL_NET_BIND", address}}));
        return *machines.back();
    }
    Machine &server() { return *machines[0]; }
    // Waits for the condition while the programs run; false when they stopped or the alarm came.
    bool until(const std::function<bool()> &done)
    {
        while (!done())
        {
            if (g_timedOut)
                return false;
            usleep(20000);
        }
        return true;
    }
    std::string report() const
    {
        std::string text;
        for (size_t i = 0; i < machines.size(); i++)
            text += "machine " + std::to_string(i) + ":\n" + machines[i]->report();
        return text;
    }
};

size_t count(const Machine &m, const char *kind)
{
    size_t n = 0;
    for (const Line &l : m.lines())
        n += l.kind == kind;
    return n;
}

// Every difference a client applied left its networked sprites as the server's snapshot of that number.
void expectClientHoldsServerSnapshots(const Game &g, const Machine &client, size_t atLeast)
{
    std::map<int32_t, Line> snaps;
    for (const Line &l : g.machines[0]->lines())
        if (l.kind == "snap")
            snaps[l.number] = l;
    size_t acks = 0;
    for (const Line &l : client.lines())
    {
        if (l.kind != "ack")
            continue;
        acks++;
        ASSERT_TRUE(snaps.count(l.number)) << "snapshot " << l.number << "\n" << g.report();
        const Line &s = snaps[l.number];
        EXPECT_EQ(s.count, l.count) << "snapshot " << l.number;
        EXPECT_EQ(s.identity, l.identity) << "snapshot " << l.number;
        EXPECT_EQ(s.fields, l.fields) << "snapshot " << l.number;
    }
    EXPECT_GE(acks, atLeast) << g.report();
}

TEST(Replication, TwoClientsJoinTheRunningGameOneStalledAndHoldTheServersSprites)
{
    Game g(240);
    ASSERT_TRUE(g.until([&] { return readLines(g.server().tree.path("tics.log")).size() >= 30; })) << g.report();
    Machine &a = g.client("127.0.0.2", 120);
    ASSERT_TRUE(g.until([&] { return count(a, "ack") >= 3; })) << g.report();
    // The second client joins a game that has run for a while.
    ASSERT_TRUE(g.until([&] { return count(g.server(), "snap") >= 6; })) << g.report();
    Machine &b = g.client("127.0.0.3", 80);
    ASSERT_TRUE(g.until([&] { return count(b, "ack") >= 2; })) << g.report();
    // The first one stops for five snapshots, then goes on.
    kill(a.pid, SIGSTOP);
    const size_t before = count(g.server(), "snap");
    const bool waited = g.until([&] { return count(g.server(), "snap") >= before + 5; });
    kill(a.pid, SIGCONT);
    ASSERT_TRUE(waited) << g.report();
    // Our hostile peer, admitted, sends every replication packet malformed while the others play.
    const std::string command =
        THORNVEL_BINARY_DIR "/tools/thornvel-netpeer " + std::to_string(g.port) + " '' glhostile";
    FILE *peer = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, peer);
    std::string heard;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), peer))
        heard += buffer;
    pclose(peer);
    EXPECT_EQ("g slot 1 ready answered\n", heard);

    EXPECT_EQ(0, a.finish()) << g.report();
    EXPECT_EQ(0, b.finish()) << g.report();
    EXPECT_EQ(0, g.server().finish()) << g.report();
    alarm(0);
    ASSERT_FALSE(g_timedOut) << g.report();
    EXPECT_TRUE(g.server().printed("A new client connected from 127.0.0.2:"));
    EXPECT_TRUE(g.server().printed("A new client connected from 127.0.0.3:"));
    expectClientHoldsServerSnapshots(g, a, 8);
    expectClientHoldsServerSnapshots(g, b, 4);
    // B joined late: its first difference came from the base snapshot to a later one.
    const std::vector<Line> bl = b.lines();
    ASSERT_FALSE(bl.empty());
    EXPECT_GT(bl[0].number, 3);
    // The sample level's enemies and items all travel.
    for (const Line &l : g.server().lines())
        EXPECT_EQ(7, l.count);
}

TEST(Replication, KickDropsThatClientAloneAndKickbanRefusesItsReturn)
{
    Game g(300, {{"THORNVEL_NET_COMMANDS", "90:kick 7f000002;120:kickban 7f000003"}});
    Machine &a = g.client("127.0.0.2", 5000);
    Machine &b = g.client("127.0.0.3", 5000);
    ASSERT_TRUE(g.until([&] { return a.printed("You have been kicked from the server."); })) << g.report();
    EXPECT_FALSE(b.printed("kicked")) << "the other client plays on";
    const size_t bAcks = count(b, "ack");
    ASSERT_TRUE(g.until([&] { return b.printed("You are banned from this server."); })) << g.report();
    EXPECT_GT(count(b, "ack"), bAcks) << "b kept getting the world after a was kicked";
    EXPECT_TRUE(g.server().printed("Kicking 7f000002 ("));
    EXPECT_TRUE(g.server().printed("Host 127.0.0.3 is now banned."));
    a.kill();
    b.kill();
    // The banned address is refused at its return; another one is not.
    Machine &again = g.client("127.0.0.3", 5000);
    ASSERT_TRUE(g.until([&] { return again.printed("You are banned from this server."); })) << g.report();
    again.kill();
    EXPECT_TRUE(g.server().printed("Refused banned host 7f000003."));
    Machine &other = g.client("127.0.0.4", 60);
    EXPECT_EQ(0, other.finish()) << g.report();
    EXPECT_GE(count(other, "ack"), 1u) << g.report();
    EXPECT_EQ(0, g.server().finish()) << g.report();
}

} // namespace
