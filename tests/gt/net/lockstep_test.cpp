// Real thornvel programs in one lock-step game on loopback (dummy SDL drivers): each plays an input script written
// here and logs the state hash of every tic; the logs must agree tic for tic, with prediction on or off, when a
// client is killed, and beside a hostile peer. A wall moved on one client shows the loss of sync there and on the
// master.
#include "shell_fixture.h"

#include "inputrecord.h"
#include "samplelabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The programs of the running game, so that the fail-safe alarm ends them; the test then fails with what each
// program printed.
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

// The last lines of a file, for the failure message.
std::string tail(const std::string &path, size_t lines)
{
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);)
        all.push_back(l);
    std::string out;
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); i++)
        out += "    " + all[i] + "\n";
    return out;
}

constexpr int32_t TICS = 300;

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

// Each machine's own moves: walking, strafing, turning and looking in its own rhythm.
std::vector<InputRecord> script(int32_t machine)
{
    std::vector<InputRecord> out(TICS + 40);
    for (int32_t t = 0; t < (int32_t)out.size(); t++)
    {
        InputRecord &r = out[t];
        r = InputRecord{};
        const int32_t phase = t + 17 * machine;
        r.velocityX = (int16_t)(phase % 60 < 40 ? 1200 - 100 * machine : 0);
        r.velocityY = (int16_t)(phase % 50 < 20 ? -700 : 0);
        r.turning = phase % 90 < 30 ? (3 + machine) << 16 : 0;
        r.horizon = phase % 40 < 5 ? 1 << 16 : 0;
        r.bits = phase % 70 == 0 ? 1u << 0 : 0; // a jump now and then
    }
    return out;
}

struct Machine
{
    ShellTree tree;
    pid_t pid = -1;
    std::string log;

