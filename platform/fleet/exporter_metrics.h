#pragma once
// The exporter's own metrics, served on /metrics: probes by result, failures
// by reason, probe durations, reads shared between concurrent probes.  The
// client library's families are thread-safe: the event loop updates them and
// the HTTP threads collect them.
#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <map>
#include <memory>
#include <string>

#include "platform/fleet/controller_reader.h"

namespace mvr::fleet {

class ExporterMetrics {
public:
    ExporterMetrics();
    void probeFinished(ReadFailure failure, double seconds);
    void probeShared() { shared_.Increment(); }
    void setInFlight(double n) { inFlight_.Set(n); }
    void badRequest() { badRequests_.Increment(); }
    std::string text() const;
    prometheus::Registry& registry() { return *registry_; }

private:
    std::shared_ptr<prometheus::Registry> registry_;
    prometheus::Family<prometheus::Counter>& probes_;
    prometheus::Family<prometheus::Counter>& failures_;
    // The series counted on every probe, found once.
    prometheus::Counter* succeeded_ = nullptr;
    prometheus::Counter* failed_ = nullptr;
    std::map<ReadFailure, prometheus::Counter*> byReason_;
    prometheus::Histogram& duration_;
    prometheus::Counter& shared_;
    prometheus::Gauge& inFlight_;
    prometheus::Counter& badRequests_;
};

}  // namespace mvr::fleet
