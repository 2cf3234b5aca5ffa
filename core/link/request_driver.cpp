/*
 * Runs a job's requests one at a time: next() fetches one, sendCurrent() writes it, and an
 * accepted reply in onFrame() leads back to next() until the job has no more. onTick() deals with
 * silence by sending again or failing. The constructor used sets either sink_ or port_, and with
 * it who adds the envelope and cuts the replies. copies_ belongs to the outstanding request and
 * decides which TCP counters may answer it.
 */
#include "core/link/request_driver.h"

#include <vector>

namespace mvr::link {

void TransactionCopies::first(std::uint16_t counter) {
    counters_[0] = counter;
    count_ = 1;
}

void TransactionCopies::again(std::uint16_t counter) {
    // Once 32 counters are held, the next copy pushes out the first, and a late answer to that one
    // no longer counts.
    if (count_ < counters_.size()) {
        counters_[count_++] = counter;
        return;
    }
    // Oldest copies give way first.
    for (std::size_t i = 1; i < counters_.size(); ++i) counters_[i - 1] = counters_[i];
    counters_.back() = counter;
}

bool TransactionCopies::answers(std::uint16_t counter) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (counters_[i] == counter) return true;
    return false;
}

void TransactionCopies::applyTo(RxAssembler& rx) const {
    // With no counters held, the assembler's filter is left as it is, not emptied.
    if (count_ == 0) return;
    rx.setExpectedTransaction(counters_[0]);
    for (std::size_t i = 1; i < count_; ++i) rx.addExpectedTransaction(counters_[i]);
}

RequestDriver::RequestDriver(FrameSink& sink, DriverSettings settings)
    : sink_(&sink), settings_(settings), rx_(settings.mode) {}

RequestDriver::RequestDriver(RequestPort& port, DriverSettings settings)
    : port_(&port), settings_(settings), rx_(settings.mode) {}

void RequestDriver::start(RequestJob& job, std::int64_t nowMs) {
    // Only the address is kept: the job must outlive the run.
    job_ = &job;
    done_ = false;
    failure_ = Failure::None;
    failureText_.clear();
    next(nowMs);
}

void RequestDriver::stop() {
    job_ = nullptr;
    current_.reset();
    copies_.clear();
}

void RequestDriver::next(std::int64_t nowMs) {
    current_ = job_->nextRequest();
    // Both counts belong to one request, so each new one starts with its full number of resends.
    attempts_ = 0;
    damaged_ = 0;
    if (!current_) {
        done_ = true;
        copies_.clear();
        return;
    }
    sendCurrent(nowMs);
}

void RequestDriver::sendCurrent(std::int64_t nowMs) {
    std::optional<std::uint16_t> counter;
    if (sink_) {
        // A half-received frame of an earlier attempt must not swallow the answer.
        rx_.reset();
        const Bytes wire = framing_.wrap(settings_.mode, current_->frame);
        // Read after wrap(), which advances the counter; before it, this would be the counter of
        // the previous frame.
        if (settings_.mode == LinkMode::Tcp) counter = framing_.transactionCounter();
        ++attempts_;
        sentAt_ = nowMs;
        if (counter) {
            attempts_ > 1 ? copies_.again(*counter) : copies_.first(*counter);
            // The filter is set before the write, so it already knows this counter when the answer
            // comes.
            copies_.applyTo(rx_);
        }
        sink_->writeFrame(wire);
        return;
    }
    ++attempts_;
    sentAt_ = nowMs;
    // The port may return no counter. Without this, the counters of the previous request would
    // stay and the answer to this one would be turned away. On a resend they are kept, as earlier
    // copies may still be answered.
    if (attempts_ == 1) copies_.clear();
    counter = port_->writeRequest(current_->frame);
    if (counter) attempts_ > 1 ? copies_.again(*counter) : copies_.first(*counter);
}

void RequestDriver::fail(Failure f, std::string text) {
    failure_ = f;
    failureText_ = std::move(text);
    // job_ stays set; running() turns false through failure_.
    current_.reset();
    copies_.clear();
}

