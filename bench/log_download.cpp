// 1 000-record alarm-log download over the simulator's serial pseudo-terminal,
// both directions paced as on a half-duplex line at 115200 baud, each transfer
// beside the time its own bytes (requests and replies) need on the wire at
// 115200 8N1:
//  - the shipped `MVR-2700` on a private Xvfb with --fast-log-transfer, driven
//    by its test-only --autologin-for-benchmark through the login and
//    connection windows (serial) to the history viewer, from the viewer's
//    opening to the paint that shows the transfer complete;
//  - the main tool's engine in the main window's session host (its timers and
//    link), paced by the poll timer, and with its reply-driven fast transfer;
//  - the command line's RequestDriver + LogJob in this process on the
//    platform's link host (which counts the bytes) and the real
//    `mvr2700-cli ... log alarm --out FILE.csv`, its process start cancelled
//    by the same download from a one-record simulator.
// MVR_BENCH_RECORDS changes the record count; MVR_BENCH_TRACE=1 prints a
// timestamp for every write and read of the in-process runs.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "core/cli/jobs.h"
#include "core/session/engine.h"
#include "core/session/listeners.h"
#include "core/session/ui_port.h"
#include "platform/link_host.h"
#include "platform/link_tap.h"
#include "platform/serial_link.h"
#include "platform/session_host.h"
#include "tests/support_qt/sim_process.h"

