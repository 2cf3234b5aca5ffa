// Start-up of MVR-2700 and MVR-2700_UDP on the offscreen platform: from the
// moment the process is started to the first paint of its main window (noted
// by bench/hooks/shown_hook.cpp, preloaded).  Each program starts
// MVR_BENCH_STARTS times (default 7) on a fresh settings file; the median is
// reported beside the fastest start of a bare Qt program (the platform's own
// floor on this machine).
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
double timeOneStart(const QString& program, const QStringList& args, const QTemporaryDir& dir,
                    QString* error) {
    const QString hook = QString(MVR_BINARY_DIR) + "/bench/libmvr_bench_shown_hook.so";
    const QString out = dir.filePath("shown.txt");
    QFile::remove(out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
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
        *error = program + " ended without painting a main window";
        return -1;
    }
    return f.readAll().trimmed().toDouble() - t0;
}

void startup(benchmark::State& state, const QString& name) {
    const QString program = mvr::bench::binDir() + "/" + name;
    const int starts = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_STARTS", 7));
    for (auto _ : state) {
        if (!QFile::exists(program)) {
            state.SkipWithError((name + " is not built").toStdString().c_str());
            break;
        }
        QTemporaryDir dir;
        std::vector<double> times;
        QString error;
        for (int i = 0; i < starts; ++i) {
            QFile::remove(dir.filePath("settings.ini"));
            const QStringList args = name.endsWith("bench_startup")
                                         ? QStringList{"--bare-window"}
                                         : QStringList{"--settings", dir.filePath("settings.ini")};
            const double s = timeOneStart(program, args, dir, &error);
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
