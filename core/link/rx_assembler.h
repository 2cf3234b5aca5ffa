#pragma once
// Cuts reply frames out of received bytes.  The serial variant frames by the
// reply's own length information and checks the CRC; the TCP variant frames by
// the six-byte header's length field and checks the transaction counter.
// Partial frames are kept across calls and a read may yield several frames, so
// any split of the stream into reads gives the same frames.  Every byte received
// leaves in exactly one entry, in order: a frame, or one discarded region with
// its bytes and its reason.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/link/frames.h"

namespace mvr::link {

enum class RxKind {
    Accepted,    // a reply for the dispatcher
    Exception,   // function code with bit 7 set (5 bytes serial, 9 over TCP)
    BadCrc,      // serial: a damaged region that began with a frame failing its CRC
    Stale,       // TCP: transaction counter is not the last one sent; dropped
    Abandoned,   // serial: a region that began with a private length 0 or above 596
    Noise,       // bytes outside any frame (before a frame start, between frames)
    Incomplete,  // the read ended inside a frame; kept for the next read
};

struct RxFrame {
    RxKind kind = RxKind::Incomplete;
    std::uint8_t function = 0;  // `ReplyFunction`: byte 1 of the frame
    Bytes payload;              // `ReplyPayload`: the bytes after the function code, no CRC
    Bytes raw;                  // the bytes as received (header or CRC included); empty
                                // for Incomplete, except from drain()
};

struct RxCounters {
    std::size_t reads = 0;
    std::size_t accepted = 0;
    std::size_t exceptions = 0;
    std::size_t badCrc = 0;  // damaged regions, one however many false starts they hold
    std::size_t stale = 0;
    std::size_t abandoned = 0;   // impossible lengths outside any damaged region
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
    // A request went out: what arrives from now on answers it, so damage
    // received before it ends there.  Returns that damage when it is complete.
    std::vector<RxFrame> requestSent();
    // Back to idle, handing out what was held: the damage found so far and an
    // Incomplete entry with the bytes of a half-received frame.
    std::vector<RxFrame> drain();
    // Back to idle: a half-received frame is dropped.
    void reset() {
        pending_.clear();
        start_ = 0;
        region_.reset();
        continuing_.reset();
        boundaries_.clear();
    }
    bool hasPartialFrame() const { return pending_.size() > start_; }
    const RxCounters& counters() const { return counters_; }

private:
    // Length of the frame that starts at byte `at`: > 0 known,
    // 0 more bytes needed, < 0 that byte cannot start a frame.
    long serialFrameLength(std::size_t at) const;
    long tcpFrameLength() const;
    bool crcHolds(std::size_t at, std::size_t length) const;
    void takeSerial(std::size_t length, std::vector<RxFrame>& out);
    void takeTcp(std::size_t length, std::vector<RxFrame>& out);

    // Bytes being discarded, not handed out yet.  [failedBegin, failedEnd) is
    // the last frame in it that failed its CRC: frame starts deep inside it
    // that reach past its end are its data, not tried (they would only hold
    // back the replies behind them).
    struct Region {
        RxKind kind;
        std::size_t begin;
        std::size_t failedBegin;
        std::size_t failedEnd;
    };
    void discard(RxKind kind, std::size_t length, std::vector<RxFrame>& out);
    void closeRegion(std::vector<RxFrame>& out);

    LinkMode mode_;
    // Counters of the request outstanding and of its repeats.
    std::array<std::uint16_t, 32> expected_{};
    std::size_t expectedCount_ = 1;
    Bytes pending_;
    std::size_t start_ = 0;  // first unconsumed byte of pending_
    std::optional<Region> region_;
    std::optional<RxKind> continuing_;    // damage shown, its end not reached yet
    std::deque<std::size_t> boundaries_;  // where bytes after a later request begin
    RxCounters counters_;
};

}  // namespace mvr::link
