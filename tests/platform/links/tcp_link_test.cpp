#include "platform/tcp_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/support/loopback.h"

using mvr::platform::TcpLink;

namespace {
// A loopback server accepting one client.
struct Server {
    QTcpServer server;
    QTcpSocket* client = nullptr;
    Server() { server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server.serverPort(); }
    bool accept() {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) return false;
        client = server.nextPendingConnection();
        return client != nullptr;
    }
};

// A controller on a thread of its own with plain blocking sockets, so that it
// answers while the link's event loop is busy awaiting the answer.  Every wait
// is bounded: a failing test never hangs in the peer.
class ThreadPeer {
public:
    explicit ThreadPeer(std::function<void(int)> serve) {
        listener_ = mvr::test::listenOnLoopback(1, port_);
        if (listener_ < 0) return;
        thread_ = std::thread([this, serve = std::move(serve)] {
            if (!readable(listener_)) return;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            const int one = 1;  // pieces leave when sent, as a controller's do
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serve(fd);
            ::close(fd);
        });
    }
    ~ThreadPeer() {
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    quint16 port() const { return port_; }

    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 5000) == 1;
    }
    // Exactly `n` bytes, or false.
    static bool readExactly(int fd, char* out, std::size_t n) {
        for (std::size_t have = 0; have < n;) {
            if (!readable(fd)) return false;
            const ssize_t k = ::recv(fd, out + have, n - have, 0);
            if (k <= 0) return false;
            have += static_cast<std::size_t>(k);
        }
        return true;
    }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

// Answer k of a lock-step exchange: eight bytes that tell the answers apart.
QByteArray answer(int k) { return QByteArray("answer") + char('A' + k / 26) + char('a' + k % 26); }
}  // namespace

TEST(TcpLink, ConnectsWithoutBlockingAndCarriesBytesBothWays) {
    Server srv;
    ASSERT_TRUE(srv.server.isListening());
    TcpLink link;
    QSignalSpy connected(&link, &TcpLink::connected);
    link.setHost("127.0.0.1", srv.port());
    link.connectToController();
    // Asynchronous: nothing is established when the call returns.
    EXPECT_FALSE(link.isConnected());
    link.write(QByteArray("\x01\x02", 2));  // dropped, not queued for later
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(srv.accept());
    EXPECT_TRUE(link.isConnected());

    link.write(
        QByteArray::fromHex("000100000006010400010"
                            "07F"));
    QTRY_COMPARE_WITH_TIMEOUT(srv.client->bytesAvailable(), 12, 5000);
    EXPECT_EQ(srv.client->readAll().toHex(' '), "00 01 00 00 00 06 01 04 00 01 00 7f");

    EXPECT_TRUE(link.takeReceived().isEmpty());
    srv.client->write(QByteArray::fromHex("0001000000"));
    srv.client->write(QByteArray::fromHex("0501040200"));
    srv.client->flush();
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += link.takeReceived()).size() == 10, 5000);
    EXPECT_EQ(got.toHex(' '), "00 01 00 00 00 05 01 04 02 00");
}

TEST(TcpLink, PeerCloseIsReportedAndReconnectWorks) {
    Server srv;
    TcpLink link;
    QSignalSpy connected(&link, &TcpLink::connected);
    QSignalSpy disconnected(&link, &TcpLink::disconnected);
    link.setHost("127.0.0.1", srv.port());
    link.connectToController();
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(srv.accept());
    srv.client->close();
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_FALSE(link.isConnected());

    link.reconnect();
    ASSERT_TRUE(connected.wait(5000));
    EXPECT_TRUE(link.isConnected());
    // Closing on our side is not reported as a loss.
    link.disconnectFromController();
    QTest::qWait(50);
    EXPECT_EQ(disconnected.count(), 1);
}

