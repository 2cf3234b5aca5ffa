// The exporter at fleet scale: MVR_BENCH_FLEET (default 1000) simulated
// controllers in one mvr2700-sim --fleet, mvr2700-exporter, and a real
// Prometheus server with the shipped configuration (15 s interval) scraping
// every controller through /probe.  Measured over MVR_BENCH_CONNECTED_S
// (default 60) once every controller has answered: the exporter's CPU seconds
// per wall second and its resident memory, and the probe durations Prometheus
// stored (p50, p99).  Reference in the same run: the same status reads by
// mvr2700-cli, one process per controller one after another
// (MVR_BENCH_CLI_READS of them, default 200).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support_qt/sim_process.h"

namespace {

using mvr::bench::waitUntil;

// A file that cannot be opened reads as empty text, the same as an empty file.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

// Turns the asynchronous request into a blocking one with a limit of 30 s. On a timeout the body
// is empty, which query() below turns into an empty result.
QByteArray httpGet(QNetworkAccessManager& nam, const QUrl& url) {
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    waitUntil([&] { return reply->isFinished(); }, 30000);
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

// Stopped by the pid this benchmark started.
struct Child {
    QProcess process;
    Child(const QString& program, const QStringList& args) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        process.waitForStarted(30000);
    }
    // Asks the process to end and gives it 10 s to do so before killing it. As this is a
    // destructor, the breaks in the benchmark's loop also stop the children.
    ~Child() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

void BM_ExporterFleetUnderPrometheus(benchmark::State& state) {
    const int fleet = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_FLEET", 1000));
    const int seconds = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_CONNECTED_S", 60));
    const int cliReads = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_CLI_READS", 200));
    const QString prometheusBin = QStandardPaths::findExecutable("prometheus");
    for (auto _ : state) {
        if (prometheusBin.isEmpty()) {
            state.SkipWithError("prometheus is not installed: figure skipped");
            break;
        }
        // The longer ready timeout leaves room for a whole fleet to come up in one process.
        mvr::test::SimProcess sim({.extraArgs = {"--fleet", QString::number(fleet), "--static"},
                                   .readyTimeoutMs = 120000});
        if (!sim.ok()) {
            state.SkipWithError(("simulator: " + sim.error()).toStdString().c_str());
            break;
        }
        QStringList targets;
        static const QRegularExpression kLine("^fleet \\d+: tcp ([0-9.]+:\\d+)");
        for (const QString& line : sim.lines()) {
            const auto m = kLine.match(line);
            if (m.hasMatch()) targets << m.captured(1);
        }
        QTemporaryDir dir;
        const quint16 exporterPort = mvr::test::freeTcpPort();
        Child exporter(mvr::bench::binDir() + "/mvr2700-exporter",
                       {"--settings", dir.filePath("exporter.ini"), "--listen",
                        "127.0.0.1:" + QString::number(exporterPort), "--udp-local-port",
                        QString::number(mvr::test::freeUdpPort())});
        // The shipped configuration as it is, but for the exporter's address.
        QString config = readText(QString(MVR_SOURCE_DIR) + "/deploy/prometheus/prometheus.yml");
        config.replace("127.0.0.1:9727", "127.0.0.1:" + QString::number(exporterPort));
        // No alerts.yml is placed in the temporary directory, so the reference to it is taken out
        // of the copied configuration.
        config.replace("rule_files:\n  - alerts.yml\n", "");
        QString list = "- targets:\n";
        for (const QString& t : targets) list += "    - tcp://" + t + "\n";
        // Must come before the target file is written, because opening a QFile does not create
        // missing directories.
        QDir(dir.path()).mkpath("targets");
        writeText(dir.filePath("prometheus.yml"), config);
        writeText(dir.filePath("targets/fleet.yml"), list);
        const quint16 promPort = mvr::test::freeTcpPort();
        // Declared after the directory and the exporter, so it is destroyed before them:
        // Prometheus stops first, then the exporter it scrapes, and its storage directory is
        // removed last.
        Child prometheus(prometheusBin,
                         {"--config.file=" + dir.filePath("prometheus.yml"),
                          "--storage.tsdb.path=" + dir.filePath("tsdb"),
                          "--web.listen-address=127.0.0.1:" + QString::number(promPort)});
        QNetworkAccessManager nam;
        // Runs an instant query and returns the data.result array. A failed request or an
        // unexpected reply gives an empty array, since missing JSON keys read as empty values.
        auto query = [&](const QString& promql) {
            QUrl url("http://127.0.0.1:" + QString::number(promPort) + "/api/v1/query");
            QUrlQuery q;
            q.addQueryItem("query", promql);
            url.setQuery(q);
            return QJsonDocument::fromJson(httpGet(nam, url))
                .object()["data"]
                .toObject()["result"]
                .toArray();
        };
        // In PromQL, counting no matching series gives an empty result and not 0, hence the check.
        // Otherwise the value is a pair of time and text, such as [1700000000.1, "1000"], and the
        // second element is the count.
        auto upCount = [&] {
            const QJsonArray r = query("count(mvr2700_up == 1)");
            return r.isEmpty() ? 0 : r.at(0).toObject()["value"].toArray().at(1).toString().toInt();
        };
        // Measuring starts once the full fleet has answered, which keeps start-up and first
        // connections out of the CPU figure.
        if (!waitUntil([&] { return upCount() >= fleet; }, 120000)) {
            state.SkipWithError("not every controller answered within two scrape rounds");
            break;
        }
        const long pid = exporter.process.processId();
        // CPU time is read just outside the two clock readings, so the CPU span encloses the wall
        // span. The queries to Prometheus come after both.
        const double cpu0 = mvr::bench::cpuSeconds(pid);
        const double t0 = mvr::bench::monotonicSeconds();
        mvr::bench::runFor(seconds * 1000);
        const double wall = mvr::bench::monotonicSeconds() - t0;
        const double cpu = mvr::bench::cpuSeconds(pid) - cpu0;

        std::vector<double> durations;
        // Asked right after the window, so the range covers about the same span. It returns the
        // stored samples of each series: at a 15 s interval, 60 s hold about 4 per controller, or
        // some 4000 for a fleet of 1000.
        const QJsonArray series =
            query(QString("mvr2700_probe_duration_seconds[%1s]").arg(seconds));
        for (const QJsonValue& s : series)
            for (const QJsonValue& v : s.toObject()["values"].toArray())
                durations.push_back(v.toArray().at(1).toString().toDouble());
        // Counted again after the window, so controllers that stopped answering meanwhile show in
        // the controllers_up counter.
        const int up = upCount();

        // The reference: the same reads from the command line, one by one.
        const double c0 = mvr::bench::monotonicSeconds();
        int cliOk = 0;
        // Bounded by the number of targets too, so a small fleet is read at most once per
        // controller.
        for (int i = 0; i < cliReads && i < targets.size(); ++i) {
            QProcess cli;
            cli.start(mvr::bench::binDir() + "/mvr2700-cli", {"--tcp", targets[i], "status"});
            cli.waitForFinished(30000);
            if (cli.exitCode() == 0) ++cliOk;
        }
        const double cliWall = mvr::bench::monotonicSeconds() - c0;
        // Also keeps the division below from dividing by zero.
        if (cliOk == 0) {
            state.SkipWithError("mvr2700-cli read no controller");
            break;
        }
        // Time spent on failed reads is included: 198 good reads out of 200 in 19.8 s give 0.1 s
        // per read.
        const double perCliRead = cliWall / cliOk;

        state.SetIterationTime(wall);
        state.counters["controllers"] = fleet;
        state.counters["controllers_up"] = up;
        state.counters["probes"] = static_cast<double>(durations.size());
        // Relative to one core: 6 CPU seconds over 60 s of wall time give 10, and several busy
        // threads can exceed 100.
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        // The exporter must still be running here, as its memory is read from its live process.
        // The peak covers its whole life, including start-up.
        state.counters["rss_MiB"] = mvr::bench::statusMiB(pid, "VmRSS:");
        state.counters["peak_rss_MiB"] = mvr::bench::statusMiB(pid, "VmHWM:");
        state.counters["probe_p50_ms"] = 1000.0 * percentile(durations, 0.50);
        state.counters["probe_p99_ms"] = 1000.0 * percentile(durations, 0.99);
        state.counters["cli_read_ms"] = 1000.0 * perCliRead;
        // Exporter CPU per probe beside a whole command-line read of the same controller.
        state.counters["exporter_cpu_per_probe_ms"] =
            durations.empty() ? 0 : 1000.0 * cpu / static_cast<double>(durations.size());
        // Extrapolated, not measured: 0.1 s per read and 1000 controllers give 100 s for a full
        // round.
        state.counters["fleet_round_one_by_one_s"] = perCliRead * fleet;
        state.counters["wall_seconds"] = wall;
    }
}

// The manual time is the measuring window alone, so starting the fleet and waiting for its first
// answers do not appear in the reported time.
BENCHMARK(BM_ExporterFleetUnderPrometheus)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
