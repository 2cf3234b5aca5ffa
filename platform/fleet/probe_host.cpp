/*
 * Runs reads of many targets on one event loop and turns each outcome into text for everyone who
 * asked. A request joins the read already running for its key or starts a reader, whose callback
 * leads to finished(): there the metrics are formatted, the link and records go back to the
 * target's entry, and the waiters are called. One shared timer drives the readers through
 * onTick(). An ended reader may still be on the call stack, so it waits in retired_ and is reused
 * or destroyed later. Nothing here takes a lock: calls belong on the loop's thread.
 */
#include "platform/fleet/probe_host.h"

#include <QTimer>
#include <algorithm>

#include "core/fleet/controller_metrics.h"
#include "platform/fleet/text_format.h"

namespace mvr::fleet {

ProbeHost::ProbeHost(ProbeSettings settings, ExporterMetrics& metrics)
    : settings_(settings), metrics_(metrics), udp_(settings.udpLocalPort) {
    sweepClock_.start();
    clock_.start();
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &ProbeHost::onTick);
}

// Moves stream readers to the spare list while it has room; clear() destroys the rest, UDP readers
// among them. release() comes before the spare list takes the pointer, so that it never has two
// owners.
void ProbeHost::retire() {
    for (auto& r : retired_) {
        auto* stream = dynamic_cast<StreamReader*>(r.get());
        if (!stream || spareReaders_.size() >= kSpareReaders) continue;
        r.release();
        spareReaders_.emplace_back(stream);
    }
    retired_.clear();
}

void ProbeHost::tickIn(int ms) {
    if (ms == ControllerReader::kNoTick) return;
    ms = std::max(ms, 1);
    const qint64 at = clock_.elapsed() + ms;
    // Example: a tick armed for 1000 on clock_ stays when a reader asks for 1200, while a request
    // for 500 restarts the timer earlier.
    if (tick_.isActive() && tickAt_ <= at) return;
    tickAt_ = at;
    tick_.start(ms);
}

void ProbeHost::onTick() {
    retire();
    // A tick may end reads (their callbacks leave pending_); the readers stay
    // alive in retired_ until the next event.
    std::vector<ControllerReader*> running;
    running.reserve(pending_.size());
    for (auto& [key, p] : pending_) running.push_back(p.reader.get());
    for (ControllerReader* r : running) r->tick();
    int next = ControllerReader::kNoTick;
    for (const auto& [key, p] : pending_) next = std::min(next, p.reader->msUntilTick());
    tickIn(next);
}

ProbeHost::~ProbeHost() { abortAll(); }

int ProbeHost::openLinks() const {
    int n = 0;
    for (const auto& [key, t] : targets_) n += t.link && t.link->isOpen() ? 1 : 0;
    return n;
}

std::unique_ptr<ControllerReader> ProbeHost::makeReader(const ProbeTarget& target, Target& state) {
    if (target.kind == TargetKind::Udp)
        return std::make_unique<UdpReader>(target, settings_.timings, udp_);
    // Records younger than recordsRefreshMs spare the reader a full read: at 600000, records 9
    // minutes old are used again, and records 11 minutes old are dropped and read anew.
    std::optional<ControllerRecords> known;
    if (state.records) {
        if (settings_.recordsRefreshMs > 0 &&
            !state.records->age.hasExpired(settings_.recordsRefreshMs))
            known = state.records->records;
        else
            state.records.reset();
    }
    if (!spareReaders_.empty()) {
        std::unique_ptr<StreamReader> reader = std::move(spareReaders_.back());
        spareReaders_.pop_back();
        reader->reset(target, std::move(state.link), std::move(known));
        return reader;
    }
    return std::make_unique<StreamReader>(target, settings_.timings, std::move(state.link),
                                          std::move(known));
}

