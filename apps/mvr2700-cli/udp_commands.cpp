/*
 * Runs one status, log or firmware command over UDP by feeding an engine from Qt timers and from
 * the link's datagrams. The factory returns a UdpCli; its start() opens the link, arms the give-up
 * timer and sets the engine to work, which reports back through the port overrides. Those
 * overrides print the report, collect log rows or watch the update's outcome, and end the run
 * through finish(). The first finish() decides the exit status and stops the timers; the event
 * loop is left in a later pass.
 */
#include "udp_commands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/cli/plain_csv.h"
#include "core/cli/progress.h"
#include "core/cli/udp_status_report.h"
#include "core/history/history_table.h"
#include "core/udp/udp_engine.h"
#include "platform/device_library.h"
#include "platform/export/spreadsheet_writer.h"
#include "platform/firmware_image_file.h"
#include "platform/udp_host.h"
#include "platform/udp_link.h"
#include "standard_output.h"

namespace mvr::cli {
namespace {

void errorLine(const std::string& text) {
    std::fprintf(stderr, "mvr2700-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

// A repeating timer restarted by nearly every datagram (the give-up and the
// resend timers of a firmware update).  A QTimer restart registers the timer
// with the event dispatcher anew each time; this one notes the time of the
// restart, and when its timer comes due before a whole interval has passed
// since then it waits out the rest.  It fires as a QTimer restarted then would.
class RestartedTimer final : public QObject {
public:
    explicit RestartedTimer(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &RestartedTimer::due);
        clock_.start();
    }
    void setInterval(int ms) { interval_ = ms; }
    void start() {
        startedMs_ = clock_.elapsed();
        running_ = true;
        // An armed timer is left alone; moving startedMs_ is enough, because due() compares
        // against it. With an interval of 1000 ms, a start at 0 and another at 400, timer_ comes
        // due at 1000, finds 400 ms left and fires at 1400.
        if (!timer_.isActive()) timer_.start(interval_);
    }
    void stop() {
        running_ = false;
        timer_.stop();
    }

private:
    void due() {
        if (!running_) return;
        const qint64 now = clock_.elapsed();
        const qint64 at = startedMs_ + interval_;
        if (now < at) {
            timer_.start(int(at - now));
            return;
        }
        startedMs_ = at;  // the next one an interval later, as a repeating timer's
        // Counted from the planned time, so lateness does not add up: planned for 1400 and run at
        // 1403, the next wait is 997 ms. Being more than an interval behind gives 0 rather than a
        // negative wait.
        timer_.start(int(std::max<qint64>(0, at + interval_ - now)));
        // Called after rearming, so that a stop() or start() made by the callback has the last
        // word; finish() relies on this when the give-up timer itself ends the run.
        onTimeout_();
    }

    std::function<void()> onTimeout_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 startedMs_ = 0;
    int interval_ = 0;
    bool running_ = false;
};

// Drives the UDP tool's own engine without windows: its scheduler paces the
// status and log requests, its firmware update sends the image.
class UdpCli final : public UdpCommand, udp::UdpUiPort, udp::FirmwarePort {
public:
    // Only wires up timers, receiver and engine; the link is opened in start(). The engine is
    // built from host_ and this object, so host_ has to be declared before engine_.
    explicit UdpCli(const Options& o) : options_(o), engine_(host_, *this) {
        clock_.start();
        scheduler_.setTimerType(Qt::PreciseTimer);
        connect(&scheduler_, &QTimer::timeout, this, [this] {
            engine_.elapse(scheduler_.interval());
            engine_.tick();
        });
        watchdog_.setInterval(100);
        connect(&watchdog_, &QTimer::timeout, this, [this] { engine_.watchdogTick(); });
        retry_.setInterval(o.timeoutMs);
        flash_.setInterval(100);
        connect(&flash_, &QTimer::timeout, this, [this] {
            if (auto* fw = engine_.firmwareUpdate()) fw->flashTick();
        });
        // One wait for the first request and one for each retry: 1000 ms and 3 retries give 4000
        // ms. start() replaces this for a firmware update.
        stall_.setInterval(o.timeoutMs * (o.retries + 1));
        // One request in flight and nothing else to do meanwhile: await each answer awake.
        link_.setAnswerWaitUs(platform::UdpLink::kAnswerWaitUs);
        host_.setReceiver([this](std::span<const std::uint8_t> datagram) {
            // The update is bounded by silence, not by resends: any answer from
            // the controller, even to an earlier copy, shows it is still there.
            if (options_.command == Command::UdpFirmware &&
                udp::ReadCommandCode(datagram) ==
                    static_cast<std::uint32_t>(udp::CommandCode::UpdateReply))
                stall_.start();
            // Comes last because the engine may end the run from inside this call: a stall_
            // restart placed after it would rearm the timer that finish() has just stopped.
            engine_.onDatagram(datagram);
        });
    }

    // Opens the link in order: device library, controller address, local port. A refused address
    // counts as a bad argument, the other two as a link failure. finish() does not leave this
    // method, hence the returns.
    void start() override {
        QString why;
        // Without its library the link cannot be opened; the address is not at fault.
        if (!platform::devices(&why)) {
            finish(kExitLinkFailed, "cannot open the UDP link: " + why.toStdString());
            return;
        }
        if (!link_.setController(QString::fromStdString(options_.host),
                                 static_cast<quint16>(options_.port), &why)) {
            finish(kExitBadArguments, "--udp: " + why.toStdString());
            return;
        }
        if (!link_.open(QString(), static_cast<quint16>(options_.localPort), &why)) {
            finish(kExitLinkFailed, "cannot open UDP port " + std::to_string(options_.localPort) +
                                        ": " + why.toStdString());
            return;
        }
        if (options_.command == Command::UdpFirmware)
            stall_.setInterval(options_.giveUpSeconds * 1000);
        // Armed before the command starts, because startFirmware() may call finish() at once over
        // a bad image; armed afterwards, the timer would run on after the end.
        stall_.start();
        switch (options_.command) {
            case Command::UdpStatus:
                engine_.connected();
                break;
            case Command::UdpLog:
                engine_.connected();
                engine_.startAlarmLog();
                watchdog_.start();
                break;
            case Command::UdpFirmware:
                startFirmware();
                break;
            default:
                finish(kExitBadArguments, "unexpected command");
        }
    }

private:
    // No progress for the whole retry budget (udp firmware: for --give-up
    // seconds): the controller is not there.
    void giveUp() {
        std::string what = "no reply from " + options_.host + ":" + std::to_string(options_.port);
        // An open update means the firmware command, whose limit is given in seconds; status and
        // log runs name only host and port. Steps 2 and 3 both report the packet reached, for
        // example "firmware packet 12 of 400".
        if (auto* fw = engine_.firmwareUpdate()) {
            what += " for " + std::to_string(options_.giveUpSeconds) + " s";
            if (fw->updateStep() == 2 || fw->updateStep() == 3)
                what += " (firmware packet " + std::to_string(fw->packetNo()) + " of " +
                        std::to_string(fw->packetCount()) + ")";
            else if (fw->updateStep() == 1)
                what += " (firmware start)";
            else if (fw->updateStep() == 4)
                what += " (firmware end)";
        }
        finish(kExitNoReply, what);
    }

    // --- firmware -------------------------------------------------------------
    void startFirmware() {
        platform::ImageFile file =
            platform::readFirmwareImage(QString::fromStdString(options_.image));
        if (file.error == platform::ImageFileError::BadName) {
            finish(kExitBadArguments, udp::kImageFileNameError);
            return;
        }
        if (file.error != platform::ImageFileError::None) {
            finish(kExitBadArguments, "cannot send " + file.reason.toStdString());
            return;
        }
        auto& fw = engine_.openUpdateWindow(*this);
        fw.loadImage(std::move(file.image));
        std::fprintf(stderr, "%s\n", udp::ImageSummary(fw.image()).c_str());
        if (!fw.start()) {
            finish(kExitBadArguments, lastError_.empty() ? "the image cannot be sent" : lastError_);
        }
    }

    // Resent without limit, as the window does; the give-up timer ends a silent update.
    void retryTick() {
        if (auto* fw = engine_.firmwareUpdate()) fw->retryTick();
    }

    void firmwareSent() {
        // Needs the update still open for its counts, which holds because finish() closes it only
        // in a later pass of the event loop.
        auto* fw = engine_.firmwareUpdate();
        std::printf("firmware sent: %d packets, %zu bytes\n", fw ? fw->packetCount() : 0,
                    fw ? fw->image().size() : std::size_t{0});
    }

    // Doubles as the end-of-update signal: the outcome is looked at after each line, and a line
    // that arrives with a final outcome becomes the closing text. Done prints it with the totals
    // on standard output; Unconfirmed prints the totals but sends the line to standard error;
    // Failed prints no totals.
    void logLine(const std::string& line) override {
        if (verbose()) errorLine(line);
        auto* fw = engine_.firmwareUpdate();
        if (!fw) return;
        switch (fw->outcome()) {
            case udp::UpdateOutcome::Running:
                break;
            case udp::UpdateOutcome::Done:
                std::printf("%s\n", line.c_str());
                firmwareSent();
                finish(kExitOk, {});
                break;
            case udp::UpdateOutcome::Unconfirmed:
                firmwareSent();
                finish(kExitUnconfirmed, line);
                break;
            case udp::UpdateOutcome::Failed:
                finish(kExitRefused, "controller: " + line);
                break;
        }
    }
    void setGauge(int percent) override { progress(percent, 100, "firmware"); }
    void setStatusLabel(const std::string&) override {}
    void setRetryTimer(bool running) override { running ? retry_.start() : retry_.stop(); }
    void setFlashTimer(bool running) override { running ? flash_.start() : flash_.stop(); }
    void showError(const std::string& text) override { lastError_ = text; }
    std::string timeText() override {
        return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString();
    }

    // --- status and log -----------------------------------------------------------
    bool showsTraces() const override { return false; }
    void traceSent(const std::string&) override {}
    void traceReceived(const std::string&) override {}
    void clearTraces() override {}
    void consoleLine(const std::string&) override {}
    void showInformation(const std::string&) override {}
    void staleChanged(bool, const std::string&) override {}
    void setSchedulerInterval(int ms) override { scheduler_.setInterval(ms); }
    void setSchedulerEnabled(bool on) override { on ? scheduler_.start() : scheduler_.stop(); }

    void statusDecoded(const udp::StatusPage& page) override {
        // One command, one document: a second copy of the reply finds the run over.
        if (options_.command != Command::UdpStatus || finished_) return;
        const std::string out =
            options_.json ? UdpStatusReportJson(page) : UdpStatusReportText(page);
        if (print(out)) finish(kExitOk, {});
    }

    // Ends the run itself when the write fails and then returns false, so a caller only has to
    // skip its own finish(kExitOk).
    bool print(const std::string& text) {
        const auto failure = WriteStandardOutput(text);
        if (failure) finish(failure->exitCode, failure->message);
        return !failure;
    }

    void logCountArrived(int total) override {
        total_ = total;
        stall_.start();
    }
    void logProgress(int, int total) override { total_ = total; }
    void logRecord(int row, const std::vector<std::string>& cells) override {
        // Restarted even for a row that is then ignored: a repeat still shows that the controller
        // answers.
        stall_.start();
        // Rows count from 1 and are taken strictly in order. With 5 rows held only row 6 is
        // appended; a second copy of row 5 or an early row 7 is dropped.
        if (row == static_cast<int>(rows_.size()) + 1) rows_.push_back(cells);
        progress(static_cast<int>(rows_.size()), total_, "alarm log");
    }
    void logRecordsArriving() override {}
    void logComplete(const std::string&) override { saveLog(); }
    void logEmpty(const std::string& message) override {
        errorLine(message);
        saveLog();
    }

    void saveLog() {
        if (finished_) return;
        history::HistoryTable table;
        table.title = history::ExportTitle(history::HistoryKind::UdpAlarmLog);
        table.headings = history::LayoutFor(history::HistoryKind::UdpAlarmLog).headings;
        table.rows = rows_;
        const QFileInfo out(QString::fromStdString(options_.out));
        // Only the suffix decides, in either case: "log.CSV" gives Csv, while "log.xlsx",
        // "log.txt" and a bare "log" give Xlsx.
        const auto format = out.suffix().compare("csv", Qt::CaseInsensitive) == 0
                                ? platform::SpreadsheetFormat::Csv
                                : platform::SpreadsheetFormat::Xlsx;
        // Plain output is CSV text under the exact file name given, whatever its suffix. The
        // spreadsheet writer gets the name without its last suffix, so "june.log.csv" is passed as
        // "june.log" with the Csv format.
        const auto r = options_.plain
                           ? platform::SaveNewFile(out.absolutePath(), out.fileName(),
                                                   QByteArray::fromStdString(PlainCsv(table)))
                           : platform::SpreadsheetWriter::write(table, out.absolutePath(),
                                                                out.completeBaseName(), format);
        if (!r.ok) {
            finish(kExitOutputFailed,
                   "cannot write " + r.path.toStdString() + ": " + r.reason.toStdString());
            return;
        }
        if (print(std::to_string(rows_.size()) + " records written to " +
                  r.path.toLocal8Bit().toStdString() + "\n"))
            finish(kExitOk, {});
    }

    void progress(int done, int total, const char* what) {
        if (options_.quiet) return;
        auto& line = std::string(what) == "firmware" ? firmwareProgress_ : logProgress_;
        const std::string text = line.update(done, total, clock_.elapsed());
        if (text.empty()) return;
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }

    static bool verbose() {
        static const bool on = qEnvironmentVariableIsSet("MVR_CLI_VERBOSE");
        return on;
    }

    // The common way out of a run. finished_ is set before anything else, so a later call, from
    // the give-up timer or a repeated reply, changes neither the exit status nor the message.
    void finish(int code, const std::string& message) {
        if (finished_) return;
        finished_ = true;
        // The event loop still runs until the deferred exit below, and a tick in between would
        // drive the engine on after the run has ended.
        scheduler_.stop();
        watchdog_.stop();
        retry_.stop();
        flash_.stop();
        stall_.stop();
        if (!message.empty()) errorLine(message);
        std::fflush(stdout);
        // finish() may run inside a call of the firmware update itself: close it
        // once that call has returned.
        QTimer::singleShot(0, this, [this, code] {
            if (engine_.firmwareUpdate()) engine_.closeUpdateWindow();
            QCoreApplication::exit(code);
        });
    }

    Options options_;
    // The UDP tool's link, tap and receive path, without its scheduler timer:
    // the command line paces the engine itself.
    platform::UdpHost host_;
    platform::UdpLink& link_ = host_.link();
    udp::UdpEngine engine_;
    QTimer scheduler_, watchdog_, flash_;
    RestartedTimer retry_{[this] { retryTick(); }};
    RestartedTimer stall_{[this] { giveUp(); }};
    std::vector<std::vector<std::string>> rows_;
    QElapsedTimer clock_;
    ProgressLine logProgress_{"alarm log", isatty(STDERR_FILENO) != 0};
    ProgressLine firmwareProgress_{"firmware", isatty(STDERR_FILENO) != 0};
    int total_ = 0;
    std::string lastError_;
    bool finished_ = false;
};

}  // namespace

// The options are copied into the command, so the caller's object need not outlive it. The link
// stays closed until start() is called.
std::unique_ptr<UdpCommand> MakeUdpCommand(const Options& options) {
    return std::make_unique<UdpCli>(options);
}

}  // namespace mvr::cli
