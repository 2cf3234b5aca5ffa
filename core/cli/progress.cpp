/*
 * Decides what to show for each new count and returns it as text; writing it out and supplying the
 * clock are left to the caller. Once the full count has been returned, ended_ keeps later calls
 * silent.
 */
#include "core/cli/progress.h"

#include <algorithm>

namespace mvr::cli {

std::string ProgressLine::update(int done, int total, long long nowMs) {
    if (total <= 0 || ended_) return {};
    done = std::clamp(done, 0, total);
    const bool end = done >= total;
    const std::string count = std::to_string(done) + "/" + std::to_string(total);
    if (terminal_) {
        if (done == lastDone_) return {};
        lastDone_ = done;
        ended_ = end;
        const int width = 40;
        // 13 of 52 gives 13 * 40 / 52 = 10 marks; padding to 40 lets each redraw cover the old
        // bar.
        std::string bar(static_cast<std::size_t>(done * width / total), '#');
        bar.resize(width, ' ');
        return "\r" + what_ + " [" + bar + "] " + count + (end ? "\n" : "");
    }
    // The first line and the last do not wait for the period.
    if (started_ && !end && nowMs - lastMs_ < everyMs_) return {};
    if (started_ && !end && done == lastDone_) {
        // Nothing moved: say so once per period, so a stall is visible too.
        lastMs_ = nowMs;
        return what_ + ": " + count + ", waiting for the controller\n";
    }
    started_ = true;
    ended_ = end;
    lastMs_ = nowMs;
    lastDone_ = done;
    return what_ + ": " + count + " (" + std::to_string(done * 100LL / total) + "%)\n";
}

}  // namespace mvr::cli
