#pragma once
// All probes of the exporter on one event loop: each target read once at a
// time (concurrent probes of it wait for the same read), the connection
// closed after the read unless the operator keeps it open, the result turned
// into the text Prometheus scrapes.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fleet/probe_target.h"
#include "platform/fleet/controller_reader.h"
#include "platform/fleet/exporter_metrics.h"
#include "platform/fleet/stream_reader.h"
#include "platform/fleet/text_format.h"
#include "platform/fleet/udp_reader.h"

namespace mvr::fleet {

struct ProbeSettings {
    StreamTimings timings;
    bool keepOpen = false;  // keep serial/TCP links open between probes
    quint16 udpLocalPort = 1000;
    // How long the records of a full read stand in for the next probes'
    // (system information, dry-contact names, identity); 0: every probe reads them.
    int recordsRefreshMs = 600000;
};

struct ProbeResult {
    bool up = false;
    ReadFailure failure = ReadFailure::None;
    std::string error;
    double seconds = 0;
    std::string text;  // the exposition
};
using ProbeResultPtr = std::shared_ptr<const ProbeResult>;

class ProbeHost final : public QObject {
public:
    using Callback = std::function<void(ProbeResultPtr)>;
    ProbeHost(ProbeSettings settings, ExporterMetrics& metrics);
    ~ProbeHost() override;

    // On the event loop's thread.  `done` runs once, from the event loop.
    void probe(const ProbeTarget& target, int budgetMs, Callback done);
    // Ends every running read, answering its probes as failed (shutdown).
    void abortAll();
    int readsInFlight() const { return static_cast<int>(pending_.size()); }
    // Links held open between probes (keepOpen).
    int openLinks() const;
    // A target not probed for this long is forgotten (its link, records and page).
    static constexpr qint64 kTargetForgetMs = 15 * 60 * 1000;
    // A line per failed read, for the program's log.
    std::function<void(const std::string&)> onFailure;

private:
    // What is kept of a target between its probes, found with one lookup.
    struct KnownRecords {
        ControllerRecords records;
        QElapsedTimer age;
    };
    struct Target {
        // The target's link, made once (closed between probes unless keepOpen).
        std::unique_ptr<StreamLink> link;
        std::optional<KnownRecords> records;
        TextFormatCache page;
        QElapsedTimer lastUse;
        bool reading = false;
    };
    struct Pending {
        ProbeTarget target;
        Target* state = nullptr;  // element of targets_: stays where it is
        std::unique_ptr<ControllerReader> reader;
        std::vector<Callback> waiters;
        QElapsedTimer started;
    };
    void finished(const std::string& key, ReadOutcome outcome);
    std::unique_ptr<ControllerReader> makeReader(const ProbeTarget& target, Target& state);
    void onTick();
    void forgetIdleTargets();

    ProbeSettings settings_;
    ExporterMetrics& metrics_;
    UdpPort udp_;
    // Running reads: as many as probes overlap, a handful.
    std::map<std::string, Pending> pending_;
    std::unordered_map<std::string, Target> targets_;
    QElapsedTimer sweepClock_;
    // One timer for every running read, set for the first moment one of them
    // needs a tick (a resend, its budget, a connect's time-out): a read that
    // is answered in a few milliseconds never wakes the loop for it.
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 tickAt_ = 0;  // on clock_, while tick_ is active
    // Arms the tick for `ms` from now unless it fires sooner already.
    void tickIn(int ms);
    // Depth of finished() calls: readers are put away only outside them.
    int finishing_ = 0;
    // Readers whose read ended, put away on the next tick or probe (never from
    // inside their own callbacks).
    std::vector<std::unique_ptr<ControllerReader>> retired_;
    // A few serial/TCP readers kept for the next probes, of any target.
    static constexpr std::size_t kSpareReaders = 16;
    std::vector<std::unique_ptr<StreamReader>> spareReaders_;
    // The families of the probe being answered, written over by the next one
    // (their strings keep their storage from probe to probe).
    std::vector<MetricFamilyData> families_;
    void retire();
};

}  // namespace mvr::fleet