void RequestDriver::resendOrFail(Failure failure, std::string text, std::int64_t nowMs) {
    // With 3 retries, attempts 1 to 3 are followed by a resend and the fourth fails the run: four
    // sends in all.
    if (settings_.retries >= 0 && attempts_ > settings_.retries) {
        fail(failure, std::move(text));
        return;
    }
    // Not reset by start(), so it adds up over all the jobs of this driver.
    ++resends_;
    sendCurrent(nowMs);
}

bool RequestDriver::fromOutstanding(const RxFrame& frame) const {
    // Serial frames carry no counter (and neither does a TCP frame whose send
    // the port could not report).
    if (copies_.empty()) return true;
    if (frame.raw.size() < 2) return false;
    // The TCP header begins with the counter, high byte first.
    return copies_.answers(UnpackWord16(frame.raw[0], frame.raw[1]));
}

void RequestDriver::onBytes(std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    if (!running() || !sink_) return;
    const std::vector<RxFrame> frames = rx_.push(bytes);
    // One damaged frame can leave several false starts behind it while the
    // assembler looks for the next frame: a read counts once.
    bool damaged = false;
    for (const RxFrame& f : frames) {
        // An earlier frame of the same read may have finished or failed the run.
        if (!running()) return;
        if (f.kind == RxKind::BadCrc || f.kind == RxKind::Abandoned) {
            damaged = true;
            continue;
        }
        onFrame(f, nowMs);
    }
    if (damaged && running()) ++damaged_;
}

bool RequestDriver::onFrame(const RxFrame& f, std::int64_t nowMs) {
    if (!running() || !current_) return false;
    if (f.kind == RxKind::BadCrc || f.kind == RxKind::Abandoned) {
        ++damaged_;
        return false;
    }
    if (!fromOutstanding(f)) return false;
    if (f.kind == RxKind::Exception) {
        if (!current_->reply.matchesException(f.function)) return false;
        const int code = f.payload.empty() ? 0 : f.payload[0];
        // Taken before onException(), which may move the job on and change its description.
        const std::string what = job_->describeRequest();
        switch (job_->onException(code)) {
            case Verdict::Accepted:
                next(nowMs);
                return true;
            case Verdict::NotMine:
            case Verdict::Bad:
                // Nothing is sent here: the request stays outstanding and onTick() sends it again
                // when its time is up.
                return true;
            case Verdict::Refused:
                fail(Failure::Refused,
                     "refused: " + what + " answered with exception " + std::to_string(code));
                return true;
        }
        return true;
    }
    if (f.kind != RxKind::Accepted) return false;
    if (!current_->reply.matches(f.function, f.payload)) return false;
    switch (job_->onReply(f)) {
        case Verdict::Accepted:
            // Worked out before next(), whose send overwrites sentAt_. It counts from the latest
            // copy: sent at 0 and again at 1000, a reply at 1100 gives 100, even if it answers the
            // first copy.
            lastLatencyMs_ = nowMs - sentAt_;
            next(nowMs);
            return true;
        case Verdict::NotMine:
            return true;  // the job has seen it; nobody else is to
        case Verdict::Bad:
            // Sent again at once, without waiting for the time-out, but it uses up the same
            // retries as silence does.
            resendOrFail(Failure::BadReply, "bad reply: " + job_->describeRequest(), nowMs);
            return true;
        case Verdict::Refused:
            fail(Failure::Refused, "refused: " + job_->describeRequest());
            return true;
    }
    return false;
}

void RequestDriver::onTick(std::int64_t nowMs) {
    if (!running() || !current_) return;
    // Each send restarts the wait: with 1000 ms and a send at 5000, a tick at 5999 does nothing
    // and one at 6000 acts.
    if (nowMs - sentAt_ < settings_.timeoutMs) return;
    const std::string tries = std::to_string(attempts_) + " attempts, " +
                              std::to_string(settings_.timeoutMs) + " ms each";
    // damaged_ is kept over resends, so damage during an early attempt still makes the final
    // failure a BadReply.
    if (damaged_ > 0) {
        // The controller did answer; the line damaged every answer.
        resendOrFail(Failure::BadReply,
                     "no valid reply: " + std::to_string(damaged_) + " damaged frames (" +
                         job_->describeRequest() + ", " + tries + ")",
                     nowMs);
        return;
    }
    resendOrFail(Failure::NoReply, "no reply: " + job_->describeRequest() + " (" + tries + ")",
                 nowMs);
}

}  // namespace mvr::link
