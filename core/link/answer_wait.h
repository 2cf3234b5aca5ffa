#pragma once
// How a reply-driven caller waits for the answer to its one request in
// flight: awake (reading the socket for a short while, which saves the
// wake-up of a sleeping process on a fast link) or asleep in the event loop
// (which wins when the machine is busy: a process that never sleeps is made
// to wait its turn behind the others).  Mostly the way whose answers have come
// sooner lately (by an eighth at least, so that the choice does not flap);
// every kTrialEvery-th request the other way, so that a change (the machine
// gets busy, the controller is farther away) is noticed.  A trial's answer
// weighs more than one of the way taken, since it is all there is to go by.
// Awake is left only for an asleep way quicker by a quarter: one exchange
// asleep among many awake finds the caches and the processor as the awake
// ones left them, so a trial asleep comes out quicker than asleep kept up
// (on an idle machine, trials asleep measured 0.81-0.87 of the awake mean
// while asleep kept up was slower than awake).
//
// An awake wait is given up after a while (the caller's limit): where most
// of them run out before the answer (a controller farther away), waiting
// awake buys nothing but a busy processor, and asleep is taken however the
// times compare.
//
//   AnswerWait w;
//   const bool awake = w.awakeNext();   // as a request leaves
//   ...
//   w.answered(nanoseconds, ranOut);   // what that request cost: its answer
//                                      // time, or the time to the next
//                                      // request (TcpLink); whether its awake
//                                      // wait ran out first
#include <cstdint>

namespace mvr::link {

class AnswerWait {
public:
    static constexpr unsigned kTrialEvery = 32;

    // The way to wait for the request about to leave.
    bool awakeNext();
    // That request took `ns` (its answer, or its whole exchange, as the
    // caller measures both ways); `ranOut`: it was awaited awake and the
    // awake wait ended before its answer came.
    void answered(std::int64_t ns, bool ranOut = false);
    // Running mean of the answer times of one way; 0 before the first.
    std::int64_t meanNs(bool awake) const { return awake ? awake_ : asleep_; }

private:
    static constexpr int kWhole = 1024;  // ranOut_ of every awake wait running out

    std::int64_t awake_ = 0;
    std::int64_t asleep_ = 0;
    int ranOut_ = 0;  // share of the awake waits lately that ran out, of kWhole
    unsigned sinceTrial_ = kTrialEvery - 2;  // the second request is the first trial
    bool current_ = true;                    // the way of the request in flight
    bool preferred_ = true;                  // the way taken but for trials
};

}  // namespace mvr::link
