// mvr2700-cli's outputs for scripts, checked against the JSON Schemas that
// docs/CLI.md documents (with python3-jsonschema), and its CSV and progress.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "sim/model/controller_model.h"
#include "tests/support_qt/sim_process.h"

using mvr::test::SimProcess;

namespace {

// Runs the built command-line tool as a child process against servers on loopback and checks what
// a script would see of it: exit code, standard output and standard error. run() carries a command
// from start to exit and hands back a Finished, while watchLines() collects a few lines of a watch
// and then kills it. schemaErrors() pipes captured JSON through run() into a Python checker, so
// the test that needs it is skipped where the Python module is absent. Each test starts its own
// server process and asserts that it came up before the tool is pointed at it.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

const QString kCli = QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli";

// A program that does not start, overruns the bound or crashes gives exit code -1, which a normal
// exit on this platform cannot give. In the first two cases both output fields stay empty as well.
// The write channel is closed even without input, so a child that reads standard input sees its
// end instead of waiting.
Finished run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    Finished r;
    if (!p.waitForStarted(10000)) return r;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    // A bound for a broken build only; the tool's own time-outs are far shorter.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The first `lines` lines of a watch, then the watch is ended.
QByteArray watchLines(const QStringList& args, int lines) {
    // The loop ends once enough newlines have arrived or when 30 seconds pass without output. The
    // result can therefore hold fewer lines than asked for, which the callers assert against, or
    // more, when one read delivers several at once.
    QProcess p;
    p.start(kCli, args);
    QByteArray out;
    while (out.count('\n') < lines && p.waitForReadyRead(30000)) out += p.readAllStandardOutput();
    p.kill();
    p.waitForFinished(5000);
    return out;
}

// execute() returns a negative number when the interpreter cannot be started, so a machine without
// Python counts as lacking the module too.
bool haveJsonSchema() {
    return QProcess::execute("/usr/bin/python3", {"-c", "import jsonschema"}) == 0;
}

// Empty when `document` is valid against docs/schema/<schema>, else the errors.
std::string schemaErrors(const QString& schema, const QByteArray& document, bool lines = false) {
    QStringList args = {QString(MVR_SOURCE_DIR) + "/tests/e2e/cli/check_schema.py",
                        QString(MVR_SOURCE_DIR) + "/docs/schema/" + schema};
    if (lines) args << "--lines";
    const Finished r = run("/usr/bin/python3", args, document);
    if (r.exitCode == 0) return {};
    // The "exit" prefix keeps the result non-empty even when the checker printed nothing, so a
    // failure cannot be mistaken for a valid document.
    return "exit " + std::to_string(r.exitCode) + ": " + (r.out + r.err).toStdString();
}

TEST(CliScripting, JsonOutputsMatchTheDocumentedSchemas) {
    if (!haveJsonSchema()) GTEST_SKIP() << "python3-jsonschema is not installed";
    SimProcess sim({.tcp = true, .udp = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const QString tcp = "127.0.0.1:" + QString::number(sim.tcpPort());
    const QString udp = "127.0.0.1:" + QString::number(sim.udpPort());
    QFile doc(QString(MVR_SOURCE_DIR) + "/docs/CLI.md");
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray cliMd = doc.readAll();

    const Finished status = run(kCli, {"--tcp", tcp, "--timeout", "500", "status", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_EQ(schemaErrors("status.schema.json", status.out), "");
    // The value is the register in base units, as the text says.
    mvr::sim::ModelOptions mo;
    // These two options have to describe the same controller as the simulator's "--static" run:
    // the expected register values come from this in-process model, not from the simulator that
    // the tool talked to.
    mo.livePlant = false;
    mo.logsGrow = false;
    const mvr::sim::ControllerModel model(mo);
    const QJsonObject dc = QJsonDocument::fromJson(status.out)
                               .object()["measurements"]
                               .toObject()["dcVoltage"]
                               .toObject();
    // Register 0x0A counts tenths of a volt: a reading of 535 has to appear as the number 53.5 and
    // as the text "53.5 V".
    EXPECT_DOUBLE_EQ(dc["value"].toDouble(), model.reg(0x0A) / 10.0);
    EXPECT_EQ(dc["text"].toString(), QString::number(model.reg(0x0A) / 10.0, 'f', 1) + " V");

    const Finished page =
        run(kCli, {"--udp", udp, "--local-port", QString::number(mvr::test::freeUdpPort()),
                   "--timeout", "500", "udp", "status", "--json"});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
    EXPECT_EQ(schemaErrors("udp-status.schema.json", page.out), "");

    const QByteArray samples =
        watchLines({"--tcp", tcp, "--interval", "0.2", "watch", "--format", "json"}, 2);
    ASSERT_GE(samples.count('\n'), 2) << samples.toStdString();
    EXPECT_EQ(schemaErrors("sample.schema.json", samples, true), "");

    // Both the schema file names and the identifiers have to appear in the document, so renaming
    // either one means editing docs/CLI.md as well.
    for (const char* name : {"status.schema.json", "udp-status.schema.json", "sample.schema.json",
                             "mvr2700-status/1", "mvr2700-udp-status/1", "mvr2700-sample/1"})
        EXPECT_TRUE(cliMd.contains(name)) << "docs/CLI.md does not mention " << name;
    // A document that breaks the schema is caught: the check is not a formality.
    EXPECT_NE(
        schemaErrors("status.schema.json", QByteArray(status.out).replace("\"linkUp\"", "\"up\"")),
        "");
}

TEST(CliScripting, WatchCsvIsOneHeaderThenNumbers) {
    SimProcess sim({.extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const QByteArray out = watchLines({"--tcp", "127.0.0.1:" + QString::number(sim.tcpPort()),
                                       "--interval", "0.2", "watch", "--format", "csv"},
                                      3);
    const QList<QByteArray> lines = out.split('\n');
    // Three complete lines split into at least four pieces, because the text after the last
    // newline counts as one. The assertion keeps the indexes 0 to 2 used below in range.
    ASSERT_GE(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[0],
              "time,acVoltage,dcVoltage,batteryVoltage,loadCurrent,batteryCurrent,"
              "batteryTemperature1,batteryTemperature2,controllerTemperature,alarms");
    for (int i = 1; i < 3; ++i) {
        const QList<QByteArray> f = lines[i].split(',');
        // Ten fields are the time, eight measurements and the alarms. The count is asserted first
        // because the checks below index into the list.
        ASSERT_EQ(f.size(), 10) << lines[i].toStdString();
        EXPECT_TRUE(f[0].startsWith("20") && f[0].contains('T')) << f[0].toStdString();
        // Fields 1 to 8 are the measurements; the time in field 0 and the alarms in field 9 are
        // not parsed as numbers. An empty field or one with a unit, such as "53.5 V", leaves ok
        // false.
        for (int c = 1; c <= 8; ++c) {
            bool ok = false;
            f[c].toDouble(&ok);
            EXPECT_TRUE(ok) << "field " << c << " of " << lines[i].toStdString();
        }
    }
}

TEST(CliScripting, PlainLogCsvAndProgressWithoutATerminal) {
    // The record count is fixed at 300 because the progress totals, the row counts and the
    // comparison loop below are all written for it.
    SimProcess sim({.extraArgs = {"--static", "--records", "300"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    const QString tcp = "127.0.0.1:" + QString::number(sim.tcpPort());
    QTemporaryDir dir;
    const QString plain = dir.filePath("data-plain.csv");
    const QString sheet = dir.filePath("data.csv");
    const Finished p = run(kCli, {"--tcp", tcp, "log", "data", "--out", plain, "--plain"});
    ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
    // Standard error is a pipe here: plain progress lines, the first and the last.
    EXPECT_TRUE(p.err.contains("log: 0/300 (0%)\n")) << p.err.toStdString();
    EXPECT_TRUE(p.err.contains("log: 300/300 (100%)\n")) << p.err.toStdString();
    EXPECT_FALSE(p.err.contains('\r')) << p.err.toStdString();
    const Finished q = run(kCli, {"--tcp", tcp, "--quiet", "log", "data", "--out", sheet});
    ASSERT_EQ(q.exitCode, 0) << q.err.toStdString();
    // With --quiet standard error has to be empty, not merely free of progress lines.
    EXPECT_EQ(q.err, "");

    QFile a(plain), b(sheet);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = a.readAll().split('\n');
    QList<QByteArray> sheetRows = b.readAll().split('\n');
    ASSERT_EQ(rows.size(), 302);       // header, 300 records, the empty end
    ASSERT_EQ(sheetRows.size(), 303);  // title, headings, 300 records, the empty end
    // The default CSV stays the viewer's sheet: title first.
    EXPECT_TRUE(sheetRows[0].contains("MVR-2700")) << sheetRows[0].toStdString();
    // The sheet's heading row ends in a comma that the plain file lacks, so one is added before
    // comparing. trimmed() takes off the line ends, which split('\n') may leave partly in place.
    EXPECT_EQ(rows[0].trimmed() + ",",
              sheetRows[1].trimmed());  // headings, the empty last one dropped
    for (int r = 1; r <= 300; ++r) {
        const QList<QByteArray> got = rows[r].trimmed().split(',');
        const QList<QByteArray> shown = sheetRows[r + 1].trimmed().split(',');
        // Equal lengths are asserted before the column loop, since it uses one index for both
        // lists.
        ASSERT_EQ(got.size(), shown.size()) << r;
        EXPECT_EQ(got[0].toInt(), r);
        EXPECT_EQ(got[1], shown[1]);  // the date stays text
        for (int c = 3; c < got.size(); ++c) {
            // "219 V" -> 219, "+1 A" -> 1, "040 A" -> 40
            const double number = shown[c].split(' ')[0].toDouble();
            bool ok = false;
            EXPECT_DOUBLE_EQ(got[c].toDouble(&ok), number) << "row " << r << " column " << c;
            EXPECT_TRUE(ok && !got[c].contains(' ')) << got[c].toStdString();
        }
    }
}

TEST(CliScripting, FirmwareProgressLinesWithoutATerminal) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    QTemporaryDir dir;
    const QString image = dir.filePath("MVR102.HEX");
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // At the 200 bytes a packet that the firmware tests elsewhere count with, 3000 bytes make 15
    // packets, enough for progress to be reported along the way.
    f.write(QByteArray(3000, '\x5A'));
    f.close();
    const QStringList args = {"--udp",        "127.0.0.1:" + QString::number(sim.udpPort()),
                              "--local-port", QString::number(mvr::test::freeUdpPort()),
                              "--timeout",    "300",
                              "--retries",    "10",
                              "udp",          "firmware",
                              image};
    const Finished fw = run(kCli, args);
    ASSERT_EQ(fw.exitCode, 0) << fw.err.toStdString();
    EXPECT_TRUE(fw.err.contains("firmware: ")) << fw.err.toStdString();
    EXPECT_TRUE(fw.err.contains("(100%)\n")) << fw.err.toStdString();
    EXPECT_FALSE(fw.err.contains('\r')) << fw.err.toStdString();
    // The second run reuses the first one's arguments by position: mid(0, 2) is "--udp" with its
    // address and mid(4) starts at "--timeout", so the old local port at 2 and 3 is replaced by a
    // fresh one. Inserting an option at the front of args would shift these positions.
    const Finished quiet =
        run(kCli, QStringList{"--quiet"} + args.mid(0, 2) +
                      QStringList{"--local-port", QString::number(mvr::test::freeUdpPort())} +
                      args.mid(4));
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_FALSE(quiet.err.contains("firmware: ")) << quiet.err.toStdString();
}

TEST(CliScripting, JsonIsAWholeDocumentOrNothing) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import pymodbus"}) != 0)
        GTEST_SKIP() << "python3-pymodbus is not installed";
    // A plain Modbus server answers the network block and refuses the long status read.
    const quint16 port = mvr::test::freeTcpPort();
    QProcess server;
    server.start("/usr/bin/python3", {QString(MVR_SOURCE_DIR) + "/tests/e2e/cli/modbus_server.py",
                                      QString::number(port)});
    ASSERT_TRUE(server.waitForReadyRead(15000));
    const QStringList link = {"--tcp", "127.0.0.1:" + QString::number(port), "--timeout", "300",
                              "--retries", "1", "status"};
    Finished text, json;
    for (int attempt = 0; attempt < 50; ++attempt) {  // the server listens just after "ready"
        text = run(kCli, link);
        // Exit code 3 is taken to mean that the server is not reachable yet, and any other code
        // ends the retries. Fifty pauses of 100 ms give the server at least five seconds.
        if (text.exitCode != 3) break;
        QThread::msleep(100);
    }
    // One attempt is enough here, because the loop above has already seen the server answer.
    json = run(kCli, link + QStringList{"--json"});
    server.kill();
    server.waitForFinished(5000);
    // Both runs meet the same refusal and exit with 6. The text run has already printed the device
    // ID by then, whereas the JSON run has to hold back what it read and leave standard output
    // empty.
    EXPECT_EQ(text.exitCode, 6) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("Device ID:")) << text.out.toStdString();
    EXPECT_EQ(json.exitCode, 6) << json.err.toStdString();
    EXPECT_EQ(json.out, "") << "half a report is not JSON";
    EXPECT_TRUE(json.err.contains("refused")) << json.err.toStdString();
}

}  // namespace
