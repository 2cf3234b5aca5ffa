#include "platform/tcp_link.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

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
