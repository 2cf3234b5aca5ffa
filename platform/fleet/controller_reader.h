#pragma once
// Reading one controller once: the exporter's probes go through this small
// interface, so the way a controller is read (the link, the request driver)
// can change without touching the probe scheduling or the HTTP side.
#include <QObject>
#include <functional>
#include <limits>
#include <string>

#include "core/fleet/plant_reading.h"

namespace mvr::fleet {

// Why a read failed, as the exporter's failure counter labels it.
enum class ReadFailure { None, Link, NoReply, BadReply, Refused, Timeout };
const char* ReadFailureLabel(ReadFailure f);

struct ReadOutcome {
    ReadFailure failure = ReadFailure::None;
    std::string error;  // one line, for the exporter's log
    PlantReading reading;
    bool ok() const { return failure == ReadFailure::None; }
};

class ControllerReader : public QObject {
public:
    using Done = std::function<void(ReadOutcome)>;
    ~ControllerReader() override = default;
    // Reads the controller within budgetMs; `done` runs exactly once, on the
    // event loop, after start() has returned.
    virtual void start(int budgetMs, Done done) = 0;
    // Called by the host when the read asked for it (resends, the budget);
    // a reader that keeps its own timers ignores it.
    virtual void tick() {}
    // Milliseconds until the read next needs tick(), as far as it knows now
    // (it may be called sooner); kNoTick: never.
    virtual int msUntilTick() const { return kNoTick; }
    static constexpr int kNoTick = std::numeric_limits<int>::max();
};

}  // namespace mvr::fleet
