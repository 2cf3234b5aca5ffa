/*
 * Drives a SerialLink through a pseudo-terminal, with the test reading and writing the far end as
 * the controller. Bytes written to the link are collected from the master side, and bytes sent
 * from there come back as bytesReceived signals once the event loop runs and receiving is enabled.
 * Further tests cover failed opens, a port already held and the search for a by-id link.
 */
#include "platform/serial_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <cstdlib>

using mvr::platform::SerialLink;

namespace {
// A pseudo-terminal: the test holds the controller's end, the link opens the other.
struct Pty {
    int master = -1;
    QString slavePath;
    Pty() {
        // O_NONBLOCK lets read() return when nothing is waiting instead of hanging the test.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The slave can be opened only after grantpt and unlockpt. On failure slavePath stays
        // empty, which a test can check before it goes on.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slavePath = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
    void send(const QByteArray& b) { ASSERT_EQ(::write(master, b.data(), b.size()), b.size()); }
    // Takes whatever has arrived and returns; an empty result may just mean nothing yet, so
    // callers repeat and collect.
    QByteArray read() {
        QByteArray out;
        char buf[256];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }
};
}  // namespace

TEST(SerialLink, OpensAPathReceivesWhenEnabledAndLightsTheLamps) {
    Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    SerialLink link;
    QSignalSpy received(&link, &SerialLink::bytesReceived);
    QSignalSpy rx(&link, &SerialLink::rxLamp);
    QSignalSpy tx(&link, &SerialLink::txLamp);
    link.setDevice(pty.slavePath);
    ASSERT_TRUE(link.open()) << link.errorText().toStdString();
    ASSERT_NE(link.port(), nullptr);
    EXPECT_EQ(link.port()->baudRate(), 115200);
    EXPECT_FALSE(link.port()->flowControlled());
    // Must come before the other end sends: bytes that arrive while receiving is disabled close
    // the port.
    link.setReceiveEnabled(true);

    link.write(QByteArray::fromHex("01040001007FE02A"));
    QByteArray out;
    // The macro evaluates the expression anew on each try, so out grows across partial reads until
    // all 8 bytes are there.
    QTRY_VERIFY_WITH_TIMEOUT((out += pty.read()).size() == 8, 5000);
    EXPECT_EQ(out.toHex(' '), "01 04 00 01 00 7f e0 2a");
    ASSERT_GE(tx.count(), 1);
    EXPECT_TRUE(tx.first().first().toBool());
    // The lamp goes out again after its hold time.
    QTRY_VERIFY_WITH_TIMEOUT(!tx.last().first().toBool(), 2000);

    pty.send(QByteArray::fromHex("010404"));
    pty.send(QByteArray::fromHex("00DC021C3AD7"));
    QByteArray in;
    // Each signal is removed once its bytes are taken, so a retry does not count them twice. The 3
    // and 6 bytes sent may come as one signal or several.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (; !received.isEmpty(); received.removeFirst())
                in += received.first().first().toByteArray();
            return in.size() == 9;
        }(),
        5000);
    EXPECT_EQ(in.toHex(' '), "01 04 04 00 dc 02 1c 3a d7");
    ASSERT_GE(rx.count(), 1);
    EXPECT_TRUE(rx.first().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!rx.last().first().toBool(), 2000);
}

TEST(SerialLink, AWriteLeavesAtOnceAndALargeOneArrivesWholeAndInOrder) {
    Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    SerialLink link;
    link.setDevice(pty.slavePath);
    ASSERT_TRUE(link.open()) << link.errorText().toStdString();
    // A request is on its way before the event loop turns again: the other
    // end sees it while this thread waits without running the loop.
    link.write(QByteArray::fromHex("01410002000001"));
    // poll blocks the thread without running Qt events, so only bytes that link.write has already
    // handed to the system can satisfy it.
    pollfd readable{pty.master, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 5000), 1);
    QByteArray request;
    for (int i = 0; i < 50 && request.size() < 7; ++i, ::poll(&readable, 1, 100))
        request += pty.read();
    EXPECT_EQ(request.toHex(' '), "01 41 00 02 00 00 01");

    // More than the terminal takes at once: the rest follows as it drains.
    QByteArray big(1 << 20, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so a lost or swapped
    // block shows. Index 251 gives 1757 + 1 = 1758, which is stored as 222.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 251) & 0xFF);
    link.write(big.left(100));
    // The first 100 bytes may still be draining, so this part has to queue behind them.
    link.write(big.mid(100));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += pty.read()).size() >= big.size(), 20000);
    EXPECT_TRUE(out == big);
}

TEST(SerialLink, BytesWhileReceiveIsDisabledCloseThePort) {
    Pty pty;
    SerialLink link;
    QSignalSpy received(&link, &SerialLink::bytesReceived);
    link.setDevice(pty.slavePath);
    ASSERT_TRUE(link.open());
    pty.send(QByteArray::fromHex("0104"));
    QTRY_VERIFY_WITH_TIMEOUT(!link.isOpen(), 5000);
    EXPECT_EQ(received.count(), 0);
    // "접속 " opens it again.
    EXPECT_TRUE(link.open());
}

TEST(SerialLink, OpenFailuresCarryTheSystemsReason) {
    SerialLink link;
    link.setDevice("/nonexistent/ttyMVR");
    EXPECT_FALSE(link.open());
    EXPECT_TRUE(link.errorText().contains("/nonexistent/ttyMVR")) << link.errorText().toStdString();
    EXPECT_FALSE(link.isOpen());
    link.write("x");  // dropped, no crash

    const QString denied = mvr::platform::describeSerialOpenError(
        "/dev/ttyS0", mvr::platform::SerialError::Permission, "Permission denied");
    // The hint is checked only where this account is really denied the device; elsewhere it may be
    // missing or open to it. errno has a meaning only after access has failed, so it is tested
    // second.
    if (::access("/dev/ttyS0", R_OK | W_OK) != 0 && errno == EACCES) {
        EXPECT_TRUE(denied.contains("dialout")) << denied.toStdString();
    }
    EXPECT_TRUE(denied.contains("Permission denied"));
}

TEST(SerialLink, APortHeldByAnotherOpenerIsNotOpenedTwice) {
    Pty pty;
    SerialLink first, second;
    first.setDevice(pty.slavePath);
    second.setDevice(pty.slavePath);
    ASSERT_TRUE(first.open());
    EXPECT_FALSE(second.open());
    EXPECT_FALSE(second.errorText().isEmpty());
}

TEST(SerialLink, AReplugFindsTheAdapterByItsByIdLinkWhenItHasOne) {
    Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    QTemporaryDir byId;
    const QString stable = byId.filePath("usb-FTDI_FT232R_A50285BI-if00-port0");
    ASSERT_TRUE(QFile::link(pty.slavePath, stable));
    // A link to another device, so that the search has to compare targets and not just take an
    // entry it finds.
    ASSERT_TRUE(QFile::link("/dev/null", byId.filePath("usb-Other-port0")));
    struct Case {
        QString chosen;
        QString reopened;
    } cases[] = {
        {pty.slavePath, stable},     // the kernel name: its by-id link
        {stable, stable},            // chosen by its link: kept
        {"/dev/zero", "/dev/zero"},  // no link points at it
        {"/dev/no-such-tty", "/dev/no-such-tty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mvr::platform::stableDevicePath(c.chosen, byId.path()), c.reopened)
            << c.chosen.toStdString();
}
