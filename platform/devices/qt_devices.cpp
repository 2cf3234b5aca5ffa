// libmvr2700-devices: Qt Network's and Qt Serial Port's objects behind the
// interfaces of platform/device_library.h.  No logic of the links here.
#include <fcntl.h>
#include <unistd.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <QUdpSocket>
#include <cerrno>
#include <cstring>

#include "platform/device_library.h"

namespace mvr::platform {

namespace {

// Owns one QTcpSocket and turns its signals into the callbacks of TcpSocketEvents. The calls pass
// straight through, so the order of use is Qt's own.
class QtTcpSocket final : public TcpSocket {
public:
    // The socket is also the context object of its own connections, so they end with it at the
    // latest. The lambdas hold a raw this, so the object must stay where it was built.
    explicit QtTcpSocket(TcpSocketEvents events) : events_(std::move(events)) {
        QObject::connect(&socket_, &QIODevice::readyRead, &socket_,
                         [this] { events_.readyRead(); });
        QObject::connect(&socket_, &QAbstractSocket::stateChanged, &socket_,
                         [this](QAbstractSocket::SocketState s) {
                             // The plain cast works because the static_assert after the class ties
                             // the two enums together number by number.
                             events_.stateChanged(static_cast<TcpSocketState>(s));
                         });
        QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_,
                         [this] { events_.errorOccurred(); });
    }
    ~QtTcpSocket() override {
        // Nothing is reported from here on: the link is going.
        QObject::disconnect(&socket_, nullptr, nullptr, nullptr);
        // abort() on a live connection changes the state and would emit stateChanged. With the
        // connections already cut, the owner is not called back while it is being torn down.
        socket_.abort();
    }
    void setObjectName(const QString& name) override { socket_.setObjectName(name); }
    void connectToHost(const QString& host, quint16 port) override {
        // Returns at once; progress and failure arrive through stateChanged and errorOccurred. The
        // protocol argument limits a host name to its IPv4 addresses.
        socket_.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    }
    void abort() override { socket_.abort(); }
    TcpSocketState state() const override { return static_cast<TcpSocketState>(socket_.state()); }
    // Qt gives -1 while there is no native socket.
    int descriptor() const override { return static_cast<int>(socket_.socketDescriptor()); }
    qint64 bytesToWrite() const override { return socket_.bytesToWrite(); }
    qint64 bytesAvailable() const override { return socket_.bytesAvailable(); }
    void write(const char* data, qint64 size) override {
        socket_.write(data, size);
        // Without this the bytes wait for a writability poll on the next turn.
        socket_.flush();
    }
    QByteArray readAll() override { return socket_.readAll(); }
    QString errorString() const override { return socket_.errorString(); }
    // Switches off Nagle's algorithm, so small frames are not held back to be merged. Qt ignores
    // the option while no native socket exists, so this belongs after the connection is up.
    void setLowDelay() override { socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1); }

private:
    // Declared before the socket so that it is destroyed after it: the callbacks outlive whatever
    // could call them.
    TcpSocketEvents events_;
    QTcpSocket socket_;
};

// Stops the build if either enum is renumbered; otherwise the casts in QtTcpSocket would silently
// report wrong states.
static_assert(int(TcpSocketState::Unconnected) == QAbstractSocket::UnconnectedState &&
              int(TcpSocketState::HostLookup) == QAbstractSocket::HostLookupState &&
              int(TcpSocketState::Connecting) == QAbstractSocket::ConnectingState &&
              int(TcpSocketState::Connected) == QAbstractSocket::ConnectedState &&
              int(TcpSocketState::Bound) == QAbstractSocket::BoundState &&
              int(TcpSocketState::Listening) == QAbstractSocket::ListeningState &&
              int(TcpSocketState::Closing) == QAbstractSocket::ClosingState);

// Codes without a counterpart, such as a read, write or timeout error, become Other. Qt also emits
// its error signal with NoError when an error is cleared, so a callback can receive None and must
// not take it for a failure.
SerialError serialError(QSerialPort::SerialPortError e) {
    switch (e) {
        case QSerialPort::NoError:
            return SerialError::None;
        case QSerialPort::DeviceNotFoundError:
            return SerialError::DeviceNotFound;
        case QSerialPort::PermissionError:
            return SerialError::Permission;
        case QSerialPort::ResourceError:
            return SerialError::Resource;
        default:
            return SerialError::Other;
    }
}

