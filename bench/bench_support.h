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
#include <QProcess>
#include <QProcessEnvironment>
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

// A private X server (Xvfb) for the figures that need a real one: the first
// free display from :120, no TCP listener, stopped by its pid when destroyed.
class XServer {
public:
    XServer() {
        for (int n = 120; n < 200 && display_.isEmpty(); ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            proc_.setProgram("Xvfb");
            proc_.setArguments({QString(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten",
                                "tcp", "-noreset"});
            proc_.setStandardOutputFile(QProcess::nullDevice());
            proc_.setStandardErrorFile(QProcess::nullDevice());
            proc_.start();
            if (!proc_.waitForStarted(5000)) {
                error_ = "Xvfb is not installed (package xvfb)";
                return;
            }
            const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
            for (int i = 0; i < 500 && proc_.state() == QProcess::Running; ++i) {
                // The display is ours only when the server's lock names our Xvfb:
                // another benchmark may have started one there a moment before.
                QFile lock(QString("/tmp/.X%1-lock").arg(n));
                if (QFile::exists(socket) && lock.open(QIODevice::ReadOnly) &&
                    lock.readAll().trimmed().toLongLong() == proc_.processId()) {
                    display_ = QString(":%1").arg(n);
                    break;
                }
                usleep(10000);
            }
            if (display_.isEmpty() && proc_.state() == QProcess::Running) {
                proc_.kill();
                proc_.waitForFinished(2000);
            }
        }
        if (display_.isEmpty() && error_.isEmpty()) error_ = "Xvfb did not start";
    }
    ~XServer() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            if (!proc_.waitForFinished(3000)) proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    QString display() const { return display_; }
    QString error() const { return error_; }
    // The environment of a program that should show its windows on this server.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }
    // xdotool moves the pointer; false when it is absent or failed.
    bool movePointer(int x, int y) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start("xdotool", {"mousemove", QString::number(x), QString::number(y)});
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

private:
    QProcess proc_;
    QString display_;
    QString error_;
};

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
