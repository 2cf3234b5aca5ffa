#include "sim/transport/pty_transport.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/transport/sim_server.h"

namespace mvr::sim {
namespace {

bool makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Sleeps until `deadlineNs` on the monotonic clock.  The simulator serves one
// serial client, so it simply sleeps while the line is busy: sub-millisecond
// exact, unlike a timer.  With `exact`, the last stretch is waited out awake:
// a sleeping thread wakes tens of microseconds late (more on a busy machine),
// and the end of a reply is the moment the client waits for.
void sleepUntil(std::int64_t deadlineNs, bool exact) {
    constexpr std::int64_t kAwakeNs = 150'000;
    const std::int64_t sleepTo = exact ? deadlineNs - kAwakeNs : deadlineNs;
    timespec ts{};
    ts.tv_sec = time_t(sleepTo / 1'000'000'000);
    ts.tv_nsec = long(sleepTo % 1'000'000'000);
    if (sleepTo > monotonicNs()) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (exact && monotonicNs() < deadlineNs) {
    }
}

}  // namespace

PtyTransport::PtyTransport(SimServer& server) : server_(server) {
    paceTimer_.setInterval(2);
    paceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&paceTimer_, &QTimer::timeout, this, &PtyTransport::pace);
}

PtyTransport::~PtyTransport() {
    notifier_.reset();
    sender_.reset();
    if (!link_.isEmpty()) {
        // Only our own link is removed.
        char target[512] = {};
        const QByteArray link = link_.toLocal8Bit();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, int(n)) == path_) ::unlink(link.constData());
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

bool PtyTransport::open(const QString& linkPath, int paceBaud, bool halfDuplex, QString* error) {
    auto fail = [&](const QString& what) {
        if (error) *error = what + ": " + systemError();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    const char* name = ::ptsname(master_);
    if (!name) return fail("ptsname");
    path_ = QString::fromLocal8Bit(name);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0) return fail("open " + path_);
    if (!makeRaw(slave_)) return fail("raw mode");

    if (!linkPath.isEmpty()) {
        const QByteArray link = linkPath.toLocal8Bit();
        struct stat st {};
        if (::lstat(link.constData(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                if (error) *error = linkPath + " exists and is not a symlink";
                return false;
            }
            ::unlink(link.constData());
        }
        if (::symlink(name, link.constData()) != 0) return fail("symlink " + linkPath);
        link_ = linkPath;
    }

    paceBaud_ = paceBaud;
    if (halfDuplex && paceBaud > 0) {
        line_.emplace(paceBaud);
        // The line's pieces are timed to the microsecond; the default slack of
        // a sleep (50 us) would be added to every one of them.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    sender_ = std::make_unique<StreamSender>(
        server_.faults(), [this](const std::vector<std::uint8_t>& b) { write(b); }, [] {});
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyTransport::readRequests);
    sinceLastByte_.start();
    return true;
}

void PtyTransport::readRequests() {
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        // A fragment left over from a client that went away is not the start
        // of the next client's request.
        if (framer_.buffered() > 0 && sinceLastByte_.elapsed() > kStaleMs) framer_.reset();
        sinceLastByte_.restart();
        // The request's characters were on the line before the reply can
        // start; the reply's first piece waits for them (see write()), so the
        // answer is ready while the request is still "arriving".
        if (line_) line_->carry(monotonicNs(), n);
        framer_.feed(std::span(buf, std::size_t(n)));
    }
    while (auto request = framer_.next()) {
        const auto reply = server_.serveFrame(*request, Channel::Serial);
        if (!reply || reply->empty()) continue;
        if (server_.faults().dropReply()) continue;
        sender_->submit(WithCrc(*reply), 0, false);
    }
}

void PtyTransport::write(const std::vector<std::uint8_t>& bytes) {
    if (paceBaud_ <= 0) {
        writeNow(bytes.data(), bytes.size());
        return;
    }
    if (line_) {
        // Pieces of 16 characters, each written when the line has carried it;
        // one reply's pieces follow each other without a gap.
        for (std::size_t at = 0; at < bytes.size(); at += kPieceChars) {
            const std::size_t n = std::min<std::size_t>(kPieceChars, bytes.size() - at);
            const std::int64_t n64 = std::int64_t(n);
            const std::int64_t due =
                at == 0 ? line_->carry(monotonicNs(), n64) : line_->follow(n64);
            sleepUntil(due, at + n == bytes.size());
            writeNow(bytes.data() + at, n);
        }
        return;
    }
    if (paced_.empty()) {
        paceClock_.restart();
        paceCredit_ = 0.0;
        paceTimer_.start();
    }
    paced_.insert(paced_.end(), bytes.begin(), bytes.end());
}

void PtyTransport::pace() {
    // Ten bits a character: start, eight data bits, stop.
    paceCredit_ += double(paceClock_.nsecsElapsed()) / 1e9 * paceBaud_ / 10.0;
    paceClock_.restart();
    const std::size_t n = std::min(paced_.size(), std::size_t(paceCredit_));
    if (n > 0) {
        writeNow(paced_.data(), n);
        paced_.erase(paced_.begin(), paced_.begin() + long(n));
        paceCredit_ -= double(n);
    }
    if (paced_.empty()) paceTimer_.stop();
}

void PtyTransport::writeNow(const std::uint8_t* data, std::size_t n) {
    // With nobody reading, the terminal's buffer fills and the rest is lost,
    // as on a serial line with no one listening.
    while (n > 0) {
        const ssize_t w = ::write(master_, data, n);
        if (w <= 0) break;
        data += w;
        n -= std::size_t(w);
    }
}

}  // namespace mvr::sim