void ProbeHost::probe(const ProbeTarget& target, int budgetMs, Callback done) {
    std::string key = target.key();
    // A joiner gets the result of the running read under the first caller's budget; its own
    // budgetMs is not used.
    if (auto it = pending_.find(key); it != pending_.end()) {
        it->second.waiters.push_back(std::move(done));
        metrics_.probeShared();
        return;
    }
    // A waiter called from finished() may probe again while the ended reader is still on the
    // stack, so retired_ must not be emptied then.
    if (finishing_ == 0) retire();
    Target& state = targets_[key];
    state.lastUse.start();
    state.reading = true;
    Pending& p = pending_[key];
    p.target = target;
    p.state = &state;
    p.waiters.push_back(std::move(done));
    p.started.start();
    p.reader = makeReader(target, state);
    metrics_.setInFlight(static_cast<double>(pending_.size()));
    ControllerReader* reader = p.reader.get();
    reader->start(budgetMs, [this, key = std::move(key)](ReadOutcome outcome) {
        finished(key, std::move(outcome));
    });
    tickIn(reader->msUntilTick());
}

void ProbeHost::finished(const std::string& key, ReadOutcome outcome) {
    auto it = pending_.find(key);
    if (it == pending_.end()) return;
    ++finishing_;
    // Taken out of pending_ before the waiters run, so one that probes the same target starts a
    // new read instead of joining a read that has ended.
    Pending p = std::move(it->second);
    pending_.erase(it);
    metrics_.setInFlight(static_cast<double>(pending_.size()));

    auto result = std::make_shared<ProbeResult>();
    result->up = outcome.ok();
    result->failure = outcome.failure;
    result->error = outcome.error;
    result->seconds = static_cast<double>(p.started.nsecsElapsed()) / 1e9;
    const std::size_t count = WriteProbeMetrics(result->up, result->seconds,
                                                result->up ? &outcome.reading : nullptr, families_);
    Target& state = *p.state;
    state.reading = false;
    result->text = state.page.format(std::span(families_.data(), count));
    metrics_.probeFinished(outcome.failure, result->seconds);
    if (!result->up && onFailure) onFailure(key + ": " + outcome.error);

    if (!result->up)
        state.records.reset();  // the next read starts afresh: it may be another controller
    if (auto* stream = dynamic_cast<StreamReader*>(p.reader.get())) {
        // readRecords() gives nothing after a read that used known records, so the age counts from
        // the last full read and reuse does not renew it.
        if (auto records = stream->readRecords(); records && settings_.recordsRefreshMs > 0) {
            state.records.emplace();
            state.records->records = std::move(*records);
            state.records->age.start();
        }
        auto link = stream->takeLink();
        if (link && !(settings_.keepOpen && result->up)) link->close();  // frees the controller
        if (link && result->up) {
            // Kept (open or closed) for the next probe of the target: its links are made once.
            state.link = std::move(link);
        } else if (link) {
            // Deleted after the event that got us here has unwound.
            link.release()->deleteLater();
        }
    }
    forgetIdleTargets();
    retired_.push_back(std::move(p.reader));
    const ProbeResultPtr shared = result;
    for (Callback& cb : p.waiters) cb(shared);
    --finishing_;
}

void ProbeHost::forgetIdleTargets() {
    // Sweeps at most every 90 s (a tenth of 15 minutes) and only when a read finishes, so an idle
    // entry can outlive its limit.
    if (sweepClock_.elapsed() < kTargetForgetMs / 10) return;
    sweepClock_.start();
    std::erase_if(targets_, [](const auto& entry) {
        return !entry.second.reading && entry.second.lastUse.hasExpired(kTargetForgetMs);
    });
}

void ProbeHost::abortAll() {
    // pending_ is emptied first and each reader destroyed before its waiters are called, so no
    // late event can answer them a second time.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [key, p] : pending) {
        auto result = std::make_shared<ProbeResult>();
        result->failure = ReadFailure::Timeout;
        result->error = "the exporter is stopping";
        result->seconds = static_cast<double>(p.started.nsecsElapsed()) / 1e9;
        result->text = ToTextFormat(ProbeStatusMetrics(false, result->seconds));
        p.reader.reset();
        for (Callback& cb : p.waiters) cb(result);
    }
    targets_.clear();
    retired_.clear();
    spareReaders_.clear();
    tick_.stop();
}

}  // namespace mvr::fleet
