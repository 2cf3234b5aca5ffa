/*
 * Keeps a bounded queue of traffic entries and renders them as text. push and setCapacity evict
 * from the front and count what they drop, while text filters by kind and formats through
 * formatEntry.
 */
#include "core/instruments/traffic_log.h"

#include <algorithm>

namespace mvr::instruments {

std::string spacedHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Two digits and a blank per byte, one more than needed as the first has no blank.
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string formatEntry(const TrafficEntry& entry) {
    std::string out = entry.clock;
    out += entry.direction == Direction::Sent ? "  TX  " : "  RX  ";
    out += entry.text;
    out += "  |  ";
    out += spacedHex(entry.raw);
    return out;
}

// A minimum of 1 ensures push has an entry to evict when full.
TrafficLog::TrafficLog(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void TrafficLog::setCapacity(std::size_t capacity) {
    capacity_ = std::max<std::size_t>(capacity, 1);
    while (entries_.size() > capacity_) {
        entries_.pop_front();
        ++dropped_;
    }
}

void TrafficLog::push(TrafficEntry entry) {
    if (entries_.size() == capacity_) {
        entries_.pop_front();
        ++dropped_;
    }
    entries_.push_back(std::move(entry));
    ++serial_;
}

// The serial is left running, so numbers do not repeat after a clear.
void TrafficLog::clear() {
    entries_.clear();
    dropped_ = 0;
}

std::string TrafficLog::text(unsigned kinds) const {
    std::string out;
    for (const TrafficEntry& e : entries_) {
        if (!(kinds & kindBit(e.kind))) continue;
        out += formatEntry(e);
        out += '\n';
    }
    return out;
}

}  // namespace mvr::instruments
