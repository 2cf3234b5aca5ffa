// Firmware update of a 256 KiB image over loopback with no loss against
// `mvr2700-sim --udp`, from the start to the controller's "copy and restart"
// answer: the shipped `mvr2700-cli udp firmware` (process start to exit), and
// the update window's UdpEngine + FirmwareUpdate over the UDP tool's UdpLink.
// The reference is a bare C lock-step pair in two child processes: plain
// sockets, as many 212-byte datagrams each answered with 12 bytes, one in
// flight; no Qt on either side.  Each side is measured the same way: the
// client program (hooks/plain_udp_client.c) from its start to its exit
// beside the command line, its own clock from the first send to the last
// answer beside the in-process update.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "core/udp/firmware_update.h"
#include "core/udp/udp_engine.h"
#include "platform/udp_link.h"
#include "tests/support_qt/sim_process.h"

namespace {

constexpr std::size_t kImageBytes = 256 * 1024;
constexpr int kLimitMs = 120000;

struct NullUdpUi final : mvr::udp::UdpUiPort {
    void traceSent(const std::string&) override {}
    void traceReceived(const std::string&) override {}
    void clearTraces() override {}
    void consoleLine(const std::string&) override {}
    void showInformation(const std::string&) override {}
    void statusDecoded(const mvr::udp::StatusPage&) override {}
    void staleChanged(bool, const std::string&) override {}
    void setSchedulerInterval(int) override {}
    void setSchedulerEnabled(bool) override {}
    void logCountArrived(int) override {}
    void logProgress(int, int) override {}
    void logRecord(int, const std::vector<std::string>&) override {}
    void logRecordsArriving() override {}
    void logComplete(const std::string&) override {}
    void logEmpty(const std::string&) override {}
};

// The update window's part: a retry timer, and the flash timer whose start
// means the controller answered the end frame with "copy and restart".
class UpdatePort final : public mvr::udp::FirmwarePort {
public:
    UpdatePort() {
        retry_.setInterval(1000);
        QObject::connect(&retry_, &QTimer::timeout, [this] {
            if (update) update->retryTick();
        });
    }
    void logLine(const std::string&) override {}
    void setGauge(int) override {}
    void setStatusLabel(const std::string&) override {}
    void setRetryTimer(bool running) override {
        if (running) {
            ++retriesArmed;
            retry_.start();
        } else {
            retry_.stop();
        }
    }
    void setFlashTimer(bool running) override {
        if (running) finished = true;
    }
    void showError(const std::string& text) override { error = text; }
    std::string timeText() override { return "00:00:00"; }

