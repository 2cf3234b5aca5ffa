// The probe's TCP connection on a plain socket: it reaches the controller by
// address or by name, carries bytes both ways, notices the controller closing,
// and says why a connect failed (refused at once, or nobody answering by the
// connect time-out).
#include "platform/fleet/tcp_probe_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <string>

#include "tests/support/loopback.h"
#include "tests/support_qt/sim_process.h"

using mvr::fleet::TcpProbeSocket;

namespace {

constexpr int kBoundMs = 10000;  // against a hang only

// Records what the socket reports. The callbacks hold this, so a Watch must stay where it is while
// the socket can still call back, and it is attached before connectTo so that no event is missed.
struct Watch {
    bool connected = false;
    bool closed = false;
    QString failure;
    std::string received;
    explicit Watch(TcpProbeSocket& s) {
        s.onConnected = [this] { connected = true; };
        s.onConnectFailed = [this](const QString& why) { failure = why; };
        s.onClosed = [this] { closed = true; };
        s.onBytes = [this](std::span<const std::uint8_t> b) {
            received.append(reinterpret_cast<const char*>(b.data()), b.size());
        };
    }
    // True once the connect has ended either way. It relies on a failed connect carrying a text,
    // since an empty one would look like no failure.
    bool settled() const { return connected || !failure.isEmpty(); }
};

// Returns the accepted descriptor, which the caller closes, or -1 when nobody connects within the
// bound. The poll comes first because accept alone could block without end.
int acceptOne(int listener) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, kBoundMs) != 1) return -1;
    return ::accept(listener, nullptr, nullptr);
}

// TCP may deliver the bytes in several pieces, so this reads on until n are there. It returns
// fewer when the peer closes or the bound passes, and can return more, since each recv takes up to
// 256 bytes.
std::string readSome(int fd, std::size_t n) {
    std::string out;
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kBoundMs) != 1) break;
        char buffer[256];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

}  // namespace

TEST(TcpProbeSocket, ReachesTheControllerByAddressOrNameAndCarriesBytesBothWays) {
    std::uint16_t port = 0;
    const int listener = mvr::test::listenOnLoopback(4, port);
    ASSERT_GE(listener, 0);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        TcpProbeSocket socket;
        Watch watch(socket);
        socket.connectTo(host, port, kBoundMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.settled(); }, kBoundMs));
        ASSERT_TRUE(watch.connected) << watch.failure.toStdString();
        const int peer = acceptOne(listener);
        ASSERT_GE(peer, 0);

        const std::uint8_t request[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06,
                                        0x01, 0x04, 0x10, 0x01, 0x00, 0x33};
        socket.write(request);
        EXPECT_EQ(readSome(peer, sizeof request),
                  std::string(reinterpret_cast<const char*>(request), sizeof request));
        const std::string answer = "\x00\x01\x00\x00\x00\x03\x01\x84\x02";
        ASSERT_EQ(::send(peer, answer.data(), answer.size(), 0), ssize_t(answer.size()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.received == answer; }, kBoundMs));

        ::close(peer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.closed; }, kBoundMs));
        EXPECT_FALSE(socket.isConnected());
        socket.write(request);  // dropped, not sent anywhere
        // A close after a successful connect is reported through onClosed and must not look like a
        // failed connect.
        EXPECT_TRUE(watch.failure.isEmpty());
    }
    ::close(listener);
}

TEST(TcpProbeSocket, AFailedConnectSaysWhy) {
    // A port nobody listens on: refused at once.
    {
        TcpProbeSocket socket;
        Watch watch(socket);
        socket.connectTo("127.0.0.1", mvr::test::freeTcpPort(), kBoundMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.settled(); }, kBoundMs));
        EXPECT_EQ(watch.failure, "Connection refused");
        EXPECT_FALSE(socket.isConnected());
    }
    // A listener whose queue is full drops the handshake, as a controller
    // that swallows SYNs: the connect fails at its time-out.
    std::uint16_t port = 0;
    const int listener = mvr::test::listenOnLoopback(0, port);
    ASSERT_GE(listener, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = mvr::test::loopbackAddress(port);
    // This connect has to finish before the tested one starts: it is never accepted and so
    // occupies the queue, which was given a backlog of 0.
    ASSERT_EQ(::connect(filler, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    {
        TcpProbeSocket socket;
        Watch watch(socket);
        socket.connectTo("127.0.0.1", port, 200);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The time-out is noticed by calling checkTimeout, so the wait calls it on each
                // turn; the 200 ms run out long before the 10000 ms bound.
                socket.checkTimeout();
                return watch.settled();
            },
            kBoundMs));
        EXPECT_FALSE(watch.connected);
        EXPECT_EQ(watch.failure, "no answer");
        EXPECT_FALSE(socket.connecting());
    }
    ::close(filler);
    ::close(listener);
}