namespace {

using mvr::bench::waitUntil;
using mvr::bench::wireSeconds;

constexpr int kBaud = 115200;

int records() { return static_cast<int>(mvr::bench::envNumber("MVR_BENCH_RECORDS", 1000)); }

// Generous: the paced transfer needs about 90 ms a record.
int transferLimitMs() { return records() * 200 + 30000; }

std::unique_ptr<mvr::test::SimProcess> startSerialSim(int logRecords = records()) {
    mvr::test::SimProcess::Options o;
    o.tcp = false;
    o.serial = true;
    o.extraArgs = {"--pace-baud", QString::number(kBaud),      "--pace-half-duplex",
                   "--records",   QString::number(logRecords), "--static"};
    return std::make_unique<mvr::test::SimProcess>(o);
}

// The engine over a serial port in the product's session host, a tap counting the bytes.
class SerialEngineRig final : public QObject,
                              public mvr::platform::SessionView,
                              public mvr::platform::LinkTap,
                              public mvr::session::LogListener {
public:
    explicit SerialEngineRig(mvr::session::EngineSettings settings)
        : host_(*this, mvr::platform::SessionHost::Options{.engine = settings, .link = {}}) {
        host_.setTap(this);
    }
    ~SerialEngineRig() override {
        host_.engine().setLogListener(nullptr);
        host_.shutDown();
    }

    bool open(const QString& path) { return host_.connectSerial(path, &error_); }
    QString error() const { return error_; }
    mvr::session::Engine& engine() { return host_.engine(); }

    void sent(std::span<const std::uint8_t> bytes) override {
        bytesOut += static_cast<std::int64_t>(bytes.size());
        if (std::getenv("MVR_BENCH_TRACE"))
            std::fprintf(stderr, "%.6f out %zu\n", mvr::bench::monotonicSeconds(), bytes.size());
    }
    void received(std::span<const std::uint8_t> bytes) override {
        bytesIn += static_cast<std::int64_t>(bytes.size());
        if (std::getenv("MVR_BENCH_TRACE"))
            std::fprintf(stderr, "%.6f in %zu\n", mvr::bench::monotonicSeconds(), bytes.size());
    }
    void showMessage(mvr::session::MessageKind, const std::string&) override {}
    void statusBlockDecoded() override { ++statusBlocks; }
    void networkBlockDecoded() override {}
    void onLogRow(int, const std::vector<std::string>&) override { ++rows; }
    void onLogComplete(int) override { complete = true; }

    std::int64_t bytesOut = 0;
    std::int64_t bytesIn = 0;
    int statusBlocks = 0;
    int rows = 0;
    bool complete = false;

private:
    mvr::platform::SessionHost host_;
    QString error_;
};

void reportTransfer(benchmark::State& state, double seconds, std::int64_t bytes, int rows) {
    state.SetIterationTime(seconds);
    const double wire = wireSeconds(bytes, kBaud);
    state.counters["seconds"] = seconds;
    state.counters["wire_seconds"] = wire;
    state.counters["ratio"] = wire > 0 ? seconds / wire : 0;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["records"] = rows;
}

void engineDownload(benchmark::State& state, bool fast) {
    auto sim = startSerialSim();
    for (auto _ : state) {
        if (!sim->ok()) {
            state.SkipWithError(("simulator did not start: " + sim->error()).toStdString().c_str());
            break;
        }
        mvr::session::EngineSettings settings;
        settings.fastLogTransfer = fast;
        SerialEngineRig rig(settings);
        if (!rig.open(sim->serialPath())) {
            state.SkipWithError(
                ("cannot open the pseudo-terminal: " + rig.error()).toStdString().c_str());
            break;
        }
        // The start-up reads first, then status polling: the transfer starts from there.
        if (!waitUntil([&] { return rig.statusBlocks > 0 && rig.engine().pollState() == 0; },
                       20000)) {
            state.SkipWithError("no status polling over the pseudo-terminal");
            break;
        }
        mvr::bench::runFor(200);  // let the reply in flight land
        rig.bytesOut = rig.bytesIn = 0;
        rig.engine().setLogListener(&rig);
        const double t0 = mvr::bench::monotonicSeconds();
        if (std::getenv("MVR_BENCH_TRACE")) std::fprintf(stderr, "%.6f start\n", t0);
        rig.engine().startLogTransfer(mvr::device::LogKind::Alarm);
        const bool done = waitUntil([&] { return rig.complete; }, transferLimitMs());
        const double seconds = mvr::bench::monotonicSeconds() - t0;
        if (!done || rig.rows != records()) {
            state.SkipWithError(QString("transfer incomplete: %1 of %2 rows")
                                    .arg(rig.rows)
                                    .arg(records())
                                    .toStdString()
                                    .c_str());
            break;
        }
        reportTransfer(state, seconds, rig.bytesOut + rig.bytesIn, rig.rows);
    }
}

void BM_MainToolPacedLogDownload(benchmark::State& state) { engineDownload(state, false); }
void BM_EngineFastLogDownload(benchmark::State& state) { engineDownload(state, true); }

// The command line's core in this process, as mvr2700-cli runs it: the
// platform's link host (reads handed on as they arrive), a 10 ms tick.
struct CliCoreRun {
    bool ok = false;
    QString error;
    double seconds = 0;
    std::int64_t bytes = 0;
    int rows = 0;
};

// Counts (and with MVR_BENCH_TRACE, timestamps) every write and read.
struct CountingTap final : mvr::platform::LinkTap {
    std::int64_t bytes = 0;
    void sent(std::span<const std::uint8_t> b) override { note("out", b.size()); }
    void received(std::span<const std::uint8_t> b) override { note("in", b.size()); }
    void note(const char* way, std::size_t n) {
        bytes += static_cast<std::int64_t>(n);
        if (std::getenv("MVR_BENCH_TRACE"))
            std::fprintf(stderr, "%.6f %s %zu\n", mvr::bench::monotonicSeconds(), way, n);
    }
};

CliCoreRun runCliCore(const QString& path, int expected = records()) {
    CliCoreRun r;
    mvr::platform::LinkHost host(mvr::platform::LinkHost::Options{.tcpCollectMs = 0});
    CountingTap tap;
    host.setTap(&tap);
    if (!host.openSerial(path, &r.error)) return r;
    mvr::cli::RequestDriver driver(host, {mvr::link::LinkMode::Serial, 1000, 3});
    mvr::cli::LogJob job(mvr::device::LogKind::Alarm);
    QElapsedTimer clock;
    clock.start();
    host.setReceiver([&](std::span<const std::uint8_t> b) { driver.onBytes(b, clock.elapsed()); });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { driver.onTick(clock.elapsed()); });
    tick.start();
    const double t0 = mvr::bench::monotonicSeconds();
    driver.start(job, clock.elapsed());
    waitUntil([&] { return !driver.running(); }, transferLimitMs());
    r.seconds = mvr::bench::monotonicSeconds() - t0;
    r.bytes = tap.bytes;
    r.rows = job.received();
    r.ok = driver.done() && r.rows == expected;
    if (!r.ok) r.error = QString::fromStdString(driver.failureText());
    host.shutDown();
    return r;
}

