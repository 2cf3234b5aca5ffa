#pragma once
// Test helpers shared by the simulator, platform, widget and end-to-end tests.
//
// SimProcess starts ${MVR_BINARY_DIR}/bin/mvr2700-sim on loopback with port 0
// (the simulator picks free ports and reports them), waits a bounded time for
// its "ready" line and stops it by the pid it started (SIGTERM, then SIGKILL)
// when it goes out of scope.
//
//   mvr::test::SimProcess sim({.udp = true, .extraArgs = {"--records", "3"}});
//   ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
//   link.connectTo("127.0.0.1", sim.tcpPort());
//
// Options of the simulator (for extraArgs): --records N, --seed N, --trace,
// --drop F, --corrupt F, --delay MS[:JITTER], --split, --merge, --duplicate F,
// --refuse-writes, --fail-writes, --stop-after N, --close-mid-reply F,
// --pace-baud N, --static (frozen plant and logs), --ac-cycle OK:FAIL,
// --time-scale F, --update-busy, --update-end-lost, --firmware-out FILE.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class QProcess;
class QWidget;

namespace mvr::test {

class SimProcess {
public:
    struct Options {
        bool tcp = true;      // --tcp 127.0.0.1:0
        bool udp = false;     // --udp 127.0.0.1:0
        bool serial = false;  // --serial (a pseudo-terminal)
        QStringList extraArgs;
        int readyTimeoutMs = 15000;
    };

    SimProcess();  // TCP only, default options
    explicit SimProcess(const Options& options);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // True once "ready" was read; error() says why not.
    bool ok() const { return ready_; }
    QString error() const { return error_; }

    quint16 tcpPort() const { return tcpPort_; }
    quint16 udpPort() const { return udpPort_; }
    QString serialPath() const { return serialPath_; }
    qint64 pid() const;

    // Every stdout line read so far (trace lines, "firmware: ..." reports).
    QStringList lines();
    // Waits up to timeoutMs, running the event loop, for a stdout line that
    // starts with `prefix`, looking also at lines already read; returns it, or
    // an empty string on time-out.
    QString waitForLine(const QString& prefix, int timeoutMs = 10000);

    // SIGTERM, a bounded wait, then SIGKILL.  Returns the exit code (or -1).
    int stop();

private:
    void readOutput();

    std::unique_ptr<QProcess> process_;
    QString pending_;
    QStringList lines_;
    int consumed_ = 0;
    bool ready_ = false;
    QString error_;
    quint16 tcpPort_ = 0;
    quint16 udpPort_ = 0;
    QString serialPath_;
};

// A UDP (or TCP) port on 127.0.0.1 that was free a moment ago.
quint16 freeUdpPort();
quint16 freeTcpPort();

// Writes the widget's picture to ${MVR_BINARY_DIR}/screenshots/<name>.png and
// returns the path (empty on failure).
QString saveScreenshot(QWidget* widget, const QString& name);

}  // namespace mvr::test
