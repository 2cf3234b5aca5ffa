#pragma once
// One line in the engineer's terms for every frame either tool sends or
// receives: what was asked, what came back, what was dropped and why.  The
// decoders keep a little context (the log totals, the last record asked) so
// that a record reply can say which record of how many it is.
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "core/link/frames.h"
#include "core/link/rx_assembler.h"

namespace mvr::instruments {

enum class Direction { Sent, Received };

// What the monitor filters by.
enum class FrameKind {
    Poll,      // status and network blocks, identity, system information
    Write,     // register writes, block writes and their answers
    Record,    // dry-contact records, rectifier units
    Log,       // log counts, records, erasure
    Firmware,  // firmware update frames
    Refused,   // exception replies
    Dropped,   // CRC errors, stale or malformed frames
    Other,
};
inline constexpr int kFrameKindCount = 8;
const char* frameKindName(FrameKind kind);

struct FrameLine {
    FrameKind kind = FrameKind::Other;
    std::string text;
};

// Name of a log type as the engineer says it: "alarm log", "data log", "event log".
std::string logName(int logType);

// The main tool's frames, serial or TCP.
class LinkFrameDecoder {
public:
    explicit LinkFrameDecoder(link::LinkMode mode = link::LinkMode::Serial) : mode_(mode) {}
    void setMode(link::LinkMode mode) { mode_ = mode; }
    link::LinkMode mode() const { return mode_; }

    // A frame as written on the wire (CRC or TCP header included).
    FrameLine sent(std::span<const std::uint8_t> wire);
    // A frame as the assembler cut it out.
    FrameLine received(const link::RxFrame& frame);
    // The bare frame, unit id through the last data byte.
    FrameLine request(std::span<const std::uint8_t> frame);
    FrameLine reply(std::uint8_t function, std::span<const std::uint8_t> payload);

private:
    link::LinkMode mode_;
    std::map<int, int> logTotals_;   // by log type, from count replies
    std::map<int, int> lastRecord_;  // by log type, the record last asked for
};

// The UDP tool's datagrams, both directions.
class UdpFrameDecoder {
public:
    FrameLine decode(Direction direction, std::span<const std::uint8_t> datagram);

private:
    int logTotal_ = -1;
    int lastRecord_ = -1;
};

}  // namespace mvr::instruments