void BM_CliCoreLogDownload(benchmark::State& state) {
    auto sim = startSerialSim();
    for (auto _ : state) {
        if (!sim->ok()) {
            state.SkipWithError(("simulator did not start: " + sim->error()).toStdString().c_str());
            break;
        }
        const CliCoreRun r = runCliCore(sim->serialPath());
        if (!r.ok) {
            state.SkipWithError(("transfer failed: " + r.error).toStdString().c_str());
            break;
        }
        reportTransfer(state, r.seconds, r.bytes, r.rows);
    }
}

// One run of the program, from its start to its exit, the CSV written.
struct ProgramRun {
    bool ok = false;
    QString error;
    double seconds = 0;
    int csvLines = 0;
};

ProgramRun runCliProgram(const QString& cli, const QString& pty, const QString& folder) {
    ProgramRun r;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString out = folder + "/alarm.csv";
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(cli, {"--serial", pty, "log", "alarm", "--out", out});
    const bool finished = p.waitForFinished(transferLimitMs());
    r.seconds = mvr::bench::monotonicSeconds() - t0;
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
        r.error = "mvr2700-cli did not finish";
        return r;
    }
    if (p.exitCode() != 0) {
        r.error = QString("mvr2700-cli exit status %1").arg(p.exitCode());
        return r;
    }
    QFile f(out);
    if (f.open(QIODevice::ReadOnly)) r.csvLines = int(f.readAll().count('\n'));
    r.ok = true;
    return r;
}

// The program as shipped.  Its process start (loading, the event loop, the
// port's opening) is no part of the transfer: it is cancelled by the same
// download from a one-record simulator (median of three), as the TCP figure
// does, and the difference is set beside the wire time of the difference in
// bytes.  Start to exit is reported beside it.  The bytes of both are counted
// by the core run in this process first.
void BM_CliProgramLogDownload(benchmark::State& state) {
    const QString cli = mvr::bench::binDir() + "/mvr2700-cli";
    auto sim = startSerialSim();
    auto one = startSerialSim(1);
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!QFile::exists(cli)) {
            state.SkipWithError("mvr2700-cli is not built");
            break;
        }
        if (!sim->ok() || !one->ok()) {
            state.SkipWithError(
                ("simulator did not start: " + sim->error() + one->error()).toStdString().c_str());
            break;
        }
        const CliCoreRun counted = runCliCore(sim->serialPath());
        const CliCoreRun countedOne = runCliCore(one->serialPath(), 1);
        if (!counted.ok || !countedOne.ok) {
            state.SkipWithError(
                ("counting run failed: " + counted.error + countedOne.error).toStdString().c_str());
            break;
        }
        std::vector<double> starts;
        QString error;
        for (int i = 0; i < 3 && error.isEmpty(); ++i) {
            const ProgramRun r = runCliProgram(cli, one->serialPath(), dir.filePath("one"));
            r.ok ? starts.push_back(r.seconds) : void(error = r.error);
        }
        const ProgramRun full = runCliProgram(cli, sim->serialPath(), dir.filePath("all"));
        if (!full.ok) error = full.error;
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        std::sort(starts.begin(), starts.end());
        const double oneRecord = starts[starts.size() / 2];
        const std::int64_t bytes = counted.bytes - countedOne.bytes;
        reportTransfer(state, full.seconds - oneRecord, bytes, counted.rows);
        state.counters["start_to_exit_seconds"] = full.seconds;
        state.counters["start_to_exit_wire_seconds"] = wireSeconds(counted.bytes, kBaud);
        state.counters["one_record_seconds"] = oneRecord;
        state.counters["csv_lines"] = full.csvLines;
    }
}

