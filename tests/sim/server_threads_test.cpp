// The simulator in-process with its UDP port on a thread of its own: every
// datagram is answered while a TCP client changes the same model on the event
// loop, and both sides see one model.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "sim/model/controller_model.h"
#include "sim/transport/sim_server.h"
#include "tests/support/hex.h"
#include "tests/support/loopback.h"

namespace mvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRounds = 300;
constexpr std::uint16_t kRegister = 0x6D;  // a plain setting the status reply carries

// A blocking client socket on loopback: UDP, or TCP connected to `port`.
int clientSocket(int type, std::uint16_t port) {
    const int fd = ::socket(AF_INET, type, 0);
    timeval limit{5, 0};  // a lost answer fails the test instead of hanging it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const sockaddr_in to = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Bytes exchange(int fd, const Bytes& request, std::size_t expected) {
    if (::send(fd, request.data(), request.size(), 0) != ssize_t(request.size())) return {};
    Bytes reply(1024);
    std::size_t have = 0;
    do {
        const ssize_t n = ::recv(fd, reply.data() + have, reply.size() - have, 0);
        if (n <= 0) return {};
        have += std::size_t(n);
    } while (have < expected);  // TCP may cut a reply; UDP gives it whole
    reply.resize(have);
    return reply;
}

Bytes tcpWrite(std::uint16_t transaction, std::uint16_t reg, std::uint16_t value) {
    Bytes f = Hex("00 00 00 00 00 06 01 06");
    f[0] = std::uint8_t(transaction >> 8);
    f[1] = std::uint8_t(transaction);
    for (std::uint16_t w : {reg, value}) {
        f.push_back(std::uint8_t(w >> 8));
        f.push_back(std::uint8_t(w));
    }
    return f;
}

// Where the register's value sits in the status reply: found with a value
// nothing else in the reply has.
std::size_t offsetInStatus(std::uint16_t reg) {
    sim::ModelOptions o;
    o.livePlant = false;
    sim::ControllerModel model(o);
    model.setReg(reg, 0xBEEF);
    const Bytes reply = model.statusReply();
    const Bytes mark{0xBE, 0xEF};
    return std::size_t(std::search(reply.begin(), reply.end(), mark.begin(), mark.end()) -
                       reply.begin());
}

TEST(SimServerThreads, UdpAnswersEveryDatagramWhileTcpChangesTheSameModel) {
    sim::ServerOptions o;
    o.tcpPort = 0;
    o.udp = true;
    o.udpPort = 0;
    o.model.livePlant = false;
    o.model.logsGrow = false;
    sim::SimServer server(o);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const std::size_t at = offsetInStatus(kRegister);
    ASSERT_LT(at + 1, 319u);
    const auto countBefore = server.withModel([](auto& m) { return m.requestCount(); });
    const int first = server.withModel([](auto& m) { return m.reg(kRegister); });
    ASSERT_LT(first + kRounds, 0x10000);

    // TCP writes first + 1, first + 2 ... into the register while UDP reads the status.
    std::atomic<int> tcpDone{0};
    std::atomic<bool> tcpOk{true}, udpOk{true}, udpFinished{false};
    std::vector<std::uint16_t> seen;  // the register in each status reply, in order
    std::thread tcp([&] {
        const int fd = clientSocket(SOCK_STREAM, server.tcpPort());
        for (int i = 1; i <= kRounds && fd >= 0; ++i) {
            const Bytes request = tcpWrite(std::uint16_t(i), kRegister, std::uint16_t(first + i));
            if (exchange(fd, request, request.size()) != request) {  // a write is echoed
                tcpOk = false;
                break;
            }
            ++tcpDone;
        }
        if (fd < 0) tcpOk = false;
        if (fd >= 0) ::close(fd);
    });
    std::thread udp([&] {
        const int fd = clientSocket(SOCK_DGRAM, server.udpPort());
        const Bytes status = Hex("CC CC AA AA 00 42 12 53 00 00 00 00");
        for (int i = 1; fd >= 0; ++i) {
            // The last read starts after the last write was answered.
            const bool writerDone = tcpDone == kRounds || !tcpOk;
            const Bytes reply = exchange(fd, status, 1);
            if (reply.size() != 319u ||
                ToHex(Bytes(reply.begin(), reply.begin() + 8)) != "CC CC AA AA 00 42 12 25") {
                udpOk = false;
                break;
            }
            seen.push_back(std::uint16_t(reply[at] << 8 | reply[at + 1]));
            if (i >= kRounds && writerDone) break;
        }
        if (fd < 0) udpOk = false;
        if (fd >= 0) ::close(fd);
        udpFinished = true;
    });
    // TCP is served on this thread's event loop, turning until both are through.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if ((tcpDone == kRounds || !tcpOk) && udpFinished) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
    const bool ended = loop.exec() == 0;
    tcp.join();
    udp.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(tcpOk);
    ASSERT_TRUE(udpOk);

    // Each read saw a value some write left, never an older one after a newer.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), first);
    EXPECT_EQ(seen.back(), first + kRounds);  // the last read came after the last write
    EXPECT_EQ(server.withModel([](auto& m) { return m.reg(kRegister); }), first + kRounds);
    // Not one request lost to the other side: the model counted them all.
    EXPECT_EQ(server.withModel([](auto& m) { return m.requestCount(); }) - countBefore,
              std::uint64_t(kRounds) + seen.size());
}

}  // namespace
}  // namespace mvr::test
