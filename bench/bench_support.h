#pragma once
// Helpers shared by the benchmark programs that run the tools against the
// simulator: suite parameters from the environment, the wire time of a byte
// count, and process figures read from /proc.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace mvr::bench {

// A whole number from the environment (the suite's knobs: MVR_BENCH_RECORDS,
// MVR_BENCH_CONNECTED_S, ...), or `fallback` when unset or not a number.
inline long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return (end && *end == '\0' && n > 0) ? n : fallback;
}

inline QString binDir() { return QString(MVR_BINARY_DIR) + "/bin"; }

// 8N1: a start bit, eight data bits and a stop bit per byte.
inline double wireSeconds(std::int64_t bytes, int baud = 115200) {
    return static_cast<double>(bytes) * 10.0 / baud;
}

inline double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs the event loop until `done` holds or timeoutMs passed; true if it held.
// `done` is looked at every millisecond, without spinning.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Runs the event loop for ms milliseconds with no timer of its own beside the one that ends it.
inline void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// utime + stime of a process in seconds (fields 14 and 15 of /proc/PID/stat).
inline double cpuSeconds(long pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray all = f.readAll();
    // The command name may hold blanks: count fields after its closing parenthesis.
    const qsizetype close = all.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = all.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); utime is field 14, stime field 15.
    if (fields.size() < 13) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// VmRSS or VmHWM of /proc/PID/status in MiB.
inline double statusMiB(long pid, const char* key) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2) return parts[1].toDouble() / 1024.0;
        }
    }
    return -1;
}

// Google Benchmark's main with a Qt application around it; `App` is
// QCoreApplication or QApplication.
template <typename App>
int runBenchmarks(int argc, char** argv) {
    App app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

}  // namespace mvr::bench
