// A network peer of our own against a running server: well-behaved joins and hostile ones, each scene printing
// what every client of it heard, one line per packet or disconnect, for the test to compare.
// Usage: thornvel-netpeer PORT PASSWORD SCENE
#include <enet/enet.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

uint16_t g_port = 0;
std::string g_password;
constexpr uint16_t VERSION = 337;
// A fail-safe against a server that never answers; the scenes wait for events, not for time.
constexpr uint32_t PATIENCE_MS = 60000;

struct Client
{
    std::string name;
    ENetHost *host = nullptr;
    ENetPeer *peer = nullptr;
    bool connected = false, gone = false;
    uint32_t reason = 0;
    std::vector<uint8_t> nonce, hello;
    int slot = -1;
    std::vector<std::string> heard;
    std::vector<std::string> control; // reported apart: the control and chat channels do not keep one order
    int ticPackets = 0;

    explicit Client(std::string n) : name(std::move(n))
    {
        host = enet_host_create(nullptr, 1, 4, 0, 0);
        ENetAddress a = {};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = g_port;
        peer = enet_host_connect(host, &a, 4, 0);
    }
    ~Client() { enet_host_destroy(host); }

    void service(uint32_t waitMs)
    {
        ENetEvent e;
        while (host && enet_host_service(host, &e, waitMs) > 0)
        {
            waitMs = 0;
            if (e.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                gone = true;
                reason = e.data;
                heard.push_back("reason " + std::to_string(e.data));
            }
            else if (e.type == ENET_EVENT_TYPE_RECEIVE)
            {
                take(e.channelID, e.packet->data, e.packet->dataLength);
                enet_packet_destroy(e.packet);
            }
        }
    }
    void take(int channel, const uint8_t *p, size_t n)
    {
        char line[96];
        // The tic channel: counted, not printed; the scenes here are about the connection and control packets.
        if (channel == 1)
        {
            ticPackets++;
            return;
        }
        // A new game: the client enters its level and says it is ready, as the game's clients do.
        if (channel == 2 && n >= 1 && p[0] == 12 && slot > 0)
            send(1, {(uint8_t)slot, 5});
        if (channel == 2 && n == 18 && p[0] == 9)
        {
            nonce.assign(p + 2, p + 18);
            return;
        }
        if (channel == 2 && n == 3 && p[0] == 7)
        {
            slot = p[1];
            snprintf(line, sizeof(line), "slot %d", p[1]);
        }
        else if (channel == 2 && n == 7 && p[0] == 6)
            snprintf(line, sizeof(line), "info %d %d %d %d", p[1], p[2], p[3], p[4]);
        else if (channel == 2 && n == 6 && p[0] == 8)
            snprintf(line, sizeof(line), "left %d %d %d %d", p[1], p[2], p[3], p[4]);
        else if (n >= 2 && p[0] >= 12 && p[0] <= 19)
        {
            // Control packets, but the server's own options (its name is its configuration's): the type, the
            // length and the last byte (the sender of most).
            snprintf(line, sizeof(line), "control %d length %zu last %d", p[0], n, p[n - 1]);
            if (!(p[0] == 14 && p[n - 1] == 0))
                control.push_back(line);
            return;
        }
        else
            snprintf(line, sizeof(line), "other type %d channel %d length %zu", n ? p[0] : -1, channel, n);
        heard.push_back(line);
    }
    void send(int channel, const std::vector<uint8_t> &bytes, bool reliable = true)
    {
        enet_peer_send(peer, (enet_uint8)channel,
                       enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
        enet_host_flush(host);
    }
    std::vector<uint8_t> makeHello(const std::string &password, uint16_t version, uint16_t sub) const
    {
        uint32_t response = 0;
        if (!password.empty())
        {
            uint8_t mac[crypto_auth_hmacsha256_BYTES];
            crypto_auth_hmacsha256_state s;
            crypto_auth_hmacsha256_init(&s, (const uint8_t *)password.data(), password.size());
            crypto_auth_hmacsha256_update(&s, nonce.data(), nonce.size());
            crypto_auth_hmacsha256_final(&s, mac);
            response = (uint32_t)mac[0] | (uint32_t)mac[1] << 8 | (uint32_t)mac[2] << 16 | (uint32_t)mac[3] << 24;
        }
        return {10,
                (uint8_t)version,
                (uint8_t)(version >> 8),
                (uint8_t)sub,
                (uint8_t)(sub >> 8),
                (uint8_t)response,
                (uint8_t)(response >> 8),
                (uint8_t)(response >> 16),
                (uint8_t)(response >> 24),
                0};
    }
    void print() const
    {
        for (const std::string &h : heard)
            printf("%s %s\n", name.c_str(), h.c_str());
        std::vector<std::string> sorted = control;
        std::sort(sorted.begin(), sorted.end());
        for (const std::string &h : sorted)
            printf("%s %s\n", name.c_str(), h.c_str());
    }
};

std::vector<std::unique_ptr<Client>> g_clients;

Client &add(const std::string &name)
{
    g_clients.push_back(std::make_unique<Client>(name));
    return *g_clients.back();
}

// Services every client until the condition holds; a server that never gets there fails the scene.
void until(const std::function<bool()> &done, const char *what)
{
    const uint32_t start = enet_time_get();
    while (!done())
    {
        for (auto &c : g_clients)
            c->service(0);
        if (enet_time_get() - start > PATIENCE_MS)
        {
            printf("timeout waiting for %s\n", what);
            for (auto &c : g_clients)
                c->print();
            exit(2);
        }
        g_clients.back()->service(1);
    }
}

void requested(Client &c)
{
    until([&] { return c.nonce.size() == 16 || c.gone; }, "the hello request");
}

// Connects, answers the hello request and waits for the player slot.
Client &join(const std::string &name, const std::string &password)
{
    Client &c = add(name);
    requested(c);
    c.hello = c.makeHello(password, VERSION, 1);
    c.send(2, c.hello);
    until([&] { return c.slot >= 0 || c.gone; }, "the player slot");
    return c;
}

void refusedBy(Client &c)
{
    until([&] { return c.gone; }, "the refusal");
}

void leave(Client &c)
{
    enet_peer_disconnect(c.peer, 0);
    until([&] { return c.gone; }, "the disconnect");
}

void sceneJoin()
{
    Client &a = join("a", g_password);
    Client &b = join("b", g_password);
    until([&] { return a.heard.size() >= 3; }, "a hearing b");
    leave(b);
    until([&] { return a.heard.size() >= 4; }, "a hearing b leave");
}

void sceneFull()
{
    for (int i = 1; i <= 15; i++)
        join("c" + std::to_string(i), g_password);
    Client &last = join("c16", g_password);
    refusedBy(last);
    Client &first = *g_clients.front();
    until([&] { return first.heard.size() >= 16; }, "the first client hearing every join");
    for (size_t i = 0; i + 1 < g_clients.size(); i++)
        g_clients[i]->heard.clear();
}

void sceneLeave()
{
    Client &a = join("a", g_password);
    Client &b = join("b", g_password);
    Client &c = join("c", g_password);
    until([&] { return a.heard.size() >= 4 && b.heard.size() >= 3; }, "every join heard");
    a.heard.clear();
    c.heard.clear();
    leave(b);
    until([&] { return a.heard.size() >= 1 && c.heard.size() >= 1; }, "b leaving");
    Client &d = join("d", g_password);
    until([&] { return a.heard.size() >= 2 && c.heard.size() >= 2 && d.heard.size() >= 2; }, "d joining");
}

// Every type on every channel before the hello, a truncated hello, then a packet above the server's limit; a
// later join shows that the counts never moved.
void sceneHostile()
{
    Client &a = join("a", g_password);
    Client &h = add("h");
    requested(h);
    for (int channel = 0; channel < 4; channel++)
        for (int type = 0; type < 256; type++)
            if (type != 10)
                h.send(channel, std::vector<uint8_t>(12, (uint8_t)type), channel != 3);
    std::vector<uint8_t> truncated = h.makeHello(g_password, VERSION, 1);
    truncated.pop_back();
    h.send(2, truncated);
    // Above the server's packet limit: never delivered, and a datagram carrying a piece of it loses the rest, so
    // it goes only after everything before it has been acknowledged.
    until(
        [&] {
            return h.gone ||
                   (enet_list_empty(&h.peer->sentReliableCommands) && enet_list_empty(&h.peer->outgoingCommands));
        },
        "the hello to be acknowledged");
    if (!h.gone)
        h.send(1, std::vector<uint8_t>(5000, 10));
    refusedBy(h);
    join("c", g_password);
    until([&] { return a.heard.size() >= 3; }, "a hearing c");
}

void sceneReplay()
{
    Client &a = join("a", g_password);
    Client &r = add("r");
    requested(r);
    r.send(2, a.hello);
    refusedBy(r);
}

void sceneTwice()
{
    Client &a = join("a", g_password);
    a.send(2, a.hello);
    a.send(2, a.makeHello(g_password, VERSION, 1));
    join("b", g_password);
    until([&] { return a.heard.size() >= 3; }, "a hearing b");
}

void sceneRefusals()
{
    const struct
    {
        const char *name;
        std::string password;
        uint16_t version, sub;
    } cases[] = {{"sub2", g_password, VERSION, 2}, {"ver1", g_password, 1, 1}, {"badpw", g_password + "x", VERSION, 1}};
    for (const auto &k : cases)
    {
        Client &c = add(k.name);
        requested(c);
        c.send(2, c.makeHello(k.password, k.version, k.sub));
        refusedBy(c);
    }
    join("ok", g_password);
}

// A server told to start a game hosts while the game still loads, and answers then like a server without one:
// real joins probe it (each leaving again) until it refuses one as started; the probes are not reported.
void waitUntilStarted()
{
    const uint32_t start = enet_time_get();
    for (;;)
    {
        Client &probe = join("probe", g_password);
        const bool started = probe.gone && probe.reason == 2;
        if (!probe.gone)
            leave(probe);
        g_clients.pop_back();
        if (started)
            return;
        if (enet_time_get() - start > PATIENCE_MS)
        {
            printf("timeout waiting for the started game\n");
            exit(2);
        }
    }
}

void sceneStartedRefusals()
{
    waitUntilStarted();
    sceneRefusals();
}

// Sixteen connections that never say hello hold every peer until the server drops them.
void sceneIdle()
{
    for (int i = 1; i <= 16; i++)
        requested(add("i" + std::to_string(i)));
    until(
        [&]
        {
            for (auto &c : g_clients)
                if (!c->gone)
                    return false;
            return true;
        },
        "the idle connections to be dropped");
    for (auto &c : g_clients)
        c->heard.clear();
    join("ok", g_password);
}

std::vector<uint8_t> playerOptions(const std::string &name, uint8_t index)
{
    std::vector<uint8_t> b = {14};
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), {0, 1, 1, 4, 9, 2, 3, 4, 5, 7, 8, 6, 0, 2, 9, 1, index});
    return b;
}

