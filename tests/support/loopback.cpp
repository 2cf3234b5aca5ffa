/*
 * Builds IPv4 loopback addresses and opens listening TCP sockets on them. The caller owns the
 * returned descriptor and must close it.
 */
#include "tests/support/loopback.h"

#include <sys/socket.h>
#include <unistd.h>

namespace mvr::test {

sockaddr_in loopbackAddress(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

int listenOnLoopback(int backlog, std::uint16_t& port) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a = loopbackAddress(0);
    socklen_t len = sizeof a;
    // Binding port 0 lets the kernel choose; getsockname then overwrites `a` with the real port,
    // still in network byte order.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace mvr::test
