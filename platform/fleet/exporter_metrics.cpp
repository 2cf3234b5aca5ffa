/*
 * Registers the exporter's metrics in one registry, counts each finished probe and renders the
 * whole registry as Prometheus text. The constructor creates the series once and keeps references
 * or pointers to them, so later updates need no lookup by label. The registry owns what these
 * point to, so it has to live as long as they are used.
 */
#include "platform/fleet/exporter_metrics.h"

#include <prometheus/text_serializer.h>

#include <sstream>

#include "core/version.h"

namespace mvr::fleet {

// The families are built on registry_, so it must stay the first member declared: members are
// initialised in declaration order, whatever the order written here. The histogram bounds are
// upper limits in seconds; a read longer than 30 falls in the implicit +Inf bucket.
ExporterMetrics::ExporterMetrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      probes_(prometheus::BuildCounter()
                  .Name("mvr2700_exporter_probes_total")
                  .Help("Probes answered, by result.")
                  .Register(*registry_)),
      failures_(prometheus::BuildCounter()
                    .Name("mvr2700_exporter_probe_failures_total")
                    .Help("Failed probes, by reason.")
                    .Register(*registry_)),
      duration_(prometheus::BuildHistogram()
                    .Name("mvr2700_exporter_probe_duration_seconds")
                    .Help("Time one read of a controller took.")
                    .Register(*registry_)
                    .Add({}, prometheus::Histogram::BucketBoundaries{0.01, 0.025, 0.05, 0.1, 0.25,
                                                                     0.5, 1, 2.5, 5, 10, 30})),
      shared_(prometheus::BuildCounter()
                  .Name("mvr2700_exporter_shared_probes_total")
                  .Help("Probes answered by a read of the same target already running.")
                  .Register(*registry_)
                  .Add({})),
      inFlight_(prometheus::BuildGauge()
                    .Name("mvr2700_exporter_reads_in_flight")
                    .Help("Controller reads running now.")
                    .Register(*registry_)
                    .Add({})),
      badRequests_(prometheus::BuildCounter()
                       .Name("mvr2700_exporter_bad_requests_total")
                       .Help("Probe requests refused for a missing or malformed target.")
                       .Register(*registry_)
                       .Add({})) {
    // The version travels in the label and the value stays 1, so no pointer to this gauge is kept.
    prometheus::BuildGauge()
        .Name("mvr2700_exporter_build_info")
        .Help("The exporter's version, always 1.")
        .Register(*registry_)
        .Add({{"version", kToolsVersion}})
        .Set(1);
    // Present from the start, so rate() has a first point.
    succeeded_ = &probes_.Add({{"result", "success"}});
    failed_ = &probes_.Add({{"result", "failure"}});
    // None is left out because it is not a failure. A new ReadFailure value must be added here, or
    // its probes count as failed without a reason.
    for (ReadFailure f : {ReadFailure::Link, ReadFailure::NoReply, ReadFailure::BadReply,
                          ReadFailure::Refused, ReadFailure::Timeout})
        byReason_[f] = &failures_.Add({{"reason", ReadFailureLabel(f)}});
}

// Successes and failures both enter the duration histogram. A Timeout after 10 seconds, for
// example, adds one observation, one to the failure result and one to its reason.
void ExporterMetrics::probeFinished(ReadFailure failure, double seconds) {
    duration_.Observe(seconds);
    if (failure == ReadFailure::None) {
        succeeded_->Increment();
        return;
    }
    failed_->Increment();
    // find() rather than operator[], which would insert a null pointer for an unlisted reason and
    // also change the map.
    if (auto it = byReason_.find(failure); it != byReason_.end()) it->second->Increment();
}

// Collects a snapshot of the registry on each call; the /metrics handler sends the string as it
// is.
std::string ExporterMetrics::text() const {
    std::ostringstream out;
    prometheus::TextSerializer().Serialize(out, registry_->Collect());
    return out.str();
}

}  // namespace mvr::fleet