    Machine(const std::vector<std::string> &arguments, int32_t index, std::map<std::string, std::string> env)
    {
        // The data set is made once: every machine of every test gets the same bytes.
        static const datawriter::Bytes group =
            datawriter::groupFileBytes(datawriter::sampleSetFiles(datawriter::GameKind::Gt));
        static const auto grpinfo = datawriter::sampleGrpinfoText(datawriter::GameKind::Gt, group);
        const std::string name = datawriter::sampleSetGroupName(datawriter::GameKind::Gt);
        tree.write("set/" + name, group);
        tree.write("set/" + name.substr(0, name.size() - 4) + ".grpinfo", grpinfo);
        const std::vector<InputRecord> moves = script(index);
        tree.write("moves.in", datawriter::Bytes((const uint8_t *)moves.data(),
                                                 (const uint8_t *)moves.data() + moves.size() * sizeof(InputRecord)));
        log = tree.path("hashes.log");
        env["THORNVEL_LOCKSTEP_INPUT"] = tree.path("moves.in");
        env["THORNVEL_LOCKSTEP_LOG"] = log;
        env.emplace("THORNVEL_LOCKSTEP_TICS", std::to_string(TICS));
        const std::string dir = tree.path("set"), home = tree.root;
        std::vector<std::string> args = {"thornvel", "-usecwd"};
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
            execv(THORNVEL_BINARY_DIR "/thornvel", argv.data());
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
    // Waits for the program to end by itself (a client 30 tics after the last logged one, the server once its
    // clients are gone too).
    void finish()
    {
        while (pid > 0 && waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
        pid = -1;
    }
    // What the program printed and logged last.
    std::string report() const
    {
        return "  out.txt:\n" + tail(tree.path("set/out.txt"), 12) + "  err.txt:\n" +
               tail(tree.path("set/err.txt"), 6) + "  hashes.log:\n" + tail(log, 3);
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    // The "tic hash" lines only.
    std::vector<std::string> hashes() const
    {
        std::vector<std::string> out;
        for (const std::string &l : lines())
            if (!l.empty() && isdigit((unsigned char)l[0]))
                out.push_back(l);
        return out;
    }
    // The "player" lines of the last tic: place, angle and the options the game applied.
    std::vector<std::string> players() const
    {
        std::vector<std::string> out;
        for (const std::string &l : lines())
            if (l.rfind("player ", 0) == 0)
                out.push_back(l);
        return out;
    }
    // This machine's player, -1 when not logged.
    int32_t self() const
    {
        for (const std::string &l : lines())
            if (l.rfind("self ", 0) == 0)
                return atoi(l.c_str() + 5);
        return -1;
    }
    bool saw(const std::string &text) const
    {
        for (const std::string &l : lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Where two machines' first tics part ways: each part of the state that differs, with its first differing bytes.
std::string whereTheyPart(const Machine &a, const Machine &b)
{
    auto parts = [](const std::string &path)
    {
        std::map<std::string, std::string> out;
        std::ifstream in(path, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = 0; at < all.size();)
        {
            const size_t end = all.find('\0', at);
            uint32_t length = 0;
            if (end == std::string::npos || end + 5 > all.size())
                break;
            memcpy(&length, all.data() + end + 1, 4);
            if (length > all.size() - end - 5)
                break;
            out[all.substr(at, end - at)] = all.substr(end + 5, length);
            at = end + 5 + length;
        }
        return out;
    };
    const auto first = parts(a.log + ".tic1"), second = parts(b.log + ".tic1");
    if (first.empty() || second.empty())
        return "  (no state of the first tic)\n";
    std::string out;
    char line[96];
    for (const auto &[name, bytes] : first)
    {
        const auto other = second.find(name);
        if (other == second.end())
        {
            out += "  " + name + " on one machine only\n";
            continue;
        }
        if (bytes == other->second)
            continue;
        out += "  " + name + " differs at";
        int shown = 0;
        for (size_t i = 0; i < std::min(bytes.size(), other->second.size()) && shown < 12; i++)
            if (bytes[i] != other->second[i])
            {
                snprintf(line, sizeof(line), " %zu (%02x/%02x)", i, (uint8_t)bytes[i], (uint8_t)other->second[i]);
                out += line;
                shown++;
            }
        if (bytes.size() != other->second.size())
            out += " and in size";
        out += "\n";
    }
    return out;
}

const char *const kOutOfSync = "text Out Of Sync (Net_CheckRandomSync) - Please restart game";

struct Game
{
    uint16_t port = freePort();
    std::vector<std::unique_ptr<Machine>> machines;

    // The server, which starts the game once `players` are in, then the clients.
    Game(int32_t players, int32_t programs, std::map<int32_t, std::map<std::string, std::string>> env = {})
    {
        // A fail-safe against a game that never ends: the test process ends with the alarm.
        g_childCount = 0;
        g_timedOut = 0;
        signal(SIGALRM, endChildren);
        alarm(120);
        std::map<std::string, std::string> server = env[0];
        server["THORNVEL_LOCKSTEP_PLAYERS"] = std::to_string(players);
        machines.push_back(
            std::make_unique<Machine>(std::vector<std::string>{"-server", "-port", std::to_string(port)}, 0, server));
        waitForServer();
        for (int32_t i = 1; i < programs; i++)
            machines.push_back(std::make_unique<Machine>(
                std::vector<std::string>{"-connect", "127.0.0.1:" + std::to_string(port)}, i, env[i]));
    }
    ~Game() { alarm(0); }
    // A client that tries before the server listens waits out a whole connection attempt: the clients start once
    // the server holds its port (or has ended, which the test then reports).
    void waitForServer()
    {
        for (;;)
        {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            a.sin_port = htons(port);
            const bool taken = bind(s, (sockaddr *)&a, sizeof(a)) != 0 && errno == EADDRINUSE;
            close(s);
            if (taken || g_timedOut || waitpid(machines[0]->pid, nullptr, WNOHANG) != 0)
                return;
            usleep(20000); // the server starts on the cores the test leaves it
        }
    }
    void finish()
    {
        for (auto &m : machines)
            m->finish();
        reportTimeout();
    }
    void reportTimeout()
    {
        alarm(0);
        if (g_timedOut)
        {
            std::string text = "the lock-step game did not end within 120 s; its programs were stopped\n";
            for (size_t i = 0; i < machines.size(); i++)
                text += "machine " + std::to_string(i) + ":\n" + machines[i]->report();
            ADD_FAILURE() << text;
        }
    }
};

void expectLockStep(const Game &g, const std::vector<size_t> &which)
{
    const std::vector<std::string> first = g.machines[which[0]]->hashes();
    EXPECT_EQ((size_t)TICS, first.size()) << "every tic logged";
    const std::vector<std::string> players = g.machines[which[0]]->players();
    EXPECT_FALSE(players.empty()) << "the players at the last tic";
    for (size_t i : which)
    {
        EXPECT_EQ(first, g.machines[i]->hashes()) << "machine " << i << " against machine " << which[0] << ":\n"
                                                  << whereTheyPart(*g.machines[which[0]], *g.machines[i]);
        EXPECT_EQ(players, g.machines[i]->players()) << "machine " << i << " against machine " << which[0];
        EXPECT_FALSE(g.machines[i]->saw("Out Of Sync")) << "machine " << i;
    }
}

// Every player of a game of `players` that the map has a start for began on its own sprite at its own start,
// alive with its maximum health, and every machine saw the same starts.
void expectOwnStarts(const Game &g, size_t players)
{
    std::vector<std::string> first;
    for (size_t m = 0; m < g.machines.size(); m++)
    {
        std::vector<std::string> starts;
        std::set<int32_t> sprites;
        std::set<std::pair<int32_t, int32_t>> spots;
        int32_t spawnPoints = 0;
        for (const std::string &l : g.machines[m]->lines())
        {
            if (l.rfind("starts ", 0) == 0)
                spawnPoints = atoi(l.c_str() + 7);
            if (l.rfind("start", 0) != 0)
                continue;
            starts.push_back(l);
            int32_t p = -1, sprite = -1, number = -1, x = 0, y = 0, health = -1, max = -1;
            if (sscanf(l.c_str(), "start %d sprite %d of player %d spawn %d %d health %d max %d", &p, &sprite, &number,
                       &x, &y, &health, &max) != 7)
                continue;
            EXPECT_LT(0, max) << "the start-up maximum health: " << l;
            if (p >= spawnPoints)
                continue;
            EXPECT_LE(0, sprite) << l;
            EXPECT_EQ(p, number) << "the sprite is the player's own: " << l;
            EXPECT_EQ(max, health) << "alive at the start: " << l;
            sprites.insert(sprite);
            spots.insert({x, y});
        }
        const size_t placed = std::min(players, (size_t)spawnPoints);
        EXPECT_LE(2u, placed) << "the map has starts for two players at least";
        EXPECT_EQ(players + 1, starts.size()) << "machine " << m << "\n" << g.machines[m]->report();
        EXPECT_EQ(placed, sprites.size()) << "a sprite of its own, machine " << m;
        EXPECT_EQ(placed, spots.size()) << "a start of its own, machine " << m;
        if (m == 0)
            first = starts;
        else
            EXPECT_EQ(first, starts) << "machine " << m << " against the server";
    }
}

// Whether the last tic's line of the player shows the options the hook changes to (from the defaults auto-aim 1
// and switch 3; the aim mode follows the input).
bool showsChangedOptions(const Machine &m, int32_t player)
{
    const std::string prefix = "player " + std::to_string(player) + " at";
    for (const std::string &l : m.players())
        if (l.rfind(prefix, 0) == 0)
            return l.find(" autoaim 2 switch 0 ") != std::string::npos;
    ADD_FAILURE() << "no line of player " << player;
    return false;
}

// The client changes its options mid-game: the others take its name only, and it keeps its values too until the
// next game.
TEST(LockStep, ServerAndOneClientAgreeEveryTic)
{
    Game g(2, 2, {{1, {{"THORNVEL_LOCKSTEP_OPTIONS", "150"}}}});
    g.finish();
    expectLockStep(g, {0, 1});
    expectOwnStarts(g, 2);
    EXPECT_FALSE(showsChangedOptions(*g.machines[0], 1));
    EXPECT_FALSE(showsChangedOptions(*g.machines[1], 1));
}

// The server and client 1 change their options before the game, client 3 mid-game; client 2 predicts nothing.
TEST(LockStep, ServerAndThreeClientsAgreeWithPredictionOnAndOff)
{
    Game g(4, 4,
           {{0, {{"THORNVEL_LOCKSTEP_OPTIONS", "0"}}},
            {1, {{"THORNVEL_LOCKSTEP_OPTIONS", "0"}}},
            {2, {{"THORNVEL_LOCKSTEP_PREDICT", "0"}}},
            {3, {{"THORNVEL_LOCKSTEP_OPTIONS", "120"}}}});
    g.finish();
    expectLockStep(g, {0, 1, 2, 3});
    expectOwnStarts(g, 4);
    // The clients take their slots in the order they join. The server changes its options before it starts the
    // game; client 1's change may come after the start, and then waits for the next game like client 3's (the
    // equal "player" lines show that every machine took the same).
    for (size_t m = 0; m < 4; m++)
    {
        EXPECT_TRUE(showsChangedOptions(*g.machines[m], 0)) << "machine " << m;
        EXPECT_FALSE(showsChangedOptions(*g.machines[m], g.machines[2]->self())) << "machine " << m;
        EXPECT_FALSE(showsChangedOptions(*g.machines[m], g.machines[3]->self())) << "machine " << m;
    }
}

TEST(LockStep, AWallMovedOnOneClientIsOutOfSyncThereAndOnTheMaster)
{
    Game g(3, 3, {{1, {{"THORNVEL_LOCKSTEP_NUDGE", "100"}}}});
    g.finish();
    EXPECT_TRUE(g.machines[0]->saw(kOutOfSync));
    EXPECT_TRUE(g.machines[1]->saw(kOutOfSync));
    EXPECT_FALSE(g.machines[2]->saw("Out Of Sync")) << "a client compares only itself with the master";
    const std::vector<std::string> master = g.machines[0]->hashes(), moved = g.machines[1]->hashes();
    ASSERT_EQ((size_t)TICS, moved.size());
    EXPECT_EQ(std::vector<std::string>(master.begin(), master.begin() + 100),
              std::vector<std::string>(moved.begin(), moved.begin() + 100))
        << whereTheyPart(*g.machines[0], *g.machines[1]);
    EXPECT_NE(master[100], moved[100]);
    EXPECT_EQ(master, g.machines[2]->hashes()) << whereTheyPart(*g.machines[0], *g.machines[2]);
}

TEST(LockStep, AKilledClientLeavesTheOthersInStep)
{
    Game g(3, 3);
    // Wait until the game runs, then kill client 2.
    while (g.machines[2]->hashes().size() < 60 && !g_timedOut)
    {
        ASSERT_EQ(0, waitpid(g.machines[2]->pid, nullptr, WNOHANG)) << "client 2 ended before it was killed";
        usleep(20000); // the log is read again; the programs keep the cores
    }
    g.machines[2]->kill();
    g.machines[0]->finish();
    g.machines[1]->finish();
    g.reportTimeout();
    expectLockStep(g, {0, 1});
}

// Client 1 calls a map vote mid-game and client 2 says yes: two of three start the new game everywhere, each
// machine at the tic it had reached, and the new game runs in lock step from its first tic. The clients are still
// in the old game when the server's options of the new one reach them: they take them at its start.
TEST(LockStep, AVotedNewGameStartsInStepEverywhere)
{
    Game g(3, 3, {{1, {{"THORNVEL_LOCKSTEP_VOTE", "60"}}}, {2, {{"THORNVEL_LOCKSTEP_VOTEYES", "1"}}}});
    g.finish();
    std::vector<std::vector<std::string>> second;
    for (size_t m = 0; m < 3; m++)
    {
        const std::vector<std::string> all = g.machines[m]->lines();
        const auto at = std::find(all.begin(), all.end(), "new game");
        ASSERT_NE(all.end(), at) << "machine " << m << "\n" << g.machines[m]->report();
        std::vector<std::string> hashes;
        for (auto l = at + 1; l != all.end(); ++l)
            if (!l->empty() && isdigit((unsigned char)(*l)[0]))
                hashes.push_back(*l);
        second.push_back(hashes);
        EXPECT_FALSE(g.machines[m]->saw("Out Of Sync")) << "machine " << m;
    }
    EXPECT_EQ((size_t)TICS, second[0].size());
    EXPECT_EQ(second[0], second[1]) << "machine 1 against the server";
    EXPECT_EQ(second[0], second[2]) << "machine 2 against the server";
}

// The server killed mid-game: its client, alone, goes back to the menu once the connection is gone.
TEST(LockStep, AKilledServerSendsItsClientToTheMenu)
{
    Game g(2, 2, {{0, {{"THORNVEL_LOCKSTEP_TICS", "100000"}}}, {1, {{"THORNVEL_LOCKSTEP_TICS", "100000"}}}});
    while (g.machines[1]->hashes().size() < 30 && !g_timedOut)
    {
        ASSERT_EQ(0, waitpid(g.machines[0]->pid, nullptr, WNOHANG)) << "the server ended before it was killed";
        usleep(20000); // the log is read again; the programs keep the cores
    }
    g.machines[0]->kill();
    g.machines[1]->finish();
    g.reportTimeout();
    EXPECT_TRUE(g.machines[1]->saw("menu")) << g.machines[1]->report();
    EXPECT_FALSE(g.machines[1]->saw("Out Of Sync"));
}

TEST(LockStep, AHostilePeerRefusedAndAdmittedChangesNothingForTheHonest)
{
    Game g(4, 3);
    const std::string command = THORNVEL_BINARY_DIR "/tools/thornvel-netpeer " + std::to_string(g.port) + " '' tics";
    FILE *peer = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, peer);
    g.finish();
    std::string heard;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), peer))
        heard += buffer;
    pclose(peer);
    EXPECT_EQ("h reason 4\n", heard) << "dropped for its 500 tics at once";
    expectLockStep(g, {0, 1, 2});
}

} // namespace
