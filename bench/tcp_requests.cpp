// TCP requests per second on loopback, the same alarm-log record request
// against the same server (`mvr2700-sim --tcp`, 5 000 records):
//  - the shipped `mvr2700-cli --tcp ... log alarm --out FILE.csv` (a count
//    request and one request per record, one in flight).  Its process start is
//    cancelled by the difference with the same download from a one-record
//    simulator: (5 000 - 1) requests over the difference of the two times;
//  - the reference: a C client on libmodbus sending the same frame with
//    `modbus_send_raw_request` and reading each reply (its length is in the
//    reply's header; libmodbus does not know the private function) from the
//    context's socket, one in flight.
// Skipped with a message when libmodbus-dev was absent at build time.
#include <poll.h>
#include <sys/socket.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench/bench_support.h"
#include "core/link/requests.h"
#include "tests/support_qt/sim_process.h"

#ifdef MVR_BENCH_HAVE_MODBUS
#include <modbus.h>
#endif

namespace {

constexpr int kRecords = 5000;

std::unique_ptr<mvr::test::SimProcess> startSim(int records) {
    mvr::test::SimProcess::Options o;
    o.extraArgs = {"--records", QString::number(records), "--static"};
    return std::make_unique<mvr::test::SimProcess>(o);
}

// One download by the shipped command line; seconds from start to exit, or negative.
double cliDownload(quint16 port, const QString& out, QString* error) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(mvr::bench::binDir() + "/mvr2700-cli",
            {"--tcp", QString("127.0.0.1:%1").arg(port), "--quiet", "log", "alarm", "--out", out});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(3000);
        *error = "mvr2700-cli did not end";
        return -1;
    }
    const double s = mvr::bench::monotonicSeconds() - t0;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString("mvr2700-cli failed with exit code %1").arg(p.exitCode());
        return -1;
    }
    return s;
}

#ifdef MVR_BENCH_HAVE_MODBUS
// `requests` record requests through libmodbus; seconds, or negative.
double modbusClient(quint16 port, int requests, QString* error) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) {
        *error = QString("libmodbus could not connect: %1").arg(modbus_strerror(errno));
        if (ctx) modbus_free(ctx);
        return -1;
    }
    const int s = modbus_get_socket(ctx);
    std::vector<std::uint8_t> reply(1024);
    const double t0 = mvr::bench::monotonicSeconds();
    for (int i = 0; i < requests; ++i) {
        const auto frame =
            mvr::link::SendLogRequest(mvr::link::LogType::Alarm, mvr::link::LogCommand::Record,
                                      static_cast<std::uint16_t>(i % kRecords + 1));
        if (modbus_send_raw_request(ctx, frame.data(), static_cast<int>(frame.size())) < 0) {
            *error = "modbus_send_raw_request failed";
            break;
        }
        std::size_t have = 0, want = 6;
        while (have < want) {
            // libmodbus leaves its socket non-blocking and waits in select(), as here.
            pollfd pfd{s, POLLIN, 0};
            if (poll(&pfd, 1, 5000) != 1) {
                *error = "no reply within 5 s";
                break;
            }
            const ssize_t n = recv(s, reply.data() + have, reply.size() - have, 0);
            if (n <= 0) {
                *error = "the server closed the connection";
                break;
            }
            have += static_cast<std::size_t>(n);
            if (have >= 6) want = 6 + (std::size_t(reply[4]) << 8 | reply[5]);
        }
        if (!error->isEmpty()) break;
    }
    const double seconds = mvr::bench::monotonicSeconds() - t0;
    modbus_close(ctx);
    modbus_free(ctx);
    return error->isEmpty() ? seconds : -1;
}
#endif

void BM_TcpRequestsBesideLibmodbus(benchmark::State& state) {
    for (auto _ : state) {
#ifndef MVR_BENCH_HAVE_MODBUS
        state.SkipWithError("libmodbus-dev was not installed at build time: figure skipped");
        break;
#else
        auto big = startSim(kRecords);
        auto small = startSim(1);
        if (!big->ok() || !small->ok()) {
            state.SkipWithError("the simulator did not start");
            break;
        }
        QTemporaryDir dir;
        QString error;
        // Medians of three, in turns.
        std::vector<double> cliRates, refRates;
        for (int round = 0; round < 3 && error.isEmpty(); ++round) {
            const double tBig = cliDownload(big->tcpPort(), dir.filePath("big.csv"), &error);
            const double tSmall = cliDownload(small->tcpPort(), dir.filePath("small.csv"), &error);
            const double tRef = modbusClient(big->tcpPort(), kRecords, &error);
            if (tBig < 0 || tSmall < 0 || tRef < 0 || tBig <= tSmall) {
                if (error.isEmpty()) error = "the two downloads did not differ";
                break;
            }
            cliRates.push_back((kRecords - 1) / (tBig - tSmall));
            refRates.push_back(kRecords / tRef);
        }
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        std::sort(cliRates.begin(), cliRates.end());
        std::sort(refRates.begin(), refRates.end());
        state.SetIterationTime(kRecords / cliRates[1]);
        state.counters["cli_requests_per_s"] = cliRates[1];
        state.counters["libmodbus_requests_per_s"] = refRates[1];
        // Inverted so that the report's "ratio <= limit" reads as "at least 1.2x as fast".
        state.counters["libmodbus_over_cli"] = refRates[1] / cliRates[1];
#endif
    }
}
BENCHMARK(BM_TcpRequestsBesideLibmodbus)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
