// Real thornvel-gl programs on loopback: a server and clients bound to addresses of their own (the address is the
// client's id). Each logs a line per snapshot it filled (the server) or difference it applied (a client) with the
// hashes of its networked sprites and sector heights, its doors and its actors; a client's first line, for the
// difference that brought it into the running game, must match the server's line of that snapshot. Under Xvfb all
// three play the episode's gatehouse in the GL renderer: the server's player opens the door, a client joins the
// running game and holds the guard awake and the door open as the server has them, one is stalled and catches
// up, our own hostile peer sends every replication packet malformed. On the dummy driver the console's kick and
// kickban drop their client alone.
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

// The tics the server's player walks east from the gatehouse's start to the door, and the tic it opens it.
constexpr int32_t DOOR_WALK_TICS = 60;
constexpr int32_t DOOR_OPEN_TIC = DOOR_WALK_TICS + 2;

// The server turns and fires now and then, so that projectiles come and go; in the gatehouse it walks to the door
// and opens it, then turns now and then, and the guard's shots come and go. Clients walk about (in the gatehouse
// up and down its first hall).
std::vector<InputRecord> script(int32_t machine, bool gatehouse)
{
    std::vector<InputRecord> out(2000);
    for (int32_t t = 0; t < (int32_t)out.size(); t++)
    {
        InputRecord &r = out[t];
        r = InputRecord{};
        if (machine == 0 && gatehouse)
        {
            r.velocityX = (int16_t)(t < DOOR_WALK_TICS ? 900 : 0);
            r.bits = t == DOOR_OPEN_TIC ? 0x20000000u : 0; // open
            r.turning = t > DOOR_OPEN_TIC && t % 60 < 10 ? 8 << 16 : 0;
        }
        else if (machine == 0)
        {
            r.turning = t % 60 < 10 ? 8 << 16 : 0;
            r.bits = t % 25 < 3 ? 0x4u : 0;
        }
        else if (gatehouse)
        {
            // Back and forth in the hall, never as far as the door (which a player stepping in would work).
            const bool first = (t / 40) % 2 == 0;
            r.velocityX = (int16_t)((first == (machine == 1)) ? -900 : 900);
        }
        else
        {
            r.velocityX = (int16_t)(t % 60 < 40 ? 900 : 0);
            r.turning = t % 90 < 30 ? (2 + machine) << 16 : 0;
        }
    }
    return out;
}

// One snapshot line: "snap|ack NUMBER COUNT IDENTITY FIELDS SECTORS DOORS ACTORS"; DOORS is "sector:ceiling:floor"
// and ACTORS "index:status:tile:x:y:z", each joined by commas, "-" for none.
struct Line
{
    std::string kind;
    int32_t number = 0, count = 0;
    std::string identity, fields, sectors, doors, actors;
};

std::vector<std::vector<int32_t>> entries(const std::string &list)
{
    std::vector<std::vector<int32_t>> out;
    if (list == "-")
        return out;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
    {
        std::vector<int32_t> values;
        std::istringstream parts(item);
        for (std::string v; std::getline(parts, v, ':');)
            values.push_back((int32_t)strtol(v.c_str(), nullptr, 10));
        out.push_back(values);
    }
    return out;
}

// The first door's ceiling above its floor; false when the line has no door or it is shut.
bool firstDoorOpen(const Line &l)
{
    const std::vector<std::vector<int32_t>> doors = entries(l.doors);
    return !doors.empty() && doors[0].size() == 3 && doors[0][1] < doors[0][2];
}

// How the machines play: the sample level on the dummy driver, or the gatehouse at 32 bits per pixel (the GL
// renderer) in a window on the test's X display.
enum class View
{
    Dummy,
    Gl,
};

struct Machine
{
    ShellTree tree;
    pid_t pid = -1;
    std::string log;

