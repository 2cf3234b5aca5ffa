#pragma once
// Progress of a long command (log download, firmware update) on standard
// error: on a terminal a bar redrawn in place; otherwise, for a log file or a
// pipe, one plain line when the count is known, then one every few seconds,
// and one at the end.
#include <string>
#include <utility>

namespace mvr::cli {

class ProgressLine {
public:
    static constexpr long long kEveryMs = 5000;

    ProgressLine(std::string what, bool terminal, long long everyMs = kEveryMs)
        : what_(std::move(what)), terminal_(terminal), everyMs_(everyMs) {}

    // What to write now for `done` of `total` at `nowMs`; empty for nothing.
    std::string update(int done, int total, long long nowMs);

private:
    std::string what_;
    bool terminal_;
    long long everyMs_;
    long long lastMs_ = 0;
    int lastDone_ = -1;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace mvr::cli
