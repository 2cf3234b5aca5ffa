// mvr2700-cli as a script would run it, against mvr2700-sim and against a plain
// Modbus server that this project did not write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "core/cli/jobs.h"
#include "core/link/frames.h"
#include "sim/model/controller_model.h"
#include "tests/support_qt/sim_process.h"

using mvr::test::SimProcess;

namespace {

struct CliRun {
    // Stays -1 when the tool did not start, ran past the bound or crashed, so such a run cannot
    // match an expected status.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end.  The bound only keeps a broken build from hanging
// the suite; the tool's own time-outs are far shorter.
CliRun runCli(const QStringList& args, int boundMs = 120000, const QString& stdoutFile = {}) {
    QProcess p;
    // With the output sent to a file there is nothing left to read from the process, and out stays
    // empty.
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    p.start(QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli", args);
    CliRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(boundMs)) {
        p.kill();
        // Waits again after the kill so that the process is gone before its QProcess is destroyed.
        p.waitForFinished(5000);
        r.err = "still running after the bound";
        return r;
    }
    // The exit code means nothing after a crash, so a crash is turned into -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString tcpTarget(const SimProcess& sim) { return "127.0.0.1:" + QString::number(sim.tcpPort()); }

// The rows the viewers would show for the simulator's log, read in-process
// from a model built with the same options as the program.
std::vector<std::vector<std::string>> expectedRows(int records, mvr::device::LogKind kind,
                                                   std::uint32_t seed) {
    // These options must match how the test starts the simulator: same seed, same record count,
    // and nothing moving, which is what --static is paired with. Otherwise the rows differ for
    // reasons that have nothing to do with the tool.
    mvr::sim::ModelOptions mo;
    mo.seed = seed;
    mo.alarmRecords = mo.dataRecords = mo.eventRecords = records;
    mo.livePlant = false;
    mo.logsGrow = false;
    mvr::sim::ControllerModel model(mo);
    // A link without a wire: a written frame is answered at once by the model, and the answer is
    // kept in pending. It is not handed to the driver from inside writeFrame, so the driver is
    // never re-entered while it is still sending.
    struct Loop final : mvr::link::FrameSink {
        mvr::sim::ControllerModel* model;
        mvr::cli::RequestDriver* driver = nullptr;
        void writeFrame(std::span<const std::uint8_t> b) override {
            // The model takes the frame without the two CRC bytes that end a serial frame, so the
            // frame must be at least two bytes long. SerialEnvelope then wraps the model's answer
            // for the way back.
            const std::vector<std::uint8_t> frame(b.begin(), b.end() - 2);
            const auto reply = mvr::link::SerialEnvelope(model->handleFrame(frame));
            pending = reply;
        }
        std::vector<std::uint8_t> pending;
    } loop;
    loop.model = &model;
    mvr::cli::RequestDriver driver(loop, {mvr::link::LinkMode::Serial, 100, 0});
    mvr::cli::LogJob job(kind);
    driver.start(job, 0);
    // Runs one exchange per turn. The second condition ends the loop when the driver still runs
    // but has sent nothing new, which would otherwise spin for ever.
    while (driver.running() && !loop.pending.empty()) {
        auto reply = std::move(loop.pending);
        // Emptied before onBytes, because the driver may send its next request from there and so
        // refill pending; clearing afterwards would lose that answer.
        loop.pending.clear();
        driver.onBytes(reply, 0);
    }
    return job.rows();
}

// Splits a CSV file into rows of cells. A file that cannot be opened gives no rows, which the
// callers' size checks then report. Lines are split before quotes are looked at, so a quoted cell
// must not contain a line break.
QList<QStringList> readCsv(const QString& path) {
    QFile f(path);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly)) return rows;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Trimming removes the carriage return of a CRLF ending, but also blanks at either end of
        // the line.
        QString l = QString::fromUtf8(line).trimmed();
        if (l.isEmpty()) continue;
        QStringList cells;
        QString cell;
        bool quoted = false;
        for (int i = 0; i < l.size(); ++i) {
            const QChar c = l[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one, and the extra step skips its
                // second half. The line a,"b ""c"", d" gives two cells: a, and b "c", d, whose
                // comma is kept because the quotes are still open.
                if (c == '"' && i + 1 < l.size() && l[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else if (c == '"')
                    quoted = false;
                else
                    cell += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                cells << cell;
                cell.clear();
            } else {
                cell += c;
            }
        }
        // No comma follows the last cell, so it is added here; a line ending in a comma gets an
        // empty last cell.
        cells << cell;
        rows << cells;
    }
    return rows;
}

}  // namespace

TEST(CliEndToEnd, StatusJsonOverTcpAndSerialMatchesTheSimulator) {
    SimProcess sim({.tcp = true, .udp = false, .serial = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    // Neither side is given a seed, so this model and the simulator both run on their defaults,
    // and with --static their registers can be compared one by one.
    mvr::sim::ModelOptions mo;
    mo.livePlant = false;
    mo.logsGrow = false;
    mvr::sim::ControllerModel model(mo);
    // The same checks run over both links, so a difference between TCP and serial framing shows up
    // under the name of the link.
    for (const QStringList& link :
         {QStringList{"--tcp", tcpTarget(sim)}, QStringList{"--serial", sim.serialPath()}}) {
        const CliRun r = runCli(link + QStringList{"--timeout", "500", "status", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
        ASSERT_FALSE(j.isEmpty()) << r.out.toStdString();
        const QJsonArray status = j["registers"].toObject()["status"].toArray();
        ASSERT_EQ(status.size(), 127);
        // Measurements, alarm words, used masks and set points (not the clock).
        for (int reg = 0x07; reg <= 0x5F; ++reg) {
            if (reg == 0x29) continue;  // TCP packet counters move with every request
            // The block starts at register 1 and the array at 0, so register 0x07 is found at
            // index 6.
            EXPECT_EQ(status[reg - 1].toInt(), model.reg(static_cast<std::uint16_t>(reg)))
                << link[0].toStdString() << " register " << reg;
        }
        // The decoded value must come from the same register as the raw one, 0x0A.
        EXPECT_EQ(j["measurements"].toObject()["dcVoltage"].toObject()["raw"].toInt(),
                  model.reg(0x0A));
        const QJsonArray network = j["registers"].toObject()["network"].toArray();
        ASSERT_EQ(network.size(), 51);
        // The network block starts at 0x1001, which is therefore index 0.
        EXPECT_EQ(network[0].toInt(), model.reg(0x1001));
    }
}

TEST(CliEndToEnd, ThousandRecordLogToCsvAndXlsxEveryRecordOnceInOrder) {
    // Dropped traffic forces the tool to ask again, and that is where a record could be lost or
    // written twice. Comparing the rows one by one and in order finds either. The seed here must
    // be the one given to expectedRows.
    SimProcess sim(
        {.extraArgs = {"--static", "--records", "1000", "--drop", "0.1", "--seed", "7"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    QTemporaryDir dir;
    const QString csv = dir.filePath("alarm.csv");
    // The short time-out keeps the many repeats quick, and 20 retries make it very unlikely that
    // one request runs out of tries.
    const CliRun r = runCli({"--tcp", tcpTarget(sim), "--timeout", "100", "--retries", "20", "log",
                             "alarm", "--out", csv});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1000 records written to " + csv)) << r.out.toStdString();
    const auto rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 1002);  // title, headings, 1000 records
    const auto expected = expectedRows(1000, mvr::device::LogKind::Alarm, 7);
    ASSERT_EQ(expected.size(), 1000u);
    for (int k = 0; k < 1000; ++k) {
        // Skips the title and the headings: record 0 is in row 2 and record 999 in row 1001.
        const QStringList& got = rows[k + 2];
        ASSERT_EQ(got.size(), static_cast<int>(expected[static_cast<std::size_t>(k)].size())) << k;
        for (int c = 0; c < got.size(); ++c)
            ASSERT_EQ(got[c].toStdString(),
                      expected[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)])
                << "row " << k + 1 << " column " << c;
    }
    const QString xlsx = dir.filePath("event.xlsx");
    const CliRun x = runCli({"--tcp", tcpTarget(sim), "--timeout", "100", "--retries", "20", "log",
                             "event", "--out", xlsx});
    ASSERT_EQ(x.exitCode, 0) << x.err.toStdString();
    ASSERT_TRUE(QFile::exists(xlsx));
    QProcess unzip;
    // An xlsx file is a zip archive, and -p writes the named member to standard output. Without an
    // unzip program the wait below fails, and the test with it.
    unzip.start("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // Sheet rows count from 1, so the last record is in row 1000 + 2 = 1002 and a row 1003 would
    // be one record too many.
    EXPECT_TRUE(sheet.contains("r=\"A1002\"")) << "1000 records from row 3";
    EXPECT_FALSE(sheet.contains("r=\"A1003\""));
}

// Scripts tell failures apart by these numbers. The tests here expect 2 for a wrong command line,
// 3 for a link that cannot be opened or is closed by the peer, 4 for no reply, 5 for no valid
// reply, 6 for a refused request and 7 for output that cannot be written.
TEST(CliEndToEnd, FailuresHaveTheirOwnExitStatus) {
    QTemporaryDir dir;
    {
        // Connected, but the controller never answers.
        SimProcess silent({.extraArgs = {"--stop-after", "0"}});
        ASSERT_TRUE(silent.ok()) << silent.error().toStdString();
        const CliRun r =
            runCli({"--tcp", tcpTarget(silent), "--timeout", "200", "--retries", "1", "status"});
        EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("mvr2700-cli: no reply")) << r.err.toStdString();
    }
    // Nothing is started on this port, so connecting to it is refused.
    const quint16 closed = mvr::test::freeTcpPort();
    const CliRun none = runCli({"--tcp", "127.0.0.1:" + QString::number(closed), "--timeout", "200",
                                "--retries", "1", "status"});
    EXPECT_EQ(none.exitCode, 3) << none.err.toStdString();
    EXPECT_EQ(runCli({"--serial", dir.filePath("no-such-tty"), "status"}).exitCode, 3);
    // No link option at all is a command line error, found before anything is opened.
    EXPECT_EQ(runCli({"status"}).exitCode, 2);
    {
        // A copy of the program without the library its links open: each link
        // says it cannot be opened, and why.
        const QString copy = dir.filePath("bin/mvr2700-cli");
        // QFile::copy does not create folders, so the target folder has to exist first. The copy
        // keeps the file permissions and can be run.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
        ASSERT_TRUE(QFile::copy(QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli", copy));
        for (const QStringList& link :
             {QStringList{"--tcp", "127.0.0.1:" + QString::number(closed), "status"},
              QStringList{"--serial", "/dev/ttyS0", "status"},
              QStringList{"--udp", "127.0.0.1:" + QString::number(closed), "udp", "status"}}) {
            QProcess p;
            // Started directly, since runCli runs the program in the build folder, where the
            // library can be found.
            p.start(copy, link);
            ASSERT_TRUE(p.waitForFinished(30000)) << link.join(' ').toStdString();
            const QString err = QString::fromUtf8(p.readAllStandardError());
            EXPECT_EQ(p.exitCode(), 3) << link.join(' ').toStdString() << ": " << err.toStdString();
            // The message must name both the problem and the library, not the address or device
            // given.
            EXPECT_TRUE(err.contains("library could not be loaded") &&
                        err.contains("libmvr2700-devices.so"))
                << err.toStdString();
        }
    }
    {
        SimProcess sim;
        ASSERT_TRUE(sim.ok());
        // A folder that cannot be written: the output failure, named.
        const CliRun r =
            runCli({"--tcp", tcpTarget(sim), "log", "alarm", "--out", "/proc/x/alarm.csv"});
        // /proc takes no new folders, not even from root, so this fails whichever user runs the
        // tests.
        EXPECT_EQ(r.exitCode, 7) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("/proc/x")) << r.err.toStdString();
    }
}

TEST(CliEndToEnd, PlainModbusServerNetworkBlockDecodesAndTheLongReadIsRefused) {
    // execute also returns a nonzero value when python3 itself cannot be started, so that case is
    // skipped too.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import pymodbus"}) != 0)
        GTEST_SKIP() << "python3-pymodbus is not installed";
    const quint16 port = mvr::test::freeTcpPort();
    QProcess server;
    server.start("/usr/bin/python3", {QString(MVR_SOURCE_DIR) + "/tests/e2e/cli/modbus_server.py",
                                      QString::number(port)});
    ASSERT_TRUE(server.waitForReadyRead(15000));
    CliRun r;
    for (int attempt = 0; attempt < 50; ++attempt) {  // the server listens just after "ready"
        r = runCli({"--tcp", "127.0.0.1:" + QString::number(port), "--timeout", "300", "--retries",
                    "1", "status"});
        // Status 3 means that the connection was not made yet, so only that is tried again, up to
        // 50 times with 100 ms between. Any other status is the result to check.
        if (r.exitCode != 3) break;
        QThread::msleep(100);
    }
    // Stopped before the checks, so the server is gone whether they pass or not.
    server.kill();
    server.waitForFinished(5000);
    // Modbus allows at most 125 registers in one read, as the reply has to fit in 253 bytes. 127
    // registers would need 2 + 254 = 256, so a server that keeps to the standard refuses with
    // exception 3, illegal data value.
    EXPECT_EQ(r.exitCode, 6) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("refused: status block 0x0001x127 answered with exception 3"))
        << r.err.toStdString();
    // The refusal does not cost the user the other block: what could be read is still printed,
    // even though the exit status is not 0.
    EXPECT_TRUE(r.out.contains("Device ID:              3456789A00")) << r.out.toStdString();
}

TEST(CliEndToEnd, UdpStatusLogAndFirmware) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static", "--records", "60"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const QString target = "127.0.0.1:" + QString::number(sim.udpPort());
    // Asks for a free port on each call, so no run depends on the port of the one before being
    // released.
    auto local = [] { return QString::number(mvr::test::freeUdpPort()); };
    const CliRun s = runCli(
        {"--udp", target, "--local-port", local(), "--timeout", "500", "udp", "status", "--json"});
    ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();
    // Text that is not valid JSON parses to an empty object, so this check fails for it as well.
    EXPECT_FALSE(QJsonDocument::fromJson(s.out.toUtf8()).object()["texts"].toObject().isEmpty());

    QTemporaryDir dir;
    const QString csv = dir.filePath("udp.csv");
    const CliRun l = runCli({"--udp", target, "--local-port", local(), "--timeout", "500",
                             "--retries", "10", "udp", "log", "--out", csv});
    ASSERT_EQ(l.exitCode, 0) << l.err.toStdString();
    // 60 records plus the title and the headings.
    EXPECT_EQ(readCsv(csv).size(), 62);

    const QString image = dir.filePath("MVR102.HEX");
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // The values run 3, 10, 17 and so on, wrapping at 256, so neighbouring bytes differ. 4500 is
    // not a multiple of 8 or of a larger power of two, so a transfer in blocks of such a size ends
    // with a partly filled one.
    for (int i = 0; i < 4500; ++i) bytes.append(static_cast<char>((i * 7 + 3) & 0xFF));
    f.write(bytes);
    // Closing writes out what is still buffered, so the tool finds the whole image.
    f.close();
    const CliRun fw = runCli({"--udp", target, "--local-port", local(), "--timeout", "300",
                              "--retries", "10", "udp", "firmware", image});
    ASSERT_EQ(fw.exitCode, 0) << fw.err.toStdString();
    EXPECT_TRUE(fw.out.contains("Copy and Restart OK")) << fw.out.toStdString();
    // The count comes from the simulator's own output, so it shows what arrived and not just what
    // the tool says it sent.
    const QString report = sim.waitForLine("firmware: received", 5000);
    EXPECT_TRUE(report.contains("4500")) << report.toStdString();

    // No file of this name was written to the folder, and the run ends with the status of a wrong
    // command line instead of a link failure.
    const CliRun bad = runCli({"--udp", target, "udp", "firmware", dir.filePath("firmware.hex")});
    EXPECT_EQ(bad.exitCode, 2);
}

// Each failure says what went wrong, in the words of the thing that failed.
TEST(CliEndToEnd, MessagesSayWhatIsWrong) {
    SimProcess sim({.tcp = true, .udp = false, .serial = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    // A second simulator, so that the damaged replies do not disturb the cases that need a working
    // link.
    SimProcess damaging(
        {.tcp = false, .udp = false, .serial = true, .extraArgs = {"--corrupt", "1"}});
    ASSERT_TRUE(damaging.ok()) << damaging.error().toStdString();
    struct Case {
        QStringList args;
        // Empty keeps standard output captured; otherwise it is the file the tool writes to.
        QString stdoutFile;
        int exitCode;
        QString error;
    } cases[] = {
        {{"--tcp", tcpTarget(sim), "status", "extra"},
         {},
         2,
         "mvr2700-cli: unexpected argument 'extra' after 'status'"},
        {{"--tcp", tcpTarget(sim), "--serial", sim.serialPath(), "status"},
         {},
         2,
         "--tcp and --serial cannot be used together"},
        {{"--serial", damaging.serialPath(), "--timeout", "200", "--retries", "1", "status"},
         {},
         5,
         "mvr2700-cli: no valid reply: "},
        {{"--tcp", tcpTarget(sim), "status"},
         "/dev/full",
         7,
         "mvr2700-cli: cannot write standard output: " + QString::fromLocal8Bit(strerror(ENOSPC))},
    };
    for (const Case& c : cases) {
        // /dev/full, where each write fails with ENOSPC, is a Linux device; elsewhere its case is
        // left out.
        if (!c.stdoutFile.isEmpty() && !QFile::exists(c.stdoutFile)) continue;
        const CliRun r = runCli(c.args, 120000, c.stdoutFile);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // Looks for a part of the message, so a case may give just the fixed beginning, as with
        // "no valid reply: ".
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    }
}

// `watch | head -2`: the program ends when its reader does, as a pipeline expects.
TEST(CliEndToEnd, WatchEndsWhenItsReaderGoes) {
    SimProcess sim({.extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    QProcess shell;
    // PIPESTATUS belongs to bash, so plain sh will not do. Its first entry is the tool's own
    // status, where $? would give that of head.
    shell.start("/bin/bash",
                {"-c", QString("'%1' --tcp %2 watch --interval 0.05 | head -2; "
                               "echo \"status ${PIPESTATUS[0]}\"")
                           .arg(QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli", tcpTarget(sim))});
    ASSERT_TRUE(shell.waitForFinished(120000)) << "watch went on after its reader had gone";
    const QStringList lines =
        QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Two lines passed on by head and one from echo.
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("[")) << lines[0].toStdString();
    // 141 is 128 + 13, the shell's way to report a process ended by signal 13, SIGPIPE.
    EXPECT_EQ(lines[2], "status 141");  // ended as SIGPIPE ends a program
}

// A reply that arrives twice (sent twice, and a slow one overtaken by the
// answer to the request sent again) still makes one JSON document.
TEST(CliEndToEnd, UdpStatusJsonIsOneDocumentWhenTheReplyComesTwice) {
    SimProcess sim({.tcp = false,
                    .udp = true,
                    .extraArgs = {"--static", "--duplicate", "1", "--delay", "1200"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    // The delay of 1200 is longer than the time-out of 500, so the request goes out again before
    // the first answer is in. Five retries make six tries, about 3000 in all, which leaves time
    // for that answer to arrive.
    const CliRun s = runCli({"--udp", "127.0.0.1:" + QString::number(sim.udpPort()), "--local-port",
                             QString::number(mvr::test::freeUdpPort()), "--timeout", "500",
                             "--retries", "5", "udp", "status", "--json"});
    ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(s.out.toUtf8(), &error);
    // The parser takes one document and reports anything after it as an error, so a status printed
    // twice fails here.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << s.out.toStdString();
    EXPECT_FALSE(doc.object()["texts"].toObject().isEmpty());
}

TEST(CliEndToEnd, APeerClosingMidReplyIsSaidAsSuch) {
    SimProcess sim({.extraArgs = {"--close-mid-reply", "1", "--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const CliRun r = runCli({"--tcp", tcpTarget(sim), "--timeout", "500", "status"});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    // The target is escaped so that its dots match only dots. The byte count may not be 0, which
    // ties the message to a reply that had begun, and the anchors allow no further output.
    const QRegularExpression said(
        "^mvr2700-cli: " + QRegularExpression::escape(tcpTarget(sim)) +
        ": connection closed by the controller after [1-9][0-9]* bytes\n$");
    EXPECT_TRUE(said.match(r.err).hasMatch()) << r.err.toStdString();
    // Both failures end with status 3, so only the text tells a lost connection from one that was
    // never made.
    EXPECT_FALSE(r.err.contains("cannot connect")) << r.err.toStdString();
}

TEST(CliEndToEnd, WatchOverSerialCarriesOnWhenTheDeviceComesBackUnderTheSamePath) {
    QTemporaryDir links;
    const QString path = links.filePath("ttyMVR");
    // Both simulators use these options, so the second appears under the path that the first one
    // had.
    const SimProcess::Options o{
        .tcp = false, .serial = true, .extraArgs = {"--serial-link", path, "--static"}};
    // Held by pointer so that the device can be taken away in the middle of the test.
    auto first = std::make_unique<SimProcess>(o);
    ASSERT_TRUE(first->ok()) << first->error().toStdString();
    QProcess watch;
    watch.start(
        QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli",
        {"--serial", path, "--timeout", "300", "--retries", "1", "watch", "--interval", "0.5"});
    ASSERT_TRUE(watch.waitForStarted(10000));
    QString out, err;
    // Collects what watch has written since the last call, to both outputs, and counts the lines
    // in out from the given position on. Each sample is one line. err grows only through these
    // calls.
    auto samplesAfter = [&](qsizetype from) {
        out += QString::fromUtf8(watch.readAllStandardOutput());
        err += QString::fromUtf8(watch.readAllStandardError());
        return out.mid(from).count('\n');
    };
    // qWaitFor keeps the event loop running while it waits, which lets the QProcess take in new
    // output.
    EXPECT_TRUE(QTest::qWaitFor([&] { return samplesAfter(0) >= 2; }, 20000)) << err.toStdString();

    first.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Called only to bring err up to date; the count is not used.
            samplesAfter(0);
            return err.contains("no reply");
        },
        20000))
        << err.toStdString();
    SimProcess second(o);
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    // Takes in what is still waiting before the position is noted, so that samples already written
    // are not counted as coming from the second simulator.
    samplesAfter(0);
    const qsizetype before = out.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return samplesAfter(before) >= 2; }, 20000))
        << err.toStdString();
    // The samples must come from the process started at the beginning, which has lived through the
    // gap.
    EXPECT_EQ(watch.state(), QProcess::Running);
    // watch does not end by itself here, so it is stopped before its QProcess goes out of scope.
    watch.kill();
    watch.waitForFinished(5000);
}
