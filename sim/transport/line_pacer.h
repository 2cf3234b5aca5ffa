#pragma once
// The serial line as the pseudo-terminal pretends to be one: a half-duplex
// line at a fixed rate, ten bits a character (start, eight data bits, stop).
// It answers one question: by when, on a monotonic clock in nanoseconds, has
// the line carried these characters?  Characters that follow each other
// without the line going idle are timed from the start of that busy stretch,
// never from the moment the caller got round to asking, so a late wake-up
// delays the piece it was late for and nothing after it.
#include <cstdint>

namespace mvr::sim {

class LinePacer {
public:
    explicit LinePacer(int baud) : baud_(baud > 0 ? baud : 1) {}

    // `chars` more characters on the line, starting as soon as it is free
    // (now, if it has gone idle).  Returns when the last of them has arrived.
    std::int64_t carry(std::int64_t nowNs, std::int64_t chars) {
        if (nowNs >= freeAt()) {
            busySinceNs_ = nowNs;
            chars_ = 0;
        }
        chars_ += chars;
        return freeAt();
    }
    // The same, for characters that follow the last ones without a gap (the
    // next piece of the same reply): they start where the line stands,
    // however late the caller is.
    std::int64_t follow(std::int64_t chars) {
        chars_ += chars;
        return freeAt();
    }

    // When the characters carried so far have all arrived.
    std::int64_t freeAt() const { return busySinceNs_ + chars_ * kBitsPerChar * kNsPerS / baud_; }
    int baud() const { return baud_; }

    static constexpr std::int64_t kBitsPerChar = 10;
    static constexpr std::int64_t kNsPerS = 1'000'000'000;

private:
    std::int64_t baud_;
    std::int64_t busySinceNs_ = 0;
    std::int64_t chars_ = 0;  // since busySinceNs_
};

}  // namespace mvr::sim
