// Raw loopback connections for the listener's limit tests.
#include "raw_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>

namespace testkit {

// Opens plain TCP connections to a loopback port without sending anything, and tells whether the
// far end has closed one. The caller owns each descriptor until closeAll closes it; a failed
// connection gives -1, which closeAll skips.
int connectIdle(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool closedByServer(int fd, std::chrono::seconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count() * 1000)) <= 0)
        return false;
    char byte = 0;
    // Waiting data also wakes poll, so a read decides: 0 is an orderly close, -1 an error such as
    // a reset, and 1 means data came, of which this consumes a byte.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

void closeAll(std::vector<int>& fds) {
    for (int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
    fds.clear();
}

}  // namespace testkit
