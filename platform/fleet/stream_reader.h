#pragma once
// A serial or TCP controller read with the command line's request driver and
// status job: one request in flight, resent after its time-out, bounded by
// retries and by the probe's budget.  The reader has no timers of its own:
// the probe host ticks every running read (resends and the budget), so that
// a probe costs no timer set up and torn down.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <array>
#include <memory>
#include <optional>

#include "core/cli/jobs.h"
#include "core/device/device_snapshot.h"
#include "core/fleet/probe_target.h"
#include "core/link/frame_sink.h"
#include "core/link/request_driver.h"
#include "platform/fleet/controller_reader.h"
#include "platform/fleet/tcp_probe_socket.h"
#include "platform/link_host.h"

namespace mvr::fleet {

struct StreamTimings {
    int requestTimeoutMs = 1000;
    int retries = 3;
    int connectTimeoutMs = 3000;  // the probe's budget bounds it too
};

// The controller's records that change only when an engineer edits them
// (system information, dry-contact names, network identity), kept from an
// earlier full read so that most probes ask only for the two register blocks
// and the rectifiers.
struct ControllerRecords {
    device::SystemInfo systemInfo{};
    std::array<device::DryContactRecord, device::DeviceSnapshot::kDryContactSlots> dryContacts{};
    device::NetworkIdentity identity;
    SnapshotParts parts;
};

// The open wire of one target: a serial port on the platform's link host
// (the same link and receive path as the tools), or a TCP connection on a
// plain socket of the event loop.  Kept between probes only when the operator
// asked for it; by default each probe opens and closes its own.
class StreamLink final : public QObject, public link::FrameSink {
public:
    // connectTimeoutMs: a connect that takes longer fails.
    explicit StreamLink(ProbeTarget target, int connectTimeoutMs = 3000);
    ~StreamLink() override;
    StreamLink(const StreamLink&) = delete;
    StreamLink& operator=(const StreamLink&) = delete;

    const ProbeTarget& target() const { return target_; }
    bool isOpen() const;
    // Starts opening; onOpened or onFailed follows, possibly from inside this
    // call (at once when already open).
    void open();
    void close();
    // Called while a probe runs: a connect past its time-out fails.
    void tick();
    // Milliseconds until a connect under way runs out; -1 when none is.
    int msUntilConnectTimeout() const { return tcp_ ? tcp_->msUntilTimeout() : -1; }
    void writeFrame(std::span<const std::uint8_t> bytes) override;
    std::function<void(std::span<const std::uint8_t>)> onBytes;
    std::function<void()> onOpened;
    std::function<void(const QString& message)> onFailed;

private:
    void failed(const QString& message);

    ProbeTarget target_;
    int connectTimeoutMs_;
    std::unique_ptr<platform::LinkHost> serial_;  // serial targets
    std::unique_ptr<TcpProbeSocket> tcp_;         // TCP targets
    bool open_ = false;
};

class StreamReader final : public ControllerReader {
public:
    // link: an open link to reuse, or null to open a new one.  records: known
    // records (only the blocks and rectifiers are read), or null for a full read.
    StreamReader(ProbeTarget target, StreamTimings timings, std::unique_ptr<StreamLink> link = {},
                 std::optional<ControllerRecords> records = {});
    ~StreamReader() override;
    // A reader whose read has ended, made ready for another (the host keeps a
    // few rather than making one per probe); the arguments as the constructor's.
    void reset(ProbeTarget target, std::unique_ptr<StreamLink> link = {},
               std::optional<ControllerRecords> records = {});
    void start(int budgetMs, Done done) override;
    void tick() override;
    int msUntilTick() const override;
    // The link after the read, for a caller that keeps it open; null once taken.
    std::unique_ptr<StreamLink> takeLink();
    // After a successful full read: its records, for the next probes.
    std::optional<ControllerRecords> readRecords() const;

private:
    void begin();
    void check();
    // The link's callbacks no longer lead here.
    void detach();
    void finish(ReadFailure failure, std::string error);
    void complete(ReadOutcome out);

    ProbeTarget target_;
    StreamTimings timings_;
    std::unique_ptr<StreamLink> link_;
    std::optional<ControllerRecords> known_;
    SnapshotParts parts_;
    bool succeeded_ = false;
    device::DeviceSnapshot snapshot_;
    // The driver writes through here: the time of each request is what the
    // next tick waits for (its resend).
    struct Sink final : link::FrameSink {
        StreamReader* reader;
        explicit Sink(StreamReader* r) : reader(r) {}
        void writeFrame(std::span<const std::uint8_t> bytes) override;
    } sink_{this};
    qint64 lastSendMs_ = 0;
    std::optional<link::RequestDriver> driver_;
    std::optional<cli::StatusJob> job_;
    QElapsedTimer clock_;
    QDeadlineTimer deadline_;
    Done done_;
    bool finished_ = false;
    bool starting_ = false;  // inside start(): the outcome waits for the next turn
};

}  // namespace mvr::fleet
