// The network game as the start-up sees it: the server to join.
#pragma once

// The host (optionally ":port") that the program joins as a client; "" for none.
extern char g_netJoinAddress[256];

// Joins a server as a client.
void Net_JoinServer(const char *address);
