// Start-up of MVR-2700 and MVR-2700_UDP on a private Xvfb: from the moment the
// process is started to its main window mapped (the first MapNotify, noted by
// bench/hooks/shown_hook.cpp, preloaded), beside a bare Qt program mapping an
// empty QMainWindow the same way.  One first start makes the settings file
// (and the account hashes, once per install: reported apart); the
// MVR_BENCH_STARTS timed starts (default 21, the median reported) find it
// there, as every later start of an installed tool does.  The three programs
// are started in turns, one of each per round.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "bench/bench_support.h"

namespace {

// This program itself with --bare-window, as the binaries' folder names it.
const QString kBare = QStringLiteral("../bench/bench_startup");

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

struct Starts {
    double first = -1;          // the first start, on a fresh settings file
    std::vector<double> times;  // the timed starts, sorted
    QString error;
};

// The three programs are started in turns, one start of each in every round,
// so that a change of the machine's load meets all of them alike; the results
// are kept for the three benchmarks that report them.
const std::map<QString, Starts>& startsOfAll(const mvr::bench::XServer& x) {
    static std::map<QString, Starts> all;
    if (!all.empty()) return all;
    const QStringList names{"MVR-2700", "MVR-2700_UDP", kBare};
    const int starts = static_cast<int>(mvr::bench::envNumber("MVR_BENCH_STARTS", 21));
    std::map<QString, std::unique_ptr<QTemporaryDir>> dirs;
    std::map<QString, QStringList> args;
    for (const QString& name : names) {
        Starts& s = all[name];
        dirs[name] = std::make_unique<QTemporaryDir>();
        args[name] = name == kBare
                         ? QStringList{"--bare-window"}
                         : QStringList{"--settings", dirs[name]->filePath("settings.ini")};
        if (!QFile::exists(mvr::bench::binDir() + "/" + name)) s.error = name + " is not built";
    }
    const auto once = [&](const QString& name) {
        Starts& s = all[name];
        if (!s.error.isEmpty()) return -1.0;
        return timeOneStart(x, mvr::bench::binDir() + "/" + name, args[name], *dirs[name],
                            &s.error);
    };
    // The first start on a fresh settings file also derives this install's
    // account hashes (once per install): reported on its own, not in the median.
    for (const QString& name : names) all[name].first = once(name);
    for (int i = 0; i < starts; ++i) {
        for (const QString& name : names) {
            const double t = once(name);
            if (t >= 0) all[name].times.push_back(t);
        }
    }
    for (auto& [name, s] : all) std::sort(s.times.begin(), s.times.end());
    return all;
}

void startup(benchmark::State& state, const QString& name) {
    mvr::bench::XServer x;
    for (auto _ : state) {
        if (!x.ok()) {
            state.SkipWithError(x.error().toStdString().c_str());
            break;
        }
        const Starts& s = startsOfAll(x).at(name);
        if (!s.error.isEmpty() || s.times.empty()) {
            state.SkipWithError(
                (s.error.isEmpty() ? name + " did not start" : s.error).toStdString().c_str());
            break;
        }
        const double median = s.times[s.times.size() / 2];
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1000;
        state.counters["min_ms"] = s.times.front() * 1000;
        state.counters["first_start_ms"] = s.first * 1000;
        state.counters["max_ms"] = s.times.back() * 1000;
    }
}

void BM_StartupMainTool(benchmark::State& state) { startup(state, "MVR-2700"); }
// This program itself with --bare-window: an empty QMainWindow.
void BM_StartupBareQtWindow(benchmark::State& state) { startup(state, kBare); }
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
