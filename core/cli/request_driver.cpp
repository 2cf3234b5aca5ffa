/*
 * Runs a job's requests one after another, with one request outstanding at a time. start() sends
 * the first; after that onBytes() moves on when the job accepts an answer, and onTick() resends
 * when none came in time. Both work on the same current_, attempts_ and sentAt_, and the run ends
 * when the job has no next request or fail() records a reason.
 */
#include "core/cli/request_driver.h"

#include <vector>

namespace mvr::cli {

RequestDriver::RequestDriver(link::FrameSink& sink, DriverSettings settings)
    : sink_(sink), settings_(settings), rx_(settings.mode) {}

void RequestDriver::start(Job& job, std::int64_t nowMs) {
    // Only a pointer is kept, so the job must live until the run ends. resends_ and lastLatencyMs_
    // are not cleared here and carry over to the next job.
    job_ = &job;
    done_ = false;
    failure_ = Failure::None;
    failureText_.clear();
    advance(nowMs);
}

void RequestDriver::advance(std::int64_t nowMs) {
    current_ = job_->nextRequest();
    attempts_ = 0;
    if (!current_) {
        done_ = true;
        return;
    }
    sendCurrent(nowMs);
}

void RequestDriver::sendCurrent(std::int64_t nowMs) {
    // A half-received frame of an earlier attempt must not swallow the answer.
    rx_.reset();
    link::Bytes wire = framing_.wrap(settings_.mode, *current_);
    if (settings_.mode == link::LinkMode::Tcp) {
        // A late answer to an earlier attempt of this request is still its answer.
        if (attempts_ > 0)
            rx_.addExpectedTransaction(framing_.transactionCounter());
        else
            rx_.setExpectedTransaction(framing_.transactionCounter());
    }
    // Raised only after the block above, where 0 must still mean the first send.
    ++attempts_;
    sentAt_ = nowMs;
    sink_.writeFrame(wire);
}

void RequestDriver::fail(Failure f, std::string text) {
    failure_ = f;
    failureText_ = std::move(text);
}

void RequestDriver::onBytes(std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    if (!running() || !current_) return;
    const std::vector<link::RxFrame> frames = rx_.push(bytes);
    for (const link::RxFrame& f : frames) {
        if (!running() || !current_) return;
        // An exception reply carries the function code with its top bit set: 0x83 & 0x7F is 0x03,
        // which is compared with byte 1 of the request.
        if (f.kind == link::RxKind::Exception) {
            // Only an exception to the function we asked is ours.
            if (current_->size() > 1 && (f.function & 0x7F) == (*current_)[1]) {
                const int code = f.payload.empty() ? 0 : f.payload[0];
                // Taken before onException(), so the text names the answered request even if the
                // job changes its state there.
                const std::string what = job_->describeRequest();
                if (job_->onException(code) == Verdict::Accepted) {
                    advance(nowMs);
                    continue;
                }
                fail(Failure::Refused,
                     "refused: " + what + " answered with exception " + std::to_string(code));
                return;
            }
            continue;
        }
        if (f.kind != link::RxKind::Accepted) continue;
        switch (job_->onReply(f)) {
            case Verdict::Accepted:
                lastLatencyMs_ = nowMs - sentAt_;
                advance(nowMs);
                break;
            case Verdict::NotMine:
                break;
            case Verdict::Bad:
                // With 3 retries this is true once attempts_ is 4, so a request goes out at most
                // four times. Bad replies and timeouts draw on the same count.
                if (attempts_ > settings_.retries) {
                    fail(Failure::BadReply, "bad reply: " + job_->describeRequest());
                    return;
                }
                ++resends_;
                // Resent at once, without waiting for the timeout. The loop goes on over frames, a
                // local vector that the reset of rx_ does not touch.
                sendCurrent(nowMs);
                break;
            case Verdict::Refused:
                fail(Failure::Refused, "refused: " + job_->describeRequest());
                return;
        }
    }
}

// Timeouts are noticed only here, so the caller has to keep calling it during a run even when no
// bytes arrive.
void RequestDriver::onTick(std::int64_t nowMs) {
    if (!running() || !current_) return;
    if (nowMs - sentAt_ < settings_.timeoutMs) return;
    if (attempts_ > settings_.retries) {
        fail(Failure::NoReply, "no reply: " + job_->describeRequest() + " (" +
                                   std::to_string(attempts_) + " attempts, " +
                                   std::to_string(settings_.timeoutMs) + " ms each)");
        return;
    }
    ++resends_;
    sendCurrent(nowMs);
}

}  // namespace mvr::cli
