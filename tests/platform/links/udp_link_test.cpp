#include "platform/udp_link.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QNetworkProxy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>
#include <thread>

using mvr::platform::describeUdpBindError;

TEST(UdpBindError, APortBelow1024RefusedForWantOfRootNamesTheCauseAndTheWayRound) {
    struct Case {
        quint16 port;
        bool accessDenied;
        bool hinted;
    } cases[] = {{1000, true, true}, {1023, true, true}, {1024, true, false}, {1000, false, false}};
    const QString system = "The address is protected";
    for (const Case& c : cases) {
        const QString text = describeUdpBindError(system, c.port, c.accessDenied);
        EXPECT_TRUE(text.startsWith(system)) << text.toStdString();
        EXPECT_EQ(text.contains("--local-port 1024 or above"), c.hinted) << c.port;
        EXPECT_EQ(text.contains("below 1024 need root"), c.hinted) << c.port;
    }
}

namespace {
using mvr::platform::UdpLink;

QByteArray waitForDatagram(QUdpSocket& s) {
    if (!s.hasPendingDatagrams() && !s.waitForReadyRead(3000)) return {};
    QByteArray d(int(s.pendingDatagramSize()), 0);
    s.readDatagram(d.data(), d.size());
    return d;
}
}  // namespace

// What the link sends reaches the controller's address and port; of what
// comes back only the controller's datagrams are handed on, whole and in
// order, however many queued up in one turn.
TEST(UdpLink, SendsToTheControllerAndHandsOnOnlyItsDatagrams) {
    QUdpSocket controller, stranger;
    ASSERT_TRUE(controller.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    UdpLink link;
    ASSERT_TRUE(link.setController("127.0.0.1", controller.localPort()));
    QString error;
    ASSERT_TRUE(link.open("127.0.0.1", 0, &error)) << error.toStdString();
    ASSERT_NE(link.boundPort(), 0);
    QList<QByteArray> received;
    QObject::connect(&link, &UdpLink::datagramReceived,
                     [&](const QByteArray& d) { received.append(d); });

    link.sendDatagram({0xCC, 0xCC, 0xAA, 0xAA, 0x00, 0x42, 0x12, 0x53});
    EXPECT_EQ(waitForDatagram(controller).toHex(' '), "cc cc aa aa 00 42 12 53");

    const QByteArray big(1500, '\x5A');
    stranger.writeDatagram("not the controller", QHostAddress::LocalHost, link.boundPort());
    controller.writeDatagram("first", QHostAddress::LocalHost, link.boundPort());
    controller.writeDatagram(big, QHostAddress::LocalHost, link.boundPort());
    QTest::qWait(100);  // all three queue before the link's turn
    for (int i = 0; i < 100 && received.size() < 2; ++i) QTest::qWait(10);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], "first");
    EXPECT_EQ(received[1], big);
}

// A receiver may close the link from inside its call; nothing more is read.
TEST(UdpLink, ClosedFromInsideItsReceiverReadsNoMore) {
    QUdpSocket controller;
    ASSERT_TRUE(controller.bind(QHostAddress::LocalHost, 0));
    UdpLink link;
    ASSERT_TRUE(link.setController("127.0.0.1", controller.localPort()));
    ASSERT_TRUE(link.open("127.0.0.1", 0));
    const quint16 port = link.boundPort();
    int calls = 0;
    QObject::connect(&link, &UdpLink::datagramReceived, [&](const QByteArray&) {
        ++calls;
        link.close();
    });
    controller.writeDatagram("one", QHostAddress::LocalHost, port);
    controller.writeDatagram("two", QHostAddress::LocalHost, port);
    QTest::qWait(200);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(link.isOpen());
    link.sendDatagram({1, 2, 3});  // closed: nothing leaves, nothing breaks
}

// The controller speaks IPv4: neither it nor the PC side may be given another address.
TEST(UdpLink, RefusesAddressesThatAreNotIPv4) {
    UdpLink link;
    QString error;
    EXPECT_FALSE(link.setController("::1", 8192, &error));
    EXPECT_TRUE(error.contains("not an IPv4 address")) << error.toStdString();
    EXPECT_FALSE(link.open("::1", 0, &error));
    EXPECT_TRUE(error.contains("not an IPv4 address")) << error.toStdString();
    EXPECT_FALSE(link.isOpen());
}

