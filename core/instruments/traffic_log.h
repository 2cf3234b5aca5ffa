#pragma once
// The monitor's memory: the last N frames, oldest dropped first, and the text
// they are saved as.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/instruments/frame_decoder.h"

namespace mvr::instruments {

struct TrafficEntry {
    std::int64_t atMs = 0;  // monotonic, for latency and ordering
    std::string clock;      // wall-clock time as shown, "09:05:03.127"
    Direction direction = Direction::Sent;
    FrameKind kind = FrameKind::Other;
    std::vector<std::uint8_t> raw;
    std::string text;
};

// "01 04 00 01": upper-case pairs with blanks.
std::string spacedHex(const std::vector<std::uint8_t>& bytes);
// One line of the saved file and of the monitor's copy: time, arrow, decoding, hex.
std::string formatEntry(const TrafficEntry& entry);

class TrafficLog {
public:
    static constexpr std::size_t kDefaultCapacity = 5000;

    explicit TrafficLog(std::size_t capacity = kDefaultCapacity);
    // At least 1; the oldest entries go when the ring shrinks.
    void setCapacity(std::size_t capacity);
    std::size_t capacity() const { return capacity_; }

    void push(TrafficEntry entry);
    void clear();
    std::size_t size() const { return entries_.size(); }
    const TrafficEntry& at(std::size_t i) const { return entries_[i]; }
    // Entries dropped to keep the ring bounded since the last clear.
    std::size_t dropped() const { return dropped_; }
    // Serial number of the newest entry (counts every push since construction).
    std::uint64_t lastSerial() const { return serial_; }

    // The whole ring as text, one formatEntry per line, optionally only the
    // kinds whose bit (1 << kind) is set in `kinds`.
    std::string text(unsigned kinds = ~0u) const;

private:
    std::size_t capacity_;
    std::deque<TrafficEntry> entries_;
    std::size_t dropped_ = 0;
    std::uint64_t serial_ = 0;
};

inline unsigned kindBit(FrameKind kind) { return 1u << static_cast<unsigned>(kind); }

}  // namespace mvr::instruments
