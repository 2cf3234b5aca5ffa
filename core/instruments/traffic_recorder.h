#pragma once
// What the traffic tap of each tool feeds: the bytes written and read, with
// the time they passed.  The main tool's received bytes are cut into frames by
// an assembler of their own, fed exactly as the engine's is, so the monitor
// sees the same frames, CRC errors and exceptions the engine saw.
#include <cstdint>
#include <span>
#include <string>

#include "core/instruments/frame_decoder.h"
#include "core/instruments/link_stats.h"
#include "core/instruments/traffic_log.h"
#include "core/link/rx_assembler.h"

namespace mvr::instruments {

struct Stamp {
    std::int64_t atMs = 0;  // monotonic
    std::string clock;      // as shown
};

class LinkTraffic {
public:
    explicit LinkTraffic(std::size_t capacity = TrafficLog::kDefaultCapacity) : log_(capacity) {}

    void setMode(link::LinkMode mode);
    link::LinkMode mode() const { return decoder_.mode(); }

    // Bytes written on the link, envelope included.
    void sent(std::span<const std::uint8_t> wire, const Stamp& at);
    // One read from the link.
    void received(std::span<const std::uint8_t> bytes, const Stamp& at);

    // The engineer connected: statistics start again.
    void sessionStarted();
    // The link came up; every time but the first of a session is a reconnect.
    void linkUp();

    TrafficLog& log() { return log_; }
    const TrafficLog& log() const { return log_; }
    const LinkStats& stats() const { return stats_; }

private:
    void record(const std::vector<link::RxFrame>& frames, const Stamp& at);

    LinkFrameDecoder decoder_;
    link::RxAssembler assembler_;
    link::Bytes lastTcpFrame_;
    TrafficLog log_;
    LinkStats stats_;
    bool upOnce_ = false;
    Stamp lastStamp_;
};

class UdpTraffic {
public:
    explicit UdpTraffic(std::size_t capacity = TrafficLog::kDefaultCapacity) : log_(capacity) {}

    void sent(std::span<const std::uint8_t> datagram, const Stamp& at);
    void received(std::span<const std::uint8_t> datagram, const Stamp& at);
    void sessionStarted() { stats_.reset(); }

    TrafficLog& log() { return log_; }
    const TrafficLog& log() const { return log_; }
    const LinkStats& stats() const { return stats_; }

private:
    UdpFrameDecoder decoder_;
    TrafficLog log_;
    LinkStats stats_;
};

}  // namespace mvr::instruments