// A proxy set for the application (or found in the system's settings) never
// captures the link: the controller is on the engineer's own network.
TEST(UdpLink, GoesStraightToTheControllerWhateverProxyIsConfigured) {
    QUdpSocket controller;
    ASSERT_TRUE(controller.bind(QHostAddress::LocalHost, 0));
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", 1));
    UdpLink link;
    ASSERT_TRUE(link.setController("127.0.0.1", controller.localPort()));
    QString error;
    const bool opened = link.open("127.0.0.1", 0, &error);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(opened) << error.toStdString();
    link.sendDatagram({0x12, 0x12, 0x34, 0x34});
    EXPECT_EQ(waitForDatagram(controller).toHex(' '), "12 12 34 34");
}

namespace {
// A controller on its own thread, so that it answers while the link waits
// awake: each datagram echoed after `delayMs`, until `count` were answered.
struct EchoController {
    int fd = -1;
    quint16 port = 0;
    std::thread thread;
    EchoController(int count, int delayMs) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        timeval tv{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        thread = std::thread([this, count, delayMs] {
            char buffer[512];
            for (int i = 0; i < count; ++i) {
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n < 0) return;
                if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                ::sendto(fd, buffer, std::size_t(n), 0, reinterpret_cast<sockaddr*>(&from),
                         fromLength);
            }
        });
    }
    ~EchoController() {
        thread.join();
        ::close(fd);
    }
};
}  // namespace

// Awaited awake or asleep (an answer later than the wait), every answer is
// handed on once and in order, and a stranger's datagram never is.
TEST(UdpLink, AnswersAwaitedAwakeArriveOnceInOrder) {
    for (const int delayMs : {0, 5}) {
        constexpr int kRounds = 20;
        EchoController controller(kRounds, delayMs);
        QUdpSocket stranger;
        ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
        UdpLink link;
        link.setAnswerWaitUs(UdpLink::kAnswerWaitUs);
        ASSERT_TRUE(link.setController("127.0.0.1", controller.port));
        ASSERT_TRUE(link.open("127.0.0.1", 0));
        QList<QByteArray> received;
        QObject::connect(&link, &UdpLink::datagramReceived, [&](const QByteArray& d) {
            received.append(d);
            if (received.size() < kRounds) link.sendDatagram({std::uint8_t(received.size()), 0x5A});
        });
        // Queued ahead of the first answer: the wait reads past it.
        stranger.writeDatagram("\x00\x5A", 2, QHostAddress::LocalHost, link.boundPort());
        QTest::qWait(20);
        link.sendDatagram({0, 0x5A});
        for (int i = 0; i < 300 && received.size() < kRounds; ++i) QTest::qWait(10);
        QTest::qWait(20);
        ASSERT_EQ(received.size(), kRounds) << "delay " << delayMs;
        for (int i = 0; i < kRounds; ++i) {
            QByteArray expected(2, '\x5A');
            expected[0] = char(i);
            EXPECT_EQ(received[i], expected) << "answer " << i << ", delay " << delayMs;
        }
    }
}

// A long lock-step run whose answers all come within the wait is followed in
// one turn only for so long: the event loop's timers run in the middle of it,
// and every answer still arrives once and in order.
TEST(UdpLink, ALongRunOfAnswersAwaitedAwakeLetsTheEventLoopTurn) {
    constexpr int kRounds = 3000;
    EchoController controller(kRounds, 0);
    UdpLink link;
    link.setAnswerWaitUs(200000);  // every answer within the wait, however busy the machine
    ASSERT_TRUE(link.setController("127.0.0.1", controller.port));
    ASSERT_TRUE(link.open("127.0.0.1", 0));
    int received = 0;
    bool inOrder = true;
    QObject::connect(&link, &UdpLink::datagramReceived, [&](const QByteArray& d) {
        inOrder = inOrder && d == QByteArray::number(received);
        if (++received == kRounds) return;
        const QByteArray next = QByteArray::number(received);
        link.sendDatagram(mvr::udp::Bytes(next.begin(), next.end()));
    });
    int ticksMidway = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (received > 0 && received < kRounds) ++ticksMidway;
    });
    tick.start(1);
    QEventLoop loop;
    QObject::connect(&link, &UdpLink::datagramReceived, &loop, [&] {
        if (received == kRounds) loop.quit();
    });
    QTimer::singleShot(60000, &loop, [&] { loop.exit(1); });  // a lost answer, not a slow one
    link.sendDatagram({'0'});
    ASSERT_EQ(loop.exec(), 0) << received;
    EXPECT_TRUE(inOrder);
    EXPECT_GT(ticksMidway, 0);
}
