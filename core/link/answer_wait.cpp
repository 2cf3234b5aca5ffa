#include "core/link/answer_wait.h"

#include <algorithm>

namespace mvr::link {

bool AnswerWait::awakeNext() {
    // Awake until both ways have been timed.
    if (awake_ != 0 && asleep_ != 0) {
        const std::int64_t mine = preferred_ ? awake_ : asleep_;
        const std::int64_t other = preferred_ ? asleep_ : awake_;
        if (other < mine - mine / 8) preferred_ = !preferred_;
    }
    current_ = preferred_;
    if (++sinceTrial_ >= kTrialEvery) {
        sinceTrial_ = 0;
        current_ = !preferred_;
    }
    return current_;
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
