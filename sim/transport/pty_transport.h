#pragma once
// The serial side: a pseudo-terminal in raw mode whose slave end a tool opens
// as its serial port.  The simulator keeps the slave open itself, so the
// terminal survives a client closing and reopening it.
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/model/request_framer.h"
#include "sim/transport/line_pacer.h"
#include "sim/transport/stream_sender.h"

namespace mvr::sim {

class SimServer;

class PtyTransport final : public QObject {
    Q_OBJECT
public:
    explicit PtyTransport(SimServer& server);
    ~PtyTransport() override;
    // linkPath: when not empty, a symlink to the terminal made there (an
    // older symlink in its place is replaced; any other file is left alone).
    // halfDuplex (with paceBaud): request bytes take their wire time too, and
    // the line carries one direction at a time.
    bool open(const QString& linkPath, int paceBaud, bool halfDuplex, QString* error);
    QString path() const { return path_; }

    // Bytes waiting between the pieces of an incomplete request, after which
    // they are taken for noise.
    static constexpr int kStaleMs = 500;
    // A paced half-duplex reply is written in pieces of this many characters.
    static constexpr std::size_t kPieceChars = 16;

private:
    void readRequests();
    void write(const std::vector<std::uint8_t>& bytes);
    void pace();
    void writeNow(const std::uint8_t* data, std::size_t n);

    SimServer& server_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QString link_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<StreamSender> sender_;
    SerialRequestFramer framer_;
    QElapsedTimer sinceLastByte_;
    // Pacing.
    int paceBaud_ = 0;
    std::vector<std::uint8_t> paced_;
    QElapsedTimer paceClock_;
    double paceCredit_ = 0.0;
    QTimer paceTimer_;
    // Half-duplex pacing: requests and replies share one line.
    std::optional<LinePacer> line_;
};

}  // namespace mvr::sim