    Machine(const std::vector<std::string> &arguments, int32_t index, int32_t tics,
            std::map<std::string, std::string> env, View view)
    {
        std::vector<datawriter::NamedFile> files = datawriter::sampleSetFiles(datawriter::GameKind::Gt);
        const datawriter::Bytes group = datawriter::groupFileBytes(files);
        const std::string name = datawriter::sampleSetGroupName(datawriter::GameKind::Gt);
        tree.write("set/" + name, group);
        tree.write("set/" + name.substr(0, name.size() - 4) + ".grpinfo",
                   datawriter::sampleGrpinfoText(datawriter::GameKind::Gt, group));
        if (view == View::Gl)
        {
            tree.write("set/thornvel.cfg",
                       "[Screen Setup]\nScreenMode = 0\nScreenWidth = 640\nScreenHeight = 480\nScreenBPP = 32\n");
            // Side by side on the screen, so that each window can be captured.
            env["SDL_VIDEO_WINDOW_POS"] = std::to_string(640 * (index % 2)) + "," + std::to_string(512 * (index / 2));
        }
        const std::vector<InputRecord> moves = script(index, view == View::Gl);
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
            // The GL view takes the test's display and driver (x11 under Xvfb).
            if (view == View::Dummy)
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
            if (in >> x.kind >> x.number >> x.count >> x.identity >> x.fields >> x.sectors >> x.doors >> x.actors)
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
    View view;
    std::vector<std::unique_ptr<Machine>> machines;

    explicit Game(int32_t tics, std::map<std::string, std::string> env = {}, View how = View::Dummy) : view(how)
    {
        g_childCount = 0;
        g_timedOut = 0;
        signal(SIGALRM, endChildren);
        alarm(200);
        // The server starts its game alone, the sample level once it is in or the gatehouse from its command line;
        // clients join the running game.
        std::vector<std::string> arguments = {"-server", "-port", std::to_string(port)};
        if (view == View::Gl)
            arguments.insert(arguments.end(), {"-v2", "-l1"});
        else
            env["THORNVEL_LOCKSTEP_PLAYERS"] = "1";
        machines.push_back(std::make_unique<Machine>(arguments, 0, tics, env, view));
    }
    ~Game() { alarm(0); }
    Machine &client(const std::string &address, int32_t tics)
    {
        machines.push_back(std::make_unique<Machine>(
            std::vector<std::string>{"-connect", "127.0.0.1:" + std::to_string(port)}, (int32_t)machines.size(), tics,
            std::map<std::string, std::string>{{"THORNVEL_NET_BIND", address}}, view));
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

// The guard's entry in a line's actors (index, status, tile, x, y, z), empty when it has none.
std::vector<int32_t> guardOf(const Line &l)
{
    for (const std::vector<int32_t> &actor : entries(l.actors))
        if (actor.size() == 6 && actor[2] == datawriter::sampleEpisodeGuardTile())
            return actor;
    return {};
}

// A client's lines against the server's snapshots of their numbers (any of them once the numbers came round). Its
// first difference, from the base snapshot taken at level entry, leaves the lasting sprites, the actors and the
// sectors (so the doors) as the server had them. After that each machine's world moves its own actors and may
// move its own doors between differences; the server sends again what its own world has changed and puts each
// sector right within sixteen snapshots, so that the client's last line has the doors (standing still by then)
// as the server had them.
void expectClientJoinedTheServersWorld(const Game &g, const Machine &client, size_t atLeast)
{
    std::multimap<int32_t, Line> snaps;
    for (const Line &l : g.machines[0]->lines())
        if (l.kind == "snap")
            snaps.insert({l.number, l});
    std::vector<Line> acks;
    for (const Line &l : client.lines())
        if (l.kind == "ack")
        {
            EXPECT_TRUE(snaps.count(l.number)) << "snapshot " << l.number << "\n" << g.report();
            acks.push_back(l);
        }
    ASSERT_GE(acks.size(), atLeast) << g.report();
    const Line &l = acks[0];
    bool same = false;
    const auto [from, to] = snaps.equal_range(l.number);
    for (auto it = from; it != to; ++it)
    {
        const Line &s = it->second;
        same |= s.count == l.count && s.identity == l.identity && s.fields == l.fields && s.sectors == l.sectors &&
                s.doors == l.doors && s.actors == l.actors;
    }
    EXPECT_TRUE(same) << "first snapshot " << l.number << ": " << l.count << " " << l.identity << " " << l.fields << " "
                      << l.sectors << " " << l.doors << " " << l.actors << "\n"
                      << g.report();
    const Line &last = acks.back();
    bool doors = false;
    const auto [lastFrom, lastTo] = snaps.equal_range(last.number);
    for (auto it = lastFrom; it != lastTo; ++it)
        doors |= it->second.doors == last.doors;
    EXPECT_TRUE(doors) << "last snapshot " << last.number << ": " << last.doors << "\n" << g.report();
}

// Run by tests/platform/xvfb-test: every program in a window of its own at 32 bits per pixel, the GL renderer.
TEST(ReplicationUnderXvfb, TwoClientsJoinTheGatehouseInGlOneStalledAndHoldTheServersGuardAndDoor)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display: run it under tests/platform/xvfb-test";
    Game g(240, {}, View::Gl);
    const std::string serverTics = g.server().tree.path("tics.log");
    // The first client starts while the server's player walks to the door, the second once the door is open.
    ASSERT_TRUE(g.until([&] { return !readLines(serverTics).empty(); })) << g.report();
    Machine &a = g.client("127.0.0.2", 240);
    ASSERT_TRUE(g.until([&] { return readLines(serverTics).size() >= DOOR_OPEN_TIC + 30; })) << g.report();
    Machine &b = g.client("127.0.0.3", 90);
    ASSERT_TRUE(g.until([&] { return count(a, "ack") >= 3 && count(b, "ack") >= 2; })) << g.report();
    // The joining client's window, kept in the build folder to look at.
    if (system("command -v import >/dev/null 2>&1") == 0 &&
        system("import -window root -crop 640x480+0+512 " THORNVEL_BINARY_DIR "/replication-joining-client.png") != 0)
        ADD_FAILURE() << "no capture of the joining client's window";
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
    for (const auto &m : g.machines)
    {
        EXPECT_TRUE(m->printed("Setting video mode 640x480 (32-bpp windowed)")) << g.report();
        EXPECT_TRUE(m->printed("E2L1: Gatehouse")) << g.report();
    }
    EXPECT_TRUE(g.server().printed("A new client connected from 127.0.0.2:"));
    EXPECT_TRUE(g.server().printed("A new client connected from 127.0.0.3:"));
    expectClientJoinedTheServersWorld(g, a, 8);
    expectClientJoinedTheServersWorld(g, b, 4);
    // B joined late: its first difference came from the base snapshot, with the door shut and the guard asleep
    // (status 2) as B's own map has them, to one where the server's player had opened the door and the guard had
    // woken; B held both as the server had them (above).
    const std::vector<Line> bl = b.lines();
    ASSERT_FALSE(bl.empty());
    EXPECT_GT(bl[0].number, 3);
    EXPECT_TRUE(firstDoorOpen(bl[0])) << bl[0].doors << "\n" << g.report();
    const std::vector<int32_t> guard = guardOf(bl[0]);
    ASSERT_EQ(6u, guard.size()) << bl[0].actors;
    EXPECT_EQ(1, guard[1]) << bl[0].actors;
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
