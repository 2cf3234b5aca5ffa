// Cost of staying connected, measured on the shipped programs: `MVR-2700`
// logged in (super) and polling the simulator over TCP (live plant, so the
// diagram animates), and `MVR-2700_UDP` logged in and polling it over UDP, each
// on a private Xvfb.  The programs reach polling through their own windows,
// started with the test-only `--autologin-for-benchmark` (the password from the
// environment).  CPU seconds per wall second of the program's process from
// /proc/PID/stat over MVR_BENCH_CONNECTED_S seconds (default 60) twice: with the
// pointer away from the window, then resting on the diagram (xdotool); resident
// memory at the end.
#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>

#include "bench/bench_support.h"
#include "tests/support_qt/sim_process.h"

namespace {

int connectedSeconds() {
    return static_cast<int>(mvr::bench::envNumber("MVR_BENCH_CONNECTED_S", 60));
}

// CPU share of `pid` over `ms` milliseconds of this loop's running.
double cpuPercentOver(long pid, int ms) {
    const double cpu0 = mvr::bench::cpuSeconds(pid);
    const double t0 = mvr::bench::monotonicSeconds();
    mvr::bench::runFor(ms);
    const double wall = mvr::bench::monotonicSeconds() - t0;
    return 100.0 * (mvr::bench::cpuSeconds(pid) - cpu0) / wall;
}

void connected(benchmark::State& state, const QString& name, bool udp) {
    mvr::bench::XServer x;
    mvr::test::SimProcess::Options o;
    o.tcp = !udp;
    o.udp = udp;
    mvr::test::SimProcess sim(o);
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!x.ok()) {
            state.SkipWithError(x.error().toStdString().c_str());
            break;
        }
        if (!sim.ok()) {
            state.SkipWithError(("simulator did not start: " + sim.error()).toStdString().c_str());
            break;
        }
        const QString program = mvr::bench::binDir() + "/" + name;
        QStringList args{"--settings", dir.filePath("settings.ini"), "--autologin-for-benchmark"};
        QProcessEnvironment env = x.environment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        if (udp) {
            args << "--udp-host" << QString("127.0.0.1:%1").arg(sim.udpPort()) << "--udp-local-port"
                 << QString::number(mvr::test::freeUdpPort());
            env.insert("MVR_AUTOLOGIN_PASSWORD", "3947");
        } else {
            args << "--tcp-host" << QString("127.0.0.1:%1").arg(sim.tcpPort());
            env.insert("MVR_AUTOLOGIN_ACCOUNT", "super");
            env.insert("MVR_AUTOLOGIN_PASSWORD", "580736214");
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(dir.filePath("stderr.txt"));
        p.start(program, args);
        QByteArray out;
        const bool polling = mvr::bench::waitUntil(
            [&] {
                out += p.readAllStandardOutput();
                return out.contains("autologin: polling") && out.endsWith('\n');
            },
            20000);
        if (!polling) {
            QFile err(dir.filePath("stderr.txt"));
            err.open(QIODevice::ReadOnly);
            const QString why = name + " did not reach polling: " +
                                QString::fromLocal8Bit(err.readAll()).simplified().left(200);
            p.kill();
            p.waitForFinished(3000);
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        // "autologin: polling, diagram at X Y"
        const QList<QByteArray> words = out.mid(out.indexOf("diagram at")).simplified().split(' ');
        const int dx = words.size() >= 4 ? words[2].toInt() : 400;
        const int dy = words.size() >= 4 ? words[3].toInt() : 300;
        const long pid = p.processId();
        const int ms = connectedSeconds() * 1000;
        x.movePointer(1270, 1010);  // the screen's corner: away from the window
        mvr::bench::runFor(2000);   // settle after the start-up reads
        const double t0 = mvr::bench::monotonicSeconds();
        const double away = cpuPercentOver(pid, ms);
        const bool moved = x.movePointer(dx, dy);
        mvr::bench::runFor(500);
        const double on = cpuPercentOver(pid, ms);
        const double wall = mvr::bench::monotonicSeconds() - t0;
        const double rss = mvr::bench::statusMiB(pid, "VmRSS:");
        const double peak = mvr::bench::statusMiB(pid, "VmHWM:");
        const bool alive = p.state() == QProcess::Running;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(3000);
        }
        if (!alive) {
            QFile err(dir.filePath("stderr.txt"));
            err.open(QIODevice::ReadOnly);
            const QString why =
                QString("%1 ended during the measurement (exit %2): %3")
                    .arg(name)
                    .arg(p.exitCode())
                    .arg(QString::fromLocal8Bit(err.readAll()).simplified().right(200));
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        if (!moved) {
            state.SkipWithError("xdotool is not installed or failed (package xdotool)");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = away;
        state.counters["cpu_pointer_on_percent"] = on;
        state.counters["rss_MiB"] = rss;
        state.counters["peak_rss_MiB"] = peak;
        state.counters["wall_seconds"] = wall / 2;
    }
}

void BM_ConnectedMainTool(benchmark::State& state) { connected(state, "MVR-2700", false); }
void BM_ConnectedUdpTool(benchmark::State& state) { connected(state, "MVR-2700_UDP", true); }

BENCHMARK(BM_ConnectedMainTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ConnectedUdpTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
