#pragma once
// The serial link to the controller (`ComPort11`): 115200 8N1, no flow control,
// received bytes delivered on the UI thread, and the TX/RX activity lamps.
// Nothing here blocks: a write goes to the (non-blocking) descriptor at once,
// and what the driver cannot take yet is queued by QSerialPort.
//
// The port itself (Qt Serial Port's) comes from the device library when it is
// first opened or the ports are listed.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/device_library.h"

class QTimer;

namespace mvr::platform {

class SerialLink final : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 kBaudRate = 115200;
    static constexpr int kLampHoldMs = 100;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // The ports that can be opened now: listed by the system and not held by
    // any program (a test open succeeds).  Our own port is closed first so
    // that a second search still finds it.
    QList<SerialPortEntry> findPorts();

    // Where the open port's adapter comes back after a replug: the by-id link
    // that points at it when there is one, else the path as chosen.
    QString reopenPath() const { return reopenPath_.isEmpty() ? device_ : reopenPath_; }

    // A device path ("/dev/ttyS0", a pseudo-terminal or its link) or a name
    // ("ttyS0").  Takes effect at the next open().
    void setDevice(const QString& pathOrName);
    QString device() const { return device_; }
    // What the status bar shows: the name as chosen.
    QString displayName() const;

    // On failure errorText() holds the system's reason (with a hint when the
    // user lacks permission).
    bool open();
    void close();
    bool isOpen() const;
    QString errorText() const { return error_; }

    // `SerialReceiveEnabled`: while clear, arriving bytes close the port.
    void setReceiveEnabled(bool on) { receiveEnabled_ = on; }
    bool receiveEnabled() const { return receiveEnabled_; }

    // Writes the bytes now, queueing what the driver cannot take yet;
    // dropped when the port is not open.
    void write(const QByteArray& bytes);

    // The port, made if it is not yet; null without the device library.
    SerialDevice* port();

signals:
    void bytesReceived(const QByteArray& bytes);
    void txLamp(bool lit);
    void rxLamp(bool lit);
    // The open port failed (unplugged adapter, I/O error); it has been closed.
    void portLost(const QString& reason);

private:
    void onReadyRead();
    void onError(SerialError error);
    void light(QTimer* hold, bool tx);

    std::unique_ptr<SerialDevice> port_;
    QTimer* txHold_;
    QTimer* rxHold_;
    QString device_;
    QString reopenPath_;
    QString error_;
    bool receiveEnabled_ = false;
    bool txLit_ = false;
    bool rxLit_ = false;
};

inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// The link in `byIdFolder` that points at `device`, or `device` itself when it
// has none or already is a link (a by-id name, the simulator's link).
QString stableDevicePath(const QString& device, const QString& byIdFolder = kSerialByIdFolder);

// The system's open error in the engineer's terms.
QString describeSerialOpenError(const QString& device, SerialError error,
                                const QString& systemText);

}  // namespace mvr::platform
