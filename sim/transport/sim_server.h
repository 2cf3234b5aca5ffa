#pragma once
// The simulator as a Qt object: one ControllerModel served on TCP, a serial
// pseudo-terminal and UDP at once, with the model's clock following real time.
// Usable in-process by Qt tests as well as by the mvr2700-sim program.
//
// The UDP port answers on a thread of its own (blocked in its receive, as a
// controller's network stack would be); TCP, serial and the model's clock run
// on the event loop.  The model is behind one lock that all of them take:
// outside the server, use withModel() while the UDP port is open.
//
//   mvr::sim::ServerOptions o;
//   o.tcpPort = 0;                       // any free port
//   mvr::sim::SimServer server(o);
//   QString error;
//   if (!server.start(&error)) ...;
//   connectTo(QHostAddress::LocalHost, server.tcpPort());
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "sim/model/controller_model.h"
#include "sim/transport/faults.h"

namespace mvr::sim {

class TcpTransport;
class PtyTransport;
class UdpTransport;

struct ServerOptions {
    ModelOptions model;
    FaultOptions faults;
    bool tcp = true;
    QHostAddress tcpAddress = QHostAddress::LocalHost;
    quint16 tcpPort = 5020;
    bool udp = false;
    QHostAddress udpAddress = QHostAddress::LocalHost;
    quint16 udpPort = 8192;
    bool serial = false;
    QString serialLink;           // a symlink made to the pseudo-terminal, removed at the end
    int paceBaud = 0;             // serial output paced as at this rate; 0: as fast as possible
    bool paceHalfDuplex = false;  // with paceBaud: requests paced too, one direction at a time
    bool trace = false;           // one line per request received
    double timeScale = 1.0;       // simulated seconds per real second
    QString firmwareOut;          // each image received is written here (tests compare it)
};

class SimServer final : public QObject {
    Q_OBJECT
public:
    explicit SimServer(ServerOptions options, QObject* parent = nullptr);
    ~SimServer() override;
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Opens every transport asked for; on failure says why and opens none.
    bool start(QString* error);

    quint16 tcpPort() const;
    quint16 udpPort() const;
    QString serialPath() const;

    // The model under the server's lock: f(ControllerModel&).
    template <class F>
    decltype(auto) withModel(F&& f) {
        std::lock_guard lock(modelMutex_);
        return std::forward<F>(f)(model_);
    }
    // Without the lock: only where no UDP port is open (or before start()).
    ControllerModel& model() { return model_; }
    void setTcpConnected(bool connected);
    Faults& faults() { return faults_; }
    const ServerOptions& options() const { return options_; }

    // Transports call these for every request they cut out, from any thread
    // (they take the lock).  nullopt: the controller has fallen silent
    // (--stop-after); an empty reply: nothing to say.
    std::optional<Bytes> serveFrame(std::span<const std::uint8_t> frame, Channel channel);
    std::optional<Bytes> serveDatagram(std::span<const std::uint8_t> datagram);
    void emitLine(const QString& text) { emit line(text); }

signals:
    // Trace lines and reports ("firmware: ...") for standard output.  Emitted
    // on the thread that served the request (the UDP port's own for UDP), before
    // its reply leaves.
    void line(const QString& text);

private:
    void tick();
    void passNotices(const std::vector<std::string>& notices, const Bytes& image);
    template <class Handle>
    std::optional<Bytes> serve(Handle&& handle);

    ServerOptions options_;
    std::mutex modelMutex_;
    ControllerModel model_;
    Faults faults_;
    QTimer clockTimer_;
    QElapsedTimer elapsed_;
    qint64 lastMs_ = 0;
    double carryMs_ = 0.0;
    std::unique_ptr<TcpTransport> tcp_;
    std::unique_ptr<PtyTransport> pty_;
    std::unique_ptr<UdpTransport> udp_;
};

}  // namespace mvr::sim
