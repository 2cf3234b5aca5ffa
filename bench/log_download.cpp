// 1 000-record alarm-log download over the simulator's serial pseudo-terminal,
// the simulator pacing its output at 115200 baud, each transfer beside the
// time its own bytes (requests and replies) need on the wire at 115200 8N1:
//  - the main tool's engine in the main window's session host (its timers and link),
//    paced by the poll timer, and with its reply-driven fast log transfer;
//  - the command line's RequestDriver + LogJob in this process (which counts
//    the bytes) and the real `mvr2700-cli ... log alarm --out FILE.csv`.
// MVR_BENCH_RECORDS changes the record count.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "bench/bench_support.h"
#include "core/cli/jobs.h"
#include "core/session/engine.h"
#include "core/session/listeners.h"
#include "core/session/ui_port.h"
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

std::unique_ptr<mvr::test::SimProcess> startSerialSim() {
    mvr::test::SimProcess::Options o;
    o.tcp = false;
    o.serial = true;
    o.extraArgs = {"--pace-baud", QString::number(kBaud),     "--pace-half-duplex",
                   "--records",   QString::number(records()), "--static"};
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
void BM_MainToolFastLogDownload(benchmark::State& state) { engineDownload(state, true); }

// The command line's core in this process, as mvr2700-cli runs it: a 10 ms tick,
// every read handed on at once.
struct CliCoreRun {
    bool ok = false;
    QString error;
    double seconds = 0;
    std::int64_t bytes = 0;
    int rows = 0;
};

CliCoreRun runCliCore(const QString& path) {
    CliCoreRun r;
    QSerialPort port;
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite)) {
        r.error = "cannot open the pseudo-terminal: " + port.errorString();
        return r;
    }
    port.setBaudRate(kBaud);
    struct Sink : mvr::link::FrameSink {
        QSerialPort* port;
        std::int64_t bytes = 0;
        void writeFrame(std::span<const std::uint8_t> b) override {
            bytes += static_cast<std::int64_t>(b.size());
            port->write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
        }
    } sink;
    sink.port = &port;
    mvr::cli::RequestDriver driver(sink, {mvr::link::LinkMode::Serial, 1000, 3});
    mvr::cli::LogJob job(mvr::device::LogKind::Alarm);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        const QByteArray b = port.readAll();
        sink.bytes += b.size();
        driver.onBytes({reinterpret_cast<const std::uint8_t*>(b.constData()),
                        static_cast<std::size_t>(b.size())},
                       clock.elapsed());
    });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { driver.onTick(clock.elapsed()); });
    tick.start();
    const double t0 = mvr::bench::monotonicSeconds();
    driver.start(job, clock.elapsed());
    waitUntil([&] { return !driver.running(); }, transferLimitMs());
    r.seconds = mvr::bench::monotonicSeconds() - t0;
    r.bytes = sink.bytes;
    r.rows = job.received();
    r.ok = driver.done() && r.rows == records();
    if (!r.ok) r.error = QString::fromStdString(driver.failureText());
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

// The program itself, from its start to its exit, the CSV written.  Its bytes
// are counted by the same core run in this process first.
void BM_CliProgramLogDownload(benchmark::State& state) {
    const QString cli = mvr::bench::binDir() + "/mvr2700-cli";
    auto sim = startSerialSim();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!QFile::exists(cli)) {
            state.SkipWithError("mvr2700-cli is not built");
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
        const QString out = dir.filePath("alarm.csv");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const double t0 = mvr::bench::monotonicSeconds();
        p.start(cli, {"--serial", sim->serialPath(), "log", "alarm", "--out", out});
        const bool finished = p.waitForFinished(transferLimitMs());
        const double seconds = mvr::bench::monotonicSeconds() - t0;
        if (!finished) {
            p.kill();
            p.waitForFinished(5000);
            state.SkipWithError("mvr2700-cli did not finish");
            break;
        }
        if (p.exitCode() != 0) {
            state.SkipWithError(
                QString("mvr2700-cli exit status %1").arg(p.exitCode()).toStdString().c_str());
            break;
        }
        // The file may have been given another name when one already existed.
        int lines = 0;
        for (const QFileInfo& fi : QDir(dir.path()).entryInfoList({"*.csv"}, QDir::Files)) {
            QFile f(fi.filePath());
            if (f.open(QIODevice::ReadOnly)) lines = std::max<int>(lines, f.readAll().count('\n'));
        }
        reportTransfer(state, seconds, counted.bytes, counted.rows);
        state.counters["csv_lines"] = lines;
    }
}

BENCHMARK(BM_MainToolPacedLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MainToolFastLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CliCoreLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CliProgramLogDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
