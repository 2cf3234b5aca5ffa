#pragma once
// What the links need of Qt Network and Qt Serial Port (a TCP socket, a serial
// port, binding a UDP socket, reading addresses and the PC's own ones) sits in
// a library of its own, libmvr2700-devices, that a program opens when a link
// first needs it: a window starts without loading those libraries and the
// dozen behind them (Kerberos, libproxy, libudev: some milliseconds of every
// start), and pays for them once, at its first connect.
//
// The links (tcp_link, serial_link, udp_link) hold all the logic; the library
// only wraps Qt's objects.  It is found beside the program as
// ../lib/mvr2700/libmvr2700-devices.so, in the build tree as where installed.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace mvr::platform {

// A port found by the port search: what the list shows and what is opened.
struct SerialPortEntry {
    QString name;        // "ttyUSB0"
    QString devicePath;  // "/dev/ttyUSB0"
};

// As QAbstractSocket's states.
enum class TcpSocketState {
    Unconnected = 0,
    HostLookup = 1,
    Connecting = 2,
    Connected = 3,
    Bound = 4,
    Listening = 5,
    Closing = 6
};

struct TcpSocketEvents {
    std::function<void()> readyRead;
    std::function<void(TcpSocketState)> stateChanged;
    std::function<void()> errorOccurred;  // errorString() says what
};

// A QTcpSocket that connects over IPv4.
class TcpSocket {
public:
    virtual ~TcpSocket() = default;
    virtual void setObjectName(const QString& name) = 0;
    virtual void connectToHost(const QString& host, quint16 port) = 0;
    virtual void abort() = 0;
    virtual TcpSocketState state() const = 0;
    virtual int descriptor() const = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Queued by the socket and flushed at once.
    virtual void write(const char* data, qint64 size) = 0;
    virtual QByteArray readAll() = 0;
    virtual QString errorString() const = 0;
    virtual void setLowDelay() = 0;
};

// As QSerialPort's errors, as far as the serial link tells them apart.
enum class SerialError { None, DeviceNotFound, Permission, Resource, Other };

struct SerialEvents {
    std::function<void()> readyRead;
    std::function<void(SerialError)> errorOccurred;
    std::function<void()> bytesWritten;
};

// A QSerialPort.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    virtual void setObjectName(const QString& name) = 0;
    virtual void setPortName(const QString& name) = 0;
    // Read and write, at the given baud rate, 8N1, no flow control.
    virtual bool open(qint32 baudRate) = 0;
    // The line settings again: some drivers take them only once the port is open.
    virtual void setLine(qint32 baudRate) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual int handle() const = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual void write(const char* data, qint64 size) = 0;
    virtual QByteArray readAll() = 0;
    virtual SerialError error() const = 0;
    virtual QString errorString() const = 0;
    virtual void clearError() = 0;
    virtual qint32 baudRate() const = 0;
    virtual bool flowControlled() const = 0;
};

// A bound UDP socket, handed over as a descriptor of its own.
struct UdpBinding {
    int fd = -1;  // -1: not bound, error says why
    quint16 port = 0;
    QString error;
    bool bindRefused = false;   // the address was good, the system refused the bind
    bool accessDenied = false;  // ... for want of rights
};

class DeviceLibrary {
public:
    virtual ~DeviceLibrary() = default;
    virtual std::unique_ptr<TcpSocket> newTcpSocket(TcpSocketEvents events) const = 0;
    virtual std::unique_ptr<SerialDevice> newSerialDevice(SerialEvents events) const = 0;
    // The ports the system lists that this process can open now.
    virtual QList<SerialPortEntry> openableSerialPorts() const = 0;
    // An IPv4 address as QHostAddress reads one; false for anything else.
    virtual bool parseIpv4(const QString& text, quint32* address) const = 0;
    // Bound to localAddress (any when empty) and port (any when 0).
    virtual UdpBinding bindUdp(const QString& localAddress, quint16 port) const = 0;
    // The PC's IPv4 addresses, its own before loopback ones.
    virtual QStringList localIpv4Addresses() const = 0;
};

// The library, opened on the first call; null when it cannot be, with the
// reason in *problem (the same on every call).
const DeviceLibrary* devices(QString* problem = nullptr);

}  // namespace mvr::platform

// The library's one entry point.
extern "C" const mvr::platform::DeviceLibrary* mvr2700_devices();
