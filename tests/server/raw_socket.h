// Test helper: raw TCP connections that send nothing, and whether the server closed them.
#pragma once

#include <chrono>
#include <vector>

namespace testkit {

// A plain TCP connection to the loopback port, or -1.
int connectIdle(int port);
// Whether the server closed the connection within the wait (end of stream or a reset).
bool closedByServer(int fd, std::chrono::seconds wait);
void closeAll(std::vector<int>& fds);

}  // namespace testkit
