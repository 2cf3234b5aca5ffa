/*
 * Builds the stale notice and times the silence since the last reply, reporting each change
 * between fresh and stale once.
 */
#include "core/app/stale_values.h"

namespace mvr::app {

std::string staleText(Tool tool, int secondsWithoutReply) {
    const std::string text = "No reply for " + std::to_string(secondsWithoutReply) + " s";
    return tool == Tool::Main ? " " + text : text;
}

bool StaleWatch::elapse(int ms) {
    if (ms <= 0) return false;
    silentMs_ += ms;
    // With the default of 5000, elapse(3000) returns false and a following elapse(2000) true;
    // after that the silence still adds up, but without a second report.
    if (stale_ || silentMs_ < timeoutMs_) return false;
    stale_ = true;
    return true;
}

bool StaleWatch::replyArrived() {
    silentMs_ = 0;
    if (!stale_) return false;
    stale_ = false;
    return true;
}

}  // namespace mvr::app
