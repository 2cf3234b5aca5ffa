#pragma once
// One request in flight at a time: the next one goes out as soon as the
// answer to the last arrives, and an unanswered one is sent again after a
// time-out.  No clock: the owner reports time passing with advance().  Used by
// the engine's fast log transfer and by the command-line tool.
#include <cstdint>

#include "core/link/frames.h"

namespace mvr::link {

class RequestDriver {
public:
    struct Options {
        int timeoutMs = 1000;
        int maxAttempts = 0;  // sends of one request before giving up; 0 = never give up
    };

    RequestDriver() = default;
    explicit RequestDriver(Options options) : options_(options) {}

    // Starts a new request (any earlier one is forgotten); returns the frame to write.
    const Bytes& send(Bytes frame);
    // The awaited answer arrived.
    void answered();
    void reset();

    enum class Step {
        Idle,     // nothing in flight
        Waiting,  // still within the time-out
        Resend,   // time-out: write frame() again
        GaveUp,   // maxAttempts sends went unanswered; nothing is in flight any more
    };
    Step advance(int ms);

    bool inFlight() const { return inFlight_; }
    const Bytes& frame() const { return frame_; }
    int attempts() const { return attempts_; }
    std::uint64_t resends() const { return resends_; }
    const Options& options() const { return options_; }

private:
    Options options_;
    Bytes frame_;
    bool inFlight_ = false;
    int waitedMs_ = 0;
    int attempts_ = 0;
    std::uint64_t resends_ = 0;
};

}  // namespace mvr::link