TEST(TcpLink, RefusedConnectFailsAndRetriesDoNotPileUp) {
    quint16 port = 0;
    {
        QTcpServer probe;  // a port nobody listens on any more
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TcpLink link;
    QSignalSpy failed(&link, &TcpLink::connectFailed);
    link.setHost("127.0.0.1", port);
    link.reconnect();
    // A second send while the first attempt runs does not restart it.
    EXPECT_TRUE(link.connecting() || failed.count() == 1);
    link.reconnect();
    ASSERT_TRUE(failed.count() == 1 || failed.wait(5000));
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(link.errorText().isEmpty());
    EXPECT_FALSE(link.isConnected());
    // Each later send tries again.
    link.reconnect();
    ASSERT_TRUE(failed.wait(5000));
}

TEST(TcpLink, EmptyHostFailsOnTheNextTurn) {
    TcpLink link;
    QSignalSpy failed(&link, &TcpLink::connectFailed);
    link.setHost("", 502);
    link.connectToController();
    EXPECT_EQ(failed.count(), 0);
    ASSERT_TRUE(failed.wait(2000));
}

// However each answer arrives (at once, within the wait, whole after the
// awake wait ran out, or in two pieces the second of which comes long after
// the wait gave up), every byte is taken once and in order, with the wait
// off, short or long.
TEST(TcpLink, AwaitedAnswersAreTakenWholeAndInOrder) {
    constexpr int kExchanges = 40;
    for (const int waitUs : {0, TcpLink::kAnswerWaitUs, 200000}) {
        SCOPED_TRACE(waitUs);
        ThreadPeer peer([](int fd) {
            char request[2];
            for (int k = 0; k < kExchanges; ++k) {
                if (!ThreadPeer::readExactly(fd, request, sizeof request)) return;
                const QByteArray a = answer(k);
                if (k % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (k % 4 == 0 || k % 4 == 3) {
                    ::send(fd, a.constData(), a.size(), MSG_NOSIGNAL);
                    continue;
                }
                ::send(fd, a.constData(), 3, MSG_NOSIGNAL);
                if (k % 4 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(3));
                ::send(fd, a.constData() + 3, a.size() - 3, MSG_NOSIGNAL);
            }
        });
        ASSERT_NE(peer.port(), 0);
        TcpLink link;
        link.setAnswerWaitUs(waitUs);
        QSignalSpy connected(&link, &TcpLink::connected);
        link.setHost("127.0.0.1", peer.port());
        link.connectToController();
        ASSERT_TRUE(connected.wait(5000));

        QByteArray got, expected;
        for (int k = 0; k < kExchanges; ++k) expected += answer(k);
        int answered = 0;
        QEventLoop loop;
        QObject::connect(&link, &TcpLink::readable, &loop, [&] {
            got += link.takeReceived();
            // The next request only once this answer is whole: one in flight.
            while (answered < kExchanges && got.size() >= (answered + 1) * 8) {
                if (++answered < kExchanges) link.write(QByteArray("r") + char(answered));
            }
            if (answered == kExchanges) loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        link.write(QByteArray("r") + char(0));
        loop.exec();
        EXPECT_EQ(got, expected);
    }
}

// Awake or asleep, a wait for a slow answer hands the event loop back: a
// timer due long before the answer fires before it.
TEST(TcpLink, ASlowAnswerLeavesTheEventLoopItsTurn) {
    constexpr int kExchanges = 4;
    ThreadPeer peer([](int fd) {
        char request[2];
        for (int k = 0; k < kExchanges; ++k) {
            if (!ThreadPeer::readExactly(fd, request, sizeof request)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QByteArray a = answer(k);
            ::send(fd, a.constData(), a.size(), MSG_NOSIGNAL);
        }
    });
    ASSERT_NE(peer.port(), 0);
    TcpLink link;
    link.setAnswerWaitUs(TcpLink::kAnswerWaitUs);
    QSignalSpy connected(&link, &TcpLink::connected);
    link.setHost("127.0.0.1", peer.port());
    link.connectToController();
    ASSERT_TRUE(connected.wait(5000));

    // The first request is awaited awake, the second is a trial asleep.
    QByteArray got;
    int answered = 0, timersFirst = 0;
    bool timerFired = false;
    QEventLoop loop;
    auto send = [&](int k) {
        timerFired = false;
        QTimer::singleShot(5, &loop, [&] { timerFired = true; });
        link.write(QByteArray("r") + char(k));
    };
    QObject::connect(&link, &TcpLink::readable, &loop, [&] {
        got += link.takeReceived();
        if (got.size() < (answered + 1) * 8) return;
        timersFirst += timerFired;
        if (++answered < kExchanges)
            send(answered);
        else
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    send(0);
    loop.exec();
    EXPECT_EQ(answered, kExchanges);
    EXPECT_EQ(timersFirst, kExchanges);
}

TEST(TcpLink, APeerThatClosesWhileTheAnswerIsAwaitedIsReportedAsALoss) {
    ThreadPeer peer([](int fd) {
        char request[2];
        ThreadPeer::readExactly(fd, request, sizeof request);
    });
    TcpLink link;
    link.setAnswerWaitUs(200000);
    QSignalSpy connected(&link, &TcpLink::connected);
    QSignalSpy disconnected(&link, &TcpLink::disconnected);
    link.setHost("127.0.0.1", peer.port());
    link.connectToController();
    ASSERT_TRUE(connected.wait(5000));
    link.write(QByteArray("r0"));
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_FALSE(link.isConnected());
    EXPECT_TRUE(link.takeReceived().isEmpty());
}