// The serial counterpart of QtTcpSocket, with the same member order and the same teardown:
// callbacks cut first, then the port closed.
class QtSerialDevice final : public SerialDevice {
public:
    explicit QtSerialDevice(SerialEvents events) : events_(std::move(events)) {
        QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { events_.readyRead(); });
        QObject::connect(
            &port_, &QSerialPort::errorOccurred, &port_,
            [this](QSerialPort::SerialPortError e) { events_.errorOccurred(serialError(e)); });
        QObject::connect(&port_, &QSerialPort::bytesWritten, &port_,
                         [this] { events_.bytesWritten(); });
    }
    ~QtSerialDevice() override {
        QObject::disconnect(&port_, nullptr, nullptr, nullptr);
        port_.close();
    }
    void setObjectName(const QString& name) override { port_.setObjectName(name); }
    void setPortName(const QString& name) override { port_.setPortName(name); }
    bool open(qint32 baudRate) override {
        // QSerialPort keeps settings made while it is closed and applies them on opening, so the
        // line is right from the first byte.
        setLine(baudRate);
        return port_.open(QIODevice::ReadWrite);
    }
    // Eight data bits, no parity and one stop bit. With the start bit a byte takes ten bits on the
    // wire, so 9600 baud carries at most 960 bytes a second. On an open port the settings take
    // effect at once.
    void setLine(qint32 baudRate) override {
        port_.setBaudRate(baudRate);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
    }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    int handle() const override { return port_.handle(); }
    qint64 bytesToWrite() const override { return port_.bytesToWrite(); }
    // Only queues the bytes: they leave once the event loop runs, and bytesWritten then reports
    // progress. bytesToWrite() tells what is still waiting.
    void write(const char* data, qint64 size) override { port_.write(data, size); }
    QByteArray readAll() override { return port_.readAll(); }
    // Qt keeps the last error until clearError(), so an old one can still be read here after later
    // calls succeed.
    SerialError error() const override { return serialError(port_.error()); }
    QString errorString() const override { return port_.errorString(); }
    void clearError() override { port_.clearError(); }
    qint32 baudRate() const override { return port_.baudRate(); }
    bool flowControlled() const override {
        return port_.flowControl() != QSerialPort::NoFlowControl;
    }

private:
    SerialEvents events_;
    QSerialPort port_;
};

// Holds no state, so one constant instance serves all callers. The sockets and devices it makes
// belong to the caller.
class QtDevices final : public DeviceLibrary {
public:
    std::unique_ptr<TcpSocket> newTcpSocket(TcpSocketEvents events) const override {
        return std::make_unique<QtTcpSocket>(std::move(events));
    }
    std::unique_ptr<SerialDevice> newSerialDevice(SerialEvents events) const override {
        return std::make_unique<QtSerialDevice>(std::move(events));
    }
    // Opens each port for a moment to test it, so the list holds for the time of the call only. A
    // port the user has no permission for is left out too.
    QList<SerialPortEntry> openableSerialPorts() const override {
        QList<SerialPortEntry> found;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            QSerialPort probe(info);
            // Qt opens ports exclusively: a port held elsewhere refuses.
            if (probe.open(QIODevice::ReadWrite)) {
                probe.close();
                // On Linux these are for example "ttyUSB0" and "/dev/ttyUSB0".
                found.push_back({info.portName(), info.systemLocation()});
            }
        }
        return found;
    }
    bool parseIpv4(const QString& text, quint32* address) const override {
        QHostAddress a;
        // setAddress() takes numeric addresses only and looks up no names. "::1" parses but fails
        // the protocol check, and on failure *address is left untouched.
        if (!a.setAddress(text.trimmed()) || a.protocol() != QAbstractSocket::IPv4Protocol)
            return false;
        *address = a.toIPv4Address();
        return true;
    }
    // On success the caller gets a non-blocking descriptor that it must close itself. On failure
    // error holds the text, and bindRefused is set only if the bind itself failed, which tells a
    // busy or forbidden port from a bad address.
    UdpBinding bindUdp(const QString& localAddress, quint16 port) const override {
        UdpBinding b;
        // Blank text keeps this value, which binds on all IPv4 interfaces.
        QHostAddress local(QHostAddress::AnyIPv4);
        if (!localAddress.trimmed().isEmpty() && !local.setAddress(localAddress.trimmed())) {
            b.error = QStringLiteral("'%1' is not an address").arg(localAddress);
            return b;
        }
        // The controller speaks IPv4 only: an IPv6 socket could never reach it.
        if (local.protocol() != QAbstractSocket::IPv4Protocol) {
            b.error = QStringLiteral("'%1' is not an IPv4 address").arg(localAddress);
            return b;
        }
        QUdpSocket socket;
        // The controller is reached directly: asking for the system's proxy would
        // start the proxy resolver (a thread and its configuration) for nothing.
        socket.setProxy(QNetworkProxy::NoProxy);
        if (!socket.bind(local, port)) {
            b.error = socket.errorString();
            b.bindRefused = true;
            // Typical for a port below 1024 without the privilege for it.
            b.accessDenied = socket.error() == QAbstractSocket::SocketAccessError;
            return b;
        }
        // The bound socket under a descriptor of its own; Qt's object lets go of its copy.
        const int fd = ::fcntl(int(socket.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            b.error = QString::fromLocal8Bit(std::strerror(errno));
            return b;
        }
        // Read before close(), which resets it. For a requested port 0 this is the one the system
        // picked.
        b.port = socket.localPort();
        // The duplicate refers to the same open socket, so the binding survives this close.
        socket.close();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        b.fd = fd;
        return b;
    }
    QStringList localIpv4Addresses() const override {
        QStringList own, loopback;
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
            (a.isLoopback() ? loopback : own).append(a.toString());
        }
        return own + loopback;
    }
};

}  // namespace

}  // namespace mvr::platform

// C linkage keeps the name unmangled and the attribute exports it even from a build with hidden
// symbols, so it can be looked up by this plain name.
extern "C" __attribute__((visibility("default"))) const mvr::platform::DeviceLibrary*
mvr2700_devices() {
    // Built on the first call and kept from then on. The caller must not delete it.
    static const mvr::platform::QtDevices devices;
    return &devices;
}
