#include "platform/serial_link.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>

namespace mvr::platform {

SerialLink::SerialLink(QObject* parent)
    : QObject(parent), txHold_(new QTimer(this)), rxHold_(new QTimer(this)) {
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
    setDevice("ttyS0");
}

SerialLink::~SerialLink() {
    if (port_) port_->close();
}

SerialDevice* SerialLink::port() {
    if (port_) return port_.get();
    const DeviceLibrary* library = devices();
    if (!library) return nullptr;
    port_ = library->newSerialDevice({
        .readyRead = [this] { onReadyRead(); },
        .errorOccurred = [this](SerialError e) { onError(e); },
        // Lit while bytes leave, and kLampHoldMs after the last.
        .bytesWritten = [this] { light(txHold_, true); },
    });
    port_->setObjectName("ComPort11");
    port_->setPortName(device_);
    return port_.get();
}

QList<SerialPortEntry> SerialLink::findPorts() {
    close();
    const DeviceLibrary* library = devices();
    return library ? library->openableSerialPorts() : QList<SerialPortEntry>{};
}

void SerialLink::setDevice(const QString& pathOrName) {
    device_ = pathOrName.trimmed();
    if (port_) port_->setPortName(device_);
}

QString SerialLink::displayName() const { return device_; }

bool SerialLink::open() {
    if (isOpen()) return true;
    error_.clear();
    QString problem;
    if (!devices(&problem)) {
        error_ = describeSerialOpenError(device_, SerialError::Other, problem);
        return false;
    }
    SerialDevice* p = port();
    p->setPortName(device_);
    if (!p->open(kBaudRate)) {
        error_ = describeSerialOpenError(device_, p->error(), p->errorString());
        p->clearError();
        return false;
    }
    reopenPath_ = stableDevicePath(device_.startsWith('/') ? device_ : "/dev/" + device_);
    // Some drivers only take the line settings once the port is open.
    p->setLine(kBaudRate);
    return true;
}

void SerialLink::close() {
    if (isOpen()) port_->close();
}

bool SerialLink::isOpen() const { return port_ && port_->isOpen(); }

void SerialLink::write(const QByteArray& bytes) {
    if (!isOpen() || bytes.isEmpty()) return;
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

void SerialLink::onError(SerialError error) {
    if (error == SerialError::None || !isOpen()) return;
    if (error == SerialError::Resource || error == SerialError::Permission ||
        error == SerialError::DeviceNotFound) {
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

QString describeSerialOpenError(const QString& device, SerialError error,
                                const QString& systemText) {
    QString text = QStringLiteral("Cannot open the serial port %1: %2").arg(device, systemText);
    if (error == SerialError::Permission) {
        const QString path = device.startsWith('/') ? device : "/dev/" + device;
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            text += QStringLiteral(
                ".\nPermission denied: your user may not use serial ports. Add it to the "
                "'dialout' group (sudo usermod -aG dialout $USER) and log in again.");
        } else {
            text += QStringLiteral(".\nThe port is in use by another program.");
        }
    } else if (error == SerialError::DeviceNotFound) {
        text += QStringLiteral(".\nCheck the device path and that the adapter is plugged in.");
    }
    return text;
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_serial_link.cpp"
