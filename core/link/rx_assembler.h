#pragma once
// Cuts reply frames out of received bytes.  The serial variant frames by the
// reply's own length information and checks the CRC; the TCP variant frames by
// the six-byte header's length field and checks the transaction counter.
// Partial frames are kept across calls and a read may yield several frames, so
// any split of the stream into reads gives the same frames.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/link/frames.h"

namespace mvr::link {

enum class RxKind {
    Accepted,    // a reply for the dispatcher
    Exception,   // function code with bit 7 set (5 bytes serial, 9 over TCP)
    BadCrc,      // serial: dropped
    Stale,       // TCP: transaction counter is not the last one sent; dropped
    Abandoned,   // serial: private length 0 or above 596; dropped
    Incomplete,  // the read ended inside a frame; kept for the next read
};

struct RxFrame {
    RxKind kind = RxKind::Incomplete;
    std::uint8_t function = 0;  // `ReplyFunction`: byte 1 of the frame
    Bytes payload;              // `ReplyPayload`: the bytes after the function code, no CRC
    Bytes raw;                  // the frame as received (header or CRC included); empty
                                // for Abandoned and Incomplete
};

struct RxCounters {
    std::size_t reads = 0;
    std::size_t accepted = 0;
    std::size_t exceptions = 0;
    std::size_t badCrc = 0;
    std::size_t stale = 0;
    std::size_t abandoned = 0;
    std::size_t noiseBytes = 0;  // bytes dropped while looking for a frame start
};

class RxAssembler {
public:
    // Longest private data the serial limit lets through (600-byte frame limit).
    static constexpr std::size_t kMaxPrivateData = 596;
    // Longest TCP length field accepted: the same frames as on the serial line.
    static constexpr std::size_t kMaxTcpLength = kMaxPrivateData + 4;

    explicit RxAssembler(LinkMode mode = LinkMode::Serial) : mode_(mode) {}

    // Switching the variant drops a partial frame.
    void setMode(LinkMode mode);
    LinkMode mode() const { return mode_; }
    // TCP: the counter of the last request sent; replies must carry it.
    void setExpectedTransaction(std::uint16_t counter) {
        expected_[0] = counter;
        expectedCount_ = 1;
    }
    // TCP: the same request went out again under a new counter.  An answer to
    // an earlier copy answers it just as well, and on a link slower than the
    // poll rate it is the only answer that can ever arrive in time.
    void addExpectedTransaction(std::uint16_t counter) {
        if (expectedCount_ < expected_.size()) {
            expected_[expectedCount_++] = counter;
        } else {
            // Oldest copies give way first.
            for (std::size_t i = 1; i < expected_.size(); ++i) expected_[i - 1] = expected_[i];
            expected_.back() = counter;
        }
    }
    bool expectsTransaction(std::uint16_t counter) const {
        for (std::size_t i = 0; i < expectedCount_; ++i)
            if (expected_[i] == counter) return true;
        return false;
    }

    // One read.  Returns every frame completed by it, in order, and an
    // Incomplete entry last when a frame is left unfinished.
    std::vector<RxFrame> push(std::span<const std::uint8_t> bytes);
    // Back to idle: a half-received frame is dropped.
    void reset() {
        pending_.clear();
        start_ = 0;
    }
    bool hasPartialFrame() const { return pending_.size() > start_; }
    const RxCounters& counters() const { return counters_; }

private:
    // Length of the frame that starts at the first unconsumed byte: > 0 known,
    // 0 more bytes needed, < 0 that byte cannot start a frame.
    long serialFrameLength() const;
    long tcpFrameLength() const;
    void takeSerial(std::size_t length, std::vector<RxFrame>& out);
    void takeTcp(std::size_t length, std::vector<RxFrame>& out);

    LinkMode mode_;
    // Counters of the request outstanding and of its repeats.
    std::array<std::uint16_t, 32> expected_{};
    std::size_t expectedCount_ = 1;
    Bytes pending_;
    std::size_t start_ = 0;  // first unconsumed byte of pending_
    RxCounters counters_;
};

}  // namespace mvr::link
