/*
 * Runs the simulator as a child process and offers port and screenshot helpers. The constructor
 * starts the child and reads its stdout until "ready", picking up the reported ports and serial
 * path on the way. That reading, later line queries and stop() share one line buffer, so output
 * read by one stays visible to the others.
 */
#include "tests/support_qt/sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <csignal>
#include <cstdio>

namespace mvr::test {
namespace {

QString simulatorPath() { return QString(MVR_BINARY_DIR) + "/bin/mvr2700-sim"; }

quint16 portAfter(const QString& line, const QString& prefix) {
    // "tcp: 127.0.0.1:41234"
    const QString rest = line.mid(prefix.size()).trimmed();
    // Takes what follows the last colon, here 41234. Text that is no number gives 0, the same as a
    // port never reported.
    return static_cast<quint16>(rest.section(':', -1).toUInt());
}

}  // namespace

SimProcess::SimProcess() : SimProcess(Options{}) {}

// Blocks until the child is ready, has ended or the wait runs out. Failure throws nothing: it
// leaves ready_ false and error_ set, so callers must check ok() before using the ports.
SimProcess::SimProcess(const Options& options) : process_(std::make_unique<QProcess>()) {
    QStringList args;
    if (options.tcp)
        args << "--tcp"
             << "127.0.0.1:0";
    else
        args << "--no-tcp";
    if (options.udp)
        args << "--udp"
             << "127.0.0.1:0";
    if (options.serial) args << "--serial";
    args << "--exit-with-parent";
    args << options.extraArgs;

    // Stderr goes straight to the test's own stderr, which keeps it out of the lines parsed below.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(simulatorPath(), args);
    if (!process_->waitForStarted(options.readyTimeoutMs)) {
        error_ = "mvr2700-sim did not start: " + process_->errorString();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (!ready_ && clock.elapsed() < options.readyTimeoutMs) {
        if (process_->state() != QProcess::Running) break;
        // Short waits let the loop look again at the clock and the process state even when nothing
        // is printed.
        process_->waitForReadyRead(100);
        readOutput();
        // consumed_ keeps its place between rounds, so a line is parsed once although lines_
        // retains it for later queries.
        for (; consumed_ < lines_.size(); ++consumed_) {
            const QString& line = lines_[consumed_];
            if (line.startsWith("tcp: "))
                tcpPort_ = portAfter(line, "tcp: ");
            else if (line.startsWith("udp: "))
                udpPort_ = portAfter(line, "udp: ");
            else if (line.startsWith("serial: "))
                serialPath_ = line.mid(8).trimmed();
            else if (line == "ready")
                ready_ = true;
        }
    }
    if (!ready_) {
        error_ = process_->state() == QProcess::Running
                     ? "mvr2700-sim printed no \"ready\" within the wait"
                     : QString("mvr2700-sim ended with code %1 before \"ready\"")
                           .arg(process_->exitCode());
    }
}

SimProcess::~SimProcess() { stop(); }

qint64 SimProcess::pid() const { return process_ ? process_->processId() : 0; }

// Moves only complete lines into lines_. A read ending in "tcp: 127.0" stays in pending_ until the
// rest and its newline arrive, so a port is never parsed from half a line.
void SimProcess::readOutput() {
    pending_ += QString::fromUtf8(process_->readAllStandardOutput());
    int nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        lines_ << pending_.left(nl).trimmed();
        pending_.remove(0, nl + 1);
    }
}

QStringList SimProcess::lines() {
    if (process_) readOutput();
    return lines_;
}

QString SimProcess::waitForLine(const QString& prefix, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    int looked = 0;
    for (;;) {
        readOutput();
        for (; looked < lines_.size(); ++looked)
            if (lines_[looked].startsWith(prefix)) return lines_[looked];
        // An ended process can print nothing more, so the wait stops early instead of using up the
        // time-out.
        if (clock.elapsed() >= timeoutMs || process_->state() != QProcess::Running) {
            // Says what did arrive, so a failing test shows more than an empty line.
            std::fprintf(stderr,
                         "SimProcess: no line starting with \"%s\"; the simulator printed:\n",
                         prefix.toLocal8Bit().constData());
            for (const QString& l : lines_)
                std::fprintf(stderr, "  %s\n", l.toLocal8Bit().constData());
            return {};
        }
        // Keeps the test's own windows and sockets running while it waits.
        QTest::qWait(10);
    }
}

// May be called again, as the destructor does after an explicit stop: a process that has already
// ended just yields its stored exit code.
int SimProcess::stop() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return process_ ? process_->exitCode() : -1;
    const qint64 id = process_->processId();
    // The check matters because kill() with pid 0 would signal the test's whole process group.
    if (id > 0) ::kill(static_cast<pid_t>(id), SIGTERM);
    if (!process_->waitForFinished(5000)) {
        if (id > 0) ::kill(static_cast<pid_t>(id), SIGKILL);
        process_->waitForFinished(5000);
        return -1;
    }
    // Collects what was printed during shutdown, so lines() can still show it after the exit.
    readOutput();
    // The exit code has meaning only after a normal exit; a crash is reported as -1.
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

quint16 freeUdpPort() {
    // Below the system's ephemeral range (32768 and up here): a port the
    // kernel hands out for another program's bind to port 0 or unbound send
    // could otherwise take this one between the choice and the test's bind.
    static QRandomGenerator pick(quint32(QCoreApplication::applicationPid()));
    // The generator is seeded with the process id and kept between calls, so test programs running
    // side by side tend to try different ports. Candidates run from 20000 to 31999, as the upper
    // bound is excluded.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto port = quint16(pick.bounded(20000, 32000));
        QUdpSocket socket;
        if (socket.bind(QHostAddress::LocalHost, port)) return port;
    }
    // After 64 taken ports, any port the kernel offers will do; 0 tells the caller that even this
    // failed.
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0)) return 0;
    return socket.localPort();
}

quint16 freeTcpPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    // The listener closes on return, so the port is free for the caller but not reserved.
    return server.serverPort();
}

QString saveScreenshot(QWidget* widget, const QString& name) {
    const QString dir = QString(MVR_BINARY_DIR) + "/screenshots";
    if (!widget || !QDir().mkpath(dir)) return {};
    const QString path = dir + "/" + name + ".png";
    return widget->grab().save(path) ? path : QString();
}

}  // namespace mvr::test
