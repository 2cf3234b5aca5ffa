// mvr2700-cli: the tools' protocol core without windows, for scripts and for
// looking after many controllers.  Reply-driven: one request in flight, the
// next sent as soon as the answer is in.
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "cli_link.h"
#include "core/cli/jobs.h"
#include "core/cli/options.h"
#include "core/cli/plain_csv.h"
#include "core/cli/progress.h"
#include "core/cli/sample_format.h"
#include "core/cli/status_report.h"
#include "core/history/history_table.h"
#include "core/history/text_log.h"
#include "core/version.h"
#include "platform/export/spreadsheet_writer.h"
#include "standard_output.h"
#include "udp_commands.h"

namespace mvr::cli {
namespace {

// The switch has no default, so a compiler can warn when a new Failure value lacks a case; a value
// outside the enum counts as a bad reply.
int exitCodeFor(Failure f) {
    switch (f) {
        case Failure::None: return kExitOk;
        case Failure::NoReply: return kExitNoReply;
        case Failure::BadReply: return kExitBadReply;
        case Failure::Refused: return kExitRefused;
    }
    return kExitBadReply;
}

// Goes to standard error so that reports, samples and JSON on standard output stay free of
// messages.
void errorLine(const QString& text) {
    std::fprintf(stderr, "mvr2700-cli: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Runs one serial/TCP command to its end and quits the event loop with its status.
class Runner final : public QObject {
public:
    // The driver sends through link_, so link_ must be declared, and thereby built, before
    // driver_. Work starts only with start(); here the callbacks are merely wired up.
    explicit Runner(const Options& options)
        : options_(options),
          link_(options),
          driver_(link_, DriverSettings{options.link == LinkKind::Serial ? link::LinkMode::Serial
                                                                         : link::LinkMode::Tcp,
                                        options.timeoutMs, options.retries}) {
        // The one time base of the run: the driver and the progress line get their milliseconds
        // from this clock, so their times can be compared.
        clock_.start();
        link_.onBytes = [this](std::span<const std::uint8_t> b) {
            driver_.onBytes(b, clock_.elapsed());
            // The next request is out: the record just taken is made into cells
            // while the controller works on it.
            if (logJob_) logJob_->settle();
            // Last, because a finished download is saved from within this call, and the final
            // record has to be settled by then.
            check();
        };
        connect(&link_, &CliLink::opened, this, &Runner::begin);
        connect(&link_, &CliLink::failed, this, [this](const QString& m) { finish(kExitLinkFailed, m); });
        // Lets the driver see time pass while no bytes arrive. With a tick of 10 ms, a time-out of
        // 200 ms is noticed at about 210 ms at the latest, unless the event loop is held up.
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(10);
        connect(&tick_, &QTimer::timeout, this, [this] {
            driver_.onTick(clock_.elapsed());
            check();
        });
    }

    void start() { link_.open(); }

private:
    void begin() {
        tick_.start();
        if (options_.command == Command::Log) {
            // saveLog() falls back to the same Alarm default; the two must agree, or the file
            // would carry another log's title and headings.
            logJob_ = std::make_unique<LogJob>(options_.logType.value_or(device::LogKind::Alarm));
            driver_.start(*logJob_, clock_.elapsed());
        } else {
            StatusJob::Options o;
            // scheduleNextSample() passes the same two flags, so the first sample is requested
            // just like the later ones.
            if (options_.command == Command::Watch) o = {false, false};
            statusJob_ = std::make_unique<StatusJob>(snapshot_, o);
            driver_.start(*statusJob_, clock_.elapsed());
        }
        check();
    }

    // Called after a start, after received bytes and on each tick; it turns the driver's state
    // into output, a new round or the end of the run. A failure is looked at before done(). Events
    // may still arrive after finish(), hence the guard.
    void check() {
        if (finished_) return;
        if (logJob_) showProgress();
        if (driver_.failure() != Failure::None) {
            if (options_.command == Command::Watch) {
                // A watch rides out a silent controller and says so.
                errorLine(QString::fromStdString(driver_.failureText()));
                // The run does not end here: with an interval of 5 the next attempt starts 5
                // seconds later.
                scheduleNextSample();
                return;
            }
            // The test of the command comes first because statusJob_ is null during a log
            // download.
            if (options_.command == Command::Status && !options_.json &&
                statusJob_->networkBlockDecoded()) {
                // Say what could be read before saying what could not.  With --json
                // standard output holds one whole document or nothing.
                if (!print(NetworkReportText(snapshot_))) return;
            }
            // The exit status still tells of the failure, even when the network part was printed
            // above.
            finish(exitCodeFor(driver_.failure()), QString::fromStdString(driver_.failureText()));
            return;
        }
        if (!driver_.done()) return;
        switch (options_.command) {
            case Command::Status: {
                // Refused requests are only noted on standard error; the report is still printed
                // and the run ends with kExitOk.
                for (const auto& missing : statusJob_->skipped())
                    errorLine("note: the controller refused the " + QString::fromStdString(missing) +
                              " request; left out");
                const std::string report = options_.json ? StatusReportJson(snapshot_)
                                                         : StatusReportText(snapshot_);
                if (print(report)) finish(kExitOk, {});
                return;
            }
            case Command::Watch: {
                // The CSV header goes with the first sample, so a stream is whole on its own.
                std::string text = headerWritten_ ? "" : SampleHeader(options_.format);
                // Set only once a sample is complete, so if the first two polls fail, the header
                // appears with the third.
                headerWritten_ = true;
                text += SampleLine(options_.format, snapshot_);
                if (print(text)) scheduleNextSample();
                return;
            }
            case Command::Log:
                saveLog();
                return;
            default:
                finish(kExitBadArguments, "unexpected command");
        }
    }

    void scheduleNextSample() {
        // While the tick runs, check() would find the same finished job again and print its sample
        // or error every 10 ms.
        tick_.stop();
        // The pause counts from the end of a sample: an interval of 5 with a poll of 0.3 seconds
        // gives a line about every 5.3 seconds.
        const int ms = static_cast<int>(options_.intervalSeconds * 1000);
        QTimer::singleShot(ms, this, [this] {
            tick_.start();
            // Replaces the job the driver last worked on, so the driver is started on the new one
            // at once, with no event in between. Both fill the same snapshot_.
            statusJob_ = std::make_unique<StatusJob>(snapshot_, StatusJob::Options{false, false});
            driver_.start(*statusJob_, clock_.elapsed());
        });
    }

    void showProgress() {
        // Before the record count is known there is no total to measure progress against.
        if (options_.quiet || !logJob_->countKnown()) return;
        const std::string text =
            progress_.update(logJob_->received(), logJob_->total(), clock_.elapsed());
        if (text.empty()) return;
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }

    void saveLog() {
        const auto kind = history::KindForLogType(options_.logType.value_or(device::LogKind::Alarm))
                              .value_or(history::HistoryKind::AlarmLog);
        const history::ViewerLayout layout = history::LayoutFor(kind);
        history::HistoryTable table;
        table.title = history::ExportTitle(kind);
        table.headings = layout.headings;
        // Read before takeRows() takes the rows out of the job.
        const int received = logJob_->received();
        table.rows = logJob_->takeRows();
        const QFileInfo out(QString::fromStdString(options_.out));
        // "log.CSV" is written as CSV; "log.xlsx", "log.txt" and a bare "log" become Xlsx. A plain
        // export skips this choice and keeps the file name as given.
        const auto format = out.suffix().compare("csv", Qt::CaseInsensitive) == 0
                                ? platform::SpreadsheetFormat::Csv
                                : platform::SpreadsheetFormat::Xlsx;
        const platform::SaveResult r =
            options_.plain
                ? platform::SaveNewFile(out.absolutePath(), out.fileName(),
                                        QByteArray::fromStdString(PlainCsv(table)))
                : platform::SpreadsheetWriter::write(table, out.absolutePath(),
                                                     out.completeBaseName(), format);
        if (!r.ok) {
            finish(kExitOutputFailed, "cannot write " + r.path + ": " + r.reason);
            return;
        }
        if (print(std::to_string(received) + " records written to " +
                  r.path.toLocal8Bit().toStdString() + "\n"))
            finish(kExitOk, {});
    }

    // False when the run ended because standard output cannot take it.
    bool print(const std::string& text) {
        const auto failure = WriteStandardOutput(text);
        // finish() has already run when this returns false, so callers just return. A reader that
        // closed the pipe gives an empty message, and nothing is printed.
        if (failure) finish(failure->exitCode, QString::fromLocal8Bit(failure->message.c_str()));
        return !failure;
    }

    void finish(int code, const QString& message) {
        // The first call decides the exit status and message; later ones are ignored.
        if (finished_) return;
        finished_ = true;
        tick_.stop();
        if (!message.isEmpty()) errorLine(message);
        std::fflush(stdout);
        QCoreApplication::exit(code);
    }

    Options options_;
    CliLink link_;
    RequestDriver driver_;
    QElapsedTimer clock_;
    QTimer tick_;
    // Declared before statusJob_, so it outlives the jobs that fill it.
    device::DeviceSnapshot snapshot_;
    std::unique_ptr<StatusJob> statusJob_;
    std::unique_ptr<LogJob> logJob_;
    ProgressLine progress_{"log", isatty(STDERR_FILENO) != 0};
    bool finished_ = false;
    bool headerWritten_ = false;
};

}  // namespace
}  // namespace mvr::cli

int main(int argc, char** argv) {
    using namespace mvr::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    const Options options = ParseOptions(args);
    if (options.command == Command::Help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    if (options.command == Command::Version) {
        std::printf("%s\n", mvr::VersionLine("mvr2700-cli").c_str());
        return kExitOk;
    }
    // Command::None is how ParseOptions() reports bad arguments, with the reason in options.error.
    if (options.command == Command::None) {
        std::fprintf(stderr, "mvr2700-cli: %s\n", options.error.c_str());
        return kExitBadArguments;
    }
    // Qt's own event dispatcher rather than GLib's: a download is one socket
    // event per record, and the GLib main loop costs more on each.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    // Qt picks its event dispatcher while this object is built, so the variable has to be set
    // before.
    QCoreApplication app(argc, argv);
    int code = kExitOk;
    if (options.link == LinkKind::Udp) {
        auto udp = MakeUdpCommand(options);
        QTimer::singleShot(0, udp.get(), [&udp] { udp->start(); });
        code = app.exec();
    } else {
        Runner runner(options);
        // Started from inside the event loop, since QCoreApplication::exit() has no effect before
        // exec() and an early failure would leave the program hanging.
        QTimer::singleShot(0, &runner, [&runner] { runner.start(); });
        code = app.exec();
    }
    // The link is closed by now (the controller's one TCP connection is free).
    if (code == kExitReaderGone) EndAsBrokenPipe();
    return code;
}
