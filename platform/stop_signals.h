#pragma once
// SIGINT and SIGTERM for the programs without windows: blocked in every thread
// and read through a descriptor, so that shutdown runs in the event loop and
// the destructors clean up (the simulator removes its serial link, the
// exporter stops its HTTP threads).
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace mvr::platform {

class StopSignals final {
public:
    // Before QCoreApplication and before any thread starts: threads inherit the mask.
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        sigprocmask(SIG_BLOCK, &set_, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~StopSignals() {
        if (fd_ >= 0) ::close(fd_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The application's event loop, until a stop signal arrives or it quits otherwise.
    int exec() {
        if (fd_ < 0) fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
        QSocketNotifier notifier(fd_, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                         [] { QCoreApplication::quit(); });
        return QCoreApplication::exec();
    }

private:
    sigset_t set_{};
    int fd_ = -1;
};

}  // namespace mvr::platform
