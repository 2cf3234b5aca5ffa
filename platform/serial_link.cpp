#include "platform/serial_link.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>
#include <cerrno>

namespace mvr::platform {

SerialLink::SerialLink(QObject* parent)
    : QObject(parent),
      port_(new QSerialPort(this)),
      txHold_(new QTimer(this)),
      rxHold_(new QTimer(this)) {
    port_->setObjectName("ComPort11");
    for (QTimer* t : {txHold_, rxHold_}) {
        t->setSingleShot(true);
        t->setInterval(kLampHoldMs);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(txHold_, &QTimer::timeout, this, [this] {
        txLit_ = false;
        emit txLamp(false);
    });
    connect(rxHold_, &QTimer::timeout, this, [this] {
        rxLit_ = false;
        emit rxLamp(false);
    });
    connect(port_, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, &SerialLink::onError);
    // Lit while bytes leave, and kLampHoldMs after the last.
    connect(port_, &QSerialPort::bytesWritten, this, [this] { light(txHold_, true); });
    setDevice("ttyS0");
}

SerialLink::~SerialLink() { port_->close(); }

QList<SerialPortEntry> SerialLink::findPorts() {
    close();
    QList<SerialPortEntry> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QSerialPort probe(info);
        // Qt opens ports exclusively: a port held elsewhere refuses.
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            found.push_back({info.portName(), info.systemLocation()});
        }
    }
    return found;
}

void SerialLink::setDevice(const QString& pathOrName) {
    device_ = pathOrName.trimmed();
    port_->setPortName(device_);
}

QString SerialLink::displayName() const { return device_; }

bool SerialLink::open() {
    if (port_->isOpen()) return true;
    error_.clear();
    port_->setPortName(device_);
    port_->setBaudRate(kBaudRate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = describeSerialOpenError(device_, port_->error(), port_->errorString());
        port_->clearError();
        return false;
    }
    reopenPath_ = stableDevicePath(device_.startsWith('/') ? device_ : "/dev/" + device_);
    // Some drivers only take the line settings once the port is open.
    port_->setBaudRate(kBaudRate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void SerialLink::close() {
    if (port_->isOpen()) port_->close();
}

bool SerialLink::isOpen() const { return port_->isOpen(); }

void SerialLink::write(const QByteArray& bytes) {
    if (!port_->isOpen() || bytes.isEmpty()) return;
    light(txHold_, true);
    qsizetype done = 0;
    // Straight to the descriptor (opened non-blocking) when nothing waits
    // before these bytes: QSerialPort would only write them on the next turn
    // of the event loop, and a reply-driven request waits for that turn.
    // What the driver does not take at once, and any error, is left to
    // QSerialPort, which queues the rest and reports a lost adapter.
    if (port_->bytesToWrite() == 0) {
        const ssize_t n = ::write(port_->handle(), bytes.constData(), size_t(bytes.size()));
        if (n > 0) done = qsizetype(n);
    }
    if (done < bytes.size()) port_->write(bytes.constData() + done, bytes.size() - done);
}

void SerialLink::onReadyRead() {
    if (!receiveEnabled_) {
        // Bytes before "접속 " (or on a port left open in TCP mode) are not ours.
        port_->close();
        return;
    }
    const QByteArray bytes = port_->readAll();
    if (bytes.isEmpty()) return;
    light(rxHold_, false);
    emit bytesReceived(bytes);
}

void SerialLink::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || !port_->isOpen()) return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::PermissionError ||
        error == QSerialPort::DeviceNotFoundError) {
        const QString reason =
            QStringLiteral("Serial port %1: %2").arg(device_, port_->errorString());
        port_->clearError();
        port_->close();
        emit portLost(reason);
    }
}

void SerialLink::light(QTimer* hold, bool tx) {
    bool& lit = tx ? txLit_ : rxLit_;
    if (!lit) {
        lit = true;
        if (tx) {
            emit txLamp(true);
        } else {
            emit rxLamp(true);
        }
    }
    hold->start();
}

QString stableDevicePath(const QString& device, const QString& byIdFolder) {
    const QFileInfo chosen(device);
    if (chosen.isSymLink()) return device;
    const QString target = chosen.canonicalFilePath();
    if (target.isEmpty()) return device;
    const QDir folder(byIdFolder);
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == target) return link.absoluteFilePath();
    }
    return device;
}

QString describeSerialOpenError(const QString& device, QSerialPort::SerialPortError error,
                                const QString& systemText) {
    QString text = QStringLiteral("Cannot open the serial port %1: %2").arg(device, systemText);
    if (error == QSerialPort::PermissionError) {
        const QString path = device.startsWith('/') ? device : "/dev/" + device;
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            text += QStringLiteral(
                ".\nPermission denied: your user may not use serial ports. Add it to the "
                "'dialout' group (sudo usermod -aG dialout $USER) and log in again.");
        } else {
            text += QStringLiteral(".\nThe port is in use by another program.");
        }
    } else if (error == QSerialPort::DeviceNotFoundError) {
        text += QStringLiteral(".\nCheck the device path and that the adapter is plugged in.");
    }
    return text;
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_serial_link.cpp"
