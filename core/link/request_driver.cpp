#include "core/link/request_driver.h"

namespace mvr::link {

const Bytes& RequestDriver::send(Bytes frame) {
    frame_ = std::move(frame);
    inFlight_ = true;
    waitedMs_ = 0;
    attempts_ = 1;
    return frame_;
}

void RequestDriver::answered() {
    inFlight_ = false;
    waitedMs_ = 0;
}

void RequestDriver::reset() {
    inFlight_ = false;
    waitedMs_ = 0;
    attempts_ = 0;
}

RequestDriver::Step RequestDriver::advance(int ms) {
    if (!inFlight_) return Step::Idle;
    waitedMs_ += ms > 0 ? ms : 0;
    if (waitedMs_ < options_.timeoutMs) return Step::Waiting;
    if (options_.maxAttempts > 0 && attempts_ >= options_.maxAttempts) {
        inFlight_ = false;
        return Step::GaveUp;
    }
    waitedMs_ = 0;
    ++attempts_;
    ++resends_;
    return Step::Resend;
}

}  // namespace mvr::link