// The shipped main tool, as the engineer reads a log with the fast transfer:
// logged in, connected over the serial port, polling; the alarm log's viewer
// opened from the menu.  The program itself stamps the viewer's opening and
// the paint that shows the transfer complete (CLOCK_MONOTONIC, as here).
void BM_MainToolFastLogDownload(benchmark::State& state) {
    const QString program = mvr::bench::binDir() + "/MVR-2700";
    mvr::bench::XServer x;
    auto sim = startSerialSim();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!QFile::exists(program)) {
            state.SkipWithError("MVR-2700 is not built");
            break;
        }
        if (!x.ok()) {
            state.SkipWithError(x.error().toStdString().c_str());
            break;
        }
        if (!sim->ok()) {
            state.SkipWithError(("simulator did not start: " + sim->error()).toStdString().c_str());
            break;
        }
        const CliCoreRun counted = runCliCore(sim->serialPath());
        if (!counted.ok) {
            state.SkipWithError(("counting run failed: " + counted.error).toStdString().c_str());
            break;
        }
        QProcessEnvironment env = x.environment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("MVR_AUTOLOGIN_ACCOUNT", "super");
        env.insert("MVR_AUTOLOGIN_PASSWORD", "580736214");
        env.insert("MVR_AUTOLOGIN_LINK", "serial");
        env.insert("MVR_AUTOLOGIN_LOG", "alarm");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(dir.filePath("stderr.txt"));
        p.start(program, {"--settings", dir.filePath("settings.ini"), "--autologin-for-benchmark",
                          "--serial-port", sim->serialPath(), "--fast-log-transfer", "--export-dir",
                          dir.path()});
        p.waitForStarted(10000);
        // Only the autologin lines are kept: the rest of standard output is
        // the tool's trace of every request.
        QByteArray pending;
        QList<QByteArray> lines;
        auto read = [&] {
            pending += p.readAllStandardOutput();
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
                if (pending.startsWith("autologin: ")) lines << pending.left(nl).mid(11);
            }
        };
        auto stamp = [&](const QByteArray& prefix, double* at, int* count) {
            for (const QByteArray& l : lines) {
                if (!l.startsWith(prefix)) continue;
                const QList<QByteArray> w = l.split(' ');
                *at = w.last().toDouble();
                if (count) *count = w.size() >= 6 ? w[2].toInt() : 0;
                return true;
            }
            return false;
        };
        double t0 = 0, t1 = 0;
        int shown = 0;
        const bool done = waitUntil(
            [&] {
                read();
                return stamp("log shown", &t1, &shown) ||
                       stamp("no history viewer", &t1, nullptr) || p.state() != QProcess::Running;
            },
            transferLimitMs() + 30000);
        const bool started = stamp("log started", &t0, nullptr);
        const bool ended = stamp("log shown", &t1, &shown);
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(3000);
        }
        if (!done || !started || !ended || shown != records()) {
            QFile err(dir.filePath("stderr.txt"));
            err.open(QIODevice::ReadOnly);
            const QString why =
                QString("MVR-2700 did not show the log (%1 of %2 records; %3): %4")
                    .arg(shown)
                    .arg(records())
                    .arg(QString::fromLatin1(lines.join("; ")))
                    .arg(QString::fromLocal8Bit(err.readAll()).simplified().right(200));
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        reportTransfer(state, t1 - t0, counted.bytes, shown);
    }
}

BENCHMARK(BM_MainToolPacedLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MainToolFastLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EngineFastLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CliCoreLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CliProgramLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
