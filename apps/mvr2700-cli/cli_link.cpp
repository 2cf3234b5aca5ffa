#include "cli_link.h"

#include <QTimer>

namespace mvr::cli {

CliLink::CliLink(const Options& options) : options_(options) {}

void CliLink::open() {
    if (options_.link == LinkKind::Serial) {
        serial_ = std::make_unique<QSerialPort>();
        serial_->setPortName(QString::fromStdString(options_.device));
        serial_->setBaudRate(115200);
        serial_->setDataBits(QSerialPort::Data8);
        serial_->setParity(QSerialPort::NoParity);
        serial_->setStopBits(QSerialPort::OneStop);
        serial_->setFlowControl(QSerialPort::NoFlowControl);
        connect(serial_.get(), &QSerialPort::readyRead, this, &CliLink::readAll);
        if (!serial_->open(QIODevice::ReadWrite)) {
            QString msg = "cannot open " + QString::fromStdString(options_.device) + ": " +
                          serial_->errorString();
            if (serial_->error() == QSerialPort::PermissionError)
                msg += " (add yourself to the 'dialout' group: sudo usermod -aG dialout $USER, "
                       "then log in again)";
            QTimer::singleShot(0, this, [this, msg] { emit failed(msg); });
            return;
        }
        QTimer::singleShot(0, this, [this] { emit opened(); });
        return;
    }
    tcp_ = std::make_unique<QTcpSocket>();
    connect(tcp_.get(), &QTcpSocket::readyRead, this, &CliLink::readAll);
    connect(tcp_.get(), &QTcpSocket::connected, this, [this] { emit opened(); });
    connect(tcp_.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (tcp_->state() != QAbstractSocket::ConnectedState)
            emit failed("cannot connect to " + QString::fromStdString(options_.host) + ":" +
                        QString::number(options_.port) + ": " + tcp_->errorString());
    });
    // The system's connect time-out can be minutes; the engineer asked for less.
    const int limit = options_.timeoutMs * (options_.retries + 1);
    QTimer::singleShot(limit, this, [this] {
        if (tcp_ && tcp_->state() != QAbstractSocket::ConnectedState) {
            tcp_->abort();
            emit failed("cannot connect to " + QString::fromStdString(options_.host) + ":" +
                        QString::number(options_.port) + ": no answer");
        }
    });
    tcp_->connectToHost(QString::fromStdString(options_.host), static_cast<quint16>(options_.port));
}

void CliLink::writeFrame(std::span<const std::uint8_t> bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qint64>(bytes.size());
    if (serial_ && serial_->isOpen()) serial_->write(data, size);
    if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState) tcp_->write(data, size);
}

void CliLink::readAll() {
    QByteArray data;
    if (serial_) data = serial_->readAll();
    if (tcp_) data += tcp_->readAll();
    if (data.isEmpty() || !onBytes) return;
    onBytes({reinterpret_cast<const std::uint8_t*>(data.constData()),
             static_cast<std::size_t>(data.size())});
}

}  // namespace mvr::cli
