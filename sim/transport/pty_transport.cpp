#include "sim/transport/pty_transport.h"

#include <fcntl.h>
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
    halfDuplex_ = halfDuplex && paceBaud > 0;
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
        if (halfDuplex_) waitForLine(std::size_t(n));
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
    if (halfDuplex_) {
        // Pieces of 16 characters, each written when the line has carried it.
        for (std::size_t at = 0; at < bytes.size(); at += 16) {
            const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
            waitForLine(n);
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

void PtyTransport::waitForLine(std::size_t bytes) {
    // Ten bits a character.  The simulator serves one serial client, so it
    // simply sleeps while the line is busy: sub-millisecond exact, unlike a timer.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::int64_t now = std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    lineFreeNs_ =
        std::max(lineFreeNs_, now) + std::int64_t(double(bytes) * 10.0 * 1e9 / double(paceBaud_));
    ts.tv_sec = time_t(lineFreeNs_ / 1'000'000'000);
    ts.tv_nsec = long(lineFreeNs_ % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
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
