// mvr2700-sim as a program: TCP, the pseudo-terminal and UDP, with faults.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <numeric>

#include "core/link/crc.h"
#include "sim/model/controller_model.h"
#include "sim/model/request_framer.h"
#include "tests/support/hex.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts the simulator as a separate process for each test and talks to it over TCP, a
// pseudo-terminal or UDP, comparing the bytes that come back. SimProcess supplies the ports and
// the terminal path, and the command line chooses the faults. The read helpers wait up to a
// deadline and return what arrived, so silence shows up as a short or empty result in the caller's
// size check. The TCP helpers keep reads apart, since splitting and merging are visible only
// there, and reassemble frames by the length in the header.
Bytes toBytes(const QByteArray& a) { return Bytes(a.begin(), a.end()); }
// Copies the bytes, so the array stays valid after the vector is gone.
QByteArray toArray(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// Reads until `total` bytes arrived or the wait ran out; keeps every read apart.
std::vector<Bytes> readChunks(QTcpSocket& s, std::size_t total, int timeoutMs = 5000) {
    std::vector<Bytes> chunks;
    std::size_t have = 0;
    QElapsedTimer t;
    t.start();
    while (have < total && t.elapsed() < timeoutMs) {
        // Buffered bytes are checked first because waitForReadyRead waits for new data and would
        // miss what is already there. The 100 ms step lets the loop look at its deadline again.
        if (!s.bytesAvailable() && !s.waitForReadyRead(100)) continue;
        // Takes everything available, which can be more than the caller asked for; callers that
        // compare sizes notice surplus bytes that way.
        Bytes b = toBytes(s.readAll());
        have += b.size();
        if (!b.empty()) chunks.push_back(std::move(b));
    }
    return chunks;
}

Bytes joined(const std::vector<Bytes>& chunks) {
    Bytes all;
    for (const Bytes& c : chunks) all.insert(all.end(), c.begin(), c.end());
    return all;
}

// Cuts TCP replies out of a stream by their header's length field.
std::vector<sim::TcpRequestFramer::Request> tcpFrames(const Bytes& stream) {
    sim::TcpRequestFramer framer;  // the same envelope both ways
    framer.feed(stream);
    std::vector<sim::TcpRequestFramer::Request> out;
    while (auto f = framer.next()) out.push_back(*f);
    return out;
}

// One TCP reply, however many reads it takes: the header's length says when it is whole.
std::vector<Bytes> readReply(QTcpSocket& s, int timeoutMs = 5000) {
    // The first read asks for the six header bytes but may already return the whole reply, so the
    // rest is worked out from what really arrived.
    std::vector<Bytes> chunks = readChunks(s, 6, timeoutMs);
    const Bytes head = joined(chunks);
    if (head.size() < 6) return chunks;
    // Bytes 4 and 5 count what follows the header. For a status block they are 01 01, or 257,
    // which makes 263 bytes in all.
    const std::size_t total = 6 + (std::size_t(head[4]) << 8 | head[5]);
    if (head.size() < total) {
        // The second read gets a full timeout of its own, so a stalled reply can take twice
        // timeoutMs.
        auto rest = readChunks(s, total - head.size(), timeoutMs);
        chunks.insert(chunks.end(), rest.begin(), rest.end());
    }
    return chunks;
}

// Over TCP the frame goes without a CRC; the header carries the transaction number that the reply
// repeats.
Bytes tcpRequest(std::uint16_t tid, const char* frame) {
    return sim::WithTcpHeader(tid, Hex(frame));
}

// A simulator with one client connected to it. The constructor reports nothing itself, so a test
// must check ok() before it sends. The socket is declared after the process and is therefore
// destroyed first, while the simulator still runs.
struct Connected {
    SimProcess sim;
    QTcpSocket socket;
    explicit Connected(QStringList extra) : sim(SimProcess::Options{.extraArgs = extra}) {
        if (!sim.ok()) return;
        socket.connectToHost("127.0.0.1", sim.tcpPort());
        // The result can be ignored because ok() looks at the socket's state.
        socket.waitForConnected(5000);
    }
    bool ok() const { return sim.ok() && socket.state() == QAbstractSocket::ConnectedState; }
    void send(const Bytes& b) {
        socket.write(toArray(b));
        // No event loop runs between a test's steps, so flush hands the bytes to the kernel now
        // and not at the next wait.
        socket.flush();
    }
};

TEST(SimProgramTcp, AnswersBothBlocksWithTheHeaderOfTheRequest) {
    Connected c({"--static"});
    ASSERT_TRUE(c.ok()) << c.sim.error().toStdString();
    c.send(tcpRequest(0x0001, "01 04 00 01 00 7F"));
    const Bytes status = joined(readChunks(c.socket, 6 + 3 + 254));
    ASSERT_EQ(status.size(), 263u);
    // 01 01 is 257: unit, function, byte count and 254 data bytes. The network block gives 3 + 102
    // = 105, or 69, and its transaction FF FF tests the top of the range.
    EXPECT_EQ(ToHex(Bytes(status.begin(), status.begin() + 9)), "00 01 00 00 01 01 01 04 FE");
    c.send(tcpRequest(0xFFFF, "01 04 10 01 00 33"));
    const Bytes network = joined(readChunks(c.socket, 6 + 3 + 102));
    ASSERT_EQ(network.size(), 111u);
    EXPECT_EQ(ToHex(Bytes(network.begin(), network.begin() + 9)), "FF FF 00 00 00 69 01 04 66");
}

TEST(SimProgramTcp, SplitRepliesReassembleToTheSameFrames) {
    Connected plain({"--static"});
    // The fixed seed makes the random choices repeatable from run to run.
    Connected split({"--static", "--split", "--seed", "7"});
    ASSERT_TRUE(plain.ok() && split.ok());
    const char* requests[] = {"01 47 00 01 01", "01 64 00 02 01 01", "01 64 00 03 01 06 05",
                              "01 41 00 04 03 02 00 01", "01 04 10 05 00 02"};
    std::size_t reads = 0;
    for (std::uint16_t i = 0; i < 5; ++i) {
        plain.send(tcpRequest(i, requests[i]));
        split.send(tcpRequest(i, requests[i]));
        const auto expected = readReply(plain.socket);
        const auto chunks = readReply(split.socket);
        reads += chunks.size();
        EXPECT_EQ(ToHex(joined(chunks)), ToHex(joined(expected))) << requests[i];
        EXPECT_EQ(tcpFrames(joined(chunks)).size(), 1u);
    }
    // Five replies in more than five reads prove that at least one was cut. Asking it of each
    // reply would be too strict, since pieces can join up again before they are read.
    EXPECT_GT(reads, 5u);
}

TEST(SimProgramTcp, MergedRepliesArriveTogetherAndFrameApart) {
    Connected c({"--static", "--merge"});
    ASSERT_TRUE(c.ok());
    c.send(tcpRequest(1, "01 04 10 01 00 01"));
    c.send(tcpRequest(2, "01 04 10 02 00 01"));
    // Each reply is a six-byte header plus a five-byte frame. Both must come in a single read, so
    // the list of chunks is checked before the frames are cut apart.
    const auto chunks = readChunks(c.socket, 2 * 11);
    ASSERT_EQ(chunks.size(), 1u);
    const auto frames = tcpFrames(chunks[0]);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].transaction, 1);
    EXPECT_EQ(ToHex(frames[1].frame), "01 04 02 00 90");
}

