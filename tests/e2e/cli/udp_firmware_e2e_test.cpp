// mvr2700-cli udp firmware against mvr2700-sim: a lossy link, a controller that
// falls silent, a lost confirmation, and files that are not images.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support_qt/sim_process.h"

using mvr::test::SimProcess;

namespace {

// Sends firmware images with the command-line tool to a simulated controller over UDP and checks
// the exit code, the exact messages and the bytes that arrived. runFirmwareCli() runs the tool to
// its end and returns a FirmwareRun; target() supplies the address options that go in front of
// each command line. imageBytes() and writeFile() make the image, and readFile() fetches what the
// simulator stored so that the two can be compared. The simulator's extra arguments choose the
// fault in each transfer, and the last test runs without a simulator because the file has to be
// turned down before sending.
struct FirmwareRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The bound only keeps a broken build from hanging the suite.
FirmwareRun runFirmwareCli(const QStringList& args, bool verbose = false) {
    QProcess p;
    // setProcessEnvironment() replaces the whole environment, so the variable is added to a copy
    // of the system's. The silent-controller test needs it to count the "Retry : [" lines.
    if (verbose) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MVR_CLI_VERBOSE", "1");
        p.setProcessEnvironment(env);
    }
    p.start(QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli", args);
    FirmwareRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = "still running after the bound";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray imageBytes(int size) {
    QByteArray b(size, '\0');
    // The cast keeps the low byte. Byte 0 is 0, byte 1 is 131 and byte 256 is 1 (33536 + 1), so
    // neighbouring 256-byte pages differ and a page moved into its neighbour's place shows up in
    // the comparison.
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>(i * 131 + i / 256);
    return b;
}

// Returns the path it was given, so that a call can stand inside an argument list and the file
// exists before the tool starts.
QString writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// A file that cannot be opened reads as empty, which then fails the comparison with a non-empty
// image.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each call picks a new free local port, so calling it twice does not give the same command line.
QStringList target(const SimProcess& sim) {
    return {"--udp", "127.0.0.1:" + QString::number(sim.udpPort()), "--local-port",
            QString::number(mvr::test::freeUdpPort())};
}

}  // namespace

TEST(CliFirmwareEndToEnd, A256KiBImageArrivesWholeThroughThirtyPercentLossBothWays) {
    QTemporaryDir dir;
    const QString received = dir.filePath("received.bin");
    SimProcess sim(
        {.tcp = false,
         .udp = true,
         .extraArgs = {"--static", "--seed", "7", "--drop", "0.3", "--firmware-out", received}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const QByteArray image = imageBytes(256 * 1024);
    // The defaults but the packet pacing, which only makes the test shorter.
    const FirmwareRun r =
        runFirmwareCli(target(sim) + QStringList{"--timeout", "10", "udp", "firmware",
                                                 writeFile(dir.filePath("MVR103.HEX"), image)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 262144 bytes at 200 a packet are 1310 full packets and a last one of 144 bytes, 1311 in all.
    EXPECT_TRUE(r.out.contains("firmware sent: 1311 packets, 262144 bytes")) << r.out.toStdString();
    // The stored file is read only after the simulator has reported the image as received; the
    // tool's own exit says nothing about that file.
    ASSERT_FALSE(sim.waitForLine("firmware: received", 10000).isEmpty());
    EXPECT_TRUE(readFile(received) == image);
    // Resent packets have to be recognised as repeats: the simulator must not have logged a
    // sequence error or a transfer begun again.
    for (const QString& l : sim.lines())
        EXPECT_FALSE(l.contains("out of order") || l.contains("restarted")) << l.toStdString();
}

TEST(CliFirmwareEndToEnd, ASilentControllerEndsTheUpdateAfterTheGiveUpTimeNotAfterResends) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static", "--stop-after", "6"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    QTemporaryDir dir;
    const FirmwareRun r = runFirmwareCli(
        target(sim) + QStringList{"--timeout", "50", "--give-up", "2", "udp", "firmware",
                                  writeFile(dir.filePath("MVR103.HEX"), imageBytes(4000))},
        true);
    // The 4000 bytes make 20 packets, and the controller falls silent at the sixth, hence "6 of
    // 20". With 50 ms time-outs, two seconds leave room for about 40 waits, well above the count
    // of 3 checked below.
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("no reply from 127.0.0.1:" + QString::number(sim.udpPort()) +
                               " for 2 s (firmware packet 6 of 20)"))
        << r.err.toStdString();
    // Far more resends than --retries allows for other commands.
    EXPECT_GT(r.err.count("Retry : ["), 3) << r.err.toStdString();
}

TEST(CliFirmwareEndToEnd, ALostConfirmationHasItsOwnExitStatus) {
    QTemporaryDir dir;
    const QString received = dir.filePath("received.bin");
    SimProcess sim({.tcp = false,
                    .udp = true,
                    .extraArgs = {"--static", "--update-end-lost", "--firmware-out", received}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const QByteArray image = imageBytes(450);
    const FirmwareRun r =
        runFirmwareCli(target(sim) + QStringList{"--timeout", "100", "udp", "firmware",
                                                 writeFile(dir.filePath("MVR103.HEX"), image)});
    EXPECT_EQ(r.exitCode, 8) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("mvr2700-cli: image sent; the controller's confirmation was lost; "
                       "it answered the repeated end with R=2"))
        << r.err.toStdString();
    // A lost confirmation is reported apart from a failure: the exit code is 8, yet standard
    // output still counts the packets (200 + 200 + 50 bytes) and the stored image is complete.
    EXPECT_FALSE(r.err.contains("Error")) << r.err.toStdString();
    EXPECT_EQ(r.out, "firmware sent: 3 packets, 450 bytes\n");
    EXPECT_TRUE(readFile(received) == image);
}

TEST(CliFirmwareEndToEnd, OnlyARegularFileIsReadAndItsSizeComesFirst) {
    QTemporaryDir dir;
    const QString zero = dir.filePath("ZER100.HEX");
    // Reading /dev/zero would never reach an end, and opening a FIFO for reading normally blocks
    // until a writer appears. The tool therefore has to look at the file type before it reads.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString fifo = dir.filePath("FIF100.HEX");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath("BIG100.HEX");
    {
        // The inner block closes the file before the tool looks at it.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 65535 packets of 200 bytes are 13107000 bytes, the largest image an update can carry;
        // one byte more is the smallest size to be refused.
        ASSERT_TRUE(f.resize(65535LL * 200 + 1));  // sparse: nothing is written
    }
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {zero, zero + ": not a regular file"},
        {fifo, fifo + ": not a regular file"},
        {big, big + ": 13107001 bytes, more than the 13107000 an update can carry"},
    };
    for (const auto& c : cases) {
        // Nobody listens there: nothing may be sent anyway.
        const FirmwareRun r = runFirmwareCli(
            {"--udp", "127.0.0.1:" + QString::number(mvr::test::freeUdpPort()), "--local-port",
             QString::number(mvr::test::freeUdpPort()), "udp", "firmware", c.path});
        EXPECT_EQ(r.exitCode, 2) << c.path.toStdString();
        // Standard error is compared whole, so one extra line, such as a retry notice, would fail
        // the test.
        EXPECT_EQ(r.err, "mvr2700-cli: cannot send " + c.message + "\n");
    }
}
