// The connection layer's transport on ENet: one host at a time, peers by their number in the host.
#include "hooks.h"
#include "netconnect.h"

#include <enet/enet.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// Lives from a host's creation to its destruction.
struct EnetState
{
    // Stays true once set, since destroying a host does not shut the library down.
    bool initialised = false;
    ENetHost *host = nullptr;
    ENetPeer *server = nullptr;   // a client's peer
    ENetPacket *packet = nullptr; // the packet of the last event, destroyed at release
} enet;

bool initialise(void)
{
    // Runs the library's start-up for the first host only. A failed attempt leaves the flag false,
    // so the next host tries again.
    if (!enet.initialised)
    {
        if (enet_initialize() != 0)
            return false;
        // Registered once with the start-up, so the library closes at program exit and not with a
        // host.
        atexit(enet_deinitialize);
        enet.initialised = true;
    }
    return true;
}

void limit(ENetHost *host, size_t packet, size_t waiting)
{
    // Set straight after creation, before the host is first serviced, so no packet is received
    // under ENet's own limits.
    host->maximumPacketSize = packet;
    host->maximumWaitingData = waiting;
}

void keepAlive(void)
{
    // Without an event to fill, ENet still sends and receives; what arrives stays queued for the
    // next call of service.
    if (enet.host)
        enet_host_service(enet.host, nullptr, 0);
}

ENetPeer *peerOf(int32_t peer)
{
    // On a client only number 0 is valid and means the server; on a server the number indexes the
    // host's peer array. Null covers a missing host and a number out of range, and the callers
    // then do nothing or report failure.
    if (!enet.host)
        return nullptr;
    if (enet.server)
        return peer == 0 ? enet.server : nullptr;
    if (peer < 0 || (size_t)peer >= enet.host->peerCount)
        return nullptr;
    return &enet.host->peers[peer];
}

_ENetHost *createServer(uint16_t port, int32_t peers, int32_t channels)
{
    // One host of either kind at a time: creation fails until destroyHost has run.
    if (enet.host || !initialise())
        return nullptr;
    // Debian's ENet speaks IPv4 only: every IPv4 address of the machine.
    ENetAddress address = {};
    address.host = ENET_HOST_ANY;
    address.port = port;
    enet.host = enet_host_create(&address, (size_t)peers, (size_t)channels, 0, 0);
    if (!enet.host)
        return nullptr;
    limit(enet.host, NET_MAX_PACKET_SIZE, NET_MAX_WAITING_DATA);
    netKeepAliveHook = keepAlive;
    return enet.host;
}

int32_t createClient(int32_t channels)
{
    if (enet.host || !initialise())
        return -1;
    ENetAddress local = {};
#if THORNVEL_GL
    // The loopback tests give each client an address of its own, which is its id on the server.
    const char *bind = getenv("THORNVEL_NET_BIND");
    const bool bound = bind && *bind && enet_address_set_host_ip(&local, bind) == 0;
#else
    const bool bound = false;
#endif
    // A client has room for a single peer, the server.
    enet.host = enet_host_create(bound ? &local : nullptr, 1, (size_t)channels, 0, 0);
    if (!enet.host)
        return -1;
    limit(enet.host, NET_MAX_CLIENT_PACKET_SIZE, NET_MAX_CLIENT_WAITING_DATA);
    netKeepAliveHook = keepAlive;
    return 0;
}

int32_t connect(const char *host, uint16_t port, int32_t channels)
{
    // -1 means no host or no free peer, -2 a name that did not resolve.
    if (!enet.host)
        return -1;
    ENetAddress address = {};
    if (enet_address_set_host(&address, host) != 0)
        return -2;
    address.port = port;
    // Only starts the handshake; its success arrives later as a connect event from service.
    enet.server = enet_host_connect(enet.host, &address, (size_t)channels, 0);
    return enet.server ? 0 : -1;
}

void release(NetEvent *event)
{
    // The event's data points into this packet, so both end together. The null pointer lets
    // release run again without harm.
    if (enet.packet)
        enet_packet_destroy(enet.packet);
    enet.packet = nullptr;
    event->data = nullptr;
    event->length = 0;
}

void destroyHost(void)
{
    // The held packet goes before its host; release needs an event to clear, so a throwaway one is
    // passed.
    NetEvent none = {};
    release(&none);
    if (enet.host)
        enet_host_destroy(enet.host);
    enet.host = nullptr;
    enet.server = nullptr;
    netKeepAliveHook = nullptr;
}

int32_t service(NetEvent *event, uint32_t timeoutMs)
{
    // Ends the previous event's packet as well: data that must outlast the next call has to be
    // copied.
    release(event);
    *event = NetEvent{};
    if (!enet.host)
        return -1;
    ENetEvent e;
    const int r = enet_host_service(enet.host, &e, timeoutMs);
    if (r <= 0)
        return r;
    // The distance into the peer array is the peer's number; a client reports 0 instead, which
    // peerOf maps back to the server.
    event->peer = (int32_t)(e.peer - enet.host->peers);
    if (enet.server)
        event->peer = 0;
    event->address = e.peer->address.host;
    event->port = e.peer->address.port;
    event->channel = e.channelID;
    // The mean of two round-trip figures: 40 and 60 ms give 50.
    event->latency = (e.peer->roundTripTime + e.peer->lastRoundTripTime) / 2;
    switch (e.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        event->type = NET_EVENT_CONNECT;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        event->type = NET_EVENT_RECEIVE;
        // The packet now belongs to this layer until release destroys it.
        enet.packet = e.packet;
        event->data = e.packet->data;
        event->length = e.packet->dataLength;
        event->reliable = (e.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        event->type = NET_EVENT_DISCONNECT;
        event->reason = e.data;
        break;
    default:
        break;
    }
    return 1;
}

int32_t send(int32_t peer, int32_t channel, const uint8_t *data, size_t length, bool reliable)
{
    ENetPeer *p = peerOf(peer);
    if (!p)
        return -1;
    ENetPacket *packet = enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet)
        return -1;
    // ENet takes the packet over only when the send succeeds; otherwise it would leak here.
    if (enet_peer_send(p, (enet_uint8)channel, packet) != 0)
    {
        enet_packet_destroy(packet);
        return -1;
    }
    return 0;
}

void disconnectLater(int32_t peer, uint32_t reason)
{
    // Packets already queued for the peer go out before the disconnect.
    if (ENetPeer *p = peerOf(peer))
        enet_peer_disconnect_later(p, reason);
}

void resetPeer(int32_t peer)
{
    if (ENetPeer *p = peerOf(peer))
        enet_peer_reset(p);
}

void addressText(int32_t peer, char *text, size_t size)
{
    text[0] = 0;
    if (ENetPeer *p = peerOf(peer))
        if (enet_address_get_host_ip(&p->address, text, size) != 0)
            snprintf(text, size, "?");
}

uint32_t clock(void)
{
    return enet_time_get();
}

} // namespace

// Filled by position, so the order must follow the fields of NetTransport.
const NetTransport g_enetTransport = {createServer, createClient,    connect,   destroyHost, service,     release,
                                      send,         disconnectLater, resetPeer, keepAlive,   addressText, clock};
