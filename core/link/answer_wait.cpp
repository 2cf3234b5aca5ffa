#include "core/link/answer_wait.h"

#include <algorithm>

namespace mvr::link {

bool AnswerWait::awakeNext() {
    // Awake until both ways have been timed.
    if (awake_ != 0 && asleep_ != 0) {
        const std::int64_t mine = preferred_ ? awake_ : asleep_;
        const std::int64_t other = preferred_ ? asleep_ : awake_;
        const std::int64_t margin = preferred_ ? mine / 4 : mine / 8;
        if (other < mine - margin) preferred_ = !preferred_;
    }
    if (ranOut_ > kWhole / 2) preferred_ = false;
    current_ = preferred_;
    if (++sinceTrial_ >= kTrialEvery) {
        sinceTrial_ = 0;
        current_ = !preferred_;
    }
    return current_;
}

void AnswerWait::answered(std::int64_t ns, bool ranOut) {
    // A trial counts for half here too: it is all the news there is.
    if (current_) ranOut_ += ((ranOut ? kWhole : 0) - ranOut_) / (current_ == preferred_ ? 8 : 2);
    std::int64_t& mean = current_ ? awake_ : asleep_;
    if (ns < 1) ns = 1;
    if (mean == 0) {
        mean = ns;
        return;
    }
    // One answer held up by chance (a page fault, a burst elsewhere, a
    // processor slow to wake) moves the mean a little, not enough on its own
    // to turn the choice round.  The way taken meets many more of those than
    // the other way's trials do: held at twice the mean, a few of them in a
    // row no longer make a trial of the other way look a quarter quicker.
    ns = std::min(ns, 2 * mean);
    // A trial's answer is the only news of the other way for a while: its mean
    // may be left from a busy spell long over, so a trial counts for half.  (At
    // an eighth, a way that was slow once took some forty trials, a thousand
    // requests, to be taken again.)
    mean += (ns - mean) / (current_ == preferred_ ? 8 : 2);
    if (mean < 1) mean = 1;
}

}  // namespace mvr::link
