#pragma once
// The wire under the command-line tool: the platform's link host (the same
// serial settings, open errors and connect time-out as the windows), with TCP
// read as bytes arrive, since the request driver waits on every answer.  A
// watch rides out a lost link: the serial adapter is reopened when it comes
// back and TCP reconnects on the next request.
#include <QObject>
#include <QString>
#include <functional>

#include "core/cli/options.h"
#include "core/link/frame_sink.h"
#include "platform/link_host.h"

namespace mvr::cli {

class CliLink final : public QObject, public link::FrameSink {
    Q_OBJECT
public:
    explicit CliLink(const Options& options);
    CliLink(const CliLink&) = delete;
    CliLink& operator=(const CliLink&) = delete;

    // Starts opening; exactly one of opened() or failed(message) follows.
    // failed() may come again later when an open link ends under a command
    // that cannot ride it out.
    void open();
    void writeFrame(std::span<const std::uint8_t> bytes) override;
    std::function<void(std::span<const std::uint8_t>)> onBytes;

    platform::LinkHost& host() { return host_; }

signals:
    void opened();
    void failed(const QString& message);

private:
    QString address() const;

    Options options_;
    platform::LinkHost host_;
    bool opened_ = false;
};

// What the command line says when an open TCP connection ends under it.
QString ClosedByControllerText(const QString& address, qint64 bytes);

}  // namespace mvr::cli
