#pragma once
// The wire under the command-line tool: a serial port or a TCP connection,
// opened asynchronously, writing whole frames and handing every received read
// to its owner.
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "core/cli/options.h"
#include "core/link/frame_sink.h"

namespace mvr::cli {

class CliLink final : public QObject, public link::FrameSink {
    Q_OBJECT
public:
    explicit CliLink(const Options& options);
    CliLink(const CliLink&) = delete;
    CliLink& operator=(const CliLink&) = delete;

    // Starts opening; exactly one of opened() or failed(message) follows.
    void open();
    void writeFrame(std::span<const std::uint8_t> bytes) override;
    std::function<void(std::span<const std::uint8_t>)> onBytes;

signals:
    void opened();
    void failed(const QString& message);

private:
    void readAll();

    Options options_;
    std::unique_ptr<QSerialPort> serial_;
    std::unique_ptr<QTcpSocket> tcp_;
};

}  // namespace mvr::cli