TEST(SimProgramTcp, FaultOptionsRefuseWritesAndFallSilent) {
    Connected c({"--static", "--refuse-writes", "--stop-after", "2"});
    ASSERT_TRUE(c.ok());
    c.send(tcpRequest(5, "01 06 00 31 02 1F"));
    // The refusal is itself an answer and uses up one of the two that --stop-after allows.
    EXPECT_EQ(ToHex(joined(readChunks(c.socket, 9))), "00 05 00 00 00 03 01 86 04");
    c.send(tcpRequest(6, "01 04 00 31 00 01"));
    // 02 1C is 540, so the refused 02 1F did not reach the register.
    EXPECT_EQ(ToHex(joined(readChunks(c.socket, 11))), "00 06 00 00 00 05 01 04 02 02 1C");
    c.send(tcpRequest(7, "01 04 00 31 00 01"));
    // Asking for one byte makes any answer end the wait at once; an empty result means half a
    // second of silence.
    EXPECT_TRUE(readChunks(c.socket, 1, 500).empty());
}

TEST(SimProgramTcp, CloseMidReplyCutsTheConnectionAndANewOneIsServed) {
    SimProcess sim({.extraArgs = {"--static", "--close-mid-reply", "1"}});
    ASSERT_TRUE(sim.ok());
    QTcpSocket s;
    s.connectToHost("127.0.0.1", sim.tcpPort());
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(toArray(tcpRequest(1, "01 04 00 01 00 7F")));
    // The full 263 bytes never come, so this read runs to its deadline; 1500 ms keeps that short.
    const Bytes partial = joined(readChunks(s, 263, 1500));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), 263u);
    // The close may already have been noticed during the read, and then there is nothing left to
    // wait for.
    if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(2000);
    EXPECT_EQ(s.state(), QAbstractSocket::UnconnectedState);
    QTcpSocket again;
    again.connectToHost("127.0.0.1", sim.tcpPort());
    EXPECT_TRUE(again.waitForConnected(5000));
}

