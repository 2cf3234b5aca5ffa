#include "core/link/answer_wait.h"

#include <algorithm>

namespace mvr::link {

bool AnswerWait::preferAwake() const {
    // Awake until both ways have been timed.
    return awake_ == 0 || asleep_ == 0 || awake_ <= asleep_;
}

bool AnswerWait::awakeNext() {
    bool awake = preferAwake();
    if (++sinceTrial_ >= kTrialEvery) {
        sinceTrial_ = 0;
        awake = !awake;
    }
    current_ = awake;
    return awake;
}

void AnswerWait::answered(std::int64_t ns) {
    std::int64_t& mean = current_ ? awake_ : asleep_;
    if (ns < 1) ns = 1;
    if (mean == 0) {
        mean = ns;
        return;
    }
    // One answer held up by chance (a page fault, a burst elsewhere) moves the
    // mean a little, not enough on its own to turn the choice round.
    ns = std::min(ns, 4 * mean);
    mean += (ns - mean) / 8;
    if (mean < 1) mean = 1;
}

}  // namespace mvr::link
