// Start-up of MVR-2700 and MVR-2700_UDP on a private Xvfb: from the moment the
// process is started to its main window mapped (the first MapNotify, noted by
// bench/hooks/shown_hook.cpp, preloaded), beside a bare Qt program mapping an
// empty QMainWindow the same way.  One first start makes the settings file
// (and the account hashes, once per install: reported apart); the
// MVR_BENCH_STARTS timed starts (default 7, the median reported) find it
// there, as every later start of an installed tool does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench/bench_support.h"

namespace {

// One start; the seconds to the first paint, or a negative number on failure.
double timeOneStart(const mvr::bench::XServer& x, const QString& program, const QStringList& args,
                    const QTemporaryDir& dir, QString* error) {
    const QString hook = QString(MVR_BINARY_DIR) + "/bench/libmvr_bench_shown_hook.so";
    const QString out = dir.filePath("shown.txt");
    QFile::remove(out);
    QProcessEnvironment env = x.environment();
    env.insert("LD_PRELOAD", hook);
    env.insert("MVR_SHOWN_HOOK_OUT", out);
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(dir.filePath("stderr.txt"));
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        *error = program + " showed no window within 20 s";
        return -1;
    }
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = program + " ended without mapping a main window";
        return -1;
    }
    return f.readAll().trimmed().toDouble() - t0;
}

void startup(benchmark::State& state, const QString& name) {
    const QString program = mvr::bench::binDir() + "/" + name;
    const int starts = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_STARTS", 7));
    mvr::bench::XServer x;
    for (auto _ : state) {
        if (!x.ok()) {
            state.SkipWithError(x.error().toStdString().c_str());
            break;
        }
        if (!QFile::exists(program)) {
            state.SkipWithError((name + " is not built").toStdString().c_str());
            break;
        }
        QTemporaryDir dir;
        std::vector<double> times;
        QString error;
        const QStringList args = name.endsWith("bench_startup")
                                     ? QStringList{"--bare-window"}
                                     : QStringList{"--settings", dir.filePath("settings.ini")};
        // The first start on a fresh settings file also derives this install's
        // account hashes (once per install): reported on its own, not in the median.
        const double first = timeOneStart(x, program, args, dir, &error);
        for (int i = 0; i < starts && first >= 0; ++i) {
            const double s = timeOneStart(x, program, args, dir, &error);
            if (s < 0) break;
            times.push_back(s);
        }
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1000;
        state.counters["min_ms"] = times.front() * 1000;
        state.counters["first_start_ms"] = first * 1000;
        state.counters["max_ms"] = times.back() * 1000;
    }
}

void BM_StartupMainTool(benchmark::State& state) { startup(state, "MVR-2700"); }
// This program itself with --bare-window: an empty QMainWindow.
void BM_StartupBareQtWindow(benchmark::State& state) { startup(state, "../bench/bench_startup"); }
void BM_StartupUdpTool(benchmark::State& state) { startup(state, "MVR-2700_UDP"); }

BENCHMARK(BM_StartupMainTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupUdpTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupBareQtWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "--bare-window") {
        QApplication app(argc, argv);
        QMainWindow window;
        window.resize(876, 610);
        window.show();
        return app.exec();
    }
    return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