TEST(SimProgramTcp, CorruptionChangesOneByteBehindAnIntactHeader) {
    Connected clean({"--static"});
    Connected spoilt({"--static", "--corrupt", "1", "--seed", "3"});
    ASSERT_TRUE(clean.ok() && spoilt.ok());
    for (std::uint16_t i = 1; i <= 5; ++i) {
        clean.send(tcpRequest(i, "01 47 00 01 01"));
        spoilt.send(tcpRequest(i, "01 47 00 01 01"));
        const Bytes a = joined(readReply(clean.socket));
        const Bytes b = joined(readReply(spoilt.socket));
        // Equal sizes must be settled first, because the loop below indexes both replies with the
        // same k.
        ASSERT_EQ(a.size(), b.size());
        // An intact header matters to readReply as well, which takes the reply's size from it.
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 6, b.begin()));
        std::size_t differing = 0;
        // Each comparison adds 0 or 1. Both simulators get the same request and transaction
        // number, so the corrupted byte is the one difference allowed.
        for (std::size_t k = 0; k < a.size(); ++k) differing += a[k] != b[k];
        EXPECT_EQ(differing, 1u);
    }
}

TEST(SimProgramTcp, ANewClientReplacesTheOldConnection) {
    SimProcess sim({.extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok());
    QTcpSocket first, second;
    first.connectToHost("127.0.0.1", sim.tcpPort());
    ASSERT_TRUE(first.waitForConnected(5000));
    second.connectToHost("127.0.0.1", sim.tcpPort());
    ASSERT_TRUE(second.waitForConnected(5000));
    second.write(toArray(tcpRequest(9, "01 04 10 02 00 01")));
    // The new client is served before the old socket is looked at, so the takeover does not depend
    // on the old side closing first.
    EXPECT_EQ(ToHex(joined(readReply(second))), "00 09 00 00 00 05 01 04 02 00 90");
    if (first.state() != QAbstractSocket::UnconnectedState) first.waitForDisconnected(3000);
    EXPECT_EQ(first.state(), QAbstractSocket::UnconnectedState);
}

// A client that sends a burst and reads only later: what the kernel cannot take
// at once waits in the simulator, and every reply arrives whole and in order.
TEST(SimProgramTcp, ABurstReadLateIsAnsweredInFullAndInOrder) {
    SimProcess sim({.extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok());
    // A plain socket is used because QTcpSocket would read into its own buffer while qWait runs
    // the event loop, and the replies would not back up in the simulator.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The size is set before connect because the window scale is agreed during the handshake.
    const int small = 4096;  // the client's window stays shut while it does not read
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(sim.tcpPort());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // 240 kB of requests, 5.3 MB of status blocks: more than a send buffer holds.
    constexpr int kRequests = 20000;
    Bytes burst;
    for (int i = 0; i < kRequests; ++i) {
        // The index doubles as the transaction number; 19999 fits in 16 bits, so the numbers do
        // not wrap.
        const Bytes r = tcpRequest(static_cast<std::uint16_t>(i), "01 04 00 01 00 7F");
        burst.insert(burst.end(), r.begin(), r.end());
    }
    std::size_t sent = 0;
    while (sent < burst.size()) {
        // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a broken connection
        // into a failed check where SIGPIPE would end the test program.
        const ssize_t n = ::send(fd, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += std::size_t(n);
    }
    // Leaves the replies unread for a while so that they fill the buffers between the two
    // processes.
    QTest::qWait(300);
    Bytes stream;
    const std::size_t total = std::size_t(kRequests) * 263;
    QElapsedTimer t;
    t.start();
    while (stream.size() < total && t.elapsed() < 20000) {
        pollfd p{fd, POLLIN, 0};
        // A quiet 100 ms is no error; the loop goes round and checks its 20 second limit.
        if (::poll(&p, 1, 100) <= 0) continue;
        std::uint8_t buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the simulator closed the connection, so no more will come.
        if (n <= 0) break;
        stream.insert(stream.end(), buf, buf + n);
    }
    ::close(fd);
    ASSERT_EQ(stream.size(), total);
    const auto frames = tcpFrames(stream);
    ASSERT_EQ(frames.size(), std::size_t(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        // The fatal form stops at the first reply out of order and avoids thousands of follow-up
        // failures.
        ASSERT_EQ(frames[std::size_t(i)].transaction, i);
        ASSERT_EQ(frames[std::size_t(i)].frame.size(), 257u);
    }
}

TEST(SimProgramTcp, TraceShowsEachRequest) {
    Connected c({"--static", "--trace"});
    ASSERT_TRUE(c.ok());
    c.send(tcpRequest(1, "01 04 00 01 00 7F"));
    // Waits for the whole reply, so the first request is finished before the second is sent.
    readChunks(c.socket, 263);
    // The panel password of a system-information write never reaches the trace.
    c.send(tcpRequest(2, "01 64 00 13 01 02 05 00 00 00 1F 0C 1F 19 00 00 7B 39 38 37 36 35 34"));
    readChunks(c.socket, 13);
    EXPECT_FALSE(c.sim.waitForLine("tcp <- 01 04 00 01 00 7F", 3000).isEmpty());
    const QString write = c.sim.waitForLine("tcp <- 01 64 00 13", 3000);
    // The last six bytes of the request are the password, one mask for each; the rest of the line
    // stays readable.
    EXPECT_TRUE(write.endsWith("** ** ** ** ** **")) << write.toStdString();
    EXPECT_FALSE(write.contains("39 38")) << write.toStdString();
}

// --- the pseudo-terminal ---

int openRaw(const QString& path) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode switches off echo, line buffering and character translation, which would otherwise
    // hold back or change binary bytes such as 0D or 03.
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

Bytes readSerial(int fd, std::size_t total, int timeoutMs = 5000) {
    Bytes out;
    QElapsedTimer t;
    t.start();
    while (out.size() < total && t.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        std::uint8_t buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A failed or empty read does not end the loop; the deadline does.
        if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void writeSerial(int fd, const Bytes& b) {
    // A fatal check in a helper leaves just the helper, so the test itself goes on and fails at
    // its next read.
    ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
}

bool crcOk(const Bytes& f) {
    if (f.size() < 3) return false;
    // The CRC covers all but the last two bytes and is sent low byte first: a frame ending in E8
    // 1E carries 0x1EE8. At least one byte must precede it, hence the minimum of three.
    const std::uint16_t crc = link::ComputeCrc16(f, f.size() - 2);
    return f[f.size() - 2] == (crc & 0xFF) && f[f.size() - 1] == (crc >> 8);
}

TEST(SimProgramSerial, AnswersOverThePtyAndSurvivesAReopen) {
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyMVR");
    SimProcess sim(
        {.tcp = false, .serial = true, .extraArgs = {"--static", "--serial-link", link}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    ASSERT_FALSE(sim.serialPath().isEmpty());
    // The link must lead to the terminal the simulator reported; the test then opens the device
    // once by each name.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.serialPath());

    int fd = openRaw(link);
    ASSERT_GE(fd, 0);
    writeSerial(fd, Hex("01 04 00 01 00 7F E0 2A"));
    // Three header bytes, 254 data bytes and two of CRC.
    const Bytes status = readSerial(fd, 259);
    ASSERT_EQ(status.size(), 259u);
    EXPECT_EQ(ToHex(Bytes(status.begin(), status.begin() + 3)), "01 04 FE");
    EXPECT_TRUE(crcOk(status));
    ::close(fd);

    // Noise, then a request cut in two, on a fresh open.
    fd = openRaw(sim.serialPath());
    // Closing the last descriptor gives the simulator's side a hangup, and it has to go on serving
    // after that.
    ASSERT_GE(fd, 0);
    // FF 00 is the noise; the request begins at 01 and continues in the next write after 20 ms.
    // The simulator must skip the first two bytes and keep the three that follow.
    writeSerial(fd, Hex("FF 00 01 06 00"));
    ::usleep(20000);
    writeSerial(fd, Hex("42 00 01 E8 1E"));
    EXPECT_EQ(ToHex(readSerial(fd, 8)), "01 06 00 42 00 01 E8 1E");
    ::close(fd);

    EXPECT_EQ(sim.stop(), 0);
    // A normal stop also removes the link, so no dangling name is left in the directory.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimProgramSerial, SplitAndMergedRepliesKeepTheirBytes) {
    SimProcess sim({.tcp = false,
                    .serial = true,
                    .extraArgs = {"--static", "--split", "--merge", "--pace-baud", "115200"}});
    ASSERT_TRUE(sim.ok());
    const int fd = openRaw(sim.serialPath());
    ASSERT_GE(fd, 0);
    writeSerial(fd, Hex("01 47 00 01 01 CD 24"));
    writeSerial(fd, Hex("01 06 00 42 00 01 E8 1E"));
    // The identity reply has 48 bytes plus CRC and the echoed reset has 8. The two requests are
    // written back to back, and their replies must keep that order.
    const Bytes both = readSerial(fd, 50 + 8);
    ASSERT_EQ(both.size(), 58u);
    const Bytes identity(both.begin(), both.begin() + 50);
    EXPECT_TRUE(crcOk(identity));
    EXPECT_EQ(ToHex(Bytes(both.begin() + 50, both.end())), "01 06 00 42 00 01 E8 1E");
    ::close(fd);
}

TEST(SimProgramSerial, HalfDuplexPacingGivesBothDirectionsTheirWireTime) {
    // 9600 baud: about a millisecond a character, well above the scheduler's noise.
    SimProcess sim({.tcp = false,
                    .serial = true,
                    .extraArgs = {"--static", "--pace-baud", "9600", "--pace-half-duplex"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const int fd = openRaw(sim.serialPath());
    ASSERT_GE(fd, 0);
    // A character takes ten bits on the line: start, eight data bits and stop. 24 characters at
    // 9600 baud give 25 ms; integer division rounds down, so the bound is never stricter than the
    // real wire time.
    const auto ms = [](std::size_t chars) { return qint64(chars) * 10 * 1000 / 9600; };
    QElapsedTimer t;
    t.start();
    writeSerial(fd, Hex("01 04 00 01 00 7F E0 2A"));
    // The request's 8 characters reach the controller before the reply can
    // start, and its first piece of 16 has to cross the line too.
    const Bytes first = readSerial(fd, 1);
    const qint64 firstMs = t.elapsed();
    const Bytes rest = readSerial(fd, 258);
    const qint64 allMs = t.elapsed();
    ASSERT_EQ(first.size() + rest.size(), 259u);
    Bytes status = first;
    status.insert(status.end(), rest.begin(), rest.end());
    EXPECT_EQ(ToHex(Bytes(status.begin(), status.begin() + 3)), "01 04 FE");
    EXPECT_TRUE(crcOk(status));
    EXPECT_GE(firstMs, ms(8 + 16));
    EXPECT_GE(allMs, ms(8 + 259));
    ::close(fd);
}

// --- UDP ---

struct UdpPeer {
    QUdpSocket socket;
    quint16 port;
    // Port 0 lets the kernel pick a free port, so each peer is a distinct sender to the simulator.
    explicit UdpPeer(quint16 simPort) : port(simPort) { socket.bind(QHostAddress::LocalHost, 0); }
    // Sends one request and returns the next datagram waiting, or nothing on timeout. It does not
    // match the reply to the request, so a leftover datagram would be taken as the next answer.
    Bytes exchange(const Bytes& request, int timeoutMs = 3000) {
        socket.writeDatagram(toArray(request), QHostAddress::LocalHost, port);
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(timeoutMs)) return {};
        // The buffer gets the exact size of the datagram, because a read with less room would
        // discard the rest.
        QByteArray d(int(socket.pendingDatagramSize()), 0);
        socket.readDatagram(d.data(), d.size());
        return toBytes(d);
    }
};

TEST(SimProgramUdp, StatusExchangeAndAFirmwareTransferInOrder) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    UdpPeer peer(sim.udpPort());
    const Bytes status = peer.exchange(Hex("CC CC AA AA 00 42 12 53 00 00 00 00"));
    ASSERT_EQ(status.size(), 319u);
    EXPECT_EQ(ToHex(Bytes(status.begin(), status.begin() + 8)), "CC CC AA AA 00 42 12 25");

    Bytes image(450);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 31 + 5);
    // Builds a transfer frame: a fixed head, two 16-bit fields sent high byte first, and the data
    // padded with zeros to a multiple of four. The last piece of 50 bytes is sent as 52.
    auto frame = [](std::uint16_t a, std::uint16_t b, Bytes chunk) {
        Bytes f = Hex("12 12 34 34 00 40 10 10");
        f.insert(f.end(),
                 {std::uint8_t(a >> 8), std::uint8_t(a), std::uint8_t(b >> 8), std::uint8_t(b)});
        while (chunk.size() % 4) chunk.push_back(0);
        f.insert(f.end(), chunk.begin(), chunk.end());
        return f;
    };
    EXPECT_EQ(ToHex(peer.exchange(frame(0, 2, {}))), "12 12 34 34 00 40 18 10 00 00 00 00");
    for (std::uint16_t n = 1; n <= 3; ++n) {
        // The 450 bytes go out as 200, 200 and 50; for the third piece the end is capped at 450,
        // where from + 200 would be 600.
        const std::size_t from = (n - 1) * 200;
        const Bytes chunk(image.begin() + long(from),
                          image.begin() + long(std::min<std::size_t>(from + 200, 450)));
        const Bytes ack = peer.exchange(frame(1, n, chunk));
        ASSERT_EQ(ack.size(), 12u);
        // The acknowledgement ends with the number of the piece, and the next one is sent after it
        // has arrived.
        EXPECT_EQ(ack[11], n);
    }
    // The closing frame gives the true length of the last piece, 50, so the two padding bytes can
    // be left out of the total.
    EXPECT_EQ(ToHex(peer.exchange(frame(2, 50, {}))), "12 12 34 34 00 40 18 10 00 00 00 02");
    // Padding zeros do not change a sum, so the byte count in the line below is what shows they
    // were dropped. The mask keeps 16 bits, as 450 bytes can add up to more than 65535.
    const unsigned sum = std::accumulate(image.begin(), image.end(), 0u) & 0xFFFF;
    const QString line = sim.waitForLine("firmware: received", 3000);
    EXPECT_EQ(line, QString::asprintf("firmware: received 450 bytes, sum 0x%04X, mode 2", sum));
}

TEST(SimProgramUdp, DuplicateSendsEachReplyTwice) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static", "--duplicate", "1"}});
    ASSERT_TRUE(sim.ok());
    UdpPeer peer(sim.udpPort());
    // Takes the first copy and leaves the second in the socket, where the code below reads it
    // without another request.
    const Bytes first = peer.exchange(Hex("CC CC AA AA 00 12 34 56 00 00 01 00 00"));
    ASSERT_EQ(first.size(), 11u);
    ASSERT_TRUE(peer.socket.hasPendingDatagrams() || peer.socket.waitForReadyRead(2000));
    QByteArray second(int(peer.socket.pendingDatagramSize()), 0);
    peer.socket.readDatagram(second.data(), second.size());
    EXPECT_EQ(toBytes(second), first);
}

// Datagrams that queue up while the simulator is busy are all answered, each
// to the address and port it came from, in the order they were sent.
TEST(SimProgramUdp, QueuedDatagramsAreEachAnsweredToTheirOwnSender) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok());
    UdpPeer first(sim.udpPort());
    UdpPeer second(sim.udpPort());
    const Bytes logCount = Hex("CC CC AA AA 00 12 34 56 00 00 01 00 00");
    const Bytes status = Hex("CC CC AA AA 00 42 12 53 00 00 00 00");
    // All three requests go out before any reply is read. The second sender's request lies between
    // the two of the first, so a simulator that answered just the latest sender would be caught.
    first.socket.writeDatagram(toArray(logCount), QHostAddress::LocalHost, first.port);
    second.socket.writeDatagram(toArray(status), QHostAddress::LocalHost, second.port);
    first.socket.writeDatagram(toArray(status), QHostAddress::LocalHost, first.port);
    auto next = [](UdpPeer& peer) {
        if (!peer.socket.hasPendingDatagrams() && !peer.socket.waitForReadyRead(3000))
            return Bytes{};
        QByteArray d(int(peer.socket.pendingDatagramSize()), 0);
        peer.socket.readDatagram(d.data(), d.size());
        return toBytes(d);
    };
    // The declarations run from left to right, so a1 is the first reply to reach the first peer
    // and a2 the second.
    const Bytes a1 = next(first), a2 = next(first), b1 = next(second);
    ASSERT_EQ(a1.size(), 11u);
    EXPECT_EQ(ToHex(Bytes(a1.begin(), a1.begin() + 8)), "CC CC AA AA 00 12 34 78");
    ASSERT_EQ(a2.size(), 319u);
    EXPECT_EQ(ToHex(Bytes(a2.begin(), a2.begin() + 8)), "CC CC AA AA 00 42 12 25");
    // Both peers asked the same question, and with --static the answer does not depend on who
    // asks.
    EXPECT_EQ(b1, a2);
    // A reply sent to the wrong peer would turn up here as an extra datagram.
    EXPECT_FALSE(second.socket.waitForReadyRead(200));
}

TEST(SimProgramUdp, DroppedDatagramsGetNoAnswer) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static", "--drop", "1"}});
    ASSERT_TRUE(sim.ok());
    UdpPeer peer(sim.udpPort());
    // The option takes a fraction, so 1 drops everything; the empty result is the timeout, cut to
    // 500 ms.
    EXPECT_TRUE(peer.exchange(Hex("CC CC AA AA 00 42 12 53 00 00 00 00"), 500).empty());
}

TEST(SimProgram, RefusesBadOptionsWithAClearMessage) {
    QProcess p;
    p.start(QString(MVR_BINARY_DIR) + "/bin/mvr2700-sim", {"--drop", "2"});
    // Also false if the program could not be started, which stops the test before it reads an exit
    // code that means nothing.
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("--drop takes a fraction"));
}

}  // namespace
}  // namespace mvr::test
