#pragma once
// The one request driver of every reply-driven caller (the command line, the
// main tool's fast log transfer, the exporter).  One request in flight: the
// next one goes out as soon as the answer to the last has arrived; an
// unanswered one is sent again after a time-out; once the resends are spent
// the run fails with a reason.
//
// A reply is taken only as the answer to the request outstanding at that
// moment: its function, sub-command and echoed number must match the
// request's `ReplyPattern`, and over TCP its transaction counter must be that
// of the request or of an earlier copy of it.  Frames are judged one by one,
// so a duplicate that arrives in the same read as the answer is not taken for
// the request that the answer set off.
//
// No clock: the owner passes a monotonic time in ms to every call.
//
// Use:
//   struct MyJob : link::RequestJob { ... };         // what to ask, what a reply means
//   link::RequestDriver d(sink, {LinkMode::Tcp, 1000, 3});
//   d.start(job, now);                                // first request goes out
//   d.onBytes(received, now);  d.onTick(now);         // from the link and a timer
//   if (d.done()) ...;  if (d.failure() != Failure::None) d.failureText();
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/link/frame_sink.h"
#include "core/link/frames.h"
#include "core/link/requests.h"
#include "core/link/rx_assembler.h"

namespace mvr::link {

enum class Failure {
    None,
    NoReply,   // resends spent without an answer
    BadReply,  // answers came but none could be used (undecodable or damaged frames)
    Refused,   // exception reply or a refused write
};

// What a job says of a reply that the driver matched to its request.
enum class Verdict {
    Accepted,  // the request is answered: go on with the next one
    NotMine,   // not the answer after all: keep waiting
    Bad,       // the answer cannot be decoded: resend
    Refused,   // the controller refused: stop
};

// What to ask and what the answers mean.
class RequestJob {
public:
    virtual ~RequestJob() = default;
    // The next request, or nullopt when the job is done.
    virtual std::optional<Request> nextRequest() = 0;
    // A reply matching the outstanding request's pattern.
    virtual Verdict onReply(const RxFrame& reply) = 0;
    // An exception reply to the outstanding request: Refused stops the job,
    // Accepted skips the request (something the job can do without), NotMine
    // keeps waiting (and resending).
    virtual Verdict onException(int /*exceptionCode*/) { return Verdict::Refused; }
    // A short description of the request in flight, for failure messages.
    virtual std::string describeRequest() const = 0;
};

// For an owner that keeps its own envelope and assembler (the main tool's
// engine, whose transaction counter runs on between polls).
class RequestPort {
public:
    virtual ~RequestPort() = default;
    // Writes the frame with the link's envelope.  Returns the TCP transaction
    // counter it went out under; nullopt on the serial link (or when it could
    // not leave yet).
    virtual std::optional<std::uint16_t> writeRequest(std::span<const std::uint8_t> frame) = 0;
};

// The transaction counters that answer the outstanding TCP request: its own
// and those of earlier copies of it.  On a link slower than the resend, the
// answer to the first copy is the only one that can arrive in time.
class TransactionCopies {
public:
    // A new request went out: only its own answer counts.
    void first(std::uint16_t counter);
    // The outstanding request went out again under a new counter.
    void again(std::uint16_t counter);
    bool answers(std::uint16_t counter) const;
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    // Makes the assembler's transaction filter the same set.
    void applyTo(RxAssembler& rx) const;

private:
    std::array<std::uint16_t, 32> counters_{};
    std::size_t count_ = 0;
};

struct DriverSettings {
    LinkMode mode = LinkMode::Tcp;
    int timeoutMs = 1000;
    int retries = 3;  // resends of one request before the run fails; < 0: never give up
};

class RequestDriver {
public:
    // Owns the wire: adds the envelope (with its own transaction counter),
    // writes to `sink`, and cuts the replies out of what onBytes() hands in.
    RequestDriver(FrameSink& sink, DriverSettings settings);
    // The owner adds the envelope and cuts the frames: it writes through
    // `port` and hands every frame to onFrame().
    RequestDriver(RequestPort& port, DriverSettings settings);

    // Sends the job's first request.  A job that is running is dropped.
    void start(RequestJob& job, std::int64_t nowMs);
    // Drops the job; nothing more is sent.
    void stop();
    // Received bytes (sink form only).
    void onBytes(std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    // One cut frame (either form).  True when it matched the outstanding
    // request (or was an exception to it) and was handed to the job, whatever
    // the job made of it; false for a frame the owner may treat as it likes.
    bool onFrame(const RxFrame& frame, std::int64_t nowMs);
    // Call at least every few tens of ms while running.
    void onTick(std::int64_t nowMs);

    bool running() const { return job_ != nullptr && !done_ && failure_ == Failure::None; }
    bool done() const { return done_; }
    Failure failure() const { return failure_; }
    const std::string& failureText() const { return failureText_; }
    // The request in flight (while running).
    const std::optional<Request>& outstanding() const { return current_; }
    // Sink form: the assembler's counters.
    const RxCounters& counters() const { return rx_.counters(); }
    int resends() const { return resends_; }
    // Milliseconds from the last send to its accepted reply.
    std::int64_t lastLatencyMs() const { return lastLatencyMs_; }

private:
    void next(std::int64_t nowMs);
    void sendCurrent(std::int64_t nowMs);
    void resendOrFail(Failure failure, std::string text, std::int64_t nowMs);
    void fail(Failure f, std::string text);
    bool fromOutstanding(const RxFrame& frame) const;

    FrameSink* sink_ = nullptr;
    RequestPort* port_ = nullptr;
    DriverSettings settings_;
    LinkFraming framing_;
    RxAssembler rx_;
    TransactionCopies copies_;
    RequestJob* job_ = nullptr;
    std::optional<Request> current_;
    std::int64_t sentAt_ = 0;
    int attempts_ = 0;
    int damaged_ = 0;  // damaged frames since the outstanding request first went out
    int resends_ = 0;
    std::int64_t lastLatencyMs_ = 0;
    bool done_ = false;
    Failure failure_ = Failure::None;
    std::string failureText_;
};

}  // namespace mvr::link
