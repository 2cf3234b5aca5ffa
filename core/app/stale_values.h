#pragma once
// The stale-value rule of both tools: while polling, no accepted reply for the
// stale time-out means the values on screen are old.  The status bar then says
// for how long; each tool keeps its own text, the main tool's with the leading
// blank its status-bar panels have.
#include <string>

namespace mvr::app {

enum class Tool { Main, Udp };

std::string staleText(Tool tool, int secondsWithoutReply);

class StaleWatch {
public:
    explicit StaleWatch(int timeoutMs = 5000) : timeoutMs_(timeoutMs) {}

    // Time without a reply; true when the values have just gone stale.
    bool elapse(int ms);
    // A reply was accepted; true when the values were stale until now.
    bool replyArrived();
    // A link opened: its silence counts from now.
    void restart() { silentMs_ = 0; }

    bool stale() const { return stale_; }
    int silentSeconds() const { return silentMs_ / 1000; }

private:
    int timeoutMs_;
    int silentMs_ = 0;
    bool stale_ = false;
};

}  // namespace mvr::app
