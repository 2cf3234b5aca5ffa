#pragma once
// Plain POSIX loopback sockets for test peers that must not share the event
// loop of the code under test (a peer on its own thread, a port that never
// answers).
#include <netinet/in.h>

#include <cstdint>

namespace mvr::test {

// The address 127.0.0.1:port.
sockaddr_in loopbackAddress(std::uint16_t port);

// A TCP socket listening on 127.0.0.1 at a port the kernel chose, with room
// for `backlog` pending connections.  Returns its descriptor and sets `port`;
// -1 (port 0) when the system refuses.
int listenOnLoopback(int backlog, std::uint16_t& port);

}  // namespace mvr::test
