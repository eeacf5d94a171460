// The network game as the start-up sees it: the server to join.
#include "network.h"

#include <cstdio>

char g_netJoinAddress[256] = "";

// The client connection itself is made by the network layer from this request.
void Net_JoinServer(const char *address)
{
    snprintf(g_netJoinAddress, sizeof(g_netJoinAddress), "%s", address ? address : "");
}
