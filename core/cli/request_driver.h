#pragma once
// Reply-driven exchange for the command-line tool: one request in flight, the
// next one sent as soon as the reply to the previous one has arrived, a resend
// when none comes within the time-out, and a failure once the retries are spent.
// A `Job` decides what to ask and what a reply means; the driver owns the wire
// (envelope, assembler) and the clock comes in from outside.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/link/frame_sink.h"
#include "core/link/frames.h"
#include "core/link/rx_assembler.h"

namespace mvr::cli {

enum class Failure {
    None,
    NoReply,     // retries spent without an answer
    BadReply,    // an answer came but could not be decoded
    Refused,     // exception reply or a refused write
};

enum class Verdict {
    Accepted,   // the reply answers the request: go on with the next one
    NotMine,    // some other frame (late duplicate, other request): keep waiting
    Bad,        // the reply answers the request but cannot be decoded: resend
    Refused,    // the controller refused: stop
};

class Job {
public:
    virtual ~Job() = default;
    // The next request (frame without envelope), or nullopt when the job is done.
    virtual std::optional<link::Bytes> nextRequest() = 0;
    virtual Verdict onReply(const link::RxFrame& reply) = 0;
    // The controller answered the request with an exception: Refused stops the
    // job, Accepted skips the request (something the job can do without).
    virtual Verdict onException(int /*exceptionCode*/) { return Verdict::Refused; }
    // A one-line description of the request in flight, for failure messages.
    virtual std::string describeRequest() const = 0;
};

struct DriverSettings {
    link::LinkMode mode = link::LinkMode::Tcp;
    int timeoutMs = 1000;
    int retries = 3;  // resends of one request before it counts as unanswered
};

class RequestDriver {
public:
    RequestDriver(link::FrameSink& sink, DriverSettings settings);

    // Sends the job's first request.  nowMs: any monotonic clock in ms.
    void start(Job& job, std::int64_t nowMs);
    void onBytes(std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    // Call at least every few tens of ms while running.
    void onTick(std::int64_t nowMs);

    bool running() const { return job_ != nullptr && !done_ && failure_ == Failure::None; }
    bool done() const { return done_; }
    Failure failure() const { return failure_; }
    const std::string& failureText() const { return failureText_; }
    const link::RxCounters& counters() const { return rx_.counters(); }
    int resends() const { return resends_; }
    // Milliseconds from the last send to its accepted reply, per request.
    std::int64_t lastLatencyMs() const { return lastLatencyMs_; }

private:
    void sendCurrent(std::int64_t nowMs);
    void advance(std::int64_t nowMs);
    void fail(Failure f, std::string text);

    link::FrameSink& sink_;
    DriverSettings settings_;
    link::LinkFraming framing_;
    link::RxAssembler rx_;
    Job* job_ = nullptr;
    std::optional<link::Bytes> current_;
    std::int64_t sentAt_ = 0;
    int attempts_ = 0;
    int resends_ = 0;
    std::int64_t lastLatencyMs_ = 0;
    bool done_ = false;
    Failure failure_ = Failure::None;
    std::string failureText_;
};

}  // namespace mvr::cli
