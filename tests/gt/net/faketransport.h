// A transport without sockets for the connection layer: queued events in, sent packets and disconnects out, a
// clock that moves only when told or when a service call waits for nothing.
#pragma once

#include "netconnect.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace fakenet
{

struct Sent
{
    int32_t peer, channel;
    std::vector<uint8_t> data;
    bool reliable;
};

// An event owns its bytes until service() hands it out, so a test may drop its own buffer after
// queueing.
struct Queued
{
    NetEventType type;
    int32_t peer, channel;
    std::vector<uint8_t> data;
    bool reliable;
    uint32_t reason;
};

// Lives for the process; reset() starts each case afresh.
struct Fake
{
    bool host = false;
    bool failCreate = false;
    // Any value but 0 is handed back by connectTo(), and then no connect event is queued.
    int32_t connectResult = 0;
    bool answerConnect = true; // a connect is answered by a connect event
    std::deque<Queued> queue;
    // Backs the data pointer of the event service() returned last: the next event, release() or
    // reset() invalidates that pointer.
    std::vector<uint8_t> current;
    std::vector<Sent> sent;
    std::vector<std::pair<int32_t, uint32_t>> disconnects;
    int32_t connects = 0, resets = 0;
    uint32_t now = 1000;
    uint32_t addresses[NET_MAX_PEERS] = {};

    void reset()
    {
        *this = Fake{};
        for (int32_t p = 0; p < NET_MAX_PEERS; p++)
            addresses[p] = 0x0100007Fu + ((uint32_t)p << 24);
    }
    void connect(int32_t peer) { queue.push_back({NET_EVENT_CONNECT, peer, 0, {}, true, 0}); }
    void receive(int32_t peer, int32_t channel, std::vector<uint8_t> data, bool reliable = true)
    {
        queue.push_back({NET_EVENT_RECEIVE, peer, channel, std::move(data), reliable, 0});
    }
    void disconnect(int32_t peer, uint32_t reason = 0)
    {
        queue.push_back({NET_EVENT_DISCONNECT, peer, 0, {}, true, reason});
    }
    // The packets sent to the peer since the last take, oldest first.
    std::vector<Sent> take(int32_t peer)
    {
        std::vector<Sent> mine, rest;
        // Packets for other peers go back to the queue in their old order, so peers can be taken
        // in any sequence.
        for (Sent &s : sent)
            (s.peer == peer ? mine : rest).push_back(std::move(s));
        sent = std::move(rest);
        return mine;
    }
};
inline Fake fake;

inline _ENetHost *createServer(uint16_t, int32_t, int32_t)
{
    static char handle;
    if (fake.failCreate)
        return nullptr;
    fake.host = true;
    // Only a non-null token: the address of a static byte, with no host behind it.
    return reinterpret_cast<_ENetHost *>(&handle);
}
inline int32_t createClient(int32_t)
{
    if (fake.failCreate)
        return -1;
    fake.host = true;
    return 0;
}
inline int32_t connectTo(const char *, uint16_t, int32_t)
{
    fake.connects++;
    if (fake.connectResult == 0 && fake.answerConnect)
        fake.connect(0);
    return fake.connectResult;
}
inline void destroyHost()
{
    fake.host = false;
    // Undelivered events go with the host; sent packets, disconnects and counters stay for the
    // test to read.
    fake.queue.clear();
}
inline int32_t service(NetEvent *event, uint32_t timeoutMs)
{
    *event = NetEvent{};
    if (fake.queue.empty())
    {
        // An empty queue counts as the full wait: from 1000, a timeout of 5 leaves the clock at
        // 1005. A waiting event costs no time.
        fake.now += timeoutMs;
        return 0;
    }
    Queued q = std::move(fake.queue.front());
    fake.queue.pop_front();
    // The bytes must outlive q, which ends with this call, so they move to the shared buffer
    // before event->data is set.
    fake.current = std::move(q.data);
    event->type = q.type;
    event->peer = q.peer;
    event->channel = q.channel;
    event->data = fake.current.data();
    event->length = fake.current.size();
    event->reliable = q.reliable;
    event->reason = q.reason;
    event->address = q.peer >= 0 && q.peer < NET_MAX_PEERS ? fake.addresses[q.peer] : 0;
    event->port = (uint16_t)(40000 + q.peer);
    return 1;
}
inline void release(NetEvent *event)
{
    fake.current.clear();
    event->data = nullptr;
    event->length = 0;
}
inline int32_t send(int32_t peer, int32_t channel, const uint8_t *data, size_t length, bool reliable)
{
    // Copies the bytes, so the caller's buffer may be reused at once.
    fake.sent.push_back({peer, channel, std::vector<uint8_t>(data, data + length), reliable});
    return 0;
}
inline void disconnectLater(int32_t peer, uint32_t reason)
{
    // Only recorded: no disconnect event follows unless the test queues one with
    // fake.disconnect().
    fake.disconnects.push_back({peer, reason});
}
inline void resetPeer(int32_t)
{
    fake.resets++;
}
inline void keepAlive() {}
inline void addressText(int32_t peer, char *text, size_t size)
{
    snprintf(text, size, "127.0.0.%d", peer + 1);
}
inline uint32_t clock()
{
    return fake.now;
}

inline const NetTransport transport = {createServer, createClient,    connectTo, destroyHost, service,     release,
                                       send,         disconnectLater, resetPeer, keepAlive,   addressText, clock};

} // namespace fakenet