std::vector<uint8_t> withSender(uint8_t type, const std::string &text, uint8_t index, bool terminated)
{
    std::vector<uint8_t> b = {type};
    if (type == 15)
        b.push_back(255);
    b.insert(b.end(), text.begin(), text.end());
    if (terminated)
        b.push_back(0);
    b.push_back(index);
    return b;
}

// Alice (slot 1) calls a vote; Bob (slot 2) forges everything he can, then sends his own options and a chat line
// that names Alice. Alice hears only Bob's own packets; Bob hears the vote and the server's options.
void sceneForge()
{
    Client &a = join("a", g_password);
    a.send(2, playerOptions("Alice", 1));
    Client &b = join("b", g_password);
    until([&] { return a.heard.size() >= 3; }, "a hearing b");
    a.send(2, {18, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    until([&] { return !b.control.empty() && b.control.back().rfind("control 18", 0) == 0; }, "b hearing the vote");
    b.send(2, playerOptions("Mallory", 1));
    for (uint8_t i = 0; i < 16; i++)
        if (i != 2)
            b.send(2, {17, i, 1, i});
    b.send(2, {19, 1});
    b.send(2, {12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    b.send(2, {18, 2, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    b.send(2, {18, 2, 200, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    b.send(2, {18, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 99});
    b.send(3, {13, 200, 2}, false);
    b.send(3, withSender(15, "Alice: ^00hi", 1, false), false);
    b.send(2, withSender(16, "../../x.map", 1, true));
    b.send(2, playerOptions(std::string(40, 'N'), 2));
    b.send(2, playerOptions("Bob", 2));
    until([&] { return !a.control.empty() && a.control.back() == "control 14 length 21 last 2"; }, "a hearing Bob");
    b.send(3, withSender(15, "Alice: ^00hi", 2, false), false);
    until([&] { return a.control.size() >= 2; }, "a hearing Bob's line");
    a.heard.clear();
    b.heard.clear();
}

size_t countControl(const Client &c, const std::string &prefix)
{
    size_t n = 0;
    for (const std::string &h : c.control)
        n += h.rfind(prefix, 0) == 0;
    return n;
}

bool heardControl(const Client &c, const std::string &prefix)
{
    return countControl(c, prefix) > 0;
}

// Four players: Alice's first vote fails on two noes (the server names itself in the cancel), her second passes
// on Bob's yes, and everyone hears the options of the players in the game and then the new game.
void sceneVote()
{
    Client &a = join("a", g_password);
    Client &b = join("b", g_password);
    Client &c = join("c", g_password);
    until([&] { return a.heard.size() >= 4 && b.heard.size() >= 3; }, "every join heard");
    const std::vector<uint8_t> vote = {18, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    a.send(2, vote);
    until([&] { return heardControl(b, "control 18") && heardControl(c, "control 18"); }, "the vote relayed");
    b.send(2, {17, 2, 0, 2});
    c.send(2, {17, 3, 0, 3});
    until([&]
          { return heardControl(a, "control 19") && heardControl(b, "control 19") && heardControl(c, "control 19"); },
          "the failed vote");
    a.send(2, vote);
    until([&] { return b.control.size() >= 4; }, "the second vote relayed");
    b.send(2, {17, 2, 1, 2});
    until([&]
          { return heardControl(a, "control 12") && heardControl(b, "control 12") && heardControl(c, "control 12"); },
          "the new game");
    // Bob's yes is relayed after the new game it started.
    until([&] { return countControl(a, "control 17") == 3 && countControl(c, "control 17") == 2; }, "Bob's yes");
    for (auto &k : g_clients)
        k->heard.clear();
}

// The vote table on the server of a game of `players` (the server and players - 1 of ours): Alice calls a vote
// (her own yes), then one player after another says yes; Alice reports after each yes, counted with hers, whether
// the new game came with it.
void voteTable(int32_t players)
{
    std::vector<Client *> c;
    for (int32_t i = 0; i + 1 < players; i++)
        c.push_back(&join(std::string(1, (char)('a' + i)), g_password));
    until(
        [&]
        {
            for (size_t k = 0; k < c.size(); k++)
                if (c[k]->heard.size() < c.size() + 1 - k)
                    return false;
            return true;
        },
        "every join heard");
    c[0]->send(2, {18, (uint8_t)c[0]->slot, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    until(
        [&]
        {
            for (size_t k = 1; k < c.size(); k++)
                if (!heardControl(*c[k], "control 18"))
                    return false;
            return true;
        },
        "the vote relayed");
    std::vector<std::string> report;
    for (size_t k = 1; k < c.size() && !heardControl(*c[0], "control 12"); k++)
    {
        const uint8_t slot = (uint8_t)c[k]->slot;
        c[k]->send(2, {17, slot, 1, slot});
        const std::string relayed = "control 17 length 4 last " + std::to_string(slot);
        until([&] { return heardControl(*c[0], relayed); }, "the yes relayed");
        report.push_back("yes " + std::to_string(k + 1) + (heardControl(*c[0], "control 12") ? " started" : ""));
    }
    for (auto &k : g_clients)
    {
        k->heard.clear();
        k->control.clear();
    }
    c[0]->heard = report;
}

void sceneVote3()
{
    voteTable(3);
}

void sceneVote4()
{
    voteTable(4);
}

void sceneVote5()
{
    voteTable(5);
}

// Holds slot 1 and reports, as they happen, another program joining and leaving.
void sceneWatch()
{
    Client &a = join("a", g_password);
    auto report = [&](const char *prefix)
    {
        until(
            [&]
            {
                for (const std::string &h : a.heard)
                    if (h.rfind(prefix, 0) == 0)
                        return true;
                return false;
            },
            prefix);
        for (const std::string &h : a.heard)
            if (h.rfind(prefix, 0) == 0)
                printf("a %s\n", h.c_str());
        fflush(stdout);
    };
    report("slot");
    report("info 3");
    report("left");
    a.heard.clear();
}

} // namespace

// In a lock-step game of real programs: a peer that is refused sends tic packets before any hello; an admitted
// one, after the handshake, forges other players' tics and readiness, sends a master's tic, sync bytes of 100 tics
// and short masks, then 500 tics at once, and is dropped for them.
void sceneTics()
{
    Client &r = add("r");
    requested(r);
    r.send(1, {1, 1, 0, 0});
    r.send(1, {0, 0, 0, 0, 0, 0});
    r.send(2, r.makeHello(g_password + "x", VERSION, 1));
    refusedBy(r);
    r.heard.clear();

    Client &h = join("h", g_password);
    // Its options, as every joining program sends them: name "h", then aim, auto-aim, switch, colour, team, the
    // weapon order and its index.
    h.send(2, {14, 'h', 0, 0, 1, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, (uint8_t)h.slot});
    until([&] { return h.ticPackets > 0; }, "the master's ready");
    const uint8_t me = (uint8_t)h.slot, other = (uint8_t)(h.slot == 1 ? 2 : 1);
    h.send(1, {other, 1, 0x01, 0, 50, 0});
    h.send(1, {other, 5});
    h.send(1, {me, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> sync = {me, 1, 0, 0};
    sync.resize(4 + 100, 0xEE);
    h.send(1, sync);
    h.send(1, {me, 1, 0x01});
    h.send(1, {me, 1, 0xFF, 0x01, 1, 2});
    for (int i = 0; i < 500; i++)
        h.send(1, {me, 1, 0, 0});
    until([&] { return h.gone; }, "the drop");
    h.heard.clear();
    h.control.clear();
    h.heard.push_back("reason " + std::to_string(h.reason));
}

// thornvel-gl's numbering: the hello request 7 and hello 8 on channel 1, the slot 3. An admitted peer sends every
// replication packet malformed: wrong lengths, forged senders, indices out of range, differences that are not
// LZ4 or claim sizes past the largest, and types only the server sends. It leaves once the server has answered a
// well-formed ready, which comes after everything before it on the same channel.
void sceneGlHostile()
{
    Client &c = add("g");
    int slot = -1, readies = 0;
    // Everything is read here: take() knows sw's numbering only.
    auto pump = [&](uint32_t wait)
    {
        ENetEvent e;
        while (enet_host_service(c.host, &e, wait) > 0)
        {
            wait = 0;
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
            {
                const uint8_t *p = e.packet->data;
                const size_t n = e.packet->dataLength;
                if (n == 18 && p[0] == 7 && e.channelID == 1)
                {
                    c.nonce.assign(p + 2, p + 18);
                    std::vector<uint8_t> hello = c.makeHello(g_password, VERSION, 1);
                    hello[0] = 8;
                    c.send(1, hello);
                }
                if (n == 3 && p[0] == 3)
                    slot = p[1];
                if (n == 2 && p[0] == 9)
                    readies++;
                enet_packet_destroy(e.packet);
            }
            else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                c.gone = true;
        }
    };
    const uint32_t joined = enet_time_get();
    while (slot < 0 && !c.gone && enet_time_get() - joined < PATIENCE_MS)
        pump(10);
    if (slot < 0)
    {
        printf("g no slot\n");
        return;
    }
    auto bytes = [](size_t n, uint8_t type)
    {
        std::vector<uint8_t> b(n, 0xFF);
        b[0] = type;
        return b;
    };
    const uint8_t other = (uint8_t)(slot == 1 ? 2 : 1);
    // Player updates: wrong lengths, and one with an acknowledgement far out of range.
    c.send(0, bytes(74, 1), false);
    c.send(0, bytes(76, 1), false);
    c.send(0, bytes(75, 1), false);
    // Ready and entered game: wrong lengths, forged senders.
    c.send(1, bytes(1, 9));
    c.send(1, bytes(3, 9));
    c.send(1, {9, other});
    c.send(1, bytes(1, 10));
    c.send(1, bytes(3, 10));
    c.send(1, {10, 0});
    c.send(1, {10, 200});
    // What only the server sends: map state, positions, deaths, differences.
    c.send(0, bytes(28 + 145, 0), false);
    c.send(0, {0}, false);
    c.send(1, bytes(27, 5));
    c.send(1, bytes(9, 6));
    c.send(1, {11, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    c.send(1, {11, 0x10, 0, 0, 0, 0xF0, 0xFF, 0xFF});
    std::vector<uint8_t> big = bytes(3000, 11);
    c.send(1, big);
    // Chat-channel and unused types.
    c.send(2, bytes(40, 1));
    c.send(3, bytes(10, 6));
    c.send(1, bytes(20, 12));
    // A well-formed ready ends it: the answer follows everything above.
    c.send(1, {9, (uint8_t)slot});
    const uint32_t sent = enet_time_get();
    while (readies == 0 && !c.gone && enet_time_get() - sent < PATIENCE_MS)
        pump(10);
    printf("g slot %d ready %s\n", slot > 0 ? 1 : 0, readies > 0 ? "answered" : "missing");
    enet_peer_disconnect(c.peer, 0);
    const uint32_t left = enet_time_get();
    while (!c.gone && enet_time_get() - left < 3000)
        pump(10);
    c.heard.clear();
}

int main(int argc, char **argv)
{
    if (argc != 4 || sodium_init() < 0 || enet_initialize() != 0)
    {
        fprintf(stderr, "usage: thornvel-netpeer PORT PASSWORD SCENE\n");
        return 1;
    }
    g_port = (uint16_t)atoi(argv[1]);
    g_password = argv[2];
    const std::string scene = argv[3];
    const struct
    {
        const char *name;
        void (*run)();
    } scenes[] = {{"join", sceneJoin},         {"full", sceneFull},          {"leave", sceneLeave},
                  {"hostile", sceneHostile},   {"replay", sceneReplay},      {"twice", sceneTwice},
                  {"refusals", sceneRefusals}, {"idle", sceneIdle},          {"watch", sceneWatch},
                  {"forge", sceneForge},       {"vote", sceneVote},          {"started", sceneStartedRefusals},
                  {"tics", sceneTics},         {"vote3", sceneVote3},        {"vote4", sceneVote4},
                  {"vote5", sceneVote5},       {"glhostile", sceneGlHostile}};
    for (const auto &s : scenes)
        if (scene == s.name)
        {
            s.run();
            for (auto &c : g_clients)
                c->print();
            g_clients.clear();
            enet_deinitialize();
            return 0;
        }
    fprintf(stderr, "unknown scene %s\n", scene.c_str());
    return 1;
}