    mvr::udp::FirmwareUpdate* update = nullptr;
    bool finished = false;
    int retriesArmed = 0;
    std::string error;

private:
    QTimer retry_;
};

struct CountingSink final : mvr::udp::DatagramSink {
    explicit CountingSink(mvr::platform::UdpLink& l) : link(l) {}
    void sendDatagram(const mvr::udp::Bytes& d) override {
        ++datagrams;
        bytes += static_cast<std::int64_t>(d.size());
        link.sendDatagram(d);
    }
    mvr::platform::UdpLink& link;
    int datagrams = 0;
    std::int64_t bytes = 0;
};

// A bare responder in a child process: every datagram answered with 12 bytes,
// until `count` were answered or nothing came for 5 s.  Returns its pid.  With
// `acknowledge` the answer is the one the update waits for (result 0; the
// packet number for a data packet, 2 "copy and restart" for the end frame), so
// the update can run without the simulator's own cost.
pid_t startResponder(quint16 port, int count, bool acknowledge) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(1);
    timeval tv{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    unsigned char buf[2048];
    unsigned char answer[12] = {0x12, 0x12, 0x34, 0x34, 0x00, 0x40, 0x18, 0x10};
    for (int i = 0; i < count; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        if (acknowledge && n >= 12) {
            const int kind = buf[8] << 8 | buf[9];
            answer[8] = answer[9] = 0;
            answer[10] = kind == 1 ? buf[10] : 0;
            answer[11] = kind == 1 ? buf[11] : kind == 2 ? 2 : 0;
        }
        sendto(s, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
    _exit(0);
}

struct UpdateRunCli {
    bool ok = false;
    std::string error;
    double seconds = 0;
};
int reportsOf(mvr::test::SimProcess& sim, std::size_t bytes, bool* allWhole);

struct PlainRun {
    bool ok = false;
    double seconds = 0;         // the client's own time, first send to last answer
    double processSeconds = 0;  // the client program from its start to its exit
};

// The bare C client (mvr_bench_plain_udp_client): `count` datagrams of 212
// bytes to the responder, each sent when the 12-byte answer to the previous
// one came.  Started and timed as runCli() starts and times mvr2700-cli, so
// that the command line's figure has a reference measured the same way; the
// time it prints itself (first send to last answer) is the reference of the
// in-process update.
PlainRun plainExchange(int count) {
    PlainRun r;
    const quint16 port = mvr::test::freeUdpPort();
    const pid_t responder = startResponder(port, count, false);
    if (responder < 0) return r;
    mvr::bench::runFor(100);  // the responder binds
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    const QStringList args{QString::number(port), QString::number(count)};
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(QString(MVR_BINARY_DIR) + "/bench/mvr_bench_plain_udp_client", args);
    const bool ended = p.waitForFinished(kLimitMs);
    r.processSeconds = mvr::bench::monotonicSeconds() - t0;
    if (!ended) {
        p.kill();
        p.waitForFinished(3000);
    }
    bool number = false;
    r.seconds = p.readAllStandardOutput().trimmed().toDouble(&number);
    r.ok = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && number;
    kill(responder, SIGTERM);
    waitpid(responder, nullptr, 0);
    return r;
}

// The shipped command line's update against the simulator: process start to exit.
UpdateRunCli runCli(quint16 port, const QString& imagePath, mvr::test::SimProcess& sim, int round,
                    std::size_t bytes);

struct UpdateRun {
    bool ok = false;
    std::string error;
    double seconds = 0;
    int datagrams = 0;
    int resends = 0;
};

int reportsOf(mvr::test::SimProcess& sim, std::size_t bytes, bool* allWhole) {
    int n = 0;
    *allWhole = true;
    for (const QString& line : sim.lines()) {
        if (!line.startsWith("firmware: received")) continue;
        ++n;
        *allWhole = *allWhole && line.contains(QString("received %1 bytes").arg(bytes));
    }
    return n;
}

// One update of the image to 127.0.0.1:port; `sim` (may be null) confirms what
// arrived: its report of this update is the `round`-th (from 1).
UpdateRun runUpdate(quint16 port, const mvr::udp::Bytes& image, mvr::test::SimProcess* sim,
                    int round = 1) {
    UpdateRun r;
    mvr::platform::UdpLink link;
    link.setController("127.0.0.1", port);
    QString error;
    if (!link.open("127.0.0.1", mvr::test::freeUdpPort(), &error)) {
        r.error = "cannot bind: " + error.toStdString();
        return r;
    }
    CountingSink sink(link);
    NullUdpUi ui;
    mvr::udp::UdpEngine engine(sink, ui);
    QObject::connect(&link, &mvr::platform::UdpLink::datagramReceived, [&](const QByteArray& d) {
        engine.onDatagram({reinterpret_cast<const std::uint8_t*>(d.constData()),
                           static_cast<std::size_t>(d.size())});
    });
    engine.connected();
    engine.dialogOpened();  // the update window parks status polling
    UpdatePort updatePort;
    mvr::udp::FirmwareUpdate& update = engine.openUpdateWindow(updatePort);
    updatePort.update = &update;
    update.loadImage(image);
    const double t0 = mvr::bench::monotonicSeconds();
    if (!update.start()) {
        r.error = "update refused: " + updatePort.error;
        return r;
    }
    const bool done = mvr::bench::waitUntil([&] { return updatePort.finished; }, kLimitMs);
    r.seconds = mvr::bench::monotonicSeconds() - t0;
    engine.closeUpdateWindow();
    r.datagrams = sink.datagrams;
    r.resends = updatePort.retriesArmed - sink.datagrams;
    if (sim) {
        bool whole = false;
        mvr::bench::waitUntil([&] { return reportsOf(*sim, image.size(), &whole) >= round; }, 5000);
        if (reportsOf(*sim, image.size(), &whole) < round || !whole) {
            r.error = "the simulator did not report the whole image";
            return r;
        }
    }
    r.ok = done;
    if (!done) r.error = "no answer to the end frame";
    return r;
}

UpdateRunCli runCli(quint16 port, const QString& imagePath, mvr::test::SimProcess& sim, int round,
                    std::size_t bytes) {
    UpdateRunCli r;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const QStringList args{"--udp",        QString("127.0.0.1:%1").arg(port),
                           "--local-port", QString::number(mvr::test::freeUdpPort()),
                           "--quiet",      "udp",
                           "firmware",     imagePath};
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(mvr::bench::binDir() + "/mvr2700-cli", args);
    if (!p.waitForFinished(kLimitMs)) {
        p.kill();
        p.waitForFinished(3000);
        r.error = "mvr2700-cli udp firmware did not end";
        return r;
    }
    r.seconds = mvr::bench::monotonicSeconds() - t0;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.error = "mvr2700-cli udp firmware failed with exit code " + std::to_string(p.exitCode());
        return r;
    }
    bool whole = false;
    mvr::bench::waitUntil([&] { return reportsOf(sim, bytes, &whole) >= round; }, 5000);
    if (reportsOf(sim, bytes, &whole) < round || !whole) {
        r.error = "the simulator did not report the whole image from the command line";
        return r;
    }
    r.ok = true;
    return r;
}

void BM_FirmwareUpdateBesidePlainUdp(benchmark::State& state) {
    mvr::test::SimProcess::Options o;
    o.tcp = false;
    o.udp = true;
    o.extraArgs = {"--static"};
    mvr::test::SimProcess sim(o);
    mvr::udp::Bytes image(kImageBytes);
    std::mt19937 random(7);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    QTemporaryDir dir;
    const QString imagePath = dir.filePath("MVR100.HEX");
    {
        QFile f(imagePath);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    }
    for (auto _ : state) {
        if (!sim.ok()) {
            state.SkipWithError(("simulator did not start: " + sim.error()).toStdString().c_str());
            break;
        }
        // Rounds of the three, medians: one run is at the mercy of the machine's load.
        const int rounds = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_FIRMWARE_ROUNDS", 9));
        std::vector<double> simTimes, plainTimes, plainProcessTimes, bareTimes, cliTimes;
        UpdateRun bySim;
        std::string failure;
        int simReports = 0;
        for (int round = 1; round <= rounds && failure.empty(); ++round) {
            bySim = runUpdate(sim.udpPort(), image, &sim, ++simReports);
            if (!bySim.ok) {
                failure = bySim.error;
                break;
            }
            const UpdateRunCli byCli =
                runCli(sim.udpPort(), imagePath, sim, ++simReports, image.size());
            if (!byCli.ok) {
                failure = byCli.error;
                break;
            }
            cliTimes.push_back(byCli.seconds);
            const PlainRun plain = plainExchange(bySim.datagrams);
            // The same update against the bare responder: the tool's share of the time.
            const quint16 port = mvr::test::freeUdpPort();
            const pid_t pid = startResponder(port, bySim.datagrams, true);
            mvr::bench::runFor(100);
            const UpdateRun byBare = runUpdate(port, image, nullptr);
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            if (!plain.ok || !byBare.ok) {
                failure = "the plain UDP exchange or the update against the bare responder failed";
                break;
            }
            simTimes.push_back(bySim.seconds);
            plainTimes.push_back(plain.seconds);
            plainProcessTimes.push_back(plain.processSeconds);
            bareTimes.push_back(byBare.seconds);
        }
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double seconds = median(simTimes);
        const PlainRun plain{true, median(plainTimes), median(plainProcessTimes)};
        const UpdateRun byBare{true, {}, median(bareTimes), 0, 0};
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        state.counters["plain_seconds"] = plain.seconds;
        state.counters["plain_process_seconds"] = plain.processSeconds;
        state.counters["cli_ratio"] = median(cliTimes) / plain.processSeconds;
        state.counters["ratio"] = seconds / plain.seconds;
        state.counters["rounds"] = rounds;
        state.counters["bare_responder_seconds"] = byBare.seconds;
        state.counters["bare_ratio"] = byBare.seconds / plain.seconds;
        state.counters["cli_seconds"] = median(cliTimes);
        state.counters["datagrams"] = bySim.datagrams;
        state.counters["resends"] = bySim.resends;
    }
}
BENCHMARK(BM_FirmwareUpdateBesidePlainUdp)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What loading Qt costs any program before its work: an empty program with the
// command line's Qt libraries (it makes its QCoreApplication and ends) beside an
// empty C program, each started and timed as runCli() times mvr2700-cli; the
// medians of MVR_BENCH_STARTS starts (default 21), taken in turns.
double processSeconds(const QString& program) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(program, {});
    if (!p.waitForFinished(kLimitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return mvr::bench::monotonicSeconds() - t0;
}

void BM_QtProgramStartBesideC(benchmark::State& state) {
    const QString qt = QString(MVR_BINARY_DIR) + "/bench/mvr_bench_empty_qt_program";
    const QString c = QString(MVR_BINARY_DIR) + "/bench/mvr_bench_empty_c_program";
    const int starts = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_STARTS", 21));
    for (auto _ : state) {
        processSeconds(qt);  // the libraries into the page cache, as for the others
        std::vector<double> qtTimes, cTimes;
        for (int i = 0; i < starts; ++i) {
            qtTimes.push_back(processSeconds(qt));
            cTimes.push_back(processSeconds(c));
        }
        std::sort(qtTimes.begin(), qtTimes.end());
        std::sort(cTimes.begin(), cTimes.end());
        if (qtTimes.front() < 0 || cTimes.front() < 0) {
            state.SkipWithError("an empty program did not start or end");
            break;
        }
        state.SetIterationTime(qtTimes[qtTimes.size() / 2]);
        state.counters["qt_seconds"] = qtTimes[qtTimes.size() / 2];
        state.counters["c_seconds"] = cTimes[cTimes.size() / 2];
    }
}
BENCHMARK(BM_QtProgramStartBesideC)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tool's own work per datagram with no socket: the whole update against an
// in-process answerer (the acknowledgement the controller would send).  What
// this costs per datagram is added to every round trip of the figure above.
void BM_FirmwareUpdateWorkPerDatagram(benchmark::State& state) {
    struct QueueSink final : mvr::udp::DatagramSink {
        void sendDatagram(const mvr::udp::Bytes& d) override {
            last = d;
            ++count;
        }
        mvr::udp::Bytes last;
        int count = 0;
    } sink;
    mvr::udp::Bytes image(kImageBytes);
    std::mt19937 random(7);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    int datagrams = 0;
    for (auto _ : state) {
        NullUdpUi ui;
        mvr::udp::UdpEngine engine(sink, ui);
        engine.connected();
        engine.dialogOpened();
        UpdatePort port;
        mvr::udp::FirmwareUpdate& update = engine.openUpdateWindow(port);
        update.loadImage(image);
        sink.count = 0;
        update.start();
        mvr::udp::Bytes ack = {0x12, 0x12, 0x34, 0x34, 0x00, 0x40, 0x18, 0x10, 0, 0, 0, 0};
        while (!port.finished && sink.count < 5000) {
            const auto& d = sink.last;
            const int kind = d.size() >= 12 ? (d[8] << 8 | d[9]) : 0;
            ack[10] = kind == 1 ? d[10] : 0;
            ack[11] = kind == 1 ? d[11] : kind == 2 ? 2 : 0;
            engine.onDatagram(ack);
        }
        datagrams = sink.count;
        engine.closeUpdateWindow();
    }
    state.counters["datagrams"] = datagrams;
    state.counters["us_per_datagram"] = benchmark::Counter(
        static_cast<double>(datagrams) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirmwareUpdateWorkPerDatagram)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
