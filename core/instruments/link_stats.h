#pragma once
// Link statistics for the monitor and the status-bar tooltip.  The tools pace
// their requests instead of awaiting them, so a request counts as timed out
// when the next one leaves before it was answered.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace mvr::instruments {

struct LinkCounts {
    std::size_t requests = 0;
    std::size_t replies = 0;  // accepted replies
    std::size_t crcErrors = 0;
    std::size_t exceptions = 0;
    std::size_t dropped = 0;  // stale or malformed, other than CRC errors
    std::size_t timeouts = 0;
    std::size_t reconnects = 0;
};

class LinkStats {
public:
    // Latencies kept for the median.
    static constexpr std::size_t kLatencyWindow = 1000;

    void reset();
    void requestSent(std::int64_t atMs);
    void replyAccepted(std::int64_t atMs);
    void exceptionReply(std::int64_t atMs);
    void crcError() { ++counts_.crcErrors; }
    void droppedReply() { ++counts_.dropped; }
    void reconnected() { ++counts_.reconnects; }

    const LinkCounts& counts() const { return counts_; }
    std::optional<std::int64_t> lastLatencyMs() const { return last_; }
    std::optional<std::int64_t> medianLatencyMs() const;
    std::optional<std::int64_t> worstLatencyMs() const { return worst_; }

    // Several lines, for the tooltip and the monitor's panel.
    std::string summary() const;

private:
    void answered(std::int64_t atMs);

    LinkCounts counts_;
    std::optional<std::int64_t> outstandingSince_;
    std::optional<std::int64_t> last_;
    std::optional<std::int64_t> worst_;
    std::deque<std::int64_t> window_;
};

}  // namespace mvr::instruments
