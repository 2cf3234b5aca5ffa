/*
 * Counts link events and measures reply latency from caller-supplied times. At most one request is
 * outstanding: requestSent opens it, and the first accepted or exception reply closes it through
 * answered, which feeds the last, worst and median figures.
 */
#include "core/instruments/link_stats.h"

#include <algorithm>
#include <vector>

namespace mvr::instruments {

void LinkStats::reset() { *this = LinkStats{}; }

void LinkStats::requestSent(std::int64_t atMs) {
    ++counts_.requests;
    // Sending at 0 and again at 500 without an answer between counts one time-out, and latency
    // then runs from 500.
    if (outstandingSince_) ++counts_.timeouts;
    outstandingSince_ = atMs;
}

void LinkStats::replyAccepted(std::int64_t atMs) {
    ++counts_.replies;
    answered(atMs);
}

void LinkStats::exceptionReply(std::int64_t atMs) {
    ++counts_.exceptions;
    answered(atMs);
}

void LinkStats::answered(std::int64_t atMs) {
    // A reply with nothing outstanding (a duplicate, a late answer) has no latency.
    if (!outstandingSince_) return;
    // Clamped so that a reply stamped before its request counts as zero.
    const std::int64_t latency = std::max<std::int64_t>(0, atMs - *outstandingSince_);
    outstandingSince_.reset();
    last_ = latency;
    worst_ = worst_ ? std::max(*worst_, latency) : latency;
    window_.push_back(latency);
    // Bounds the median to recent replies; worst_ still covers everything since the reset.
    if (window_.size() > kLatencyWindow) window_.pop_front();
}

std::optional<std::int64_t> LinkStats::medianLatencyMs() const {
    if (window_.empty()) return std::nullopt;
    // Copied because nth_element reorders its input.
    std::vector<std::int64_t> v(window_.begin(), window_.end());
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (v.size() % 2) return *mid;
    const std::int64_t upper = *mid;
    // After nth_element nothing before mid exceeds it, so the largest there is the lower middle:
    // 10, 40, 20, 30 gives 20 and 30, hence 25.
    const std::int64_t lower = *std::max_element(v.begin(), mid);
    return (lower + upper) / 2;
}

std::string LinkStats::summary() const {
    auto ms = [](const std::optional<std::int64_t>& v) {
        return v ? std::to_string(*v) + " ms" : std::string("-");
    };
    const LinkCounts& c = counts_;
    return "Requests sent: " + std::to_string(c.requests) +
           "\nReplies accepted: " + std::to_string(c.replies) +
           "\nCRC errors: " + std::to_string(c.crcErrors) +
           "\nException replies: " + std::to_string(c.exceptions) +
           "\nOther dropped: " + std::to_string(c.dropped) +
           "\nTime-outs: " + std::to_string(c.timeouts) +
           "\nReconnects: " + std::to_string(c.reconnects) + "\nLatency last " + ms(last_) +
           ", median " + ms(medianLatencyMs()) + ", worst " + ms(worst_);
}

}  // namespace mvr::instruments
